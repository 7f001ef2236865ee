// The drawable overlay object: a rectangle that can be hit, framed, selected
// and moved. Pictures and captions (GDIPlusImage.h, GDIText.h) derive from it.
//
// Coordinates are those of the surface the object is drawn on: panel pixels
// while the editor shows it, model units while the renderer draws it. The zoom
// factors g_fZoomX and g_fZoomY map between the two: panel = model × zoom,
// model = panel / zoom, horizontal values with g_fZoomX, vertical ones with
// g_fZoomY, each result truncated toward zero.
#pragma once

#include "framework/framework.h"

#include <gdiplus.h>

#include "core/AppSettings.h"  // g_fZoomX, g_fZoomY

class CMyBaseObject : public CObject {
    DECLARE_DYNAMIC(CMyBaseObject)
public:
    ~CMyBaseObject() override;

    // GDI drawing at an offset; nothing here (captions draw themselves).
    virtual void Draw(CDC* pDC, int dx, int dy);
    // Whether any part of rc lies in the object's rectangle.
    virtual int IntersectsRect(CRect rc);
    // The resize handle under pt (0..7, clockwise from the top-left corner),
    // or -1. The handles sit on the zoomed rectangle, 6 × 6 pixels each; where
    // they overlap the lower index wins.
    virtual int HitTestHandle(CPoint pt);
    // FALSE here; pictures and captions answer whether the point lies inside
    // (right and bottom edges excluded).
    virtual int HitTest(int px, int py);
    // The dash-dot yellow selection frame, drawn with GDI+.
    virtual void DrawSelection(Gdiplus::Graphics* pGraphics);
    // A plain light-grey frame, drawn with GDI.
    virtual void DrawFrame(CDC* pDC);
    virtual void Move(int dx, int dy);

    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;

protected:
    CMyBaseObject() = default;
};

// value × zoom (or value / zoom), truncated toward zero as the model requires.
inline int ZoomTimes(float value, float zoom)
{
    return static_cast<int>(value * zoom);
}
inline int ZoomDivide(float value, float zoom)
{
    return static_cast<int>(value / zoom);
}
