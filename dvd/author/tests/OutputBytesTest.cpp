// The exact bytes of a folder authored from streams built in the test. The
// tables are written through many small writers; a change in any of them that
// was not meant to change the disc shows up here, with the file it touched.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dvd/author/AplAuthor.h"
#include "dvd/author/tests/DvdFolderCheck.h"
#include "dvd/author/tests/SyntheticStream.h"
#include "dvd/author/tests/TestSupport.h"

using namespace synth;

namespace {

uint64_t Fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

struct StreamShape {
    int nWidth, nHeight, nAspect, nRate;  // sequence header
    int nFrame;                           // ticks per frame
    int nVobus;
    int nAudioOnlyVobu;  // index of a VOBU without video, or -1
    bool bAc3;           // AC-3, else MPEG audio
};

// VOBUs of one closed GOP (I P P) each, with audio packets beside the video.
Bytes MakeStream(const StreamShape& s)
{
    StreamBuilder b;
    b.nScrStep = 1200;
    const Bytes gop = Join({SequenceHeader(s.nWidth, s.nHeight, s.nAspect, s.nRate), SequenceExtension(), Gop(),
                            Picture(0, 1), PictureCodingExtension(), Slice(700), Picture(1, 2),
                            PictureCodingExtension(), Slice(300), Picture(2, 2), PictureCodingExtension(), Slice(300)});
    const int64_t vobuTicks = 3LL * s.nFrame;
    int64_t audio = 36000;
    for (int v = 0; v < s.nVobus; ++v) {
        const int64_t video = 36000 + v * vobuTicks;
        b.Nav();
        if (v != s.nAudioOnlyVobu)
            b.Video(gop, video);
        // Audio runs on regardless of the video: a packet of frames per VOBU.
        if (s.bAc3) {
            b.Private(0x80, {3, 0x00, 0x01}, Join({Ac3Header(7, 0b00001, 5), Bytes(600, 0)}), audio);
            audio += 3 * 2880;
        } else {
            // Five frames of 2,160 ticks: as long as the VOBU's three pictures.
            b.MpegAudio(0, Join({Mp2Frame(10), Mp2Frame(10), Mp2Frame(10)}), audio);
            b.MpegAudio(0, Join({Mp2Frame(10), Mp2Frame(10)}), audio + 3 * 2160);
            audio += 5 * 2160;
        }
    }
    return b.Data();
}

}  // namespace

TEST(OutputBytes, SyntheticFolderKeepsItsBytes)
{
    ScratchDir dir;
    const StreamShape shapes[] = {
        {720, 576, 2, 3, 3600, 30, -1, false},  // PAL 4:3, MPEG audio
        {720, 576, 2, 3, 3600, 9, 4, false},    // the same with a VOBU without video
        {720, 480, 3, 4, 3003, 30, -1, true},   // NTSC 16:9, AC-3 5.1
    };
    std::vector<std::string> files;
    for (size_t i = 0; i < std::size(shapes); ++i) {
        files.push_back(dir / ("title" + std::to_string(i) + ".mpg"));
        WriteBytes(files.back(), MakeStream(shapes[i]));
    }

    AplAuthor author;
    author.SetOutputFolder((dir / "out").c_str());
    author.NewTitleSet();
    author.AddVob(files[0].c_str(), 1, 4, 0, 2);
    author.AddVob(files[1].c_str(), 0, 1, 0, 3);
    author.AddVob(files[0].c_str(), 2, 5, 3, 0);  // the first stream again, with other chapters
    author.FinishTitleSet();
    author.NewTitleSet();
    author.AddVob(files[2].c_str(), 1, 3, 3, 0);
    author.FinishTitleSet();
    author.SetVobPartLimit(24);  // several VOB parts
    const AuthorResult r = author.Run();
    ASSERT_TRUE(r.Ok()) << r.strText;
    const DvdCheckReport report = CheckDvdFolder(dir / "out");
    ASSERT_TRUE(report.Ok()) << report.Text();
    ASSERT_EQ(report.titles.size(), 4u);
    const int chapters[4] = {3, 1, 2, 2};
    for (size_t t = 0; t < 4; ++t)
        EXPECT_EQ(report.titles[t].nChapters, chapters[t]) << "title " << t + 1;

    const std::map<std::string, uint64_t> expected = {
        {"VIDEO_TS.BUP", 0xdcff91434fa02b77ull}, {"VIDEO_TS.IFO", 0xdcff91434fa02b77ull},
        {"VTS_01_0.BUP", 0x07f1faeb7cbeb0f0ull}, {"VTS_01_0.IFO", 0x07f1faeb7cbeb0f0ull},
        {"VTS_01_1.VOB", 0x36dbb0dec7287b98ull}, {"VTS_01_2.VOB", 0xee7a77f40a805771ull},
        {"VTS_01_3.VOB", 0x0d99f78dae777373ull}, {"VTS_01_4.VOB", 0x74c94e9389c77dabull},
        {"VTS_01_5.VOB", 0xd29f9c6c6bf609ceull}, {"VTS_01_6.VOB", 0xf55ee9165a4ec6c2ull},
        {"VTS_01_7.VOB", 0xbf4332fb8dd4f5d5ull}, {"VTS_02_0.BUP", 0x8e4deabe10e50e2aull},
        {"VTS_02_0.IFO", 0x8e4deabe10e50e2aull}, {"VTS_02_1.VOB", 0xf1c0edcfa26c7035ull},
        {"VTS_02_2.VOB", 0xf8845d3229752f90ull}, {"VTS_02_3.VOB", 0x28ddad828c10736aull},
        {"VTS_02_4.VOB", 0x77204403660bed0dull},
    };
    std::map<std::string, uint64_t> actual;
    for (const std::string& name : ListFolder(dir / "out/VIDEO_TS"))
        actual[name] = Fnv1a(ReadBytes(dir / ("out/VIDEO_TS/" + name)));
    std::string listing;
    for (const auto& [name, hash] : actual) {
        char line[96];
        std::snprintf(line, sizeof line, "        {\"%s\", 0x%016" PRIx64 "ull},\n", name.c_str(), hash);
        listing += line;
    }
    EXPECT_EQ(actual, expected) << "the folder now holds:\n" << listing;
}
