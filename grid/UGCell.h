// CUGCell: the property record of one grid cell. A 32-bit flag word says which
// properties the record carries, so that records can be layered (column
// default, stored cell, style cell) by copying only what is set.
#pragma once

#include "framework/coll.h"
#include "framework/str.h"
#include "grid/UGDefs.h"

class CPen;
class CFont;
class CBitmap;
class CUGCell;

// A display hook that a cell may carry: the control applies it to the cell
// after each full read.
class CUGCellFormat : public CObject {
public:
    virtual ~CUGCellFormat() {}
    virtual void ApplyDisplayFormat(CUGCell* cell) = 0;
};

// Number separators of the user locale. Read from the system on first use; a
// test may install its own.
struct UGNumberLocale {
    WCHAR decimal[4];
    WCHAR thousand[4];
    WCHAR currency[6];
    UINT leadingZero;
    UINT negativeOrder;
};

class CUGCell : public CObject {
public:
    CUGCell();
    CUGCell(const CUGCell& other);
    CUGCell& operator=(const CUGCell& other);
    virtual ~CUGCell();

    // Record operations.
    int ResetToDefaults();
    int ResetAll();
    int CopyPropertiesTo(CUGCell* dest) const;
    int CopyPropertiesFrom(const CUGCell* source);
    int MergePropertiesInto(CUGCell* dest) const;
    int MergePropertiesFrom(const CUGCell* source);
    int SaveCopy();
    CUGCell* GetSavedCopy() const { return m_savedCopy; }
    void DeleteSavedCopy()
    {
        delete m_savedCopy;
        m_savedCopy = nullptr;
    }
    int FreeExtraMemory();

    // Flags.
    int IsPropertySet(DWORD mask) const { return (m_propFlags & mask) != 0; }
    int SetPropertyFlags(DWORD flags)
    {
        m_propFlags = flags;
        return UG_SUCCESS;
    }
    DWORD GetPropertyFlags() const { return m_propFlags; }
    void ClearPropertyFlags(DWORD mask) { m_propFlags &= ~mask; }

    // Value.
    int SetText(LPCWSTR text);
    LPCWSTR GetText();  // a number is formatted anew and kept as text
    int GetTextLength() const;
    int SetNumber(double number);
    double GetNumber();
    int SetDataType(short type);
    short GetDataType() const;
    int SetNumberDecimals(int places);
    int GetNumberDecimals() const;

    int SetLabelText(LPCWSTR text);
    LPCWSTR GetLabelText() const;
    int GetLabelTextTo(CString* out) const;
    int SetMask(LPCWSTR mask);
    LPCWSTR GetMask() const;

    // Appearance.
    int SetTextColor(COLORREF c);
    COLORREF GetTextColor() const;
    int SetBackColor(COLORREF c);
    COLORREF GetBackColor() const;
    int SetHighlightTextColor(COLORREF c);
    COLORREF GetHighlightTextColor() const;
    int SetHighlightBackColor(COLORREF c);
    COLORREF GetHighlightBackColor() const;
    int SetAlignment(short align);
    short GetAlignment() const;
    int SetBorder(short border);
    short GetBorder() const;
    int SetBorderPen(CPen* pen);
    CPen* GetBorderPen() const;
    int SetFont(CFont* font);
    CFont* GetFont() const;
    int SetBitmap(CBitmap* bitmap);
    CBitmap* GetBitmap() const;
    int SetXPStyle(int part);
    int GetXPStyle() const;
    void UseThemes(BOOL use) { m_useThemes = use ? 1 : 0; }
    BOOL UseThemes() const { return m_useThemes; }

    // Behaviour.
    int SetReadOnly(BOOL readOnly);
    BOOL GetReadOnly() const;
    int SetCellType(int type);
    int GetCellType() const;
    int SetCellTypeOptions(long options);
    long GetCellTypeOptions() const;
    int SetParam(long param);
    long GetParam() const;
    int SetJoinInfo(BOOL isOrigin, int colOffset, long rowOffset);
    int GetJoinInfo(int* isOrigin, int* colOffset, long* rowOffset) const;
    int SetStyleCell(CUGCell* style);
    CUGCell* GetStyleCell() const;
    int SetFormatHook(CUGCellFormat* hook);
    CUGCellFormat* GetFormatHook() const;

    // Extra memory: a block the cell owns (zero-filled on allocation).
    void* AllocExtraMemory(long size);
    void* GetExtraMemory(long* size = nullptr) const;

    // Locale-aware parse: thousands separators and the currency symbol
    // removed, the decimal separator read as '.'; what does not parse is 0.
    static int StringToNumber(LPCWSTR text, double* out);

    // The locale seam for number text (null restores the system's).
    static void SetNumberLocale(const UGNumberLocale* locale);
    static const UGNumberLocale& GetNumberLocale();

private:
    void CopyProperties(CUGCell* dest, bool replaceFlags) const;
    void FormatNumberText();
    void ReleaseOwned();

    CUGCell* m_savedCopy = nullptr;  // owned
    DWORD m_propFlags = UGCP_DEFAULTS;
    BYTE m_useThemes = 1;
    CUGCellFormat* m_formatHook = nullptr;
    CUGCell* m_styleCell = nullptr;
    double m_number = 0.0;
    CString m_text;
    CString m_label;
    CString m_mask;
    short m_dataType = UG_DATA_TEXT;
    BOOL m_readOnly = 0;
    long m_param = -1;
    int m_decimals = 0;
    int m_cellType = -1;
    long m_cellTypeOptions = -1;
    COLORREF m_textColor = 0;
    COLORREF m_backColor = 0;
    COLORREF m_hTextColor = 0;
    COLORREF m_hBackColor = 0;
    short m_border = 0;
    CPen* m_borderPen = nullptr;
    CFont* m_font = nullptr;
    CBitmap* m_bitmap = nullptr;
    short m_alignment = UG_ALIGN_LEFT;
    BYTE* m_extraMem = nullptr;  // owned
    long m_extraMemSize = 0;
    BOOL m_joinOrigin = 0;
    long m_joinRowOffset = -1;
    int m_joinColOffset = -1;
    int m_spare1 = 0;  // cleared, never copied or read
    int m_spare2 = 0;
    int m_xpStyle = UG_XP_CELL;
};
