/*
 * Checks the drive space control by its texts, its pie and its legend. Most tests feed fixed byte
 * counts through a subclass, draw into a memory bitmap and compare single pixels with the
 * control's colours. The last test asks the system for a real drive instead and writes the numbers
 * to a file for an outside check.
 */
#include "device/DriveInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint64_t kMB = 1ULL << 20;

// The drive's numbers given by the test instead of asked of the system.
class FixedDriveInfo : public CDriveInfo {
public:
    // The free count must not exceed the capacity, because the used count is their unsigned
    // difference and would wrap around.
    FixedDriveInfo(uint64_t capacity, uint64_t freeBytes) : m_givenCapacity(capacity), m_givenFree(freeBytes) {}

protected:
    // Replaces the system query and fills the same three fields, so the layout and drawing code
    // runs unchanged.
    void QueryDriveSpace() override
    {
        m_capacity = m_givenCapacity;
        m_free = m_givenFree;
        m_used = m_capacity - m_free;
    }

private:
    uint64_t m_givenCapacity;
    uint64_t m_givenFree;
};

// Draws the control into a 32-bit memory bitmap and reads pixels back.
class Canvas {
public:
    // Starts out all white, so a test can tell a control that drew nothing from one that painted
    // its background.
    Canvas(int w, int h) : m_rect{0, 0, w, h}
    {
        m_dc = ::CreateCompatibleDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, with its first row at the top.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The DC's first bitmap is kept because a bitmap cannot be deleted while it is selected.
        // The destructor puts this one back, then deletes the bitmap and last the DC.
        m_old = ::SelectObject(m_dc, m_bitmap);
        ::PatBlt(m_dc, 0, 0, w, h, WHITENESS);
    }
    ~Canvas()
    {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    HDC dc() const { return m_dc; }
    const RECT& rect() const { return m_rect; }
    COLORREF At(int x, int y) const { return ::GetPixel(m_dc, x, y); }

private:
    RECT m_rect;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

// The colour of the pie halfway out along an angle (degrees, counter-clockwise
// from the right), for a 200 x 80 control: centre (50, 40), radius 39.
COLORREF PieColourAt(const Canvas& canvas, double degrees)
{
    const double a = degrees * 3.141592653589793 / 180.0;
    // Half of radius 39 is about 19. The sine is subtracted because y grows downwards on screen: 0
    // degrees reads pixel (69, 40) and 90 degrees reads (50, 21).
    return canvas.At(50 + static_cast<int>(std::lround(std::cos(a) * 19)),
                     40 - static_cast<int>(std::lround(std::sin(a) * 19)));
}

}  // namespace

TEST(DriveInfo, LegendTextsPickTheirUnitAboveEachThreshold)
{
    // A unit is used only above its threshold, not at it: exactly 1 GB still reads 1024.00 MB, and
    // one megabyte more gives 1025 / 1024, shown as 1.00 GB. The 12 GB row has nothing in its low
    // 32 bits, so it would read as zero if the high half were dropped. Below a megabyte the text
    // stays in KB, so 512 bytes are 0.50 KB.
    const struct {
        uint64_t bytes;
        const wchar_t* text;
    } cases[] = {
        {512 * kMB, L"Capacity: 512.00 MB"},
        {0x40000000ULL, L"Capacity: 1024.00 MB"},  // the GB text needs more
        {0x40000000ULL + kMB, L"Capacity: 1.00 GB"},
        {0x100000000ULL * 3, L"Capacity: 12.00 GB"},  // a high half counts
        {0x100000ULL, L"Capacity: 1024.00 KB"},
        {0x100000ULL + 1024 * 512, L"Capacity: 1.50 MB"},
        {512, L"Capacity: 0.50 KB"},
        {0, L"Capacity: 0.00 KB"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(driveinfo::SizeText(L"Capacity", c.bytes), c.text) << c.bytes;
    EXPECT_STREQ(driveinfo::SizeText(L"Free", 3 * kMB / 2), L"Free: 1.50 MB");
}

TEST(DriveInfo, PieSlicesFollowTheUsedShareAndGuardEmptyFullAndTinyDrives)
{
    const COLORREF used = driveinfo::kUsedColour;
    const COLORREF free = driveinfo::kFreeColour;
    // The used slice starts at the right and runs counter-clockwise. A quarter used ends at 90
    // degrees, so 80 is used and 100 is free; three quarters end at 270, between 260 and 300. Half
    // of a 512 KB drive must still split at 180, although both counts are under one megabyte. With
    // 1 MB free of 4000 the free slice is about 0.09 degrees, so even 359 is used.
    const struct {
        const char* name;
        uint64_t capacity;
        uint64_t freeBytes;
        double angles[4];
        COLORREF colours[4];
    } cases[] = {
        {"a quarter used", 400 * kMB, 300 * kMB, {45, 80, 100, 270}, {used, used, free, free}},
        {"three quarters used", 400 * kMB, 100 * kMB, {10, 200, 260, 300}, {used, used, used, free}},
        {"full", 400 * kMB, 0, {1, 90, 200, 359}, {used, used, used, used}},
        {"empty", 400 * kMB, 400 * kMB, {1, 90, 200, 359}, {free, free, free, free}},
        {"under a megabyte", 512 * 1024, 256 * 1024, {45, 135, 225, 315}, {used, used, free, free}},
        {"nearly full", 4000 * kMB, kMB, {1, 90, 200, 359}, {used, used, used, used}},
    };
    for (const auto& c : cases) {
        FixedDriveInfo info(c.capacity, c.freeBytes);
        // Draw paints nothing until a path is set, so this has to come first even though the
        // numbers are given.
        info.SetPath(L"E:\\");
        Canvas canvas(200, 80);
        info.Draw(canvas.dc(), canvas.rect());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(PieColourAt(canvas, c.angles[i]), c.colours[i]) << c.name << " at " << c.angles[i];
        // This corner is about 61 pixels from the centre, well outside the pie, so it must show
        // the background.
        EXPECT_EQ(canvas.At(2, 2), driveinfo::kBackground) << c.name;
    }
}

TEST(DriveInfo, NothingIsDrawnWithoutAPathAndOnlyBackgroundWithoutCapacity)
{
    FixedDriveInfo info(400 * kMB, 100 * kMB);
    Canvas blank(200, 80);
    info.Draw(blank.dc(), blank.rect());
    // Still the canvas's own white: without a path not even the background is painted.
    EXPECT_EQ(blank.At(50, 40), RGB(255, 255, 255));

    FixedDriveInfo none(0, 0);
    none.SetPath(L"E:\\VIDEO");
    Canvas canvas(200, 80);
    none.Draw(canvas.dc(), canvas.rect());
    // The pie's centre shows plain background, which proves that the control did paint but drew no
    // slice.
    EXPECT_EQ(canvas.At(50, 40), driveinfo::kBackground);
    EXPECT_EQ(canvas.At(103, 30), driveinfo::kBackground) << "no legend box";

    // Asks the layout directly with zero capacity, so the missing slices are not just a matter of
    // drawing.
    const driveinfo::Pie pie = driveinfo::LayOutPie({0, 0, 200, 80}, 0, 0, 0);
    EXPECT_TRUE(pie.slices.empty());
}

TEST(DriveInfo, LegendBoxesSitBesideTheUsedAndFreeLines)
{
    FixedDriveInfo info(400 * kMB, 100 * kMB);
    info.SetPath(L"E:\\");
    Canvas canvas(200, 80);
    info.Draw(canvas.dc(), canvas.rect());
    // x = 5 + (195 - 5) / 2 = 100.
    EXPECT_EQ(canvas.At(103, 30), driveinfo::kUsedColour);
    EXPECT_EQ(canvas.At(103, 49), driveinfo::kFreeColour);
}

// On the test prefix's console drive the control reads the numbers of the
// host's file system that holds the drive's folder. They are written for the
// host, where check_drive_numbers.py compares them with `stat -f`.
TEST(DriveInfo, OnTheConsoleDriveReadsItsHostFileSystem)
{
    const char* folder = getenv("MOVALTO_CONSOLE_DRIVE");
    const char* numbers = getenv("MOVALTO_DRIVE_NUMBERS");
    // Both variables come from the test runner, so starting the program by hand fails here with a
    // hint.
    ASSERT_TRUE(folder != nullptr && numbers != nullptr) << "run through tests/wine-run and ctest";
    CDriveInfo info;
    info.SetPath(L"E:\\");
    ASSERT_GT(info.GetCapacity(), 0u) << "drive E: was not read";
    // Only capacity and free are written to the file below; this check ties the used count to
    // them.
    EXPECT_EQ(info.GetUsed() + info.GetFree(), info.GetCapacity());
    FILE* file = fopen(numbers, "w");
    ASSERT_NE(file, nullptr);
    // One line of folder, capacity and free space, both in bytes and parted by bars.
    fprintf(file, "%s|%llu|%llu\n", folder, static_cast<unsigned long long>(info.GetCapacity()),
            static_cast<unsigned long long>(info.GetFree()));
    fclose(file);
}
