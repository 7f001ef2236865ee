// The help file's overview topic: the main window's Help button and F1, and
// the burn dialog's card link. Shown through HTML Help where the system's HTML
// engine loads; elsewhere the pages' text is shown in the program's own window,
// which opens centred on `from` (the window that asked). The help is that of
// the current language.
#pragma once

#include <windows.h>

#include "framework/str.h"

void ShowHelpTopic(HWND from);

// The help of the current language: its compiled file and the folder of its
// pages, both within the program folder, as the language file names them
// (section "Help Window", keys "File" and "Pages"). "help.chm" and "help\"
// where it names none, or names a place outside the program folder.
struct HelpFiles {
    CString file;
    CString pages;  // with its trailing backslash
};
HelpFiles GetHelpFiles();
