// ProxyChannelKey: the secret an encoder process and the program that started
// it share, so that neither takes a record from anyone else.
//
// The sender window of a WM_COPYDATA is written by the sender itself, and the
// encoder's window is found by its class: any program of the desktop could
// otherwise send the encoder a Stop in the program's name, or send the
// program news of files "made" by the encoder, which it deletes when the task
// ends short. The program makes a new key for every process it starts. From
// then on every WM_COPYDATA between the two, commands and replies alike,
// carries the key as its dwData, and a record without it is refused by either
// side.
//
// The key is handed over on a named pipe the program makes before it starts
// the process, under a new unguessable name that it gives on the process's
// command line (PROXY_KEY_PIPE_SWITCH). The pipe has one instance, and the
// program writes the key only when the client that connected is the process
// it started: anyone else who connects gets nothing, and the pipe is closed,
// so the process cannot get its key and ends (PROXY_EXIT_NO_CHANNEL_KEY). The
// process in turn takes a key only from a pipe served by its starter.
//
// An encoder started without the switch (by another starter, such as the
// encoder's own tests) keeps dwData 0 both ways.
#pragma once

#include "external/wire/WireTypes.h"

// The first 8 bytes of the record, not terminated.
#define PROXY_CHANNEL_KEY_MAGIC "MvKey01\n"

struct ProxyChannelKeyRecord {
    char szMagic[8];
    uint64_t nKey;  // never 0; dwData of every record between the two
};

static_assert(sizeof(ProxyChannelKeyRecord) == 16, "the key record is 16 bytes");
static_assert(offsetof(ProxyChannelKeyRecord, szMagic) == 0, "szMagic");
static_assert(offsetof(ProxyChannelKeyRecord, nKey) == 8, "nKey");
static_assert(sizeof(PROXY_CHANNEL_KEY_MAGIC) == 9, "the magic fills szMagic");

// The last word of the process's command line: the switch, then the pipe's
// name, which is the prefix followed by hexadecimal digits and dashes only.
#define PROXY_KEY_PIPE_SWITCH L" /KeyPipe:"
#define PROXY_KEY_PIPE_PREFIX L"\\\\.\\pipe\\MovaltoEncoderKey-"
#define PROXY_KEY_PIPE_MAX_CHARS 128
// How long the process waits for its key once it has connected.
#define PROXY_KEY_READ_LIMIT_MS 10000
// The exit code of a process that was named a pipe but got no key from it.
#define PROXY_EXIT_NO_CHANNEL_KEY 4

#if defined(_WIN32)
#include <windows.h>

#include <cstring>
#include <cwchar>

enum class ProxyKeyResult {
    NONE,     // no pipe named: the starter gives no key
    TAKEN,    // *key holds the key
    REFUSED,  // a pipe was named, but no key came from it: the process must not run
};

// The pipe's name from the command line into name (PROXY_KEY_PIPE_MAX_CHARS
// + 1 characters): TAKEN with the name, NONE without the switch, REFUSED
// when what follows it is not a name of the form the program makes.
inline ProxyKeyResult FindProxyKeyPipe(const wchar_t* commandLine, wchar_t* name)
{
    name[0] = 0;
    const wchar_t* found = nullptr;
    for (const wchar_t* at = commandLine; (at = std::wcsstr(at, PROXY_KEY_PIPE_SWITCH)) != nullptr; ++at)
        found = at;
    if (found == nullptr)
        return ProxyKeyResult::NONE;
    const wchar_t* start = found + std::wcslen(PROXY_KEY_PIPE_SWITCH);
    const size_t prefix = std::wcslen(PROXY_KEY_PIPE_PREFIX);
    size_t length = std::wcslen(start);
    while (length > 0 && start[length - 1] == L' ')
        --length;
    if (length <= prefix || length > PROXY_KEY_PIPE_MAX_CHARS ||
        std::wcsncmp(start, PROXY_KEY_PIPE_PREFIX, prefix) != 0)
        return ProxyKeyResult::REFUSED;
    for (size_t i = prefix; i < length; ++i) {
        const wchar_t c = start[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F') || c == L'-'))
            return ProxyKeyResult::REFUSED;
    }
    std::wmemcpy(name, start, length);
    name[length] = 0;
    return ProxyKeyResult::TAKEN;
}

// Takes the key from the pipe named on this process's command line, served
// by process starterId (the one that started us). Every wait is bounded: a
// pipe that gives no whole record within PROXY_KEY_READ_LIMIT_MS gives none.
inline ProxyKeyResult ReadProxyChannelKey(DWORD starterId, uint64_t* key)
{
    *key = 0;
    wchar_t name[PROXY_KEY_PIPE_MAX_CHARS + 1];
    const ProxyKeyResult named = FindProxyKeyPipe(GetCommandLineW(), name);
    if (named != ProxyKeyResult::TAKEN)
        return named;
    // Busy means another client holds the one instance; missing, that the
    // program closed it after one did. Either way the key is not ours to get.
    HANDLE pipe = CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return ProxyKeyResult::REFUSED;
    ULONG server = 0;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!GetNamedPipeServerProcessId(pipe, &server) || server != starterId || starterId == 0 || done == nullptr) {
        if (done != nullptr)
            CloseHandle(done);
        CloseHandle(pipe);
        return ProxyKeyResult::REFUSED;
    }
    ProxyChannelKeyRecord record = {};
    char* into = reinterpret_cast<char*>(&record);
    DWORD have = 0;
    const DWORD begin = GetTickCount();
    while (have < sizeof record) {
        OVERLAPPED overlapped = {};
        overlapped.hEvent = done;
        ResetEvent(done);
        DWORD got = 0;
        if (!ReadFile(pipe, into + have, sizeof record - have, &got, &overlapped)) {
            if (GetLastError() != ERROR_IO_PENDING)
                break;
            const DWORD spent = GetTickCount() - begin;
            const DWORD left = spent < PROXY_KEY_READ_LIMIT_MS ? PROXY_KEY_READ_LIMIT_MS - spent : 0;
            if (WaitForSingleObject(done, left) != WAIT_OBJECT_0)
                CancelIo(pipe);
            // Waits for the read or its cancellation: the record must not
            // be written after it is gone.
            if (!GetOverlappedResult(pipe, &overlapped, &got, TRUE))
                break;
        }
        if (got == 0)
            break;
        have += got;
    }
    CloseHandle(done);
    CloseHandle(pipe);
    if (have != sizeof record || std::memcmp(record.szMagic, PROXY_CHANNEL_KEY_MAGIC, sizeof record.szMagic) != 0 ||
        record.nKey == 0)
        return ProxyKeyResult::REFUSED;
    *key = record.nKey;
    return ProxyKeyResult::TAKEN;
}
#endif
