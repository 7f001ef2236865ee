// OLE drag and drop: lazy per-thread initialisation, a drop target that turns
// IDropTarget calls into virtuals, a data object reader, a data source with
// its drag loop and drop source; and the OLE date classes.
//
// The application itself only calls CoInitialize. Registering a drop target
// (or starting a drag) initialises OLE for that thread once; a thread where it
// cannot start (one initialised multithreaded) makes registration fail quietly.
#pragma once

#include "framework/wnd.h"

#include <ole2.h>

#include <vector>

typedef DWORD DROPEFFECT;

// An interface that a framework object implements and owns: references only
// count, the owner decides when it goes. Readers must not keep it longer.
template <class Interface, const IID* iid>
class FwOwnedInterface : public Interface {
public:
    virtual ~FwOwnedInterface() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, *iid)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(::InterlockedDecrement(&m_refs)); }

private:
    LONG m_refs = 0;
};

// The FORMATETC of `format`: `given` with that format, else global memory
// (or `tymed`) for the content.
FORMATETC FwMakeFormatEtc(CLIPFORMAT format, const FORMATETC* given, DWORD tymed);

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

class COleDropSource;

// The data a drag offers, as an IDataObject the system reads. Cached media
// belong to the source: Empty or the destructor releases each once. Every
// GetData hands out a copy of global memory that the reader frees; formats
// are listed in the order they were cached.
class COleDataSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDataSource)
public:
    COleDataSource();
    ~COleDataSource() override;
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // Takes ownership of `global` (also when the call fails). A format
    // cached again replaces the earlier data.
    void CacheGlobalData(CLIPFORMAT format, HGLOBAL global, LPFORMATETC formatEtc = nullptr);
    // Takes ownership of the medium (released with ReleaseStgMedium).
    void CacheData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC formatEtc = nullptr);
    void Empty();

    // A drag of this data, run as a nested loop on the calling thread: it
    // begins once the pointer leaves `startRect` (screen coordinates; NULL:
    // the system's drag distance around the pointer) or the drag delay
    // passes. Answers the effect of the drop, DROPEFFECT_NONE when the drag
    // was cancelled or never began. A NULL source uses the default one.
    DROPEFFECT DoDragDrop(DWORD effects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          LPCRECT startRect = nullptr, COleDropSource* dropSource = nullptr);

    // The IDataObject the system reads (AddRef'd for the caller when asked).
    IDataObject* GetInterface(BOOL addRef = FALSE);

private:
    class Adapter;
    friend class Adapter;
    struct Entry {
        FORMATETC format;
        STGMEDIUM medium;
    };
    const Entry* Find(const FORMATETC& format, HRESULT* why) const;
    Adapter* m_adapter;
    std::vector<Entry> m_cache;
};

// The source side of a drag: when to begin, go on, drop or cancel, and the
// cursor feedback.
class COleDropSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropSource)
public:
    COleDropSource();
    ~COleDropSource() override;
    COleDropSource(const COleDropSource&) = delete;
    COleDropSource& operator=(const COleDropSource&) = delete;

    // Escape cancels; releasing the button that drags drops; pressing the
    // other one cancels; otherwise the drag goes on.
    virtual SCODE QueryContinueDrag(BOOL escapePressed, DWORD keyState);
    // The system's cursors.
    virtual SCODE GiveFeedback(DROPEFFECT effect);
    // Holds the mouse and waits until the pointer leaves m_rectStartDrag
    // (TRUE), the drag delay passes (TRUE), or a button or Escape ends the
    // wait (FALSE). Other messages are dispatched meanwhile; WM_QUIT ends it
    // and is posted again.
    virtual BOOL OnBeginDrag(CWnd* wnd);

    IDropSource* GetInterface();

    CRect m_rectStartDrag;  // screen coordinates
    BOOL m_bDragStarted = FALSE;
    DWORD m_dwButtonDrop = MK_LBUTTON;    // the button that drags
    DWORD m_dwButtonCancel = MK_RBUTTON;  // the button that cancels
    UINT m_nDragDelay;                    // milliseconds, from the system's setting

    // The system's drag settings (the "windows" profile section).
    static UINT nDragDelay;
    static int nDragMinDist;

private:
    class Adapter;
    Adapter* m_adapter;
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
    virtual DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                                CPoint point);
    virtual DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point);

    // The IDropTarget the system calls (also for tests that drive it directly).
    IDropTarget* GetInterface();

    // Drag-scroll state that derived targets use. m_lpDataObject is the
    // drag's data, set from the drag's entry to its leave or drop.
    // m_nTimerID is 0xFFFF when not scrolling (each entry resets it), or
    // the scroll a derived OnDragScroll keeps; with the last tick and the
    // current delay it paces the scrolling.
    COleDataObject* m_lpDataObject = nullptr;
    UINT m_nTimerID = 0xFFFF;
    DWORD m_dwLastTick = 0;
    UINT m_nScrollDelay;

    // The system's drag-scroll settings: the inset of the scroll zone in
    // pixels, the delay before scrolling and the interval between steps.
    static int nScrollInset;
    static UINT nScrollDelay;
    static UINT nScrollInterval;

private:
    class Adapter;
    friend class Adapter;
    Adapter* m_adapter;
    CWnd* m_pWnd = nullptr;
    HWND m_hWndRegistered = nullptr;
};

// ---------------------------------------------------------------------------
// Dates

// The platform headers make GetCurrentTime a macro for GetTickCount; here it
// is the date class's own member.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

class COleDateTimeSpan;

// A date and time of day as an OLE date: days since 1899-12-30, the
// fraction the time (before the base day the fraction still counts
// forward from midnight). Valid from 100-01-01 to 9999-12-31; anything
// outside, or a date that does not exist, makes the object invalid. Parts
// of a date that is not valid answer -1, and its texts are empty.
//
// An invalid or null date equals only a date of the same status and is
// neither earlier nor later than any date.
class COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;  // valid: 1899-12-30 00:00:00
    COleDateTime(DATE date);
    COleDateTime(const SYSTEMTIME& time);
    // A file time is UTC; the date is the local time.
    COleDateTime(const FILETIME& time);
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    // The local date and time now.
    static COleDateTime WINAPI GetCurrentTime();

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    // 0 when the result is valid, else 1 (and the object is invalid).
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }
    BOOL GetAsSystemTime(SYSTEMTIME& time) const;

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    // 1 is Sunday, 7 Saturday.
    int GetDayOfWeek() const;
    // 1 is the first of January.
    int GetDayOfYear() const;

    // In the locale's form (VarBstrFromDate with flags such as VAR_DATEVALUEONLY).
    CString Format(DWORD flags = 0, LCID lcid = LANG_USER_DEFAULT) const;
    // Through the C runtime's wcsftime, which honours the '#' flag (%#d).
    CString Format(LPCWSTR pattern) const;
    // In the locale's form (VarDateFromStr). FALSE, and the object invalid,
    // when the text is no date.
    BOOL ParseDateTime(LPCWSTR text, DWORD flags = 0, LCID lcid = LANG_USER_DEFAULT);

    operator DATE() const { return m_dt; }
    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }
    bool operator<(const COleDateTime& other) const;
    bool operator>(const COleDateTime& other) const { return other < *this; }
    bool operator<=(const COleDateTime& other) const { return *this < other || *this == other; }
    bool operator>=(const COleDateTime& other) const { return other < *this || *this == other; }

    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }
    COleDateTimeSpan operator-(const COleDateTime& other) const;

    DATE m_dt = 0.0;
    DateTimeStatus m_status = valid;

private:
    // Year, month, day, hour, minute, second, weekday, day of year; FALSE
    // when the date is not valid.
    BOOL Split(int parts[8]) const;
    int Part(int index) const;
};

// A length of time in days (the fraction the time of day).
class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan(double days = 0.0) : m_span(days) {}
    COleDateTimeSpan(LONG days, int hours, int minutes, int seconds);

    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }
    void SetDateTimeSpan(LONG days, int hours, int minutes, int seconds);

    // Whole parts, rounded to the second; negative for a negative span.
    LONG GetDays() const;
    LONG GetHours() const;
    LONG GetMinutes() const;
    LONG GetSeconds() const;
    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24.0; }
    double GetTotalMinutes() const { return m_span * 24.0 * 60.0; }
    double GetTotalSeconds() const { return m_span * 24.0 * 60.0 * 60.0; }

    operator double() const { return m_span; }
    bool operator==(const COleDateTimeSpan& other) const;
    bool operator!=(const COleDateTimeSpan& other) const { return !(*this == other); }
    bool operator<(const COleDateTimeSpan& other) const;
    bool operator>(const COleDateTimeSpan& other) const { return other < *this; }
    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-() const;

    double m_span = 0.0;
    DateTimeSpanStatus m_status = valid;
};
