/*
 * Gives the tree's cells their three editors, which differ in how they get a window and how they
 * end. The text edit wraps the list view's own edit control and corrects its size and place
 * whenever the list view changes them; its ending is left to the list view. The combo box and the
 * date field are windows of their own: Init loads a cell into them, and EndEdit reports the text
 * to the tree's parent and destroys the window. Return, Escape and a loss of focus all lead to
 * EndEdit, so m_ended, cleared by Init, lets just the first of them through.
 */
#include "oxctl/tree/OXTreeEditors.h"

#include "oxctl/tree/OXTreeCtrl.h"

IMPLEMENT_DYNAMIC(COXTreeEdit, CEdit)
IMPLEMENT_DYNAMIC(COXTreeCombo, CComboBox)
IMPLEMENT_DYNAMIC(COXTreeCal, COXCalendar)

// ---------------------------------------------------------------------------
// COXTreeEdit

void COXTreeEdit::Reset()
{
    // m_autoSize is not touched, so the choice between a growing and a fixed edit lasts from one
    // cell to the next.
    m_positioned = FALSE;
    m_clientBound = FALSE;
    m_cellBound = FALSE;
    m_alignment = ES_LEFT;
}

void COXTreeEdit::SetPosition(int x, int y, int alignment)
{
    m_anchorX = x;
    m_anchorY = y;
    m_alignment = alignment;
    m_positioned = TRUE;
    // The whole style is replaced, not added to, so a style bit that isn't listed here, such as a
    // border, is dropped.
    if (m_hWnd != nullptr)
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, alignment | WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL);
}

void COXTreeEdit::SetClientBounds(int width, int height)
{
    // The two kinds of bounds exclude each other and share m_limitX: here it is the client's
    // width, in SetCellBounds the x of the cell's right edge.
    m_limitX = width;
    m_limitY = height;
    m_clientBound = TRUE;
    m_cellBound = FALSE;
}

void COXTreeEdit::SetCellBounds(int right, int bottom)
{
    m_limitX = right;
    m_limitY = bottom;
    m_cellBound = TRUE;
    m_clientBound = FALSE;
}

void COXTreeEdit::Place(WINDOWPOS& pos, SIZE text) const
{
    // A growing edit is sized from its text: 40 by 16 pixels of text give 54 by 22. A fixed one
    // keeps the height proposed by the list view.
    if (m_autoSize) {
        pos.cx = m_marginX + text.cx;
        pos.cy = m_marginY + text.cy;
    } else {
        pos.y -= 1;
    }
    if (m_positioned) {
        // The size must be settled first, since x depends on it. With a width of 54 and the anchor
        // at 100, a centred edit starts at 73 and a right-aligned one at 46, so both grow away
        // from their anchor.
        if (m_alignment == ES_CENTER)
            pos.x = m_anchorX - pos.cx / 2;
        else if (m_alignment == ES_RIGHT)
            pos.x = m_anchorX - pos.cx;
        else
            pos.x = m_autoSize ? m_anchorX : m_anchorX - 2;
        if (m_autoSize)
            pos.y = m_anchorY;
    }
    if (m_cellBound) {
        pos.cx = m_autoSize ? m_limitX - pos.x : m_limitX;
    } else if (m_clientBound) {
        if (m_autoSize) {
            // An edit that would pass the client's right edge is cut there: at x = 280 with a
            // width of 54 and a limit of 300, it becomes 20 wide.
            if (pos.x + pos.cx > m_limitX)
                pos.cx = m_limitX - pos.x;
        } else if (pos.cx < m_limitX) {
            pos.cx = m_limitX;
        }
    }
}

LRESULT COXTreeEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGING) {
        // The base class goes first, so that the values set by Place are the ones that stand.
        const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // A plain move or a change of order carries no size to correct and passes through.
        if (pos->flags & SWP_NOSIZE)
            return result;
        CString text;
        GetWindowText(text);
        // An empty text measures 0 by 0, which would leave just the margins; one letter keeps a
        // usable width and the height of a line.
        if (text.IsEmpty())
            text = L"W";
        CClientDC dc(this);
        CFont* font = GetFont();
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        const CSize size = dc.GetTextExtent(text);
        if (old != nullptr)
            dc.SelectObject(old);
        Place(*pos, size);
        return result;
    }
    if (message == WM_PAINT && !m_autoSize) {
        // A fixed-size edit shows its text where the cell's own text stood,
        // in the colours the parent gives edits. The background is filled
        // here: the edit's own erase leaves it to the paint, so a shorter
        // text would keep the old one's tail.
        CPaintDC dc(this);
        // The message does more than fetch a brush: the parent may also set the text and
        // background colours of this device context, which TextOut then uses. It must therefore
        // come before the drawing.
        HBRUSH brush = reinterpret_cast<HBRUSH>(::SendMessageW(::GetParent(m_hWnd), WM_CTLCOLOREDIT,
                                                               reinterpret_cast<WPARAM>(dc.m_hDC),
                                                               reinterpret_cast<LPARAM>(m_hWnd)));
        CRect client;
        GetClientRect(&client);
        ::FillRect(dc.m_hDC, &client, brush != nullptr ? brush : ::GetSysColorBrush(COLOR_WINDOW));
        CFont* font = GetFont();
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        CString text;
        GetWindowText(text);
        dc.TextOut(5, 2, text);
        if (old != nullptr)
            dc.SelectObject(old);
        return 0;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// COXTreeCombo

void COXTreeCombo::Init(COXTreeItem* item, int row, int column)
{
    m_row = row;
    m_column = column;
    // The same object serves one cell after another, so the flag of the last edit has to be
    // cleared or this one could not end.
    m_ended = FALSE;
    ResetContent();
    if (CStringArray* list = item->GetEditList(column))
        for (INT_PTR i = 0; i < list->GetSize(); ++i)
            AddString((*list)[i]);
    // An item whose label comes from a callback has no stored text to look for, so the search gets
    // an empty one.
    const CString current =
        column == 0 ? CString(item->IsLabelCallback() ? L"" : item->GetLabel()) : item->GetSubItemText(column);
    // The search starts at the top, ignores case and accepts a prefix: "Re" would select the first
    // entry that begins so, for instance "Red".
    const int found = static_cast<int>(
        SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(current))));
    if (found != CB_ERR)
        SetCurSel(found);
}

void COXTreeCombo::EndEdit(BOOL commit)
{
    if (m_ended || m_hWnd == nullptr)
        return;
    m_ended = TRUE;  // before anything that moves the focus
    CString text;
    GetWindowText(text);
    HWND tree = ::GetParent(m_hWnd);
    NMLVDISPINFOW info{};
    info.hdr.hwndFrom = tree;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.mask = LVIF_TEXT;
    // The row tells commit from cancel: with -1, OnEndLabelEdit leaves the item alone, although
    // the text is filled in either way.
    info.item.iItem = commit ? m_row : -1;
    info.item.iSubItem = m_column;
    info.item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(text));
    info.item.cchTextMax = text.GetLength();
    HWND parent = tree != nullptr ? ::GetParent(tree) : nullptr;
    // Sent, not posted, because pszText points into the local string, which must live until the
    // receiver is done.
    if (parent != nullptr)
        ::SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(::GetDlgCtrlID(tree)), reinterpret_cast<LPARAM>(&info));
    // Destroying the focused window brings a WM_KILLFOCUS, whose EndEdit(TRUE) is stopped by
    // m_ended. Without it, an Escape would be followed by a commit.
    DestroyWindow();
}

BOOL COXTreeCombo::PreTranslateMessage(MSG* msg)
{
    // The combo handles the key first, so a choice made in the opened list is in its text before
    // EndEdit reads it. TRUE keeps the message from being dispatched a second time.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        ::TranslateMessage(msg);
        ::DispatchMessageW(msg);
        EndEdit(TRUE);
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        EndEdit(FALSE);
        return TRUE;
    }
    return CComboBox::PreTranslateMessage(msg);
}

LRESULT COXTreeCombo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KILLFOCUS) {
        // The base class must finish with the message before EndEdit destroys the window.
        const LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
        EndEdit(TRUE);  // leaving the list commits; nothing after the end
        return result;
    }
    return CComboBox::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// COXTreeCal

namespace {

// The editor must still have its window, since the tree and the control ids are read from it;
// EndEdit therefore calls this before DestroyWindow. A row of -1 means cancel.
void SendEnd(HWND editor, int row, int column, const CString& text)
{
    HWND tree = ::GetParent(editor);
    NMLVDISPINFOW info{};
    info.hdr.hwndFrom = tree;
    info.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(editor));
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.iSubItem = column;
    info.item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(text));
    info.item.cchTextMax = text.GetLength();
    HWND parent = tree != nullptr ? ::GetParent(tree) : nullptr;
    if (parent != nullptr)
        ::SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(::GetDlgCtrlID(tree)), reinterpret_cast<LPARAM>(&info));
}

}  // namespace

void COXTreeCal::Init(COXTreeItem* item, int row, int column)
{
    m_row = row;
    m_column = column;
    m_ended = FALSE;
    const CString current =
        column == 0 ? CString(item->IsLabelCallback() ? L"" : item->GetLabel()) : item->GetSubItemText(column);
    m_edit.SetWindowText(current);
    CStringArray* list = item->GetEditList(column);
    if (list != nullptr && list->GetSize() > 0) {
        // The range starts as wide as COleDateTime allows, and an entry that can't be read as a
        // date leaves its side open. A list holding just a minimum thus limits the date from below
        // and runs up to the end of 9999.
        COleDateTime lo(100, 1, 1, 0, 0, 0), hi(9999, 12, 31, 0, 0, 0);
        COleDateTime parsed;
        if (parsed.ParseDateTime((*list)[0]))
            lo = parsed;
        if (list->GetSize() > 1 && parsed.ParseDateTime((*list)[1]))
            hi = parsed;
        SetRange(lo, hi);
    }
}

void COXTreeCal::EndEdit(BOOL commit)
{
    if (m_ended || m_hWnd == nullptr)
        return;
    m_ended = TRUE;  // before the destruction moves the focus
    CString text;
    // The text goes out as it stands in the field; checking and clamping are the work of the
    // callers.
    m_edit.GetWindowText(text);
    SendEnd(m_hWnd, commit ? m_row : -1, m_column, text);
    DestroyWindow();
}

BOOL COXTreeCal::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        const bool commit = msg->wParam == VK_RETURN;
        // The check applies when Return was pressed in the date field itself. It has to run before
        // EndEdit, which reads the field again and so sends the clamped date in its normal form.
        if (commit && msg->hwnd == m_edit.m_hWnd) {
            // The field's own check: the date is read, clamped and written back.
            GetDate();
            ClampDate();
            if (m_date.GetStatus() == COleDateTime::valid) {
                CString text;
                FormatDate(&text);
                m_edit.SetWindowText(text);
            }
        }
        ::TranslateMessage(msg);
        ::DispatchMessageW(msg);
        // If the dispatched key has already ended the edit by way of a focus change, m_ended turns
        // this call into a no-op.
        EndEdit(commit);
        return TRUE;
    }
    return COXCalendar::PreTranslateMessage(msg);
}

void COXTreeCal::OnEditKillFocus()
{
    // The destruction in EndEdit takes the focus from the field as well and would otherwise come
    // back in here.
    if (m_ended)
        return;
    COXCalendar::OnEditKillFocus();
    HWND focus = ::GetFocus();
    // Moving to the calendar window or its popup is still part of the same edit, so choosing a
    // date there doesn't end it.
    if (focus == m_hWnd || (GetPopup().m_hWnd != nullptr && focus == GetPopup().m_hWnd))
        return;
    // A typed text that is no date is dropped; an empty one is committed.
    CString text;
    m_edit.GetWindowText(text);
    // "abc" is cancelled with row -1 and the cell keeps its text, while an emptied field is sent
    // with the real row and clears the cell.
    const bool invalid = !text.IsEmpty() && GetDate().GetStatus() != COleDateTime::valid;
    EndEdit(!invalid);
}

LRESULT COXTreeCal::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KILLFOCUS) {
        const LRESULT result = COXCalendar::WindowProc(message, wParam, lParam);
        HWND to = reinterpret_cast<HWND>(wParam);
        // This handles the calendar window losing the focus itself. Its own field and popup don't
        // count as leaving, and a null window, meaning that no window of this thread takes the
        // focus, leaves the editor open.
        if (!m_ended && to != nullptr && to != m_edit.m_hWnd && to != GetPopup().m_hWnd)
            EndEdit(TRUE);
        return result;
    }
    return COXCalendar::WindowProc(message, wParam, lParam);
}
