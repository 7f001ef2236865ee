// OLE drag and drop: lazy per-thread initialisation, revocation with the
// window, and the drop target's adapter driven directly (never a real drag).
#include "framework/tests/wnd_probe.h"

#include <cstring>

using wndtest::EventLog;

namespace {

// A data object offering one Unicode text.
class TextData : public IDataObject {
public:
    explicit TextData(const wchar_t* text) : m_text(text) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refs); }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        const size_t bytes = (wcslen(m_text) + 1) * sizeof(wchar_t);
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(::GlobalLock(memory), m_text, bytes);
        ::GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return format->cfFormat == CF_UNICODETEXT && (format->tymed & TYMED_HGLOBAL) != 0 ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    long m_refs = 1;

private:
    const wchar_t* m_text;
};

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
        return COleDropTarget::OnDropEx(wnd, data, dropDefault, list, point);
    }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint) override
    {
        log.Add(effect == DROPEFFECT_COPY ? "drop copy" : "drop other");
        if (HGLOBAL copy = data->GetGlobalData(CF_UNICODETEXT)) {
            dropped = static_cast<const wchar_t*>(::GlobalLock(copy));
            ::GlobalUnlock(copy);
            ::GlobalFree(copy);    // the copy is ours
        }
        return dropAnswer;
    }
};

TEST(DropTargetTest, AdapterCallsTheVirtualsInOrderAndHonoursTheDropAnswer)
{
    CWnd wnd;
    ASSERT_TRUE(wndtest::CreateTopLevel(wnd, L"drop target"));
    ProbeTarget target;
    ASSERT_TRUE(target.Register(&wnd));
    EXPECT_EQ(&target, wnd.m_pDropTarget);
    IDropTarget* sink = target.GetInterface();

    CPoint origin(10, 20);
    wnd.ClientToScreen(&origin);
    const POINTL at{origin.x, origin.y};
    TextData data(L"dropped text");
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
    EXPECT_EQ((std::vector<std::string>{"enter", "dropex", "drop copy", "enter", "leave"}), target.log.Events());
    EXPECT_EQ(1, data.m_refs);    // every reference taken was given back
    wnd.DestroyWindow();
}

struct OleRun {
    bool multithreaded;
    long callsBefore = 0, callsAfterTwo = 0;
    BOOL first = FALSE, second = FALSE, again = FALSE;
    bool revokedWithWindow = false;
};

void RegisterOnThread(void* raw)
{
    auto* run = static_cast<OleRun*>(raw);
    ::CoInitializeEx(nullptr, run->multithreaded ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED);
    {
        CWnd one, two, three;
        wndtest::CreateTopLevel(one, L"ole one");
        wndtest::CreateTopLevel(two, L"ole two");
        COleDropTarget targetOne, targetTwo;
        run->callsBefore = FwOleInitializeCalls();
        run->first = targetOne.Register(&one);
        run->second = targetTwo.Register(&two);
        run->callsAfterTwo = FwOleInitializeCalls();
        one.DestroyWindow();
        run->revokedWithWindow = targetOne.GetRegisteredWindow() == nullptr && one.m_pDropTarget == nullptr;
        wndtest::CreateTopLevel(three, L"ole three");
        run->again = targetOne.Register(&three);
        three.DestroyWindow();
        two.DestroyWindow();
    }
    ::CoUninitialize();
}

TEST(DropTargetTest, RegistrationInitialisesOleOncePerThreadAndRevokesWithTheWindow)
{
    OleRun run{false};
    ASSERT_TRUE(wndtest::RunOnThread(&RegisterOnThread, &run));
    EXPECT_TRUE(run.first);
    EXPECT_TRUE(run.second);
    EXPECT_EQ(run.callsBefore + 1, run.callsAfterTwo);
    EXPECT_TRUE(run.revokedWithWindow);
    EXPECT_TRUE(run.again);
}

TEST(DropTargetTest, RegistrationFailsQuietlyWhereOleCannotStart)
{
    testsupport::LogCapture logs;
    OleRun run{true};
    ASSERT_TRUE(wndtest::RunOnThread(&RegisterOnThread, &run));
    EXPECT_FALSE(run.first);
    EXPECT_FALSE(run.second);
    EXPECT_EQ(run.callsBefore + 1, run.callsAfterTwo);    // tried once, not again
    EXPECT_EQ(1u, logs.Count(L"OleInitialize failed"));
}

TEST(DropTargetTest, DataSourceCanBeHeld)
{
    COleDataSource source;
    source.Empty();
    EXPECT_TRUE(source.IsKindOf(RUNTIME_CLASS(COleDataSource)));
}

}  // namespace
