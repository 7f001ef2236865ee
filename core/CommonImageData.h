// The stored form of one watermark picture, and the owning list an item keeps
// of them. Coordinates are model units (the editor's background picture).
#pragma once

#include "framework/framework.h"

class CCommonImageData {
public:
    explicit CCommonImageData(const CString& path);

    int nX = 0;
    int nY = 0;
    int nWidth = 0;   // 0: never placed; the picture's own size applies
    int nHeight = 0;
    float fAlpha = 1.0f;  // opacity, 1.0 opaque
    float fZoom = 1.0f;   // size relative to the picture's own size
    CString strPath;
};

// Owns its records: RemoveAt, RemoveAll and the destructor delete them, and
// assignment makes deep copies. A bad index throws CInvalidArgException.
class CCommonImageDataList {
public:
    CCommonImageDataList() = default;
    ~CCommonImageDataList();
    CCommonImageDataList(const CCommonImageDataList&) = delete;
    CCommonImageDataList& operator=(const CCommonImageDataList& other);

    INT_PTR GetSize() const { return m_records.GetSize(); }
    INT_PTR GetCount() const { return m_records.GetSize(); }
    CCommonImageData* GetAt(INT_PTR index) const { return m_records.GetAt(index); }
    CCommonImageData* operator[](INT_PTR index) const { return m_records.GetAt(index); }
    // Takes ownership; returns the record's index.
    INT_PTR Add(CCommonImageData* record) { return m_records.Add(record); }
    void RemoveAt(INT_PTR index);
    void RemoveAll();

private:
    CArray<CCommonImageData*, CCommonImageData*> m_records;
};
