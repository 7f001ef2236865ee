// COXSizeToolBar: a sizeable control bar that stands in a row as a tool bar
// does. It takes its share of the row's length like every sizeable bar, but
// keeps no gap (and so no splitter) beside a sizeable neighbour, and its
// place does not enter the dock bar's layout signature.
#pragma once

#include "oxctl/dock/OXSizeCtrlBar.h"

class COXSizeToolBar : public COXSizeControlBar {
    DECLARE_DYNAMIC(COXSizeToolBar)
public:
    explicit COXSizeToolBar(DWORD options = 0) : COXSizeControlBar(options) {}
};
