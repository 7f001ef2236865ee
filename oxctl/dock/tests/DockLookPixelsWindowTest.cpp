// The dock test program's bars in each of the three looks, read back from
// the screen: the gripper, the caption buttons, the bar's frame and the
// splitter between two bars of a row carry the colours the look's skin
// answers, at the places its painters lay out.
#include "oxctl/dock/tests/DockProgramFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using docktest::DockProgramFixture;

// The pixels of a screen rectangle, as painted.
class ScreenPixels {
public:
    explicit ScreenPixels(const CRect& rect) : m_rect(rect)
    {
        m_pixels.resize(static_cast<size_t>(rect.Width()) * rect.Height());
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = rect.Width();
        info.bmiHeader.biHeight = -rect.Height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP dib = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = ::SelectObject(memory, dib);
        ::BitBlt(memory, 0, 0, rect.Width(), rect.Height(), screen, rect.left, rect.top, SRCCOPY);
        ::GdiFlush();
        const DWORD* p = static_cast<const DWORD*>(bits);
        for (size_t i = 0; i < m_pixels.size(); ++i)
            m_pixels[i] = RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF);
        ::SelectObject(memory, old);
        ::DeleteObject(dib);
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
    }

    // At a screen point.
    COLORREF At(CPoint p) const
    {
        if (!m_rect.PtInRect(p))
            return CLR_INVALID;
        return m_pixels[static_cast<size_t>(p.y - m_rect.top) * m_rect.Width() + (p.x - m_rect.left)];
    }

    // Whether a pixel of the rectangle is within `tolerance` of the colour
    // in each channel (glyphs are drawn smoothed).
    BOOL Holds(const CRect& screen, COLORREF colour, int tolerance) const;

private:
    CRect m_rect;
    std::vector<COLORREF> m_pixels;
};

// Colours print as their hex value in failures.
struct Colour {
    COLORREF value;
    bool operator==(const Colour& other) const { return value == other.value; }
};
void PrintTo(const Colour& c, std::ostream* os)
{
    char text[16];
    snprintf(text, sizeof(text), "#%06lX", static_cast<unsigned long>(c.value));
    *os << text;
}

bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

BOOL ScreenPixels::Holds(const CRect& screen, COLORREF colour, int tolerance) const
{
    for (int y = screen.top; y < screen.bottom; ++y)
        for (int x = screen.left; x < screen.right; ++x)
            if (Near(At(CPoint(x, y)), colour, tolerance))
                return TRUE;
    return FALSE;
}

class DockLookPixels : public DockProgramFixture {
protected:
    // Two bars side by side in the top row.
    void SetUp() override
    {
        DockProgramFixture::SetUp();
        m_first = AddBar(L"Tree", 0xE901, WC_TREEVIEWW);
        ASSERT_NE(nullptr, m_first);
        m_second = new docktest::ContentBar(BarOptAutoCleanup);
        ASSERT_TRUE(
            m_second->CreateBar(m_frame, L"List", 0xE902, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 200, 120)));
        m_second->EnableDocking(CBRS_ALIGN_ANY);
        CRect last;
        m_first->GetWindowRect(last);
        CRect drop(last.right + 20, last.top + 5, last.right + 220, last.top + 125);
        m_frame->DockControlBar(m_second, DockBar(AFX_IDW_DOCKBAR_TOP), &drop);
        m_frame->RecalcLayout();
        ASSERT_EQ(m_first->m_pDockBar, m_second->m_pDockBar);
    }

    // Paints everything in `look` and reads the frame back from the screen.
    ScreenPixels Paint(LPCWSTR look)
    {
        EXPECT_TRUE(m_app->SetCurrentSkin(look)) << look;
        m_frame->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        // Away from the caption buttons: none of them is hot.
        ::SetCursorPos(0, 0);
        m_frame->RecalcLayout();
        m_frame->RedrawWindow(nullptr, nullptr,
                              RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
        testsupport::PumpPending();
        CRect window;
        m_frame->GetWindowRect(window);
        return ScreenPixels(window);
    }

    // A bar's rectangle of its own client coordinates, on the screen.
    static CRect OnScreen(COXSizeControlBar* bar, CRect clientRect)
    {
        bar->ClientToScreen(clientRect);
        return clientRect;
    }

    CRect Splitter()
    {
        std::vector<OXSplitterRecord> splitters;
        COXSizeDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
        top->GetSplitters(splitters);
        EXPECT_EQ(1u, splitters.size());
        if (splitters.empty())
            return CRect(0, 0, 0, 0);
        EXPECT_EQ(1, splitters[0].orientation);
        CRect r = splitters[0].rect;
        top->ClientToScreen(r);
        return r;
    }

    // The glyphs of both caption buttons are drawn inside their squares, in
    // the button text colour (smoothed at this size).
    void ExpectButtonGlyphs(const ScreenPixels& pixels, LPCWSTR look)
    {
        for (COXSizeControlBar* bar : {m_first, static_cast<COXSizeControlBar*>(m_second)}) {
            ASSERT_FALSE(bar->m_rectCloseButton.IsRectEmpty()) << look;
            ASSERT_FALSE(bar->m_rectExpandButton.IsRectEmpty()) << look;
            EXPECT_TRUE(pixels.Holds(OnScreen(bar, bar->m_rectCloseButton), ::GetSysColor(COLOR_BTNTEXT), 0x70))
                << look;
            EXPECT_TRUE(pixels.Holds(OnScreen(bar, bar->m_rectExpandButton), ::GetSysColor(COLOR_BTNTEXT), 0x70))
                << look;
        }
    }

    COXSizeControlBar* m_first = nullptr;
    docktest::ContentBar* m_second = nullptr;
};

TEST_F(DockLookPixels, ClassicGripperLinesButtonsAndSplitterTakeTheSystemColours)
{
    const ScreenPixels pixels = Paint(L"Classic");
    // Two raised lines down the gripper strip, below the buttons.
    CRect g = OnScreen(m_first, m_first->m_rectGripper);
    g.DeflateRect(2, 2);
    const int y = g.top + 3;
    EXPECT_EQ(Colour{::GetSysColor(COLOR_BTNHIGHLIGHT)}, Colour{pixels.At(CPoint(g.left, y))});
    EXPECT_EQ(Colour{::GetSysColor(COLOR_BTNSHADOW)}, Colour{pixels.At(CPoint(g.left + 2, y))});
    EXPECT_EQ(Colour{::GetSysColor(COLOR_BTNHIGHLIGHT)}, Colour{pixels.At(CPoint(g.left + 4, y))});
    EXPECT_EQ(Colour{::GetSysColor(COLOR_BTNSHADOW)}, Colour{pixels.At(CPoint(g.left + 6, y))});
    ExpectButtonGlyphs(pixels, L"Classic");
    // The splitter: a raised edge on the left, a dark one on the right.
    const CRect s = Splitter();
    const int sy = s.CenterPoint().y;
    EXPECT_EQ(Colour{::GetSysColor(COLOR_BTNHIGHLIGHT)}, Colour{pixels.At(CPoint(s.left + 2, sy))});
    EXPECT_EQ(Colour{::GetSysColor(COLOR_BTNSHADOW)}, Colour{pixels.At(CPoint(s.right - 2, sy))});
    EXPECT_EQ(Colour{::GetSysColor(COLOR_WINDOWFRAME)}, Colour{pixels.At(CPoint(s.right - 1, sy))});
}

TEST_F(DockLookPixels, OfficeXpGripperLinesButtonsAndSplitterTakeTheSkinsColours)
{
    const ScreenPixels pixels = Paint(L"Office XP");
    auto* skin = dynamic_cast<COXSkinXP*>(m_app->GetCurrentSkin());
    ASSERT_NE(nullptr, skin);
    // Four one-pixel lines, every other column, in the gripper colour.
    CRect g = OnScreen(m_first, m_first->m_rectGripper);
    g.InflateRect(3, 3);
    g.DeflateRect(2, 0);
    const int y = g.top + 2;
    for (int d = 0; d <= 6; d += 2) {
        EXPECT_EQ(Colour{skin->GetGripperColor()}, Colour{pixels.At(CPoint(g.left + 3 + d, y))}) << d;
        EXPECT_EQ(Colour{::GetSysColor(COLOR_BTNFACE)}, Colour{pixels.At(CPoint(g.left + 4 + d, y))}) << d;
    }
    ExpectButtonGlyphs(pixels, L"Office XP");
    // The splitter: the face colour with the separator line in its middle.
    const CRect s = Splitter();
    const int sy = s.CenterPoint().y;
    EXPECT_EQ(Colour{skin->GetSeparatorColor()}, Colour{pixels.At(CPoint((s.left + s.right) / 2, sy))});
    EXPECT_EQ(Colour{::GetSysColor(COLOR_BTNFACE)}, Colour{pixels.At(CPoint(s.left, sy))});
}

TEST_F(DockLookPixels, Office2003GripperGradientButtonsFrameAndSplitterTakeTheSkinsColours)
{
    const ScreenPixels pixels = Paint(L"Office 2003");
    auto* skin = dynamic_cast<COXSkin2003*>(m_app->GetCurrentSkin());
    ASSERT_NE(nullptr, skin);
    // The caption strip runs from the light gripper colour on its left to
    // the dark one on its right, above the buttons.
    const CRect g = OnScreen(m_first, m_first->m_rectGripper);
    EXPECT_EQ(24, g.Width());
    const int y = g.top + 3;
    const COLORREF light = skin->GetGripperLightColor(), dark = skin->GetGripperDarkColor();
    const int step =
        std::max({std::abs(GetRValue(light) - GetRValue(dark)), std::abs(GetGValue(light) - GetGValue(dark)),
                  std::abs(GetBValue(light) - GetBValue(dark))}) /
            g.Width() * 3 +
        2;
    const COLORREF left = pixels.At(CPoint(g.left + 2, y)), right = pixels.At(CPoint(g.right - 1, y));
    EXPECT_TRUE(Near(light, left, step)) << Colour{light}.value << " " << Colour{left}.value;
    EXPECT_TRUE(Near(dark, right, step)) << Colour{dark}.value << " " << Colour{right}.value;
    ExpectButtonGlyphs(pixels, L"Office 2003");
    // The bar's frame beside its client area takes the skin's face colour.
    CRect window;
    m_first->GetWindowRect(window);
    EXPECT_EQ(Colour{skin->GetFaceColor()}, Colour{pixels.At(CPoint(window.right - 2, window.CenterPoint().y))});
    // The splitter: the face colour with the splitter line in its middle.
    const CRect s = Splitter();
    const int sy = s.CenterPoint().y;
    EXPECT_EQ(Colour{skin->GetSplitterLineColor()}, Colour{pixels.At(CPoint((s.left + s.right) / 2, sy))});
    EXPECT_EQ(Colour{skin->GetFaceColor()}, Colour{pixels.At(CPoint(s.left, sy))});
}

}  // namespace
