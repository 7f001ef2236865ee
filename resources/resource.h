// Resource ids of the main window and its dialogs.
#pragma once

// Two number spaces meet here. Resource ids have to be unique among resources of one type, while
// control ids only have to be unique within one dialog, so a control may share its number with a
// dialog or a picture. Resource scripts and sources that use an id must be rebuilt together after
// it changes, or a template and the code looking for its controls disagree.
#define IDD_MOVALTO_DIALOG          102
#define IDR_MAINFRAME               128

// Main dialog controls
#define IDC_FILE_GRID               1000
#define IDC_ADD_FILES               1001
#define IDC_DELETE_FILE             1002
#define IDC_MOVE_UP                 1003
#define IDC_MOVE_DOWN               1004
#define IDC_EDIT_MOVIE              1005
#define IDC_ABOUT                   1006
#define IDC_HELP_BUTTON             1007
#define IDC_HOME_PAGE               1008
#define IDC_OUTPUT_FOLDER           1028
#define IDC_OPEN_OUTPUT_FOLDER      1029
#define IDC_START                   1031
#define IDC_AUDIO_TRACK             1033
#define IDC_QUICK_SETTINGS          1039
#define IDC_OUTPUT_SETTINGS         1043
#define IDC_PREVIEW_PLAY            1044
#define IDC_PREVIEW_STOP            1045
#define IDC_PREVIEW_SLIDER          1047
#define IDC_PREVIEW_PICTURE         1048
#define IDC_SNAPSHOT                1050
#define IDC_LABEL_OUTPUT_FORMAT     1096
#define IDC_LABEL_AUDIO_STREAM      1097
#define IDC_CONSOLE_FILES           1120
#define IDC_GENERAL_SETTINGS        1121
#define IDC_BURN_DVD                1122
#define IDC_PREVIEW_TIME            1125
#define IDC_LABEL_PROFILE_SETTINGS  1127
// Serves two dialogs, this one and the general settings, so renumbering or removing it has to
// cover both templates.
#define IDC_LABEL_OUTPUT_FOLDER     1128
#define IDC_EMPTY_LIST_PICTURE      1167
#define IDC_PAUSE                   1168
#define IDC_STOP                    1169
#define IDC_LANGUAGE                1208
#define IDC_GROUP_OUTPUT_SETTINGS   1235
#define IDC_PROFILE_PICKER          1250

// Dialogs of the main window
#define IDD_ABOUTBOX                100
#define IDD_LOADING                 105
#define IDD_PROGRESS                106
#define IDD_DOWNLOAD_DECODER        160
#define IDD_UNSUPPORTED_FILE        162
#define IDD_DOWNLOAD_WMFSDK         163
#define IDD_PROFILE_MENU            216
#define IDD_GENERAL_SETTING         219

// Loading and progress windows
#define IDC_LOADING_TEXT            1058
#define IDC_PROGRESS_STATUS         1059
#define IDC_PROGRESS_BAR            1063
#define IDC_PROGRESS_CANCEL         1064

// About box and notices
#define IDC_NOTICE_OK               107
#define IDC_DOWNLOAD_FROM           1060
#define IDC_DOWNLOAD_LINK           1061
#define IDC_ABOUT_VERSION           1076
#define IDC_ABOUT_SUPPORT           1078
#define IDC_ABOUT_HOMEPAGE          1080
#define IDC_NOTICE_FILE             1123
#define IDC_UNSUPPORTED_LABEL       1231
#define IDC_DECODER_LABEL           1232
#define IDC_DECODER_SOLVE           1233
#define IDC_DECODER_INSTALL         1234

// General settings dialog (its folder label reuses IDC_LABEL_OUTPUT_FOLDER)
#define IDC_GS_SHUTDOWN             900
#define IDC_GS_BROWSE               901
#define IDC_GS_OUTPUT_FOLDER        902
#define IDC_GS_COMBINE              1014
#define IDC_GS_ASPECT               1037
#define IDC_GS_MULTI_TASK           1040
#define IDC_GS_MULTI_THREAD         1041
#define IDC_GS_ASPECT_LABEL         1126
#define IDC_GS_MULTI_TASK_LABEL     1129
#define IDC_GS_MULTI_THREAD_LABEL   1130
#define IDC_GS_SPLIT                1137
#define IDC_GS_SPLIT_LABEL          1138

// Profile popup lists
#define IDC_PROFILE_CATEGORIES      1259
#define IDC_PROFILE_LIST            1260

// Pictures. Three-state button bitmaps are listed mouse-over, normal, pressed.
#define IDB_START_NORMAL            130
#define IDB_START_OVER              131
#define IDB_START_PRESSED           132
#define IDR_HAND_CURSOR             133
#define IDB_ABOUT_NORMAL            134
#define IDB_ABOUT_OVER              135
#define IDB_ABOUT_PRESSED           136
#define IDB_HELP_NORMAL             143
#define IDB_HELP_OVER               144
#define IDB_HELP_PRESSED            145
#define IDB_HOME_NORMAL             146
#define IDB_HOME_OVER               147
#define IDB_HOME_PRESSED            148
#define IDI_ADD_FILES               152
#define IDI_EDIT_MOVIE              153
#define IDI_DELETE_FILE             154
#define IDI_MOVE_DOWN               155
#define IDI_MOVE_UP                 156
#define IDI_OUTPUT_FOLDER           158
#define IDB_PREVIEW_STOP            167
#define IDB_PREVIEW_PAUSE           168
#define IDB_PREVIEW_PLAY            169
#define IDB_SNAPSHOT                175
#define IDB_CONSOLE_NORMAL          176
#define IDB_CONSOLE_OVER            177
#define IDB_CONSOLE_PRESSED         178
// The number order of the states differs between buttons: here it is pressed, normal, over (183,
// 184, 185), for the start button normal, over, pressed (130, 131, 132). One state's id can
// therefore not be computed from another's by a fixed offset; name each one.
#define IDB_BURN_PRESSED            183
#define IDB_BURN_NORMAL             184
#define IDB_BURN_OVER               185
#define IDB_NOTIFIER_SKIN           214
#define IDB_SETTINGS_NORMAL         220
#define IDB_SETTINGS_OVER           221
#define IDB_SETTINGS_PRESSED        222
#define IDB_STOP_NORMAL             897
#define IDB_STOP_OVER               898
#define IDB_STOP_PRESSED            899
// PNG pictures of the profile picker: 18 category icons (16 x 16) from
// IDP_CATEGORY_FIRST, the list's arrow, 72 profile icons (35 x 35) from
// IDP_PROFILE_FIRST.
#define IDP_CATEGORY_FIRST          1261
// Directly follows the last category icon (1261 + 18 = 1279). A nineteenth category would land on
// this id, so the arrow must move before the run can grow.
#define IDP_MENU_ARROW              1279
// The 72 icons take 1300 to 1371. Keep that whole range free of other PNG resources, since only
// its first id is written down here.
#define IDP_PROFILE_FIRST           1300
