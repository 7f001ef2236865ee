// The overlay renderer: an item's captions and pictures, rendered at the
// output size into the raw pixel file the encoder blends over every frame.
#include "app/OverlayRenderer.h"
#include "common/SourceInfo.h"
#include "core/AppSettings.h"
#include "core/tests/LogCapture.h"
#include "core/tests/OverlayFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace overlaytest;

namespace {

// A file that cannot be opened gives the same empty vector as an empty file, so a comparison with
// the expected byte count also catches a missing one.
std::vector<BYTE> ReadAll(const std::wstring& path)
{
    std::vector<BYTE> bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(file, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    // Starts at zero so that a skipped or failed read leaves an empty result after the final
    // resize.
    DWORD read = 0;
    if (!bytes.empty())
        ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    ::CloseHandle(file);
    // Keeps only what was really read. Without this, a short read would leave zero bytes at the
    // end, which look just like the transparent pixels an empty overlay should have.
    bytes.resize(read);
    return bytes;
}

// The folder must end in a backslash, because the search pattern is made by appending the star
// directly. A folder that cannot be searched counts as zero files.
int CountFiles(const std::wstring& folder)
{
    int count = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        // The search also returns the "." and ".." entries, which would make an empty folder count
        // as two.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ++count;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return count;
}

// A pixel of the file: its bytes are blue, green, red, alpha.
struct FilePixels {
    // A reference, not a copy: the vector must outlive this view, and refilling the vector changes
    // what the view reads.
    const std::vector<BYTE>& bytes;
    int width;
    Argb At(int x, int y) const
    {
        // Rows follow each other without padding. In a 360-pixel-wide file, (180, 120) starts at
        // byte (120 * 360 + 180) * 4 = 173520.
        const BYTE* p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
        // Argb takes alpha first, so the four file bytes are handed over in reverse.
        return {p[3], p[2], p[1], p[0]};
    }
};

// Points the global output folder at an empty folder of its own for each test and prepares an item
// whose overlay and source are both 720 × 480. Tests add pictures or captions to the item, render
// it, and read the numbered file back.
class OverlayRenderer : public GdiplusTest {
protected:
    void SetUp() override
    {
        GdiplusTest::SetUp();
        // The setting is global to the process, so it is saved here and put back in TearDown for
        // whatever test runs next.
        wcscpy(m_savedFolder, g_AppSettings.szOutputFolder);
        // A subfolder apart from the source pictures, so that counting its files finds rendered
        // output only.
        m_output = m_files.Path() + L"out\\";
        ::CreateDirectoryW(m_output.c_str(), nullptr);
        // Without its backslash: the renderer adds it to the setting.
        wcscpy(g_AppSettings.szOutputFolder, m_output.substr(0, m_output.size() - 1).c_str());
        m_item.bWatermark = 1;
        m_item.nOverlayWidth = 720;
        m_item.nOverlayHeight = 480;
        m_item.nWidth = 720;
        m_item.nHeight = 480;
    }
    void TearDown() override
    {
        wcscpy(g_AppSettings.szOutputFolder, m_savedFolder);
        WIN32_FIND_DATAW found;
        // A directory must be empty before it can be removed, and an open search handle would keep
        // it in use, so the files go first and the search is closed before the removal. Deleting
        // the "." and ".." entries simply fails.
        HANDLE search = ::FindFirstFileW((m_output + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                ::DeleteFileW((m_output + found.cFileName).c_str());
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(m_output.c_str());
        GdiplusTest::TearDown();
    }

    // A solid picture file placed at model (x, y) at its own size.
    void AddPicture(const wchar_t* name, int width, int height, Gdiplus::ARGB colour, int x, int y, float alpha = 1.0f)
    {
        const std::wstring path = m_files + name;
        WriteSolidPicture(path, width, height, colour);
        CCommonImageData* record = new CCommonImageData(path.c_str());
        record->nX = x;
        record->nY = y;
        // A factor on top of the file's own alpha: an opaque picture with 0.5 here comes out at
        // 255 * 0.5, about 128.
        record->fAlpha = alpha;
        m_item.arrImageData.Add(record);
    }

    // The name expected for the given number. Numbering starts at 0 in the fresh folder, so a
    // test's second rendering is number 1.
    std::wstring Rendered(int index) const { return m_output + L"Temp_image_" + std::to_wstring(index) + L".Data"; }

    Folder m_files;
    std::wstring m_output;
    wchar_t m_savedFolder[MAX_PATH] = {};
    struCSourceInfo m_item;
};

TEST_F(OverlayRenderer, EmptyOverlayWritesTransparentPixelsOfTheExactSizeUnderNewNames)
{
    // Values other than 1 beforehand, so that the checks after the call show the renderer itself
    // set both zooms to 1.
    g_fZoomX = 0.5f;
    g_fZoomY = 0.25f;
    ASSERT_TRUE(RenderOverlayImage(&m_item, 360, 240, FALSE));
    EXPECT_FLOAT_EQ(1.0f, g_fZoomX);
    EXPECT_FLOAT_EQ(1.0f, g_fZoomY);
    EXPECT_EQ(m_output, std::wstring(g_AppSettings.szOutputFolder)) << "the folder setting gained its backslash";
    EXPECT_EQ(Rendered(0), std::wstring(m_item.strWatermarkFile));
    const std::vector<BYTE> bytes = ReadAll(Rendered(0));
    // 345600 bytes, four for each pixel: the file has no header and no row padding.
    ASSERT_EQ(360u * 240u * 4u, bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(0, bytes[i]) << "byte " << i;

    // The first file still exists: the next task gets the next number.
    ASSERT_TRUE(RenderOverlayImage(&m_item, 100, 50, FALSE));
    EXPECT_EQ(Rendered(1), std::wstring(m_item.strWatermarkFile));
    EXPECT_EQ(100u * 50u * 4u, ReadAll(Rendered(1)).size());
}

TEST_F(OverlayRenderer, PicturesAreScaledToTheOutputWithTopRowsFirst)
{
    // An opaque red picture over the top-left quarter of a 720 × 480 overlay.
    AddPicture(L"quarter.png", 360, 240, 0xFFFF0000, 0, 0);
    // The output is half the overlay in each direction, so the 360 × 240 picture must end up
    // covering 180 × 120 pixels.
    ASSERT_TRUE(RenderOverlayImage(&m_item, 360, 240, FALSE));
    const std::vector<BYTE> bytes = ReadAll(Rendered(0));
    ASSERT_EQ(360u * 240u * 4u, bytes.size());
    // A pure red opaque pixel is the bytes 00 00 FF FF, and the first one is the top-left.
    EXPECT_EQ(0x00, bytes[0]);
    EXPECT_EQ(0x00, bytes[1]);
    EXPECT_EQ(0xFF, bytes[2]);
    EXPECT_EQ(0xFF, bytes[3]);
    const FilePixels pixels{bytes, 360};
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 360; ++x) {
            // The scaled edges fall at x = 180 and y = 120. Two pixels on either side are left
            // out, since scaling may blend colours there; all the others must match exactly.
            const bool seam = (x >= 178 && x <= 181) || (y >= 118 && y <= 121);
            if (seam)
                continue;
            const Argb p = pixels.At(x, y);
            if (x < 180 && y < 120) {
                ASSERT_TRUE(IsColour(p, 255, 255, 0, 0, 0)) << "at (" << x << ", " << y << ")";
            } else {
                ASSERT_TRUE(IsColour(p, 0, 0, 0, 0, 0)) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(OverlayRenderer, TranslucentPicturesKeepStraightAlpha)
{
    // The file is opaque red; only the record's alpha makes it translucent. Red must stay 255
    // beside an alpha of 128, whereas premultiplied pixels would hold a red of about 128.
    AddPicture(L"half.png", 720, 480, 0xFFFF0000, 0, 0, 0.5f);
    ASSERT_TRUE(RenderOverlayImage(&m_item, 72, 48, FALSE));
    const std::vector<BYTE> bytes = ReadAll(Rendered(0));
    ASSERT_EQ(72u * 48u * 4u, bytes.size());
    const FilePixels pixels{bytes, 72};
    // The outer two pixels on each side are skipped, because the tenfold reduction may blend the
    // picture's border with what lies outside it.
    for (int y = 2; y < 46; ++y) {
        for (int x = 2; x < 70; ++x)
            ASSERT_TRUE(IsColour(pixels.At(x, y), 128, 255, 0, 0, 2)) << "at (" << x << ", " << y << ")";
    }
}

TEST_F(OverlayRenderer, CaptionsLieAbovePicturesAtTheirScaledRectangles)
{
    // An opaque blue ground over the whole overlay: a caption drawn beneath it would leave no red
    // at all.
    AddPicture(L"blue.png", 720, 480, 0xFF0000FF, 0, 0);
    CCommonTextData* caption = new CCommonTextData;
    caption->nX = 100;
    caption->nY = 200;
    caption->nSize = 80;
    caption->strFace = L"Arial";
    caption->strText = L"TOP";
    caption->crColor = RGB(255, 0, 0);
    m_item.arrTextData.Add(caption);

    ASSERT_TRUE(RenderOverlayImage(&m_item, 360, 240, FALSE));
    const std::vector<BYTE> bytes = ReadAll(Rendered(0));
    ASSERT_EQ(360u * 240u * 4u, bytes.size());
    const FilePixels pixels{bytes, 360};
    int red = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 360; ++x) {
            const Argb p = pixels.At(x, y);
            ASSERT_EQ(255, p.a) << "the picture is opaque everywhere";
            // The ground has no red, so a value above 128 marks a pixel that the caption covers by
            // more than about half.
            if (p.r > 128) {
                ++red;
                // The caption at model (100, 200) lands at half that in the output.
                ASSERT_GE(x, 50);
                ASSERT_GE(y, 100);
                // Size 80 is halved to 40 in the output; the limit of 60 rows leaves room for the
                // font's line spacing.
                ASSERT_LT(y, 100 + 60);
            }
        }
    }
    // Without a minimum count, the position checks in the loop would pass when no caption was
    // drawn.
    EXPECT_GT(red, 100) << "the caption covers the picture";
    EXPECT_TRUE(IsColour(pixels.At(10, 10), 255, 0, 0, 255, 0));
}

TEST_F(OverlayRenderer, CaptionAloneGivesSmoothedEdgesInItsOwnColour)
{
    CCommonTextData* caption = new CCommonTextData;
    caption->nX = 10;
    caption->nY = 10;
    caption->nSize = 60;
    caption->strFace = L"Arial";
    caption->strText = L"Overlay";
    caption->crColor = RGB(0, 255, 0);
    m_item.arrTextData.Add(caption);
    // The output has the overlay's own size, so partly transparent pixels come from text smoothing
    // and not from scaling.
    ASSERT_TRUE(RenderOverlayImage(&m_item, 720, 480, FALSE));
    const std::vector<BYTE> bytes = ReadAll(Rendered(0));
    ASSERT_EQ(720u * 480u * 4u, bytes.size());
    const FilePixels pixels{bytes, 720};
    int solid = 0, partial = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 720; ++x) {
            const Argb p = pixels.At(x, y);
            if (p.a == 0)
                continue;
            if (p.a == 255)
                ++solid;
            else
                ++partial;
            // Faint pixels are left out because their colour is coarse once it has been
            // premultiplied: at alpha 64 one step is already 255 / 64, about 4 levels, and it
            // grows as alpha falls.
            if (p.a >= 64) {
                ASSERT_TRUE(IsColour(p, p.a, 0, 255, 0, 8)) << "not premultiplied, at (" << x << ", " << y << ")";
            }
        }
    }
    // Both kinds are required: solid pixels show that glyphs were filled, partial ones that their
    // edges were smoothed.
    EXPECT_GT(solid, 100);
    EXPECT_GT(partial, 20);
}

TEST_F(OverlayRenderer, CropSelectsThePartOfTheOverlayOnlyWhenAsked)
{
    // Overlay 360 × 240 for a 720 × 480 source: red left half, blue right half.
    m_item.nOverlayWidth = 360;
    m_item.nOverlayHeight = 240;
    AddPicture(L"left.png", 180, 240, 0xFFFF0000, 0, 0);
    AddPicture(L"right.png", 180, 240, 0xFF0000FF, 180, 0);
    m_item.isCroped = 1;
    // The crop is in source pixels and gives right and bottom edges, not a width and height.
    m_item.rcCrop = {360, 0, 720, 480};  // the source's right half

    coretest::LogCapture log;
    ASSERT_TRUE(RenderOverlayImage(&m_item, 200, 100, TRUE));
    // The zoom is overlay over source, 360 / 720 = 0.5. The crop's edges 360, 0, 720, 480 become
    // 180, 0, 360, 240 in the overlay, logged as position and size: 180, 0, 180, 240.
    EXPECT_TRUE(
        log.Contains(L"Watermark info: zoomx:0.500000, zoomy:0.500000, image width:720, height:480"
                     L"watermark original width:360, height:240, trim:360,0,720,480, final:180, 0,180,240;"))
        << log.Dump();
    std::vector<BYTE> bytes = ReadAll(Rendered(0));
    ASSERT_EQ(200u * 100u * 4u, bytes.size());
    FilePixels cropped{bytes, 200};
    for (int y = 0; y < 100; ++y) {
        // The columns at both sides are skipped, as the left one borders on the red half.
        for (int x = 2; x < 198; ++x)
            ASSERT_TRUE(IsColour(cropped.At(x, y), 255, 0, 0, 255, 0)) << "at (" << x << ", " << y << ")";
    }

    // The item is still marked as cropped; the last argument alone turns the crop off, and both
    // halves appear.
    ASSERT_TRUE(RenderOverlayImage(&m_item, 200, 100, FALSE));
    // The earlier view refers to this same vector, so its checks have to be finished before the
    // refill.
    bytes = ReadAll(Rendered(1));
    ASSERT_EQ(200u * 100u * 4u, bytes.size());
    FilePixels whole{bytes, 200};
    EXPECT_TRUE(IsColour(whole.At(50, 50), 255, 255, 0, 0, 0));
    EXPECT_TRUE(IsColour(whole.At(150, 50), 255, 0, 0, 255, 0));
}

TEST_F(OverlayRenderer, ALetterboxedPictureGetsTheOverlayAndTheBarsStayClear)
{
    // A cropped item converted to a fixed size: the crop's part of the
    // overlay goes over the picture, 200 x 60 in the middle of a 200 x 100 frame.
    m_item.nOverlayWidth = 360;
    m_item.nOverlayHeight = 240;
    AddPicture(L"left.png", 180, 240, 0xFFFF0000, 0, 0);
    AddPicture(L"right.png", 180, 240, 0xFF0000FF, 180, 0);
    m_item.isCroped = 1;
    m_item.rcCrop = {360, 0, 720, 480};
    // Right and bottom are exclusive: 80 - 20 gives 60 picture rows, with bars of 20 rows above
    // and below.
    const RECT picture = {0, 20, 200, 80};
    ASSERT_TRUE(RenderOverlayImage(&m_item, 200, 100, TRUE, &picture));
    const std::vector<BYTE> bytes = ReadAll(Rendered(0));
    ASSERT_EQ(200u * 100u * 4u, bytes.size());
    FilePixels pixels{bytes, 200};
    for (int x = 2; x < 198; x += 7) {
        EXPECT_EQ(pixels.At(x, 10).a, 0) << "the top bar, at x " << x;
        EXPECT_TRUE(IsColour(pixels.At(x, 50), 255, 0, 0, 255, 0)) << "the picture, at x " << x;
        EXPECT_EQ(pixels.At(x, 90).a, 0) << "the bottom bar, at x " << x;
    }
    // A rectangle outside the frame is no picture: the whole frame is used.
    const RECT outside = {0, 20, 300, 80};
    ASSERT_TRUE(RenderOverlayImage(&m_item, 200, 100, TRUE, &outside));
    const std::vector<BYTE> whole = ReadAll(Rendered(1));
    // Row 5 would lie in the clear top bar if the rectangle's top of 20 had been used, so blue
    // here shows that the whole frame was filled.
    EXPECT_TRUE(IsColour(FilePixels{whole, 200}.At(100, 5), 255, 0, 0, 255, 0));
}

TEST_F(OverlayRenderer, UnreadablePictureIsSkippedAndTheRestDrawn)
{
    // The missing picture comes first in the list, so a renderer that stopped at the first failure
    // would lose the red one too.
    m_item.arrImageData.Add(new CCommonImageData((m_files + L"missing.png").c_str()));
    AddPicture(L"red.png", 720, 480, 0xFFFF0000, 0, 0);
    ASSERT_TRUE(RenderOverlayImage(&m_item, 72, 48, FALSE));
    const std::vector<BYTE> bytes = ReadAll(Rendered(0));
    ASSERT_EQ(72u * 48u * 4u, bytes.size());
    EXPECT_TRUE(IsColour(FilePixels{bytes, 72}.At(36, 24), 255, 255, 0, 0, 0));
}

TEST_F(OverlayRenderer, FailureLeavesNeitherAFileNorAName)
{
    // One way to fail in each row. A null log text means that no message is checked for that case.
    struct Case {
        const char* what;
        int watermark;
        int overlayWidth;
        int outputWidth;
        bool folderExists;
        const wchar_t* logged;
    };
    const Case cases[] = {
        {"overlays switched off", 0, 720, 360, true, nullptr},
        {"no overlay size (the watermark page was never opened)", 1, 0, 360, true, L"Create Bitmap Error!\n"},
        {"no output size", 1, 720, 0, true, L"Create Bitmap Error!\n"},
        {"output folder missing", 1, 720, 360, false, L"Can not create watermark file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_item.bWatermark = c.watermark;
        m_item.nOverlayWidth = c.overlayWidth;
        // A name left from an earlier run, so that an empty one afterwards shows the failed call
        // cleared it.
        m_item.strWatermarkFile = L"C:\\stale\\Temp_image_7.Data";
        std::wstring folder = m_output;
        if (!c.folderExists) {
            // This subfolder is never created.
            folder = m_output + L"gone\\";
            wcscpy(g_AppSettings.szOutputFolder, folder.c_str());
        }
        // Made anew for each case, so a message from the previous one cannot satisfy the check.
        coretest::LogCapture log;
        EXPECT_FALSE(RenderOverlayImage(&m_item, c.outputWidth, 240, FALSE));
        EXPECT_TRUE(m_item.strWatermarkFile.IsEmpty()) << "the task must name no overlay";
        EXPECT_EQ(0, CountFiles(m_output));
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.Contains(c.logged)) << log.Dump();
        }
        // Undoes the missing folder for the next case. The trailing backslash may stay, as the
        // renderer accepts the setting with or without it.
        wcscpy(g_AppSettings.szOutputFolder, m_output.c_str());
    }
}

}  // namespace
