// A library that holds a picture and marks, from its start-up code, that its
// code ran. Markup that names it must get the picture without running it.
#include <windows.h>

#include "widgets/tests/dataonly/DataOnly.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        GlobalAddAtomW(kDataOnlyRanAtom);
    return TRUE;
}
