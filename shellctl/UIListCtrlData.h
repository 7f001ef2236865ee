// The record each row of an owner-drawn list keeps in its lParam: per-cell
// colours, fonts and objects, the caller's value and, for text rows, the
// cell texts.
#pragma once

#include "framework/gdi.h"

// An object that draws one cell in place of its text.
class ListCellObject : public CObject {
    DECLARE_DYNAMIC(ListCellObject)
public:
    virtual void Draw(CDC* dc, CRect cell, BOOL selected) = 0;
    int m_value = 0;
};

class CUIListCtrlData : public CObject {
    DECLARE_DYNAMIC(CUIListCtrlData)
public:
    explicit CUIListCtrlData(int columns);
    ~CUIListCtrlData() override;

    void SetTextColor(int column, COLORREF colour);
    void SetBkColor(int column, COLORREF colour);
    // The list's colour (the given default) for a column beyond the arrays.
    COLORREF GetTextColor(int column, COLORREF fallback) const;
    COLORREF GetBkColor(int column, COLORREF fallback) const;
    CFont* GetFont(int column) const;
    // Takes the LOGFONT of `font` into a font of its own for the column.
    void SetFont(int column, const LOGFONTW& font);
    ListCellObject* GetCellObject(int column) const;
    // The record owns the object from then on.
    void SetCellObject(int column, ListCellObject* object);
    int GetFontCount() const { return static_cast<int>(m_fonts.GetSize()); }

    CDWordArray m_bkColors;
    CDWordArray m_textColors;
    CObArray m_fonts;
    DWORD_PTR m_userData = 0;
    CObArray m_cellObjects;
    BYTE m_ownsUserData = 0;
    BYTE m_markedForDeletion = 0;
};

class CUIStrListCtrlData : public CUIListCtrlData {
    DECLARE_DYNAMIC(CUIStrListCtrlData)
public:
    explicit CUIStrListCtrlData(int columns);

    // FALSE for a column outside the row.
    BOOL SetText(int column, LPCWSTR text, BOOL* hadText = nullptr);
    CString GetText(int column) const;
    // Where the list view reads a cell's text from; null outside the row.
    LPCWSTR GetTextPointer(int column) const;

    CStringArray m_texts;
    CString m_note;
};

// The row records of a list; it owns them.
class CUIObjList : public CObList {
    DECLARE_SERIAL(CUIObjList)
public:
    CUIObjList() : CObList(10) {}
    ~CUIObjList() override { DeleteAll(); }
    // Deletes every record from the head, and the user values records own.
    void DeleteAll();
};
