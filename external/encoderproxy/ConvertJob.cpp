/*
 * Checks a convert command and turns its fixed-size texts and numbers into a ConvertJob. Sources,
 * output and table rows come first, because they decide which streams exist, and most later
 * settings are read only for a stream that does. What makes the job impossible returns false with
 * a reason, leaving the job partly filled; optional values out of range are clamped or leave a
 * default. Inputs and metadata are appended, so the job passed in must be a fresh one.
 */
#include "external/encoderproxy/ConvertJob.h"

#include <cstdlib>

#include "external/encoderproxy/ProfileValues.h"
#include "external/encoderproxy/Text.h"

namespace {

// N is deduced from the array, so the bound handed on is the field's declared size and follows it
// when that changes.
template <int N>
std::string Field(const WireChar (&field)[N])
{
    return WideToUtf8(field, N);
}

// The room behind `out` is not checked here: it must hold MAX_PATH characters.
template <int N>
void WideField(WCHAR* out, const WireChar (&field)[N])
{
    CopyFixedWide(out, MAX_PATH, field, N);
}

}  // namespace

bool ReadConvertJob(const ProxyConvertBody& body, ConvertJob* job, std::string* reason)
{
    // Empty slots are skipped, not taken as the end of the list: slots 0 and 2 filled give inputs
    // 0 and 1, in slot order.
    for (int slot = 0; slot < PROXY_SOURCE_SLOTS; ++slot) {
        const char* ansi = body.szSourceFiles[slot];
        if (!ansi[0])
            continue;
        // One zeroed character more than a slot has bytes. A name may fill its slot with no
        // terminator, and MultiByteToWideChar adds none when given an explicit length, so the zero
        // left over ends the string.
        WCHAR wide[PROXY_SOURCE_SLOT_BYTES + 1] = {0};
        int length = 0;
        while (length < PROXY_SOURCE_SLOT_BYTES && ansi[length])
            ++length;
        MultiByteToWideChar(CP_ACP, 0, ansi, length, wide, PROXY_SOURCE_SLOT_BYTES);
        job->inputs.push_back(FfmpegPath(wide));
        job->inputNames.push_back(WideToUtf8(wide));
    }
    if (job->inputs.empty()) {
        *reason = Reason(kReasonNoSourceNamed);
        return false;
    }
    WideField(job->outputFile, body.szOutputFile);
    if (!job->outputFile[0]) {
        *reason = Reason(kReasonNoOutputNamed);
        return false;
    }
    job->outputPath = FfmpegPath(job->outputFile);
    job->outputName = WideToUtf8(job->outputFile);

    job->formatText = Field(body.szFormat);
    job->videoText = Field(body.szVideoCodec);
    job->audioText = Field(body.szAudioCodec);
    job->container = FindContainer(job->formatText);
    if (!job->container) {
        *reason = Reason(kReasonFormatNotInTable, {job->formatText});
        return false;
    }
    const CodecFormat* video = FindCodec(MediaKind::Video, job->videoText);
    if (!video) {
        *reason = Reason(kReasonVideoCodecNotInTable, {job->videoText});
        return false;
    }
    const CodecFormat* audio = FindCodec(MediaKind::Audio, job->audioText);
    if (!audio) {
        *reason = Reason(kReasonAudioCodecNotInTable, {job->audioText});
        return false;
    }
    // Either condition drops the video. M4A with H.264 and AAC becomes a job for sound alone,
    // while M4A with H.264 and no audio is refused just below. The video text must be in the table
    // even when its stream is dropped.
    job->video = IsNoStream(*video) || job->container->audioOnly ? nullptr : video;
    job->audio = IsNoStream(*audio) ? nullptr : audio;
    if (!job->video && !job->audio) {
        *reason = Reason(kReasonNeitherVideoNorAudio);
        return false;
    }

    job->outWidth = body.nOutputWidth;
    job->outHeight = body.nOutputHeight;
    // Kept to jobs with video, so that a sound conversion is not refused for a size of 0 by 0.
    if (job->video) {
        int w = 0, h = 0;
        if (job->outWidth <= 0 || job->outHeight <= 0) {
            // "Original" frames still carry the size; a zero one takes the picture's.
            if (ParseSize(Field(body.szFrameSize), &w, &h) || ParseSize(Field(body.szPictureSize), &w, &h)) {
                job->outWidth = w;
                job->outHeight = h;
            }
        }
        // Also catches a zero size for which neither text gave a replacement. The upper limit
        // keeps a four-byte-per-pixel picture at 8192 * 8192 * 4 = 268,435,456 bytes at most,
        // which fits in 32 bits.
        if (job->outWidth <= 0 || job->outHeight <= 0 || job->outWidth > 8192 || job->outHeight > 8192) {
            *reason = Reason(kReasonOutputSizeNoPicture,
                             {std::to_string(body.nOutputWidth), std::to_string(body.nOutputHeight)});
            return false;
        }
        // Without a readable size the picture stays 0 by 0, which fits the source into the frame.
        if (ParseSize(Field(body.szPictureSize), &w, &h)) {
            job->picWidth = w;
            job->picHeight = h;
        }
        job->crop = ParseCrop(Field(body.szCrop), &job->cropWidth, &job->cropHeight, &job->cropLeft, &job->cropTop);
        job->frameAspect = ParseAspect(Field(body.szAspect));
        job->fixedRate = ParseFrameRate(Field(body.szFrameRate), &job->rateNum, &job->rateDen);
        job->videoBitrate = ParseBitrate(Field(body.szVideoBitrate));
        job->deinterlace = body.bDeinterlace != 0;
    }
    // A rate of 0 or less, or of 240 and more, is stored as 0, meaning unknown.
    job->sourceFps = body.fFps > 0 && body.fFps < 240 ? body.fFps : 0;
    if (job->audio) {
        job->audioBitrate = ParseBitrate(Field(body.szAudioBitrate));
        job->sampleRate = ParseSampleRate(Field(body.szSampleRate));
        job->channels = ParseChannels(Field(body.szChannels));
        // The command gives the volume in percent: 150 becomes a factor of 1.5, and 0 is silence.
        // Values outside the range keep the default of 1.0.
        if (body.fVolume >= 0 && body.fVolume < 10000)
            job->volume = body.fVolume / 100.0;
    }
    job->threads = body.nThreads < 0 ? 0 : body.nThreads > 16 ? 16 : body.nThreads;

    // Start and end 0 mean the whole file.
    if (body.dEnd > 0 && body.dEnd > body.dStart && body.dStart >= 0) {
        // Reached only with 0 <= start < end; a start of 30 with an end of 20 converts the whole
        // file instead of failing.
        job->trim = true;
        job->start = body.dStart;
        job->end = body.dEnd;
    }

    WideField(job->overlayFile, body.szOverlayFile);

    WCHAR subtitle[MAX_PATH];
    WideField(subtitle, body.szSubtitleFile);
    // Subtitles are drawn on pictures, so without video their file is ignored and the job still
    // runs.
    if (subtitle[0] && job->video) {
        job->subtitles = true;
        job->subtitlePath = FfmpegPath(subtitle);
        WideField(job->fontFile, body.szSubtitleFont);
        if (job->fontFile[0])
            job->fontFolder = FolderOfUtf8(FfmpegPath(job->fontFile));
        int transparency = atoi(Field(body.szSubTransparency).c_str());
        job->subTransparency = transparency < 0 ? 0 : transparency > 180 ? 180 : transparency;
        // atoi gives 0 for a text without a number, so such a size ends up as 4, not as the
        // default of 16.
        int size = atoi(Field(body.szSubSize).c_str());
        job->subSize = size < 4 ? 4 : size > 200 ? 200 : size;
        ParseSubtitleColor(Field(body.szSubColor), &job->subRed, &job->subGreen, &job->subBlue);
    }

    job->audioStreamId = body.nAudioStreamId;
    job->splitVob = body.bSplitVob != 0;
    // Several inputs combined into one output are not split by time.
    if (body.bSplit && body.nSplitSeconds > 0 && job->inputs.size() == 1) {
        job->splitSeconds = body.nSplitSeconds;
        // Tests cut pieces of seconds; real ones last ten minutes and more.
        job->splitSeconds = int(EnvironmentNumber("MOVALTO_SPLIT_SECONDS", job->splitSeconds));
    }

    // A pointer in this table no longer knows its array's length, so the length stands beside it
    // and has to match the field's declaration.
    const struct {
        const WireChar* text;
        int chars;
        const char* key;
    } tags[] = {
        {body.szMaker, 128, "encoded_by"}, {body.szId3Author, 128, "artist"}, {body.szId3Album, 128, "album"},
        {body.szId3Genre, 128, "genre"},   {body.szId3Year, 128, "date"},     {body.szId3Comment, 128, "comment"},
        {body.szId3Track, 128, "track"},
    };
    for (const auto& tag : tags) {
        std::string value = WideToUtf8(tag.text, tag.chars);
        if (!value.empty())
            job->metadata.emplace_back(tag.key, value);
    }
    return true;
}
