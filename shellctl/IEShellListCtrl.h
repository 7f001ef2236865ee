// The files (never sub-folders) of one shell folder, filtered by patterns,
// with the shell's icons and detail columns; a watcher thread refreshes the
// list when the folder changes.
#pragma once

#include "shellctl/IEShellDragDrop.h"
#include "shellctl/IEShellTreeCtrl.h"
#include "shellctl/ShellPidl.h"
#include "shellctl/UIODListCtrl.h"

#include "framework/coll.h"
#include "framework/sync.h"

#include <atomic>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

struct ShellItemDetails;

// One listed item; the row's value.
struct ShellItemData {
    LPSHELLFOLDER folder;   // add-ref'd
    LPITEMIDLIST relative;  // one item, owned
    LPITEMIDLIST absolute;  // owned
    ULONG attributes;
    ShellItemDetails* details;  // null until first asked
};

// The folder a list shows.
struct ShellFolderRecord {
    LPSHELLFOLDER parent = nullptr;
    LPITEMIDLIST relative = nullptr;
    LPITEMIDLIST absolute = nullptr;
    LPSHELLFOLDER folder = nullptr;
};

#define WM_UI_FOLDER_CHANGED (WM_APP + 5001)
#define WM_UI_GET_WATCH_PATH (WM_APP + 5002)
static_assert(WM_UI_FOLDER_CHANGED == 0x9389 && WM_UI_GET_WATCH_PATH == 0x938A, "the list watcher's messages");

class CIEShellListCtrl : public CUIODListCtrl {
    DECLARE_DYNAMIC(CIEShellListCtrl)
public:
    CIEShellListCtrl();
    ~CIEShellListCtrl() override;

    // -- virtual operations ------------------------------------------------
    virtual void ShowShellContextMenu(CPoint screenPoint);
    virtual BOOL ExecuteVerb(int row, LPCWSTR verb);
    virtual void EnableWatcher(BOOL on);
    virtual BOOL ShowFolder(const ShellFolderRecord& record);
    virtual BOOL ShowFolderPath(LPCWSTR path, BOOL shellColumns);
    virtual BOOL AttachFolder(const ShellFolderRecord& record, LPSHELLFOLDER folder, BOOL shellColumns);
    virtual void BeginFill();
    virtual void EndFill();
    virtual void StopWatcher();
    virtual void Refresh();
    virtual void AutoSizeColumns();
    virtual void StripExtension(CString& text);
    virtual void InitShellColumns();
    virtual void GetDetailHeadings(CString& headings);
    virtual BOOL InitSystemImageLists();
    virtual BOOL FillList(BOOL shellColumns);
    virtual BOOL LoadShellSettings();
    virtual BOOL IncludeItem(LPSHELLFOLDER folder, LPCITEMIDLIST relative, ULONG attributes);
    virtual BOOL GetCustomCellText(int column, LPCITEMIDLIST absolute, ShellItemData* item, CString& text);
    // A cell's text when the folder gives no column details: the name, the
    // size, the type name and the date, into the request.
    virtual void GetCellText(ShellItemDetails& details, NMLVDISPINFOW* info, ShellItemData* item);
    // A file's size in whole kilobytes ("1,025 KB") and its date in the
    // user's format; both empty when the item is no file on disk.
    virtual void GetSizeText(LPCITEMIDLIST absolute, CString& size, CString& date);
    virtual void StartWatcher();
    virtual void ReleaseFolder();
    virtual BOOL HasShellDetails() const { return m_details.HasFolder(); }
    // The next token of the filter from `position` (0 at the start); -1 at the end.
    virtual int NextFilterToken(int position, CString& token) const;

    // -- overrides ----------------------------------------------------------
    void GetCreateStyle(DWORD& style) override;
    void InitializeOnce() override;
    PFNLVCOMPARE GetCompareFunction() override;
    BOOL OnGetDispInfo(NMLVDISPINFOW* info) override;
    BOOL OnDblClick(NMHDR* notify) override;
    BOOL OnReturn(NMHDR* notify) override;
    void Reload() override;
    void OnBackspace(int row) override;
    BOOL CanEditCell(int row, int column, LPCWSTR text) override;
    void FreeItemData() override;
    void ShowContextMenu(int row, int column, int x, int y) override;
    // A drop goes into the shown folder through the shell's own drop target.
    BOOL OnDrop(CDD_OleDropTargetInfo* info) override;
    BOOL OnDragOverRow(CDD_OleDropTargetInfo* info) override;
    BOOL OnDragEnter(CDD_OleDropTargetInfo* info) override;
    BOOL OnDragLeave(CDD_OleDropTargetInfo* info) override;

    using CUIODListCtrl::GetCellText;

    // The full path of a row (-1: the first selected row); empty when none.
    CString GetItemPath(int row) const;
    void BuildIncludeList();

    void SetFilter(LPCWSTR filter) { m_filter = filter; }
    const CString& GetFilter() const { return m_filter; }
    const ShellFolderRecord& GetFolder() const { return m_folderRecord; }
    int GetWatcherCount() const { return m_watcherCount; }
    bool IsChangeRefreshOn() const { return m_watch->changeRefresh.load() != 0; }

protected:
    void PreSubclassWindow() override;
    afx_msg LRESULT OnTreeNotify(WPARAM, LPARAM);
    afx_msg LRESULT OnFolderChanged(WPARAM, LPARAM);
    afx_msg LRESULT OnGetWatchPath(WPARAM, LPARAM);
    afx_msg LRESULT OnDeleteKey(WPARAM, LPARAM);
    afx_msg LRESULT OnPropertiesKey(WPARAM, LPARAM);
    afx_msg LRESULT OnSetMessageString(WPARAM, LPARAM);
    afx_msg void OnSettingChange(UINT flags, LPCWSTR section);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    bool FilterIsAny() const;
    // A row of texts for an item: each column asked once, as the list view
    // would ask, and kept in the row.
    void AddItemTextRow(ShellItemData* data);
    // The item's name (cached), its extension cut when names hide them.
    CString ItemName(ShellItemDetails& details, ShellItemData* item);
    LPCITEMIDLIST DropItem() const;
    std::vector<int> SelectedRows() const;

    std::vector<ShellItemData*> m_items;
    std::unique_ptr<CIEShellDragDrop> m_shellDragDrop;
    mutable CShellPidl m_pidl;
    ShellFolderRecord m_folderRecord;
    LPITEMIDLIST m_internet = nullptr;
    IMalloc* m_malloc = nullptr;
    // What the list shares with its watcher: the stop event, the path event
    // (read the folder's path again) and the change-refresh byte (the next
    // change refreshes the list). The watcher holds a reference, so one that
    // outlives its stop, or the list, touches nothing freed; a later watcher
    // then gets a state of its own.
    struct WatchState {
        CEvent stop;
        CEvent path;
        std::atomic<BYTE> changeRefresh{1};
    };

    HANDLE m_watcherHandle = nullptr;
    CWinThread* m_watcher = nullptr;
    std::shared_ptr<WatchState> m_watch{std::make_shared<WatchState>()};
    CString m_changeText;
    CShellDetails m_details;
    CShellSettings m_settings;
    CString m_defaultHeadings = L"Name|Size|Type|Modified";
    CString m_filter;
    // The paths the filter's patterns find: asked once for every enumerated
    // file, so looked up by hash rather than walked.
    std::unordered_set<std::wstring> m_includeList;
    CStringList m_exclusionList{10};
    int m_watcherCount = 0;
    BYTE m_shellColumns = 0;
    BYTE m_hideExtensions = 0;
    BYTE m_filling = 0;
    BYTE m_settingsLoaded = 0;
    BYTE m_notifyChange = 0;
    HIMAGELIST m_sysSmall = nullptr;
    HIMAGELIST m_sysLarge = nullptr;

    friend struct ListWatchParam;
    friend UINT ListWatcherThread(LPVOID);
};
