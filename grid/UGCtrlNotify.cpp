// CUGCtrl: the defaults of the notification operations, the sort order and
// the focus frames.
#include "grid/UGCtrl.h"

#include <cwchar>

void CUGCtrl::OnSetFocus(int) {}
void CUGCtrl::OnInitialSetup() {}
void CUGCtrl::OnSetupComplete() {}
void CUGCtrl::OnSheetInit(int) {}
// Any result other than zero permits the move; on zero the cell setters return 2 and change
// nothing.
int CUGCtrl::OnCanMoveCell(int, long, int, long)
{
    return 1;
}
// Answering zero blocks scrolling in SetTopRow and SetLeftCol, and also blocks a cell move whose
// target lies outside the view.
int CUGCtrl::OnCanViewMove(int, long, int, long)
{
    return 1;
}
// Does nothing, so by default the grid grows at its end only through rows the data source reports
// as added.
void CUGCtrl::OnRowsPastEnd(long, long, long) {}
void CUGCtrl::OnReserved1(long, long) {}
int CUGCtrl::OnCanSizeCol(int)
{
    return 1;
}
void CUGCtrl::OnColSizing(int, int*) {}
void CUGCtrl::OnColSized(int, int*) {}
int CUGCtrl::OnCanSizeRow(long)
{
    return 1;
}
void CUGCtrl::OnRowSizing(long, int*) {}
void CUGCtrl::OnRowSized(long, int*) {}
int CUGCtrl::OnCanSizeTopHdg()
{
    return 1;
}
int CUGCtrl::OnCanSizeSideHdg()
{
    return 1;
}
int CUGCtrl::OnTopHdgSizing(int*)
{
    return 1;
}
int CUGCtrl::OnSideHdgSizing(int*)
{
    return 1;
}
int CUGCtrl::OnTopHdgSized(int*)
{
    return 1;
}
int CUGCtrl::OnSideHdgSized(int*)
{
    return 1;
}
// UpdateAfterMove calls this after the data source's own OnColChange, then does the same for the
// row, and calls OnCellChange once if either changed.
void CUGCtrl::OnColChange(int, int) {}
void CUGCtrl::OnRowChange(long, long) {}
void CUGCtrl::OnCellChange(int, int, long, long) {}
void CUGCtrl::OnLeftColChange(int, int) {}
void CUGCtrl::OnTopRowChange(long, long) {}
void CUGCtrl::OnScrolled(int, long, long) {}
void CUGCtrl::OnSelectionChanged(int, long, int, long, int) {}
void CUGCtrl::OnCellLClicked(int, long, int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnCellRClicked(int, long, int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnCellDClicked(int, long, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnMouseMoveCell(int, long, POINT*, UINT, BOOL) {}
void CUGCtrl::OnTopHdgLClicked(int, long, int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnTopHdgRClicked(int, long, int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnTopHdgDClicked(int, long, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnSideHdgLClicked(int, long, int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnSideHdgRClicked(int, long, int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnSideHdgDClicked(int, long, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnCornerLClicked(int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnCornerRClicked(int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnCornerDClicked(RECT*, POINT*, BOOL) {}
void CUGCtrl::OnGridKeyDown(UINT*, BOOL) {}
void CUGCtrl::OnGridKeyUp(UINT*, BOOL) {}
void CUGCtrl::OnGridChar(UINT*, BOOL) {}
void CUGCtrl::OnCellFetched(int, long, CUGCell*) {}
void CUGCtrl::OnCellStoring(int, long, CUGCell*) {}
void CUGCtrl::OnReserved2(int, long, long) {}
int CUGCtrl::OnCellTypeEvent(int, int, long, long, LPARAM)
{
    return 1;
}
int CUGCtrl::OnEditStart(int, long, CWnd**)
{
    return 1;
}
int CUGCtrl::OnEditKey(int, long, CWnd*, UINT*)
{
    return 1;
}
int CUGCtrl::OnEditFinish(int, long, CWnd*, LPCWSTR, BOOL)
{
    return 1;
}
int CUGCtrl::OnEditContinue(int, long, int*, long*)
{
    return 1;
}
int CUGCtrl::OnReserved3(int, long, int, long)
{
    return 1;
}
int CUGCtrl::OnReserved4(int, long, int, long)
{
    return 1;
}
void CUGCtrl::OnMenuCommand(int, long, int, int) {}
int CUGCtrl::OnCanShowPopup(int, long, int)
{
    return 1;
}
int CUGCtrl::OnGetHelpId(int, long, int)
{
    return 0;
}
int CUGCtrl::OnGetVScrollHint(long, CString*)
{
    return 1;
}
int CUGCtrl::OnGetHScrollHint(int, CString*)
{
    return 1;
}
// DROPEFFECT_NONE tells OLE that nothing can be dropped here, so drops are refused by default in
// all three drag operations.
DROPEFFECT CUGCtrl::OnDragEnter(COleDataObject*)
{
    return DROPEFFECT_NONE;
}
DROPEFFECT CUGCtrl::OnDragOver(COleDataObject*, int, long)
{
    return DROPEFFECT_NONE;
}
DROPEFFECT CUGCtrl::OnDragDrop(COleDataObject*, int, long)
{
    return DROPEFFECT_NONE;
}
void CUGCtrl::OnBeforePaint(CDC*, CDC*, int) {}
void CUGCtrl::OnLayoutComponents(RECT*, RECT*, RECT*, RECT*, RECT*, RECT*, RECT*) {}
void CUGCtrl::OnTabSelected(long) {}
int CUGCtrl::OnCanStartColDrag(int)
{
    return 1;
}
int CUGCtrl::OnCanMoveCol(int, int)
{
    return 1;
}
void CUGCtrl::OnColMoved(int, int) {}
// Leaves the window rectangle as it is, so the place worked out by MoveTrackingWindow is used.
void CUGCtrl::OnTrackingWindowMove(RECT*, RECT*) {}

int CUGCtrl::OnGetTooltipText(int col, long row, int section, CString* text)
{
    (void)section;
    // The indexes are printed as they are, without adding one: column 2, row 5 gives "Col:2
    // Row:5".
    if (text)
        text->Format(L"Col:%d Row:%ld", col, row);
    return 1;
}

COLORREF CUGCtrl::OnGetSectionBackColor(int section)
{
    // The system colours are read on each call, so a changed colour scheme is picked up without
    // any stored state.
    return GetSysColor(section == UG_SECTION_GRID ? COLOR_WINDOW : COLOR_BTNFACE);
}

void CUGCtrl::OnKillFocusTo(int section, CWnd* newFocus)
{
    (void)newFocus;
    // Passes on the section only, so code that handles OnKillFocus is reached without having to
    // know about the window gaining focus.
    OnKillFocus(section);
}

void CUGCtrl::OnKillFocus(int) {}

int CUGCtrl::OnCompareForSort(CUGCell* first, CUGCell* second, int flags)
{
    return CompareCellsForSort(first, second, flags);
}

int CUGCtrl::CompareCellsForSort(CUGCell* first, CUGCell* second, int flags)
{
    // Missing cells are dealt with before the descending swap, so they sort to the end in both
    // directions.
    if (!first)
        return second ? 1 : 0;
    if (!second)
        return -1;
    // Swapping the cells reverses every comparison below. For 3 and 7, ascending gives -1;
    // descending compares 7 with 3 and gives 1.
    if (flags & UG_SORT_DESCENDING) {
        CUGCell* t = first;
        first = second;
        second = t;
    }
    // The type of the first cell, after any swap, decides how both are compared; the second cell
    // is then read as a number whatever its own type.
    const short type = first->GetDataType();
    if (type == UG_DATA_NUMBER || type == UG_DATA_NUMERIC_TEXT || type == UG_DATA_CURRENCY) {
        const double a = first->GetNumber();
        const double b = second->GetNumber();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // Null and empty text rank after text with characters. Because the swap has already been made,
    // a descending sort puts them in front instead.
    LPCWSTR a = first->GetText();
    LPCWSTR b = second->GetText();
    if (!a || !*a)
        return 1;
    if (!b || !*b)
        return -1;
    // Code unit by code unit, as unsigned 16-bit values.
    for (;; a++, b++) {
        // The order is neither alphabetical by locale nor blind to case: "Z" (90) comes before "a"
        // (97). A shorter text that begins the longer one comes first, since its terminating zero
        // is the smaller value.
        const unsigned ua = (unsigned short)*a, ub = (unsigned short)*b;
        if (ua != ub)
            return ua < ub ? -1 : 1;
        if (!ua)
            return 0;
    }
}

void CUGCtrl::OnDrawFocusRect(CDC* dc, RECT* rect)
{
    if (!dc || !rect)
        return;
    const int col = m_sheet->m_currentCol;
    const long row = m_sheet->m_currentRow;
    // The current cell's type may draw its own frame; a result other than zero means it has done
    // so, and the default frame is skipped.
    if (GetCellTypeOf(col, row)->OnDrawFocusRect(dc, rect, col, row))
        return;
    RECT r = *rect;
    r.right -= 1;
    r.bottom -= 1;
    dc->DrawFocusRect(&r);
}

void CUGCtrl::DrawThickFocusRect(CDC* dc, RECT* rect)
{
    if (!dc || !rect)
        return;
    CUGGridInfo* s = m_sheet;
    // RestoreDC at the end puts the original pen back, so the local pens are no longer selected
    // when they are destroyed. A return added in between would have to restore the context too.
    const int saved = dc->SaveDC();
    RECT r = *rect;
    r.right -= 1;
    r.bottom -= 1;

    bool leftOpen = false, topOpen = false, handle = true;
    if (s->m_multiSelectMode & (UG_MULTISEL_CELLS | UG_MULTISEL_ROWS)) {
        CUGMultiSelect* sel = s->m_multiSelect;
        const int blocks = sel->GetBlockCount();
        // With several blocks the frame stays round the given rectangle and has no handle. A
        // single block larger than one cell replaces that rectangle, so the frame surrounds the
        // whole block.
        if (blocks > 1) {
            handle = false;
        } else if (blocks == 1) {
            int left, right;
            long top, bottom;
            sel->GetCurrentBlock(&left, &top, &right, &bottom);
            if (left != right || top != bottom) {
                GetRangeRect(left, top, right, bottom, &r);
                r.right -= 1;
                r.bottom -= 1;
                // A side is left open when the block begins in columns scrolled out of view. With
                // one locked column and the left column at 5, a block from column 3 is open on the
                // left, but one from column 0 is closed.
                leftOpen = left >= s->m_numLockCols && left < s->m_leftCol;
                topOpen = top >= s->m_numLockRows && top < s->m_topRow;
            }
        }
    }
    const int right = r.right, bottom = r.bottom;
    int left = r.left, top = r.top;

    dc->SelectStockObject(BLACK_PEN);
    if (left == 0)
        left = 1;
    if (top == 0)
        top = 1;
    // With the top open, the pen only moves to the top right corner, and the frame then continues
    // down the right side.
    if (topOpen)
        dc->MoveTo(right - 1, top);
    else {
        dc->MoveTo(left, top);
        dc->LineTo(right - 1, top);
    }
    dc->LineTo(right - 1, bottom - 1);
    dc->LineTo(left, bottom - 1);
    // LineTo leaves out its end point, so the line runs to top - 1 for the pixel at top to be
    // drawn and the corner to close.
    if (!leftOpen)
        dc->LineTo(left, top - 1);

    dc->SelectStockObject(WHITE_PEN);
    dc->MoveTo(left + 1, top + 1);
    dc->LineTo(right - 2, top + 1);
    dc->LineTo(right - 2, bottom - 2);
    dc->LineTo(left + 1, bottom - 2);
    dc->LineTo(left + 1, top);

    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen grey(PS_SOLID, 1, RGB(0x78, 0x78, 0x78));
    if (handle) {
        dc->SelectStockObject(BLACK_PEN);
        // The outer line runs two pixels outside the frame; a minimum of 2 keeps left - 2 and top
        // - 2 from going negative, where they would be cut off.
        left = r.left < 2 ? 2 : r.left;
        top = r.top < 2 ? 2 : r.top;
        if (leftOpen)
            left += 1;
        if (topOpen) {
            top += 1;
            dc->MoveTo(right + 1, top - 1);
        } else {
            dc->MoveTo(left - 2, top - 2);
            dc->LineTo(right + 1, top - 2);
        }
        dc->LineTo(right + 1, bottom + 1);
        dc->LineTo(left - 2, bottom + 1);
        if (!leftOpen)
            dc->LineTo(left - 2, top - 3);
        // The handle at the bottom right.
        dc->MoveTo(right - 2, bottom - 2);
        dc->LineTo(right, bottom - 2);
        dc->MoveTo(right + 2, bottom - 2);
        dc->LineTo(right + 2, bottom + 1);
        dc->LineTo(right + 2, bottom + 2);
        dc->LineTo(right, bottom + 2);
        dc->MoveTo(right - 2, bottom + 2);
        dc->LineTo(right, bottom + 2);
        dc->SelectObject(&white);
        dc->MoveTo(right + 3, bottom - 3);
        dc->LineTo(right - 3, bottom - 3);
        dc->LineTo(right - 3, bottom + 3);
        dc->SelectObject(&grey);
        if (top > 0 && !topOpen) {
            dc->MoveTo(left - 2, top - 1);
            dc->LineTo(right + 2, top - 1);
        } else {
            // Leaves the grey line along the right side to start two pixels lower when there is no
            // top edge for it to meet.
            top += 2;
        }
        dc->MoveTo(right, top - 1);
        dc->LineTo(right, bottom + 3);
        if (left > 0 && !leftOpen) {
            dc->MoveTo(left - 1, bottom + 1);
            dc->LineTo(left - 1, top - 2);
        } else {
            // Cancels the 3 subtracted in the last grey line, so with the left side open that line
            // stops at the block's edge instead of running beyond it.
            left += 3;
        }
        dc->MoveTo(right + 2, bottom);
        dc->LineTo(left - 3, bottom);
    }
    dc->RestoreDC(saved);
}
