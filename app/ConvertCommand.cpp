#include "app/ConvertCommand.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "app/ItemInformation.h"
#include "app/OverlayRenderer.h"
#include "common/SourceInfo.h"
#include "core/AVOutputProfile.h"
#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/Utility.h"

namespace {

const wchar_t kOriginal[] = L"Original";
const wchar_t kKeepAspect[] = L"Keep original aspect rate";
// The forced display ratios, as single-precision values.
const float kRatio16x9 = 1.7777778f;
const float kRatio4x3 = 1.3333334f;
// A trimmed start is moved back by this much, so that the first kept frame is
// decoded from a key frame before it.
const float kTrimLeadIn = 0.3f;
const int kSourcePathBytes = PROXY_SOURCE_SLOT_BYTES - 2;  // at most 259 characters

struct Size {
    int w = 0;
    int h = 0;
};

// Truncation toward zero; a value no int can hold (a division by a tiny
// number) gives 0 rather than undefined behaviour.
int Truncate(double value)
{
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    return static_cast<int>(value);
}

int Ceil4(int value)
{
    return value <= 0 ? value : (value + 3) / 4 * 4;
}

Size Ceil4(Size size)
{
    return {Ceil4(size.w), Ceil4(size.h)};
}

// A size text "<width>x<height>", each side read as _wtoi reads it.
Size ParseSizeText(const CString& text)
{
    const int x = text.Find(L'x');
    if (x < 0)
        return {_wtoi(text), 0};
    return {_wtoi(text.Left(x)), _wtoi(text.Mid(x + 1))};
}

// The probe's aspect, when it is one the size rules can use.
bool UsableAspect(float aspect)
{
    return aspect > 0.1f && aspect < 10.0f;
}

// The frame as it is shown: one side stretched to the probe's aspect when
// that differs from the pixel ratio by more than 0.01.
Size DisplaySize(int width, int height, float aspect)
{
    Size display{width, height};
    if (width <= 0 || height <= 0 || !UsableAspect(aspect))
        return display;
    const double a = aspect;
    const double r = static_cast<double>(width) / height;
    if (r >= a - 0.01 && r <= a + 0.01)
        return display;
    if (a < r)
        display.h = Truncate(width / a);
    else
        display.w = Truncate(a * height);
    return display;
}

// The crop rectangle as it is shown, each side rounded up to a multiple of 4.
Size CropDisplaySize(int cropWidth, int cropHeight, int width, int height, float aspect)
{
    Size display{cropWidth, cropHeight};
    if (width > 0 && height > 0 && UsableAspect(aspect)) {
        const double a = aspect;
        const double r = static_cast<double>(width) / height;
        if (a < r)
            display.h = Truncate(((r - a) / r + 1.0) * cropHeight);
        else
            display.w = Truncate(((a - r) / r + 1.0) * cropWidth);
    }
    return Ceil4(display);
}

// The picture scaled to fill the frame on one side and keep its shape.
Size Fit(Size picture, Size frame)
{
    if (picture.w <= 0 || picture.h <= 0 || frame.w <= 0 || frame.h <= 0)
        return frame;
    const double frameRatio = static_cast<double>(frame.w) / frame.h;
    const double pictureRatio = static_cast<double>(picture.w) / picture.h;
    if (frameRatio > pictureRatio)
        return {Truncate(static_cast<double>(frame.h) * picture.w / picture.h), frame.h};
    return {frame.w, Truncate(static_cast<double>(frame.w) * picture.h / picture.w)};
}

// The picture as a screen of display ratio `ratio` shows it in the frame.
Size ForceRatio(double ratio, Size picture, Size frame)
{
    if (picture.w <= 0 || picture.h <= 0)
        return frame;
    const double q = static_cast<double>(picture.w) / picture.h;
    if (ratio > q)
        return {Truncate(q * frame.w / ratio), frame.h};
    return {frame.w, Truncate(ratio * frame.h / q)};
}

struct SizeDecision {
    CString picture;  // the picture inside the frame
    CString frame;    // the frame, or "Original"
    CString crop;     // "w:h:left:top", or empty
    Size output;
};

CString SizeText(Size size)
{
    CString text;
    text.Format(L"%dx%d", size.w, size.h);
    return text;
}

// Whether the item's crop can be used: a non-empty rectangle inside the frame
// (when the frame is known). Anything else converts the whole frame.
bool UsableCrop(const struCSourceInfo& item)
{
    if (!item.isCroped)
        return false;
    const RECT& rc = item.rcCrop;
    bool usable = rc.right > rc.left && rc.bottom > rc.top && rc.left >= 0 && rc.top >= 0;
    if (usable && item.nWidth > 0 && item.nHeight > 0)
        usable = rc.right <= item.nWidth && rc.bottom <= item.nHeight;
    if (!usable) {
        Log(1, L"[error] Crop %d,%d,%d,%d of %s lies outside its %dx%d frame; the whole frame is converted.\n",
            static_cast<int>(rc.left), static_cast<int>(rc.top), static_cast<int>(rc.right),
            static_cast<int>(rc.bottom), static_cast<LPCWSTR>(item.strSourceFile), item.nWidth, item.nHeight);
    }
    return usable;
}

SizeDecision DecideSizes(const struCSourceInfo& item, const AVOutputProfile& profile, const AppSettings& settings)
{
    const CString& sizeText = profile.video_size.current.value;
    const CString& aspectText = profile.aspectrate.current.value;
    const bool original = sizeText.Compare(kOriginal) == 0;
    const bool cropped = UsableCrop(item);
    const int width = item.nWidth;
    const int height = item.nHeight;
    const Size source{width, height};
    const Size display = DisplaySize(width, height, item.fAspect);
    const int cropWidth = static_cast<int>(item.rcCrop.right - item.rcCrop.left);
    const int cropHeight = static_cast<int>(item.rcCrop.bottom - item.rcCrop.top);
    const Size cropDisplay = cropped ? CropDisplaySize(cropWidth, cropHeight, width, height, item.fAspect) : Size{};

    SizeDecision d;
    bool withCrop = cropped;
    if (settings.nVideoAspect != 0) {
        if (original) {
            // Zoom to full screen at the source's own size.
            const Size size = cropped ? cropDisplay : display;
            d.picture = d.frame = SizeText(size);
            d.output = size;
        } else {
            d.picture = d.frame = sizeText;
            d.output = ParseSizeText(sizeText);
        }
    } else if (profile.list_index >= 300) {
        // Sound profiles: the frame is irrelevant, so it is left as it is.
        d.picture = SizeText(source);
        d.frame = kOriginal;
        d.output = source;
        withCrop = false;
    } else if (original && !cropped && aspectText.Compare(kKeepAspect) == 0) {
        Size picture = Ceil4(Fit(display, source));
        picture.w = std::min(picture.w, width);
        picture.h = std::min(picture.h, height);
        d.picture = SizeText(picture);
        d.frame = SizeText(source);
        d.output = source;
    } else {
        const Size frame = !original ? ParseSizeText(sizeText) : (cropped ? cropDisplay : source);
        const Size picture0 = cropped ? cropDisplay : display;
        Size picture;
        if (aspectText.Compare(L"16:9") == 0) {
            picture = ForceRatio(kRatio16x9, picture0, frame);
        } else if (aspectText.Compare(L"4:3") == 0) {
            picture = ForceRatio(kRatio4x3, picture0, frame);
        } else {
            // "Keep original aspect rate", and any text that names no ratio:
            // forcing a ratio of 0 would give a picture of no height.
            if (aspectText.Compare(kKeepAspect) != 0)
                Log(1, L"[error] Unknown aspect \"%s\" of profile %d; the original aspect is kept.\n",
                    static_cast<LPCWSTR>(aspectText), profile.list_index);
            picture = Fit(picture0, frame);
        }
        d.picture = SizeText(Ceil4(picture));
        d.frame = SizeText(frame);
        d.output = frame;
    }
    if (withCrop)
        d.crop.Format(L"%d:%d:%d:%d", cropWidth, cropHeight, static_cast<int>(item.rcCrop.left),
                      static_cast<int>(item.rcCrop.top));
    return d;
}

// Copies a text into a fixed field; a text that does not fit is an error,
// because a cut path or value would name something else.
template <size_t N>
bool PutText(WireChar (&field)[N], const wchar_t* text, const wchar_t* what, CString& error)
{
    const size_t length = wcslen(text);
    if (length >= N) {
        error.Format(L"%s is too long for the encoder (%d characters, at most %d): %s", what, static_cast<int>(length),
                     static_cast<int>(N - 1), text);
        return false;
    }
    memcpy(field, text, (length + 1) * sizeof(WireChar));
    return true;
}

// Free text (the tags): cut to the field.
template <size_t N>
void PutTextCut(WireChar (&field)[N], const wchar_t* text)
{
    lstrcpynW(field, text, static_cast<int>(N));
}

// A source path in the ANSI code page, which is how the encoder takes it.
bool PutSourcePath(char* slot, const CString& path, CString& error)
{
    if (path.IsEmpty()) {
        error = L"A source path is empty.";
        return false;
    }
    const CStringA ansi = VelmWideCharToMultiByte(path);
    if (CString(static_cast<const char*>(ansi)).Compare(path) != 0) {
        error.Format(
            L"The source path cannot be passed to the encoder: it has characters outside the system's "
            L"code page: %s",
            static_cast<LPCWSTR>(path));
        return false;
    }
    if (ansi.GetLength() > kSourcePathBytes) {
        error.Format(L"The source path is too long for the encoder (at most %d characters): %s", kSourcePathBytes,
                     static_cast<LPCWSTR>(path));
        return false;
    }
    memcpy(slot, static_cast<const char*>(ansi), static_cast<size_t>(ansi.GetLength()) + 1);
    return true;
}

template <size_t N>
void PutCodecName(char (&field)[N], const char* name)
{
    const size_t length = strnlen(name, N - 1);
    memcpy(field, name, length);
    field[length] = '\0';
}

int SplitSeconds(int option)
{
    switch (option) {
    case 1: return 600;
    case 2: return 1200;
    case 3: return 2400;
    default: return 0;
    }
}

// The profile texts, paths and values that can be refused; no side effects
// beyond the record.
bool FillFields(ProxyConvertBody& c, struCSourceInfo& item, const std::vector<CString>& combinePaths,
                const CString& sourcePath, const AVOutputProfile& profile, const AppSettings& settings, CString& error)
{
    if (settings.bCombine) {
        if (combinePaths.empty() || combinePaths.size() > static_cast<size_t>(PROXY_SOURCE_SLOTS)) {
            error.Format(L"A combined task takes 1 to %d files, not %d.", PROXY_SOURCE_SLOTS,
                         static_cast<int>(combinePaths.size()));
            return false;
        }
        for (size_t i = 0; i < combinePaths.size(); ++i) {
            if (!PutSourcePath(c.szSourceFiles[i], combinePaths[i], error))
                return false;
        }
    } else {
        // The encoder would fail it in words that differ from one format to
        // the next: it fails here, in the words its row has shown since it
        // was listed.
        error = NoPictureReason(item, &profile);
        if (!error.IsEmpty() || !PutSourcePath(c.szSourceFiles[0], sourcePath, error))
            return false;
    }

    if (item.strOutputFile.IsEmpty()) {
        error = L"The output path is empty.";
        return false;
    }
    if (!PutText(c.szOutputFile, item.strOutputFile, L"The output path", error) ||
        !PutText(c.szFormat, profile.format, L"The profile's format", error) ||
        !PutText(c.szVideoCodec, profile.video_codec.current.value, L"The video codec", error) ||
        !PutText(c.szVideoBitrate, profile.video_bitrate.current.value, L"The video bit rate", error) ||
        !PutText(c.szAspect, profile.aspectrate.current.value, L"The aspect", error) ||
        !PutText(c.szFrameRate, profile.framerate.current.value, L"The frame rate", error) ||
        !PutText(c.szAudioCodec, profile.audio_codec.current.value, L"The audio codec", error) ||
        !PutText(c.szAudioBitrate, profile.audio_bitrate.current.value, L"The audio bit rate", error) ||
        !PutText(c.szSampleRate, profile.samplerate.current.value, L"The sample rate", error) ||
        !PutText(c.szChannels, profile.channel.current.value, L"The channels", error) ||
        !PutText(c.szOutputFolder, settings.szOutputFolder, L"The output folder", error))
        return false;

    const SizeDecision sizes = DecideSizes(item, profile, settings);
    if (!PutText(c.szPictureSize, sizes.picture, L"The picture size", error) ||
        !PutText(c.szFrameSize, sizes.frame, L"The frame size", error) ||
        !PutText(c.szCrop, sizes.crop, L"The crop", error))
        return false;
    c.nOutputWidth = sizes.output.w;
    c.nOutputHeight = sizes.output.h;

    if (item.bSubtitle) {
        if (!PutText(c.szSubtitleFile, item.szSubtitleFile, L"The subtitle path", error) ||
            !PutText(c.szSubtitleFont, item.szSubtitleFont, L"The subtitle font path", error))
            return false;
        CString text;
        text.Format(L"%d", item.nSubTransparency);
        PutTextCut(c.szSubTransparency, text);
        text.Format(L"%d", item.nSubSize + 6);
        PutTextCut(c.szSubSize, text);
        text.Format(L"%02x%02x%02x00", GetRValue(item.crSubColor), GetGValue(item.crSubColor),
                    GetBValue(item.crSubColor));
        PutTextCut(c.szSubColor, text);
        Log(0, L"nSubSize:%d, ps->nHeight:%d, fontSize:%d\n", item.nSubSize, item.nHeight, item.nSubSize + 6);
    }
    return true;
}

void FillValues(ProxyConvertBody& c, const struCSourceInfo& item, const AVOutputProfile& profile,
                const AppSettings& settings)
{
    PutTextCut(c.szMaker, L"Velm");
    PutTextCut(c.szId3Author, settings.szID3Author);
    PutTextCut(c.szId3Album, settings.szID3Album);
    PutTextCut(c.szId3Genre, settings.szID3Genre);
    PutTextCut(c.szId3Year, settings.szID3Year);
    PutTextCut(c.szId3Comment, settings.szID3Comment);
    PutTextCut(c.szId3Track, settings.szID3Track);

    c.nTvMode = profile.tvmode.current.list_index;
    c.fVolume = profile.volume;
    c.nConstantOne = 1;
    c.nProfileId = profile.list_index;
    c.nFileFormat = item.nFileFMT;
    c.fProbeExtra = item.fProbeExtra;
    c.bSplitVob = settings.bSplitVob ? 1 : 0;
    c.bDeinterlace = settings.bDeinterlace ? 1 : 0;
    // Flag and length agree: an option the program does not know splits
    // nothing.
    c.nSplitSeconds = SplitSeconds(settings.nSplitOption);
    c.bSplit = c.nSplitSeconds != 0 ? 1 : 0;

    c.dLength = item.dEndTime - item.dStartTime;
    if (item.bEnableCut) {
        c.dEnd = item.dEndTime;
        c.dStart = item.dStartTime;
        if (item.dStartTime > kTrimLeadIn) {
            c.dStart = item.dStartTime - kTrimLeadIn;
            c.dLength = item.dEndTime - item.dStartTime + kTrimLeadIn;
        }
    }

    c.nThreads = std::max(AppSettings::kMinThreads, std::min(settings.nMultiThread, AppSettings::kMaxThreads));
    c.nFileFormat2 = item.nFileFMT;

    c.nAudioStreamId = -1;
    if (item.nSelectedStream != item.nDefaultStream) {
        const int count = std::min(item.nAudioStreams, PROXY_MAX_AUDIO_IDS);
        if (item.nSelectedStream >= 0 && item.nSelectedStream < count) {
            c.nAudioStreamId = item.arrAudioStreamId[item.nSelectedStream];
        } else {
            Log(1, L"[error] Audio track %d of %s does not exist (%d tracks); the default track is converted.\n",
                item.nSelectedStream, static_cast<LPCWSTR>(item.strSourceFile), item.nAudioStreams);
        }
    }
    c.fFps = item.fFps;
    PutCodecName(c.szSrcVideoCodec, item.szVideoCodec);
    PutCodecName(c.szSrcAudioCodec, item.szAudioCodec);
}

// Where the encoder puts the picture inside the output frame: centred, its
// sides and offsets even, never larger than the frame. The whole frame when
// the picture size cannot be read.
RECT PictureRectangle(const ProxyConvertBody& c)
{
    const int ow = c.nOutputWidth;
    const int oh = c.nOutputHeight;
    const RECT whole = {0, 0, ow, oh};
    WireChar text[30];
    memcpy(text, c.szPictureSize, sizeof text);
    text[29] = 0;
    const Size picture = ParseSizeText(CString(text));
    int pw = picture.w & ~1;
    int ph = picture.h & ~1;
    if (pw <= 0 || ph <= 0 || ow <= 0 || oh <= 0)
        return whole;
    pw = std::min(pw, ow);
    ph = std::min(ph, oh);
    const int x = ((ow - pw) / 2) & ~1;
    const int y = ((oh - ph) / 2) & ~1;
    return RECT{x, y, x + pw, y + ph};
}

// Renders the overlays when they are on. A render that fails, or a file name
// the record cannot hold, sends no overlay: the task converts without it
// rather than naming a missing or partial file.
void FillOverlay(ProxyConvertBody& c, struCSourceInfo& item, const OverlayRenderFn& renderOverlay)
{
    if (!item.bWatermark) {
        // A name from an earlier task must not be taken for this task's file.
        item.strWatermarkFile.Empty();
        return;
    }
    // The overlay is cut like the video: whenever the crop reaches the
    // encoder. It lies over the picture, not over bars around it.
    const BOOL applyCrop = c.szCrop[0] != 0 ? TRUE : FALSE;
    const RECT picture = PictureRectangle(c);
    const BOOL rendered =
        renderOverlay ? renderOverlay(item, c.nOutputWidth, c.nOutputHeight, applyCrop, picture) : FALSE;
    if (!rendered || item.strWatermarkFile.IsEmpty()) {
        Log(1, L"[error] The overlays of %s could not be rendered; it is converted without them.\n",
            static_cast<LPCWSTR>(item.strSourceFile));
        item.strWatermarkFile.Empty();
        return;
    }
    CString error;
    if (!PutText(c.szOverlayFile, item.strWatermarkFile, L"The overlay file", error)) {
        Log(1, L"[error] %s; %s is converted without its overlays.\n", static_cast<LPCWSTR>(error),
            static_cast<LPCWSTR>(item.strSourceFile));
        ::DeleteFileW(item.strWatermarkFile);
        item.strWatermarkFile.Empty();
        return;
    }
    c.nOverlayHeight = c.nOutputHeight;
}

}  // namespace

OverlayRenderFn RealOverlayRenderer()
{
    return [](struCSourceInfo& item, int outputWidth, int outputHeight, BOOL applyCrop, const RECT& picture) {
        return RenderOverlayImage(&item, outputWidth, outputHeight, applyCrop, &picture);
    };
}

bool FillConvertCommand(ProxyCommand& record, struCSourceInfo& item, const std::vector<CString>& combinePaths,
                        const AVOutputProfile& profile, const AppSettings& settings,
                        const OverlayRenderFn& renderOverlay, CString* error, const CString* sourcePath)
{
    memset(&record, 0, sizeof record);
    record.nEventType = PROXY_CMD_CONVERT;
    item.nStartClock = static_cast<int>(clock());

    ProxyConvertBody& c = record.convert;
    CString reason;
    if (!FillFields(c, item, combinePaths, sourcePath != nullptr ? *sourcePath : item.strSourceFile, profile, settings,
                    reason)) {
        Log(1, L"[error] No convert command for %s: %s\n", static_cast<LPCWSTR>(item.strSourceFile),
            static_cast<LPCWSTR>(reason));
        memset(&record, 0, sizeof record);
        if (error != nullptr)
            *error = reason;
        return false;
    }
    item.nOutputWidth = c.nOutputWidth;
    item.nOutputHeight = c.nOutputHeight;
    FillValues(c, item, profile, settings);
    FillOverlay(c, item, renderOverlay);
    if (error != nullptr)
        error->Empty();
    return true;
}
