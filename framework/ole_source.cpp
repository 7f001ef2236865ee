// The source side of drag and drop: the data source (an IDataObject over a
// cache of media), the drop source, and the drag loop.
#include "framework/ole.h"

#include <windowsx.h>

#include <cstring>
#include <exception>

namespace {

// A copy of a global memory block, NULL when it cannot be made.
HGLOBAL CopyGlobal(HGLOBAL from)
{
    // Must be read from the handle, before locking; it is the block's allocated size, which can be
    // larger than what was asked for when it was made.
    const SIZE_T size = ::GlobalSize(from);
    const void* source = ::GlobalLock(from);
    if (source == nullptr)
        return nullptr;
    // A movable block of 0 bytes comes back discarded and cannot be locked, so an empty source
    // still gets a block of 1 byte.
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size > 0 ? size : 1);
    void* target = copy != nullptr ? ::GlobalLock(copy) : nullptr;
    if (target != nullptr) {
        std::memcpy(target, source, size);
        ::GlobalUnlock(copy);
    } else if (copy != nullptr) {
        ::GlobalFree(copy);
        // The block was freed just above; the null tells the caller that no copy was made.
        copy = nullptr;
    }
    ::GlobalUnlock(from);
    return copy;
}

// Runs an interface method's body; an exception becomes E_UNEXPECTED and a
// log line, never an unwind into the system.
template <class F>
HRESULT Guarded(F body)
{
    // Stands as the answer if body throws before hr is assigned. The drop source's adapter tests
    // for this very value to choose its fallback.
    HRESULT hr = E_UNEXPECTED;
    FwCallGuarded([&] { hr = body(); });
    return hr;
}

// The formats of a data source, in cache order, for EnumFormatEtc.
class FormatEnumerator : public IEnumFORMATETC {
public:
    // Takes its own copy of the list, so later changes to the data source's cache do not disturb
    // an enumeration under way.
    explicit FormatEnumerator(std::vector<FORMATETC> formats, size_t next = 0)
        : m_formats(std::move(formats)), m_next(next)
    {}
    virtual ~FormatEnumerator() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumFORMATETC)) {
            *object = static_cast<IEnumFORMATETC*>(this);
            // The caller gets a reference of its own and has to release it.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because m_refs is gone once the object has deleted itself.
        const LONG refs = ::InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* out, ULONG* fetched) override
    {
        // The count may be left out only when at most one format is asked for, since the return
        // code then says it all.
        if (out == nullptr || (count > 1 && fetched == nullptr))
            return E_POINTER;
        ULONG got = 0;
        while (got < count && m_next < m_formats.size())
            out[got++] = m_formats[m_next++];
        if (fetched != nullptr)
            *fetched = got;
        // S_FALSE means fewer than asked for: with 3 formats and requests of 2, the answers are 2
        // with S_OK, then 1 with S_FALSE.
        return got == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        m_next += count;
        if (m_next <= m_formats.size())
            return S_OK;
        // Clamped to the end, so a following Next gives nothing until Reset.
        m_next = m_formats.size();
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    // The clone starts at the current position and moves on its own from there.
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = new FormatEnumerator(m_formats, m_next);
        return S_OK;
    }

private:
    // Starts at 1: the reference belongs to whoever receives the new object, which must therefore
    // not be given another AddRef.
    LONG m_refs = 1;
    std::vector<FORMATETC> m_formats;
    size_t m_next;
};

}  // namespace

// ---------------------------------------------------------------------------
// COleDataSource and its IDataObject

// The source owns this object; references only count. Readers that keep
// the interface must not outlive the source.
class COleDataSource::Adapter : public FwOwnedInterface<IDataObject, &IID_IDataObject> {
public:
    explicit Adapter(COleDataSource* owner) : m_owner(owner) {}

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (format == nullptr || medium == nullptr)
            return E_INVALIDARG;
        // The medium is cleared first and its tymed set last, so on a failure the reader holds an
        // empty medium with nothing to free.
        return Guarded([&]() -> HRESULT {
            *medium = STGMEDIUM{};
            HRESULT why = S_OK;
            const Entry* entry = m_owner->Find(*format, &why);
            if (entry == nullptr)
                return why;
            // A copy each time: the reader frees what it gets.
            if (entry->medium.tymed != TYMED_HGLOBAL)
                return DV_E_TYMED;
            // The cached block stays with the source and can serve the same format again.
            medium->hGlobal = CopyGlobal(entry->medium.hGlobal);
            if (medium->hGlobal == nullptr)
                return E_OUTOFMEMORY;
            medium->tymed = TYMED_HGLOBAL;
            return S_OK;
        });
    }
    // Unlike GetData, this fills a block the reader has allocated and still owns; only the
    // contents are copied.
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (format == nullptr || medium == nullptr)
            return E_INVALIDARG;
        return Guarded([&]() -> HRESULT {
            HRESULT why = S_OK;
            const Entry* entry = m_owner->Find(*format, &why);
            if (entry == nullptr)
                return why;
            // Both sides have to be global memory, and the reader must have supplied a block.
            if (entry->medium.tymed != TYMED_HGLOBAL || medium->tymed != TYMED_HGLOBAL || medium->hGlobal == nullptr)
                return DV_E_TYMED;
            // The reader's block must be large enough; it is never grown.
            const SIZE_T size = ::GlobalSize(entry->medium.hGlobal);
            if (::GlobalSize(medium->hGlobal) < size)
                return STG_E_MEDIUMFULL;
            void* to = ::GlobalLock(medium->hGlobal);
            const void* from = ::GlobalLock(entry->medium.hGlobal);
            // Each lock can fail on its own, so each block is unlocked only if its lock succeeded.
            if (to != nullptr && from != nullptr)
                std::memcpy(to, from, size);
            if (from != nullptr)
                ::GlobalUnlock(entry->medium.hGlobal);
            if (to != nullptr)
                ::GlobalUnlock(medium->hGlobal);
            return to != nullptr && from != nullptr ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        if (format == nullptr)
            return E_INVALIDARG;
        HRESULT why = S_OK;
        // Find leaves the reason for a miss in why, which goes back to the caller unchanged.
        return m_owner->Find(*format, &why) != nullptr ? S_OK : why;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out == nullptr)
            return E_INVALIDARG;
        // Devices make no difference to the cached data, as CacheData clears ptd as well. Only
        // this field of out is written.
        out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    // A reader may leave data for the source (a drop target's performed
    // effect): kept like cached data.
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override
    {
        if (format == nullptr || medium == nullptr)
            return E_INVALIDARG;
        if (medium->tymed != TYMED_HGLOBAL)
            return DV_E_TYMED;
        return Guarded([&]() -> HRESULT {
            // With release set, the medium changes hands and goes into the cache as it is.
            // Otherwise the caller keeps its block and the cache needs a copy of its own.
            if (release) {
                m_owner->CacheData(format->cfFormat, medium, format);
                return S_OK;
            }
            HGLOBAL copy = CopyGlobal(medium->hGlobal);
            if (copy == nullptr)
                return E_OUTOFMEMORY;
            m_owner->CacheGlobalData(format->cfFormat, copy, format);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        return Guarded([&]() -> HRESULT {
            std::vector<FORMATETC> formats;
            // The formats are copied by value. This is enough because CacheData keeps ptd null, so
            // no entry points to memory of its own.
            for (const Entry& entry : m_owner->m_cache)
                formats.push_back(entry.format);
            *out = new FormatEnumerator(std::move(formats));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    COleDataSource* m_owner;
};

IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)

COleDataSource::COleDataSource() : m_adapter(new Adapter(this)) {}

COleDataSource::~COleDataSource()
{
    // Releases the cached media while the entries still exist; the adapter is then deleted
    // whatever its reference count says.
    Empty();
    delete m_adapter;
}

IDataObject* COleDataSource::GetInterface(BOOL addRef)
{
    if (addRef)
        m_adapter->AddRef();
    return m_adapter;
}

// On a non-null handle the source takes ownership: the block is freed when its entry is replaced
// or the cache is emptied, so the caller must not free it.
void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL global, LPFORMATETC formatEtc)
{
    if (global == nullptr)
        return;
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = global;
    CacheData(format, &medium, formatEtc);
}

// Takes over the medium by copying its structure; the caller must not release it afterwards. A
// later call for the same format, aspect and index replaces the entry in place, so the cache holds
// one entry for each such combination and keeps its order.
void COleDataSource::CacheData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC formatEtc)
{
    if (medium == nullptr)
        return;
    FORMATETC fe = FwMakeFormatEtc(format, formatEtc, medium->tymed);
    fe.ptd = nullptr;  // target devices are not kept
    for (Entry& entry : m_cache) {
        // tymed is left out of the match, so new data in another kind of medium replaces the old
        // instead of standing beside it.
        if (entry.format.cfFormat == fe.cfFormat && entry.format.dwAspect == fe.dwAspect &&
            entry.format.lindex == fe.lindex) {
            ::ReleaseStgMedium(&entry.medium);
            entry.format = fe;
            entry.medium = *medium;
            return;
        }
    }
    m_cache.push_back(Entry{fe, *medium});
}

void COleDataSource::Empty()
{
    for (Entry& entry : m_cache)
        ::ReleaseStgMedium(&entry.medium);
    // The entries must go once their media are released, or the destructor's call would release
    // them again.
    m_cache.clear();
}

// Returns the first entry that matches in format, aspect, index and at least one tymed bit. The
// pointer leads into m_cache and holds only until the cache changes. On a miss, why tells how the
// last entry of that clipboard format failed, or DV_E_FORMATETC if there was none.
const COleDataSource::Entry* COleDataSource::Find(const FORMATETC& format, HRESULT* why) const
{
    *why = DV_E_FORMATETC;
    for (const Entry& entry : m_cache) {
        if (entry.format.cfFormat != format.cfFormat)
            continue;
        if (entry.format.dwAspect != format.dwAspect || entry.format.lindex != format.lindex) {
            *why = DV_E_DVASPECT;
            continue;
        }
        // tymed is a bit mask: a reader that accepts several kinds matches if one of them is
        // cached.
        if ((entry.format.tymed & format.tymed) == 0) {
            *why = DV_E_TYMED;
            continue;
        }
        *why = S_OK;
        return &entry;
    }
    return nullptr;
}

// Runs the whole drag and returns the effect of a completed drop. A cancelled drag, an error and a
// wait that ended without a drag all give DROPEFFECT_NONE.
DROPEFFECT COleDataSource::DoDragDrop(DWORD effects, LPCRECT startRect, COleDropSource* dropSource)
{
    if (!FwOleInitThread())
        return DROPEFFECT_NONE;
    // Made before nDragMinDist is used below, as constructing a drop source is what loads the
    // system's settings.
    COleDropSource fallback;
    COleDropSource* source = dropSource != nullptr ? dropSource : &fallback;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    if (startRect != nullptr) {
        // Must be in screen coordinates, since OnBeginDrag tests screen points against it.
        source->m_rectStartDrag = *startRect;
    } else {
        source->m_rectStartDrag = CRect(cursor, cursor);
        // With a distance of 2 and the cursor at x = 100, the rectangle runs from 98 to 102.
        // PtInRect leaves out the right edge, so the drag starts at 97 or 102.
        source->m_rectStartDrag.InflateRect(COleDropSource::nDragMinDist, COleDropSource::nDragMinDist);
    }
    // The button pressed now drags; the other one cancels.
    const bool right = (::GetKeyState(VK_RBUTTON) & 0x8000) != 0 && (::GetKeyState(VK_LBUTTON) & 0x8000) == 0;
    // With both buttons down, or neither, the left one counts as the dragging button.
    source->m_dwButtonDrop = right ? MK_RBUTTON : MK_LBUTTON;
    source->m_dwButtonCancel = right ? MK_LBUTTON : MK_RBUTTON;
    source->m_bDragStarted = FALSE;
    // OnBeginDrag needs a window to hold the mouse capture: the one that has it already, else the
    // focus window, else the active one.
    HWND holder = ::GetCapture();
    if (holder == nullptr)
        holder = ::GetFocus();
    if (holder == nullptr)
        holder = ::GetActiveWindow();
    if (!source->OnBeginDrag(CWnd::FromHandle(holder)))
        return DROPEFFECT_NONE;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT hr = ::DoDragDrop(GetInterface(), source->GetInterface(), effects, &effect);
    // effect counts only with DRAGDROP_S_DROP, as other results mean that nothing was dropped.
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

// ---------------------------------------------------------------------------
// COleDropSource and its IDropSource

class COleDropSource::Adapter : public FwOwnedInterface<IDropSource, &IID_IDropSource> {
public:
    explicit Adapter(COleDropSource* owner) : m_owner(owner) {}

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override
    {
        // A failure here cancels rather than drops.
        const HRESULT hr =
            Guarded([&] { return static_cast<HRESULT>(m_owner->QueryContinueDrag(escapePressed, keyState)); });
        return hr == E_UNEXPECTED ? DRAGDROP_S_CANCEL : hr;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override
    {
        const HRESULT hr = Guarded([&] { return static_cast<HRESULT>(m_owner->GiveFeedback(effect)); });
        return hr == E_UNEXPECTED ? DRAGDROP_S_USEDEFAULTCURSORS : hr;
    }

private:
    COleDropSource* m_owner;
};

IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)

// Constant-initialised; the system's own settings are read by the first
// source made.
UINT COleDropSource::nDragDelay = DD_DEFDRAGDELAY;
int COleDropSource::nDragMinDist = DD_DEFDRAGMINDIST;

COleDropSource::COleDropSource() : m_adapter(new Adapter(this))
{
    // A static local is initialised once, even with several threads, so the settings are read a
    // single time.
    static const bool settingsRead = [] {
        nDragDelay = ::GetProfileIntW(L"windows", L"DragDelay", DD_DEFDRAGDELAY);
        nDragMinDist = static_cast<int>(::GetProfileIntW(L"windows", L"DragMinDist", DD_DEFDRAGMINDIST));
        return true;
    }();
    (void)settingsRead;
    // Each source has its own copy of the delay, so it can be changed for one drag without
    // touching the others.
    m_nDragDelay = nDragDelay;
}

COleDropSource::~COleDropSource()
{
    delete m_adapter;
}

IDropSource* COleDropSource::GetInterface()
{
    return m_adapter;
}

SCODE COleDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    // Tested before the release of the dragging button, so cancelling wins when both happen
    // together.
    if (escapePressed || (keyState & m_dwButtonCancel) != 0)
        return DRAGDROP_S_CANCEL;
    if ((keyState & m_dwButtonDrop) == 0)
        return DRAGDROP_S_DROP;
    return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// Waits until the press turns into a drag: the cursor leaves m_rectStartDrag or the delay runs
// out. A lost capture, a button message, Escape or WM_QUIT ends the wait with FALSE. Other
// messages are dispatched meanwhile, so handlers can run inside this call.
BOOL COleDropSource::OnBeginDrag(CWnd* wnd)
{
    m_bDragStarted = FALSE;
    const HWND holder = FwHwndOf(wnd);
    if (holder != nullptr)
        ::SetCapture(holder);
    const ULONGLONG deadline = ::GetTickCount64() + m_nDragDelay;
    bool quit = false;
    WPARAM quitCode = 0;
    for (;;) {
        // Someone else took the mouse: no drag.
        if (holder != nullptr && ::GetCapture() != holder)
            break;
        MSG msg;
        if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                break;
            }
            if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
                POINT point{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
                // Client mouse messages carry client coordinates, whereas the non-client ones are
                // in screen coordinates already.
                if (msg.message == WM_MOUSEMOVE)
                    ::ClientToScreen(msg.hwnd, &point);
                if (!m_rectStartDrag.PtInRect(point)) {
                    m_bDragStarted = TRUE;
                    break;
                }
                // Moves inside the rectangle are swallowed here, so windows do not see them during
                // the wait.
                continue;
            }
            // Any button, released or pressed, ends the wait without a drag.
            if ((msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONDBLCLK) ||
                (msg.message >= WM_NCLBUTTONDOWN && msg.message <= WM_NCMBUTTONDBLCLK))
                break;
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
                break;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
            continue;
        }
        // Reached only when the queue is empty. The wait below cannot get a negative timeout,
        // since now is less than deadline there.
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) {
            m_bDragStarted = TRUE;
            break;
        }
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    // Released only if still ours, so a window that took the capture in the meantime keeps it.
    if (holder != nullptr && ::GetCapture() == holder)
        ::ReleaseCapture();
    // The outer loop still has to see it.
    if (quit)
        ::PostQuitMessage(static_cast<int>(quitCode));
    return m_bDragStarted;
}
