/*
 * Drives a program from outside, as a user would, and reads back what it shows. Tests copy the
 * program into a folder of their own, start it through Process, find its windows by process id,
 * class or control id, and then click, type or send messages to them. Most steps on another
 * process are polled through WaitFor with a limit, because that process runs at its own pace.
 * Texts that a list view or tooltip writes through a pointer need memory inside the target
 * process, so those readers allocate a block there, send its address and copy the answer back. A
 * global list of the copied folders lets their executables be deleted at exit.
 */
#include "tests/e2e/E2eDriver.h"

#include <commctrl.h>
#include <gdiplus.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace e2e {

// Turns an absolute Unix path into one on Wine's Z: drive, so "/tmp/a" becomes "Z:\tmp\a". A path
// that does not start with a slash comes back with its slashes unchanged. The bytes are widened
// one by one, without decoding, so the path is expected to be ASCII.
std::wstring WinePath(const std::string& unixPath)
{
    std::wstring w(unixPath.begin(), unixPath.end());
    if (!w.empty() && w[0] == L'/') {
        for (auto& c : w)
            if (c == L'/')
                c = L'\\';
        return L"Z:" + w;
    }
    return w;
}

// A path that is not empty comes back with a closing backslash, added when the variable has none;
// MakeProgramFolder counts on that when it takes the last character off.
std::wstring DistFolder()
{
    const char* dist = getenv("MOVALTO_DIST_DIR");
    std::wstring path = WinePath(dist ? dist : "");
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    return path;
}

// Deletes the contents depth first, then the folder itself. Failures on single entries are passed
// over here: whatever stays behind makes the final RemoveDirectoryW fail, and that is what the
// caller is told. The path must come without a closing backslash.
bool DeleteFolder(const std::wstring& path)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = path + L"\\" + name;
            // A link is removed itself and not followed, so what it points to outside the folder
            // stays. It may stand for a directory or a file, and the call that does not fit simply
            // fails. This test has to come before the directory test, since a directory link
            // carries both attributes.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                RemoveDirectoryW(full.c_str());
                DeleteFileW(full.c_str());
            } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteFolder(full);
            } else {
                // DeleteFileW refuses a read-only file, so its attributes are reset first.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    // A folder that was not there to begin with counts as deleted, so callers can clear a place
    // without checking it first.
    return RemoveDirectoryW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
           GetLastError() == ERROR_PATH_NOT_FOUND;
}

// Copies a tree into a new or existing folder, overwriting files of the same name. It carries on
// after a failure, so one bad file does not stop the rest, and returns false if anything failed.
// Both paths come without a closing backslash.
bool CopyFolder(const std::wstring& from, const std::wstring& to, std::wstring* failed)
{
    // Keeps the first failure and ignores later ones: the recursive calls share the same string,
    // which is filled only while it is still empty. The caller must therefore pass it in empty.
    auto fail = [&](const std::wstring& path) {
        if (failed && failed->empty())
            *failed = path + L" (error " + std::to_wstring(GetLastError()) + L")";
        return false;
    };
    if (!CreateDirectoryW(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return fail(to);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((from + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return fail(from);
    bool ok = true;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::wstring src = from + L"\\" + name, dst = to + L"\\" + name;
        // The recursive call stands before "&& ok" so that it still runs after an earlier failure;
        // the other way round, the remaining subfolders would be skipped.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = CopyFolder(src, dst, failed) && ok;
        else if (!CopyFileW(src.c_str(), dst.c_str(), FALSE))
            ok = fail(dst);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return ok;
}

namespace {

// The program folders this test program made. Their executables (most of a
// copy's size) are deleted when the test program ends, so that a whole run of
// the suite does not keep two hundred copies of the encoder on the disk; what
// the tests leave for the later checks (outputs, logs, settings) stays.
class ProgramFolders {
public:
    void Add(const std::wstring& folder)
    {
        // MakeProgramFolder may be called again with the same name, and one entry is enough for
        // the cleanup.
        if (std::find(m_folders.begin(), m_folders.end(), folder) == m_folders.end())
            m_folders.push_back(folder);
    }
    ~ProgramFolders()
    {
        for (const std::wstring& folder : m_folders) {
            WIN32_FIND_DATAW fd;
            HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
            if (h == INVALID_HANDLE_VALUE)
                continue;
            do {
                const std::wstring name = fd.cFileName;
                const size_t dot = name.find_last_of(L'.');
                // The type starts at the last dot and is compared without regard to case, so
                // "codec.x.DLL" gives ".DLL" and is deleted, while a name without a dot has no
                // type and stays. Subfolders are not entered.
                const std::wstring type = dot == std::wstring::npos ? L"" : name.substr(dot);
                // A program still running keeps its file.
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    (_wcsicmp(type.c_str(), L".exe") == 0 || _wcsicmp(type.c_str(), L".dll") == 0))
                    DeleteFileW((folder + L"\\" + name).c_str());
            } while (FindNextFileW(h, &fd));
            FindClose(h);
        }
    }

private:
    std::vector<std::wstring> m_folders;
};

// Being global, its destructor runs at the normal end of the test program, after the tests are
// done with their folders.
ProgramFolders g_programFolders;

}  // namespace

// Makes a fresh copy of the distribution under the current directory and returns its path with a
// closing backslash, the form ProgramLog expects. An earlier folder of that name is deleted, along
// with whatever a former run left in it.
std::wstring MakeProgramFolder(const std::wstring& name)
{
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    const std::wstring folder = std::wstring(cwd) + L"\\" + name;
    std::wstring dist = DistFolder();
    if (dist.empty())
        return L"";
    // CopyFolder adds its own separators, so the closing backslash goes. The check for an empty
    // path above must stay in front, as pop_back needs a character to remove.
    dist.pop_back();
    // A copy can fail for a while on a machine whose disk other work fills
    // (a build host shared with others): it is tried again, three minutes at
    // most, and the file that failed is told.
    const DWORD start = GetTickCount();
    for (int attempt = 1;; ++attempt) {
        // Every attempt starts from nothing, so files of a half-finished copy do not mix with the
        // next one.
        DeleteFolder(folder);
        std::wstring failed;
        if (CopyFolder(dist, folder, &failed)) {
            g_programFolders.Add(folder);
            return folder + L"\\";
        }
        std::fprintf(stderr, "copying the program folder failed at %ls, attempt %d\n", failed.c_str(), attempt);
        // The time is checked after a failed attempt, so a long copy is not cut short. The
        // unsigned difference stays right when the tick count wraps round to zero.
        if (GetTickCount() - start > 180000) {
            DeleteFolder(folder);
            return L"";
        }
        Sleep(5000);
    }
}

// Replaces the whole file, as UTF-16 with a byte order mark or as UTF-8 without one. Returns false
// when the file could not be opened in time or a write failed.
bool WriteTextFile(const std::wstring& path, const std::wstring& text, bool utf16)
{
    // The program may be reading the file (the image recorder reads its
    // settings at every call): the write waits for the file, 10 s at most.
    HANDLE h = INVALID_HANDLE_VALUE;
    WaitFor(
        [&] {
            // Share mode 0 keeps others from opening the file while it is half written, and makes
            // the open fail while someone else has it. Only that sharing violation is worth
            // waiting for: with any other error the condition is true at once and the invalid
            // handle is handled below.
            h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            return h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION;
        },
        10000);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok;
    if (utf16) {
        // On disk the mark is the two bytes FF FE, which tell a reader that little-endian UTF-16
        // follows.
        const WORD bom = 0xFEFF;
        ok = WriteFile(h, &bom, 2, &written, nullptr) &&
             WriteFile(h, text.data(), DWORD(text.size() * sizeof(wchar_t)), &written, nullptr);
    } else {
        // The first call only measures. The length is passed explicitly, so n counts no
        // terminating zero and none ends up in the file.
        int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
        std::string s(n, '\0');
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &s[0], n, nullptr, nullptr);
        ok = WriteFile(h, s.data(), (DWORD)s.size(), &written, nullptr);
    }
    CloseHandle(h);
    return ok != FALSE;
}

// Reads the log as raw bytes, and gives an empty string when it cannot be opened. The folder must
// end with a backslash.
std::string ProgramLog(const std::wstring& folder)
{
    std::string bytes;
    // Sharing for writing is needed because the program may still have its log open and be adding
    // to it.
    HANDLE file = CreateFileW((folder + L"Log\\VelmLog.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
    // Cut to what was really read, so a short or failed read leaves no zero bytes at the end.
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

// Builds a description of what the program is doing for a failure message: the titles of its
// windows and the tail of its log.
std::string ProgramState(DWORD pid, const std::wstring& folder)
{
    std::string state = "its windows:";
    for (HWND window : TopLevelWindows(pid))
        state += " \"" + Narrow(WindowText(window)) + "\"";
    const std::string log = ProgramLog(folder);
    // At most the last 3000 bytes are kept: a log of 5000 bytes is cut from offset 2000, a shorter
    // one is given whole.
    return state + "; the end of its log:\n" + log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
}

// A program still running is ended with its object, so a test that stops early does not leave it
// behind. Kill needs the process handle, so the handles are closed after it.
Process::~Process()
{
    if (IsRunning())
        Kill();
    if (m_pi.hProcess)
        CloseHandle(m_pi.hProcess);
    if (m_pi.hThread)
        CloseHandle(m_pi.hThread);
}

// Starts the program with its own folder as the current directory, so exePath must be a full path
// with a backslash in it. Three attempts are made at most, half a second apart.
bool Process::Start(const std::wstring& exePath, const std::wstring& args)
{
    std::wstring folder = exePath.substr(0, exePath.find_last_of(L'\\'));
    std::wstring cmd = L"\"" + exePath + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    // Wine now and then fails a start on a heavily loaded machine (the new
    // process does not report its start in time): it is tried again.
    for (int attempt = 1;; ++attempt) {
        // The command line is passed as a writable buffer because CreateProcessW may change it in
        // place. The path in it is quoted, so blanks in a folder name do not split it.
        if (CreateProcessW(exePath.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &m_pi))
            return true;
        const DWORD error = GetLastError();
        std::fprintf(stderr, "starting %ls failed (error %lu), attempt %d\n", exePath.c_str(),
                     static_cast<unsigned long>(error), attempt);
        // A missing file or folder will not appear by waiting, so those two errors end the
        // attempts at once.
        if (attempt == 3 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return false;
        Sleep(500);
    }
}

// Returns true once the process has ended within the limit. Without a started process it also
// returns true, but then exitCode is left untouched, so the caller should give it a value
// beforehand. The same holds after a timeout.
bool Process::WaitExit(DWORD timeoutMs, DWORD* exitCode)
{
    if (!m_pi.hProcess)
        return true;
    bool ended = WaitFor([&] { return WaitForSingleObject(m_pi.hProcess, 0) == WAIT_OBJECT_0; }, timeoutMs);
    if (ended && exitCode)
        GetExitCodeProcess(m_pi.hProcess, exitCode);
    return ended;
}

// A wait of zero milliseconds is just a look: WAIT_TIMEOUT means the process object is not
// signalled yet, so the process is alive.
bool Process::IsRunning() const
{
    return m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT;
}

// TerminateProcess returns before the process is gone, so up to five seconds are spent waiting for
// its end. The exit code 99 marks a process ended from here.
void Process::Kill()
{
    if (m_pi.hProcess) {
        TerminateProcess(m_pi.hProcess, 99);
        WaitForSingleObject(m_pi.hProcess, 5000);
    }
}

namespace {
// Carries the filter into the CollectWindow callback and the matches back out. It lives on the
// stack of TopLevelWindows, which works because EnumWindows returns after the last callback.
struct EnumState {
    DWORD pid;
    bool visibleOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND hWnd, LPARAM lParam)
{
    auto* st = reinterpret_cast<EnumState*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hWnd, &pid);
    if (pid == st->pid && (!st->visibleOnly || IsWindowVisible(hWnd)))
        st->found.push_back(hWnd);
    // TRUE keeps the enumeration going; FALSE would stop it at this window.
    return TRUE;
}
}  // namespace

// The windows come in the order EnumWindows reports them, so the functions that take the first
// match get the first one in that order.
std::vector<HWND> TopLevelWindows(DWORD pid, bool visibleOnly)
{
    EnumState st{pid, visibleOnly, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&st));
    return st.found;
}

std::wstring WindowText(HWND hWnd)
{
    // Another process's window: ask with a limit, it may be busy. A long
    // text (a box that lists files) is read whole.
    DWORD_PTR length = 0;
    SendMessageTimeoutW(hWnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length);
    // At least 1024 characters, so a text that grows after its length was asked, or whose length
    // did not arrive, still has room. The buffer starts as zeros: if the second message times out,
    // the result is an empty string.
    std::vector<wchar_t> buf(std::max<size_t>(length + 1, 1024), L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(hWnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, 2000,
                        &copied);
    return buf.data();
}

std::wstring ClassName(HWND hWnd)
{
    wchar_t buf[256] = L"";
    GetClassNameW(hWnd, buf, 256);
    return buf;
}

// An empty class name matches any window, which gives the first top-level window of the process.
HWND FindTopLevel(DWORD pid, const std::wstring& className)
{
    for (HWND h : TopLevelWindows(pid))
        if (className.empty() || ClassName(h) == className)
            return h;
    return nullptr;
}

// The window found in the last look is kept in found, so the caller gets that very handle and no
// second search is needed. It is null when the time runs out.
HWND WaitTopLevel(DWORD pid, const std::wstring& className, DWORD timeoutMs)
{
    HWND found = nullptr;
    WaitFor([&] { return (found = FindTopLevel(pid, className)) != nullptr; }, timeoutMs);
    return found;
}

// Dialogs of every kind share the class #32770. What tells a message box apart here is a control
// with the id 0xFFFF, the one MessageBoxText reads the text from.
HWND FindMessageBox(DWORD pid)
{
    for (HWND h : TopLevelWindows(pid))
        if (ClassName(h) == L"#32770" && GetDlgItem(h, 0xFFFF) != nullptr)
            return h;
    return nullptr;
}

std::wstring MessageBoxText(HWND hBox)
{
    HWND text = GetDlgItem(hBox, 0xFFFF);
    return text ? WindowText(text) : L"";
}

// Posting the command does not wait for the dialog's answer, so a button that opens a further
// modal window cannot hold the test. The click sent to the button itself is tried when the post
// fails. Returns false when the dialog has no such button.
bool PressButton(HWND hDialog, int id)
{
    HWND button = GetDlgItem(hDialog, id);
    if (!button)
        return false;
    DWORD_PTR result = 0;
    return PostMessageW(hDialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != FALSE ||
           SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0;
}

// The folder named by the environment is created if needed; without one, pictures go to the
// current directory. Either way the result ends with a backslash, ready for a file name.
std::wstring ShotFolder()
{
    const char* dir = getenv("MOVALTO_SHOTS");
    if (dir && *dir) {
        std::wstring w = WinePath(dir);
        CreateDirectoryW(w.c_str(), nullptr);
        return w + L"\\";
    }
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    return std::wstring(cwd) + L"\\";
}

namespace {
// Looks up the class id of GDI+'s own PNG encoder by its MIME type. GDI+ must have been started
// before, otherwise the first query fails and the result is false.
bool PngEncoder(CLSID* clsid)
{
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return false;
    // The size is in bytes and larger than count records, because the strings the records point to
    // lie in the same buffer. It must therefore live until the search is over.
    std::vector<BYTE> buf(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buf.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            *clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}
}  // namespace

// Copies a screen rectangle into 32-bit pixels, row by row from the top. A rectangle without area
// gives an empty vector, as does a bitmap that cannot be made, so callers should test for empty
// before indexing.
std::vector<DWORD> CaptureScreenPixels(const RECT& rc)
{
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    std::vector<DWORD> pixels(size_t(w > 0 ? w : 0) * (h > 0 ? h : 0));
    if (pixels.empty())
        return pixels;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A negative height asks for a top-down bitmap. With a positive one the first row in memory
    // would be the bottom of the picture.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib == nullptr || bits == nullptr) {
        // Out of memory on a loaded machine: nothing was captured.
        if (dib != nullptr)
            DeleteObject(dib);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return {};
    }
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
    // GDI may queue the BitBlt. The bits are read directly below, so the queue has to be emptied
    // first.
    GdiFlush();
    memcpy(pixels.data(), bits, pixels.size() * sizeof(DWORD));
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back in
    // before DeleteObject.
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Saves what the screen shows at the window's place, so another window lying over it would be in
// the picture too. If part is given, it is measured from the window's top left corner, frame
// included, not from the client area.
bool SaveScreenshot(HWND hWnd, const std::wstring& pngPath, const RECT* part)
{
    // The window belongs to another process: wait until what the screen shows of it
    // stops changing, so that every child has painted.
    DWORD_PTR r = 0;
    // An answer to WM_NULL means the window's thread is taking messages again. A busy program gets
    // five seconds, then the picture is taken regardless.
    SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
    RECT settled = {};
    GetWindowRect(hWnd, &settled);
    std::vector<DWORD> last = CaptureScreenPixels(settled);
    int same = 0;
    WaitFor(
        [&] {
            std::vector<DWORD> now = CaptureScreenPixels(settled);
            // Three equal comparisons in a row are needed, with looks 100 ms apart, and one change
            // sets the count back to 0. A window that keeps moving, such as one with a running
            // progress bar, never gets there and is taken after three seconds.
            same = now == last ? same + 1 : 0;
            last.swap(now);
            return same >= 3;
        },
        3000, 100);
    RECT rc;
    // Asked again, because the window may have moved, changed its size or closed while the picture
    // settled.
    if (!GetWindowRect(hWnd, &rc))
        return false;
    // With the window at (200, 100), a part of {10, 20, 60, 50} becomes the screen rectangle {210,
    // 120, 260, 150}, which is 50 by 30 pixels.
    if (part != nullptr)
        rc = RECT{rc.left + part->left, rc.top + part->top, rc.left + part->right, rc.top + part->bottom};
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
    // GDI+ must not be given a bitmap that is still selected into a device context, so it is taken
    // out before the Image is built from it.
    SelectObject(mem, old);
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    bool ok = false;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
        {
            // The inner braces end the life of this object before GdiplusShutdown; destroying a
            // GDI+ object after the shutdown is not allowed.
            Gdiplus::Bitmap image(bmp, nullptr);
            CLSID clsid;
            ok = PngEncoder(&clsid) && image.Save(pngPath.c_str(), &clsid, nullptr) == Gdiplus::Ok;
        }
        Gdiplus::GdiplusShutdown(token);
    }
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

namespace {

// Asks the program's grid through a registered message, whose number is the same in every process
// that registers the same name. A timeout gives 0, which the callers below read as no rows or no
// text.
LRESULT GridQuery(HWND main, int col, int row)
{
    static const UINT message = RegisterWindowMessageW(L"Movalto.GridQuery");
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(main, message, static_cast<WPARAM>(col), row, SMTO_ABORTIFHUNG, 5000, &result))
        return 0;
    return static_cast<LRESULT>(result);
}

}  // namespace

// The column -1 asks for the number of rows in place of a cell.
int RowCount(HWND main)
{
    return static_cast<int>(GridQuery(main, -1, 0));
}

// The program answers with a global atom, since a string pointer would mean nothing in this
// process. The name is read and the atom is then deleted here, so each query leaves the atom table
// as it was. Everything up to the first bar is dropped from the text: "7|12|Busy" would give
// "12|Busy".
std::wstring CellText(HWND main, int col, int row)
{
    ATOM atom = static_cast<ATOM>(GridQuery(main, col, row));
    if (atom == 0)
        return L"";
    wchar_t text[300] = {};
    UINT n = GlobalGetAtomNameW(atom, text, 300);
    GlobalDeleteAtom(atom);
    std::wstring value(text, n);
    size_t bar = value.find(L'|');
    return bar == std::wstring::npos ? value : value.substr(bar + 1);
}

// Makes the program believe files were dropped on the window, by writing a DROPFILES block into
// its memory and posting its address. The ASSERT lines record a failure and leave this function
// only; the calling test goes on unless it checks for it.
void DropFiles(HWND target, const std::vector<std::wstring>& paths)
{
    std::vector<BYTE> block(sizeof(DROPFILES));
    auto* drop = reinterpret_cast<DROPFILES*>(block.data());
    // The offset from the start of the block to the first name. The header is filled in before the
    // names are added, because growing the vector may move it and leave drop dangling.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    drop->pt = POINT{100, 100};
    for (const auto& p : paths) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(p.c_str());
        // Each name goes in with its terminating zero, and one more zero below ends the list. For
        // the single path "C:\a" that makes 20 bytes of header, 10 of name and 2 of end, 32 in
        // all.
        block.insert(block.end(), bytes, bytes + (p.size() + 1) * sizeof(wchar_t));
    }
    block.resize(block.size() + sizeof(wchar_t), 0);

    DWORD pid = 0;
    GetWindowThreadProcessId(target, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
    ASSERT_NE(process, nullptr);
    // The program ends the drop with DragFinish, which hands the block to its
    // heap to free. A heap looks at the bytes just before a block for its
    // header: zeros there make it refuse the block. Without them it would
    // read whatever lies before the allocation, and a stray header could make
    // it "free" memory it does not own.
    const size_t kHeader = 64;
    BYTE* remote = static_cast<BYTE*>(
        VirtualAllocEx(process, nullptr, kHeader + block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    SIZE_T written = 0;
    const bool ok =
        remote != nullptr && WriteProcessMemory(process, remote + kHeader, block.data(), block.size(), &written);
    CloseHandle(process);
    ASSERT_TRUE(ok) << "the drop block could not be written into the program";
    // Posted, so the test does not wait while the program handles the drop. The remote block is
    // left to the program, which may read it long after this function has returned.
    PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(remote + kHeader), 0);
}

}  // namespace e2e

#include <tlhelp32.h>

namespace e2e {

// A child can end between the snapshot and this count, so each one is asked again and only those
// still alive are counted.
size_t RunningChildren(DWORD parent, const std::wstring& exeName)
{
    size_t running = 0;
    for (DWORD pid : ChildProcesses(parent, exeName))
        running += IsProcessRunning(pid) ? 1 : 0;
    return running;
}

// Finds direct children, not grandchildren, from one snapshot of the process list. The name is the
// bare file name and its case does not matter.
std::vector<DWORD> ChildProcesses(DWORD parent, const std::wstring& exeName)
{
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails if dwSize is not set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, exeName.c_str()) == 0)
            found.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

// Returns true only when the process was seen to end, within ten seconds. False can also mean that
// it could not be opened, for instance because it was already gone.
bool EndProcessById(DWORD pid)
{
    // SYNCHRONIZE is there for the wait below, which would fail with the right to terminate alone.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr)
        return false;
    bool ended = TerminateProcess(process, 1) && WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// A process that cannot be opened counts as not running.
bool IsProcessRunning(DWORD pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr)
        return false;
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

POINT ScreenPoint(HWND hWnd, int clientX, int clientY)
{
    POINT p = {clientX, clientY};
    ClientToScreen(hWnd, &p);
    return p;
}

// The client rectangle starts at (0, 0), so half its right and bottom edges is the middle.
POINT CentreOf(HWND hWnd)
{
    RECT rc = {};
    GetClientRect(hWnd, &rc);
    return ScreenPoint(hWnd, rc.right / 2, rc.bottom / 2);
}

namespace {
// SendInput takes absolute positions on a scale from 0 to 65535 across the primary screen, not in
// pixels. Adding half the divisor rounds to the nearest step: on a screen 1920 wide, x = 960 gives
// (62913600 + 959) / 1919 = 32785, and the last pixel, 1919, gives 65535. The guards on width and
// height keep the divisor from being 0.
INPUT MouseInput(POINT screen, DWORD flags)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    input.mi.dx = static_cast<LONG>((screen.x * 65535LL + (width - 1) / 2) / (width > 1 ? width - 1 : 1));
    input.mi.dy = static_cast<LONG>((screen.y * 65535LL + (height - 1) / 2) / (height > 1 ? height - 1 : 1));
    input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
    return input;
}

// Lets the other process take what was sent before the next step.
void Settle()
{
    // The condition is never true, so this waits out its 60 ms.
    WaitFor([] { return false; }, 60, 20);
}
}  // namespace

void MouseMoveTo(POINT screen)
{
    INPUT input = MouseInput(screen, 0);
    SendInput(1, &input, sizeof(INPUT));
    Settle();
}

// The pointer is moved first and given time, so the window under it can react to the mouse being
// there before the button goes down.
void MouseClickAt(POINT screen)
{
    MouseMoveTo(screen);
    INPUT input[2] = {MouseInput(screen, MOUSEEVENTF_LEFTDOWN), MouseInput(screen, MOUSEEVENTF_LEFTUP)};
    // Press and release go in one call, so no other input can slip between them.
    SendInput(2, input, sizeof(INPUT));
    Settle();
}

// Goes to whichever window has the keyboard focus, so the target has to be brought to the front
// first.
void KeyPress(WORD vk)
{
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = vk;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
    Settle();
}

// SetForegroundWindow can be refused or take effect late, so its result is not relied on: success
// is reported when a later look finds the window in front. A window already there is left alone.
bool BringToFront(HWND top)
{
    return WaitFor(
        [&] {
            if (GetForegroundWindow() == top)
                return true;
            SetForegroundWindow(top);
            return false;
        },
        5000, 100);
}

// The title must match in full, including its case.
HWND FindDialogTitled(DWORD pid, const std::wstring& title)
{
    for (HWND h : TopLevelWindows(pid))
        if (ClassName(h) == L"#32770" && WindowText(h) == title)
            return h;
    return nullptr;
}

// Asks the window itself which part lies under each point, so the answer does not depend on the
// theme or the size of the buttons. Returns false, and leaves at unchanged, when no point answers
// as the close box.
bool FindCloseBox(HWND top, POINT* at)
{
    RECT rc = {};
    if (!GetWindowRect(top, &rc))
        return false;
    // The caption's buttons lie along its top right: walk inwards from there.
    for (int y = rc.top + 2; y < rc.top + 40 && y < rc.bottom; y += 2)
        for (int x = rc.right - 2; x > rc.right - 80 && x > rc.left; x -= 2) {
            DWORD_PTR hit = 0;
            // The points are in screen coordinates, as WM_NCHITTEST expects. For a window with its
            // right edge at 500 and its top at 100, the walk starts at (498, 102), goes left to
            // 422, then takes the next line two pixels down, as far as 138.
            if (SendMessageTimeoutW(top, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &hit) &&
                hit == HTCLOSE) {
                // A few pixels further in, away from the box's edge, when still on it.
                *at = POINT{x, y};
                DWORD_PTR inside = 0;
                if (SendMessageTimeoutW(top, WM_NCHITTEST, 0, MAKELPARAM(x - 4, y + 4), SMTO_ABORTIFHUNG, 2000,
                                        &inside) &&
                    inside == HTCLOSE)
                    *at = POINT{x - 4, y + 4};
                return true;
            }
        }
    return false;
}

}  // namespace e2e

namespace e2e {

// Lists plain files, not subfolders. The folder must end with a backslash, since the star is put
// straight behind it. Sorting gives tests a fixed order, whatever order the file system reports.
std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Folders and skipped entries alike must end with a backslash and be spelled the same way, because
// AddFiles joins names straight onto them and compares them letter by letter. The time of the last
// movement starts at the moment of construction.
RunProgress::RunProgress(HWND main, std::vector<std::wstring> folders, std::vector<std::wstring> skipped)
    : m_main(main), m_folders(std::move(folders)), m_skipped(std::move(skipped)), m_movedAt(GetTickCount())
{}

// Compares the status column of the list, and the names and sizes of the files, with the previous
// look, and returns true when something changed. The first look counts as movement, having nothing
// to compare with.
bool RunProgress::Look()
{
    std::wstring rows;
    const int count = RowCount(m_main);
    for (int row = 0; row < count; ++row)
        rows += CellText(m_main, 4, row) + L"\n";
    bool moved = !m_looked || rows != m_rows;
    m_rows = rows;
    // The files are read at most once a second: a DVD folder or a disc image
    // grows for minutes while the list shows nothing new.
    const DWORD now = GetTickCount();
    // In between, m_files keeps its old value and only the rows can show movement. The unsigned
    // difference survives the wrap of the tick count: from 0xFFFFFF00 to 0x00000300 it is 1024 ms.
    if (!m_looked || now - m_filesAt >= 1000) {
        std::wstring files;
        for (const std::wstring& folder : m_folders)
            AddFiles(folder, 0, files);
        moved = moved || files != m_files;
        m_files = files;
        m_filesAt = now;
    }
    m_looked = true;
    // Left alone when nothing changed, so m_movedAt holds the time of the last change seen.
    if (moved)
        m_movedAt = now;
    return moved;
}

// Adds one line for each file, path and size, so a file that appears, vanishes or grows changes
// the text. A folder that cannot be searched adds nothing.
void RunProgress::AddFiles(const std::wstring& folder, int depth, std::wstring& into) const
{
    // The starting folder has depth 0, so nine levels are read at most and a loop of folder links
    // comes to an end.
    if (depth > 8 || std::find(m_skipped.begin(), m_skipped.end(), folder) != m_skipped.end())
        return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::wstring> subfolders;
    do {
        const std::wstring name = found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name != L"." && name != L"..")
                subfolders.push_back(folder + name + L"\\");
        } else {
            // The size arrives in two halves of 32 bits. The cast comes before the shift because
            // shifting a 32-bit value by 32 is undefined: high 1 and low 5 make 4294967301.
            const unsigned long long size =
                (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
            into += folder + name + L"|" + std::to_wstring(size) + L"\n";
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // Subfolders wait until the search handle is closed, so a deep tree does not hold a handle
    // open on each level.
    for (const std::wstring& subfolder : subfolders)
        AddFiles(subfolder, depth + 1, into);
}

std::string RunProgress::Rows() const
{
    return Narrow(m_rows);
}

std::wstring ClipsFolder()
{
    std::wstring folder = WinePath(E2E_CLIPS_DIR);
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

// Cuts each UTF-16 unit down to one char without converting, so ASCII text comes through
// unchanged. It serves for messages, not for comparing texts in other scripts.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The cell holds the percentage first, then a bar and the status. _wtoi stops at the first
// character that is not a digit, so "12|Busy" gives 12, and a cell without a leading number gives
// 0.
int PercentOf(HWND main, int row)
{
    return _wtoi(CellText(main, 4, row).c_str());
}

// Takes what follows the bar, "Busy" from "12|Busy", or the whole cell when it has none.
std::wstring StatusOf(HWND main, int row)
{
    std::wstring cell = CellText(main, 4, row);
    size_t bar = cell.find(L'|');
    return bar == std::wstring::npos ? cell : cell.substr(bar + 1);
}

// Returns after the dialog has handled the command. For one that opens a modal window this would
// block until that window closes; PostCommand is the one to use there.
void SendCommand(HWND dialog, int id)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void PostCommand(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

namespace {
BOOL CALLBACK CollectChild(HWND child, LPARAM lParam)
{
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(child);
    return TRUE;
}

}  // namespace

// The grid's cells: its largest child window.
HWND GridCells(HWND main)
{
    HWND grid = GetDlgItem(main, 1000);
    std::vector<HWND> children;
    // This reports grandchildren as well, which is why the parent is compared in the loop below.
    EnumChildWindows(grid, CollectChild, reinterpret_cast<LPARAM>(&children));
    HWND cells = nullptr;
    LONG largest = 0;
    for (HWND child : children) {
        RECT r{};
        GetClientRect(child, &r);
        // Starting from 0 with a strict comparison, a child without area is not chosen, and of two
        // equal ones the first stays.
        if (GetParent(child) == grid && r.right * r.bottom > largest) {
            largest = r.right * r.bottom;
            cells = child;
        }
    }
    return cells;
}

namespace {
struct MouseMessage {
    UINT message;
    WPARAM keys;
};

// The mouse messages, one after the other, at the row's input-file cell:
// sent (each handled before the next), or posted when one of them opens a
// menu whose loop would hold a sender.
void MouseOnRow(HWND main, int row, std::initializer_list<MouseMessage> messages, bool post = false)
{
    HWND cells = GridCells(main);
    ASSERT_NE(cells, nullptr);
    // Rows are taken as 30 pixels high from the top of the cells window, and the point is the
    // middle of one: row 2 gives y = 75. No scrolling is done, so the row must be counted from the
    // first one shown.
    const LPARAM at = MAKELPARAM(110, 30 * row + 15);
    for (const MouseMessage& m : messages) {
        if (post)
            PostMessageW(cells, m.message, m.keys, at);
        else
            SendMessageW(cells, m.message, m.keys, at);
    }
}
}  // namespace

void ClickRow(HWND main, int row)
{
    MouseOnRow(main, row, {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}});
}

void RightClickRow(HWND main, int row)
{
    MouseOnRow(main, row, {{WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, 0}}, true);
}

// Windows turns the second press of a double click into WM_LBUTTONDBLCLK, so the full sequence is
// press, release, double click, release. The window's class must have asked for double clicks to
// get this from a real mouse; sent directly, it arrives either way.
void DoubleClickRow(HWND main, int row)
{
    MouseOnRow(main, row,
               {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, MK_LBUTTON}, {WM_LBUTTONUP, 0}});
}

void DoubleClickAt(HWND window, int x, int y)
{
    LPARAM at = MAKELPARAM(x, y);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window, WM_LBUTTONUP, 0, at);
    SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(window, WM_LBUTTONUP, 0, at);
}

// Searches all levels below the parent, not just its direct children, and returns the first match.
HWND FindDescendant(HWND parent, const std::wstring& className)
{
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children)
        if (ClassName(child) == className)
            return child;
    return nullptr;
}

// Reads the texts of the first columns of every row. The list view fills a record by pointer, and
// that pointer must be valid in its own process, so the record and the text buffer behind it are
// placed there. Both processes must have the same pointer size, or LVITEMW would be laid out
// differently. Failure to reach the process gives no rows.
std::vector<std::vector<std::wstring>> ListViewRows(HWND list, int columns)
{
    std::vector<std::vector<std::wstring>> rows;
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process == nullptr)
        return rows;
    const size_t kChars = 1024;
    BYTE* memory = static_cast<BYTE*>(VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kChars * sizeof(wchar_t),
                                                     MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (memory != nullptr) {
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            std::vector<std::wstring> cells;
            for (int column = 0; column < columns; ++column) {
                LVITEMW item = {};
                item.mask = LVIF_TEXT;
                item.iItem = row;
                item.iSubItem = column;
                // An address in the other process: it may be passed on to WriteProcessMemory and
                // ReadProcessMemory, but not dereferenced here.
                item.pszText = reinterpret_cast<LPWSTR>(memory + sizeof(LVITEMW));
                item.cchTextMax = static_cast<int>(kChars);
                const wchar_t empty = 0;
                WriteProcessMemory(process, memory, &item, sizeof(item), nullptr);
                // Clears the text of the cell before, so a message that writes nothing does not
                // hand back the neighbour's text.
                WriteProcessMemory(process, item.pszText, &empty, sizeof(empty), nullptr);
                DWORD_PTR result = 0;
                std::wstring text;
                if (SendMessageTimeoutW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                        reinterpret_cast<LPARAM>(memory), SMTO_ABORTIFHUNG, 5000, &result)) {
                    std::wstring buffer(kChars, L'\0');
                    if (ReadProcessMemory(process, item.pszText, &buffer[0], kChars * sizeof(wchar_t), nullptr))
                        text = buffer.c_str();
                }
                // Pushed even when reading failed, as an empty text, so the columns keep their
                // places.
                cells.push_back(text);
            }
            rows.push_back(cells);
        }
        VirtualFreeEx(process, memory, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return rows;
}

// Works like ListViewRows, with a LVCOLUMNW record. The number of columns is not asked for: the
// loop ends at the first index without an answer, or at 64.
std::vector<std::wstring> ListViewHeadings(HWND list)
{
    std::vector<std::wstring> captions;
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process == nullptr)
        return captions;
    const size_t kChars = 260;
    BYTE* memory = static_cast<BYTE*>(VirtualAllocEx(process, nullptr, sizeof(LVCOLUMNW) + kChars * sizeof(wchar_t),
                                                     MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (memory != nullptr) {
        // A list view answers for each column it has and fails past the last.
        for (int index = 0; index < 64; ++index) {
            LVCOLUMNW column = {};
            column.mask = LVCF_TEXT;
            column.pszText = reinterpret_cast<LPWSTR>(memory + sizeof(LVCOLUMNW));
            column.cchTextMax = static_cast<int>(kChars);
            const wchar_t empty = 0;
            WriteProcessMemory(process, memory, &column, sizeof(column), nullptr);
            WriteProcessMemory(process, column.pszText, &empty, sizeof(empty), nullptr);
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(memory),
                                     SMTO_ABORTIFHUNG, 5000, &result) ||
                result == 0)
                break;
            std::wstring buffer(kChars, L'\0');
            if (ReadProcessMemory(process, column.pszText, &buffer[0], kChars * sizeof(wchar_t), nullptr))
                captions.push_back(buffer.c_str());
        }
        VirtualFreeEx(process, memory, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return captions;
}

// The main window is left out by handle, because it may itself be a dialog with a control of the
// same id.
HWND FindDialogWith(DWORD pid, HWND main, int controlId)
{
    for (HWND w : TopLevelWindows(pid))
        if (w != main && ClassName(w) == L"#32770" && GetDlgItem(w, controlId) != nullptr)
            return w;
    return nullptr;
}

// Runs whileWaiting before every look, for work that must go on while the window is awaited.
// Returns null when the limit passes.
HWND WaitWindow(const std::function<HWND()>& find, DWORD limitMs, const std::function<void()>& whileWaiting)
{
    HWND found = nullptr;
    WaitFor(
        [&] {
            if (whileWaiting)
                whileWaiting();
            return (found = find()) != nullptr;
        },
        limitMs, 100);
    return found;
}

HWND WaitUnsupportNotice(DWORD pid, HWND main, DWORD limitMs)
{
    return WaitWindow([pid, main] { return FindDialogWith(pid, main, 1231); }, limitMs);
}

std::wstring UnsupportNoticeText(HWND notice)
{
    std::wstring lines = WindowText(GetDlgItem(notice, 1123));
    for (size_t at = lines.find(L"\r\n"); at != std::wstring::npos; at = lines.find(L"\r\n", at))
        lines.erase(at, 1);
    return WindowText(GetDlgItem(notice, 1231)) + L"\n" + lines;
}

HWND WaitMessageBox(DWORD pid, DWORD limitMs, const std::function<void()>& whileWaiting)
{
    return WaitWindow([pid] { return FindMessageBox(pid); }, limitMs, whileWaiting);
}

// Waits until the box is destroyed or hidden, ten seconds at most. The result of PressButton is
// not looked at: a press that failed shows up as a box that stays.
bool CloseBox(HWND box, int button)
{
    PressButton(box, button);
    return WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000);
}

std::wstring AnswerBox(HWND box, int button)
{
    // Read before the button is pressed, as the text is gone once the box closes.
    std::wstring text = MessageBoxText(box);
    CloseBox(box, button);
    return text;
}

std::wstring AnswerMessageBox(DWORD pid, DWORD limitMs, const std::function<void()>& whileWaiting)
{
    HWND box = WaitMessageBox(pid, limitMs, whileWaiting);
    return box != nullptr ? AnswerBox(box, IDOK) : L"";
}

void EndFolderWindows(DWORD parent, DWORD limitMs)
{
    std::vector<DWORD> shells;
    // The condition stores its list in shells, so the processes ended below are the ones from the
    // look that ended the wait. One that starts later is not touched. When none came in time the
    // list is empty and nothing happens.
    WaitFor([&] { return !(shells = ChildProcesses(parent, L"explorer.exe")).empty(); }, limitMs, 100);
    for (DWORD pid : shells)
        EndProcessById(pid);
}

namespace {

// Memory in another process is made and freed by that process (under Wine a
// thread of its own does it when the request comes), which a hung program
// never does: the request runs on a thread of ours and is given up after a
// limit, the thread left to end on its own.
const DWORD kRemoteMemoryLimitMs = 10000;

// Held by both the asking thread and the worker through a shared_ptr. Whichever lets go last
// destroys it, so a worker that comes back after the limit still finds valid memory and an open
// handle.
struct RemoteMemoryRequest {
    HANDLE process = nullptr;  // the request's own handle
    BYTE* address = nullptr;   // what to free; null to make `size` bytes
    size_t size = 0;
    BYTE* result = nullptr;  // what was made, or `address` once freed
    ~RemoteMemoryRequest()
    {
        if (process != nullptr)
            CloseHandle(process);
    }
};

DWORD WINAPI RemoteMemoryRequestMain(void* parameter)
{
    // Takes over the heap-allocated shared_ptr it was started with, so the worker's share is given
    // up when this function returns.
    std::unique_ptr<std::shared_ptr<RemoteMemoryRequest>> mine(
        static_cast<std::shared_ptr<RemoteMemoryRequest>*>(parameter));
    RemoteMemoryRequest& request = **mine;
    if (request.address == nullptr)
        request.result = static_cast<BYTE*>(
            VirtualAllocEx(request.process, nullptr, request.size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    else if (VirtualFreeEx(request.process, request.address, 0, MEM_RELEASE))
        request.result = request.address;
    return 0;
}

// Makes size bytes when address is null, otherwise frees address, for which size is not used.
// Returns the block concerned, or null after a failure or a timeout.
BYTE* RemoteMemoryWithin(HANDLE process, BYTE* address, size_t size)
{
    auto request = std::make_shared<RemoteMemoryRequest>();
    // The worker gets a handle of its own, because the caller may close its handle while a late
    // request is still running.
    if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &request->process, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    request->address = address;
    request->size = size;
    auto* shared = new std::shared_ptr<RemoteMemoryRequest>(request);
    HANDLE thread = CreateThread(nullptr, 0, &RemoteMemoryRequestMain, shared, 0, nullptr);
    if (thread == nullptr) {
        // No thread took over the worker's share, so it has to be deleted here.
        delete shared;
        return nullptr;
    }
    const bool done = WaitForSingleObject(thread, kRemoteMemoryLimitMs) == WAIT_OBJECT_0;
    CloseHandle(thread);
    if (!done)
        ADD_FAILURE() << "another process did not make or free memory within " << kRemoteMemoryLimitMs << " ms";
    // The result may be read only when the thread has ended; after a timeout the worker could
    // still be writing it.
    return done ? request->result : nullptr;
}

// Memory in another process for the records its controls' messages point to:
// the control reads and writes them in its own process.
class RemoteMemory {
public:
    // A failure is not thrown but shows as a null At(0), which callers can test, while Write and
    // Read return false.
    RemoteMemory(DWORD pid, size_t size)
    {
        m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (m_process != nullptr)
            m_memory = RemoteMemoryWithin(m_process, nullptr, size);
    }
    // The memory is freed first, since that still needs the process handle.
    ~RemoteMemory()
    {
        if (m_memory != nullptr)
            RemoteMemoryWithin(m_process, m_memory, 0);
        if (m_process != nullptr)
            CloseHandle(m_process);
    }
    RemoteMemory(HWND window, size_t size) : RemoteMemory(ProcessOf(window), size) {}
    // A copy would free the same remote block and close the same handle twice.
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    BYTE* At(size_t offset) const { return m_memory != nullptr ? m_memory + offset : nullptr; }
    bool Write(size_t offset, const void* data, size_t size)
    {
        return m_memory != nullptr && WriteProcessMemory(m_process, m_memory + offset, data, size, nullptr);
    }
    bool Read(size_t offset, void* data, size_t size)
    {
        return m_memory != nullptr && ReadProcessMemory(m_process, m_memory + offset, data, size, nullptr);
    }

private:
    static DWORD ProcessOf(HWND window)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        return pid;
    }

    HANDLE m_process = nullptr;
    BYTE* m_memory = nullptr;
};

// A tooltip window of another process holding a tool for the button: its
// tooltip window is asked with a record written into that process's memory.
struct RemoteTooltip {
    // The block holds the TOOLINFOW record, followed at once by a text buffer of this many
    // characters.
    static const size_t kChars = 1024;
    RemoteMemory memory;

    explicit RemoteTooltip(DWORD pid) : memory(pid, sizeof(TOOLINFOW) + kChars * sizeof(wchar_t)) {}

    // Sends `message` to the tooltip with a record for (button, 1) whose text
    // buffer is in the other process; false when it failed or answered 0.
    bool Ask(HWND tooltip, UINT message, HWND button, std::wstring* text)
    {
        if (memory.At(0) == nullptr)
            return false;
        TOOLINFOW info = {};
        info.cbSize = sizeof(info);
        info.hwnd = button;
        info.uId = 1;
        info.lpszText = reinterpret_cast<LPWSTR>(memory.At(sizeof(TOOLINFOW)));
        wchar_t empty = 0;
        memory.Write(0, &info, sizeof(info));
        // The buffer is emptied before each question, so a text from an earlier one cannot be
        // taken for the answer.
        memory.Write(sizeof(TOOLINFOW), &empty, sizeof(empty));
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(tooltip, message, kChars, reinterpret_cast<LPARAM>(memory.At(0)), SMTO_ABORTIFHUNG,
                                 5000, &result))
            return false;
        if (text != nullptr) {
            std::wstring buffer(kChars, L'\0');
            if (!memory.Read(sizeof(TOOLINFOW), &buffer[0], kChars * sizeof(wchar_t)))
                return false;
            *text = buffer.c_str();
        }
        // TTM_GETTEXTW has no meaningful return value, so being answered is enough. For other
        // messages 0 means that this tooltip has no tool for the button.
        return message == TTM_GETTEXTW || result != 0;
    }
};

}  // namespace

// Looks for the tooltip, and if there is none, moves a mouse message over the button to have it
// made. Four looks are made with three such nudges between them. "(no tooltip)" and "(not read)"
// tell a missing tooltip from one whose text could not be fetched.
std::wstring TooltipText(DWORD pid, HWND button)
{
    RemoteTooltip remote(pid);
    // A few rounds: a loop of the program's that only waits may take the sent
    // messages before the posted one.
    for (int pass = 0; pass < 4; ++pass) {
        // Hidden windows are included, because a tooltip window exists unseen until it pops up.
        for (HWND window : TopLevelWindows(pid, false)) {
            if (ClassName(window).find(L"tooltips_class32") == std::wstring::npos ||
                !remote.Ask(window, TTM_GETTOOLINFOW, button, nullptr))
                continue;
            std::wstring text = L"(not read)";
            remote.Ask(window, TTM_GETTEXTW, button, &text);
            return text;
        }
        if (pass < 3) {
            // A button makes its tooltip window when the mouse first comes over
            // it. The program takes sent messages before posted ones, so once a
            // second sent message is answered the mouse message has been taken.
            if (pass > 0)
                Sleep(20);
            PostMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
            DWORD_PTR ignored = 0;
            for (int i = 0; i < 2; ++i)
                SendMessageTimeoutW(button, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        }
    }
    return L"(no tooltip)";
}

std::wstring ComboEntry(HWND combo, int index)
{
    wchar_t text[256] = {};
    // The buffer takes 255 characters and the closing zero, so a longer entry is refused before it
    // could overrun. An index outside the list gives CB_ERR, which is -1 and passes this check;
    // the second message then copies nothing and the text stays empty.
    if (SendMessageW(combo, CB_GETLBTEXTLEN, index, 0) >= 256)
        return L"";
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

}  // namespace e2e

namespace e2e {

namespace {

// Returns -1 when no answer came in five seconds. That sets a timeout apart from an answer of 0,
// and as a count it makes a loop run no rounds.
LRESULT SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result))
        return -1;
    return static_cast<LRESULT>(result);
}

}  // namespace

// Reads the first column of each row, one entry per row. A row that could not be read gives an
// empty text, so an index in the result is still the row number.
std::vector<std::wstring> ListTexts(HWND list)
{
    std::vector<std::wstring> texts;
    const LRESULT count = SendBounded(list, LVM_GETITEMCOUNT, 0, 0);
    const size_t kChars = 520;
    RemoteMemory remote(list, sizeof(LVITEMW) + kChars * sizeof(wchar_t));
    if (remote.At(0) == nullptr)
        return texts;
    for (int row = 0; row < count; ++row) {
        LVITEMW item = {};
        item.iSubItem = 0;
        item.cchTextMax = static_cast<int>(kChars);
        item.pszText = reinterpret_cast<LPWSTR>(remote.At(sizeof(LVITEMW)));
        const wchar_t empty = 0;
        remote.Write(0, &item, sizeof(item));
        remote.Write(sizeof(LVITEMW), &empty, sizeof(empty));
        SendBounded(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.At(0)));
        std::wstring text(kChars, L'\0');
        remote.Read(sizeof(LVITEMW), &text[0], kChars * sizeof(wchar_t));
        texts.push_back(text.c_str());
    }
    return texts;
}

// Looks at direct children only, for the dialog that holds the control, as property pages lie in
// their frame.
HWND PageWith(HWND window, int controlId)
{
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == L"#32770" && GetDlgItem(child, controlId) != nullptr)
            return child;
    }
    return nullptr;
}

// Clicks the tab until the condition holds. The condition is tested before each click, so a page
// already shown is not clicked, and a click lost while the program was busy is repeated after two
// seconds.
bool ClickTabUntil(HWND window, HWND tabs, int n, int count, const std::function<bool()>& shown, DWORD limitMs)
{
    RECT rc{};
    GetClientRect(tabs, &rc);
    return WaitFor(
        [&] {
            if (shown())
                return true;
            if (!IsWindowEnabled(tabs) || !BringToFront(window))
                return false;
            // The middle of tab n, counted from 0, with the tabs taken as equally wide across the
            // control: at a width of 400 with 4 tabs, tab 1 covers 100 to 200 and 400 * 3 / 8
            // gives 150.
            MouseClickAt(ScreenPoint(tabs, rc.right * (2 * n + 1) / (2 * count), rc.bottom / 2));
            return WaitFor(shown, 2000, 50);
        },
        limitMs, 100);
}

// Clicks the row with the real mouse, so the list must be in front and the row scrolled into view.
// Returns false when its place could not be found out.
bool ClickListRow(HWND list, int row)
{
    RemoteMemory remote(list, sizeof(RECT));
    RECT rect = {};
    // LVM_GETITEMRECT uses the same record both ways: left says on entry which part is wanted, and
    // is overwritten with the label's left edge.
    rect.left = LVIR_LABEL;
    if (!remote.Write(0, &rect, sizeof(rect)) ||
        SendBounded(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.At(0))) <= 0 ||
        !remote.Read(0, &rect, sizeof(rect)))
        return false;
    MouseClickAt(ScreenPoint(list, rect.left + 8, (rect.top + rect.bottom) / 2));
    return true;
}

void KeyPressWith(WORD modifier, WORD vk)
{
    INPUT input[4] = {};
    // The modifier goes down first and comes up last, so the key is pressed and released while it
    // is held. The first two entries are presses, the last two releases; without the final one the
    // modifier would stay down for later input.
    const WORD keys[4] = {modifier, vk, vk, modifier};
    for (int i = 0; i < 4; ++i) {
        input[i].type = INPUT_KEYBOARD;
        input[i].ki.wVk = keys[i];
        input[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
    }
    SendInput(4, input, sizeof(INPUT));
    Settle();
}

}  // namespace e2e
