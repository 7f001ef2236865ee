// Command-button drag data as another program would offer it, for the drop
// tests of the cool toolbar.
#pragma once

#include "oxctl/toolbar/OXCoolToolBar.h"

#include <vector>

namespace cooltest {

// A data object holding command-button bytes, as another program would give.
struct DragData {
    COleDataSource* source;
    COleDataObject object;
    explicit DragData(const std::vector<BYTE>& bytes) : source(new COleDataSource)
    {
        HGLOBAL global = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        memcpy(::GlobalLock(global), bytes.data(), bytes.size());
        ::GlobalUnlock(global);
        source->CacheGlobalData(OXCommandButtonFormat(), global);
        object.Attach(source->GetInterface(TRUE));
    }
    ~DragData()
    {
        object.Release();
        delete source;
    }
};

inline std::vector<BYTE> Record(int id, LPCWSTR text = L"", int image = 0, BYTE style = TBSTYLE_BUTTON)
{
    OXCommandButtonData b;
    b.id = id;
    b.text = text;
    b.image = image;
    b.style = style;
    return OXWriteCommandButton(b);
}

}  // namespace cooltest
