// The skin library's six calls, exported by ordinal. Shared by the library and the program.
#pragma once
#include <windows.h>

#ifdef SKINMAGIC_BUILD
#define SKINMAGIC_API extern "C" __declspec(dllexport)
#else
#define SKINMAGIC_API extern "C" __declspec(dllimport)
#endif

// Ordinal 1: start the library for a module. The strings are the library's own fixed
// initialisation strings; the last argument is always 0.
SKINMAGIC_API int WINAPI SkinInitLibrary(HINSTANCE hInstance, LPCSTR pszName, LPCSTR pszKey, int nReserved);
// Ordinal 3: load the skin file (ANSI path).
SKINMAGIC_API int WINAPI SkinLoadFile(LPCSTR pszPath);
// Ordinal 7: a self-drawn window has been set up.
SKINMAGIC_API int WINAPI SkinWindow(HWND hWnd);
// Ordinal 8: the skin used for common dialogs ("GenDialog").
SKINMAGIC_API int WINAPI SkinSetDialogSkin(LPCSTR pszSkinName);
// Ordinal 9: skin one dialog window with a named skin.
SKINMAGIC_API int WINAPI SkinDialogWindow(HWND hWnd, LPCSTR pszSkinName);
// Ordinal 10: stop skinning dialogs (before a message box).
SKINMAGIC_API int WINAPI SkinRemoveDialogSkin();
