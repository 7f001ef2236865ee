// A caption overlay drawn with GDI+ (and with GDI where a DC is given). Built
// from a record, it writes every change of position, colour, font and text
// back into that record in model units.
#pragma once

#include "core/CommonTextData.h"
#include "core/MyBaseObject.h"

class CGDIText : public CMyBaseObject {
    DECLARE_DYNAMIC(CGDIText)
public:
    explicit CGDIText(CCommonTextData* pData);
    ~CGDIText() override;

    using CMyBaseObject::DrawFrame;
    using CMyBaseObject::IntersectsRect;

    void Draw(CDC* pDC, int dx, int dy) override;
    int HitTest(int px, int py) override;
    void Move(int dx, int dy) override;
    // The caption into the object's rectangle with GDI+.
    virtual void DrawText(Gdiplus::Graphics* pGraphics);
    virtual int IntersectsRect(LPCRECT pRect);
    virtual void DrawFrame(CDC* pDC, int dx, int dy);

    void SetColor(COLORREF colour);
    // New text: the object is measured again; the record takes the text only.
    void SetText(const CString& text);
    // New font (lfHeight in the surface's pixels): the object is measured
    // again and the record refilled from it.
    void SetLogFont(const LOGFONTW& logFont);
    void SetFaceName(LPCWSTR pszFace);
    void SetFontHeight(int height);

    COLORREF m_crColor = 0;  // the high byte is 0xFF
    CString m_strText;
    LOGFONTW m_logFont = {};
    Gdiplus::FontFamily* m_pFontFamily = nullptr;
    Gdiplus::Font* m_pFont = nullptr;
    Gdiplus::StringFormat* m_pStringFormat = nullptr;
    Gdiplus::SolidBrush* m_pBrush = nullptr;
    CCommonTextData* m_pData = nullptr;  // the linked record, not owned

    // The face an unknown one falls back to before GDI+'s generic sans-serif
    // family. A seam: tests name a missing face here to stand for a Wine
    // prefix without "Arial".
    static LPCWSTR s_pszFallbackFace;

private:
    // Family, font and format from m_logFont; an unknown face falls back to an
    // installed one, and m_logFont names the face really used.
    void BuildFont();
    void ReleaseFont();
    void SetBrushColor();
    // Width and height from the text's measured size, plus 2 each.
    void Measure();
    void RefillRecord();
};
