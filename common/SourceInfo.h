// One source item: a video file the user added, with everything the program
// learned about it and every edit made to it. Owned by the main dialog's
// source list, one heap object per item.
#pragma once

#include <windows.h>

#include <vector>

#include "core/CommonImageData.h"
#include "core/CommonTextData.h"
#include "core/LanguageIds.h"
#include "external/wire/ProxyCommand.h"
#include "framework/str.h"

// A text of the probe's detail block, which may come without a terminator.
template <size_t N>
CString DetailText(const WireChar (&text)[N])
{
    size_t n = 0;
    while (n < N && text[n] != 0)
        ++n;
    return CString(reinterpret_cast<const wchar_t*>(text), static_cast<int>(n));
}

// Which file a path names: what stays when the file is renamed, and differs
// for another file put under the same name.
struct FileIdentity {
    DWORD dwVolume = 0;
    ULONGLONG nIndex = 0;
    bool operator==(const FileIdentity& other) const { return dwVolume == other.dwVolume && nIndex == other.nIndex; }
};

// A file the encoder made for an item's task, as its replies told it.
struct TaskOutputFile {
    CString strPath;
    int nState = PROXY_OUTPUT_CREATED;  // ProxyOutputFileState
    long long nBytes = 0;               // once written whole
    FileIdentity identity;              // the file that was there when the encoder said it made it
};

// A file that was in the output's folder when a task was handed out.
struct FileBeforeTask {
    CString strName;  // without the folder
    FileIdentity identity;
};

// What the program knew when it handed an item's task out: the output name
// it gave, and the files then in that name's folder, none of which the task
// can have made.
struct TaskHandOut {
    CString strOutput;  // full; empty while no task was handed out
    std::vector<FileBeforeTask> arrFilesBefore;
};

// The source file as it was when it was added and probed.
struct SourceFileState {
    bool bKnown = false;
    long long nBytes = 0;
    FILETIME ftWritten = {};
};

struct struCSourceInfo {
    // Strings and overlay lists start empty and every other field at zero;
    // adding the file fills them in.
    struCSourceInfo() = default;
    struCSourceInfo(const struCSourceInfo&) = delete;
    struCSourceInfo& operator=(const struCSourceInfo&) = delete;

    CString strSourceFile;
    CString strOutputFile;
    float fFps = 0;
    int bEnableCut = 0;
    double dDuration = 0;      // seconds
    double dDecodeLength = 0;  // seconds to convert
    double dStartTime = 0;     // trim start, seconds
    double dEndTime = 0;       // trim end, seconds
    int nWidth = 0;            // source frame size
    int nHeight = 0;
    int nOutputWidth = 0;  // of the last convert command
    int nOutputHeight = 0;
    CString strStatus;
    int nStatusKey = kMainReady;  // language key of a fixed status text; 0 while it shows progress
    CString strMediaInfoNote;
    float fAspect = 0;
    int nFileFMT = 0;
    float fProbeExtra = 0;
    int bChecked = 0;
    int nPercent = 0;
    int nFrames = 0;
    int nPreviewFlag = 0;
    int bEnableCrop = 0;
    int isCroped = 0;  // the crop differs from the full frame
    RECT rcCrop = {};  // source pixels: left, top, right, bottom
    int bSubtitle = 0;
    wchar_t szSubtitleFile[260] = {};
    wchar_t szSubtitleFont[260] = {};
    int nSubTransparency = 0;  // 0 to 180
    int nSubSize = 0;
    COLORREF crSubColor = 0;
    int nStartClock = 0;
    CCommonTextDataList arrTextData;    // caption overlays, model units
    CCommonImageDataList arrImageData;  // picture overlays, model units
    int bWatermark = 0;                 // overlays on
    CString strWatermarkFile;           // the running task's overlay pixel file
    int nOverlayWidth = 0;              // the overlay model's space: the editor's
    int nOverlayHeight = 0;             // background picture size
    int nAudioStreams = 0;
    int nDefaultStream = 0;
    int nSelectedStream = 0;
    int arrAudioStreamId[256] = {};
    char szVideoCodec[100] = {};
    char szAudioCodec[100] = {};
    ProxyMediaDetail mediaInfo = {};  // the probe's detail block, kept whole
    // The files of the item's running or last task, in the order they were made.
    std::vector<TaskOutputFile> arrTaskFiles;
    TaskHandOut handOut;  // of the running or last task
    SourceFileState sourceState;
    // Why the item's last task failed, in the log's words; empty when it did not.
    CString strFailReason;
};

// Whether the probe listed a picture of the source (it gives a size only to
// a picture it found), and a sound (it names the codec of the one it would
// convert).
bool ListsPicture(const struCSourceInfo& item);
bool ListsSound(const struCSourceInfo& item);

// The frame rate stored for a WMV file the encoder reads through its VC-1
// DirectShow path (format 29, codec "wmvvc1dmo"): the nearest of the three
// broadcast rates within one frame per second, else 23.976.
float FixWmvFrameRate(float fps);

// The source file's length and last write, as they are now; bKnown false
// when the file cannot be read.
SourceFileState ReadSourceFileState(const CString& path);

// Whether the item's source is still the file that was added: its length and
// last write as they were when it was probed. A source replaced or cut since
// would be converted as whatever is there, with the length, streams and sizes
// of the file that was probed. `why` says what changed, to follow the file's
// name ("is no longer there ..."). An item whose state was never read passes.
bool SourceIsAsAdded(const struCSourceInfo& item, CString* why);

// Fills a new item from the encoder's probe of `path`: the probe's values,
// the defaults of an unedited item, the status text and the output path
// (which the caller makes unique). Counts the probe gives are kept within what
// the item holds. `fontFile` is the settings' subtitle font.
void FillSourceItemFromProbe(struCSourceInfo& item, const CString& path, const ProxyMediaInfoBody& info,
                             const CString& outputPath, const CString& fontFile, const CString& readyText);
