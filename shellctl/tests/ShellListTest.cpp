/*
 * Runs the shell list control in a real window over real folders and checks its rows, its columns
 * and how it follows changes. Tests fill a sub-folder, show it and then read the rows back, by
 * name where their order doesn't matter. Changes made on disk reach the list through a watcher, so
 * those tests pump messages until the rows match or time runs out. The shell's delete question
 * holds up the UI thread, so a second thread answers it.
 */
#include "shellctl/IEShellListCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestHost.h"
#include "shellctl/LocaleInfo.h"
#include "shellctl/tests/FolderWrapper.h"
#include "shellctl/tests/HeldWatcher.h"
#include "shellctl/tests/ShellFixture.h"

namespace {

// Takes the names from the item paths and not from the cells, since the shell may hide extensions
// in what it displays. Sorting makes the result independent of the list's own order. A path
// without a backslash gives -1 + 1 = 0 and is kept whole.
std::vector<std::wstring> Names(CIEShellListCtrl& list)
{
    std::vector<std::wstring> names;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const CString path = list.GetItemPath(row);
        const int slash = path.ReverseFind(L'\\');
        names.emplace_back(static_cast<const wchar_t*>(path.Mid(slash + 1)));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Takes `expected` by value so it can be sorted like the names. It serves as a condition that is
// asked again and again while messages are pumped.
bool Lists(CIEShellListCtrl& list, std::vector<std::wstring> expected)
{
    std::sort(expected.begin(), expected.end());
    return Names(list) == expected;
}

struct ListUnderTest {
    CIEShellListCtrl list;
    explicit ListUnderTest(UINT id)
    {
        TestHost& host = SharedHost();
        // EXPECT and not ASSERT, because a failed ASSERT returns from the function, which a
        // constructor doesn't allow.
        EXPECT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHAREIMAGELISTS,
                                CRect(240, 10, 470, 210), &host, id));
    }
    // The window is closed here while `list` is still a whole object, so messages sent during
    // closing find it complete.
    ~ListUnderTest() { list.DestroyWindow(); }
};

std::wstring Cell(CListCtrl& list, int row, int column)
{
    return static_cast<const wchar_t*>(list.GetItemText(row, column));
}

std::wstring FileName(const CString& path)
{
    return static_cast<const wchar_t*>(path.Mid(path.ReverseFind(L'\\') + 1));
}

// Sets locale values for one test and puts the previous ones back.
class LocaleValues {
public:
    // Name each value only once. A second entry would save the first replacement, and as values
    // are put back in the order they were saved, that replacement would be what remains.
    LocaleValues(std::initializer_list<std::pair<CLocaleInfo::Value, LPCWSTR>> values)
    {
        CLocaleInfo& info = CLocaleInfo::Instance();
        for (const auto& value : values) {
            // The old text is copied before Set replaces it. A value that gives null is saved as
            // an empty text and is put back as such.
            m_saved.emplace_back(value.first, info.Get(value.first) ? info.Get(value.first) : L"");
            info.Set(value.first, value.second);
        }
    }
    ~LocaleValues()
    {
        for (const auto& value : m_saved)
            CLocaleInfo::Instance().Set(value.first, value.second.c_str());
    }

private:
    std::vector<std::pair<CLocaleInfo::Value, std::wstring>> m_saved;
};

// Shows the folder of a path through a folder of the first interface only,
// which gives column details through its view object or none at all.
bool ShowThroughFirstInterface(CIEShellListCtrl& list, const std::wstring& path, bool oldDetails, BOOL shellColumns)
{
    CShellPidl shell;
    LPITEMIDLIST absolute = nullptr;
    // Every way out after this has to free `absolute`, as the failed bind below does.
    if (FAILED(shell.ParsePath(path.c_str(), &absolute, nullptr)))
        return false;
    LPSHELLFOLDER real = shell.BindToFolder(absolute);
    if (real == nullptr) {
        shell.Free(absolute);
        return false;
    }
    shelltest::FolderWrapper::Options options;
    options.oldDetails = oldDetails;
    // The wrapper stands between the list and the real folder and decides which interfaces and
    // column details the list can find. The references held here are released right after each
    // hand-over, so the wrapper and the list must hold their own for as long as they use a folder.
    auto* folder = new shelltest::FolderWrapper(real, options);
    real->Release();
    ShellFolderRecord record;
    record.relative = shell.CopyLastItem(absolute);
    record.absolute = absolute;
    // The result is kept in a variable because both id lists must be freed whether or not the
    // folder was attached. `relative` is a separate copy, hence the two calls to Free.
    const BOOL shown = list.AttachFolder(record, folder, shellColumns);
    folder->Release();
    shell.Free(record.relative);
    shell.Free(absolute);
    return shown != FALSE;
}

// Answers the shell's delete confirmation on the UI thread with Yes.
class ConfirmYes {
public:
    // Must be constructed on the UI thread, whose id is taken here for the worker to search. The
    // thread that deletes is held in the dialog's own message loop and can't answer for itself.
    ConfirmYes() : m_ui(::GetCurrentThreadId()), m_worker([this] { Run(); }) {}
    ~ConfirmYes()
    {
        // The worker sees the flag at its next turn, so joining takes about one 50 ms sleep at
        // most.
        m_done = true;
        m_worker.join();
    }

private:
    void Run()
    {
        // 200 turns of 50 ms give the dialog about ten seconds to appear; after that the worker
        // ends by itself.
        for (int i = 0; i < 200 && !m_done; ++i) {
            ::EnumThreadWindows(
                m_ui,
                [](HWND hwnd, LPARAM) -> BOOL {
                    wchar_t cls[16] = {};
                    ::GetClassNameW(hwnd, cls, 16);
                    // #32770 is the window class of standard dialogs. Yes and OK are both posted,
                    // so either kind of button is served. Posting doesn't wait for the UI thread,
                    // and a dialog that is still open gets both again at the next turn.
                    if (::IsWindowVisible(hwnd) && wcscmp(cls, L"#32770") == 0) {
                        ::PostMessageW(hwnd, WM_COMMAND, IDYES, 0);
                        ::PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
                    }
                    return TRUE;
                },
                0);
            ::Sleep(50);
        }
    }
    DWORD m_ui;
    std::atomic<bool> m_done{false};
    // Declared last because members are initialised in this order: the thread starts at once and
    // reads `m_ui` and `m_done`, which must be ready by then.
    std::thread m_worker;
};

}  // namespace

TEST(ShellList, FilterListsMatchingFilesOnlyAndNeverFolders)
{
    const std::wstring base = shelltest::MakeSubFolder(L"list_filter");
    for (const wchar_t* name : {L"a.mp4", L"b.thm", L"c.avi"})
        shelltest::WriteFile(base + L"\\" + name, "data");
    ::CreateDirectoryW((base + L"\\sub.mp4").c_str(), nullptr);

    ListUnderTest under(2301);
    CIEShellListCtrl& list = under.list;
    // Comma and semicolon both separate patterns, and an empty filter lists every file, as "*"
    // does. The folder sub.mp4 matches several of these patterns but is in none of the expected
    // lists.
    const struct {
        const wchar_t* filter;
        std::vector<std::wstring> names;
    } cases[] = {
        {L"*.mp4,*.thm", {L"a.mp4", L"b.thm"}},   {L"*.avi;*.mp4", {L"a.mp4", L"c.avi"}},
        {L"*.*", {L"a.mp4", L"b.thm", L"c.avi"}}, {L"*", {L"a.mp4", L"b.thm", L"c.avi"}},
        {L"", {L"a.mp4", L"b.thm", L"c.avi"}},    {L"*.mkv", {}},
    };
    for (const auto& c : cases) {
        // The filter is set before the folder is shown again, so each case checks a fresh listing.
        // The failure message gives the filter's length, not its text.
        list.SetFilter(c.filter);
        ASSERT_TRUE(list.ShowFolderPath(base.c_str(), TRUE));
        EXPECT_EQ(Names(list), c.names) << "filter " << std::wstring(c.filter).size();
    }
    EXPECT_FALSE(list.ShowFolderPath((base + L"\\missing").c_str(), TRUE));
}

// Hidden files are listed when the shell shows all objects and does not show
// system files; with either setting otherwise they are left out.
TEST(ShellList, HiddenFilesShowWithAllObjectsShownAndSystemFilesNot)
{
    const std::wstring base = shelltest::MakeSubFolder(L"list_hidden");
    shelltest::WriteFile(base + L"\\plain.mp4", "data");
    shelltest::WriteFile(base + L"\\secret.mp4", "data");
    ASSERT_TRUE(::SetFileAttributesW((base + L"\\secret.mp4").c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Opens up the list's settings so that the test can set the flags itself instead of changing
    // those of the user's shell. It closes its own window, as ListUnderTest would.
    struct SettingsList : CIEShellListCtrl {
        CShellSettings& Settings() { return m_settings; }
        ~SettingsList() override { DestroyWindow(); }
    } list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHAREIMAGELISTS,
                            CRect(240, 10, 470, 210), &SharedHost(), 2302));
    ASSERT_TRUE(list.ShowFolderPath(base.c_str(), TRUE));  // the shell's settings are read once, here
    const std::vector<std::wstring> plain = {L"plain.mp4"}, both = {L"plain.mp4", L"secret.mp4"};
    const struct {
        DWORD flags;  // bit 0 show all objects, bit 3 show system files
        std::vector<std::wstring> files;
    } cases[] = {{0x00, plain}, {0x01, both}, {0x09, plain}, {0x08, plain}};
    // The flags are set after the first showing, which read the shell's settings; otherwise that
    // reading would overwrite them. Of the four cases only 0x01 lists both files: 0x09 shows all
    // objects too, but its bit 3 leaves the hidden file out again.
    for (const auto& c : cases) {
        list.Settings().SetFlags(c.flags);
        ASSERT_TRUE(list.ShowFolderPath(base.c_str(), TRUE));
        EXPECT_EQ(Names(list), c.files) << "flags " << c.flags;
    }
}

TEST(ShellList, WithoutColumnDetailsTheListGivesNameSizeTypeAndDateItself)
{
    const std::wstring base = shelltest::MakeSubFolder(L"list_own");
    // Sizes are rounded up to whole KB, and an empty file still shows 1 KB. 1025 bytes is one over
    // 1 KB and gives 2; 1048577 is one over 1024 KB and gives 1025, which also brings in the
    // thousands separator.
    const struct {
        const wchar_t* name;
        size_t bytes;
        const wchar_t* size;
    } files[] = {{L"empty.mp4", 0, L"1 KB"}, {L"small.mp4", 1025, L"2 KB"}, {L"big.mp4", 1048577, L"1.025 KB"}};
    // The third number is the day of the week, so this is 5 March 2024, 14:07 local time. File
    // times are kept in UTC, which is why it is converted before it is set.
    SYSTEMTIME local = {2024, 3, 2, 5, 14, 7, 0, 0};
    FILETIME localTime = {};
    FILETIME written = {};
    ASSERT_TRUE(::SystemTimeToFileTime(&local, &localTime) && ::LocalFileTimeToFileTime(&localTime, &written));
    for (const auto& file : files) {
        const std::wstring path = base + L"\\" + file.name;
        ASSERT_TRUE(shelltest::WriteFile(path, std::string(file.bytes, 'x')));
        // The time is set after the content is written, since writing would move it to now. The
        // right to write attributes is enough for this.
        HANDLE handle = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        ::SetFileTime(handle, nullptr, nullptr, &written);
        ::CloseHandle(handle);
    }
    // Fixes the separator and both formats so that the expected texts don't depend on the user's
    // regional settings. It has to live until the last cell is read, as rows may ask for their
    // texts late.
    LocaleValues locale({{CLocaleInfo::ThousandSeparator, L"."},
                         {CLocaleInfo::ShortDate, L"dd.MM.yyyy"},
                         {CLocaleInfo::TimeFormat, L"HH:mm"}});

    ListUnderTest under(2306);
    CIEShellListCtrl& list = under.list;
    // Rows that ask for their texts, and rows that were given them.
    for (const BOOL shellColumns : {TRUE, FALSE}) {
        // The folder offers no column details in either round, so headings and cells have to come
        // from the list itself.
        ASSERT_TRUE(ShowThroughFirstInterface(list, base, false, shellColumns));
        EXPECT_EQ(std::wstring(list.GetHeadings()), L"Name|Size|Type|Modified");
        ASSERT_EQ(list.GetItemCount(), 3);
        for (int row = 0; row < 3; ++row) {
            const std::wstring name = FileName(list.GetItemPath(row));
            // Files are looked up by name because the order of the rows isn't part of this test.
            const auto* file =
                std::find_if(std::begin(files), std::end(files), [&](const auto& f) { return name == f.name; });
            ASSERT_NE(file, std::end(files)) << row;
            // Only the part before the dot is compared, and only at the start of the cell, because
            // the shell may show the name with or without its extension.
            EXPECT_EQ(Cell(list, row, 0).find(name.substr(0, name.find(L'.'))), 0u);
            EXPECT_EQ(Cell(list, row, 1), file->size);
            EXPECT_FALSE(Cell(list, row, 2).empty()) << "the type name";
            EXPECT_EQ(Cell(list, row, 3), L"05.03.2024 14:07");
            if (!shellColumns) {
                EXPECT_EQ(std::wstring(list.GetCellText(row, 1)), file->size) << "kept in the row";
                LVITEMW item = {};
                item.mask = LVIF_IMAGE;
                item.iItem = row;
                ASSERT_TRUE(list.SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
                EXPECT_GE(item.iImage, 0) << "the row was given its icon";
            }
        }
    }
}

TEST(ShellList, AFolderOfTheFirstInterfaceGivesItsColumnsThroughItsViewObject)
{
    const std::wstring base = shelltest::MakeSubFolder(L"list_old");
    shelltest::WriteFile(base + L"\\clip.mp4", "x");
    ListUnderTest under(2307);
    CIEShellListCtrl& list = under.list;
    // The wrapper now does give details, through the view object, so the headings are its own
    // "Name|Kind" and not the list's four.
    ASSERT_TRUE(ShowThroughFirstInterface(list, base, true, TRUE));
    EXPECT_EQ(std::wstring(list.GetHeadings()), L"Name|Kind");
    ASSERT_EQ(list.GetItemCount(), 1);
    // "kind of clip" is 12 characters long; what follows it, such as an extension, is left open.
    EXPECT_EQ(Cell(list, 0, 1).substr(0, 12), L"kind of clip");
}

TEST(ShellList, WatcherFollowsFilesMadeRenamedAndDeletedKeepingTheSelectedRow)
{
    const std::wstring base = shelltest::MakeSubFolder(L"list_watch");
    shelltest::WriteFile(base + L"\\a.mp4", "a");
    shelltest::WriteFile(base + L"\\b.mp4", "b");
    ListUnderTest under(2302);
    CIEShellListCtrl& list = under.list;
    // Both extensions are let through, so the later rename from c.mp4 to d.thm must replace one
    // row by another and not just remove it.
    list.SetFilter(L"*.mp4,*.thm");
    ASSERT_TRUE(list.ShowFolderPath(base.c_str(), TRUE));
    EXPECT_EQ(list.GetWatcherCount(), 1);
    list.SelectRow(1);

    shelltest::WriteFile(base + L"\\c.mp4", "c");
    // The list learns of changes while this thread handles messages, so a plain sleep would not
    // do. The wait ends as soon as the names match, or fails after ten seconds.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Lists(list, {L"a.mp4", L"b.mp4", L"c.mp4"}); }, 10000));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1) << "the selected row stays";

    ASSERT_TRUE(::MoveFileW((base + L"\\c.mp4").c_str(), (base + L"\\d.thm").c_str()));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Lists(list, {L"a.mp4", L"b.mp4", L"d.thm"}); }, 10000));
    ASSERT_TRUE(::DeleteFileW((base + L"\\a.mp4").c_str()));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Lists(list, {L"b.mp4", L"d.thm"}); }, 10000));
}

TEST(ShellList, DeleteFromTheListShowsTheFolderAtOnceAndLaterChangesStillArrive)
{
    const std::wstring base = shelltest::MakeSubFolder(L"list_delete");
    shelltest::WriteFile(base + L"\\a.mp4", "a");
    shelltest::WriteFile(base + L"\\b.mp4", "b");
    ListUnderTest under(2303);
    CIEShellListCtrl& list = under.list;
    ASSERT_TRUE(list.ShowFolderPath(base.c_str(), TRUE));
    ASSERT_EQ(list.GetItemCount(), 2);
    list.SelectRow(0);
    {
        // Has to exist before the key message is sent, because that call returns only when the
        // deletion is over. The end of the block joins the helper thread before the rows are
        // counted.
        ConfirmYes confirm;
        list.SendMessage(WM_UI_KEY_DELETE);
    }
    // No messages have been pumped since the deletion, so the new count can't come from the
    // watcher.
    EXPECT_EQ(list.GetItemCount(), 1) << "reloaded without waiting for a notice";
    EXPECT_TRUE(list.IsChangeRefreshOn());
    // Gives late notices of the deletion time to arrive before the next file is made. The count of
    // 2 below is then b.mp4 and c.mp4.
    testsupport::PumpFor(200);
    shelltest::WriteFile(base + L"\\c.mp4", "c");
    EXPECT_TRUE(testsupport::PumpUntil([&] { return list.GetItemCount() == 2; }, 10000));
}

TEST(ShellList, AWatcherThatOutlivesItsStopNeverTouchesTheFreedList)
{
    const std::wstring base = shelltest::MakeSubFolder(L"list_held");
    shelltest::HeldWatcher held;
    shelltest::FreedStorage<CIEShellListCtrl> storage;
    CIEShellListCtrl* list = storage.Make();
    ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHAREIMAGELISTS,
                             CRect(240, 10, 470, 210), &SharedHost(), 2305));
    ASSERT_TRUE(list->ShowFolderPath(base.c_str(), TRUE));
    int made = 0;
    // Each call makes a file with a new name, f0.mp4, then f1.mp4, so a repeated call is again a
    // change for the watcher to notice.
    ASSERT_TRUE(held.WaitHeld([&] { shelltest::WriteFile(base + L"\\f" + std::to_wstring(made++) + L".mp4", "x"); }));

    shelltest::ExpectHeldWatcherLeavesFreedControlAlone(held, storage, list);
}

TEST(ShellList, OpeningAndClosingWhileFilesChangeNeverHangsNorLeavesWatchers)
{
    const std::wstring base = shelltest::MakeSubFolder(L"list_churn");
    for (int i = 0; i < 50; ++i) {
        {
            ListUnderTest under(2304);
            ASSERT_TRUE(under.list.ShowFolderPath(base.c_str(), TRUE));
            shelltest::WriteFile(base + L"\\f" + std::to_wstring(i) + L".mp4", "x");
            // Even rounds handle their waiting messages before closing; odd rounds close with them
            // still in the queue, so notices may be under way when the window goes.
            if (i % 2 == 0)
                testsupport::PumpPending();
            // Closed by hand so that the watcher count can be read while the list object still
            // exists. The destructor then calls DestroyWindow a second time, on a list without a
            // window.
            under.list.DestroyWindow();
            EXPECT_EQ(under.list.GetWatcherCount(), 0);
        }
    }
}
