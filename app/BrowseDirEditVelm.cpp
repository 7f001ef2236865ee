/*
 * Lets the user pick a folder through a replaceable dialog function and turns the result into a
 * path that ends with a backslash. The drop button drives the sequence: the current path seeds the
 * dialog, MakeFolderPath checks and completes the choice, and only then is the edit changed and
 * its parent told. A cancelled dialog or a refused folder leaves the old path in place.
 */
#include "app/BrowseDirEditVelm.h"

#include <shlobj.h>

#include <cwchar>

#include "core/FolderBrowser.h"
#include "core/LanguageFile.h"
#include "core/OwnMessages.h"
#include "core/SkinBox.h"

namespace {

// One chooser serves all edits of this class, so replacing it affects each of them.
COXBrowseDirEditVelm::FolderChooser g_folderChooser = &COXBrowseDirEditVelm::ChooseFolderWithShell;

}  // namespace

COXBrowseDirEditVelm::COXBrowseDirEditVelm(UINT captionId) : COXBaseBrowseDirEditVelm<COXEdit>(captionId) {}

COXBrowseDirEditVelm::FolderChooser COXBrowseDirEditVelm::SetFolderChooser(FolderChooser chooser)
{
    const FolderChooser previous = g_folderChooser;
    // Passing null puts the shell dialog back, so the pointer can be called without a check.
    g_folderChooser = chooser != nullptr ? chooser : &COXBrowseDirEditVelm::ChooseFolderWithShell;
    return previous;
}

BOOL COXBrowseDirEditVelm::ChooseFolderWithShell(HWND owner, LPCWSTR title, wchar_t* folder)
{
    // File-system folders only, their file-system ancestors, the new dialog.
    return BrowseForFolder(owner, title, BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_NEWDIALOGSTYLE, folder);
}

// The copy tolerates overlap, so chosen and path may be the same buffer; path needs room for
// MAX_PATH characters. With MAX_PATH at 260, a 259-character folder passes if it already ends with
// a backslash, but without one 258 is the longest accepted.
BOOL COXBrowseDirEditVelm::MakeFolderPath(const wchar_t* chosen, wchar_t* path)
{
    const size_t length = ::wcslen(chosen);
    if (length == 0)
        return FALSE;
    const bool needsBackslash = chosen[length - 1] != L'\\';
    // A path that leaves no room for its backslash and terminator would be
    // cut by every 260-character folder field of the settings.
    if (length + (needsBackslash ? 1 : 0) > MAX_PATH - 1)
        return FALSE;
    ::wmemmove(path, chosen, length + 1);
    // The backslash overwrites the copied terminator, so a new one must follow it.
    if (needsBackslash) {
        path[length] = L'\\';
        path[length + 1] = L'\0';
    }
    return TRUE;
}

LRESULT COXBrowseDirEditVelm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The folder is chosen, never typed, and the edit has no context menu.
    if (message == WM_CHAR || message == WM_RBUTTONDOWN)
        return 0;
    return COXBaseBrowseDirEditVelm<COXEdit>::WindowProc(message, wParam, lParam);
}

void COXBrowseDirEditVelm::OnDropButton()
{
    wchar_t folder[MAX_PATH] = {};
    ::lstrcpynW(folder, GetPath(), MAX_PATH);
    const CString title = GetLanguageSectionString(L"MainDialog", kMainSelectOutputFolder, L"Select output folder");
    if (g_folderChooser(m_hWnd, title, folder)) {
        wchar_t path[MAX_PATH] = {};
        if (MakeFolderPath(folder, path)) {
            SetPath(path);
            HWND parent = ::GetParent(m_hWnd);
            if (parent != NULL)
                OwnMessages::PostRequest(parent, WM_OUTPUT_FOLDER_CHANGED, 0, 0);
            Invalidate();
        } else {
            CString message;
            message.Format(
                L"%s %s", folder,
                (LPCWSTR)GetLanguageSectionString(L"MainDialog", kMainNotAValidFolder, L"is not a valid folder!"));
            SkinMessageBox(message, MB_OK | MB_ICONINFORMATION);
        }
    }
    // Runs after success, refusal and cancel alike, so focus returns to the edit each time.
    SetFocus();
}
