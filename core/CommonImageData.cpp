/*
 * Assigns one list of picture records to another by building a new record from each source.
 */
#include "core/CommonImageData.h"

CCommonImageData::CCommonImageData(const CString& path) : strPath(path) {}

CCommonImageDataList& CCommonImageDataList::operator=(const CCommonImageDataList& other)
{
    CopyFrom(other, [](const CCommonImageData& source) {
        // A field added to the record must be copied here too, or copies keep its default.
        CCommonImageData* copy = new CCommonImageData(source.strPath);
        copy->nX = source.nX;
        copy->nY = source.nY;
        copy->nWidth = source.nWidth;
        copy->nHeight = source.nHeight;
        copy->fAlpha = source.fAlpha;
        copy->fZoom = source.fZoom;
        return copy;
    });
    return *this;
}
