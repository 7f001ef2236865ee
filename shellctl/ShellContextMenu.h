// The shell's context menu for items of a folder, drawn by the menu manager,
// with Send To rebuilt from the user's SendTo folder and the Open With
// entries given the icons of their applications.
#pragma once

#include "shellctl/CoolMenuManager.h"
#include "shellctl/ShellPidl.h"

#include <vector>

// One absolute item-ID list, owned and freed with the shell allocator.
class CPIDL {
public:
    CPIDL() = default;
    ~CPIDL() { Free(); }
    CPIDL(const CPIDL&) = delete;
    CPIDL& operator=(const CPIDL&) = delete;

    void Free();
    void Attach(LPITEMIDLIST pidl);
    LPITEMIDLIST Detach();
    LPCITEMIDLIST Get() const { return m_pidl; }
    HRESULT SetFromPath(LPCWSTR path, LPSHELLFOLDER folder);
    // From an item of a folder through its parsing name (UTF-16 throughout).
    HRESULT SetFromItem(LPSHELLFOLDER folder, LPCITEMIDLIST item);
    // Copies of the parent's list and of the last item.
    BOOL Split(LPITEMIDLIST& parent, LPITEMIDLIST& last) const;
    // The object of the list's last item, asked of its parent (bound in
    // `folder`, the desktop when null).
    HRESULT GetUIObjectOf(REFIID riid, void** object, HWND hwnd, LPSHELLFOLDER folder = nullptr) const;

private:
    LPITEMIDLIST m_pidl = nullptr;
};

// One shell context menu while it is open.
class CShellContextMenu {
public:
    static constexpr UINT kFirstShellCommand = 20000;
    static constexpr UINT kLastShellCommand = 29999;
    static constexpr UINT kFirstSendTo = 30000;
    static constexpr UINT kLastSendTo = 32000;
    static constexpr UINT kSendToPlaceholder = 20028;

    CShellContextMenu(CShellPidl& shell, HWND owner, LPSHELLFOLDER folder, LPCITEMIDLIST* pidls, int count);
    ~CShellContextMenu();
    CShellContextMenu(const CShellContextMenu&) = delete;
    CShellContextMenu& operator=(const CShellContextMenu&) = delete;

    // The shell's items, then Send To and Open With made over.
    void BuildMenu(HMENU popup);
    // What BuildMenu does to the shell's items once they are in the popup.
    void RebuildSubmenus(HMENU popup);
    void FillSendTo(HMENU menu, LPSHELLFOLDER folder, UINT& counter);
    void DecorateOpenWith(HMENU submenu, LPCWSTR extension);
    void InvokeCommand(UINT id);

    HMENU GetSendToMenu() const { return m_sendTo; }
    const CString& GetParsingPath() const { return m_parsingPath; }

    // The application an "OpenWithList" entry names: its friendly name, its
    // command and its small icon (the caller destroys it).
    static BOOL GetApplicationInfo(LPCWSTR application, CString& friendlyName, CString& command, HICON& icon);

    // The SendTo folder (the user's by default); tests point it elsewhere.
    static void SetSendToFolder(LPCWSTR path);
    // The drop target of a Send To entry; tests replace it.
    typedef HRESULT (*DropTargetFn)(LPCITEMIDLIST absolute, HWND owner, IDropTarget** target);
    static DropTargetFn s_dropTargetFor;

private:
    CShellPidl& m_shell;
    HWND m_owner;
    LPSHELLFOLDER m_folder;
    std::vector<LPCITEMIDLIST> m_pidls;
    CString m_parsingPath;
    IContextMenu* m_contextMenu = nullptr;
    HMENU m_sendTo = nullptr;
    std::vector<HMENU> m_shellMenus;
    SIZE m_previousButtonSize = {0, 0};
};
