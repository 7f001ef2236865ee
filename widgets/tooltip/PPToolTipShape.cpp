// The tip on the screen: its geometry, placement, shape and shadow, and the
// frames composed off-screen.
#include "widgets/tooltip/PPToolTip.h"

#include <algorithm>

#include "widgets/tooltip/Monitor.h"

namespace {

// Both tables follow the order of SizeIndex: corner width and height, text margins, then the
// anchor's width, height and margin, then two reserved slots. With the plain set's zero anchor
// width and height, BuildTipRegion adds no triangle.
const int kBalloonSizes[CPPToolTip::SIZE_COUNT] = {16, 16, 12, 12, 12, 16, 16, 0, 0};
const int kPlainSizes[CPPToolTip::SIZE_COUNT] = {0, 0, 3, 1, 0, 0, 0, 0, 0};

// A placement code is a side plus a position along it. The base 0, 16, 32 or 48 puts the anchor on
// the window's top, bottom, left or right edge; adding 0, 1 or 2 puts it near the edge's start,
// near its end, or centred. XOR 16 therefore swaps opposite sides and XOR 1 swaps start and end.
// With the anchor on top, the tip hangs below the point.
bool AnchorTop(UINT code)
{
    return code <= 2;
}
bool AnchorBottom(UINT code)
{
    return code >= 16 && code <= 18;
}
bool AnchorLeft(UINT code)
{
    return code >= 32 && code <= 34;
}
bool AnchorRight(UINT code)
{
    return code >= 48 && code <= 50;
}

// A memory DC holding a bitmap, restored and deleted with it.
class MemoryDC {
public:
    // A null bitmap, such as one whose creation failed, leaves m_old null, so ready() is false and
    // callers skip their drawing.
    MemoryDC(HDC like, HBITMAP bitmap) : m_dc(CreateCompatibleDC(like))
    {
        if (m_dc && bitmap)
            m_old = SelectObject(m_dc, bitmap);
    }
    ~MemoryDC()
    {
        // GDI cannot delete a bitmap while it is selected, nor select it into two DCs at once. The
        // old object goes back first, so the bitmap is free again as soon as this object leaves
        // its scope.
        if (m_dc && m_old)
            SelectObject(m_dc, m_old);
        if (m_dc)
            DeleteDC(m_dc);
    }
    // A copy would restore and delete the same DC twice.
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC dc() const { return m_dc; }
    bool ready() const { return m_dc && m_old; }

private:
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Looks

void CPPToolTip::SetSize(int index, int value)
{
    if (index >= 0 && index < SIZE_COUNT)
        m_sizes[index] = value;
}

int CPPToolTip::GetSize(int index) const
{
    return index >= 0 && index < SIZE_COUNT ? m_sizes[index] : 0;
}

void CPPToolTip::SetDefaultSizes(BOOL balloon)
{
    std::copy(balloon ? kBalloonSizes : kPlainSizes, (balloon ? kBalloonSizes : kPlainSizes) + SIZE_COUNT, m_sizes);
}

// The new brush passes to the overload below, which keeps it or, for a zero width or height,
// deletes it.
void CPPToolTip::SetBorder(COLORREF color, int width, int height)
{
    SetBorder(CreateSolidBrush(color), width, height);
}

// Takes ownership of the brush. The previous one is deleted unless the same handle is passed
// again. A null brush, or a zero width or height, leaves the tip without a border, and PaintTip
// then skips DrawBorder.
void CPPToolTip::SetBorder(HBRUSH brush, int width, int height)
{
    if (m_borderBrush && m_borderBrush != brush)
        DeleteObject(m_borderBrush);
    m_borderBrush = nullptr;
    m_borderWidth = m_borderHeight = 0;
    if (brush && width && height) {
        m_borderBrush = brush;
        m_borderWidth = width;
        m_borderHeight = height;
    } else if (brush) {
        DeleteObject(brush);
    }
}

void CPPToolTip::SetTooltipShadow(int dx, int dy, BYTE darkness, BOOL soft, int depthX, int depthY)
{
    m_shadowDx = dx;
    m_shadowDy = dy;
    // The cap keeps 100 - m_shadowDarkness in PaintTip from going negative.
    m_shadowDarkness = std::min<int>(darkness, 100);
    m_shadowSoft = soft;
    m_shadowDepthX = depthX;
    m_shadowDepthY = depthY;
}

void CPPToolTip::DrawBorder(HDC dc, HRGN region)
{
    FrameRgn(dc, region, m_borderBrush, m_borderWidth, m_borderHeight);
}

// ---------------------------------------------------------------------------
// Placement and shape

UINT CPPToolTip::PlaceTip(UINT code, POINT p, POINT& anchor, RECT& body, RECT& window, RECT& text,
                          const RECT& screen) const
{
    // The code is fitted to the screen first, the anchor's point is derived from the settled code,
    // and that point is then shifted if the window would still stick out. The body must start at
    // (0, 0), because w and h are read from right and bottom. The caller puts the window at p
    // minus anchor. A code outside the four sides gets no anchor room and keeps the anchor at (0,
    // 0).
    const int ah = m_sizes[SIZE_ANCHOR_HEIGHT], m = m_sizes[SIZE_ANCHOR_MARGIN];
    const int left = screen.left, top = screen.top, right = screen.right, bottom = screen.bottom;
    anchor = {0, 0};
    window = body;
    if (AnchorTop(code) || AnchorBottom(code))
        window.bottom += ah;
    else if (AnchorLeft(code) || AnchorRight(code))
        window.right += ah;
    const int w = window.right, h = window.bottom;

    // Horizontal fit.
    switch (code) {
    case 0:
    case 16:
        // The window would span p.x - m to p.x - m + w. If that passes the right edge, the
        // mirrored code 1 or 17 is taken, or the centred one if the mirror would pass the left
        // edge. With w 200, m 16, right 1920 and p.x 1800, the end would be 1984, so code 0
        // becomes 1 and the window runs from 1616 to 1816.
        if (p.x + w - m > right)
            code = p.x - w + m < left ? code | 2 : code ^ 1;
        break;
    case 1:
    case 17:
        // The mirror image of the case above: XOR 3 turns 1 into 2 and 17 into 18, XOR 1 goes back
        // to 0 or 16.
        if (p.x + m - w < left)
            code = p.x - m + w > right ? code ^ 3 : code ^ 1;
        break;
    case 2:
    case 18:
        // Within m of a screen edge a centred anchor gives way to the start or end position, so 2
        // becomes 0 at the left edge and 1 at the right.
        if (p.x - left <= m)
            code ^= 2;
        else if (right - p.x <= m)
            code ^= 3;
        break;
    default:
        // A side anchor flips to the opposite side once; whether the tip fits there is not tested.
        if (AnchorLeft(code) && p.x + w > right)
            code ^= 16;
        else if (AnchorRight(code) && p.x - w < left)
            code ^= 16;
        break;
    }
    // Vertical fit.
    if (AnchorTop(code)) {
        // The else-if chain tests the side as it was on entry, so a tip flipped from below the
        // point to above it is not flipped back when neither side has room.
        if (p.y + h > bottom)
            code ^= 16;
    } else if (AnchorBottom(code)) {
        if (p.y - h < top)
            code ^= 16;
    } else if (code == 32 || code == 48) {
        // The same rules as for the horizontal fit, with h and the screen's top and bottom: 32
        // becomes 33, or 34 if neither end fits.
        if (p.y + h - m > bottom)
            code = p.y - h + m < top ? code | 2 : code ^ 1;
    } else if (code == 33 || code == 49) {
        if (p.y + m - h < top)
            code = p.y - m + h > bottom ? code ^ 3 : code ^ 1;
    } else if (code == 34 || code == 50) {
        if (p.y - top <= m)
            code ^= 2;
        else if (bottom - p.y <= m)
            code ^= 3;
    }

    // The anchor's point, in window coordinates.
    if (AnchorTop(code))
        anchor.y = window.top;
    else if (AnchorBottom(code))
        anchor.y = h;
    else if (AnchorLeft(code))
        anchor.x = window.left;
    else if (AnchorRight(code))
        anchor.x = w;
    // Gives the anchor's offset inside a window of the given size centred on `at`, shifted when
    // one side sticks out and the other has room. Size 200 at 1870 on a screen from 0 to 1920
    // would end at 1970, so the offset grows from 100 to 150 and the window ends at exactly 1920.
    // If both sides stick out it stays at half.
    auto centred = [](int size, int at, int low, int high) {
        const int half = size / 2;
        int position = half;
        if (at + half > high && at - half >= low)
            position += at + half - high;
        else if (at + half <= high && at - half < low)
            position += at - half - low;
        return position;
    };
    switch (code) {
    case 0:
    case 16: anchor.x = window.left + m; break;
    case 1:
    case 17: anchor.x = w - m; break;
    case 2:
    case 18: anchor.x = centred(w, p.x, left, right); break;
    case 32:
    case 48: anchor.y = window.top + m; break;
    case 33:
    case 49: anchor.y = h - m; break;
    case 34:
    case 50: anchor.y = centred(h, p.y, top, bottom); break;
    default: break;
    }
    // The window stays on the screen.
    switch (code) {
    case 0:
    case 2:
    case 16:
    case 18:
        // Moving the anchor's point inside the window moves the window the other way. With p.x 5
        // and m 16 the window would start at -11; anchor.x becomes 5 and it starts at 0. This
        // guards the start edge, and the cases for codes ending in 1 guard the far edge.
        if (p.x - anchor.x < left)
            anchor.x = p.x - left;
        break;
    case 1:
    case 17:
        if (p.x - anchor.x + w > right)
            anchor.x = p.x - right + w;
        break;
    case 32:
    case 34:
    case 48:
    case 50:
        if (p.y - anchor.y < top)
            anchor.y = p.y - top;
        break;
    case 33:
    case 49:
        if (p.y - anchor.y + h > bottom)
            anchor.y = p.y - bottom + h;
        break;
    default: break;
    }
    // The anchor takes the room before the body.
    if (AnchorTop(code)) {
        // Room for a bottom or right anchor lies after the body, so in those cases nothing has to
        // move.
        OffsetRect(&body, 0, ah);
        OffsetRect(&text, 0, ah);
    } else if (AnchorLeft(code)) {
        OffsetRect(&body, ah, 0);
        OffsetRect(&text, ah, 0);
    }
    return code;
}

// Takes the settled code, anchor point and full window size from PlaceTip, without the shadow. The
// body is the window less the anchor's strip, and the triangle joins the point to a base on the
// body's edge.
HRGN CPPToolTip::BuildTipRegion(UINT code, int anchorX, int anchorY, int width, int height) const
{
    const int aw = m_sizes[SIZE_ANCHOR_WIDTH], ah = m_sizes[SIZE_ANCHOR_HEIGHT], m = m_sizes[SIZE_ANCHOR_MARGIN];
    int l = 0, t = 0, r = width, b = height;
    if (AnchorTop(code))
        t = ah;
    else if (AnchorBottom(code))
        b = height - ah;
    else if (AnchorLeft(code))
        l = ah;
    else if (AnchorRight(code))
        r = width - ah;

    POINT triangle[3] = {{anchorX, anchorY}, {0, 0}, {0, 0}};
    POINT& from = triangle[1];
    POINT& to = triangle[2];
    // The base runs along its edge from the edge's start, from its end, or
    // centred on the anchor's point.
    auto along = [&](int low, int high, int at, LONG& start, LONG& end) {
        // The remainder is the position along the edge, whatever the side. On a body 200 wide with
        // margin 16 and anchor width 12, the base runs from 16 to 28 for 0 and from 184 back to
        // 172 for 1; centred on 150 it runs from 144 to 156.
        switch (code % 16) {
        case 0:
            start = low + m;
            end = start + aw;
            break;
        case 1:
            start = high - m;
            end = start - aw;
            break;
        default:
            start = at - aw / 2;
            end = start + aw;
            break;
        }
    };
    if (AnchorTop(code) || AnchorBottom(code)) {
        from.y = to.y = AnchorTop(code) ? t : b;
        along(l, r, anchorX, from.x, to.x);
    } else if (AnchorLeft(code) || AnchorRight(code)) {
        from.x = to.x = AnchorLeft(code) ? l : r;
        along(t, b, anchorY, from.y, to.y);
    }
    // The region leaves out its right and bottom edges, hence the added 1.
    HRGN body = CreateRoundRectRgn(l, t, r + 1, b + 1, m_sizes[SIZE_ROUNDED_CX], m_sizes[SIZE_ROUNDED_CY]);
    // Without an anchor size an empty region stands in, so CombineRgn still gets two valid
    // sources.
    HRGN point = aw != 0 && ah != 0 ? CreatePolygonRgn(triangle, 3, ALTERNATE) : CreateRectRgn(0, 0, 0, 0);
    // CombineRgn needs an existing region as its destination. It copies the shapes, so both
    // sources can be deleted afterwards.
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(result, body, point, RGN_OR);
    DeleteObject(body);
    DeleteObject(point);
    return result;
}

// Clearing the handles makes a second call harmless. Without m_region PaintTip draws nothing, and
// without m_underBitmap it takes a new copy.
void CPPToolTip::ReleasePlacement()
{
    if (m_region)
        DeleteObject(m_region);
    if (m_bodyBitmap)
        DeleteObject(m_bodyBitmap);
    if (m_underBitmap)
        DeleteObject(m_underBitmap);
    m_region = nullptr;
    m_bodyBitmap = m_underBitmap = nullptr;
}

// Works on m_nextTool in place, so the defaults and whatever the owner changes in the notification
// both reach the tool that is adopted further down. The order matters: defaults, notification,
// measuring, placement, bitmaps, and the window last.
void CPPToolTip::PrepareAndShowTip(POINT point)
{
    if (!m_hWnd)
        return;
    ToolTipInfo& tool = m_nextTool;
    ApplyToolDefaults(tool);

    // A tip under its control starts just below the control's left edge.
    HWND control = nullptr;
    if (tool.m_underControl && m_owner) {
        POINT client = point;
        ::ScreenToClient(m_owner, &client);
        // ChildWindowFromPoint answers the owner itself when the point is inside it but over no
        // child, and null when it is outside. In the latter case the tip is merely offset from the
        // cursor.
        const HWND below = ::ChildWindowFromPoint(m_owner, client);
        if (below) {
            RECT r;
            ::GetWindowRect(below, &r);
            point = {r.left + 1, r.bottom};
            control = below;
        } else {
            point.x += 24;
            point.y += 22;
        }
    }
    NotifyDisplay(&point, &tool);
    // Tested after the notification because the owner may supply the text there, or empty it to
    // suppress the tip.
    if (tool.m_text.IsEmpty())
        return;

    // Each tool wraps at its own width.
    m_drawer.SetMaxWidth(tool.m_maxWidth);
    SIZE size = {0, 0};
    const HDC windowDC = ::GetDC(m_hWnd);
    m_drawer.MeasureHtml(windowDC, tool.m_text, size);
    // A tip never grows past the screen.
    const RECT screen = VirtualScreen();
    size.cx = std::min<LONG>(size.cx, screen.right - screen.left);
    size.cy = std::min<LONG>(size.cy, screen.bottom - screen.top);
    const int mx = m_sizes[SIZE_MARGIN_CX], my = m_sizes[SIZE_MARGIN_CY];
    m_textRect = {mx, my, mx + size.cx, my + size.cy};
    m_bodyRect = {0, 0, size.cx + 2 * mx, size.cy + 2 * my};
    if (tool.m_underControl) {
        m_textRect.top += my;
        m_bodyRect.bottom += my;
    }
    POINT anchor = {0, 0};
    m_direction = PlaceTip(tool.m_direction, point, anchor, m_bodyRect, m_windowRect, m_textRect, screen);
    if (tool.m_underControl)
        anchor = {0, 0};

    ReleasePlacement();
    // The size without the shadow. It must be read before m_windowRect grows by the shadow's
    // offsets below.
    const int w = m_windowRect.right - m_windowRect.left, h = m_windowRect.bottom - m_windowRect.top;
    m_region = BuildTipRegion(m_direction, anchor.x, anchor.y, w, h);

    // The background, painted once per display; the anchor's part repeats
    // the body's edge line.
    m_bodyBitmap = ::CreateCompatibleBitmap(windowDC, w, h);
    {
        MemoryDC body(windowDC, m_bodyBitmap);
        if (body.ready()) {
            CPPDrawManager& dm = m_drawer.GetDrawManager();
            dm.PaintBackground(body.dc(), tool.m_effect, m_bodyRect, tool.m_beginColor, tool.m_midColor,
                               tool.m_endColor, tool.m_granularity, 5);
            const RECT& b = m_bodyRect;
            // A line one pixel thick from the body is spread over the anchor's strip, so the
            // triangle continues the body's colours. With an anchor height of 16 on top, row 17
            // fills rows 0 to 15.
            if (AnchorTop(m_direction) && b.top > 0)
                dm.TileCopy(body.dc(), 0, 0, w, b.top, body.dc(), 0, b.top + 1, w, 1);
            else if (AnchorBottom(m_direction) && h > b.bottom)
                dm.TileCopy(body.dc(), 0, b.bottom, w, h - b.bottom, body.dc(), 0, b.bottom - 1, w, 1);
            else if (AnchorLeft(m_direction) && b.left > 0)
                dm.TileCopy(body.dc(), 0, 0, b.left, h, body.dc(), b.left + 1, 0, 1, h);
            else if (AnchorRight(m_direction) && w > b.right)
                dm.TileCopy(body.dc(), b.right, 0, w - b.right, h, body.dc(), b.right - 1, 0, 1, h);
        }
    }

    // Puts the anchor's point exactly on the requested point: for point.x 1800 and anchor.x 184
    // the window starts at 1616.
    int x = point.x - anchor.x, y = point.y - anchor.y;
    // With a fade-in the tip starts at 100, wholly transparent; otherwise it starts at the tool's
    // own value.
    m_transparency = m_showEffect == 1 && m_timeFadeIn != 0 ? 100 : tool.m_transparency;

    // The window's shape: the body, and the same shape moved by the shadow's offset.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    // A copy, because the system owns a region once SetWindowRgn has taken it, while m_region is
    // still needed for the border and the clipping in PaintTip.
    CombineRgn(shape, m_region, nullptr, RGN_COPY);
    if (m_shadowDx != 0 || m_shadowDy != 0) {
        HRGN shadow = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(shadow, m_region, nullptr, RGN_COPY);
        OffsetRgn(shadow, m_shadowDx, m_shadowDy);
        CombineRgn(shape, shape, shadow, RGN_OR);
        DeleteObject(shadow);
        // The window grows to hold the shadow, so a 200 by 80 tip with offsets of 6 becomes 206 by
        // 86. PaintTip subtracts the same offsets to get the body's size back.
        m_windowRect.right += m_shadowDx;
        m_windowRect.bottom += m_shadowDy;
    }
    ::SetWindowRgn(m_hWnd, shape, FALSE);
    // The shown tip's tool from now on, not only from its first paint: a
    // move inside the tool that comes before the paint keeps the tip.
    AdoptNextTool();

    const int fullW = m_windowRect.right - m_windowRect.left, fullH = m_windowRect.bottom - m_windowRect.top;
    // Kept on its monitor: a tip that would pass the bottom goes above its
    // control. A tip of kind 2 stays where it was asked for.
    if (m_shownKind != 2) {
        RECT monitor;
        CMonitor::FromPoint(POINT{x, y}).MonitorRect(monitor);
        // Only a tip placed under a control is moved. On a monitor ending at 1080, a tip 80 high
        // under a control spanning 1000 to 1030 would end at 1110, so it goes to 1000 - 80 + 1 =
        // 921.
        if (control && !IsRectEmpty(&monitor) && y + h > monitor.bottom) {
            RECT r;
            ::GetWindowRect(control, &r);
            y = r.top - h + 1;
        }
    }
    // What lies under the tip, for its shadow and its transparency.
    m_underBitmap = ::CreateCompatibleBitmap(windowDC, fullW, fullH);
    {
        MemoryDC under(windowDC, m_underBitmap);
        // Copied from the screen before the window is shown there, or the tip would end up in its
        // own background.
        const HDC screenDC = ::GetDC(nullptr);
        if (under.ready())
            ::BitBlt(under.dc(), 0, 0, fullW, fullH, screenDC, x, y, SRCCOPY);
        ::ReleaseDC(nullptr, screenDC);
    }
    ::ReleaseDC(m_hWnd, windowDC);
    ShowTipWindow(x, y, fullW, fullH, m_shownKind == 2);
}

// SWP_NOACTIVATE leaves the activation where it is, and SWP_NOZORDER makes the system ignore
// HWND_TOP. The capture is taken if the tip does not hold it already, and m_capturing records
// that.
void CPPToolTip::ShowTipWindow(int x, int y, int width, int height, BOOL keepZOrder)
{
    ::SetWindowPos(m_hWnd, HWND_TOP, x, y, width, height,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW | (keepZOrder ? SWP_NOZORDER : 0));
    if (::GetCapture() != m_hWnd) {
        ::SetCapture(m_hWnd);
        m_capturing = TRUE;
    }
}

// A field whose mask bit is missing is overwritten even if the tool has set it. A mask of 0x04
// keeps the tool's three colours and replaces its styles, effect, granularity, direction,
// behaviour and transparency.
void CPPToolTip::ApplyToolDefaults(ToolTipInfo& tool) const
{
    if (!(tool.m_mask & TIP_MASK_STYLES))
        tool.m_styles = m_defaultStyles;
    if (!(tool.m_mask & TIP_MASK_EFFECT)) {
        tool.m_effect = m_defaultEffect;
        tool.m_granularity = m_defaultGranularity;
    }
    if (!(tool.m_mask & TIP_MASK_COLORS)) {
        tool.m_beginColor = m_defaultColors[0];
        tool.m_midColor = m_defaultColors[1];
        tool.m_endColor = m_defaultColors[2];
    }
    if (!(tool.m_mask & TIP_MASK_DIRECTION))
        tool.m_direction = m_defaultDirection;
    if (!(tool.m_mask & TIP_MASK_BEHAVIOUR))
        tool.m_behaviour = m_defaultBehaviour;
    if (!(tool.m_mask & TIP_MASK_TRANSPARENCY))
        tool.m_transparency = m_defaultTransparency;
}

// ---------------------------------------------------------------------------
// Frames

void CPPToolTip::PaintTip(HDC dc, int transparency)
{
    const int t = std::clamp(transparency, 0, 100);
    const bool ownDC = dc == nullptr;
    if (ownDC) {
        if (!m_hWnd)
            return;
        dc = ::GetDC(m_hWnd);
    }
    const int fullW = m_windowRect.right - m_windowRect.left, fullH = m_windowRect.bottom - m_windowRect.top;
    // The shadow offsets must still be those PrepareAndShowTip added to m_windowRect, or the
    // body's size comes out wrong.
    const int w = fullW - m_shadowDx, h = fullH - m_shadowDy;
    if (dc && m_region && fullW > 0 && fullH > 0 && w > 0 && h > 0) {
        CPPDrawManager& dm = m_drawer.GetDrawManager();
        HBITMAP frameA = ::CreateCompatibleBitmap(dc, fullW, fullH);
        HBITMAP frameC = ::CreateCompatibleBitmap(dc, fullW, fullH);
        {
            // Frame A takes the opaque tip, frame C the finished picture. The inner scope ends
            // before the frames are deleted, so they are no longer selected by then.
            MemoryDC a(dc, frameA), b(dc, m_bodyBitmap), c(dc, frameC);
            // The body with its text and border.
            if (a.ready() && b.ready())
                ::BitBlt(a.dc(), 0, 0, w, h, b.dc(), 0, 0, SRCCOPY);
            if (a.ready()) {
                m_drawer.DrawMeasuredHtml(a.dc(), m_textRect);
                if (m_borderBrush && m_borderWidth && m_borderHeight)
                    DrawBorder(a.dc(), m_region);
            }
            if (!m_underBitmap) {
                m_underBitmap = ::CreateCompatibleBitmap(dc, fullW, fullH);
                MemoryDC under(dc, m_underBitmap);
                if (under.ready())
                    ::BitBlt(under.dc(), 0, 0, fullW, fullH, dc, m_windowRect.left, m_windowRect.top, SRCCOPY);
            }
            if (c.ready()) {
                {
                    // Each frame starts from a fresh copy of what lies beneath, so the shadows and
                    // blends of successive fade steps do not add up.
                    MemoryDC under(dc, m_underBitmap);
                    if (under.ready())
                        ::BitBlt(c.dc(), 0, 0, fullW, fullH, under.dc(), 0, 0, SRCCOPY);
                }
                // The shadow lightens as the tip grows transparent.
                if (m_shadowDx != 0 || m_shadowDy != 0) {
                    // The mask's grey runs from the shadow's full darkness to white as t goes from
                    // 0 to 100. At darkness 50, a0 is 128, so grey is 128 for t 0, 191 for t 50
                    // and 255 for t 100, where no shadow is left.
                    const int a0 = MulDiv(255, 100 - m_shadowDarkness, 100) & 0xFF;
                    const int grey = a0 + (255 - a0) * t / 100;
                    HBITMAP mask = ::CreateCompatibleBitmap(dc, w, h);
                    {
                        MemoryDC maskDC(dc, mask);
                        if (maskDC.ready()) {
                            ::PatBlt(maskDC.dc(), 0, 0, w, h, WHITENESS);
                            HBRUSH brush = ::CreateSolidBrush(RGB(grey, grey, grey));
                            ::FillRgn(maskDC.dc(), m_region, brush);
                            ::DeleteObject(brush);
                        }
                    }
                    dm.CastShadow(c.dc(), m_shadowDx, m_shadowDy, w, h, mask, m_shadowSoft, m_shadowDepthX,
                                  m_shadowDepthY);
                    ::DeleteObject(mask);
                }
                if (a.ready()) {
                    ::SelectClipRgn(c.dc(), m_region);
                    // The last argument is the opacity: t 30 blends the tip at 70 percent. The
                    // clip keeps the rounded corners and the area beside the anchor showing the
                    // background and shadow.
                    dm.BlendBlit(c.dc(), m_windowRect.left, m_windowRect.top, w, h, a.dc(), 0, 0, 100 - t);
                    ::SelectClipRgn(c.dc(), nullptr);
                }
                ::BitBlt(dc, 0, 0, fullW, fullH, c.dc(), 0, 0, SRCCOPY);
            }
        }
        ::DeleteObject(frameA);
        ::DeleteObject(frameC);
    }
    // A DC passed in stays with the caller.
    if (ownDC)
        ::ReleaseDC(m_hWnd, dc);
}
