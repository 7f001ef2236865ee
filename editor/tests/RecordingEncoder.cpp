// A stand-in encoder process for the editor's window tests. It takes the
// handshake as the real one does, appends every command it gets to
// "commands.txt" beside itself, and answers a still grab by writing a small
// picture; playback commands it takes without a word, but for a seek: as a
// player caught mid-report, it then tells a place near the end and the end
// itself under the number of the seek before ("news before seek N" in the
// list), and while a file "play_on" lies beside it, half a second past the
// seek's place under the seek's own number ("news after seek N"). While a
// file "hold_grab" lies beside it, a grab is held unanswered, so a test can
// act while the grab runs. While a file "no_window" lies beside it, it ends
// at once without its window, as a broken install would.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "editor/tests/EditorTestFiles.h"
#include "external/wire/ProxyChannelKey.h"
#include "external/wire/ProxyCommand.h"

namespace {

wchar_t g_folder[MAX_PATH];
int g_encoderId = 0;
bool g_grabPending = false;
HWND g_replyTo = nullptr;
HWND g_window = nullptr;
wchar_t g_picture[MAX_PATH];
uint64_t g_key = 0;  // of the channel, given by the program; replies carry it
// The last seek: its number and place, the number before it, and which news
// of it is still to be told.
int g_seek = 0, g_seekBefore = 0;
float g_seekTo = 0;
bool g_newsBefore = false, g_newsAfter = false;

// The folder of this program followed by a name.
void Beside(const wchar_t* name, wchar_t (&path)[MAX_PATH])
{
    lstrcpynW(path, g_folder, MAX_PATH);
    lstrcatW(path, name);
}

void AppendLine(const char* line)
{
    wchar_t path[MAX_PATH];
    Beside(L"commands.txt", path);
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
    WriteFile(file, "\n", 1, &written, nullptr);
    CloseHandle(file);
}

bool FlagSet(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    Beside(name, path);
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

void Reply(int code, int playerStatus = 0, double position = 0, int seek = 0)
{
    static ProxyCommand reply;
    memset(&reply, 0, sizeof reply);
    reply.nEventType = code;
    reply.nEncoderId = g_encoderId;
    if (code == PROXY_REPLY_PLAYER_STATUS) {
        reply.playerStatus.nStatus = playerStatus;
        reply.playerStatus.dPosition = position;
        reply.playerStatus.nSeek = seek;
    }
    COPYDATASTRUCT data = {static_cast<ULONG_PTR>(g_key), sizeof reply, &reply};
    DWORD_PTR result = 0;
    // From its own window, as the encoder does: the program takes replies from no other.
    SendMessageTimeoutW(g_replyTo, WM_COPYDATA, reinterpret_cast<WPARAM>(g_window), reinterpret_cast<LPARAM>(&data),
                        SMTO_NORMAL, 10000, &result);
}

void FinishGrab()
{
    g_grabPending = false;
    // A 64 x 48 picture, dark blue.
    editortest::WriteBmp(g_picture, 64, 48, RGB(0x10, 0x20, 0x80));
    Reply(PROXY_REPLY_GRAB_DONE);
    char number[16];
    snprintf(number, sizeof number, "%d", g_encoderId);
    wchar_t name[64];
    lstrcpynW(name, PROXY_GRAB_EVENT_PREFIX, 48);
    MultiByteToWideChar(CP_ACP, 0, number, -1, name + lstrlenW(name), 16);
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    if (event != nullptr) {
        SetEvent(event);
        CloseHandle(event);
    }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data == nullptr || data->cbData < sizeof(ProxyCommand))
            return FALSE;
        const ProxyCommand& command = *static_cast<const ProxyCommand*>(data->lpData);
        g_replyTo = reinterpret_cast<HWND>(wParam);
        char line[800];
        if (command.nEventType == PROXY_CMD_HELLO) {
            g_encoderId = command.hello.nEncoderId;
            snprintf(line, sizeof line, "hello %d", g_encoderId);
        } else if (command.nEventType == PROXY_CMD_GRAB_IMAGE) {
            char media[520] = "";
            WideCharToMultiByte(CP_UTF8, 0, command.grab.szMediaFile, -1, media, sizeof media, nullptr, nullptr);
            snprintf(line, sizeof line, "grab %.4f %s", command.grab.dPosition, media);
            lstrcpynW(g_picture, command.grab.szPictureFile, MAX_PATH);
            g_grabPending = true;
        } else if (command.nEventType == PROXY_CMD_PLAY_CONTROL) {
            snprintf(line, sizeof line, "control %d", command.playControl.nControlType);
            // Told on the next tick: after the program is done sending.
            if (command.playControl.nControlType == PLAY_SEEK) {
                g_seekBefore = g_seek;
                g_seek = command.playControl.nSeek;
                g_seekTo = command.playControl.fValue;
                g_newsBefore = g_newsAfter = true;
            }
        } else {
            snprintf(line, sizeof line, "command %d", command.nEventType);
        }
        AppendLine(line);
        return TRUE;
    }
    if (message == WM_TIMER) {
        if (g_grabPending && !FlagSet(L"hold_grab"))
            FinishGrab();
        char line[64];
        if (g_newsBefore) {
            g_newsBefore = false;
            Reply(PROXY_REPLY_PLAYER_STATUS, PROXY_PLAYER_POSITION, 9.0, g_seekBefore);
            Reply(PROXY_REPLY_PLAYER_STATUS, PROXY_PLAYER_ENDED, 10.0, g_seekBefore);
            snprintf(line, sizeof line, "news before seek %d", g_seek);
            AppendLine(line);
        } else if (g_newsAfter && FlagSet(L"play_on")) {
            g_newsAfter = false;
            Reply(PROXY_REPLY_PLAYER_STATUS, PROXY_PLAYER_POSITION, g_seekTo + 0.5, g_seek);
            snprintf(line, sizeof line, "news after seek %d", g_seek);
            AppendLine(line);
        }
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The process that started this one, which serves its channel key.
DWORD StarterId()
{
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && parent == 0; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == self)
            parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    GetModuleFileNameW(nullptr, g_folder, MAX_PATH);
    wchar_t* slash = wcsrchr(g_folder, L'\\');
    if (slash != nullptr)
        slash[1] = 0;
    if (FlagSet(L"no_window"))
        return 3;
    if (ReadProxyChannelKey(StarterId(), &g_key) == ProxyKeyResult::REFUSED)
        return PROXY_EXIT_NO_CHANNEL_KEY;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"RecordingEncoder";
    RegisterClassW(&wc);
    HWND window = CreateWindowW(L"RecordingEncoder", PROXY_WINDOW_TITLE, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                instance, nullptr);
    if (window == nullptr)
        return 1;
    g_window = window;
    SetTimer(window, 1, 50, nullptr);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, PROXY_INIT_EVENT_NAME);
    if (ready != nullptr)
        SetEvent(ready);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
