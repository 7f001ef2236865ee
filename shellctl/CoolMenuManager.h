// Draws the pop-up menus of a window itself: hooks the window, turns each
// pop-up's items into owner-drawn items when it opens, and paints them with
// an image column, the text and its accelerator text. Items of a shell
// context menu are measured, painted and keyed by the shell's own menu
// object; items the shell cannot draw are drawn as plain text.
#pragma once

#include "shellctl/SubclassWnd.h"

#include "framework/ctrl.h"

#include <shlobj.h>

#include <set>
#include <vector>

// The record a converted item keeps as its data.
struct CoolMenuItem {
    static const DWORD kMagic = 0x3064696D;
    DWORD magic = kMagic;
    CString text;
    UINT type = 0;
    int image = -1;        // -1 none, -2 the icon
    HICON icon = nullptr;  // destroyed with the record
    ULONG_PTR priorData = 0;
    IContextMenu* contextMenu = nullptr;  // held with a reference
    ~CoolMenuItem();
};

class CCoolMenuManager : public CSubclassWnd {
    DECLARE_DYNAMIC(CCoolMenuManager)
public:
    CCoolMenuManager();
    ~CCoolMenuManager() override;

    // The one manager, made on first use.
    static CCoolMenuManager& Instance();

    void Install(CWnd* owner);
    void Uninstall();
    CWnd* GetOwner() const { return m_owner; }

    BOOL LoadToolbar(UINT id);
    void LoadAccel(HACCEL accelerators);
    SIZE SetButtonSize(SIZE size = SIZE{16, 15});
    SIZE GetButtonSize() const { return m_buttonSize; }

    void ConvertMenu(HMENU menu, BOOL toOwnerDraw);
    void ConvertItem(HMENU menu, int position, BOOL recurse, BOOL restore);
    void RestoreMenu(HMENU menu);
    void AddConvertedMenu(HMENU menu);
    HICON SetItemIcon(HMENU menu, HICON icon, UINT item, BOOL byPosition);
    ULONG_PTR SetItemRecordData(HMENU menu, ULONG_PTR data, UINT item, BOOL byPosition);
    ULONG_PTR GetItemData(HMENU menu, UINT item, BOOL byPosition);
    void AttachContextMenu(HMENU menu, IContextMenu* contextMenu, int position);
    void SetHelpSource(IContextMenu* source, UINT first, UINT last);
    int GetImageIndex(UINT command) const;
    HFONT GetMenuFont();

    // The record behind an item's data, null when the data is not one of ours.
    CoolMenuItem* RecordOf(ULONG_PTR data) const;

    // "Text\tAccelerators": the text cut at its tab, then every accelerator
    // of the command, the one defined last first.
    static CString AcceleratorText(LPCWSTR text, const ACCEL* table, int count, UINT command);
    // The name of a key for an accelerator text ("Ctrl+Home").
    static CString KeyText(const ACCEL& accel);
    // The WM_MENUCHAR answer for items with these texts: 0 without a match,
    // execute a single match, else select the first match after `hilite`.
    static LRESULT MatchMnemonic(const std::vector<CString>& texts, int hilite, UINT ch);

    // -- virtual operations --------------------------------------------------
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void Destroy();
    virtual void Refresh();
    virtual void OnInitMenuPopup(HMENU menu, UINT index, BOOL sysMenu);
    virtual BOOL OnMeasureItem(LPMEASUREITEMSTRUCT mis);
    virtual BOOL OnDrawItem(LPDRAWITEMSTRUCT dis);
    virtual LRESULT OnMenuChar(UINT ch, UINT flags, HMENU menu);
    virtual void OnMenuSelect(UINT item, UINT flags, HMENU menu);

    BOOL m_showButtons = TRUE;
    BOOL m_autoConvert = TRUE;
    BOOL m_grayIconsWithDrawState = FALSE;
    int m_embossOption = 0;

private:
    CoolMenuItem* NewRecord();
    void DeleteRecord(CoolMenuItem* record);
    // Hands a shell item's message to its menu object with the shell's own
    // item data in place for the call. FALSE when the object cannot take it.
    BOOL ToShell(CoolMenuItem* record, HMENU menu, UINT item, UINT message, WPARAM wParam, LPARAM lParam);
    void DrawPlain(LPDRAWITEMSTRUCT dis, CoolMenuItem* record);

    CWnd* m_owner = nullptr;
    CUIntArray m_toolbarIds;
    CImageList m_images;
    CImageList m_spareImages;
    CMapWordToPtr m_commandImages;
    CMapWordToPtr m_commandAccels;
    CMapPtrToWord m_popupCommands;
    std::vector<ACCEL> m_accelerators;
    CPtrList m_convertedMenus;
    SIZE m_imageSize = {0, 0};
    SIZE m_buttonSize = {0, 0};
    HFONT m_menuFont = nullptr;
    UINT m_helpFirst = 0;
    UINT m_helpLast = 0;
    IContextMenu* m_helpSource = nullptr;
    std::set<CoolMenuItem*> m_records;
};
