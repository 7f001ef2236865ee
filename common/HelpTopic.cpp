#include "common/HelpTopic.h"

#include "common/HelpWindow.h"
#include "core/Log.h"
#include "core/Utility.h"
#include "framework/framework.h"

#include <htmlhelp.h>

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

}  // namespace

void ShowHelpTopic(HWND from)
{
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    CString topic;
    topic.Format(L"%s%s", folder, L"help.chm::overview.htm");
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
    pages.Format(L"%shelp\\", folder);
    Log(0, L"Help: no HTML engine; the page %soverview.htm is shown in the program's own window\n",
        (const wchar_t*)pages);
    CHelpWindow::Show(pages, L"overview.htm", from);
}
