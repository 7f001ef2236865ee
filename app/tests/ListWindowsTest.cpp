// The file-list grid and the loading and progress windows, as real windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/CellTypeGrid.h"
#include "common/LoadingDlg.h"
#include "common/ProgressDlg.h"
#include "app/tests/AppTestSupport.h"
#include "tests/support/pump.h"

using testsupport::PumpPending;
using testsupport::PumpUntil;

namespace {

// The grid's parent: answers the audio-count question and records the rest.
class GridHost : public apptest::RecordingHost {
public:
    GridHost()
        : RecordingHost({WM_SELECT_AUDIO, WM_SHOW_MEDIA_INFO, WM_FILL_AUDIO_COMBO, WM_GET_AUDIO_COUNT}, 20, 20, 760,
                        300)
    {}
    // The answer to WM_GET_AUDIO_COUNT. A test sets it before it opens the row menu; at 0 the menu
    // has no stream entries.
    int audioStreams = 0;

protected:
    // The base class sees every message first, so its recording goes on as usual; only the result
    // of the audio-count question is replaced.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = RecordingHost::WindowProc(message, wParam, lParam);
        return message == WM_GET_AUDIO_COUNT ? audioStreams : result;
    }
};

// The output name is the input name with ".mp4" added, so "c.avi" becomes "c.avi.mp4". Rows are
// ticked unless the caller passes 0.
SourceRowRecord Row(const wchar_t* name, int checked = 1)
{
    SourceRowRecord record;
    record.checked = checked;
    record.inputFile = name;
    record.mediaInfo = L"Total: 00:00:02;";
    record.mediaInfoNote = L"note";
    record.outputFile = CString(name) + L".mp4";
    record.status = L"Ready";
    record.percent = 0;
    return record;
}

// A fresh grid with no rows for each test, inside a real parent window.
class FileGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs on a grid without a
        // window. The grid starts with an empty rectangle and gets its size from the move below.
        ASSERT_TRUE(grid.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &host, 1000));
        grid.MoveWindow(15, 20, 680, 195);
        PumpPending();
    }

    // Reads the colour held by the cell, so a test can check it without waiting for a repaint.
    COLORREF BackColor(int col, long row)
    {
        CUGCell cell;
        grid.GetCellRaw(col, row, &cell);
        return cell.GetBackColor();
    }

    // Row -1 is the heading row. In column 0 the text is the tick, "1" or "0"; in column 4 it is
    // the percentage, while the status wording is the cell's label.
    std::wstring Text(int col, long row)
    {
        CString text;
        grid.CopyTextAt(col, row, &text);
        return std::wstring(text);
    }

    // The order matters: members are built from top to bottom and destroyed in reverse, so the
    // host window exists before the grid and outlives it.
    apptest::ShippedDataFolder data;
    GridHost host;
    CCellTypeGrid grid;
};

}  // namespace

TEST_F(FileGrid, RowsShowTheirRecordsAndTheCurrentRowIsYellow)
{
    EXPECT_EQ(Text(0, -1), L"Index");
    EXPECT_EQ(Text(4, -1), L"Status");
    grid.AddSourceRow(Row(L"a.avi"));
    grid.AddSourceRow(Row(L"b.avi", 0));
    grid.AddSourceRow(Row(L"c.avi"));
    ASSERT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(Text(0, 0), L"1");
    EXPECT_EQ(Text(0, 1), L"0");
    EXPECT_EQ(Text(1, 1), L"b.avi");
    EXPECT_EQ(Text(3, 2), L"c.avi.mp4");
    // This "0" is the record's percent, not its status "Ready".
    EXPECT_EQ(Text(4, 0), L"0");
    EXPECT_EQ(grid.GetRowHeight(2), 30);

    // Moving the current row and colouring it are two calls; the yellow is checked after the
    // second.
    grid.SetCurrentRow(1);
    grid.HighlightCurrentRow();
    for (int col = 0; col < CCellTypeGrid::kColumns; ++col) {
        EXPECT_EQ(BackColor(col, 1), CCellTypeGrid::kCurrentRowColor);
        EXPECT_EQ(BackColor(col, 0), CCellTypeGrid::kRowColor);
    }
    // Lets waiting messages reach the host before its record is read. Adding rows may have sent
    // some as well, so only the last one has to name row 1.
    PumpPending();
    auto fills = host.Received(WM_FILL_AUDIO_COMBO);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(static_cast<long>(fills.back().wParam), 1);

    // Moving the current row stays inside the list.
    EXPECT_EQ(grid.SelectRowAbove(1), 1);
    EXPECT_EQ(grid.GetCurrentItemRow(), 0);
    EXPECT_EQ(BackColor(2, 0), CCellTypeGrid::kCurrentRowColor);
    // Nothing lies above row 0, so the current row stays there.
    EXPECT_EQ(grid.SelectRowAbove(0), 0);
    EXPECT_EQ(grid.GetCurrentItemRow(), 0);
    grid.SetCurrentRow(2);
    // Row 2 is the last of the three, so there is nothing below to move to.
    grid.SelectRowBelow(2);
    EXPECT_EQ(grid.GetCurrentItemRow(), 2);

    // Progress rewrites only the status column.
    SourceRowRecord running = Row(L"c.avi");
    running.status = L"Converting";
    running.percent = 42;
    grid.SetRowStatus(2, running);
    // The percentage 42 becomes the cell's text, and "Converting" becomes its label.
    EXPECT_EQ(Text(4, 2), L"42");
    CUGCell status;
    grid.GetCellRaw(4, 2, &status);
    EXPECT_EQ(std::wstring(status.GetLabelText()), L"Converting");

    // The rows below move up by one, so "b.avi" goes from row 1 to row 0.
    grid.RemoveRow(0);
    EXPECT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(Text(1, 0), L"b.avi");
}

TEST_F(FileGrid, RowsAddedInABatchAreColouredAsAWholeListColouringWouldColourThem)
{
    // Appending colours only the new row and the rows whose colour changes;
    // the result must be what colouring every row gives, also when the
    // current row moved between appends without a colouring of its own.
    auto colours = [&] {
        // Takes the colours of all cells, row by row, so that two states of the whole list can be
        // compared at once.
        std::vector<COLORREF> all;
        for (long row = 0; row < grid.GetRowCount(); ++row)
            for (int col = 0; col < CCellTypeGrid::kColumns; ++col)
                all.push_back(BackColor(col, row));
        return all;
    };
    // The current row moves to 1 when rows 0 to 2 exist and to 3 when rows 0 to 4 exist. The
    // appends that follow therefore have to clear the yellow from the row that was current before
    // as well as colour the new one.
    for (int i = 0; i < 7; ++i) {
        if (i == 3)
            grid.SetCurrentRow(1);
        if (i == 5)
            grid.SetCurrentRow(3);
        // The second argument is true only for row 6, the last of the batch.
        grid.AddSourceRow(Row(L"x.avi"), i == 6);
    }
    // Must be taken before HighlightCurrentRow, which colours the list anew and would hide any row
    // the appends had left wrong.
    const std::vector<COLORREF> appended = colours();
    grid.HighlightCurrentRow();
    EXPECT_EQ(appended, colours());
    // Only the current row is yellow, and the batch's rows were drawn.
    EXPECT_EQ(grid.GetCurrentItemRow(), 3);
    EXPECT_EQ(BackColor(1, 3), CCellTypeGrid::kCurrentRowColor);
    EXPECT_EQ(BackColor(1, 4), CCellTypeGrid::kRowColor);
    PumpPending();
    // GetUpdateRect returns zero when no part of the window is waiting to be painted.
    EXPECT_FALSE(GetUpdateRect(grid.m_grid->GetSafeHwnd(), nullptr, FALSE)) << "the grid was left undrawn";
}

TEST_F(FileGrid, CheckBoxesAreLockedDuringARun)
{
    grid.AddSourceRow(Row(L"a.avi"));
    grid.SetCheckColumn(TRUE);
    CUGCell cell;
    grid.GetCellRaw(0, 0, &cell);
    EXPECT_TRUE(cell.GetReadOnly());
    grid.SetCheckColumn(FALSE);
    // The cell is fetched again because the object still holds what was read before the column was
    // unlocked.
    grid.GetCellRaw(0, 0, &cell);
    EXPECT_FALSE(cell.GetReadOnly());
}

// Checks the menu's entries and numbers first, then what choosing an entry sends to the parent.
TEST_F(FileGrid, RowMenuOffersTheDetailsAndEachAudioStream)
{
    grid.AddSourceRow(Row(L"a.avi"));
    struct Case {
        int streams;
        std::vector<std::wstring> items;
    };
    // Without streams only the details entry is there. Two streams give three entries with the
    // numbers 5000, 5001 and 5002.
    const Case cases[] = {{0, {L"Media details"}},
                          {2, {L"Media details", L"Select audio stream 0", L"Select audio stream 1"}}};
    for (const Case& c : cases) {
        host.audioStreams = c.streams;
        // The same grid builds the menu for both cases, so the exact count also shows that the
        // first menu's entry is gone: the second must have three entries, not four.
        grid.ShowRowMenu(0);
        HMENU menu = grid.GetPopupMenu()->GetSafeHmenu();
        ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            EXPECT_EQ(std::wstring(text), c.items[i]);
            EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(i)), static_cast<UINT>(5000 + i));
        }
    }
    // Drops what came in earlier, so the counts below cover only the two menu commands.
    host.Clear();
    grid.OnMenuCommand(1, 0, 0, 5000);
    grid.OnMenuCommand(1, 0, 0, 5002);
    PumpPending();
    ASSERT_EQ(host.Count(WM_SHOW_MEDIA_INFO), 1u);
    auto selects = host.Received(WM_SELECT_AUDIO);
    ASSERT_EQ(selects.size(), 1u);
    // Stream entries start at 5001, so command 5002 means stream 1, sent in lParam. The wParam is
    // the row, 0.
    EXPECT_EQ(selects[0].wParam, 0u);
    EXPECT_EQ(selects[0].lParam, 1);
}

// Clicks on the check box of the half-shown last row tick and untick that row
// and leave the list where it is: the rows below are never reached, and the
// first row stays at the top, under the headings.
TEST_F(FileGrid, ClicksOnTheHalfShownLastRowActOnThatRowAndLeaveTheListWhereItIs)
{
    for (int i = 0; i < 12; ++i)
        grid.AddSourceRow(Row((L"clip" + std::to_wstring(i) + L".avi").c_str()));
    PumpPending();
    // The clicks go to the inner window that holds the cells. Its row 0 starts at the top edge, so
    // positions follow from the row height alone.
    HWND cells = grid.m_grid->GetSafeHwnd();
    RECT client = {};
    GetClientRect(cells, &client);
    // The number of fully visible rows is also the index of the cut one, as rows count from 0.
    // With a row height of 30 and a client height of 170, rows 0 to 4 fit, row 5 is the cut one
    // and 20 pixels of it show.
    const long whole = client.bottom / CCellTypeGrid::kRowHeight;
    const int cut = client.bottom % CCellTypeGrid::kRowHeight;
    ASSERT_GT(cut, 10) << "the check box shows in the cut row";
    // At least one more row must lie below the cut one, otherwise a click that wrongly reached it
    // could not show up.
    ASSERT_GT(grid.GetRowCount(), whole + 1);
    // Kept to compare with the position after each click; a scrolled list would move this
    // rectangle.
    RECT firstRow = {};
    grid.GetCellRect(1, 0, &firstRow);
    // The click lands at most 15 pixels below the top of the cut row and never past its visible
    // part. With 20 pixels showing, the offset is min(19, 15) = 15; with 11 showing, it is 10.
    const LPARAM box = MAKELPARAM(17, whole * CCellTypeGrid::kRowHeight + std::min(cut - 1, 15));
    // Rows start ticked, so the first click gives "0" and the second, at the same point, gives "1"
    // again.
    for (const wchar_t* expected : {L"0", L"1"}) {
        SendMessageW(cells, WM_LBUTTONDOWN, MK_LBUTTON, box);
        SendMessageW(cells, WM_LBUTTONUP, 0, box);
        PumpPending();
        // All rows are read, so a tick that lands on a neighbouring row fails as well.
        for (long row = 0; row < grid.GetRowCount(); ++row)
            EXPECT_EQ(Text(0, row), row == whole ? expected : L"1") << "row " << row;
        EXPECT_EQ(grid.GetCurrentItemRow(), whole);
        EXPECT_EQ(grid.GetTopRow(), 0);
        RECT now = {};
        grid.GetCellRect(1, 0, &now);
        EXPECT_TRUE(EqualRect(&now, &firstRow));
        EXPECT_EQ(BackColor(2, whole), CCellTypeGrid::kCurrentRowColor);
    }
}

namespace {

// Sets up the application object, the main window and the message-box hook that the dialogs use,
// and puts the former values back after each test.
class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The windows reach the main window through the application object.
        if (FwGetApp() == nullptr)
            ownApp.reset(new CWinApp(L"app_tests"));
        // FwGetApp must return an object by now: either one that was there before or the one just
        // made, which registers itself when constructed.
        previousMain = FwGetApp()->m_pMainWnd;
        FwGetApp()->m_pMainWnd = &mainWindow;
        // The hook answers questions in place of a real box, which would wait for a user and halt
        // the test.
        previousHook = FwSetMessageBoxHook(&boxes);
        // This global outlives a test and some tests here change it, so each one starts from the
        // same value.
        g_nProgressShowState = SW_SHOW;
    }
    void TearDown() override
    {
        FwSetMessageBoxHook(previousHook);
        // Has to come before ownApp is released, because FwGetApp may be returning that very
        // object.
        FwGetApp()->m_pMainWnd = previousMain;
        ownApp.reset();
    }

    std::unique_ptr<CWinApp> ownApp;

    // Keeps each question as "caption: text" and replies with the preset answer. A null caption is
    // kept as empty text.
    struct Boxes : FwMessageBoxHook {
        int Show(HWND, LPCWSTR text, LPCWSTR caption, UINT) override
        {
            shown.push_back(std::wstring(caption ? caption : L"") + L": " + text);
            return answer;
        }
        // No by default, so a question a test didn't expect cancels nothing.
        int answer = IDNO;
        std::vector<std::wstring> shown;
    } boxes;

    apptest::ShippedDataFolder data;
    apptest::RecordingHost mainWindow{{}, 10, 10, 300, 200};
    // The owner's list holds the two messages that a confirmed cancel can send, so tests can count
    // them.
    apptest::RecordingHost owner{{WM_CANCEL_CONVERT, WM_BURNER_ABORT}, 330, 10, 300, 200};
    CWnd* previousMain = nullptr;
    FwMessageBoxHook* previousHook = nullptr;
};

}  // namespace

TEST_F(Windows, ProgressWindowDisablesItsOwnerAndTheMainWindowUntilClosed)
{
    CProgressDlg dialog;
    dialog.Show(L"Burning the disc...", CProgressDlg::MODE_BURNING, &owner);
    ASSERT_TRUE(dialog.IsOpen());
    EXPECT_TRUE(IsWindowVisible(dialog.GetSafeHwnd()));
    // Both windows are disabled while the work runs, yet Cancel stays usable because it belongs to
    // the progress window.
    EXPECT_FALSE(IsWindowEnabled(owner.GetSafeHwnd()));
    EXPECT_FALSE(IsWindowEnabled(mainWindow.GetSafeHwnd()));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.GetSafeHwnd(), CProgressDlg::IDC_CANCEL_BUTTON)));
    dialog.SetProgress(37, L"Writing track 1");
    EXPECT_EQ(SendDlgItemMessageW(dialog.GetSafeHwnd(), CProgressDlg::IDC_PROGRESS, PBM_GETPOS, 0, 0), 37);
    EXPECT_EQ(apptest::ItemText(dialog.GetSafeHwnd(), CProgressDlg::IDC_STATUS), L"Writing track 1");

    dialog.Close();
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_TRUE(IsWindowEnabled(owner.GetSafeHwnd()));
    EXPECT_TRUE(IsWindowEnabled(mainWindow.GetSafeHwnd()));
}

// Tries to cancel twice in each mode: first through the close box with the answer No, then through
// the Cancel button with the answer Yes.
TEST_F(Windows, CancelAsksAndYesTellsTheOwnerOnceWithoutClosing)
{
    // The questions field is the number expected for each attempt; a message of 0 means the owner
    // must hear nothing.
    struct Case {
        int mode;
        bool cancelEnabled;
        size_t questions;
        UINT message;
    };
    // Authoring and erasing disable the button. Mode 1 leaves it enabled, but neither attempt asks
    // or sends anything. Burning and converting ask each time, and each has its own message.
    const Case cases[] = {{CProgressDlg::MODE_AUTHORING, false, 0, 0},
                          {CProgressDlg::MODE_ERASING, false, 0, 0},
                          {1, true, 0, 0},
                          {CProgressDlg::MODE_BURNING, true, 1, WM_BURNER_ABORT},
                          {CProgressDlg::MODE_CONVERTING, true, 1, WM_CANCEL_CONVERT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CProgressDlg dialog;
        dialog.Show(L"Work", c.mode, &owner);
        HWND cancel = GetDlgItem(dialog.GetSafeHwnd(), CProgressDlg::IDC_CANCEL_BUTTON);
        EXPECT_EQ(IsWindowEnabled(cancel) != FALSE, c.cancelEnabled);
        // Showing the window may already have reached the owner or the hook; only what follows
        // counts.
        owner.Clear();
        boxes.shown.clear();

        boxes.answer = IDNO;
        dialog.SendMessage(WM_CLOSE, 0, 0);
        EXPECT_EQ(boxes.shown.size(), c.questions);
        boxes.answer = IDYES;
        // The click is also tried where the button is disabled, and there it must have no effect.
        apptest::ClickButton(dialog.GetSafeHwnd(), CProgressDlg::IDC_CANCEL_BUTTON);
        // The list isn't cleared between the attempts, so a mode that asks has two questions by
        // now.
        EXPECT_EQ(boxes.shown.size(), 2 * c.questions);
        if (c.questions) {
            // Searching backwards from position 0 can match only at the start, so this tests how
            // the text begins.
            EXPECT_EQ(boxes.shown[0].rfind(L"Question: Do you really want to cancel", 0), 0u) << boxes.shown[0];
        }
        EXPECT_TRUE(dialog.IsOpen()) << "closed by the close box or Cancel";
        // Two attempts, but one message at most: No sends nothing and Yes sends one. The sum also
        // catches the wrong one of the two messages.
        EXPECT_EQ(owner.Count(WM_CANCEL_CONVERT) + owner.Count(WM_BURNER_ABORT), c.questions);
        if (c.message != 0) {
            EXPECT_EQ(owner.Count(c.message), 1u);
        }
        // Confirming leaves the window open, so it is closed here before the next mode is shown.
        dialog.Close();
    }
}

TEST_F(Windows, MinimisedProgramKeepsALaterProgressWindowHidden)
{
    // The variable holds either SW_SHOW or the system command SC_MINIMIZE, which stands for a
    // minimised program.
    g_nProgressShowState = SC_MINIMIZE;
    CProgressDlg dialog;
    dialog.Show(L"DVD authoring", CProgressDlg::MODE_AUTHORING, &owner);
    EXPECT_FALSE(IsWindowVisible(dialog.GetSafeHwnd()));
    // The hidden window still counts as open: it blocks its owner and the main window, and Close
    // has to free both.
    EXPECT_FALSE(IsWindowEnabled(owner.GetSafeHwnd()));
    EXPECT_FALSE(IsWindowEnabled(mainWindow.GetSafeHwnd()));
    dialog.Close();
    EXPECT_TRUE(IsWindowEnabled(owner.GetSafeHwnd()));
    EXPECT_TRUE(IsWindowEnabled(mainWindow.GetSafeHwnd()));
    ResetProgressShowState();
    EXPECT_EQ(g_nProgressShowState, SW_SHOW);
}

TEST_F(Windows, MinimisingAProgressWindowOfTheMainWindowMinimisesBoth)
{
    CProgressDlg dialog;
    dialog.Show(L"Burning the disc...", CProgressDlg::MODE_BURNING, &mainWindow);
    // SendMessage returns only after the window has handled the command, so the results can be
    // checked without pumping messages.
    dialog.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(g_nProgressShowState, SC_MINIMIZE);
    EXPECT_TRUE(IsIconic(mainWindow.GetSafeHwnd()));
    dialog.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(g_nProgressShowState, SW_SHOW);
    EXPECT_FALSE(IsIconic(mainWindow.GetSafeHwnd()));
    dialog.Close();

    // Owned by another window: only the progress window is affected.
    CProgressDlg other;
    other.Show(L"Burning the disc...", CProgressDlg::MODE_BURNING, &owner);
    other.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // The shared state follows only a progress window owned by the main window, so it keeps
    // SW_SHOW here.
    EXPECT_EQ(g_nProgressShowState, SW_SHOW);
    EXPECT_FALSE(IsIconic(mainWindow.GetSafeHwnd()));
    other.Close();
}

// The inner blocks end without a call to Close, so the destructors have to enable the windows
// again. Otherwise the program would be left with windows that take no input.
TEST_F(Windows, DeletingAnOpenWindowReEnablesItsParentAndTheMainWindow)
{
    {
        CProgressDlg dialog;
        dialog.Show(L"Work", CProgressDlg::MODE_BURNING, &owner);
        EXPECT_FALSE(IsWindowEnabled(owner.GetSafeHwnd()));
    }
    EXPECT_TRUE(IsWindowEnabled(owner.GetSafeHwnd()));
    EXPECT_TRUE(IsWindowEnabled(mainWindow.GetSafeHwnd()));
    {
        // No owner is passed here; the loading box finds the main window through the application
        // object.
        CLoadingDlg loading;
        loading.Show(L"");
        EXPECT_FALSE(IsWindowEnabled(mainWindow.GetSafeHwnd()));
    }
    EXPECT_TRUE(IsWindowEnabled(mainWindow.GetSafeHwnd()));
}

TEST_F(Windows, LoadingBoxShowsItsTextAndDisablesTheMainWindow)
{
    CLoadingDlg loading;
    // An empty text selects the standard wording; any other text, as further below, is shown as
    // given.
    loading.Show(L"");
    EXPECT_TRUE(IsWindowVisible(loading.GetSafeHwnd()));
    EXPECT_EQ(apptest::ItemText(loading.GetSafeHwnd(), CLoadingDlg::IDC_TEXT), L"Loading media files, please wait...");
    EXPECT_FALSE(IsWindowEnabled(mainWindow.GetSafeHwnd()));
    loading.Close();
    EXPECT_TRUE(IsWindowEnabled(mainWindow.GetSafeHwnd()));

    CLoadingDlg preparing;
    preparing.Show(L"Preparing the run");
    EXPECT_EQ(apptest::ItemText(preparing.GetSafeHwnd(), CLoadingDlg::IDC_TEXT), L"Preparing the run");
    preparing.Close();
}
