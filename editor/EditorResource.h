// Resource ids of the movie editor, its pages and the caption editor. Plain
// defines: the resource scripts include this file too. Pages reuse numbers of
// other templates (1165, 1236, 1247), so each id belongs to its template.
#pragma once

// Templates
#define IDD_MOVIE_EDITOR 172
#define IDD_TRIM_PAGE 202
#define IDD_CROP_PAGE 208
#define IDD_WATERMARK_PAGE 210
#define IDD_TEXT_EDITOR 211

// Movie editor (172)
#define IDC_ME_PREVIEW 1082
#define IDC_ME_SLIDER 1089
#define IDC_ME_PLAY 1161
#define IDC_ME_STOP 1165
#define IDC_ME_MARK_IN 1162
#define IDC_ME_MARK_OUT 1163
#define IDC_ME_CAPTURE 1227
#define IDC_ME_TIME 1164
#define IDC_ME_TABS 1236
#define IDC_ME_PANEL 1247
#define IDC_ME_OK 1086
#define IDC_ME_CANCEL 1075

// Trim page (202)
#define IDC_TRIM_START 1092
#define IDC_TRIM_END 1093
#define IDC_TRIM_LENGTH 1165
#define IDC_TRIM_START_LABEL 1225
#define IDC_TRIM_END_LABEL 1226
#define IDC_TRIM_LENGTH_LABEL 1095
#define IDC_TRIM_ENABLE 1244
#define IDC_TRIM_RESET 1160

// Crop page (208)
#define IDC_CROP_ENABLE 1243
#define IDC_CROP_RESET 1183
#define IDC_CROP_TOP_OUT 1184
#define IDC_CROP_TOP_IN 1185
#define IDC_CROP_BOTTOM_IN 1186
#define IDC_CROP_BOTTOM_OUT 1187
#define IDC_CROP_LEFT_IN 1188
#define IDC_CROP_LEFT_OUT 1189
#define IDC_CROP_RIGHT_OUT 1190
#define IDC_CROP_RIGHT_IN 1191
#define IDC_CROP_ASPECT 1195

// Watermark page (210)
#define IDC_WM_ENABLE 1245
#define IDC_WM_ADD_TEXT 1236
#define IDC_WM_DEL_TEXT 1238
#define IDC_WM_ADD_IMAGE 1237
#define IDC_WM_DEL_IMAGE 1239
#define IDC_WM_ALPHA_LABEL 1246
#define IDC_WM_ALPHA 1040
#define IDC_WM_SIZE_LABEL 1247
#define IDC_WM_SIZE 1041
#define IDC_WM_HINT 1248

// Caption editor (211)
#define IDC_TE_PREVIEW_GROUP 1247
#define IDC_TE_PREVIEW 1258
#define IDC_TE_FONT_GROUP 1248
#define IDC_TE_FONT_LABEL 1249
#define IDC_TE_FONT 1250
#define IDC_TE_STYLE_LABEL 1251
#define IDC_TE_STYLE 1252
#define IDC_TE_SIZE_LABEL 1253
#define IDC_TE_SIZE 1254
#define IDC_TE_COLOR 1255
#define IDC_TE_STRIKE 1256
#define IDC_TE_UNDERLINE 1257

// Pictures: button bitmaps (mouse-over, normal, pressed), the tab strip with
// tab 0, 1 or 2 highlighted, the crop arrows and the caption cursor.
#define IDB_ME_MARK_OUT_NORMAL 188
#define IDB_ME_MARK_IN_NORMAL 189
#define IDB_ME_MARK_OUT_OVER 190
#define IDB_ME_MARK_OUT_PRESSED 191
#define IDB_ME_PAUSE_OVER 192
#define IDB_ME_MARK_IN_PRESSED 193
#define IDB_ME_MARK_IN_OVER 194
#define IDB_ME_PLAY_PRESSED 195
#define IDB_ME_PLAY_OVER 196
#define IDB_ME_PAUSE_PRESSED 198
#define IDB_ME_CAPTURE_OVER 199
#define IDB_ME_TABS_FIRST 203
#define IDI_CROP_UP 1198
#define IDI_CROP_DOWN 1199
#define IDI_CROP_LEFT 1200
#define IDI_CROP_RIGHT 1201
#define IDR_CAPTION_CURSOR 212
