/*
 * Runs a strip of equal-width tabs drawn as one picture, together with the page windows behind it.
 * A click's screen position becomes a tab index in TabAtX, and SetCurSel then hides the old page,
 * loads the picture for the new tab and shows its page. DrawItem writes the names over that
 * picture with the same width division, so names and click areas line up. SetTabBitmaps and the
 * AddPage calls come before SetCurSel, which builds on the first bitmap id and refuses an index
 * without a page.
 */
#include "editor/BitmapTab.h"

namespace {
const COLORREF kMagenta = 0xFF00FF;
// The names' colours: white on the raised tab, the accent's dark blue on the others.
const COLORREF kSelectedName = RGB(255, 255, 255);
const COLORREF kOtherName = RGB(18, 78, 160);
}  // namespace

BEGIN_MESSAGE_MAP(CBitmapTab, CButtonST)
    ON_WM_CREATE()
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CBitmapTab::OnTabClicked)
END_MESSAGE_MAP()

void CBitmapTab::SetTabBitmaps(UINT firstId, COLORREF transparent, UINT overId, COLORREF overTransparent,
                               UINT pressedId, COLORREF pressedTransparent, int tabCount)
{
    SetBitmapResources(firstId, transparent, overId, overTransparent, pressedId, pressedTransparent);
    m_nFirstBitmap = firstId;
    m_nTabCount = tabCount;
}

void CBitmapTab::AddPage(CWnd* page)
{
    // Only the pointer is kept and nothing here deletes it, so the page must outlive its use by
    // the strip. The order of the calls gives each page its tab index.
    m_pages.Add(page);
    m_nPageCount = static_cast<int>(m_pages.GetSize());
}

void CBitmapTab::SetTabNames(const std::vector<CString>& names)
{
    m_names = names;
    if (m_hWnd != nullptr)
        Invalidate();
}

void CBitmapTab::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CButtonST::DrawItem(dis);
    if (m_nTabCount <= 0 || m_names.empty())
        return;
    // Both fonts are made once, at the first drawing with names; a font given to the strip later
    // is not picked up.
    if (m_nameFont.GetSafeHandle() == nullptr) {
        // The dialog's face, in bold, as the strip's pictures are drawn for;
        // the regular face for a name that bold would not leave its margins.
        LOGFONTW face{};
        HFONT dialogFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
        if (dialogFont == nullptr || ::GetObjectW(dialogFont, sizeof(face), &face) == 0) {
            face.lfHeight = -11;
            wcscpy_s(face.lfFaceName, L"Tahoma");
        }
        face.lfWeight = FW_NORMAL;
        m_plainNameFont.CreateFontIndirect(&face);
        face.lfWeight = FW_BOLD;
        m_nameFont.CreateFontIndirect(&face);
    }
    const RECT& item = dis->rcItem;
    const int width = (item.right - item.left) / m_nTabCount;
    HGDIOBJ oldFont = ::SelectObject(dis->hDC, m_nameFont.GetSafeHandle());
    const int oldMode = ::SetBkMode(dis->hDC, TRANSPARENT);
    for (int i = 0; i < m_nTabCount && i < static_cast<int>(m_names.size()); ++i) {
        // The raised tab stands 4 pixels higher than the others. The name
        // keeps clear of the tab's rounded sides.
        const bool selected = i == m_nCurSel;
        RECT box = {item.left + i * width + kNameMargin, item.top + (selected ? 2 : 6),
                    item.left + (i + 1) * width - kNameMargin, item.bottom - 2};
        // Bold is selected again for each measurement, as the tab before may have left the regular
        // face in the DC.
        RECT need = {0, 0, 0, 0};
        ::SelectObject(dis->hDC, m_nameFont.GetSafeHandle());
        ::DrawTextW(dis->hDC, m_names[i], m_names[i].GetLength(), &need, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        if (need.right > box.right - box.left)
            ::SelectObject(dis->hDC, m_plainNameFont.GetSafeHandle());
        ::SetTextColor(dis->hDC, selected ? kSelectedName : kOtherName);
        ::DrawTextW(dis->hDC, m_names[i], m_names[i].GetLength(), &box,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    ::SetBkMode(dis->hDC, oldMode);
    ::SelectObject(dis->hDC, oldFont);
}

void CBitmapTab::SetPagesRect(const RECT& rect)
{
    // Call this before SetCurSel: it hides the current page too, and choosing the same index again
    // returns early without showing it.
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
        CWnd* page = m_pages[i];
        if (page == nullptr)
            continue;
        page->ShowWindow(SW_HIDE);
        page->SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                           SWP_NOZORDER | SWP_HIDEWINDOW | SWP_NOACTIVATE);
    }
}

void CBitmapTab::ShowPage(int index, int show)
{
    if (index < 0 || index >= m_pages.GetSize() || m_pages[index] == nullptr)
        return;
    m_pages[index]->ShowWindow(show);
}

void CBitmapTab::SetCurSel(int index)
{
    // The page count is the limit, so the index TabAtX gives for leftover pixels is refused when
    // there is one page per tab.
    if (index < 0 || index >= m_nPageCount || index == m_nCurSel)
        return;
    if (m_nCurSel < 0)
        m_nCurSel = index;
    ShowPage(m_nCurSel, SW_HIDE);
    m_nCurSel = index;
    // The pictures need consecutive resource ids: first id 300 and index 2 load 302.
    const UINT bitmap = m_nFirstBitmap + static_cast<UINT>(index);
    SetBitmapResources(bitmap, kMagenta, bitmap, kMagenta, bitmap, kMagenta);
    ShowPage(index, SW_SHOW);
}

int CBitmapTab::TabAtX(int x, int width, int tabCount)
{
    // No tabs, or tabs narrower than a pixel: nothing can be hit.
    if (tabCount <= 0 || width <= 0 || x < 0 || x >= width || width / tabCount == 0)
        return -1;
    // At width 200 with 3 tabs each tab is 66 wide: x 131 gives 1, x 132 gives 2 and x 199 gives
    // 3.
    return x / (width / tabCount);
}

BOOL CBitmapTab::OnTabClicked()
{
    // BN_CLICKED carries no position, so the last message's is used; the casts to short keep
    // coordinates negative on screens left of or above the main one.
    const DWORD pos = ::GetMessagePos();
    POINT point = {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
    ScreenToClient(&point);
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
        const int tab = TabAtX(point.x - client.left, client.Width(), m_nTabCount);
        if (tab >= 0)
            SetCurSel(tab);
    }
    Invalidate();
    ShowPage(m_nCurSel, SW_SHOW);
    return FALSE;  // the parent gets the click as well
}

int CBitmapTab::OnCreate(LPCREATESTRUCT create)
{
    if (CButtonST::OnCreate(create) == -1)
        return -1;
    SetTransparentBackground(FALSE);
    SetDrawBorder(FALSE, TRUE);
    return 0;
}
