// The help file's overview topic: the main window's Help button and F1, and
// the burn dialog's card link. Shown through HTML Help where the system's HTML
// engine loads; elsewhere the pages' text is shown in the program's own window,
// which opens centred on `from` (the window that asked).
#pragma once

#include <windows.h>

void ShowHelpTopic(HWND from);
