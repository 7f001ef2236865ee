// Toolbar and menu painters, and the flat looks' popup-menu decoration.
#include "oxctl/skin/OXMenuSkin.h"
#include "oxctl/skin/OXToolbarSkin.h"
#include "oxctl/skin/tests/SkinTestDC.h"

#include <gtest/gtest.h>

namespace {

using skintest::Canvas;

// An unlikely colour for a painter to use, so a pixel that still has it was not drawn on.
const COLORREF kPaper = RGB(1, 2, 3);

// A visible top-level window to parent the bars. Tests declare it before the bar, so the bar
// object is destroyed first and this window last.
struct Host {
    CWnd top;
    Host()
    {
        top.CreateEx(0, nullptr, L"Skin test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 420, 240, nullptr,
                     nullptr);
    }
    ~Host() { top.DestroyWindow(); }
};

// A toolbar keeping the record the skins read.
class SkinnedBar : public CToolBar, public COXToolbarSkinState {};

bool MakeBar(SkinnedBar& bar, Host& host, int buttons)
{
    if (!bar.CreateEx(&host.top, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP))
        return false;
    // The command ids run from 100, so the button at index 1 has id 101.
    std::vector<UINT> ids;
    for (int i = 0; i < buttons; ++i)
        ids.push_back(100 + static_cast<UINT>(i));
    bar.SetButtons(ids.data(), buttons);
    // The size matches the 400 by 30 canvases, so item rectangles can be used as canvas
    // coordinates unchanged.
    bar.SetWindowPos(nullptr, 0, 0, 400, 30, SWP_NOZORDER);
    return true;
}

// The limit lies between 8 and 9 pixels: the first rectangle is 14 - 5 = 9 wide and leaves the
// canvas untouched, the second is 13 - 5 = 8 wide and gets the line. Both draws share one canvas,
// so the untouched count must be taken before the second.
TEST(ToolbarSkin, ClassicSeparatorHoldsNoLineWhenWide)
{
    COXToolbarSkinClassic skin;
    CToolBar bar;  // only its bar style is read for a horizontal separator
    bar.m_dwStyle = CBRS_ALIGN_TOP | CBRS_ORIENT_HORZ;
    Canvas canvas(40, 20, kPaper);
    skin.DrawSeparator(&canvas.dc, CRect(5, 2, 14, 18), &bar);
    EXPECT_EQ(40 * 20, canvas.Count(kPaper));
    skin.DrawSeparator(&canvas.dc, CRect(5, 2, 13, 18), &bar);
    // An 8-pixel separator: a 2-pixel 3-D line at its middle, x 8 and 9.
    EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), canvas.At(8, 5));
    EXPECT_EQ(::GetSysColor(COLOR_BTNHIGHLIGHT), canvas.At(9, 5));
    EXPECT_EQ(kPaper, canvas.At(10, 5));
}

TEST(ToolbarSkin, XPInsertMarkAfterTheLastButtonIsAThreePixelBarAtItsRightEdge)
{
    Host host;
    SkinnedBar bar;
    ASSERT_TRUE(MakeBar(bar, host, 3));
    COXSkinXP skin;
    COXToolbarSkinXP* painter = static_cast<COXToolbarSkinXP*>(skin.GetToolbarSkin());
    CRect last;
    bar.GetItemRect(2, last);
    ASSERT_FALSE(last.IsRectEmpty());
    // The painter is given no position. It has to ask the control for its insert mark, so the mark
    // is set there first.
    TBINSERTMARK mark{2, TBIMHT_AFTER};
    bar.SendMessage(TB_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
    Canvas canvas(400, 30, kPaper);
    painter->DrawInsertMark(&canvas.dc, &bar);
    const COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
    EXPECT_TRUE(canvas.All(CRect(last.right - 3, last.top, last.right, last.bottom), text));
    // The count shows that the text colour appears nowhere outside the three columns checked
    // above.
    EXPECT_EQ(last.Height() * 3, canvas.Count(text));

    Canvas before(400, 30, kPaper);
    // Without TBIMHT_AFTER the mark stands before the button, so the three columns start at the
    // left edge of button 1.
    mark = TBINSERTMARK{1, 0};
    bar.SendMessage(TB_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
    painter->DrawInsertMark(&before.dc, &bar);
    CRect second;
    bar.GetItemRect(1, second);
    EXPECT_TRUE(before.All(CRect(second.left, second.top, second.left + 3, second.bottom), text));

    Canvas none(400, 30, kPaper);
    // Index -1 takes the mark away, and the painter must then draw nothing.
    mark = TBINSERTMARK{-1, 0};
    bar.SendMessage(TB_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
    painter->DrawInsertMark(&none.dc, &bar);
    EXPECT_EQ(400 * 30, none.Count(kPaper));
}

TEST(ToolbarSkin, TheDroppedButtonIsDrawnAsBackgroundOnce)
{
    Host host;
    SkinnedBar bar;
    ASSERT_TRUE(MakeBar(bar, host, 2));
    // The button is checked so that the second drawing has a border and a fill to tell it from
    // plain background.
    bar.SendMessage(TB_CHECKBUTTON, 101, TRUE);
    COXSkinXP skin;
    COXToolbarSkinXP* painter = static_cast<COXToolbarSkinXP*>(skin.GetToolbarSkin());
    TBBUTTON button{};
    bar.SendMessage(TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&button));
    CRect item;
    bar.GetItemRect(1, item);
    // The painter compares the command id, not the index. The first DrawButton uses the value up
    // by setting it back to -1, which is why the second call with the same arguments draws the
    // checked button.
    bar.m_nDroppedButton = 101;
    Canvas first(400, 30, kPaper);
    painter->DrawButton(&first.dc, &button, item, &bar, TRUE);
    EXPECT_EQ(-1, bar.m_nDroppedButton);
    EXPECT_TRUE(first.All(item, skin.GetToolbarColor()));
    Canvas second(400, 30, kPaper);
    painter->DrawButton(&second.dc, &button, item, &bar, TRUE);
    // The corner pixel belongs to the border, and the pixel one step inside it to the fill.
    EXPECT_EQ(skin.GetHotBorderColor(), second.At(item.left, item.top));
    EXPECT_EQ(skin.GetCheckedColor(), second.At(item.left + 1, item.top + 1));
}

// A frame that answers the skins' custom-draw notice.
class NoticeHost : public CWnd {
public:
    BOOL takeOver = FALSE;
    LRESULT answer = 0;
    int notices = 0;

protected:
    // Counts the skin's notices and, with takeOver set, answers through the structure itself:
    // bDoDefault tells the skin to stop and result is what it should report. The return value
    // carries nothing, so it stays 0.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == ToolbarSkinCustomDraw) {
            ++notices;
            ToolbarSkinCustomDrawInfo* info = reinterpret_cast<ToolbarSkinCustomDrawInfo*>(lParam);
            if (takeOver) {
                info->bDoDefault = FALSE;
                info->result = answer;
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// OnCustomDraw is called directly with a hand-made notification, so no real painting by the
// control is involved. The three rounds reuse the same structure and canvas and change only the
// item state and the host's answer.
TEST(ToolbarSkin, ClassicCustomDrawColoursAStateAndReportsTheFlags)
{
    NoticeHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"Notice host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 420, 240, nullptr,
                              nullptr));
    SkinnedBar bar;
    ASSERT_TRUE(bar.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP));
    const UINT ids[] = {100, 101};
    bar.SetButtons(ids, 2);
    // Entries not assigned here stay unset, and the second round depends on that for the back and
    // border colours of the checked state.
    bar.m_colors[OXToolbarStateSelected][OXToolbarColorBack] = RGB(200, 10, 10);
    bar.m_colors[OXToolbarStateSelected][OXToolbarColorBorder] = RGB(10, 200, 10);
    bar.m_colors[OXToolbarStateChecked][OXToolbarColorText] = RGB(1, 1, 200);
    COXToolbarSkinClassic skin;
    Canvas canvas(40, 30, kPaper);
    NMTBCUSTOMDRAW draw{};
    draw.nmcd.hdr.hwndFrom = bar.GetSafeHwnd();
    draw.nmcd.hdr.idFrom = AFX_IDW_TOOLBAR;
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.hdc = canvas.dc.GetSafeHdc();
    // The item covers x and y from 2 to 23, so (2, 2) is on its frame and (3, 3) is the first
    // filled pixel.
    draw.nmcd.rc = CRect(2, 2, 24, 24);
    draw.nmcd.dwItemSpec = 100;

    // Checked and hot takes the Selected colours: framed and filled.
    draw.nmcd.uItemState = CDIS_CHECKED | CDIS_HOT;
    LRESULT result = 0;
    // Having drawn the frame and the fill itself, the skin adds the flags that keep the control
    // from drawing its own edges and etched effect over them.
    skin.OnCustomDraw(&draw.nmcd.hdr, &result, &bar);
    EXPECT_EQ(static_cast<LRESULT>(CDRF_NOTIFYPOSTPAINT | TBCDRF_NOEDGES | TBCDRF_NOETCHEDEFFECT), result);
    EXPECT_EQ(RGB(10, 200, 10), canvas.At(2, 2));
    EXPECT_EQ(RGB(200, 10, 10), canvas.At(3, 3));
    EXPECT_EQ(1, host.notices);

    // Checked alone: only the text colour is set; the other colours stay unset.
    draw.nmcd.uItemState = CDIS_CHECKED;
    // Cleared first, so the colour found afterwards must come from this call.
    draw.clrText = 0;
    canvas.Fill(CRect(0, 0, 40, 30), kPaper);
    skin.OnCustomDraw(&draw.nmcd.hdr, &result, &bar);
    EXPECT_EQ(static_cast<LRESULT>(CDRF_NOTIFYPOSTPAINT), result);
    EXPECT_EQ(RGB(1, 1, 200), draw.clrText);
    EXPECT_EQ(40 * 30, canvas.Count(kPaper));

    // A receiver that takes the stage over gets the plain control.
    host.takeOver = TRUE;
    host.answer = CDRF_DODEFAULT;
    draw.nmcd.uItemState = CDIS_CHECKED | CDIS_HOT;
    // CDRF_DODEFAULT is zero, so a nonzero start value shows that the host's answer was really
    // copied into the result.
    result = 77;
    skin.OnCustomDraw(&draw.nmcd.hdr, &result, &bar);
    EXPECT_EQ(static_cast<LRESULT>(CDRF_DODEFAULT), result);
    EXPECT_EQ(40 * 30, canvas.Count(kPaper));
    // The bar is a child of the host, so its window goes first.
    bar.DestroyWindow();
    host.DestroyWindow();
}

// The bar never gets a window, as the painters need only its style to see that it floats. A fresh
// canvas for each look keeps one look's drawing from being blamed on the next.
TEST(ToolbarSkin, AFloatingBarHasNoGripperInAnyLook)
{
    CToolBar bar;
    bar.m_dwStyle = CBRS_FLOATING | CBRS_ORIENT_HORZ;
    COXSkinClassic classic;
    COXSkinXP xp;
    COXSkin2003 office;
    for (COXSkin* skin :
         {static_cast<COXSkin*>(&classic), static_cast<COXSkin*>(&xp), static_cast<COXSkin*>(&office)}) {
        Canvas canvas(40, 30, kPaper);
        skin->GetToolbarSkin()->DrawGripper(&canvas.dc, CRect(0, 0, 40, 30), &bar);
        EXPECT_EQ(40 * 30, canvas.Count(kPaper)) << skin->GetType();
    }
}

TEST(MenuSkin, ItemHeightsMetricsAndInsertMark)
{
    COXMenuSkinClassic classic;
    COXSkinXP skin;
    COXMenuSkin* xp = skin.GetMenuSkin();
    // The same input goes to both looks: 19 becomes 10 in the XP look and stays 19 in the classic
    // one.
    UINT height = 19;
    xp->AdjustItemHeight(&height);
    EXPECT_EQ(10u, height);
    height = 19;
    classic.AdjustItemHeight(&height);
    EXPECT_EQ(19u, height);
    EXPECT_EQ(3, xp->GetMetrics()[COXMenuSkin::ImageLeft]);
    EXPECT_EQ(8, classic.GetMetrics()[COXMenuSkin::TextGap]);

    Canvas canvas(60, 60, kPaper);
    // The mark is drawn with whatever pen the caller has selected, so a black pen makes its pixels
    // easy to find.
    HGDIOBJ old = canvas.dc.SelectObject(::GetStockObject(BLACK_PEN));
    xp->DrawInsertMark(&canvas.dc, CRect(0, 40, 50, 58), TRUE);
    canvas.dc.SelectObject(old);
    // These start values lie outside the canvas the wrong way round, so a mark that was not drawn
    // fails both expectations. For an item whose top is 40 the mark covers rows 38 to 41, that is
    // two rows above the edge and two from it on.
    int top = 100;
    int bottom = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (canvas.At(x, y) == RGB(0, 0, 0)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(38, top);
    EXPECT_EQ(41, bottom);
}

TEST(MenuSkin, LayoutPutsTheShortcutRightOfTheLabel)
{
    COXSkinXP skin;
    COXMenuSkin* xp = skin.GetMenuSkin();
    COXBitmapMenu menu;
    // The measurements are set by hand so that the expected rectangles follow from known numbers.
    // The item is 22 high and the text 14, so the text starts (22 - 14) / 2 = 4 below the item's
    // top: 20 + 4 = 24, ending at 38.
    menu.m_nMaxImageWidth = 16;
    menu.m_nTextHeight = 14;
    menu.m_nMaxLabelWidth = 60;
    menu.m_nMaxShortcutWidth = 30;
    CRect frame(-1, -1, -1, -1);
    CRect image(-1, -1, -1, -1);
    CRect label;
    CRect shortcut;
    xp->CalcItemLayout(nullptr, nullptr, CRect(0, 20, 200, 42), frame, image, label, shortcut, &menu);
    // Without an image the image rectangles stay as they were.
    EXPECT_EQ(CRect(-1, -1, -1, -1), image);
    EXPECT_EQ(15 + 16 + 3, label.left);
    EXPECT_EQ(label.left + 60, label.right);
    EXPECT_EQ(24, label.top);
    EXPECT_EQ(38, label.bottom);
    // Right edge 200 - 6, moved left by half the gap to the label.
    const int right = 194;
    // With the label ending at 34 + 60 = 94, left is 164 and shift is (164 - 94) / 2 = 35, so the
    // shortcut runs from 129 to 159.
    const int left = right - 30;
    const int shift = (left - label.right) / 2;
    EXPECT_EQ(CRect(left - shift, 24, right - shift, 38), shortcut);
}

// The two canvases differ only in the part of the string after the tab. Equal ink in columns 0 to
// 99 shows that the tab and the shortcut leave the label's drawing alone, and the shortcut
// rectangle starts well clear of it at 120.
TEST(MenuSkin, ALabelWithoutTabDrawsNoShortcut)
{
    COXMenuSkinClassic skin;
    Canvas withTab(200, 20, RGB(255, 255, 255));
    Canvas without(200, 20, RGB(255, 255, 255));
    const CRect label(2, 2, 80, 18);
    const CRect shortcut(120, 2, 190, 18);
    skin.DrawItemText(&withTab.dc, 0, L"&Open\tCtrl+O", label, shortcut, nullptr);
    skin.DrawItemText(&without.dc, 0, L"&Open", label, shortcut, nullptr);
    const COLORREF white = RGB(255, 255, 255);
    auto inked = [&](Canvas& c, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = x0; x < x1; ++x)
                n += c.At(x, y) != white ? 1 : 0;
        return n;
    };
    EXPECT_GT(inked(withTab, 120, 190), 0);
    EXPECT_EQ(0, inked(without, 100, 200));
    EXPECT_EQ(inked(withTab, 0, 100), inked(without, 0, 100));
}

// A flat menu skin that sees a fixed picture under the popup.
class KnownScreenSkin : public COXMenuSkinXP {
public:
    using COXMenuSkinXP::COXMenuSkinXP;
    COLORREF screen = RGB(200, 200, 200);
    // Tells a shadow built from a new picture of the screen from one replayed out of a recording.
    int snapshots = 0;
    // The picture goes to the origin of the target DC, whatever the screen position of rect, so
    // only its size matters here.
    void SnapshotScreen(CDC* into, const CRect& rect) override
    {
        ++snapshots;
        CBrush brush(screen);
        into->FillRect(CRect(0, 0, rect.Width(), rect.Height()), &brush);
    }
};

TEST(MenuDecoration, ShadowAlphasAndTheSameShadowAfterARepaint)
{
    COXSkinXP skin;
    KnownScreenSkin menuSkin(&skin);
    const int w = 40;
    const int h = 30;
    const CRect window(100, 100, 100 + w, 100 + h);
    CArray<COLORREF, COLORREF> recorded;
    Canvas first(w, h, kPaper);
    // The empty rectangle means that no menu-bar item is joined to the popup. The colours of the
    // finished shadow are collected in recorded for the later repaint.
    menuSkin.DrawMenuShadow(first.dc.GetSafeHdc(), window, CRect(0, 0, 0, 0), &recorded);
    const COLORREF g = menuSkin.screen;
    // The darkening grows from 15 percent in the outermost column to 60 in the innermost, and the
    // bottom pixel gets a fifth of its column's value: 15 / 5 = 3 and 60 / 5 = 12.
    EXPECT_EQ(DarkenColor(15, g), first.At(w - 1, 15));    // outermost column, middle
    EXPECT_EQ(DarkenColor(3, g), first.At(w - 1, h - 1));  // its bottom pixel
    EXPECT_EQ(DarkenColor(60, g), first.At(w - 4, 15));    // innermost column
    EXPECT_EQ(DarkenColor(12, g), first.At(w - 4, h - 1));
    EXPECT_EQ(g, first.At(w - 1, 2));  // the top rows are copied as they were
    // Going down, the shadow fades in: nothing at row 2, 12 at row 7 and the full 15 by row 15.
    EXPECT_EQ(DarkenColor(12, g), first.At(w - 1, 7));
    EXPECT_EQ(DarkenColor(15, g), first.At(20, h - 1));  // bottom strip
    EXPECT_EQ(g, first.At(1, h - 1));
    EXPECT_EQ(kPaper, first.At(20, 15));
    EXPECT_GT(recorded.GetSize(), 0);

    // After another window covered it the screen differs, but the repaint
    // shows the recorded shadow, not a darker one.
    menuSkin.screen = RGB(20, 20, 20);
    Canvas again(w, h, kPaper);
    // The count must not move during the repaint. A new picture would already hold the shadow on a
    // real screen, and darkening it again would deepen it with each repaint.
    const int snapshots = menuSkin.snapshots;
    menuSkin.DrawMenuShadow(again.dc.GetSafeHdc(), window, CRect(0, 0, 0, 0), &recorded);
    EXPECT_EQ(snapshots, menuSkin.snapshots);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(first.At(x, y), again.At(x, y)) << x << "," << y;

    // A recording for another size is never replayed past its end.
    const CRect bigger(100, 100, 100 + w + 10, 100 + h + 10);
    // The recording belongs to a 40 by 30 popup, so this 50 by 40 one gets a shadow made from the
    // present screen colour. Column w + 9 = 49 is its outermost.
    Canvas resized(w + 10, h + 10, kPaper);
    menuSkin.DrawMenuShadow(resized.dc.GetSafeHdc(), bigger, CRect(0, 0, 0, 0), &recorded);
    EXPECT_EQ(DarkenColor(15, menuSkin.screen), resized.At(w + 9, 20));
}

TEST(MenuDecoration, TheJoinedItemLeavesAnOpenSeam)
{
    COXSkinXP skin;
    KnownScreenSkin menuSkin(&skin);
    const CRect window(100, 100, 160, 150);
    // The menu-bar button above the popup's left part.
    const CRect join(100, 80, 130, 101);
    Canvas canvas(60, 50, kPaper);
    // A null recording is allowed: the shadow is drawn and simply not kept.
    menuSkin.DrawMenuShadow(canvas.dc.GetSafeHdc(), window, join, nullptr);
    // The shared row is wider than high: lines at its left and right edges,
    // the rest filled with the join colour.
    EXPECT_EQ(skin.GetMenuBorderColor(), canvas.At(0, 0));
    EXPECT_EQ(skin.GetMenuBorderColor(), canvas.At(29, 0));
    EXPECT_EQ(skin.GetToolbarColor(), canvas.At(10, 0));
}

TEST(MenuDecoration, TheHookGrowsAPopupOncePerSizeAndOnlyForABitmapMenu)
{
    COXSkinXP skin;
    COXMenuSkin* menuSkin = skin.GetMenuSkin();
    CWnd popup;
    ASSERT_TRUE(popup.CreateEx(0, nullptr, L"Popup", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    HWND hwnd = popup.GetSafeHwnd();
    FwThreadState& state = FwGetThreadState();
    // The tracked menu is shared state outside this test, so the old handle is put back at the
    // end.
    const HMENU saved = state.trackingMenu;

    // Sends a size proposal through the hook and returns what the hook made of it. The hook
    // changes the WINDOWPOS in place, just as Windows expects from a handler of this message.
    auto changing = [&](int cx, int cy, UINT flags) {
        WINDOWPOS pos{hwnd, nullptr, 10, 10, cx, cy, flags};
        menuSkin->MenuWindowProc(::DefWindowProcW, hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        return CSize(pos.cx, pos.cy);
    };

    CMenu plain;
    plain.CreatePopupMenu();
    // A menu that is no COXBitmapMenu keeps its proposed size, though the same skin handles the
    // message.
    state.trackingMenu = plain.GetSafeHmenu();
    EXPECT_EQ(CSize(100, 50), changing(100, 50, 0));

    COXBitmapMenu menu;
    menu.CreatePopupMenu();
    state.trackingMenu = menu.GetSafeHmenu();
    // Creation ties the popup window to the tracked menu, and WM_DESTROY below undoes it.
    menuSkin->MenuWindowProc(::DefWindowProcW, hwnd, WM_CREATE, 0, 0);
    EXPECT_EQ(hwnd, menu.GetFirstPopupWindow());
    // Each direction grows by 4. The hook must recognise its own result when Windows proposes it
    // again, or the popup would creep from 104 to 108 and on.
    EXPECT_EQ(CSize(104, 54), changing(100, 50, 0));
    EXPECT_EQ(CSize(104, 54), changing(104, 54, 0));     // asked again: not grown twice
    EXPECT_EQ(CSize(0, 0), changing(0, 0, SWP_NOSIZE));  // a move only
    EXPECT_EQ(CSize(124, 64), changing(120, 60, 0));     // a new size
    EXPECT_EQ(0, menuSkin->MenuWindowProc(::DefWindowProcW, hwnd, WM_ERASEBKGND, 0, 0));
    menuSkin->MenuWindowProc(::DefWindowProcW, hwnd, WM_DESTROY, 0, 0);
    EXPECT_EQ(nullptr, menu.GetFirstPopupWindow());
    state.trackingMenu = saved;
    popup.DestroyWindow();
}

}  // namespace
