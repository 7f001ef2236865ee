#include "grid/UGCheckBoxType.h"

#include "grid/UGCtrl.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0002}
const GUID kCheckBoxTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x02}};
}  // namespace

CUGCheckBoxType::CUGCheckBoxType()
    : m_darkPen(PS_SOLID, 1, RGB(0x3A, 0x3A, 0x3A)),
      m_lightPen(PS_SOLID, 1, RGB(0xE1, 0xE1, 0xE1)),
      m_facePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE))
{
    m_canTextEdit = 0;
    m_canOverflow = 0;
}

CUGCheckBoxType::~CUGCheckBoxType()
{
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

// The box drawing and the toggling by click and space are the painting
// layer's work; until then the type draws as a normal cell.
int CUGCheckBoxType::OnLClicked(int, long, int, RECT*, POINT*) { return 0; }
int CUGCheckBoxType::OnDClicked(int, long, RECT*, POINT*) { return 0; }
int CUGCheckBoxType::OnChar(int, long, UINT*) { return 0; }

void CUGCheckBoxType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    CUGCellType::OnDraw(dc, rect, col, row, cell, selected, current);
}

void CUGCheckBoxType::GetBestSize(CDC* dc, SIZE* size, CUGCell* cell)
{
    CUGCellType::GetBestSize(dc, size, cell);
}
