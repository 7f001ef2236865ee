/*
 * Draws a cell with a three-dot push button at its right edge and tracks the mouse on it. A press
 * on the button stores the cell and the button area; moves with the left button held then let it
 * up or push it down as the pointer leaves or returns, and a release sends the click notice only
 * while it is down. The text and the editor both give up room for the button.
 */
#include "grid/UGEllipsisType.h"

#include "grid/UGCtrl.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0007}
const GUID kEllipsisTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x07}};
}  // namespace

CUGEllipsisType::CUGEllipsisType()
    : m_btnWidth(GetSystemMetrics(SM_CXVSCROLL)), m_facePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE)),
      m_faceBrush(GetSysColor(COLOR_BTNFACE))
{
    m_canOverflow = 0;
}

CUGEllipsisType::~CUGEllipsisType() {}

LPCWSTR CUGEllipsisType::GetName()
{
    return L"Ellipsis Text";
}

const GUID* CUGEllipsisType::GetTypeId()
{
    return &kEllipsisTypeId;
}

int CUGEllipsisType::GetEditArea(RECT* rect)
{
    // With a 17 pixel button, a right edge of 200 becomes 182: the button and one pixel between.
    if (rect)
        rect->right -= m_btnWidth + 1;
    return 0;
}

void CUGEllipsisType::GetBestSize(CDC* dc, SIZE* size, CUGCell* cell)
{
    CUGCellType::GetBestSize(dc, size, cell);
    // A button shown just for the current cell adds nothing to the width.
    if (size && cell && !(cell->GetCellTypeOptions() & UGCT_BUTTON_ONCURRENT))
        size->cx += m_btnWidth;
}

void CUGEllipsisType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    if (!dc || !rect || !cell)
        return;
    if (!m_useThemesFixed)
        m_useThemes = cell->UseThemes() ? 1 : 0;
    if ((cell->GetCellTypeOptions() & UGCT_BUTTON_ONCURRENT) && !current) {
        CUGCellType::OnDraw(dc, rect, col, row, cell, selected, current);
        return;
    }
    const double s = dc->IsPrinting() ? m_drawScale : 1.0;
    const int buttonWidth = (int)(s * m_btnWidth);
    RECT inner = *rect;
    DrawBorder(dc, rect, &inner, cell);
    RECT button = inner;
    button.left = button.right - buttonWidth;
    if (dc->IsPrinting())
        InflateRect(&button, -(int)s, -(int)s);

    const bool pressed = m_btnDown && current;
    // A copy, so the raised or sunken border is not written into the caller's cell.
    CUGCell frame = *cell;
    frame.SetBorder(pressed ? UG_BDR_SUNKEN : UG_BDR_RAISED);
    RECT face = button;
    const BYTE themesWas = m_useThemes;
    // The flag is off for this one DrawBorder call and has to be restored, because the theme test
    // below reads it.
    m_useThemes = 0;
    DrawBorder(dc, &button, &face, &frame);
    m_useThemes = themesWas;

    bool themed = false;
    if (m_useThemes && CUGThemeHelper::IsThemeAvailable()) {
        const int state = pressed ? UGTH_STATE_PRESSED : CUGThemeHelper::GetState(selected != 0, current != 0);
        themed = CUGThemeHelper::DrawThemeBg(dc->GetSafeHdc(), UGTH_PUSHBUTTON, state, &button, nullptr);
        if (themed)
            CUGThemeHelper::DrawThemeLabel(dc->GetSafeHdc(), UGTH_PUSHBUTTON, state, L"...", 3,
                                           DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, &button);
    }
    if (!themed) {
        dc->SetBkColor(GetSysColor(COLOR_BTNFACE));
        dc->FillRect(&face, &m_faceBrush);
        const int saved = dc->SaveDC();
        dc->SelectObject(&m_facePen);
        dc->MoveTo(button.left - 1, button.top);
        dc->LineTo(button.left - 1, button.bottom);
        dc->SelectStockObject(BLACK_PEN);
        const int y = button.top + ((button.bottom - button.top) / 4) * 3;
        // At scale 1 and a width of 17 the dots stand 5, 8 and 11 pixels from the left of the
        // button; 7 is the width of the three together.
        const int x0 = button.left + (buttonWidth - (int)(7 * s)) / 2;
        const int dots[3] = {x0, x0 + (int)(3 * s), x0 + (int)(6 * s)};
        for (int x : dots) {
            dc->MoveTo(x, y);
            dc->LineTo(x, y + (int)(2 * s));
        }
        dc->RestoreDC(saved);
    }

    RECT text = inner;
    text.right -= buttonWidth + (int)s;
    DrawText(dc, &text, 0, col, row, cell, selected, current);
}

int CUGEllipsisType::OnLClicked(int col, long row, int updn, RECT* rect, POINT* point)
{
    if (!m_ctrl || !rect || !point)
        return 0;
    if (updn) {
        if (point->x > rect->right - m_btnWidth) {
            m_btnRect = *rect;
            m_btnRect.left = rect->right - m_btnWidth;
            m_btnCol = col;
            m_btnRow = row;
            m_btnDown = 1;
            m_ctrl->RedrawCell(col, row);
            // The result 1 makes CUGGrid::ClickCell have later moves of this press sent here, even
            // from outside the cell.
            return 1;
        }
        // Without a column, OnMouseMove cannot push the button when a press that began on the text
        // is dragged over it.
        m_btnCol = -1;
        m_btnRow = -1;
        return 0;
    }
    // OnMouseMove clears m_btnDown when the pointer leaves the button, so letting go elsewhere
    // sends no notice.
    if (m_btnDown) {
        NotifyControl(m_ID, col, row, UGCT_ELLIPSIS_CLICK, 0);
        m_btnDown = 0;
        m_btnCol = -1;
        m_btnRow = -1;
        m_ctrl->RedrawCell(col, row);
        return 1;
    }
    return 0;
}

int CUGEllipsisType::OnDClicked(int, long, RECT*, POINT*)
{
    // Handled without action; the grid passes the 1 on to OnCellDClicked.
    return 1;
}

int CUGEllipsisType::OnMouseMove(int col, long row, POINT* point, UINT keyFlags)
{
    (void)col;
    (void)row;
    if (!(keyFlags & MK_LBUTTON) || !point || !m_ctrl)
        return 0;
    const bool inside = point->x >= m_btnRect.left && point->x <= m_btnRect.right && point->y >= m_btnRect.top &&
                        point->y <= m_btnRect.bottom;
    if (inside) {
        if (!m_btnDown && m_btnCol >= 0) {
            m_btnDown = 1;
            m_ctrl->RedrawCell(m_btnCol, m_btnRow);
        }
        return 1;
    }
    if (m_btnDown) {
        m_btnDown = 0;
        if (m_btnCol >= 0)
            m_ctrl->RedrawCell(m_btnCol, m_btnRow);
    }
    return 0;
}
