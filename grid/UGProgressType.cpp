#include "grid/UGProgressType.h"

#include "grid/UGCell.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0004}
const GUID kProgressTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x04}};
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

// The bar is the painting layer's work; until then a normal cell.
void CUGProgressType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    CUGCellType::OnDraw(dc, rect, col, row, cell, selected, current);
}

void CUGProgressType::GetBestSize(CDC* dc, SIZE* size, CUGCell* cell)
{
    CUGCellType::GetBestSize(dc, size, cell);
}
