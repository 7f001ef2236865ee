// The main window's DVD branch: Start's checks of the writer, the disc and the
// DVD folder, the authoring of a finished run, its burning, and the burner's
// start-up and messages. Members of the main dialog; the rules they follow
// that need no window are the DVD branch's (dvd/flow/DvdFlow.cpp).
#include "app/MainDvdFlow.h"

#include "app/FailureReasons.h"
#include "app/MovaltoDlg.h"
#include "common/ProgressDlg.h"
#include "common/SourceInfo.h"
#include "app/TaskOutputFiles.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/OwnMessages.h"
#include "core/SkinBox.h"
#include "core/Utility.h"
#include "dvd/author/AplAuthor.h"
#include "dvd/burn/BurnDVDMovieDlg.h"
#include "dvd/burn/FoxBurner.h"
#include "dvd/flow/DvdFlow.h"

#include <process.h>

#include <memory>

namespace {

const DWORD kBurnerInitWaitMs = 60000;

unsigned __stdcall BurnerInitEntry(void* dialog)
{
    // The framework's rule: no exception leaves a thread's entry point.
    try {
        static_cast<CMovaltoDlg*>(dialog)->InitBurnerAtStartup();
    } catch (...) {
        Log(1, L"The burning library could not be started\n");
    }
    return 0;
}

class DvdWorkScope {
public:
    DvdWorkScope() { SetDvdWorkRunning(true); }
    ~DvdWorkScope() { SetDvdWorkRunning(false); }
};

CString WideFromUtf8(const std::string& text)
{
    CString wide;
    int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), NULL, 0);
    if (length > 0) {
        wchar_t* buffer = wide.GetBuffer(length + 1);
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), buffer, length);
        buffer[length] = 0;
        wide.ReleaseBuffer(length);
    }
    return wide;
}

// The engine's notes and warnings go to the program's log.
void AuthorMessageToLog(void*, int, const char* text)
{
    CString line = WideFromUtf8(text != nullptr ? text : "");
    line.TrimRight();
    // Warnings about the streams are notes here: a failing run reports its error itself.
    Log(0, L"[author] %s\n", (const wchar_t*)line);
}

CString DvdFolderWithBackslash()
{
    return WithTrailingBackslash(g_AppSettings.szDVDFolder);
}

// Disc speeds the burner listed; a list holding only its "not available" mark has none.
int CountWriteSpeeds(const CStringList& speeds)
{
    int count = static_cast<int>(speeds.GetCount());
    if (count == 1 && speeds.GetHead().Compare(L"N/A") == 0)
        return 0;
    return count;
}

}  // namespace

void AuthorProgressCallback(int stage, int percent)
{
    static int calls = 0;
    static int lastShown = -1;
    if (++calls >= 100) {
        PumpMessages();
        calls = 0;
    }
    if (percent == lastShown && (stage == 0 || stage == 1))
        return;
    percent = percent < 0 ? -percent : percent;
    lastShown = percent;
    CString text;
    CString stageText = stage == 0
                            ? GetLanguageSectionString(L"MainDialog", kMainGeneratingDvd, L"Generating DVD movie...")
                            : GetLanguageSectionString(L"MainDialog", kMainFixingDvd, L"Fixing DVD movie...");
    text.Format(L"%s%d%%", (const wchar_t*)stageText, percent);
    if (text.GetLength() > 127)
        text = text.Left(127);
    if (g_pProgressDlg != nullptr && g_pProgressDlg->IsOpen())
        g_pProgressDlg->SetProgress(percent, text);
    PumpMessages();
}

// -- start-up ---------------------------------------------------------------

void CMovaltoDlg::StartBurnerInit()
{
    m_nDiscType = ReadDvdDiscTypeSetting();
    if (m_bBurnerStarted)
        return;
    // Not ready until the library has started.
    g_AppSettings.bBurnerReady = 0;
    m_hBurnerInitThread.Reset(reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, &BurnerInitEntry, this, 0, NULL)));
    if (!m_hBurnerInitThread)
        Log(1, L"The burner's start-up thread could not start\n");
    m_bBurnerStarted = m_hBurnerInitThread.IsValid();
}

bool CMovaltoDlg::WaitForBurnerInit()
{
    if (!m_hBurnerInitThread)
        return true;
    DWORD start = GetTickCount();
    for (;;) {
        HANDLE thread = m_hBurnerInitThread.Get();
        DWORD wait = MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) {
            m_hBurnerInitThread.Reset();
            return true;
        }
        if (GetTickCount() - start >= kBurnerInitWaitMs) {
            Log(1, L"The burner's start-up has not ended after %u ms\n", static_cast<unsigned>(kBurnerInitWaitMs));
            return false;
        }
        PumpMessages();
    }
}

void CMovaltoDlg::EndBurnerInit()
{
    const bool threadEnded = WaitForBurnerInit();
    // Nothing may post to a window that is going away.
    g_FoxBurner.SetOwner(nullptr);
    if (!m_bBurnerStarted)
        return;
    // The library's callbacks must not outlive the program's windows. It is
    // shut down once, and never under a start-up that is still using it
    // (even a failed start-up may have initialised it part way).
    if (!threadEnded) {
        Log(1, L"The burner is not shut down: its start-up thread is still running\n");
        return;
    }
    g_FoxBurner.DeInit();
    m_bBurnerStarted = false;
    g_AppSettings.bBurnerReady = 0;
}

void CMovaltoDlg::BurnerInitThread(void* dialog)
{
    BurnerInitEntry(dialog);
}

void CMovaltoDlg::InitBurnerAtStartup()
{
    g_FoxBurner.SetOwner(this);
    if (!g_FoxBurner.InitBurner(5)) {
        Log(1, L"The burning library could not be started\n");
        PlainMessageBox(GetLanguageString(kStrBurnerInitError, L"The burning library could not be started."), MB_OK);
        g_AppSettings.bBurnerReady = 0;
        return;
    }
    g_AppSettings.nBurnEngine = 0;
    g_FoxBurner.SetOwner(this);
    g_FoxBurner.SearchDevice();
    g_AppSettings.bBurnerReady = 1;
}

LRESULT CMovaltoDlg::OnBurnerDeviceList(WPARAM wParam, LPARAM)
{
    // The start-up scan's list: the main window shows no writers, but the
    // list is the receiver's to delete (when it is the burner's own).
    CStringList* list = reinterpret_cast<CStringList*>(wParam);
    if (OwnMessages::Take(list, WM_BURNER_DEVICE_LIST))
        delete list;
    return 0;
}

void CMovaltoDlg::OnBurnDvdButton()
{
    if (IsDvdWorkRunning() || g_AppSettings.bConverting)
        return;
    // The dialog talks to the burner: not while its start-up still runs.
    if (!WaitForBurnerInit())
        return;
    {
        DvdWorkScope busy;
        CBurnDVDMovieDlg dialog(g_AppSettings.nBurnEngine, g_AppSettings.nWriterIndex, nullptr);
        dialog.DoModal();
    }
    g_FoxBurner.SetOwner(this);
}

LRESULT CMovaltoDlg::OnBurnerStatus(WPARAM, LPARAM lParam)
{
    // The posted address is the burner's buffer, rewritten by its thread:
    // read a copy taken under its lock.
    if (g_pProgressDlg != nullptr && g_pProgressDlg->IsOpen())
        g_pProgressDlg->SetProgress(static_cast<int>(lParam), g_FoxBurner.GetStatusText());
    return 0;
}

LRESULT CMovaltoDlg::OnBurnerAbort(WPARAM, LPARAM lParam)
{
    // Only the progress window's own Cancel stops the burn.
    if (!OwnMessages::Take(reinterpret_cast<const void*>(lParam), WM_BURNER_ABORT))
        return 0;
    if (g_AppSettings.bStopRequested == 0) {
        g_AppSettings.bStopRequested = 1;
        if (g_AppSettings.nBurnEngine == 0)
            g_FoxBurner.Abort();
    }
    return 0;
}

// -- Start's checks ---------------------------------------------------------

int CMovaltoDlg::DeleteDvdFiles(const CString& folder, int testOnly)
{
    PumpMessages();
    // Some 20,000 names are looked for, a few of which are there: in one
    // listing of the folder, not asked of the disk one by one.
    const FolderListing listing(folder);
    // In test mode the first file found ends the walk.
    const bool found = WalkDvdFileNames([&](const std::wstring& name) {
        if (!listing.Holds(name))
            return false;
        if (testOnly)
            return true;
        const CString path = folder + name.c_str();
        Log(0, L"Delete DVD Folder File system:%s;\n", (const wchar_t*)path);
        DeleteFileW(path);
        PumpMessages();
        return false;
    });
    return found ? 1 : 0;
}

int CMovaltoDlg::CheckExistingDvdFiles(int flag)
{
    CString folder = DvdFolderWithBackslash() + L"VIDEO_TS\\";
    if (folder.GetLength() > MAX_PATH)
        folder = folder.Left(MAX_PATH);
    if (!DeleteDvdFiles(folder, flag == 0 ? 1 : 0))
        return 1;
    CString text;
    text.Format(
        L"%s %s\n%s", (const wchar_t*)GetLanguageString(kStrFoundDvdFiles, L"This folder holds VOB or IFO files:"),
        (const wchar_t*)folder, (const wchar_t*)GetLanguageString(kStrDeleteThemAll, L"They will all be deleted."));
    if (text.GetLength() > 255)
        text = text.Left(255);
    // The box that says Start is under way gives way to the question.
    CloseLoadingWindow();
    if (SkinMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return 0;
    DeleteDvdFiles(folder, 0);
    return 1;
}

int CMovaltoDlg::CheckWriterReady(int needDvd9, int neededMB)
{
    struDeviceDiscInfo info;
    int result = 0;
    if (g_AppSettings.nBurnEngine == 0 && WaitForBurnerInit() && g_AppSettings.bBurnerReady) {
        // The drives are scanned again: one may have come or gone since start-up.
        g_FoxBurner.SetOwner(this);
        g_FoxBurner.SearchDevice();
        if (g_FoxBurner.m_nDeviceCount > 0) {
            g_FoxBurner.SetCurrentDevice(g_AppSettings.nWriterIndex);
            result = g_FoxBurner.GetDeviceDiscInfo(&info);
        }
    }
    Log(0, L"PreduceDialog Check Writer ready resault:%d\n", result != 0 ? 1 : 0);
    if (result == 0) {
        SkinMessageBox(GetLanguageString(kStrNoDvdWriter, L"No DVD writer was found, so no DVD can be burned."),
                       MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    Log(0,
        L"PreduceDialog Check Writer ready \n        DeviceInfo: typename: %s, ReadSpeed:%s, WriteSpeed number:%d, "
        L"\n        support:%d%d%d%d%d%d\n        DiscInfo: type:%s, totleSpace:%s, m_bD9:%d, \n        "
        L"DiscIsInserted:%d, CanSupport:%d, CanErase:%d, isEmpty:%d\n",
        (const wchar_t*)info.typeName, (const wchar_t*)info.ReadSpeed, static_cast<int>(info.WriteSpeed.GetCount()),
        info.SupportDVDR, info.SupportDVDRW, info.SupportDVDRDL, info.SupportDVDPlusR, info.SupportDVDPlusRW,
        info.SupportDVDPlusRDL, (const wchar_t*)info.type, (const wchar_t*)info.totleSpace, info.m_bD9 ? 1 : 0,
        info.DiscIsInserted ? 1 : 0, info.CanSupport ? 1 : 0, info.CanErase ? 1 : 0, info.isEmpty ? 1 : 0);
    if (!info.DiscIsInserted) {
        SkinMessageBox(GetLanguageString(kStrNoDisc, L"There is no disc in the drive. Please insert a writable DVD."),
                       MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // A write-once disc that holds data is refused for that reason (the
    // burner counts it as unsupported, which would hide why).
    bool writtenOnce = !info.CanSupport && !info.CanErase && _wtof(info.usedSpace) > 0.0;
    if (!info.CanSupport && !writtenOnce) {
        SkinMessageBox(GetLanguageString(kStrDiscNotWritable,
                                         L"The disc in the drive cannot be used. Please insert a writable DVD."),
                       MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (!info.isEmpty) {
        CString text;
        if (info.CanErase) {
            text.Format(
                L"%s\n%s",
                (const wchar_t*)GetLanguageString(kStrRewritableDiscNotBlank,
                                                  L"The disc in the drive is rewritable, but it is not blank."),
                (const wchar_t*)GetLanguageString(
                    kStrEraseFirstQuestion,
                    L"The disc will be erased first, and all data on it will be lost. Do you want to continue?"));
            if (SkinMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return 0;
        } else {
            text.Format(L"%s\n%s",
                        (const wchar_t*)GetLanguageString(
                            kStrDiscNotBlankNotErasable,
                            L"The disc in the drive is writable, but it is neither blank nor erasable."),
                        (const wchar_t*)GetLanguageString(kStrInsertBlankDisc, L"Please insert a blank writable DVD."));
            SkinMessageBox(text, MB_OK | MB_ICONINFORMATION);
            return 0;
        }
    }
    if (needDvd9 && !info.m_bD9) {
        SkinMessageBox(
            GetLanguageString(kStrNeedDvd9Disc,
                              L"A writable dual-layer DVD (DVD-9) is needed, and the disc in the drive is not one."),
            MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (neededMB > info.nCapacityMB) {
        const CString text = DiscTooSmallText(info.nCapacityMB, neededMB);
        SkinMessageBox(text, MB_OK | MB_ICONINFORMATION);
        Log(0, L"The disc holds %d MB, less than the DVD files need: %d MB\n", info.nCapacityMB, neededMB);
        return 0;
    }
    if (!PickWriteSpeedIndex(&g_AppSettings.nBurnSpeed, CountWriteSpeeds(info.WriteSpeed))) {
        SkinMessageBox(GetLanguageString(kStrInvalidWriteSpeed,
                                         L"Please choose a valid write speed in the output settings, then try again."),
                       MB_OK | MB_ICONINFORMATION);
        Log(0, L"Invalid write speeds.\n");
        return 0;
    }
    return result;
}

CString CMovaltoDlg::DvdLeftOutNote()
{
    // A checked item without a picture would be a title without pictures,
    // which no DVD can hold: the run leaves it out, as every video profile
    // does, and its end names it.
    const int kMaxNamed = 10;
    CString names;
    int count = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        const struCSourceInfo* item = GetItem(i);
        if (item == nullptr || !item->bChecked || IsItemToConvert(*item))
            continue;
        if (++count <= kMaxNamed)
            names += L"\n" + GetFileNameFromPath(item->strSourceFile);
    }
    if (count == 0)
        return CString();
    if (count > kMaxNamed) {
        CString more;
        more.Format(L"\n(+%d)", count - kMaxNamed);
        names += more;
    }
    return GetLanguageSectionString(L"MainDialog", kMainNoPictureForDvd,
                                    L"These items have no picture and were left out of the DVD:") +
           names;
}

void CMovaltoDlg::FailRowsNotOnDisc(const std::vector<int>& rows)
{
    const CString completedText = StatusText(kMainCompleted);
    for (int row : rows) {
        struCSourceInfo* item = GetItem(row);
        if (item == nullptr || item->strStatus.Compare(completedText) != 0)
            continue;
        item->strStatus = StatusText(kMainFailed);
        item->nStatusKey = kMainFailed;
        item->strFailReason = L"it was converted, but is on no DVD";
    }
    OnRefreshList(0, 0);
}

bool CMovaltoDlg::CheckDvdStart()
{
    // A DVD holds at most 99 titles and 8,100 MB: refused here, before hours
    // of converting, rather than after. The items the run leaves out are no titles.
    int titles = g_AppSettings.bCombine ? 1 : CountItemsToConvert();
    if (titles > kMaxDvdTitles) {
        CString text;
        // The count is added after the text: a translated text is never a format.
        text.Format(L"%s %d.\n%s",
                    (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainTooManyDvdTitles,
                                                             L"A DVD holds at most 99 titles. Checked items:"),
                    titles,
                    (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainRemoveSomeFiles,
                                                             L"Please remove some files and try again."));
        RefuseStart(text, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    double estimateMB = EstimateTotalOutputSize();
    Log(0, L"DVD run: %d titles, about %d MB, target %s\n", titles, static_cast<int>(estimateMB),
        m_nDiscType == 0 ? L"DVD-5" : L"DVD-9");
    if (estimateMB > kDvd9LimitMB) {
        RefuseStart(
            GetLanguageString(kStrDvdOverDvd9,
                              L"The selected DVD files are larger than a DVD-9 holds, so they cannot be burned."),
            MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (g_AppSettings.bBurnToDVD) {
        if (estimateMB > kDvd5LimitMB && m_nDiscType == 0) {
            RefuseStart(
                GetLanguageString(
                    kStrDvdOverDvd5,
                    L"The DVD files are larger than a DVD-5 holds. Please set the target to DVD-9 and burn again."),
                MB_OK | MB_ICONINFORMATION);
            return false;
        }
        CloseLoadingWindow();
        if (!CheckWriterReady(m_nDiscType, static_cast<int>(estimateMB)))
            return false;
    }
    CString dvdFolder = DvdFolderWithBackslash();
    wcsncpy(g_AppSettings.szDVDFolder, dvdFolder, MAX_PATH - 1);
    g_AppSettings.szDVDFolder[MAX_PATH - 1] = 0;
    CreateDirectoryTree(dvdFolder);
    // The DVD is authored there after hours of converting: refused now.
    const CString refusal = FolderRefusal(dvdFolder);
    if (!refusal.IsEmpty()) {
        RefuseStart(refusal, MB_OK);
        return false;
    }
    if (!CheckExistingDvdFiles(0))
        return false;
    g_AppSettings.bSplitVob = GetDriveFileSystemType(dvdFolder) != 3 ? 1 : 0;
    return true;
}

// -- the run's end ------------------------------------------------------------

bool CMovaltoDlg::AuthorDvd(CString* note)
{
    DvdWorkScope busy;
    const CString completedText = StatusText(kMainCompleted);
    std::vector<DvdTitleCandidate> checked;
    std::vector<int> checkedRows;
    for (int i = 0; i < GetItemCount(); ++i) {
        struCSourceInfo* item = GetItem(i);
        if (item == nullptr || !IsItemToConvert(*item))
            continue;
        DvdTitleCandidate candidate;
        candidate.strOutputFile = item->strOutputFile;
        candidate.bCompleted = item->strStatus.Compare(completedText) == 0;
        candidate.dDuration = item->dDuration;
        candidate.dDecodeLength = item->dDecodeLength;
        candidate.nRow = i;
        checked.push_back(candidate);
        checkedRows.push_back(i);
    }
    std::vector<DvdTitleSource> collected = CollectDvdTitles(checked, g_AppSettings.bCombine != 0);
    // A file without pictures would fail every title: it is left out and
    // the others are authored.
    std::vector<DvdTitleSource> titles;
    for (const DvdTitleSource& title : collected) {
        if (!IsProgramStreamWithoutVideo(title.strFile))
            titles.push_back(title);
        else
            Log(1, L"[author] %s holds no video: it is left out of the DVD.\n", (const wchar_t*)title.strFile);
    }
    // Rows whose output is not on the disc must not read "Completed".
    std::vector<int> notOnDisc;
    for (int row : checkedRows) {
        bool onDisc = g_AppSettings.bCombine != 0 && !titles.empty();
        for (const DvdTitleSource& title : titles)
            onDisc = onDisc || title.nRow == row;
        if (!onDisc)
            notOnDisc.push_back(row);
    }
    int expected = g_AppSettings.bCombine ? (checked.empty() ? 0 : 1) : static_cast<int>(checked.size());
    if (titles.empty()) {
        FailRowsNotOnDisc(checkedRows);
        Log(1, L"[author] No converted file to author: no DVD made.\n");
        *note = GetLanguageSectionString(L"MainDialog", kMainNothingForDvd, L"No item was converted: no DVD was made.");
        return false;
    }

    OpenProgressWindow(GetLanguageString(kStrDvdAuthoring, L"DVD authoring"), CProgressDlg::MODE_AUTHORING, this);
    AplAuthor author;
    author.SetMessageSink(&AuthorMessageToLog, nullptr);
    CString folder = DvdFolderWithBackslash();
    CreateDirectoryTree(folder);
    Log(0, L"[author] set output folder:%s.\n", (const wchar_t*)folder);
    AuthorResult result;
    if (author.SetOutputFolder(static_cast<const wchar_t*>(folder)) != 0) {
        result.nError = 1;
        result.strText = "the DVD folder cannot be used";
    } else {
        author.NewTitleSet();
        int count = static_cast<int>(titles.size());
        for (int k = 1; k <= count; ++k) {
            const DvdTitleSource& title = titles[k - 1];
            Log(0, L"[author] Add vob file:%s.\n", (const wchar_t*)title.strFile);
            author.AddVob(static_cast<const wchar_t*>(title.strFile), 300, title.nSeconds, k < count ? 0 : 3,
                          k < count ? k + 1 : 0);
        }
        Log(0, L"[author] Start real author, split:%d.\n", g_AppSettings.bSplitVob ? 1 : 0);
        author.FinishTitleSet();
        author.SetSplit(g_AppSettings.bSplitVob);
        g_pfnAuthorProgress = &AuthorProgressCallback;
        result = author.Run();
        g_pfnAuthorProgress = nullptr;
    }
    CloseProgressWindow();
    Log(0, L"[author] Start real author complete.\n");

    if (!result.Ok()) {
        // The converted files stay: they are the hours of work a new
        // authoring can start from.
        CString reason = WideFromUtf8(result.strText);
        Log(1, L"[author] DVD authoring failed: %s\n", (const wchar_t*)reason);
        CString text;
        text.Format(L"%s %s\n%s %s",
                    (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainDvdAuthoringFailedBecause,
                                                             L"DVD authoring failed:"),
                    (const wchar_t*)ShownFailureReason(reason),
                    (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainConvertedFilesKeptIn,
                                                             L"The converted files are kept in"),
                    g_AppSettings.szOutputFolder);
        SkinMessageBox(text, MB_OK | MB_ICONWARNING);
        *note = GetLanguageSectionString(L"MainDialog", kMainDvdAuthoringFailed, L"DVD authoring failed.");
        FailRowsNotOnDisc(checkedRows);
        return false;
    }
    FailRowsNotOnDisc(notOnDisc);
    for (const DvdTitleSource& title : titles) {
        Log(0, L"[author] Delele output File:%s;\n", (const wchar_t*)title.strFile);
        DeleteConvertedFile(title.strFile);
    }
    if (static_cast<int>(titles.size()) < expected)
        note->Format(L"%s %d %s %d %s",
                     (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainDvdHolds, L"The DVD holds"),
                     static_cast<int>(titles.size()),
                     (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainDvdHoldsOf, L"of"), expected,
                     (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainDvdHoldsItems, L"items."));
    return true;
}

void CMovaltoDlg::DiscardDvdRun()
{
    // Intermediates, of no use without the authoring. Only the files this
    // run's encoders said they made go: a file saved under a coming item's
    // name during the run is the user's.
    for (int i = 0; i < GetItemCount(); ++i) {
        struCSourceInfo* item = GetItem(i);
        if (item != nullptr && item->bChecked)
            DeleteTaskFiles(*item);
    }
}

int CMovaltoDlg::BurnDvd()
{
    DvdWorkScope busy;
    OpenProgressWindow(GetLanguageString(kStrBurningDisc, L"Burning the disc..."), CProgressDlg::MODE_BURNING, this);
    int outcome = kDvdBurnRefused;
    CString path = DvdFolderWithBackslash();
    double sizeMB = 0;
    int refusal = 0;
    if (!IsDvdVideoFolder(path)) {
        CString text;
        text.Format(
            L"%s %s", (const wchar_t*)path,
            (const wchar_t*)GetLanguageString(kStrFolderInvalid, L"is not a valid folder. Please select another one."));
        SkinMessageBox(text, MB_OK | MB_ICONINFORMATION);
        Log(0, L"Check DVD Folder '%s' failed\n", (const wchar_t*)path);
        goto end;
    }
    Log(0, L"Check DVD Folder '%s' successful\n", (const wchar_t*)path);
    sizeMB = GetFolderSizeMB(path);
    refusal = DvdFolderSizeRefusal(sizeMB, m_nDiscType);
    if (refusal == kStrDvdFolderTooSmall) {
        SkinMessageBox(GetLanguageString(kStrDvdFolderTooSmall,
                                         L"The selected DVD folder is too small. Please check it and try again."),
                       MB_OK | MB_ICONINFORMATION);
        Log(0, L"Selected DVD File System is too small!\n");
        goto end;
    }
    if (refusal == kStrDvdOverDvd5) {
        Log(0, L"Target is DVD_5 DVD Folder space:%f is over DVD_5 burn quit\n", sizeMB);
        SkinMessageBox(
            GetLanguageString(
                kStrDvdOverDvd5,
                L"The DVD files are larger than a DVD-5 holds. Please set the target to DVD-9 and burn again."),
            MB_OK | MB_ICONINFORMATION);
        goto end;
    }
    if (refusal == kStrDvdOverDvd9) {
        Log(0, L"DVD Folder space:%f is over DVD_9 burn quit\n", sizeMB);
        SkinMessageBox(
            GetLanguageString(kStrDvdOverDvd9,
                              L"The selected DVD files are larger than a DVD-9 holds, so they cannot be burned."),
            MB_OK | MB_ICONINFORMATION);
        goto end;
    }
    Log(0, L"Target is %d, DVD Folder space:%f, burn core:%d writer:%d\n", m_nDiscType, sizeMB,
        g_AppSettings.nBurnEngine, g_AppSettings.nWriterIndex);
    if (g_AppSettings.nBurnEngine != 0 || !WaitForBurnerInit() || !g_AppSettings.bBurnerReady)
        goto end;
    outcome = kDvdBurnFailed;
    g_FoxBurner.SetOwner(this);
    if (!g_FoxBurner.AddFolder(path))
        goto end;
    g_FoxBurner.SetPathField(L"VIDEO_TS");
    g_FoxBurner.SetVolumeLabel(g_AppSettings.szBurnLabel);
    g_FoxBurner.SetCurSelWriteSpeed(g_AppSettings.nBurnSpeed);
    g_AppSettings.bStopRequested = 0;
    if (g_FoxBurner.Burn())
        outcome = kDvdBurnDone;
    // A cancel confirmed in the progress window wins over whatever the
    // library made of the abort: the user asked for no disc.
    if (g_AppSettings.bStopRequested)
        outcome = kDvdBurnCancelled;
end:
    CloseProgressWindow();
    return outcome;
}

DvdRunOutcome CMovaltoDlg::FinishDvdRun()
{
    DvdRunOutcome outcome;
    // What was left out is said whatever became of the DVD.
    const CString leftOut = DvdLeftOutNote();
    if (!leftOut.IsEmpty())
        Log(0, L"DVD run: %s\n", (const wchar_t*)leftOut);
    auto told = [&outcome, &leftOut] {
        if (!leftOut.IsEmpty())
            outcome.strText += CString(outcome.strText.IsEmpty() ? L"" : L"\n") + leftOut;
        return outcome;
    };
    Log(0, L"Begin DVD Author\n");
    CString authorNote;
    bool authored = AuthorDvd(&authorNote);
    Log(0, L"End DVD Author\n");
    if (!authored) {
        outcome.bSucceeded = false;
        outcome.strText = authorNote;
        return told();
    }
    CString burnNote;
    if (g_AppSettings.bBurnToDVD) {
        Log(0, L"Begin DVD Burn\n");
        int burn = BurnDvd();
        Log(0, L"End DVD Burn\n");
        switch (burn) {
        case kDvdBurnDone: burnNote = GetLanguageString(kStrBurnSuccessful, L"Burn successful"); break;
        case kDvdBurnCancelled:
            burnNote = GetLanguageString(kStrBurnCancelled, L"Burn cancelled");
            outcome.bSucceeded = false;
            break;
        case kDvdBurnFailed:
            // The library's reason: a full disk, a disc that went away.
            burnNote = g_FoxBurner.BurnFailedText();
            outcome.bSucceeded = false;
            break;
        default:
            burnNote = GetLanguageString(kStrBurnFailed, L"Burn failed");
            outcome.bSucceeded = false;
            break;
        }
    }
    outcome.strText = burnNote;
    if (!authorNote.IsEmpty())
        outcome.strText += CString(outcome.strText.IsEmpty() ? L"" : L"\n") + authorNote;
    return told();
}
