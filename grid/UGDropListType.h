// CUGDropListType ("DropList"): a cell with a drop button; its label holds the
// choices, one per line, offered in a popup list (messages 100 to 103).
#pragma once

#include "framework/coll.h"
#include "grid/UGCellType.h"

class CUGLstBox;

class CUGDropListType : public CUGCellType {
public:
    CUGDropListType();
    ~CUGDropListType() override;

    LPCWSTR GetName() override;
    const GUID* GetTypeId() override;
    int GetEditArea(RECT* rect) override;
    int OnLClicked(int col, long row, int updn, RECT* rect, POINT* point) override;
    int OnDClicked(int col, long row, RECT* rect, POINT* point) override;
    int OnKeyDown(int col, long row, UINT* vkey) override;
    int OnChar(int col, long row, UINT* ch) override;
    int OnMouseMove(int col, long row, POINT* point, UINT keyFlags) override;
    void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override;
    void OnKillFocus(int col, long row, CUGCell* cell) override;
    void GetBestSize(CDC* dc, SIZE* size, CUGCell* cell) override;
    int StartDropList();

    // The choices of a label: each piece that ends in a line feed.
    static void SplitChoices(LPCWSTR label, CStringList* choices);

    int m_btnWidth = 0;
    int m_btnDown = 0;
    RECT m_btnRect = {};
    int m_btnCol = -1;
    long m_btnRow = -1;
    CPen m_facePen;
    CBrush m_faceBrush;
    CUGLstBox* m_listBox = nullptr;  // owned

private:
    void CloseList();
};
