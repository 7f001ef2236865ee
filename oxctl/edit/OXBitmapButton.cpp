/*
 * Runs an owner-drawn push button that can show an image, a caption, an animation and a drop-down
 * arrow, and can stay checked between clicks. DrawItem measures the content, lets CalcLayout place
 * it, and paints into a memory bitmap that is then copied to the screen. Mouse and key handlers
 * toggle the state before default processing, whose click comes back through OnClickedReflect to
 * OnClicked, which notifies the parent. Hot tracking holds the mouse capture while the pointer is
 * over the button, and CheckLeave posts a message to test the pointer again once default
 * processing has let the capture go.
 */
#include "oxctl/edit/OXBitmapButton.h"

#include <algorithm>

// Shared by every button; OnSysColorChange reloads it, and DrawFrame uses it for the flat face of
// an idle hot-track button.
COLORREF COXBitmapButton::s_clrBtnFace = ::GetSysColor(COLOR_BTNFACE);

namespace {

// A zero extent gives the all-zero rectangle instead of an empty one at x, y, so later IsRectEmpty
// and width tests treat the part as absent.
CRect MakeRect(int x, int y, int width, int height)
{
    if (width == 0 || height == 0)
        return CRect();
    return CRect(x, y, x + width, y + height);
}

bool HasCell(const CSize& cell)
{
    return cell.cx > 0 && cell.cy > 0;
}

// A cell larger than `room` shrinks to it, and so does the content inside
// its margins.
void FitCell(int room, LONG& cell, int& content, int margins)
{
    // With room 50, cell 60, content 52 and margins 8, the content becomes 42 and the cell 50.
    // With room 5 the content stops at 0 instead of going negative.
    if (room < cell) {
        content = std::max(0, room - margins);
        cell = room;
    }
}

// The caption drawn by DrawStateW's callback: (text, format) in one record.
struct CaptionDraw {
    // Borrowed, not copied: the string must outlive the drawing call that carries this record.
    const CString* text;
    UINT format;
};

BOOL CALLBACK DrawCaptionState(HDC dc, LPARAM data, WPARAM, int cx, int cy)
{
    // The system places the origin at the item's corner and passes its size, so the text rectangle
    // starts at 0, 0.
    const CaptionDraw* draw = reinterpret_cast<const CaptionDraw*>(data);
    RECT rect = {0, 0, cx, cy};
    ::DrawTextW(dc, static_cast<LPCWSTR>(*draw->text), draw->text->GetLength(), &rect, draw->format);
    return TRUE;
}

BOOL CALLBACK GrayCaption(HDC dc, LPARAM data, int)
{
    const CaptionDraw* draw = reinterpret_cast<const CaptionDraw*>(data);
    // The clip box of the supplied DC serves as the text rectangle, since the parameters used here
    // carry no position or size.
    RECT clip{};
    ::GetClipBox(dc, &clip);
    ::DrawTextW(dc, static_cast<LPCWSTR>(*draw->text), draw->text->GetLength(), &clip, draw->format);
    return TRUE;
}

HFONT MakeMarlettFont()
{
    LOGFONTW logFont{};
    // The glyph follows the system's menu check mark height. The caller owns the returned font and
    // must select it out of its DC before deleting it.
    logFont.lfHeight = ::GetSystemMetrics(SM_CYMENUCHECK);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = SYMBOL_CHARSET;
    ::lstrcpynW(logFont.lfFaceName, L"Marlett", LF_FACESIZE);
    return ::CreateFontIndirectW(&logFont);
}

}  // namespace

IMPLEMENT_DYNAMIC(COXBitmapButton, CButton)

BEGIN_MESSAGE_MAP(COXBitmapButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_SYSKEYDOWN()
    ON_WM_SYSKEYUP()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(BM_CLICK, &COXBitmapButton::OnBmClick)
    ON_WM_ENABLE()
    ON_WM_SHOWWINDOW()
    ON_WM_CAPTURECHANGED()
    ON_WM_SETCURSOR()
    ON_MESSAGE(WM_SETTEXT, &COXBitmapButton::OnSetText)
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_ERASEBKGND()
    ON_WM_SYSCOLORCHANGE()
    ON_MESSAGE(WM_BITMAPBUTTON_CHECKHOVER, &COXBitmapButton::OnCheckHover)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &COXBitmapButton::OnClickedReflect)
END_MESSAGE_MAP()

COXBitmapButton::COXBitmapButton()
{
    // Measured once per object on the screen DC, so no window is needed yet. GetArrowSpace and
    // DrawItem both rely on the cached width.
    m_nArrowWidth = GetArrowGlyphWidth();
}

COXBitmapButton::~COXBitmapButton()
{
    // The GDI and image list wrappers accept deletion when they hold nothing, whereas the two
    // child windows are destroyed only if they were created.
    m_backgroundImage.DeleteImageList();
    if (m_toolTip.GetSafeHwnd() != nullptr)
        m_toolTip.DestroyWindow();
    m_textFont.DeleteObject();
    m_palette.DeleteObject();
    m_imageList.DeleteImageList();
    if (m_animateCtrl.GetSafeHwnd() != nullptr)
        m_animateCtrl.DestroyWindow();
}

BOOL COXBitmapButton::PreCreateWindow(CREATESTRUCTW& cs)
{
    // The owner-draw style is what routes painting to DrawItem. A control attached by subclassing
    // an existing window does not pass through here and must already have the style.
    cs.style |= BS_OWNERDRAW;
    return CButton::PreCreateWindow(cs);
}

// ---------------------------------------------------------------------------
// Texts, looks and state

CString COXBitmapButton::ExtractTextLine(const CString& text, int line, wchar_t separator)
{
    int start = 0;
    for (int part = 1; part < line; ++part) {
        const int next = text.Find(separator, start);
        if (next < 0)
            return CString();
        start = next + 1;
    }
    // The loop above does not run for 0 or a negative line, so without this test such a call would
    // return the first part.
    if (line < 1)
        return CString();
    const int end = text.Find(separator, start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

CString COXBitmapButton::GetButtonText() const
{
    // The window text holds both strings: part 1 is the caption and part 2 the tool tip, so one
    // WM_SETTEXT changes both.
    CString text;
    GetWindowText(text);
    return ExtractTextLine(text, 1);
}

CString COXBitmapButton::GetToolTipText() const
{
    CString text;
    GetWindowText(text);
    return ExtractTextLine(text, 2);
}

BOOL COXBitmapButton::IsLookEnabled() const
{
    // In look-only mode the window itself may stay enabled and keep receiving input, so the input
    // handlers ask this method and drop the message themselves.
    return m_bLookOnlyMode ? m_bEnabledLook : IsWindowEnabled();
}

BOOL COXBitmapButton::EnableLook(BOOL enable)
{
    // Both branches return the earlier enabled state. This one leaves the repaint to the system,
    // while the look-only branch has to invalidate the button itself.
    if (!m_bLookOnlyMode)
        return !EnableWindow(enable);  // EnableWindow answers whether it was disabled
    const BOOL previous = m_bEnabledLook;
    m_bEnabledLook = enable;
    if (m_bTabStopWithLook)
        ModifyStyle(enable ? 0 : WS_TABSTOP, enable ? WS_TABSTOP : 0);
    if (previous != enable && m_hWnd != nullptr)
        Invalidate(TRUE);
    return previous;
}

void COXBitmapButton::ChangeAttrib(DWORD attrib, BOOL redraw)
{
    if (attrib == m_dwAttrib)
        return;
    m_dwAttrib = attrib;
    // RDW_UPDATENOW paints before the call returns, so the new look is on screen when the caller
    // continues.
    if (redraw && m_hWnd != nullptr)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void COXBitmapButton::ChangeState(DWORD state, BOOL redraw)
{
    if (state == m_dwState)
        return;
    m_dwState = state;
    // The immediate repaint matters for drop-downs: the pushed look is visible before OnClicked
    // sends the notification and the parent opens its menu.
    if (redraw && m_hWnd != nullptr)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL COXBitmapButton::Toggle()
{
    if (!IsDropDown() && !IsToggle())
        return FALSE;
    // A three-state toggle cycles 0, checked, checked plus indeterminate, 0. Other toggles and
    // pure drop-downs alternate between 0 and checked. The indeterminate state keeps the checked
    // bit, so painting code tests for it first.
    DWORD state;
    if (!IsChecked())
        state = OXBB_STATE_CHECKED;
    else if (IsToggle() && (m_dwAttrib & OXBB_THREESTATE) != 0 && !IsIndeterminate())
        state = OXBB_STATE_CHECKED | OXBB_STATE_INDETERMINATE;
    else
        state = 0;
    ChangeState(state, TRUE);
    return IsChecked();
}

BOOL COXBitmapButton::EnableToolTip(BOOL enable)
{
    if (enable) {
        // A second call with TRUE leaves the existing tip window alone and still reports success.
        if (m_toolTip.GetSafeHwnd() == nullptr) {
            if (!m_toolTip.Create(this))
                return FALSE;
            m_toolTip.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            const CString tip = GetToolTipText();
            // An empty tip is not registered; OnSetText adds the tool once the text has a second
            // part. The id 1000 must stay the same in each AddTool and RemoveTool call.
            if (!tip.IsEmpty()) {
                CRect client;
                GetClientRect(&client);
                m_toolTip.AddTool(this, tip, &client, 1000);
            }
        }
        return TRUE;
    }
    if (m_toolTip.GetSafeHwnd() != nullptr) {
        m_toolTip.RemoveTool(this, 1000);
        m_toolTip.DestroyWindow();
    }
    return TRUE;
}

DWORD COXBitmapButton::GetHorizontalAlignment() const
{
    // 0x300 covers BS_LEFT and BS_RIGHT, which together equal BS_CENTER. A style with neither bit
    // counts as centred.
    const DWORD align = GetStyle() & 0x300;
    return align == 0 ? BS_CENTER : align;
}

DWORD COXBitmapButton::GetVerticalAlignment() const
{
    // 0xC00 covers BS_TOP and BS_BOTTOM, which together equal BS_VCENTER, also the default. The
    // result further decides whether image and text stand side by side or stacked.
    const DWORD align = GetStyle() & 0xC00;
    return align == 0 ? BS_VCENTER : align;
}

CSize COXBitmapButton::GetImageSize() const
{
    // The animation takes precedence over the image list. The extra 2 pixels leave a one-pixel
    // border on each side, which DrawItem accounts for by placing the control at +1, +1.
    if (m_animateCtrl.GetSafeHwnd() != nullptr) {
        CRect window;
        m_animateCtrl.GetWindowRect(&window);
        return CSize(window.Width() + 2, window.Height() + 2);
    }
    if (m_imageList.GetSafeHandle() != nullptr) {
        // Images in a list share one size, so image 0 stands for them all. A result of 0, 0 tells
        // the layout that there is no image.
        IMAGEINFO info{};
        if (::ImageList_GetImageInfo(m_imageList.GetSafeHandle(), 0, &info))
            return CSize(info.rcImage.right - info.rcImage.left, info.rcImage.bottom - info.rcImage.top);
    }
    return CSize(0, 0);
}

CSize COXBitmapButton::GetClientSize() const
{
    CRect client;
    GetClientRect(&client);
    return client.Size();
}

CFont* COXBitmapButton::GetTextFont()
{
    // Each call rebuilds the member font, which invalidates the one returned before. Callers must
    // have the earlier font selected out of their DC by then.
    m_textFont.DeleteObject();
    // Without a window or a window font the member stays empty, so callers test its handle and
    // otherwise keep the font already in the DC.
    const HFONT windowFont = m_hWnd != nullptr ? reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)) : nullptr;
    LOGFONTW logFont{};
    if (windowFont != nullptr && ::GetObjectW(windowFont, sizeof(logFont), &logFont) == sizeof(logFont))
        m_textFont.CreateFontIndirect(&logFont);
    return &m_textFont;
}

CSize COXBitmapButton::GetTextSize(BOOL fit)
{
    const CString caption = GetButtonText();
    if (caption.IsEmpty() || m_hWnd == nullptr)
        return CSize(0, 0);
    CWindowDC dc(this);
    CFont* font = GetTextFont();
    HGDIOBJ oldFont = nullptr;
    if (font->GetSafeHandle() != nullptr)
        oldFont = dc.SelectObject(font->GetSafeHandle());
    CRect rect(0, 0, 0, 0);
    // This single-line measure is the starting width for the wrapping below, and the final result
    // for a fitted caption without BS_MULTILINE.
    dc.DrawText(caption, &rect, DT_CALCRECT | DT_SINGLELINE);
    CSize size = rect.Size();
    const DWORD style = GetStyle();
    // Offsets are stored with the opposite sign to margins: a text offset of -2 becomes a margin
    // of 2. The layout methods convert them the same way.
    const int tx = -m_ptTextOffset.x;
    const int ty = -m_ptTextOffset.y;
    const int mx = -m_ptImageOffset.x;
    const int my = -m_ptImageOffset.y;

    if (fit) {
        if ((style & BS_MULTILINE) != 0) {
            dc.DrawText(caption, &rect, DT_CALCRECT | DT_WORDBREAK);
            // Reshape towards a pleasant ratio; the bound ends a shape that
            // keeps flipping between two widths.
            for (int round = 0; round < 64 && rect.Height() > 0 && rect.Width() > 0; ++round) {
                // A shape is accepted when its width is less than 2.6 times its height and its
                // height is less than its width. A 200 by 16 line has ratio 12.5, so the next try
                // is 200 - 66 = 134 wide; a 40 by 48 block is too tall and is tried at 50.
                const float wide = static_cast<float>(rect.Width()) / static_cast<float>(rect.Height());
                const float tall = static_cast<float>(rect.Height()) / static_cast<float>(rect.Width());
                if (!(wide >= 2.6f || tall >= 1.0f))
                    break;
                const CRect remembered = rect;
                int width = rect.Width();
                if (wide >= 2.0f)
                    width -= width / 3;
                else
                    width += width / 4;
                // The height goes back to 0 so that the measurement yields the new height for the
                // chosen width.
                rect.SetRect(0, 0, width, 0);
                dc.DrawText(caption, &rect, DT_CALCRECT | DT_WORDBREAK);
                // An unchanged shape means the text cannot wrap differently at the new width, for
                // example because of one long word, so another round would gain nothing.
                if (rect == remembered)
                    break;
            }
            size = rect.Size();
        }
    } else {
        // Without fit, the caption gets the space left in the current client area after the arrow,
        // margins and image are taken off.
        CRect area;
        GetClientRect(&area);
        const CSize arrow = GetArrowSpace();
        area.right -= arrow.cx;
        area.bottom -= arrow.cy;
        area.DeflateRect(tx, ty);
        const CSize image = GetImageSize();
        const DWORD valign = GetVerticalAlignment();
        if (image.cx != 0 || image.cy != 0) {
            // Deflating removed two text margins, but text beside or below an image needs only
            // one, so one is given back. With height 60, ty 2, my 3 and an image 16 high: 56 - (16
            // + 6 - 2) = 36, which equals 60 - 22 - 2.
            if (valign == BS_TOP || valign == BS_BOTTOM)
                area.bottom -= image.cy + 2 * my - ty;
            else
                area.right -= image.cx + 2 * mx - tx;
        }
        // In a button too small for its parts the area would turn inside out; emptying it keeps
        // the sizes below from going negative.
        if (area.right < area.left || area.bottom < area.top)
            area.SetRectEmpty();
        if ((style & BS_MULTILINE) != 0) {
            CRect measured = area;
            dc.DrawText(caption, &measured, DT_CALCRECT | DT_WORDBREAK);
            size = measured.Size();
        }
        if (image.cx != 0 || image.cy != 0) {
            // Next to an image the text takes all the remaining height when stacked, or all the
            // remaining width when side by side. The alignment flags in DrawText then act inside
            // that space.
            if (valign == BS_TOP || valign == BS_BOTTOM)
                size = CSize(std::min(size.cx, static_cast<LONG>(area.Width())), area.Height());
            else
                size = CSize(area.Width(), std::min(size.cy, static_cast<LONG>(area.Height())));
        }
    }
    // The font must leave the DC here because the next GetTextFont call deletes it.
    if (oldFont != nullptr)
        dc.SelectObject(oldFont);
    return size;
}

BOOL COXBitmapButton::SetImageList(HIMAGELIST list)
{
    // The button owns a duplicate, so the caller keeps its own list. Null just removes the current
    // images.
    m_imageList.DeleteImageList();
    if (list == nullptr)
        return TRUE;
    return m_imageList.Attach(::ImageList_Duplicate(list));
}

// ---------------------------------------------------------------------------
// Geometry

CSize COXBitmapButton::GetArrowSpace()
{
    if (!HasDropDownArrow())
        return CSize(0, 0);
    // The gap is subtracted: a 13 pixel glyph with a gap of 3 reserves 10 pixels, with a gap of -3
    // it reserves 16. Only width is taken, never height.
    return CSize(m_nArrowWidth - m_nArrowGap, 0);
}

CSize COXBitmapButton::CalcFitSize(DWORD style, CSize image, CSize text) const
{
    // These margins must match those in CalcLayout, or a button sized to its content would shrink
    // or misplace its parts.
    const int mx = -m_ptImageOffset.x;
    const int my = -m_ptImageOffset.y;
    const int tx = -m_ptTextOffset.x;
    const int ty = -m_ptTextOffset.y;
    DWORD valign = style & 0xC00;
    if (valign == 0)
        valign = BS_VCENTER;
    CSize fit;
    if (valign == BS_VCENTER) {
        if (image.cx > 0 && text.cx > 0) {
            if (image.cy != 0)
                image += CSize(2 * mx, 2 * my);
            // Beside an image the text needs only its outer margin, as the image's own margin
            // separates them. With margins 4 and 2, a 16 by 16 image and 40 by 13 text become 24
            // by 24 and 42 by 17, giving a fit of 66 by 24.
            if (text.cy != 0)
                text += CSize(tx, 2 * ty);
        } else if (image.cx <= 0) {
            text += CSize(2 * tx, 2 * ty);
        } else {
            image += CSize(2 * mx, 2 * my);
        }
        fit = CSize(image.cx + text.cx, std::max(image.cy, text.cy));
    } else {
        // Stacked text gets one vertical margin here and its second one below only when there is
        // no image. The sizes of the side-by-side example give 44 by 15 over 24 by 24, so a fit of
        // 44 by 39.
        if (text.cx != 0 && text.cy != 0)
            text += CSize(2 * tx, ty);
        if (image.cx != 0 && image.cy != 0)
            image += CSize(2 * mx, 2 * my);
        else
            text.cy += ty;
        fit = CSize(std::max(image.cx, text.cx), image.cy + text.cy);
        if (fit.cy == 0)
            fit.cy = 2 * ty;
        if (fit.cx == 0)
            fit.cx = 2 * tx;
    }
    return fit;
}

CSize COXBitmapButton::GetFitSize()
{
    return CalcFitSize(GetStyle(), GetImageSize(), GetTextSize(TRUE)) + GetArrowSpace();
}

BOOL COXBitmapButton::SizeToContent()
{
    if (m_hWnd == nullptr)
        return FALSE;
    CRect oldClient;
    GetClientRect(&oldClient);
    const CSize fit = GetFitSize();
    // SWP_NOREDRAW suppresses painting during the resize; invalidating the parent at the end
    // repaints the button and any area it uncovered.
    SetWindowPos(nullptr, 0, 0, fit.cx, fit.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    CRect newClient;
    GetClientRect(&newClient);
    CRect area;
    // The union covers both growing and shrinking: going from 80 by 30 to 60 by 40 invalidates 80
    // by 40.
    area.UnionRect(&oldClient, &newClient);
    CRect window;
    GetWindowRect(&window);
    const HWND parent = ::GetParent(m_hWnd);
    if (parent != nullptr)
        ::ScreenToClient(parent, reinterpret_cast<LPPOINT>(&window));
    area.OffsetRect(window.left, window.top);
    return ::InvalidateRect(parent, &area, TRUE);
}

void COXBitmapButton::CalcLayout(DWORD style, const CRect& content, CSize imageSize, CSize textSize, CRect& imageRect,
                                 CRect& textRect) const
{
    // A cell below is a part plus its margins. Cells are fitted and placed first, and the returned
    // rectangles hold only the parts inside them.
    const int mx = -m_ptImageOffset.x;
    const int my = -m_ptImageOffset.y;
    const int tx = -m_ptTextOffset.x;
    const int ty = -m_ptTextOffset.y;
    const int left = content.left;
    const int top = content.top;
    const int width = content.Width();
    const int height = content.Height();
    DWORD halign = style & 0x300;
    if (halign == 0)
        halign = BS_CENTER;
    DWORD valign = style & 0xC00;
    if (valign == 0)
        valign = BS_VCENTER;

    int iw = imageSize.cx;
    int ih = imageSize.cy;
    int tw = textSize.cx;
    int th = textSize.cy;
    CSize imageCell;
    CSize textCell;
    int ix;
    int iy;
    int txp;
    int typ;

    if (valign == BS_VCENTER && iw > 0 && tw > 0) {
        // Side by side.
        imageCell = ih != 0 ? CSize(iw + 2 * mx, ih + 2 * my) : CSize(iw, ih);
        textCell = th != 0 ? CSize(tw + tx, th + 2 * ty) : CSize(tw, th);
        FitCell(width, textCell.cx, tw, tx);
        FitCell(height, textCell.cy, th, 2 * ty);
        // Text claims its width first and the image gets the rest. With width 100, text 60 with
        // margin 2 and image 40 with margin 4, the text cell is 62, the image cell shrinks from 48
        // to 38, and the image to 30.
        const int rest = width - textCell.cx;
        FitCell(rest, imageCell.cx, iw, 2 * mx);
        FitCell(height, imageCell.cy, ih, 2 * my);
        // When the image has been squeezed out, the text no longer borrows its margin and needs
        // one of its own on both sides.
        if (iw == 0)
            tw = std::max(0, static_cast<int>(textCell.cx) - 2 * tx);
        ix = left + mx;
        txp = left + tx;
        // The image stands on the left unless BS_RIGHT puts it after the text. With cells 24 and
        // 42 and margins 4 and 2, the image starts at 4 and the text at 24; with BS_RIGHT the text
        // starts at 2 and the image at 46.
        if (halign == BS_RIGHT && HasCell(textCell))
            ix = left + textCell.cx + mx;
        else if (HasCell(imageCell))
            txp = left + imageCell.cx;
        // Each part is centred on its own height: a 24 pixel cell in a height of 30 starts at 3,
        // and a margin of 4 puts the image at 7.
        iy = top + (height - imageCell.cy) / 2 + my;
        typ = top + (height - textCell.cy) / 2 + ty;
    } else {
        // Stacked.
        textCell = (tw != 0 && th != 0) ? CSize(tw + 2 * tx, th + ty) : CSize(tw, th);
        // This branch also serves a vertically centred button that has only an image or only text.
        // Text over or under an image keeps one margin, while text alone gets both.
        if (iw != 0 && ih != 0) {
            FitCell(height, textCell.cy, th, ty);
            imageCell = CSize(iw + 2 * mx, ih + 2 * my);
        } else {
            imageCell = CSize(0, 0);
            if (tw != 0 && th != 0)
                textCell.cy += ty;
            FitCell(height, textCell.cy, th, 2 * ty);
        }
        FitCell(width, textCell.cx, tw, 2 * tx);
        FitCell(width, imageCell.cx, iw, 2 * mx);
        // As in the side-by-side case, text is served first and the image shrinks to the height
        // left over.
        const int rest = height - textCell.cy;
        FitCell(rest, imageCell.cy, ih, 2 * my);
        const bool hasImageCell = HasCell(imageCell);
        if (halign == BS_LEFT) {
            ix = left + mx;
            txp = left + tx;
        } else if (halign == BS_RIGHT) {
            // The cell, not the image, touches the right edge: with width 100, cell 24 and margin
            // 4, a 16 pixel image runs from 80 to 96.
            ix = left + width + mx - imageCell.cx;
            txp = left + width + tx - textCell.cx;
        } else {
            ix = left + (width - imageCell.cx) / 2 + mx;
            txp = left + (width - textCell.cx) / 2 + tx;
        }
        if (valign == BS_TOP) {
            iy = top + my;
            typ = hasImageCell ? top + imageCell.cy : top + ty;
        } else if (valign == BS_BOTTOM) {
            // BS_BOTTOM puts the image at the bottom with the text at the top. Text without an
            // image goes to the bottom itself.
            iy = top + height - my - ih;
            typ = hasImageCell ? top + ty : top + height - ty - th;
        } else {
            // Centres whichever single part exists. For text 13 high with margin 2 in a height of
            // 40, the cell is 17, rest is 23, r is 11 and the text starts at 13.
            const int r = (rest - imageCell.cy) / 2;
            iy = top + r + my;
            typ = hasImageCell ? top + r + imageCell.cy : top + r + ty;
        }
    }
    imageRect = MakeRect(ix, iy, iw, ih);
    textRect = MakeRect(txp, typ, tw, th);
}

void COXBitmapButton::LayoutImageAndText(UINT itemState, int left, int top, int right, int bottom, CRect& content,
                                         CRect& imageRect, CRect& textRect)
{
    content.SetRect(left, top, right, bottom);
    CalcLayout(GetStyle(), content, GetImageSize(), GetTextSize(FALSE), imageRect, textRect);
    // Just one offset applies: pressed wins over checked, and checked over hot. The hot shift is
    // limited to the enabled transparent look, which draws no frame to show the state.
    CPoint offset(0, 0);
    if ((itemState & ODS_SELECTED) != 0)
        offset = m_ptDownOffset;
    else if (IsChecked())
        offset = m_ptCheckedOffset;
    else if (m_bTransparentLook && (itemState & ODS_DISABLED) == 0 && m_bHot)
        offset = m_ptHotOffset;
    if (!imageRect.IsRectEmpty())
        imageRect.OffsetRect(offset);
    if (!textRect.IsRectEmpty())
        textRect.OffsetRect(offset);
}

// ---------------------------------------------------------------------------
// Painting

void COXBitmapButton::SelectButtonPalette(CDC* dc, UINT, const CRect&, CPalette*& oldPalette)
{
    // Null tells RestorePalette that nothing was selected, so the two calls can be paired whether
    // or not the button has a palette.
    oldPalette = nullptr;
    if (m_palette.GetSafeHandle() != nullptr) {
        oldPalette = dc->SelectPalette(&m_palette, FALSE);
        dc->RealizePalette();
    }
}

void COXBitmapButton::RestorePalette(CDC* dc, UINT, const CRect&, CPalette* oldPalette)
{
    if (oldPalette != nullptr)
        dc->SelectPalette(oldPalette, FALSE);
}

void COXBitmapButton::DrawFrame(CDC* dc, UINT itemState, const CRect& itemRect)
{
    CRect rect = itemRect;
    // The transparent look has no frame; it paints the parent's pixels saved by CaptureBackground,
    // and nothing before they have been captured.
    if (m_bTransparentLook) {
        if (m_bBackgroundGrabbed && m_backgroundImage.GetSafeHandle() != nullptr)
            m_backgroundImage.Draw(dc, 0, rect.TopLeft(), ILD_TRANSPARENT);
        return;
    }
    const BOOL disabled = (itemState & ODS_DISABLED) != 0;
    UINT flags;
    // Indeterminate is tested before checked because Toggle sets both bits for it; the other order
    // would never reach this case.
    if (IsIndeterminate()) {
        flags = DFCS_BUTTONPUSH | DFCS_PUSHED;
    } else if (IsChecked()) {
        // An open drop-down, or a checked button under the pointer in hot-track look, appears
        // fully pushed; other checked buttons get the system's checked face.
        flags = ((m_bHotTrackLook && m_bHot) || IsDropDown()) ? DFCS_BUTTONPUSH | DFCS_PUSHED
                                                              : DFCS_BUTTONPUSH | DFCS_CHECKED;
    } else if ((itemState & ODS_SELECTED) != 0) {
        flags = DFCS_BUTTONPUSH | DFCS_PUSHED;
    } else if (m_bHotTrackLook && (!m_bHot || disabled)) {
        dc->FillSolidRect(&rect, s_clrBtnFace);
        return;
    } else if (disabled) {
        flags = DFCS_BUTTONPUSH | DFCS_INACTIVE;
    } else {
        flags = DFCS_BUTTONPUSH;
        // Room for the default frame.
        if ((itemState & ODS_FOCUS) != 0 && !m_bHotTrackLook)
            rect.DeflateRect(1, 1);
    }
    dc->DrawFrameControl(&rect, DFC_BUTTON, flags);
}

void COXBitmapButton::DrawImage(CDC* dc, UINT itemState, CImageList* imageList, const CRect& imageRect)
{
    if (imageList == nullptr || imageList->GetSafeHandle() == nullptr || imageRect.Width() == 0 ||
        imageRect.Height() == 0)
        return;
    // Image 0 is the normal picture, 1 serves the idle hot-track and indeterminate looks, and 2
    // the disabled look.
    int index = 0;
    if ((itemState & ODS_DISABLED) != 0 && !m_bTransparentLook)
        index = 2;
    else if (m_bHotTrackLook && !m_bTransparentLook && !m_bHot && (itemState & ODS_SELECTED) == 0)
        index = 1;
    else if (IsIndeterminate())
        index = 1;
    // Shorter lists are allowed: with two images, a disabled button asks for index 2 and falls
    // back to 0.
    if (index >= imageList->GetImageCount())
        index = 0;
    imageList->Draw(dc, index, imageRect.TopLeft(), ILD_TRANSPARENT);
}

void COXBitmapButton::DrawText(CDC* dc, UINT itemState, const CString& caption, const CRect& textRect)
{
    if (caption.IsEmpty() || textRect.Width() == 0 || textRect.Height() == 0)
        return;
    const DWORD style = GetStyle();
    const DWORD halign = GetHorizontalAlignment();
    UINT format = halign == BS_LEFT ? DT_LEFT : halign == BS_RIGHT ? DT_RIGHT : DT_CENTER;
    format |= (style & BS_MULTILINE) != 0 ? DT_WORDBREAK : DT_SINGLELINE;
    // DT_VCENTER takes effect only with DT_SINGLELINE, so wrapped text starts at the top of its
    // rectangle.
    format |= DT_VCENTER;
    const COLORREF oldColour = dc->SetTextColor(m_textColor);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect rect = textRect;

    if ((itemState & ODS_DISABLED) != 0 && !m_bTransparentLook) {
        // The record can live on the stack because the callback runs before DrawStateW returns.
        CaptionDraw draw{&caption, format};
        if (!::DrawStateW(dc->GetSafeHdc(), nullptr, &DrawCaptionState, reinterpret_cast<LPARAM>(&draw), 0, rect.left,
                          rect.top, rect.Width(), rect.Height(), DST_COMPLEX | DSS_DISABLED)) {
            // Fallback when DrawStateW fails: the caption is drawn in the system's gray text
            // colour.
            CaptionDraw gray{&caption, static_cast<UINT>((style & BS_MULTILINE) != 0 ? DT_WORDBREAK : DT_SINGLELINE)};
            CBrush brush(::GetSysColor(COLOR_GRAYTEXT));
            ::GrayStringW(dc->GetSafeHdc(), brush, &GrayCaption, reinterpret_cast<LPARAM>(&gray), 0, rect.left,
                          rect.top, rect.Width(), rect.Height());
        }
    } else if (IsIndeterminate()) {
        dc->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
        dc->DrawText(caption, &rect, format);
    } else if (m_bHotTrackLook && !m_bTransparentLook && !m_bHot) {
        // An idle hot-track button shows black text, so m_textColor appears only once the pointer
        // is over it.
        dc->SetTextColor(RGB(0, 0, 0));
        dc->DrawText(caption, &rect, format);
    } else {
        dc->DrawText(caption, &rect, format);
    }
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
}

void COXBitmapButton::DrawFocus(CDC* dc, UINT itemState, const CRect& itemRect, const CRect& imageRect)
{
    if (m_bTransparentLook) {
        const CRect around = imageRect.IsRectEmpty() ? itemRect : imageRect;
        const CPoint centre = around.CenterPoint();
        HGDIOBJ oldPen = dc->SelectObject(::GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = dc->SelectObject(::GetStockObject(HOLLOW_BRUSH));
        // Adding the full width to the left edge keeps odd sizes exact: centre 50 and width 25
        // give 38 to 63, while halving twice would lose a pixel.
        dc->Ellipse(centre.x - m_szFocusEllipse.cx / 2, centre.y - m_szFocusEllipse.cy / 2,
                    centre.x - m_szFocusEllipse.cx / 2 + m_szFocusEllipse.cx,
                    centre.y - m_szFocusEllipse.cy / 2 + m_szFocusEllipse.cy);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
        return;
    }
    CRect focus = itemRect;
    // A negative offset moves the focus rectangle inward, a positive one outward.
    focus.InflateRect(m_ptInnerFocusOffset.x, m_ptInnerFocusOffset.y);
    dc->DrawFocusRect(&focus);
    // The dark outline belongs to the plain look only. For an unpressed button it can use the
    // one-pixel edge that DrawFrame left free by shrinking its frame.
    if (!m_bHotTrackLook && !IsChecked() && !IsIndeterminate()) {
        CRect frame = itemRect;
        frame.InflateRect(m_ptOuterFocusOffset.x, m_ptOuterFocusOffset.y);
        ::FrameRect(dc->GetSafeHdc(), &frame, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        if ((itemState & ODS_SELECTED) != 0) {
            frame.DeflateRect(1, 1);
            CBrush shadow(::GetSysColor(COLOR_BTNSHADOW));
            dc->FrameRect(&frame, &shadow);
        }
    }
}

int COXBitmapButton::GetArrowGlyphWidth()
{
    // The screen DC is used because the constructor calls this before any window exists.
    const HDC screen = ::GetDC(nullptr);
    const HFONT font = MakeMarlettFont();
    const HGDIOBJ old = ::SelectObject(screen, font);
    // Stays 0 if the width cannot be read.
    int width = 0;
    ::GetCharWidthW(screen, L'6', L'6', &width);
    ::SelectObject(screen, old);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, screen);
    return width;
}

void COXBitmapButton::DrawDropDownArrow(CDC* dc, UINT itemState, const CRect& arrowRect)
{
    if (!HasDropDownArrow())
        return;
    CRect rect = arrowRect;
    // Drawn before the pressed or checked shift below, so the separator stays in place while the
    // glyph moves. An idle hot-track button hides it.
    if (m_bDrawDropdownSeparator && (!m_bHotTrackLook || m_bHot))
        dc->Draw3dRect(rect.left - 3, rect.top, 2, rect.Height(), ::GetSysColor(COLOR_BTNSHADOW),
                       ::GetSysColor(COLOR_BTNHIGHLIGHT));
    rect.left -= 1;
    if ((itemState & ODS_SELECTED) != 0)
        rect.OffsetRect(m_ptDownOffset);
    else if (IsChecked())
        rect.OffsetRect(m_ptCheckedOffset);

    const HFONT font = MakeMarlettFont();
    const HGDIOBJ oldFont = dc->SelectObject(font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    COLORREF oldColour = 0;
    const BOOL disabled = (itemState & ODS_DISABLED) != 0;
    if (disabled)
        oldColour = dc->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
    const wchar_t* glyph = (m_dwAttrib & OXBB_DROPDOWN_ARROW8) != 0 ? L"8" : L"6";
    dc->DrawText(glyph, 1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (disabled)
        dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    // The font has to leave the DC before it is deleted.
    dc->SelectObject(oldFont);
    ::DeleteObject(font);
}

void COXBitmapButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CDC* itemDC = CDC::FromHandle(dis->hDC);
    CRect item(dis->rcItem);
    CDC memory;
    // Without a memory DC the item stays unpainted for this request.
    if (!memory.CreateCompatibleDC(itemDC))
        return;
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(itemDC, item.Width(), item.Height());
    CBitmap* oldBitmap = memory.SelectObject(&canvas);
    // A new memory DC starts with the system font, so the item DC's font is carried over for the
    // caption.
    const HGDIOBJ oldFont = memory.SelectObject(::GetCurrentObject(dis->hDC, OBJ_FONT));
    // The canvas begins at 0, 0; the original position is needed again only for the final copy.
    item.OffsetRect(-item.left, -item.top);

    // The system's disabled flag is replaced by the look, since in look-only mode the two can
    // differ.
    UINT state = dis->itemState & ~static_cast<UINT>(ODS_DISABLED);
    if (!IsLookEnabled())
        state |= ODS_DISABLED;

    const CSize arrow = GetArrowSpace();
    CRect content;
    CRect imageRect;
    CRect textRect;
    // The arrow strip is cut off before layout, so image and caption are placed only in the space
    // beside it. The arrow then starts at content.right.
    LayoutImageAndText(state, item.left, item.top, item.right - arrow.cx, item.bottom - arrow.cy, content, imageRect,
                       textRect);

    CPalette* oldPalette = nullptr;
    SelectButtonPalette(&memory, state, content, oldPalette);
    DrawFrame(&memory, state, item);
    DrawImage(&memory, state, &m_imageList, imageRect);
    DrawText(&memory, state, GetButtonText(), textRect);
    if (HasDropDownArrow()) {
        const CRect arrowRect(content.right, item.top - m_nArrowVerticalInset, content.right + m_nArrowWidth,
                              content.bottom + m_nArrowVerticalInset);
        DrawDropDownArrow(&memory, state, arrowRect);
    }
    // Focus is drawn last so that the frame, image and text cannot cover it.
    if ((state & ODS_FOCUS) != 0)
        DrawFocus(&memory, state, item, imageRect);
    if (m_animateCtrl.GetSafeHwnd() != nullptr) {
        // The animation is a child window that paints itself, so it is only moved to the laid-out
        // place, inside the one-pixel border added by GetImageSize.
        m_animateCtrl.SetWindowPos(nullptr, imageRect.left + 1, imageRect.top + 1, 0, 0,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_animateCtrl.Invalidate();
    }

    // The target must use the same palette as the canvas before the copy, or colours would shift
    // on palette displays.
    const HPALETTE memoryPalette = static_cast<HPALETTE>(::GetCurrentObject(memory.GetSafeHdc(), OBJ_PAL));
    const HPALETTE oldItemPalette = ::SelectPalette(dis->hDC, memoryPalette, FALSE);
    ::RealizePalette(dis->hDC);
    itemDC->BitBlt(dis->rcItem.left, dis->rcItem.top, item.Width(), item.Height(), &memory, 0, 0, SRCCOPY);
    RestorePalette(&memory, state, content, oldPalette);
    // The canvas must be selected out before it is destroyed, which happens before the memory DC
    // goes because it is declared later.
    memory.SelectObject(oldBitmap);
    memory.SelectObject(oldFont);
    ::SelectPalette(dis->hDC, oldItemPalette, FALSE);
}

// ---------------------------------------------------------------------------
// Hot tracking

void COXBitmapButton::CheckHover(CPoint screenPoint)
{
    // Plain buttons without an animation have nothing to show on hover and never take the capture
    // here.
    if (!m_bHotTrackLook && m_animateCtrl.GetSafeHwnd() == nullptr)
        return;
    CRect window;
    GetWindowRect(&window);
    if (window.PtInRect(screenPoint) && IsLookEnabled()) {
        // With the capture, moves outside the button still arrive at OnMouseMove, which is how
        // leaving is noticed. While the mouse button is down, default processing manages the
        // capture itself.
        if (!m_bMouseDown && ::GetCapture() != m_hWnd)
            SetCapture();
        if (m_bHotTrackLook && !m_bHot && !(::GetFocus() == m_hWnd && IsIndeterminate()))
            Invalidate(TRUE);
        m_bHot = TRUE;
        // Plays the clip once per visit; the flag stops further moves from restarting it until the
        // pointer leaves.
        if (m_animateCtrl.GetSafeHwnd() != nullptr && !m_bAnimationPlaying) {
            m_animateCtrl.Play(0, static_cast<UINT>(-1), 1);
            m_bAnimationPlaying = TRUE;
        }
        return;
    }
    // Releasing sends WM_CAPTURECHANGED before it returns, so OnCaptureChanged can already have
    // cleared m_bHot and repainted. The code below covers leaving without the capture held.
    if (!m_bMouseDown && ::GetCapture() == m_hWnd)
        ReleaseCapture();
    if (m_bHotTrackLook && m_bHot && !IsIndeterminate())
        Invalidate(TRUE);
    m_bHot = FALSE;
    m_bAnimationPlaying = FALSE;
}

void COXBitmapButton::CheckLeave()
{
    if (!m_bHotTrackLook && m_animateCtrl.GetSafeHwnd() == nullptr)
        return;
    // Default processing of a press or key may have dropped the capture. A hot button without it
    // could no longer notice the pointer leaving.
    if (!m_bHot || ::GetCapture() == m_hWnd)
        return;
    m_bHot = FALSE;
    if (m_bHotTrackLook && !IsIndeterminate())
        Invalidate(TRUE);
    // Posted so that the current message finishes first. CheckHover then makes the button hot
    // again and retakes the capture if the pointer is still over it.
    PostMessage(WM_BITMAPBUTTON_CHECKHOVER);
}

void COXBitmapButton::DropHot()
{
    // The flag is cleared before the capture is released, so the nested OnCaptureChanged sees a
    // cold button and does nothing; the old value decides the repaint.
    const BOOL wasHot = m_bHot;
    m_bHot = FALSE;
    m_bAnimationPlaying = FALSE;
    if (m_hWnd != nullptr && ::GetCapture() == m_hWnd && !m_bMouseDown)
        ReleaseCapture();
    if (wasHot && m_bHotTrackLook)
        Invalidate(TRUE);
}

void COXBitmapButton::CaptureBackground()
{
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return;
    CRect window;
    GetWindowRect(&window);
    CRect parentWindow;
    parent->GetWindowRect(&parentWindow);
    CWindowDC parentDC(parent);
    CDC memory;
    memory.CreateCompatibleDC(&parentDC);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&parentDC, window.Width(), window.Height());
    CBitmap* old = memory.SelectObject(&bitmap);
    // The source point is relative to the parent's window, not its client area: a button at screen
    // 130, 90 in a parent at 100, 40 is copied from 30, 50.
    memory.BitBlt(0, 0, window.Width(), window.Height(), &parentDC, window.left - parentWindow.left,
                  window.top - parentWindow.top, SRCCOPY);
    // A bitmap still selected in a DC cannot be added to an image list. Add copies the pixels, so
    // the local bitmap may then go.
    memory.SelectObject(old);
    m_backgroundImage.DeleteImageList();
    m_backgroundImage.Create(window.Width(), window.Height(), ILC_COLORDDB, 0, 1);
    m_backgroundImage.Add(&bitmap, CLR_NONE);
}

void COXBitmapButton::RecaptureBackground()
{
    // Cleared before the button is shown again so that the next erase captures afresh. Hiding
    // first lets the parent's own surface show instead of the button.
    m_bBackgroundGrabbed = FALSE;
    const BOOL hadFocus = ::GetFocus() == m_hWnd;
    ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOWNA);
    // Hiding can cost the button its keyboard focus, and SW_SHOWNA does not give it back.
    if (hadFocus)
        SetFocus();
}

// ---------------------------------------------------------------------------
// Messages

void COXBitmapButton::ToggleForClick()
{
    // The old state is kept so that OnClicked can put a drop-down back after the parent has been
    // notified. The flag tells it that this click has already toggled.
    m_dwStateBeforeClick = m_dwState;
    m_bClickToggled = TRUE;
    Toggle();
}

void COXBitmapButton::OnMouseMove(UINT, CPoint point)
{
    if (!IsLookEnabled())
        return;
    // CheckHover works in screen coordinates because OnCheckHover passes it the cursor position.
    ClientToScreen(&point);
    CheckHover(point);
    Default();
}

void COXBitmapButton::OnLButtonDown(UINT, CPoint)
{
    if (!IsLookEnabled())
        return;
    // Set before default processing so that CheckHover leaves the capture alone during the press.
    m_bMouseDown = TRUE;
    Default();
    CheckLeave();
}

void COXBitmapButton::OnLButtonUp(UINT, CPoint point)
{
    if (!IsLookEnabled())
        return;
    CRect client;
    GetClientRect(&client);
    // The pushed state must be read before Default, which clears it. A release outside the button,
    // or without a press shown, toggles nothing.
    if (client.PtInRect(point) && (SendMessage(BM_GETSTATE) & BST_PUSHED) != 0)
        ToggleForClick();
    Default();  // the system's BN_CLICKED comes from here
    // Cleared even when no click followed, so a later click from another source is not taken as
    // already toggled.
    m_bClickToggled = FALSE;
    m_bMouseDown = FALSE;
    CheckLeave();
}

void COXBitmapButton::OnLButtonDblClk(UINT, CPoint point)
{
    // The second press of a double click is handled as a normal press, so two quick clicks both
    // take effect.
    SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(point.x, point.y));
    Default();
}

void COXBitmapButton::OnMButtonUp(UINT, CPoint)
{
    if (!IsLookEnabled())
        return;
    Default();
    CheckLeave();
}

void COXBitmapButton::OnKeyDown(UINT ch, UINT, UINT)
{
    if (!IsLookEnabled())
        return;
    // Enter toggles on key down, while Space toggles in OnKeyUp, where the default button raises
    // its click.
    if (ch == VK_RETURN)
        ToggleForClick();
    Default();
    m_bClickToggled = FALSE;
}

void COXBitmapButton::OnKeyUp(UINT ch, UINT, UINT)
{
    if (!IsLookEnabled())
        return;
    if (ch == VK_SPACE)
        ToggleForClick();
    Default();
    m_bClickToggled = FALSE;
    CheckLeave();
}

void COXBitmapButton::OnSysKeyDown(UINT, UINT, UINT)
{
    if (IsLookEnabled())
        Default();
}

void COXBitmapButton::OnSysKeyUp(UINT, UINT, UINT)
{
    if (!IsLookEnabled())
        return;
    Default();
    CheckLeave();
}

void COXBitmapButton::OnKillFocus(CWnd*)
{
    if (IsLookEnabled())
        Default();
}

LRESULT COXBitmapButton::OnBmClick(WPARAM, LPARAM)
{
    // Clicks sent by program are ignored as well while the look is disabled.
    if (!IsLookEnabled())
        return 0;
    return Default();
}

void COXBitmapButton::OnEnable(BOOL enable)
{
    Default();
    // A button that goes disabled while hot must not keep the mouse.
    if (!enable)
        DropHot();
    CheckLeave();
}

void COXBitmapButton::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (!show)
        DropHot();
}

void COXBitmapButton::OnCaptureChanged(CWnd* wnd)
{
    Default();
    // Another window took the capture or it was released, so leaving can no longer be tracked.
    // During a press such changes are expected and the hot state stays.
    if (FwHwndOf(wnd) != m_hWnd && m_bHot && !m_bMouseDown) {
        m_bHot = FALSE;
        m_bAnimationPlaying = FALSE;
        if (m_bHotTrackLook)
            Invalidate(TRUE);
    }
}

BOOL COXBitmapButton::OnSetCursor(CWnd*, UINT, UINT)
{
    // A null cursor for the current look means that default processing chooses one.
    const HCURSOR cursor = IsLookEnabled() ? m_hEnabledCursor : m_hDisabledCursor;
    if (cursor != nullptr) {
        ::SetCursor(cursor);
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}

LRESULT COXBitmapButton::OnSetText(WPARAM, LPARAM)
{
    // Default stores the new text first; the tip read below would otherwise still be the old one.
    const LRESULT result = Default();
    if (m_toolTip.GetSafeHwnd() != nullptr) {
        m_toolTip.RemoveTool(this, 1000);
        const CString tip = GetToolTipText();
        if (!tip.IsEmpty()) {
            CRect client;
            GetClientRect(&client);
            m_toolTip.AddTool(this, tip, &client, 1000);
        }
    }
    return result;
}

void COXBitmapButton::OnSize(UINT, int, int)
{
    Default();
    // The saved background fits one size and position only, so a resize captures it again, as a
    // move does.
    if (m_bTransparentLook)
        RecaptureBackground();
}

void COXBitmapButton::OnMove(int, int)
{
    Default();
    if (m_bTransparentLook)
        RecaptureBackground();
}

BOOL COXBitmapButton::OnEraseBkgnd(CDC*)
{
    if (!m_bTransparentLook)
        return static_cast<BOOL>(Default());
    // Captured once, on the first erase after the flag was cleared. Later erases do nothing
    // because DrawFrame paints the saved pixels.
    if (!m_bBackgroundGrabbed) {
        CaptureBackground();
        m_bBackgroundGrabbed = TRUE;
    }
    return TRUE;
}

void COXBitmapButton::OnSysColorChange()
{
    Default();
    s_clrBtnFace = ::GetSysColor(COLOR_BTNFACE);
    Invalidate(TRUE);
}

LRESULT COXBitmapButton::OnCheckHover(WPARAM, LPARAM)
{
    // The current position is read here because the pointer may have moved since CheckLeave posted
    // the message.
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CheckHover(cursor);
    return 1;
}

BOOL COXBitmapButton::PreTranslateMessage(MSG* msg)
{
    // The tip control sees mouse messages only through this relay.
    if (m_toolTip.GetSafeHwnd() != nullptr)
        m_toolTip.RelayEvent(msg);
    return CButton::PreTranslateMessage(msg);
}

void COXBitmapButton::OnDropDown() {}
void COXBitmapButton::OnToggle() {}

BOOL COXBitmapButton::OnClickedReflect()
{
    // The result decides routing: FALSE lets the parent receive BN_CLICKED too, TRUE would end it
    // here.
    return OnClicked();
}

BOOL COXBitmapButton::OnClicked()
{
    const HWND parent = ::GetParent(m_hWnd);
    NMHDR header{};
    header.hwndFrom = m_hWnd;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());

    // A click that did not pass through the button's own mouse or key
    // handlers (the dialog manager's Enter) has not toggled yet.
    const BOOL toggled = m_bClickToggled;
    m_bClickToggled = FALSE;
    // A drop-down clicked with state 0 has before equal to 0, shows as checked during the
    // notification and returns to 0.
    const DWORD before = toggled ? m_dwStateBeforeClick : m_dwState;

    if (IsDropDown()) {
        if (!toggled)
            Toggle();
        header.code = BitmapButtonDropDown;
        // A nonzero answer means the parent handled it; only otherwise does the button's own
        // OnDropDown run.
        if (::SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) == 0)
            OnDropDown();
        // Shown pushed while the parent handled it; back to how it was.
        if (m_hWnd != nullptr) {
            // The handler may have destroyed the window, hence the test. The state is restored
            // without painting because the forced redraw follows, even if the state did not
            // change.
            ChangeState(before, FALSE);
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
    } else if (IsToggle()) {
        // Unlike a drop-down, a toggle keeps its new state after the notification.
        if (!toggled)
            Toggle();
        header.code = BitmapButtonToggle;
        if (::SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) == 0)
            OnToggle();
    }
    return FALSE;
}
