// CUGMem: the in-memory data source. Each sheet owns one.
//
// Rows and cells exist only where something was stored, up to the highest
// row and column ever stored: storing column 2 of row 3 in an empty store
// makes rows 0..3 and, in row 3, cells 0..2 (only cell 2 holds a record).
// Heading rows and columns are stored at negative indexes before them.
//
// Rows are held in an indexed array (offset for the negative heading rows), so
// any row is reached in constant time and appending is amortised constant
// time; each row's cells likewise.
#pragma once

#include <vector>

#include "grid/UGDataSource.h"

class CUGMem : public CUGDataSource {
public:
    CUGMem();
    ~CUGMem() override;

    long GetLastRowIndex() override;
    int AppendRow() override;
    int InsertRow(long row) override;
    int AppendCol() override;
    int InsertCol(int col) override;
    int DeleteRow(long row) override;
    int DeleteCol(int col) override;
    int DeleteCell(int col, long row) override;
    int RemoveAll() override;

    int GetCell(int col, long row, CUGCell* cell) override;
    int SetCell(int col, long row, CUGCell* cell) override;

    int FindFirst(CString* text, int* col, long* row, int flags) override;
    int FindNext(CString* text, int* col, long* row, int flags) override;
    int SortBy(int* cols, int count, int flags) override;
    int SortByCol(int col, int flags) override;

    int GetPrevNonBlankCol(int* col, long row) override;

    // Where the last search stopped.
    int m_findCol = 0;
    long m_findRow = 0;

private:
    struct Row {
        std::vector<CUGCell*> cells;  // cells[i] is column firstCol + i
        int firstCol = 0;
        bool Has(int col) const { return col >= firstCol && col < firstCol + (int)cells.size(); }
        CUGCell*& At(int col) { return cells[col - firstCol]; }
        int LastCol() const { return firstCol + (int)cells.size() - 1; }
    };

    bool HasRow(long row) const
    {
        return !m_rows.empty() && row >= m_firstRow && row < m_firstRow + (long)m_rows.size();
    }
    Row* RowAt(long row) const { return m_rows[row - m_firstRow]; }
    CUGCell* Find(int col, long row) const;
    Row* MakeRow(long row);
    static void FreeRow(Row* r);
    int SortRange(long startRow, long endRow, int* cols, int count, int flags);

    std::vector<Row*> m_rows;  // m_rows[i] is row m_firstRow + i; null: a row without cells
    long m_firstRow = 0;
};
