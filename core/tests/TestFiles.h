// Files and folders for the core tests: a private folder per test, files
// written as ANSI or UTF-16, and the source and program folders as Wine sees
// them.
#pragma once

#include <windows.h>

#include <string>

namespace coretest {

// "/a/b" (a path of the build machine) as a Windows path under Wine.
std::wstring WinePath(const char* unixPath);

// The repository and the built VelmLog.exe.
std::wstring SourceFolder();  // with a trailing backslash
std::wstring VelmLogExe();

// A new empty folder under the temp folder, with a trailing backslash; removed
// with everything in it by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    std::wstring operator+(const std::wstring& name) const { return m_path + name; }

private:
    std::wstring m_path;
};

void MakeFolder(const std::wstring& path);
// The path of a file named `name` five folders of 60 characters below
// `folder`, which makes the folders: a path past MAX_PATH. The file functions
// take it with the "\\?\" prefix (ExtendedLengthPath).
std::wstring MakeDeepPath(const std::wstring& folder, const std::wstring& name);
void WriteBytes(const std::wstring& path, const std::string& bytes);
// ANSI: the text's characters as bytes (tests use ASCII).
void WriteAnsi(const std::wstring& path, const std::wstring& text);
// UTF-16 little-endian with the FF FE mark.
void WriteUtf16(const std::wstring& path, const std::wstring& text);
std::string ReadBytes(const std::wstring& path);
// The text of a UTF-16 (with mark) or 8-bit file.
std::wstring ReadText(const std::wstring& path);
bool FileExists(const std::wstring& path);
void CopyFolderTree(const std::wstring& from, const std::wstring& to);
void DeleteTree(const std::wstring& path);
// For test messages: UTF-8.
std::string Narrow(const std::wstring& text);

}  // namespace coretest
