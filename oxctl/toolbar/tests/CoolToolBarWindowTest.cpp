// The cool toolbar as a window on the real common controls: creation on both
// comctl32 paths, button texts, the customise menu and commands, the customise
// dialog's button information, and its state saved in a sandbox profile.
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "oxctl/toolbar/tests/CoolToolBarProfile.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

// The three commands cover the shapes a string can have: two parts split by a line feed, one part
// only, and none at all.
const UINT kOpen = 0x7101;   // "Open a file\nOpen"
const UINT kSave = 0x7102;   // "Save the file"
const UINT kPlain = 0x7103;  // no string

struct Host {
    CWnd top;
    Host()
    {
        top.CreateEx(0, nullptr, L"Cool bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 200, nullptr, nullptr);
    }
    ~Host() { top.DestroyWindow(); }
};

// Forces a comctl32 path for one test and puts the real one back.
struct ForcedVersion {
    DWORD saved;
    explicit ForcedVersion(DWORD version) : saved(OXGetCachedComCtlVersion()) { OXSetCachedComCtlVersion(version); }
    ~ForcedVersion() { OXSetCachedComCtlVersion(saved); }
};

class ProbeBar : public COXCoolToolBar {
public:
    // Calls the protected notification handler directly, without a parent window in between. The
    // result starts at -7, so a handler that never sets it cannot be mistaken for one that answers
    // TRUE or FALSE.
    LRESULT Notify(NMHDR* header)
    {
        LRESULT result = -7;
        OnChildNotify(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(header), &result);
        return result;
    }
};

// Open, a separator, Save, and a command without a string.
bool Fill(COXCoolToolBar& bar)
{
    // Gives the indices the tests rely on: 0 Open, 1 the separator, 2 Save, 3 the command without
    // a string.
    const UINT ids[] = {kOpen, ID_SEPARATOR, kSave, kPlain};
    return bar.SetButtons(ids, 4) != FALSE;
}

// Collects the texts the control shows, by index, through the base class. The bar's own
// GetButtonText takes a command id and gives the text remembered for a hidden one, so the two can
// differ for the same button.
std::vector<CString> Texts(COXCoolToolBar& bar)
{
    std::vector<CString> out;
    for (int i = 0; i < bar.GetCount(); ++i)
        out.push_back(bar.CToolBar::GetButtonText(i));
    return out;
}

// Answers the customise notifications it is told to.
class NotifySink : public CWnd {
public:
    // Zero lets the bar carry out the command itself; any other answer tells it that the owner has
    // done so.
    LRESULT answer = 0;
    std::vector<int> commands;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NOTIFY_COOLTOOLBAR_COMMAND) {
            // Recorded whatever the answer is, so a test can check both what was announced and
            // what was then done.
            commands.push_back(reinterpret_cast<NMCOOLTOOLBARCOMMAND*>(lParam)->nCommand);
            return answer;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

TEST(CoolToolBarWindow, CreationFollowsTheComCtlPath)
{
    Host host;
    {
        // Each block has its own forced version and its own bar. The bar is declared second and so
        // is destroyed while its version is still in force.
        ForcedVersion forced(0x60000);
        COXCoolToolBar bar;
        ASSERT_TRUE(bar.Create(&host.top, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        const DWORD style = bar.GetStyle();
        EXPECT_TRUE(style & TBSTYLE_FLAT);
        EXPECT_TRUE(style & TBSTYLE_TRANSPARENT);
        EXPECT_TRUE(style & WS_CLIPCHILDREN);
        EXPECT_TRUE(bar.IsDropDownArrows());
        // On this path the flag lives in the control's extended style, and SetDropDownArrows below
        // has to change it there too.
        EXPECT_TRUE(bar.SendMessage(TB_GETEXTENDEDSTYLE) & TBSTYLE_EX_DRAWDDARROWS);
        EXPECT_EQ(CRect(0, 0, 0, 0), bar.GetBorders());
        bar.SetDropDownArrows(FALSE);
        EXPECT_FALSE(bar.SendMessage(TB_GETEXTENDEDSTYLE) & TBSTYLE_EX_DRAWDDARROWS);
    }
    {
        // The older path lacks the transparent style and keeps borders of its own, where the newer
        // one has zero borders.
        ForcedVersion forced(0x40046);
        COXCoolToolBar bar;
        ASSERT_TRUE(bar.Create(&host.top, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        const DWORD style = bar.GetStyle();
        EXPECT_TRUE(style & TBSTYLE_FLAT);
        EXPECT_FALSE(style & TBSTYLE_TRANSPARENT);
        EXPECT_FALSE(bar.IsDropDownArrows()) << "old path keeps its own flag";
        EXPECT_NE(CRect(0, 0, 0, 0), bar.GetBorders());
        bar.SetDropDownArrows(TRUE);
        EXPECT_TRUE(bar.IsDropDownArrows());
    }
}

TEST(CoolToolBarWindow, ButtonTextsFromStringsAndTheMenu)
{
    Host host;
    COXCoolToolBar bar;
    ASSERT_TRUE(bar.Create(&host.top));
    ASSERT_TRUE(Fill(bar));

    // The first two arguments are a range of command ids, here all of them. Type 1 takes the part
    // after the line feed: "Open a file\nOpen" gives "Open", while "Save the file" has no second
    // part and ends up empty.
    bar.SetButtonTextType(0, 0xFFFF, 1);
    EXPECT_EQ(std::vector<CString>({L"Open", L"", L"", L""}), Texts(bar));
    // Type 0 takes the part before the line feed, or the whole string where there is none, so Save
    // now has a text as well.
    bar.SetButtonTextType(0, 0xFFFF, 0);
    EXPECT_EQ(std::vector<CString>({L"Open a file", L"", L"Save the file", L""}), Texts(bar));
    bar.SetButtonTextType(0, 0xFFFF, 3);
    EXPECT_EQ(L"Open a file", Texts(bar)[0]) << "type 3 leaves texts alone";
    // An unknown type is stored as 4, which clears texts. The range holds only Save, so Open keeps
    // the one it had.
    bar.SetButtonTextType(kSave, kSave, 9);
    EXPECT_EQ(4u, bar.GetTextType());
    EXPECT_EQ(std::vector<CString>({L"Open a file", L"", L"", L""}), Texts(bar)) << "only the range";

    // Type 2: the main window's menu text without its accelerator.
    CWinApp app(L"oxctl_toolbar_tests");
    CWinApp* previous = CWinApp::FwSetApp(&app);
    // The popup belongs to the menu once it is appended, so destroying the menu at the end frees
    // both.
    HMENU menu = ::CreateMenu();
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuW(popup, MF_STRING, kSave, L"&Save\tCtrl+S");
    ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"&File");
    ::SetMenu(host.top.GetSafeHwnd(), menu);
    app.m_pMainWnd = &host.top;
    bar.SetButtonTextType(0, 0xFFFF, 2);
    // The text is cut at the tab, which turns "&Save\tCtrl+S" into "&Save" with its ampersand
    // kept. Open is not in the menu and loses its earlier text.
    EXPECT_EQ(std::vector<CString>({L"", L"", L"&Save", L""}), Texts(bar));
    app.m_pMainWnd = nullptr;
    bar.SetButtonTextType(0, 0xFFFF, 2);
    EXPECT_EQ(std::vector<CString>({L"", L"", L"", L""}), Texts(bar)) << "no main window, no menu";
    // The application object is local, so it must stop being the current one before it goes out of
    // scope. The menu is likewise detached from the window before it is destroyed, because a
    // window destroys the menu it still owns.
    CWinApp::FwSetApp(previous);
    ::SetMenu(host.top.GetSafeHwnd(), nullptr);
    ::DestroyMenu(menu);
}

TEST(CoolToolBarWindow, CustomizeMenuStatesAndCommands)
{
    Host host;
    // Declared ahead of the bar, so the object receiving the notifications outlives the one
    // sending them.
    NotifySink sink;
    ASSERT_TRUE(sink.CreateEx(0, nullptr, L"", WS_CHILD, 0, 0, 1, 1, host.top.GetSafeHwnd(), nullptr));
    COXCoolToolBar bar;
    ASSERT_TRUE(bar.Create(&host.top));
    ASSERT_TRUE(Fill(bar));
    bar.SetNotifyWindow(sink.GetSafeHwnd());
    bar.SetButtonTextType(0, 0xFFFF, 1);

    // Customisation needs a command list.
    bar.SetCustomizable(TRUE, TRUE);
    EXPECT_FALSE(bar.IsCustomizable());
    const UINT commands[] = {kOpen, kSave, kPlain};
    bar.SetCustomizableCommands(commands, 3);
    // The second argument picks the kind of customisation: TRUE for the bar's own menu, FALSE for
    // the control's built-in one. The two exclude each other, and IsCustomizable asks about one
    // kind at a time.
    bar.SetCustomizable(TRUE, FALSE);
    EXPECT_FALSE(bar.IsCustomizable());
    EXPECT_TRUE(bar.IsCustomizable(FALSE)) << "the control's own customisation";
    bar.SetCustomizable(TRUE, TRUE);
    EXPECT_TRUE(bar.IsCustomizable());
    EXPECT_FALSE(bar.IsCustomizable(FALSE));

    // The last four fields are the expected menu flags, with 0 for a flag that must be clear. The
    // separator items are greyed where a separator could not be added: at either end of the bar,
    // or where the neighbour is one already.
    struct Expect {
        int index;
        bool imageItems;
        UINT imageOnly;
        UINT imageText;
        UINT before;
        UINT after;
    } cases[] = {
        {0, true, 0, MF_CHECKED, MF_GRAYED, MF_GRAYED},  // first; a separator after
        {1, false, 0, 0, 0, 0},                          // a separator itself
        {2, true, MF_CHECKED, 0, MF_GRAYED, 0},          // no text; a separator before
        {3, true, MF_CHECKED, 0, 0, MF_GRAYED},          // last
    };
    for (const auto& c : cases) {
        // The caller owns the menu that comes back and has to destroy it, as the end of the loop
        // does.
        HMENU menu = bar.BuildCustomizeMenu(c.index);
        ASSERT_NE(nullptr, menu) << c.index;
        // A separator has no image or text to choose between, so its menu is two items shorter.
        EXPECT_EQ(c.imageItems ? 8 : 6, ::GetMenuItemCount(menu)) << c.index;
        EXPECT_EQ(ID_OXCUSTOMIZE_DELETE, ::GetMenuItemID(menu, 0));
        wchar_t text[64] = {};
        ::GetMenuStringW(menu, ID_OXCUSTOMIZE_DELETE, text, 64, MF_BYCOMMAND);
        EXPECT_STREQ(L"Delete", text);
        if (c.imageItems) {
            EXPECT_EQ(c.imageOnly, ::GetMenuState(menu, ID_OXCUSTOMIZE_IMAGEONLY, MF_BYCOMMAND) & MF_CHECKED);
            EXPECT_EQ(c.imageText, ::GetMenuState(menu, ID_OXCUSTOMIZE_IMAGETEXT, MF_BYCOMMAND) & MF_CHECKED);
        } else {
            // GetMenuState answers -1 for an item that is not there, which sets this case apart
            // from an item that is merely unchecked.
            EXPECT_EQ(static_cast<UINT>(-1), ::GetMenuState(menu, ID_OXCUSTOMIZE_IMAGEONLY, MF_BYCOMMAND));
        }
        EXPECT_EQ(c.before, ::GetMenuState(menu, ID_OXCUSTOMIZE_SEPBEFORE, MF_BYCOMMAND) & MF_GRAYED) << c.index;
        EXPECT_EQ(c.after, ::GetMenuState(menu, ID_OXCUSTOMIZE_SEPAFTER, MF_BYCOMMAND) & MF_GRAYED) << c.index;
        ::DestroyMenu(menu);
    }
    // The bar has four buttons, so index 4 is the first one past the end and yields no menu.
    EXPECT_EQ(nullptr, bar.BuildCustomizeMenu(4));

    // Image only remembers the text; image and text brings it back.
    sink.commands.clear();
    // Selecting a button is itself announced to the owner. The list was cleared just before, so
    // exactly one entry is expected.
    bar.SetSelectedButton(0);
    EXPECT_EQ(std::vector<int>({ID_OXCUSTOMIZE_SELECTION}), sink.commands);
    ASSERT_TRUE(bar.DoCustomizeCommand(ID_OXCUSTOMIZE_IMAGEONLY));
    // The control shows nothing now, yet the bar still knows "Open" for this command; that copy is
    // what the next command restores.
    EXPECT_EQ(L"", Texts(bar)[0]);
    EXPECT_EQ(CString(L"Open"), bar.GetButtonText(kOpen));
    ASSERT_TRUE(bar.DoCustomizeCommand(ID_OXCUSTOMIZE_IMAGETEXT));
    EXPECT_EQ(L"Open", Texts(bar)[0]);

    // Image and text on a button never hidden takes its string's second part,
    // or the whole string without a line feed.
    bar.SetSelectedButton(2);
    // Save had no text to remember: type 1 had left it empty because its string has no second
    // part.
    ASSERT_TRUE(bar.DoCustomizeCommand(ID_OXCUSTOMIZE_IMAGETEXT));
    EXPECT_EQ(L"Save the file", Texts(bar)[2]);

    // Separators before and after, then delete.
    ASSERT_TRUE(bar.DoCustomizeCommand(ID_OXCUSTOMIZE_SEPAFTER));
    // The new separator goes in at index 3 and pushes the last command to 4, which is why 4 is
    // selected next.
    ASSERT_EQ(5, bar.GetCount());
    EXPECT_TRUE(bar.GetButtonStyle(3) & TBSTYLE_SEP);
    bar.SetSelectedButton(4);
    ASSERT_TRUE(bar.DoCustomizeCommand(ID_OXCUSTOMIZE_DELETE));
    // Deleting index 4 leaves Open, separator, Save, separator. The trailing separator is dropped
    // as well, so five become three and not four.
    EXPECT_EQ(3, bar.GetCount()) << "the separator left at the end goes with it";
    EXPECT_EQ(-1, bar.CommandToIndex(kPlain));

    // An owner that answers does the command itself.
    sink.answer = 1;
    // The command still reports success, but the count stays at 3 because the owner claimed the
    // deletion.
    bar.SetSelectedButton(0);
    ASSERT_TRUE(bar.DoCustomizeCommand(ID_OXCUSTOMIZE_DELETE));
    EXPECT_EQ(3, bar.GetCount());
    EXPECT_FALSE(bar.DoCustomizeCommand(kOpen)) << "not a customise command";
    sink.DestroyWindow();
}

TEST(CoolToolBarWindow, ButtonInfoForTheCustomizeDialog)
{
    Host host;
    ProbeBar bar;
    ASSERT_TRUE(bar.Create(&host.top));
    const UINT commands[] = {kOpen, kSave};
    bar.SetCustomizableCommands(commands, 2);

    wchar_t buffer[16];
    NMTOOLBARW info = {};
    info.hdr.code = TBN_GETBUTTONINFOW;
    info.pszText = buffer;
    // The capacity includes the terminating null, so 3 leaves room for "Op". With 0 nothing may be
    // written, though the answer is still TRUE and the button data is filled in.
    struct Case {
        int item;
        int capacity;
        LRESULT answer;
        const wchar_t* text;  // null: the buffer is untouched
    } cases[] = {
        {0, 16, TRUE, L"Open"},  {0, 3, TRUE, L"Op"}, {0, 0, TRUE, nullptr}, {1, 16, TRUE, L"???"},  // no line feed
        {2, 16, FALSE, nullptr},                                                                     // beyond the list
    };
    for (const auto& c : cases) {
        // Refilled for every case, so text from an earlier answer cannot pass for a new one and an
        // untouched buffer is recognisable.
        wmemset(buffer, L'#', 16);
        info.iItem = c.item;
        info.cchText = c.capacity;
        EXPECT_EQ(c.answer, bar.Notify(&info.hdr)) << c.item << "/" << c.capacity;
        if (c.text)
            EXPECT_STREQ(c.text, buffer);
        else
            EXPECT_EQ(L'#', buffer[0]);
        // The item number indexes the command list and doubles as the image index. These fields
        // are compared only after a TRUE answer, since info is reused and would otherwise still
        // hold the previous case.
        if (c.answer) {
            EXPECT_EQ(static_cast<int>(commands[c.item]), info.tbButton.idCommand);
            EXPECT_EQ(c.item, info.tbButton.iBitmap);
        }
    }
    info.hdr.code = TBN_QUERYDELETE;
    // TRUE allows the control to remove the button while customising.
    EXPECT_EQ(TRUE, bar.Notify(&info.hdr));
}

TEST(CoolToolBarWindow, BarStateRoundTripsAndDamagedProfilesChangeNothing)
{
    cooltest::ProfileSandbox profile(L"CoolToolBarTest");
    CWinApp& app = profile.app;

    Host host;
    const UINT commands[] = {kOpen, kSave, kPlain};
    {
        // The first bar is gone before the second is created, so whatever the second one knows
        // must have come through the profile.
        COXCoolToolBar bar;
        ASSERT_TRUE(bar.Create(&host.top));
        ASSERT_TRUE(Fill(bar));
        bar.SetCustomizableCommands(commands, 3);
        bar.SetCustomizable(TRUE, TRUE);
        bar.SetButtonTextType(0, 0xFFFF, 1);
        bar.SetSelectedButton(0);
        // Hides the text of Open before saving, to check that a text known only to the bar
        // survives along with the visible state.
        bar.DoCustomizeCommand(ID_OXCUSTOMIZE_IMAGEONLY);
        bar.m_colors[OXToolbarStateHot][OXToolbarColorBack] = RGB(1, 2, 3);
        bar.m_nIndent = 5;
        // One save writes to two sections: the colours and other properties go to "Bars_Main", the
        // button data to "Bars" under names starting with "Main_".
        ASSERT_TRUE(bar.SaveBarState(L"Bars", L"Main"));
        EXPECT_EQ(RGB(1, 2, 3), static_cast<COLORREF>(app.GetProfileInt(L"Bars_Main", L"HotBkColor", -1)));
        EXPECT_EQ(static_cast<int>(OX_SKIN_NOCOLOR),
                  static_cast<int>(app.GetProfileInt(L"Bars_Main", L"CheckedBkColor", 0)))
            << "the skin's default colour";
        EXPECT_NE(-1, static_cast<int>(app.GetProfileInt(L"Bars", L"Toolbars_CustomButtonsSettings_Size", -1)));
    }
    {
        COXCoolToolBar bar;
        ASSERT_TRUE(bar.Create(&host.top));
        ASSERT_TRUE(Fill(bar));
        bar.SetCustomizableCommands(commands, 3);
        // This bar was given commands but not made customisable; that setting is expected to come
        // from the profile too.
        ASSERT_TRUE(bar.LoadBarState(L"Bars", L"Main"));
        EXPECT_TRUE(bar.IsCustomizable());
        EXPECT_EQ(RGB(1, 2, 3), bar.m_colors[OXToolbarStateHot][OXToolbarColorBack]);
        EXPECT_EQ(OX_SKIN_NOCOLOR, bar.m_colors[OXToolbarStateChecked][OXToolbarColorBack]);
        EXPECT_EQ(1u, bar.GetTextType());
        EXPECT_EQ(5, bar.m_nIndent);
        EXPECT_EQ(CString(L"Open"), bar.GetButtonText(kOpen)) << "the hidden text comes back remembered";
    }

    // Damaged blobs: a truncated value, a size that lies, a count that lies.
    LPBYTE data = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(app.GetProfileBinary(L"Bars", L"Main_ButtonsSettings", &data, &bytes));
    // Copied into a vector so that the buffer, which the profile call allocated with new[], can be
    // released at once and the damaged versions can be built from an intact original.
    std::vector<BYTE> good(data, data + bytes);
    delete[] data;
    // In the truncated case the stored size is also three bytes less, so the two sizes agree and
    // only the contents can reveal the damage. In the second case the stored size claims ten bytes
    // more than the blob has.
    struct Damage {
        const char* name;
        std::vector<BYTE> blob;
        int size;
    } damages[] = {
        {"truncated", std::vector<BYTE>(good.begin(), good.end() - 3), static_cast<int>(good.size()) - 3},
        {"size lies", good, static_cast<int>(good.size()) + 10},
        {"count lies", good, static_cast<int>(good.size())},
    };
    // The first byte holds the count. At 50 it promises far more entries than the blob contains,
    // while both sizes remain correct.
    damages[2].blob[0] = 50;
    for (auto& d : damages) {
        app.WriteProfileBinary(L"Bars", L"Main_ButtonsSettings", d.blob.data(), static_cast<UINT>(d.blob.size()));
        app.WriteProfileInt(L"Bars", L"Main_ButtonsSettings_Size", d.size);
        // A new bar for each kind of damage, so a partly applied load could not affect the next
        // case.
        COXCoolToolBar bar;
        ASSERT_TRUE(bar.Create(&host.top));
        ASSERT_TRUE(Fill(bar));
        bar.SetCustomizableCommands(commands, 3);
        bar.SetCustomizable(TRUE, TRUE);
        bar.SetButtonTextType(0, 0xFFFF, 0);
        // A refused load must be all or nothing: the four buttons, the visible texts and the empty
        // remembered text are checked to be as they were before the call.
        EXPECT_FALSE(bar.LoadBarState(L"Bars", L"Main", FALSE)) << d.name;
        EXPECT_EQ(4, bar.GetCount()) << d.name;
        EXPECT_EQ(L"Open a file", Texts(bar)[0]) << d.name;
        EXPECT_TRUE(bar.GetButtonText(kOpen).IsEmpty()) << d.name;
    }
}

TEST(CoolToolBarWindow, ASavedIndentOutOfRangeIsRefused)
{
    cooltest::ProfileSandbox profile(L"CoolToolBarIndent");
    Host host;
    // The accepted range runs from 0 to 0x7FFF, both ends included. 0x8000 is the first value
    // refused above it, and negative numbers are refused as well.
    const struct {
        int saved;
        int loaded;  // 7: refused, the bar keeps its indent
    } cases[] = {
        {0, 0},       {12, 12},        {0x7FFF, 0x7FFF},
        {0x8000, 7},  {0x10000000, 7}, {-2, 7},
        {INT_MIN, 7}, {INT_MAX, 7},    {static_cast<int>(0xFFFFFFFE), 7},
    };
    for (const auto& k : cases) {
        profile.app.WriteProfileInt(L"Bars_Main", L"Indent", k.saved);
        COXCoolToolBar bar;
        ASSERT_TRUE(bar.Create(&host.top));
        ASSERT_TRUE(Fill(bar));
        // The control and the bar's own field are set to the same 7, so after a refusal both must
        // still agree on it. None of the accepted values is 7, which keeps the two outcomes apart.
        ASSERT_TRUE(bar.SendMessage(TB_SETINDENT, 7));
        bar.m_nIndent = 7;
        // The answer is not checked: this bar is not customisable, and such a bar answers zero
        // even when its properties were loaded.
        bar.LoadBarState(L"Bars", L"Main");
        EXPECT_EQ(k.loaded, bar.m_nIndent) << k.saved;
        // With no buttons to measure the width consists of the indent alone, so this shows that
        // the layout uses the loaded value too.
        EXPECT_EQ(k.loaded, bar.CalcSize(nullptr, 0).cx) << k.saved;
    }
}

TEST(CoolToolBarWindow, NotCustomizableSavesPropertiesAndLoadsThemAnsweringZero)
{
    cooltest::ProfileSandbox profile(L"CoolToolBarPlain");
    CWinApp& app = profile.app;
    Host host;
    {
        COXCoolToolBar bar;
        ASSERT_TRUE(bar.Create(&host.top));
        bar.m_colors[OXToolbarStateDefault][OXToolbarColorText] = RGB(9, 8, 7);
        EXPECT_TRUE(bar.SaveBarState(L"Plain", L"Bar"));
        // The default of -1 comes back, so no button data was written for a bar that cannot be
        // customised.
        EXPECT_EQ(-1, static_cast<int>(app.GetProfileInt(L"Plain", L"Bar_ButtonsSettings_Size", -1)));
    }
    {
        COXCoolToolBar bar;
        ASSERT_TRUE(bar.Create(&host.top));
        // A zero answer does not mean that nothing happened: the colour checked next has been
        // loaded. Callers must not take it as a sign that the bar is unchanged.
        EXPECT_FALSE(bar.LoadBarState(L"Plain", L"Bar"));
        EXPECT_EQ(RGB(9, 8, 7), bar.m_colors[OXToolbarStateDefault][OXToolbarColorText]);
    }
}

namespace {

// Enables Open and checks it, leaves Save indeterminate, and knows nothing of
// the third command.
class UpdateTarget : public CWnd {
public:
    BOOL OnCmdMsg(UINT id, int code, void* extra, FwHandlerInfo* /*info*/) override
    {
        // This test has to come first, because the extra pointer is a CCmdUI only for an update
        // request.
        if (code != CN_UPDATE_COMMAND_UI)
            return FALSE;
        auto* ui = static_cast<CCmdUI*>(extra);
        if (id == kOpen) {
            ui->Enable(TRUE);
            ui->SetCheck(1);
            return TRUE;
        }
        if (id == kSave) {
            ui->Enable(TRUE);
            // A check value of 2 stands for the indeterminate state, which the control keeps as a
            // flag separate from checked.
            ui->SetCheck(2);
            return TRUE;
        }
        return FALSE;
    }
};

}  // namespace

TEST(CoolToolBarWindow, CommandUpdatingThroughATarget)
{
    Host host;
    COXCoolToolBar bar;
    ASSERT_TRUE(bar.Create(&host.top));
    ASSERT_TRUE(Fill(bar));
    UpdateTarget target;
    // TRUE asks for commands without a handler to be disabled. The target returns FALSE for the
    // third command, and that is what switches its button off.
    bar.OnUpdateCmdUI(&target, TRUE);
    auto state = [&](UINT id) { return bar.GetToolBarCtrl().GetState(static_cast<int>(id)); };
    EXPECT_EQ(TBSTATE_ENABLED | TBSTATE_CHECKED, state(kOpen));
    EXPECT_EQ(TBSTATE_ENABLED | TBSTATE_INDETERMINATE, state(kSave));
    EXPECT_EQ(0, state(kPlain) & TBSTATE_ENABLED) << "no handler: disabled";
}

namespace {

// Notes the reports in two separate lists. Neither override calls the base class, so nothing but
// the recording happens.
class StateBar : public COXCoolToolBar {
public:
    std::vector<int> floating;
    std::vector<DWORD> alignments;
    void OnFloatingChanged(BOOL now) override { floating.push_back(now); }
    void OnAlignmentChanged(DWORD now) override { alignments.push_back(now); }
};

}  // namespace

TEST(CoolToolBarWindow, PositionChangesReportFloatingBeforeAlignment)
{
    Host host;
    StateBar bar;
    ASSERT_TRUE(bar.Create(&host.top));
    // Creation already produced reports of the initial state; they are dropped so that the lists
    // hold only what the moves below cause.
    bar.floating.clear();
    bar.alignments.clear();
    // The same rectangle is used each time, so between two later moves only the style bits differ.
    // Changing m_dwStyle reports nothing by itself; the bar compares its state when its position
    // is set.
    auto move = [&]() { bar.SetWindowPos(nullptr, 0, 0, 200, 30, SWP_NOZORDER | SWP_NOACTIVATE); };
    move();
    EXPECT_TRUE(bar.floating.empty()) << "the first state was seen at creation";
    bar.m_dwStyle = (bar.m_dwStyle & ~static_cast<DWORD>(CBRS_ALIGN_ANY)) | CBRS_ALIGN_LEFT;
    move();
    ASSERT_FALSE(bar.alignments.empty());
    EXPECT_EQ(static_cast<DWORD>(CBRS_ALIGN_LEFT), bar.alignments.back());
    // Remembered as a count because the next move must not add to it.
    const size_t alignmentsSeen = bar.alignments.size();
    bar.m_dwStyle |= CBRS_FLOATING;
    move();
    // Exactly one report with the value 1: the earlier moves, made while docked, contributed none.
    EXPECT_EQ(std::vector<int>({1}), bar.floating);
    EXPECT_EQ(alignmentsSeen, bar.alignments.size()) << "a floating change is reported alone";
}

namespace {

// Notes the rectangle the last non-client paint left for a derived bar's
// own drawing.
class ExtraBar : public COXCoolToolBar {
public:
    std::vector<CRect> extra;
    // The rectangle is passed by reference and left as it is; only a copy is kept for the test.
    void DrawExtraNonClient(CDC* /*dc*/, CRect& rect) override { extra.push_back(rect); }
};

}  // namespace

TEST(CoolToolBarWindow, TheNonClientPaintEndsWithTheExtraHookBesideTheIcon)
{
    Host host;
    ExtraBar bar;
    ASSERT_TRUE(bar.Create(&host.top));
    ASSERT_TRUE(Fill(bar));
    bar.SetIcon(::LoadIconW(nullptr, MAKEINTRESOURCEW(32512)));  // IDI_APPLICATION
    bar.extra.clear();
    // A wParam of 1 asks for the whole frame to be painted. SendMessage returns after the paint is
    // done, so the hook has run by the next line, and exactly once.
    bar.SendMessage(WM_NCPAINT, 1);
    ASSERT_EQ(1u, bar.extra.size());
    CRect window;
    bar.GetWindowRect(&window);
    // A docked horizontal bar draws its icon 10 pixels in; the rest is the hook's.
    EXPECT_EQ(10 + ::GetSystemMetrics(SM_CXSMICON) + 1, bar.extra[0].left);
    EXPECT_EQ(window.Width(), bar.extra[0].right);
}
