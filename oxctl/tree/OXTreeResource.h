// Resource ids of the tree control's date field and month popup.
#pragma once

#define IDS_OXCAL_TODAY 26854
#define IDS_OXCAL_NONE 26855
