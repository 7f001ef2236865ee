#include "app/ProfileMenuListCtrl.h"

#include <algorithm>

namespace {

const Gdiplus::ARGB kBackColour = 0xFFF3FEFF;
const Gdiplus::ARGB kFrameColour = 0xFFC8C8C8;
const Gdiplus::ARGB kSelectedColour = 0xFF289FD4;
const Gdiplus::ARGB kTextColour = 0xFF000000;
const int kScrollStep = 50;
const int kWheelStep = 40;

Gdiplus::RectF MakeRectF(int x, int y, int width, int height)
{
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                          static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height));
}

}  // namespace

BEGIN_MESSAGE_MAP(CProfileMenuListCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_VSCROLL()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_GETDLGCODE()
    ON_WM_KEYDOWN()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEWHEEL()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CProfileMenuListCtrl::CProfileMenuListCtrl()
{
    m_itemMap.InitHashTable(17);
}

CProfileMenuListCtrl::~CProfileMenuListCtrl()
{
    // The window goes first: painting during its destruction must not meet
    // freed items or fonts.
    if (m_hWnd != nullptr)
        DestroyWindow();
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
}

void CProfileMenuListCtrl::MakeGraphicsObjects()
{
    if (m_textFont != nullptr)
        return;
    m_fontFamily.reset(new Gdiplus::FontFamily(L"Arial"));
    const Gdiplus::FontFamily* family = m_fontFamily.get();
    // A prefix without Arial (or a face mapping for it) still gets readable text.
    if (m_fontFamily->GetLastStatus() != Gdiplus::Ok)
        family = Gdiplus::FontFamily::GenericSansSerif();
    m_textFont.reset(new Gdiplus::Font(family, 11.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel));
    m_titleFont.reset(
        new Gdiplus::Font(family, 12.0f, Gdiplus::FontStyleBold | Gdiplus::FontStyleUnderline, Gdiplus::UnitPixel));
    m_framePen.reset(new Gdiplus::Pen(Gdiplus::Color(kFrameColour), 1.0f));
}

const Gdiplus::Font* CProfileMenuListCtrl::GetTextFont()
{
    MakeGraphicsObjects();
    return m_textFont.get();
}

BOOL CProfileMenuListCtrl::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style)
{
    LPCWSTR className = AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr, nullptr);
    if (!CreateEx(0, className, L"ProfileMenuListCtrl", style, rect, parent, id))
        return FALSE;
    m_nListWidth = rect.right - rect.left;
    m_nListHeight = rect.bottom - rect.top;
    m_nControlId = static_cast<int>(id);
    m_nTotalHeight = 0;
    m_nHoverItem = -1;
    m_nHoverTimer = 0;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    SetScrollInfo(SB_VERT, &info, TRUE);

    MakeGraphicsObjects();
    m_arrowImage.LoadFromResource(kArrowImageId, L"PNG");
    for (int i = 0; i < kCategoryIconCount; ++i)
        m_categoryIcons[i].LoadFromResource(kCategoryIconFirstId + i, L"PNG");
    for (int i = 0; i < kProfileIconCount; ++i)
        m_profileIcons[i].LoadFromResource(kProfileIconFirstId + i, L"PNG");
    return TRUE;
}

// ---------------------------------------------------------------------------
// Items

int CProfileMenuListCtrl::CalculateItemHeight(const HTMLLIST_ITEM* item)
{
    if (item == nullptr)
        return 0;
    if (item->nStyle != STYLE_PROFILE)
        return kCategoryItemHeight;
    MakeGraphicsObjects();

    HDC screen = ::GetDC(nullptr);
    int height = kMinProfileItemHeight;
    {
        Gdiplus::Graphics graphics(screen);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(Gdiplus::StringAlignmentNear);
        const int layoutWidth = std::max(1, m_nListWidth - 90);
        const Gdiplus::RectF layout = MakeRectF(0, 0, layoutWidth, 200);
        Gdiplus::RectF bound;
        INT fitted = 0;
        INT lines = 0;
        graphics.MeasureString(item->strDetail, item->strDetail.GetLength(), m_textFont.get(), layout, &format, &bound,
                               &fitted, &lines);
        int measured = static_cast<int>(bound.Height + 22.0f);
        if (lines == 2)
            measured += 2;
        height = std::max(kMinProfileItemHeight, measured);
    }
    ::ReleaseDC(nullptr, screen);
    return height;
}

int CProfileMenuListCtrl::InsertItem(const CString& title, const CString& detail, UINT image, int style, int height)
{
    HTMLLIST_ITEM* item = new HTMLLIST_ITEM;
    item->nIndex = m_nItemCount;
    item->nStyle = style;
    item->nImage = image;
    item->strTitle = title;
    item->strDetail = detail;
    item->lParam = 0;
    if (height > 0) {
        item->nHeight = height;
        item->bFixedHeight = TRUE;
    } else {
        item->nHeight = CalculateItemHeight(item);
    }
    m_items.Add(item);
    ++m_nItemCount;
    m_nTotalHeight += item->nHeight;
    UpdateScrollRange();
    m_itemMap.SetAt(item->nIndex, item);
    return item->nIndex;
}

void CProfileMenuListCtrl::RecalculateItems()
{
    m_nItemCount = 0;
    m_nTotalHeight = 0;
    m_itemMap.RemoveAll();
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
        HTMLLIST_ITEM* item = m_items[i];
        item->nIndex = static_cast<int>(i);
        if (!item->bFixedHeight)
            item->nHeight = CalculateItemHeight(item);
        ++m_nItemCount;
        m_nTotalHeight += item->nHeight;
        m_itemMap.SetAt(item->nIndex, item);
    }
}

void CProfileMenuListCtrl::DeleteAllItems()
{
    // A hover timer still running would select an item of the new list.
    StopHoverTimer();
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
    m_itemMap.RemoveAll();
    m_nItemCount = 0;
    m_nTotalHeight = 0;
    m_nSelected = -1;
    if (m_hWnd != nullptr) {
        // An empty list has nothing to scroll; a stale range would keep the
        // old position for the next, shorter list.
        UpdateScrollRange();
        SetScrollPos(SB_VERT, 0, TRUE);
        Invalidate(FALSE);
    }
}

const HTMLLIST_ITEM* CProfileMenuListCtrl::GetItem(int index) const
{
    HTMLLIST_ITEM* item = nullptr;
    return m_itemMap.Lookup(index, item) ? item : nullptr;
}

RECT CProfileMenuListCtrl::GetItemRect(int index) const
{
    const HTMLLIST_ITEM* item = GetItem(index);
    return item != nullptr ? item->rcItem : RECT{0, 0, 0, 0};
}

void CProfileMenuListCtrl::SetSelectedItem(int index)
{
    m_nSelected = (index >= 0 && index < m_nItemCount) ? index : -1;
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

BOOL CProfileMenuListCtrl::HasPicture(int style, UINT image) const
{
    if (style == STYLE_CATEGORY)
        return image < static_cast<UINT>(kCategoryIconCount) && m_categoryIcons[image].HasImage();
    if (style == STYLE_PROFILE)
        return image < static_cast<UINT>(kProfileIconCount) && m_profileIcons[image].HasImage();
    return FALSE;
}

// ---------------------------------------------------------------------------
// Scrolling

void CProfileMenuListCtrl::UpdateScrollRange()
{
    if (m_hWnd == nullptr)
        return;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = m_nTotalHeight;
    info.nPage = static_cast<UINT>(std::max(0, m_nListHeight));
    SetScrollInfo(SB_VERT, &info, TRUE);
}

void CProfileMenuListCtrl::ScrollTo(int position)
{
    SetScrollPos(SB_VERT, position, TRUE);
    Invalidate(FALSE);
}

void CProfileMenuListCtrl::EnsureVisible(int index)
{
    if (m_hWnd == nullptr || index < 0 || index >= m_items.GetSize())
        return;
    int top = 0;
    for (int i = 0; i < index; ++i)
        top += m_items[i]->nHeight;
    const int bottom = top + m_items[index]->nHeight;
    const int position = GetScrollPos(SB_VERT);
    if (top < position)
        ScrollTo(top);
    else if (bottom > position + m_nListHeight)
        ScrollTo(position + (bottom - (position + m_nListHeight)));
}

void CProfileMenuListCtrl::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    const int position = GetScrollPos(SB_VERT);
    const int limit = GetScrollLimit(SB_VERT);
    switch (code) {
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        if (position < limit)
            SetScrollPos(SB_VERT, position + std::min(kScrollStep, limit - position), TRUE);
        break;
    case SB_LINEUP:
    case SB_PAGEUP:
        if (position > 0)
            SetScrollPos(SB_VERT, position - std::min(kScrollStep, position), TRUE);
        break;
    case SB_THUMBPOSITION: SetScrollPos(SB_VERT, static_cast<int>(pos), TRUE); break;
    case SB_THUMBTRACK: SetScrollPos(SB_VERT, static_cast<int>(pos), FALSE); break;
    default: break;
    }
    Invalidate();
    UpdateWindow();
    Default();
}

BOOL CProfileMenuListCtrl::OnMouseWheel(UINT, short delta, CPoint)
{
    const int position = GetScrollPos(SB_VERT);
    if (delta < 0)
        SetScrollPos(SB_VERT, std::min(position + kWheelStep, GetScrollLimit(SB_VERT)), TRUE);
    else if (delta > 0)
        SetScrollPos(SB_VERT, std::max(position - kWheelStep, 0), TRUE);
    UpdateWindow();
    Invalidate();
    return static_cast<BOOL>(Default());
}

void CProfileMenuListCtrl::OnSize(UINT, int cx, int cy)
{
    m_nListWidth = cx;
    m_nListHeight = cy;
    RecalculateItems();
    UpdateScrollRange();
    Invalidate();
}

// ---------------------------------------------------------------------------
// Painting

void CProfileMenuListCtrl::DrawPicture(Gdiplus::Graphics* graphics, CGDIPlusImage& image, int x, int y, int size)
{
    // Drawn at its pixel size whatever resolution the file declares.
    if (image.HasImage())
        graphics->DrawImage(image.m_pBitmap, x, y, size, size);
}

void CProfileMenuListCtrl::DrawItem(Gdiplus::Graphics* graphics, int x, int y, int width, int height,
                                    HTMLLIST_ITEM* item, BOOL selected)
{
    if (graphics == nullptr || item == nullptr)
        return;
    MakeGraphicsObjects();
    if (selected) {
        Gdiplus::SolidBrush fill{Gdiplus::Color(kSelectedColour)};
        graphics->FillRectangle(&fill, x + 2, y, width - 4, height);
    }
    Gdiplus::SolidBrush ink{Gdiplus::Color(kTextColour)};
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    if (item->nStyle == STYLE_CATEGORY) {
        if (item->nImage < static_cast<UINT>(kCategoryIconCount))
            DrawPicture(graphics, m_categoryIcons[item->nImage], x + 5, y + (height - 16) / 2, 16);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        // A name longer than its room ends in an ellipsis instead of a cut.
        format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        const Gdiplus::RectF room = CategoryTextRoom(x, y, width, height);
        graphics->DrawString(item->strTitle, item->strTitle.GetLength(), m_textFont.get(), room, &format, &ink);
        DrawPicture(graphics, m_arrowImage, x + width - 15, y + (height - 10) / 2, 10);
    } else if (item->nStyle == STYLE_PROFILE) {
        if (item->nImage < static_cast<UINT>(kProfileIconCount))
            DrawPicture(graphics, m_profileIcons[item->nImage], x + 5, y + (height - 35) / 2, 35);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        graphics->DrawString(item->strTitle, item->strTitle.GetLength(), m_titleFont.get(),
                             MakeRectF(x + 45, y, width - 45, 22), &format, &ink);
        Gdiplus::StringFormat detailFormat;
        detailFormat.SetAlignment(Gdiplus::StringAlignmentNear);
        detailFormat.SetLineAlignment(Gdiplus::StringAlignmentNear);
        graphics->DrawString(item->strDetail, item->strDetail.GetLength(), m_textFont.get(),
                             MakeRectF(x + 45, y + 22, width - 45, height - 22), &detailFormat, &ink);
    }
}

Gdiplus::RectF CProfileMenuListCtrl::CategoryTextRoom(int x, int y, int width, int height)
{
    // After the icon (5 + 16 + 5), up to 3 pixels before the arrow (15 from the right).
    return MakeRectF(x + 26, y, width - 26 - 18, height);
}

void CProfileMenuListCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    if (!m_canvas.IsCreated() || m_canvas.GetWidth() != client.Width() || m_canvas.GetHeight() != client.Height())
        m_canvas.Create(client.Width(), client.Height());
    Gdiplus::Graphics* graphics = m_canvas.GetGraphics();
    if (graphics == nullptr)
        return;
    MakeGraphicsObjects();
    graphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    graphics->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    m_canvas.Clear(kBackColour);
    graphics->DrawRectangle(m_framePen.get(), client.left, client.top, client.Width() - 1, client.Height() - 1);

    int y = client.top - GetScrollPos(SB_VERT);
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
        HTMLLIST_ITEM* item = m_items[i];
        DrawItem(graphics, client.left, y, client.Width(), item->nHeight, item, static_cast<int>(i) == m_nSelected);
        item->rcItem = RECT{client.left, y, client.right, y + item->nHeight};
        y += item->nHeight;
    }
    m_canvas.Paint(&dc);
}

BOOL CProfileMenuListCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CProfileMenuListCtrl::InvalidateItem(int index)
{
    const HTMLLIST_ITEM* item = GetItem(index);
    if (item != nullptr && m_hWnd != nullptr)
        InvalidateRect(&item->rcItem, FALSE);
}

// ---------------------------------------------------------------------------
// Mouse, keys and focus

void CProfileMenuListCtrl::NotifyParent(UINT message, int index)
{
    CWnd* parent = GetParent();
    if (parent != nullptr)
        parent->SendMessage(message, static_cast<WPARAM>(m_nControlId), static_cast<LPARAM>(index));
}

void CProfileMenuListCtrl::StopHoverTimer()
{
    if (m_nHoverTimer != 0 && m_hWnd != nullptr)
        KillTimer(m_nHoverTimer);
    m_nHoverTimer = 0;
    m_nHoverItem = -1;
}

BOOL CProfileMenuListCtrl::QueryCursorPos(POINT* point) const
{
    return ::GetCursorPos(point);
}

void CProfileMenuListCtrl::OnMouseMove(UINT, CPoint point)
{
    if (!m_bHasFocus)
        SetFocus();
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
        const int index = static_cast<int>(i);
        if (!::PtInRect(&m_items[i]->rcItem, point) || index == m_nSelected || index == m_nHoverItem)
            continue;
        // Only the item under the pointer when the timer fires counts, so a
        // quick pass over several items selects none of them.
        StopHoverTimer();
        m_nHoverItem = index;
        m_nHoverTimer = SetTimer(kHoverTimerId, kHoverDelayMs);
    }
    Default();
}

void CProfileMenuListCtrl::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimerId) {
        Default();
        return;
    }
    POINT cursor{};
    const HTMLLIST_ITEM* hover = GetItem(m_nHoverItem);
    if (hover != nullptr && QueryCursorPos(&cursor)) {
        ScreenToClient(&cursor);
        if (::PtInRect(&hover->rcItem, cursor)) {
            m_nSelected = m_nHoverItem;
            // Cleared first: the parent may refill this very list.
            const int chosen = m_nHoverItem;
            StopHoverTimer();
            NotifyParent(WM_PROFILE_MENU_CLICK, chosen);
            Invalidate(FALSE);
        }
    }
    StopHoverTimer();
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CProfileMenuListCtrl::OnLButtonDown(UINT, CPoint point)
{
    SetFocus();
    m_nSelected = -1;
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
        if (!::PtInRect(&m_items[i]->rcItem, point))
            continue;
        const int index = static_cast<int>(i);
        m_nSelected = index;
        StopHoverTimer();
        NotifyParent(WM_PROFILE_MENU_CLICK, index);
        NotifyParent(WM_PROFILE_CHANGED, index);
        break;
    }
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

UINT CProfileMenuListCtrl::OnGetDlgCode()
{
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void CProfileMenuListCtrl::OnKeyDown(UINT ch, UINT, UINT)
{
    if (ch == VK_UP) {
        if (m_nSelected < 0) {
            if (m_nItemCount > 0)
                m_nSelected = 0;
        } else if (m_nSelected > 0) {
            --m_nSelected;
            StopHoverTimer();
            NotifyParent(WM_PROFILE_MENU_CLICK, m_nSelected);
        }
    } else if (ch == VK_DOWN) {
        if (m_nSelected < 0) {
            if (m_nItemCount > 0) {
                m_nSelected = m_nItemCount - 1;
                StopHoverTimer();
                NotifyParent(WM_PROFILE_MENU_CLICK, m_nSelected);
            }
        } else if (m_nSelected < m_nItemCount - 1) {
            ++m_nSelected;
            StopHoverTimer();
            NotifyParent(WM_PROFILE_MENU_CLICK, m_nSelected);
        }
    } else {
        Default();
        return;
    }
    EnsureVisible(m_nSelected);
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
    Default();
}

BOOL CProfileMenuListCtrl::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    return TRUE;
}

void CProfileMenuListCtrl::OnSetFocus(CWnd*)
{
    m_bHasFocus = TRUE;
    InvalidateItem(m_nSelected);
}

void CProfileMenuListCtrl::OnKillFocus(CWnd* newWnd)
{
    m_bHasFocus = FALSE;
    InvalidateItem(m_nSelected);
    HWND gaining = FwHwndOf(newWnd);
    if (gaining == nullptr)
        gaining = ::GetDesktopWindow();
    CWnd* parent = GetParent();
    if (parent != nullptr)
        parent->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(gaining), 0);
}
