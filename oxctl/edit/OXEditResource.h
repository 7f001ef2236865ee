// Resource ids of the extended-control toolkit (bitmaps, toolbar, dialog,
// strings). They live in the executable next to the application's own, whose
// ids stay below 26000.
#pragma once

// Font type marks: image 0 a printer, image 1 "TT" (16 x 16 each).
#define IDB_OXFONTTYPES 26360

// The history combo's toolbar (five 16 x 15 buttons) and its commands.
#define IDR_OXHISTORYCOMBO_TOOLBAR 28022
#define ID_OXHISTORY_ADD 26391
#define ID_OXHISTORY_DELETE 26392
#define ID_OXHISTORY_BROWSE 26393
#define ID_OXHISTORY_RESERVED1 26394
#define ID_OXHISTORY_RESERVED2 26395

// The folder picker dialog and its controls.
#define IDD_OXFOLDERPICKER 28019
#define IDC_OXFP_HISTORY 26410
#define IDC_OXFP_TREE 26411
#define IDC_OXFP_GOTO 26412
#define IDC_OXFP_POPUPMENU 26413
#define IDC_OXFP_FILESYSTEMONLY 26414
#define IDC_OXFP_SHOWFILES 26415
#define IDC_OXFP_NOTIFYERRORS 26416
#define IDC_OXFP_DESKTOPITEM 26417
#define IDC_OXFP_REFRESH 26418

// Strings.
#define IDS_OX_BROWSEDIRCAPTION 26582  // "Browse for directory"
#define IDS_OX_PICKERFOLDER 26622      // "Picker Folder"
#define IDS_OX_SHELLNAMESPACE 26962    // "Shell Namespace"
#define IDS_OX_ROOTFOLDER 26963        // " [ Root Folder - "
#define IDS_OX_DESKTOPCAPTION 26964    // "Desktop"
#define IDS_OX_DESKTOPITEM 27003       // "Desktop"
