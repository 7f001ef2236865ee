// ProxyChannelKey: the secret an encoder process and the program that started
// it share, so that neither takes a record from anyone else.
//
// The sender window of a WM_COPYDATA is written by the sender itself, and the
// encoder's window is found by its class: any program of the desktop could
// otherwise send the encoder a Stop in the program's name, or send the
// program news of files "made" by the encoder, which it deletes when the task
// ends short. The program makes a new key for every process it starts and
// writes this record on the process's standard input (a pipe nobody else
// holds) before the process runs. From then on every WM_COPYDATA between the
// two, commands and replies alike, carries the key as its dwData, and a record
// without it is refused by either side.
//
// An encoder started without the record (by another starter, such as the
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

#if defined(_WIN32)
#include <windows.h>

#include <cstring>

// The key the starter wrote on this process's standard input before it ran;
// 0 when it gave none, as a starter that does not know the key does: records
// then carry dwData 0. The record is looked at before it is taken, so a
// standard input that is not the starter's pipe keeps what it holds.
inline uint64_t ReadProxyChannelKey()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!input || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_PIPE)
        return 0;
    ProxyChannelKeyRecord record = {};
    DWORD peeked = 0, available = 0;
    if (!PeekNamedPipe(input, &record, sizeof record, &peeked, &available, nullptr) || peeked != sizeof record ||
        std::memcmp(record.szMagic, PROXY_CHANNEL_KEY_MAGIC, sizeof record.szMagic) != 0 || record.nKey == 0)
        return 0;
    DWORD read = 0;
    if (!ReadFile(input, &record, sizeof record, &read, nullptr) || read != sizeof record)
        return 0;
    return record.nKey;
}
#endif
