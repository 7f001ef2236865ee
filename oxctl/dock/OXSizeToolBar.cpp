/*
 * Supplies the runtime class information that lets casts recognise COXSizeToolBar.
 */
#include "oxctl/dock/OXSizeToolBar.h"

IMPLEMENT_DYNAMIC(COXSizeToolBar, COXSizeControlBar)
