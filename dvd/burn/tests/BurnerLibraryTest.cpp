// g_FoxBurner over the real FoxSDKU32w.dll: start-up, drives, discs, speeds,
// burns, erases, aborts and the failures, with the library's call log as the
// record of what the burner asked.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

#include "dvd/burn/FoxBurner.h"
#include "dvd/burn/tests/BurnerTestSupport.h"
#include "tests/support/support.h"

using namespace burntest;

namespace {

// Copies the list into a vector so that gtest can compare it as a whole and print it when it
// differs. An empty list gives an empty vector.
std::vector<std::wstring> Texts(const CStringList& list)
{
    std::vector<std::wstring> texts;
    // GetNext returns the text at pos and moves pos on, leaving it null after the last one, so the
    // loop needs no step of its own.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        texts.push_back(std::wstring(static_cast<LPCWSTR>(list.GetNext(pos))));
    return texts;
}

class Burner : public BurnerFixture {
protected:
    // Only the produced images are kept for a look afterwards.
    void TearDown() override
    {
        // The base clean-up runs first. The result of the delete is ignored, since many tests end
        // without an image.
        BurnerFixture::TearDown();
        DeleteFileW(Image().c_str());
    }

    // A small data folder: two files in a sub-folder.
    std::wstring SmallFolder()
    {
        // Gives 75000 bytes in all, small enough for a quick burn. The path comes back without a
        // trailing backslash.
        std::wstring folder = dir + L"\\src\\SMALL";
        MakeDirs(folder + L"\\SUB");
        WriteText(folder + L"\\A.TXT", std::string(5000, 'a'));
        WriteText(folder + L"\\SUB\\B.TXT", std::string(70000, 'b'));
        return folder;
    }
};

TEST_F(Burner, InitBurnerSetsUpTheLibraryOptionsAndEvents)
{
    ASSERT_EQ(1, g_FoxBurner.InitBurner(FOX_PROJECT_DVD_VIDEO));
    std::string calls = CallLog();
    const char* inOrder[] = {
        "call Initialize(initString=\"Movalto-FoxSDK-ImageRecorder\", reserved=0, eventsOnOwnThread=1) = 0",
        "call SetFinalizeEventCallback(",
        "call SetBurnDoneEventCallback(",
        "call SetJobDoneEventCallback(",
        "call SetProcessEventCallback(",
        "call SetInfoTextEventCallback(fn=set, minimumLevel=0,",
        "call SetStartVerifyEventCallback(",
        "call SetVerifyFileEventCallback(",
        "call SetVerifyErrorEventCallback(",
        "call SetVerifyDoneEventCallback(",
        "call SetBurnFileEventCallback(",
        "call SetEraseDoneEventCallback(",
        "call SetLanguage(language=\"Default\", file=\"Burning.lng\") = 0",
        "call EnableImageDevice(enable=0) = 0",
        "call CreateProject(type=5, device=-1) = 0",
        "call GetOptions() = 0",
        "call SetOptions(label=\"Velm\", verify=1, finalize=0, byte311=0, writeMethod=0x400000, eject=1, "
        "autoErase=1, rockRidge=0) = 0",
        "call GetISOInfoEx() = 0",
    };
    // Checks order, not adjacency: each search starts where the previous match began, so other
    // calls may lie between two entries. Entries cut off at the bracket leave arguments and result
    // open, while those ending in "= 0" also pin success.
    size_t at = 0;
    for (const char* line : inOrder) {
        size_t found = calls.find(line, at);
        // On a miss, the expected line and the whole log are printed, which shows whether the call
        // is absent, out of order or made with other arguments.
        ASSERT_NE(std::string::npos, found) << line << "\n" << calls;
        at = found;
    }
    // A DVD-Video project reads the ISO record but does not write it back. The data project in the
    // Produce tests does call SetISOInfoEx.
    EXPECT_EQ(0u, CountOf(calls, "SetISOInfoEx"));
    EXPECT_EQ(CString(L"Velm"), g_FoxBurner.m_strVolumeLabel);
    EXPECT_EQ(FOX_PROJECT_DVD_VIDEO, g_FoxBurner.m_nProjectType);
    EXPECT_EQ(1, g_FoxBurner.m_bAutoErase);
    EXPECT_TRUE(log->Has(L"[CFoxBurner]::InitBurner -> CreateProject successful;"));

    // Both named events exist under the program's name.
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring app = path;
    // Takes the bare program name from the full path: "C:\bin\Tests.exe" becomes "Tests.exe" and
    // then "Tests", so the first event looked up is "Tests m_eventBurnProcess".
    app = app.substr(app.rfind(L'\\') + 1);
    app = app.substr(0, app.rfind(L'.'));
    for (const wchar_t* suffix : {L" m_eventBurnProcess", L" m_eventEraseProcess"}) {
        // OpenEventW does not create an event, so a handle here proves that the burner made one
        // under this exact name.
        HANDLE h = OpenEventW(SYNCHRONIZE, FALSE, (app + suffix).c_str());
        EXPECT_NE(nullptr, h) << Narrow(app + suffix);
        if (h)
            CloseHandle(h);
    }
}

TEST_F(Burner, InitBurnerFailsAtTheFirstStepTheLibraryRefuses)
{
    // A result of 0 means that the refused call ends the start-up. EnableImageDevice is the
    // exception: its failure is logged, yet InitBurner still returns 1.
    struct Case {
        const char* call;
        int result;
        const wchar_t* logged;
    } cases[] = {
        {"Initialize", 0, L"[CFoxBurner]::InitBurner -> Initialize failed, errCode=0X10FF, chError = "},
        {"SetJobDoneEventCallback", 0, L"[CFoxBurner]::SetEvents -> SetJobDoneEventCallback failed, errCode=0X10FF"},
        {"SetLanguage", 0, L"[CFoxBurner]::InitBurner -> SetLanguage failed"},
        {"CreateProject", 0, L"[CFoxBurner]::InitBurner -> CreateProject failed"},
        {"GetOptions", 0, L"[CFoxBurner]::InitBurner -> GetOptions failed"},
        {"SetOptions", 0, L"[CFoxBurner]::InitBurner -> SetOptions failed"},
        {"GetISOInfoEx", 0, L"[CFoxBurner]::InitBurner -> GetISOInfoEx failed"},
        {"EnableImageDevice", 1, L"[CFoxBurner]::InitBurner -> EnableImageDevice failed"},
    };
    for (const Case& c : cases) {
        Settings(std::string("FailCall=") + c.call + "\r\n");
        EXPECT_EQ(c.result, g_FoxBurner.InitBurner(FOX_PROJECT_DVD_VIDEO)) << c.call;
        EXPECT_TRUE(log->Has(c.logged)) << c.call;
        // Runs after failed start-ups too, so that each case begins from a burner that has been
        // shut down.
        g_FoxBurner.DeInit();
    }
}

TEST_F(Burner, SearchDevicePostsTheWriterListAndSelectsDrives)
{
    ASSERT_EQ(1, g_FoxBurner.InitBurner(FOX_PROJECT_DVD_VIDEO));
    g_FoxBurner.SearchDevice();
    // The list travels to the owner as a posted message, so owner->lists stays empty until the
    // queue is pumped.
    testsupport::PumpPending();
    ASSERT_EQ(1u, owner->lists.size());
    EXPECT_EQ(std::vector<std::wstring>{L"I: Movalto ISO Image Writer"}, owner->lists[0]);
    EXPECT_EQ(1, g_FoxBurner.m_nDeviceCount);
    EXPECT_TRUE(log->Has(L"[CFoxBurner] Begin Get DVD Writer Info."));
    EXPECT_TRUE(log->Has(L"[CFoxBurner] End Get DVD Writer Info."));

    // An index outside the table selects the first drive.
    Settings("DriveLetter=K\r\n");
    // The list message of this search is not pumped here. It stays queued and arrives with the
    // next PumpPending, ahead of the list from the search after it.
    g_FoxBurner.SearchDevice();
    // With one drive in the table, -1 lies below the range, 1 just past it and 0 inside. All three
    // must end on drive K, which makes the three SetBurnDevice calls counted below.
    for (int index : {-1, 1, 0}) {
        g_FoxBurner.SetCurrentDevice(index);
        EXPECT_EQ(L'K', g_FoxBurner.m_chCurrentDevice) << index;
    }
    EXPECT_EQ(1u, log->Count(L"[CFoxBurner] SetCurrentDevice iIndex:-1 output range, deviceNumber:1."));
    EXPECT_EQ(1u, log->Count(L"[CFoxBurner] SetCurrentDevice iIndex:1 output range, deviceNumber:1."));
    EXPECT_EQ(3u, CountOf(CallLog(), "call SetBurnDevice(letter='K') = 0"));

    // No recorder: an empty list still comes.
    Settings("Present=0\r\n");
    g_FoxBurner.SearchDevice();
    testsupport::PumpPending();
    // Three lists by now: the first search, the one for drive K whose message was still queued,
    // and the empty one for the missing recorder at index 2.
    ASSERT_EQ(3u, owner->lists.size());
    EXPECT_TRUE(owner->lists[2].empty());
    EXPECT_EQ(0, g_FoxBurner.m_nDeviceCount);

    // A failed step posts nothing: the owner keeps the list it had.
    for (const char* call : {"RescanDevices", "IsDeviceReady", "GetDevices"}) {
        Settings(std::string("FailCall=") + call + "\r\n");
        g_FoxBurner.SearchDevice();
        testsupport::PumpPending();
        EXPECT_EQ(3u, owner->lists.size()) << call;
    }
    // Six searches ran: three that posted a list and three that failed. The end line is logged for
    // the failed ones as well.
    EXPECT_EQ(6u, log->Count(L"[CFoxBurner] End Get DVD Writer Info."));
}

TEST_F(Burner, DescribesTheDriveAndEachKindOfDisc)
{
    StartBurner();
    // The expected sizes are in units of 1048576 bytes: 4000000000 used bytes give 3814.70 MB, and
    // 104857600 give 100.00 MB, which lowers the free 4482 MB to 4382. Status=2 leaves no free
    // space whatever was used. Erasing needs both a rewritable disc and a drive able to write it,
    // so the DVD-RW row without that capability expects 0.
    struct Case {
        const char* settings;
        const wchar_t* type;
        int inserted, canSupport, isEmpty, canErase, d9;
        int capacityMB;
        const wchar_t* usedSpace;
        bool speeds;
    } cases[] = {
        {"Medium=DVD-R\r\n", L"DVD-R ", 1, 1, 1, 0, 0, 4482, L"0.00 MB", true},
        {"Medium=DVD-R\r\nStatus=2\r\nUsedBytes=4000000000\r\n", L"DVD-R ", 1, 0, 0, 0, 0, 0, L"3814.70 MB", true},
        {"Medium=DVD-RW\r\nStatus=1\r\nUsedBytes=104857600\r\n", L"DVD-RW ", 1, 1, 0, 1, 0, 4382, L"100.00 MB", true},
        {"Medium=DVD-RW\r\nStatus=1\r\nUsedBytes=104857600\r\nCapabilities=DVD-R,DVD+RW\r\n", L"DVD-RW ", 1, 1, 0, 0, 0,
         4382, L"100.00 MB", true},
        {"Medium=DVD+RW\r\n", L"DVD+RW ", 1, 1, 1, 1, 0, 4482, L"0.00 MB", true},
        {"Medium=DVD+R DL\r\n", L"DVD+R DL ", 1, 1, 1, 0, 1, 8152, L"0.00 MB", true},
        {"Medium=none\r\n", L"No Medium ", 0, 0, 0, 0, 0, 0, L"N/A", false},
        {"FailCall=GetMediumInformation\r\n", L"No Disk", 0, 0, 0, 0, 0, 0, L"N/A", true},
    };
    for (const Case& c : cases) {
        Settings(c.settings);
        // Set to a value that no case expects, so the check for 0 below proves that reading the
        // disc resets the chosen speed, even when the medium cannot be read.
        g_FoxBurner.m_nSpeedIndex = 7;
        struDeviceDiscInfo info;
        ReadDisc(&info);
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(CString(L"I ISO Image Writer Movalto 1.0"), info.typeName);
        EXPECT_EQ(CString(L"16.00X"), info.ReadSpeed);
        EXPECT_EQ(CString(c.type), info.type);
        EXPECT_EQ(c.inserted, info.DiscIsInserted);
        EXPECT_EQ(c.canSupport, info.CanSupport);
        EXPECT_EQ(c.isEmpty, info.isEmpty);
        EXPECT_EQ(c.canErase, info.CanErase);
        EXPECT_EQ(c.d9, info.m_bD9);
        EXPECT_EQ(c.capacityMB, info.nCapacityMB);
        EXPECT_EQ(CString(c.usedSpace), info.usedSpace);
        EXPECT_EQ(0, g_FoxBurner.m_nSpeedIndex);
        // The speeds are independent of the medium information: when GetMediumInformation fails
        // they are still listed, while a drive with no medium has none and shows N/A.
        if (c.speeds)
            EXPECT_EQ((std::vector<std::wstring>{L"2.40X", L"4.00X", L"8.00X", L"16.00X"}), Texts(info.WriteSpeed));
        else
            EXPECT_EQ(std::vector<std::wstring>{L"N/A"}, Texts(info.WriteSpeed));
        // Compares just the start of the text, so a capacity of 4382 accepts "4382." with whatever
        // decimals follow. This ties the whole number in nCapacityMB to the displayed free space.
        if (c.inserted)  // free space in MB with two decimals
            EXPECT_EQ(0u,
                      std::wstring(static_cast<LPCWSTR>(info.totleSpace)).find(std::to_wstring(c.capacityMB) + L"."))
                << Narrow((LPCWSTR)info.totleSpace);
        else
            EXPECT_EQ(CString(L"N/A"), info.totleSpace);
    }

    // The drive's abilities come from its capability bits.
    Settings("Capabilities=DVD-R,DVD+R DL\r\n");
    struDeviceDiscInfo info;
    ReadDisc(&info);
    // Each ability stands for its own bit: DVD+R DL does not bring DVD+R with it, nor does DVD-R
    // bring DVD-RW or DVD-R DL.
    EXPECT_EQ(1, info.SupportDVDR);
    EXPECT_EQ(0, info.SupportDVDRW);
    EXPECT_EQ(0, info.SupportDVDRDL);
    EXPECT_EQ(0, info.SupportDVDPlusR);
    EXPECT_EQ(0, info.SupportDVDPlusRW);
    EXPECT_EQ(1, info.SupportDVDPlusRDL);

    // Speeds the library cannot tell end the description there.
    Settings("FailCall=GetPossibleBurnSpeeds\r\n");
    // The same info is used again, so values left over from the previous read would show up here.
    // The drive name is still filled in, because it is obtained before the speeds.
    ReadDisc(&info);
    EXPECT_EQ(std::vector<std::wstring>{L"N/A"}, Texts(info.WriteSpeed));
    EXPECT_EQ(CString(L"N/A"), info.ReadSpeed);
    EXPECT_EQ(CString(L"No Disk"), info.type);
    EXPECT_EQ(CString(L"I ISO Image Writer Movalto 1.0"), info.typeName);
}

TEST_F(Burner, WriteSpeedIndexOutsideTheListMeansTheMaximum)
{
    StartBurner();
    struct Case {
        int index;
        int speed;
    } cases[] = {{0, 3324}, {1, 5540}, {3, 22160}, {-1, 0}, {4, 0}, {31, 0}};
    // The indexes follow the list 2.40X, 4.00X, 8.00X, 16.00X: index 1 gives 5540 and index 3
    // gives 22160. With four entries, 4 is the first index past the end. An index outside the list
    // still returns 1, with speed 0 standing for the maximum.
    for (const Case& c : cases) {
        g_FoxBurner.SetCurSelWriteSpeed(c.index);
        // A starting value that no case expects, so that a speed of 0 is known to have been
        // written by the call.
        int speed = -7;
        EXPECT_EQ(1, g_FoxBurner.GetCurSelWriteSpeed(&speed)) << c.index;
        EXPECT_EQ(c.speed, speed) << c.index;
    }
    EXPECT_TRUE(
        log->Has(L"[CFoxBurner]::GetCurSelWriteSpeed, cur select speed index is 4, has problem, get "
                 L"posible spped number:4. Set BS_MAX_SPEED."));

    Settings("Medium=none\r\n");
    int speed = -7;
    // An empty speed list is a failure, unlike an index outside a filled list, which falls back to
    // the maximum.
    EXPECT_EQ(0, g_FoxBurner.GetCurSelWriteSpeed(&speed));
    EXPECT_TRUE(log->Has(L"[CFoxBurner]::GetCurSelWriteSpeed, size is:0."));

    // A burn uses the chosen value.
    Settings("Medium=DVD+RW\r\n");
    ASSERT_EQ(1, g_FoxBurner.AddFolder(SmallFolder().c_str()));
    g_FoxBurner.SetCurSelWriteSpeed(1);
    ASSERT_EQ(1, g_FoxBurner.Burn());
    EXPECT_NE(std::string::npos, CallLog().find("call SetBurnSpeed(device=-1, speed=5540) = 0"));
    EXPECT_TRUE(log->Has(L"[CFoxBurner]::Burn -> SetBurnSpeed to 5540."));
}

TEST_F(Burner, AbortOutsideABurnDoesNotCallTheLibrary)
{
    StartBurner();
    struct Case {
        int state;
        int result;
    } cases[] = {{CFoxBurner::kIdle, 0},
                 {CFoxBurner::kErasing, 0},
                 {CFoxBurner::kFinalizing, 0},
                 {CFoxBurner::kVerifying, 0},
                 {CFoxBurner::kAborting, 1}};
    // The state is set by hand, with no job running. While an abort is already under way, a
    // further request counts as accepted and returns 1; the other states listed return 0.
    for (const Case& c : cases) {
        g_FoxBurner.m_nState = c.state;
        EXPECT_EQ(c.result, g_FoxBurner.Abort()) << c.state;
    }
    // The loop leaves kAborting behind with no job that could end it, so the idle state is put
    // back by hand.
    g_FoxBurner.m_nState = CFoxBurner::kIdle;
    EXPECT_EQ(0u, CountOf(CallLog(), "call Abort("));
}

TEST_F(Burner, EraseBlanksARewritableDiscAndReportsItsProgress)
{
    // The owner reads the shared text when a message arrives; a slow erase
    // (0.2 s a step) lets it see the first text and the progress texts.
    Settings("Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=1000000000\r\nEraseMs=2000\r\n");
    // Puts an image in place beforehand, so that its absence after the erase shows that the erase
    // removed it.
    WriteText(Image(), std::string(4096, 'x'));
    StartBurner();
    ASSERT_EQ(1, g_FoxBurner.EraseDisc());
    // EraseDisc has returned, but status messages may still be queued. Pumping them makes the last
    // entry the final text.
    testsupport::PumpPending();
    ASSERT_FALSE(owner->statuses.empty());
    EXPECT_EQ(L"Erasing...", owner->statuses.front().text);
    EXPECT_EQ(0, owner->statuses.front().percent);
    EXPECT_EQ(L"Erase Done", owner->statuses.back().text);
    // Matches the entire text, including "DiscTotal" without a space, which is how the burner
    // writes it.
    std::wregex progress(
        L"Erase DiscTotal Time: \\d\\d:\\d\\d:\\d\\d; Elapsed Time: \\d\\d:\\d\\d:\\d\\d; "
        L"Finished: \\d+\\.\\d\\d%");
    int progressTexts = 0;
    int last = 0;
    for (const PostedStatus& s : owner->statuses) {
        EXPECT_TRUE(s.addressIsBuffer);
        if (std::regex_match(s.text, progress))
            ++progressTexts;
        EXPECT_GE(s.percent, last) << Narrow(s.text);
        last = s.percent;
    }
    // How many progress texts the owner catches depends on timing, so one is enough.
    EXPECT_GT(progressTexts, 0);
    std::string calls = CallLog();
    EXPECT_NE(std::string::npos, calls.find("call SetBurnSpeed(device=-1, speed=0) = 0"));
    EXPECT_NE(std::string::npos, calls.find("call Erase(quick=1, eject=1) = 0"));
    // The job-done callback may come after EraseDisc has returned, so the disc is read once the
    // burner is idle.
    EXPECT_TRUE(WaitIdle());

    struDeviceDiscInfo info;
    ReadDisc(&info);
    EXPECT_EQ(1, info.isEmpty);
    EXPECT_EQ(CString(L"0.00 MB"), info.usedSpace);
    EXPECT_FALSE(Exists(Image()));
    EXPECT_FALSE(Exists(LogFolder()));

    // A disc the library cannot erase: refused before any job, no log file.
    Settings("Medium=DVD-R\r\n");
    // Here the library refuses the call itself, so no job starts and no log is saved. An erase
    // that starts and then fails does leave a log file.
    EXPECT_EQ(0, g_FoxBurner.EraseDisc());
    EXPECT_TRUE(log->Has(L"[CFoxBurner]::EraseDisc -> Erase failed, errCode=0X1009"));
    EXPECT_EQ(CFoxBurner::kIdle, g_FoxBurner.GetState());
    EXPECT_FALSE(Exists(LogFolder()));
}

TEST_F(Burner, FailedEraseWritesTheLibraryLog)
{
    // The erase is accepted and breaks off halfway. FailText then has to turn up both in the
    // owner's last status and in the saved library log.
    Settings("Medium=DVD-RW\r\nStatus=2\r\nUsedBytes=5000000\r\nFailAtPercent=50\r\nFailText=Erase stopped\r\n");
    StartBurner();
    EXPECT_EQ(0, g_FoxBurner.EraseDisc());
    testsupport::PumpPending();
    ASSERT_FALSE(owner->statuses.empty());
    EXPECT_EQ(L"Erase Done With Errors, Erase stopped", owner->statuses.back().text);
    std::vector<std::wstring> files = FilesIn(LogFolder());
    ASSERT_EQ(1u, files.size());
    // The saved file contains the EraseDone event, so the log must be written after the library
    // has reported the end, not when the erase starts.
    EXPECT_NE(std::string::npos,
              ReadText(LogFolder() + L"\\" + files[0]).find("event EraseDone(error=\"Erase stopped\")"));
}

TEST_F(Burner, BurnChoosesAutoEraseAndTheFirstTextFromTheDisc)
{
    // Auto-erase is wanted just for a rewritable disc that holds data. A blank DVD-RW and a
    // write-once DVD+R both start burning at once.
    struct Case {
        const char* settings;
        int autoErase;
        const wchar_t* first;
    } cases[] = {
        {"Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=1000000000\r\n", 1, L"Erasing..."},
        {"Medium=DVD-RW\r\n", 0, L"Starting Burn..."},
        {"Medium=DVD+R\r\n", 0, L"Starting Burn..."},
    };
    StartBurner();
    // The first MiB of 128 MiB is below 1 %, where the text stays; the burn
    // pauses there for 0.4 s, so the owner reads the first text.
    std::wstring folder = SparseFolder(L"PAUSED", 128ull << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Settings(std::string(c.settings) + "HoldAtPercent=0\r\nHoldMaxMs=400\r\n");
        // The previous case's job has to be over before the statuses are cleared, or a late one
        // could be taken for this case's first text.
        ASSERT_TRUE(WaitIdle());
        owner->statuses.clear();
        // Starts from the opposite of the expected value, so the check after the burn passes only
        // if Burn itself chose it.
        g_FoxBurner.m_bAutoErase = 1 - c.autoErase;
        ASSERT_EQ(1, g_FoxBurner.AddFolder(folder.c_str()));
        ASSERT_EQ(1, g_FoxBurner.Burn());
        EXPECT_EQ(c.autoErase, g_FoxBurner.m_bAutoErase);
        testsupport::PumpPending();
        ASSERT_FALSE(owner->statuses.empty());
        EXPECT_EQ(c.first, owner->statuses.front().text);
        EXPECT_EQ(0, owner->statuses.front().percent);
        EXPECT_EQ(L"Burn Done", owner->statuses.back().text);
        std::string setOptions = "autoErase=" + std::to_string(c.autoErase) + ", rockRidge=0) = 0";
        EXPECT_NE(std::string::npos, CallLog().rfind(setOptions));
    }
}

// The owner cancels as a progress window does: the first status at or past
// 30 % sends WM_BURNER_ABORT, whose handler calls Abort twice.
TEST_F(Burner, AbortMidBurnGivesOneCancelledResultAndNoImage)
{
    Settings("Medium=DVD+R\r\nHoldAtPercent=30\r\n");
    std::wstring folder = SparseFolder(L"BIG", 64ull << 20);
    StartBurner();
    // The library holds at the same 30 %, so the abort meets a job that is still writing, however
    // fast the machine is.
    owner->abortAt = 30;
    owner->abortCalls = 2;
    ASSERT_EQ(1, g_FoxBurner.AddFolder(folder.c_str()));
    EXPECT_EQ(0, g_FoxBurner.Burn());
    testsupport::PumpPending();

    // Both calls report success, but the second finds the abort already under way and does not
    // reach the library. That is why the log holds a single Abort call.
    EXPECT_EQ((std::vector<int>{1, 1}), owner->abortResults);
    std::string calls = CallLog();
    EXPECT_EQ(1u, CountOf(calls, "call Abort() = 0\r\n"));
    // The count above pins one successful call. This one, without a result, rules out a further
    // call that returned something else.
    EXPECT_EQ(1u, CountOf(calls, "call Abort()"));
    EXPECT_EQ(0u, CountOf(calls, "event Finalize"));
    EXPECT_EQ(L"Burn Done With Errors, Aborted by user", owner->statuses.back().text);
    EXPECT_FALSE(Exists(Image()));
    EXPECT_FALSE(Exists(Image() + L".partial"));
    EXPECT_TRUE(WaitIdle());
    struDeviceDiscInfo info;
    ReadDisc(&info);
    // The cancelled burn leaves even a write-once disc blank.
    EXPECT_EQ(1, info.isEmpty);
    // A cancelled burn counts as a failed job, so its library log is kept.
    EXPECT_EQ(1u, FilesIn(LogFolder()).size());
}

TEST_F(Burner, BurnsTheLibraryRefusesEndBeforeAnyJob)
{
    std::wstring small = SmallFolder();
    // 5000000000 bytes are about 4768 MB, more than the 4482 MB of a blank disc. In the DVD+RW
    // case even an erased disc would offer just 4000000000 bytes, so auto-erase cannot make room.
    std::wstring large = SparseFolder(L"LARGE", 5000000000ull);
    struct Case {
        const char* settings;
        bool largeFolder;
        const wchar_t* logged;
    } cases[] = {
        {"Medium=none\r\n", false, L"[CFoxBurner]::GetCurSelWriteSpeed, size is:0."},
        {"Medium=DVD-R\r\nStatus=2\r\nUsedBytes=4700372992\r\n", false,
         L"[CFoxBurner]::Burn -> Prepare failed, errCode=0X1007, chError = "},
        {"Medium=DVD-R\r\n", true, L"[CFoxBurner]::Burn -> Prepare failed, errCode=0X100A, chError = "},
        {"Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=1000\r\nCapacityBytes=4000000000\r\n", true,
         L"[CFoxBurner]::Burn -> Prepare failed, errCode=0X100A"},
        {"Present=0\r\n", false, L"[CFoxBurner]::Burn -> GetMediumInformation failed, errCode=0X1005"},
        {"FailCall=SetOptions\r\n", false, L"[CFoxBurner]::UpdateOptions -> SetOptions failed"},
        {"FailCall=Burn\r\n", false, L"[CFoxBurner]::Burn -> Burn failed, errCode=0X10FF"},
    };
    StartBurner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Settings(c.settings);
        // Adding the folder succeeds even when it is too large for the disc; the size is first
        // refused by Prepare, inside Burn.
        ASSERT_EQ(1, g_FoxBurner.AddFolder((c.largeFolder ? large : small).c_str()));
        EXPECT_EQ(0, g_FoxBurner.Burn());
        EXPECT_TRUE(log->Has(c.logged));
        EXPECT_EQ(CFoxBurner::kIdle, g_FoxBurner.GetState());
    }
    // Only the burn the library itself refused had shown its first text.
    testsupport::PumpPending();
    // The queue is pumped once for all the cases, so a single status means that the other six
    // stopped before "Starting Burn..." was posted. That text follows Prepare and comes before the
    // library's own Burn call.
    ASSERT_EQ(1u, owner->statuses.size());
    EXPECT_EQ(L"Starting Burn...", owner->statuses[0].text);
    EXPECT_FALSE(Exists(LogFolder()));
    EXPECT_EQ(1u, CountOf(CallLog(), "call Burn()"));
    // Both counts are 1, so the one Burn call that reached the library is the one it refused.
    EXPECT_EQ(1u, CountOf(CallLog(), "call Burn() = 0x10FF"));
}

TEST_F(Burner, FailedBurnWritesItsLogIntoANewLogFolder)
{
    Settings("Medium=DVD-R\r\nFailAtPercent=40\r\nFailText=Simulated write error\r\n");
    std::wstring folder = SparseFolder(L"DATA", 8ull << 20);
    StartBurner();
    // Makes sure the folder is absent beforehand, so the file found later proves that the burner
    // creates the folder itself.
    ASSERT_FALSE(Exists(LogFolder()));
    ASSERT_EQ(1, g_FoxBurner.AddFolder(folder.c_str()));
    EXPECT_EQ(0, g_FoxBurner.Burn());
    testsupport::PumpPending();
    EXPECT_EQ(L"Burn Done With Errors, Simulated write error", owner->statuses.back().text);

    std::vector<std::wstring> files = FilesIn(LogFolder());
    ASSERT_EQ(1u, files.size());
    // The name holds the date and time down to the second, then a number that is 0 for the first
    // file of that second.
    EXPECT_TRUE(std::regex_match(files[0], std::wregex(L"\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_0\\.txt")))
        << Narrow(files[0]);
    std::string saved = ReadText(LogFolder() + L"\\" + files[0]);
    // The library accepted this burn with 0, and the failure came later through the BurnDone
    // event. The burner's Burn still returns 0, its own value for failure.
    EXPECT_NE(std::string::npos, saved.find("call Burn() = 0"));
    EXPECT_NE(std::string::npos, saved.find("event BurnDone(error=\"Simulated write error\")"));
    EXPECT_TRUE(log->Has(L"[CFoxBurner]::SaveLogToFile successful;"));
    EXPECT_FALSE(Exists(Image()));
    EXPECT_FALSE(Exists(Image() + L".partial"));
}

TEST_F(Burner, LogFileNamesTakeTheFirstFreeNumber)
{
    MakeDirs(LogFolder());
    // The two names must come from the same second.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::wstring first = static_cast<LPCWSTR>(g_FoxBurner.MakeLogFileName());
        // Writing the file takes number 0, so a second name made in the same second has to move on
        // to 1.
        WriteText(first, "x");
        std::wstring second = static_cast<LPCWSTR>(g_FoxBurner.MakeLogFileName());
        ASSERT_EQ(0u, first.find(LogFolder() + L"\\"));
        // Guards the subtraction below: size() is unsigned, so a shorter name would wrap around to
        // a huge length.
        ASSERT_GT(first.size(), 6u);
        std::wstring stem = first.substr(0, first.size() - 6);  // without "_0.txt"
        ASSERT_EQ(L"_0.txt", first.substr(first.size() - 6));
        // The stem holds the time, so a different one means that the clock moved on between the
        // two names. The attempt says nothing about numbering and is repeated.
        if (second.compare(0, stem.size(), stem) != 0)
            continue;
        EXPECT_EQ(stem + L"_1.txt", second);
        return;
    }
    FAIL() << "no two names within one second";
}

// A library that stops reporting in the middle of a burn (it holds at 20 %
// without a word) is asked to abort once the wait limit has passed; Burn
// then returns with the library's cancelled result instead of hanging.
TEST_F(Burner, BurnDoesNotWaitForeverOnASilentLibrary)
{
    Settings("Medium=DVD+R\r\nHoldAtPercent=20\r\nHoldMaxMs=120000\r\n");
    std::wstring folder = SparseFolder(L"HELD", 32ull << 20);
    StartBurner();
    // The first limit is how long the library may stay silent before the abort, the second how
    // long it then has to end the job. Together they are 21.5 s, well below the 120 s hold, so a
    // return in that time is not the hold running out.
    g_FoxBurner.SetWaitLimits(1500, 20000);
    ASSERT_EQ(1, g_FoxBurner.AddFolder(folder.c_str()));
    EXPECT_EQ(0, g_FoxBurner.Burn());
    // The text is cut off before the measured time, which varies from run to run.
    EXPECT_TRUE(log->Has(L"[CFoxBurner] No word from the burning library for "));
    EXPECT_EQ(1u, CountOf(CallLog(), "call Abort() = 0\r\n"));
    testsupport::PumpPending();
    EXPECT_EQ(L"Burn Done With Errors, Aborted by user", owner->statuses.back().text);
    EXPECT_TRUE(WaitIdle());
}

// The last resort: a library that takes the abort but stays silent (its abort
// takes effect only after 4 s) does not hold Burn either; the job counts as
// failed and its log is kept.
TEST_F(Burner, BurnGivesUpOnALibraryThatDoesNotEndTheAbortedJob)
{
    Settings("Medium=DVD+R\r\nHoldAtPercent=20\r\nHoldMaxMs=120000\r\nSlowAbortMs=4000\r\n");
    std::wstring folder = SparseFolder(L"STUCK", 32ull << 20);
    StartBurner();
    // After 1 s of silence the abort is sent, and 1 s later the wait is given up, while the
    // library needs 4 s to act on the abort.
    g_FoxBurner.SetWaitLimits(1000, 1000);
    ASSERT_EQ(1, g_FoxBurner.AddFolder(folder.c_str()));
    EXPECT_EQ(0, g_FoxBurner.Burn());
    EXPECT_TRUE(log->Has(L"[CFoxBurner] The burning library did not end the job; giving up the wait."));
    // Burn came back before the library reported any end, so its result cannot come from a
    // BurnDone event.
    EXPECT_EQ(0u, CountOf(CallLog(), "event BurnDone"));
    EXPECT_EQ(CFoxBurner::kIdle, g_FoxBurner.GetState());
    EXPECT_EQ(1u, FilesIn(LogFolder()).size());
}

// Quick burns whose end may come before the library's Burn() returned to us
// (and, with verification on, after the start-verify callback).
TEST_F(Burner, BurnReturnsWhenTheJobEndsEarlyOrAfterVerify)
{
    // A rewritable disc lets the same medium take five burns in a row; from the second on it holds
    // data, so auto-erase applies.
    Settings("Medium=DVD+RW\r\n");
    StartBurner();
    std::wstring folder = SmallFolder();
    // One right after the other: the end of one job (its job-done callback
    // may still be on its way) never ends the next one's wait.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(1, g_FoxBurner.AddFolder(folder.c_str()));
        ASSERT_EQ(1, g_FoxBurner.Burn()) << i;
    }
    // Each of them verified, so its end came in the verifying state.
    std::string calls = CallLog();
    EXPECT_EQ(5u, CountOf(calls, "event StartVerify"));
    EXPECT_EQ(5u, CountOf(calls, "event BurnDone(error=null)"));
    EXPECT_LT(calls.find("event StartVerify"), calls.find("event BurnDone"));
}

// The job-done callback of the previous job comes 0.3 s late (the library's
// thread is slow to finish it) while the next burn is asked for: that burn
// starts once the previous job is over, and the late callback does not end
// its wait (the new burn holds at 50 % for 1.5 s, so it is still running).
TEST_F(Burner, ALateJobDoneOfThePreviousJobDoesNotEndTheNextBurn)
{
    Settings("Medium=DVD+RW\r\nHoldAtPercent=50\r\nHoldMaxMs=1500\r\n");
    std::wstring folder = SparseFolder(L"NEXT", 32ull << 20);
    StartBurner();
    ASSERT_EQ(1, g_FoxBurner.AddFolder(folder.c_str()));
    // Stands for a previous job that has not finished: Burn has to wait for this state to end
    // before it starts its own job.
    g_FoxBurner.m_nState = CFoxBurner::kVerifying;
    std::thread late([] {
        Sleep(300);  // the simulated library thread's delay, not a wait for a condition
        // Calls the callback as the library would, from another thread and with the burner as its
        // argument. It ends the earlier job's state, which lets the waiting Burn go on.
        CFoxBurner::OnJobDone(&g_FoxBurner);
    });
    EXPECT_EQ(1, g_FoxBurner.Burn());
    // Joined before any check can leave the test, because destroying a thread that is still
    // joinable terminates the program.
    late.join();
    EXPECT_TRUE(WaitIdle());
    // The callback made by hand is not a library event, so the log shows just the end of the one
    // real burn.
    EXPECT_EQ(1u, CountOf(CallLog(), "event BurnDone(error=null)"));
}

}  // namespace
