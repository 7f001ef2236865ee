// The cell area in a real window: pixels of text, check-box, progress and
// note cells on screen, clicks and keys, scrolling by the bars and the wheel,
// scrolled pixels against a full repaint, and the drag loop's bounds.
#include "grid/tests/grid_fixture.h"

#include <algorithm>
#include <functional>

namespace {

using Log = std::vector<std::string>;

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kGridLine = RGB(0xDC, 0xDC, 0xDC);
const COLORREF kCheckDark = RGB(0x3A, 0x3A, 0x3A);
const COLORREF kBarBlue = RGB(0, 0, 200);
const COLORREF kRed = RGB(255, 0, 0);

// Rows like the main window's file list: a check box, three note columns
// and a progress column, 30 pixels high.
class CellAreaTest : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        grid.RegisterCellType(&progress);
        grid.RegisterCellType(&note);
        grid.SetColCount(5, FALSE);
        const int widths[5] = {35, 140, 120, 100, 120};
        for (int c = 0; c < 5; c++)
            grid.SetColWidth(c, widths[c]);
        grid.SetSideHdgWidth(5);
    }
    void AddRows(long rows, int percentStep = 0)
    {
        const long first = grid.GetRowCount();
        grid.SetRowCount(first + rows, FALSE);
        for (long row = first; row < first + rows; row++) {
            grid.SetRowHeight(row, 30);
            CUGCell cell;
            grid.GetCellRaw(0, row, &cell);
            cell.SetCellType(UGCT_CHECKBOX);
            cell.SetCellTypeOptions(UGCT_CHECKBOX_NOCAPTION | UGCT_CHECKBOX_TICK);
            cell.SetAlignment(UG_ALIGN_CENTER | UG_ALIGN_VCENTER);
            cell.SetText(row % 2 ? L"0" : L"1");
            cell.SetBackColor(kWhite);
            grid.SetCell(0, row, &cell);
            for (int c = 1; c <= 3; c++) {
                CUGCell text;
                grid.GetCellRaw(c, row, &text);
                text.SetCellType(note.GetID());
                text.SetCellTypeOptions(2);
                text.SetAlignment(UG_ALIGN_CENTER | UG_ALIGN_VCENTER);
                text.SetText(CString(L"clip") + CString(std::to_wstring(row).c_str()) + L".avi");
                text.SetLabelText(c == 1 ? L"C:\\Videos\\a long name of a clip.avi" : L"");
                text.SetBackColor(kWhite);
                grid.SetCell(c, row, &text);
            }
            CUGCell bar;
            grid.GetCellRaw(4, row, &bar);
            bar.SetCellType(progress.GetID());
            bar.SetCellTypeOptions(2);
            bar.SetNumber((row * percentStep) % 101);
            bar.SetBackColor(kWhite);
            bar.SetHighlightBackColor(kBarBlue);
            grid.SetCell(4, row, &bar);
        }
        grid.RedrawAll();
    }

    CUGProgressType progress;
    CUGNoteType note;
};

// A progress type that notes which DC, and which bitmap in it, each cell is
// drawn into.
class DrawSpy : public CUGProgressType {
public:
    struct Draw {
        int col;
        long row;
        DWORD kind;      // OBJ_MEMDC or OBJ_DC
        HGDIOBJ bitmap;  // the bitmap selected into a memory DC
    };
    void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override
    {
        HDC hdc = dc->GetSafeHdc();
        draws.push_back({col, row, GetObjectType(hdc), GetCurrentObject(hdc, OBJ_BITMAP)});
        CUGProgressType::OnDraw(dc, rect, col, row, cell, selected, current);
    }
    std::vector<Draw> draws;
};

}  // namespace

TEST_F(CellAreaTest, CellsOnScreenShowBordersChecksProgressAndNotes)
{
    AddRows(6);
    // Percentages 0, 37 and 100 in the first three rows.
    const double percent[3] = {0, 37, 100};
    for (long r = 0; r < 3; r++) {
        CUGCell bar;
        grid.GetCellRaw(4, r, &bar);
        bar.SetNumber(percent[r]);
        grid.SetCell(4, r, &bar);
    }
    grid.SetCurrentCell(1, 5);
    for (int doubleBuffer : {0, 1}) {
        grid.SetDoubleBuffering(doubleBuffer);
        Settle();
        const Pixels p = CaptureClient(CellArea());
        // Cell borders: grid lines on the right and bottom of every cell.
        for (int c = 0; c < 5; c++) {
            const RECT r = CellRect(c, 1);
            EXPECT_EQ(kGridLine, p.At(r.right - 1, r.top + 5)) << c;
            EXPECT_EQ(kGridLine, p.At(r.left + 2, r.bottom - 1)) << c;
        }
        // Check boxes: rows 0, 2, 4 are marked ("1"), the others not.
        for (long row = 0; row < 2; row++) {
            const RECT cell = CellRect(0, row);
            int size = 0;
            const RECT box = CUGCheckBoxType::BoxRect(cell, UGCT_CHECKBOX_NOCAPTION | UGCT_CHECKBOX_TICK,
                                                      UG_ALIGN_CENTER | UG_ALIGN_VCENTER, 1.0, &size);
            EXPECT_EQ(kCheckDark, p.At(box.left, box.top)) << row;
            EXPECT_EQ(kCheckDark, p.At(box.right, box.bottom)) << row;
            const COLORREF mark = p.At(box.left + 1 + 3, box.bottom - 3);
            EXPECT_EQ(row == 0 ? kCheckDark : kWhite, mark) << row;
        }
        // Progress: 0, 37 and 100 per cent of the strip inside the grid lines.
        for (long row = 0; row < 3; row++) {
            const RECT cell = CellRect(4, row);
            const int strip = cell.right - cell.left - 1;
            const int filled = strip * (int)percent[row] / 100;
            const RECT line = {cell.left, cell.top + 15, cell.left + strip, cell.top + 16};
            EXPECT_EQ(filled, p.Count(line, kBarBlue)) << row;
            EXPECT_EQ(strip - filled, p.Count(line, kWhite)) << row;
        }
        // Note marks: column 1 has labels, column 2 none.
        const RECT labelled = CellRect(1, 3);
        EXPECT_EQ(kRed, p.At(labelled.right - 3, labelled.top + 1));
        const RECT plain = CellRect(2, 3);
        EXPECT_EQ(0, p.Count(RECT{plain.left, plain.top, plain.right, plain.bottom}, kRed));
        // The empty area right of the last column takes the section colour.
        const RECT last = CellRect(4, 0);
        EXPECT_EQ(GetSysColor(COLOR_WINDOW), p.At(last.right + 3, 100));
    }
}

TEST_F(CellAreaTest, ClickAndSpaceToggleACheckBoxAndReportIt)
{
    AddRows(3);
    grid.m_log.Clear();
    const RECT cell = CellRect(0, 1);
    int size = 0;
    const RECT box = CUGCheckBoxType::BoxRect(cell, UGCT_CHECKBOX_NOCAPTION | UGCT_CHECKBOX_TICK,
                                              UG_ALIGN_CENTER | UG_ALIGN_VCENTER, 1.0, &size);
    const POINT inBox = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    Click(CellArea(), inBox);
    EXPECT_STREQ(L"1", grid.GetTextAt(0, 1));
    EXPECT_EQ(Log({"OnCellTypeEvent(2,0,1,53):1", "OnCellLClicked(0,1,1,1)", "OnCellLClicked(0,1,0,0)"}),
              grid.Only({"OnCellLClicked", "OnCellTypeEvent"}));
    // A click in the cell but beside the box changes nothing.
    Click(CellArea(), POINT{cell.left + 1, cell.top + 2});
    EXPECT_STREQ(L"1", grid.GetTextAt(0, 1));
    // Space on the current cell toggles it back.
    grid.m_log.Clear();
    SendMessageW(CellArea(), WM_CHAR, L' ', 1);
    EXPECT_STREQ(L"0", grid.GetTextAt(0, 1));
    EXPECT_EQ(Log({"OnCellTypeEvent(2,0,1,53):0"}), grid.Only({"OnCellTypeEvent"}));
    // A read-only box stays as it is.
    CUGCell readOnly;
    grid.GetCellRaw(0, 1, &readOnly);
    readOnly.SetReadOnly(TRUE);
    grid.SetCell(0, 1, &readOnly);
    Click(CellArea(), inBox);
    SendMessageW(CellArea(), WM_CHAR, L' ', 1);
    EXPECT_STREQ(L"0", grid.GetTextAt(0, 1));
    // Three states step 0, 1, 2, 0.
    CUGCell three;
    grid.GetCellRaw(0, 2, &three);
    three.SetCellTypeOptions(UGCT_CHECKBOX_NOCAPTION | UGCT_CHECKBOX_3STATE);
    three.SetText(L"1");
    grid.SetCell(0, 2, &three);
    grid.SetCurrentCell(0, 2);
    SendMessageW(CellArea(), WM_CHAR, L' ', 1);
    EXPECT_STREQ(L"2", grid.GetTextAt(0, 2));
    SendMessageW(CellArea(), WM_CHAR, L' ', 1);
    EXPECT_STREQ(L"0", grid.GetTextAt(0, 2));
}

TEST_F(CellAreaTest, ClicksReportInOrderAndADoubleClickHasNoSecondRelease)
{
    AddRows(3);
    grid.m_log.Clear();
    const POINT pt = CellCentre(2, 1);
    SendMessageW(CellArea(), WM_LBUTTONDOWN, MK_LBUTTON, At(pt.x, pt.y));
    SendMessageW(CellArea(), WM_LBUTTONUP, 0, At(pt.x, pt.y));
    SendMessageW(CellArea(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(pt.x, pt.y));
    SendMessageW(CellArea(), WM_LBUTTONUP, 0, At(pt.x, pt.y));
    EXPECT_EQ(Log({"OnCellLClicked(2,1,1,0)", "OnCellLClicked(2,1,0,0)", "OnCellDClicked(2,1)0"}),
              grid.Only({"OnCellLClicked", "OnCellDClicked"}));
    EXPECT_EQ(2, grid.GetCurrentCol());
    EXPECT_EQ(1, grid.GetCurrentRow());
    // Off the cells: column and row -1.
    grid.m_log.Clear();
    const RECT last = CellRect(4, 2);
    Click(CellArea(), POINT{last.left + 10, last.bottom + 20});
    EXPECT_EQ(Log({"OnCellLClicked(-1,-1,1,0)", "OnCellLClicked(-1,-1,0,0)"}), grid.Only({"OnCellLClicked"}));
    EXPECT_EQ(1, grid.GetCurrentRow());
}

TEST_F(CellAreaTest, KeysMoveTheCurrentCellAndTheViewFollows)
{
    AddRows(40);
    grid.SetCurrentCell(0, 0);
    grid.m_log.Clear();
    Key(CellArea(), VK_DOWN);
    Key(CellArea(), VK_RIGHT);
    EXPECT_EQ(1, grid.GetCurrentCol());
    EXPECT_EQ(1, grid.GetCurrentRow());
    // A page down moves by the rows that fill the view.
    const long visible = grid.m_sheet->m_gridHeight / 30;
    Key(CellArea(), VK_NEXT);
    EXPECT_EQ(1 + visible, grid.GetCurrentRow());
    EXPECT_LE(grid.GetTopRow(), grid.GetCurrentRow());
    EXPECT_GE(grid.GetTopRow() + visible, grid.GetCurrentRow());
    // Ctrl+End goes to the last row; End to the last column.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    Key(CellArea(), VK_END);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(39, grid.GetCurrentRow());
    EXPECT_EQ(grid.m_sheet->m_maxTopRow, grid.GetTopRow());
    Key(CellArea(), VK_END);
    EXPECT_EQ(4, grid.GetCurrentCol());
    Key(CellArea(), VK_HOME);
    EXPECT_EQ(0, grid.GetCurrentCol());
    // An application that clears the key stops the move.
    grid.m_swallowKey = VK_UP;
    Key(CellArea(), VK_UP);
    EXPECT_EQ(39, grid.GetCurrentRow());
    const Log keys2 = grid.Only({"OnGridKeyDown(38"});
    ASSERT_EQ(1u, keys2.size());
}

TEST_F(CellAreaTest, KeyAccelerationStepsFurtherTheLongerAKeyIsHeld)
{
    AddRows(200);
    grid.SetCurrentCell(0, 0);
    grid.m_sheet->m_keyAccel = 4;
    // Repeats 1-3 move one row, 4-7 two, 8-11 nine, 12-15 twenty-eight.
    long expected = 0;
    for (int repeat = 1; repeat <= 15; repeat++) {
        SendMessageW(CellArea(), WM_KEYDOWN, VK_DOWN, 1);
        const int level = repeat / 4;
        expected += level * level * level + 1;
        ASSERT_EQ(expected, grid.GetCurrentRow()) << repeat;
    }
    SendMessageW(CellArea(), WM_KEYUP, VK_DOWN, 0xC0000001);
    SendMessageW(CellArea(), WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(expected + 1, grid.GetCurrentRow());
}

TEST_F(CellAreaTest, ScrollBarsAndTheWheelMoveTheView)
{
    AddRows(60);
    HWND vbar = Child(UG_VSCROLL_ID);
    // Messages of the bar reach the control through the cell area too.
    SendMessageW(CellArea(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), (LPARAM)vbar);
    EXPECT_EQ(1, grid.GetTopRow());
    SendMessageW(grid.GetSafeHwnd(), WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), (LPARAM)vbar);
    const long page = grid.m_sheet->m_gridHeight / 30;
    EXPECT_EQ(1 + page, grid.GetTopRow());
    SCROLLINFO si = {sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(vbar, SB_CTL, &si);
    EXPECT_EQ(1 + page, si.nPos);
    // A wheel notch away from the user scrolls three rows down; towards, up.
    const long top = grid.GetTopRow();
    SendMessageW(CellArea(), WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-120), 0);
    EXPECT_EQ(top + 3, grid.GetTopRow());
    SendMessageW(CellArea(), WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)240), 0);
    EXPECT_EQ(top - 3, grid.GetTopRow());
    SendMessageW(CellArea(), WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)60), 0);
    EXPECT_EQ(top - 3, grid.GetTopRow());
    // Sideways through the horizontal bar.
    grid.SetColCount(12, TRUE);
    testsupport::PumpPending();
    HWND hbar = Child(UG_HSCROLL_ID);
    SendMessageW(grid.GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), (LPARAM)hbar);
    EXPECT_EQ(1, grid.GetLeftCol());
    SendMessageW(grid.GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), (LPARAM)hbar);
    EXPECT_EQ(3, grid.GetLeftCol());
}

// A scroll moves the pixels already shown and paints only the rows that came
// into view (and the current row): the picture equals a full repaint, with
// and without double buffering, by cell and by whole row as the file list.
TEST_F(CellAreaTest, ScrolledPixelsMatchAFullRepaint)
{
    DrawSpy spy;  // the status column, to count the rows painted
    grid.RegisterCellType(&spy);
    AddRows(60, 7);
    for (long row = 0; row < 60; row++)
        grid.SetCellTypeAt(4, row, spy.GetID());
    SetFocus(CellArea());
    for (int wholeRow : {0, 1}) {
        grid.SetWholeRowSelection(wholeRow, wholeRow);
        grid.SetCurrentCell(1, 3);
        for (int doubleBuffer : {0, 1}) {
            grid.SetDoubleBuffering(doubleBuffer);
            grid.SetTopRow(0);
            Settle();
            RECT client;
            GetClientRect(CellArea(), &client);
            for (int step : {1, 2, -1, 4}) {
                // The picture depends on the focus (its rectangle), which a
                // window of another program on the shared screen can take for
                // a moment: a try that differs is made again from the same
                // row, with the host active. A wrong scroll differs every time.
                const long from = grid.GetTopRow();
                size_t scrolled = 0;
                bool same = false;
                for (int attempt = 0; attempt < 3 && !same; ++attempt) {
                    if (attempt > 0) {
                        testsupport::ActivateForTest(sm_host->GetSafeHwnd());
                        SetFocus(CellArea());
                        grid.SetTopRow(from);
                        Settle();
                    }
                    spy.draws.clear();
                    grid.SetTopRow(from + step);  // scrolls the pixels on screen
                    scrolled = spy.draws.size();
                    const Pixels picture = CaptureClient(CellArea());
                    spy.draws.clear();
                    grid.RedrawAll();  // paints every cell afresh
                    testsupport::PumpPending();
                    same = picture.SameAs(CaptureClient(CellArea()), client);
                }
                SCOPED_TRACE("step " + std::to_string(step) + " double buffer " + std::to_string(doubleBuffer) +
                             " whole row " + std::to_string(wholeRow));
                EXPECT_TRUE(same);
                // The rows that came into view, the one only partly shown
                // before, and the current row at most.
                EXPECT_LE(scrolled, (size_t)(step < 0 ? -step : step) + 2);
                EXPECT_GT(spy.draws.size(), scrolled + 3);
            }
        }
    }
}

TEST_F(CellAreaTest, AnUpdateRectangleAwayFromTheCurrentCellStillRepaintsIt)
{
    AddRows(8);
    grid.SetCurrentCell(2, 6);
    Settle();
    // Paint the current cell over; an update elsewhere must bring it back.
    const RECT current = CellRect(2, 6);
    {
        HDC dc = GetDC(CellArea());
        HBRUSH brush = CreateSolidBrush(kYellow);
        FillRect(dc, &current, brush);
        DeleteObject(brush);
        ReleaseDC(CellArea(), dc);
    }
    const RECT away = CellRect(0, 0);
    InvalidateRect(CellArea(), &away, FALSE);
    UpdateWindow(CellArea());
    const Pixels p = CaptureClient(CellArea());
    EXPECT_EQ(0, p.Count(RECT{current.left + 2, current.top + 2, current.right - 2, current.top + 4}, kYellow));
}

TEST_F(CellAreaTest, DragLoopEndsWhenTheButtonIsNoLongerDown)
{
    AddRows(60);
    const POINT start = CellCentre(1, 1);
    SendMessageW(CellArea(), WM_LBUTTONDOWN, MK_LBUTTON, At(start.x, start.y));
    // The button is not really held: the loop must not spin (the send
    // would never come back), and the drag cell follows the pointer once.
    const POINT below = CellCentre(2, 3);
    SendMessageW(CellArea(), WM_MOUSEMOVE, MK_LBUTTON, At(below.x, below.y));
    EXPECT_EQ(2, grid.m_sheet->m_dragCol);
    EXPECT_EQ(3, grid.m_sheet->m_dragRow);
    SendMessageW(CellArea(), WM_LBUTTONUP, 0, At(below.x, below.y));
    // The release puts the drag cell back on the current cell.
    EXPECT_EQ(grid.GetCurrentCol(), grid.m_sheet->m_dragCol);
    EXPECT_EQ(grid.GetCurrentRow(), grid.m_sheet->m_dragRow);
}

TEST_F(CellAreaTest, AClickThatWobblesIsNoDrag)
{
    AddRows(60);
    grid.MoveWindow(15, 20, 680, 195);  // the main window's file list
    testsupport::PumpPending();
    const long height = grid.m_sheet->m_gridHeight;
    const long half = height / 30;  // the last row, partly shown
    ASSERT_NE(0, height % 30);
    const POINT press = {CellCentre(1, 0).x, (int)(half * 30 + (height % 30) / 2)};
    SendMessageW(CellArea(), WM_LBUTTONDOWN, MK_LBUTTON, At(press.x, press.y));
    EXPECT_EQ(half, grid.GetCurrentRow());
    EXPECT_EQ(0, grid.GetTopRow());
    // The hand wobbles by a pixel or two before the release: no drag, which
    // over the half-shown row would scroll on to the end of the list.
    for (const POINT wobble : {POINT{press.x + 1, press.y}, POINT{press.x + 2, press.y - 2}})
        SendMessageW(CellArea(), WM_MOUSEMOVE, MK_LBUTTON, At(wobble.x, wobble.y));
    SendMessageW(CellArea(), WM_LBUTTONUP, 0, At(press.x + 2, press.y - 2));
    EXPECT_EQ(half, grid.GetCurrentRow());
    EXPECT_EQ(0, grid.GetTopRow());
    // Moved further, the pointer drags as before.
    SendMessageW(CellArea(), WM_LBUTTONDOWN, MK_LBUTTON, At(press.x, 45));
    SendMessageW(CellArea(), WM_MOUSEMOVE, MK_LBUTTON, At(press.x, 105));
    SendMessageW(CellArea(), WM_LBUTTONUP, 0, At(press.x, 105));
    EXPECT_EQ(3, grid.GetCurrentRow());
}

// A click on the half-shown last row acts on that row and leaves the rows
// where they are, so a second click at the same place lands on the same row:
// its box is ticked and unticked, its neighbour's never. A right click does
// not scroll either; a key still brings the current row into view.
TEST_F(CellAreaTest, AClickOnTheHalfShownLastRowLeavesTheRowsWhereTheyAre)
{
    AddRows(60);
    grid.MoveWindow(15, 20, 680, 195);
    testsupport::PumpPending();
    const long height = grid.m_sheet->m_gridHeight;
    const long half = height / 30;
    int size = 0;
    const RECT box = CUGCheckBoxType::BoxRect(CellRect(0, half), UGCT_CHECKBOX_NOCAPTION | UGCT_CHECKBOX_TICK,
                                              UG_ALIGN_CENTER | UG_ALIGN_VCENTER, 1.0, &size);
    const POINT inBox = {(box.left + box.right) / 2, std::min<int>((box.top + box.bottom) / 2, height - 1)};
    ASSERT_GT(inBox.y, box.top) << "the box shows in the cut row";
    const CString mine = grid.GetTextAt(0, half), next = grid.GetTextAt(0, half + 1);

    Click(CellArea(), inBox);
    EXPECT_NE(mine, grid.GetTextAt(0, half));
    EXPECT_EQ(half, grid.GetCurrentRow());
    EXPECT_EQ(0, grid.GetTopRow());
    Click(CellArea(), inBox);
    EXPECT_EQ(mine, grid.GetTextAt(0, half));
    EXPECT_EQ(next, grid.GetTextAt(0, half + 1));
    EXPECT_EQ(0, grid.GetTopRow());

    grid.SetCurrentCell(1, 0);
    SendMessageW(CellArea(), WM_RBUTTONDOWN, MK_RBUTTON, At(inBox.x + 60, inBox.y));
    SendMessageW(CellArea(), WM_RBUTTONUP, 0, At(inBox.x + 60, inBox.y));
    EXPECT_EQ(half, grid.GetCurrentRow());
    EXPECT_EQ(0, grid.GetTopRow());

    Key(CellArea(), VK_DOWN);
    EXPECT_EQ(half + 1, grid.GetCurrentRow());
    EXPECT_EQ(2, grid.GetTopRow()) << "the new current row is the last whole one";
}

// A double click acts on the cell its first click left under the pointer:
// when that click moved the view (here the application scrolls in its press
// notice), on the cell it pressed; otherwise on the cell under the pointer
// now, whatever scrolled since. A click's move counts once, for the double
// click that follows it.
TEST_F(CellAreaTest, ADoubleClickFollowsWhatOnlyItsOwnFirstClickMoved)
{
    AddRows(60);
    const POINT p = CellCentre(2, 3);
    const LPARAM at = At(p.x, p.y);
    auto press = [&] { SendMessageW(CellArea(), WM_LBUTTONDOWN, MK_LBUTTON, at); };
    auto release = [&] { SendMessageW(CellArea(), WM_LBUTTONUP, 0, at); };
    auto scrollingClick = [&] {
        grid.m_scrollOnPress = 1;
        press();
        release();
        grid.m_scrollOnPress = 0;
    };
    auto secondClick = [&] {
        SendMessageW(CellArea(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        release();
    };
    const struct {
        const char* what;
        std::function<void()> clicks;
        long top;
        const char* target;
    } cases[] = {
        {"the first click scrolled one row",
         [&] {
             scrollingClick();
             secondClick();
         },
         1, "OnCellDClicked(2,3)0"},
        {"the wheel scrolled between the clicks",
         [&] {
             press();
             release();
             SendMessageW(CellArea(), WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-120), 0);
             secondClick();
         },
         3, "OnCellDClicked(2,6)0"},
        {"an earlier click scrolled; this one's press came during an edit",
         [&] {
             scrollingClick();
             grid.m_allowFinish = false;
             ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(1, 2, 0));
             press();
             release();
             ASSERT_TRUE(grid.IsEditing()) << "the press was not taken";
             secondClick();
             grid.m_allowFinish = true;
             grid.FinishEdit(L"", TRUE, FALSE, 0, 0);
         },
         1, "OnCellDClicked(2,4)0"},
        {"a scrolling double click, then a second press during an edit",
         [&] {
             scrollingClick();
             secondClick();
             grid.m_allowFinish = false;
             ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(1, 2, 0));
             grid.m_log.Clear();
             press();
             release();
             secondClick();
             grid.m_allowFinish = true;
             grid.FinishEdit(L"", TRUE, FALSE, 0, 0);
         },
         1, "OnCellDClicked(2,4)0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grid.SetTopRow(0);
        grid.SetCurrentCell(0, 0);
        testsupport::PumpPending();
        grid.m_log.Clear();
        c.clicks();
        testsupport::PumpPending();
        EXPECT_EQ(Log({c.target}), grid.Only({"OnCellDClicked"}));
        EXPECT_EQ(c.top, grid.GetTopRow());
        EXPECT_FALSE(grid.IsEditing());
    }
}

TEST_F(CellAreaTest, FocusFrameFollowsTheFocus)
{
    AddRows(4);
    grid.SetCurrentCell(2, 1);
    SetFocus(CellArea());
    testsupport::PumpPending();
    const RECT cell = CellRect(2, 1);
    const Pixels focused = CaptureClient(CellArea());
    SetFocus(sm_host->GetSafeHwnd());
    testsupport::PumpPending();
    const Pixels unfocused = CaptureClient(CellArea());
    // The dotted frame runs along the cell's edges inside the grid lines.
    const RECT top = {cell.left, cell.top, cell.right - 1, cell.top + 1};
    EXPECT_FALSE(focused.SameAs(unfocused, top));
    EXPECT_EQ(cell.right - 1 - cell.left, unfocused.Count(top, kWhite));
}

TEST_F(CellAreaTest, ScreenshotOfEveryCellType)
{
    CUGEllipsisType ellipsis;
    grid.RegisterCellType(&ellipsis);
    grid.SetSideHdgWidth(24);
    const wchar_t* headings[5] = {L"Index", L"Input File", L"Media Information", L"Output File", L"Status"};
    for (int c = 0; c < 5; c++)
        grid.SetTextAt(c, -1, headings[c]);
    AddRows(8, 23);
    CUGCell cell;
    // Row 6: an arrow, a drop list, an ellipsis button, a normal cell with a
    // sunken frame, a progress bar with a percentage caption.
    grid.GetCellRaw(0, 6, &cell);
    cell.SetCellType(UGCT_ARROW);
    cell.SetCellTypeOptions(UGCT_ARROW_TWORIGHT);
    grid.SetCell(0, 6, &cell);
    cell.ResetAll();
    cell.SetCellType(UGCT_DROPLIST);
    cell.SetText(L"Second");
    cell.SetLabelText(L"First\nSecond\nThird\n");
    grid.SetCell(1, 6, &cell);
    cell.ResetAll();
    cell.SetCellType(ellipsis.GetID());
    cell.SetText(L"C:\\Output");
    grid.SetCell(2, 6, &cell);
    cell.ResetAll();
    cell.SetText(L"sunken");
    cell.SetBorder(UG_BDR_SUNKEN);
    cell.SetAlignment(UG_ALIGN_CENTER | UG_ALIGN_VCENTER);
    grid.SetCell(3, 6, &cell);
    cell.ResetAll();
    cell.SetCellType(progress.GetID());
    cell.SetNumber(64);
    cell.SetHighlightBackColor(RGB(120, 200, 120));
    grid.SetCell(4, 6, &cell);
    // Row 7: a third-state box, a circle option, text that runs on into
    // the empty cells to its right, a selected-looking highlight.
    cell.ResetAll();
    cell.SetCellType(UGCT_CHECKBOX);
    cell.SetCellTypeOptions(UGCT_CHECKBOX_NOCAPTION | UGCT_CHECKBOX_3STATE);
    cell.SetAlignment(UG_ALIGN_CENTER | UG_ALIGN_VCENTER);
    cell.SetNumber(2);
    grid.SetCell(0, 7, &cell);
    cell.ResetAll();
    cell.SetText(L"This left-aligned text runs on over the empty cells beside it");
    cell.SetAlignment(UG_ALIGN_LEFT | UG_ALIGN_VCENTER);
    grid.SetCell(1, 7, &cell);
    for (int c = 2; c < 5; c++) {
        CUGCell empty;
        grid.SetCell(c, 7, &empty);
    }
    grid.SetCurrentCell(1, 2);
    SetFocus(CellArea());
    Settle();
    const std::wstring path = testsupport::SaveWindowPng(grid.GetSafeHwnd(), L"grid_every_cell_type");
    EXPECT_FALSE(path.empty());
}

TEST_F(CellAreaTest, RowsSizedAfterTheyWereAddedCanAllBeScrolledTo)
{
    // Rows come with the default height and get 30 pixels afterwards, as the
    // file list adds them: the last row must still come fully into view.
    grid.SetRowCount(0, TRUE);
    for (long r = 0; r < 25; r++) {
        grid.AppendRow();
        grid.SetRowHeight(r, 30);
    }
    SendMessageW(grid.GetSafeHwnd(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), (LPARAM)Child(UG_VSCROLL_ID));
    const RECT last = CellRect(0, 24);
    EXPECT_LE(last.bottom, grid.m_sheet->m_gridHeight);
    EXPECT_GT(last.top, 0);
    EXPECT_EQ(25 - grid.m_sheet->m_gridHeight / 30, grid.GetTopRow());
}

TEST_F(CellAreaTest, RightClickShowsThePopupMenuAfterTheNotification)
{
    AddRows(4);
    grid.EnablePopupMenu(1);
    grid.AddPopupMenuItem(5000, L"Media details");
    grid.m_log.Clear();
    // The menu loop is modal: a timer inside it closes the menu.
    static std::vector<std::string>* log;
    log = &grid.m_log.entries;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        log->push_back("menu");
        EndMenu();
    });
    const POINT pt = CellCentre(2, 3);
    SendMessageW(CellArea(), WM_RBUTTONDOWN, MK_RBUTTON, At(pt.x, pt.y));
    KillTimer(nullptr, timer);
    SendMessageW(CellArea(), WM_RBUTTONUP, 0, At(pt.x, pt.y));
    const Log seen = grid.Only({"OnCellRClicked", "menu"});
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ("OnCellRClicked(2,3,1,0)", seen[0]);
    EXPECT_EQ("menu", seen[1]);
    EXPECT_EQ("OnCellRClicked(2,3,0,0)", seen.back());
    EXPECT_EQ(3, grid.GetCurrentRow());
    EXPECT_EQ(3, grid.m_popupRow);
    EXPECT_EQ(UG_SECTION_GRID, grid.m_popupSection);
}

TEST_F(CellAreaTest, TipsShowOnlyAfterThePointerRestsOnOneCell)
{
    AddRows(4);
    TOOLINFOW info = {};
    const POINT a = CellCentre(1, 1);
    const POINT b = CellCentre(2, 1);
    EXPECT_EQ(-1, grid.m_grid->OnToolHitTest(CPoint(b), &info));  // another cell than before
    EXPECT_EQ(-1, grid.m_grid->OnToolHitTest(CPoint(a), &info));
    EXPECT_EQ(1, grid.m_grid->OnToolHitTest(CPoint(a), &info));
    EXPECT_EQ(CellArea(), info.hwnd);
    EXPECT_EQ(LPSTR_TEXTCALLBACKW, info.lpszText);
    EXPECT_EQ(-1, grid.m_grid->OnToolHitTest(CPoint(b), &info));
    const RECT last = CellRect(4, 3);
    EXPECT_EQ(-1, grid.m_grid->OnToolHitTest(CPoint(last.right + 5, 5), &info));
    // The text comes from the control for the cell under the pointer.
    POINT screen = a;
    ClientToScreen(CellArea(), &screen);
    SetCursorPos(screen.x, screen.y);
    NMTTDISPINFOW tip = {};
    tip.hdr.hwndFrom = nullptr;
    tip.hdr.code = TTN_NEEDTEXTW;
    SendMessageW(CellArea(), WM_NOTIFY, 0, (LPARAM)&tip);
    ASSERT_NE(nullptr, tip.lpszText);
    EXPECT_STREQ(L"Col:1 Row:1", tip.lpszText);
}

TEST_F(CellAreaTest, ACharacterOnADropListCellIsUsedUpOnlyForEnter)
{
    AddRows(2);
    grid.SetCellTypeAt(2, 1, UGCT_DROPLIST);
    grid.SetCurrentCell(2, 1);
    grid.m_log.Clear();
    SendMessageW(CellArea(), WM_CHAR, L'(', 1);
    SendMessageW(CellArea(), WM_CHAR, L'\r', 1);
    EXPECT_EQ(Log({"OnGridChar(40,0)", "OnGridChar(13,1)"}), grid.Only({"OnGridChar"}));
}

// The file list's periodic refresh during a run: every row's status cell is
// rewritten, then the status column is redrawn. With double buffering each
// cell is drawn off screen into the one bitmap and reaches the screen in
// one copy, so nothing is seen half drawn.
TEST_F(CellAreaTest, ARefreshOfTheStatusColumnIsDrawnOffScreenAndShownInOneCopy)
{
    DrawSpy spy;
    grid.RegisterCellType(&spy);
    AddRows(12);
    grid.SetCurrentCell(1, 0);
    grid.SetDoubleBuffering(1);
    Settle();
    ASSERT_NE(nullptr, grid.m_grid->m_bitmap);
    const HGDIOBJ offScreen = grid.m_grid->m_bitmap->GetSafeHandle();
    for (int tick = 1; tick <= 2; tick++) {
        for (long row = 0; row < 12; row++) {
            CUGCell status;
            grid.GetCellRaw(4, row, &status);
            status.SetCellType(spy.GetID());
            status.SetCellTypeOptions(2);
            status.SetAlignment(UG_ALIGN_CENTER | UG_ALIGN_VCENTER);
            status.SetNumber(tick == 1 ? 37 : 100);
            status.SetLabelText(L"Converting");
            grid.SetCell(4, row, &status);
        }
        spy.draws.clear();
        grid.RedrawCol(4);
        testsupport::PumpPending();
        // Every status cell the walk reaches (top row to bottom row) once,
        // all into the off-screen bitmap.
        ASSERT_EQ((size_t)(grid.GetBottomRow() - grid.GetTopRow() + 1), spy.draws.size()) << tick;
        for (size_t i = 0; i < spy.draws.size(); i++) {
            const DrawSpy::Draw& d = spy.draws[i];
            EXPECT_EQ(4, d.col);
            EXPECT_EQ(grid.GetTopRow() + (long)i, d.row);
            EXPECT_EQ((DWORD)OBJ_MEMDC, d.kind) << "row " << d.row;
            EXPECT_EQ(offScreen, d.bitmap) << "row " << d.row;
        }
        // And the screen shows the new state.
        const Pixels p = CaptureClient(CellArea());
        const RECT cell = CellRect(4, 3);
        const int strip = cell.right - cell.left - 1;
        // A line below the centred caption.
        const RECT line = {cell.left, cell.bottom - 5, cell.left + strip, cell.bottom - 4};
        EXPECT_EQ(strip * (tick == 1 ? 37 : 100) / 100, p.Count(line, kBarBlue)) << tick;
    }
}
