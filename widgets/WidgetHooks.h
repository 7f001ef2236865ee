// The few places where a widget reaches outside the program: starting a
// document or address through the shell, running a browser command, the
// hand cursor of links, and the bracket around a message box. They go through replaceable calls, so that
// the application can wrap them (the skin's message-box bracket) and tests can
// watch them without starting anything.
#pragma once

#include <windows.h>
#include <shellapi.h>

struct WidgetShellCalls {
    // As ShellExecuteW: a result above 32 is success.
    HINSTANCE (*shellExecute)(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);
    // As ShellExecuteExW.
    BOOL (*shellExecuteEx)(SHELLEXECUTEINFOW* info);
    // Starts a program from a command line without any shell; a result above
    // 32 is success, otherwise an error code of the ShellExecute kind.
    UINT (*runCommand)(LPCWSTR commandLine, int show);
    // The open command of the ".htm" file type (the browser), into out;
    // FALSE when the registry has none.
    BOOL (*htmOpenCommand)(LPWSTR out, int outCount);
    // The system's hand cursor (shared, never destroyed); NULL when it has none.
    HCURSOR (*systemHandCursor)();
    // The help program (winhlp32.exe in the Windows folder) whose cursor 106
    // stands in for a missing system hand: its path into out; FALSE when none.
    BOOL (*helpProgramPath)(LPWSTR out, int outCount);
};

// The calls in use (the system's own until replaced).
const WidgetShellCalls& WidgetShell();
// Replaces them; a NULL member keeps the system's call. Returns the previous.
WidgetShellCalls WidgetSetShellCalls(const WidgetShellCalls& calls);

// The hand cursor of links: a copy of the system's hand, else the help
// program's hand cursor; NULL when neither is there. The caller destroys it.
HCURSOR LoadLinkHandCursor();

// Run before and after each message box a widget shows; NULL for nothing.
struct WidgetMessageBoxBracket {
    void (*before)();
    void (*after)();
};
WidgetMessageBoxBracket WidgetSetMessageBoxBracket(const WidgetMessageBoxBracket& bracket);
// Shows a message box (AfxMessageBox) inside the bracket.
int WidgetMessageBox(LPCWSTR text, UINT type);
