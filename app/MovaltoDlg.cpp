#include "app/MovaltoDlg.h"

#include "app/BrowseDirEditVelm.h"
#include "app/ConvertCommand.h"
#include "app/DecoderNotices.h"
#include "app/DialogGeneralSetting.h"
#include "app/VelmAbout.h"
#include "app/ItemInformation.h"
#include "app/LoadingDlg.h"
#include "app/MovaltoApp.h"
#include "app/ProgressDlg.h"
#include "app/SourceInfo.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/DisableScreenSave.h"
#include "core/EncoderProxyNotices.h"
#include "core/InstanceChecker.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/SkinBox.h"
#include "core/TimeFormat.h"
#include "core/Utility.h"
#include "dvd/burn/FoxBurner.h"
#include "dvd/flow/DvdFlow.h"
#include "resources/resource.h"
#include "widgets/HyperLink.h"
#include "widgets/WidgetHooks.h"

#include <htmlhelp.h>
#include <shellapi.h>
#include <process.h>
#include <algorithm>
#include <ctime>
#include <vector>
#include <wtsapi32.h>

namespace {

// HTML Help's display-topic entry, loaded at run time: the program runs without it.
typedef HWND (WINAPI* HtmlHelpAFn)(HWND, LPCSTR, UINT, DWORD_PTR);

void ShowHelpTopic()
{
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    CString topic;
    topic.Format(L"%s%s", folder, L"help.chm::overview.htm");
    CStringA topicA = VelmWideCharToMultiByte(topic);
    HMODULE hhctrl = LoadLibraryW(L"hhctrl.ocx");
    if (hhctrl == NULL)
        return;
    HtmlHelpAFn htmlHelp = reinterpret_cast<HtmlHelpAFn>(GetProcAddress(hhctrl, "HtmlHelpA"));
    if (htmlHelp != NULL)
        htmlHelp(NULL, topicA, HH_DISPLAY_TOPIC, 0);
}

// The Windows Media Format runtime is only tested for; its entry is looked up
// at run time so that the program starts where it is missing.
typedef HRESULT (WINAPI* WMCreateProfileManagerFn)(IUnknown**);

bool MediaFormatRuntimePresent()
{
    HMODULE wmvcore = LoadLibraryW(L"wmvcore.dll");
    if (wmvcore == NULL)
        return false;
    auto create = reinterpret_cast<WMCreateProfileManagerFn>(GetProcAddress(wmvcore, "WMCreateProfileManager"));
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

CString FileNameOf(const CString& path)
{
    return path.Mid(path.ReverseFind(L'\\') + 1);
}

void CopyText(wchar_t* target, size_t capacity, const CString& text)
{
    wcsncpy(target, text, capacity - 1);
    target[capacity - 1] = 0;
}

CString ReadyText()
{
    return GetLanguageSectionString(L"MainDialog", 7036, L"Ready");
}

const wchar_t kOpenFilter[] =
    L"%s|*.avi; *.divx; *.div; *.xvid; *.mpeg; *.mpg; *.wmv; *.asf; *.asx; *.rm; *.rmvb; *.dat; *.mov; *.flv;*.vob; "
    L"*.mp4; *.3gp;*.3gpp;*.3gp2; *.nsv;*.mp4;*.mpeg4;*.3g2;*.dvr-ms;*.mkv;*.mts; *.m2ts; *.ts; *.xwmv|"
    L"AVI (*.avi)|*.avi|DivX (*.divx; *.div)|*.divx; *.div|Xvid (*.xvid)|*.xvid|MPEG (*.mpeg; *.mpg)|*.mpeg; *mpg|"
    L"WMV (*.wmv)|*.wmv|ASF (*.asf)|*.asf|ASX (*.asx)|*.asx|Real Video(*.rm;*.rmvb)|*.rm; *.rmvb|"
    L"VCD Format (*.dat)|*.dat|Quick Time Format (*.mov)|*.mov|FLV (*.flv)|*.flv|MP4 (*.mp4; *.mpeg4)|*.mp4;*.mpeg4|"
    L"3GP (*.3gp;*.3gpp;*.3gp2;*.3g2)|*.3gp;*.3gpp;*.3gp2;*.3g2|Decrypted VOB(*.vob)|*.vob|"
    L"Nullsoft Video(*.NSV)|*.nsv|DVR-MS Files(*.dvr-ms)|*.dvr-ms|MKV (*.mkv)|*.mkv|"
    L"MTS (*.mts *.m2ts)|*.mts; *.m2ts|TS (*.ts)|*.ts|All(*.*)|*.*||";

// The open dialog's file-name buffer: room for many files at once.
const DWORD kOpenBufferChars = 260000;
const DWORD kOpenBufferAnnounced = 130000;

// Runs the open dialog on the calling thread; the chosen paths in order.
bool RunOpenDialog(HWND owner, CStringArray& paths)
{
    CString filter;
    filter.Format(kOpenFilter,
                  (const wchar_t*)GetLanguageSectionString(L"MainDialog", 7050, L"All Supported Video Media Format"));
    if (filter.GetLength() > 1023)
        filter = filter.Left(1023);
    // The framework's filter form: '|' separators become NULs.
    std::vector<wchar_t> filterBuffer(filter.GetLength() + 2, 0);
    for (int i = 0; i < filter.GetLength(); ++i)
        filterBuffer[i] = filter[i] == L'|' ? 0 : filter[i];

    std::vector<wchar_t> names(kOpenBufferChars, 0);
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filterBuffer.data();
    ofn.lpstrFile = names.data();
    ofn.nMaxFile = kOpenBufferAnnounced;
    ofn.Flags = OFN_ENABLESIZING | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameW(&ofn))
        return false;

    // One path, or a folder followed by names, each ended by a NUL.
    const wchar_t* p = names.data();
    CString first = p;
    p += first.GetLength() + 1;
    if (*p == 0) {
        paths.Add(first);
        return true;
    }
    CString folder = first;
    if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] != L'\\')
        folder += L"\\";
    while (*p != 0) {
        CString name = p;
        paths.Add(folder + name);
        p += name.GetLength() + 1;
    }
    return true;
}

// A process of an earlier run of this program: its image lies in our folder.
bool IsOurLeftoverProcess(DWORD pid)
{
    if (pid == 0 || pid == GetCurrentProcessId())
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    if (process == NULL)
        return false;
    wchar_t image[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    bool ours = false;
    if (QueryFullProcessImageNameW(process, 0, image, &size)) {
        wchar_t folder[MAX_PATH];
        GetExeFolder(folder);
        CString imageFolder = FolderOf(CString(image));
        ours = imageFolder.CompareNoCase(folder) == 0;
    }
    CloseHandle(process);
    return ours;
}

} // namespace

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
    ON_MESSAGE(WM_START_LOG_PROCESS, &CMovaltoDlg::OnStartLogProcess)
    ON_MESSAGE(WM_SHOW_LOADING, &CMovaltoDlg::OnShowLoading)
    ON_MESSAGE(WM_CLOSE_LOADING, &CMovaltoDlg::OnCloseLoading)
    ON_MESSAGE(WM_CLOSE_PROGRESS, &CMovaltoDlg::OnCloseProgress)
    ON_MESSAGE(WM_ADD_SOURCE_ROW, &CMovaltoDlg::OnAddSourceRow)
    ON_MESSAGE(WM_GET_AUDIO_COUNT, &CMovaltoDlg::OnGetAudioCount)
    ON_MESSAGE(WM_OUTPUT_FOLDER_CHANGED, &CMovaltoDlg::OnOutputFolderChanged)
    ON_MESSAGE(WM_PROFILE_CHANGED, &CMovaltoDlg::OnProfileChanged)
    ON_MESSAGE(WM_FILL_AUDIO_COMBO, &CMovaltoDlg::OnFillAudioCombo)
    ON_MESSAGE(WM_SELECT_AUDIO, &CMovaltoDlg::OnSelectAudio)
    ON_CBN_SELCHANGE(IDC_AUDIO_TRACK, &CMovaltoDlg::OnAudioComboSelected)
    ON_BN_CLICKED(IDC_GENERAL_SETTINGS, &CMovaltoDlg::OnGeneralSettings)
    ON_BN_CLICKED(IDC_ABOUT, &CMovaltoDlg::OnAbout)
    ON_BN_CLICKED(IDC_HELP_BUTTON, &CMovaltoDlg::OnHelp)
    ON_BN_CLICKED(IDC_HOME_PAGE, &CMovaltoDlg::OnHomePage)
    ON_BN_CLICKED(IDC_OPEN_OUTPUT_FOLDER, &CMovaltoDlg::OnOpenOutputFolder)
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
END_MESSAGE_MAP()

CMovaltoDlg::CMovaltoDlg(CWnd* pParent)
    : CDialog(IDD, pParent), m_nSessionState(8), m_nDiscType(0), m_bSessionNotifications(false),
      m_pLoadingDlg(nullptr), m_pDisableScreenSave(nullptr), m_bAddingFiles(0), m_encoderPool(this),
      m_nRefreshTimer(0), m_bStopLook(false), m_bEnding(false)
{
    InitializeCriticalSection(&m_sourceLock);
    m_hIcon = FwGetApp() != nullptr ? FwGetApp()->LoadIcon(IDR_MAINFRAME) : NULL;
    m_pDisableScreenSave = new CDisableScreenSave();
}

CMovaltoDlg::~CMovaltoDlg()
{
    if (m_bSessionNotifications && ::IsWindow(m_hWnd))
        WTSUnRegisterSessionNotification(m_hWnd);
    m_bSessionNotifications = false;
    delete m_pLoadingDlg;
    m_pLoadingDlg = nullptr;
    delete m_pDisableScreenSave;
    m_pDisableScreenSave = nullptr;
    delete g_pProgressDlg;
    g_pProgressDlg = nullptr;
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

    ShowListOrPicture();
    SetPreviewPlayLook(false);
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
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == NULL)
        return;
    Log(1, L"Ending the leftover window %s of process %lu\n", title, pid);
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
}

LRESULT CMovaltoDlg::OnStartLogProcess(WPARAM, LPARAM)
{
    StartLogProcess();
    return 0;
}

void CMovaltoDlg::StartLogProcess()
{
    if (!GetLogProcess().StartLogProcess(m_hWnd)) {
        CString text;
        text.Format(L"%s\n%s", (const wchar_t*)GetLanguageString(4011, L"Error on Create Velm Log App!"),
                    (const wchar_t*)GetLanguageString(4012, L"Please reinstalled this software, or contact Support."));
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

void CMovaltoDlg::EndLogProcessOnCrash()
{
    GetLogProcess().EndLogProcess(L"Abort By Unknow Error");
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
        {IDC_GROUP_OUTPUT_SETTINGS, L"PROFILE CUSTOM", 10500, L"Output Settings"},
        {IDC_LABEL_OUTPUT_FORMAT, L"PROFILE CUSTOM", 10525, L"Output Format:"},
        {IDC_LABEL_PROFILE_SETTINGS, L"PROFILE CUSTOM", 10502, L"Profile Settings:"},
        {IDC_OUTPUT_SETTINGS, L"MainDialog", 7053, L"Setting"},
        {IDC_LABEL_OUTPUT_FOLDER, L"MainDialog", 7059, L"Output Folder:"},
    };
    ApplyButtonTooltips();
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
}

BOOL CMovaltoDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
        ShowHelpTopic();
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
        if (!g_AppSettings.bStopRequested) {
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

BOOL CMovaltoDlg::OnCopyData(CWnd*, COPYDATASTRUCT* pCopyDataStruct)
{
    switch (RouteOfReply(m_editorRoute)) {
    case REPLY_TO_MAIN_POOL:
        m_encoderPool.DispatchProxyReply(pCopyDataStruct);
        break;
    case REPLY_TO_EDITOR_POOL:
        m_editorRoute.pPool->DispatchProxyReply(pCopyDataStruct);
        break;
    default:
        break;  // the editor is gone or closing: its late replies are dropped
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
    if (g_AppSettings.bConverting) {
        PlainMessageBox(GetLanguageString(4070, L"Please stop convert process first."), MB_OK);
        return;
    }
    SkinWindow(m_hWnd);
    EndDialog(IDOK);
}

void CMovaltoDlg::OnDestroy()
{
    OnPreviewStop();
    EndBurnerInit();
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
// The source list

int CMovaltoDlg::GetItemCount()
{
    EnterCriticalSection(&m_sourceLock);
    int count = static_cast<int>(m_arrSourceInfo.GetSize());
    LeaveCriticalSection(&m_sourceLock);
    return count;
}

struCSourceInfo* CMovaltoDlg::GetItem(int index)
{
    EnterCriticalSection(&m_sourceLock);
    struCSourceInfo* item = (index >= 0 && index < m_arrSourceInfo.GetSize()) ? m_arrSourceInfo[index] : nullptr;
    LeaveCriticalSection(&m_sourceLock);
    return item;
}

void CMovaltoDlg::FreeAllItems()
{
    EnterCriticalSection(&m_sourceLock);
    while (m_arrSourceInfo.GetSize() > 0) {
        delete m_arrSourceInfo[0];
        m_arrSourceInfo.RemoveAt(0);
    }
    LeaveCriticalSection(&m_sourceLock);
}

int CMovaltoDlg::CountCheckedItems()
{
    int count = 0;
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItem(i)->bChecked)
            ++count;
    return count;
}

int CMovaltoDlg::IndexOfCheckedItem(int n)
{
    int seen = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (!GetItem(i)->bChecked)
            continue;
        if (seen == n)
            return i;
        ++seen;
    }
    return -1;
}

void CMovaltoDlg::ReadCheckColumn()
{
    int count = GetItemCount();
    for (int i = 0; i < count && i < m_grid.GetRowCount(); ++i) {
        CString text;
        m_grid.CopyTextAt(0, i, &text);
        GetItem(i)->bChecked = _wtoi(text) != 0;
    }
}

int CMovaltoDlg::GetPathKind(const CString& path)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? 0 : -1;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 2 : 1;
}

long CMovaltoDlg::CurrentRow()
{
    if (!::IsWindow(m_grid.GetSafeHwnd()))
        return -1;
    long row = m_grid.GetCurrentItemRow();
    return row < GetItemCount() ? row : -1;
}

void CMovaltoDlg::ShowListOrPicture()
{
    bool any = GetItemCount() > 0;
    if (::IsWindow(m_grid.GetSafeHwnd()))
        m_grid.ShowWindow(any ? SW_SHOW : SW_HIDE);
    HWND picture = ::GetDlgItem(m_hWnd, IDC_EMPTY_LIST_PICTURE);
    if (picture != NULL)
        ::ShowWindow(picture, any ? SW_HIDE : SW_SHOW);
}

void CMovaltoDlg::ShowUnsupportedNotice(const CString& path, int show)
{
    if (!show)
        return;
    bool addOnInstalled = false;
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Movalto\\codec\\path", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        wchar_t value[513] = {};
        DWORD size = 1024;
        DWORD type = 0;
        if (RegQueryValueExW(key, L"path", NULL, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            value[512] = 0;
            addOnInstalled = value[0] != 0 && GetPathKind(value) == 1;
        }
        RegCloseKey(key);
    }
    if (addOnInstalled) {
        CDisplayUnsupportInfo notice(path, nullptr);
        notice.DoModal();
    } else {
        CDownloadDecoderDlg notice(path, nullptr);
        notice.DoModal();
    }
}

bool CMovaltoDlg::AddFile(const CString& path, int showNotice)
{
    HCURSOR oldCursor = SetCursor(LoadCursor(NULL, IDC_WAIT));

    ProxyMediaInfoBody* info = nullptr;
    if (!m_encoderPool.ProbeMediaFile(path, L"", &info) || info == nullptr) {
        Log(1, L"Add File:%s Failed encoder proxy crashed\n", (const wchar_t*)path);
        SetCursor(oldCursor);
        ShowUnsupportedNotice(path, showNotice);
        return false;
    }
    if (info->bSupported == 0) {
        Log(0, L"Add File:%s Failed the file is not supported\n", (const wchar_t*)path);
        SetCursor(oldCursor);
        ShowUnsupportedNotice(path, showNotice);
        return false;
    }
    CString videoCodec(info->szVideoCodec);
    Log(0, L"Add File:%s Successful, filetype:%d, codec:%s\n", (const wchar_t*)path, info->nFileFormat,
        (const wchar_t*)videoCodec);

    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    CString ext = profile != nullptr ? profile->ext : CString(L"mp4");
    struCSourceInfo* item = new struCSourceInfo();
    FillSourceItemFromProbe(*item, path, *info, MakeOutputPath(g_AppSettings.szOutputFolder, path, ext),
                            g_AppSettings.strFontFile, ReadyText());
    Log(0, L"Add media, audio tracks:%d, default:%d.\n", info->nAudioStreams, info->nDefaultAudioStream);
    Log(0, L"Add media, audio tracks:%d, default:%d.\n", item->nAudioStreams, item->nSelectedStream);
    Log(0,
        L"Get Media info, fps:%f, size:%dx%d, duration:%f, bitrate:%d,\nSupport:%d, fileSize:%f, aspect:%f, audio "
        L"streams:%d, default streams:%d,\nfileFMT:%d, VC:%s, AC:%s;\n",
        item->fFps, item->nWidth, item->nHeight, item->dDuration, info->nBitRate, info->bSupported, info->fFileSize,
        item->fAspect, item->nAudioStreams, item->nDefaultStream, item->nFileFMT, (const wchar_t*)videoCodec,
        (const wchar_t*)CString(item->szAudioCodec));

    EnterCriticalSection(&m_sourceLock);
    item->strOutputFile = ::MakeUniqueOutputName(item->strOutputFile, m_arrSourceInfo, -1);
    int index = static_cast<int>(m_arrSourceInfo.Add(item));
    LeaveCriticalSection(&m_sourceLock);

    AddSourceRowBlock* block = new AddSourceRowBlock();
    CopyText(block->szInputFile, 260, FileNameOf(path));
    CopyText(block->szMediaInfo, 200, BuildItemInformation(*item));
    CopyText(block->szOutputFile, 260, FileNameOf(item->strOutputFile));
    CopyText(block->szStatus, 100, item->strStatus);
    SendMessage(WM_ADD_SOURCE_ROW, reinterpret_cast<WPARAM>(block), index);

    SetCursor(LoadCursor(NULL, IDC_ARROW));
    return true;
}

LRESULT CMovaltoDlg::OnAddSourceRow(WPARAM wParam, LPARAM lParam)
{
    AddSourceRowBlock* block = reinterpret_cast<AddSourceRowBlock*>(wParam);
    struCSourceInfo* item = GetItem(static_cast<int>(lParam));
    if (block != nullptr && item != nullptr) {
        SourceRowRecord record;
        record.checked = item->bChecked;
        record.inputFile = block->szInputFile;
        record.mediaInfo = block->szMediaInfo;
        record.mediaInfoNote = item->strMediaInfoNote;
        record.outputFile = block->szOutputFile;
        record.status = ReadyText();
        record.percent = item->nPercent;
        m_grid.AddSourceRow(record);
    }
    delete block;
    ShowListOrPicture();
    return 0;
}

bool CMovaltoDlg::BeginAddingFiles(void (*thread)(void*))
{
    // Stops the preview first (it shares the pool) once the player exists.
    if (!m_encoderPool.RestartEncoderProxy()) {
        CString text;
        text.Format(L"%s\n%s", (const wchar_t*)GetLanguageString(4010, L"Encoder Proxy setup error!"),
                    (const wchar_t*)GetLanguageString(4012, L"Please reinstalled this software, or contact Support."));
        SkinMessageBox(text, MB_OK);
        return false;
    }
    if (_beginthread(thread, 0, this) == static_cast<uintptr_t>(-1)) {
        Log(1, L"[error] the add-files thread could not start\n");
        m_encoderPool.StopAllEncoderProxies();
        return false;
    }
    return true;
}

void CMovaltoDlg::OnOpenFiles()
{
    // Adding restarts the pool, which would end the run's encoders.
    if (g_AppSettings.bConverting)
        return;
    // The flag is taken here, before the thread exists, so that a second
    // command or drop cannot start another thread on the same pool.
    if (InterlockedCompareExchange(&m_bAddingFiles, 1, 0) != 0)
        return;
    // Adding probes through the pool the preview plays in.
    OnPreviewStop();
    if (!BeginAddingFiles(&CMovaltoDlg::OpenFilesThread))
        InterlockedExchange(&m_bAddingFiles, 0);
}

void CMovaltoDlg::OnDropFiles(HDROP hDropInfo)
{
    CStringArray dropped;
    UINT count = DragQueryFileW(hDropInfo, 0xFFFFFFFF, NULL, 0);
    for (UINT i = 0; i < count; ++i) {
        wchar_t path[MAX_PATH] = {};
        if (DragQueryFileW(hDropInfo, i, path, MAX_PATH) > 0)
            dropped.Add(path);
    }
    DragFinish(hDropInfo);
    if (dropped.GetSize() == 0)
        return;
    if (g_AppSettings.bConverting) {
        // Adding restarts the pool, which would end the run's encoders.
        Log(0, L"Drop of %d file(s) refused while converting\n", static_cast<int>(dropped.GetSize()));
        return;
    }

    EnterCriticalSection(&m_sourceLock);
    bool busy = m_bAddingFiles != 0;
    if (busy) {
        // A drop while files are being added joins the running work rather
        // than being lost: the thread adds these paths before it ends.
        for (INT_PTR i = 0; i < dropped.GetSize(); ++i)
            m_arrDroppedFiles.Add(dropped[i]);
    } else {
        m_bAddingFiles = 1;
        m_arrDroppedFiles.RemoveAll();
        for (INT_PTR i = 0; i < dropped.GetSize(); ++i)
            m_arrDroppedFiles.Add(dropped[i]);
    }
    LeaveCriticalSection(&m_sourceLock);
    if (busy) {
        Log(0, L"Drop of %d file(s) queued while files are being added\n", static_cast<int>(dropped.GetSize()));
        return;
    }
    // Adding probes through the pool the preview plays in.
    OnPreviewStop();
    if (!BeginAddingFiles(&CMovaltoDlg::DropFilesThread)) {
        EnterCriticalSection(&m_sourceLock);
        m_arrDroppedFiles.RemoveAll();
        m_bAddingFiles = 0;
        LeaveCriticalSection(&m_sourceLock);
    }
}

void CMovaltoDlg::AddPaths(const CStringArray& paths)
{
    if (paths.GetSize() == 0)
        return;
    SendMessage(WM_SHOW_LOADING, 0, 0);
    for (INT_PTR i = 0; i < paths.GetSize(); ++i)
        AddFile(paths[i], 1);
    SendMessage(WM_CLOSE_LOADING, 0, 0);
}

void CMovaltoDlg::FinishAddingFiles()
{
    for (;;) {
        CStringArray more;
        EnterCriticalSection(&m_sourceLock);
        for (INT_PTR i = 0; i < m_arrDroppedFiles.GetSize(); ++i)
            more.Add(m_arrDroppedFiles[i]);
        m_arrDroppedFiles.RemoveAll();
        LeaveCriticalSection(&m_sourceLock);
        if (more.GetSize() > 0) {
            AddPaths(more);
            continue;
        }
        // The pool is emptied outside the lock (the UI thread takes it to
        // read the list); a drop that came meanwhile is picked up below.
        m_encoderPool.StopAllEncoderProxies();
        EnterCriticalSection(&m_sourceLock);
        bool late = m_arrDroppedFiles.GetSize() > 0;
        if (!late)
            m_bAddingFiles = 0;
        LeaveCriticalSection(&m_sourceLock);
        if (!late)
            return;
        if (!m_encoderPool.RestartEncoderProxy()) {
            EnterCriticalSection(&m_sourceLock);
            Log(1, L"[error] %d dropped file(s) not added: no encoder process\n",
                static_cast<int>(m_arrDroppedFiles.GetSize()));
            m_arrDroppedFiles.RemoveAll();
            m_bAddingFiles = 0;
            LeaveCriticalSection(&m_sourceLock);
            return;
        }
    }
}

void CMovaltoDlg::OpenFilesThread(void* dialog)
{
    CMovaltoDlg* self = static_cast<CMovaltoDlg*>(dialog);
    CStringArray paths;
    if (RunOpenDialog(self->m_hWnd, paths))
        self->AddPaths(paths);
    self->FinishAddingFiles();
    _endthread();
}

void CMovaltoDlg::DropFilesThread(void* dialog)
{
    CMovaltoDlg* self = static_cast<CMovaltoDlg*>(dialog);
    self->FinishAddingFiles();
    _endthread();
}

LRESULT CMovaltoDlg::OnGetAudioCount(WPARAM wParam, LPARAM)
{
    struCSourceInfo* item = GetItem(static_cast<int>(wParam));
    return item != nullptr ? item->nAudioStreams : 0;
}

void CMovaltoDlg::OnDeleteItem()
{
    if (IsAddingFiles())
        return;
    long row = CurrentRow();
    if (row < 0)
        return;
    EnterCriticalSection(&m_sourceLock);
    struCSourceInfo* item = m_arrSourceInfo[row];
    m_arrSourceInfo.RemoveAt(row);
    LeaveCriticalSection(&m_sourceLock);
    delete item;
    m_grid.RemoveRow(row);
    ShowListOrPicture();
}

void CMovaltoDlg::OnMoveUp()
{
    if (IsAddingFiles())
        return;
    long row = CurrentRow();
    if (row < 1)
        return;
    EnterCriticalSection(&m_sourceLock);
    struCSourceInfo* item = m_arrSourceInfo[row];
    m_arrSourceInfo[row] = m_arrSourceInfo[row - 1];
    m_arrSourceInfo[row - 1] = item;
    LeaveCriticalSection(&m_sourceLock);
    RefreshAllRows();
    m_grid.SelectRowAbove(row);
}

void CMovaltoDlg::OnMoveDown()
{
    if (IsAddingFiles())
        return;
    long row = CurrentRow();
    if (row < 0 || row >= GetItemCount() - 1)
        return;
    EnterCriticalSection(&m_sourceLock);
    struCSourceInfo* item = m_arrSourceInfo[row];
    m_arrSourceInfo[row] = m_arrSourceInfo[row + 1];
    m_arrSourceInfo[row + 1] = item;
    LeaveCriticalSection(&m_sourceLock);
    RefreshAllRows();
    m_grid.SelectRowBelow(row);
}

// ---------------------------------------------------------------------------
// Rows

CString CMovaltoDlg::BuildItemInformation(struCSourceInfo& item)
{
    return ::BuildItemInformation(item, g_ProfileManager.GetCurrentProfile());
}

SourceRowRecord CMovaltoDlg::MakeRowRecord(struCSourceInfo& item)
{
    SourceRowRecord record;
    record.checked = item.bChecked;
    record.inputFile = FileNameOf(item.strSourceFile);
    record.mediaInfo = BuildItemInformation(item);
    record.mediaInfoNote = item.strMediaInfoNote;
    record.outputFile = FileNameOf(item.strOutputFile);
    record.status = item.strStatus;
    record.percent = item.nPercent;
    return record;
}

void CMovaltoDlg::RefreshAllRows()
{
    if (!::IsWindow(m_grid.GetSafeHwnd()))
        return;
    int count = GetItemCount();
    for (int i = 0; i < count && i < m_grid.GetRowCount(); ++i)
        m_grid.SetSourceRow(i, MakeRowRecord(*GetItem(i)));
}

// ---------------------------------------------------------------------------
// Output names

CString CMovaltoDlg::MakeUniqueOutputName(const CString& candidate, int excludeIndex)
{
    EnterCriticalSection(&m_sourceLock);
    CString path = ::MakeUniqueOutputName(candidate, m_arrSourceInfo, excludeIndex);
    LeaveCriticalSection(&m_sourceLock);
    return path;
}

void CMovaltoDlg::RebuildOutputNames()
{
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    CString ext = profile != nullptr ? profile->ext : CString(L"mp4");
    int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        struCSourceInfo* item = GetItem(i);
        item->strOutputFile = MakeOutputPath(g_AppSettings.szOutputFolder, item->strSourceFile, ext);
    }
    // Two items of the same name from different folders would otherwise
    // write one file: keep the names apart among the items (files that
    // already exist are renamed at Start).
    for (int i = 1; i < count; ++i) {
        struCSourceInfo* item = GetItem(i);
        CString name = item->strOutputFile;
        bool clash = false;
        for (int j = 0; j < i; ++j)
            clash = clash || GetItem(j)->strOutputFile.Compare(name) == 0;
        if (clash)
            item->strOutputFile = MakeUniqueOutputName(name, i);
    }
}

LRESULT CMovaltoDlg::OnOutputFolderChanged(WPARAM, LPARAM)
{
    CString folder;
    GetDlgItemText(IDC_OUTPUT_FOLDER, folder);
    CopyText(g_AppSettings.szOutputFolder, MAX_PATH, folder);
    CString dvd = DvdFolderFor(g_AppSettings.szOutputFolder);
    wmemset(g_AppSettings.szDVDFolder, 0, MAX_PATH);
    CopyText(g_AppSettings.szDVDFolder, MAX_PATH, dvd);
    RebuildOutputNames();
    RefreshAllRows();
    return 0;
}

void CMovaltoDlg::ChangeOutputExtensions()
{
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (profile == nullptr)
        return;
    int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        struCSourceInfo* item = GetItem(i);
        CString path = item->strOutputFile;
        int dot = path.ReverseFind(L'.');
        int slash = path.ReverseFind(L'\\');
        CString stem = dot > slash ? path.Left(dot) : path;
        item->strOutputFile = MakeUniqueOutputName(stem + L"." + profile->ext, i);
    }
}

int CMovaltoDlg::RenameExistingOutputs()
{
    int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        struCSourceInfo* item = GetItem(i);
        if (item->bChecked && OutputPathExists(item->strOutputFile))
            item->strOutputFile = MakeUniqueOutputName(item->strOutputFile, i);
    }
    RefreshAllRows();
    return 1;
}

double CMovaltoDlg::EstimateTotalOutputSize()
{
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (profile == nullptr) {
        SkinMessageBox(GetLanguageString(5007, L"Failed of Getting current profile, Please restart software!"));
        return 0;
    }
    EnterCriticalSection(&m_sourceLock);
    double total = ::EstimateTotalOutputSize(m_arrSourceInfo, profile);
    LeaveCriticalSection(&m_sourceLock);
    return total;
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
    CopyText(g_szLanguageFile, 512, name);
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
        m_comboQuickSettings.AddString(profile->quicksettings.GetItem(i)->name);
    m_comboQuickSettings.SetCurSel(profile->quicksettings.current.id);
    if (profile->quicksettings.style == 1)
        m_comboQuickSettings.EnableWindow(FALSE);
    else if (profile->quicksettings.style == 5)
        m_comboQuickSettings.EnableWindow(TRUE);
    g_AppSettings.bCombine = 0;
    if (profile->list_index == 10)
        g_AppSettings.nSplitOption = 0;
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

namespace {

// Texts of the probe's detail block may come without a terminator.
CString DetailText(const WireChar* text, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && text[n] != 0)
        ++n;
    return CString(reinterpret_cast<const wchar_t*>(text), static_cast<int>(n));
}

} // namespace

LRESULT CMovaltoDlg::OnFillAudioCombo(WPARAM wParam, LPARAM)
{
    m_comboAudioTrack.ResetContent();
    struCSourceInfo* item = GetItem(static_cast<int>(wParam));
    if (item == nullptr)
        return 0;
    int streams = std::min(std::max(item->mediaInfo.nAudioEntries, 0), static_cast<int>(PROXY_DETAIL_AUDIO_ENTRIES));
    for (int i = 0; i < streams; ++i) {
        const ProxyAudioDetail& audio = item->mediaInfo.audio[i];
        CString entry;
        entry.Format(L"Audio Stream #%d: %s, %s, %s;", i,
                     (const wchar_t*)DetailText(audio.szFormat, sizeof(audio.szFormat) / sizeof(WireChar)),
                     (const wchar_t*)DetailText(audio.szChannels, sizeof(audio.szChannels) / sizeof(WireChar)),
                     (const wchar_t*)DetailText(audio.szLanguage, sizeof(audio.szLanguage) / sizeof(WireChar)));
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

LRESULT CMovaltoDlg::OnSelectAudio(WPARAM wParam, LPARAM lParam)
{
    int row = static_cast<int>(wParam);
    int stream = static_cast<int>(lParam);
    struCSourceInfo* item = GetItem(row);
    if (item != nullptr) {
        item->nSelectedStream = stream;
        PostMessage(WM_FILL_AUDIO_COMBO, static_cast<WPARAM>(row), 0);
    }
    Log(0, L"Set auduo stream iIndex:%d, iSel:%d\n", row, stream);
    RefreshAllRows();
    return 0;
}

// ---------------------------------------------------------------------------
// Commands that open other windows

void CMovaltoDlg::OnGeneralSettings()
{
    CDialogGeneralSetting settings(NULL);
    settings.DoModal();
}

void CMovaltoDlg::OnAbout()
{
    CVelmAbout about(NULL);
    about.DoModal();
}

void CMovaltoDlg::OnHelp()
{
    ShowHelpTopic();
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
    CString verb = GetLanguageString(4008, L"open");
    WidgetShell().shellExecute(NULL, verb, folder, NULL, NULL, SW_SHOWNORMAL);
}

void CMovaltoDlg::OnQualitySelected()
{
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (profile == nullptr)
        return;
    int selection =
        static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, IDC_QUICK_SETTINGS), CB_GETCURSEL, 0, 0));
    if (selection < 0)
        return;
    g_ProfileManager.ApplyQuickSetting(selection);
    g_ProfileManager.SetVideoBitrateIndex(profile->quicksettings.current.vb);
    g_ProfileManager.SetAudioBitrateIndex(profile->quicksettings.current.ab);
    RefreshAllRows();
    profile->volume = 100.0f;
}

// ---------------------------------------------------------------------------
// The conversion run

namespace {

bool RealShutdown(UINT flags)
{
    HANDLE token = NULL;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges = {};
        if (LookupPrivilegeValueW(NULL, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
            privileges.PrivilegeCount = 1;
            privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, NULL, NULL);
        }
        CloseHandle(token);
    }
    return ExitWindowsEx(flags, 0) != FALSE;
}

ShutdownFn g_shutdown = &RealShutdown;

// The drive root of a folder: up to and including its first backslash.
CString DriveRootOf(const CString& folder)
{
    CString root = folder.Left(folder.Find(L'\\') + 1);
    root.MakeLower();
    return root;
}

CString WithTrailingBackslash(const wchar_t* folder)
{
    CString text = folder;
    if (text.IsEmpty() || text[text.GetLength() - 1] != L'\\')
        text += L"\\";
    return text;
}

// The worker's own messages (a window it may own, such as a setup-error box).
void PumpThreadMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

ConversionTiming& CMovaltoDlg::RunTiming()
{
    static ConversionTiming timing;
    return timing;
}

ShutdownFn CMovaltoDlg::SetShutdownFunction(ShutdownFn shutdown)
{
    ShutdownFn previous = g_shutdown;
    g_shutdown = shutdown != nullptr ? shutdown : &RealShutdown;
    return previous;
}

bool CMovaltoDlg::ShutdownComputer(UINT flags)
{
    return g_shutdown(flags);
}

CString CMovaltoDlg::StatusText(int id)
{
    switch (id) {
    case 7036: return GetLanguageSectionString(L"MainDialog", 7036, L"Ready");
    case 7037: return GetLanguageSectionString(L"MainDialog", 7037, L"Completed");
    case 7038: return GetLanguageSectionString(L"MainDialog", 7038, L"Stopped");
    case 7039: return GetLanguageSectionString(L"MainDialog", 7039, L"Failed");
    case 7040: return GetLanguageSectionString(L"MainDialog", 7040, L"Seeking");
    case 7041: return GetLanguageSectionString(L"MainDialog", 7041, L"Converting");
    case 7042: return GetLanguageSectionString(L"MainDialog", 7042, L"Remuxing");
    case 7043: return GetLanguageSectionString(L"MainDialog", 7043, L"Paused");
    case 7062: return GetLanguageSectionString(L"MainDialog", 7062, L"remain:");
    default: return CString();
    }
}

int CMovaltoDlg::AppendItem(struCSourceInfo* item)
{
    EnterCriticalSection(&m_sourceLock);
    int index = static_cast<int>(m_arrSourceInfo.Add(item));
    LeaveCriticalSection(&m_sourceLock);
    if (::IsWindow(m_grid.GetSafeHwnd()))
        m_grid.AddSourceRow(MakeRowRecord(*item));
    ShowListOrPicture();
    return index;
}

bool CMovaltoDlg::IsDvdProfile()
{
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    return profile != nullptr && profile->list_index == 10;
}

void CMovaltoDlg::CloseLoadingWindow()
{
    OnCloseLoading(0, 0);
}

void CMovaltoDlg::RefuseStart(const CString& text, UINT type)
{
    CloseLoadingWindow();
    SkinMessageBox(text, type);
}

void CMovaltoDlg::ResetStatuses()
{
    CString ready = StatusText(7036);
    int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        struCSourceInfo* item = GetItem(i);
        if (!item->bChecked)
            continue;
        item->strStatus = ready;
        item->nStatusKey = 7036;
        item->nPercent = 0;
        item->nFrames = 0;
    }
    RefreshAllRows();
}

void CMovaltoDlg::EnableControls(bool enable)
{
    static const int ids[] = {IDC_ADD_FILES,     IDC_DELETE_FILE,      IDC_MOVE_UP,        IDC_MOVE_DOWN,
                              IDC_EDIT_MOVIE,    IDC_ABOUT,            IDC_HELP_BUTTON,    IDC_HOME_PAGE,
                              IDC_CONSOLE_FILES, IDC_BURN_DVD,         IDC_GENERAL_SETTINGS, IDC_PREVIEW_PLAY,
                              IDC_PREVIEW_STOP,  IDC_SNAPSHOT,         IDC_OUTPUT_SETTINGS, IDC_PROFILE_PICKER,
                              IDC_QUICK_SETTINGS, IDC_LANGUAGE,        IDC_AUDIO_TRACK,    IDC_OUTPUT_FOLDER,
                              IDC_PREVIEW_SLIDER};
    for (int id : ids) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        if (control != NULL)
            ::EnableWindow(control, enable ? TRUE : FALSE);
    }
    if (::IsWindow(m_grid.GetSafeHwnd()))
        m_grid.SetCheckColumn(enable ? FALSE : TRUE);
    Invalidate();
}

bool CMovaltoDlg::CheckFreeSpace()
{
    // Each drive that receives output is compared with what goes onto it; a
    // DVD run writes its titles to the output folder and its disc files to the
    // DVD folder, which may share a drive.
    double estimate = EstimateTotalOutputSize();
    struct Drive {
        CString root;
        double needMb;
    };
    std::vector<Drive> drives;
    drives.push_back({DriveRootOf(g_AppSettings.szOutputFolder), estimate});
    if (IsDvdProfile()) {
        CString dvdRoot = DriveRootOf(g_AppSettings.szDVDFolder);
        if (dvdRoot.Compare(drives[0].root) == 0)
            drives[0].needMb += estimate;
        else
            drives.push_back({dvdRoot, estimate});
    }
    for (const Drive& drive : drives) {
        ULARGE_INTEGER available = {};
        if (!GetDiskFreeSpaceExW(drive.root, &available, NULL, NULL)) {
            CString text;
            text.Format(L"%s %s %s", (const wchar_t*)GetLanguageString(7025, L"Infinite"),
                        (const wchar_t*)drive.root, (const wchar_t*)GetLanguageString(4075, L"Capability"));
            SkinMessageBox(text, MB_OK);
            return false;
        }
        double freeMb = static_cast<double>(available.QuadPart >> 20);
        if (freeMb < drive.needMb) {
            CString text;
            text.Format(L"%s %dm, \n%s %dm.\n%s", (const wchar_t*)GetLanguageString(4076, L"Need free space:"),
                        static_cast<int>(std::min(drive.needMb, 2147483647.0)),
                        (const wchar_t*)GetLanguageString(4077, L"but output folder only have free space:"),
                        static_cast<int>(std::min(freeMb, 2147483647.0)), (const wchar_t*)GetLanguageString(4043, L"Do you want to continue?"));
            if (SkinMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
        }
    }
    return true;
}

void CMovaltoDlg::OnStartStop()
{
    if (IsDvdWorkRunning())
        return;
    if (g_AppSettings.bConverting) {
        if (!g_AppSettings.bStopRequested) {
            g_AppSettings.bStopRequested = 1;
            m_encoderPool.StopAllConversions();
        }
        return;
    }
    // Adding probes through the same pool: Start waits (with a limit) for it
    // to end rather than dropping the click.
    static bool waitingForAdding = false;
    if (IsAddingFiles()) {
        if (waitingForAdding)
            return;
        waitingForAdding = true;
        DWORD since = GetTickCount();
        while (IsAddingFiles() && GetTickCount() - since < 120000) {
            MSG msg;
            while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
        }
        waitingForAdding = false;
        if (IsAddingFiles())
            return;
    }
    // The preview shares the pool that the run is about to fill.
    OnPreviewStop();
    // Progress windows of this run (authoring, burning) show until the user minimises them.
    ResetProgressShowState();
    g_AppSettings.bSplitVob = 0;
    g_AppSettings.bDeinterlace = 0;
    g_AppSettings.bStopRequested = 0;
    InterlockedExchange(&m_bRunPaused, 0);

    ReadCheckColumn();
    if (CountCheckedItems() == 0)
        return;
    ResetStatuses();

    delete m_pLoadingDlg;
    m_pLoadingDlg = new CLoadingDlg(nullptr);
    m_pLoadingDlg->Show(CString());
    Log(0, L"Begin Make convert process\n");

    if (g_AppSettings.bCombine && GetItemCount() > 50) {
        CString text;
        text.Format(L"%s\n%s",
                    (const wchar_t*)GetLanguageSectionString(L"MainDialog", 7047,
                                                             L"Input file number is more then Max Combine file number 50!"),
                    (const wchar_t*)GetLanguageSectionString(L"MainDialog", 7048, L"Please remove some files and try again."));
        RefuseStart(text, MB_OK);
        return;
    }
    if (g_AppSettings.szOutputFolder[0] == 0) {
        RefuseStart(GetLanguageSectionString(L"MainDialog", 7049, L"Please select a output folder."), MB_OK);
        return;
    }
    CString outputFolder = WithTrailingBackslash(g_AppSettings.szOutputFolder);
    CopyText(g_AppSettings.szOutputFolder, MAX_PATH, outputFolder);
    CreateDirectoryTree(outputFolder);
    if (GetPathKind(outputFolder) != 2) {
        Log(1, L"temp Folder '%s' is not a valid folder, convert process quit\n", (const wchar_t*)outputFolder);
        CString text;
        text.Format(L"%s %s", (const wchar_t*)outputFolder,
                    (const wchar_t*)GetLanguageSectionString(L"MainDialog", 4050, L"is not a valid folder!"));
        RefuseStart(text, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (IsDvdProfile() && !CheckDvdStart())
        return;
    RenameExistingOutputs();
    if (!CheckFreeSpace()) {
        CloseLoadingWindow();
        return;
    }

    Log(0, L"Start Convert Process\n");
    EnableControls(false);
    m_encoderPool.StartEncoderProxies(g_AppSettings.nMultiTask);
    Log(0, L"Current Version: %s\n", g_AppSettings.szTitle);

    SetStartButtonLook(true);

    // The timer belongs to this thread: the worker cannot set it on our window.
    if (m_nRefreshTimer != 0)
        KillTimer(m_nRefreshTimer);
    m_nRefreshTimer = SetTimer(kRefreshTimerId, RunTiming().refreshMs, NULL);

    g_AppSettings.bConverting = true;
    if (_beginthread(&CMovaltoDlg::ConversionThread, 0, this) == static_cast<uintptr_t>(-1)) {
        Log(1, L"[error] the conversion thread could not start\n");
        g_AppSettings.bConverting = false;
        PostMessage(WM_CONVERT_COMPLETE, 0, 0);
    }
    CloseLoadingWindow();
}

void CMovaltoDlg::OnPause()
{
    if (!g_AppSettings.bConverting)
        return;
    // The run follows the tasks: while they are held, an encoder that comes
    // free is given no new item.
    const int state = m_encoderPool.PauseConversions();
    InterlockedExchange(&m_bRunPaused, state == PROXY_STATE_PAUSED ? 1 : 0);
}

void CMovaltoDlg::OnStop()
{
    if (!g_AppSettings.bConverting)
        return;
    g_AppSettings.bStopRequested = 1;
    InterlockedExchange(&m_bRunPaused, 0);
    m_encoderPool.StopAllConversions();
}

void CMovaltoDlg::ConversionThread(void* dialog)
{
    static_cast<CMovaltoDlg*>(dialog)->RunConversions();
}

bool CMovaltoDlg::WaitForIdleClient(EncoderProxyClient** client)
{
    const ConversionTiming& timing = RunTiming();
    DWORD quietSince = GetTickCount();
    for (;;) {
        if (g_AppSettings.bStopRequested)
            return false;
        if (m_bRunPaused) {
            quietSince = GetTickCount();
            PumpThreadMessages();
            Sleep(timing.idlePollMs);
            continue;
        }
        if (m_encoderPool.GetIdleProxy(client))
            return true;
        // Tasks that still run free their encoders sooner or later; with none
        // running only a replacement that is starting can bring one.
        if (m_encoderPool.AnyProxyConverting())
            quietSince = GetTickCount();
        else if (GetTickCount() - quietSince > timing.idleGraceMs)
            return false;
        PumpThreadMessages();
        Sleep(timing.idlePollMs);
    }
}

void CMovaltoDlg::RunConversions()
{
    const ConversionTiming& timing = RunTiming();
    int count = g_AppSettings.bCombine ? 1 : CountCheckedItems();
    Log(0, L"Begin convert each media file\n");
    for (int i = 0; i < count; ++i) {
        int row = IndexOfCheckedItem(i);
        if (row < 0)
            break;
        EncoderProxyClient* client = nullptr;
        if (!WaitForIdleClient(&client)) {
            if (g_AppSettings.bStopRequested)
                break;
            // Never reported done: an item nobody converted has failed.
            Log(1, L"Get valid encoder task error!\n");
            SendMessage(WM_TASK_NOT_STARTED, row, -1);
            continue;
        }
        Log(0, L"Encoder proxy id:%d, Begin convert file:%s\n", client->GetEncoderId(),
            (const wchar_t*)GetItem(row)->strSourceFile);
        BuildEncoderTask(row, client);

        if (m_encoderPool.HasIdleProxy() && i < count - 1) {
            Sleep(timing.handOutPauseMs);
            Log(0, L"Encoder loop break by has free encoder task\n");
        } else {
            while (m_encoderPool.AnyProxyConverting()) {
                PumpThreadMessages();
                if (i < count - 1 && m_encoderPool.HasIdleProxy())
                    break;
                Sleep(timing.pollMs);
            }
            Sleep(timing.handOutPauseMs);
            Log(0, L"Encoder loop break by encoder is not converting state\n");
        }
        if (g_AppSettings.bStopRequested)
            break;
    }
    PostMessage(WM_REFRESH_LIST, 0, 0);
    Log(0, L"Convert file: complete all files convert stop code:%d, computer state:%d\n",
        g_AppSettings.bStopRequested ? 1 : 0, m_nSessionState);
    g_AppSettings.bConverting = false;
    PostMessage(WM_CONVERT_COMPLETE, 0, 0);
}

bool CMovaltoDlg::BuildEncoderTask(int row, EncoderProxyClient* client)
{
    struCSourceInfo* item = GetItem(row);
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (item == nullptr || profile == nullptr || client == nullptr) {
        SendMessage(WM_TASK_NOT_STARTED, row, -1);
        return false;
    }
    // The list lock is not held: the fill renders overlay files and the send
    // waits for the encoder process, and the UI thread needs the list meanwhile.
    std::vector<CString> combinePaths;
    if (g_AppSettings.bCombine) {
        for (int i = 0; i < GetItemCount(); ++i) {
            struCSourceInfo* checked = GetItem(i);
            if (checked != nullptr && checked->bChecked)
                combinePaths.push_back(checked->strSourceFile);
        }
    }
    CString error;
    if (!FillConvertCommand(client->GetRecord(), *item, combinePaths, *profile, g_AppSettings, RealOverlayRenderer(),
                            &error)) {
        Log(1, L"Convert task of row %d refused: %s\n", row, (const wchar_t*)error);
        SendMessage(WM_TASK_NOT_STARTED, row, -1);
        return false;
    }
    if (!SendConvertCommand(*client, row)) {
        Log(1, L"Encoder id:%d did not take the task of row %d\n", client->GetEncoderId(), row);
        SendMessage(WM_TASK_NOT_STARTED, row, client->GetEncoderId());
        return false;
    }
    return true;
}

LRESULT CMovaltoDlg::OnTaskNotStarted(WPARAM wParam, LPARAM lParam)
{
    struCSourceInfo* item = GetItem(static_cast<int>(wParam));
    if (item != nullptr) {
        item->strStatus = StatusText(7039);
        item->nStatusKey = 7039;
        item->nPercent = 0;
        item->nFrames = 0;
    }
    int encoderId = static_cast<int>(lParam);
    if (encoderId >= 0)
        m_encoderPool.ReplaceEncoderProxy(encoderId);
    return 0;
}

LRESULT CMovaltoDlg::OnEncoderProgress(WPARAM wParam, LPARAM)
{
    const ProxyProgressNotice* notice = reinterpret_cast<const ProxyProgressNotice*>(wParam);
    if (notice == nullptr)
        return 0;
    int index = notice->nRow == PROXY_ROW_BY_PART ? IndexOfCheckedItem(notice->nPartIndex) : notice->nRow;
    struCSourceInfo* item = GetItem(index);
    if (item == nullptr)
        return 0;
    auto deleteOverlay = [item] {
        if (!item->strWatermarkFile.IsEmpty()) {
            Log(0, L"Delete watermark File:%s;\n", (const wchar_t*)item->strWatermarkFile);
            DeleteFileW(item->strWatermarkFile);
        }
    };
    auto ended = [item](int statusId) {
        item->nPercent = 0;
        item->nFrames = 0;
        item->strStatus = StatusText(statusId);
        item->nStatusKey = statusId;
    };
    CString line;
    switch (notice->nState) {
    case PROXY_STATE_CONVERTING: {
        int percent = static_cast<int>(notice->fPercent);
        if (notice->nSubState == PROXY_SUBSTATE_CONVERTING && percent == 0 && notice->fPercent == 0.0f &&
            notice->nFrames == 0)
            break;
        item->nPercent = percent;
        item->nFrames = notice->nFrames;
        item->nStatusKey = 0;
        if (notice->nSubState == PROXY_SUBSTATE_SEEKING) {
            line.Format(L"%s %d%%", (const wchar_t*)StatusText(7040), percent);
            item->strStatus = line;
        } else if (notice->nSubState == PROXY_SUBSTATE_CONVERTING) {
            int remaining = 0;
            double p = notice->fPercent;
            if (p > 0) {
                long long elapsed = static_cast<long long>(clock()) - item->nStartClock;
                long long total = static_cast<long long>(elapsed / p * 100.0);
                remaining = static_cast<int>((100.0 - p) * total / 100000.0);
            }
            line.Format(L"Frames: %d, %s %d%% %s%s", notice->nFrames, (const wchar_t*)StatusText(7041), percent,
                        (const wchar_t*)StatusText(7062), (const wchar_t*)FormatHMS(remaining));
            item->strStatus = line;
        } else if (notice->nSubState == PROXY_SUBSTATE_REMUXING) {
            line.Format(L"%s %d%%", (const wchar_t*)StatusText(7042), percent);
            item->strStatus = line;
        }
        break;
    }
    case PROXY_STATE_PAUSED:
        item->strStatus = StatusText(7043);
        item->nStatusKey = 7043;
        break;
    case PROXY_STATE_STOPPING:
        ended(7038);
        deleteOverlay();
        break;
    case PROXY_STATE_FINISHED:
        ended(7037);
        Log(0, L"Encoder id:%d, complete convert\n", notice->nEncoderId);
        deleteOverlay();
        m_encoderPool.ReplaceEncoderProxy(notice->nEncoderId);
        break;
    case PROXY_STATE_PART_COMPLETE:
        ended(7037);
        break;
    case PROXY_STATE_FAILED:
        ended(7039);
        deleteOverlay();
        m_encoderPool.ReplaceEncoderProxy(notice->nEncoderId);
        break;
    default:
        break;
    }
    return 0;
}

void CMovaltoDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kRefreshTimerId)
        PostMessage(WM_REFRESH_LIST, 0, 0);
    CDialog::OnTimer(nIDEvent);
}

LRESULT CMovaltoDlg::OnRefreshList(WPARAM, LPARAM)
{
    if (!::IsWindow(m_grid.GetSafeHwnd()))
        return 0;
    int count = GetItemCount();
    for (int i = 0; i < count && i < m_grid.GetRowCount(); ++i)
        m_grid.SetRowStatus(i, MakeRowRecord(*GetItem(i)));
    m_grid.RedrawCol(4);
    return 0;
}

LRESULT CMovaltoDlg::OnConversionComplete(WPARAM, LPARAM)
{
    if (m_nRefreshTimer != 0) {
        KillTimer(m_nRefreshTimer);
        m_nRefreshTimer = 0;
    }
    OnRefreshList(0, 0);
    Log(0, L"Completed Convert Process, window state:%d\n", m_nSessionState);
    m_encoderPool.StopAllEncoderProxies();
    bool stopped = g_AppSettings.bStopRequested != 0;
    DvdRunOutcome dvd;
    if (IsDvdProfile() && !stopped)
        dvd = FinishDvdRun();
    if (g_AppSettings.bShutdownComputer && !stopped) {
        ShutdownComputer(EWX_SHUTDOWN);
    } else if (m_nSessionState != WTS_SESSION_LOCK) {
        if (stopped) {
            SkinMessageBox(GetLanguageString(4033, L"Mission Stopped"), MB_OK);
        } else {
            // Items that failed are named in the result, never passed off as done;
            // with nothing completed there is no folder worth opening.
            int failed = 0, completed = 0;
            CString failedText = StatusText(7039), completedText = StatusText(7037);
            for (int i = 0; i < GetItemCount(); ++i) {
                struCSourceInfo* item = GetItem(i);
                if (!item->bChecked)
                    continue;
                failed += item->strStatus.Compare(failedText) == 0 ? 1 : 0;
                completed += item->strStatus.Compare(completedText) == 0 ? 1 : 0;
            }
            // A DVD that was not made or not burned is the run's result, never
            // passed off as accomplished.
            CString text = dvd.bSucceeded ? GetLanguageString(4031, L"Mission accomplished!") : dvd.strText;
            if (dvd.bSucceeded && !dvd.strText.IsEmpty())
                text += L"\n" + dvd.strText;
            if (failed > 0) {
                CString line;
                line.Format(L"\n%s: %d", (const wchar_t*)failedText, failed);
                text += line;
            }
            SkinMessageBox(text, MB_OK | (failed > 0 || !dvd.bSucceeded ? MB_ICONWARNING : MB_ICONINFORMATION));
            if (completed > 0) {
                CString folder = IsDvdProfile() ? g_AppSettings.szDVDFolder : g_AppSettings.szOutputFolder;
                ShellExecuteW(m_hWnd, GetLanguageString(4008, L"open"), folder, NULL, NULL, SW_SHOWNORMAL);
            }
        }
    }
    EnableControls(true);
    SetStartButtonLook(false);
    g_AppSettings.bStopRequested = 0;
    return 0;
}
