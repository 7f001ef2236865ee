/*
 * Draws a cell's number as a box with a mark and an optional caption, and steps that number when
 * the user clicks the box or types a space. Painting and hit testing both take the box from
 * BoxRect, so on screen a click counts where the box is drawn. OnDraw tries the themed picture
 * first and falls back on its own pens when that fails. The mouse and keyboard handlers load the
 * shared m_cell and check it before Toggle changes it and writes it back, then notify and redraw.
 */
#include "grid/UGCheckBoxType.h"

#include "grid/UGCtrl.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0002}
const GUID kCheckBoxTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x02}};

// Vertical placement by the cell's alignment; the check box reads 0x8 as
// "top" (the cell record has no bit of its own for it).
const short kAlignTop = 0x8;

// LineTo leaves out its end pixel but moves the pen position there, so a LineTo straight after
// this call continues the stroke, as the tick in OnDraw does.
void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// An 8 x 8 one-pixel checkerboard of the button face and highlight colours.
HBRUSH MakeHatchBrush()
{
    // A packed DIB must be contiguous: header, then colour table, then the pixel rows.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
        DWORD rows[8];
    } dib = {};
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biWidth = 8;
    dib.header.biHeight = 8;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 1;
    dib.header.biCompression = BI_RGB;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    dib.colours[0] = RGBQUAD{GetBValue(face), GetGValue(face), GetRValue(face), 0};
    dib.colours[1] = RGBQUAD{GetBValue(light), GetGValue(light), GetRValue(light), 0};
    // DIB rows are padded to four bytes, so the eight pixels sit in the low byte of each DWORD,
    // the first in memory. Bits 01010101 and 10101010 alternate to give the checkerboard.
    for (int i = 0; i < 8; i++)
        dib.rows[i] = (i % 2) ? 0xAA : 0x55;
    return CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
}

}  // namespace

CUGCheckBoxType::CUGCheckBoxType()
    : m_darkPen(PS_SOLID, 1, RGB(0x3A, 0x3A, 0x3A)), m_lightPen(PS_SOLID, 1, RGB(0xE1, 0xE1, 0xE1)),
      m_facePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE))
{
    m_canTextEdit = 0;
    m_canOverflow = 0;
    m_hatchBrush = MakeHatchBrush();
}

CUGCheckBoxType::~CUGCheckBoxType()
{
    // The brush is a raw handle owned by this object, and it is null if its creation failed.
    if (m_hatchBrush)
        DeleteObject(m_hatchBrush);
}

LPCWSTR CUGCheckBoxType::GetName()
{
    return L"CheckBox";
}

const GUID* CUGCheckBoxType::GetTypeId()
{
    return &kCheckBoxTypeId;
}

// The side is the cell height less 6, capped at 12, both scaled. At scale 1 a height of 20 gives
// 14, capped to 12, with an offset of 4; a height of 16 gives 10 and 3. Without a caption the
// alignment places the box: centred in a cell from 100 to 160, a side of 12 starts at 100 + 30 - 6
// = 124. With a caption the box stays at the left and the alignment is ignored.
RECT CUGCheckBoxType::BoxRect(const RECT& cell, long options, short align, double scale, int* size)
{
    const int h = cell.bottom - cell.top;
    int s = h - (int)(6 * scale);
    if (s > (int)(12 * scale))
        s = (int)(12 * scale);
    const int offset = (h - s) / 2;
    RECT box = cell;
    if (options & UGCT_CHECKBOX_NOCAPTION) {
        if (align & UG_ALIGN_CENTER)
            box.left = cell.left + (cell.right - cell.left) / 2 - s / 2;
        else if (align & UG_ALIGN_RIGHT)
            box.left = cell.right - s - 6;
        else
            box.left = cell.left + 3;
        if (align & kAlignTop)
            box.top = cell.top + 3;
        else if (align & UG_ALIGN_BOTTOM)
            box.top = cell.bottom - s - 6;
        else
            box.top = cell.top + offset;
        box.right = box.left + s;
    } else {
        box.left = cell.left + 3;
        box.top = cell.top + offset;
        box.right = box.left + s + ((options & UGCT_CHECKBOX_CIRCLE) ? 1 : 0);
    }
    box.bottom = box.top + s;
    if (size)
        *size = s;
    return box;
}

void CUGCheckBoxType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    if (!dc || !rect || !cell)
        return;
    // A fixed setting of m_useThemes stays; otherwise each cell decides anew, since one type
    // object paints many cells.
    if (!m_useThemesFixed)
        m_useThemes = cell->UseThemes() ? 1 : 0;
    CUGGridInfo* sheet = Sheet();
    const long options = cell->GetCellTypeOptions();
    const bool highlight = selected || (current && sheet && (sheet->m_currentCellMode & 2));

    RECT inner = *rect;
    DrawBorder(dc, rect, &inner, cell);
    DrawBackground(dc, &inner, highlight ? cell->GetHighlightBackColor() : cell->GetBackColor(), row, col, cell,
                   current, selected);

    const double scale = dc->IsPrinting() ? m_drawScale : 1.0;
    int size = 0;
    const RECT box = BoxRect(*rect, options, cell->GetAlignment(), scale, &size);
    // A cell with no text property counts as unmarked.
    const int value = cell->IsPropertySet(UGCP_TEXT) ? (int)cell->GetNumber() : 0;
    const bool readOnly = cell->GetReadOnly() != FALSE;
    const bool circle =
        (options & (UGCT_CHECKBOX_SUNKEN | UGCT_CHECKBOX_RAISED)) == 0 && (options & UGCT_CHECKBOX_CIRCLE) != 0;

    bool themed = false;
    if (m_useThemes) {
        int part;
        if (value <= 0)
            part = circle ? UGTH_OPTION_OFF : UGTH_CHECK_OFF;
        else if (options & UGCT_CHECKBOX_TICK)
            part = circle ? UGTH_OPTION_TICK : UGTH_CHECK_TICK;
        else
            part = circle ? UGTH_OPTION_CROSS : UGTH_CHECK_CROSS;
        // The third state borrows the disabled look, whatever the selection.
        const int state = ((options & UGCT_CHECKBOX_DISABLED) || value > 1)
                              ? UGTH_STATE_DISABLED
                              : CUGThemeHelper::GetState(selected != 0, current != 0);
        themed = CUGThemeHelper::DrawThemeBg(dc->GetSafeHdc(), part, state, &box, nullptr);
    }

    // The third state's dot brush outlives the RestoreDC below: a brush
    // deleted while the DC still holds it is not deleted at all.
    CBrush darkBrush;
    // A box under 6 pixels, from a cell under 12 high at scale 1, gets no hand-drawn frame or
    // mark.
    if (!themed && size >= 6) {
        const int saved = dc->SaveDC();
        int L = box.left, T = box.top, R = box.right, B = box.bottom;
        RECT fill = box;
        // Each LineTo starts where the last one ended, so the order of corners matters: the dark
        // pen stops at the top right and the light pen goes on from there. The box then shrinks by
        // one pixel on each side for the inner ring.
        if (options & UGCT_CHECKBOX_SUNKEN) {
            dc->SelectObject(&m_darkPen);
            dc->MoveTo(L, B);
            dc->LineTo(L, T);
            dc->LineTo(R, T);
            dc->SelectObject(&m_lightPen);
            dc->LineTo(R, B);
            dc->LineTo(L, B);
            L++, T++, R--, B--;
            dc->SelectObject(&m_facePen);
            dc->MoveTo(L, B);
            dc->LineTo(R, B);
            dc->LineTo(R, T);
            dc->SelectStockObject(BLACK_PEN);
            dc->LineTo(L, T);
            dc->LineTo(L, B);
            L++, T++;
        } else if (options & UGCT_CHECKBOX_RAISED) {
            dc->SelectObject(&m_lightPen);
            dc->MoveTo(L, B);
            dc->LineTo(L, T);
            dc->LineTo(R, T);
            dc->SelectStockObject(BLACK_PEN);
            dc->LineTo(R, B);
            dc->LineTo(L, B);
            L++, T++, R--, B--;
            dc->SelectObject(&m_darkPen);
            dc->MoveTo(L, B);
            dc->LineTo(R, B);
            dc->LineTo(R, T);
            dc->SelectObject(&m_facePen);
            dc->LineTo(L, T);
            dc->LineTo(L, B);
            L++, T++;
        } else if (circle) {
            dc->SelectStockObject(highlight ? WHITE_PEN : BLACK_PEN);
            dc->SelectStockObject(NULL_BRUSH);
            // An arc whose start and end points are equal is drawn as a full ellipse.
            const POINT start = {R, T + (B - T) / 2};
            dc->Arc(&box, start, start);
        } else {
            dc->SelectObject(&m_darkPen);
            dc->MoveTo(L, T);
            dc->LineTo(R, T);
            dc->LineTo(R, B);
            dc->LineTo(L, B);
            dc->LineTo(L, T);
            L++, T++;
        }
        if (!circle)
            fill = RECT{L, T, R, B};
        if (value > 1 || readOnly) {
            HBRUSH brush = m_hatchBrush ? m_hatchBrush : GetSysColorBrush(COLOR_WINDOW);
            FillRect(dc->GetSafeHdc(), &fill, brush);
        }

        if (value > 0) {
            dc->SelectObject(&m_darkPen);
            // The short stroke ends at (L + 4, B - 2) and the long one goes on from there to
            // beyond the top right corner of the box. From size 10 up, further strokes thicken it.
            if (options & UGCT_CHECKBOX_TICK) {
                Line(dc, L + 2, B - 4, L + 4, B - 2);
                dc->LineTo(R + 3, T - 1);
                if (size >= 10) {
                    Line(dc, L + 2, B - 5, L + 4, B - 3);
                    dc->LineTo(R + 3, T - 2);
                    Line(dc, L + 5, B - 2, R + 4, T - 1);
                    Line(dc, L + 2, B - 6, L + 5, B - 3);
                }
            } else if (circle) {
                RECT dot = {box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
                if (value > 1) {
                    LOGPEN lp = {};
                    m_darkPen.GetObject(sizeof(lp), &lp);
                    darkBrush.CreateSolidBrush(lp.lopnColor);
                    dc->SelectObject(&darkBrush);
                } else {
                    dc->SelectStockObject(highlight ? WHITE_BRUSH : BLACK_BRUSH);
                }
                dc->SelectStockObject(NULL_PEN);
                // Ellipse leaves out the right and bottom edges; one more
                // pixel makes the dot cover the shrunk box.
                dc->Ellipse(dot.left, dot.top, dot.right + 1, dot.bottom + 1);
            } else {
                const int l = L + 1, t = T + 1, r = R - 2, b = B - 2;
                // The ends lie one pixel further along each diagonal because LineTo omits the last
                // pixel; the visible cross covers l to r and t to b.
                Line(dc, l, t, r + 1, b + 1);
                Line(dc, l, b, r + 1, t - 1);
                if (size >= 10) {
                    Line(dc, l + 1, t, r + 1, b);
                    Line(dc, l, b - 1, r, t - 1);
                    Line(dc, l, t + 1, r, b + 1);
                    Line(dc, l + 1, b, r + 1, t);
                }
            }
        }
        dc->RestoreDC(saved);
    }

    if (!(options & UGCT_CHECKBOX_NOCAPTION)) {
        RECT caption = inner;
        // The box starts 3 pixels in, so for a left edge of 100 and a size of 12 it spans 103 to
        // 115 and the caption starts at 118.
        caption.left = rect->left + size + 6;
        m_drawLabelText = 1;
        DrawText(dc, &caption, 0, col, row, cell, selected, current);
    }
}

// The value step of a click and of the space key.
int CUGCheckBoxType::Toggle(int col, long row)
{
    // m_cell must already hold this cell, loaded by the caller. Two states go 0, 1, 0; three go 0,
    // 1, 2, 0, as (2 + 1) % 3 is 0.
    const long options = m_cell.GetCellTypeOptions();
    const int states = (options & UGCT_CHECKBOX_3STATE) ? 3 : 2;
    const int value = ((int)m_cell.GetNumber() + 1) % states;
    m_cell.SetNumber(value);
    m_ctrl->SetCell(col, row, &m_cell);
    return value;
}

int CUGCheckBoxType::OnLClicked(int col, long row, int updn, RECT* rect, POINT* point)
{
    if (!m_ctrl || !rect || !point)
        return 0;
    m_cell.ResetAll();
    m_ctrl->GetCell(col, row, &m_cell);
    const long options = m_cell.GetCellTypeOptions();
    // Only the press toggles; the release comes with updn 0 and would otherwise undo it.
    if (m_cell.GetReadOnly() || (options & UGCT_CHECKBOX_DISABLED) || !updn)
        return 0;
    const RECT box = BoxRect(*rect, options, m_cell.GetAlignment(), 1.0, nullptr);
    // The box as drawn: its outline runs on its right and bottom edges too.
    if (point->x < box.left || point->x > box.right || point->y < box.top || point->y > box.bottom)
        return 0;
    // Toggle writes the new number back before the notification, so a handler that reads the cell
    // sees it.
    const int value = Toggle(col, row);
    NotifyControl(m_ID, col, row, UGCT_CHECKBOX_CHANGED, value);
    m_ctrl->RedrawCell(col, row);
    return 1;
}

int CUGCheckBoxType::OnDClicked(int col, long row, RECT* rect, POINT* point)
{
    // Windows sends the second press of a quick pair as a double click, so it counts as one more
    // press; otherwise fast clicking would lose toggles.
    return OnLClicked(col, row, 1, rect, point);
}

int CUGCheckBoxType::OnChar(int col, long row, UINT* ch)
{
    if (!m_ctrl || !ch)
        return 0;
    m_cell.ResetAll();
    m_ctrl->GetCell(col, row, &m_cell);
    if ((m_cell.GetCellTypeOptions() & UGCT_CHECKBOX_DISABLED) || *ch != L' ' || m_cell.GetReadOnly())
        return 0;
    const int value = Toggle(col, row);
    m_ctrl->RedrawCell(col, row);
    NotifyControl(m_ID, col, row, UGCT_CHECKBOX_CHANGED, value);
    return 1;
}

void CUGCheckBoxType::GetBestSize(CDC* dc, SIZE* size, CUGCell* cell)
{
    if (!dc || !size || !cell)
        return;
    if (cell->GetCellTypeOptions() & UGCT_CHECKBOX_NOCAPTION) {
        size->cx = 18;
        size->cy = 2;
        return;
    }
    CFont* font = cell->GetFont();
    if (!font && Sheet())
        font = Sheet()->m_defaultFont;
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    SIZE label = {0, 0};
    LPCWSTR text = cell->GetLabelText();
    if (cell->IsPropertySet(UGCP_TEXT) && text && *text) {
        const long options = cell->GetCellTypeOptions();
        UINT format = DT_CALCRECT | DT_NOPREFIX;
        if (options == 0 || (options & 0x1))
            format |= DT_SINGLELINE;
        if (options & 0x4)
            format |= DT_END_ELLIPSIS;
        RECT r = {0, 0, size->cx, size->cy};
        dc->DrawText(text, -1, &r, format);
        label.cx = r.right - r.left;
        label.cy = r.bottom - r.top;
    }
    // A label of 40 by 13 gives 64 by 15; 18 is also the width of a box without a caption.
    size->cx = label.cx + 6 + 18;
    size->cy = label.cy + 2;
    if (oldFont)
        dc->SelectObject(oldFont);
}
