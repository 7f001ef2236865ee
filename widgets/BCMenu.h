// An owner-drawn menu: every item carries a record with its text and image,
// and is measured and drawn by the menu itself in a classic look (images in
// 3-D boxes) or an XP look (an image strip on the left). Images come from
// toolbar resources and live in one image list shared by all menus.
#pragma once

#include "framework/ctrl.h"
#include "framework/wnd.h"

// One menu item. The menu owns it and passes its address as the item data.
class BCMenuData {
public:
    BCMenuData() = default;
    BCMenuData(const BCMenuData&) = delete;
    BCMenuData& operator=(const BCMenuData&) = delete;
    ~BCMenuData();

    // Copies the text into a fresh buffer (NULL leaves the field NULL).
    void SetText(LPCWSTR text);
    CString GetText() const { return CString(m_text); }
    LPCWSTR GetWideText() const { return m_text; }

    wchar_t* m_text = nullptr;
    int m_imageIndex = -1;
    int m_sharedIndex = -1;
    int m_iconIndex = -1;
    UINT m_flags = 0;
    UINT_PTR m_id = 0;  // the command id, or the sub-menu handle of a popup
    UINT m_used = 0;
    CImageList* m_imageList = nullptr;
    void* m_context = nullptr;
};

class BCMenu : public CMenu {
    DECLARE_DYNAMIC(BCMenu)
public:
    BCMenu() = default;
    ~BCMenu() override;

    // -- items --------------------------------------------------------------
    virtual BOOL LoadMenu(UINT id);
    virtual BOOL LoadMenu(LPCWSTR name);
    // Builds the menu from a standard menu template in memory (what LoadMenu
    // reads from the resource). FALSE for a template that is not one.
    BOOL LoadMenuTemplate(const void* data, size_t size);
    virtual BOOL DestroyMenu();

    // imageId < 0: the shared image of `id`; otherwise a toolbar resource (or,
    // with m_dynamicIcons, an icon handle) that holds the image of `id`.
    BOOL AppendItem(LPCWSTR text, UINT flags = MF_STRING, UINT_PTR id = 0, int imageId = -1);
    BOOL GetItemText(UINT idOrPos, CString& text, UINT flags) const;
    BCMenu* FindMenuOwner(UINT id, int& pos);
    INT_PTR GetItemCount() const { return m_items.GetSize(); }
    BCMenuData* GetItemData(INT_PTR index) const { return m_items.GetAt(index); }

    static BOOL IsOwnMenu(HMENU menu);
    static BOOL IsOwnMenu(const CMenu* menu) { return menu && IsOwnMenu(menu->m_hMenu); }
    static LRESULT MatchMenuChar(UINT ch, UINT flags, CMenu* menu);

    // -- measuring and drawing ------------------------------------------------
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    static void DrawCheckMark(CDC* dc, int x, int y, COLORREF colour);
    static void DrawRadioDot(CDC* dc, int x, int y, COLORREF colour);
    void DrawClassicCheck(CDC* dc, RECT rect, BOOL selected, BOOL radio);
    void DrawXPCheck(CDC* dc, RECT rect, BOOL radio, COLORREF highlight);
    static void DrawEmbossed(HDC target, int x, int y, int cx, int cy, HBITMAP source, int sx, int sy,
                             COLORREF background);
    static void DrawEmbossedMasked(CDC* target, int x, int y, int cx, int cy, CBitmap* source, int sx, int sy,
                                   COLORREF background);

    // -- colours and the look ------------------------------------------------
    static COLORREF LightenColor(COLORREF colour, double factor);
    // 0 "Win32s", 1 "WinNT3", 2 "Win95", 3 "Win98", 4 "WinME", 5 "WinNT4",
    // 6 "Win2000", 7 "WinXP". Later Windows versions count as 1.
    static int GetShellType();
    // The mapping itself: `version` as GetVersion returns it, `info` as
    // GetVersionEx fills it (NULL when it could not).
    static int ShellTypeOf(DWORD version, const OSVERSIONINFOW* info);
    static LPCSTR ShellTypeName(int type);
    static BOOL IsClassicTheme();
    // Whether a theme file name ends in "Windows Classic.theme" (any case).
    static BOOL IsClassicThemeName(LPCWSTR themeFile);
    // The look in effect: 1 for the XP look, 0 for the classic one.
    static int EffectiveDrawMode();
    static BOOL EffectiveSelectDisabled();
    static BOOL IsThemedXP();
    // The system menu font, or NULL; the caller deletes it.
    static HFONT CreateMenuFont();

    // -- images ---------------------------------------------------------------
    BOOL GetToolbarImageIndex(UINT toolbarId, UINT commandId, int* image);
    BOOL AddBitmapToImageList(CImageList* list, UINT_PTR id);
    int AddToSharedImage(CImageList* list, int index, UINT_PTR id);
    static int SharedImageIndex(UINT_PTR id);
    static BOOL HasSharedTriple(int index);
    void GetBitmapFromImageList(CDC* dc, CImageList* list, int index, CBitmap* out);
    static void MakeFadedBitmap(CBitmap* bitmap);
    static void MakeShadowBitmap(CBitmap* bitmap);

    // -- keeping the records in step with the menu ----------------------------
    void SynchronizeItems();
    void AlignAccelerators();
    void UpdatePopupItems();

    // -- fields -----------------------------------------------------------------
    CTypedPtrArray<CPtrArray, BCMenuData*> m_items;
    CArray<HMENU, HMENU> m_subMenus;
    int m_iconX = 16;
    int m_iconY = 15;
    COLORREF m_bitmapBackground = RGB(192, 192, 192);
    BOOL m_useBitmapBackground = FALSE;
    BOOL m_oldStyleDisabled = FALSE;
    CImageList* m_checkImages = nullptr;
    BOOL m_checkImagesShared = FALSE;
    int m_selectedCheck = -1;
    int m_unselectedCheck = -1;
    BOOL m_dynamicIcons = FALSE;
    BOOL m_loadedFromResource = FALSE;

    // -- process-wide state ----------------------------------------------------
    static int g_shellType;
    static int s_classicDrawMode;
    static int s_xpDrawMode;
    static BOOL s_classicSelectDisabled;
    static BOOL s_xpSelectDisabled;
    static BOOL s_xpImageEffects;
    static CImageList s_sharedImages;
    static CArray<UINT_PTR, UINT_PTR> s_sharedImageIds;
    static CArray<HMENU, HMENU> s_allMenus;
    // The cached answer of IsClassicTheme: -1 not asked yet, else 0 or 1.
    // Tests set it to choose the look.
    static int s_classicTheme;

private:
    int Pad() const;
    CImageList* ImageOf(const BCMenuData* data, UINT state, int* index, int* faded, int* shadow) const;
    void DrawItemClassic(LPDRAWITEMSTRUCT dis);
    void DrawItemXP(LPDRAWITEMSTRUCT dis);
    static void ForgetMenu(HMENU menu);
};

// An off-screen DC over a rectangle of a target DC; drawing uses the target's
// coordinates and the result is copied to the target at destruction.
class BCMenuMemDC : public CDC {
public:
    BCMenuMemDC(CDC* target, const RECT* rect);
    BCMenuMemDC(const BCMenuMemDC&) = delete;
    BCMenuMemDC& operator=(const BCMenuMemDC&) = delete;
    ~BCMenuMemDC() override;

    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    CDC* m_target = nullptr;
    RECT m_rect = {};
    BOOL m_isMemDC = FALSE;
    HGDIOBJ m_oldBitmapHandle = nullptr;
};
