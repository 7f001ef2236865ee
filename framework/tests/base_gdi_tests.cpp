// Geometry, device contexts, GDI objects and the per-thread temporaries, on
// memory DCs (no window needed).
#include "framework/gdi.h"

#include <gtest/gtest.h>

#include <process.h>

#include <vector>

namespace {

// A memory DC over a 32-bit DIB section, so pixels are read back exactly.
class Canvas {
public:
    // The bitmap has to be selected before the fill, since a new memory DC holds only a 1 by 1
    // monochrome bitmap.
    Canvas(int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows run from the top down, so m_bits starts at the top left
        // pixel.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_bitmap.Attach(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        m_bits = static_cast<DWORD*>(bits);
        dc.CreateCompatibleDC(nullptr);
        // The raw handle is kept instead of the returned wrapper: that one may be a temporary,
        // which FwFreeThreadTemporaries would free while the canvas is still in use.
        m_old = dc.SelectObject(&m_bitmap)->m_hObject;
        dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    }
    // GDI won't delete a bitmap that is selected into a DC. Members are destroyed in reverse
    // order, m_bitmap before dc, so the old bitmap must go back in here.
    ~Canvas() { dc.SelectObject(m_old); }

    COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }
    std::vector<DWORD> Pixels() const
    {
        // GDI may queue drawing calls, so they are flushed before the memory is read directly.
        // Rows of 32-bit pixels need no padding, which makes width times height the full size.
        GdiFlush();
        return std::vector<DWORD>(m_bits, m_bits + m_width * m_height);
    }

    CDC dc;

private:
    int m_width;
    int m_height;
    CBitmap m_bitmap;
    DWORD* m_bits = nullptr;
    HGDIOBJ m_old = nullptr;
};

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

TEST(Geometry, DefaultsAreZero)
{
    CPoint pt;
    CSize size;
    CRect rect;
    EXPECT_EQ(0, pt.x);
    EXPECT_EQ(0, pt.y);
    EXPECT_EQ(0, size.cx);
    EXPECT_EQ(0, size.cy);
    EXPECT_TRUE(rect.IsRectNull());
}

TEST(Geometry, PtInRectExcludesRightAndBottom)
{
    const CRect r(10, 20, 30, 40);
    const struct {
        POINT pt;
        BOOL inside;
    } rows[] = {
        {{10, 20}, TRUE}, {{29, 39}, TRUE},  {{30, 20}, FALSE}, {{10, 40}, FALSE},
        {{9, 20}, FALSE}, {{10, 19}, FALSE}, {{20, 30}, TRUE},  {{30, 40}, FALSE},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.inside, r.PtInRect(row.pt)) << row.pt.x << "," << row.pt.y;
    // With left equal to right the half-open range holds nothing, not even its own corner.
    EXPECT_FALSE(CRect().PtInRect(CPoint(0, 0)));
}

TEST(Geometry, RectangleArithmetic)
{
    CRect r(0, 0, 10, 10);
    EXPECT_EQ(10, r.Width());
    EXPECT_EQ(CSize(10, 10), r.Size());
    r.InflateRect(2, 3);
    EXPECT_EQ(CRect(-2, -3, 12, 13), r);
    r.DeflateRect(2, 3);
    r.OffsetRect(5, -5);
    EXPECT_EQ(CRect(5, -5, 15, 5), r);
    // Four arguments move each side on its own: 5+1, -5+2, 15-3 and 5-4 give (6, -3, 12, 1).
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(CRect(6, -3, 12, 1), r);

    CRect meet;
    EXPECT_TRUE(meet.IntersectRect(CRect(0, 0, 10, 10), CRect(5, 5, 20, 20)));
    EXPECT_EQ(CRect(5, 5, 10, 10), meet);
    // x = 10 is outside the first rectangle and the first column of the second, so they share no
    // pixel. The failed call also clears the (5, 5, 10, 10) left from before.
    EXPECT_FALSE(meet.IntersectRect(CRect(0, 0, 10, 10), CRect(10, 0, 20, 10)));  // touching is empty
    EXPECT_TRUE(meet.IsRectNull());
    CRect all;
    all.UnionRect(CRect(0, 0, 1, 1), CRect(5, 5, 6, 7));
    EXPECT_EQ(CRect(0, 0, 6, 7), all);
    EXPECT_EQ(CRect(5, 5, 10, 10), CRect(0, 0, 10, 10) & CRect(5, 5, 20, 20));

    // Right and bottom lie before left and top, which counts as empty until NormalizeRect swaps
    // them.
    CRect flipped(10, 10, 0, 0);
    EXPECT_TRUE(flipped.IsRectEmpty());
    flipped.NormalizeRect();
    EXPECT_EQ(CRect(0, 0, 10, 10), flipped);

    // The corners are the rectangle's own storage.
    CRect corners(1, 2, 3, 4);
    corners.TopLeft().Offset(10, 10);
    corners.BottomRight() = CPoint(20, 30);
    EXPECT_EQ(CRect(11, 12, 20, 30), corners);
    // Halves are cut off: (11+20)/2 is 15.5 and becomes 15, (12+30)/2 is exactly 21.
    EXPECT_EQ(CPoint(15, 21), corners.CenterPoint());
}

TEST(Geometry, PointsAndSizes)
{
    CPoint a(5, 7);
    const CPoint b(2, 3);
    EXPECT_EQ(CSize(3, 4), a - b);
    EXPECT_EQ(CPoint(7, 10), a + CSize(2, 3));
    EXPECT_EQ(CPoint(-5, -7), -a);
    // Both forms change the point in place: (5, 7) plus (1, 1) plus (2, 3) is (8, 11).
    a += CSize(1, 1);
    a.Offset(b);
    EXPECT_EQ(CPoint(8, 11), a);
    EXPECT_EQ(CSize(1, 2), CSize(3, 5) - CSize(2, 3));
    // Packed mouse positions are signed 16-bit values.
    EXPECT_EQ(CPoint(-1, -2), CPoint(static_cast<LPARAM>(MAKELONG(0xFFFF, 0xFFFE))));
    // The low word is x and the high word is y.
    EXPECT_EQ(CPoint(300, 40), CPoint(static_cast<LPARAM>(MAKELONG(300, 40))));
}

TEST(DeviceContext, FillSolidRectLeavesTheBackgroundColour)
{
    Canvas canvas(20, 20);
    // White is set first so that finding red afterwards can only come from FillSolidRect, which
    // leaves its colour behind as the background.
    canvas.dc.SetBkColor(kWhite);
    canvas.dc.FillSolidRect(CRect(2, 2, 6, 5), kRed);
    EXPECT_EQ(kRed, canvas.dc.GetBkColor());
    EXPECT_EQ(kRed, canvas.At(2, 2));
    EXPECT_EQ(kRed, canvas.At(5, 4));
    EXPECT_EQ(kWhite, canvas.At(6, 4));  // right edge outside
    EXPECT_EQ(kWhite, canvas.At(5, 5));  // bottom edge outside
}

TEST(DeviceContext, Draw3dRectColoursEachSide)
{
    Canvas canvas(20, 20);
    // The box covers x 1 to 10 and y 1 to 8. The first colour goes to the top and left, the second
    // to the right and bottom, and the two corners where they meet, (10, 1) and (1, 8), take the
    // second. The inside stays as it was.
    canvas.dc.Draw3dRect(CRect(1, 1, 11, 9), kRed, kBlue);
    const struct {
        int x, y;
        COLORREF colour;
    } rows[] = {
        {1, 1, kRed},  {9, 1, kRed},   {10, 1, kBlue}, {1, 7, kRed},    {1, 8, kBlue},  {10, 8, kBlue},
        {5, 8, kBlue}, {10, 4, kBlue}, {5, 5, kWhite}, {11, 4, kWhite}, {5, 9, kWhite}, {0, 0, kWhite},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.colour, canvas.At(row.x, row.y)) << row.x << "," << row.y;
    // The sides are solid fills, so the colour of the last one remains as the background.
    EXPECT_EQ(kBlue, canvas.dc.GetBkColor());
}

TEST(DeviceContext, DrawDragRectErasesThePreviousFrame)
{
    // Drawing at A then moving to B must leave exactly what drawing B alone
    // leaves, for overlapping and separate frames.
    const CRect a(4, 4, 30, 24), overlapping(10, 8, 40, 30), apart(40, 30, 60, 44);
    const CSize thick(3, 3);
    for (const CRect& b : {overlapping, apart}) {
        Canvas moved(64, 48), direct(64, 48);
        moved.dc.DrawDragRect(a, thick, nullptr, thick);
        // Makes sure the first frame really left a mark; otherwise the comparisons below would
        // also pass if nothing were drawn.
        EXPECT_NE(direct.Pixels(), moved.Pixels());
        // The last two arguments are the frame drawn before and its thickness. They must match the
        // earlier call, or the old frame isn't fully taken back.
        moved.dc.DrawDragRect(b, thick, a, thick);
        direct.dc.DrawDragRect(b, thick, nullptr, thick);
        EXPECT_EQ(direct.Pixels(), moved.Pixels());
        // Erasing the last frame restores the background.
        moved.dc.DrawDragRect(b, CSize(0, 0), b, thick);
        // A new frame of zero thickness adds nothing, so the call above only takes the old one
        // away, and an untouched canvas is the measure.
        EXPECT_EQ(Canvas(64, 48).Pixels(), moved.Pixels());
    }
}

TEST(DeviceContext, WindowDCsWithoutAWindowUseTheScreen)
{
    CClientDC client(nullptr);
    ASSERT_NE(nullptr, client.m_hDC);
    // The size of the primary screen shows that a null window gives a DC for the screen, not an
    // empty one.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), client.GetDeviceCaps(HORZRES));
    CWindowDC window(nullptr);
    ASSERT_NE(nullptr, window.m_hDC);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), window.GetDeviceCaps(VERTRES));
}

TEST(DeviceContext, SettersReturnThePreviousValue)
{
    Canvas canvas(4, 4);
    // The first call only sets a known value, so the next one has something definite to return.
    canvas.dc.SetTextColor(kRed);
    EXPECT_EQ(kRed, canvas.dc.SetTextColor(kBlue));
    canvas.dc.SetBkMode(OPAQUE);
    EXPECT_EQ(OPAQUE, canvas.dc.SetBkMode(TRANSPARENT));
    EXPECT_EQ(TRANSPARENT, canvas.dc.GetBkMode());
    canvas.dc.MoveTo(1, 2);
    EXPECT_EQ(CPoint(1, 2), canvas.dc.MoveTo(3, 3));
    // A new DC has its window origin at (0, 0), which is the previous value here.
    EXPECT_EQ(CPoint(0, 0), canvas.dc.SetWindowOrg(5, 5));
    EXPECT_EQ(CPoint(5, 5), canvas.dc.GetWindowOrg());
    EXPECT_EQ(canvas.dc.m_hDC, canvas.dc.m_hAttribDC);
    EXPECT_FALSE(canvas.dc.IsPrinting());
}

TEST(DeviceContext, TextMeasuresThroughTheSelectedFont)
{
    Canvas canvas(4, 4);
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(120, L"Tahoma"));
    // The font must be swapped out again before the test ends: it is declared after the canvas, so
    // it is destroyed first, while the DC still exists. The returned pointer stays usable because
    // nothing frees the temporaries in between.
    CFont* old = canvas.dc.SelectObject(&font);
    ASSERT_NE(nullptr, old);
    EXPECT_EQ(CSize(0, 0), canvas.dc.GetTextExtent(CString()));
    const CSize one = canvas.dc.GetTextExtent(L"W", 1);
    const CSize three = canvas.dc.GetTextExtent(CString(L"WWW"));
    EXPECT_GT(one.cx, 0);
    // Equal letters advance by equal amounts, so three of them are exactly three times as wide as
    // one.
    EXPECT_EQ(3 * one.cx, three.cx);
    TEXTMETRICW metrics = {};
    EXPECT_TRUE(canvas.dc.GetTextMetrics(&metrics));
    EXPECT_EQ(metrics.tmHeight, one.cy);
    // With DT_CALCRECT nothing is drawn; the rectangle is resized to fit, so its width of 1000
    // shrinks to that of the text.
    CRect calc(0, 0, 1000, 0);
    canvas.dc.DrawText(CString(L"WWW"), calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(three.cx, calc.Width());
    canvas.dc.SelectObject(old);
}

TEST(GdiObjects, PointFontsUseTheScreenResolutionAndTheLiteralFace)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, L"Tahoma,,BOLD"));
    LOGFONTW lf = {};
    ASSERT_TRUE(font.GetLogFont(&lf));
    // The size is in tenths of a point and an inch has 72 points, hence 720. At 96 dpi, 90 * 96 /
    // 720 is 12, stored as -12 because a negative height means character height without internal
    // leading.
    EXPECT_EQ(-MulDiv(90, dpi, 720), lf.lfHeight);
    // The commas aren't taken as separators for a style; the whole text becomes the face name.
    EXPECT_STREQ(L"Tahoma,,BOLD", lf.lfFaceName);
}

TEST(GdiObjects, OwnershipOfHandles)
{
    HGDIOBJ owned;
    {
        CPen pen(PS_SOLID, 1, kRed);
        owned = pen;
        EXPECT_EQ(static_cast<DWORD>(OBJ_PEN), GetObjectType(owned));
    }
    // GetObjectType returns 0 for a handle that no longer names an object, which is how these
    // tests see a deletion.
    EXPECT_EQ(0u, GetObjectType(owned));

    // Re-creating into a used wrapper frees the old object.
    CBrush brush;
    brush.CreateSolidBrush(kRed);
    HGDIOBJ first = brush;
    brush.CreateSolidBrush(kBlue);
    EXPECT_EQ(0u, GetObjectType(first));

    // Detached handles, stock objects and system brushes are never deleted.
    HGDIOBJ kept;
    {
        CBrush detached(kRed);
        kept = detached.Detach();
        // These three wrappers hold objects that belong to the system. Their destructors run at
        // the closing brace, and the checks below show that the objects outlive them.
        CBrush stock;
        stock.CreateStockObject(WHITE_BRUSH);
        CBrush system;
        system.CreateSysColorBrush(COLOR_BTNFACE);
        CBrush attachedStock;
        attachedStock.Attach(GetStockObject(BLACK_BRUSH));
    }
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(kept));
    // After Detach the caller owns the brush, so the test has to delete it.
    DeleteObject(kept);
    LOGBRUSH stockBrush = {};
    // GetObjectW returns the number of bytes it stored, so a full LOGBRUSH means the stock brush
    // can still be read.
    EXPECT_EQ(static_cast<int>(sizeof stockBrush),
              GetObjectW(GetStockObject(WHITE_BRUSH), sizeof stockBrush, &stockBrush));
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), CBrush::FromHandle(GetSysColorBrush(COLOR_BTNFACE))->m_hObject);
    // Frees the temporary that FromHandle made just above; the system brush behind it must survive
    // that too.
    FwFreeThreadTemporaries();
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(GetSysColorBrush(COLOR_BTNFACE)));
}

TEST(GdiObjects, RegionsAndClipping)
{
    CRgn a, b, both;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into a region that already exists, so an empty one is created to receive
    // the result.
    both.CreateRectRgn(0, 0, 0, 0);
    // XOR keeps what lies in exactly one of the two: (1, 1) is only in a, while (7, 7) is in both
    // and drops out.
    EXPECT_EQ(COMPLEXREGION, both.CombineRgn(&a, &b, RGN_XOR));
    EXPECT_TRUE(both.PtInRegion(1, 1));
    EXPECT_FALSE(both.PtInRegion(7, 7));
    EXPECT_TRUE(a.RectInRegion(CRect(9, 9, 20, 20)));
    EXPECT_FALSE(a.RectInRegion(CRect(10, 10, 20, 20)));

    Canvas canvas(20, 20);
    // Selecting a region sets the clipping and returns a code for its shape, unlike the other
    // overloads, which return the previous object.
    EXPECT_EQ(SIMPLEREGION, canvas.dc.SelectObject(&a));
    CRect box;
    canvas.dc.GetClipBox(box);
    EXPECT_EQ(CRect(0, 0, 10, 10), box);
    // The fill asks for the whole canvas, so the white pixel at (10, 10) is due to the clipping
    // alone.
    canvas.dc.FillSolidRect(0, 0, 20, 20, kRed);
    EXPECT_EQ(kRed, canvas.At(9, 9));
    EXPECT_EQ(kWhite, canvas.At(10, 10));
    // A null region removes the clipping, which makes the corner outside the old region visible
    // again.
    canvas.dc.SelectClipRgn(nullptr);
    EXPECT_TRUE(canvas.dc.RectVisible(CRect(15, 15, 16, 16)));
}

TEST(Temporaries, OnePerHandleFreedAtIdle)
{
    CPen pen(PS_SOLID, 2, kRed);
    Canvas canvas(4, 4);
    // Drops whatever setting up the canvas or earlier tests on this thread left behind, so that
    // the count below rises only by what this test makes.
    FwFreeThreadTemporaries();
    const LONG baseline = FwLiveTemporaries();

    CPen* first = canvas.dc.SelectObject(&pen);  // the DC's default pen
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->IsKindOf(RUNTIME_CLASS(CPen)));
    EXPECT_EQ(GetStockObject(BLACK_PEN), first->m_hObject);
    // This puts the default pen back, so the object handed out is now the test's own pen, wrapped
    // anew from its handle.
    CPen* back = canvas.dc.SelectObject(first);
    EXPECT_EQ(static_cast<HGDIOBJ>(pen), back->m_hObject);
    EXPECT_NE(&pen, back);  // a temporary, not the owner

    EXPECT_EQ(first, CPen::FromHandle(static_cast<HPEN>(GetStockObject(BLACK_PEN))));
    // The lookup goes by handle, so the general class and CPen both find the same wrapper.
    EXPECT_EQ(first, CGdiObject::FromHandle(GetStockObject(BLACK_PEN)));
    CDC* wrapped = CDC::FromHandle(canvas.dc.m_hDC);
    EXPECT_EQ(wrapped, CDC::FromHandle(canvas.dc.m_hDC));
    EXPECT_NE(&canvas.dc, wrapped);
    EXPECT_TRUE(CGdiObject::FromHandle(GetStockObject(DEFAULT_GUI_FONT))->IsKindOf(RUNTIME_CLASS(CFont)));
    EXPECT_EQ(nullptr, CDC::FromHandle(nullptr));
    // The four are the black pen, the test's pen, the canvas DC and the GUI font. Repeated lookups
    // return the existing wrapper, and the null handle makes none.
    EXPECT_EQ(baseline + 4, FwLiveTemporaries());

    // From here first, back and wrapped point to freed objects, so only handles are used below.
    FwFreeThreadTemporaries();
    EXPECT_EQ(baseline, FwLiveTemporaries());
    // Nothing they wrapped was deleted or released.
    EXPECT_EQ(static_cast<DWORD>(OBJ_PEN), GetObjectType(pen));
    EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), GetObjectType(canvas.dc.m_hDC));
}

TEST(Temporaries, FreedWhenTheirThreadEnds)
{
    FwFreeThreadTemporaries();
    // The count takes in temporaries of all threads: the baseline is read here, and the worker
    // reads its own additions on top of it.
    const LONG baseline = FwLiveTemporaries();
    struct Work {
        LONG during = 0;
    } work;
    auto body = [](void* arg) -> unsigned {
        Work* w = static_cast<Work*>(arg);
        HDC screen = GetDC(nullptr);
        CDC::FromHandle(screen);
        CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        CBrush::FromHandle(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Three lookups on a thread that had none add three: the screen DC, the font and the
        // brush.
        w->during = FwLiveTemporaries();
        ReleaseDC(nullptr, screen);
        return 0;
    };
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, body, &work, 0, nullptr));
    ASSERT_NE(nullptr, thread);
    // Waiting on the thread handle covers the thread's cleanup as well as its body, so the final
    // count is read after its temporaries should be gone.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    EXPECT_EQ(baseline + 3, work.during);
    EXPECT_EQ(baseline, FwLiveTemporaries());
}
