// Button drops driven through the cool toolbar's drop target with our own
// data objects: what is refused, where separators go, copies, and what a
// refused drag keeps.
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "oxctl/toolbar/tests/CoolToolBarDragData.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

using cooltest::DragData;
using cooltest::Record;

// The first three commands are on the bar from the start; kNew is not, so a drop of it counts as a
// new button.
const UINT kA = 0x7201;
const UINT kB = 0x7202;
const UINT kC = 0x7203;
const UINT kNew = 0x7204;

// Sets the toolbar's own drag state directly, so that a test can drop one of its buttons without
// running a real mouse drag.
class DropBar : public COXCoolToolBar {
public:
    // Leaves the state of a drag of the button at this index that has already entered a toolbar.
    void StartOwnDrag(int index)
    {
        m_bOwnDrag = TRUE;
        m_nDraggedButton = index;
        m_bDragEntered = TRUE;
    }
    // Leaves m_bDragEntered as it is.
    void EndOwnDrag()
    {
        m_bOwnDrag = FALSE;
        m_nDraggedButton = -1;
    }
    BOOL DragEntered() const { return m_bDragEntered; }
};

struct Fixture {
    CWnd top;
    DropBar bar;
    // The bar needs its parent window first and its buttons before it is made customizable. The
    // commands are given before SetCustomizable, the same order the first test uses to take them
    // away.
    Fixture()
    {
        top.CreateEx(0, nullptr, L"Cool drops", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 200, nullptr, nullptr);
        bar.Create(&top);
        const UINT ids[] = {kA, ID_SEPARATOR, kB, kC};
        bar.SetButtons(ids, 4);
        bar.SetCustomizableCommands(ids, 4);
        bar.SetCustomizable(TRUE, TRUE);
    }
    // The child goes first, because destroying the parent would take the bar's window with it.
    ~Fixture()
    {
        bar.DestroyWindow();
        top.DestroyWindow();
    }
    // The centre of a button, or a point in its left or right quarter.
    CPoint At(int index, int quarter = 2)
    {
        CRect r;
        bar.CToolBar::GetItemRect(index, &r);
        // For a button 24 wide, quarters 1, 2 and 3 give offsets 6, 12 and 18. The two outer ones
        // decide between a mark before and a mark after the button.
        return CPoint(r.left + r.Width() * quarter / 4, r.top + r.Height() / 2);
    }
    std::vector<UINT> Ids()
    {
        std::vector<UINT> out;
        for (int i = 0; i < bar.GetCount(); ++i)
            out.push_back(bar.GetItemID(i));
        return out;
    }
};

// Starts at -2, so that an unanswered message is not mistaken for -1, the value for no mark.
TBINSERTMARK Mark(CWnd& bar)
{
    TBINSERTMARK mark = {-2, 0};
    bar.SendMessage(TB_GETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
    return mark;
}

}  // namespace

TEST(CoolToolBarDrop, ForeignButtonsAreCheckedBeforeTheyAreTaken)
{
    Fixture f;
    COXSHBDropTarget* target = f.bar.GetDropTarget();
    ASSERT_NE(nullptr, target);

    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        DROPEFFECT expected;
    } cases[] = {
        {"new command", Record(kNew, L"New\tCtrl+N"), DROPEFFECT_MOVE},
        {"already on the bar", Record(kB), DROPEFFECT_NONE},
        {"negative command", Record(-1), DROPEFFECT_NONE},
        {"separator onto a bar with buttons", Record(0, L"", -1, TBSTYLE_SEP), DROPEFFECT_MOVE},
        {"malformed", std::vector<BYTE>{1, 0, 0, 0, 'x', 0}, DROPEFFECT_NONE},
    };
    for (auto& c : cases) {
        DragData data(c.bytes);
        EXPECT_EQ(c.expected, target->OnDragEnter(&f.bar, &data.object, 0, f.At(2))) << c.name;
        // A refused drag must not leave a mark. An accepted one marks button 2, the one under the
        // point.
        EXPECT_EQ(c.expected == DROPEFFECT_NONE ? -1 : 2, Mark(f.bar).iButton) << c.name;
        target->OnDragLeave(&f.bar);
        EXPECT_EQ(-1, Mark(f.bar).iButton) << "leaving takes the mark away";
    }
    {
        DragData data(Record(kNew));
        // Works without an OnDragEnter before it. Ctrl turns the move into a copy for a foreign
        // button.
        EXPECT_EQ(DROPEFFECT_COPY, target->OnDragOver(&f.bar, &data.object, MK_CONTROL, f.At(0, 3)));
        EXPECT_EQ(TBIMHT_AFTER, Mark(f.bar).dwFlags) << "right half marks after";
    }

    // Dropped: inserted at the mark with its text cut at the tab.
    DragData data(Record(kNew, L"New\tCtrl+N", 3));
    // This call sets the mark that OnDrop then uses. The left quarter of button 2 marks before it,
    // so the new button becomes index 2 and kB moves to 3.
    ASSERT_EQ(DROPEFFECT_MOVE, target->OnDragOver(&f.bar, &data.object, 0, f.At(2, 1)));
    EXPECT_TRUE(target->OnDrop(&f.bar, &data.object, DROPEFFECT_MOVE, f.At(2, 1)));
    EXPECT_EQ(std::vector<UINT>({kA, ID_SEPARATOR, kNew, kB, kC}), f.Ids());
    EXPECT_EQ(CString(L"New"), f.bar.CToolBar::GetButtonText(2));
    EXPECT_TRUE(f.bar.GetButtonStyle(2) & TBSTYLE_AUTOSIZE);
    EXPECT_FALSE(f.bar.DragEntered());

    // Not customisable: the events are not the toolbar's.
    f.bar.SetCustomizableCommands(nullptr, 0);
    // Customizing is switched on again, but with an empty command list, and that is enough for the
    // bar to take no drops.
    f.bar.SetCustomizable(TRUE, TRUE);
    // An id that is not on the bar, so the refusal cannot come from the check for duplicates.
    DragData other(Record(0x7205));
    EXPECT_EQ(DROPEFFECT_NONE, target->OnDragOver(&f.bar, &other.object, 0, f.At(0)));
    EXPECT_FALSE(target->OnDrop(&f.bar, &other.object, DROPEFFECT_MOVE, f.At(0)));
}

TEST(CoolToolBarDrop, OwnButtonsMoveCopyRefuseAndPlaceSeparators)
{
    // The dragged button and the marked one are given as indices into the order before the drop;
    // after picks the side of the marked button.
    struct Case {
        const char* name;
        int dragged;
        int markButton;
        bool after;
        std::vector<UINT> expected;
    } cases[] = {
        // A, sep, B, C with B dragged (index 2).
        {"just before itself: a separator after", 2, 2, false, {kA, ID_SEPARATOR, kB, ID_SEPARATOR, kC}},
        {"just after itself: one before exists already", 2, 2, true, {kA, ID_SEPARATOR, kB, kC}},
        {"two before, after: the separator before goes", 2, 0, true, {kA, kB, kC}},
        {"moved to the end", 2, 3, true, {kA, ID_SEPARATOR, kC, kB}},
        {"moved to the front", 3, 0, false, {kC, kA, ID_SEPARATOR, kB}},
    };
    for (const auto& c : cases) {
        // A fresh bar for each case, because a drop changes the order.
        Fixture f;
        f.bar.StartOwnDrag(c.dragged);
        // The mark is set by hand and the drop point is just (0, 0): where the button goes depends
        // on the mark, not on the point.
        TBINSERTMARK mark = {c.markButton, c.after ? static_cast<DWORD>(TBIMHT_AFTER) : 0};
        f.bar.SendMessage(TB_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
        // The command is already on the bar, which would get a foreign button refused. It is
        // accepted because the bar knows the drag as its own.
        DragData data(Record(static_cast<int>(f.bar.GetItemID(c.dragged))));
        EXPECT_TRUE(f.bar.GetDropTarget()->OnDrop(&f.bar, &data.object, DROPEFFECT_MOVE, CPoint(0, 0))) << c.name;
        EXPECT_EQ(c.expected, f.Ids()) << c.name;
        EXPECT_EQ(-1, Mark(f.bar).iButton) << c.name;
        EXPECT_FALSE(f.bar.DragEntered()) << c.name;
    }

    // Ctrl over its own bar is refused; the button stays where it was.
    Fixture f;
    f.bar.StartOwnDrag(2);
    DragData data(Record(static_cast<int>(kB)));
    EXPECT_EQ(DROPEFFECT_NONE, f.bar.GetDropTarget()->OnDragOver(&f.bar, &data.object, MK_CONTROL, f.At(3)));
    // The same point as above without Ctrl, so the refusal came from the key and not from the
    // position.
    EXPECT_EQ(DROPEFFECT_MOVE, f.bar.GetDropTarget()->OnDragOver(&f.bar, &data.object, 0, f.At(3)));
    f.bar.GetDropTarget()->OnDragLeave(&f.bar);
    EXPECT_TRUE(f.bar.DragEntered()) << "an own drag keeps the flag through leaving";
    f.bar.EndOwnDrag();
}

TEST(CoolToolBarDrop, ARefusedDropKeepsTheButton)
{
    Fixture f;
    CWnd plain;
    // Stands for a window under the pointer that is not the bar itself.
    ASSERT_TRUE(plain.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, 0, 100, 50, 20, f.top.GetSafeHwnd(), nullptr));
    const HWND bar = f.bar.GetSafeHwnd();
    // The first four fields are the arguments of ShouldDeleteDraggedButton in order. In each row
    // that deletes, the button was released, the drag had entered a toolbar and the effect is move
    // or none. An effect of none over a toolbar keeps the button, while over another window it
    // removes it.
    struct Case {
        DROPEFFECT effect;
        BOOL released;
        BOOL entered;
        HWND under;
        BOOL deleted;
    } cases[] = {
        {DROPEFFECT_MOVE, TRUE, TRUE, plain.GetSafeHwnd(), TRUE},  // moved onto another toolbar
        {DROPEFFECT_NONE, TRUE, TRUE, plain.GetSafeHwnd(), TRUE},  // dragged off every toolbar
        {DROPEFFECT_NONE, TRUE, TRUE, nullptr, TRUE},
        {DROPEFFECT_NONE, TRUE, TRUE, bar, FALSE},                   // a toolbar refused it
        {DROPEFFECT_NONE, FALSE, TRUE, plain.GetSafeHwnd(), FALSE},  // cancelled with Escape
        {DROPEFFECT_COPY, TRUE, TRUE, plain.GetSafeHwnd(), FALSE},
        {DROPEFFECT_MOVE, TRUE, FALSE, bar, FALSE},  // moved within its own bar
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(c.deleted, COXCoolToolBar::ShouldDeleteDraggedButton(c.effect, c.released, c.entered, c.under)) << i;
    }
    // Must go before the fixture's destructor destroys its parent.
    plain.DestroyWindow();
}

TEST(CoolToolBarDrop, ButtonDataCarriesTheMenu)
{
    Fixture f;
    HMENU menu = ::CreatePopupMenu();
    HMENU sub = ::CreatePopupMenu();
    ::AppendMenuW(sub, MF_STRING, 0x7301, L"Deep");
    ::AppendMenuW(menu, MF_STRING, 0x7300, L"First\tF5");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"More");
    // The menu is passed as a handle and ends up in the data as records, since a handle would mean
    // nothing to another program.
    COleDataSource* source = f.bar.MakeButtonDataSource(L"Tools", 4, 0x7300, TBSTYLE_DROPDOWN, menu);
    ASSERT_NE(nullptr, source);
    COleDataObject object;
    object.Attach(source->GetInterface(TRUE));
    // The caller owns this block, so it is freed below once the records are read.
    HGLOBAL global = object.GetGlobalData(OXCommandButtonFormat());
    ASSERT_NE(nullptr, global);
    OXCommandButtonData read;
    // read is still used after the block is freed, so it has to hold its own copies of the texts.
    // GlobalSize may exceed the records, which the reader allows.
    ASSERT_TRUE(OXReadCommandButton(static_cast<BYTE*>(::GlobalLock(global)), ::GlobalSize(global), read));
    ::GlobalUnlock(global);
    ::GlobalFree(global);
    EXPECT_EQ(CString(L"Tools"), read.text);
    EXPECT_EQ(TBSTYLE_DROPDOWN, read.style);
    // The item, the separator and the popup. The separator arrives with id 0 and the popup with
    // -1, not with the submenu handle it was appended with.
    ASSERT_EQ(3u, read.menu.size());
    EXPECT_EQ(0, read.menu[1].id);
    EXPECT_EQ(-1, read.menu[2].id);
    ASSERT_EQ(1u, read.menu[2].items.size());
    EXPECT_EQ(0x7301, read.menu[2].items[0].id);
    // The data object refers to an interface of the source, so it is released before the source is
    // deleted. Destroying the menu afterwards also destroys the submenu attached to it.
    object.Release();
    delete source;
    ::DestroyMenu(menu);
}
