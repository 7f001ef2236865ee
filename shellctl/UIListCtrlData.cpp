/*
 * Holds what an owner-drawn row needs beyond the list control's own data, indexed by column.
 * Lookups are range-checked and give the caller's fallback, null or an empty string beyond the
 * arrays, so a row made before a column was added can still be asked about it. A record owns its
 * fonts and cell objects and deletes them with itself. CUIObjList in turn owns the records and
 * frees them in DeleteAll.
 */
#include "shellctl/UIListCtrlData.h"

#include "framework/file.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(ListCellObject, CObject)
IMPLEMENT_DYNAMIC(CUIListCtrlData, CObject)
IMPLEMENT_DYNAMIC(CUIStrListCtrlData, CUIListCtrlData)
IMPLEMENT_SERIAL(CUIObjList, CObList, 0)

CUIListCtrlData::CUIListCtrlData(int columns)
{
    // With 3 columns this gives 3 background colours but 50 text colours, fonts and objects.
    // Columns added later therefore have slots there, while their background reads as the
    // fallback.
    const int slots = std::max(columns, 50);
    for (int i = 0; i < columns; ++i)
        m_bkColors.Add(::GetSysColor(COLOR_WINDOW));
    for (int i = 0; i < slots; ++i) {
        m_textColors.Add(::GetSysColor(COLOR_WINDOWTEXT));
        m_fonts.Add(nullptr);
        m_cellObjects.Add(nullptr);
    }
}

CUIListCtrlData::~CUIListCtrlData()
{
    for (INT_PTR i = 0; i < m_fonts.GetSize(); ++i)
        delete m_fonts[i];
    for (INT_PTR i = 0; i < m_cellObjects.GetSize(); ++i)
        delete m_cellObjects[i];
}

void CUIListCtrlData::SetTextColor(int column, COLORREF colour)
{
    if (column >= 0 && column < m_textColors.GetSize())
        m_textColors[column] = colour;
}

void CUIListCtrlData::SetBkColor(int column, COLORREF colour)
{
    if (column >= 0 && column < m_bkColors.GetSize())
        m_bkColors[column] = colour;
}

COLORREF CUIListCtrlData::GetTextColor(int column, COLORREF fallback) const
{
    return column >= 0 && column < m_textColors.GetSize() ? m_textColors[column] : fallback;
}

COLORREF CUIListCtrlData::GetBkColor(int column, COLORREF fallback) const
{
    return column >= 0 && column < m_bkColors.GetSize() ? m_bkColors[column] : fallback;
}

CFont* CUIListCtrlData::GetFont(int column) const
{
    return column >= 0 && column < m_fonts.GetSize() ? static_cast<CFont*>(m_fonts[column]) : nullptr;
}

void CUIListCtrlData::SetFont(int column, const LOGFONTW& font)
{
    if (column < 0 || column >= m_fonts.GetSize())
        return;
    auto* made = new CFont;
    // The new font is made before the old one is deleted, so a LOGFONT that fails leaves the
    // column's font in place.
    if (!made->CreateFontIndirect(&font)) {
        delete made;
        return;
    }
    delete m_fonts[column];
    m_fonts[column] = made;
}

ListCellObject* CUIListCtrlData::GetCellObject(int column) const
{
    return column >= 0 && column < m_cellObjects.GetSize() ? static_cast<ListCellObject*>(m_cellObjects[column])
                                                           : nullptr;
}

void CUIListCtrlData::SetCellObject(int column, ListCellObject* object)
{
    if (column < 0 || column >= m_cellObjects.GetSize()) {
        // Ownership passes even for a bad column, so the caller must not touch the object
        // afterwards.
        delete object;
        return;
    }
    delete m_cellObjects[column];
    m_cellObjects[column] = object;
}

CUIStrListCtrlData::CUIStrListCtrlData(int columns) : CUIListCtrlData(columns)
{
    m_texts.SetSize(columns);
}

BOOL CUIStrListCtrlData::SetText(int column, LPCWSTR text, BOOL* hadText)
{
    if (column < 0)
        return FALSE;
    // Grows on demand, so a column added after the row was made can take text.
    if (column >= m_texts.GetSize())
        m_texts.SetSize(column + 1);
    if (hadText != nullptr)
        *hadText = !m_texts[column].IsEmpty();
    m_texts[column] = text != nullptr ? text : L"";
    return TRUE;
}

CString CUIStrListCtrlData::GetText(int column) const
{
    return column >= 0 && column < m_texts.GetSize() ? m_texts[column] : CString();
}

LPCWSTR CUIStrListCtrlData::GetTextPointer(int column) const
{
    // Points into the stored CString, so it holds until that text changes or the record is
    // deleted.
    return column >= 0 && column < m_texts.GetSize() ? static_cast<LPCWSTR>(m_texts[column]) : nullptr;
}

void CUIObjList::DeleteAll()
{
    while (!IsEmpty()) {
        auto* record = static_cast<CUIListCtrlData*>(RemoveHead());
        // An owned value is deleted through CObject, so it must have been stored as a CObject
        // pointer.
        if (record != nullptr && record->m_ownsUserData)
            delete reinterpret_cast<CObject*>(record->m_userData);
        delete record;
    }
}
