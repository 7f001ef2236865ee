// The stream scan on streams built sector by sector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvd/author/AuthorContext.h"
#include "dvd/author/DvdTables.h"
#include "dvd/author/VobScanner.h"
#include "dvd/author/tests/SyntheticStream.h"

using namespace author;
using namespace synth;

namespace {

// Runs the scanner over sectors in memory and holds what a test checks: set attributes, VOBs,
// warnings and kept sectors. The context stores this object's address for the message callback, so
// a Scan must stay where it was constructed.
struct Scan {
    AuthorContext ctx;
    AuthorVobSet set;
    std::vector<std::string> warnings;
    std::vector<Bytes> kept;  // the sectors as written, per source

    Scan()
    {
        ctx.pfnMessage = [](void* p, int level, const char* text) {
            if (level == kWarn)
                static_cast<Scan*>(p)->warnings.push_back(text);
        };
        ctx.pMessageUser = this;
    }

    // Scans each stream as one source of the set and returns the last VOB.
    AuthorVob& Run(const std::vector<Bytes>& streams)
    {
        // One scanner and one set serve all the streams, so what the first source settles binds
        // the later ones.
        VobScanner scanner(ctx, set);
        uint32_t sector = 0;
        for (const Bytes& stream : streams) {
            set.vobs.push_back(std::make_unique<AuthorVob>());
            AuthorVob& vob = *set.vobs.back();
            vob.strFile = "source" + std::to_string(set.vobs.size());
            vob.nVobId = static_cast<int>(set.vobs.size());
            scanner.BeginSource(vob);
            // ProcessSector patches time stamps and headers in place; working on a copy leaves the
            // caller's stream as built.
            Bytes copy = stream;
            Bytes out;
            for (size_t i = 0; i < copy.size() / 2048; ++i) {
                uint8_t* s = copy.data() + 2048 * i;
                // Only a kept sector advances the number, so the output is numbered without gaps:
                // a navigation pack after a dropped sector is still sector 0.
                if (scanner.ProcessSector(s, sector, sector, 1)) {
                    out.insert(out.end(), s, s + 2048);
                    ++sector;
                }
            }
            scanner.EndSource();
            kept.push_back(out);
        }
        return *set.vobs.back();
    }
    AuthorVob& Run(const Bytes& stream) { return Run(std::vector<Bytes>{stream}); }
};

// One closed GOP of I P P pictures (MPEG-2 frame pictures) in one video packet.
Bytes ClosedGop(int width = 720, int height = 576, int aspect = 2, int rate = 3)
{
    return Join({SequenceHeader(width, height, aspect, rate), SequenceExtension(), Gop(), Picture(0, 1),
                 PictureCodingExtension(), Slice(40), Picture(1, 2), PictureCodingExtension(), Slice(40), Picture(2, 2),
                 PictureCodingExtension(), Slice(40)});
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

}  // namespace

TEST(VobScanner, SectorsBeforeTheFirstNavPackAreDroppedAndTimeStartsThere)
{
    StreamBuilder b;
    b.Video(Slice(100), 100000);  // before any navigation pack
    // The dropped pack moved the SCR on by one step of 300. The scanner takes the navigation
    // pack's SCR off every SCR and PTS, so stamps built on navScr come out as plain 36000 and
    // 30000.
    const uint64_t navScr = b.nScr;
    b.Nav();
    b.Video(ClosedGop(), navScr + 36000);
    b.MpegAudio(0, Mp2Frame(10), navScr + 30000);
    Scan scan;
    AuthorVob& vob = scan.Run(b.Data());

    ASSERT_EQ(vob.vobus.size(), 1u);
    ASSERT_EQ(scan.kept[0].size(), 3u * 2048);
    EXPECT_EQ(ReadScr(scan.kept[0].data()), 0u);
    EXPECT_EQ(PackScr(vob.vobus[0].header), 0u);
    EXPECT_EQ(ReadScr(scan.kept[0].data() + 2048), 300u);
    // 2048 skips the navigation pack, 14 the pack header and 9 the part of the PES header before
    // the PTS.
    EXPECT_EQ(ReadPts(scan.kept[0].data() + 2048 + 14 + 9), 36000);
    EXPECT_EQ(vob.vobus[0].nFirstVideoPts, 36000);
    EXPECT_EQ(vob.vobus[0].nStart, 36000);
    EXPECT_EQ(vob.vobus[0].nEnd, 36000 + 3 * 3600);
    // MPEG audio stream 0 has index 8. A Layer II frame holds 1152 samples, which at 48 kHz last
    // 2160 ticks of the 90 kHz clock.
    ASSERT_EQ(vob.streams[8].packets.size(), 1u);
    EXPECT_EQ(vob.streams[8].packets[0].nStart, 30000);
    EXPECT_EQ(vob.streams[8].packets[0].nEnd, 30000 + 2160);
    EXPECT_EQ(scan.set.mpeg.nValue, kMpeg2);
    EXPECT_EQ(scan.set.tvSystem.nValue, kPal);
    EXPECT_EQ(scan.set.resolution.nValue, kRes720Full);
    EXPECT_EQ(scan.set.aspect.nValue, kAspect43);
}

TEST(VobScanner, StreamsThatAreNoDvdProgramStreamAreRefused)
{
    struct Case {
        const char* name;
        Bytes stream;
        const char* error;
    };
    StreamBuilder noNav;
    noNav.Video(ClosedGop(), 1000);
    noNav.Video(Slice(500), -1);

    StreamBuilder backwards;
    // The packs get SCR 100000, 100300 and, after the step back, 90600.
    backwards.nScr = 100000;
    backwards.Nav();
    backwards.Video(ClosedGop(), 90000);
    backwards.nScr -= 10000;
    backwards.Video(Slice(500), -1);

    StreamBuilder audioFirst;
    audioFirst.Nav();
    audioFirst.MpegAudio(0, Mp2Frame(10), 90000);
    audioFirst.Nav();
    audioFirst.Video(ClosedGop(), 100000);

    StreamBuilder notPack;
    notPack.Nav();
    // The navigation pack comes first so that the scan has begun and the absent pack start code is
    // what gets refused.
    notPack.Raw(Bytes(2048, 0x47));

    const Case cases[] = {
        {"no navigation pack", noNav.Data(), "holds no DVD navigation packs"},
        {"SCR backwards", backwards.Data(), "SCR moves backwards"},
        {"audio-only first VOBU", audioFirst.Data(), "first VOBU"},
        {"sector without pack header", notPack.Data(), "is not an MPEG-2 pack"},
    };
    for (const Case& c : cases) {
        Scan scan;
        try {
            scan.Run(c.stream);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const AuthorError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(VobScanner, ProgramEndCodeAfterPaddingBecomesPadding)
{
    StreamBuilder b;
    b.Nav();
    b.Video(ClosedGop(), 90000);
    Bytes& d = b.MutableData();
    // The video pack ends in a padding packet; end it 4 bytes early with an end code.
    uint8_t* s = d.data() + 2048;
    size_t off = 14;
    // A PES length field counts the bytes after the packet's first six, so this steps from the
    // video packet to the padding packet behind it.
    off += 6 + ((s[off + 4] << 8) | s[off + 5]);
    ASSERT_EQ(s[off + 3], 0xBE);
    const int padding = (s[off + 4] << 8) | s[off + 5];
    s[off + 4] = static_cast<uint8_t>((padding - 4) >> 8);
    s[off + 5] = static_cast<uint8_t>(padding - 4);
    s[2044] = 0;
    s[2045] = 0;
    s[2046] = 1;
    s[2047] = 0xB9;

    Scan scan;
    scan.Run(d);
    const uint8_t* out = scan.kept[0].data() + 2048;
    // The padding packet gets its four bytes back: the length is the old one and the end code is
    // overwritten with zeros.
    EXPECT_EQ((out[off + 4] << 8) | out[off + 5], padding);
    EXPECT_EQ(out[2044] | out[2045] | out[2046] | out[2047], 0);
}

TEST(VobScanner, StartCodeSplitBetweenPacketsCountsAsInOnePacket)
{
    const Bytes gop = ClosedGop();
    StreamBuilder whole;
    whole.Nav();
    whole.Video(gop, 90000);
    whole.Nav();
    whole.Video(ClosedGop(), 90000 + 3 * 3600);

    // The same pictures, the first packet ending inside the last picture coding extension.
    const size_t cut = gop.size() - 40 - 9 + 6;
    StreamBuilder split;
    split.Nav();
    // Six of the extension's nine bytes stay in the first packet. The picture structure and
    // repeat_first_field, which decide the field count, follow in the second, so the scanner must
    // carry its parsing across the boundary.
    split.Video(Bytes(gop.begin(), gop.begin() + static_cast<long>(cut)), 90000);
    split.Video(Bytes(gop.begin() + static_cast<long>(cut), gop.end()), -1);
    split.Nav();
    split.Video(ClosedGop(), 90000 + 3 * 3600);

    Scan a, b;
    const AuthorVob& va = a.Run(whole.Data());
    const AuthorVob& vb = b.Run(split.Data());
    ASSERT_EQ(vb.vobus.size(), 2u);
    EXPECT_EQ(vb.vobus[0].nFieldCount, 6);
    EXPECT_EQ(vb.vobus[0].nFieldCount, va.vobus[0].nFieldCount);
    EXPECT_EQ(vb.vobus[0].nEnd, vb.vobus[1].nStart);
}

TEST(VobScanner, OpenGopStartsAtItsFirstDisplayedPicture)
{
    // I2 B0 B1 P5 B3 B4: the two leading B pictures are shown before the I picture.
    const Bytes gop = Join({SequenceHeader(720, 480, 3, 4),
                            SequenceExtension(),
                            Gop(),
                            Picture(2, 1),
                            PictureCodingExtension(),
                            Slice(30),
                            Picture(0, 3),
                            PictureCodingExtension(),
                            Slice(30),
                            Picture(1, 3),
                            PictureCodingExtension(),
                            Slice(30),
                            Picture(5, 2),
                            PictureCodingExtension(),
                            Slice(30),
                            Picture(3, 3),
                            PictureCodingExtension(),
                            Slice(30),
                            Picture(4, 3),
                            PictureCodingExtension(3, true),
                            Slice(30)});
    StreamBuilder b;
    b.Nav();
    b.Video(gop, 50000);
    b.Nav();
    b.Video(gop, 50000 + 3003 * 13 / 2);  // the next GOP follows without a gap
    Scan scan;
    const AuthorVob& vob = scan.Run(b.Data());
    ASSERT_EQ(vob.vobus.size(), 2u);
    EXPECT_TRUE(scan.warnings.empty()) << Joined(scan.warnings);
    EXPECT_EQ(vob.vobus[0].nFieldsBefore, 4);
    EXPECT_EQ(vob.vobus[0].nFieldCount, 13);  // six frame pictures, one with a repeated field
    EXPECT_EQ(vob.vobus[0].nStart, 50000 - 3003 * 4 / 2);
    EXPECT_EQ(vob.vobus[0].nEnd, vob.vobus[0].nStart + 3003 * 13 / 2);
    EXPECT_EQ(scan.set.tvSystem.nValue, kNtsc);
    EXPECT_EQ(scan.set.aspect.nValue, kAspect169);
}

TEST(VobScanner, ReferencePicturesEndWhereTheNextPictureStarts)
{
    StreamBuilder b;
    b.Nav();
    b.Video(Join({SequenceHeader(720, 576, 2, 3), SequenceExtension(), Gop(), Picture(0, 1), PictureCodingExtension(),
                  Slice(1800)}),
            90000);                                                                         // sector 1
    b.Video(Join({Slice(100), Picture(1, 2), PictureCodingExtension(), Slice(1800)}), -1);  // sector 2
    b.Video(Join({Picture(2, 2), PictureCodingExtension(), Slice(500)}), -1);               // sector 3
    b.Video(Join({Picture(3, 3), PictureCodingExtension(), Slice(500)}), -1);               // sector 4
    b.Video(Join({Picture(4, 2), PictureCodingExtension(), Slice(500)}), -1);               // sector 5
    Scan scan;
    const AuthorVob& vob = scan.Run(b.Data());
    ASSERT_EQ(vob.vobus[0].nRefCount, 3);
    EXPECT_EQ(vob.vobus[0].aRefSectors[0], 2u);
    EXPECT_EQ(vob.vobus[0].aRefSectors[1], 3u);
    EXPECT_EQ(vob.vobus[0].aRefSectors[2], 4u);
    EXPECT_EQ(vob.vobus[0].nLastSector, 5u);
}

TEST(VobScanner, Mpeg1VideoIsRecognisedWithItsAspectAndTvSystem)
{
    // No sequence extension follows the header, which marks the video as MPEG-1; aspect code 8
    // then reads as 4:3.
    const Bytes gop = Join({SequenceHeader(352, 288, 8, 3), Gop(), Picture(0, 1), Slice(40), Picture(1, 2), Slice(40)});
    StreamBuilder b;
    b.Nav();
    b.Video(gop, 90000);
    Scan scan;
    const AuthorVob& vob = scan.Run(b.Data());
    EXPECT_EQ(scan.set.mpeg.nValue, kMpeg1);
    EXPECT_EQ(scan.set.resolution.nValue, kRes352Half);
    EXPECT_EQ(scan.set.tvSystem.nValue, kPal);
    EXPECT_EQ(scan.set.aspect.nValue, kAspect43);
    EXPECT_EQ(vob.vobus[0].nFieldCount, 4);
    // The sequence header follows 14 bytes of pack header, 9 of PES header and 5 of PTS. Its byte
    // 7 holds the aspect code in the upper four bits and the frame rate code in the lower; code 8
    // stays as written.
    EXPECT_EQ(scan.kept[0][2048 + 14 + 9 + 5 + 7] >> 4, 8);
}

TEST(VobScanner, HeaderWithoutADvdAspectTakesTheAspectOfTheSet)
{
    StreamBuilder wide, square;
    wide.Nav();
    wide.Video(ClosedGop(720, 576, 3, 3), 90000);
    square.Nav();
    square.Video(ClosedGop(720, 576, 1, 3), 90000);  // aspect code 1: square pixels
    Scan scan;
    // The wide title must come first, so that the set has an aspect by the time the square-pixel
    // header is read.
    scan.Run({wide.Data(), square.Data()});
    EXPECT_EQ(scan.set.aspect.nValue, kAspect169);
    // The second title's sequence header now says 16:9 too.
    EXPECT_EQ(scan.kept[1][2048 + 14 + 9 + 5 + 7] >> 4, 3);
    EXPECT_EQ(scan.warnings.size(), 1u) << Joined(scan.warnings);
}

TEST(VobScanner, TitleSetHoldsVideoOfOneKindOnly)
{
    // One title set has one set of video attributes: a title of another kind
    // is refused, naming both titles, and a stream that changes its kind is
    // refused with the place of the change.
    struct Case {
        const char* name;
        Bytes second;  // the second title's first GOP
        const char* what;
    };
    const Bytes mpeg1 = Join({SequenceHeader(720, 576, 8, 3), Gop(), Picture(0, 1), Slice(40)});
    // The first title is MPEG-2, 720x576, 4:3 at 25 frames/s. The 480-line case differs in size as
    // well as rate, and the rate must be the one named; the MPEG-1 case differs in coding alone,
    // as its aspect code 8 also means 4:3.
    const Case cases[] = {
        {"other TV system", ClosedGop(720, 480, 2, 4), "frame rate"},
        {"other frame rate", ClosedGop(720, 576, 2, 2), "frame rate"},
        {"other picture size", ClosedGop(704, 576, 2, 3), "picture size"},
        {"other aspect", ClosedGop(720, 576, 3, 3), "aspect ratio"},
        {"MPEG-1 after MPEG-2", mpeg1, "video coding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamBuilder first, second;
        first.Nav();
        first.Video(ClosedGop(), 90000);
        second.Nav();
        second.Video(c.second, 90000);
        Scan scan;
        try {
            scan.Run({first.Data(), second.Data()});
            ADD_FAILURE() << "accepted";
        } catch (const AuthorError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.what), std::string::npos) << text;
            EXPECT_NE(text.find("source1"), std::string::npos) << text;
            EXPECT_NE(text.find("source2"), std::string::npos) << text;
            EXPECT_NE(text.find("title set of its own"), std::string::npos) << text;
        }
    }

    StreamBuilder changing;
    changing.Nav();
    changing.Video(ClosedGop(), 90000);
    changing.Nav();
    // The times run on without a gap, so only the size can stop the scan. Sector 3 begins at 3 x
    // 2048 = 6144.
    changing.Video(ClosedGop(352, 576, 2, 3), 90000 + 3 * 3600);  // sector 3
    Scan scan;
    try {
        scan.Run(changing.Data());
        ADD_FAILURE() << "a change of picture size inside a stream was accepted";
    } catch (const AuthorError& e) {
        EXPECT_NE(std::string(e.what()).find("picture size from 720x576 to 352x576 at byte 6144 of source1"),
                  std::string::npos)
            << e.what();
    }
}

TEST(VobScanner, VobuWithoutVideoStartsOnTheFrameGridAfterThePreviousOne)
{
    StreamBuilder b;
    b.Nav();
    b.Video(ClosedGop(), 90000);  // 90000 .. 100800
    b.Nav();
    b.MpegAudio(0, Mp2Frame(10), 105000);  // audio only
    b.Nav();
    b.Video(ClosedGop(), 120000);
    // With SCR 0 in the first navigation pack nothing is taken off the time stamps, and the
    // expected values equal those written.
    ASSERT_EQ(ReadScr(b.Data().data()), 0u);
    Scan scan;
    const AuthorVob& vob = scan.Run(b.Data());
    ASSERT_EQ(vob.vobus.size(), 3u);
    // 105000 is 4200 after 100800: two frames of 3600 from there.
    EXPECT_EQ(vob.vobus[1].nStart, 100800 + 2 * 3600);
    // The first VOBU is stretched from 100800 to 108000, and the audio-only one lasts until the
    // next picture, so the VOBUs adjoin.
    EXPECT_EQ(vob.vobus[0].nEnd, vob.vobus[1].nStart);
    EXPECT_EQ(vob.vobus[1].nEnd, 120000);
}

TEST(VobScanner, VobuTimesCloseUpSmallGapsAndRefuseJumps)
{
    // The first VOBU shows 90000 .. 100800; the second's picture comes at the given time.
    struct Case {
        const char* name;
        int64_t secondPts;
        const char* error;  // nullptr: mended
    } const cases[] = {
        {"a frame missing", 100800 + 3600, nullptr},
        {"a frame too many", 100800 - 3600, nullptr},
        {"two seconds on", 100800 + 180000, "jump by 2.000 s at byte 4096 of source1"},
        {"backwards", 80000, "go backwards at byte 4096 of source1"},
    };
    // One frame of 3600 ticks either way, 104400 or 97200, is mended. 180000 ticks are 2.000 s,
    // and 80000 lies before even the first VOBU's start. The second navigation pack is sector 2,
    // hence byte 4096 in the errors.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamBuilder b;
        b.Nav();
        b.Video(ClosedGop(), 90000);
        b.Nav();
        b.Video(ClosedGop(), c.secondPts);
        Scan scan;
        try {
            const AuthorVob& vob = scan.Run(b.Data());
            EXPECT_EQ(c.error, nullptr) << "accepted";
            // Mending moves the end of the first VOBU, later or earlier; the second keeps its
            // picture's time.
            EXPECT_EQ(vob.vobus[0].nEnd, c.secondPts);
            EXPECT_EQ(vob.vobus[1].nStart, c.secondPts);
            ASSERT_EQ(scan.warnings.size(), 1u);
            EXPECT_NE(scan.warnings[0].find("closed up"), std::string::npos) << scan.warnings[0];
        } catch (const AuthorError& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }

    // A VOBU without video whose audio lies before the previous VOBU's end
    // starts at that end, not before it.
    StreamBuilder b;
    b.Nav();
    b.Video(ClosedGop(), 90000);
    b.Nav();
    b.MpegAudio(0, Mp2Frame(10), 95000);
    b.Nav();
    b.Video(ClosedGop(), 120000);
    Scan scan;
    const AuthorVob& vob = scan.Run(b.Data());
    EXPECT_EQ(vob.vobus[1].nStart, 100800);
    EXPECT_EQ(vob.vobus[0].nEnd, 100800);
    EXPECT_EQ(vob.vobus[1].nEnd, 120000);
}

TEST(VobScanner, MpegAudioFramesCountAcrossPacketBoundaries)
{
    // 192 kbit/s: 576-byte frames; the third frame's header straddles the packets.
    const Bytes f = Mp2Frame(10);
    // The first packet holds 576 + 576 + 2 = 1154 bytes, the second the third frame's other 574
    // bytes and a whole fourth frame.
    Bytes first = Join({f, f, Bytes(f.begin(), f.begin() + 2)});
    Bytes second = Join({Bytes(f.begin() + 2, f.end()), f});
    StreamBuilder b;
    b.Nav();
    b.Video(ClosedGop(), 90000);
    b.MpegAudio(1, first, 80000);
    // A PTS applies to the first frame that starts in its packet, here the fourth, three frames of
    // 2160 ticks on. Frames likewise count where they start: three in the first packet, one in the
    // second.
    b.MpegAudio(1, second, 80000 + 3 * 2160);
    Scan scan;
    const AuthorVob& vob = scan.Run(b.Data());
    const auto& packets = vob.streams[9].packets;
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].nEnd, 80000 + 3 * 2160);
    EXPECT_EQ(packets[1].nEnd, 80000 + 4 * 2160);
    EXPECT_TRUE(scan.warnings.empty()) << Joined(scan.warnings);
}

TEST(VobScanner, Ac3HeaderTellsChannelsAndSurround)
{
    struct Case {
        int acmod, bits, count;
        int channels;
        bool surround;
    } const cases[] = {
        {1, 0b0, 1, 1, false},      // mono
        {2, 0b100, 3, 2, true},     // stereo, Dolby Surround
        {2, 0b011, 3, 3, false},    // stereo without surround, LFE
        {6, 0b001, 3, 5, false},    // 2/2 and LFE
        {7, 0b00001, 5, 6, false},  // 3/2 and LFE
    };
    // The bits after acmod end with the LFE flag. For acmod 2, 0b100 is surround mode 2 without
    // LFE, and 0b011 is mode 1 with LFE, hence 2 + 1 channels. acmod 7 has two 2-bit mix levels
    // before the flag, so 0b00001 gives 5 + 1.
    for (const Case& c : cases) {
        StreamBuilder b;
        b.Nav();
        b.Video(ClosedGop(), 90000);
        b.Private(0x80, {2, 0x00, 0x01}, Join({Ac3Header(c.acmod, c.bits, c.count), Bytes(100, 0)}), 85000);
        Scan scan;
        const AuthorVob& vob = scan.Run(b.Data());
        const AuthorAudioStream& s = vob.streams[0];
        EXPECT_EQ(s.channels.nValue, c.channels) << "acmod " << c.acmod;
        EXPECT_EQ(s.surround.nValue == kSurround, c.surround) << "acmod " << c.acmod;
        ASSERT_EQ(s.packets.size(), 1u);
        // The substream header announces two frames, and an AC-3 frame of 1536 samples at 48 kHz
        // lasts 2880 ticks. The count decides, since the payload carries only one frame header.
        EXPECT_EQ(s.packets[0].nEnd, 85000 + 2 * 2880);
    }
}

TEST(VobScanner, LpcmHeaderTellsQuantizationRateAndChannels)
{
    StreamBuilder b;
    b.Nav();
    b.Video(ClosedGop(), 90000);
    // frames 5, first unit 4; LPCM header: 24 bit, 96 kHz, 6 channels.
    b.Private(0xA1, {5, 0x00, 0x04, 0x00, 0x90 | 0x05, 0x80}, Bytes(600, 0), 85000);
    Scan scan;
    const AuthorVob& vob = scan.Run(b.Data());
    // LPCM substreams have indexes from 16 up, so 0xA1 is 17, while AC-3 substream 0x80 is 0.
    const AuthorAudioStream& s = vob.streams[17];
    // 0x95 splits into 10 for 24 bits, 01 for 96 kHz and, in its low three bits, 5 for the channel
    // count less one.
    EXPECT_EQ(s.quant.nValue, kQuant24);
    EXPECT_EQ(s.sampleRate.nValue, kRate96);
    EXPECT_EQ(s.channels.nValue, 6);
    ASSERT_EQ(s.packets.size(), 1u);
    // An LPCM frame lasts 1/600 s, or 150 ticks, so the header's count of 5 frames gives 750.
    EXPECT_EQ(s.packets[0].nEnd, 85000 + 5 * 150);
}
