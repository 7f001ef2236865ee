#include "app/HelpTopic.h"

#include "core/Log.h"
#include "core/Utility.h"
#include "framework/framework.h"

#include <htmlhelp.h>

namespace {

// HTML Help's display-topic entry, loaded at run time: the program runs without it.
typedef HWND(WINAPI* HtmlHelpAFn)(HWND, LPCSTR, UINT, DWORD_PTR);

}  // namespace

void ShowHelpTopic()
{
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    CString topic;
    topic.Format(L"%s%s", folder, L"help.chm::overview.htm");
    // The log line is the call's trace: the help window is not the program's to read back.
    Log(0, L"Help topic: %s\n", (const wchar_t*)topic);
    CStringA topicA = VelmWideCharToMultiByte(topic);
    // Loaded for good: the help window it opens lives on after the call.
    static HMODULE hhctrl = LoadLibraryW(L"hhctrl.ocx");
    HtmlHelpAFn htmlHelp = FwGetProcAddress<HtmlHelpAFn>(hhctrl, "HtmlHelpA");
    if (htmlHelp != NULL)
        htmlHelp(NULL, topicA, HH_DISPLAY_TOPIC, 0);
}
