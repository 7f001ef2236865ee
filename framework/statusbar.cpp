// CStatusBar: a status control whose panes are records of ours (id, text
// width, style, flags, text) that the control's parts follow.
#include "framework/bars.h"

namespace {

// Room around a pane's text inside its part.
constexpr int kPanePadding = 6;

// Command UI of one pane: disabling hides its text, a check pops it out.
class CStatusCmdUI : public CCmdUI {
public:
    explicit CStatusCmdUI(CStatusBar* bar) : m_bar(bar) {}

    // Only the SBPS_DISABLED bit changes. The pane keeps its text, so enabling it again brings the
    // text back, and SetPaneStyle does nothing if the style stays the same.
    void Enable(BOOL on) override
    {
        m_bEnableChanged = TRUE;
        const UINT style = m_bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
        m_bar->SetPaneStyle(static_cast<int>(m_nIndex), on ? style : style | SBPS_DISABLED);
    }
    void SetCheck(int check) override
    {
        const UINT style = m_bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
        m_bar->SetPaneStyle(static_cast<int>(m_nIndex), check != 0 ? style | SBPS_POPOUT : style);
    }
    void SetText(LPCWSTR text) override { m_bar->SetPaneText(static_cast<int>(m_nIndex), text); }

private:
    CStatusBar* m_bar;
};

// The font the control draws its texts in.
HGDIOBJ BarFont(const CWnd* bar)
{
    // The result is borrowed, either the control's font or a stock object, so callers select it
    // and put the old one back but never delete it.
    const HFONT font = bar->m_hWnd != nullptr ? reinterpret_cast<HFONT>(bar->SendMessage(WM_GETFONT)) : nullptr;
    return font != nullptr ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT);
}

}  // namespace

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_SIZE()
    ON_MESSAGE(WM_SETTEXT, &CStatusBar::OnSetText)
END_MESSAGE_MAP()

CStatusBar::CStatusBar()
{
    // The control draws its own edges.
    SetBorders(0, 0, 0, 0);
}

CStatusBar::~CStatusBar()
{
    // Done here, while the object is still a CStatusBar; in the base destructor this class's
    // overrides would no longer be reached.
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateEx(parent, 0, style, id);
}

BOOL CStatusBar::CreateEx(CWnd* parent, DWORD controlStyle, DWORD style, UINT id)
{
    // The style is split: the CBRS_ALL bits are kept in m_dwStyle for the bar, and the rest go to
    // the window.
    m_dwStyle = style & CBRS_ALL;
    DWORD windowStyle =
        (style & ~CBRS_ALL) | controlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
    // A size grip only where the frame can be sized.
    if (parent != nullptr && (parent->GetStyle() & WS_THICKFRAME) != 0 && (parent->GetStyle() & WS_MAXIMIZE) == 0)
        windowStyle |= SBARS_SIZEGRIP;
    if (!CWnd::CreateEx(0, STATUSCLASSNAMEW, nullptr, windowStyle, CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    return TRUE;
}

// Replaces all panes; an id's position becomes its pane index. Each width comes from the pane's
// string resource. A missing string is logged and makes the result FALSE, but its pane is kept so
// that later indexes do not shift.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    if (count < 0 || (ids == nullptr && count > 0))
        return FALSE;
    m_panes.assign(static_cast<size_t>(count), FwStatusPane{ID_SEPARATOR, 0, SBPS_NORMAL, 0, CString()});
    // Without a window the screen's device context serves, so panes can be measured before the bar
    // is created.
    CClientDC dc(m_hWnd != nullptr ? this : nullptr);
    const HGDIOBJ oldFont = ::SelectObject(dc.m_hDC, BarFont(this));
    BOOL ok = TRUE;
    for (int i = 0; i < count; ++i) {
        FwStatusPane& pane = m_panes[static_cast<size_t>(i)];
        pane.nID = ids[i];
        if (pane.nID == ID_SEPARATOR) {
            // A separator in first place becomes the borderless pane that takes up the spare room.
            // Separators elsewhere keep a text width of 0.
            if (i == 0)
                pane.nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
            continue;
        }
        if (!pane.strText.LoadString(pane.nID)) {
            FwLog(L"SetIndicators: no string for indicator %u", pane.nID);
            ok = FALSE;
        }
        pane.cxText = dc.GetTextExtent(pane.strText).cx;
    }
    ::SelectObject(dc.m_hDC, oldFont);
    // The parts must exist before texts are put into them. The texts are then sent one by one,
    // because new panes do not carry SBPF_UPDATE and the text pass of UpdateAllPanes would skip
    // them.
    UpdateAllPanes(TRUE, FALSE);
    for (int i = 0; i < count; ++i)
        SendPaneText(i);
    return ok;
}

// The range check the index-based methods rely on: a bad index gives null, which they turn into a
// default or do nothing. The pointer is good only until SetIndicators replaces the panes.
FwStatusPane* CStatusBar::GetPanePtr(int index) const
{
    return index >= 0 && index < GetCount() ? &m_panes[static_cast<size_t>(index)] : nullptr;
}

UINT CStatusBar::GetItemID(int index) const
{
    const FwStatusPane* pane = GetPanePtr(index);
    return pane != nullptr ? pane->nID : ID_SEPARATOR;
}

// Finds the first pane with the id, which matters for ID_SEPARATOR, as several panes can share it;
// -1 if there is none.
int CStatusBar::CommandToIndex(UINT id) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[static_cast<size_t>(i)].nID == id)
            return i;
    return -1;
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const
{
    if (GetPanePtr(index) == nullptr ||
        !SendMessage(SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)))
        ::SetRectEmpty(rect);
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    const FwStatusPane* pane = GetPanePtr(index);
    id = pane != nullptr ? pane->nID : ID_SEPARATOR;
    style = pane != nullptr ? pane->nStyle : 0;
    width = pane != nullptr ? pane->cxText : 0;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    FwStatusPane* pane = GetPanePtr(index);
    if (pane == nullptr)
        return;
    // The exclusive or leaves the bits that differ, so only the needed work is done: switching
    // SBPS_DISABLED resends the text, while switching SBPS_STRETCH or changing the width lays out
    // the parts again.
    const bool textStyleChanged =
        ((pane->nStyle ^ style) & (SBPS_NOBORDERS | SBPS_POPOUT | SBPS_OWNERDRAW | SBPS_DISABLED)) != 0;
    const bool layoutChanged = pane->cxText != width || ((pane->nStyle ^ style) & SBPS_STRETCH) != 0;
    pane->nID = id;
    pane->nStyle = style;
    pane->cxText = width;
    if (layoutChanged)
        UpdateAllPanes(TRUE, FALSE);
    if (textStyleChanged)
        SendPaneText(index);
}

UINT CStatusBar::GetPaneStyle(int index) const
{
    const FwStatusPane* pane = GetPanePtr(index);
    return pane != nullptr ? pane->nStyle : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style)
{
    const FwStatusPane* pane = GetPanePtr(index);
    if (pane != nullptr && pane->nStyle != style)
        SetPaneInfo(index, pane->nID, style, pane->cxText);
}

CString CStatusBar::GetPaneText(int index) const
{
    const FwStatusPane* pane = GetPanePtr(index);
    return pane != nullptr ? pane->strText : CString();
}

// Changes the text but not the pane's width. With update FALSE the text is only marked, to be sent
// by the next text pass of UpdateAllPanes.
BOOL CStatusBar::SetPaneText(int index, LPCWSTR text, BOOL update)
{
    FwStatusPane* pane = GetPanePtr(index);
    if (pane == nullptr)
        return FALSE;
    const CString value(text);
    // An equal text is skipped only if nothing is pending; otherwise the control may still show an
    // older one.
    if (pane->strText == value && (pane->nFlags & SBPF_UPDATE) == 0)
        return TRUE;
    pane->strText = value;
    pane->nFlags |= SBPF_UPDATE;
    if (update)
        SendPaneText(index);
    return TRUE;
}

void CStatusBar::SendPaneText(int index)
{
    FwStatusPane* pane = GetPanePtr(index);
    // Without a window the mark stays set, so the text is still pending once there is one.
    if (pane == nullptr || m_hWnd == nullptr)
        return;
    // The message takes the part's index in the low byte and the drawing style in the bits above
    // it, so an index must stay below 256.
    const WPARAM kind = static_cast<WPARAM>(index) | (pane->nStyle & (SBPS_NOBORDERS | SBPS_POPOUT | SBPS_OWNERDRAW));
    // An owner-drawn pane carries its index; a disabled one shows nothing.
    const LPARAM text =
        (pane->nStyle & SBPS_OWNERDRAW) != 0
            ? static_cast<LPARAM>(index)
            : reinterpret_cast<LPARAM>((pane->nStyle & SBPS_DISABLED) != 0 ? L"" : static_cast<LPCWSTR>(pane->strText));
    // Goes straight to the control's own procedure, past this class's message map.
    DefWindowProc(SB_SETTEXTW, kind, text);
    pane->nFlags &= ~SBPF_UPDATE;
}

void CStatusBar::UpdateAllPanes(BOOL updateRects, BOOL updateTexts)
{
    if (m_hWnd == nullptr)
        return;
    const int count = GetCount();
    if (updateRects) {
        CRect inside;
        GetWindowRect(&inside);
        inside.OffsetRect(-inside.left, -inside.top);
        CalcInsideRect(inside, TRUE);
        int borders[3] = {};  // horizontal, vertical, between parts
        SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
        // Room left for stretching. Each pane gives up one gap below, but the last pane has none
        // after it, so one gap is added back here.
        int extra = inside.Width() + borders[2];
        int stretching = 0;
        for (const FwStatusPane& pane : m_panes) {
            extra -= pane.cxText + kPanePadding + borders[2];
            stretching += (pane.nStyle & SBPS_STRETCH) != 0 ? 1 : 0;
        }
        std::vector<int> rights(static_cast<size_t>(count > 0 ? count : 1));
        int right = borders[0];
        for (int i = 0; i < count; ++i) {
            const FwStatusPane& pane = m_panes[static_cast<size_t>(i)];
            right += pane.cxText + kPanePadding;
            if ((pane.nStyle & SBPS_STRETCH) != 0 && extra > 0 && stretching > 0) {
                // Dividing by the panes still to come loses no pixel: 5 spare pixels over two
                // panes give 2, then 3.
                const int share = extra / stretching;
                right += share;
                extra -= share;
                --stretching;
            }
            // Right edges, not widths. With a width of 300, borders of 0 and gaps of 2, a
            // stretching pane of text width 0 and one of 60 leave 302 - 8 - 68 = 226 spare; the
            // edges are 6 + 226 = 232 and 234 + 66 = 300.
            rights[static_cast<size_t>(i)] = right;
            right += borders[2];
        }
        // The control answers one part when given none.
        if (count > 0)
            DefWindowProc(SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rights.data()));
    }
    if (updateTexts) {
        for (int i = 0; i < count; ++i)
            if ((m_panes[static_cast<size_t>(i)].nFlags & SBPF_UPDATE) != 0)
                SendPaneText(i);
    }
}

void CStatusBar::SetMinHeight(int height)
{
    // Kept because CalcFixedLayout uses it as the lower limit for the bar's height.
    m_nMinHeight = height;
    SendMessage(SB_SETMINHEIGHT, static_cast<WPARAM>(height));
}

CSize CStatusBar::CalcFixedLayout(BOOL stretch, BOOL horizontal)
{
    CSize size = CControlBar::CalcFixedLayout(stretch, horizontal);
    TEXTMETRICW metrics{};
    {
        CClientDC dc(m_hWnd != nullptr ? this : nullptr);
        const HGDIOBJ old = ::SelectObject(dc.m_hDC, BarFont(this));
        dc.GetTextMetrics(&metrics);
        ::SelectObject(dc.m_hDC, old);
    }
    int borders[3] = {};
    SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    // The text, the control's vertical borders, and a line above and below.
    int height = metrics.tmHeight + 2 * borders[1] + 2;
    if (height < m_nMinHeight)
        height = m_nMinHeight;
    // Added to what the base class gives. A text height of 16 with vertical borders of 2 adds 16 +
    // 4 + 2 = 22.
    size.cy += height;
    return size;
}

// Lets the command handlers set each pane's style and text through CStatusCmdUI, then sends the
// texts still marked.
void CStatusBar::OnUpdateCmdUI(CWnd* target, BOOL)
{
    CStatusCmdUI state(this);
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (UINT index = 0; index < state.m_nIndexMax; ++index) {
        state.m_nIndex = index;
        state.m_nID = m_panes[index].nID;
        // Panes nobody updates keep their state.
        if (state.m_nID != ID_SEPARATOR)
            state.DoUpdate(target, FALSE);
    }
    UpdateAllPanes(FALSE, TRUE);
}

// Owner-drawn panes get no drawing from this class.
void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatusBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return FwReflectDrawItem(this, message, wParam, lParam, pResult);
}

void CStatusBar::OnSize(UINT, int, int)
{
    // The control handles its new size first; then the edges are worked out again, since the
    // stretching panes depend on the width.
    Default();
    UpdateAllPanes(TRUE, FALSE);
}

// Going through SetPaneText keeps the pane's record and the control in step. The answer is FALSE
// when the bar has no panes.
LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam)
{
    // The window's text is the first pane's.
    return SetPaneText(0, reinterpret_cast<LPCWSTR>(lParam)) ? TRUE : FALSE;
}
