// Picture overlays: built from their records through the zoom factors,
// drawn with their opacity at their rectangles, and written back on every
// move and zoom.
#include "core/GDIPlusImage.h"
#include "core/tests/OverlayFixtures.h"
#include "tests/support/msgbox.h"

#include <gtest/gtest.h>

using namespace overlaytest;

namespace {

// The top byte of each value is alpha, so all three are fully opaque; where a picture uses just
// these colours, a drawn alpha below 255 comes from the overlay's own alpha or from smoothing.
const Gdiplus::ARGB kRed = 0xFFFF0000;
const Gdiplus::ARGB kBlue = 0xFF0000FF;
const Gdiplus::ARGB kGreen = 0xFF00FF00;

// Each test gets its own two-colour picture on disk. The colour change at x = 100 makes a shifted,
// mirrored or wrongly scaled drawing visible, which a single colour would hide except at the
// edges.
class OverlayImage : public GdiplusTest {
protected:
    void SetUp() override
    {
        // This override replaces the base's SetUp, so the base's preparation happens only through
        // this call, and it comes before the picture is written.
        GdiplusTest::SetUp();
        // 200 × 100: red left half, blue right half.
        m_picture = m_folder + L"picture.png";
        WritePicture(m_picture, 200, 100, [](int x, int) { return x < 100 ? kRed : kBlue; });
    }

    Folder m_folder;
    std::wstring m_picture;
};

// A record whose width is still 0 takes its size from the picture: 200 × 0.5 = 100 and 100 × 0.5 =
// 50 panel pixels. The record stays untouched until the first change.
TEST_F(OverlayImage, NewRecordTakesThePictureSizeAndMovingStoresModelUnits)
{
    // The zoom factors are globals read while the object is being built, so they have to be set
    // before its constructor runs.
    g_fZoomX = 0.5f;
    g_fZoomY = 0.5f;
    CCommonImageData record(m_picture.c_str());
    CGDIPlusImage image(&record);
    EXPECT_TRUE(image.HasImage());
    EXPECT_EQ(200, image.GetImageWidth()) << "the bitmap keeps the picture's own size";
    EXPECT_EQ(200, image.m_nPictureWidth);
    EXPECT_EQ(100, image.m_nPictureHeight);
    EXPECT_EQ(100, image.m_nWidth);
    EXPECT_EQ(50, image.m_nHeight);
    EXPECT_FLOAT_EQ(1.0f, image.m_fImageSize);
    EXPECT_EQ(0, record.nWidth) << "building writes nothing back";

    // Offsets are panel pixels, and the record gets them divided by the zoom factor: 10 / 0.5 =
    // 20. The size goes back the same way, 100 / 0.5 = 200 and 50 / 0.5 = 100, and the zoom is 200
    // / 200 = 1.
    image.Move(10, 10);
    EXPECT_EQ(20, record.nX);
    EXPECT_EQ(20, record.nY);
    EXPECT_EQ(200, record.nWidth);
    EXPECT_EQ(100, record.nHeight);
    EXPECT_FLOAT_EQ(1.0f, record.fZoom);
}

TEST_F(OverlayImage, PlacedRecordKeepsItsZoomAndPosition)
{
    // Unequal factors make a mix-up of the axes show: 40 × 0.5 and 80 × 0.25 both give 20, while
    // swapped factors would give 10 and 40.
    g_fZoomX = 0.5f;
    g_fZoomY = 0.25f;
    CCommonImageData record(m_picture.c_str());
    record.nX = 40;
    record.nY = 80;
    // The stored size agrees with the stored zoom, 1.5 × 200 = 300 and 1.5 × 100 = 150, as it does
    // in a record that the object itself has written.
    record.nWidth = 300;
    record.nHeight = 150;
    record.fZoom = 1.5f;
    record.fAlpha = 0.25f;
    CGDIPlusImage image(&record);
    EXPECT_EQ(20, image.m_nX);
    EXPECT_EQ(20, image.m_nY);
    EXPECT_EQ(150, image.m_nWidth);  // 1.5 × 200 × 0.5
    EXPECT_EQ(37, image.m_nHeight);  // 1.5 × 100 × 0.25, truncated
    EXPECT_FLOAT_EQ(1.5f, image.m_fImageSize);
    EXPECT_FLOAT_EQ(0.25f, image.m_fAlpha);
}

// Truncating to whole panel pixels loses a little of the requested zoom. The object and the record
// both take the value that is left after that, so they cannot drift apart.
TEST_F(OverlayImage, ZoomStoresTheZoomThatTheStoredWidthImplies)
{
    struct Case {
        // The panel's factor, used on both axes; the zoom below it is the overlay's own scale
        // relative to its picture.
        float zoomFactor;
        float zoom;
        int objectWidth;
        int recordWidth;
        float recordZoom;
    };
    // The first row loses nothing, 0.5 × 200 × 1 = 100, so the requested zoom comes back
    // unchanged; the second row has a fraction to drop.
    const Case cases[] = {
        {1.0f, 0.5f, 100, 100, 0.5f},
        // 0.333 × 200 × 0.5 = 33.3 → 33 panel pixels → 66 model units → zoom 0.33.
        {0.5f, 0.333f, 33, 66, 0.33f},
    };
    for (const Case& c : cases) {
        g_fZoomX = c.zoomFactor;
        g_fZoomY = c.zoomFactor;
        CCommonImageData record(m_picture.c_str());
        CGDIPlusImage image(&record);
        image.SetZoom(c.zoom);
        EXPECT_EQ(c.objectWidth, image.m_nWidth) << "zoom factor " << c.zoomFactor;
        EXPECT_EQ(c.recordWidth, record.nWidth) << "zoom factor " << c.zoomFactor;
        EXPECT_FLOAT_EQ(c.recordZoom, record.fZoom) << "zoom factor " << c.zoomFactor;
        EXPECT_FLOAT_EQ(c.recordZoom, image.m_fImageSize);
        EXPECT_EQ(200, image.GetImageWidth()) << "the bitmap is not resized";
    }
}

// The setter updates the object and its record in one call; nothing has to be saved afterwards.
TEST_F(OverlayImage, AlphaReachesTheRecord)
{
    CCommonImageData record(m_picture.c_str());
    CGDIPlusImage image(&record);
    image.SetAlpha(0.4f);
    EXPECT_FLOAT_EQ(0.4f, image.m_fAlpha);
    EXPECT_FLOAT_EQ(0.4f, record.fAlpha);
}

// Alpha pixels inside the rectangle (one pixel of smoothing allowed at its
// edges), nothing outside.
void ExpectPictureAt(Gdiplus::Bitmap& canvas, const RECT& at, int alpha, Gdiplus::ARGB leftColour,
                     Gdiplus::ARGB rightColour, const char* what)
{
    const int width = static_cast<int>(canvas.GetWidth());
    const int height = static_cast<int>(canvas.GetHeight());
    // The column where the left colour gives way to the right one; for {10, 6, 110, 56} it is (10
    // + 110) / 2 = 60.
    const int middle = (at.left + at.right) / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Argb p = PixelOf(canvas, x, y);
            // The two tests leave a band that is neither inside nor outside. With left = 10 and
            // right = 110 the columns 9, 10, 109 and 110 go unchecked, because smoothing may cover
            // them partly.
            const bool inside = x >= at.left + 1 && x < at.right - 1 && y >= at.top + 1 && y < at.bottom - 1;
            const bool outside = x < at.left - 1 || x > at.right || y < at.top - 1 || y > at.bottom;
            if (outside) {
                // An ASSERT leaves just this function, so the first wrong pixel gives one message
                // instead of thousands, and the calling test goes on with its next case.
                ASSERT_EQ(0, p.a) << what << ": outside at (" << x << ", " << y << ")";
            } else if (inside && std::abs(x - middle) > 1) {
                // The condition above skips the columns within one pixel of the middle, 59 to 61
                // in the example, since scaling may blend the two colours there.
                const Gdiplus::Color c(x < middle ? leftColour : rightColour);
                ASSERT_TRUE(IsColour(p, alpha, c.GetR(), c.GetG(), c.GetB(), 3))
                    << what << ": inside at (" << x << ", " << y << ")";
            }
        }
    }
}

// Zoom factor, overlay zoom and alpha vary here, and the whole canvas is checked, so a picture
// drawn at the wrong place or size fails as well as one in the wrong colour.
TEST_F(OverlayImage, DrawnWithItsAlphaAndZoomAtItsRectangle)
{
    struct Case {
        float zoomFactor;
        float alpha;
        float zoom;
        RECT expected;  // panel pixels
        int expectedAlpha;
    };
    // An alpha of 0.5 is 127.5 of 255, expected as 128. In the last row the position halves to (5,
    // 3) and the size is 200 × 0.5 × 0.5 = 50 by 100 × 0.5 × 0.5 = 25, which puts the right and
    // bottom edges at 55 and 28.
    const Case cases[] = {
        // Model (10, 6), zoom 0.5 of 200 × 100 → 100 × 50; straight alpha with the colour kept.
        {1.0f, 0.5f, 0.5f, {10, 6, 110, 56}, 128},
        {1.0f, 1.0f, 0.5f, {10, 6, 110, 56}, 255},
        // The same record in a panel at half size.
        {0.5f, 1.0f, 0.5f, {5, 3, 55, 28}, 255},
    };
    for (const Case& c : cases) {
        g_fZoomX = c.zoomFactor;
        g_fZoomY = c.zoomFactor;
        CCommonImageData record(m_picture.c_str());
        record.nX = 10;
        record.nY = 6;
        // Size and zoom are set together so that the record is consistent: zoom 0.5 goes with 100
        // × 50.
        record.nWidth = static_cast<int>(200 * c.zoom);
        record.nHeight = static_cast<int>(100 * c.zoom);
        record.fZoom = c.zoom;
        record.fAlpha = c.alpha;
        CGDIPlusImage image(&record);
        // Larger than the biggest expected rectangle, which ends at (110, 56), so that ink beyond
        // the right or bottom edge would land on the canvas and be noticed.
        std::unique_ptr<Gdiplus::Bitmap> canvas = MakeCanvas(130, 70);
        {
            // The inner block destroys the Graphics before the canvas is read, so the drawing is
            // complete by then.
            Gdiplus::Graphics graphics(canvas.get());
            image.DrawWithAlpha(&graphics);
        }
        ExpectPictureAt(*canvas, c.expected, c.expectedAlpha, kRed, kBlue, "DrawWithAlpha");
    }
}

TEST_F(OverlayImage, DrawCopiesTheBitmapUnscaledAtTheOffset)
{
    CGDIPlusImage background;
    ASSERT_TRUE(background.LoadImage(m_picture.c_str()));
    // The object's own position and the offset add up: x is 4 + 6 = 10 and y is 0 + 5 = 5. The
    // bitmap's 200 × 100 pixels then end at (210, 105), both exclusive.
    background.m_nX = 4;
    std::unique_ptr<Gdiplus::Bitmap> canvas = MakeCanvas(220, 110);
    {
        Gdiplus::Graphics graphics(canvas.get());
        background.Draw(&graphics, 6, 5);
    }
    const RECT at = {10, 5, 210, 105};
    ExpectPictureAt(*canvas, at, 255, kRed, kBlue, "Draw");
}

// Here the bitmap itself is resized, to 200 × 0.5 = 100 by 100 × 0.25 = 25. An object built from a
// record differs: its bitmap keeps the picture's size and is scaled when drawn.
TEST_F(OverlayImage, LoadImageScalesThePictureByTheZoomFactors)
{
    g_fZoomX = 0.5f;
    g_fZoomY = 0.25f;
    CGDIPlusImage background;
    // Set before the load, so that a load which reset the position would be caught.
    background.m_nX = 7;
    ASSERT_TRUE(background.LoadImage(m_picture.c_str()));
    EXPECT_EQ(100, background.m_nWidth);
    EXPECT_EQ(25, background.m_nHeight);
    EXPECT_EQ(100, background.GetImageWidth());
    EXPECT_EQ(25, background.GetImageHeight());
    EXPECT_EQ(7, background.m_nX) << "the position stays";
}

TEST_F(OverlayImage, PreloadedPictureDrawsAsOneReadFromItsFile)
{
    // Half-transparent pixels show any difference in how the copy was made.
    const std::wstring soft = m_folder + L"soft.png";
    // Three kinds of pixel: half-transparent red on the left, opaque blue at the upper right, and
    // a faint green with alpha 0x20 at the lower right.
    WritePicture(soft, 60, 40, [](int x, int y) { return x < 30 ? 0x80FF0000 : (y < 20 ? kBlue : 0x20008000); });
    // The canvas is 10 pixels larger each way than the unscaled picture. Returning it hands over
    // the pointer while the bitmap stays where it is, so the Graphics, destroyed last, still
    // refers to a live bitmap.
    const auto drawn = [](CGDIPlusImage& image) {
        std::unique_ptr<Gdiplus::Bitmap> canvas = MakeCanvas(70, 50);
        Gdiplus::Graphics graphics(canvas.get());
        image.Draw(&graphics, 0, 0);
        return canvas;
    };
    // One pass without scaling and one with it, because the preloaded picture has to match in
    // both. The factors are set before either load and stay the same until the comparison is done.
    for (float zoom : {1.0f, 0.5f}) {
        g_fZoomX = g_fZoomY = zoom;
        CGDIPlusImage direct;
        ASSERT_TRUE(direct.LoadImage(soft.c_str()));
        // The first object has already loaded by now, so it cannot profit from the preload; the
        // second loads between start and end.
        StartPicturePreload({CString(soft.c_str())});
        CGDIPlusImage preloaded;
        ASSERT_TRUE(preloaded.LoadImage(soft.c_str()));
        EndPicturePreload();
        ASSERT_EQ(direct.GetImageWidth(), preloaded.GetImageWidth()) << "zoom " << zoom;
        ASSERT_EQ(direct.GetImageHeight(), preloaded.GetImageHeight()) << "zoom " << zoom;
        std::unique_ptr<Gdiplus::Bitmap> expected = drawn(direct);
        std::unique_ptr<Gdiplus::Bitmap> actual = drawn(preloaded);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 70; ++x) {
                const Argb a = PixelOf(*expected, x, y);
                const Argb b = PixelOf(*actual, x, y);
                // The last argument is 0: alpha and colour have to agree exactly, not just
                // closely.
                ASSERT_TRUE(IsColour(b, a.a, a.r, a.g, a.b, 0)) << "zoom " << zoom << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(OverlayImage, ResizingMakesTransparentPartsOpaqueBlack)
{
    const std::wstring half = m_folder + L"half.png";
    // The right half has alpha 0 and no colour, so whatever opaque pixels appear there later come
    // from the resize.
    WritePicture(half, 10, 10, [](int x, int) { return x < 5 ? kGreen : 0x00000000; });
    CGDIPlusImage background;
    ASSERT_TRUE(background.LoadImage(half.c_str()));
    // From 10 to 40 pixels wide the colour boundary moves from x = 5 to x = 20. The probes at 5
    // and 35 below lie well away from it, where no blending reaches.
    background.ResizeImage(40, 20);
    EXPECT_EQ(40, background.m_nWidth);
    EXPECT_EQ(20, background.m_nHeight);
    EXPECT_EQ(40, background.GetImageWidth());
    std::unique_ptr<Gdiplus::Bitmap> canvas = MakeCanvas(40, 20);
    {
        Gdiplus::Graphics graphics(canvas.get());
        background.Draw(&graphics, 0, 0);
    }
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(255, PixelOf(*canvas, x, y).a) << "at (" << x << ", " << y << ")";
    }
    EXPECT_TRUE(IsColour(PixelOf(*canvas, 5, 10), 255, 0, 255, 0));
    EXPECT_TRUE(IsColour(PixelOf(*canvas, 35, 10), 255, 0, 0, 0));
}

TEST_F(OverlayImage, UnreadablePictureGivesAnEmptyObjectWithoutAMessage)
{
    const std::wstring garbage = m_folder + L"garbage.png";
    // Share mode 0 keeps others from opening the file while this handle lives, so it is closed
    // before the loads; otherwise they would fail for the wrong reason.
    HANDLE file = ::CreateFileW(garbage.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // WriteFile requires this address when no OVERLAPPED structure is passed, even though the
    // count is not looked at.
    DWORD written = 0;
    ::WriteFile(file, "not a picture", 13, &written, nullptr);
    ::CloseHandle(file);

    // A file that is not there and a file that is no picture must end alike: no bitmap, size 0 × 0
    // and no message.
    for (const std::wstring& path : {m_folder + L"missing.png", garbage}) {
        CCommonImageData record(path.c_str());
        record.nX = 5;
        CGDIPlusImage image(&record);
        EXPECT_FALSE(image.HasImage());
        EXPECT_EQ(0, image.m_nWidth);
        EXPECT_EQ(0, image.m_nHeight);
        // The object keeps its corner at (5, 0), but a rectangle of size 0 × 0 contains no point,
        // not even its corner.
        EXPECT_FALSE(image.HitTest(5, 0));
        std::unique_ptr<Gdiplus::Bitmap> canvas = MakeCanvas(20, 20);
        {
            Gdiplus::Graphics graphics(canvas.get());
            image.DrawWithAlpha(&graphics);
        }
        EXPECT_EQ(0, PixelOf(*canvas, 6, 1).a);

        CGDIPlusImage background;
        EXPECT_FALSE(background.LoadImage(path.c_str()));
        EXPECT_FALSE(background.HasImage());
    }
    // The test main's strict answerer fails the test on any box.
}

// The file is readable here and the failure comes later, when the scaled bitmap is made: 200 ×
// 0.001 = 0.2 truncates to 0. This case shows a message, while an unreadable file stays silent.
TEST_F(OverlayImage, BitmapThatCannotBeMadeIsReported)
{
    testsupport::MessageBoxAnswers boxes;
    boxes.Expect(L"The picture could not be loaded.", IDOK);
    g_fZoomX = 0.001f;  // the picture would be 0 pixels wide
    CGDIPlusImage background;
    EXPECT_FALSE(background.LoadImage(m_picture.c_str()));
    EXPECT_FALSE(background.HasImage());
    // An ASSERT, because the next line reads the first entry and needs it to exist.
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_TRUE(boxes.Shown()[0].type & MB_ICONINFORMATION);
    EXPECT_TRUE(boxes.Unmet().empty());
}

TEST_F(OverlayImage, MissingResourceFailsQuietlyAndAResourceThatIsNoPictureIsReported)
{
    CGDIPlusImage picture;
    // No answer has been prepared at this point, so a message box here would fail the test.
    EXPECT_FALSE(picture.LoadFromResource(0x7ABC, L"PNG"));
    EXPECT_FALSE(picture.HasImage());

    // Every test program carries its manifest as resource 1: found, but no picture.
    testsupport::MessageBoxAnswers boxes;
    boxes.Expect(L"The picture could not be loaded.", IDOK);
    EXPECT_FALSE(picture.LoadFromResource(1, RT_MANIFEST));
    EXPECT_FALSE(picture.HasImage());
    EXPECT_EQ(1u, boxes.Count());
}

// GDI+ normally keeps a file open for as long as a bitmap made from its name lives. Both objects
// are still alive when their files are deleted, so the deletes succeed only if neither way of
// loading leaves a handle behind.
TEST_F(OverlayImage, PictureFileIsNotHeldOpen)
{
    CCommonImageData record(m_picture.c_str());
    CGDIPlusImage image(&record);
    ASSERT_TRUE(image.HasImage());
    EXPECT_TRUE(::DeleteFileW(m_picture.c_str())) << "error " << ::GetLastError();
    CGDIPlusImage background;
    const std::wstring second = m_folder + L"second.png";
    WriteSolidPicture(second, 4, 4, kGreen);
    ASSERT_TRUE(background.LoadImage(second.c_str()));
    EXPECT_TRUE(::DeleteFileW(second.c_str())) << "error " << ::GetLastError();
}

}  // namespace
