// The drop targets driven through IDropTarget with our own data objects, the
// tree's in-window drag and auto-scrolling, and what a drag start renders,
// read back by the shell's own readers.
#include <gtest/gtest.h>

#include "shellctl/ClipboardData.h"
#include "shellctl/DragDropTree.h"
#include "shellctl/ShellPidl.h"
#include "shellctl/tests/DataReading.h"
#include "shellctl/tests/ShellFixture.h"
#include "shellctl/tests/TestHost.h"

#include <cstring>

namespace {

// What the holder of the controls saw in one drag message, copied while it is handled so that a
// test can check it after the drag is over.
struct Seen {
    UINT message;
    DWORD keyState;
    LPARAM item;
    int item2;
    DROPEFFECT effect;
    bool hasData;
};

// Answers the drag messages as a holder of the controls would: Shift moves,
// anything else copies.
struct Recorder {
    std::vector<Seen> seen;
    // Zero says that nobody renders the item, and the tree then drags it within itself. A non-zero
    // set of effects leads to an OLE drag instead.
    LRESULT beginDragAnswer = 0;
    std::function<void(COleDataSource*)> render;

    void Install(TestHost& host)
    {
        host.m_onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_UI_BEGINDRAG) {
                seen.push_back({message, 0, 0, -1, 0, false});
                if (render)
                    render(reinterpret_cast<COleDataSource*>(lParam));
                return beginDragAnswer;
            }
            // Drop and leave are recorded too, so their numbers must lie between enter and over
            // for this range test to let them through.
            if (message < WM_UI_DRAGENTER || message > WM_UI_DRAGOVER)
                return 0;
            auto* info = reinterpret_cast<CDD_OleDropTargetInfo*>(wParam);
            // Drop and leave keep the effect the target filled in, which lets the tests see what
            // was carried over from the last drag-over. The record is made after the answer, so it
            // shows the effect the target gets back.
            if (message == WM_UI_DRAGOVER || message == WM_UI_DRAGENTER)
                info->SetDropEffect((info->GetKeyState() & MK_SHIFT) != 0 ? DROPEFFECT_MOVE : DROPEFFECT_COPY);
            seen.push_back({message, info->GetKeyState(), info->GetItem(), info->GetItem2(), info->GetDropEffect(),
                            info->GetDataObject() != nullptr});
            return 1;
        };
    }
    std::vector<UINT> Messages() const
    {
        std::vector<UINT> m;
        for (const auto& s : seen)
            m.push_back(s.message);
        return m;
    }
};

class TreeProbe : public CUIDragDropTree {
public:
    std::vector<UINT> m_scrolls;
    // Puts the tree into the state of an in-window drag without a mouse, a capture or a begin-drag
    // message, so that a test can choose any pair of items.
    void SetInternal(HTREEITEM drag, HTREEITEM drop)
    {
        m_internalDrag = TRUE;
        m_dragItem = drag;
        m_dropItem = drop;
    }
    // Lets StartAutoScroll set up what the ticks need, then stops the real timer so that no tick
    // arrives but those the test makes. Clearing m_timer keeps the member in step with the killed
    // timer.
    void SetZone()
    {
        StartAutoScroll();
        KillTimer(kScrollTimer);  // the test ticks by hand
        m_timer = 0;
    }

protected:
    // Notes the scroll code from the low word and passes the message on, so the tree still
    // scrolls.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_VSCROLL)
            m_scrolls.push_back(LOWORD(wParam));
        return CUIDragDropTree::WindowProc(message, wParam, lParam);
    }
};

struct TreeUnderTest {
    TreeProbe tree;
    HTREEITEM root, a, a1, a2, b, c;
    // Builds Root over A, B and C, with A1 and A2 under A. The extra rows go under Root and make
    // the tree taller than its window.
    explicit TreeUnderTest(TestHost& host, int extra = 0)
    {
        EXPECT_TRUE(tree.Create(
            WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
            CRect(10, 10, 230, 210), &host, 2001));
        root = tree.InsertItem(L"Root");
        a = tree.InsertItem(L"A", root);
        a1 = tree.InsertItem(L"A1", a);
        a2 = tree.InsertItem(L"A2", a);
        b = tree.InsertItem(L"B", root);
        c = tree.InsertItem(L"C", root);
        for (int i = 0; i < extra; ++i)
            tree.InsertItem((L"Item " + std::to_wstring(i)).c_str(), root);
        // Expanded, because GetItemRect has no rectangle for an item in a closed branch and the
        // tests aim at such items.
        tree.Expand(root, TVE_EXPAND);
        tree.Expand(a, TVE_EXPAND);
        // As in use, the tree has a selection: Wine's tree keeps a drop
        // highlight that is cleared while nothing is selected.
        tree.SelectItem(a2);
        testsupport::PumpPending();
    }
    // IDropTarget takes screen coordinates, so the centre of the item's text is converted from the
    // tree's client area. The item has to be visible.
    POINTL ScreenPointOf(HTREEITEM item)
    {
        CRect r;
        tree.GetItemRect(item, &r, TRUE);
        CPoint p = r.CenterPoint();
        tree.ClientToScreen(&p);
        return POINTL{p.x, p.y};
    }
};

// The source owns the memory block and the returned interface is its own, so it must outlive the
// pointer. An empty string still allocates one byte, since a moveable block of size zero cannot be
// locked.
IDataObject* NewDataWith(COleDataSource& source, CLIPFORMAT format, const std::string& bytes)
{
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, bytes.size() == 0 ? 1 : bytes.size());
    std::memcpy(GlobalLock(global), bytes.data(), bytes.size());
    GlobalUnlock(global);
    source.CacheGlobalData(format, global);
    return source.GetInterface();
}

std::string ImageBlock(INT32 viewType, const RECT& label, const RECT& icon, POINT start)
{
    // 48 bytes in all: twelve 32-bit values, first the view type and a 1, then the label
    // rectangle, the icon rectangle and the hot spot. Both rectangles are in left, top, right,
    // bottom order.
    std::string block(8 + 40, '\0');
    INT32 values[2 + 10] = {viewType,  1,        label.left, label.top,   label.right, label.bottom,
                            icon.left, icon.top, icon.right, icon.bottom, start.x,     start.y};
    std::memcpy(&block[0], values, sizeof values);
    return block;
}

}  // namespace

TEST(DragDrop, TreeTargetSendsTheMessagesInOrder)
{
    TestHost& host = SharedHost();
    Recorder rec;
    rec.Install(host);
    TreeUnderTest t(host);
    IDropTarget* target = t.tree.GetDropTarget().GetInterface();
    ASSERT_EQ(t.tree.GetDropTarget().GetRegisteredWindow(), &t.tree) << "created trees register their target";
    COleDataSource source;
    IDataObject* data = NewDataWith(source, CF_HDROP, std::string(24, '\0'));

    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->DragEnter(data, MK_LBUTTON, t.ScreenPointOf(t.b), &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_TRUE(t.tree.IsOleDragging());
    // The effect is both input and output: it goes in as what the source allows and comes back as
    // the answer. 7 allows copy, move and link again, where the previous answer would have left
    // copy alone.
    effect = 7;
    ASSERT_EQ(target->DragOver(MK_LBUTTON, t.ScreenPointOf(t.b), &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(t.tree.GetDropHilightItem(), t.b);
    effect = 7;
    target->DragOver(MK_LBUTTON | MK_SHIFT, t.ScreenPointOf(t.c), &effect);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    EXPECT_EQ(t.tree.GetDropHilightItem(), t.c);
    effect = 7;
    // The button is already up when a drop arrives, so MK_SHIFT comes alone here; the check on
    // keyState below expects the left button from the earlier drag-over to be reported with it.
    ASSERT_EQ(target->Drop(data, MK_SHIFT, t.ScreenPointOf(t.c), &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    EXPECT_EQ(t.tree.GetDropHilightItem(), nullptr);
    EXPECT_FALSE(t.tree.IsOleDragging());

    EXPECT_EQ(rec.Messages(), (std::vector<UINT>{WM_UI_DRAGENTER, WM_UI_DRAGOVER, WM_UI_DRAGOVER, WM_UI_DROP}));
    ASSERT_EQ(rec.seen.size(), 4u);
    EXPECT_EQ(rec.seen[1].item, reinterpret_cast<LPARAM>(t.b));
    EXPECT_EQ(rec.seen[1].effect, DROPEFFECT_COPY);
    EXPECT_EQ(rec.seen[2].item, reinterpret_cast<LPARAM>(t.c));
    const Seen& drop = rec.seen[3];
    EXPECT_EQ(drop.item, reinterpret_cast<LPARAM>(t.c));
    EXPECT_EQ(drop.effect, DROPEFFECT_MOVE);
    EXPECT_EQ(drop.keyState, static_cast<DWORD>(MK_SHIFT | MK_LBUTTON)) << "the last drag-over's keys and the buttons";
    EXPECT_TRUE(drop.hasData);

    // Away from every item nothing is asked; leaving tells the holder.
    rec.seen.clear();
    effect = 7;
    target->DragEnter(data, MK_LBUTTON, t.ScreenPointOf(t.b), &effect);
    CRect client;
    t.tree.GetClientRect(&client);
    CPoint empty(client.right - 5, client.bottom - 5);
    t.tree.ClientToScreen(&empty);
    effect = 7;
    target->DragOver(MK_LBUTTON, POINTL{empty.x, empty.y}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    effect = 7;
    target->DragOver(MK_LBUTTON, t.ScreenPointOf(t.a), &effect);
    target->DragLeave();
    // The drag-over above the empty spot is missing from the list; the one over A follows the
    // enter directly, and the leave clears the highlight as a drop does.
    EXPECT_EQ(rec.Messages(), (std::vector<UINT>{WM_UI_DRAGENTER, WM_UI_DRAGOVER, WM_UI_DRAGLEAVE}));
    EXPECT_EQ(t.tree.GetDropHilightItem(), nullptr);
    EXPECT_FALSE(t.tree.IsOleDragging());
}

TEST(DragDrop, OutlineOfDraggedRows)
{
    TestHost& host = SharedHost();
    Recorder rec;
    rec.Install(host);
    TreeUnderTest t(host);
    IDropTarget* target = t.tree.GetDropTarget().GetInterface();
    const CLIPFORMAT format = t.tree.GetDropTarget().GetImageFormat();
    EXPECT_EQ(format, shelltest::Registered(L"APP_CF_DD_LISTCTRL_IMAGE"));

    // A view type the lists do not have refuses the drag.
    COleDataSource refused;
    // The Recorder would answer copy, so an effect of none must come from the target itself.
    // Afterwards either silence or a lone leave message is accepted; an enter or over would mean
    // the holder had been asked.
    IDataObject* bad = NewDataWith(refused, format, ImageBlock(7, {0, 0, 40, 16}, {0, 0, 16, 16}, {5, 5}));
    DWORD effect = 7;
    target->DragEnter(bad, MK_LBUTTON, t.ScreenPointOf(t.b), &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    effect = 7;
    target->DragOver(MK_LBUTTON, t.ScreenPointOf(t.b), &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    target->DragLeave();
    EXPECT_TRUE(rec.seen.empty() || rec.Messages() == std::vector<UINT>{WM_UI_DRAGLEAVE});

    // A list row's outline follows the pointer and goes with the drop.
    rec.seen.clear();
    COleDataSource good;
    IDataObject* data = NewDataWith(good, format, ImageBlock(1, {20, 0, 120, 16}, {0, 0, 100, 16}, {10, 8}));
    effect = 7;
    target->DragEnter(data, MK_LBUTTON, t.ScreenPointOf(t.b), &effect);
    ASSERT_NE(t.tree.GetDropTarget().GetImage(), nullptr);
    EXPECT_EQ(t.tree.GetDropTarget().GetImage()->m_viewType, 1);
    CPoint at(60, 100);
    CPoint screen = at;
    t.tree.ClientToScreen(&screen);
    auto pixel = [&](int x, int y) {
        HDC dc = GetDC(t.tree.m_hWnd);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(t.tree.m_hWnd, dc);
        return c;
    };
    // The outline's top-left corner: the icon rectangle moved by (point - hot spot).
    const int cornerX = at.x - 10, cornerY = at.y - 8;
    // With the pointer at (60, 100) and the hot spot at (10, 8) the corner lies at (50, 92),
    // because the icon rectangle starts at (0, 0). The pixel must be read before the drag-over
    // draws there.
    const COLORREF before = pixel(cornerX, cornerY);
    effect = 7;
    target->DragOver(MK_LBUTTON, POINTL{screen.x, screen.y}, &effect);
    EXPECT_EQ(t.tree.GetDropTarget().GetDrawnAt(), at);
    EXPECT_NE(pixel(cornerX, cornerY), before) << "the outline inverts what is under it";
    effect = 7;
    target->Drop(data, 0, POINTL{screen.x, screen.y}, &effect);
    EXPECT_EQ(t.tree.GetDropTarget().GetDrawnAt(), CPoint(-32000, -32000));
    EXPECT_EQ(t.tree.GetDropTarget().GetImage(), nullptr);
    EXPECT_EQ(pixel(cornerX, cornerY), before) << "drawn once more, the outline is gone";
}

TEST(DragDrop, ListTargetReportsTheRowUnderThePointer)
{
    TestHost& host = SharedHost();
    Recorder rec;
    rec.Install(host);
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(240, 10, 460, 210), &host, 2002));
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 150);
    for (int i = 0; i < 3; ++i)
        list.InsertItem(i, (L"Row " + std::to_wstring(i)).c_str());
    CListDropTarget dropTarget;
    // Unlike the tree, which registers its target when created, the list needs an explicit
    // Register, and Revoke comes before the window is destroyed.
    ASSERT_TRUE(dropTarget.Register(&list));
    CRect row;
    list.GetItemRect(1, &row, LVIR_LABEL);
    CPoint p = row.CenterPoint();
    list.ClientToScreen(&p);
    const POINTL pt{p.x, p.y};

    COleDataSource source;
    IDataObject* data = NewDataWith(source, CF_HDROP, std::string(24, '\0'));
    IDropTarget* target = dropTarget.GetInterface();
    DWORD effect = 7;
    target->DragEnter(data, MK_RBUTTON | MK_CONTROL, pt, &effect);
    effect = 7;
    target->DragOver(MK_RBUTTON | MK_SHIFT, pt, &effect);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    effect = 7;
    // No keys are passed, yet the drop reports a move: the Shift of the last drag-over decided it.
    target->Drop(data, 0, pt, &effect);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    ASSERT_EQ(rec.Messages(), (std::vector<UINT>{WM_UI_DRAGENTER, WM_UI_DRAGOVER, WM_UI_DROP}));
    EXPECT_EQ(rec.seen[0].keyState, static_cast<DWORD>(MK_RBUTTON | MK_CONTROL));
    EXPECT_EQ(rec.seen[1].item2, 1);
    EXPECT_EQ(rec.seen[2].item, 1);
    EXPECT_EQ(rec.seen[2].effect, DROPEFFECT_MOVE);
    dropTarget.Revoke();
    list.DestroyWindow();
}

TEST(DragDrop, InWindowDragDropsOnlyWhereItMeansSomething)
{
    TestHost& host = SharedHost();
    Recorder rec;
    rec.Install(host);
    TreeUnderTest t(host);

    // The root is never dragged.
    NMTREEVIEWW notify = {};
    notify.hdr.hwndFrom = t.tree.m_hWnd;
    notify.hdr.code = TVN_BEGINDRAGW;
    notify.itemNew.hItem = t.root;
    LRESULT result = 0;
    // The handler is called directly with a hand-made notification, so no mouse is needed. For the
    // root it returns before asking the holder, as the empty record shows.
    t.tree.OnBeginDrag(&notify.hdr, &result);
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_FALSE(t.tree.IsInternalDragging());

    // Nobody renders the item: the tree drags it within itself.
    CRect r;
    t.tree.GetItemRect(t.a1, &r, TRUE);
    notify.itemNew.hItem = t.a1;
    notify.ptDrag = r.CenterPoint();
    // The Recorder's answer of 0 leaves the drag to the tree, which takes the mouse capture to
    // follow the pointer; cancelling gives the capture back.
    t.tree.OnBeginDrag(&notify.hdr, &result);
    EXPECT_EQ(rec.Messages(), std::vector<UINT>{WM_UI_BEGINDRAG});
    EXPECT_TRUE(t.tree.IsInternalDragging());
    EXPECT_EQ(t.tree.GetDraggedItem(), t.a1);
    EXPECT_EQ(GetCapture(), t.tree.m_hWnd);
    t.tree.CancelInternalDrag();
    EXPECT_FALSE(t.tree.IsInternalDragging());
    EXPECT_NE(GetCapture(), t.tree.m_hWnd);

    const struct {
        HTREEITEM drag, drop;
        BOOL move;
        bool drops;
    } cases[] = {
        {t.a1, t.a, TRUE, false},  // onto its own parent
        {t.a, t.a1, TRUE, false},  // onto its own child
        {t.a, t.a, TRUE, false},   // onto itself
        {t.a1, t.b, TRUE, true},  {t.a, t.c, FALSE, true},
    };
    // Ending the drag resets the tree's drag state in each case. A refused pair sends nothing,
    // since a drop onto the item itself, its parent or its child would change nothing or put a
    // branch inside itself. An accepted one sends a single WM_UI_DROP with no data object, which
    // tells the holder that the item came from this tree.
    for (const auto& c : cases) {
        rec.seen.clear();
        t.tree.SetInternal(c.drag, c.drop);
        t.tree.EndInternalDrag(c.move);
        EXPECT_FALSE(t.tree.IsInternalDragging());
        if (!c.drops) {
            EXPECT_TRUE(rec.seen.empty());
            continue;
        }
        ASSERT_EQ(rec.Messages(), std::vector<UINT>{WM_UI_DROP});
        EXPECT_EQ(rec.seen[0].item, reinterpret_cast<LPARAM>(c.drop));
        EXPECT_EQ(rec.seen[0].effect, c.move ? DROPEFFECT_MOVE : DROPEFFECT_COPY);
        EXPECT_FALSE(rec.seen[0].hasData);
    }

    // Copying a branch keeps its children under the copy.
    ASSERT_TRUE(t.tree.CopyItemTree(t.a, t.c));
    // A1 is still the first child of A, and so of its copy, although the table above ended a move
    // of A1 onto B: the tree reports the drop and leaves moving the item to the holder that
    // answered it.
    HTREEITEM copy = t.tree.GetChildItem(t.c);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(t.tree.GetItemText(copy), L"A");
    HTREEITEM child = t.tree.GetChildItem(copy);
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(t.tree.GetItemText(child), L"A1");
    EXPECT_STREQ(t.tree.GetItemText(t.tree.GetNextSiblingItem(child)), L"A2");
}

TEST(DragDrop, AutoScrollNearTheEdges)
{
    TreeUnderTest t(SharedHost(), 40);
    CRect client;
    t.tree.GetClientRect(&client);
    t.tree.ClientToScreen(&client);
    const int arrow = GetSystemMetrics(SM_CYHSCROLL);
    // Makes a number of ticks at one height and returns the scroll codes sent meanwhile. The y is
    // a screen coordinate, as the client rectangle was converted above.
    auto ticks = [&](int y, int count) {
        t.tree.m_scrolls.clear();
        for (int i = 0; i < count; ++i)
            t.tree.AutoScrollTick(CPoint(client.left + 20, y));
        return t.tree.m_scrolls;
    };

    // No drop item is set, so the one found after scrolling up was put there by the ticks.
    t.tree.SetInternal(t.a1, nullptr);
    t.tree.SetZone();
    EXPECT_TRUE(ticks(client.top + 50, 3).empty()) << "inside the window nothing scrolls";
    // Just past the edge an in-window drag scrolls slowly, 2 lines in 6 ticks; more than a scroll
    // arrow's height beyond it, each tick scrolls a line.
    EXPECT_EQ(ticks(client.bottom + 1, 6), (std::vector<UINT>{SB_LINEDOWN, SB_LINEDOWN})) << "every third tick";
    EXPECT_EQ(ticks(client.bottom + arrow + 5, 3), (std::vector<UINT>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN}));
    EXPECT_EQ(ticks(client.top - arrow - 5, 2), (std::vector<UINT>{SB_LINEUP, SB_LINEUP}));
    EXPECT_NE(t.tree.GetDropTargetItem(), nullptr) << "the first visible item is the drop target";
    EXPECT_EQ(t.tree.GetDropTargetItem(), t.tree.GetFirstVisibleItem());
    // With the in-window drag over, the same ticks take the OLE path, whose scroll zones lie
    // inside the window: 10 pixels above the bottom edge already scrolls.
    t.tree.CancelInternalDrag();

    // An OLE drag scrolls within the window's own edges, every tick.
    t.tree.SetZone();
    EXPECT_EQ(ticks(client.bottom - 10, 2), (std::vector<UINT>{SB_LINEDOWN, SB_LINEDOWN}));
    EXPECT_EQ(ticks(client.top + 5, 1), std::vector<UINT>{SB_LINEUP});
    EXPECT_TRUE(ticks(client.top + 50, 2).empty());
    t.tree.StopAutoScroll();
}

namespace {

std::vector<std::wstring> g_dragHDrop, g_dragIdList, g_dragShellHDrop;
std::string g_dragText;

// Takes the place of the real drag loop, which would wait for the mouse. The formats are read
// here, during the call, because the tree empties its source afterwards. The returned copy effect
// plays a drop that was accepted.
DROPEFFECT RecordingDoDragDrop(COleDataSource* source, DROPEFFECT allowed, LPCRECT)
{
    IDataObject* data = source->GetInterface();
    g_dragHDrop = shelltest::PathsOfHDrop(data);
    g_dragIdList = shelltest::PathsOfIdList(data);
    g_dragText = shelltest::ReadFormat(data, CF_TEXT);
    return allowed & DROPEFFECT_COPY;
}

}  // namespace

TEST(DragDrop, DragStartRendersWhatTheShellReads)
{
    const auto& f = shelltest::TestFolder();
    TestHost& host = SharedHost();
    Recorder rec;
    rec.Install(host);
    TreeUnderTest t(host);
    CShellPidl shell;
    LPITEMIDLIST folder = nullptr, plain = nullptr, wide = nullptr;
    ASSERT_EQ(shell.ParsePath(f.path.c_str(), &folder, nullptr), S_OK);
    ASSERT_EQ(shell.ParsePath(f.plain.c_str(), &plain, nullptr), S_OK);
    ASSERT_EQ(shell.ParsePath(f.wide.c_str(), &wide, nullptr), S_OK);
    LPITEMIDLIST plainChild = shell.CopyLastItem(plain), wideChild = shell.CopyLastItem(wide);

    rec.beginDragAnswer = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // Called by the Recorder with the tree's own source. The item lists start with the folder, and
    // its children follow relative to it. The rendering objects are gone when the callback
    // returns, so the source must hold bytes of its own by then.
    rec.render = [&](COleDataSource* source) {
        CCF_String text((f.plain + L"\r\n").c_str());
        CWDClipboardData::Instance().RenderFormat(source, &text, CWDClipboardData::Text);
        CCF_HDROP drop;
        drop.AddPath(f.plain.c_str());
        drop.AddPath(f.wide.c_str());
        CWDClipboardData::Instance().RenderFormat(source, &drop, CWDClipboardData::HDrop);
        CCF_ShellIDList lists;
        lists.AddPidl(folder);
        lists.AddPidl(plainChild);
        lists.AddPidl(wideChild);
        CWDClipboardData::Instance().RenderFormat(source, &lists, CWDClipboardData::ShellIdList);
    };
    auto saved = CUIDragDropTree::s_doDragDrop;
    CUIDragDropTree::s_doDragDrop = &RecordingDoDragDrop;
    NMTREEVIEWW notify = {};
    notify.hdr.hwndFrom = t.tree.m_hWnd;
    notify.hdr.code = TVN_BEGINDRAGW;
    notify.itemNew.hItem = t.b;
    LRESULT result = 0;
    t.tree.OnBeginDrag(&notify.hdr, &result);
    CUIDragDropTree::s_doDragDrop = saved;
    EXPECT_FALSE(t.tree.IsInternalDragging());

    const std::vector<std::wstring> expected = {f.plain, f.wide};
    // These paths were written as given and must match exactly; those below went through the
    // shell's item lists and are compared without regard to case.
    EXPECT_EQ(g_dragHDrop, expected);
    ASSERT_EQ(g_dragIdList.size(), 2u);
    EXPECT_EQ(lstrcmpiW(g_dragIdList[0].c_str(), f.plain.c_str()), 0);
    EXPECT_EQ(lstrcmpiW(g_dragIdList[1].c_str(), f.wide.c_str()), 0);
    // Copies character by character, which equals the ANSI text as long as the path is plain
    // ASCII.
    const std::string ansiPlain(f.plain.begin(), f.plain.end());
    EXPECT_EQ(g_dragText, ansiPlain + "\r\n" + std::string(1, '\0'));
    // The source is emptied after the drag.
    EXPECT_TRUE(shelltest::ReadFormat(t.tree.GetDataSource().GetInterface(), CF_HDROP).empty());

    // The shell's own data object for the same items names the same paths.
    LPSHELLFOLDER parent = shell.BindToFolder(folder);
    ASSERT_NE(parent, nullptr);
    LPCITEMIDLIST children[] = {plainChild, wideChild};
    IDataObject* shellData = nullptr;
    ASSERT_EQ(
        parent->GetUIObjectOf(nullptr, 2, children, IID_IDataObject, nullptr, reinterpret_cast<void**>(&shellData)),
        S_OK);
    const auto shellIds = shelltest::PathsOfIdList(shellData);
    ASSERT_EQ(shellIds.size(), 2u);
    EXPECT_EQ(lstrcmpiW(shellIds[0].c_str(), f.plain.c_str()), 0);
    EXPECT_EQ(lstrcmpiW(shellIds[1].c_str(), f.wide.c_str()), 0);
    const auto shellDrop = shelltest::PathsOfHDrop(shellData);
    // CF_HDROP from the shell's own object is compared if it is offered; the item lists above are
    // required.
    if (!shellDrop.empty()) {
        EXPECT_EQ(shellDrop, expected);
    }
    shellData->Release();
    parent->Release();
    for (LPITEMIDLIST p : {folder, plain, wide, plainChild, wideChild})
        shell.Free(p);
}
