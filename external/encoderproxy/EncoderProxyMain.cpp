// EncoderProxy.exe: the encoder process. One process serves one encoder client
// of the program: it makes its window "VelmEncoderProxy" on its first thread,
// signals "VelmEncoderProxyInitInformEvent", then takes ProxyCommand records by
// WM_COPYDATA and answers them through ReplyChannel. Decoding and encoding run
// on worker threads so that the window keeps answering. Records in both
// directions carry the channel key the program served us on its key pipe.
#include <windows.h>
#include <tlhelp32.h>

#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/log.h>
}

#include "external/encoderproxy/ConvertTask.h"
#include "external/encoderproxy/MediaProbe.h"
#include "external/encoderproxy/Player.h"
#include "external/encoderproxy/ReplyChannel.h"
#include "external/encoderproxy/SourceReader.h"
#include "external/encoderproxy/StillGrabber.h"
#include "external/encoderproxy/Text.h"
#include "external/wire/ProxyChannelKey.h"
#include "external/wire/ProxyCommand.h"

namespace {

const UINT WM_PROXY_COMMAND = WM_APP + 1;  // lParam: a ProxyCommand to handle and delete
const UINT_PTR kOwnerTimer = 1;
const UINT kOwnerPollMs = 1000;
const DWORD kWorkerExitWaitMs = 3000;
// At the process's end nobody waits for it: a task has time to remove its
// output even on a busy machine.
const DWORD kShutdownWaitMs = 15000;

// The process that started this one, opened, with its id: only its windows
// may speak to us. Holding it open keeps its id from passing to another
// process while we run. Null when it cannot be found or has ended.
HANDLE OpenStarter(DWORD* starterId)
{
    *starterId = 0;
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return nullptr;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    if (parent == 0 || parent == self)
        return nullptr;
    HANDLE starter = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent);
    if (!starter)
        return nullptr;
    // The id of a starter that has ended may already name a newer process:
    // the one found must be older than this one, and still running.
    FILETIME starterMade = {}, selfMade = {}, unused = {};
    const bool older = GetProcessTimes(starter, &starterMade, &unused, &unused, &unused) &&
                       GetProcessTimes(GetCurrentProcess(), &selfMade, &unused, &unused, &unused) &&
                       CompareFileTime(&starterMade, &selfMade) <= 0;
    if (!older || WaitForSingleObject(starter, 0) == WAIT_OBJECT_0) {
        CloseHandle(starter);
        return nullptr;
    }
    *starterId = parent;
    return starter;
}

class EncoderProxy {
public:
    EncoderProxy(HWND window, HANDLE starter, DWORD starterId, uint64_t key)
        : m_window(window), m_replies(window), m_starter(starter), m_starterId(starterId), m_key(key)
    {
        m_replies.SetKey(key);
    }

    ~EncoderProxy()
    {
        if (m_owner)
            CloseHandle(m_owner);
        if (m_starter)
            CloseHandle(m_starter);
    }

    // Called on the window thread for every command, after its WM_COPYDATA
    // has returned: the sender is never blocked by the work.
    void Handle(const ProxyCommand& command)
    {
        switch (command.nEventType) {
        case PROXY_CMD_HELLO:
            m_replies.SetEncoderId(command.hello.nEncoderId);
            // A handle value only the program can have given on a keyed
            // channel; without the key the record may be anyone's.
            if (m_key != 0 && command.hello.nErrorEvent != 0)
                m_replies.SetErrorEvent(LongToHandle(command.hello.nErrorEvent));
            if (!m_owner && command.hello.nProcessId > 0)
                m_owner = OpenProcess(SYNCHRONIZE, FALSE, DWORD(command.hello.nProcessId));
            break;
        case PROXY_CMD_CHECK_MEDIA: StartWorker(&EncoderProxy::ProbeThread, new ProxyCommand(command)); break;
        case PROXY_CMD_CONVERT:
            // The last task's final reply can reach the program just before
            // its thread ends: wait that out (bounded) instead of refusing.
            if (m_convert && m_convert->Replied() && m_convertThread)
                WaitForSingleObject(m_convertThread, kWorkerExitWaitMs);
            if (m_convert && !m_convert->Finished()) {
                m_replies.Log("A convert command came while a task runs; it is ignored");
                break;
            }
            m_convert.reset(new ConvertTask(&m_replies, command.convert));
            StartWorker(&EncoderProxy::ConvertThread, m_convert.get(), &m_convertThread);
            break;
        case PROXY_CMD_STOP:
            if (m_convert && !m_convert->Finished())
                m_convert->RequestStop();
            break;
        case PROXY_CMD_PAUSE:
            if (m_convert && !m_convert->Finished())
                m_convert->TogglePause();
            break;
        case PROXY_CMD_GRAB_IMAGE: StartWorker(&EncoderProxy::GrabThread, new ProxyCommand(command)); break;
        case PROXY_CMD_PLAY:
            StopPlayer();
            if (m_player && !m_player->Finished())
                m_player.release();  // its thread still runs: it keeps the object
            m_player.reset(new Player(&m_replies, command.play));
            StartWorker(&EncoderProxy::PlayerThread, m_player.get(), &m_playerThread);
            break;
        case PROXY_CMD_PLAY_CONTROL:
            if (m_player && !m_player->Finished())
                m_player->Control(command.playControl.nControlType, command.playControl.fValue,
                                  command.playControl.nSeek);
            break;
        default: m_replies.Log("Unknown command %d ignored", command.nEventType); break;
        }
    }

    // Whether a record sent with `sender` as its wParam and `key` as its
    // dwData is the client's. The client is the window of the first hello,
    // which must be a window of the process that started us; records of any
    // other window, and any before the hello, are not taken. The sender
    // writes the handle itself, so any program could name the program's
    // window: only the key, which the program gave us alone, tells its
    // records from theirs. So no other program can stop or pause a task, or
    // take its replies.
    bool IsFromClient(HWND sender, int code, ULONG_PTR key)
    {
        if (key != static_cast<ULONG_PTR>(m_key))
            return false;
        DWORD senderProcess = 0;
        if (!sender || !GetWindowThreadProcessId(sender, &senderProcess) || senderProcess != m_starterId)
            return false;
        if (m_client)
            return sender == m_client;
        if (code != PROXY_CMD_HELLO || !sender || !IsWindow(sender))
            return false;
        m_client = sender;
        m_replies.SetOwner(sender);
        return true;
    }

    // The program that said hello, or the one that started us, has ended:
    // nobody will read our replies or may send a command.
    bool OwnerGone() const
    {
        return (m_owner && WaitForSingleObject(m_owner, 0) == WAIT_OBJECT_0) ||
               WaitForSingleObject(m_starter, 0) == WAIT_OBJECT_0;
    }

    // Ends running work, within a limit. The program that gave the task is
    // gone or has closed us: the task is cancelled, its unfinished output
    // removed, since nobody is left to tell a whole file from a cut one.
    void Shutdown()
    {
        if (m_convert && !m_convert->Finished())
            m_convert->Cancel();
        StopPlayer();
        if (m_convertThread) {
            WaitForSingleObject(m_convertThread, kShutdownWaitMs);
            CloseHandle(m_convertThread);
            m_convertThread = nullptr;
        }
    }

private:
    struct Start {
        EncoderProxy* self;
        void (EncoderProxy::*body)(void*);
        void* arg;
    };

    static DWORD WINAPI ThreadEntry(void* p)
    {
        std::unique_ptr<Start> start(static_cast<Start*>(p));
        (start->self->*start->body)(start->arg);
        return 0;
    }

    void StartWorker(void (EncoderProxy::*body)(void*), void* arg, HANDLE* keep = nullptr)
    {
        Start* start = new Start{this, body, arg};
        HANDLE thread = CreateThread(nullptr, 0, &EncoderProxy::ThreadEntry, start, 0, nullptr);
        if (!thread) {
            delete start;
            m_replies.Log("Cannot start a worker thread");
            m_replies.SendCode(PROXY_REPLY_EXCEPTION);
            return;
        }
        if (keep) {
            if (*keep)
                CloseHandle(*keep);
            *keep = thread;
        } else {
            CloseHandle(thread);
        }
    }

    void StopPlayer()
    {
        if (m_player && !m_player->Finished())
            m_player->Stop();
        if (m_playerThread) {
            WaitForSingleObject(m_playerThread, kWorkerExitWaitMs);
            CloseHandle(m_playerThread);
            m_playerThread = nullptr;
        }
    }

    void ProbeThread(void* arg)
    {
        std::unique_ptr<ProxyCommand> command(static_cast<ProxyCommand*>(arg));
        WCHAR path[MAX_PATH];
        CopyFixedWide(path, MAX_PATH, command->checkMedia.szMediaFile, PROXY_PATH_CHARS);
        std::unique_ptr<ProxyCommand> reply(new ProxyCommand());
        reply->nEventType = PROXY_REPLY_MEDIA_INFO;
        std::string reason, ffmpegSaid;
        // What reading the file cost (the process's count: probes that run at
        // once share it).
        const int64_t readBefore = BytesRead(), openedBefore = OpeningsMade();
        try {
            if (!ProbeMedia(path, &reply->mediaInfo, &reason, &ffmpegSaid)) {
                m_replies.Log("Check media %s: not supported, %s%s%s", WideToUtf8(path).c_str(), reason.c_str(),
                              ffmpegSaid.empty() ? "" : "; FFmpeg: ", ffmpegSaid.c_str());
                // The program tells the user why, in the user's language.
                lstrcpynA(reply->mediaInfo.szReason, reason.c_str(), sizeof reply->mediaInfo.szReason);
            }
            const long long openings = OpeningsMade() - openedBefore;
            m_replies.Log("Check media %s: read %.2f MiB of its %.2f MiB, opened %lld time%s", WideToUtf8(path).c_str(),
                          (BytesRead() - readBefore) / 1048576.0, reply->mediaInfo.fFileSize / 1048576.0, openings,
                          openings == 1 ? "" : "s");
        } catch (const std::exception& e) {
            m_replies.Log("Check media %s failed: %s", WideToUtf8(path).c_str(), e.what());
            m_replies.SendCode(PROXY_REPLY_EXCEPTION);
            return;
        }
        m_replies.Send(*reply);
    }

    void GrabThread(void* arg)
    {
        std::unique_ptr<ProxyCommand> command(static_cast<ProxyCommand*>(arg));
        WCHAR media[MAX_PATH], picture[MAX_PATH];
        CopyFixedWide(media, MAX_PATH, command->grab.szMediaFile, PROXY_PATH_CHARS);
        CopyFixedWide(picture, MAX_PATH, command->grab.szPictureFile, PROXY_PATH_CHARS);
        std::string error;
        bool ok = false;
        try {
            ok = GrabStill(media, picture, command->grab.dPosition, &error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (ok) {
            m_replies.SendCode(PROXY_REPLY_GRAB_DONE);
        } else {
            m_replies.Log("Grab image of %s at %.3f s failed: %s", WideToUtf8(media).c_str(), command->grab.dPosition,
                          error.c_str());
            m_replies.SendCode(PROXY_REPLY_EXCEPTION);
        }
    }

    void ConvertThread(void* arg) { static_cast<ConvertTask*>(arg)->Run(); }
    void PlayerThread(void* arg) { static_cast<Player*>(arg)->Run(); }

    HWND m_window;
    HWND m_client = nullptr;  // the window of the hello
    ReplyChannel m_replies;
    HANDLE m_starter;  // the process that started us, open while we run
    DWORD m_starterId;
    uint64_t m_key;  // of the channel; 0 without one
    HANDLE m_owner = nullptr;
    std::unique_ptr<ConvertTask> m_convert;
    HANDLE m_convertThread = nullptr;
    std::unique_ptr<Player> m_player;
    HANDLE m_playerThread = nullptr;
};

EncoderProxy* g_proxy = nullptr;

LRESULT CALLBACK ProxyWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COPYDATA: {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // Anyone may send WM_COPYDATA: a record shorter than ProxyCommand is
        // not read at all.
        if (!g_proxy || !data || !data->lpData || data->cbData < sizeof(ProxyCommand))
            return FALSE;
        ProxyCommand* copy = new ProxyCommand;
        std::memcpy(copy, data->lpData, sizeof(ProxyCommand));
        if (!g_proxy->IsFromClient(reinterpret_cast<HWND>(wParam), copy->nEventType, data->dwData)) {
            delete copy;
            return FALSE;
        }
        if (!PostMessageW(hwnd, WM_PROXY_COMMAND, 0, reinterpret_cast<LPARAM>(copy))) {
            delete copy;
            return FALSE;
        }
        return TRUE;
    }
    case WM_PROXY_COMMAND: {
        std::unique_ptr<ProxyCommand> command(reinterpret_cast<ProxyCommand*>(lParam));
        if (g_proxy)
            g_proxy->Handle(*command);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kOwnerTimer && g_proxy && g_proxy->OwnerGone())
            DestroyWindow(hwnd);
        return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// A fault in a worker ends the process; the program then sees its process
// gone. Nothing else can be done safely from here.
LONG WINAPI LastChance(EXCEPTION_POINTERS*)
{
    ExitProcess(3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    SetUnhandledExceptionFilter(&LastChance);
    av_log_set_level(AV_LOG_QUIET);

    // Without the process that started us nobody may give commands.
    DWORD starterId = 0;
    HANDLE starter = OpenStarter(&starterId);
    if (!starter)
        return 2;
    // A starter that named a key pipe gives commands only with the key from
    // it: without the key nobody could, so the process ends (the starter
    // tells why).
    uint64_t key = 0;
    if (ReadProxyChannelKey(starterId, &key) == ProxyKeyResult::REFUSED) {
        CloseHandle(starter);
        return PROXY_EXIT_NO_CHANNEL_KEY;
    }

    WNDCLASSW cls = {};
    cls.lpfnWndProc = &ProxyWindowProc;
    cls.hInstance = instance;
    cls.lpszClassName = L"MovaltoEncoderProxy";
    if (!RegisterClassW(&cls)) {
        CloseHandle(starter);
        return 1;
    }
    HWND window = CreateWindowExW(0, cls.lpszClassName, PROXY_WINDOW_TITLE, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                  instance, nullptr);
    if (!window) {
        CloseHandle(starter);
        return 1;
    }
    EncoderProxy proxy(window, starter, starterId, key);
    g_proxy = &proxy;
    SetTimer(window, kOwnerTimer, kOwnerPollMs, nullptr);

    // The window exists and takes commands: tell the program.
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, PROXY_INIT_EVENT_NAME);
    if (ready) {
        SetEvent(ready);
        CloseHandle(ready);
    }

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    proxy.Shutdown();
    g_proxy = nullptr;
    // Workers that have not ended within the limit are cut off here.
    ExitProcess(0);
}
