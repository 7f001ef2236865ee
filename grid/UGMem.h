// CUGMem: the in-memory data source. Each sheet owns one.
//
// Rows and cells exist only where something was stored, up to the highest
// row and column ever stored: storing column 2 of row 3 in an empty store
// makes rows 0..3 and, in row 3, cells 0..2 (only cell 2 holds a record).
// Heading rows and columns are stored at negative indexes before them.
//
// Rows are held by value in one indexed array (offset for the negative heading
// rows), and each row's cells in one array of its own, so any cell is reached
// in constant time through two memory blocks, not a chain of small ones:
// reading a cell of a large sheet then waits for fewer cache misses. The
// price: a placeholder between stored cells of a row takes a whole (empty)
// record, where a chain of nodes took a pointer.
#pragma once

#include <memory>
#include <vector>

#include "grid/UGCell.h"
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
    struct Slot {
        CUGCell cell;
        bool present = false;  // false: a placeholder without a record
    };
    struct Row {
        std::unique_ptr<Slot[]> slots;  // slots[i] is column firstCol + i
        int firstCol = 0;
        int count = 0;     // columns the row reaches; 0: a row without cells
        int capacity = 0;  // slots allocated
        bool Has(int col) const { return col >= firstCol && col < firstCol + count; }
        Slot& At(int col) const { return slots[col - firstCol]; }
        int LastCol() const { return firstCol + count - 1; }
    };

    bool HasRow(long row) const { return row >= m_firstRow && row < m_firstRow + (long)m_rows.size(); }
    Row& RowAt(long row) { return m_rows[(size_t)(row - m_firstRow)]; }
    CUGCell* Find(int col, long row);
    Row& MakeRow(long row);
    // Makes the row reach from column `low` to column `high`.
    void Reach(Row& r, int low, int high);
    static void Clear(Slot& slot);
    int SortRange(long startRow, long endRow, int* cols, int count, int flags);

    std::vector<Row> m_rows;  // m_rows[i] is row m_firstRow + i
    long m_firstRow = 0;
};
