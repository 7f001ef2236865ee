/*
 * Builds a disposable program folder, runs the real dialog in it, and undoes the global changes
 * afterwards. The folder must be prepared before the dialog is opened, because the exe folder
 * override, language file and message box hook it sets are process-wide. Teardown also copes with
 * a set-up that stopped partway.
 */
#include "app/tests/MainDialogFixture.h"

#include "app/tests/AppTestSupport.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "core/Utility.h"
#include "tests/support/folders.h"
#include "tests/support/pump.h"

namespace apptest {

int MessageBoxRecorder::Show(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    // Recorded before answering, so an answer callback already finds its own box last in the list.
    shown.push_back(text);
    threads.push_back(GetCurrentThreadId());
    return answer ? answer(text) : IDOK;
}

void MainDialogFixture::UseProgramFolder(const wchar_t* folderName, const wchar_t* appName)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder = std::wstring(temp) + folderName;
    testsupport::DeleteTree(folder);
    std::wstring data = DataFolder();
    data.pop_back();
    ASSERT_TRUE(testsupport::CopyTree(data, folder));
    DeleteFileW((folder + L"\\Settings.ini").c_str());
    SetExeFolderOverride(folder.c_str());
    lstrcpynW(g_szLanguageFile, L"English.ini", 512);
    if (FwGetApp() == nullptr)
        ownApp.reset(new CWinApp(appName));
    previousHook = FwSetMessageBoxHook(&boxes);
    // Kept apart from previousHook, which may be null; after a failed copy it stays false and
    // TearDown leaves the hook alone.
    hooked = true;
}

void MainDialogFixture::OpenDialog()
{
    // The program loads its profiles once; each opening is a new start.
    g_ProfileManager.RemoveAll();
    // On a reopening, the reset below deletes the former dialog, which the application must no
    // longer point to.
    FwGetApp()->m_pMainWnd = nullptr;
    dialog.reset(new CMovaltoDlg());
    ASSERT_TRUE(dialog->Create(CMovaltoDlg::IDD, nullptr));
    FwGetApp()->m_pMainWnd = dialog.get();
    // The log process is not in this folder: its start fails with a message.
    testsupport::PumpPending();
    window = dialog->GetSafeHwnd();
}

bool MainDialogFixture::EndRun()
{
    // Set first, or the wait below would succeed at once.
    g_AppSettings.bConverting = true;
    dialog->PostRunEnd();
    return testsupport::PumpUntil([] { return !g_AppSettings.bConverting; }, 30000);
}

void MainDialogFixture::TearDown()
{
    // What a test's answer looks at lives no longer than the test.
    boxes.answer = nullptr;
    if (dialog && ::IsWindow(dialog->GetSafeHwnd()))
        dialog->DestroyWindow();
    dialog.reset();
    if (FwGetApp() != nullptr)
        FwGetApp()->m_pMainWnd = nullptr;
    if (hooked)
        FwSetMessageBoxHook(previousHook);
    hooked = false;
    // Must follow the clearing of m_pMainWnd, since FwGetApp may return this very object.
    ownApp.reset();
    SetExeFolderOverride(nullptr);
    lstrcpynW(g_szLanguageFile, L"English.ini", 512);
    if (!folder.empty())
        testsupport::DeleteTree(folder);
}

}  // namespace apptest
