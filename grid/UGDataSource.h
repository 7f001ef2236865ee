// CUGDataSource: the interface through which the grid control reads and writes
// cells, moves rows and columns, searches and sorts, and through which a data
// source is told about (and may veto) cursor moves and in-place edits.
// Results: 0 success, 1 failure or "not found", -1 not supported. The
// notification-style slots answer 1 to allow.
#pragma once

#include "framework/str.h"
#include "grid/UGDefs.h"

class CWnd;
class CUGCell;
class CUGCtrl;

class CUGDataSource {
public:
    CUGDataSource() {}
    virtual ~CUGDataSource() {}

    // The slots keep the interface's order; the reserved ones are called by
    // nothing and answer their defaults.
    virtual int Reserved1(int, long) { return UG_NOT_SUPPORTED; }
    virtual int Reserved2() { return UG_SUCCESS; }
    virtual int Reserved3(int, long) { return UG_NOT_SUPPORTED; }
    virtual int Reserved4() { return UG_NOT_SUPPORTED; }
    virtual int Reserved5() { return UG_NOT_SUPPORTED; }
    virtual int Reserved6(int, long) { return UG_NOT_SUPPORTED; }
    virtual long GetLastRowIndex() { return UG_NOT_SUPPORTED; }
    virtual int Reserved7() { return UG_NOT_SUPPORTED; }
    virtual int Reserved8(int, long) { return UG_NOT_SUPPORTED; }
    virtual int Reserved9(int, long) { return UG_NOT_SUPPORTED; }
    virtual int Reserved10(int, long) { return UG_NOT_SUPPORTED; }
    virtual int Reserved11(int, long) { return UG_NOT_SUPPORTED; }

    virtual int AppendRow() { return UG_NOT_SUPPORTED; }
    virtual int InsertRow(long row)
    {
        (void)row;
        return UG_NOT_SUPPORTED;
    }
    virtual int AppendCol() { return UG_NOT_SUPPORTED; }
    virtual int InsertCol(int col)
    {
        (void)col;
        return UG_NOT_SUPPORTED;
    }
    virtual int DeleteRow(long row)
    {
        (void)row;
        return UG_NOT_SUPPORTED;
    }
    virtual int DeleteCol(int col)
    {
        (void)col;
        return UG_NOT_SUPPORTED;
    }
    virtual int DeleteCell(int col, long row)
    {
        (void)col;
        (void)row;
        return UG_NOT_SUPPORTED;
    }
    virtual int RemoveAll() { return UG_NOT_SUPPORTED; }

    virtual int GetCell(int col, long row, CUGCell* cell)
    {
        (void)col;
        (void)row;
        (void)cell;
        return UG_NOT_SUPPORTED;
    }
    virtual int SetCell(int col, long row, CUGCell* cell)
    {
        (void)col;
        (void)row;
        (void)cell;
        return UG_NOT_SUPPORTED;
    }

    virtual int FindFirst(CString* text, int* col, long* row, int flags)
    {
        (void)text;
        (void)col;
        (void)row;
        (void)flags;
        return UG_NOT_SUPPORTED;
    }
    virtual int FindNext(CString* text, int* col, long* row, int flags)
    {
        (void)text;
        (void)col;
        (void)row;
        (void)flags;
        return UG_NOT_SUPPORTED;
    }
    virtual int SortBy(int* cols, int count, int flags)
    {
        (void)cols;
        (void)count;
        (void)flags;
        return UG_NOT_SUPPORTED;
    }
    virtual int SortByCol(int col, int flags)
    {
        (void)col;
        (void)flags;
        return UG_NOT_SUPPORTED;
    }

    virtual int Reserved12(int, long, long) { return UG_NOT_SUPPORTED; }
    virtual int Reserved13(int, long, long) { return UG_NOT_SUPPORTED; }
    virtual int Reserved14(int, long, long) { return UG_NOT_SUPPORTED; }

    // Asked when a move goes past the last row; a source that supplies rows
    // answers 0 and reports how many it added.
    virtual int RequestMoreRows(long firstNewRow, long rowsWanted, int* rowsAdded)
    {
        (void)firstNewRow;
        (void)rowsWanted;
        (void)rowsAdded;
        return UG_NOT_SUPPORTED;
    }
    virtual void OnRowChange(long oldRow, long newRow)
    {
        (void)oldRow;
        (void)newRow;
    }
    virtual void OnColChange(int oldCol, int newCol)
    {
        (void)oldCol;
        (void)newCol;
    }
    virtual int OnCanMove(int oldCol, long oldRow, int newCol, long newRow)
    {
        (void)oldCol;
        (void)oldRow;
        (void)newCol;
        (void)newRow;
        return 1;
    }

    virtual int Reserved15() { return UG_NOT_SUPPORTED; }
    virtual int Reserved16() { return UG_NOT_SUPPORTED; }
    virtual int Reserved17() { return UG_NOT_SUPPORTED; }

    virtual int OnEditStart(int col, long row, CWnd** editor)
    {
        (void)col;
        (void)row;
        (void)editor;
        return 1;
    }
    virtual int OnEditVerify(int col, long row, CWnd* editor, UINT* ch)
    {
        (void)col;
        (void)row;
        (void)editor;
        (void)ch;
        return 1;
    }
    virtual int OnEditFinish(int col, long row, CWnd* editor, LPCWSTR text, BOOL cancelled)
    {
        (void)col;
        (void)row;
        (void)editor;
        (void)text;
        (void)cancelled;
        return 1;
    }
    virtual int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow)
    {
        (void)oldCol;
        (void)oldRow;
        (void)newCol;
        (void)newRow;
        return 1;
    }

    // Nearest column left of *col in the row whose cell has text.
    virtual int GetPrevNonBlankCol(int* col, long row)
    {
        (void)col;
        (void)row;
        return UG_NOT_SUPPORTED;
    }

    CUGCtrl* m_ctrl = nullptr;  // set by the control when it creates the sheet
    long m_id = -1;             // no meaning to the grid
};
