// The stored form of one watermark picture, and the owning list an item keeps
// of them. Coordinates are model units (the editor's background picture).
#pragma once

#include "core/OwnedRecordList.h"
#include "framework/framework.h"

class CCommonImageData {
public:
    explicit CCommonImageData(const CString& path);

    int nX = 0;
    int nY = 0;
    int nWidth = 0;  // 0: never placed; the picture's own size applies
    int nHeight = 0;
    float fAlpha = 1.0f;  // opacity, 1.0 opaque
    float fZoom = 1.0f;   // size relative to the picture's own size
    CString strPath;
};

// Owns its records: RemoveAt, RemoveAll and the destructor delete them, and
// assignment makes deep copies. A bad index throws CInvalidArgException.
class CCommonImageDataList : public COwnedRecordList<CCommonImageData> {
public:
    CCommonImageDataList() = default;
    CCommonImageDataList(const CCommonImageDataList&) = delete;
    CCommonImageDataList& operator=(const CCommonImageDataList& other);
};
