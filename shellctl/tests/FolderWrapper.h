// A shell folder that passes every call to a real one, for tests that need
// a folder the platform does not give: one that counts how often it is
// asked to order two items, or one that offers only the first folder
// interface and hands out its column details through a view object.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace shelltest {

inline STRRET WideStrRet(const std::wstring& text)
{
    STRRET str = {};
    str.uType = STRRET_WSTR;
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    str.pOleStr = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
    if (str.pOleStr != nullptr)
        memcpy(str.pOleStr, text.c_str(), bytes);
    return str;
}

// IUnknown for a test object of one interface; it deletes itself with its
// last reference.
template <class Interface, const IID& kIid>
class UnknownOf : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, kIid))
            return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~UnknownOf() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

// Column details the old way: "Name" and "Kind", the kind of an item being
// "kind of " and its name.
class OldDetails final : public UnknownOf<IShellDetails, IID_IShellDetails> {
public:
    explicit OldDetails(IShellFolder* folder) : m_folder(folder) { m_folder->AddRef(); }

    STDMETHODIMP GetDetailsOf(PCUITEMID_CHILD pidl, UINT column, SHELLDETAILS* details) override
    {
        static const wchar_t* const kHeadings[] = {L"Name", L"Kind"};
        if (details == nullptr || column >= 2)
            return E_FAIL;
        details->fmt = LVCFMT_LEFT;
        details->cxChar = 20;
        if (pidl == nullptr) {
            details->str = WideStrRet(kHeadings[column]);
            return S_OK;
        }
        STRRET name = {};
        LPWSTR text = nullptr;
        if (FAILED(m_folder->GetDisplayNameOf(pidl, SHGDN_INFOLDER, &name)) ||
            FAILED(::StrRetToStrW(&name, pidl, &text)))
            return E_FAIL;
        const std::wstring value = column == 1 ? std::wstring(L"kind of ") + text : std::wstring(text);
        ::CoTaskMemFree(text);
        details->str = WideStrRet(value);
        return S_OK;
    }
    STDMETHODIMP ColumnClick(UINT) override { return S_FALSE; }

private:
    ~OldDetails() override { m_folder->Release(); }
    IShellFolder* m_folder;
};

// Hands out item-ID lists in the order given; owns them.
class ListedItems final : public UnknownOf<IEnumIDList, IID_IEnumIDList> {
public:
    explicit ListedItems(std::vector<LPITEMIDLIST> items) : m_items(std::move(items)) {}

    STDMETHODIMP Next(ULONG count, PITEMID_CHILD* items, ULONG* fetched) override
    {
        ULONG given = 0;
        while (given < count && m_next < m_items.size()) {
            items[given++] = m_items[m_next];
            m_items[m_next++] = nullptr;
        }
        if (fetched != nullptr)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override
    {
        m_next = std::min(m_items.size(), m_next + count);
        return S_OK;
    }
    STDMETHODIMP Reset() override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IEnumIDList**) override { return E_NOTIMPL; }

private:
    ~ListedItems() override
    {
        for (LPITEMIDLIST item : m_items)
            ::CoTaskMemFree(item);
    }
    std::vector<LPITEMIDLIST> m_items;
    size_t m_next = 0;
};

// Answers for the first folder interface alone: anything else a real folder
// offers (the second folder interface above all) would bypass the wrapper.
class FolderWrapper final : public UnknownOf<IShellFolder, IID_IShellFolder> {
public:
    struct Options {
        bool oldDetails = false;      // hand out OldDetails as the view's column details
        bool reverseListing = false;  // list the items in the reverse of the real folder's order
        std::atomic<int>* compares = nullptr;
    };

    // Holds its own reference to `real`.
    FolderWrapper(IShellFolder* real, const Options& options) : m_real(real), m_options(options) { m_real->AddRef(); }

    STDMETHODIMP ParseDisplayName(HWND hwnd, IBindCtx* bind, LPWSTR name, ULONG* eaten, PIDLIST_RELATIVE* pidl,
                                  ULONG* attributes) override
    {
        return m_real->ParseDisplayName(hwnd, bind, name, eaten, pidl, attributes);
    }
    STDMETHODIMP EnumObjects(HWND hwnd, SHCONTF flags, IEnumIDList** items) override
    {
        const HRESULT hr = m_real->EnumObjects(hwnd, flags, items);
        if (FAILED(hr) || *items == nullptr || !m_options.reverseListing)
            return hr;
        std::vector<LPITEMIDLIST> listed;
        LPITEMIDLIST item = nullptr;
        ULONG fetched = 0;
        while ((*items)->Next(1, &item, &fetched) == S_OK && fetched == 1)
            listed.insert(listed.begin(), item);
        (*items)->Release();
        *items = new ListedItems(std::move(listed));
        return S_OK;
    }
    STDMETHODIMP BindToObject(PCUIDLIST_RELATIVE pidl, IBindCtx* bind, REFIID iid, void** out) override
    {
        return m_real->BindToObject(pidl, bind, iid, out);
    }
    STDMETHODIMP BindToStorage(PCUIDLIST_RELATIVE pidl, IBindCtx* bind, REFIID iid, void** out) override
    {
        return m_real->BindToStorage(pidl, bind, iid, out);
    }
    STDMETHODIMP CompareIDs(LPARAM column, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) override
    {
        if (m_options.compares != nullptr)
            ++*m_options.compares;
        return m_real->CompareIDs(column, a, b);
    }
    STDMETHODIMP CreateViewObject(HWND owner, REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IShellDetails)) {
            if (!m_options.oldDetails)
                return E_NOINTERFACE;
            *out = static_cast<IShellDetails*>(new OldDetails(m_real));
            return S_OK;
        }
        return m_real->CreateViewObject(owner, iid, out);
    }
    STDMETHODIMP GetAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY pidls, SFGAOF* attributes) override
    {
        return m_real->GetAttributesOf(count, pidls, attributes);
    }
    STDMETHODIMP GetUIObjectOf(HWND owner, UINT count, PCUITEMID_CHILD_ARRAY pidls, REFIID iid, UINT* reserved,
                               void** out) override
    {
        return m_real->GetUIObjectOf(owner, count, pidls, iid, reserved, out);
    }
    STDMETHODIMP GetDisplayNameOf(PCUITEMID_CHILD pidl, SHGDNF flags, STRRET* name) override
    {
        return m_real->GetDisplayNameOf(pidl, flags, name);
    }
    STDMETHODIMP SetNameOf(HWND hwnd, PCUITEMID_CHILD pidl, LPCWSTR name, SHGDNF flags, PITEMID_CHILD* out) override
    {
        return m_real->SetNameOf(hwnd, pidl, name, flags, out);
    }

private:
    ~FolderWrapper() override { m_real->Release(); }
    IShellFolder* m_real;
    Options m_options;
};

}  // namespace shelltest
