// The docking MDI frame treats a docked child as its active child for
// commands, pre-translation, menus, help, new windows and the title, and a
// dockable child closes, activates and stays hidden on its own terms.
#include "oxctl/dock/tests/DockProgramFixture.h"

#include <string>
#include <vector>

namespace {

using docktest::DockProgramFixture;

// Each id is mapped in a different set of classes: the first in the view and the frame, the second
// in the frame alone, the third in the application alone. What lands in g_heard therefore shows
// where along the command route the search stopped.
const UINT kViewAndFrameCommand = 0x8101;
const UINT kFrameCommand = 0x8102;
const UINT kAppCommand = 0x8103;

// One entry per handler run, in order, shared by the view, frame and application handlers.
// Comparing it with a one-element vector proves both who answered and that nobody answered as
// well.
std::vector<std::wstring> g_heard;

// A view that takes one command and names its document when it does.
class RoutingView : public CView {
    DECLARE_DYNCREATE(RoutingView)
protected:
    // The title tells two views of the same class apart: a command taken on the document titled
    // "Docked" is heard as "view:Docked", on the other as "view:Plain".
    void OnViewCommand() { g_heard.push_back(L"view:" + std::wstring(GetDocument()->GetTitle())); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RoutingView, CView)
BEGIN_MESSAGE_MAP(RoutingView, CView)
    ON_COMMAND(kViewAndFrameCommand, &RoutingView::OnViewCommand)
END_MESSAGE_MAP()

class RoutingFrame : public COXMDIFrameWndSizeDock {
protected:
    // Runs for the shared id only when no view took it first, so "frame" heard for that command
    // would mean the active child's view was passed over.
    void OnViewCommand() { g_heard.push_back(L"frame"); }
    void OnFrameCommand() { g_heard.push_back(L"frame"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RoutingFrame, COXMDIFrameWndSizeDock)
    ON_COMMAND(kViewAndFrameCommand, &RoutingFrame::OnViewCommand)
    ON_COMMAND(kFrameCommand, &RoutingFrame::OnFrameCommand)
END_MESSAGE_MAP()

class RoutingApp : public COXSkinnedApp {
protected:
    void OnAppCommand() { g_heard.push_back(L"app"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RoutingApp, COXSkinnedApp)
    ON_COMMAND(kAppCommand, &RoutingApp::OnAppCommand)
END_MESSAGE_MAP()

// A child that records what reaches it before translation and its help
// requests, answering help when told to.
class ListeningChild : public COXMDIChildWndSizeDock {
    DECLARE_DYNCREATE(ListeningChild)
public:
    // Virtual key codes of the WM_KEYDOWN messages seen, in order; other messages leave no trace
    // here.
    std::vector<UINT> m_preTranslated;
    std::vector<LPARAM> m_helpAsked;
    // Becomes the result of WM_COMMANDHELP: TRUE claims the request, FALSE leaves the frame to ask
    // further on.
    BOOL m_bAnswerHelp = TRUE;

    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Only notes the key and still hands the message to the base class, so listening does not
        // change whether the key is consumed.
        if (msg->message == WM_KEYDOWN)
            m_preTranslated.push_back(static_cast<UINT>(msg->wParam));
        return COXMDIChildWndSizeDock::PreTranslateMessage(msg);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Answered without the base class, so the recorded lParam is what the frame sent and the
        // result depends on m_bAnswerHelp alone.
        if (message == WM_COMMANDHELP) {
            m_helpAsked.push_back(lParam);
            return m_bAnswerHelp;
        }
        return COXMDIChildWndSizeDock::WindowProc(message, wParam, lParam);
    }
};

IMPLEMENT_DYNCREATE(ListeningChild, COXMDIChildWndSizeDock)

// A document that counts its deletions and may refuse to close.
class CountedDocument : public CDocument {
public:
    // Static because it is read after the documents it counts are gone; SetUp puts it back to zero
    // for each test.
    static int s_deleted;
    BOOL m_bRefuseClose = FALSE;
    ~CountedDocument() override { ++s_deleted; }
    // A refusal comes before the base class is asked; with the flag off the document behaves like
    // a plain CDocument.
    BOOL CanCloseFrame(CFrameWnd* frame) override { return m_bRefuseClose ? FALSE : CDocument::CanCloseFrame(frame); }
};
int CountedDocument::s_deleted = 0;

class DockFrame : public DockProgramFixture {
protected:
    COXSkinnedApp* MakeApp() override { return new RoutingApp; }
    COXMDIFrameWndSizeDock* MakeFrame() override { return new RoutingFrame; }

    void SetUp() override
    {
        // Both records outlive a test, so what the previous one left is dropped before the program
        // is built.
        g_heard.clear();
        CountedDocument::s_deleted = 0;
        DockProgramFixture::SetUp();
    }

    // Takes things down in order of dependence: docked children give up their bars, the MDI
    // children are destroyed, then the documents go, and the program itself last. A test that has
    // already lost its frame skips the window part.
    void TearDown() override
    {
        if (m_frame && m_frame->GetSafeHwnd()) {
            // Undocking hands each view back to its own child window, so destroying that child
            // below takes the view along.
            m_frame->UndockAllChildren();
            // Reads the first child afresh on each turn, since destroying a window removes it from
            // the list being walked. A window without a permanent CWnd cannot be destroyed this
            // way and would come up first again for ever, hence the break.
            for (HWND w = ::GetWindow(m_frame->m_hWndMDIClient, GW_CHILD); w;
                 w = ::GetWindow(m_frame->m_hWndMDIClient, GW_CHILD))
                if (CWnd* child = CWnd::FromHandlePermanent(w))
                    child->DestroyWindow();
                else
                    break;
        }
        // These are the documents that do not delete themselves; they are freed after the child
        // windows so that no view is left pointing at one.
        for (CDocument* doc : m_docs)
            delete doc;
        DockProgramFixture::TearDown();
    }

    // The fixture owns the document unless autoDelete is set. A self-deleting one is kept out of
    // m_docs, because it goes with its last frame and TearDown would free it a second time.
    CDocument* NewDocument(LPCWSTR title, BOOL autoDelete = FALSE)
    {
        auto* doc = new CountedDocument;
        doc->m_bAutoDelete = autoDelete;
        doc->SetTitle(title);
        if (!autoDelete)
            m_docs.push_back(doc);
        return doc;
    }

    // A plain child and a docked one, each on its own document; the docked
    // one is the frame's active child.
    void MakePlainAndDocked()
    {
        m_plain = AddChild<ListeningChild>(NewDocument(L"Plain"), RUNTIME_CLASS(RoutingView));
        m_docked = AddChild<ListeningChild>(NewDocument(L"Docked"), RUNTIME_CLASS(RoutingView));
        ASSERT_TRUE(m_plain && m_docked);
        ASSERT_TRUE(m_docked->SetDocked(TRUE, CBRS_ALIGN_BOTTOM, FALSE));
        ASSERT_EQ(m_docked, m_frame->GetActiveChild());
        // The MDI client itself reports the plain child.
        ::SendMessageW(m_frame->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_plain->m_hWnd), 0);
        m_frame->ActivateChild(m_docked);
        ASSERT_EQ(m_docked, m_frame->GetActiveChild());
        // This is the state the tests build on: the frame's active child is the docked one while
        // the MDI client still names the plain one. Code that asked the client instead of the
        // frame would pick the wrong child, and the tests would notice.
        ASSERT_NE(static_cast<CMDIChildWnd*>(m_docked), m_frame->MDIGetActive());
    }

    // Documents owned by the fixture, freed in TearDown; see NewDocument for which ones are
    // entered.
    std::vector<CDocument*> m_docs;
    ListeningChild* m_plain = nullptr;
    ListeningChild* m_docked = nullptr;
};

TEST_F(DockFrame, CommandsGoToTheActiveChildsViewThenTheFrameThenTheApplicationADockedChildIncluded)
{
    MakePlainAndDocked();
    EXPECT_EQ(static_cast<CFrameWnd*>(m_docked), m_frame->GetActiveFrame());
    struct Case {
        UINT command;
        std::wstring heard;
    } const cases[] = {
        {kViewAndFrameCommand, L"view:Docked"},
        {kFrameCommand, L"frame"},
        {kAppCommand, L"app"},
    };
    for (const Case& c : cases) {
        g_heard.clear();
        m_frame->SendMessage(WM_COMMAND, c.command);
        // Sent to the frame window as a menu choice would be. For the first id the expected list
        // is just "view:Docked", so the frame's own handler for the same id must stay silent.
        EXPECT_EQ(std::vector<std::wstring>{c.heard}, g_heard) << c.command;
    }
    // The plain child made active takes the view's command instead.
    m_frame->ActivateChild(m_plain);
    EXPECT_EQ(static_cast<CMDIChildWnd*>(m_plain), m_frame->GetActiveChild());
    g_heard.clear();
    m_frame->SendMessage(WM_COMMAND, kViewAndFrameCommand);
    EXPECT_EQ(std::vector<std::wstring>{L"view:Plain"}, g_heard);
}

TEST_F(DockFrame, KeysForADockedViewPassTheDockedChildsPreTranslationAndTheDockCommandReachesIt)
{
    MakePlainAndDocked();
    CWnd* view = m_docked->m_wndViewBar.m_pView;
    ASSERT_NE(nullptr, view);
    // The docked view is not a descendant of its child window, so climbing the parent windows from
    // the view does not meet the child. The key recorded below can only arrive because the docking
    // code passes it on.
    ASSERT_FALSE(::IsChild(m_docked->m_hWnd, view->m_hWnd));
    MSG msg = {view->m_hWnd, WM_KEYDOWN, 'K', 0, 0, {0, 0}};
    CWnd::WalkPreTranslateTree(&msg);
    // Exactly one 'K': the key reaches the docked child, and not twice by two routes.
    EXPECT_EQ(std::vector<UINT>{'K'}, m_docked->m_preTranslated);
    EXPECT_TRUE(m_plain->m_preTranslated.empty());

    // The dock command from the frame's menu goes to the docked child, which
    // takes its view back.
    m_frame->SendMessage(WM_COMMAND, oxdock::kDockMdiChildCommand);
    EXPECT_FALSE(m_docked->m_bDocked);
    EXPECT_EQ(m_docked->m_hWnd, ::GetParent(view->m_hWnd));
}

TEST_F(DockFrame, TheFrameMenuFollowsTheDockedChildAndItsTitleTakesNoMaximizedChildsName)
{
    MakePlainAndDocked();
    HMENU shared = ::CreateMenu();
    ::AppendMenuW(shared, MF_STRING, 0xE141, L"&Docked");
    ::AppendMenuW(shared, MF_POPUP, reinterpret_cast<UINT_PTR>(::CreatePopupMenu()), L"&Window");
    // The menu stays the test's own; the child only borrows the handle until it is cleared further
    // down.
    m_docked->m_hMenuShared = shared;
    // Called directly with no alternative menu, so the frame chooses by its active child: first
    // the docked child's menu, then, after the switch, the default menu lent to the plain child.
    m_frame->OnUpdateFrameMenu(nullptr);
    EXPECT_EQ(shared, ::GetMenu(m_frame->m_hWnd));
    m_frame->ActivateChild(m_plain);
    m_plain->m_hMenuShared = m_frame->m_hMenuDefault;
    m_frame->OnUpdateFrameMenu(nullptr);
    EXPECT_EQ(m_frame->m_hMenuDefault, ::GetMenu(m_frame->m_hWnd));
    // By now the frame shows its default menu and the child forgets the handle, so nothing still
    // refers to the menu when it is destroyed.
    m_docked->m_hMenuShared = nullptr;
    ::DestroyMenu(shared);

    // With the plain child maximized the MDI frame names it in its title;
    // while the docked child is active the title is the frame's own.
    m_plain->MDIMaximize();
    ASSERT_TRUE(m_frame->IsActiveChildMaximized());
    m_frame->ActivateChild(m_docked);
    // The title is set again after each activation because the MDI frame adds a maximized child's
    // name when its text is set or the child changes. The plain child stays maximized in the
    // client throughout, so only the frame's active child differs between the two checks.
    m_frame->SetWindowText(L"Dock test");
    CString title;
    m_frame->GetWindowText(title);
    EXPECT_EQ(CString(L"Dock test"), title);
    m_frame->ActivateChild(m_plain);
    m_frame->SetWindowText(L"Dock test");
    m_frame->GetWindowText(title);
    // Checks only that something was added, leaving the exact form of the combined title to the
    // system.
    EXPECT_NE(CString(L"Dock test"), title);
}

TEST_F(DockFrame, AClickIntoADockedViewMakesItsChildActiveAndAClickIntoAPlainChildTakesOver)
{
    MakePlainAndDocked();
    m_frame->ActivateChild(m_plain);
    ASSERT_EQ(static_cast<CMDIChildWnd*>(m_plain), m_frame->GetActiveChild());
    // Right after docking the view lies in its wrapper, filling it.
    COXSizeBarWrapper& wrapper = m_docked->m_wndViewBar.m_wndWrapper;
    ASSERT_TRUE(wrapper.GetSafeHwnd());
    CWnd* view = m_docked->m_wndViewBar.m_pView;
    EXPECT_EQ(wrapper.m_hWnd, ::GetParent(view->m_hWnd));
    CRect wrapperClient, viewRect;
    wrapper.GetClientRect(wrapperClient);
    view->GetWindowRect(viewRect);
    EXPECT_EQ(wrapperClient.Size(), viewRect.Size());
    // Sent straight to the wrapper, without moving the cursor or the focus, so activation can come
    // from this message alone. The lParam carries the hit code in its low word and the mouse
    // message in its high word.
    wrapper.SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(m_frame->m_hWnd),
                        MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(static_cast<CMDIChildWnd*>(m_docked), m_frame->GetActiveChild());
    EXPECT_EQ(m_docked->m_wndViewBar.m_pView, m_frame->GetActiveView());

    // The plain child is still the MDI client's active one: a click into it
    // makes it the frame's active child again.
    ASSERT_EQ(static_cast<CMDIChildWnd*>(m_plain), m_frame->MDIGetActive());
    m_plain->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(m_frame->m_hWnd),
                         MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(static_cast<CMDIChildWnd*>(m_plain), m_frame->GetActiveChild());
    g_heard.clear();
    m_frame->SendMessage(WM_COMMAND, kViewAndFrameCommand);
    EXPECT_EQ(std::vector<std::wstring>{L"view:Plain"}, g_heard);
}

TEST_F(DockFrame, HelpAsksTheDockedChildFirstWithTheTrackedMenuItemThenTheApplication)
{
    MakePlainAndDocked();
    m_frame->SendMessage(WM_COMMANDHELP, 0, 0x20005);
    EXPECT_EQ(std::vector<LPARAM>{0x20005}, m_docked->m_helpAsked);
    EXPECT_TRUE(m_plain->m_helpAsked.empty());
    // The docked child answered TRUE, so the request stopped there.
    EXPECT_EQ(0, m_app->m_nHelpRequests);

    // F1 while a menu item is under the cursor asks about that command.
    m_frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0xE130, MF_STRING),
                         reinterpret_cast<LPARAM>(::GetMenu(m_frame->m_hWnd)));
    // A zero lParam brings no help context, so the frame works one out from the menu item last
    // selected: HID_BASE_COMMAND, 0x10000, plus 0xE130 gives 0x1E130.
    m_frame->SendMessage(WM_COMMANDHELP, 0, 0);
    // Flags of 0xFFFF with a null menu are how Windows reports that the menu has closed.
    m_frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    ASSERT_EQ(2u, m_docked->m_helpAsked.size());
    EXPECT_EQ(static_cast<LPARAM>(HID_BASE_COMMAND + 0xE130), m_docked->m_helpAsked[1]);

    // A child that does not answer leaves it to the application.
    m_docked->m_bAnswerHelp = FALSE;
    m_frame->SendMessage(WM_COMMANDHELP, 0, 0x20007);
    EXPECT_EQ(1, m_app->m_nHelpRequests);
    EXPECT_EQ(static_cast<DWORD_PTR>(0x20007), m_app->m_dwLastHelpData);
}

TEST_F(DockFrame, NewWindowOpensAnotherFrameOnTheDockedChildsDocument)
{
    CMultiDocTemplate docTemplate(0, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(ListeningChild),
                                  RUNTIME_CLASS(RoutingView));
    MakePlainAndDocked();
    // The document is reached through the view in the bar, since the view sits there while its
    // child is docked.
    CDocument* doc =
        m_docked->m_wndViewBar.m_pView ? static_cast<CView*>(m_docked->m_wndViewBar.m_pView)->GetDocument() : nullptr;
    ASSERT_NE(nullptr, doc);
    // The new window command creates its frame through the document's template, so the document
    // must belong to one before the command is sent.
    docTemplate.AddDocument(doc);
    m_frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW);
    int views = 0;
    for (POSITION pos = doc->GetFirstViewPosition(); pos != nullptr; doc->GetNextView(pos))
        ++views;
    // The docked view and the new one, both on the same document.
    EXPECT_EQ(2, views);
    CMDIChildWnd* fresh = m_frame->GetActiveChild();
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(static_cast<CMDIChildWnd*>(m_docked), fresh);
    EXPECT_EQ(doc, fresh->GetActiveDocument());
}

TEST_F(DockFrame, TheStatusBarToggleKeepsTheActiveChildAndABarFloatingAsTheActiveWindowHandsActivationOn)
{
    CStatusBar status;
    ASSERT_TRUE(status.Create(m_frame));
    m_plain = AddChild<ListeningChild>(NewDocument(L"Plain"), RUNTIME_CLASS(RoutingView));
    ASSERT_NE(nullptr, m_plain);
    // The command id is also the status bar's default window id, which is how the frame finds the
    // bar to toggle.
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(status.IsWindowVisible());
    EXPECT_EQ(static_cast<CMDIChildWnd*>(m_plain), m_frame->GetActiveChild());
    // Frees the id, so that the same command toggles the bar created next with that id.
    status.DestroyWindow();

    COXSizeControlBar* bar = AddBar(L"Output", ID_VIEW_STATUS_BAR, L"EDIT", BarOptMdiFloating);
    ASSERT_NE(nullptr, bar);
    CRect client;
    ::GetClientRect(m_frame->m_hWndMDIClient, client);
    // Floated this way the bar's parent is an MDI child window, so it can be the frame's active
    // child; hiding the bar must then leave another one, or none, active.
    ASSERT_TRUE(m_frame->FloatBarAsMdiChild(bar, client.TopLeft(), CBRS_ALIGN_TOP, TRUE));
    auto* floatWnd = DYNAMIC_DOWNCAST(COXMDIFloatWnd, bar->GetParentFrame());
    ASSERT_NE(nullptr, floatWnd);
    m_frame->ActivateChild(floatWnd);
    ASSERT_EQ(static_cast<CMDIChildWnd*>(floatWnd), m_frame->GetActiveChild());
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(bar->IsWindowVisible());
    EXPECT_NE(static_cast<CMDIChildWnd*>(floatWnd), m_frame->GetActiveChild());
}

TEST_F(DockFrame, ClosingADockedChildClosesItsDocumentWithItsLastFrameAndLeavesTheMainFrame)
{
    // The only frame of a document that deletes itself.
    CDocument* alone = NewDocument(L"Alone", TRUE);
    auto* child = AddChild<ListeningChild>(alone, RUNTIME_CLASS(RoutingView));
    ASSERT_NE(nullptr, child);
    ASSERT_TRUE(child->SetDocked(TRUE, CBRS_ALIGN_LEFT, FALSE));
    // The handle is kept because the child object deletes itself when its window is destroyed;
    // afterwards only the handle may be tested.
    const HWND childWnd = child->m_hWnd;
    child->SendMessage(WM_CLOSE);
    testsupport::PumpPending();
    EXPECT_EQ(1, CountedDocument::s_deleted);
    EXPECT_FALSE(::IsWindow(childWnd));
    ASSERT_TRUE(m_frame->GetSafeHwnd()) << "the main frame stays";

    // A document with a second frame keeps it; a refusing document keeps both.
    auto* doc = static_cast<CountedDocument*>(NewDocument(L"Report", TRUE));
    auto* first = AddChild<ListeningChild>(doc, RUNTIME_CLASS(RoutingView));
    auto* second = AddChild<ListeningChild>(doc, RUNTIME_CLASS(RoutingView));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(second->SetDocked(TRUE, CBRS_ALIGN_TOP, FALSE));
    doc->m_bRefuseClose = TRUE;
    second->SendMessage(WM_CLOSE);
    EXPECT_TRUE(second->GetSafeHwnd());
    // The refused close must leave no closing mark behind, as the same child is closed again below
    // and has to go then.
    EXPECT_FALSE(second->m_bClosing);
    doc->m_bRefuseClose = FALSE;
    const HWND secondWnd = second->m_hWnd;
    ASSERT_EQ(second, m_frame->m_pActiveDockedChild);
    second->SendMessage(WM_CLOSE);
    testsupport::PumpPending();
    EXPECT_FALSE(::IsWindow(secondWnd));
    EXPECT_EQ(nullptr, m_frame->m_pActiveDockedChild) << "the frame keeps no closed child";
    EXPECT_NE(static_cast<CMDIChildWnd*>(second), m_frame->GetActiveChild());
    // Still the count from the first document: "Report" lives on because its first frame is open.
    // Closing that frame brings the count to 2.
    EXPECT_EQ(1, CountedDocument::s_deleted);
    EXPECT_TRUE(first->GetSafeHwnd());
    first->SendMessage(WM_CLOSE);
    testsupport::PumpPending();
    EXPECT_EQ(2, CountedDocument::s_deleted);
}

TEST_F(DockFrame, ADockedChildStaysHiddenThroughMaximizeRestoreAndActivationWhichShowItsBar)
{
    MakePlainAndDocked();
    m_docked->MDIMaximize();
    // Maximizing is tried both by the MDI call and by the system command, since either could
    // otherwise show the empty child window.
    m_docked->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    EXPECT_FALSE(m_docked->IsZoomed());
    EXPECT_FALSE(m_docked->IsWindowVisible());
    m_docked->MDIRestore();
    EXPECT_FALSE(m_docked->IsWindowVisible());

    m_frame->ActivateChild(m_plain);
    // The bar is hidden first so that its being visible after ActivateFrame can only be that
    // call's doing.
    m_frame->ShowControlBar(&m_docked->m_wndViewBar, FALSE, FALSE);
    m_docked->ActivateFrame();
    EXPECT_TRUE(m_docked->m_wndViewBar.IsWindowVisible());
    EXPECT_FALSE(m_docked->IsWindowVisible());
    EXPECT_EQ(static_cast<CMDIChildWnd*>(m_docked), m_frame->GetActiveChild());

    // Back in the client it maximizes as any child.
    ASSERT_TRUE(m_docked->SetDocked(FALSE, CBRS_ALIGN_TOP, FALSE));
    m_docked->MDIMaximize();
    EXPECT_TRUE(m_docked->IsZoomed());
}

// The caption menu of a child without a system menu offers the dock command.
std::vector<UINT> g_menuItems;
// Runs from a timer inside the menu's own modal loop. Until the popup is visible it returns with
// the timer still running and tries again on the next tick; once it is, the timer stops, the item
// ids are read and the menu is ended, which lets the blocked click return.
void CALLBACK ReadAndEndMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND popup = ::FindWindowW(L"#32768", nullptr);
    if (popup == nullptr || !::IsWindowVisible(popup))
        return;
    ::KillTimer(nullptr, id);
    HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
    for (int i = 0; menu && i < ::GetMenuItemCount(menu); ++i)
        g_menuItems.push_back(::GetMenuItemID(menu, i));
    ::EndMenu();
}

TEST_F(DockFrame, ARightClickOnTheCaptionOfAChildWithoutSystemMenuOffersTheDockCommand)
{
    m_plain = AddChild<ListeningChild>(NewDocument(L"Plain"), RUNTIME_CLASS(RoutingView));
    ASSERT_NE(nullptr, m_plain);
    // SWP_FRAMECHANGED makes the window work out its frame again without the system menu before
    // the caption is measured.
    m_plain->ModifyStyle(WS_SYSMENU, 0, SWP_FRAMECHANGED);
    CRect window;
    m_plain->GetWindowRect(window);
    // About half way down the caption: with a caption height of 23 the point lies 11 + 2 = 13
    // pixels below the window's top. The hit test that follows confirms it.
    const CPoint onCaption(window.CenterPoint().x, window.top + ::GetSystemMetrics(SM_CYCAPTION) / 2 + 2);
    ASSERT_EQ(HTCAPTION, m_plain->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(onCaption.x, onCaption.y)));
    g_menuItems.clear();
    // The button comes up at once (a default handling may wait for it).
    m_plain->PostMessage(WM_RBUTTONUP, 0, 0);
    // Must be running before the click, because the SendMessage below does not return while the
    // menu is open.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, ReadAndEndMenu);
    m_plain->SendMessage(WM_NCRBUTTONDOWN, HTCAPTION, MAKELPARAM(onCaption.x, onCaption.y));
    ::KillTimer(nullptr, timer);
    // The dock command is the menu's only item, and a menu that never opened would leave the list
    // empty.
    EXPECT_EQ(std::vector<UINT>{oxdock::kDockMdiChildCommand}, g_menuItems);
}

}  // namespace
