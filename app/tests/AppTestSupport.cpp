/*
 * Gives tests that drive real dialogs and windows a known setting and the means to act as the
 * user. ShippedDataFolder and LoadShippedProfiles change process-wide state (program folder,
 * language, profile manager); the former puts the language back when it goes. ModalDriver and
 * UnsupportNoticeAnswerer work while a modal dialog blocks the caller: a thread timer fires in the
 * dialog's own message loop and reaches its object through a global pointer. The remaining helpers
 * send the messages a user's actions would cause, record what a window receives, measure label
 * texts and save pictures of the screen.
 */
#include "app/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>

#include "core/AVOutputProfileManager.h"
#include "core/EncoderProxyPool.h"
#include "core/GDIpInitializer.h"
#include "core/LanguageFile.h"
#include "core/Utility.h"
#include "tests/support/support.h"

namespace apptest {

namespace {

// GDI+ for the whole program: the pictures and the lists draw with it.
class GdiplusEnvironment : public ::testing::Environment {
public:
    // Started here and not in a constructor, because the object itself is made before main, while
    // googletest calls SetUp once the run begins. TearDown ends GDI+ before static objects are
    // destroyed.
    void SetUp() override { m_gdiplus.reset(new CGDIpInitializer(true)); }
    void TearDown() override { m_gdiplus.reset(); }

private:
    std::unique_ptr<CGDIpInitializer> m_gdiplus;
};

// The initializer runs before main, which is early enough for RUN_ALL_TESTS to see the
// environment. googletest takes ownership and deletes it, so the pointer is kept for its side
// effect alone.
[[maybe_unused]] ::testing::Environment* const g_gdiplusEnvironment =
    ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

// Turns each byte into one wide character without any code page, so it is right for ASCII paths
// only.
std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// A timer callback set without a window gets no user pointer, so ModalDriver::Tick finds its
// object here. There is one slot, hence one running driver at a time.
ModalDriver* g_currentDriver = nullptr;

}  // namespace

namespace {

// Maps a host path to Wine's Z: drive, which stands for the host's root: "/build/dist" becomes
// "Z:\build\dist\". Null or empty input gives an empty string, which callers take as "unknown".
std::wstring WinePath(const char* hostFolder)
{
    if (hostFolder == nullptr || *hostFolder == '\0')
        return std::wstring();
    std::wstring folder = L"Z:" + Widen(hostFolder);
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    return folder + L"\\";
}

}  // namespace

std::wstring EncoderFolder()
{
    // getenv gives null for an unset variable, and WinePath turns that into the empty result.
    return WinePath(std::getenv("MOVALTO_DIST_DIR"));
}

std::wstring EncoderClipFolder()
{
#ifdef CORE_ENCODER_CLIPS
    return WinePath(CORE_ENCODER_CLIPS);
#else
    return std::wstring();  // a test program that was not given them
#endif
}

bool UseProgramFoldersEncoders()
{
    const std::wstring encoders = EncoderFolder();
    // The empty test comes first, or the bare file name would be looked up in the current
    // directory.
    if (encoders.empty() || GetFileAttributesW((encoders + L"EncoderProxy.exe").c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    EncoderProxyPool::SetProgramFolder(encoders.c_str());
    return true;
}

std::wstring DataFolder()
{
    std::string root;
    // The environment variable wins; an unset or empty one leads to the path the compiler recorded
    // for this source.
    if (const char* source = std::getenv("MOVALTO_SOURCE"))
        root = source;
    if (root.empty()) {
        // Run by hand: this file lies in <root>/app/tests.
        root = __FILE__;
        // Each round cuts one part off the end: "/m/app/tests/AppTestSupport.cpp" becomes
        // "/m/app/tests", then "/m/app", then "/m".
        for (int i = 0; i < 3; ++i)
            root = root.substr(0, root.find_last_of("/\\"));
    }
    std::wstring path = Widen(root);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    // A leading backslash means a host path from the root, which needs the Z: drive; a path that
    // already names a drive stays as it is.
    if (!path.empty() && path[0] == L'\\')
        path = L"Z:" + path;
    if (path.back() != L'\\')
        path += L'\\';
    return path + L"data\\";
}

std::vector<std::wstring> ShippedLanguageFiles()
{
    // Names come in the order the file system gives them, which is not promised to be sorted. A
    // missing folder or no match gives an empty list.
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((DataFolder() + L"language\\*.ini").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        // The pattern also matches folders whose name ends in .ini, so these are left out.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            files.emplace_back(data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return files;
}

// The initializer list saves the current language before the body overwrites the global buffer;
// the destructor relies on that copy.
ShippedDataFolder::ShippedDataFolder() : m_language(g_szLanguageFile)
{
    SetExeFolderOverride(DataFolder().c_str());
    ::lstrcpynW(g_szLanguageFile, L"English.ini", 512);
}

ShippedDataFolder::~ShippedDataFolder()
{
    ::lstrcpynW(g_szLanguageFile, m_language.c_str(), 512);
    // Hands over null and not an earlier override, since the constructor saved the language alone.
    // Nested objects would therefore lose the outer one's folder.
    SetExeFolderOverride(nullptr);
}

void LoadShippedProfiles()
{
    // Emptied first so that profiles loaded by an earlier test are neither doubled nor mixed in.
    g_ProfileManager.RemoveAll();
    g_ProfileManager.LoadProfiles(DataFolder().c_str());
    for (int slot = 0; slot < AVOutputProfileManager::kRecentCount; ++slot)
        g_ProfileManager.SetRecentId(slot, -1);
    // Selection goes by the profile's list_index, which is a different number from its position,
    // so the first profile has to be read for it. The count guards against reading from an empty
    // manager.
    if (g_ProfileManager.GetProfileCount() > 0)
        g_ProfileManager.SelectByListIndex(g_ProfileManager.GetProfileAt(0)->list_index);
}

// Compares the whole description exactly and returns the first match. The result is a position for
// GetProfileAt, not a list_index.
int FindProfile(const wchar_t* shortDescription)
{
    for (int i = 0; i < g_ProfileManager.GetProfileCount(); ++i) {
        if (g_ProfileManager.GetProfileAt(i)->desc_s == shortDescription)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------

ModalDriver::ModalDriver(CDialog& dialog, std::function<void(CDialog&)> script, DWORD limitMs)
    : m_dialog(dialog), m_script(std::move(script)), m_limitMs(limitMs)
{}

// Run cleans up after itself on a normal return; this covers a Run left by an exception, when the
// timer would go on and Tick would follow a dangling pointer.
ModalDriver::~ModalDriver()
{
    if (m_timer != 0)
        ::KillTimer(nullptr, m_timer);
    if (g_currentDriver == this)
        g_currentDriver = nullptr;
}

// Blocks until the dialog closes. The timer has to exist before DoModal, because from then on only
// the dialog's message loop runs on this thread, and that loop is what delivers the ticks.
INT_PTR ModalDriver::Run()
{
    m_start = ::GetTickCount64();
    g_currentDriver = this;
    m_running = true;
    // Without a window the given id is ignored and the system picks one, so the returned value
    // must be kept for KillTimer.
    m_timer = ::SetTimer(nullptr, 0, 30, &ModalDriver::Tick);
    const INT_PTR result = m_dialog.DoModal();
    // KillTimer does not remove a WM_TIMER already in the queue. Clearing the flag and the global
    // pointer makes such a late tick return at once.
    m_running = false;
    ::KillTimer(nullptr, m_timer);
    m_timer = 0;
    g_currentDriver = nullptr;
    return result;
}

// Called about every 30 ms. Early ticks find no visible window and wait; the first one that does
// runs the script, and later ones watch the time limit.
void CALLBACK ModalDriver::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    ModalDriver* driver = g_currentDriver;
    if (driver == nullptr || !driver->m_running)
        return;
    const HWND window = driver->m_dialog.GetSafeHwnd();
    if (!driver->m_ran && window != nullptr && ::IsWindowVisible(window)) {
        // Set before the script runs: a script that opens another modal dialog pumps messages, and
        // the nested ticks would otherwise start it again.
        driver->m_ran = true;
        driver->m_script(driver->m_dialog);
        return;
    }
    // Time counts from just before DoModal and includes the script. The flag keeps EndDialog to a
    // single call, and without a window there is nothing to end yet.
    if (::GetTickCount64() - driver->m_start > driver->m_limitMs && window != nullptr && !driver->m_timedOut) {
        driver->m_timedOut = true;
        driver->m_dialog.EndDialog(IDABORT);
    }
}

namespace {

// One per thread, since a thread timer calls back on the thread that set it and the search covers
// that thread's windows.
thread_local UnsupportNoticeAnswerer* g_noticeAnswerer = nullptr;

// Called for each top-level window of the thread. "#32770" is the system's class for dialog boxes,
// and the control id tells the notice from other dialogs. Returning FALSE stops the search at the
// first match.
BOOL CALLBACK FindUnsupportNotice(HWND window, LPARAM found)
{
    wchar_t kind[16] = {};
    ::GetClassNameW(window, kind, 16);
    if (::IsWindowVisible(window) && wcscmp(kind, L"#32770") == 0 && ::GetDlgItem(window, 1231) != nullptr) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::wstring UnsupportNoticeText(HWND notice)
{
    const HWND edit = ::GetDlgItem(notice, 1123);
    // One character more than the text length, because GetWindowText also writes a NUL; the resize
    // to the copied count drops it again.
    std::wstring lines(static_cast<size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
    lines.resize(static_cast<size_t>(::GetWindowTextW(edit, &lines[0], static_cast<int>(lines.size()))));
    // Removes the '\r' of each pair, so "a\r\nb" becomes "a\nb" and tests can compare with plain
    // newlines.
    for (size_t at = lines.find(L"\r\n"); at != std::wstring::npos; at = lines.find(L"\r\n", at))
        lines.erase(at, 1);
    return ItemText(notice, 1231) + L"\n" + lines;
}

// Remembers the answerer that was active and takes its place, so they nest like a stack and must
// be destroyed in reverse order of creation.
UnsupportNoticeAnswerer::UnsupportNoticeAnswerer(std::function<void(HWND)> look)
    : m_look(std::move(look)), m_outer(g_noticeAnswerer)
{
    g_noticeAnswerer = this;
    m_timer = ::SetTimer(nullptr, 0, 30, &UnsupportNoticeAnswerer::Tick);
}

UnsupportNoticeAnswerer::~UnsupportNoticeAnswerer()
{
    ::KillTimer(nullptr, m_timer);
    g_noticeAnswerer = m_outer;
}

// Looks for a notice on each tick and answers it. The OK click is posted, not sent, so this
// callback has returned before the notice starts to close.
void CALLBACK UnsupportNoticeAnswerer::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    UnsupportNoticeAnswerer* self = g_noticeAnswerer;
    if (self == nullptr)
        return;
    HWND notice = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindUnsupportNotice, reinterpret_cast<LPARAM>(&notice));
    // The posted click is handled later, and ticks in between still find the same window; without
    // this test it would be recorded twice.
    if (notice == nullptr || notice == self->m_answered)
        return;
    // Noted before `look` runs, since `look` may pump messages and bring on another tick.
    self->m_answered = notice;
    if (self->m_look)
        self->m_look(notice);
    self->shown.push_back(UnsupportNoticeText(notice));
    self->threads.push_back(::GetCurrentThreadId());
    ::PostMessageW(notice, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(notice, IDOK)));
}

// Sent, so the dialog's handler has finished on return. The message goes straight to the dialog,
// and a disabled or hidden button does not stop it.
void ClickButton(HWND dialog, int id)
{
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

void DropFile(HWND window, const wchar_t* path)
{
    DropFiles(window, {path});
}

void DropFiles(HWND window, const std::vector<std::wstring>& paths)
{
    // Each name ends with a NUL, and the list with an empty name.
    std::wstring names;
    // The names "a" and "b" give a, NUL, b, NUL, NUL: five characters, ten bytes.
    for (const std::wstring& path : paths)
        names += path + L'\0';
    names += L'\0';
    const size_t bytes = names.size() * sizeof(wchar_t);
    // GHND zeroes the block, which leaves the drop point and the non-client flag of DROPFILES at
    // zero.
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    // Offset from the start of the block to the names, which follow the header directly.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES), names.data(), bytes);
    // Unlocked but not freed: a receiver of WM_DROPFILES is expected to release the block with
    // DragFinish.
    GlobalUnlock(block);
    ::SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

// CB_SETCURSEL alone sends no notification, so the parent would not learn of the change without
// the second message.
void SelectComboItem(HWND dialog, int id, int index)
{
    const HWND combo = ::GetDlgItem(dialog, id);
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

std::wstring ItemText(HWND dialog, int id)
{
    // Starts empty, so a missing control reads as an empty text. Longer texts are cut at 1023
    // characters.
    wchar_t text[1024] = L"";
    ::GetWindowTextW(::GetDlgItem(dialog, id), text, 1024);
    return text;
}

// ---------------------------------------------------------------------------

RecordingHost::RecordingHost(std::vector<UINT> watched, int x, int y, int width, int height)
    : m_watched(std::move(watched))
{
    // The window class takes a system colour index plus one in place of a brush.
    LPCWSTR className =
        AfxRegisterWndClass(0, ::LoadCursorW(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // Creation already sends messages through WindowProc, so the watch list has to be set before
    // this call.
    CreateEx(0, className, L"Movalto test host", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width,
             height, nullptr, nullptr);
}

RecordingHost::~RecordingHost()
{
    // Destroyed here while the object is still a RecordingHost, so its WindowProc sees the closing
    // messages too. The handle is null when the window has already gone.
    if (m_hWnd != nullptr)
        DestroyWindow();
}

// Returns copies in order of arrival.
std::vector<RecordingHost::Message> RecordingHost::Received(UINT message) const
{
    std::vector<Message> found;
    for (const Message& m : m_messages) {
        if (m.message == message)
            found.push_back(m);
    }
    return found;
}

LRESULT RecordingHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (std::find(m_watched.begin(), m_watched.end(), message) != m_watched.end()) {
        // Parameters are kept as raw values; a pointer among them may be stale once the message
        // has been handled.
        m_messages.push_back(Message{message, wParam, lParam});
        // Watched messages from WM_APP up end here with 0. Lower ones, such as WM_COMMAND, are
        // recorded and still get their normal handling.
        if (message >= WM_APP)
            return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------

std::string Utf8(const std::wstring& text)
{
    // The length -1 makes the count include the NUL: "é" gives 3, and the result holds 2 bytes. An
    // empty text gives 1 and needs no second call.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    return out;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A partial write counts as failure. A size beyond a DWORD fails as well, because the
    // truncated count cannot equal it.
    const bool ok =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    ::CloseHandle(file);
    return ok;
}

namespace {

// The room a control leaves its text, in pixels, and how it lays it out;
// false for controls whose text is no label (edits, lists, pictures, owner
// drawing).
bool TextRoom(HWND control, const RECT& client, int* width, UINT* format)
{
    wchar_t className[64] = L"";
    ::GetClassNameW(control, className, 64);
    // Width and format are filled in before the kind of control is known, so the caller must not
    // use them when the result is false.
    const LONG style = ::GetWindowLongW(control, GWL_STYLE);
    *width = client.right - client.left;
    *format = DT_CALCRECT | DT_EXPANDTABS;
    if (_wcsicmp(className, L"Static") == 0) {
        const LONG kind = style & SS_TYPEMASK;
        if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT && kind != SS_LEFTNOWORDWRAP && kind != SS_SIMPLE)
            return false;
        // Without this style "&" marks the shortcut letter and takes no room, so measuring has to
        // treat it the same way.
        if (style & SS_NOPREFIX)
            *format |= DT_NOPREFIX;
        // A centred-image label shows one line.
        if (kind == SS_LEFTNOWORDWRAP || kind == SS_SIMPLE || (style & SS_CENTERIMAGE))
            *format |= DT_SINGLELINE;
        else
            *format |= DT_WORDBREAK;
        return true;
    }
    if (_wcsicmp(className, L"Button") == 0) {
        const LONG kind = style & BS_TYPEMASK;
        if (kind == BS_OWNERDRAW)
            return false;
        *format |= (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
            kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON)
            *width -= ::GetSystemMetrics(SM_CXMENUCHECK) + 4;  // the box and the gap after it
        else if (kind == BS_GROUPBOX)
            *width -= 2 * 8;  // the frame's corners on either side of the heading
        else
            *width -= 2 * 4;  // a push button's edges
        return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> TextsThatDoNotFit(HWND window)
{
    std::vector<std::string> cut;
    // Visits direct children only; controls inside a nested child window are not measured.
    for (HWND control = ::GetWindow(window, GW_CHILD); control != nullptr;
         control = ::GetWindow(control, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(control))
            continue;
        wchar_t text[1024] = L"";
        ::GetWindowTextW(control, text, 1024);
        RECT client{};
        int width = 0;
        UINT format = 0;
        if (text[0] == 0 || !::GetClientRect(control, &client) || !TextRoom(control, client, &width, &format))
            continue;
        HDC dc = ::GetDC(control);
        // A control without a font of its own returns null; the selection then fails and the DC
        // keeps the system font, which such a control draws with.
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
        // Starts with the room's width for wrapping. DT_CALCRECT then widens it for a line or word
        // that is too long and sets the height: 150 pixels of text on one line in a room of 100
        // give right = 150, which exceeds the width.
        RECT need{0, 0, width, 0};
        ::DrawTextW(dc, text, -1, &need, format);
        ::SelectObject(dc, old);
        ::ReleaseDC(control, dc);
        const int height = client.bottom - client.top;
        // And the control itself must lie within the window, or the window cuts it.
        RECT inWindow{};
        // The control's screen rectangle is mapped to client coordinates of the window, whose
        // client area starts at (0, 0), so the two can be compared directly.
        RECT windowClient{};
        ::GetWindowRect(control, &inWindow);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&inWindow), 2);
        ::GetClientRect(window, &windowClient);
        const bool inside = inWindow.left >= 0 && inWindow.top >= 0 && inWindow.right <= windowClient.right &&
                            inWindow.bottom <= windowClient.bottom;
        const bool fits = inside && need.right <= width && need.bottom <= height;
        if (!fits) {
            cut.push_back("control " + std::to_string(::GetDlgCtrlID(control)) + " \"" + Utf8(text) + "\" needs " +
                          std::to_string(need.right) + " x " + std::to_string(need.bottom) + " pixels, has " +
                          std::to_string(width) + " x " + std::to_string(height) +
                          (inside ? "" : ", and reaches past the window's edge"));
        }
    }
    return cut;
}

std::wstring SaveScreenAreaPng(const std::vector<HWND>& windows, const std::wstring& name)
{
    RECT area{};
    bool any = false;
    // The first pass finds the common rectangle, since the bitmap's size must be known before
    // anything is copied.
    for (HWND window : windows) {
        RECT rect{};
        if (window == nullptr || !::IsWindowVisible(window) || !::GetWindowRect(window, &rect))
            continue;
        if (!any)
            area = rect;
        else
            ::UnionRect(&area, &area, &rect);
        any = true;
    }
    if (!any)
        return std::wstring();
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one made from it
    // would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    // Parts of the area no window covers are shown as the dialog face.
    RECT all{0, 0, width, height};
    ::FillRect(memory, &all, ::GetSysColorBrush(COLOR_BTNFACE));
    // Copies from the screen, not from the windows, so whatever lies over a window is in the
    // picture. A window at x = 150 in an area starting at 100 lands at 50.
    for (HWND window : windows) {
        RECT rect{};
        if (window == nullptr || !::IsWindowVisible(window) || !::GetWindowRect(window, &rect))
            continue;
        ::BitBlt(memory, rect.left - area.left, rect.top - area.top, rect.right - rect.left, rect.bottom - rect.top,
                 screen, rect.left, rect.top, SRCCOPY);
    }
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    std::wstring path = testsupport::ScreenshotFolder();
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    path += name + L".png";
    // The bitmap has been selected out of its DC by now, as GDI functions that read a bitmap's
    // bits require.
    const bool saved = testsupport::SaveBitmapPng(bitmap, path);
    ::DeleteObject(bitmap);
    return saved ? path : std::wstring();
}

}  // namespace apptest
