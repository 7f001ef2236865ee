// Geometry (CPoint, CSize, CRect), device contexts (CDC and the window DCs)
// and GDI objects (pens, brushes, fonts, bitmaps, palettes, regions).
//
// Temporary wrappers: FromHandle, and SelectObject's "previous object", hand
// out wrappers owned by the calling thread. They stay valid until that thread's
// message loop goes idle (the loops call FwFreeThreadTemporaries) or the thread
// ends; never keep one beyond the current message. A temporary never deletes
// the handle it wraps.
#pragma once

#include "framework/coll.h"

class CWnd;
class CDC;
class CGdiObject;
class CPen;
class CBrush;
class CFont;
class CBitmap;
class CPalette;
class CRgn;

// ---------------------------------------------------------------------------
// Window layer hook

// The window handle of a window object; NULL for NULL or for an object without
// a window. Defined by the window layer (wnd.cpp): the DC wrappers that take a
// CWnd* need it, and gdi.h cannot see CWnd.
HWND FwHwndOf(const CWnd* wnd);

// ---------------------------------------------------------------------------
// Per-thread temporary wrappers

// Handle families, so that equal handle values of different kinds never meet.
enum FwTemporaryKind { FwTempDC, FwTempGdiObject, FwTempMenu, FwTempImageList };

// The calling thread's temporary wrapper of `handle`, or NULL.
CObject* FwLookupTemporary(FwTemporaryKind kind, HANDLE handle);
// Records a new temporary wrapper for the calling thread. `release` detaches
// the handle and deletes the wrapper; it runs when the thread goes idle or
// ends. A wrapper already recorded for the handle stays alive until then too.
void FwAddTemporary(FwTemporaryKind kind, HANDLE handle, CObject* wrapper, void (*release)(CObject*));
// Frees the calling thread's temporaries. The message loops call it when the
// queue is empty (idle time).
void FwFreeThreadTemporaries();
// Temporaries alive in the whole process (for tests).
LONG FwLiveTemporaries();

// ---------------------------------------------------------------------------
// Geometry

class CSize;
class CRect;

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    CPoint(POINT pt) : POINT(pt) {}
    CPoint(SIZE size) : POINT{size.cx, size.cy} {}
    // From a packed mouse position: signed 16-bit x and y.
    explicit CPoint(LPARAM packed) : POINT{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))} {}

    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    void Offset(POINT pt) { Offset(pt.x, pt.y); }
    void Offset(SIZE size) { Offset(size.cx, size.cy); }
    void SetPoint(int x_, int y_)
    {
        x = x_;
        y = y_;
    }

    bool operator==(POINT pt) const { return x == pt.x && y == pt.y; }
    bool operator!=(POINT pt) const { return !(*this == pt); }
    void operator+=(SIZE size) { Offset(size); }
    void operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
    void operator+=(POINT pt) { Offset(pt); }
    void operator-=(POINT pt) { Offset(-pt.x, -pt.y); }

    CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator+(POINT pt) const { return CPoint(x + pt.x, y + pt.y); }
    CSize operator-(POINT pt) const;
    CPoint operator-() const { return CPoint(-x, -y); }
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
    CSize(SIZE size) : SIZE(size) {}
    CSize(POINT pt) : SIZE{pt.x, pt.y} {}

    bool operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
    bool operator!=(SIZE size) const { return !(*this == size); }
    void operator+=(SIZE size)
    {
        cx += size.cx;
        cy += size.cy;
    }
    void operator-=(SIZE size)
    {
        cx -= size.cx;
        cy -= size.cy;
    }
    void SetSize(int cx_, int cy_)
    {
        cx = cx_;
        cy = cy_;
    }

    CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    CPoint operator+(POINT pt) const { return CPoint(cx + pt.x, cy + pt.y); }
    CPoint operator-(POINT pt) const { return CPoint(cx - pt.x, cy - pt.y); }
};

inline CSize CPoint::operator-(POINT pt) const
{
    return CSize(x - pt.x, y - pt.y);
}

// A rectangle whose right and bottom edges are outside it (Win32's rule).
class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& rc) : RECT(rc) {}
    CRect(LPCRECT rc) : RECT(rc != nullptr ? *rc : RECT{0, 0, 0, 0}) {}
    CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // The corners as points stored in the rectangle itself, so that
    // ClientToScreen(&rc.TopLeft()) converts them in place.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Empty: no area (width or height zero or negative). Null: all zero.
    BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Right and bottom edges are outside.
    BOOL PtInRect(POINT pt) const { return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom; }
    BOOL EqualRect(LPCRECT rc) const
    {
        return rc != nullptr && left == rc->left && top == rc->top && right == rc->right && bottom == rc->bottom;
    }

    void SetRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(LPCRECT rc)
    {
        if (rc != nullptr)
            *static_cast<RECT*>(this) = *rc;
    }
    void NormalizeRect();

    void InflateRect(int dx, int dy)
    {
        left -= dx;
        top -= dy;
        right += dx;
        bottom += dy;
    }
    void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
    void InflateRect(LPCRECT rc)
    {
        left -= rc->left;
        top -= rc->top;
        right += rc->right;
        bottom += rc->bottom;
    }
    void InflateRect(int l, int t, int r, int b)
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
    void DeflateRect(LPCRECT rc)
    {
        left += rc->left;
        top += rc->top;
        right -= rc->right;
        bottom -= rc->bottom;
    }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void OffsetRect(int dx, int dy)
    {
        left += dx;
        top += dy;
        right += dx;
        bottom += dy;
    }
    void OffsetRect(POINT pt) { OffsetRect(pt.x, pt.y); }
    void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
    // As Win32: an empty result is (0, 0, 0, 0) and gives FALSE.
    BOOL IntersectRect(LPCRECT a, LPCRECT b);
    BOOL UnionRect(LPCRECT a, LPCRECT b);

    bool operator==(const RECT& rc) const { return EqualRect(&rc) != FALSE; }
    bool operator!=(const RECT& rc) const { return !(*this == rc); }
    void operator+=(POINT pt) { OffsetRect(pt); }
    void operator+=(SIZE size) { OffsetRect(size); }
    void operator+=(LPCRECT rc) { InflateRect(rc); }
    void operator-=(POINT pt) { OffsetRect(-pt.x, -pt.y); }
    void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
    void operator-=(LPCRECT rc) { DeflateRect(rc); }
    void operator&=(const RECT& rc)
    {
        CRect a(*this);
        IntersectRect(&a, &rc);
    }
    void operator|=(const RECT& rc)
    {
        CRect a(*this);
        UnionRect(&a, &rc);
    }
    CRect operator+(POINT pt) const
    {
        CRect r(*this);
        r.OffsetRect(pt);
        return r;
    }
    CRect operator+(SIZE size) const
    {
        CRect r(*this);
        r.OffsetRect(size);
        return r;
    }
    CRect operator+(LPCRECT rc) const
    {
        CRect r(*this);
        r.InflateRect(rc);
        return r;
    }
    CRect operator-(POINT pt) const
    {
        CRect r(*this);
        r -= pt;
        return r;
    }
    CRect operator-(SIZE size) const
    {
        CRect r(*this);
        r -= size;
        return r;
    }
    CRect operator-(LPCRECT rc) const
    {
        CRect r(*this);
        r.DeflateRect(rc);
        return r;
    }
    CRect operator&(const RECT& rc) const
    {
        CRect r;
        r.IntersectRect(this, &rc);
        return r;
    }
    CRect operator|(const RECT& rc) const
    {
        CRect r;
        r.UnionRect(this, &rc);
        return r;
    }
};

// ---------------------------------------------------------------------------
// GDI objects

class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() = default;
    // Deletes the object it owns; never a stock object, a system-colour brush
    // or the handle of a temporary wrapper.
    ~CGdiObject() override;

    HGDIOBJ m_hObject = nullptr;

    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    // The wrapper takes ownership of the handle (stock objects excepted).
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int index);
    BOOL UnrealizeObject();
    int GetObject(int size, void* buffer) const;
    UINT GetObjectType() const;

    // A temporary wrapper of the right class for the handle's type.
    static CGdiObject* FromHandle(HGDIOBJ object);

protected:
    // Shared handles (stock objects, system-colour brushes) are never deleted.
    bool m_shared = false;
    friend void FwReleaseTemporaryGdiObject(CObject*);
    template <class T>
    friend T* FwTemporaryGdiObject(HGDIOBJ);
};

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour);
    CPen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr);
    BOOL CreatePen(int style, int width, COLORREF colour);
    // Geometric or cosmetic pens through ExtCreatePen (PS_ALTERNATE, custom styles).
    BOOL CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr);
    BOOL CreatePenIndirect(const LOGPEN* pen);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    static CPen* FromHandle(HPEN pen);
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour);
    explicit CBrush(CBitmap* pattern);
    BOOL CreateSolidBrush(COLORREF colour);
    BOOL CreateHatchBrush(int index, COLORREF colour);
    BOOL CreatePatternBrush(CBitmap* pattern);
    // A packed DIB (BITMAPINFO followed by the bits).
    BOOL CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush);
    // The system's own brush for a colour index; shared, so never deleted.
    BOOL CreateSysColorBrush(int index);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    BOOL CreateFontIndirect(const LOGFONTW* font);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCWSTR faceName);
    // Size in tenths of a point, measured against the DC (the screen when
    // NULL). The face name is used literally; GDI substitutes unknown faces.
    BOOL CreatePointFont(int pointSizeTenths, LPCWSTR faceName, CDC* dc = nullptr);
    BOOL CreatePointFontIndirect(const LOGFONTW* font, CDC* dc = nullptr);
    int GetLogFont(LOGFONTW* font) const;
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    // From the executable's resources.
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(LPCWSTR name);
    BOOL LoadOEMBitmap(UINT id);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    BOOL CreateBitmapIndirect(const BITMAP* bitmap);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* bitmap) const;
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP bitmap);
};

class CPalette : public CGdiObject {
    DECLARE_DYNAMIC(CPalette)
public:
    BOOL CreatePalette(const LOGPALETTE* palette);
    UINT GetEntryCount() const;
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
    static CPalette* FromHandle(HPALETTE palette);
};

class CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(LPCRECT rect);
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int widthEllipse, int heightEllipse);
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    // The region type (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int CopyRgn(const CRgn* source);
    int OffsetRgn(int dx, int dy);
    int OffsetRgn(POINT pt) { return OffsetRgn(pt.x, pt.y); }
    void SetRectRgn(int x1, int y1, int x2, int y2);
    void SetRectRgn(LPCRECT rect);
    BOOL RectInRegion(LPCRECT rect) const;
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT pt) const { return PtInRegion(pt.x, pt.y); }
    int GetRgnBox(LPRECT rect) const;
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    static CRgn* FromHandle(HRGN region);
};

// ---------------------------------------------------------------------------
// Device contexts

class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() = default;
    // Deletes an attached DC (one made by CreateCompatibleDC, or attached);
    // detach DCs that belong to someone else first.
    ~CDC() override;

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;  // always equal to m_hDC
    BOOL m_bPrinting = FALSE;   // no DC of this program prints

    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL Attach(HDC dc);
    HDC Detach();
    static CDC* FromHandle(HDC dc);

    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    int SaveDC();
    BOOL RestoreDC(int savedDC);
    int GetDeviceCaps(int index) const;
    BOOL IsPrinting() const { return m_bPrinting; }

    // Objects: each returns a temporary wrapper of the previous object.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    HGDIOBJ SelectObject(HGDIOBJ object);
    int SelectObject(CRgn* region);  // the region type, as SelectClipRgn
    CGdiObject* SelectStockObject(int index);
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    UINT RealizePalette();

    // Colours and modes: each setter returns the previous value.
    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    int SetROP2(int mode);
    int GetROP2() const;

    // Text
    int DrawText(LPCWSTR text, int count, LPRECT rect, UINT format);
    int DrawText(const CString& text, LPRECT rect, UINT format);
    BOOL TextOut(int x, int y, LPCWSTR text, int count);
    BOOL TextOut(int x, int y, const CString& text);
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT count, LPINT dx);
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT dx);
    CSize GetTextExtent(LPCWSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const;
    BOOL GetTextMetrics(LPTEXTMETRICW metrics) const;
    BOOL GetCharWidth(UINT first, UINT last, LPINT widths) const;
    int SetTextJustification(int breakExtra, int breakCount);
    BOOL GrayString(CBrush* brush, GRAYSTRINGPROC output, LPARAM data, int count, int x, int y, int width, int height);

    // Fills and frames
    void FillRect(LPCRECT rect, CBrush* brush);
    // Fills with `colour` through the background colour, and leaves that
    // colour set as the background colour (painters rely on it).
    void FillSolidRect(LPCRECT rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    void FrameRect(LPCRECT rect, CBrush* brush);
    // One-pixel frame: top and left in one colour, right and bottom in the
    // other. Built on FillSolidRect, so it also changes the background colour.
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags);
    void DrawFocusRect(LPCRECT rect);
    BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state);
    BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, CBrush* brush);
    BOOL DrawState(CPoint pt, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, CBitmap* bitmap, UINT flags, HBRUSH brush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, CBitmap* bitmap, UINT flags, CBrush* brush);
    BOOL DrawState(CPoint pt, CSize size, DRAWSTATEPROC draw, LPARAM data, UINT flags, HBRUSH brush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, DRAWSTATEPROC draw, LPARAM data, UINT flags, CBrush* brush);
    BOOL DrawIcon(int x, int y, HICON icon);
    BOOL DrawIcon(POINT pt, HICON icon) { return DrawIcon(pt.x, pt.y, icon); }
    // An inverting frame `size` thick drawn with `brush` (the half-tone brush
    // when NULL). With lastRect, the previous frame (drawn with lastSize and
    // lastBrush) is erased in the same step. Rectangles are in device units:
    // drag frames go to screen and window DCs without a mapping.
    void DrawDragRect(LPCRECT rect, SIZE size, LPCRECT lastRect, SIZE lastSize, CBrush* brush = nullptr,
                      CBrush* lastBrush = nullptr);

    // Shapes
    CPoint MoveTo(int x, int y);  // returns the previous position
    CPoint MoveTo(POINT pt) { return MoveTo(pt.x, pt.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT pt) { return LineTo(pt.x, pt.y); }
    BOOL Polyline(const POINT* points, int count);
    BOOL Polygon(const POINT* points, int count);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int x1, int y1, int x2, int y2);
    BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Arc(LPCRECT rect, POINT start, POINT end);
    BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Pie(LPCRECT rect, POINT start, POINT end);
    BOOL BeginPath();
    BOOL EndPath();
    BOOL FillPath();
    COLORREF SetPixel(int x, int y, COLORREF colour);
    COLORREF SetPixel(POINT pt, COLORREF colour) { return SetPixel(pt.x, pt.y, colour); }
    BOOL SetPixelV(int x, int y, COLORREF colour);
    BOOL SetPixelV(POINT pt, COLORREF colour) { return SetPixelV(pt.x, pt.y, colour); }
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT pt) const { return GetPixel(pt.x, pt.y); }

    // Blits
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int widthSource,
                    int heightSource, DWORD rop);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    BOOL ScrollDC(int dx, int dy, LPCRECT scroll, LPCRECT clip, CRgn* update, LPRECT updateRect);

    // Clipping and mapping
    int SelectClipRgn(CRgn* region);  // NULL removes the clip region
    int SelectClipRgn(CRgn* region, int mode);
    int ExcludeClipRect(int x1, int y1, int x2, int y2);
    int ExcludeClipRect(LPCRECT rect) { return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    int IntersectClipRect(int x1, int y1, int x2, int y2);
    int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    int GetClipBox(LPRECT rect) const;
    BOOL RectVisible(LPCRECT rect) const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT pt) { return SetWindowOrg(pt.x, pt.y); }
    CPoint GetWindowOrg() const;
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT pt) { return SetViewportOrg(pt.x, pt.y); }
    CPoint GetViewportOrg() const;
    void DPtoLP(LPPOINT points, int count = 1) const;
    void DPtoLP(LPRECT rect) const { DPtoLP(reinterpret_cast<LPPOINT>(rect), 2); }
    void LPtoDP(LPPOINT points, int count = 1) const;
    void LPtoDP(LPRECT rect) const { LPtoDP(reinterpret_cast<LPPOINT>(rect), 2); }
};

// The window DCs. Their constructors are inline so that only code which makes
// one needs the window layer's FwHwndOf. A DC that cannot be had throws
// CResourceException.

// BeginPaint/EndPaint for the window's WM_PAINT.
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* wnd) : m_ps(), m_hWnd(FwHwndOf(wnd))
    {
        if (!Attach(::BeginPaint(m_hWnd, &m_ps)))
            AfxThrowResourceException();
    }
    ~CPaintDC() override
    {
        if (m_hDC != nullptr) {
            ::EndPaint(m_hWnd, &m_ps);
            Detach();
        }
    }
    PAINTSTRUCT m_ps;
    HWND m_hWnd;
};

// The client-area DC of a window (the screen DC for NULL), released at the end.
class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* wnd) : m_hWnd(wnd != nullptr ? FwHwndOf(wnd) : nullptr)
    {
        if (!Attach(::GetDC(m_hWnd)))
            AfxThrowResourceException();
    }
    ~CClientDC() override
    {
        if (m_hDC != nullptr)
            ::ReleaseDC(m_hWnd, Detach());
    }
    HWND m_hWnd;
};

// The whole-window DC of a window (the screen DC for NULL), released at the end.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* wnd) : m_hWnd(wnd != nullptr ? FwHwndOf(wnd) : nullptr)
    {
        if (!Attach(::GetWindowDC(m_hWnd)))
            AfxThrowResourceException();
    }
    ~CWindowDC() override
    {
        if (m_hDC != nullptr)
            ::ReleaseDC(m_hWnd, Detach());
    }
    HWND m_hWnd;
};
