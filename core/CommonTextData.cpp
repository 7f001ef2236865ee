/*
 * Sets the defaults of a new caption and deep-copies caption lists, building each copy from those
 * defaults and then overwriting them.
 */
#include "core/CommonTextData.h"

#include "core/AppSettings.h"  // g_strDefaultOverlayText

CCommonTextData::CCommonTextData() : strFace(L"SimHei"), strText(g_strDefaultOverlayText) {}

CCommonTextDataList& CCommonTextDataList::operator=(const CCommonTextDataList& other)
{
    CopyFrom(other, [](const CCommonTextData& source) {
        // Starts with the constructor's defaults, so whatever is not assigned below keeps them: a
        // source with fAlpha 0.5 yields a copy with 1.0.
        CCommonTextData* copy = new CCommonTextData;
        copy->nX = source.nX;
        copy->nY = source.nY;
        copy->nWidth = source.nWidth;
        copy->nHeight = source.nHeight;
        copy->nSize = source.nSize;
        copy->crColor = source.crColor;
        copy->bBold = source.bBold;
        copy->bItalic = source.bItalic;
        copy->bStrikeOut = source.bStrikeOut;
        copy->bUnderline = source.bUnderline;
        copy->strFace = source.strFace;
        copy->strText = source.strText;
        return copy;
    });
    return *this;
}
