// The fixture of the tests that start the program: a private copy of the
// program folder with an output folder and a Settings.ini that names it, the
// program started, files dropped on it, and the program ended.
#pragma once
#include "tests/e2e/E2eDriver.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

class ProgramTest : public ::testing::Test {
protected:
    // The program folder `name` with an empty folder "out" as its output
    // folder; `outputSettings` are lines of [Output Setting].
    void PrepareProgram(const wchar_t* name, const std::wstring& outputSettings = L"")
    {
        folder = MakeProgramFolder(name);
        ASSERT_FALSE(folder.empty());
        output = folder + L"out\\";
        CreateDirectoryW(output.c_str(), nullptr);
        std::wstring settings = L"[General Setting]\r\nOutput Folder=" + output + L"\r\n";
        if (!outputSettings.empty())
            settings += L"[Output Setting]\r\n" + outputSettings;
        ASSERT_TRUE(WriteTextFile(folder + L"Settings.ini", settings, true));
    }

    void LaunchProgram()
    {
        ASSERT_TRUE(app.Start(folder + L"Movalto.exe"));
        main = WaitTopLevel(app.Id(), L"#32770", kStartLimitMs);
        ASSERT_NE(main, nullptr) << "no main window";
        // The buttons' tooltip texts are set once the window shows, all at
        // once: the last one's (the burn button's) is there when all are.
        ASSERT_TRUE(WaitFor([&] { return TooltipText(app.Id(), GetDlgItem(main, 1122)) != L"(no tooltip)"; },
                            kStartLimitMs, 20))
            << "no tooltips";
    }

    void StartProgram(const wchar_t* name, const std::wstring& outputSettings = L"")
    {
        ASSERT_NO_FATAL_FAILURE(PrepareProgram(name, outputSettings));
        LaunchProgram();
    }

    // Drops the files on the main window and waits until the list holds them.
    void DropAndWait(const std::vector<std::wstring>& paths)
    {
        DropFiles(main, paths);
        ASSERT_TRUE(WaitFor([&] { return RowCount(main) == static_cast<int>(paths.size()); }, kAddLimitMs))
            << RowCount(main) << " rows";
    }

    // Drops the file and waits for the dialog holding the control that the
    // program answers with; NULL when none came. A drop while files are
    // still being added joins that work, so one drop is enough.
    HWND DropAndWaitForDialogWith(const std::wstring& path, int controlId)
    {
        DropFiles(main, {path});
        HWND dialog = nullptr;
        WaitFor([&] { return (dialog = FindDialogWith(app.Id(), main, controlId)) != nullptr; }, kAddLimitMs);
        return dialog;
    }

    // The main window ignores a close while files are still being added (the
    // last row can come before the adding has ended): the close is given
    // again, as a user would, until the program ends.
    void CloseProgram(DWORD* exitCode = nullptr)
    {
        const DWORD start = GetTickCount();
        bool ended = false;
        while (!ended && GetTickCount() - start < kAddLimitMs) {
            PostMessageW(main, WM_CLOSE, 0, 0);
            ended = app.WaitExit(2000, exitCode);
        }
        ASSERT_TRUE(ended) << "the program did not end; " << ProgramState();
    }

    // A conversion run's progress as this program shows it: the rows of its
    // list and the files of its folder (outputs, a DVD folder, a disc
    // image), but for its log.
    RunProgress Progress() { return RunProgress(main, {folder}, {folder + L"Log\\"}); }

    // Waits, pumping, until pred() holds, for as long as the run progresses
    // (a row's percent or state changes, a file grows): false, with a
    // failure that shows the rows, once nothing has moved for `stallMs`.
    // Every wait on a conversion run is one of these, never a fixed time.
    template <class Pred>
    bool WaitForRun(Pred pred, DWORD stallMs = kRunStallMs)
    {
        RunProgress progress = Progress();
        if (WaitWhileRunProgresses(progress, pred, stallMs))
            return true;
        ADD_FAILURE() << "the run made no progress for " << progress.QuietMs() << " ms; its rows:\n" << progress.Rows();
        return false;
    }

    // The box that ends a conversion run, answered with OK: its text; empty
    // when the run stopped progressing for `stallMs` before it came.
    std::wstring AnswerEndOfRun(DWORD stallMs = kRunStallMs, const std::function<void()>& whileWaiting = nullptr)
    {
        HWND box = nullptr;
        WaitForRun(
            [&] {
                if (whileWaiting)
                    whileWaiting();
                return (box = FindMessageBox(app.Id())) != nullptr;
            },
            stallMs);
        return box != nullptr ? AnswerBox(box, IDOK) : L"";
    }

    // The row's status, within a limit: the notice that sets it can be
    // handled after the box that ends the run was answered.
    void ExpectStatus(int row, const std::wstring& status)
    {
        EXPECT_TRUE(WaitFor([&] { return StatusOf(main, row) == status; }, 10000))
            << "row " << row << ": " << Narrow(StatusOf(main, row)) << " instead of " << Narrow(status);
    }

    // The log is written in UTF-8.
    static std::string Utf8(const std::wstring& text)
    {
        const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
        std::string bytes(n, '\0');
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &bytes[0], n, nullptr, nullptr);
        return bytes;
    }

    static int Count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++n;
        return n;
    }

    // The title of a window that asks to install or download something, or of
    // a window of the program other than the viewer and `expected`; empty when none.
    std::wstring PromptShown(HWND viewer, const std::vector<HWND>& expected)
    {
        for (HWND h : TopLevelWindows(app.Id()))
            if (h != viewer && ClassName(h) == L"#32770" &&
                std::find(expected.begin(), expected.end(), h) == expected.end())
                return L"a window of the program: \"" + WindowText(h) + L"\"";
        std::vector<HWND> all;
        EnumWindows(
            [](HWND h, LPARAM list) -> BOOL {
                if (IsWindowVisible(h))
                    reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&all));
        for (HWND h : all) {
            std::wstring title = WindowText(h);
            for (wchar_t& c : title)
                c = towlower(c);
            for (const wchar_t* word : {L"install", L"download", L"gecko"})
                if (title.find(word) != std::wstring::npos)
                    return L"a prompt: \"" + WindowText(h) + L"\"";
        }
        return L"";
    }

    // What the program shows and the end of its log, for a failure message.
    std::string ProgramState() { return e2e::ProgramState(app.Id(), folder); }

    std::wstring SettingsValue(const wchar_t* section, const wchar_t* key)
    {
        wchar_t value[512] = L"";
        GetPrivateProfileStringW(section, key, L"", value, 512, (folder + L"Settings.ini").c_str());
        return value;
    }

    // The program's log file, its ASCII letters (it is UTF-16 or UTF-8).
    std::string LogText()
    {
        std::string log;
        for (char c : ProgramLog(folder))
            if (c != 0)
                log += c;
        return log;
    }

    // How often the program has asked for its help topic: each time it logs the topic it opens.
    int HelpRequests() { return Count(LogText(), "Help topic:"); }

    // The HTML Help viewer of the program's process, found by the help file's
    // title (the Title of resources/help/help.hhp); NULL when none is shown.
    HWND FindHelpViewer()
    {
        for (HWND h : TopLevelWindows(app.Id()))
            if (WindowText(h) == L"Movalto Help")
                return h;
        return nullptr;
    }

    // Expects the viewer that the `requests`-th help request opened: the request
    // named help.chm::overview.htm of the program's folder, the viewer reads that
    // file (its contents list holds the file's eight pages), and no installer or
    // download prompt came on the way: no window of the program but `expected`
    // and the viewer, and none on the desktop that speaks of installing. Returns
    // the viewer, or NULL.
    HWND ExpectHelpViewer(int requests, const std::vector<HWND>& expected)
    {
        HWND viewer = WaitWindow([&] { return FindHelpViewer(); }, kStartLimitMs);
        if (viewer == nullptr) {
            ADD_FAILURE() << "no help viewer; " << ProgramState();
            return nullptr;
        }
        // The line goes to the log process before the viewer opens; the file may follow a moment later.
        EXPECT_TRUE(WaitFor([&] { return HelpRequests() >= requests; }, 10000)) << ProgramState();
        EXPECT_EQ(HelpRequests(), requests) << ProgramState();
        const std::string log = LogText();
        const size_t at = log.rfind("Help topic:");
        const std::string line = at == std::string::npos ? "" : log.substr(at, log.find_first_of("\r\n", at) - at);
        EXPECT_EQ(line, "Help topic: " + Utf8(folder) + "help.chm::overview.htm");
        HWND tree = nullptr;
        EnumChildWindows(
            viewer,
            [](HWND child, LPARAM found) -> BOOL {
                if (ClassName(child) == L"SysTreeView32")
                    *reinterpret_cast<HWND*>(found) = child;
                return *reinterpret_cast<HWND*>(found) == nullptr;
            },
            reinterpret_cast<LPARAM>(&tree));
        EXPECT_NE(tree, nullptr) << "the viewer has no contents list";
        EXPECT_TRUE(WaitFor([&] { return SendMessageW(tree, TVM_GETCOUNT, 0, 0) == 8; }, 10000))
            << SendMessageW(tree, TVM_GETCOUNT, 0, 0) << " entries in the contents";
        // A prompt would come while the viewer loads its page: a moment is given for it.
        std::wstring prompt;
        EXPECT_FALSE(WaitFor([&] { return !(prompt = PromptShown(viewer, expected)).empty(); }, 2000))
            << Narrow(prompt);
        return viewer;
    }

    // The viewer closed as its close box would; the program goes on.
    void CloseHelpViewer(HWND viewer)
    {
        PostMessageW(viewer, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(viewer); }, 10000)) << "the help viewer stayed";
        EXPECT_TRUE(app.IsRunning());
    }

    void TearDown() override
    {
        if (app.IsRunning()) {
            for (DWORD pid : ChildProcesses(app.Id(), L"explorer.exe"))
                EndProcessById(pid);
            app.Kill();
        }
    }

    std::wstring folder;
    std::wstring output;
    Process app;
    HWND main = nullptr;
};

}  // namespace e2e
