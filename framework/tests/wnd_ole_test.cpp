// OLE drag and drop: lazy per-thread initialisation, revocation with the
// window, the drop target's adapter driven directly with its drag-scroll
// state, the data source read by the system, and a real drag started by
// posted mouse messages.
#include "framework/tests/wnd_probe.h"
#include "tests/support/folders.h"

#include <shlobj.h>

#include <cstring>

using wndtest::EventLog;

namespace {

// A data object offering one Unicode text.
class TextData : public IDataObject {
public:
    // The pointer is kept, not the characters, so the text must outlive the object. The tests pass
    // string literals.
    explicit TextData(const wchar_t* text) : m_text(text) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        // Any other interface gets a null pointer and E_NOINTERFACE. A successful query counts as
        // a reference the caller has to release.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Both methods change the count and nothing else. The object lives on the test's stack, so
    // reaching zero must not delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refs); }

    // Hands out a newly allocated block on each call, so a reader may free its medium without
    // touching m_text or another reader's copy.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        // Counts the terminator too: L"dropped text" has 12 characters, so 13 * 2 = 26 bytes are
        // copied.
        const size_t bytes = (wcslen(m_text) + 1) * sizeof(wchar_t);
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(::GlobalLock(memory), m_text, bytes);
        ::GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With no release object set, ReleaseStgMedium frees the global block itself, so ownership
        // passes to the caller.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        // tymed is a bit mask, so a caller that accepts several media still matches as long as
        // TYMED_HGLOBAL is among them.
        return format->cfFormat == CF_UNICODETEXT && (format->tymed & TYMED_HGLOBAL) != 0 ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    // The formats can't be enumerated, so a target has to ask for CF_UNICODETEXT by name, as
    // ProbeTarget does.
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    // Starts at 1 for the test's own hold on the object. A test expects 1 again at the end, which
    // shows that AddRef and Release calls balanced.
    long m_refs = 1;

private:
    const wchar_t* m_text;
};

// Logs the virtual calls in the order they arrive and keeps what was seen in them, so a test can
// compare the whole sequence. It answers copy while dragging, and dropAnswer decides whether the
// drop is accepted.
class ProbeTarget : public COleDropTarget {
public:
    EventLog log;
    BOOL dropAnswer = TRUE;
    BOOL availableOnEnter = FALSE;
    CString dropped;
    CPoint enterPoint;

    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint point) override
    {
        log.Add("enter");
        enterPoint = point;
        availableOnEnter = data->IsDataAvailable(CF_UNICODETEXT);
        return DROPEFFECT_COPY;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override
    {
        log.Add("over");
        return DROPEFFECT_COPY;
    }
    void OnDragLeave(CWnd*) override { log.Add("leave"); }
    DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT list, CPoint point) override
    {
        log.Add("dropex");
        // Passes on to the base, whose default handling leads to OnDrop. That is why "dropex" is
        // followed by "drop copy" in the expected logs.
        return COleDropTarget::OnDropEx(wnd, data, dropDefault, list, point);
    }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint) override
    {
        // The event is logged before the answer is given, so a refused drop shows up as "drop
        // copy" as well.
        log.Add(effect == DROPEFFECT_COPY ? "drop copy" : "drop other");
        if (HGLOBAL copy = data->GetGlobalData(CF_UNICODETEXT)) {
            // The assignment copies the characters while the block is locked. After that the block
            // can be unlocked and freed.
            dropped = static_cast<const wchar_t*>(::GlobalLock(copy));
            ::GlobalUnlock(copy);
            ::GlobalFree(copy);  // the copy is ours
        }
        return dropAnswer;
    }
};

// Calls the IDropTarget methods directly, in the order the system would use during a drag, so
// neither a real drag nor the mouse is involved.
TEST(DropTargetTest, AdapterCallsTheVirtualsInOrderAndHonoursTheDropAnswer)
{
    CWnd wnd;
    ASSERT_TRUE(wndtest::CreateTopLevel(wnd, L"drop target"));
    ProbeTarget target;
    ASSERT_TRUE(target.Register(&wnd));
    EXPECT_EQ(&target, wnd.m_pDropTarget);
    IDropTarget* sink = target.GetInterface();

    CPoint origin(10, 20);
    // IDropTarget takes screen coordinates while the virtuals get client ones. Client (10, 20) is
    // converted here and must arrive in OnDragEnter as (10, 20) again.
    wnd.ClientToScreen(&origin);
    const POINTL at{origin.x, origin.y};
    TextData data(L"dropped text");
    // The effect goes in as the set of allowed effects and comes back as the target's single
    // answer. It is therefore refilled before the next call, or that call would see the narrowed
    // value.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(S_OK, sink->DragEnter(&data, MK_LBUTTON, at, &effect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
    EXPECT_TRUE(target.availableOnEnter);
    EXPECT_EQ(CPoint(10, 20), target.enterPoint);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(S_OK, sink->DragOver(MK_LBUTTON, at, &effect));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(S_OK, sink->Drop(&data, 0, at, &effect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
    EXPECT_EQ((std::vector<std::string>{"enter", "over", "dropex", "drop copy"}), target.log.Events());
    EXPECT_STREQ(L"dropped text", target.dropped);

    // A refused drop gives no effect; leaving calls OnDragLeave.
    target.log.Clear();
    target.dropAnswer = FALSE;
    effect = DROPEFFECT_COPY;
    sink->DragEnter(&data, MK_LBUTTON, at, &effect);
    effect = DROPEFFECT_COPY;
    sink->Drop(&data, 0, at, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    effect = DROPEFFECT_COPY;
    sink->DragEnter(&data, MK_LBUTTON, at, &effect);
    sink->DragLeave();
    // This round makes no DragOver call, so "over" is missing. The second entry ends in "leave"
    // without a drop.
    EXPECT_EQ((std::vector<std::string>{"enter", "dropex", "drop copy", "enter", "leave"}), target.log.Events());
    EXPECT_EQ(1, data.m_refs);  // every reference taken was given back
    wnd.DestroyWindow();
}

// Carries the choice of apartment into the worker thread and the results back out. The test checks
// them after RunOnThread returns.
struct OleRun {
    bool multithreaded;
    long callsBefore = 0, callsAfterTwo = 0;
    BOOL first = FALSE, second = FALSE, again = FALSE;
    bool revokedWithWindow = false;
};

// Runs on a thread of its own because COM's apartment and OLE's initialisation belong to a thread.
// The test's own thread may already have both.
void RegisterOnThread(void* raw)
{
    auto* run = static_cast<OleRun*>(raw);
    ::CoInitializeEx(nullptr, run->multithreaded ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED);
    {
        // These objects sit in an inner block so that the windows and targets are gone before
        // CoUninitialize runs.
        CWnd one, two, three;
        wndtest::CreateTopLevel(one, L"ole one");
        wndtest::CreateTopLevel(two, L"ole two");
        COleDropTarget targetOne, targetTwo;
        // The tests use just the difference between the two readings, so calls made earlier do not
        // matter.
        run->callsBefore = FwOleInitializeCalls();
        run->first = targetOne.Register(&one);
        run->second = targetTwo.Register(&two);
        run->callsAfterTwo = FwOleInitializeCalls();
        one.DestroyWindow();
        // Both ends of the link have to be cleared: the target's window and the window's pointer
        // to the target.
        run->revokedWithWindow = targetOne.GetRegisteredWindow() == nullptr && one.m_pDropTarget == nullptr;
        wndtest::CreateTopLevel(three, L"ole three");
        // Registers the same target again on another window, which works only if destroying the
        // first window left no registration behind.
        run->again = targetOne.Register(&three);
        three.DestroyWindow();
        two.DestroyWindow();
    }
    ::CoUninitialize();
}

TEST(DropTargetTest, RegistrationInitialisesOleOncePerThreadAndRevokesWithTheWindow)
{
    // False selects a single-threaded apartment, which OleInitialize requires.
    OleRun run{false};
    ASSERT_TRUE(wndtest::RunOnThread(&RegisterOnThread, &run));
    EXPECT_TRUE(run.first);
    EXPECT_TRUE(run.second);
    // Two registrations add one call: a count of 3 before them must be 4 after.
    EXPECT_EQ(run.callsBefore + 1, run.callsAfterTwo);
    EXPECT_TRUE(run.revokedWithWindow);
    EXPECT_TRUE(run.again);
}

TEST(DropTargetTest, RegistrationFailsQuietlyWhereOleCannotStart)
{
    testsupport::LogCapture logs;
    // True puts the thread in the multithreaded apartment first. OleInitialize then fails, because
    // a thread cannot change its concurrency model once it is set.
    OleRun run{true};
    ASSERT_TRUE(wndtest::RunOnThread(&RegisterOnThread, &run));
    EXPECT_FALSE(run.first);
    EXPECT_FALSE(run.second);
    EXPECT_EQ(run.callsBefore + 1, run.callsAfterTwo);  // tried once, not again
    // The thread tries to register three times, yet the failure is logged once, since the first
    // attempt's result is remembered.
    EXPECT_EQ(1u, logs.Count(L"OleInitialize failed"));
}

// Scrolls while the pointer is within the system's inset of the edge, as
// derived targets do with the base's state.
class ScrollingTarget : public ProbeTarget {
public:
    bool dataDuringScroll = false;
    // Asked on each DragOver before OnDragOver. An answer with DROPEFFECT_SCROLL stands in for
    // OnDragOver's, while DROPEFFECT_NONE lets the call go on to it.
    DROPEFFECT OnDragScroll(CWnd* wnd, DWORD, CPoint point) override
    {
        log.Add("scroll");
        // The base holds the data object for the length of the drag, so an override can look at
        // the data though it isn't passed in.
        dataDuringScroll = m_lpDataObject != nullptr && m_lpDataObject->IsDataAvailable(CF_UNICODETEXT);
        CRect inner;
        wnd->GetClientRect(&inner);
        // Leaves the part where no scrolling happens. With an inset of 11, a client width of 200
        // shrinks to 11..189, and PtInRect accepts x from 11 to 188.
        inner.DeflateRect(nScrollInset, nScrollInset);
        if (inner.PtInRect(point)) {
            // 0xFFFF marks that no scrolling is going on, the same value the test expects after
            // entry and after leaving.
            m_nTimerID = 0xFFFF;
            return DROPEFFECT_NONE;
        }
        // The first step into the edge band switches from the starting delay to the repeat
        // interval. Later steps find SB_LINEDOWN here and leave the delay alone.
        if (m_nTimerID == 0xFFFF)
            m_nScrollDelay = nScrollInterval;
        m_nTimerID = SB_LINEDOWN;
        return DROPEFFECT_SCROLL | DROPEFFECT_COPY;
    }
};

TEST(DropTargetTest, DragScrollStateLivesFromEntryToLeave)
{
    CWnd wnd;
    ASSERT_TRUE(wndtest::CreateTopLevel(wnd, L"drag scroll"));
    ScrollingTarget target;
    ASSERT_TRUE(target.Register(&wnd));
    EXPECT_GT(COleDropTarget::nScrollInset, 0);
    EXPECT_GT(COleDropTarget::nScrollInterval, 0u);
    IDropTarget* sink = target.GetInterface();
    CRect client;
    wnd.GetClientRect(&client);
    // A client rectangle's right edge is exclusive, so right - 2 is still inside the window, but
    // within the scroll band for any inset of two or more.
    CPoint centre = client.CenterPoint(), edge(client.right - 2, client.CenterPoint().y);
    wnd.ClientToScreen(&centre);
    wnd.ClientToScreen(&edge);
    TextData data(L"scrolled");

    EXPECT_EQ(nullptr, target.m_lpDataObject);
    DWORD effect = DROPEFFECT_COPY;
    sink->DragEnter(&data, MK_LBUTTON, POINTL{centre.x, centre.y}, &effect);
    EXPECT_NE(nullptr, target.m_lpDataObject);
    EXPECT_EQ(0xFFFFu, target.m_nTimerID);
    effect = DROPEFFECT_COPY;
    sink->DragOver(MK_LBUTTON, POINTL{edge.x, edge.y}, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_SCROLL | DROPEFFECT_COPY), effect);
    EXPECT_TRUE(target.dataDuringScroll);
    EXPECT_EQ(static_cast<UINT>(SB_LINEDOWN), target.m_nTimerID);
    // OnDragScroll changed the delay because the timer still held 0xFFFF from the entry.
    EXPECT_EQ(COleDropTarget::nScrollInterval, target.m_nScrollDelay);
    effect = DROPEFFECT_COPY;
    sink->DragOver(MK_LBUTTON, POINTL{centre.x, centre.y}, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);  // OnDragOver's answer again
    sink->DragOver(MK_LBUTTON, POINTL{edge.x, edge.y}, &effect);
    sink->DragLeave();
    // Entry logs no "scroll". The edge gives "scroll" alone, the centre "scroll" then "over", and
    // the edge "scroll" alone again.
    EXPECT_EQ((std::vector<std::string>{"enter", "scroll", "scroll", "over", "scroll", "leave"}), target.log.Events());
    EXPECT_EQ(nullptr, target.m_lpDataObject);
    EXPECT_EQ(0xFFFFu, target.m_nTimerID);

    // The next drag starts afresh, with the system's delay.
    target.m_nScrollDelay = 1;
    sink->DragEnter(&data, MK_LBUTTON, POINTL{centre.x, centre.y}, &effect);
    EXPECT_EQ(0xFFFFu, target.m_nTimerID);
    // The value 1 was planted before entry, and the drag before it had left the repeat interval,
    // so this shows that entry itself sets the delay.
    EXPECT_EQ(COleDropTarget::nScrollDelay, target.m_nScrollDelay);
    sink->DragLeave();
    EXPECT_EQ(1, data.m_refs);
    wnd.DestroyWindow();
}

// ---------------------------------------------------------------------------
// Data source

HGLOBAL GlobalText(const wchar_t* text)
{
    // The block includes the terminator. The caller owns it until it hands it to a data source or
    // frees it.
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(::GlobalLock(memory), text, bytes);
    ::GlobalUnlock(memory);
    return memory;
}

CString TextOf(HGLOBAL memory)
{
    // Copies the text and leaves the block with its owner, who still has to release it.
    CString text(static_cast<const wchar_t*>(::GlobalLock(memory)));
    ::GlobalUnlock(memory);
    return text;
}

FORMATETC Format(CLIPFORMAT format, DWORD tymed = TYMED_HGLOBAL)
{
    // The index of -1 asks for the whole content, and the null device pointer means no particular
    // target device.
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed};
}

// Stands for a medium's owner: counts how often the medium is released.
class ReleaseCounter : public IUnknown {
public:
    int releases = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count returned is fixed, as the object lives on the stack and is not destroyed through
    // Release. What matters to the test is the releases counter.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ++releases;
        return 1;
    }
};

TEST(DataSourceTest, CachedMediaAreOwnedCopiedOutAndListedInOrder)
{
    const CLIPFORMAT custom = static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"Movalto framework test"));
    ReleaseCounter owner;
    // This block goes into a medium that names an owner. Releasing such a medium calls the owner's
    // Release and leaves the memory alone, so the test frees it itself at the end.
    const HGLOBAL ownersMemory = GlobalText(L"owned elsewhere");
    HGLOBAL first = nullptr, second = nullptr;
    {
        COleDataSource source;
        first = GlobalText(L"first");
        source.CacheGlobalData(CF_UNICODETEXT, first);
        STGMEDIUM counted{};
        counted.tymed = TYMED_HGLOBAL;
        counted.hGlobal = ownersMemory;
        counted.pUnkForRelease = &owner;
        // The source takes over the medium along with the duty to release it, so the test must not
        // release counted itself.
        source.CacheData(custom, &counted);
        source.CacheGlobalData(CF_TEXT, GlobalText(L"ansi"));
        IDataObject* data = source.GetInterface();

        IEnumFORMATETC* formats = nullptr;
        ASSERT_EQ(S_OK, data->EnumFormatEtc(DATADIR_GET, &formats));
        FORMATETC listed[4] = {};
        ULONG fetched = 0;
        // Four entries are asked for and three exist, so Next fills three and answers S_FALSE, the
        // enumerator's sign that it ran short.
        EXPECT_EQ(S_FALSE, formats->Next(4, listed, &fetched));
        ASSERT_EQ(3u, fetched);
        EXPECT_EQ(CF_UNICODETEXT, listed[0].cfFormat);
        EXPECT_EQ(custom, listed[1].cfFormat);
        EXPECT_EQ(CF_TEXT, listed[2].cfFormat);
        formats->Release();

        FORMATETC unicode = Format(CF_UNICODETEXT), bitmap = Format(CF_BITMAP, TYMED_GDI);
        // Same format, but a medium the source doesn't hold. The two refusals differ: an unknown
        // format gives DV_E_FORMATETC, a known one on the wrong medium DV_E_TYMED.
        FORMATETC asStream = Format(CF_UNICODETEXT, TYMED_ISTREAM);
        EXPECT_EQ(S_OK, data->QueryGetData(&unicode));
        EXPECT_EQ(DV_E_FORMATETC, data->QueryGetData(&bitmap));
        EXPECT_EQ(DV_E_TYMED, data->QueryGetData(&asStream));

        // Each reader gets a copy of its own.
        STGMEDIUM one{}, two{};
        ASSERT_EQ(S_OK, data->GetData(&unicode, &one));
        ASSERT_EQ(S_OK, data->GetData(&unicode, &two));
        // Both copies are still held here, so different handles really mean different blocks and
        // not one that was freed and reused.
        EXPECT_NE(one.hGlobal, two.hGlobal);
        EXPECT_NE(first, one.hGlobal);
        EXPECT_STREQ(L"first", TextOf(one.hGlobal));
        ::ReleaseStgMedium(&one);
        ::ReleaseStgMedium(&two);

        // Caching a format again frees the earlier data at once.
        EXPECT_NE(0u, ::GlobalSize(first));
        // Allocated while the first block is still alive, so it can't be given the same handle,
        // which would spoil the check on the first one below.
        second = GlobalText(L"second");
        source.CacheGlobalData(CF_UNICODETEXT, second);
        // GlobalSize returns 0 for a handle that is no longer valid, which is how these tests
        // detect that a block was freed.
        EXPECT_EQ(0u, ::GlobalSize(first));
        ASSERT_EQ(S_OK, data->GetData(&unicode, &one));
        EXPECT_STREQ(L"second", TextOf(one.hGlobal));
        ::ReleaseStgMedium(&one);

        EXPECT_EQ(0, owner.releases);
        source.Empty();
        // Emptying the source releases the owned medium through its owner, exactly once, and frees
        // the plain block directly.
        EXPECT_EQ(1, owner.releases);
        EXPECT_EQ(0u, ::GlobalSize(second));
        EXPECT_EQ(DV_E_FORMATETC, data->QueryGetData(&unicode));
        source.CacheGlobalData(CF_UNICODETEXT, GlobalText(L"kept until the end"));
    }
    EXPECT_EQ(1, owner.releases);  // the destructor released only what was left
    ::GlobalFree(ownersMemory);
}

// A folder of files whose names leave the ANSI code page.
class TempFiles {
public:
    TempFiles()
    {
        wchar_t temp[MAX_PATH] = L"";
        ::GetTempPathW(MAX_PATH, temp);
        CString folder;
        // The process ID in the name keeps test runs that overlap from sharing a folder.
        folder.Format(L"%sfw-drag-%lu", temp, ::GetCurrentProcessId());
        m_folder = folder;
        ::CreateDirectoryW(m_folder, nullptr);
        // The second name mixes accented and Japanese letters, so a path converted to a single
        // ANSI code page on the way would be likely to come back changed.
        for (const wchar_t* name : {L"plain.txt", L"\u00e9t\u00e9 \u65e5\u672c.txt"}) {
            CString path = m_folder + L"\\" + name;
            const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ::CloseHandle(file);
            paths.push_back(path);
        }
    }
    ~TempFiles() { testsupport::DeleteTree(static_cast<LPCWSTR>(m_folder)); }
    std::vector<CString> paths;

private:
    CString m_folder;
};

// Builds a CF_HDROP block: the header, then the paths one after another, each with its terminator,
// then one more null that ends the list. Paths of 5 and 3 characters need (6 + 4 + 1) * 2 = 22
// bytes after the header.
HGLOBAL DropFilesOf(const std::vector<CString>& paths)
{
    size_t bytes = sizeof(DROPFILES) + sizeof(wchar_t);
    for (const CString& path : paths)
        bytes += (path.GetLength() + 1) * sizeof(wchar_t);
    // The closing null is not written anywhere below; it comes from the zeroed allocation.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    // The offset from the start of the block to the first name, which here follows the header
    // directly.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(drop + 1);
    for (const CString& path : paths) {
        std::memcpy(names, static_cast<LPCWSTR>(path), (path.GetLength() + 1) * sizeof(wchar_t));
        names += path.GetLength() + 1;
    }
    ::GlobalUnlock(memory);
    return memory;
}

// A shell item list: the desktop as the parent, each file's absolute ID list
// as a child.
HGLOBAL IdListArrayOf(const std::vector<CString>& paths)
{
    std::vector<PIDLIST_ABSOLUTE> items;
    for (const CString& path : paths) {
        PIDLIST_ABSOLUTE item = nullptr;
        // A path the shell can't parse is left out. The item count then falls short, and the
        // test's check on cidl notices it.
        if (SUCCEEDED(::SHParseDisplayName(path, nullptr, &item, 0, nullptr)))
            items.push_back(item);
    }
    const UINT count = static_cast<UINT>(items.size());
    // The header is the count plus count + 1 offsets, one for the parent and one per child. For
    // two files that is 4 * 4 = 16 bytes, so the parent's list starts at 16 and the first child at
    // 18.
    size_t bytes = sizeof(UINT) * (count + 2) + sizeof(USHORT);
    for (PIDLIST_ABSOLUTE item : items)
        bytes += ::ILGetSize(item);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* base = static_cast<BYTE*>(::GlobalLock(memory));
    auto* ida = reinterpret_cast<CIDA*>(base);
    ida->cidl = count;
    UINT offset = sizeof(UINT) * (count + 2);
    ida->aoffset[0] = offset;  // the desktop's empty list
    // An empty ID list is just its two-byte zero terminator, already there because the block was
    // zeroed.
    offset += sizeof(USHORT);
    for (UINT i = 0; i < count; ++i) {
        ida->aoffset[i + 1] = offset;
        // ILGetSize includes the list's terminator, so the lists can be packed end to end.
        std::memcpy(base + offset, items[i], ::ILGetSize(items[i]));
        offset += ::ILGetSize(items[i]);
        ::ILFree(items[i]);
    }
    ::GlobalUnlock(memory);
    return memory;
}

TEST(DataSourceTest, PlatformReadsTheFilesAndItemsCachedInIt)
{
    ASSERT_TRUE(FwOleInitThread());
    TempFiles files;
    const CLIPFORMAT idList = static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(CFSTR_SHELLIDLIST));
    // The raw handles are kept after the source takes the blocks over, so that the test can later
    // ask whether they are still valid.
    HGLOBAL drop = DropFilesOf(files.paths), items = IdListArrayOf(files.paths);
    {
        COleDataSource source;
        source.CacheGlobalData(CF_HDROP, drop);
        source.CacheGlobalData(idList, items);
        IDataObject* data = source.GetInterface();

        FORMATETC dropFormat = Format(CF_HDROP);
        STGMEDIUM medium{};
        ASSERT_EQ(S_OK, data->GetData(&dropFormat, &medium));
        const auto hdrop = static_cast<HDROP>(medium.hGlobal);
        // The index 0xFFFFFFFF makes DragQueryFile return the number of files instead of a name.
        ASSERT_EQ(files.paths.size(), ::DragQueryFileW(hdrop, 0xFFFFFFFF, nullptr, 0));
        for (UINT i = 0; i < files.paths.size(); ++i) {
            wchar_t path[MAX_PATH] = L"";
            ::DragQueryFileW(hdrop, i, path, MAX_PATH);
            EXPECT_STREQ(files.paths[i], path) << "file " << i;
        }
        ::ReleaseStgMedium(&medium);

        FORMATETC itemFormat = Format(idList);
        ASSERT_EQ(S_OK, data->GetData(&itemFormat, &medium));
        const auto* base = static_cast<const BYTE*>(::GlobalLock(medium.hGlobal));
        const auto* ida = reinterpret_cast<const CIDA*>(base);
        ASSERT_EQ(files.paths.size(), ida->cidl);
        const auto parent = reinterpret_cast<PCIDLIST_ABSOLUTE>(base + ida->aoffset[0]);
        for (UINT i = 0; i < ida->cidl; ++i) {
            // Joins parent and child as a shell reader would. The parent is empty, so the result
            // equals the child's absolute list; it is a new allocation, freed below.
            PIDLIST_ABSOLUTE item =
                ::ILCombine(parent, reinterpret_cast<PCUIDLIST_RELATIVE>(base + ida->aoffset[i + 1]));
            wchar_t path[MAX_PATH] = L"";
            EXPECT_TRUE(::SHGetPathFromIDListW(item, path));
            EXPECT_STREQ(files.paths[i], path) << "item " << i;
            ::ILFree(item);
        }
        ::GlobalUnlock(medium.hGlobal);
        ::ReleaseStgMedium(&medium);
        // Releasing the reader's medium must leave the source's own block alive.
        EXPECT_NE(0u, ::GlobalSize(drop));
    }
    // The source freed what it was given.
    EXPECT_EQ(0u, ::GlobalSize(drop));
    EXPECT_EQ(0u, ::GlobalSize(items));
}

// ---------------------------------------------------------------------------
// Drag start and drop

class CountingDropSource : public COleDropSource {
public:
    // Stays at 0 unless the system's drag loop has started, since that loop is what calls
    // QueryContinueDrag.
    int queries = 0;
    SCODE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override
    {
        // Bounded: a drag that does not end by itself is cancelled.
        if (++queries > 400)
            return DRAGDROP_S_CANCEL;
        return COleDropSource::QueryContinueDrag(escapePressed, keyState);
    }
};

// The mouse messages are posted before DoDragDrop is called, because the call waits for them
// itself and returns only when the gesture is over.
TEST(DragSourceTest, DragBeginsOnlyOutsideTheStartRectangleAndAnswersTheDropEffect)
{
    CWnd host;
    ASSERT_TRUE(wndtest::CreateTopLevel(host, L"drag source", 320, 240));
    testsupport::ActivateForTest(host.m_hWnd);
    ProbeTarget target;
    ASSERT_TRUE(target.Register(&host));
    COleDataSource source;
    source.CacheGlobalData(CF_UNICODETEXT, GlobalText(L"dragged text"));
    CountingDropSource drops;
    drops.m_nDragDelay = 20000;  // only the pointer starts these drags

    CRect client;
    host.GetClientRect(&client);
    const CPoint centre = client.CenterPoint();
    CPoint screen = centre;
    host.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);  // the drop lands under the real pointer
    // Given in screen coordinates, while the posted messages carry client ones. It reaches 10
    // pixels each way and leaves out its right edge, so centre.x + 9 is still inside and centre.x
    // + 30 is outside.
    const CRect start(screen.x - 10, screen.y - 10, screen.x + 10, screen.y + 10);

    // A button released inside the rectangle: no drag at all.
    host.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(centre.x + 3, centre.y + 3));
    host.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(centre.x + 3, centre.y + 3));
    EXPECT_EQ(static_cast<DROPEFFECT>(DROPEFFECT_NONE), source.DoDragDrop(DROPEFFECT_COPY, &start, &drops));
    EXPECT_FALSE(drops.m_bDragStarted);
    // No query means that the button's release ended the wait before the system's drag loop began.
    EXPECT_EQ(0, drops.queries);
    EXPECT_TRUE(target.log.Events().empty());

    // Leaving it begins the drag; the target under the pointer takes the drop.
    host.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(centre.x + 9, centre.y));
    // No button-up is posted this time. Once the drag loop runs, it ends when QueryContinueDrag
    // tells it to drop or cancel.
    host.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(centre.x + 30, centre.y));
    // Move is allowed too, but ProbeTarget answers copy, and the target's answer is what comes
    // back.
    EXPECT_EQ(static_cast<DROPEFFECT>(DROPEFFECT_COPY),
              source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, &start, &drops));
    EXPECT_TRUE(drops.m_bDragStarted);
    EXPECT_GT(drops.queries, 0);
    // Checks just that entry came first and a drop followed, as the number of "over" events
    // depends on how long the real drag loop runs.
    EXPECT_EQ(0, target.log.IndexOf("enter"));
    EXPECT_NE(-1, target.log.IndexOf("drop copy"));
    EXPECT_STREQ(L"dragged text", target.dropped);
    host.DestroyWindow();
}
}  // namespace
