// The tooltip combo box: the full text of a truncated selection or list item
// in a tip laid over it.
#include <gtest/gtest.h>

#include "widgets/XTipComboBox.h"
#include "widgets/tests/Host.h"

namespace {

const wchar_t kLong[] = L"MPEG-4 Video (H.264, 640 x 480, 1500 kbps)";
const wchar_t kShort[] = L"AVI";

// Makes TextArea callable from the tests, so that widths and positions are derived from the
// control's own rectangle and not from assumed border or button sizes.
class ComboProbe : public CXTipComboBox {
public:
    using CXTipComboBox::TextArea;
};

// The style has no sorting, so the strings keep their order of insertion: index 0 is the short one
// and index 1 the long one, and both tests select by these numbers. The font is set explicitly so
// that WM_GETFONT gives TextWidth a real handle.
HWND MakeCombo(int width, UINT id)
{
    HWND h =
        CreateWindowExW(0, L"COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 10, 10, width,
                        200, TestHost().m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kShort));
    SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kLong));
    return h;
}

// Measures in the control's own font, since a fresh DC has the system font selected and would give
// another width. The old font goes back before the DC is released.
int TextWidth(HWND control, LPCWSTR text)
{
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE s = {};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &s);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return s.cx;
}

// A tool is identified by owner window and id together, so the owner must be the window that the
// tip was registered for. The buffer starts zeroed: if the tip does not know the tool, the result
// is an empty string.
std::wstring TipText(HWND tip, HWND owner)
{
    wchar_t buffer[256] = {};
    TOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.hwnd = owner;
    info.uId = 0;
    info.lpszText = buffer;
    SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
    return buffer;
}

// A null handle counts as hidden, so this also works before a tip exists.
bool Visible(HWND h)
{
    return h && IsWindowVisible(h);
}

}  // namespace

// One combo goes through all the cases in order. The short text must come first, because that
// check expects that no tip window has been made yet.
TEST(XTipComboBox, TipShowsOnlyForATruncatedSelection)
{
    TestHost();
    ParkCursor();
    ComboProbe combo;
    ASSERT_TRUE(combo.SubclassWindow(MakeCombo(150, 501)));

    combo.SetCurSel(0);
    combo.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(combo.GetTipWindow(), nullptr) << "the short text fits: no tip is made";

    // The threshold: shown when the text is wider than the area less 6.
    const int textWidth = TextWidth(combo.m_hWnd, kLong);
    RECT window;
    combo.GetWindowRect(&window);
    // The part of the window's width that is not text area. It stays the same as the window is
    // resized, so a wanted area width plus this gives the window width to set.
    const int chrome = (window.right - window.left) - combo.TextArea().Width();
    combo.SetCurSel(1);
    combo.SetWindowPos(nullptr, 0, 0, textWidth + 6 + chrome, 200, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(combo.TextArea().Width() - 6, textWidth);
    combo.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(Visible(combo.GetTipWindow())) << "exactly as wide as the room";

    // With a text of 250 pixels the area was 256 and the room 250, which is just enough. Now the
    // area is 255 and the room 249.
    combo.SetWindowPos(nullptr, 0, 0, textWidth + 5 + chrome, 200, SWP_NOMOVE | SWP_NOZORDER);
    combo.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    const HWND tip = combo.GetTipWindow();
    ASSERT_TRUE(Visible(tip)) << "one pixel too wide";
    EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 0x7FFF);
    EXPECT_EQ(TipText(tip, combo.m_hWnd), kLong);
    // Laid over the text: the tip's inside at the area's corner moved by (1, 3).
    RECT area = combo.TextArea();
    combo.ClientToScreen(&area);
    // The client origin is used, not the window rectangle, so the tip's border does not enter into
    // the comparison.
    POINT inside = {0, 0};
    ClientToScreen(tip, &inside);
    EXPECT_EQ(inside.x, area.left + 1);
    EXPECT_EQ(inside.y, area.top + 3);
    // Not focused: the window colours.
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0)), GetSysColor(COLOR_WINDOW));

    // The drop button is not text: the tip goes.
    RECT client;
    combo.GetClientRect(&client);
    combo.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(client.right - 3, 5));
    EXPECT_FALSE(Visible(tip));

    // Shown again, then the timer finds the pointer elsewhere.
    combo.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(Visible(tip));
    // The mouse messages above never moved the real pointer. Nothing more is sent here, so only
    // the tip's own timer can hide it while messages are pumped.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !Visible(tip); }, 5000));
}

TEST(XTipComboBox, ListItemsShowTheirFullText)
{
    TestHost();
    ComboProbe combo;
    ASSERT_TRUE(combo.SubclassWindow(MakeCombo(120, 502)));
    combo.SetCurSel(0);
    combo.ShowDropDown(TRUE);
    CXTipListBox& list = combo.GetListBox();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list.m_hWnd != nullptr; }, 3000))
        << "the drop-down list is taken over when it asks for its colours";
    RECT item;
    list.GetItemRect(1, &item);
    // Keep the real pointer on the long item, as a user would.
    POINT onItem = {item.left + 5, item.top + 3};
    list.ClientToScreen(&onItem);
    SetCursorPos(onItem.x, onItem.y);
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(item.left + 5, item.top + 3));
    const HWND tip = list.GetTipWindow();
    ASSERT_TRUE(Visible(tip));
    EXPECT_FALSE(GetWindowLongPtrW(tip, GWL_STYLE) & WS_BORDER) << "the list's tip has no border";
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0)), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(TipText(tip, list.m_hWnd), kLong);
    RECT tipRect, screenItem = item;
    // The whole window is compared here: without a border, its corner must fall exactly on the
    // item's corner.
    GetWindowRect(tip, &tipRect);
    list.ClientToScreen(&screenItem);
    EXPECT_EQ(tipRect.left, screenItem.left);
    EXPECT_EQ(tipRect.top, screenItem.top);

    // Closing the list hides the tip within the timer's period.
    combo.ShowDropDown(FALSE);
    // The pointer still rests where the item was, so it is the closed list and not a pointer that
    // moved away that must hide the tip.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !Visible(tip); }, 5000));
    ParkCursor();
}
