// CUGCtrl: the data grid control. An application derives from it, creates it
// with CreateGrid as a child of one of its windows and specialises it by
// overriding the notification operations. The control owns its child windows
// (cell area, headings, corner button, sheet tabs, scroll bars, hint, two
// editors), the built-in cell types and the cell-type registry, and one
// CUGGridInfo per sheet.
#pragma once

#include <vector>

#include "framework/ctrl.h"
#include "framework/dlg.h"
#include "framework/ole.h"
#include "framework/wnd.h"
#include "grid/UGDefs.h"
#include "grid/UGCell.h"
#include "grid/UGDataSource.h"
#include "grid/UGMem.h"
#include "grid/UGMultiSelect.h"
#include "grid/UGRedrawHints.h"
#include "grid/UGGridInfo.h"
#include "grid/UGPtrList.h"
#include "grid/UGPrintSettings.h"
#include "grid/UGLayout.h"
#include "grid/UGCellType.h"
#include "grid/UGCheckBoxType.h"
#include "grid/UGDropListType.h"
#include "grid/UGArrowType.h"
#include "grid/UGEllipsisType.h"
#include "grid/UGProgressType.h"
#include "grid/UGNoteType.h"
#include "grid/UGLstBox.h"
#include "grid/UGThemeHelper.h"
#include "grid/UGEdit.h"
#include "grid/UGMaskedEdit.h"
#include "grid/UGDropTarget.h"
#include "grid/UGGrid.h"
#include "grid/UGTopHdg.h"
#include "grid/UGSideHdg.h"
#include "grid/UGCnrBtn.h"
#include "grid/UGTab.h"
#include "grid/UGVScroll.h"
#include "grid/UGHScroll.h"
#include "grid/UGHint.h"

class CUGCtrl : public CWnd {
public:
    CUGCtrl();
    ~CUGCtrl() override;

    // --- creation, sheets, layout ------------------------------------------
    BOOL CreateGrid(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int RegisterCellType(CUGCellType* type);
    CUGCellType* GetCellTypeByIndex(int id);
    CUGCellType* GetCellTypeOf(int col, long row);
    int SetSheetCount(int count);
    int GetSheetCount() const { return m_numberSheets; }
    int SelectSheet(int index, int redraw = 1);
    int GetCurrentSheet() const { return m_currentSheet; }
    void LayoutComponents();
    int RedrawAll();
    int SetGridLines(int on);
    int SetWholeRowSelection(int on, int fullWidthFocus);
    int SetVScrollThumbMode(int mode);
    int SetDoubleBuffering(int mode);
    int SetUserSizing(int mode);
    int SetDefaultFont(CFont* font);
    int EnablePopupMenu(int on);

    // --- dimensions, sizes, locked areas -----------------------------------
    int GetColCount() const;
    long GetRowCount() const;
    int SetColCount(int count, BOOL redraw = TRUE);
    int SetRowCount(long count, BOOL redraw = TRUE);
    int AppendRow();
    int DeleteRow(long row);
    int GetColWidth(int col) const;
    int GetRowHeight(long row) const;
    int SetColWidth(int col, int width);
    int SetRowHeight(long row, int height);
    int SetTopHdgRowHeight(long row, int height);
    int SetSideHdgColWidth(int col, int width);
    int SetTopHdgHeight(int height);
    int SetSideHdgWidth(int width);
    int LockColumns(int count);
    int LockRows(long count);
    int MoveColumn(int fromCol, int toCol, BOOL before);
    void CalcMaxTopRow();
    void CalcMaxLeftCol();
    void SaveInitialSizes();
    // Height of rows first..end-1 (uniform or individual heights).
    long long SumRowHeights(long first, long end) const;
    // After a data source sorted rows first..first+n-1 (order[i] is the old
    // place of the row now at first+i), the sheets it feeds move the rows'
    // heights with them.
    void MoveRowHeightsWithRows(const CUGDataSource* source, long first, const std::vector<size_t>& order);
    // Where a row or column starts in the cell area (locked ones first, then
    // from the top row or left column); FALSE for one scrolled out of view or
    // not in the grid.
    BOOL GetRowOffset(long row, long long* y) const;
    BOOL GetColOffset(int col, long* x) const;

    // --- cell access, geometry, repainting ---------------------------------
    // The data source of a column (the sheet's when the column names none)
    // and the column's position in it.
    CUGDataSource* DataSourceOf(int col) const;
    int TranslateCol(int col) const;

    int GetCellRaw(int col, long row, CUGCell* cell);
    int GetCell(int col, long row, CUGCell* cell);
    int SetCell(int col, long row, CUGCell* cell);
    LPCWSTR GetTextAt(int col, long row);
    int CopyTextAt(int col, long row, CString* text);
    int SetTextAt(int col, long row, LPCWSTR text);
    int SetAlignmentAt(int col, long row, short align);
    int SetCellTypeAt(int col, long row, int type);
    int SetCellTypeOptionsAt(int col, long row, long options);
    int SetHeadingDefault(CUGCell* cell);
    int GetHeadingDefault(CUGCell* cell);
    int GetCurrentCol() const;
    long GetCurrentRow() const;
    int GetLeftCol() const;
    int GetRightCol() const;
    long GetTopRow() const;
    long GetBottomRow() const;
    int GetRangeRect(int startCol, long startRow, int endCol, long endRow, RECT* rect);
    int GetCellRect(int* col, long* row, RECT* rect);
    int GetCellRect(int col, long row, RECT* rect);
    int HitTestCellRect(int x, int y, int* col, long* row, RECT* rect);
    int HitTestCell(int x, int y, int* col, long* row);
    int GetJoinStart(int* col, long* row, CUGCell* cell);
    int GetJoinStart(int* col, long* row);
    int GetJoinRange(int* col, long* row, int* endCol, long* endRow);
    int RedrawCell(int col, long row);
    int RedrawRow(long row);
    int RedrawCol(int col);
    int SelectRange(int startCol, long startRow, int endCol, long endRow);
    int GetFirstSelected(int* col, long* row);
    int BackupAllCells();

    // --- current cell, moves, scrolling ------------------------------------
    int SetCurrentCol(int col);
    int SetCurrentRow(long row);
    int SetCurrentCell(int col, long row);
    // As SetCurrentCell, but the view stays where it is: a click makes the
    // cell under the pointer current without moving the rows under it.
    int SetCurrentCellInPlace(int col, long row);
    int SetLeftCol(int col);
    int SetTopRow(long row);
    int ScrollTopRow(int how);
    int StepCurrentRow(int how);
    int ScrollLeftCol(int how);
    int StepCurrentCol(int how);
    int ClampTargetRow(long* target);
    int ClampTargetCol(int* target);
    int UpdateAfterMove();
    void MoveTrackingWindow();
    void SetTrackingWindow(CWnd* wnd) { m_trackingWnd = wnd; }
    CWnd* GetTrackingWindow() const { return m_trackingWnd; }

    // --- editing, find, paste, popup menu ----------------------------------
    int BeginEdit(int col, long row, UINT firstChar = 0);
    int FinishEdit(LPCWSTR text, BOOL cancelled, BOOL continueEdit, int newCol, long newRow);
    BOOL IsEditing() const { return m_editInProgress; }
    int PasteText(const CString& text);
    CMenu* GetPopupMenu() { return m_menu; }
    int ClearPopupMenu();
    int AddPopupMenuItem(int id, LPCWSTR text);
    int ShowPopupMenu(int col, long row, POINT point, int section);
    // The find dialog that OnFindReplace serves (nothing in the program opens
    // one; an application that does hands it over here).
    void SetFindDialog(CFindReplaceDialog* dialog) { m_findDialog = dialog; }
    void SetFindInAllColumns(BOOL on) { m_findInAllCols = on ? 1 : 0; }

    // --- notifications (override to specialise; defaults allow / do nothing)
    virtual void OnSetFocus(int section);
    virtual int FitColumnsToWidth(int firstCol, int lastCol);
    virtual int AutoSizeColumns(int firstCol, int lastCol, int rowsToScan, int flags);
    virtual void OnInitialSetup();
    virtual void OnSetupComplete();
    virtual void OnSheetInit(int sheet);
    virtual int OnCanMoveCell(int oldCol, long oldRow, int newCol, long newRow);
    virtual int OnCanViewMove(int oldCol, long oldRow, int newCol, long newRow);
    virtual void OnRowsPastEnd(long rowCount, long rowsWanted, long rowsAdded);
    virtual void OnReserved1(long, long);
    virtual int OnCanSizeCol(int col);
    virtual void OnColSizing(int col, int* width);
    virtual void OnColSized(int col, int* width);
    virtual int OnCanSizeRow(long row);
    virtual void OnRowSizing(long row, int* height);
    virtual void OnRowSized(long row, int* height);
    virtual int OnCanSizeTopHdg();
    virtual int OnCanSizeSideHdg();
    virtual int OnTopHdgSizing(int* height);
    virtual int OnSideHdgSizing(int* width);
    virtual int OnTopHdgSized(int* height);
    virtual int OnSideHdgSized(int* width);
    virtual void OnColChange(int oldCol, int newCol);
    virtual void OnRowChange(long oldRow, long newRow);
    virtual void OnCellChange(int oldCol, int newCol, long oldRow, long newRow);
    virtual void OnLeftColChange(int oldCol, int newCol);
    virtual void OnTopRowChange(long oldRow, long newRow);
    virtual void OnScrolled(int section, long oldPos, long newPos);
    virtual void OnSelectionChanged(int left, long top, int right, long bottom, int blocks);
    virtual void OnCellLClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnCellRClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnCellDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed);
    virtual void OnMouseMoveCell(int col, long row, POINT* point, UINT keyFlags, BOOL processed);
    virtual void OnTopHdgLClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnTopHdgRClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnTopHdgDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed);
    virtual void OnSideHdgLClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnSideHdgRClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnSideHdgDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed);
    virtual void OnCornerLClicked(int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnCornerRClicked(int updn, RECT* rect, POINT* point, BOOL processed);
    virtual void OnCornerDClicked(RECT* rect, POINT* point, BOOL processed);
    virtual void OnGridKeyDown(UINT* vkey, BOOL processed);
    virtual void OnGridKeyUp(UINT* vkey, BOOL processed);
    virtual void OnGridChar(UINT* ch, BOOL processed);
    virtual void OnCellFetched(int col, long row, CUGCell* cell);
    virtual void OnCellStoring(int col, long row, CUGCell* cell);
    virtual void OnReserved2(int, long, long);
    virtual int OnCellTypeEvent(int typeId, int col, long row, long msg, LPARAM param);
    virtual int OnEditStart(int col, long row, CWnd** editor);
    virtual int OnEditKey(int col, long row, CWnd* editor, UINT* key);
    virtual int OnEditFinish(int col, long row, CWnd* editor, LPCWSTR text, BOOL cancelled);
    virtual int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow);
    virtual int OnReserved3(int, long, int, long);
    virtual int OnReserved4(int, long, int, long);
    virtual void OnMenuCommand(int col, long row, int section, int item);
    virtual int OnCanShowPopup(int col, long row, int section);
    virtual int OnGetHelpId(int col, long row, int section);
    virtual int OnGetTooltipText(int col, long row, int section, CString* text);
    virtual int OnGetVScrollHint(long row, CString* text);
    virtual int OnGetHScrollHint(int col, CString* text);
    virtual DROPEFFECT OnDragEnter(COleDataObject* data);
    virtual DROPEFFECT OnDragOver(COleDataObject* data, int col, long row);
    virtual DROPEFFECT OnDragDrop(COleDataObject* data, int col, long row);
    virtual int OnCompareForSort(CUGCell* first, CUGCell* second, int flags);
    virtual void OnBeforePaint(CDC* dc, CDC* memDC, int section);
    virtual void OnLayoutComponents(RECT* grid, RECT* topHdg, RECT* sideHdg, RECT* corner, RECT* vScroll, RECT* hScroll,
                                    RECT* tab);
    virtual void OnTabSelected(long tabId);
    virtual COLORREF OnGetSectionBackColor(int section);
    virtual void OnDrawFocusRect(CDC* dc, RECT* rect);
    virtual void OnKillFocusTo(int section, CWnd* newFocus);
    virtual void OnKillFocus(int section);
    virtual int OnCanStartColDrag(int col);
    virtual int OnCanMoveCol(int fromCol, int toCol);
    virtual void OnColMoved(int fromCol, int toCol);
    virtual void OnTrackingWindowMove(RECT* cellRect, RECT* wndRect);

    // The default order of OnCompareForSort, usable without a control.
    static int CompareCellsForSort(CUGCell* first, CUGCell* second, int flags);
    // The heavier focus frame with a handle at its bottom right.
    void DrawThickFocusRect(CDC* dc, RECT* rect);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CScrollBar* GetScrollBarCtrl(int bar) const override;

    // --- members -------------------------------------------------------------
    BOOL m_createFailed = 0;
    BYTE m_backupEnabled = 0;         // creation saves sizes and cells (nothing sets it)
    void* m_reservedBlock = nullptr;  // freed by the destructor
    void* m_reserved2 = nullptr;
    void* m_reserved3 = nullptr;
    CUGPtrList* m_ptrLists[6] = {};  // [2] is the cell-type registry
    CUGCellType m_normalType;
    CUGDropListType m_dropListType;
    CUGCheckBoxType m_checkBoxType;
    CUGArrowType m_arrowType;
    CUGPrintSettings* m_printSettings = nullptr;
    CMenu* m_menu = nullptr;
    int m_popupCol = -1;
    long m_popupRow = -1;
    int m_popupSection = 0;
    CUGCell m_cell;  // scratch cell
    std::vector<CUGGridInfo*> m_sheets;
    int m_currentSheet = 0;
    int m_numberSheets = 0;
    BOOL m_redrawEnabled = 1;
    CUGGridInfo* m_sheet = nullptr;  // the current sheet
    CUGGrid* m_grid = nullptr;
    CUGTopHdg* m_topHdg = nullptr;
    CUGSideHdg* m_sideHdg = nullptr;
    CUGCnrBtn* m_cnrBtn = nullptr;
    CUGVScroll* m_vScroll = nullptr;
    CUGHScroll* m_hScroll = nullptr;
    CUGHint* m_hint = nullptr;
    CUGTab* m_tab = nullptr;
    BOOL m_tabSizing = 0;  // a layout moves only the horizontal bar and the tabs
    CWnd* m_trackingWnd = nullptr;
    CUGEdit m_editCtrl;
    CUGMaskedEdit m_maskedEditCtrl;
    BOOL m_editInProgress = 0;
    long m_editRow = -1;
    int m_editCol = -1;
    CWnd* m_editCtrlInUse = nullptr;
    CUGCell m_editCell;
    CWnd* m_editParent = nullptr;
    CPen m_highlightPen;
    CPen m_shadowPen;
    BOOL m_findDialogRunning = 0;  // tells the cell area a find dialog is open
    BOOL m_findDialogStarted = 0;
    int m_findInAllCols = 0;
    CFindReplaceDialog* m_findDialog = nullptr;
    COleDataSource m_oleDataSource;
    CUGDropTarget m_dropTarget;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnSysColorChange();
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnCellTypeMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFindReplace(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int CreateChildWindows();
    void PointChildrenAt(CUGGridInfo* sheet);
    void RecalcLockedColsWidth();
    void RecalcLockedRowsHeight();
    void KeepDragRowVisible();
    void KeepDragColVisible();
    void RefreshChildren();
    int RowPageBack(long from) const;
    int RowPageForward(long from) const;
    // Where the step `how` (UG_STEP_...) from `from` lands: back and forward
    // by one, a page, or the first or last; false for any other step.
    bool RowAfterStep(long from, int how, long* row) const;
    bool ColAfterStep(int from, int how, int* col) const;
    // A keyboard move without Shift or Ctrl starts from the selection's origin.
    void MoveFromOrigin();
    bool IsShiftDown() const;
    bool IsCtrlDown() const;

    int m_layoutDepth = 0;
    bool m_viewStays = false;  // during SetCurrentCellInPlace

    CUGCtrl(const CUGCtrl&) = delete;
    CUGCtrl& operator=(const CUGCtrl&) = delete;
};
