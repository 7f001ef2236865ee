// The skin library. It has no look of its own: dialogs keep the system's look. It
// records every call, one line each, to the file named by MOVALTO_SKINLOG (when set),
// so tests can check what the program asked of it and in which order.
#define SKINMAGIC_BUILD
#include "SkinMagicApi.h"

#include <cstdio>
#include <cstring>

namespace {

CRITICAL_SECTION g_lock;

void Record(const char* line)
{
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("MOVALTO_SKINLOG", path, sizeof(path));
    if (n == 0 || n >= sizeof(path))
        return;
    EnterCriticalSection(&g_lock);
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(h, line, (DWORD)strlen(line), &written, nullptr);
        WriteFile(h, "\r\n", 2, &written, nullptr);
        CloseHandle(h);
    }
    LeaveCriticalSection(&g_lock);
}

// Window handles are logged as 32-bit values, as they travel between processes.
void RecordCall(const char* op, HWND hWnd, const char* text)
{
    char line[600];
    if (hWnd)
        snprintf(line, sizeof(line), "%s %08lx %.500s", op, (unsigned long)HandleToULong(hWnd), text ? text : "");
    else
        snprintf(line, sizeof(line), "%s %.500s", op, text ? text : "");
    Record(line);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        InitializeCriticalSection(&g_lock);
    else if (reason == DLL_PROCESS_DETACH)
        DeleteCriticalSection(&g_lock);
    return TRUE;
}

int WINAPI SkinInitLibrary(HINSTANCE, LPCSTR pszName, LPCSTR, int)
{
    RecordCall("init", nullptr, pszName);
    return 1;
}

int WINAPI SkinLoadFile(LPCSTR pszPath)
{
    RecordCall("load", nullptr, pszPath);
    return 1;
}

int WINAPI SkinWindow(HWND hWnd)
{
    RecordCall("window", hWnd, nullptr);
    return 1;
}

int WINAPI SkinSetDialogSkin(LPCSTR pszSkinName)
{
    RecordCall("dialogskin", nullptr, pszSkinName);
    return 1;
}

int WINAPI SkinDialogWindow(HWND hWnd, LPCSTR pszSkinName)
{
    RecordCall("skindialog", hWnd, pszSkinName);
    return 1;
}

int WINAPI SkinRemoveDialogSkin()
{
    RecordCall("removeskin", nullptr, nullptr);
    return 1;
}
