// Burns whose images the Linux side checks afterwards (lsdvd through UDF,
// isoinfo, xorriso, 7z, udfinfo): a DVD-Video folder onto a blank DVD-R,
// the way the DVD flow and the burn dialog drive the burner, the same with a
// folder of our own authoring engine, and a data folder in a data project.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "dvd/burn/FoxBurner.h"
#include "dvd/burn/tests/BurnerTestSupport.h"
#include "tests/support/support.h"

using namespace burntest;

namespace {

class Produce : public BurnerFixture {
protected:
    // Every status the owner saw is one of the burner's whole texts.
    void ExpectWholeTexts()
    {
        std::wregex progress(
            L"Data written / total time: \\d\\d:\\d\\d:\\d\\d; Elapsed Time: "
            L"\\d\\d:\\d\\d:\\d\\d; Finished: \\d+\\.\\d\\d%");
        int last = 0;
        for (const PostedStatus& s : owner->statuses) {
            EXPECT_TRUE(s.addressIsBuffer);
            EXPECT_TRUE(std::regex_match(s.text, progress) || s.text == L"Starting Burn..." ||
                        s.text == L"Start Verify..." || s.text == L"Verify successful." || s.text == L"Burn Done")
                << Narrow(s.text);
            if (s.text != L"Burn Done") {  // the end posts the percentage and then starts again at 0
                EXPECT_GE(s.percent, last) << Narrow(s.text);
                last = s.percent;
            }
        }
    }
};

TEST_F(Produce, DvdVideoFolder)
{
    Settings("Medium=DVD-R\r\n");
    StartBurner(FOX_PROJECT_DVD_VIDEO);
    ASSERT_EQ(1u, owner->lists.size());
    struDeviceDiscInfo info;
    ReadDisc(&info);
    ASSERT_EQ(1, info.CanSupport);
    ASSERT_EQ(1, info.isEmpty);

    ASSERT_EQ(1, g_FoxBurner.AddFolder(DvdFolder().c_str()));
    g_FoxBurner.SetPathField(L"VIDEO_TS");
    g_FoxBurner.SetVolumeLabel(L"MOVALTO DVD");
    g_FoxBurner.SetCurSelWriteSpeed(-1);
    ASSERT_EQ(1, g_FoxBurner.Burn());
    testsupport::PumpPending();

    // The owner reads the shared text when a message arrives, so a quick
    // burn may show its last text for every message; each is whole.
    ASSERT_GE(owner->statuses.size(), 2u);
    EXPECT_EQ(0, owner->statuses.front().percent);
    EXPECT_EQ(L"Burn Done", owner->statuses.back().text);
    EXPECT_EQ(100, owner->statuses.back().percent);
    ExpectWholeTexts();
    EXPECT_TRUE(WaitIdle());

    std::string calls = CallLog();
    EXPECT_NE(std::string::npos, calls.find("call AddDir(source=\"" + Narrow(DvdFolder()) +
                                            "\", destination=\"\\\", mask=\"*\", attributes=0x3F, recursive=1, "
                                            "mode=2) = 0"));
    EXPECT_NE(std::string::npos, calls.find("call SetBurnSpeed(device=-1, speed=0) = 0"));
    EXPECT_NE(std::string::npos, calls.find("call SetOptions(label=\"MOVALTO DVD\", verify=1, finalize=0, "
                                            "byte311=0, writeMethod=0x400000, eject=1, autoErase=0, rockRidge=0)"));
    EXPECT_NE(std::string::npos, calls.find("event VerifyDone(errors=0)"));
    EXPECT_TRUE(Exists(Image()));
    EXPECT_FALSE(Exists(Image() + L".partial"));
    EXPECT_FALSE(Exists(LogFolder()));

    // The write-once disc is full now: described so, and refused by the library.
    ReadDisc(&info);
    EXPECT_EQ(0, info.CanSupport);
    EXPECT_EQ(0, info.isEmpty);
    EXPECT_EQ(0, info.nCapacityMB);
    uint64_t imageBytes = FileSize(Image());
    EXPECT_EQ(0, g_FoxBurner.Burn());
    EXPECT_TRUE(log->Has(L"[CFoxBurner]::Burn -> Prepare failed, errCode=0X1007"));
    EXPECT_EQ(imageBytes, FileSize(Image()));
}

// The folder as the program makes it: authored by our own engine (its
// driver, run by the test set-up), onto a blank rewritable disc.
TEST_F(Produce, EngineDvdFolder)
{
    Settings("Medium=DVD+RW\r\n");
    StartBurner(FOX_PROJECT_DVD_VIDEO);
    std::wstring folder = EnvPath("DVDBURN_FIXTURES") + L"\\engine\\VIDEO_TS\\";
    ASSERT_TRUE(Exists(folder + L"VIDEO_TS.IFO")) << Narrow(folder);
    ASSERT_EQ(1, g_FoxBurner.AddFolder(folder.c_str()));
    g_FoxBurner.SetPathField(L"VIDEO_TS");
    g_FoxBurner.SetVolumeLabel(L"ENGINE DVD");
    g_FoxBurner.SetCurSelWriteSpeed(-1);
    ASSERT_EQ(1, g_FoxBurner.Burn());
    testsupport::PumpPending();
    EXPECT_EQ(L"Burn Done", owner->statuses.back().text);
    ExpectWholeTexts();
    EXPECT_NE(std::string::npos, CallLog().find("event VerifyDone(errors=0)"));
    EXPECT_TRUE(Exists(Image()));
    EXPECT_TRUE(WaitIdle());
}

TEST_F(Produce, DataFolder)
{
    Settings("Medium=DVD+R\r\n");
    std::wstring folder = dir + L"\\src\\Holiday Videos";
    MakeDirs(folder + L"\\clips\\day one");
    WriteText(folder + L"\\Trip to the sea.txt", "A week by the sea.\r\n");
    WriteText(folder + L"\\README", std::string(3000, 'r'));
    WriteText(folder + L"\\empty.dat", "");
    std::string pattern;
    for (int i = 0; i < (3 << 20) / 16; ++i)
        pattern += "0123456789abcde\n";
    WriteText(folder + L"\\clips\\day one\\beach.bin", pattern);
    WriteText(folder + L"\\clips\\notes with a very long file name.text", "long names stay in UDF");

    StartBurner(FOX_PROJECT_DATA);
    ASSERT_EQ(1, g_FoxBurner.AddFolder((folder + L"\\").c_str()));
    g_FoxBurner.SetVolumeLabel(L"HOLIDAY DATA");
    g_FoxBurner.SetCurSelWriteSpeed(2);
    ASSERT_EQ(1, g_FoxBurner.Burn());
    testsupport::PumpPending();
    EXPECT_EQ(L"Burn Done", owner->statuses.back().text);
    ExpectWholeTexts();

    // A data project also passes the ISO record's flags back.
    std::string calls = CallLog();
    EXPECT_NE(std::string::npos, calls.find("call CreateProject(type=2, device=-1) = 0"));
    EXPECT_NE(std::string::npos, calls.find("call SetISOInfoEx(flags=00 00 00 00, level=1) = 0"));
    EXPECT_NE(std::string::npos, calls.find("call SetBurnSpeed(device=-1, speed=11080) = 0"));
    EXPECT_TRUE(Exists(Image()));
    EXPECT_TRUE(WaitIdle());
}

}  // namespace
