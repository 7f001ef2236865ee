/*
 * Runs one encoder process for a test and talks to it over window messages. Start launches the
 * process and finds its window, which the send methods need as their target. ReplyProc appends
 * each full-sized reply to m_replies, and WaitFor moves m_consumed along that list. Replies are
 * delivered on the thread that built the harness, so they arrive only while that thread pumps or
 * is inside a send.
 */
#include "external/encoderproxy/tests/ProxyHarness.h"

#include <cstring>

namespace {

const wchar_t kReplyClass[] = L"EncoderProxyTestReplies";
const DWORD kStartLimitMs = 60000;

// Gives an empty string for a variable that is unset or does not fit: on a short buffer the call
// returns the size needed, which is 2048 or more.
std::wstring Env(const wchar_t* name)
{
    wchar_t value[2048];
    DWORD n = GetEnvironmentVariableW(name, value, 2048);
    return n > 0 && n < 2048 ? std::wstring(value) : std::wstring();
}

}  // namespace

std::string Narrow(const std::wstring& text)
{
    // The length -1 makes the count include the final zero: "abc" gives n = 4 and a string of 3,
    // whose own terminator takes the fourth byte. Empty text gives n = 1 and skips the second
    // call.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    return out;
}

// "/work/dist" becomes "Z:\work\dist\"; an empty path becomes "Z:\". The result ends in a
// backslash, so callers append a file name directly.
std::wstring ToWindowsPath(const std::string& hostPath)
{
    std::wstring out = L"Z:";
    for (char c : hostPath)
        out += c == '/' ? L'\\' : wchar_t(static_cast<unsigned char>(c));
    if (!out.empty() && out.back() != L'\\')
        out += L'\\';
    return out;
}

std::wstring DistFolder()
{
    return ToWindowsPath(Narrow(Env(L"MOVALTO_DIST_DIR")));
}
std::wstring ClipFolder()
{
    return ToWindowsPath(Narrow(Env(L"ENCODER_TEST_CLIPS")));
}
std::wstring OutputFolder()
{
    return ToWindowsPath(Narrow(Env(L"ENCODER_TEST_OUTPUTS")));
}

ProxyHarness::ProxyHarness()
{
    WNDCLASSW cls = {};
    cls.lpfnWndProc = &ProxyHarness::ReplyProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = kReplyClass;
    RegisterClassW(&cls);  // fails harmlessly when already registered
    m_replyWindow = CreateWindowExW(0, kReplyClass, L"encoder test replies", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                    nullptr, cls.hInstance, nullptr);
    // Messages sent during creation come before this pointer is set, one reason ReplyProc checks
    // it for null.
    SetWindowLongPtrW(m_replyWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_initEvent = CreateEventW(nullptr, FALSE, FALSE, PROXY_INIT_EVENT_NAME);
}

ProxyHarness::~ProxyHarness()
{
    // The handle is null if no process was started. A Start that failed after launching leaves its
    // process to be ended here.
    if (m_process.hProcess) {
        TerminateProcess(m_process.hProcess, 0);
        WaitForSingleObject(m_process.hProcess, 10000);
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    if (m_initEvent)
        CloseHandle(m_initEvent);
    DestroyWindow(m_replyWindow);
}

LRESULT CALLBACK ProxyHarness::ReplyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        auto* self = reinterpret_cast<ProxyHarness*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!self || !data || data->cbData < sizeof(ProxyCommand))
            return FALSE;
        // The sender's data is valid only while this message is handled, so the record is copied.
        // Bytes beyond one record are ignored.
        std::unique_ptr<ProxyCommand> copy(new ProxyCommand);
        std::memcpy(copy.get(), data->lpData, sizeof(ProxyCommand));
        self->m_replies.push_back(std::move(copy));
        return TRUE;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Returning TRUE goes on to the next window; FALSE ends the enumeration once the window is found.
BOOL CALLBACK ProxyHarness::FindWindowProc(HWND hwnd, LPARAM lParam)
{
    auto* self = reinterpret_cast<ProxyHarness*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != self->m_process.dwProcessId)
        return TRUE;
    wchar_t title[64] = {0};
    GetWindowTextW(hwnd, title, 64);
    if (lstrcmpW(title, PROXY_WINDOW_TITLE) != 0)
        return TRUE;
    self->m_proxyWindow = hwnd;
    return FALSE;
}

bool ProxyHarness::Start(int encoderId, std::string* why, DWORD ownerId, bool hello)
{
    ResetEvent(m_initEvent);
    std::wstring exe = DistFolder() + L"EncoderProxy.exe";
    std::wstring commandLine = L"\"" + exe + L"\"";
    // CreateProcessW may write into its command line, so it gets a mutable, zero-terminated copy.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(0);
    STARTUPINFOW si = {};
    GetStartupInfoW(&si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    si.wShowWindow = SW_HIDE;
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &m_process)) {
        *why = "cannot start " + Narrow(exe);
        return false;
    }
    // Other tests may start encoder processes at the same time and take the
    // shared auto-reset signal; the window itself is what counts.
    DWORD begin = GetTickCount();
    while (!m_proxyWindow) {
        HANDLE waits[2] = {m_initEvent, m_process.hProcess};
        // If both handles are signalled, the event's lower index is reported, and the process's
        // end shows on the next pass.
        DWORD r = WaitForMultipleObjects(2, waits, FALSE, 100);
        if (r == WAIT_OBJECT_0 + 1) {
            *why = "the encoder process ended while starting";
            return false;
        }
        EnumThreadWindows(m_process.dwThreadId, &ProxyHarness::FindWindowProc, reinterpret_cast<LPARAM>(this));
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
        // 512 ms.
        if (!m_proxyWindow && GetTickCount() - begin > kStartLimitMs) {
            *why = "the encoder window did not appear";
            return false;
        }
    }
    if (hello)
        SayHello(encoderId, ownerId);
    return true;
}

LRESULT ProxyHarness::SayHello(int encoderId, DWORD ownerId, HWND sender)
{
    std::unique_ptr<ProxyCommand> hello(new ProxyCommand());
    hello->nEventType = PROXY_CMD_HELLO;
    hello->hello.nProcessId = int32_t(ownerId != 0 ? ownerId : GetCurrentProcessId());
    hello->hello.nEncoderId = encoderId;
    return SendFrom(sender != nullptr ? sender : m_replyWindow, *hello);
}

LRESULT ProxyHarness::Send(ProxyCommand& command)
{
    return SendBytes(&command, sizeof command);
}

LRESULT ProxyHarness::SendBytes(const void* data, DWORD size)
{
    return SendAs(m_replyWindow, data, size);
}

LRESULT ProxyHarness::SendFrom(HWND sender, ProxyCommand& command)
{
    return SendAs(sender, &command, sizeof command);
}

// Returns 0 when the send fails or takes over 10 seconds, the same value as a receiver's FALSE.
// SMTO_NORMAL lets this thread handle incoming sent messages meanwhile, so replies may be stored
// before this returns.
LRESULT ProxyHarness::SendAs(HWND sender, const void* data, DWORD size)
{
    COPYDATASTRUCT cds;
    cds.dwData = 0;
    cds.cbData = size;
    cds.lpData = const_cast<void*>(data);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(m_proxyWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                             reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 10000, &result))
        return 0;
    return LRESULT(result);
}

void ProxyHarness::Pump()
{
    MSG msg;
    // WM_COPYDATA is a sent message, so ReplyProc runs inside PeekMessageW; the loop body handles
    // only posted ones.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The condition is tested at least once, even with a limit of 0, and at least about every 50 ms,
// so it may depend on things other than messages.
bool ProxyHarness::PumpUntil(const std::function<bool()>& condition, DWORD limitMs)
{
    DWORD begin = GetTickCount();
    for (;;) {
        Pump();
        if (condition())
            return true;
        if (GetTickCount() - begin > limitMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

// Replies that do not match are passed over for good: with log, progress, complete stored, waiting
// for complete moves m_consumed from 0 to 3, and a later wait for a log sees only new ones.
ProxyHarness::Wait ProxyHarness::WaitFor(const std::function<bool(const ProxyCommand&)>& match, DWORD limitMs,
                                         ProxyCommand* got)
{
    DWORD begin = GetTickCount();
    for (;;) {
        Pump();
        for (; m_consumed < m_replies.size(); ++m_consumed) {
            if (match(*m_replies[m_consumed])) {
                if (got)
                    std::memcpy(got, m_replies[m_consumed].get(), sizeof(ProxyCommand));
                // The return skips the loop's own increment, so the matched reply is stepped over
                // here.
                ++m_consumed;
                return Wait::Got;
            }
        }
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0) {
            // Last replies may have arrived between the first pump and the process's end, so they
            // are collected and matched before ProcessGone is reported.
            Pump();
            if (m_consumed < m_replies.size())
                continue;
            return Wait::ProcessGone;
        }
        if (GetTickCount() - begin > limitMs)
            return Wait::Timeout;
        MsgWaitForMultipleObjects(1, &m_process.hProcess, FALSE, 50, QS_ALLINPUT);
    }
}

ProxyHarness::Wait ProxyHarness::WaitForCode(int code, DWORD limitMs, ProxyCommand* got)
{
    return WaitFor([code](const ProxyCommand& r) { return r.nEventType == code; }, limitMs, got);
}

// Got covers both outcomes; a caller that must tell them apart reads nEventType from `got`.
ProxyHarness::Wait ProxyHarness::WaitForEnd(DWORD limitMs, ProxyCommand* got)
{
    return WaitFor(
        [](const ProxyCommand& r) {
            return r.nEventType == PROXY_REPLY_COMPLETE || r.nEventType == PROXY_REPLY_EXCEPTION;
        },
        limitMs, got);
}

// Starts from the first reply regardless of m_consumed, so logs that waits passed over are
// included.
std::string ProxyHarness::LogText() const
{
    std::string all;
    for (const auto& r : m_replies)
        if (r->nEventType == PROXY_REPLY_LOG)
            all += Narrow(std::wstring(r->log.szText));
    return all;
}
