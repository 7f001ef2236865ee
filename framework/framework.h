// The whole framework layer: owned handles, strings, collections, files,
// synchronisation, GDI, command targets and the application, windows and
// menus, controls, dialogs, OLE drag and drop, and control bars.
#pragma once

#include "framework/handle.h"
#include "framework/str.h"
#include "framework/coll.h"
#include "framework/file.h"
#include "framework/sync.h"
#include "framework/gdi.h"
#include "framework/app.h"
#include "framework/wnd.h"
#include "framework/ctrl.h"
#include "framework/dlg.h"
#include "framework/ole.h"
#include "framework/bars.h"
