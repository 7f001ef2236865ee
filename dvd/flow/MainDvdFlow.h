// The main dialog's DVD members (declared with the dialog in app/MovaltoDlg.h)
// are defined in MainDvdFlow.cpp, which the application's library compiles:
// they use the dialog, its items and its windows. This header holds what
// they share outside the dialog.
#pragma once

// The authoring's progress, shown in g_pProgressDlg.
void AuthorProgressCallback(int stage, int percent);
