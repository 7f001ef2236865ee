// The main dialog's DVD members (declared with the dialog in MovaltoDlg.h) are
// defined in MainDvdFlow.cpp. This header holds what they share outside the
// dialog.
#pragma once

// The authoring's progress, shown in g_pProgressDlg.
void AuthorProgressCallback(int stage, int percent);
