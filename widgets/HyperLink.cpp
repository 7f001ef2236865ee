/*
 * Opens addresses through the shell or the registered browser command, and makes a static control
 * behave as a link that does so when clicked. PreSubclassWindow prepares the address, fonts, size,
 * cursor and tooltip that the handlers later use. Hovering is one state, m_overControl:
 * OnMouseMove enters it and starts a timer, and OnTimer leaves it once the pointer is outside.
 * Painting goes from OnPaint to PaintText, which asks the parent for colours; that request is
 * reflected back to CtlColor. A click runs OpenUrl, and its result either marks the link visited
 * or goes to ReportOpenError.
 */
#include "widgets/HyperLink.h"

#include "widgets/WidgetHooks.h"

#include <algorithm>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Opening an address

LONG ReadRegistryDefault(HKEY root, LPCWSTR subKey, LPWSTR out, int outCount)
{
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key);
    if (opened != ERROR_SUCCESS)
        return opened;
    wchar_t value[260] = {};
    // One character is held back because registry strings may be stored without a terminator; the
    // zeroed buffer then supplies it. Data longer than that makes the query fail, and its error is
    // returned.
    DWORD size = sizeof(value) - sizeof(wchar_t);
    DWORD type = 0;
    LONG queried = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (queried == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ)
        queried = ERROR_INVALID_DATA;
    if (queried != ERROR_SUCCESS)
        return queried;
    value[259] = L'\0';
    if (type == REG_EXPAND_SZ) {
        wchar_t expanded[260] = {};
        // The count returned includes the terminator and can exceed the buffer when the result
        // does not fit. In that case the unexpanded text is kept.
        const DWORD n = ExpandEnvironmentStringsW(value, expanded, 260);
        if (n > 0 && n <= 260)
            wcscpy_s(value, expanded);
    }
    // A null or zero-sized out only tests whether the value can be read. Text too long for out is
    // cut and terminated, and the result is still success.
    if (out && outCount > 0) {
        wcsncpy_s(out, static_cast<size_t>(outCount), value, _TRUNCATE);
    }
    return ERROR_SUCCESS;
}

CString BuildBrowserCommand(LPCWSTR command, LPCWSTR url)
{
    CString result(command);
    // The quoted form is tried first so that its opening quote is cut as well: from `b.exe -u "%1"
    // -x` the part `b.exe -u ` stays. Whatever follows the placeholder is dropped. Without a
    // placeholder the whole command stays and the address is added at its end.
    int cut = result.Find(L"\"%1\"");
    if (cut < 0)
        cut = result.Find(L"%1");
    if (cut >= 0)
        result = result.Left(cut);
    CString address(url);
    address.Replace(L"\"", L"%22");
    // Backslashes just before the closing quote would escape it: double them.
    int trailing = 0;
    while (trailing < address.GetLength() && address[address.GetLength() - 1 - trailing] == L'\\')
        ++trailing;
    // The count was taken before the address grows. For `dir\` it is 1, giving `dir\\` before the
    // closing quote, which argument parsing reads as one backslash and the end of the argument.
    // Backslashes elsewhere are not followed by a quote and need no doubling.
    for (int i = 0; i < trailing; ++i)
        address += L'\\';
    result += L" \"";
    result += address;
    result += L'"';
    return result;
}

int OpenUrl(LPCWSTR url, int showCommand)
{
    const HINSTANCE opened = WidgetShell().shellExecute(nullptr, L"open", url, nullptr, nullptr, showCommand);
    const int result = static_cast<int>(reinterpret_cast<INT_PTR>(opened));
    if (reinterpret_cast<UINT_PTR>(opened) > 32)
        return result;
    wchar_t command[520] = {};
    // With no browser command to try, the shell's own code is returned, so the message describes
    // the first failure. Once the command is run, its result replaces that code.
    if (!WidgetShell().htmOpenCommand(command, 520) || !command[0])
        return result;
    return static_cast<int>(WidgetShell().runCommand(BuildBrowserCommand(command, url), showCommand));
}

CString OpenErrorText(int code)
{
    switch (code) {
    case 0: return L"The operating system is out\nof memory or resources.";
    case SE_ERR_FNF: return L"The specified file was not found.";
    case SE_ERR_PNF: return L"The specified path was not found.";
    case SE_ERR_ACCESSDENIED: return L"The operating system denied\naccess to the specified file.";
    case SE_ERR_OOM: return L"There was not enough memory to complete the operation.";
    case ERROR_BAD_FORMAT: return L"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case SE_ERR_SHARE: return L"A sharing violation occurred. ";
    case SE_ERR_ASSOCINCOMPLETE: return L"The filename association is\nincomplete or invalid.";
    case SE_ERR_DDETIMEOUT: return L"The DDE transaction could not\nbe completed because the request timed out.";
    case SE_ERR_DDEFAIL: return L"The DDE transaction failed.";
    case SE_ERR_DDEBUSY:
        return L"The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case SE_ERR_NOASSOC: return L"There is no application associated\nwith the given filename extension.";
    case SE_ERR_DLLNOTFOUND: return L"The specified dynamic-link library was not found.";
    default: {
        CString text;
        text.Format(L"Unknown Error (%d) occurred.", code);
        return text;
    }
    }
}

void ReportOpenError(int code)
{
    CString text(L"Unable to open hyperlink:\n\n");
    text += OpenErrorText(code);
    WidgetMessageBox(text, MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------------------
// CHyperLink

CHyperLink::CHyperLink() = default;

CHyperLink::~CHyperLink()
{
    m_underlineFont.DeleteObject();
    if (m_linkCursor)
        ::DestroyCursor(m_linkCursor);
    m_linkCursor = nullptr;
}

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_CONTROL_REFLECT(STN_CLICKED, &CHyperLink::OnClicked)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CHyperLink::PreSubclassWindow()
{
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) | SS_NOTIFY);

    CString text;
    GetWindowText(text);
    // Text and address stand in for each other: a control without a stored address takes its text
    // as the address, and one without text shows the address.
    if (m_url.IsEmpty())
        m_url = text;
    if (text.IsEmpty())
        SetWindowText(m_url);

    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (!font)
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    if (!font)
        font = static_cast<HFONT>(::GetStockObject(ANSI_VAR_FONT));
    LOGFONTW logFont = {};
    ::GetObjectW(font, sizeof(logFont), &logFont);
    // The old font objects are deleted first because this can run again for another window. The
    // two new fonts differ only in the underline, so switching between them does not move the
    // text.
    m_plainFont.DeleteObject();
    m_plainFont.CreateFontIndirect(&logFont);
    logFont.lfUnderline = TRUE;
    m_underlineFont.DeleteObject();
    m_underlineFont.CreateFontIndirect(&logFont);

    // This measures with m_underlineFont, so it has to follow the font creation above.
    FitWindowToText();
    LoadLinkCursor();

    if (m_underline != -1) {
        SetFont(&m_plainFont, TRUE);
        Invalidate(TRUE);
    }
    m_underline = -1;

    // The tooltip is created once and its rectangle is read after the window was fitted. The tool
    // id 1 is what SetURL and SetTooltipText use to change its text.
    if (!m_tooltip.m_hWnd && m_tooltip.Create(this, 0)) {
        CRect client;
        GetClientRect(client);
        m_tooltip.AddTool(this, m_url, client, 1);
    }
    CStatic::PreSubclassWindow();
}

void CHyperLink::SetURL(CString url)
{
    m_url = url;
    // Before there is a window the address is only stored, and PreSubclassWindow picks it up from
    // m_url later.
    if (m_hWnd) {
        FitWindowToText();
        if (m_tooltip.m_hWnd)
            m_tooltip.UpdateTipText(m_url, this, 1);
    }
}

void CHyperLink::SetUnderline(int mode)
{
    if (mode == m_underline)
        return;
    if (m_hWnd) {
        // Modes 0 and -1 both start with the plain font; for -1, OnMouseMove switches to the
        // underlined one.
        SetFont(mode == 1 ? &m_underlineFont : &m_plainFont, TRUE);
        RepaintUnder(0);
    }
    m_underline = mode;
}

void CHyperLink::RepaintUnder(int extraBottom)
{
    // The link paints no background of its own, so a line it drew before (the
    // underline) only goes when the parent repaints the area under it.
    CRect area;
    GetClientRect(area);
    area.bottom += extraBottom;
    // The rectangle is converted to the parent's coordinates so the parent can erase there.
    // RDW_ALLCHILDREN then redraws the link too, which puts the text back on the fresh background.
    // Without a parent only the link itself is invalidated.
    CWnd* parent = GetParent();
    if (!parent) {
        InvalidateRect(area, TRUE);
        return;
    }
    ::MapWindowPoints(m_hWnd, parent->m_hWnd, reinterpret_cast<POINT*>(static_cast<RECT*>(&area)), 2);
    ::RedrawWindow(parent->m_hWnd, area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CHyperLink::SetTooltipText(LPCWSTR text)
{
    if (m_tooltip.m_hWnd)
        m_tooltip.UpdateTipText(text, this, 1);
}

BOOL CHyperLink::DestroyWindow()
{
    if (m_hWnd)
        KillTimer(m_timerId);
    return CStatic::DestroyWindow();
}

BOOL CHyperLink::PreTranslateMessage(MSG* msg)
{
    // The tooltip learns of mouse movement only through the messages relayed here.
    if (m_tooltip.m_hWnd)
        m_tooltip.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}

void CHyperLink::FitWindowToText()
{
    if (!m_hWnd || !m_adjustToFit)
        return;
    CRect window;
    GetWindowRect(window);
    CRect client;
    GetClientRect(client);
    ClientToScreen(client);
    // Both rectangles are moved into the parent's coordinates, the ones SetWindowPos expects for a
    // child window. The client rectangle serves only to find the border size.
    if (CWnd* parent = GetParent()) {
        parent->ScreenToClient(window);
        parent->ScreenToClient(client);
    }
    CString text;
    GetWindowText(text);
    SIZE extent = {0, 0};
    if (HDC dc = ::GetDC(m_hWnd)) {
        HGDIOBJ old = m_underlineFont.m_hObject ? ::SelectObject(dc, m_underlineFont.m_hObject) : nullptr;
        ::GetTextExtentPoint32W(dc, text, text.GetLength(), &extent);
        if (old)
            ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    // Borders are added to the text size: a window 104 wide with a client area of 100 needs 4 more
    // than the text.
    extent.cx += window.Width() - client.Width();
    extent.cy += window.Height() - client.Height();

    const DWORD style = GetStyle();
    // The window shrinks towards the place where the style draws the text, so the text does not
    // jump. With SS_CENTERIMAGE, a height of 40 and text of 16 takes 12 off the top and bottom. A
    // negative difference enlarges the window instead.
    if (style & SS_CENTERIMAGE)
        window.DeflateRect(0, (window.Height() - extent.cy) / 2);
    else
        window.bottom = window.top + extent.cy;
    const DWORD type = style & SS_TYPEMASK;
    if (type == SS_CENTER)
        window.DeflateRect((window.Width() - extent.cx) / 2, 0);
    else if (type == SS_RIGHT)
        window.left = window.right - extent.cx;
    else
        window.right = window.left + extent.cx;
    SetWindowPos(nullptr, window.left, window.top, window.Width(), window.Height(), SWP_NOZORDER);
}

void CHyperLink::LoadLinkCursor()
{
    if (!m_linkCursor)
        m_linkCursor = LoadLinkHandCursor();
}

HBRUSH CHyperLink::CtlColor(CDC* dc, UINT)
{
    // Hovering takes precedence over visited. A COLORREF keeps blue in its high colour byte, so
    // the default 0xEE0000 is a blue and 0x0000FF is red.
    COLORREF colour = m_linkColor;
    if (m_overControl)
        colour = m_hoverColor;
    else if (m_visited)
        colour = m_visitedColor;
    dc->SetTextColor(colour);
    dc->SetBkMode(TRANSPARENT);
    // Filling with the null brush paints nothing, so the parent's background stays visible behind
    // the text.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT)
{
    if (m_linkCursor) {
        ::SetCursor(m_linkCursor);
        return TRUE;
    }
    return FALSE;
}

void CHyperLink::OnMouseMove(UINT flags, CPoint point)
{
    // Only the first move after entering does this work; later moves would otherwise restart the
    // timer and repaint each time. The font changes only in mode -1, since mode 1 is already
    // underlined and mode 0 never is.
    if (!m_overControl) {
        m_overControl = TRUE;
        if (m_underline == -1)
            SetFont(&m_underlineFont, TRUE);
        Invalidate(TRUE);
        SetTimer(m_timerId, 100);
    }
    CStatic::OnMouseMove(flags, point);
}

void CHyperLink::OnTimer(UINT_PTR id)
{
    const DWORD position = ::GetMessagePos();
    // The position is in screen coordinates, which are negative on a monitor left of or above the
    // primary one. The casts keep the sign: the word 0xFFFB becomes -5 and not 65531.
    CPoint point(static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position)));
    ScreenToClient(&point);
    CRect client;
    GetClientRect(client);
    // Leaving is found by polling, so the timer keeps running while the pointer is inside. This
    // test does not look at m_overControl, so the font is also restored after a click has cleared
    // that flag.
    if (!client.PtInRect(point)) {
        m_overControl = FALSE;
        KillTimer(m_timerId);
        if (m_underline != 1)
            SetFont(&m_plainFont, TRUE);
        RepaintUnder(10);
    }
    CStatic::OnTimer(id);
}

// Reached through STN_CLICKED, which a static control sends only with the SS_NOTIFY style that
// PreSubclassWindow adds.
void CHyperLink::OnClicked()
{
    // Clearing the hover state lets the visited colour show while the pointer is still on the
    // link; the next mouse move sets it again.
    m_overControl = FALSE;
    const int result = OpenUrl(m_url, SW_SHOW);
    // A failed attempt also clears the visited state left by an earlier success.
    m_visited = result > 32;
    if (m_visited) {
        if (::IsWindow(m_hWnd))
            Invalidate(TRUE);
    } else {
        ::MessageBeep(MB_ICONEXCLAMATION);
        ReportOpenError(result);
    }
}

BOOL CHyperLink::OnEraseBkgnd(CDC*)
{
    // Reporting the background as erased leaves the parent's pixels in place, which is why
    // removing an underline needs RepaintUnder.
    return TRUE;
}

namespace {

// DrawText's flags for a text static of this style; 0 for a static that
// shows no text of its own (a picture, a frame).
UINT StaticTextFormat(DWORD style)
{
    UINT format = 0;
    // The type is a number within the masked bits, not a set of flags, so it is compared whole.
    // SS_LEFT is 0, which makes a style without type bits a text static. Each text case gives a
    // nonzero format, leaving 0 free to mean no text.
    switch (style & SS_TYPEMASK) {
    case SS_LEFT: format = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK; break;
    case SS_CENTER: format = DT_CENTER | DT_EXPANDTABS | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_EXPANDTABS | DT_WORDBREAK; break;
    case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: format = DT_LEFT | DT_EXPANDTABS; break;
    default: return 0;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // DrawText honours DT_VCENTER only together with DT_SINGLELINE.
    if (style & SS_CENTERIMAGE)
        format |= DT_SINGLELINE | DT_VCENTER;
    return format;
}

// The columns each line of `text` inks when drawn as `format` says in
// `rect` (origin 0, 0) with `font`: lines are `lineHeight` high from `top`.
// A glyph may be drawn narrower than its advance says (the last one of a
// line most of all), so the text is drawn off the screen and looked at.
std::vector<std::pair<int, int>> InkedColumns(HDC like, HFONT font, const CString& text, const RECT& rect, UINT format,
                                              int top, int lineHeight)
{
    std::vector<std::pair<int, int>> lines;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || lineHeight <= 0)
        return lines;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height stores the top row first. With 32 bits per pixel the rows have no padding,
    // so the pixel at x, y is at index y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(like);
    HBITMAP bitmap = dc ? ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (bitmap && bits) {
        HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
        HGDIOBJ oldFont = ::SelectObject(dc, font);
        RECT all = {0, 0, width, height};
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkMode(dc, TRANSPARENT);
        ::DrawTextW(dc, text, text.GetLength(), &all, format);
        ::GdiFlush();
        const DWORD* pixel = static_cast<const DWORD*>(bits);
        // GdiFlush has completed the drawing before the bits are read. Each pass covers one line's
        // band: height 40, top 0 and lineHeight 16 give rows 0-15, 16-31 and 32-39.
        for (int lineTop = top; lineTop < height; lineTop += lineHeight) {
            // These starting values survive when a band has no ink, leaving right below left,
            // which PaintText takes as nothing to underline.
            int left = width, right = -1;
            // The clamp matters when centred text is taller than the area, because top is then
            // negative.
            for (int y = std::max(lineTop, 0); y < std::min(lineTop + lineHeight, height); ++y) {
                for (int x = 0; x < width; ++x) {
                    // The high byte is unused and masked off. Any colour but white counts, so the
                    // pale edge pixels of smoothed glyphs are included.
                    if ((pixel[y * width + x] & 0xFFFFFF) != 0xFFFFFF) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            // Blank lines are stored too, so that an index in the result is also the line number.
            lines.emplace_back(left, right);
        }
        ::SelectObject(dc, oldFont);
        ::SelectObject(dc, oldBitmap);
    }
    if (bitmap)
        ::DeleteObject(bitmap);
    if (dc)
        ::DeleteDC(dc);
    return lines;
}

}  // namespace

void CHyperLink::OnPaint()
{
    // This must come before CPaintDC, whose construction validates the update region and would
    // leave the default handler nothing to paint.
    if (StaticTextFormat(GetStyle()) == 0) {
        Default();
        return;
    }
    CPaintDC dc(this);
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (!font)
        font = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
    PaintText(dc.m_hDC, font);
}

void CHyperLink::PaintText(HDC dc, HFONT font)
{
    const UINT format = StaticTextFormat(GetStyle());
    if (format == 0)
        return;
    CRect client;
    GetClientRect(client);
    // The colours come as the static control would ask for them.
    HBRUSH brush = nullptr;
    if (CWnd* parent = GetParent())
        brush = reinterpret_cast<HBRUSH>(::SendMessageW(parent->m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                        reinterpret_cast<LPARAM>(m_hWnd)));
    if (brush)
        ::FillRect(dc, client, brush);
    // Set after the colour request, because CtlColor has just put the link colour into this DC.
    if (!IsWindowEnabled())
        ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));

    // An underlined font draws its line as far as the glyphs' advances
    // reach, which can be well past the last glyph drawn: the text is drawn
    // without it, and the line under what was drawn.
    LOGFONTW logFont = {};
    ::GetObjectW(font, sizeof(logFont), &logFont);
    const bool underlined = logFont.lfUnderline != FALSE;
    HFONT face = font;
    CFont plain;
    if (underlined) {
        // The link's own underlined font has a ready counterpart in m_plainFont. Another
        // underlined font gets a temporary copy, which lives until the function ends, after the
        // old font is selected back. If that copy fails, the given font is used as it is.
        if (font == m_underlineFont.m_hObject && m_plainFont.m_hObject) {
            face = static_cast<HFONT>(m_plainFont.m_hObject);
        } else {
            logFont.lfUnderline = FALSE;
            if (plain.CreateFontIndirect(&logFont))
                face = static_cast<HFONT>(plain.m_hObject);
        }
    }
    CString text;
    GetWindowText(text);
    HGDIOBJ old = ::SelectObject(dc, face);
    ::DrawTextW(dc, text, text.GetLength(), client, format);
    if (underlined && !text.IsEmpty()) {
        TEXTMETRICW metrics = {};
        ::GetTextMetricsW(dc, &metrics);
        int below = 1;  // the line's offset under the baseline, and its thickness
        int thickness = 1;
        OUTLINETEXTMETRICW outline = {};
        outline.otmSize = sizeof(outline);
        // This fails for fonts without outlines, and the offset and thickness of 1 then remain.
        // The underscore position counts upwards from the baseline, so -2 becomes an offset of 2
        // downwards.
        if (::GetOutlineTextMetricsW(dc, sizeof(outline), &outline)) {
            below = -outline.otmsUnderscorePosition;
            thickness = std::max(1, static_cast<int>(outline.otmsUnderscoreSize));
        }
        const int lineHeight = metrics.tmHeight;
        int top = client.top;
        // This repeats DrawText's vertical centring: a client height of 40 and a line of 16 start
        // the text at 12.
        if (format & DT_VCENTER)
            top += (client.Height() - lineHeight) / 2;
        // The same size and format as on screen make the lines break at the same words.
        const RECT area = {0, 0, client.Width(), client.Height()};
        const auto lines = InkedColumns(dc, face, text, area, format, top - client.top, lineHeight);
        HBRUSH line = ::CreateSolidBrush(::GetTextColor(dc));
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].second < lines[i].first)
                continue;
            // With top 12, ascent 13, offset 2 and thickness 1, the first line's underline is at
            // 27. A thickness of 3 starts it one pixel higher, centring it on the offset.
            const int y = top + static_cast<int>(i) * lineHeight + metrics.tmAscent + below - thickness / 2;
            // FillRect leaves out the right edge, so one is added to include the last inked
            // column.
            RECT under = {client.left + lines[i].first, y, client.left + lines[i].second + 1, y + thickness};
            ::FillRect(dc, &under, line);
        }
        ::DeleteObject(line);
    }
    ::SelectObject(dc, old);
}
