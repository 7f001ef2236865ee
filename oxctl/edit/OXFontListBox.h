// COXFontListBox: an extended list box with one item per installed font face,
// each drawn in a sample of its own font with a type mark (a printer for
// device and raster fonts, "TT" for TrueType) and its name as tooltip. Symbol
// faces are shown by name in brackets, in the list's own font. The used fonts
// form the most-recently-used group (at most 6).
//
// COXFontListBoxHelper is the same list living inside a font combo box as its
// drop list.
#pragma once

#include "oxctl/edit/OXListBoxEx.h"

struct _tagOXLBFONTINFO {
    LOGFONTW lf;   // as enumerated; lfHeight the sample height, lfWidth 0
    DWORD dwType;  // RASTER_FONTTYPE, DEVICE_FONTTYPE, TRUETYPE_FONTTYPE
    BOOL bSymbol;  // drawn and measured by name in brackets
};
typedef _tagOXLBFONTINFO OXLBFONTINFO;

class COXFontComboBox;

class COXFontListBox : public COXListBoxEx {
    DECLARE_DYNAMIC(COXFontListBox)
public:
    COXFontListBox();
    ~COXFontListBox() override;

    BOOL InitListBox() override;
    void GetItemTextSize(int index, int& width, int& height) override;
    int AddItem(LPCWSTR text, UINT mask, const OXLISTBOXITEM* record) override;
    void DrawItemText(CDC* dc, const CString& text, const CRect& rect, COLORREF colour, CFont* font) override;

    virtual HDC GetEnumDC() const { return m_hEnumDC; }
    virtual int GetSampleHeight() const { return m_nSampleHeight; }
    // TRUE keeps the font.
    virtual BOOL FilterFont(const OXLBFONTINFO& info);

    BOOL RefillFonts();
    void FreeFonts();

    // The enumeration step for one font (also used by tests with made-up
    // fonts): sample height, type and symbol mark, then the filter.
    void AddEnumeratedFont(const LOGFONTW& logFont, DWORD fontType);
    // Sorts by face name (case-insensitive) and merges equal names, keeping
    // a TrueType face over another kind.
    void SortAndMergeFonts();
    // The symbol rule: SYMBOL_CHARSET, or a face name that marks a symbol
    // or line-drawing face.
    static BOOL IsSymbolFont(const LOGFONTW& logFont);

    INT_PTR GetFontCount() const { return m_arrFontInfo.GetSize(); }
    const OXLBFONTINFO& GetFontInfo(INT_PTR index) const { return m_arrFontInfo[index]; }
    // The font information of a sample font; NULL for another font.
    const OXLBFONTINFO* FindFontInfo(CFont* font) const;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    // Refill between redraw off and on; the helper keeps the selection.
    BOOL FillFontsForInit(BOOL keepSelection);

    CArray<OXLBFONTINFO, const OXLBFONTINFO&> m_arrFontInfo;
    CMap<CFont*, CFont*, int, int> m_mapSampleFonts{10};
    int m_nSampleHeight = 20;
    HDC m_hEnumDC = nullptr;
    HDC m_hDisplayDC = nullptr;
    CImageList m_imageTypes;
};

class COXFontListBoxHelper : public COXFontListBox {
    DECLARE_DYNAMIC(COXFontListBoxHelper)
public:
    BOOL InitListBox() override;
    BOOL FilterFont(const OXLBFONTINFO& info) override;

    COXFontComboBox* m_pOwnerCombo = nullptr;
};
