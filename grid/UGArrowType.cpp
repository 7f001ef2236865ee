#include "grid/UGArrowType.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0003}
const GUID kArrowTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x03}};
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

// The glyphs are the painting layer's work; until then a normal cell.
void CUGArrowType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    CUGCellType::OnDraw(dc, rect, col, row, cell, selected, current);
}

void CUGArrowType::GetBestSize(CDC* dc, SIZE* size, CUGCell* cell)
{
    CUGCellType::GetBestSize(dc, size, cell);
}
