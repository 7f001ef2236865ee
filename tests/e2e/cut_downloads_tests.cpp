// Downloads of sound that stopped, larger than is read whole, whose headers
// still state the whole: a 100 min MP3 cut at 70 % and an 8 min CD AIFF cut
// at 80 %; and a 400 s CD WAV whose header says 200 s (make_cut_downloads.py).
// The program lists what each holds, converts it, and ends its row
// "Completed", its log saying where the source ends though its header says
// otherwise.
#include "tests/e2e/RunFixture.h"

using namespace e2e;
using namespace e2e::run;

namespace {

const int kMp3Profile = 302;

std::wstring InFolder(const wchar_t* name)
{
    return WinePath(E2E_CUT_DOWNLOADS_DIR) + L"\\" + name;
}

}  // namespace

TEST_F(Run, ADownloadOfSoundThatStoppedConvertsWhatItHoldsAndCompletes)
{
    ASSERT_NO_FATAL_FAILURE(ProgramTest::StartProgram(
        L"cut_downloads", L"MultiTask=2\r\nProfiles Index=" + std::to_wstring(kMp3Profile) + L"\r\n"));
    const std::wstring sources[] = {InFolder(L"cut_long.mp3"), InFolder(L"cut_cd.aiff"), InFolder(L"understated.wav")};
    ASSERT_TRUE(FileExists(sources[0])) << Narrow(sources[0]);
    DropAndWait({sources[0], sources[1], sources[2]});
    // The WAV is listed at what it holds, not at the 200 s its header says.
    EXPECT_EQ(0u, CellText(main, 2, 2).rfind(L"Total: 00:06:40;", 0)) << Narrow(CellText(main, 2, 2));
    Click(main, 1031);
    EXPECT_EQ(AnswerEndOfRun(), L"Mission accomplished!");
    EndFolderWindows(app.Id());
    // The program's own reading of each output held it to the length listed.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        ExpectStatus(row, L"Completed");
        EXPECT_TRUE(FileExists(OutputOf(row)));
    }
    const std::string log = LogText();
    for (const char* told :
         {"cut_long.mp3 ends at 1:10:00, though its header says 1:40:00",
          "cut_cd.aiff ends at 6:24, though its header says 8:00",
          "understated.wav holds 6:40 of samples, though its header says 3:20: they are read to the file's end"})
        EXPECT_NE(std::string::npos, log.find(told)) << told;
    CloseProgram();
}
