// COXTreeItem and COXTreeSubItem: the nodes of the multi-column tree control.
// Items form a linked tree that the control owns; a list-view row only refers
// to its item. The row work that expanding and collapsing cause goes through
// COXTreeRows, which the control implements (tests use a fake row store).
#pragma once

#include "framework/framework.h"

#include <commctrl.h>

class COXTreeItem;

// The control's row primitives, as the items need them.
class COXTreeRows {
public:
    virtual ~COXTreeRows() = default;
    // The row of an item; -1 for the root and for items without a row.
    virtual int FindItemRow(const COXTreeItem* item) = 0;
    // Inserts a row for the item at `row`.
    virtual BOOL InsertItemRow(COXTreeItem* item, int row) = 0;
    virtual BOOL DeleteItemRow(int row) = 0;
};

// Edit modes of a cell.
enum {
    OXTREE_EDIT_FIELD = 0,
    OXTREE_EDIT_LIST = 1,
    OXTREE_EDIT_DATE = 2,
    OXTREE_EDIT_NONE = 3,
};

// Compare callback of a sort: as for the tree view, on the two items' values.
typedef int(CALLBACK* OXTREE_COMPARE)(LPARAM first, LPARAM second, LPARAM sortParam);

class COXTreeSubItem {
public:
    enum {
        HAS_IMAGE = 0x01,
        HAS_FONT = 0x02,
        HAS_TEXT_COLOR = 0x04,
        HAS_TEXT = 0x08,
        HAS_BACK_COLOR = 0x10,
    };

    explicit COXTreeSubItem(int column);

    // A null font clears the font; otherwise the cell gets its own copy.
    BOOL SetFont(CFont* font);
    void SetBackColor(COLORREF colour);

    CString m_text;
    int m_column;
    UINT m_flags = 0;
    int m_image = 0;
    UINT m_format = DT_END_ELLIPSIS;
    CStringArray m_choices;
    int m_editMode = OXTREE_EDIT_FIELD;
    CFont m_font;
    COLORREF m_textColor;
    COLORREF m_backColor;
};

class COXTreeItem {
public:
    enum {
        SHOWN = 0x01,
        DISABLED = 0x02,
        HAS_TEXT_COLOR = 0x04,
        HAS_FONT = 0x08,
        HAS_BACK_COLOR = 0x10,
    };
    // Sub-item mask bits of SetSubItem.
    enum {
        SUB_IMAGE = 0x01,
        SUB_FONT = 0x02,
        SUB_TEXT_COLOR = 0x04,
        SUB_TEXT = 0x08,
        SUB_BACK_COLOR = 0x10,
    };

    // The control's root: no text, images 0.
    COXTreeItem();
    // A label (copied), or LPSTR_TEXTCALLBACK kept as such.
    explicit COXTreeItem(LPCWSTR text);
    virtual ~COXTreeItem();

    COXTreeItem(const COXTreeItem&) = delete;
    COXTreeItem& operator=(const COXTreeItem&) = delete;

    HTREEITEM Handle() const { return reinterpret_cast<HTREEITEM>(const_cast<COXTreeItem*>(this)); }
    static COXTreeItem* FromHandle(HTREEITEM item) { return reinterpret_cast<COXTreeItem*>(item); }

    // Replaces the label (a copy, or LPSTR_TEXTCALLBACK); null clears it.
    void SetLabel(LPCWSTR text);
    LPCWSTR GetLabel() const { return m_item.pszText; }
    bool IsLabelCallback() const { return m_item.pszText == LPSTR_TEXTCALLBACK; }

    // Column-addressed getters: column 0 is the item itself.
    COXTreeSubItem* FindSubItem(int column) const;
    CString GetSubItemText(int column) const;
    int GetSubItemImage(int column) const;
    int GetItemImage(int column, BOOL normal) const;
    BOOL HasTextColor(int column) const;
    COLORREF GetTextColor(int column) const;
    BOOL HasBackColor(int column) const;
    COLORREF GetBackColor(int column) const;
    BOOL HasFont(int column) const;
    CFont* GetFont(int column) const;
    UINT GetDrawFormat(int column) const;
    int GetEditMode(int column) const;
    CStringArray* GetEditList(int column);

    BOOL SetSubItem(int column, UINT mask, LPCWSTR text, int image, CFont* font, COLORREF textColor,
                    COLORREF backColor);
    BOOL SetSubItemText(LPCWSTR text, int column);
    void SetBackColor(COLORREF colour);
    void SetEditList(int mode, const CStringArray& list, int column);
    void SetHidden(BOOL hide);
    BOOL IsHidden() const { return (m_flags & SHOWN) == 0; }
    BOOL IsDisabled() const { return (m_flags & DISABLED) != 0; }

    // Structure. `after` is a sibling, TVI_FIRST, TVI_LAST or null (last).
    void AddChild(COXTreeItem* child, HTREEITEM after = TVI_LAST);
    COXTreeItem* Unlink();
    void DeleteChildren();
    COXTreeItem* GetLastChild() const;
    int GetChildCount() const;
    BOOL HasChildren() const { return m_firstChild != nullptr; }
    int GetLevel() const;
    void SwapWithNext();
    COXTreeItem* GetNextInOrder() const;
    COXTreeItem* GetPrevInOrder() const;
    // Is `item` this item or one of its descendants?
    bool IsSelfOrAncestorOf(const COXTreeItem* item) const;

    // Visibility.
    BOOL IsShown() const;
    BOOL HasCollapsedAncestor() const;
    BOOL IsLastVisibleSibling() const;
    BOOL NeedsButton() const;

    // Rows.
    int InsertChildRows(COXTreeRows& rows, int row);
    void RemoveChildRows(COXTreeRows& rows);
    void UpdateChildRows(COXTreeRows& rows);

    // TVE_COLLAPSE, TVE_EXPAND, TVE_TOGGLE or TVE_COLLAPSERESET.
    BOOL Expand(UINT code, COXTreeRows& rows);

    BOOL SortChildren(int column, BOOL thisLevelOnly, BOOL ascending, OXTREE_COMPARE compare, LPARAM sortParam);
    static BOOL CompareWithNext(const COXTreeItem* item, int column, BOOL ascending);
    // The sibling to insert `text` after, or TVI_FIRST.
    HTREEITEM FindSortedInsertPosition(LPCWSTR text, BOOL ascending) const;

    CFont m_font;
    COLORREF m_textColor;
    COLORREF m_backColor;
    TVITEMW m_item;
    UINT m_format = DT_END_ELLIPSIS;
    UINT m_flags = SHOWN;
    BOOL m_expanded = FALSE;
    BOOL m_expandedOnce = FALSE;
    COXTreeItem* m_parent = nullptr;
    COXTreeItem* m_next = nullptr;
    COXTreeItem* m_prev = nullptr;
    COXTreeItem* m_firstChild = nullptr;
    CArray<COXTreeSubItem*, COXTreeSubItem*> m_subItems;
    CStringArray m_choices;
    int m_editMode = OXTREE_EDIT_FIELD;

private:
    void FreeLabel();
    void DeleteDescendantRows(COXTreeRows& rows);
};
