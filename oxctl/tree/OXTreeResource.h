// Resource ids of the tree control's date field and month popup, and of the
// properties window's view toolbar.
#pragma once

#define IDS_OXCAL_TODAY 26854
#define IDS_OXCAL_NONE 26855

#define IDR_OXPROPERTIES_TOOLBAR 28134
#define ID_OXPROPERTIES_CATEGORIZED 28135
#define ID_OXPROPERTIES_ALPHABETIC 28136
