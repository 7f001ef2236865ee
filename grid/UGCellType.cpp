#include "grid/UGCellType.h"

#include "grid/UGCtrl.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0001}
const GUID kNormalTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x01}};
}  // namespace

CUGCellType::CUGCellType() {}

CUGCellType::~CUGCellType() {}

LPCWSTR CUGCellType::GetName()
{
    return L"Normal Cell Type (default)";
}

const GUID* CUGCellType::GetTypeId()
{
    return &kNormalTypeId;
}

int CUGCellType::GetEditArea(RECT* rect)
{
    (void)rect;
    return 0;
}

int CUGCellType::CanOverflow(CUGCell* cell)
{
    if (!cell || cell->GetCellTypeOptions() != 0 || cell->IsPropertySet(UGCP_JOIN))
        return 0;
    if (!cell->IsPropertySet(UGCP_ALIGNMENT) || !(cell->GetAlignment() & UG_ALIGN_LEFT))
        return 0;
    return m_canOverflow;
}

// Classic drawing only: background, grid lines and single-line text. The
// border styles, bitmaps, text overflow, options and visual styles are the
// painting layer's work.
void CUGCellType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    if (!dc || !rect || !cell)
        return;
    if (!m_useThemesFixed)
        m_useThemes = cell->UseThemes() ? 1 : 0;
    RECT inner = *rect;
    DrawBorder(dc, rect, &inner, cell);
    DrawText(dc, &inner, 0, col, row, cell, selected, current);
}

void CUGCellType::OnPrint(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    OnDraw(dc, rect, col, row, cell, selected, current);
}

void CUGCellType::OnDrawScaled(CDC* dc, RECT* rect, int col, long row, CUGCell* cell)
{
    OnDraw(dc, rect, col, row, cell, 0, 0);
}

void CUGCellType::DrawBorder(CDC* dc, RECT* rect, RECT* inner, CUGCell* cell)
{
    if (!dc || !rect)
        return;
    if (inner)
        *inner = *rect;
    CUGGridInfo* sheet = m_ctrl ? m_ctrl->m_sheet : nullptr;
    if (!sheet || !sheet->m_gridLines || !cell)
        return;
    CPen* pen = cell->GetBorderPen() ? cell->GetBorderPen() : sheet->m_gridLinePen;
    CPen* old = dc->SelectObject(pen);
    dc->MoveTo(rect->right - 1, rect->top);
    dc->LineTo(rect->right - 1, rect->bottom - 1);
    dc->LineTo(rect->left - 1, rect->bottom - 1);
    if (old)
        dc->SelectObject(old);
    if (inner) {
        inner->right -= 1;
        inner->bottom -= 1;
    }
}

void CUGCellType::DrawBackground(CDC* dc, RECT* rect, COLORREF color, long row, int col,
                                 CUGCell* cell, int current, int selected)
{
    (void)row;
    (void)col;
    (void)cell;
    (void)current;
    (void)selected;
    if (!dc || !rect)
        return;
    CBrush brush(color);
    dc->FillRect(rect, &brush);
    dc->SetBkMode(TRANSPARENT);
}

void CUGCellType::DrawText(CDC* dc, RECT* rect, int offset, int col, long row, CUGCell* cell,
                           int selected, int current)
{
    if (!dc || !rect || !cell)
        return;
    CUGGridInfo* sheet = m_ctrl ? m_ctrl->m_sheet : nullptr;
    const bool highlight = selected || (current && sheet && (sheet->m_currentCellMode & 2));
    const COLORREF back = highlight ? cell->GetHighlightBackColor() : cell->GetBackColor();
    dc->SetTextColor(highlight ? cell->GetHighlightTextColor() : cell->GetTextColor());
    DrawBackground(dc, rect, back, row, col, cell, current, selected);
    LPCWSTR text = (m_drawLabelText || (cell->GetCellTypeOptions() & 0x8)) ? cell->GetLabelText()
                                                                           : cell->GetText();
    if (!text || !*text)
        return;
    CFont* oldFont = cell->GetFont() ? dc->SelectObject(cell->GetFont()) : nullptr;
    const int margin = sheet ? sheet->m_textMargin : 4;
    dc->ExtTextOut(rect->left + margin + offset, rect->top + 1, ETO_CLIPPED, rect, text,
                   (UINT)lstrlenW(text), nullptr);
    if (oldFont)
        dc->SelectObject(oldFont);
}

int CUGCellType::DrawBitmap(CDC* dc, CBitmap* bitmap, RECT* rect, COLORREF back)
{
    (void)dc;
    (void)bitmap;
    (void)rect;
    (void)back;
    return 0;
}

int CUGCellType::FindTextOverflow(CDC* dc, int col, long row, int* originCol, CUGCell* origin)
{
    (void)dc;
    (void)col;
    (void)row;
    (void)originCol;
    (void)origin;
    return 0;
}

void CUGCellType::GetBestSize(CDC* dc, SIZE* size, CUGCell* cell)
{
    if (!dc || !size || !cell)
        return;
    CFont* font = cell->GetFont();
    if (!font && m_ctrl && m_ctrl->m_sheet)
        font = m_ctrl->m_sheet->m_defaultFont;
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;

    int bitmapWidth = 0;
    if (CBitmap* bitmap = cell->GetBitmap()) {
        BITMAP bm = {};
        if (bitmap->GetBitmap(&bm) && bm.bmHeight > 0)
            bitmapWidth = (int)((long long)bm.bmWidth * size->cy / bm.bmHeight);
    }
    SIZE text = {0, 0};
    LPCWSTR t = cell->GetText();
    if (t && *t) {
        const long options = cell->GetCellTypeOptions();
        UINT format = DT_CALCRECT | DT_NOPREFIX;
        if (options == 0 || (options & 0x1))
            format |= DT_SINGLELINE;
        if (options & 0x4)
            format |= DT_END_ELLIPSIS;
        RECT r = {0, 0, size->cx, size->cy};
        dc->DrawText(t, -1, &r, format);
        text.cx = r.right - r.left;
        text.cy = r.bottom - r.top;
    }
    size->cx = bitmapWidth + text.cx + 6;
    size->cy = text.cy + 2;
    if (oldFont)
        dc->SelectObject(oldFont);
}

int CUGCellType::OnLClicked(int, long, int, RECT*, POINT*) { return 0; }
int CUGCellType::OnRClicked(int, long, int, RECT*, POINT*) { return 0; }
int CUGCellType::OnDClicked(int, long, RECT*, POINT*) { return 0; }
int CUGCellType::OnKeyDown(int, long, UINT*) { return 0; }
int CUGCellType::OnKeyUp(int, long, UINT*) { return 0; }
int CUGCellType::OnChar(int, long, UINT*) { return 0; }
int CUGCellType::OnMouseMove(int, long, POINT*, UINT) { return 0; }
int CUGCellType::OnDrawFocusRect(CDC*, RECT*, int, long) { return 0; }
void CUGCellType::OnSetFocus(int, long, CUGCell*) {}
void CUGCellType::OnKillFocus(int, long, CUGCell*) {}
void CUGCellType::OnColSized(int, long, int*) {}
void CUGCellType::OnColSizing(int, long, int*) {}
void CUGCellType::OnRowSized(int, long, int*) {}
void CUGCellType::OnRowSizing(int, long, int*) {}
int CUGCellType::OnViewChange(int, long, CUGCell*) { return 0; }
int CUGCellType::OnSysColorChange() { return 0; }
int CUGCellType::OnCellTypeMessage(LPARAM) { return 0; }

int CUGCellType::NotifyControl(int typeId, int col, long row, long msg, LPARAM param)
{
    return m_ctrl ? m_ctrl->OnCellTypeEvent(typeId, col, row, msg, param) : 0;
}

HGLOBAL CUGCellType::CreateDIBFromBitmap(CBitmap* bitmap, CPalette* palette)
{
    (void)bitmap;
    (void)palette;
    return nullptr;
}
