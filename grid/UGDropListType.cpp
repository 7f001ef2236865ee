#include "grid/UGDropListType.h"

#include "grid/UGLstBox.h"

namespace {
// {6A1D2E10-3C5B-4E2A-9B0D-1F7E5A0C0006}
const GUID kDropListTypeId = {0x6a1d2e10, 0x3c5b, 0x4e2a, {0x9b, 0x0d, 0x1f, 0x7e, 0x5a, 0x0c, 0x00, 0x06}};
}  // namespace

CUGDropListType::CUGDropListType()
    : m_btnWidth(GetSystemMetrics(SM_CXVSCROLL)),
      m_facePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE)),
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

// The button, the popup list and its messages are the painting layer's work;
// until then a normal cell.
int CUGDropListType::GetEditArea(RECT*) { return 0; }
int CUGDropListType::OnLClicked(int, long, int, RECT*, POINT*) { return 0; }
int CUGDropListType::OnDClicked(int, long, RECT*, POINT*) { return 0; }
int CUGDropListType::OnKeyDown(int, long, UINT*) { return 0; }
int CUGDropListType::OnChar(int, long, UINT*) { return 0; }
int CUGDropListType::OnMouseMove(int, long, POINT*, UINT) { return 0; }
void CUGDropListType::OnKillFocus(int, long, CUGCell*) {}
int CUGDropListType::StartDropList() { return 1; }

void CUGDropListType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    CUGCellType::OnDraw(dc, rect, col, row, cell, selected, current);
}

void CUGDropListType::GetBestSize(CDC* dc, SIZE* size, CUGCell* cell)
{
    CUGCellType::GetBestSize(dc, size, cell);
}
