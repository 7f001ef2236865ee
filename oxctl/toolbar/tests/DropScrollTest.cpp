// Scrolling a window while something is dragged over the edge of it: the
// zone and the scroll code, the effect the keys ask for, and a window that
// asks for scrolling getting its scroll messages paced by the drop target.
#include "oxctl/toolbar/OXSHBDropTarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DropScroll, TheZoneIsTheClientEdgeAndOnlyScrollableWaysCount)
{
    const CRect client(0, 0, 200, 100);
    const int inset = 11;
    struct Case {
        CPoint point;
        bool horizontal, vertical;
        UINT code;
    } cases[] = {
        {{100, 50}, true, true, 0xFFFF},                                    // the middle
        {{100, 5}, true, true, 0xFF00},                                     // top edge: line up
        {{100, 95}, true, true, 0xFF01},                                    // bottom edge: line down
        {{5, 50}, true, true, 0x00FF},                                      // left edge: line left
        {{195, 50}, true, true, 0x01FF},                                    // right edge: line right
        {{5, 95}, true, true, 0x0001},                                      // a corner: both ways
        {{100, 5}, true, false, 0xFFFF},                                    // cannot scroll that way
        {{5, 50}, false, true, 0xFFFF},   {{100, 10}, true, true, 0xFF00},  // the last pixel of the zone
        {{100, 11}, true, true, 0xFFFF},                                    // the first inside it
        {{100, 100}, true, true, 0xFFFF},                                   // outside the client area
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.code, OXDragScrollCode(client, inset, c.point, c.horizontal, c.vertical)) << i;
    }
    EXPECT_EQ(DROPEFFECT_SCROLL, OXDragScrollEffect(0));
    EXPECT_EQ(DROPEFFECT_SCROLL | DROPEFFECT_COPY, OXDragScrollEffect(MK_CONTROL));
    EXPECT_EQ(DROPEFFECT_SCROLL | DROPEFFECT_MOVE, OXDragScrollEffect(MK_SHIFT));
    EXPECT_EQ(DROPEFFECT_SCROLL | DROPEFFECT_MOVE, OXDragScrollEffect(MK_ALT));
    EXPECT_EQ(DROPEFFECT_SCROLL | DROPEFFECT_LINK, OXDragScrollEffect(MK_CONTROL | MK_SHIFT));
}

// A scrollable window that answers the scroll question as told and records
// what the drop target sends it.
class ScrollWnd : public CWnd {
public:
    LRESULT m_answer = 0;
    BOOL m_bHandles = TRUE;
    std::vector<UINT> m_events;  // messages, and WM_VSCROLL / WM_HSCROLL codes after them

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_OLEDROP_DRAGSCROLL:
            if (!m_bHandles)
                return 0;
            reinterpret_cast<OleDropTargetInfo*>(lParam)->lResult = m_answer;
            return 1;
        case WM_OLEDROP_DRAGENTER:
        case WM_OLEDROP_DRAGLEAVE: m_events.push_back(message); return 1;
        case WM_VSCROLL:
        case WM_HSCROLL:
            m_events.push_back(message);
            m_events.push_back(LOWORD(wParam));
            return 0;
        default: return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

TEST(DropScroll, AWindowAskingForItScrollsAfterTheDelayAndGetsTheFeedbackBackOutsideTheZone)
{
    ScrollWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"Drag scroll", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 50, 50, 300,
                             200, nullptr, nullptr));
    SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_PAGE, 0, 100, 20, 0, 0};
    wnd.SetScrollInfo(SB_VERT, &si);
    wnd.SetScrollInfo(SB_HORZ, &si);
    CRect client;
    wnd.GetClientRect(client);
    const CPoint top(client.CenterPoint().x, 2), middle = client.CenterPoint(), left(2, middle.y);
    COXSHBDropTarget target;

    // A window that does not answer, or answers anything but "scroll",
    // never scrolls and gets its answer back.
    wnd.m_bHandles = FALSE;
    EXPECT_EQ(DROPEFFECT_NONE, target.OnDragScroll(&wnd, 0, top));
    wnd.m_bHandles = TRUE;
    wnd.m_answer = DROPEFFECT_COPY;
    EXPECT_EQ(DROPEFFECT_COPY, target.OnDragScroll(&wnd, 0, top));
    EXPECT_TRUE(wnd.m_events.empty());

    wnd.m_answer = static_cast<LRESULT>(DROPEFFECT_SCROLL);
    // Entering the zone: the drop feedback goes, the delay starts.
    EXPECT_EQ(DROPEFFECT_SCROLL | DROPEFFECT_COPY, target.OnDragScroll(&wnd, MK_CONTROL, top));
    EXPECT_EQ((std::vector<UINT>{WM_OLEDROP_DRAGLEAVE}), wnd.m_events);
    EXPECT_EQ(COleDropTarget::nScrollDelay, target.m_nScrollDelay);
    // Once the delay has passed: a line up, then the shorter interval.
    target.m_dwLastTick -= target.m_nScrollDelay + 1;
    EXPECT_EQ(DROPEFFECT_SCROLL, target.OnDragScroll(&wnd, 0, top));
    EXPECT_EQ((std::vector<UINT>{WM_OLEDROP_DRAGLEAVE, WM_VSCROLL, SB_LINEUP}), wnd.m_events);
    EXPECT_EQ(COleDropTarget::nScrollInterval, target.m_nScrollDelay);
    // Another edge starts the delay again; the left edge scrolls sideways.
    EXPECT_EQ(DROPEFFECT_SCROLL, target.OnDragScroll(&wnd, 0, left));
    EXPECT_EQ(COleDropTarget::nScrollDelay, target.m_nScrollDelay);
    target.m_dwLastTick -= target.m_nScrollDelay + 1;
    target.OnDragScroll(&wnd, 0, left);
    EXPECT_EQ((std::vector<UINT>{WM_OLEDROP_DRAGLEAVE, WM_VSCROLL, SB_LINEUP, WM_HSCROLL, SB_LINELEFT}), wnd.m_events);
    // Back in the middle: the drop feedback returns, nothing scrolls.
    wnd.m_events.clear();
    EXPECT_EQ(DROPEFFECT_NONE, target.OnDragScroll(&wnd, 0, middle));
    EXPECT_EQ((std::vector<UINT>{WM_OLEDROP_DRAGENTER}), wnd.m_events);
    EXPECT_EQ(0xFFFFu, target.m_nTimerID);

    // Nothing to scroll: the edge is no zone.
    wnd.m_events.clear();
    si.nMax = 0;
    wnd.SetScrollInfo(SB_VERT, &si);
    wnd.SetScrollInfo(SB_HORZ, &si);
    EXPECT_EQ(DROPEFFECT_NONE, target.OnDragScroll(&wnd, 0, top));
    EXPECT_TRUE(wnd.m_events.empty());
    wnd.DestroyWindow();
}

}  // namespace
