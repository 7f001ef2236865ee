// COXFolderPickerDlg: a modal dialog for choosing a folder. A shell folder
// tree stands beside a history combo that shows and remembers the chosen
// folders, with a button that finds the typed folder in the tree, a refresh
// button and check boxes that change the tree's options at once.
#pragma once

#include "oxctl/edit/OXHistoryCombo.h"
#include "oxctl/edit/OXShellFolderTree.h"

class COXFolderPickerDlg : public CDialog {
    DECLARE_DYNAMIC(COXFolderPickerDlg)
public:
    COXFolderPickerDlg(LPCWSTR initialFolder = L"", LPCWSTR rootFolder = L"", BOOL desktopItem = TRUE,
                       BOOL contextMenu = TRUE, BOOL fileSystemOnly = TRUE, BOOL showFiles = FALSE,
                       LPCWSTR fileTypes = L"", BOOL notifyErrors = TRUE, CWnd* parent = nullptr, UINT titleId = 26622);
    ~COXFolderPickerDlg() override;

    CString GetSelectedFolder() const { return m_sCurrentFolder; }
    // The caption's leading text (the title string by default).
    void SetTitle(LPCWSTR title) { m_sTitle = title; }
    CString GetTitle() const { return m_sTitle; }

    COXHistoryCombo& GetHistoryCombo() { return m_historyCombo; }
    COXShellFolderTree& GetFolderTree() { return m_folderTree; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void RefreshWholeTree();

    afx_msg void OnFileSystemOnly();
    afx_msg void OnShowFiles();
    afx_msg void OnDesktopItem();
    afx_msg void OnContextMenu();
    afx_msg void OnNotifyErrors();
    afx_msg void OnRefresh();
    afx_msg void OnGoTo();
    afx_msg void OnTreeSelChanged(NMHDR* nmhdr, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    COXHistoryCombo m_historyCombo;
    COXShellFolderTree m_folderTree;
    BOOL m_bFileSystemOnly;
    BOOL m_bContextMenu;
    CString m_sCurrentFolder;
    BOOL m_bNotifyErrors;
    BOOL m_bDesktopItem;
    BOOL m_bShowFiles;
    CString m_sFileTypes;
    CString m_sRootFolder;
    CString m_sTitle;
};
