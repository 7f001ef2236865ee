// The encoder client's handling of replies, fed with records made here: the
// notices its owner gets, the state it keeps, and what it does with records
// that do not hold what they should. Nothing here starts a process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/EncoderProxyClient.h"
#include "core/EncoderProxyPool.h"
#include "core/tests/EncoderProxyFixtures.h"
#include "core/tests/LogCapture.h"
#include "core/tests/TestFiles.h"
#include "tests/support/support.h"

using namespace coretest;

namespace {

// The id in the replies built here for the fixture's client. The client's named events end in the
// same number, which is how IsSignalled finds them.
const int kId = 4;
// The row SetUp gives the client. A notice that carries 7 therefore took it from the client, since
// no reply built here holds a row.
const int kRow = 7;

// Starts from a value-initialised record and fills in only the type and the id. Tests that set a
// few body fields count on the rest being zero: the bare part-complete reply below is expected to
// report part 0.
std::unique_ptr<ProxyCommand> Reply(int code)
{
    std::unique_ptr<ProxyCommand> r(new ProxyCommand());
    r->nEventType = code;
    r->nEncoderId = kId;
    return r;
}

// A negative part stands for the job as a whole, while zero and above name one part of it. The
// fraction is the share done, 0 to 1, and the client turns it into percent.
std::unique_ptr<ProxyCommand> Progress(int part, int state, int subState, float fraction, int frames)
{
    std::unique_ptr<ProxyCommand> r = Reply(PROXY_REPLY_PROGRESS);
    r->progress.nPartIndex = part;
    r->progress.nState = state;
    r->progress.nSubState = subState;
    r->progress.fFraction = fraction;
    r->progress.nFrames = frames;
    return r;
}

// Looks the event up by name, as another process would, and polls it with a zero timeout so that a
// missing signal fails the test instead of hanging it. An event that does not exist counts as not
// signalled. If the event resets itself, a successful poll uses the signal up, so ask once for
// each signal expected.
bool IsSignalled(const wchar_t* prefix)
{
    const std::wstring name = prefix + std::to_wstring(kId);
    HANDLE event = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name.c_str());
    if (event == NULL)
        return false;
    const bool signalled = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    CloseHandle(event);
    return signalled;
}

// Gives each test a fresh client tied to an owner that collects its notices. Tests hand records
// straight to HandleProxyReply, then compare what the owner collected with the state the client
// reports.
class ReplyHandling : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, so no test runs with a null
        // client.
        ASSERT_TRUE(owner.GetSafeHwnd() != NULL);
        client.reset(new EncoderProxyClient(&owner, kId));
        client->SetJobRow(kRow);
    }

    // Cannot use ASSERT, which returns nothing and so does not compile in a function with a
    // result. It notes the failure and hands back an empty notice, because back() on an empty
    // vector is undefined.
    ProxyProgressNotice LastNotice() const
    {
        EXPECT_FALSE(owner.progress.empty());
        return owner.progress.empty() ? ProxyProgressNotice{} : owner.progress.back();
    }

    // Declared before the client so that it is destroyed after it: the client was given a pointer
    // to this window.
    ProxyOwnerWnd owner;
    std::unique_ptr<EncoderProxyClient> client;
};

// Parts -1 and -2 both become row 7 with part 0. Part 2 becomes PROXY_ROW_BY_PART with part 2,
// leaving the owner to find the row by the part.
TEST_F(ReplyHandling, ProgressBecomesANoticeForTheJobRowOrForThePart)
{
    // NaN compares false with everything, so a plain check against 0 and 1 would let it through.
    // It has to come out as 0 percent, and so does infinity, although the finite 1.7 is cut to
    // 100.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int part, state, subState;
        float fraction;
        int frames;
        int row, noticePart;
        float percent;
        int noticeFrames;
    } cases[] = {
        {-1, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_CONVERTING, 0.459f, 100, kRow, 0, 45.9f, 100},
        {-2, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_SEEKING, 0.25f, 0, kRow, 0, 25.0f, 0},
        {2, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_REMUXING, 0.5f, 12, PROXY_ROW_BY_PART, 2, 50.0f, 12},
        {0, PROXY_STATE_PAUSED, 0, 0.5f, 12, PROXY_ROW_BY_PART, 0, 50.0f, 12},
        // What the record cannot mean is cut to what it can.
        {-1, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_CONVERTING, 1.7f, -4, kRow, 0, 100.0f, 0},
        {-1, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_CONVERTING, -0.5f, 3, kRow, 0, 0.0f, 3},
        {-1, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_CONVERTING, nan, 3, kRow, 0, 0.0f, 3},
        {-1, PROXY_STATE_CONVERTING, PROXY_SUBSTATE_CONVERTING, std::numeric_limits<float>::infinity(), 3, kRow, 0,
         0.0f, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.part);
        SCOPED_TRACE(k.fraction);
        // Each case must produce exactly one notice, so what the case before it left has to go
        // first.
        owner.progress.clear();
        client->HandleProxyReply(*Progress(k.part, k.state, k.subState, k.fraction, k.frames));
        ASSERT_EQ(1u, owner.progress.size());
        const ProxyProgressNotice& n = owner.progress[0];
        EXPECT_EQ(k.row, n.nRow);
        EXPECT_EQ(k.noticePart, n.nPartIndex);
        EXPECT_EQ(kId, n.nEncoderId);
        EXPECT_EQ(k.state, n.nState);
        EXPECT_EQ(k.subState, n.nSubState);
        // 0.459f times 100 is not exactly 45.9f in binary floating point, hence the tolerance.
        EXPECT_NEAR(k.percent, n.fPercent, 0.001f);
        EXPECT_EQ(k.noticeFrames, n.nFrames);
        // The client keeps the reported state as well as passing it on. The paused case is
        // followed by converting ones and both are taken, because no command is waiting for its
        // answer.
        EXPECT_EQ(k.state, client->GetState());
        EXPECT_EQ(k.subState, client->GetSubState());
    }
}

TEST_F(ReplyHandling, ProgressWithAStateNoReplyCarriesIsIgnored)
{
    LogCapture log;
    client->SetState(PROXY_STATE_CONVERTING);
    // Some of these are real client states, but not ones a progress record may set; part complete,
    // for one, has a reply of its own. 99 and -1 are no states at all. The casts give the list a
    // single element type.
    for (int state : {int(PROXY_STATE_IDLE), int(PROXY_STATE_PART_COMPLETE), int(PROXY_STATE_BUSY),
                      int(PROXY_STATE_PLAYING), 99, -1}) {
        SCOPED_TRACE(state);
        client->HandleProxyReply(*Progress(-1, state, 2, 0.5f, 10));
        EXPECT_TRUE(owner.progress.empty());
        EXPECT_EQ(PROXY_STATE_CONVERTING, client->GetState());
    }
    EXPECT_TRUE(log.Contains(L"sent progress with state 99; ignored"));
}

// News of a task's files goes to the owner for the job row while a task
// runs (a stopped one may still remove its cut piece); outside a task it is
// nobody's. The path is cut inside its array.
TEST_F(ReplyHandling, NewsOfATasksFilesGoesToTheOwnerOnlyDuringATask)
{
    // One record serves every state below, so the only thing that decides whether the owner hears
    // of it is the client's state.
    std::unique_ptr<ProxyCommand> news = Reply(PROXY_REPLY_OUTPUT_FILE);
    news->outputFile.nState = PROXY_OUTPUT_WRITTEN;
    news->outputFile.nPiece = 2;
    // More than 32 bits hold: cut to 32 bits this would arrive as 705032704.
    news->outputFile.nBytes = 5000000000LL;
    // Fills the array to its last character, leaving no terminator. The notice must then hold
    // MAX_PATH - 1 characters, the last place being given up for the end.
    for (WireChar& c : news->outputFile.szFile)
        c = L'x';
    for (int state :
         {int(PROXY_STATE_IDLE), int(PROXY_STATE_BUSY), int(PROXY_STATE_PLAYING), int(PROXY_STATE_FINISHED)}) {
        client->SetState(state);
        client->HandleProxyReply(*news);
        EXPECT_TRUE(owner.outputFiles.empty()) << state;
    }
    // Stopping counts as running here, while finished, in the list above, does not.
    for (int state : {int(PROXY_STATE_CONVERTING), int(PROXY_STATE_PAUSED), int(PROXY_STATE_STOPPING)}) {
        owner.outputFiles.clear();
        client->SetState(state);
        client->HandleProxyReply(*news);
        ASSERT_EQ(1u, owner.outputFiles.size()) << state;
        const ProxyOutputFileNotice& n = owner.outputFiles[0];
        EXPECT_EQ(kRow, n.nRow);
        EXPECT_EQ(kId, n.nEncoderId);
        EXPECT_EQ(PROXY_OUTPUT_WRITTEN, n.nState);
        EXPECT_EQ(2, n.nPiece);
        EXPECT_EQ(5000000000LL, n.nBytes);
        EXPECT_EQ(std::wstring(MAX_PATH - 1, L'x'), n.szFile);
        // News of a file is only passed on; it never moves the client to another state.
        EXPECT_EQ(state, client->GetState());
    }
}

TEST_F(ReplyHandling, CompleteFinishesUnlessStoppingAndAPartLeavesTheStateAlone)
{
    client->SetState(PROXY_STATE_CONVERTING);
    // The notice says part complete, but the client stays converting because other parts may still
    // be running. Only PROXY_REPLY_COMPLETE ends the task.
    client->HandleProxyReply(*Reply(PROXY_REPLY_PART_COMPLETE));
    EXPECT_EQ(PROXY_ROW_BY_PART, LastNotice().nRow);
    EXPECT_EQ(0, LastNotice().nPartIndex);
    EXPECT_EQ(PROXY_STATE_PART_COMPLETE, LastNotice().nState);
    EXPECT_EQ(PROXY_STATE_CONVERTING, client->GetState());

    std::unique_ptr<ProxyCommand> part = Reply(PROXY_REPLY_PART_COMPLETE);
    part->partComplete.nPartIndex = 3;
    client->HandleProxyReply(*part);
    EXPECT_EQ(3, LastNotice().nPartIndex);

    client->HandleProxyReply(*Reply(PROXY_REPLY_COMPLETE));
    EXPECT_EQ(kRow, LastNotice().nRow);
    EXPECT_EQ(PROXY_STATE_FINISHED, LastNotice().nState);
    EXPECT_EQ(PROXY_STATE_FINISHED, client->GetState());

    // The same reply after a stop keeps the stopping state in both the notice and the client, so
    // the owner can tell a stopped task from a finished one.
    client->SetState(PROXY_STATE_STOPPING);
    client->HandleProxyReply(*Reply(PROXY_REPLY_COMPLETE));
    EXPECT_EQ(PROXY_STATE_STOPPING, LastNotice().nState);
    EXPECT_EQ(PROXY_STATE_STOPPING, client->GetState());
}

// What a finished task says it read of its sources is kept for the check of
// its output, until the next task goes out; a number no source holds is not
// taken.
TEST_F(ReplyHandling, TheEndOfATaskTellsWhatItReadUntilTheNextTaskGoesOut)
{
    // -1 means that nothing usable was said. Zero and negative lengths, NaN and 1e12 seconds,
    // which is over 30,000 years, all end up there.
    const struct {
        double said;
        double kept;
    } cases[] = {{291.5, 291.5}, {0, -1}, {-3, -1}, {1e12, -1}, {std::nan(""), -1}};
    // The client is not renewed between cases. The second case therefore also shows that a refused
    // number clears the 291.5 kept from the first instead of leaving it in place.
    for (const auto& c : cases) {
        std::unique_ptr<ProxyCommand> end = Reply(PROXY_REPLY_COMPLETE);
        end->complete.dReadSeconds = c.said;
        client->HandleProxyReply(*end);
        EXPECT_EQ(c.kept, client->TaskReadSeconds()) << c.said;
    }
    // The loop ended with -1, so a good value has to be stored first; otherwise the check after
    // BeginTaskLines would pass even if that call forgot nothing.
    std::unique_ptr<ProxyCommand> end = Reply(PROXY_REPLY_COMPLETE);
    end->complete.dReadSeconds = 12;
    client->HandleProxyReply(*end);
    client->BeginTaskLines();
    EXPECT_EQ(-1, client->TaskReadSeconds());
}

// The process's worker may have sent progress before it took a pause, resume
// or stop: handled after the command, that progress must not undo it.
TEST_F(ReplyHandling, ProgressSentBeforeACommandWasTakenDoesNotUndoIt)
{
    const int C = PROXY_STATE_CONVERTING, P = PROXY_STATE_PAUSED, S = PROXY_STATE_STOPPING, F = PROXY_STATE_FINISHED,
              X = PROXY_STATE_FAILED;
    // After a pause, the reports C, C, P, C give the notices P, C: the first two are older than
    // the command and are dropped, P answers it, and the last C is news again. A finish gets
    // through a waiting pause, since no answer will follow it. After a stop, converting, paused
    // and finished are all dropped and only a failure is let through.
    const struct {
        const char* what;
        int commanded;
        std::vector<int> reported;  // states of the progress records, in order
        std::vector<int> noticed;   // states of the notices the owner gets
        int after;
    } cases[] = {
        {"pause, then its answer", P, {C, C, P, C}, {P, C}, C}, {"resume, then its answer", C, {P, C, P}, {C, P}, P},
        {"pause, then the task ends", P, {C, F}, {F}, F},       {"stop", S, {C, P, F, C}, {}, S},
        {"stop, then the task fails", S, {C, X}, {X}, X},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        owner.progress.clear();
        // Starts from a state other than the commanded one, paused before a resume and converting
        // otherwise, so that the command is a real change.
        client->SetState(k.commanded == C ? P : C);
        client->CommandState(k.commanded);
        for (int state : k.reported)
            client->HandleProxyReply(*Progress(-1, state, PROXY_SUBSTATE_CONVERTING, 0.5f, 10));
        std::vector<int> noticed;
        for (const ProxyProgressNotice& n : owner.progress)
            noticed.push_back(n.nState);
        // Comparing the whole list checks the order and the number of notices, so a stale report
        // that slipped through would show even if the final state came out right.
        EXPECT_EQ(k.noticed, noticed);
        EXPECT_EQ(k.after, client->GetState());
    }

    // The end of a stopped task is reported once, as stopped.
    owner.progress.clear();
    client->SetState(C);
    client->CommandState(S);
    // This late report is dropped, which leaves the complete reply as the source of the single
    // notice expected below.
    client->HandleProxyReply(*Progress(-1, C, PROXY_SUBSTATE_CONVERTING, 0.9f, 10));
    client->HandleProxyReply(*Reply(PROXY_REPLY_COMPLETE));
    ASSERT_EQ(1u, owner.progress.size());
    EXPECT_EQ(S, owner.progress[0].nState);
    EXPECT_EQ(kRow, owner.progress[0].nRow);
    EXPECT_EQ(S, client->GetState());
}

TEST_F(ReplyHandling, AnExceptionFailsATaskStopsAPreviewOrFailsTheWaitingRequest)
{
    // The state at the moment of the exception picks one of three outcomes. Playing and
    // play-paused send only the play-failed message, busy sets only the error event, and both
    // leave the state as it was. The other states listed, idle among them, produce a failure
    // notice and become failed.
    const struct {
        int state;
        bool notice;      // a failure notice with state 6
        bool playFailed;  // WM_PLAY_FAILED
        bool errorEvent;  // the waiting request fails
        int after;
    } cases[] = {
        {PROXY_STATE_CONVERTING, true, false, false, PROXY_STATE_FAILED},
        {PROXY_STATE_PAUSED, true, false, false, PROXY_STATE_FAILED},
        {PROXY_STATE_IDLE, true, false, false, PROXY_STATE_FAILED},
        {PROXY_STATE_PLAYING, false, true, false, PROXY_STATE_PLAYING},
        {PROXY_STATE_PLAY_PAUSED, false, true, false, PROXY_STATE_PLAY_PAUSED},
        {PROXY_STATE_BUSY, false, false, true, PROXY_STATE_BUSY},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.state);
        LogCapture log;
        owner.progress.clear();
        owner.playFailed = 0;
        client->SetState(k.state);
        client->HandleProxyReply(*Reply(PROXY_REPLY_EXCEPTION));
        EXPECT_TRUE(log.Contains(L"Encoder Proxy catch exception, encoderid:4, encoderstate:" +
                                 std::to_wstring(k.state) + L"\n"));
        ASSERT_EQ(k.notice ? 1u : 0u, owner.progress.size());
        if (k.notice) {
            EXPECT_EQ(kRow, owner.progress[0].nRow);
            EXPECT_EQ(PROXY_STATE_FAILED, owner.progress[0].nState);
        }
        EXPECT_EQ(k.playFailed ? 1 : 0, owner.playFailed);
        // Polled without waiting. The one case that expects the event to be set comes last, so it
        // cannot carry over into a case that expects it clear.
        EXPECT_EQ(k.errorEvent, WaitForSingleObject(client->GetErrorEvent(), 0) == WAIT_OBJECT_0);
        EXPECT_EQ(k.after, client->GetState());
    }
}

TEST_F(ReplyHandling, LogLinesPassUnchangedAtLevelThreeAndAreCutInsideTheRecord)
{
    LogCapture log;
    std::unique_ptr<ProxyCommand> line = Reply(PROXY_REPLY_LOG);
    // The percent signs are the point: if the text were used as a format string, %s and %d would
    // read arguments that are not there. The 100 is a limit in characters that includes the
    // terminator.
    lstrcpynW(line->log.szText, L"[EncoderProxy] 100% done, %s %d\n", 100);
    client->HandleProxyReply(*line);
    // A text that fills the record without an end.
    std::unique_ptr<ProxyCommand> endless = Reply(PROXY_REPLY_LOG);
    // With no terminator anywhere in the array, the reader has to stop at the array's end by
    // itself; LOG_TEXT_CHARS - 1 characters are expected back.
    for (WireChar& ch : endless->log.szText)
        ch = L'x';
    client->HandleProxyReply(*endless);
    const std::vector<LoggedLine> lines = log.Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(3, lines[0].level);
    EXPECT_EQ(L"[EncoderProxy] 100% done, %s %d\n", lines[0].text);
    EXPECT_EQ(std::wstring(LOG_TEXT_CHARS - 1, L'x'), lines[1].text);
}

TEST_F(ReplyHandling, MediaInformationCountsAndTextsAreCutToWhatTheRecordHolds)
{
    // Counts are held between zero and the room in the record: 1000 streams become 256, 40 video
    // entries 3 and 50 audio entries 9. The default stream is an index, so it is held below the
    // corrected count: 700 becomes 255, and 3 of 3 streams becomes 2. With no streams it is 0.
    const struct {
        int streams, defaultStream, videoEntries, audioEntries;
        int wantStreams, wantDefault, wantVideo, wantAudio;
    } cases[] = {
        {2, 1, 1, 2, 2, 1, 1, 2},   {0, 0, 1, 0, 0, 0, 1, 0},   {1000, 700, 40, 50, 256, 255, 3, 9},
        {3, 3, -1, -7, 3, 2, 0, 0}, {-5, -1, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.streams);
        std::unique_ptr<ProxyCommand> reply = Reply(PROXY_REPLY_MEDIA_INFO);
        ProxyMediaInfoBody& in = reply->mediaInfo;
        in.bSupported = 1;
        in.nWidth = 320;
        in.nAudioStreams = k.streams;
        in.nDefaultAudioStream = k.defaultStream;
        in.detail.nVideoEntries = k.videoEntries;
        in.detail.nAudioEntries = k.audioEntries;
        // Texts without their terminator.
        memset(in.szVideoCodec, 'v', sizeof in.szVideoCodec);
        memset(in.szAudioCodec, 'a', sizeof in.szAudioCodec);
        memset(in.szReason, 'r', sizeof in.szReason);
        for (WireChar& ch : in.detail.szPath)
            ch = L'p';
        // Index 8 is the last of the nine audio entries. Its text must come back cut even in the
        // cases whose audio count is 0, so the cutting may not depend on the count.
        for (WireChar& ch : in.detail.audio[8].szLanguage)
            ch = L'l';
        client->HandleProxyReply(*reply);
        std::unique_ptr<ProxyMediaInfoBody> copy(new ProxyMediaInfoBody());
        client->CopyProbeResult(copy.get());
        const ProxyMediaInfoBody& out = *copy;
        EXPECT_EQ(1, out.bSupported);
        EXPECT_EQ(320, out.nWidth);
        EXPECT_EQ(k.wantStreams, out.nAudioStreams);
        EXPECT_EQ(k.wantDefault, out.nDefaultAudioStream);
        EXPECT_EQ(k.wantVideo, out.detail.nVideoEntries);
        EXPECT_EQ(k.wantAudio, out.detail.nAudioEntries);
        // The arrays were filled to the brim, so each length is one less than the array: 99 of 100
        // here and 255 of 256 for the reason.
        EXPECT_EQ(99u, strlen(out.szVideoCodec));
        EXPECT_EQ(99u, strlen(out.szAudioCodec));
        EXPECT_EQ(255u, strlen(out.szReason));
        EXPECT_EQ(size_t(PROXY_PATH_CHARS - 1), wcslen(out.detail.szPath));
        EXPECT_EQ(101u, wcslen(out.detail.audio[8].szLanguage));
        // Whoever waits for the check of a media file is woken by this event, so it has to be set
        // for odd records too.
        EXPECT_TRUE(IsSignalled(PROXY_CHECK_MEDIA_EVENT_PREFIX));
    }
}

TEST_F(ReplyHandling, PlayerNewsGoesToTheOwnerAndASavedPictureIsKept)
{
    client->SetState(PROXY_STATE_PLAYING);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A position that is not a number, is infinite or lies before the start becomes 0, and one far
    // too large is cut to 1e6. Only the end changes the client's state.
    const struct {
        int status;
        double position, wantPosition;
        const wchar_t* path;
        int wantState;  // of a playing client; the end holds the last picture as a pause does
    } cases[] = {
        {PROXY_PLAYER_POSITION, 1.5, 1.5, L"", PROXY_STATE_PLAYING},
        {PROXY_PLAYER_POSITION, nan, 0.0, L"", PROXY_STATE_PLAYING},
        {PROXY_PLAYER_POSITION, std::numeric_limits<double>::infinity(), 0.0, L"", PROXY_STATE_PLAYING},
        {PROXY_PLAYER_POSITION, -3.0, 0.0, L"", PROXY_STATE_PLAYING},
        {PROXY_PLAYER_POSITION, 1e300, 1e6, L"", PROXY_STATE_PLAYING},
        {PROXY_PLAYER_PICTURE_SAVED, 2.0, 2.0, L"C:\\out\\shot 1.bmp", PROXY_STATE_PLAYING},
        {PROXY_PLAYER_ENDED, 4.0, 4.0, L"", PROXY_STATE_PLAY_PAUSED},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.status);
        owner.player.clear();
        // Set again for each case, since the end of playback leaves the client play-paused.
        client->SetState(PROXY_STATE_PLAYING);
        std::unique_ptr<ProxyCommand> reply = Reply(PROXY_REPLY_PLAYER_STATUS);
        reply->playerStatus.nStatus = k.status;
        reply->playerStatus.dPosition = k.position;
        lstrcpynW(reply->playerStatus.szPicturePath, k.path, PROXY_PATH_CHARS);
        client->HandleProxyReply(*reply);
        ASSERT_EQ(1u, owner.player.size());
        EXPECT_EQ(kRow, owner.player[0].nJobRow);
        EXPECT_EQ(kId, owner.player[0].nEncoderId);
        EXPECT_EQ(k.status, owner.player[0].nStatus);
        EXPECT_EQ(k.wantPosition, owner.player[0].dPosition);
        EXPECT_EQ(std::wstring(k.path), owner.player[0].szPicturePath);
        EXPECT_EQ(k.wantState, client->GetState());
    }
    // The reply handled after the saved picture was the end of playback, with an empty path. The
    // path is still here, so only a picture-saved reply may replace it.
    EXPECT_EQ(L"C:\\out\\shot 1.bmp", std::wstring(client->GetPicturePath()));

    // A path without its end is cut inside the record.
    std::unique_ptr<ProxyCommand> endless = Reply(PROXY_REPLY_PLAYER_STATUS);
    endless->playerStatus.nStatus = PROXY_PLAYER_PICTURE_SAVED;
    for (WireChar& ch : endless->playerStatus.szPicturePath)
        ch = L'q';
    // The client is play-paused by now, so a picture saved during a pause is kept as well.
    client->HandleProxyReply(*endless);
    EXPECT_EQ(PROXY_PATH_CHARS - 1, client->GetPicturePath().GetLength());
    EXPECT_TRUE(IsSignalled(PROXY_SCREENSHOT_EVENT_PREFIX));
}

// ---------------------------------------------------------------- the pool without processes

TEST(ReplyRouting, ShortRecordsAndRepliesForNoClientAreDroppedWithALogLine)
{
    ProxyOwnerWnd owner;
    EncoderProxyPool pool(&owner);
    // The owner's window is what receives WM_COPYDATA; it needs the pool to pass the records on
    // to.
    owner.pool = &pool;
    LogCapture log;
    std::unique_ptr<ProxyCommand> reply = Progress(-1, PROXY_STATE_FAILED, 0, 0.5f, 1);
    reply->nEncoderId = 9;
    // Three ways a record can be unusable: far too short, one byte short, and the right size
    // without data. Each is refused with FALSE before its id is looked at, which is why the log
    // has no line about a bad encoder yet.
    EXPECT_EQ(FALSE, SendCopyData(owner.m_hWnd, reply.get(), 600));
    EXPECT_EQ(FALSE, SendCopyData(owner.m_hWnd, reply.get(), sizeof(ProxyCommand) - 1));
    EXPECT_EQ(FALSE, SendCopyData(owner.m_hWnd, nullptr, sizeof(ProxyCommand)));
    EXPECT_TRUE(log.Contains(L"Ignored a WM_COPYDATA record of 600 bytes: an encoder reply has 37208\n"));
    EXPECT_TRUE(log.Contains(L"Ignored a WM_COPYDATA record of 37207 bytes"));
    EXPECT_FALSE(log.Contains(L"Get Bad encoder proxy info"));
    // A whole record whose id no client has.
    EXPECT_EQ(TRUE, SendCopyData(owner.m_hWnd, reply.get(), sizeof(ProxyCommand)));
    EXPECT_TRUE(log.Contains(L"Get Bad encoder proxy info encoder id:9, event type:10\n"));
    EXPECT_TRUE(owner.progress.empty());
}

// With no client in the pool, each question has to come back with its plain negative answer rather
// than start a process or wait for one.
TEST(ReplyRouting, AProbeOnAnEmptyPoolFailsWithoutStartingAnything)
{
    ProxyOwnerWnd owner;
    EncoderProxyPool pool(&owner);
    LogCapture log;
    std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
    EXPECT_FALSE(pool.ProbeMediaFile(L"C:\\clip.mp4", L"", info.get()));
    EXPECT_EQ(0, pool.GetCount());
    EXPECT_TRUE(log.Contains(L"No encoder proxy to check media file:C:\\clip.mp4"));
    // Nothing plays, nothing converts.
    EXPECT_EQ(PROXY_STATE_NONE, pool.GetPreviewState());
    EXPECT_EQ(0, pool.GetPreviewContext());
    EXPECT_EQ(0, pool.PauseConversions());
    CString path;
    EXPECT_FALSE(pool.CaptureScreenShot(path));
}

// ---------------------------------------------------------------- starting, against stand-ins of this program

int NoWindow(const std::vector<std::wstring>&)
{
    // Two minutes, far longer than the 3 seconds the client looks for a window and the 10 the test
    // waits for the end. If the process is gone in time, it was ended from outside and did not
    // simply run out.
    Sleep(120000);
    return 0;
}
// Built before main runs, so the name is already known when this program is started again as the
// helper. It must match the name given to HelperCommandLine.
testsupport::HelperRegistration noWindow("encoder-no-window", &NoWindow);

int EndsAtOnce(const std::vector<std::wstring>&)
{
    // The other way to have no window: the process is already gone while the client is still
    // looking.
    return 3;
}
testsupport::HelperRegistration endsAtOnce("encoder-ends-at-once", &EndsAtOnce);

// Starts this same test program again in a helper role. The quotes keep a program path with spaces
// in one piece.
std::wstring HelperCommandLine(const wchar_t* name)
{
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, self, MAX_PATH);
    return std::wstring(L"\"") + self + L"\" --movalto-helper=" + name;
}

TEST(Starting, AProcessWithoutItsWindowIsGivenUpWithinTheLimitAndEnded)
{
    ProxyOwnerWnd owner;
    for (const wchar_t* helper : {L"encoder-no-window", L"encoder-ends-at-once"}) {
        SCOPED_TRACE(Narrow(helper));
        std::unique_ptr<EncoderProxyClient> client(new EncoderProxyClient(&owner, 30));
        ASSERT_TRUE(client->CreateProxyProcess(HelperCommandLine(helper).c_str()));
        HANDLE process = NULL;
        // The client is destroyed before the wait below, so the test needs a handle of its own
        // that stays valid. SYNCHRONIZE is all that waiting takes.
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), client->GetProcessHandle(), GetCurrentProcess(), &process,
                                    SYNCHRONIZE, FALSE, 0));
        EXPECT_FALSE(client->FindProxyWindow(3000));
        EXPECT_EQ(NULL, client->GetProxyWindow());
        // Without a window there is nowhere to send the record, so the call has to report failure.
        EXPECT_FALSE(client->SendRecord());
        // Destroying the client must end the process it started. For the helper that sleeps,
        // nothing else would end it within the wait that follows.
        client.reset();
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 10000));
        CloseHandle(process);
    }
}

}  // namespace
