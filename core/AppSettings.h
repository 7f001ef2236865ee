// The settings store: the one record of user settings and run-time flags,
// Settings.ini beside the executable, and link.ini's values.
#pragma once

#include <windows.h>

#include "framework/str.h"

struct AppSettings {
    AppSettings();
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    int bShutdownComputer;
    wchar_t szOutputFolder[MAX_PATH];
    wchar_t szDVDFolder[MAX_PATH];
    int bDisableScreenSaver;
    wchar_t szTitle[MAX_PATH];
    int bPreviewQualityInfo;
    int nProfileIndex;  // absolute id of the current output profile
    int nSplitOption;   // 0 none, 1/2/3: every 600/1,200/2,400 s
    int bBurnToDVD;
    wchar_t szBurnLabel[MAX_PATH];
    int bCombine;
    int nVideoAspect;  // 0 keep the original aspect, 1 zoom to full screen
    int bDeinterlace;
    wchar_t szID3Author[MAX_PATH];
    wchar_t szID3Album[MAX_PATH];
    wchar_t szID3Genre[MAX_PATH];
    int nID3GenreIndex;
    wchar_t szID3Year[MAX_PATH];
    wchar_t szID3Comment[MAX_PATH];
    wchar_t szID3Track[MAX_PATH];
    int bSplitVob;
    int nMultiTask;    // parallel encoder tasks, kMinTasks..kMaxTasks
    int nMultiThread;  // threads per task, kMinThreads..kMaxThreads
    bool bConverting;
    int bStopRequested;
    CString strFontsFolder;
    CString strFontFile;
    int nBurnSpeed;  // -1: the maximum
    CString strTempFolder;
    CString strLogFile;
    int bBurnerReady;
    int nBurnEngine;
    int nWriterIndex;
    int bUpdateDue;
    __int64 tLastUpdateCheck;  // seconds since 1970, UTC

    // Sound ranges of the two counts: the general settings dialog offers 1 to
    // 20 tasks and 1 to 8 threads; anything else is replaced on load.
    static constexpr int kMinTasks = 1;
    static constexpr int kMaxTasks = 20;
    static constexpr int kMinThreads = 1;
    static constexpr int kMaxThreads = 8;
};

extern AppSettings g_AppSettings;

// Display texts of two settings, indexed by their values (the general
// settings dialog replaces them with the language file's texts).
extern CString g_strSplitOptionTexts[4];
extern CString g_strVideoAspectTexts[2];

// Globals of the overlay model that the settings object sets when it is
// built; they are defined with it, so that they exist before it runs.
extern CString g_strDefaultOverlayText;  // the default caption text
extern float g_fZoomX;                   // overlay zoom factors (model to panel pixels)
extern float g_fZoomY;

// Reads Settings.ini, the profiles with the current and recent ones, the title
// of link.ini and the language file name. Values that cannot be right are
// replaced by sound ones and each replacement is logged.
void LoadAppSettings();
// Writes every setting back to Settings.ini (made as a UTF-16 file when it is
// missing).
void SaveAppSettings();
// One value of section "Link" of link.ini into value (256 characters). 0 when
// read; 1 when the file or the key is missing, which the user is told unless
// `tellUser` is false (a caller with a fallback of its own).
int ReadLinkIni(const wchar_t* key, wchar_t* value, bool tellUser = true);
