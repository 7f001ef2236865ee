#include "oxctl/edit/OXFontComboBox.h"

IMPLEMENT_DYNAMIC(COXFontComboBox, CComboBox)

BEGIN_MESSAGE_MAP(COXFontComboBox, CComboBox)
    ON_WM_ERASEBKGND()
    ON_CONTROL_REFLECT_EX(CBN_CLOSEUP, &COXFontComboBox::OnCloseUp)
    ON_CONTROL_REFLECT_EX(CBN_SELCHANGE, &COXFontComboBox::OnSelChange)
    ON_CONTROL_REFLECT_EX(CBN_SELENDOK, &COXFontComboBox::OnSelEndOk)
END_MESSAGE_MAP()

COXFontComboBox::~COXFontComboBox()
{
    // The windows go while the list member can still save its used fonts:
    // a stand-in list is our own child of the parent, the real drop list
    // goes with the combo.
    if (!m_bListBoxSubclassed && m_listBox.GetSafeHwnd() != nullptr)
        m_listBox.DestroyWindow();
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL COXFontComboBox::FilterFont(const OXLBFONTINFO&)
{
    return TRUE;
}

void COXFontComboBox::SetMRUPersistent(BOOL persistent)
{
    m_listBox.SetMRUPersistent(persistent);
}

BOOL COXFontComboBox::InitCombo()
{
    if (!COXBaseSubclassedComboBox::InitCombo())
        return FALSE;
    CWnd* parent = GetParent();
    const DWORD style = WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | LBS_OWNERDRAWVARIABLE;
    // A hidden stand-in for the drop list fills the items now, so the combo
    // has them before its list first shows. The list class of combo boxes
    // serves; a plain list box does the same where that class refuses.
    if (m_listBox.GetSafeHwnd() == nullptr &&
        !m_listBox.CreateEx(WS_EX_TOOLWINDOW, L"ComboLBox", nullptr, style, CRect(0, 0, 0, 0), parent, 0))
        m_listBox.CreateEx(WS_EX_TOOLWINDOW, L"ListBox", nullptr, style, CRect(0, 0, 0, 0), parent, 0);
    if (m_listBox.GetSafeHwnd() != nullptr) {
        const int count = m_listBox.GetCount();
        for (int i = 0; i < count; ++i) {
            CString text;
            m_listBox.GetText(i, text);
            AddString(text);
        }
    }
    return TRUE;
}

BOOL COXFontComboBox::SubclassListBoxCtrl(CWnd* wnd)
{
    if (wnd == nullptr)
        return FALSE;
    if (m_listBox.GetSafeHwnd() != nullptr)
        m_listBox.DestroyWindow();
    // The owner first: the refill asks it which fonts to keep.
    m_listBox.m_pOwnerCombo = this;
    return m_listBox.SubclassWindow(wnd->m_hWnd);
}

void COXFontComboBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if ((dis->itemState & ODS_COMBOBOXEDIT) == 0) {
        m_listBox.DrawItem(dis);
        return;
    }
    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect rect(dis->rcItem);
    const int selection = GetCurSel();
    CString text;
    if (selection >= 0 && m_listBox.GetSafeHwnd() != nullptr)
        m_listBox.GetText(selection, text);
    const BOOL selected = (dis->itemState & ODS_SELECTED) != 0;
    const COLORREF background = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    if ((dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0) {
        dc->FillSolidRect(&rect, background);
    } else if ((dis->itemAction & ODA_FOCUS) != 0 && (dis->itemState & ODS_FOCUS) == 0) {
        CBrush brush(background);
        dc->FrameRect(&rect, &brush);
    }
    CRect textRect = rect;
    textRect.DeflateRect(2, 0);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER);
    dc->SetBkMode(oldMode);
    if ((dis->itemAction & (ODA_DRAWENTIRE | ODA_FOCUS)) != 0 && (dis->itemState & ODS_FOCUS) != 0)
        dc->DrawFocusRect(&rect);
}

void COXFontComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

int COXFontComboBox::CompareItem(LPCOMPAREITEMSTRUCT cis)
{
    return m_listBox.CompareItem(cis);
}

CFont* COXFontComboBox::GetSelectedFont()
{
    const int selection = GetCurSel();
    if (selection < 0)
        return nullptr;
    return m_listBox.GetItemFont(selection);
}

int COXFontComboBox::SelectString(LPCWSTR text)
{
    if (text == nullptr || *text == L'\0')
        return SetCurSel(-1);
    return CComboBox::SelectString(-1, text);
}

int COXFontComboBox::SelectFontByFace(const LOGFONTW* logFont)
{
    if (logFont == nullptr || logFont->lfFaceName[0] == L'\0')
        return SelectString(L"");
    // A prefix search alone would take "Arial Black" for "Arial" when the
    // longer name stands earlier (in the used-fonts group, say).
    const int exact = FindStringExact(-1, logFont->lfFaceName);
    if (exact >= 0)
        return SetCurSel(exact);
    return SelectString(logFont->lfFaceName);
}

BOOL COXFontComboBox::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

BOOL COXFontComboBox::OnCloseUp()
{
    m_bClosedUp = TRUE;
    return FALSE;
}

BOOL COXFontComboBox::OnSelChange()
{
    if (!m_bClosedUp)
        return FALSE;
    const int selection = GetCurSel();
    if (m_listBox.GetMaxMRU() > 0 && selection >= 0 && m_listBox.GetSafeHwnd() != nullptr) {
        m_listBox.MoveItemToMRU(selection, 0, TRUE);
        // The move deletes and inserts the item; the combo keeps showing it.
        SetCurSel(0);
    }
    m_bClosedUp = FALSE;
    return FALSE;
}

BOOL COXFontComboBox::OnSelEndOk()
{
    return FALSE;
}
