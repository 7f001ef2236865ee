#include "app/MovaltoDlg.h"

#include "app/CrashReporter.h"

#include "device/FileBrowserDlg.h"
#include "app/DecoderNotices.h"
#include "app/DialogMediaInfo.h"
#include "app/ProbeTexts.h"
#include "app/CustomizeSettingsDlg.h"
#include "app/DialogGeneralSetting.h"
#include "app/VelmAbout.h"
#include "common/HelpTopic.h"
#include "common/LoadingDlg.h"
#include "app/MovaltoApp.h"
#include "common/ProgressDlg.h"
#include "common/SourceInfo.h"
#include "device/FileBrowserDlg.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/AutoUpdater.h"
#include "core/DisableScreenSave.h"
#include "core/EncoderProxyNotices.h"
#include "core/IniFile.h"
#include "core/InstanceChecker.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/OwnMessages.h"
#include "core/SkinBox.h"
#include "core/Utility.h"
#include "dvd/burn/FoxBurner.h"
#include "dvd/flow/DvdFlow.h"
#include "resources/resource.h"
#include "widgets/HyperLink.h"
#include "widgets/WidgetHooks.h"

#include <htmlhelp.h>
#include <process.h>
#include <shellapi.h>
#include <algorithm>
#include <vector>
#include <wtsapi32.h>

namespace {

// The Windows Media Format runtime is only tested for; its entry is looked up
// at run time so that the program starts where it is missing.
typedef HRESULT(WINAPI* WMCreateProfileManagerFn)(IUnknown**);

bool MediaFormatRuntimePresent()
{
    FwModule wmvcore(LoadLibraryW(L"wmvcore.dll"));
    if (!wmvcore)
        return false;
    auto create = FwGetProcAddress<WMCreateProfileManagerFn>(wmvcore.Get(), "WMCreateProfileManager");
    bool present = false;
    if (create != NULL) {
        IUnknown* manager = NULL;
        HRESULT hr = create(&manager);
        present = hr >= 0;
        if (manager != NULL)
            manager->Release();
    }
    return present;
}

// The folder of a file path, with its trailing backslash.
CString FolderOf(const CString& path)
{
    return path.Left(path.ReverseFind(L'\\') + 1);
}

// A process of an earlier run of this program: its image lies in our folder.
bool IsOurLeftoverProcess(DWORD pid)
{
    if (pid == 0 || pid == GetCurrentProcessId())
        return false;
    FwHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid));
    if (!process)
        return false;
    wchar_t image[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    bool ours = false;
    if (QueryFullProcessImageNameW(process.Get(), 0, image, &size)) {
        wchar_t folder[MAX_PATH];
        GetExeFolder(folder);
        CString imageFolder = FolderOf(CString(image));
        ours = imageFolder.CompareNoCase(folder) == 0;
    }
    return ours;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMovaltoDlg, CDialog)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SYSCOMMAND()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_COPYDATA()
    ON_WM_DROPFILES()
    ON_WM_SETCURSOR()
    ON_MESSAGE(WM_START_LOG_PROCESS, &CMovaltoDlg::OnStartLogProcess)
    ON_MESSAGE(WM_SHOW_LOADING, &CMovaltoDlg::OnShowLoading)
    ON_MESSAGE(WM_CLOSE_LOADING, &CMovaltoDlg::OnCloseLoading)
    ON_MESSAGE(WM_CLOSE_PROGRESS, &CMovaltoDlg::OnCloseProgress)
    ON_MESSAGE(WM_ADD_SOURCE_ROW, &CMovaltoDlg::OnAddSourceRow)
    ON_MESSAGE(WM_GET_AUDIO_COUNT, &CMovaltoDlg::OnGetAudioCount)
    ON_MESSAGE(WM_ROW_CHECKED, &CMovaltoDlg::OnRowChecked)
    ON_MESSAGE(WM_OUTPUT_FOLDER_CHANGED, &CMovaltoDlg::OnOutputFolderChanged)
    ON_MESSAGE(WM_PROFILE_CHANGED, &CMovaltoDlg::OnProfileChanged)
    ON_MESSAGE(WM_FILL_AUDIO_COMBO, &CMovaltoDlg::OnFillAudioCombo)
    ON_MESSAGE(WM_SELECT_AUDIO, &CMovaltoDlg::OnSelectAudio)
    ON_MESSAGE(WM_SHOW_MEDIA_INFO, &CMovaltoDlg::OnShowMediaInfo)
    ON_CBN_SELCHANGE(IDC_AUDIO_TRACK, &CMovaltoDlg::OnAudioComboSelected)
    ON_BN_CLICKED(IDC_GENERAL_SETTINGS, &CMovaltoDlg::OnGeneralSettings)
    ON_BN_CLICKED(IDC_OUTPUT_SETTINGS, &CMovaltoDlg::OnOutputSettings)
    ON_BN_CLICKED(IDC_ABOUT, &CMovaltoDlg::OnAbout)
    ON_BN_CLICKED(IDC_HELP_BUTTON, &CMovaltoDlg::OnHelp)
    ON_BN_CLICKED(IDC_HOME_PAGE, &CMovaltoDlg::OnHomePage)
    ON_BN_CLICKED(IDC_OPEN_OUTPUT_FOLDER, &CMovaltoDlg::OnOpenOutputFolder)
    ON_BN_CLICKED(IDC_CONSOLE_FILES, &CMovaltoDlg::OnConsoleFiles)
    ON_COMMAND(216, &CMovaltoDlg::OnOpenFiles)
    ON_BN_CLICKED(IDC_ADD_FILES, &CMovaltoDlg::OnOpenFiles)
    ON_BN_CLICKED(IDC_DELETE_FILE, &CMovaltoDlg::OnDeleteItem)
    ON_BN_CLICKED(IDC_MOVE_UP, &CMovaltoDlg::OnMoveUp)
    ON_BN_CLICKED(IDC_MOVE_DOWN, &CMovaltoDlg::OnMoveDown)
    ON_BN_CLICKED(IDC_EDIT_MOVIE, &CMovaltoDlg::OnEditMovie)
    ON_CBN_SELCHANGE(IDC_LANGUAGE, &CMovaltoDlg::OnLanguageSelected)
    ON_CBN_SELCHANGE(IDC_QUICK_SETTINGS, &CMovaltoDlg::OnQualitySelected)
    ON_BN_CLICKED(IDC_START, &CMovaltoDlg::OnStartStop)
    ON_BN_CLICKED(IDC_PAUSE, &CMovaltoDlg::OnPause)
    ON_BN_CLICKED(IDC_STOP, &CMovaltoDlg::OnStop)
    ON_WM_TIMER()
    ON_MESSAGE(WM_ENCODER_PROGRESS, &CMovaltoDlg::OnEncoderProgress)
    ON_MESSAGE(WM_REFRESH_LIST, &CMovaltoDlg::OnRefreshList)
    ON_MESSAGE(WM_CONVERT_COMPLETE, &CMovaltoDlg::OnConversionComplete)
    ON_MESSAGE(WM_TASK_NOT_STARTED, &CMovaltoDlg::OnTaskNotStarted)
    ON_MESSAGE(WM_CHECK_OUTPUT_NAME, &CMovaltoDlg::OnCheckOutputName)
    ON_MESSAGE(WM_BEGIN_TASK_FILES, &CMovaltoDlg::OnBeginTaskFiles)
    ON_MESSAGE(WM_TASK_END_DONE, &CMovaltoDlg::OnTaskEndDone)
    ON_MESSAGE(WM_TELL_REFUSED_FILES, &CMovaltoDlg::OnTellRefusedFiles)
    ON_MESSAGE(WM_ENCODER_OUTPUT_FILE, &CMovaltoDlg::OnEncoderOutputFile)
    ON_BN_CLICKED(IDC_PREVIEW_PLAY, &CMovaltoDlg::OnPreviewPlay)
    ON_BN_CLICKED(IDC_PREVIEW_STOP, &CMovaltoDlg::OnPreviewStop)
    ON_BN_CLICKED(IDC_SNAPSHOT, &CMovaltoDlg::OnPreviewSnapshot)
    ON_MESSAGE(WM_PLAYER_STATUS, &CMovaltoDlg::OnPlayerStatus)
    ON_MESSAGE(WM_SNAPSHOT_SAVED, &CMovaltoDlg::OnSnapshotSaved)
    ON_MESSAGE(WM_PLAY_FAILED, &CMovaltoDlg::OnPlayFailed)
    ON_BN_CLICKED(IDC_BURN_DVD, &CMovaltoDlg::OnBurnDvdButton)
    ON_MESSAGE(WM_BURNER_STATUS, &CMovaltoDlg::OnBurnerStatus)
    ON_MESSAGE(WM_BURNER_ABORT, &CMovaltoDlg::OnBurnerAbort)
    ON_MESSAGE(WM_BURNER_DEVICE_LIST, &CMovaltoDlg::OnBurnerDeviceList)
    ON_MESSAGE(WM_CHECK_ROW, &CMovaltoDlg::OnCheckRow)
    ON_MESSAGE(WM_SHOW_UPDATE_NOTICE, &CMovaltoDlg::OnShowUpdateNotice)
    ON_MESSAGE(WM_NOTIFIER_CLICK, &CMovaltoDlg::OnNotifierClick)
END_MESSAGE_MAP()

CMovaltoDlg::CMovaltoDlg(CWnd* pParent)
    : CDialog(IDD, pParent), m_nSessionState(8), m_nDiscType(0), m_bSessionNotifications(false), m_pLoadingDlg(nullptr),
      m_pDisableScreenSave(nullptr), m_bAddingFiles(0), m_encoderPool(this), m_nRefreshTimer(0), m_bStopLook(false),
      m_bEnding(false)
{
    InitializeCriticalSection(&m_sourceLock);
    m_hIcon = FwGetApp() != nullptr ? FwGetApp()->LoadIcon(IDR_MAINFRAME) : NULL;
    m_pDisableScreenSave = new CDisableScreenSave();
}

CMovaltoDlg::~CMovaltoDlg()
{
    // The burner's start-up thread and the update check use the dialog: they
    // must have ended.
    EndBurnerInit();
    EndUpdateCheck();
    if (m_bSessionNotifications && ::IsWindow(m_hWnd))
        WTSUnRegisterSessionNotification(m_hWnd);
    m_bSessionNotifications = false;
    delete m_pLoadingDlg;
    m_pLoadingDlg = nullptr;
    delete m_pDisableScreenSave;
    m_pDisableScreenSave = nullptr;
    delete g_pProgressDlg;
    g_pProgressDlg = nullptr;
    DropTaskEndsAtClose();
    GetLogProcess().EndLogProcess(L"Abort Normal");
    FreeAllItems();
    DeleteCriticalSection(&m_sourceLock);
}

UINT CMovaltoDlg::GetGridQueryMessage()
{
    static UINT message = RegisterWindowMessageW(L"Movalto.GridQuery");
    return message;
}

void CMovaltoDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROFILE_PICKER, m_profilePicker);
    DDX_Control(pDX, IDC_QUICK_SETTINGS, m_comboQuickSettings);
    DDX_Control(pDX, IDC_LANGUAGE, m_comboLanguage);
    DDX_Control(pDX, IDC_AUDIO_TRACK, m_comboAudioTrack);
    DDX_Control(pDX, IDC_OUTPUT_FOLDER, m_editOutputFolder);
    const int texts[5] = {IDC_LABEL_OUTPUT_FOLDER, IDC_GROUP_OUTPUT_SETTINGS, IDC_LABEL_OUTPUT_FORMAT,
                          IDC_LABEL_PROFILE_SETTINGS, IDC_LABEL_AUDIO_STREAM};
    for (int i = 0; i < 5; ++i)
        DDX_Control(pDX, texts[i], m_staticTexts[i]);
    DDX_Control(pDX, IDC_PREVIEW_PICTURE, m_previewWindow);
    DDX_Control(pDX, IDC_EMPTY_LIST_PICTURE, m_emptyListWindow);
    for (int i = 0; i < kLookButtonCount; ++i)
        DDX_Control(pDX, LookButtonId(i), m_lookButtons[i]);
    DDX_Control(pDX, IDC_PREVIEW_TIME, m_editPreviewTime);
}

int CMovaltoDlg::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialog::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_FILE_GRID);
    return 0;
}

void CMovaltoDlg::OnSize(UINT nType, int cx, int cy)
{
    // The progress window goes up and down with the main window.
    if (g_pProgressDlg != nullptr && ::IsWindow(g_pProgressDlg->GetSafeHwnd())) {
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof(placement);
        ::GetWindowPlacement(g_pProgressDlg->GetSafeHwnd(), &placement);
        g_pProgressDlg->ShowWindow(SW_SHOW);
        ::SetWindowPlacement(g_pProgressDlg->GetSafeHwnd(), &placement);
        g_pProgressDlg->SetForegroundWindow();
    }
    CDialog::OnSize(nType, cx, cy);
    if (::IsWindow(m_grid.GetSafeHwnd()))
        m_grid.MoveWindow(15, 20, 680, 195);
}

void CMovaltoDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == SC_RESTORE && g_pProgressDlg != nullptr && ::IsWindow(g_pProgressDlg->GetSafeHwnd())) {
        g_pProgressDlg->ShowWindow(SW_SHOW);
        g_pProgressDlg->ShowWindow(SW_RESTORE);
        g_pProgressDlg->SetForegroundWindow();
        ShowWindow(SW_RESTORE);
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

BOOL CMovaltoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (!g_instanceChecker.IsAnotherInstanceRunning())
        g_instanceChecker.RegisterFirstInstance();

    SetWindowPos(NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();

    SkinSetDialogSkin("GenDialog");
    SkinDialogWindow(m_hWnd, "MainDialog");
    SkinWindow(::GetDlgItem(m_hWnd, IDC_PREVIEW_PICTURE));
    SkinWindow(::GetDlgItem(m_hWnd, IDC_EMPTY_LIST_PICTURE));
    SkinWindow(m_grid.GetSafeHwnd());

    EndLeftoverWindow(L"VelmEncoderProxy");
    EndLeftoverWindow(L"VelmLogAPP");

    GetLogProcess().CreateEvents();
    PostMessage(WM_START_LOG_PROCESS, 0, 0);

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    LoadAppSettings();
    if (!g_ProfileManager.ReportLoadProblem()) {
        // Without its profiles the program cannot convert anything: it ends
        // here, after the one message that says why.
        m_bEnding = true;
        EndDialog(IDABORT);
        return TRUE;
    }
    DragAcceptFiles(TRUE);

    // The window's texts (labels, quick settings, language names) come from one read
    // of the language file instead of one read each.
    IniReadScope texts;
    SetupButtons();
    SetupPanels();
    FillLanguageCombo();
    if (!MediaFormatRuntimePresent()) {
        CDownloadWMFSDKDlg notice(this);
        notice.DoModal();
    }
    ApplyLanguageTexts();

    m_bSessionNotifications = WTSRegisterSessionNotification(m_hWnd, NOTIFY_FOR_ALL_SESSIONS) != FALSE;
    StartBurnerInit();
    StartUpdateCheck();

    // The play button already shows Play (SetupButtons).
    ShowListOrPicture();
    ShowPreviewTime(0, 0);
    SetForegroundWindow();
    return TRUE;
}

void CMovaltoDlg::EndLeftoverWindow(const wchar_t* title)
{
    HWND window = ::FindWindowW(NULL, title);
    if (window == NULL)
        return;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    // Only a process started from this program's folder is ours to end:
    // another copy of the program, elsewhere, may be using its own.
    if (!IsOurLeftoverProcess(pid))
        return;
    FwHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (!process)
        return;
    Log(1, L"Ending the leftover window %s of process %lu\n", title, pid);
    TerminateProcess(process.Get(), 1);
    WaitForSingleObject(process.Get(), 5000);
}

LRESULT CMovaltoDlg::OnStartLogProcess(WPARAM, LPARAM)
{
    StartLogProcess();
    StartTestCrashIfAsked();
    return 0;
}

namespace {

unsigned __stdcall UpdateCheckEntry(void* window)
{
    // The framework's rule: no exception leaves a thread's entry point.
    try {
        // A wrapper of the thread's own, not the dialog: the end of the
        // program does not wait for a check that is stuck, so the dialog
        // object may be gone while the check still runs.
        CWnd target;
        target.m_hWnd = static_cast<HWND>(window);
        AutoUpdateThread(&target);
    } catch (...) {
        Log(1, L"The update check failed\n");
    }
    return 0;
}

// The longest the end of the program waits for a check under way, which it
// cancels first: a cancelled check ends at once.
const DWORD kUpdateCheckWaitMs = 1000;

}  // namespace

void CMovaltoDlg::StartUpdateCheck()
{
    if (m_hUpdateThread)
        return;
    m_hUpdateThread.Reset(reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, &UpdateCheckEntry, m_hWnd, 0, NULL)));
    if (!m_hUpdateThread)
        Log(1, L"The update check's thread could not start\n");
}

void CMovaltoDlg::EndUpdateCheck()
{
    if (!m_hUpdateThread)
        return;
    CancelUpdateCheck();
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE thread = m_hUpdateThread.Get();
        const DWORD wait = MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0)
            break;
        if (GetTickCount() - start >= kUpdateCheckWaitMs) {
            Log(1, L"The update check has not ended after %u ms\n", static_cast<unsigned>(kUpdateCheckWaitMs));
            break;
        }
        PumpMessages();
    }
    m_hUpdateThread.Reset();
    // A notice posted just before the thread ended is not shown by a window
    // that is going away; its text is freed.
    MSG message;
    while (m_hWnd != nullptr &&
           ::PeekMessageW(&message, m_hWnd, WM_SHOW_UPDATE_NOTICE, WM_SHOW_UPDATE_NOTICE, PM_REMOVE)) {
        if (!OwnMessages::Take(reinterpret_cast<CString*>(message.lParam), WM_SHOW_UPDATE_NOTICE))
            continue;
        std::unique_ptr<CString> notice(reinterpret_cast<CString*>(message.lParam));
        if (notice)
            Log(0, L"[Update] %s (not shown: the program is ending)\n", (LPCWSTR)*notice);
    }
}

LRESULT CMovaltoDlg::OnShowUpdateNotice(WPARAM /*wParam*/, LPARAM lParam)
{
    // Only the update check's own notice is shown (and freed).
    if (!OwnMessages::Take(reinterpret_cast<CString*>(lParam), WM_SHOW_UPDATE_NOTICE))
        return 0;
    std::unique_ptr<CString> notice(reinterpret_cast<CString*>(lParam));
    Log(0, L"[Update] %s\n", (LPCWSTR)*notice);
    GetNotifier().Show(*notice, 500, 3000, 500);
    return 0;
}

LRESULT CMovaltoDlg::OnNotifierClick(WPARAM wParam, LPARAM lParam)
{
    // Only a click on the notice itself: any program can post this.
    if (!OwnMessages::TakeRequest(m_hWnd, WM_NOTIFIER_CLICK, wParam, lParam)) {
        Log(1, L"[Update] a click on the notice came from elsewhere: no page is opened\n");
        return 0;
    }
    // The notice asks "Download ... now?" and looks like a link: a click is the yes.
    wchar_t address[256] = {};
    // The link file of an install made before it named a download page has
    // the home page, which leads there too. A file without either has been
    // told to the user by the second read.
    if (ReadLinkIni(L"Download page", address, false) == 0) {
        Log(0, L"[Update] opening the download page %s\n", address);
    } else {
        if (ReadLinkIni(L"Home page", address) != 0)
            return 0;
        Log(0, L"[Update] link.ini names no download page; opening the home page %s\n", address);
    }
    OpenUrl(address, SW_SHOW);
    return 0;
}

void CMovaltoDlg::StartLogProcess()
{
    if (!GetLogProcess().StartLogProcess(m_hWnd)) {
        // The system's reason goes with it: there is no log to hold it.
        const CString reason = SystemErrorText(GetLastError());
        CString text;
        text.Format(L"%s\n%s\n%s",
                    (const wchar_t*)GetLanguageString(kStrLogProcessError, L"The log program could not be started."),
                    (const wchar_t*)reason,
                    (const wchar_t*)GetLanguageString(kStrReinstallOrContactSupport,
                                                      L"Please reinstall the software, or contact support."));
        SkinMessageBox(text, MB_OK);
    }
}

void CMovaltoDlg::SetupPanels()
{
    m_comboQuickSettings.SendMessage(CB_SETEXTENDEDUI, 1, 0);
    m_comboQuickSettings.SendMessage(CB_SETDROPPEDWIDTH, 290, 0);
    FillQuickSettingsCombo();
    SetDlgItemText(IDC_OUTPUT_FOLDER, g_AppSettings.szOutputFolder);
    m_previewWindow.ModifyStyle(0, WS_CLIPCHILDREN);
    m_emptyListWindow.ModifyStyle(0, WS_CLIPCHILDREN);
    // The picture of the empty list takes the list's place.
    m_emptyListWindow.MoveWindow(15, 20, 680, 195);
    m_grid.MoveWindow(15, 20, 680, 195);
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    CString picture;
    picture.Format(L"%s%s", folder, L"ScreenBackground.bmp");
    m_previewWindow.SetBackImage(picture);
    picture.Format(L"%s%s", folder, L"ScreenGuid.bmp");
    m_emptyListWindow.SetBackImage(picture);
    m_editPreviewTime.BuildMaskElements(L"##:##:##//##:##:##");
    m_editPreviewTime.ChangePromptChar(L'0');
}

CTaskbarNotifier& CMovaltoDlg::GetNotifier()
{
    // Made for the first notice: most runs show none, and its window and
    // skin cost the start of the program up to 40 ms.
    if (!::IsWindow(m_notifier.GetSafeHwnd())) {
        m_notifier.Create(this);
        m_notifier.SetSkin(IDB_NOTIFIER_SKIN, 0, 0, 200);
        m_notifier.SetTextFont(L"Tahoma", 90, 0, 4);
        m_notifier.SetTextColors(0xC80000, 0xC8);
        const RECT textRect = {30, 10, m_notifier.GetSkinWidth() - 10, m_notifier.GetSkinHeight() - 25};
        m_notifier.SetTextRect(textRect);
    }
    return m_notifier;
}

void CMovaltoDlg::FillLanguageCombo()
{
    CString current = g_szLanguageFile;
    current.MakeLower();
    m_comboLanguage.ResetContent();
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    CString pattern;
    pattern.Format(L"%s%s", folder, L"language\\*.*");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            CString name = found.cFileName;
            if (name.Compare(L".") == 0 || name.Compare(L"..") == 0 ||
                (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            // The extension is taken to be ".ini"; a name that short has
            // nothing left to show and is not listed.
            if (name.GetLength() <= 4)
                continue;
            m_comboLanguage.AddString(name.Left(name.GetLength() - 4));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    if (m_comboLanguage.GetCount() == 0)
        m_comboLanguage.AddString(L"English");
    for (int i = 0; i < m_comboLanguage.GetCount(); ++i) {
        CString entry;
        m_comboLanguage.GetLBText(i, entry);
        entry.MakeLower();
        entry += L".ini";
        if (entry.Compare(current) == 0) {
            m_comboLanguage.SetCurSel(i);
            break;
        }
    }
}

void CMovaltoDlg::ApplyLanguageTexts()
{
    struct Text {
        int id;
        const wchar_t* section;
        int key;
        const wchar_t* english;
    };
    const Text texts[] = {
        {IDC_GROUP_OUTPUT_SETTINGS, L"PROFILE CUSTOM", kProfileOutputSettings, L"Output Settings"},
        {IDC_LABEL_OUTPUT_FORMAT, L"PROFILE CUSTOM", kProfileOutputFormat, L"Output Format:"},
        {IDC_LABEL_PROFILE_SETTINGS, L"PROFILE CUSTOM", kProfileProfileSettings, L"Profile Settings:"},
        {IDC_OUTPUT_SETTINGS, L"MainDialog", kMainSettings, L"Settings"},
        {IDC_LABEL_OUTPUT_FOLDER, L"MainDialog", kMainOutputFolder, L"Output Folder:"},
        {IDC_LABEL_AUDIO_STREAM, L"MainDialog", kMainSelectAudioStream, L"Select Audio Stream:"},
    };
    ApplyButtonTooltips();
    ApplyQuickSettingNames();
    for (const Text& text : texts)
        SetDlgItemText(text.id, GetLanguageSectionString(text.section, text.key, text.english));
    m_grid.SetColumnHeadings();
    m_grid.RedrawAll();
    // Statuses that are fixed texts speak the new language too; progress
    // lines are rewritten by the next progress notice anyway.
    for (int i = 0; i < GetItemCount(); ++i) {
        struCSourceInfo* item = GetItem(i);
        if (item != nullptr && item->nStatusKey != 0)
            item->strStatus = StatusText(item->nStatusKey);
    }
    RefreshAllRows();
    // The audio stream lines hold words of the language too (their label,
    // the channels): they are made again, not left until the next selection.
    OnFillAudioCombo(static_cast<WPARAM>(CurrentRow()), 0);
}

BOOL CMovaltoDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
        ShowHelpTopic(m_hWnd);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CMovaltoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HELP:
        // F1 is handled in PreTranslateMessage; the framework's help is never called.
        return 1;
    case WM_WTSSESSION_CHANGE:
        if (wParam == WTS_SESSION_LOCK || wParam == WTS_SESSION_UNLOCK)
            m_nSessionState = (int)wParam;
        break;
    case WM_HSCROLL:
        if (lParam != 0 && reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, IDC_PREVIEW_SLIDER))
            OnPreviewSeek(LOWORD(wParam));
        break;
    case WM_CANCEL_CONVERT:
        // Only the progress window's own Cancel stops the run.
        if (OwnMessages::Take(reinterpret_cast<const void*>(lParam), WM_CANCEL_CONVERT) &&
            !g_AppSettings.bStopRequested) {
            m_encoderPool.StopAllConversions();
            g_AppSettings.bStopRequested = 1;
        }
        break;
    default:
        if (message == GetGridQueryMessage() && message != 0)
            return AnswerGridQuery(wParam, lParam);
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CMovaltoDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Any program can send a click or a choice of a control: one the window
    // has disabled (Delete and the moves while a run reads the list) does
    // nothing. An edit's notices pass: the program's own text setting sends
    // them to a disabled edit too.
    HWND control = ::GetDlgItem(m_hWnd, LOWORD(wParam));
    if (control != NULL && !::IsWindowEnabled(control)) {
        wchar_t kind[16] = {};
        ::GetClassNameW(control, kind, 16);
        if (lstrcmpiW(kind, L"Edit") != 0) {
            Log(1, L"A command of control %u, which is disabled, was ignored\n", LOWORD(wParam));
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CMovaltoDlg::AnswerGridQuery(WPARAM wParam, LPARAM lParam)
{
    int col = static_cast<int>(static_cast<INT_PTR>(wParam));
    long row = static_cast<long>(lParam);
    if (!::IsWindow(m_grid.GetSafeHwnd()))
        return 0;
    if (col < 0)
        return m_grid.GetRowCount();
    // Row -1 is the headings.
    if (row < -1 || row >= m_grid.GetRowCount() || col >= CCellTypeGrid::kColumns)
        return 0;
    CString text;
    m_grid.CopyTextAt(col, row, &text);
    if (col == 4 && row >= 0) {
        // The status column's text is the percentage; its caption the status.
        CUGCell cell;
        m_grid.GetCellRaw(col, row, &cell);
        text += L"|";
        text += cell.GetLabelText();
    }
    static LONG serial = 0;
    CString value;
    value.Format(L"%ld|%s", InterlockedIncrement(&serial), (const wchar_t*)text);
    if (value.GetLength() > 255)
        value = value.Left(255);
    return GlobalAddAtomW(value);
}

BOOL CMovaltoDlg::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct)
{
    // The pool takes a reply only from its encoder's own window.
    HWND sender = pWnd != nullptr ? pWnd->GetSafeHwnd() : NULL;
    switch (RouteOfReply(m_editorRoute)) {
    case REPLY_TO_MAIN_POOL: m_encoderPool.DispatchProxyReply(pCopyDataStruct, sender); break;
    case REPLY_TO_EDITOR_POOL: m_editorRoute.pPool->DispatchProxyReply(pCopyDataStruct, sender); break;
    default: break;  // the editor is gone or closing: its late replies are dropped
    }
    return FALSE;
}

void CMovaltoDlg::OnOK()
{
    // Enter does not close the main window.
}

void CMovaltoDlg::OnCancel()
{
    // Escape does not close the main window.
}

void CMovaltoDlg::OnClose()
{
    // The add-files thread uses the list and the pool until it ends; the
    // DVD work runs inside a handler further down the stack.
    if (IsAddingFiles() || IsDvdWorkRunning())
        return;
    if (g_AppSettings.bConverting || m_bStarting) {
        PlainMessageBox(GetLanguageString(kStrStopConversionFirst, L"Please stop the conversion first."), MB_OK);
        return;
    }
    SkinWindow(m_hWnd);
    EndDialog(IDOK);
}

void CMovaltoDlg::DropTaskEndsAtClose()
{
    // The ends of tasks under way delete what they must before the program
    // ends; what they found is not shown by a window that is going away.
    if (!m_taskEnds.WaitDone(TaskEndsWaitLimitMs()))
        Log(1, L"The ends of tasks were not all done within %lu ms\n", TaskEndsWaitLimitMs());
    MSG message;
    while (::PeekMessageW(&message, m_hWnd, WM_TASK_END_DONE, WM_TASK_END_DONE, PM_REMOVE)) {
        if (OwnMessages::Take(reinterpret_cast<TaskEnd*>(message.lParam), WM_TASK_END_DONE))
            delete reinterpret_cast<TaskEnd*>(message.lParam);
    }
}

void CMovaltoDlg::OnDestroy()
{
    OnPreviewStop();
    EndBurnerInit();
    // Before the settings are saved: the check records its time.
    EndUpdateCheck();
    m_previewWindow.ReleaseBackImage();
    m_emptyListWindow.ReleaseBackImage();
    if (m_bSessionNotifications) {
        WTSUnRegisterSessionNotification(m_hWnd);
        m_bSessionNotifications = false;
    }
    // Settings that could not be loaded are not written back over the file.
    if (!m_bEnding)
        SaveAppSettings();
    delete m_pLoadingDlg;
    m_pLoadingDlg = nullptr;
    delete m_pDisableScreenSave;
    m_pDisableScreenSave = nullptr;
    delete g_pProgressDlg;
    g_pProgressDlg = nullptr;
    DropTaskEndsAtClose();
    GetLogProcess().EndLogProcess(L"Abort Normal");
    FreeAllItems();
    CDialog::OnDestroy();
}

void CMovaltoDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        int x = (rect.Width() - cxIcon + 1) / 2;
        int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CMovaltoDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

// ---------------------------------------------------------------------------
// Loading and progress windows

LRESULT CMovaltoDlg::OnShowLoading(WPARAM, LPARAM)
{
    delete m_pLoadingDlg;
    m_pLoadingDlg = new CLoadingDlg(nullptr);
    m_pLoadingDlg->Show(CString());
    return 0;
}

LRESULT CMovaltoDlg::OnCloseLoading(WPARAM, LPARAM)
{
    // A batch whose last file could not be added has rows left to draw.
    KillTimer(kAppendDrawTimerId);
    m_grid.DrawAppendedRows();
    if (m_pLoadingDlg != nullptr) {
        m_pLoadingDlg->Close();
        delete m_pLoadingDlg;
        m_pLoadingDlg = nullptr;
    }
    return 0;
}

LRESULT CMovaltoDlg::OnCloseProgress(WPARAM, LPARAM)
{
    CloseProgressWindow();
    return 0;
}

// ---------------------------------------------------------------------------
// Language and quick settings

void CMovaltoDlg::OnLanguageSelected()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_LANGUAGE);
    int selection = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (selection < 0)
        return;
    int length = static_cast<int>(::SendMessageW(combo, CB_GETLBTEXTLEN, selection, 0));
    if (length <= 0)
        return;
    std::vector<wchar_t> text(length + 1, 0);
    ::SendMessageW(combo, CB_GETLBTEXT, selection, reinterpret_cast<LPARAM>(text.data()));
    CString name(text.data());
    name.MakeLower();
    name += L".ini";
    wmemset(g_szLanguageFile, 0, 512);
    lstrcpynW(g_szLanguageFile, name, 512);
    ApplyLanguageTexts();
    Invalidate();
}

void CMovaltoDlg::ShowCurrentProfile()
{
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (profile == nullptr || !::IsWindow(m_profilePicker.GetSafeHwnd()))
        return;
    m_profilePicker.SetProfileText(profile->desc_s, g_ProfileManager.GetCategoryIconIndex(profile->category_id));
}

void CMovaltoDlg::FillQuickSettingsCombo()
{
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (profile == nullptr)
        return;
    m_comboQuickSettings.ResetContent();
    for (int i = 0; i < profile->quicksettings.GetCount(); ++i)
        m_comboQuickSettings.AddString(GetQuickSettingName(profile->quicksettings.GetItem(i)->name));
    m_comboQuickSettings.SetCurSel(profile->quicksettings.current.id);
    if (profile->quicksettings.style == 1)
        m_comboQuickSettings.EnableWindow(FALSE);
    else if (profile->quicksettings.style == 5)
        m_comboQuickSettings.EnableWindow(TRUE);
    g_AppSettings.bCombine = 0;
    if (profile->list_index == 10)
        g_AppSettings.nSplitOption = 0;
}

void CMovaltoDlg::OnOutputSettings()
{
    // The DVD group talks to the burner: not while its start-up still runs.
    WaitForBurnerInit();
    double total = EstimateTotalOutputSize();
    CCustomizeSettingsDlg dialog(m_nDiscType, total, this);
    dialog.m_bBurnToDVD = g_AppSettings.bBurnToDVD;
    dialog.m_strDVDFolder = g_AppSettings.szDVDFolder;
    dialog.m_strBurnLabel = g_AppSettings.szBurnLabel;
    dialog.m_bBurnerReady = g_AppSettings.bBurnerReady;
    dialog.m_nBurnEngine = g_AppSettings.nBurnEngine;
    dialog.m_nWriterIndex = g_AppSettings.nWriterIndex;
    INT_PTR result = dialog.DoModal();
    // The main window owns the burner again.
    g_FoxBurner.SetOwner(this);
    if (result != IDOK)
        return;
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    int videoBitrate = profile != nullptr ? profile->video_bitrate.current.list_index : -1;
    int audioBitrate = profile != nullptr ? profile->audio_bitrate.current.list_index : -1;
    m_nDiscType = dialog.m_nDiscSize;
    FillQuickSettingsCombo();
    if (profile != nullptr)
        m_comboQuickSettings.SetCurSel(profile->quicksettings.current.id);
    g_ProfileManager.SetVideoBitrateIndex(videoBitrate);
    g_ProfileManager.SetAudioBitrateIndex(audioBitrate);
    g_AppSettings.bBurnToDVD = dialog.m_bBurnToDVD;
    wmemset(g_AppSettings.szDVDFolder, 0, MAX_PATH);
    lstrcpynW(g_AppSettings.szDVDFolder, dialog.m_strDVDFolder, MAX_PATH);
    wmemset(g_AppSettings.szBurnLabel, 0, MAX_PATH);
    lstrcpynW(g_AppSettings.szBurnLabel, dialog.m_strBurnLabel, MAX_PATH);
    g_AppSettings.bBurnerReady = dialog.m_bBurnerReady;
    g_AppSettings.nBurnEngine = dialog.m_nBurnEngine;
    g_AppSettings.nWriterIndex = dialog.m_nWriterIndex;
    RefreshAllRows();
}

LRESULT CMovaltoDlg::OnProfileChanged(WPARAM, LPARAM)
{
    // The id, not the position: the settings load selects the profile by id.
    g_AppSettings.nProfileIndex = g_ProfileManager.GetCurrentProfileId();
    FillQuickSettingsCombo();
    ChangeOutputExtensions();
    RefreshAllRows();
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (profile != nullptr && profile->list_index == 10)
        SendMessage(WM_COMMAND, IDC_OUTPUT_SETTINGS, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// The audio track of the current item

LRESULT CMovaltoDlg::OnFillAudioCombo(WPARAM wParam, LPARAM)
{
    m_comboAudioTrack.ResetContent();
    struCSourceInfo* item = GetItem(static_cast<int>(wParam));
    if (item == nullptr)
        return 0;
    int streams = std::min(std::max(item->mediaInfo.nAudioEntries, 0), static_cast<int>(PROXY_DETAIL_AUDIO_ENTRIES));
    const CString stream = GetLanguageSectionString(L"MainDialog", kMainAudioStream, L"Audio Stream #");
    for (int i = 0; i < streams; ++i) {
        const ProxyAudioDetail& audio = item->mediaInfo.audio[i];
        CString entry;
        entry.Format(L"%s%d: %s", (const wchar_t*)stream, i, (const wchar_t*)AudioTrackText(audio, L", "));
        m_comboAudioTrack.AddString(entry);
    }
    m_comboAudioTrack.SetCurSel(item->nSelectedStream);
    return 0;
}

void CMovaltoDlg::OnAudioComboSelected()
{
    int selection = m_comboAudioTrack.GetCurSel();
    struCSourceInfo* item = GetItem(static_cast<int>(CurrentRow()));
    // No selection (CB_ERR) names no stream: storing it would make the
    // player and the run index the streams with -1.
    if (item != nullptr && selection >= 0)
        item->nSelectedStream = selection;
    RefreshAllRows();
}

LRESULT CMovaltoDlg::OnShowMediaInfo(WPARAM wParam, LPARAM lParam)
{
    // Only the grid's own double click or menu, one box at a time: any
    // program can post this, and each would open a modal box of its own.
    if (!OwnMessages::TakeRequest(m_hWnd, WM_SHOW_MEDIA_INFO, wParam, lParam) || m_bShowingMediaInfo)
        return 0;
    // Compared unsigned: a negative row is no item.
    if (static_cast<size_t>(wParam) >= static_cast<size_t>(m_arrSourceInfo.GetSize()))
        return 0;
    struCSourceInfo* item = GetItem(static_cast<int>(wParam));
    if (item == nullptr)
        return 0;
    m_bShowingMediaInfo = true;
    const int stream = item->nSelectedStream;
    CDialogMediaInfo dialog(item, nullptr);
    const bool ok = dialog.DoModal() == IDOK;
    m_bShowingMediaInfo = false;
    // A run converts its items as they were at its Start: the box shows a
    // row then, and its choice of track waits for the run's end.
    if (ok && (g_AppSettings.bConverting || m_bStarting) && item->nSelectedStream != stream) {
        Log(0, L"Audio stream %d of row %d not taken during a run\n", item->nSelectedStream, static_cast<int>(wParam));
        item->nSelectedStream = stream;
    }
    if (ok) {
        RefreshAllRows();
        PostMessage(WM_FILL_AUDIO_COMBO, static_cast<WPARAM>(m_grid.GetCurrentItemRow()), 0);
    }
    return 0;
}

LRESULT CMovaltoDlg::OnSelectAudio(WPARAM wParam, LPARAM lParam)
{
    // Only the grid's own menu: any program can post this.
    if (!OwnMessages::TakeRequest(m_hWnd, WM_SELECT_AUDIO, wParam, lParam))
        return 0;
    int row = static_cast<int>(wParam);
    int stream = static_cast<int>(lParam);
    struCSourceInfo* item = GetItem(row);
    if (item == nullptr)
        return 0;
    // A track the item does not have would be handed to its encoder.
    if (stream < 0 || stream >= item->nAudioStreams) {
        Log(1, L"Audio stream %d of row %d refused: the item has %d\n", stream, row, item->nAudioStreams);
        return 0;
    }
    // A run converts its items as they were at its Start.
    if (g_AppSettings.bConverting || m_bStarting) {
        Log(0, L"Audio stream %d of row %d not taken during a run\n", stream, row);
        return 0;
    }
    item->nSelectedStream = stream;
    PostMessage(WM_FILL_AUDIO_COMBO, static_cast<WPARAM>(row), 0);
    Log(0, L"Set auduo stream iIndex:%d, iSel:%d\n", row, stream);
    RefreshAllRows();
    return 0;
}

// ---------------------------------------------------------------------------
// Commands that open other windows

void CMovaltoDlg::OnGeneralSettings()
{
    const CString before = g_AppSettings.szOutputFolder;
    CDialogGeneralSetting settings(NULL);
    // The dialog writes the folder setting only: the items, the folder box
    // and the DVD folder follow it as they do a folder chosen here.
    if (settings.DoModal() == IDOK && before.Compare(g_AppSettings.szOutputFolder) != 0)
        ApplyOutputFolder(g_AppSettings.szOutputFolder);
}

void CMovaltoDlg::OnAbout()
{
    CVelmAbout about(NULL);
    about.DoModal();
}

void CMovaltoDlg::OnHelp()
{
    ShowHelpTopic(m_hWnd);
}

void CMovaltoDlg::OnHomePage()
{
    wchar_t address[256] = {};
    // A missing file or key has been told to the user already.
    if (ReadLinkIni(L"Home page", address) != 0)
        return;
    OpenUrl(address, SW_SHOW);
}

void CMovaltoDlg::OnOpenOutputFolder()
{
    CString folder = g_AppSettings.szOutputFolder;
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        CreateDirectoryTree(folder);
    CString verb = GetLanguageString(kStrOpenVerb, L"open");
    WidgetShell().shellExecute(NULL, verb, folder, NULL, NULL, SW_SHOWNORMAL);
}

void CMovaltoDlg::OnConsoleFiles()
{
    CFileBrowserDlg dialog(g_AppSettings.szOutputFolder, this);
    dialog.DoModal();
}

void CMovaltoDlg::OnQualitySelected()
{
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (profile == nullptr)
        return;
    int selection = static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, IDC_QUICK_SETTINGS), CB_GETCURSEL, 0, 0));
    if (selection < 0)
        return;
    g_ProfileManager.ApplyQuickSetting(selection);
    g_ProfileManager.SetVideoBitrateIndex(profile->quicksettings.current.vb);
    g_ProfileManager.SetAudioBitrateIndex(profile->quicksettings.current.ab);
    RefreshAllRows();
    profile->volume = 100.0f;
}
