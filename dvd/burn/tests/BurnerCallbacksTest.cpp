// The burner's reactions to the library's callbacks, driven directly on a
// burner of the test's own (no library job runs): status texts, percentages,
// job states, the end-of-job events and a status text that is never torn.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>

#include "core/TimeFormat.h"
#include "dvd/burn/FoxBurner.h"
#include "dvd/burn/tests/BurnerTestSupport.h"
#include "tests/support/support.h"

using burntest::BurnerOwner;

namespace {

TEST(TimeFormat, ShowsHoursMinutesAndSecondsOfWholeSeconds)
{
    struct Case {
        int seconds;
        const wchar_t* text;
    } cases[] = {
        {0, L"00:00:00"},    {59, L"00:00:59"},    {60, L"00:01:00"},      {3599, L"00:59:59"},
        {3725, L"01:02:05"}, {86399, L"23:59:59"}, {360000, L"100:00:00"}, {-5, L"00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, (LPCWSTR)FormatHMS(c.seconds)) << c.seconds;
}

class BurnerCallbacks : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = new BurnerOwner(&burner);
        ASSERT_TRUE(owner->CreateOwner());
        burner.SetOwner(owner);
        burner.m_eventBurnProcess.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        burner.m_eventEraseProcess.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    }
    void TearDown() override
    {
        testsupport::PumpPending();
        delete owner;
        burner.m_eventBurnProcess.Reset();
        burner.m_eventEraseProcess.Reset();
    }

    // Dispatches what the callbacks posted and returns the statuses since `from`.
    std::vector<burntest::PostedStatus> Posted(size_t from = 0)
    {
        testsupport::PumpPending();
        return std::vector<burntest::PostedStatus>(owner->statuses.begin() + long(from), owner->statuses.end());
    }

    bool Signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

    CFoxBurner burner;
    BurnerOwner* owner = nullptr;
};

TEST_F(BurnerCallbacks, ProgressPostsOnlyWhenTheWholePercentageChanges)
{
    burner.m_nState = CFoxBurner::kBurning;
    burner.m_nStartClock = int(clock());
    CFoxBurner::OnProcess(33.2f, 0, 0, 0, 0, 0, 0, &burner);
    CFoxBurner::OnProcess(33.9f, 0, 0, 0, 0, 0, 0, &burner);
    auto posted = Posted();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(33, posted[0].percent);
    EXPECT_TRUE(posted[0].addressIsBuffer);
    EXPECT_EQ(L"Data written / total time: 00:00:00; Elapsed Time: 00:00:00; Finished: 33.20%", posted[0].text);

    // Below one percent shows as 1, never as 0 (the time estimate divides by it).
    CFoxBurner::OnProcess(0.4f, 0, 0, 0, 0, 0, 0, &burner);
    posted = Posted(1);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(1, posted[0].percent);
    EXPECT_EQ(1, burner.m_nPercent);

    // Values the library should never send stay inside 0..100.
    CFoxBurner::OnProcess(250.0f, 0, 0, 0, 0, 0, 0, &burner);
    CFoxBurner::OnProcess(-3.0f, 0, 0, 0, 0, 0, 0, &burner);
    posted = Posted(2);
    ASSERT_EQ(2u, posted.size());
    EXPECT_EQ(100, posted[0].percent);
    EXPECT_EQ(1, posted[1].percent);
}

TEST_F(BurnerCallbacks, ProgressTextsFollowTheJobState)
{
    // 65.5 s ago: the elapsed time is 65 s for the rest of this test, and at
    // 50 % the whole job is estimated at 130 s.
    struct Case {
        int state;
        const wchar_t* text;
    } cases[] = {
        {CFoxBurner::kBurning, L"Data written / total time: 00:02:10; Elapsed Time: 00:01:05; Finished: 50.00%"},
        {CFoxBurner::kErasing, L"Erase DiscTotal Time: 00:02:10; Elapsed Time: 00:01:05; Finished: 50.00%"},
        {CFoxBurner::kFinalizing, L"unchanged"},
        {CFoxBurner::kVerifying, L"unchanged"},
        {CFoxBurner::kAborting, L"unchanged"},
    };
    for (const Case& c : cases) {
        burner.m_nState = c.state;
        burner.m_nPercent = 0;
        wcscpy(burner.m_szStatus, L"unchanged");
        burner.m_nStartClock = int(clock() - clock_t(65.5 * CLOCKS_PER_SEC));
        size_t before = owner->statuses.size();
        CFoxBurner::OnProcess(50.0f, 0, 0, 0, 0, 0, 0, &burner);
        auto posted = Posted(before);
        ASSERT_EQ(1u, posted.size()) << c.state;
        EXPECT_EQ(c.text, posted[0].text) << c.state;
        EXPECT_EQ(50, posted[0].percent) << c.state;
    }
}

TEST_F(BurnerCallbacks, DoneCallbacksGiveTheResultAndEndTheWaitInEveryState)
{
    struct Case {
        bool erase;
        const wchar_t* error;
        const wchar_t* status;
        int succeeded;
    } cases[] = {
        {false, nullptr, L"Burn Done", 1},
        {false, L"", L"Burn Done", 1},
        {false, L"Write error at sector 42", L"Burn Done With Errors, Write error at sector 42", 0},
        {true, nullptr, L"Erase Done", 1},
        {true, L"", L"Erase Done", 1},
        {true, L"Medium not erasable", L"Erase Done With Errors, Medium not erasable", 0},
    };
    // The end of a job may come before Burn() set its state (idle), or after
    // verification started: the wait ends in every state.
    const int states[] = {CFoxBurner::kIdle,       CFoxBurner::kErasing,   CFoxBurner::kBurning,
                          CFoxBurner::kFinalizing, CFoxBurner::kVerifying, CFoxBurner::kAborting};
    for (const Case& c : cases) {
        for (int state : states) {
            burner.m_nState = state;
            burner.m_nPercent = 37;
            burner.m_bJobSucceeded = 1 - c.succeeded;
            size_t before = owner->statuses.size();
            if (c.erase)
                CFoxBurner::OnEraseDone(c.error, &burner);
            else
                CFoxBurner::OnBurnDone(c.error, &burner);
            EXPECT_EQ(c.succeeded, burner.m_bJobSucceeded);
            EXPECT_TRUE(Signalled(c.erase ? burner.m_eventEraseProcess.Get() : burner.m_eventBurnProcess.Get()))
                << "state " << state;
            EXPECT_FALSE(Signalled(c.erase ? burner.m_eventBurnProcess.Get() : burner.m_eventEraseProcess.Get()));
            EXPECT_EQ(0, burner.m_nPercent);
            auto posted = Posted(before);
            ASSERT_EQ(1u, posted.size());
            EXPECT_EQ(c.status, posted[0].text);
            EXPECT_EQ(37, posted[0].percent);
            // A failure keeps the library's reason for the message that ends the burn.
            if (!c.succeeded && !c.erase) {
                EXPECT_EQ(std::wstring(L"Burn failed: ") + c.error, (const wchar_t*)burner.BurnFailedText());
            }
        }
    }

    CFoxBurner::OnJobDone(&burner);
    EXPECT_EQ(CFoxBurner::kIdle, burner.m_nState);
}

TEST_F(BurnerCallbacks, VerifyAndFinalizeMoveTheStateAndShowTheirTexts)
{
    // The owner reads the buffer when a message arrives: dispatching after
    // each callback shows each text.
    burner.m_nState = CFoxBurner::kBurning;
    CFoxBurner::OnFinalize(&burner);
    EXPECT_EQ(CFoxBurner::kFinalizing, burner.m_nState);
    CFoxBurner::OnStartVerify(&burner);
    EXPECT_EQ(CFoxBurner::kVerifying, burner.m_nState);
    testsupport::PumpPending();
    CFoxBurner::OnVerifyFile(L"\\VIDEO_TS\\VIDEO_TS.IFO", &burner);
    CFoxBurner::OnVerifyError(nullptr, nullptr, &burner);
    CFoxBurner::OnVerifyDone(0, &burner);
    testsupport::PumpPending();
    CFoxBurner::OnVerifyDone(3, &burner);
    testsupport::PumpPending();
    CFoxBurner::OnInfoText(nullptr, 2, &burner);
    CFoxBurner::OnBurnFile(nullptr, &burner);
    auto posted = Posted();
    ASSERT_EQ(3u, posted.size());
    EXPECT_EQ(L"Start Verify...", posted[0].text);
    EXPECT_EQ(L"Verify successful.", posted[1].text);
    EXPECT_EQ(L"Verify find 3 error.", posted[2].text);
    for (const auto& p : posted)
        EXPECT_EQ(100, p.percent);
    EXPECT_EQ(CFoxBurner::kVerifying, burner.m_nState);
}

TEST_F(BurnerCallbacks, ALongErrorTextIsCutToTheStatusBuffer)
{
    std::wstring error(3000, L'x');
    CFoxBurner::OnBurnDone(error.c_str(), &burner);
    std::wstring status = static_cast<LPCWSTR>(burner.GetStatusText());
    EXPECT_EQ(size_t(CFoxBurner::kStatusChars - 1), status.size());
    EXPECT_EQ(0u, status.find(L"Burn Done With Errors, xxx"));
}

// The library's thread rewrites the status while the owner reads it: every
// copy the owner takes is one whole text, never a mix of two.
TEST_F(BurnerCallbacks, StatusTextIsNeverTornBetweenWriterAndReader)
{
    burner.SetOwner(nullptr);  // 20,000 posts would only fill the queue
    const std::wstring a(400, L'a'), b(150, L'b');
    const std::wstring doneA = L"Burn Done With Errors, " + a, doneB = L"Burn Done With Errors, " + b;
    std::atomic<bool> stop(false);
    std::thread writer([&] {
        for (int i = 0; i < 20000 && !stop; ++i)
            CFoxBurner::OnBurnDone(i % 2 ? a.c_str() : b.c_str(), &burner);
        stop = true;
    });
    int torn = 0, reads = 0;
    while (!stop) {
        std::wstring seen = static_cast<LPCWSTR>(burner.GetStatusText());
        ++reads;
        if (!seen.empty() && seen != doneA && seen != doneB)
            ++torn;
    }
    writer.join();
    EXPECT_EQ(0, torn) << "of " << reads << " reads";
    EXPECT_GT(reads, 0);
}

TEST_F(BurnerCallbacks, JobDoneEndsAWaitWhoseDoneCallbackNeverCame)
{
    burner.m_nState = CFoxBurner::kBurning;
    CFoxBurner::OnJobDone(&burner);
    EXPECT_EQ(CFoxBurner::kIdle, burner.m_nState);
    EXPECT_TRUE(Signalled(burner.m_eventBurnProcess.Get()));
    EXPECT_TRUE(Posted().empty());
}

TEST_F(BurnerCallbacks, VolumeLabelKeepsAtMost127Characters)
{
    burner.SetVolumeLabel(CString(L'L', 200));
    EXPECT_EQ(127, burner.m_strVolumeLabel.GetLength());
    burner.SetVolumeLabel(CString(L'M', 127));
    EXPECT_EQ(CString(L'M', 127), burner.m_strVolumeLabel);
    burner.SetVolumeLabel(L"MY DISC");
    EXPECT_EQ(CString(L"MY DISC"), burner.m_strVolumeLabel);
}

}  // namespace
