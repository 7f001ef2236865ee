/*
 * Draws a caption two ways from one LOGFONTW: Draw makes a GDI font on each call, while DrawText
 * uses the GDI+ font, format and brush kept in the object. The constructor and SetLogFont run
 * BuildFont before Measure, because the size comes from the finished font. BuildFont may replace
 * the face in m_logFont, so the record is refilled only after it. Record values pass through
 * ZoomTimes on the way in and ZoomDivide on the way out.
 */
#include "core/GDIText.h"

#include "core/Log.h"

#include <cstdlib>
#include <memory>

IMPLEMENT_DYNAMIC(CGDIText, CMyBaseObject)

LPCWSTR CGDIText::s_pszFallbackFace = L"Arial";

namespace {

// Language of the string format: "custom, unspecified".
const LANGID kFormatLanguage = 0x1000;

// Draw-text flags: centred, word break, expand tabs, no prefix, edit control.
const UINT kGdiTextFlags = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;

// Copies at most 31 characters and a terminating null into lfFaceName, cutting a longer name; a
// null face becomes the empty string.
void SetFace(LOGFONTW& logFont, LPCWSTR face)
{
    lstrcpynW(logFont.lfFaceName, face != nullptr ? face : L"", LF_FACESIZE);
}

// A family for the face, or NULL when GDI+ does not know it.
Gdiplus::FontFamily* MakeFamily(LPCWSTR face)
{
    std::unique_ptr<Gdiplus::FontFamily> family(new Gdiplus::FontFamily(face));
    // The constructor reports failure only through its status, so both are asked; the smart
    // pointer frees a rejected family, and an accepted one belongs to the caller.
    if (family->GetLastStatus() != Gdiplus::Ok || !family->IsAvailable())
        return nullptr;
    return family.release();
}

// The name of GDI+'s generic sans-serif family, the last resort when neither
// the face nor "Arial" is installed. Taken through the flat API: the wrapper's
// cached generic family would outlive a restart of GDI+.
CString GenericSansSerifName()
{
    Gdiplus::GpFontFamily* generic = nullptr;
    if (Gdiplus::DllExports::GdipGetGenericFontFamilySansSerif(&generic) != Gdiplus::Ok || generic == nullptr)
        return CString();
    // Zeroed first: the result of the name call is not checked, and if it writes nothing the
    // function returns an empty string, which BuildFont skips.
    WCHAR name[LF_FACESIZE] = {};
    Gdiplus::DllExports::GdipGetFamilyName(generic, name, LANG_NEUTRAL);
    Gdiplus::DllExports::GdipDeleteFontFamily(generic);
    return CString(name);
}

// GDI+ style bits for the GDI font. Bold means a weight of exactly FW_BOLD (700), so 600 or 800
// gives a regular style; bold with italic gives 1 | 2 = 3.
int StyleOf(const LOGFONTW& logFont)
{
    int style = Gdiplus::FontStyleRegular;
    if (logFont.lfWeight == FW_BOLD)
        style |= Gdiplus::FontStyleBold;
    if (logFont.lfItalic)
        style |= Gdiplus::FontStyleItalic;
    if (logFont.lfUnderline)
        style |= Gdiplus::FontStyleUnderline;
    if (logFont.lfStrikeOut)
        style |= Gdiplus::FontStyleStrikeout;
    return style;
}

}  // namespace

CGDIText::CGDIText(CCommonTextData* pData) : m_pData(pData)
{
    if (pData != nullptr) {
        // Position and size start from the record, but a successful Measure at the end replaces
        // the width and height with those of the text.
        m_nX = ZoomTimes(static_cast<float>(pData->nX), g_fZoomX);
        m_nY = ZoomTimes(static_cast<float>(pData->nY), g_fZoomY);
        m_nWidth = ZoomTimes(static_cast<float>(pData->nWidth), g_fZoomX);
        m_nHeight = ZoomTimes(static_cast<float>(pData->nHeight), g_fZoomY);
        m_crColor = pData->crColor | 0xFF000000;
        m_strText = pData->strText;
        SetFace(m_logFont, pData->strFace);
        m_logFont.lfHeight = ZoomTimes(static_cast<float>(pData->nSize), g_fZoomY);
        m_logFont.lfCharSet = DEFAULT_CHARSET;
        m_logFont.lfWeight = pData->bBold ? FW_BOLD : FW_NORMAL;
        m_logFont.lfItalic = static_cast<BYTE>(pData->bItalic);
        m_logFont.lfUnderline = static_cast<BYTE>(pData->bUnderline);
        m_logFont.lfStrikeOut = static_cast<BYTE>(pData->bStrikeOut);
    } else {
        // Without a record lfHeight stays 0, so BuildFont makes a font of one pixel until a setter
        // gives another height.
        m_crColor = 0xFF000000;
        SetFace(m_logFont, L"Arial");
        m_logFont.lfCharSet = DEFAULT_CHARSET;
        m_logFont.lfWeight = FW_NORMAL;
    }
    BuildFont();
    SetBrushColor();
    Measure();
}

CGDIText::~CGDIText()
{
    ReleaseFont();
    delete m_pBrush;
}

// Each pointer is cleared after its delete, so BuildFont can call this before every rebuild and
// the destructor once more.
void CGDIText::ReleaseFont()
{
    delete m_pStringFormat;
    m_pStringFormat = nullptr;
    delete m_pFont;
    m_pFont = nullptr;
    delete m_pFontFamily;
    m_pFontFamily = nullptr;
}

void CGDIText::BuildFont()
{
    ReleaseFont();
    m_pFontFamily = MakeFamily(m_logFont.lfFaceName);
    if (m_pFontFamily == nullptr) {
        // Logged before SetFace overwrites the name that was not found.
        Log(1, L"[error] Font %s not found, using %s.\n", m_logFont.lfFaceName, s_pszFallbackFace);
        SetFace(m_logFont, s_pszFallbackFace);
        m_pFontFamily = MakeFamily(m_logFont.lfFaceName);
    }
    const int style = StyleOf(m_logFont);
    // A height of 0 would make no font at all; one pixel is the least there is.
    const float emSize = static_cast<float>(m_logFont.lfHeight != 0 ? std::abs(m_logFont.lfHeight) : 1);
    if (m_pFontFamily != nullptr) {
        // UnitPixel keeps the size independent of the surface's resolution; lfHeight 24 and -24
        // both give an em size of 24.
        m_pFont = new Gdiplus::Font(m_pFontFamily, emSize, style, Gdiplus::UnitPixel);
        if (m_pFont->GetLastStatus() != Gdiplus::Ok) {
            delete m_pFont;
            m_pFont = nullptr;
        }
    }
    if (m_pFont == nullptr) {
        // Neither the face nor "Arial" (or not in this style): the generic
        // sans-serif family, whose real name the caption then carries.
        delete m_pFontFamily;
        // Cleared because the generic name may be empty; the pointer would otherwise still hold
        // the deleted family.
        m_pFontFamily = nullptr;
        const CString generic = GenericSansSerifName();
        if (!generic.IsEmpty())
            m_pFontFamily = MakeFamily(generic);
        if (m_pFontFamily != nullptr) {
            Log(1, L"[error] Font %s not usable, using %s.\n", m_logFont.lfFaceName, static_cast<LPCWSTR>(generic));
            SetFace(m_logFont, generic);
            m_pFont = new Gdiplus::Font(m_pFontFamily, emSize, style, Gdiplus::UnitPixel);
            if (m_pFont->GetLastStatus() != Gdiplus::Ok) {
                delete m_pFont;
                m_pFont = nullptr;
            }
        }
        if (m_pFont == nullptr)
            Log(1, L"[error] No font for caption %s.\n", static_cast<LPCWSTR>(m_strText));
    }
    // Made even when no font was found, as ReleaseFont has deleted the previous one; DrawText
    // passes it on without a check.
    m_pStringFormat = new Gdiplus::StringFormat(0, kFormatLanguage);
}

void CGDIText::SetBrushColor()
{
    // A COLORREF holds red in its low byte, so the channels are taken out one by one: 0xFF0000FF
    // becomes opaque red. The alpha is fixed at 0xFF, whatever the high byte holds.
    const Gdiplus::Color colour(0xFF, GetRValue(m_crColor), GetGValue(m_crColor), GetBValue(m_crColor));
    if (m_pBrush == nullptr)
        m_pBrush = new Gdiplus::SolidBrush(colour);
    else
        m_pBrush->SetColor(colour);
}

// Without a font, or when measuring fails, the object keeps the size it had.
void CGDIText::Measure()
{
    if (m_pFont == nullptr || m_pStringFormat == nullptr)
        return;
    // Measured on the main window, as the caption will be seen; a thread
    // without one (a test, a program still starting) measures on the screen.
    std::unique_ptr<Gdiplus::Graphics> graphics;
    CWnd* mainWnd = FwGetMainWnd();
    if (mainWnd != nullptr && mainWnd->GetSafeHwnd() != nullptr) {
        graphics.reset(new Gdiplus::Graphics(mainWnd->GetSafeHwnd()));
        if (graphics->GetLastStatus() != Gdiplus::Ok)
            graphics.reset();
    }
    HDC screen = nullptr;
    if (graphics == nullptr) {
        screen = ::GetDC(nullptr);
        graphics.reset(new Gdiplus::Graphics(screen));
    }
    Gdiplus::RectF bounds;
    // An empty layout rectangle sets no limit, so the text is not wrapped and only its own line
    // breaks count.
    if (graphics->MeasureString(m_strText, -1, m_pFont, Gdiplus::RectF(0, 0, 0, 0), m_pStringFormat, &bounds) ==
        Gdiplus::Ok) {
        // The fraction is cut off before the 2 is added: a width of 100.7 gives 102.
        m_nWidth = static_cast<int>(bounds.Width) + 2;
        m_nHeight = static_cast<int>(bounds.Height) + 2;
    }
    // The Graphics must go before the DC it draws on is released.
    graphics.reset();
    if (screen != nullptr)
        ::ReleaseDC(nullptr, screen);
}

void CGDIText::Draw(CDC* pDC, int dx, int dy)
{
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr)
        return;
    HDC dc = pDC->GetSafeHdc();
    FwGdiObject<HFONT> font(::CreateFontIndirectW(&m_logFont));
    if (!font) {
        // This fallback is written into m_logFont itself, so later calls to Draw start from it
        // too.
        SetFace(m_logFont, L"Arial");
        m_logFont.lfHeight = 24;
        m_logFont.lfWeight = FW_NORMAL;
        m_logFont.lfCharSet = DEFAULT_CHARSET;
        font.Reset(::CreateFontIndirectW(&m_logFont));
    }
    const int previousMode = ::SetBkMode(dc, TRANSPARENT);
    // GDI reads the high byte of a COLORREF as a palette flag: plain RGB only.
    const COLORREF previousColour = ::SetTextColor(dc, m_crColor & 0x00FFFFFF);
    HGDIOBJ previousFont = font ? ::SelectObject(dc, font.Get()) : nullptr;
    RECT rect = {m_nX + dx, m_nY + dy, m_nX + m_nWidth + dx, m_nY + m_nHeight + dy};
    ::DrawTextW(dc, m_strText, -1, &rect, kGdiTextFlags);
    // The former font goes back first: GDI must not delete a font that is still selected into a
    // DC.
    if (font)
        ::SelectObject(dc, previousFont);
    ::SetTextColor(dc, previousColour);
    ::SetBkMode(dc, previousMode);
}

int CGDIText::HitTest(int px, int py)
{
    // Left and top edges belong to the caption, right and bottom do not: at x 10 with width 20, 10
    // to 29 hit. A width or height of 0 is never hit.
    return px >= m_nX && px < m_nX + m_nWidth && py >= m_nY && py < m_nY + m_nHeight;
}

void CGDIText::Move(int dx, int dy)
{
    // The base class moves the object first, since the record is then filled from the resulting
    // position.
    CMyBaseObject::Move(dx, dy);
    if (m_pData == nullptr)
        return;
    m_pData->nX = ZoomDivide(static_cast<float>(m_nX), g_fZoomX);
    m_pData->nY = ZoomDivide(static_cast<float>(m_nY), g_fZoomY);
    m_pData->nWidth = ZoomDivide(static_cast<float>(m_nWidth), g_fZoomX);
    m_pData->nHeight = ZoomDivide(static_cast<float>(m_nHeight), g_fZoomY);
}

void CGDIText::DrawText(Gdiplus::Graphics* pGraphics)
{
    if (pGraphics == nullptr || m_pFont == nullptr || m_pBrush == nullptr)
        return;
    // The layout is the measured rectangle, so any change of text or font needs Measure before the
    // next drawing.
    const Gdiplus::RectF layout(static_cast<float>(m_nX), static_cast<float>(m_nY), static_cast<float>(m_nWidth),
                                static_cast<float>(m_nHeight));
    pGraphics->DrawString(m_strText, -1, m_pFont, layout, m_pStringFormat, m_pBrush);
}

int CGDIText::IntersectsRect(LPCRECT pRect)
{
    // A null rectangle meets nothing.
    if (pRect == nullptr)
        return FALSE;
    return CMyBaseObject::IntersectsRect(CRect(*pRect));
}

// The two offsets are ignored; the frame is drawn by the base class.
void CGDIText::DrawFrame(CDC* pDC, int, int)
{
    CMyBaseObject::DrawFrame(pDC);
}

// Colour does not affect the size, so nothing is measured; the record gets the colour without its
// high byte.
void CGDIText::SetColor(COLORREF colour)
{
    m_crColor = colour;
    SetBrushColor();
    if (m_pData != nullptr)
        m_pData->crColor = colour & 0x00FFFFFF;
}

void CGDIText::SetText(const CString& text)
{
    m_strText = text;
    // The new width and height reach the record with the next Move or RefillRecord.
    Measure();
    if (m_pData != nullptr)
        m_pData->strText = text;
}

void CGDIText::SetLogFont(const LOGFONTW& logFont)
{
    m_logFont = logFont;
    // The order matters: Measure needs the new font, and RefillRecord must come last to store the
    // new size and the face BuildFont settled on.
    BuildFont();
    SetBrushColor();
    Measure();
    RefillRecord();
}

void CGDIText::SetFaceName(LPCWSTR pszFace)
{
    // Changing a copy keeps height, weight and the other attributes, and SetLogFont then does the
    // whole rebuild.
    LOGFONTW logFont = m_logFont;
    SetFace(logFont, pszFace);
    SetLogFont(logFont);
}

void CGDIText::SetFontHeight(int height)
{
    LOGFONTW logFont = m_logFont;
    logFont.lfHeight = height;
    SetLogFont(logFont);
}

void CGDIText::RefillRecord()
{
    if (m_pData == nullptr)
        return;
    m_pData->nX = ZoomDivide(static_cast<float>(m_nX), g_fZoomX);
    m_pData->nY = ZoomDivide(static_cast<float>(m_nY), g_fZoomY);
    m_pData->nWidth = ZoomDivide(static_cast<float>(m_nWidth), g_fZoomX);
    m_pData->nHeight = ZoomDivide(static_cast<float>(m_nHeight), g_fZoomY);
    // Unlike BuildFont, this keeps the sign of lfHeight, so a negative height is stored as a
    // negative size.
    m_pData->nSize = ZoomDivide(static_cast<float>(m_logFont.lfHeight), g_fZoomY);
    m_pData->crColor = m_crColor & 0x00FFFFFF;
    // The same exact test as in StyleOf, so the record's flag agrees with the style drawn by GDI+.
    m_pData->bBold = m_logFont.lfWeight == FW_BOLD;
    m_pData->bItalic = m_logFont.lfItalic != 0;
    m_pData->bStrikeOut = m_logFont.lfStrikeOut != 0;
    m_pData->bUnderline = m_logFont.lfUnderline != 0;
    m_pData->strFace = m_logFont.lfFaceName;
    m_pData->strText = m_strText;
}
