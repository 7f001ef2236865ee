#include "core/Utility.h"

#include <shlobj.h>

#include <cwchar>
#include <new>

#include "core/EncoderPathAliases.h"
#include "core/Log.h"
#include "framework/app.h"
#include "framework/file.h"

namespace {

// Set by tests before other threads run; read by GetExeFolder.
wchar_t g_exeFolderOverride[MAX_PATH];

bool IsFolder(const wchar_t* path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void GetExeFolder(wchar_t* buffer)
{
    if (g_exeFolderOverride[0] != L'\0') {
        wcsncpy(buffer, g_exeFolderOverride, MAX_PATH - 1);
        buffer[MAX_PATH - 1] = L'\0';
        return;
    }
    const DWORD length = GetModuleFileNameW(NULL, buffer, MAX_PATH);
    buffer[length < MAX_PATH ? length : MAX_PATH - 1] = L'\0';
    wchar_t* slash = wcsrchr(buffer, L'\\');
    if (slash != nullptr)
        slash[1] = L'\0';
}

void SetExeFolderOverride(const wchar_t* folder)
{
    if (folder == nullptr || folder[0] == L'\0') {
        g_exeFolderOverride[0] = L'\0';
        return;
    }
    wcsncpy(g_exeFolderOverride, folder, MAX_PATH - 2);
    g_exeFolderOverride[MAX_PATH - 2] = L'\0';
    const size_t length = wcslen(g_exeFolderOverride);
    if (g_exeFolderOverride[length - 1] != L'\\') {
        g_exeFolderOverride[length] = L'\\';
        g_exeFolderOverride[length + 1] = L'\0';
    }
}

int DeleteDirectroy(const wchar_t* path)
{
    Log(0, L"[DeleteDirectroy] Begin Delete Directory:%s;\n", path);
    CString pattern;
    pattern.Format(L"%s\\*.*", path);
    CFileFind finder;
    BOOL more = finder.FindFile(pattern);
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        CString entry;
        entry.Format(L"%s\\%s", path, (LPCWSTR)finder.GetFileName());
        if (finder.IsDirectory()) {
            // A link or junction may point anywhere: emptying it would delete
            // files that do not belong to this tree.
            const DWORD attributes = GetFileAttributesW(entry);
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                Log(0, L"[DeleteDirectroy] Skip Linked Directory:%s;\n", (LPCWSTR)entry);
                continue;
            }
            Log(0, L"[DeleteDirectroy] Real Delete Directory:%s;\n", (LPCWSTR)entry);
            DeleteDirectroy(entry);
        } else {
            Log(0, L"[DeleteDirectroy] Delete File:%s;\n", (LPCWSTR)entry);
            DeleteFileW(entry);
        }
    }
    finder.Close();
    return 1;
}

int CreateDirectoryTree(const CString& path)
{
    CString folder = path;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == L'\\')
        folder = folder.Left(folder.GetLength() - 1);
    if (folder.IsEmpty())
        return 0;
    if (IsFolder(folder))
        return 1;
    // Make the parent first, unless the parent is a drive root ("C:").
    const int slash = folder.ReverseFind(L'\\');
    if (slash > 0 && folder[slash - 1] != L':')
        CreateDirectoryTree(folder.Left(slash));
    if (CreateDirectoryW(folder, NULL))
        return 1;
    return IsFolder(folder) ? 1 : 0;
}

bool CanWriteInFolder(const CString& folder)
{
    // A name of its own, so that no file of the folder is touched. (Wine's
    // GetTempFileName reports a name even when it could not make the file.)
    const CString base = WithTrailingBackslash(folder);
    for (int attempt = 0; attempt < 16; ++attempt) {
        CString probe;
        probe.Format(L"%smovalto_write_check_%lu_%d.tmp", (LPCWSTR)base, GetCurrentProcessId(), attempt);
        // The folder may be close to MAX_PATH long and the probe's name
        // take it past; the outputs, named shorter, would still fit.
        FwHandle file(CreateFileW(ExtendedLengthPath(probe), GENERIC_WRITE, 0, NULL, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, NULL));
        if (file)
            return true;
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

CString GetSpecialFolderText(const CString& /*label*/, int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(NULL, path, csidl, FALSE))
        path[0] = L'\0';
    return CString(path);
}

CStringA VelmWideCharToMultiByte(const CString& text)
{
    const int length = text.GetLength();
    if (length == 0)
        return CStringA();
    // Four bytes per character hold every code page's longest sequence.
    const size_t bytes = static_cast<size_t>(length) * 4 + 1;
    char* block = new (std::nothrow) char[bytes];
    if (block == nullptr) {
        Log(1, L"VelmWideCharToMultiByte new memory:%d, failed.\n", static_cast<int>(bytes));
        return CStringA();
    }
    memset(block, 0, bytes);
    WideCharToMultiByte(CP_ACP, 0, text, length, block, static_cast<int>(bytes - 1), NULL, NULL);
    CStringA result(block);
    delete[] block;
    return result;
}

bool StartHiddenProcess(const wchar_t* commandLine, FwProcess* process)
{
    process->Reset();
    STARTUPINFOW startup = {};
    GetStartupInfoW(&startup);
    startup.cb = sizeof startup;
    startup.dwFlags |= STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // CreateProcessW may write into its command line: give it a copy.
    CString writable(commandLine);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(NULL, writable.GetBuffer(), NULL, NULL, TRUE, 0, NULL, NULL, &startup, &info))
        return false;  // its error stays for the caller to tell
    process->Adopt(info);
    return true;
}

CString SystemErrorText(DWORD error)
{
    wchar_t text[512] = L"";
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, text,
                                  sizeof text / sizeof text[0], NULL);
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L' '))
        text[--length] = L'\0';
    CString result;
    if (length == 0)
        result.Format(L"error %lu", error);
    else
        result = text;
    return result;
}

int PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

CString GetFileNameFromPath(const CString& path)
{
    const int slash = path.ReverseFind(L'\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString WithTrailingBackslash(const CString& folder)
{
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == L'\\')
        return folder;
    return folder + L"\\";
}

CString FullPathName(const CString& path)
{
    const DWORD needed = GetFullPathNameW(path, 0, NULL, NULL);
    if (needed == 0)
        return CString();
    CString full;
    wchar_t* buffer = full.GetBuffer(static_cast<int>(needed));
    const DWORD written = GetFullPathNameW(path, needed, buffer, NULL);
    full.ReleaseBuffer(written > 0 && written < needed ? static_cast<int>(written) : 0);
    return full;
}

bool IsDeviceNamespacePath(const CString& path)
{
    return path.GetLength() >= 4 && path[0] == L'\\' && path[1] == L'\\' && (path[2] == L'?' || path[2] == L'.') &&
           path[3] == L'\\';
}

CString TidyFolderPath(const CString& folder)
{
    CString path = folder;
    path.Trim();
    if (path.IsEmpty())
        return path;
    path.Replace(L'/', L'\\');
    // "\\?\C:\Videos" and "\\.\C:\Videos" name the folder "C:\Videos" names, and
    // "\\?\UNC\server\share" the share "\\server\share": the folder is kept the
    // plain way, the way the encoder names a task's files in its news, which
    // is judged beside the folder.
    if (IsDeviceNamespacePath(path)) {
        const CString rest = path.Mid(4);
        if (rest.GetLength() >= 2 && (rest[0] | 0x20) >= L'a' && (rest[0] | 0x20) <= L'z' && rest[1] == L':')
            path = rest;
        else if (rest.GetLength() > 4 && rest.Left(4).CompareNoCase(L"UNC\\") == 0)
            path = L"\\\\" + rest.Mid(4);
    }
    const bool withDrive = path.GetLength() >= 2 && path[1] == L':';
    // "\\server\share\Videos" is full already.
    const bool share = path.GetLength() >= 2 && path[0] == L'\\' && path[1] == L'\\';
    if (!withDrive && !share) {
        wchar_t exeFolder[MAX_PATH];
        GetExeFolder(exeFolder);
        const CString programFolder(exeFolder);
        // "\Videos" is on the program's drive; "Videos" in its folder.
        path = path[0] == L'\\' ? programFolder.Left(2) + path : programFolder + path;
    } else if (withDrive && (path.GetLength() == 2 || path[2] != L'\\')) {
        // "C:Videos" would depend on the current folder of that drive.
        path = path.Left(2) + L"\\" + path.Mid(2);
    }
    CString full = FullPathName(path);
    if (full.IsEmpty())
        return folder;
    full = WithTrailingBackslash(full);
    return full.GetLength() < MAX_PATH ? full : folder;
}

CString GetExeLogFolder()
{
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    CString text(folder);
    text += L"log\\";
    return text;
}

CString GetAppNameString()
{
    CWinApp* app = FwGetApp();
    return CString(app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : L"");
}
