// Cell types that open windows: the in-place editors, the drop list and the
// note window, driven through the cell area's messages.
#include "grid/tests/grid_fixture.h"

#include "grid/UGMask.h"

namespace {

using Log = std::vector<std::string>;

// Every cell holds its column times ten plus its row, so an expected string names its cell: (1,2)
// reads "12", (2,3) reads "23" and (0,1) reads "1". A changed text is therefore easy to tell from
// an untouched one.
class EditTest : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        grid.SetColCount(3, FALSE);
        grid.SetRowCount(6, FALSE);
        for (long r = 0; r < 6; r++)
            for (int c = 0; c < 3; c++)
                grid.SetTextAt(c, r, CString(std::to_wstring(c * 10 + r).c_str()));
        Settle();
        SetFocus(CellArea());
        // Cleared as the last step, so that notices raised while the grid is sized, filled and
        // given the focus do not show up in the event lists the tests compare.
        grid.m_log.Clear();
    }
    HWND Editor() { return grid.m_editCtrl.GetSafeHwnd(); }
    // SendMessageW returns only after the window has handled the character, so the text can be
    // read straight after this call without pumping. Only WM_CHAR is sent; keys such as Enter, Tab
    // and Esc go through Key instead.
    void Type(HWND wnd, const wchar_t* text)
    {
        for (const wchar_t* p = text; *p; p++)
            SendMessageW(wnd, WM_CHAR, *p, 1);
    }
    CString EditorText()
    {
        CString text;
        grid.m_editCtrl.GetWindowText(text);
        return text;
    }
};

}  // namespace

TEST_F(EditTest, AnEditStartsTakesTextAndFinishesOnEnter)
{
    grid.m_allowContinue = false;  // as the file list: no editing in the next cell
    // With 0 as the third argument the editor opens on the cell's own text. A character there
    // takes the place of that text, as the next test shows with L'x'.
    ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(1, 2, 0));
    ASSERT_TRUE(IsWindowVisible(Editor()));
    EXPECT_EQ(Editor(), GetFocus());
    EXPECT_EQ(CString(L"12"), EditorText());
    // The whole text is selected, so typing replaces it.
    Type(Editor(), L"new text");
    EXPECT_EQ(CString(L"new text"), EditorText());
    Key(Editor(), VK_RETURN);
    testsupport::PumpPending();
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_FALSE(IsWindowVisible(Editor()));
    EXPECT_STREQ(L"new text", grid.GetTextAt(1, 2));
    EXPECT_EQ(CellArea(), GetFocus());
    // The application is asked about the next cell, (1,3), one row down, even though it then
    // refuses. The refusal shows in the absence of a second OnEditStart.
    EXPECT_EQ(Log({"OnEditStart(1,2)", "OnEditFinish(1,2)", "OnEditContinue(1,2,1,3)"}),
              grid.Only({"OnEditStart", "OnEditFinish", "OnEditContinue"}));
}

TEST_F(EditTest, EditingMovesOnWhenTheApplicationLetsItContinue)
{
    ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(0, 1, L'x'));
    EXPECT_EQ(CString(L"x"), EditorText());  // the first character replaced the text
    // Tab stores the text and proposes the cell to the right, so the edit passes from (0,1) to
    // (1,1), whose own text is "11".
    Key(Editor(), VK_TAB);
    testsupport::PumpPending();
    EXPECT_STREQ(L"x", grid.GetTextAt(0, 1));
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(1, grid.m_editCol);
    EXPECT_EQ(1, grid.m_editRow);
    EXPECT_EQ(Editor(), GetFocus());
    EXPECT_EQ(CString(L"11"), EditorText());
    // Up from row 0 wraps to the last row; Esc then cancels without storing.
    Key(Editor(), VK_UP);
    testsupport::PumpPending();
    EXPECT_EQ(0, grid.m_editRow);
    // One more step up would give row -1, which becomes 5, the last of the six rows.
    Key(Editor(), VK_UP);
    testsupport::PumpPending();
    EXPECT_EQ(5, grid.m_editRow);
    Type(Editor(), L"dropped");
    Key(Editor(), VK_ESCAPE);
    testsupport::PumpPending();
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_STREQ(L"15", grid.GetTextAt(1, 5));
    // Each stored edit leaves a finish, a question about the next cell and a start there. The
    // cancelled one ends the list, since a cancel asks for no next cell.
    EXPECT_EQ(Log({"OnEditStart(0,1)", "OnEditFinish(0,1)", "OnEditContinue(0,1,1,1)", "OnEditStart(1,1)",
                   "OnEditFinish(1,1)", "OnEditContinue(1,1,1,0)", "OnEditStart(1,0)", "OnEditFinish(1,0)",
                   "OnEditContinue(1,0,1,5)", "OnEditStart(1,5)", "OnEditFinish(1,5)cancelled"}),
              grid.Only({"OnEditStart", "OnEditFinish", "OnEditContinue"}));
}

TEST_F(EditTest, ARefusedTextKeepsTheEditorWithoutAFocusFight)
{
    grid.m_allowContinue = false;
    ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(2, 3, 0));
    Type(Editor(), L"bad");
    // Set only after the text is typed, so that the finish attempted when the focus leaves is the
    // one refused.
    grid.m_allowFinish = false;
    // The focus goes elsewhere; the refusal takes it back once, through the
    // queue, and nothing is stored.
    SetFocus(CellArea());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return GetFocus() == Editor(); }, 2000));
    // Drains the queue once more after the focus is back, so that a second round of losing and
    // taking the focus would have happened before the checks below.
    testsupport::PumpPending();
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(CString(L"bad"), EditorText());
    EXPECT_STREQ(L"23", grid.GetTextAt(2, 3));
    // Exactly one finish was attempted. Two or more would mean that the editor and the cell area
    // kept taking the focus from each other.
    EXPECT_EQ(1u, grid.Only({"OnEditFinish"}).size());
    grid.m_allowFinish = true;
    Key(Editor(), VK_RETURN);
    testsupport::PumpPending();
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_STREQ(L"bad", grid.GetTextAt(2, 3));
}

TEST_F(EditTest, EditsThatCannotStartShowNoEditor)
{
    // A check box forbids text editing; so do a read-only cell and a
    // refusing application.
    grid.SetCellTypeAt(0, 0, UGCT_CHECKBOX);
    EXPECT_EQ(UG_ERROR, grid.BeginEdit(0, 0, 0));
    CUGCell cell;
    // The cell is read, changed and written back, so that it keeps its text and gains only the
    // read-only mark.
    grid.GetCellRaw(1, 0, &cell);
    cell.SetReadOnly(TRUE);
    grid.SetCell(1, 0, &cell);
    EXPECT_EQ(UG_ERROR, grid.BeginEdit(1, 0, 0));
    // This comes last because it refuses every edit. Cell (2,0) is an ordinary one, so nothing but
    // the application's answer can stop the edit there.
    grid.m_allowEdits = false;
    EXPECT_EQ(UG_ERROR, grid.BeginEdit(2, 0, 0));
    EXPECT_FALSE(IsWindowVisible(Editor()));
    EXPECT_FALSE(grid.IsEditing());
}

TEST_F(EditTest, TheEditorGrowsWithLongTextOverEmptyCells)
{
    // The two cells to the right of (0,4) held "24" and "14". Emptying them gives the editor room
    // to spread over.
    grid.SetTextAt(2, 4, L"");
    grid.SetTextAt(1, 4, L"");
    grid.m_allowContinue = false;
    ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(0, 4, 0));
    RECT start;
    GetWindowRect(Editor(), &start);
    Type(Editor(), L"a text far wider than one column of the grid");
    RECT grown;
    GetWindowRect(Editor(), &grown);
    EXPECT_GT(grown.right - grown.left, start.right - start.left);
    Key(Editor(), VK_RETURN);
    testsupport::PumpPending();
}

TEST_F(EditTest, MaskedCellsTakeOnlyWhatTheMaskAllows)
{
    CUGCell cell;
    grid.GetCellRaw(1, 1, &cell);
    // A cell with a mask is edited in m_maskedEditCtrl and not in the plain editor, so this test
    // reads and types through that control's own handle.
    cell.SetMask(L"000-0000");
    cell.SetText(L"");
    grid.SetCell(1, 1, &cell);
    grid.m_allowContinue = false;
    ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(1, 1, 0));
    HWND masked = grid.m_maskedEditCtrl.GetSafeHwnd();
    ASSERT_TRUE(IsWindowVisible(masked));
    EXPECT_EQ(masked, GetFocus());
    // The digits 555 fill the first three positions, the x is refused because a digit is due, and
    // 1234 lands behind the dash. The dash is never typed, yet it is part of the text and is
    // stored with it.
    Type(masked, L"555x1234");
    CString text;
    grid.m_maskedEditCtrl.GetWindowText(text);
    EXPECT_EQ(CString(L"555-1234"), text);
    Key(masked, VK_RETURN);
    testsupport::PumpPending();
    EXPECT_STREQ(L"555-1234", grid.GetTextAt(1, 1));

    // Two literals in a row are both typed before the next character.
    grid.GetCellRaw(2, 1, &cell);
    cell.SetMask(L"00--00");
    cell.SetText(L"");
    grid.SetCell(2, 1, &cell);
    ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(2, 1, 0));
    Type(masked, L"1234");
    grid.m_maskedEditCtrl.GetWindowText(text);
    EXPECT_EQ(CString(L"12--34"), text);
    Key(masked, VK_ESCAPE);
    testsupport::PumpPending();
}

// --- the mask rules without a window -----------------------------------------------

TEST(MaskRules, TemplatesHaveOneEntryPerDisplayPosition)
{
    CString rules, literals;
    // The mask has ten characters but nine display positions, because the backslash only marks the
    // 0 after it as a literal and takes no position itself.
    ASSERT_TRUE(UGBuildMaskTemplates(L"(000) \\0-L", &rules, &literals));
    EXPECT_EQ(9, rules.GetLength());
    EXPECT_EQ(9, literals.GetLength());
    const wchar_t m = UG_MASK_MARKER;
    // The two templates complement each other: where one holds a rule or a literal, the other
    // holds the marker. Position 6, the escaped 0, is thus a marker in the rules and a '0' in the
    // literals.
    EXPECT_EQ(CString(std::wstring{m, L'0', L'0', L'0', m, m, m, m, L'L'}.c_str()), rules);
    EXPECT_EQ(CString(std::wstring{L'(', m, m, m, L')', L' ', L'0', L'-', m}.c_str()), literals);
    EXPECT_FALSE(UGBuildMaskTemplates(L"", &rules, &literals));
}

TEST(MaskRules, EachMaskCharacterAcceptsItsClass)
{
    // The pairs differ mainly in what they add to a class: '0' refuses a space that '9' takes, '#'
    // takes signs as well, and '?' and 'a' are 'L' and 'A' with the space allowed.
    struct Case {
        wchar_t rule;
        const wchar_t* accepted;
        const wchar_t* rejected;
    } cases[] = {
        {L'0', L"0123456789", L" a+-"}, {L'9', L"09 ", L"a+"},   {L'#', L"09 +-", L"a."},
        {L'L', L"aZ", L"0 "},           {L'?', L"aZ ", L"0-"},   {L'A', L"a0", L" -"},
        {L'a', L"a0 ", L"-."},          {L'&', L"a0 -.", L"\t"}, {L'C', L"a .", L"\x01"},
    };
    for (const Case& c : cases) {
        for (const wchar_t* p = c.accepted; *p; p++)
            EXPECT_TRUE(UGMaskAccepts(c.rule, *p)) << (char)c.rule << " " << (char)*p;
        // A rejected character is reported as a number, since some of them, such as the tab and
        // \x01, cannot be printed.
        for (const wchar_t* p = c.rejected; *p; p++)
            EXPECT_FALSE(UGMaskAccepts(c.rule, *p)) << (char)c.rule << " " << (int)*p;
    }
    EXPECT_TRUE(UGMaskAccepts(UG_MASK_MARKER, L'x'));
}

TEST(MaskRules, TextIsFilteredThroughTheMask)
{
    // In "AB-12" the letters find no digit position and are dropped, leaving "12" with no dash
    // after it. In "x5" under "\\A0" the literal A is supplied, the x is dropped and the 5 is
    // kept. A fourth digit under "000" has no position and is lost.
    struct Case {
        const wchar_t* mask;
        const wchar_t* text;
        const wchar_t* result;
    } cases[] = {
        {L"00-00", L"12-34", L"12-34"}, {L"00-00", L"AB-12", L"12"}, {L"00-00", L"1234", L"12-34"},
        {L"000", L"1234", L"123"},      {L"\\A0", L"x5", L"A5"},     {L"LL", L"1a2b", L"ab"},
    };
    for (const Case& c : cases) {
        CString rules, literals;
        UGBuildMaskTemplates(c.mask, &rules, &literals);
        EXPECT_EQ(CString(c.result), UGReformatToMask(rules, literals, c.text)) << (const wchar_t*)c.mask;
    }
}

// --- drop list ---------------------------------------------------------------------

namespace {

class DropListTest : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        grid.SetColCount(3, FALSE);
        grid.SetRowCount(5, FALSE);
        grid.SetColWidth(1, 120);
        CUGCell cell;
        grid.GetCellRaw(1, 1, &cell);
        cell.SetCellType(UGCT_DROPLIST);
        // Each line of the label text is one choice. The last line break ends "Blue" and adds no
        // empty fourth item, as the count of 3 checked below confirms.
        cell.SetLabelText(L"Red\nGreen\nBlue\n");
        cell.SetText(L"Red");
        grid.SetCell(1, 1, &cell);
        Settle();
        grid.m_log.Clear();
    }
    // Null once the list has closed, which is how the tests tell an open list from a closed one.
    HWND List() { return grid.m_dropListType.m_listBox->GetSafeHwnd(); }
    // A point 5 pixels inside the cell's right edge and halfway down, in the cell area's client
    // coordinates.
    POINT Button()
    {
        const RECT r = CellRect(1, 1);
        return POINT{r.right - 5, (r.top + r.bottom) / 2};
    }
};

}  // namespace

TEST_F(DropListTest, TheButtonOpensTheListAndAChoiceSetsTheCell)
{
    const POINT button = Button();
    SendMessageW(CellArea(), WM_LBUTTONDOWN, MK_LBUTTON, At(button.x, button.y));
    ASSERT_NE(nullptr, List());
    EXPECT_TRUE(IsWindowVisible(List()));
    EXPECT_EQ(CellArea(), GetParent(List()));
    EXPECT_EQ(List(), GetFocus());
    EXPECT_EQ(3, SendMessageW(List(), LB_GETCOUNT, 0, 0));
    // Below the cell, moved 10 pixels right.
    const RECT cell = CellRect(1, 1);
    RECT list;
    GetWindowRect(List(), &list);
    // A RECT is laid out as two points, so a count of 2 converts both corners from screen to
    // cell-area coordinates.
    MapWindowPoints(nullptr, CellArea(), reinterpret_cast<POINT*>(&list), 2);
    EXPECT_EQ(cell.left + 10, list.left);
    EXPECT_EQ(cell.bottom, list.top);
    // The release of the opening click is not a choice.
    SendMessageW(List(), WM_LBUTTONUP, 0, At(-20, -20));
    EXPECT_NE(nullptr, List());
    // Choose the third item with the keyboard.
    SendMessageW(List(), LB_SETCURSEL, 2, 0);
    SendMessageW(List(), WM_KEYDOWN, VK_RETURN, 1);
    testsupport::PumpPending();
    EXPECT_EQ(nullptr, List());
    EXPECT_STREQ(L"Blue", grid.GetTextAt(1, 1));
    EXPECT_EQ(CellArea(), GetFocus());
    // Message 100 carries the number of items, 102 the chosen index, and 101 and 103 the chosen
    // text.
    EXPECT_EQ(Log({"OnCellTypeEvent(1,1,1,100):3", "OnCellTypeEvent(1,1,1,102):2", "OnCellTypeEvent(1,1,1,101):Blue",
                   "OnCellTypeEvent(1,1,1,103):Blue"}),
              grid.Only({"OnCellTypeEvent"}));
}

TEST_F(DropListTest, AReleaseOutsideTheListClosesItWithoutAChoice)
{
    const POINT button = Button();
    SendMessageW(CellArea(), WM_LBUTTONDOWN, MK_LBUTTON, At(button.x, button.y));
    ASSERT_NE(nullptr, List());
    // Selects "Green" first, so that closing the list by storing its current selection would
    // change the cell and be noticed.
    SendMessageW(List(), LB_SETCURSEL, 1, 0);
    // A click elsewhere: pressed and released outside the list's client area.
    SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, At(-30, -30));
    SendMessageW(List(), WM_LBUTTONUP, 0, At(-30, -30));
    testsupport::PumpPending();
    EXPECT_EQ(nullptr, List());
    EXPECT_STREQ(L"Red", grid.GetTextAt(1, 1));
    EXPECT_EQ(-2, grid.m_dropListType.m_btnCol);
    EXPECT_EQ(Log({"OnCellTypeEvent(1,1,1,100):3"}), grid.Only({"OnCellTypeEvent"}));
}

TEST_F(DropListTest, EnterOpensTheListAndTheApplicationMayRefuse)
{
    grid.SetCurrentCell(1, 1);
    SetFocus(CellArea());
    Key(CellArea(), VK_RETURN);
    ASSERT_NE(nullptr, List());
    SendMessageW(List(), WM_KEYDOWN, VK_ESCAPE, 1);
    testsupport::PumpPending();
    EXPECT_EQ(nullptr, List());
    EXPECT_STREQ(L"Red", grid.GetTextAt(1, 1));
    // An answer of 0 to message 100 keeps the list closed.
    grid.m_cellTypeAnswer = 0;
    Key(CellArea(), VK_RETURN);
    EXPECT_EQ(nullptr, List());
    // The permission is given back before the read-only check. Otherwise the application's refusal
    // alone would keep the list closed and the check would prove nothing.
    grid.m_cellTypeAnswer = 1;
    // A read-only cell never opens.
    CUGCell cell;
    grid.GetCellRaw(1, 1, &cell);
    cell.SetReadOnly(TRUE);
    grid.SetCell(1, 1, &cell);
    Key(CellArea(), VK_RETURN);
    EXPECT_EQ(nullptr, List());
}

// --- note window -------------------------------------------------------------------

namespace {

class NoteTest : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        // Registration comes before the cells are filled, because it gives the type the id that
        // note.GetID() returns below.
        grid.RegisterCellType(&note);
        grid.SetColCount(3, FALSE);
        grid.SetRowCount(6, FALSE);
        for (long r = 0; r < 6; r++) {
            CUGCell cell;
            cell.SetCellType(note.GetID());
            cell.SetText(L"clip.avi");
            // The label differs from the cell text, so the test can tell that the note shows the
            // label.
            cell.SetLabelText(r == 3 ? L"C:\\Videos\\the full path of the clip.avi" : L"note");
            grid.SetCell(1, r, &cell);
        }
        Settle();
    }
    HWND Note() { return GetDlgItem(CellArea(), UG_NOTEWND_ID); }
    // The real cursor is moved as well as the message sent, so that the pointer's actual position
    // agrees with what the cell area has been told.
    void PointerTo(POINT client)
    {
        POINT screen = client;
        ClientToScreen(CellArea(), &screen);
        SetCursorPos(screen.x, screen.y);
        SendMessageW(CellArea(), WM_MOUSEMOVE, 0, At(client.x, client.y));
    }

    CUGNoteType note;
};

}  // namespace

TEST_F(NoteTest, TheNoteAppearsOnHoverAndGoesWhenThePointerLeaves)
{
    ASSERT_NE(nullptr, Note());  // made by the first paint
    EXPECT_FALSE(IsWindowVisible(Note()));
    PointerTo(CellCentre(1, 3));
    ASSERT_TRUE(IsWindowVisible(Note()));
    wchar_t text[128] = L"";
    GetWindowTextW(Note(), text, 128);
    EXPECT_STREQ(L"C:\\Videos\\the full path of the clip.avi", text);
    const RECT cell = CellRect(1, 3);
    RECT rect;
    GetWindowRect(Note(), &rect);
    MapWindowPoints(nullptr, CellArea(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(cell.right + 5, rect.left);
    EXPECT_EQ(cell.top - 15, rect.top);  // lower cells open it 15 pixels higher
    // Moving about inside the cell keeps it.
    PointerTo(POINT{cell.left + 3, cell.top + 3});
    EXPECT_TRUE(IsWindowVisible(Note()));
    // Out of the cell: the 200 ms poll hides it.
    POINT away = {cell.left + 5, CellRect(1, 5).bottom + 30};
    POINT screen = away;
    ClientToScreen(CellArea(), &screen);
    // Only the cursor moves here and no mouse message is sent, so hiding must come from the poll.
    // The wait has to pump messages for that to happen.
    SetCursorPos(screen.x, screen.y);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !IsWindowVisible(Note()); }, 3000));
    // A cell in the top 15 pixels opens its note level with it.
    PointerTo(CellCentre(1, 0));
    ASSERT_TRUE(IsWindowVisible(Note()));
    GetWindowRect(Note(), &rect);
    MapWindowPoints(nullptr, CellArea(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(CellRect(1, 0).top, rect.top);
    // A move onto the cell's border hides it at once.
    PointerTo(POINT{CellRect(1, 0).left, CellRect(1, 0).top + 5});
    EXPECT_FALSE(IsWindowVisible(Note()));
}

TEST_F(NoteTest, AShownNoteShowsItsColourAndItsText)
{
    PointerTo(CellCentre(1, 3));
    ASSERT_TRUE(IsWindowVisible(Note()));
    // Whatever comes to paint the list again (a box closed over it).
    InvalidateRect(sm_host->GetSafeHwnd(), nullptr, TRUE);
    testsupport::PumpPending();
    RECT rect;
    GetClientRect(Note(), &rect);
    HDC screen = GetDC(Note());
    // Background pixels must match the note's colour exactly, while text pixels need only be dark,
    // since smoothed glyph edges take shades in between.
    int back = 0, dark = 0;
    for (int y = 0; y < rect.bottom; ++y) {
        for (int x = 0; x < rect.right; ++x) {
            const COLORREF c = GetPixel(screen, x, y);
            back += c == RGB(0xFA, 0xFF, 0xDC);
            dark += GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
        }
    }
    ReleaseDC(Note(), screen);
    testsupport::SaveWindowPng(sm_host->GetSafeHwnd(), L"grid_note_shown");
    EXPECT_GT(back, rect.right * rect.bottom / 2) << "the note's background";
    EXPECT_GT(dark, 20) << "the note's text";
}

TEST_F(NoteTest, ANoteThatWouldPassTheListsBottomMovesUpToShowWhole)
{
    // Enough rows to fill the list, and a many-line note in its last wholly
    // shown row and in its first.
    const long rows = 40;
    grid.SetRowCount(rows, FALSE);
    // Whole rows that fit, less one for the zero-based index: a height of 290 with rows of 20
    // gives 14 whole rows and row 13.
    const long last = grid.m_sheet->m_gridHeight / grid.GetRowHeight(0) - 1;
    const wchar_t* label =
        L"Total: 00:00:02;\nNot Trimed;\nSize:320x240;\nOutput File:0.15M;\nAudio Streams: 1;\n"
        L"  Audio Stream #0: aac,\n    stereo,\n    eng;\nCurrent Audio: 0;";
    for (long r : {0L, last}) {
        CUGCell cell;
        cell.SetCellType(note.GetID());
        cell.SetText(L"clip.avi");
        cell.SetLabelText(label);
        grid.SetCell(1, r, &cell);
    }
    Settle();
    // Returns the note's place in cell-area coordinates and hides it again before returning, so
    // that the next row's note is opened afresh.
    auto shown = [&](long row) {
        PointerTo(CellCentre(1, row));
        EXPECT_TRUE(IsWindowVisible(Note()));
        RECT rect;
        GetWindowRect(Note(), &rect);
        MapWindowPoints(nullptr, CellArea(), reinterpret_cast<POINT*>(&rect), 2);
        PointerTo(POINT{CellRect(1, row).left, CellRect(1, row).top + 1});  // onto the border: hidden
        EXPECT_FALSE(IsWindowVisible(Note()));
        return rect;
    };
    const RECT top = shown(0);
    const RECT bottom = shown(last);
    RECT client;
    GetClientRect(CellArea(), &client);
    // Placed by the rule, the note would run past the list's bottom edge.
    ASSERT_GT(CellRect(1, last).top - 15 + (top.bottom - top.top), client.bottom);
    // The note's bottom edge rests on the list's bottom edge. The checks on height and left edge
    // then show that it was moved up, not cut short or shifted sideways.
    EXPECT_EQ(client.bottom, bottom.bottom);
    EXPECT_EQ(top.bottom - top.top, bottom.bottom - bottom.top);  // whole: as tall as at the top
    EXPECT_EQ(CellRect(1, last).right + 5, bottom.left);          // still beside its cell
}
