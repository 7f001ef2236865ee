/*
 * Paints and measures one grid cell, on screen or on a printer, and gives empty or zero answers to
 * the events. Painting enters through OnDraw, which passes a printing DC on to OnPrint; both draw
 * the border first, as that yields the content rectangle, and then let DrawText lay background,
 * bitmap and text into it. Text too wide for its column runs on to the right: on screen each empty
 * cell looks left for the origin and paints its own slice. OnDrawScaled sets m_drawScale before it
 * calls OnDraw, and the bitmap, overflow and print code reads it. Most helpers accept a missing
 * control or sheet.
 */
#include "grid/UGCellType.h"

#include "grid/UGCtrl.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0001}
const GUID kNormalTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x01}};

// Options of the normal type that DrawText reads.
const long kMultiLine = 0x2;
const long kEllipsis = 0x4;
const long kShowLabel = 0x8;
const long kGreyText = 0x4000;

const COLORREF kGreyTextColor = RGB(0x8C, 0x8C, 0x8C);

// A number cell keeps no text until it is formatted, so ask for the text.
bool HasText(CUGCell* cell)
{
    LPCWSTR t = cell->GetText();
    return t && *t;
}

// LineTo leaves out its end point, so callers pass the exclusive right or bottom edge: a line from
// 0 to 10 paints pixels 0 to 9.
void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

}  // namespace

CUGCellType::CUGCellType() {}

CUGCellType::~CUGCellType() {}

LPCWSTR CUGCellType::GetName()
{
    return L"Normal Cell Type (default)";
}

const GUID* CUGCellType::GetTypeId()
{
    // Points to a constant of static lifetime, so the caller may keep the pointer and must not
    // free it.
    return &kNormalTypeId;
}

int CUGCellType::GetEditArea(RECT* rect)
{
    (void)rect;
    return 0;
}

CUGGridInfo* CUGCellType::Sheet() const
{
    // Null while no control is attached; the painting code tests for this and falls back to fixed
    // values.
    return m_ctrl ? m_ctrl->m_sheet : nullptr;
}

int CUGCellType::CanOverflow(CUGCell* cell)
{
    // Any cell type option at all, even one that has nothing to do with layout, keeps text within
    // its cell, and so does a join.
    if (!cell || cell->GetCellTypeOptions() != 0 || cell->IsPropertySet(UGCP_JOIN))
        return 0;
    // The alignment must be set on the record itself and include the left bit. DrawText also draws
    // left when no horizontal bit is set, but such a cell does not run on.
    if (!cell->IsPropertySet(UGCP_ALIGNMENT) || !(cell->GetAlignment() & UG_ALIGN_LEFT))
        return 0;
    return m_canOverflow;
}

void CUGCellType::HintRightNeighbour(int col, long row)
{
    // Only cells of the cell area run on; the neighbour is painted in the
    // same pass because the walk reaches it after this cell.
    if (!m_ctrl || !m_ctrl->m_grid || col < 0 || row < 0)
        return;
    // The range test keeps a neighbour that is already due for painting from being added twice.
    CUGRedrawHints& hints = m_ctrl->m_grid->m_drawHint;
    if (!hints.IsInRanges(col + 1, row))
        hints.AddCellRange(col + 1, row);
}

// --- painting --------------------------------------------------------------

void CUGCellType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    if (!dc || !rect || !cell)
        return;
    // With m_useThemesFixed set, m_useThemes keeps its value; otherwise it follows each cell. This
    // comes before the printing branch so that OnPrint works with the same choice.
    if (!m_useThemesFixed)
        m_useThemes = cell->UseThemes() ? 1 : 0;
    if (dc->IsPrinting()) {
        OnPrint(dc, rect, col, row, cell, selected, current);
        return;
    }
    CUGGridInfo* sheet = Sheet();
    // The caller's rectangle stays as it was: the cell area keeps it as the
    // focus rectangle.
    RECT r = *rect;
    // A cell with text only has to get its neighbour repainted, as its text may reach there. An
    // empty cell must pass CanOverflow itself before it may show text from the left.
    if (sheet && sheet->m_textOverflow && CanOverflow(cell)) {
        if (HasText(cell)) {
            HintRightNeighbour(col, row);
        } else {
            int originCol = col;
            CUGCell origin;
            const int offset = FindTextOverflow(dc, col, row, &originCol, &origin);
            if (offset != 0) {
                // The border is that of this cell, while text, font and colours come from the
                // origin. The hint then passes the repaint on by one column, so a long text is
                // followed cell by cell until a cell finds no overflow.
                DrawBorder(dc, &r, &r, cell);
                DrawText(dc, &r, offset, originCol, row, &origin, selected, current);
                HintRightNeighbour(col, row);
                return;
            }
        }
    }
    DrawBorder(dc, &r, &r, cell);
    DrawText(dc, &r, 0, col, row, cell, selected, current);
}

// Draws the frame and reports in inner what is left for the content. A theme border is tried
// first; if it is not drawn, pens draw the cell's own lines and the grid lines. With neither a
// border style nor grid lines, inner is the whole rectangle.
void CUGCellType::DrawBorder(CDC* dc, RECT* rect, RECT* inner, CUGCell* cell)
{
    if (!dc || !rect)
        return;
    // Copied first because callers pass the same rectangle as rect and inner, and the edges are
    // still needed after inner has been written.
    const RECT outer = *rect;
    if (inner)
        *inner = outer;
    const short border = cell ? cell->GetBorder() : (short)0;
    if (m_useThemes && cell && border != 0) {
        RECT content = outer;
        if (CUGThemeHelper::DrawThemeBorder(dc->GetSafeHdc(), cell->GetXPStyle(), UGTH_STATE_NORMAL, &outer, border,
                                            BF_RECT, &content)) {
            if (inner)
                *inner = content;
            return;
        }
    }
    CUGGridInfo* sheet = Sheet();
    bool gridLines = sheet && sheet->m_gridLines;
    if (!(cell && cell->IsPropertySet(UGCP_BORDERSTYLE)) && !gridLines)
        return;
    // The cell's own pen goes before the grid line pen. If both are missing, the lines use
    // whatever pen the DC holds.
    CPen* pen = (cell && cell->GetBorderPen()) ? cell->GetBorderPen() : (sheet ? sheet->m_gridLinePen : nullptr);
    // The right and bottom of a RECT lie just outside it, so the last pixels that belong to the
    // cell are one less.
    const int r = outer.right - 1;
    const int b = outer.bottom - 1;
    RECT in = outer;
    // One RestoreDC at the end undoes the pen changes of either branch.
    const int saved = dc->SaveDC();

    if (border & (UG_BDR_SUNKEN | UG_BDR_RAISED)) {
        // A 3-D frame replaces the grid lines of this cell.
        const int width = sheet && sheet->m_borderPasses > 0 ? sheet->m_borderPasses : 1;
        CPen fallbackLight, fallbackDark;
        if (!m_ctrl) {
            fallbackLight.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
            fallbackDark.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        }
        CPen* light = m_ctrl ? &m_ctrl->m_highlightPen : &fallbackLight;
        CPen* dark = m_ctrl ? &m_ctrl->m_shadowPen : &fallbackDark;
        // Sunken puts the dark pen at the top and left and the light one at the bottom and right;
        // raised swaps them. Sunken wins when both bits are set.
        CPen* topLeft = (border & UG_BDR_SUNKEN) ? dark : light;
        CPen* bottomRight = (border & UG_BDR_SUNKEN) ? light : dark;
        // Each pass lies one pixel further in. For a rectangle from 0 to 10 and a width of 2, the
        // first frame runs through pixels 0 and 9, the second through 1 and 8, and the content
        // becomes 2 to 8.
        for (int i = 0; i < width; i++) {
            dc->SelectObject(topLeft);
            dc->MoveTo(outer.left + i, b - i);
            dc->LineTo(outer.left + i, outer.top + i);
            dc->LineTo(r - i, outer.top + i);
            dc->SelectObject(bottomRight);
            // The current position survives the change of pen, so the frame goes on from the top
            // right corner without a MoveTo.
            dc->LineTo(r - i, b - i);
            dc->LineTo(outer.left + i, b - i);
        }
        in.left += width;
        in.top += width;
        in.right -= width;
        in.bottom -= width;
    } else {
        if (pen)
            dc->SelectObject(pen);
        // Left and top: one, two or three lines inward.
        const int leftLines = (border & UG_BDR_LTHICK)    ? 3
                              : (border & UG_BDR_LMEDIUM) ? 2
                              : (border & UG_BDR_LTHIN)   ? 1
                                                          : 0;
        // On each side the widest bit that is set decides, because thick is tested before medium
        // and medium before thin.
        const int topLines = (border & UG_BDR_TTHICK)    ? 3
                             : (border & UG_BDR_TMEDIUM) ? 2
                             : (border & UG_BDR_TTHIN)   ? 1
                                                         : 0;
        const int rightLines = (border & UG_BDR_RTHICK)    ? 3
                               : (border & UG_BDR_RMEDIUM) ? 2
                               : (border & UG_BDR_RTHIN)   ? 1
                                                           : 0;
        const int bottomLines = (border & UG_BDR_BTHICK)    ? 3
                                : (border & UG_BDR_BMEDIUM) ? 2
                                : (border & UG_BDR_BTHIN)   ? 1
                                                            : 0;
        for (int i = 0; i < leftLines; i++)
            Line(dc, outer.left + i, outer.top, outer.left + i, outer.bottom);
        for (int i = 0; i < topLines; i++)
            Line(dc, outer.left, outer.top + i, outer.right, outer.top + i);
        for (int i = 0; i < rightLines; i++)
            Line(dc, r - i, outer.top, r - i, outer.bottom);
        for (int i = 0; i < bottomLines; i++)
            Line(dc, outer.left, b - i, outer.right, b - i);
        in.left += leftLines;
        in.top += topLines;
        in.right -= rightLines;
        in.bottom -= bottomLines;
        // Grid lines on the right and bottom where the cell draws no line.
        if (gridLines && sheet->m_gridLinePen && (rightLines == 0 || bottomLines == 0)) {
            // Each grid line takes one pixel from the content: a cell of 50 by 20 without border
            // bits leaves 49 by 19.
            dc->SelectObject(sheet->m_gridLinePen);
            if (rightLines == 0) {
                Line(dc, r, outer.top, r, outer.bottom);
                in.right -= 1;
            }
            if (bottomLines == 0) {
                Line(dc, outer.left, b, outer.right, b);
                in.bottom -= 1;
            }
        }
    }
    dc->RestoreDC(saved);
    if (inner)
        *inner = in;
}

// Tries the theme first and fills with the plain colour if that fails. A null cell skips the
// theme, which is how DrawBitmap gets a solid strip.
void CUGCellType::DrawBackground(CDC* dc, RECT* rect, COLORREF color, long row, int col, CUGCell* cell, int current,
                                 int selected)
{
    if (!dc || !rect)
        return;
    if (m_useThemes && cell) {
        // Text running on from a cell to the left shares that cell's
        // background: the part is laid out from the origin and clipped here.
        RECT area = *rect;
        // The offset is negative: with a left edge of 100 and an offset of -80 the part is laid
        // out from 20, while rect still limits what is painted.
        if (col != -1 && row != -1 && m_overflowOffset < 0)
            area.left += m_overflowOffset;
        if (CUGThemeHelper::DrawThemeBg(dc->GetSafeHdc(), cell->GetXPStyle(),
                                        CUGThemeHelper::GetState(selected != 0, current != 0), &area, rect))
            return;
    }
    dc->FillSolidRect(rect, color);
    dc->SetBkMode(TRANSPARENT);
}

// An offset of 0 draws the cell's own text. A negative one draws text running on from the left;
// cell and col are then those of the origin, while rect is that of the cell being painted. The
// steps depend on their order: the font is selected before the text is measured, and the bitmap
// moves the start of the text.
void CUGCellType::DrawText(CDC* dc, RECT* rect, int offset, int col, long row, CUGCell* cell, int selected, int current)
{
    if (!dc || !rect || !cell)
        return;
    CUGGridInfo* sheet = Sheet();
    const long options = cell->GetCellTypeOptions();

    // The label replaces the value if either the type as a whole or this cell's options ask for
    // it.
    LPCWSTR t = (m_drawLabelText || (options & kShowLabel)) ? cell->GetLabelText() : cell->GetText();
    const CString text = t ? t : L"";

    CFont* oldFont = cell->GetFont() ? dc->SelectObject(cell->GetFont()) : nullptr;

    COLORREF textColor, backColor;
    // Grey text goes before the highlight, so a greyed cell looks the same when selected. The
    // current cell is highlighted without being selected only if the sheet's mode has bit 2.
    if (options & kGreyText) {
        textColor = kGreyTextColor;
        backColor = cell->GetBackColor();
    } else if (selected || (current && sheet && (sheet->m_currentCellMode & 2))) {
        textColor = cell->GetHighlightTextColor();
        backColor = cell->GetHighlightBackColor();
    } else {
        textColor = cell->GetTextColor();
        backColor = cell->GetBackColor();
    }
    dc->SetTextColor(textColor);

    const LONG savedLeft = rect->left;
    // DrawBackground has no parameter for the offset and reads this member instead. It is cleared
    // right after, so that the strip painted by DrawBitmap and later calls are not shifted.
    m_overflowOffset = offset;
    if (!(cell->GetXPStyle() == UGTH_PUSHBUTTON && CUGThemeHelper::IsThemeAvailable()))
        DrawBackground(dc, rect, backColor, row, col, cell, current, selected);
    m_overflowOffset = 0;

    if (CBitmap* bitmap = cell->GetBitmap()) {
        RECT area = *rect;
        // The bitmap of a running-on cell is placed from the origin's left edge, like its text.
        area.left += offset;
        const int used = DrawBitmap(dc, bitmap, &area, backColor);
        // Text of this cell starts after the bitmap; text running on from
        // the left keeps its place relative to its origin.
        if (offset == 0)
            rect->left += used;
        else
            offset += used;
    }

    const int margin = sheet ? sheet->m_textMargin : 4;
    const short align = cell->GetAlignment();
    const CSize extent = text.IsEmpty() ? CSize(0, 0) : dc->GetTextExtent(text);
    // Left is what remains when neither centre nor right is set. With a left edge of 100, a margin
    // of 4 and an offset of -80, x is 24, and the clip hides what lies before the cell. Centred
    // text of 140 in a width of 100 starts 20 pixels before the left edge.
    int x;
    if (align & UG_ALIGN_CENTER)
        x = rect->left + (rect->right - rect->left - extent.cx) / 2;
    else if (align & UG_ALIGN_RIGHT)
        x = rect->right - margin - extent.cx;
    else
        x = rect->left + margin + offset;
    int y;
    if (align & UG_ALIGN_VCENTER)
        y = rect->top + (rect->bottom - rect->top - extent.cy) / 2;
    else if (align & UG_ALIGN_BOTTOM)
        y = rect->bottom - extent.cy - 1;
    else
        y = rect->top + 1;
    // Starts the clip one pixel earlier, so that text running on also covers the border or grid
    // line beside the content.
    if (offset < 0)
        rect->left -= 1;

    if (!text.IsEmpty()) {
        const int state = CUGThemeHelper::GetState(selected != 0, current != 0);
        const int part = cell->GetXPStyle();
        // Multi-line goes before the ellipsis option. It is laid out from the top of the rectangle
        // and does not use x or y, so vertical alignment has no effect on it.
        if (options & kMultiLine) {
            RECT area = *rect;
            // Text that does not fit ends in an ellipsis: a word wider than the
            // cell, and the last whole line when more lines would follow (a
            // line that would show only in part is left out).
            UINT format = DT_NOPREFIX | DT_WORDBREAK | DT_WORD_ELLIPSIS | DT_END_ELLIPSIS | DT_EDITCONTROL;
            if (align & UG_ALIGN_CENTER) {
                format |= DT_CENTER;
            } else if (align & UG_ALIGN_RIGHT) {
                format |= DT_RIGHT;
                area.right -= margin + offset;
            }
            if ((align & UG_ALIGN_LEFT) || !(align & (UG_ALIGN_CENTER | UG_ALIGN_RIGHT)))
                area.left += margin + offset;
            if (!(m_useThemes &&
                  CUGThemeHelper::DrawThemeLabel(dc->GetSafeHdc(), part, state, text, -1, format, 0, &area)))
                dc->DrawText(text, &area, format);
        } else if (options & kEllipsis) {
            // This layout takes y but not x: the line starts 3 pixels in, whatever the horizontal
            // alignment.
            RECT area = *rect;
            area.left += 3;
            area.top = y;
            const UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
            if (!(m_useThemes &&
                  CUGThemeHelper::DrawThemeLabel(dc->GetSafeHdc(), part, state, text, -1, format, 0, &area)))
                dc->DrawText(text, &area, format);
        } else {
            RECT area = {x, y, rect->right, rect->bottom};
            // The theme call gets an area that begins at x, which would not cut off text starting
            // before the cell. Such text goes to ExtTextOut, where rect is the clip.
            const bool themed = m_useThemes && offset == 0 && x >= rect->left &&
                                CUGThemeHelper::DrawThemeLabel(dc->GetSafeHdc(), part, state, text, -1,
                                                               DT_SINGLELINE | DT_NOPREFIX, 0, &area);
            if (!themed)
                dc->ExtTextOut(x, y, ETO_CLIPPED, rect, text, nullptr);
        }
    }
    // Undoes both the shift for the bitmap and the one-pixel widening, so the caller gets its
    // rectangle back unchanged.
    rect->left = savedLeft;
    if (oldFont)
        dc->SelectObject(oldFont);
}

// Returns the width taken up, with the margin on both sides, by which DrawText moves the text. The
// result is 0 if the bitmap cannot be read or drawn.
int CUGCellType::DrawBitmap(CDC* dc, CBitmap* bitmap, RECT* rect, COLORREF back)
{
    if (!dc || !bitmap || !rect || !bitmap->GetSafeHandle())
        return 0;
    BITMAP bm = {};
    if (!bitmap->GetBitmap(&bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return 0;
    const bool printing = dc->IsPrinting() != FALSE;
    const int m = printing ? (int)(2 * m_drawScale) : 2;
    int width = bm.bmWidth;
    int height = bm.bmHeight;
    if (printing) {
        width = (int)(width * m_drawScale);
        height = (int)(height * m_drawScale);
    }
    const int cellHeight = rect->bottom - rect->top;
    bool scaled = false;
    if (height > cellHeight - 2 * m) {
        // Shrunk to the cell less 4 pixels, in whole percent, keeping its shape.
        const int target = cellHeight - 4 > 0 ? cellHeight - 4 : 0;
        // Whole percent rounds down, so the image never exceeds the target: a 30 by 30 bitmap in a
        // cell 24 high has a target of 20, gets 66 percent and becomes 19 by 19.
        const int percent = height > 0 ? target * 100 / height : 0;
        width = width * percent / 100;
        height = height * percent / 100;
        scaled = true;
    }
    // If the width is cut here, the plain copy drops the right part of the image, while the
    // stretched and printed ones squeeze the whole image into the width.
    const int maxWidth = rect->right - rect->left - 2 * m;
    if (width > maxWidth)
        width = maxWidth > 0 ? maxWidth : 0;
    if (!CUGThemeHelper::IsThemeAvailable()) {
        RECT strip = *rect;
        strip.right = rect->left + 2 * m + width;
        if (strip.right > rect->right)
            strip.right = rect->right;
        DrawBackground(dc, &strip, back, -1, -1, nullptr, 0, 0);
    }
    // Nothing is left to draw, but the margins still count, so the text keeps its distance.
    if (width <= 0 || height <= 0)
        return 2 * m + (width > 0 ? width : 0);

    // A bitmap in the screen's format may not suit a printer DC, so its pixels are sent as a
    // device-independent bitmap.
    if (printing) {
        HGLOBAL dib = CreateDIBFromBitmap(bitmap, nullptr);
        if (!dib)
            return 0;
        if (BITMAPINFO* info = static_cast<BITMAPINFO*>(GlobalLock(dib))) {
            const BITMAPINFOHEADER& h = info->bmiHeader;
            const int colours = h.biBitCount <= 8 ? (1 << h.biBitCount) : 0;
            // The pixels follow the header and the colour table, as CreateDIBFromBitmap lays them
            // out. At 8 bits that is 40 + 256 * 4 = 1064 bytes in; at 24 bits there is no table
            // and they start at 40.
            const BYTE* bits = reinterpret_cast<const BYTE*>(info) + h.biSize + colours * sizeof(RGBQUAD);
            const int top = rect->top + (cellHeight - height) / 2;
            StretchDIBits(dc->GetSafeHdc(), rect->left + m, top, width, height, 0, 0, h.biWidth, h.biHeight, bits, info,
                          DIB_RGB_COLORS, SRCCOPY);
            GlobalUnlock(dib);
        }
        // The block belongs to this method and is freed even if it could not be locked.
        GlobalFree(dib);
        return 2 * m + width;
    }

    CDC memDC;
    if (!memDC.CreateCompatibleDC(dc))
        return 0;
    CBitmap* old = memDC.SelectObject(bitmap);
    if (scaled)
        dc->StretchBlt(rect->left + m, rect->top + m, width, height, &memDC, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    else
        dc->BitBlt(rect->left + m, rect->top + (cellHeight - height) / 2, width, height, &memDC, 0, 0, SRCCOPY);
    // A bitmap can be selected into only one DC at a time, so it is taken out before memDC goes
    // away and can be drawn again.
    memDC.SelectObject(old);
    return 2 * m + width;
}

// Finds the text that runs into an empty cell and returns the distance to its origin as a negative
// number, or 0 if none reaches it. originCol is written only on success, but origin may already be
// overwritten when 0 is returned.
int CUGCellType::FindTextOverflow(CDC* dc, int col, long row, int* originCol, CUGCell* origin)
{
    CUGGridInfo* sheet = Sheet();
    if (!dc || !sheet || !m_ctrl || !origin || !sheet->m_textOverflow || col <= 0)
        return 0;
    // The nearest cell to the left that holds text.
    int c = -1;
    CUGCell raw;
    for (int k = col - 1; k >= 0; k--) {
        m_ctrl->GetCellRaw(k, row, &raw);
        if (HasText(&raw)) {
            c = k;
            break;
        }
    }
    if (c < 0)
        return 0;
    m_ctrl->GetCell(c, row, origin);
    CUGCellType* type = m_ctrl->GetCellTypeByIndex(origin->GetCellType());
    // The size goes in as the column width and row height and comes back as what the content
    // needs. The origin's own type is asked, since it may measure differently.
    SIZE wanted = {m_ctrl->GetColWidth(c), m_ctrl->GetRowHeight(row)};
    type->GetBestSize(dc, &wanted, origin);
    if (wanted.cx <= m_ctrl->GetColWidth(c) || !type->CanOverflow(origin))
        return 0;
    // Adds up the widths from the origin to this cell. With columns of 50 and a wanted width of
    // 120, column 2 after origin 0 gets 100 and is reached; column 3 gets 150 and is not.
    long sum = 0;
    for (int k = c; k < col; k++) {
        sum += m_ctrl->GetColWidth(k);
        if (sum > wanted.cx)
            return 0;
    }
    if (originCol)
        *originCol = c;
    // Off the printer the offset is in plain column pixels. A printing DC keeps the scale set
    // earlier, so a sum of 100 at scale 2 gives -200.
    if (!dc->IsPrinting())
        m_drawScale = 1.0;
    return -(int)(sum * m_drawScale);
}

// On entry size must hold the available size, as its height sets the width of the bitmap; on
// return it holds the wanted size. Null arguments leave it untouched.
void CUGCellType::GetBestSize(CDC* dc, SIZE* size, CUGCell* cell)
{
    if (!dc || !size || !cell)
        return;
    CFont* font = cell->GetFont();
    if (!font && Sheet())
        font = Sheet()->m_defaultFont;
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;

    int bitmapWidth = 0;
    if (CBitmap* bitmap = cell->GetBitmap()) {
        BITMAP bm = {};
        // The width the bitmap has at row height with its shape kept: 64 by 32 in a row of 16
        // gives 32. The product is taken in 64 bits so that it cannot overflow.
        if (bitmap->GetBitmap(&bm) && bm.bmHeight > 0)
            bitmapWidth = (int)((long long)bm.bmWidth * size->cy / bm.bmHeight);
    }
    SIZE text = {0, 0};
    LPCWSTR t = cell->GetText();
    if (t && *t) {
        const long options = cell->GetCellTypeOptions();
        // DT_CALCRECT draws nothing and only fits r to the text. Without DT_SINGLELINE, line
        // breaks in the text add to the height.
        UINT format = DT_CALCRECT | DT_NOPREFIX;
        if (options == 0 || (options & 0x1))
            format |= DT_SINGLELINE;
        if (options & kEllipsis)
            format |= DT_END_ELLIPSIS;
        RECT r = {0, 0, size->cx, size->cy};
        dc->DrawText(t, -1, &r, format);
        text.cx = r.right - r.left;
        text.cy = r.bottom - r.top;
    }
    // Adds 6 pixels of width and 2 of height around the content, so an empty cell gives 6 by 2.
    // The height follows the text alone, not the bitmap.
    size->cx = bitmapWidth + text.cx + 6;
    size->cy = text.cy + 2;
    if (oldFont)
        dc->SelectObject(oldFont);
}

// --- printing and scaled drawing -------------------------------------------------

void CUGCellType::OnDrawScaled(CDC* dc, RECT* rect, int col, long row, CUGCell* cell)
{
    CUGGridInfo* sheet = Sheet();
    if (!dc || !rect || !cell || !sheet || !m_ctrl)
        return;
    int rowHeight;
    // Heading rows count downward from -1: row -1 is index 0, row -2 is index 1. A row beyond the
    // list gets height 0 and so scale 1.
    if (row < 0) {
        const long index = -row - 1;
        rowHeight = index < (long)sheet->m_topHdgHeights.size() ? sheet->m_topHdgHeights[(size_t)index] : 0;
    } else {
        rowHeight = m_ctrl->GetRowHeight(row);
    }
    // The corner cell spans the heading rows, which are all taken to be as high as this one.
    if (col < 0 && row < 0)
        rowHeight *= sheet->m_numberTopHdgRows;
    if (cell->IsPropertySet(UGCP_JOIN)) {
        int isOrigin = 0, colOffset = 0;
        long rowOffset = 0;
        cell->GetJoinInfo(&isOrigin, &colOffset, &rowOffset);
        // A row offset of 2 means three rows, again all counted at the height of this one.
        rowHeight *= (int)(rowOffset + 1);
    }
    // A rectangle 200 high for a row of 20 gives a scale of 10, and a font height of -12 then
    // becomes -120. A row height of 0 gives 1, which avoids the division.
    const double scale = rowHeight > 0 ? (double)(rect->bottom - rect->top) / rowHeight : 1.0;
    m_drawScale = scale;
    CFont* font = cell->GetFont() ? cell->GetFont() : sheet->m_defaultFont;
    LOGFONTW lf = {};
    if (!font || !font->GetLogFont(&lf))
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    lf.lfHeight = (LONG)(lf.lfHeight * scale);
    CFont scaled;
    scaled.CreateFontIndirect(&lf);
    // The scaled font is set on a copy, so the caller's cell keeps its own font.
    CUGCell copy = *cell;
    copy.SetFont(&scaled);
    OnDraw(dc, rect, col, row, &copy, 0, 0);
    RECT inner;
    // Drawn a second time so that the border lies on top of the content; the content rectangle it
    // reports is not used.
    DrawBorder(dc, rect, &inner, &copy);
}

// Prints a text in one piece instead of in slices: the cell with text widens its rectangle to the
// right, and the empty cells it covers return without drawing even a border.
void CUGCellType::OnPrint(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    CUGGridInfo* sheet = Sheet();
    if (!dc || !rect || !cell || !sheet || !m_ctrl)
        return;
    RECT r = *rect;
    if (sheet->m_textOverflow && CanOverflow(cell)) {
        if (!HasText(cell)) {
            // The text of a cell to the left covers this one already.
            int originCol = col;
            CUGCell origin;
            if (FindTextOverflow(dc, col, row, &originCol, &origin) != 0)
                return;
        } else {
            // Widened over the empty cells that the text needs.
            const int margin = sheet->m_textMargin;
            const CSize extent = dc->GetTextExtent(cell->GetText());
            const long needed = (long)((extent.cx + margin) * m_drawScale);
            long width = r.right - r.left;
            // Stops at the first cell with text, at the last column or once the text fits. At
            // scale 1, a width of 50 and a need of 120 take in two more columns of 50 and end at
            // 150.
            for (int c = col + 1; c < sheet->m_numberCols && width < needed; c++) {
                CUGCell next;
                m_ctrl->GetCellRaw(c, row, &next);
                if (HasText(&next))
                    break;
                width += (long)(m_ctrl->GetColWidth(c) * m_drawScale);
            }
            r.right = r.left + width;
        }
    }
    DrawBorder(dc, &r, &r, cell);
    DrawText(dc, &r, 0, col, row, cell, selected, current);
}

// Returns a movable global block holding header, colour table and pixels, or null on failure. The
// caller owns it and must release it with GlobalFree.
HGLOBAL CUGCellType::CreateDIBFromBitmap(CBitmap* bitmap, CPalette* palette)
{
    if (!bitmap || !bitmap->GetSafeHandle())
        return nullptr;
    BITMAP bm = {};
    if (!bitmap->GetBitmap(&bm))
        return nullptr;
    // The depth is rounded up to 1, 4, 8 or 24 bits, so bitmaps of 16 and 32 bits both come out as
    // 24.
    int bits = bm.bmPlanes * bm.bmBitsPixel;
    if (bits <= 1)
        bits = 1;
    else if (bits <= 4)
        bits = 4;
    else if (bits <= 8)
        bits = 8;
    else
        bits = 24;
    const int colours = bits <= 8 ? (1 << bits) : 0;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = bm.bmWidth;
    header.biHeight = bm.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = (WORD)bits;
    header.biCompression = BI_RGB;
    const SIZE_T tableSize = (SIZE_T)colours * sizeof(RGBQUAD);

    HDC screen = GetDC(nullptr);
    HPALETTE pal = palette && palette->GetSafeHandle() ? (HPALETTE)palette->GetSafeHandle()
                                                       : (HPALETTE)GetStockObject(DEFAULT_PALETTE);
    // The palette has to be in the DC before GetDIBits translates the colours; the old one is put
    // back before the DC is released.
    HPALETTE oldPal = SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);

    // The image size as the system reports it, or computed when it does not.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, header.biSize + tableSize);
    HGLOBAL result = nullptr;
    if (block) {
        BITMAPINFO* info = static_cast<BITMAPINFO*>(GlobalLock(block));
        info->bmiHeader = header;
        // With no pixel buffer, GetDIBits only fills in the header, including the image size.
        GetDIBits(screen, (HBITMAP)bitmap->GetSafeHandle(), 0, (UINT)bm.bmHeight, nullptr, info, DIB_RGB_COLORS);
        DWORD imageSize = info->bmiHeader.biSizeImage;
        // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, which round up to 32
        // bytes, so 5 rows take 160.
        if (imageSize == 0)
            imageSize = (DWORD)(((bm.bmWidth * bits + 31) / 32) * 4 * bm.bmHeight);
        info->bmiHeader.biSizeImage = imageSize;
        // Kept in a local because the block is unlocked and may move when it grows.
        const BITMAPINFOHEADER filled = info->bmiHeader;
        GlobalUnlock(block);
        // If growing fails, the old block stays allocated and block still refers to it, so it is
        // freed below.
        HGLOBAL grown = GlobalReAlloc(block, header.biSize + tableSize + imageSize, GMEM_MOVEABLE);
        if (grown) {
            block = grown;
            info = static_cast<BITMAPINFO*>(GlobalLock(block));
            info->bmiHeader = filled;
            BYTE* pixels = reinterpret_cast<BYTE*>(info) + header.biSize + tableSize;
            const int lines =
                GetDIBits(screen, (HBITMAP)bitmap->GetSafeHandle(), 0, (UINT)bm.bmHeight, pixels, info, DIB_RGB_COLORS);
            GlobalUnlock(block);
            // No lines copied counts as failure: result stays null and the block is freed.
            if (lines > 0)
                result = block;
        }
        if (!result)
            GlobalFree(block);
    }
    SelectPalette(screen, oldPal, FALSE);
    ReleaseDC(nullptr, screen);
    return result;
}

// --- events: the normal type ignores them ---------------------------------------

int CUGCellType::OnLClicked(int, long, int, RECT*, POINT*)
{
    return 0;
}
int CUGCellType::OnRClicked(int, long, int, RECT*, POINT*)
{
    return 0;
}
int CUGCellType::OnDClicked(int, long, RECT*, POINT*)
{
    return 0;
}
int CUGCellType::OnKeyDown(int, long, UINT*)
{
    return 0;
}
int CUGCellType::OnKeyUp(int, long, UINT*)
{
    return 0;
}
int CUGCellType::OnChar(int, long, UINT*)
{
    return 0;
}
int CUGCellType::OnMouseMove(int, long, POINT*, UINT)
{
    return 0;
}
int CUGCellType::OnDrawFocusRect(CDC*, RECT*, int, long)
{
    return 0;
}
void CUGCellType::OnSetFocus(int, long, CUGCell*) {}
void CUGCellType::OnKillFocus(int, long, CUGCell*) {}
void CUGCellType::OnColSized(int, long, int*) {}
void CUGCellType::OnColSizing(int, long, int*) {}
void CUGCellType::OnRowSized(int, long, int*) {}
void CUGCellType::OnRowSizing(int, long, int*) {}
int CUGCellType::OnViewChange(int, long, CUGCell*)
{
    return 0;
}
int CUGCellType::OnSysColorChange()
{
    return 0;
}
int CUGCellType::OnCellTypeMessage(LPARAM)
{
    return 0;
}

// Hands an event of this type to the control and returns the control's answer, or 0 when no
// control is attached.
int CUGCellType::NotifyControl(int typeId, int col, long row, long msg, LPARAM param)
{
    return m_ctrl ? m_ctrl->OnCellTypeEvent(typeId, col, row, msg, param) : 0;
}
