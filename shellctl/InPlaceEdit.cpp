/*
 * Runs one edit from creation to deletion. Creation takes over the parent's font, fills in the
 * initial text and selects it all; typing then widens the box as needed. Enter and Escape only
 * move the focus to the parent, so the loss of focus is the one place where the result is
 * reported, and the window and the object go right after it.
 */
#include "shellctl/InPlaceEdit.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CInPlaceEdit, CEdit)

BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
    ON_WM_CREATE()
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CInPlaceEdit::CInPlaceEdit(int row, int column, LPCWSTR text)
    : m_row(row), m_column(column), m_initialText(text != nullptr ? text : L"")
{}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg)
{
    // Keys the edit needs for itself must not reach a dialog first (Enter
    // would press its default button, Escape close it).
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd) {
        const bool ctrlDown = ::GetKeyState(VK_CONTROL) < 0;
        // TranslateMessage has to run here too: it queues the WM_CHAR by which Enter and Escape
        // reach OnChar.
        if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_DELETE || ctrlDown) {
            ::TranslateMessage(msg);
            ::DispatchMessageW(msg);
            return TRUE;
        }
    }
    return CEdit::PreTranslateMessage(msg);
}

int CInPlaceEdit::OnCreate(LPCREATESTRUCTW cs)
{
    if (CEdit::OnCreate(cs) == -1)
        return -1;
    CWnd* parent = GetParent();
    if (parent != nullptr) {
        const auto font = static_cast<WPARAM>(parent->SendMessage(WM_GETFONT));
        SendMessage(WM_SETFONT, font, FALSE);
    }
    SetWindowText(m_initialText);
    SetFocus();
    SetSel(0, -1);
    return 0;
}

void CInPlaceEdit::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (ch == VK_ESCAPE || ch == VK_RETURN) {
        // Must be set before the focus moves, since OnKillFocus reads it to choose the null text.
        if (ch == VK_ESCAPE)
            m_cancelled = 1;
        if (CWnd* parent = GetParent())
            parent->SetFocus();
        // With a parent, SetFocus has already run OnKillFocus, which destroys the window and
        // deletes this object, so no member may be touched from here on.
        return;
    }
    CEdit::OnChar(ch, repeat, flags);
    FitToText();
}

void CInPlaceEdit::FitToText()
{
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return;
    CString text;
    GetWindowText(text);
    HDC dc = ::GetDC(m_hWnd);
    const auto font = reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT));
    // A fresh DC holds the system font; measuring needs the one the edit took from its parent.
    HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc, text, text.GetLength(), &extent);
    if (old != nullptr)
        ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    const int wanted = extent.cx + 5;

    CRect rect;
    GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    if (rect.Width() >= wanted)
        return;
    CRect client;
    parent->GetClientRect(&client);
    // The box grows but never shrinks. At left 100 and right 150, a text 60 wide asks for 165; a
    // client area ending at 160 cuts that to 160.
    const int right = std::min<int>(rect.left + wanted, client.right);
    if (right <= rect.right)
        return;
    SetWindowPos(nullptr, 0, 0, right - rect.left, rect.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CInPlaceEdit::OnKillFocus(CWnd* newWnd)
{
    CEdit::OnKillFocus(newWnd);
    if (m_reported)
        return;
    // Set before the notification, because the owner's handler may move the focus and lead back
    // here.
    m_reported = TRUE;
    CString text;
    GetWindowText(text);
    CWnd* list = GetParent();
    if (list != nullptr) {
        NMLVDISPINFOW info = {};
        info.hdr.hwndFrom = list->m_hWnd;
        info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        info.hdr.code = LVN_ENDLABELEDITW;
        info.item.mask = LVIF_TEXT;
        info.item.iItem = m_row;
        info.item.iSubItem = m_column;
        // The text is a local, so the pointer holds only until SendMessage returns.
        info.item.pszText = m_cancelled ? nullptr : const_cast<LPWSTR>(static_cast<LPCWSTR>(text));
        info.item.cchTextMax = text.GetLength();
        if (CWnd* owner = list->GetParent())
            owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(list->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
    }
    DestroyWindow();
}

void CInPlaceEdit::PostNcDestroy()
{
    delete this;
}
