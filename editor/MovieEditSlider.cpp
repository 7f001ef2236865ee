/*
 * Holds a range, a selection and a position as doubles, draws them, and turns mouse drags back
 * into values. Painting and pressing both rebuild the three shapes from the current values, so the
 * hit test uses the same outlines as the drawing. A drag runs from press through moves to release;
 * the members are updated before the parent is told, so its handler can read them. GDI+ must be
 * running for the object's whole life, since the constructor creates paths and regions and the
 * destructor frees them.
 */
#include "editor/MovieEditSlider.h"

#include "core/Carvan.h"

#include <cmath>

// The number is assigned at run time, so a parent maps it with ON_REGISTERED_MESSAGE rather than a
// constant message entry.
const UINT WM_RANGE_CHANGING =
    ::RegisterWindowMessageW(L"RANGE_CHANGING{2E7439A4-12DB-42a2-BB95-3462B3EC39CE}CMovieEditSlider");
const UINT WM_RANGE_CHANGED =
    ::RegisterWindowMessageW(L"RANGE_CHANGED{2E7439A4-12DB-42a2-BB95-3462B3EC39CF}CMovieEditSlider");

namespace {

const wchar_t kClassName[] = L"MFCMovieEditSlider";
// Leaves room for the marks, which reach 15 pixels outwards: at the range's start the left mark
// spans x = 0 to 15.
const int kMargin = 15;
enum { SHAPE_START = 0, SHAPE_END = 1, SHAPE_THUMB = 2 };
// Array index to SliderPart bit; the thumb, index 2, is bit value 4. The same index order serves
// the paths, regions and anchors.
const int kPartOfShape[3] = {SLIDER_START, SLIDER_END, SLIDER_THUMB};

}  // namespace

// Example: 25 in a range of 0 to 100 on a track of 200 gives 50 + 15 = 65. Values outside the
// range are not clamped and land beside the track.
int SliderValueToX(double value, double minimum, double maximum, int track)
{
    const double span = maximum - minimum;
    // Written as a negation so that a NaN span is caught too.
    if (!(span > 0.0) || track <= 0)
        return kMargin;
    const double x = track * (value - minimum) / span + kMargin;
    // Converting a NaN or a huge double to int is undefined, so such results fall back to the
    // track's start.
    if (!(x > -1e6 && x < 1e6))
        return kMargin;
    return static_cast<int>(x);
}

// The inverse of SliderValueToX: x = 68 grabbed 3 pixels right of the anchor gives (68 - 3 - 15) /
// 200 * 100 = 25.
double SliderXToValue(int x, int grabOffset, double minimum, double maximum, int track)
{
    if (!(maximum - minimum > 0.0) || track <= 0)
        return minimum;
    return minimum + static_cast<double>(x - grabOffset - kMargin) / track * (maximum - minimum);
}

const int CMovieEditSlider::kHeight;

BEGIN_MESSAGE_MAP(CMovieEditSlider, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_GETDLGCODE()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CMovieEditSlider::CMovieEditSlider()
{
    RegisterWndClass();
    for (int i = 0; i < 3; ++i) {
        m_pPaths[i] = new Gdiplus::GraphicsPath();
        // Empty at first, so that RebuildShapes has a region to delete on its first run.
        m_pRegions[i] = new Gdiplus::Region(m_pPaths[i]);
    }
}

CMovieEditSlider::~CMovieEditSlider()
{
    ReleaseBackBuffer();
    for (int i = 0; i < 3; ++i) {
        delete m_pRegions[i];
        delete m_pPaths[i];
    }
}

void CMovieEditSlider::RegisterWndClass()
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    // The class may be registered once per module, so a further slider finds it here and leaves.
    if (::GetClassInfoW(instance, kClassName, &wc))
        return;
    // The redraw styles repaint the whole control on a resize, because every position depends on
    // the width.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    if (!::RegisterClassW(&wc))
        AfxThrowResourceException();
}

// Takes the limits in either order: 90 and 10 become 10 to 90. Selection and position stay as they
// are, even if they now lie outside.
void CMovieEditSlider::SetRange(double a, double b)
{
    m_dMin = a < b ? a : b;
    m_dMax = a < b ? b : a;
    Invalidate(FALSE);
}

// Stores the values unchecked; the drag code expects start <= end. The setters send no message, so
// the parent can call them from its handlers.
void CMovieEditSlider::SetSelection(double start, double end)
{
    m_dStart = start;
    m_dEnd = end;
    Invalidate(FALSE);
}

void CMovieEditSlider::SetPos(double position)
{
    m_dPos = position;
    Invalidate(FALSE);
}

// A client 330 wide gives a track of 300. A very narrow window gives zero or less, which the
// conversions handle.
int CMovieEditSlider::TrackWidth() const
{
    CRect client;
    GetClientRect(&client);
    return client.Width() - 2 * kMargin;
}

// Needs m_nTrack to be current, so callers set it first. The marks touch the track's lower edge at
// y = 21 and the thumb its upper edge at y = 15.
void CMovieEditSlider::RebuildShapes()
{
    const int xs = SliderValueToX(m_dStart, m_dMin, m_dMax, m_nTrack);
    const int xe = SliderValueToX(m_dEnd, m_dMin, m_dMax, m_nTrack);
    const int xp = SliderValueToX(m_dPos, m_dMin, m_dMax, m_nTrack);
    // This mark extends to the left of its value and the end mark to the right of its own, so both
    // can be grabbed when start and end coincide.
    const Gdiplus::Point start[] = {{xs, 21}, {xs - 15, 36}, {xs, 36}};
    const Gdiplus::Point end[] = {{xe, 21}, {xe + 15, 36}, {xe, 36}};
    const Gdiplus::Point thumb[] = {{xp, 15}, {xp - 7, 11}, {xp - 7, 1}, {xp + 7, 1}, {xp + 7, 11}};
    const Gdiplus::Point* points[3] = {start, end, thumb};
    const int counts[3] = {3, 3, 5};
    for (int i = 0; i < 3; ++i) {
        m_pPaths[i]->Reset();
        m_pPaths[i]->AddPolygon(points[i], counts[i]);
        delete m_pRegions[i];
        // A region is a snapshot of its path and does not follow later changes, so it is made
        // anew.
        m_pRegions[i] = new Gdiplus::Region(m_pPaths[i]);
    }
}

void CMovieEditSlider::ReleaseBackBuffer()
{
    // The Graphics draws into the bitmap and so must go first. The null pointers make OnPaint
    // create a new pair.
    delete m_pBackGraphics;
    m_pBackGraphics = nullptr;
    delete m_pBackBitmap;
    m_pBackBitmap = nullptr;
}

void CMovieEditSlider::Notify(UINT message, WPARAM wParam)
{
    CWnd* parent = GetParent();
    if (parent != nullptr)
        parent->SendMessage(message, wParam, 0);
}

void CMovieEditSlider::OnLButtonDown(UINT flags, CPoint point)
{
    SetFocus();
    Invalidate(FALSE);
    int part = SLIDER_NONE;
    if (!m_bDragging) {
        // The owner may have written the values since the last paint, so the shapes are brought up
        // to date before the hit test.
        m_nTrack = TrackWidth();
        RebuildShapes();
        const int anchors[3] = {SliderValueToX(m_dStart, m_dMin, m_dMax, m_nTrack),
                                SliderValueToX(m_dEnd, m_dMin, m_dMax, m_nTrack),
                                SliderValueToX(m_dPos, m_dMin, m_dMax, m_nTrack)};
        for (int i = 0; i < 3; ++i) {
            // The first shape hit wins, in the order start, end, thumb.
            if (!m_pRegions[i]->IsVisible(static_cast<INT>(point.x), static_cast<INT>(point.y)))
                continue;
            part = kPartOfShape[i];
            // Remembers where in the shape the press fell; without it the part would jump to the
            // pointer on the first move.
            m_nGrabOffset = point.x - anchors[i];
            m_bDragging = 1;
            m_nDragPart = part;
            // A mark pressed takes the thumb with it.
            if (i == SHAPE_START && m_dPos != m_dStart)
                m_dPos = m_dStart;
            else if (i == SHAPE_END && m_dPos != m_dEnd)
                m_dPos = m_dEnd;
            break;
        }
        if (m_bDragging)
            SetCapture();
    }
    // Names the part alone: a pressed mark may have moved the thumb as well, without bit 4 being
    // set.
    Notify(WM_RANGE_CHANGING, static_cast<WPARAM>(part));
    CWnd::OnLButtonDown(flags, point);
}

void CMovieEditSlider::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bDragging) {
        m_nTrack = TrackWidth();
        const double v = SliderXToValue(point.x, m_nGrabOffset, m_dMin, m_dMax, m_nTrack);
        int bits = 0;
        if (m_nDragPart == SLIDER_START) {
            // Keeps the start between the minimum and the end: with an end of 60, a drag to 75
            // stops at 60.
            const double start = v >= m_dEnd ? m_dEnd : (v <= m_dMin ? m_dMin : v);
            if (start != m_dStart)
                bits |= SLIDER_START;
            m_dStart = start;
            // The thumb follows the mark, so a step that moves both reports 1 + 4 = 5.
            if (m_dPos != m_dStart) {
                m_dPos = m_dStart;
                bits |= SLIDER_THUMB;
            }
        } else if (m_nDragPart == SLIDER_END) {
            // The mirror case: the end stays between the start and the maximum.
            const double end = v <= m_dStart ? m_dStart : (v >= m_dMax ? m_dMax : v);
            if (end != m_dEnd)
                bits |= SLIDER_END;
            m_dEnd = end;
            if (m_dPos != m_dEnd) {
                m_dPos = m_dEnd;
                bits |= SLIDER_THUMB;
            }
        } else if (m_nDragPart == SLIDER_THUMB) {
            const double position = v <= m_dMin ? m_dMin : (v >= m_dMax ? m_dMax : v);
            if (position != m_dPos)
                bits |= SLIDER_THUMB;
            m_dPos = position;
        }
        // Sent for each move of a drag, also with 0 when the part is held at a limit.
        Notify(WM_RANGE_CHANGING, static_cast<WPARAM>(bits));
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(flags, point);
}

void CMovieEditSlider::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bDragging) {
        // Cleared before the message goes out, so IsDragging() is already false in the parent's
        // handler; m_nDragPart keeps its value.
        m_bDragging = 0;
        ReleaseCapture();
        Notify(WM_RANGE_CHANGED, static_cast<WPARAM>(m_nDragPart));
        Invalidate(FALSE);
    }
    CWnd::OnLButtonUp(flags, point);
}

BOOL CMovieEditSlider::OnEraseBkgnd(CDC*)
{
    return TRUE;  // the back buffer covers the whole client area
}

void CMovieEditSlider::OnPaint()
{
    CPaintDC dc(this);
    CRect window;
    GetWindowRect(&window);
    // Forces the fixed height whatever size the control was given. SetWindowPos wants the parent's
    // coordinates for a child, hence the conversion from screen coordinates.
    if (window.Height() != kHeight) {
        CWnd* parent = GetParent();
        if (parent != nullptr)
            parent->ScreenToClient(&window);
        SetWindowPos(nullptr, window.left, window.top, window.Width(), kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect client;
    GetClientRect(&client);
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    // The buffer is kept between paints and remade when the client size changes.
    if (m_pBackBitmap == nullptr || m_pBackGraphics == nullptr ||
        static_cast<int>(m_pBackBitmap->GetWidth()) != client.Width() ||
        static_cast<int>(m_pBackBitmap->GetHeight()) != client.Height()) {
        ReleaseBackBuffer();
        m_pBackBitmap = new Gdiplus::Bitmap(client.Width(), client.Height(), PixelFormat24bppRGB);
        m_pBackGraphics = new Gdiplus::Graphics(m_pBackBitmap);
    }
    // Must precede the conversions and RebuildShapes, which work with this width.
    m_nTrack = TrackWidth();
    Gdiplus::Graphics& g = *m_pBackGraphics;
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    Gdiplus::Pen black(Gdiplus::Color(0xFF000000), 1.0f);
    g.DrawRectangle(&black, kMargin, 15, m_nTrack, 6);
    const int xs = SliderValueToX(m_dStart, m_dMin, m_dMax, m_nTrack);
    const int xe = SliderValueToX(m_dEnd, m_dMin, m_dMax, m_nTrack);
    Gdiplus::SolidBrush blue(Gdiplus::Color(0xFF0000FF));
    if (xe > xs)
        g.FillRectangle(&blue, xs, 16, xe - xs, 5);
    RebuildShapes();
    Gdiplus::SolidBrush dragged(Gdiplus::Color(0xFF808080));
    Gdiplus::SolidBrush idle(Gdiplus::Color(0xFFD3D3D3));
    for (int i = 0; i < 3; ++i) {
        g.DrawPath(&black, m_pPaths[i]);
        const bool isDragged = m_bDragging && m_nDragPart == kPartOfShape[i];
        g.FillRegion(isDragged ? &dragged : &idle, m_pRegions[i]);
    }
    // One copy of the finished picture, so no half-drawn state is seen.
    BlitBitmapToDC(&dc, m_pBackBitmap);
}

void CMovieEditSlider::OnSetFocus(CWnd* oldWnd)
{
    CWnd::OnSetFocus(oldWnd);
    Invalidate(FALSE);
}

void CMovieEditSlider::OnKillFocus(CWnd* newWnd)
{
    CWnd::OnKillFocus(newWnd);
    Invalidate(FALSE);
}

UINT CMovieEditSlider::OnGetDlgCode()
{
    // Asks the dialog to pass the arrow keys on to the slider instead of moving the focus with
    // them.
    return DLGC_WANTARROWS;
}

void CMovieEditSlider::OnKeyDown(UINT ch, UINT repeat, UINT flags)
{
    CWnd::OnKeyDown(ch, repeat, flags);
}
