// The bitmap button's clicks and notices, and the extended list box's
// most-recently-used group, in real windows.
#include "oxctl/edit/OXListBoxEx.h"
#include "oxctl/edit/tests/OxTestHost.h"

#include <gtest/gtest.h>

namespace {

using oxtest::TestHost;

const UINT kButtonId = 801;

// Counts the virtual handlers, which tells a notice answered by the parent from one the button
// handles itself.
class CountingButton : public COXBitmapButton {
public:
    int dropDowns = 0;
    int toggles = 0;
    void OnDropDown() override { ++dropDowns; }
    void OnToggle() override { ++toggles; }
};

// SendMessage returns after the handling, so the results can be checked at once. The point (5, 5)
// lies inside the button; a release outside it would make no click.
void Click(CWnd& button)
{
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// The host is declared before the button and so is destroyed after it: the parent outlives its
// child.
struct ButtonFixture {
    TestHost host;
    CountingButton button;
    bool Make(DWORD attrib)
    {
        if (!host.Open())
            return false;
        // The attributes are set before the window exists, so the button is created with them
        // already in place.
        button.ChangeAttrib(attrib, FALSE);
        return button.Create(L"Profile\nChoose a profile", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 170, 40),
                             &host, kButtonId) != FALSE;
    }
};

TEST(OXBitmapButtonWindow, DropDownClickNotifiesAndReturnsToItsState)
{
    ButtonFixture f;
    ASSERT_TRUE(f.Make(OXBB_DROPDOWN));
    // Make does not pass BS_OWNERDRAW; the button must add it during creation.
    EXPECT_NE(0u, f.button.GetStyle() & BS_OWNERDRAW);
    EXPECT_STREQ(L"Profile", f.button.GetButtonText());

    // A parent that leaves the notice alone: the button's own OnDropDown.
    Click(f.button);
    EXPECT_EQ(1, f.host.NotifyCount(kButtonId, BitmapButtonDropDown));
    EXPECT_EQ(1, f.host.CommandCount(kButtonId, BN_CLICKED));
    EXPECT_EQ(1, f.button.dropDowns);
    EXPECT_FALSE(f.button.IsChecked());

    // A parent that handles it: no OnDropDown; the state is as before.
    f.host.answers[BitmapButtonDropDown] = 1;
    Click(f.button);
    EXPECT_EQ(2, f.host.NotifyCount(kButtonId, BitmapButtonDropDown));
    EXPECT_EQ(1, f.button.dropDowns);
    // The unchecked state must return on this path too, where OnDropDown is never reached. A
    // drop-down click also sends no toggle notice, as the last check shows.
    EXPECT_FALSE(f.button.IsChecked());
    EXPECT_EQ(0, f.host.NotifyCount(kButtonId, BitmapButtonToggle));
}

TEST(OXBitmapButtonWindow, EnterThroughTheDialogLeavesTheDropDownUnchecked)
{
    ButtonFixture f;
    ASSERT_TRUE(f.Make(OXBB_DROPDOWN));
    f.host.answers[BitmapButtonDropDown] = 1;
    f.button.SetFocus();
    // The dialog manager turns Enter into BN_CLICKED without the button's
    // own key handling.
    f.host.SendMessage(WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(f.button.m_hWnd));
    EXPECT_EQ(1, f.host.NotifyCount(kButtonId, BitmapButtonDropDown));
    EXPECT_FALSE(f.button.IsChecked());
}

TEST(OXBitmapButtonWindow, ToggleClicksNotifyAndWalkTheStates)
{
    ButtonFixture f;
    ASSERT_TRUE(f.Make(OXBB_TOGGLE | OXBB_THREESTATE));
    Click(f.button);
    EXPECT_EQ(OXBB_STATE_CHECKED, f.button.GetState());
    Click(f.button);
    EXPECT_EQ(OXBB_STATE_CHECKED | OXBB_STATE_INDETERMINATE, f.button.GetState());
    Click(f.button);
    EXPECT_EQ(0u, f.button.GetState());
    // Each of the three clicks gives one notice, one OnToggle and one BN_CLICKED, including the
    // click that leads back to unchecked.
    EXPECT_EQ(3, f.host.NotifyCount(kButtonId, BitmapButtonToggle));
    EXPECT_EQ(3, f.button.toggles);
    EXPECT_EQ(3, f.host.CommandCount(kButtonId, BN_CLICKED));

    // A double click acts as a second press.
    f.button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    f.button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    f.button.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    f.button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // The three notices from above plus two: one for the first press and release, one for the
    // double click and its release. Without its own handling of WM_LBUTTONDBLCLK, a quick second
    // click would be lost.
    EXPECT_EQ(5, f.host.NotifyCount(kButtonId, BitmapButtonToggle));
}

TEST(OXBitmapButtonWindow, TooltipFollowsTheWindowText)
{
    ButtonFixture f;
    ASSERT_TRUE(f.Make(0));
    ASSERT_TRUE(f.button.EnableToolTip(TRUE));
    COXToolTipCtrl* tip = f.button.GetToolTip();
    // The tool must exist before the next line reads its text through the pointer.
    ASSERT_NE(nullptr, tip->FindTool(f.button.m_hWnd, 1000));
    EXPECT_STREQ(L"Choose a profile", tip->FindTool(f.button.m_hWnd, 1000)->strText);
    f.button.SetWindowText(L"Profile");  // no tooltip part: no tool
    EXPECT_EQ(nullptr, tip->FindTool(f.button.m_hWnd, 1000));
    // Giving the window text a second part again must register the tool anew, since the text
    // before it had removed the tool.
    f.button.SetWindowText(L"Profile\nAnother");
    EXPECT_STREQ(L"Another", tip->FindTool(f.button.m_hWnd, 1000)->strText);
    EXPECT_TRUE(f.button.EnableToolTip(FALSE));
    EXPECT_FALSE(f.button.HasToolTip());

    // Outside look-only mode EnableLook is EnableWindow.
    EXPECT_TRUE(f.button.EnableLook(FALSE));
    EXPECT_FALSE(f.button.IsWindowEnabled());
    EXPECT_FALSE(f.button.IsLookEnabled());
    EXPECT_FALSE(f.button.EnableLook(TRUE));
    EXPECT_TRUE(f.button.IsLookEnabled());
}

TEST(OXBitmapButtonWindow, HotButtonLetsGoOfTheMouseWhenDisabled)
{
    ButtonFixture f;
    ASSERT_TRUE(f.Make(0));
    f.button.SetHotTrackLook(TRUE);
    CRect window;
    f.button.GetWindowRect(&window);
    ::SetCursorPos(window.left + 5, window.top + 5);
    // A sent WM_MOUSEMOVE does not move the cursor, so the real one is placed over the button
    // first; otherwise a check of the cursor position would find it elsewhere.
    f.button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(f.button.IsHot());
    EXPECT_EQ(f.button.m_hWnd, ::GetCapture());
    // A disabled window gets no more mouse input that could end the hot state, so disabling must
    // clear it and release the capture itself. A capture left behind would keep the mouse from the
    // other windows of the thread.
    f.button.EnableWindow(FALSE);
    EXPECT_FALSE(f.button.IsHot());
    EXPECT_NE(f.button.m_hWnd, ::GetCapture());
}

// ---------------------------------------------------------------------------
// Extended list box

struct ListFixture {
    TestHost host;
    COXListBoxEx list;
    bool Make(int items)
    {
        if (!host.Open())
            return false;
        // There is no LBS_SORT, so the items stand in the order they were added and "Item 3"
        // starts at index 3. The tests rely on this.
        if (!list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY,
                         CRect(10, 10, 200, 250), &host, 810))
            return false;
        for (int i = 0; i < items; ++i) {
            CString text;
            text.Format(L"Item %d", i);
            list.AddString(text);
        }
        return true;
    }
    CString Text(int index) const
    {
        CString text;
        list.GetText(index, text);
        return text;
    }
    CString Group() const
    {
        CString group;
        // GetLastItemInMRU is an index, not a count, so the loop includes it. The group occupies
        // the list's first positions, and joining the texts checks members and order in one
        // comparison.
        for (int i = 0; i <= list.GetLastItemInMRU(); ++i)
            group += Text(i) + L";";
        return group;
    }
};

TEST(OXListBoxExWindow, FullGroupTakesANewItemOnlyWhenDroppingIsAllowed)
{
    ListFixture f;
    ASSERT_TRUE(f.Make(9));
    EXPECT_NE(0u, f.list.GetStyle() & LBS_OWNERDRAWVARIABLE);
    f.list.SetMaxMRU(6);
    for (int i = 0; i < 6; ++i) {
        // Item i stands after the group of i items.
        ASSERT_EQ(0, f.list.MoveItemToMRU(i, 0, FALSE)) << i;
    }
    EXPECT_STREQ(L"Item 5;Item 4;Item 3;Item 2;Item 1;Item 0;", f.Group());
    // With six of six places taken and dropping not allowed, the move returns -1 and changes
    // nothing, so index 7 still holds Item 7 for the next attempt.
    EXPECT_EQ(-1, f.list.MoveItemToMRU(7, 0, FALSE));
    EXPECT_STREQ(L"Item 5;Item 4;Item 3;Item 2;Item 1;Item 0;", f.Group());
    // Now the last member, Item 0, leaves the group to make room. It stays in the list, which is
    // why the count remains 9.
    EXPECT_EQ(0, f.list.MoveItemToMRU(7, 0, TRUE));
    EXPECT_STREQ(L"Item 7;Item 5;Item 4;Item 3;Item 2;Item 1;", f.Group());
    EXPECT_EQ(9, f.list.GetCount());
    EXPECT_EQ(5, f.list.GetLastItemInMRU());
    // The records follow their items: the group positions are in order.
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(i, f.list.GetItemRecord(i)->nMRUPos);
    // An item outside the group carries position -1; this is the first one behind the six members.
    EXPECT_EQ(-1, f.list.GetItemRecord(6)->nMRUPos);
}

TEST(OXListBoxExWindow, ShrinkingAndDeletingKeepTheGroupTogether)
{
    ListFixture f;
    ASSERT_TRUE(f.Make(6));
    // With -1 the group takes all four items added below.
    f.list.SetMaxMRU(-1);
    for (int i = 0; i < 4; ++i)
        f.list.MoveItemToMRU(i, i, FALSE);
    EXPECT_STREQ(L"Item 0;Item 1;Item 2;Item 3;", f.Group());
    // Shrinking cuts the group from its end: Items 2 and 3 lose their membership but remain among
    // the six list items.
    f.list.SetMaxMRU(2);
    EXPECT_STREQ(L"Item 0;Item 1;", f.Group());
    EXPECT_EQ(6, f.list.GetCount());

    f.list.SetMaxMRU(4);
    // Moves change the indexes, so the item is looked up by its text; -1 starts the search at the
    // top. Raising the limit to 4 did not bring Items 2 and 3 back, so position 2 is the next free
    // place.
    f.list.MoveItemToMRU(f.list.FindStringExact(-1, L"Item 5"), 2, FALSE);
    EXPECT_STREQ(L"Item 0;Item 1;Item 5;", f.Group());
    f.list.DeleteString(1);  // inside the group: the gap closes
    EXPECT_STREQ(L"Item 0;Item 5;", f.Group());
    // Item 5 moved up from position 2, and its record must be renumbered along with it.
    EXPECT_EQ(1, f.list.GetItemRecord(1)->nMRUPos);
    EXPECT_EQ(5, f.list.GetCount());
}

TEST(OXListBoxExWindow, GroupSurvivesTheProfileWithAMissingName)
{
    oxtest::SandboxApp app(L"MovaltoOxEditTests\\ListBox");
    {
        ListFixture f;
        ASSERT_TRUE(f.Make(6));
        f.list.SetMaxMRU(6);
        f.list.MoveItemToMRU(4, 0, FALSE);
        // Moving Item 4 to the front shifted Items 0 to 3 down by one: Item 2 is now at index 3,
        // hence the search by text.
        f.list.MoveItemToMRU(f.list.FindStringExact(-1, L"Item 2"), 1, FALSE);
        f.list.MoveItemToMRU(f.list.FindStringExact(-1, L"Item 0"), 2, FALSE);
        EXPECT_STREQ(L"Item 4;Item 2;Item 0;", f.Group());
        EXPECT_TRUE(f.list.SaveMRU(L"Test"));
    }
    EXPECT_EQ(3u, app.App().GetProfileInt(L"Test", L"MRU_Count", 0));
    // Entries are numbered from 0, so entry 1 is the second member. The item's text is stored, not
    // its index, which lets a list with other contents find its items again.
    EXPECT_STREQ(L"Item 2", app.App().GetProfileString(L"Test", L"MRU_Entry_1"));

    ListFixture f;
    ASSERT_TRUE(f.Make(6));
    f.list.DeleteString(2);  // "Item 2" is gone
    EXPECT_TRUE(f.list.LoadMRU(L"Test"));
    // This list was never given a limit by the test; after loading it has the 6 of the saved one.
    EXPECT_EQ(6, f.list.GetMaxMRU());
    // The entry without a matching item is skipped and the next one closes up, so Item 0 takes
    // position 1 instead of 2.
    EXPECT_STREQ(L"Item 4;Item 0;", f.Group());

    // SetItemInfo for every item, and past the end.
    EXPECT_TRUE(f.list.SetItemInfo(-1, OXLBI_INDENT, nullptr, 0, 0, L"", -1, 8, 0, 0));
    EXPECT_EQ(8, f.list.GetItemRecord(4)->nIndent);
    EXPECT_FALSE(f.list.SetItemInfo(f.list.GetCount(), OXLBI_INDENT, nullptr, 0, 0, L"", -1, 8, 0, 0));
}

}  // namespace
