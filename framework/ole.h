// OLE drag and drop: lazy per-thread initialisation, a drop target that turns
// IDropTarget calls into virtuals, and a data object reader.
//
// The application itself only calls CoInitialize. Registering a drop target
// (or starting a drag) initialises OLE for that thread once; a thread where it
// cannot start (one initialised multithreaded) makes registration fail quietly.
#pragma once

#include "framework/wnd.h"

#include <ole2.h>

typedef DWORD DROPEFFECT;

// OleInitialize on the calling thread, once per thread (undone at thread
// exit). TRUE when OLE is usable on this thread.
BOOL FwOleInitThread();
// How many times FwOleInitThread has called OleInitialize (for tests).
long FwOleInitializeCalls();

class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject();
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // With autoRelease the object releases the interface when it lets go.
    void Attach(IDataObject* dataObject, BOOL autoRelease = TRUE);
    IDataObject* Detach();
    void Release();
    IDataObject* GetIDataObject(BOOL addRef);

    BOOL IsDataAvailable(CLIPFORMAT format, FORMATETC* formatEtc = nullptr);
    // A global-memory copy of the data that the caller owns (GlobalFree).
    HGLOBAL GetGlobalData(CLIPFORMAT format, FORMATETC* formatEtc = nullptr);
    // The medium the source gives; the caller frees it (ReleaseStgMedium).
    BOOL GetData(CLIPFORMAT format, STGMEDIUM* medium, FORMATETC* formatEtc = nullptr);
    void BeginEnumFormats();
    BOOL GetNextFormat(FORMATETC* formatEtc);

private:
    IDataObject* m_dataObject = nullptr;
    BOOL m_bAutoRelease = FALSE;
    IEnumFORMATETC* m_enum = nullptr;
};

// Holds data offered by a drag or the clipboard. (Constructible; the data
// offering comes with the drag sources.)
class COleDataSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDataSource)
public:
    COleDataSource() = default;
    ~COleDataSource() override = default;
    void Empty() {}
};

class COleDropTarget : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropTarget)
public:
    COleDropTarget();
    ~COleDropTarget() override;

    // FALSE, quietly, when OLE cannot start on this thread or the system
    // refuses. The window revokes it when it is destroyed.
    BOOL Register(CWnd* wnd);
    void Revoke();
    CWnd* GetRegisteredWindow() const { return m_pWnd; }

    // Points are in the window's client coordinates.
    virtual DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point);
    virtual void OnDragLeave(CWnd* wnd);
    virtual BOOL OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point);
    // (DROPEFFECT)-1 (the default) means "call OnDrop".
    virtual DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropDefault,
                                DROPEFFECT dropList, CPoint point);
    virtual DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point);

    // The IDropTarget the system calls (also for tests that drive it directly).
    IDropTarget* GetInterface();

private:
    class Adapter;
    friend class Adapter;
    Adapter* m_adapter;
    CWnd* m_pWnd = nullptr;
    HWND m_hWndRegistered = nullptr;
};
