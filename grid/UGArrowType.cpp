/*
 * Paints one of four arrow glyphs in the middle of a grid cell and suggests a width for such a
 * cell. OnDraw draws the border and background first, then GlyphOf turns the cell's option bits
 * into a glyph. Printing goes through DrawTriangle, which scales, while the screen uses DrawArrow
 * with fixed pixel sizes. Both take a centre point and a direction of 1 or -1, so one routine
 * serves left and right.
 */
#include "grid/UGArrowType.h"

#include "grid/UGCtrl.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0003}
const GUID kArrowTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x03}};

enum Glyph { kNone, kRight, kLeft, kTwoRight, kTwoLeft };

// The glyph of the options, tested in this order.
Glyph GlyphOf(long options)
{
    // The first match wins: 0x30 has both the right and left bits and gives kRight. A nonzero
    // value with none of the four bits, such as 0x01, ends at kNone and draws no glyph.
    if (options == 0 || (options & UGCT_ARROW_RIGHT))
        return kRight;
    if (options & UGCT_ARROW_LEFT)
        return kLeft;
    if (options & UGCT_ARROW_TWORIGHT)
        return kTwoRight;
    if (options & UGCT_ARROW_TWOLEFT)
        return kTwoLeft;
    return kNone;
}

// One arrow: a bar and a head, pointing right (dir 1) or left (dir -1)
// around (cx, cy).
void DrawArrow(CDC* dc, int cx, int cy, int dir)
{
    // LineTo leaves out its end pixel, so this bar covers cy - 3 to cy + 3. The head's strokes
    // then fill five pixels at cx, three at cx + dir and one at cx + 2 * dir.
    dc->MoveTo(cx - dir, cy - 3);
    dc->LineTo(cx - dir, cy + 4);
    dc->MoveTo(cx, cy - 2);
    dc->LineTo(cx, cy + 2);
    dc->LineTo(cx + 2 * dir, cy);
    dc->LineTo(cx + dir, cy - 1);
    dc->LineTo(cx + dir, cy + 1);
}

// The printer form: a filled triangle w wide and h high.
void DrawTriangle(CDC* dc, int cx, int cy, int dir, int w, int h)
{
    // With w 4, h 7 and dir 1 the base is at cx - 2, the tip at cx + 2, and the height runs from
    // cy - 3 to cy + 3. A dir of -1 swaps base and tip.
    const POINT points[3] = {{cx - dir * w / 2, cy - h / 2}, {cx - dir * w / 2, cy + h / 2}, {cx + dir * w / 2, cy}};
    dc->Polygon(points, 3);
}

}  // namespace

CUGArrowType::CUGArrowType()
{
    m_canTextEdit = 0;
}

CUGArrowType::~CUGArrowType() {}

LPCWSTR CUGArrowType::GetName()
{
    return L"Side Arrows";
}

const GUID* CUGArrowType::GetTypeId()
{
    return &kArrowTypeId;
}

void CUGArrowType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    if (!dc || !rect || !cell)
        return;
    if (!m_useThemesFixed)
        m_useThemes = cell->UseThemes() ? 1 : 0;
    CUGGridInfo* sheet = Sheet();
    RECT inner = *rect;
    DrawBorder(dc, rect, &inner, cell);
    // Being the current cell is enough for highlighting only when a grid is attached and bit 2 of
    // its mode is set.
    const bool highlight = selected || (current && sheet && (sheet->m_currentCellMode & 2));
    const COLORREF text = highlight ? cell->GetHighlightTextColor() : cell->GetTextColor();
    DrawBackground(dc, &inner, highlight ? cell->GetHighlightBackColor() : cell->GetBackColor(), row, col, cell,
                   current, selected);
    if (rect->right - rect->left < 4)
        return;
    // A cell without options gets the single right arrow.
    const long options = cell->IsPropertySet(UGCP_CELLTYPEOPTIONS) ? cell->GetCellTypeOptions() : UGCT_ARROW_RIGHT;
    const Glyph glyph = GlyphOf(options);
    if (glyph == kNone)
        return;
    const int cx = inner.left + (inner.right - inner.left) / 2;
    const int cy = inner.top + (inner.bottom - inner.top) / 2;
    const int saved = dc->SaveDC();
    if (dc->IsPrinting()) {
        dc->SelectStockObject(BLACK_PEN);
        dc->SelectStockObject(BLACK_BRUSH);
        // The casts truncate: a scale of 2.5 gives w 10 and h 17.
        const int w = (int)(4 * m_drawScale), h = (int)(7 * m_drawScale);
        switch (glyph) {
        case kRight: DrawTriangle(dc, cx, cy, 1, w, h); break;
        case kLeft: DrawTriangle(dc, cx, cy, -1, w, h); break;
        case kTwoRight:
            // Shifting by half a width makes the pair meet at cx: with w 10 they span cx - 10 to
            // cx and cx to cx + 10.
            DrawTriangle(dc, cx - w / 2, cy, 1, w, h);
            DrawTriangle(dc, cx + w / 2, cy, 1, w, h);
            break;
        case kTwoLeft:
            DrawTriangle(dc, cx - w / 2, cy, -1, w, h);
            DrawTriangle(dc, cx + w / 2, cy, -1, w, h);
            break;
        default: break;
        }
    } else {
        CPen pen(PS_SOLID, 1, text);
        dc->SelectObject(&pen);
        switch (glyph) {
        case kRight: DrawArrow(dc, cx, cy, 1); break;
        case kLeft: DrawArrow(dc, cx, cy, -1); break;
        case kTwoRight:
            DrawArrow(dc, cx + 3, cy, 1);
            DrawArrow(dc, cx - 3, cy, 1);
            break;
        case kTwoLeft:
            DrawArrow(dc, cx + 3, cy, -1);
            DrawArrow(dc, cx - 3, cy, -1);
            break;
        default: break;
        }
    }
    dc->RestoreDC(saved);
}

void CUGArrowType::GetBestSize(CDC* dc, SIZE* size, CUGCell* cell)
{
    (void)dc;
    // Only the width is written below; size->cy keeps the caller's value.
    if (!size || !cell)
        return;
    const long options = cell->GetCellTypeOptions();
    size->cx = (options == UGCT_ARROW_TWORIGHT || options == UGCT_ARROW_TWOLEFT) ? 14 : 10;
}
