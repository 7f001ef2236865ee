// The modal loop of CDialog::DoModal, modeless dialogs, data exchange, and
// exceptions at the framework boundary.
#include "framework/tests/wnd_probe.h"
#include "framework/tests/wnd_resource.h"

#include "framework/monitor.h"

#include <process.h>

#include <functional>
#include <stdexcept>

using wndtest::EventLog;

namespace {

// A dialog whose behaviour each test plugs in.
class ProbeDialog : public CDialog {
public:
    // A null parent leaves the choice of owner to the framework, which takes the main window when
    // the application has one.
    explicit ProbeDialog(CWnd* parent = nullptr, UINT id = IDD_PROBE) : CDialog(id, parent) {}

    // Borrowed from the test and may stay null: Add then drops the event.
    EventLog* log = nullptr;
    // Runs before the base OnInitDialog and so before the first data exchange. Combo boxes have to
    // be filled here if the exchange is to find their strings.
    std::function<void(ProbeDialog&)> beforeInit;
    std::function<void(ProbeDialog&)> onInit;
    std::function<void(ProbeDialog&, UINT)> onApp;
    std::function<void(ProbeDialog&, UINT_PTR)> onTimer;
    // When set, it replaces the base translation entirely; its answer decides whether the message
    // is eaten.
    std::function<BOOL(ProbeDialog&, MSG*)> preTranslate;
    // Read after onInit has run, so the hook may still change it. FALSE tells the system to keep
    // the focus the hook has set; TRUE lets it focus the first control.
    BOOL initResult = TRUE;
    bool emptyCancel = false;
    int destroyCalls = 0;
    int kickIdle = 0;
    int idleUpdates = 0;

    // Data exchange members.
    CWnd* controlForEdit1 = nullptr;
    // Off by default, so that tests about other matters leave the check box and the combos out of
    // the exchange.
    bool exchangeValues = false;
    int check = 0;
    CString dropList;
    CString dropDown;

    BOOL OnInitDialog() override
    {
        if (beforeInit)
            beforeInit(*this);
        CDialog::OnInitDialog();
        // Logged after the base call, so whatever the first data exchange logs, such as the
        // subclassing of an edit, comes before "init".
        Add("init");
        if (onInit)
            onInit(*this);
        return initResult;
    }
    // Esc, an IDCANCEL command and WM_CLOSE end up here. With emptyCancel the base is not called,
    // so the dialog stays open and its loop goes on.
    void OnCancel() override
    {
        if (emptyCancel) {
            Add("cancel ignored");
            return;
        }
        Add("cancel");
        CDialog::OnCancel();
    }
    BOOL DestroyWindow() override
    {
        // Calls without a window are not counted. An expected count of 1 therefore means that one
        // live window was destroyed through the virtual method, whatever calls follow.
        if (m_hWnd != nullptr)
            ++destroyCalls;
        return CDialog::DestroyWindow();
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Other messages pass unlogged, or paints, timers and the tests' own posted messages would
        // make the expected event lists unpredictable.
        if (msg->message == WM_KEYDOWN)
            Add("pretranslate dialog");
        return preTranslate ? preTranslate(*this, msg) : CDialog::PreTranslateMessage(msg);
    }
    // Serves both directions, loading the controls and saving from them, as the exchange object
    // says. The first load happens inside the base OnInitDialog, so the members must be set before
    // DoModal or Create.
    void DoDataExchange(CDataExchange* dx) override
    {
        if (controlForEdit1 != nullptr)
            DDX_Control(dx, IDC_EDIT1, *controlForEdit1);
        if (exchangeValues) {
            DDX_Check(dx, IDC_CHECK, check);
            DDX_CBStringExact(dx, IDC_DROPLIST, dropList);
            DDX_CBStringExact(dx, IDC_DROPDOWN, dropDown);
        }
    }
    void Add(const std::string& event)
    {
        if (log != nullptr)
            log->Add(event);
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCTW cs)
    {
        Add("dialog create");
        return CDialog::OnCreate(cs);
    }
    afx_msg LRESULT OnApp(WPARAM, LPARAM)
    {
        // The handler's parameters lack the message number, so it is taken from the message being
        // handled. One hook can thus play several steps of a test.
        if (onApp)
            onApp(*this, GetCurrentMessage()->message);
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR id)
    {
        if (onTimer)
            onTimer(*this, id);
    }
    // Answers 0, by the MFC convention a sign that no further idle round is wanted. The idle test
    // relies on this when it limits the number of kicks.
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM)
    {
        ++kickIdle;
        return 0;
    }
    afx_msg LRESULT OnIdleUpdate(WPARAM, LPARAM)
    {
        ++idleUpdates;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbeDialog, CDialog)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_MESSAGE(WM_APP + 1, &ProbeDialog::OnApp)
    ON_MESSAGE(WM_APP + 2, &ProbeDialog::OnApp)
    ON_MESSAGE(WM_APP + 3, &ProbeDialog::OnApp)
    ON_MESSAGE(WM_APP + 4, &ProbeDialog::OnApp)
    ON_MESSAGE(WM_APP + 5, &ProbeDialog::OnApp)
    ON_MESSAGE(WM_KICKIDLE, &ProbeDialog::OnKickIdle)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &ProbeDialog::OnIdleUpdate)
END_MESSAGE_MAP()

TEST(ModalLoopTest, MessagePostedInOnInitDialogIsDeliveredBeforeLaterWork)
{
    EventLog log;
    ProbeDialog dlg;
    dlg.log = &log;
    bool timerFired = false;
    // The message is posted while the dialog is still being created, before the modal loop runs.
    // It must survive until then and be handled before the timer of 50 ms.
    dlg.onInit = [](ProbeDialog& d) {
        d.PostMessage(WM_APP + 1);
        d.SetTimer(1, 50);
    };
    // The text depends on whether the timer came first, so a late delivery shows up in the log as
    // a different event, and a lost one as a missing event.
    dlg.onApp = [&](ProbeDialog& d, UINT) { d.Add(timerFired ? "posted after timer" : "posted"); };
    dlg.onTimer = [&](ProbeDialog& d, UINT_PTR) {
        timerFired = true;
        d.KillTimer(1);
        d.EndDialog(7);
    };
    EXPECT_EQ(7, dlg.DoModal());
    EXPECT_EQ((std::vector<std::string>{"dialog create", "init", "posted"}), log.Events());
    EXPECT_EQ(1, dlg.destroyCalls);
    EXPECT_EQ(nullptr, dlg.m_hWnd);
}

TEST(ModalLoopTest, MissingTemplateGivesMinusOne)
{
    testsupport::LogCapture logs;
    CDialog missing(9999);
    EXPECT_EQ(-1, missing.DoModal());
    // The failure is logged once, and the entry names the id of the template that could not be
    // found.
    EXPECT_EQ(1u, logs.Count(L"9999"));
}

// A framework child that logs the pre-translation walk and its keys.
class KeyChild : public CWnd {
public:
    std::string name;
    EventLog* log = nullptr;
    bool eatTab = false;
    // The answer to WM_GETDLGCODE. 0 claims no keys, so the dialog handles Tab, Enter and Esc
    // itself.
    UINT dialogCode = 0;

    // TRUE ends the walk and eats the message; FALSE hands it to the next parent. The base is left
    // out, so the object adds nothing but its log entry. The log must be set before a key arrives.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message != WM_KEYDOWN)
            return FALSE;
        log->Add("pretranslate " + name);
        return eatTab && msg->wParam == VK_TAB;
    }

protected:
    afx_msg void OnKeyDown(UINT ch, UINT, UINT) { log->Add("keydown " + name + " " + std::to_string(ch)); }
    afx_msg void OnChar(UINT ch, UINT, UINT) { log->Add("char " + name + " " + std::to_string(ch)); }
    afx_msg UINT OnGetDlgCode() { return dialogCode; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(KeyChild, CWnd)
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

TEST(ModalLoopTest, PreTranslationWalksFromTheTargetUpToTheDialogBeforeDialogKeys)
{
    EventLog log;
    ProbeDialog dlg;
    dlg.log = &log;
    KeyChild outer, inner;
    outer.name = "A";
    inner.name = "B";
    outer.log = inner.log = &log;
    HWND plainEdit = nullptr;
    HWND innerHwnd = nullptr, focusAfterEatenTab = nullptr, focusAfterTab = nullptr;
    dlg.onInit = [&](ProbeDialog& d) {
        // A holds B (both ours) and a plain edit; Tab may walk into A.
        outer.CreateEx(WS_EX_CONTROLPARENT, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 5, 80, 200, 50, d.m_hWnd,
                       reinterpret_cast<HMENU>(2100));
        inner.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 60, 20, outer.m_hWnd,
                       reinterpret_cast<HMENU>(2101));
        // A plain system window without a framework object. It cannot take part in the walk, which
        // therefore begins at its parent A.
        plainEdit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 70, 0, 60, 20, outer.m_hWnd,
                                      reinterpret_cast<HMENU>(2102), FwGetResourceHandle(), nullptr);
        d.initResult = FALSE;  // the focus is ours to set
        innerHwnd = inner.m_hWnd;
        inner.SetFocus();
        ::PostMessageW(inner.m_hWnd, WM_KEYDOWN, VK_F5, 1);
        // Posted messages of one thread are fetched in order, so each WM_APP message acts as a
        // marker: it runs when the key before it is dealt with and sets the scene for the next
        // one.
        d.PostMessage(WM_APP + 1);
        ::PostMessageW(inner.m_hWnd, WM_KEYDOWN, VK_TAB, 1);
        d.PostMessage(WM_APP + 2);
        ::PostMessageW(inner.m_hWnd, WM_KEYDOWN, VK_TAB, 1);
        d.PostMessage(WM_APP + 3);
        ::PostMessageW(plainEdit, WM_KEYDOWN, VK_F6, 1);
        d.PostMessage(WM_APP + 4);
    };
    dlg.onApp = [&](ProbeDialog& d, UINT message) {
        switch (message) {
        case WM_APP + 1:
            log.Add("--");
            // Holds for the next Tab alone; the following marker switches it off again.
            outer.eatTab = true;
            break;
        case WM_APP + 2:
            // Taken before the second Tab is handled. A has eaten the first one, so the focus must
            // still be on B.
            focusAfterEatenTab = ::GetFocus();
            log.Add("--");
            outer.eatTab = false;
            break;
        case WM_APP + 3:
            focusAfterTab = ::GetFocus();
            log.Add("--");
            break;
        case WM_APP + 4: d.EndDialog(IDOK); break;
        }
    };
    ASSERT_EQ(IDOK, dlg.DoModal());
    // The log is compared whole, so a window asked twice or out of turn fails too. The 116 is
    // VK_F5, and each "--" is one of the markers WM_APP + 1 to + 3.
    const std::vector<std::string> expected = {"dialog create", "init",
                                               // An ordinary key: B, then A, then the dialog; then B handles it.
                                               "pretranslate B", "pretranslate A", "pretranslate dialog",
                                               "keydown B 116", "--",
                                               // Tab eaten by A: the walk stops there, B never sees it.
                                               "pretranslate B", "pretranslate A", "--",
                                               // Tab nobody eats: the dialog's keys move the focus.
                                               "pretranslate B", "pretranslate A", "pretranslate dialog", "--",
                                               // A plain edit inside A: the walk starts at A.
                                               "pretranslate A", "pretranslate dialog"};
    EXPECT_EQ(expected, log.Events());
    EXPECT_EQ(innerHwnd, focusAfterEatenTab);
    // Where Tab leads depends on the template's controls, so the checks ask just that the focus
    // left B and landed on some window of this thread.
    EXPECT_NE(innerHwnd, focusAfterTab);
    EXPECT_NE(nullptr, focusAfterTab);
}

TEST(ModalLoopTest, DialogKeysMoveFocusAndSpareControlsThatWantThem)
{
    EventLog log;
    ProbeDialog dlg;
    dlg.log = &log;
    dlg.emptyCancel = true;
    KeyChild grid;
    grid.name = "grid";
    grid.log = &log;
    // With these flags the dialog must leave Tab, Enter and Esc to the control and not move the
    // focus, press a button or cancel.
    grid.dialogCode = DLGC_WANTALLKEYS | DLGC_WANTARROWS;
    bool stillRunning = false;
    dlg.onInit = [&](ProbeDialog& d) {
        d.initResult = FALSE;
        grid.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 80, 100, 40, d.m_hWnd,
                      reinterpret_cast<HMENU>(2200));
        d.PostMessage(WM_APP + 1);
    };
    dlg.onApp = [&](ProbeDialog& d, UINT message) {
        if (message == WM_APP + 1) {
            // A control that wants every key gets Tab, Enter and Esc itself.
            grid.SetFocus();
            // For these three keys the character code equals the virtual key code: 9, 13 and 27.
            // The expected "keydown" and "char" entries therefore carry the same numbers.
            for (wchar_t key : {L'\t', L'\r', L'\x1b'})
                testsupport::PostChar(grid.m_hWnd, key);
            // Queued behind the keys, so the grid gets them before the focus moves on to the edit.
            d.PostMessage(WM_APP + 2);
        } else if (message == WM_APP + 2) {
            // Esc on an ordinary control goes to OnCancel, which ignores it here.
            const HWND edit1 = ::GetDlgItem(d.m_hWnd, IDC_EDIT1);
            ::SetFocus(edit1);
            testsupport::PostKey(edit1, VK_ESCAPE);
            d.PostMessage(WM_APP + 4);
        } else if (message == WM_APP + 4) {
            // Read after Esc was handled. The loop still runs because OnCancel returned without
            // calling the base; the result 5 then comes from EndDialog and not from a cancel.
            stillRunning = d.IsModalRunning() != FALSE;
            d.EndDialog(5);
        }
    };
    EXPECT_EQ(5, dlg.DoModal());
    EXPECT_GE(log.Count("keydown grid 9"), 1);
    EXPECT_GE(log.Count("keydown grid 13"), 1);
    EXPECT_GE(log.Count("keydown grid 27"), 1);
    EXPECT_GE(log.Count("char grid 9"), 1);
    EXPECT_GE(log.Count("char grid 13"), 1);
    EXPECT_GE(log.Count("char grid 27"), 1);
    EXPECT_EQ(0, log.Count("cancel"));
    EXPECT_EQ(1, log.Count("cancel ignored"));
    EXPECT_TRUE(stillRunning);
}

TEST(ModalLoopTest, TabMovesFocusBetweenEdits)
{
    ProbeDialog dlg;
    HWND edit2 = nullptr, focus = nullptr;
    dlg.onInit = [&](ProbeDialog& d) {
        d.initResult = FALSE;
        const HWND edit1 = ::GetDlgItem(d.m_hWnd, IDC_EDIT1);
        // The next tab stop after the first edit, and so the place where one Tab must put the
        // focus.
        edit2 = ::GetDlgItem(d.m_hWnd, IDC_EDIT2);
        ::SetFocus(edit1);
        testsupport::PostKey(edit1, VK_TAB);
        // The focus is looked at in this later message, once the posted Tab has gone through the
        // modal loop.
        d.PostMessage(WM_APP + 1);
    };
    dlg.onApp = [&](ProbeDialog& d, UINT) {
        focus = ::GetFocus();
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(edit2, focus);
}

TEST(ModalLoopTest, EndDialogInsideANestedPumpKeepsTheDialogAliveUntilTheHandlerReturns)
{
    ProbeDialog dlg;
    int ticksDuringPump = 0;
    bool aliveThroughout = true;
    bool pumping = false;
    bool handlerDone = false;
    dlg.onInit = [](ProbeDialog& d) {
        // The ticks show that the window still gets messages after EndDialog. They are counted
        // only while the nested pump runs.
        d.SetTimer(2, 50);
        d.PostMessage(WM_APP + 1);
    };
    dlg.onTimer = [&](ProbeDialog& d, UINT_PTR) {
        if (pumping) {
            ++ticksDuringPump;
            aliveThroughout = aliveThroughout && ::IsWindow(d.m_hWnd);
        }
    };
    dlg.onApp = [&](ProbeDialog& d, UINT) {
        // Merely asks the modal loop to end. The loop gets control back when this handler returns,
        // and the window has to live until then, although messages are pumped in between.
        d.EndDialog(IDOK);
        pumping = true;
        // Until two ticks came through the nested pump (30 s at most).
        const ULONGLONG end = ::GetTickCount64() + 30000;
        while (ticksDuringPump < 2 && ::GetTickCount64() < end) {
            MSG msg;
            // Empties the queue before waiting again. The wait lasts 20 ms at most, so the time
            // limit is checked even when no message comes.
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        pumping = false;
        // Checked once more after the pump, because a tick can only vouch for the moment at which
        // it came.
        aliveThroughout = aliveThroughout && ::IsWindow(d.m_hWnd);
        handlerDone = true;
    };
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(handlerDone);
    EXPECT_GE(ticksDuringPump, 2);
    EXPECT_TRUE(aliveThroughout);
    // EndDialog and the end of the loop together must bring about one destruction, not two.
    EXPECT_EQ(1, dlg.destroyCalls);
}

TEST(ModalLoopTest, VirtualDestroyWindowRunsOnceForEveryEnding)
{
    // Each row is a message posted to a fresh dialog and the result it must give. The first ends
    // through EndDialog with 3, a value no standard button has; the others pass through OnCancel
    // and give IDCANCEL.
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        int result;
    } endings[] = {
        {"EndDialog", WM_APP + 1, 0, 3},
        {"cancel command", WM_COMMAND, IDCANCEL, IDCANCEL},
        {"close", WM_CLOSE, 0, IDCANCEL},
    };
    for (const auto& ending : endings) {
        ProbeDialog dlg;
        dlg.onInit = [&](ProbeDialog& d) { d.PostMessage(ending.message, ending.wParam); };
        dlg.onApp = [](ProbeDialog& d, UINT) { d.EndDialog(3); };
        EXPECT_EQ(ending.result, dlg.DoModal()) << ending.name;
        EXPECT_EQ(1, dlg.destroyCalls) << ending.name;
    }
}

// Owner rule: the main window is disabled while a parentless dialog runs,
// and only enabled again when it was enabled before.
struct OwnerRun {
    // Window handles and not CWnd pointers, because the dialog may run on another thread than the
    // main window.
    HWND main = nullptr;
    HWND owner = nullptr;
    // Starts as TRUE, so a dialog that did not open cannot pass the check that the main window was
    // disabled.
    BOOL mainEnabledInside = TRUE;
    INT_PTR result = 0;
};

// Thread procedure and plain function in one: the test calls it directly or through RunOnThread.
// The OwnerRun stays on the caller's stack and must outlive the run.
void RunOwnedDialog(void* raw)
{
    auto* run = static_cast<OwnerRun*>(raw);
    ProbeDialog dlg;
    dlg.onInit = [run](ProbeDialog& d) {
        // Owner and enabled state are read while the dialog is up, since both change again when it
        // ends.
        run->owner = ::GetWindow(d.m_hWnd, GW_OWNER);
        run->mainEnabledInside = ::IsWindowEnabled(run->main);
        d.PostMessage(WM_APP + 1);
    };
    dlg.onApp = [](ProbeDialog& d, UINT) { d.EndDialog(IDOK); };
    run->result = dlg.DoModal();
}

TEST(ModalLoopTest, ParentlessDialogTakesTheMainWindowAsOwnerOnAnyThread)
{
    CWinApp app(L"FwWndTests");
    wndtest::ScopedApp scoped(&app);
    CWnd main;
    ASSERT_TRUE(wndtest::CreateTopLevel(main, L"main window"));
    app.m_pMainWnd = &main;
    testsupport::ActivateForTest(main.m_hWnd);

    for (bool onWorker : {false, true}) {
        // Four runs in all: each thread with the main window enabled and disabled beforehand.
        for (bool disabledBefore : {false, true}) {
            main.EnableWindow(!disabledBefore);
            OwnerRun run;
            run.main = main.m_hWnd;
            if (onWorker)
                ASSERT_TRUE(wndtest::RunOnThread(&RunOwnedDialog, &run));
            else
                RunOwnedDialog(&run);
            const std::string where = std::string(onWorker ? "worker" : "UI") + (disabledBefore ? ", disabled" : "");
            EXPECT_EQ(IDOK, run.result) << where;
            EXPECT_EQ(main.m_hWnd, run.owner) << where;
            EXPECT_FALSE(run.mainEnabledInside) << where;
            // The window must be left as it was found. If it was disabled before, the end of the
            // dialog must not enable it.
            EXPECT_EQ(!disabledBefore, main.IsWindowEnabled() != FALSE) << where;
        }
    }
    main.EnableWindow(TRUE);
    // The window is a local of the test, so the application must let go of the pointer before the
    // object is gone.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

// The desktop as parent: no owner, and nothing is asked of the main window's
// thread, which here waits without pumping (as a crashed thread does).
void RunUnownedDialog(void* raw)
{
    auto* run = static_cast<OwnerRun*>(raw);
    // The desktop is passed as an explicit parent. A null parent would make the dialog take the
    // main window as its owner.
    ProbeDialog dlg(CWnd::FromHandle(::GetDesktopWindow()));
    dlg.onInit = [run](ProbeDialog& d) {
        run->owner = ::GetWindow(d.m_hWnd, GW_OWNER);
        run->mainEnabledInside = ::IsWindowEnabled(run->main);
        d.PostMessage(WM_APP + 1);
    };
    dlg.onApp = [](ProbeDialog& d, UINT) { d.EndDialog(IDOK); };
    run->result = dlg.DoModal();
}

// Gives RunUnownedDialog the signature and calling convention that _beginthreadex asks for.
unsigned __stdcall UnownedDialogThread(void* raw)
{
    RunUnownedDialog(raw);
    return 0;
}

TEST(ModalLoopTest, DesktopAsParentGivesNoOwnerAndLeavesTheMainWindowAlone)
{
    CWinApp app(L"FwWndTests");
    wndtest::ScopedApp scoped(&app);
    CWnd main;
    ASSERT_TRUE(wndtest::CreateTopLevel(main, L"main window"));
    app.m_pMainWnd = &main;
    testsupport::ActivateForTest(main.m_hWnd);

    OwnerRun run;
    run.main = main.m_hWnd;
    // Preset to a wrong value: the null expected below can only come from the dialog itself.
    run.owner = main.m_hWnd;
    const HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &UnownedDialogThread, &run, 0, nullptr));
    ASSERT_NE(thread, nullptr);
    // This wait handles no messages. If the dialog sent one to the main window, its thread would
    // hang in that call and the 15 seconds would run out.
    const bool endedWithoutPumping = ::WaitForSingleObject(thread, 15000) == WAIT_OBJECT_0;
    // Should it wait on this thread after all, it must not be left running.
    ASSERT_TRUE(endedWithoutPumping || testsupport::WaitPumping(thread, 60000));
    ::CloseHandle(thread);
    EXPECT_TRUE(endedWithoutPumping) << "the dialog waited on the main window's thread";
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ(nullptr, run.owner);
    EXPECT_TRUE(run.mainEnabledInside);
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

// A template at 0,0 without DS_CENTER leaves the place to the framework: the
// dialog opens centred on its owner (on the screen's work area without one),
// unless OnInitDialog placed it itself.
TEST(ModalLoopTest, ADialogWithoutAPlaceOpensCentredOnItsOwnerOrTheScreen)
{
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 200, 640, 480, nullptr, nullptr));
    RECT ownerRect{};
    ::GetWindowRect(owner.m_hWnd, &ownerRect);
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is filled in first.
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(owner.m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);

    // Without a work area to go by, the dialog is to be centred on the whole desktop, as the last
    // case expects.
    RECT desktop{};
    ::GetWindowRect(::GetDesktopWindow(), &desktop);

    struct Case {
        const char* name;
        CWnd* parent;
        bool placesItself;
        RECT around;          // whose centre the dialog's should be
        bool monitorUnknown;  // the monitor lookup fails, as Wine's does for a moment under load
    };
    // Only left and top count. This case checks the position itself and skips the comparison of
    // centres.
    const RECT placedAt = {17, 23, 0, 0};
    const Case cases[] = {
        {"owned", &owner, false, ownerRect, false},
        {"no owner", CWnd::FromHandle(::GetDesktopWindow()), false, monitor.rcWork, false},
        {"placed by OnInitDialog", &owner, true, placedAt, false},
        {"owned, monitor unknown", &owner, false, ownerRect, true},
        {"no owner, monitor unknown", CWnd::FromHandle(::GetDesktopWindow()), false, desktop, true},
    };
    // Has the signature of GetMonitorInfoW and fails as a lookup does: last error set, FALSE
    // returned, the structure left unfilled.
    struct FailingLookup {
        static BOOL WINAPI Fail(HMONITOR, LPMONITORINFO)
        {
            ::SetLastError(ERROR_INVALID_MONITOR_HANDLE);
            return FALSE;
        }
    };
    for (const Case& c : cases) {
        // The previous function is kept and put back straight after DoModal, before the first
        // ASSERT, so a failing case cannot leave the failing lookup to later tests.
        const FwMonitorInfoFn before = FwSetMonitorInfoFunction(c.monitorUnknown ? &FailingLookup::Fail : nullptr);
        ProbeDialog dlg(c.parent);
        RECT shown{};
        dlg.onInit = [&](ProbeDialog& d) {
            if (c.placesItself)
                d.SetWindowPos(nullptr, placedAt.left, placedAt.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            d.PostMessage(WM_APP + 1);
        };
        // Measured in a posted message, when OnInitDialog has returned and the framework has had
        // its chance to move the dialog.
        dlg.onApp = [&](ProbeDialog& d, UINT) {
            ::GetWindowRect(d.m_hWnd, &shown);
            d.EndDialog(IDOK);
        };
        const INT_PTR result = dlg.DoModal();
        FwSetMonitorInfoFunction(before);
        ASSERT_EQ(IDOK, result) << c.name;
        if (c.placesItself) {
            EXPECT_EQ(placedAt.left, shown.left) << c.name;
            EXPECT_EQ(placedAt.top, shown.top) << c.name;
            continue;
        }
        // Centres are compared, so the dialog's size does not matter. An owner at 300,200 of 640
        // by 480 has its centre at (300 + 940) / 2 = 620 and (200 + 680) / 2 = 440. The tolerance
        // of 1 allows for halves that are cut off.
        EXPECT_NEAR((c.around.left + c.around.right) / 2, (shown.left + shown.right) / 2, 1) << c.name;
        EXPECT_NEAR((c.around.top + c.around.bottom) / 2, (shown.top + shown.bottom) / 2, 1) << c.name;
    }
    owner.DestroyWindow();
}

// Idle: WM_KICKIDLE to the dialog, WM_IDLEUPDATECMDUI to its framework
// windows only, temporaries freed, and no spinning while the queue is empty.
class IdleChild : public CWnd {
public:
    int updates = 0;

protected:
    afx_msg LRESULT OnIdleUpdate(WPARAM, LPARAM)
    {
        ++updates;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(IdleChild, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &IdleChild::OnIdleUpdate)
END_MESSAGE_MAP()

int g_rawIdleUpdates = 0;

// Window procedure of a child that has no framework object. It counts the idle updates that reach
// it, and the test expects none.
LRESULT CALLBACK RawChildProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_IDLEUPDATECMDUI)
        ++g_rawIdleUpdates;
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

TEST(ModalLoopTest, IdleSendsKickAndUpdatesToFrameworkWindowsOnceAndFreesTemporaries)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = RawChildProc;
    wc.hInstance = FwGetResourceHandle();
    wc.lpszClassName = L"FwTestRawChild";
    ASSERT_TRUE(FwRegisterClass(&wc));
    // The counter is global and would keep its value if the test ran again in the same process.
    g_rawIdleUpdates = 0;

    ProbeDialog dlg;
    IdleChild child, grandchild;
    const HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    LONG temporariesBefore = 0, temporariesMade = 0, temporariesAfter = 0;
    int kicksAtEnd = 0;
    dlg.onInit = [&](ProbeDialog& d) {
        wndtest::CreateChild(child, d, 2300, 5, 80);
        // Lies one level deeper, so its count shows that the updates go down the whole tree and
        // not just to the dialog's direct children.
        wndtest::CreateChild(grandchild, child, 2301);
        ::CreateWindowExW(0, L"FwTestRawChild", L"", WS_CHILD | WS_VISIBLE, 100, 80, 20, 20, d.m_hWnd,
                          reinterpret_cast<HMENU>(2302), FwGetResourceHandle(), nullptr);
        // Taken after the children exist, so wrappers made while creating them do not count as new
        // ones below.
        temporariesBefore = FwLiveTemporaries();
        CPen::FromHandle(pen);  // a temporary wrapper: it lives until the thread goes idle
        temporariesMade = FwLiveTemporaries();
        d.SetTimer(3, 300);
    };
    int ticks = 0;
    dlg.onTimer = [&](ProbeDialog& d, UINT_PTR) {
        // On a busy machine the first empty spell can come after the first
        // tick: the dialog waits for it (30 s at most).
        if (d.kickIdle == 0 && ++ticks < 100)
            return;
        d.KillTimer(3);
        // Copied before EndDialog, while the loop is still in its normal run.
        kicksAtEnd = d.kickIdle;
        temporariesAfter = FwLiveTemporaries();
        d.EndDialog(IDOK);
    };
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_GE(kicksAtEnd, 1);
    EXPECT_LT(kicksAtEnd, 5);  // once per empty spell, not a spin
    EXPECT_GE(dlg.idleUpdates, 1);
    EXPECT_GE(grandchild.updates, 1);
    EXPECT_EQ(0, g_rawIdleUpdates);
    EXPECT_GT(temporariesMade, temporariesBefore);
    // "At most", because the idle round may also free temporaries that existed before the pen's.
    EXPECT_LE(temporariesAfter, temporariesBefore);
    ::DeleteObject(pen);
}

TEST(ModalLoopTest, QuitEndsTheDialogAsCancelAndIsPostedAgain)
{
    ProbeDialog dlg;
    dlg.onInit = [](ProbeDialog& d) { d.PostMessage(WM_APP + 1); };
    dlg.onApp = [](ProbeDialog&, UINT) { ::PostQuitMessage(3); };
    // The loop takes WM_QUIT out of the queue and ends as if cancelled. It has to post it again,
    // or the loops further out would not learn that the program is to end.
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(1, dlg.destroyCalls);
    MSG msg{};
    // Also removes the message; left in the queue, it would end the modal loop of the next test.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(3u, msg.wParam);
}

TEST(ModalLoopTest, NestedBoxesAndDialogsEndOnlyTheirOwnLoop)
{
    testsupport::MessageBoxAnswers answers;
    answers.Expect(L"Go on?", IDYES);
    EventLog log;
    ProbeDialog outer;
    outer.log = &log;
    int boxAnswer = 0;
    INT_PTR innerResult = 0;
    int innerDestroys = 0;
    outer.onInit = [](ProbeDialog& d) { d.PostMessage(WM_APP + 1); };
    outer.onApp = [&](ProbeDialog& d, UINT message) {
        if (message == WM_APP + 1) {
            boxAnswer = AfxMessageBox(L"Go on?", MB_YESNO);
            // Posted after the box has closed, so the second step starts from the outer dialog's
            // own loop.
            d.PostMessage(WM_APP + 2);
        } else if (message == WM_APP + 2) {
            // The inner dialog lives and ends within one handler of the outer one. Its result 4
            // must not end the outer loop, which goes on to its own result 8.
            ProbeDialog inner(&d);
            inner.onInit = [](ProbeDialog& i) { i.PostMessage(WM_APP + 1); };
            inner.onApp = [](ProbeDialog& i, UINT) { i.EndDialog(4); };
            innerResult = inner.DoModal();
            innerDestroys = inner.destroyCalls;
            d.Add("inner ended");
            d.EndDialog(8);
        }
    };
    EXPECT_EQ(8, outer.DoModal());
    EXPECT_EQ(IDYES, boxAnswer);
    EXPECT_EQ(4, innerResult);
    EXPECT_EQ(1, innerDestroys);
    EXPECT_EQ(1, outer.destroyCalls);
    EXPECT_EQ(1, log.Count("inner ended"));
    EXPECT_EQ(1u, answers.Count());
}

void DialogOnWorker(void* raw)
{
    auto* result = static_cast<INT_PTR*>(raw);
    ProbeDialog dlg;
    dlg.onInit = [](ProbeDialog& d) { d.PostMessage(WM_APP + 1); };
    dlg.onApp = [](ProbeDialog& d, UINT) { d.EndDialog(6); };
    *result = dlg.DoModal();
}

TEST(ModalLoopTest, WorkerThreadStateIsFreedWhenTheThreadEnds)
{
    // Without this call the state of this thread could be made during the run, and the count would
    // differ for a reason that has nothing to do with the worker.
    FwGetThreadState();  // this thread's own state exists already
    const long before = FwLiveThreadStates();
    INT_PTR result = 0;
    ASSERT_TRUE(wndtest::RunOnThread(&DialogOnWorker, &result));
    EXPECT_EQ(6, result);
    EXPECT_EQ(before, FwLiveThreadStates());
}

TEST(ModalLoopTest, UnhandledCommandInADialogDoesNothing)
{
    ProbeDialog dlg;
    dlg.onInit = [](ProbeDialog& d) {
        // No handler exists for this id. The message posted behind it shows that the dialog is
        // still running and ends it normally.
        d.PostMessage(WM_COMMAND, 4242);
        d.PostMessage(WM_APP + 1);
    };
    dlg.onApp = [](ProbeDialog& d, UINT) { d.EndDialog(IDOK); };
    EXPECT_EQ(IDOK, dlg.DoModal());
}

// ---------------------------------------------------------------------------
// Creation record and data exchange

class InitEdit : public CEdit {
public:
    EventLog* log = nullptr;
    // Counts the attachments to an existing window, the case in which a control class has to do
    // its set-up here because it has missed its own creation.
    int initialisations = 0;

protected:
    void PreSubclassWindow() override
    {
        // The dialog's creation is still under way when DDX attaches the edit. The answer must
        // refer to this object's window, which already exists, so "creating" would be wrong here.
        log->Add(IsCreatingThisWindow() ? "edit presubclass creating" : "edit presubclass");
        if (!IsCreatingThisWindow())
            ++initialisations;
    }
    afx_msg void OnChar(UINT ch, UINT, UINT)
    {
        log->Add("edit char " + std::to_string(ch));
        // Passes the character on to the edit control; without it nothing would be typed and the
        // text would stay empty.
        Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(InitEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

TEST(DataExchangeTest, DdxControlSubclassesOnceWithoutTheCreationRecord)
{
    testsupport::LogCapture logs;
    EventLog log;
    ProbeDialog dlg;
    dlg.log = &log;
    InitEdit edit;
    edit.log = &log;
    dlg.controlForEdit1 = &edit;
    CString typed;
    dlg.onInit = [&](ProbeDialog& d) {
        d.UpdateData(FALSE);  // a second exchange must not subclass again
        testsupport::PostChar(::GetDlgItem(d.m_hWnd, IDC_EDIT1), L'k');
        d.PostMessage(WM_APP + 1);
    };
    dlg.onApp = [&](ProbeDialog& d, UINT) {
        // The text is fetched while the edit still has its window; after DoModal there is nothing
        // left to read.
        edit.GetWindowText(typed);
        d.EndDialog(IDOK);
    };
    ASSERT_EQ(IDOK, dlg.DoModal());
    // The dialog was still being created, but the edit was not.
    EXPECT_EQ(
        (std::vector<std::string>{"dialog create", "edit presubclass", "init", "pretranslate dialog", "edit char 107"}),
        log.Events());
    EXPECT_EQ(1, edit.initialisations);
    EXPECT_STREQ(L"k", typed);
    EXPECT_EQ(0u, logs.Count(L"DDX_Control"));
    EXPECT_EQ(nullptr, edit.m_hWnd);  // gone with the dialog
}

TEST(DataExchangeTest, CheckAndComboStringsRoundTrip)
{
    ProbeDialog dlg;
    dlg.exchangeValues = true;
    dlg.check = BST_CHECKED;
    dlg.dropList = L"beta";
    dlg.dropDown = L"not in the list";
    // Start values that no correct exchange gives: the selection is an index, or -1 for none, and
    // 99 is not a check state.
    int loadedSelection = -2;
    CString loadedEditText;
    UINT loadedCheck = 99;
    // The strings must be in the lists before the first exchange, or "beta" could not be found and
    // selected. It is the second string, hence the expected index 1.
    dlg.beforeInit = [](ProbeDialog& d) {
        for (int id : {IDC_DROPLIST, IDC_DROPDOWN})
            for (const wchar_t* text : {L"alpha", L"beta", L"gamma"})
                d.SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    };
    dlg.onInit = [&](ProbeDialog& d) {
        loadedSelection = static_cast<int>(d.SendDlgItemMessage(IDC_DROPLIST, CB_GETCURSEL));
        d.GetDlgItemText(IDC_DROPDOWN, loadedEditText);
        loadedCheck = d.IsDlgButtonChecked(IDC_CHECK);
        // The user's changes.
        d.CheckDlgButton(IDC_CHECK, BST_UNCHECKED);
        d.SendDlgItemMessage(IDC_DROPLIST, CB_SETCURSEL, 2);
        d.SetDlgItemText(IDC_DROPDOWN, L"typed");
        // Goes through OnOK, which saves the controls into the members before the dialog ends.
        // EndDialog alone would leave the old values in place.
        d.PostMessage(WM_COMMAND, IDOK);
    };
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(1, loadedSelection);
    EXPECT_STREQ(L"not in the list", loadedEditText);
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), loadedCheck);
    EXPECT_EQ(BST_UNCHECKED, dlg.check);
    EXPECT_STREQ(L"gamma", dlg.dropList);
    EXPECT_STREQ(L"typed", dlg.dropDown);
}

// An owner-drawn combo in a template measures before DDX reaches it: the
// dialog's default answer applies.
class MeasuringCombo : public CComboBox {
public:
    int measured = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        ++measured;
        mis->itemHeight = 30;
    }
    void DrawItem(LPDRAWITEMSTRUCT) override {}
};

class OwnerDrawDialog : public CDialog {
public:
    OwnerDrawDialog() : CDialog(IDD_OWNERDRAW) {}
    MeasuringCombo combo;
    // Attaches the combo during OnInitDialog, when the template's controls have already been
    // created and measured.
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_ODCOMBO, combo); }
};

TEST(DataExchangeTest, OwnerDrawnTemplateComboMeasuresSafelyBeforeSubclassing)
{
    OwnerDrawDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_OWNERDRAW));
    ASSERT_NE(nullptr, dlg.combo.m_hWnd);
    // The request to measure came while the dialog was creating its controls, before the object
    // was attached. The height checked next therefore comes from the dialog's default answer and
    // not from the 30 above.
    EXPECT_EQ(0, dlg.combo.measured);
    EXPECT_GT(dlg.combo.GetItemHeight(0), 0);
    dlg.DestroyWindow();
}

// ---------------------------------------------------------------------------
// Modeless dialogs

TEST(ModelessDialogTest, CreateTakesTheMainWindowAndEndDialogHides)
{
    CWinApp app(L"FwWndTests");
    wndtest::ScopedApp scoped(&app);
    CWnd main;
    ASSERT_TRUE(wndtest::CreateTopLevel(main, L"main"));
    app.m_pMainWnd = &main;

    EventLog log;
    ProbeDialog dlg;
    dlg.log = &log;
    // No parent is given, so the main window set above becomes the owner. OnInitDialog has already
    // run when Create returns.
    ASSERT_TRUE(dlg.Create(IDD_PROBE));
    EXPECT_EQ((std::vector<std::string>{"dialog create", "init"}), log.Events());
    EXPECT_EQ(main.m_hWnd, ::GetWindow(dlg.m_hWnd, GW_OWNER));
    dlg.ShowWindow(SW_SHOW);
    // Outside a modal loop, EndDialog hides the window and leaves it alive. Whoever created a
    // modeless dialog has to destroy it, as done below.
    dlg.EndDialog(IDCANCEL);
    EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.DestroyWindow();
    EXPECT_EQ(1, dlg.destroyCalls);
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

class Page : public CDialog {
public:
    Page() : CDialog(IDD_PAGE) {}
    int changes = 0;

protected:
    afx_msg void OnEditChange() { ++changes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Page, CDialog)
    ON_EN_CHANGE(IDC_PAGE_EDIT, &Page::OnEditChange)
END_MESSAGE_MAP()

TEST(ModelessDialogTest, ChildPageReceivesItsOwnControlsCommands)
{
    CWnd host;
    ASSERT_TRUE(wndtest::CreateTopLevel(host, L"page host"));
    Page page;
    ASSERT_TRUE(page.Create(IDD_PAGE, &host));
    EXPECT_EQ(host.m_hWnd, ::GetParent(page.m_hWnd));
    EXPECT_NE(0u, page.GetStyle() & WS_CHILD);
    // The edit sends EN_CHANGE to its parent, the page, before this call returns, so the count can
    // be checked without pumping.
    page.SetDlgItemText(IDC_PAGE_EDIT, L"x");
    EXPECT_EQ(1, page.changes);
    // Takes the page window along as a child. The page object outlives it on the stack, so its
    // handle must have been cleared.
    host.DestroyWindow();
    EXPECT_EQ(nullptr, page.m_hWnd);
}

// ---------------------------------------------------------------------------
// Exceptions never cross into the system

class Thrower : public CWnd {
public:
    int after = 0;
    int paints = 0;
    bool throwInPaint = false;

protected:
    // Framework exceptions are thrown as pointers, following MFC, so the boundary needs a
    // different catch for them than for the standard exceptions of the next handler.
    afx_msg LRESULT OnFrameworkError(WPARAM, LPARAM) { throw new CNotSupportedException(); }
    afx_msg LRESULT OnStdError(WPARAM, LPARAM) { throw std::runtime_error("broken handler"); }
    afx_msg LRESULT OnAfter(WPARAM, LPARAM)
    {
        ++after;
        // A result other than 0, to tell an answer that came through from the 0 returned for a
        // handler that threw.
        return 5;
    }
    afx_msg void OnPaint()
    {
        ++paints;
        // Thrown before the CPaintDC exists, so nothing has validated the window yet. Unless the
        // boundary does so, the system keeps asking for the same paint.
        if (throwInPaint)
            throw new CNotSupportedException();
        CPaintDC dc(this);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Thrower, CWnd)
    ON_MESSAGE(WM_APP + 1, &Thrower::OnFrameworkError)
    ON_MESSAGE(WM_APP + 2, &Thrower::OnStdError)
    ON_MESSAGE(WM_APP + 3, &Thrower::OnAfter)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(ExceptionBoundaryTest, ThrowingHandlersAreCaughtLoggedOnceAndTheProgramGoesOn)
{
    testsupport::LogCapture logs;
    testsupport::MessageBoxAnswers answers;
    answers.Expect(L"", IDOK, true);
    Thrower wnd;
    ASSERT_TRUE(wndtest::CreateTopLevel(wnd, L"thrower"));

    // A handler that throws gives 0 to the sender. The third message then shows that the window
    // goes on working.
    EXPECT_EQ(0, wnd.SendMessage(WM_APP + 1));
    EXPECT_EQ(0, wnd.SendMessage(WM_APP + 2));
    EXPECT_EQ(5, wnd.SendMessage(WM_APP + 3));
    EXPECT_EQ(2u, logs.Count(L"caught at the framework boundary"));
    EXPECT_EQ(1u, logs.Count(L"broken handler"));
    EXPECT_EQ(1u, answers.Count());  // a box for the framework's own exception only

    // Posted through a modal loop: the dialog keeps running.
    ProbeDialog dlg;
    dlg.onInit = [&](ProbeDialog& d) {
        ::PostMessageW(wnd.m_hWnd, WM_APP + 2, 0, 0);
        d.PostMessage(WM_APP + 1);
    };
    dlg.onApp = [](ProbeDialog& d, UINT) { d.EndDialog(12); };
    EXPECT_EQ(12, dlg.DoModal());
    // One entry from the message sent above and one from the posted message, which the dialog's
    // loop dispatched to the other window.
    EXPECT_EQ(2u, logs.Count(L"broken handler"));
    wnd.DestroyWindow();
}

TEST(ExceptionBoundaryTest, ThrowingPaintShowsOneBoxAndDoesNotCascade)
{
    testsupport::MessageBoxAnswers answers;
    answers.Expect(L"", IDOK, true);
    // While "up", the box runs a loop of its own, as the system's does.
    answers.OnShow([](const testsupport::ShownBox&) { testsupport::PumpFor(200); });
    Thrower wnd;
    ASSERT_TRUE(wndtest::CreateTopLevel(wnd, L"paint thrower"));
    // Lets the first paints of the new window finish while they do not throw yet; after that the
    // count starts from zero.
    testsupport::PumpPending();
    wnd.paints = 0;
    wnd.throwInPaint = true;
    wnd.Invalidate();
    // Sends the paint at once, so the exception and its box happen inside this call. The pumping
    // that follows gives a repeated paint time to show up.
    wnd.UpdateWindow();
    testsupport::PumpFor(200);
    EXPECT_EQ(1, wnd.paints);
    EXPECT_EQ(1u, answers.Count());
    // No second box opened while the first was up, although the loop of that box could have
    // delivered another WM_PAINT.
    EXPECT_EQ(1, answers.MaxOpen());
    wnd.throwInPaint = false;
    wnd.DestroyWindow();
}

}  // namespace
