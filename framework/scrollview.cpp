/*
 * Reads the scrolled distance from the scroll bars, keeping no copy.
 */
#include "framework/scrollview.h"

IMPLEMENT_DYNAMIC(CScrollView, CWnd)

CPoint CScrollView::GetDeviceScrollPosition() const
{
    return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
}
