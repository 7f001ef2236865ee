// List views and their headers, tabs, the extended combo box and drag
// images: owner drawing through reflection (a header's items reach the
// header's object through the list), sorting, column order, label editing.
#include "framework/tests/wnd_probe.h"

namespace {

// Stands behind the list's header window and records the items it is asked to draw. Its DrawItem
// runs through reflection: the header sends WM_DRAWITEM to the list, its parent, and the list must
// find this object again.
class ProbeHeader : public CHeaderCtrl {
public:
    std::vector<UINT> drawn;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        drawn.push_back(dis->itemID);
        ::FillRect(dis->hDC, &dis->rcItem, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    }
};

class ProbeList : public CListCtrl {
public:
    std::vector<UINT> drawn;
    void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
};

// Answers the list's text callbacks.
class ListHost : public CWnd {
protected:
    afx_msg void OnGetDispInfo(NMHDR* nmhdr, LRESULT*)
    {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(nmhdr);
        // The list may ask for an image or a state alone, so the text is filled in just when the
        // mask requests it. lstrcpynW cuts the text to cchTextMax, terminator included.
        if ((info->item.mask & LVIF_TEXT) != 0)
            lstrcpynW(info->item.pszText, L"called back", info->item.cchTextMax);
    }
    DECLARE_MESSAGE_MAP()
};

// The id 100 has to match the one the tests give their list, or the callback texts go unanswered.
BEGIN_MESSAGE_MAP(ListHost, CWnd)
    ON_NOTIFY(LVN_GETDISPINFOW, 100, &ListHost::OnGetDispInfo)
END_MESSAGE_MAP()

class ListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wndtest::CreateTopLevel(host, L"list host", 420, 300)); }
    void TearDown() override { host.DestroyWindow(); }

    // Needs a list that is already created. A failing ASSERT returns from this helper alone: the
    // test is marked as failed, but its body goes on.
    void AddColumns(CListCtrl& list)
    {
        ASSERT_EQ(0, list.InsertColumn(0, L"Name", LVCFMT_LEFT, 120));
        ASSERT_EQ(1, list.InsertColumn(1, L"Size", LVCFMT_RIGHT, 80));
        ASSERT_EQ(2, list.InsertColumn(2, L"Date", LVCFMT_LEFT, 100));
    }
    ListHost host;
};

TEST_F(ListTest, OwnerDrawnReportReachesTheListAndItsHeader)
{
    ProbeList list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 400, 200), &host, 100));
    AddColumns(list);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(i, list.InsertItem(i, L"row"));

    // The header is the list's child: its owner-drawn items send
    // WM_DRAWITEM to the list, which hands them to the header's object.
    ProbeHeader header;
    ASSERT_TRUE(header.SubclassWindow(list.GetHeaderCtrl()->m_hWnd));
    EXPECT_EQ(&header, list.GetHeaderCtrl());
    EXPECT_EQ(3, header.GetItemCount());
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    ASSERT_TRUE(header.GetItem(1, &item));
    // The format is read first and one bit is added, so the column keeps its right alignment.
    // Items 0 and 2 stay system-drawn, which is why the header must record exactly {1}.
    item.fmt |= HDF_OWNERDRAW;
    ASSERT_TRUE(header.SetItem(1, &item));

    // RDW_ALLCHILDREN takes in the header, which is a window of its own, and RDW_UPDATENOW paints
    // before the call returns. The recorded lists are compared whole, so an item drawn twice would
    // fail as well.
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    testsupport::PumpPending();
    EXPECT_EQ((std::vector<UINT>{1}), header.drawn);
    // The list's own rows come back to it from the host.
    EXPECT_EQ((std::vector<UINT>{0, 1, 2}), list.drawn);
    // The header object is declared after the list and so is destroyed first. Letting go of the
    // window here leaves it to the list.
    header.UnsubclassWindow();
}

// Comparison for SortItems, which passes the items' params. With 2 and 3 it gives -1, so the item
// with param 2 comes first. The data points to the caller's call counter.
int CALLBACK ByParam(LPARAM a, LPARAM b, LPARAM data)
{
    ++*reinterpret_cast<int*>(data);
    return static_cast<int>(a - b);
}

// Comparison for SortItemsEx, which passes row indices instead of params. The texts must be looked
// up, so the data carries the list along.
struct ByTextDescending {
    CListCtrl* list;
    static int CALLBACK Compare(LPARAM a, LPARAM b, LPARAM data)
    {
        const CListCtrl* list = reinterpret_cast<ByTextDescending*>(data)->list;
        // The minus sign reverses the order: "gamma" against "alpha" compares as positive, becomes
        // negative and puts "gamma" first.
        return -list->GetItemText(static_cast<int>(a), 0).Compare(list->GetItemText(static_cast<int>(b), 0));
    }
};

TEST_F(ListTest, SortingColumnOrderTextsAndLabelEditing)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS, CRect(0, 0, 400, 200), &host, 100));
    AddColumns(list);
    const wchar_t* names[] = {L"beta", L"alpha", L"gamma"};
    // Sorting by these gives gamma (1), beta (2), alpha (3), so row i must then hold the value i +
    // 1.
    const LPARAM params[] = {2, 3, 1};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(i, list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, names[i], 0, 0, 0, params[i]));

    int calls = 0;
    ASSERT_TRUE(list.SortItems(&ByParam, reinterpret_cast<DWORD_PTR>(&calls)));
    EXPECT_GT(calls, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<DWORD_PTR>(i + 1), list.GetItemData(i)) << "row " << i;
    ByTextDescending byText{&list};
    ASSERT_TRUE(list.SortItemsEx(&ByTextDescending::Compare, reinterpret_cast<DWORD_PTR>(&byText)));
    EXPECT_STREQ(L"gamma", list.GetItemText(0, 0));
    EXPECT_STREQ(L"alpha", list.GetItemText(2, 0));

    // Each entry is the column shown at that position: Date, Name, Size. The column numbers in
    // other calls keep their meaning, so column 2 below is still Date.
    int order[] = {2, 0, 1};
    ASSERT_TRUE(list.SetColumnOrderArray(3, order));
    int read[3] = {};
    ASSERT_TRUE(list.GetColumnOrderArray(read));  // the count comes from the header
    EXPECT_EQ(2, read[0]);
    EXPECT_EQ(0, read[1]);
    EXPECT_EQ(1, read[2]);

    // Texts of any length come back whole; a callback text is passed on.
    CString longText;
    for (int i = 0; i < 100; ++i)
        longText += L"0123456789";
    ASSERT_TRUE(list.SetItemText(1, 2, longText));
    EXPECT_EQ(1000, list.GetItemText(1, 2).GetLength());
    ASSERT_TRUE(list.SetItemText(1, 1, LPSTR_TEXTCALLBACKW));
    EXPECT_STREQ(L"called back", list.GetItemText(1, 1));
    // Starts non-empty, so the check below shows that a failed read clears the buffer and does not
    // just leave it alone.
    wchar_t buffer[8] = L"x";
    EXPECT_EQ(0, list.GetItemText(5, 0, buffer, 8));  // a row that does not exist
    EXPECT_STREQ(L"", buffer);

    CRect row, cell;
    EXPECT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
    EXPECT_TRUE(list.GetSubItemRect(0, 1, LVIR_LABEL, &cell));
    EXPECT_GT(row.Width(), cell.Width());
    UINT flags = 0;
    // The row is 120 + 80 + 100 = 300 wide. In the display order set above its middle, 150, falls
    // in the Name column, which spans 100 to 220.
    EXPECT_EQ(0, list.HitTest(row.CenterPoint(), &flags));
    EXPECT_NE(0u, flags & LVHT_ONITEM);

    // The list view edits a label only while it has the focus, so the window is activated and the
    // list focused first.
    testsupport::ActivateForTest(host.m_hWnd);
    list.SetFocus();
    CEdit* edit = list.EditLabel(0);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(edit, list.GetEditControl());
    CString editing;
    edit->GetWindowText(editing);
    EXPECT_STREQ(L"gamma", editing);
    list.DestroyWindow();
}

TEST_F(ListTest, TabsAndTheExtendedComboAnswerTheirMessages)
{
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(0, 0, 300, 150), &host, 200));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(i, tabs.InsertItem(i, i == 0 ? L"First" : L"Other"));
    EXPECT_EQ(3, tabs.GetItemCount());
    EXPECT_EQ(0, tabs.SetCurSel(2));  // answers the previous selection
    EXPECT_EQ(2, tabs.GetCurSel());
    CRect tab, inside(0, 0, 300, 150);
    EXPECT_TRUE(tabs.GetItemRect(0, &tab));
    EXPECT_FALSE(tab.IsRectEmpty());
    // FALSE turns the control's window rectangle into the area left for a page, which must begin
    // below the tabs.
    tabs.AdjustRect(FALSE, &inside);
    EXPECT_GE(inside.top, tab.bottom);
    TCHITTESTINFO hit{};
    hit.pt = tab.CenterPoint();
    EXPECT_EQ(0, tabs.HitTest(&hit));
    EXPECT_TRUE(tabs.SetItemState(1, TCIS_HIGHLIGHTED, TCIS_HIGHLIGHTED));
    EXPECT_EQ(static_cast<DWORD>(TCIS_HIGHLIGHTED), tabs.GetItemState(1, TCIS_HIGHLIGHTED));

    CComboBoxEx combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 160, 200, 300), &host, 201));
    EXPECT_TRUE(combo.IsKindOf(RUNTIME_CLASS(CComboBox)));
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT;
    for (int i = 0; i < 2; ++i) {
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(i == 0 ? L"one" : L"two");
        ASSERT_EQ(i, combo.InsertItem(&item));
    }
    EXPECT_EQ(1, combo.SetCurSel(1));
    EXPECT_EQ(1, combo.GetCurSel());
    CComboBox* inner = combo.GetComboBoxCtrl();
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(2, inner->GetCount());
    EXPECT_EQ(nullptr, combo.GetEditCtrl());  // a drop-down list has no edit
}

TEST_F(ListTest, DragImageOfATreeItemFollowsTheDrag)
{
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE, CRect(0, 0, 200, 200), &host, 300));
    // Wine's tree makes drag images only with a normal image list.
    CImageList icons;
    ASSERT_TRUE(icons.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1));
    icons.Add(::LoadIconW(nullptr, IDI_APPLICATION));
    tree.SetImageList(&icons, TVSIL_NORMAL);
    const HTREEITEM item = tree.InsertItem(L"dragged", 0, 0);
    // A new list the caller owns. (Wine's tree leaves it without an image,
    // so the drag below uses the icons.)
    CImageList* image = tree.CreateDragImage(item);
    ASSERT_NE(nullptr, image);
    delete image;

    EXPECT_EQ(nullptr, CImageList::GetDragImage(nullptr, nullptr));
    ASSERT_TRUE(icons.BeginDrag(0, CPoint(2, 3)));
    EXPECT_TRUE(CImageList::DragEnter(&host, CPoint(10, 20)));
    EXPECT_TRUE(CImageList::DragMove(CPoint(30, 40)));
    CPoint at, hotSpot;
    EXPECT_NE(nullptr, CImageList::GetDragImage(&at, &hotSpot));
    // The position is that of the last DragMove, not the (10, 20) given to DragEnter.
    EXPECT_EQ(CPoint(30, 40), at);
    EXPECT_EQ(CPoint(2, 3), hotSpot);
    EXPECT_TRUE(CImageList::DragShowNolock(FALSE));
    EXPECT_TRUE(CImageList::DragLeave(&host));
    CImageList::EndDrag();
    EXPECT_EQ(nullptr, CImageList::GetDragImage(nullptr, nullptr));
}

}  // namespace
