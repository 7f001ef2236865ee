/*
 * Wraps GDI objects and device contexts in C++ classes that track who must free the handle. The
 * Create and Load methods pass a new handle to Attach, and the wrapper then answers for it until
 * Detach, DeleteObject or destruction. A handle that somebody else owns, such as the pen a
 * SelectObject call replaces, comes back through FromHandle as a temporary wrapper kept in a
 * per-thread table. FwFreeThreadTemporaries empties that table, so pointers to temporaries must
 * not be kept past it. Device context methods draw through m_hDC, while many of the queries read
 * m_hAttribDC.
 */
#include "framework/gdi.h"

#include "framework/thread_slot.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <utility>

// ---------------------------------------------------------------------------
// Per-thread temporaries

namespace {

// Each entry carries its own release function because GDI objects and device contexts must let go
// of their handles in different ways before the wrapper is deleted.
struct Temporary {
    CObject* wrapper;
    void (*release)(CObject*);
};

// Counts temporaries over all threads, retired ones included, so it has to be atomic although the
// tables themselves are per thread.
std::atomic<LONG> g_liveTemporaries{0};

// One table per thread: handle values churn too fast for a process-wide table,
// and no temporary outlives the message that asked for it. The table goes at
// thread exit, for _beginthread threads too.
struct ThreadTemporaries {
    // The kind is part of the key, so a device context and a GDI object are kept apart even if
    // their handle values are equal.
    std::map<std::pair<int, HANDLE>, Temporary> live;
    std::vector<Temporary> retired;  // replaced wrappers, still owed to their callers

    ~ThreadTemporaries() { FreeAll(); }

    // Runs both on request and at thread exit. Every wrapper handed out on this thread is dead
    // afterwards, including the retired ones.
    void FreeAll()
    {
        // Take everything out first: a release must not see a half-freed table.
        std::map<std::pair<int, HANDLE>, Temporary> oldLive;
        std::vector<Temporary> oldRetired;
        oldLive.swap(live);
        oldRetired.swap(retired);
        for (auto& entry : oldLive)
            Release(entry.second);
        for (Temporary& t : oldRetired)
            Release(t);
    }

    static void Release(const Temporary& t)
    {
        // The release function deletes the wrapper but leaves the handle alone, as the handle
        // belongs to someone else.
        t.release(t.wrapper);
        g_liveTemporaries.fetch_sub(1);
    }
};

FwThreadSlot<ThreadTemporaries> g_temporaries;

}  // namespace

// Searches only the calling thread's table. A handle wrapped on another thread is not found here,
// and the caller then makes a second wrapper for this thread.
CObject* FwLookupTemporary(FwTemporaryKind kind, HANDLE handle)
{
    ThreadTemporaries& table = g_temporaries.Get();
    auto found = table.live.find(std::make_pair(static_cast<int>(kind), handle));
    return found == table.live.end() ? nullptr : found->second.wrapper;
}

void FwAddTemporary(FwTemporaryKind kind, HANDLE handle, CObject* wrapper, void (*release)(CObject*))
{
    // Each addition is matched by one subtraction in Release, whether the wrapper is still live or
    // has been retired by then.
    g_liveTemporaries.fetch_add(1);
    ThreadTemporaries& table = g_temporaries.Get();
    // Indexing creates a zeroed entry for a new key, so a null wrapper below means that nothing
    // was listed for this handle.
    Temporary& slot = table.live[std::make_pair(static_cast<int>(kind), handle)];
    // A caller may still hold the replaced wrapper, so it is parked until FreeAll rather than
    // deleted now.
    if (slot.wrapper != nullptr)
        table.retired.push_back(slot);
    slot = Temporary{wrapper, release};
}

// Affects the calling thread only. Call it when no code further up the stack still uses a pointer
// from FromHandle or SelectObject.
void FwFreeThreadTemporaries()
{
    g_temporaries.Get().FreeAll();
}

LONG FwLiveTemporaries()
{
    return g_liveTemporaries.load();
}

// ---------------------------------------------------------------------------
// Geometry

void CRect::NormalizeRect()
{
    // Swapping each axis on its own makes width and height non-negative: (10, 5, 2, 8) becomes (2,
    // 5, 10, 8).
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

// Stores the overlap in this rectangle and answers FALSE, with an empty result, when the two do
// not overlap.
BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b)
{
    return ::IntersectRect(this, a, b);
}

// Stores the smallest rectangle that holds both. An empty source rectangle is ignored rather than
// stretching the result to its position.
BOOL CRect::UnionRect(LPCRECT a, LPCRECT b)
{
    return ::UnionRect(this, a, b);
}

// ---------------------------------------------------------------------------
// GDI objects

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

static bool IsStockObject(HGDIOBJ object)
{
    // Some index in this range may have no stock object and yield null. That cannot match by
    // accident, because Attach rejects null before it asks.
    for (int i = WHITE_BRUSH; i <= DC_PEN; ++i)
        if (::GetStockObject(i) == object)
            return true;
    return false;
}

// Clearing the handle first makes the destructor's DeleteObject call return at its null check, so
// the real GDI object outlives the wrapper.
void FwReleaseTemporaryGdiObject(CObject* wrapper)
{
    CGdiObject* object = static_cast<CGdiObject*>(wrapper);
    object->m_hObject = nullptr;
    delete object;
}

// Finds or makes the temporary wrapper of class T for a handle. Handle values are reused: if a
// font's wrapper is listed and the same value now arrives as a pen, IsKindOf fails, a CPen is
// made, and FwAddTemporary retires the old wrapper.
template <class T>
T* FwTemporaryGdiObject(HGDIOBJ handle)
{
    if (handle == nullptr)
        return nullptr;
    CObject* found = FwLookupTemporary(FwTempGdiObject, handle);
    if (found != nullptr && found->IsKindOf(T::GetThisClass()))
        return static_cast<T*>(found);
    T* wrapper = new T;
    CGdiObject* base = wrapper;
    base->m_hObject = handle;
    // Marked shared so that calling DeleteObject on a temporary only drops the handle and does not
    // destroy an object that the wrapper does not own.
    base->m_shared = true;
    FwAddTemporary(FwTempGdiObject, handle, wrapper, &FwReleaseTemporaryGdiObject);
    return wrapper;
}

// Frees an object that is still owned. It should no longer be selected into a device context by
// then, since GDI does not delete a selected pen, brush, font or bitmap properly.
CGdiObject::~CGdiObject()
{
    DeleteObject();
}

// Takes over the handle, which this wrapper will free unless it is a stock object. Null is refused
// before anything changes, so a failed Create call leaves the previous object in place. Attaching
// the handle already held does not delete it.
BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (object == nullptr)
        return FALSE;
    // Re-creating into a used wrapper replaces (and frees) the old object.
    if (m_hObject != nullptr && m_hObject != object)
        DeleteObject();
    m_hObject = object;
    m_shared = IsStockObject(object);
    return TRUE;
}

// Hands the handle to the caller without freeing it. The shared mark is lost here, so whoever
// needs it must read it first, as DeleteObject does.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    m_shared = false;
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == nullptr)
        return FALSE;
    // Read before Detach, which resets the flag. A shared object is only let go, and the call
    // still reports TRUE.
    const bool shared = m_shared;
    HGDIOBJ object = Detach();
    return shared ? TRUE : ::DeleteObject(object);
}

BOOL CGdiObject::CreateStockObject(int index)
{
    HGDIOBJ object = ::GetStockObject(index);
    if (object == nullptr)
        return FALSE;
    Attach(object);
    // Set whatever Attach found, so that DeleteObject does not pass this handle to GDI.
    m_shared = true;
    return TRUE;
}

BOOL CGdiObject::UnrealizeObject()
{
    return m_hObject != nullptr && ::UnrealizeObject(m_hObject);
}

// Answers the number of bytes written, or 0 when no object is attached or GDI fails.
int CGdiObject::GetObject(int size, void* buffer) const
{
    return m_hObject != nullptr ? ::GetObjectW(m_hObject, size, buffer) : 0;
}

UINT CGdiObject::GetObjectType() const
{
    return m_hObject != nullptr ? ::GetObjectType(m_hObject) : 0;
}

// Prefers a wrapper already listed for this handle on this thread. Otherwise GDI's own type for
// the handle decides which class is created, so that IsKindOf gives a useful answer on the result.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ object)
{
    if (object == nullptr)
        return nullptr;
    if (CObject* found = FwLookupTemporary(FwTempGdiObject, object))
        return static_cast<CGdiObject*>(found);
    switch (::GetObjectType(object)) {
    case OBJ_PEN:
    // Pens made with ExtCreatePen report a type of their own but share the CPen class.
    case OBJ_EXTPEN: return FwTemporaryGdiObject<CPen>(object);
    case OBJ_BRUSH: return FwTemporaryGdiObject<CBrush>(object);
    case OBJ_FONT: return FwTemporaryGdiObject<CFont>(object);
    case OBJ_BITMAP: return FwTemporaryGdiObject<CBitmap>(object);
    case OBJ_PAL: return FwTemporaryGdiObject<CPalette>(object);
    case OBJ_REGION: return FwTemporaryGdiObject<CRgn>(object);
    // Handles of other types, or ones GDI does not recognise, get a plain CGdiObject. A later
    // request for a specific class replaces that wrapper, because its IsKindOf test fails.
    default: return FwTemporaryGdiObject<CGdiObject>(object);
    }
}

// Pens

CPen::CPen(int style, int width, COLORREF colour)
{
    // A constructor has no result to return, so failure is thrown. Code that wants to test for
    // failure can construct an empty pen and call CreatePen instead.
    if (!CreatePen(style, width, colour))
        AfxThrowResourceException();
}

CPen::CPen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles)
{
    if (!CreatePen(style, width, brush, styleCount, styles))
        AfxThrowResourceException();
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour)
{
    return Attach(::CreatePen(style, width, colour));
}

// Makes a cosmetic or geometric pen. The styles array, with styleCount entries, matters only for
// PS_USERSTYLE; otherwise pass 0 and null.
BOOL CPen::CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles)
{
    return Attach(::ExtCreatePen(static_cast<DWORD>(style), static_cast<DWORD>(width), brush,
                                 static_cast<DWORD>(styleCount), styles));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* pen)
{
    return Attach(::CreatePenIndirect(pen));
}

CPen* CPen::FromHandle(HPEN pen)
{
    return FwTemporaryGdiObject<CPen>(pen);
}

// Brushes

CBrush::CBrush(COLORREF colour)
{
    if (!CreateSolidBrush(colour))
        AfxThrowResourceException();
}

// Throws for a null bitmap too, since CreatePatternBrush answers FALSE for it.
CBrush::CBrush(CBitmap* pattern)
{
    if (!CreatePatternBrush(pattern))
        AfxThrowResourceException();
}

BOOL CBrush::CreateSolidBrush(COLORREF colour)
{
    return Attach(::CreateSolidBrush(colour));
}

BOOL CBrush::CreateHatchBrush(int index, COLORREF colour)
{
    return Attach(::CreateHatchBrush(index, colour));
}

BOOL CBrush::CreatePatternBrush(CBitmap* pattern)
{
    return pattern != nullptr && Attach(::CreatePatternBrush(*pattern));
}

BOOL CBrush::CreateDIBPatternBrushPt(const void* packedDib, UINT usage)
{
    return packedDib != nullptr && Attach(::CreateDIBPatternBrushPt(packedDib, usage));
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* brush)
{
    return Attach(::CreateBrushIndirect(brush));
}

BOOL CBrush::CreateSysColorBrush(int index)
{
    if (!Attach(::GetSysColorBrush(index)))
        return FALSE;
    // The system owns these brushes, and Attach marks only stock objects as shared. Without this
    // line DeleteObject would try to free a system brush.
    m_shared = true;
    return TRUE;
}

CBrush* CBrush::FromHandle(HBRUSH brush)
{
    return FwTemporaryGdiObject<CBrush>(brush);
}

// Fonts

BOOL CFont::CreateFontIndirect(const LOGFONTW* font)
{
    return font != nullptr && Attach(::CreateFontIndirectW(font));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCWSTR faceName)
{
    return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

// The height travels through lfHeight in tenths of a point, so 120 asks for a 12-point font. The
// face name is cut to 31 characters plus the terminator, and a null name leaves the choice of face
// to GDI.
BOOL CFont::CreatePointFont(int pointSizeTenths, LPCWSTR faceName, CDC* dc)
{
    LOGFONTW font = {};
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfHeight = pointSizeTenths;
    if (faceName != nullptr)
        lstrcpynW(font.lfFaceName, faceName, LF_FACESIZE);
    return CreatePointFontIndirect(&font, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* font, CDC* dc)
{
    if (font == nullptr)
        return FALSE;
    // lfHeight holds tenths of a point: convert to the DC's logical units,
    // negative so that GDI matches the character height.
    HDC hdc = dc != nullptr ? dc->m_hAttribDC : ::GetDC(nullptr);
    if (hdc == nullptr)
        return FALSE;
    // There are 72 points to the inch, hence 720 tenths. At 96 pixels per inch, 120 tenths give 96
    // * 120 / 720 = 16 pixels.
    POINT size = {0, ::MulDiv(::GetDeviceCaps(hdc, LOGPIXELSY), font->lfHeight, 720)};
    // DPtoLP also applies the DC's origins, so a single point would carry that offset. Converting
    // the zero point too and subtracting cancels it: with a viewport origin of 10 and no scaling,
    // 16 becomes 6 and 0 becomes -10, which still leaves 16.
    POINT origin = {0, 0};
    ::DPtoLP(hdc, &size, 1);
    ::DPtoLP(hdc, &origin, 1);
    // Only the screen DC borrowed above is given back; a DC passed in stays with the caller.
    if (dc == nullptr)
        ::ReleaseDC(nullptr, hdc);
    LOGFONTW copy = *font;
    // The absolute value is needed because some mapping modes have y growing upwards, which would
    // turn the difference negative and the final height positive.
    copy.lfHeight = -std::abs(size.y - origin.y);
    return CreateFontIndirect(&copy);
}

int CFont::GetLogFont(LOGFONTW* font) const
{
    return GetObject(sizeof(LOGFONTW), font);
}

CFont* CFont::FromHandle(HFONT font)
{
    return FwTemporaryGdiObject<CFont>(font);
}

// Bitmaps

BOOL CBitmap::LoadBitmap(UINT id)
{
    // A null module name means the executable of the process, so the bitmap must be among its
    // resources and not only in a DLL's.
    return Attach(::LoadBitmapW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)));
}

BOOL CBitmap::LoadBitmap(LPCWSTR name)
{
    return Attach(::LoadBitmapW(::GetModuleHandleW(nullptr), name));
}

// With no module given, the system's predefined bitmaps are searched, and id must be one of the
// OBM_ values.
BOOL CBitmap::LoadOEMBitmap(UINT id)
{
    return Attach(::LoadBitmapW(nullptr, MAKEINTRESOURCEW(id)));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

BOOL CBitmap::CreateBitmapIndirect(const BITMAP* bitmap)
{
    return Attach(::CreateBitmapIndirect(bitmap));
}

// The bitmap takes the colour format of dc. A new memory DC holds a monochrome bitmap, so passing
// one gives a monochrome result; pass the DC that the picture is meant for.
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return dc != nullptr && Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height));
}

int CBitmap::GetBitmap(BITMAP* bitmap) const
{
    return GetObject(sizeof(BITMAP), bitmap);
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap)
{
    return FwTemporaryGdiObject<CBitmap>(bitmap);
}

// Palettes

BOOL CPalette::CreatePalette(const LOGPALETTE* palette)
{
    return Attach(::CreatePalette(palette));
}

UINT CPalette::GetEntryCount() const
{
    // For a palette GetObject returns just the entry count, as a WORD, so a larger buffer type
    // would be wrong here.
    WORD count = 0;
    return m_hObject != nullptr && ::GetObjectW(m_hObject, sizeof count, &count) ? count : 0;
}

CPalette* CPalette::FromHandle(HPALETTE palette)
{
    return FwTemporaryGdiObject<CPalette>(palette);
}

// Regions

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2)
{
    return Attach(::CreateRectRgn(x1, y1, x2, y2));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect)
{
    return rect != nullptr && Attach(::CreateRectRgnIndirect(rect));
}

BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2)
{
    return Attach(::CreateEllipticRgn(x1, y1, x2, y2));
}

BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int widthEllipse, int heightEllipse)
{
    return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, widthEllipse, heightEllipse));
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    return points != nullptr && Attach(::CreatePolygonRgn(points, count, fillMode));
}

// GDI stores the result in an existing region, so this object must already hold one, for example
// from CreateRectRgn. b may be null for RGN_COPY, which reads only a. A missing region gives
// ERROR, the same code that GDI uses for failure.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    if (m_hObject == nullptr || a == nullptr)
        return ERROR;
    return ::CombineRgn(*this, *a, b != nullptr ? static_cast<HRGN>(*b) : nullptr, mode);
}

int CRgn::CopyRgn(const CRgn* source)
{
    return source != nullptr && m_hObject != nullptr ? ::CombineRgn(*this, *source, nullptr, RGN_COPY) : ERROR;
}

int CRgn::OffsetRgn(int dx, int dy)
{
    return m_hObject != nullptr ? ::OffsetRgn(*this, dx, dy) : ERROR;
}

// Reshapes the region in place and keeps its handle, whereas CreateRectRgn replaces the handle. It
// does nothing when no region is attached.
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2)
{
    if (m_hObject != nullptr)
        ::SetRectRgn(*this, x1, y1, x2, y2);
}

void CRgn::SetRectRgn(LPCRECT rect)
{
    if (rect != nullptr)
        SetRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CRgn::RectInRegion(LPCRECT rect) const
{
    return m_hObject != nullptr && rect != nullptr && ::RectInRegion(*this, rect);
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    return m_hObject != nullptr && ::PtInRegion(*this, x, y);
}

int CRgn::GetRgnBox(LPRECT rect) const
{
    return m_hObject != nullptr ? ::GetRgnBox(*this, rect) : ERROR;
}

CRgn* CRgn::FromHandle(HRGN region)
{
    return FwTemporaryGdiObject<CRgn>(region);
}

// ---------------------------------------------------------------------------
// Device contexts

IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

static void ReleaseTemporaryDC(CObject* wrapper)
{
    CDC* dc = static_cast<CDC*>(wrapper);
    // Without this the destructor would call DeleteDC on a handle that the wrapper only borrowed.
    dc->Detach();
    delete dc;
}

// Deletes a DC that is still attached. One obtained from GetDC or BeginPaint needs a different
// release call and must be detached before this point.
CDC::~CDC()
{
    if (m_hDC != nullptr)
        ::DeleteDC(Detach());
}

// Unlike CGdiObject::Attach, this refuses to replace a DC already held, and the caller keeps
// ownership of the handle when it fails. On success both fields refer to the same DC, so output
// and queries agree.
BOOL CDC::Attach(HDC dc)
{
    if (dc == nullptr || m_hDC != nullptr)
        return FALSE;
    m_hDC = m_hAttribDC = dc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return dc;
}

// Gives a temporary for a DC that someone else owns. The same wrapper is returned for repeated
// calls on one thread until the temporaries are freed.
CDC* CDC::FromHandle(HDC dc)
{
    if (dc == nullptr)
        return nullptr;
    if (CObject* found = FwLookupTemporary(FwTempDC, dc))
        return static_cast<CDC*>(found);
    CDC* wrapper = new CDC;
    wrapper->Attach(dc);
    FwAddTemporary(FwTempDC, dc, wrapper, &ReleaseTemporaryDC);
    return wrapper;
}

// A null dc asks for a memory DC that is compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    HDC created = ::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr);
    if (created == nullptr)
        return FALSE;
    // Attach fails when this wrapper already holds a DC. The new one then has no owner and must be
    // deleted here, or it would leak.
    if (!Attach(created)) {
        ::DeleteDC(created);
        return FALSE;
    }
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    return m_hDC != nullptr && ::DeleteDC(Detach());
}

int CDC::SaveDC()
{
    return ::SaveDC(m_hDC);
}
// A negative value counts back from the newest saved state, so -1 undoes the last SaveDC. States
// saved after the restored one are discarded.
BOOL CDC::RestoreDC(int savedDC)
{
    return ::RestoreDC(m_hDC, savedDC);
}
int CDC::GetDeviceCaps(int index) const
{
    return ::GetDeviceCaps(m_hAttribDC, index);
}

// Objects

CPen* CDC::SelectObject(CPen* pen)
{
    // This and the overloads below answer the object that was selected before, as a temporary
    // wrapper. Select it back before deleting the new one. Null means that nothing was selected.
    if (m_hDC == nullptr || pen == nullptr)
        return nullptr;
    return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen->m_hObject)));
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    if (m_hDC == nullptr || brush == nullptr)
        return nullptr;
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->m_hObject)));
}

CFont* CDC::SelectObject(CFont* font)
{
    if (m_hDC == nullptr || font == nullptr)
        return nullptr;
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->m_hObject)));
}

// GDI accepts a bitmap only in a memory DC, and only in one DC at a time, so null is the answer
// for a window's DC.
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    if (m_hDC == nullptr || bitmap == nullptr)
        return nullptr;
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->m_hObject)));
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (m_hDC == nullptr || object == nullptr || object->m_hObject == nullptr)
        return nullptr;
    // Selecting a region answers a region type, not an object.
    if (::GetObjectType(object->m_hObject) == OBJ_REGION) {
        ::SelectClipRgn(m_hDC, static_cast<HRGN>(object->m_hObject));
        // Null is the normal answer for a region and does not signal failure, unlike on the other
        // paths.
        return nullptr;
    }
    return CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject));
}

// Works on raw handles and creates no temporary wrapper for the previous object.
HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    return m_hDC != nullptr && object != nullptr ? ::SelectObject(m_hDC, object) : nullptr;
}

// A null region is meaningful here: it removes the clipping, where the overloads for other objects
// just answer null.
int CDC::SelectObject(CRgn* region)
{
    return SelectClipRgn(region);
}

CGdiObject* CDC::SelectStockObject(int index)
{
    HGDIOBJ stock = ::GetStockObject(index);
    if (m_hDC == nullptr || stock == nullptr)
        return nullptr;
    return CGdiObject::FromHandle(::SelectObject(m_hDC, stock));
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground)
{
    if (m_hDC == nullptr || palette == nullptr)
        return nullptr;
    return CPalette::FromHandle(::SelectPalette(m_hDC, *palette, forceBackground));
}

// Puts the palette chosen by SelectPalette into effect, so it has to be called after that one.
UINT CDC::RealizePalette()
{
    return ::RealizePalette(m_hDC);
}

// Colours and modes

COLORREF CDC::SetTextColor(COLORREF colour)
{
    // This setter and those below return the previous value, which lets a caller put the DC back
    // as it was.
    return ::SetTextColor(m_hDC, colour);
}
COLORREF CDC::GetTextColor() const
{
    return ::GetTextColor(m_hAttribDC);
}
COLORREF CDC::SetBkColor(COLORREF colour)
{
    return ::SetBkColor(m_hDC, colour);
}
COLORREF CDC::GetBkColor() const
{
    return ::GetBkColor(m_hAttribDC);
}
int CDC::SetBkMode(int mode)
{
    return ::SetBkMode(m_hDC, mode);
}
int CDC::GetBkMode() const
{
    return ::GetBkMode(m_hAttribDC);
}
int CDC::SetROP2(int mode)
{
    return ::SetROP2(m_hDC, mode);
}
int CDC::GetROP2() const
{
    return ::GetROP2(m_hAttribDC);
}

// Text

int CDC::DrawText(LPCWSTR text, int count, LPRECT rect, UINT format)
{
    // A count of -1 means that the text is null-terminated. With DT_CALCRECT nothing is drawn and
    // rect receives the size needed.
    return ::DrawTextW(m_hDC, text, count, rect, format);
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    return ::DrawTextW(m_hDC, text, text.GetLength(), rect, format);
}

BOOL CDC::TextOut(int x, int y, LPCWSTR text, int count)
{
    return ::TextOutW(m_hDC, x, y, text, count);
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return ::TextOutW(m_hDC, x, y, text, text.GetLength());
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT count, LPINT dx)
{
    return ::ExtTextOutW(m_hDC, x, y, options, rect, text, count, dx);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT dx)
{
    return ::ExtTextOutW(m_hDC, x, y, options, rect, text, static_cast<UINT>(text.GetLength()), dx);
}

CSize CDC::GetTextExtent(LPCWSTR text, int count) const
{
    // Null or empty text skips the GDI call and measures as 0 by 0. Otherwise the result depends
    // on the font selected in the attribute DC.
    SIZE size = {0, 0};
    if (text != nullptr && count > 0)
        ::GetTextExtentPoint32W(m_hAttribDC, text, count, &size);
    return size;
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text, text.GetLength());
}

BOOL CDC::GetTextMetrics(LPTEXTMETRICW metrics) const
{
    return ::GetTextMetricsW(m_hAttribDC, metrics);
}

BOOL CDC::GetCharWidth(UINT first, UINT last, LPINT widths) const
{
    return ::GetCharWidth32W(m_hAttribDC, first, last, widths);
}

// The extra space stays in force for later text output and measuring on this DC until it is reset
// with zeros.
int CDC::SetTextJustification(int breakExtra, int breakCount)
{
    return ::SetTextJustification(m_hDC, breakExtra, breakCount);
}

BOOL CDC::GrayString(CBrush* brush, GRAYSTRINGPROC output, LPARAM data, int count, int x, int y, int width, int height)
{
    return ::GrayStringW(m_hDC, brush != nullptr ? static_cast<HBRUSH>(*brush) : nullptr, output, data, count, x, y,
                         width, height);
}

// Fills and frames

void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    if (m_hDC != nullptr && rect != nullptr && brush != nullptr)
        ::FillRect(m_hDC, rect, *brush);
}

// Outputs no text but lets the opaque option paint the rectangle in the background colour, which
// avoids creating a brush. The DC's background colour stays changed to colour afterwards.
void CDC::FillSolidRect(LPCRECT rect, COLORREF colour)
{
    if (m_hDC == nullptr || rect == nullptr)
        return;
    ::SetBkColor(m_hDC, colour);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour)
{
    const RECT rect = {x, y, x + cx, y + cy};
    FillSolidRect(&rect, colour);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush)
{
    if (m_hDC != nullptr && rect != nullptr && brush != nullptr)
        ::FrameRect(m_hDC, rect, *brush);
}

// Turns the corners into a position and size for the overload below.
void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (rect != nullptr)
        Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The top-right and bottom-left corner pixels belong to the bottom-right colour.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    // For a 10 by 10 box at (0, 0) the top and left strips cover 0 to 8, while the right column
    // and bottom row at 9 run the full length. That is how corners (9, 0) and (0, 9) get the
    // second colour.
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

// rect is updated to the area inside the edge when flags contain BF_ADJUST.
BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags)
{
    return ::DrawEdge(m_hDC, rect, edge, flags);
}

// Drawn by inversion, so a second call with the same rectangle removes it.
void CDC::DrawFocusRect(LPCRECT rect)
{
    if (m_hDC != nullptr && rect != nullptr)
        ::DrawFocusRect(m_hDC, rect);
}

BOOL CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state)
{
    return ::DrawFrameControl(m_hDC, rect, type, state);
}

// The DrawState overloads add the image type themselves, so flags should carry only the DSS_ state
// bits.
BOOL CDC::DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush)
{
    return ::DrawStateW(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, pt.x, pt.y, size.cx, size.cy,
                        flags | DST_ICON);
}

BOOL CDC::DrawState(CPoint pt, CSize size, HICON icon, UINT flags, CBrush* brush)
{
    return DrawState(pt, size, icon, flags, brush != nullptr ? static_cast<HBRUSH>(*brush) : nullptr);
}

BOOL CDC::DrawState(CPoint pt, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush)
{
    return ::DrawStateW(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, pt.x, pt.y, size.cx, size.cy,
                        flags | DST_BITMAP);
}

BOOL CDC::DrawState(CPoint pt, CSize size, CBitmap* bitmap, UINT flags, HBRUSH brush)
{
    return bitmap != nullptr && DrawState(pt, size, static_cast<HBITMAP>(*bitmap), flags, brush);
}

BOOL CDC::DrawState(CPoint pt, CSize size, CBitmap* bitmap, UINT flags, CBrush* brush)
{
    return DrawState(pt, size, bitmap, flags, brush != nullptr ? static_cast<HBRUSH>(*brush) : nullptr);
}

// The callback draws the image, so GDI cannot work out its extent and size has to be given.
BOOL CDC::DrawState(CPoint pt, CSize size, DRAWSTATEPROC draw, LPARAM data, UINT flags, HBRUSH brush)
{
    return ::DrawStateW(m_hDC, brush, draw, data, 0, pt.x, pt.y, size.cx, size.cy, flags | DST_COMPLEX);
}

BOOL CDC::DrawState(CPoint pt, CSize size, DRAWSTATEPROC draw, LPARAM data, UINT flags, CBrush* brush)
{
    return DrawState(pt, size, draw, data, flags, brush != nullptr ? static_cast<HBRUSH>(*brush) : nullptr);
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    return ::DrawIcon(m_hDC, x, y, icon);
}

// The frame of `rect`, `size` thick (clamped to the rectangle).
static HRGN FrameRegion(const RECT& rect, SIZE size)
{
    // The caller owns the returned region and must delete it.
    HRGN outer = ::CreateRectRgnIndirect(&rect);
    RECT inside = rect;
    ::InflateRect(&inside, -size.cx, -size.cy);
    // A frame thicker than half the rectangle leaves no inside, and the whole rectangle is
    // returned. A width of 10 with a thickness of 5 gives left = right = 5, so nothing is cut out.
    if (inside.left < inside.right && inside.top < inside.bottom) {
        HRGN inner = ::CreateRectRgnIndirect(&inside);
        ::CombineRgn(outer, outer, inner, RGN_DIFF);
        ::DeleteObject(inner);
    }
    return outer;
}

// Inverts the pattern of `brush` inside `region` (device units), within the
// DC's own clipping.
static void InvertRegion(HDC dc, HRGN region, HBRUSH brush)
{
    // Saving and restoring the DC undoes the clipping and the brush selection together, which also
    // leaves the brush free to be deleted by the caller.
    const int saved = ::SaveDC(dc);
    ::ExtSelectClipRgn(dc, region, RGN_AND);
    // After the region has been intersected with the clipping, the clip box is the smallest area
    // to fill, in the logical units PatBlt expects. The clipping keeps the fill to the frame
    // itself.
    RECT box;
    ::GetClipBox(dc, &box);
    ::SelectObject(dc, brush);
    ::PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
    ::RestoreDC(dc, saved);
}

// The 8x8 checkerboard that drag frames are drawn with.
static HBRUSH CreateHalftoneBrush()
{
    WORD pattern[8];
    // Even rows get 0x5555 and odd rows 0xAAAA, so neighbouring rows are shifted by one pixel.
    // Each row of a monochrome bitmap takes a full WORD, although only 8 of its bits are used.
    for (int i = 0; i < 8; ++i)
        pattern[i] = static_cast<WORD>(0x5555 << (i & 1));
    HBITMAP bitmap = ::CreateBitmap(8, 8, 1, 1, pattern);
    // The brush keeps its own copy of the pattern, so the bitmap can go at once.
    HBRUSH brush = ::CreatePatternBrush(bitmap);
    ::DeleteObject(bitmap);
    return brush;
}

// Moves a drag frame by inversion. The first call passes no lastRect, and each later call passes
// the previous rectangle and size so that the old frame disappears. Repeating a frame with the
// same brush and no lastRect erases it. Rectangles and sizes are in device units, because they
// become clip regions.
void CDC::DrawDragRect(LPCRECT rect, SIZE size, LPCRECT lastRect, SIZE lastSize, CBrush* brush, CBrush* lastBrush)
{
    if (m_hDC == nullptr || rect == nullptr)
        return;
    HBRUSH halftone = nullptr;
    // Creates the default brush at most once per call. Old and new frames without a brush thus
    // share one handle, which the comparison below relies on.
    auto pick = [&halftone](CBrush* b) -> HBRUSH {
        if (b != nullptr)
            return *b;
        if (halftone == nullptr)
            halftone = CreateHalftoneBrush();
        return halftone;
    };
    HBRUSH newBrush = pick(brush);
    HRGN newFrame = FrameRegion(*rect, size);
    if (lastRect != nullptr) {
        HBRUSH oldBrush = pick(lastBrush);
        HRGN oldFrame = FrameRegion(*lastRect, lastSize);
        // Growing (0, 0, 10, 10) to (0, 0, 12, 10) with a thickness of 1 leaves the shared top
        // pixels 0 to 9 alone, clears the old right side at x = 9 and draws the new one at x = 11.
        if (oldBrush == newBrush) {
            // Inverting twice with one pattern is a no-op: paint only where the
            // frames differ, which also avoids flicker.
            ::CombineRgn(newFrame, newFrame, oldFrame, RGN_XOR);
        } else {
            InvertRegion(m_hDC, oldFrame, oldBrush);
        }
        ::DeleteObject(oldFrame);
    }
    InvertRegion(m_hDC, newFrame, newBrush);
    ::DeleteObject(newFrame);
    // InvertRegion has restored the DC by now, so the brush is no longer selected and can be
    // deleted. Brushes passed in by the caller are left alone.
    if (halftone != nullptr)
        ::DeleteObject(halftone);
}

// Shapes

CPoint CDC::MoveTo(int x, int y)
{
    POINT previous = {0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}

// Draws up to the end point without painting it, then makes that point the current position for
// the next call.
BOOL CDC::LineTo(int x, int y)
{
    return ::LineTo(m_hDC, x, y);
}
BOOL CDC::Polyline(const POINT* points, int count)
{
    return ::Polyline(m_hDC, points, count);
}
BOOL CDC::Polygon(const POINT* points, int count)
{
    return ::Polygon(m_hDC, points, count);
}
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2)
{
    return ::Rectangle(m_hDC, x1, y1, x2, y2);
}
BOOL CDC::Ellipse(int x1, int y1, int x2, int y2)
{
    return ::Ellipse(m_hDC, x1, y1, x2, y2);
}

// The last four values are two points that set the directions, seen from the ellipse's centre,
// where the arc starts and ends. They need not lie on the curve.
BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return ::Arc(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}

BOOL CDC::Arc(LPCRECT rect, POINT start, POINT end)
{
    return Arc(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y);
}

BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return ::Pie(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}

BOOL CDC::Pie(LPCRECT rect, POINT start, POINT end)
{
    return Pie(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y);
}

// Drawing calls between this and EndPath are recorded instead of shown. FillPath then fills the
// recorded shape with the current brush and discards the path.
BOOL CDC::BeginPath()
{
    return ::BeginPath(m_hDC);
}
BOOL CDC::EndPath()
{
    return ::EndPath(m_hDC);
}
BOOL CDC::FillPath()
{
    return ::FillPath(m_hDC);
}
COLORREF CDC::SetPixel(int x, int y, COLORREF colour)
{
    return ::SetPixel(m_hDC, x, y, colour);
}
// Reports only success, while SetPixel answers the colour actually painted, which may differ from
// the one requested.
BOOL CDC::SetPixelV(int x, int y, COLORREF colour)
{
    return ::SetPixelV(m_hDC, x, y, colour);
}
COLORREF CDC::GetPixel(int x, int y) const
{
    return ::GetPixel(m_hDC, x, y);
}

// Blits

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop)
{
    // No source is needed for raster operations that do not read one, such as PATCOPY or
    // BLACKNESS.
    return ::BitBlt(m_hDC, x, y, width, height, source != nullptr ? source->m_hDC : nullptr, xSource, ySource, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int widthSource,
                     int heightSource, DWORD rop)
{
    return ::StretchBlt(m_hDC, x, y, width, height, source != nullptr ? source->m_hDC : nullptr, xSource, ySource,
                        widthSource, heightSource, rop);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    return ::PatBlt(m_hDC, x, y, width, height, rop);
}

// update receives the area uncovered by the scroll and must already hold a region, because GDI
// fills in an existing handle.
BOOL CDC::ScrollDC(int dx, int dy, LPCRECT scroll, LPCRECT clip, CRgn* update, LPRECT updateRect)
{
    return ::ScrollDC(m_hDC, dx, dy, scroll, clip, update != nullptr ? static_cast<HRGN>(*update) : nullptr,
                      updateRect);
}

// Clipping and mapping

int CDC::SelectClipRgn(CRgn* region)
{
    // GDI works on a copy, so the region can be changed or deleted afterwards. Null removes the
    // clip region.
    return ::SelectClipRgn(m_hDC, region != nullptr ? static_cast<HRGN>(*region) : nullptr);
}

// A null region is valid only with RGN_COPY, where it resets the clipping.
int CDC::SelectClipRgn(CRgn* region, int mode)
{
    return ::ExtSelectClipRgn(m_hDC, region != nullptr ? static_cast<HRGN>(*region) : nullptr, mode);
}

int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2)
{
    return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2);
}
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2)
{
    return ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
}
int CDC::GetClipBox(LPRECT rect) const
{
    return ::GetClipBox(m_hDC, rect);
}
BOOL CDC::RectVisible(LPCRECT rect) const
{
    return ::RectVisible(m_hDC, rect);
}

// Returns the old origin so that the caller can restore it; (0, 0) is also what comes back if the
// call fails.
CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT previous = {0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &previous);
    return previous;
}

CPoint CDC::GetWindowOrg() const
{
    POINT origin = {0, 0};
    ::GetWindowOrgEx(m_hAttribDC, &origin);
    return origin;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT previous = {0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &previous);
    return previous;
}

CPoint CDC::GetViewportOrg() const
{
    POINT origin = {0, 0};
    ::GetViewportOrgEx(m_hAttribDC, &origin);
    return origin;
}

// Converts the points in place, using the mapping mode and origins of the attribute DC.
void CDC::DPtoLP(LPPOINT points, int count) const
{
    ::DPtoLP(m_hAttribDC, points, count);
}
void CDC::LPtoDP(LPPOINT points, int count) const
{
    ::LPtoDP(m_hAttribDC, points, count);
}
