// Choosing the output profile in the real program as a user does: a click on
// the picker opens its popup, the keys move to a category, a click on one of
// its profiles makes it the current profile, the first of the recent ones,
// and what the program keeps in Settings.ini.
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// The picker, and the popup's category and profile lists.
const int kPicker = 1250;
const int kCategories = 1259;
const int kProfiles = 1260;
// The shipped categories as the popup lists them: the recent profiles first,
// then by id; the handheld console's is the second. Its first profile (in id
// order) is id 0. The program starts on another one (id 11, of the DVD
// category, which the popup shows without scrolling) for the test.
const int kConsolesRow = 1;
const wchar_t kFirstConsoleProfile[] = L"PSP MPEG-4 Video (*.mp4)";
const wchar_t kFirstConsoleProfileId[] = L"0";
// A category item is 22 pixels high.
const int kCategoryItemHeight = 22;

// The popup: a top-level window of the program that holds the category list.
HWND FindPopup(DWORD pid)
{
    for (HWND h : TopLevelWindows(pid))
        if (GetDlgItem(h, kCategories) != nullptr)
            return h;
    return nullptr;
}

class ProfilePicker : public ProgramTest {
protected:
    void SetUp() override
    {
        folder = MakeProgramFolder(L"profile_pick");
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(WriteTextFile(folder + L"Settings.ini", L"[Output Setting]\r\nProfiles Index=11\r\n", true));
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        picker = GetDlgItem(main, kPicker);
        ASSERT_NE(picker, nullptr);
    }

    HWND picker = nullptr;
};

}  // namespace

TEST_F(ProfilePicker, AConsoleProfileChosenInThePopupBecomesCurrentAndFirstOfTheRecentOnes)
{
    const std::wstring before = WindowText(picker);
    ASSERT_NE(before, kFirstConsoleProfile);
    ASSERT_TRUE(BringToFront(main));

    MouseClickAt(CentreOf(picker));
    HWND popup = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (popup = FindPopup(app.Id())) != nullptr && IsWindowVisible(popup); }, 10000))
        << "the popup did not open";
    HWND categories = GetDlgItem(popup, kCategories);
    HWND profiles = GetDlgItem(popup, kProfiles);
    ASSERT_NE(profiles, nullptr);
    RECT pickerRect, popupRect;
    GetWindowRect(picker, &pickerRect);
    GetWindowRect(popup, &popupRect);
    EXPECT_LE(popupRect.bottom, pickerRect.top) << "the popup does not open above the picker";

    // A click on the first category (the recent profiles), then the keys down
    // to the consoles; the pointer rests outside the popup meanwhile, so that
    // hovering chooses nothing.
    MouseClickAt(ScreenPoint(categories, 60, kCategoryItemHeight / 2));
    MouseMoveTo(ScreenPoint(main, 10, 10));
    ASSERT_TRUE(IsWindowVisible(popup)) << "the popup closed on a click in it";
    for (int i = 0; i < kConsolesRow; ++i)
        KeyPress(VK_DOWN);
    SaveScreenshot(popup, ShotFolder() + L"profile_popup_consoles.png");

    // The first console profile, with the mouse.
    MouseClickAt(ScreenPoint(profiles, 120, 20));
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(popup); }, 10000)) << "the popup stayed open";
    ASSERT_TRUE(WaitFor([&] { return WindowText(picker) == kFirstConsoleProfile; }, 5000))
        << "the picker shows " << Narrow(WindowText(picker));
    SaveScreenshot(main, ShotFolder() + L"profile_chosen.png");

    // A second opening shows the popup again; a click on the picker closes it.
    MouseClickAt(CentreOf(picker));
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(popup) != FALSE; }, 10000)) << "the popup did not reopen";
    MouseClickAt(CentreOf(picker));
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(popup); }, 10000)) << "a second click did not close it";
    EXPECT_EQ(WindowText(picker), kFirstConsoleProfile);

    ASSERT_NO_FATAL_FAILURE(CloseProgram());
    EXPECT_EQ(SettingsValue(L"Output Setting", L"Profiles Index"), kFirstConsoleProfileId);
    EXPECT_EQ(SettingsValue(L"RecentProfile", L"00"), kFirstConsoleProfileId);
}

namespace {
// Whether `top` is drawn over `other`: the top-level windows come in z-order.
bool IsAbove(HWND top, HWND other)
{
    for (HWND h = GetWindow(top, GW_HWNDNEXT); h != nullptr; h = GetWindow(h, GW_HWNDNEXT))
        if (h == other)
            return true;
    return false;
}
}  // namespace

// Choosing the DVD profile opens the output settings.
TEST_F(ProfilePicker, TheDvdProfileOpensTheSettingsDialogOverTheMainWindow)
{
    ASSERT_TRUE(BringToFront(main));
    MouseClickAt(CentreOf(picker));
    HWND popup = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (popup = FindPopup(app.Id())) != nullptr && IsWindowVisible(popup); }, 10000));
    MouseClickAt(ScreenPoint(GetDlgItem(popup, kProfiles), 120, 20));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = FindDialogWith(app.Id(), main, 1083)) != nullptr; }, 30000))
        << Narrow(WindowText(picker));
    // The dialog reads the disc with a loading box over the main window: once
    // the speeds are listed the box is gone, and the main window stays held
    // under its dialog.
    ASSERT_TRUE(WaitFor([&] { return SendDlgItemMessageW(dialog, 1020, CB_GETCOUNT, 0, 0) > 0; }, 30000));
    EXPECT_TRUE(IsAbove(dialog, main));
    EXPECT_FALSE(IsWindowEnabled(main));
    PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 30000)) << "the dialog stayed open";
    EXPECT_TRUE(IsWindowEnabled(main));
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

namespace {
// The picker's face a little inside its left edge: blue while it shows its
// popup open, white once closed.
bool PickerLooksOpen(HWND picker)
{
    RECT rc{};
    GetWindowRect(picker, &rc);
    const RECT spot = {rc.left + 2, rc.top + 2, rc.left + 3, rc.top + 3};
    const std::vector<DWORD> pixel = CaptureScreenPixels(spot);
    if (pixel.empty())
        return false;
    const int r = (pixel[0] >> 16) & 0xFF, g = (pixel[0] >> 8) & 0xFF, b = pixel[0] & 0xFF;
    return std::abs(r - 0x8C) < 24 && std::abs(g - 0xB4) < 24 && std::abs(b - 0xD2) < 24;
}

// A point of the main window that no control covers (the dialog's own face).
bool BlankSpotOf(HWND main, POINT* at)
{
    RECT client{};
    GetClientRect(main, &client);
    for (int y = client.bottom - 4; y > client.bottom / 2; y -= 6) {
        for (int x = 4; x < client.right / 2; x += 6) {
            const POINT p{x, y};
            if (ChildWindowFromPointEx(main, p, CWP_SKIPINVISIBLE) == main) {
                *at = p;
                ClientToScreen(main, at);
                return true;
            }
        }
    }
    return false;
}

// A point of the bare desktop: the desktop window itself, not a window of
// another program there (one of a program that is busy would take the click
// and tell nobody for a while).
bool DesktopSpot(POINT* at)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    for (int y = height - 4; y > 0; y -= std::max(1, height / 8)) {
        for (int x : {4, width - 4, width / 2}) {
            const POINT p{x, y};
            if (WindowFromPoint(p) == GetDesktopWindow()) {
                *at = p;
                return true;
            }
        }
    }
    return false;
}

// The class and process of the window at a point, for a failure's message.
std::string WindowAt(POINT p)
{
    HWND h = WindowFromPoint(p);
    wchar_t cls[128] = L"";
    GetClassNameW(h, cls, 128);
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    return Narrow(cls) + " of process " + std::to_string(owner);
}
}  // namespace

// A click outside the open popup closes it, on the main window as on the
// desktop: no part of it stays behind the main window, the picker shows
// itself closed, and the profile is the one it was.
TEST_F(ProfilePicker, AClickOutsideThePopupOnTheMainWindowOrTheDesktopClosesIt)
{
    const std::wstring before = WindowText(picker);
    POINT onMain{}, onDesktop{};
    ASSERT_TRUE(BlankSpotOf(main, &onMain)) << "the main window has no spot without a control";
    ASSERT_TRUE(DesktopSpot(&onDesktop)) << "windows cover the whole screen";
    const struct {
        const wchar_t* name;
        POINT at;
    } places[] = {{L"main_window", onMain}, {L"desktop", onDesktop}};
    for (const auto& place : places) {
        SCOPED_TRACE(Narrow(place.name));
        ASSERT_TRUE(BringToFront(main));
        MouseClickAt(CentreOf(picker));
        HWND popup = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (popup = FindPopup(app.Id())) != nullptr && IsWindowVisible(popup); }, 10000))
            << "the popup did not open";
        EXPECT_TRUE(WaitFor([&] { return PickerLooksOpen(picker); }, 10000)) << "the picker does not look open";
        MouseClickAt(place.at);
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(popup); }, 30000))
            << "the popup stayed open after a click on " << WindowAt(place.at);
        EXPECT_TRUE(WaitFor([&] { return !PickerLooksOpen(picker); }, 30000)) << "the picker stays pressed";
        SaveScreenshot(main, ShotFolder() + L"profile_popup_closed_by_" + place.name + L".png");
    }
    EXPECT_EQ(WindowText(picker), before);
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}
