// The taskbar notifier as a real window: shown from a worker thread, its path
// out of the screen edge and back, its cut-out skin on the screen, hovering
// and clicking.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "app/TaskbarNotifier.h"
#include "app/tests/AppTestSupport.h"
#include "resources/resource.h"
#include "tests/support/input.h"
#include "tests/support/pump.h"

namespace {

const COLORREF kBackdrop = RGB(30, 160, 60);
const COLORREF kNormalText = 0xC80000;
const COLORREF kHoverText = 0xC8;

// Every place the popup is moved to, as its window rectangle right after the move.
struct MoveRecorder {
    static MoveRecorder* s_current;
    HWND watched = nullptr;
    std::vector<RECT> moves;
    HHOOK hook = nullptr;

    explicit MoveRecorder(HWND window) : watched(window)
    {
        s_current = this;
        hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &Hook, nullptr, GetCurrentThreadId());
    }
    ~MoveRecorder()
    {
        UnhookWindowsHookEx(hook);
        s_current = nullptr;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPRETSTRUCT* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && s_current != nullptr && message->hwnd == s_current->watched &&
            message->message == WM_WINDOWPOSCHANGED && IsWindowVisible(message->hwnd)) {
            RECT rect{};
            GetWindowRect(message->hwnd, &rect);
            s_current->moves.push_back(rect);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};
MoveRecorder* MoveRecorder::s_current = nullptr;

// A plain window of one colour that lies behind the popup's place.
class Backdrop {
public:
    explicit Backdrop(const RECT& rect)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = m_brush = CreateSolidBrush(kBackdrop);
        wc.lpszClassName = L"MovaltoNotifierBackdrop";
        RegisterClassW(&wc);
        m_window =
            CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, rect.left, rect.top,
                            rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, wc.hInstance, nullptr);
        UpdateWindow(m_window);
    }
    ~Backdrop()
    {
        DestroyWindow(m_window);
        UnregisterClassW(L"MovaltoNotifierBackdrop", GetModuleHandleW(nullptr));
        DeleteObject(m_brush);
    }
    HWND Window() const { return m_window; }

private:
    HWND m_window = nullptr;
    HBRUSH m_brush = nullptr;
};

// What the screen shows of the rectangle, top-down, as COLORREFs.
std::vector<COLORREF> GrabScreen(const RECT& rect)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    std::vector<COLORREF> pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        GdiFlush();
        const DWORD* p = static_cast<const DWORD*>(bits);
        for (int i = 0; i < width * height; ++i)
            pixels.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The longest horizontal run of exactly this colour.
int LongestRun(const std::vector<COLORREF>& pixels, int width, COLORREF colour)
{
    int longest = 0;
    for (size_t row = 0; row + width <= pixels.size(); row += width) {
        int run = 0;
        for (int x = 0; x < width; ++x) {
            run = pixels[row + x] == colour ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

RECT WorkArea()
{
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

class TaskbarNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(notifier.Create(&parent));
        ASSERT_TRUE(notifier.SetSkin(IDB_NOTIFIER_SKIN, 0, 0, 200));
        notifier.SetTextFont(L"Tahoma", 90, 0, 4);
        notifier.SetTextColors(kNormalText, kHoverText);
        const RECT text = {30, 10, notifier.GetSkinWidth() - 10, notifier.GetSkinHeight() - 25};
        notifier.SetTextRect(text);
    }

    // Show as the update check does: from another thread.
    void ShowFromWorker(const wchar_t* text, UINT appear, UINT stay, UINT disappear)
    {
        bool accepted = false;
        std::thread worker([&] { accepted = notifier.Show(text, appear, stay, disappear); });
        worker.join();
        EXPECT_TRUE(accepted);
    }

    apptest::RecordingHost parent{{WM_NOTIFIER_CLICK}, 40, 40, 300, 200};
    CTaskbarNotifier notifier;
};

TEST_F(TaskbarNotifierTest, SlidesOutOfTheBottomEdgeStaysAndSlidesBack)
{
    // Xvfb has no taskbar: the work area is the screen, and the popup comes
    // from the bottom edge at the right.
    const RECT work = WorkArea();
    ASSERT_EQ(240, notifier.GetSkinWidth());
    ASSERT_EQ(100, notifier.GetSkinHeight());
    const int x = work.right - 240;
    const int shownTop = work.bottom - 100;

    MoveRecorder recorder(notifier.GetSafeHwnd());
    ShowFromWorker(L"Sliding", 200, 300, 200);
    bool appeared = false;
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] {
            appeared = appeared || notifier.GetState() != CTaskbarNotifier::kHidden;
            return appeared && notifier.GetState() == CTaskbarNotifier::kHidden;
        },
        30000));
    EXPECT_FALSE(IsWindowVisible(notifier.GetSafeHwnd()));

    // The path: up two pixels a step to its place, then down two a step to
    // the edge, always at the same x and with the skin's size.
    std::vector<int> tops;
    for (const RECT& r : recorder.moves) {
        if (r.right - r.left == 0)
            continue;  // hidden away at 0, 0
        EXPECT_EQ(x, r.left);
        EXPECT_EQ(240, r.right - r.left);
        EXPECT_EQ(100, r.bottom - r.top);
        if (tops.empty() || tops.back() != r.top)
            tops.push_back(r.top);
    }
    std::vector<int> expected;
    for (int y = work.bottom - 2; y >= shownTop; y -= 2)
        expected.push_back(y);
    for (int y = shownTop + 2; y <= work.bottom; y += 2)
        expected.push_back(y);
    EXPECT_EQ(expected, tops);
}

TEST_F(TaskbarNotifierTest, SkinCutOutHoverAndClick)
{
    const RECT work = WorkArea();
    const RECT shown = {work.right - 240, work.bottom - 100, work.right, work.bottom};
    Backdrop backdrop(shown);
    testsupport::PumpPending();

    ShowFromWorker(L"The latest copy version 4.1.6 is now available.", 100, 600000, 100);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return notifier.GetState() == CTaskbarNotifier::kStaying; }, 30000));
    RECT placed{};
    GetWindowRect(notifier.GetSafeHwnd(), &placed);
    ASSERT_TRUE(EqualRect(&placed, &shown));
    EXPECT_EQ(L"The latest copy version 4.1.6 is now available.", std::wstring(notifier.GetText()));
    testsupport::PumpPending();

    // The skin's key-coloured pixels show the backdrop; the others show the
    // skin, outside the text's rectangle (its text is checked below).
    CBitmap skin;
    ASSERT_TRUE(skin.LoadBitmap(IDB_NOTIFIER_SKIN));
    std::vector<BYTE> bgr(240 * 100 * 3);
    ASSERT_TRUE(ReadBitmapPixels24(skin, 240, 100, bgr.data()));
    // The cut-out reaches the screen a moment after the window shows, once
    // what it uncovers is drawn again: on a loaded machine that can lag.
    auto keyShowsBackdrop = [&] {
        const std::vector<COLORREF> now = GrabScreen(shown);
        for (size_t i = 0; i < now.size(); ++i) {
            const BYTE* p = &bgr[i * 3];
            if (RGB(p[2], p[1], p[0]) == RGB(0, 0, 200) && now[i] != kBackdrop)
                return false;
        }
        return true;
    };
    testsupport::PumpUntil(keyShowsBackdrop, 10000);
    std::vector<COLORREF> screen = GrabScreen(shown);
    ASSERT_EQ(240u * 100u, screen.size());
    int keyPixels = 0;
    int wrong = 0;
    for (int y = 0; y < 100; ++y) {
        for (int xx = 0; xx < 240; ++xx) {
            const BYTE* p = &bgr[(y * 240 + xx) * 3];
            const COLORREF skinColour = RGB(p[2], p[1], p[0]);
            const bool inText = xx >= 30 && xx < 230 && y >= 10 && y < 75;
            COLORREF expected;
            if (skinColour == RGB(0, 0, 200)) {
                expected = kBackdrop;
                ++keyPixels;
            } else if (!inText) {
                expected = skinColour;
            } else {
                continue;
            }
            if (screen[y * 240 + xx] != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << xx << "," << y << ": " << std::hex << screen[y * 240 + xx]
                              << " instead of " << expected;
        }
    }
    EXPECT_GT(keyPixels, 0) << "the skin has no see-through pixels";
    EXPECT_EQ(0, wrong);

    // The text's rectangle: the text in its normal colour, not underlined.
    const RECT textOnScreen = {shown.left + 30, shown.top + 10, shown.left + 230, shown.top + 75};
    std::vector<COLORREF> text = GrabScreen(textOnScreen);
    EXPECT_LT(LongestRun(text, 200, kNormalText), 40);
    EXPECT_EQ(0, LongestRun(text, 200, kHoverText));

    // Hovering: the hand cursor, and the text underlined in the hover colour.
    testsupport::ActivateForTest(notifier.GetSafeHwnd());
    testsupport::SendMouseMoveInput(shown.left + 120, shown.top + 50);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return notifier.IsPointerOver(); }, 10000));
    testsupport::PumpPending();
    EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), GetCursor());
    text = GrabScreen(textOnScreen);
    EXPECT_GE(LongestRun(text, 200, kHoverText), 100) << "no underline";

    // A click tells the parent.
    testsupport::SendClickInput(shown.left + 120, shown.top + 50);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return parent.Count(WM_NOTIFIER_CLICK) > 0; }, 10000));
    ASSERT_EQ(1u, parent.Count(WM_NOTIFIER_CLICK));
    EXPECT_EQ(0u, parent.Received(WM_NOTIFIER_CLICK)[0].wParam);
    EXPECT_EQ(0, parent.Received(WM_NOTIFIER_CLICK)[0].lParam);

    // Leaving takes the underline away again.
    testsupport::SendMouseMoveInput(shown.left - 200, shown.top - 200);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !notifier.IsPointerOver(); }, 10000));
    notifier.Hide();
    EXPECT_FALSE(IsWindowVisible(notifier.GetSafeHwnd()));
}

TEST_F(TaskbarNotifierTest, ASecondShowWhileShownTakesTheNewTextAndStaysAgain)
{
    const RECT work = WorkArea();
    const int shownTop = work.bottom - 100;

    // While it stays: the new text, the same place, and it still goes in the end.
    ShowFromWorker(L"First", 100, 1500, 100);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return notifier.GetState() == CTaskbarNotifier::kStaying; }, 30000));
    ShowFromWorker(L"Second", 100, 1500, 100);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return notifier.GetText() == L"Second"; }, 10000));
    RECT rect{};
    GetWindowRect(notifier.GetSafeHwnd(), &rect);
    EXPECT_EQ(shownTop, rect.top);
    wchar_t title[64] = L"";
    GetWindowTextW(notifier.GetSafeHwnd(), title, 64);
    EXPECT_STREQ(L"Second", title);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return notifier.GetState() == CTaskbarNotifier::kHidden; }, 30000));

    // While it slides back (slowly here): back to its place, staying again.
    ShowFromWorker(L"Third", 100, 100, 20000);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return notifier.GetState() == CTaskbarNotifier::kDisappearing; }, 30000));
    ShowFromWorker(L"Fourth", 100, 600000, 20000);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return notifier.GetText() == L"Fourth"; }, 10000));
    GetWindowRect(notifier.GetSafeHwnd(), &rect);
    EXPECT_EQ(shownTop, rect.top);
    EXPECT_EQ(CTaskbarNotifier::kStaying, notifier.GetState());
    notifier.Hide();
}

TEST(TaskbarNotifier, WithoutASkinNothingIsShown)
{
    apptest::RecordingHost parent{{}, 40, 40, 300, 200};
    CTaskbarNotifier notifier;
    ASSERT_TRUE(notifier.Create(&parent));
    EXPECT_FALSE(notifier.SetSkin(60000, 0, 0, 200));  // no such bitmap
    EXPECT_FALSE(notifier.Show(L"text", 500, 3000, 500));
    bool accepted = true;
    std::thread worker([&] { accepted = notifier.Show(L"text", 500, 3000, 500); });
    worker.join();
    EXPECT_FALSE(accepted);
    testsupport::PumpPending();
    EXPECT_EQ(CTaskbarNotifier::kHidden, notifier.GetState());
    EXPECT_FALSE(IsWindowVisible(notifier.GetSafeHwnd()));
}

TEST(TaskbarNotifier, PlacementFollowsTheTaskbarEdge)
{
    struct Case {
        RECT work;
        int edge, startX, startY;
    } cases[] = {
        {{0, 0, 1280, 994}, 4, 1040, 994},    // taskbar at the bottom
        {{0, 30, 1280, 1024}, 1, 1040, -70},  // at the top
        {{0, 0, 1220, 1024}, 3, 1220, 924},   // on the right
        {{60, 0, 1280, 1024}, 2, -180, 924},  // on the left
    };
    for (const Case& c : cases) {
        const NotifierPlacement p = ComputeNotifierPlacement(c.work, 1280, 1024, 240, 100, 2, 500, 500);
        EXPECT_EQ(c.edge, p.nEdge);
        EXPECT_EQ(c.startX, p.nStartX) << c.edge;
        EXPECT_EQ(c.startY, p.nStartY) << c.edge;
        // 500 ms over 50 steps of a height, or 120 steps of a width.
        EXPECT_EQ(c.edge == 1 || c.edge == 4 ? 10u : 4u, p.nAppearStep) << c.edge;
    }
}

TEST(TaskbarNotifier, RegionLeavesOutTheKeyColourAndColumnsPastAMultipleOfFour)
{
    // 6 x 2: a key pixel at 1, 0; columns 4 and 5 fall outside the region.
    const DWORD key = 0x0000C8;  // blue 200 in a 32-bit DIB (0x00RRGGBB)
    DWORD pixels[12] = {0xFFFFFF, key,      0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                        0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    HBITMAP bitmap = CreateBitmap(6, 2, 1, 32, pixels);
    ASSERT_NE(nullptr, bitmap);
    HRGN region = CTaskbarNotifier::MakeRegionFromBitmap(bitmap, 0, 0, 200);
    ASSERT_NE(nullptr, region);
    EXPECT_TRUE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, 1, 0));
    EXPECT_TRUE(PtInRegion(region, 3, 1));
    EXPECT_FALSE(PtInRegion(region, 4, 0));
    EXPECT_FALSE(PtInRegion(region, 0, 2));
    DeleteObject(region);
    DeleteObject(bitmap);
}

}  // namespace
