// The dock test program's drags, floating frames and object lifetimes:
// previews while a bar is dragged over each side, a floating bar resized from
// its frame's borders, placeholders, delayed shows, and every bar and dock
// context freed once when bars float and the program closes.
#include "oxctl/dock/tests/DockProgramFixture.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

using docktest::DockProgramFixture;

// What a drag showed at the moment a probe message came through its loop.
struct PreviewSeen {
    CRect rect;
    DWORD overDockStyle = 0;
    BOOL seen = FALSE;
};
COXDragDockContext* g_probed = nullptr;
PreviewSeen g_preview;

const UINT kProbeMessage = WM_APP + 0x31;

LRESULT CALLBACK ProbeProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kProbeMessage && g_probed) {
        g_preview.rect = g_probed->m_rectDock;
        g_preview.overDockStyle = g_probed->m_dwOverDockStyle;
        g_preview.seen = TRUE;
        return 0;
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

HWND MakeProbeWindow()
{
    static const ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ProbeProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"DockPreviewProbe";
        return ::RegisterClassW(&wc);
    }();
    return atom ? ::CreateWindowExW(0, L"DockPreviewProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr)
                : nullptr;
}

// Counts the bars and dock contexts made and freed, by object.
std::map<const void*, int> g_barsFreed, g_contextsFreed;
int g_barsMade = 0, g_contextsMade = 0;

class CountedContext : public COXDragDockContext {
public:
    explicit CountedContext(CControlBar* bar) : COXDragDockContext(bar) { ++g_contextsMade; }
    ~CountedContext() override { ++g_contextsFreed[this]; }
};

class CountedBar : public docktest::ContentBar {
public:
    explicit CountedBar(int options) : ContentBar(options)
    {
        ++g_barsMade;
        m_pDockContext = new CountedContext(this);
    }
    ~CountedBar() override { ++g_barsFreed[this]; }
};

class DockDrag : public DockProgramFixture {
protected:
    void SetUp() override
    {
        g_barsFreed.clear();
        g_contextsFreed.clear();
        g_barsMade = g_contextsMade = 0;
        DockProgramFixture::SetUp();
    }

    // The frame's inner area as the drag sees it: the MDI client, widened
    // over the left and right dock bars.
    CRect InnerArea()
    {
        CRect inner;
        ::GetWindowRect(m_frame->m_hWndMDIClient, inner);
        for (UINT id : {AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT}) {
            CControlBar* dock = m_frame->GetControlBar(id);
            if (dock && dock->IsWindowVisible()) {
                CRect r;
                dock->GetWindowRect(r);
                if (id == AFX_IDW_DOCKBAR_LEFT)
                    inner.left -= r.Width();
                else
                    inner.right += r.Width();
            }
        }
        return inner;
    }

    // Drags a border of a top-level window from `from` to `to` through the
    // system's sizing loop. The loop reads where its messages happened, which
    // is where the cursor stood when they were posted: the cursor is put
    // there for each, then back.
    static void DragBorder(CWnd* wnd, UINT hit, CPoint from, CPoint to)
    {
        CPoint saved;
        ::GetCursorPos(&saved);
        ::SetCursorPos(from.x, from.y);
        wnd->PostMessage(WM_NULL);
        MSG msg;
        ::PeekMessageW(&msg, wnd->m_hWnd, WM_NULL, WM_NULL, PM_REMOVE);  // the loop starts from here
        ::SetCursorPos(to.x, to.y);
        CPoint client = to;
        wnd->ScreenToClient(&client);
        wnd->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        wnd->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
        wnd->SendMessage(WM_NCLBUTTONDOWN, hit, MAKELPARAM(from.x, from.y));
        ::SetCursorPos(saved.x, saved.y);
    }

    static BOOL Holds(const CPtrList& list, const void* p)
    {
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            if (list.GetNext(pos) == p)
                return TRUE;
        return FALSE;
    }
};

TEST_F(DockDrag, ThePreviewOverEachSideIsTheStripAcrossTheInnerAreaAtTheCursor)
{
    COXSizeControlBar* bar = AddBar(L"List", 0xE901, WC_LISTVIEWW);
    ASSERT_NE(nullptr, bar);
    auto* context = dynamic_cast<COXDragDockContext*>(bar->m_pDockContext);
    ASSERT_NE(nullptr, context);
    const HWND probe = MakeProbeWindow();
    ASSERT_NE(nullptr, probe);
    g_probed = context;

    CRect frameClient;
    m_frame->GetClientRect(frameClient);
    m_frame->ClientToScreen(frameClient);
    CRect start;
    bar->GetWindowRect(start);
    const CPoint press(start.left + 8, start.top + 8);
    const CRect inner = InnerArea();
    const CSize horz = bar->m_HorzDockSize, vert = bar->m_VertDockSize;

    struct Case {
        CPoint to;
        DWORD side;
    } const cases[] = {
        {CPoint(frameClient.left + 2, frameClient.CenterPoint().y), CBRS_ALIGN_LEFT},
        {CPoint(frameClient.right - 2, frameClient.CenterPoint().y), CBRS_ALIGN_RIGHT},
        {CPoint(frameClient.CenterPoint().x, frameClient.bottom - 2), CBRS_ALIGN_BOTTOM},
        {CPoint(frameClient.CenterPoint().x, frameClient.top + 2), CBRS_ALIGN_TOP},
    };
    for (const Case& c : cases) {
        g_preview = PreviewSeen();
        PostMove(bar, CPoint(press.x + 30, press.y + 30));
        PostMove(bar, c.to);
        ::PostMessageW(probe, kProbeMessage, 0, 0);
        bar->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        context->StartDrag(press);
        testsupport::PumpPending();
        ASSERT_TRUE(g_preview.seen) << c.side;
        EXPECT_EQ(c.side, g_preview.overDockStyle & CBRS_ALIGN_ANY) << c.side;
        const CSize moved = c.to - press;
        // Alone in its row the bar's preview is the whole strip: across the
        // inner area at its docked thickness, where the cursor took it.
        const CRect expected =
            (c.side & CBRS_ORIENT_HORZ)
                ? CRect(inner.left, start.top + moved.cy, inner.right, start.top + moved.cy + horz.cy)
                : CRect(start.left + moved.cx, inner.top, start.left + moved.cx + vert.cx, inner.bottom);
        EXPECT_EQ(expected, g_preview.rect) << c.side;
        // Escape: the bar stays put.
        CRect now;
        bar->GetWindowRect(now);
        EXPECT_EQ(start, now) << c.side;
    }

    // Beside a bar already in the row the preview is the share of the strip.
    auto* other = new COXSizeControlBar(BarOptAutoCleanup);
    ASSERT_TRUE(other->CreateBar(m_frame, L"Other", 0xE902, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 150, 120)));
    other->EnableDocking(CBRS_ALIGN_ANY);
    m_frame->DockControlBar(other, AFX_IDW_DOCKBAR_LEFT);
    m_frame->RecalcLayout();
    CRect otherRect;
    other->GetWindowRect(otherRect);
    bar->GetWindowRect(start);
    const CRect innerNow = InnerArea();
    const CPoint from(start.left + 8, start.top + 8);
    const CPoint to(otherRect.CenterPoint().x, otherRect.top + 10);
    g_preview = PreviewSeen();
    PostMove(bar, CPoint(from.x + 30, from.y + 30));
    PostMove(bar, to);
    ::PostMessageW(probe, kProbeMessage, 0, 0);
    bar->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    context->StartDrag(from);
    testsupport::PumpPending();
    ASSERT_TRUE(g_preview.seen);
    EXPECT_EQ(static_cast<DWORD>(CBRS_ALIGN_LEFT), g_preview.overDockStyle & CBRS_ALIGN_ANY);
    EXPECT_EQ(innerNow.Height() / 2, g_preview.rect.Height());
    EXPECT_EQ(vert.cx, g_preview.rect.Width());

    g_probed = nullptr;
    ::DestroyWindow(probe);
}

TEST_F(DockDrag, AFloatingBarsFrameAnswersEachBorderAndTheBarWithItsContentsFollowsEachBorderMoved)
{
    COXSizeControlBar* bar = AddBar(L"Edit", 0xE901, L"EDIT");
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(m_frame->FloatControlBar(bar, CPoint(300, 300), CBRS_ALIGN_TOP));
    bar->SendMessage(WM_SIZEBAR_UPDATEFRAME);
    auto* mini = DYNAMIC_DOWNCAST(COXSizableMiniDockFrameWnd, bar->GetParentFrame());
    ASSERT_NE(nullptr, mini);
    ASSERT_EQ(COXSizableMiniDockFrameWnd::ModeSizeable, mini->m_nFrameMode);
    // Always a sizing border, never the move-anywhere or four-sided mini frame kinds.
    EXPECT_TRUE(mini->GetStyle() & WS_THICKFRAME);
    EXPECT_FALSE(mini->GetStyle() & (MFS_MOVEFRAME | MFS_4THICKFRAME));

    // Each border answers its own hit code and, dragged, gives the frame
    // the rectangle it was dragged to.
    struct Case {
        UINT hit;
        CRect move;  // left, top, right, bottom edge moves
    } const cases[] = {
        {HTRIGHT, CRect(0, 0, 40, 0)}, {HTBOTTOM, CRect(0, 0, 0, 30)}, {HTLEFT, CRect(-25, 0, 0, 0)},
        {HTTOP, CRect(0, -15, 0, 0)},  {HTLEFT, CRect(30, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        CRect before;
        mini->GetWindowRect(before);
        const CPoint onBorder = c.hit == HTRIGHT    ? CPoint(before.right - 1, before.CenterPoint().y)
                                : c.hit == HTBOTTOM ? CPoint(before.CenterPoint().x, before.bottom - 1)
                                : c.hit == HTLEFT   ? CPoint(before.left, before.CenterPoint().y)
                                                    : CPoint(before.CenterPoint().x, before.top);
        EXPECT_EQ(static_cast<LRESULT>(c.hit), mini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(onBorder.x, onBorder.y)));
        const CRect target(before.left + c.move.left, before.top + c.move.top, before.right + c.move.right,
                           before.bottom + c.move.bottom);
        DragBorder(mini, c.hit, onBorder, onBorder + CSize(c.move.left + c.move.right, c.move.top + c.move.bottom));
        testsupport::PumpPending();
        CRect after;
        mini->GetWindowRect(after);
        EXPECT_EQ(target, after) << c.hit;

        // The bar fills the frame's client area, its floating size is that
        // area grown by its borders, and its contents follow.
        CRect client;
        mini->GetClientRect(client);
        EXPECT_EQ(client, RectIn(bar, mini)) << c.hit;
        CRect grown = client;
        COXSizableMiniDockFrameWnd::AdjustForBorders(grown, bar->m_dwStyle);
        EXPECT_EQ(grown.Size(), bar->m_FloatSize) << c.hit;
        CRect barClient, content;
        bar->GetClientRect(barClient);
        CWnd* edit = bar->GetWindow(GW_CHILD);
        ASSERT_NE(nullptr, edit);
        edit->GetWindowRect(content);
        EXPECT_EQ(barClient.Size(), content.Size()) << c.hit;
    }
    // Docked again at its old size, the contents follow once more.
    bar->m_pDockContext->ToggleDocking();
    ASSERT_FALSE(bar->IsFloating());
    CRect barClient, content;
    bar->GetClientRect(barClient);
    bar->GetWindow(GW_CHILD)->GetWindowRect(content);
    EXPECT_EQ(barClient.Size(), content.Size());
}

TEST_F(DockDrag, AFloatedBarLeavesAPlaceholderInItsRowThatItsReturnTakesBack)
{
    COXSizeControlBar* bar = AddBar(L"Tree", 0xE901, WC_TREEVIEWW, BarOptAutoCleanup, AFX_IDW_DOCKBAR_LEFT);
    ASSERT_NE(nullptr, bar);
    COXSizeDockBar* left = DockBar(AFX_IDW_DOCKBAR_LEFT);
    auto placeholders = [&] {
        int count = 0;
        for (INT_PTR i = 0; i < left->m_arrBars.GetSize(); ++i) {
            const UINT_PTR entry = reinterpret_cast<UINT_PTR>(left->m_arrBars[i]);
            if (entry != 0 && entry < 0x10000) {
                EXPECT_EQ(static_cast<UINT_PTR>(0xE901), entry);
                ++count;
            }
        }
        return count;
    };
    bar->m_pDockContext->ToggleDocking();
    ASSERT_TRUE(bar->IsFloating());
    EXPECT_EQ(1, placeholders());
    bar->m_pDockContext->ToggleDocking();
    EXPECT_EQ(left, bar->m_pDockBar);
    EXPECT_EQ(0, placeholders());
}

TEST_F(DockDrag, ADelayedShowOfASizeableBarWaitsForTheIdleUpdate)
{
    COXSizeControlBar* bar = AddBar(L"Tree", 0xE901, WC_TREEVIEWW);
    ASSERT_NE(nullptr, bar);
    CRect client;
    ::GetWindowRect(m_frame->m_hWndMDIClient, client);
    m_frame->ShowControlBar(bar, FALSE, TRUE);
    EXPECT_TRUE(bar->IsWindowVisible());
    CRect still;
    ::GetWindowRect(m_frame->m_hWndMDIClient, still);
    EXPECT_EQ(client, still);
    m_frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    testsupport::PumpPending();
    EXPECT_FALSE(bar->IsWindowVisible());
    CRect grown;
    ::GetWindowRect(m_frame->m_hWndMDIClient, grown);
    EXPECT_LT(grown.top, client.top) << "the client takes the hidden bar's room";
}

TEST_F(DockDrag, ClosingTheProgramWithBarsFloatingFreesEveryBarAndDockContextOnce)
{
    auto add = [&](LPCWSTR title, UINT id, int options) -> COXSizeControlBar* {
        return AddBar(title, id, L"EDIT", options, AFX_IDW_DOCKBAR_TOP, new CountedBar(options | BarOptAutoCleanup));
    };
    COXSizeControlBar* docked = add(L"Docked", 0xE901, BarOptAutoCleanup);
    COXSizeControlBar* floating = add(L"Floating", 0xE902, BarOptAutoCleanup);
    COXSizeControlBar* floatingGone = add(L"Gone on close", 0xE903, BarOptDeleteOnClose);
    COXSizeControlBar* floatingDeleteOnClose = add(L"Delete on close", 0xE904, BarOptDeleteOnClose);
    COXSizeControlBar* mdiDeleteOnClose = add(L"MDI delete on close", 0xE905, BarOptDeleteOnClose | BarOptMdiFloating);
    ASSERT_TRUE(docked && floating && floatingGone && floatingDeleteOnClose && mdiDeleteOnClose);
    EXPECT_EQ(5, g_barsMade);
    EXPECT_EQ(5, g_contextsMade);
    ASSERT_TRUE(m_frame->FloatControlBar(floating, CPoint(300, 300), CBRS_ALIGN_TOP));
    ASSERT_TRUE(m_frame->FloatControlBar(floatingGone, CPoint(340, 340), CBRS_ALIGN_TOP));
    ASSERT_TRUE(m_frame->FloatControlBar(floatingDeleteOnClose, CPoint(380, 380), CBRS_ALIGN_TOP));
    ASSERT_TRUE(m_frame->FloatBarAsMdiChild(mdiDeleteOnClose, CPoint(100, 100), CBRS_ALIGN_TOP, TRUE));

    // A delete-on-close bar whose floating frame closes goes with it, and
    // leaves the frame's bar list; the next layout runs without it.
    CWnd* goneFrame = floatingGone->GetParentFrame();
    ASSERT_NE(nullptr, goneFrame);
    goneFrame->SendMessage(WM_CLOSE);
    testsupport::PumpPending();
    EXPECT_EQ(1, g_barsFreed[floatingGone]);
    EXPECT_FALSE(Holds(m_frame->m_listControlBars, floatingGone));
    m_frame->RecalcLayout();
    m_frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    testsupport::PumpPending();

    // The program closes with the others floating.
    m_frame->SendMessage(WM_CLOSE);
    testsupport::PumpPending();
    m_frame = nullptr;
    EXPECT_EQ(5u, g_barsFreed.size());
    for (const auto& freed : g_barsFreed)
        EXPECT_EQ(1, freed.second);
    EXPECT_EQ(5u, g_contextsFreed.size());
    for (const auto& freed : g_contextsFreed)
        EXPECT_EQ(1, freed.second);
}

}  // namespace
