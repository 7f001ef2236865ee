// The interface of the disc-burning library FoxSDKU32w.dll: its functions,
// packed records and callbacks, shared by the library and its callers.
//
// Every function returns 0 for success and an error code otherwise; GetText
// turns a code into its text. Device -1 means the current burn device.
// Burn and Erase only start the job: its outcome arrives through the
// callbacks, on the library's own thread, in this order:
//   Burn:  [InfoText "erasing" when auto-erase blanks a rewritable disc]
//          (BurnFile name, Process %)... Process 100, Finalize,
//          [StartVerify, (VerifyFile, [VerifyError])..., VerifyDone n],
//          BurnDone (null on success, else the error text), JobDone
//   Erase: Process %..., EraseDone (null or the error text), JobDone
//   Abort: the running burn stops; BurnDone "Aborted by user", JobDone.
// Exactly one done callback (BurnDone or EraseDone) and one JobDone end every
// accepted job. They may come at any moment after Burn or Erase returned 0,
// even before the caller's next statement: set up what they need first.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define FOXSDK_CALL __stdcall
#if defined(FOXSDK_BUILDING)
#define FOXSDK_API extern "C" __declspec(dllexport)
#else
#define FOXSDK_API extern "C" __declspec(dllimport)
#endif
#else
#define FOXSDK_CALL
#define FOXSDK_API extern "C"
#endif

static_assert(sizeof(wchar_t) == 2, "the library's texts are UTF-16");

// The text Initialize expects as its first argument.
#define FOXSDK_INIT_STRING L"Movalto-FoxSDK-ImageRecorder"

// The medium name of an empty drive; the caller also pre-fills texts with it.
#define FOXSDK_NO_MEDIUM L"BS_NDEF"

// Error codes (the text of each is GetText's).
enum FoxError : int32_t {
    FOX_OK = 0,
    FOX_E_NOT_INITIALIZED = 0x1001,
    FOX_E_INVALID_ARGUMENT = 0x1002,
    FOX_E_BAD_INIT_STRING = 0x1003,
    FOX_E_NO_PROJECT = 0x1004,
    FOX_E_NO_DEVICE = 0x1005,
    FOX_E_NO_MEDIUM = 0x1006,
    FOX_E_MEDIUM_FULL = 0x1007,  // a write-once disc that already holds data
    FOX_E_NOT_BLANK = 0x1008,    // a rewritable disc with data and auto-erase off
    FOX_E_NOT_ERASABLE = 0x1009,
    FOX_E_TOO_LARGE = 0x100A,  // the project does not fit the medium
    FOX_E_EMPTY_PROJECT = 0x100B,
    FOX_E_SOURCE = 0x100C,  // a source folder or file cannot be read
    FOX_E_BUSY = 0x100D,    // a burn or erase is running
    FOX_E_NOT_PREPARED = 0x100E,
    FOX_E_NOT_RUNNING = 0x100F,  // Abort without a running burn
    FOX_E_TOO_LATE = 0x1010,     // Abort once the data is written
    FOX_E_WRITE = 0x1011,        // the image or a log file cannot be written
    FOX_E_BUFFER_TOO_SMALL = 0x1012,
    FOX_E_UNKNOWN_CODE = 0x1013,
    FOX_E_IMAGE_LIMIT = 0x1014,  // a name or size the disc's file systems cannot hold
    FOX_E_SETTINGS = 0x1015,     // the recorder's settings file has a bad value
    FOX_E_INJECTED = 0x10FF,     // failure injected by the settings
};

// Medium type codes (GetMediumInformation). Rewritable: 7, 8, 9, 10, 16;
// dual-layer: 15, 16, 17; every other code is write-once.
enum FoxMediumType : uint16_t {
    FOX_MEDIUM_NONE = 0,
    FOX_MEDIUM_DVD_R = 1,
    FOX_MEDIUM_DVD_PLUS_R = 2,
    FOX_MEDIUM_DVD_RAM = 7,
    FOX_MEDIUM_DVD_RW_RO = 8,  // DVD-RW in restricted overwrite
    FOX_MEDIUM_DVD_RW = 9,
    FOX_MEDIUM_DVD_PLUS_RW = 10,
    FOX_MEDIUM_DVD_R_DL = 15,
    FOX_MEDIUM_DVD_PLUS_RW_DL = 16,
    FOX_MEDIUM_DVD_PLUS_R_DL = 17,
};

// Medium status values.
enum : int32_t { FOX_STATUS_BLANK = 0, FOX_STATUS_APPENDABLE = 1, FOX_STATUS_COMPLETE = 2 };

// Capability masks for AnalyseDeviceCapability (low and high 32 bits).
enum : uint32_t {
    FOX_CAP_LOW_DVD_R = 0x200000,
    FOX_CAP_LOW_DVD_RW = 0x400000,
    FOX_CAP_LOW_DVD_R_DL = 0x4000000,
    FOX_CAP_LOW_DVD_PLUS_R = 0x1000000,
    FOX_CAP_LOW_DVD_PLUS_RW = 0x2000000,
    FOX_CAP_HIGH_DVD_PLUS_R_DL = 0x2000,
};

// DVD 1x in KB/s, the unit of ConvertSpeedFromKBPerSec's factor.
#define FOXSDK_DVD_1X_KBPS 1385

#define FOXSDK_MAX_DEVICES 26
#define FOXSDK_MAX_SPEEDS 32

#pragma pack(push, 1)

// One entry of GetDevices' table: a display text whose first character is
// the drive letter ("I: Movalto ISO Image Writer").
struct FoxDeviceEntry {
    wchar_t szName[50];
};
static_assert(sizeof(FoxDeviceEntry) == 100, "device entry");

struct FoxSpeedEntry {
    float fFactor;   // multiple of DVD 1x
    int32_t nSpeed;  // speed value for SetBurnSpeed (KB/s)
    uint8_t reserved[8];
};
static_assert(sizeof(FoxSpeedEntry) == 16, "speed entry");
static_assert(offsetof(FoxSpeedEntry, fFactor) == 0, "speed entry");
static_assert(offsetof(FoxSpeedEntry, nSpeed) == 4, "speed entry");

struct FoxMediumInfo {
    wchar_t szMediumName[25];  // FOXSDK_NO_MEDIUM when the drive is empty
    int32_t nStatus;           // FOX_STATUS_*
    double dFreeBytes;
    double dUsedBytes;
    double dCapacityBytes;
    int32_t nSessions;
    int32_t nTracks;
    uint8_t reserved[12];
    uint16_t wMediumType;  // FoxMediumType
};
static_assert(offsetof(FoxMediumInfo, szMediumName) == 0, "medium record");
static_assert(offsetof(FoxMediumInfo, nStatus) == 0x32, "medium record");
static_assert(offsetof(FoxMediumInfo, dFreeBytes) == 0x36, "medium record");
static_assert(offsetof(FoxMediumInfo, dUsedBytes) == 0x3E, "medium record");
static_assert(offsetof(FoxMediumInfo, wMediumType) == 0x62, "medium record");
static_assert(sizeof(FoxMediumInfo) == 0x64, "medium record");

struct FoxOptions {
    wchar_t szVolumeLabel[128];  // with its terminator
    uint8_t reserved0[4];
    uint8_t bVerify;  // re-read and compare after writing
    uint8_t reserved1[0x30E - 0x105];
    uint8_t bFinalize;  // close the disc (a write-once disc becomes complete)
    uint8_t bReserved30F;
    uint8_t bReserved310;
    uint8_t bReserved311;
    int32_t nWriteMethod;  // 0x400000 = disc at once; recorded only
    uint8_t bReserved316;
    uint8_t bEject;      // recorded only
    uint8_t bAutoErase;  // blank a rewritable disc with data before writing
    uint8_t bRockRidge;  // recorded only: the image has no Rock Ridge
};
static_assert(offsetof(FoxOptions, szVolumeLabel) == 0, "options record");
static_assert(offsetof(FoxOptions, bVerify) == 0x104, "options record");
static_assert(offsetof(FoxOptions, bFinalize) == 0x30E, "options record");
static_assert(offsetof(FoxOptions, bReserved30F) == 0x30F, "options record");
static_assert(offsetof(FoxOptions, bReserved310) == 0x310, "options record");
static_assert(offsetof(FoxOptions, bReserved311) == 0x311, "options record");
static_assert(offsetof(FoxOptions, nWriteMethod) == 0x312, "options record");
static_assert(offsetof(FoxOptions, bEject) == 0x317, "options record");
static_assert(offsetof(FoxOptions, bAutoErase) == 0x318, "options record");
static_assert(offsetof(FoxOptions, bRockRidge) == 0x319, "options record");
static_assert(sizeof(FoxOptions) == 0x31A, "options record");

// A date of the ISO record; bSet 0 means "when burning" (or none).
struct FoxIsoDate {
    uint8_t bSet;
    uint16_t wYear;
    uint8_t bMonth, bDay, bHour, bMinute, bSecond;
    uint8_t reserved[7];
};
static_assert(sizeof(FoxIsoDate) == 15, "ISO date");

// Texts that are FOXSDK_NO_MEDIUM ("BS_NDEF") or empty are left out of the image.
struct FoxIsoInfo {
    wchar_t szVolumeSet[128];
    wchar_t szPublisher[128];
    wchar_t szPreparer[128];
    wchar_t szApplication[128];
    wchar_t szCopyrightFile[37];
    wchar_t szAbstractFile[37];
    wchar_t szBibliographicFile[37];
    wchar_t szSystem[28];
    uint8_t bIsoLevel;      // 1
    int32_t nCharacterSet;  // 1
    uint8_t bFlags[4];      // recorded only
    FoxIsoDate creation;
    FoxIsoDate modification;
    FoxIsoDate expiration;
    FoxIsoDate effective;
};
static_assert(offsetof(FoxIsoInfo, bIsoLevel) == 0x516, "ISO record");
static_assert(offsetof(FoxIsoInfo, nCharacterSet) == 0x517, "ISO record");
static_assert(offsetof(FoxIsoInfo, bFlags) == 0x51B, "ISO record");
static_assert(offsetof(FoxIsoInfo, creation) == 0x51F, "ISO record");
static_assert(offsetof(FoxIsoInfo, modification) == 0x52E, "ISO record");
static_assert(offsetof(FoxIsoInfo, expiration) == 0x53D, "ISO record");
static_assert(offsetof(FoxIsoInfo, effective) == 0x54C, "ISO record");
static_assert(sizeof(FoxIsoInfo) == 0x55B, "ISO record");  // callers rely on 0x54D at least

// AddDir's argument, passed by value.
struct FoxDirEntry {
    const wchar_t* lpszSourceDir;    // folder on the computer
    const wchar_t* lpszDestination;  // folder on the disc, "\" for the root
    const wchar_t* lpszFileMask;     // "*" for every file; '*' and '?' match
    int32_t nAttributeMask;          // hidden (2) and system (4) files only when set here
    uint8_t bRecursive;              // 1: subfolders too
    int32_t nAddMode;                // FOX_ADD_*
};
enum : int32_t {
    FOX_ADD_CONTENTS = 0,  // the folder's contents go into the destination
    FOX_ADD_FOLDER = 2,    // the folder itself, by its name, goes into the destination
};

// Project types of CreateProject: a DVD-Video project puts a root VIDEO_TS in
// DVD-Video order with an empty AUDIO_TS; a data project stores files as they come.
enum : int32_t { FOX_PROJECT_DATA = 2, FOX_PROJECT_DVD_VIDEO = 5 };

#pragma pack(pop)

// Callbacks; `user` is the value given at registration.
typedef void(FOXSDK_CALL* FoxFinalizeEvent)(void* user);
typedef void(FOXSDK_CALL* FoxBurnDoneEvent)(const wchar_t* error, void* user);
typedef void(FOXSDK_CALL* FoxJobDoneEvent)(void* user);
// percent 0..100; the device and cache fill levels; bytes written and total;
// elapsed and estimated remaining seconds.
typedef void(FOXSDK_CALL* FoxProcessEvent)(float percent, float deviceBuffer, float cache, double bytesWritten,
                                           double bytesTotal, int32_t elapsedSeconds, int32_t remainingSeconds,
                                           void* user);
typedef void(FOXSDK_CALL* FoxInfoTextEvent)(const wchar_t* text, int32_t level, void* user);
typedef void(FOXSDK_CALL* FoxStartVerifyEvent)(void* user);
typedef void(FOXSDK_CALL* FoxVerifyFileEvent)(const wchar_t* file, void* user);
typedef void(FOXSDK_CALL* FoxVerifyErrorEvent)(const wchar_t* file, const wchar_t* error, void* user);
typedef void(FOXSDK_CALL* FoxVerifyDoneEvent)(int32_t errors, void* user);
typedef void(FOXSDK_CALL* FoxBurnFileEvent)(const wchar_t* file, void* user);
typedef void(FOXSDK_CALL* FoxEraseDoneEvent)(const wchar_t* error, void* user);

// Info-text levels (InfoText's minimum level filters them).
enum : int32_t { FOX_INFO_DEBUG = 0, FOX_INFO_NOTE = 1, FOX_INFO_WARNING = 2, FOX_INFO_ERROR = 3 };

typedef void* FoxCapsHandle;

FOXSDK_API int32_t FOXSDK_CALL Initialize(const wchar_t* initString, int32_t reserved, int32_t eventsOnOwnThread);
FOXSDK_API int32_t FOXSDK_CALL DeInitialize();
FOXSDK_API int32_t FOXSDK_CALL SetLanguage(const wchar_t* language, const wchar_t* languageFile);
FOXSDK_API int32_t FOXSDK_CALL EnableImageDevice(int32_t enable);
FOXSDK_API int32_t FOXSDK_CALL CreateProject(int32_t projectType, int32_t device);
FOXSDK_API int32_t FOXSDK_CALL GetDevices(FoxDeviceEntry* table, int32_t* count, int32_t writersOnly);
FOXSDK_API int32_t FOXSDK_CALL RescanDevices();
FOXSDK_API int32_t FOXSDK_CALL GetBurnDevice(wchar_t* letter);
FOXSDK_API int32_t FOXSDK_CALL SetBurnDevice(wchar_t letter);
FOXSDK_API int32_t FOXSDK_CALL IsDeviceReady(int32_t device, uint8_t* ready);
FOXSDK_API int32_t FOXSDK_CALL GetDeviceInformation(int32_t device, wchar_t* vendor9, wchar_t* product17,
                                                    wchar_t* revision5);
FOXSDK_API int32_t FOXSDK_CALL GetDeviceCapabilitiesHandle(int32_t device, FoxCapsHandle* handle);
FOXSDK_API int32_t FOXSDK_CALL AnalyseDeviceCapability(FoxCapsHandle handle, uint32_t maskLow, uint32_t maskHigh,
                                                       uint8_t* supported);
FOXSDK_API int32_t FOXSDK_CALL GetMediumInformation(int32_t device, FoxMediumInfo* info);
FOXSDK_API int32_t FOXSDK_CALL GetMaxReadSpeed(int32_t device, int32_t* kbPerSecond);
FOXSDK_API int32_t FOXSDK_CALL GetPossibleBurnSpeeds(int32_t device, FoxSpeedEntry* speeds, int32_t* count);
FOXSDK_API int32_t FOXSDK_CALL ConvertSpeedFromKBPerSec(int32_t kbPerSecond, float* factor);
FOXSDK_API int32_t FOXSDK_CALL SetBurnSpeed(int32_t device, int32_t speed);
FOXSDK_API int32_t FOXSDK_CALL GetOptions(FoxOptions* options);
FOXSDK_API int32_t FOXSDK_CALL SetOptions(const FoxOptions* options);
FOXSDK_API int32_t FOXSDK_CALL GetISOInfoEx(FoxIsoInfo* info);
FOXSDK_API int32_t FOXSDK_CALL SetISOInfoEx(const FoxIsoInfo* info);
FOXSDK_API int32_t FOXSDK_CALL ClearAll();
FOXSDK_API int32_t FOXSDK_CALL AddDir(FoxDirEntry dir);
FOXSDK_API int32_t FOXSDK_CALL Prepare();
FOXSDK_API int32_t FOXSDK_CALL Burn();
FOXSDK_API int32_t FOXSDK_CALL Erase(int32_t quick, int32_t eject);
FOXSDK_API int32_t FOXSDK_CALL Abort();
FOXSDK_API int32_t FOXSDK_CALL GetText(int32_t code, wchar_t* buffer, int32_t* size);
FOXSDK_API int32_t FOXSDK_CALL SaveLogToFile(const wchar_t* path);

FOXSDK_API int32_t FOXSDK_CALL SetFinalizeEventCallback(FoxFinalizeEvent fn, void* user);
FOXSDK_API int32_t FOXSDK_CALL SetBurnDoneEventCallback(FoxBurnDoneEvent fn, void* user);
FOXSDK_API int32_t FOXSDK_CALL SetJobDoneEventCallback(FoxJobDoneEvent fn, void* user);
FOXSDK_API int32_t FOXSDK_CALL SetProcessEventCallback(FoxProcessEvent fn, void* user);
FOXSDK_API int32_t FOXSDK_CALL SetInfoTextEventCallback(FoxInfoTextEvent fn, int32_t minimumLevel, void* user);
FOXSDK_API int32_t FOXSDK_CALL SetStartVerifyEventCallback(FoxStartVerifyEvent fn, void* user);
FOXSDK_API int32_t FOXSDK_CALL SetVerifyFileEventCallback(FoxVerifyFileEvent fn, void* user);
FOXSDK_API int32_t FOXSDK_CALL SetVerifyErrorEventCallback(FoxVerifyErrorEvent fn, void* user);
FOXSDK_API int32_t FOXSDK_CALL SetVerifyDoneEventCallback(FoxVerifyDoneEvent fn, void* user);
FOXSDK_API int32_t FOXSDK_CALL SetBurnFileEventCallback(FoxBurnFileEvent fn, void* user);
FOXSDK_API int32_t FOXSDK_CALL SetEraseDoneEventCallback(FoxEraseDoneEvent fn, void* user);
