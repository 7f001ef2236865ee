// The main dialog: the file list, the profile and output settings, the conversion run
// and the preview.
#pragma once
#include "framework/framework.h"

#include "common/BGImageWindow.h"
#include "app/BrowseDirEditVelm.h"
#include "app/CellTypeGrid.h"
#include "app/DecoderNotices.h"
#include "common/EditorReplyRoute.h"
#include "app/OXComboBoxVelm.h"
#include "app/OutputNames.h"
#include "app/TaskEndWorker.h"
#include "app/TaskbarNotifier.h"
#include "core/EncoderPathAliases.h"
#include "core/EncoderProxyPool.h"
#include "oxctl/edit/OXMaskedEdit.h"
#include "widgets/ButtonST.h"
#include "widgets/XTipComboBox.h"

#include <memory>
#include <vector>

class CButtonST;
class CLoadingDlg;
class CDisableScreenSave;
class CMovieEditorDlg;
struct struCSourceInfo;
struct DvdRunOutcome;

// Posted by an add-files thread when rows wait in the dialog's pending rows,
// and sent at the end of its batch: the handler appends every waiting row
// (wParam and lParam 0).
const UINT WM_ADD_SOURCE_ROW = WM_USER + 0x65;
// Sent by an add-files thread around its probing.
const UINT WM_SHOW_LOADING = WM_USER + 0x66;
const UINT WM_CLOSE_LOADING = WM_USER + 0x67;
const UINT WM_CLOSE_PROGRESS = WM_USER + 0x69;
// Posted to itself by OnInitDialog: the log process starts once the modal loop runs.
const UINT WM_START_LOG_PROCESS = WM_APP + 0x8B;
// Posted by the conversion worker when its run is over (wParam 0, lParam 0);
// taken only while a run is on and its worker has ended (PostRunEnd).
const UINT WM_CONVERT_COMPLETE = WM_USER + 0x6A;
// In the message map for the encoder's per-file news; nothing sends it.
const UINT WM_FILE_CONVERTED = WM_USER + 0x6B;
// Rewrites every row's status from its item (the refresh timer, the run's end).
const UINT WM_REFRESH_LIST = WM_APP + 0x98;
// Sent by the conversion worker for an item it could not hand to an encoder:
// lParam a RunTaskRecord (the row, and the id of a client to replace or -1),
// held in OwnMessages during the call; wParam 0.
const UINT WM_TASK_NOT_STARTED = WM_APP + 0x9A;
// Sent by the conversion worker before it hands out the task of a row (lParam
// a RunTaskRecord as above): the row's output takes the next free name when
// something has its name now.
const UINT WM_CHECK_OUTPUT_NAME = WM_APP + 0x9D;
// Sent by the conversion worker once it has looked at the row's output folder,
// just before the task goes out (lParam a TaskFilesRecord, held in OwnMessages
// during the call; wParam 0): what is there now is not the task's to make.
const UINT WM_BEGIN_TASK_FILES = WM_APP + 0xA6;
// Posted by the task-end thread with an end it has done (lParam a TaskEnd,
// held in OwnMessages until the handler takes and deletes it; wParam 0).
const UINT WM_TASK_END_DONE = WM_APP + 0xA7;
// Posted by an add-files thread when a batch that refused files has ended:
// the handler tells the batches waiting in the dialog's refusals to tell, one
// box each (wParam and lParam 0).
const UINT WM_TELL_REFUSED_FILES = WM_APP + 0xA8;
// Posted to itself by the snapshot: wParam a heap copy (new[]) of the
// picture path, held in OwnMessages and freed by the handler.
const UINT WM_SNAPSHOT_SAVED = WM_APP + 0x8F;

// What the conversion worker tells the window of one row's task.
struct RunTaskRecord {
    int row;
    int encoderId;  // a client to replace, or -1
};
// What the conversion worker found in the output folder of a row's task.
struct TaskFilesRecord {
    int row;
    TaskHandOut handOut;
};
// 0 while the user drags the preview's trackbar: position news do not move it.
extern int g_bFollowPlayerPosition;
// In the message map; nothing sends it.
const UINT WM_CHECK_ROW = WM_USER + 0x68;
// The timer that refreshes the grid during a run.
const UINT_PTR kRefreshTimerId = 2030;
// Draws the rows of a batch of added files that wait for the next one.
const UINT_PTR kAppendDrawTimerId = 2031;

// The waits of a conversion run, kept together so that tests can shorten them.
struct ConversionTiming {
    DWORD handOutPauseMs = 1000;  // after a task is handed out
    DWORD pollMs = 2000;          // while the last tasks convert
    UINT refreshMs = 1500;        // the grid's refresh timer
    DWORD idlePollMs = 250;       // while waiting for an idle encoder
    // No encoder idle, none converting and none starting: a replacement may
    // be about to start. Never shorter than a whole start (the encoders' own
    // start limit and a poll).
    DWORD idleGraceMs = 35000;
};

// Shuts the machine down with ExitWindowsEx flags; tests put a stand-in here.
using ShutdownFn = bool (*)(UINT flags);

// The texts of one new row, as an add-files thread hands them to the UI thread.
struct AddSourceRowBlock {
    wchar_t szInputFile[260];
    wchar_t szMediaInfo[200];
    wchar_t szOutputFile[260];
    wchar_t szStatus[100];
};
static_assert(sizeof(AddSourceRowBlock) == 1640, "the row block is 1,640 bytes");

// A row an add-files thread made, waiting for the UI thread: its texts (freed
// by the UI thread), its item's index, and whether its batch ends with it.
struct PendingSourceRow {
    AddSourceRowBlock* block;
    int index;
    bool last;
};

// The main window's button bitmaps are loaded on a thread of their own from
// the program's start; the end frees what the window did not take.
void StartButtonBitmapPreload();
void EndButtonBitmapPreload();

class CMovaltoDlg : public CDialog {
public:
    explicit CMovaltoDlg(CWnd* pParent = NULL);
    ~CMovaltoDlg() override;

    enum { IDD = 102 };

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // -- the source list (adding runs on a thread of its own) -----------------
    // Probes one file through the main pool and, when it is supported, appends
    // its item and has the UI thread add its row. False when it was not added.
    bool AddFile(const CString& path, int showNotice);
    int GetItemCount();
    // The item at index, or NULL. UI thread (or the add-files thread for the
    // items it appended).
    struCSourceInfo* GetItem(int index);
    int CountCheckedItems();
    int IndexOfCheckedItem(int n);
    // The checked items a run in the current profile converts: those it
    // leaves out (no picture in a profile that makes video) are not counted.
    int CountItemsToConvert();
    // Whether a run in the current profile converts the item (one of those
    // counted above), and the row of the n-th of them (-1: none): a combined
    // task's parts are these, in order.
    bool IsItemToConvert(const struCSourceInfo& item);
    int IndexOfItemToConvert(int n);
    void ReadCheckColumn();
    // What a path names on disk.
    enum PathKind { kPathUnreadable = -1, kPathMissing = 0, kPathFile = 1, kPathFolder = 2 };
    static PathKind GetPathKind(const CString& path);
    // Why a run cannot put its files in `folder` ("<folder> <why>"), after
    // logging it; empty when it can. `plainPathOnly`: a folder written in the
    // device namespace is no valid folder.
    static CString FolderRefusal(const CString& folder, bool plainPathOnly = false);
    // Keeps a file the adding refuses, with its reason in the log's English,
    // for the box that ends the adding (when `show`). `needsDecoder`: the
    // probe found media that only lacks a decoder.
    void RefuseFile(const CString& path, const CString& reason, int show, bool needsDecoder = false);
    bool IsAddingFiles() const { return m_bAddingFiles != 0; }

    // -- output names and size estimates ----------------------------------------
    CString MakeUniqueOutputName(const CString& candidate, int excludeIndex = -1);
    void RebuildOutputNames();
    // A new output folder: the setting, the DVD folder beside it, the folder
    // box and every item's output name follow it.
    void ApplyOutputFolder(const CString& folder);
    void ChangeOutputExtensions();
    // A converted row that is unticked keeps the name of the file it wrote
    // through changes of format and folder; ticked again, it takes the name
    // that the current ones give, unless it already has it. True when its
    // name changed.
    bool RenewKeptOutputName(int index);
    int RenameExistingOutputs();
    double EstimateTotalOutputSize();

    // -- rows --------------------------------------------------------------------
    CString BuildItemInformation(struCSourceInfo& item);
    SourceRowRecord MakeRowRecord(struCSourceInfo& item);
    void RefreshAllRows();
    CCellTypeGrid& GetGrid() { return m_grid; }
    COXBrowseDirEditVelm& GetOutputFolderEdit() { return m_editOutputFolder; }
    COXComboBoxVelm& GetProfilePicker() { return m_profilePicker; }

    // -- the profile panel -------------------------------------------------------
    // The current profile's quick settings in the quality combo; nothing
    // without a current profile.
    void FillQuickSettingsCombo();
    // The picker shows the current profile's short name and category icon.
    void ShowCurrentProfile();

    // -- the movie editor's reply route (set while the editor is open) -------------
    void SetEditorReplyRoute(const EditorReplyRoute& route) { m_editorRoute = route; }
    void ClearEditorReplyRoute() { m_editorRoute = EditorReplyRoute(); }

    EncoderProxyPool& GetEncoderPool() { return m_encoderPool; }

    // -- the buttons' look ---------------------------------------------------------
    enum { kLookButtonCount = 17 };
    // The id of the index-th button that SetupButtons dresses (0 past the end).
    static int LookButtonId(int index);
    // The picture button of a control id, or NULL for a control that has none.
    CButtonST* LookButton(int id);
    // Start's pictures and tooltip while idle, Stop's during a run.
    void SetStartButtonLook(bool stop);

    // -- the conversion run ------------------------------------------------------
    // Takes ownership of an item that is already described (tests, and files
    // added by other means than probing) and appends its row.
    int AppendItem(struCSourceInfo* item);
    // Fills the convert command of a client taken from the pool for the item
    // of `row` and hands it over; the client is handed the task or given
    // back. False when the task was refused or not taken; the row is then
    // marked "Failed" (and a client that did not take it is replaced).
    bool BuildEncoderTask(int row, EncoderProxyClient* client);
    // The box that ends a run that was not stopped: the failed items first,
    // each with its reason, or "Mission accomplished!" when every item
    // completed; then what became of the DVD; then, when a shutdown was
    // asked for and the run had failures, why the computer stays on.
    struct RunResult {
        CString text;
        int failed = 0;
        int completed = 0;
        bool shutdownRefused = false;
    };
    RunResult SummariseRun(const DvdRunOutcome& dvd, bool shutdownAsked);
    // From the worker: the item of `row` was never handed to an encoder, for
    // `reason`; its row fails, and the client `encoderId` (-1: none) is replaced.
    void FailUnstartedTask(int row, int encoderId, const CString& reason);
    // From the worker (or a Start whose worker could not start): the run is
    // over; its completion follows on the window's thread.
    void PostRunEnd();
    // Free space on every drive that receives output; may ask the user.
    bool CheckFreeSpace();
    void EnableControls(bool enable);
    void ResetStatuses();
    static ConversionTiming& RunTiming();
    static ShutdownFn SetShutdownFunction(ShutdownFn shutdown);
    static bool ShutdownComputer(UINT flags);
    // The status text of a state (Ready, Completed, ...), from the language file.
    static CString StatusText(int id);

    // -- the DVD branch (MainDvdFlow.cpp) ------------------------------------------
    // Authors the converted items into the DVD folder; false (with *note
    // saying why) when no DVD was made. The converted files are deleted only
    // after a successful authoring.
    bool AuthorDvd(CString* note);
    // Burns the DVD folder: a DvdBurnResult.
    int BurnDvd();
    int CheckWriterReady(int needDvd9, int neededMB);
    int CheckExistingDvdFiles(int flag);
    int DeleteDvdFiles(const CString& folder, int testOnly);
    // Start's DVD checks (limits, writer and disc, folder, existing files,
    // split mode); false when one refused (it said why).
    bool CheckDvdStart();
    // The end of a DVD run's note on the checked items it left out, having no
    // picture, named; empty when there are none.
    CString DvdLeftOutNote();
    // Rows whose output did not make it onto the disc read "Failed".
    void FailRowsNotOnDisc(const std::vector<int>& rows);
    // The DVD work of a finished run: authoring, then burning when asked.
    DvdRunOutcome FinishDvdRun();
    // A stopped DVD run: the files converted for the DVD are deleted.
    void DiscardDvdRun();
    void InitBurnerAtStartup();
    static void BurnerInitThread(void* dialog);
    // Starts the burner's start-up thread (and reads the target disc type).
    void StartBurnerInit();
    // Waits for the start-up thread while the UI thread's messages flow.
    // False when it is still running after the limit.
    bool WaitForBurnerInit();
    // Waits, with a limit, for the start-up thread to end, then shuts the
    // burning library down (once, and only when the thread has ended).
    void EndBurnerInit();

    // The crash filter's last word to the log process. Static, and defined
    // with the crash reporter, so that the reporter does not need the dialog.
    static void EndLogProcessOnCrash();

    // Starts the update check's thread; waits for it (within a limit) at the end.
    void StartUpdateCheck();
    void EndUpdateCheck();
    // At the close: waits, within its limit, for the ends of tasks under way,
    // and drops their news.
    void DropTaskEndsAtClose();
    // The update notice's window, made when first asked for.
    CTaskbarNotifier& GetNotifier();

    int m_nSessionState;  // 8, or 7 while the workstation is locked
    int m_nDiscType;      // 0 DVD-5, otherwise DVD-9

    // Test seam of the end-to-end tests: a registered message whose wParam is a
    // column and lParam a row; the result is a global atom holding the cell's
    // text ("<n>|text"), which the asker deletes; column -1 answers the row
    // count, row -1 the headings.
    static UINT GetGridQueryMessage();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnClose();
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg LRESULT OnStartLogProcess(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowUpdateNotice(WPARAM wParam, LPARAM lParam);
    // A click on the update notice opens the download page of link.ini.
    afx_msg LRESULT OnNotifierClick(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowLoading(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCloseLoading(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCloseProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddSourceRow(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetAudioCount(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRowChecked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOutputFolderChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProfileChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFillAudioCombo(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSelectAudio(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowMediaInfo(WPARAM wParam, LPARAM lParam);
    afx_msg void OnAudioComboSelected();
    afx_msg void OnGeneralSettings();
    afx_msg void OnOutputSettings();
    afx_msg void OnAbout();
    afx_msg void OnHelp();
    afx_msg void OnHomePage();
    afx_msg void OnOpenOutputFolder();
    afx_msg void OnConsoleFiles();
    afx_msg void OnOpenFiles();
    afx_msg void OnDeleteItem();
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg void OnEditMovie();
    afx_msg void OnLanguageSelected();
    afx_msg void OnQualitySelected();
    afx_msg void OnStartStop();
    afx_msg void OnPause();
    afx_msg void OnStop();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnEncoderProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefreshList(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnConversionComplete(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTaskNotStarted(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCheckOutputName(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBeginTaskFiles(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTaskEndDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTellRefusedFiles(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEncoderOutputFile(WPARAM wParam, LPARAM lParam);
    // Hands the end of the row's task to the task-end thread: the task's
    // process (when `endProcess`) is ended and waited for there, then its
    // files are checked or deleted as `kind` calls for.
    void QueueTaskEnd(TaskEnd::Kind kind, int row, int encoderId, bool endProcess);
    // What the row's task end found, taken into the row.
    void TakeTaskEnd(const TaskEnd& end);
    // Waits (within a limit) for the ends handed over and takes in those
    // done, without letting other messages in: the run's result counts them.
    void FinishTaskEnds();
    // In combine mode, every checked row takes the task's end (and, failed,
    // its reason): the one file holds them all.
    void EndCombinedRows(int statusId, const CString& reason);
    // The length the row's task is to have (every checked item's when they
    // are combined); below 0 when it is not known.
    double ListedTaskSeconds(int row);
    // Rewrites one row from its item.
    void RefreshRow(int row);
    // -- the preview player ------------------------------------------------------
    afx_msg void OnPreviewPlay();
    void TogglePreviewPause();
    afx_msg void OnPreviewStop();
    // The trackbar's scroll code (WM_HSCROLL).
    void OnPreviewSeek(UINT code);
    afx_msg LRESULT OnPlayerStatus(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPreviewSnapshot();
    afx_msg LRESULT OnSnapshotSaved(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPlayFailed(WPARAM wParam, LPARAM lParam);
    // Play look (false) or Pause look (true) of the Play/Pause button.
    void SetPreviewPlayLook(bool playing);
    // The time field: position and duration in whole seconds.
    void ShowPreviewTime(int position, int duration);
    int GetPreviewTrackbarPos();
    afx_msg void OnBurnDvdButton();
    afx_msg LRESULT OnBurnerStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBurnerAbort(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBurnerDeviceList(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCheckRow(WPARAM wParam, LPARAM lParam);
    void OnOK() override;
    void OnCancel() override;

    void StartLogProcess();
    // The language list: one entry per file of the language folder.
    void FillLanguageCombo();
    // Every text of the window from the current language file.
    void ApplyLanguageTexts();
    void SetupPanels();
    // Pictures, tooltips, border and cursor of every button; then the picker
    // shows the current profile.
    void SetupButtons();
    // Every button's tooltip from the current language file.
    void ApplyButtonTooltips();
    // The quality list's entries in the current language, the choice kept.
    void ApplyQuickSettingNames();
    // Ends a window of an earlier run of this program that is still there.
    void EndLeftoverWindow(const wchar_t* title);
    // Starts an add-files thread; the adding flag is set before it runs.
    bool BeginAddingFiles(void (*thread)(void*));
    // The pool restarted for adding files or the preview; a start that fails
    // is told in one box, made here rather than by the pool.
    bool RestartEncodersOrSayWhy();
    static void OpenFilesThread(void* dialog);
    static void DropFilesThread(void* dialog);
    static void ConversionThread(void* dialog);
    void RunConversions();
    // Waits, with a limit, for an idle encoder and takes it (*client is then
    // the caller's to hand a task or give back).
    enum IdleClientWait { kWaitGotClient, kWaitStopped, kWaitNoEncoder, kWaitNoIdleClient };
    IdleClientWait WaitForIdleClient(EncoderProxyClient** client);
    bool IsDvdProfile();
    void CloseLoadingWindow();
    // Drops any of the startup checks' refusal: closes the loading window.
    void RefuseStart(const CString& text, UINT type);
    // The add-files threads' common end: files dropped while they worked are
    // added too, then the pool is emptied and the adding flag cleared.
    void FinishAddingFiles();
    void AddPaths(const CStringArray& paths);
    // Hands a new row to the UI thread without waiting for it (see
    // m_pendingRows).
    void QueueSourceRow(AddSourceRowBlock* block, int index, bool last);
    void ShowListOrPicture();
    long CurrentRow();
    void FreeAllItems();
    LRESULT AnswerGridQuery(WPARAM wParam, LPARAM lParam);

    HICON m_hIcon;
    bool m_bSessionNotifications;
    COXComboBoxVelm m_profilePicker;
    CXTipComboBox m_comboQuickSettings;
    CXTipComboBox m_comboLanguage;
    CXTipComboBox m_comboAudioTrack;
    COXBrowseDirEditVelm m_editOutputFolder;
    CStatic m_staticTexts[5];
    CBGImageWindow m_previewWindow;    // the player's picture
    CBGImageWindow m_emptyListWindow;  // shown in the list's place while it is empty
    CCellTypeGrid m_grid;
    CLoadingDlg* m_pLoadingDlg;
    CDisableScreenSave* m_pDisableScreenSave;
    SourceInfoArray m_arrSourceInfo;
    CRITICAL_SECTION m_sourceLock;  // the list and the dropped paths
    volatile LONG m_bAddingFiles;
    // Set by the add-files thread before each file: more files of its batch
    // follow, so the file's row need not be drawn before the next is probed.
    volatile LONG m_bMoreRowsFollow = 0;
    // Rows made by the add-files thread, in order, that the UI thread has not
    // appended yet, and whether a WM_ADD_SOURCE_ROW for them is posted (both
    // under m_sourceLock).
    std::vector<PendingSourceRow> m_pendingRows;
    bool m_bPendingRowsPosted = false;
    // 1: the worker has ended and the run's completion is on the way; 2: it is
    // being handled.
    volatile LONG m_bRunEnded = 0;
    EncoderProxyPool m_encoderPool;
    TaskEndWorker m_taskEnds;
    // The run's names for sources the encoder cannot open by their own path;
    // made at Start, removed when the run ends.
    std::unique_ptr<EncoderPathAliases> m_encoderInputs;
    EditorReplyRoute m_editorRoute;
    CMovieEditorDlg* m_pMovieEditor = nullptr;  // the open movie editor
    UINT_PTR m_nRefreshTimer;
    CStringArray m_arrDroppedFiles;
    // The files refused by the adding under way (its thread's alone).
    std::vector<RefusedFile> m_refusedFiles;
    // The refusals of ended batches that the UI thread has not told yet
    // (under m_sourceLock), and whether it is telling them (its own).
    std::vector<RefusedBatch> m_refusalsToTell;
    bool m_bTellingRefusals = false;
    CButtonST m_lookButtons[kLookButtonCount];
    COXMaskedEdit m_editPreviewTime;  // the player's position and length
    CTaskbarNotifier m_notifier;      // the update notice
    // The burner's start-up thread: every use of the burner from the UI thread
    // waits for it first, so that no two threads call the library at once.
    FwHandle m_hBurnerInitThread;
    bool m_bBurnerStarted = false;  // the start-up thread ran: the library is shut down at the end
    // The update check's thread: the dialog waits for it before it goes, so
    // that the check's time is saved and its notice reaches a live window.
    FwHandle m_hUpdateThread;
    bool m_bWaitingForAdding = false;  // Start waits for the add-files thread to end
    bool m_bStopLook;                  // the Start button shows Stop (a run is on or starting)
    bool m_bEnding;                    // the settings could not be loaded: the dialog ends
    int m_nPreviewDuration = 0;        // the previewed item's length, tenths of a second
    // Start's checks and prompts run (they dispatch messages): the window is
    // not closed, nor a second start begun, before the run owns the state.
    bool m_bStarting = false;
    bool m_bShowingMediaInfo = false;  // a media information box is open

    DECLARE_MESSAGE_MAP()
};
