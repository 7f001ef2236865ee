// ProxyCommand: the one record that carries every command to the encoder process
// and every reply from it, as WM_COPYDATA (dwData the channel key of
// ProxyChannelKey.h, or 0 without one; cbData = sizeof(ProxyCommand)).
//
// Layout rules: little-endian, exactly 37,208 bytes; the sender clears the whole
// record before it fills the fields of its code. Texts are zero-terminated inside
// their arrays: WireChar[n] is UTF-16, char[n] is the ANSI code page. Window
// handles travel as 32-bit values (HandleToLong / LongToHandle).
//
// Every body below starts at record offset 8; the static_asserts at the end pin
// each field at its record offset, so a change that moves one cannot compile.
#pragma once

#include "external/wire/WireTypes.h"

#if defined(_WIN32)
#define PROXY_TEXT(s) L##s
#else
#define PROXY_TEXT(s) u##s
#endif

// Named objects of the handshake. The per-client events are the prefix followed
// by the encoder id in decimal ("%s%d"); they only wake a waiting request,
// whose answer is told by the reply itself. The error event, which fails the
// request, has no name: another program could set it. The program hands it to
// the process in the hello (ProxyHelloBody::nErrorEvent).
#define PROXY_INIT_EVENT_NAME PROXY_TEXT("VelmEncoderProxyInitInformEvent")
#define PROXY_WINDOW_TITLE PROXY_TEXT("VelmEncoderProxy")
#define PROXY_CHECK_MEDIA_EVENT_PREFIX PROXY_TEXT("EncoderProxyCheckMediaFileComplete")
#define PROXY_SCREENSHOT_EVENT_PREFIX PROXY_TEXT("EncoderProxyCaptureScreenShotComplete")
#define PROXY_GRAB_EVENT_PREFIX PROXY_TEXT("EncoderProxyGrabMediaImageComplete")

enum ProxyEventType : int32_t {
    // Commands (program to encoder process).
    PROXY_CMD_HELLO = 0,
    PROXY_CMD_CHECK_MEDIA = 1,
    PROXY_CMD_CONVERT = 2,
    PROXY_CMD_STOP = 3,
    PROXY_CMD_PAUSE = 4,  // a toggle: a paused task resumes
    PROXY_CMD_GRAB_IMAGE = 6,
    PROXY_CMD_PLAY = 7,
    PROXY_CMD_PLAY_CONTROL = 8,
    // Replies (encoder process to program); codes outside 9..17 are ignored.
    PROXY_REPLY_MEDIA_INFO = 9,
    PROXY_REPLY_PROGRESS = 10,
    PROXY_REPLY_COMPLETE = 11,
    PROXY_REPLY_PART_COMPLETE = 12,
    PROXY_REPLY_EXCEPTION = 13,
    PROXY_REPLY_LOG = 14,
    PROXY_REPLY_GRAB_DONE = 15,
    PROXY_REPLY_PLAYER_STATUS = 16,
    // A file of the task's output: created, written whole or removed. Sent by
    // this encoder only; a program that does not know it drops it.
    PROXY_REPLY_OUTPUT_FILE = 17,
};

// Control types of PROXY_CMD_PLAY_CONTROL.
enum ProxyPlayControl : int32_t {
    PLAY_SEEK = 2,          // value: position in seconds; resumes a paused player
    PLAY_STOP = 4,          // value 0; no reply
    PLAY_PAUSE_TOGGLE = 5,  // value 0
    PLAY_CAPTURE = 25,      // value 0; answered by a player status 1
};

// States (reply 10 carries 1, 2, 3, 4 and 6; the client keeps the others).
enum ProxyState : int32_t {
    PROXY_STATE_IDLE = 0,
    PROXY_STATE_CONVERTING = 1,
    PROXY_STATE_PAUSED = 2,
    PROXY_STATE_STOPPING = 3,
    PROXY_STATE_FINISHED = 4,
    PROXY_STATE_PART_COMPLETE = 5,
    PROXY_STATE_FAILED = 6,
    PROXY_STATE_BUSY = 7,
    PROXY_STATE_PLAYING = 8,
    PROXY_STATE_PLAY_PAUSED = 9,
    PROXY_STATE_NONE = 10,
};

// Sub-states of state 1 in reply 10.
enum ProxySubState : int32_t {
    PROXY_SUBSTATE_SEEKING = 1,
    PROXY_SUBSTATE_CONVERTING = 2,
    PROXY_SUBSTATE_REMUXING = 3,
};

// Status of reply 16.
enum ProxyPlayerStatus : int32_t {
    PROXY_PLAYER_POSITION = 0,
    PROXY_PLAYER_PICTURE_SAVED = 1,
    PROXY_PLAYER_ENDED = 2,
};

// What reply 17 says of its file.
enum ProxyOutputFileState : int32_t {
    PROXY_OUTPUT_CREATED = 1,  // made by the encoder where nothing was; being written
    PROXY_OUTPUT_WRITTEN = 2,  // written whole: nBytes long
    PROXY_OUTPUT_REMOVED = 3,  // deleted by the encoder (it was not written whole)
};

// Part index of reply 10 for a task that is not a combination of several inputs.
const int32_t PROXY_PART_WHOLE_TASK = -1;

const int PROXY_PATH_CHARS = 260;
const int PROXY_SOURCE_SLOTS = 50;
const int PROXY_SOURCE_SLOT_BYTES = 261;
const int PROXY_MAX_AUDIO_IDS = 256;
const int PROXY_DETAIL_VIDEO_ENTRIES = 3;  // all that fit in the detail block
const int PROXY_DETAIL_AUDIO_ENTRIES = 9;

// ---- command bodies ----

struct ProxyHelloBody {  // code 0
    int32_t nProcessId;  // the program's process id
    int32_t nEncoderId;  // carried in every reply
    // The client's error event, as a handle of the encoder's own process
    // (duplicated into it by the program, set-only), or 0. Taken only on a
    // channel with a key.
    int32_t nErrorEvent;
};

struct ProxyCheckMediaBody {  // code 1
    WireChar szMediaFile[PROXY_PATH_CHARS];
    WireChar szOutputFolder[PROXY_PATH_CHARS];
    WireChar szSecondPath[PROXY_PATH_CHARS];  // sent empty
};

struct ProxyConvertBody {                                             // code 2
    char szSourceFiles[PROXY_SOURCE_SLOTS][PROXY_SOURCE_SLOT_BYTES];  // ANSI; several = combine
    WireChar szOutputFile[PROXY_PATH_CHARS];
    WireChar szFormat[30];  // the profile's format text
    WireChar szVideoCodec[30];
    WireChar szVideoBitrate[30];
    WireChar szAspect[30];       // "4:3", "16:9" or "Keep original aspect rate"
    WireChar szPictureSize[30];  // "%dx%d": the picture inside the frame
    WireChar szFrameSize[30];    // "%dx%d" or "Original"
    WireChar szCrop[30];         // "w:h:left:top" or empty
    WireChar szFrameRate[30];
    WireChar szAudioCodec[30];
    WireChar szAudioBitrate[30];
    WireChar szSampleRate[30];
    WireChar szChannels[30];
    WireChar szMaker[128];  // "Velm"
    WireChar szId3Author[128];
    WireChar szId3Album[128];
    WireChar szId3Genre[128];
    WireChar szId3Year[128];
    WireChar szId3Comment[128];
    WireChar szId3Track[128];
    uint16_t reserved1;
    int32_t nTvMode;  // position in the profile's tvmode list
    float fVolume;    // 100.0 = unchanged
    int32_t nOutputWidth;
    int32_t nOutputHeight;
    WireChar szOutputFolder[PROXY_PATH_CHARS];
    int32_t nConstantOne;  // 1
    int32_t nProfileId;
    int32_t nFileFormat;  // the probe's file-format code
    float fProbeExtra;    // the probe's value, passed back
    int32_t bSplitVob;    // continue in "<out>.part1", "<out>.part2"
    int32_t bDeinterlace;
    int32_t bSplit;
    int32_t nSplitSeconds;  // 600, 1200, 2400, or 0
    int32_t reserved2;
    double dLength;  // seconds to convert (end - start)
    double dStart;   // trim start in seconds; 0 with end 0 = no trim
    double dEnd;
    WireChar szOverlayFile[PROXY_PATH_CHARS];  // raw BGRA, output width x height, or empty
    int32_t reserved3;
    int32_t nOverlayHeight;  // the output height when an overlay is given
    int32_t nThreads;
    WireChar szSubtitleFile[PROXY_PATH_CHARS];
    WireChar szSubtitleFont[PROXY_PATH_CHARS];  // a font file
    WireChar szSubTransparency[20];             // "%d", 0 (opaque) to 180
    WireChar szSubSize[20];                     // "%d", font size
    WireChar szSubColor[20];                    // "rrggbb00"
    int32_t nFileFormat2;
    int32_t nAudioStreamId;  // -1: the file's default audio stream
    float fFps;              // the probe's frame rate
    char szSrcVideoCodec[100];
    char szSrcAudioCodec[100];
};

struct ProxyGrabImageBody {  // code 6
    WireChar szMediaFile[PROXY_PATH_CHARS];
    WireChar szPictureFile[PROXY_PATH_CHARS];
    WireChar szTempFolder[PROXY_PATH_CHARS];
    double dPosition;  // seconds
};

struct ProxyPlayBody {  // code 7
    WireChar szMediaFile[PROXY_PATH_CHARS];
    int32_t nWindow;  // HWND as a 32-bit value
    WireChar szScreenshotFolder[PROXY_PATH_CHARS];
    int32_t nFileFormat;
    char szVideoCodec[260];
    int32_t nAudioStreamId;  // -1: the default stream
};

struct ProxyPlayControlBody {  // code 8
    int32_t nControlType;      // ProxyPlayControl
    float fValue;
    // PLAY_SEEK: the seek's number, rising from 1 for each player; the player
    // carries the number of the last seek it took in its news, so that news
    // sent before a seek is known for what it is.
    int32_t nSeek;
};

// ---- reply bodies ----

// One video stream of the detail block; every text is UTF-16, zero-terminated.
struct ProxyVideoDetail {
    WireChar szIndex[100];
    WireChar szId[204];
    WireChar szFormat[100];
    WireChar szProfile[202];
    WireChar szBitRate[102];
    WireChar szWidth[100];
    WireChar szHeight[104];
    WireChar szAspect[102];
    WireChar szFrameRate[304];
    WireChar szScanType[100];
    WireChar szScanOrder[204];
};

struct ProxyAudioDetail {
    WireChar szIndex[100];
    WireChar szId[102];
    WireChar szFormat[100];
    WireChar szFormatInfo[202];
    WireChar szBitRate[102];
    WireChar szChannels[102];
    WireChar szChannelPositions[100];
    WireChar szSampleRate[102];
    WireChar szDelay[204];
    WireChar szLanguage[102];
};

// The detail block of reply 9, kept whole by the program for its media
// information dialog.
struct ProxyMediaDetail {
    WireChar szPath[PROXY_PATH_CHARS];
    WireChar szType[100];
    WireChar szSize[102];
    WireChar szLength[100];
    int32_t nDurationMs;
    WireChar szBitRate[102];
    int32_t nVideoEntries;  // at most PROXY_DETAIL_VIDEO_ENTRIES
    int32_t nAudioEntries;  // at most PROXY_DETAIL_AUDIO_ENTRIES
    int32_t reserved;
    ProxyVideoDetail video[PROXY_DETAIL_VIDEO_ENTRIES];
    ProxyAudioDetail audio[PROXY_DETAIL_AUDIO_ENTRIES];
    uint8_t reservedTail[2428];
};

struct ProxyMediaInfoBody {  // reply 9
    uint8_t bSupported;      // 0: not supported, whatever else is set
    // With bSupported 0: 1 when the file is media whose picture or sound no
    // decoder of the encoder reads (a decoder add-on may help); 0 when it is
    // no media at all (no header, no stream) or cannot be read.
    uint8_t bNeedsDecoder;
    // With bSupported 0: why, in the encoder's English words (zero-terminated,
    // empty when it gave none).
    char szReason[256];
    uint8_t reserved1[266];
    float fFileSize;   // bytes
    double dDuration;  // seconds
    float fStartTime;  // seconds
    int32_t nBitRate;  // bits per second
    float fFrameRate;
    int32_t nPreviewFlag;  // non-zero: the player can seek in it
    int32_t nWidth;
    int32_t nHeight;
    float fAspect;                // display aspect ratio
    int32_t nFileFormat;          // file-format code (see the encoder)
    float fProbeExtra;            // passed back in the convert command
    int32_t nAudioStreams;        // may exceed what the detail block lists
    int32_t nDefaultAudioStream;  // index into nAudioStreamIds
    int32_t nAudioStreamIds[PROXY_MAX_AUDIO_IDS];
    char szVideoCodec[100];
    char szAudioCodec[100];
    ProxyMediaDetail detail;
};

struct ProxyProgressBody {  // reply 10
    int32_t nPartIndex;     // -1 or -2: the whole task; 0..: part of a combination
    int32_t nState;         // ProxyState
    int32_t nSubState;      // ProxySubState
    float fFraction;        // 0 to 1
    int32_t nFrames;
};

struct ProxyCompleteBody {  // reply 11
    // Seconds of content the task read of its sources to their ends (or
    // their trims), every part together; 0 when it does not tell.
    double dReadSeconds;
};

struct ProxyPartCompleteBody {  // reply 12
    int32_t nPartIndex;
};

struct ProxyLogBody {        // reply 14
    WireChar szText[18600];  // zero-terminated
};

struct ProxyOutputFileBody {  // reply 17
    int32_t nState;           // ProxyOutputFileState
    int32_t nPiece;           // 0 the output itself; 1.. the pieces that continue it
    int64_t nBytes;           // the file's length once written whole, else 0
    WireChar szFile[PROXY_PATH_CHARS];
};

struct ProxyPlayerStatusBody {  // reply 16
    int32_t nStatus;            // ProxyPlayerStatus
    int32_t nSeek;              // the number of the last seek the player took; 0 before any
    double dPosition;           // seconds
    WireChar szPicturePath[PROXY_PATH_CHARS];
};

struct ProxyCommand {
    int32_t nEventType;  // ProxyEventType
    int32_t nEncoderId;  // 0 in commands; the process's id in replies
    union {
        uint8_t payload[37200];
        ProxyHelloBody hello;
        ProxyCheckMediaBody checkMedia;
        ProxyConvertBody convert;
        ProxyGrabImageBody grab;
        ProxyPlayBody play;
        ProxyPlayControlBody playControl;
        ProxyMediaInfoBody mediaInfo;
        ProxyProgressBody progress;
        ProxyCompleteBody complete;
        ProxyPartCompleteBody partComplete;
        ProxyLogBody log;
        ProxyPlayerStatusBody playerStatus;
        ProxyOutputFileBody outputFile;
    };
};

// ---- the layout, pinned ----
#define PROXY_AT(field, offset) static_assert(offsetof(ProxyCommand, field) == (offset), #field)

static_assert(sizeof(ProxyCommand) == 37208, "ProxyCommand is 37,208 bytes");
PROXY_AT(nEventType, 0);
PROXY_AT(nEncoderId, 4);
PROXY_AT(payload, 8);

PROXY_AT(hello.nProcessId, 8);
PROXY_AT(hello.nEncoderId, 12);
PROXY_AT(hello.nErrorEvent, 16);

PROXY_AT(checkMedia.szMediaFile, 8);
PROXY_AT(checkMedia.szOutputFolder, 528);
PROXY_AT(checkMedia.szSecondPath, 1048);

PROXY_AT(convert.szSourceFiles, 8);
PROXY_AT(convert.szOutputFile, 13058);
PROXY_AT(convert.szFormat, 13578);
PROXY_AT(convert.szVideoCodec, 13638);
PROXY_AT(convert.szVideoBitrate, 13698);
PROXY_AT(convert.szAspect, 13758);
PROXY_AT(convert.szPictureSize, 13818);
PROXY_AT(convert.szFrameSize, 13878);
PROXY_AT(convert.szCrop, 13938);
PROXY_AT(convert.szFrameRate, 13998);
PROXY_AT(convert.szAudioCodec, 14058);
PROXY_AT(convert.szAudioBitrate, 14118);
PROXY_AT(convert.szSampleRate, 14178);
PROXY_AT(convert.szChannels, 14238);
PROXY_AT(convert.szMaker, 14298);
PROXY_AT(convert.szId3Author, 14554);
PROXY_AT(convert.szId3Album, 14810);
PROXY_AT(convert.szId3Genre, 15066);
PROXY_AT(convert.szId3Year, 15322);
PROXY_AT(convert.szId3Comment, 15578);
PROXY_AT(convert.szId3Track, 15834);
PROXY_AT(convert.reserved1, 16090);
PROXY_AT(convert.nTvMode, 16092);
PROXY_AT(convert.fVolume, 16096);
PROXY_AT(convert.nOutputWidth, 16100);
PROXY_AT(convert.nOutputHeight, 16104);
PROXY_AT(convert.szOutputFolder, 16108);
PROXY_AT(convert.nConstantOne, 16628);
PROXY_AT(convert.nProfileId, 16632);
PROXY_AT(convert.nFileFormat, 16636);
PROXY_AT(convert.fProbeExtra, 16640);
PROXY_AT(convert.bSplitVob, 16644);
PROXY_AT(convert.bDeinterlace, 16648);
PROXY_AT(convert.bSplit, 16652);
PROXY_AT(convert.nSplitSeconds, 16656);
PROXY_AT(convert.reserved2, 16660);
PROXY_AT(convert.dLength, 16664);
PROXY_AT(convert.dStart, 16672);
PROXY_AT(convert.dEnd, 16680);
PROXY_AT(convert.szOverlayFile, 16688);
PROXY_AT(convert.reserved3, 17208);
PROXY_AT(convert.nOverlayHeight, 17212);
PROXY_AT(convert.nThreads, 17216);
PROXY_AT(convert.szSubtitleFile, 17220);
PROXY_AT(convert.szSubtitleFont, 17740);
PROXY_AT(convert.szSubTransparency, 18260);
PROXY_AT(convert.szSubSize, 18300);
PROXY_AT(convert.szSubColor, 18340);
PROXY_AT(convert.nFileFormat2, 18380);
PROXY_AT(convert.nAudioStreamId, 18384);
PROXY_AT(convert.fFps, 18388);
PROXY_AT(convert.szSrcVideoCodec, 18392);
PROXY_AT(convert.szSrcAudioCodec, 18492);
static_assert(8 + sizeof(ProxyConvertBody) <= 18600, "the convert body ends at 18592");

PROXY_AT(grab.szMediaFile, 8);
PROXY_AT(grab.szPictureFile, 528);
PROXY_AT(grab.szTempFolder, 1048);
PROXY_AT(grab.dPosition, 1568);

PROXY_AT(play.szMediaFile, 8);
PROXY_AT(play.nWindow, 528);
PROXY_AT(play.szScreenshotFolder, 532);
PROXY_AT(play.nFileFormat, 1052);
PROXY_AT(play.szVideoCodec, 1056);
PROXY_AT(play.nAudioStreamId, 1316);

PROXY_AT(playControl.nControlType, 8);
PROXY_AT(playControl.fValue, 12);
PROXY_AT(playControl.nSeek, 16);

PROXY_AT(mediaInfo.bSupported, 8);
PROXY_AT(mediaInfo.bNeedsDecoder, 9);
PROXY_AT(mediaInfo.szReason, 10);
PROXY_AT(mediaInfo.fFileSize, 532);
PROXY_AT(mediaInfo.dDuration, 536);
PROXY_AT(mediaInfo.fStartTime, 544);
PROXY_AT(mediaInfo.nBitRate, 548);
PROXY_AT(mediaInfo.fFrameRate, 552);
PROXY_AT(mediaInfo.nPreviewFlag, 556);
PROXY_AT(mediaInfo.nWidth, 560);
PROXY_AT(mediaInfo.nHeight, 564);
PROXY_AT(mediaInfo.fAspect, 568);
PROXY_AT(mediaInfo.nFileFormat, 572);
PROXY_AT(mediaInfo.fProbeExtra, 576);
PROXY_AT(mediaInfo.nAudioStreams, 580);
PROXY_AT(mediaInfo.nDefaultAudioStream, 584);
PROXY_AT(mediaInfo.nAudioStreamIds, 588);
PROXY_AT(mediaInfo.szVideoCodec, 1612);
PROXY_AT(mediaInfo.szAudioCodec, 1712);
PROXY_AT(mediaInfo.detail, 1812);
static_assert(sizeof(ProxyMediaDetail) == 35392, "the detail block is 35,392 bytes");
static_assert(offsetof(ProxyCommand, mediaInfo.detail) + sizeof(ProxyMediaDetail) == 37204,
              "reply 9 fills the record but its last 4 bytes");

#define PROXY_DETAIL_AT(field, offset) static_assert(offsetof(ProxyMediaDetail, field) == (offset), "detail " #field)
PROXY_DETAIL_AT(szPath, 0);
PROXY_DETAIL_AT(szType, 520);
PROXY_DETAIL_AT(szSize, 720);
PROXY_DETAIL_AT(szLength, 924);
PROXY_DETAIL_AT(nDurationMs, 1124);
PROXY_DETAIL_AT(szBitRate, 1128);
PROXY_DETAIL_AT(nVideoEntries, 1332);
PROXY_DETAIL_AT(nAudioEntries, 1336);
PROXY_DETAIL_AT(video, 1344);
PROXY_DETAIL_AT(audio, 11076);
#undef PROXY_DETAIL_AT

#define PROXY_VIDEO_AT(field, offset) static_assert(offsetof(ProxyVideoDetail, field) == (offset), "video " #field)
static_assert(sizeof(ProxyVideoDetail) == 3244, "a video entry is 3,244 bytes");
PROXY_VIDEO_AT(szIndex, 0);
PROXY_VIDEO_AT(szId, 200);
PROXY_VIDEO_AT(szFormat, 608);
PROXY_VIDEO_AT(szProfile, 808);
PROXY_VIDEO_AT(szBitRate, 1212);
PROXY_VIDEO_AT(szWidth, 1416);
PROXY_VIDEO_AT(szHeight, 1616);
PROXY_VIDEO_AT(szAspect, 1824);
PROXY_VIDEO_AT(szFrameRate, 2028);
PROXY_VIDEO_AT(szScanType, 2636);
PROXY_VIDEO_AT(szScanOrder, 2836);
#undef PROXY_VIDEO_AT

#define PROXY_AUDIO_AT(field, offset) static_assert(offsetof(ProxyAudioDetail, field) == (offset), "audio " #field)
static_assert(sizeof(ProxyAudioDetail) == 2432, "an audio entry is 2,432 bytes");
PROXY_AUDIO_AT(szIndex, 0);
PROXY_AUDIO_AT(szId, 200);
PROXY_AUDIO_AT(szFormat, 404);
PROXY_AUDIO_AT(szFormatInfo, 604);
PROXY_AUDIO_AT(szBitRate, 1008);
PROXY_AUDIO_AT(szChannels, 1212);
PROXY_AUDIO_AT(szChannelPositions, 1416);
PROXY_AUDIO_AT(szSampleRate, 1616);
PROXY_AUDIO_AT(szDelay, 1820);
PROXY_AUDIO_AT(szLanguage, 2228);
#undef PROXY_AUDIO_AT

PROXY_AT(progress.nPartIndex, 8);
PROXY_AT(progress.nState, 12);
PROXY_AT(progress.nSubState, 16);
PROXY_AT(progress.fFraction, 20);
PROXY_AT(progress.nFrames, 24);

PROXY_AT(complete.dReadSeconds, 8);
PROXY_AT(partComplete.nPartIndex, 8);
PROXY_AT(log.szText, 8);
static_assert(8 + sizeof(ProxyLogBody) == 37208, "a log line may use the whole record");

PROXY_AT(playerStatus.nStatus, 8);
PROXY_AT(playerStatus.nSeek, 12);
PROXY_AT(playerStatus.dPosition, 16);
PROXY_AT(playerStatus.szPicturePath, 24);

PROXY_AT(outputFile.nState, 8);
PROXY_AT(outputFile.nPiece, 12);
PROXY_AT(outputFile.nBytes, 16);
PROXY_AT(outputFile.szFile, 24);

#undef PROXY_AT
