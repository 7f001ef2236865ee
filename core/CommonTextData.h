// The stored form of one caption, and the owning list an item keeps of them.
// Coordinates and the font size are model units.
#pragma once

#include "core/OwnedRecordList.h"
#include "framework/framework.h"

class CCommonTextData {
public:
    CCommonTextData();  // the defaults of a new caption

    int nX = 0;
    int nY = 0;
    int nWidth = 100;
    int nHeight = 20;
    int nSize = 32;               // font height, vertical model units
    COLORREF crColor = 0xFFFFFF;  // white
    int bBold = 0;
    int bItalic = 0;
    int bStrikeOut = 0;
    int bUnderline = 0;
    CString strFace;  // at most 31 characters are used
    CString strText;
    // Kept by the editor for its subtitle sample only; a list copy drops it.
    float fAlpha = 1.0f;
};

// Owns its records: RemoveAt, RemoveAll and the destructor delete them, and
// assignment makes deep copies (without the alpha). A bad index throws
// CInvalidArgException.
class CCommonTextDataList : public COwnedRecordList<CCommonTextData> {
public:
    CCommonTextDataList() = default;
    CCommonTextDataList(const CCommonTextDataList&) = delete;
    CCommonTextDataList& operator=(const CCommonTextDataList& other);
};
