// The main dialog's life in a program folder of its own: the settings load and
// are written back, closing is refused during a run, a cancel request stops
// the run once, and the workstation's lock state is followed.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wtsapi32.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/MovaltoDlg.h"
#include "app/ProgressDlg.h"
#include "app/tests/AppTestSupport.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/InstanceChecker.h"
#include "core/LanguageFile.h"
#include "core/Utility.h"
#include "tests/support/pump.h"

// The program defines its guard with the application object, which tests do not link.
CInstanceChecker g_instanceChecker;

namespace {

bool CopyTree(const std::wstring& from, const std::wstring& to)
{
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((from + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = CopyTree(from + L"\\" + name, to + L"\\" + name) && ok;
        else
            ok = CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE) && ok;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return ok;
}

void DeleteTree(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring child = path + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

class MainDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"movalto_main_dialog";
        DeleteTree(folder);
        std::wstring data = apptest::DataFolder();
        data.pop_back();
        ASSERT_TRUE(CopyTree(data, folder));
        DeleteFileW((folder + L"\\Settings.ini").c_str());
        SetExeFolderOverride(folder.c_str());
        lstrcpynW(g_szLanguageFile, L"English.ini", 512);

        if (FwGetApp() == nullptr)
            ownApp.reset(new CWinApp(L"app_tests"));
        previousHook = FwSetMessageBoxHook(&boxes);
        OpenDialog();
    }

    void OpenDialog()
    {
        // The program loads its profiles once; each test is a new start.
        g_ProfileManager.RemoveAll();
        FwGetApp()->m_pMainWnd = nullptr;
        dialog.reset(new CMovaltoDlg());
        ASSERT_TRUE(dialog->Create(CMovaltoDlg::IDD, nullptr));
        FwGetApp()->m_pMainWnd = dialog.get();
        // The log process is not in this folder: its start fails with a message.
        testsupport::PumpPending();
    }

    void TearDown() override
    {
        if (dialog && ::IsWindow(dialog->GetSafeHwnd()))
            dialog->DestroyWindow();
        dialog.reset();
        if (FwGetApp() != nullptr)
            FwGetApp()->m_pMainWnd = nullptr;
        FwSetMessageBoxHook(previousHook);
        ownApp.reset();
        g_AppSettings.bConverting = false;
        g_AppSettings.bStopRequested = 0;
        SetExeFolderOverride(nullptr);
        lstrcpynW(g_szLanguageFile, L"English.ini", 512);
        DeleteTree(folder);
    }

    struct Boxes : FwMessageBoxHook {
        int Show(HWND, LPCWSTR text, LPCWSTR, UINT) override
        {
            shown.push_back(text);
            return IDOK;
        }
        std::vector<std::wstring> shown;
    } boxes;

    std::wstring folder;
    std::unique_ptr<CWinApp> ownApp;
    std::unique_ptr<CMovaltoDlg> dialog;
    FwMessageBoxHook* previousHook = nullptr;
};

} // namespace

TEST_F(MainDialog, ClosingIsRefusedDuringARunAndTheSettingsAreWrittenBack)
{
    HWND window = dialog->GetSafeHwnd();
    ASSERT_TRUE(IsWindowVisible(window));
    boxes.shown.clear();
    g_AppSettings.bConverting = true;
    dialog->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], L"Please stop convert process first.");
    EXPECT_TRUE(IsWindowVisible(window));

    g_AppSettings.bConverting = false;
    dialog->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(IsWindowVisible(window)) << "the dialog did not end";

    lstrcpynW(g_AppSettings.szOutputFolder, L"C:\\Chosen\\", MAX_PATH);
    dialog->DestroyWindow();
    wchar_t value[MAX_PATH] = {};
    GetPrivateProfileStringW(L"General Setting", L"Output Folder", L"", value, MAX_PATH,
                             (folder + L"\\Settings.ini").c_str());
    EXPECT_EQ(std::wstring(value), L"C:\\Chosen\\");
}

TEST_F(MainDialog, ACancelRequestStopsTheRunOnce)
{
    g_AppSettings.bStopRequested = 0;
    dialog->SendMessage(WM_CANCEL_CONVERT, 0, 0);
    EXPECT_EQ(g_AppSettings.bStopRequested, 1);
    dialog->SendMessage(WM_CANCEL_CONVERT, 0, 0);
    EXPECT_EQ(g_AppSettings.bStopRequested, 1);
}

TEST_F(MainDialog, FollowsTheWorkstationLockAndIgnoresOtherSessionNews)
{
    EXPECT_EQ(dialog->m_nSessionState, 8);
    struct Step {
        WPARAM code;
        int state;
    };
    const Step steps[] = {{WTS_SESSION_LOCK, 7}, {WTS_SESSION_LOGON, 7}, {WTS_REMOTE_CONNECT, 7},
                          {WTS_SESSION_UNLOCK, 8}, {WTS_SESSION_LOGOFF, 8}};
    for (const Step& step : steps) {
        dialog->SendMessage(WM_WTSSESSION_CHANGE, step.code, 0);
        EXPECT_EQ(dialog->m_nSessionState, step.state) << "code " << step.code;
    }
}

TEST_F(MainDialog, AnEmptyListShowsThePictureAndAnswersNoAudio)
{
    EXPECT_FALSE(IsWindowVisible(dialog->GetGrid().GetSafeHwnd()));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog->GetSafeHwnd(), 1167)));
    EXPECT_EQ(dialog->SendMessage(WM_GET_AUDIO_COUNT, 0, 0), 0);
    EXPECT_EQ(dialog->SendMessage(WM_GET_AUDIO_COUNT, static_cast<WPARAM>(-1), 0), 0);
    // Delete, Up and Down without rows do nothing.
    for (int id : {1002, 1003, 1004})
        apptest::ClickButton(dialog->GetSafeHwnd(), id);
    EXPECT_EQ(dialog->GetItemCount(), 0);
    // Without any item the estimate is nothing.
    EXPECT_DOUBLE_EQ(dialog->EstimateTotalOutputSize(), 0.0);
}

TEST_F(MainDialog, DamagedProfilesEndTheProgramAfterOneMessageAndKeepTheSettingsFile)
{
    dialog->DestroyWindow();
    FwGetApp()->m_pMainWnd = nullptr;
    DeleteFileW((folder + L"\\Settings.ini").c_str());
    ASSERT_TRUE(DeleteFileW((folder + L"\\profile\\ProfileConfig.xml").c_str()));
    boxes.shown.clear();
    g_ProfileManager.RemoveAll();
    // As the program runs it: modally, and it must end by itself.
    dialog.reset(new CMovaltoDlg());
    apptest::ModalDriver driver(*dialog, [](CDialog&) {}, 10000);
    INT_PTR result = driver.Run();
    EXPECT_FALSE(driver.TimedOut()) << "the dialog went on without profiles";
    EXPECT_EQ(result, IDABORT);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find(L"ProfileConfig.xml"), std::wstring::npos) << boxes.shown[0];
    EXPECT_EQ(GetFileAttributesW((folder + L"\\Settings.ini").c_str()), INVALID_FILE_ATTRIBUTES)
        << "settings that were never loaded were written back";
}

TEST_F(MainDialog, NoFilesAreAddedDuringARun)
{
    // Adding would restart the encoder pool under the running tasks.
    g_AppSettings.bConverting = true;
    const wchar_t path[] = L"C:\\clips\\late.avi";
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + sizeof(path) + sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES), path, sizeof(path));
    GlobalUnlock(block);
    dialog->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
    EXPECT_FALSE(dialog->IsAddingFiles());
    apptest::ClickButton(dialog->GetSafeHwnd(), 1001);
    EXPECT_FALSE(dialog->IsAddingFiles());
    EXPECT_EQ(dialog->GetEncoderPool().GetCount(), 0);
    g_AppSettings.bConverting = false;
}

namespace {
BOOL ChooseVideos(HWND, LPCWSTR, wchar_t* folder)
{
    lstrcpynW(folder, L"D:\\Videos", MAX_PATH);
    return TRUE;
}
} // namespace

TEST_F(MainDialog, ANewOutputFolderMovesTheDvdFolderWithIt)
{
    auto previous = COXBrowseDirEditVelm::SetFolderChooser(ChooseVideos);
    dialog->GetOutputFolderEdit().OnDropButton();
    COXBrowseDirEditVelm::SetFolderChooser(previous);
    testsupport::PumpUntil([] { return wcscmp(g_AppSettings.szOutputFolder, L"D:\\Videos\\") == 0; });
    EXPECT_EQ(std::wstring(g_AppSettings.szOutputFolder), L"D:\\Videos\\");
    EXPECT_EQ(std::wstring(g_AppSettings.szDVDFolder), L"D:\\Videos\\DVD");
    EXPECT_EQ(apptest::ItemText(dialog->GetSafeHwnd(), 1028), L"D:\\Videos\\");
}

TEST_F(MainDialog, TheLanguageListOffersEveryFileAndAChoiceSwitchesTheTexts)
{
    HWND window = dialog->GetSafeHwnd();
    HWND combo = GetDlgItem(window, 1208);
    std::vector<std::wstring> entries;
    for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
        wchar_t text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    ASSERT_EQ(entries.size(), 2u);
    int english = entries[0] == L"English" ? 0 : 1;
    EXPECT_EQ(entries[1 - english], L"Deutsch");
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), english);
    EXPECT_EQ(apptest::ItemText(window, 1235), L"Output Settings");

    apptest::SelectComboItem(window, 1208, 1 - english);
    EXPECT_EQ(std::wstring(g_szLanguageFile), L"deutsch.ini");
    EXPECT_EQ(apptest::ItemText(window, 1235), L"Ausgabeeinstellungen");
    EXPECT_EQ(apptest::ItemText(window, 1128), L"Ausgabeordner:");
    CString heading;
    dialog->GetGrid().CopyTextAt(0, -1, &heading);
    EXPECT_EQ(std::wstring(heading), L"Nr.");
}

TEST_F(MainDialog, AnEmptyLanguageFolderListsEnglishAlone)
{
    dialog->DestroyWindow();
    DeleteTree(folder + L"\\language");
    OpenDialog();
    HWND combo = GetDlgItem(dialog->GetSafeHwnd(), 1208);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
    wchar_t text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"English");
}
