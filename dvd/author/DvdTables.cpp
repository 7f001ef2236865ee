/*
 * Keeps DVD stream attributes as small integer codes, turns them into words for messages and packs
 * them into the attribute areas of the information files. Code 0 means not known yet; known codes
 * start at 1. UpdateAttribute and the functions built on it collect values, with the first one
 * winning. SettleSetAttributes then binds the streams found to tracks and fills the gaps, so it
 * has to run before BuildTitleAttributes or BuildMenuAttributes, which turn a code that is still
 * unset into zero bits. The frame-rate functions work in ticks of a 90 kHz clock and treat an
 * unknown rate as NTSC video.
 */
#include "dvd/author/DvdTables.h"

#include <cstring>
#include <iterator>

namespace author {

namespace {

// The position of a word, counted from 1, is its code, so the order in these tables has to match
// the enums in the header. BuildAttributeArea writes the resolution and audio codes less one into
// bit fields, so moving a word would also change the bytes written.
const char* const kMpegWords[] = {"mpeg1", "mpeg2"};
const char* const kResolutionWords[] = {"720xfull", "704xfull", "352xfull", "352xhalf"};
const char* const kTvWords[] = {"ntsc", "pal"};
const char* const kAspectWords[] = {"4:3", "16:9"};
// Codes 1 and 2 of this table double as bits: a set that forbids both displays holds 3, which is
// not the code of any word here.
const char* const kPermittedWords[] = {"noletterbox", "nopanscan"};
const char* const kAudioFormatWords[] = {"ac3", "mp2", "pcm", "dts"};
const char* const kQuantWords[] = {"16bps", "20bps", "24bps", "drc"};
const char* const kSurroundWords[] = {"surround"};
const char* const kLangWords[] = {"nolang", "lang"};
const char* const kChannelWords[] = {"1ch", "2ch", "3ch", "4ch", "5ch", "6ch", "7ch", "8ch"};
const char* const kSampleRateWords[] = {"48khz", "96khz"};
const char* const kFrameRateWords[] = {
    "24000.0/1001.0 (NTSC 3:2 pulldown converted FILM)",
    "24.0 (NATIVE FILM)",
    "25.0 (PAL/SECAM VIDEO / converted FILM)",
    "30000.0/1001.0 (NTSC VIDEO)",
    "30.0",
    "50.0 (PAL FIELD RATE)",
    "60000.0/1001.0 (NTSC FIELD RATE)",
    "60.0",
};

// nDenominator is the length of one time-code second in 90 kHz ticks and nEvenRate the whole
// number of frames counted in it. For code 4, 30 frames of 3003 ticks make 90090, which is why an
// NTSC second is longer than 90000 ticks.
struct RateRow {
    int nDenominator;
    int nEvenRate;
};
const RateRow kRates[9] = {
    {90090, 30},  // unknown: read as code 4
    {90090, 24}, {90000, 24}, {90000, 25}, {90090, 30}, {90000, 30}, {90000, 50}, {90090, 60}, {90000, 60},
};

// How many known attributes of a track equal the stream's; -1 on a contradiction.
int Agreement(const AuthorAudioTrack& t, const AuthorAudioStream& s, int nFormat)
{
    // The count serves as a score when SettleSetAttributes looks for the track that suits a stream
    // best. A track described only as ac3 scores 1 against an AC-3 stream, a blank track scores 0,
    // and a track described as dts gives -1.
    int same = 0;
    const std::pair<const AuthorAttr*, int> pairs[] = {
        {&t.format, nFormat},
        {&t.quant, s.quant.nValue},
        {&t.surround, s.surround.nValue},
        {&t.channels, s.channels.nValue},
        {&t.sampleRate, s.sampleRate.nValue},
    };
    for (const auto& p : pairs) {
        // Zero on either side means unknown, which counts neither for nor against the track.
        if (!p.first->nValue || !p.second)
            continue;
        if (p.first->nValue != p.second)
            return -1;
        ++same;
    }
    return same;
}

}  // namespace

// The word counts are written by hand and bound the loops and lookups, so they must follow the
// arrays above. The extern declaration in the header is what gives these const objects external
// linkage.
const Vocabulary kVocMpeg = {"MPEG version", kMpegWords, 2};
const Vocabulary kVocResolution = {"resolution", kResolutionWords, 4};
const Vocabulary kVocTvSystem = {"TV system", kTvWords, 2};
const Vocabulary kVocAspect = {"aspect ratio", kAspectWords, 2};
const Vocabulary kVocPermitted = {"permitted display", kPermittedWords, 2};
const Vocabulary kVocAudioFormat = {"audio format", kAudioFormatWords, 4};
const Vocabulary kVocQuant = {"audio quantization", kQuantWords, 4};
const Vocabulary kVocSurround = {"surround", kSurroundWords, 1};
const Vocabulary kVocLang = {"language", kLangWords, 2};
const Vocabulary kVocChannels = {"audio channels", kChannelWords, 8};
const Vocabulary kVocSampleRate = {"sampling rate", kSampleRateWords, 2};
const Vocabulary kVocFrameRate = {"frame rate", kFrameRateWords, 8};

const char* Word(const Vocabulary& voc, int nCode)
{
    // Code 0 also falls through to "unknown", so an attribute that was never set can be passed to
    // a message as it is.
    if (nCode >= 1 && nCode <= voc.nWords)
        return voc.ppszWords[nCode - 1];
    return "unknown";
}

int RateDenominator(int nFrameRateCode)
{
    if (nFrameRateCode < 1 || nFrameRateCode > 8)
        nFrameRateCode = 4;
    return kRates[nFrameRateCode].nDenominator;
}

int FrameDuration(int nFrameRateCode)
{
    if (nFrameRateCode < 1 || nFrameRateCode > 8)
        nFrameRateCode = 4;
    // Integer division gives 3003 ticks for code 4 and 3600 for code 3. Code 1 is not even: 90090
    // / 24 is 3753.75 and comes out as 3753.
    return kRates[nFrameRateCode].nDenominator / kRates[nFrameRateCode].nEvenRate;
}

const char* FrameRateName(int nFrameRateCode)
{
    return Word(kVocFrameRate, nFrameRateCode);
}

void UpdateAttribute(AuthorContext& ctx, AuthorAttr& attr, const Vocabulary& voc, int nCode)
{
    // The first code is taken without a check against the vocabulary. Callers in
    // SettleSetAttributes test for 0 beforehand, because a 0 arriving after a real value would be
    // reported as a conflict with "unknown".
    if (attr.nValue == 0) {
        attr.nValue = nCode;
        return;
    }
    if (attr.nValue == nCode)
        return;
    // Only the last refused code is remembered. Repeats of the same conflict stay quiet, but two
    // refused codes that alternate warn at every change.
    if (nCode != attr.nWarned) {
        ctx.Warn("attempt to update %s from %s to %s; skipping", voc.pszName, Word(voc, attr.nValue), Word(voc, nCode));
        attr.nWarned = nCode;
    }
}

void UpdateAttributeText(AuthorContext& ctx, AuthorAttr& attr, const Vocabulary& voc, const char* pszText)
{
    for (int i = 0; i < voc.nWords; ++i) {
        // The match is exact, including case, and the index plus 1 is the code that the enums
        // name.
        if (std::strcmp(voc.ppszWords[i], pszText) == 0) {
            UpdateAttribute(ctx, attr, voc, i + 1);
            return;
        }
    }
    // The kind of option is told by the address of the vocabulary, so callers must pass the global
    // objects and not copies, or an audio option would be reported as video.
    bool audio = &voc == &kVocAudioFormat || &voc == &kVocQuant || &voc == &kVocSurround || &voc == &kVocChannels ||
                 &voc == &kVocSampleRate;
    Fail("Cannot parse %s option '%s'", audio ? "audio" : "video", pszText);
}

void SetFrameRate(AuthorContext& ctx, AuthorVobSet& set, int nCode)
{
    // This test has to come before the update, which makes the stored rate non-zero. An unusual
    // first rate is warned about but still stored, and later conflicts are left to
    // UpdateAttribute.
    if (set.frameRate.nValue == 0 && nCode != 3 && nCode != 4)
        ctx.Warn("frame rate %s is not a valid DVD frame rate", Word(kVocFrameRate, nCode));
    UpdateAttribute(ctx, set.frameRate, kVocFrameRate, nCode);
}

uint32_t BuildTimeCode(int64_t nTicks, int nRateDenominator)
{
    const int64_t r = nRateDenominator;
    // The denominator alone selects the counting: 90090 counts 30 frames to the second, and
    // anything else counts 25.
    const int64_t fps = r == 90090 ? 30 : 25;
    const uint32_t flags = r == 90090 ? kTimeCode30Fps : kTimeCode25Fps;
    if (nTicks < 0)
        nTicks = 0;
    // Adding half a frame and one tick keeps a time just short of a frame boundary from dropping
    // to the frame before. With r = 90000 the addition is 1801, so 108000 ticks become 109801,
    // which gives 1 second and 19801 * 25 / 90000 = 5 frames.
    int64_t n = nTicks + r / (2 * fps) + 1;
    int64_t s = n / r;
    int64_t frames = (n % r) * fps / r;
    // Adding 6 for each ten moves the tens digit into the high nibble: 42 becomes 42 + 24 = 66,
    // which is 0x42. This holds for 0 to 99, and the arguments below stay in that range.
    auto bcd = [](int64_t v) { return static_cast<uint32_t>(v + 6 * (v / 10)) & 0xFF; };
    // Hours wrap at 100. Frames reach 29 at most, 0x29 in BCD, which leaves the top two bits of
    // the last byte free for the rate flags.
    return (bcd(s / 3600 % 100) << 24) | (bcd((s / 60) % 60) << 16) | (bcd(s % 60) << 8) | (bcd(frames) + flags);
}

void SettleSetAttributes(AuthorContext& ctx, AuthorVobSet& set)
{
    struct Default {
        AuthorAttr* pAttr;
        const Vocabulary* pVoc;
        int nCode;
    };
    const Default videoDefaults[] = {
        {&set.mpeg, &kVocMpeg, kMpeg2},
        {&set.resolution, &kVocResolution, kRes720Full},
        {&set.tvSystem, &kVocTvSystem, kNtsc},
        {&set.aspect, &kVocAspect, kAspect43},
    };
    for (const Default& d : videoDefaults) {
        // The frame rate has no entry in this list. It may stay 0, which the messages show as
        // "unknown" while RateDenominator and FrameDuration read it as code 4.
        if (!d.pAttr->nValue) {
            ctx.Warn("no %s found; using %s", d.pVoc->pszName, Word(*d.pVoc, d.nCode));
            d.pAttr->nValue = d.nCode;
        }
    }
    // A 4:3 picture needs neither conversion, so both bits are set, 1 | 2 = 3, replacing whatever
    // was stored before.
    if (set.aspect.nValue == kAspect43)
        set.permitted.nValue = kNoLetterbox | kNoPanscan;

    // One track per audio stream found, by stream number and then format.
    for (int number = 1; number <= 8; ++number) {
        for (int format = kAudioAc3; format <= kAudioDts; ++format) {
            // Streams are indexed in blocks of eight per format: format 2 with number 3 gives (2 -
            // 1) * 8 + 3 - 1 = 10.
            const int index = AudioStreamIndex(format, number);
            const AuthorAudioStream* pFound = nullptr;
            for (const auto& vob : set.vobs) {
                if (!vob->streams[index].packets.empty()) {
                    pFound = &vob->streams[index];
                    break;
                }
            }
            if (!pFound)
                continue;
            // A stream that a track already names by number and format keeps that track and must
            // not claim a second one.
            bool taken = false;
            for (const AuthorAudioTrack& t : set.audio)
                taken |= t.nStream == number && t.format.nValue == format;
            if (taken)
                continue;
            // The stream's attributes as learned from the first VOB that has it, then the others.
            AuthorAudioStream learned;
            // Only known values are merged. When VOBs disagree, the earliest VOB wins and
            // UpdateAttribute warns.
            for (const auto& vob : set.vobs) {
                const AuthorAudioStream& s = vob->streams[index];
                if (s.packets.empty())
                    continue;
                if (s.quant.nValue)
                    UpdateAttribute(ctx, learned.quant, kVocQuant, s.quant.nValue);
                if (s.surround.nValue)
                    UpdateAttribute(ctx, learned.surround, kVocSurround, s.surround.nValue);
                if (s.channels.nValue)
                    UpdateAttribute(ctx, learned.channels, kVocChannels, s.channels.nValue);
                if (s.sampleRate.nValue)
                    UpdateAttribute(ctx, learned.sampleRate, kVocSampleRate, s.sampleRate.nValue);
            }
            AuthorAudioTrack* pTrack = nullptr;
            int best = -1;
            for (AuthorAudioTrack& t : set.audio) {
                // A non-zero nStream means that the track is already bound, either beforehand or
                // by an earlier turn of these loops.
                if (t.nStream)
                    continue;
                int same = Agreement(t, learned, format);
                // The comparison is strict, so a tie goes to the earliest track and a
                // contradiction, -1, can never be chosen. With a blank track followed by an ac3
                // track, an AC-3 stream scores 0 and then 1 and takes the second.
                if (same > best) {
                    best = same;
                    pTrack = &t;
                }
            }
            if (!pTrack) {
                if (set.audio.size() >= 8)
                    Fail("The title set has more than 8 audio streams; a DVD holds at most 8");
                // Growing the vector may move its elements, so the pointer is taken from the
                // vector again after the insertion.
                set.audio.emplace_back();
                pTrack = &set.audio.back();
            }
            // Agreement has already excluded tracks that contradict the stream, so this and the
            // updates below only fill in unset values.
            UpdateAttribute(ctx, pTrack->format, kVocAudioFormat, format);
            pTrack->nStream = number;
            if (learned.quant.nValue)
                UpdateAttribute(ctx, pTrack->quant, kVocQuant, learned.quant.nValue);
            if (learned.surround.nValue)
                UpdateAttribute(ctx, pTrack->surround, kVocSurround, learned.surround.nValue);
            if (learned.channels.nValue)
                UpdateAttribute(ctx, pTrack->channels, kVocChannels, learned.channels.nValue);
            if (learned.sampleRate.nValue)
                UpdateAttribute(ctx, pTrack->sampleRate, kVocSampleRate, learned.sampleRate.nValue);
        }
    }

    // Defaults have to wait until all streams are bound. Set earlier, they would count as known
    // values in Agreement and could turn a suitable track away. Tracks that found no stream get
    // defaults too and keep nStream at 0.
    for (AuthorAudioTrack& t : set.audio) {
        if (!t.format.nValue) {
            ctx.Warn("audio track without a format; using mp2");
            t.format.nValue = kAudioMpeg;
        }
        switch (t.format.nValue) {
        case kAudioMpeg:
            if (!t.quant.nValue)
                t.quant.nValue = kQuant20;
            // A channel code equals the channel count, because the vocabulary runs from 1ch to
            // 8ch.
            if (!t.channels.nValue)
                t.channels.nValue = 2;
            break;
        case kAudioPcm:
            if (!t.channels.nValue)
                t.channels.nValue = 2;
            if (!t.quant.nValue)
                t.quant.nValue = kQuant16;
            break;
        default:  // AC-3, DTS
            if (!t.quant.nValue)
                t.quant.nValue = kQuantDrc;
            if (!t.channels.nValue)
                t.channels.nValue = 6;
            break;
        }
        if (!t.sampleRate.nValue)
            t.sampleRate.nValue = kRate48;
    }

    // Subpicture streams carry no attributes to compare, so each used stream without a track takes
    // the first unbound one, in order of stream number.
    for (int s = 0; s < 32; ++s) {
        bool used = false;
        for (const auto& vob : set.vobs)
            used |= !vob->streams[kFirstSubpStream + s].packets.empty();
        if (!used)
            continue;
        bool taken = false;
        for (const AuthorSubpTrack& t : set.subp)
            taken |= t.nStream == s + 1;
        if (taken)
            continue;
        AuthorSubpTrack* pTrack = nullptr;
        for (AuthorSubpTrack& t : set.subp) {
            if (!t.nStream) {
                pTrack = &t;
                break;
            }
        }
        if (!pTrack) {
            set.subp.emplace_back();
            pTrack = &set.subp.back();
        }
        // Stored from 1, so that 0 can stand for a track without a stream.
        pTrack->nStream = s + 1;
    }

    ctx.Message(kInfo, "INFO: video %s %s %s %s %s", Word(kVocMpeg, set.mpeg.nValue),
                Word(kVocTvSystem, set.tvSystem.nValue), Word(kVocResolution, set.resolution.nValue),
                Word(kVocAspect, set.aspect.nValue), FrameRateName(set.frameRate.nValue));
    for (const AuthorAudioTrack& t : set.audio)
        ctx.Message(kInfo, "INFO: audio %s stream %d %s %s %s", Word(kVocAudioFormat, t.format.nValue), t.nStream,
                    Word(kVocChannels, t.channels.nValue), Word(kVocQuant, t.quant.nValue),
                    Word(kVocSampleRate, t.sampleRate.nValue));
    for (const AuthorSubpTrack& t : set.subp)
        ctx.Message(kInfo, "INFO: subpicture stream %d", t.nStream);
}

namespace {

// The attribute areas of menus and titles differ only in how many
// subpicture entries they hold.
template <typename Area>
Area BuildAttributeArea(const AuthorVobSet& set)
{
    // Value initialization zeroes the area, so MPEG-1, NTSC, 4:3 and an absent language need no
    // code of their own below.
    Area area{};
    uint32_t video = 0;
    if (set.mpeg.nValue == kMpeg2)
        video |= kVideoMpeg2;
    if (set.tvSystem.nValue == kPal)
        video |= kVideoPal;
    if (set.aspect.nValue == kAspect169)
        video |= kVideoWide;
    // The permitted value is already a bit mask and goes in unshifted by one, unlike the
    // resolution below, where code 1 has to become 0.
    video |= static_cast<uint32_t>(set.permitted.nValue & 3) << kVideoPermittedShift;
    if (set.nCaption & 1)
        video |= kVideoCaptionField1;
    if (set.nCaption & 2)
        video |= kVideoCaptionField2;
    if (set.resolution.nValue >= 1)
        video |= static_cast<uint32_t>(set.resolution.nValue - 1) << kVideoResolutionShift;
    area.nVideo.Set(video);

    area.nAudio = static_cast<uint8_t>(set.audio.size());
    for (size_t i = 0; i < set.audio.size() && i < std::size(area.audio); ++i) {
        const AuthorAudioTrack& t = set.audio[i];
        AudioAttributes& a = area.audio[i];
        const bool lang = t.lang.nValue == kLang;
        const bool surround = t.surround.nValue == kSurround;
        a.nCoding = static_cast<uint8_t>((t.format.nValue > 0 ? (t.format.nValue - 1) << kAudioFormatShift : 0) +
                                         (lang ? kAudioHasLanguage : 0) + (surround ? kAudioSurround : 0));
        const int quant = t.quant.nValue > 0 ? t.quant.nValue - 1 : 0;
        const int rate = t.sampleRate.nValue > 0 ? t.sampleRate.nValue - 1 : 0;
        const int channels = t.channels.nValue > 0 ? t.channels.nValue - 1 : 0;
        // Each part is its code less one, with unset parts as 0. AC-3 defaults of drc, 48khz and
        // 6ch give 3 << 6 | 0 << 4 | 5 = 0xC5.
        a.nQuantRateChannels = static_cast<uint8_t>((quant << 6) | (rate << 4) | channels);
        if (lang) {
            a.language[0] = static_cast<uint8_t>(t.szLanguage[0]);
            a.language[1] = static_cast<uint8_t>(t.szLanguage[1]);
        }
        if (surround)
            a.nApplication = kAudioSurroundApplication;
    }

    area.nSubpictures = static_cast<uint8_t>(set.subp.size());
    for (size_t i = 0; i < set.subp.size() && i < std::size(area.subpictures); ++i) {
        const AuthorSubpTrack& t = set.subp[i];
        // The two letters are copied only along with the language flag; otherwise both the flag
        // and the letters stay zero.
        if (t.lang.nValue == kLang) {
            area.subpictures[i].nCoding = kSubpictureHasLanguage;
            area.subpictures[i].language[0] = static_cast<uint8_t>(t.szLanguage[0]);
            area.subpictures[i].language[1] = static_cast<uint8_t>(t.szLanguage[1]);
        }
    }
    return area;
}

}  // namespace

TitleAttributeArea BuildTitleAttributes(const AuthorVobSet& set)
{
    return BuildAttributeArea<TitleAttributeArea>(set);
}

MenuAttributeArea BuildMenuAttributes(const AuthorVobSet& set)
{
    return BuildAttributeArea<MenuAttributeArea>(set);
}

}  // namespace author
