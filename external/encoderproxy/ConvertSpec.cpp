/*
 * Reads a convert command into a ConvertSpec, refusing what cannot be served with a reason in
 * plain words. It applies the same checks in the same order as ReadConvertJob, so a rule changed
 * in one has to be changed in the other if they are to agree. The table rows found for the format
 * and codecs settle which streams there will be, and the picture and sound settings after them
 * depend on that. The spec must start out fresh, since lists are appended to and skipped settings
 * keep what it held.
 */
#include "external/encoderproxy/ConvertSpec.h"

#include <cstdlib>

#include "external/encoderproxy/ProfileValues.h"
#include "external/encoderproxy/Text.h"

namespace {

// Takes the field by reference to its array, which keeps the length that a plain pointer would
// lose.
template <int N>
std::string Field(const WireChar (&field)[N])
{
    return WideToUtf8(field, N);
}

// Callers pass arrays of MAX_PATH characters; a smaller one could be overrun, as the size is fixed
// here.
template <int N>
void WideField(WCHAR* out, const WireChar (&field)[N])
{
    CopyFixedWide(out, MAX_PATH, field, N);
}

}  // namespace

bool ReadConvertSpec(const ProxyConvertBody& body, ConvertSpec* spec, std::string* reason)
{
    for (int slot = 0; slot < PROXY_SOURCE_SLOTS; ++slot) {
        const char* ansi = body.szSourceFiles[slot];
        if (!ansi[0])
            continue;
        // The extra zeroed element ends the string when a name uses every byte of its slot, since
        // the conversion below is given a length and writes no terminator itself.
        WCHAR wide[PROXY_SOURCE_SLOT_BYTES + 1] = {0};
        int length = 0;
        // The bound is tested before the byte is read, so a full slot is never read past its end.
        while (length < PROXY_SOURCE_SLOT_BYTES && ansi[length])
            ++length;
        MultiByteToWideChar(CP_ACP, 0, ansi, length, wide, PROXY_SOURCE_SLOT_BYTES);
        spec->inputs.push_back(FfmpegPath(wide));
        spec->inputNames.push_back(WideToUtf8(wide));
    }
    // Tested after the loop, as one filled slot anywhere is enough.
    if (spec->inputs.empty()) {
        *reason = "the command names no source file";
        return false;
    }
    WideField(spec->outputFile, body.szOutputFile);
    if (!spec->outputFile[0]) {
        *reason = "the command names no output file";
        return false;
    }
    spec->outputPath = FfmpegPath(spec->outputFile);
    spec->outputName = WideToUtf8(spec->outputFile);

    spec->formatText = Field(body.szFormat);
    spec->videoText = Field(body.szVideoCodec);
    spec->audioText = Field(body.szAudioCodec);
    // The row found stays in the table; the spec holds only a pointer to it, which remains valid
    // because the rows are static.
    spec->container = FindContainer(spec->formatText);
    if (!spec->container) {
        *reason = "the output format \"" + spec->formatText + "\" is not in the codec table";
        return false;
    }
    const CodecFormat* video = FindCodec(MediaKind::Video, spec->videoText);
    if (!video) {
        *reason = "the video codec \"" + spec->videoText + "\" is not in the codec table";
        return false;
    }
    const CodecFormat* audio = FindCodec(MediaKind::Audio, spec->audioText);
    if (!audio) {
        *reason = "the audio codec \"" + spec->audioText + "\" is not in the codec table";
        return false;
    }
    // A null pointer is how the rest of the reading knows a stream is absent. An audio-only
    // container such as WMA gives a null video whatever codec the profile names.
    spec->video = IsNoStream(*video) || spec->container->audioOnly ? nullptr : video;
    spec->audio = IsNoStream(*audio) ? nullptr : audio;
    // This can follow from two valid texts: an MP3 container with a video codec and audio "None"
    // has nothing left to write.
    if (!spec->video && !spec->audio) {
        *reason = "the profile asks for neither video nor audio";
        return false;
    }

    spec->outWidth = body.nOutputWidth;
    spec->outHeight = body.nOutputHeight;
    if (spec->video) {
        int w = 0, h = 0;
        // One missing side is enough to replace both: 640 by 0 with a frame size text of 720x576
        // becomes 720 by 576, so the two sides come from one source.
        if (spec->outWidth <= 0 || spec->outHeight <= 0) {
            // "Original" frames still carry the size; a zero one takes the picture's.
            if (ParseSize(Field(body.szFrameSize), &w, &h) || ParseSize(Field(body.szPictureSize), &w, &h)) {
                spec->outWidth = w;
                spec->outHeight = h;
            }
        }
        // The message quotes the command's own numbers, which may differ from a size taken from
        // the texts above.
        if (spec->outWidth <= 0 || spec->outHeight <= 0 || spec->outWidth > 8192 || spec->outHeight > 8192) {
            *reason = FormatUtf8("the output size %dx%d makes no picture", body.nOutputWidth, body.nOutputHeight);
            return false;
        }
        // Read again even when this text already supplied the frame size: here it sets the picture
        // placed inside the frame.
        if (ParseSize(Field(body.szPictureSize), &w, &h)) {
            spec->picWidth = w;
            spec->picHeight = h;
        }
        spec->crop = ParseCrop(Field(body.szCrop), &spec->cropWidth, &spec->cropHeight, &spec->cropLeft, &spec->cropTop);
        spec->frameAspect = ParseAspect(Field(body.szAspect));
        spec->fixedRate = ParseFrameRate(Field(body.szFrameRate), &spec->rateNum, &spec->rateDen);
        spec->videoBitrate = ParseBitrate(Field(body.szVideoBitrate));
        spec->deinterlace = body.bDeinterlace != 0;
    }
    spec->sourceFps = body.fFps > 0 && body.fFps < 240 ? body.fFps : 0;
    if (spec->audio) {
        spec->audioBitrate = ParseBitrate(Field(body.szAudioBitrate));
        spec->sampleRate = ParseSampleRate(Field(body.szSampleRate));
        spec->channels = ParseChannels(Field(body.szChannels));
        if (body.fVolume >= 0 && body.fVolume < 10000)
            spec->volume = body.fVolume / 100.0;
    }
    // Held to 0 through 16: -1 becomes 0 and 64 becomes 16.
    spec->threads = body.nThreads < 0 ? 0 : body.nThreads > 16 ? 16 : body.nThreads;

    // Start and end 0 mean the whole file.
    if (body.dEnd > 0 && body.dEnd > body.dStart && body.dStart >= 0) {
        // An end of 0 leaves the trim off even when a start is given, and so does an end equal to
        // the start.
        spec->trim = true;
        spec->start = body.dStart;
        spec->end = body.dEnd;
    }

    WideField(spec->overlayFile, body.szOverlayFile);

    WCHAR subtitle[MAX_PATH];
    WideField(subtitle, body.szSubtitleFile);
    if (subtitle[0] && spec->video) {
        spec->subtitles = true;
        spec->subtitlePath = FfmpegPath(subtitle);
        WideField(spec->fontFile, body.szSubtitleFont);
        if (spec->fontFile[0])
            spec->fontFolder = FolderOfUtf8(FfmpegPath(spec->fontFile));
        // Text without a leading number counts as 0 here. A value of 250 is cut to 180, the top of
        // the range.
        int transparency = atoi(Field(body.szSubTransparency).c_str());
        spec->subTransparency = transparency < 0 ? 0 : transparency > 180 ? 180 : transparency;
        int size = atoi(Field(body.szSubSize).c_str());
        spec->subSize = size < 4 ? 4 : size > 200 ? 200 : size;
        ParseSubtitleColor(Field(body.szSubColor), &spec->subRed, &spec->subGreen, &spec->subBlue);
    }

    spec->audioStreamId = body.nAudioStreamId;
    spec->splitVob = body.bSplitVob != 0;
    // A split needs the flag, a positive length and a single input; otherwise splitSeconds keeps
    // its value, 0 in a fresh spec.
    if (body.bSplit && body.nSplitSeconds > 0 && spec->inputs.size() == 1)
        spec->splitSeconds = body.nSplitSeconds;

    const struct { const WireChar* text; int chars; const char* key; } tags[] = {
        {body.szMaker, 128, "encoded_by"}, {body.szId3Author, 128, "artist"}, {body.szId3Album, 128, "album"},
        {body.szId3Genre, 128, "genre"}, {body.szId3Year, 128, "date"}, {body.szId3Comment, 128, "comment"},
        {body.szId3Track, 128, "track"},
    };
    // Empty fields add no entry, so the metadata lists just the tags the command filled in, in the
    // table's order.
    for (const auto& tag : tags) {
        std::string value = WideToUtf8(tag.text, tag.chars);
        if (!value.empty())
            spec->metadata.emplace_back(tag.key, value);
    }
    return true;
}
