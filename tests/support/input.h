// Input for tests. Posted messages go through the loop like real input
// (pre-translation, IsDialogMessage); SendInput reaches input hooks too,
// which posted mouse messages never do.
#pragma once

#include <windows.h>

namespace testsupport {

// WM_KEYDOWN then WM_KEYUP for `vk`, posted to `target` (usually the focus).
void PostKey(HWND target, UINT vk);
// WM_KEYDOWN, WM_CHAR and WM_KEYUP for a character key, as TranslateMessage
// would produce them.
void PostChar(HWND target, wchar_t ch);
// A left click (button down and up) at a client point; twice, with the
// second down as WM_LBUTTONDBLCLK, for a double click on CS_DBLCLKS windows.
void PostClick(HWND target, int x, int y);
void PostDoubleClick(HWND target, int x, int y);
// A mouse move to a client point.
void PostMouseMove(HWND target, int x, int y);

// Real input through SendInput (the window must be in front and focused).
void SendKeyInput(WORD vk);
void SendMouseMoveInput(int screenX, int screenY);
void SendClickInput(int screenX, int screenY);

// No window manager runs under Xvfb: make a top-level window of this thread
// active and focused before input.
void ActivateForTest(HWND top);

}  // namespace testsupport
