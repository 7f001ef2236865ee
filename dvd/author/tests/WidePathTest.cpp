// Folder and source names with characters outside the ANSI code page: the
// engine must write and read them (through the wide file API on Windows),
// and a failed run must clean up in such a folder too.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "dvd/author/AplAuthor.h"
#include "dvd/author/tests/SyntheticStream.h"

namespace fs = std::filesystem;
using namespace synth;

namespace {

// Cyrillic, Greek and CJK: no single code page holds them all.
const char* const kFolderName =
    u8"DVD \u0444\u0438\u043B\u044C\u043C \u03C4\u03B1\u03B9\u03BD\u03AF\u03B1 \u6620\u753B";
const char* const kSourceName = u8"\u043A\u043B\u0438\u043F \u03B1 \u6620\u753B.mpg";

std::string Utf8(const fs::path& p)
{
    const auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

std::FILE* OpenFile(const fs::path& p, bool bWrite)
{
#ifdef _WIN32
    return _wfopen(p.c_str(), bWrite ? L"wb" : L"rb");
#else
    return std::fopen(p.c_str(), bWrite ? "wb" : "rb");
#endif
}

std::vector<uint8_t> ReadAll(const fs::path& p)
{
    std::vector<uint8_t> bytes;
    if (std::FILE* f = OpenFile(p, false)) {
        uint8_t buf[8192];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

void WriteAll(const fs::path& p, const Bytes& bytes)
{
    std::FILE* f = OpenFile(p, true);
    ASSERT_NE(f, nullptr) << Utf8(p);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
}

// A second of PAL video: each VOBU a navigation pack and one closed GOP (I P P).
Bytes ShortStream()
{
    StreamBuilder b;
    b.nScrStep = 5400;
    for (int v = 0; v < 10; ++v) {
        b.Nav();
        b.Video(Join({SequenceHeader(720, 576, 2, 3), SequenceExtension(), Gop(), Picture(0, 1),
                      PictureCodingExtension(), Slice(40), Picture(1, 2), PictureCodingExtension(), Slice(40),
                      Picture(2, 2), PictureCodingExtension(), Slice(40)}),
                36000 + v * 10800);
    }
    return b.Data();
}

class ScratchFolder {
public:
    ScratchFolder()
    {
#ifdef _WIN32
        const std::string unique = std::to_string(GetCurrentProcessId());
#else
        const std::string unique = std::to_string(getpid());
#endif
        m_path = fs::temp_directory_path() / fs::u8path(std::string(kFolderName) + " " + unique);
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const
    {
        return m_path;
    }

private:
    fs::path m_path;
};

}  // namespace

TEST(WidePaths, FoldersAndSourcesOutsideTheCodePageAreAuthoredAndCleanedUp)
{
    ScratchFolder dir;
    const fs::path source = dir.Path() / fs::u8path(kSourceName);
    const Bytes stream = ShortStream();
    WriteAll(source, stream);
    const fs::path out = dir.Path() / fs::u8path(u8"\u0432\u044B\u0445\u043E\u0434");
    const fs::path videoTs = out / "VIDEO_TS";

    {
        AplAuthor author;
#ifdef _WIN32
        // The wide entry points for the folder and the first title; UTF-8 for the second.
        ASSERT_EQ(author.SetOutputFolder(out.c_str()), 0);
        author.NewTitleSet();
        ASSERT_EQ(author.AddVob(source.c_str(), 0, 1, 0, 2), 0);
#else
        ASSERT_EQ(author.SetOutputFolder(Utf8(out).c_str()), 0);
        author.NewTitleSet();
        ASSERT_EQ(author.AddVob(Utf8(source).c_str(), 0, 1, 0, 2), 0);
#endif
        ASSERT_EQ(author.AddVob(Utf8(source).c_str(), 0, 1, 3, 0), 0);
        author.FinishTitleSet();
        const AuthorResult r = author.Run();
        ASSERT_TRUE(r.Ok()) << r.strText;
    }
    // Both names reached the engine as the same file, so the titles share one VOB.
    EXPECT_EQ(ReadAll(videoTs / "VTS_01_1.VOB").size(), stream.size());
    for (const char* name : {"VIDEO_TS", "VTS_01_0"}) {
        const std::vector<uint8_t> ifo = ReadAll(videoTs / (std::string(name) + ".IFO"));
        EXPECT_GE(ifo.size(), 2048u) << name;
        EXPECT_EQ(ifo, ReadAll(videoTs / (std::string(name) + ".BUP"))) << name;
    }
    EXPECT_TRUE(fs::is_directory(out / "AUDIO_TS"));

    // A source that is no DVD stream: the error names it readably and the
    // folder the run made is gone again.
    Bytes broken = stream;
    broken[14] = 0x12;  // the first navigation pack loses its system header
    for (size_t at = 0; at < broken.size(); at += 2 * 2048)
        broken[at + 14] = 0x12;
    WriteAll(source, broken);
    const fs::path second = dir.Path() / fs::u8path(u8"\u0432\u0442\u043E\u0440\u043E\u0439");
    AplAuthor author;
    ASSERT_EQ(author.SetOutputFolder(Utf8(second).c_str()), 0);
    author.NewTitleSet();
    author.AddVob(Utf8(source).c_str(), 0, 1, 3, 0);
    const AuthorResult r = author.Run();
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.strText.find(kSourceName), std::string::npos) << r.strText;
    EXPECT_NE(r.strText.find("navigation packs"), std::string::npos) << r.strText;
    EXPECT_FALSE(fs::exists(second));
}
