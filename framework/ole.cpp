/*
 * Starts OLE on demand for the calling thread, reads an IDataObject through COleDataObject, and
 * passes the system's drag calls on to the virtuals of COleDropTarget. Register needs a thread
 * where OLE started, then hands the system an adapter that the target owns. During a drag the
 * adapter holds the data, turns screen points into client ones and remembers the last effect
 * answered, which the drop then starts from. Leave and drop both clear that state, so every drag
 * begins afresh.
 */
#include "framework/ole.h"

#include <atomic>
#include <cstring>
#include <exception>

namespace {
// Atomic because the count is shared by all threads, while oleState belongs to one.
std::atomic<long> g_oleInitializeCalls{0};
}  // namespace

BOOL FwOleInitThread()
{
    FwThreadState& ts = FwGetThreadState();
    // oleState is 0 before the first try, then 1 or -1. A failure is kept as well, so later calls
    // on the thread answer FALSE without another OleInitialize or log line.
    if (ts.oleState == 0) {
        ++g_oleInitializeCalls;
        // S_FALSE also counts: it is undone at thread exit like S_OK. A thread
        // already multithreaded answers RPC_E_CHANGED_MODE: OLE is not usable
        // there, whatever RegisterDragDrop would say.
        const HRESULT hr = ::OleInitialize(nullptr);
        ts.oleState = SUCCEEDED(hr) ? 1 : -1;
        if (FAILED(hr))
            FwLog(L"OleInitialize failed on thread %lu: 0x%08lX", ::GetCurrentThreadId(),
                  static_cast<unsigned long>(hr));
    }
    return ts.oleState > 0;
}

long FwOleInitializeCalls()
{
    return g_oleInitializeCalls.load();
}

// ---------------------------------------------------------------------------
// COleDataObject

COleDataObject::~COleDataObject()
{
    Release();
}

// Takes over the caller's reference when autoRelease is set and adds none of its own. A caller
// that wants to keep its reference must AddRef first, as TakeData does.
void COleDataObject::Attach(IDataObject* dataObject, BOOL autoRelease)
{
    Release();
    m_dataObject = dataObject;
    m_bAutoRelease = autoRelease;
}

// The reference passes to the caller without a Release. The enumerator belongs to this object, so
// it is dropped here.
IDataObject* COleDataObject::Detach()
{
    if (m_enum != nullptr) {
        m_enum->Release();
        m_enum = nullptr;
    }
    IDataObject* dataObject = m_dataObject;
    m_dataObject = nullptr;
    m_bAutoRelease = FALSE;
    return dataObject;
}

void COleDataObject::Release()
{
    if (m_enum != nullptr) {
        m_enum->Release();
        m_enum = nullptr;
    }
    // Without auto-release the pointer is only forgotten; its reference stays with whoever
    // attached it.
    if (m_dataObject != nullptr && m_bAutoRelease)
        m_dataObject->Release();
    m_dataObject = nullptr;
    m_bAutoRelease = FALSE;
}

IDataObject* COleDataObject::GetIDataObject(BOOL addRef)
{
    if (m_dataObject != nullptr && addRef)
        m_dataObject->AddRef();
    return m_dataObject;
}

// `tymed` counts only when `given` is null; otherwise the medium types in `given` stand and only
// its cfFormat is replaced.
FORMATETC FwMakeFormatEtc(CLIPFORMAT format, const FORMATETC* given, DWORD tymed)
{
    FORMATETC fe{};
    if (given != nullptr) {
        fe = *given;
    } else {
        fe.dwAspect = DVASPECT_CONTENT;
        fe.lindex = -1;
        fe.tymed = tymed;
    }
    fe.cfFormat = format;
    return fe;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, FORMATETC* formatEtc)
{
    if (m_dataObject == nullptr)
        return FALSE;
    FORMATETC fe = FwMakeFormatEtc(format, formatEtc, TYMED_HGLOBAL | TYMED_FILE | TYMED_ISTREAM | TYMED_ISTORAGE);
    // QueryGetData may say no with S_FALSE, which SUCCEEDED would take for a yes.
    return m_dataObject->QueryGetData(&fe) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT format, STGMEDIUM* medium, FORMATETC* formatEtc)
{
    if (m_dataObject == nullptr || medium == nullptr)
        return FALSE;
    FORMATETC fe = FwMakeFormatEtc(format, formatEtc, TYMED_HGLOBAL | TYMED_FILE | TYMED_ISTREAM | TYMED_ISTORAGE);
    *medium = STGMEDIUM{};
    return SUCCEEDED(m_dataObject->GetData(&fe, medium));
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, FORMATETC* formatEtc)
{
    if (m_dataObject == nullptr)
        return nullptr;
    FORMATETC fe = FwMakeFormatEtc(format, formatEtc, TYMED_HGLOBAL);
    // Overrides the medium types of a caller's formatEtc too, since only global memory can be
    // copied below.
    fe.tymed = TYMED_HGLOBAL;
    STGMEDIUM medium{};
    if (FAILED(m_dataObject->GetData(&fe, &medium)))
        return nullptr;
    HGLOBAL copy = nullptr;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
        // Always a copy: the source may keep (and later free) its own memory.
        const SIZE_T size = ::GlobalSize(medium.hGlobal);
        // GlobalSize may exceed what the source asked for, so the copy can be longer than the data
        // itself.
        copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
        void* to = copy != nullptr ? ::GlobalLock(copy) : nullptr;
        const void* from = ::GlobalLock(medium.hGlobal);
        if (to != nullptr && from != nullptr)
            std::memcpy(to, from, size);
        if (from != nullptr)
            ::GlobalUnlock(medium.hGlobal);
        if (to != nullptr)
            ::GlobalUnlock(copy);
        // If either lock failed nothing was copied, so the block is freed and the caller gets
        // nullptr instead of uninitialised memory.
        if (copy != nullptr && (to == nullptr || from == nullptr)) {
            ::GlobalFree(copy);
            copy = nullptr;
        }
    }
    ::ReleaseStgMedium(&medium);
    return copy;
}

// Starts the listing again from the first format; calling it midway drops the old enumerator. If
// it fails, m_enum stays null and GetNextFormat answers FALSE.
void COleDataObject::BeginEnumFormats()
{
    if (m_enum != nullptr) {
        m_enum->Release();
        m_enum = nullptr;
    }
    if (m_dataObject != nullptr && FAILED(m_dataObject->EnumFormatEtc(DATADIR_GET, &m_enum)))
        m_enum = nullptr;
}

BOOL COleDataObject::GetNextFormat(FORMATETC* formatEtc)
{
    if (m_enum == nullptr || formatEtc == nullptr)
        return FALSE;
    ULONG fetched = 0;
    if (m_enum->Next(1, formatEtc, &fetched) != S_OK || fetched != 1)
        return FALSE;
    // The enumerator allocates the target device for the caller to free. Freeing it here spares
    // callers that duty, and the null keeps them from using a dead pointer.
    if (formatEtc->ptd != nullptr) {
        ::CoTaskMemFree(formatEtc->ptd);
        formatEtc->ptd = nullptr;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// COleDropTarget and its IDropTarget

// The system's calls arrive here; exceptions stop at this boundary.
class COleDropTarget::Adapter : public FwOwnedInterface<IDropTarget, &IID_IDropTarget> {
public:
    explicit Adapter(COleDropTarget* owner) : m_owner(owner) {}

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override
    {
        // The data and scroll state are set before the virtual runs, so an OnDragEnter override
        // can already use them.
        TakeData(data);
        m_owner->m_lpDataObject = &m_data;
        m_owner->m_nTimerID = 0xFFFF;
        m_owner->m_dwLastTick = ::GetTickCount();
        m_owner->m_nScrollDelay = COleDropTarget::nScrollDelay;
        return Guard(effect, [&] {
            m_lastEffect = m_owner->OnDragEnter(m_owner->m_pWnd, &m_data, keyState, ClientPoint(point));
            return m_lastEffect;
        });
    }

    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override
    {
        return Guard(effect, [&] {
            const CPoint client = ClientPoint(point);
            // Scrolling is asked first: an answer with DROPEFFECT_SCROLL becomes the effect and
            // OnDragOver is skipped for this move.
            const DROPEFFECT scroll = m_owner->OnDragScroll(m_owner->m_pWnd, keyState, client);
            if ((scroll & DROPEFFECT_SCROLL) != 0) {
                m_lastEffect = scroll;
                return scroll;
            }
            m_lastEffect = m_owner->OnDragOver(m_owner->m_pWnd, &m_data, keyState, client);
            return m_lastEffect;
        });
    }

    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        DWORD none = DROPEFFECT_NONE;
        const HRESULT hr = Guard(&none, [&] {
            m_owner->OnDragLeave(m_owner->m_pWnd);
            return static_cast<DROPEFFECT>(DROPEFFECT_NONE);
        });
        // Runs after Guard has returned, so the drag's state is cleared even when the handler
        // threw.
        EndDrag();
        return hr;
    }

    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override
    {
        (void)keyState;
        TakeData(data);
        const DROPEFFECT allowed = effect != nullptr ? *effect : DROPEFFECT_NONE;
        const HRESULT hr = Guard(effect, [&] {
            const CPoint client = ClientPoint(point);
            // The scroll bit is a state, not an operation. A last effect of DROPEFFECT_COPY |
            // DROPEFFECT_SCROLL (0x80000001) leaves 1, DROPEFFECT_COPY.
            const DROPEFFECT chosen = m_lastEffect & ~DROPEFFECT_SCROLL;
            // OnDropEx has the first say. Only its -1 leads to OnDrop, whose TRUE reports `chosen`
            // and whose FALSE reports no effect.
            DROPEFFECT result = m_owner->OnDropEx(m_owner->m_pWnd, &m_data, chosen, allowed, client);
            if (result == static_cast<DROPEFFECT>(-1))
                result = m_owner->OnDrop(m_owner->m_pWnd, &m_data, chosen, client) ? chosen : DROPEFFECT_NONE;
            return result;
        });
        EndDrag();
        return hr;
    }

private:
    void EndDrag()
    {
        m_owner->m_lpDataObject = nullptr;
        m_owner->m_nTimerID = 0xFFFF;
        m_data.Release();
        m_lastEffect = DROPEFFECT_NONE;
    }

    void TakeData(IDataObject* data)
    {
        // The data object held since DragEnter usually comes back at the drop; keeping it avoids a
        // second reference. A null leaves the present data in place.
        if (data == nullptr || m_data.GetIDataObject(FALSE) == data)
            return;
        // Attach with auto-release will give back one reference, so one is added for it here; the
        // system's own stays untouched.
        data->AddRef();
        m_data.Attach(data, TRUE);
    }

    CPoint ClientPoint(POINTL point) const
    {
        POINT pt{point.x, point.y};
        // With no registered window, as when GetInterface is driven directly, the point passes
        // through unconverted.
        if (m_owner->m_hWndRegistered != nullptr)
            ::ScreenToClient(m_owner->m_hWndRegistered, &pt);
        return CPoint(pt);
    }

    // Runs `call` so that no exception reaches the system. If it does not finish, the effect is
    // DROPEFFECT_NONE and the answer E_UNEXPECTED. `effect` may be null.
    template <class F>
    HRESULT Guard(DWORD* effect, F call)
    {
        DROPEFFECT result = DROPEFFECT_NONE;
        const bool ok = FwCallGuarded([&] { result = call(); }, m_owner->m_hWndRegistered);
        if (effect != nullptr)
            *effect = ok ? result : DROPEFFECT_NONE;
        return ok ? S_OK : E_UNEXPECTED;
    }

    COleDropTarget* m_owner;
    COleDataObject m_data;
    // What the last enter or over answered. Drop does not ask OnDragOver again, so this is its
    // only source for the default effect.
    DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
};

IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

// Constant-initialised (static objects may be made before any code runs);
// the system's own settings are read at the first registration.
int COleDropTarget::nScrollInset = DD_DEFSCROLLINSET;
UINT COleDropTarget::nScrollDelay = DD_DEFSCROLLDELAY;
UINT COleDropTarget::nScrollInterval = DD_DEFSCROLLINTERVAL;

// The delay copied here may predate the reading of the system's settings; DragEnter copies it
// again for each drag.
COleDropTarget::COleDropTarget() : m_nScrollDelay(nScrollDelay), m_adapter(new Adapter(this)) {}

COleDropTarget::~COleDropTarget()
{
    // Must come before the delete: until it is revoked the system holds the adapter, whose
    // reference count never frees it.
    Revoke();
    delete m_adapter;
}

IDropTarget* COleDropTarget::GetInterface()
{
    return m_adapter;
}

BOOL COleDropTarget::Register(CWnd* wnd)
{
    if (wnd == nullptr || wnd->m_hWnd == nullptr)
        return FALSE;
    // A target serves one window at a time. The old registration goes first, so a failure further
    // down leaves the target unregistered.
    if (m_hWndRegistered != nullptr)
        Revoke();
    // Wine accepts RegisterDragDrop on threads where Windows would refuse it,
    // so the initialisation's own answer decides.
    if (!FwOleInitThread())
        return FALSE;
    // A local static is initialised once per process, even with several threads registering, so
    // later registrations keep any values the program has set.
    static const bool settingsRead = [] {
        nScrollInset = static_cast<int>(::GetProfileIntW(L"windows", L"DragScrollInset", DD_DEFSCROLLINSET));
        nScrollDelay = ::GetProfileIntW(L"windows", L"DragScrollDelay", DD_DEFSCROLLDELAY);
        nScrollInterval = ::GetProfileIntW(L"windows", L"DragScrollInterval", DD_DEFSCROLLINTERVAL);
        return true;
    }();
    (void)settingsRead;
    if (FAILED(::RegisterDragDrop(wnd->m_hWnd, m_adapter)))
        return FALSE;
    // Recorded only after success, so Revoke does nothing after a failed registration.
    m_pWnd = wnd;
    m_hWndRegistered = wnd->m_hWnd;
    wnd->m_pDropTarget = this;
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (m_hWndRegistered == nullptr)
        return;
    ::RevokeDragDrop(m_hWndRegistered);
    // The window may point to another target by now; only a link to this one is cleared.
    if (m_pWnd != nullptr && m_pWnd->m_pDropTarget == this)
        m_pWnd->m_pDropTarget = nullptr;
    m_hWndRegistered = nullptr;
    m_pWnd = nullptr;
}

// The default virtuals refuse everything: a plain target shows no drop effect and OnDrop takes
// nothing until a derived class overrides them.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint)
{
    return FALSE;
}

DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint)
{
    return static_cast<DROPEFFECT>(-1);
}

DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint)
{
    // No scroll bit, so DragOver goes on to OnDragOver.
    return DROPEFFECT_NONE;
}
