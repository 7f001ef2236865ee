// The HTML tooltip without showing it: placement and shape against an
// injected screen, frames composed on memory DCs, the tool registry, and the
// state machine on a clock of the test's own (the tip window exists but is
// never shown; the owner and its tools are hidden windows).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/scrollview.h"
#include "widgets/tests/Canvas.h"
#include "widgets/tests/Fixtures.h"
#include "widgets/tests/Host.h"
#include "widgets/tooltip/PPToolTip.h"

namespace {

// Access to the tooltip's inner parts.
class TipProbe : public CPPToolTip {
public:
    using CPPToolTip::DescribeWindowHtml;
    using CPPToolTip::FindToolAt;
    using CPPToolTip::m_bodyBitmap;
    using CPPToolTip::m_extraRect;
    using CPPToolTip::m_region;
    using CPPToolTip::m_shadowDarkness;
    using CPPToolTip::m_textRect;
    using CPPToolTip::m_underBitmap;
    using CPPToolTip::m_windowRect;
};

// A tooltip whose timers, cursor and screen belong to the test.
class ClockedTip : public TipProbe {
public:
    // `due` is an absolute time on the `now` clock. After each firing it moves on by `period`,
    // because a window timer repeats until it is stopped.
    struct Timer {
        UINT period;
        long long due;
    };
    // Keyed by timer id, so starting a running timer again replaces its entry and its time counts
    // from the new start, as with SetTimer.
    std::map<UINT_PTR, Timer> timers;
    long long now = 0;
    // Kept apart from the point carried in a relayed message, so a test can move the cursor
    // without the tip being told.
    POINT cursor = {0, 0};
    // Stands in for the real window's visibility: ShowTipWindow sets it, HideTipWindow clears it,
    // and IsTipVisible reports it to the state machine.
    bool visible = false;
    bool overTip = false;
    std::vector<RECT> shown;  // where the tip was put, screen coordinates
    // Parallel to `shown`: the entry at an index belongs to the showing at the same index.
    std::vector<BOOL> keptZOrder;
    std::vector<int> paints;  // transparencies of the frames drawn
    RECT screen = {0, 0, 1280, 1024};

    // Fires the timers that fall due within `ms`, in time order.
    void Advance(int ms)
    {
        // The end is fixed before the loop, so timers started by a handler also fire if they fall
        // due within the same span. One call can therefore run through delay, showing and
        // auto-hide.
        const long long end = now + ms;
        // The map is searched afresh on each round because OnTimer may start or stop timers. With
        // equal due times the strict comparison picks the lower id, since the map is ordered by
        // id.
        for (;;) {
            auto next = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second.due <= end && (next == timers.end() || it->second.due < next->second.due))
                    next = it;
            if (next == timers.end())
                break;
            // The clock stands at the firing time while the handler runs, so a timer it starts
            // counts from there and not from the end of the span.
            now = next->second.due;
            // The next due time is written before the handler runs. OnTimer may stop this very
            // timer, which erases the entry and leaves `next` invalid.
            next->second.due += next->second.period;
            OnTimer(next->first);
        }
        now = end;
    }
    bool Armed(UINT_PTR id) const { return timers.count(id) != 0; }

protected:
    // A period of 0 becomes 10. Left at 0, the timer would stay due at the same instant and
    // Advance would keep firing it until a handler stopped it.
    void StartTimer(UINT_PTR id, UINT ms) override { timers[id] = Timer{ms ? ms : 10, now + (ms ? ms : 10)}; }
    void StopTimer(UINT_PTR id) override { timers.erase(id); }
    POINT CursorPosition() const override { return cursor; }
    // A hidden tip has no cursor over it, so a test may leave `overTip` set without affecting the
    // time when nothing shows.
    BOOL CursorOverTip() const override { return visible && overTip; }
    BOOL IsTipVisible() const override { return visible; }
    void HideTipWindow() override { visible = false; }
    void ShowTipWindow(int x, int y, int width, int height, BOOL keepZOrder) override
    {
        // Position and size are stored as a rectangle with exclusive right and bottom edges. The
        // size includes the shadow, which the placement tests subtract or add as 6 pixels.
        shown.push_back(RECT{x, y, x + width, y + height});
        keptZOrder.push_back(keepZOrder);
        visible = true;
        AdoptNextTool();  // as the first paint does
    }
    // Records the step and draws nothing, so a fade can be checked as a list of numbers. PaintTip
    // has its own test on a memory DC.
    void RedrawTip(int transparency) override { paints.push_back(transparency); }
    RECT VirtualScreen() const override { return screen; }
};

const RECT kScreen = {0, 0, 1280, 1024};

bool In(HRGN region, int x, int y)
{
    return PtInRegion(region, x, y) != FALSE;
}

// A hidden owner at (100, 100) with two hidden tools side by side.
class TipClock : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body but still run TearDown. The tip window
    // has to exist before tools are added and messages relayed.
    void SetUp() override
    {
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, L"tip owner", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr));
        // Child positions are relative to the owner, a popup without a border at (100, 100). Tool
        // one therefore covers (120, 120) to (220, 150) on the screen and tool two (300, 120) to
        // (400, 150).
        m_one = CreateWindowExW(0, L"STATIC", L"one", WS_CHILD, 20, 20, 100, 30, m_owner, nullptr, nullptr, nullptr);
        m_two = CreateWindowExW(0, L"STATIC", L"two", WS_CHILD, 200, 20, 100, 30, m_owner, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_tip.Create(&m_owner, TRUE));
        AddTool(m_one, L"Tip one", 0);
        AddTool(m_two, L"Tip two", 0);
    }
    void TearDown() override
    {
        m_tip.DestroyWindow();
        m_owner.DestroyWindow();
    }

    void AddTool(HWND window, const wchar_t* text, UINT behaviour, UINT helpKey = 0)
    {
        // The rectangle stays empty, so the tool covers its whole window, and adding one again for
        // the same window replaces the first. Tests use this to change a tool's text, behaviour or
        // help key after SetUp.
        ToolTipInfo tool;
        tool.m_id = window == m_one ? 1 : 2;
        tool.m_text = text;
        tool.m_mask = TIP_MASK_BEHAVIOUR;
        tool.m_behaviour = behaviour;
        tool.m_helpKey = helpKey;
        tool.m_helpValue = 1134;
        m_tip.AddTool(CWnd::FromHandle(window), tool);
    }
    // Relays a message at a screen point, with the cursor there.
    BOOL Relay(UINT message, POINT screen, WPARAM wParam = 0)
    {
        m_tip.cursor = screen;
        // The message names m_one even when the point lies in the second tool or in none, so the
        // tip has to find the tool from the point. The result is RelayEvent's: TRUE when the
        // message was consumed.
        MSG msg = {m_one, message, wParam, 0, 0, screen};
        return m_tip.RelayEvent(&msg);
    }
    void Move(POINT screen) { Relay(WM_MOUSEMOVE, screen); }

    CWnd m_owner;
    HWND m_one = nullptr, m_two = nullptr;
    ClockedTip m_tip;
    // Screen points. (150, 130) and (350, 130) lie inside the tools; (150, 300) is still inside
    // the owner but in no tool.
    const POINT m_inOne = {100 + 50, 100 + 30}, m_inTwo = {100 + 250, 100 + 30}, m_outside = {100 + 50, 100 + 200};
};

}  // namespace

// ---------------------------------------------------------------------------
// Placement and shape

TEST(ToolTipShape, ABalloonAboveThePointFlipsNearTheEdges)
{
    // No window is created: placing a tip and building its region work from the sizes and
    // arguments alone.
    TipProbe tip;
    // Worked by hand with a window 124 wide and 80 high. At y 30 the top would be 30 - 80 = -50,
    // so it flips. At x 1200 the right edge would be 1200 - 16 + 124 = 1308, past 1280, so the
    // anchor moves to 124 - 16 = 108. On the 150 wide screen left and right anchors both overflow,
    // and centring on 100 spans 38 to 162; adding 12 to the anchor gives 26 to 150. At x 10, an
    // anchor of 16 would start at -6, so it becomes 10.
    struct Case {
        UINT asked;
        POINT p;
        RECT screen;
        UINT code;
        POINT anchor;
        RECT body, text;
    } cases[] = {
        // A 100 x 40 text in the balloon geometry: anchor from the left, below the body.
        {16, {500, 500}, kScreen, 16, {16, 80}, {0, 0, 124, 64}, {12, 12, 112, 52}},
        // Near the top: below the point, the body past the anchor.
        {16, {500, 30}, kScreen, 0, {16, 0}, {0, 16, 124, 80}, {12, 28, 112, 68}},
        // Near the right edge: the anchor from the right.
        {16, {1200, 500}, kScreen, 17, {124 - 16, 80}, {0, 0, 124, 64}, {12, 12, 112, 52}},
        // Room on neither side: centred, shifted to stay inside.
        {16, {100, 500}, {0, 0, 150, 1024}, 18, {62 + 12, 80}, {0, 0, 124, 64}, {12, 12, 112, 52}},
        // A centred tip near the left edge: from the left, pulled onto the screen.
        {18, {10, 500}, kScreen, 16, {10, 80}, {0, 0, 124, 64}, {12, 12, 112, 52}},
    };
    for (const Case& c : cases) {
        // `body` and `text` go in as laid out for a tip above the point and come back shifted by
        // 16 when it flips, so they are set anew for each case. `anchor` and `window` are results.
        RECT body = {0, 0, 124, 64}, text = {12, 12, 112, 52}, window;
        POINT anchor;
        const UINT code = tip.PlaceTip(c.asked, c.p, anchor, body, window, text, c.screen);
        EXPECT_EQ(code, c.code) << c.p.x << "," << c.p.y;
        EXPECT_EQ(anchor.x, c.anchor.x) << c.p.x << "," << c.p.y;
        EXPECT_EQ(anchor.y, c.anchor.y) << c.p.x << "," << c.p.y;
        EXPECT_TRUE(EqualRect(&body, &c.body)) << c.p.x << "," << c.p.y;
        EXPECT_TRUE(EqualRect(&text, &c.text)) << c.p.x << "," << c.p.y;
        // The size is the same in every case: the 64 high body plus 16 for the anchor, whichever
        // side the anchor is on.
        EXPECT_EQ(window.right, 124);
        EXPECT_EQ(window.bottom, 80);
        // The window, placed with the anchor on the point, stays on the screen.
        EXPECT_GE(c.p.x - anchor.x, c.screen.left);
        EXPECT_LE(c.p.x - anchor.x + window.right, c.screen.right);
    }

    // The region: rounded body and the triangle (16, 80), (16, 64), (28, 64).
    HRGN region = tip.BuildTipRegion(16, 16, 80, 124, 80);
    // The body spans (0, 0) to (124, 64), so these points check its middle and two of the corners
    // cut off by the rounding.
    EXPECT_TRUE(In(region, 60, 30));
    EXPECT_FALSE(In(region, 0, 0)) << "rounded corner";
    EXPECT_FALSE(In(region, 123, 63)) << "rounded corner";
    // The long side runs from (16, 80) to (28, 64). At y 70 the triangle reaches x 23.5, at y 65 x
    // 27.25, and at y 76 just x 19, which leaves (22, 76) outside.
    EXPECT_TRUE(In(region, 17, 70));
    EXPECT_TRUE(In(region, 26, 65));
    EXPECT_FALSE(In(region, 22, 76)) << "beside the triangle's long side";
    EXPECT_FALSE(In(region, 40, 70)) << "below the body, away from the anchor";
    // BuildTipRegion hands over a new GDI region, which the caller must delete.
    DeleteObject(region);

    // Flipped below the point: the triangle stands on the body's top.
    region = tip.BuildTipRegion(0, 16, 0, 124, 80);
    // The triangle now has its tip at (16, 0) and its base at y 16. At y 10 it reaches x 23.5, so
    // 17 is inside and 40 is not, while (60, 70) lies in the body moved down by 16.
    EXPECT_TRUE(In(region, 17, 10));
    EXPECT_FALSE(In(region, 40, 10));
    EXPECT_TRUE(In(region, 60, 70));
    DeleteObject(region);
}

TEST(ToolTipShape, PlainSizesHaveNoAnchorButStillFlipAndSettersKeepTheirRanges)
{
    TipProbe tip;
    tip.SetDefaultSizes(FALSE);
    EXPECT_EQ(tip.GetSize(CPPToolTip::SIZE_MARGIN_CX), 3);
    // The plain geometry around a 100 x 40 text: 3 pixels at the sides give 106, 1 pixel above and
    // below gives 42.
    RECT body = {0, 0, 106, 42}, text = {3, 1, 103, 41}, window;
    POINT anchor;
    // Above the point the tip would start at 10 - 42 = -32, so the code still turns from 16 to 0
    // although there is no anchor to draw.
    EXPECT_EQ(tip.PlaceTip(16, POINT{500, 10}, anchor, body, window, text, kScreen), 0u);
    EXPECT_EQ(window.bottom, 42) << "no room taken by an anchor";
    HRGN region = tip.BuildTipRegion(0, anchor.x, anchor.y, 106, 42);
    RECT box;
    // GetRgnBox answers SIMPLEREGION just for a single rectangle. Rounded corners or a triangle
    // would make the region complex.
    EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION) << "the body's rectangle alone";
    DeleteObject(region);

    // Index 9 is refused and reads as 0, while 7 is accepted and keeps its value. The darkness is
    // a percentage, so 150 is cut to 100.
    tip.SetSize(9, 55);
    EXPECT_EQ(tip.GetSize(9), 0);
    tip.SetSize(7, 5);
    EXPECT_EQ(tip.GetSize(7), 5);
    tip.SetTooltipShadow(6, 5, 150, TRUE, 7, 7);
    EXPECT_EQ(tip.m_shadowDarkness, 100);
}

TEST(ToolTipShape, FramesShowTheBodyOverItsShadowBlendedWithWhatLiesUnder)
{
    TipProbe tip;
    // Without a border the pixels inside the shape come from the body bitmap alone, which lets the
    // checks below compare exact colours.
    tip.SetBorder(static_cast<HBRUSH>(nullptr), 0, 0);
    tip.SetTooltipShadow(6, 6, 50, FALSE, 0, 0);
    const COLORREF body = RGB(250, 240, 10), under = RGB(200, 180, 160);
    // The test fills in by hand what PaintTip reads. The parts must agree: the 124 x 80 shape, and
    // a window and background of 130 x 86, larger by the shadow's offset of 6 each way.
    tip.m_region = tip.BuildTipRegion(16, 16, 80, 124, 80);
    tip.m_windowRect = {0, 0, 130, 86};
    tip.m_textRect = {12, 12, 112, 52};
    tip.m_bodyBitmap = MakeDib(124, 80, [&](int, int) { return Canvas::ToPixel(body); });
    tip.m_underBitmap = MakeDib(130, 86, [&](int, int) { return Canvas::ToPixel(under); });
    Canvas canvas(130, 86, RGB(0, 0, 0));
    using DM = CPPDrawManager;

    tip.PaintTip(canvas.dc(), 100);
    // The points stand for the four areas: (60, 30) in the body, (127, 40) in the strip of shadow
    // right of it, (2, 84) left of the shadow, and (129, 85) in the corner beyond both.
    for (const POINT p : {POINT{60, 30}, POINT{127, 40}, POINT{2, 84}, POINT{129, 85}})
        EXPECT_EQ(canvas.Pixel(p.x, p.y), Canvas::ToPixel(under)) << "fully transparent: " << p.x << "," << p.y;

    // Opaque: the body inside its shape; outside it, the shadow's grey
    // darkens what lies under; beyond the shadow, what lies under.
    const int a = MulDiv(255, 100 - 50, 100);
    // MulDiv rounds 127.5 up, so `a` is 128 and the shadow leaves 128 / 255, about half, of the
    // background's brightness.
    tip.PaintTip(canvas.dc(), 0);
    EXPECT_EQ(canvas.Pixel(60, 30), Canvas::ToPixel(body));
    EXPECT_EQ(canvas.Pixel(127, 40), DM::Darken(Canvas::ToPixel(under), a / 255.0));
    EXPECT_EQ(canvas.Pixel(2, 84), Canvas::ToPixel(under));

    // Half transparent: the shadow is lighter and the body half mixed in.
    const int grey = a + (255 - a) * 50 / 100;
    tip.PaintTip(canvas.dc(), 50);
    // The grey is 128 + 127 * 50 / 100 = 191, about three quarters of full brightness: halfway
    // between the full shadow and none.
    const DWORD shaded = DM::Darken(Canvas::ToPixel(under), grey / 255.0);
    EXPECT_EQ(canvas.Pixel(127, 40), shaded);
    // (60, 30) also lies within the offset shadow, so the body is mixed with the shaded background
    // and not with the bare one.
    EXPECT_EQ(canvas.Pixel(60, 30), DM::MixColors(Canvas::ToPixel(body), 0.5, shaded, 0.5));
}

// ---------------------------------------------------------------------------
// Tools

TEST(ToolTipTools, RegistryLookupAndScrolledViews)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"tools", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    TipProbe tip;
    ToolTipInfo whole;
    whole.m_text = L"whole";
    // The default rectangle is empty, which stands for the whole window as long as it is the
    // window's sole tool.
    tip.AddTool(&host, whole);
    ToolTipInfo found;
    EXPECT_TRUE(tip.FindToolAt(host, POINT{250, 150}, found)) << "one tool with an empty rectangle: anywhere";
    EXPECT_EQ(found.m_text, L"whole");

    ToolTipInfo part;
    part.m_rect = {10, 10, 50, 50};
    part.m_text = L"part";
    tip.AddTool(&host, part);
    part.m_text = L"part again";
    // The text differs but the rectangle is equal, and the rectangle decides: the count stays at 2
    // and the lookup below returns the later text.
    tip.AddTool(&host, part);
    EXPECT_EQ(tip.ToolCount(), 2) << "an equal rectangle replaces the tool";
    EXPECT_FALSE(tip.FindToolAt(host, POINT{250, 150}, found))
        << "with a second tool the empty rectangle matches nothing";
    EXPECT_TRUE(tip.FindToolAt(host, POINT{20, 20}, found));
    EXPECT_EQ(found.m_text, L"part again");
    tip.RemoveAllTools();
    EXPECT_EQ(tip.ToolCount(), 0);

    // A scrolled view's rectangles lie in its contents.
    CScrollView view;
    ASSERT_TRUE(view.CreateEx(0, nullptr, L"view", WS_CHILD | WS_HSCROLL | WS_VSCROLL, 0, 0, 200, 100, host, nullptr));
    view.SetScrollRange(SB_HORZ, 0, 500, FALSE);
    view.SetScrollRange(SB_VERT, 0, 500, FALSE);
    view.SetScrollPos(SB_HORZ, 95, FALSE);
    view.SetScrollPos(SB_VERT, 90, FALSE);
    EXPECT_TRUE(view.IsKindOf(RUNTIME_CLASS(CScrollView)));
    ToolTipInfo distant;
    distant.m_rect = {100, 100, 150, 150};
    distant.m_text = L"far";
    tip.AddTool(&view, distant);
    tip.AddTool(&view, part);
    // The scroll positions are added to the client point: (10 + 95, 15 + 90) = (105, 105), inside
    // the distant tool. Taken unscrolled, (10, 15) would hit the other rectangle, from 10 to 50,
    // and return "part again".
    EXPECT_TRUE(tip.FindToolAt(view, POINT{10, 15}, found));
    EXPECT_EQ(found.m_text, L"far");
    view.DestroyWindow();
    host.DestroyWindow();
}

TEST(ToolTipTools, AWindowClassThatCannotBeRegisteredFailsCreate)
{
    class Unregistered : public CPPToolTip {
    protected:
        // Registration is a virtual step, so the failure can be forced here. Create must then
        // report it and leave no window handle behind.
        BOOL RegisterTipClass() override { return FALSE; }
    };
    Unregistered tip;
    EXPECT_FALSE(tip.Create(nullptr, TRUE));
    EXPECT_EQ(tip.m_hWnd, nullptr);
}

// ---------------------------------------------------------------------------
// The state machine

TEST_F(TipClock, ShowsAfterTheRestAndHidesOnAMoveAClickAKeyOrTheTime)
{
    // The pair 499 and 1 pins the delay from both sides: nothing a millisecond early, the tip
    // exactly at 500.
    Move(m_inOne);
    m_tip.Advance(499);
    EXPECT_TRUE(m_tip.shown.empty());
    m_tip.Advance(1);
    ASSERT_EQ(m_tip.shown.size(), 1u) << "500 ms after the last move";
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::STATE_SHOWN);
    EXPECT_EQ(m_tip.ShownTool().m_text, L"Tip one");
    EXPECT_EQ(m_tip.shown[0].left, m_inOne.x - 16) << "the balloon's anchor is on the point";

    // Windows also sends WM_MOUSEMOVE when the cursor has not moved, so the tip compares points
    // before it treats one as a move.
    Move(m_inOne);
    EXPECT_TRUE(m_tip.visible) << "a move to the same point is no move";
    Move(POINT{m_inOne.x + 1, m_inOne.y});
    EXPECT_FALSE(m_tip.visible) << "a move inside the tool hides it";
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::STATE_HIDDEN);
    Move(POINT{m_inOne.x + 2, m_inOne.y});
    m_tip.Advance(1000);
    EXPECT_EQ(m_tip.shown.size(), 1u) << "and it stays away while the cursor stays in the tool";

    // Any click or key hides it; leaving all tools forgets the last one.
    const struct {
        UINT message;
        WPARAM wParam;
    } hiders[] = {
        {WM_LBUTTONDOWN, 0}, {WM_RBUTTONDOWN, 0}, {WM_KEYDOWN, 'A'}, {WM_MOUSEWHEEL, 0}, {WM_NCLBUTTONDOWN, HTCAPTION}};
    for (const auto& h : hiders) {
        // The detour outside makes the tool count as newly entered. Without it the second round
        // would get no tip, since a tool whose tip was hidden stays quiet until the cursor leaves
        // it.
        Move(m_outside);
        Move(m_inTwo);
        m_tip.Advance(500);
        ASSERT_TRUE(m_tip.visible) << h.message;
        // FALSE means the message is not consumed: the click or key hides the tip and still goes
        // on to its window.
        EXPECT_FALSE(Relay(h.message, m_inTwo, h.wParam));
        EXPECT_FALSE(m_tip.visible) << h.message;
    }

    Move(m_outside);
    Move(m_inOne);
    m_tip.Advance(500);
    ASSERT_TRUE(m_tip.visible);
    // The five seconds count from the showing, not from the move 500 ms earlier.
    m_tip.Advance(4999);
    EXPECT_TRUE(m_tip.visible);
    m_tip.Advance(1);
    EXPECT_FALSE(m_tip.visible) << "auto-hide after 5 s";

    // A cursor that moved away without a relayed move gets no tip.
    Move(m_outside);
    Move(m_inTwo);
    // Just the cursor changes; no message is relayed. The new point is still inside the tool, so
    // it is the difference from the last relayed point that stops the tip when its timer fires.
    m_tip.cursor = POINT{m_inTwo.x + 5, m_inTwo.y};
    m_tip.Advance(500);
    EXPECT_FALSE(m_tip.visible);

    // Deactivating the application hides the tip at once.
    Move(m_outside);
    Move(m_inOne);
    m_tip.Advance(500);
    ASSERT_TRUE(m_tip.visible);
    // Sent straight to the tip's real, hidden window, so this goes through its window procedure
    // and not through RelayEvent.
    m_tip.SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(m_tip.visible);
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::STATE_HIDDEN);
}

TEST_F(TipClock, TheShownWindowIsTheBalloonWithItsShadowAndFlipsNearTheTop)
{
    // A tip whose text measures 100 x 40: a 99 x 39 picture.
    AddTool(m_one, L"<bmp idres=0x6501 width=990% height=390%>", 0);
    Move(m_inOne);
    m_tip.Advance(500);
    ASSERT_EQ(m_tip.shown.size(), 1u);
    // With the cursor at (150, 130) this is (134, 50) to (264, 136): the tip's 80 pixels end at
    // the point and the shadow reaches 6 further.
    const RECT above = {m_inOne.x - 16, m_inOne.y - 80, m_inOne.x - 16 + 130, m_inOne.y - 80 + 86};
    EXPECT_TRUE(EqualRect(&m_tip.shown[0], &above)) << "124 x 80 and the shadow's 6 x 6, anchor at (16, 80)";
    const RECT text = {12, 12, 112, 52};
    EXPECT_TRUE(EqualRect(&m_tip.m_textRect, &text));

    // Close to the screen's top it lies below the point.
    Move(m_outside);
    // This leaves 50 pixels above the point for a tip that needs 80, so it has to flip. It is set
    // while the cursor is outside, before the next showing is placed.
    m_tip.screen.top = m_inOne.y - 50;
    Move(m_inOne);
    m_tip.Advance(500);
    ASSERT_EQ(m_tip.shown.size(), 2u);
    const RECT below = {m_inOne.x - 16, m_inOne.y, m_inOne.x - 16 + 130, m_inOne.y + 86};
    EXPECT_TRUE(EqualRect(&m_tip.shown[1], &below));
    const RECT moved = {12, 28, 112, 68};
    EXPECT_TRUE(EqualRect(&m_tip.m_textRect, &moved)) << "the text below the anchor";
}

TEST_F(TipClock, AnotherToolHidesTheTipAtOnceAndShowsItsOwnAfterTheDelay)
{
    Move(m_inOne);
    m_tip.Advance(500);
    ASSERT_TRUE(m_tip.visible);
    Move(m_inTwo);
    EXPECT_FALSE(m_tip.visible);
    // The second tool waits the full 500 ms from the moment it is entered; the tip that was just
    // showing does not shorten the delay.
    m_tip.Advance(499);
    EXPECT_EQ(m_tip.shown.size(), 1u);
    m_tip.Advance(1);
    ASSERT_EQ(m_tip.shown.size(), 2u);
    EXPECT_EQ(m_tip.ShownTool().m_text, L"Tip two");

    Move(m_outside);
    EXPECT_FALSE(m_tip.visible) << "leaving every tool hides it";
    m_tip.Advance(1000);
    EXPECT_EQ(m_tip.shown.size(), 2u);
}

TEST_F(TipClock, FadesInAndOutInStepsOfTwentyAndAPendingTipFollows)
{
    // Delays 4 and 5 are the times of one step when fading in and out. A fade takes five steps of
    // 20, so 200 ms in and 150 ms out here.
    m_tip.SetDelayTime(4, 40);
    m_tip.SetDelayTime(5, 30);
    Move(m_inOne);
    m_tip.Advance(500);
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::STATE_APPEARING);
    EXPECT_EQ(m_tip.GetTransparency(), 100) << "it starts invisible";
    m_tip.Advance(5 * 40);
    EXPECT_EQ(m_tip.paints, (std::vector<int>{80, 60, 40, 20, 0}));
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::STATE_SHOWN);
    // The auto-hide timer is running once the tip is fully opaque.
    EXPECT_TRUE(m_tip.Armed(CPPToolTip::TIMER_HIDE));

    // Another tool while it shows: the tip fades out, and the new one waits.
    m_tip.paints.clear();
    Move(m_inTwo);
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::STATE_DISAPPEARING);
    // Four steps leave the tip at 80, still on the screen. The fifth reaches 100 and hides the
    // window.
    m_tip.Advance(4 * 30);
    EXPECT_EQ(m_tip.paints, (std::vector<int>{20, 40, 60, 80}));
    EXPECT_TRUE(m_tip.visible);
    m_tip.Advance(30);
    EXPECT_FALSE(m_tip.visible);
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::STATE_HIDDEN);
    // The waiting tip's delay starts when the old one has gone, so it shows 150 + 500 = 650 ms
    // after the move.
    m_tip.Advance(499);
    EXPECT_EQ(m_tip.shown.size(), 1u);
    m_tip.Advance(1);
    ASSERT_EQ(m_tip.shown.size(), 2u) << "the pending tip, after the initial delay";
    EXPECT_EQ(m_tip.ShownTool().m_text, L"Tip two");
}

TEST_F(TipClock, TheHelpKeyIsConsumedOnlyWhileATipShows)
{
    // Replaces the tool from SetUp with one that has a help key; the text stays the same.
    AddTool(m_one, L"Tip one", 0, VK_F1);
    const UINT help = ToolTipHelpMessage();
    MSG posted;
    EXPECT_FALSE(Relay(WM_KEYDOWN, m_outside, VK_F1)) << "no tip, no help";
    Move(m_inOne);
    m_tip.Advance(500);
    ASSERT_TRUE(m_tip.visible);
    // The release and WM_HELP are consumed too, so that the application does not answer the same
    // key press with help of its own. The release is relayed first to show that it posts nothing.
    EXPECT_TRUE(Relay(WM_KEYUP, m_inOne, VK_F1));
    EXPECT_FALSE(PeekMessageW(&posted, m_owner, help, help, PM_NOREMOVE)) << "the key's release posts nothing";
    EXPECT_TRUE(Relay(WM_HELP, m_inOne));
    EXPECT_TRUE(Relay(WM_KEYDOWN, m_inOne, VK_F1));
    ASSERT_TRUE(PeekMessageW(&posted, m_owner, help, help, PM_REMOVE));
    // wParam carries the tool's help value and lParam matches the id 1 that AddTool gave the first
    // tool.
    EXPECT_EQ(posted.wParam, 1134u);
    EXPECT_EQ(posted.lParam, 1);
    EXPECT_TRUE(m_tip.visible) << "the help key does not hide the tip";
}

TEST_F(TipClock, BehavioursKeepOrRequestTheTip)
{
    // Staying in the tool keeps the tip and restarts its time.
    AddTool(m_one, L"Tip one", TIP_STAY_IN_TOOL);
    Move(m_inOne);
    m_tip.Advance(500);
    // Shown at 500 and moved at 4500, the tip has its five seconds restarted and hides at 9500
    // instead of 5500.
    m_tip.Advance(4000);
    Move(POINT{m_inOne.x + 3, m_inOne.y});
    m_tip.Advance(4999);
    EXPECT_TRUE(m_tip.visible);
    m_tip.Advance(1);
    EXPECT_FALSE(m_tip.visible);

    // Shown again: after it hid, a move in the same tool asks for it anew.
    AddTool(m_two, L"Tip two", TIP_SHOW_AGAIN);
    Move(m_inTwo);
    // One call covers the delay and the whole showing, so the tip has come and gone by the time it
    // returns.
    m_tip.Advance(500 + 5000);
    EXPECT_FALSE(m_tip.visible);
    const size_t before = m_tip.shown.size();
    Move(POINT{m_inTwo.x + 1, m_inTwo.y});
    m_tip.Advance(500);
    EXPECT_EQ(m_tip.shown.size(), before + 1);

    // No auto-hide, and the cursor over the tip keeps it.
    AddTool(m_one, L"Tip one", TIP_NO_AUTO_HIDE | TIP_STAY_OVER_TIP);
    Move(m_inOne);
    m_tip.Advance(500 + 100000);
    EXPECT_TRUE(m_tip.visible);
    m_tip.overTip = true;
    // The point is 20 pixels below the tool, in no tool at all, so it is `overTip` that keeps the
    // tip.
    Move(POINT{m_inOne.x, m_inOne.y + 40});
    EXPECT_TRUE(m_tip.visible);
    // Without that behaviour the cursor over the tip makes it go.
    AddTool(m_two, L"Tip two", 0);
    // The first tip is still showing and is kept while the cursor is over it, so the flag is
    // cleared before the cursor enters the second tool.
    m_tip.overTip = false;
    Move(m_inTwo);
    m_tip.Advance(500);
    m_tip.overTip = true;
    Move(POINT{m_inTwo.x, m_inTwo.y + 40});
    EXPECT_FALSE(m_tip.visible);
}

// ---------------------------------------------------------------------------
// Tips at a given point, the debug description and toolbar buttons

TEST_F(TipClock, KindOneStaysAtItsPointWhileTheMouseMovesUntilItHasFaded)
{
    // A step time for fading out makes the disappearing state last 150 ms, long enough to relay a
    // move during it.
    m_tip.SetDelayTime(5, 30);
    ToolTipInfo tool;
    tool.m_id = 1;
    tool.m_text = L"Tip one";
    const POINT at = {600, 600};
    m_tip.ShowTipAt(at, m_one, tool, 1);
    ASSERT_EQ(m_tip.shown.size(), 1u) << "at once, though the cursor is elsewhere";
    EXPECT_EQ(m_tip.shown[0].left, at.x - 16) << "the anchor on the point";
    // The recorded rectangle includes the 6 pixel shadow below the anchor, so that is taken off
    // before comparing with the point.
    EXPECT_EQ(m_tip.shown[0].bottom - 6, at.y) << "the anchor's tip at the bottom, above the shadow";
    EXPECT_FALSE(m_tip.keptZOrder[0]);

    Move(m_inTwo);
    Move(m_outside);
    EXPECT_TRUE(m_tip.visible) << "mouse moves are ignored";
    m_tip.Advance(5000);
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::STATE_DISAPPEARING);
    // Entering a tool during the fade must not queue its tip. The wait of 150 ms for the fade and
    // 1000 ms more would be ample for one to appear.
    Move(m_inTwo);
    m_tip.Advance(5 * 30 + 1000);
    EXPECT_FALSE(m_tip.visible);
    EXPECT_EQ(m_tip.shown.size(), 1u) << "also while it fades out";

    // Once faded out, the kind is forgotten and the mouse counts again.
    Move(POINT{m_inTwo.x + 1, m_inTwo.y});
    m_tip.Advance(500);
    ASSERT_EQ(m_tip.shown.size(), 2u);
    EXPECT_EQ(m_tip.ShownTool().m_text, L"Tip two");
}

TEST_F(TipClock, KindTwoKeepsItsZOrderAndItsPlaceBelowTheControl)
{
    // The owner near the screen's bottom: a tip below its control would pass it.
    const int bottom = GetSystemMetrics(SM_CYSCREEN);
    // SWP_NOSIZE keeps the owner's size, so the zeros are ignored. The tool then ends 10 pixels
    // above the bottom of the screen, too little room for a tip beneath it.
    ASSERT_TRUE(m_owner.SetWindowPos(nullptr, 100, bottom - 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    RECT control;
    GetWindowRect(m_one, &control);
    ToolTipInfo tool;
    tool.m_text = L"Tip one";
    tool.m_underControl = TRUE;
    const POINT in = {control.left + 10, control.top + 10};

    m_tip.cursor = in;
    m_tip.ShowTipAt(in, m_one, tool, 0);
    ASSERT_EQ(m_tip.shown.size(), 1u);
    // The height without the shadow. Above the control the tip overlaps it by one pixel, hence the
    // + 1 in the check below.
    const int height = m_tip.shown[0].bottom - m_tip.shown[0].top - 6;
    EXPECT_EQ(m_tip.shown[0].top, control.top - height + 1) << "moved above the control";
    EXPECT_FALSE(m_tip.keptZOrder[0]);

    // The cursor is moved well away from the control, yet this kind still shows and is placed by
    // the control. It also stays below it where kind 0 was moved above.
    m_tip.cursor = POINT{0, 0};
    m_tip.ShowTipAt(in, m_one, tool, 2);
    ASSERT_EQ(m_tip.shown.size(), 2u);
    EXPECT_EQ(m_tip.shown[1].left, control.left + 1);
    EXPECT_EQ(m_tip.shown[1].top, control.bottom) << "left below the control";
    EXPECT_TRUE(m_tip.keptZOrder[1]);
    m_tip.SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(m_tip.visible);
}

TEST_F(TipClock, TheDebugModeDescribesTheWindowUnderTheCursor)
{
    EXPECT_TRUE(IsRectEmpty(&m_tip.m_extraRect));
    // For a child window the menu argument is its control id, expected as 77 below. It lies at
    // (20, 100) in the owner, so the point (25, 110) falls inside it.
    const HWND titled = CreateWindowExW(0, L"STATIC", L"<b>A title much too long to show", WS_CHILD | SS_NOTIFY, 20,
                                        100, 80, 30, m_owner, reinterpret_cast<HMENU>(77), nullptr, nullptr);
    ASSERT_NE(titled, nullptr);
    auto row = [](const std::wstring& name, const std::wstring& value) {
        return L"<tr><td width=70 bgcolor=buttonface>" + name + L"</td><td width=130 bgcolor=window>" + value +
               L"</td></tr>";
    };
    // Eight upper-case digits with leading zeros, the form expected for handles and styles.
    auto hex = [](LONG value) {
        CString text;
        text.Format(L"0x%08X", static_cast<unsigned>(value));
        return std::wstring(text);
    };
    wchar_t ownerClass[128] = {};
    GetClassNameW(m_owner, ownerClass, 128);
    RECT r;
    GetWindowRect(titled, &r);
    // The title's "<" appears as "?", so it cannot start a tag in the description. The text is cut
    // to 21 characters and " ..." is added, 25 in all.
    const std::wstring expected =
        L"<table><tr><td><font color=darkblue>Window</font><table border=1>" + row(L"Class name", L"Static") +
        row(L"Title", L"?b>A title much too l ...") + row(L"Handle", hex(HandleToLong(titled))) +
        row(L"Control ID", L"77") + row(L"Styles", hex(GetWindowLongW(titled, GWL_STYLE))) +
        row(L"RECT", L"(" + std::to_wstring(r.left) + L", " + std::to_wstring(r.top) + L")-(" +
                         std::to_wstring(r.right) + L", " + std::to_wstring(r.bottom) + L")") +
        row(L"Width", L"80") + row(L"Height", L"30") + row(L"Has Tooltip", L"No") +
        L"</table></td><td><font color=darkblue>Window Owner</font><table border=1>" + row(L"Class name", ownerClass) +
        row(L"Title", L"tip owner") + row(L"Handle", hex(HandleToLong(m_owner))) +
        L"</table><br><font color=darkblue>Mouse Cursor</font><table border=1>" + row(L"X", L"25") + row(L"Y", L"110") +
        L"</table></td></tr></table>";
    EXPECT_EQ(std::wstring(m_tip.DescribeWindowHtml(POINT{25, 110})), expected);

    // Over a tool; beside every window no owner.
    const std::wstring overTool(m_tip.DescribeWindowHtml(POINT{30, 30}));
    // Points passed here are relative to the owner, so (30, 30) lies in the first tool and (1000,
    // 1000) outside every window of the test.
    EXPECT_NE(overTool.find(row(L"Has Tooltip", L"Yes")), std::wstring::npos);
    const std::wstring outside(m_tip.DescribeWindowHtml(POINT{1000, 1000}));
    EXPECT_NE(outside.find(row(L"Class name", L"N/A") + row(L"Title", L"N/A") + row(L"Handle", L"0x00000000")),
              std::wstring::npos);

    // In the debug mode every move asks for that description, shown by the tip window itself.
    m_tip.SetDebugInfo(TRUE);
    Move(m_inOne);
    m_tip.Advance(500);
    ASSERT_EQ(m_tip.shown.size(), 1u);
    EXPECT_EQ(m_tip.ShownToolWindow(), m_tip.m_hWnd);
    // The cursor is a screen point, so the owner's origin of (100, 100) is subtracted to get the
    // point the description was made for.
    EXPECT_EQ(m_tip.ShownTool().m_text, m_tip.DescribeWindowHtml(POINT{m_inOne.x - 100, m_inOne.y - 100}));
    DestroyWindow(titled);
}

TEST(ToolTipTools, ToolbarButtonsAreToolsWithTheSecondLineOfTheirString)
{
    // The toolbar must be on screen: the button is found under the point.
    Host& host = TestHost();
    ClockedTip tip;
    ASSERT_TRUE(tip.Create(&host, TRUE));
    const HWND toolbar =
        CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NODIVIDER | TBSTYLE_FLAT,
                        0, 0, 200, 30, host, nullptr, nullptr, nullptr);
    ASSERT_NE(toolbar, nullptr);
    // The toolbar needs the structure's size before any buttons are added, because it uses it to
    // tell which version of TBBUTTON the caller has.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[2] = {};
    buttons[0] = TBBUTTON{I_IMAGENONE, ID_CMD_OPEN, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
    buttons[1] = TBBUTTON{I_IMAGENONE, ID_CMD_SAVEAS, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
    ASSERT_TRUE(SendMessageW(toolbar, TB_ADDBUTTONS, 2, reinterpret_cast<LPARAM>(buttons)));
    RECT open = {}, saveAs = {};
    // Button rectangles are in the toolbar's client coordinates; `onScreen` turns their centres
    // into the screen points that a message carries.
    SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&open));
    SendMessageW(toolbar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&saveAs));
    // Lets pending messages, painting among them, be handled before buttons are looked up under a
    // point.
    testsupport::PumpPending();
    auto onScreen = [&](const RECT& r) {
        POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(toolbar, &p);
        return p;
    };
    auto move = [&](POINT p) {
        tip.cursor = p;
        MSG msg = {toolbar, WM_MOUSEMOVE, 0, 0, 0, p};
        tip.RelayEvent(&msg);
    };

    move(onScreen(open));
    tip.Advance(500);
    EXPECT_TRUE(tip.shown.empty()) << "a toolbar the tip does not know has no tools";

    tip.AddToolbar(toolbar);
    // One pixel further on, because a move to the same point would not count and the newly added
    // toolbar would not be looked at.
    move(POINT{onScreen(open).x + 1, onScreen(open).y});
    tip.Advance(500);
    ASSERT_EQ(tip.shown.size(), 1u);
    EXPECT_EQ(tip.ShownToolWindow(), toolbar);
    EXPECT_EQ(tip.ShownTool().m_id, static_cast<UINT>(ID_CMD_OPEN));
    EXPECT_EQ(tip.ShownTool().m_text, L"Open");
    // The tool's rectangle is the button's own, which is what makes the neighbouring button a
    // different tool although both share one window.
    EXPECT_TRUE(EqualRect(&tip.ShownTool().m_rect, &open));

    // Another button is another tool; one without a string shows nothing.
    move(onScreen(saveAs));
    // The open tip goes as soon as the cursor reaches the other button, even though that button
    // has no text to show in its place.
    EXPECT_FALSE(tip.visible);
    tip.Advance(1000);
    EXPECT_EQ(tip.shown.size(), 1u);
    tip.RemoveAllTools();
    tip.DestroyWindow();
    DestroyWindow(toolbar);
}
