/*
 * Draws a cell's text with a red corner mark if the cell has a label, and shows that label in a
 * small pop-up window beside the cell under the pointer. OnDraw creates the window, and until it
 * exists OnMouseMove does nothing. OnMouseMove fills, places and shows it, then starts a timer
 * whose callback hides it once the pointer has left. The callback is static, so the cell's
 * rectangle reaches it through the shared s_hoverRect.
 */
#include "grid/UGNoteType.h"

#include "grid/UGCtrl.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0005}
const GUID kNoteTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x05}};

const UINT_PTR kHoverTimerId = 100;
const UINT kHoverPollMs = 200;
}  // namespace

RECT CUGNoteType::s_hoverRect = {0, 0, 0, 0};

CUGNoteType::CUGNoteType()
{
    m_canOverflow = 0;
}

CUGNoteType::~CUGNoteType()
{
    // The timer belongs to the note window, so it is stopped while the window handle is still
    // valid.
    if (m_noteWnd.GetSafeHwnd()) {
        if (m_timerId)
            m_noteWnd.KillTimer(m_timerId);
        m_noteWnd.DestroyWindow();
    }
}

LPCWSTR CUGNoteType::GetName()
{
    return L"Note";
}

const GUID* CUGNoteType::GetTypeId()
{
    return &kNoteTypeId;
}

void CUGNoteType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    if (!dc || !rect || !cell)
        return;
    if (!m_useThemesFixed)
        m_useThemes = cell->UseThemes() ? 1 : 0;
    // Creation waits for the first draw because the grid window must exist to be the parent.
    // Without WS_VISIBLE and with an empty rectangle, the note stays unseen until OnMouseMove
    // places it.
    if (!m_noteCreated && m_ctrl && m_ctrl->m_grid && m_ctrl->m_grid->GetSafeHwnd()) {
        const RECT empty = {0, 0, 0, 0};
        m_noteWnd.Create(WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | ES_MULTILINE, empty, m_ctrl->m_grid, UG_NOTEWND_ID);
        m_noteCreated = 1;
    }
    RECT inner = *rect;
    DrawBorder(dc, rect, &inner, cell);
    DrawText(dc, &inner, 0, col, row, cell, selected, current);
    LPCWSTR label = cell->GetLabelText();
    if (label && *label) {
        // The red mark in the top-right corner.
        CBrush red(RGB(255, 0, 0));
        // RestoreDC puts the old brush back before red is destroyed; a GDI brush must not be
        // deleted while selected into a DC.
        const int saved = dc->SaveDC();
        dc->SelectObject(&red);
        dc->SelectStockObject(NULL_PEN);
        // With inner.right 100 and inner.top 20, the triangle has corners (100, 20), (100, 26) and
        // (94, 20).
        dc->BeginPath();
        dc->MoveTo(inner.right, inner.top);
        dc->LineTo(inner.right, inner.top + 6);
        dc->LineTo(inner.right - 6, inner.top);
        dc->LineTo(inner.right, inner.top);
        dc->EndPath();
        dc->FillPath();
        dc->RestoreDC(saved);
    }
}

int CUGNoteType::OnMouseMove(int col, long row, POINT* point, UINT keyFlags)
{
    (void)keyFlags;
    if (!m_ctrl || !point || !m_noteWnd.GetSafeHwnd())
        return 0;
    RECT cellRect;
    m_ctrl->GetCellRect(col, row, &cellRect);
    const bool inside =
        point->x > cellRect.left && point->x < cellRect.right && point->y > cellRect.top && point->y < cellRect.bottom;
    if (!inside) {
        m_noteWnd.ShowWindow(SW_HIDE);
        m_noteWnd.KillTimer(m_timerId);
        return 0;
    }
    if (!m_noteWnd.IsWindowVisible()) {
        RECT note;
        // The note sits 5 pixels right of the cell and 15 above its top where there is room: a top
        // of 40 gives 25, while a top of 10 stays 10 rather than going negative.
        note.left = cellRect.right + 5;
        note.right = note.left + m_noteWidth;
        note.top = cellRect.top > 15 ? cellRect.top - 15 : cellRect.top;
        note.bottom = note.top + m_noteHeight;
        CUGCell cell;
        m_ctrl->GetCellRaw(col, row, &cell);
        LPCWSTR label = cell.GetLabelText();
        // Only raises the note above its sibling windows; MoveWindow then sets position and size.
        m_noteWnd.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_noteWnd.MoveWindow(&note, TRUE);
        m_noteWnd.SetWindowText(label ? label : L"");
        m_noteWnd.ShowWindow(SW_SHOW);
        s_hoverRect = cellRect;
        // Converted to screen coordinates because the timer callback compares it with
        // GetCursorPos.
        m_ctrl->m_grid->ClientToScreen(&s_hoverRect);
        if (m_timerId)
            m_noteWnd.KillTimer(m_timerId);
        m_timerId = m_noteWnd.SetTimer(kHoverTimerId, kHoverPollMs, &CUGNoteType::HoverTimer);
    } else if (m_timerId == 0) {
        m_noteWnd.ShowWindow(SW_HIDE);
    }
    return 0;
}

// Polls the pointer, since the grid need not get another mouse move once the pointer has left it.
// wnd is the note window and id its timer, so no object is needed to hide the one and stop the
// other.
void CALLBACK CUGNoteType::HoverTimer(HWND wnd, UINT message, UINT_PTR id, DWORD time)
{
    (void)message;
    (void)time;
    POINT cursor;
    if (!GetCursorPos(&cursor))
        return;
    // Edges included: a pointer resting on the cell's border keeps the note.
    if (cursor.x >= s_hoverRect.left && cursor.x <= s_hoverRect.right && cursor.y >= s_hoverRect.top &&
        cursor.y <= s_hoverRect.bottom)
        return;
    ShowWindow(wnd, SW_HIDE);
    KillTimer(wnd, id);
}

void CUGNoteType::OnKillFocus(int col, long row, CUGCell* cell)
{
    (void)cell;
    if (!m_timerId)
        return;
    m_noteWnd.KillTimer(m_timerId);
    m_timerId = 0;
    m_noteWnd.ShowWindow(SW_HIDE);
    if (m_ctrl)
        m_ctrl->RedrawCell(col, row);
}

int CUGNoteType::OnViewChange(int col, long row, CUGCell* cell)
{
    (void)col;
    (void)row;
    (void)cell;
    // The note was placed from the cell's old position, so it is hidden when the view changes, and
    // the whole grid is repainted.
    if (m_noteWnd.GetSafeHwnd() && m_noteWnd.IsWindowVisible()) {
        m_noteWnd.ShowWindow(SW_HIDE);
        if (m_ctrl && m_ctrl->m_grid)
            m_ctrl->m_grid->InvalidateRect(nullptr, TRUE);
    }
    return 0;
}
