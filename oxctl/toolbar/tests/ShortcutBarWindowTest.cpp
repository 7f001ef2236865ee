// The shortcut bar in windows: the list's layout, scroll buttons, hot
// tracking and drag threshold; renaming headers and items; the animated
// expansion, header drag, context menu and hover expansion; item drops;
// the notices the owner hears, in order.
#include "oxctl/toolbar/tests/ShortcutBarTestFixture.h"

#include <gtest/gtest.h>

using namespace shortcuttest;

namespace {

// Without a code the tests use the result as the whole row; LVIR_ICON and LVIR_LABEL pick out its
// parts. The rectangle is in the list's client coordinates.
CRect Row(COXSHBListCtrl& list, int item, int code = -1)
{
    CRect r;
    list.GetItemRect(item, &r, code);
    return r;
}

// A data object with the given bytes in the item format (or as text only).
struct DragData {
    // On the heap and owned by this struct; the destructor deletes it once the data object has let
    // go of it.
    COleDataSource* source = new COleDataSource;
    COleDataObject object;
    explicit DragData(const std::vector<BYTE>& bytes, CLIPFORMAT format = OXShortcutItemFormat())
    {
        // An empty vector still gets one byte, because GlobalAlloc with size 0 returns a discarded
        // block without memory.
        HGLOBAL global = ::GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
        if (!bytes.empty())
            memcpy(::GlobalLock(global), bytes.data(), bytes.size());
        ::GlobalUnlock(global);
        // The data source owns the block from here on, so it is not freed in this struct.
        source->CacheGlobalData(format, global);
        object.Attach(source->GetInterface(TRUE));
    }
    ~DragData()
    {
        // The reference goes first, while the source it points into still exists.
        object.Release();
        delete source;
    }
};

// Builds the record the list's drop handlers take, with the point in client coordinates of `wnd`.
// The handlers answer in lResult; dropEffect starts at 0, so a test sets it before calling OnDrop.
OleDropTargetInfo Over(CWnd* wnd, COleDataObject* object, CPoint point, DWORD keys = 0)
{
    OleDropTargetInfo info{};
    info.pWnd = wnd;
    info.pDataObject = object;
    info.dwKeyState = keys;
    info.x = point.x;
    info.y = point.y;
    return info;
}

}  // namespace

TEST(ShortcutBarWindow, ListLayoutFacts)
{
    Fixture f(0);
    TestList& list = f.List(0);
    CRect client;
    list.GetClientRect(client);
    // In a bar of 160 by 300 with 18-pixel headers the top is 18 + 5 = 23, the bottom 300 - 2 * 18
    // - 5 = 259 because two headers lie below, and the sides are 5 and 160 - 5 = 155.
    EXPECT_EQ(CRect(5, 23, 155, 259), f.bar.GetChildRect()) << "5-pixel margins below the expanded header";
    EXPECT_EQ(2, Row(list, 0).top) << "the first row starts 2 pixels down";
    // Neighbouring rows are 6 pixels apart; the drop and hot-tracking tests aim 3 pixels below a
    // row to hit the middle of that gap.
    for (int i = 0; i + 1 < list.GetItemCount(); ++i)
        EXPECT_EQ(Row(list, i).bottom + 6, Row(list, i + 1).top) << i;
    POINT position{};
    // The standard list view message has to agree with the rectangles the list works out for
    // itself.
    list.SendMessage(LVM_GETITEMPOSITION, 1, reinterpret_cast<LPARAM>(&position));
    EXPECT_EQ(Row(list, 1).TopLeft(), CPoint(position));

    // Large icons: the picture is centred, the label under it is cut to the width.
    list.InsertItem(LVIF_TEXT | LVIF_IMAGE, 5, L"Averyveryverylonglabelwithoutanyspaceinit", 0, 0, 0, 0);
    // With no space in the text there is no place to wrap it, so the label has to be cut to stay
    // inside the client area.
    const CRect label = Row(list, 5, LVIR_LABEL);
    const CRect icon = Row(list, 5, LVIR_ICON);
    EXPECT_GE(label.left, client.left);
    EXPECT_LE(label.right, client.right);
    EXPECT_EQ(label.top, icon.bottom);
    // 32 pixels of picture plus 3 on either side make 38.
    EXPECT_EQ(38, icon.Width()) << "the picture and 3 pixels around it";
    // Halving whole pixels can lose one, hence the tolerance of 1.
    EXPECT_LE(abs((icon.left + icon.right) / 2 - client.Width() / 2), 1);

    // Small icons: the label starts right after the picture.
    f.bar.SetGroupView(f.groups[0], SCB_VIEW_SMALL);
    EXPECT_EQ(Row(list, 1, LVIR_ICON).right, Row(list, 1, LVIR_LABEL).left);
    // The same 3-pixel border around a 16-pixel picture: 16 + 6 = 22.
    EXPECT_EQ(22, Row(list, 1, LVIR_ICON).Width());

    // A list with a bar refuses its own text background; an empty one has no top.
    EXPECT_EQ(0, list.SendMessage(LVM_SETTEXTBKCOLOR, 0, RGB(1, 2, 3)));
    f.List(2).DeleteAllItems();
    EXPECT_EQ(-1, f.List(2).SendMessage(LVM_GETTOPINDEX));
}

// First steps down with single presses to learn where the end is, then lets a held button run
// there by itself and expects the same origin.
TEST(ShortcutBarWindow, ScrollButtonsFollowTheContent)
{
    Fixture f(0);
    TestList& list = f.List(0);
    EXPECT_TRUE(list.GetUpButtonRect().IsRectEmpty()) << "nothing above yet";
    ASSERT_FALSE(list.GetDownButtonRect().IsRectEmpty()) << "items remain below";
    int presses = 0;
    // The limit of 20 turns a down button that never goes away into a failed check instead of an
    // endless loop.
    while (!list.GetDownButtonRect().IsRectEmpty() && presses < 20) {
        // FALSE presses the down button, TRUE the up button. The press itself scrolls one step;
        // stopping right after it keeps the repeat from adding more.
        list.PressScrollButton(FALSE);
        list.StopScrolling();
        ++presses;
        EXPECT_FALSE(list.GetUpButtonRect().IsRectEmpty()) << "after scrolling down " << presses;
    }
    EXPECT_LT(presses, 20) << "the down button goes at the end";
    // Kept as the reference for the held scroll further down.
    const CPoint end = list.GetOrigin();
    EXPECT_GT(end.y, 0);
    // At the end ScrollBy returns FALSE and leaves the origin alone, rather than moving by part of
    // the 30 pixels.
    EXPECT_FALSE(list.ScrollBy(0, 30)) << "scrolling stops at the end";
    EXPECT_EQ(end, list.GetOrigin());
    CRect client;
    list.GetClientRect(client);
    // The last row keeps the same 2 pixels from the bottom edge as the first row does from the
    // top.
    EXPECT_LE(Row(list, 4).bottom, client.bottom - 2) << "the last row shows whole";
    // Held on the down button, the list scrolls row by row and stops by
    // itself when the button goes at the end.
    for (int i = 0; i < 20 && !list.GetUpButtonRect().IsRectEmpty(); ++i) {
        list.PressScrollButton(TRUE);
        list.StopScrolling();
    }
    // The held scroll must start from the top, or reaching the end would prove little; so the test
    // stops here if the list is elsewhere.
    ASSERT_EQ(CPoint(0, 0), list.GetOrigin());
    // PressScrollButton gets no position, so the real pointer is put where it would be with the
    // button held down. SetCursorPos takes screen coordinates.
    CPoint down = list.GetDownButtonRect().CenterPoint();
    list.ClientToScreen(&down);
    ::SetCursorPos(down.x, down.y);
    list.PressScrollButton(FALSE);
    EXPECT_TRUE(list.IsScrolling());
    // Nobody calls StopScrolling this time. Pumping lets the repeat go on until the list ends it,
    // for at most ten seconds.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !list.IsScrolling(); }, 10000));
    EXPECT_TRUE(list.GetDownButtonRect().IsRectEmpty());
    EXPECT_EQ(end, list.GetOrigin());
    ::SetCursorPos(2, 2);

    // Back up again: the up button goes at the top.
    for (int i = 0; i < 20 && !list.GetUpButtonRect().IsRectEmpty(); ++i) {
        list.PressScrollButton(TRUE);
        list.StopScrolling();
    }
    EXPECT_EQ(CPoint(0, 0), list.GetOrigin());
}

TEST(ShortcutBarWindow, HotTrackingAndTheDragThreshold)
{
    Fixture f(0);
    // The owner says it ran the drag itself, so the test needs no real OLE drag with a real mouse.
    f.owner.replies[SCBN_DO_DRAG] = 1;
    TestList& list = f.List(0);
    const CPoint p = Row(list, 1, LVIR_ICON).CenterPoint();

    list.SendMessage(WM_MOUSEMOVE, 0, Point(p));
    EXPECT_EQ(1, list.GetHotItem());
    ASSERT_EQ(1, f.owner.Count(SCBN_HOT_ITEM_CHANGING));
    EXPECT_EQ(f.bar.GetSafeHwnd(), f.owner.notices.back().from) << "a list speaks through its bar";
    // Rows are 6 pixels apart, so 3 below row 1 belongs to no item.
    const CPoint gap(p.x, Row(list, 1).bottom + 3);
    list.SendMessage(WM_MOUSEMOVE, 0, Point(gap));
    EXPECT_EQ(-1, list.GetHotItem());
    // Leaving an item clears the hot item but remembers which one it was.
    EXPECT_EQ(1, list.GetPrevHotItem());

    // The press marks the item as a candidate only; a drag needs a move beyond the threshold as
    // well.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(p));
    EXPECT_EQ(1, list.GetPressedItem());
    EXPECT_EQ(1, list.GetDragCandidate());
    // Both directions are added up from the press point: 4 + 4 = 8 is still a click, 5 + 4 = 9
    // below is a drag. The second move lies just one pixel from the first, so distance from the
    // last move would not do.
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(p + CPoint(4, 4)));
    EXPECT_EQ(-1, list.GetDraggedItem()) << "8 pixels start no drag";
    EXPECT_EQ(0, f.owner.Count(SCBN_BEGIN_ITEM_DRAG));
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(p + CPoint(5, 4)));
    EXPECT_EQ(1, list.GetDraggedItem()) << "9 pixels do";
    EXPECT_EQ(1, f.owner.Count(SCBN_BEGIN_ITEM_DRAG));
    // The begin notice is there as soon as the move returns, but the drag itself is waited for
    // through the message loop.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return f.owner.Count(SCBN_DO_DRAG) == 1; }));
    EXPECT_EQ(-1, list.GetDraggedItem()) << "the owner ran the drag";

    // What the drag carried: text, value, both pictures and the owner's bytes,
    // which stay the owner's.
    OXShortcutItemData data;
    ASSERT_TRUE(OXReadShortcutItem(f.owner.dragBytes.data(), f.owner.dragBytes.size(), data));
    EXPECT_EQ(CString(L"Item 1"), data.text);
    // The value the fixture gave item 1: 100 + 1.
    EXPECT_EQ(101u, data.value);
    // One picture from the large image list and one from the small.
    EXPECT_EQ(2u, data.images.size());
    EXPECT_EQ(f.owner.extra, data.extra);
    // Checked against the literal bytes too, since the comparison above would also pass if both
    // sides had been changed alike.
    EXPECT_EQ(std::vector<BYTE>({0x10, 0x20, 0x30, 0x40, 0x50}), f.owner.extra);
    list.SendMessage(WM_LBUTTONUP, 0, Point(p));
}

// Runs each way an edit can end: Enter, Escape, and the deletion of an item while its list has an
// edit open. Headers and items differ in what they report after Escape.
TEST(ShortcutBarWindow, RenamingHeadersAndItems)
{
    Fixture f(SCBS_EDIT_GROUPS | SCBS_EDIT_ITEMS);
    COXSHBEdit* edit = f.bar.EditGroupHeader(f.groups[1]);
    ASSERT_NE(nullptr, edit);
    EXPECT_TRUE(edit->IsOpen());
    // The begin notice carries the header's current text, before anything is typed.
    EXPECT_EQ(CString(L"Calendar"), f.owner.notices.back().text);
    edit->SetWindowText(L"Tasks");
    // The key is sent, not posted, so the edit has closed and the notice has arrived when the call
    // returns.
    edit->SendMessage(WM_KEYDOWN, VK_RETURN);
    EXPECT_FALSE(edit->IsOpen());
    EXPECT_EQ(CString(L"Tasks"), f.bar.GetGroupText(f.groups[1])) << "Enter keeps";
    EXPECT_EQ(SCBN_END_GROUP_RENAME, f.owner.notices.back().code);
    EXPECT_EQ(CString(L"Tasks"), f.owner.notices.back().text);

    edit = f.bar.EditGroupHeader(f.groups[1]);
    ASSERT_NE(nullptr, edit);
    edit->SetWindowText(L"Dropped");
    edit->SendMessage(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(CString(L"Tasks"), f.bar.GetGroupText(f.groups[1])) << "Escape drops";
    // A listener on the bar can rely on one end notice for each of these edits; it learns of a
    // cancel by getting the unchanged text.
    EXPECT_EQ(SCBN_END_GROUP_RENAME, f.owner.notices.back().code) << "the bar reports a cancel too";
    EXPECT_EQ(CString(L"Tasks"), f.owner.notices.back().text) << "with the old text";
    EXPECT_EQ(nullptr, f.bar.GetEditGroup());

    // Items, in small icons so that every label is in view.
    f.bar.SetGroupView(f.groups[0], SCB_VIEW_SMALL);
    TestList& list = f.List(0);
    edit = list.EditLabel(1);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(SCBN_BEGIN_ITEM_RENAME, f.owner.notices.back().code);
    edit->SetWindowText(L"Renamed");
    edit->SendMessage(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(CString(L"Renamed"), list.GetItemText(1, 0));
    EXPECT_EQ(1, f.owner.Count(SCBN_END_ITEM_RENAME));

    // The accepted rename above has already sent an end notice, so the loop below looks only at
    // what came after this point.
    const size_t before = f.owner.notices.size();
    edit = list.EditLabel(2);
    ASSERT_NE(nullptr, edit);
    edit->SetWindowText(L"Dropped");
    edit->SendMessage(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(CString(L"Item 2"), list.GetItemText(2, 0));
    for (size_t i = before; i < f.owner.notices.size(); ++i)
        EXPECT_NE(SCBN_END_ITEM_RENAME, f.owner.notices[i].code) << "a list reports no cancel";

    // An item deleted above the edited one: the rename still lands on it.
    edit = list.EditLabel(3);
    ASSERT_NE(nullptr, edit);
    // The rows were Item 0, Renamed, Item 2, Item 3, Item 4, with Item 3 in the edit. Without the
    // first, Item 3 stands at index 2, and the edited index has to follow it there.
    list.DeleteItem(0);
    EXPECT_EQ(2, list.GetEditedItem());
    edit->SetWindowText(L"Moved up");
    edit->SendMessage(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(CString(L"Moved up"), list.GetItemText(2, 0));
    EXPECT_EQ(CString(L"Item 2"), list.GetItemText(1, 0));

    // The edited item itself deleted: the edit ends and renames nothing.
    edit = list.EditLabel(1);
    ASSERT_NE(nullptr, edit);
    // Deletes Item 2 while it is being edited. Accepting the text now would rename Moved up, which
    // slides into index 1, so the edit has to close without writing.
    list.DeleteItem(1);
    EXPECT_FALSE(edit->IsOpen());
    EXPECT_EQ(-1, list.GetEditedItem());
    EXPECT_EQ((std::vector<CString>{L"Renamed", L"Moved up", L"Item 4"}), f.Texts(0));
}

namespace {
// A window beside the bar that keeps the mouse messages it gets.
class Recorder : public CWnd {
public:
    // Each message with its wParam, which holds the key and button flags. Non-client moves are
    // kept too, so that one sent in place of a client move would show up.
    std::vector<std::pair<UINT, WPARAM>> mouse;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_NCMOUSEMOVE)
            mouse.push_back({message, wParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
}  // namespace

// Sends the open edit mouse messages for a point outside it, as a window holding the capture gets
// them, and checks what the window at that point receives.
TEST(ShortcutBarWindow, AnOpenEditHandsTheMouseOnWithItsKeys)
{
    Fixture f(SCBS_EDIT_GROUPS);
    Recorder other;
    // It spans x 200 to 260 and the owner ends at 170, so they do not overlap; the point (230, 40)
    // is its centre.
    ASSERT_TRUE(other.CreateEx(WS_EX_TOPMOST, nullptr, L"Beside the bar", WS_POPUP | WS_VISIBLE, 200, 10, 60, 60,
                               nullptr, nullptr));
    COXSHBEdit* edit = f.bar.EditGroupHeader(f.groups[1]);
    ASSERT_NE(nullptr, edit);
    edit->SetWindowText(L"Clicked away");
    CPoint beside(230, 40);
    // Mouse messages carry client coordinates of the window they are sent to, here the edit, even
    // for a point outside it.
    edit->ScreenToClient(&beside);

    // A plain move stays a plain move: no button appears pressed.
    edit->SendMessage(WM_MOUSEMOVE, 0, Point(beside));
    // The test pumps nothing between sending and counting, so the edit has to hand the message on
    // during the call, and just once.
    ASSERT_EQ(1u, other.mouse.size());
    EXPECT_EQ(static_cast<UINT>(WM_MOUSEMOVE), other.mouse[0].first);
    EXPECT_EQ(0u, other.mouse[0].second);
    EXPECT_TRUE(edit->IsOpen());

    // A click elsewhere accepts the edit and still reaches its window.
    edit->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(beside));
    // The click works like Enter, so the typed text becomes the header text below. The clicked
    // window still gets its button message, and the user need not click twice.
    EXPECT_FALSE(edit->IsOpen());
    EXPECT_EQ(CString(L"Clicked away"), f.bar.GetGroupText(f.groups[1]));
    ASSERT_EQ(2u, other.mouse.size());
    EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDOWN), other.mouse[1].first);
    EXPECT_EQ(static_cast<WPARAM>(MK_LBUTTON), other.mouse[1].second);
    other.DestroyWindow();
}

TEST(ShortcutBarWindow, ExpandingAnimatesInThePlannedSteps)
{
    // Three 18-pixel headers and 5-pixel margins leave a 200-pixel child.
    Fixture f(SCBS_ANIMATE_EXPAND | SCBS_NO_HEADER_DRAG, 264);
    // 264 - 3 * 18 - 2 * 5 = 200, a round height that makes the steps below easy to follow.
    EXPECT_EQ(200, f.bar.GetChildRect().Height());
    // ExpandGroup returns the group that was expanded before. The checks follow without pumping,
    // so the animation has finished by the time it returns.
    const ShortcutGroupHandle old = f.bar.ExpandGroup(f.groups[2]);
    EXPECT_EQ(f.groups[0], old);
    EXPECT_EQ(f.groups[2], f.bar.GetExpandedGroup());
    // Six steps of 20 and two of 40 add up to the 200 pixels of the child, so the last step ends
    // exactly in place.
    EXPECT_EQ(std::vector<int>({20, 20, 20, 20, 20, 20, 40, 40}), f.bar.GetLastAnimation());
    // All three headers now lie above the child: 3 * 18 + 5 = 59 at the top, and 264 - 5 = 259 at
    // the bottom.
    EXPECT_EQ(CRect(5, 59, 155, 259), f.bar.GetChildRect()) << "the last header sits above the child";
    EXPECT_TRUE(f.List(2).IsWindowVisible());
    EXPECT_FALSE(f.List(0).IsWindowVisible());
    const std::vector<UINT> expected = {SCBN_GROUP_EXPANDING, SCBN_GROUP_EXPANDED};
    // Painting and other notices may come in between; just the two expansion codes are compared,
    // in their order.
    std::vector<UINT> codes;
    for (UINT c : f.owner.Codes())
        if (c == SCBN_GROUP_EXPANDING || c == SCBN_GROUP_EXPANDED)
            codes.push_back(c);
    EXPECT_EQ(expected, codes);

    // Refused by the owner: nothing moves.
    f.owner.replies[SCBN_GROUP_EXPANDING] = 1;
    // When refused, the call returns the group that is still expanded, the same value as
    // GetExpandedGroup.
    EXPECT_EQ(f.groups[2], f.bar.ExpandGroup(f.groups[1]));
    EXPECT_EQ(f.groups[2], f.bar.GetExpandedGroup());
}

// A header drag needs two things: the timer started by the press must have run out, and the mouse
// must move after that. Both halves of the test go through these steps before releasing.
TEST(ShortcutBarWindow, HeaderDraggedOntoAnotherSwapsOrders)
{
    Fixture f(SCBS_EDIT_GROUPS);
    const CPoint first = f.Header(0).CenterPoint();
    f.bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(first));
    EXPECT_TRUE(f.bar.IsHeaderDragTimerRunning());
    f.bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(first + CPoint(0, 2)));
    EXPECT_EQ(nullptr, f.bar.GetDraggedGroup()) << "no drag within the first 100 ms";
    // Pumping lets the timer run out. The identical 2-pixel move that was ignored above then
    // starts the drag, so time decides here and not distance.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !f.bar.IsHeaderDragTimerRunning(); }, 3000));
    f.bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(first + CPoint(0, 2)));
    EXPECT_EQ(f.groups[0], f.bar.GetDraggedGroup());
    EXPECT_EQ(1, f.owner.Count(SCBN_HEADER_DRAG));
    // Measured now, as the release below has to hit the header where it currently lies.
    const CPoint third = f.Header(2).CenterPoint();
    f.bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(third));
    EXPECT_EQ(f.groups[2], f.bar.GetDropGroup());
    f.bar.SendMessage(WM_LBUTTONUP, 0, Point(third));
    EXPECT_EQ(nullptr, f.bar.GetDraggedGroup());
    EXPECT_EQ(1, f.owner.Count(SCBN_DROP_HEADER));
    // The two groups trade places, 0 with 2, and the middle one keeps order 1. Moving the first
    // group behind the third would have given the middle one order 0 instead.
    EXPECT_EQ(2, f.bar.GetGroupOrder(f.groups[0]));
    EXPECT_EQ(0, f.bar.GetGroupOrder(f.groups[2]));
    EXPECT_EQ(1, f.bar.GetGroupOrder(f.groups[1]));

    // Released on itself: nothing changes.
    const CPoint own = f.Header(1).CenterPoint();
    f.bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(own));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !f.bar.IsHeaderDragTimerRunning(); }, 3000));
    const CPoint again = f.Header(1).CenterPoint();
    f.bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(again));
    EXPECT_EQ(f.groups[1], f.bar.GetDraggedGroup());
    f.bar.SendMessage(WM_LBUTTONUP, 0, Point(again));
    EXPECT_EQ(1, f.bar.GetGroupOrder(f.groups[1]));
    // Still the one from the first drag: a release on the dragged header itself sends no drop
    // notice.
    EXPECT_EQ(1, f.owner.Count(SCBN_DROP_HEADER));
}

// Opens the menu by message, reads it through the owner's copy, then sends the commands directly,
// as picking an entry would. The bar has to remember the menu's group between the two.
TEST(ShortcutBarWindow, ContextMenuActsOnTheGroupItNames)
{
    Fixture f(SCBS_EDIT_GROUPS | SCBS_EDIT_ITEMS);
    f.owner.replies[SCBN_CONTEXT_MENU] = 1;  // inspected, not shown
    // WM_CONTEXTMENU carries screen coordinates, unlike the mouse messages in the other tests.
    CPoint at = f.Header(1).CenterPoint();
    f.bar.ClientToScreen(&at);
    f.bar.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(f.bar.GetSafeHwnd()), Point(at));
    ASSERT_EQ(1, f.owner.Count(SCBN_CONTEXT_MENU));
    EXPECT_EQ(f.groups[1], f.owner.notices.back().group);
    EXPECT_EQ(f.groups[1], f.bar.GetMenuGroup());
    std::vector<UINT> ids;
    for (auto& item : f.owner.menu)
        ids.push_back(item.first);
    // The zeros are the separators, which set adding, views and group commands apart.
    EXPECT_EQ(std::vector<UINT>({ID_SCB_ADD_GROUP, 0, ID_SCB_LARGE_ICONS, ID_SCB_SMALL_ICONS, 0, ID_SCB_REMOVE_GROUP,
                                 ID_SCB_RENAME_GROUP}),
              ids);
    EXPECT_EQ((std::vector<CString>{L"Add New Group", L"", L"Large Icons", L"Small Icons", L"", L"Remove Group",
                                    L"Rename Group"}),
              f.owner.menuTexts);
    // Entries 2 and 3 are Large Icons and Small Icons in the list above. The check mark describes
    // the expanded group, not the one whose header was clicked.
    EXPECT_TRUE(f.owner.menu[2].second & MF_CHECKED) << "the expanded group shows large icons";
    EXPECT_FALSE(f.owner.menu[3].second & MF_CHECKED);

    // The view commands act on the expanded group, the group commands on the
    // group the menu was opened for.
    f.bar.SendMessage(WM_COMMAND, ID_SCB_SMALL_ICONS);
    // The menu was opened on group 1, yet group 0 changes, as it is the expanded one and its items
    // are what the user sees.
    EXPECT_EQ(SCB_VIEW_SMALL, f.bar.GetGroupView(f.groups[0]));
    EXPECT_EQ(SCB_VIEW_LARGE, f.bar.GetGroupView(f.groups[1]));
    f.bar.SendMessage(WM_COMMAND, ID_SCB_REMOVE_GROUP);
    // A removed group has no order any more, which is reported as -1; the last group moves up from
    // 2 to 1 to close the gap.
    EXPECT_EQ(-1, f.bar.GetGroupOrder(f.groups[1]));
    EXPECT_EQ(2, f.bar.GetGroupCount());
    EXPECT_EQ(1, f.bar.GetGroupOrder(f.groups[2]));

    // Inside the list on an item: the item commands come after the group's.
    TestList& list = f.List(0);
    CPoint item = Row(list, 1, LVIR_ICON).CenterPoint();
    list.ClientToScreen(&item);
    f.bar.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(f.bar.GetSafeHwnd()), Point(item));
    // At least three entries are needed before size() - 2 is used as an index: it is unsigned and
    // would wrap on a shorter menu.
    ASSERT_GE(f.owner.menu.size(), 3u);
    EXPECT_EQ(ID_SCB_RENAME_ITEM, f.owner.menu[f.owner.menu.size() - 2].first);
    EXPECT_EQ(ID_SCB_REMOVE_ITEM, f.owner.menu.back().first);
    EXPECT_EQ(CString(L"Rename Item"), f.owner.menuTexts[f.owner.menu.size() - 2]);
    EXPECT_EQ(CString(L"Remove Item"), f.owner.menuTexts.back());
    // A click inside a list counts for the group that owns the list.
    EXPECT_EQ(f.groups[0], f.bar.GetMenuGroup());

    // Rename Group opens the edit on the named header.
    f.bar.SendMessage(WM_COMMAND, ID_SCB_RENAME_GROUP);
    EXPECT_EQ(f.groups[0], f.bar.GetEditGroup());
    // Closes the edit again before the fixture destroys the windows.
    f.bar.GetEdit()->SendMessage(WM_KEYDOWN, VK_ESCAPE);
}

TEST(ShortcutBarWindow, RestingOnAHeaderExpandsItWithHoverExpansion)
{
    Fixture f(SCBS_EXPAND_ON_HOVER | SCBS_NO_HEADER_DRAG);
    CPoint client = f.Header(2).CenterPoint();
    // The same spot is needed twice: in client coordinates for the message and in screen
    // coordinates for the real pointer, which has to stay there while the delay runs.
    CPoint screen = client;
    f.bar.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    f.bar.SendMessage(WM_MOUSEMOVE, 0, Point(client));
    // The move just notes the group; expanding is left to the delay, so passing over a header does
    // not open it.
    EXPECT_EQ(f.groups[2], f.bar.GetHoverGroup());
    EXPECT_EQ(f.groups[0], f.bar.GetExpandedGroup()) << "not at once";
    // The cursor rests there: the hover delay expands it.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return f.bar.GetExpandedGroup() == f.groups[2]; }, 5000));
    ::SetCursorPos(2, 2);
}

// Catches the real bytes of one drag and then calls the drop handlers by hand: first within the
// list, then into another list, and last with data that has to be refused.
TEST(ShortcutBarWindow, ItemDropsGoIntoGaps)
{
    Fixture f(0);
    f.owner.replies[SCBN_DO_DRAG] = 1;
    f.bar.SetGroupView(nullptr, SCB_VIEW_SMALL);  // every row in view
    TestList& list = f.List(0);
    // The real drag data of the third item, taken when the owner runs the drag.
    list.BeginItemDrag(2);
    // The owner stores the bytes when it runs the drag, which happens only once messages are
    // pumped.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !f.owner.dragBytes.empty(); }));
    DragData data(f.owner.dragBytes);
    // Compared after the move, to show that an item moved within its list goes on using the
    // picture it has.
    const int largeCount = f.large.GetImageCount();
    const int smallCount = f.small.GetImageCount();

    // The real drag ended when the owner ran it, so the list is marked as the source again, or the
    // next drops would count as coming from elsewhere.
    list.StartOwnDrag(2);
    {
        OleDropTargetInfo onRow = Over(&list, &data.object, Row(list, 3, LVIR_ICON).CenterPoint());
        list.OnDragOver(&onRow);
        EXPECT_EQ(DROPEFFECT_NONE, static_cast<DROPEFFECT>(onRow.lResult)) << "not onto a row";
        EXPECT_EQ(-1, list.GetInsertMark());
        // 3 pixels below row 0 is the middle of the 6-pixel gap. The mark is the index the item
        // would take, so this gap gives 1.
        OleDropTargetInfo gap = Over(&list, &data.object, CPoint(20, Row(list, 0).bottom + 3));
        list.OnDragOver(&gap);
        EXPECT_EQ(DROPEFFECT_MOVE, static_cast<DROPEFFECT>(gap.lResult));
        EXPECT_EQ(1, list.GetInsertMark()) << "the gap after the first row";
        // y = 1 lies above the first row, so the mark is 0.
        OleDropTargetInfo copy = Over(&list, &data.object, CPoint(20, 1), MK_CONTROL);
        list.OnDragOver(&copy);
        EXPECT_EQ(DROPEFFECT_COPY, static_cast<DROPEFFECT>(copy.lResult)) << "Ctrl copies";
        EXPECT_EQ(0, list.GetInsertMark()) << "above the first row";
    }
    // The third of five moved first: it keeps its value and its picture.
    OleDropTargetInfo top = Over(&list, &data.object, CPoint(20, 1));
    list.OnDragOver(&top);
    // OLE would pass the effect agreed on in the last drag over; here the test fills it in.
    top.dropEffect = DROPEFFECT_MOVE;
    list.OnDrop(&top);
    EXPECT_EQ(1, top.lResult);
    // The source's part of a move, after the drop. It gets 2, the row where the drag began,
    // although the item has meanwhile been inserted at the top.
    list.FinishDrag(2, DROPEFFECT_MOVE);
    EXPECT_EQ((std::vector<CString>{L"Item 2", L"Item 0", L"Item 1", L"Item 3", L"Item 4"}), f.Texts(0));
    EXPECT_EQ((std::vector<DWORD_PTR>{102, 100, 101, 103, 104}), f.Values(0));
    // The third item started with picture 2 of 4; together with the counts below this shows that
    // the index came along unchanged.
    EXPECT_EQ(2, list.GetItemImage(0) % 4);
    EXPECT_EQ(largeCount, f.large.GetImageCount()) << "a move within the list adds no picture";
    EXPECT_EQ(smallCount, f.small.GetImageCount());
    EXPECT_EQ(-1, list.GetInsertMark());

    // Ctrl copies it after the last row: the source stays.
    list.StartOwnDrag(0);
    CRect view;
    list.GetViewRect(view, FALSE);
    // 4 pixels below the last row there is no next row, and the mark becomes 5, the item count,
    // which means append.
    OleDropTargetInfo end = Over(&list, &data.object, CPoint(20, view.bottom + 4), MK_CONTROL);
    list.OnDragOver(&end);
    EXPECT_EQ(5, list.GetInsertMark());
    end.dropEffect = DROPEFFECT_COPY;
    list.OnDrop(&end);
    list.FinishDrag(0, DROPEFFECT_COPY);
    EXPECT_EQ(6, list.GetItemCount());
    EXPECT_EQ(CString(L"Item 2"), list.GetItemText(0, 0));
    EXPECT_EQ(CString(L"Item 2"), list.GetItemText(5, 0));

    // Into another list: the value stays behind, the owner's bytes arrive.
    f.bar.ExpandGroup(f.groups[1]);
    TestList& other = f.List(1);
    f.owner.notices.clear();
    // This list was never marked as the source, so it treats the very same data as coming from
    // outside.
    OleDropTargetInfo into = Over(&other, &data.object, CPoint(20, 1));
    other.OnDragEnter(&into);
    EXPECT_EQ(DROPEFFECT_MOVE, static_cast<DROPEFFECT>(into.lResult));
    into.dropEffect = DROPEFFECT_MOVE;
    other.OnDrop(&into);
    EXPECT_EQ(CString(L"Item 2"), other.GetItemText(0, 0));
    // In its own list the item had the value 102. A value may be a pointer that means something to
    // one list only, so a foreign list starts it at 0.
    EXPECT_EQ(0u, other.GetItemData(0)) << "values are kept only within one list";
    EXPECT_GE(other.GetItemImage(0), 0) << "its picture came with it";
    EXPECT_EQ(f.owner.extra, f.owner.dropped) << "extra bytes arrive unchanged";
    ASSERT_EQ(1, f.owner.Count(SCBN_DRAG_FINISHED));
    for (const Notice& n : f.owner.notices) {
        if (n.code == SCBN_DRAG_FINISHED) {
            // The source's FinishDrag is not called for this drop, so the single notice is the
            // receiver's, which has no dragged row to name.
            EXPECT_EQ(-1, n.item) << "from the receiving list";
        }
    }

    // An item without a picture carries none and arrives without one.
    list.InsertItem(LVIF_TEXT | LVIF_IMAGE, 0, L"Plain", 0, 0, -1, 0);
    // Emptied first, because the wait below ends as soon as there are bytes and would otherwise
    // accept those of the earlier drag.
    f.owner.dragBytes.clear();
    list.BeginItemDrag(0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !f.owner.dragBytes.empty(); }));
    OXShortcutItemData plain;
    ASSERT_TRUE(OXReadShortcutItem(f.owner.dragBytes.data(), f.owner.dragBytes.size(), plain));
    EXPECT_TRUE(plain.images.empty());
    DragData plainData(f.owner.dragBytes);
    OleDropTargetInfo plainDrop = Over(&other, &plainData.object, CPoint(20, 1));
    other.OnDragOver(&plainDrop);
    plainDrop.dropEffect = DROPEFFECT_COPY;
    other.OnDrop(&plainDrop);
    EXPECT_EQ(CString(L"Plain"), other.GetItemText(0, 0));
    // No picture stays -1 after the trip; it does not turn into picture 0.
    EXPECT_EQ(-1, other.GetItemImage(0));

    // Refused: data without the item format, and item data that lies.
    DragData text(std::vector<BYTE>{'h', 0, 'i', 0, 0, 0}, CF_UNICODETEXT);
    std::vector<BYTE> lying = f.owner.dragBytes;
    // Cuts the end off valid item data, so it promises more than it holds. The format is right,
    // and only reading the contents can tell.
    lying.resize(lying.size() - 20);
    DragData cut(lying);
    for (DragData* bad : {&text, &cut}) {
        OleDropTargetInfo over = Over(&other, &bad->object, CPoint(20, 1));
        other.OnDragOver(&over);
        EXPECT_EQ(DROPEFFECT_NONE, static_cast<DROPEFFECT>(over.lResult));
        // An effect is set although the drag over offered none, so OnDrop has to refuse on its own
        // account and not rely on the earlier answer.
        over.dropEffect = DROPEFFECT_MOVE;
        const int count = other.GetItemCount();
        other.OnDrop(&over);
        EXPECT_EQ(0, over.lResult);
        EXPECT_EQ(count, other.GetItemCount());
    }
}

// One run of calls on the bar and a list, compared with the full sequence of codes. A notice
// added, dropped or sent in another order breaks the comparison.
TEST(ShortcutBarWindow, TheOwnerHearsEveryNoticeInOrder)
{
    Fixture f(SCBS_EDIT_ITEMS);
    TestList& list = f.List(0);
    f.owner.notices.clear();

    f.bar.ExpandGroup(f.groups[1]);
    f.List(1).InsertItem(0, L"New");
    f.List(1).SetPressedItem(0);
    f.List(1).SetSelectedItem(0);
    f.List(1).DeleteItem(0);
    // Five items are left at this point, yet the expected sequence has one notice for all of them
    // and none for each item.
    f.List(1).DeleteAllItems();
    SHB_GROUPINFO info{};
    info.nMask = SCB_GROUP_TEXT;
    f.bar.InsertGroup(&info);
    f.bar.DeleteGroup(f.groups[2]);

    const std::vector<UINT> expected = {SCBN_GROUP_EXPANDING,       SCBN_GROUP_EXPANDED,         SCBN_ITEM_INSERTED,
                                        SCBN_PRESSED_ITEM_CHANGING, SCBN_SELECTED_ITEM_CHANGING, SCBN_DELETING_ITEM,
                                        SCBN_DELETING_ALL_ITEMS,    SCBN_INSERTING_GROUP,        SCBN_GET_DROP_TARGET,
                                        SCBN_DELETING_GROUP};
    std::vector<UINT> codes;
    for (const Notice& n : f.owner.notices) {
        // The list's notices must also name the bar as their sender, since the owner does not know
        // the list windows.
        EXPECT_EQ(f.bar.GetSafeHwnd(), n.from) << std::hex << n.code;
        // Painting and the pointer add their own as they happen.
        if (n.code != SCBN_DRAW_ITEM && n.code != SCBN_DRAW_HEADER && n.code != SCBN_HOT_ITEM_CHANGING)
            codes.push_back(n.code);
    }
    EXPECT_EQ(expected, codes);
    // How often painting asks depends on the system, so the test just wants at least one of each.
    EXPECT_GT(f.owner.Count(SCBN_DRAW_HEADER), 0);
    EXPECT_GT(f.owner.Count(SCBN_DRAW_ITEM), 0);

    // Replies that cancel.
    f.owner.replies[SCBN_DELETING_GROUP] = 1;
    // Each refused call reports it in its own way: FALSE, a null handle, the unchanged selection
    // of -1, or no edit.
    EXPECT_FALSE(f.bar.DeleteGroup(f.groups[0]));
    f.owner.replies[SCBN_INSERTING_GROUP] = 1;
    EXPECT_EQ(nullptr, f.bar.InsertGroup(&info));
    f.owner.replies[SCBN_SELECTED_ITEM_CHANGING] = 1;
    EXPECT_EQ(-1, list.SetSelectedItem(2));
    EXPECT_EQ(-1, list.GetSelectedItem());
    f.owner.replies[SCBN_BEGIN_ITEM_RENAME] = 1;
    EXPECT_EQ(nullptr, list.EditLabel(0));
}

namespace {

// A bar that cannot make the list window of the groups it is told to.
class ListlessBar : public TestBar {
public:
    // Off at first, so that the groups the test needs beforehand are made in the normal way.
    bool failList = false;
    BOOL CreateGroupList(ShortcutGroupHandle group) override
    {
        return failList ? FALSE : TestBar::CreateGroupList(group);
    }
};

}  // namespace

// A group whose list cannot be made is taken out again, whatever the owner
// would answer about deleting a group: no half group stays behind, and the
// groups it pushed down go back up.
TEST(ShortcutBarWindow, AFailedGroupInsertLeavesNoHalfGroupThoughTheOwnerRefusesDeletes)
{
    // Built by hand because the fixture always makes a TestBar, and this test needs the bar whose
    // list creation can fail.
    Owner owner;
    owner.CreateEx(WS_EX_TOPMOST, nullptr, L"Shortcut bar half group", WS_POPUP | WS_VISIBLE, 10, 10, 160, 300, nullptr,
                   nullptr);
    ListlessBar bar;
    ASSERT_TRUE(bar.Create(&owner, CRect(0, 0, 160, 300), 0, 0x7701));
    SHB_GROUPINFO info{};
    info.nMask = SCB_GROUP_TEXT;
    // No order is given, so they are appended: Mail gets order 0, Calendar 1.
    for (LPCWSTR name : {L"Mail", L"Calendar"}) {
        info.pszText = const_cast<LPWSTR>(name);
        info.nTextLength = static_cast<int>(wcslen(name));
        ASSERT_NE(nullptr, bar.InsertGroup(&info));
    }
    // Refuses every deletion it is asked about. If taking back the failed group asked the owner,
    // the half group would have to stay.
    owner.replies[SCBN_DELETING_GROUP] = 1;
    owner.notices.clear();
    bar.failList = true;
    info.nMask |= SCB_GROUP_ORDER;
    // Inserting at the front pushes Mail to 1 and Calendar to 2 before the list fails, so the
    // orders have to be put back as well.
    info.nOrder = 0;
    info.pszText = const_cast<LPWSTR>(L"Half");
    info.nTextLength = 4;

    EXPECT_EQ(nullptr, bar.InsertGroup(&info));
    ASSERT_EQ(2, bar.GetGroupCount());
    EXPECT_EQ(CString(L"Mail"), bar.GetGroupText(bar.FindGroupByOrder(0)));
    EXPECT_EQ(CString(L"Calendar"), bar.GetGroupText(bar.FindGroupByOrder(1)));
    // No group may be left at the order that Calendar held for a moment.
    EXPECT_EQ(nullptr, bar.FindGroupByOrder(2));
    EXPECT_EQ(0, owner.Count(SCBN_DELETING_GROUP)) << "a group the owner never got is not offered for deleting";
    bar.DestroyWindow();
    owner.DestroyWindow();
}

namespace {

// Answers the tip notices as it is told: a text of its own, or a text in the
// reply record's buffer that the pointer names from `offset` on.
class TipOwner : public Owner {
public:
    // Comes first when set; otherwise `offset` decides.
    LPCWSTR own = nullptr;
    int offset = -1;  // -1: no pointer, the buffer alone

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
            if (code == SCBN_GROUP_TIP || code == SCBN_ITEM_TIP) {
                SCBTipInfo* tip = reinterpret_cast<SCBTipInfo*>(reinterpret_cast<SCBNotifyInfo*>(lParam)->lParam);
                // The buffer is filled even when `own` is used, so a bar that took the wrong one
                // would show a different text.
                lstrcpynW(tip->szText, L"In the record", 80);
                // Offset 3 into "In the record" gives "the record", offset 7 gives "record". A
                // pointer into the middle of the record must be followed, not replaced by the
                // start of the buffer.
                tip->pszText = own != nullptr ? const_cast<LPWSTR>(own) : offset >= 0 ? tip->szText + offset : nullptr;
            }
        }
        // The base class still records the notice and picks the reply.
        return Owner::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

// The reply record lives only while the owner answers: a text in it reaches
// the tooltip as the tooltip's own, and an ANSI request gets ANSI text, never
// the owner's UTF-16 pointer.
TEST(ShortcutBarWindow, TipTextsReachTheTooltipAsItsOwnAndNoticesGoToTheOwnerSet)
{
    Fixture f(SCBS_TOOLTIPS);
    TipOwner tips;
    ASSERT_TRUE(tips.CreateEx(0, nullptr, L"Tips", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // From here on the bar reports to this window, while its parent stays the fixture's owner; the
    // test checks both records at the end.
    f.bar.SetOwner(&tips);
    static const wchar_t kOwn[] = L"Kept by the owner";
    struct Case {
        bool ansi;
        bool item;
        LPCWSTR own;
        int offset;
        const char* text;
        // True where the text came from the reply record and had to be copied. False where the
        // owner keeps the text: the wide request can use its pointer, and the ANSI one gets a
        // converted string held elsewhere.
        bool ownField;  // the request points at its own field
    } cases[] = {
        {true, false, kOwn, -1, "Kept by the owner", false}, {true, false, nullptr, -1, "In the record", true},
        {true, true, nullptr, 3, "the record", true},        {true, true, kOwn, -1, "Kept by the owner", false},
        {false, false, nullptr, 7, "record", true},          {false, true, kOwn, -1, "Kept by the owner", false},
    };
    for (const Case& c : cases) {
        tips.own = c.own;
        tips.offset = c.offset;
        // Group tips are asked of the bar, with the group handle as the id, and item tips of the
        // list.
        CWnd& to = c.item ? static_cast<CWnd&>(f.List(0)) : static_cast<CWnd&>(f.bar);
        const UINT_PTR id = c.item ? 2 : reinterpret_cast<UINT_PTR>(f.groups[1]);
        if (c.ansi) {
            NMTTDISPINFOA a = {};
            a.hdr = {tips.GetSafeHwnd(), id, static_cast<UINT>(TTN_NEEDTEXTA)};
            to.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&a));
            ASSERT_NE(nullptr, a.lpszText) << c.text;
            EXPECT_STREQ(c.text, a.lpszText);
            // Comparing the addresses tells a copy in the request's own buffer from a pointer to
            // text kept somewhere else.
            EXPECT_EQ(c.ownField, a.lpszText == a.szText) << c.text;
        } else {
            NMTTDISPINFOW w = {};
            w.hdr = {tips.GetSafeHwnd(), id, static_cast<UINT>(TTN_NEEDTEXTW)};
            to.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&w));
            ASSERT_NE(nullptr, w.lpszText) << c.text;
            EXPECT_EQ(CString(c.text), CString(w.lpszText));
            EXPECT_EQ(c.ownField, w.lpszText == w.szText) << c.text;
        }
    }
    // Every notice went to the owner set, none to the parent.
    EXPECT_EQ(3, tips.Count(SCBN_GROUP_TIP));
    EXPECT_EQ(3, tips.Count(SCBN_ITEM_TIP));
    // An item deleted in a list and a group expanded on the bar: both kinds of notice must follow
    // the owner that was set.
    f.List(0).DeleteItem(4);
    f.bar.ExpandGroup(f.groups[2]);
    EXPECT_EQ(1, tips.Count(SCBN_DELETING_ITEM));
    EXPECT_EQ(1, tips.Count(SCBN_GROUP_EXPANDED));
    EXPECT_TRUE(f.owner.notices.empty());
    // Ends the redirection before `tips` goes away, since the bar outlives it.
    f.bar.SetOwner(nullptr);

    // A list of no bar sends its own notices to the owner set too.
    COXSHBListCtrl alone;
    ASSERT_TRUE(alone.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 50, 50), &f.owner, 0x7701));
    // Creating the list sends notices to its parent, as no other owner is set yet.
    f.owner.notices.clear();  // what it asked while it was made
    alone.SetOwner(&tips);
    alone.InsertItem(0, L"Alone");
    alone.DeleteItem(0);
    // One from the bar's list above and one from this list.
    EXPECT_EQ(2, tips.Count(SCBN_DELETING_ITEM));
    // Without a bar to speak through, the list names itself as the sender.
    EXPECT_EQ(alone.GetSafeHwnd(), tips.notices.back().from);
    EXPECT_TRUE(f.owner.notices.empty());
    // Goes before the window it reports to, so that a notice sent while it is destroyed still
    // finds its owner.
    alone.DestroyWindow();
    tips.DestroyWindow();
}
