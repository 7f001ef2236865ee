// The owner-drawn list in a dialog that subclasses it from its template (no
// WM_CREATE): typed columns sorted by header clicks with the arrow drawn,
// in-place edits of a cell and a caption, keys that become private messages,
// the list menu tracked and closed by a timer, and the column profile.
#include <gtest/gtest.h>

#include "framework/dlg.h"
#include "shellctl/InPlaceEdit.h"
#include "shellctl/ShellCtlResource.h"
#include "shellctl/UIODListCtrl.h"
#include "shellctl/tests/TestHost.h"
#include "tests/support/screenshot.h"

#include <cstring>
#include <vector>

namespace {

const UINT kListId = 1113;

class ListProbe : public CUIODListCtrl {
public:
    // Rows handed to OnItemProperties in call order, so a test can check which rows were asked for
    // and in what order.
    std::vector<int> m_properties;
    // Private key messages in order of arrival. The one ListProbe outlives each test, so a test
    // clears this before it sends a key.
    std::vector<UINT> m_posted;
    // Rows that CanDeleteItem accepts, as row indexes at the time of the call. While it is empty,
    // no row may be deleted.
    std::vector<int> m_deletable;
    HMENU m_initMenu = nullptr;
    UINT m_radioChecked = 0;
    UINT m_gridChecked = 0;
    UINT m_editCellState = 0;
    UINT m_firstItem = 0;
    bool m_created = false;

    void SetMenuColumn(int column) { m_menuColumn = column; }
    BOOL HasCreated() const { return m_created; }

    BOOL CanEditCell(int, int, LPCWSTR) override { return TRUE; }
    BOOL CanDeleteItem(int row) override
    {
        return std::find(m_deletable.begin(), m_deletable.end(), row) != m_deletable.end();
    }
    void OnItemProperties(int row) override { m_properties.push_back(row); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A control made by a dialog template has already had its WM_CREATE when this procedure is
        // attached, so the flag stays false there.
        if (message == WM_CREATE)
            m_created = true;
        // The test is a range, so it relies on the private key messages having values between
        // these two. The message is logged before the base class acts on it.
        if (message >= WM_UI_KEY_CONTEXTMENU && message <= WM_UI_KEY_PROPERTIES)
            m_posted.push_back(message);
        // The base class runs first, so the menu states read below include whatever its handler
        // sets.
        const LRESULT result = CUIODListCtrl::WindowProc(message, wParam, lParam);
        if (message == WM_INITMENUPOPUP) {
            auto menu = reinterpret_cast<HMENU>(wParam);
            // The states are copied while the menu is open, because it may be gone once
            // ShowContextMenu returns. The tests compare the handle with null and do not use it
            // otherwise.
            m_initMenu = menu;
            m_firstItem = GetMenuItemID(menu, 0);
            m_radioChecked = 0;
            // Needs consecutive command ids from the large icon view to the list view. If several
            // were checked, the last one would be kept.
            for (UINT id = ID_UI_VIEW_LARGEICON; id <= ID_UI_VIEW_LIST; ++id)
                if (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED)
                    m_radioChecked = id;
            // The whole state word is kept, so the test masks out the bit it wants, such as
            // MF_CHECKED or MF_GRAYED.
            m_gridChecked = GetMenuState(menu, ID_UI_VIEW_GRIDLINES, MF_BYCOMMAND);
            m_editCellState = GetMenuState(menu, ID_UI_EDIT_CELL, MF_BYCOMMAND);
        }
        return result;
    }
};

// A dialog template in memory: one list view, as a resource editor makes it.
std::vector<WORD> ListTemplate()
{
    // A dialog template mixes fixed fields with strings of varying length, so it is built as a run
    // of words instead of a struct.
    std::vector<WORD> t;
    // The low word goes first, which is how a DWORD lies in memory on Windows.
    auto dword = [&](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    // Strings are stored in place with their terminating zero, so an empty string takes exactly
    // one zero word.
    auto text = [&](LPCWSTR s) {
        for (; *s; ++s)
            t.push_back(*s);
        t.push_back(0);
    };
    // DS_SETFONT announces that a point size and a face name follow the title. Without it the
    // system would read those words as the start of the control.
    dword(WS_POPUP | WS_VISIBLE | WS_BORDER | DS_SETFONT);
    dword(0);
    t.push_back(1);  // one control
    t.push_back(0);  // x, y, cx, cy in dialog units
    t.push_back(0);
    t.push_back(260);
    t.push_back(150);
    t.push_back(0);  // no menu
    t.push_back(0);  // the dialog class
    text(L"List");
    t.push_back(8);
    text(L"MS Shell Dlg");
    // Each control entry must start on a DWORD boundary, so an odd count of words needs one more.
    // Here the count is 2+2+1+4+2+5+1+13 = 30 and nothing is added; a title one letter longer
    // would need the extra word.
    if (t.size() % 2)
        t.push_back(0);
    dword(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS);
    dword(0);
    t.push_back(5);
    t.push_back(5);
    t.push_back(250);
    t.push_back(140);
    // The id takes a single word in this template form, so it has to fit in 16 bits. DDX_Control
    // finds the control by the same number.
    t.push_back(static_cast<WORD>(kListId));
    text(L"SysListView32");
    text(L"");
    // The entry ends with the size of its creation data, which is none.
    t.push_back(0);
    return t;
}

class ListDialog : public CDialog {
public:
    ListProbe m_list;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        CDialog::DoDataExchange(dx);
        // Ties m_list to the window the template has already made, so the list object takes over a
        // control instead of creating one.
        DDX_Control(dx, kListId, m_list);
    }
};

// Creates the dialog on the first call and returns the same one after that. Rows, sort order,
// selection and view therefore carry over between tests, and each test has to set up the state it
// depends on.
ListDialog& Dialog()
{
    // The lambda below reads this buffer, so it must be initialized before the dialog.
    static std::vector<WORD> memory = ListTemplate();
    static ListDialog* dialog = [] {
        auto* d = new ListDialog;
        d->CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(memory.data()), nullptr);
        d->SetWindowPos(nullptr, 560, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return d;
    }();
    ::SetForegroundWindow(dialog->m_hWnd);
    ::SetActiveWindow(dialog->m_hWnd);
    // Lets the messages caused by creation and activation run out before the test sends its own.
    testsupport::PumpPending();
    return *dialog;
}

// Pumps through the framework's dispatch, as the dialogs' loops do.
bool PumpFramework(const std::function<bool()>& done, DWORD timeoutMs = 3000)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!done()) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            FwProcessMessage(msg);
            continue;
        }
        // The deadline is looked at only when the queue is empty, and the condition is asked one
        // last time. Callers here ignore the result, so a timeout shows up in the expectations
        // that follow.
        if (GetTickCount64() >= deadline)
            return done();
        // Waits at most 20 ms, so the condition and the deadline are checked again even if no
        // message comes. MWMO_INPUTAVAILABLE also wakes the wait for input that is already in the
        // queue.
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    return true;
}

// Rows of files with a name, a size and a count.
void Fill(ListProbe& list)
{
    // InitColumns keeps the rows when the headings are unchanged, so rows of an earlier test have
    // to be removed here.
    list.DeleteAllItems();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(list.InitColumns(L"Name|Size|Count"), 3);
    // The values sort differently as numbers and as text. The counts are 2, 9, 10 as numbers but
    // "10", "2", "9" as text, and the sizes run 9, 12, 100 as numbers but "100 KB", "12 KB", "9
    // KB" as text.
    const struct {
        LPCWSTR name;
        LPCWSTR size;
        int count;
    } rows[] = {{L"beta.mp4", L"12 KB", 9}, {L"alpha.mp4", L"9 KB", 10}, {L"gamma.mp4", L"100 KB", 2}};
    for (const auto& r : rows) {
        // The cells are set through the index the list returns, not through a counter of this
        // loop.
        const int row = list.AddTextRow();
        ASSERT_GE(row, 0);
        list.SetCellText(row, 0, r.name);
        // The cell keeps its text, unit included, while the sort goes by the number in it.
        list.SetCellText(row, 1, r.size, UI_TYPE_INT_IN_TEXT);
        list.SetCellText(row, 2, r.count, UI_TYPE_INT);
    }
}

std::vector<CString> Column(ListProbe& list, int column)
{
    // Rows are read in display order, so comparing the result also checks the sort.
    std::vector<CString> texts;
    for (int row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, column));
    return texts;
}

void ClickHeader(ListProbe& list, int column)
{
    CHeaderCtrl* header = list.GetHeaderCtrl();
    CRect r;
    header->GetItemRect(column, &r);
    // Ten pixels from the left edge and at half height the press is clear of the dividers, where
    // it would start a width change instead of a click.
    const LPARAM at = MAKELPARAM(r.left + 10, r.top + r.Height() / 2);
    // A press and a release at the same point make the header report a click. GetItemRect gives
    // header client coordinates, which is what the mouse messages expect.
    header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    header->SendMessage(WM_LBUTTONUP, 0, at);
    testsupport::PumpPending();
}

// The header item as the header's owner-draw paints it, into a bitmap of
// our own (the pixels are the list's, whatever paints around them).
COLORREF HeaderPixel(ListProbe& list, int column, POINT p)
{
    CHeaderCtrl* header = list.GetHeaderCtrl();
    CRect r;
    header->GetItemRect(column, &r);
    HDC screen = GetDC(header->m_hWnd);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap reaches from the header's origin past the item's right edge because rcItem keeps
    // header coordinates. One point can thus be used here and in ScreenPixel. It is made from the
    // window's DC, since a new memory DC would give a monochrome bitmap.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right + 10, r.bottom + 10);
    ReleaseDC(header->m_hWnd, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_HEADER;
    dis.itemID = static_cast<UINT>(column);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = header->m_hWnd;
    dis.hDC = dc;
    dis.rcItem = r;
    // Calls the drawing code directly, so the result does not depend on the header being visible
    // or uncovered.
    list.GetODHeader().DrawItem(&dis);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    // The bitmap must be out of the DC before it is deleted, because GDI does not delete a
    // selected bitmap.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return c;
}

// What the header shows at a point after it has painted.
COLORREF ScreenPixel(ListProbe& list, POINT p)
{
    CHeaderCtrl* header = list.GetHeaderCtrl();
    // GetPixel reads what is on the window now, so the header is repainted and pending messages
    // are handled first.
    header->RedrawWindow();
    testsupport::PumpPending();
    HDC dc = GetDC(header->m_hWnd);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(header->m_hWnd, dc);
    return c;
}

// The arrow's lines of a header item, as the header draws them.
void ArrowOf(ListProbe& list, int column, BOOL ascending, std::vector<POINT>& light, std::vector<POINT>& dark)
{
    CHeaderCtrl* header = list.GetHeaderCtrl();
    CRect r;
    header->GetItemRect(column, &r);
    HDC dc = GetDC(header->m_hWnd);
    // The width of a space depends on the font. Measured in the DC's default font, the lines could
    // land beside those the header draws.
    SelectObject(dc, reinterpret_cast<HFONT>(header->SendMessage(WM_GETFONT)));
    SIZE space = {};
    GetTextExtentPoint32W(dc, L" ", 1, &space);
    ReleaseDC(header->m_hWnd, dc);
    // The points come from the header's own calculation, so the pixel checks follow the arrow at
    // other font sizes or column widths.
    CODHeaderCtrl::ArrowLines(r, space.cx, ascending, light, dark);
}

}  // namespace

TEST(ListWindow, SubclassedFromATemplateAndSortedByHeaderClicks)
{
    ListDialog& dialog = Dialog();
    ListProbe& list = dialog.m_list;
    ASSERT_NE(list.m_hWnd, nullptr);
    EXPECT_FALSE(list.HasCreated()) << "a template's control is subclassed, not created";
    EXPECT_NE(list.GetODHeader().m_hWnd, nullptr) << "the header is subclassed with the list";
    Fill(list);
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetColumnWidth(0), 100);
    EXPECT_EQ(list.GetColumnType(1), UI_TYPE_INT_IN_TEXT);
    EXPECT_STREQ(list.GetItemText(1, 0), L"alpha.mp4");
    EXPECT_EQ(list.InitColumns(L"Name|Size|Count"), 3) << "the same headings change nothing";
    EXPECT_EQ(list.GetItemCount(), 3);

    // The clicks in this test cover three cases: another column starts ascending, the same column
    // again turns descending, and a move to a further column starts ascending once more.
    ClickHeader(list, 2);
    EXPECT_EQ(list.GetSortColumn(), 2);
    EXPECT_TRUE(list.IsSortAscending());
    EXPECT_EQ(Column(list, 2), (std::vector<CString>{L"2", L"9", L"10"}));
    HDITEMW item = {};
    std::vector<POINT> light, dark;
    ArrowOf(list, 2, TRUE, light, dark);
    // The middle of the first dark line is used because light and dark lines may meet at its ends.
    const POINT mid = {(dark[0].x + dark[1].x) / 2, (dark[0].y + dark[1].y) / 2};
    EXPECT_EQ(HeaderPixel(list, 2, mid), GetSysColor(COLOR_BTNSHADOW)) << "the up arrow's dark side";
    EXPECT_EQ(ScreenPixel(list, mid), GetSysColor(COLOR_BTNSHADOW)) << "and on the screen";

    ClickHeader(list, 2);
    EXPECT_FALSE(list.IsSortAscending());
    EXPECT_EQ(Column(list, 2), (std::vector<CString>{L"10", L"9", L"2"}));
    ArrowOf(list, 2, FALSE, light, dark);
    const POINT down = {(light[0].x + light[1].x) / 2, (light[0].y + light[1].y) / 2};
    EXPECT_EQ(HeaderPixel(list, 2, down), GetSysColor(COLOR_BTNHIGHLIGHT)) << "the down arrow's light side";

    // GetItem fills only the fields named in the mask, here the format flags that show who draws
    // the item.
    item.mask = HDI_FORMAT;
    list.GetHeaderCtrl()->GetItem(2, &item);
    EXPECT_NE(item.fmt & HDF_OWNERDRAW, 0) << "the sort column is drawn by the list";
    ClickHeader(list, 1);
    EXPECT_TRUE(list.IsSortAscending());
    EXPECT_EQ(Column(list, 1), (std::vector<CString>{L"9 KB", L"12 KB", L"100 KB"}));
    item.mask = HDI_FORMAT;
    list.GetHeaderCtrl()->GetItem(2, &item);
    EXPECT_EQ(item.fmt & HDF_OWNERDRAW, 0) << "only the sort column is drawn by the list";

    ClickHeader(list, 0);
    EXPECT_EQ(Column(list, 0), (std::vector<CString>{L"alpha.mp4", L"beta.mp4", L"gamma.mp4"}));
}

TEST(ListWindow, InPlaceEditsOfACellAndACaption)
{
    ListDialog& dialog = Dialog();
    ListProbe& list = dialog.m_list;
    Fill(list);
    list.SetFocus();
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    // Sends characters straight to the edit, so no keyboard state or layout is involved. VK_RETURN
    // and VK_ESCAPE have the same values as the characters those keys produce, so they can go out
    // as WM_CHAR too.
    auto editAndEnd = [&](CEdit* edit, LPCWSTR typed, WPARAM end) {
        ASSERT_NE(edit, nullptr);
        // The handle is copied first because the edit object may go away with its window. The wait
        // below then needs nothing but the handle.
        HWND window = edit->m_hWnd;
        for (LPCWSTR c = typed; *c; ++c)
            SendMessageW(window, WM_CHAR, *c, 0);
        SendMessageW(window, WM_CHAR, end, 0);
        PumpFramework([&] { return !IsWindow(window); });
    };
    // The cell held "12 KB", and the typed text replaces all of it, so the edit must open with its
    // content selected.
    editAndEnd(list.EditCell(0, 1), L"77 KB", VK_RETURN);
    EXPECT_STREQ(list.GetCellText(0, 1), L"77 KB") << "Enter keeps";
    editAndEnd(list.EditCell(0, 1), L"1 KB", VK_ESCAPE);
    EXPECT_STREQ(list.GetCellText(0, 1), L"77 KB") << "Escape drops";

    // EditColumnCaption takes its column from m_menuColumn, which the test sets in place of a
    // header menu. Afterwards the column is back at -1.
    list.SetMenuColumn(1);
    list.EditColumnCaption();
    CWnd* captionEdit = nullptr;
    // EditColumnCaption's result is not used, so the edit is looked up among the list's children.
    // FromHandlePermanent gives null for a child without a window object, and the downcast lets
    // null through.
    for (HWND child = GetWindow(list.m_hWnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (auto* e = DYNAMIC_DOWNCAST(CInPlaceEdit, CWnd::FromHandlePermanent(child)))
            captionEdit = e;
    ASSERT_NE(captionEdit, nullptr);
    EXPECT_EQ(list.GetMenuColumn(), -1);
    SendMessageW(captionEdit->m_hWnd, WM_CHAR, L'B', 0);  // replaces the selected caption
    editAndEnd(static_cast<CEdit*>(captionEdit), L"ytes", VK_RETURN);
    WCHAR caption[64] = {};
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = caption;
    item.cchTextMax = 64;
    list.GetHeaderCtrl()->GetItem(1, &item);
    EXPECT_STREQ(caption, L"Bytes");
    EXPECT_STREQ(list.GetHeadings(), L"Name|Bytes|Count");
}

TEST(ListWindow, KeysBecomeTheirPrivateMessages)
{
    ListDialog& dialog = Dialog();
    ListProbe& list = dialog.m_list;
    Fill(list);
    list.SetFocus();
    // All three rows stay selected for the Delete step further down as well.
    for (int row = 0; row < 3; ++row)
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);

    list.m_posted.clear();
    // Posted rather than sent, so that it passes through the message loop and the framework's
    // dispatch. In lParam the low word is the repeat count 1, 0x1C is the scan code and bit 29
    // says that Alt is down.
    PostMessageW(list.m_hWnd, WM_SYSKEYDOWN, VK_RETURN, 0x201C0001);
    PumpFramework([&] { return list.m_properties.size() == 3; });
    EXPECT_EQ(list.m_posted, std::vector<UINT>{WM_UI_KEY_PROPERTIES});
    EXPECT_EQ(list.m_properties, (std::vector<int>{0, 1, 2})) << "Alt+Enter: once per selected row";

    // Delete removes the rows the list allows and deselects the others.
    list.m_posted.clear();
    // Rows 0 to 2 are selected but only row 1 may go, so Delete has to skip both neighbours.
    list.m_deletable = {1};
    // The texts are kept because the indexes move: the old row 2 becomes row 1 after the deletion.
    CString kept0 = list.GetItemText(0, 0), kept2 = list.GetItemText(2, 0);
    PostMessageW(list.m_hWnd, WM_KEYDOWN, VK_DELETE, 0x01530001);
    PumpFramework([&] { return list.GetItemCount() == 2; });
    EXPECT_EQ(list.m_posted, std::vector<UINT>{WM_UI_KEY_DELETE});
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_STREQ(list.GetItemText(0, 0), kept0);
    EXPECT_STREQ(list.GetItemText(1, 0), kept2);
    // Emptied so that the shared list refuses deletions again.
    list.m_deletable.clear();

    // F2 edits the first selected row's label.
    list.m_posted.clear();
    // Index -1 means all items, so this clears the whole selection before one row is chosen.
    list.SetItemState(-1, 0, LVIS_SELECTED);
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    PostMessageW(list.m_hWnd, WM_KEYDOWN, VK_F2, 0x003C0001);
    // Before the label edit opens there may be no edit object or one without a window, so both are
    // checked.
    PumpFramework([&] { return list.GetEditControl() != nullptr && list.GetEditControl()->m_hWnd != nullptr; });
    EXPECT_EQ(list.m_posted, std::vector<UINT>{WM_UI_KEY_EDIT});
    CEdit* label = list.GetEditControl();
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->m_hWnd, nullptr);
    // Cancels the edit, so the shared list does not enter the next test with a label still open.
    SendMessageW(label->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    testsupport::PumpPending();
}

TEST(ListWindow, ListMenuTrackedAndClosedByATimer)
{
    ListDialog& dialog = Dialog();
    ListProbe& list = dialog.m_list;
    Fill(list);
    list.SetItemState(-1, 0, LVIS_SELECTED);
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.m_initMenu = nullptr;
    // ShowContextMenu returns only when its menu closes, but the menu's own loop still dispatches
    // timers, so this callback ends it after 300 ms. With no window the id argument is ignored,
    // and the returned value is the one to pass to KillTimer.
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    CRect row;
    list.GetItemRect(0, &row, LVIR_BOUNDS);
    CPoint at = row.CenterPoint();
    // The row's rectangle is in client coordinates, while the menu is placed in screen
    // coordinates.
    list.ClientToScreen(&at);
    list.ShowContextMenu(0, 0, at.x, at.y);
    KillTimer(nullptr, timer);
    ASSERT_NE(list.m_initMenu, nullptr) << "menu 204 was tracked";
    EXPECT_EQ(list.m_firstItem, static_cast<UINT>(ID_UI_VIEW_LARGEICON));
    EXPECT_EQ(list.m_radioChecked, static_cast<UINT>(ID_UI_VIEW_DETAILS));
    EXPECT_TRUE(list.m_gridChecked & MF_CHECKED);
    EXPECT_FALSE(list.m_editCellState & MF_GRAYED) << "cells can be edited in report view";
    EXPECT_EQ(list.GetMenuPoint(), at);

    // Two selected rows and no item menu: no menu at all.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.m_initMenu = nullptr;
    // No menu should open here. If one did, the timer would close it and the check below would
    // fail instead of the run hanging.
    const UINT_PTR guard = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    list.ShowContextMenu(0, 0, at.x, at.y);
    KillTimer(nullptr, guard);
    EXPECT_EQ(list.m_initMenu, nullptr);

    // The view commands.
    list.SendMessage(WM_COMMAND, ID_UI_VIEW_LIST);
    EXPECT_EQ(list.GetViewType(), static_cast<DWORD>(LVS_LIST));
    list.SendMessage(WM_COMMAND, ID_UI_VIEW_DETAILS);
    EXPECT_EQ(list.GetViewType(), static_cast<DWORD>(LVS_REPORT));
    // The check compares with the state found here, not with a fixed value, and the second command
    // puts the grid lines back.
    const DWORD grid = list.GetExtendedStyle() & LVS_EX_GRIDLINES;
    list.SendMessage(WM_COMMAND, ID_UI_VIEW_GRIDLINES);
    EXPECT_NE(list.GetExtendedStyle() & LVS_EX_GRIDLINES, grid);
    list.SendMessage(WM_COMMAND, ID_UI_VIEW_GRIDLINES);
    // Hiding sets the column's width to 0 and does not remove the column, so restoring only has to
    // give it a width again.
    list.SetMenuColumn(2);
    list.SendMessage(WM_COMMAND, ID_UI_HEADER_HIDECOLUMN);
    EXPECT_EQ(list.GetColumnWidth(2), 0);
    list.SendMessage(WM_COMMAND, ID_UI_HEADER_RESTORECOLUMNS);
    EXPECT_EQ(list.GetColumnWidth(2), 100);
}

TEST(ListWindow, ColumnProfileRoundTrip)
{
    CWinApp app(L"shellctl_tests");
    // The profile functions work through the current application. The previous one is put back at
    // the end because app is a local object.
    CWinApp* previous = CWinApp::FwSetApp(&app);
    CString key;
    // The process id keeps runs that happen at the same time in separate keys.
    key.Format(L"MovaltoShellctlTest%lu", GetCurrentProcessId());
    app.SetRegistryKey(key);

    CUIODListCtrl first;
    ASSERT_TRUE(first.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 300, 200), &SharedHost(), 3001));
    EXPECT_EQ(first.InitColumns(L"Name|Size|Date", L"Sandbox"), 3);
    EXPECT_STREQ(first.GetProfileSection(), L"UIODListControl\\Sandbox");
    first.SetColumnWidth(1, 140);
    first.SendMessage(WM_UI_COLUMN_TRACKED, 0, 1);  // as after a divider drag
    first.SetExtendedStyleBit(LVS_EX_GRIDLINES, FALSE);
    first.SaveProfile();
    // The value for column index 1 ends in 2. The default of 0 differs from 140, so a value that
    // was not written cannot pass.
    EXPECT_EQ(app.GetProfileInt(L"UIODListControl\\Sandbox", L"ColumnWidths2", 0), 140u);
    EXPECT_STREQ(app.GetProfileString(L"UIODListControl\\Sandbox", L"Headings"), L"Name|Size|Date");
    first.DestroyWindow();

    // A new control with the same headings and profile name, so the width of 140 and the missing
    // grid lines can come only from what was saved.
    CUIODListCtrl second;
    ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 300, 200), &SharedHost(), 3002));
    EXPECT_EQ(second.InitColumns(L"Name|Size|Date", L"Sandbox"), 3);
    EXPECT_EQ(second.GetColumnWidth(1), 140);
    EXPECT_EQ(second.GetExtendedStyle() & LVS_EX_GRIDLINES, 0u);
    second.DestroyWindow();

    // Without a profile name nothing is stored.
    CUIODListCtrl third;
    // This list has neither a window nor a profile name, and SaveProfile must cope with both.
    third.SaveProfile();
    EXPECT_TRUE(third.GetProfileSection().IsEmpty());

    CWinApp::FwSetApp(previous);
    // Removes the test's key together with its subkeys, so nothing stays in the user's registry.
    RegDeleteTreeW(HKEY_CURRENT_USER, CString(L"Software\\") + key);
}

TEST(ListWindow, Screenshot)
{
    ListDialog& dialog = Dialog();
    ListProbe& list = dialog.m_list;
    Fill(list);
    list.SetRowBold(0, TRUE);
    list.SetCellTextColor(1, 0, RGB(200, 0, 0));
    ClickHeader(list, 2);
    list.SetMenuColumn(0);
    list.EditColumnCaption();
    HWND edit = nullptr;
    for (HWND child = GetWindow(list.m_hWnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (DYNAMIC_DOWNCAST(CInPlaceEdit, CWnd::FromHandlePermanent(child)) != nullptr)
            edit = child;
    ASSERT_NE(edit, nullptr);
    for (LPCWSTR c = L"File name"; *c; ++c)
        SendMessageW(edit, WM_CHAR, *c, 0);
    SendMessageW(edit, WM_CHAR, VK_RETURN, 0);
    PumpFramework([&] { return !IsWindow(edit); });
    // Repaints the dialog and its children at once, so the picture shows the closed edit and the
    // new caption.
    dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    testsupport::PumpPending();
    const std::wstring path = testsupport::SaveWindowPng(dialog.m_hWnd, L"shellctl_list");
    EXPECT_FALSE(path.empty());
}

namespace {

// Results of RecordListDrag. It is called through a plain function pointer that carries no
// context, so they have to be globals.
std::string g_image, g_text, g_right;

// Takes the place of the real drag loop. It reads the data while the source still holds it, then
// returns the allowed effects as if a drop had followed immediately.
DROPEFFECT RecordListDrag(COleDataSource* source, DROPEFFECT allowed)
{
    IDataObject* data = source->GetInterface();
    // Gives an empty string when the source does not offer the format in global memory.
    auto read = [&](CLIPFORMAT format) {
        FORMATETC fmt = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium = {};
        std::string bytes;
        if (SUCCEEDED(data->GetData(&fmt, &medium))) {
            // The length is that of the whole memory block, so a terminating zero is part of the
            // result.
            bytes.assign(static_cast<const char*>(GlobalLock(medium.hGlobal)), GlobalSize(medium.hGlobal));
            GlobalUnlock(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
        return bytes;
    };
    // Registering a name again returns the same format number, so the name alone is enough to find
    // the data.
    g_image = read(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"APP_CF_DD_LISTCTRL_IMAGE")));
    g_text = read(CF_TEXT);
    g_right = read(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"CF_WD_RIGHTMENU")));
    return allowed;
}

}  // namespace

TEST(ListWindow, DragStartRendersTheRowsPicture)
{
    ListDialog& dialog = Dialog();
    ListProbe& list = dialog.m_list;
    Fill(list);
    list.SetItemState(-1, 0, LVIS_SELECTED);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    NMLISTVIEW notify = {};
    notify.hdr.hwndFrom = list.m_hWnd;
    notify.hdr.code = LVN_BEGINRDRAG;
    // The drag starts on row 2 while row 0 is the first selected one. This tells the two apart:
    // the text comes from the dragged row, the first label rectangle from row 0.
    notify.iItem = 2;
    notify.ptAction = POINT{30, 40};
    auto saved = CUIODListCtrl::s_doDragDrop;
    CUIODListCtrl::s_doDragDrop = &RecordListDrag;
    list.BeginDrag(&notify, TRUE);
    // Put back before any check, so a failing ASSERT cannot leave the recorder in place for later
    // tests.
    CUIODListCtrl::s_doDragDrop = saved;

    // 24 bytes and 40 more for each of the two rows make 104, or 26 INT32 values. It must be an
    // ASSERT because the lines below read up to index 11.
    ASSERT_EQ(g_image.size(), 24u + 40u * 2u);
    const INT32* values = reinterpret_cast<const INT32*>(g_image.data());
    EXPECT_EQ(values[0], LVS_REPORT);
    EXPECT_EQ(values[1], 2);
    CRect label;
    list.GetItemRect(0, &label, LVIR_LABEL);
    EXPECT_EQ(values[2], label.left);
    EXPECT_EQ(values[3], label.top);
    EXPECT_EQ(values[10], 30);
    EXPECT_EQ(values[11], 40);
    // The terminating zero is expected as part of the data, so it is added to the string
    // explicitly.
    EXPECT_EQ(g_text, std::string(CStringA(list.GetItemText(2, 0))) + std::string(1, '\0'));
    EXPECT_EQ(g_right, std::string("\x01", 1));
    IDataObject* after = list.GetDataSource().GetInterface();
    FORMATETC fmt = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_NE(after->QueryGetData(&fmt), S_OK) << "the source is emptied after the drag";
}
