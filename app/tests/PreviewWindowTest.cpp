// The preview windows: a picture stretched over the client area, the dark
// fill while a video plays, and the editor's red crop frame. The windows are
// static controls of a test parent, attached as their dialogs attach them.
#include "common/BGImageWindow.h"
#include "core/tests/LogCapture.h"
#include "core/tests/OverlayFixtures.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <thread>

using namespace overlaytest;

namespace {

const int kClientWidth = 320;
const int kClientHeight = 180;

// The quadrants of the test picture (64 × 32, another aspect than the window).
const COLORREF kTopLeft = RGB(0, 255, 0);
const COLORREF kTopRight = RGB(0, 0, 255);
const COLORREF kBottomLeft = RGB(255, 255, 0);
const COLORREF kBottomRight = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kFill = RGB(2, 2, 2);

// COLORREF keeps red in the lowest byte and GDI+ keeps blue there, so the channels are rebuilt one
// by one. RGB(0, 0, 255) is 0x00FF0000 as a COLORREF and becomes 0xFF0000FF, opaque blue.
Gdiplus::ARGB Argb(COLORREF c)
{
    return 0xFF000000 | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// What the window paints when asked to erase: its selected canvas.
class ErasedPixels {
public:
    // The canvas is 10 pixels larger than the client area each way and filled with a colour the
    // windows do not paint, so both untouched pixels and painting past the edge can be recognised.
    explicit ErasedPixels(HWND window) : m_dib(kClientWidth + 10, kClientHeight + 10, RGB(7, 8, 9))
    {
        // The message carries the canvas as its device context. SendMessage returns after the
        // window has handled it, so the pixels are complete when the constructor ends.
        m_erased = ::SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(m_dib.Dc()), 0);
    }
    COLORREF At(int x, int y) const { return m_dib.At(x, y); }
    LRESULT Result() const { return m_erased; }

private:
    DibCanvas m_dib;
    LRESULT m_erased;
};

// Reads the window's visible pixels, unlike ErasedPixels, which has the window paint into a
// bitmap. The coordinates are client coordinates.
COLORREF ScreenPixel(HWND window, int x, int y)
{
    HDC dc = ::GetDC(window);
    const COLORREF pixel = ::GetPixel(dc, x, y);
    ::ReleaseDC(window, dc);
    return pixel;
}

// Gives each test a visible child window and a four-colour picture file. A test attaches its
// preview object to the child and detaches it before that local object goes away, so TearDown
// destroys a plain control.
class PreviewWindow : public GdiplusTest {
protected:
    void SetUp() override
    {
        GdiplusTest::SetUp();
        m_picture = m_folder + L"still.png";
        // The colours meet at x = 32 and y = 16. Stretched to 320 × 180, that is a factor of 5
        // across and 5.625 down, which puts the seams at 160 and 90.
        WritePicture(m_picture, 64, 32, [](int x, int y) {
            return Argb(y < 16 ? (x < 32 ? kTopLeft : kTopRight) : (x < 32 ? kBottomLeft : kBottomRight));
        });
        // Topmost and away from the corner, so the screenshot shows this window.
        m_parent = ::CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_BORDER | WS_VISIBLE, 600, 420,
                                     kClientWidth + 42, kClientHeight + 42, nullptr, nullptr, nullptr, nullptr);
        // A failed assertion here skips the test body but not TearDown, which is why TearDown
        // checks the parent for null.
        ASSERT_NE(nullptr, m_parent);
        // The parent's extra 42 pixels are a margin of 20 and a border of 1 on each side, which
        // centres the child. Destroying the parent later destroys the child with it.
        m_child = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 20, 20, kClientWidth, kClientHeight,
                                    m_parent, reinterpret_cast<HMENU>(1048), nullptr, nullptr);
        ASSERT_NE(nullptr, m_child);
    }
    void TearDown() override
    {
        if (m_parent != nullptr)
            ::DestroyWindow(m_parent);
        GdiplusTest::TearDown();
    }

    // Pumps until the screen shows the colour at the client point.
    bool ShowsOnScreen(int x, int y, COLORREF colour)
    {
        // Painting reaches the screen only as messages are handled, so the pixel is polled for up
        // to 5 seconds instead of being read once.
        return testsupport::PumpUntil([&] { return IsRgb(ScreenPixel(m_child, x, y), colour, 4); }, 5000);
    }

    // The still, stretched to the whole client area (quadrant seams at 160 and 90).
    static void ExpectStill(const ErasedPixels& pixels)
    {
        // Two spots in each quadrant, one near the window's corner or edge and one 10 pixels from
        // the seams, clear of the blending that stretching causes there.
        const struct {
            int x, y;
            COLORREF colour;
        } spots[] = {
            {1, 1, kTopLeft},      {150, 80, kTopLeft},     {170, 1, kTopRight},      {318, 80, kTopRight},
            {1, 100, kBottomLeft}, {150, 178, kBottomLeft}, {170, 100, kBottomRight}, {318, 178, kBottomRight},
        };
        for (const auto& spot : spots)
            EXPECT_TRUE(IsRgb(pixels.At(spot.x, spot.y), spot.colour, 4)) << "at (" << spot.x << ", " << spot.y << ")";
        EXPECT_TRUE(IsRgb(pixels.At(kClientWidth + 2, 10), RGB(7, 8, 9), 0)) << "nothing beyond the client area";
    }

    Folder m_folder;
    std::wstring m_picture;
    HWND m_parent = nullptr;
    HWND m_child = nullptr;
};

TEST_F(PreviewWindow, BeforeAPictureNothingIsPainted)
{
    // The capture has to exist before the preview, because the message expected below is logged by
    // the preview's constructor.
    coretest::LogCapture log;
    CBGImageWindow preview;
    EXPECT_TRUE(log.Contains(L"Set m_backImage NULL 1!\n"));
    ASSERT_TRUE(preview.SubclassWindow(m_child));
    const ErasedPixels pixels(m_child);
    // A nonzero answer to WM_ERASEBKGND tells Windows that the background has been dealt with.
    EXPECT_EQ(TRUE, pixels.Result()) << "the default background is never drawn";
    EXPECT_TRUE(IsRgb(pixels.At(10, 10), RGB(7, 8, 9), 0));
    ::InvalidateRect(m_child, nullptr, TRUE);
    testsupport::PumpPending();
    EXPECT_EQ(0, preview.ReleaseBackImage()) << "no back image is ever set";
    preview.UnsubclassWindow();
}

TEST_F(PreviewWindow, PictureIsStretchedOverTheClientAreaAndGivesWayToTheDarkFill)
{
    CBGImageWindow preview;
    ASSERT_TRUE(preview.SubclassWindow(m_child));
    preview.SetBackImage(m_picture.c_str());
    ExpectStill(ErasedPixels(m_child));
    EXPECT_TRUE(ShowsOnScreen(318, 178, kBottomRight)) << "painted on screen";
    EXPECT_TRUE(ShowsOnScreen(1, 1, kTopLeft));
    // Taken only after two opposite corners have appeared on screen, so the saved picture shows
    // the painted still.
    const std::wstring shot = testsupport::SaveWindowPng(m_parent, L"preview_window_still");
    EXPECT_FALSE(shot.empty());

    // A video plays in the window: the near-black fill, then the still again.
    preview.ShowBackgroundCarvan(1);
    ::InvalidateRect(m_child, nullptr, TRUE);
    const ErasedPixels dark(m_child);
    for (int y = 0; y < kClientHeight; y += 7) {
        for (int x = 0; x < kClientWidth; x += 7)
            ASSERT_TRUE(IsRgb(dark.At(x, y), kFill, 0)) << "at (" << x << ", " << y << ")";
    }
    EXPECT_TRUE(ShowsOnScreen(160, 90, kFill));
    preview.ShowBackgroundCarvan(0);
    ::InvalidateRect(m_child, nullptr, TRUE);
    // The picture is not set again: the still must have survived the time the dark fill was shown.
    ExpectStill(ErasedPixels(m_child));
    EXPECT_TRUE(ShowsOnScreen(3, 3, kTopLeft));
    preview.UnsubclassWindow();
}

// A picture of the window's own size is drawn as it is: sharp quadrant
// seams, and its transparent part shows the black ground a stretch gives.
TEST_F(PreviewWindow, APictureOfTheWindowsSizeIsDrawnAsItIs)
{
    const std::wstring exact = m_folder + L"exact.png";
    WritePicture(exact, kClientWidth, kClientHeight, [](int x, int y) -> Gdiplus::ARGB {
        // White with zero alpha: if the transparency were ignored, this corner would come out
        // white instead of black.
        if (x < 10 && y < 10)
            return 0x00FFFFFF;  // transparent
        return Argb(y < 90 ? (x < 160 ? kTopLeft : kTopRight) : (x < 160 ? kBottomLeft : kBottomRight));
    });
    CBGImageWindow preview;
    ASSERT_TRUE(preview.SubclassWindow(m_child));
    preview.SetBackImage(exact.c_str());
    const ErasedPixels pixels(m_child);
    EXPECT_TRUE(IsRgb(pixels.At(5, 5), RGB(0, 0, 0), 0));
    // Neighbouring pixels on both sides of the seams at 160 and 90 are compared with no tolerance,
    // which any smoothing between them would break.
    EXPECT_TRUE(IsRgb(pixels.At(159, 89), kTopLeft, 0));
    EXPECT_TRUE(IsRgb(pixels.At(160, 89), kTopRight, 0));
    EXPECT_TRUE(IsRgb(pixels.At(159, 90), kBottomLeft, 0));
    EXPECT_TRUE(IsRgb(pixels.At(kClientWidth - 1, kClientHeight - 1), kBottomRight, 0));
    preview.UnsubclassWindow();
}

TEST_F(PreviewWindow, MissingPictureLeavesAnEmptyStill)
{
    CBGImageWindow preview;
    ASSERT_TRUE(preview.SubclassWindow(m_child));
    // A good picture is set first, so black afterwards shows that the failed load also drops the
    // old still.
    preview.SetBackImage(m_picture.c_str());
    preview.SetBackImage((m_folder + L"missing.png").c_str());
    const ErasedPixels pixels(m_child);
    EXPECT_TRUE(IsRgb(pixels.At(3, 3), RGB(0, 0, 0), 0));
    EXPECT_TRUE(IsRgb(pixels.At(316, 176), RGB(0, 0, 0), 0));
    preview.UnsubclassWindow();
}

// Red frame pixels of a 3-pixel pen centred on the rectangle's edges.
void ExpectFrame(const ErasedPixels& pixels, int x, int y, int width, int height)
{
    // The middle of each side is tested, away from the corners. For 40, 30, 200, 100 these are the
    // points (40, 80), (240, 80), (140, 30) and (140, 130).
    const int midX = x + width / 2;
    const int midY = y + height / 2;
    EXPECT_TRUE(IsRgb(pixels.At(x, midY), kRed, 0)) << "left edge";
    // A frame around the whole client area has its right edge at 320, one past the last pixel. The
    // pen covers 319 to 321 there, so column 319 must still be red; the bottom edge works the same
    // way with 179.
    EXPECT_TRUE(IsRgb(pixels.At(std::min(x + width, kClientWidth - 1), midY), kRed, 0)) << "right edge";
    EXPECT_TRUE(IsRgb(pixels.At(midX, y), kRed, 0)) << "top edge";
    EXPECT_TRUE(IsRgb(pixels.At(midX, std::min(y + height, kClientHeight - 1)), kRed, 0)) << "bottom edge";
}

TEST_F(PreviewWindow, EditorPreviewFramesTheCropInBothCanvases)
{
    CBGImageWindowEX preview;
    ASSERT_TRUE(preview.SubclassWindow(m_child));
    preview.SetBackImage(m_picture.c_str());
    preview.SetSelectRect(40, 30, 200, 100);
    {
        const ErasedPixels pixels(m_child);
        ExpectFrame(pixels, 40, 30, 200, 100);
        EXPECT_TRUE(IsRgb(pixels.At(140, 80), kTopLeft, 4)) << "the still inside the frame";
        EXPECT_TRUE(IsRgb(pixels.At(20, 20), kTopLeft, 4)) << "and outside it";
        // The left edge at 40 covers columns 39 to 41, so column 43 must already show the picture.
        EXPECT_TRUE(IsRgb(pixels.At(43, 80), kTopLeft, 4)) << "the frame is 3 pixels wide";
    }
    EXPECT_TRUE(ShowsOnScreen(40, 80, kRed));
    const std::wstring shot = testsupport::SaveWindowPng(m_parent, L"preview_window_editor");
    EXPECT_FALSE(shot.empty());

    preview.ShowBackgroundCarvan(1);
    {
        const ErasedPixels pixels(m_child);
        ExpectFrame(pixels, 40, 30, 200, 100);
        EXPECT_TRUE(IsRgb(pixels.At(140, 80), kFill, 0));
        EXPECT_TRUE(IsRgb(pixels.At(5, 5), kFill, 0));
    }
    preview.ShowBackgroundCarvan(0);

    // After a reset the frame surrounds the whole client area, whatever rectangle was set before.
    preview.ResetSelectRect();
    preview.DrawSelectRect();
    ExpectFrame(ErasedPixels(m_child), 0, 0, kClientWidth, kClientHeight);

    // A zero-sized rectangle draws no frame at all.
    preview.SetSelectRect(50, 50, 0, 0);
    // Every pixel is looked at here, since sampling could miss a stray dot. The wide tolerance
    // also catches nearly red ones, and none of the still's four colours comes close to red.
    const ErasedPixels pixels(m_child);
    for (int y = 0; y < kClientHeight; ++y) {
        for (int x = 0; x < kClientWidth; ++x)
            ASSERT_FALSE(IsRgb(pixels.At(x, y), kRed, 40)) << "at (" << x << ", " << y << ")";
    }
    preview.UnsubclassWindow();
}

TEST_F(PreviewWindow, EditorPreviewTakesAStillFromAnotherThread)
{
    CBGImageWindowEX preview;
    ASSERT_TRUE(preview.SubclassWindow(m_child));
    preview.ResetSelectRect();
    std::thread grab([&] { preview.SetBackImage(m_picture.c_str()); });
    // While this thread waits it handles no messages, so setting the picture must not wait for an
    // answer from the window, or the two threads would block each other.
    grab.join();
    // Drawn by the window's own thread once it pumps.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return IsRgb(ErasedPixels(m_child).At(150, 80), kTopLeft, 4); }));
    // The frame must be drawn along with the new still, without a separate call to draw it.
    ExpectFrame(ErasedPixels(m_child), 0, 0, kClientWidth, kClientHeight);
    preview.UnsubclassWindow();
}

}  // namespace
