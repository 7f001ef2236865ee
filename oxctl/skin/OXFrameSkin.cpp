/*
 * Supplies a one-pixel window border and chooses a frame skin anew on every call, so a current
 * skin takes precedence even over a classic one already stored in `own`.
 */
#include <algorithm>

#include "oxctl/skin/OXFrameSkin.h"

void COXFrameSkinXP::DrawBorder(CWnd* frame)
{
    CWindowDC dc(frame);
    CRect window;
    frame->GetWindowRect(window);
    window.OffsetRect(-window.left, -window.top);
    CBrush brush(m_pSkin->GetBorderColor());
    dc.FrameRect(window, &brush);
}

CRect& COXFrameSkinXP::ExpandRect(CRect& rect, BOOL)
{
    rect.InflateRect(1, 1);
    return rect;
}

COXFrameSkin* OXGetFrameSkin(COXFrameSkin*& own)
{
    if (COXSkin* skin = OXGetCurrentSkin())
        return skin->GetFrameSkin();
    if (own == nullptr)
        own = new COXFrameSkinClassic;
    return own;
}
