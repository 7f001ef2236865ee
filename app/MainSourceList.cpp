// The main window's source list: adding files (on a thread of their own, with
// the open dialog or a drop), the items and their rows, moving and deleting
// them, and the output names the items will be converted to.
#include "app/MovaltoDlg.h"

#include "app/DecoderNotices.h"
#include "app/FailureReasons.h"
#include "app/ItemInformation.h"
#include "common/SourceInfo.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/EncoderPathAliases.h"
#include "core/IniFile.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/OwnMessages.h"
#include "core/SkinBox.h"
#include "core/Utility.h"
#include "resources/resource.h"

#include <commdlg.h>
#include <process.h>
#include <shellapi.h>

#include <memory>
#include <vector>

namespace {

CString ReadyText()
{
    return GetLanguageSectionString(L"MainDialog", kMainReady, L"Ready");
}

// A converted row that the user unticked tells of the file it wrote; a change
// of format or folder is for the rows still to convert and passes it by.
bool KeepsItsOutput(const struCSourceInfo& item)
{
    return !item.bChecked && item.nStatusKey == kMainCompleted;
}

// A row given another output name has written nothing under it: a state that
// told of the old one's conversion goes back to Ready.
void TakeOutputName(struCSourceInfo& item, const CString& path)
{
    if (item.strOutputFile.Compare(path) == 0)
        return;
    item.strOutputFile = path;
    if (item.nStatusKey == kMainCompleted || item.nStatusKey == kMainFailed || item.nStatusKey == kMainStopped) {
        item.strStatus = ReadyText();
        item.nStatusKey = kMainReady;
        item.nPercent = 0;
        item.nFrames = 0;
    }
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
    filter.Format(kOpenFilter, (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainAllVideoFormats,
                                                                        L"All supported video formats"));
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

}  // namespace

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
    for (const PendingSourceRow& row : m_pendingRows)
        delete row.block;
    m_pendingRows.clear();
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

int CMovaltoDlg::CountItemsToConvert()
{
    int count = 0;
    for (int i = 0; i < GetItemCount(); ++i)
        if (IsItemToConvert(*GetItem(i)))
            ++count;
    return count;
}

bool CMovaltoDlg::IsItemToConvert(const struCSourceInfo& item)
{
    return item.bChecked && !SkippedInProfile(item, g_ProfileManager.GetCurrentProfile());
}

int CMovaltoDlg::IndexOfItemToConvert(int n)
{
    int seen = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (!IsItemToConvert(*GetItem(i)))
            continue;
        if (seen == n)
            return i;
        ++seen;
    }
    return -1;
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
    bool renamed = false;
    for (int i = 0; i < count && i < m_grid.GetRowCount(); ++i) {
        CString text;
        m_grid.CopyTextAt(0, i, &text);
        if (_wtoi(text) != 0)
            renamed = RenewKeptOutputName(i) || renamed;
        GetItem(i)->bChecked = _wtoi(text) != 0;
    }
    if (renamed)
        RefreshAllRows();
}

LRESULT CMovaltoDlg::OnRowChecked(WPARAM wParam, LPARAM lParam)
{
    // Only the grid's own word of a click: any program can send this.
    if (!OwnMessages::TakeRequest(m_hWnd, WM_ROW_CHECKED, wParam, lParam))
        return 0;
    const int row = static_cast<int>(wParam);
    struCSourceInfo* item = GetItem(row);
    if (item == nullptr)
        return 0;
    // A run's rows are the ones ticked at its Start until it has ended: its
    // worker, its tasks' ends and its summary count them.
    if (g_AppSettings.bConverting || m_bStarting) {
        Log(0, L"The tick of row %d does not change during a run\n", row);
        return 0;
    }
    const bool renamed = lParam != 0 && RenewKeptOutputName(row);
    item->bChecked = lParam != 0 ? 1 : 0;
    if (renamed)
        RefreshRow(row);
    return 0;
}

CMovaltoDlg::PathKind CMovaltoDlg::GetPathKind(const CString& path)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? kPathMissing : kPathUnreadable;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? kPathFolder : kPathFile;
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

void CMovaltoDlg::RefuseFile(const CString& path, const CString& reason, int show, bool needsDecoder)
{
    // Told all at once when the adding ends: a box per file would stop the
    // adding at every refusal.
    if (show)
        m_refusedFiles.push_back(RefusedFile{path, reason, needsDecoder});
}

bool CMovaltoDlg::AddFile(const CString& path, int showNotice)
{
    // A file that is not there (moved, deleted, a name mistyped) is told as
    // such, not as one the encoder cannot read.
    if (GetPathKind(ExtendedLengthPath(path)) == kPathMissing) {
        Log(1, L"Add File:%s Failed the file was not found\n", (const wchar_t*)path);
        RefuseFile(path, FailureReasonEnglish(kReasonFileNotThere), showNotice);
        return false;
    }
    // Read before the probe: a change from now on shows at the item's turn.
    const SourceFileState sourceState = ReadSourceFileState(path);
    // The probe's own copy: the client's record is used by its next command.
    std::unique_ptr<ProxyMediaInfoBody> info(new ProxyMediaInfoBody());
    bool pathTooLong = false;
    if (!m_encoderPool.ProbeMediaFile(path, L"", info.get(), &pathTooLong)) {
        // The encoder never saw the file: the user can shorten its path,
        // which no decoder or reinstall would do.
        if (pathTooLong) {
            Log(1, L"Add File:%s Failed the path is too long for the encoder\n", (const wchar_t*)path);
            RefuseFile(path, FailureReasonEnglish(kReasonFilePathTooLong), showNotice);
            return false;
        }
        Log(1, L"Add File:%s Failed encoder proxy crashed\n", (const wchar_t*)path);
        RefuseFile(path, FailureReasonEnglish(kReasonFileProbeFailed), showNotice);
        return false;
    }
    if (info->bSupported == 0) {
        Log(0, L"Add File:%s Failed the file is not supported\n", (const wchar_t*)path);
        // The encoder's own words say what it found, where it gave them:
        // for media that lacks a decoder, the codec it has none for.
        const CString found(info->szReason);
        if (info->bNeedsDecoder != 0)
            RefuseFile(path, found.IsEmpty() ? FailureReasonEnglish(kReasonFileNeedsDecoder) : found, showNotice, true);
        else if (found.IsEmpty())
            RefuseFile(path, FailureReasonEnglish(kReasonFileNotSupported), showNotice);
        else
            RefuseFile(path, L"the encoder cannot read it: " + found, showNotice);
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
    item->sourceState = sourceState;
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
    lstrcpynW(block->szInputFile, GetFileNameFromPath(path), 260);
    lstrcpynW(block->szMediaInfo, BuildItemInformation(*item), 200);
    lstrcpynW(block->szOutputFile, GetFileNameFromPath(item->strOutputFile), 260);
    lstrcpynW(block->szStatus, item->strStatus, 100);
    QueueSourceRow(block, index, m_bMoreRowsFollow == 0);
    return true;
}

void CMovaltoDlg::QueueSourceRow(AddSourceRowBlock* block, int index, bool last)
{
    // The next file is probed while the UI thread appends and draws this
    // row: waiting for it cost a round trip and the grid's work per file.
    // The rows keep their order, and each row's item is in the list before
    // its row, as the list's readers expect.
    EnterCriticalSection(&m_sourceLock);
    m_pendingRows.push_back(PendingSourceRow{block, index, last});
    const bool post = !m_bPendingRowsPosted;
    m_bPendingRowsPosted = true;
    LeaveCriticalSection(&m_sourceLock);
    if (post && !PostMessage(WM_ADD_SOURCE_ROW, 0, 0))
        SendMessage(WM_ADD_SOURCE_ROW, 0, 0);
}

LRESULT CMovaltoDlg::OnAddSourceRow(WPARAM, LPARAM)
{
    std::vector<PendingSourceRow> rows;
    EnterCriticalSection(&m_sourceLock);
    rows.swap(m_pendingRows);
    m_bPendingRowsPosted = false;
    LeaveCriticalSection(&m_sourceLock);
    if (rows.empty())
        return 0;
    bool last = false;
    for (const PendingSourceRow& row : rows) {
        struCSourceInfo* item = GetItem(row.index);
        if (item != nullptr) {
            SourceRowRecord record;
            record.checked = item->bChecked;
            record.inputFile = row.block->szInputFile;
            record.mediaInfo = row.block->szMediaInfo;
            record.mediaInfoNote = item->strMediaInfoNote;
            record.outputFile = row.block->szOutputFile;
            // Ready, unless the profile chosen leaves the item out.
            FollowProfileStatus(*item, g_ProfileManager.GetCurrentProfile());
            record.status = item->strStatus;
            record.percent = item->nPercent;
            m_grid.AddSourceRow(record, row.last);
            last = row.last;
        }
        delete row.block;
    }
    // Rows of a batch that wait for a slow probe are drawn all the same.
    if (last)
        KillTimer(kAppendDrawTimerId);
    else
        SetTimer(kAppendDrawTimerId, CCellTypeGrid::kBatchDrawMs, nullptr);
    ShowListOrPicture();
    return 0;
}

bool CMovaltoDlg::RestartEncodersOrSayWhy()
{
    // Whether no process could be made or one showed no window, the user is
    // told once: the pool would tell only of the first, and after this box.
    m_encoderPool.SetOwnerReportsSetupError(true);
    const bool started = m_encoderPool.RestartEncoderProxy();
    m_encoderPool.SetOwnerReportsSetupError(false);
    if (!started && m_encoderPool.WasChannelTaken()) {
        // Nothing is wrong with the install: another program was in the
        // way, and the next start makes a new channel.
        SkinMessageBox(GetLanguageString(kStrEncoderChannelTaken,
                                         L"Another program took the channel of the encoder process, so the encoder "
                                         L"could not be started.\nPlease try again."),
                       MB_OK);
    } else if (!started) {
        CString text;
        text.Format(
            L"%s\n%s",
            (const wchar_t*)GetLanguageString(kStrEncoderSetupError, L"The encoder process could not be started."),
            (const wchar_t*)GetLanguageString(kStrReinstallOrContactSupport,
                                              L"Please reinstall the software, or contact support."));
        SkinMessageBox(text, MB_OK);
    }
    return started;
}

bool CMovaltoDlg::BeginAddingFiles(void (*thread)(void*))
{
    // Stops the preview first (it shares the pool) once the player exists.
    if (!RestartEncodersOrSayWhy())
        return false;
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
        // Paths longer than MAX_PATH come whole (the encoder gets a shorter
        // name of such a file).
        const UINT length = DragQueryFileW(hDropInfo, i, NULL, 0);
        if (length == 0)
            continue;
        std::vector<wchar_t> path(length + 1, L'\0');
        if (DragQueryFileW(hDropInfo, i, path.data(), length + 1) > 0)
            dropped.Add(path.data());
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
        CStringArray lost;
        EnterCriticalSection(&m_sourceLock);
        for (INT_PTR i = 0; i < m_arrDroppedFiles.GetSize(); ++i)
            lost.Add(m_arrDroppedFiles[i]);
        m_arrDroppedFiles.RemoveAll();
        m_bAddingFiles = 0;
        LeaveCriticalSection(&m_sourceLock);
        // Said in the log, file by file: the box said why, and the user may
        // want to drop them again.
        Log(1, L"Drop of %d file(s) not added: no encoder process could be started\n",
            static_cast<int>(lost.GetSize()));
        for (INT_PTR i = 0; i < lost.GetSize(); ++i)
            Log(1, L"Add File:%s not added: no encoder process could be started\n", (const wchar_t*)lost[i]);
    }
}

void CMovaltoDlg::AddPaths(const CStringArray& paths)
{
    if (paths.GetSize() == 0)
        return;
    m_refusedFiles.clear();
    SendMessage(WM_SHOW_LOADING, 0, 0);
    SetCursor(LoadCursor(NULL, IDC_WAIT));
    {
        // The rows' texts (their status, the labels of their information)
        // come from one read of the language file: reading it for every text
        // cost more than the row itself.
        IniReadScope texts;
        for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
            InterlockedExchange(&m_bMoreRowsFollow, i + 1 < paths.GetSize() ? 1 : 0);
            AddFile(paths[i], 1);
        }
    }
    // Every row of the batch is in the list before the batch ends.
    SendMessage(WM_ADD_SOURCE_ROW, 0, 0);
    SetCursor(LoadCursor(NULL, IDC_ARROW));
    InterlockedExchange(&m_bMoreRowsFollow, 0);
    SendMessage(WM_CLOSE_LOADING, 0, 0);
    // The files refused are told after the rows of those taken, in one box,
    // by the UI thread: this thread owns no modal loop (the window may wait
    // for it to end). Each reason is in the log already.
    if (m_refusedFiles.empty())
        return;
    EnterCriticalSection(&m_sourceLock);
    m_refusalsToTell.push_back(RefusedBatch{std::move(m_refusedFiles), static_cast<int>(paths.GetSize())});
    LeaveCriticalSection(&m_sourceLock);
    m_refusedFiles.clear();
    // A batch whose message could not be posted is told with the next one.
    if (!PostMessage(WM_TELL_REFUSED_FILES, 0, 0))
        Log(1, L"[error] the refused files' box could not be asked for (%lu)\n", GetLastError());
}

LRESULT CMovaltoDlg::OnTellRefusedFiles(WPARAM, LPARAM)
{
    // A box's own loop may bring the next batch's message: the first handler
    // tells every batch, in order, one box after the other.
    if (m_bTellingRefusals)
        return 0;
    m_bTellingRefusals = true;
    for (;;) {
        RefusedBatch batch;
        EnterCriticalSection(&m_sourceLock);
        const bool any = !m_refusalsToTell.empty();
        if (any) {
            batch = std::move(m_refusalsToTell.front());
            m_refusalsToTell.erase(m_refusalsToTell.begin());
        }
        LeaveCriticalSection(&m_sourceLock);
        if (!any)
            break;
        ShowRefusedFiles(batch.files, batch.tried);
    }
    m_bTellingRefusals = false;
    return 0;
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
        if (!RestartEncodersOrSayWhy()) {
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
    // A row's labels come from the language file: one reading for all of them.
    IniReadScope texts;
    SourceRowRecord record;
    record.checked = item.bChecked;
    record.inputFile = GetFileNameFromPath(item.strSourceFile);
    FollowProfileStatus(item, g_ProfileManager.GetCurrentProfile());
    record.mediaInfo = BuildItemInformation(item);
    record.mediaInfoNote = item.strMediaInfoNote;
    record.outputFile = GetFileNameFromPath(item.strOutputFile);
    record.status = item.strStatus;
    record.percent = item.nPercent;
    return record;
}

void CMovaltoDlg::RefreshAllRows()
{
    if (!::IsWindow(m_grid.GetSafeHwnd()))
        return;
    // One reading of the language file for the whole list, not one per row.
    IniReadScope texts;
    int count = GetItemCount();
    for (int i = 0; i < count && i < m_grid.GetRowCount(); ++i)
        m_grid.SetSourceRow(i, MakeRowRecord(*GetItem(i)));
}

// ---------------------------------------------------------------------------
// Output names

CString CMovaltoDlg::MakeUniqueOutputName(const CString& candidate, int excludeIndex)
{
    EnterCriticalSection(&m_sourceLock);
    // An item renamed before goes on along its own row: a third run of
    // clip.mp4 writes "clip (3).mp4", not "clip (2) (2).mp4".
    const struCSourceInfo* own = GetItem(excludeIndex);
    const CString root = own != nullptr ? OutputNameRoot(candidate, own->strSourceFile) : CString();
    CString path = ::MakeUniqueOutputName(candidate, m_arrSourceInfo, excludeIndex, OutputPathExists, root);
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
        if (!KeepsItsOutput(*item))
            TakeOutputName(*item, MakeOutputPath(g_AppSettings.szOutputFolder, item->strSourceFile, ext));
    }
    // Two items of the same name from different folders would otherwise
    // write one file: keep the names apart among the items (files that
    // already exist are renamed at Start).
    for (int i = 1; i < count; ++i) {
        struCSourceInfo* item = GetItem(i);
        if (KeepsItsOutput(*item))
            continue;
        CString name = item->strOutputFile;
        bool clash = false;
        for (int j = 0; j < i; ++j)
            clash = clash || SameFileName(GetItem(j)->strOutputFile, name);
        if (clash)
            TakeOutputName(*item, MakeUniqueOutputName(name, i));
    }
}

LRESULT CMovaltoDlg::OnOutputFolderChanged(WPARAM wParam, LPARAM lParam)
{
    // Only the folder box's own word of a chosen folder: any program can post this.
    if (!OwnMessages::TakeRequest(m_hWnd, WM_OUTPUT_FOLDER_CHANGED, wParam, lParam))
        return 0;
    CString folder;
    GetDlgItemText(IDC_OUTPUT_FOLDER, folder);
    ApplyOutputFolder(folder);
    return 0;
}

void CMovaltoDlg::ApplyOutputFolder(const CString& folder)
{
    // A run's tasks write under the names and into the folders they were
    // given: the box shows them again.
    if (g_AppSettings.bConverting || m_bStarting) {
        Log(0, L"Output folder %s not taken during a run\n", (const wchar_t*)folder);
        if (m_editOutputFolder.GetSafeHwnd() != NULL)
            m_editOutputFolder.SetPath(g_AppSettings.szOutputFolder);
        return;
    }
    // Typed in the folder box as the user likes it: kept as the program keeps it.
    lstrcpynW(g_AppSettings.szOutputFolder, TidyFolderPath(folder), MAX_PATH);
    CString dvd = DvdFolderFor(g_AppSettings.szOutputFolder);
    wmemset(g_AppSettings.szDVDFolder, 0, MAX_PATH);
    lstrcpynW(g_AppSettings.szDVDFolder, dvd, MAX_PATH);
    if (m_editOutputFolder.GetSafeHwnd() != NULL)
        m_editOutputFolder.SetPath(g_AppSettings.szOutputFolder);
    RebuildOutputNames();
    RefreshAllRows();
}

void CMovaltoDlg::ChangeOutputExtensions()
{
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (profile == nullptr)
        return;
    int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        struCSourceInfo* item = GetItem(i);
        if (KeepsItsOutput(*item))
            continue;
        CString path = item->strOutputFile;
        int dot = path.ReverseFind(L'.');
        int slash = path.ReverseFind(L'\\');
        CString stem = dot > slash ? path.Left(dot) : path;
        TakeOutputName(*item, MakeUniqueOutputName(stem + L"." + profile->ext, i));
    }
}

bool CMovaltoDlg::RenewKeptOutputName(int index)
{
    struCSourceInfo* item = GetItem(index);
    if (item == nullptr || !KeepsItsOutput(*item))
        return false;
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    const CString current = MakeOutputPath(g_AppSettings.szOutputFolder, item->strSourceFile,
                                           profile != nullptr ? profile->ext : CString(L"mp4"));
    // Still a name of the current format and folder: Start renames it when
    // its file is there, as it does for any row.
    if (SameFileName(OutputNameRoot(item->strOutputFile, item->strSourceFile), current))
        return false;
    TakeOutputName(*item, MakeUniqueOutputName(current, index));
    return true;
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
        SkinMessageBox(GetLanguageString(kStrNoCurrentProfile,
                                         L"The current profile could not be read. Please restart the software."));
        return 0;
    }
    EnterCriticalSection(&m_sourceLock);
    double total = ::EstimateTotalOutputSize(m_arrSourceInfo, profile);
    LeaveCriticalSection(&m_sourceLock);
    return total;
}
