#include "common/HelpTopic.h"

#include "common/HelpWindow.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/Utility.h"
#include "framework/framework.h"

#include <htmlhelp.h>

#include <string>

namespace {

// HTML Help's display-topic entry, loaded at run time: the program runs without it.
// The wide entry: a program folder named outside the ANSI code page has no ANSI
// spelling, and the viewer would not find the file.
typedef HWND(WINAPI* HtmlHelpWFn)(HWND, LPCWSTR, UINT, DWORD_PTR);

// The viewer draws its pages with the system's HTML engine; where that cannot
// be loaded (a Wine prefix without it) every page would stay white. Asked once:
// the engine does not come or go while the program runs.
bool HtmlEngineLoads()
{
    static const bool loads = [] {
        FwModule engine(LoadLibraryW(L"mshtml.dll"));
        return engine.IsValid();
    }();
    return loads;
}

// A name of the program folder's own: no drive, no way up or out, no empty
// part. `folders` allows backslashes between parts (and one at the end).
bool IsOwnName(const CString& name, bool folders)
{
    const std::wstring text = static_cast<const wchar_t*>(name);
    if (text.empty() || text.size() > 64 || text[0] == L'\\' || text.find(L"..") != std::wstring::npos ||
        text.find(L"\\\\") != std::wstring::npos)
        return false;
    for (wchar_t c : text)
        if (c < 0x20 || c == L':' || c == L'/' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' ||
            c == L'|' || (c == L'\\' && !folders))
            return false;
    return true;
}

}  // namespace

HelpFiles GetHelpFiles()
{
    // The language file names its help; a language without one has the English help.
    HelpFiles files{L"help.chm", L"help\\"};
    const CString file = GetLanguageValue(L"Help Window", L"File", files.file);
    CString pages = GetLanguageValue(L"Help Window", L"Pages", files.pages);
    if (!pages.IsEmpty() && pages[pages.GetLength() - 1] != L'\\')
        pages += L"\\";
    if (!IsOwnName(file, false) || !IsOwnName(pages, true)) {
        Log(1,
            L"[error] The language file %s names help outside the program folder (%s, %s); the English help is "
            L"shown.\n",
            g_szLanguageFile, static_cast<const wchar_t*>(file), static_cast<const wchar_t*>(pages));
        return files;
    }
    return HelpFiles{file, pages};
}

void ShowHelpTopic(HWND from)
{
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    const HelpFiles help = GetHelpFiles();
    CString topic;
    topic.Format(L"%s%s::overview.htm", folder, static_cast<const wchar_t*>(help.file));
    // The log line is the call's trace: the help window is not the program's to read back.
    Log(0, L"Help topic: %s\n", (const wchar_t*)topic);
    if (HtmlEngineLoads()) {
        // Loaded for good: the help window it opens lives on after the call.
        static HMODULE hhctrl = LoadLibraryW(L"hhctrl.ocx");
        HtmlHelpWFn htmlHelp = FwGetProcAddress<HtmlHelpWFn>(hhctrl, "HtmlHelpW");
        if (htmlHelp != NULL) {
            htmlHelp(NULL, topic, HH_DISPLAY_TOPIC, 0);
            return;
        }
    }
    // The pages' text instead, from the copies of the pages beside the program.
    CString pages;
    pages.Format(L"%s%s", folder, static_cast<const wchar_t*>(help.pages));
    Log(0, L"Help: no HTML engine; the page %soverview.htm is shown in the program's own window\n",
        (const wchar_t*)pages);
    CHelpWindow::Show(pages, L"overview.htm", from);
}
