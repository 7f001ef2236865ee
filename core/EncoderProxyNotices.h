// What the encoder clients tell their owner window, and the check every
// WM_COPYDATA reply of an encoder process passes before anything reads it.
#pragma once

#include <windows.h>

#include "external/wire/ProxyCommand.h"

// The notices below are held in OwnMessages while they are sent: a handler
// reads one only when it takes it from there.
//
// wParam: a ProxyProgressNotice*, valid only during the call; lParam 0.
const UINT WM_ENCODER_PROGRESS = WM_APP + 0x76;
// wParam: a ProxyScreenShotNotice*, valid only during the call; lParam 0.
const UINT WM_PLAYER_STATUS = WM_APP + 0x8E;
// wParam 0, lParam a PlayFailedRecord*, held as the notices are: the encoder
// process of a preview reported a failure (SendPlayFailed, PostPlayFailed).
const UINT WM_PLAY_FAILED = WM_APP + 0x99;
// wParam: a ProxyOutputFileNotice*, valid only during the call; lParam 0.
const UINT WM_ENCODER_OUTPUT_FILE = WM_APP + 0x9E;

// The row of a notice whose part index names the item: the part-th checked
// item of a combined task.
const int PROXY_ROW_BY_PART = -3;

// A task's progress, end or failure (replies 10 to 13, and the end of a
// process that dies during a task). Every field is cleared before filling.
struct ProxyProgressNotice {
    int nRow;        // the client's job row, or PROXY_ROW_BY_PART
    int nPartIndex;  // 0 for a whole task; the part with PROXY_ROW_BY_PART
    int nEncoderId;  // always the sending client's id
    int nState;      // ProxyState; 5 = one part of a combined task is done
    int nSubState;   // ProxySubState while converting
    float fPercent;  // 0 to 100
    int nFrames;
    // With state 6 (failed): why, in the log's words, when known; valid only
    // during the call.
    const wchar_t* pszReason;
};

// A file of a task's output that the encoder created, wrote whole or removed
// (reply 17). The path is cut to MAX_PATH and terminated.
struct ProxyOutputFileNotice {
    int nRow;        // the client's job row
    int nEncoderId;  // the sending client's id
    int nState;      // ProxyOutputFileState
    int nPiece;      // 0 the output itself, above 0 a piece that continues it
    long long nBytes;
    wchar_t szFile[MAX_PATH];
};

// A preview's failure, told by SendPlayFailed or PostPlayFailed.
struct PlayFailedRecord {
    bool bPosted;  // on the heap, freed by TakePlayFailed
};

// Tells `owner` that its preview failed, now or after what it is doing.
void SendPlayFailed(HWND owner);
void PostPlayFailed(HWND owner);
// The handler's check: whether lParam is the program's own word (and frees
// a posted one).
bool TakePlayFailed(LPARAM lParam);

// Player news (reply 16).
struct ProxyScreenShotNotice {
    int nJobRow;
    int nEncoderId;
    int nStatus;       // ProxyPlayerStatus: 0 position, 1 picture saved, 2 ended
    double dPosition;  // seconds
    wchar_t szPicturePath[MAX_PATH];
};

// The reply that a WM_COPYDATA carries, or NULL (with a log line) when the
// data is missing or shorter than a ProxyCommand: any process may send the
// main window WM_COPYDATA, and a short record must never be read past its end.
const ProxyCommand* GetProxyReply(const COPYDATASTRUCT* data);
