/*
 * Initialises the skin library before handing it a skin file, whose path is built from the
 * executable's folder.
 */
#include "app/AppStartup.h"

#include "core/SkinBox.h"
#include "core/Utility.h"
#include "external/skinlib/SkinMagicApi.h"
#include "widgets/WidgetHooks.h"

void StartSkin(HINSTANCE instance)
{
    SkinInitLibrary(instance, "Movalto", "Movalto skin", 0);
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    CString skinFile;
    // Nothing is inserted between the parts, so the folder must already end with a backslash.
    skinFile.Format(L"%s%s", folder, L"skelvo.smf");
    CStringA skinFileA = VelmWideCharToMultiByte(skinFile);
    SkinLoadFile(skinFileA);
    WidgetSetMessageBoxBracket(WidgetMessageBoxBracket{&SkinBracketBegin, &SkinBracketEnd});
}
