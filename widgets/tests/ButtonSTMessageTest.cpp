// The bitmap button's messages: hover tracking, clicks, styles, focus,
// tooltip, cursor and its drop-down menu.
#include <gtest/gtest.h>

#include "widgets/tests/ButtonProbe.h"
#include "widgets/tests/Fixtures.h"
#include "widgets/tests/ShellFake.h"

TEST(ButtonSTMessages, HoverTracking)
{
    Host& host = TestHost();
    ButtonProbe button;
    ASSERT_TRUE(button.Make(host, 201, RECT{10, 10, 70, 40}));
    // The real pointer stays off the host: only the test's moves count.
    ParkCursor();

    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(button.m_mouseOver);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return host.m_mouseMoves == 1; }, 2000));

    button.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(button.m_mouseOver);

    // A drag that enters the button: no highlight, nothing posted.
    host.m_mouseMoves = 0;
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, 6));
    testsupport::PumpPending();
    EXPECT_FALSE(button.m_mouseOver);
    EXPECT_EQ(host.m_mouseMoves, 0);
    // Released and moved again: highlighted.
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
    EXPECT_TRUE(button.m_mouseOver);

    // A move whose point is not on the button ends the highlight.
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-5, -5));
    EXPECT_FALSE(button.m_mouseOver);

    // Focus loss and cancel mode end it too.
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    button.SetFocus();
    host.SetFocus();
    EXPECT_FALSE(button.m_mouseOver);
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    button.SendMessage(WM_CANCELMODE);
    EXPECT_FALSE(button.m_mouseOver);

    // A button that is not flat never highlights, but still tells its parent.
    button.m_flat = FALSE;
    host.m_mouseMoves = 0;
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(button.m_mouseOver);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return host.m_mouseMoves == 1; }, 2000));
}

TEST(ButtonSTMessages, TwoQuickClicksAreTwoClicks)
{
    Host& host = TestHost();
    ButtonProbe button;
    ASSERT_TRUE(button.Make(host, 202, RECT{10, 10, 70, 40}));
    button.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    button.PostMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    button.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(PumpFramework([&] { return host.m_clicked.size() == 2; }));
    EXPECT_EQ(host.m_clicked[0], 202u) << "the parent's own handler runs too";
    EXPECT_EQ(::GetFocus(), button.m_hWnd) << "a click takes the focus";
}

TEST(ButtonSTMessages, CheckBoxModeToggles)
{
    Host& host = TestHost();
    ButtonProbe button;
    ASSERT_TRUE(button.Make(host, 203, RECT{10, 10, 70, 40}));
    // Outside check-box mode the check messages change nothing.
    button.SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), 0);

    button.m_checkBox = TRUE;
    button.SendMessage(BM_CLICK);
    testsupport::PumpPending();
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), 1);
    EXPECT_EQ(host.m_clicked.size(), 1u);
    button.SendMessage(BM_CLICK);
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), 0);

    const struct {
        WPARAM value;
        LRESULT checked;
    } cases[] = {{BST_CHECKED, 1}, {BST_UNCHECKED, 0}, {BST_INDETERMINATE, 1}, {5, 0}};
    for (const auto& k : cases) {
        EXPECT_EQ(button.SendMessage(BM_SETCHECK, k.value), 0);
        EXPECT_EQ(button.SendMessage(BM_GETCHECK), k.checked) << k.value;
    }
}

TEST(ButtonSTMessages, SetStyleKeepsBitmapButtonsOwnerDrawn)
{
    Host& host = TestHost();
    ButtonProbe bitmaps, icons;
    ASSERT_TRUE(bitmaps.Make(host, 204, RECT{10, 10, 70, 40}));
    ASSERT_TRUE(icons.Make(host, 205, RECT{80, 10, 140, 40}));
    ASSERT_EQ(bitmaps.SetBitmapResources(IDB_STATE_OVER, kKey, IDB_STATE_NORMAL, kKey, IDB_STATE_PRESSED, kKey), 0);
    ASSERT_EQ(icons.SetIconResources(IDI_ORANGE), 0);

    bitmaps.SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_TRUE(bitmaps.m_defaultButton);
    EXPECT_EQ(bitmaps.GetStyle() & 0x1F, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_EQ(bitmaps.SendMessage(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON), DLGC_DEFPUSHBUTTON);
    bitmaps.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_FALSE(bitmaps.m_defaultButton);
    EXPECT_EQ(bitmaps.SendMessage(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON), DLGC_UNDEFPUSHBUTTON);

    // An icon button: the state changes, the message goes no further.
    const DWORD style = icons.GetStyle();
    EXPECT_EQ(icons.SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE), BS_DEFPUSHBUTTON);
    EXPECT_TRUE(icons.m_defaultButton);
    EXPECT_EQ(icons.GetStyle(), style);
    // Other types leave the state alone.
    icons.SendMessage(BM_SETSTYLE, BS_CHECKBOX, TRUE);
    EXPECT_TRUE(icons.m_defaultButton);
}

TEST(ButtonSTMessages, DisablingMovesTheFocusOnlyFromItself)
{
    Host& host = TestHost();
    ButtonProbe a, b;
    ASSERT_TRUE(a.Make(host, 206, RECT{10, 10, 70, 40}, L"", WS_TABSTOP));
    ASSERT_TRUE(b.Make(host, 207, RECT{80, 10, 140, 40}, L"", WS_TABSTOP));
    a.SetFocus();
    a.EnableWindow(FALSE);
    EXPECT_EQ(::GetFocus(), b.m_hWnd) << "the next tab stop";
    a.EnableWindow(TRUE);
    a.SetFocus();
    b.EnableWindow(FALSE);
    EXPECT_EQ(::GetFocus(), a.m_hWnd) << "another control keeps its focus";
}

TEST(ButtonSTMessages, TooltipText)
{
    Host& host = TestHost();
    ButtonProbe button;
    ASSERT_TRUE(button.Make(host, 208, RECT{10, 10, 70, 40}));
    button.SetTooltipText(nullptr);
    EXPECT_EQ(button.m_tooltip.m_hWnd, nullptr) << "a NULL text does nothing";
    // The call makes the tooltip: one tool over the button, its text, long
    // texts wrapping at 400 pixels.
    button.SetTooltipText(L"Choose the output folder");
    ASSERT_NE(button.m_tooltip.m_hWnd, nullptr);
    EXPECT_EQ(button.m_tooltip.GetToolCount(), 1);
    EXPECT_EQ(button.m_tooltip.GetMaxTipWidth(), 400);
    CString text;
    button.m_tooltip.GetText(text, &button, 1);
    EXPECT_STREQ(text, L"Choose the output folder");
    button.SetTooltipText(L"Another text", TRUE);
    EXPECT_EQ(button.m_tooltip.GetToolCount(), 1);
    button.m_tooltip.GetText(text, &button, 1);
    EXPECT_STREQ(text, L"Another text");
    TOOLINFOW info = {};
    ASSERT_TRUE(button.m_tooltip.GetToolInfo(info, &button, 1));
    RECT client;
    button.GetClientRect(&client);
    EXPECT_TRUE(EqualRect(&info.rect, &client)) << "the tool covers the button";

    // A text given before the button has its window waits for the first
    // mouse message, even one dispatched past PreTranslateMessage.
    ButtonProbe other;
    other.SetTooltipText(L"Stop");
    ASSERT_TRUE(other.Make(host, 210, RECT{80, 10, 140, 40}));
    EXPECT_EQ(other.m_tooltip.m_hWnd, nullptr);
    other.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_NE(other.m_tooltip.m_hWnd, nullptr);
    other.m_tooltip.GetText(text, &other, 1);
    EXPECT_STREQ(text, L"Stop");
}

TEST(ButtonSTMessages, DropDownMenu)
{
    Host& host = TestHost();
    ButtonProbe button;
    ASSERT_TRUE(button.Make(host, 209, RECT{10, 10, 90, 40}, L"Menu"));
    ASSERT_TRUE(button.m_menu.LoadMenu(IDM_BUTTON));
    button.m_menuTarget = host.m_hWnd;
    CMenu* popup = button.m_menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(BCMenu::IsOwnMenu(popup->m_hMenu));

    // A menu key of the open menu: "&Second" answers to s.
    EXPECT_EQ(button.SendMessage(WM_MENUCHAR, MAKEWPARAM(L's', MF_POPUP), reinterpret_cast<LPARAM>(popup->m_hMenu)),
              MAKELRESULT(1, MNC_EXECUTE));

    // Click: the menu opens under the button, owner-drawn by the button's
    // menu, while the button shows pressed; a timer picks the first item.
    bool shownPressed = false, menuUp = false;
    RECT item = {};
    RECT window;
    button.GetWindowRect(&window);
    host.m_onTimer = [&] {
        host.KillTimer(1);
        shownPressed = button.m_menuShown != FALSE;
        HWND menuWindow = FindWindowW(L"#32768", nullptr);
        menuUp = menuWindow && IsWindowVisible(menuWindow);
        GetMenuItemRect(nullptr, popup->m_hMenu, 0, &item);
        host.PostMessage(WM_KEYDOWN, VK_DOWN, 0);
        host.PostMessage(WM_KEYDOWN, VK_RETURN, 0);
    };
    host.SetTimer(1, 50);
    button.SendMessage(BM_CLICK);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !host.m_commands.empty(); }, 3000));
    EXPECT_TRUE(menuUp);
    EXPECT_TRUE(shownPressed);
    EXPECT_FALSE(button.m_menuShown);
    EXPECT_EQ(host.m_commands[0], static_cast<UINT>(ID_CMD_FIRST));
    // The item was measured by the menu: at least the system menu height.
    EXPECT_GE(item.bottom - item.top, std::max(GetSystemMetrics(SM_CYMENU), 15 + 4));
    EXPECT_GE(item.top, window.bottom - 1) << "opened below the button";
}

TEST(ButtonSTMessages, ClickOpensItsDocument)
{
    ShellFake shell;
    Host& host = TestHost();
    ButtonProbe button;
    ASSERT_TRUE(button.Make(host, 210, RECT{10, 10, 90, 40}, L"Help"));
    wcscpy_s(button.m_url, L"C:\\Movalto\\Help.chm");
    button.SendMessage(BM_CLICK);
    testsupport::PumpPending();
    ASSERT_EQ(ShellFake::opened().size(), 1u);
    EXPECT_EQ(ShellFake::opened()[0], L"C:\\Movalto\\Help.chm");
    EXPECT_EQ(ShellFake::verbs()[0], L"open");
    EXPECT_EQ(host.m_clicked.size(), 1u);
}

TEST(ButtonSTMessages, TheHighlightEndsWhenThePointerLeaves)
{
    Host& host = TestHost();
    ButtonProbe button;
    ASSERT_TRUE(button.Make(host, 215, RECT{10, 10, 70, 40}));
    button.SetTooltipText(L"A tip");
    POINT inside = {30, 20};
    button.ClientToScreen(&inside);
    SetCursorPos(inside.x, inside.y);
    // The move comes through the queue and the tooltip sees it, as a real one does.
    button.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 20));
    ASSERT_TRUE(PumpFramework([&] { return button.m_mouseOver != FALSE; }, 3000));
    // Long enough for the tooltip to show.
    PumpFramework([] { return false; }, 1500);
    // The pointer goes elsewhere without a move over the button: only the
    // leave tracking can tell.
    ParkCursor();
    EXPECT_TRUE(PumpFramework([&] { return !button.m_mouseOver; }, 3000));
}
