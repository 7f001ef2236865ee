// A skinned application with one window of every widget kind, switched
// between the three looks at run time; a screenshot per look for review
// (MOVALTO_SCREENSHOTS, else the test's folder).
#include "oxctl/skin/OXDockbarSkin.h"
#include "oxctl/skin/OXMenuSkin.h"
#include "oxctl/skin/OXMiniFrameSkin.h"
#include "oxctl/skin/OXShortcutBarSkin.h"
#include "oxctl/skin/OXStatusbarSkin.h"
#include "oxctl/skin/OXTabSkin.h"
#include "oxctl/skin/OXToolbarSkin.h"
#include "oxctl/skin/tests/SkinTestDC.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot.h"

#include <gtest/gtest.h>

namespace {

// May be null, when the application is not a skinned one or no skin is current. Callers test for
// that or go through dynamic_cast, which turns null into null.
COXSkin* Current()
{
    return OXGetCurrentSkin();
}

// Sixteen-pixel pictures drawn here: a square, a disc, a triangle and a check.
CImageList* MakeImages()
{
    // The caller owns the list. The test shares it between several widgets and deletes it after
    // their windows are gone.
    CImageList* list = new CImageList;
    list->Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 0);
    HDC screen = ::GetDC(nullptr);
    const COLORREF colours[4] = {RGB(30, 110, 200), RGB(200, 60, 40), RGB(40, 150, 60), RGB(20, 20, 20)};
    for (int i = 0; i < 4; ++i) {
        CDC dc;
        dc.Attach(::CreateCompatibleDC(screen));
        CBitmap bitmap;
        bitmap.Attach(::CreateCompatibleBitmap(screen, 16, 16));
        CBitmap* old = dc.SelectObject(&bitmap);
        // Magenta is the mask colour: ImageList_AddMasked below makes these pixels transparent, so
        // no picture may draw with it.
        dc.FillSolidRect(CRect(0, 0, 16, 16), RGB(255, 0, 255));
        CBrush brush(colours[i]);
        CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
        dc.SelectObject(&brush);
        dc.SelectObject(&pen);
        if (i == 0) {
            dc.Rectangle(2, 2, 14, 14);
        } else if (i == 1) {
            dc.Ellipse(1, 1, 15, 15);
        } else if (i == 2) {
            const POINT p[] = {{8, 2}, {14, 14}, {2, 14}};
            dc.Polygon(p, 3);
        } else {
            CPen thick(PS_SOLID, 2, colours[i]);
            dc.SelectObject(&thick);
            dc.MoveTo(3, 8);
            dc.LineTo(7, 12);
            dc.LineTo(13, 3);
            // The thick pen dies at the end of this branch, so it must leave the DC first; GDI
            // will not delete a pen that is still selected.
            dc.SelectStockObject(BLACK_PEN);
        }
        // Stock objects take the place of the local brush and pen before their destructors run.
        dc.SelectStockObject(WHITE_BRUSH);
        dc.SelectStockObject(BLACK_PEN);
        // The bitmap has to leave the DC as well, because ImageList_AddMasked needs one that is
        // not selected anywhere.
        dc.SelectObject(old);
        ::DeleteDC(dc.Detach());
        ::ImageList_AddMasked(list->GetSafeHandle(), static_cast<HBITMAP>(bitmap.GetSafeHandle()), RGB(255, 0, 255));
    }
    ::ReleaseDC(nullptr, screen);
    return list;
}

// The toolbar: its painting goes to the current toolbar skin.
class ShowToolBar : public CToolBar, public COXToolbarSkinState {
public:
    // Filled through the reference given to OXGetToolbarSkin when the bar needs a classic skin of
    // its own, and deleted with the bar.
    COXToolbarSkin* m_pOwn = nullptr;
    ~ShowToolBar() override { delete m_pOwn; }
    // Looked up on each use and not stored, so a change of look takes effect at the next paint.
    COXToolbarSkin* Skin() { return OXGetToolbarSkin(m_pOwn); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NCPAINT) {
            CWindowDC dc(this);
            CRect window;
            GetWindowRect(window);
            // A window DC has its origin at the window's own corner, but GetWindowRect gives
            // screen coordinates. A bar at 100,50,800,80 becomes 0,0,700,30.
            window.OffsetRect(-window.left, -window.top);
            Skin()->DrawNonClientArea(&dc, window, this);
            return 0;
        }
        // A nonzero answer tells Windows the background is done. The skin decides whether the
        // ordinary erase should still run.
        if (message == WM_ERASEBKGND && !Skin()->EraseBackgroundNormally())
            return 1;
        return CToolBar::WindowProc(message, wParam, lParam);
    }
};

// A popup menu shown in place: its items painted by the current menu skin.
class MenuPanel : public CWnd {
public:
    // Not attached to a real menu here: it carries the column widths and text height that the skin
    // receives along with each item.
    COXBitmapMenu menu;
    CImageList* images = nullptr;
    COXMenuSkin* own = nullptr;
    ~MenuPanel() override { delete own; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // WM_PAINT fills the whole client area itself, so erasing first would only add flicker.
        if (message == WM_ERASEBKGND)
            return 1;
        if (message != WM_PAINT)
            return CWnd::WindowProc(message, wParam, lParam);
        CPaintDC dc(this);
        COXMenuSkin* skin = Current() != nullptr ? Current()->GetMenuSkin() : nullptr;
        if (skin == nullptr) {
            // The classic skin is made at the first paint that finds no current menu skin, then
            // kept for later paints.
            if (own == nullptr)
                own = new COXMenuSkinClassic;
            skin = own;
        }
        CRect client;
        GetClientRect(client);
        HGDIOBJ oldFont = dc.SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICW metrics{};
        // The font must be selected before this call, since the measured height goes into the menu
        // for the skin to use.
        dc.GetTextMetrics(&metrics);
        menu.m_nMaxImageWidth = 16;
        menu.m_nTextHeight = metrics.tmHeight;
        menu.m_nMaxLabelWidth = 90;
        menu.m_nMaxShortcutWidth = 50;
        // Both flat looks report this type. The cast then gives access to their menu colours; when
        // it yields null, the system menu colour and a raised edge are used instead.
        const bool flat = Current() != nullptr && Current()->GetType() == OXSkinXP;
        COXSkinXP* xp = flat ? dynamic_cast<COXSkinXP*>(Current()) : nullptr;
        CRect popup = client;
        if (xp != nullptr) {
            dc.FillSolidRect(popup, xp->GetMenuColor());
        } else {
            dc.FillSolidRect(popup, ::GetSysColor(COLOR_MENU));
            dc.DrawEdge(popup, EDGE_RAISED, BF_RECT);
        }
        // A null text marks the separator. A tab parts the label from its shortcut, and the states
        // are set by hand so that selected, disabled and checked items show together.
        struct Item {
            LPCWSTR text;
            int image;
            UINT state;
            BOOL checkOnly;
        } items[] = {{L"&Open...\tCtrl+O", 0, 0, FALSE},
                     {L"&Save\tCtrl+S", 1, ODS_SELECTED, FALSE},
                     {nullptr, -1, 0, FALSE},
                     {L"&Print\tCtrl+P", 2, ODS_DISABLED, FALSE},
                     {L"Word &wrap", 3, ODS_CHECKED, TRUE}};
        int y = 3;
        for (const Item& item : items) {
            if (item.text == nullptr) {
                UINT h = 9;
                // The height starts at 9 and the skin may change it; the rectangle below is given
                // at least 5 pixels whatever comes back.
                skin->AdjustItemHeight(&h);
                const CRect r(3, y, client.right - 3, y + static_cast<int>(std::max<UINT>(h, 5)));
                skin->DrawSeparator(&dc, r, &menu);
                y = r.bottom;
                continue;
            }
            const CRect r(3, y, client.right - 3, y + 22);
            MenuItemImageInfo info;
            info.pImageList = images;
            info.nImageIndex = item.image;
            info.bCheckOnly = item.checkOnly;
            CRect frame;
            CRect image;
            CRect label;
            CRect shortcut;
            // Must come before the two draw calls: it fills the four rectangles that they paint
            // into.
            skin->CalcItemLayout(nullptr, &info, r, frame, image, label, shortcut, &menu);
            skin->DrawItemBackground(&dc, item.state, &info, r, frame, &menu);
            skin->DrawItemContent(&dc, item.state, item.text, &info, frame, image, label, shortcut, &menu);
            // Items are stacked by carrying the bottom edge on: the first takes 3 to 25, the
            // second 25 to 47.
            y = r.bottom;
        }
        if (xp != nullptr) {
            // The border goes on last so that the item backgrounds cannot cover it.
            CBrush border(xp->GetMenuBorderColor());
            dc.FrameRect(popup, &border);
        }
        dc.SelectObject(oldFont);
        return 0;
    }
};

// A shortcut bar's headers and the items of its open group.
class ShortcutPanel : public CWnd, public COXShortcutBarSkinState {
public:
    COXShortcutBarSkin* own = nullptr;
    CImageList* images = nullptr;
    ~ShortcutPanel() override { delete own; }

    int GetGroupImage(ShortcutGroupHandle g) const override
    {
        // Group handles are not real pointers but the numbers 1 to 3 cast to the handle type.
        // Group 1 therefore uses image 0, group 2 image 1 and group 3 image 2.
        return static_cast<int>(reinterpret_cast<UINT_PTR>(g)) - 1;
    }
    int GetGroupExpandedImage(ShortcutGroupHandle g) const override { return GetGroupImage(g); }
    int GetGroupOrder(ShortcutGroupHandle g) const override { return static_cast<int>(reinterpret_cast<UINT_PTR>(g)); }
    CString GetGroupText(ShortcutGroupHandle g) const override
    {
        const LPCWSTR names[] = {L"", L"Sources", L"Profiles", L"Output"};
        // Masking with 3 keeps the index inside the four names; entry 0 is blank because group
        // numbers start at 1.
        return names[reinterpret_cast<UINT_PTR>(g) & 3];
    }
    COLORREF GetGroupHeaderBkColor(ShortcutGroupHandle) const override { return ::GetSysColor(COLOR_BTNFACE); }
    COLORREF GetGroupHeaderTextColor(ShortcutGroupHandle) const override { return ::GetSysColor(COLOR_BTNTEXT); }
    BOOL GetGroupHeaderFont(ShortcutGroupHandle, LOGFONTW* font) const override
    {
        return ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(*font), font) != 0;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ERASEBKGND)
            return 1;
        if (message != WM_PAINT)
            return CWnd::WindowProc(message, wParam, lParam);
        CPaintDC dc(this);
        COXShortcutBarSkin* skin = OXGetShortcutBarSkin(own);
        CRect client;
        GetClientRect(client);
        skin->FillBackground(&dc, client, this, FALSE, 0);
        int y = 0;
        if (skin->m_nLayout == 0) {
            // The DC state is saved round the title band so that whatever it selects or sets does
            // not carry over into the headers. The band takes the top 25 pixels, and the first
            // header starts below it.
            const int saved = dc.SaveDC();
            skin->DrawTitleBand(this, &dc);
            dc.RestoreDC(saved);
            y = 25;
        }
        const int header = skin->GetSkinType() == 2 ? 32 : 22;
        // These state fields must be set before the first header is drawn, because the skin gets
        // this panel as its source of state. Group 1 is shown open and group 2 hot without a
        // mouse.
        m_dwBarStyle = SCBS_HOT_HEADERS | SCBS_BOLD_EXPANDED;
        m_pHeaderImageList = images;
        m_hExpandedGroup = reinterpret_cast<ShortcutGroupHandle>(1);
        m_hHotGroup = reinterpret_cast<ShortcutGroupHandle>(2);
        // Mimics an owner-draw request: itemID carries the group number, which is also its handle,
        // and the fields not set here stay zero.
        auto drawHeader = [&](int group, int top) {
            DRAWITEMSTRUCT dis{};
            dis.itemID = static_cast<UINT>(group);
            dis.hDC = dc.GetSafeHdc();
            dis.rcItem = CRect(0, top, client.right, top + header);
            skin->DrawGroupHeader(&dis, this);
        };
        drawHeader(1, y);
        y += header;
        // The open group's items: the second one hot.
        const LPCWSTR itemNames[] = {L"Camera clips", L"Phone videos", L"Screen captures"};
        HGDIOBJ oldFont = dc.SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
        // Room is kept at the bottom for the two closed groups. In a client 324 high with headers
        // of 22, the items must end by 324 - 44 = 280.
        const int listBottom = client.bottom - 2 * header;
        // An item needs 36 pixels from its top, picture and text together; the loop stops at the
        // first one that would run into the closed headers.
        for (int i = 0; i < 3 && y + 8 + i * 40 + 36 <= listBottom; ++i) {
            // Each cell is 36 by 22 and centred. In a client 180 wide it spans 72 to 108, and the
            // 16-pixel picture, drawn 10 further in and 3 down, sits in its middle.
            const CRect item(client.Width() / 2 - 18, y + 8 + i * 40, client.Width() / 2 + 18, y + 8 + i * 40 + 22);
            if (i == 1) {
                CRect frame = item;
                frame.InflateRect(2, 2);
                skin->DrawItemFrame(&dc, frame, TRUE, FALSE, this);
            }
            images->Draw(&dc, i, CPoint(item.left + 10, item.top + 3), ILD_TRANSPARENT);
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(skin->GetListTextColor(this));
            CRect text(0, item.bottom + 1, client.right, item.bottom + 15);
            dc.DrawText(itemNames[i], -1, text, DT_CENTER | DT_SINGLELINE);
        }
        dc.SelectObject(oldFont);
        drawHeader(2, client.bottom - 2 * header);
        drawHeader(3, client.bottom - header);
        return 0;
    }
};

// The floating frame of an undocked bar, painted by the mini frame skin.
class FloatFrame : public CWnd, public COXMiniFrameSkinState {
    // Gives the class the run-time information that RUNTIME_CLASS needs in the test below.
    DECLARE_DYNAMIC(FloatFrame)
public:
    COXMiniFrameSkin* own = nullptr;
    ~FloatFrame() override { delete own; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        COXMiniFrameSkin* skin = OXGetMiniFrameSkin(own);
        if (message == WM_NCPAINT) {
            skin->OnNcPaint(this);
            return 0;
        }
        if (message == WM_NCACTIVATE) {
            const BOOL result = skin->OnNcActivate(static_cast<BOOL>(wParam), this);
            // Activation changes the caption's look, so the XP mini frame is painted again at
            // once. The skin's own answer is still what goes back to Windows.
            if (dynamic_cast<COXMiniFrameSkinXP*>(skin) != nullptr)
                skin->OnNcPaint(this);
            return result;
        }
        if (message == WM_ERASEBKGND) {
            // For this message wParam holds the DC. FromHandle only wraps it, so there is nothing
            // to release here.
            CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
            CRect client;
            GetClientRect(client);
            COXSkinXP* xp = dynamic_cast<COXSkinXP*>(Current());
            dc->FillSolidRect(client, xp != nullptr ? xp->GetMiniFrameBackgroundColor() : ::GetSysColor(COLOR_BTNFACE));
            dc->SetBkMode(TRANSPARENT);
            HGDIOBJ old = dc->SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
            dc->DrawText(L"Floating bar contents", -1, client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            // The DC was lent by the sender of the message, so its font is put back.
            dc->SelectObject(old);
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNAMIC(FloatFrame, CWnd)

// A docked sizable bar whose caption strip the dock bar skin paints.
class ShowDockBar : public CControlBar, public COXDockbarSkinState {
public:
    COXDockbarSkin* own = nullptr;
    ~ShowDockBar() override { delete own; }
    void OnUpdateCmdUI(CWnd*, BOOL) override {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        COXDockbarSkin* skin = OXGetDockbarSkin(own);
        if (message == WM_NCCALCSIZE) {
            // The base class works out the client rectangle first; the skin then adjusts that
            // result, for instance to make room for its caption strip.
            CControlBar::WindowProc(message, wParam, lParam);
            RECT* rect =
                wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
            // The same message carries two layouts: with wParam set, the rectangle is the first in
            // NCCALCSIZE_PARAMS, otherwise lParam points straight at it. The skin works on a copy
            // that is then written back.
            CRect r(*rect);
            skin->CalcClientRect(static_cast<BOOL>(wParam), r, this);
            *rect = r;
            return 0;
        }
        if (message == WM_NCPAINT) {
            skin->DrawNonClient(this);
            return 0;
        }
        if (message == WM_ERASEBKGND) {
            CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
            CRect client;
            GetClientRect(client);
            dc->FillSolidRect(client, ::GetSysColor(COLOR_WINDOW));
            return 1;
        }
        return CControlBar::WindowProc(message, wParam, lParam);
    }
};

// The main window: hands the toolbar's custom draw to the toolbar skin.
class ShowFrame : public CWnd {
public:
    // Set by the test before the bar is created. While it is null, notifications take the default
    // path.
    ShowToolBar* bar = nullptr;
    // A running total over the looks; above zero it proves that the toolbar's drawing came through
    // the skin.
    int customDraws = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY && bar != nullptr) {
            NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
            // Custom draw from other controls, such as the tab control, is left to the default
            // handling.
            if (hdr->hwndFrom == bar->GetSafeHwnd() && hdr->code == NM_CUSTOMDRAW) {
                ++customDraws;
                LRESULT result = 0;
                bar->Skin()->OnCustomDraw(hdr, &result, bar);
                // The skin's result must be returned, since it tells the toolbar which later
                // drawing stages to report.
                return result;
            }
        }
        if (message == WM_ERASEBKGND) {
            CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
            CRect client;
            GetClientRect(client);
            COXSkinXP* xp = dynamic_cast<COXSkinXP*>(Current());
            dc->FillSolidRect(client, xp != nullptr ? xp->GetFaceColor() : ::GetSysColor(COLOR_BTNFACE));
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Reads the screen itself and not a window's DC, so it sees what was really shown. The point is in
// screen coordinates and must not be covered by another window.
COLORREF ScreenPixel(int x, int y)
{
    skintest::Canvas canvas(1, 1);
    HDC screen = ::GetDC(nullptr);
    ::BitBlt(canvas.dc.GetSafeHdc(), 0, 0, 1, 1, screen, x, y, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    return canvas.At(0, 0);
}

TEST(SkinShowcase, EveryWidgetRepaintsInTheLookChosenAtRunTime)
{
    CWinApp* previous = CWinApp::FwSetApp(nullptr);
    COXSkinnedApp* app = new COXSkinnedApp;
    // A global that outlives the test, so it is set back to null at the end.
    g_pOXMiniFrameClass = RUNTIME_CLASS(FloatFrame);
    CImageList* images = MakeImages();
    // The mouse stays off the windows: hot looks come only from the test.
    ::SetCursorPos(2, 2);

    ShowFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"Skinned application", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                               20, 20, 700, 480, nullptr, nullptr));
    app->m_pMainWnd = &frame;
    CRect client;
    frame.GetClientRect(client);

    ShowToolBar bar;
    frame.bar = &bar;
    ASSERT_TRUE(bar.CreateEx(&frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_ORIENT_HORZ));
    bar.m_dwStyle |= CBRS_ORIENT_HORZ;
    const UINT ids[] = {201, 202, ID_SEPARATOR, 203, 204, ID_SEPARATOR, 205};
    bar.SetButtons(ids, 7);
    bar.SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images->GetSafeHandle()));
    // Runs parallel to ids, with -1 at the separators. There are four pictures for five buttons,
    // so the last one uses picture 0 again.
    const int imageOf[7] = {0, 1, -1, 2, 3, -1, 0};
    for (int i = 0; i < 7; ++i) {
        if (ids[i] == ID_SEPARATOR)
            continue;
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        // TBIF_BYINDEX makes the toolbar read i as a position; without it, i would be taken for a
        // command id.
        info.dwMask = TBIF_IMAGE | TBIF_BYINDEX;
        info.iImage = imageOf[i];
        bar.SendMessage(TB_SETBUTTONINFOW, i, reinterpret_cast<LPARAM>(&info));
    }
    // This message takes a command id. Button 202 is at position 1, where the checked fill is
    // sampled later.
    bar.SendMessage(TB_CHECKBUTTON, 202, TRUE);
    bar.SendMessage(TB_ENABLEBUTTON, 204, FALSE);
    bar.SetWindowPos(nullptr, 0, 0, client.Width(), 30, SWP_NOZORDER);

    ShowDockBar dock;
    dock.m_dwStyle = CBRS_ALIGN_LEFT;
    dock.m_dwOptions = BarOptNoExpandButton;
    ASSERT_TRUE(dock.CreateEx(0, nullptr, L"Properties", WS_CHILD | WS_VISIBLE, CRect(4, 36, 184, 150), &frame, 2));
    // Nothing moves or changes size; SWP_FRAMECHANGED alone makes Windows send WM_NCCALCSIZE, so
    // the skin's client area is in force before painting.
    dock.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);

    MenuPanel menu;
    menu.images = images;
    ASSERT_TRUE(menu.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(200, 40, 400, 160), &frame, 3));

    COXSkinnedTabCtrl tab;
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(4, 170, 400, 360), &frame, 4));
    tab.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    const LPCWSTR pages[] = {L"General",  L"Video", L"Audio",  L"Subtitles",
                             L"Chapters", L"Menus", L"Output", L"Burning"};
    for (int i = 0; i < 8; ++i)
        tab.InsertItem(i, pages[i]);
    tab.SetCurSel(1);

    ShortcutPanel shortcut;
    shortcut.images = images;
    ASSERT_TRUE(shortcut.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(420, 36, 600, 360), &frame, 5));

    COXPaneStatusBar status;
    ASSERT_TRUE(status.Create(&frame));
    const UINT panes[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
    ASSERT_TRUE(status.SetIndicators(panes, 3));
    status.SetPaneInfo(1, ID_SEPARATOR, SBPS_NORMAL, 40);
    status.SetPaneInfo(2, ID_SEPARATOR, SBPS_NORMAL, 150);
    status.SetPaneText(0, L"Converting clip 2 of 5");
    status.SetWindowPos(nullptr, 0, client.bottom - 22, client.Width(), 22, SWP_NOZORDER);
    {
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP picture = ::CreateCompatibleBitmap(screen, 16, 16);
        HGDIOBJ old = ::SelectObject(memory, picture);
        CRect all(0, 0, 16, 16);
        HBRUSH key = ::CreateSolidBrush(RGB(255, 0, 255));
        ::FillRect(memory, all, key);
        ::DeleteObject(key);
        ::ImageList_Draw(images->GetSafeHandle(), 2, memory, 0, 0, ILD_TRANSPARENT);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
        // The picture was drawn over magenta, the same colour passed here as the transparent one,
        // and was taken out of the memory DC before being handed over.
        status.SetPaneImage(1, picture, 3, RGB(255, 0, 255));
    }
    // Must come before GetPaneProgress below, which looks for the progress control of this same
    // pane.
    status.SetPaneProgress(2, TRUE);
    status.UpdateAllPanes(TRUE, FALSE);
    if (CProgressCtrl* progress = status.GetPaneProgress(2)) {
        progress->SendMessage(PBM_SETRANGE32, 0, 100);
        progress->SendMessage(PBM_SETPOS, 40);
    }

    FloatFrame floating;
    CRect window;
    frame.GetWindowRect(window);
    // A popup is placed in screen coordinates, so the offsets are added to the frame's corner:
    // with the frame at 20,20 it appears at 150,310. The frame is its owner, which keeps it above
    // the frame.
    ASSERT_TRUE(floating.CreateEx(WS_EX_TOOLWINDOW, nullptr, L"Floating toolbar",
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, window.left + 130,
                                  window.top + 290, 220, 90, frame.GetSafeHwnd(), nullptr));
    ::SetWindowPos(floating.GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    struct Look {
        LPCWSTR name;
        LPCWSTR file;
    } looks[] = {{L"Classic", L"skins_classic"}, {L"Office XP", L"skins_xp"}, {L"Office 2003", L"skins_2003"}};
    for (const Look& look : looks) {
        ASSERT_TRUE(app->SetCurrentSkin(look.name));
        // Takes a position, so 0 is button 201. It is set again for each look, as the parked mouse
        // makes nothing hot.
        bar.SendMessage(TB_SETHOTITEM, 0);
        ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ::RedrawWindow(floating.GetSafeHwnd(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        // Pending messages are handled first, and the GDI batch is flushed after that, so the
        // pixels are on the screen before ScreenPixel reads them.
        testsupport::PumpPending();
        ::GdiFlush();
        EXPECT_GT(frame.customDraws, 0);
        EXPECT_TRUE(floating.IsWindowVisible());

        // The status bar's body shows the look's own background colour.
        CRect statusRect;
        status.GetWindowRect(statusRect);
        const COLORREF statusBody = ScreenPixel(statusRect.left + 300, statusRect.top + 8);
        COXSkin* skin = app->GetCurrentSkin();
        // The 2003 look is tried first because it shares its type with XP; testing the type first
        // would send it to the wrong branch. Classic matches neither and has no colour check here.
        if (COXSkin2003* office = dynamic_cast<COXSkin2003*>(skin)) {
            EXPECT_EQ(office->GetStatusBarMiddleColor(), statusBody);
        } else if (skin->GetType() == OXSkinXP) {
            EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), statusBody);
        }
        // The toolbar's empty end: the flat looks' toolbar colour; 2003 a gradient.
        CRect barRect;
        bar.GetWindowRect(barRect);
        // The buttons start at the left, so a point 20 pixels from the right end, at half height,
        // shows bare toolbar.
        const COLORREF barEnd = ScreenPixel(barRect.right - 20, barRect.top + barRect.Height() / 2);
        CRect checkedButton;
        bar.GetItemRect(1, checkedButton);
        bar.ClientToScreen(checkedButton);
        // GetItemRect gives client coordinates, hence the conversion above. Two pixels in from the
        // corner gets past the button's border to its fill.
        const COLORREF checkedFill = ScreenPixel(checkedButton.left + 2, checkedButton.top + 2);
        if (skin->GetType() == OXSkinXP && dynamic_cast<COXSkin2003*>(skin) == nullptr) {
            COXSkinXP* xp = dynamic_cast<COXSkinXP*>(skin);
            EXPECT_EQ(xp->GetToolbarColor(), barEnd);
            EXPECT_EQ(xp->GetCheckedColor(), checkedFill);
        }
        // Saved after the colour checks, one picture per look; an empty path means that the saving
        // failed.
        const std::wstring path = testsupport::SaveWindowPng(frame.GetSafeHwnd(), look.file);
        EXPECT_FALSE(path.empty()) << look.file;
    }

    // Windows go before the things they paint with: the floating window and the children first,
    // then the frame, and only then the shared images and the application with its skins.
    floating.DestroyWindow();
    status.DestroyWindow();
    shortcut.DestroyWindow();
    tab.DestroyWindow();
    menu.DestroyWindow();
    dock.DestroyWindow();
    bar.DestroyWindow();
    frame.DestroyWindow();
    g_pOXMiniFrameClass = nullptr;
    delete images;
    delete app;
    // Put back last, once the test's own application object is gone.
    CWinApp::FwSetApp(previous);
}

}  // namespace
