// Resource ids of the window tests' fixtures (wnd_test.rc).
#pragma once

// Values are kept in separate ranges, without duplicates: IDD_ from 100, IDR_ from 200, ID_TB_
// from 300, IDS_ from 400 and IDC_ from 1001.
#define IDD_PROBE 100
#define IDD_OWNERDRAW 101
#define IDD_PAGE 102

#define IDC_EDIT1 1001
#define IDC_EDIT2 1002
#define IDC_BUTTON 1003
#define IDC_CHECK 1004
#define IDC_DROPLIST 1005
#define IDC_DROPDOWN 1006
#define IDC_STATIC_NOTIFY 1007
#define IDC_ODCOMBO 1010
#define IDC_PAGE_EDIT 1020

#define IDR_TOOLBAR 200
#define IDR_BAD_TOOLBAR 201
#define IDR_SHORT_TOOLBAR 202

#define ID_TB_ADD 300
#define ID_TB_DELETE 301
#define ID_TB_BROWSE 302

#define IDS_PROMPT 400
