// The profile picker with the shipped profiles: the popup lists the
// categories and profiles with their pictures, choosing a profile makes it
// current and most recent and tells the main window once, and the popup
// closes when the focus leaves it.
#include <gtest/gtest.h>

#include "app/OXComboBoxVelm.h"
#include "app/tests/AppTestSupport.h"
#include "core/AVOutputProfileManager.h"
#include "core/LanguageFile.h"
#include "tests/support/support.h"

using apptest::RecordingHost;
using testsupport::PumpFor;
using testsupport::PumpPending;
using testsupport::PumpUntil;

namespace {

const int kPickerId = 1250;

// Other programs share the display and the Wine server. They take the
// foreground whenever they like, and one that closes its window may hand the
// activation to ours; either would move the focus out of the popup and close
// it halfway through a test, and their real pointer could land on our
// windows. While this lives, the thread keeps its activation unless it moves
// it itself (another thread's request and a move to no window or to a window
// that is not the thread's own are refused), and real mouse and key input is
// dropped: the tests drive the picker with sent messages, which pass no hook.
class IsolatedFromOtherPrograms {
public:
    IsolatedFromOtherPrograms()
        : m_cbt(::SetWindowsHookExW(WH_CBT, KeepActivation, nullptr, ::GetCurrentThreadId())),
          m_mouse(::SetWindowsHookExW(WH_MOUSE, DropInput, nullptr, ::GetCurrentThreadId())),
          m_keyboard(::SetWindowsHookExW(WH_KEYBOARD, DropInput, nullptr, ::GetCurrentThreadId()))
    {}
    ~IsolatedFromOtherPrograms()
    {
        for (HHOOK hook : {m_cbt, m_mouse, m_keyboard}) {
            if (hook != nullptr)
                ::UnhookWindowsHookEx(hook);
        }
    }
    IsolatedFromOtherPrograms(const IsolatedFromOtherPrograms&) = delete;
    IsolatedFromOtherPrograms& operator=(const IsolatedFromOtherPrograms&) = delete;

    bool Active() const { return m_cbt != nullptr && m_mouse != nullptr && m_keyboard != nullptr; }

private:
    static LRESULT CALLBACK KeepActivation(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE) {
            const HWND gaining = reinterpret_cast<HWND>(wParam);
            if (gaining == nullptr || ::GetWindowThreadProcessId(gaining, nullptr) != ::GetCurrentThreadId() ||
                ::InSendMessageEx(nullptr) != ISMEX_NOSEND)
                return 1;
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT CALLBACK DropInput(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code >= 0)
            return 1;
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK m_cbt;
    HHOOK m_mouse;
    HHOOK m_keyboard;
};

class ProfilePicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_isolation.Active());
        apptest::LoadShippedProfiles();
        ASSERT_GT(g_ProfileManager.GetProfileCount(), 0);
        m_host.reset(new RecordingHost({WM_PROFILE_CHANGED}, 380, 420, 420, 130));
        ASSERT_NE(nullptr, m_host->GetSafeHwnd());
        const HWND button =
            ::CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 20, 20, 340, 24,
                              m_host->GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPickerId)),
                              ::GetModuleHandleW(nullptr), nullptr);
        m_other = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 20, 56, 120, 20,
                                    m_host->GetSafeHwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(m_picker.SubclassWindow(button));
        const AVOutputProfile* current = g_ProfileManager.GetCurrentProfile();
        m_picker.SetProfileText(current->desc_s, g_ProfileManager.GetCategoryIconIndex(current->category_id));
        PumpPending();
    }
    void TearDown() override
    {
        m_picker.DestroyWindow();
        m_host.reset();
        PumpPending();
    }

    void Click(CWnd& target, CPoint point)
    {
        target.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        target.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    }

    void ClickPicker() { Click(m_picker, CPoint(40, 12)); }

    CDialogProfileMenu& Menu() { return m_picker.GetMenu(); }

    bool MenuVisible() { return Menu().GetSafeHwnd() != nullptr && Menu().IsWindowVisible(); }

    // The lists know their item rectangles once painted.
    void PaintLists()
    {
        PumpPending();
        Menu().m_listCategories.UpdateWindow();
        Menu().m_listProfiles.UpdateWindow();
    }

    void ClickItem(CProfileMenuListCtrl& list, int index)
    {
        list.EnsureVisible(index);
        PaintLists();
        const RECT rect = list.GetItemRect(index);
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                         MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    }

    static int IndexOfTitle(const CProfileMenuListCtrl& list, const wchar_t* title)
    {
        for (int i = 0; i < list.GetItemCount(); ++i) {
            if (list.GetItem(i)->strTitle == title)
                return i;
        }
        return -1;
    }

    std::vector<CString> ProfileTitles()
    {
        std::vector<CString> titles;
        for (int i = 0; i < Menu().m_listProfiles.GetItemCount(); ++i)
            titles.push_back(Menu().m_listProfiles.GetItem(i)->strTitle);
        return titles;
    }

    IsolatedFromOtherPrograms m_isolation;
    std::unique_ptr<RecordingHost> m_host;
    HWND m_other = nullptr;
    COXComboBoxVelm m_picker;
};

TEST_F(ProfilePicker, ShowsTheCategoriesAndProfilesWithTheirPictures)
{
    ClickPicker();
    ASSERT_TRUE(MenuVisible());
    EXPECT_TRUE(m_picker.IsMenuShown());
    PaintLists();

    // Above the picker: right edges 2 pixels apart, 2 pixels of air.
    CRect button;
    m_picker.GetWindowRect(&button);
    CRect popup;
    Menu().GetWindowRect(&popup);
    EXPECT_EQ(button.right - 2, popup.right);
    EXPECT_EQ(button.top - 2, popup.bottom);
    CRect client;
    Menu().GetClientRect(&client);
    EXPECT_EQ(480, client.Width());
    EXPECT_EQ(180, client.Height());

    // Every category with profiles, in the file's order, the recent list
    // first and the list of everything never.
    const CProfileMenuListCtrl& categories = Menu().m_listCategories;
    std::vector<const AVOutputProfileTypeData*> listed;
    for (int i = 0; i < g_ProfileManager.GetCategoryCount(); ++i) {
        if (g_ProfileManager.GetCategoryAt(i)->bHasProfiles)
            listed.push_back(g_ProfileManager.GetCategoryAt(i));
    }
    ASSERT_EQ(static_cast<int>(listed.size()), categories.GetItemCount());
    EXPECT_EQ(17, categories.GetItemCount());
    EXPECT_TRUE(categories.GetItem(0)->strTitle == L"Recent Profiles");
    EXPECT_EQ(-1, IndexOfTitle(categories, L"All Profiles"));
    for (int i = 0; i < categories.GetItemCount(); ++i) {
        const HTMLLIST_ITEM* item = categories.GetItem(i);
        EXPECT_TRUE(item->strTitle == listed[i]->name);
        EXPECT_EQ(static_cast<UINT>(listed[i]->profileIconIndex), item->nImage);
        EXPECT_EQ(CProfileMenuListCtrl::STYLE_CATEGORY, item->nStyle);
        EXPECT_TRUE(categories.HasPicture(item->nStyle, item->nImage)) << "category picture " << item->nImage;
    }

    // The popup opens on the current profile: its category and itself selected.
    const AVOutputProfile* current = g_ProfileManager.GetCurrentProfile();
    const int currentCategory = IndexOfTitle(categories, current->ProfileType);
    EXPECT_EQ(currentCategory, categories.GetSelectedItem());
    const CProfileMenuListCtrl& profiles = Menu().m_listProfiles;
    ASSERT_GE(profiles.GetSelectedItem(), 0);
    EXPECT_TRUE(profiles.GetItem(profiles.GetSelectedItem())->strTitle == current->desc_s);

    // Every shipped profile's picture is there, and each category lists its
    // profiles with their long descriptions.
    for (int c = 1; c < categories.GetItemCount(); ++c) {
        Menu().SendMessage(WM_PROFILE_MENU_CLICK, CDialogProfileMenu::IDC_CATEGORIES, c);
        AVOutputProfileArray expected;
        g_ProfileManager.GetCategoryProfiles(c, &expected);
        ASSERT_EQ(expected.GetSize(), profiles.GetItemCount()) << "category " << c;
        for (int p = 0; p < profiles.GetItemCount(); ++p) {
            const HTMLLIST_ITEM* item = profiles.GetItem(p);
            EXPECT_TRUE(item->strTitle == expected[p]->desc_s);
            EXPECT_TRUE(item->strDetail == expected[p]->desc_l);
            EXPECT_EQ(static_cast<UINT>(expected[p]->ProfileIcon), item->nImage);
            EXPECT_GE(item->nHeight, 48);
            EXPECT_TRUE(profiles.HasPicture(item->nStyle, item->nImage)) << "profile picture " << item->nImage;
        }
    }
    for (int i = 0; i < COXComboBoxVelm::kIconCount; ++i)
        EXPECT_TRUE(m_picker.HasIcon(i)) << "picker icon " << i;

    // For review: the open picker over its button, on the Mobile Phones
    // category with the current profile's look.
    Menu().SendMessage(WM_PROFILE_MENU_CLICK, CDialogProfileMenu::IDC_CATEGORIES,
                       IndexOfTitle(categories, L"Mobile Phones"));
    Menu().m_listProfiles.SetSelectedItem(1);
    Menu().SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_host->SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PaintLists();
    m_picker.UpdateWindow();
    const std::wstring shot =
        apptest::SaveScreenAreaPng({m_host->GetSafeHwnd(), Menu().GetSafeHwnd()}, L"profile_picker_open");
    EXPECT_FALSE(shot.empty());
}

TEST_F(ProfilePicker, ChoosingTheConsoleProfileMakesItCurrentAndMostRecent)
{
    const int ps3 = apptest::FindProfile(L"PS3 H.264 Video (*.mp4)");
    ASSERT_GE(ps3, 0);
    const int ps3Id = g_ProfileManager.GetProfileAt(ps3)->list_index;
    const int otherId = g_ProfileManager.GetProfileAt(0)->list_index;
    g_ProfileManager.SetRecentId(0, otherId);

    ClickPicker();
    ASSERT_TRUE(MenuVisible());
    PaintLists();
    const int consoles = IndexOfTitle(Menu().m_listCategories, L"Game Consoles");
    ASSERT_GE(consoles, 0);
    ClickItem(Menu().m_listCategories, consoles);
    // A click on a category lists its profiles and chooses nothing.
    EXPECT_TRUE(MenuVisible());
    const std::vector<CString> titles = ProfileTitles();
    ASSERT_EQ(5u, titles.size());
    const int position = IndexOfTitle(Menu().m_listProfiles, L"PS3 H.264 Video (*.mp4)");
    ASSERT_GE(position, 0);

    ClickItem(Menu().m_listProfiles, position);
    EXPECT_FALSE(MenuVisible());
    EXPECT_FALSE(m_picker.IsMenuShown());
    EXPECT_EQ(ps3, g_ProfileManager.GetCurrentIndex());
    EXPECT_EQ(ps3Id, g_ProfileManager.GetRecentId(0));
    EXPECT_EQ(otherId, g_ProfileManager.GetRecentId(1));
    CString text;
    m_picker.GetWindowText(text);
    EXPECT_TRUE(text == L"PS3 H.264 Video (*.mp4)");
    EXPECT_EQ(g_ProfileManager.GetCategoryIconIndex(g_ProfileManager.GetProfileAt(ps3)->category_id),
              m_picker.GetIconIndex());
    ASSERT_TRUE(PumpUntil([&] { return m_host->Count(WM_PROFILE_CHANGED) > 0; }));
    PumpFor(100);
    ASSERT_EQ(1u, m_host->Count(WM_PROFILE_CHANGED));
    EXPECT_EQ(0u, m_host->Received(WM_PROFILE_CHANGED)[0].wParam);
    EXPECT_EQ(0, m_host->Received(WM_PROFILE_CHANGED)[0].lParam);

    // Opened again, it stands on the chosen profile; choosing it from the
    // recent list keeps the recent order.
    ClickPicker();
    ASSERT_TRUE(MenuVisible());
    EXPECT_EQ(consoles, Menu().m_listCategories.GetSelectedItem());
    EXPECT_EQ(position, Menu().m_listProfiles.GetSelectedItem());
    Menu().SendMessage(WM_PROFILE_MENU_CLICK, CDialogProfileMenu::IDC_CATEGORIES, 0);
    ASSERT_EQ(2, Menu().m_listProfiles.GetItemCount());
    EXPECT_TRUE(Menu().m_listProfiles.GetItem(0)->strTitle == L"PS3 H.264 Video (*.mp4)");
    ClickItem(Menu().m_listProfiles, 0);
    EXPECT_EQ(ps3, g_ProfileManager.GetCurrentIndex());
    EXPECT_EQ(ps3Id, g_ProfileManager.GetRecentId(0));
    EXPECT_EQ(otherId, g_ProfileManager.GetRecentId(1));
    EXPECT_EQ(-1, g_ProfileManager.GetRecentId(2));
    ASSERT_TRUE(PumpUntil([&] { return m_host->Count(WM_PROFILE_CHANGED) == 2; }));
}

TEST_F(ProfilePicker, ASecondClickClosesAndTheNextOpensOnTheCurrentProfile)
{
    ClickPicker();
    ASSERT_TRUE(MenuVisible());
    // Wander to another category without choosing.
    Menu().SendMessage(WM_PROFILE_MENU_CLICK, CDialogProfileMenu::IDC_CATEGORIES, 5);
    ClickPicker();
    EXPECT_FALSE(MenuVisible());
    EXPECT_FALSE(m_picker.IsMenuShown());

    ClickPicker();
    ASSERT_TRUE(MenuVisible());
    int category = -1;
    int position = -1;
    g_ProfileManager.LocateCurrentProfile(&category, &position);
    EXPECT_EQ(category, Menu().m_listCategories.GetSelectedItem());
    EXPECT_EQ(position, Menu().m_listProfiles.GetSelectedItem());
    EXPECT_EQ(0u, m_host->Count(WM_PROFILE_CHANGED));
}

// The popup is made once; the category names it shows follow a language
// chosen after that, at its next opening.
TEST_F(ProfilePicker, TheNextOpeningAfterALanguageSwitchNamesTheCategoriesInTheNewLanguage)
{
    apptest::ShippedDataFolder data;
    const CProfileMenuListCtrl& categories = Menu().m_listCategories;
    ClickPicker();
    ASSERT_TRUE(MenuVisible());
    EXPECT_TRUE(categories.GetItem(0)->strTitle == L"Recent Profiles");
    EXPECT_GE(IndexOfTitle(categories, L"Portable Players"), 0);
    const int count = categories.GetItemCount();
    ClickPicker();
    ASSERT_FALSE(MenuVisible());

    ::lstrcpynW(g_szLanguageFile, L"Deutsch.ini", 512);
    ClickPicker();
    ASSERT_TRUE(MenuVisible());
    EXPECT_EQ(count, categories.GetItemCount());
    EXPECT_TRUE(categories.GetItem(0)->strTitle == L"K\u00fcrzlich");
    EXPECT_GE(IndexOfTitle(categories, L"Tragbare Player"), 0);
    EXPECT_EQ(-1, IndexOfTitle(categories, L"Portable Players"));
    // Still opened on the current profile.
    int category = -1, position = -1;
    g_ProfileManager.LocateCurrentProfile(&category, &position);
    EXPECT_EQ(category, categories.GetSelectedItem());
    EXPECT_EQ(position, Menu().m_listProfiles.GetSelectedItem());
    ClickPicker();
}

// Each category's name, in every shipped language, fits the room its row
// leaves beside the icon and the arrow (a longer one would end in an
// ellipsis, but no shipped one should need it).
TEST_F(ProfilePicker, EveryCategoryNameFitsItsRowInEveryShippedLanguage)
{
    apptest::ShippedDataFolder data;
    CProfileMenuListCtrl& categories = Menu().m_listCategories;
    for (const std::wstring& language : apptest::ShippedLanguageFiles()) {
        ::lstrcpynW(g_szLanguageFile, language.c_str(), 512);
        ClickPicker();
        ASSERT_TRUE(MenuVisible());
        CRect client;
        categories.GetClientRect(&client);
        const Gdiplus::RectF room = CProfileMenuListCtrl::CategoryTextRoom(0, 0, client.Width(), 22);
        HDC screen = ::GetDC(nullptr);
        {
            Gdiplus::Graphics graphics(screen);
            graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
            Gdiplus::StringFormat format;
            format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
            for (int i = 0; i < categories.GetItemCount(); ++i) {
                const CString& title = categories.GetItem(i)->strTitle;
                Gdiplus::RectF bound;
                graphics.MeasureString(title, title.GetLength(), categories.GetTextFont(),
                                       Gdiplus::RectF(0, 0, 1000, 22), &format, &bound);
                EXPECT_LE(bound.Width, room.Width) << apptest::Utf8(language) << ": \"" << apptest::Utf8((LPCWSTR)title)
                                                   << "\" needs " << bound.Width << " pixels";
            }
        }
        ::ReleaseDC(nullptr, screen);
        ClickPicker();
    }
}

TEST_F(ProfilePicker, ClosesWhenTheFocusLeavesThePopup)
{
    ClickPicker();
    ASSERT_TRUE(MenuVisible());
    CProfileMenuListCtrl& categories = Menu().m_listCategories;
    CProfileMenuListCtrl& profiles = Menu().m_listProfiles;

    // Between its own windows, and to the picker, it stays open.
    for (HWND gaining :
         {profiles.GetSafeHwnd(), categories.GetSafeHwnd(), Menu().GetSafeHwnd(), m_picker.GetSafeHwnd()}) {
        categories.SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(gaining), 0);
        PumpPending();
        EXPECT_TRUE(MenuVisible());
    }
    // Anywhere else in the main window it closes.
    profiles.SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_other), 0);
    ASSERT_TRUE(PumpUntil([&] { return !MenuVisible(); }));
    EXPECT_FALSE(m_picker.IsMenuShown());

    // The same through the real focus.
    ClickPicker();
    ASSERT_TRUE(MenuVisible());
    ::SetFocus(m_other);
    ASSERT_TRUE(PumpUntil([&] { return !MenuVisible(); }));
    EXPECT_FALSE(m_picker.IsMenuShown());

    // And when another program takes the focus (the fixture keeps real ones
    // away, so the list is told directly).
    ClickPicker();
    ASSERT_TRUE(MenuVisible());
    categories.SendMessage(WM_KILLFOCUS, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !MenuVisible(); }));
    EXPECT_FALSE(m_picker.IsMenuShown());
    EXPECT_EQ(0u, m_host->Count(WM_PROFILE_CHANGED));
}

TEST_F(ProfilePicker, OnlyTheCategoryListRefillsAndOnlyTheProfileListChooses)
{
    ClickPicker();
    ASSERT_TRUE(MenuVisible());
    const int before = g_ProfileManager.GetCurrentIndex();
    const int audio = IndexOfTitle(Menu().m_listCategories, L"Audio");
    ASSERT_GE(audio, 0);
    Menu().SendMessage(WM_PROFILE_MENU_CLICK, CDialogProfileMenu::IDC_CATEGORIES, audio);
    const std::vector<CString> audioTitles = ProfileTitles();
    EXPECT_EQ(9u, audioTitles.size());
    EXPECT_EQ(0, Menu().m_nProfileIndex);

    // Hovering a profile only highlights; a "chosen" category changes nothing.
    Menu().SendMessage(WM_PROFILE_MENU_CLICK, CDialogProfileMenu::IDC_PROFILES, 3);
    Menu().SendMessage(WM_PROFILE_CHANGED, CDialogProfileMenu::IDC_CATEGORIES, 2);
    EXPECT_TRUE(ProfileTitles() == audioTitles);
    EXPECT_TRUE(MenuVisible());
    EXPECT_EQ(before, g_ProfileManager.GetCurrentIndex());

    Menu().SendMessage(WM_PROFILE_CHANGED, CDialogProfileMenu::IDC_PROFILES, 2);
    EXPECT_FALSE(MenuVisible());
    EXPECT_TRUE(g_ProfileManager.GetCurrentProfile()->desc_s == audioTitles[2]);
}

TEST_F(ProfilePicker, ARecentEntryWithoutItsProfileEndsTheRecentList)
{
    const int first = g_ProfileManager.GetProfileAt(3)->list_index;
    const int third = g_ProfileManager.GetProfileAt(5)->list_index;
    g_ProfileManager.SetRecentId(0, first);
    g_ProfileManager.SetRecentId(1, 99999);
    g_ProfileManager.SetRecentId(2, third);
    ClickPicker();
    ASSERT_TRUE(MenuVisible());
    Menu().SendMessage(WM_PROFILE_MENU_CLICK, CDialogProfileMenu::IDC_CATEGORIES, 0);
    ASSERT_EQ(1, Menu().m_listProfiles.GetItemCount());
    EXPECT_TRUE(Menu().m_listProfiles.GetItem(0)->strTitle == g_ProfileManager.GetProfileAt(3)->desc_s);
    // Escape closes it like a lost focus.
    Menu().SendMessage(WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(PumpUntil([&] { return !MenuVisible() && !m_picker.IsMenuShown(); }));
}

TEST_F(ProfilePicker, IgnoresClicksWhileItsLookIsDisabledAndKeepsIconsInRange)
{
    m_picker.EnableWindow(FALSE);
    ClickPicker();
    EXPECT_FALSE(MenuVisible());
    EXPECT_FALSE(m_picker.IsMenuShown());
    m_picker.EnableWindow(TRUE);

    for (int index : {-1, 18, 1000}) {
        m_picker.SetProfileText(L"Some profile", index);
        EXPECT_EQ(0, m_picker.GetIconIndex()) << index;
    }
    m_picker.SetProfileText(L"Audio", 16);
    EXPECT_EQ(16, m_picker.GetIconIndex());
    CString text;
    m_picker.GetWindowText(text);
    EXPECT_TRUE(text == L"Audio");
}

}  // namespace
