/*
 * Stores the value, look and behaviour of one grid cell. Properties pair a field with a bit in
 * m_propFlags: setters store and raise the bit, and getters return a default while it is down. A
 * number is held in m_number and turned into text by FormatNumberText when GetText asks for it,
 * using the locale shared by all records. The same bits steer CopyProperties, which backs the
 * copy, merge and save methods, whereas assignment takes the fields regardless of them. The
 * extra-memory block and the saved copy belong to the record; pens, fonts, bitmaps, style cells
 * and format hooks are only pointed to.
 */
#include "grid/UGCell.h"

#include <oleauto.h>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace {

UGNumberLocale ReadSystemLocale()
{
    UGNumberLocale loc = {};
    // GetLocaleInfoW returns 0 on failure, and the fallbacks then give a point, a comma and no
    // currency sign. The lengths passed include the terminating null.
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, loc.decimal, 4))
        wcscpy(loc.decimal, L".");
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, loc.thousand, 4))
        wcscpy(loc.thousand, L",");
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SCURRENCY, loc.currency, 6))
        loc.currency[0] = 0;
    WCHAR buf[8];
    // These settings arrive as digit strings, hence _wtoi. The fallback of 1 means a leading zero,
    // and a minus sign directly before the number.
    loc.leadingZero = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ILZERO, buf, 8) ? (UINT)_wtoi(buf) : 1;
    loc.negativeOrder = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_INEGNUMBER, buf, 8) ? (UINT)_wtoi(buf) : 1;
    return loc;
}

bool g_localeOverridden = false;
UGNumberLocale g_locale;

}  // namespace

void CUGCell::SetNumberLocale(const UGNumberLocale* locale)
{
    if (locale) {
        g_locale = *locale;
        g_localeOverridden = true;
    } else {
        // g_locale keeps the override's values until the next GetNumberLocale call replaces them.
        g_localeOverridden = false;
    }
}

const UGNumberLocale& CUGCell::GetNumberLocale()
{
    // Without an override the system is asked on every call, so changed user settings take effect
    // at once. The returned reference is to shared storage whose contents a later call can
    // replace.
    if (!g_localeOverridden)
        g_locale = ReadSystemLocale();
    return g_locale;
}

CUGCell::CUGCell()
{
    // ResetToDefaults deletes m_savedCopy, so that pointer must already be null or valid when the
    // constructor body starts.
    ResetToDefaults();
}

// CObject cannot be copied, so the base is built fresh and the assignment operator does the
// copying.
CUGCell::CUGCell(const CUGCell& other) : CObject()
{
    *this = other;
}

CUGCell& CUGCell::operator=(const CUGCell& other)
{
    // Without this test ReleaseOwned would free the very blocks that are copied from afterwards.
    if (this == &other)
        return *this;
    // A full copy: every field, set or not, then the owned blocks.
    m_propFlags = other.m_propFlags;
    m_useThemes = other.m_useThemes;
    // The hook and style cell, like the pen, font and bitmap below, are copied as pointers. Both
    // records then refer to the same object, which must outlive them.
    m_formatHook = other.m_formatHook;
    m_styleCell = other.m_styleCell;
    m_number = other.m_number;
    m_text = other.m_text;
    m_label = other.m_label;
    m_mask = other.m_mask;
    m_dataType = other.m_dataType;
    m_readOnly = other.m_readOnly;
    m_param = other.m_param;
    m_decimals = other.m_decimals;
    m_cellType = other.m_cellType;
    m_cellTypeOptions = other.m_cellTypeOptions;
    m_textColor = other.m_textColor;
    m_backColor = other.m_backColor;
    m_hTextColor = other.m_hTextColor;
    m_hBackColor = other.m_hBackColor;
    m_border = other.m_border;
    m_borderPen = other.m_borderPen;
    m_font = other.m_font;
    m_bitmap = other.m_bitmap;
    m_alignment = other.m_alignment;
    m_joinOrigin = other.m_joinOrigin;
    m_joinRowOffset = other.m_joinRowOffset;
    m_joinColOffset = other.m_joinColOffset;
    m_spare1 = other.m_spare1;
    m_spare2 = other.m_spare2;
    m_xpStyle = other.m_xpStyle;
    // This also nulls both owned pointers, so a source without extra memory or a saved copy leaves
    // this record without them too.
    ReleaseOwned();
    if (other.m_extraMem && other.m_extraMemSize > 0) {
        m_extraMem = new BYTE[other.m_extraMemSize];
        memcpy(m_extraMem, other.m_extraMem, other.m_extraMemSize);
        m_extraMemSize = other.m_extraMemSize;
    }
    // The copy constructor comes back here for the nested record, so a whole chain of saved copies
    // is duplicated.
    if (other.m_savedCopy)
        m_savedCopy = new CUGCell(*other.m_savedCopy);
    return *this;
}

CUGCell::~CUGCell()
{
    ReleaseOwned();
}

void CUGCell::ReleaseOwned()
{
    // Deleting the saved copy runs its destructor, which frees its own blocks in turn.
    delete m_savedCopy;
    m_savedCopy = nullptr;
    delete[] m_extraMem;
    m_extraMem = nullptr;
    m_extraMemSize = 0;
}

// Resets the value, colours, alignment and flags. Border, pen, font, bitmap, cell type and join
// fields are left alone here; ResetAll adds those.
int CUGCell::ResetToDefaults()
{
    m_propFlags = UGCP_DEFAULTS;
    m_text.Empty();
    m_mask.Empty();
    m_label.Empty();
    m_formatHook = nullptr;
    m_styleCell = nullptr;
    // The saved copy is owned by this record alone, so resetting frees it.
    delete m_savedCopy;
    m_savedCopy = nullptr;
    m_number = 0.0;
    m_decimals = 0;
    m_readOnly = 0;
    m_dataType = UG_DATA_TEXT;
    m_param = -1;
    m_textColor = GetSysColor(COLOR_WINDOWTEXT);
    m_backColor = GetSysColor(COLOR_WINDOW);
    m_hTextColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_hBackColor = GetSysColor(COLOR_HIGHLIGHT);
    m_alignment = UG_ALIGN_LEFT;
    m_xpStyle = UG_XP_CELL;
    return UG_SUCCESS;
}

int CUGCell::ResetAll()
{
    ResetToDefaults();
    m_border = 0;
    m_borderPen = nullptr;
    m_font = nullptr;
    m_bitmap = nullptr;
    // This -1 is the stored value only: GetCellType returns 0 while its flag is down.
    m_cellType = -1;
    m_cellTypeOptions = -1;
    m_joinOrigin = 0;
    m_joinColOffset = -1;
    m_joinRowOffset = -1;
    m_spare1 = 0;
    m_spare2 = 0;
    return UG_SUCCESS;
}

// Transfers the fields flagged in this record and leaves the other flagged properties of dest as
// they are. If this record has only text and dest only a font, replacing leaves dest flagged for
// text alone, so GetFont returns null although the pointer remains. Merging keeps both flags, and
// both properties stay visible.
void CUGCell::CopyProperties(CUGCell* dest, bool replaceFlags) const
{
    if (!dest || dest == this)
        return;
    const DWORD f = m_propFlags;
    // m_useThemes has no flag of its own, so it is copied even in a merge.
    dest->m_useThemes = m_useThemes;
    dest->m_propFlags = replaceFlags ? f : (dest->m_propFlags | f);
    // The number travels with the text because a numeric cell's m_text can be empty until GetText
    // formats it. The data type moves under its own flag.
    if (f & UGCP_TEXT) {
        dest->m_text = m_text;
        dest->m_number = m_number;
    }
    if (f & UGCP_MASK)
        dest->m_mask = m_mask;
    if (f & UGCP_LABEL)
        dest->m_label = m_label;
    if (f & UGCP_FORMATHOOK)
        dest->m_formatHook = m_formatHook;
    if (f & UGCP_STYLECELL)
        dest->m_styleCell = m_styleCell;
    if (f & UGCP_DATATYPE)
        dest->m_dataType = m_dataType;
    if (f & UGCP_PARAM)
        dest->m_param = m_param;
    if (f & UGCP_CELLTYPE)
        dest->m_cellType = m_cellType;
    if (f & UGCP_CELLTYPEOPTIONS)
        dest->m_cellTypeOptions = m_cellTypeOptions;
    if (f & UGCP_TEXTCOLOR)
        dest->m_textColor = m_textColor;
    if (f & UGCP_BACKCOLOR)
        dest->m_backColor = m_backColor;
    if (f & UGCP_HTEXTCOLOR)
        dest->m_hTextColor = m_hTextColor;
    if (f & UGCP_HBACKCOLOR)
        dest->m_hBackColor = m_hBackColor;
    if (f & UGCP_BORDERSTYLE)
        dest->m_border = m_border;
    if (f & UGCP_BORDERPEN)
        dest->m_borderPen = m_borderPen;
    if (f & UGCP_FONT)
        dest->m_font = m_font;
    if (f & UGCP_BITMAP)
        dest->m_bitmap = m_bitmap;
    if (f & UGCP_ALIGNMENT)
        dest->m_alignment = m_alignment;
    if (f & UGCP_XPSTYLE)
        dest->m_xpStyle = m_xpStyle;
    if (f & UGCP_JOIN) {
        dest->m_joinOrigin = m_joinOrigin;
        dest->m_joinColOffset = m_joinColOffset;
        dest->m_joinRowOffset = m_joinRowOffset;
    }
    if (f & UGCP_DECIMALS)
        dest->m_decimals = m_decimals;
    if (f & UGCP_READONLY)
        dest->m_readOnly = m_readOnly;

    // Each record owns its extra-memory block and its saved copy: a copy gets
    // its own duplicates, so freeing one record never leaves another dangling.
    delete[] dest->m_extraMem;
    dest->m_extraMem = nullptr;
    // Both modes drop dest's old block and saved copy, even when this record has none to give.
    dest->m_extraMemSize = 0;
    if ((f & UGCP_EXTRAMEM) && m_extraMem && m_extraMemSize > 0) {
        dest->m_extraMem = new BYTE[m_extraMemSize];
        memcpy(dest->m_extraMem, m_extraMem, m_extraMemSize);
        dest->m_extraMemSize = m_extraMemSize;
    }
    delete dest->m_savedCopy;
    dest->m_savedCopy = nullptr;
    if (m_savedCopy) {
        dest->m_savedCopy = new CUGCell;
        // The nested call repeats this for the saved copy's own saved copy, down the chain.
        m_savedCopy->CopyProperties(dest->m_savedCopy, true);
    }
}

int CUGCell::CopyPropertiesTo(CUGCell* dest) const
{
    // A null dest, or this record itself, is ignored and still reported as success.
    CopyProperties(dest, true);
    return UG_SUCCESS;
}

int CUGCell::CopyPropertiesFrom(const CUGCell* source)
{
    if (source)
        source->CopyProperties(this, true);
    return UG_SUCCESS;
}

int CUGCell::MergePropertiesInto(CUGCell* dest) const
{
    CopyProperties(dest, false);
    return UG_SUCCESS;
}

int CUGCell::MergePropertiesFrom(const CUGCell* source)
{
    if (source)
        source->CopyProperties(this, false);
    return UG_SUCCESS;
}

int CUGCell::SaveCopy()
{
    // The old copy has to go before CopyProperties runs, since that would duplicate it into the
    // new one. Repeated saves therefore keep one level instead of a growing chain.
    delete m_savedCopy;
    m_savedCopy = nullptr;
    CUGCell* copy = new CUGCell;
    CopyProperties(copy, true);
    m_savedCopy = copy;
    return UG_SUCCESS;
}

int CUGCell::FreeExtraMemory()
{
    // ReleaseOwned frees the saved copy along with the extra memory, so both are gone after this
    // call.
    ReleaseOwned();
    m_propFlags &= ~UGCP_EXTRAMEM;
    return UG_SUCCESS;
}

// Replaces the block without keeping its old contents. A size of zero or less just frees it and
// returns null. The record owns the result, so callers must not delete it, and the pointer dies
// with the next allocation, release or copy into this record.
void* CUGCell::AllocExtraMemory(long size)
{
    delete[] m_extraMem;
    m_extraMem = nullptr;
    m_extraMemSize = 0;
    if (size <= 0) {
        m_propFlags &= ~UGCP_EXTRAMEM;
        return nullptr;
    }
    // The trailing parentheses zero the new bytes.
    m_extraMem = new BYTE[size]();
    m_extraMemSize = size;
    m_propFlags |= UGCP_EXTRAMEM;
    return m_extraMem;
}

void* CUGCell::GetExtraMemory(long* size) const
{
    if (size)
        *size = (m_propFlags & UGCP_EXTRAMEM) ? m_extraMemSize : 0;
    return (m_propFlags & UGCP_EXTRAMEM) ? m_extraMem : nullptr;
}

// --- value -----------------------------------------------------------------

int CUGCell::SetText(LPCWSTR text)
{
    m_text = text ? text : L"";
    m_dataType = UG_DATA_TEXT;
    // Empty or null text counts as no value: the flag drops and GetText returns null, not an empty
    // string.
    if (m_text.IsEmpty())
        m_propFlags &= ~UGCP_TEXT;
    else
        m_propFlags |= UGCP_TEXT | UGCP_DATATYPE;
    return UG_SUCCESS;
}

LPCWSTR CUGCell::GetText()
{
    if (!(m_propFlags & UGCP_TEXT))
        return nullptr;
    // Numbers are formatted anew on each call, so a changed locale or decimal count shows up. The
    // returned pointer refers to m_text and is valid only until that string changes.
    if (m_dataType == UG_DATA_NUMBER)
        FormatNumberText();
    return m_text;
}

int CUGCell::GetTextLength() const
{
    // Measures the stored text without formatting it, so after SetNumber the result is 0 until
    // GetText has run.
    return (m_propFlags & UGCP_TEXT) ? m_text.GetLength() : 0;
}

// Number to text: fixed notation, zeros trimmed, then (unless switched off)
// the user locale's grouping and separators.
void CUGCell::FormatNumberText()
{
    CString text;
    // With a fixed count of 2 the built format is "%1.2lf", so 1.5 becomes "1.50". These zeros are
    // kept, as trimming happens only in the other branch.
    if (m_propFlags & UGCP_DECIMALS) {
        CString format;
        format.Format(L"%%1.%dlf", m_decimals);
        text.Format(format, m_number);
    } else {
        // At most 15 significant digits: more would show the binary
        // representation's noise (0.1 as 0.1000000000000000055...), and those
        // digits differ between C runtimes. At least one decimal keeps the
        // point, so the trimming below never eats zeros of the integer part.
        int decimals = 20;
        // Zero and non-finite values have no usable logarithm and keep 20 decimals. For 1234.5 the
        // exponent is 3, which leaves 11 decimals: 15 digits with the four before the point.
        if (m_number != 0.0 && std::isfinite(m_number)) {
            const int exponent = (int)std::floor(std::log10(std::fabs(m_number)));
            decimals = 14 - exponent;
        }
        // Large and tiny values leave the range: 1e15 gives -1, raised to 1, and 1e-10 gives 24,
        // cut to 20.
        if (decimals < 1)
            decimals = 1;
        if (decimals > 20)
            decimals = 20;
        text.Format(L"%.*f", decimals, m_number);
        // "100.000" loses its zeros only up to the point, then the point itself, giving "100".
        // "0.500" becomes ".5", and the locale step below decides about the leading zero.
        text.TrimRight(L'0');
        text.TrimLeft(L'0');
        text.TrimRight(L'0');
        if (!text.IsEmpty() && text[text.GetLength() - 1] == L'.')
            text.TrimRight(L'.');
        // A plain zero is trimmed away completely, so it is put back here.
        if (text.IsEmpty() && (m_propFlags & UGCP_TEXT))
            text = L"0";
    }

    if (!(m_propFlags & UGCP_NOLOCALEFORMAT)) {
        const UGNumberLocale& loc = GetNumberLocale();
        // NUMBERFMTW takes non-const separator pointers, so the const locale strings are copied
        // into local buffers.
        WCHAR decimal[4], thousand[4];
        wcscpy(decimal, loc.decimal);
        wcscpy(thousand, loc.thousand);
        NUMBERFMTW fmt = {};
        if (m_propFlags & UGCP_DECIMALS) {
            fmt.NumDigits = m_decimals;
        } else {
            // Counting the digits already in the text keeps GetNumberFormatW from rounding or
            // padding: "1234.5" asks for one digit and can become "1,234.5".
            const int dot = text.ReverseFind(L'.');
            fmt.NumDigits = dot < 0 ? 0 : text.GetLength() - dot - 1;
        }
        fmt.LeadingZero = loc.leadingZero;
        fmt.Grouping = 3;
        fmt.lpDecimalSep = decimal;
        fmt.lpThousandSep = thousand;
        fmt.NegativeOrder = loc.negativeOrder;
        WCHAR out[256];
        // GetNumberFormatW returns 0 if it fails, for instance when the result does not fit. The
        // text then gets the locale's decimal sign but no grouping.
        if (GetNumberFormatW(LOCALE_USER_DEFAULT, 0, text, &fmt, out, 256) > 0)
            text = out;
        else
            text.Replace(L".", decimal);
    }
    m_text = text;
}

int CUGCell::SetNumber(double number)
{
    // Clearing the text removes any earlier value's string; GetText builds the new one on demand.
    m_text.Empty();
    m_number = number;
    m_dataType = UG_DATA_NUMBER;
    m_propFlags |= UGCP_TEXT | UGCP_DATATYPE;
    return UG_SUCCESS;
}

double CUGCell::GetNumber()
{
    if (!(m_propFlags & UGCP_TEXT))
        return 0.0;
    // These types keep their value in m_number. Other types have their text parsed on each call.
    if (m_dataType == UG_DATA_NUMBER || m_dataType == UG_DATA_DATETIME || m_dataType == UG_DATA_CURRENCY)
        return m_number;
    double value = 0.0;
    StringToNumber(m_text, &value);
    return value;
}

int CUGCell::StringToNumber(LPCWSTR text, double* out)
{
    if (!out)
        return UG_ERROR;
    const UGNumberLocale& loc = GetNumberLocale();
    CString s = text ? text : L"";
    // Thousands separators must go before the decimal sign is replaced. With a point for thousands
    // and a comma for decimals, "1.234,5" becomes "1234,5" and then "1234.5"; in the reverse order
    // the new point would be removed too.
    if (loc.thousand[0])
        s.Replace(loc.thousand, L"");
    if (loc.currency[0])
        s.Replace(loc.currency, L"");
    if (loc.decimal[0])
        s.Replace(loc.decimal, L".");
    *out = wcstod(s, nullptr);
    // wcstod stops at the first character it cannot use, so text without a leading number yields 0
    // and still counts as success. Only a null out is an error.
    return UG_SUCCESS;
}

int CUGCell::SetDataType(short type)
{
    // Leaving early avoids sending a number through its formatted text and back, which could lose
    // digits.
    if (type == m_dataType && (m_propFlags & UGCP_DATATYPE))
        return UG_SUCCESS;
    if (m_propFlags & UGCP_TEXT) {
        switch (type) {
        case UG_DATA_NUMBER: {
            double value = 0.0;
            StringToNumber(GetText(), &value);
            m_number = value;
            // From now on m_number is the source, and GetText derives the text from it.
            m_text.Empty();
            break;
        }
        case UG_DATA_DATETIME: {
            DATE date = 0;
            BSTR s = SysAllocString(m_text);
            // Text that cannot be read as a date gives 0, while m_text stays as it was.
            // SysFreeString accepts null, so a failed allocation needs no separate path.
            if (!s || FAILED(VarDateFromStr(s, LOCALE_USER_DEFAULT, 0, &date)))
                date = 0;
            SysFreeString(s);
            m_number = date;
            break;
        }
        case UG_DATA_CURRENCY:
            // A number becomes text with two decimals, 1.5 as "1.50", while m_number keeps its
            // full precision.
            if (m_dataType == UG_DATA_NUMBER) {
                m_text.Format(L"%.2f", m_number);
            } else {
                CY cy = {};
                BSTR s = SysAllocString(m_text);
                if (!s || FAILED(VarCyFromStr(s, LOCALE_USER_DEFAULT, 0, &cy)))
                    cy.int64 = 0;
                SysFreeString(s);
                // CY holds an integer count of ten-thousandths: 12.34 is stored as 123400, and
                // dividing restores 12.34.
                m_number = (double)cy.int64 / 10000.0;
            }
            break;
        default: break;
        }
    }
    m_propFlags |= UGCP_DATATYPE;
    // The type is set last because GetText and the currency case above still need the old one.
    m_dataType = type;
    return UG_SUCCESS;
}

short CUGCell::GetDataType() const
{
    return (m_propFlags & UGCP_DATATYPE) ? m_dataType : (short)UG_DATA_TEXT;
}

int CUGCell::SetNumberDecimals(int places)
{
    m_decimals = places;
    // The flag switches FormatNumberText to a fixed count, even for 0 places. Existing text is not
    // rebuilt until the next GetText.
    m_propFlags |= UGCP_DECIMALS;
    return UG_SUCCESS;
}

int CUGCell::GetNumberDecimals() const
{
    return (m_propFlags & UGCP_DECIMALS) ? m_decimals : 0;
}

int CUGCell::SetLabelText(LPCWSTR text)
{
    // Unlike SetText, a null or empty label still raises its flag, so GetLabelText returns an
    // empty string and not null.
    m_label = text ? text : L"";
    m_propFlags |= UGCP_LABEL;
    return UG_SUCCESS;
}

LPCWSTR CUGCell::GetLabelText() const
{
    return (m_propFlags & UGCP_LABEL) ? (LPCWSTR)m_label : nullptr;
}

int CUGCell::GetLabelTextTo(CString* out) const
{
    // On an error the caller's string is left unchanged.
    if (!(m_propFlags & UGCP_LABEL) || !out)
        return UG_ERROR;
    *out = m_label;
    return UG_SUCCESS;
}

int CUGCell::SetMask(LPCWSTR mask)
{
    m_mask = mask ? mask : L"";
    m_propFlags |= UGCP_MASK;
    return UG_SUCCESS;
}

LPCWSTR CUGCell::GetMask() const
{
    return (m_propFlags & UGCP_MASK) ? (LPCWSTR)m_mask : nullptr;
}

// --- appearance ------------------------------------------------------------

int CUGCell::SetTextColor(COLORREF c)
{
    m_textColor = c;
    m_propFlags |= UGCP_TEXTCOLOR;
    return UG_SUCCESS;
}
COLORREF CUGCell::GetTextColor() const
{
    // The fallback asks the system each time instead of using the colour stored at reset, so unset
    // cells follow a changed colour scheme. The other three colour getters do the same.
    return (m_propFlags & UGCP_TEXTCOLOR) ? m_textColor : GetSysColor(COLOR_WINDOWTEXT);
}
int CUGCell::SetBackColor(COLORREF c)
{
    m_backColor = c;
    m_propFlags |= UGCP_BACKCOLOR;
    return UG_SUCCESS;
}
COLORREF CUGCell::GetBackColor() const
{
    return (m_propFlags & UGCP_BACKCOLOR) ? m_backColor : GetSysColor(COLOR_WINDOW);
}
int CUGCell::SetHighlightTextColor(COLORREF c)
{
    m_hTextColor = c;
    m_propFlags |= UGCP_HTEXTCOLOR;
    return UG_SUCCESS;
}
COLORREF CUGCell::GetHighlightTextColor() const
{
    return (m_propFlags & UGCP_HTEXTCOLOR) ? m_hTextColor : GetSysColor(COLOR_HIGHLIGHTTEXT);
}
int CUGCell::SetHighlightBackColor(COLORREF c)
{
    m_hBackColor = c;
    m_propFlags |= UGCP_HBACKCOLOR;
    return UG_SUCCESS;
}
COLORREF CUGCell::GetHighlightBackColor() const
{
    return (m_propFlags & UGCP_HBACKCOLOR) ? m_hBackColor : GetSysColor(COLOR_HIGHLIGHT);
}
int CUGCell::SetAlignment(short align)
{
    m_alignment = align;
    m_propFlags |= UGCP_ALIGNMENT;
    return UG_SUCCESS;
}
short CUGCell::GetAlignment() const
{
    return (m_propFlags & UGCP_ALIGNMENT) ? m_alignment : (short)0;
}
int CUGCell::SetBorder(short border)
{
    m_border = border;
    m_propFlags |= UGCP_BORDERSTYLE;
    return UG_SUCCESS;
}
short CUGCell::GetBorder() const
{
    return (m_propFlags & UGCP_BORDERSTYLE) ? m_border : (short)0;
}
int CUGCell::SetBorderPen(CPen* pen)
{
    // Only the pointer is kept and the record never deletes it, so the caller must keep the pen
    // alive while cells refer to it. The same goes for fonts and bitmaps.
    m_borderPen = pen;
    m_propFlags |= UGCP_BORDERPEN;
    return UG_SUCCESS;
}
CPen* CUGCell::GetBorderPen() const
{
    return (m_propFlags & UGCP_BORDERPEN) ? m_borderPen : nullptr;
}
int CUGCell::SetFont(CFont* font)
{
    m_font = font;
    m_propFlags |= UGCP_FONT;
    return UG_SUCCESS;
}
CFont* CUGCell::GetFont() const
{
    return (m_propFlags & UGCP_FONT) ? m_font : nullptr;
}
int CUGCell::SetBitmap(CBitmap* bitmap)
{
    m_bitmap = bitmap;
    m_propFlags |= UGCP_BITMAP;
    return UG_SUCCESS;
}
CBitmap* CUGCell::GetBitmap() const
{
    return (m_propFlags & UGCP_BITMAP) ? m_bitmap : nullptr;
}
int CUGCell::SetXPStyle(int part)
{
    m_xpStyle = part;
    m_propFlags |= UGCP_XPSTYLE;
    return UG_SUCCESS;
}
int CUGCell::GetXPStyle() const
{
    return (m_propFlags & UGCP_XPSTYLE) ? m_xpStyle : (int)UG_XP_CELL;
}

// --- behaviour -------------------------------------------------------------

int CUGCell::SetReadOnly(BOOL readOnly)
{
    // Any nonzero BOOL is stored as 1.
    m_readOnly = readOnly ? 1 : 0;
    m_propFlags |= UGCP_READONLY;
    return UG_SUCCESS;
}
BOOL CUGCell::GetReadOnly() const
{
    return (m_propFlags & UGCP_READONLY) ? m_readOnly : 0;
}
int CUGCell::SetCellType(int type)
{
    m_cellType = type;
    m_propFlags |= UGCP_CELLTYPE;
    return UG_SUCCESS;
}
int CUGCell::GetCellType() const
{
    return (m_propFlags & UGCP_CELLTYPE) ? m_cellType : 0;
}
int CUGCell::SetCellTypeOptions(long options)
{
    m_cellTypeOptions = options;
    m_propFlags |= UGCP_CELLTYPEOPTIONS;
    return UG_SUCCESS;
}
long CUGCell::GetCellTypeOptions() const
{
    return (m_propFlags & UGCP_CELLTYPEOPTIONS) ? m_cellTypeOptions : 0;
}
int CUGCell::SetParam(long param)
{
    m_param = param;
    m_propFlags |= UGCP_PARAM;
    return UG_SUCCESS;
}
long CUGCell::GetParam() const
{
    // Unset reads as -1 here, so a stored 0 can be told from no parameter.
    return (m_propFlags & UGCP_PARAM) ? m_param : -1;
}

int CUGCell::SetJoinInfo(BOOL isOrigin, int colOffset, long rowOffset)
{
    m_joinOrigin = isOrigin ? 1 : 0;
    m_joinColOffset = colOffset;
    m_joinRowOffset = rowOffset;
    // One flag covers all three join values, so they are set, copied and read as a group.
    m_propFlags |= UGCP_JOIN;
    return UG_SUCCESS;
}

int CUGCell::GetJoinInfo(int* isOrigin, int* colOffset, long* rowOffset) const
{
    // On an error none of the outputs is written. Otherwise callers may pass null for values they
    // do not need.
    if (!(m_propFlags & UGCP_JOIN))
        return UG_ERROR;
    if (isOrigin)
        *isOrigin = m_joinOrigin;
    if (colOffset)
        *colOffset = m_joinColOffset;
    if (rowOffset)
        *rowOffset = m_joinRowOffset;
    return UG_SUCCESS;
}

int CUGCell::SetStyleCell(CUGCell* style)
{
    m_styleCell = style;
    // The flag goes up even for a null style, so merging this record into another overwrites that
    // record's style pointer with null.
    m_propFlags |= UGCP_STYLECELL;
    return UG_SUCCESS;
}
CUGCell* CUGCell::GetStyleCell() const
{
    return (m_propFlags & UGCP_STYLECELL) ? m_styleCell : nullptr;
}
int CUGCell::SetFormatHook(CUGCellFormat* hook)
{
    // The hook is shared, not owned: copies of the record call for the same object to stay alive.
    m_formatHook = hook;
    m_propFlags |= UGCP_FORMATHOOK;
    return UG_SUCCESS;
}
CUGCellFormat* CUGCell::GetFormatHook() const
{
    return (m_propFlags & UGCP_FORMATHOOK) ? m_formatHook : nullptr;
}
