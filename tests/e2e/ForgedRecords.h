// What a stranger's program uses to pass records off as the program's or an
// encoder's: the encoder windows of the desktop, found as any program finds
// them, and a record sent to a window in another window's name.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "external/wire/ProxyCommand.h"
#include "tests/e2e/E2eDriver.h"

namespace e2e {

inline std::vector<HWND> EncoderWindows()
{
    std::vector<HWND> found;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            if (ClassName(window) == L"MovaltoEncoderProxy")
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// `key`: the channel key the record carries (0: none, as a stranger without
// it sends). What the window answered: nonzero when it took the record.
inline DWORD_PTR SendRecord(HWND to, HWND as, ProxyCommand& record, uint64_t key = 0)
{
    COPYDATASTRUCT data = {static_cast<ULONG_PTR>(key), sizeof(ProxyCommand), &record};
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(as), reinterpret_cast<LPARAM>(&data),
                             SMTO_NORMAL, 5000, &result))
        return 0;
    return result;
}

inline std::unique_ptr<ProxyCommand> Record(int code)
{
    std::unique_ptr<ProxyCommand> record(new ProxyCommand());
    record->nEventType = code;
    return record;
}

}  // namespace e2e
