// The tree control: its rows follow the shown items through a table of
// operations; navigation; item records; and the drawing geometry.
#include "oxctl/tree/OXTreeCtrl.h"
#include "oxctl/edit/OXUxTheme.h"
#include "tests/support/screenshot.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <vsstyle.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A top-level window that counts the tree's notifications.
class Host : public CWnd {
public:
    // Codes arrive in the order the tree sends them and pile up, so a test clears the vector
    // before the call it wants to observe.
    std::vector<UINT> codes;
    std::vector<int> ends;   // rows of LVN_ENDLABELEDITW
    // Zero means that nothing is refused, so an item whose own lParam is 0 cannot be picked for
    // refusal.
    UINT vetoExpand = 0;     // an item's lParam whose expanding is refused
    int callbackImage = -1;  // the image it gives for an item's callback image
    // The codes are noted before the message is answered, so a refused expansion still shows up in
    // `codes`. Apart from the refusal, messages go on to CWnd, whose reflection the tree relies on
    // for its own notifications.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            // Notification structures begin with an NMHDR, so this cast holds for whatever
            // arrives, and the code then tells which larger structure it is. Codes are negative
            // numbers kept in a UINT: TVN_FIRST is -400 and TVN_LAST is -499, hence the casts to
            // int and the range test that runs downwards.
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            // Only the tree's own: the list view underneath reports too.
            if (static_cast<int>(hdr->code) <= static_cast<int>(TVN_FIRST) &&
                static_cast<int>(hdr->code) >= static_cast<int>(TVN_LAST))
                codes.push_back(hdr->code);
            // iItem tells how the edit ended: the editor tests below expect the row after a commit
            // and -1 after a cancel.
            if (hdr->code == LVN_ENDLABELEDITW)
                ends.push_back(reinterpret_cast<NMLVDISPINFOW*>(lParam)->item.iItem);
            // A callbackImage of -1 leaves the request unanswered. Otherwise the mask says which
            // of the two image fields the tree asked for, and just those are written.
            if (hdr->code == TVN_GETDISPINFOW && callbackImage >= 0) {
                auto* info = reinterpret_cast<NMTVDISPINFOW*>(lParam);
                if (info->item.mask & TVIF_IMAGE)
                    info->item.iImage = callbackImage;
                if (info->item.mask & TVIF_SELECTEDIMAGE)
                    info->item.iSelectedImage = callbackImage;
            }
            // A nonzero result refuses the change. TVN_ITEMEXPANDING announces a collapse as well
            // as an expansion, so the same veto stops both.
            if (hdr->code == TVN_ITEMEXPANDINGW && vetoExpand != 0) {
                auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
                if (nm->itemNew.lParam == static_cast<LPARAM>(vetoExpand))
                    return 1;
            }
            // The default hands the tree its own notifications back.
            return CWnd::WindowProc(message, wParam, lParam);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Notes the row rectangles the list view hands the drawing.
class RecordingTree : public COXTreeCtrl {
public:
    // Keyed by row. A later draw of the same row replaces its rectangle, and a row that has not
    // been painted has no entry, so check count() before indexing, since operator[] would add an
    // empty rectangle.
    std::map<int, CRect> drawn;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        drawn[static_cast<int>(dis->itemID)] = CRect(dis->rcItem);
        COXTreeCtrl::DrawItem(dis);
    }
};

// A visible host window with a two-column tree in it, built afresh for each test. The host is
// declared before the tree, so the C++ object of the parent outlives that of its child.
struct TreeFixture : ::testing::Test {
    Host host;
    RecordingTree tree;
    // Handles by label, so labels have to be unique within a test. Deleting an item from the tree
    // does not remove its entry here, and the handle left behind must not be used again.
    std::map<std::wstring, HTREEITEM> items;

    // The tree brings column 0 with it; the column inserted here is number 1. Tests that need
    // other styles destroy this window and create the tree again on the same object, and then have
    // to insert column 1 themselves.
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateEx(0, nullptr, L"Tree host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 300, nullptr,
                                  nullptr));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                                CRect(0, 0, 380, 260), &host, 5, TVOXS_COLUMNHDR));
        tree.InsertColumn(1, L"Value", LVCFMT_LEFT, 120);
    }
    // The child goes first, while its parent can still take the notifications it sends. The handle
    // is tested because a failed SetUp may leave no tree window.
    void TearDown() override
    {
        if (tree.m_hWnd != nullptr)
            tree.DestroyWindow();
        host.DestroyWindow();
    }
    // Inserts an item and files its handle under its label. Without a parent label the item goes
    // to the top level; a parent that was not added before makes at() throw, which fails the test
    // instead of inserting in the wrong place.
    HTREEITEM Add(const wchar_t* text, const wchar_t* parent = nullptr, HTREEITEM after = TVI_LAST)
    {
        HTREEITEM h = tree.InsertItem(text, parent != nullptr ? items.at(parent) : TVI_ROOT, after);
        items[text] = h;
        return h;
    }
    // The list view's rows by label.
    std::wstring Rows()
    {
        // Reads the list view's side of the tree: the data of a list row is the pointer to the
        // tree item it shows. Together with Shown() this gives two independent views of the same
        // order.
        std::wstring out;
        for (int r = 0; r < tree.GetItemCount(); ++r) {
            auto* item = reinterpret_cast<COXTreeItem*>(tree.GetItemData(r));
            out += (out.empty() ? L"" : L" ") + std::wstring(item->GetLabel());
        }
        return out;
    }
    // What the rows must be: the shown items in pre-order.
    std::wstring Shown()
    {
        // Reads the item side: the walk follows the links between items and asks each whether it
        // is shown, without touching the list rows. It starts after the root, which has no row of
        // its own.
        std::wstring out;
        COXTreeItem* root = tree.GetItemFromHandle(TVI_ROOT);
        for (COXTreeItem* i = root->GetNextInOrder(); i != nullptr; i = i->GetNextInOrder())
            if (i->IsShown())
                out += (out.empty() ? L"" : L" ") + std::wstring(i->GetLabel());
        return out;
    }
};

// The steps are one long story: each starts from the tree the previous one left, so a step cannot
// be moved, dropped or run alone without working out the rows of the later ones again.
TEST_F(TreeFixture, RowsFollowTheShownItemsThroughATableOfOperations)
{
    struct Step {
        const char* what;
        // The lambdas capture by reference and look handles up when they run. That matters because
        // the whole table is built before the first item exists. Where a step joins calls with &&,
        // a failing call ends the step and shows up in the answer.
        std::function<BOOL()> run;
        BOOL answer;
        const wchar_t* rows;
    };
    // Moving d to the front of b1 leaves "a b c", since b is collapsed; expanding b and b1 then
    // shows d before b11. Sorting from the root also reverses b's children to b2 b1 b0, while
    // sorting b alone reorders those three and leaves d b11 under b1 as they were. Hiding b1 keeps
    // its expansion, so b11 returns with it. Hiding twice and collapsing the childless c both
    // answer TRUE.
    const Step steps[] = {
        {"top-level inserts", [&] { return Add(L"b") && Add(L"d") && Add(L"a", nullptr, TVI_FIRST) != nullptr; }, TRUE,
         L"a b d"},
        {"insert after a sibling", [&] { return Add(L"c", nullptr, items[L"b"]) != nullptr; }, TRUE, L"a b c d"},
        {"insert under a collapsed parent", [&] { return Add(L"b1", L"b") && Add(L"b2", L"b") != nullptr; }, TRUE,
         L"a b c d"},
        {"expand", [&] { return tree.Expand(items[L"b"], TVE_EXPAND); }, TRUE, L"a b b1 b2 c d"},
        {"insert under an expanded parent", [&] { return Add(L"b0", L"b", TVI_FIRST) != nullptr; }, TRUE,
         L"a b b0 b1 b2 c d"},
        {"deep insert", [&] { return Add(L"b11", L"b1") != nullptr; }, TRUE, L"a b b0 b1 b2 c d"},
        {"expand a child", [&] { return tree.Expand(items[L"b1"], TVE_EXPAND); }, TRUE, L"a b b0 b1 b11 b2 c d"},
        {"hide an expanded item", [&] { return tree.HideItem(items[L"b1"], TRUE); }, TRUE, L"a b b0 b2 c d"},
        {"hide again", [&] { return tree.HideItem(items[L"b1"], TRUE); }, TRUE, L"a b b0 b2 c d"},
        {"show it", [&] { return tree.HideItem(items[L"b1"], FALSE); }, TRUE, L"a b b0 b1 b11 b2 c d"},
        {"collapse", [&] { return tree.Expand(items[L"b"], TVE_COLLAPSE); }, TRUE, L"a b c d"},
        {"hide a collapsed parent", [&] { return tree.HideItem(items[L"b"], TRUE); }, TRUE, L"a c d"},
        {"show it", [&] { return tree.HideItem(items[L"b"], FALSE); }, TRUE, L"a b c d"},
        {"move into its own subtree", [&] { return tree.MoveItem(items[L"b"], items[L"b11"]); }, FALSE, L"a b c d"},
        {"move onto itself", [&] { return tree.MoveItem(items[L"b"], items[L"b"]); }, FALSE, L"a b c d"},
        {"move under another parent", [&] { return tree.MoveItem(items[L"d"], items[L"b1"], TVI_FIRST); }, TRUE,
         L"a b c"},
        {"expand all", [&] { return tree.Expand(items[L"b"], TVE_EXPAND) && tree.Expand(items[L"b1"], TVE_EXPAND); },
         TRUE, L"a b b0 b1 d b11 b2 c"},
        {"sort the root descending", [&] { return tree.SortChildren(nullptr, 0, FALSE); }, TRUE,
         L"c b b2 b1 d b11 b0 a"},
        {"sort one level ascending", [&] { return tree.SortChildren(items[L"b"], 0, TRUE); }, TRUE,
         L"c b b0 b1 d b11 b2 a"},
        {"delete the last child", [&] { return tree.DeleteItem(items[L"b0"]) && tree.DeleteItem(items[L"b2"]); }, TRUE,
         L"c b b1 d b11 a"},
        {"delete the last child of an expanded parent",
         [&] { return tree.DeleteItem(items[L"b11"]) && tree.DeleteItem(items[L"d"]); }, TRUE, L"c b b1 a"},
        {"toggle", [&] { return tree.Expand(items[L"b"], TVE_TOGGLE); }, TRUE, L"c b a"},
        {"ensure visible", [&] { return tree.EnsureVisible(items[L"b1"]); }, TRUE, L"c b b1 a"},
        {"collapse all",
         [&] { return tree.Expand(items[L"b"], TVE_COLLAPSE) && tree.Expand(items[L"c"], TVE_COLLAPSE); }, TRUE,
         L"c b a"},
        {"delete everything", [&] { return tree.DeleteAllItems(); }, TRUE, L""},
    };
    // The rows are checked against the literal and then against the items' own state. The second
    // check also catches an item whose shown flag disagrees with the table although the rows look
    // right.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.run(), s.answer);
        EXPECT_EQ(Rows(), s.rows);
        EXPECT_EQ(Rows(), Shown());
    }
}

// A row holds a whole line of the list's font above the grid line under it,
// so that descenders ("g", "_") are not cut.
TEST_F(TreeFixture, ARowHoldsAWholeLineOfTextAboveItsGridLine)
{
    Add(L"Progressive_g");
    CRect row;
    ASSERT_TRUE(ListView_GetItemRect(tree.m_hWnd, 0, &row, LVIR_BOUNDS));
    HFONT font = reinterpret_cast<HFONT>(tree.SendMessage(WM_GETFONT));
    // WM_GETFONT gives null when a window uses the system font, so a stand-by font is measured in
    // that case.
    if (font == nullptr)
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    HDC dc = ::GetDC(tree.m_hWnd);
    // The metrics describe the font selected at the time of the call, so the font goes in first,
    // and the old one goes back before the DC is released.
    const HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(tree.m_hWnd, dc);
    // tmHeight is ascent plus descent, so descenders are counted. With a tmHeight of 13 the row
    // has to be at least 15 pixels high.
    EXPECT_GE(row.Height(), metrics.tmHeight + 2);
}

// Follows one parent from its first child to the loss of its last one. The record pointer is
// fetched once and read throughout, so the test also counts on the record staying in place while
// its child is deleted.
TEST_F(TreeFixture, ParentsGetAndLoseTheirChildFlags)
{
    HTREEITEM a = Add(L"a");
    Add(L"a1", L"a");
    COXTreeItem* item = tree.GetItemFromHandle(a);
    EXPECT_EQ(item->m_item.cChildren, 1);  // a button under a collapsed parent
    EXPECT_TRUE(item->NeedsButton());
    ASSERT_TRUE(tree.Expand(a, TVE_EXPAND));
    EXPECT_TRUE(tree.DeleteItem(items[L"a1"]));
    EXPECT_EQ(item->m_item.cChildren, 0);
    EXPECT_FALSE(item->m_expanded);  // the last child took the expansion with it
    EXPECT_FALSE(item->m_expandedOnce);
    EXPECT_FALSE(item->NeedsButton());
}

// Both ways of changing the expansion, Expand() and the TVIS_EXPANDED state bit, have to send the
// same pair of notifications, the "expanding" one first because that is the one the parent can
// refuse.
TEST_F(TreeFixture, ExpandingTellsTheParentAndMayBeRefused)
{
    HTREEITEM a = Add(L"a");
    Add(L"a1", L"a");
    // The value is written straight into the record. The host compares it with vetoExpand, which
    // stays 0 for the first expansion and so lets that one through.
    tree.GetItemFromHandle(a)->m_item.lParam = 77;
    host.codes.clear();
    EXPECT_TRUE(tree.Expand(a, TVE_EXPAND));
    EXPECT_EQ(host.codes, (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
    host.vetoExpand = 77;
    // The refusal has to reach the caller as FALSE and leave the rows alone, so a1 is still listed
    // afterwards.
    EXPECT_FALSE(tree.Expand(a, TVE_COLLAPSE));
    EXPECT_EQ(Rows(), L"a a1");
    // Through the state of an item record as well.
    host.vetoExpand = 0;
    host.codes.clear();
    // The third argument is the mask and the second the new bits: a masked TVIS_EXPANDED with a
    // state of 0 means collapse.
    EXPECT_TRUE(tree.SetItemState(a, 0, TVIS_EXPANDED));
    EXPECT_EQ(Rows(), L"a");
    EXPECT_EQ(host.codes, (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
    host.codes.clear();
    // The child a1 is deleted along with a, yet the parent hears of a alone.
    EXPECT_TRUE(tree.DeleteItem(a));
    EXPECT_EQ(host.codes, (std::vector<UINT>{TVN_DELETEITEMW}));  // one for the subtree
}

TEST_F(TreeFixture, NavigatesByCode)
{
    HTREEITEM a = Add(L"a");
    HTREEITEM b = Add(L"b");
    HTREEITEM b1 = Add(L"b1", L"b");
    HTREEITEM b2 = Add(L"b2", L"b");
    // TVGN_ROOT answers with the first item on the starting item's own level: b2 leads to b1, b to
    // a. The parent of a top-level item is the tree's root item, not null. An unknown code such as
    // 0x77 and a null start both give null.
    const struct {
        HTREEITEM from;
        UINT code;
        HTREEITEM to;
    } cases[] = {
        {b2, TVGN_ROOT, b1},
        {b, TVGN_ROOT, a},
        {TVI_ROOT, TVGN_ROOT, nullptr},
        {a, TVGN_NEXT, b},
        {b, TVGN_NEXT, nullptr},
        {b2, TVGN_PREVIOUS, b1},
        {b1, TVGN_PARENT, b},
        {a, TVGN_PARENT, tree.GetRootItem()},
        {b, TVGN_CHILD, b1},
        {a, TVGN_CHILD, nullptr},
        {a, TVGN_NEXTVISIBLE, b},
        {b, TVGN_NEXTVISIBLE, nullptr},  // b1 has no row while b is collapsed
        {b, TVGN_PREVIOUSVISIBLE, a},
        {nullptr, TVGN_NEXT, nullptr},
        {a, 0x77, nullptr},
        {a, TVGN_FIRSTVISIBLE, a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(tree.GetNextItem(c.from, c.code), c.to);
    }
    // Selection by caret, the caret code and the selection walk.
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    // Selecting goes through the list rows, so it needs an item that has one. The walk from b
    // finds no further selected item, and selecting null as the caret clears the selection and
    // still answers TRUE.
    EXPECT_TRUE(tree.SelectItem(b));
    EXPECT_EQ(tree.GetSelectedItem(), b);
    EXPECT_EQ(tree.GetFirstSelectedItem(), b);
    EXPECT_EQ(tree.GetNextItem(b, TVGN_OXNEXTSELECTED), nullptr);
    EXPECT_TRUE(tree.Select(nullptr, TVGN_CARET));
    EXPECT_EQ(tree.GetFirstSelectedItem(), nullptr);
    // TVGN_FIRSTVISIBLE is a code for asking, not for selecting, and is refused here.
    EXPECT_FALSE(tree.Select(b, TVGN_FIRSTVISIBLE));
    EXPECT_FALSE(tree.SelectItem(b1));  // no row
    // The drop highlight: set, then cleared by the root, which still refuses.
    EXPECT_TRUE(tree.Select(a, TVGN_DROPHILITE));
    EXPECT_EQ(tree.GetItemState(a, TVIS_DROPHILITED), UINT(TVIS_DROPHILITED));
    EXPECT_FALSE(tree.Select(TVI_ROOT, TVGN_DROPHILITE));
    EXPECT_EQ(tree.GetItemState(a, TVIS_DROPHILITED), 0u);
}

TEST_F(TreeFixture, ItemRecordsAndCallbacks)
{
    HTREEITEM a = Add(L"a");
    // A long label is cut to the caller's buffer, never lost.
    const std::wstring longText(400, L'x');
    ASSERT_TRUE(tree.SetItemText(a, longText.c_str()));
    // Eight characters hold seven of the label and the terminating null, which is why seven x are
    // expected below.
    WCHAR small[8];
    TVITEMW record{};
    record.mask = TVIF_TEXT | TVIF_HANDLE;
    record.hItem = a;
    record.pszText = small;
    record.cchTextMax = 8;
    ASSERT_TRUE(tree.GetItem(record));
    EXPECT_STREQ(small, L"xxxxxxx");
    // The CString form has a limit of its own, larger than the record's: of the 400 characters,
    // 299 come back.
    EXPECT_EQ(tree.GetItemText(a).GetLength(), 299);

    // A callback label asks the parent, with the item's value.
    ASSERT_TRUE(tree.SetItemText(a, LPSTR_TEXTCALLBACK));
    host.codes.clear();
    // The text is ignored, because the host leaves label requests unfilled; what counts is that
    // reading the label sends exactly one request.
    tree.GetItemText(a);
    EXPECT_EQ(host.codes, (std::vector<UINT>{TVN_GETDISPINFOW}));

    // Cells and their colours.
    EXPECT_FALSE(tree.SetSubItem(a, 0, COXTreeItem::SUB_TEXT, L"no"));
    EXPECT_TRUE(tree.SetSubItem(a, 1, COXTreeItem::SUB_TEXT, L"value"));
    EXPECT_STREQ(static_cast<LPCWSTR>(tree.GetItemText(a, 1)), L"value");
    // The tree has columns 0 and 1, so a colour for column 2 is refused. In the same way, the text
    // of column 0 belongs to the item itself and cannot be set as a cell above.
    EXPECT_FALSE(tree.SetItemBackColor(a, RGB(1, 2, 3), 2));
    EXPECT_TRUE(tree.SetItemBackColor(a, RGB(1, 2, 3), 1));
    EXPECT_EQ(tree.GetItemFromHandle(a)->GetBackColor(1), RGB(1, 2, 3));
    EXPECT_EQ(tree.GetColumnCount(), 2);
}

// The box is a square centred in the cell with whole-number halves. For the 15 x 16 cell the
// middle is (7, 8) and a side of 9 starts 4 before it, at (3, 4). A height of 30 gives a side of
// 15, which fills the cell's width.
TEST(COXTreeCtrlGeometry, ButtonRectangles)
{
    const struct {
        RECT cell;
        RECT box;
    } cases[] = {
        {{0, 0, 15, 16}, {3, 4, 12, 13}},      // 8 would be too small: 9
        {{0, 0, 15, 30}, {0, 8, 15, 23}},      // half the height
        {{30, 10, 45, 27}, {33, 14, 42, 23}},  // offset cell
    };
    for (const auto& c : cases) {
        const CRect box = COXTreeCtrl::GetButtonRect(c.cell);
        EXPECT_EQ(box, CRect(c.box));
    }
}

// Shape 0 is an arm alone, 1 a line passing through, 2 a line from above that turns into the arm,
// 3 a passing line with an arm, and 4 a line that starts at the arm and runs down. Shape 5 draws
// nothing.
TEST(COXTreeCtrlGeometry, LineShapesAndTheirSegments)
{
    EXPECT_EQ(COXTreeCtrl::GetLineShape(TRUE, 0), 0);
    EXPECT_EQ(COXTreeCtrl::GetLineShape(FALSE, 0), 4);
    EXPECT_EQ(COXTreeCtrl::GetLineShape(TRUE, 3), 2);
    EXPECT_EQ(COXTreeCtrl::GetLineShape(FALSE, 3), 3);

    // The centre is 15 + 15 / 2 = 22 across and 16 + 16 / 2 = 24 down. Vertical lines start at 15,
    // one pixel above the cell, and shape 4 runs to 33, one past its bottom, so that the lines of
    // neighbouring rows meet.
    const RECT cell = {15, 16, 30, 32};  // cx 22, cy 24
    const struct {
        int shape;
        std::vector<std::vector<POINT>> lines;
    } cases[] = {
        {0, {{{21, 24}, {30, 24}}}},           {1, {{{22, 15}, {22, 32}}}},
        {2, {{{22, 15}, {22, 24}, {30, 24}}}}, {3, {{{22, 15}, {22, 32}}, {{22, 24}, {30, 24}}}},
        {4, {{{22, 33}, {22, 24}, {30, 24}}}}, {5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        // Room for two polylines of at most three points. Shape 3 needs both lines, and shapes 2
        // and 4 need all three points of one.
        POINT segments[2][3];
        int counts[2];
        const int n = COXTreeCtrl::GetTreeLineSegments(cell, c.shape, segments, counts);
        // An assertion, not an expectation: the loop below indexes the expected lines with the
        // counts the tree returned, and would read past them if the counts differed.
        ASSERT_EQ(n, static_cast<int>(c.lines.size()));
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(counts[i], static_cast<int>(c.lines[i].size()));
            for (int k = 0; k < counts[i]; ++k) {
                EXPECT_EQ(segments[i][k].x, c.lines[i][k].x);
                EXPECT_EQ(segments[i][k].y, c.lines[i][k].y);
            }
        }
    }
}

}  // namespace

namespace {

// Takes client coordinates. Outside the visible part of the window GetPixel returns CLR_INVALID,
// which matches none of the expected colours, so a covered or clipped window fails the comparison.
COLORREF Pixel(HWND window, int x, int y)
{
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

TEST_F(TreeFixture, ButtonsLinesAndGridAtTheirRectangles)
{
    // The grid styles are given at creation, so the fixture's window is replaced by one that has
    // them, on the same C++ object and under the same host.
    tree.DestroyWindow();
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                            CRect(0, 0, 380, 260), &host, 5, TVOXS_COLUMNHDR | TVOXS_HGRID | TVOXS_VGRID));
    tree.InsertColumn(1, L"Value", LVCFMT_LEFT, 120);
    tree.SetColumnWidth(0, 200);
    tree.SetHorzGridColor(RGB(255, 0, 0));
    tree.SetVertGridColor(RGB(0, 0, 255));
    // Gives three rows: the expanded parent as row 0, its child as row 1 and the collapsed parent
    // as row 2. The hidden child has no row but makes row 2 need a button.
    HTREEITEM a = Add(L"Expanded");
    Add(L"Child", L"Expanded");
    Add(L"Collapsed");
    Add(L"Hidden child", L"Collapsed");
    tree.SetSubItem(a, 1, COXTreeItem::SUB_TEXT, L"value");
    ASSERT_TRUE(tree.Expand(a, TVE_EXPAND));
    host.SetForegroundWindow();
    // RDW_UPDATENOW paints before the call returns, so that `drawn` and the pixels are there to be
    // read below.
    tree.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
    testsupport::SaveWindowPng(host.m_hWnd, L"oxctl_tree_lines");

    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF;
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT) & 0xFFFFFF;
    const COLORREF back = GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(tree.drawn.count(row), 1u);
        const CRect bounds = tree.drawn[row];
        auto* item = tree.GetItemAtRow(row);
        const int indent = tree.GetItemIndent(item);
        // The last indent step before the item's content: the button or the end of the line is
        // drawn in this cell, and an item's indent already includes it.
        const CRect cell(bounds.left + indent - tree.GetIndent(), bounds.top, bounds.left + indent, bounds.bottom);
        // The red horizontal grid line along the row's bottom, right of the tree area.
        EXPECT_EQ(Pixel(tree.m_hWnd, bounds.left + indent + 30, bounds.bottom - 1), RGB(255, 0, 0));
        // The blue vertical grid line at the right of column 1.
        EXPECT_EQ(Pixel(tree.m_hWnd, bounds.left + 200 + 120 - 1, bounds.top + 2), RGB(0, 0, 255));
        if (row == 1) {  // the child: no button, a dotted line with a horizontal arm
            const int cy = cell.top + cell.Height() / 2;
            bool arm = false;
            // The line is dotted, so one chosen pixel might fall into a gap. One shadow-coloured
            // pixel between the cell's middle and its right edge is enough.
            for (int x = cell.left + cell.Width() / 2; x < cell.right; ++x)
                arm = arm || Pixel(tree.m_hWnd, x, cy) == shadow;
            EXPECT_TRUE(arm);
            continue;
        }
        const CRect box = COXTreeCtrl::GetButtonRect(cell);
        const int midX = box.left + box.Width() / 2;
        const int midY = box.top + box.Height() / 2;
        // The right and bottom of a rectangle lie just outside it, so the outline's last column is
        // right - 1.
        EXPECT_EQ(Pixel(tree.m_hWnd, box.left, midY), shadow);  // outline
        EXPECT_EQ(Pixel(tree.m_hWnd, box.right - 1, midY), shadow);
        EXPECT_EQ(Pixel(tree.m_hWnd, box.left + 2, midY), text);                   // the minus
        // Two pixels below the top, on the vertical axis, is where plus and minus differ:
        // background on the expanded row 0, the bar on the collapsed row 2.
        EXPECT_EQ(Pixel(tree.m_hWnd, midX, box.top + 2), row == 0 ? back : text);  // the plus' bar
    }
}

}  // namespace

namespace {

// The first match in the order of the table wins: above together with left becomes plain "above".
// No flag at all counts as nowhere.
TEST(COXTreeCtrlInteraction, ListHitFlagsTranslateInOrder)
{
    const struct {
        UINT list;
        UINT tree;
    } cases[] = {
        {LVHT_ABOVE, TVHT_ABOVE},
        {LVHT_BELOW, TVHT_BELOW},
        {LVHT_TOLEFT, TVHT_TOLEFT},
        {LVHT_TORIGHT, TVHT_TORIGHT},
        {LVHT_ABOVE | LVHT_TOLEFT, TVHT_ABOVE},
        {LVHT_NOWHERE, TVHT_NOWHERE},
        {0, TVHT_NOWHERE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(COXTreeCtrl::TranslateListHitFlags(c.list), c.tree) << c.list;
}

// The search text is in upper case and the labels are mixed, so the match ignores the labels'
// case. From row 2, "AB" passes Beta and aardvark and stops at ab, row 4. From row 4, "A" starts
// at the next row, wraps to the top and finds Alpha. An empty search finds nothing.
TEST(COXTreeCtrlInteraction, TypeAheadMatchesFromTheFocusedRow)
{
    CStringArray labels;
    for (const wchar_t* l : {L"Alpha", L"abacus", L"Beta", L"aardvark", L"ab"})
        labels.Add(l);
    const struct {
        int focused;
        const wchar_t* search;
        int row;
    } cases[] = {
        {0, L"A", 1},                   // one letter: from the next row
        {1, L"AB", 1},                  // two or more: the focused row itself first
        {2, L"AB", 4},  {4, L"A", 0},   // wraps
        {3, L"AA", 3},  {-1, L"B", 2},  // no focus: from the top
        {0, L"ZZ", -1}, {0, L"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(COXTreeCtrl::FindTypeAheadRow(labels, c.focused, c.search), c.row) << c.search << " " << c.focused;
}

// Widths are used up from the left. With 150 for two columns of 100, the first keeps 100 and the
// second gets the 50 left. With 80, the first is cut to 80 and nothing remains for the others.
// Spare width goes to the last column.
TEST(COXTreeCtrlInteraction, ColumnsFitTheWidth)
{
    const struct {
        int client;
        std::vector<int> before;
        std::vector<int> after;
    } cases[] = {
        {300, {100, 100}, {100, 200}},     // the last takes the rest
        {150, {100, 100}, {100, 50}},      // the overflow shrinks
        {80, {100, 100, 50}, {80, 0, 0}},  // down to 0 from the left overflow on
        {300, {100, 200}, {100, 200}},    {0, {10}, {0}},
    };
    for (const auto& c : cases) {
        // The fitting writes into the array it is given, so it works on a copy and the table keeps
        // its input.
        std::vector<int> widths = c.before;
        COXTreeCtrl::FitColumnWidths(c.client, widths.data(), static_cast<int>(widths.size()));
        EXPECT_EQ(widths, c.after) << c.client;
    }
}

TEST_F(TreeFixture, MouseAndKeysExpandSelectAndSearch)
{
    HTREEITEM a = Add(L"alpha");
    Add(L"child", L"alpha");
    HTREEITEM b = Add(L"beta");
    HTREEITEM bb = Add(L"bravo");
    host.SetForegroundWindow();
    tree.SetFocus();
    tree.UpdateWindow();

    // A click on the button toggles without selecting.
    CRect button;
    // Part 0 is the button's rectangle, and the label is part 3 in a later test.
    ASSERT_TRUE(tree.GetItemPartRect(0, tree.GetItemFromHandle(a), button));
    const CPoint centre = button.CenterPoint();
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(centre, &flags), 0);
    EXPECT_TRUE(flags & TVHT_ONITEMBUTTON);
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
    tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
    EXPECT_EQ(Rows(), L"alpha child beta bravo");
    EXPECT_EQ(tree.GetFirstSelectedItem(), nullptr);
    // Far right on the row: on the row but on none of its parts.
    CRect bounds;
    // The base class has to be named: the tree's own GetItemRect takes an item handle, while this
    // one takes a row. Row 2 is beta now that the child is shown.
    tree.CListCtrl::GetItemRect(2, &bounds, LVIR_BOUNDS);
    EXPECT_EQ(tree.HitTest(CPoint(bounds.left + tree.GetColumnWidth(0) - 5, bounds.top + 2), &flags), 2);
    EXPECT_EQ(flags, UINT(TVHT_ONITEM | TVHT_TORIGHT));

    // Left collapses, right expands and then goes to the first child.
    ASSERT_TRUE(tree.SelectItem(a));
    tree.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(Rows(), L"alpha beta bravo");
    // Two presses of the same key do different things: the first opens the collapsed item, and the
    // second, with the item already open, moves the selection to its child.
    tree.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(Rows(), L"alpha child beta bravo");
    tree.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(tree.GetFirstSelectedItem(), items[L"child"]);

    // Characters search: "b" then "r" finds bravo; arrow keys add nothing.
    tree.SendMessage(WM_CHAR, L'b', 0);
    EXPECT_EQ(tree.GetFirstSelectedItem(), b);
    // VK_LEFT has the same number as the character "%", so a search fed from key presses would
    // hold "B%R" by the next step and miss bravo.
    tree.SendMessage(WM_KEYDOWN, VK_LEFT, 0);  // a key, not a character
    tree.SendMessage(WM_CHAR, L'R', 0);
    EXPECT_EQ(tree.GetFirstSelectedItem(), bb);
    // Sends the search timer's message by hand instead of waiting, so the id must match the one
    // the tree uses. Without the reset the next letter would make "BRA", which bravo still
    // matches, and the selection would not move to alpha.
    tree.SendMessage(WM_TIMER, 237, 0);  // the pause empties the search
    tree.SendMessage(WM_CHAR, L'a', 0);
    EXPECT_EQ(tree.GetFirstSelectedItem(), a);

    // Fit width of an empty list, and of a filled one.
    EXPECT_GT(tree.GetColumnFitWidth(0), tree.GetIndent());
    tree.DeleteAllItems();
    // With no rows there is no text to measure, and 6 pixels are what the column still asks for.
    EXPECT_EQ(tree.GetColumnFitWidth(1), 6);
}

}  // namespace

namespace {

// Drives the header with the messages a mouse would send. The items go in as b, c, a, an order
// that neither sort direction produces, so the first click has a visible effect.
TEST_F(TreeFixture, HeaderClicksCycleTheSortAndADividerFitsItsColumn)
{
    Add(L"b");
    Add(L"c");
    Add(L"a");
    tree.SetSubItem(items[L"a"], 1, COXTreeItem::SUB_TEXT, L"a rather long value for the column");
    COXTreeHeader& header = tree.GetTreeHeader();
    ASSERT_NE(header.m_hWnd, nullptr);
    EXPECT_GE(COXTreeHeader::HookUsers(), 1);
    host.SetForegroundWindow();
    tree.SetFocus();

    CRect first;
    header.SendMessage(HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    // Twenty pixels into the item keeps the click away from the divider, where it would size the
    // column instead of sorting.
    const LPARAM at = MAKELPARAM(first.left + 20, first.top + first.Height() / 2);
    // The first click sorts upwards, and later ones turn the direction round. The third gives the
    // first result again, so the cycle has two states and does not return to the unsorted order.
    const struct {
        const wchar_t* rows;
        int direction;
    } clicks[] = {{L"a b c", 1}, {L"c b a", -1}, {L"a b c", 1}};
    for (const auto& c : clicks) {
        header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        header.SendMessage(WM_LBUTTONUP, 0, at);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(header.GetSortColumn(), 0);
        EXPECT_EQ(header.GetSortDirection(), c.direction);
    }
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    header.SendMessage(HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_TRUE(item.fmt & HDF_OWNERDRAW);  // the sorted column draws its mark

    // The divider of column 1: a double-click fits it to its widest text.
    tree.SetColumnWidth(0, 100);
    // The column starts far narrower than its text, so the fit has to change it. The later check
    // against 100 pixels makes sure that the long value was measured and not just the caption.
    tree.SetColumnWidth(1, 30);
    CRect second;
    // Read after both widths are set, since each of them moves the divider, which lies at the
    // item's right edge.
    header.SendMessage(HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    header.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(second.right, second.top + 3));
    EXPECT_EQ(tree.GetColumnWidth(1), tree.GetColumnFitWidth(1));
    EXPECT_GT(tree.GetColumnWidth(1), 100);
    host.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
    testsupport::SaveWindowPng(host.m_hWnd, L"oxctl_tree_header");
}

// Counts the users of the shared hook around a second tree: one more while its header exists, and
// back to the old number once its window is gone. The fixture's tree keeps the count at 1 or more.
TEST_F(TreeFixture, HeaderOfANoSortTreeSortsNothingAndTheHookOutlivesOneHeader)
{
    Host otherHost;
    ASSERT_TRUE(
        otherHost.CreateEx(0, nullptr, L"Tree host 2", WS_OVERLAPPEDWINDOW, 40, 40, 300, 200, nullptr, nullptr));
    const int users = COXTreeHeader::HookUsers();
    {
        COXTreeCtrl second;
        ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &otherHost, 6,
                                  TVOXS_COLUMNHDR | TVOXS_NOSORTHEADER));
        EXPECT_EQ(COXTreeHeader::HookUsers(), users + 1);
        second.InsertItem(L"b");
        second.InsertItem(L"a");
        second.SetFocus();
        COXTreeHeader& header = second.GetTreeHeader();
        header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
        header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
        // Direction 0 stands for "not sorted": the click reached a header whose tree was created
        // with TVOXS_NOSORTHEADER.
        EXPECT_EQ(header.GetSortDirection(), 0);
        second.DestroyWindow();
    }
    EXPECT_EQ(COXTreeHeader::HookUsers(), users);  // ours still holds it
    EXPECT_GE(users, 1);
    otherHost.DestroyWindow();
}

}  // namespace

namespace {

// Checks how an edit ends by counting `ends`: one entry per edit, whichever way it was closed.
// Closing the editor also moves the focus, and losing the focus ends an edit too, so a second
// entry would betray a double end.
TEST_F(TreeFixture, TheListEditorEndsOnceAndEscapeCancels)
{
    tree.ModifyTreeStyle(0, TVS_EDITLABELS);
    tree.SetColumnWidth(0, 150);
    tree.SetColumnWidth(1, 120);
    HTREEITEM a = Add(L"a");
    ASSERT_TRUE(tree.SetSubItem(a, 1, COXTreeItem::SUB_TEXT, L"two"));
    CStringArray choices;
    for (const wchar_t* c : {L"one", L"two", L"three"})
        choices.Add(c);
    tree.SetEditList(a, OXTREE_EDIT_LIST, choices, 1);
    host.SetForegroundWindow();
    tree.SetFocus();
    CRect bounds;
    tree.CListCtrl::GetItemRect(0, &bounds, LVIR_BOUNDS);
    // Column 0 is 150 wide, so 30 pixels beyond that lies well inside column 1.
    const LPARAM inCell = MAKELPARAM(bounds.left + 150 + 30, bounds.top + 2);

    // LVM_EDITLABEL names a row but no column; the click before it falls into the cell of column
    // 1. The result is true when the list editor is the current one and has its window.
    auto begin = [&] {
        tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, inCell);
        tree.SendMessage(WM_LBUTTONUP, 0, inCell);
        tree.SendMessage(LVM_EDITLABELW, 0, 0);
        return tree.GetCurrentEditor() == &tree.GetListEditor() && tree.GetListEditor().m_hWnd != nullptr;
    };
    // SendMessage does not pass through the message loop, where PreTranslateMessage is called, so
    // the message is built by hand and given to it directly.
    auto key = [&](WPARAM vk) {
        MSG msg{};
        msg.hwnd = tree.GetListEditor().m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        return tree.GetListEditor().PreTranslateMessage(&msg);
    };

    // Enter commits the chosen entry: one end, with the row.
    ASSERT_TRUE(begin());
    // The cell holds "two", the second of the three choices, so index 1 is preselected.
    EXPECT_EQ(tree.GetListEditor().GetCurSel(), 1);  // the cell's text
    tree.GetListEditor().SetCurSel(2);
    EXPECT_TRUE(key(VK_RETURN));
    EXPECT_EQ(host.ends, std::vector<int>{0});
    // The editor's window is gone after the end, so begin() has to create a new one for the next
    // edit.
    EXPECT_EQ(tree.GetListEditor().m_hWnd, nullptr);
    EXPECT_STREQ(static_cast<LPCWSTR>(tree.GetItemText(a, 1)), L"three");

    // Escape: one end with row -1, even though the focus moves on after it.
    host.ends.clear();
    ASSERT_TRUE(begin());
    tree.GetListEditor().SetCurSel(0);
    EXPECT_TRUE(key(VK_ESCAPE));
    EXPECT_EQ(host.ends, std::vector<int>{-1});
    EXPECT_STREQ(static_cast<LPCWSTR>(tree.GetItemText(a, 1)), L"three");

    // Leaving the list commits.
    host.ends.clear();
    ASSERT_TRUE(begin());
    tree.GetListEditor().SetCurSel(0);
    // Taking the focus away is the whole action here; the first choice, "one", has to be in the
    // cell right after it.
    tree.SetFocus();
    EXPECT_EQ(host.ends, std::vector<int>{0});
    EXPECT_STREQ(static_cast<LPCWSTR>(tree.GetItemText(a, 1)), L"one");

    // A cell without an editor opens none, and the parent heard of each start.
    host.codes.clear();
    tree.SetEditList(a, OXTREE_EDIT_NONE, choices, 1);
    // No editor opens, but the parent has been asked first, so the start notification is sent even
    // where the cell turns out not to be editable.
    EXPECT_FALSE(begin());
    EXPECT_EQ(host.codes, std::vector<UINT>{TVN_BEGINLABELEDITW});
}

TEST(COXTreeEditPlacement, AutoAndFixedSizes)
{
    struct Case {
        const char* what;
        BOOL autoSize;
        int align;
        int bound;  // 0 none, 1 cell, 2 client
        WINDOWPOS in;
        SIZE text;
        int x, y, cx;
    };
    // The automatic width is the text plus 14, so 20 gives 34: starting at 100, ending there (66),
    // or around it (100 - 17 = 83). A cell edge at 180 widens it to 80. A text of 200 would need
    // 214 and is cut at the client edge, 250 - 100 = 150. A fixed edit sits 2 pixels left of the
    // position and 1 above the given y, 60 becoming 59.
    const Case cases[] = {
        {"auto left", TRUE, ES_LEFT, 0, {nullptr, nullptr, 0, 0, 40, 16, 0}, {20, 13}, 100, 50, 34},
        {"auto right", TRUE, ES_RIGHT, 0, {nullptr, nullptr, 0, 0, 40, 16, 0}, {20, 13}, 66, 50, 34},
        {"auto centre", TRUE, ES_CENTER, 0, {nullptr, nullptr, 0, 0, 40, 16, 0}, {20, 13}, 83, 50, 34},
        {"auto to the cell", TRUE, ES_LEFT, 1, {nullptr, nullptr, 0, 0, 40, 16, 0}, {20, 13}, 100, 50, 80},
        {"auto cut at the client", TRUE, ES_LEFT, 2, {nullptr, nullptr, 0, 0, 40, 16, 0}, {200, 13}, 100, 50, 150},
        {"fixed left", FALSE, ES_LEFT, 0, {nullptr, nullptr, 0, 60, 40, 16, 0}, {20, 13}, 98, 59, 40},
        {"fixed widened", FALSE, ES_LEFT, 2, {nullptr, nullptr, 0, 60, 40, 16, 0}, {20, 13}, 98, 59, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new edit for each case, so that bounds set for one do not carry over to the next.
        COXTreeEdit edit;
        edit.SetAutoSize(c.autoSize);
        edit.SetPosition(100, 50, c.align);
        if (c.bound == 1)
            edit.SetCellBounds(180, 66);
        else if (c.bound == 2)
            edit.SetClientBounds(250, 200);
        // Place() changes the structure it is given, hence the copy of the table's entry.
        WINDOWPOS pos = c.in;
        edit.Place(pos, c.text);
        EXPECT_EQ(pos.x, c.x);
        EXPECT_EQ(pos.y, c.y);
        EXPECT_EQ(pos.cx, c.cx);
    }
}

}  // namespace

namespace {

TEST_F(TreeFixture, TheDateEditorEndsOnceAndEscapeNeverCommits)
{
    // The texts typed and expected are in month/day/year order with English weekday names, which
    // the test takes from the user's locale.
    if (GetUserDefaultLangID() != MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US))
        GTEST_SKIP() << "needs a US English user locale";
    tree.ModifyTreeStyle(0, TVS_EDITLABELS);
    tree.SetColumnWidth(0, 150);
    tree.SetColumnWidth(1, 160);
    HTREEITEM a = Add(L"a");
    ASSERT_TRUE(tree.SetSubItem(a, 1, COXTreeItem::SUB_TEXT, L"12/8/2026"));
    CStringArray range;
    // The first entry is the earliest date and the second the latest; the maximum is checked below
    // once the editor is open.
    range.Add(L"1/1/2026");
    range.Add(L"12/31/2026");
    tree.SetEditList(a, OXTREE_EDIT_DATE, range, 1);
    host.SetForegroundWindow();
    tree.SetFocus();
    CRect bounds;
    tree.CListCtrl::GetItemRect(0, &bounds, LVIR_BOUNDS);
    const LPARAM inCell = MAKELPARAM(bounds.left + 150 + 30, bounds.top + 2);
    auto begin = [&] {
        tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, inCell);
        tree.SendMessage(WM_LBUTTONUP, 0, inCell);
        tree.SendMessage(LVM_EDITLABELW, 0, 0);
        return tree.GetCurrentEditor() == &tree.GetDateEditor() && tree.GetDateEditor().m_hWnd != nullptr;
    };
    auto key = [&](WPARAM vk) {
        MSG msg{};
        // The date editor holds an edit control of its own, and a typed key belongs to that inner
        // window, so the message carries its handle although the outer editor examines it.
        msg.hwnd = tree.GetDateEditor().GetEdit().m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        return tree.GetDateEditor().PreTranslateMessage(&msg);
    };

    // Escape with a changed text: one end, row -1, the cell as it was.
    ASSERT_TRUE(begin());
    EXPECT_EQ(tree.GetDateEditor().GetMaximum(), COleDateTime(2026, 12, 31, 0, 0, 0));
    tree.GetDateEditor().GetEdit().SetWindowText(L"3/3/2026");
    EXPECT_TRUE(key(VK_ESCAPE));
    EXPECT_EQ(host.ends, std::vector<int>{-1});
    EXPECT_STREQ(static_cast<LPCWSTR>(tree.GetItemText(a, 1)), L"12/8/2026");

    // Enter: the date is clamped into the range and written with its weekday.
    host.ends.clear();
    ASSERT_TRUE(begin());
    // Four years beyond the range: the commit has to bring it back to the last allowed day,
    // 12/31/2026, and not refuse it.
    tree.GetDateEditor().GetEdit().SetWindowText(L"3/3/2030");
    EXPECT_TRUE(key(VK_RETURN));
    EXPECT_EQ(host.ends, std::vector<int>{0});
    EXPECT_STREQ(static_cast<LPCWSTR>(tree.GetItemText(a, 1)), L"Thu 12/31/2026");

    // Leaving with a text that is no date drops it.
    host.ends.clear();
    ASSERT_TRUE(begin());
    // There is no month 13, so leaving cannot commit. It ends like a cancel, with row -1, and the
    // cell keeps the date of the previous edit.
    tree.GetDateEditor().GetEdit().SetWindowText(L"13/45/2026");
    tree.SetFocus();
    EXPECT_EQ(host.ends, std::vector<int>{-1});
    EXPECT_STREQ(static_cast<LPCWSTR>(tree.GetItemText(a, 1)), L"Thu 12/31/2026");
}

}  // namespace

namespace {

// A memory bitmap from (0, 0) to `size`, filled with one colour, with a font
// selected: what a control's drawing is handed.
class Canvas {
public:
    Canvas(CSize size, HFONT font, COLORREF fill)
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made to match the screen DC, not the memory DC: a new memory DC holds a monochrome
        // bitmap, and one compatible with it would have no colours.
        m_bitmap = CreateCompatibleBitmap(screen, size.cx, size.cy);
        ReleaseDC(nullptr, screen);
        m_oldBitmap = SelectObject(dc, m_bitmap);
        m_oldFont = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
        const RECT all = {0, 0, size.cx, size.cy};
        SetBkColor(dc, fill);
        // Opaque text output with no characters is a plain fill of the rectangle. It leaves the
        // fill colour set as the DC's background colour for the drawing that follows.
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    }
    // The previous objects go back in first, because a bitmap must not be deleted while it is
    // selected. The font belongs to the caller and is not deleted.
    ~Canvas()
    {
        SelectObject(dc, m_oldFont);
        SelectObject(dc, m_oldBitmap);
        DeleteObject(m_bitmap);
        DeleteDC(dc);
    }
    // A copy would hold the same handles, and they would be deleted twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    // The smallest rectangle holding every pixel of `area` that is not `back`.
    CRect Ink(const CRect& area, COLORREF back) const { return InkIn(dc, area, back); }
    // The right and bottom edges are exclusive: a single pixel at (3, 4) gives (3, 4, 4, 5). If
    // nothing differs, the rectangle stays inside out, with left at INT_MAX and right at INT_MIN,
    // so test left < right before using its size.
    static CRect InkIn(HDC dc, const CRect& area, COLORREF back)
    {
        CRect ink(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (GetPixel(dc, x, y) != back) {
                    ink.left = std::min<LONG>(ink.left, x);
                    ink.top = std::min<LONG>(ink.top, y);
                    ink.right = std::max<LONG>(ink.right, x + 1);
                    ink.bottom = std::max<LONG>(ink.bottom, y + 1);
                }
        return ink;
    }

    HDC dc;

private:
    HBITMAP m_bitmap;
    HGDIOBJ m_oldBitmap;
    HGDIOBJ m_oldFont;
};

CRect RowBounds(COXTreeCtrl& tree, int row)
{
    CRect bounds;
    tree.CListCtrl::GetItemRect(row, &bounds, LVIR_BOUNDS);
    return bounds;
}

// A request to draw an item whole.
DRAWITEMSTRUCT Whole(UINT type, CWnd& control, int item, UINT state, HDC dc, const RECT& rect)
{
    // Zeroed first, so the fields not set here are 0; a caller that needs itemData adds it
    // afterwards.
    DRAWITEMSTRUCT dis{};
    dis.CtlType = type;
    dis.itemID = static_cast<UINT>(item);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = control.m_hWnd;
    dis.hDC = dc;
    dis.rcItem = rect;
    return dis;
}

// A canvas size that holds the rectangle.
CSize Extent(const CRect& rect)
{
    // The canvas starts at (0, 0), not at the rectangle's corner, so that drawing and pixel checks
    // can use the control's own coordinates unchanged.
    return CSize(rect.right + 1, rect.bottom + 1);
}

// May be null when the window uses the system font; Canvas then selects a stock font instead.
HFONT FontOf(CWnd& window)
{
    return reinterpret_cast<HFONT>(window.SendMessage(WM_GETFONT));
}

// One row drawn by the tree the way the list view hands it over: erased with
// the list's background, the list's font selected, the row's state.
class RowCanvas : public Canvas {
public:
    // The bounds are worked out twice because the base class needs the size before the member
    // `bounds` exists.
    RowCanvas(RecordingTree& tree, int row, UINT itemState)
        : Canvas(Extent(RowBounds(tree, row)), FontOf(tree), tree.GetBkColor()), bounds(RowBounds(tree, row))
    {
        DRAWITEMSTRUCT dis = Whole(ODT_LISTVIEW, tree, row, itemState, dc, bounds);
        dis.itemData = tree.GetItemData(row);
        tree.DrawItem(&dis);
    }

    CRect bounds;
};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr int kImage = 8;

// Two 8 x 8 images for the tree's small image list: 0 is red on its left half
// and transparent on its right, 1 is green. The list view owns the list.
void GiveSmallImages(COXTreeCtrl& tree)
{
    // The mask is what allows transparent pixels; the magenta half of image 0 is turned into it
    // when the strip is added.
    HIMAGELIST list = ImageList_Create(kImage, kImage, ILC_COLOR24 | ILC_MASK, 2, 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP strip = CreateCompatibleBitmap(screen, 2 * kImage, kImage);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, strip);
    auto fill = [&](int left, int right, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT r = {left, 0, right, kImage};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    fill(0, kImage / 2, kRed);
    fill(kImage / 2, kImage, RGB(255, 0, 255));
    fill(kImage, 2 * kImage, kGreen);
    // The strip has to leave the DC before it is added, since the image list must select the
    // bitmap itself. The list copies the pixels, so the strip can be deleted right after.
    SelectObject(dc, old);
    DeleteDC(dc);
    ImageList_AddMasked(list, strip, RGB(255, 0, 255));
    DeleteObject(strip);
    tree.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(list));
}

TEST_F(TreeFixture, CellTextIsPlacedByItsColumnsAlignment)
{
    tree.SetColumnWidth(0, 100);
    tree.InsertColumn(2, L"Right", LVCFMT_RIGHT, 120);
    tree.InsertColumn(3, L"Centre", LVCFMT_CENTER, 120);
    HTREEITEM a = Add(L"a");
    for (int column = 1; column <= 3; ++column)
        ASSERT_TRUE(tree.SetSubItem(a, column, COXTreeItem::SUB_TEXT, L"ab"));
    ::SetFocus(nullptr);
    RowCanvas canvas(tree, 0, 0);
    const COLORREF back = tree.GetTextBkColor() & 0xFFFFFF;
    // The left edge of column 1, just after the 100 pixels of column 0; the loop moves it on by
    // 120 for each column.
    int left = canvas.bounds.left + 100;
    const struct {
        int column;
        const char* what;
    } columns[] = {{1, "left"}, {2, "right"}, {3, "centre"}};
    for (const auto& c : columns) {
        SCOPED_TRACE(c.what);
        const CRect cell(left, canvas.bounds.top, left + 120, canvas.bounds.bottom);
        left += 120;
        const CRect ink = canvas.Ink(cell, back);
        // Guards the width and edge checks, which mean nothing for the inside-out rectangle of an
        // empty cell. The width limit then shows that the ink is two letters and not a filled
        // cell.
        ASSERT_LT(ink.left, ink.right) << "no text drawn";
        EXPECT_LT(ink.Width(), 30);
        switch (c.column) {
        case 1:  // after the cell's one-pixel gap and the text's margin
            EXPECT_GE(ink.left, cell.left + 3);
            EXPECT_LE(ink.left, cell.left + 5);
            break;
        case 2:  // ends at the margin before the cell's right edge
            EXPECT_LE(ink.right, cell.right - 2);
            EXPECT_GE(ink.right, cell.right - 4);
            break;
        // The text is centred between the one-pixel gap and the right edge. Two pixels of play
        // allow for rounding and for the blank space around the letters.
        default: EXPECT_LE(std::abs((ink.left + ink.right) / 2 - (cell.left + 1 + cell.right) / 2), 2);
        }
    }
}

TEST_F(TreeFixture, ImagesSitInTheRowsMiddleAndASelectedRowBlendsThem)
{
    // Created anew with full-row selection and with the selection shown without the focus, as the
    // second half draws a selected row while nothing has the focus.
    tree.DestroyWindow();
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                            CRect(0, 0, 380, 260), &host, 5, TVOXS_COLUMNHDR | TVOXS_ROWSEL));
    tree.InsertColumn(1, L"Value", LVCFMT_LEFT, 120);
    tree.SetColumnWidth(0, 100);
    GiveSmallImages(tree);
    HTREEITEM a = Add(L"a");
    ASSERT_TRUE(tree.SetSubItem(a, 1, COXTreeItem::SUB_TEXT | COXTreeItem::SUB_IMAGE, L"v", 0));
    host.callbackImage = 1;  // column 0's image is the item's callback value
    ::SetFocus(nullptr);

    const COLORREF back = tree.GetTextBkColor() & 0xFFFFFF;
    const COLORREF face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
    const int indent = tree.GetItemIndent(tree.GetItemFromHandle(a));
    {
        SCOPED_TRACE("not selected");
        RowCanvas canvas(tree, 0, 0);
        const CRect& row = canvas.bounds;
        ASSERT_GT(row.Height(), kImage);
        // Half of the spare height goes above the image: a row of 18 leaves 10 pixels and puts the
        // image 5 below the top. The checks just above and just below it would catch a shift by
        // one.
        const int top = row.top + (row.Height() - kImage) / 2;
        const int x1 = row.left + 100;  // column 1's image
        EXPECT_EQ(canvas.At(x1 + 1, top), kRed);
        EXPECT_EQ(canvas.At(x1 + 1, top + kImage - 1), kRed);
        EXPECT_NE(canvas.At(x1 + 1, top - 1), kRed);
        EXPECT_NE(canvas.At(x1 + 1, top + kImage), kRed);
        EXPECT_EQ(canvas.At(x1 + kImage - 2, top + 2), back);  // the transparent half
        EXPECT_EQ(canvas.At(row.left + indent + 1, top + 2), kGreen) << "the parent's callback image";
    }
    {
        SCOPED_TRACE("selected, full row, without the focus");
        ASSERT_TRUE(tree.SelectItem(a));
        RowCanvas canvas(tree, 0, ODS_SELECTED);
        const CRect& row = canvas.bounds;
        const int top = row.top + (row.Height() - kImage) / 2;
        const int x1 = row.left + 100;
        // Blended over the highlight: not all of the red half stays red.
        int red = 0, drawn = 0;
        // Looks at the red half, 4 x 8 = 32 pixels. At least one must differ from the highlight,
        // or no image was drawn, and fewer than 32 may be pure red, or it was drawn without
        // blending.
        for (int y = top; y < top + kImage; ++y)
            for (int x = x1; x < x1 + kImage / 2; ++x) {
                red += canvas.At(x, y) == kRed ? 1 : 0;
                drawn += canvas.At(x, y) != face ? 1 : 0;
            }
        EXPECT_GT(drawn, 0) << "no image drawn";
        EXPECT_LT(red, kImage * kImage / 2) << "not blended";
        EXPECT_EQ(canvas.At(x1 + kImage - 2, top + 2), face);  // filled with the highlight of an unfocused tree
        // The row's top line lies above the image, so this shows the highlight filling the cell's
        // whole height and not just the part behind the image.
        EXPECT_EQ(canvas.At(x1 + 1, row.top), face);
        EXPECT_EQ(canvas.At(row.left + indent + 1, top + 2), kGreen) << "the tree column's image is never blended";
    }
}

TEST_F(TreeFixture, PartRectanglesFollowTheRowHeightAndTheText)
{
    tree.SetColumnWidth(0, 100);
    GiveSmallImages(tree);
    HTREEITEM a = Add(L"a");
    Add(L"a1", L"a");
    HTREEITEM b = Add(L"b");
    ASSERT_TRUE(tree.SetSubItem(b, 1, COXTreeItem::SUB_TEXT, L"a value far wider than its column can show"));

    // The button part is half the row high, without the drawn box's minimum.
    COXTreeItem* item = tree.GetItemFromHandle(a);
    CRect bounds, button;
    tree.CListCtrl::GetItemRect(0, &bounds, LVIR_BOUNDS);
    ASSERT_TRUE(tree.GetItemPartRect(0, item, button));
    // Whole-number half: a row of 17 gives 8 here, while GetButtonRect would give 9 for a cell of
    // that height.
    EXPECT_EQ(button.Width(), bounds.Height() * 5 / 10);
    EXPECT_EQ(button.Height(), button.Width());

    // A cell's text extent is at most its column wide.
    CClientDC dc(&tree);
    // The label is measured with the tree's own font, as a new DC starts with the system font and
    // would give another width.
    CFont* old = dc.SelectObject(tree.GetFont());
    const int labelWidth = dc.GetTextExtent(CString(L"a")).cx;
    dc.SelectObject(old);
    CSize text;
    ASSERT_TRUE(tree.GetCellTextExtent(text, 0, 0));
    EXPECT_EQ(text.cx, labelWidth);
    // Row 1 is b, because a is collapsed and a1 has no row. Its long value is cut to the column's
    // width.
    ASSERT_TRUE(tree.GetCellTextExtent(text, 1, 1));
    EXPECT_EQ(text.cx, tree.GetColumnWidth(1));
    EXPECT_FALSE(tree.GetCellTextExtent(text, 5, 0));

    // The label is as wide as its text, and is what GetItemRect gives.
    CRect label, textOnly;
    ASSERT_TRUE(tree.GetItemPartRect(3, item, label));
    // The label begins after the indent and the 8 pixels of the item's image, so a list of small
    // images moves it to the right.
    EXPECT_EQ(label.left, bounds.left + tree.GetItemIndent(item) + kImage);
    EXPECT_EQ(label.Width(), labelWidth);
    ASSERT_TRUE(tree.GetItemRect(a, &textOnly, TRUE));
    EXPECT_EQ(textOnly, label);
}

TEST_F(TreeFixture, TheItemTipsTextStartsAfterTheCellsImage)
{
    tree.SetColumnWidth(0, 100);
    GiveSmallImages(tree);
    Add(L"a");
    HTREEITEM b = Add(L"b");
    const wchar_t* longText = L"a value far wider than its column can show";
    ASSERT_TRUE(tree.SetSubItem(b, 1, COXTreeItem::SUB_TEXT | COXTreeItem::SUB_IMAGE, longText, 0));
    CRect cell;
    tree.CListCtrl::GetItemRect(1, &cell, LVIR_BOUNDS);
    cell.left += 100;
    cell.right = cell.left + tree.GetColumnWidth(1);
    // Asks for a tip at the given x, at half the height of row 1. The answer starts as
    // ITEMTIP_SHOW, so a different result is one the tree has set.
    auto ask = [&](int x) {
        COXItemTipInfo info{};
        info.point = CPoint(x, cell.CenterPoint().y);
        info.maxLength = 300;
        info.result = ITEMTIP_SHOW;
        tree.GetItemTipInfo(0, &info);
        return info;
    };
    // Four pixels in is the middle of the image, which belongs to the cell but not to its text.
    EXPECT_EQ(ask(cell.left + kImage / 2).result, ITEMTIP_NOTONTEXT);
    const COXItemTipInfo info = ask(cell.left + kImage + 10);
    ASSERT_EQ(info.result, ITEMTIP_SHOW);
    EXPECT_EQ(info.row, 1);
    EXPECT_EQ(info.column, 1);
    EXPECT_EQ(info.rect.left, cell.left + kImage);
    EXPECT_STREQ(info.text, longText);
}

}  // namespace

namespace {

TEST_F(TreeFixture, StateImagesComeFromTheRows)
{
    HTREEITEM a = Add(L"a");
    Add(L"b");
    ASSERT_TRUE(tree.SetItemState(a, INDEXTOSTATEIMAGEMASK(3), TVIS_STATEIMAGEMASK));
    // State images count from 1 in the item's state and from 0 here, so 3 is reported as 2. An
    // item without a state image and rows that do not exist both give -1.
    const struct {
        int row;
        int image;
    } cases[] = {{0, 2}, {1, -1}, {7, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(tree.GetStateImage(c.row), c.image) << c.row;
}

}  // namespace

namespace {

// A header item's rectangle on a canvas, drawn by the header as its
// owner-draw does, or by the visual style itself beside it.
class ItemBitmap : public Canvas {
public:
    // Bitmaps to be compared start with the same fill, so pixels that the style leaves untouched
    // come out equal and do not count as a difference.
    ItemBitmap(const CRect& item, HFONT font) : Canvas(Extent(item), font, RGB(200, 100, 50)), rect(item) {}

    void Draw(COXTreeHeader& header, int index, UINT state)
    {
        DRAWITEMSTRUCT dis = Whole(ODT_HEADER, header, index, state, dc, rect);
        header.DrawItem(&dis);
    }

    CRect rect;
};

TEST_F(TreeFixture, TheStyledHeaderDrawsItsItemsStateTextAndAGreySortMark)
{
    tree.InsertColumn(2, L"Size", LVCFMT_RIGHT, 120);
    COXTreeHeader& header = tree.GetTreeHeader();
    COXUxTheme style;
    HTHEME theme = style.GetWindowTheme(header.m_hWnd);
    // Without a visual style there is no theme handle and nothing to compare against, so the test
    // stops here.
    ASSERT_NE(theme, nullptr) << "the prefix has a visual style active";
    HFONT font = FontOf(header);
    CRect item;
    header.SendMessage(HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    CRect onScreen = item;
    header.ClientToScreen(&onScreen);

    // The item's look follows its state: pressed, under the cursor, or not.
    const struct {
        const char* what;
        UINT itemState;
        bool cursorOver;
        int state;
    } looks[] = {
        {"pressed", ODS_SELECTED, true, HIS_PRESSED},
        {"hot", 0, true, HIS_HOT},
        {"normal", 0, false, HIS_NORMAL},
    };
    for (const auto& l : looks) {
        SCOPED_TRACE(l.what);
        const CPoint cursor =
            l.cursorOver ? onScreen.CenterPoint() : CPoint(onScreen.right + 200, onScreen.bottom + 150);
        ASSERT_TRUE(SetCursorPos(cursor.x, cursor.y));
        ItemBitmap drawn(item, font), expected(item, font);
        drawn.Draw(header, 1, l.itemState);
        // Builds the expected picture from the style itself: the background in the wanted state,
        // then the caption, 9 pixels in from both sides and in the normal state for all three
        // looks. The comparison is exact, pixel by pixel.
        style.DrawThemeBackground(theme, expected.dc, HP_HEADERITEM, l.state, &item, nullptr);
        CRect text = item;
        text.DeflateRect(9, 0);
        style.DrawThemeText(theme, expected.dc, HP_HEADERITEM, HIS_NORMAL, L"Value", -1,
                            DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER, 0, &text);
        int differ = 0;
        for (int y = item.top; y < item.bottom; ++y)
            for (int x = item.left; x < item.right; ++x)
                differ += drawn.At(x, y) != expected.At(x, y) ? 1 : 0;
        EXPECT_EQ(differ, 0);
    }

    // The sorted column's mark: grey, on the side away from the text, a
    // triangle pointing up when ascending and down when descending.
    ASSERT_TRUE(SetCursorPos(onScreen.right + 200, onScreen.bottom + 150));
    const struct {
        const char* what;
        int column;
        int direction;
        bool onTheRight;
    } marks[] = {
        {"ascending, left-aligned", 1, 1, true},
        {"descending, left-aligned", 1, -1, true},
        {"ascending, right-aligned", 2, 1, false},
    };
    for (const auto& m : marks) {
        SCOPED_TRACE(m.what);
        CRect cell;
        header.SendMessage(HDM_GETITEMRECT, m.column, reinterpret_cast<LPARAM>(&cell));
        // The same item is drawn without and with the mark, and whatever differs between the two
        // is the mark. That keeps the caption and the background out of the measurement.
        ItemBitmap plain(cell, font), marked(cell, font);
        header.SetSortIndicator(-1, 0);
        plain.Draw(header, m.column, 0);
        header.SetSortIndicator(m.column, m.direction);
        marked.Draw(header, m.column, 0);
        CRect mark(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        int grey = 0;
        std::map<int, int> rowWidths;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x) {
                if (marked.At(x, y) == plain.At(x, y))
                    continue;
                mark.left = std::min<LONG>(mark.left, x);
                mark.right = std::max<LONG>(mark.right, x + 1);
                ++rowWidths[y];
                grey += marked.At(x, y) == RGB(128, 128, 128) ? 1 : 0;
            }
        ASSERT_FALSE(rowWidths.empty()) << "no mark";
        EXPECT_GT(grey, 0);
        // The mark stays at least 5 pixels inside the item and within 25 of the edge away from the
        // text: on the right for a left-aligned column, on the left for a right-aligned one.
        if (m.onTheRight) {
            EXPECT_LE(mark.right, cell.right - 5);
            EXPECT_GT(mark.left, cell.right - 25);
        } else {
            EXPECT_GE(mark.left, cell.left + 5);
            EXPECT_LT(mark.right, cell.left + 25);
        }
        // The map is ordered by y, so its first entry is the mark's top line and its last the
        // bottom line. A triangle pointing up is narrower at the top.
        const int top = rowWidths.begin()->second, bottom = rowWidths.rbegin()->second;
        if (m.direction > 0)
            EXPECT_LT(top, bottom);
        else
            EXPECT_GT(top, bottom);
    }
    header.SetSortIndicator(-1, 0);
}

// The fixed-size edit paints its own text; it paints the background too, or
// a text that gets shorter would leave its old tail on the screen.
TEST(COXTreeEditPaint, AFixedSizeEditShowsItsTextAtFiveTwo)
{
    CWnd host;
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, L"Edit host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 120, nullptr, nullptr));
    testsupport::ActivateForTest(host.m_hWnd);
    COXTreeEdit edit;
    // Set before the window is created, so the edit has its fixed size from the start.
    edit.SetAutoSize(FALSE);
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 210, 34), &host, 3));
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    host.SetFocus();  // no caret in the edit
    CRect client;
    edit.GetClientRect(&client);
    const COLORREF back = GetSysColor(COLOR_WINDOW);

    // The order matters: the short text follows the long one in the same window, so remains of
    // "Wide and long" would widen the ink and fail the comparison.
    for (const wchar_t* text : {L"Wide and long", L"Wi"}) {
        edit.SetWindowText(text);
        edit.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        HDC screen = ::GetDC(edit.m_hWnd);
        // The far corner lies beyond both texts, so it shows whether the background was painted
        // over the whole client area.
        EXPECT_EQ(back, GetPixel(screen, client.right - 1, client.bottom - 1)) << text;
        const CRect shown = Canvas::InkIn(screen, client, back);
        ::ReleaseDC(edit.m_hWnd, screen);

        // The same text in the same font on a clean canvas at (5, 2). Comparing the two ink
        // rectangles checks position and extent together.
        Canvas expected(client.Size(), font, back);
        SetTextColor(expected.dc, GetSysColor(COLOR_WINDOWTEXT));
        TextOutW(expected.dc, 5, 2, text, static_cast<int>(wcslen(text)));
        EXPECT_EQ(shown, expected.Ink(client, back)) << text;
    }
    testsupport::SaveWindowPng(host.m_hWnd, L"oxctl_tree_edit_shorter");
    edit.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
