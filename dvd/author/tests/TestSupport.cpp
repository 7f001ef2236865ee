/*
 * Prepares input files for tests, authors them into a folder and measures the result. The two
 * probe functions quote the path, build a shell line and hand it to RunCommand; they turn a
 * nonzero status into -1 and otherwise convert ffprobe's text to a number. ReadBytes and
 * ListFolder report no error of their own, so a file or folder that cannot be opened reads as
 * empty.
 */
#include "dvd/author/tests/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/wait.h>

namespace fs = std::filesystem;

std::string MediaPath(const std::string& name)
{
    return std::string(DVDAUTHOR_MEDIA_DIR) + "/" + name;
}

ScratchDir::ScratchDir()
{
    std::string pattern = (fs::temp_directory_path() / "dvdauthor-test-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, so the path is stored only
    // afterwards.
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("cannot make a scratch folder");
    m_path = pattern;
}

ScratchDir::~ScratchDir()
{
    // The error code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

int RunCommand(const std::string& command, std::string* pOut)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int status = pclose(p);
    if (pOut)
        *pOut = out;
    // A child ended by a signal has no exit status and gives -1, as a failed popen does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double ProbeSeconds(const std::string& path)
{
    std::string out;
    if (RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Quote(path), &out) != 0)
        return -1;
    return std::atof(out.c_str());
}

long ProbeVideoFrames(const std::string& path)
{
    std::string out;
    if (RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                   "-of csv=p=0 " +
                       Quote(path),
                   &out) != 0)
        return -1;
    return std::atol(out.c_str());
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void CopyFile(const std::string& from, const std::string& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(path, ec))
        names.push_back(e.path().filename().string());
    return names;
}

AuthorResult AuthorFolder(const std::string& folder, const std::vector<std::vector<TitleSpec>>& sets, int nChapter,
                          bool bSplit, uint32_t nPartSectors)
{
    AplAuthor author;
    author.SetOutputFolder(folder.c_str());
    for (const auto& set : sets) {
        author.NewTitleSet();
        for (size_t k = 0; k < set.size(); ++k) {
            // Jump targets count titles from 1: in a set of three, k = 0, 1, 2 pass 2, 3 and 0.
            const bool last = k + 1 == set.size();
            author.AddVob(set[k].file.c_str(), nChapter, set[k].nDuration, last ? 3 : 0,
                          last ? 0 : static_cast<int>(k + 2));
        }
        author.FinishTitleSet();
    }
    author.SetSplit(bSplit ? 1 : 0);
    if (nPartSectors)
        author.SetVobPartLimit(nPartSectors);
    return author.Run();
}
