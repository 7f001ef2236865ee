// The browse-folder edit: its "..." button in the non-client area, the
// press/track/release sequence, the accelerator, and the default drop
// operation that opens the folder picker.
#include "oxctl/edit/OXBrowseDirEdit.h"
#include "oxctl/edit/OXEditResource.h"
#include "oxctl/edit/tests/OxTestHost.h"

#include <gtest/gtest.h>

namespace {

using oxtest::TestHost;

const UINT kEditId = 601;

// The application replaces the drop operation; so does the test, counting.
class CountingBrowseEdit : public COXBaseBrowseDirEdit<COXEdit> {
public:
    CountingBrowseEdit() : COXBaseBrowseDirEdit<COXEdit>(IDS_OX_BROWSEDIRCAPTION) {}
    int drops = 0;
    void OnDropButton() override { ++drops; }
    int ButtonWidth() const { return m_nButtonWidth; }
};

// Sets the thread's key state of some keys for the scope (GetKeyState reads it).
class KeyState {
public:
    KeyState(std::initializer_list<int> down)
    {
        ::GetKeyboardState(m_saved);
        BYTE state[256];
        std::memcpy(state, m_saved, sizeof(state));
        for (int vk : down)
            state[vk] |= 0x80;
        ::SetKeyboardState(state);
    }
    ~KeyState() { ::SetKeyboardState(m_saved); }

private:
    BYTE m_saved[256];
};

LPARAM ScreenPoint(CPoint point)
{
    return MAKELPARAM(point.x, point.y);
}

struct Fixture {
    TestHost host;
    CountingBrowseEdit edit;
    HWND raw = nullptr;

    bool Make()
    {
        if (!host.Open())
            return false;
        raw = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"C:\\", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 220,
                                24, host.m_hWnd, reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
        return raw != nullptr && edit.SubclassWindow(raw);
    }
    // The middle of the button, in screen coordinates.
    CPoint ButtonCentre() const
    {
        CRect button = edit.GetButtonRect();
        edit.ClientToScreen(&button);
        return button.CenterPoint();
    }
};

TEST(OXBrowseDirEditWindow, ShowsItsButtonBesideTheText)
{
    Fixture f;
    ASSERT_TRUE(f.Make());
    EXPECT_STREQ(L"Browse for directory", f.edit.GetCaption());
    CRect before;
    f.edit.GetClientRect(&before);
    // The frame change waits for the next message.
    f.edit.SendMessage(WM_NULL);
    CRect client;
    f.edit.GetClientRect(&client);
    CRect window;
    f.edit.GetWindowRect(&window);
    EXPECT_EQ(220, window.Width());  // the control keeps its size
    EXPECT_EQ(before.Width() - f.edit.ButtonWidth(), client.Width());

    const CRect button = f.edit.GetButtonRect();
    EXPECT_EQ(client.right, button.left);
    EXPECT_EQ(f.edit.ButtonWidth(), button.Width());
    EXPECT_EQ(HTBORDER, f.edit.SendMessage(WM_NCHITTEST, 0, ScreenPoint(f.ButtonCentre())));
    CPoint inside(5, 5);
    f.edit.ClientToScreen(&inside);
    EXPECT_EQ(HTCLIENT, f.edit.SendMessage(WM_NCHITTEST, 0, ScreenPoint(inside)));
    EXPECT_STREQ(L"C:\\", f.edit.GetPath());
}

TEST(OXBrowseDirEditWindow, ClickOnTheButtonRunsTheDropOperationOnce)
{
    Fixture f;
    ASSERT_TRUE(f.Make());
    f.edit.SendMessage(WM_NULL);
    const LPARAM at = ScreenPoint(f.ButtonCentre());
    f.edit.SendMessage(WM_NCLBUTTONDOWN, HTBORDER, at);
    EXPECT_TRUE(f.edit.IsButtonDrawnPressed());
    f.edit.SendMessage(WM_NCLBUTTONUP, HTBORDER, at);
    EXPECT_EQ(1, f.edit.drops);
    EXPECT_FALSE(f.edit.IsButtonPressed());
    // A release without a press does nothing.
    f.edit.SendMessage(WM_NCLBUTTONUP, HTBORDER, at);
    EXPECT_EQ(1, f.edit.drops);
}

TEST(OXBrowseDirEditWindow, TracksThePressedButtonWithItsTimer)
{
    Fixture f;
    ASSERT_TRUE(f.Make());
    f.edit.SendMessage(WM_NULL);
    const CPoint centre = f.ButtonCentre();
    f.edit.SendMessage(WM_NCLBUTTONDOWN, HTBORDER, ScreenPoint(centre));
    ASSERT_TRUE(f.edit.IsButtonPressed());
    {
        KeyState held({VK_LBUTTON});
        // Off the button: drawn raised, still tracking.
        CRect host;
        f.host.GetWindowRect(&host);
        ::SetCursorPos(host.right - 5, host.bottom - 5);
        f.edit.SendMessage(WM_TIMER, OX_DROPEDIT_TRACK_TIMER);
        EXPECT_TRUE(f.edit.IsButtonPressed());
        EXPECT_FALSE(f.edit.IsButtonDrawnPressed());
        // Back over it: drawn pressed again.
        ::SetCursorPos(centre.x, centre.y);
        f.edit.SendMessage(WM_TIMER, OX_DROPEDIT_TRACK_TIMER);
        EXPECT_TRUE(f.edit.IsButtonDrawnPressed());
    }
    // Released where the control did not see it: tracking ends, no drop.
    f.edit.SendMessage(WM_TIMER, OX_DROPEDIT_TRACK_TIMER);
    EXPECT_FALSE(f.edit.IsButtonPressed());
    EXPECT_EQ(0, f.edit.drops);
}

TEST(OXBrowseDirEditWindow, AltEnterRunsTheDropOperation)
{
    Fixture f;
    ASSERT_TRUE(f.Make());
    f.edit.SetFocus();
    f.edit.SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(0, f.edit.drops);  // Enter alone
    {
        KeyState alt({VK_MENU});
        f.edit.SendMessage(WM_SYSKEYDOWN, VK_RETURN, 1 | (1 << 29));
        EXPECT_EQ(1, f.edit.drops);
    }
    {
        KeyState controlAlt({VK_MENU, VK_CONTROL});  // extra modifiers are not refused
        f.edit.SendMessage(WM_SYSKEYDOWN, VK_RETURN, 1 | (1 << 29));
        EXPECT_EQ(2, f.edit.drops);
    }
    // Read-only or disabled: neither key nor click.
    f.edit.SendMessage(EM_SETREADONLY, TRUE);
    {
        KeyState alt({VK_MENU});
        f.edit.SendMessage(WM_SYSKEYDOWN, VK_RETURN, 1 | (1 << 29));
    }
    const LPARAM at = ScreenPoint(f.ButtonCentre());
    f.edit.SendMessage(WM_NCLBUTTONDOWN, HTBORDER, at);
    f.edit.SendMessage(WM_NCLBUTTONUP, HTBORDER, at);
    EXPECT_EQ(2, f.edit.drops);
}

TEST(OXBrowseDirEditWindow, CancellingThePickerKeepsThePath)
{
    oxtest::SandboxApp app(L"MovaltoOxEditTests\\Picker1");
    TestHost host;
    ASSERT_TRUE(host.Open());
    COXBaseBrowseDirEdit<COXEdit> edit(IDS_OX_BROWSEDIRCAPTION);
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 230, 34), &host, kEditId));
    edit.SetPath(L"C:\\windows");
    CString caption;
    {
        oxtest::DialogDriver driver([&](HWND picker) {
            wchar_t text[128] = L"";
            ::GetWindowTextW(picker, text, 128);
            caption = text;
            ::PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        edit.OnDropButton();
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_STREQ(L"Browse for directory [ Root Folder - Desktop ]", caption);
    EXPECT_STREQ(L"C:\\windows", edit.GetPath());
    EXPECT_EQ(edit.m_hWnd, ::GetFocus());
    EXPECT_FALSE(edit.IsPickerOpen());
}

}  // namespace
