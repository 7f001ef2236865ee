// Reflection: a parent hands its children's notifications back to them.
#include "framework/tests/wnd_probe.h"

using wndtest::EventLog;

namespace {

const UINT kButtonId = 501;
const UINT kStaticId = 502;
// Differs from NM_CUSTOMDRAW, the code ReflectingButton reflects, so a notification with this code
// can match only the parent's entry.
const UINT kCustomDrawCode = 0x807B;

// The parent: knows some notifications, logs what reaches its own entries.
class Parent : public CWnd {
public:
    EventLog* log = nullptr;
    // When FALSE, OnCustomDraw logs but leaves the result as it found it.
    BOOL setCustomDrawResult = FALSE;

protected:
    afx_msg void OnButtonClicked() { log->Add("parent clicked"); }
    afx_msg void OnStaticClicked() { log->Add("parent static"); }
    afx_msg void OnCode807B(NMHDR*, LRESULT*) { log->Add("parent 807B"); }
    // Parent's own map has no entry for this handler; it is reached only through ResultParent.
    // That lets the same class play the parent that knows nothing of custom draw.
    afx_msg void OnCustomDraw(NMHDR*, LRESULT* result)
    {
        log->Add("parent customdraw");
        if (setCustomDrawResult)
            *result = CDRF_SKIPDEFAULT;
    }
    // Logs idFrom rather than the id in the map entry, so the log shows both which entry matched
    // and which tool was named.
    afx_msg void OnTipFromPopup(NMHDR* nmhdr, LRESULT*) { log->Add("parent tip " + std::to_string(nmhdr->idFrom)); }
    afx_msg void OnTipFromTool(NMHDR*, LRESULT*) { log->Add("parent tool 1027"); }
    // The bar is null when the message carries no control handle, that is, when the window's own
    // scroll bar sent it.
    afx_msg void OnVScroll(UINT code, UINT, CScrollBar* bar)
    {
        log->Add(bar != nullptr ? "parent vscroll bar " + std::to_string(code) : "parent vscroll own");
    }
    DECLARE_MESSAGE_MAP()
};

// The two TTN_NEEDTEXTW entries differ only in their id. Which one runs tells whether the
// framework matched the sender's control id (0) or the idFrom value (1027).
BEGIN_MESSAGE_MAP(Parent, CWnd)
    ON_BN_CLICKED(kButtonId, &Parent::OnButtonClicked)
    ON_STN_CLICKED(kStaticId, &Parent::OnStaticClicked)
    ON_NOTIFY(kCustomDrawCode, kButtonId, &Parent::OnCode807B)
    ON_NOTIFY(TTN_NEEDTEXTW, 0, &Parent::OnTipFromPopup)
    ON_NOTIFY(TTN_NEEDTEXTW, 1027, &Parent::OnTipFromTool)
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

// A parent with its own custom-draw entry that sets a result.
class ResultParent : public Parent {
protected:
    afx_msg void OnCustomDrawHere(NMHDR* nmhdr, LRESULT* result) { OnCustomDraw(nmhdr, result); }
    DECLARE_MESSAGE_MAP()
};

// Chains to Parent's map, so the other notifications are handled as before and only NM_CUSTOMDRAW
// from the button is added.
BEGIN_MESSAGE_MAP(ResultParent, Parent)
    ON_NOTIFY(NM_CUSTOMDRAW, kButtonId, &ResultParent::OnCustomDrawHere)
END_MESSAGE_MAP()

class ReflectingButton : public CButton {
public:
    EventLog* log = nullptr;
    // Returned by OnClickedEx: TRUE keeps the click from the parent, FALSE lets the parent's entry
    // run after the child's.
    BOOL consume = FALSE;

protected:
    afx_msg BOOL OnClickedEx()
    {
        log->Add("child clicked");
        return consume;
    }
    // Writes a result and still returns FALSE. The parent therefore gets its turn, and the child's
    // value stands only if the parent does not set another.
    afx_msg BOOL OnCustomDrawEx(NMHDR*, LRESULT* result)
    {
        log->Add("child customdraw");
        *result = CDRF_NOTIFYITEMDRAW;
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectingButton, CButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &ReflectingButton::OnClickedEx)
    ON_NOTIFY_REFLECT_EX(NM_CUSTOMDRAW, &ReflectingButton::OnCustomDrawEx)
END_MESSAGE_MAP()

class ReflectingStatic : public CStatic {
public:
    EventLog* log = nullptr;

protected:
    afx_msg void OnClicked() { log->Add("child static"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectingStatic, CStatic)
    ON_CONTROL_REFLECT(STN_CLICKED, &ReflectingStatic::OnClicked)
END_MESSAGE_MAP()

class ReflectTest : public ::testing::Test {
protected:
    // Each log pointer is set before its window is created, because the handlers use it without a
    // null check and messages can arrive during creation.
    void SetUp() override
    {
        parent.log = &log;
        ASSERT_TRUE(wndtest::CreateTopLevel(parent, L"reflection"));
        button.log = &log;
        ASSERT_TRUE(
            button.Create(L"button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(5, 5, 80, 30), &parent, kButtonId));
        label.log = &log;
        ASSERT_TRUE(
            label.Create(L"label", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(5, 40, 80, 60), &parent, kStaticId));
    }
    // Destroying the parent also destroys its child windows, while the C++ objects of the fixture
    // still exist.
    void TearDown() override { parent.DestroyWindow(); }

    // Sends instead of posting, so the header on this stack frame stays valid until the answer is
    // back. The sender's handle and idFrom are separate arguments, because a test may need them to
    // disagree.
    LRESULT Notify(CWnd& to, HWND from, UINT_PTR idFrom, UINT code)
    {
        NMHDR nmhdr{from, idFrom, code};
        return to.SendMessage(WM_NOTIFY, idFrom, reinterpret_cast<LPARAM>(&nmhdr));
    }

    // Declared before the windows and so destroyed after them; they hold its address.
    EventLog log;
    Parent parent;
    ReflectingButton button;
    ReflectingStatic label;
};

TEST_F(ReflectTest, CommandReflectionExLetsTheParentRunUnlessTheChildConsumes)
{
    // With FALSE both handlers run, the child's first; the order of the two log entries is part of
    // the check.
    button.consume = FALSE;
    button.SendMessage(BM_CLICK);  // the button's own BN_CLICKED to its parent
    EXPECT_EQ((std::vector<std::string>{"child clicked", "parent clicked"}), log.Events());

    log.Clear();
    button.consume = TRUE;
    // The same click is sent by hand as WM_COMMAND. The child now returns TRUE, and the parent's
    // entry for kButtonId must stay silent.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(button.m_hWnd));
    EXPECT_EQ((std::vector<std::string>{"child clicked"}), log.Events());

    // A plain reflect entry consumes the notification.
    log.Clear();
    // Parent has an entry for this control as well, so a missing "parent static" shows that the
    // void handler counted as having handled the message.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(kStaticId, STN_CLICKED), reinterpret_cast<LPARAM>(label.m_hWnd));
    EXPECT_EQ((std::vector<std::string>{"child static"}), log.Events());
}

TEST_F(ReflectTest, ChildResultIsTheAnswerWhenTheParentHasNoEntry)
{
    // Parent has no entry for NM_CUSTOMDRAW. The child's CDRF_NOTIFYITEMDRAW must come back even
    // though its handler returned FALSE.
    EXPECT_EQ(CDRF_NOTIFYITEMDRAW, Notify(parent, button.m_hWnd, kButtonId, NM_CUSTOMDRAW));
    EXPECT_EQ((std::vector<std::string>{"child customdraw"}), log.Events());

    // With an entry of its own that sets a result, the parent's result wins.
    EventLog other;
    ResultParent withEntry;
    withEntry.log = &other;
    withEntry.setCustomDrawResult = TRUE;
    ASSERT_TRUE(wndtest::CreateTopLevel(withEntry, L"result parent"));
    ReflectingButton child;
    child.log = &other;
    ASSERT_TRUE(child.Create(L"b", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &withEntry, kButtonId));
    // The child runs first and answers CDRF_NOTIFYITEMDRAW, then the parent's entry answers
    // CDRF_SKIPDEFAULT, and the later value is returned.
    EXPECT_EQ(CDRF_SKIPDEFAULT, Notify(withEntry, child.m_hWnd, kButtonId, NM_CUSTOMDRAW));
    EXPECT_EQ((std::vector<std::string>{"child customdraw", "parent customdraw"}), other.Events());
    // Takes the child window with it before the local objects and their log go out of scope.
    withEntry.DestroyWindow();
}

TEST_F(ReflectTest, NotificationsMatchByCodeAndByTheSendersControlId)
{
    // Another code from the same child: the parent's entry, not the child's
    // custom-draw reflect entry.
    Notify(parent, button.m_hWnd, kButtonId, kCustomDrawCode);
    EXPECT_EQ((std::vector<std::string>{"parent 807B"}), log.Events());

    // A popup tooltip has control id 0 while idFrom names the tool.
    log.Clear();
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&parent));
    // The tooltip's handle leads to control id 0 while idFrom is 1027. The entry for 0 must win,
    // giving "parent tip 1027" and not "parent tool 1027".
    Notify(parent, tips.m_hWnd, 1027, TTN_NEEDTEXTW);
    EXPECT_EQ((std::vector<std::string>{"parent tip 1027"}), log.Events());
    tips.DestroyWindow();
}

// Colours: the child's CtlColor decides unless it answers NULL.
class ColourStatic : public CStatic {
public:
    // The brush CtlColor hands back; null means that the child has no opinion and the default has
    // to be used.
    HBRUSH answer = nullptr;
    int asked = 0;

protected:
    afx_msg HBRUSH CtlColor(CDC*, UINT)
    {
        ++asked;
        return answer;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ColourStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class ColourParent : public CWnd {
public:
    int asked = 0;

protected:
    // Counts the call and then leaves the answer to the base class, so both this parent and the
    // child are asked once for one message.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind)
    {
        ++asked;
        return CWnd::OnCtlColor(dc, wnd, kind);  // the base handler reflects
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ColourParent, CWnd)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(ReflectTest, ReflectedCtlColorAnswersOrFallsBackToTheDefaultBrush)
{
    ColourStatic child;
    ASSERT_TRUE(child.Create(L"c", WS_CHILD | WS_VISIBLE, CRect(0, 70, 40, 90), &parent, 503));
    CClientDC dc(&child);
    const WPARAM hdc = reinterpret_cast<WPARAM>(dc.m_hDC);
    const LPARAM hwnd = reinterpret_cast<LPARAM>(child.m_hWnd);
    // Taken directly from DefWindowProcW as the yardstick for the null case below; this call does
    // not go through the child's handler.
    const LRESULT plainDefault = ::DefWindowProcW(parent.m_hWnd, WM_CTLCOLORSTATIC, hdc, hwnd);

    child.answer = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    EXPECT_EQ(reinterpret_cast<LRESULT>(child.answer), parent.SendMessage(WM_CTLCOLORSTATIC, hdc, hwnd));
    child.answer = nullptr;
    EXPECT_EQ(plainDefault, parent.SendMessage(WM_CTLCOLORSTATIC, hdc, hwnd));
    // One call for the grey brush and one for the null answer: the child is asked even when it
    // then declines.
    EXPECT_EQ(2, child.asked);

    // A parent with its own handler that calls the base still asks the child.
    ColourParent own;
    ASSERT_TRUE(wndtest::CreateTopLevel(own, L"colours"));
    // From here on the colour message goes to the new parent; the old one has no WM_CTLCOLOR entry
    // in its map.
    child.SetParent(&own);
    child.answer = static_cast<HBRUSH>(::GetStockObject(DKGRAY_BRUSH));
    EXPECT_EQ(reinterpret_cast<LRESULT>(child.answer), own.SendMessage(WM_CTLCOLORSTATIC, hdc, hwnd));
    EXPECT_EQ(1, own.asked);
    EXPECT_EQ(3, child.asked);
    child.DestroyWindow();
    own.DestroyWindow();
}

// Owner draw: the virtuals of the control wrappers are reached through
// reflection, also while the control is still being created.
class DrawnButton : public CButton {
public:
    int drawn = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        ++drawn;
        ::FillRect(dis->hDC, &dis->rcItem, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
};

class MeasuredList : public CListBox {
public:
    // The item ids in the order in which the list box asked for their heights.
    std::vector<UINT> measured;
    bool addInCreate = false;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        measured.push_back(mis->itemID);
        mis->itemHeight = 18;
    }
    void DrawItem(LPDRAWITEMSTRUCT) override {}

protected:
    afx_msg int OnCreate(LPCREATESTRUCTW cs)
    {
        // The base must run first: the list box sets up its storage while it handles WM_CREATE,
        // and AddString needs that storage.
        if (CListBox::OnCreate(cs) == -1)
            return -1;
        // Adding items here makes the list box ask for their heights before Create has returned,
        // so reflection must already work at that point.
        if (addInCreate)
            for (const wchar_t* text : {L"one", L"two", L"three"})
                AddString(text);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MeasuredList, CListBox)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(ReflectTest, OwnerDrawReachesTheControlsVirtuals)
{
    DrawnButton drawnButton;
    ASSERT_TRUE(drawnButton.Create(L"d", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(100, 5, 160, 30), &parent, 504));
    drawnButton.Invalidate();
    drawnButton.UpdateWindow();
    // Waits for at least one drawing and not for an exact number, since the system may ask for
    // more than one paint.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return drawnButton.drawn > 0; }, 3000));

    MeasuredList variable;
    variable.addInCreate = true;
    ASSERT_TRUE(variable.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS,
                                CRect(100, 40, 200, 120), &parent, 505));
    // A variable-height list asks once for each added string, so three strings give the ids 0, 1
    // and 2, all during Create.
    EXPECT_EQ((std::vector<UINT>{0, 1, 2}), variable.measured);
    EXPECT_EQ(18, variable.GetItemHeight(1));

    MeasuredList fixed;
    ASSERT_TRUE(fixed.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(210, 40, 300, 120),
                             &parent, 506));
    // A fixed-height list asks just once, at creation and without any items; the 18 set by
    // MeasureItem then holds for the whole list.
    EXPECT_EQ(1u, fixed.measured.size());
    EXPECT_EQ(18, fixed.GetItemHeight(0));
}

// Scroll bars: the parent's handler runs unless the bar reflects.
class ReflectingBar : public CScrollBar {
public:
    EventLog* log = nullptr;

protected:
    afx_msg void VScroll(UINT code, UINT) { log->Add("bar vscroll " + std::to_string(code)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectingBar, CScrollBar)
    ON_WM_VSCROLL_REFLECT()
END_MESSAGE_MAP()

TEST_F(ReflectTest, ScrollMessagesGoToTheBarOnlyWhenItReflects)
{
    CScrollBar plain;
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(250, 0, 266, 100), &parent, 507));
    ReflectingBar reflecting;
    reflecting.log = &log;
    ASSERT_TRUE(reflecting.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(270, 0, 286, 100), &parent, 508));

    // The log holds the numeric scroll codes: SB_LINEDOWN is 1 and SB_PAGEDOWN is 3. The third
    // message has no bar handle, so the parent takes it as its own scroll bar.
    parent.SendMessage(WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(plain.m_hWnd));
    parent.SendMessage(WM_VSCROLL, SB_PAGEDOWN, reinterpret_cast<LPARAM>(reflecting.m_hWnd));
    parent.SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ((std::vector<std::string>{"parent vscroll bar 1", "bar vscroll 3", "parent vscroll own"}), log.Events());
}

// An edit with a reflect entry keeps getting its notifications after it is
// moved under another framework window.
class UpdatingEdit : public CEdit {
public:
    int updates = 0;

protected:
    afx_msg void OnUpdate() { ++updates; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(UpdatingEdit, CEdit)
    ON_CONTROL_REFLECT(EN_UPDATE, &UpdatingEdit::OnUpdate)
END_MESSAGE_MAP()

TEST_F(ReflectTest, ReparentedEditStillGetsItsReflectedNotifications)
{
    UpdatingEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(5, 100, 120, 122), &parent, 509));
    edit.SetWindowText(L"first");
    // Setting the text of a single-line edit sends one EN_UPDATE to its parent, which hands it
    // back to the edit.
    EXPECT_EQ(1, edit.updates);

    // A bare CWnd with no entries of its own, so the second update can reach the edit only by
    // reflection from this new parent.
    CWnd other;
    ASSERT_TRUE(wndtest::CreateChild(other, parent, 510, 130, 100));
    edit.SetParent(&other);
    edit.SetWindowText(L"second");
    EXPECT_EQ(2, edit.updates);
}

// A child that sends a notification to a parent that knows nothing of it
// gets it back (the tree and list editors rely on this round trip).
class RoundTrip : public CWnd {
public:
    int ended = 0;

protected:
    // TRUE travels back through the parent as the result of the SendMessageW call in the test.
    afx_msg void OnEndLabelEdit(NMHDR*, LRESULT* result)
    {
        ++ended;
        *result = TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoundTrip, CWnd)
    ON_NOTIFY_REFLECT(LVN_ENDLABELEDITW, &RoundTrip::OnEndLabelEdit)
END_MESSAGE_MAP()

TEST_F(ReflectTest, NotificationSentToAnUnknowingParentComesBackToTheSender)
{
    RoundTrip child;
    ASSERT_TRUE(wndtest::CreateChild(child, parent, 511));
    // The structure begins with its NMHDR, so its address can be passed where WM_NOTIFY expects a
    // header.
    NMLVDISPINFOW info{};
    info.hdr.hwndFrom = child.m_hWnd;
    // The child's own id is 511. The notification can come back to it only if the sender is found
    // by hwndFrom and not by this id.
    info.hdr.idFrom = 999;  // the editor's id, not the list's
    info.hdr.code = LVN_ENDLABELEDITW;
    EXPECT_EQ(TRUE, ::SendMessageW(parent.m_hWnd, WM_NOTIFY, 999, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(1, child.ended);
    EXPECT_TRUE(log.Events().empty());
}

}  // namespace
