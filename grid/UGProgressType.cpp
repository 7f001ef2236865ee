#include "grid/UGProgressType.h"

#include "grid/UGCtrl.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0004}
const GUID kProgressTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x04}};

// Options 2: the label is the caption.
const long kLabelCaption = 2;
}  // namespace

CUGProgressType::CUGProgressType() {}

CUGProgressType::~CUGProgressType() {}

LPCWSTR CUGProgressType::GetName()
{
    return L"Progress Bar";
}

const GUID* CUGProgressType::GetTypeId()
{
    return &kProgressTypeId;
}

long CUGProgressType::Percentage(CUGCell* cell)
{
    if (!cell->IsPropertySet(UGCP_TEXT))
        return 0;
    const double number = cell->GetNumber();
    if (!(number > 0))
        return 0;
    if (number >= 100)
        return 100;
    return (long)number;
}

CString CUGProgressType::Caption(CUGCell* cell, long percentage)
{
    if (cell->GetCellTypeOptions() == kLabelCaption) {
        LPCWSTR label = cell->GetLabelText();
        return label ? label : L"";
    }
    CString caption;
    caption.Format(L"%% %ld", percentage);
    return caption;
}

void CUGProgressType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    if (!dc || !rect || !cell)
        return;
    if (!m_useThemesFixed)
        m_useThemes = cell->UseThemes() ? 1 : 0;
    RECT inner = *rect;
    DrawBorder(dc, rect, &inner, cell);

    const long percentage = Percentage(cell);
    const CString caption = Caption(cell, percentage);
    CFont* oldFont = cell->GetFont() ? dc->SelectObject(cell->GetFont()) : nullptr;
    const int state = CUGThemeHelper::GetState(selected != 0, current != 0);

    DrawBackground(dc, &inner, cell->GetBackColor(), row, col, cell, current, selected);

    RECT bar = inner;
    bar.top += 1;
    bar.bottom -= 1;
    bar.right = inner.left + (inner.right - inner.left) * percentage / 100;
    dc->SetBkColor(cell->GetHighlightBackColor());
    if (!(m_useThemes && CUGThemeHelper::DrawThemeBg(dc->GetSafeHdc(), UGTH_PROGRESS_FILL, state, &bar, nullptr)))
        DrawBackground(dc, &bar, cell->GetHighlightBackColor(), row, col, nullptr, current, selected);
    if (percentage < 100) {
        RECT rest = bar;
        rest.left = bar.right;
        rest.right = inner.right;
        if (!(m_useThemes && CUGThemeHelper::DrawThemeBg(dc->GetSafeHdc(), UGTH_PROGRESS_TRACK, state, &rest, nullptr)))
            DrawBackground(dc, &rest, cell->GetBackColor(), row, col, nullptr, current, selected);
    }

    dc->SetTextColor(cell->GetTextColor());
    dc->SetBkMode(TRANSPARENT);
    if (!caption.IsEmpty()) {
        bool themed = false;
        if (m_useThemes) {
            // The themed caption is placed by the cell's alignment.
            const CSize extent = dc->GetTextExtent(caption);
            const short align = cell->GetAlignment();
            RECT area = inner;
            if (align & UG_ALIGN_CENTER)
                area.left = inner.left + (inner.right - inner.left - extent.cx) / 2;
            else if (align & UG_ALIGN_RIGHT)
                area.left = inner.right - extent.cx - 3;
            else
                area.left = inner.left + 3;
            if (align & UG_ALIGN_VCENTER)
                area.top = inner.top + (inner.bottom - inner.top - extent.cy) / 2;
            else if (align & UG_ALIGN_BOTTOM)
                area.top = inner.bottom - extent.cy - 1;
            else
                area.top = inner.top + 1;
            themed = CUGThemeHelper::DrawThemeLabel(dc->GetSafeHdc(), UGTH_PROGRESS_FILL, state, caption, -1,
                                                    DT_SINGLELINE | DT_NOPREFIX, 0, &area);
        }
        if (!themed) {
            RECT area = inner;
            dc->DrawText(caption, &area, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        }
    }
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CUGProgressType::GetBestSize(CDC* dc, SIZE* size, CUGCell* cell)
{
    if (!cell)
        return;
    const long percentage = Percentage(cell);
    cell->SetText(Caption(cell, percentage));
    CUGCellType::GetBestSize(dc, size, cell);
}
