// CProfileMenuListCtrl: the owner-painted list of the profile popup, used for
// the categories (one line with a small icon and an arrow) and for the
// profiles of a category (a large icon, a bold title and a wrapped detail
// text). Items have their own heights and the list scrolls by pixels. An item
// is selected when the mouse rests on it for 50 ms, when it is clicked or
// when the arrow keys move to it; the parent hears of it by
// WM_PROFILE_MENU_CLICK, and of a click also by WM_PROFILE_CHANGED.
#pragma once

#include "framework/framework.h"

#include <gdiplus.h>

#include <memory>

#include "core/Carvan.h"
#include "core/GDIPlusImage.h"

// Messages of the profile picker. wParam: the list's control id; lParam: the
// item index (both 0 when the popup tells the owner button or the button
// tells the main dialog).
const UINT WM_PROFILE_MENU_CLICK = WM_APP + 0x91;
const UINT WM_PROFILE_MENU_CLOSE = WM_APP + 0x92;
const UINT WM_PROFILE_CHANGED = WM_APP + 0x93;

// One list entry.
struct HTMLLIST_ITEM {
    int nIndex = -1;    // position in the list; -1 until inserted
    int nHeight = 0;    // pixels
    int nStyle = 2;     // 4 a category, 5 a profile (always replaced)
    CString strDetail;  // a profile's long description; empty for a category
    CString strTitle;   // a category's name or a profile's short description
    int lParam = 0;
    RECT rcItem = {0, 0, 0, 0};  // where it was painted last (client, scrolled)
    BOOL bChecked = FALSE;
    BOOL bFixedHeight = FALSE;  // the height was given, not measured
    UINT nImage = 0;            // index into the category or the profile icons
};

class CProfileMenuListCtrl : public CWnd {
public:
    enum { STYLE_CATEGORY = 4, STYLE_PROFILE = 5 };
    static const int kCategoryIconCount = 18;
    static const int kProfileIconCount = 72;
    static const UINT kCategoryIconFirstId = 1261;
    static const UINT kArrowImageId = 1279;
    static const UINT kProfileIconFirstId = 1300;
    static const UINT_PTR kHoverTimerId = 2029;
    static const UINT kHoverDelayMs = 50;
    static const int kCategoryItemHeight = 22;
    static const int kMinProfileItemHeight = 48;

    CProfileMenuListCtrl();
    ~CProfileMenuListCtrl() override;
    CProfileMenuListCtrl(const CProfileMenuListCtrl&) = delete;
    CProfileMenuListCtrl& operator=(const CProfileMenuListCtrl&) = delete;

    // Paints one item into the list's canvas; the first new virtual
    // operation of the class.
    virtual void DrawItem(Gdiplus::Graphics* graphics, int x, int y, int width, int height, HTMLLIST_ITEM* item,
                          BOOL selected);

    // A child list with its own window class; FALSE (and no image loaded)
    // when the window cannot be made.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id, DWORD style);
    // Appends an item; a height of 0 is measured. Returns its index.
    int InsertItem(const CString& title, const CString& detail, UINT image, int style, int height);
    void DeleteAllItems();
    // Scrolls as little as needed to show the whole item.
    void EnsureVisible(int index);
    // Where the item was painted last; empty for an index outside the list.
    RECT GetItemRect(int index) const;
    int GetItemCount() const { return m_nItemCount; }
    const HTMLLIST_ITEM* GetItem(int index) const;
    int GetSelectedItem() const { return m_nSelected; }
    // Selects without telling the parent (-1: nothing).
    void SetSelectedItem(int index);
    int GetTotalHeight() const { return m_nTotalHeight; }
    // Where a category's name is written in an item at (x, y) of the size.
    static Gdiplus::RectF CategoryTextRoom(int x, int y, int width, int height);
    // The font of the category names (made on first use).
    const Gdiplus::Font* GetTextFont();
    // Whether the picture an item of this style and image index shows was
    // loaded (an item whose picture is missing is drawn without it).
    BOOL HasPicture(int style, UINT image) const;
    // Height for an item of its style at the current list width.
    int CalculateItemHeight(const HTMLLIST_ITEM* item);

protected:
    // Where the mouse pointer is on the screen (tests put it where they need).
    virtual BOOL QueryCursorPos(POINT* point) const;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void RecalculateItems();
    void UpdateScrollRange();
    void ScrollTo(int position);
    void StopHoverTimer();
    void InvalidateItem(int index);
    void NotifyParent(UINT message, int index);
    void MakeGraphicsObjects();
    static void DrawPicture(Gdiplus::Graphics* graphics, CGDIPlusImage& image, int x, int y, int size);

    CTypedPtrArray<CPtrArray, HTMLLIST_ITEM*> m_items;
    CMap<int, int, HTMLLIST_ITEM*, HTMLLIST_ITEM*> m_itemMap;
    int m_nItemCount = 0;
    int m_nControlId = 0;
    int m_nTotalHeight = 0;
    int m_nListWidth = 0;
    int m_nListHeight = 0;
    std::unique_ptr<Gdiplus::FontFamily> m_fontFamily;
    std::unique_ptr<Gdiplus::Font> m_textFont;
    std::unique_ptr<Gdiplus::Font> m_titleFont;
    std::unique_ptr<Gdiplus::Pen> m_framePen;
    int m_nSelected = -1;
    int m_nHoverItem = -1;
    UINT_PTR m_nHoverTimer = 0;
    BOOL m_bHasFocus = FALSE;
    CGDIPlusImage m_categoryIcons[kCategoryIconCount];
    CGDIPlusImage m_profileIcons[kProfileIconCount];
    CGDIPlusImage m_arrowImage;
    CCarvan m_canvas;
};
