// Windows hosted in cool toolbar buttons: a combo box follows its button when
// buttons are inserted, deleted and moved; a second toolbar gets a clone; a
// failed clone undoes the insertion.
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "oxctl/toolbar/tests/CoolToolBarProfile.h"
#include "oxctl/toolbar/tests/CoolToolBarDragData.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

const int kComboId = 0x7401;
const UINT kA = 0x7402;
const UINT kB = 0x7403;
const UINT kNew = 0x7404;

class HostedCombo : public CComboBox, public COXCustomButtonWnd {
public:
    bool failClone = false;
    int deletes = 0;
    std::vector<HostedCombo*>* clones = nullptr;
    CWnd* CBGetWindow() override { return this; }
    BOOL CBCreate(int id, COXCoolToolBar* parent, DWORD style, DWORD, LPCWSTR, LPCWSTR) override
    {
        return Create(style | CBS_DROPDOWNLIST, CRect(0, 0, 80, 120), parent, static_cast<UINT>(id));
    }
    COXCustomButtonWnd* CBClone(COXCoolToolBar* parent) override
    {
        if (failClone)
            return nullptr;
        auto* clone = new HostedCombo;
        if (!clone->CBCreate(GetDlgCtrlID(), parent, WS_CHILD | WS_VISIBLE, 0, nullptr, nullptr)) {
            delete clone;
            return nullptr;
        }
        clones->push_back(clone);
        return clone;
    }
    void CBDelete() override { ++deletes; }
};

struct Fixture {
    CWnd top;
    COXCoolToolBar bar;
    HostedCombo combo;
    std::vector<HostedCombo*> clones;
    Fixture()
    {
        top.CreateEx(0, nullptr, L"Hosted", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500, 200, nullptr, nullptr);
        bar.Create(&top, WS_CHILD | WS_VISIBLE | CBRS_TOP);
        const UINT ids[] = {kA, kB};
        bar.SetButtons(ids, 2);
        combo.clones = &clones;
        OXClearCustomButtonRegistry();
        OXCUSTOMBUTTONDESCRIPTOR d;
        d.m_pCBTemplate = &combo;
        d.m_nID = kComboId;
        d.m_nWidth = 90;
        d.m_nHeight = 60;
        d.m_nImageIndex = 1;
        OXRegisterCustomButton(d);
    }
    ~Fixture()
    {
        for (HostedCombo* c : clones) {
            c->DestroyWindow();
            delete c;
        }
        combo.DestroyWindow();
        bar.DestroyWindow();
        top.DestroyWindow();
        OXClearCustomButtonRegistry();
    }
    // Customisable over its two commands, in customisation mode or not.
    void Customizable(BOOL mode)
    {
        const UINT commands[] = {kA, kB};
        bar.SetCustomizableCommands(commands, 2);
        bar.SetCustomizable(TRUE, TRUE);
        bar.SetCustomizeMode(mode);
    }
    // The combo sits over its button, narrowed by two pixels each side.
    void ExpectOver(int index, CWnd* window)
    {
        CRect item;
        bar.CToolBar::GetItemRect(index, &item);
        CRect placed;
        window->GetWindowRect(&placed);
        bar.ScreenToClient(&placed);
        EXPECT_EQ(item.left + 2, placed.left) << index;
        EXPECT_EQ(item.right - 2, placed.right) << index;
        EXPECT_TRUE(window->IsWindowVisible());
    }
};

}  // namespace

TEST(CoolToolBarCustomButton, HostedComboFollowsItsButton)
{
    Fixture f;
    EXPECT_EQ(0, COXCoolToolBar::FindCustomButtonType(kComboId));
    EXPECT_EQ(-1, COXCoolToolBar::FindCustomButtonType(kA));
    EXPECT_FALSE(f.bar.InsertCustomButton(1, 5)) << "no such kind";
    EXPECT_FALSE(f.bar.InsertCustomButton(9, 0)) << "index beyond the buttons";
    ASSERT_TRUE(f.bar.InsertCustomButton(1, 0));
    ASSERT_EQ(3, f.bar.GetCount());
    EXPECT_TRUE(f.bar.IsCustomButton(1));
    EXPECT_EQ(&f.combo, f.bar.GetCustomButtonWindow(1));
    EXPECT_EQ(1, f.bar.CustomButtonIndexFromId(kComboId));
    EXPECT_TRUE(f.bar.GetButtonStyle(1) & TBSTYLE_SEP);
    TBBUTTON carrier = {};
    f.bar.SendMessage(TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&carrier));
    EXPECT_EQ(kComboId, carrier.idCommand) << "the separator carries the window's id";
    EXPECT_EQ(90, carrier.iBitmap) << "and its width";
    f.ExpectOver(1, &f.combo);

    // A button inserted before it moves the combo along.
    TBBUTTON b = {};
    b.idCommand = kNew;
    b.fsState = TBSTATE_ENABLED;
    b.iString = -1;
    ASSERT_TRUE(f.bar.SendMessage(TB_INSERTBUTTONA, 0, reinterpret_cast<LPARAM>(&b)));
    EXPECT_FALSE(f.bar.IsCustomButton(1));
    EXPECT_TRUE(f.bar.IsCustomButton(2));
    f.ExpectOver(2, &f.combo);

    // Moved to the end and back to the front.
    ASSERT_TRUE(f.bar.MoveButton(2, 3));
    EXPECT_TRUE(f.bar.IsCustomButton(3));
    f.ExpectOver(3, &f.combo);
    ASSERT_TRUE(f.bar.MoveButton(3, 0));
    EXPECT_TRUE(f.bar.IsCustomButton(0));
    f.ExpectOver(0, &f.combo);

    // Deleting a button after it keeps it; deleting it tells its object.
    ASSERT_TRUE(f.bar.DeleteButton(3));
    EXPECT_TRUE(f.bar.IsCustomButton(0));
    EXPECT_EQ(0, f.combo.deletes);
    ASSERT_TRUE(f.bar.DeleteButton(0));
    EXPECT_EQ(1, f.combo.deletes);
    EXPECT_EQ(-1, f.bar.CustomButtonIndexFromId(kComboId));
}

TEST(CoolToolBarCustomButton, EndSeparatorsGoWithTheButtonsTheyFollowed)
{
    Fixture f;
    const UINT ids[] = {kA, ID_SEPARATOR, kB, ID_SEPARATOR, kNew};
    f.bar.SetButtons(ids, 5);
    ASSERT_TRUE(f.bar.DeleteButton(4));
    EXPECT_EQ(3, f.bar.GetCount()) << "the separator left at the end goes too";
    ASSERT_TRUE(f.bar.DeleteButton(0));
    EXPECT_EQ(1, f.bar.GetCount()) << "and the one left at the start";
    EXPECT_EQ(kB, f.bar.GetItemID(0));

    // A custom button at the end stays.
    ASSERT_TRUE(f.bar.InsertCustomButton(1, 0));
    ASSERT_TRUE(f.bar.DeleteButton(0));
    EXPECT_EQ(1, f.bar.GetCount());
    EXPECT_TRUE(f.bar.IsCustomButton(0));
}

TEST(CoolToolBarCustomButton, SecondToolbarGetsACloneOrNothing)
{
    Fixture f;
    ASSERT_TRUE(f.bar.InsertCustomButton(2, 0));
    COXCoolToolBar second;
    ASSERT_TRUE(second.Create(&f.top, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 1));
    const UINT ids[] = {kA};
    second.SetButtons(ids, 1);
    ASSERT_TRUE(second.InsertCustomButton(1, 0));
    ASSERT_EQ(1u, f.clones.size());
    EXPECT_EQ(f.clones[0], second.GetCustomButtonWindow(1));
    EXPECT_EQ(second.GetSafeHwnd(), ::GetParent(f.clones[0]->GetSafeHwnd()));
    EXPECT_EQ(&f.combo, f.bar.GetCustomButtonWindow(2)) << "the first keeps the registered one";

    f.combo.failClone = true;
    EXPECT_FALSE(second.InsertCustomButton(0, 0));
    EXPECT_EQ(2, second.GetCount()) << "the separator made for it is taken out again";
    EXPECT_TRUE(second.IsCustomButton(1));
    second.DestroyWindow();
}

TEST(CoolToolBarCustomButton, LayoutMeasuresAHiddenWindowAsItsImageButton)
{
    Fixture f;
    ASSERT_TRUE(f.bar.InsertCustomButton(1, 0));
    const CSize everywhere = f.bar.CalcLayout(LM_HORZ, -1);

    COXCoolToolBar second;
    ASSERT_TRUE(second.Create(&f.top, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 1));
    const UINT ids[] = {kA, kB};
    second.SetButtons(ids, 2);
    OXClearCustomButtonRegistry();
    OXCUSTOMBUTTONDESCRIPTOR d;
    d.m_pCBTemplate = &f.combo;
    d.m_nID = kComboId;
    d.m_nWidth = 90;
    d.m_nFlags = 3;  // docked only
    d.m_nImageIndex = 1;
    OXRegisterCustomButton(d);
    ASSERT_TRUE(second.InsertCustomButton(1, 0));
    const CSize floating = second.CalcLayout(LM_HORZ, -1);
    const CSize docked = second.CalcLayout(LM_HORZ | LM_HORZDOCK, -1);
    EXPECT_EQ(everywhere.cx, docked.cx);
    EXPECT_EQ(everywhere.cx - 90 + second.m_sizeButton.cx, floating.cx);

    // Committed, the button stays the separator that carries the window.
    second.CalcLayout(LM_HORZ | LM_COMMIT, -1);
    EXPECT_TRUE(second.GetButtonStyle(1) & TBSTYLE_SEP);
    second.m_nIndent = 11;
    EXPECT_EQ(docked.cx + 11, second.CalcLayout(LM_HORZ | LM_HORZDOCK, -1).cx) << "the indent widens the layout";
    second.DestroyWindow();
}

TEST(CoolToolBarCustomButton, EmptyBarHasASizeOfItsOwn)
{
    Fixture f;
    COXCoolToolBar empty;
    ASSERT_TRUE(empty.Create(&f.top, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, AFX_IDW_TOOLBAR + 2));  // no border lines
    const CSize button = empty.GetToolBarCtrl().GetButtonSize();
    EXPECT_EQ(CSize(button.cx / 2, button.cy), empty.CalcLayout(LM_HORZ, -1));
    EXPECT_EQ(CSize(button.cx, button.cy / 2), empty.CalcLayout(0, -1));
    empty.DestroyWindow();
}

TEST(CoolToolBarCustomButton, SavedPositionsBringTheHostedWindowBack)
{
    cooltest::ProfileSandbox profile(L"CoolToolBarHosted");
    {
        Fixture f;
        const UINT commands[] = {kA, kB};
        f.bar.SetCustomizableCommands(commands, 2);
        f.bar.SetCustomizable(TRUE, TRUE);
        ASSERT_TRUE(f.bar.InsertCustomButton(1, 0));
        ASSERT_TRUE(f.bar.SaveBarState(L"Hosted", L"Bar"));
        f.bar.DestroyWindow();  // the combo goes with its toolbar

        COXCoolToolBar again;
        ASSERT_TRUE(again.Create(&f.top, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 3));
        again.SetButtons(commands, 2);
        again.SetCustomizableCommands(commands, 2);
        again.SetCustomizable(TRUE, TRUE);
        ASSERT_TRUE(again.LoadBarState(L"Hosted", L"Bar"));
        int hosted = 0;
        for (int i = 0; i < again.GetCount(); ++i)
            hosted += again.IsCustomButton(i) ? 1 : 0;
        EXPECT_EQ(1, hosted);
        EXPECT_EQ(3, again.GetCount()) << "no second separator for it";
        EXPECT_TRUE(again.IsCustomButton(1));
        ASSERT_NE(nullptr, again.GetCustomButtonWindow(1));
        EXPECT_EQ(again.GetSafeHwnd(), ::GetParent(again.GetCustomButtonWindow(1)->GetSafeHwnd()));
        again.DestroyWindow();
    }
}

// In customisation mode a press selects the button under it. The control
// answers a separator, and so a hosted window's button, with a negative
// index; the press beside a hosted window selects that window's button, not
// its neighbour, while a press past the last button selects nothing.
TEST(CoolToolBarCustomButton, APressBesideAHostedWindowSelectsItsButtonInCustomizeMode)
{
    Fixture f;
    f.Customizable(TRUE);
    ASSERT_TRUE(f.bar.InsertCustomButton(1, 0));
    ASSERT_TRUE(f.bar.InsertCustomButton(2, 0));  // a clone of the same kind, right beside it
    CRect first, second, last;
    f.bar.CToolBar::GetItemRect(1, &first);
    f.bar.CToolBar::GetItemRect(2, &second);
    f.bar.CToolBar::GetItemRect(3, &last);
    // Right and middle presses: a left press on a plain button would start
    // the drag of customisation mode.
    struct Case {
        UINT message;
        CPoint at;
        int selected;
    } cases[] = {
        {WM_LBUTTONDOWN, CPoint(first.left + 1, first.CenterPoint().y), 1},
        {WM_RBUTTONDOWN, CPoint(second.right - 1, second.CenterPoint().y), 2},
        {WM_MBUTTONDOWN, last.CenterPoint(), 3},
        {WM_RBUTTONDOWN, CPoint(last.right + 40, last.CenterPoint().y), -1},
    };
    for (const Case& c : cases) {
        f.bar.SendMessage(c.message, 0, MAKELPARAM(c.at.x, c.at.y));
        EXPECT_EQ(c.selected, f.bar.GetSelectedButton()) << c.at.x;
    }
    // A release while customising does nothing, so the control keeps the
    // mouse it took: give it back.
    ::ReleaseCapture();
}

// A profile saved without hosted windows still says where they are: nowhere.
// Loading it takes out the hosted buttons the bar has now, so the restored
// buttons are not left under a window whose button is gone.
TEST(CoolToolBarCustomButton, AProfileSavedWithoutHostedWindowsTakesTheCurrentOnesOut)
{
    cooltest::ProfileSandbox profile(L"CoolToolBarNoHosted");
    {
        Fixture f;
        f.Customizable(FALSE);
        ASSERT_TRUE(f.bar.SaveBarState(L"Hosted", L"Bar"));
        ASSERT_TRUE(f.bar.InsertCustomButton(1, 0));
        ASSERT_EQ(3, f.bar.GetCount());

        ASSERT_TRUE(f.bar.LoadBarState(L"Hosted", L"Bar"));
        ASSERT_EQ(2, f.bar.GetCount());
        EXPECT_EQ(kA, f.bar.GetItemID(0));
        EXPECT_EQ(kB, f.bar.GetItemID(1));
        EXPECT_FALSE(f.bar.IsCustomButton(0));
        EXPECT_FALSE(f.bar.IsCustomButton(1));
        EXPECT_EQ(1, f.combo.deletes) << "its button was deleted";
        EXPECT_FALSE(f.combo.IsWindowVisible()) << "nothing covers the restored buttons";
    }
}

// A dropped command of a registered kind becomes a hosted window's button at
// the mark, its window on this toolbar; dropped in customisation mode, the
// window object hears that the bar is being customised.
TEST(CoolToolBarCustomButton, ADroppedCommandOfAHostedKindBecomesItsButton)
{
    Fixture f;
    f.Customizable(TRUE);
    CRect second;
    f.bar.CToolBar::GetItemRect(1, &second);
    const CPoint before(second.left + 2, second.CenterPoint().y);
    cooltest::DragData data(cooltest::Record(kComboId, L"Profile"));
    COXSHBDropTarget* target = f.bar.GetDropTarget();
    ASSERT_EQ(DROPEFFECT_MOVE, target->OnDragEnter(&f.bar, &data.object, 0, before));
    ASSERT_TRUE(target->OnDrop(&f.bar, &data.object, DROPEFFECT_MOVE, before));
    ASSERT_EQ(3, f.bar.GetCount());
    EXPECT_EQ(kA, f.bar.GetItemID(0));
    EXPECT_TRUE(f.bar.IsCustomButton(1));
    EXPECT_EQ(kB, f.bar.GetItemID(2));
    EXPECT_EQ(&f.combo, f.bar.GetCustomButtonWindow(1));
    EXPECT_EQ(f.bar.GetSafeHwnd(), ::GetParent(f.combo.GetSafeHwnd()));
    EXPECT_TRUE(f.combo.m_bCustomizing);
    f.ExpectOver(1, &f.combo);
}

// A template and its clone on one bar share a control id. Each is taken out
// and put back as itself: a profile that places both gets both windows back
// (no third is made), and one that places none hides and tells both.
TEST(CoolToolBarCustomButton, ATemplateAndItsCloneOnOneBarAreTakenOutEachByItself)
{
    cooltest::ProfileSandbox profile(L"CoolToolBarTwins");
    Fixture f;
    f.Customizable(FALSE);
    ASSERT_TRUE(f.bar.SaveBarState(L"Hosted", L"None"));
    ASSERT_TRUE(f.bar.InsertCustomButton(1, 0));
    ASSERT_TRUE(f.bar.InsertCustomButton(2, 0));
    ASSERT_EQ(1u, f.clones.size());
    HostedCombo* clone = f.clones[0];
    ASSERT_EQ(f.combo.GetDlgCtrlID(), clone->GetDlgCtrlID());
    ASSERT_TRUE(f.bar.SaveBarState(L"Hosted", L"Both"));

    ASSERT_TRUE(f.bar.LoadBarState(L"Hosted", L"Both"));
    ASSERT_EQ(4, f.bar.GetCount());
    EXPECT_EQ(1u, f.clones.size()) << "no new clone";
    EXPECT_EQ(&f.combo, f.bar.GetCustomButtonWindow(1));
    EXPECT_EQ(clone, f.bar.GetCustomButtonWindow(2));
    f.ExpectOver(1, &f.combo);
    f.ExpectOver(2, clone);
    EXPECT_EQ(0, f.combo.deletes);
    EXPECT_EQ(0, clone->deletes);

    ASSERT_TRUE(f.bar.LoadBarState(L"Hosted", L"None"));
    ASSERT_EQ(2, f.bar.GetCount());
    for (HostedCombo* window : {&f.combo, clone}) {
        EXPECT_EQ(1, window->deletes) << (window == clone ? "clone" : "template");
        EXPECT_FALSE(window->IsWindowVisible()) << (window == clone ? "clone" : "template");
    }
}
