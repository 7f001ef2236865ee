// A real drag of a cool toolbar's button: the press goes to the toolbar
// control, which reports the start of a drag; the OLE drag loop runs with
// the system's drag and drop, and only the "go on?" answers are scripted,
// through the toolbar's own drag-source message.
#include "oxctl/toolbar/OXBitmapMenuOrganizer.h"
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "tests/support/pump.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const UINT kA = 0x7301;
const UINT kB = 0x7302;
const UINT kC = 0x7303;
const UINT kD = 0x7304;

// Answers the drag source's questions: the drag starts at once, goes on for
// a few rounds, then ends with the answer given.
class ScriptedBar : public COXCoolToolBar {
public:
    SCODE m_scEnd = DRAGDROP_S_DROP;
    int m_nRounds = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_OLEDRAG_BEGINDRAG) {
            reinterpret_cast<OleDropSourceInfo*>(lParam)->lResult = TRUE;
            return 1;
        }
        if (message == WM_OLEDRAG_QUERYCONTINUE) {
            reinterpret_cast<OleDropSourceInfo*>(lParam)->lResult = ++m_nRounds < 4 ? S_OK : m_scEnd;
            return 1;
        }
        return COXCoolToolBar::WindowProc(message, wParam, lParam);
    }
};

// The toolbar's parent: records the toolbar notifications that pass it and
// may refuse the deletion query.
class Recorder : public CWnd {
public:
    std::vector<UINT> m_codes;
    BOOL m_bRefuseDelete = FALSE;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
            if (code == TBN_BEGINDRAG || code == TBN_ENDDRAG || code == TBN_QUERYDELETE)
                m_codes.push_back(code);
            if (code == TBN_QUERYDELETE && m_bRefuseDelete)
                return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

struct Fixture {
    Recorder top;
    ScriptedBar bar;
    Fixture()
    {
        top.CreateEx(0, nullptr, L"Cool button drag", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 420, 220, nullptr,
                     nullptr);
        bar.Create(&top);
        const UINT ids[] = {kA, ID_SEPARATOR, kB, kC};
        bar.SetButtons(ids, 4);
        bar.SetCustomizableCommands(ids, 4);
        bar.SetCustomizable(TRUE, TRUE);
        bar.ModifyStyle(0, TBSTYLE_ALTDRAG);
        bar.SetWindowPos(nullptr, 0, 0, 300, 30, SWP_NOZORDER);
        top.UpdateWindow();
        testsupport::PumpPending();
    }
    ~Fixture()
    {
        SetKey(VK_MENU, false);
        bar.DestroyWindow();
        top.DestroyWindow();
    }
    static void SetKey(int key, bool down)
    {
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[key] = down ? 0x80 : 0;
        ::SetKeyboardState(keys);
    }
    CPoint Centre(int index)
    {
        CRect r;
        bar.CToolBar::GetItemRect(index, &r);
        return r.CenterPoint();
    }
    // Presses and releases the left button on a button, the cursor resting
    // at `cursor` (screen) meanwhile.
    void Click(int index, CPoint cursor)
    {
        ::SetCursorPos(cursor.x, cursor.y);
        const CPoint at = Centre(index);
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        testsupport::PumpPending();
    }
    std::vector<UINT> Ids()
    {
        std::vector<UINT> out;
        for (int i = 0; i < bar.GetCount(); ++i)
            out.push_back(bar.GetItemID(i));
        return out;
    }
    int Count(UINT code) const
    {
        int n = 0;
        for (UINT c : top.m_codes)
            n += c == code;
        return n;
    }
    // A point of the parent below the toolbar: no toolbar there.
    CPoint OffEveryToolbar()
    {
        CRect r;
        top.GetClientRect(r);
        CPoint p(r.right / 2, r.bottom - 10);
        top.ClientToScreen(&p);
        return p;
    }
};

TEST(CoolToolBarButtonDrag, WithoutAltAPressIsAPlainClickAndNoDragStarts)
{
    Fixture f;
    f.Click(2, f.OffEveryToolbar());
    // The control reports the start and end of a possible drag; without
    // the key the toolbar lets it pass.
    EXPECT_EQ(1, f.Count(TBN_BEGINDRAG));
    EXPECT_EQ(1, f.Count(TBN_ENDDRAG));
    EXPECT_EQ(0, f.Count(TBN_QUERYDELETE)) << "no drag was asked for";
    EXPECT_EQ(0, f.bar.m_nRounds);
    EXPECT_EQ((std::vector<UINT>{kA, ID_SEPARATOR, kB, kC}), f.Ids());
}

TEST(CoolToolBarButtonDrag, WithAltADragOffTheToolbarRemovesTheButtonUnlessCancelledOrRefused)
{
    struct Case {
        SCODE end;
        BOOL refuse;
        std::vector<UINT> after;
    } cases[] = {
        {DRAGDROP_S_DROP, FALSE, {kA, ID_SEPARATOR, kC}},        // released off every toolbar
        {DRAGDROP_S_CANCEL, FALSE, {kA, ID_SEPARATOR, kB, kC}},  // Escape
        {DRAGDROP_S_DROP, TRUE, {kA, ID_SEPARATOR, kB, kC}},     // the parent keeps it
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        Fixture f;
        f.bar.m_scEnd = cases[i].end;
        f.top.m_bRefuseDelete = cases[i].refuse;
        Fixture::SetKey(VK_MENU, true);
        f.Click(2, f.OffEveryToolbar());
        Fixture::SetKey(VK_MENU, false);
        EXPECT_EQ(1, f.Count(TBN_QUERYDELETE)) << i;
        EXPECT_EQ(cases[i].refuse ? 0 : 4, f.bar.m_nRounds) << i;
        EXPECT_EQ(cases[i].after, f.Ids()) << i;
        EXPECT_EQ(-1, f.bar.GetSelectedButton()) << i << ": the selection a drag made goes with it";
    }
}

TEST(CoolToolBarButtonDrag, DroppedOnTheRightOfAnotherOfItsButtonsItMovesThere)
{
    Fixture f;
    CRect c;
    f.bar.CToolBar::GetItemRect(3, &c);
    CPoint target(c.right - 2, c.CenterPoint().y);
    f.bar.ClientToScreen(&target);
    Fixture::SetKey(VK_MENU, true);
    f.Click(0, target);
    Fixture::SetKey(VK_MENU, false);
    EXPECT_EQ((std::vector<UINT>{ID_SEPARATOR, kB, kC, kA}), f.Ids());
}

// A button without an image of its own, dragged onto another toolbar, takes
// the image the main window's organizer keeps for its command.
TEST(CoolToolBarButtonDrag, AButtonWithoutAnImageTakesTheMainWindowOrganizersImageAlong)
{
    Fixture f;
    CWinApp app(L"oxctl_toolbar_tests");
    CWinApp* previous = CWinApp::FwSetApp(&app);
    app.m_pMainWnd = &f.top;
    COXBitmapMenuOrganizer organizer;
    ASSERT_TRUE(organizer.AttachFrameWnd(f.top.GetSafeHwnd()));
    EXPECT_EQ(&organizer, GetBitmapMenuOrganizer(f.top.GetSafeHwnd()));
    organizer.SetImageInfo(kB, nullptr, 7);
    f.bar.SetButtonInfo(2, kB, TBBS_BUTTON, -1);

    COXCoolToolBar other;
    ASSERT_TRUE(other.Create(&f.top, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 1));
    const UINT ids[] = {kD};
    other.SetButtons(ids, 1);
    other.SetCustomizableCommands(ids, 1);
    other.SetCustomizable(TRUE, TRUE);
    other.SetWindowPos(nullptr, 0, 80, 300, 30, SWP_NOZORDER);
    testsupport::PumpPending();
    CRect d;
    other.CToolBar::GetItemRect(0, &d);
    CPoint target(d.right - 2, d.CenterPoint().y);
    other.ClientToScreen(&target);
    Fixture::SetKey(VK_MENU, true);
    f.Click(2, target);
    Fixture::SetKey(VK_MENU, false);

    ASSERT_EQ(2, other.GetCount());
    UINT id = 0;
    UINT style = 0;
    int image = 0;
    other.GetButtonInfo(1, id, style, image);
    EXPECT_EQ(kB, id);
    EXPECT_EQ(7, image);
    EXPECT_EQ((std::vector<UINT>{kA, ID_SEPARATOR, kC}), f.Ids()) << "moved, not copied";
    organizer.DetachFrameWnd();
    EXPECT_EQ(nullptr, GetBitmapMenuOrganizer(f.top.GetSafeHwnd()));
    other.DestroyWindow();
    app.m_pMainWnd = nullptr;
    CWinApp::FwSetApp(previous);
}

}  // namespace
