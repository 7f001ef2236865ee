#include "core/CommonImageData.h"

CCommonImageData::CCommonImageData(const CString& path) : strPath(path)
{
}

CCommonImageDataList::~CCommonImageDataList()
{
    RemoveAll();
}

CCommonImageDataList& CCommonImageDataList::operator=(const CCommonImageDataList& other)
{
    if (&other == this)
        return *this;
    RemoveAll();
    for (INT_PTR i = 0; i < other.GetSize(); ++i) {
        const CCommonImageData* source = other.GetAt(i);
        CCommonImageData* copy = new CCommonImageData(source->strPath);
        copy->nX = source->nX;
        copy->nY = source->nY;
        copy->nWidth = source->nWidth;
        copy->nHeight = source->nHeight;
        copy->fAlpha = source->fAlpha;
        copy->fZoom = source->fZoom;
        m_records.Add(copy);
    }
    return *this;
}

void CCommonImageDataList::RemoveAt(INT_PTR index)
{
    CCommonImageData* record = m_records.GetAt(index);  // throws on a bad index
    m_records.RemoveAt(index);
    delete record;
}

void CCommonImageDataList::RemoveAll()
{
    for (INT_PTR i = 0; i < m_records.GetSize(); ++i)
        delete m_records.GetAt(i);
    m_records.RemoveAll();
}
