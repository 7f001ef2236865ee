// The application object: start-up order, profile values, message boxes,
// help requests, window classes; and the screenshot helper.
#include "framework/tests/wnd_probe.h"
#include "framework/tests/wnd_resource.h"

#include <cstring>

namespace {

// Runs the application object and its helpers against the real registry, windows, threads and
// files, then checks what they left there. StartApp records the order in which FwStart calls its
// overrides. Tests that need a current application install a local one through ScopedApp. Message
// boxes are answered from a list of expected texts, which has to be filled before the box opens.
// Registry keys and the screenshot folder carry the process id, so runs at the same time stay
// apart, and the tests remove them at the end.
class StartApp : public CWinApp {
public:
    StartApp() : CWinApp(nullptr) {}
    std::vector<std::string> steps;
    // The test leaves this FALSE, so no quit message is posted and FwStart must go on to
    // ExitInstance by itself; a message loop would wait here for ever.
    BOOL initAnswer = FALSE;
    CString nameAtInit;

    BOOL InitInstance() override
    {
        steps.push_back("init");
        // The constructor passed no name, so a name seen here shows that FwStart filled it in
        // before calling InitInstance.
        nameAtInit = m_pszAppName;
        if (initAnswer)
            ::PostQuitMessage(0);  // Run's loop ends at once
        return initAnswer;
    }
    int ExitInstance() override
    {
        steps.push_back("exit");
        // A value other than 0, so the test can tell that FwStart returns the result of
        // ExitInstance.
        return 4;
    }
};

TEST(AppTest, StartRunsInitThenExitWithTheProgramsName)
{
    // Twice: a second application on the same thread starts as the first did.
    for (int run = 0; run < 2; ++run) {
        StartApp app;
        wndtest::ScopedApp scoped(&app);
        EXPECT_EQ(&app, FwGetApp());
        EXPECT_EQ(4, app.FwStart(::GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW));
        EXPECT_EQ((std::vector<std::string>{"init", "exit"}), app.steps);
        EXPECT_STREQ(L"framework_wnd_tests", app.nameAtInit);
        EXPECT_EQ(::GetModuleHandleW(nullptr), app.m_hInstance);
    }
}

TEST(AppTest, ProfileValuesNeedARegistryKeyAndLiveUnderIt)
{
    CWinApp app(L"FwProfile");
    wndtest::ScopedApp scoped(&app);
    // Without a key: defaults, nothing written.
    EXPECT_EQ(7u, app.GetProfileInt(L"Section", L"Number", 7));
    EXPECT_FALSE(app.WriteProfileInt(L"Section", L"Number", 3));
    EXPECT_STREQ(L"fallback", app.GetProfileString(L"Section", L"Text", L"fallback"));
    EXPECT_EQ(nullptr, app.GetAppRegistryKey());
    BYTE stored[] = {0, 1, 0, 0xFF, 7};
    // Neither null nor 0 to begin with, so the checks below prove that a failed read resets both
    // outputs.
    LPBYTE read = reinterpret_cast<LPBYTE>(1);
    UINT readBytes = 99;
    EXPECT_FALSE(app.WriteProfileBinary(L"Section", L"Blob", stored, sizeof(stored)));
    EXPECT_FALSE(app.GetProfileBinary(L"Section", L"Blob", &read, &readBytes));
    EXPECT_EQ(nullptr, read);
    EXPECT_EQ(0u, readBytes);

    CString key;
    key.Format(L"MovaltoFrameworkTest%lu", ::GetCurrentProcessId());
    app.SetRegistryKey(key);
    // The application's name becomes the level below the key: values live under Software, then the
    // key, then FwProfile, then the section.
    EXPECT_STREQ(L"FwProfile", app.m_pszProfileName);
    EXPECT_EQ(7u, app.GetProfileInt(L"Section", L"Number", 7));
    EXPECT_TRUE(app.WriteProfileInt(L"Section", L"Number", -3));
    EXPECT_TRUE(app.WriteProfileString(L"Section", L"Text", L"written"));
    // The number is kept as an unsigned 32-bit value, so -3 comes back as 4294967293 and a caller
    // must cast it to get the sign back.
    EXPECT_EQ(static_cast<UINT>(-3), app.GetProfileInt(L"Section", L"Number", 7));
    EXPECT_STREQ(L"written", app.GetProfileString(L"Section", L"Text"));

    // Binary values come back byte for byte, zeros included, in a block the
    // caller frees; an empty one is a value too; another type is refused.
    EXPECT_TRUE(app.WriteProfileBinary(L"Section", L"Blob", stored, sizeof(stored)));
    ASSERT_TRUE(app.GetProfileBinary(L"Section", L"Blob", &read, &readBytes));
    ASSERT_EQ(sizeof(stored), readBytes);
    EXPECT_EQ(0, std::memcmp(stored, read, sizeof(stored)));
    delete[] read;
    // Success with 0 bytes differs from a missing value, which returns FALSE. The caller passes
    // the result to delete[] in this case too.
    EXPECT_TRUE(app.WriteProfileBinary(L"Section", L"Empty", nullptr, 0));
    ASSERT_TRUE(app.GetProfileBinary(L"Section", L"Empty", &read, &readBytes));
    EXPECT_EQ(0u, readBytes);
    delete[] read;
    EXPECT_FALSE(app.GetProfileBinary(L"Section", L"Number", &read, &readBytes));
    // A refused read leaves null, so there is nothing to free, and the block freed above can't be
    // reached through the old pointer.
    EXPECT_EQ(nullptr, read);
    EXPECT_FALSE(app.GetProfileBinary(L"Section", L"Missing", &read, &readBytes));
    // The empty section is the application's own key.
    EXPECT_TRUE(app.WriteProfileInt(L"", L"Top", 5));

    CString path(L"Software\\");
    path += key;
    path += L"\\FwProfile\\Section";
    HKEY opened = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &opened));
    ::RegCloseKey(opened);
    DWORD top = 0, topSize = sizeof(top);
    // Cutting 8 characters drops "\Section", one backslash and seven letters, which leaves the
    // application's own key where Top was written.
    EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueW(HKEY_CURRENT_USER, path.Left(path.GetLength() - 8), L"Top",
                                            RRF_RT_REG_DWORD, nullptr, &top, &topSize));
    EXPECT_EQ(5u, top);

    EXPECT_TRUE(app.WriteProfileString(L"Section", L"Text", nullptr));  // deletes the value
    EXPECT_STREQ(L"gone", app.GetProfileString(L"Section", L"Text", L"gone"));
    EXPECT_TRUE(app.WriteProfileString(L"Section", nullptr, nullptr));  // deletes the section
    // Number was stored as -3, so getting the default 9 shows that the whole section went, not
    // just Text.
    EXPECT_EQ(9u, app.GetProfileInt(L"Section", L"Number", 9));

    // Cleans up from the key above FwProfile, so nothing of this run stays in the user's registry.
    CString root(L"Software\\");
    root += key;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, root);
    ::RegDeleteKeyW(HKEY_CURRENT_USER, root);
}

// Carries the worker's answer back to the test, which reads it only after RunOnThread has
// returned.
struct BoxRun {
    int answer = 0;
};

void BoxOnWorker(void* raw)
{
    static_cast<BoxRun*>(raw)->answer = AfxMessageBox(L"From a worker", MB_OKCANCEL);
}

TEST(AppTest, MessageBoxesTakeTheAppNameAndTheSafeOwnerOnEveryThread)
{
    CWinApp app(L"FwBoxes");
    wndtest::ScopedApp scoped(&app);
    CWnd main;
    ASSERT_TRUE(wndtest::CreateTopLevel(main, L"box owner"));
    app.m_pMainWnd = &main;
    testsupport::ActivateForTest(main.m_hWnd);

    testsupport::MessageBoxAnswers answers;
    answers.Expect(L"A prompt from the string table", IDOK);
    answers.Expect(L"From a worker", IDCANCEL);
    EXPECT_EQ(IDOK, AfxMessageBox(IDS_PROMPT));
    BoxRun run;
    ASSERT_TRUE(wndtest::RunOnThread(&BoxOnWorker, &run));
    EXPECT_EQ(IDCANCEL, run.answer);
    const auto shown = answers.Shown();
    // Both boxes, one per thread, must have the application's name as caption and the main window
    // as owner.
    ASSERT_EQ(2u, shown.size());
    for (const auto& box : shown) {
        EXPECT_EQ(L"FwBoxes", box.caption);
        EXPECT_EQ(main.m_hWnd, box.owner);
    }
    EXPECT_NE(shown[0].thread, shown[1].thread);
    EXPECT_TRUE(answers.Unmet().empty());

    // A dialog holding the main window: a box from a thread without an active
    // window of ours belongs to the dialog, not to the disabled main window.
    CWnd dialog;
    ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), L"modal over main", WS_POPUP | WS_VISIBLE | WS_CAPTION, 40,
                                40, 200, 100, main.m_hWnd, nullptr));
    // Disables the main window as a modal dialog would, so it is no longer a fit owner for the
    // worker's box.
    main.EnableWindow(FALSE);
    testsupport::ActivateForTest(dialog.m_hWnd);
    answers.Expect(L"From a worker", IDOK);
    ASSERT_TRUE(wndtest::RunOnThread(&BoxOnWorker, &run));
    EXPECT_EQ(dialog.m_hWnd, answers.Shown().back().owner);
    // The main window is enabled before the dialog goes, since Windows can't hand activation back
    // to a disabled owner.
    main.EnableWindow(TRUE);
    dialog.DestroyWindow();

    // A window's own MessageBox: the window is the owner.
    CWnd child;
    ASSERT_TRUE(wndtest::CreateChild(child, main, 30));
    // The expected text is only part of the real one, "Own box".
    answers.Expect(L"Own", IDOK);
    child.MessageBox(L"Own box");
    EXPECT_EQ(child.m_hWnd, answers.Shown().back().owner);

    // Help requests are recorded; nothing starts.
    main.WinHelp(0);
    main.SendMessage(WM_COMMAND, ID_HELP);  // nobody routes it to the app here
    app.OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr);
    // WinHelp and the direct OnCmdMsg count one each; the WM_COMMAND sent to the main window adds
    // nothing.
    EXPECT_EQ(2, app.m_nHelpRequests);
    // Cleared before the window goes, so the application doesn't keep a pointer to a destroyed
    // main window.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

TEST(AppTest, RegisteredWindowClassesAreOnePerArgumentSet)
{
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    const LPCWSTR a = AfxRegisterWndClass(CS_DBLCLKS, arrow);
    const LPCWSTR b = AfxRegisterWndClass(CS_DBLCLKS, arrow);
    const LPCWSTR c = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, arrow, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    // Compares the pointers themselves: the same arguments must give back the same stored name,
    // not just equal text.
    EXPECT_EQ(a, b);
    EXPECT_STRNE(a, c);
    WNDCLASSW info{};
    // The lookup uses the resource module's handle, so it also shows that the class is registered
    // under that module.
    ASSERT_TRUE(::GetClassInfoW(FwGetResourceHandle(), c, &info));
    EXPECT_EQ(static_cast<UINT>(CS_HREDRAW | CS_VREDRAW), info.style);

    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, a, L"registered", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr));
    EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(wnd.m_hWnd));
    wnd.DestroyWindow();
}

TEST(AppTest, SystemColourBitmapLoadsTheToolbarImages)
{
    const HBITMAP bitmap = FwLoadSysColorBitmap(FwGetResourceHandle(), IDR_TOOLBAR);
    ASSERT_NE(nullptr, bitmap);
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof(info), &info);
    // Three images of 16 by 15 pixels side by side make 48 by 15. The caller owns the bitmap and
    // deletes it.
    EXPECT_EQ(48, info.bmWidth);
    EXPECT_EQ(15, info.bmHeight);
    ::DeleteObject(bitmap);
}

class Painted : public CWnd {
protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc)
    {
        CRect rect;
        GetClientRect(&rect);
        dc->FillSolidRect(&rect, RGB(200, 30, 30));
        // TRUE tells Windows that the background is done, so the default erase doesn't paint over
        // the colour.
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Painted, CWnd)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST(ScreenshotTest, WritesAPngOfTheWindowIntoTheChosenFolder)
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // The test only names this folder and never creates it, so SaveWindowPng has to do that.
    std::wstring folder = std::wstring(temp) + L"fw-screenshots-" + std::to_wstring(::GetCurrentProcessId());
    ::SetEnvironmentVariableW(L"MOVALTO_SCREENSHOTS", folder.c_str());

    Painted wnd;
    ASSERT_TRUE(wndtest::CreateTopLevel(wnd, L"screenshot", 200, 120));
    // Paints now, and the pump below handles what is still queued, so the picture isn't taken of
    // an unpainted window.
    wnd.UpdateWindow();
    testsupport::PumpPending();
    const std::wstring path = testsupport::SaveWindowPng(wnd.m_hWnd, L"framework-window");
    ::SetEnvironmentVariableW(L"MOVALTO_SCREENSHOTS", nullptr);
    // Checked only after the variable is cleared, so a failure that ends the test here doesn't
    // send later screenshots to this folder.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(folder + L"\\framework-window.png", path);
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    char signature[8] = {};
    DWORD got = 0;
    ::ReadFile(file, signature, 8, &got, nullptr);
    ::CloseHandle(file);
    EXPECT_EQ(8u, got);
    // These are the eight bytes that open every PNG file. They have no terminating zero, hence
    // memcmp and not a string comparison.
    EXPECT_EQ(0, memcmp(signature, "\x89PNG\r\n\x1a\n", 8));
    ::DeleteFileW(path.c_str());
    ::RemoveDirectoryW(folder.c_str());
    wnd.DestroyWindow();
}

}  // namespace
