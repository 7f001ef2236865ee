#include "core/CommonTextData.h"

#include "core/AppSettings.h"  // g_strDefaultOverlayText

CCommonTextData::CCommonTextData() : strFace(L"SimHei"), strText(g_strDefaultOverlayText)
{
}

CCommonTextDataList::~CCommonTextDataList()
{
    RemoveAll();
}

CCommonTextDataList& CCommonTextDataList::operator=(const CCommonTextDataList& other)
{
    if (&other == this)
        return *this;
    RemoveAll();
    for (INT_PTR i = 0; i < other.GetSize(); ++i) {
        const CCommonTextData* source = other.GetAt(i);
        CCommonTextData* copy = new CCommonTextData;
        copy->nX = source->nX;
        copy->nY = source->nY;
        copy->nWidth = source->nWidth;
        copy->nHeight = source->nHeight;
        copy->nSize = source->nSize;
        copy->crColor = source->crColor;
        copy->bBold = source->bBold;
        copy->bItalic = source->bItalic;
        copy->bStrikeOut = source->bStrikeOut;
        copy->bUnderline = source->bUnderline;
        copy->strFace = source->strFace;
        copy->strText = source->strText;
        m_records.Add(copy);
    }
    return *this;
}

void CCommonTextDataList::RemoveAt(INT_PTR index)
{
    CCommonTextData* record = m_records.GetAt(index);  // throws on a bad index
    m_records.RemoveAt(index);
    delete record;
}

void CCommonTextDataList::RemoveAll()
{
    for (INT_PTR i = 0; i < m_records.GetSize(); ++i)
        delete m_records.GetAt(i);
    m_records.RemoveAll();
}
