#include "grid/UGEllipsisType.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0007}
const GUID kEllipsisTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x07}};
}  // namespace

CUGEllipsisType::CUGEllipsisType()
    : m_btnWidth(GetSystemMetrics(SM_CXVSCROLL)),
      m_facePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE)),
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

// The button is the painting layer's work; until then a normal cell.
int CUGEllipsisType::GetEditArea(RECT*) { return 0; }
int CUGEllipsisType::OnLClicked(int, long, int, RECT*, POINT*) { return 0; }
int CUGEllipsisType::OnDClicked(int, long, RECT*, POINT*) { return 0; }
int CUGEllipsisType::OnMouseMove(int, long, POINT*, UINT) { return 0; }

void CUGEllipsisType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    CUGCellType::OnDraw(dc, rect, col, row, cell, selected, current);
}

void CUGEllipsisType::GetBestSize(CDC* dc, SIZE* size, CUGCell* cell)
{
    CUGCellType::GetBestSize(dc, size, cell);
}
