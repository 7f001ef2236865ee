// The main window's conversion run: Start's checks, the worker that hands the
// checked items to the encoders one by one, the encoders' progress in the
// rows, Pause and Stop, and the run's end (the DVD work, the result, the
// shutdown).
#include "app/MovaltoDlg.h"

#include <algorithm>

#include "app/ConvertCommand.h"
#include "app/FailureReasons.h"
#include "app/ItemInformation.h"
#include "common/LoadingDlg.h"
#include "common/ProgressDlg.h"
#include "common/SourceInfo.h"
#include "app/TaskOutputFiles.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/EncoderProxyClient.h"
#include "core/EncoderProxyNotices.h"
#include "core/IniFile.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/OwnMessages.h"
#include "core/SkinBox.h"
#include "core/TimeFormat.h"
#include "core/Utility.h"
#include "dvd/flow/DvdFlow.h"
#include "resources/resource.h"
#include "widgets/WidgetHooks.h"

#include <process.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include <algorithm>
#include <ctime>
#include <vector>

// ---------------------------------------------------------------------------
// The conversion run

namespace {

bool RealShutdown(UINT flags)
{
    FwHandle token;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.Receive())) {
        TOKEN_PRIVILEGES privileges = {};
        if (LookupPrivilegeValueW(NULL, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
            privileges.PrivilegeCount = 1;
            privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, NULL, NULL);
        }
    }
    return ExitWindowsEx(flags, 0) != FALSE;
}

ShutdownFn g_shutdown = &RealShutdown;

// 99:59:59, the longest remaining time a status shows.
const double kMaxRemainingSeconds = 99 * 3600 + 59 * 60 + 59;

// The drive root of a folder: up to and including its first backslash.
CString DriveRootOf(const CString& folder)
{
    CString root = folder.Left(folder.Find(L'\\') + 1);
    root.MakeLower();
    return root;
}

}  // namespace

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
    case kMainReady: return GetLanguageSectionString(L"MainDialog", kMainReady, L"Ready");
    case kMainCompleted: return GetLanguageSectionString(L"MainDialog", kMainCompleted, L"Completed");
    case kMainStopped: return GetLanguageSectionString(L"MainDialog", kMainStopped, L"Stopped");
    case kMainFailed: return GetLanguageSectionString(L"MainDialog", kMainFailed, L"Failed");
    case kMainSeeking: return GetLanguageSectionString(L"MainDialog", kMainSeeking, L"Seeking");
    case kMainConverting: return GetLanguageSectionString(L"MainDialog", kMainConverting, L"Converting");
    case kMainRemuxing: return GetLanguageSectionString(L"MainDialog", kMainRemuxing, L"Remuxing");
    case kMainPaused: return GetLanguageSectionString(L"MainDialog", kMainPaused, L"Paused");
    case kMainSoundProfilesOnly:
        return GetLanguageSectionString(L"MainDialog", kMainSoundProfilesOnly, L"Sound profiles only");
    case kMainRemaining: return GetLanguageSectionString(L"MainDialog", kMainRemaining, L"remaining:");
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
    CString ready = StatusText(kMainReady);
    int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        struCSourceInfo* item = GetItem(i);
        if (!item->bChecked)
            continue;
        item->strStatus = ready;
        item->nStatusKey = kMainReady;
        item->nPercent = 0;
        item->nFrames = 0;
        // What an earlier run made is no longer this item's to remove.
        BeginTaskOutputFiles(*item, TaskHandOut());
        item->strFailReason.Empty();
    }
    RefreshAllRows();
}

void CMovaltoDlg::EnableControls(bool enable)
{
    static const int ids[] = {IDC_ADD_FILES,      IDC_DELETE_FILE, IDC_MOVE_UP,          IDC_MOVE_DOWN,
                              IDC_EDIT_MOVIE,     IDC_ABOUT,       IDC_HELP_BUTTON,      IDC_HOME_PAGE,
                              IDC_CONSOLE_FILES,  IDC_BURN_DVD,    IDC_GENERAL_SETTINGS, IDC_PREVIEW_PLAY,
                              IDC_PREVIEW_STOP,   IDC_SNAPSHOT,    IDC_OUTPUT_SETTINGS,  IDC_PROFILE_PICKER,
                              IDC_QUICK_SETTINGS, IDC_LANGUAGE,    IDC_AUDIO_TRACK,      IDC_OUTPUT_FOLDER,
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
            text.Format(
                L"%s %s\n%s",
                (const wchar_t*)GetLanguageString(kStrInfinite, L"The free space of this drive cannot be read:"),
                (const wchar_t*)drive.root,
                (const wchar_t*)GetLanguageString(kStrCapability, L"Please check the drive and try again."));
            SkinMessageBox(text, MB_OK);
            return false;
        }
        double freeMb = static_cast<double>(available.QuadPart >> 20);
        if (freeMb < drive.needMb) {
            CString text;
            text.Format(L"%s %d MB\n%s %d MB (%s)\n%s",
                        (const wchar_t*)GetLanguageString(kStrNeedFreeSpace, L"Free space needed:"),
                        static_cast<int>(std::min(drive.needMb, 2147483647.0)),
                        (const wchar_t*)GetLanguageString(kStrOutputFolderFreeSpace, L"Free space on the drive:"),
                        static_cast<int>(std::min(freeMb, 2147483647.0)), (const wchar_t*)drive.root,
                        (const wchar_t*)GetLanguageString(kStrContinueQuestion, L"Do you want to continue?"));
            if (SkinMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
        }
    }
    return true;
}

void CMovaltoDlg::OnStartStop()
{
    if (IsDvdWorkRunning() || m_bStarting)
        return;
    if (g_AppSettings.bConverting) {
        // A run whose worker has ended is over: its completion is on the way.
        if (!m_bRunEnded && !g_AppSettings.bStopRequested) {
            g_AppSettings.bStopRequested = 1;
            m_encoderPool.StopAllConversions();
        }
        return;
    }
    // From here until the run is on, the prompts and waits below dispatch
    // messages: a close meanwhile would end the program after a DVD start
    // has deleted the old disc files and before anything new is written.
    // Start is under way from the click on, and shows it: the controls are
    // disabled, Start shows the run's Stop look (disabled until the run is
    // on) and the cursor is busy; a refused start gives them back. The checks
    // may wait for files being added, for the burner, for the user's answers.
    struct StartingScope {
        CMovaltoDlg& dialog;
        explicit StartingScope(CMovaltoDlg& d) : dialog(d)
        {
            dialog.m_bStarting = true;
            dialog.EnableControls(false);
            ::EnableWindow(::GetDlgItem(dialog.m_hWnd, IDC_START), FALSE);
            dialog.SetStartButtonLook(true);
            SetCursor(LoadCursorW(NULL, IDC_WAIT));
        }
        ~StartingScope()
        {
            dialog.m_bStarting = false;
            ::EnableWindow(::GetDlgItem(dialog.m_hWnd, IDC_START), TRUE);
            if (!g_AppSettings.bConverting) {
                dialog.EnableControls(true);
                dialog.SetStartButtonLook(false);
            }
            SetCursor(LoadCursorW(NULL, IDC_ARROW));
        }
    } starting(*this);
    // Adding probes through the same pool: Start waits (with a limit) for it
    // to end rather than dropping the click.
    if (IsAddingFiles()) {
        if (m_bWaitingForAdding)
            return;
        m_bWaitingForAdding = true;
        DWORD since = GetTickCount();
        while (IsAddingFiles() && GetTickCount() - since < 120000) {
            PumpMessages();
            MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
        }
        m_bWaitingForAdding = false;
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
                    (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainTooManyToCombine,
                                                             L"More than 50 files cannot be combined into one."),
                    (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainRemoveSomeFiles,
                                                             L"Please remove some files and try again."));
        RefuseStart(text, MB_OK);
        return;
    }
    if (g_AppSettings.szOutputFolder[0] == 0) {
        RefuseStart(GetLanguageSectionString(L"MainDialog", kMainNoOutputFolder, L"Please select an output folder."),
                    MB_OK);
        return;
    }
    CString outputFolder = TidyFolderPath(g_AppSettings.szOutputFolder);
    lstrcpynW(g_AppSettings.szOutputFolder, outputFolder, MAX_PATH);
    CreateDirectoryTree(outputFolder);
    // A folder the encoders cannot write in would fail every item, one by one.
    // One that stays in the device namespace once tidy (a volume or a device,
    // not a drive or a share) is one whose files the encoder names otherwise:
    // the news of a task's files would be refused, and a stopped task's cut
    // file would stay.
    const CString refusal = FolderRefusal(outputFolder, true);
    if (!refusal.IsEmpty()) {
        RefuseStart(refusal, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The items this profile leaves out are no run's: a run of none of them
    // would convert nothing and call that done.
    if (CountItemsToConvert() == 0) {
        Log(1, L"Start refused: every checked item has no picture, and the profile makes video\n");
        RefuseStart(GetLanguageSectionString(L"MainDialog", kMainNoneInThisProfile,
                                             L"None of the checked items can be converted in this profile: they "
                                             L"have no picture. Choose a sound profile for them."),
                    MB_OK | MB_ICONINFORMATION);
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
    m_encoderInputs.reset(new EncoderPathAliases(g_AppSettings.strTempFolder));
    EnableControls(false);
    // The encoders start off this thread: the run's worker waits for them.
    m_encoderPool.StartEncoderProxiesAsync(g_AppSettings.nMultiTask);
    Log(0, L"Current Version: %s\n", g_AppSettings.szTitle);

    SetStartButtonLook(true);

    // The timer belongs to this thread: the worker cannot set it on our window.
    if (m_nRefreshTimer != 0)
        KillTimer(m_nRefreshTimer);
    m_nRefreshTimer = SetTimer(kRefreshTimerId, RunTiming().refreshMs, NULL);

    g_AppSettings.bConverting = true;
    InterlockedExchange(&m_bRunEnded, 0);
    if (_beginthread(&CMovaltoDlg::ConversionThread, 0, this) == static_cast<uintptr_t>(-1)) {
        Log(1, L"[error] the conversion thread could not start\n");
        PostRunEnd();
    }
    CloseLoadingWindow();
}

BOOL CMovaltoDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // Over the window and its disabled controls while Start is under way.
    if (m_bStarting) {
        SetCursor(LoadCursorW(NULL, IDC_WAIT));
        return TRUE;
    }
    return CDialog::OnSetCursor(wnd, hitTest, message);
}

CString CMovaltoDlg::FolderRefusal(const CString& folder, bool plainPathOnly)
{
    CString text;
    if ((plainPathOnly && IsDeviceNamespacePath(folder)) || GetPathKind(folder) != kPathFolder) {
        Log(1, L"temp Folder '%s' is not a valid folder, convert process quit (error %lu)\n", (const wchar_t*)folder,
            GetLastError());
        text.Format(
            L"%s %s", (const wchar_t*)folder,
            (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainNotAValidFolder, L"is not a valid folder!"));
    } else if (!CanWriteInFolder(folder)) {
        Log(1, L"Folder '%s' cannot be written to, convert process quit (error %lu)\n", (const wchar_t*)folder,
            GetLastError());
        text.Format(L"%s %s", (const wchar_t*)folder,
                    (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainCannotWriteInFolder,
                                                             L"cannot be written to!"));
    }
    return text;
}

void CMovaltoDlg::OnPause()
{
    if (!g_AppSettings.bConverting || m_bRunEnded)
        return;
    // The run follows the tasks: while the pool holds them paused, an
    // encoder that comes free is given no new item.
    m_encoderPool.PauseConversions();
}

void CMovaltoDlg::OnStop()
{
    if (!g_AppSettings.bConverting || m_bRunEnded)
        return;
    g_AppSettings.bStopRequested = 1;
    m_encoderPool.StopAllConversions();
}

void CMovaltoDlg::ConversionThread(void* dialog)
{
    static_cast<CMovaltoDlg*>(dialog)->RunConversions();
}

CMovaltoDlg::IdleClientWait CMovaltoDlg::WaitForIdleClient(EncoderProxyClient** client)
{
    const ConversionTiming& timing = RunTiming();
    // The grace is for a replacement to come: it outlasts a whole start, and
    // runs only while none is under way.
    const DWORD graceMs = (std::max)(timing.idleGraceMs, EncoderProxyClient::GetLimits().initMs + timing.idlePollMs);
    DWORD quietSince = GetTickCount();
    for (;;) {
        if (g_AppSettings.bStopRequested)
            return kWaitStopped;
        if (m_encoderPool.IsPauseHeld()) {
            quietSince = GetTickCount();
            PumpMessages();
            Sleep(timing.idlePollMs);
            continue;
        }
        if (m_encoderPool.GetIdleProxy(client))
            return kWaitGotClient;
        // No encoder at all and none starting: none will come.
        if (!m_encoderPool.HasOrIsStartingProxy())
            return kWaitNoEncoder;
        // Tasks that still run free their encoders sooner or later; with none
        // running only a replacement that is starting can bring one.
        if (m_encoderPool.AnyProxyConverting() || m_encoderPool.IsStartingProxy())
            quietSince = GetTickCount();
        else if (GetTickCount() - quietSince > graceMs)
            return kWaitNoIdleClient;
        PumpMessages();
        Sleep(timing.idlePollMs);
    }
}

void CMovaltoDlg::RunConversions()
{
    const ConversionTiming& timing = RunTiming();
    // The rows to convert, chosen before the first goes out: an item this
    // profile cannot make (its row has said so since it was listed) is no
    // task of the run, nor a part of a combined one, and the wait for the
    // last task must know which is last. A combined run is one task, on the
    // row of its first part.
    std::vector<int> rows;
    const int checked = CountCheckedItems();
    for (int i = 0; i < checked; ++i) {
        const int row = IndexOfCheckedItem(i);
        if (row < 0)
            break;
        const struCSourceInfo* item = GetItem(row);
        if (item != nullptr && !IsItemToConvert(*item)) {
            Log(0, L"Convert file:%s skipped: it has no picture, and the profile makes video\n",
                (const wchar_t*)item->strSourceFile);
            continue;
        }
        if (!g_AppSettings.bCombine || rows.empty())
            rows.push_back(row);
    }
    const int count = static_cast<int>(rows.size());
    Log(0, L"Begin convert each media file\n");
    for (int i = 0; i < count; ++i) {
        const int row = rows[i];
        EncoderProxyClient* client = nullptr;
        const IdleClientWait wait = WaitForIdleClient(&client);
        if (wait == kWaitStopped)
            break;
        if (wait == kWaitNoEncoder) {
            // Said once for the rest of the run, which ends at once: waiting
            // for each item would show them converting for nothing.
            Log(1, L"Get valid encoder task error! No encoder process runs: %d items not converted\n", count - i);
            // Another program on the key pipe is no fault of the install, and
            // the next start makes a new pipe: the rows say so, as a drop does.
            const CString why = FailureReasonEnglish(m_encoderPool.WasChannelTaken() ? kReasonEncoderChannelTaken
                                                                                     : kReasonNoEncoderRuns);
            for (int rest = i; rest < count; ++rest)
                FailUnstartedTask(rows[rest], -1, why);
            break;
        }
        if (wait != kWaitGotClient) {
            // Never reported done: an item nobody converted has failed.
            Log(1, L"Get valid encoder task error!\n");
            FailUnstartedTask(row, -1, L"no encoder process came free for it");
            continue;
        }
        Log(0, L"Encoder proxy id:%d, Begin convert file:%s\n", client->GetEncoderId(),
            (const wchar_t*)GetItem(row)->strSourceFile);
        BuildEncoderTask(row, client);
        // A Stop pressed while the task was being handed out found it not yet
        // converting: it is stopped below, before it can run to its end.
        if (g_AppSettings.bStopRequested)
            break;

        if (m_encoderPool.HasIdleProxy() && i < count - 1) {
            Sleep(timing.handOutPauseMs);
            Log(0, L"Encoder loop break by has free encoder task\n");
        } else {
            while (m_encoderPool.AnyProxyConverting()) {
                PumpMessages();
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
    // A Stop pressed while this thread was taking an encoder found no task of
    // it to stop: the task that went out is stopped now. Otherwise the run's
    // end would end its encoder mid-task, its row left converting and a cut
    // file left under its output's name.
    if (g_AppSettings.bStopRequested)
        m_encoderPool.StopAllConversions();
    // A stopped task's end comes from its process, or from the pool ending it
    // past the stop limit: the run ends after it, so that no row still reads
    // Paused or Converting when its encoder is ended with the run.
    const DWORD stopWaitMs = 2 * EncoderProxyClient::GetLimits().stopMs;
    const DWORD stopSince = GetTickCount();
    while (g_AppSettings.bStopRequested && m_encoderPool.AnyProxyStopping() &&
           GetTickCount() - stopSince < stopWaitMs) {
        PumpMessages();
        Sleep(timing.pollMs);
    }
    // The ends of the tasks (a check, a process's end, the deletes) are told
    // before the run's completion, which counts them.
    if (!m_taskEnds.WaitDone(TaskEndsWaitLimitMs()))
        Log(1, L"The ends of the run's tasks were not all done within %lu ms\n", TaskEndsWaitLimitMs());
    PostMessage(WM_REFRESH_LIST, 0, 0);
    Log(0, L"Convert file: complete all files convert stop code:%d, computer state:%d\n",
        g_AppSettings.bStopRequested ? 1 : 0, m_nSessionState);
    PostRunEnd();
}

void CMovaltoDlg::PostRunEnd()
{
    // The run stays on until its completion is handled: a Start before that
    // would begin a run that the completion then takes apart.
    InterlockedExchange(&m_bRunEnded, 1);
    PostMessage(WM_CONVERT_COMPLETE, 0, 0);
}

void CMovaltoDlg::FailUnstartedTask(int row, int encoderId, const CString& reason)
{
    struCSourceInfo* item = GetItem(row);
    if (item != nullptr) {
        EnterCriticalSection(&m_sourceLock);
        item->strFailReason = reason;
        LeaveCriticalSection(&m_sourceLock);
    }
    RunTaskRecord record = {row, encoderId};
    OwnMessages::Send(m_hWnd, WM_TASK_NOT_STARTED, &record, 0, reinterpret_cast<LPARAM>(&record));
}

bool CMovaltoDlg::BuildEncoderTask(int row, EncoderProxyClient* client)
{
    if (client == nullptr) {
        FailUnstartedTask(row, -1, L"no encoder process came free for it");
        return false;
    }
    CString error;
    // The client is this call's until it is handed the task or given back.
    auto refuse = [this, row, client, &error] {
        m_encoderPool.GiveBack(client);
        FailUnstartedTask(row, -1, error);
        return false;
    };
    struCSourceInfo* item = GetItem(row);
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (item == nullptr || profile == nullptr) {
        error = L"no output profile is chosen";
        return refuse();
    }
    // A source replaced or cut since it was added would be converted as
    // whatever is there now, taken for the file that was probed: it fails,
    // saying what changed. Every source of a combined task counts.
    for (int i = 0; i < GetItemCount(); ++i) {
        struCSourceInfo* source = GetItem(i);
        if (source == nullptr || (source != item && !(g_AppSettings.bCombine && IsItemToConvert(*source))))
            continue;
        CString why;
        if (!SourceIsAsAdded(*source, &why)) {
            Log(1, L"Convert task of row %d refused: %s %s\n", row, (const wchar_t*)source->strSourceFile,
                (const wchar_t*)why);
            error = (source == item ? CString(L"the source") : GetFileNameFromPath(source->strSourceFile)) + L" " + why;
            return refuse();
        }
    }
    // The list lock is not held: the fill renders overlay files and the send
    // waits for the encoder process, and the UI thread needs the list meanwhile.
    // The encoder opens each file by a name of the ANSI code page: a name
    // outside it is handed over as an alias of the file.
    auto forEncoder = [this, &error](const CString& path) {
        return m_encoderInputs ? m_encoderInputs->PathForEncoder(path, &error) : path;
    };
    std::vector<CString> combinePaths;
    bool named = true;
    if (g_AppSettings.bCombine) {
        for (int i = 0; i < GetItemCount() && named; ++i) {
            struCSourceInfo* checked = GetItem(i);
            if (checked != nullptr && IsItemToConvert(*checked)) {
                combinePaths.push_back(forEncoder(checked->strSourceFile));
                named = !combinePaths.back().IsEmpty();
            }
        }
    }
    // Anything saved under the output's name since Start is kept: the task
    // writes under the next free name.
    RunTaskRecord check = {row, -1};
    OwnMessages::Send(m_hWnd, WM_CHECK_OUTPUT_NAME, &check, 0, reinterpret_cast<LPARAM>(&check));
    // The task goes out next: what is in the folder now is not its to make.
    // The folder is read here: it may hold thousands of files, on a slow disk.
    EnterCriticalSection(&m_sourceLock);
    const CString output = item->strOutputFile;
    LeaveCriticalSection(&m_sourceLock);
    TaskFilesRecord files = {row, LookAtHandOut(output)};
    OwnMessages::Send(m_hWnd, WM_BEGIN_TASK_FILES, &files, 0, reinterpret_cast<LPARAM>(&files));
    const CString sourcePath = named ? forEncoder(item->strSourceFile) : CString();
    if (sourcePath.IsEmpty() || !named ||
        !FillConvertCommand(client->GetRecord(), *item, combinePaths, *profile, g_AppSettings, RealOverlayRenderer(),
                            &error, &sourcePath)) {
        Log(1, L"Convert task of row %d refused: %s\n", row, (const wchar_t*)error);
        return refuse();
    }
    const int encoderId = client->GetEncoderId();
    if (!m_encoderPool.HandOutTask(client, row)) {
        Log(1, L"Encoder id:%d did not take the task of row %d\n", encoderId, row);
        FailUnstartedTask(row, encoderId, L"the encoder process did not take the task");
        return false;
    }
    return true;
}

LRESULT CMovaltoDlg::OnTaskNotStarted(WPARAM, LPARAM lParam)
{
    // Only the worker's own word fails a row and replaces an encoder: any
    // program can send this, and an id it names may be a running task's.
    const RunTaskRecord* record = reinterpret_cast<const RunTaskRecord*>(lParam);
    if (!OwnMessages::Take(record, WM_TASK_NOT_STARTED))
        return 0;
    struCSourceInfo* item = GetItem(record->row);
    if (item != nullptr) {
        item->strStatus = StatusText(kMainFailed);
        item->nStatusKey = kMainFailed;
        item->nPercent = 0;
        item->nFrames = 0;
    }
    if (record->encoderId >= 0)
        m_encoderPool.ReplaceEncoderProxyAsync(record->encoderId);
    return 0;
}

LRESULT CMovaltoDlg::OnCheckOutputName(WPARAM, LPARAM lParam)
{
    // Only the worker's own check, before its hand-out, renews what the row's
    // task may call its files.
    const RunTaskRecord* record = reinterpret_cast<const RunTaskRecord*>(lParam);
    if (!OwnMessages::Take(record, WM_CHECK_OUTPUT_NAME))
        return 0;
    const int row = record->row;
    struCSourceInfo* item = GetItem(row);
    if (item == nullptr)
        return 0;
    EnterCriticalSection(&m_sourceLock);
    const CString before = item->strOutputFile;
    // The encoder names its files after the output as it is given: given
    // full and tidy, its news of them can be judged beside the output.
    const CString tidy = FullPathName(before);
    const CString given = tidy.IsEmpty() ? before : tidy;
    item->strOutputFile = MakeUniqueOutputName(given, row);
    const bool renamed = item->strOutputFile.Compare(given) != 0;
    const bool changed = item->strOutputFile.Compare(before) != 0;
    const CString output = item->strOutputFile;
    LeaveCriticalSection(&m_sourceLock);
    if (renamed)
        Log(0, L"Output File:%s was taken since Start; row %d writes %s\n", (const wchar_t*)given, row,
            (const wchar_t*)output);
    if (changed)
        RefreshRow(row);
    return 1;
}

LRESULT CMovaltoDlg::OnBeginTaskFiles(WPARAM, LPARAM lParam)
{
    // Only the worker's own look at the folder, just before its hand-out,
    // renews what the row's task may call its files.
    const TaskFilesRecord* record = reinterpret_cast<const TaskFilesRecord*>(lParam);
    if (!OwnMessages::Take(record, WM_BEGIN_TASK_FILES))
        return 0;
    struCSourceInfo* item = GetItem(record->row);
    if (item == nullptr)
        return 0;
    EnterCriticalSection(&m_sourceLock);
    BeginTaskOutputFiles(*item, record->handOut);
    LeaveCriticalSection(&m_sourceLock);
    return 1;
}

void CMovaltoDlg::QueueTaskEnd(TaskEnd::Kind kind, int row, int encoderId, bool endProcess)
{
    struCSourceInfo* item = GetItem(row);
    if (item == nullptr)
        return;
    std::unique_ptr<TaskEnd> end(new TaskEnd());
    end->kind = kind;
    end->row = row;
    end->encoderId = encoderId;
    if (kind == TaskEnd::Finished) {
        end->listedSeconds = ListedTaskSeconds(row);
        // The sources the task read, as ListedTaskSeconds counts them, for
        // the end to read again; one picture at their slowest rate.
        float fps = 0;
        for (int i = 0; i < GetItemCount(); ++i) {
            const struCSourceInfo* source = GetItem(i);
            if (source == nullptr || !(i == row || (g_AppSettings.bCombine && IsItemToConvert(*source))))
                continue;
            TaskSource read;
            read.strPath = source->strSourceFile;
            read.bTrimmed = source->bEnableCut != 0;
            end->sources.push_back(read);
            fps = fps > 0 && source->fFps > 0 ? std::min(fps, source->fFps) : std::max(fps, source->fFps);
        }
        end->pictureSeconds = fps >= 5 ? 1 / fps : 0.2;
        // What the output is to hold: what a source listed and the profile
        // makes (the sound profiles are numbered from 300).
        const AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
        const bool makesPicture = profile != nullptr && profile->list_index < 300;
        const bool makesSound = profile != nullptr && !profile->audio_codec.current.value.IsEmpty();
        for (int i = 0; i < GetItemCount(); ++i) {
            const struCSourceInfo* source = GetItem(i);
            if (source == nullptr || !(i == row || (g_AppSettings.bCombine && IsItemToConvert(*source))))
                continue;
            end->picture = end->picture || (makesPicture && ListsPicture(*source));
            end->sound = end->sound || (makesSound && ListsSound(*source));
        }
        if (EncoderProxyClient* told = m_encoderPool.FindClient(encoderId))
            end->readSeconds = told->TaskReadSeconds();
    }
    EnterCriticalSection(&m_sourceLock);
    CopyTaskFiles(*item, &end->task);
    LeaveCriticalSection(&m_sourceLock);
    // The client is there while its notice is handled: its process is
    // waited for through a handle of the end's own, as the client goes now.
    EncoderProxyClient* client = endProcess ? m_encoderPool.FindClient(encoderId) : nullptr;
    const HANDLE process = client != nullptr ? client->GetProcessHandle() : NULL;
    if (process != NULL) {
        if (DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), end->process.Receive(),
                            SYNCHRONIZE | PROCESS_TERMINATE, FALSE, 0))
            end->processLimitMs = EncoderProxyClient::GetLimits().stopMs;
        else
            Log(1, L"Encoder id:%d: its process cannot be waited for (error %lu)\n", encoderId, GetLastError());
    }
    m_taskEnds.Queue(std::move(end), m_hWnd, WM_TASK_END_DONE);
}

LRESULT CMovaltoDlg::OnTaskEndDone(WPARAM, LPARAM lParam)
{
    // Only an end the task-end thread did is taken (and freed).
    TaskEnd* record = reinterpret_cast<TaskEnd*>(lParam);
    if (!OwnMessages::Take(record, WM_TASK_END_DONE))
        return 0;
    const std::unique_ptr<TaskEnd> end(record);
    TakeTaskEnd(*end);
    return 0;
}

void CMovaltoDlg::TakeTaskEnd(const TaskEnd& end)
{
    struCSourceInfo* item = GetItem(end.row);
    if (item == nullptr)
        return;
    EnterCriticalSection(&m_sourceLock);
    const bool sameTask = SameFileName(item->handOut.strOutput, end.task.handOut.strOutput);
    TakeTaskEndFiles(*item, end.task);
    LeaveCriticalSection(&m_sourceLock);
    if (end.kind != TaskEnd::Finished || !sameTask)
        return;
    item->nPercent = 0;
    item->nFrames = 0;
    if (end.proven) {
        item->strStatus = StatusText(kMainCompleted);
        item->nStatusKey = kMainCompleted;
        EndCombinedRows(kMainCompleted, CString());
        Log(0, L"Encoder id:%d, complete convert\n", end.encoderId);
        return;
    }
    // Completed only with the output there, holding what the encoder wrote
    // and playing whole: a folder gone during the task (a removed stick, a
    // dropped share) leaves nothing to show for it, and an end not proven
    // has had its files removed.
    item->strStatus = StatusText(kMainFailed);
    item->nStatusKey = kMainFailed;
    item->strFailReason = end.there && !end.lostStream
                              ? GetLanguageSectionString(L"MainDialog", kMainOutputNotWhole,
                                                         L"the output was cut short or damaged, and was removed")
                              : end.why;
    EndCombinedRows(kMainFailed, item->strFailReason);
    Log(1, L"Encoder id:%d, converted %s, but %s: the item failed\n", end.encoderId,
        (const wchar_t*)end.task.strSourceFile, (const wchar_t*)end.why);
}

void CMovaltoDlg::FinishTaskEnds()
{
    if (!m_taskEnds.WaitDone(TaskEndsWaitLimitMs()))
        Log(1, L"The ends of the run's tasks were not all done within %lu ms\n", TaskEndsWaitLimitMs());
    MSG message;
    while (::PeekMessageW(&message, m_hWnd, WM_TASK_END_DONE, WM_TASK_END_DONE, PM_REMOVE))
        OnTaskEndDone(message.wParam, message.lParam);
}

void CMovaltoDlg::RefreshRow(int row)
{
    struCSourceInfo* item = GetItem(row);
    if (item != nullptr && ::IsWindow(m_grid.GetSafeHwnd()) && row < m_grid.GetRowCount())
        m_grid.SetSourceRow(row, MakeRowRecord(*item));
}

LRESULT CMovaltoDlg::OnEncoderOutputFile(WPARAM wParam, LPARAM)
{
    // Read only when it is an encoder client's own notice: any program can send this.
    const ProxyOutputFileNotice* notice = reinterpret_cast<const ProxyOutputFileNotice*>(wParam);
    if (!OwnMessages::Take(notice, WM_ENCODER_OUTPUT_FILE))
        return 0;
    struCSourceInfo* item = GetItem(notice->nRow);
    if (item == nullptr)
        return 0;
    CString why;
    EnterCriticalSection(&m_sourceLock);
    const CString before = item->strOutputFile;
    const TaskFileNews news = NoteTaskOutputFile(*item, *notice, &why);
    LeaveCriticalSection(&m_sourceLock);
    if (news == TaskFileNews::Ignored) {
        Log(1, L"Encoder id:%d sent news of a file that is not its task's: %s\n", notice->nEncoderId,
            (const wchar_t*)why);
    } else if (news == TaskFileNews::Renamed) {
        // Something took the name between the check and the encoder's start:
        // the row and the DVD show the file actually written.
        Log(0, L"Encoder id:%d found %s taken and writes %s\n", notice->nEncoderId, (const wchar_t*)before,
            (const wchar_t*)item->strOutputFile);
        RefreshRow(notice->nRow);
    }
    return 0;
}

double CMovaltoDlg::ListedTaskSeconds(int row)
{
    // One task wrote every checked item when they are combined.
    double seconds = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        const struCSourceInfo* item = GetItem(i);
        if (item != nullptr && (i == row || (g_AppSettings.bCombine && IsItemToConvert(*item))))
            seconds += item->dDecodeLength > 0 ? item->dDecodeLength : item->dEndTime - item->dStartTime;
    }
    return seconds > 0 ? seconds : -1;
}

void CMovaltoDlg::EndCombinedRows(int statusId, const CString& reason)
{
    // One task wrote every checked item into one file: what became of that
    // file becomes of every row.
    if (!g_AppSettings.bCombine)
        return;
    for (int i = 0; i < GetItemCount(); ++i) {
        struCSourceInfo* item = GetItem(i);
        if (item != nullptr && IsItemToConvert(*item)) {
            item->nPercent = 0;
            item->nFrames = 0;
            item->strStatus = StatusText(statusId);
            item->nStatusKey = statusId;
            item->strFailReason = reason;
        }
    }
}

LRESULT CMovaltoDlg::OnEncoderProgress(WPARAM wParam, LPARAM)
{
    // Read only when it is an encoder client's own notice: any program can send this.
    const ProxyProgressNotice* notice = reinterpret_cast<const ProxyProgressNotice*>(wParam);
    if (!OwnMessages::Take(notice, WM_ENCODER_PROGRESS))
        return 0;
    IniReadScope texts;
    int index = notice->nRow == PROXY_ROW_BY_PART ? IndexOfItemToConvert(notice->nPartIndex) : notice->nRow;
    struCSourceInfo* item = GetItem(index);
    if (item == nullptr)
        return 0;
    auto deleteOverlay = [item] {
        if (!item->strWatermarkFile.IsEmpty()) {
            Log(0, L"Delete watermark File:%s;\n", (const wchar_t*)item->strWatermarkFile);
            DeleteFileW(item->strWatermarkFile);
        }
    };
    // What a task that did not finish wrote may look whole (a stopped
    // encoder closes its file properly): nothing it did not write whole stays
    // under a name of its output. The pieces of a split task that were
    // written whole stay: each is a finished file of its own stretch. The
    // deletes wait for a file the encoder is closing: they are done off this
    // thread.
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
            line.Format(L"%s %d%%", (const wchar_t*)StatusText(kMainSeeking), percent);
            item->strStatus = line;
        } else if (notice->nSubState == PROXY_SUBSTATE_CONVERTING) {
            // Seconds left at the pace so far (clock ticks are milliseconds).
            // A tiny fraction makes the estimate huge: it is kept in double and
            // shown as at most the longest time the field can show.
            int remaining = 0;
            double p = notice->fPercent;
            if (p > 0) {
                const double elapsed = static_cast<double>(clock()) - item->nStartClock;
                const double seconds = elapsed / p * (100.0 - p) / 1000.0;
                remaining = seconds > 0 ? static_cast<int>(std::min(seconds, kMaxRemainingSeconds)) : 0;
            }
            line.Format(L"%s %d, %s %d%% %s %s",
                        (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainFramesLabel, L"Frames:"),
                        notice->nFrames, (const wchar_t*)StatusText(kMainConverting), percent,
                        (const wchar_t*)StatusText(kMainRemaining), (const wchar_t*)FormatHMS(remaining));
            item->strStatus = line;
        } else if (notice->nSubState == PROXY_SUBSTATE_REMUXING) {
            line.Format(L"%s %d%%", (const wchar_t*)StatusText(kMainRemuxing), percent);
            item->strStatus = line;
        }
        break;
    }
    case PROXY_STATE_PAUSED:
        item->strStatus = StatusText(kMainPaused);
        item->nStatusKey = kMainPaused;
        break;
    case PROXY_STATE_STOPPING:
        ended(kMainStopped);
        EndCombinedRows(kMainStopped, CString());
        deleteOverlay();
        QueueTaskEnd(TaskEnd::Stopped, index, notice->nEncoderId, false);
        break;
    case PROXY_STATE_FINISHED:
        // The row stays as it is until its files, read by the program
        // itself off this thread, prove the end (TakeTaskEnd). An end the
        // program did not ask for (a stop it never sent, a forged end) may
        // come while the encoder still writes: its process is ended and
        // waited for before the files are read.
        deleteOverlay();
        QueueTaskEnd(TaskEnd::Finished, index, notice->nEncoderId, true);
        m_encoderPool.ReplaceEncoderProxyAsync(notice->nEncoderId);
        break;
    case PROXY_STATE_PART_COMPLETE:
        // One part of a combined task is converted. Its row is completed
        // only by the task's end, once the program has read the one file
        // that holds every part (TakeTaskEnd); a task of one item has no
        // parts.
        if (!g_AppSettings.bCombine) {
            Log(1, L"Encoder id:%d told of part %d of a task that has no parts; ignored\n", notice->nEncoderId,
                notice->nPartIndex);
            break;
        }
        item->nPercent = 100;
        item->nStatusKey = 0;
        line.Format(L"%s 100%%", (const wchar_t*)StatusText(kMainConverting));
        item->strStatus = line;
        break;
    case PROXY_STATE_FAILED: {
        ended(kMainFailed);
        const CString reason = notice->pszReason != nullptr ? CString(notice->pszReason) : CString();
        item->strFailReason = reason;
        EndCombinedRows(kMainFailed, reason);
        deleteOverlay();
        // The process ends before the files go: one that is still writing (a
        // failure it did not report itself, a task that went silent) holds
        // its cut file open, and the file would stay under the output's name.
        QueueTaskEnd(TaskEnd::Failed, index, notice->nEncoderId, true);
        m_encoderPool.ReplaceEncoderProxyAsync(notice->nEncoderId);
        break;
    }
    default: break;
    }
    return 0;
}

void CMovaltoDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kRefreshTimerId)
        PostMessage(WM_REFRESH_LIST, 0, 0);
    if (nIDEvent == kAppendDrawTimerId) {
        KillTimer(kAppendDrawTimerId);
        m_grid.DrawAppendedRows();
    }
    CDialog::OnTimer(nIDEvent);
}

LRESULT CMovaltoDlg::OnRefreshList(WPARAM, LPARAM)
{
    if (!::IsWindow(m_grid.GetSafeHwnd()))
        return 0;
    // Only the status column changes during a run: its texts are the items'
    // own, so the tick reads no file (a whole row's labels would read the
    // language file for every row, every tick).
    int count = GetItemCount();
    for (int i = 0; i < count && i < m_grid.GetRowCount(); ++i) {
        const struCSourceInfo* item = GetItem(i);
        SourceRowRecord status;
        status.status = item->strStatus;
        status.percent = item->nPercent;
        m_grid.SetRowStatus(i, status);
    }
    m_grid.RedrawCol(4);
    return 0;
}

CMovaltoDlg::RunResult CMovaltoDlg::SummariseRun(const DvdRunOutcome& dvd, bool shutdownAsked)
{
    // A run with failures says so first and names each failed item with its
    // reason: a failure is never passed off as done. Only a run whose every
    // item completed is accomplished.
    const int kMaxNamed = 10;
    RunResult result;
    int checked = 0;
    CString failures;
    const CString completedText = StatusText(kMainCompleted);
    EnterCriticalSection(&m_sourceLock);
    for (int i = 0; i < GetItemCount(); ++i) {
        struCSourceInfo* item = GetItem(i);
        // An item the run left out is none of its items: its row says why.
        if (item == nullptr || !IsItemToConvert(*item))
            continue;
        ++checked;
        if (item->strStatus.Compare(completedText) == 0) {
            ++result.completed;
            continue;
        }
        if (++result.failed > kMaxNamed)
            continue;
        // The reason is kept in the log's English words: it is shown in
        // the language of the moment.
        const CString reason =
            item->strFailReason.IsEmpty() ? item->strStatus : ShownFailureReason(item->strFailReason);
        failures += L"\n" + GetFileNameFromPath(item->strSourceFile) + L": " + reason;
    }
    LeaveCriticalSection(&m_sourceLock);
    if (result.failed > 0) {
        // One failed item has a form of its own: languages whose verb agrees
        // with the count ("1 von 6 ist", "2 von 6 sind") need it.
        if (result.failed == 1)
            result.text.Format(GetLanguageSectionString(L"MainDialog", kMainOneItemFailed, L"1 of %d items failed:"),
                               checked);
        else
            result.text.Format(GetLanguageSectionString(L"MainDialog", kMainItemsFailed, L"%d of %d items failed:"),
                               result.failed, checked);
        result.text += failures;
        if (result.failed > kMaxNamed) {
            CString more;
            more.Format(GetLanguageSectionString(L"MainDialog", kMainMoreItemsFailed,
                                                 L"... and %d more; the log holds each reason."),
                        result.failed - kMaxNamed);
            result.text += L"\n" + more;
        }
        if (!dvd.strText.IsEmpty())
            result.text += L"\n\n" + dvd.strText;
    } else {
        // A DVD that was not made or not burned is the run's result, never
        // passed off as accomplished.
        result.text =
            dvd.bSucceeded ? GetLanguageString(kStrMissionAccomplished, L"Mission accomplished!") : dvd.strText;
        if (dvd.bSucceeded && !dvd.strText.IsEmpty())
            result.text += L"\n" + dvd.strText;
    }
    // A failed item, or a DVD that was not made, not burned or whose burn was
    // cancelled, is something the user must see: the computer is never shut
    // down over it. Why it stayed on: a DVD step that failed has said so
    // above; failed items are named above and said to be the reason here.
    result.shutdownRefused = shutdownAsked && (result.failed > 0 || !dvd.bSucceeded);
    if (result.shutdownRefused && !dvd.bSucceeded)
        result.text +=
            L"\n" + GetLanguageSectionString(L"MainDialog", kMainNotShutDown, L"The computer was not shut down.");
    else if (result.shutdownRefused)
        result.text += L"\n" + GetLanguageSectionString(L"MainDialog", kMainNotShutDownItemsFailed,
                                                        L"The computer was not shut down, because items failed.");
    return result;
}

LRESULT CMovaltoDlg::OnConversionComplete(WPARAM, LPARAM)
{
    // Only a run whose worker has ended completes, once (a box below lets
    // messages in): any program can post this, and a completion mid-run would
    // end the encoders under their tasks.
    if (!g_AppSettings.bConverting || InterlockedCompareExchange(&m_bRunEnded, 2, 1) != 1) {
        Log(1, L"A run's completion came while no run was ending: it is ignored\n");
        return 0;
    }
    if (m_nRefreshTimer != 0) {
        KillTimer(m_nRefreshTimer);
        m_nRefreshTimer = 0;
    }
    // An end that came after the worker had waited for them is counted too.
    FinishTaskEnds();
    OnRefreshList(0, 0);
    Log(0, L"Completed Convert Process, window state:%d\n", m_nSessionState);
    m_encoderPool.StopAllEncoderProxies();
    // The encoders are gone: nothing reads the aliases of the sources now.
    if (m_encoderInputs) {
        m_encoderInputs->RemoveAll();
        m_encoderInputs.reset();
    }
    bool stopped = g_AppSettings.bStopRequested != 0;
    DvdRunOutcome dvd;
    if (IsDvdProfile() && !stopped)
        dvd = FinishDvdRun();
    else if (IsDvdProfile())
        DiscardDvdRun();
    // A run with failures is told, even to a locked workstation, instead of
    // shutting the computer down.
    const RunResult result = stopped ? RunResult() : SummariseRun(dvd, g_AppSettings.bShutdownComputer != 0);
    if (result.shutdownRefused && !dvd.bSucceeded)
        Log(1, L"No shutdown: the DVD step did not succeed (%s)\n", (const wchar_t*)dvd.strText);
    else if (result.shutdownRefused)
        Log(1, L"No shutdown: %d of the run's items failed\n", result.failed);
    if (g_AppSettings.bShutdownComputer && !stopped && !result.shutdownRefused) {
        ShutdownComputer(EWX_SHUTDOWN);
    } else if (m_nSessionState != WTS_SESSION_LOCK || result.shutdownRefused) {
        if (stopped) {
            SkinMessageBox(GetLanguageString(kStrMissionStopped, L"Mission Stopped"), MB_OK);
        } else {
            SkinMessageBox(result.text,
                           MB_OK | (result.failed > 0 || !dvd.bSucceeded ? MB_ICONWARNING : MB_ICONINFORMATION));
            if (result.completed > 0) {
                CString folder = IsDvdProfile() ? g_AppSettings.szDVDFolder : g_AppSettings.szOutputFolder;
                WidgetShell().shellExecute(m_hWnd, GetLanguageString(kStrOpenVerb, L"open"), folder, NULL, NULL,
                                           SW_SHOWNORMAL);
            }
        }
    }
    EnableControls(true);
    SetStartButtonLook(false);
    g_AppSettings.bStopRequested = 0;
    g_AppSettings.bConverting = false;
    InterlockedExchange(&m_bRunEnded, 0);
    return 0;
}
