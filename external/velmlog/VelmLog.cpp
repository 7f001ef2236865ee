// VelmLog.exe: the log process. Movalto sends each log line as a WM_COPYDATA
// record to the window "VelmLogAPP"; this program shows the lines in that
// window and appends each one to Log\VelmLog.txt in its own folder. On the
// closing line (level 2) it finishes writing, signals the end event and quits.
//
// Plain Win32 on purpose: it must stay up when the program it serves is in
// trouble, and it shares nothing with it but the record layout.

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "external/wire/LogRecord.h"

namespace {

const wchar_t kClassName[] = L"VelmLogWindow";
const size_t kTextChars = LOG_TEXT_CHARS;
// The window keeps about this much text; the file keeps everything.
const int kShownChars = 512 * 1024;
const UINT_PTR kOwnerTimer = 1;
const UINT kOwnerPollMs = 1000;

HWND g_edit = NULL;
HANDLE g_file = INVALID_HANDLE_VALUE;
HANDLE g_owner = NULL;  // the sender's process, watched so that we do not outlive it
bool g_ended = false;
// Lines written to the file but not yet shown, and whether the timer that
// shows them runs.
std::wstring g_pendingShown;
bool g_showTimer = false;
const UINT_PTR kShowTimer = 2;
const UINT kShowDelayMs = 100;

std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    path[length < MAX_PATH ? length : MAX_PATH - 1] = L'\0';
    wchar_t* slash = wcsrchr(path, L'\\');
    if (slash != nullptr)
        slash[1] = L'\0';
    return path;
}

// Log\VelmLog.txt beside the executable, opened for appending. A new file
// starts with the UTF-8 mark so that editors read the text right.
void OpenLogFile()
{
    const std::wstring folder = ExeFolder() + L"Log";
    CreateDirectoryW(folder.c_str(), NULL);
    const std::wstring path = folder + L"\\VelmLog.txt";
    g_file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, NULL);
    if (g_file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(g_file, &size) && size.QuadPart == 0) {
        static const char mark[] = "\xEF\xBB\xBF";
        DWORD written = 0;
        WriteFile(g_file, mark, 3, &written, NULL);
    }
}

const wchar_t* LevelTag(int level)
{
    switch (level) {
    case 0: return L"INFO ";
    case 1: return L"ERROR";
    case 2: return L"END  ";
    case 3: return L"CODER";
    default: return L"?????";
    }
}

// One line as stored and shown: time, level tag, the text without its own
// line end, then CR LF.
std::wstring FormatLine(int level, const wchar_t* text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t head[64];
    _snwprintf(head, 64, L"%04u-%02u-%02u %02u:%02u:%02u.%03u [%ls] ", now.wYear, now.wMonth, now.wDay, now.wHour,
               now.wMinute, now.wSecond, now.wMilliseconds, LevelTag(level));
    head[63] = L'\0';
    std::wstring line = head;
    line += text;
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r'))
        line.pop_back();
    line += L"\r\n";
    return line;
}

void AppendToFile(const std::wstring& line)
{
    if (g_file == INVALID_HANDLE_VALUE)
        return;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), NULL, 0, NULL, NULL);
    if (bytes <= 0)
        return;
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &utf8[0], bytes, NULL, NULL);
    DWORD written = 0;
    WriteFile(g_file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, NULL);
}

void AppendToWindow(const std::wstring& line)
{
    if (g_edit == NULL)
        return;
    // An edit control shows CR LF line breaks; lines may carry bare LFs inside.
    std::wstring shown;
    shown.reserve(line.size() + 8);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == L'\n' && (i == 0 || line[i - 1] != L'\r'))
            shown += L'\r';
        shown += line[i];
    }
    int length = GetWindowTextLengthW(g_edit);
    if (length > kShownChars) {
        // Drop the older half, keeping whole lines.
        SendMessageW(g_edit, EM_SETSEL, 0, length / 2);
        SendMessageW(g_edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
        length = GetWindowTextLengthW(g_edit);
    }
    SendMessageW(g_edit, EM_SETSEL, length, length);
    SendMessageW(g_edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(shown.c_str()));
}

void FlushShown()
{
    if (g_pendingShown.empty())
        return;
    std::wstring text;
    text.swap(g_pendingShown);
    AppendToWindow(text);
}

void SignalEnd()
{
    if (g_file != INVALID_HANDLE_VALUE)
        FlushFileBuffers(g_file);
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, LOG_END_EVENT_NAME);
    if (event != NULL) {
        SetEvent(event);
        CloseHandle(event);
    }
}

// The process that started this one: a program killed before its first line
// must not leave its log process behind.
HANDLE OpenParentProcess()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return NULL;
    DWORD parent = 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent != 0 ? OpenProcess(SYNCHRONIZE, FALSE, parent) : NULL;
}

void WatchOwner(HWND hwnd, HWND owner)
{
    if (g_owner != NULL || owner == NULL)
        return;
    DWORD processId = 0;
    GetWindowThreadProcessId(owner, &processId);
    if (processId == 0 || processId == GetCurrentProcessId())
        return;
    g_owner = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (g_owner != NULL)
        SetTimer(hwnd, kOwnerTimer, kOwnerPollMs, NULL);
}

LRESULT OnCopyData(HWND hwnd, HWND sender, const COPYDATASTRUCT* data)
{
    // Anything can send WM_COPYDATA to a top-level window: only whole records
    // of the agreed size are read.
    if (data == nullptr || data->cbData != sizeof(LogRecord) || data->lpData == nullptr || g_ended)
        return FALSE;
    LogRecord record;
    memcpy(&record, data->lpData, sizeof record);
    record.text[kTextChars - 1] = 0;
    WatchOwner(hwnd, sender);
    // The record is ours now: the sender goes on while the line is written.
    // Lines still come in order, one message after the other.
    ReplyMessage(TRUE);

    const std::wstring line = FormatLine(record.level, reinterpret_cast<const wchar_t*>(record.text));
    AppendToFile(line);
    if (record.level == LOG_LEVEL_END) {
        FlushShown();
        AppendToWindow(line);
        g_ended = true;
        SignalEnd();
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    } else {
        // The window takes the lines of a burst at once: an edit control's
        // cost grows with its text, so one append per line would make each
        // line slower than the one before.
        g_pendingShown += line;
        if (!g_showTimer)
            g_showTimer = SetTimer(hwnd, kShowTimer, kShowDelayMs, NULL) != 0;
    }
    return TRUE;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        g_edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                     ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                                 0, 0, 0, 0, hwnd, NULL, GetModuleHandleW(NULL), NULL);
        if (g_edit != NULL) {
            SendMessageW(g_edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
            SendMessageW(g_edit, EM_SETLIMITTEXT, 0, 0);
        }
        return 0;
    case WM_SIZE:
        if (g_edit != NULL)
            MoveWindow(g_edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_COPYDATA:
        return OnCopyData(hwnd, reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_TIMER:
        if (wParam == kShowTimer) {
            KillTimer(hwnd, kShowTimer);
            g_showTimer = false;
            FlushShown();
            return 0;
        }
        if (wParam == kOwnerTimer && g_owner != NULL && WaitForSingleObject(g_owner, 0) == WAIT_OBJECT_0) {
            // The program ended without its closing line (killed or crashed).
            KillTimer(hwnd, kOwnerTimer);
            const std::wstring line = FormatLine(1, L"The program ended without closing the log.");
            AppendToFile(line);
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand)
{
    OpenLogFile();

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(NULL, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    windowClass.hIcon = LoadIconW(NULL, MAKEINTRESOURCEW(32512));
    RegisterClassExW(&windowClass);

    // The window belongs to this, the first thread: the program looks for it
    // among that thread's windows.
    HWND hwnd = CreateWindowExW(0, kClassName, LOG_WINDOW_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 720,
                                420, NULL, NULL, instance, NULL);
    if (hwnd == NULL)
        return 1;
    ShowWindow(hwnd, showCommand);
    // Watched from the start; the first sender's process takes over only when
    // the parent cannot be opened.
    g_owner = OpenParentProcess();
    if (g_owner != NULL)
        SetTimer(hwnd, kOwnerTimer, kOwnerPollMs, NULL);

    // Only now may the program send: tell it the window exists.
    HANDLE initEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, LOG_INIT_EVENT_NAME);
    if (initEvent != NULL) {
        SetEvent(initEvent);
        CloseHandle(initEvent);
    }

    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (g_file != INVALID_HANDLE_VALUE)
        CloseHandle(g_file);
    if (g_owner != NULL)
        CloseHandle(g_owner);
    return 0;
}
