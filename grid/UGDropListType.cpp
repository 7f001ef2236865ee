/*
 * Draws a cell with a drop button and runs the popup list behind it. A press on the button, Enter
 * or Ctrl+Down stores the cell in m_btnCol and m_btnRow and calls StartDropList, which turns the
 * cell's label into list items and shows m_listBox over the grid. The stored pair also tells a
 * second click on the open cell from a first one, and the list box is given pointers to it. The
 * list window is made anew for each opening, while the CUGLstBox object lives as long as the cell
 * type.
 */
#include "grid/UGDropListType.h"

#include "grid/UGCtrl.h"
#include "grid/UGLstBox.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0006}
const GUID kDropListTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x06}};

// Beyond this count the popup stops growing and its scroll bar reaches the rest.
const int kMaxVisibleChoices = 15;
}  // namespace

// The button is as wide as a vertical scroll bar. Pen and brush take the system face colour once,
// here; nothing below renews them if the colour scheme changes.
CUGDropListType::CUGDropListType()
    : m_btnWidth(GetSystemMetrics(SM_CXVSCROLL)), m_facePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE)),
      m_faceBrush(GetSysColor(COLOR_BTNFACE))
{
    m_canOverflow = 0;
    m_listBox = new CUGLstBox;
}

CUGDropListType::~CUGDropListType()
{
    delete m_listBox;
}

LPCWSTR CUGDropListType::GetName()
{
    return L"DropList";
}

const GUID* CUGDropListType::GetTypeId()
{
    return &kDropListTypeId;
}

// Keeps the editor off the button and off the one-pixel line to its left: with a 17-pixel button,
// a right edge of 100 becomes 82.
int CUGDropListType::GetEditArea(RECT* rect)
{
    if (rect)
        rect->right -= m_btnWidth + 1;
    return 0;
}

// Room for the button is added only where it shows all the time; a cell that shows it just while
// current keeps the base size.
void CUGDropListType::GetBestSize(CDC* dc, SIZE* size, CUGCell* cell)
{
    CUGCellType::GetBestSize(dc, size, cell);
    if (size && cell && !(cell->GetCellTypeOptions() & UGCT_BUTTON_ONCURRENT))
        size->cx += m_btnWidth;
}

// A piece counts only once its line feed is reached: "Red\nBlue\n" gives Red and Blue, "Red\nBlue"
// gives Red alone. An empty line gives an empty choice.
void CUGDropListType::SplitChoices(LPCWSTR label, CStringList* choices)
{
    if (!label || !choices)
        return;
    const wchar_t* start = label;
    for (const wchar_t* p = label; *p; p++) {
        if (*p == L'\n') {
            choices->AddTail(CString(start, (int)(p - start)));
            start = p + 1;
        }
    }
}

void CUGDropListType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    if (!dc || !rect || !cell)
        return;
    // Unless the setting is fixed, it follows the cell being drawn, since one type object draws
    // many cells.
    if (!m_useThemesFixed)
        m_useThemes = cell->UseThemes() ? 1 : 0;
    const long options = cell->GetCellTypeOptions();
    if ((options & UGCT_BUTTON_ONCURRENT) && !current) {
        CUGCellType::OnDraw(dc, rect, col, row, cell, selected, current);
        return;
    }
    // System metrics are screen pixels, so a printout scales them: at a scale of 4 a 17-pixel
    // button becomes 68 units wide.
    const double s = dc->IsPrinting() ? m_drawScale : 1.0;
    const int buttonWidth = (int)(s * m_btnWidth);

    bool themed = false;
    RECT inner = *rect;
    RECT button = *rect;
    button.left = button.right - buttonWidth;
    if (m_useThemes) {
        // m_btnDown is shared by all cells of this type, so the pressed look also needs the cell
        // to be the current one.
        const int state =
            (m_btnDown && current) ? UGTH_STATE_PRESSED : CUGThemeHelper::GetState(selected != 0, current != 0);
        // If either themed part cannot be drawn, the button is drawn by hand below.
        themed = CUGThemeHelper::DrawThemeBg(dc->GetSafeHdc(), UGTH_CELL, state, &button, nullptr) &&
                 CUGThemeHelper::DrawThemeBg(dc->GetSafeHdc(), UGTH_DROPBUTTON, state, &button, nullptr);
    }

    if (!themed) {
        // The border comes first because the button is placed inside the area it leaves.
        DrawBorder(dc, rect, &inner, cell);
        button = inner;
        button.left = button.right - buttonWidth;
        if (dc->IsPrinting())
            InflateRect(&button, -(int)s, -(int)s);
        // The button's frame is set on a copy, so the caller's cell keeps its own border.
        CUGCell frame = *cell;
        frame.SetBorder((m_btnDown && current) ? UG_BDR_SUNKEN : UG_BDR_RAISED);
        RECT face = button;
        const BYTE themesWas = m_useThemes;
        // Off for this one border call only; the previous value is put back right after it.
        m_useThemes = 0;
        DrawBorder(dc, &button, &face, &frame);
        m_useThemes = themesWas;
        dc->FillRect(&face, &m_faceBrush);
        const int saved = dc->SaveDC();
        dc->SelectObject(&m_facePen);
        dc->MoveTo(button.left - 1, button.top);
        dc->LineTo(button.left - 1, button.bottom);

        const bool readOnly = cell->GetReadOnly() != FALSE;
        if (!dc->IsPrinting()) {
            // The arrow is three lines of 5, 3 and 1 pixels, as LineTo leaves out its end point.
            // With a 17-pixel button it starts 6 pixels in.
            const int x0 = button.left + (int)((s * m_btnWidth - 5) / 2);
            const int y0 = button.top + (button.bottom - button.top - 3) / 2;
            CPen grey;
            if (readOnly) {
                grey.CreatePen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80));
                dc->SelectObject(&grey);
            } else {
                dc->SelectStockObject(BLACK_PEN);
            }
            dc->MoveTo(x0, y0);
            dc->LineTo(x0 + 5, y0);
            dc->MoveTo(x0 + 1, y0 + 1);
            dc->LineTo(x0 + 4, y0 + 1);
            dc->MoveTo(x0 + 2, y0 + 2);
            dc->LineTo(x0 + 3, y0 + 2);
            if (readOnly) {
                // White strokes along the lower right edge give the disabled look. Selecting the
                // stock pen also releases the grey one before it is destroyed at the end of this
                // block.
                dc->SelectStockObject(WHITE_PEN);
                dc->MoveTo(x0 + 3, y0 + 2);
                dc->LineTo(x0 + 5, y0);
                dc->MoveTo(x0 + 3, y0 + 3);
                dc->LineTo(x0 + 6, y0);
            }
        } else {
            // On paper the arrow is a filled triangle in proportion to the button: at 100 by 120
            // units its top corners lie at (30, 50) and (70, 50), its tip at (50, 70).
            const int w = button.right - button.left;
            const int h = button.bottom - button.top;
            const POINT glyph[3] = {{button.left + w * 3 / 10, button.top + h * 5 / 12},
                                    {button.left + w * 7 / 10, button.top + h * 5 / 12},
                                    {button.left + w / 2, button.top + h * 7 / 12}};
            dc->SelectStockObject(BLACK_PEN);
            dc->SelectStockObject(BLACK_BRUSH);
            dc->Polygon(glyph, 3);
            dc->MoveTo(button.left, button.top);
            dc->LineTo(button.right, button.top);
        }
        dc->RestoreDC(saved);
    } else {
        DrawBorder(dc, rect, &inner, cell);
    }

    // The text gives up the button's width plus the separating line, in either style.
    RECT text = inner;
    text.right -= (int)(s * m_btnWidth + 1);
    DrawText(dc, &text, 0, col, row, cell, selected, current);
}

int CUGDropListType::OnLClicked(int col, long row, int updn, RECT* rect, POINT* point)
{
    if (!m_ctrl || !rect || !point)
        return 0;
    // Where cells or rows can be multi-selected, Shift and Ctrl clicks belong to the selection and
    // do not open the list.
    if ((m_ctrl->m_sheet->m_multiSelectMode & (UG_MULTISEL_CELLS | UG_MULTISEL_ROWS)) &&
        (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0))
        return 1;
    if (updn) {
        if (point->x > rect->right - m_btnWidth) {
            // The stored pair names the cell whose list was last opened, so a different cell means
            // a new opening.
            if (col != m_btnCol || row != m_btnRow) {
                m_btnRect = *rect;
                m_btnRect.left = rect->right - m_btnWidth;
                m_btnDown = 1;
                m_btnCol = col;
                m_btnRow = row;
                // Shows the button pressed before the list is built.
                m_ctrl->RedrawCell(col, row);
                StartDropList();
                return 1;
            }
            // A second click on the open cell's button closes its list.
            m_btnCol = -1;
            m_btnRow = -1;
            CloseList();
            return 0;
        }
        if (m_btnCol == -2) {
            m_btnCol = -1;
            m_btnRow = -1;
        }
        return 0;
    }
    // StartDropList clears m_btnDown once the list is up, so a release finds it set when, for
    // instance, a read-only cell kept the list from opening.
    if (m_btnDown) {
        m_btnDown = 0;
        m_ctrl->RedrawCell(col, row);
        return 1;
    }
    return 0;
}

// The second press of a fast pair arrives as a double click; on the button it is treated as an
// ordinary press.
int CUGDropListType::OnDClicked(int col, long row, RECT* rect, POINT* point)
{
    if (!rect || !point || point->x <= rect->right - m_btnWidth)
        return 0;
    return OnLClicked(col, row, 1, rect, point);
}

int CUGDropListType::OnMouseMove(int col, long row, POINT* point, UINT keyFlags)
{
    (void)col;
    (void)row;
    if (!(keyFlags & MK_LBUTTON))
        return 1;
    if (!point || !m_ctrl)
        return 0;
    // While the left button is held, the drop button follows the pointer in and out of the
    // rectangle stored at the press, and is redrawn only when its state changes.
    const bool inside = point->x >= m_btnRect.left && point->x <= m_btnRect.right && point->y >= m_btnRect.top &&
                        point->y <= m_btnRect.bottom;
    if (inside != (m_btnDown != 0)) {
        m_btnDown = inside ? 1 : 0;
        if (m_btnCol >= 0 && m_btnRow >= 0)
            m_ctrl->RedrawCell(m_btnCol, m_btnRow);
    }
    return 0;
}

int CUGDropListType::OnKeyDown(int col, long row, UINT* vkey)
{
    if (!vkey)
        return 0;
    if (*vkey == VK_RETURN || (*vkey == VK_DOWN && GetKeyState(VK_CONTROL) < 0)) {
        m_btnCol = col;
        m_btnRow = row;
        StartDropList();
        *vkey = 0;
        return 1;
    }
    return 0;
}

int CUGDropListType::OnChar(int col, long row, UINT* ch)
{
    (void)col;
    (void)row;
    // Enter opens the list (OnKeyDown); its character is used up here.
    return ch && *ch == L'\r' ? 1 : 0;
}

void CUGDropListType::OnKillFocus(int col, long row, CUGCell* cell)
{
    (void)col;
    (void)row;
    (void)cell;
    // Forgetting the cell makes the next click on its button open the list instead of counting as
    // the closing click.
    m_btnCol = -1;
    m_btnRow = -1;
    CloseList();
}

void CUGDropListType::CloseList()
{
    if (m_listBox && m_listBox->GetSafeHwnd()) {
        m_listBox->ShowWindow(SW_HIDE);
        m_listBox->DestroyWindow();
    }
}

// Answers 0 when the list is shown or the cell is read-only, 1 when it could not be opened, was
// refused or is already in use.
int CUGDropListType::StartDropList()
{
    if (!m_ctrl || !m_listBox)
        return 1;
    if (m_listBox->m_hasFocus)
        return 1;
    CUGCell cell;
    m_ctrl->GetCell(m_btnCol, m_btnRow, &cell);
    if (cell.GetReadOnly())
        return 0;
    m_btnCol = m_ctrl->GetCurrentCol();
    m_btnRow = m_ctrl->GetCurrentRow();

    CStringList choices;
    SplitChoices(cell.GetLabelText(), &choices);
    // The choices go out by address before they are counted, so a handler can still change them;
    // an answer of 0 stops the opening.
    if (!NotifyControl(m_ID, m_btnCol, m_btnRow, UGCT_DROPLIST_START, (LPARAM)&choices))
        return 1;

    CFont* font = cell.GetFont() ? cell.GetFont() : m_ctrl->m_sheet->m_defaultFont;
    LOGFONTW lf = {};
    int itemHeight = 12;
    bool haveFont =
        font ? font->GetLogFont(&lf) != 0 : GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(lf), &lf) == (int)sizeof(lf);
    if (haveFont) {
        itemHeight = lf.lfHeight;
        if (itemHeight < 0) {
            HDC screen = GetDC(nullptr);
            itemHeight = -MulDiv(itemHeight, GetDeviceCaps(screen, LOGPIXELSY), 72);
            ReleaseDC(nullptr, screen);
        }
    }

    CRect list;
    m_ctrl->GetCellRect(m_btnCol, m_btnRow, &list);
    list.OffsetRect(10, 0);
    const int count = (int)choices.GetCount();
    // With 16-pixel items, 3 choices give 54 pixels and 20 choices give 15 * 16 + 6 = 246.
    const int height = (count < kMaxVisibleChoices ? count : kMaxVisibleChoices) * itemHeight + 6;
    list.top = list.bottom;
    list.bottom = list.top + height;
    CRect client;
    m_ctrl->m_grid->GetClientRect(&client);
    // A popup that would run off the bottom slides up, even over its cell: 180 to 234 in a
    // 200-pixel area becomes 146 to 200. One taller than the area is cut to fit.
    if (list.bottom > client.bottom) {
        list.OffsetRect(0, client.bottom - list.bottom);
        if (list.top < 0)
            list.top = 0;
    }
    if (list.right > client.right) {
        list.OffsetRect(client.right - list.right, 0);
        if (list.left < 0)
            list.left = 0;
    }

    m_listBox->m_ctrl = m_ctrl;
    m_listBox->m_cellType = this;
    m_listBox->m_cellTypeId = m_ID;
    // A window left from an earlier opening must go before the object can create another.
    if (m_listBox->GetSafeHwnd())
        m_listBox->DestroyWindow();
    if (!m_listBox->Create(WS_CHILD | WS_BORDER | WS_VSCROLL, list, m_ctrl->m_grid, UG_LISTBOX_ID))
        return 1;
    if (font)
        m_listBox->SetFont(font, FALSE);
    // A list box may round its height to whole items, so the wanted rectangle is applied again
    // after the font is set.
    m_listBox->MoveWindow(&list, FALSE);
    for (POSITION pos = choices.GetHeadPosition(); pos;)
        m_listBox->AddString(choices.GetNext(pos));
    // Pointers, not copies: the list box sees later changes to the pair, and this object must
    // outlive its use of them.
    m_listBox->m_colPtr = &m_btnCol;
    m_listBox->m_rowPtr = &m_btnRow;
    m_listBox->ShowWindow(SW_SHOW);
    m_listBox->SetFocus();
    m_btnDown = 0;
    m_ctrl->RedrawCell(m_btnCol, m_btnRow);
    return 0;
}
