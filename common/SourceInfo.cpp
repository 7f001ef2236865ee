/*
 * Turns the encoder's probe of a file into a source item's starting values, and later tells
 * whether the file on disk is still the one probed. SourceIsAsAdded holds a fresh
 * ReadSourceFileState reading against the one in item.sourceState. FillSourceItemFromProbe leaves
 * sourceState alone, so it has to be stored separately for that check to take effect.
 */
#include "common/SourceInfo.h"

#include <cmath>
#include <cstring>

#include "core/EncoderPathAliases.h"

namespace {

// Serves the message text; the comparison uses the raw times. A time that cannot be converted
// gives "?".
CString LocalTimeText(const FILETIME& when)
{
    FILETIME local = {};
    SYSTEMTIME t = {};
    if (!FileTimeToLocalFileTime(&when, &local) || !FileTimeToSystemTime(&local, &t))
        return L"?";
    CString text;
    text.Format(L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

}  // namespace

SourceFileState ReadSourceFileState(const CString& path)
{
    SourceFileState state;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(ExtendedLengthPath(path), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return state;
    state.bKnown = true;
    // The cast comes before the shift, as shifting a 32-bit DWORD by 32 is undefined; high 1 and
    // low 5 give 4294967301.
    state.nBytes = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    state.ftWritten = data.ftLastWriteTime;
    return state;
}

bool SourceIsAsAdded(const struCSourceInfo& item, CString* why)
{
    const SourceFileState& added = item.sourceState;
    if (!added.bKnown)
        return true;
    const SourceFileState now = ReadSourceFileState(item.strSourceFile);
    // From here on `why` must point to a string: it is written before each false return and left
    // alone on true.
    if (!now.bKnown) {
        why->Format(L"is no longer there (it was %.2f s long when it was added)", item.dDuration);
        return false;
    }
    // Any difference counts, an older write time as much as a newer one.
    if (now.nBytes == added.nBytes && CompareFileTime(&now.ftWritten, &added.ftWritten) == 0)
        return true;
    why->Format(
        L"changed after it was added: it held %I64d bytes written %s and was %.2f s long, "
        L"and now holds %I64d bytes written %s; add it again to convert what it holds now",
        added.nBytes, (const wchar_t*)LocalTimeText(added.ftWritten), item.dDuration, now.nBytes,
        (const wchar_t*)LocalTimeText(now.ftWritten));
    return false;
}

float FixWmvFrameRate(float fps)
{
    const float film = 23.976024f;  // 24000/1001
    const float ntsc = 29.97003f;   // 30000/1001
    // 24 becomes 23.976 and 30 becomes 29.97; 15 or 60 is near none of the three and ends as
    // 23.976.
    if (std::fabs(fps - film) < 1)
        return film;
    if (std::fabs(fps - 25.0f) < 1)
        return 25.0f;
    if (std::fabs(fps - ntsc) < 1)
        return ntsc;
    return film;
}

void FillSourceItemFromProbe(struCSourceInfo& item, const CString& path, const ProxyMediaInfoBody& info,
                             const CString& outputPath, const CString& fontFile, const CString& readyText)
{
    item.strSourceFile = path;
    item.strOutputFile = outputPath;
    item.strStatus = readyText;

    std::memcpy(item.szVideoCodec, info.szVideoCodec, sizeof(item.szVideoCodec));
    // The copied text may fill the whole array, and the strcmp calls below need a terminator.
    item.szVideoCodec[sizeof(item.szVideoCodec) - 1] = 0;
    std::memcpy(item.szAudioCodec, info.szAudioCodec, sizeof(item.szAudioCodec));
    item.szAudioCodec[sizeof(item.szAudioCodec) - 1] = 0;

    item.nFileFMT = info.nFileFormat;
    item.fFps = info.fFrameRate;
    if (item.nFileFMT == 29 && std::strcmp(item.szVideoCodec, "wmvvc1dmo") == 0)
        item.fFps = FixWmvFrameRate(item.fFps);
    item.nPreviewFlag = info.nPreviewFlag;
    if (item.nFileFMT == 35 && std::strcmp(item.szVideoCodec, "ffvc1") == 0)
        item.nPreviewFlag = 0;

    item.dDuration = info.dDuration;
    item.dDecodeLength = info.dDuration;
    item.dStartTime = info.fStartTime;
    item.dEndTime = info.fStartTime + info.dDuration;
    item.nWidth = info.nWidth;
    item.nHeight = info.nHeight;
    item.fAspect = info.fAspect;
    // An aspect this near zero counts as not given and comes from the frame size: 720 x 576 gives
    // 1.25.
    if (std::fabs(item.fAspect) < 0.1f)
        item.fAspect = item.nHeight != 0 ? static_cast<float>(item.nWidth) / item.nHeight : 0.0f;
    item.fProbeExtra = info.fProbeExtra;

    item.bEnableCut = 0;
    item.bChecked = 1;
    item.nPercent = 0;
    item.nFrames = 0;
    item.bEnableCrop = 0;
    item.isCroped = 0;
    item.rcCrop = RECT{0, 0, item.nWidth, item.nHeight};
    item.bSubtitle = 0;
    item.szSubtitleFile[0] = 0;
    // wcsncpy adds no terminator when the path has 259 characters or more, so the last element is
    // set by hand.
    wcsncpy(item.szSubtitleFont, fontFile, 259);
    item.szSubtitleFont[259] = 0;
    item.nSubTransparency = 20;
    item.nSubSize = 10;
    // A COLORREF keeps blue in its high byte, so this is pure blue.
    item.crSubColor = 0xFF0000;
    item.bWatermark = 0;
    item.nOverlayWidth = 0;
    item.nOverlayHeight = 0;

    // The item holds at most 256 stream ids, and a file always has one
    // stream to choose, even when the probe found none.
    int streams = info.nAudioStreams;
    if (streams > PROXY_MAX_AUDIO_IDS)
        streams = PROXY_MAX_AUDIO_IDS;
    int defaultStream = info.nDefaultAudioStream;
    if (streams <= 0) {
        streams = 1;
        defaultStream = 0;
    }
    // Checked after the cap: with 300 streams cut to 256, a default of 280 becomes 0.
    if (defaultStream < 0 || defaultStream >= streams)
        defaultStream = 0;
    item.nAudioStreams = streams;
    item.nDefaultStream = defaultStream;
    item.nSelectedStream = defaultStream;
    for (int i = 0; i < PROXY_MAX_AUDIO_IDS && i < 256; ++i)
        item.arrAudioStreamId[i] = info.nAudioStreamIds[i];
    // Tests the probe's own count, since streams is at least 1 by now, and follows the loop, which
    // would overwrite the -1.
    if (info.nAudioStreams <= 0)
        item.arrAudioStreamId[0] = -1;

    std::memcpy(&item.mediaInfo, &info.detail, sizeof(item.mediaInfo));
}

bool ListsPicture(const struCSourceInfo& item)
{
    return item.nWidth > 0 && item.nHeight > 0;
}

bool ListsSound(const struCSourceInfo& item)
{
    return item.szAudioCodec[0] != 0;
}
