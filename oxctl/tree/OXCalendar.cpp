/*
 * Keeps a date in step with the text of an edit child, and that text is what counts: m_date is
 * parsed again from it whenever the date is asked for. Leaving the edit parses, clamps and
 * rewrites the text; opening the popup parses and clamps too, but rewrites it just when something
 * is picked. Edit notifications arrive in OnCommand and go on to the parent as if they came from
 * this control. CreateChildren must have run before the edit or the popup can be used.
 */
#include "oxctl/tree/OXCalendar.h"

#include "oxctl/tree/OXCalendarDates.h"
#include "oxctl/tree/OXTreeResource.h"

IMPLEMENT_DYNAMIC(COXCalendar, CWnd)

COXCalendar::COXCalendar()
    : m_maximum(9999, 12, 31, 0, 0, 0), m_minimum(100, 1, 1, 0, 0, 0), m_firstDayOfWeek(GetLocaleFirstDayOfWeek())
{
    m_date.SetStatus(COleDateTime::null);
    CalendarDayNames();
}

COXCalendar::~COXCalendar()
{
    if (m_popup.m_hWnd != nullptr)
        m_popup.DestroyWindow();
}

void COXCalendar::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    // A window that is still being created gets no children here; CreateChildren has to be called
    // for it once the handle exists.
    if (!IsCreatingThisWindow())
        CreateChildren();
}

// Can be called again: an edit or popup that already has a window is kept. The font is set before
// the popup is created, because the popup asks this window for its font.
BOOL COXCalendar::CreateChildren()
{
    CRect client;
    GetClientRect(&client);
    if (m_edit.m_hWnd == nullptr &&
        !m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, client, this, ID_EDIT))
        return FALSE;
    if (CWnd* parent = GetParent()) {
        HFONT font = reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT));
        LOGFONTW lf{};
        if (font != nullptr && GetObjectW(font, sizeof(lf), &lf) == sizeof(lf)) {
            m_font.DeleteObject();
            m_font.CreateFontIndirect(&lf);
            SetFont(&m_font);
            m_edit.SetFont(&m_font);
        }
    }
    m_dropWidth = GetSystemMetrics(SM_CXVSCROLL);
    m_cursor = LoadCursorW(nullptr, IDC_ARROW);
    if (m_popup.m_hWnd != nullptr)
        return TRUE;
    return m_popup.Create(this);
}

// A refused range leaves the old one in force. An accepted one does not touch the date or the
// text; the date is clamped at the next loss of focus or opening of the popup.
BOOL COXCalendar::SetRange(const COleDateTime& minimum, const COleDateTime& maximum)
{
    if (!oxcal::IsRangeAllowed(minimum, maximum))
        return FALSE;
    m_minimum = minimum;
    m_maximum = maximum;
    return TRUE;
}

void COXCalendar::ClampDate()
{
    m_date = oxcal::Clamp(m_date, m_minimum, m_maximum);
}

COleDateTime COXCalendar::GetDate()
{
    if (m_edit.m_hWnd != nullptr) {
        CString text;
        m_edit.GetWindowText(text);
        m_date = oxcal::ParseFieldText(text);
    }
    return m_date;
}

void COXCalendar::FormatDate(CString* out)
{
    if (m_date.GetStatus() != COleDateTime::valid) {
        if (!out->LoadString(IDS_OXCAL_NONE))
            *out = L"None";
        return;
    }
    if (!m_format.IsEmpty()) {
        *out = m_date.Format(m_format);
        return;
    }
    // GetDayOfWeek counts from 1 for Sunday while the names start with Monday: Sunday gives (1 - 1
    // + 6) % 7 = 6, Monday (2 - 1 + 6) % 7 = 0.
    const CStringArray& days = CalendarDayNames();
    *out = days[(m_date.GetDayOfWeek() - 1 + 6) % 7] + L" " + m_date.Format(0, LANG_USER_DEFAULT);
}

void COXCalendar::ShowDropButton(BOOL show)
{
    m_dropShown = show;
    CRect client;
    GetClientRect(&client);
    // The edit gives up the strip at the right, so the button painted there is visible and clicks
    // on it reach this window.
    if (show)
        client.right -= m_dropWidth;
    if (m_edit.m_hWnd != nullptr)
        m_edit.MoveWindow(&client);
    Invalidate();
}

void COXCalendar::PassToParent(UINT code)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
}

void COXCalendar::OpenPopup()
{
    CRect window;
    GetWindowRect(&window);
    GetDate();
    ClampDate();
    if (m_popup.Pick(&m_date, &m_minimum, &m_maximum, window)) {
        CString text;
        FormatDate(&text);
        m_edit.SetWindowText(text);
    }
    SetFocus();
}

void COXCalendar::OnEditKillFocus()
{
    GetDate();
    ClampDate();
    if (m_date.GetStatus() == COleDateTime::valid) {
        CString text;
        FormatDate(&text);
        m_edit.SetWindowText(text);
    }
    // The parent hears of the lost focus after the text is rewritten, so a handler that reads it
    // sees the final form.
    PassToParent(EN_KILLFOCUS);
    ShowDropButton(FALSE);
}

BOOL COXCalendar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == ID_EDIT && reinterpret_cast<HWND>(lParam) == m_edit.m_hWnd) {
        switch (HIWORD(wParam)) {
        case EN_SETFOCUS:
            PassToParent(EN_SETFOCUS);
            ShowDropButton(TRUE);
            return TRUE;
        case EN_KILLFOCUS: OnEditKillFocus(); return TRUE;
        case EN_CHANGE:
        case EN_UPDATE: PassToParent(HIWORD(wParam)); return TRUE;
        default: break;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

LRESULT COXCalendar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (m_dropShown) {
            CRect client;
            GetClientRect(&client);
            client.left = client.right - m_dropWidth;
            DrawFrameControl(dc, &client, DFC_SCROLL, DFCS_SCROLLDOWN);
        }
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: OpenPopup(); break;
    case WM_SETFOCUS: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        if (m_edit.m_hWnd != nullptr)
            m_edit.SetFocus();
        return result;
    }
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == m_hWnd && LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(m_cursor);
            return 1;
        }
        break;
    case WM_CLOSE: GetDate(); break;
    case WM_SETTINGCHANGE: LoadCalendarNames(); return 0;
    case WM_NCDESTROY:
        // The popup is a top-level window without an owner, so Windows does not destroy it
        // together with this one.
        if (m_popup.m_hWnd != nullptr)
            m_popup.DestroyWindow();
        break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
