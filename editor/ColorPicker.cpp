/*
 * Lets the user pick a colour by dragging from a button, through a popup palette that holds the
 * mouse capture. OnLButtonDown creates the popup and posts it the current colour and the press
 * point; PaletteWndProc then follows the pointer, keeping its state in a Palette struct attached
 * to its window. Results travel back as posted messages, which the picker's handlers drop once
 * m_bPaletteOpen is FALSE. A commit or a choice in the system dialog closes the palette first and
 * then goes through SetColor, which stores the colour, notifies the parent and repaints the
 * swatch.
 */
#include "editor/ColorPicker.h"

#include "core/Log.h"

#include <vector>

namespace {

const wchar_t kPaletteClass[] = L"ColorPalette";
const int kColumns = 19;
const int kRows = 12;
// Nine pixels of colour and one of black line, at the cell's right and bottom.
const int kCell = 10;
const int kGridWidth = kColumns * kCell;  // x 0 to 189
const int kGridHeight = kRows * kCell;    // y 0 to 119
const RECT kSwatch = {5, 125, 40, 143};
// 16 by 16 pixels; the size is repeated where the button is created, so change both together.
const RECT kMoreColors = {167, 126, 183, 142};
const int kGreys[kRows] = {255, 232, 209, 186, 163, 140, 117, 94, 71, 48, 23, 0};
const int kCube[6] = {0, 51, 102, 153, 204, 255};

const unsigned short kEyedropperAnd[16] = {0xFFF1, 0xFFE0, 0xFFC0, 0xFF00, 0xFF81, 0xFF03, 0xFE07, 0xFC17,
                                           0xF83F, 0xF07F, 0xE0FF, 0xC1FF, 0x83FF, 0x87FF, 0x0FFF, 0x3FFF};
const unsigned short kEyedropperXor[16] = {0x0000, 0x000C, 0x0008, 0x0010, 0x0000, 0x0040, 0x00E0, 0x01C0,
                                           0x0380, 0x0700, 0x0E00, 0x1C00, 0x3800, 0x3000, 0x4000, 0x0000};

// The three 1-pixel pens of the swatch, made once.
struct SwatchPens {
    HPEN darkShadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW));
    HPEN white = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN black = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
};
const SwatchPens& Pens()
{
    // The pens are made at the first call and kept until the process ends, so the dark shadow
    // keeps the system colour of that moment. Callers must not delete them.
    static const SwatchPens pens;
    return pens;
}

HCURSOR MakeEyedropperCursor()
{
    const int width = ::GetSystemMetrics(SM_CXCURSOR);
    const int height = ::GetSystemMetrics(SM_CYCURSOR);
    // The 16 by 16 drawing has to fit. A null result is allowed for: OnPaletteCursor shows the
    // arrow instead.
    if (width < 16 || width > 99 || height < 16 || height > 99)
        return nullptr;
    // Width 32 gives 47 / 16 * 2 = 4 bytes, width 33 gives 48 / 16 * 2 = 6.
    const int stride = (width + 15) / 16 * 2;  // bytes per row, word-aligned
    // An AND bit of 1 with an XOR bit of 0 leaves the screen as it is, so whatever the cursor has
    // beyond the 16 by 16 drawing stays transparent.
    std::vector<BYTE> andMask(static_cast<size_t>(stride * height), 0xFF);
    std::vector<BYTE> xorMask(static_cast<size_t>(stride * height), 0x00);
    for (int row = 0; row < 16; ++row) {
        andMask[row * stride] = static_cast<BYTE>(kEyedropperAnd[row] >> 8);
        andMask[row * stride + 1] = static_cast<BYTE>(kEyedropperAnd[row] & 0xFF);
        xorMask[row * stride] = static_cast<BYTE>(kEyedropperXor[row] >> 8);
        xorMask[row * stride + 1] = static_cast<BYTE>(kEyedropperXor[row] & 0xFF);
    }
    // The hot spot (0, 15) is the bottom left pixel of the drawing.
    return ::CreateCursor(::GetModuleHandleW(nullptr), 0, 15, width, height, andMask.data(), xorMask.data());
}

// The pixel the screen shows at a point, read from the window found there.
COLORREF ScreenPixel(POINT screen)
{
    COLORREF colour = CLR_INVALID;
    HWND window = ::WindowFromPoint(screen);
    if (window != nullptr) {
        POINT client = screen;
        ::ScreenToClient(window, &client);
        HDC dc = ::GetDC(window);
        if (dc != nullptr) {
            colour = ::GetPixel(dc, client.x, client.y);
            ::ReleaseDC(window, dc);
        }
    }
    // GetPixel fails for a point outside the window's client area, such as its title bar; the
    // screen's own DC is asked then. If that fails too, the result is black.
    if (colour == CLR_INVALID) {
        HDC screenDc = ::GetDC(nullptr);
        colour = ::GetPixel(screenDc, screen.x, screen.y);
        ::ReleaseDC(nullptr, screenDc);
    }
    return colour == CLR_INVALID ? 0 : colour & 0xFFFFFF;
}

// The palette popup's state, kept on its window.
struct Palette {
    // The button's window, which receives the posted results.
    HWND picker = nullptr;
    // The colour in the palette's swatch, and the one a release commits.
    COLORREF shown = 0;
    // The colour at opening, put back while the pointer is over the strip below the grid.
    COLORREF opening = 0;
    // Where the drag began, in screen coordinates.
    POINT press = {};
    // Set once a mouse move reports a point other than the press.
    bool moved = false;
    // The cell with the focus rectangle, or -1 for none.
    int cell = -1;
    HFONT font = nullptr;
};

Palette* PaletteOf(HWND hwnd)
{
    // Null before WM_CREATE has stored the state and after WM_DESTROY has cleared it, so the
    // message handlers test it.
    return reinterpret_cast<Palette*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

RECT CellRect(int cell)
{
    // The reverse of CellAt: cell 40 is column 2, row 2, which gives the rectangle 20, 20, 29, 29.
    const int c = cell % kColumns;
    const int r = cell / kColumns;
    return RECT{c * kCell, r * kCell, c * kCell + kCell - 1, r * kCell + kCell - 1};
}

void PaintPalette(HWND hwnd, HDC dc, const Palette& p)
{
    HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    // The grid is filled black first; what the 9-pixel cells leave uncovered becomes the grid
    // lines.
    RECT grid = {0, 0, kGridWidth, kGridHeight};
    ::FillRect(dc, &grid, black);
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        RECT rc = CellRect(cell);
        HBRUSH brush = ::CreateSolidBrush(CColorPicker::CellColor(cell));
        ::FillRect(dc, &rc, brush);
        ::DeleteObject(brush);
    }
    // DrawFocusRect inverts pixels. Since the cells have just been filled afresh, an earlier
    // rectangle needs no second call to remove it.
    if (p.cell >= 0) {
        RECT rc = CellRect(p.cell);
        ::DrawFocusRect(dc, &rc);
    }
    RECT strip = {0, kGridHeight, CColorPicker::kPaletteWidth, CColorPicker::kPaletteHeight};
    ::FillRect(dc, &strip, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    RECT frame = {kSwatch.left - 1, kSwatch.top - 1, kSwatch.right + 1, kSwatch.bottom + 1};
    ::FrameRect(dc, &frame, black);
    HBRUSH swatch = ::CreateSolidBrush(p.shown);
    ::FillRect(dc, &kSwatch, swatch);
    ::DeleteObject(swatch);
    const CString text = CColorPicker::ColorText(p.shown);
    HGDIOBJ oldFont = p.font != nullptr ? ::SelectObject(dc, p.font) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::TextOutW(dc, 80, 127, text, text.GetLength());
    if (oldFont != nullptr)
        ::SelectObject(dc, oldFont);
    (void)hwnd;
}

void RepaintPalette(HWND hwnd)
{
    ::InvalidateRect(hwnd, nullptr, FALSE);
}

void DrawMoreColorsButton(const DRAWITEMSTRUCT& dis)
{
    RECT rc = dis.rcItem;
    ::FillRect(dis.hDC, &rc, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    const bool pressed = (dis.itemState & ODS_SELECTED) != 0;
    ::DrawEdge(dis.hDC, &rc, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0)};
    const int shift = pressed ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        // Each square lies 2 pixels further right and down and overlaps the one before: unpressed,
        // the last spans 7 to 12. Pressing moves all three by one pixel.
        RECT square = {3 + 2 * i + shift, 3 + 2 * i + shift, 8 + 2 * i + shift, 8 + 2 * i + shift};
        HBRUSH brush = ::CreateSolidBrush(colours[i]);
        ::FillRect(dis.hDC, &square, brush);
        ::FrameRect(dis.hDC, &square, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        ::DeleteObject(brush);
    }
}

void PostToPicker(const Palette& p, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Posted, not sent: the picker answers some of these by destroying the palette, which frees p
    // while a sending window procedure would still be using it.
    if (p.picker != nullptr)
        ::PostMessageW(p.picker, message, wParam, lParam);
}

void Release(HWND /*hwnd*/, Palette& p, POINT screen)
{
    // A click without movement also commits. The shown colour is then still the opening one, so
    // the picker just closes the palette. A release away from the press with no move seen posts
    // nothing, and the palette stays open.
    if (p.moved || (screen.x == p.press.x && screen.y == p.press.y))
        PostToPicker(p, WM_PALETTE_COMMIT, p.shown, 0);
}

LRESULT CALLBACK PaletteWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Palette* p = PaletteOf(hwnd);
    switch (message) {
    case WM_CREATE: {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        p = new Palette();
        // The last argument of CreateWindowExW in OnLButtonDown.
        p->picker = static_cast<HWND>(create->lpCreateParams);
        p->shown = p->opening = ::GetSysColor(COLOR_BTNFACE);
        p->font = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"\x5B8B\x4F53");
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
        ::CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, kMoreColors.left, kMoreColors.top,
                          16, 16, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(CColorPicker::kMoreColorsId)),
                          create->hInstance, nullptr);
        return 0;
    }
    case WM_PALETTE_SET_COLOR:
        if (p != nullptr) {
            p->shown = p->opening = static_cast<COLORREF>(wParam) & 0xFFFFFF;
            RepaintPalette(hwnd);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (p != nullptr) {
            // The picker posts the press in screen coordinates.
            p->press = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            p->moved = false;
            RepaintPalette(hwnd);
        }
        return 0;
    case WM_MOUSEMOVE: {
        if (p == nullptr)
            return 0;
        POINT client = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        POINT screen = client;
        ::ClientToScreen(hwnd, &screen);
        // Windows also sends mouse moves when the pointer has not moved, for instance after a
        // window appears under it; these must not count as a drag.
        if (screen.x == p->press.x && screen.y == p->press.y)
            return 0;
        p->moved = true;
        RECT window;
        ::GetWindowRect(hwnd, &window);
        // Three zones follow: outside the palette any screen pixel is taken, on the grid a cell's
        // colour, and on the strip below it the opening colour.
        if (!::PtInRect(&window, screen)) {
            p->shown = ScreenPixel(screen);
            RepaintPalette(hwnd);
            PostToPicker(*p, WM_PALETTE_CURSOR, 0, 0);
        } else if (client.y < kGridHeight && client.x >= 0 && client.x < kGridWidth) {
            const int cell = CColorPicker::CellAt(client.x, client.y);
            if (cell != p->cell) {
                // The colour is read once, on entering a cell, before the repaint requested below
                // draws the focus rectangle there; later reads could hit its inverted pixels. On a
                // grid line the last colour stays and only the highlight goes.
                if (cell >= 0)
                    p->shown = ScreenPixel(screen);
                p->cell = cell;
                RepaintPalette(hwnd);
            }
        } else if (client.y >= kGridHeight) {
            // Releasing over the strip therefore leaves the picker's colour unchanged.
            p->shown = p->opening;
            p->cell = -1;
            RepaintPalette(hwnd);
            if (::PtInRect(&kMoreColors, client))
                ::ReleaseCapture();  // so that the button can be clicked
            else
                PostToPicker(*p, WM_PALETTE_CURSOR, 0, 1);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (p != nullptr) {
            // Under capture the release can lie outside the window, so client coordinates may be
            // negative. They are converted because the press point is kept in screen coordinates.
            POINT screen = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ::ClientToScreen(hwnd, &screen);
            Release(hwnd, *p, screen);
        }
        return 0;
    case WM_ACTIVATE:
        // Losing the activation ends the drag like a release. The message carries no position, so
        // the cursor's is fetched.
        if (p != nullptr && LOWORD(wParam) == WA_INACTIVE) {
            POINT screen;
            ::GetCursorPos(&screen);
            Release(hwnd, *p, screen);
        }
        return 0;
    case WM_COMMAND:
        if (p != nullptr && LOWORD(wParam) == CColorPicker::kMoreColorsId && HIWORD(wParam) == BN_CLICKED)
            PostToPicker(*p, WM_PALETTE_MORE_COLORS, 0, 0);
        return 0;
    case WM_DRAWITEM:
        if (wParam == CColorPicker::kMoreColorsId) {
            DrawMoreColorsButton(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    // PaintPalette covers the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint runs even without state, since it validates the window; otherwise WM_PAINT
        // would keep coming.
        HDC dc = ::BeginPaint(hwnd, &ps);
        if (p != nullptr)
            PaintPalette(hwnd, dc, *p);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        // The pointer on the window is cleared before the state is freed, so messages arriving
        // after WM_DESTROY find null.
        if (p != nullptr) {
            if (p->font != nullptr)
                ::DeleteObject(p->font);
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            delete p;
        }
        return 0;
    default: break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

BEGIN_MESSAGE_MAP(CColorPicker, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_PALETTE_COMMIT, &CColorPicker::OnPaletteCommit)
    ON_MESSAGE(WM_PALETTE_CURSOR, &CColorPicker::OnPaletteCursor)
    ON_MESSAGE(WM_PALETTE_MORE_COLORS, &CColorPicker::OnMoreColors)
END_MESSAGE_MAP()

CColorPicker::CColorPicker() : m_crColor(::GetSysColor(COLOR_BTNFACE) & 0xFFFFFF)
{
    Pens();
    m_hEyedropper = MakeEyedropperCursor();
}

CColorPicker::~CColorPicker()
{
    // The palette goes first, while the picker it posts to still exists.
    ClosePalette();
    if (m_hEyedropper != nullptr)
        ::DestroyCursor(m_hEyedropper);
}

POINT CColorPicker::PalettePosition(const RECT& button, int screenWidth, int screenHeight)
{
    // For a button at 1000, 700, 1030, 720 on a 1024 by 768 screen, 1000 + 191 is too far right,
    // so x becomes 833; 719 + 150 is too low, so y becomes 720 - 151 = 569. The tests against 0
    // come last, so on a small screen the top left corner stays visible.
    POINT at = {button.left, button.bottom - 1};
    if (at.x + kPaletteWidth > screenWidth)
        at.x = screenWidth - kPaletteWidth;
    if (at.x < 0)
        at.x = 0;
    if (at.y + kPaletteHeight > screenHeight)
        at.y = button.bottom - (kPaletteHeight + 1);
    if (at.y < 0)
        at.y = 0;
    return at;
}

int CColorPicker::CellAt(int x, int y)
{
    // The tenth pixel of each cell is its line: (25, 13) gives 2 + 19 * 1 = 21, while x 29 gives
    // -1.
    if (x < 0 || y < 0 || x >= kGridWidth || y >= kGridHeight || x % kCell == kCell - 1 || y % kCell == kCell - 1)
        return -1;
    return x / kCell + kColumns * (y / kCell);
}

COLORREF CColorPicker::CellColor(int cell)
{
    if (cell < 0 || cell >= kColumns * kRows)
        return 0;
    const int c = cell % kColumns;
    const int r = cell / kColumns;
    if (c == 0)
        return RGB(kGreys[r], kGreys[r], kGreys[r]);
    // Down a column of a block blue rises, each next column green, each
    // group of six columns red; the lower block holds the three upper reds.
    const int column = c - 1;
    // Cell 160 is column 8, row 8, so column here is 7: red is kCube[1 + 3] = 204, green kCube[1]
    // = 51, blue kCube[2] = 102. The 18 columns by 12 rows hold each of the 216 combinations once.
    const int red = kCube[column / 6 + (r >= 6 ? 3 : 0)];
    const int green = kCube[column % 6];
    const int blue = kCube[r % 6];
    return RGB(red, green, blue);
}

CString CColorPicker::ColorText(COLORREF colour)
{
    CString text;
    // A COLORREF keeps red in its low byte, so printing the number directly would swap red and
    // blue: 0x0000FF must read #FF0000.
    text.Format(L"#%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

void CColorPicker::SetColor(COLORREF colour)
{
    m_crColor = colour & 0xFFFFFF;
    CWnd* parent = GetParent();
    // The message is posted even when the colour is the same, so a parent that calls SetColor in
    // answer to it would be notified again without end.
    if (parent != nullptr)
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
    Invalidate(TRUE);
}

void CColorPicker::PaintSwatch(CDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    HDC hdc = dc->GetSafeHdc();
    const SwatchPens& pens = Pens();
    HGDIOBJ old = ::SelectObject(hdc, pens.white);
    // While the palette is open this outer frame is left out, which makes the button look flat.
    if (!m_bPaletteOpen) {
        // Raised frame: white top-left, dark shadow bottom-right, face inside.
        ::MoveToEx(hdc, rc.left, rc.bottom - 1, nullptr);
        ::LineTo(hdc, rc.left, rc.top);
        ::LineTo(hdc, rc.right - 1, rc.top);
        ::SelectObject(hdc, pens.darkShadow);
        ::LineTo(hdc, rc.right - 1, rc.bottom - 1);
        ::LineTo(hdc, rc.left, rc.bottom - 1);
        CRect inner(rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1);
        ::FrameRect(hdc, &inner, ::GetSysColorBrush(COLOR_BTNFACE));
    }
    // The 3-pixel inset leaves two rings for the frame and one for the sunken edge: a 30 by 20
    // button gets 24 by 14 pixels of colour.
    CRect fill(rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3);
    HBRUSH brush = ::CreateSolidBrush(m_crColor);
    ::FillRect(hdc, &fill, brush);
    ::DeleteObject(brush);
    // Sunken edge around the colour.
    ::SelectObject(hdc, pens.darkShadow);
    ::MoveToEx(hdc, fill.left - 1, fill.bottom, nullptr);
    ::LineTo(hdc, fill.left - 1, fill.top - 1);
    ::LineTo(hdc, fill.right, fill.top - 1);
    ::SelectObject(hdc, pens.white);
    ::LineTo(hdc, fill.right, fill.bottom);
    ::LineTo(hdc, fill.left - 1, fill.bottom);
    // The notch with the drop-down triangle.
    CRect notch(fill.right - 6, fill.bottom - 4, fill.right, fill.bottom);
    ::FillRect(hdc, &notch, ::GetSysColorBrush(COLOR_BTNFACE));
    ::SelectObject(hdc, pens.black);
    // LineTo leaves out its end point, so in the 6-pixel notch the first row covers x 1 to 4 and
    // the second x 2 to 3.
    for (int i = 0; i < 3; ++i) {
        ::MoveToEx(hdc, notch.left + 1 + i, notch.top + 1 + i, nullptr);
        ::LineTo(hdc, notch.right - 1 - i, notch.top + 1 + i);
    }
    ::SelectObject(hdc, old);
}

BOOL CColorPicker::OnEraseBkgnd(CDC* dc)
{
    PaintSwatch(dc);
    // TRUE tells Windows that the background is done, so no brush is painted over the swatch.
    return TRUE;
}

void CColorPicker::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // The swatch is the erase step's; a repaint without erasing draws it too.
    CDC* dc = CDC::FromHandle(dis->hDC);
    PaintSwatch(dc);
}

void CColorPicker::OnLButtonDown(UINT /*flags*/, CPoint point)
{
    // The button's own handling comes first because it captures the mouse; run later, it would
    // take the capture away from the palette.
    Default();
    if (m_bPaletteOpen)
        return;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PaletteWndProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kPaletteClass;
    // The class may still be registered from another picker's palette, which is no error.
    if (!::RegisterClassW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        AfxThrowResourceException();
    CRect button;
    GetWindowRect(&button);
    const POINT at = PalettePosition(button, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    m_hPalette = ::CreateWindowExW(WS_EX_TOPMOST, kPaletteClass, L"Palatte", WS_POPUP | WS_VISIBLE | WS_BORDER, at.x,
                                   at.y, kPaletteWidth, kPaletteHeight, m_hWnd, nullptr, instance, m_hWnd);
    if (m_hPalette == nullptr) {
        Log(1, L"[error] The colour palette could not be opened, error %lu.\n", ::GetLastError());
        ::UnregisterClassW(kPaletteClass, instance);
        return;
    }
    ::PostMessageW(m_hPalette, WM_PALETTE_SET_COLOR, m_crColor, 0);
    ::ShowWindow(m_hPalette, SW_SHOW);
    ::SetCapture(m_hPalette);
    // From here on the palette's posted messages are acted upon.
    m_bPaletteOpen = TRUE;
    POINT screen = point;
    // Posted messages keep their order, so the palette has its opening colour before this press
    // arrives. It expects screen coordinates here, unlike in a real press.
    ClientToScreen(&screen);
    ::PostMessageW(m_hPalette, WM_LBUTTONDOWN, m_crColor, MAKELPARAM(screen.x, screen.y));
    CWnd* parent = GetParent();
    if (parent != nullptr) {
        CRect area = button;
        parent->ScreenToClient(&area);
        parent->InvalidateRect(&area, TRUE);
    }
    Invalidate(TRUE);
}

void CColorPicker::ClosePalette()
{
    if (m_hPalette != nullptr) {
        // DestroyWindow calls PaletteWndProc before it returns, so the members are reset first and
        // the handle lives on in a local.
        HWND palette = m_hPalette;
        m_hPalette = nullptr;
        m_bPaletteOpen = FALSE;  // before the window goes: its deactivation commits nothing
        // The capture may already be gone: the palette gives it up over its small button.
        if (::GetCapture() == palette)
            ::ReleaseCapture();
        ::DestroyWindow(palette);
        ::UnregisterClassW(kPaletteClass, ::GetModuleHandleW(nullptr));
    }
    m_bPaletteOpen = FALSE;
}

LRESULT CColorPicker::OnPaletteCommit(WPARAM wParam, LPARAM)
{
    // A commit posted before the palette closed (its deactivation, say) is late.
    if (!m_bPaletteOpen)
        return 0;
    ClosePalette();
    const COLORREF colour = static_cast<COLORREF>(wParam) & 0xFFFFFF;
    // An unchanged colour is not reported to the parent; the repaint only brings back the raised
    // frame.
    if (colour != m_crColor)
        SetColor(colour);
    else
        Invalidate(TRUE);
    return 0;
}

LRESULT CColorPicker::OnPaletteCursor(WPARAM, LPARAM lParam)
{
    // Windows sends no WM_SETCURSOR while the mouse is captured, so the pointer's shape is set by
    // hand on these messages.
    if (!m_bPaletteOpen)
        return 0;
    ::SetCursor(lParam == 1 || m_hEyedropper == nullptr ? ::LoadCursorW(nullptr, IDC_ARROW) : m_hEyedropper);
    return 0;
}

LRESULT CColorPicker::OnMoreColors(WPARAM, LPARAM)
{
    if (!m_bPaletteOpen)
        return 0;
    // Closed before the dialog opens, as the palette is a topmost window and would lie over it.
    ClosePalette();
    CColorDialog dialog(RGB(0, 0, 0), CC_FULLOPEN, this);
    // Cancelling keeps the old colour. OK notifies the parent even if the same colour was chosen,
    // unlike a commit from the palette.
    if (dialog.DoModal() == IDOK)
        SetColor(dialog.GetColor());
    return 0;
}
