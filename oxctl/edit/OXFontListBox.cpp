/*
 * Builds and draws a list with one item per font face. FillFontsForInit empties the list and calls
 * RefillFonts, which enumerates the faces through EnumFontProc into m_arrFontInfo, sorts and
 * merges them, then makes a sample font and an item for each record. m_mapSampleFonts owns the
 * sample fonts and maps each to its index in the array; measuring and drawing use it to get from
 * an item's font back to its record. Items, map and array therefore have to be rebuilt together.
 */
#include "oxctl/edit/OXFontListBox.h"

#include "oxctl/edit/OXEditResource.h"
#include "oxctl/edit/OXFontComboBox.h"

#include <algorithm>
#include <vector>

namespace {

int CALLBACK EnumFontProc(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD fontType, LPARAM data)
{
    if (logFont != nullptr)
        reinterpret_cast<COXFontListBox*>(data)->AddEnumeratedFont(*logFont, fontType);
    return 1;  // always on to the next font
}

}  // namespace

IMPLEMENT_DYNAMIC(COXFontListBox, COXListBoxEx)
IMPLEMENT_DYNAMIC(COXFontListBoxHelper, COXFontListBox)

COXFontListBox::COXFontListBox()
{
    SetMaxMRU(6);
    // RefillFonts refers to these images by index; light grey is the transparent colour.
    if (m_imageTypes.Create(IDB_OXFONTTYPES, 16, 0, RGB(192, 192, 192)))
        SetImageList(&m_imageTypes);
}

COXFontListBox::~COXFontListBox()
{
    if (m_hDisplayDC != nullptr)
        ::DeleteDC(m_hDisplayDC);
    // The records point at the sample fonts: drop them first.
    FreeAllRecords();
    FreeFonts();
}

BOOL COXFontListBox::PreCreateWindow(CREATESTRUCTW& cs)
{
    // AddItem finds the sorted place itself, below the used fonts, so the system must not sort.
    // GetItemTextSize gives up without LBS_HASSTRINGS.
    cs.style &= ~static_cast<DWORD>(LBS_SORT);
    cs.style |= LBS_HASSTRINGS;
    return COXListBoxEx::PreCreateWindow(cs);
}

BOOL COXFontListBox::FilterFont(const OXLBFONTINFO&)
{
    return TRUE;
}

BOOL COXFontListBox::IsSymbolFont(const LOGFONTW& logFont)
{
    if (logFont.lfCharSet == SYMBOL_CHARSET)
        return TRUE;
    // Upper case makes the searches below ignore case: "ZapfDingbats" becomes "ZAPFDINGBATS" and
    // matches "BATS".
    wchar_t upper[33] = L"";
    ::lstrcpynW(upper, logFont.lfFaceName, 33);
    ::CharUpperW(upper);
    const CString name(upper);
    return name.Find(L"SYMBOL") >= 0 || name.Find(L"BATS") >= 0 || name.Find(L"BRAILLE") >= 0 ||
           name.Find(L" EXTRAS") >= 0 || (name.Find(L"LINE") >= 0 && name.Find(L"DRAW") >= 0) ||
           name.Find(L"SYMBOL ") >= 0;
}

void COXFontListBox::AddEnumeratedFont(const LOGFONTW& logFont, DWORD fontType)
{
    OXLBFONTINFO info{};
    info.lf = logFont;
    // All samples get the same height; width 0 lets GDI pick a width to suit it.
    info.lf.lfHeight = GetSampleHeight();
    info.lf.lfWidth = 0;
    info.dwType = fontType;
    info.bSymbol = IsSymbolFont(logFont);
    if (FilterFont(info))
        m_arrFontInfo.Add(info);
}

void COXFontListBox::SortAndMergeFonts()
{
    std::vector<OXLBFONTINFO> fonts;
    for (INT_PTR i = 0; i < m_arrFontInfo.GetSize(); ++i)
        fonts.push_back(m_arrFontInfo[i]);
    // Equal names end up side by side, still in order of enumeration, so the merge need only look
    // at the last record kept. With a raster "Courier" followed by a TrueType "courier", the
    // second replaces the first; in the reverse order the raster one is dropped.
    std::stable_sort(fonts.begin(), fonts.end(), [](const OXLBFONTINFO& a, const OXLBFONTINFO& b) {
        return ::lstrcmpiW(a.lf.lfFaceName, b.lf.lfFaceName) < 0;
    });
    std::vector<OXLBFONTINFO> merged;
    for (const OXLBFONTINFO& font : fonts) {
        if (!merged.empty() && ::lstrcmpiW(merged.back().lf.lfFaceName, font.lf.lfFaceName) == 0) {
            // A TrueType face wins over its raster or device namesake.
            if (font.dwType == TRUETYPE_FONTTYPE)
                merged.back() = font;
            continue;
        }
        merged.push_back(font);
    }
    m_arrFontInfo.RemoveAll();
    for (const OXLBFONTINFO& font : merged)
        m_arrFontInfo.Add(font);
}

void COXFontListBox::FreeFonts()
{
    // The map holds the owning pointers and the items only borrow them, so the list has to be
    // emptied before this runs on a live window.
    POSITION pos = m_mapSampleFonts.GetStartPosition();
    while (pos != nullptr) {
        CFont* font = nullptr;
        int index = 0;
        m_mapSampleFonts.GetNextAssoc(pos, font, index);
        delete font;
    }
    m_mapSampleFonts.RemoveAll();
}

const OXLBFONTINFO* COXFontListBox::FindFontInfo(CFont* font) const
{
    // The pointer returned leads into m_arrFontInfo and is good only until that array next
    // changes.
    int index = -1;
    if (font == nullptr || !m_mapSampleFonts.Lookup(font, index) || index < 0 || index >= m_arrFontInfo.GetSize())
        return nullptr;
    return &m_arrFontInfo[index];
}

BOOL COXFontListBox::RefillFonts()
{
    if (m_hWnd == nullptr)
        return FALSE;
    BeginWaitCursor();
    // The items go first because they use the sample fonts that FreeFonts deletes.
    ResetContent();
    m_arrFontInfo.RemoveAll();
    FreeFonts();

    HDC dc = ::GetDC(nullptr);
    const BOOL screen = dc != nullptr;
    // The fallback DC is made once and kept until the destructor, while a screen DC is released
    // after each enumeration.
    if (!screen) {
        if (m_hDisplayDC == nullptr)
            m_hDisplayDC = ::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
        dc = m_hDisplayDC;
        m_hEnumDC = m_hDisplayDC;
    }
    if (dc != nullptr)
        ::EnumFontsW(dc, nullptr, &EnumFontProc, reinterpret_cast<LPARAM>(this));
    if (screen)
        ::ReleaseDC(nullptr, dc);
    SortAndMergeFonts();

    for (INT_PTR i = 0; i < m_arrFontInfo.GetSize(); ++i) {
        const OXLBFONTINFO& info = m_arrFontInfo[i];
        CFont* sample = new CFont;
        sample->CreateFontIndirect(&info.lf);
        // The index is the place in the merged array, not in the list, so it stays right when an
        // item moves to the used fonts.
        m_mapSampleFonts.SetAt(sample, static_cast<int>(i));
        OXLISTBOXITEM record;
        record.pFont = sample;
        record.clrText = ::GetSysColor(COLOR_WINDOWTEXT);
        record.clrBackground = ::GetSysColor(COLOR_WINDOW);
        record.clrHighlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        record.clrHighlightBackground = ::GetSysColor(COLOR_HIGHLIGHT);
        record.sTooltipText = info.lf.lfFaceName;
        record.nImageIndex = info.dwType == TRUETYPE_FONTTYPE ? 1 : 0;
        record.nIndent = 0;
        AddString(info.lf.lfFaceName, OXLBI_ALL, &record);
    }
    EndWaitCursor();
    return TRUE;
}

void COXFontListBox::GetItemTextSize(int index, int& width, int& height)
{
    width = 0;
    height = 0;
    if (m_hWnd == nullptr || (GetStyle() & LBS_HASSTRINGS) == 0)
        return;
    CString text = ItemText(index);
    HGDIOBJ font = nullptr;
    CFont* sample = GetItemFont(index);
    const OXLBFONTINFO* info = FindFontInfo(sample);
    // The same choice of text and font as in DrawItemText, else the measured size would not fit
    // what is drawn.
    if (info != nullptr && info->bSymbol) {
        text.Format(L"[%s]", info->lf.lfFaceName);
        font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    } else if (sample != nullptr) {
        font = sample->GetSafeHandle();
    } else {
        font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    }
    CClientDC dc(this);
    HGDIOBJ old = font != nullptr ? dc.SelectObject(font) : nullptr;
    CRect rect(0, 0, 0, 0);
    dc.DrawText(text, &rect, DT_CALCRECT | DT_SINGLELINE);
    if (old != nullptr)
        dc.SelectObject(old);
    // An implausible height counts as a failed measurement and leaves both results at 0.
    if (rect.Height() == 0 || rect.Height() > 5000)
        return;
    width = rect.Width();
    height = rect.Height();
}

void COXFontListBox::DrawItemText(CDC* dc, const CString& text, const CRect& rect, COLORREF colour, CFont* font)
{
    const OXLBFONTINFO* info = FindFontInfo(font);
    if (info != nullptr && info->bSymbol) {
        CString bracketed;
        bracketed.Format(L"[%s]", info->lf.lfFaceName);
        CFont* own = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
        COXListBoxEx::DrawItemText(dc, bracketed, rect, colour, own);
        return;
    }
    COXListBoxEx::DrawItemText(dc, text, rect, colour, font);
}

int COXFontListBox::AddItem(LPCWSTR text, UINT mask, const OXLISTBOXITEM* record)
{
    // Searches upwards from the end and stops at the used-fonts group. With m_nLastInMRU 1 and
    // Arial, Courier, Times at 2 to 4, "Georgia" passes Times, stops at Courier (3) and goes in at
    // 4; "Aardvark" passes all three and goes in at 2.
    int index = GetCount() - 1;
    for (; index > m_nLastInMRU; --index)
        if (ItemText(index).CompareNoCase(text) <= 0)
            break;
    const int at = index > m_nLastInMRU ? index + 1 : m_nLastInMRU + 1;
    return InsertString(at, text, mask, record);
}

BOOL COXFontListBox::FillFontsForInit(BOOL keepSelection)
{
    // Stays -1 for a multiple-selection list, and SetCurSel(-1) then clears the selection. It is
    // restored by index, and last, because ResetContent drops it.
    int selection = -1;
    if (keepSelection && m_hWnd != nullptr && (GetStyle() & LBS_MULTIPLESEL) == 0)
        selection = GetCurSel();
    if (GetCount() > 0)
        ResetContent();
    if (!COXListBoxEx::InitListBox())
        return FALSE;
    SetRedraw(FALSE);
    RefillFonts();
    if (IsMRUPersistent())
        LoadMRU(OXLISTBOXEX_MRU_SECTION);
    if (keepSelection)
        SetCurSel(selection);
    SetRedraw(TRUE);
    return TRUE;
}

BOOL COXFontListBox::InitListBox()
{
    return FillFontsForInit(FALSE);
}

BOOL COXFontListBoxHelper::InitListBox()
{
    return FillFontsForInit(TRUE);
}

BOOL COXFontListBoxHelper::FilterFont(const OXLBFONTINFO& info)
{
    return m_pOwnerCombo != nullptr ? m_pOwnerCombo->FilterFont(info) : TRUE;
}
