/*
 * Keeps two process-wide sets of function pointers, one for shell calls and one for the
 * message-box bracket, each in a function-local static made on first use. Setting a new set
 * returns the old one by value, so a caller can put it back later. The link cursor and the message
 * box read the sets at the moment of the call, so a replacement takes effect from the next call
 * on.
 */
#include "widgets/WidgetHooks.h"

#include "framework/app.h"
#include "widgets/HyperLink.h"

#include <vector>

namespace {

UINT RunCommandWithoutShell(LPCWSTR commandLine, int show)
{
    // The code 2 returned here is below 33, so callers read an empty command as a failure.
    if (!commandLine || !*commandLine)
        return ERROR_FILE_NOT_FOUND;
    // CreateProcessW may write into its command line.
    std::vector<wchar_t> buffer(commandLine, commandLine + wcslen(commandLine) + 1);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // Without this flag Windows ignores wShowWindow.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION process = {};
    if (CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        // Closing the handles does not end the new process; keeping them would leak two handles
        // per start.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        // 33 is the smallest value that counts as success.
        return 33;
    }
    // Keep the ShellExecute meaning of the codes: 32 and below are failures.
    switch (const DWORD error = GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    // These four (2, 3, 5 and 8) have the same numbers as their ShellExecute counterparts, so they
    // pass unchanged.
    case ERROR_NOT_ENOUGH_MEMORY: return error;
    case ERROR_SHARING_VIOLATION: return SE_ERR_SHARE;
    case ERROR_BAD_EXE_FORMAT:
    // ERROR_BAD_EXE_FORMAT is 193 and would read as success if it were passed on.
    case ERROR_BAD_FORMAT: return ERROR_BAD_FORMAT;
    // Any other code may lie above 32, so it is folded into 0.
    default: return 0;
    }
}

BOOL HtmOpenCommandFromRegistry(LPWSTR out, int outCount)
{
    wchar_t key[520] = {};
    // The default value of .htm is the name of its file type, which becomes the start of the next
    // key.
    if (ReadRegistryDefault(HKEY_CLASSES_ROOT, L".htm", key, 520) != ERROR_SUCCESS || !key[0])
        return FALSE;
    if (wcscat_s(key, L"\\shell\\open\\command") != 0)
        return FALSE;
    // An empty command counts as none.
    return ReadRegistryDefault(HKEY_CLASSES_ROOT, key, out, outCount) == ERROR_SUCCESS && out[0];
}

HCURSOR SystemHandCursor()
{
    return LoadCursorW(nullptr, IDC_HAND);
}

BOOL HelpProgramInWindowsFolder(LPWSTR out, int outCount)
{
    wchar_t path[MAX_PATH + 20] = {};
    const UINT n = GetWindowsDirectoryW(path, MAX_PATH);
    // For a short buffer the call returns the size it needs, so n >= MAX_PATH means the path was
    // not written.
    if (n == 0 || n >= MAX_PATH || wcscat_s(path, L"\\winhlp32.exe") != 0)
        return FALSE;
    return wcscpy_s(out, static_cast<size_t>(outCount), path) == 0;
}

WidgetShellCalls SystemCalls()
{
    return WidgetShellCalls{&ShellExecuteW,          &ShellExecuteExW,
                            &RunCommandWithoutShell, &HtmOpenCommandFromRegistry,
                            &SystemHandCursor,       &HelpProgramInWindowsFolder};
}

WidgetShellCalls& Current()
{
    static WidgetShellCalls calls = SystemCalls();
    return calls;
}

WidgetMessageBoxBracket& Bracket()
{
    static WidgetMessageBoxBracket bracket = {nullptr, nullptr};
    return bracket;
}

}  // namespace

const WidgetShellCalls& WidgetShell()
{
    return Current();
}

WidgetShellCalls WidgetSetShellCalls(const WidgetShellCalls& calls)
{
    const WidgetShellCalls previous = Current();
    const WidgetShellCalls system = SystemCalls();
    // A null member falls back to the system's call, not to the one in use before.
    Current().shellExecute = calls.shellExecute ? calls.shellExecute : system.shellExecute;
    Current().shellExecuteEx = calls.shellExecuteEx ? calls.shellExecuteEx : system.shellExecuteEx;
    Current().runCommand = calls.runCommand ? calls.runCommand : system.runCommand;
    Current().htmOpenCommand = calls.htmOpenCommand ? calls.htmOpenCommand : system.htmOpenCommand;
    Current().systemHandCursor = calls.systemHandCursor ? calls.systemHandCursor : system.systemHandCursor;
    Current().helpProgramPath = calls.helpProgramPath ? calls.helpProgramPath : system.helpProgramPath;
    return previous;
}

HCURSOR LoadLinkHandCursor()
{
    // The system's hand first; the help program's hand cursor only where the
    // system has none. The program is read as data: none of its code runs.
    if (HCURSOR hand = Current().systemHandCursor()) {
        // The system's cursor is shared, so the caller gets a copy it may destroy.
        if (HCURSOR copy = static_cast<HCURSOR>(CopyIcon(hand)))
            return copy;
    }
    wchar_t path[MAX_PATH + 20] = {};
    if (!Current().helpProgramPath(path, MAX_PATH + 20))
        return nullptr;
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return nullptr;
    // Without LR_SHARED the cursor is the caller's own and outlives the FreeLibrary below.
    HCURSOR cursor = static_cast<HCURSOR>(LoadImageW(module, MAKEINTRESOURCEW(106), IMAGE_CURSOR, 0, 0, 0));
    FreeLibrary(module);
    return cursor;
}

WidgetMessageBoxBracket WidgetSetMessageBoxBracket(const WidgetMessageBoxBracket& bracket)
{
    const WidgetMessageBoxBracket previous = Bracket();
    Bracket() = bracket;
    return previous;
}

int WidgetMessageBox(LPCWSTR text, UINT type)
{
    // Copied first, so that before and after come from the same bracket even if it is replaced
    // while the box is open.
    const WidgetMessageBoxBracket bracket = Bracket();
    if (bracket.before)
        bracket.before();
    const int result = AfxMessageBox(text, type);
    if (bracket.after)
        bracket.after();
    return result;
}
