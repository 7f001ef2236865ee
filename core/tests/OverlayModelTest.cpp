// The overlay object model: hit tests, resize handles, moves, the selection
// and plain frames, and the off-screen canvas.
#include "core/Carvan.h"
#include "core/GDIPlusImage.h"
#include "core/MyBaseObject.h"
#include "core/tests/OverlayFixtures.h"

#include <gtest/gtest.h>

using namespace overlaytest;

namespace {

// The base's own behaviour, on an object that adds nothing.
class PlainObject : public CMyBaseObject {
public:
    // The position and size belong to the base, and a derived constructor cannot initialise base
    // members in its initialiser list, hence the assignments.
    PlainObject(int x, int y, int width, int height)
    {
        m_nX = x;
        m_nY = y;
        m_nWidth = width;
        m_nHeight = height;
    }
};

class OverlayModel : public GdiplusTest {};

struct HandleCase {
    float zoomX, zoomY;
    RECT object;  // x, y, width, height
    POINT point;
    // 0 to 7, clockwise from the top left corner, or -1 when the point is on no handle.
    int expected;
};

// Each handle is a square around its centre that includes its left and top edge, but not the pixel
// 3 to the right or 3 below: centre 10 accepts 7 to 12.
TEST_F(OverlayModel, HandlesSitOnTheZoomedRectangleInTheirOrder)
{
    // In the 4-pixel-wide object the top centres are at x = 10, 12 and 14, with squares covering 7
    // to 12, 9 to 14 and 11 to 16. Column 12 lies in all three and goes to handle 0, 14 goes to 1,
    // and 16 is left to 2. In the odd-width case a centre of 61 would have accepted column 63.
    const HandleCase cases[] = {
        // Object (10, 20, 100, 50) at zoom 1: centres (10,20) (60,20) (110,20) (110,45)
        // (110,70) (60,70) (10,70) (10,45).
        {1, 1, {10, 20, 100, 50}, {10, 20}, 0},
        {1, 1, {10, 20, 100, 50}, {7, 17}, 0},    // the square's left and top edges are in
        {1, 1, {10, 20, 100, 50}, {13, 20}, -1},  // 3 pixels right of a centre is out
        {1, 1, {10, 20, 100, 50}, {10, 23}, -1},  // and 3 below
        {1, 1, {10, 20, 100, 50}, {60, 20}, 1},
        {1, 1, {10, 20, 100, 50}, {112, 18}, 2},
        {1, 1, {10, 20, 100, 50}, {111, 44}, 3},
        {1, 1, {10, 20, 100, 50}, {108, 72}, 4},
        {1, 1, {10, 20, 100, 50}, {60, 70}, 5},
        {1, 1, {10, 20, 100, 50}, {9, 71}, 6},
        {1, 1, {10, 20, 100, 50}, {10, 45}, 7},
        {1, 1, {10, 20, 100, 50}, {50, 40}, -1},  // inside the object, on no handle
        // Zoom 0.5 × 2: left 5, top 40, right 55, bottom 140, middles 30 and 90.
        {0.5f, 2, {10, 20, 100, 50}, {30, 40}, 1},
        {0.5f, 2, {10, 20, 100, 50}, {55, 140}, 4},
        {0.5f, 2, {10, 20, 100, 50}, {5, 90}, 7},
        {0.5f, 2, {10, 20, 100, 50}, {10, 20}, -1},
        // A 4-pixel-wide object: handles 0, 1 and 2 overlap; the lower index wins.
        {1, 1, {10, 20, 4, 50}, {12, 20}, 0},
        {1, 1, {10, 20, 4, 50}, {14, 20}, 1},
        {1, 1, {10, 20, 4, 50}, {16, 20}, 2},
        // Odd width: the middle is truncated, 10 + 101 / 2 = 60, not 61.
        {1, 1, {10, 20, 101, 50}, {62, 20}, 1},
        {1, 1, {10, 20, 101, 50}, {63, 20}, -1},
    };
    for (const HandleCase& c : cases) {
        // PlainObject stores its numbers unscaled, so the factors take effect in the handle test
        // itself: a left edge of 10 is found at 5 under a factor of 0.5.
        g_fZoomX = c.zoomX;
        g_fZoomY = c.zoomY;
        // The RECT is used as four plain numbers, so its right and bottom are passed as width and
        // height.
        PlainObject object(c.object.left, c.object.top, c.object.right, c.object.bottom);
        EXPECT_EQ(c.expected, object.HitTestHandle(CPoint(c.point.x, c.point.y)))
            << "zoom " << c.zoomX << "x" << c.zoomY << ", object width " << c.object.right << ", point (" << c.point.x
            << ", " << c.point.y << ")";
    }
}

TEST_F(OverlayModel, HitTestExcludesTheRightAndBottomEdges)
{
    // The point (50, 50) lies well inside this rectangle, so the refusal comes from the base class
    // and not from the position.
    PlainObject base(10, 10, 200, 100);
    EXPECT_FALSE(base.HitTest(50, 50)) << "the base object is never hit";

    // No picture is loaded, yet the points inside are hit: the test looks at position and size,
    // not at a bitmap. From x = 10 with width 200 the last column is 209, and 210 is already out.
    CGDIPlusImage picture;
    picture.m_nX = 10;
    picture.m_nY = 10;
    picture.m_nWidth = 200;
    picture.m_nHeight = 100;
    EXPECT_TRUE(picture.HitTest(10, 10));
    EXPECT_TRUE(picture.HitTest(209, 109));
    EXPECT_FALSE(picture.HitTest(210, 50));
    EXPECT_FALSE(picture.HitTest(50, 110));
    EXPECT_FALSE(picture.HitTest(9, 50));
}

TEST_F(OverlayModel, IntersectionNeedsAShareOfTheRectangle)
{
    // The object covers 10 to 29 on both axes. A rectangle ending at 10 merely touches it, one
    // ending at 11 shares the single pixel (10, 10), and one starting at 29 shares the last pixel.
    PlainObject object(10, 10, 20, 20);
    EXPECT_FALSE(object.IntersectsRect(CRect(0, 0, 10, 10)));
    EXPECT_TRUE(object.IntersectsRect(CRect(0, 0, 11, 11)));
    EXPECT_TRUE(object.IntersectsRect(CRect(29, 29, 40, 40)));
    EXPECT_FALSE(object.IntersectsRect(CRect(30, 30, 40, 40)));
    EXPECT_TRUE(object.IntersectsRect(CRect(0, 0, 100, 100))) << "a rectangle around the object";

    CGDIPlusImage picture;
    picture.m_nX = 10;
    picture.m_nY = 10;
    picture.m_nWidth = 20;
    picture.m_nHeight = 20;
    // One pixel, wholly within the object: the reverse of the enclosing rectangle above.
    const RECT around = {15, 15, 16, 16};
    EXPECT_TRUE(picture.IntersectsRect(&around)) << "the pointer form answers as the value form";
}

TEST_F(OverlayModel, MoveShiftsThePosition)
{
    PlainObject object(10, 20, 30, 40);
    // Offsets are signed and relative, so y becomes 20 - 7 = 13.
    object.Move(5, -7);
    EXPECT_EQ(15, object.m_nX);
    EXPECT_EQ(13, object.m_nY);
    EXPECT_EQ(30, object.m_nWidth);
    EXPECT_EQ(40, object.m_nHeight);
}

TEST_F(OverlayModel, SelectionFrameIsADashDotYellowOutline)
{
    std::unique_ptr<Gdiplus::Bitmap> canvas = MakeCanvas(60, 50);
    PlainObject object(10, 10, 30, 20);
    {
        Gdiplus::Graphics graphics(canvas.get());
        object.DrawSelection(&graphics);
    }
    int ink = 0, gaps = 0;
    // The scan runs along row 10, the top edge, and leaves out the corners at x = 10 and 40, where
    // the vertical sides add ink of their own.
    for (int x = 12; x < 38; ++x) {
        const Argb p = PixelOf(*canvas, x, 10);
        if (p.a == 0)
            ++gaps;
        else if (IsColour(p, 255, 255, 255, 0))
            ++ink;
    }
    // Loose lower bounds: 26 columns are scanned, and a column that is partly covered or
    // off-colour counts as neither ink nor gap.
    EXPECT_GT(ink, 5) << "yellow dashes on the top edge";
    EXPECT_GT(gaps, 1) << "gaps between the dashes";
    // Nothing but the outline: the inside and the surroundings stay clear.
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 60; ++x) {
            // A band of 2 pixels on either side of the outline, whose edges lie at x = 10 and 40
            // and y = 10 and 30. Pixels in the band are not judged; all others must be clear.
            const bool nearOutline =
                x >= 8 && x <= 42 && y >= 8 && y <= 32 && !(x >= 12 && x <= 38 && y >= 12 && y <= 28);
            if (!nearOutline) {
                ASSERT_EQ(0, PixelOf(*canvas, x, y).a) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(OverlayModel, PlainFrameIsALightGreyGdiLineAndRestoresThePen)
{
    DibCanvas dib(60, 50);
    PlainObject object(10, 10, 30, 20);
    // Kept for comparison: a GDI pen must not be deleted while it is selected into a DC, so the
    // drawing has to put the caller's pen back.
    HGDIOBJ penBefore = ::GetCurrentObject(dib.Dc(), OBJ_PEN);
    object.DrawFrame(CDC::FromHandle(dib.Dc()));
    EXPECT_EQ(penBefore, ::GetCurrentObject(dib.Dc(), OBJ_PEN));
    const COLORREF grey = RGB(0xDD, 0xDD, 0xDD);
    EXPECT_TRUE(IsRgb(dib.At(25, 10), grey, 0)) << "top edge";
    // The bottom and right lines lie at 10 + 20 = 30 and 10 + 30 = 40, one pixel beyond the last
    // row and column that a hit test on the same rectangle would accept.
    EXPECT_TRUE(IsRgb(dib.At(25, 30), grey, 0)) << "bottom edge";
    EXPECT_TRUE(IsRgb(dib.At(10, 20), grey, 0)) << "left edge";
    EXPECT_TRUE(IsRgb(dib.At(40, 20), grey, 0)) << "right edge";
    EXPECT_TRUE(IsRgb(dib.At(25, 20), RGB(255, 255, 255), 0)) << "the inside is left alone";
    EXPECT_TRUE(IsRgb(dib.At(5, 5), RGB(255, 255, 255), 0));

    // The offset form ignores its offset.
    DibCanvas second(60, 50);
    CGDIPlusImage picture;
    picture.m_nX = 10;
    picture.m_nY = 10;
    picture.m_nWidth = 30;
    picture.m_nHeight = 20;
    picture.DrawFrame(CDC::FromHandle(second.Dc()), 15, 15);
    // With the offset applied the frame would start at (25, 25), and this pixel in row 10 would
    // still be white.
    EXPECT_TRUE(IsRgb(second.At(25, 10), grey, 0));
}

TEST_F(OverlayModel, CanvasClearsAndPaintsItsPictureAtTheOrigin)
{
    CCarvan canvas;
    EXPECT_FALSE(canvas.IsCreated());
    // The Graphics exists only after a successful Create, so a caller has to create the canvas
    // before asking for it.
    EXPECT_EQ(nullptr, canvas.GetGraphics());

    // A canvas without a picture copies nothing, and no DC is no harm.
    DibCanvas dib(70, 50, RGB(1, 2, 3));
    // The target was filled with an unusual colour, so a pixel that Paint left alone can be
    // recognised.
    canvas.Paint(CDC::FromHandle(dib.Dc()));
    canvas.Paint(nullptr);
    EXPECT_TRUE(IsRgb(dib.At(0, 0), RGB(1, 2, 3), 0));

    ASSERT_TRUE(canvas.Create(40, 30));
    EXPECT_TRUE(canvas.IsCreated());
    ASSERT_NE(nullptr, canvas.GetGraphics());
    canvas.Clear(0xFF336699);
    Gdiplus::SolidBrush brush(Gdiplus::Color(0xFFFF8000));
    // Fills the lower right corner, columns 30 to 39 and rows 20 to 29. The probes at (29, 19) and
    // (39, 29) then show that the copy is neither shifted nor scaled.
    canvas.GetGraphics()->FillRectangle(&brush, 30, 20, 10, 10);
    canvas.Paint(CDC::FromHandle(dib.Dc()));
    EXPECT_TRUE(IsRgb(dib.At(0, 0), RGB(0x33, 0x66, 0x99), 0));
    EXPECT_TRUE(IsRgb(dib.At(29, 19), RGB(0x33, 0x66, 0x99), 0));
    EXPECT_TRUE(IsRgb(dib.At(39, 29), RGB(0xFF, 0x80, 0x00), 0));
    EXPECT_TRUE(IsRgb(dib.At(40, 30), RGB(1, 2, 3), 0)) << "nothing beyond the canvas";

    // A second Create replaces the surface.
    ASSERT_TRUE(canvas.Create(60, 45));
    EXPECT_EQ(60, canvas.GetWidth());
    EXPECT_EQ(45, canvas.GetHeight());
    canvas.Clear(0xFF00FF00);
    canvas.Paint(CDC::FromHandle(dib.Dc()));
    EXPECT_TRUE(IsRgb(dib.At(59, 44), RGB(0, 255, 0), 0));
    // The target is 70 × 50, larger than either canvas, so its border still has the first colour
    // after both paints.
    EXPECT_TRUE(IsRgb(dib.At(60, 45), RGB(1, 2, 3), 0));
}

// Given a device context, the canvas draws straight to it: the colour arrives without a call to
// Paint.
TEST_F(OverlayModel, CanvasOnADeviceContextDrawsThere)
{
    DibCanvas dib(30, 20, RGB(0, 0, 0));
    CCarvan canvas;
    ASSERT_TRUE(canvas.Create(30, 20, CDC::FromHandle(dib.Dc())));
    EXPECT_TRUE(canvas.IsCreated());
    canvas.Clear(0xFF0000FF);
    // GDI+ may hold drawing back in a batch; the synchronous flush makes it finish before the
    // pixels are read.
    canvas.GetGraphics()->Flush(Gdiplus::FlushIntentionSync);
    EXPECT_TRUE(IsRgb(dib.At(10, 10), RGB(0, 0, 255), 0));
}

TEST_F(OverlayModel, BlitNeedsBothADcAndABitmap)
{
    DibCanvas dib(10, 10, RGB(9, 9, 9));
    BlitBitmapToDC(nullptr, nullptr);
    BlitBitmapToDC(CDC::FromHandle(dib.Dc()), nullptr);
    EXPECT_TRUE(IsRgb(dib.At(0, 0), RGB(9, 9, 9), 0));
    Gdiplus::Bitmap bitmap(4, 4, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&bitmap);
        graphics.Clear(Gdiplus::Color(0x80FF0000));
    }
    // Alpha 0x80 over black leaves red at 0x80 and the other channels at 0. Blended with the
    // target's grey 9 instead, green and blue would come out near 4, outside the tolerance of 2.
    BlitBitmapToDC(CDC::FromHandle(dib.Dc()), &bitmap);
    // Translucent pixels are laid over opaque black first.
    EXPECT_TRUE(IsRgb(dib.At(3, 3), RGB(0x80, 0, 0), 2));
    EXPECT_TRUE(IsRgb(dib.At(4, 4), RGB(9, 9, 9), 0));
}

}  // namespace
