// Creation through the hook, subclassing, the end of a window, the handle
// maps, null safety and the current-message record.
#include "framework/tests/wnd_probe.h"

#include <process.h>

using wndtest::EventLog;

namespace {

// Logs the order in which creation calls arrive, and counts one-time initialisation and the end of
// the window. log has to be set before the object gets a window, because the handlers write
// through it without a null check.
class CreateProbe : public CWnd {
public:
    EventLog* log = nullptr;
    int initialisations = 0;
    int postNcDestroy = 0;
    // ORed into the style inside PreCreateWindow, so the window is born with it and needs no later
    // style change.
    DWORD addStyle = 0;
    BOOL refuse = FALSE;
    // When set, OnCreate makes this object's window as child 12 while the parent is still being
    // created, which nests one creation inside another. The probe doesn't own it.
    CWnd* childToMake = nullptr;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override
    {
        cs.style |= addStyle;
        return !refuse;
    }
    void PreSubclassWindow() override
    {
        // The creation record tells the two paths apart: it is set while this object's window is
        // being made, and not when an existing window is being subclassed.
        const bool creating = IsCreatingThisWindow() != FALSE;
        log->Add(creating ? "presubclass creating" : "presubclass subclassing");
        // One-time initialisation happens here only when no creation follows.
        if (!creating)
            ++initialisations;
        // Sent from inside the callback to find out which procedure the window has at this moment.
        // If it is already the framework's, the map logs "user5"; if it is still the control's
        // own, nothing is logged.
        SendMessage(WM_USER + 5);
    }
    // Counts and deletes nothing, so a probe can live on the stack and take a second window after
    // the first has ended.
    void PostNcDestroy() override { ++postNcDestroy; }
    afx_msg BOOL OnNcCreate(LPCREATESTRUCTW cs)
    {
        log->Add("nccreate");
        return CWnd::OnNcCreate(cs);
    }
    afx_msg int OnCreate(LPCREATESTRUCTW cs)
    {
        // The record should be gone again by WM_CREATE. "create creating" in the log would show
        // that it outlived PreSubclassWindow.
        log->Add(IsCreatingThisWindow() ? "create creating" : "create");
        // A subclassed window was created earlier and gets no WM_CREATE, so this increment and the
        // one in PreSubclassWindow exclude each other: the count is 1 on either path.
        ++initialisations;
        if (childToMake != nullptr)
            wndtest::CreateChild(*childToMake, *this, 12);
        return CWnd::OnCreate(cs);
    }
    afx_msg LRESULT OnUser5(WPARAM, LPARAM)
    {
        log->Add("user5");
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CreateProbe, CWnd)
    ON_WM_NCCREATE()
    ON_WM_CREATE()
    ON_MESSAGE(WM_USER + 5, &CreateProbe::OnUser5)
END_MESSAGE_MAP()

class CreateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wndtest::CreateTopLevel(host, L"creation host")); }
    // Objects local to a test body are destroyed before this runs, so the probes let go of their
    // windows while the host still exists.
    void TearDown() override { host.DestroyWindow(); }
    CWnd host;
};

TEST_F(CreateTest, CreationAttachesBeforeTheFirstMessageAndInitialisesOnce)
{
    EventLog log;
    CreateProbe probe;
    probe.log = &log;
    ASSERT_TRUE(wndtest::CreateChild(probe, host, 11));
    // Attached before WM_NCCREATE; the creation record is set only while
    // PreSubclassWindow runs. (The default class's procedure is ours, so the
    // message sent from PreSubclassWindow reaches the map at once.)
    EXPECT_EQ((std::vector<std::string>{"presubclass creating", "user5", "nccreate", "create"}), log.Events());
    // This 1 comes from OnCreate, as PreSubclassWindow saw a creation in progress and left the
    // counter alone.
    EXPECT_EQ(1, probe.initialisations);
    EXPECT_EQ(&probe, CWnd::FromHandlePermanent(probe.m_hWnd));
}

TEST_F(CreateTest, SubclassingRunsPreSubclassWithoutTheRecordAndBeforeOurProcedure)
{
    EventLog log;
    CreateProbe probe;
    probe.log = &log;
    // Made with the plain API and no object, so the handle has no permanent entry and
    // SubclassWindow gets a window that already has a procedure of its own.
    const HWND raw = ::CreateWindowExW(0, L"STATIC", L"raw", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, host.m_hWnd,
                                       reinterpret_cast<HMENU>(13), ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, raw);
    // Asking now creates a wrapper for the handle before probe takes it over. The later lookups
    // must prefer probe all the same, while this older wrapper keeps its handle.
    CWnd* before = CWnd::FromHandle(raw);
    EXPECT_NE(&probe, before);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(raw));

    ASSERT_TRUE(probe.SubclassWindow(raw));
    // WM_USER+5 sent inside PreSubclassWindow went to the control itself.
    EXPECT_EQ((std::vector<std::string>{"presubclass subclassing"}), log.Events());
    probe.SendMessage(WM_USER + 5);
    // One event from PreSubclassWindow plus one from the message just sent. The same message now
    // reaches the map because the procedure has been exchanged in the meantime.
    EXPECT_EQ(2, static_cast<int>(log.Events().size()));
    EXPECT_EQ("user5", log.Events().back());
    EXPECT_EQ(1, probe.initialisations);
    // Permanent first, and again on a second look; the old wrapper stays valid.
    EXPECT_EQ(&probe, CWnd::FromHandle(raw));
    EXPECT_EQ(&probe, CWnd::FromHandle(raw));
    EXPECT_EQ(raw, before->m_hWnd);
}

TEST_F(CreateTest, EndOfWindowDetachesOnceAndTheObjectCanCreateAgain)
{
    EventLog log;
    CreateProbe probe;
    probe.log = &log;
    // Both rounds use the same object and the same child id, so the second one works only if the
    // first left neither a handle nor a map entry behind.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(wndtest::CreateChild(probe, host, 14)) << "round " << round;
        // Copied because DestroyWindow resets m_hWnd, and the checks below need the old value.
        const HWND hWnd = probe.m_hWnd;
        probe.DestroyWindow();
        EXPECT_EQ(nullptr, probe.m_hWnd);
        EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
        EXPECT_FALSE(::IsWindow(hWnd));
        // 1 after the first round, 2 after the second. A doubled call for one window would already
        // give 2 in round 0.
        EXPECT_EQ(round + 1, probe.postNcDestroy);
    }
}

TEST_F(CreateTest, PreCreateWindowEditsAreHonouredAndItsRefusalLeavesNoWindow)
{
    EventLog log;
    CreateProbe styled;
    styled.log = &log;
    styled.addStyle = WS_CLIPCHILDREN;
    ASSERT_TRUE(wndtest::CreateChild(styled, host, 15));
    EXPECT_NE(0u, styled.GetStyle() & WS_CLIPCHILDREN);

    CreateProbe refused;
    refused.log = &log;
    // PreCreateWindow now answers FALSE. The attempt must leave no trace: no handle in the object,
    // no child with id 16, and the same first child as before.
    refused.refuse = TRUE;
    const HWND before = ::GetWindow(host.m_hWnd, GW_CHILD);
    EXPECT_FALSE(wndtest::CreateChild(refused, host, 16));
    EXPECT_EQ(nullptr, refused.m_hWnd);
    EXPECT_EQ(nullptr, ::GetDlgItem(host.m_hWnd, 16));
    EXPECT_EQ(before, ::GetWindow(host.m_hWnd, GW_CHILD));
}

TEST_F(CreateTest, DefaultClassTakesDoubleClicksAndOurProcedureWorksWithoutAnObject)
{
    CWnd plain;
    ASSERT_TRUE(wndtest::CreateChild(plain, host, 17));
    // Without this class style Windows reports the second click as another button-down, and no
    // double-click message arrives.
    EXPECT_NE(0u, static_cast<UINT>(::GetClassLongPtrW(plain.m_hWnd, GCL_STYLE)) & CS_DBLCLKS);

    WNDCLASSW wc{};
    // With the framework's procedure as the class procedure, windows of this class use it from
    // their first message, whether or not an object belongs to them.
    wc.lpfnWndProc = FwWndProc;
    wc.hInstance = FwGetResourceHandle();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"FwTestOwnClass";
    ASSERT_TRUE(FwRegisterClass(&wc));
    ASSERT_TRUE(FwRegisterClass(&wc));  // again: already there counts as success

    CWnd attached;
    ASSERT_TRUE(attached.CreateEx(0, L"FwTestOwnClass", L"a", WS_CHILD | WS_VISIBLE, 0, 40, 50, 20, host.m_hWnd,
                                  reinterpret_cast<HMENU>(18)));
    EXPECT_EQ(&attached, CWnd::FromHandlePermanent(attached.m_hWnd));
    EXPECT_EQ(nullptr, attached.m_pfnSuper);  // the class procedure is ours already

    // No object takes part here, so FwWndProc finds none for this handle and has to fall back to
    // default handling for text and hit tests.
    const HWND loose = ::CreateWindowExW(0, L"FwTestOwnClass", L"loose", WS_CHILD | WS_VISIBLE, 60, 40, 50, 20,
                                         host.m_hWnd, reinterpret_cast<HMENU>(19), FwGetResourceHandle(), nullptr);
    ASSERT_NE(nullptr, loose);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(loose));
    ::SetWindowTextW(loose, L"changed");
    wchar_t text[32] = L"";
    ::GetWindowTextW(loose, text, 32);
    EXPECT_STREQ(L"changed", text);
    RECT looseRect;
    ::GetWindowRect(loose, &looseRect);
    // WM_NCHITTEST takes screen coordinates, hence the window rectangle. The window has no border,
    // so 5 pixels in from its corner is client area; a procedure that just answered 0 would fail
    // here.
    EXPECT_EQ(HTCLIENT, ::SendMessageW(loose, WM_NCHITTEST, 0, MAKELPARAM(looseRect.left + 5, looseRect.top + 5)));
    ::DestroyWindow(loose);
}

// First window of a new thread: the hook attaches it, not the thread's IME
// helper window; a window that makes a child in WM_CREATE gets its own.
struct ThreadCreation {
    // Found by title through the system, independently of the object, and compared with the handle
    // the hook gave to the object.
    HWND returned = nullptr;
    HWND attached = nullptr;
    wchar_t className[64] = L"";
    HWND childReturned = nullptr;
    HWND childAttached = nullptr;
    bool childIsChild = false;
};

// Works on a thread that has no window yet. The handles are copied into the result while both
// windows exist, and the checks on them are left to the test's own thread. If creation fails, the
// result stays null and the test's first check on it fails.
void CreateOnFreshThread(void* raw)
{
    auto* out = static_cast<ThreadCreation*>(raw);
    EventLog log;
    CreateProbe top;
    top.log = &log;
    CWnd child;
    top.childToMake = &child;
    if (top.CreateEx(0, nullptr, L"fresh thread", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr)) {
        out->returned = ::FindWindowExW(nullptr, nullptr, nullptr, L"fresh thread");
        out->attached = top.m_hWnd;
        ::GetClassNameW(top.m_hWnd, out->className, 64);
        // The system's answer for id 12, set beside the handle that the nested creation attached
        // to child.
        out->childReturned = ::GetDlgItem(top.m_hWnd, 12);
        out->childAttached = child.m_hWnd;
        out->childIsChild = ::GetParent(child.m_hWnd) == top.m_hWnd;
        // Ends the windows here because Windows lets only the creating thread destroy a window.
        top.DestroyWindow();
    }
}

TEST(CreateHookTest, FirstWindowOfANewThreadIsTheOneAttached)
{
    ThreadCreation result;
    ASSERT_TRUE(wndtest::RunOnThread(&CreateOnFreshThread, &result));
    ASSERT_NE(nullptr, result.attached);
    EXPECT_EQ(result.returned, result.attached);
    // CreateEx was given no class name, so the default class is expected. A helper window attached
    // by mistake would show another name.
    EXPECT_STREQ(L"FwWnd", result.className);
    EXPECT_NE(nullptr, result.childAttached);
    EXPECT_EQ(result.childReturned, result.childAttached);
    EXPECT_TRUE(result.childIsChild);
}

// A foreign procedure chained on top of a subclassed control, as hook
// classes do: the framework lets go without cutting it off.
WNDPROC g_belowHook = nullptr;
int g_hookSawNcDestroy = 0;

// Hands each message to the procedure that was on top when the hook was installed. It goes on
// doing so after the object has let go, so FwWndProc must still forward for a window without an
// object.
LRESULT CALLBACK ForeignHook(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY)
        ++g_hookSawNcDestroy;
    return ::CallWindowProcW(g_belowHook, hWnd, message, wParam, lParam);
}

TEST_F(CreateTest, ForeignHookOnTopKeepsWorkingAfterTheObjectLetsGo)
{
    const HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, host.m_hWnd,
                                        reinterpret_cast<HMENU>(20), FwGetResourceHandle(), nullptr);
    ASSERT_NE(nullptr, edit);
    CEdit object;
    ASSERT_TRUE(object.SubclassWindow(edit));
    g_hookSawNcDestroy = 0;
    g_belowHook =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForeignHook)));
    // The chain now runs from ForeignHook to FwWndProc to the edit's own procedure.
    EXPECT_EQ(&FwWndProc, g_belowHook);

    // Putting the edit's procedure back at this point would overwrite ForeignHook, so the object
    // detaches and the window's procedure slot stays as it is.
    EXPECT_EQ(edit, object.UnsubclassWindow());
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(edit));
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&ForeignHook), ::GetWindowLongPtrW(edit, GWLP_WNDPROC));
    // What the hook hands down still reaches the edit's own procedure.
    ::SetWindowTextW(edit, L"kept");
    wchar_t text[16] = L"";
    ::GetWindowTextW(edit, text, 16);
    EXPECT_STREQ(L"kept", text);
    ::DestroyWindow(edit);
    EXPECT_EQ(1, g_hookSawNcDestroy);
}

// A derived class whose own DestroyWindow must run when it is deleted calls
// it from its destructor.
class CountingDestroy : public CWnd {
public:
    // Points to a counter in the test, because the count is read after the object has been
    // deleted.
    int* destroyCalls = nullptr;
    // In a destructor a virtual call goes no further down than the class being destroyed. Once
    // ~CWnd runs this override is out of reach, so the call has to be made here.
    ~CountingDestroy() override { DestroyWindow(); }
    BOOL DestroyWindow() override
    {
        if (m_hWnd == nullptr)
            return FALSE;
        ++*destroyCalls;
        return CWnd::DestroyWindow();
    }
};

TEST_F(CreateTest, DeletingAnObjectWithAWindowRunsTheDerivedDestroyOnce)
{
    int calls = 0;
    auto* wnd = new CountingDestroy();
    wnd->destroyCalls = &calls;
    ASSERT_TRUE(wndtest::CreateChild(*wnd, host, 21));
    const HWND hWnd = wnd->m_hWnd;
    delete wnd;
    EXPECT_EQ(1, calls);
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));

    // The base destructor alone still destroys the window.
    auto* plain = new CWnd();
    ASSERT_TRUE(wndtest::CreateChild(*plain, host, 22));
    const HWND plainHwnd = plain->m_hWnd;
    delete plain;
    EXPECT_FALSE(::IsWindow(plainHwnd));
}

// Every wrapper on an object without a window answers 0 and touches nothing
// (a NULL handle would mean "the whole desktop" to several calls).
class PaintCounter : public CWnd {
public:
    int paints = 0;

protected:
    afx_msg void OnPaint()
    {
        ++paints;
        // Beginning and ending the paint validates the window. Without it WM_PAINT would keep
        // coming and the count would grow by itself.
        CPaintDC dc(this);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintCounter, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(CreateTest, WrappersOnAnObjectWithoutAWindowDoNothing)
{
    // A visible bystander. If a call below reached the system with a null handle and redrew other
    // windows, this one would be painted again.
    PaintCounter sentinel;
    ASSERT_TRUE(wndtest::CreateChild(sentinel, host, 23));
    sentinel.UpdateWindow();
    testsupport::PumpPending();
    // Zeroed after the first paint has been pumped through, so a later count comes from the calls
    // below.
    sentinel.paints = 0;

    CWnd empty;
    empty.Invalidate();
    empty.InvalidateRect(nullptr);
    empty.RedrawWindow();
    empty.UpdateWindow();
    empty.ShowWindow(SW_SHOW);
    empty.MoveWindow(0, 0, 10, 10);
    empty.SetWindowText(L"x");
    empty.SetFocus();
    EXPECT_EQ(0, empty.SendMessage(WM_GETTEXTLENGTH));
    EXPECT_FALSE(empty.PostMessage(WM_NULL));
    EXPECT_EQ(0u, empty.GetStyle());
    EXPECT_EQ(0, empty.GetDlgCtrlID());
    EXPECT_EQ(nullptr, empty.GetParent());
    EXPECT_EQ(nullptr, empty.GetDlgItem(1));
    EXPECT_EQ(nullptr, empty.GetDC());
    EXPECT_EQ(0u, empty.SetTimer(1, 10));
    EXPECT_FALSE(empty.IsWindowVisible());
    EXPECT_EQ(0, empty.Default());
    CString text(L"unchanged");
    empty.GetWindowText(text);
    // Output arguments are cleared instead of left alone: the text becomes empty here, and the
    // rectangle (1, 2, 3, 4) becomes all zeros below.
    EXPECT_TRUE(text.IsEmpty());
    CRect rect(1, 2, 3, 4);
    empty.GetClientRect(&rect);
    EXPECT_TRUE(rect.IsRectNull());
    EXPECT_EQ(nullptr, FwHwndOf(nullptr));
    CWnd* none = nullptr;
    EXPECT_EQ(nullptr, none->GetSafeHwnd());

    // WM_PAINT is delivered through the message loop, so a stray repaint needs this time to show
    // itself before the count is checked.
    testsupport::PumpFor(100);
    EXPECT_EQ(0, sentinel.paints);
}

// The current-message record: Default replays the message being handled,
// after nested dispatch and through a hook's scope.
class Relay : public CWnd {
public:
    int pokes = 0;

protected:
    afx_msg LRESULT OnPoke(WPARAM, LPARAM)
    {
        ++pokes;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Relay, CWnd)
    ON_MESSAGE(WM_APP + 1, &Relay::OnPoke)
END_MESSAGE_MAP()

class CharEdit : public CEdit {
public:
    Relay* relay = nullptr;
    MSG seen{};
    DWORD posTime = 0;
    DWORD posPoint = 0;

protected:
    afx_msg void OnChar(UINT, UINT, UINT)
    {
        // While this nested send runs, WM_APP + 1 is the current message. The record must name
        // WM_CHAR again on return, or Default would replay the wrong message and the letter would
        // be missing from the edit.
        relay->SendMessage(WM_APP + 1);  // another framework window in between
        Default();
    }
    afx_msg void OnMouseMove(UINT, CPoint)
    {
        // Copied, because the record changes with the next message that is dispatched.
        seen = *GetCurrentMessage();
        posTime = static_cast<DWORD>(::GetMessageTime());
        posPoint = ::GetMessagePos();
        Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CharEdit, CEdit)
    ON_WM_CHAR()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

TEST_F(CreateTest, DefaultReplaysTheOuterMessageAfterNestedDispatch)
{
    Relay relay;
    ASSERT_TRUE(wndtest::CreateChild(relay, host, 24));
    CharEdit edit;
    edit.relay = &relay;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 60, 120, 82), &host, 25));
    edit.SendMessage(WM_CHAR, L'q', 1);
    edit.SendMessage(WM_CHAR, L'z', 1);
    CString text;
    edit.GetWindowText(text);
    EXPECT_STREQ(L"qz", text);
    // One poke for each of the two characters, which shows that the nested dispatch did take
    // place.
    EXPECT_EQ(2, relay.pokes);

    // A hook procedure's scope sets and restores the record around a call.
    MSG outer{};
    MSG inner{};
    MSG after{};
    {
        CCurrentMessageScope outerScope(edit.m_hWnd, WM_APP + 7, 70, 700);
        outer = *CWnd::GetCurrentMessage();
        {
            CCurrentMessageScope innerScope(relay.m_hWnd, WM_APP + 8, 80, 800);
            inner = *CWnd::GetCurrentMessage();
            // A third level inside the two scopes. After it and the inner scope have ended, the
            // record must be the outer one again, time and point included.
            relay.SendMessage(WM_APP + 1);
        }
        after = *CWnd::GetCurrentMessage();
    }
    EXPECT_EQ(static_cast<UINT>(WM_APP + 8), inner.message);
    EXPECT_EQ(outer.hwnd, after.hwnd);
    EXPECT_EQ(outer.message, after.message);
    EXPECT_EQ(outer.wParam, after.wParam);
    EXPECT_EQ(outer.lParam, after.lParam);
    EXPECT_EQ(outer.time, after.time);
    EXPECT_EQ(outer.pt.x, after.pt.x);
    EXPECT_EQ(outer.pt.y, after.pt.y);

    // A posted message: the record's time and point are the queue's.
    edit.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return edit.seen.message == WM_MOUSEMOVE; }, 3000));
    EXPECT_EQ(edit.posTime, edit.seen.time);
    // GetMessagePos packs two signed 16-bit values. The casts keep coordinates negative on a
    // monitor left of or above the primary one.
    EXPECT_EQ(static_cast<short>(LOWORD(edit.posPoint)), edit.seen.pt.x);
    EXPECT_EQ(static_cast<short>(HIWORD(edit.posPoint)), edit.seen.pt.y);
    EXPECT_EQ(static_cast<LPARAM>(MAKELPARAM(5, 6)), edit.seen.lParam);
}

}  // namespace
