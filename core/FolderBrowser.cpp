#include "core/FolderBrowser.h"

#include <shlobj.h>

#include <cwchar>

namespace {

// The folder to select once the dialog is up; the dialog takes a path without
// its last backslash, but a drive's root keeps it ("C:\").
struct StartFolder {
    wchar_t path[MAX_PATH] = {};
};

int CALLBACK SelectStartFolder(HWND dialog, UINT message, LPARAM, LPARAM data)
{
    const StartFolder* start = reinterpret_cast<const StartFolder*>(data);
    if (message == BFFM_INITIALIZED && start != nullptr && start->path[0] != L'\0') {
        ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start->path));
        // Once more after the dialog's own start, which may still select the
        // Desktop after this notice (the path lives until the dialog ends).
        ::PostMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start->path));
    }
    return 0;
}

}  // namespace

BOOL BrowseForFolder(HWND owner, LPCWSTR title, UINT flags, wchar_t* folder)
{
    StartFolder start;
    if (folder != nullptr && folder[0] != L'\0') {
        ::lstrcpynW(start.path, folder, MAX_PATH);
        size_t length = std::wcslen(start.path);
        while (length > 3 && start.path[length - 1] == L'\\')
            start.path[--length] = L'\0';
        const DWORD attributes = ::GetFileAttributesW(start.path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            start.path[0] = L'\0';
    }
    wchar_t display[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pszDisplayName = display;
    info.lpszTitle = title;
    info.ulFlags = flags;
    info.lpfn = &SelectStartFolder;
    info.lParam = reinterpret_cast<LPARAM>(&start);
    LPITEMIDLIST item = ::SHBrowseForFolderW(&info);
    if (item == nullptr)
        return FALSE;
    wchar_t chosen[MAX_PATH] = {};
    const BOOL found = ::SHGetPathFromIDListW(item, chosen) && chosen[0] != L'\0';
    ::CoTaskMemFree(item);
    if (found && folder != nullptr)
        ::lstrcpynW(folder, chosen, MAX_PATH);
    return found;
}
