// The shell's folder dialog opens at the folder the caller has, not at the
// Desktop: the real dialog, on a thread of its own, with its tree read back.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <process.h>
#include <shlobj.h>

#include <string>

#include "app/tests/AppTestSupport.h"
#include "core/FolderBrowser.h"
#include "tests/support/screenshot.h"
#include "tests/support/pump.h"

namespace {

struct Browse {
    std::wstring start;
    wchar_t folder[MAX_PATH] = {};
    BOOL chosen = TRUE;
};

unsigned __stdcall BrowseThread(void* argument)
{
    Browse* browse = static_cast<Browse*>(argument);
    ::lstrcpynW(browse->folder, browse->start.c_str(), MAX_PATH);
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    browse->chosen =
        BrowseForFolder(nullptr, L"Folder test", BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE, browse->folder);
    ::CoUninitialize();
    return 0;
}

// The thread's dialog (it has helper windows too).
BOOL CALLBACK FindDialog(HWND window, LPARAM found)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    if (::lstrcmpW(name, L"#32770") != 0 || !::IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

BOOL CALLBACK FindTree(HWND window, LPARAM found)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    if (::lstrcmpiW(name, WC_TREEVIEWW) != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The text of the tree's selected item; empty while there is none.
std::wstring SelectedItem(HWND tree)
{
    const HTREEITEM item = TreeView_GetSelection(tree);
    if (item == nullptr)
        return L"";
    wchar_t text[MAX_PATH] = {};
    TVITEMW info{};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = MAX_PATH;
    TreeView_GetItem(tree, &info);
    return text;
}

TEST(FolderBrowser, OpensAtTheCallersFolderAndCancelLeavesItAlone)
{
    // Outside the profile's hidden AppData, which the dialog's tree does not
    // show, and named for this process alone.
    const std::wstring outer = L"C:\\movalto browse start " + std::to_wstring(::GetCurrentProcessId());
    const std::wstring inner = outer + L"\\Converted videos";
    ::CreateDirectoryW(outer.c_str(), nullptr);
    ::CreateDirectoryW(inner.c_str(), nullptr);

    // Given with its backslash, as the settings keep folders.
    // Left to the thread when it does not end, so that it never writes into
    // a freed record.
    Browse* running = new Browse;
    Browse& browse = *running;
    browse.start = inner + L"\\";
    unsigned id = 0;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &BrowseThread, running, 0, &id));
    ASSERT_NE(thread, nullptr);
    HWND dialog = nullptr, tree = nullptr;
    std::wstring selected;
    EXPECT_TRUE(testsupport::PumpUntil(
        [&] {
            dialog = nullptr;
            ::EnumThreadWindows(id, &FindDialog, reinterpret_cast<LPARAM>(&dialog));
            tree = nullptr;
            if (dialog != nullptr)
                ::EnumChildWindows(dialog, &FindTree, reinterpret_cast<LPARAM>(&tree));
            selected = tree != nullptr ? SelectedItem(tree) : L"";
            return selected == L"Converted videos";
        },
        30000))
        << "the dialog " << dialog << " (tree " << tree << ") shows \"" << apptest::Utf8(selected) << "\"";
    if (dialog != nullptr)
        testsupport::SaveWindowPng(dialog, L"folder_browser");
    if (dialog != nullptr)
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    const bool ended = ::WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0;
    ::CloseHandle(thread);
    ASSERT_TRUE(ended) << "the folder dialog did not close";
    EXPECT_FALSE(browse.chosen);
    EXPECT_EQ(browse.start, std::wstring(browse.folder));
    delete running;
    ::RemoveDirectoryW(inner.c_str());
    ::RemoveDirectoryW(outer.c_str());
}

}  // namespace
