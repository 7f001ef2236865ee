// Kept apart from the other utilities: it reads the settings, and code that
// links the utilities without the settings (the burner, its tests) must not
// pull them in.
#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/Utility.h"

#include <cwchar>

CString GetUniqueTempImageName()
{
    wchar_t* folder = g_AppSettings.szOutputFolder;
    const size_t length = wcsnlen(folder, MAX_PATH);
    if (length > 0 && length + 1 < MAX_PATH && folder[length - 1] != L'\\') {
        folder[length] = L'\\';
        folder[length + 1] = L'\0';
    }
    // Bounded: a folder holding this many leftovers is a fault worth a log line.
    CString name;
    for (int n = 0; n < 100000; ++n) {
        name.Format(L"%sTemp_image_%d.Data", folder, n);
        if (GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES)
            return name;
    }
    Log(1, L"[error] No free overlay file name in %s.\n", folder);
    return CString();
}
