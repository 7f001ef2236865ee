/*
 * Paints a strip of sheet tabs and turns mouse input on it into tab choice, scrolling and
 * resizing. Painting and both button-down handlers walk the same widths, starting at m_scrollWidth
 * - m_scrollOffset, so a change to one walk has to be made in the others. OnMouseMove arms the
 * right edge, OnLButtonDown starts a drag only if it is armed, further moves go through
 * SetTabWidth to the control's layout, and OnLButtonUp ends the drag. OnSize derives the scroll
 * limit used by clicks and the small bar.
 */
#include "grid/UGTab.h"

#include "grid/UGCtrl.h"

BEGIN_MESSAGE_MAP(CUGTab, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONDOWN()
    ON_WM_HSCROLL()
    ON_WM_SETCURSOR()
    ON_MESSAGE(WM_HELPHITTEST, &CUGTab::OnHelpHitTest)
    ON_MESSAGE(WM_HELP, &CUGTab::OnHelp)
END_MESSAGE_MAP()

CUGTab::CUGTab()
{
    m_tabFont.CreateFont(14, 0, 0, 0, 500, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial");
    m_font = &m_tabFont;
    // Room for the bar's two arrow buttons with no track between them. OnCreate and OnSize size
    // the bar from it, and the unscrolled tabs begin at this x.
    m_scrollWidth = GetSystemMetrics(SM_CXHSCROLL) * 2;
}

CUGTab::~CUGTab() {}

BOOL CUGTab::PreCreateWindow(CREATESTRUCTW& cs)
{
    // Keeps the strip's own painting off the child scroll bar.
    cs.style |= WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

int CUGTab::OnCreate(LPCREATESTRUCTW cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    const RECT bar = {client.left, client.top, client.left + m_scrollWidth, client.bottom};
    m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, bar, this, UG_TABSCROLL_ID);
    return 0;
}

void CUGTab::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    CRect client;
    GetClientRect(&client);
    // The bar starts one pixel down, which leaves the top row free for the black line that OnPaint
    // draws there.
    if (m_scrollBar.GetSafeHwnd())
        m_scrollBar.MoveWindow(client.left, client.top + 1, m_scrollWidth - client.left, client.Height() - 1);
    if (m_tabCount > 0) {
        int sum = 0;
        for (int i = 0; i < m_tabCount && i < MAX_TABS; i++)
            sum += m_widths[i];
        // The limit is the tabs' overrun plus 20. Widths adding up to 300, a bar of 34 and a
        // client width of 200 give an overrun of 134 and a limit of 154. The 20 covers the 19
        // pixels OnLButtonDown leaves to the right of a chosen tab, so the last tab can be brought
        // fully into view.
        const int offset = sum + m_scrollWidth - client.Width();
        m_maxScrollOffset = offset > 0 ? offset + 20 : 0;
    }
}

int CUGTab::SetTabWidth(int width)
{
    if (!m_ctrl || !m_sheet)
        return UG_ERROR;
    m_sheet->m_tabWidth = width > 40 ? width : 40;
    // The flag is up only while this layout runs, which tells LayoutComponents that just the
    // strip's width changed.
    m_ctrl->m_tabSizing = 1;
    m_ctrl->LayoutComponents();
    m_ctrl->m_tabSizing = 0;
    return UG_SUCCESS;
}

int CUGTab::Redraw()
{
    if (!GetSafeHwnd())
        return UG_SUCCESS;
    InvalidateRect(nullptr, TRUE);
    UpdateWindow();
    return UG_SUCCESS;
}

// The trapezoid is wider at the top: x 100 and width 50 give 100 to 159 along the top and 107 to
// 152 along the bottom. The next tab starts at 150, so the slants of neighbours overlap.
void CUGTab::TabShape(int x, int width, const RECT& area, POINT shape[4]) const
{
    shape[0] = POINT{x, area.top};
    shape[1] = POINT{x + 7, area.bottom};
    shape[2] = POINT{x + width + 2, area.bottom};
    shape[3] = POINT{x + width + 9, area.top};
}

void CUGTab::OnPaint()
{
    CPaintDC dc(this);
    // The CPaintDC has validated the window by now, so leaving early does not bring the same
    // WM_PAINT straight back.
    if (!m_sheet || !m_sheet->m_paintingEnabled)
        return;
    // The matching RestoreDC takes the local pens out of the device context before they are
    // destroyed.
    const int saved = dc.SaveDC();
    if (m_font)
        dc.SelectObject(m_font);
    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen face(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    RECT area = client;
    area.right -= 1;
    area.bottom -= 1;
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(&black);

    // The per-tab arrays hold MAX_TABS entries, so a larger m_tabCount must not drive the loop.
    const int count = m_tabCount < MAX_TABS ? m_tabCount : MAX_TABS;
    int x = m_scrollWidth - m_scrollOffset;
    int currentX = x;
    for (int i = 0; i < count; i++) {
        const int w = m_widths[i];
        if (i == m_currentTab) {
            currentX = x;
        } else {
            POINT shape[4];
            TabShape(x, w, area, shape);
            CBrush back(m_backColors[i]);
            CBrush* old = dc.SelectObject(&back);
            dc.Polygon(shape, 4);
            dc.SelectObject(old);
            dc.SetTextColor(m_textColors[i]);
            dc.ExtTextOut(x + 10, area.top + 1, 0, nullptr, m_labels[i], nullptr);
        }
        x += w;
    }
    // The current tab is drawn last, over its neighbours, open towards the
    // cell area.
    if (m_currentTab >= 0 && m_currentTab < count) {
        const int i = m_currentTab;
        const int w = m_widths[i];
        POINT shape[4];
        TabShape(currentX, w, area, shape);
        CBrush back(m_selBackColors[i]);
        CBrush* old = dc.SelectObject(&back);
        dc.Polygon(shape, 4);
        dc.SelectObject(old);
        CPen open(PS_SOLID, 1, m_selBackColors[i]);
        CPen* oldPen = dc.SelectObject(&open);
        // Paints over the black top outline in the tab's own colour. LineTo leaves out its end
        // point, so the outline's two corner pixels stay black.
        dc.MoveTo(currentX + 1, area.top);
        dc.LineTo(currentX + w + 9, area.top);
        dc.SelectObject(oldPen);
        dc.SetTextColor(m_selTextColors[i]);
        dc.ExtTextOut(currentX + 10, area.top + 1, 0, nullptr, m_labels[i], nullptr);
    }

    // The grip along the right edge.
    struct GripLine {
        // Counted leftwards from the right edge. These six columns are the ones on which
        // OnMouseMove arms the drag, so both must change together.
        int offset;
        CPen* pen;
    } grip[] = {{1, &black}, {2, &shadow}, {3, &face}, {4, &face}, {5, &white}, {6, &face}};
    for (const GripLine& line : grip) {
        dc.SelectObject(line.pen);
        dc.MoveTo(client.right - line.offset, client.top);
        dc.LineTo(client.right - line.offset, client.bottom);
    }
    if (m_scrollBar.GetSafeHwnd()) {
        m_scrollBar.Invalidate();
        m_scrollBar.UpdateWindow();
    }
    dc.SelectObject(&black);
    dc.MoveTo(0, client.top);
    dc.LineTo(m_scrollWidth + 1, client.top);
    dc.RestoreDC(saved);
}

BOOL CUGTab::OnEraseBkgnd(CDC* dc)
{
    (void)dc;
    // OnPaint fills the whole client area itself; erasing first would only add flicker.
    return TRUE;
}

void CUGTab::OnLButtonDown(UINT flags, CPoint point)
{
    // An armed edge wins over a tab lying under it. The capture keeps mouse moves coming once the
    // pointer leaves the strip.
    if (m_edgeArmed) {
        SetCapture();
        m_resizing = 1;
        return;
    }
    CRect client;
    GetClientRect(&client);
    const int count = m_tabCount < MAX_TABS ? m_tabCount : MAX_TABS;
    int x0 = m_scrollWidth - m_scrollOffset;
    for (int i = 0; i < count; i++) {
        const int x1 = x0 + m_widths[i];
        if (point.x >= x0 && point.x <= x1 + 2) {
            m_currentTab = i;
            // The chosen tab is scrolled into view.
            if (x0 - 5 < m_scrollWidth) {
                // Works out to the widths before the tab less 5, which puts the tab 5 pixels right
                // of the bar. With a bar of 34, an offset of 60 and 50 pixels of tabs before it,
                // x0 is 24 and the new offset 45, so the tab moves to 39.
                const int offset = m_scrollOffset + x0 - m_scrollWidth - 5;
                m_scrollOffset = offset > 0 ? offset : 0;
            }
            if (x1 + 19 > client.right) {
                const int offset = m_scrollOffset + x1 + 19 - client.right;
                m_scrollOffset = offset < m_maxScrollOffset ? offset : m_maxScrollOffset;
            }
            InvalidateRect(nullptr, TRUE);
            if (m_ctrl)
                m_ctrl->OnTabSelected(m_ids[i]);
        }
        x0 = x1;
    }
    CWnd::OnLButtonDown(flags, point);
}

void CUGTab::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_resizing) {
        m_resizing = 0;
        ReleaseCapture();
    }
    CWnd::OnLButtonUp(flags, point);
}

void CUGTab::OnMouseMove(UINT flags, CPoint point)
{
    (void)flags;
    if (m_resizing) {
        // The strip's client area starts at x 0, so the pointer's x is the wanted width;
        // SetTabWidth raises small or negative values to 40.
        SetTabWidth(point.x);
        return;
    }
    CRect client;
    GetClientRect(&client);
    m_edgeArmed = point.x > client.right - 7 ? 1 : 0;
}

void CUGTab::OnRButtonDown(UINT flags, CPoint point)
{
    (void)flags;
    if (!m_ctrl || !m_sheet || !m_sheet->m_popupMenuEnabled)
        return;
    // Stays -1 when the click misses the tabs, and the menu is still requested with that value.
    // Where two tabs overlap, the left one is taken.
    int hit = -1;
    const int count = m_tabCount < MAX_TABS ? m_tabCount : MAX_TABS;
    int x0 = m_scrollWidth - m_scrollOffset;
    for (int i = 0; i < count && hit < 0; i++) {
        const int x1 = x0 + m_widths[i];
        if (point.x >= x0 && point.x <= x1 + 2)
            hit = i;
        x0 = x1;
    }
    POINT screen = point;
    ClientToScreen(&screen);
    m_ctrl->ShowPopupMenu(hit, 0, screen, UG_SECTION_TAB);
}

void CUGTab::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    if (code == SB_LINELEFT && m_scrollOffset > 0) {
        m_scrollOffset -= 5;
        InvalidateRect(nullptr, TRUE);
    } else if (code == SB_LINERIGHT && m_scrollOffset < m_maxScrollOffset - 5) {
        // Taken only if the result stays below the limit: with a limit of 154, an offset of 148
        // moves to 153 and 149 stays.
        m_scrollOffset += 5;
        InvalidateRect(nullptr, TRUE);
    }
    CWnd::OnHScroll(code, pos, bar);
}

BOOL CUGTab::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    (void)wnd;
    (void)hitTest;
    (void)message;
    if (m_edgeArmed && m_sheet)
        SetCursor(m_sheet->m_colSizeCursor);
    else
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // TRUE ends the cursor handling here, so the default does not replace the cursor just set.
    return TRUE;
}

LRESULT CUGTab::OnHelpHitTest(WPARAM, LPARAM)
{
    if (!m_ctrl)
        return 0;
    return m_ctrl->OnGetHelpId(m_ctrl->GetCurrentCol(), m_ctrl->GetCurrentRow(), UG_SECTION_TAB);
}

LRESULT CUGTab::OnHelp(WPARAM, LPARAM lParam)
{
    const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (!info || info->iContextType != HELPINFO_WINDOW || !m_ctrl)
        return 0;
    const int id = m_ctrl->OnGetHelpId(m_ctrl->GetCurrentCol(), m_ctrl->GetCurrentRow(), UG_SECTION_TAB);
    // Id 0 means no help: nothing is started for it.
    if (id != 0 && FwGetApp())
        FwGetApp()->WinHelp((DWORD_PTR)id, HELP_CONTEXT);
    return 1;
}
