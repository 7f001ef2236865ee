// ReplyChannel: sends the encoder process's replies to the program's window.
//
// The program sends commands with SendMessage, and its UI thread may be busy
// for a while (starting another encoder process waits without pumping), so
// replies use SendMessageTimeout: a hung or vanished owner never blocks a worker
// for ever. Any thread may send. Every reply carries the channel key the
// program gave (external/wire/ProxyChannelKey.h), so that it can tell ours
// from records another program sends in our name.
#pragma once

#include <windows.h>

#include "external/wire/ProxyCommand.h"

class ReplyChannel {
public:
    explicit ReplyChannel(HWND self);
    ~ReplyChannel();

    // The program's window (wParam of each command) and the id of the hello.
    void SetOwner(HWND owner);
    // The channel key every reply carries as its dwData (ProxyChannelKey.h).
    void SetKey(uint64_t key);
    void SetEncoderId(int id);
    int EncoderId() const;
    bool HasOwner() const;
    // The program's error event for this process (a handle the program put in
    // our process); the first one given stays.
    void SetErrorEvent(HANDLE event);
    // Ends the program's wait for a request that failed; nothing without the event.
    void SignalError();

    // Fills in the encoder id and sends the whole record. Final replies (11, 13,
    // 15, 9) wait longer than progress does. False when it did not arrive.
    bool Send(ProxyCommand& reply);
    bool SendCode(int code);

    void Progress(int partIndex, int state, int subState, double fraction, int frames);
    // Reply 11: the task is done, having read `readSeconds` of its sources.
    void Complete(double readSeconds);
    void PartComplete(int partIndex);
    // Reply 16; `seek`: the number of the last seek the player took.
    void PlayerStatus(int status, double position, const WCHAR* picturePath, int seek);
    // Reply 17: a file of the task's output was created, written whole or removed.
    void OutputFile(int state, int piece, int64_t bytes, const WCHAR* path);
    // Reply 14: one line for the program's log, as UTF-8 printf.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    HWND m_self;
    volatile HWND m_owner = nullptr;
    volatile LONG m_encoderId = 0;
    uint64_t m_key = 0;  // set before any thread sends
    HANDLE volatile m_errorEvent = nullptr;
};
