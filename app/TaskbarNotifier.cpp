/*
 * Slides a small skinned popup with a line of text out from the screen edge that holds the
 * taskbar, lets it stay, then slides it back and hides it. Show may be called from another thread:
 * the request is posted to the window's own thread, where ShowOnOwnThread works out the placement
 * and starts the first of three timers. OnTimer then drives the states: each timer starts the
 * next, and the last one ends in Hide. The skin must be set before Show, since its size gives the
 * sliding distance and its key colour the window's shape. The mouse handlers only switch the
 * text's look and report a click to the parent.
 */
#include "app/TaskbarNotifier.h"

#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "core/OwnMessages.h"

namespace {

// Handed from another thread's Show to the window's own thread; the receiver
// deletes it.
const UINT WM_NOTIFIER_SHOW = WM_APP + 0xA1;

// Holds its own copy of the text, so the caller's pointer may go as soon as Show returns.
struct ShowRequest {
    CString text;
    UINT appearMs;
    UINT stayMs;
    UINT disappearMs;
};

// How far one timer tick moves the popup. Show refuses a skin narrower or lower than this, which
// also covers the size 0 left by a failed SetSkin.
const int kStepPixels = 2;
// What a text that runs on past its rectangle leaves free of the skin's bottom.
const int kBottomMargin = 5;

}  // namespace

// Finds the taskbar's edge from what the work area lacks of the screen: 1 top, 2 left, 3 right, 4
// bottom. The start is just outside the work area, in its lower right corner for 4. With a
// 1920x1080 screen, a work area of 0,0 to 1920,1040 and a 200x100 skin, the edge is 4 and the
// start 1720,1040.
NotifierPlacement ComputeNotifierPlacement(const RECT& work, int screenWidth, int screenHeight, int skinWidth,
                                           int skinHeight, int step, UINT appearMs, UINT disappearMs)
{
    NotifierPlacement placement;
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    // A taskbar at the side narrows the work area. One that still begins at 0 lost its right part
    // (3), otherwise its left (2). A work area as large as the screen, as with a taskbar that
    // hides itself, falls through to the bottom.
    if (workWidth < screenWidth)
        placement.nEdge = work.left == 0 ? 3 : 2;
    else if (workHeight < screenHeight && work.top != 0)
        placement.nEdge = 1;
    else
        placement.nEdge = 4;
    switch (placement.nEdge) {
    case 3:
        placement.nStartX = work.right;
        placement.nStartY = work.bottom - skinHeight;
        break;
    case 2:
        placement.nStartX = work.left - skinWidth;
        placement.nStartY = work.bottom - skinHeight;
        break;
    case 1:
        placement.nStartX = work.right - skinWidth;
        placement.nStartY = work.top - skinHeight;
        break;
    default:
        placement.nStartX = work.right - skinWidth;
        placement.nStartY = work.bottom;
        break;
    }
    // The popup slides along one axis only, so its width counts at a side edge and its height at
    // the top or bottom.
    const int size = placement.nEdge == 2 || placement.nEdge == 3 ? skinWidth : skinHeight;
    // The time is spread over whole steps: 100 pixels by 2 are 50 steps, so 500 ms give a tick
    // each 10 ms. A time shorter than the count of steps gives 0, which SetTimer raises to its own
    // minimum, and the slide then takes longer than asked. No steps leaves the intervals as they
    // were, without dividing by zero.
    const int steps = step > 0 ? size / step : 0;
    if (steps > 0) {
        placement.nAppearStep = appearMs / static_cast<UINT>(steps);
        placement.nDisappearStep = disappearMs / static_cast<UINT>(steps);
    }
    return placement;
}

// Fills `pixels` with width * height * 3 bytes, top row first, each pixel as blue, green, red. The
// caller provides a buffer of that size; on false it was not written to.
bool ReadBitmapPixels24(HBITMAP bitmap, int width, int height, BYTE* pixels)
{
    if (bitmap == nullptr || width <= 0 || height <= 0 || pixels == nullptr)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // GetDIBits pads rows to whole 4-byte words; the caller's buffer has none.
    const int stride = ((width * 3 + 3) / 4) * 4;
    // For a width of 5 a row holds 15 bytes of pixels but takes 16 here, so the rows are read into
    // this buffer first and copied over one by one without the padding.
    std::vector<BYTE> rows(static_cast<size_t>(stride) * height);
    HDC screen = GetDC(nullptr);
    const int read = GetDIBits(screen, bitmap, 0, height, rows.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A partial read counts as a failure, so a caller never works on rows that were not filled.
    if (read != height)
        return false;
    for (int y = 0; y < height; ++y)
        memcpy(pixels + static_cast<size_t>(y) * width * 3, rows.data() + static_cast<size_t>(y) * stride,
               static_cast<size_t>(width) * 3);
    return true;
}

IMPLEMENT_DYNAMIC(CTaskbarNotifier, CWnd)

BEGIN_MESSAGE_MAP(CTaskbarNotifier, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSEHOVER, &CTaskbarNotifier::OnMouseHover)
    ON_MESSAGE(WM_MOUSELEAVE, &CTaskbarNotifier::OnMouseLeave)
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONUP()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_MESSAGE(WM_NOTIFIER_SHOW, &CTaskbarNotifier::OnShowRequest)
END_MESSAGE_MAP()

CTaskbarNotifier::CTaskbarNotifier()
    : m_pParent(nullptr), m_crNormal(0xB59285), m_crHover(0x6A240A), m_hHandCursor(nullptr),
      m_hSkinRegion(nullptr), m_rcText{0, 0, 0, 0}, m_nSkinWidth(0), m_nSkinHeight(0), m_bPointerOver(0),
      m_nState(kHidden), m_nAppearMs(0), m_nStayMs(0), m_nDisappearMs(0), m_nAppearStep(0), m_nDisappearStep(0),
      m_nStartX(0), m_nStartY(0), m_nCurrentX(0), m_nCurrentY(0), m_nEdge(0), m_nStep(kStepPixels)
{}

// The window has to go here and not in the base destructor: by then the object is a plain CWnd,
// and OnDestroy, which frees the queued requests, would no longer be reached.
CTaskbarNotifier::~CTaskbarNotifier()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
    // A region given to a window belongs to the window; one never given is ours.
    if (m_hSkinRegion != nullptr)
        DeleteObject(m_hSkinRegion);
}

// The window is made without a size and not visible; MoveToCurrent gives it the skin's size at the
// first tick of a slide. `parent` may be null, and then clicks go nowhere.
bool CTaskbarNotifier::Create(CWnd* parent)
{
    m_pParent = parent;
    LPCWSTR className =
        AfxRegisterWndClass(0, LoadCursorW(nullptr, IDC_ARROW), GetSysColorBrush(COLOR_WINDOW), nullptr);
    return CreateEx(WS_EX_TOPMOST, className, nullptr, WS_POPUP, 0, 0, 0, 0,
                    parent != nullptr ? parent->GetSafeHwnd() : nullptr, nullptr) != FALSE;
}

// The three colour parts name the key colour that is cut out of the window's shape; -1 in one of
// them means no cutting, which is why they are shorts and not bytes. May be called before or after
// Create.
bool CTaskbarNotifier::SetSkin(UINT bitmapId, short red, short green, short blue)
{
    if (m_skin.GetSafeHandle() != nullptr)
        m_skin.DeleteObject();
    // Zeroed before the load, so that a bitmap that cannot be loaded leaves a size that Show turns
    // down.
    m_nSkinWidth = 0;
    m_nSkinHeight = 0;
    if (!m_skin.LoadBitmap(bitmapId))
        return false;
    BITMAP info = {};
    m_skin.GetBitmap(&info);
    m_nSkinWidth = info.bmWidth;
    m_nSkinHeight = info.bmHeight;
    // The text gets the whole skin by default. This overwrites an earlier SetTextRect, so call
    // that one after SetSkin.
    m_rcText = RECT{0, 0, m_nSkinWidth, m_nSkinHeight};
    if (red != -1 && green != -1 && blue != -1) {
        HRGN region =
            MakeRegionFromBitmap(m_skin, static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue));
        // A region is held here only while there is no window to take it, so one left by an
        // earlier SetSkin is still ours to delete.
        if (m_hSkinRegion != nullptr && m_hWnd == nullptr)
            DeleteObject(m_hSkinRegion);
        m_hSkinRegion = nullptr;
        if (region != nullptr) {
            // SetWindowRgn hands the region to the system, so the handle is not kept. Without a
            // window it waits in m_hSkinRegion for OnCreate.
            if (m_hWnd != nullptr)
                SetWindowRgn(region, TRUE);
            else
                m_hSkinRegion = region;
        }
    }
    return true;
}

// The size is in tenths of a point (90 is 9 points). The styles are bits: 1 bold, 2 italic, 4
// underlined, so 5 is bold and underlined. When the base font cannot be made, both fonts stay as
// they were. Nothing is repainted here; the fonts show at the next paint.
void CTaskbarNotifier::SetTextFont(LPCWSTR faceName, int pointSizeTenths, int normalStyle, int hoverStyle)
{
    // Made only to have the point size turned into the logical height that both styled fonts
    // share.
    CFont base;
    if (!base.CreatePointFont(pointSizeTenths, faceName))
        return;
    LOGFONTW font = {};
    base.GetLogFont(&font);
    const auto styled = [&font](CFont& target, int style) {
        LOGFONTW copy = font;
        copy.lfWeight = (style & 1) != 0 ? FW_BOLD : FW_NORMAL;
        copy.lfItalic = (style & 2) != 0 ? TRUE : FALSE;
        copy.lfUnderline = (style & 4) != 0 ? TRUE : FALSE;
        // A CFont that still holds a font must let it go before it can take a new one.
        if (target.GetSafeHandle() != nullptr)
            target.DeleteObject();
        target.CreateFontIndirect(&copy);
    };
    styled(m_fontNormal, normalStyle);
    styled(m_fontHover, hoverStyle);
}

void CTaskbarNotifier::SetTextColors(COLORREF normal, COLORREF hover)
{
    m_crNormal = normal;
    m_crHover = hover;
    RepaintNow();
}

// In client coordinates of the popup; it takes effect at the next paint.
void CTaskbarNotifier::SetTextRect(const RECT& rect)
{
    m_rcText = rect;
}

// True means that the popup was shown or, from another thread, that the request was queued; it
// does not wait for the window's thread to act on it. A null text is shown as an empty one.
bool CTaskbarNotifier::Show(LPCWSTR text, UINT appearMs, UINT stayMs, UINT disappearMs)
{
    if (m_hWnd == nullptr)
        return false;
    // Without a skin the popup has no size to slide by (and no step interval).
    if (m_nSkinWidth < m_nStep || m_nSkinHeight < m_nStep) {
        Log(1, L"The notifier has no skin; its text is not shown\n");
        return false;
    }
    if (GetWindowThreadProcessId(m_hWnd, nullptr) != GetCurrentThreadId()) {
        // Timers and window calls belong to the window's thread.
        ShowRequest* request = new ShowRequest{text != nullptr ? text : L"", appearMs, stayMs, disappearMs};
        // Once posted, the request belongs to the receiver and must not be touched here again. If
        // the post fails nobody else will see it, so it is deleted at once.
        if (!::PostMessageW(m_hWnd, WM_NOTIFIER_SHOW, 0, reinterpret_cast<LPARAM>(request))) {
            delete request;
            return false;
        }
        return true;
    }
    ShowOnOwnThread(text != nullptr ? text : L"", appearMs, stayMs, disappearMs);
    return true;
}

LRESULT CTaskbarNotifier::OnShowRequest(WPARAM /*wParam*/, LPARAM lParam)
{
    ShowRequest* request = reinterpret_cast<ShowRequest*>(lParam);
    if (request == nullptr)
        return 0;
    ShowOnOwnThread(request->text, request->appearMs, request->stayMs, request->disappearMs);
    delete request;
    return 0;
}

// Takes in the new text and times, then does what the current state needs: starts a slide, changes
// the text in place, or starts the stay again. The two step intervals are worked out only when the
// popup was hidden, so a Show that finds it on screen changes the stay but not the pace of the
// slides.
void CTaskbarNotifier::ShowOnOwnThread(const CString& text, UINT appearMs, UINT stayMs, UINT disappearMs)
{
    m_strText = text;
    // The popup has no caption; its window text lets assistive tools read it.
    SetWindowText(m_strText);
    m_nAppearMs = appearMs;
    m_nStayMs = stayMs;
    m_nDisappearMs = disappearMs;

    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);

    switch (m_nState) {
    // The state stays hidden until the first tick of the appear timer. A second Show before that
    // tick comes here again and simply starts over, as SetTimer with the same id replaces the
    // running timer.
    case kHidden: {
        ShowWindow(SW_SHOW);
        const NotifierPlacement placement = ComputeNotifierPlacement(
            work, screenWidth, screenHeight, m_nSkinWidth, m_nSkinHeight, m_nStep, m_nAppearMs, m_nDisappearMs);
        m_nEdge = placement.nEdge;
        m_nStartX = placement.nStartX;
        m_nStartY = placement.nStartY;
        m_nAppearStep = placement.nAppearStep;
        m_nDisappearStep = placement.nDisappearStep;
        m_nCurrentX = m_nStartX;
        m_nCurrentY = m_nStartY;
        SetTimer(kTimerAppear, m_nAppearStep, nullptr);
        SetForegroundWindow();
        break;
    }
    // The slide goes on with the new text; its end reads m_nStayMs, so the new stay time counts.
    case kAppearing: RepaintNow(); break;
    case kStaying:
        RepaintNow();
        KillTimer(kTimerStay);
        SetTimer(kTimerStay, m_nStayMs, nullptr);
        break;
    // Caught on its way out, the popup jumps back to its full position instead of sliding in
    // again. Only the coordinate it slides along is set: with a work area ending at 1040 and a
    // skin 100 high, the bottom case goes back to 940.
    case kDisappearing:
        KillTimer(kTimerDisappear);
        SetTimer(kTimerStay, m_nStayMs, nullptr);
        switch (m_nEdge) {
        case 3: m_nCurrentX = work.right - m_nSkinWidth; break;
        case 2: m_nCurrentX = work.left; break;
        case 1: m_nCurrentY = work.top; break;
        default: m_nCurrentY = work.bottom - m_nSkinHeight; break;
        }
        // Staying again, so that a later Show restarts the stay.
        m_nState = kStaying;
        MoveToCurrent();
        RepaintNow();
        break;
    default: break;
    }
}

// Ends the popup from any state. With the state back at hidden, the next Show works out the
// placement anew, so a taskbar moved meanwhile is taken into account.
void CTaskbarNotifier::Hide()
{
    if (m_hWnd == nullptr)
        return;
    // All three: after the stay ends, the slide back's timer runs while the
    // state still says staying, and must not move a hidden popup.
    KillTimer(kTimerAppear);
    KillTimer(kTimerStay);
    KillTimer(kTimerDisappear);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_HIDE);
    m_nState = kHidden;
}

void CTaskbarNotifier::MoveToCurrent()
{
    ::SetWindowPos(m_hWnd, nullptr, m_nCurrentX, m_nCurrentY, m_nSkinWidth, m_nSkinHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

// Erases and paints before it returns, so a new text or colour is seen at once. It does nothing
// before the window exists, which lets SetTextColors be called early.
void CTaskbarNotifier::RepaintNow()
{
    if (m_hWnd != nullptr)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// One tick moves the popup one step or, when it has arrived, starts the next phase. Arrival is
// seen on the tick after the last move: a skin 100 high takes 50 moves and ends on tick 51. An odd
// size overshoots by one pixel: 101 takes 51 moves and ends 102 from the start.
void CTaskbarNotifier::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case kTimerAppear: {
        m_nState = kAppearing;
        bool moved = true;
        switch (m_nEdge) {
        case 4:
            if (m_nCurrentY > m_nStartY - m_nSkinHeight)
                m_nCurrentY -= m_nStep;
            else
                moved = false;
            break;
        case 1:
            if (m_nCurrentY - m_nStartY < m_nSkinHeight)
                m_nCurrentY += m_nStep;
            else
                moved = false;
            break;
        case 2:
            if (m_nCurrentX - m_nStartX < m_nSkinWidth)
                m_nCurrentX += m_nStep;
            else
                moved = false;
            break;
        // The right edge, 3. Here and in the slide back the default case is the right edge, while
        // in ComputeNotifierPlacement and ShowOnOwnThread it is the bottom; mind this when adding
        // or changing an edge.
        default:
            if (m_nCurrentX > m_nStartX - m_nSkinWidth)
                m_nCurrentX -= m_nStep;
            else
                moved = false;
            break;
        }
        if (!moved) {
            KillTimer(kTimerAppear);
            SetTimer(kTimerStay, m_nStayMs, nullptr);
            m_nState = kStaying;
        }
        MoveToCurrent();
        SetForegroundWindow();
        break;
    }
    case kTimerStay:
        // Windows timers repeat until they are killed; the stay is to end once.
        KillTimer(kTimerStay);
        SetTimer(kTimerDisappear, m_nDisappearStep, nullptr);
        break;
    // The mirror of the appear slide: each edge goes back towards m_nStartX or m_nStartY, the
    // place outside the work area where it began.
    case kTimerDisappear: {
        m_nState = kDisappearing;
        bool moved = true;
        switch (m_nEdge) {
        case 4:
            if (m_nCurrentY < m_nStartY)
                m_nCurrentY += m_nStep;
            else
                moved = false;
            break;
        case 1:
            if (m_nCurrentY > m_nStartY)
                m_nCurrentY -= m_nStep;
            else
                moved = false;
            break;
        case 2:
            if (m_nCurrentX > m_nStartX)
                m_nCurrentX -= m_nStep;
            else
                moved = false;
            break;
        default:
            if (m_nCurrentX < m_nStartX)
                m_nCurrentX += m_nStep;
            else
                moved = false;
            break;
        }
        if (!moved) {
            KillTimer(kTimerDisappear);
            Hide();
        }
        MoveToCurrent();
        break;
    }
    default: break;
    }
    Default();
}

int CTaskbarNotifier::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_hHandCursor = LoadCursorW(nullptr, IDC_HAND);
    // A skin set before the window existed gets its region now.
    if (m_hSkinRegion != nullptr) {
        ::SetWindowRgn(m_hWnd, m_hSkinRegion, TRUE);
        // The window owns the region now; forgetting it keeps the destructor from deleting it.
        m_hSkinRegion = nullptr;
    }
    return 0;
}

void CTaskbarNotifier::OnDestroy()
{
    KillTimer(kTimerAppear);
    KillTimer(kTimerStay);
    KillTimer(kTimerDisappear);
    m_nState = kHidden;
    // Requests still queued die with the window: their texts are freed here.
    MSG message;
    while (::PeekMessageW(&message, m_hWnd, WM_NOTIFIER_SHOW, WM_NOTIFIER_SHOW, PM_REMOVE))
        delete reinterpret_cast<ShowRequest*>(message.lParam);
    CWnd::OnDestroy();
}

// Windows sends hover and leave messages only on request, and each request is used up once
// answered, so every move asks again. The hover time of 1 ms makes the highlight follow the
// pointer almost at once.
void CTaskbarNotifier::OnMouseMove(UINT /*nFlags*/, CPoint /*point*/)
{
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = m_hWnd;
    track.dwHoverTime = 1;
    TrackMouseEvent(&track);
    Default();
}

LRESULT CTaskbarNotifier::OnMouseHover(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    // As each move asks for a hover again, these come in numbers; only the first one since the
    // pointer came in repaints.
    if (m_bPointerOver == 0) {
        m_bPointerOver = 1;
        RepaintNow();
    }
    return 0;
}

LRESULT CTaskbarNotifier::OnMouseLeave(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    if (m_bPointerOver == 1) {
        m_bPointerOver = 0;
        RepaintNow();
    }
    return 0;
}

// The whole client area shows the hand, as all of it can be clicked. TRUE ends the handling there;
// passed on, the message would bring back the arrow of the window class.
BOOL CTaskbarNotifier::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT && m_hHandCursor != nullptr) {
        ::SetCursor(m_hHandCursor);
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

// The click is only passed on: the popup does not hide itself here. Without a parent, or with one
// whose window is gone, it is dropped.
void CTaskbarNotifier::OnLButtonUp(UINT /*nFlags*/, CPoint /*point*/)
{
    if (m_pParent != nullptr && ::IsWindow(m_pParent->GetSafeHwnd()))
        OwnMessages::PostRequest(m_pParent->GetSafeHwnd(), WM_NOTIFIER_CLICK, 0, 0);
    Default();
}

// Draws the skin as the background, so OnPaint has only the text to add. TRUE is returned even
// when nothing could be drawn, so that the background counts as erased.
BOOL CTaskbarNotifier::OnEraseBkgnd(CDC* pDC)
{
    if (pDC == nullptr || m_skin.GetSafeHandle() == nullptr)
        return TRUE;
    CDC memory;
    if (!memory.CreateCompatibleDC(pDC))
        return TRUE;
    CBitmap* previous = memory.SelectObject(&m_skin);
    pDC->BitBlt(0, 0, m_nSkinWidth, m_nSkinHeight, &memory, 0, 0, SRCCOPY);
    // The skin must be out of the memory DC again before that DC goes, as a bitmap can be selected
    // into one DC at a time and not be deleted while it is.
    memory.SelectObject(previous);
    return TRUE;
}

void CTaskbarNotifier::OnPaint()
{
    CPaintDC dc(this);
    const bool over = m_bPointerOver != 0;
    CFont& font = over ? m_fontHover : m_fontNormal;
    // Without a font set by SetTextFont the text is drawn in the DC's own default font.
    CFont* previous = font.GetSafeHandle() != nullptr ? dc.SelectObject(&font) : nullptr;
    dc.SetTextColor(over ? m_crHover : m_crNormal);
    dc.SetBkMode(TRANSPARENT);
    RECT rect = m_rcText;
    // DrawText centres one line vertically only: several lines are measured
    // and placed in the middle of the rectangle by hand.
    const UINT format = DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX;
    // DT_CALCRECT draws nothing but changes the rectangle it is given, so the measuring is done on
    // a copy.
    RECT measure = rect;
    const int height = dc.DrawText(m_strText, &measure, format | DT_CALCRECT);
    // A text 30 high in a room of 100 starts 35 lower. With a rectangle from 20 to 80 on a skin
    // 100 high, a text of 90 would need to reach 110; the bottom moves to 95 and no further.
    const int room = rect.bottom - rect.top;
    if (height < room)
        rect.top += (room - height) / 2;
    else if (height > room)
        // A text taller than its rectangle (the update notice wraps to five
        // lines) runs on into the skin's bottom margin rather than losing its
        // last line.
        rect.bottom = std::max<LONG>(rect.bottom, std::min<LONG>(rect.top + height, m_nSkinHeight - kBottomMargin));
    dc.DrawText(m_strText, &rect, format);
    if (previous != nullptr)
        dc.SelectObject(previous);
}

// Returns the bitmap's rectangle without the pixels that match the key colour exactly; a shade
// next to it stays visible. The caller owns the region. Null means that the bitmap could not be
// read or is less than 4 pixels wide.
HRGN CTaskbarNotifier::MakeRegionFromBitmap(HBITMAP bitmap, BYTE red, BYTE green, BYTE blue)
{
    BITMAP info = {};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(info), &info) == 0)
        return nullptr;
    // The width is rounded down to a multiple of 4: a bitmap 203 wide gives a region of 200, and
    // its last three columns lie outside the window's shape.
    const int width = info.bmWidth & ~3;
    const int height = info.bmHeight;
    if (width <= 0 || height <= 0)
        return nullptr;
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 3);
    if (!ReadBitmapPixels24(bitmap, width, height, pixels.data()))
        return nullptr;
    HRGN region = CreateRectRgn(0, 0, width, height);
    if (region == nullptr)
        return nullptr;
    // Each run of key-coloured pixels of a row leaves the region in one step:
    // the same region as pixel by pixel, with far fewer combinations.
    for (int y = 0; y < height; ++y) {
        const BYTE* row = pixels.data() + static_cast<size_t>(y) * width * 3;
        int x = 0;
        while (x < width) {
            const auto isKey = [&](int at) {
                const BYTE* p = row + at * 3;
                // The bytes lie as blue, green, red, the reverse of the parameters' order.
                return p[0] == blue && p[1] == green && p[2] == red;
            };
            if (!isKey(x)) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < width && isKey(end))
                ++end;
            // A region's right and bottom bounds are exclusive: pixels 2 to 5 of row 7 make the
            // rectangle 2, 7, 6, 8.
            HRGN run = CreateRectRgn(x, y, end, y + 1);
            if (run != nullptr) {
                // XOR takes the run out because all of it is still in the region: the runs lie
                // inside the full rectangle and no two overlap. A run that cannot be made is
                // passed over, and its pixels stay visible.
                CombineRgn(region, region, run, RGN_XOR);
                DeleteObject(run);
            }
            x = end;
        }
    }
    return region;
}
