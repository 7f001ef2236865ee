/*
 * Builds throwaway files on disk and reads them back for comparison. The text writers turn
 * characters into bytes and hand them to WriteBytes; ReadText tells the two forms apart by the
 * first two bytes. A TempFolder owns its folder on disk and deletes it through DeleteTree, so
 * paths built from it hold only while it lives.
 */
#include "core/tests/TestFiles.h"

#include <atomic>
#include <stdexcept>

#include "core/EncoderPathAliases.h"
#include "tests/support/folders.h"

namespace coretest {

std::wstring WinePath(const char* unixPath)
{
    std::wstring path = L"Z:";
    for (const char* p = unixPath; *p; ++p)
        path += (*p == '/') ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return path;
}

std::wstring SourceFolder()
{
    return WinePath(MOVALTO_SOURCE_DIR) + L"\\";
}

std::wstring VelmLogExe()
{
    return WinePath(VELMLOG_EXE);
}

TempFolder::TempFolder()
{
    static std::atomic<int> counter{0};
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    wchar_t name[96];
    // The counter tells apart folders made by one process within the same tick; the process id
    // does so for test programs running at once.
    wsprintfW(name, L"core_test_%lu_%lu_%d\\", GetCurrentProcessId(), GetTickCount(), counter++);
    m_path = std::wstring(base) + name;
    CreateDirectoryW(m_path.c_str(), NULL);
}

TempFolder::~TempFolder()
{
    DeleteTree(m_path);
}

void MakeFolder(const std::wstring& path)
{
    CreateDirectoryW(path.c_str(), NULL);
}

std::wstring MakeDeepPath(const std::wstring& folder, const std::wstring& name)
{
    std::wstring deep = folder;
    // The letters a to e each add 60 characters and a backslash, 305 in all, against a MAX_PATH of
    // 260. CreateDirectoryW makes one level per call, so each parent comes before its child.
    for (wchar_t letter = L'a'; letter < L'f'; ++letter) {
        deep += std::wstring(60, letter) + L"\\";
        MakeFolder(static_cast<const wchar_t*>(ExtendedLengthPath(deep.c_str())));
    }
    return deep + name;
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot write a test file");
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
    CloseHandle(file);
}

void WriteAnsi(const std::wstring& path, const std::wstring& text)
{
    std::string bytes;
    for (wchar_t ch : text)
        bytes += static_cast<char>(ch);
    WriteBytes(path, bytes);
}

void WriteUtf16(const std::wstring& path, const std::wstring& text)
{
    std::string bytes("\xFF\xFE", 2);
    for (wchar_t ch : text) {
        bytes += static_cast<char>(ch & 0xFF);
        bytes += static_cast<char>((ch >> 8) & 0xFF);
    }
    WriteBytes(path, bytes);
}

std::string ReadBytes(const std::wstring& path)
{
    return testsupport::ReadFileBytes(path);
}

std::wstring ReadText(const std::wstring& path)
{
    const std::string bytes = ReadBytes(path);
    std::wstring text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // An odd byte at the end is dropped: five bytes give the mark and one character.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8));
    } else {
        for (char ch : bytes)
            text += static_cast<wchar_t>(static_cast<unsigned char>(ch));
    }
    return text;
}

bool FileExists(const std::wstring& path)
{
    // True for a folder as well as a file; the folder tests rely on that.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CopyFolderTree(const std::wstring& from, const std::wstring& to)
{
    testsupport::CopyTree(from, to);
}

void DeleteTree(const std::wstring& path)
{
    testsupport::DeleteTree(path);
}

std::string Narrow(const std::wstring& text)
{
    // This call only measures. Passing the size leaves the terminator uncounted, and empty text
    // gives 0 and so an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), NULL, 0, NULL, NULL);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, NULL, NULL);
    return out;
}

}  // namespace coretest
