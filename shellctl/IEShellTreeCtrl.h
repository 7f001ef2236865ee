// The folder tree of the console file dialog: a linked list shows the folder
// selected here; folders are renamed, deleted and moved through the shell;
// watcher threads refresh the tree when folders change on disk.
#pragma once

#include "shellctl/IEFolderTreeCtrl.h"
#include "shellctl/IEShellDragDrop.h"

#include "framework/sync.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The selection record a shell tree sends: the item's data and the item.
class CRefreshShellFolder : public CRefresh {
public:
    CRefreshShellFolder(DWORD_PTR data, HTREEITEM item) : CRefresh(data, item) {}
    ShellTreeItemData* GetData() const { return reinterpret_cast<ShellTreeItemData*>(m_data); }
};

#define WM_UI_SELECT_PATH (WM_APP + 1005)
#define WM_UI_VIEW_FOLDER (WM_APP + 1006)
#define WM_UI_SELECT_PIDL (WM_APP + 1007)
#define WM_UI_TREE_CHANGED (WM_APP + 4006)
static_assert(WM_UI_SELECT_PATH == 0x83ED && WM_UI_TREE_CHANGED == 0x8FA6, "the shell tree's messages");

class CIEShellTreeCtrl : public CIEFolderTreeCtrl {
    DECLARE_DYNAMIC(CIEShellTreeCtrl)
public:
    static constexpr int kMaxWatchers = 32;

    CIEShellTreeCtrl();
    ~CIEShellTreeCtrl() override;

    // -- virtual operations ------------------------------------------------
    virtual HTREEITEM SelectParentItem(HTREEITEM item);
    virtual BOOL ExecuteVerb(HTREEITEM item, LPCWSTR verb);
    virtual void EnableWatchers(BOOL on);
    virtual BOOL FillFromPath(LPCWSTR path);
    virtual BOOL GetDisplayNames(HTREEITEM item, CString& name, CString& second);
    virtual HTREEITEM FindAndSelectPidl(LPCITEMIDLIST pidl, BOOL select);
    virtual HTREEITEM ExpandToPidl(LPCITEMIDLIST pidl);
    virtual HTREEITEM SelectPidlUnderDrives(LPCITEMIDLIST pidl);
    virtual void PostFolderToView(ShellTreeItemData* data);
    virtual void StopWatchers();
    virtual void WatchFixedDrives();
    virtual void StartWatcher(LPCWSTR path);
    virtual HTREEITEM FindChildByPidl(HTREEITEM item, LPCITEMIDLIST pidl);
    virtual HTREEITEM FindChildByName(HTREEITEM item, LPCWSTR name);
    virtual int DeleteChildren(HTREEITEM item);
    virtual BOOL MoveFolder(HTREEITEM item, HTREEITEM newParent);

    // -- overrides ----------------------------------------------------------
    BOOL CopyItemTree(HTREEITEM item, HTREEITEM newParent) override;
    void InitImageLists() override;
    BOOL RenameItem(HTREEITEM item, LPCWSTR text) override;
    BOOL OnExpanding(NMTREEVIEWW* notify) override;
    LRESULT NotifyParent(WPARAM wParam, LPARAM lParam) override;
    void OnItemActivate(HTREEITEM item) override;
    CRefresh* CreateRefresh(HTREEITEM item, DWORD_PTR data) override;
    DROPEFFECT OnBeginDragData(NMTREEVIEWW* notify, COleDataSource* source) override;
    void DeleteItem(HTREEITEM item) override;
    void ShowItemMenu(HTREEITEM item, int x, int y) override;
    void ShowProperties(HTREEITEM item) override;
    void Refresh() override;
    void GoToParent(HTREEITEM item) override;
    // A drop on an item goes into its folder through the shell's own drop target.
    BOOL OnDrop(CDD_OleDropTargetInfo* info) override;
    BOOL OnDragOver(CDD_OleDropTargetInfo* info) override;
    BOOL OnDragEnter(CDD_OleDropTargetInfo* info) override;
    BOOL OnDragLeave(CDD_OleDropTargetInfo* info) override;

    void SetLinkedList(HWND list) { m_linkedList = list; }
    HWND GetLinkedList() const { return m_linkedList; }
    int GetWatcherCount() const { return m_watcherCount; }
    void SetNotifyParentOfChanges(bool on) { m_notifyChanges = on ? 1 : 0; }

    // The drive roots to watch. By default the machine's fixed, network and
    // RAM drives, less a drive that is Wine's view of the host's whole file
    // system; tests narrow it.
    static std::function<std::vector<CString>()> s_watchedRoots;
    static std::vector<CString> FixedDriveRoots();

protected:
    std::unique_ptr<CIEShellDragDrop> m_shellDragDrop{new CIEShellDragDrop};

    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnDestroy();
    afx_msg LRESULT OnSelectPath(WPARAM, LPARAM);
    afx_msg LRESULT OnSelectPidl(WPARAM, LPARAM);
    afx_msg LRESULT OnTreeChanged(WPARAM, LPARAM);
    afx_msg LRESULT OnSelectRoot(WPARAM, LPARAM);
    afx_msg LRESULT OnSetMessageString(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    CString ParsingPath(LPCITEMIDLIST absolute);

    // What the tree shares with its watchers: one stop event a slot and the
    // refresh-allowed byte (0 while a refresh runs, 1 when a change may ask
    // for one, 2 while a change's refresh is on its way). Each watcher holds
    // a reference, so one that outlives its stop, or the tree, touches
    // nothing freed; later watchers then get a state of their own.
    struct WatchState {
        CEvent stops[kMaxWatchers];
        std::atomic<BYTE> refreshAllowed{1};
    };

    ShellTreeItemData* m_menuItem = nullptr;
    HANDLE m_watcherHandles[kMaxWatchers] = {};
    CWinThread* m_watchers[kMaxWatchers] = {};
    std::shared_ptr<WatchState> m_watch{std::make_shared<WatchState>()};
    int m_watcherCount = 0;
    BYTE m_notifyChanges = 0;
    HWND m_linkedList = nullptr;
    HWND m_secondLinked = nullptr;

    friend struct TreeWatchParam;
    friend UINT TreeWatcherThread(LPVOID);
};
