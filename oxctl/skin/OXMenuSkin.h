// Menu skins: the items of an owner-drawn menu (background, image, label and
// shortcut, separators, customisation marks) and, in the flat looks, the popup
// menu windows themselves (frame, image margin, drop shadow, open seam).
#pragma once

#include "oxctl/skin/OXSkin.h"

// Item state bits the menu passes besides the ODS_ ones.
#define OXMENU_SETOFF 0x1000        // an item of a set-off group
#define OXMENU_SETOFF_FIRST 0x2000  // its first item
#define OXMENU_SETOFF_LAST 0x4000   // its last item

struct MenuItemImageInfo {
    CImageList* pImageList = nullptr;
    int nImageIndex = -1;
    BOOL bCheckOnly = FALSE;  // drawn only while the item is checked
    int nHotImageIndex = -1;  // used while the item is selected
};

// One popup window the menu has shown and the shadow colours recorded for it.
struct OXMenuPopupRecord {
    HWND hWnd = nullptr;
    CArray<COLORREF, COLORREF> colors;
    CSize recordedSize{0, 0};  // the window size the colours were taken for
    CSize grownSize{0, 0};     // the size the hook last gave the window
    OXMenuPopupRecord() { colors.SetSize(0, 1024); }
};

class COXMenuSkin;

// The owner-drawn menu as the skins see it: its measurements, its own image
// painter, the item that opened it and the popup windows it shows.
class COXBitmapMenu : public CMenu {
    DECLARE_DYNAMIC(COXBitmapMenu)
public:
    COXBitmapMenu() = default;
    ~COXBitmapMenu() override;

    int m_nMaxImageWidth = 16;
    int m_nTextHeight = 16;
    int m_nMaxShortcutWidth = 0;
    int m_nMaxLabelWidth = 0;
    BOOL m_bArrow = FALSE;
    CRect m_rectJoin;  // screen rectangle of the item that opened the popup

    // The menu's own image painter, run first by DrawItemContent.
    virtual void DrawItemImage(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect frameRect, CRect imageRect,
                               COXMenuSkin* skin);

    // The popup window records, newest first; the menu owns them.
    void AddPopupWindow(HWND window);
    void RemovePopupWindow(HWND window);
    HWND GetFirstPopupWindow() const;
    OXMenuPopupRecord* FindPopupRecord(HWND window) const;
    CArray<COLORREF, COLORREF>* FindPopupColors(HWND window) const;

private:
    CPtrList m_popups;
};

class COXMenuSkin {
public:
    virtual ~COXMenuSkin() = default;
    virtual void DrawItemBackground(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect item, CRect imageArea,
                                    COXBitmapMenu* menu) = 0;
    virtual void DrawImageFrame(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect frame, void* unused = nullptr) = 0;
    virtual void DrawImage(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect image, void* unused = nullptr) = 0;
    virtual void DrawItemText(CDC* dc, UINT flags, const CString& text, CRect label, CRect shortcut,
                              COXBitmapMenu* menu) = 0;
    virtual void DrawSeparator(CDC* dc, CRect item, COXBitmapMenu* menu) = 0;
    virtual void DrawDragRect(CDC* dc, CRect rect, void* unused = nullptr) = 0;
    virtual void DrawInsertMark(CDC* dc, CRect item, BOOL atTop);
    virtual void DrawItemContent(CDC* dc, UINT flags, const CString& text, MenuItemImageInfo* info, CRect frame,
                                 CRect image, CRect label, CRect shortcut, COXBitmapMenu* menu);
    virtual void DrawExpandArrow(CDC* dc, CRect rect, UINT flags) = 0;
    virtual int* GetMetrics() { return m_metrics; }
    virtual LRESULT MenuWindowProc(WNDPROC previous, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void DrawPopupWindowFrame(CWnd* window);
    virtual void PaintDroppedItemWindow(CWnd* window);
    virtual void AdjustItemHeight(UINT* /*height*/, void* /*unused*/ = nullptr) {}
    virtual void CalcItemLayout(void* unused, MenuItemImageInfo* info, CRect item, CRect& frame, CRect& image,
                                CRect& label, CRect& shortcut, COXBitmapMenu* menu) = 0;

    enum {
        ImageLeft = 0,
        BandExtra,
        TextGap,
        Spacing4,
        ShortcutRight,
        Spacing6,
        Spacing7,
        Spacing8,
        Spacing9,
        Spacing10
    };

protected:
    void CalcLabelAndShortcut(CRect item, CRect& label, CRect& shortcut, COXBitmapMenu* menu);
    void DrawTextColoured(CDC* dc, UINT flags, const CString& text, CRect label, CRect shortcut, COLORREF colour,
                          BOOL emboss);
    void DrawMarlett(CDC* dc, CRect rect, LPCWSTR glyph, COLORREF colour);

    int m_metrics[10] = {};
};

class COXMenuSkinClassic : public COXMenuSkin {
public:
    COXMenuSkinClassic();
    void DrawItemBackground(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect item, CRect imageArea,
                            COXBitmapMenu* menu) override;
    void DrawImageFrame(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect frame, void*) override;
    void DrawImage(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect image, void*) override;
    void DrawItemText(CDC* dc, UINT flags, const CString& text, CRect label, CRect shortcut,
                      COXBitmapMenu* menu) override;
    void DrawSeparator(CDC* dc, CRect item, COXBitmapMenu* menu) override;
    void DrawDragRect(CDC* dc, CRect rect, void*) override;
    void DrawItemContent(CDC* dc, UINT flags, const CString& text, MenuItemImageInfo* info, CRect frame, CRect image,
                         CRect label, CRect shortcut, COXBitmapMenu* menu) override;
    void DrawExpandArrow(CDC* dc, CRect rect, UINT flags) override;
    void CalcItemLayout(void*, MenuItemImageInfo* info, CRect item, CRect& frame, CRect& image, CRect& label,
                        CRect& shortcut, COXBitmapMenu* menu) override;
};

class COXMenuSkinXP : public COXMenuSkin {
public:
    explicit COXMenuSkinXP(COXSkinXP* skin);
    void DrawItemBackground(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect item, CRect imageArea,
                            COXBitmapMenu* menu) override;
    void DrawImageFrame(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect frame, void*) override;
    void DrawImage(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect image, void*) override;
    void DrawItemText(CDC* dc, UINT flags, const CString& text, CRect label, CRect shortcut,
                      COXBitmapMenu* menu) override;
    void DrawSeparator(CDC* dc, CRect item, COXBitmapMenu* menu) override;
    void DrawDragRect(CDC* dc, CRect rect, void*) override;
    void DrawExpandArrow(CDC* dc, CRect rect, UINT flags) override;
    LRESULT MenuWindowProc(WNDPROC previous, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawPopupWindowFrame(CWnd* window) override;
    void PaintDroppedItemWindow(CWnd* window) override;
    void AdjustItemHeight(UINT* height, void*) override { *height = *height / 2 + 1; }
    void CalcItemLayout(void*, MenuItemImageInfo* info, CRect item, CRect& frame, CRect& image, CRect& label,
                        CRect& shortcut, COXBitmapMenu* menu) override;

    virtual void FillImageMargin(CDC* dc, CRect rect);
    virtual void DrawJoinEdge(CDC* dc, CRect rect);
    virtual void FillJoinArea(HDC dc, CRect rect);
    void DrawMenuShadow(HDC dc, CRect window, CRect join, CArray<COLORREF, COLORREF>* colors);
    void DrawItemWindowShadow(HDC dc, CRect window, int type);
    static COLORREF DarkenColor(int alpha, COLORREF colour) { return ::DarkenColor(alpha, colour); }

    // The screen under `screenRect` copied into `into` (a bitmap of its size
    // selected); tests give a known picture.
    virtual void SnapshotScreen(CDC* into, const CRect& screenRect);

protected:
    // The frame and margin of a popup at origin 0,0 (R without the shadow strips).
    void PaintPopupDecoration(CDC* dc, HWND hwnd, CRect r, int marginBottom, COLORREF frame, COXBitmapMenu* menu);
    void DrawJoinSeam(CDC* dc, HWND hwnd, const CRect& r, COXBitmapMenu* menu);

    COXSkinXP* m_pSkin;
    CMap<HWND, HWND, CPoint, CPoint> m_mapPositions{10};
};

class COXMenuSkin2003 : public COXMenuSkinXP {
public:
    explicit COXMenuSkin2003(COXSkin2003* skin) : COXMenuSkinXP(skin), m_pSkin2003(skin) {}
    void DrawItemBackground(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect item, CRect imageArea,
                            COXBitmapMenu* menu) override;
    void DrawImage(CDC* dc, UINT flags, MenuItemImageInfo* info, CRect image, void*) override;
    void DrawSeparator(CDC* dc, CRect item, COXBitmapMenu* menu) override;
    void PaintDroppedItemWindow(CWnd* window) override;
    void FillImageMargin(CDC* dc, CRect rect) override;
    void DrawJoinEdge(CDC* dc, CRect rect) override;
    void FillJoinArea(HDC, CRect) override {}

private:
    COXSkin2003* m_pSkin2003;
};

// The window that stands for the menu-bar item whose popup is open.
class COXDroppedItemWnd : public CWnd {
public:
    CToolBar* m_pToolBar = nullptr;
    int m_nButton = -1;
    int m_nSide = 1;  // 1 menu below, 2 right, 4 left, 8 above
};
