#include "shellctl/ShellPidl.h"

#include "shellctl/UIStatusBar.h"

#include "framework/handle.h"

#include <intshcut.h>
#include <shellapi.h>

#include <cstring>

namespace {

// Declared here so that no GUID library has to provide them.
const CLSID kClsidInternetShortcut = {0xFBF23B40, 0xE3F0, 0x101B, {0x84, 0x88, 0x00, 0xAA, 0x00, 0x3E, 0x56, 0xF8}};
const IID kIidUniformResourceLocatorW = {0xCABB0DA0, 0xDA57, 0x11CF, {0x99, 0x74, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x62}};

template <class T>
void ReleaseIf(T*& p)
{
    if (p != nullptr) {
        p->Release();
        p = nullptr;
    }
}

// The identity of a COM object, for "is this the same object" questions.
bool SameObject(IUnknown* a, IUnknown* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    IUnknown* ua = nullptr;
    IUnknown* ub = nullptr;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
    const bool same = ua != nullptr && ua == ub;
    ReleaseIf(ua);
    ReleaseIf(ub);
    return same;
}

}  // namespace

// The allocator and the desktop folder the shell controls fetched for the
// process at start-up.
CShellPidl::CShellPidl()
{
    // Not the start-up call: that one makes the process's own CShellPidl.
    const ShellControlsGlobals& globals = ShellControlsObjects();
    m_malloc = globals.malloc;
    if (m_malloc != nullptr)
        m_malloc->AddRef();
    m_desktop = globals.desktop;
    if (m_desktop != nullptr)
        m_desktop->AddRef();
}

CShellPidl::~CShellPidl()
{
    ReleaseIf(m_desktop);
    ReleaseIf(m_malloc);
}

// ---------------------------------------------------------------------------
// Arithmetic

LPCITEMIDLIST CShellPidl::Next(LPCITEMIDLIST pidl)
{
    if (pidl == nullptr || pidl->mkid.cb == 0)
        return nullptr;
    return reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE*>(pidl) + pidl->mkid.cb);
}

UINT CShellPidl::GetSize(LPCITEMIDLIST pidl) const
{
    if (pidl == nullptr)
        return 0;
    UINT size = sizeof(USHORT);
    for (LPCITEMIDLIST item = pidl; item != nullptr && item->mkid.cb != 0; item = Next(item))
        size += item->mkid.cb;
    return size;
}

UINT CShellPidl::GetCount(LPCITEMIDLIST pidl) const
{
    UINT count = 0;
    for (LPCITEMIDLIST item = pidl; item != nullptr && item->mkid.cb != 0; item = Next(item))
        ++count;
    return count;
}

LPITEMIDLIST CShellPidl::Alloc(UINT bytes) const
{
    if (m_malloc == nullptr || bytes == 0)
        return nullptr;
    auto* memory = static_cast<BYTE*>(m_malloc->Alloc(bytes));
    if (memory != nullptr)
        std::memset(memory, 0, bytes);
    return reinterpret_cast<LPITEMIDLIST>(memory);
}

void CShellPidl::Free(LPVOID memory) const
{
    if (memory != nullptr && m_malloc != nullptr)
        m_malloc->Free(memory);
}

LPITEMIDLIST CShellPidl::Copy(LPCITEMIDLIST pidl) const
{
    const UINT size = pidl == nullptr ? sizeof(USHORT) : GetSize(pidl);
    LPITEMIDLIST copy = Alloc(size);
    if (copy != nullptr && pidl != nullptr)
        std::memcpy(copy, pidl, size);
    return copy;
}

LPITEMIDLIST CShellPidl::CopyItem(LPCITEMIDLIST pidl, UINT n) const
{
    if (n == 0)
        n = 1;
    LPCITEMIDLIST item = pidl;
    for (UINT i = 1; i < n && item != nullptr; ++i)
        item = Next(item);
    if (item == nullptr || item->mkid.cb == 0)
        return nullptr;
    const UINT cb = item->mkid.cb;
    LPITEMIDLIST copy = Alloc(cb + sizeof(USHORT));
    if (copy != nullptr)
        std::memcpy(copy, item, cb);  // the terminator is already zero
    return copy;
}

LPITEMIDLIST CShellPidl::CopyLastItem(LPCITEMIDLIST pidl) const
{
    const UINT count = GetCount(pidl);
    return count == 0 ? nullptr : CopyItem(pidl, count);
}

LPITEMIDLIST CShellPidl::Concat(LPCITEMIDLIST first, LPCITEMIDLIST second) const
{
    const UINT firstBytes = first == nullptr ? 0 : GetSize(first) - sizeof(USHORT);
    const UINT secondBytes = second == nullptr ? sizeof(USHORT) : GetSize(second);
    LPITEMIDLIST joined = Alloc(firstBytes + secondBytes);
    if (joined == nullptr)
        return nullptr;
    auto* bytes = reinterpret_cast<BYTE*>(joined);
    if (firstBytes != 0)
        std::memcpy(bytes, first, firstBytes);
    if (second != nullptr)
        std::memcpy(bytes + firstBytes, second, secondBytes);
    return joined;
}

BOOL CShellPidl::IsDesktop(LPSHELLFOLDER folder) const
{
    return folder == nullptr || folder == m_desktop || SameObject(folder, m_desktop);
}

BOOL CShellPidl::IsSamePidl(LPSHELLFOLDER folder, LPCITEMIDLIST a, LPCITEMIDLIST b) const
{
    if (a == nullptr || b == nullptr)
        return FALSE;
    LPSHELLFOLDER in = folder != nullptr ? folder : m_desktop;
    if (in == nullptr)
        return FALSE;
    const HRESULT hr = in->CompareIDs(0, a, b);
    return SUCCEEDED(hr) && static_cast<short>(HRESULT_CODE(hr)) == 0;
}

LPSHELLFOLDER CShellPidl::BindToFolder(LPCITEMIDLIST pidl) const
{
    if (m_desktop == nullptr)
        return nullptr;
    if (pidl == nullptr || pidl->mkid.cb == 0) {
        m_desktop->AddRef();
        return m_desktop;
    }
    LPSHELLFOLDER folder = nullptr;
    if (FAILED(m_desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))))
        return nullptr;
    return folder;
}

// ---------------------------------------------------------------------------
// Icons, names and attributes

int CShellPidl::GetIconIndex(LPCITEMIDLIST pidl, UINT flags) const
{
    if (flags == 0)
        flags = SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON;
    SHFILEINFOW info = {};
    ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info, flags | SHGFI_PIDL);
    return info.iIcon;
}

void CShellPidl::GetIconIndexes(LPCITEMIDLIST pidl, int& normal, int& selected) const
{
    normal = GetIconIndex(pidl, SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON);
    selected = GetIconIndex(pidl, SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON | SHGFI_OPENICON);
}

BOOL CShellPidl::GetFileInfoName(LPCITEMIDLIST pidl, CString& text) const
{
    SHFILEINFOW info = {};
    if (::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info, SHGFI_DISPLAYNAME | SHGFI_PIDL) == 0)
        return FALSE;
    text = info.szDisplayName;
    return TRUE;
}

BOOL CShellPidl::GetStrRetName(LPSHELLFOLDER folder, LPCITEMIDLIST pidl, DWORD flags, CString& text)
{
    if (folder == nullptr || pidl == nullptr)
        return FALSE;
    STRRET strRet = {};
    strRet.uType = STRRET_WSTR;
    if (folder->GetDisplayNameOf(pidl, flags, &strRet) != S_OK)
        return FALSE;
    if (strRet.uType == STRRET_WSTR) {
        // Names longer than a path are kept whole: cutting them would name
        // another item.
        text = strRet.pOleStr != nullptr ? strRet.pOleStr : L"";
        ::CoTaskMemFree(strRet.pOleStr);
        return TRUE;
    }
    if (strRet.uType != STRRET_OFFSET && strRet.uType != STRRET_CSTR)
        return FALSE;
    LPWSTR converted = nullptr;
    if (FAILED(StrRetToString(pidl, &strRet, &converted)))
        return FALSE;
    text = converted;
    Free(converted);
    return TRUE;
}

ULONG CShellPidl::GetItemAttributes(LPSHELLFOLDER folder, LPCITEMIDLIST pidl) const
{
    const ULONG all = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK;
    if (folder == nullptr || pidl == nullptr)
        return all;
    ULONG attributes = all;
    if (FAILED(folder->GetAttributesOf(1, &pidl, &attributes)))
        return all;
    return attributes & all;
}

namespace {

// A drop is answered on the window's thread, so the shell's work on the
// whole drop is bounded: the parent's binding and every child asked about
// share one budget. The shell reads the items it knows (root, volume and
// file entries) at once, one unit a list. A list that holds any item it
// cannot read costs it twice as much with every level of the whole list,
// the parent's levels and the child's together: 2^(n-1) units for n levels;
// binding to such a parent costs about four times as much as asking about
// it. A unit is about a tenth of a millisecond under Wine, so the budget
// keeps a drop well under a second on a busy machine. Children past the
// budget are not asked about and are allowed only a copy, which every file
// allows.
const UINT kDropShellBudget = 1024;
// Should the shell ever take longer than its units say, asking about lists
// it walks stops here.
const DWORD kDropShellDeadlineMs = 400;
const UINT kDropBindFactor = 4;
// Deeper than any path the shell can name.
const UINT kDropListDepth = 128;

bool HasNulFrom(const BYTE* item, USHORT cb, USHORT from)
{
    for (USHORT at = from; at < cb; ++at)
        if (item[at] == 0)
            return true;
    return false;
}

// Whether an item holds what the shell reads for its type byte (the byte
// after the count), so that no reading runs past the item.
bool ItemFitsItsType(const BYTE* item, USHORT cb)
{
    if (cb < 3)
        return false;  // the count and the type byte at least
    const BYTE type = item[2];
    switch (type & 0x70) {
    case 0x10: {
        // A root item: a sort byte and a GUID, then blocks that each start
        // with their own 16-bit size and an 8-byte head, ended by the item.
        const USHORT kGuidEnd = 4 + sizeof(GUID);
        if (cb < kGuidEnd)
            return false;
        for (USHORT at = kGuidEnd; at < cb;) {
            if (cb - at < 2)
                return false;
            USHORT block;
            std::memcpy(&block, item + at, sizeof block);
            if (block == 0 && cb - at == 2)
                return true;  // an empty end of the blocks
            if (block < 8 || block > cb - at)
                return false;
            at = static_cast<USHORT>(at + block);
        }
        return true;
    }
    case 0x20:
        // A volume: its name from the fourth byte on, ended inside.
        return HasNulFrom(item, cb, 3);
    case 0x30: {
        // A file entry: size, date, time and attributes, then the name,
        // in UTF-16 when the type says so, ended inside the item.
        const USHORT kNameAt = 14;
        if (cb <= kNameAt)
            return false;
        if ((type & 0x04) == 0)
            return HasNulFrom(item, cb, kNameAt);
        for (USHORT at = kNameAt; at + 1 < cb; at = static_cast<USHORT>(at + 2))
            if (item[at] == 0 && item[at + 1] == 0)
                return true;
        return false;
    }
    default: return true;
    }
}

// The levels of a list, and whether the shell knows every item's type.
struct ListShape {
    UINT depth = 0;
    bool known = true;
};

void AddShape(LPCITEMIDLIST list, ListShape& shape)
{
    for (LPCITEMIDLIST item = list; item != nullptr && item->mkid.cb != 0; item = CShellPidl::Next(item)) {
        ++shape.depth;
        const BYTE kind = item->mkid.cb >= 3 ? (item->mkid.abID[0] & 0x70) : 0;
        shape.known = shape.known && (kind == 0x10 || kind == 0x20 || kind == 0x30);
    }
}

// What asking the shell about `child` of `parent` (or, without a child,
// binding to `parent`) costs; more than the whole budget for lists deeper
// than it covers.
UINT ShellCost(LPCITEMIDLIST parent, LPCITEMIDLIST child)
{
    ListShape shape;
    AddShape(parent, shape);
    AddShape(child, shape);
    const UINT factor = child == nullptr ? kDropBindFactor : 1;
    if (shape.known || shape.depth <= 1)
        return factor;
    if (shape.depth - 1 >= 31 || (1u << (shape.depth - 1)) > kDropShellBudget / factor)
        return kDropShellBudget + 1;
    return factor << (shape.depth - 1);
}

enum class ListCheck { sound, outside, unfit };

// The list at `offset` of a block: `outside` when it does not lie in the
// block, `unfit` when an item does not hold what its type needs or the list
// is deeper than any real one.
ListCheck CheckListAt(const BYTE* block, SIZE_T size, SIZE_T offset)
{
    if (offset > size)
        return ListCheck::outside;
    UINT depth = 0;
    for (SIZE_T at = offset;;) {
        if (size - at < sizeof(USHORT))
            return ListCheck::outside;
        USHORT cb;
        std::memcpy(&cb, block + at, sizeof cb);
        if (cb == 0)
            return ListCheck::sound;
        if (cb < sizeof(USHORT) || size - at < cb)
            return ListCheck::outside;
        if (++depth > kDropListDepth || !ItemFitsItsType(block + at, cb))
            return ListCheck::unfit;
        at += cb;
    }
}

}  // namespace

DROPEFFECT CShellPidl::GetDropEffects(COleDataObject* dataObject) const
{
    const DROPEFFECT all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    if (dataObject == nullptr)
        return all;
    HGLOBAL global = dataObject->GetGlobalData(ShellControlsObjects().idListFormat);
    if (global == nullptr)
        return all;
    const SIZE_T size = ::GlobalSize(global);
    auto* block = static_cast<const BYTE*>(::GlobalLock(global));
    const DROPEFFECT effects = block != nullptr ? IdListArrayEffects(block, size) : all;
    if (block != nullptr)
        ::GlobalUnlock(global);
    ::GlobalFree(global);
    return effects;
}

DROPEFFECT CShellPidl::IdListArrayEffects(const BYTE* block, SIZE_T size) const
{
    const DROPEFFECT all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    if (size < 2 * sizeof(UINT))
        return all;
    UINT count;
    std::memcpy(&count, block, sizeof count);
    if (count >= 0x10000 || (count + 2) * sizeof(UINT) > size)
        return all;
    auto offsetOf = [&](UINT index) {
        UINT offset;
        std::memcpy(&offset, block + (index + 1) * sizeof(UINT), sizeof offset);
        return static_cast<SIZE_T>(offset);
    };
    // The parent must be readable; then every child must be, before the
    // shell is handed any of them.
    const ListCheck parentCheck = CheckListAt(block, size, offsetOf(0));
    if (parentCheck == ListCheck::outside)
        return all;
    if (parentCheck == ListCheck::unfit)
        return DROPEFFECT_NONE;
    for (UINT i = 1; i <= count; ++i)
        if (CheckListAt(block, size, offsetOf(i)) != ListCheck::sound)
            return DROPEFFECT_NONE;

    auto parent = reinterpret_cast<LPCITEMIDLIST>(block + offsetOf(0));
    UINT budget = kDropShellBudget;
    const UINT bindCost = ShellCost(parent, nullptr);
    if (bindCost > budget)
        return DROPEFFECT_COPY;
    budget -= bindCost;
    const DWORD start = ::GetTickCount();
    LPSHELLFOLDER folder = BindToFolder(parent);
    if (folder == nullptr)
        return all;
    DROPEFFECT effects = all;
    UINT asked = 0;
    for (; asked < count; ++asked) {
        auto child = reinterpret_cast<LPCITEMIDLIST>(block + offsetOf(asked + 1));
        const UINT cost = ShellCost(parent, child);
        // Lists the shell reads at once cost one unit, as the units say;
        // only those it walks are cut off by the time as well.
        if (cost > budget || (cost > 1 && ::GetTickCount() - start >= kDropShellDeadlineMs))
            break;
        budget -= cost;
        ULONG attributes = all;
        if (SUCCEEDED(folder->GetAttributesOf(1, &child, &attributes)) && (attributes & all) != 0)
            effects &= attributes;
    }
    folder->Release();
    if (asked < count)
        effects &= DROPEFFECT_COPY;
    return effects & all;
}

// ---------------------------------------------------------------------------
// Virtual operations

int CShellPidl::HandleMenuMsg(HWND hwnd, LPSHELLFOLDER folder, LPCITEMIDLIST pidl, UINT message, WPARAM wParam,
                              LPARAM lParam)
{
    if (folder == nullptr || pidl == nullptr)
        return 0;
    IContextMenu* menu = nullptr;
    if (FAILED(folder->GetUIObjectOf(hwnd, 1, &pidl, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&menu))) ||
        menu == nullptr)
        return 0;
    IContextMenu2* menu2 = nullptr;
    int obtained = 0;
    if (SUCCEEDED(menu->QueryInterface(IID_IContextMenu2, reinterpret_cast<void**>(&menu2))) && menu2 != nullptr) {
        menu2->HandleMenuMsg(message, wParam, lParam);
        menu2->Release();
        obtained = 1;
    }
    menu->Release();
    return obtained;
}

HRESULT CShellPidl::StrRetToString(LPCITEMIDLIST pidl, STRRET* strRet, LPWSTR* text)
{
    if (strRet == nullptr || text == nullptr || m_malloc == nullptr)
        return E_FAIL;
    *text = nullptr;
    switch (strRet->uType) {
    case STRRET_WSTR: {
        const LPCWSTR from = strRet->pOleStr != nullptr ? strRet->pOleStr : L"";
        const size_t chars = wcslen(from) + 1;
        auto* copy = static_cast<LPWSTR>(m_malloc->Alloc(chars * sizeof(WCHAR)));
        if (copy == nullptr)
            return E_FAIL;
        std::memcpy(copy, from, chars * sizeof(WCHAR));
        *text = copy;
        return S_OK;
    }
    case STRRET_OFFSET:
    case STRRET_CSTR: {
        const char* from = strRet->uType == STRRET_CSTR
                               ? strRet->cStr
                               : (pidl == nullptr ? "" : reinterpret_cast<const char*>(pidl) + strRet->uOffset);
        // Narrow shell names are in the ANSI code page.
        const int chars = ::MultiByteToWideChar(CP_ACP, 0, from, -1, nullptr, 0);
        if (chars <= 0)
            return E_FAIL;
        auto* copy = static_cast<LPWSTR>(m_malloc->Alloc(static_cast<SIZE_T>(chars) * sizeof(WCHAR)));
        if (copy == nullptr)
            return E_FAIL;
        ::MultiByteToWideChar(CP_ACP, 0, from, -1, copy, chars);
        *text = copy;
        return S_OK;
    }
    default: return E_FAIL;
    }
}

HRESULT CShellPidl::GetLinkTargetName(LPSHELLFOLDER folder, LPCITEMIDLIST pidl, LPWSTR* text)
{
    if (folder == nullptr || pidl == nullptr || text == nullptr || m_desktop == nullptr)
        return E_INVALIDARG;
    *text = nullptr;
    IShellLinkW* link = nullptr;
    HRESULT hr = folder->GetUIObjectOf(nullptr, 1, &pidl, IID_IShellLinkW, nullptr, reinterpret_cast<void**>(&link));
    if (FAILED(hr))
        return hr;
    LPITEMIDLIST target = nullptr;
    hr = link->GetIDList(&target);
    if (hr == S_OK && target != nullptr) {
        STRRET strRet = {};
        hr = m_desktop->GetDisplayNameOf(target, 0, &strRet);
        if (SUCCEEDED(hr)) {
            hr = StrRetToString(target, &strRet, text);
            if (strRet.uType == STRRET_WSTR)
                ::CoTaskMemFree(strRet.pOleStr);
        }
        ::CoTaskMemFree(target);
    } else if (SUCCEEDED(hr)) {
        hr = E_FAIL;
    }
    link->Release();
    return hr;
}

HRESULT CShellPidl::GetItemUrl(LPSHELLFOLDER folder, LPCITEMIDLIST pidl, CString& url)
{
    url.Empty();
    if (folder == nullptr || pidl == nullptr)
        return E_INVALIDARG;
    IDataObject* data = nullptr;
    HRESULT hr = folder->GetUIObjectOf(nullptr, 1, &pidl, IID_IDataObject, nullptr, reinterpret_cast<void**>(&data));
    if (FAILED(hr))
        return hr;
    hr = GetDataObjectUrl(data, url);
    data->Release();
    return hr;
}

HRESULT CShellPidl::GetUrlOfShortcut(LPCWSTR path, CString& url)
{
    url.Empty();
    if (path == nullptr)
        return E_INVALIDARG;
    IUniformResourceLocatorW* locator = nullptr;
    HRESULT hr = ::CoCreateInstance(kClsidInternetShortcut, nullptr, CLSCTX_INPROC_SERVER, kIidUniformResourceLocatorW,
                                    reinterpret_cast<void**>(&locator));
    if (FAILED(hr))
        return hr;
    IPersistFile* file = nullptr;
    hr = locator->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
        hr = file->Load(path, STGM_READ);
        file->Release();
    }
    if (SUCCEEDED(hr)) {
        LPWSTR text = nullptr;
        hr = locator->GetURL(&text);
        if (SUCCEEDED(hr) && text != nullptr)
            url = text;
        ::CoTaskMemFree(text);
    }
    locator->Release();
    return hr;
}

HRESULT CShellPidl::ResolveShortcut(HWND hwnd, LPCWSTR path, LPWSTR* target)
{
    if (path == nullptr || target == nullptr || m_malloc == nullptr)
        return E_INVALIDARG;
    *target = nullptr;
    IShellLinkW* link = nullptr;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link));
    if (FAILED(hr))
        return hr;
    IPersistFile* file = nullptr;
    hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
        hr = file->Load(path, STGM_READ);
        file->Release();
    }
    if (SUCCEEDED(hr))
        hr = link->Resolve(hwnd, SLR_NO_UI);
    if (hr == S_OK) {
        auto* buffer = static_cast<LPWSTR>(m_malloc->Alloc(MAX_PATH * sizeof(WCHAR)));
        if (buffer == nullptr) {
            hr = E_OUTOFMEMORY;
        } else {
            buffer[0] = L'\0';
            WIN32_FIND_DATAW found = {};
            hr = link->GetPath(buffer, MAX_PATH - 1, &found, SLGP_UNCPRIORITY);
            buffer[MAX_PATH - 1] = L'\0';
            *target = buffer;
        }
    }
    link->Release();
    return hr;
}

HRESULT CShellPidl::ParsePath(LPCWSTR path, LPITEMIDLIST* pidl, LPSHELLFOLDER folder)
{
    if (path == nullptr || pidl == nullptr)
        return E_INVALIDARG;
    *pidl = nullptr;
    // The parser may write into its argument.
    WCHAR buffer[MAX_PATH] = {};
    if (wcslen(path) >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    wcscpy(buffer, path);
    LPSHELLFOLDER in = folder;
    LPSHELLFOLDER fresh = nullptr;
    if (in == nullptr) {
        if (FAILED(::SHGetDesktopFolder(&fresh)) || fresh == nullptr)
            return E_FAIL;
        in = fresh;
    }
    ULONG eaten = 0;
    const HRESULT hr = in->ParseDisplayName(nullptr, nullptr, buffer, &eaten, pidl, nullptr);
    ReleaseIf(fresh);
    return hr;
}

HRESULT CShellPidl::GetDisplayName(LPCITEMIDLIST pidl, CString& text, LPSHELLFOLDER folder, DWORD flags)
{
    LPSHELLFOLDER in = folder != nullptr ? folder : m_desktop;
    if (in == nullptr || pidl == nullptr)
        return E_FAIL;
    STRRET strRet = {};
    HRESULT hr = in->GetDisplayNameOf(pidl, flags, &strRet);
    if (FAILED(hr))
        return hr;
    LPWSTR name = nullptr;
    hr = StrRetToString(pidl, &strRet, &name);
    if (strRet.uType == STRRET_WSTR)
        ::CoTaskMemFree(strRet.pOleStr);
    if (SUCCEEDED(hr)) {
        text = name;
        Free(name);
    }
    return hr;
}

HRESULT CShellPidl::GetDataObjectUrl(IDataObject* dataObject, CString& text)
{
    text.Empty();
    if (dataObject == nullptr)
        return E_INVALIDARG;
    FORMATETC format = {ShellControlsObjects().urlFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    HRESULT hr = dataObject->QueryGetData(&format);
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    STGMEDIUM medium = {};
    hr = dataObject->GetData(&format, &medium);
    if (FAILED(hr))
        return hr;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
        const SIZE_T size = ::GlobalSize(medium.hGlobal);
        const auto* bytes = static_cast<const char*>(::GlobalLock(medium.hGlobal));
        if (bytes != nullptr) {
            // The format holds ANSI text; it need not end inside the block.
            SIZE_T length = 0;
            while (length < size && bytes[length] != '\0')
                ++length;
            if (length > 0) {
                const int chars = ::MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), nullptr, 0);
                if (chars > 0) {
                    LPWSTR out = text.GetBuffer(chars);
                    ::MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), out, chars);
                    text.ReleaseBuffer(chars);
                }
            }
            ::GlobalUnlock(medium.hGlobal);
        }
    } else {
        hr = DV_E_TYMED;
    }
    ::ReleaseStgMedium(&medium);
    return hr;
}

// ---------------------------------------------------------------------------
// CShellDetails

CShellDetails::~CShellDetails()
{
    ReleaseIf(m_folder);
}

void CShellDetails::SetFolder(IUnknown* folder)
{
    if (folder != nullptr)
        folder->AddRef();
    ReleaseIf(m_folder);
    m_folder = folder;
}

HRESULT CShellDetails::GetDetailsOf(LPCITEMIDLIST pidl, UINT column, SHELLDETAILS* details)
{
    if (m_folder == nullptr || details == nullptr)
        return E_FAIL;
    IShellFolder2* folder2 = nullptr;
    if (SUCCEEDED(m_folder->QueryInterface(IID_IShellFolder2, reinterpret_cast<void**>(&folder2))) &&
        folder2 != nullptr) {
        const HRESULT hr = folder2->GetDetailsOf(pidl, column, details);
        folder2->Release();
        return hr;
    }
    IShellDetails* shellDetails = nullptr;
    HRESULT hr = m_folder->QueryInterface(IID_IShellDetails, reinterpret_cast<void**>(&shellDetails));
    if (FAILED(hr) || shellDetails == nullptr)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = shellDetails->GetDetailsOf(pidl, column, details);
    shellDetails->Release();
    return hr;
}

// ---------------------------------------------------------------------------
// CShellSettings

CShellSettings::CShellSettings() : m_shell32(::LoadLibraryW(L"shell32.dll")) {}

CShellSettings::~CShellSettings()
{
    if (m_shell32 != nullptr)
        ::FreeLibrary(m_shell32);
}

bool CShellSettings::Refresh()
{
    if (m_shell32 == nullptr)
        return false;
    typedef void(WINAPI * GetSettingsFn)(SHELLFLAGSTATE*, DWORD);
    auto getSettings = FwGetProcAddress<GetSettingsFn>(m_shell32, "SHGetSettings");
    if (getSettings != nullptr) {
        static_assert(sizeof(SHELLFLAGSTATE) == sizeof(DWORD), "the settings are one 32-bit field");
        SHELLFLAGSTATE state;
        std::memset(&state, 0, sizeof state);
        getSettings(&state, 0xFFAB);
        std::memcpy(&m_flags, &state, sizeof m_flags);
    }
    return true;
}
