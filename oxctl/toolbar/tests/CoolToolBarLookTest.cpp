// What the cool toolbar paints: its classic border lines, and in a skinned
// application the flat looks' checked and hot button fills; a screenshot of
// cool toolbars in the three looks.
#include "oxctl/skin/tests/SkinTestDC.h"
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

using skintest::Canvas;

// Stands for untouched canvas in the border test, so a pixel still in this colour shows that no
// line was drawn there.
const COLORREF kPaper = RGB(1, 2, 3);

// Reads the desktop's device context, so x and y are screen coordinates and the window under test
// must be visible and uncovered at that point.
COLORREF ScreenPixel(int x, int y)
{
    HDC screen = ::GetDC(nullptr);
    const COLORREF colour = ::GetPixel(screen, x, y);
    ::ReleaseDC(nullptr, screen);
    return colour;
}

// Allows a difference of up to 4 in each channel: 100 against 104 passes, 100 against 105 does
// not. The byte values widen to int before the subtraction, so a negative difference reaches abs
// intact.
bool Near(COLORREF a, COLORREF b)
{
    return abs(GetRValue(a) - GetRValue(b)) <= 4 && abs(GetGValue(a) - GetGValue(b)) <= 4 &&
           abs(GetBValue(a) - GetBValue(b)) <= 4;
}

// Four 16 x 15 images in plain colours.
HBITMAP MakeImages()
{
    HDC screen = ::GetDC(nullptr);
    // Made compatible with the screen and not with the memory context, which starts with a
    // monochrome bitmap and would yield a monochrome strip.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 64, 15);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200), RGB(200, 160, 0)};
    for (int i = 0; i < 4; ++i) {
        // The coloured block sits two pixels inside its cell. For i = 1 the cell spans x 16 to 32
        // and the block 18 to 30, so a grey margin is left around it. Both are filled through
        // ETO_OPAQUE with an empty text, which paints just the background colour.
        RECT r = {i * 16 + 2, 2, i * 16 + 14, 13};
        RECT all = {i * 16, 0, i * 16 + 16, 15};
        ::SetBkColor(dc, RGB(192, 192, 192));
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        ::SetBkColor(dc, colours[i]);
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    // The bitmap was selected out before its context was deleted, and the caller receives the
    // handle.
    return bitmap;
}

// A combo box that serves as its own custom button: CBGetWindow hands back the object itself. It
// lives on the test's stack, which is why CBDelete does nothing and CBClone offers no copy.
class LookCombo : public CComboBox, public COXCustomButtonWnd {
public:
    CWnd* CBGetWindow() override { return this; }
    BOOL CBCreate(int id, COXCoolToolBar* parent, DWORD style, DWORD, LPCWSTR, LPCWSTR) override
    {
        // For a drop-down list the height of 120 includes the opened list, not only the closed
        // field.
        if (!Create(style | CBS_DROPDOWNLIST, CRect(0, 0, 100, 120), parent, static_cast<UINT>(id)))
            return FALSE;
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
        AddString(L"Profile");
        SetCurSel(0);
        return TRUE;
    }
    COXCustomButtonWnd* CBClone(COXCoolToolBar*) override { return nullptr; }
    void CBDelete() override {}
};

}  // namespace

TEST(CoolToolBarLook, ClassicBorderLines)
{
    // The bar never gets a window here. DrawBorders is driven by m_dwStyle and the rectangle
    // passed in, which it also shrinks.
    COXCoolToolBar bar;
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    {
        bar.m_dwStyle = CBRS_BORDER_TOP | CBRS_BORDER_LEFT;
        Canvas canvas(40, 20, kPaper);
        CRect rect(0, 0, 40, 20);
        bar.DrawBorders(&canvas.dc, rect);
        EXPECT_EQ(shadow, canvas.At(20, 0));
        EXPECT_EQ(shadow, canvas.At(0, 10));
        EXPECT_EQ(kPaper, canvas.At(0, 1)) << "the left line starts below the top border";
        EXPECT_EQ(kPaper, canvas.At(39, 10));
        EXPECT_EQ(kPaper, canvas.At(20, 19));
        // The rectangle loses two border widths on each bordered side. With a system border of 1
        // it goes from (0, 0, 40, 20) to (2, 2, 40, 20); the right and bottom sides have no border
        // and stay.
        const int cx = 2 * ::GetSystemMetrics(SM_CXBORDER);
        const int cy = 2 * ::GetSystemMetrics(SM_CYBORDER);
        EXPECT_EQ(CRect(cx, cy, 40, 20), rect);
    }
    {
        // With the 3D flag each side has a pair of lines. At the top and left the shadow is
        // outermost, at the bottom and right the highlight is: on a height of 20, row 18 is shadow
        // and row 19 highlight.
        bar.m_dwStyle = CBRS_BORDER_ANY | CBRS_BORDER_3D;
        Canvas canvas(40, 20, kPaper);
        CRect rect(0, 0, 40, 20);
        bar.DrawBorders(&canvas.dc, rect);
        EXPECT_EQ(shadow, canvas.At(20, 0));
        EXPECT_EQ(light, canvas.At(20, 1)) << "highlight inside the top shadow";
        EXPECT_EQ(shadow, canvas.At(20, 18)) << "bottom shadow one pixel in";
        EXPECT_EQ(light, canvas.At(20, 19)) << "outermost bottom row";
        EXPECT_EQ(shadow, canvas.At(38, 10));
        EXPECT_EQ(light, canvas.At(39, 10));
    }
    {
        bar.m_dwStyle = 0;
        Canvas canvas(10, 10, kPaper);
        CRect rect(0, 0, 10, 10);
        bar.DrawBorders(&canvas.dc, rect);
        // Without border flags all 10 x 10 = 100 pixels keep the paper colour and the rectangle
        // comes back unchanged.
        EXPECT_EQ(100, canvas.Count(kPaper));
        EXPECT_EQ(CRect(0, 0, 10, 10), rect);
    }
}

TEST(CoolToolBarLook, ThreeLooksWithTextsArrowsAndAHostedCombo)
{
    // The running application is taken out before the skinned one is constructed and is put back
    // after that one is deleted, so later tests find it again.
    CWinApp* previous = CWinApp::FwSetApp(nullptr);
    COXSkinnedApp* app = new COXSkinnedApp;
    ::SetCursorPos(2, 2);  // hot looks come only from the test

    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"Cool toolbars", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 20, 20,
                               520, 220, nullptr, nullptr));
    app->m_pMainWnd = &frame;

    // Emptied here and again at the end, because the descriptor below holds the address of a local
    // combo that must not be reachable once the test has returned.
    OXClearCustomButtonRegistry();
    LookCombo combo;
    OXCUSTOMBUTTONDESCRIPTOR d;
    d.m_pCBTemplate = &combo;
    d.m_nID = 0x7501;
    d.m_nWidth = 110;
    d.m_nHeight = 120;
    OXRegisterCustomButton(d);

    // The ids and texts share their index: 0 Open, 1 Save, 2 the separator, 3 Print, 4 Tools. The
    // separator's empty text keeps the two arrays in step and is skipped when texts are set.
    const UINT ids[] = {0x7101, 0x7102, ID_SEPARATOR, 0x7103, 0x7104};
    LPCWSTR texts[] = {L"Open", L"Save", L"", L"Print", L"Tools"};
    COXCoolToolBar bars[3];
    // Bar 0 gets texts beside its images, bar 1 texts with the default placement, and bar 2 no
    // texts but the hosted combo.
    for (int i = 0; i < 3; ++i) {
        COXCoolToolBar& bar = bars[i];
        ASSERT_TRUE(bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_GRIPPER,
                               AFX_IDW_TOOLBAR + static_cast<UINT>(i)));
        bar.SetBitmap(MakeImages());
        bar.SetButtons(ids, 5);
        if (i == 0)
            bar.ModifyStyle(0, TBSTYLE_LIST);  // texts beside the images
        if (i < 2)
            for (int b = 0; b < 5; ++b)
                if (*texts[b])
                    bar.SetButtonText(b, texts[b]);
        bar.SetButtonStyle(4, TBSTYLE_DROPDOWN);  // the state word is the disabled mark
        if (i < 2)
            bar.SetButtonText(4, texts[4]);
        // The layout lays rows out at the control's own button size.
        bar.m_sizeButton = bar.GetToolBarCtrl().GetButtonSize();
        if (i == 2) {
            ASSERT_TRUE(bar.InsertCustomButton(5, 0));
        }
        bar.SendMessage(TB_AUTOSIZE);
        // The message takes a command id, not an index. 0x7102 is Save at index 1, the button
        // whose checked fill is sampled later.
        bar.SendMessage(TB_CHECKBUTTON, 0x7102, TRUE);
        const CSize size = bar.CalcFixedLayout(FALSE, TRUE);
        // The bars are stacked 60 pixels apart, at y = 4, 64 and 124, so none covers the pixels
        // read from another.
        bar.SetWindowPos(nullptr, 4, 4 + i * 60, 500, size.cy, SWP_NOZORDER | SWP_FRAMECHANGED);
        bar.PlaceCustomButtons();
    }
    // Raised to the top because the fills are read from the screen, where a window lying above
    // would be sampled instead.
    frame.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    struct Look {
        LPCWSTR name;
        LPCWSTR file;
    } looks[] = {
        {L"Classic", L"cooltoolbar_classic"}, {L"Office XP", L"cooltoolbar_xp"}, {L"Office 2003", L"cooltoolbar_2003"}};
    // The order matters: choose the skin, set the hot button, repaint at once, handle waiting
    // messages and flush GDI's batch. Only then do the screen pixels belong to the current look.
    for (const Look& look : looks) {
        ASSERT_TRUE(app->SetCurrentSkin(look.name));
        // This message takes an index, so 0 is Open. It is sent again for each look, before the
        // repaint that has to show it.
        bars[1].SendMessage(TB_SETHOTITEM, 0);
        ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        testsupport::PumpPending();
        ::GdiFlush();
        COXSkin* skin = app->GetCurrentSkin();
        // The Classic skin fails this cast and has no pixel checks; for it only the screenshot is
        // tested. The 2003 skin passes both casts, so the more derived type has to be asked for
        // before the flat colours are compared.
        if (COXSkinXP* flat = dynamic_cast<COXSkinXP*>(skin)) {
            // XP fills flat; 2003 runs a gradient down from its start colour.
            COXSkin2003* office = dynamic_cast<COXSkin2003*>(skin);
            CRect checked;
            // The base class is named explicitly to ask for the control's own button rectangle. It
            // comes in client coordinates and is converted because ScreenPixel expects screen
            // ones.
            bars[1].CToolBar::GetItemRect(1, &checked);
            bars[1].ClientToScreen(&checked);
            CRect hot;
            bars[1].CToolBar::GetItemRect(0, &hot);
            bars[1].ClientToScreen(&hot);
            if (office) {
                // The first row of the gradient is a step off its start colour.
                EXPECT_TRUE(Near(office->GetCheckedStartColor(), ScreenPixel(checked.left + 2, checked.top + 1)));
                EXPECT_TRUE(Near(office->GetHotStartColor(), ScreenPixel(hot.left + 2, hot.top + 1)));
            } else {
                // Two pixels in from the corner lies past the border line and before the image, so
                // the plain fill is read.
                EXPECT_EQ(flat->GetCheckedColor(), ScreenPixel(checked.left + 2, checked.top + 2));
                EXPECT_EQ(flat->GetHotColor(), ScreenPixel(hot.left + 2, hot.top + 2));
            }
            // Sampled on the left edge itself, five rows down and so clear of the corner. This
            // holds for both flat looks.
            EXPECT_EQ(flat->GetHotBorderColor(), ScreenPixel(hot.left, hot.top + 5)) << look.file;
        }
        EXPECT_FALSE(testsupport::SaveWindowPng(frame.GetSafeHwnd(), look.file).empty()) << look.file;
    }

    // The windows go first, while the application and its skin still exist; the registry is
    // emptied next, and the application is deleted last.
    for (auto& bar : bars)
        bar.DestroyWindow();
    frame.DestroyWindow();
    OXClearCustomButtonRegistry();
    delete app;
    CWinApp::FwSetApp(previous);
}
