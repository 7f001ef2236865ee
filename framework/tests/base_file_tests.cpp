// Folder enumeration (CFileFind).
#include "framework/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// A fresh folder under the temp folder, removed with its files afterwards.
class TempFolder {
public:
    // The process id and a counter that only grows keep names apart: in process 1234 the second
    // folder ends in fwbase-1234-2, so test runs side by side and folders within one run don't mix
    // their files. GetTempPathW ends its result with a backslash, which is why the format has none
    // after %s.
    TempFolder()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        static int serial = 0;
        path.Format(L"%sfwbase-%lu-%d", temp, GetCurrentProcessId(), ++serial);
        CreateDirectoryW(path, nullptr);
    }
    // RemoveDirectoryW works only on an empty folder, so files go first, then subfolders in
    // reverse order of creation, which would empty a nested one before its parent, and the root
    // last.
    ~TempFolder()
    {
        for (const CString& f : files)
            DeleteFileW(f);
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            RemoveDirectoryW(*it);
        RemoveDirectoryW(path);
    }
    void AddFile(const wchar_t* name, const char* content = "x")
    {
        const CString full = path + L"\\" + name;
        HANDLE h = CreateFileW(full, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        // The length excludes the terminator, so "12345" makes a file of exactly 5 bytes, the size
        // PathsDotsAndFolders expects.
        WriteFile(h, content, static_cast<DWORD>(strlen(content)), &written, nullptr);
        CloseHandle(h);
        files.push_back(full);
    }
    void AddFolder(const wchar_t* name)
    {
        const CString full = path + L"\\" + name;
        CreateDirectoryW(full, nullptr);
        folders.push_back(full);
    }

    CString path;
    std::vector<CString> files;
    std::vector<CString> folders;
};

// The loop shape the program uses; counts each name it visits.
std::map<CString, int> Visit(const CString& pattern)
{
    std::map<CString, int> seen;
    CFileFind find;
    BOOL more = find.FindFile(pattern);
    while (more) {
        // FindNextFile makes an entry current and returns whether another one follows. The name is
        // therefore read even when it returned FALSE; leaving the loop on that result first would
        // lose the last entry.
        more = find.FindNextFile();
        ++seen[find.GetFileName()];
    }
    return seen;
}

}  // namespace

TEST(FileFind, LoopVisitsEveryEntryOnceTheLastIncluded)
{
    const wchar_t* names[] = {L"b.txt", L"A.txt", L"c.txt"};
    // With 0 matches FindFile itself fails and the loop body never runs; with 1 the first entry is
    // also the last.
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        TempFolder folder;
        folder.AddFile(L"other.dat");
        folder.AddFolder(L"sub.txt.d");
        for (int i = 0; i < count; ++i)
            folder.AddFile(names[i]);
        const std::map<CString, int> seen = Visit(folder.path + L"\\*.txt");
        ASSERT_EQ(static_cast<size_t>(count), seen.size());
        for (int i = 0; i < count; ++i) {
            auto it = seen.find(names[i]);
            ASSERT_NE(seen.end(), it) << CStringA(names[i]);
            EXPECT_EQ(1, it->second);
        }
    }
}

TEST(FileFind, PathsDotsAndFolders)
{
    TempFolder folder;
    folder.AddFile(L"movie.avi", "12345");
    folder.AddFolder(L"VIDEO_TS");

    CFileFind find;
    EXPECT_FALSE(find.FindNextFile());  // nothing found yet
    ASSERT_TRUE(find.FindFile(folder.path + L"\\*.*"));
    EXPECT_TRUE(find.GetFileName().IsEmpty());  // not current before FindNextFile
    int dots = 0, folders = 0, files = 0;
    BOOL more = TRUE;
    while (more) {
        more = find.FindNextFile();
        if (find.IsDots()) {
            ++dots;
            continue;
        }
        // The full path is put together from the searched folder and the name, with one backslash
        // between them.
        EXPECT_STREQ(folder.path + L"\\" + find.GetFileName(), find.GetFilePath());
        if (find.IsDirectory()) {
            ++folders;
            EXPECT_STREQ(L"VIDEO_TS", find.GetFileName());
        } else {
            ++files;
            EXPECT_EQ(5u, find.GetLength());
        }
    }
    EXPECT_EQ(2, dots);
    EXPECT_EQ(1, folders);
    EXPECT_EQ(1, files);
    // The root is the folder without its pattern and without a trailing backslash.
    EXPECT_STREQ(folder.path, find.GetRoot());
    find.Close();
    EXPECT_FALSE(find.FindNextFile());
}

TEST(FileFind, RelativePatternsGiveFullPaths)
{
    TempFolder folder;
    folder.AddFile(L"one.txt");
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path));
    CFileFind find;
    const BOOL found = find.FindFile(L"*.txt");
    // The current folder belongs to the whole process, so it is put back before an assertion can
    // leave the test. It also lets the temp folder be removed, and shows that the later
    // GetFilePath doesn't depend on the current folder.
    SetCurrentDirectoryW(previous);
    ASSERT_TRUE(found);
    EXPECT_FALSE(find.FindNextFile());
    EXPECT_STREQ(folder.path + L"\\one.txt", find.GetFilePath());
    EXPECT_FALSE(find.FindFile(folder.path + L"\\none-*.xyz"));
}
