// ProxyHarness: starts EncoderProxy.exe the way the program's encoder client
// does and talks to it: CreateProcessW with inherited handles, a bounded wait
// on the init event that also watches the process, the window "VelmEncoderProxy"
// among the first thread's windows, the hello, then commands by WM_COPYDATA.
// It names no key pipe, so the process runs without a channel key (dwData 0).
// Replies arrive at a hidden window of the test's thread; waits pump messages.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "external/wire/ProxyCommand.h"

class ProxyHarness {
public:
    ProxyHarness();
    ~ProxyHarness();

    // Starts the process from the program folder and, unless `hello` is
    // false, says hello with `encoderId` and the process id of its owner
    // (0: this process).
    bool Start(int encoderId, std::string* why, DWORD ownerId = 0, bool hello = true);
    // The hello, sent as from `sender` (NULL: the reply window); the result
    // of SendMessage.
    LRESULT SayHello(int encoderId, DWORD ownerId = 0, HWND sender = nullptr);
    HANDLE Process() const { return m_process.hProcess; }
    HWND ProxyWindow() const { return m_proxyWindow; }
    HWND ReplyWindow() const { return m_replyWindow; }

    // Sends a whole record (as the program does) and returns SendMessage's result.
    LRESULT Send(ProxyCommand& command);
    // Sends `size` bytes of a record, to show short records are refused.
    LRESULT SendBytes(const void* data, DWORD size);
    // Sends a whole record that names `sender` as the window to answer.
    LRESULT SendFrom(HWND sender, ProxyCommand& command);

    enum class Wait { Got, Timeout, ProcessGone };
    // Pumps messages until a reply not seen before satisfies `match`, the
    // process ends, or `limitMs` passes. Every reply stays in Replies().
    Wait WaitFor(const std::function<bool(const ProxyCommand&)>& match, DWORD limitMs, ProxyCommand* got = nullptr);
    Wait WaitForCode(int code, DWORD limitMs, ProxyCommand* got = nullptr);
    // A task's end: its completion or its exception.
    Wait WaitForEnd(DWORD limitMs, ProxyCommand* got);
    // Pumps messages for as long as `condition` is false, within a limit.
    bool PumpUntil(const std::function<bool()>& condition, DWORD limitMs);

    const std::vector<std::unique_ptr<ProxyCommand>>& Replies() const { return m_replies; }
    // The text of every log reply so far, for failure messages.
    std::string LogText() const;

private:
    static LRESULT CALLBACK ReplyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static BOOL CALLBACK FindWindowProc(HWND hwnd, LPARAM lParam);
    LRESULT SendAs(HWND sender, const void* data, DWORD size);
    void Pump();

    HWND m_replyWindow = nullptr;
    HWND m_proxyWindow = nullptr;
    PROCESS_INFORMATION m_process = {};
    HANDLE m_initEvent = nullptr;
    std::vector<std::unique_ptr<ProxyCommand>> m_replies;
    size_t m_consumed = 0;  // replies before this index were matched already
};

// Paths of the test: the program folder and the clip and output folders, as
// Windows paths (Wine's Z: drive is the host's root).
std::wstring DistFolder();
std::wstring ClipFolder();
std::wstring OutputFolder();
std::wstring ToWindowsPath(const std::string& hostPath);
std::string Narrow(const std::wstring& text);

// Copies text into a fixed record field, cut and zero-terminated.
template <int N>
void SetText(WireChar (&field)[N], const std::wstring& text)
{
    lstrcpynW(field, text.c_str(), N);
}
template <int N>
void SetAnsi(char (&field)[N], const std::wstring& text)
{
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, field, N, nullptr, nullptr);
    field[N - 1] = 0;
}
