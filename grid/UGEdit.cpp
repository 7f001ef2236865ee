// The in-place editors. Their key handling, growing with the text and the
// mask rules are the editing layer's work; here they are created, shown with
// the cell's text by CUGCtrl::BeginEdit and hidden by CUGCtrl::FinishEdit.
#include "grid/UGEdit.h"

#include "grid/UGMaskedEdit.h"

CUGEditBase::CUGEditBase()
{
    m_brush.CreateStockObject(HOLLOW_BRUSH);
}

CUGEditBase::~CUGEditBase() {}

CUGEdit::CUGEdit() {}

CUGEdit::~CUGEdit() {}

CUGMaskedEdit::CUGMaskedEdit() {}

CUGMaskedEdit::~CUGMaskedEdit() {}

int CUGMaskedEdit::SetMask(LPCWSTR mask)
{
    m_mask = mask ? mask : L"";
    m_maskActive = m_mask.IsEmpty() ? 0 : 1;
    return 0;
}

BOOL CUGMaskedEdit::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.style |= ES_AUTOHSCROLL;
    return CUGEditBase::PreCreateWindow(cs);
}
