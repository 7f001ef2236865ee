// COXTreeCtrl: a multi-column tree on an owner-drawn report list view. The
// items live in a linked tree under a hidden root; the list view keeps one row
// for every shown item, in pre-order, its item data the item's address.
// Handles are item addresses, with TVI_ROOT naming the root.
#pragma once

#include "framework/framework.h"
#include "oxctl/tree/OXTreeEditors.h"
#include "oxctl/tree/OXItemTip.h"
#include "oxctl/tree/OXTreeHeader.h"
#include "oxctl/tree/OXTreeItem.h"

// The control's own extended style bits.
enum : DWORD {
    TVOXS_ITEMEDITBOUNDS = 0x40000,
    TVOXS_MULTISEL = 0x80000,
    TVOXS_COLUMNHDR = 0x100000,
    TVOXS_ROWSEL = 0x200000,
    TVOXS_HGRID = 0x400000,
    TVOXS_VGRID = 0x800000,
    TVOXS_FLGRID = 0x1000000,
    TVOXS_PICKANYWHERE = 0x2000000,
    TVOXS_NOSCROLL = 0x4000000,
    TVOXS_NOSORTHEADER = 0x8000000,
    TVOXS_SHAREIMAGELISTS = 0x10000000,
    TVOXS_ITEMTIPS = 0x20000000,
    TVOXS_KEEPCOLUMNSIZE = 0x40000000,
    TVOXS_NOFOCUSRECT = 0x80000000,
};

// Navigation codes of the control's own for multiple selection.
#define TVGN_OXFIRSTSELECTED 0x30
#define TVGN_OXNEXTSELECTED 0x31

// Asked of the parent: is this tree a properties window's?
#define WM_TREE_ISPROPERTYWND (WM_USER + 92)
#define WM_TREE_FITCOLUMNS (WM_USER + 91)

class COXTreeCtrl : public CListCtrl, public COXTreeRows {
    DECLARE_DYNAMIC(COXTreeCtrl)
public:
    COXTreeCtrl();
    ~COXTreeCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, DWORD exStyle = 0);
    virtual BOOL InitTree();

    // -- handles and rows ----------------------------------------------------
    COXTreeItem* GetItemFromHandle(HTREEITEM h) const;
    HTREEITEM GetRootItem() const { return m_root.Handle(); }
    int FindRow(const COXTreeItem* item) const;
    COXTreeItem* GetItemAtRow(int row) const;
    int InsertRow(int row, COXTreeItem* item);
    BOOL InsertItemRow(COXTreeItem* item);

    // COXTreeRows
    int FindItemRow(const COXTreeItem* item) override { return FindRow(item); }
    BOOL InsertItemRow(COXTreeItem* item, int row) override { return InsertRow(row, item) >= 0; }
    BOOL DeleteItemRow(int row) override { return CListCtrl::DeleteItem(row); }

    // -- styles --------------------------------------------------------------
    BOOL ModifyTreeStyle(DWORD remove, DWORD add, UINT flags = 0);
    DWORD GetTreeStyle() const;
    BOOL HasButtons() const { return (m_treeStyle & TVS_HASBUTTONS) != 0; }
    BOOL HasLines() const { return (m_treeStyle & TVS_HASLINES) != 0; }
    BOOL HasLinesAtRoot() const { return (m_treeStyle & TVS_LINESATROOT) != 0; }
    DWORD GetExStyle() const { return m_exStyle; }
    void SetHorzGridColor(COLORREF colour) { m_horzGridColor = colour; }
    void SetVertGridColor(COLORREF colour) { m_vertGridColor = colour; }
    int GetColumnCount() const;
    BOOL IsPropertyMode() const;
    int GetItemIndent(const COXTreeItem* item) const;
    int GetIndent() const { return m_indent; }
    COXTreeHeader& GetTreeHeader() { return m_header; }
    COXTreeCombo& GetListEditor() { return m_combo; }
    COXTreeCal& GetDateEditor() { return m_cal; }
    COXTreeEdit& GetTextEditor() { return m_edit; }
    CWnd* GetCurrentEditor() const { return m_currentEditor; }

    // The cell of the item's row under the last click, with its editable
    // rectangle; -1 when there is none.
    int HitTestColumn(COXTreeItem* item, CRect& rect);
    virtual CWnd* EditSubItem(HWND editWindow, COXTreeItem* item, const CRect& cell, int column, LRESULT& result);

    // -- items ---------------------------------------------------------------
    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM h);
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    BOOL HideItem(HTREEITEM h, BOOL hide = TRUE);
    BOOL MoveItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after = TVI_LAST, COXTreeCtrl* other = nullptr);
    virtual BOOL ExpandItem(HTREEITEM h, UINT code);
    BOOL Expand(HTREEITEM h, UINT code) { return ExpandItem(h, code); }
    virtual BOOL SortChildren(HTREEITEM h, int column = 0, BOOL ascending = TRUE, OXTREE_COMPARE compare = nullptr,
                              LPARAM sortParam = 0);

    BOOL SetItem(TVITEMW& record);
    BOOL GetItem(TVITEMW& record);
    UINT GetItemState(HTREEITEM h, UINT mask);
    BOOL SetItemState(HTREEITEM h, UINT state, UINT mask);
    CString GetItemText(HTREEITEM h, int column = 0);
    BOOL SetItemText(HTREEITEM h, LPCWSTR text, int column = 0);
    BOOL SetSubItem(HTREEITEM h, int column, UINT mask, LPCWSTR text, int image = 0, CFont* font = nullptr,
                    COLORREF textColor = 0, COLORREF backColor = 0);
    BOOL SetItemBackColor(HTREEITEM h, COLORREF colour, int column = 0);
    void SetEditList(HTREEITEM h, int mode, const CStringArray& list, int column = 0);
    CStringArray* GetEditList(HTREEITEM h, int column = 0);
    // The row's state image index, -1 when it has none or can't be read.
    int GetStateImage(int row) const;

    // -- navigation and selection --------------------------------------------
    BOOL ItemHasChildren(HTREEITEM h) const;
    HTREEITEM GetChildItem(HTREEITEM h) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM h) const { return GetNextItem(h, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM h) const;
    HTREEITEM GetParentItem(HTREEITEM h) const;
    HTREEITEM GetNextItem(HTREEITEM h, UINT code) const;
    HTREEITEM GetFirstSelectedItem() const { return GetNextItem(TVI_ROOT, TVGN_OXFIRSTSELECTED); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(TVI_ROOT, TVGN_CARET); }
    HTREEITEM GetNextVisibleItem(HTREEITEM h, BOOL onScreen = FALSE) const;
    HTREEITEM GetPrevVisibleItem(HTREEITEM h, BOOL onScreen = FALSE) const;
    BOOL Select(HTREEITEM h, UINT code);
    BOOL SelectItem(HTREEITEM h) { return Select(h, TVGN_CARET); }
    BOOL EnsureVisible(HTREEITEM h);
    BOOL RedrawItemRange(HTREEITEM first, HTREEITEM last);
    BOOL GetItemRect(HTREEITEM h, LPRECT rect, BOOL textOnly);

    // -- interaction -----------------------------------------------------------
    // The row at a client point, with TVHT_ flags.
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    // Part 0 button, 1 image, 2 state image, 3 label; `indent` -1 computes it.
    BOOL GetItemPartRect(int part, COXTreeItem* item, CRect& rect, int indent = -1) const;
    // The size of a cell's text in the cell's font, at most the column wide.
    BOOL GetCellTextExtent(CSize& size, int row, int column);
    int GetColumnFitWidth(int column);
    BOOL AutoFitColumn(int column);
    LRESULT FitColumns();
    // Completes an item tip's record for the cell under its point: the
    // text from its start after the images, shown only when it is cut off.
    virtual LRESULT GetItemTipInfo(WPARAM wParam, COXItemTipInfo* info);
    COXItemTip& GetItemTip() { return m_itemTip; }

    // The list view's hit flags as tree-view flags, for a point on no row.
    static UINT TranslateListHitFlags(UINT listFlags);
    // The type-ahead match: the first row from the focused one (itself first
    // when the search has two characters or more, else the next), wrapping
    // when there is a focused row, whose label starts with the search in any
    // case; -1 when none does.
    static int FindTypeAheadRow(const CStringArray& labels, int focused, const CString& search);
    // Widths of columns fitted to a client width: overflowing columns shrink
    // (down to 0) and the last one takes what is left.
    static void FitColumnWidths(int clientWidth, int* widths, int count);

    // -- drawing geometry (pure) ---------------------------------------------
    // The plus/minus box in an indent cell: half the cell height, at least
    // `minimum`.
    static CRect GetButtonRect(const RECT& cell, int minimum = 9);
    // Shape of an item's own indent cell: 0 alone at the top, 4 first row,
    // 2 last visible sibling, 3 otherwise.
    static int GetLineShape(BOOL lastVisibleSibling, int row);
    // The line segments of a shape in a cell; answers how many (at most 2).
    static int GetTreeLineSegments(const RECT& cell, int shape, POINT segments[2][3], int counts[2]);

protected:
    // The column's cell of the item, scrolled into view: where an editor goes.
    CRect ColumnBoxInView(COXTreeItem* item, int column, const CRect& cell, const CRect& client);
    HTREEITEM VisibleNeighbour(HTREEITEM h, BOOL onScreen, bool forward) const;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    virtual void DrawExpandButton(CDC* dc, const CRect& rect, BOOL expanded);
    void DrawTreeLinesAndButton(CDC* dc, const CRect& rect, COXTreeItem* item, int level, int row);
    void DrawTreeLine(CDC* dc, CPen* pen, const CRect& cell, int shape);
    // The state image and image of a cell, from `position`'s left edge, which
    // moves past them; `selected` blends the images of a further column.
    void DrawItemImages(CDC* dc, COXTreeItem* item, CRect& position, int column, BOOL selected);
    // The text placed by the column's alignment (LVCFMT_), its label filled
    // with the DC's background colour and the rest of the cell with
    // `cellBackground`.
    void DrawCellText(CDC* dc, LPCWSTR text, const CRect& cell, int alignment, BOOL focus, COLORREF cellBackground,
                      UINT drawFormat);
    // What a cell is drawn with: its image (-1 none), colours and image sizes.
    int GetCellImage(COXTreeItem* item, int column);
    COLORREF GetCellBackColor(const COXTreeItem* item, int column) const;
    COLORREF GetCellTextColor(const COXTreeItem* item, int column) const;
    int GetStateImageWidth(const COXTreeItem* item) const;
    static CSize GetImageSize(CImageList* list);

    void PreSubclassWindow() override;
    void PostNcDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // The height of a line of the list's font.
    int TextLineHeight() const;

    LRESULT SendTreeNotify(UINT code, NMHDR* header);
    LRESULT NotifyItem(UINT code, COXTreeItem* item, UINT action);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnKeyDown(UINT key);
    void OnTypeAhead(WCHAR ch);
    void LockRedraw();
    void UnlockRedraw();
    void DeleteRowsBelow(COXTreeItem* item);

    void AttachHeader();

    BOOL OnBeginLabelEdit(NMLVDISPINFOW* info, LRESULT* pResult);
    void OnEndLabelEdit(NMLVDISPINFOW* info);

    BOOL m_initialised = FALSE;
    COXTreeCal m_cal;
    COXTreeCombo m_combo;
    COXTreeHeader m_header;
    int m_editColumn = -1;
    CWnd* m_currentEditor = nullptr;
    COXTreeEdit m_edit;
    DWORD m_treeStyle = 0;
    CPen m_linePen;
    DWORD m_exStyle = 0;
    int m_indent = 15;
    COXTreeItem m_root;
    int m_itemHeight = 0;
    HTREEITEM m_dropHighlighted = nullptr;
    COLORREF m_horzGridColor = 0;
    COLORREF m_vertGridColor = 0;
    OXTREE_COMPARE m_defaultCompare = nullptr;
    CMap<int, int, OXTREE_COMPARE, OXTREE_COMPARE> m_columnCompares;
    int m_redrawLock = 0;
    mutable int m_rowHint = 0;
    WCHAR m_textBuffer[300] = {};
    CPoint m_lastClick = CPoint(0, 0);
    UINT_PTR m_searchTimer = 0;
    BOOL m_itemTipPending = TRUE;
    COXItemTip m_itemTip;
    CString m_searchText;

    enum { SEARCH_TIMER = 237 };
};
