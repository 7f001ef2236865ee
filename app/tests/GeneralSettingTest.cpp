// The general settings dialog against g_AppSettings, and the output-folder
// edit it shares with the main dialog.
#include <gtest/gtest.h>

#include <string>

#include "app/BrowseDirEditVelm.h"
#include "app/DialogGeneralSetting.h"
#include "app/tests/AppTestSupport.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "tests/support/support.h"

using apptest::ClickButton;
using apptest::ItemText;
using apptest::ModalDriver;
using apptest::SelectComboItem;

namespace {

// Runs the real settings dialog with a scripted folder chooser in place of the system's, and
// compares its controls with g_AppSettings before and after it closes. The fixture puts known
// settings and the fake chooser in place before each of its tests and puts the earlier ones back
// afterwards. A test hands the driver a script that works on the open dialog and ends by clicking
// OK or Cancel, whose id Run returns. The fake chooser and the tests share globals: a test sets
// the folder to choose, and reads back the number of calls and the start folder. The last two
// tests check the folder edit without the dialog, so they do without the fixture.
enum {
    kShutdown = CDialogGeneralSetting::IDC_SHUTDOWN,
    kFolder = CDialogGeneralSetting::IDC_OUTPUT_FOLDER,
    kCombine = CDialogGeneralSetting::IDC_COMBINE,
    kAspect = CDialogGeneralSetting::IDC_ASPECT,
    kTasks = CDialogGeneralSetting::IDC_MULTI_TASK,
    kThreads = CDialogGeneralSetting::IDC_MULTI_THREAD,
    kSplit = CDialogGeneralSetting::IDC_SPLIT,
};

// The index counts from 0 and is CB_ERR (-1) when nothing is selected, so a missing selection
// can't pass for the first entry.
int Selection(HWND dialog, int id)
{
    return static_cast<int>(::SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

// CB_GETLBTEXT takes no buffer size, so an entry must fit in 256 characters with its null. For an
// index out of range nothing is copied and the result is empty.
std::wstring ComboItem(HWND dialog, int id, int index)
{
    wchar_t text[256] = L"";
    ::SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

bool Checked(HWND dialog, int id)
{
    return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// The folder the fake folder dialog "chooses"; empty: the user cancels.
std::wstring g_chosenFolder;
int g_folderDialogs = 0;
// The folder the dialog was asked to open at.
std::wstring g_startFolder;

// The buffer works both ways: it comes in with the folder to open at and goes out with the chosen
// one. It must hold MAX_PATH characters; a longer choice is cut to 259 and a null.
BOOL FakeChooser(HWND, LPCWSTR, wchar_t* folder)
{
    ++g_folderDialogs;
    // Must be read before the copy below overwrites the same buffer.
    g_startFolder = folder;
    // A cancel leaves the buffer as it came, but has already been counted.
    if (g_chosenFolder.empty())
        return FALSE;
    ::lstrcpynW(folder, g_chosenFolder.c_str(), MAX_PATH);
    return TRUE;
}

// Puts the fake folder dialog in place and the shipped language files.
class GeneralSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = COXBrowseDirEditVelm::SetFolderChooser(&FakeChooser);
        g_chosenFolder.clear();
        g_folderDialogs = 0;
        // Must come before the assignments below, or TearDown would put back the test's values
        // instead of the earlier ones.
        m_saved = Snapshot();
        ::lstrcpynW(g_AppSettings.szOutputFolder, L"C:\\Movalto\\", MAX_PATH);
        g_AppSettings.bShutdownComputer = FALSE;
        g_AppSettings.nVideoAspect = 0;
        // Neither the first nor the last entry, so a wrong offset shows: a count of 2 is index 1.
        g_AppSettings.nMultiTask = 2;
        g_AppSettings.nMultiThread = 2;
        g_AppSettings.nSplitOption = 0;
        g_AppSettings.bCombine = TRUE;
    }
    // Runs after a failed ASSERT in the test body too, so changed settings don't reach the next
    // test.
    void TearDown() override
    {
        COXBrowseDirEditVelm::SetFolderChooser(m_previous);
        Restore(m_saved);
    }

    // The folder is a copy of its own, so later writes to the settings don't change a snapshot.
    struct Values {
        std::wstring folder;
        int shutdown, aspect, tasks, threads, split, combine;
        // A setting added to the struct must be compared here as well, or the cancel test would
        // miss a change to it.
        bool operator==(const Values& o) const
        {
            return folder == o.folder && shutdown == o.shutdown && aspect == o.aspect && tasks == o.tasks &&
                   threads == o.threads && split == o.split && combine == o.combine;
        }
    };
    // The values are matched to the members by position, so their order must stay that of the
    // struct.
    static Values Snapshot()
    {
        return Values{g_AppSettings.szOutputFolder, g_AppSettings.bShutdownComputer, g_AppSettings.nVideoAspect,
                      g_AppSettings.nMultiTask,     g_AppSettings.nMultiThread,      g_AppSettings.nSplitOption,
                      g_AppSettings.bCombine};
    }
    static void Restore(const Values& v)
    {
        ::lstrcpynW(g_AppSettings.szOutputFolder, v.folder.c_str(), MAX_PATH);
        g_AppSettings.bShutdownComputer = v.shutdown;
        g_AppSettings.nVideoAspect = v.aspect;
        g_AppSettings.nMultiTask = v.tasks;
        g_AppSettings.nMultiThread = v.threads;
        g_AppSettings.nSplitOption = v.split;
        g_AppSettings.bCombine = v.combine;
    }

    apptest::ShippedDataFolder m_data;
    // SetFolderChooser hands back the chooser it replaces; TearDown needs it to undo the change.
    COXBrowseDirEditVelm::FolderChooser m_previous = nullptr;
    Values m_saved{};
};

TEST_F(GeneralSettings, EditsEveryValueAndSaveStoresThem)
{
    CDialogGeneralSetting dialog;
    std::wstring shot;
    ModalDriver driver(dialog, [&](CDialog& d) {
        const HWND w = d.GetSafeHwnd();
        // What the settings hold is what the dialog shows.
        EXPECT_EQ(L"C:\\Movalto\\", ItemText(w, kFolder));
        EXPECT_EQ(20, ::SendDlgItemMessageW(w, kTasks, CB_GETCOUNT, 0, 0));
        EXPECT_EQ(8, ::SendDlgItemMessageW(w, kThreads, CB_GETCOUNT, 0, 0));
        // Entries start at 1, so the count 2 stands at index 1.
        EXPECT_EQ(1, Selection(w, kTasks));
        EXPECT_EQ(1, Selection(w, kThreads));
        EXPECT_EQ(0, Selection(w, kAspect));
        EXPECT_EQ(0, Selection(w, kSplit));
        EXPECT_TRUE(Checked(w, kCombine));
        EXPECT_FALSE(Checked(w, kShutdown));
        EXPECT_EQ(L"Keep Original Aspect", ComboItem(w, kAspect, 0));
        EXPECT_EQ(L"Zoom To Full Screen", ComboItem(w, kAspect, 1));
        EXPECT_EQ(L"Infinite", ComboItem(w, kSplit, 0));
        EXPECT_EQ(L"Custom time (00:10:00)", ComboItem(w, kSplit, 1));
        EXPECT_EQ(L"Custom time (00:40:00)", ComboItem(w, kSplit, 3));
        EXPECT_EQ(L"Max tasks:", ItemText(w, CDialogGeneralSetting::IDC_MULTI_TASK_LABEL));
        EXPECT_EQ(L"Threads per task:", ItemText(w, CDialogGeneralSetting::IDC_MULTI_THREAD_LABEL));
        EXPECT_EQ(L"Aspect:", ItemText(w, CDialogGeneralSetting::IDC_ASPECT_LABEL));
        CString title;
        d.GetWindowText(title);
        EXPECT_TRUE(title == L"General Setting");

        // The folder comes from the edit's folder dialog; typing does nothing.
        auto* edit = static_cast<COXBrowseDirEditVelm*>(CWnd::FromHandlePermanent(::GetDlgItem(w, kFolder)));
        // FromHandlePermanent finds only windows already attached to a C++ object, so null means
        // the dialog has not subclassed its edit.
        ASSERT_NE(nullptr, edit);
        ::SendMessageW(edit->GetSafeHwnd(), WM_CHAR, L'x', 0);
        EXPECT_EQ(L"C:\\Movalto\\", ItemText(w, kFolder));
        g_chosenFolder = L"D:\\Videos\\Converted";
        edit->OnDropButton();
        EXPECT_EQ(L"D:\\Videos\\Converted\\", ItemText(w, kFolder));
        // The "..." button beside the edit opens the same folder dialog, at
        // the folder the edit shows.
        g_chosenFolder = L"D:\\Videos\\Other";
        ClickButton(w, CDialogGeneralSetting::IDC_BROWSE);
        EXPECT_EQ(2, g_folderDialogs);
        // The second call started from the folder the first one had set, with its added backslash.
        EXPECT_EQ(L"D:\\Videos\\Converted\\", g_startFolder);
        EXPECT_EQ(L"D:\\Videos\\Other\\", ItemText(w, kFolder));
        g_chosenFolder = L"D:\\Videos\\Converted";
        ClickButton(w, CDialogGeneralSetting::IDC_BROWSE);
        EXPECT_EQ(L"D:\\Videos\\Converted\\", ItemText(w, kFolder));

        // The last entries, 19 and 7, are saved as 20 and 8 because the lists start at 1. Aspect
        // and split are saved as the index itself.
        SelectComboItem(w, kTasks, 19);
        SelectComboItem(w, kThreads, 7);
        SelectComboItem(w, kAspect, 1);
        SelectComboItem(w, kSplit, 2);
        // Nobody clicked the box: picking split entry 2 cleared it.
        EXPECT_FALSE(Checked(w, kCombine));
        ::SendDlgItemMessageW(w, kShutdown, BM_CLICK, 0, 0);
        EXPECT_TRUE(Checked(w, kShutdown));
        // Lets waiting messages run, so that the picture shows the new selections.
        testsupport::PumpPending();
        d.UpdateWindow();
        shot = testsupport::SaveWindowPng(w, L"general_settings");
        ClickButton(w, IDOK);
    });
    ASSERT_EQ(IDOK, driver.Run());
    ASSERT_TRUE(driver.ScriptRan());
    EXPECT_FALSE(shot.empty());

    EXPECT_STREQ(L"D:\\Videos\\Converted\\", g_AppSettings.szOutputFolder);
    EXPECT_EQ(20, g_AppSettings.nMultiTask);
    EXPECT_EQ(8, g_AppSettings.nMultiThread);
    EXPECT_EQ(1, g_AppSettings.nVideoAspect);
    EXPECT_EQ(2, g_AppSettings.nSplitOption);
    EXPECT_FALSE(g_AppSettings.bCombine);
    EXPECT_TRUE(g_AppSettings.bShutdownComputer);
}

TEST_F(GeneralSettings, CombineAndSplitExcludeEachOther)
{
    CDialogGeneralSetting dialog;
    ModalDriver driver(dialog, [&](CDialog& d) {
        const HWND w = d.GetSafeHwnd();
        // A split time clears the combine box; "Infinite" leaves it alone.
        SelectComboItem(w, kSplit, 1);
        EXPECT_FALSE(Checked(w, kCombine));
        ::SendDlgItemMessageW(w, kCombine, BM_CLICK, 0, 0);
        EXPECT_TRUE(Checked(w, kCombine));
        // Checking combine takes the split from entry 1 back to "Infinite".
        EXPECT_EQ(0, Selection(w, kSplit));
        SelectComboItem(w, kSplit, 0);
        EXPECT_TRUE(Checked(w, kCombine));
        // Unchecking combine keeps the split as it is.
        SelectComboItem(w, kSplit, 3);
        ::SendDlgItemMessageW(w, kCombine, BM_CLICK, 0, 0);
        // Entry 3 had cleared the box, so this click checks it and resets the split to 0. The next
        // click unchecks it, and the split stays 0 rather than going back to 3.
        EXPECT_EQ(0, Selection(w, kSplit));
        ::SendDlgItemMessageW(w, kCombine, BM_CLICK, 0, 0);
        EXPECT_FALSE(Checked(w, kCombine));
        EXPECT_EQ(0, Selection(w, kSplit));
        ClickButton(w, IDOK);
    });
    ASSERT_EQ(IDOK, driver.Run());
    EXPECT_EQ(0, g_AppSettings.nSplitOption);
    EXPECT_FALSE(g_AppSettings.bCombine);
}

TEST_F(GeneralSettings, CancelLeavesEverySettingAsItWas)
{
    // Taken after SetUp, so it holds the known values, each different from what the script picks.
    const Values before = Snapshot();
    CDialogGeneralSetting dialog;
    ModalDriver driver(dialog, [&](CDialog& d) {
        const HWND w = d.GetSafeHwnd();
        SelectComboItem(w, kTasks, 9);
        SelectComboItem(w, kSplit, 3);
        ::SendDlgItemMessageW(w, kShutdown, BM_CLICK, 0, 0);
        g_chosenFolder = L"E:\\Elsewhere";
        // The edit takes the new folder at once; the setting must still keep the old one after
        // Cancel.
        static_cast<COXBrowseDirEditVelm*>(CWnd::FromHandlePermanent(::GetDlgItem(w, kFolder)))->OnDropButton();
        ClickButton(w, IDCANCEL);
    });
    ASSERT_EQ(IDCANCEL, driver.Run());
    EXPECT_TRUE(Snapshot() == before);
}

TEST_F(GeneralSettings, CountsOutsideTheListsShowAndSaveTheNearestOffered)
{
    struct Case {
        int tasks, threads, shownTask, shownThread;
    };
    // Counts are limited to 1..20 tasks and 1..8 threads. With 32 and 0 the dialog shows indices
    // 19 and 0 and saves 20 and 1; with -5 and 64 it shows 0 and 7 and saves 1 and 8. The last two
    // pairs are the ends of the ranges and come back unchanged.
    const Case cases[] = {{32, 0, 19, 0}, {-5, 64, 0, 7}, {20, 8, 19, 7}, {1, 1, 0, 0}};
    for (const Case& c : cases) {
        g_AppSettings.nMultiTask = c.tasks;
        g_AppSettings.nMultiThread = c.threads;
        CDialogGeneralSetting dialog;
        ModalDriver driver(dialog, [&](CDialog& d) {
            EXPECT_EQ(c.shownTask, Selection(d.GetSafeHwnd(), kTasks)) << c.tasks;
            EXPECT_EQ(c.shownThread, Selection(d.GetSafeHwnd(), kThreads)) << c.threads;
            ClickButton(d.GetSafeHwnd(), IDOK);
        });
        ASSERT_EQ(IDOK, driver.Run());
        // OK without any edit still writes the limited count back, one more than the index.
        EXPECT_EQ(c.shownTask + 1, g_AppSettings.nMultiTask) << c.tasks;
        EXPECT_EQ(c.shownThread + 1, g_AppSettings.nMultiThread) << c.threads;
    }
}

TEST_F(GeneralSettings, TextsComeFromTheLanguageFile)
{
    ::lstrcpynW(g_szLanguageFile, L"Deutsch.ini", 512);
    CDialogGeneralSetting dialog;
    std::wstring tasksLabel;
    std::wstring infinite;
    ModalDriver driver(dialog, [&](CDialog& d) {
        tasksLabel = ItemText(d.GetSafeHwnd(), CDialogGeneralSetting::IDC_MULTI_TASK_LABEL);
        infinite = ComboItem(d.GetSafeHwnd(), kSplit, 0);
        ClickButton(d.GetSafeHwnd(), IDCANCEL);
    });
    ASSERT_EQ(IDCANCEL, driver.Run());
    // The expected label is read from the same language file, so a reworded translation doesn't
    // break the test.
    EXPECT_EQ(std::wstring(GetLanguageSectionString(L"MainDialog", 7054, L"?")), tasksLabel);
    EXPECT_NE(L"Max tasks:", tasksLabel);
    EXPECT_NE(L"Infinite", infinite);
    // The shared display texts keep the localised first entries.
    EXPECT_EQ(infinite, std::wstring(g_strSplitOptionTexts[0]));
    ::lstrcpynW(g_szLanguageFile, L"English.ini", 512);
    // The dialog wrote the German texts into these shared arrays and Cancel doesn't undo that, so
    // the English ones are put back for later tests.
    g_strSplitOptionTexts[0] = L"Infinite";
    g_strVideoAspectTexts[0] = L"Keep Original Aspect";
    g_strVideoAspectTexts[1] = L"Zoom To Full Screen";
}

// ---------------------------------------------------------------------------
// The folder edit on its own

TEST(BrowseDirEditVelm, AChosenFolderEndsWithOneBackslashAndFitsTheSettings)
{
    struct Case {
        std::wstring chosen;
        bool taken;
        std::wstring stored;
    };
    const std::wstring deep258 = L"C:\\" + std::wstring(255, L'a');  // 258 characters
    // 259 characters need a backslash and a null, 261 in all, one more than MAX_PATH. With 258 the
    // total is exactly 260, and a path of 259 that already ends in a backslash fits too.
    const std::wstring deep259 = deep258 + L"b";
    const Case cases[] = {
        {L"C:\\", true, L"C:\\"},
        {L"C:\\Movies", true, L"C:\\Movies\\"},
        {L"C:\\Movies\\", true, L"C:\\Movies\\"},
        {deep258, true, deep258 + L"\\"},
        {deep259, false, L""},
        {deep258 + L"\\", true, deep258 + L"\\"},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        // The marker shows that a refused folder leaves the caller's buffer untouched.
        wchar_t path[MAX_PATH] = L"unchanged";
        EXPECT_EQ(c.taken ? TRUE : FALSE, COXBrowseDirEditVelm::MakeFolderPath(c.chosen.c_str(), path))
            << c.chosen.size();
        if (c.taken)
            EXPECT_EQ(c.stored, std::wstring(path));
        else
            EXPECT_STREQ(L"unchanged", path);
    }
}

TEST(BrowseDirEditVelm, TheDropButtonSetsTheFolderAndTellsTheParent)
{
    apptest::ShippedDataFolder data;
    testsupport::MessageBoxAnswers boxes;
    // Without the fixture, the test has to swap the chooser and put it back itself.
    const auto previous = COXBrowseDirEditVelm::SetFolderChooser(&FakeChooser);
    apptest::RecordingHost host({WM_OUTPUT_FOLDER_CHANGED}, 60, 60, 320, 100);
    const HWND editWindow =
        ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"C:\\Start\\", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10,
                          280, 22, host.GetSafeHwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    COXBrowseDirEditVelm edit;
    ASSERT_TRUE(edit.SubclassWindow(editWindow));

    // Typing and the context menu are swallowed.
    edit.SendMessage(WM_CHAR, L'z', 0);
    edit.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(edit.GetPath() == L"C:\\Start\\");

    // Cancelled: nothing changes, nothing is posted.
    g_chosenFolder.clear();
    edit.OnDropButton();
    // The notice is posted, not sent, so the queue is emptied before the count of zero means
    // anything.
    testsupport::PumpPending();
    EXPECT_TRUE(edit.GetPath() == L"C:\\Start\\");
    EXPECT_EQ(0u, host.Count(WM_OUTPUT_FOLDER_CHANGED));

    // Chosen: the path with its backslash, one notice to the parent.
    g_chosenFolder = L"C:\\Out";
    edit.OnDropButton();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return host.Count(WM_OUTPUT_FOLDER_CHANGED) > 0; }));
    EXPECT_TRUE(edit.GetPath() == L"C:\\Out\\");
    EXPECT_EQ(1u, host.Count(WM_OUTPUT_FOLDER_CHANGED));

    // Too long for the settings: refused with a message, the folder stays.
    g_chosenFolder = L"C:\\" + std::wstring(260, L'x').substr(0, 256);
    // The answer must be ready before the button call that opens the box. The path has 3 + 256 =
    // 259 characters, so it passes the fake chooser whole and fails only for want of room for the
    // backslash.
    boxes.Expect(L"is not a valid folder!", IDOK);
    edit.OnDropButton();
    testsupport::PumpPending();
    EXPECT_TRUE(edit.GetPath() == L"C:\\Out\\");
    EXPECT_EQ(1u, host.Count(WM_OUTPUT_FOLDER_CHANGED));
    EXPECT_TRUE(boxes.Unmet().empty());
    // The cancelled, the taken and the refused choice each opened the dialog once.
    EXPECT_EQ(3, g_folderDialogs);

    edit.DestroyWindow();
    COXBrowseDirEditVelm::SetFolderChooser(previous);
}

}  // namespace
