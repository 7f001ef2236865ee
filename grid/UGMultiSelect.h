// CUGMultiSelect: a sheet's selection as a list of rectangular blocks, each
// selected or deselected; later blocks override earlier ones (or the first one
// decides, with mode bit 0x10).
#pragma once

#include <vector>

#include "grid/UGDefs.h"

class CUGCtrl;
class CUGGridInfo;

class CUGMultiSelect {
public:
    CUGMultiSelect();
    virtual ~CUGMultiSelect();

    virtual int ClearBlocks();
    virtual int BeginBlock(int col, long row);
    virtual int ExtendBlock(int col, long row);
    virtual int OnLClick(int col, long row, UINT keyFlags);
    virtual int OnRClick(int col, long row, UINT keyFlags);
    virtual int OnKeyMove(int col, long row);
    virtual int OnDragMove(int col, long row, UINT keyFlags);
    virtual int ToggleCell(int col, long row);
    virtual int GetOrigin(int* col, long* row);
    virtual int GetCurrentBlock(int* left, long* top, int* right, long* bottom);
    virtual int GetBoundingRange(int* left, long* top, int* right, long* bottom);
    virtual int GetBlockCount();
    virtual int IsSelected(int col, long row, int* block = nullptr);
    virtual int IsColSelected(int col);
    virtual int IsRowSelected(long row);
    virtual int SetSelectMode(int mode);
    virtual int GetSelectMode();
    virtual int GetFirstSelected(int* col, long* row);
    virtual int GetNextSelected(int* col, long* row);
    virtual int GetFirstBlock(int* left, long* top, int* right, long* bottom);
    virtual int GetNextBlock(int* left, long* top, int* right, long* bottom);

    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_sheet = nullptr;

private:
    struct Block {
        int startCol;
        int endCol;
        long startRow;
        long endRow;
        int left;
        int right;
        long top;
        long bottom;
        int selected;
    };

    void AddCellAreaHint(int left, long top, int right, long bottom);
    void ClearWithHint();
    void NotifyChanged(const Block& b);
    int ColumnCount() const;

    std::vector<Block> m_blocks;  // in creation order
    int m_startCol = -1;          // where the last block began (not read)
    long m_startRow = -1;
    int m_current = -1;  // index of the current block, -1 none
    int m_mode = 0;
    int m_active = 0;
    int m_newBlock = 0;
    // Cell enumeration.
    int m_enumLeft = 0;
    long m_enumTop = 0;
    int m_enumRight = 0;
    long m_enumBottom = 0;
    int m_enumCol = 0;
    long m_enumRow = 0;
    int m_enumerating = 0;
    size_t m_blockEnum = 0;
    int m_lastClickCol = -1;
    long m_lastClickRow = -1;
    int m_originCol = -1;
    long m_originRow = -1;
};
