// Resource ids of the main window and its dialogs.
#pragma once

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
#define IDC_LABEL_OUTPUT_FOLDER     1128
#define IDC_EMPTY_LIST_PICTURE      1167
#define IDC_PAUSE                   1168
#define IDC_STOP                    1169
#define IDC_LANGUAGE                1208
#define IDC_GROUP_OUTPUT_SETTINGS   1235
#define IDC_PROFILE_PICKER          1250
