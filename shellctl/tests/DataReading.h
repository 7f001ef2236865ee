// Reading back what a data object offers, the way a drop target would.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace shelltest {

// The bytes of a format in global memory; `found` says whether it was there.
inline std::string ReadFormat(IDataObject* data, CLIPFORMAT format, bool* found = nullptr)
{
    FORMATETC fmt = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (found != nullptr)
        *found = false;
    if (FAILED(data->GetData(&fmt, &medium)))
        return {};
    std::string bytes;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
        const SIZE_T size = GlobalSize(medium.hGlobal);
        const char* p = static_cast<const char*>(GlobalLock(medium.hGlobal));
        if (p != nullptr) {
            bytes.assign(p, size);
            GlobalUnlock(medium.hGlobal);
        }
        if (found != nullptr)
            *found = true;
    }
    ReleaseStgMedium(&medium);
    return bytes;
}

inline CLIPFORMAT Registered(const wchar_t* name)
{
    return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name));
}

// The paths a CF_HDROP names, through the shell's reader.
inline std::vector<std::wstring> PathsOfHDrop(IDataObject* data)
{
    std::vector<std::wstring> paths;
    FORMATETC fmt = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (FAILED(data->GetData(&fmt, &medium)))
        return paths;
    auto drop = static_cast<HDROP>(medium.hGlobal);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        wchar_t path[MAX_PATH] = {};
        DragQueryFileW(drop, i, path, MAX_PATH);
        paths.push_back(path);
    }
    ReleaseStgMedium(&medium);
    return paths;
}

// The paths a "Shell IDList Array" names, through the shell's reader.
inline std::vector<std::wstring> PathsOfIdList(IDataObject* data)
{
    std::vector<std::wstring> paths;
    const std::string block = ReadFormat(data, Registered(L"Shell IDList Array"));
    if (block.size() < 8)
        return paths;
    const auto* cida = reinterpret_cast<const CIDA*>(block.data());
    auto list = [&](UINT i) { return reinterpret_cast<LPCITEMIDLIST>(block.data() + cida->aoffset[i]); };
    for (UINT i = 1; i <= cida->cidl; ++i) {
        LPITEMIDLIST full = ILCombine(list(0), list(i));
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(full, path))
            paths.push_back(path);
        ILFree(full);
    }
    return paths;
}

}  // namespace shelltest
