// The shell's folder dialog, opened at the folder the caller already has, so
// that the user starts from the current choice instead of the Desktop.
#pragma once

#include <windows.h>

// Shows the folder dialog with the BIF_ flags. `folder` holds MAX_PATH
// characters: on entry the folder to show first (empty, or one that is gone:
// the dialog's own start), on return TRUE the chosen file-system folder, as
// the shell gives it (no backslash is added). FALSE when the user cancels or
// chooses no file-system folder; `folder` is then unchanged.
BOOL BrowseForFolder(HWND owner, LPCWSTR title, UINT flags, wchar_t* folder);
