// Cards in a real dialog, set up with the burn dialog's calls: the tip shows
// after the mouse rests on a control, lies under it on the monitor, takes
// the help key and link clicks to the dialog, never eats the first click on
// its control, and keeps its link areas bounded while it stays up. A
// screenshot of a card is written for review.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/dlg.h"
#include "tests/support/input.h"
#include "tests/support/screenshot.h"
#include "widgets/tests/Fixtures.h"
#include "widgets/tests/Host.h"
#include "widgets/tooltip/XSuperTooltip.h"

namespace {

// Private message the tip uses for link clicks: SetHyperlinkCallback hands it over with the
// dialog's window, and the message map routes it to OnLink.
const UINT kLinkMessage = WM_APP + 0x75;
// Held in a variable because ON_REGISTERED_MESSAGE keeps its address in the message map and reads
// the number through it. A registered message's number is known only at run time.
UINT g_helpMessage = ToolTipHelpMessage();

class CardDialog : public CDialog {
public:
    CardDialog() : CDialog(IDD_CARDS) {}
    ~CardDialog() override { m_tip.RemoveAllTools(); }

    // One message as a handler received it. The text is a copy, so a test can still compare it
    // after the handler has returned.
    struct Posted {
        WPARAM wParam;
        LPARAM lParam;
        std::wstring text;
    };
    std::vector<Posted> m_help, m_links;
    std::vector<UINT> m_clicked;
    int m_helpInfo = 0;
    // Markup that AddTool returned for the Browse card. BrowseWindowSize measures it again to work
    // out the expected window size.
    CString m_browseMarkup;
    CXSuperTooltip m_tip;

    BOOL PreTranslateMessage(MSG* msg) override
    {
        // The tip sees queued messages first. Returning TRUE drops the message before CDialog can
        // act on it, so a help key the tip takes raises no help request as well.
        if (m_tip.RelayEvent(msg))
            return TRUE;
        return CDialog::PreTranslateMessage(msg);
    }

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The burn dialog's calls, in its order.
        m_tip.Create(this, TRUE);
        m_tip.RemoveAllTools();
        m_tip.SetDefaultSizes(TRUE);
        // Halves the value in place at this moment, so it has to come after SetDefaultSizes.
        m_tip.SetSize(3, m_tip.GetSize(3) / 2);
        m_tip.SetBorder(RGB(0x69, 0x69, 0x6B), 1, 1);
        m_tip.SetTooltipShadow(6, 5, 50, TRUE, 7, 7);
        m_tip.SetNotify(TRUE);
        // Milliseconds: the card stays up for a minute unless something else hides it.
        m_tip.SetDelayTime(TTDT_AUTOPOP, 60000);
        m_tip.SetSize(4, 20);
        m_tip.SetSize(5, 20);
        m_tip.SetTooltipShadow(6, 5, 50, TRUE, 7, 7);
        m_tip.SetBackgroundColor(GetSysColor(COLOR_INFOBK));

        SuperTooltipInfo browse;
        browse.m_tag = 1;
        browse.m_window = GetDlgItem(IDC_CARD_BROWSE);
        browse.m_id = IDC_CARD_BROWSE;
        browse.m_width = 212;
        browse.m_header = L"Browse for a DVD folder";
        browse.m_body =
            L"Choose the folder that holds VIDEO_TS, or the VIDEO_TS folder itself.\n"
            L"Its titles are written to the disc as they are.";
        // The msg value is what a click reports: it turns up as the link's target and as the text
        // in OnLink. The visible words go through EscapeText so that they can't be read as markup.
        browse.m_footer = L"<a msg='F1'>" + CXSuperTooltip::EscapeText(L"Tell me more") + L"</a>";
        browse.m_footerImage = IDB_CARD_STRIP;
        browse.m_helpKey = VK_F1;
        // Comes back as wParam of the help message, with the tool's id in lParam.
        browse.m_helpValue = IDC_CARD_BROWSE;
        browse.m_headerRule = TRUE;
        browse.m_beginColor = 0xFFFFFF;
        browse.m_midColor = 0xFBF6F2;
        browse.m_endColor = 0xEFDACA;
        browse.m_textColor = 0x4C4C4C;
        m_tip.m_mode = 0;
        m_tip.SetHyperlinkCallback(m_hWnd, kLinkMessage, 0);
        m_tip.SetHotLinkRepaint(TRUE);
        m_browseMarkup = m_tip.AddTool(browse);

        // Starts as a copy, so the width, colours, header rule and help key carry over. The footer
        // text and image must be cleared, or this card would have the link too.
        SuperTooltipInfo folder = browse;
        folder.m_window = GetDlgItem(IDC_CARD_FOLDER);
        folder.m_id = IDC_CARD_FOLDER;
        folder.m_header = L"DVD folder";
        folder.m_body = L"The folder to burn.";
        folder.m_footer.Empty();
        folder.m_footerImage = 0;
        // Differs from the control's id on purpose of the help test: with equal numbers, as on the
        // Browse card, swapped wParam and lParam would go unnoticed.
        folder.m_helpValue = 12345;
        m_tip.m_mode = 0;
        m_tip.SetHyperlinkCallback(m_hWnd, kLinkMessage, 0);
        m_tip.SetHotLinkRepaint(TRUE);
        // The last call counts: hot-link repainting is off once the dialog is set up, and the
        // link-area test turns it on for itself.
        m_tip.SetHotLinkRepaint(FALSE);
        m_tip.AddTool(folder);
        return TRUE;
    }

    LRESULT OnHelpKey(WPARAM wParam, LPARAM lParam)
    {
        m_help.push_back(Posted{wParam, lParam, L""});
        return 0;
    }
    LRESULT OnLink(WPARAM wParam, LPARAM lParam)
    {
        // wParam carries a pointer to the link's text. It is copied here at once, and a null
        // pointer is recorded as an empty string.
        m_links.push_back(Posted{wParam, lParam, wParam ? reinterpret_cast<const wchar_t*>(wParam) : L""});
        return 0;
    }
    void OnBrowse() { m_clicked.push_back(IDC_CARD_BROWSE); }
    // Counts help requests that reach the dialog by the ordinary route. Returning TRUE without
    // calling the base class keeps a real help window from opening.
    BOOL OnHelpInfo(HELPINFO*)
    {
        ++m_helpInfo;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CardDialog, CDialog)
    ON_REGISTERED_MESSAGE(g_helpMessage, &CardDialog::OnHelpKey)
    ON_MESSAGE(kLinkMessage, &CardDialog::OnLink)
    ON_BN_CLICKED(IDC_CARD_BROWSE, &CardDialog::OnBrowse)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

RECT WindowRect(HWND window)
{
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

POINT Centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// One dialog for the whole suite: hiding or destroying a top-level window
// costs seconds without a window manager.
class CardDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dialog = new CardDialog;
        // Modeless, so the tests run their own message pumping while the dialog is up.
        ASSERT_TRUE(s_dialog->Create(IDD_CARDS, nullptr));
        s_dialog->SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        s_dialog->ShowWindow(SW_SHOW);
    }
    static void TearDownTestSuite()
    {
        // The window goes while the CardDialog object is still whole, so its handlers and
        // overrides can still run during destruction.
        s_dialog->DestroyWindow();
        delete s_dialog;
        s_dialog = nullptr;
        ParkCursor();
    }
    void SetUp() override
    {
        testsupport::ActivateForTest(*s_dialog);
        // The placement test moves the shared dialog to the bottom of the screen, so the position
        // is restored before each test.
        Dialog().SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // Hiding pumps messages, so the records are cleared only afterwards; anything that arrives
        // meanwhile doesn't count for the test.
        HideCard();
        Dialog().m_help.clear();
        Dialog().m_links.clear();
        Dialog().m_clicked.clear();
        Dialog().m_helpInfo = 0;
    }

    static CardDialog& Dialog() { return *s_dialog; }
    HWND Tip() const { return s_dialog->m_tip.m_hWnd; }
    HWND Control(int id) const { return ::GetDlgItem(*s_dialog, id); }
    // Needs both conditions: a visible window whose state is not yet STATE_SHOWN doesn't count as
    // shown.
    bool Shown() const { return IsWindowVisible(Tip()) && s_dialog->m_tip.GetState() == CPPToolTip::STATE_SHOWN; }

    // The cursor leaves every tool: the tip goes and forgets its tool.
    void HideCard()
    {
        RECT client;
        ::GetClientRect(*s_dialog, &client);
        POINT at = {10, client.bottom - 10};
        ::ClientToScreen(*s_dialog, &at);
        SetCursorPos(at.x, at.y);
        // Posted rather than sent: only messages taken from the queue pass through
        // PreTranslateMessage and so reach RelayEvent. The coordinates are the client ones, before
        // the conversion to screen.
        PostMessageW(*s_dialog, WM_MOUSEMOVE, 0, MAKELPARAM(10, client.bottom - 10));
        ASSERT_TRUE(PumpFramework([&] { return !IsWindowVisible(Tip()); }, 20000));
    }
    // The mouse rests on a control until its card shows.
    void ShowCard(int id)
    {
        const HWND control = Control(id);
        const RECT r = WindowRect(control);
        const POINT at = Centre(r);
        SetCursorPos(at.x, at.y);
        // The position is relative to the control's corner: for a control from x = 400 to 480 the
        // centre is 440 and the message says 40.
        PostMessageW(control, WM_MOUSEMOVE, 0, MAKELPARAM(at.x - r.left, at.y - r.top));
        // Also waits until the tip has no area left to paint, so tests can rely on its contents
        // having been drawn.
        ASSERT_TRUE(PumpFramework([&] { return Shown() && !GetUpdateRect(Tip(), nullptr, FALSE); }, 20000))
            << "the card of " << id << " did not show";
    }
    // The expected size of the Browse card's window: text, margins (and
    // the extra room under a control), shadow.
    SIZE BrowseWindowSize()
    {
        CPPHtmlDrawer drawer;
        // Must equal the m_width given to the Browse tool, or the text would wrap differently from
        // the card.
        drawer.SetMaxWidth(212);
        SIZE text = {0, 0};
        HDC dc = ::GetDC(Tip());
        drawer.MeasureHtml(dc, Dialog().m_browseMarkup, text);
        ::ReleaseDC(Tip(), dc);
        // Width adds 6 of margin on both sides and 5 of shadow; height adds 4 above and below, 4
        // of extra room and 5 of shadow. Text of 200 by 80 gives a window of 217 by 97.
        return SIZE{text.cx + 2 * 6 + 5, text.cy + 2 * 4 + 4 + 5};
    }

    static CardDialog* s_dialog;
};
CardDialog* CardDialogTest::s_dialog = nullptr;

}  // namespace

TEST_F(CardDialogTest, ACardShowsUnderItsControlAfterTheMouseRestsAndStaysOnTheMonitor)
{
    ShowCard(IDC_CARD_BROWSE);
    const RECT button = WindowRect(Control(IDC_CARD_BROWSE));
    const RECT tip = WindowRect(Tip());
    const SIZE size = BrowseWindowSize();
    EXPECT_EQ(tip.left, button.left + 1);
    EXPECT_EQ(tip.top, button.bottom);
    EXPECT_EQ(tip.right - tip.left, size.cx);
    EXPECT_EQ(tip.bottom - tip.top, size.cy);
    EXPECT_EQ(Dialog().m_tip.ShownTool().m_id, static_cast<UINT>(IDC_CARD_BROWSE));

    // Near the bottom of the monitor the card goes above its control.
    HideCard();
    const int screenBottom = GetSystemMetrics(SM_CYSCREEN);
    // Leaves only 60 pixels from the dialog's top to the screen's bottom, too little for the card
    // to fit below the button.
    Dialog().SetWindowPos(nullptr, 300, screenBottom - 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowCard(IDC_CARD_BROWSE);
    const RECT low = WindowRect(Control(IDC_CARD_BROWSE));
    const RECT above = WindowRect(Tip());
    EXPECT_EQ(above.left, low.left + 1);
    // The shadow's 5 rows don't count towards the placement, and the card overlaps the button by
    // one row. With a window height of 97 the top is 91 above the button's top, and the 92 rows
    // without shadow end one row inside it.
    EXPECT_EQ(above.top, low.top - (size.cy - 5) + 1);
}

TEST_F(CardDialogTest, TheHelpKeyGoesToTheDialogWithTheCardsValueAndId)
{
    struct Case {
        int control;
        WPARAM value;
    } cases[] = {{IDC_CARD_BROWSE, IDC_CARD_BROWSE}, {IDC_CARD_FOLDER, 12345}};
    for (const Case& c : cases) {
        HideCard();
        ShowCard(c.control);
        // Drops anything recorded while the card was coming up, so the count below covers this key
        // press alone.
        Dialog().m_help.clear();
        testsupport::PostKey(Control(c.control), VK_F1);
        ASSERT_TRUE(PumpFramework([&] { return !Dialog().m_help.empty(); }));
        // The condition is never true, so this pumps for the full time and gives a second,
        // unwanted help message the chance to arrive before the count is checked.
        PumpFramework([] { return false; }, 100);
        ASSERT_EQ(Dialog().m_help.size(), 1u);
        EXPECT_EQ(Dialog().m_help[0].wParam, c.value);
        EXPECT_EQ(Dialog().m_help[0].lParam, c.control);
        EXPECT_EQ(Dialog().m_helpInfo, 0) << "the key was taken: no help request of its own";
        EXPECT_TRUE(IsWindowVisible(Tip()));
    }
}

TEST_F(CardDialogTest, AClickOnTheFooterLinkSendsItsTextAndTheCardsId)
{
    ShowCard(IDC_CARD_BROWSE);
    // Read after ShowCard, since the link areas belong to the card that is up.
    const auto& links = Dialog().m_tip.GetDrawer().Links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].target, L"F1");
    POINT at = Centre(links[0].rect);
    ::ClientToScreen(Tip(), &at);
    // The cursor needs screen coordinates, while the posted button messages take the link's centre
    // in the tip's own client coordinates.
    SetCursorPos(at.x, at.y);
    // The tip holds the capture: the click comes to it.
    const POINT client = Centre(links[0].rect);
    PostMessageW(Tip(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    PostMessageW(Tip(), WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    ASSERT_TRUE(PumpFramework([&] { return !Dialog().m_links.empty(); }));
    EXPECT_NE(Dialog().m_links[0].wParam, 0u);
    EXPECT_EQ(Dialog().m_links[0].text, L"F1");
    EXPECT_EQ(Dialog().m_links[0].lParam, IDC_CARD_BROWSE);
    EXPECT_TRUE(PumpFramework([&] { return !IsWindowVisible(Tip()); })) << "the click hides the card";
    EXPECT_TRUE(Dialog().m_clicked.empty()) << "a click on the tip is not a click on the button";
}

TEST_F(CardDialogTest, TheFirstClickOnTheControlStillClicksIt)
{
    ShowCard(IDC_CARD_BROWSE);
    ASSERT_EQ(GetCapture(), Tip()) << "the shown tip holds the capture";
    const POINT at = Centre(WindowRect(Control(IDC_CARD_BROWSE)));
    // Takes a screen point and no window, unlike the posted clicks of the link test. With the
    // capture held, the click goes to the tip, which has to hide and let the button have it.
    testsupport::SendClickInput(at.x, at.y);
    ASSERT_TRUE(PumpFramework([&] { return !Dialog().m_clicked.empty(); }))
        << "the click went to the tip and no further";
    EXPECT_EQ(Dialog().m_clicked.size(), 1u);
    EXPECT_FALSE(IsWindowVisible(Tip()));
}

TEST_F(CardDialogTest, LinkAreasStayBoundedThroughFadesRepaintsAndLinkHovers)
{
    Dialog().m_tip.SetDelayTime(4, 20);  // fading in: five more frames
    Dialog().m_tip.SetHotLinkRepaint(TRUE);
    ShowCard(IDC_CARD_BROWSE);
    // A reference to the drawer's own list, so the size checked after the loop is the current one.
    // If drawing added areas without dropping the old ones, it would have grown.
    const auto& links = Dialog().m_tip.GetDrawer().Links();
    ASSERT_EQ(links.size(), 1u);
    // Copied, because the list may be rebuilt when the tip is drawn again.
    const RECT link = links[0].rect;
    POINT on = Centre(link), off = {link.left - 30, link.top - 10};
    ::ClientToScreen(Tip(), &on);
    ::ClientToScreen(Tip(), &off);
    for (int i = 0; i < 10; ++i) {
        // The cursor goes over the tip, on and off its link: the hovered
        // link changes and the tip is drawn again each time.
        const POINT p = i % 2 ? off : on;
        SetCursorPos(p.x, p.y);
        PostMessageW(Tip(), WM_MOUSEMOVE, 0, 0);
        // Paints before returning, so every round includes at least one full redraw, whatever the
        // hover itself caused.
        RedrawWindow(Tip(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        PumpFramework([] { return false; }, 30);
        ASSERT_TRUE(IsWindowVisible(Tip()));
    }
    EXPECT_EQ(links.size(), 1u);
    // The tip is shared by the suite: later tests must not inherit the fade or the link
    // repainting.
    Dialog().m_tip.SetDelayTime(4, 0);
    Dialog().m_tip.SetHotLinkRepaint(FALSE);
}

TEST_F(CardDialogTest, Screenshot)
{
    ShowCard(IDC_CARD_BROWSE);
    // What was drawn reaches the screen a moment later.
    PumpFramework([] { return false; }, 300);
    ASSERT_TRUE(IsWindowVisible(Tip()));
    RECT both;
    const RECT dialog = WindowRect(Dialog()), tip = WindowRect(Tip());
    UnionRect(&both, &dialog, &tip);
    InflateRect(&both, 10, 10);
    const int w = both.right - both.left, h = both.bottom - both.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, both.left, both.top, SRCCOPY);
    // Deselected before saving, as GDI doesn't allow GetDIBits on a bitmap that is selected into a
    // DC.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    const std::wstring path = testsupport::ScreenshotFolder() + L"\\tooltip_card.png";
    EXPECT_TRUE(testsupport::SaveBitmapPng(bitmap, path));
    DeleteObject(bitmap);

    // The shadow darkens the dialog's face below the card.
    screen = GetDC(nullptr);
    // Two rows up from the window's bottom lies within the 5 rows of shadow; three rows below it
    // is the bare dialog in the same column. The green values must differ by more than 10: 200
    // against 240 passes, 235 against 240 doesn't.
    const COLORREF shadow = GetPixel(screen, tip.left + 30, tip.bottom - 2);
    const COLORREF face = GetPixel(screen, tip.left + 30, tip.bottom + 3);
    ReleaseDC(nullptr, screen);
    EXPECT_LT(GetGValue(shadow) + 10, GetGValue(face));
}
