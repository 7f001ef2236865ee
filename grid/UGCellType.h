// CUGCellType: how a cell looks and how it answers the mouse and the keyboard.
// The base class is itself the "normal" type (registry id 0): text or label,
// an optional bitmap, background and border, and text that runs on into empty
// cells to its right. Subclasses override the paint and event operations.
#pragma once

#include "framework/gdi.h"
#include "grid/UGDefs.h"

class CUGCtrl;
class CUGCell;
class CUGGridInfo;

class CUGCellType : public CObject {
public:
    CUGCellType();
    virtual ~CUGCellType();

    virtual int DrawBitmap(CDC* dc, CBitmap* bitmap, RECT* rect, COLORREF back);
    virtual void DrawBorder(CDC* dc, RECT* rect, RECT* inner, CUGCell* cell);
    virtual void DrawText(CDC* dc, RECT* rect, int offset, int col, long row, CUGCell* cell, int selected, int current);
    virtual void DrawBackground(CDC* dc, RECT* rect, COLORREF color, long row, int col, CUGCell* cell, int current,
                                int selected);
    virtual int FindTextOverflow(CDC* dc, int col, long row, int* originCol, CUGCell* origin);
    virtual LPCWSTR GetName();
    virtual const GUID* GetTypeId();
    virtual int GetEditArea(RECT* rect);
    virtual int Reserved1(int, int) { return -1; }
    virtual int Reserved2(int, int) { return -1; }
    virtual int OnLClicked(int col, long row, int updn, RECT* rect, POINT* point);
    virtual int OnRClicked(int col, long row, int updn, RECT* rect, POINT* point);
    virtual int OnDClicked(int col, long row, RECT* rect, POINT* point);
    virtual int OnKeyDown(int col, long row, UINT* vkey);
    virtual int OnKeyUp(int col, long row, UINT* vkey);
    virtual int OnChar(int col, long row, UINT* ch);
    virtual int OnMouseMove(int col, long row, POINT* point, UINT keyFlags);
    virtual void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current);
    virtual int OnDrawFocusRect(CDC* dc, RECT* rect, int col, long row);
    virtual void OnPrint(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current);
    virtual void OnDrawScaled(CDC* dc, RECT* rect, int col, long row, CUGCell* cell);
    virtual void OnSetFocus(int col, long row, CUGCell* cell);
    virtual void OnKillFocus(int col, long row, CUGCell* cell);
    virtual void OnColSized(int col, long row, int* width);
    virtual void OnColSizing(int col, long row, int* width);
    virtual void OnRowSized(int col, long row, int* height);
    virtual void OnRowSizing(int col, long row, int* height);
    virtual void GetBestSize(CDC* dc, SIZE* size, CUGCell* cell);
    // The view scrolled or the current cell moved; the answer is passed back
    // by CUGCtrl::UpdateAfterMove.
    virtual int OnViewChange(int col, long row, CUGCell* cell);
    virtual int OnSysColorChange();
    virtual int OnCellTypeMessage(LPARAM param);
    virtual int NotifyControl(int typeId, int col, long row, long msg, LPARAM param);

    void SetID(int id) { m_ID = id; }
    int GetID() const { return m_ID; }
    int CanOverflow(CUGCell* cell);
    // Packed DIB of a bitmap in movable global memory (the caller frees it);
    // null when the bitmap is missing or the conversion fails.
    HGLOBAL CreateDIBFromBitmap(CBitmap* bitmap, CPalette* palette);

    BYTE m_useThemesFixed = 0;
    BYTE m_useThemes = 1;
    int m_canTextEdit = 1;
    int m_drawLabelText = 0;
    int m_canOverflow = 1;
    double m_drawScale = 1.0;
    CUGCtrl* m_ctrl = nullptr;
    int m_ID = -1;

protected:
    // The current sheet of the owning control (null before registration).
    CUGGridInfo* Sheet() const;
    // Text of this cell may run on: its right neighbour is painted too.
    void HintRightNeighbour(int col, long row);

private:
    // How far left the origin of run-on text lies (DrawText to DrawBackground).
    int m_overflowOffset = 0;
};
