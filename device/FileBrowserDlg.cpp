/*
 * Runs the dialog that copies video files between a folder on the computer and the console's
 * folder on a removable drive. Start-up and the detect button both scan the drives, let a chooser
 * pick one, and store the result in m_consoleFolder, which the combo, drive pie, console tree and
 * copy commands then follow. An empty m_consoleFolder means no console, and Copy refuses to run in
 * either direction. The version buttons decide which folder name the scan looks for, so switching
 * them scans again.
 */
#include "device/FileBrowserDlg.h"

#include "device/ShellFileOperation.h"

#include "core/FolderBrowser.h"
#include "core/LanguageFile.h"
#include "core/LanguageIds.h"
#include "external/skinlib/SkinMagicApi.h"

#include <shlobj.h>

namespace {

const wchar_t kSection[] = L"PSP DOWNLOADER";
const wchar_t kFilter[] = L"*.mp4,*.thm";

// A name in `folder` that nothing holds yet: "name (2).ext", "name (3).ext"...
// The platform's copy does not always rename on collision itself.
CString FreeName(const CString& folder, const CString& source)
{
    // Without a backslash ReverseFind gives -1, and Mid(0) takes the whole text as the name.
    const int slash = source.ReverseFind(L'\\');
    const CString name = source.Mid(slash + 1);
    CString base = folder;
    // A drive root such as "E:\" already ends in a backslash, while "E:\VIDEO" needs one added.
    if (base.IsEmpty() || base[base.GetLength() - 1] != L'\\')
        base += L"\\";
    CString target = base + name;
    if (::GetFileAttributesW(target) == INVALID_FILE_ATTRIBUTES)
        return target;
    // A dot at index 0 does not count as the start of an extension, so ".thm" is numbered as ".thm
    // (2)". For "clip.mp4" the stem is "clip", and the first candidate is "clip (2).mp4".
    const int dot = name.ReverseFind(L'.');
    const CString stem = dot > 0 ? name.Left(dot) : name;
    const CString ext = dot > 0 ? name.Mid(dot) : CString();
    for (int n = 2; n < 10000; ++n) {
        CString candidate;
        candidate.Format(L"%s%s (%d)%s", static_cast<const wchar_t*>(base), static_cast<const wchar_t*>(stem), n,
                         static_cast<const wchar_t*>(ext));
        if (::GetFileAttributesW(candidate) == INVALID_FILE_ATTRIBUTES)
            return candidate;
    }
    // With every number up to 9999 taken, the plain name is returned although it is in use.
    return target;
}

}  // namespace

// When set, this replaces the real system for every drive question of the dialog; Probe() falls
// back to a shared DriveProbe while it is null. The pointer is only read here, so whoever sets it
// must keep the object alive.
DriveProbe* CFileBrowserDlg::s_probe = nullptr;

BEGIN_MESSAGE_MAP(CFileBrowserDlg, CDialog)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_BN_CLICKED(1029, &CFileBrowserDlg::OnBrowseVideoFolder)
    ON_BN_CLICKED(1110, &CFileBrowserDlg::OnDetectConsole)
    ON_BN_CLICKED(1109, &CFileBrowserDlg::OnUpload)
    ON_BN_CLICKED(1118, &CFileBrowserDlg::OnDownload)
    ON_BN_CLICKED(1121, &CFileBrowserDlg::OnVersion30OrLater)
    ON_BN_CLICKED(1122, &CFileBrowserDlg::OnVersionPre30)
END_MESSAGE_MAP()

CFileBrowserDlg::CFileBrowserDlg(const wchar_t* videoFolder, CWnd* parent) : CDialog(IDD_FILE_BROWSER, parent)
{
    if (videoFolder != nullptr)
        m_videoFolder = videoFolder;
}

DriveProbe& CFileBrowserDlg::Probe()
{
    static DriveProbe system;
    return s_probe != nullptr ? *s_probe : system;
}

void CFileBrowserDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1029, m_browse);
    DDX_Control(dx, 1121, m_newer);
    DDX_Control(dx, 1122, m_older);
    DDX_Control(dx, 1119, m_combo);
    DDX_Control(dx, 1112, m_videoEdit);
    DDX_Control(dx, 1115, m_consoleTree);
    DDX_Control(dx, 1116, m_computerTree);
    DDX_Control(dx, 1113, m_consoleList);
    DDX_Control(dx, 1114, m_computerList);
    DDX_Control(dx, 1111, m_driveInfo);
}

BOOL CFileBrowserDlg::OnInitDialog()
{
    // The base call runs the data exchange that attaches the control members, so it has to come
    // before any use of them.
    CDialog::OnInitDialog();
    m_browse.SetIconResources(IDI_BROWSE_FOLDER, 0);
    m_browse.SetTooltipText(GetLanguageSectionString(kSection, 11000, L"Select Video Folder"), TRUE);
    m_browse.SetTransparentBackground(FALSE);
    // The checks must be set before InitConsoleFolders, which reads m_newer to choose between the
    // two folder names.
    m_newer.SetCheck(1);
    m_older.SetCheck(0);
    InitConsoleFolders();
    LocalizeTexts();
    return TRUE;
}

void CFileBrowserDlg::LocalizeTexts()
{
    const struct {
        int control;
        int id;
        const wchar_t* text;
    } texts[] = {
        {1109, 11002, L"Copy to PSP"},      {1110, 11003, L"Detect PSP connection"},
        {1111, 11004, L"Drive info"},       {1228, 11006, L"Video folder:"},
        {1229, 11007, L"PSP Folder:"},      {1230, 11008, L"PSP Version"},
        {1121, 11009, L"3.0 or later"},     {1122, 11010, L"Before 3.0"},
        {1118, 11005, L"Copy to computer"},
    };
    for (const auto& text : texts)
        if (HWND control = ::GetDlgItem(m_hWnd, text.control))
            ::SetWindowTextW(control, GetLanguageSectionString(kSection, text.id, text.text));
    SetWindowText(GetLanguageSectionString(kSection, 7260, L"PSP File Manager"));
}

void CFileBrowserDlg::ShowMessage(const CString& text)
{
    // The dialog skin is taken off while the message box is up and put back afterwards, so both
    // calls must stay paired around it.
    SkinRemoveDialogSkin();
    AfxMessageBox(text, MB_ICONINFORMATION);
    SkinSetDialogSkin("GenDialog");
}

void CFileBrowserDlg::FillCombo(const ConsoleChoice& choice)
{
    m_combo.SendMessage(CB_RESETCONTENT);
    for (const CString& entry : choice.entries)
        m_combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(entry)));
    // A selection of -1 clears the combo's selection. Otherwise it is an index into entries, which
    // fits only while the combo keeps the texts in the order they were added.
    m_combo.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(choice.selection));
}

void CFileBrowserDlg::InitConsoleFolders()
{
    const auto drives = ScanConsoleDrives(Probe(), m_newer.GetCheck() == BST_CHECKED);
    // Unlike the detect button, this may create the folder on the first drive when no drive has
    // it.
    const ConsoleChoice choice = ChooseStartUpConsole(drives, Probe());
    FillCombo(choice);
    m_consoleFolder = choice.folder;
    if (m_consoleFolder.IsEmpty()) {
        CString text;
        // Without a console folder, the message names the video folder if that does not exist, and
        // otherwise asks for the console to be connected.
        if (::GetFileAttributesW(m_videoFolder) == INVALID_FILE_ATTRIBUTES)
            text.Format(L"%s %s", static_cast<const wchar_t*>(m_videoFolder),
                        static_cast<const wchar_t*>(GetLanguageString(
                            kStrFolderInvalid, L"is not a valid folder. Please select another one.")));
        else
            text = GetLanguageSectionString(kSection, 11001, L"Please make sure that the PSP is connected.");
        ShowMessage(text);
    }
    m_driveInfo.SetPath(m_consoleFolder);
    m_computerList.SetFilter(kFilter);
    m_consoleList.SetFilter(kFilter);
    m_computerList.SetViewType(1, 0);
    m_consoleList.SetViewType(1, 0);
    m_computerTree.SetLinkedList(m_computerList.m_hWnd);
    m_computerTree.FillFromPath(m_videoFolder);
    m_videoEdit.SetWindowText(m_videoFolder);
    m_consoleTree.SetLinkedList(m_consoleList.m_hWnd);
    m_consoleTree.FillFromPath(m_consoleFolder);
}

void CFileBrowserDlg::OnDetectConsole()
{
    const auto drives = ScanConsoleDrives(Probe(), m_newer.GetCheck() == BST_CHECKED);
    const ConsoleChoice choice = ChooseDetectedConsole(drives);
    FillCombo(choice);
    m_consoleFolder = choice.folder;
    if (m_consoleFolder.IsEmpty())
        ShowMessage(GetLanguageSectionString(kSection, 11001, L"Please make sure that the PSP is connected."));
    // An empty path is passed on as well: it resets the pie's numbers to 0, so the previous drive
    // is no longer shown.
    m_driveInfo.SetPath(m_consoleFolder);
    m_consoleList.SetFilter(kFilter);
    m_consoleTree.SetLinkedList(m_consoleList.m_hWnd);
    if (m_consoleFolder.IsEmpty()) {
        // No console: nothing of the computer's may be offered as its folder.
        m_consoleList.SendMessage(LVM_DELETEALLITEMS);
        m_consoleTree.DeleteAllItems();
    } else {
        m_consoleTree.FillFromPath(m_consoleFolder);
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CFileBrowserDlg::OnVersion30OrLater()
{
    // The other button is set to the opposite state before the scan, because OnDetectConsole looks
    // only at m_newer.
    m_older.SetCheck(m_newer.GetCheck() == BST_CHECKED ? 0 : 1);
    OnDetectConsole();
}

void CFileBrowserDlg::OnVersionPre30()
{
    m_newer.SetCheck(m_older.GetCheck() == BST_CHECKED ? 0 : 1);
    OnDetectConsole();
}

void CFileBrowserDlg::Copy(CIEShellListCtrl& source, const CString& destination)
{
    const int count = source.GetItemCount();
    // The console folder is tested for both directions, since it is either the target or the
    // origin of the files. A length of 2 or less is at most a bare drive such as "E:".
    if (count == 0 || m_consoleFolder.GetLength() <= 2) {
        ::MessageBeep(0);
        return;
    }
    ShellFileOperation operation;
    operation.SetOperation(FO_COPY, this,
                           FOF_NOCONFIRMMKDIR | FOF_FILESONLY | FOF_NOCONFIRMATION | FOF_RENAMEONCOLLISION);
    for (int row = 0; row < count; ++row) {
        // Only selected rows are copied; the state is masked to the one bit that is compared.
        if (source.GetItemState(row, LVIS_SELECTED) != LVIS_SELECTED)
            continue;
        const CString path = source.GetItemPath(row);
        if (path.IsEmpty())
            continue;
        operation.AddSource(path);
        // Each file gets its own free target name, so a copy onto an
        // existing name keeps both files.
        operation.AddDestination(FreeName(destination, path));
    }
    operation.Go(nullptr, nullptr, nullptr);
}

void CFileBrowserDlg::OnUpload()
{
    Copy(m_computerList, m_consoleFolder);
}

void CFileBrowserDlg::OnDownload()
{
    // Into the folder the computer side shows, which browsing may have changed.
    CString folder = m_computerTree.GetItemPath(nullptr);
    // The tree has no path to give, so the folder the dialog was opened with is used.
    if (folder.IsEmpty())
        folder = m_videoFolder;
    Copy(m_consoleList, folder);
}

void CFileBrowserDlg::OnBrowseVideoFolder()
{
    // The edit's text goes into the buffer handed to the folder picker, and the same buffer
    // receives the chosen path.
    wchar_t buffer[MAX_PATH] = {};
    ::GetWindowTextW(m_videoEdit.m_hWnd, buffer, 256);
    const CString title = GetLanguageSectionString(kSection, 11000, L"Select Video Folder");
    if (BrowseForFolder(m_hWnd, title, BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_NEWDIALOGSTYLE, buffer)) {
        const size_t length = wcslen(buffer);
        // The length test keeps the append inside the buffer: at most 258 characters, one
        // backslash and the terminator make 260, which is MAX_PATH.
        if (length > 0 && length < MAX_PATH - 1 && buffer[length - 1] != L'\\')
            wcscat(buffer, L"\\");
        m_videoEdit.SetWindowText(buffer);
    }
    // This also runs after a cancelled picker. m_videoFolder is not changed; OnDownload learns of
    // the new folder through the tree.
    m_computerTree.FillFromPath(buffer);
}

void CFileBrowserDlg::OnClose()
{
    CDialog::OnCancel();
}

void CFileBrowserDlg::OnPaint()
{
    // Constructing the paint context validates the window; without it Windows would keep sending
    // WM_PAINT.
    CPaintDC dc(this);
    // Setting the same path again queries the drive anew, so the pie catches up with changed free
    // space whenever the dialog repaints. It invalidates the pie control, not this dialog, and so
    // does not set off another call of this handler.
    m_driveInfo.SetPath(m_consoleFolder);
}
