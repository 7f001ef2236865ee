/*
 * Provides the basic behaviour of a rectangular object kept as a position and a size: hit tests,
 * two outlines and moving. Draw paints nothing here and HitTest reports no hit. HitTestHandle
 * compares in zoomed coordinates, while IntersectsRect and the outlines use the unzoomed ones.
 */
#include "core/MyBaseObject.h"

IMPLEMENT_DYNAMIC(CMyBaseObject, CObject)

CMyBaseObject::~CMyBaseObject() = default;

void CMyBaseObject::Draw(CDC*, int, int) {}

int CMyBaseObject::IntersectsRect(CRect rc)
{
    CRgn region;
    if (!region.CreateRectRgn(m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight))
        return FALSE;
    return region.RectInRegion(&rc);
}

int CMyBaseObject::HitTestHandle(CPoint pt)
{
    const int left = ZoomTimes(static_cast<float>(m_nX), g_fZoomX);
    const int top = ZoomTimes(static_cast<float>(m_nY), g_fZoomY);
    // The far edge is zoomed from the unzoomed sum, so position and width are not rounded
    // separately.
    const int right = ZoomTimes(static_cast<float>(m_nX + m_nWidth), g_fZoomX);
    const int bottom = ZoomTimes(static_cast<float>(m_nY + m_nHeight), g_fZoomY);
    const int midX = left + (right - left) / 2;
    const int midY = top + (bottom - top) / 2;
    const POINT centres[8] = {{left, top},     {midX, top},    {right, top},   {right, midY},
                              {right, bottom}, {midX, bottom}, {left, bottom}, {left, midY}};
    // The index runs clockwise from the top left corner. PtInRect excludes the right and bottom
    // edges, so a centre at 100 accepts 97 to 102. Where handles of a small object overlap, the
    // lowest index wins.
    for (int i = 0; i < 8; ++i) {
        const CRect handle(centres[i].x - 3, centres[i].y - 3, centres[i].x + 3, centres[i].y + 3);
        if (handle.PtInRect(pt))
            return i;
    }
    return -1;
}

int CMyBaseObject::HitTest(int, int)
{
    return FALSE;
}

void CMyBaseObject::DrawSelection(Gdiplus::Graphics* pGraphics)
{
    if (pGraphics == nullptr)
        return;
    Gdiplus::Pen pen(Gdiplus::Color(0xFFFFFF00), 2.0f);
    pen.SetDashStyle(Gdiplus::DashStyleDashDot);
    // The offset follows the position, so the dashes travel with a dragged object.
    pen.SetDashOffset(static_cast<float>(m_nX + m_nY));
    pGraphics->DrawRectangle(&pen, m_nX, m_nY, m_nWidth, m_nHeight);
}

void CMyBaseObject::DrawFrame(CDC* pDC)
{
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr)
        return;
    CPen pen(PS_SOLID, 2, RGB(0xDD, 0xDD, 0xDD));
    CPen* previous = pDC->SelectObject(&pen);
    const POINT corners[5] = {{m_nX, m_nY},
                              {m_nX + m_nWidth, m_nY},
                              {m_nX + m_nWidth, m_nY + m_nHeight},
                              {m_nX, m_nY + m_nHeight},
                              {m_nX, m_nY}};
    pDC->Polyline(corners, 5);
    // GDI does not delete a pen that is still selected, so the old one goes back before pen is
    // destroyed.
    pDC->SelectObject(previous);
}

void CMyBaseObject::Move(int dx, int dy)
{
    m_nX += dx;
    m_nY += dy;
}
