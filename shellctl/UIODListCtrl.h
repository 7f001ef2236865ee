// The owner-drawn list view of the shell controls: row records with
// per-cell texts, colours, fonts and objects; columns declared as one text of
// captions separated by "|"; typed cell texts that decide how a column sorts;
// a column layout kept in the application's profile; custom drawing with a
// sort arrow; in-place editing; context menus; keys turned into private
// messages; and the drag-and-drop messages.
#pragma once

#include "shellctl/ClipboardData.h"
#include "shellctl/DropTargets.h"
#include "shellctl/ODHeaderCtrl.h"
#include "shellctl/UIListCtrlData.h"

// WM_APP is 0x8000, so these numbers lie in the range that Windows leaves to applications. Other
// windows that exchange messages with the list must not give the same numbers another meaning.
#define WM_UI_LIST_NOTIFY (WM_APP + 1001)
// OnNotify posts this to the list itself when a header drag ends, with the header's window in
// wParam and the column in lParam. OnColumnTracked reads only lParam.
#define WM_UI_COLUMN_TRACKED (WM_APP + 1020)
// Sent to the parent once a tracked width has been stored, with the list's window in wParam and
// the column in lParam. The width is not passed, so a parent that needs it has to ask the list.
#define WM_UI_COLUMN_WIDTH (WM_APP + 1021)
// The key messages carry no parameters. PreTranslateMessage posts them, and the handlers that need
// a row take it from the selection when the message arrives, not when the key was pressed.
#define WM_UI_KEY_CONTEXTMENU (WM_APP + 1100)
#define WM_UI_KEY_BACK (WM_APP + 1101)
#define WM_UI_KEY_EDIT (WM_APP + 1102)
#define WM_UI_KEY_REFRESH (WM_APP + 1103)
#define WM_UI_KEY_DELETE (WM_APP + 1104)
#define WM_UI_KEY_PROPERTIES (WM_APP + 1105)
// WM_APP + 1020 is 0x8000 + 0x3FC = 0x83FC, and WM_APP + 1105 is 0x8000 + 0x451 = 0x8451. A change
// to either number stops the build here.
static_assert(WM_UI_COLUMN_TRACKED == 0x83FC && WM_UI_KEY_PROPERTIES == 0x8451, "the list's message numbers");

class CInPlaceEdit;

// One sort: direction, column and the column's type.
class CUIODListCtrlSortInfo : public CObject {
    DECLARE_DYNAMIC(CUIODListCtrlSortInfo)
public:
    // A nonzero direction is stored as 1. The sorts build this object on the stack and pass its
    // address through SortItems, which is enough because the comparisons are over before SortItems
    // returns.
    CUIODListCtrlSortInfo(BOOL ascending, int column, int type)
        : m_ascending(ascending ? 1 : 0), m_column(column), m_type(type)
    {}
    int m_ascending;
    int m_column;
    // One of the UI_TYPE_ values. It picks the way of comparing, while m_column picks the texts
    // that are compared.
    int m_type;
};

// Compares two rows' records by the sort's column and type.
int CALLBACK CompareItems(LPARAM record1, LPARAM record2, LPARAM sortInfo);
// The digits and signs of a text (and '.' in real mode), in order.
CString KeepNumberChars(LPCWSTR text, BOOL real);

// Cell types.
enum {
    // Compared as text in the user's locale, ignoring case. CompareItems also falls back to this
    // for a type that has no case of its own there.
    UI_TYPE_TEXT = 0,
    // Read with _wtoi, which stops at the first character that cannot continue the number, so "12
    // KB" counts as 12.
    UI_TYPE_INT = 1,
    // Everything but digits and signs is dropped before the number is read, so "1,234 KB" counts
    // as 1234.
    UI_TYPE_INT_IN_TEXT = 2,
    UI_TYPE_NUMBER = 3,
    UI_TYPE_DURATION = 4,
    UI_TYPE_REAL = 5,
    // Like UI_TYPE_INT_IN_TEXT, but '.' is kept as well, so "1,234.5 MB" counts as 1234.5.
    UI_TYPE_REAL_IN_TEXT = 6,
    UI_TYPE_NUMBER2 = 7,
    UI_TYPE_DURATION2 = 8,
    // Parsed in the user's locale. An empty text counts as the zero date, 30 December 1899, so
    // blanks come before later dates in an ascending sort.
    UI_TYPE_DATE = 9,
};

// Notifications of the control come back by reflection and end in virtual methods, which a derived
// class overrides to add behaviour. Several defaults refuse or do nothing: with the base
// CanEditCell a finished edit is dropped, and with the base CanDeleteItem the Delete key marks no
// row. The header is a child of the list, so its notifications arrive in OnNotify instead.
class CUIODListCtrl : public CListCtrl {
    DECLARE_SERIAL(CUIODListCtrl)
public:
    explicit CUIODListCtrl(bool dragDrop = false);
    ~CUIODListCtrl() override;

    // -- virtual operations ----------------------------------------------------
    virtual void SetRowFont(int row, CFont* font);
    virtual void SetRowBold(int row, BOOL bold);
    virtual void SetCellFont(int row, int column, CFont* font);
    virtual void SetCellBold(int row, int column, BOOL bold);
    virtual void SetColumnFormat(int column, int format);
    virtual void GetCreateStyle(DWORD& style);
    virtual void InitializeOnce();
    virtual LRESULT NotifyParent(WPARAM wParam, LPARAM lParam);
    virtual int InitColumns(LPCWSTR headings, LPCWSTR profileName = nullptr);
    virtual int InitColumns(UINT iconId, LPCWSTR headings, LPCWSTR profileName = nullptr);
    virtual int InitColumns(const UINT* iconIds, LPCWSTR headings, LPCWSTR profileName = nullptr);
    virtual BOOL SetCellText(int row, int column, const COleDateTime& date, int type);
    virtual BOOL SetCellText(int row, int column, double value, int type);
    virtual BOOL SetCellText(int row, int column, int value, int type);
    virtual BOOL SetCellText(int row, int column, LPCWSTR text, int type = UI_TYPE_TEXT);
    virtual void RedrawRow(int row);
    virtual void SetRowNote(int row, LPCWSTR text);
    virtual int AddColumn(LPCWSTR name);
    virtual void SetCellValue(int row, int column, int value);
    // Repeats the current sort without turning its direction round, for use after rows or texts
    // have changed.
    virtual void Sort();
    virtual void SaveProfile();
    virtual void LoadProfile();
    virtual DROPEFFECT DragOver(CDD_OleDropTargetInfo* info);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
    virtual void FormatDuration(CString& text);
    virtual void FormatNumber(CString& text);
    virtual PFNLVCOMPARE GetCompareFunction();
    virtual BOOL OnGetDispInfo(NMLVDISPINFOW* info);
    virtual BOOL OnColumnClick(NMLISTVIEW* notify);
    virtual BOOL OnDblClick(NMHDR* notify);
    virtual BOOL OnReturn(NMHDR* notify);
    virtual BOOL OnEndLabelEdit(NMLVDISPINFOW* info, LRESULT* result);
    // Called when a row goes from unselected to selected, not when it loses the selection.
    // Returning TRUE keeps the notification from the parent.
    virtual BOOL OnItemSelected(int row, LRESULT* result);
    // The Delete key asks this for the selected rows before it deletes one, so the row numbers
    // passed are those from before the deletion.
    virtual BOOL CanDeleteItem(int row);
    virtual void OnItemProperties(int row);
    virtual void Reload();
    // The row is -1 when nothing is selected.
    virtual void OnBackspace(int row);
    // The row is -1 when the text is a new column caption and not a cell text.
    virtual BOOL CanEditCell(int row, int column, LPCWSTR text);
    // Unlike HitTestRow it gives -1 outside the report view and to the right of the last column,
    // and it can also hand back the cell's rectangle.
    virtual int HitTestCell(CPoint point, RECT* cell, int* column);
    virtual void FreeItemData();
    virtual void GetImageLists(CImageList*& small, CImageList*& large);
    virtual void CreateImageLists();
    virtual CUIListCtrlData* NewItemData(DWORD_PTR userData);
    virtual void ShowContextMenu(int row, int column, int x, int y);
    // TRUE means that the request has been dealt with, and ShowContextMenu then does not show the
    // list's own menu.
    virtual BOOL ShowItemMenu(int row, int column, CMenu* menu, int x, int y);
    virtual BOOL OnItemPrePaint(NMLVCUSTOMDRAW* draw, LRESULT* result);
    virtual BOOL OnItemPostPaint(NMLVCUSTOMDRAW* draw, LRESULT* result);
    virtual BOOL OnSubItemPrePaint(NMLVCUSTOMDRAW* draw, LRESULT* result);
    virtual BOOL OnSubItemPostPaint(NMLVCUSTOMDRAW* draw, LRESULT* result);
    virtual void OnDropFile(int row, LPCWSTR path, UINT hitFlags);
    virtual BOOL OnDrop(CDD_OleDropTargetInfo* info);
    virtual BOOL OnDragOverRow(CDD_OleDropTargetInfo* info);
    virtual BOOL OnDragEnter(CDD_OleDropTargetInfo* info);
    virtual BOOL OnDragLeave(CDD_OleDropTargetInfo* info);
    // The rows end with -1, and the array lives only for the duration of the call. The result is
    // the set of drop effects to allow.
    virtual DROPEFFECT OnBeginDragData(int* rows, COleDataSource* source);
    virtual void ResetColumns();

    // -- other operations ----------------------------------------------------------
    BOOL SetViewType(DWORD type, UINT flags = 0);
    // Read from the window style at each call, so it stays right after ModifyStyle.
    DWORD GetViewType() const { return GetStyle() & LVS_TYPEMASK; }
    void SetProfileName(LPCWSTR name);
    CString GetProfileSection() const { return m_profileSection; }
    int FindColumn(LPCWSTR name) const;
    int AddIcon(HICON icon, UINT resourceId);
    BOOL InsertRow(LPCWSTR text, CUIListCtrlData* record, int image);
    // The new row, -1 when the list has no columns or the row cannot be added.
    int AddRow(DWORD_PTR userData, int image = 0);
    int AddTextRow(int image = 0);
    BOOL SetRowUserData(int row, DWORD_PTR value, BOOL owns = FALSE);
    DWORD_PTR GetRowUserData(int row) const;
    void SetCellTextColor(int row, int column, COLORREF colour);
    void SetCellDefaultTextColor(int row, int column);
    void SetCellBkColor(int row, int column, COLORREF colour);
    int SelectRow(int row);
    void SetExtendedStyleBit(DWORD bits, BOOL on);
    CString GetCellText(int row, int column) const;
    CUIListCtrlData* GetRecord(int row) const;
    int GetColumnCount() const { return m_columnCount; }
    int GetColumnType(int column) const;
    int GetSortColumn() const { return m_sortColumn; }
    BOOL IsSortAscending() const { return m_sortAscending != 0; }
    CString GetHeadings() const { return m_headings; }
    CODHeaderCtrl& GetODHeader() { return m_header; }
    int GetHeldWidth(int column) const;
    // This switch alone does not allow editing: EditCell also wants LVS_EDITLABELS on the window.
    void SetCellEditing(BOOL on) { m_cellEditing = on ? 1 : 0; }
    // Names the window that receives the commands of the item menus; null makes it the list. Only
    // the pointer is kept, so the window must stay alive while it is set.
    void SetMenuOwner(CWnd* owner) { m_menuOwner = owner; }
    // An id of 0 means no item menu for that case. With several rows selected the list's own menu
    // stays away even if severalRows is 0.
    void SetItemMenus(UINT oneRow, UINT severalRows)
    {
        m_itemMenu = oneRow;
        m_itemMenuMulti = severalRows;
    }
    // Cell tooltips are off unless switched on before the list is subclassed.
    void EnableCellTips(BOOL on) { m_cellTips = on ? 1 : 0; }
    int GetMenuColumn() const { return m_menuColumn; }
    // In screen coordinates. It is (0, 0) while an item menu is up, which OnInitMenuPopup takes as
    // the sign to leave that popup alone.
    CPoint GetMenuPoint() const { return m_menuPoint; }
    void SetPaintingOff(BOOL off) { m_paintingOff = off ? 1 : 0; }
    void SetEmptyText(LPCWSTR text) { m_emptyText = text; }

    // Sorting, editing and menus (the commands of menus 204 and 205).
    int HitTestRow(CPoint point, int* column);
    CEdit* EditCell(int row, int column);
    void EditColumnCaption();
    static CString ReplaceColumnName(const CString& headings, LPCWSTR oldName, LPCWSTR newName);
    void ShowHeaderMenu(int x, int y, int column);
    void BeginDrag(NMLISTVIEW* notify, BOOL rightButton);
    // Starts an OLE drag; tests replace it to see what a drag renders.
    typedef DROPEFFECT (*DoDragDropFn)(COleDataSource* source, DROPEFFECT allowed);
    static DoDragDropFn s_doDragDrop;
    // BeginDrag fills it and empties it again after the drag, so the contents are good only in
    // between.
    COleDataSource& GetDataSource() { return m_dataSource; }
    CListDropTarget& GetDropTarget() { return m_dropTarget; }

    // A text cut to `width` with "..." (at least its first character);
    // valid until the next call.
    static LPCWSTR EllipsizeText(CDC* dc, LPCWSTR text, int width, int margin);
    // The tooltip id of a cell, and back.
    static INT_PTR CellToolId(int row, int column)
    {
        // The low 10 bits hold the column, 0 to 1023, and the bits above them the row. Row 2,
        // column 3 gives 2048 + 3 + 1 = 2052; the added 1 keeps cell (0, 0) from having the id 0.
        // To get back, subtract 1 first.
        return ((static_cast<INT_PTR>(row) << 10) | (column & 0x3FF)) + 1;
    }

    void Serialize(CArchive& ar) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const override;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg void OnPaint();
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    afx_msg void OnDropFiles(HDROP drop);
    afx_msg void OnViewCommand(UINT id);
    afx_msg void OnGridLines();
    afx_msg void OnCheckBoxes();
    afx_msg void OnHeaderDragDrop();
    afx_msg void OnTrackSelect();
    afx_msg void OnRowSelection();
    afx_msg void OnColumnSizing();
    afx_msg void OnHideColumn();
    afx_msg void OnRenameColumn();
    afx_msg void OnRestoreColumns();
    afx_msg void OnEditCell();
    LRESULT OnColumnTracked(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyContextMenu(WPARAM, LPARAM);
    LRESULT OnKeyBack(WPARAM, LPARAM);
    LRESULT OnKeyEdit(WPARAM, LPARAM);
    LRESULT OnKeyRefresh(WPARAM, LPARAM);
    LRESULT OnKeyDelete(WPARAM, LPARAM);
    LRESULT OnKeyProperties(WPARAM, LPARAM);
    LRESULT OnDragMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnBeginDragMessage(WPARAM wParam, LPARAM lParam);
    BOOL OnNotifyColumnClick(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyGetDispInfo(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyEndLabelEdit(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyDblClick(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyReturn(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyItemChanged(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyBeginDrag(NMHDR* notify, LRESULT* result);
    BOOL OnNotifyBeginRDrag(NMHDR* notify, LRESULT* result);
    BOOL OnToolTipText(UINT id, NMHDR* notify, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    // The list's own drop target hands drag-overs to DragOver.
    class DropTarget : public CListDropTarget {
    public:
        DROPEFFECT ListDragOver(CWnd* list, CDD_OleDropTargetInfo* info) override;
    };

    // Gives -1 when nothing is selected.
    int FirstSelectedRow() const { return GetNextItem(-1, LVNI_SELECTED); }
    void EnsureColumnArrays();
    void HoldCurrentWidths();
    void SubclassHeader();
    int TrackMenu(CMenu* popup, int x, int y, CWnd* owner);
    BOOL HasProfile() const;
    // How each list view message changes what the list holds.
    void WatchMessage(UINT message, WPARAM wParam, LPARAM lParam);

    COLORREF m_bkColor;
    COLORREF m_textBkColor;
    COLORREF m_textColor;
    int m_clientWidth = 0;
    int m_stateImageWidth = 0;
    int m_flag6 = 1;
    int m_rowSelection = 0;
    int m_rightMarginRepaint = 1;
    // When 0, OnNotify refuses the start of a header drag, so the user cannot change a width with
    // the mouse.
    int m_columnSizing = 1;
    int m_flag10 = 1;
    int m_sortAscending = 1;
    int m_cellTips = 0;
    CUIObjList m_records;
    // The column on which the header menu was opened, or -1 when the click met no column. Commands
    // that use it set it back to -1.
    int m_menuColumn = -1;
    int m_sortColumn = 0;
    int m_hasImages = 0;
    int m_rowCount = 0;
    int m_columnCount = 0;
    int m_cxSmallIcon = 16;
    int m_cySmallIcon = 16;
    int m_cxIcon = 32;
    int m_cyIcon = 32;
    // Widths by column index. The array may be shorter than m_columnCount, so it is grown before a
    // write. OnHideColumn stores the width here before it sets the column to 0.
    CArray<int, int> m_widths;
    CArray<int, int> m_order;
    CArray<int, int> m_types;
    BOOL m_hasWidths = FALSE;
    BOOL m_hasOrder = FALSE;
    BOOL m_hasTypes = FALSE;
    DWORD m_extendedStyle = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP;
    DWORD m_viewType = LVS_REPORT;
    CImageList m_smallImages;
    CImageList m_largeImages;
    CString m_headings;
    CPoint m_menuPoint{0, 0};
    HGDIOBJ m_restoreFont = nullptr;
    CString m_profileSection;
    CMap<UINT, UINT, int, int> m_iconMap{17};
    CMap<CString, LPCWSTR, CString, LPCWSTR> m_stringMap{17};
    CODHeaderCtrl m_header;
    DropTarget m_dropTarget;
    COleDataSource m_dataSource;
    CString m_toolTipText;
    CString m_emptyText;
    BYTE m_paintingOff = 0;
    // The row under the pointer at the last drag-over, -1 for none.
    int m_dropRow = -1;
    // When 0, the drag messages are answered with 1 and their virtual methods are not called.
    BYTE m_dragDrop;
    BYTE m_acceptFiles = 1;
    BYTE m_cellEditing = 1;
    CWnd* m_menuOwner = nullptr;
    UINT m_itemMenu = 0;
    UINT m_itemMenuMulti = 0;
};
