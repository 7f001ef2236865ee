/*
 * Posts keyboard and mouse messages to a window, or injects input through SendInput. The posting
 * functions return without waiting for the target, so its thread's message loop has to run
 * afterwards. KeyData builds the lParam of the key messages, and MouseAt turns screen pixels into
 * absolute mouse units.
 */
#include "tests/support/input.h"

namespace testsupport {

namespace {
// The repeat count 1 is in the low word and the scan code in bits 16 to 23; a key up also sets
// bits 30 (was down) and 31 (released). Scan code 0x1C gives 0x001C0001 down and 0xC01C0001 up.
LPARAM KeyData(UINT vk, bool up)
{
    const UINT scan = ::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    LPARAM data = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (up)
        data |= (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31);
    return data;
}
}  // namespace

void PostKey(HWND target, UINT vk)
{
    ::PostMessageW(target, WM_KEYDOWN, vk, KeyData(vk, false));
    ::PostMessageW(target, WM_KEYUP, vk, KeyData(vk, true));
}

void PostChar(HWND target, wchar_t ch)
{
    // The low byte is the virtual key; the shift state in the high byte is dropped. -1 means the
    // layout has no key for ch, and the key messages then carry 0.
    const SHORT scan = ::VkKeyScanW(ch);
    const UINT vk = scan != -1 ? LOBYTE(scan) : 0;
    ::PostMessageW(target, WM_KEYDOWN, vk, KeyData(vk, false));
    ::PostMessageW(target, WM_CHAR, ch, KeyData(vk, false));
    ::PostMessageW(target, WM_KEYUP, vk, KeyData(vk, true));
}

void PostClick(HWND target, int x, int y)
{
    ::PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void PostDoubleClick(HWND target, int x, int y)
{
    ::PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    ::PostMessageW(target, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    ::PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void PostMouseMove(HWND target, int x, int y)
{
    ::PostMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

void SendKeyInput(WORD vk)
{
    INPUT input[2] = {};
    input[0].type = INPUT_KEYBOARD;
    input[0].ki.wVk = vk;
    input[1].type = INPUT_KEYBOARD;
    input[1].ki.wVk = vk;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, input, sizeof(INPUT));
}

namespace {
INPUT MouseAt(int screenX, int screenY, DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    // Absolute units run from 0 to 65535 across the primary screen: at a width of 1024, x 1023
    // gives 65535 and x 512 gives 32799. The test on width avoids a division by zero.
    input.mi.dx = static_cast<LONG>((screenX * 65535LL) / (width > 1 ? width - 1 : 1));
    input.mi.dy = static_cast<LONG>((screenY * 65535LL) / (height > 1 ? height - 1 : 1));
    input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
    return input;
}
}  // namespace

void SendMouseMoveInput(int screenX, int screenY)
{
    INPUT input = MouseAt(screenX, screenY, 0);
    ::SendInput(1, &input, sizeof(INPUT));
}

void SendClickInput(int screenX, int screenY)
{
    // A single call keeps other input from getting between down and up.
    INPUT input[2] = {MouseAt(screenX, screenY, MOUSEEVENTF_LEFTDOWN), MouseAt(screenX, screenY, MOUSEEVENTF_LEFTUP)};
    ::SendInput(2, input, sizeof(INPUT));
}

void ActivateForTest(HWND top)
{
    ::SetForegroundWindow(top);
    ::SetActiveWindow(top);
    ::SetFocus(top);
}

}  // namespace testsupport
