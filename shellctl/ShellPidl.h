// Shell namespace access for the shell controls: item-ID list arithmetic,
// display names, icons, parsing, shortcuts and URLs, through the shell
// allocator and the desktop folder.
//
// Every list this class hands out is allocated with the shell allocator and
// freed by the caller through Free. Failures come back as result codes (or
// null, 0 and FALSE); nothing here shows anything to the user, and nothing
// throws.
#pragma once

#include "framework/ole.h"

#include <shlobj.h>

class CShellPidl {
public:
    CShellPidl();
    virtual ~CShellPidl();
    CShellPidl(const CShellPidl&) = delete;
    CShellPidl& operator=(const CShellPidl&) = delete;

    // -- item-ID list arithmetic (a null list counts as empty) -------------
    // Bytes including the 2-byte terminator; 0 for null.
    UINT GetSize(LPCITEMIDLIST pidl) const;
    UINT GetCount(LPCITEMIDLIST pidl) const;
    LPITEMIDLIST Copy(LPCITEMIDLIST pidl) const;
    // The n-th item (1-based; 0 also gives the first) as a one-item list;
    // null when the list holds fewer items.
    LPITEMIDLIST CopyItem(LPCITEMIDLIST pidl, UINT n) const;
    // Null for an empty list.
    LPITEMIDLIST CopyLastItem(LPCITEMIDLIST pidl) const;
    LPITEMIDLIST Concat(LPCITEMIDLIST first, LPCITEMIDLIST second) const;
    void Free(LPVOID memory) const;
    // The list's next item, null at the terminator.
    static LPCITEMIDLIST Next(LPCITEMIDLIST pidl);

    BOOL IsDesktop(LPSHELLFOLDER folder) const;
    BOOL IsSamePidl(LPSHELLFOLDER folder, LPCITEMIDLIST a, LPCITEMIDLIST b) const;
    // The folder of a desktop-relative list (the caller releases it); the
    // desktop itself for a null or empty list; null on failure.
    LPSHELLFOLDER BindToFolder(LPCITEMIDLIST pidl) const;

    // -- icons, names and attributes ---------------------------------------
    // 0 flags mean the small icon of the system image list.
    int GetIconIndex(LPCITEMIDLIST pidl, UINT flags = 0) const;
    void GetIconIndexes(LPCITEMIDLIST pidl, int& normal, int& selected) const;
    BOOL GetFileInfoName(LPCITEMIDLIST pidl, CString& text) const;
    BOOL GetStrRetName(LPSHELLFOLDER folder, LPCITEMIDLIST pidl, DWORD flags, CString& text);
    // Copy, move and link bits of one item; all three when the shell cannot say.
    ULONG GetItemAttributes(LPSHELLFOLDER folder, LPCITEMIDLIST pidl) const;
    // What every item of a "Shell IDList Array" allows; all three when the
    // data holds none that can be read; none when an item is malformed.
    DROPEFFECT GetDropEffects(COleDataObject* dataObject) const;

    LPSHELLFOLDER GetDesktopFolder() const { return m_desktop; }
    LPCITEMIDLIST GetEmptyPidl() const { return reinterpret_cast<LPCITEMIDLIST>(m_emptyPidl); }

    // -- virtual operations --------------------------------------------------
    // The shell's context menu for `count` items of `folder`, tracked at `point`
    // (screen coordinates).
    virtual HRESULT ShowContextMenu(HWND hwnd, LPSHELLFOLDER folder, LPCITEMIDLIST* pidls, int count, LPPOINT point);
    // Hands a menu message to the item's IContextMenu2; 1 when the menu
    // objects were obtained, 0 otherwise.
    virtual int HandleMenuMsg(HWND hwnd, LPSHELLFOLDER folder, LPCITEMIDLIST pidl, UINT message, WPARAM wParam,
                              LPARAM lParam);
    // A new shell-allocated wide string of a STRRET.
    virtual HRESULT StrRetToString(LPCITEMIDLIST pidl, STRRET* strRet, LPWSTR* text);
    // The display name of a shortcut's target (shell-allocated).
    virtual HRESULT GetLinkTargetName(LPSHELLFOLDER folder, LPCITEMIDLIST pidl, LPWSTR* text);
    virtual HRESULT GetItemUrl(LPSHELLFOLDER folder, LPCITEMIDLIST pidl, CString& url);
    // The address an Internet shortcut file holds.
    virtual HRESULT GetUrlOfShortcut(LPCWSTR path, CString& url);
    // The path a shortcut file leads to, in a shell-allocated buffer.
    virtual HRESULT ResolveShortcut(HWND hwnd, LPCWSTR path, LPWSTR* target);
    // The list of a path relative to `folder` (the desktop when null).
    virtual HRESULT ParsePath(LPCWSTR path, LPITEMIDLIST* pidl, LPSHELLFOLDER folder);
    virtual HRESULT GetDisplayName(LPCITEMIDLIST pidl, CString& text, LPSHELLFOLDER folder, DWORD flags);
    // The "UniformResourceLocator" text a data object carries; empty without one.
    virtual HRESULT GetDataObjectUrl(IDataObject* dataObject, CString& text);

protected:
    LPITEMIDLIST Alloc(UINT bytes) const;
    // GetDropEffects on the bytes of the array.
    DROPEFFECT IdListArrayEffects(const BYTE* block, SIZE_T size) const;

    USHORT m_emptyPidl[2] = {0, 0};
    IMalloc* m_malloc = nullptr;
    LPSHELLFOLDER m_desktop = nullptr;
};

// Column details of one folder: a folder of the second interface, or the
// details object a folder of the first one gives as its view object.
class CShellDetails {
public:
    CShellDetails() = default;
    ~CShellDetails();
    CShellDetails(const CShellDetails&) = delete;
    CShellDetails& operator=(const CShellDetails&) = delete;

    // Keeps (and add-refs) the folder, releasing the previous one.
    void SetFolder(IUnknown* folder);
    BOOL HasFolder() const { return m_folder != nullptr; }
    HRESULT GetDetailsOf(LPCITEMIDLIST pidl, UINT column, SHELLDETAILS* details);

private:
    IUnknown* m_folder = nullptr;
};

// The user's Explorer view settings.
class CShellSettings {
public:
    CShellSettings();
    ~CShellSettings();
    CShellSettings(const CShellSettings&) = delete;
    CShellSettings& operator=(const CShellSettings&) = delete;

    // FALSE when the shell library is missing; reads the settings when the
    // library offers them.
    bool Refresh();

    BOOL ShowAllObjects() const { return (m_flags & 0x01) != 0; }
    BOOL ShowSysFiles() const { return (m_flags & 0x08) != 0; }
    BOOL ShowCompColor() const { return (m_flags & 0x10) != 0; }
    DWORD GetFlags() const { return m_flags; }
    // SHCONTF_INCLUDEHIDDEN when hidden items are listed: "show all" on and
    // "show system files" off; 0 otherwise.
    DWORD HiddenItemsFlag() const { return (ShowAllObjects() && !ShowSysFiles()) ? SHCONTF_INCLUDEHIDDEN : 0; }
    // Takes these flags instead of the shell's (tests; a refresh reads the
    // shell's again).
    void SetFlags(DWORD flags) { m_flags = flags; }

private:
    DWORD m_flags = 128;  // the SHELLFLAGSTATE bits, untouched until the first refresh
    HMODULE m_shell32 = nullptr;
};
