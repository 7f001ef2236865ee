// The item tree without a window: links, walks, the expand state machine and
// the row work it causes (against a fake row store), sorting and sorted inserts.
#include "oxctl/tree/OXTreeItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

namespace {

// Rows as a plain list of items, as the list view would hold them.
struct FakeRows : COXTreeRows {
    // Plain pointers that do not own the items; a row's number is its index in this vector.
    std::vector<COXTreeItem*> rows;
    // Answers -1 for an item that has no row. Each lookup scans the whole list, which is fine for
    // the handful of rows here.
    int FindItemRow(const COXTreeItem* item) override
    {
        auto it = std::find(rows.begin(), rows.end(), item);
        return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    }
    // A row equal to the current size is accepted and appends; anything past that, or negative, is
    // refused and leaves the list as it was.
    BOOL InsertItemRow(COXTreeItem* item, int row) override
    {
        if (row < 0 || row > static_cast<int>(rows.size()))
            return FALSE;
        rows.insert(rows.begin() + row, item);
        return TRUE;
    }
    BOOL DeleteItemRow(int row) override
    {
        // Unlike the insert, a row equal to the size is refused here, since no item stands there
        // to erase.
        if (row < 0 || row >= static_cast<int>(rows.size()))
            return FALSE;
        rows.erase(rows.begin() + row);
        return TRUE;
    }
};

// A callback label is a marker value and not a readable string, so it must be tested for before
// the text is turned into a wstring. Null and callback labels both print as "?".
std::wstring Label(const COXTreeItem* item)
{
    return item->GetLabel() == nullptr || item->IsLabelCallback() ? L"?" : item->GetLabel();
}

std::wstring Join(const std::vector<COXTreeItem*>& items)
{
    std::wstring out;
    for (auto* item : items)
        out += (out.empty() ? L"" : L" ") + Label(item);
    return out;
}

// Reads one level through the forward links only, so hidden children are listed too and the
// backward links stay unchecked.
std::wstring Children(const COXTreeItem* parent)
{
    std::vector<COXTreeItem*> items;
    for (COXTreeItem* c = parent->m_firstChild; c != nullptr; c = c->m_next)
        items.push_back(c);
    return Join(items);
}

// The shown items in pre-order: what the rows must always be.
std::wstring ShownPreOrder(COXTreeItem* root)
{
    std::vector<COXTreeItem*> items;
    // Starting from the root's successor leaves the root itself out. The walk also enters
    // collapsed branches, so IsShown has to filter each item.
    for (COXTreeItem* i = root->GetNextInOrder(); i != nullptr; i = i->GetNextInOrder())
        if (i->IsShown())
            items.push_back(i);
    return Join(items);
}

struct Tree {
    COXTreeItem root;
    FakeRows rows;
    Tree()
    {
        // The root has no row of its own, but it must stand expanded for its direct children to
        // count as shown.
        root.m_expanded = TRUE;
        root.m_expandedOnce = TRUE;
    }
    COXTreeItem* Add(COXTreeItem* parent, const wchar_t* text, HTREEITEM after = TVI_LAST)
    {
        // Items come from the heap and are linked under the parent at once. A test deletes one
        // itself only after Unlink has taken it out.
        auto* item = new COXTreeItem(text);
        parent->AddChild(item, after);
        // The child count is kept by hand next to the link, because NeedsButton looks at it as
        // well as at the real children.
        ++parent->m_item.cChildren;
        return item;
    }
};

TEST(COXTreeItem, AddChildLinksByPositionAndIgnoresItOnTheFirstChild)
{
    Tree t;
    COXTreeItem* b = t.Add(&t.root, L"b", TVI_FIRST);  // empty list: position ignored
    t.Add(&t.root, L"d");
    t.Add(&t.root, L"a", TVI_FIRST);
    t.Add(&t.root, L"c", b->Handle());
    // A null position appends like TVI_LAST. The list grows as b, b d, a b d, a b c d, a b c d e.
    t.Add(&t.root, L"e", nullptr);
    EXPECT_EQ(Children(&t.root), L"a b c d e");
    // The backward links agree.
    std::wstring back;
    for (COXTreeItem* c = t.root.GetLastChild(); c != nullptr; c = c->m_prev)
        back += Label(c);
    EXPECT_EQ(back, L"edcba");
    EXPECT_EQ(t.root.GetChildCount(), 5);
    EXPECT_EQ(b->GetLevel(), 1);

    COXTreeItem* a = t.root.m_firstChild;
    // Unlink returns the sibling that followed, clears the parent link and leaves the item for the
    // caller to delete.
    EXPECT_EQ(a->Unlink(), b);
    EXPECT_EQ(t.root.m_firstChild, b);
    EXPECT_EQ(a->m_parent, nullptr);
    delete a;
    COXTreeItem* c = b->m_next;
    // The macro takes b->m_next by reference and compares after the call, so it sees the relinked
    // neighbour d and not c.
    EXPECT_EQ(c->Unlink(), b->m_next);
    delete c;
    EXPECT_EQ(Children(&t.root), L"b d e");
}

TEST(COXTreeItem, PreOrderWalksBothWays)
{
    Tree t;
    COXTreeItem* a = t.Add(&t.root, L"a");
    COXTreeItem* a1 = t.Add(a, L"a1");
    t.Add(a1, L"a11");
    t.Add(a1, L"a12");
    t.Add(a, L"a2");
    COXTreeItem* b = t.Add(&t.root, L"b");
    t.Add(b, L"b1");
    std::vector<COXTreeItem*> forward;
    for (COXTreeItem* i = t.root.GetNextInOrder(); i != nullptr; i = i->GetNextInOrder())
        forward.push_back(i);
    EXPECT_EQ(Join(forward), L"a a1 a11 a12 a2 b b1");
    std::vector<COXTreeItem*> backward;
    // The root ends this walk because it precedes a but is not in the forward list. Inserting at
    // the front turns the backward order round, so the two vectors compare directly.
    for (COXTreeItem* i = forward.back(); i != &t.root; i = i->GetPrevInOrder())
        backward.insert(backward.begin(), i);
    EXPECT_EQ(backward, forward);
    // This is a12. Levels are 1 for the root's direct children, so a is 1, a1 is 2 and a12 is 3.
    EXPECT_EQ(a1->m_firstChild->m_next->GetLevel(), 3);
    EXPECT_TRUE(a->IsSelfOrAncestorOf(a1->m_firstChild));
    EXPECT_FALSE(a1->IsSelfOrAncestorOf(a));
}

TEST(COXTreeItem, ExpandCodesKeepRowsEqualToTheShownItems)
{
    Tree t;
    COXTreeItem* a = t.Add(&t.root, L"a");
    COXTreeItem* a1 = t.Add(a, L"a1");
    t.Add(a1, L"a11");
    t.Add(a, L"a2");
    COXTreeItem* b = t.Add(&t.root, L"b");
    t.Add(b, L"b1");
    t.root.InsertChildRows(t.rows, 0);
    ASSERT_EQ(Join(t.rows.rows), L"a b");

    // One call and the state expected after it; expanded is the flag of the item named in the
    // step.
    struct Step {
        COXTreeItem* item;
        UINT code;
        BOOL answer;
        const wchar_t* rows;
        BOOL expanded;
    };
    // The steps build on each other, so their order matters. Collapsing a takes out the rows of
    // a1, a11 and a2 but leaves a1's own flag set, which is why the later toggle brings a11 back
    // as well. Refused codes answer FALSE and change nothing, while a request that is already met
    // answers TRUE.
    const Step steps[] = {
        {a, TVE_EXPAND, TRUE, L"a a1 a2 b", TRUE},
        {a, TVE_EXPAND, TRUE, L"a a1 a2 b", TRUE},  // already expanded: nothing
        {a1, TVE_TOGGLE, TRUE, L"a a1 a11 a2 b", TRUE},
        {a, TVE_COLLAPSE, TRUE, L"a b", FALSE},
        {a, TVE_COLLAPSE, TRUE, L"a b", FALSE},
        {a, TVE_TOGGLE, TRUE, L"a a1 a11 a2 b", TRUE},  // a1 stayed expanded
        {a, 0, FALSE, L"a a1 a11 a2 b", TRUE},
        {a, TVE_EXPAND | TVE_EXPANDPARTIAL, FALSE, L"a a1 a11 a2 b", TRUE},
        {b, TVE_EXPAND, TRUE, L"a a1 a11 a2 b b1", TRUE},
        {a1, TVE_COLLAPSERESET, TRUE, L"a a1 a2 b b1", FALSE},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(Label(s.item) + L" code " + std::to_wstring(s.code));
        EXPECT_EQ(s.item->Expand(s.code, t.rows), s.answer);
        EXPECT_EQ(Join(t.rows.rows), s.rows);
        // The literal list pins the exact result; this second check ties the rows to the tree's
        // own idea of what is shown.
        EXPECT_EQ(Join(t.rows.rows), ShownPreOrder(&t.root));
        EXPECT_EQ(s.item->m_expanded, s.expanded);
    }
    // The reset emptied the children and the count: no button any more.
    EXPECT_EQ(a1->m_firstChild, nullptr);
    EXPECT_EQ(a1->m_item.cChildren, 0);
    EXPECT_FALSE(a1->m_expandedOnce);
    EXPECT_FALSE(a1->NeedsButton());
    // Resetting a1 does not reach up to its parent.
    EXPECT_TRUE(a->m_expandedOnce);
}

TEST(COXTreeItem, ExpandingUnderCollapsedAncestorsBringsEveryLevelIn)
{
    Tree t;
    COXTreeItem* a = t.Add(&t.root, L"a");
    COXTreeItem* a1 = t.Add(a, L"a1");
    COXTreeItem* a11 = t.Add(a1, L"a11");
    t.Add(a11, L"a111");
    t.Add(&t.root, L"b");
    t.root.InsertChildRows(t.rows, 0);
    // Both ancestors are still collapsed here. One call expands a and a1 too, and puts four levels
    // of rows in order before b.
    EXPECT_TRUE(a11->Expand(TVE_EXPAND, t.rows));
    EXPECT_TRUE(a1->m_expanded);
    EXPECT_TRUE(a->m_expanded);
    EXPECT_EQ(Join(t.rows.rows), L"a a1 a11 a111 b");

    // Collapsing an item that is not shown changes no rows.
    EXPECT_TRUE(a->Expand(TVE_COLLAPSE, t.rows));
    EXPECT_TRUE(a11->Expand(TVE_COLLAPSE, t.rows));
    EXPECT_EQ(Join(t.rows.rows), L"a b");
    EXPECT_EQ(Join(t.rows.rows), ShownPreOrder(&t.root));
}

TEST(COXTreeItem, HiddenItemsHaveNoRowsAndNoButtonOfTheirOwn)
{
    Tree t;
    COXTreeItem* a = t.Add(&t.root, L"a");
    COXTreeItem* a1 = t.Add(a, L"a1");
    COXTreeItem* a2 = t.Add(a, L"a2");
    // SetHidden is given no row store, so the hiding is done before any rows are inserted.
    a1->SetHidden(TRUE);
    EXPECT_TRUE(a1->IsHidden());
    EXPECT_FALSE(a1->IsLastVisibleSibling());
    EXPECT_TRUE(a2->IsLastVisibleSibling());
    a2->SetHidden(TRUE);
    // Only the siblings that follow count, not whether the item itself is hidden: with a2 hidden
    // too, nothing visible comes after a1.
    EXPECT_TRUE(a1->IsLastVisibleSibling());
    // With the count at zero the button depends on the children alone: none while both are hidden,
    // one again once a2 is visible.
    a->m_item.cChildren = 0;
    EXPECT_FALSE(a->NeedsButton());
    a2->SetHidden(FALSE);
    EXPECT_TRUE(a->NeedsButton());
    t.root.InsertChildRows(t.rows, 0);
    a->Expand(TVE_EXPAND, t.rows);
    EXPECT_EQ(Join(t.rows.rows), L"a a2");
    // The parent is expanded, so being hidden is the only thing that keeps a1 from being shown.
    EXPECT_FALSE(a1->IsShown());
    EXPECT_FALSE(a2->HasCollapsedAncestor());
}

int CALLBACK ByValue(LPARAM a, LPARAM b, LPARAM)
{
    return static_cast<int>(a / 10) - static_cast<int>(b / 10);  // tens only: equal keys exist
}

TEST(COXTreeItem, SortsStablyByCallbackTextAndColumn)
{
    // The locale is process-wide, so it is set here to make the expected text order independent of
    // the machine.
    setlocale(LC_COLLATE, "C");
    Tree t;
    const struct {
        const wchar_t* text;
        LPARAM value;
        const wchar_t* cell;
    } items[] = {{L"d", 31, L"2"}, {L"b", 12, L"3"}, {L"c", 35, L"1"}, {L"a", 17, L"4"}};
    for (const auto& i : items) {
        COXTreeItem* item = t.Add(&t.root, i.text);
        item->m_item.lParam = i.value;
        item->SetSubItemText(i.cell, 1);
    }
    // Taken before any sort, while d is still first. Sorting moves the item but the pointer stays
    // good.
    COXTreeItem* d = t.root.m_firstChild;
    t.Add(d, L"z");
    t.Add(d, L"y");

    // The second argument keeps the sort to this level, the third asks for ascending order.
    EXPECT_TRUE(t.root.SortChildren(0, TRUE, TRUE, ByValue, 0));
    EXPECT_EQ(Children(&t.root), L"b a d c");  // 12,17 then 31,35: equal tens keep their order
    EXPECT_EQ(Children(d), L"z y");            // this level only
    // Descending does not reverse ties: from b a d c the thirties move ahead as d c, and the tens
    // follow as b a.
    EXPECT_TRUE(t.root.SortChildren(0, TRUE, FALSE, ByValue, 0));
    EXPECT_EQ(Children(&t.root), L"d c b a");
    // With the second argument FALSE the sort goes down into d's children as well.
    EXPECT_TRUE(t.root.SortChildren(0, FALSE, TRUE, nullptr, 0));
    EXPECT_EQ(Children(&t.root), L"a b c d");
    EXPECT_EQ(Children(d), L"y z");
    EXPECT_TRUE(t.root.SortChildren(1, TRUE, FALSE, nullptr, 0));
    EXPECT_EQ(Children(&t.root), L"a b d c");  // by column 1, descending
    EXPECT_EQ(t.root.m_firstChild->m_prev, nullptr);
    EXPECT_EQ(t.root.GetLastChild()->m_next, nullptr);

    // A callback label is never exchanged by a text sort.
    COXTreeItem* cb = t.Add(&t.root, LPSTR_TEXTCALLBACK, TVI_FIRST);
    EXPECT_TRUE(cb->IsLabelCallback());
    t.root.SortChildren(0, TRUE, TRUE, nullptr, 0);
    EXPECT_EQ(t.root.m_firstChild, cb);
    EXPECT_FALSE(COXTreeItem::CompareWithNext(cb, 0, FALSE));
}

TEST(COXTreeItem, SortedInsertPositionsFollowTheCollation)
{
    setlocale(LC_COLLATE, "C");
    Tree t;
    // The answer is a position that AddChild accepts: the sibling to insert after, or TVI_FIRST.
    EXPECT_EQ(t.root.FindSortedInsertPosition(L"m", TRUE), TVI_FIRST);
    COXTreeItem* b = t.Add(&t.root, L"b");
    COXTreeItem* d = t.Add(&t.root, L"d");
    // Under the root too (its label is null), and an empty text goes first.
    EXPECT_EQ(t.root.FindSortedInsertPosition(L"c", TRUE), b->Handle());
    EXPECT_EQ(t.root.FindSortedInsertPosition(L"e", TRUE), d->Handle());
    EXPECT_EQ(t.root.FindSortedInsertPosition(L"a", TRUE), TVI_FIRST);
    EXPECT_EQ(t.root.FindSortedInsertPosition(L"b", TRUE), TVI_FIRST);  // equal goes before
    EXPECT_EQ(t.root.FindSortedInsertPosition(L"", TRUE), TVI_FIRST);
    EXPECT_EQ(t.root.FindSortedInsertPosition(nullptr, TRUE), TVI_FIRST);
    // Descending: siblings d b; "c" goes after d.
    t.root.SortChildren(0, TRUE, FALSE, nullptr, 0);
    EXPECT_EQ(t.root.FindSortedInsertPosition(L"c", FALSE), d->Handle());
    EXPECT_EQ(t.root.FindSortedInsertPosition(L"e", FALSE), TVI_FIRST);
}

TEST(COXTreeItem, CellsAnswerPerColumn)
{
    COXTreeItem item(L"label");
    EXPECT_EQ(item.m_item.mask, UINT(TVIF_TEXT | TVIF_HANDLE));
    EXPECT_EQ(item.m_item.hItem, item.Handle());
    EXPECT_EQ(item.GetItemImage(0, TRUE), -1);
    // Column 0 is the item's own label and not a cell, so SetSubItem refuses it. Negative columns
    // are refused too.
    EXPECT_FALSE(item.SetSubItem(0, COXTreeItem::SUB_TEXT, L"x", 0, nullptr, 0, 0));
    EXPECT_FALSE(item.SetSubItemText(L"x", -1));

    // An image stored without its flag is not an image.
    ASSERT_TRUE(item.SetSubItem(2, COXTreeItem::SUB_TEXT_COLOR, nullptr, 0, nullptr, RGB(1, 2, 3), 0));
    item.FindSubItem(2)->m_image = 7;
    EXPECT_EQ(item.GetSubItemImage(2), -1);
    // Only the flagged parts are written. The colour argument 0 is ignored here, so the colour set
    // earlier survives in the same cell.
    EXPECT_TRUE(item.SetSubItem(2, COXTreeItem::SUB_IMAGE | COXTreeItem::SUB_TEXT, L"two", 4, nullptr, 0, 0));
    EXPECT_EQ(item.GetSubItemImage(2), 4);
    EXPECT_EQ(item.GetItemImage(2, FALSE), 4);
    EXPECT_STREQ(static_cast<LPCWSTR>(item.GetSubItemText(2)), L"two");
    EXPECT_TRUE(item.HasTextColor(2));
    EXPECT_EQ(item.GetTextColor(2), RGB(1, 2, 3));
    EXPECT_FALSE(item.HasTextColor(0));
    // Column 3 has no cell, and the getters fall back to defaults instead of creating one.
    EXPECT_EQ(item.GetSubItemImage(3), -1);
    EXPECT_EQ(item.GetDrawFormat(3), UINT(DT_END_ELLIPSIS));
    EXPECT_EQ(item.GetFont(2), nullptr);

    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, L"Tahoma"));
    EXPECT_TRUE(item.SetSubItem(1, COXTreeItem::SUB_FONT, nullptr, 0, &font, 0, 0));
    EXPECT_TRUE(item.HasFont(1));
    ASSERT_NE(item.GetFont(1), nullptr);
    // The local font is destroyed before the item, being declared later, so sharing its handle
    // would leave the item with a dead one.
    EXPECT_NE(item.GetFont(1)->m_hObject, font.m_hObject);  // its own copy

    // Edit lists: a mode above 3 keeps the old mode but still replaces the list.
    CStringArray list;
    list.Add(L"one");
    list.Add(L"two");
    item.SetEditList(OXTREE_EDIT_LIST, list, 2);
    EXPECT_EQ(item.GetEditMode(2), OXTREE_EDIT_LIST);
    CStringArray other;
    other.Add(L"three");
    item.SetEditList(4, other, 2);
    EXPECT_EQ(item.GetEditMode(2), OXTREE_EDIT_LIST);
    // The old list had two entries; one entry shows that it was replaced and not added to.
    ASSERT_EQ(item.GetEditList(2)->GetSize(), 1);
    item.SetEditList(OXTREE_EDIT_NONE, list, 5);  // no such cell: nothing
    EXPECT_EQ(item.FindSubItem(5), nullptr);
    item.SetEditList(OXTREE_EDIT_DATE, list, 0);
    EXPECT_EQ(item.GetEditMode(0), OXTREE_EDIT_DATE);

    // The argument points into the label being replaced, so the text must be copied before the old
    // buffer is released.
    item.SetLabel(item.GetLabel());  // from its own text
    EXPECT_STREQ(item.GetLabel(), L"label");
}

}  // namespace
