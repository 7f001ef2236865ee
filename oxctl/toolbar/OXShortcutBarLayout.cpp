// COXShortcutBar's layout and painting: the headers' places, the expanded
// group's window, the expansion, hit tests, and the hot, dragged and drop
// groups as they are drawn.
#include "oxctl/toolbar/OXShortcutBar.h"

#include <algorithm>

namespace {

// Repaints at once instead of waiting for WM_PAINT, which the steps of the expansion animation
// rely on. A null rect means the whole window.
void RedrawNow(HWND hwnd, const RECT* rect)
{
    if (hwnd != nullptr)
        ::RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout and painting

void COXShortcutBar::RecalcLayout()
{
    // Places the headers from the top down, then opens a gap for the expanded group's window by
    // moving headers towards the bottom. It only computes rectangles; callers repaint and move the
    // group's window themselves.
    m_rectChild.SetRectEmpty();
    m_headers.clear();
    if (GetSafeHwnd() == nullptr || m_groups.empty())
        return;
    CRect c;
    GetClientRect(c);
    COXShortcutBarSkin* skin = GetSkin();
    const int flag = skin != nullptr ? skin->m_nLayout : 1;
    int y = c.top;
    int last = c.top;
    for (int order = 0; order < GetGroupCount(); ++order) {
        ShortcutGroupHandle g = FindGroupByOrder(order);
        if (g == nullptr)
            continue;
        CRect header(c.left, y, c.right, y + GetGroupHeaderHeight(g));
        m_headers[g] = header;
        last = header.bottom;
        y = header.bottom + m_nHeaderSpacing;
    }
    // Without an expanded group the headers stay stacked at the top and the child rectangle stays
    // empty.
    if (!((last < c.bottom || flag == 1) && m_hExpandedGroup != nullptr))
        return;
    const CRect e = m_headers[m_hExpandedGroup];
    CRect child;
    // With layout 1 the child sits between its own header and the next. Take a client 400 high,
    // three headers of 20 with spacing 2, and the first expanded: last is 64, the child runs from
    // 20 to 356, and the other headers move down by 336 to 358 and 380. In other layouts the
    // headers move down together, here to 336, and the child fills 25 to 336.
    if (flag == 1)
        child.SetRect(e.left, e.bottom, e.right, c.bottom - (last - e.bottom));
    else
        child.SetRect(e.left, 25, e.right, c.bottom - last);
    child.left += m_rectChildMargins.left;
    child.top += m_rectChildMargins.top;
    child.right -= m_rectChildMargins.right;
    child.bottom -= m_rectChildMargins.bottom;
    // Margins can use up a small child area; an empty rectangle then makes ShowGroupWindow hide
    // the window.
    if (child.top >= child.bottom || child.left >= child.right)
        child.SetRectEmpty();
    m_rectChild = child;
    // The threshold is the top of the header after the expanded one, so that header and those
    // below it move. Zero takes in the whole stack.
    OffsetHeadersBelow(flag == 1 ? e.bottom + m_nHeaderSpacing : 0, c.bottom - last);
}

void COXShortcutBar::OffsetHeadersBelow(int threshold, int offset)
{
    for (auto& h : m_headers)
        if (h.second.top >= threshold)
            h.second.OffsetRect(0, offset);
}

// Returns FALSE for a group that has no header in the last layout, which callers use to skip
// drawing it.
BOOL COXShortcutBar::GetGroupHeaderRect(ShortcutGroupHandle group, LPRECT rect) const
{
    auto it = m_headers.find(group);
    if (it == m_headers.end() || rect == nullptr)
        return FALSE;
    *rect = it->second;
    return TRUE;
}

void COXShortcutBar::RepaintBar()
{
    if (GetSafeHwnd() != nullptr)
        RedrawNow(GetSafeHwnd(), nullptr);
}

// The child area is clipped out, the background is drawn around the headers, and each visible
// header is composed in a bitmap and copied over in one step to avoid flicker.
void COXShortcutBar::OnPaint()
{
    CPaintDC dc(this);
    const int saved = dc.SaveDC();
    CRect client;
    GetClientRect(client);
    dc.IntersectClipRect(client);
    if (!m_rectChild.IsRectEmpty())
        dc.ExcludeClipRect(m_rectChild);
    DrawBackground(&dc);
    for (int order = 0; order < GetGroupCount(); ++order) {
        ShortcutGroupHandle g = FindGroupByOrder(order);
        CRect r;
        if (!GetGroupHeaderRect(g, &r) || r.IsRectEmpty() || !dc.RectVisible(r))
            continue;
        CDC memory;
        CBitmap bitmap;
        if (!memory.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, r.Width(), r.Height()))
            break;
        CBitmap* old = memory.SelectObject(&bitmap);
        DrawGroupHeaderInto(memory, g, r.Size());
        dc.BitBlt(r.left, r.top, r.Width(), r.Height(), &memory, 0, 0, SRCCOPY);
        // The bitmap must leave the memory DC before both are destroyed at the end of the pass.
        memory.SelectObject(old);
    }
    dc.RestoreDC(saved);
}

void COXShortcutBar::DrawBackground(CDC* dc)
{
    // The exclusions made here are undone by RestoreDC, so OnPaint can draw the headers afterwards
    // on the same DC.
    const int saved = dc->SaveDC();
    for (auto& h : m_headers)
        dc->ExcludeClipRect(h.second);
    if (!m_rectChild.IsRectEmpty())
        dc->ExcludeClipRect(m_rectChild);
    COXShortcutBarSkin* skin = GetSkin();
    if (skin != nullptr) {
        skin->DrawTitleBand(this, dc);
        CRect client;
        GetClientRect(client);
        const BOOL own = HasGroupListBkColor(m_hExpandedGroup);
        skin->FillBackground(dc, client, this, own, own ? GetGroupListBkColor(m_hExpandedGroup) : 0);
    }
    dc->RestoreDC(saved);
}

void COXShortcutBar::DrawGroupHeaderInto(CDC& memory, ShortcutGroupHandle group, const CSize& size)
{
    DRAWITEMSTRUCT dis{};
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
    // On 64-bit builds itemID holds only the low half of the handle; DrawGroupHeader takes the
    // whole handle from itemData.
    dis.itemID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(group));
    dis.itemData = reinterpret_cast<ULONG_PTR>(group);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_DEFAULT;
    dis.hwndItem = GetSafeHwnd();
    dis.hDC = memory.GetSafeHdc();
    dis.rcItem = CRect(CPoint(0, 0), size);
    DrawGroupHeader(&dis);
}

BOOL COXShortcutBar::DrawGroupHeader(LPDRAWITEMSTRUCT dis)
{
    ShortcutGroupHandle g = reinterpret_cast<ShortcutGroupHandle>(dis->itemData);
    // A non-zero reply means the receiver of the notice has drawn the header, and the skin is left
    // out.
    if (const LRESULT reply = Notify(SCBN_DRAW_HEADER, g, -1, reinterpret_cast<LPARAM>(dis)))
        return static_cast<BOOL>(reply);
    if (COXShortcutBarSkin* skin = GetSkin())
        skin->DrawGroupHeader(dis, this);
    return TRUE;
}

void COXShortcutBar::ShowGroupWindow(ShortcutGroupHandle group, BOOL repaint)
{
    CWnd* wnd = GetGroupWindow(group);
    if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr)
        return;
    if (m_rectChild.IsRectEmpty()) {
        wnd->ShowWindow(SW_HIDE);
        return;
    }
    // The window is moved without activation, so expanding a group doesn't take the focus from
    // where the user is working.
    wnd->SetWindowPos(nullptr, m_rectChild.left, m_rectChild.top, m_rectChild.Width(), m_rectChild.Height(),
                      SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (repaint)
        RedrawNow(wnd->GetSafeHwnd(), nullptr);
    wnd->ShowWindow(SW_SHOWNA);
}

void COXShortcutBar::HideGroupWindow(ShortcutGroupHandle group)
{
    // The handle is looked up first, so a null or unknown group is ignored.
    if (Group(group) == nullptr)
        return;
    if (CWnd* wnd = GetGroupWindow(group))
        if (wnd->GetSafeHwnd() != nullptr)
            wnd->ShowWindow(SW_HIDE);
}

// Makes group the expanded one and returns the one before it. A null group collapses the bar. When
// a handler refuses SCBN_GROUP_EXPANDING, nothing changes and the still expanded group is
// returned.
ShortcutGroupHandle COXShortcutBar::ExpandGroup(ShortcutGroupHandle group)
{
    StopHoverTimer();
    if (group == m_hExpandedGroup)
        return group;
    if (Notify(SCBN_GROUP_EXPANDING, group, -1, 0) != 0)
        return m_hExpandedGroup;
    ShortcutGroupHandle old = m_hExpandedGroup;
    m_hExpandedGroup = group;
    COXShortcutBarSkin* skin = GetSkin();
    // The animation needs layout 1, an old and a new group, and a visible child area; otherwise
    // the bar goes straight to the final layout.
    if (skin != nullptr && skin->m_nLayout == 1 && (m_dwBarStyle & SCBS_ANIMATE_EXPAND) && old != nullptr &&
        group != nullptr && !m_rectChild.IsRectEmpty() && GetSafeHwnd() != nullptr) {
        const int a = GetGroupOrder(group);
        const int b = GetGroupOrder(old);
        if (b != -1) {
            // The headers after the upper group, up to and including the lower one, slide. With
            // old 0 and new 2, headers 1 and 2 move up and the old child shrinks from the bottom;
            // the other way round they move down and it shrinks from the top.
            const bool up = b < a;
            CWnd* w = GetGroupWindow(old);
            CRect r = GetChildRect();
            const OXExpandPlan plan = OXShortcutBarExpandPlan(r.Height());
            m_animationSteps.clear();
            for (int s : plan.steps) {
                // This start value is an empty rectangle, which UnionRect ignores, so u grows to
                // cover just the old and new places of the moved headers.
                CRect u(0xFFFF, 0xFFFF, 0, 0);
                for (int k = std::min(a, b) + 1; k <= std::max(a, b); ++k) {
                    auto it = m_headers.find(FindGroupByOrder(k));
                    if (it == m_headers.end())
                        continue;
                    u.UnionRect(u, it->second);
                    it->second.OffsetRect(0, up ? -s : s);
                    u.UnionRect(u, it->second);
                }
                if (up)
                    r.bottom -= s;
                else
                    r.top += s;
                m_rectChild = r;
                if (w != nullptr && w->GetSafeHwnd() != nullptr)
                    w->SetWindowPos(nullptr, r.left, r.top, r.Width(), std::max(0, r.Height()),
                                    SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
                RedrawNow(GetSafeHwnd(), u);
                m_animationSteps.push_back(s);
                ::Sleep(static_cast<DWORD>(plan.delay));
            }
        }
    }
    // The steps shifted the stored rectangles directly; a full layout replaces them with the exact
    // final ones.
    RecalcLayout();
    HideGroupWindow(old);
    RepaintBar();
    ShowGroupWindow(group, TRUE);
    Notify(SCBN_GROUP_EXPANDED, group, -1, 0);
    return old;
}

// The child area is tested before the headers and reports the expanded group. A point on neither
// gives null and SCB_HIT_NOWHERE; code may be null.
ShortcutGroupHandle COXShortcutBar::HitTest(int x, int y, int* code) const
{
    const CPoint p(x, y);
    int hit = SCB_HIT_NOWHERE;
    ShortcutGroupHandle result = nullptr;
    if (!m_rectChild.IsRectEmpty() && m_rectChild.PtInRect(p)) {
        hit = SCB_HIT_CHILD;
        result = m_hExpandedGroup;
    } else {
        for (auto& h : m_headers) {
            if (h.second.PtInRect(p)) {
                hit = SCB_HIT_HEADER;
                result = h.first;
                break;
            }
        }
    }
    if (code != nullptr)
        *code = hit;
    return result;
}

void COXShortcutBar::RedrawGroupHeader(ShortcutGroupHandle group)
{
    CRect r;
    if (group != nullptr && GetGroupHeaderRect(group, &r))
        RedrawNow(GetSafeHwnd(), r);
}

ShortcutGroupHandle COXShortcutBar::SetHotGroup(ShortcutGroupHandle group)
{
    ShortcutGroupHandle old = m_hHotGroup;
    if (group != old) {
        m_hHotGroup = group;
        // Both headers are repainted only if the style shows hot headers; the mark itself is kept
        // in either case.
        if (m_dwBarStyle & SCBS_HOT_HEADERS) {
            RedrawGroupHeader(old);
            RedrawGroupHeader(group);
        }
    }
    return old;
}

ShortcutGroupHandle COXShortcutBar::SetDraggedGroup(ShortcutGroupHandle group)
{
    ShortcutGroupHandle old = m_hDragGroup;
    m_hDragGroup = group;
    // The handler gets the address of the stored drag offset, not a copy.
    Notify(SCBN_HEADER_DRAG, group, -1, reinterpret_cast<LPARAM>(&m_ptDragOffset));
    return old;
}

ShortcutGroupHandle COXShortcutBar::SetDropGroup(ShortcutGroupHandle group)
{
    ShortcutGroupHandle old = m_hDropGroup;
    m_hDropGroup = group;
    return old;
}

// Also forgets the group the timer was waiting for, and may be called when no timer runs.
void COXShortcutBar::StopHoverTimer()
{
    if (m_nHoverTimer != 0 && GetSafeHwnd() != nullptr)
        KillTimer(TimerHover);
    m_nHoverTimer = 0;
    m_hHoverGroup = nullptr;
}

// Renders the header into a one-image list that the caller must delete. Returns null if the group
// has no header; if the bitmap can't be made, the list comes back empty.
CImageList* COXShortcutBar::CreateHeaderDragImage(ShortcutGroupHandle group)
{
    CRect r;
    if (!GetGroupHeaderRect(group, &r))
        return nullptr;
    // The flag is raised only around the drawing, so drawing code can tell a drag image from a
    // normal paint.
    m_bCreatingDragImage = TRUE;
    CImageList* list = new CImageList;
    list->Create(r.Width(), r.Height(), 0, 0, 1);
    CClientDC client(this);
    CDC memory;
    CBitmap bitmap;
    if (memory.CreateCompatibleDC(&client) && bitmap.CreateCompatibleBitmap(&client, r.Width(), r.Height())) {
        CBitmap* old = memory.SelectObject(&bitmap);
        DrawGroupHeaderInto(memory, group, r.Size());
        // An image list can't take a bitmap that is still selected into a DC, so it is released
        // before Add.
        memory.SelectObject(old);
        list->Add(&bitmap, static_cast<CBitmap*>(nullptr));
    }
    m_bCreatingDragImage = FALSE;
    return list;
}
