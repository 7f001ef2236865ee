// Whole folders authored from streams that ffmpeg made, read back by
// libdvdread (lsdvd and our checker) and ffprobe; and bad input, which must
// come back as an error with nothing half-written left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dvd/author/DvdLayout.h"
#include "dvd/author/tests/DvdFolderCheck.h"
#include "dvd/author/tests/TestSupport.h"

namespace {

// The tests author into scratch folders, through AuthorFolder, AplAuthor or the driver program,
// and judge the run by its error text and by what lies on disk afterwards. A good folder is read
// back for its tables by CheckDvdFolder, for title lengths by LsdvdLengths, and in several tests
// by an ffprobe frame count against the source, for which TitleVobs and ConcatUrl join the parts
// of a set again. The failure tests damage or withhold an input, look for a fixed piece of the
// message with Contains and list the folder for leftovers. Cases sit in tables, and SCOPED_TRACE
// names the row that failed. No test relies on what another one wrote.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// lsdvd's title lengths; fails the test on anything libdvdread complains about.
std::vector<double> LsdvdLengths(const std::string& folder)
{
    std::string out;
    // Standard error is merged into the output because libdvdread reports broken tables as text
    // and may still let lsdvd exit with 0; the search for its check names below depends on that
    // text.
    const int status = RunCommand("lsdvd -Ox " + Quote(folder) + " 2>&1", &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_FALSE(Contains(out, "CHECK_VALUE") || Contains(out, "CHECK_ZERO")) << out;
    std::vector<double> lengths;
    // The tag "<length>" has 8 characters, so the number starts at at + 8, and atof stops by
    // itself at the closing tag. Searching on from at + 1 keeps the loop moving.
    for (size_t at = out.find("<length>"); at != std::string::npos; at = out.find("<length>", at + 1))
        lengths.push_back(std::atof(out.c_str() + at + 8));
    return lengths;
}

// Collects the title parts from number 1 up to the first one that is missing or empty, so a gap in
// the numbering hides every part behind it. Set 1, part 2 gives "/VIDEO_TS/VTS_01_2.VOB"; part 0
// is not looked at.
std::vector<std::string> TitleVobs(const std::string& folder, int set)
{
    std::vector<std::string> vobs;
    for (int part = 1; part <= 9; ++part) {
        char name[32];
        std::snprintf(name, sizeof name, "/VIDEO_TS/VTS_%02d_%d.VOB", set, part);
        if (ReadBytes(folder + name).empty())
            break;
        vobs.push_back(folder + name);
    }
    return vobs;
}

// Builds the URL of ffmpeg's concat protocol, "concat:a|b", which joins files byte by byte. A
// picture cut in two by a part boundary is therefore decoded whole, which probing the parts one at
// a time would not give.
std::string ConcatUrl(const std::vector<std::string>& files)
{
    std::string url = "concat:";
    for (size_t i = 0; i < files.size(); ++i)
        url += (i ? "|" : "") + files[i];
    return url;
}

// Copies the half-open range [from, to), so neighbouring slices that share a bound neither overlap
// nor leave a gap. The caller must keep from <= to <= b.size(); nothing is checked here.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t from, size_t to)
{
    return std::vector<uint8_t>(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

}  // namespace

// Runs each sample through a folder of its own and compares the attributes the scan derived with
// the table. The rows can be read against each other: 0x5300 and 0x5308, both PAL, differ only in
// the bit that marks the smaller picture.
TEST(Authoring, EveryKindOfStreamGivesAFolderThatReadersAccept)
{
    struct Case {
        const char* file;
        unsigned video;                    // VTSI_MAT video attributes
        std::vector<unsigned char> audio;  // first two attribute bytes of the one track
    } const cases[] = {
        {"pal43_ac3.mpg", 0x5300, {0x00, 0xC1}},        // PAL 4:3, AC-3 stereo
        {"ntsc169_mp2.mpg", 0x4C00, {0x40, 0x41}},      // NTSC 16:9, MPEG audio, open GOPs
        {"pal_lpcm_halfd1.mpg", 0x5308, {0x80, 0x01}},  // half-D1, 16-bit LPCM
        {"mpeg1_sif.mpg", 0x130C, {0x40, 0x41}},        // MPEG-1 352x288
        {"ntsc43_ac3_51.mpg", 0x4300, {0x00, 0xC5}},    // AC-3 5.1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string input = MediaPath(c.file);
        // The measured length is the yardstick for every later check; only the value handed to the
        // title is cut to whole seconds, so a clip of 6.4 s is announced as 6 but must still come
        // out as 6.4 within the tolerance.
        const double seconds = ProbeSeconds(input);
        ScratchDir dir;
        AuthorResult r = AuthorFolder(dir.Path(), {{{input, static_cast<int>(seconds)}}}, 1);
        ASSERT_TRUE(r.Ok()) << r.strText;

        DvdCheckReport report = CheckDvdFolder(dir.Path());
        EXPECT_TRUE(report.Ok()) << report.Text();
        // ASSERT rather than EXPECT, since the lines below index element 0 and would read past an
        // empty vector.
        ASSERT_EQ(report.titleSets.size(), 1u);
        EXPECT_EQ(report.titleSets[0].nVideoAttributes, c.video);
        ASSERT_EQ(report.titleSets[0].audio.size(), 1u);
        // Only the first two bytes of the attribute record are compared; a difference in the later
        // bytes does not fail the test.
        EXPECT_EQ(
            std::vector<unsigned char>(report.titleSets[0].audio[0].begin(), report.titleSets[0].audio[0].begin() + 2),
            c.audio);
        ASSERT_EQ(report.titles.size(), 1u);
        EXPECT_NEAR(report.titles[0].dSeconds, seconds, 0.1);
        EXPECT_GE(report.titles[0].nChapters, 2);

        const std::vector<double> lengths = LsdvdLengths(dir.Path());
        ASSERT_EQ(lengths.size(), 1u);
        EXPECT_NEAR(lengths[0], seconds, 0.1);

        const std::string vob = dir / "VIDEO_TS/VTS_01_1.VOB";
        EXPECT_NEAR(ProbeSeconds(vob), seconds, 0.05);
        // The exact frame count catches what the time tolerances let through: one PAL frame lasts
        // 0.04 s, so a lost one would still fit within 0.05 s.
        EXPECT_EQ(ProbeVideoFrames(vob), ProbeVideoFrames(input));
    }
}

// Set 1 holds three titles with the same content under three file names, sets 2 and 3 one title
// each, which tests the numbering over the whole disc as well as inside a set.
TEST(Authoring, SeveralTitlesInSeveralTitleSets)
{
    ScratchDir dir;
    std::vector<TitleSpec> pal;
    for (const char* name : {"one.mpg", "two.mpg"}) {
        CopyFile(MediaPath("pal43_ac3.mpg"), dir / name);
        pal.push_back(TitleSpec{dir / name, 6});
    }
    pal.push_back(TitleSpec{MediaPath("pal43_ac3.mpg"), 6});
    const std::vector<TitleSpec> wide = {{MediaPath("ntsc169_mp2.mpg"), 6}};
    const std::vector<TitleSpec> narrow = {{MediaPath("ntsc43_ac3_51.mpg"), 20}};
    AuthorResult r = AuthorFolder(dir / "out", {pal, wide, narrow}, 2);
    ASSERT_TRUE(r.Ok()) << r.strText;

    DvdCheckReport report = CheckDvdFolder(dir / "out");
    EXPECT_TRUE(report.Ok()) << report.Text();
    ASSERT_EQ(report.titleSets.size(), 3u);
    ASSERT_EQ(report.titles.size(), 5u);
    // The title number starts again at 1 in each set, so the disc's fourth title is title 1 of set
    // 2. The chapter counts follow from the lengths and the spacing of 2 given above: titles of 6
    // get 2 chapters and the one of 20 gets 9, in both cases one less than the plain quotient.
    const int sets[5] = {1, 1, 1, 2, 3}, numbers[5] = {1, 2, 3, 1, 1}, chapters[5] = {2, 2, 2, 2, 9};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(report.titles[static_cast<size_t>(i)].nTitleSet, sets[i]) << i;
        EXPECT_EQ(report.titles[static_cast<size_t>(i)].nVtsTitle, numbers[i]) << i;
        EXPECT_EQ(report.titles[static_cast<size_t>(i)].nChapters, chapters[i]) << i;
    }
    // Each set describes its own video.
    EXPECT_EQ(report.titleSets[0].nVideoAttributes, 0x5300u);
    EXPECT_EQ(report.titleSets[1].nVideoAttributes, 0x4C00u);
    EXPECT_EQ(report.titleSets[2].nVideoAttributes, 0x4300u);
    EXPECT_EQ(LsdvdLengths(dir / "out").size(), 5u);

    // All three titles of set 1 carry the same stream, so the joined parts must hold exactly three
    // times its frames; a picture lost where one title meets the next would show here.
    EXPECT_EQ(ProbeVideoFrames(ConcatUrl(TitleVobs(dir / "out", 1))), 3 * ProbeVideoFrames(MediaPath("pal43_ac3.mpg")));
    EXPECT_EQ(ProbeVideoFrames(ConcatUrl(TitleVobs(dir / "out", 2))), ProbeVideoFrames(MediaPath("ntsc169_mp2.mpg")));
}

// Each pair is authored twice, first in one set and then in two. The second run shows that both
// streams are good by themselves and that only the mix was refused.
TEST(Authoring, StreamsOneTitleSetCannotHoldAreRefusedAndGoInTitleSetsOfTheirOwn)
{
    struct Case {
        const char* first;
        const char* second;
        const char* what;  // named in the refusal
    } const cases[] = {
        {"pal43_ac3.mpg", "ntsc43_ac3_51.mpg", "frame rate"},      // PAL and NTSC
        {"pal43_ac3.mpg", "pal_lpcm_halfd1.mpg", "picture size"},  // full and half D1
        {"ntsc169_mp2.mpg", "ntsc43_ac3_51.mpg", "aspect ratio"},  // 16:9 and 4:3
        {"pal43_ac3.mpg", "mpeg1_sif.mpg", "video coding"},        // MPEG-2 and MPEG-1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " + " + c.second);
        const TitleSpec first{MediaPath(c.first), static_cast<int>(ProbeSeconds(MediaPath(c.first)))};
        const TitleSpec second{MediaPath(c.second), static_cast<int>(ProbeSeconds(MediaPath(c.second)))};
        ScratchDir dir;
        AuthorResult r = AuthorFolder(dir / "one", {{first, second}}, 2);
        EXPECT_FALSE(r.Ok());
        EXPECT_TRUE(Contains(r.strText, c.what)) << r.strText;
        // Both names must appear, since the user has to know which source set the video format and
        // which one departs from it.
        EXPECT_TRUE(Contains(r.strText, c.first) && Contains(r.strText, c.second)) << r.strText;
        EXPECT_TRUE(ListFolder(dir / "one/VIDEO_TS").empty());

        r = AuthorFolder(dir / "two", {{first}, {second}}, 2);
        ASSERT_TRUE(r.Ok()) << r.strText;
        DvdCheckReport report = CheckDvdFolder(dir / "two");
        EXPECT_TRUE(report.Ok()) << report.Text();
        // The returned lengths are dropped on purpose; the call is made for the expectations
        // inside it, which fail on any libdvdread complaint.
        LsdvdLengths(dir / "two");
    }
}

TEST(Authoring, VobPartsAreCutAtTheLimitAndReadAsOne)
{
    const std::string input = MediaPath("ntsc43_ac3_51.mpg");
    const size_t sectors = ReadBytes(input).size() / 2048;
    // With 1,000 sectors the limit is 111 + 1 = 112: eight parts take 896 and the ninth gets the
    // other 104. Without the + 1, a count that 9 does not divide would need a tenth part. A very
    // short clip would not fill eight parts, so the sample must not be too small.
    const uint32_t limit = static_cast<uint32_t>(sectors / 9 + 1);  // eight full parts and a ninth
    ScratchDir dir;
    AuthorResult r = AuthorFolder(dir.Path(), {{{input, 20}}}, 4, false, limit);
    ASSERT_TRUE(r.Ok()) << r.strText;
    const std::vector<std::string> vobs = TitleVobs(dir.Path(), 1);
    ASSERT_EQ(vobs.size(), 9u);
    // The last part is left out because it holds only the remainder.
    for (size_t i = 0; i + 1 < vobs.size(); ++i)
        EXPECT_EQ(ReadBytes(vobs[i]).size(), limit * 2048u) << vobs[i];
    DvdCheckReport report = CheckDvdFolder(dir.Path());
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.titleSets[0].nVobFiles, 9);
    EXPECT_EQ(ProbeVideoFrames(ConcatUrl(vobs)), ProbeVideoFrames(input));
    LsdvdLengths(dir.Path());

    // A tenth part is more than a title set may hold.
    ScratchDir tooMany;
    // With 1,000 sectors the limit is 100, so nine parts end at sector 900 and the next sector
    // asks for a tenth. A count that 10 does not divide needs more room still, so the run fails
    // either way.
    r = AuthorFolder(tooMany.Path(), {{{input, 20}}}, 4, false, static_cast<uint32_t>(sectors / 10));
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(Contains(r.strText, "more than 9 VOB files")) << r.strText;
    // The scratch folder itself is listed, not VIDEO_TS inside it, so not even an empty VIDEO_TS
    // may remain.
    EXPECT_TRUE(ListFolder(tooMany.Path()).empty());
}

TEST(Authoring, ContinuationFilesAreReadAsOneStream)
{
    const std::vector<uint8_t> whole = ReadBytes(MediaPath("ntsc169_mp2.mpg"));
    // Dividing by 2048 before dividing by 3 puts the cuts on sector boundaries, which the sector
    // source insists on. 1,000 sectors give pieces of 333, 333 and 334, the last one taking the
    // remainder.
    const size_t third = (whole.size() / 2048 / 3) * 2048;
    ScratchDir dir;
    const std::string source = dir / "movie.mpg";
    WriteBytes(source, Slice(whole, 0, third));
    WriteBytes(source + ".part1", Slice(whole, third, 2 * third));
    WriteBytes(source + ".part2", Slice(whole, 2 * third, whole.size()));

    AuthorResult r = AuthorFolder(dir / "joined", {{{source, 6}}}, 2, true);
    ASSERT_TRUE(r.Ok()) << r.strText;
    // The uncut file, authored with the same settings, is the reference: continuation files must
    // leave no trace in the VOB or in the information file, down to the byte.
    AuthorResult reference = AuthorFolder(dir / "whole", {{{MediaPath("ntsc169_mp2.mpg"), 6}}}, 2);
    ASSERT_TRUE(reference.Ok()) << reference.strText;
    EXPECT_TRUE(ReadBytes(dir / "joined/VIDEO_TS/VTS_01_1.VOB") == ReadBytes(dir / "whole/VIDEO_TS/VTS_01_1.VOB"));
    EXPECT_TRUE(ReadBytes(dir / "joined/VIDEO_TS/VTS_01_0.IFO") == ReadBytes(dir / "whole/VIDEO_TS/VTS_01_0.IFO"));

    // Without the split flag, or without .part2, the source ends earlier and is still a good title.
    r = AuthorFolder(dir / "first", {{{source, 6}}}, 2, false);
    ASSERT_TRUE(r.Ok()) << r.strText;
    // The size can match exactly only if no sector is dropped, so the sample has to begin with a
    // navigation pack.
    EXPECT_EQ(ReadBytes(dir / "first/VIDEO_TS/VTS_01_1.VOB").size(), third);
    // Split mode now finds .part1 but no .part2 and must take that as the end of the source, not
    // as an error.
    std::remove((source + ".part2").c_str());
    r = AuthorFolder(dir / "two", {{{source, 6}}}, 2, true);
    ASSERT_TRUE(r.Ok()) << r.strText;
    EXPECT_EQ(ReadBytes(dir / "two/VIDEO_TS/VTS_01_1.VOB").size(), 2 * third);
    DvdCheckReport report = CheckDvdFolder(dir / "two");
    EXPECT_TRUE(report.Ok()) << report.Text();
}

TEST(Authoring, BadInputGivesAClearErrorAndLeavesNothingBehind)
{
    const std::vector<uint8_t> good = ReadBytes(MediaPath("pal43_ac3.mpg"));
    struct Case {
        const char* name;
        const char* error;
    };
    // The name picks the damage in the chain of branches below, and the second text is the piece
    // of the message that must come back. "missing file" has no branch there: the source is simply
    // never created.
    const Case cases[] = {
        {"no navigation packs", "holds no DVD navigation packs"},
        {"SCR going backwards", "SCR moves backwards"},
        {"truncated file", "ends inside a 2,048-byte sector"},
        {"missing file", "Error opening"},
        {"continuation not cut on a sector", "is not cut on a 2,048-byte sector boundary"},
        {"leftover title set", "already holds DVD-Video files"},
        {"second title bad", "holds no DVD navigation packs"},
        {"command line as source", "Error opening"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string name = c.name;
        const std::string source = dir / "input.mpg";
        const std::string out = dir / "out";
        std::vector<TitleSpec> titles = {{source, 6}};
        bool split = false;
        if (name == "no navigation packs") {
            CopyFile(MediaPath("no_nav.mpg"), source);
        } else if (name == "SCR going backwards") {
            std::vector<uint8_t> b = good;
            // Exchanges sectors 5 and 6 whole. Each pack stays intact, and only the order of their
            // clock values is wrong, so nothing but the SCR check can object.
            std::swap_ranges(b.begin() + 5 * 2048, b.begin() + 6 * 2048, b.begin() + 6 * 2048);
            WriteBytes(source, b);
        } else if (name == "truncated file") {
            // Leaves 1,048 bytes of the last sector.
            WriteBytes(source, Slice(good, 0, good.size() - 1000));
        } else if (name == "continuation not cut on a sector") {
            // The two pieces together are whole sectors again, but the first one ends 512 bytes
            // into a sector. The message must blame the cut, which differs from that of a
            // truncated file.
            WriteBytes(source, Slice(good, 0, 100 * 2048 + 512));
            WriteBytes(source + ".part1", Slice(good, 100 * 2048 + 512, good.size()));
            split = true;
        } else if (name == "leftover title set") {
            CopyFile(MediaPath("pal43_ac3.mpg"), source);
            RunCommand("mkdir -p " + Quote(out + "/VIDEO_TS"), nullptr);
            // The name is in lower case on purpose: a leftover set must be recognised whatever the
            // case of its file names.
            WriteBytes(out + "/VIDEO_TS/vts_01_0.ifo", std::vector<uint8_t>(2048, 1));
        } else if (name == "command line as source") {
            // A name is a file name and nothing else: no shell runs it.
            titles[0].file = "touch " + (dir / "ran") + " |";
        } else if (name == "second title bad") {
            // The first title is good, so VOB data may already be on disk when the second one
            // fails, which gives the clean-up something to remove.
            CopyFile(MediaPath("pal43_ac3.mpg"), source);
            CopyFile(MediaPath("no_nav.mpg"), dir / "second.mpg");
            titles.push_back(TitleSpec{dir / "second.mpg", 2});
        }
        AuthorResult r = AuthorFolder(out, {titles}, 2, split);
        EXPECT_FALSE(r.Ok());
        EXPECT_TRUE(Contains(r.strText, c.error)) << r.strText;
        // Nothing the run wrote is left; what was there before stays.
        const std::vector<std::string> left = ListFolder(out + "/VIDEO_TS");
        if (name == "leftover title set")
            EXPECT_EQ(left, (std::vector<std::string>{"vts_01_0.ifo"}));
        else
            EXPECT_TRUE(left.empty()) << left.size() << " files left";
        // The clean-up must not touch the inputs: the source may read back empty only in the two
        // cases that never created it.
        EXPECT_EQ(ReadBytes(source).empty(), name == "missing file" || name == "command line as source");
        // If the source name had been passed to a shell, its touch command would have left a file
        // called "ran" here.
        const std::vector<std::string> names = ListFolder(dir.Path());
        EXPECT_TRUE(std::find(names.begin(), names.end(), "ran") == names.end());
    }
}

namespace {

// A sector counts as a navigation pack only when the system header and both private packet headers
// are in place, so damage to any one of them makes it an ordinary sector. The caller must see to
// it that the sector lies inside the buffer.
bool IsNav(const std::vector<uint8_t>& b, size_t sector)
{
    static const uint8_t kSystemHeader[4] = {0, 0, 1, 0xBB};
    const author::NavPack nav = author::LoadRecord<author::NavPack>(b.data() + 2048 * sector);
    return std::memcmp(nav.systemHeader, kSystemHeader, 4) == 0 &&
           std::memcmp(nav.pciHeader, author::kPciPacketHeader, 4) == 0 &&
           std::memcmp(nav.dsiHeader, author::kDsiPacketHeader, 4) == 0;
}

// The first video packet after navigation pack number nNav, and the offset of
// the first occurrence of the bytes in it after its header.
struct VideoPacketHit {
    // Counted from the start of the stream, while at counts from the start of this sector, so the
    // byte found lies at 2048 * sector + at.
    size_t sector = 0;
    size_t at = 0;
};
// Packs are counted from 0, so 3 means the fourth navigation pack. The search does not stop at the
// next one but goes on until a packet holds the bytes, and a pattern that straddles two packets is
// not found. An empty pattern matches at once, at byte 23 of the first video packet.
VideoPacketHit FindInVideoPacket(const std::vector<uint8_t>& b, int nNav, const std::vector<uint8_t>& bytes)
{
    int navs = -1;
    for (size_t sector = 0; sector < b.size() / 2048; ++sector) {
        if (IsNav(b, sector)) {
            ++navs;
            continue;
        }
        const uint8_t* s = b.data() + 2048 * sector;
        // The pack header takes 14 bytes, so the packet start code 00 00 01 E0 fills bytes 14 to
        // 17 and its last byte tells the stream.
        if (navs < nNav || s[17] != 0xE0)
            continue;
        // Byte 23 follows the 14-byte pack header, 6 bytes of start code and length, and 3 bytes
        // of flags and header length. A time stamp, if the packet has one, begins there.
        auto it = std::search(s + 23, s + 2048, bytes.begin(), bytes.end());
        if (it != s + 2048)
            return VideoPacketHit{sector, static_cast<size_t>(it - s)};
    }
    // This marks the test as failed but does not end it; the caller goes on with sector 0.
    ADD_FAILURE() << "no such video packet";
    return VideoPacketHit{};
}

}  // namespace

TEST(Authoring, DamagedStreamIsMendedOrRefusedWithItsPlace)
{
    // Damage that leaves the packs readable but loses a picture is mended:
    // the VOBU times close up and readers accept the folder. Damage to a
    // pack, or time stamps that jump, is refused with the file and the byte.
    const std::vector<uint8_t> good = ReadBytes(MediaPath("pal43_ac3.mpg"));
    struct Case {
        const char* name;
        bool mended;
    } const cases[] = {
        {"packet start code", false},
        {"picture coding extension start code", true},
        {"video time stamp jumping ahead", false},
        {"data search packet start code", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        std::vector<uint8_t> b = good;
        // Stays 0 in the mended case, which has no refusal to compare it with.
        size_t damaged = 0;  // the byte the refusal must name
        if (name == "packet start code") {
            const VideoPacketHit hit = FindInVideoPacket(b, 3, {});
            // The refusal names the first byte of the start code, not the byte changed two places
            // further on.
            damaged = 2048 * hit.sector + 14;
            b[damaged + 2] ^= 0x02;  // 00 00 01 E0 -> 00 00 03 E0
        } else if (name == "picture coding extension start code") {
            // B5 opens any extension; the upper half of the next byte, 8, makes it the picture
            // coding extension. Changing the 01 hides the extension from the scan, while pack and
            // packet stay readable.
            const VideoPacketHit hit = FindInVideoPacket(b, 3, {0, 0, 1, 0xB5, 0x8F});
            b[2048 * hit.sector + hit.at + 2] ^= 0x02;
        } else if (name == "video time stamp jumping ahead") {
            const VideoPacketHit hit = FindInVideoPacket(b, 3, {});
            uint8_t* pts = b.data() + 2048 * hit.sector + 23;
            // Makes sure a time stamp really starts here: its first byte has 001 in the top three
            // bits and a marker bit of 1 at the bottom. Without this check the next line could
            // change some other data.
            ASSERT_EQ(pts[0] & 0xE1, 0x21);
            // The second byte holds bits 29 to 22 of the stamp, so adding 4 adds 4 * 2^22; at
            // 90,000 ticks a second that is the jump of 186 s.
            pts[1] = static_cast<uint8_t>(pts[1] + 4);  // + 2^24 ticks: 186 s
            // A jump is reported at the navigation pack that opens the VOBU, not at the packet
            // with the bad stamp, so the expected place is found by walking back.
            size_t nav = hit.sector;
            while (!IsNav(b, nav))
                --nav;
            damaged = 2048 * nav;
        } else {
            std::vector<size_t> navs;
            for (size_t sector = 0; sector < b.size() / 2048; ++sector) {
                if (IsNav(b, sector))
                    navs.push_back(sector);
            }
            // navs[3] is read next, so at least four packs are needed.
            ASSERT_GT(navs.size(), 3u);
            // The data search packet starts at byte 1024 of a navigation sector.
            damaged = 2048 * navs[3] + 1024;
            b[damaged + 2] ^= 0x02;  // 00 00 01 BF -> 00 00 03 BF
        }
        ScratchDir dir;
        const std::string source = dir / "damaged.mpg";
        WriteBytes(source, b);
        std::vector<std::string> notes;
        AplAuthor author;
        author.SetOutputFolder((dir / "out").c_str());
        // The sink must be a plain function, so the lambda captures nothing and gets the vector
        // through the context pointer. It keeps messages of level 2 and up, and the vector is
        // declared before the author so that it outlives it.
        author.SetMessageSink(
            [](void* p, int level, const char* text) {
                if (level >= 2)
                    static_cast<std::vector<std::string>*>(p)->push_back(text);
            },
            &notes);
        author.NewTitleSet();
        author.AddVob(source.c_str(), 2, 6, 3, 0);
        const AuthorResult r = author.Run();
        if (c.mended) {
            ASSERT_TRUE(r.Ok()) << r.strText;
            DvdCheckReport report = CheckDvdFolder(dir / "out");
            EXPECT_TRUE(report.Ok()) << report.Text();
            LsdvdLengths(dir / "out");
            bool told = false;
            // Both pieces must stand in the same message, so that the note of the mended gap also
            // tells which source it concerns.
            for (const std::string& note : notes)
                told |= Contains(note, "closed up") && Contains(note, source);
            EXPECT_TRUE(told) << "no note of the mended gap";
        } else {
            EXPECT_FALSE(r.Ok());
            EXPECT_TRUE(Contains(r.strText, "byte " + std::to_string(damaged) + " of " + source)) << r.strText;
            EXPECT_TRUE(ListFolder(dir / "out/VIDEO_TS").empty());
        }
    }
}

TEST(Authoring, DriverAuthorsAFolderAndReportsErrors)
{
    ScratchDir dir;
    std::string out;
    const std::string driver = DVDAUTHOR_DRIVER;
    int status =
        RunCommand(Quote(driver) + " -o " + Quote(dir / "ok") + " -c 2 " + Quote(MediaPath("pal43_ac3.mpg") + "@6") +
                       " -T " + Quote(MediaPath("mpeg1_sif.mpg") + "@4") + " 2>&1",
                   &out);
    // The -T between the two sources has to open a second title set: these two streams may not
    // share one, as the refusal test above shows.
    EXPECT_EQ(status, 0) << out;
    DvdCheckReport report = CheckDvdFolder(dir / "ok");
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.titleSets.size(), 2u);

    status =
        RunCommand(Quote(driver) + " -o " + Quote(dir / "bad") + " " + Quote(MediaPath("no_nav.mpg")) + " 2>&1", &out);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(Contains(out, "holds no DVD navigation packs")) << out;

    // A write that fails (here: a file-size limit of 300 KB) ends the run with
    // an error, and what it had written is gone.
    const std::string limited = "trap '' XFSZ; ulimit -f 600; exec " + Quote(driver) + " -o " + Quote(dir / "full") +
                                " " + Quote(MediaPath("pal43_ac3.mpg"));
    // The shell's limit counts 512-byte blocks, so 600 of them make 300 KB. Ignoring XFSZ carries
    // over through exec; otherwise the signal would kill the driver and it could not report the
    // failed write. Because of exec, the status seen here is the driver's own.
    status = RunCommand("sh -c " + Quote(limited) + " 2>&1", &out);
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(Contains(out, "Error writing")) << out;
    EXPECT_TRUE(ListFolder(dir / "full/VIDEO_TS").empty());
}

TEST(Authoring, InformationFilesThatCannotBeWrittenFailTheRun)
{
    // Once the VOBs are written, a folder appears where an information file
    // goes, so creating that file fails.
    struct Plant {
        std::string path;
        // Static, so that it can serve as the plain callback; the Plant comes in through the
        // context pointer.
        static void Sink(void* p, int, const char* text)
        {
            // rfind with position 0 tests for a prefix. The test hangs on this message text: if it
            // changes, no folder is planted, the run succeeds and the expectation of a failure
            // below reports it.
            if (std::string(text).rfind("INFO: video", 0) == 0)
                RunCommand("mkdir -p " + Quote(static_cast<Plant*>(p)->path), nullptr);
        }
    };
    for (const char* name : {"VTS_01_0.BUP", "VIDEO_TS.IFO", "VIDEO_TS.BUP"}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        // Declared before the author, which holds a pointer to it for as long as it can send
        // messages.
        Plant plant{dir / ("VIDEO_TS/" + std::string(name))};
        AplAuthor author;
        author.SetOutputFolder(dir.Path().c_str());
        author.SetMessageSink(&Plant::Sink, &plant);
        author.NewTitleSet();
        author.AddVob(MediaPath("pal43_ac3.mpg").c_str(), 2, 6, 3, 0);
        const AuthorResult r = author.Run();
        EXPECT_FALSE(r.Ok());
        // The error has to name the file that could not be created, not merely say that the run
        // failed.
        EXPECT_TRUE(Contains(r.strText, name)) << r.strText;
        // Only the planted folder is left.
        EXPECT_EQ(ListFolder(dir / "VIDEO_TS"), std::vector<std::string>{name});
    }
}
