/*
 * Lets the user pick a day in a modal month popup. Pick shows the window, captures the mouse and
 * runs its own message loop until a choice or a cancel. The mouse handlers store the choice in
 * m_result and post WM_CALENDAR_PICKED; the loop takes that message and Pick copies m_result to
 * the caller. Drawing and hit testing both work from m_displayed, a day of the month on show, and
 * from the cell sizes measured in Create, which must have succeeded before Pick. The day and month
 * names are shared by all popups and fields.
 */
#include "oxctl/tree/OXCalendarPopup.h"

#include "oxctl/tree/OXCalendarDates.h"
#include "oxctl/tree/OXTreeResource.h"

#include <windowsx.h>

IMPLEMENT_DYNAMIC(COXCalendarPopup, CWnd)

namespace {

CStringArray g_dayNames;
CStringArray g_monthNames;
// EnumCalendarInfoW hands its callback no context, so the array to fill is passed through this
// global, set just while LoadCalendarNames runs.
CStringArray* g_filling = nullptr;

BOOL CALLBACK TakeFirst(LPWSTR text)
{
    if (g_filling != nullptr)
        g_filling->Add(text);
    return FALSE;  // the first string is enough
}

const wchar_t kClassName[] = L"OXCalendarPopup";

enum { ID_TODAY = 100, ID_NONE = 101, ID_TITLE = 102 };

COleDateTime NullDate()
{
    COleDateTime date;
    date.SetStatus(COleDateTime::null);
    return date;
}

bool Valid(const COleDateTime& date)
{
    return date.GetStatus() == COleDateTime::valid;
}

}  // namespace

// Refills the same arrays, so references handed out earlier keep working and see the new names.
// Day name 1 is Monday.
void LoadCalendarNames()
{
    g_dayNames.RemoveAll();
    g_monthNames.RemoveAll();
    g_filling = &g_dayNames;
    for (CALTYPE t = CAL_SABBREVDAYNAME1; t <= CAL_SABBREVDAYNAME7; ++t) {
        const INT_PTR before = g_dayNames.GetSize();
        EnumCalendarInfoW(TakeFirst, LOCALE_SYSTEM_DEFAULT, CAL_GREGORIAN, t);
        // The placeholder keeps the table at seven entries, so indexing by weekday holds and
        // CalendarDayNames does not reload on each call.
        if (g_dayNames.GetSize() == before)
            g_dayNames.Add(L"?");
    }
    g_filling = &g_monthNames;
    for (CALTYPE t = CAL_SMONTHNAME1; t <= CAL_SMONTHNAME12; ++t) {
        const INT_PTR before = g_monthNames.GetSize();
        EnumCalendarInfoW(TakeFirst, LOCALE_SYSTEM_DEFAULT, CAL_GREGORIAN, t);
        if (g_monthNames.GetSize() == before)
            g_monthNames.Add(L"?");
    }
    g_filling = nullptr;
}

const CStringArray& CalendarDayNames()
{
    if (g_dayNames.GetSize() != 7)
        LoadCalendarNames();
    return g_dayNames;
}

const CStringArray& CalendarMonthNames()
{
    if (g_monthNames.GetSize() != 12)
        LoadCalendarNames();
    return g_monthNames;
}

// The setting is a digit, 0 for Monday to 6 for Sunday, the numbering FirstCellDate takes. A
// failed or odd answer counts as Monday.
int GetLocaleFirstDayOfWeek()
{
    WCHAR value[8] = {};
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, value, 8) <= 0)
        return 0;
    const int day = _wtoi(value);
    return day >= 0 && day <= 6 ? day : 0;
}

COXCalendarPopup::COXCalendarPopup()
{
    m_result = m_todayDate = m_selected = m_maximum = m_minimum = m_displayed = NullDate();
    m_todayText.LoadString(IDS_OXCAL_TODAY);
    m_noneText.LoadString(IDS_OXCAL_NONE);
    m_firstDayOfWeek = GetLocaleFirstDayOfWeek();
    CalendarDayNames();
}

COXCalendarPopup::~COXCalendarPopup()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
}

// The steps depend on each other: CalcLayout measures with the font, and PlaceButtons needs the
// sizes from CalcLayout, so the buttons start with an empty rectangle. The window stays hidden
// until Pick.
BOOL COXCalendarPopup::Create(CWnd* calendar)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kClassName;
        registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    if (!CreateEx(WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE,
                  kClassName, L"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, nullptr, nullptr))
        return FALSE;
    if (calendar != nullptr && calendar->GetFont() != nullptr) {
        LOGFONTW lf{};
        calendar->GetFont()->GetLogFont(&lf);
        m_font.CreateFontIndirect(&lf);
    }
    if (m_font.m_hObject == nullptr) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        m_font.CreateFontIndirect(&metrics.lfMessageFont);
    }
    CalcLayout();
    const CRect empty(0, 0, 0, 0);
    if (!m_today.Create(m_todayText, WS_CHILD | WS_VISIBLE, empty, this, ID_TODAY) ||
        !m_none.Create(m_noneText, WS_CHILD | WS_VISIBLE, empty, this, ID_NONE) ||
        !m_title.Create(m_noneText, WS_CHILD | WS_VISIBLE, empty, this, ID_TITLE)) {
        DestroyWindow();
        return FALSE;
    }
    PlaceButtons();
    m_today.SetFont(&m_font);
    m_none.SetFont(&m_font);
    m_title.SetFont(&m_font);
    return TRUE;
}

void COXCalendarPopup::CalcLayout()
{
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    const CSize digits = dc.GetTextExtent(CString(L"0123456789"));
    // With ten digits 70 wide and 16 high, the cell is 16 + 3 = 19 high and 14 + 3 = 17 wide, that
    // is, two and a half digits.
    m_cell.cy = digits.cy + digits.cy / 5;
    m_cell.cx = digits.cx / 5 + digits.cx / 20;
    int widest = 0;
    const CStringArray& months = CalendarMonthNames();
    for (INT_PTR i = 0; i < months.GetSize(); ++i) {
        CString title;
        title.Format(L" %s 1997 ", static_cast<LPCWSTR>(months[i]));
        const int w = dc.GetTextExtent(title).cx;
        if (w > widest)
            widest = w;
    }
    dc.SelectObject(old);
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    const int titleWidth = widest + 2 * arrow;
    int width = 7 * m_cell.cx + 2 * arrow;
    if (titleWidth > width)
        width = titleWidth;
    m_size.cx = width + 2 * GetSystemMetrics(SM_CXEDGE);
    // The title, the weekday names, six weeks, half a row of gap and the buttons take nine and a
    // half rows; ten leave a little over.
    m_size.cy = 10 * m_cell.cy + 2 * GetSystemMetrics(SM_CYEDGE);
    SetWindowPos(nullptr, 0, 0, m_size.cx, m_size.cy, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
    CRect client;
    GetClientRect(&client);
    m_grid.top = 2 * m_cell.cy + 2;
    // The grid is an exact multiple of the cell, which keeps the divisions in CellFromPoint within
    // 6 rows and 7 columns.
    m_grid.left = (client.Width() - 7 * m_cell.cx) / 2;
    m_grid.right = m_grid.left + 7 * m_cell.cx;
    m_grid.bottom = m_grid.top + 6 * m_cell.cy;
    m_prevArrow.SetRect(0, 0, arrow, m_cell.cy);
    m_nextArrow.SetRect(client.Width() - arrow, 0, client.Width(), m_cell.cy);
}

void COXCalendarPopup::PlaceButtons()
{
    const int top = m_grid.bottom + m_cell.cy / 2;
    m_today.MoveWindow(m_grid.left, top, 3 * m_cell.cx, m_cell.cy, FALSE);
    m_none.MoveWindow(m_grid.right - 3 * m_cell.cx, top, 3 * m_cell.cx, m_cell.cy, FALSE);
    m_title.MoveWindow(m_prevArrow.right, 0, m_nextArrow.left - m_prevArrow.right, m_cell.cy, FALSE);
}

CRect COXCalendarPopup::GetCellRect(int cell) const
{
    const int row = cell / 7, column = cell % 7;
    const int left = m_grid.left + column * m_cell.cx;
    const int top = m_grid.top + row * m_cell.cy;
    return CRect(left, top, left + m_cell.cx, top + m_cell.cy);
}

// Near the end of the calendar the result can be invalid; CellFromPoint checks this before the
// mouse handlers use a cell.
COleDateTime COXCalendarPopup::CellDate(int cell) const
{
    return oxcal::FirstCellDate(m_displayed, m_firstDayOfWeek) + COleDateTimeSpan(cell, 0, 0, 0);
}

CRect COXCalendarPopup::GetDayRect(const COleDateTime& day) const
{
    const COleDateTime first = oxcal::FirstCellDate(m_displayed, m_firstDayOfWeek);
    const int cell = static_cast<int>((oxcal::Day(day) - first).GetDays());
    if (cell < 0 || cell > 41)
        return CRect(0, 0, 0, 0);
    return GetCellRect(cell);
}

int COXCalendarPopup::CellFromPoint(CPoint point) const
{
    if (!m_grid.PtInRect(point))
        return -1;
    // A point 60 below and 40 right of the grid corner, with cells 17 wide and 19 high: row 60 /
    // 19 = 3, column 40 / 17 = 2, cell 3 * 7 + 2 = 23.
    const int cell = ((point.y - m_grid.top) / m_cell.cy) * 7 + (point.x - m_grid.left) / m_cell.cx;
    const COleDateTime date = CellDate(cell);
    // A day outside the range counts as no cell, which is what keeps it from being pressed,
    // dragged to or picked.
    if (!Valid(date) || (Valid(m_minimum) && date < m_minimum) || (Valid(m_maximum) && date > m_maximum))
        return -1;
    return cell;
}

// The result doubles as the direction for ScrollMonth and m_scrollDirection: 1 back, 2 forward, 0
// none.
int COXCalendarPopup::HitTestArrows(CPoint point) const
{
    if (m_prevArrow.PtInRect(point))
        return 1;
    if (m_nextArrow.PtInRect(point))
        return 2;
    return 0;
}

void COXCalendarPopup::ScrollMonth(int direction)
{
    const COleDateTime next = direction == 1 ? oxcal::PreviousMonth(m_displayed) : oxcal::NextMonth(m_displayed);
    // The month stays put at the end of the calendar, where the step returns the same date, and
    // where no cell of the new month would lie in the range.
    if (next != m_displayed && oxcal::CanShowMonth(next, m_firstDayOfWeek, m_minimum, m_maximum))
        m_displayed = next;
    Invalidate();
}

// Returns TRUE, and writes *date, just when something was picked. A null date written with TRUE
// means the none button, which the caller must tell apart from a cancel.
BOOL COXCalendarPopup::Pick(COleDateTime* date, const COleDateTime* minimum, const COleDateTime* maximum,
                            const RECT& field)
{
    if (m_hWnd == nullptr || date == nullptr)
        return FALSE;
    // Cells stand for midnight: without the cut to the day, a minimum of 15 May 14:00 would refuse
    // 15 May itself.
    m_minimum = minimum != nullptr ? oxcal::Day(*minimum) : NullDate();
    m_maximum = maximum != nullptr ? oxcal::Day(*maximum) : NullDate();
    // A single day is a range; only a minimum after the maximum is refused.
    if (Valid(m_minimum) && Valid(m_maximum) && m_minimum > m_maximum)
        return FALSE;
    m_todayDate = oxcal::Day(COleDateTime::GetCurrentTime());
    m_selected = oxcal::Day(*date);
    m_result = *date;
    m_today.EnableWindow(!(Valid(m_minimum) && m_todayDate < m_minimum) &&
                         !(Valid(m_maximum) && m_todayDate > m_maximum));
    // Without a selection the popup opens on today, or on the range end nearest to it.
    m_displayed = Valid(m_selected) ? m_selected : oxcal::Clamp(m_todayDate, m_minimum, m_maximum);

    // In the work area of the field's monitor.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (GetMonitorInfoW(MonitorFromRect(&field, MONITOR_DEFAULTTONEAREST), &monitor))
        work = monitor.rcWork;
    const CPoint at = oxcal::PopupPosition(field, m_size, work);
    SetWindowPos(nullptr, at.x, at.y, m_size.cx, m_size.cy, SWP_NOZORDER | SWP_SHOWWINDOW);
    ShowWindow(SW_SHOW);
    // With the capture, mouse input over the buttons and beyond the popup's edge comes to this
    // window. The buttons thus see no clicks of their own; the handlers test their rectangles and
    // set their pressed look.
    SetCapture();
    // m_pressed tells what the left button went down on: 1 today, 2 none, 3 a day, 0 nothing of
    // these.
    m_pressed = 0;

    BOOL answer = FALSE;
    MSG msg;
    for (;;) {
        if (::GetCapture() != m_hWnd)
            break;  // the capture went elsewhere: cancel
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The quit message is put back so that the loop outside this one ends too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0)
            break;
        if (msg.message == WM_KEYDOWN) {
            if (msg.wParam == VK_ESCAPE)
                break;
            continue;  // every other key is swallowed
        }
        if (msg.message == WM_RBUTTONDOWN)
            break;
        // The mouse handlers post this message, since a sent one would bypass GetMessageW. 1 means
        // picked, 0 a click outside.
        if (msg.message == WM_CALENDAR_PICKED && msg.hwnd == m_hWnd) {
            answer = msg.wParam != 0;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    // The loop can end while an arrow is held down, and the timer must not outlive it.
    KillTimer(0);
    m_scrollDirection = 0;
    ShowWindow(SW_HIDE);
    if (answer)
        *date = m_result;
    return answer;
}

void COXCalendarPopup::OnLButtonDown(CPoint point)
{
    CRect window;
    GetWindowRect(&window);
    CPoint screen = point;
    ClientToScreen(&screen);
    // The whole window is tested, in screen coordinates, so a press on the border does not count
    // as outside.
    if (!window.PtInRect(screen)) {
        PostMessage(WM_CALENDAR_PICKED, 0, 0);
        return;
    }
    const int cell = CellFromPoint(point);
    if (cell >= 0) {
        m_pressed = 3;
        m_result = CellDate(cell);
        if (!Valid(m_selected) || m_selected != m_result) {
            m_selected = m_result;
            Invalidate();
        }
        return;
    }
    CRect today, none;
    m_today.GetWindowRect(&today);
    ScreenToClient(&today);
    m_none.GetWindowRect(&none);
    ScreenToClient(&none);
    if (today.PtInRect(point) && m_today.IsWindowEnabled()) {
        m_result = m_todayDate;
        m_pressed = 1;
        m_today.SendMessage(BM_SETSTATE, TRUE, 0);
    } else if (none.PtInRect(point)) {
        m_result = NullDate();
        m_pressed = 2;
        m_none.SendMessage(BM_SETSTATE, TRUE, 0);
    } else if (const int arrow = HitTestArrows(point)) {
        // One step at once, then one every 200 ms while the arrow is held.
        ScrollMonth(arrow);
        m_scrollDirection = arrow;
        SetTimer(0, 200, nullptr);
    }
}

void COXCalendarPopup::OnMouseMove(CPoint point)
{
    // Sliding off the arrow ends the scrolling; sliding back does not start it again.
    if (m_scrollDirection != 0 && HitTestArrows(point) != m_scrollDirection) {
        KillTimer(0);
        m_scrollDirection = 0;
    }
    if (m_pressed == 1 || m_pressed == 2) {
        CButton& button = m_pressed == 1 ? m_today : m_none;
        CRect r;
        button.GetWindowRect(&r);
        ScreenToClient(&r);
        button.SendMessage(BM_SETSTATE, r.PtInRect(point), 0);
    } else if (m_pressed == 3) {
        const int cell = CellFromPoint(point);
        // Off the grid or over a day outside the range, the last good day stays selected.
        if (cell >= 0 && CellDate(cell) != m_selected) {
            m_selected = m_result = CellDate(cell);
            Invalidate();
        }
    }
}

// A release off the pressed button or on no pickable cell posts nothing, and the popup stays open.
// m_result may then hold an abandoned choice, which Pick ignores unless a later release posts a 1.
void COXCalendarPopup::OnLButtonUp(CPoint point)
{
    if (m_scrollDirection != 0) {
        KillTimer(0);
        m_scrollDirection = 0;
    }
    if (m_pressed == 1 || m_pressed == 2) {
        CButton& button = m_pressed == 1 ? m_today : m_none;
        button.SendMessage(BM_SETSTATE, FALSE, 0);
        CRect r;
        button.GetWindowRect(&r);
        ScreenToClient(&r);
        if (r.PtInRect(point)) {
            m_result = m_pressed == 1 ? m_todayDate : NullDate();
            PostMessage(WM_CALENDAR_PICKED, 1, 0);
        }
    } else if (m_pressed == 3) {
        const int cell = CellFromPoint(point);
        if (cell >= 0) {
            m_result = CellDate(cell);
            PostMessage(WM_CALENDAR_PICKED, 1, 0);
        }
    }
    m_pressed = 0;
}

void COXCalendarPopup::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    CDC* dc = CDC::FromHandle(hdc);
    DrawFrameControl(hdc, &m_prevArrow, DFC_SCROLL, DFCS_SCROLLLEFT);
    DrawFrameControl(hdc, &m_nextArrow, DFC_SCROLL, DFCS_SCROLLRIGHT);
    const CStringArray& months = CalendarMonthNames();
    if (Valid(m_displayed))
        m_title.SetWindowText(months[m_displayed.GetMonth() - 1] + m_displayed.Format(L" %Y"));
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    const CStringArray& days = CalendarDayNames();
    for (int c = 0; c < 7; ++c) {
        CRect r = GetCellRect(c);
        r.OffsetRect(0, -m_cell.cy);
        // With weeks from Sunday (6), column 0 takes days[6], Sunday, and column 1 takes days[7 %
        // 7], which is days[0], Monday.
        dc->DrawText(days[(c + m_firstDayOfWeek) % 7].Left(1), &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    }
    dc->MoveTo(m_grid.left, m_grid.top - 1);
    dc->LineTo(m_grid.right, m_grid.top - 1);
    dc->MoveTo(m_grid.left, m_grid.bottom + 1);
    dc->LineTo(m_grid.right, m_grid.bottom + 1);
    if (Valid(m_displayed)) {
        const COleDateTime first = oxcal::FirstCellDate(m_displayed, m_firstDayOfWeek);
        for (int cell = 0; cell < 42; ++cell) {
            const COleDateTime date = first + COleDateTimeSpan(cell, 0, 0, 0);
            if (!Valid(date))
                continue;
            CRect r = GetCellRect(cell);
            const bool selected = Valid(m_selected) && date == m_selected;
            if (selected) {
                CRect fill = r;
                fill.OffsetRect(1, 0);
                dc->FillSolidRect(&fill, GetSysColor(COLOR_HIGHLIGHT));
                dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                // Set for each cell, since a selected one before it changed the colour. Days of
                // the neighbouring months take the shadow colour; the range makes no difference
                // here.
                dc->SetTextColor(date.GetMonth() == m_displayed.GetMonth() ? RGB(0, 0, 0)
                                                                           : GetSysColor(COLOR_BTNSHADOW));
            }
            CString text;
            text.Format(L"%d", date.GetDay());
            dc->DrawText(text, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
            if (date == m_todayDate) {
                CPen red(PS_SOLID, 1, RGB(192, 0, 0));
                CPen* oldPen = dc->SelectObject(&red);
                // The hollow brush keeps the number drawn before it visible.
                HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
                CRect mark = r;
                mark.OffsetRect(1, 0);
                dc->Rectangle(&mark);
                SelectObject(hdc, oldBrush);
                // The red pen is destroyed at the end of this block and must not be selected in
                // the device context by then.
                dc->SelectObject(oldPen);
            }
        }
    }
    dc->SelectObject(old);
    ::EndPaint(m_hWnd, &ps);
}

LRESULT COXCalendarPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The coordinates are read as signed, because with the capture the mouse can be left of or
    // above the window. They mean a point just in the mouse messages.
    const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(point); return 0;
    case WM_LBUTTONUP: OnLButtonUp(point); return 0;
    case WM_MOUSEMOVE: OnMouseMove(point); return 0;
    case WM_TIMER:
        // A timer message still queued when the scrolling stopped finds direction 0 and scrolls
        // nothing.
        if (wParam == 0 && m_scrollDirection != 0) {
            ScrollMonth(m_scrollDirection);
            return 0;
        }
        break;
    case WM_SETTINGCHANGE: LoadCalendarNames(); return 0;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
