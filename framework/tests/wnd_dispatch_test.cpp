// Message maps: dispatch order, base maps, template classes without a map,
// message cracking, command routing and command UI.
#include "framework/tests/wnd_probe.h"

using wndtest::EventLog;

namespace {

// The four probe numbers lie below WM_USER + 10, the range that the overrides log, so ordinary
// window messages stay out of the expected event lists.
const UINT WM_PROBE_1 = WM_USER + 1;
const UINT WM_PROBE_2 = WM_USER + 2;
const UINT WM_PROBE_3 = WM_USER + 3;
const UINT WM_PROBE_4 = WM_USER + 4;

// Its handlers return 11 and 22, values that tell which map answered even without looking at the
// log.
class BaseProbe : public CWnd {
public:
    EventLog* log = nullptr;

protected:
    afx_msg LRESULT OnProbe1(WPARAM, LPARAM)
    {
        log->Add("base 1");
        return 11;
    }
    afx_msg LRESULT OnProbe2(WPARAM, LPARAM)
    {
        log->Add("base 2");
        return 22;
    }
    afx_msg void OnBaseCommand() { log->Add("base command"); }
    afx_msg void OnBaseOnly() { log->Add("base only"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseProbe, CWnd)
    ON_MESSAGE(WM_PROBE_1, &BaseProbe::OnProbe1)
    ON_MESSAGE(WM_PROBE_2, &BaseProbe::OnProbe2)
    ON_COMMAND(2001, &BaseProbe::OnBaseCommand)
    ON_COMMAND(2002, &BaseProbe::OnBaseOnly)
END_MESSAGE_MAP()

class DerivedProbe : public BaseProbe {
protected:
    // Runs ahead of the message map. For WM_PROBE_3 it returns 33 without calling the base, so
    // neither a map nor the default procedure gets to see that message.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER && message < WM_USER + 10)
            log->Add("windowproc");
        if (message == WM_PROBE_3)
            return 33;
        return BaseProbe::WindowProc(message, wParam, lParam);
    }
    // Logs "default" when a probe message has found no entry in the maps, which makes the end of
    // the search visible.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER && message < WM_USER + 10)
            log->Add("default");
        return BaseProbe::DefWindowProc(message, wParam, lParam);
    }
    // Not an override, since the base version isn't virtual. It wins because the derived map is
    // searched first and the search ends at the first match.
    afx_msg LRESULT OnProbe1(WPARAM, LPARAM)
    {
        log->Add("derived 1");
        return 111;
    }
    afx_msg void OnDerivedCommand() { log->Add("derived command"); }
    DECLARE_MESSAGE_MAP()
};

// The second argument names the class whose map is searched next. Through it WM_PROBE_2 and
// command 2002 find their handlers in BaseProbe.
BEGIN_MESSAGE_MAP(DerivedProbe, BaseProbe)
    ON_MESSAGE(WM_PROBE_1, &DerivedProbe::OnProbe1)
    ON_COMMAND(2001, &DerivedProbe::OnDerivedCommand)
END_MESSAGE_MAP()

TEST(MessageMapTest, DispatchRunsWindowProcThenClassMapThenBaseMapThenDefault)
{
    EventLog log;
    DerivedProbe wnd;
    wnd.log = &log;
    ASSERT_TRUE(wndtest::CreateTopLevel(wnd, L"dispatch"));

    struct Case {
        UINT message;
        LRESULT result;
        std::vector<std::string> events;
    } cases[] = {
        {WM_PROBE_1, 111, {"windowproc", "derived 1"}},  // the derived entry hides the base one
        {WM_PROBE_2, 22, {"windowproc", "base 2"}},      // found in the base map
        {WM_PROBE_3, 33, {"windowproc"}},                // WindowProc answered alone
        {WM_PROBE_4, 0, {"windowproc", "default"}},      // nobody: the default procedure
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the list compared below holds the events of one message.
        log.Clear();
        EXPECT_EQ(c.result, wnd.SendMessage(c.message)) << "message " << c.message;
        EXPECT_EQ(c.events, log.Events()) << "message " << c.message;
    }

    // Commands: a derived entry runs alone; a base-only id reaches the base.
    log.Clear();
    wnd.SendMessage(WM_COMMAND, 2001, 0);
    // An accelerator has 1 in the high word: the value sent is 0x000107D2, and the id 2002 is its
    // low word 0x07D2. It must reach the same entry as a menu command, whose high word is 0.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(2002, 1), 0);  // an accelerator
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<std::string>{"derived command", "base only"}), log.Events());
    wnd.DestroyWindow();
}

// A template that works through WindowProc only, as the extended controls do;
// the class derived from it has a map whose base is the template's base.
template <class T>
class WindowProcOnly : public T {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // log belongs to a base that depends on T, so it needs this-> to be looked up there.
        if (message >= WM_USER && message < WM_USER + 10)
            this->log->Add("template");
        return T::WindowProc(message, wParam, lParam);
    }
};

class OverTemplate : public WindowProcOnly<BaseProbe> {
protected:
    afx_msg LRESULT OnProbe3(WPARAM, LPARAM)
    {
        log->Add("over 3");
        return 3;
    }
    DECLARE_MESSAGE_MAP()
};

// Names BaseProbe and passes over the template, which declares no map to chain to. The template
// still takes part, through its virtual WindowProc.
BEGIN_MESSAGE_MAP(OverTemplate, BaseProbe)
    ON_MESSAGE(WM_PROBE_3, &OverTemplate::OnProbe3)
END_MESSAGE_MAP()

TEST(MessageMapTest, ClassOverAMaplessTemplateKeepsItsEntriesAndTheBaseMap)
{
    EventLog log;
    OverTemplate wnd;
    wnd.log = &log;
    ASSERT_TRUE(wndtest::CreateTopLevel(wnd, L"template"));
    EXPECT_EQ(3, wnd.SendMessage(WM_PROBE_3));
    EXPECT_EQ(22, wnd.SendMessage(WM_PROBE_2));
    // Two messages with two events each: the template's WindowProc comes first both times, then
    // the class's own entry, then the one inherited from BaseProbe.
    EXPECT_EQ((std::vector<std::string>{"template", "over 3", "template", "base 2"}), log.Events());
    wnd.DestroyWindow();
}

// Cracking: what each thunk hands to its handler.
class CrackProbe : public CWnd {
public:
    // 999, like 99 and -1 below, is a value that no case in the test expects, so a handler that
    // never ran can't pass by chance.
    CPoint down{999, 999};
    CPoint wheelPoint{999, 999};
    short wheelDelta = 0;
    UINT_PTR timerId = 0;
    UINT narrowTimer = 0;
    UINT ctlColorKind = 99;
    CWnd* ctlColorWnd = nullptr;
    int sizeX = -1, sizeY = -1;
    LRESULT bigResult = 0;
    static UINT registered;

protected:
    afx_msg void OnLButtonDown(UINT, CPoint point) { down = point; }
    afx_msg BOOL OnMouseWheel(UINT, short delta, CPoint point)
    {
        wheelDelta = delta;
        wheelPoint = point;
        return TRUE;
    }
    afx_msg void OnTimer(UINT_PTR id) { timerId = id; }
    afx_msg HBRUSH OnCtlColor(CDC*, CWnd* wnd, UINT kind)
    {
        ctlColorKind = kind;
        ctlColorWnd = wnd;
        // A stock object, which nobody has to delete. The test compares this handle with the
        // message result to see that the thunk returns the brush itself.
        return static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    }
    afx_msg void OnSize(UINT, int cx, int cy)
    {
        sizeX = cx;
        sizeY = cy;
    }
    // Returns dwData unchanged as the BOOL. The test sends 5 and expects 5, so a thunk that turned
    // true values into 1 would be noticed.
    afx_msg BOOL OnCopyData(CWnd*, COPYDATASTRUCT* data) { return static_cast<BOOL>(data->dwData); }
    // Needs 33 bits. Cut to 32 bits on the way back, it would arrive as 0x23456789.
    afx_msg LRESULT OnBig(WPARAM, LPARAM) { return static_cast<LRESULT>(0x123456789LL); }
    afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam + 1); }
    DECLARE_MESSAGE_MAP()
};

// The system hands out this number at run time, so it can't be a compile-time constant. The static
// member gives the map entry and the test the same value.
UINT CrackProbe::registered = ::RegisterWindowMessageW(L"MovaltoFrameworkTestMessage");

BEGIN_MESSAGE_MAP(CrackProbe, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEWHEEL()
    ON_WM_TIMER()
    ON_WM_CTLCOLOR()
    ON_WM_SIZE()
    ON_WM_COPYDATA()
    ON_MESSAGE(WM_APP + 5, &CrackProbe::OnBig)
    ON_REGISTERED_MESSAGE(CrackProbe::registered, &CrackProbe::OnRegistered)
END_MESSAGE_MAP()

// A timer handler declared with the narrow UINT of older code still fits.
class NarrowTimerProbe : public CWnd {
public:
    UINT seen = 0;

protected:
    // The parameter is UINT where CrackProbe's handler takes UINT_PTR; the same map macro has to
    // accept both signatures. The id 9 used in the test fits in either.
    afx_msg void OnTimer(UINT id) { seen = id; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NarrowTimerProbe, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(MessageMapTest, ThunksCrackMessagesAsHandlersExpect)
{
    CrackProbe wnd;
    ASSERT_TRUE(wndtest::CreateTopLevel(wnd, L"crack"));
    CWnd child;
    ASSERT_TRUE(wndtest::CreateChild(child, wnd, 77));

    // Client points are signed 16-bit values.
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, -7));
    // -5 travels as the word 0xFFFB. Read as unsigned it would come out as 65531.
    EXPECT_EQ(CPoint(-5, -7), wnd.down);
    // The delta is the high word of wParam, and -120 is 0xFF88 there. The point in lParam is a
    // screen position and is handed over as it is, with no conversion to client coordinates.
    wnd.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(-20, 300));
    EXPECT_EQ(-120, wnd.wheelDelta);
    EXPECT_EQ(CPoint(-20, 300), wnd.wheelPoint);

    // Timer ids are pointer-sized.
    const UINT_PTR bigId = static_cast<UINT_PTR>(0x100000007ULL);
    // The id has a bit above the low 32. A thunk that narrowed it to UINT would deliver 7.
    wnd.SendMessage(WM_TIMER, bigId, 0);
    EXPECT_EQ(bigId, wnd.timerId);

    // The colour kind comes from the message.
    const struct {
        UINT message;
        UINT kind;
    } colours[] = {{WM_CTLCOLOREDIT, CTLCOLOR_EDIT},
                   {WM_CTLCOLORLISTBOX, CTLCOLOR_LISTBOX},
                   {WM_CTLCOLORBTN, CTLCOLOR_BTN},
                   {WM_CTLCOLORSTATIC, CTLCOLOR_STATIC},
                   {WM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR},
                   {WM_CTLCOLORDLG, CTLCOLOR_DLG}};
    CClientDC dc(&wnd);
    for (const auto& c : colours) {
        const LRESULT brush =
            wnd.SendMessage(c.message, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(child.m_hWnd));
        EXPECT_EQ(c.kind, wnd.ctlColorKind) << "message " << c.message;
        // The window handle in lParam must come back as the permanent object the test created, not
        // as a temporary wrapper for the same handle.
        EXPECT_EQ(&child, wnd.ctlColorWnd);
        EXPECT_EQ(reinterpret_cast<LRESULT>(::GetStockObject(BLACK_BRUSH)), brush);
    }

    // WM_SIZE is sent before MoveWindow returns, so no messages need pumping. It carries the
    // client size, which is less than 300 x 200 by the frame and caption, so the expected values
    // are read from the window.
    wnd.MoveWindow(40, 40, 300, 200);
    CRect client;
    wnd.GetClientRect(&client);
    EXPECT_EQ(client.Width(), wnd.sizeX);
    EXPECT_EQ(client.Height(), wnd.sizeY);

    // Results pass through whole: a BOOL as it is, a 64-bit LRESULT intact.
    COPYDATASTRUCT data{};
    data.dwData = 5;
    EXPECT_EQ(5, wnd.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
    EXPECT_EQ(static_cast<LRESULT>(0x123456789LL), wnd.SendMessage(WM_APP + 5));
    // The handler answers wParam + 1, so 42 shows that both the argument 41 and the result came
    // through.
    EXPECT_EQ(42, wnd.SendMessage(CrackProbe::registered, 41));

    NarrowTimerProbe narrow;
    ASSERT_TRUE(wndtest::CreateTopLevel(narrow, L"narrow"));
    narrow.SendMessage(WM_TIMER, 9, 0);
    EXPECT_EQ(9u, narrow.seen);
    narrow.DestroyWindow();
    wnd.DestroyWindow();
}

// ---------------------------------------------------------------------------
// Command routing

class CodeProbe : public CWnd {
public:
    EventLog log;

protected:
    afx_msg void OnAnyCode() { log.Add("command"); }
    afx_msg void OnChange() { log.Add("change"); }
    // Puts the id into the event, because one handler serves ids 3100 to 3109 and has to be told
    // which one was meant.
    afx_msg void OnRange(UINT id) { log.Add("range " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CodeProbe, CWnd)
    ON_COMMAND(3001, &CodeProbe::OnAnyCode)
    ON_EN_CHANGE(3001, &CodeProbe::OnChange)
    ON_COMMAND_RANGE(3100, 3109, &CodeProbe::OnRange)
END_MESSAGE_MAP()

TEST(CommandRoutingTest, CommandEntriesMatchIdAndCode)
{
    CodeProbe wnd;
    ASSERT_TRUE(wndtest::CreateTopLevel(wnd, L"codes"));
    CWnd control;
    // Has the id of the command entries. Its handle in lParam marks the messages below as
    // notifications from a control.
    ASSERT_TRUE(wndtest::CreateChild(control, wnd, 3001));
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(3001, EN_CHANGE), reinterpret_cast<LPARAM>(control.m_hWnd));
    // BN_CLICKED is 0, the code a menu command carries too, so the plain command entry answers a
    // control's click as well.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(3001, BN_CLICKED), reinterpret_cast<LPARAM>(control.m_hWnd));
    // Neither entry for 3001 has this code, so nothing is logged.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(3001, EN_KILLFOCUS), reinterpret_cast<LPARAM>(control.m_hWnd));
    wnd.SendMessage(WM_COMMAND, 3105, 0);
    // One past the end of the range, so it finds no handler: five messages leave three events.
    wnd.SendMessage(WM_COMMAND, 3110, 0);
    EXPECT_EQ((std::vector<std::string>{"change", "command", "range 3105"}), wnd.log.Events());
    wnd.DestroyWindow();
}

// A window with its own routing order, as some bars have: a helper target is
// asked first, then the window's map.
class HelperTarget : public CCmdTarget {
public:
    EventLog* log = nullptr;

protected:
    afx_msg void OnShared() { log->Add("helper"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HelperTarget, CCmdTarget)
    ON_COMMAND(4001, &HelperTarget::OnShared)
END_MESSAGE_MAP()

class RoutingProbe : public CWnd {
public:
    EventLog log;
    HelperTarget helper;

    // The helper gets the first chance, and TRUE ends the search. That is why its entry for 4001
    // hides the window's own. extra and info are passed on unchanged, so both targets are asked
    // the same question.
    BOOL OnCmdMsg(UINT id, int code, void* extra, FwHandlerInfo* info) override
    {
        if (helper.OnCmdMsg(id, code, extra, info))
            return TRUE;
        return CWnd::OnCmdMsg(id, code, extra, info);
    }

protected:
    // Ids from 1000 are this window's own menu commands; lower ones go on.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Answered before any routing starts: 5003 logs "own 5003" and returns, so neither the
        // helper nor the map is asked. 4001 and 4002 are lower and go on to the base.
        if (LOWORD(wParam) >= 5000) {
            log.Add("own " + std::to_string(LOWORD(wParam)));
            return TRUE;
        }
        return CWnd::OnCommand(wParam, lParam);
    }
    afx_msg void OnShared() { log.Add("window"); }
    afx_msg void OnWindowOnly() { log.Add("window only"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutingProbe, CWnd)
    ON_COMMAND(4001, &RoutingProbe::OnShared)
    ON_COMMAND(4002, &RoutingProbe::OnWindowOnly)
END_MESSAGE_MAP()

TEST(CommandRoutingTest, OverriddenOnCmdMsgAndOnCommandDecideTheOrder)
{
    RoutingProbe wnd;
    // Helper and window write into one log, so the test sees their common order. The pointer must
    // be set before the first command reaches the helper.
    wnd.helper.log = &wnd.log;
    ASSERT_TRUE(wndtest::CreateTopLevel(wnd, L"routing"));
    wnd.SendMessage(WM_COMMAND, 4001, 0);
    wnd.SendMessage(WM_COMMAND, 4002, 0);
    wnd.SendMessage(WM_COMMAND, 5003, 0);
    // 4001 stops at the helper, 4002 is unknown to the helper and falls through to the window's
    // map, and 5003 doesn't get past OnCommand.
    EXPECT_EQ((std::vector<std::string>{"helper", "window only", "own 5003"}), wnd.log.Events());
    wnd.DestroyWindow();
}

// ---------------------------------------------------------------------------
// Command UI

class RecordingCmdUI : public CCmdUI {
public:
    int enableCalls = 0;
    // -1 is neither TRUE nor FALSE and stands for "Enable was not called". checked starts at -1
    // for the same reason.
    BOOL enabled = -1;
    int checked = -1;
    void Enable(BOOL on) override
    {
        ++enableCalls;
        enabled = on;
        // The base Enable isn't called, so the override itself has to note that the state has been
        // decided. For 6003 the test expects the handler's one call and no second one from
        // DoUpdate.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override { checked = check; }
};

// Covers the cases of command UI: 6002 has a command handler alone, 6003 an update handler alone,
// and 6001, which the tests also use, has neither.
class UpdateTarget : public CCmdTarget {
protected:
    // Does nothing when called; that an entry for it exists in the map is what keeps 6002 enabled.
    afx_msg void OnCommandOnly() {}
    afx_msg void OnUpdateDisableAndCheck(CCmdUI* ui)
    {
        ui->Enable(FALSE);
        ui->SetCheck(1);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(UpdateTarget, CCmdTarget)
    ON_COMMAND(6002, &UpdateTarget::OnCommandOnly)
    ON_UPDATE_COMMAND_UI(6003, &UpdateTarget::OnUpdateDisableAndCheck)
END_MESSAGE_MAP()

TEST(CommandUiTest, DoUpdateDisablesOnlyWhatNobodyHandles)
{
    UpdateTarget target;
    const struct {
        UINT id;
        BOOL disableIfNoHandler;
        BOOL handled;
        int enableCalls;
        BOOL enabled;
        int checked;
    } cases[] = {
        {6001, TRUE, FALSE, 1, FALSE, -1},  // no handler at all: disabled
        {6001, FALSE, FALSE, 0, -1, -1},    // unless the flag is off
        {6002, TRUE, FALSE, 0, -1, -1},     // a command handler keeps it enabled
        {6003, TRUE, TRUE, 1, FALSE, 1},    // the update handler's answers apply
    };
    for (const auto& c : cases) {
        // A new object for each case, so call counts and the changed flag don't carry over.
        RecordingCmdUI ui;  // a subclass: its Enable is the one called
        ui.m_nID = c.id;
        // The result tells whether an update handler ran. For 6002 it is FALSE although a command
        // handler exists and the item stays enabled.
        EXPECT_EQ(c.handled, ui.DoUpdate(&target, c.disableIfNoHandler)) << "id " << c.id;
        EXPECT_EQ(c.enableCalls, ui.enableCalls) << "id " << c.id;
        EXPECT_EQ(c.enabled, ui.enabled) << "id " << c.id;
        EXPECT_EQ(c.checked, ui.checked) << "id " << c.id;
    }
}

TEST(CommandUiTest, BaseCommandUiDrivesAWindowAndAMenuItem)
{
    UpdateTarget target;
    CWnd top;
    ASSERT_TRUE(wndtest::CreateTopLevel(top, L"cmdui"));
    CButton button;
    // A check box, so that SetCheck(1) from the update handler has a state that can be read back.
    ASSERT_TRUE(button.Create(L"b", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, CRect(0, 0, 50, 20), &top, 6003));
    CCmdUI onWindow;
    onWindow.m_nID = 6003;
    // Points the command UI at a window. The menu case below sets m_pMenu and m_nIndex instead,
    // and the same handler then acts on a menu item.
    onWindow.m_pOther = &button;
    onWindow.DoUpdate(&target, TRUE);
    EXPECT_FALSE(button.IsWindowEnabled());
    EXPECT_EQ(BST_CHECKED, button.GetCheck());

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 6003, L"item");
    CCmdUI onMenu;
    onMenu.m_nID = 6003;
    onMenu.m_pMenu = &menu;
    // A position in the menu, not a command id, so the state is read by position as well.
    onMenu.m_nIndex = 0;
    onMenu.DoUpdate(&target, TRUE);
    const UINT state = menu.GetMenuState(0, MF_BYPOSITION);
    EXPECT_NE(0u, state & MF_GRAYED);
    EXPECT_NE(0u, state & MF_CHECKED);
    top.DestroyWindow();
}

TEST(CommandUiTest, DialogControlsFollowTheTargetsHandlers)
{
    UpdateTarget target;
    CWnd host;
    ASSERT_TRUE(wndtest::CreateTopLevel(host, L"dialog controls"));
    const struct {
        UINT id;
        BOOL enabledAfter;
    } cases[] = {
        {6001, FALSE},   // nobody handles it
        {6002, TRUE},    // a command handler
        {6003, FALSE},   // the update handler disables it
        {0xFFFF, TRUE},  // a static label is never updated
    };
    // Same order as cases: controls[i] is checked against cases[i].
    CButton controls[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(controls[i].Create(L"c", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, CRect(0, 20 * i, 50, 20 * i + 18),
                                       &host, cases[i].id));
    host.UpdateDialogControls(&target, TRUE);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cases[i].enabledAfter, controls[i].IsWindowEnabled()) << "id " << cases[i].id;
    // controls[2] has id 6003, whose update handler sets the check mark besides disabling the
    // control.
    EXPECT_EQ(BST_CHECKED, controls[2].GetCheck());
    // Without the flag an unhandled control keeps its state.
    controls[0].EnableWindow(TRUE);
    host.UpdateDialogControls(&target, FALSE);
    EXPECT_TRUE(controls[0].IsWindowEnabled());
    host.DestroyWindow();
}

TEST(FamilyTest, DescendantsFollowParentsAndTheOwnersOfTopLevelWindows)
{
    CWnd owner, owned, child, grandchild, stranger;
    ASSERT_TRUE(wndtest::CreateTopLevel(owner, L"owner"));
    // A popup window gets the given handle as its owner, not as its parent. The search upwards
    // therefore has to change from parents to owners at this window.
    ASSERT_TRUE(owned.CreateEx(0, nullptr, L"owned", WS_POPUP, 0, 0, 50, 50, owner.m_hWnd, nullptr));
    ASSERT_TRUE(wndtest::CreateChild(child, owned, 1));
    ASSERT_TRUE(wndtest::CreateChild(grandchild, child, 2));
    ASSERT_TRUE(wndtest::CreateTopLevel(stranger, L"stranger"));
    // The longest chain here: from grandchild to child and on to owned by parent, then to owner by
    // ownership.
    EXPECT_TRUE(AfxIsDescendant(owner.m_hWnd, grandchild.m_hWnd));
    EXPECT_TRUE(AfxIsDescendant(owner.m_hWnd, owned.m_hWnd));
    EXPECT_TRUE(AfxIsDescendant(owned.m_hWnd, grandchild.m_hWnd));
    EXPECT_FALSE(AfxIsDescendant(grandchild.m_hWnd, owner.m_hWnd));
    // A window doesn't count as its own descendant.
    EXPECT_FALSE(AfxIsDescendant(owner.m_hWnd, owner.m_hWnd));
    EXPECT_FALSE(AfxIsDescendant(stranger.m_hWnd, grandchild.m_hWnd));
    EXPECT_FALSE(AfxIsDescendant(nullptr, grandchild.m_hWnd));
    stranger.DestroyWindow();
    // Windows destroys owned windows together with their owner, so this also ends owned, child and
    // grandchild.
    owner.DestroyWindow();
}

}  // namespace
