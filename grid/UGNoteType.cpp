#include "grid/UGNoteType.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0005}
const GUID kNoteTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x05}};
}  // namespace

CUGNoteTypeEWnd::CUGNoteTypeEWnd() {}

CUGNoteTypeEWnd::~CUGNoteTypeEWnd() {}

CUGNoteType::CUGNoteType()
{
    m_canOverflow = 0;
}

CUGNoteType::~CUGNoteType() {}

LPCWSTR CUGNoteType::GetName()
{
    return L"Note";
}

const GUID* CUGNoteType::GetTypeId()
{
    return &kNoteTypeId;
}

// The corner mark and the hover window are the painting layer's work; until
// then a normal cell.
int CUGNoteType::OnMouseMove(int, long, POINT*, UINT) { return 0; }

void CUGNoteType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    CUGCellType::OnDraw(dc, rect, col, row, cell, selected, current);
}

void CUGNoteType::OnKillFocus(int, long, CUGCell*) {}

int CUGNoteType::OnViewChange(int, long, CUGCell*) { return 0; }
