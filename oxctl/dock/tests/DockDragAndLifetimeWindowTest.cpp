// The dock test program's drags, floating frames and object lifetimes:
// previews while a bar is dragged over each side, a floating bar resized from
// its frame's borders, placeholders, delayed shows, and every bar and dock
// context freed once when bars float and the program closes.
#include "oxctl/dock/tests/DockProgramFixture.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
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

// A frame that notes the status prompts it is sent.
class PromptFrame : public COXMDIFrameWndSizeDock {
public:
    std::vector<WPARAM> prompts;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SETMESSAGESTRING)
            prompts.push_back(wParam);
        return COXMDIFrameWndSizeDock::WindowProc(message, wParam, lParam);
    }
};

const UINT kTakeCapture = WM_APP + 0x32;
const UINT kQuit = WM_APP + 0x33;
HWND g_helper = nullptr;

// Takes the capture, or posts a quit, when asked.
LRESULT CALLBACK HelperProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kTakeCapture) {
        ::SetCapture(g_helper);
        return 1;
    }
    if (message == kQuit) {
        ::PostQuitMessage(7);
        return 0;
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

// The drag of a bar ends on the release, Escape, the right button, a quit
// or the loss of the capture, and on nothing else: not after a long time
// without input either. However it ends, and when it cannot start, the
// frame's prompt goes back from "Press Ctrl" to the idle one.
class DockDragEnds : public DockProgramFixture {
protected:
    COXMDIFrameWndSizeDock* MakeFrame() override { return m_promptFrame = new PromptFrame; }

    static COXSizeControlBar* s_barForTimer;
    static CPoint s_releaseAt;
    static void CALLBACK ReleaseLater(HWND, UINT, UINT_PTR id, DWORD)
    {
        ::KillTimer(nullptr, id);
        PostMove(s_barForTimer, s_releaseAt);
        PostUp(s_barForTimer, s_releaseAt);
    }

    PromptFrame* m_promptFrame = nullptr;
};

COXSizeControlBar* DockDragEnds::s_barForTimer = nullptr;
CPoint DockDragEnds::s_releaseAt;

TEST_F(DockDragEnds, OnlyItsOwnSignalsEndTheDragAndTheIdlePromptComesBack)
{
    COXSizeControlBar* bar = AddBar(L"List", 0xE901, WC_LISTVIEWW);
    ASSERT_NE(nullptr, bar);
    CRect frameClient;
    m_frame->GetClientRect(frameClient);
    m_frame->ClientToScreen(frameClient);
    const CPoint overLeft(frameClient.left + 2, frameClient.CenterPoint().y);

    // A window of this thread that posts a quit from inside the loop, and
    // takes the capture when another thread sends it a message (the loss
    // then comes with no input behind it).
    static const ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = HelperProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"DockDragHelper";
        return ::RegisterClassW(&wc);
    }();
    ASSERT_NE(0, atom);
    g_helper = ::CreateWindowExW(0, L"DockDragHelper", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, g_helper);
    UINT_PTR timer = 0;
    const DWORD uiThread = ::GetCurrentThreadId();

    const DWORD savedLimit = CDockContext::s_dwIdleLimit;
    const struct {
        const char* how;
        std::function<void(CPoint press)> input;
        bool docksLeft;
    } cases[] = {
        {"released over the left edge",
         [&](CPoint press) {
             PostMove(bar, CPoint(press.x + 30, press.y + 30));
             PostMove(bar, overLeft);
             PostUp(bar, overLeft);
         },
         true},
        {"released after a pause longer than any idle limit",
         [&](CPoint press) {
             PostMove(bar, CPoint(press.x + 30, press.y + 30));
             CDockContext::s_dwIdleLimit = 1;
             s_barForTimer = bar;
             s_releaseAt = overLeft;
             timer = ::SetTimer(nullptr, 0, 200, ReleaseLater);
             ASSERT_NE(0u, timer);
         },
         true},
        {"Escape",
         [&](CPoint press) {
             PostMove(bar, overLeft);
             bar->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
             (void)press;
         },
         false},
        {"the right button",
         [&](CPoint press) {
             PostMove(bar, overLeft);
             PostMouse(bar, WM_RBUTTONDOWN, overLeft, MK_LBUTTON | MK_RBUTTON);
             (void)press;
         },
         false},
        {"a quit",
         [&](CPoint press) {
             PostMove(bar, CPoint(press.x + 30, press.y + 30));
             PostMove(bar, overLeft);
             ::PostMessageW(g_helper, kQuit, 0, 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        m_frame->DockControlBar(bar, AFX_IDW_DOCKBAR_TOP);
        m_frame->RecalcLayout();
        testsupport::PumpPending();
        CRect start;
        bar->GetWindowRect(start);
        const CPoint press(start.left + 8, start.top + 8);
        m_promptFrame->prompts.clear();
        c.input(press);
        bar->m_pDockContext->StartDrag(press);
        CDockContext::s_dwIdleLimit = savedLimit;
        if (timer != 0)
            ::KillTimer(nullptr, timer);
        timer = 0;
        MSG quit;
        const bool quitWaits = ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        testsupport::PumpPending();
        EXPECT_EQ(c.docksLeft ? DockBar(AFX_IDW_DOCKBAR_LEFT) : DockBar(AFX_IDW_DOCKBAR_TOP), bar->m_pDockBar);
        EXPECT_EQ(nullptr, ::GetCapture());
        ASSERT_FALSE(m_promptFrame->prompts.empty());
        EXPECT_EQ(static_cast<WPARAM>(IDS_OX_DRAGDOCK_PROMPT), m_promptFrame->prompts.front());
        EXPECT_EQ(static_cast<WPARAM>(AFX_IDS_IDLEMESSAGE), m_promptFrame->prompts.back());
        EXPECT_EQ(std::string(c.how) == "a quit", quitWaits) << "a quit is left for the program's loop";
    }

    // The capture taken away by a message sent from another thread, with no
    // input after it: the drag ends at once.
    m_promptFrame->prompts.clear();
    std::atomic<bool> sent{false};
    std::thread taker([&] {
        for (int i = 0; i < 500; ++i) {
            GUITHREADINFO info = {};
            info.cbSize = sizeof(info);
            if (::GetGUIThreadInfo(uiThread, &info) && info.hwndCapture == bar->m_hWnd) {
                DWORD_PTR result = 0;
                sent = ::SendMessageTimeoutW(g_helper, kTakeCapture, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
                return;
            }
            ::Sleep(10);
        }
    });
    CRect start;
    bar->GetWindowRect(start);
    bar->m_pDockContext->StartDrag(CPoint(start.left + 8, start.top + 8));
    taker.join();
    EXPECT_TRUE(sent);
    testsupport::PumpPending();
    EXPECT_EQ(DockBar(AFX_IDW_DOCKBAR_TOP), bar->m_pDockBar);
    ASSERT_FALSE(m_promptFrame->prompts.empty());
    EXPECT_EQ(static_cast<WPARAM>(AFX_IDS_IDLEMESSAGE), m_promptFrame->prompts.back());
    ::ReleaseCapture();
    ::DestroyWindow(g_helper);
    g_helper = nullptr;

    // A quit that comes before the drag starts: no drag, and the prompt
    // that announced it goes.
    m_promptFrame->prompts.clear();
    ::PostQuitMessage(3);
    bar->m_pDockContext->StartDrag(CPoint(start.left + 8, start.top + 8));
    MSG quit;
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(nullptr, ::GetCapture());
    EXPECT_EQ((std::vector<WPARAM>{IDS_OX_DRAGDOCK_PROMPT, AFX_IDS_IDLEMESSAGE}), m_promptFrame->prompts);
}

}  // namespace
