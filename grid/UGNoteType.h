// CUGNoteType ("Note"): a normal cell whose non-empty label marks its
// top-right corner red and shows, while the pointer is over the cell, in a
// pale-yellow note window beside it.
#pragma once

#include "grid/UGCellType.h"
#include "grid/UGNoteTypeEWnd.h"

class CUGNoteType : public CUGCellType {
public:
    CUGNoteType();
    ~CUGNoteType() override;

    LPCWSTR GetName() override;
    const GUID* GetTypeId() override;
    int OnMouseMove(int col, long row, POINT* point, UINT keyFlags) override;
    void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override;
    void OnKillFocus(int col, long row, CUGCell* cell) override;
    int OnViewChange(int col, long row, CUGCell* cell) override;

    UINT_PTR m_timerId = 0;
    int m_noteCreated = 0;
    CUGNoteTypeEWnd m_noteWnd;
    int m_noteWidth = 150;
    int m_noteHeight = 130;

private:
    // Hides the note once the pointer has left the cell it belongs to.
    static void CALLBACK HoverTimer(HWND wnd, UINT message, UINT_PTR id, DWORD time);
    // The screen rectangle of the cell whose note shows, shared by all note
    // types of the process.
    static RECT s_hoverRect;
};
