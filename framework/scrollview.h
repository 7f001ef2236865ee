// CScrollView: a window whose contents scroll. Only what the tooltips ask of
// it: that a window is one, and how far it has scrolled.
#pragma once

#include "framework/wnd.h"

class CScrollView : public CWnd {
    DECLARE_DYNAMIC(CScrollView)
public:
    CScrollView() = default;

    // The scrolled distance in device units: the positions of the
    // horizontal and the vertical scroll bar.
    CPoint GetDeviceScrollPosition() const;
};
