/*
 * Runs a column header that marks one sorted column, and keeps a single mouse hook alive while at
 * least one header holds it. PreSubclassWindow takes a share in the hook and ReleaseHook gives it
 * back, on WM_DESTROY or in the destructor. WindowProc turns a press and release on an item into a
 * sort of the parent tree, then calls SetSortIndicator, which makes that column owner-drawn. Its
 * WM_DRAWITEM reaches OnChildNotify and then DrawItem, which picks themed or classic painting. The
 * hook handle, its user count and the last window under the mouse are shared by the headers.
 */
#include "oxctl/tree/OXTreeHeader.h"

#include "oxctl/tree/OXTreeCtrl.h"

#include <vsstyle.h>

IMPLEMENT_DYNAMIC(COXTreeHeader, CHeaderCtrl)

namespace {

// One hook for the thread, counted per header: a header that goes away does
// not stop the hot tracking of the others.
HHOOK g_mouseHook = nullptr;
int g_hookUsers = 0;
HWND g_lastWindow = nullptr;

// Tests the window and then its parent, no further, so a control placed directly in a header
// counts as part of it. FromHandlePermanent only looks up existing wrappers, where FromHandle
// could create temporary ones during mouse moves. A null window gives null.
HWND HeaderOf(HWND window)
{
    for (HWND w = window; w != nullptr; w = ::GetParent(w)) {
        if (CWnd* object = CWnd::FromHandlePermanent(w))
            if (object->IsKindOf(RUNTIME_CLASS(COXTreeHeader)))
                return w;
        if (w != window)
            break;  // the window itself or its parent only
    }
    return nullptr;
}

LRESULT CALLBACK MouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == WM_MOUSEMOVE) {
        const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        // The last window is kept as a plain handle and looked up again, so no pointer to a header
        // object is held between moves.
        HWND before = HeaderOf(g_lastWindow);
        HWND now = HeaderOf(info->hwnd);
        // DrawThemedItem reads the cursor position when it paints, so entering or leaving a header
        // needs a repaint to bring the hot look up to date.
        if (before != now) {
            if (before != nullptr)
                ::InvalidateRect(before, nullptr, FALSE);
            else if (now != nullptr)
                ::InvalidateRect(now, nullptr, FALSE);
        }
        // Stored for windows outside the headers too, so that the next move into a header is seen
        // as a change.
        g_lastWindow = info->hwnd;
    }
    // The hook only watches: the message is passed on whatever happened above.
    return CallNextHookEx(g_mouseHook, code, wParam, lParam);
}

}  // namespace

COXTreeHeader::~COXTreeHeader()
{
    ReleaseHook();
}

int COXTreeHeader::HookUsers()
{
    return g_hookUsers;
}

void COXTreeHeader::PreSubclassWindow()
{
    CHeaderCtrl::PreSubclassWindow();
    // A header that already holds its share must not be counted twice, or the count would not get
    // back to zero.
    if (m_holdsHook)
        return;
    // The first header installs the hook and later ones only add to the count. If installing
    // fails, this header is not counted and the next one tries again.
    if (g_mouseHook == nullptr)
        g_mouseHook = SetWindowsHookExW(WH_MOUSE, MouseHook, nullptr, GetCurrentThreadId());
    if (g_mouseHook != nullptr) {
        ++g_hookUsers;
        m_holdsHook = TRUE;
    }
}

void COXTreeHeader::ReleaseHook()
{
    if (!m_holdsHook)
        return;
    // Cleared at once, so that the destructor's call after WM_DESTROY does nothing. With two
    // headers the count goes 2, 1, 0, and the second release removes the hook.
    m_holdsHook = FALSE;
    if (--g_hookUsers == 0 && g_mouseHook != nullptr) {
        UnhookWindowsHookEx(g_mouseHook);
        g_mouseHook = nullptr;
        g_lastWindow = nullptr;
    }
}

// Gives null when the parent has no permanent MFC wrapper or is of another class, so callers test
// the result.
COXTreeCtrl* COXTreeHeader::Tree() const
{
    CWnd* parent = CWnd::FromHandlePermanent(::GetParent(m_hWnd));
    return dynamic_cast<COXTreeCtrl*>(parent);
}

BOOL COXTreeHeader::SetSortIndicator(int column, int direction)
{
    // No column means no direction either, so GetSortDirection cannot report a leftover one.
    if (column == -1)
        direction = 0;
    if (m_hWnd != nullptr) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        // m_sortColumn still holds the previous column here, which is why the fields are assigned
        // last. Going from column 1 to column 3, column 1 first returns to plain text drawing by
        // the control.
        if (m_sortColumn != -1 && m_sortColumn != column && GetItem(m_sortColumn, &item)) {
            item.fmt = (item.fmt & ~HDF_OWNERDRAW) | HDF_STRING;
            SetItem(m_sortColumn, &item);
        }
        if (column != -1 && GetItem(column, &item)) {
            // Direction 0 with a valid column remembers the column but has it drawn as plain text.
            item.fmt = direction != 0 ? ((item.fmt & ~HDF_STRING) | HDF_OWNERDRAW)
                                      : ((item.fmt & ~HDF_OWNERDRAW) | HDF_STRING);
            SetItem(column, &item);
        }
        Invalidate();
    }
    m_sortColumn = column;
    m_sortDirection = direction;
    return TRUE;
}

LRESULT COXTreeHeader::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY: ReleaseHook(); break;
    case WM_LBUTTONDOWN: {
        Invalidate();
        COXTreeCtrl* tree = Tree();
        if (tree != nullptr && ::GetFocus() != tree->m_hWnd)
            tree->SetFocus();
        // Only WM_LBUTTONDOWN arms the sort. The second press of a double click arrives as
        // WM_LBUTTONDBLCLK, so its release does not sort again.
        m_pressed = TRUE;
        break;
    }
    case WM_LBUTTONUP: {
        // The base class finishes its own handling of the release before the tree is sorted.
        const LRESULT result = CHeaderCtrl::WindowProc(message, wParam, lParam);
        COXTreeCtrl* tree = Tree();
        if (m_pressed && tree != nullptr && ::GetFocus() == tree->m_hWnd && (tree->GetExStyle() & TVOXS_COLUMNHDR) &&
            !(tree->GetExStyle() & TVOXS_NOSORTHEADER)) {
            HDHITTESTINFO hit{};
            // The cast to short keeps the sign. When the mouse is released left of the header, a
            // low word of 0xFFFB must read as -5, not 65531.
            hit.pt.x = static_cast<short>(LOWORD(lParam));
            hit.pt.y = static_cast<short>(HIWORD(lParam));
            const int column = static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
            // A release on a divider belongs to resizing and must not sort.
            if (column >= 0 && (hit.flags & HHT_ONHEADER) && !(hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) {
                // Clicking the sorted column again flips 1 to -1 and -1 to 1. Another column, or
                // one with direction 0, starts at 1, which is ascending.
                const int direction = (column == m_sortColumn && m_sortDirection != 0) ? -m_sortDirection : 1;
                tree->SortChildren(nullptr, column, direction == 1);
                SetSortIndicator(column, direction);
            }
        }
        m_pressed = FALSE;
        return result;
    }
    case WM_LBUTTONDBLCLK: {
        HDHITTESTINFO hit{};
        hit.pt.x = static_cast<short>(LOWORD(lParam));
        hit.pt.y = static_cast<short>(HIWORD(lParam));
        const int column = static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        COXTreeCtrl* tree = Tree();
        if (column >= 0 && (hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) && tree != nullptr) {
            // The message ends here, so the base class does not act on the same double click.
            tree->AutoFitColumn(column);
            return 0;
        }
        break;
    }
    default: break;
    }
    return CHeaderCtrl::WindowProc(message, wParam, lParam);
}

BOOL COXTreeHeader::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult != nullptr)
            *pResult = TRUE;
        // TRUE tells MFC that the message is dealt with, so the parent does not go on to handle
        // it.
        return TRUE;
    }
    return CHeaderCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

int COXTreeHeader::GetItemTextAndFormat(int index, WCHAR (&text)[256])
{
    // Terminated first, so that callers can draw the buffer even when GetItem fails. The 0
    // returned then reads as left-aligned.
    text[0] = 0;
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = text;
    item.cchTextMax = 255;
    if (!GetItem(index, &item))
        return 0;
    return item.fmt;
}

void COXTreeHeader::DrawItem(LPDRAWITEMSTRUCT dis)
{
    HTHEME theme = m_visualStyle.IsLibraryLoaded() ? m_visualStyle.GetWindowTheme(m_hWnd) : nullptr;
    if (theme != nullptr)
        DrawThemedItem(dis, theme);
    else
        DrawClassicItem(dis);
}

// The style's item in its pressed, hot or normal look, its text, and for the
// sorted column a grey triangle of the symbol font.
void COXTreeHeader::DrawThemedItem(LPDRAWITEMSTRUCT dis, HTHEME theme)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    const CRect rect(dis->rcItem);
    int state = HIS_NORMAL;
    if (dis->itemState & ODS_SELECTED) {
        state = HIS_PRESSED;
    } else {
        POINT cursor;
        if (::GetCursorPos(&cursor) && ::ScreenToClient(m_hWnd, &cursor) && rect.PtInRect(cursor))
            state = HIS_HOT;
    }
    m_visualStyle.DrawThemeBackground(theme, dc->m_hDC, HP_HEADERITEM, state, &rect, nullptr);

    WCHAR text[256];
    const int fmt = GetItemTextAndFormat(static_cast<int>(dis->itemID), text);
    const bool right = (fmt & HDF_JUSTIFYMASK) == HDF_RIGHT;
    UINT format = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    if ((fmt & HDF_JUSTIFYMASK) == HDF_CENTER)
        format |= DT_CENTER;
    else if (right)
        format |= DT_RIGHT;
    const bool sorted = static_cast<int>(dis->itemID) == m_sortColumn && m_sortDirection != 0;
    CRect textRect = rect;
    // For an item from 0 to 100 the text gets 9 to 91. The mark cuts this to 9 to 79, or to 21 to
    // 91 for right-aligned text.
    textRect.DeflateRect(9, 0);
    if (sorted) {
        // Room for the mark, on the side away from the text.
        if (right)
            textRect.left += 12;
        else
            textRect.right -= 12;
    }
    m_visualStyle.DrawThemeText(theme, dc->m_hDC, HP_HEADERITEM, HIS_NORMAL, text, -1, format, 0, &textRect);
    if (!sorted)
        return;
    CFont marlett;
    // A negative height asks for a character height, here 12 points at the device's resolution:
    // -16 at 96 dpi.
    if (!marlett.CreateFont(-MulDiv(12, dc->GetDeviceCaps(LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            SYMBOL_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, L"Marlett"))
        return;
    CFont* oldFont = dc->SelectObject(&marlett);
    const COLORREF oldColour = dc->SetTextColor(RGB(128, 128, 128));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect markRect = rect;
    markRect.DeflateRect(5, 0);
    dc->DrawText(m_sortDirection > 0 ? L"5" : L"6", -1, &markRect,
                 DT_SINGLELINE | DT_VCENTER | (right ? DT_LEFT : DT_RIGHT));
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    // marlett is destroyed on return, and a font must not be deleted while it is selected into a
    // device context.
    dc->SelectObject(oldFont);
}

// The classic look: the text and a sunken triangle for the sorted column.
void COXTreeHeader::DrawClassicItem(LPDRAWITEMSTRUCT dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect rect(dis->rcItem);
    // Paired with RestoreDC, so the clip region, colours and background mode go back to the caller
    // unchanged.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&rect);
    dc->FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
    // The width of a space is the unit for margins and triangle, so both scale with the font. With
    // s = 3 and an item from 0 to 100, the text runs from 6 to 94, or to 76 when sorted.
    const int s = dc->GetTextExtent(CString(L" ")).cx;
    WCHAR text[256];
    const int fmt = GetItemTextAndFormat(static_cast<int>(dis->itemID), text);
    UINT format = 0x8924;
    if ((fmt & HDF_JUSTIFYMASK) == HDF_CENTER)
        format = 0x8925;
    else if ((fmt & HDF_JUSTIFYMASK) == HDF_RIGHT)
        format = 0x8926;
    // Shifted before textRect is derived, so the text of a pressed item moves with it.
    if (dis->itemState & ODS_SELECTED)
        rect.OffsetRect(1, 2);
    const bool sorted = static_cast<int>(dis->itemID) == m_sortColumn && m_sortDirection != 0;
    CRect textRect(rect.left + 2 * s, rect.top, rect.right - 2 * s - (sorted ? 6 * s : 0), rect.bottom);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    if (!textRect.IsRectEmpty())
        dc->DrawText(text, -1, &textRect, format);
    if (sorted) {
        CPen light(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        const int R = rect.right, B = rect.bottom;
        CPen* old = dc->SelectObject(&light);
        // Ascending puts the tip at the top, descending the base. With s = 3 and R = 100, the
        // ascending tip is at x = 88 and the base line goes from 91 to 83.
        if (m_sortDirection > 0) {
            dc->MoveTo(R - 4 * s, 2 * s - 1);
            dc->LineTo(R - 3 * s, B - 2 * s);
            dc->LineTo(R - 5 * s - 2, B - 2 * s);
            dc->SelectObject(&shadow);
            dc->MoveTo(R - 5 * s - 1, B - 2 * s - 1);
            dc->LineTo(R - 4 * s, 2 * s - 2);
        } else {
            dc->MoveTo(R - 3 * s, 2 * s - 1);
            dc->LineTo(R - 4 * s - 1, B - 2 * s + 1);
            dc->SelectObject(&shadow);
            dc->MoveTo(R - 4 * s - 1, B - 2 * s);
            dc->LineTo(R - 5 * s - 1, 2 * s - 1);
            dc->LineTo(R - 3 * s, 2 * s - 1);
        }
        // Both pens are destroyed at the closing brace, ahead of RestoreDC, so neither may still
        // be selected there.
        dc->SelectObject(old);
    }
    dc->RestoreDC(saved);
}
