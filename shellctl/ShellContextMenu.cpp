// The shell's context menu for items of a folder.
#include "shellctl/ShellPidl.h"

namespace {

const UINT kFirstShellCommand = 20000;
const UINT kLastShellCommand = 29999;

} // namespace

HRESULT CShellPidl::ShowContextMenu(HWND hwnd, LPSHELLFOLDER folder, LPCITEMIDLIST* pidls, int count, LPPOINT point)
{
    if (pidls == nullptr || count <= 0 || point == nullptr)
        return E_INVALIDARG;
    LPSHELLFOLDER in = folder != nullptr ? folder : m_desktop;
    if (in == nullptr)
        return E_FAIL;
    IContextMenu* menu = nullptr;
    HRESULT hr = in->GetUIObjectOf(hwnd, static_cast<UINT>(count), pidls, IID_IContextMenu, nullptr,
                                   reinterpret_cast<void**>(&menu));
    if (FAILED(hr) || menu == nullptr)
        return FAILED(hr) ? hr : E_FAIL;
    HMENU popup = ::CreatePopupMenu();
    if (popup != nullptr &&
        SUCCEEDED(menu->QueryContextMenu(popup, 0, kFirstShellCommand, kLastShellCommand, CMF_EXPLORE))) {
        const UINT id = static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                                           point->x, point->y, 0, hwnd, nullptr));
        if (id >= kFirstShellCommand && id <= kLastShellCommand) {
            CMINVOKECOMMANDINFO info = {};
            info.cbSize = sizeof info;
            info.hwnd = hwnd;
            info.lpVerb = MAKEINTRESOURCEA(id - kFirstShellCommand);
            info.nShow = SW_SHOWNORMAL;
            menu->InvokeCommand(&info);
        }
    }
    if (popup != nullptr)
        ::DestroyMenu(popup);
    menu->Release();
    return 1;
}
