// COXBrowseDirEditVelm: the output-folder edit of the main dialog and of the
// general settings dialog. The folder cannot be typed (characters and the
// context menu are swallowed); it is chosen with the edit's drop button,
// which opens the shell's folder dialog. A chosen folder always ends with a
// backslash, and the edit's parent then gets WM_OUTPUT_FOLDER_CHANGED.
#pragma once

#include "framework/framework.h"

#include "oxctl/edit/OXBrowseDirEdit.h"
#include "oxctl/edit/OXEdit.h"

// Posted to the edit's parent after a folder was chosen (wParam, lParam 0),
// as one of the program's own requests (OwnMessages::PostRequest).
const UINT WM_OUTPUT_FOLDER_CHANGED = WM_APP + 0x90;

// The step between the toolkit's browse edit and ours; it adds nothing.
template <class T>
class COXBaseBrowseDirEditVelm : public COXBaseBrowseDirEdit<T> {
public:
    explicit COXBaseBrowseDirEditVelm(UINT captionId = 0) : COXBaseBrowseDirEdit<T>(captionId) {}
    ~COXBaseBrowseDirEditVelm() override = default;
};

class COXBrowseDirEditVelm : public COXBaseBrowseDirEditVelm<COXEdit> {
public:
    // String-table id of the toolkit's folder-dialog caption.
    static const UINT kCaptionId = 26582;

    explicit COXBrowseDirEditVelm(UINT captionId = kCaptionId);
    ~COXBrowseDirEditVelm() override = default;

    // Runs the folder dialog (owner, title, start/result buffer of MAX_PATH
    // characters); TRUE when a folder was chosen. Tests put their own in
    // place; the returned function is the one that was set.
    typedef BOOL (*FolderChooser)(HWND owner, LPCWSTR title, wchar_t* folder);
    static FolderChooser SetFolderChooser(FolderChooser chooser);
    // The shell's folder dialog (file-system folders only, new style).
    static BOOL ChooseFolderWithShell(HWND owner, LPCWSTR title, wchar_t* folder);

    // Takes a chosen folder: a backslash is added when it does not end with
    // one; FALSE (nothing changes) when the result would not fit MAX_PATH
    // characters with its terminator.
    static BOOL MakeFolderPath(const wchar_t* chosen, wchar_t* path);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDropButton() override;
};
