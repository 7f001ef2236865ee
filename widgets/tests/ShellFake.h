// Replaces the widgets' shell calls for a test: records what would have been
// opened or run, and answers with set results. Nothing is started.
#pragma once

#include <string>
#include <vector>

#include "widgets/WidgetHooks.h"

class ShellFake {
public:
    ShellFake()
    {
        Reset();
        m_previous = WidgetSetShellCalls(WidgetShellCalls{&Execute, &ExecuteEx, &Run, &Htm, nullptr, nullptr});
        m_previousBracket = WidgetSetMessageBoxBracket(WidgetMessageBoxBracket{&Before, &After});
    }
    ~ShellFake()
    {
        WidgetSetShellCalls(m_previous);
        WidgetSetMessageBoxBracket(m_previousBracket);
    }
    ShellFake(const ShellFake&) = delete;
    ShellFake& operator=(const ShellFake&) = delete;

    static void Reset()
    {
        opened().clear();
        verbs().clear();
        commands().clear();
        bracket().clear();
        executeResult() = 42;
        runResult() = 33;
        htmCommand().clear();
    }

    // What was asked for, in order.
    static std::vector<std::wstring>& opened()
    {
        static std::vector<std::wstring> v;
        return v;
    }
    static std::vector<std::wstring>& verbs()
    {
        static std::vector<std::wstring> v;
        return v;
    }
    static std::vector<std::wstring>& commands()
    {
        static std::vector<std::wstring> v;
        return v;
    }
    // "before" and "after" of each message box bracket.
    static std::vector<std::wstring>& bracket()
    {
        static std::vector<std::wstring> v;
        return v;
    }
    // The answers: ShellExecute's result, the command's result, and the
    // ".htm" open command (empty: none registered).
    static INT_PTR& executeResult()
    {
        static INT_PTR v = 42;
        return v;
    }
    static UINT& runResult()
    {
        static UINT v = 33;
        return v;
    }
    static std::wstring& htmCommand()
    {
        static std::wstring v;
        return v;
    }

private:
    static HINSTANCE Execute(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT)
    {
        verbs().push_back(verb ? verb : L"");
        opened().push_back(file ? file : L"");
        return reinterpret_cast<HINSTANCE>(executeResult());
    }
    static BOOL ExecuteEx(SHELLEXECUTEINFOW* info)
    {
        verbs().push_back(info->lpVerb ? info->lpVerb : L"");
        opened().push_back(info->lpFile ? info->lpFile : L"");
        return executeResult() > 32;
    }
    static UINT Run(LPCWSTR commandLine, int)
    {
        commands().push_back(commandLine);
        return runResult();
    }
    static BOOL Htm(LPWSTR out, int count)
    {
        if (htmCommand().empty())
            return FALSE;
        wcsncpy_s(out, static_cast<size_t>(count), htmCommand().c_str(), _TRUNCATE);
        return TRUE;
    }
    static void Before() { bracket().push_back(L"before"); }
    static void After() { bracket().push_back(L"after"); }

    WidgetShellCalls m_previous;
    WidgetMessageBoxBracket m_previousBracket;
};
