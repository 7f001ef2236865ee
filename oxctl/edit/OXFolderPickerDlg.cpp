/*
 * Runs a folder dialog in which a history combo and a shell tree show the same folder, held in
 * m_sCurrentFolder. A typed folder goes from the combo through UpdateData into that member and on
 * to the tree; a selection in the tree takes the opposite way. The constructor only stores the
 * options, and OnInitDialog hands them to the tree once the controls have windows. After that each
 * check box saves the dialog's data and passes its own option on.
 */
#include "oxctl/edit/OXFolderPickerDlg.h"

#include "oxctl/edit/OXEditResource.h"

IMPLEMENT_DYNAMIC(COXFolderPickerDlg, CDialog)

BEGIN_MESSAGE_MAP(COXFolderPickerDlg, CDialog)
    ON_BN_CLICKED(IDC_OXFP_FILESYSTEMONLY, &COXFolderPickerDlg::OnFileSystemOnly)
    ON_BN_CLICKED(IDC_OXFP_SHOWFILES, &COXFolderPickerDlg::OnShowFiles)
    ON_BN_CLICKED(IDC_OXFP_DESKTOPITEM, &COXFolderPickerDlg::OnDesktopItem)
    ON_BN_CLICKED(IDC_OXFP_POPUPMENU, &COXFolderPickerDlg::OnContextMenu)
    ON_BN_CLICKED(IDC_OXFP_NOTIFYERRORS, &COXFolderPickerDlg::OnNotifyErrors)
    ON_BN_CLICKED(IDC_OXFP_REFRESH, &COXFolderPickerDlg::OnRefresh)
    ON_BN_CLICKED(IDC_OXFP_GOTO, &COXFolderPickerDlg::OnGoTo)
    ON_NOTIFY(TVN_SELCHANGEDW, IDC_OXFP_TREE, &COXFolderPickerDlg::OnTreeSelChanged)
END_MESSAGE_MAP()

COXFolderPickerDlg::COXFolderPickerDlg(LPCWSTR initialFolder, LPCWSTR rootFolder, BOOL desktopItem, BOOL contextMenu,
                                       BOOL fileSystemOnly, BOOL showFiles, LPCWSTR fileTypes, BOOL notifyErrors,
                                       CWnd* parent, UINT titleId)
    : CDialog(IDD_OXFOLDERPICKER, parent),
      m_historyCombo(COXHistoryCombo::TBPVerticalRightCenter, FALSE, IDR_OXHISTORYCOMBO_TOOLBAR),
      m_folderTree(TRUE, TRUE, TRUE, TRUE, FALSE, L""), m_bFileSystemOnly(fileSystemOnly), m_bContextMenu(contextMenu),
      m_sCurrentFolder(initialFolder), m_bNotifyErrors(notifyErrors), m_bDesktopItem(desktopItem),
      m_bShowFiles(showFiles), m_sFileTypes(fileTypes), m_sRootFolder(rootFolder)
{
    CString title;
    // If the string cannot be loaded, the title stays empty. SetTitle can still change it until
    // OnInitDialog builds the caption.
    if (title.LoadString(titleId))
        m_sTitle = title;
}

COXFolderPickerDlg::~COXFolderPickerDlg() = default;

void COXFolderPickerDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_OXFP_HISTORY, m_historyCombo);
    DDX_Control(dx, IDC_OXFP_TREE, m_folderTree);
    DDX_Check(dx, IDC_OXFP_FILESYSTEMONLY, m_bFileSystemOnly);
    DDX_Check(dx, IDC_OXFP_POPUPMENU, m_bContextMenu);
    DDX_Check(dx, IDC_OXFP_NOTIFYERRORS, m_bNotifyErrors);
    DDX_Check(dx, IDC_OXFP_SHOWFILES, m_bShowFiles);
    DDX_Check(dx, IDC_OXFP_DESKTOPITEM, m_bDesktopItem);
    // The exact form matters on the way to the combo: a prefix search could show the entry
    // C:\Work\Old for C:\Work. On the way back, OK saves through this exchange too, so a folder
    // that was typed but never looked up in the tree is returned as typed.
    DDX_CBStringExact(dx, IDC_OXFP_HISTORY, m_sCurrentFolder);
}

BOOL COXFolderPickerDlg::OnInitDialog()
{
    // This must come first: it runs DoDataExchange, which attaches the combo and the tree to their
    // windows.
    CDialog::OnInitDialog();
    m_historyCombo.SetAutoPersistent(L"Current Folder");
    for (int i = 0; i < COXHistoryCombo::BUTTON_COUNT; ++i)
        m_historyCombo.SetButtonVisible(i, FALSE);
    m_historyCombo.RefreshToolbar();

    CString text;
    text.LoadString(IDS_OX_SHELLNAMESPACE);
    m_folderTree.SetWindowText(text);
    // The options are set before InitTree, so the first filling needs no refresh after it.
    m_folderTree.SetContextMenu(m_bContextMenu);
    m_folderTree.SetFileSystemOnly(m_bFileSystemOnly);
    m_folderTree.SetShowFiles(m_bShowFiles);
    m_folderTree.SetNotifyErrors(m_bNotifyErrors);
    m_folderTree.SetShowDesktopItem(m_bDesktopItem);
    m_folderTree.SetFileTypes(m_sFileTypes);
    m_folderTree.InitTree(m_sRootFolder);
    // Its selection change writes the folder back to the combo.
    m_folderTree.SelectPath(m_sCurrentFolder, FALSE);

    CString rootText;
    CString desktop;
    rootText.LoadString(IDS_OX_ROOTFOLDER);
    desktop.LoadString(IDS_OX_DESKTOPCAPTION);
    // With the title "Picker Folder" and the root C:\Work the caption reads "Picker Folder [ Root
    // Folder - C:\Work ]"; an empty root shows the desktop's name instead.
    SetWindowText(m_sTitle + rootText + (m_sRootFolder.IsEmpty() ? desktop : m_sRootFolder) + L" ]");
    return TRUE;
}

// m_sCurrentFolder keeps its value after a cancel, so a caller must look at the result of DoModal
// before using GetSelectedFolder.
void COXFolderPickerDlg::OnCancel()
{
    // The combo adds its text to the history when it closes: after a cancel
    // the folder last selected in the tree must not head the list.
    m_historyCombo.SetWindowText(L"");
    CDialog::OnCancel();
}

void COXFolderPickerDlg::RefreshWholeTree()
{
    BeginWaitCursor();
    m_folderTree.Refresh(TVI_ROOT);
    EndWaitCursor();
}

void COXFolderPickerDlg::OnFileSystemOnly()
{
    // Saves all the boxes and the combo's text, not just this option. The member must be current
    // before it is passed to the tree, and the refresh comes last so that it works with the new
    // setting.
    UpdateData(TRUE);
    m_folderTree.SetFileSystemOnly(m_bFileSystemOnly);
    RefreshWholeTree();
}

void COXFolderPickerDlg::OnShowFiles()
{
    UpdateData(TRUE);
    m_folderTree.SetShowFiles(m_bShowFiles);
    RefreshWholeTree();
}

void COXFolderPickerDlg::OnDesktopItem()
{
    UpdateData(TRUE);
    m_folderTree.SetShowDesktopItem(m_bDesktopItem);
    RefreshWholeTree();
}

void COXFolderPickerDlg::OnContextMenu()
{
    UpdateData(TRUE);
    // No refresh follows, so the tree's items and selection stay as they are.
    m_folderTree.SetContextMenu(m_bContextMenu);
}

void COXFolderPickerDlg::OnNotifyErrors()
{
    UpdateData(TRUE);
    m_folderTree.SetNotifyErrors(m_bNotifyErrors);
}

void COXFolderPickerDlg::OnRefresh()
{
    RefreshWholeTree();
}

void COXFolderPickerDlg::OnGoTo()
{
    UpdateData(TRUE);
    BeginWaitCursor();
    // Drawing is off while the tree looks for the path and must be turned on again whether or not
    // it is found. Focus moves to the tree only on success.
    m_folderTree.SetRedraw(FALSE);
    const BOOL found = m_folderTree.SelectPath(m_sCurrentFolder, FALSE);
    m_folderTree.SetRedraw(TRUE);
    EndWaitCursor();
    if (found)
        m_folderTree.SetFocus();
}

void COXFolderPickerDlg::OnTreeSelChanged(NMHDR* nmhdr, LRESULT* result)
{
    *result = 0;
    const NMTREEVIEWW* view = reinterpret_cast<const NMTREEVIEWW*>(nmhdr);
    // Without a newly selected item the last folder is kept.
    if (view->itemNew.hItem == nullptr)
        return;
    m_sCurrentFolder = m_folderTree.GetItemPath(view->itemNew.hItem);
    // This writes the check boxes as well as the combo. They do not jump back, because each box's
    // handler has already saved its state into the members.
    UpdateData(FALSE);
}
