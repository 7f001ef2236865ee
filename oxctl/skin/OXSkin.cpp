/*
 * Computes the colours and shared drawing of the classic, Office XP and Office 2003 looks, and
 * lets the application switch between them at run time. Each skin creates and owns drawing helpers
 * for the controls; the XP and 2003 helpers get a pointer back to their skin to ask it for
 * colours. The 2003 skin builds on the XP one and falls back to XP or plain system colours when no
 * visual style is active. The application object owns the skins by name, and choosing one stores
 * it first and then makes the existing windows lay out and paint again. Drawing code gets the
 * choice through OXGetCurrentSkin, which may return null.
 */
#include <algorithm>

#include "oxctl/skin/OXSkin.h"

#include "oxctl/skin/OXDockbarSkin.h"
#include "oxctl/skin/OXFrameSkin.h"
#include "oxctl/skin/OXMenuSkin.h"
#include "oxctl/skin/OXMiniFrameSkin.h"
#include "oxctl/skin/OXShortcutBarSkin.h"
#include "oxctl/skin/OXStatusbarSkin.h"
#include "oxctl/skin/OXTabSkin.h"
#include "oxctl/skin/OXToolbarSkin.h"

// While this is null, ApplySkinToMiniFrames does nothing, so a module that has a mini frame class
// must set it before floating frames can follow a change of skin.
CRuntimeClass* g_pOXMiniFrameClass = nullptr;

namespace {

// Read anew on each call and not cached, so a change of the system colours shows at the next
// paint.
COLORREF Sys(int index)
{
    return ::GetSysColor(index);
}

const COLORREF kBlack = RGB(0, 0, 0);

void FillColour(CDC* dc, const CRect& rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FillRect(rect, &brush);
}

}  // namespace

// ---------------------------------------------------------------------------
// COXSkin and the classic skin

COXSkin::COXSkin() = default;

// Runs after the destructor of the derived skin, so a helper's destructor must not call back into
// the skin for a colour: the derived part is already gone.
COXSkin::~COXSkin()
{
    delete m_pToolbarSkin;
    delete m_pMenuSkin;
    delete m_pToolbarSkin2;
    delete m_pDockbarSkin;
    delete m_pTabSkin;
    delete m_pShortcutBarSkin;
    delete m_pMiniFrameSkin;
    delete m_pStatusbarSkin;
    delete m_pFrameSkin;
}

COXSkinClassic::COXSkinClassic()
{
    m_strName = L"Classic";
    m_pToolbarSkin = new COXToolbarSkinClassic;
    m_pMenuSkin = new COXMenuSkinClassic;
    // A separate object and not a second pointer to the first one, because the destructor deletes
    // both members.
    m_pToolbarSkin2 = new COXToolbarSkinClassic;
    m_pDockbarSkin = new COXDockbarSkinClassic;
    m_pTabSkin = new COXTabSkinClassic;
    m_pShortcutBarSkin = new COXShortcutBarSkinClassic;
    m_pMiniFrameSkin = new COXMiniFrameSkinClassic;
    m_pStatusbarSkin = new COXStatusbarSkinClassic;
    m_pFrameSkin = new COXFrameSkinClassic;
}

// ---------------------------------------------------------------------------
// Office XP

COXSkinXP::COXSkinXP()
{
    m_strName = L"Office XP";
    // The helpers receive a skin that is not fully constructed yet, so their constructors may keep
    // the pointer but should not ask it for colours.
    m_pToolbarSkin = new COXToolbarSkinXP(this);
    m_pMenuSkin = new COXMenuSkinXP(this);
    m_pToolbarSkin2 = new COXToolbarSkinXP(this);
    m_pDockbarSkin = new COXDockbarSkinXP(this);
    m_pTabSkin = new COXTabSkinXP(this);
    m_pShortcutBarSkin = new COXShortcutBarSkinXP(this);
    m_pMiniFrameSkin = new COXMiniFrameSkinXP(this);
    m_pStatusbarSkin = new COXStatusbarSkinXP(this);
    m_pFrameSkin = new COXFrameSkinXP(this);
}

// The int only selects this overload, and its value is ignored. It creates no helpers, so a
// derived skin can create its own set without leaking the XP one.
COXSkinXP::COXSkinXP(int) {}

COLORREF COXSkinXP::GetHotColor()
{
    return ::MixColors(Sys(COLOR_WINDOW), Sys(COLOR_HIGHLIGHT), 0.7f, 0.3f);
}
COLORREF COXSkinXP::GetCheckedColor()
{
    // The three weights belong to the colours in the same order and add up to 1 (0.42 + 0.48 +
    // 0.1). Keep that sum when tuning a mix, or the result gets darker or brighter as a whole.
    return ::MixColors(Sys(COLOR_BTNFACE), Sys(COLOR_WINDOW), Sys(COLOR_HIGHLIGHT), 0.42f, 0.48f, 0.1f);
}
COLORREF COXSkinXP::GetPressedColor()
{
    return ::MixColors(Sys(COLOR_WINDOW), Sys(COLOR_HIGHLIGHT), 0.5f, 0.5f);
}
COLORREF COXSkinXP::GetHotBorderColor()
{
    return Sys(COLOR_HIGHLIGHT);
}
COLORREF COXSkinXP::GetMenuColor()
{
    return ::MixColors(Sys(COLOR_WINDOW), Sys(COLOR_BTNFACE), 0.86f, 0.14f);
}
COLORREF COXSkinXP::GetMenuBorderColor()
{
    return Sys(COLOR_BTNSHADOW);
}
COLORREF COXSkinXP::GetToolbarColor()
{
    return ::MixColors(Sys(COLOR_WINDOW), Sys(COLOR_BTNFACE), 0.16f, 0.84f);
}
COLORREF COXSkinXP::GetFaceColor()
{
    return Sys(COLOR_BTNFACE);
}
COLORREF COXSkinXP::GetTabTextColor()
{
    return ::AddToColor(Sys(COLOR_GRAYTEXT), -8, -12, -22);
}
COLORREF COXSkinXP::GetSeparatorColor()
{
    return ::AddToColor(Sys(COLOR_BTNSHADOW), 38, 38, 38);
}
COLORREF COXSkinXP::GetBorderColor()
{
    return Sys(COLOR_BTNSHADOW);
}
COLORREF COXSkinXP::GetGripperColor()
{
    return ::AddToColor(Sys(COLOR_BTNSHADOW), 32, 32, 32);
}
COLORREF COXSkinXP::GetMiniFrameCaptionColor()
{
    return Sys(COLOR_BTNSHADOW);
}
COLORREF COXSkinXP::GetMiniFrameCaptionTextColor()
{
    return Sys(COLOR_CAPTIONTEXT);
}
COLORREF COXSkinXP::GetMiniFrameBorderColor()
{
    return ::AddToColor(Sys(COLOR_BTNSHADOW), -9, -9, -9);
}
COLORREF COXSkinXP::GetMiniFrameBackgroundColor()
{
    return GetToolbarColor();
}
COLORREF COXSkinXP::GetDisabledTextColor()
{
    return Sys(COLOR_GRAYTEXT);
}
COLORREF COXSkinXP::GetDisabledMenuTextColor()
{
    return GetSeparatorColor();
}
COLORREF COXSkinXP::GetDarkFaceColor()
{
    return ::AddToColor(Sys(COLOR_BTNFACE), -8, -8, -8);
}
COLORREF COXSkinXP::GetTabBackColor()
{
    return ::ScaleColor(Sys(COLOR_BTNFACE), 1.2f);
}
COLORREF COXSkinXP::GetStatusPaneBorderColor()
{
    return ::StatusPaneBorderColor(Sys(COLOR_BTNFACE));
}

// Copies a bitmap but leaves the destination alone where the source has the transparent colour,
// using XOR, AND, XOR. With destination 0x0F and source 0x33 the first step gives 0x3C. A
// transparent pixel is ANDed with ones and XORed back to 0x0F; an opaque one is ANDed to 0 and
// becomes 0x33. The bitmap must not be selected into another device context, because GDI allows
// only one at a time.
void COXSkinXP::DrawTransparentBitmap(CBitmap* bitmap, CDC* dc, int x, int y, int width, int height,
                                      COLORREF transparent)
{
    // When a monochrome bitmap is copied to a colour surface, its 1 bits take the background
    // colour and its 0 bits the text colour. White and black make the mask act as all ones and all
    // zeros in the AND step.
    const COLORREF oldBack = dc->SetBkColor(RGB(255, 255, 255));
    const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    CDC source;
    source.CreateCompatibleDC(dc);
    CDC mask;
    mask.CreateCompatibleDC(dc);
    CBitmap maskBitmap;
    // One plane with one bit per pixel: the mask has to be monochrome for the copy below to turn
    // colours into a yes or no.
    maskBitmap.Attach(::CreateBitmap(width, height, 1, 1, nullptr));
    CBitmap* oldSource = source.SelectObject(bitmap);
    CBitmap* oldMask = mask.SelectObject(&maskBitmap);
    // In a copy from colour to monochrome, pixels equal to the source's background colour become 1
    // and all others 0, so this must be set before the mask is filled.
    source.SetBkColor(transparent);
    mask.BitBlt(0, 0, width, height, &source, 0, 0, SRCCOPY);
    dc->BitBlt(x, y, width, height, &source, 0, 0, SRCINVERT);
    dc->BitBlt(x, y, width, height, &mask, 0, 0, SRCAND);
    dc->BitBlt(x, y, width, height, &source, 0, 0, SRCINVERT);
    // Both bitmaps are taken out before the device contexts go, which also lets the caller select
    // its bitmap again.
    source.SelectObject(oldSource);
    mask.SelectObject(oldMask);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
}

// Draws a gripper as groups that repeat every 4 pixels: two lines in the gripper colour, then
// window-coloured lines offset by one pixel as a highlight. With column set the groups run down
// the rectangle, otherwise across it.
void COXSkinXP::DrawGripperDots(CDC* dc, CRect rect, BOOL column)
{
    CPen gripper(PS_SOLID, 1, GetGripperColor());
    CPen window(PS_SOLID, 1, Sys(COLOR_WINDOW));
    // Only this first selection returns the caller's pen. The later ones swap the two local pens,
    // so their results are ignored and this one is restored at the end.
    CPen* old = dc->SelectObject(&gripper);
    if (column) {
        // The end is included: for top 0 and bottom 8 the groups start at 0, 4 and 8, and the last
        // one reaches row 10, so the marks can extend past the rectangle.
        for (int y = rect.top; y <= rect.bottom; y += 4) {
            dc->SelectObject(&gripper);
            dc->MoveTo(rect.left, y);
            dc->LineTo(rect.right, y);
            dc->MoveTo(rect.left, y + 1);
            dc->LineTo(rect.right, y + 1);
            dc->SelectObject(&window);
            dc->MoveTo(rect.left + 1, y + 2);
            dc->LineTo(rect.right + 1, y + 1);
            dc->MoveTo(rect.left + 1, y + 2);
            dc->LineTo(rect.right + 1, y + 2);
        }
    } else {
        for (int x = rect.left; x <= rect.right; x += 4) {
            dc->SelectObject(&gripper);
            dc->MoveTo(x, rect.top);
            dc->LineTo(x, rect.bottom);
            dc->MoveTo(x + 1, rect.top);
            dc->LineTo(x + 1, rect.bottom);
            dc->SelectObject(&window);
            dc->MoveTo(x + 2, rect.top + 1);
            dc->LineTo(x + 1, rect.bottom + 1);
            dc->MoveTo(x + 2, rect.top + 1);
            dc->LineTo(x + 2, rect.bottom + 1);
        }
    }
    // The local pens must not be selected any more when they are destroyed on return.
    dc->SelectObject(old);
}

// Hook for DrawCaptionButton. FALSE means that nothing was painted, and the caller then fills the
// button with the plain background colour.
BOOL COXSkinXP::DrawCaptionButtonBackground(CDC*, const CRect&, CWnd*)
{
    return FALSE;
}

// Composes the button off screen and copies it in one step, which avoids flicker. The picture
// starts at 0,0, while rect stays in window coordinates for the hit test, the background hook and
// the final copy.
void COXSkinXP::DrawCaptionButton(CDC* dc, CRect rect, UINT glyph, BOOL inactive, BOOL invert, COLORREF background,
                                  CWnd* window)
{
    const int w = rect.Width();
    const int h = rect.Height();
    // The glyph bitmap is 4 pixels smaller than the button each way, so a button of 4 pixels or
    // less would leave it no area.
    if (w <= 4 || h <= 4)
        return;
    COLORREF tint = 0;
    if (inactive) {
        tint = invert ? ::AddToColor(background, 64, 64, 64) : ::AddToColor(background, -96, -96, -96);
        // An inactive button gets its colour from the tint step at the end, which replaces black
        // pixels. The glyph therefore has to stay dark, so the inversion asked for by the caller
        // is dropped.
        invert = FALSE;
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CRect windowRect;
    window->GetWindowRect(windowRect);
    // The cursor arrives in screen coordinates. Subtracting the window's corner brings it into the
    // same system as rect: a cursor at 510 over a window that starts at 500 becomes 10.
    cursor.Offset(-windowRect.left, -windowRect.top);
    const BOOL over = rect.PtInRect(cursor);
    // A capture held by whichever window of this thread counts as a held mouse button, so the
    // button under the cursor is then drawn as pressed.
    const BOOL captured = ::GetCapture() != nullptr;
    bool hasBrush = false;
    COLORREF brushColour = 0;
    if (captured && over) {
        hasBrush = true;
        brushColour = GetPressedColor();
    } else if (over) {
        hasBrush = true;
        brushColour = GetHotColor();
    }
    CDC a;
    a.CreateCompatibleDC(dc);
    CBitmap picture;
    // Made compatible with dc and not with the memory context, because a new memory context holds
    // a monochrome bitmap and would give a monochrome result.
    picture.CreateCompatibleBitmap(dc, w, h);
    CBitmap* oldA = a.SelectObject(&picture);
    const CRect r0(0, 0, w, h);
    // An inactive button never gets the hot or pressed fill, even under the cursor; it goes on to
    // the background branch.
    if (hasBrush && !inactive) {
        CPen pen(PS_SOLID, 1, GetHotBorderColor());
        CBrush brush(brushColour);
        CPen* oldPen = a.SelectObject(&pen);
        CBrush* oldBrush = a.SelectObject(&brush);
        a.Rectangle(r0);
        a.SelectObject(oldBrush);
        a.SelectObject(oldPen);
    } else if (!DrawCaptionButtonBackground(&a, rect, window)) {
        // Reached only when the hook reports that it painted nothing. The hook gets rect and not
        // r0, because it needs the button's position to line up a gradient.
        FillColour(&a, r0, background);
    }
    CDC b;
    b.CreateCompatibleDC(dc);
    CBitmap glyphBitmap;
    glyphBitmap.CreateCompatibleBitmap(dc, w - 4, h - 4);
    CBitmap* oldB = b.SelectObject(&glyphBitmap);
    // As large as the whole button but shifted by -2, so the outer 2 pixels fall outside the
    // bitmap and are clipped. A 16 by 16 button has a 12 by 12 bitmap and a rectangle from -2 to
    // 14.
    CRect glyphRect(-2, -2, w - 4 + 2, h - 4 + 2);
    b.DrawFrameControl(glyphRect, DFC_CAPTION, glyph | DFCS_FLAT);
    // The face colour is the ground on which the system draws the glyph, so it serves as the
    // transparent colour.
    COLORREF key = Sys(COLOR_BTNFACE);
    // The glyph is inverted while pressed, and also when the caller asks for it and the cursor is
    // elsewhere. A button that is merely hot keeps the dark glyph on its light fill.
    if ((captured && over) || (invert && !over)) {
        HGDIOBJ oldBrush = b.SelectObject(::GetStockObject(WHITE_BRUSH));
        // PATINVERT uses only the brush and the destination, so naming the same context as source
        // does no harm. The white brush flips each bit.
        b.BitBlt(0, 0, w - 4, h - 4, &b, 0, 0, PATINVERT);
        b.SelectObject(oldBrush);
        // The ground was inverted with the glyph, so the key has to follow: a face of 240, 240,
        // 240 is now 15, 15, 15. With the old key the ground would be copied as a solid block.
        key = ::InvertColor(key);
    }
    // Has to come before the next call, which selects the same bitmap into a context of its own.
    b.SelectObject(oldB);
    DrawTransparentBitmap(&glyphBitmap, &a, 2, 2, w - 4, h - 4, key);
    // Declared outside the branch because it is still selected into the picture context during the
    // final copy and must live until then.
    CBitmap tinted;
    if (inactive) {
        // Frees the finished picture so that it can be the source below. The tinted bitmap takes
        // its place, and the final copy reads the same context in both cases.
        a.SelectObject(oldA);
        tinted.CreateCompatibleBitmap(dc, w, h);
        a.SelectObject(&tinted);
        FillColour(&a, r0, tint);
        // With black as the transparent colour, the black pixels of the picture let the tint show
        // through and everything else is copied as it was.
        DrawTransparentBitmap(&picture, &a, 0, 0, w, h, kBlack);
    }
    dc->BitBlt(rect.left, rect.top, w, h, &a, 0, 0, SRCCOPY);
    a.SelectObject(oldA);
}

// ---------------------------------------------------------------------------
// Office 2003

COXSkin2003::COXSkin2003() : COXSkinXP(0)
{
    Build();
}

// Takes the name of the theme library to use; otherwise the same as the default constructor.
COXSkin2003::COXSkin2003(LPCWSTR themeLibrary) : COXSkinXP(0), m_uxTheme(themeLibrary)
{
    Build();
}

// Shared by both constructors. They use the int constructor of the XP skin, so the helper pointers
// are filled here for the first time and nothing is overwritten.
void COXSkin2003::Build()
{
    m_hMsimg32 = ::LoadLibraryW(L"Msimg32.dll");
    // Looked up at run time, so the skin also works without the export: the gradient methods test
    // the pointer for null and draw with plain lines instead.
    if (m_hMsimg32 != nullptr)
        m_pfnGradientFill = FwGetProcAddress<GradientFillProc>(m_hMsimg32, "GradientFill");
    m_strName = L"Office 2003";
    m_pToolbarSkin = new COXToolbarSkin2003(this);
    m_pMenuSkin = new COXMenuSkin2003(this);
    m_pToolbarSkin2 = new COXToolbarSkinXP(this);
    m_pDockbarSkin = new COXDockbarSkin2003(this);
    m_pTabSkin = new COXTabSkin2003(this);
    m_pShortcutBarSkin = new COXShortcutBarSkin2003(this);
    m_pMiniFrameSkin = new COXMiniFrameSkinXP(this);
    m_pStatusbarSkin = new COXStatusbarSkin2003(this);
    m_pFrameSkin = new COXFrameSkin2003(this);
}

COXSkin2003::~COXSkin2003()
{
    // The gradient function lives in this library, so it may be freed only when no more drawing
    // can happen. The helpers are deleted after this, in the base destructor, and must not paint
    // there.
    if (m_hMsimg32 != nullptr)
        ::FreeLibrary(m_hMsimg32);
}

// Tells whether a visual style is active and fetches its colours on request. Either pointer may be
// null, and passing two nulls makes it a plain test. On FALSE the outputs are not touched. The
// theme is opened and closed on each call, so a change of style is noticed at once, at the cost of
// a lookup for each colour.
BOOL COXSkin2003::GetStyleColors(COLORREF* highlight, COLORREF* activeCaption)
{
    HTHEME theme = m_uxTheme.OpenThemeData(nullptr, L"button");
    if (theme == nullptr)
        return FALSE;
    if (highlight != nullptr)
        *highlight = m_uxTheme.GetThemeSysColor(theme, COLOR_HIGHLIGHT);
    if (activeCaption != nullptr)
        *activeCaption = m_uxTheme.GetThemeSysColor(theme, COLOR_ACTIVECAPTION);
    m_uxTheme.CloseThemeData(theme);
    return TRUE;
}

// Declares th and styled in the calling method, so it can appear only once per scope and as a
// statement of its own. Without a style th stays 0, so use it only when styled is true.
#define OX_STYLED_TH \
    COLORREF th = 0; \
    const BOOL styled = GetStyleColors(&th, nullptr)
#define OX_STYLED_TA \
    COLORREF ta = 0; \
    const BOOL styled = GetStyleColors(nullptr, &ta)

COLORREF COXSkin2003::GetHotColor()
{
    // The pattern for most state colours here: a fixed value under a visual style, the mix of
    // system colours from the XP skin without one.
    return GetStyleColors(nullptr, nullptr) ? RGB(255, 238, 194) : COXSkinXP::GetHotColor();
}
COLORREF COXSkin2003::GetCheckedColor()
{
    return GetStyleColors(nullptr, nullptr) ? RGB(255, 192, 111) : COXSkinXP::GetCheckedColor();
}
COLORREF COXSkin2003::GetPressedColor()
{
    return GetStyleColors(nullptr, nullptr) ? RGB(254, 128, 62) : COXSkinXP::GetPressedColor();
}
COLORREF COXSkin2003::GetHotBorderColor()
{
    OX_STYLED_TA;
    return styled ? ::AddToColor(ta, 0, -84, -99) : Sys(COLOR_HIGHLIGHT);
}
COLORREF COXSkin2003::GetMenuColor()
{
    return GetStyleColors(nullptr, nullptr) ? RGB(246, 246, 246) : COXSkinXP::GetMenuColor();
}
COLORREF COXSkin2003::GetMenuBorderColor()
{
    OX_STYLED_TA;
    return styled ? ::MixColors(ta, kBlack, 0.55f, 0.45f) : Sys(COLOR_BTNSHADOW);
}
COLORREF COXSkin2003::GetToolbarColor()
{
    return COXSkinXP::GetToolbarColor();
}
COLORREF COXSkin2003::GetFaceColor()
{
    // The same colour as the flat right part of DrawDockGradient, so face-coloured areas join the
    // dock background without a visible edge.
    return GetStyleColors(nullptr, nullptr) ? GetDockEndColor() : Sys(COLOR_BTNFACE);
}
COLORREF COXSkin2003::GetTabTextColor()
{
    return Sys(COLOR_BTNTEXT);
}
COLORREF COXSkin2003::GetSeparatorColor()
{
    OX_STYLED_TH;
    return styled ? ::MixColors(Sys(COLOR_WINDOW), th, 0.2f, 0.8f) : COXSkinXP::GetSeparatorColor();
}
COLORREF COXSkin2003::GetBorderColor()
{
    OX_STYLED_TH;
    // Without a style this equals the XP separator colour, not the XP border, which is the
    // unchanged shadow colour.
    return styled ? ::MixColors(th, kBlack, 0.5f, 0.5f) : ::AddToColor(Sys(COLOR_BTNSHADOW), 38, 38, 38);
}
COLORREF COXSkin2003::GetGripperColor()
{
    OX_STYLED_TH;
    return styled ? ::MixColors(th, kBlack, 0.7f, 0.3f) : COXSkinXP::GetGripperColor();
}
COLORREF COXSkin2003::GetMiniFrameCaptionColor()
{
    OX_STYLED_TH;
    return styled ? th : Sys(COLOR_BTNSHADOW);
}
COLORREF COXSkin2003::GetMiniFrameCaptionTextColor()
{
    return Sys(COLOR_CAPTIONTEXT);
}
COLORREF COXSkin2003::GetMiniFrameBorderColor()
{
    OX_STYLED_TH;
    return styled ? th : COXSkinXP::GetMiniFrameBorderColor();
}
COLORREF COXSkin2003::GetMiniFrameBackgroundColor()
{
    return GetFaceColor();
}
COLORREF COXSkin2003::GetDisabledTextColor()
{
    return GetStyleColors(nullptr, nullptr) ? RGB(141, 141, 141) : Sys(COLOR_GRAYTEXT);
}
COLORREF COXSkin2003::GetDisabledMenuTextColor()
{
    return GetStyleColors(nullptr, nullptr) ? RGB(141, 141, 141) : GetSeparatorColor();
}

// Generates a colour method with one mix for an active style and one for none. The arguments are
// pasted into the body and may use w, f and th. Because of the conditional operator only the
// chosen one is evaluated. The cast to void keeps the compiler quiet for a pair that does not use
// f.
#define OX_2003_PAIR(name, styledMix, plainMix)   \
    COLORREF COXSkin2003::name()                  \
    {                                             \
        const COLORREF w = Sys(COLOR_WINDOW);     \
        const COLORREF f = Sys(COLOR_BTNFACE);    \
        (void)f;                                  \
        OX_STYLED_TH;                             \
        return styled ? (styledMix) : (plainMix); \
    }

// In these pairs the weights of a mix add up to 1, and th may appear only in the styled argument,
// since it is 0 otherwise.
OX_2003_PAIR(GetToolbarLightColor, ::MixColors(w, th, 0.95f, 0.05f), ::MixColors(w, f, 0.78f, 0.22f))
OX_2003_PAIR(GetToolbarDarkColor, ::MixColors(w, th, 0.2f, 0.8f), ::MixColors(w, f, 0.04f, 0.96f))
OX_2003_PAIR(GetMenuLightColor, ::MixColors(w, th, 0.95f, 0.05f), ::MixColors(w, f, 0.86f, 0.14f))
OX_2003_PAIR(GetMenuDarkColor, ::MixColors(w, th, 0.2f, 0.8f), ::MixColors(w, f, 0.08f, 0.92f))
OX_2003_PAIR(GetMenuBarItemDarkColor, ::MixColors(w, th, 0.2f, 0.8f), ::MixColors(w, f, 0.58f, 0.42f))
OX_2003_PAIR(GetGripperLightColor, ::MixColors(w, th, 0.95f, 0.05f), ::MixColors(w, f, 0.73f, 0.27f))
OX_2003_PAIR(GetGripperDarkColor, ::MixColors(w, th, 0.2f, 0.8f), f)
OX_2003_PAIR(GetDockStartColor, ::MixColors(w, th, 0.5f, 0.5f), f)
OX_2003_PAIR(GetDockEndColor, ::MixColors(w, th, 0.7f, 0.3f), ::MixColors(w, f, 0.8f, 0.2f))
OX_2003_PAIR(GetStatusBarTopColor, ::MixColors(w, th, kBlack, 0.3f, 0.3f, 0.4f), Sys(COLOR_BTNSHADOW))
OX_2003_PAIR(GetStatusBarMiddleColor, ::MixColors(w, th, 0.6f, 0.4f), ::MixColors(w, f, 0.5f, 0.5f))
OX_2003_PAIR(GetStatusBarBottomColor, ::MixColors(w, th, 0.3f, 0.7f), ::MixColors(w, f, 0.2f, 0.8f))
OX_2003_PAIR(GetSplitterLineColor, ::MixColors(w, th, 0.5f, 0.5f), COXSkinXP::GetSeparatorColor())
OX_2003_PAIR(GetHalfHighlightColor, ::MixColors(w, th, 0.5f, 0.5f), GetToolbarColor())

COLORREF COXSkin2003::GetHotStartColor()
{
    // Without a style the start and end colours are both the plain XP hot colour, so a gradient
    // between them turns into an even fill. The checked and pressed pairs behave in the same way.
    return GetStyleColors(nullptr, nullptr) ? RGB(255, 244, 204) : COXSkinXP::GetHotColor();
}
COLORREF COXSkin2003::GetHotEndColor()
{
    return GetStyleColors(nullptr, nullptr) ? RGB(255, 208, 145) : COXSkinXP::GetHotColor();
}
COLORREF COXSkin2003::GetCheckedStartColor()
{
    return GetStyleColors(nullptr, nullptr) ? RGB(255, 213, 140) : COXSkinXP::GetCheckedColor();
}
COLORREF COXSkin2003::GetCheckedEndColor()
{
    return GetStyleColors(nullptr, nullptr) ? RGB(255, 173, 85) : COXSkinXP::GetCheckedColor();
}
COLORREF COXSkin2003::GetPressedStartColor()
{
    return GetStyleColors(nullptr, nullptr) ? RGB(254, 145, 78) : COXSkinXP::GetPressedColor();
}
COLORREF COXSkin2003::GetPressedEndColor()
{
    return GetStyleColors(nullptr, nullptr) ? RGB(255, 211, 142) : COXSkinXP::GetPressedColor();
}

// Fills the rectangle from top to bottom when vertical is set, otherwise from left to right. Both
// routes take the same arguments, so callers need not know which one runs.
void COXSkin2003::DrawGradient(CDC* dc, CRect rect, COLORREF from, COLORREF to, BOOL vertical)
{
    if (m_pfnGradientFill == nullptr) {
        DrawGradientByLines(dc, rect, from, to, vertical);
        return;
    }
    TRIVERTEX vertices[2] = {};
    vertices[0].x = rect.left;
    vertices[0].y = rect.top;
    // Widens an 8-bit channel to the 16 bits of a vertex. The largest product, 255 * 255 = 65025,
    // still fits in the unsigned 16-bit type.
    vertices[0].Red = static_cast<COLOR16>(GetRValue(from) * 255);
    vertices[0].Green = static_cast<COLOR16>(GetGValue(from) * 255);
    vertices[0].Blue = static_cast<COLOR16>(GetBValue(from) * 255);
    vertices[1].x = rect.right;
    vertices[1].y = rect.bottom;
    vertices[1].Red = static_cast<COLOR16>(GetRValue(to) * 255);
    vertices[1].Green = static_cast<COLOR16>(GetGValue(to) * 255);
    vertices[1].Blue = static_cast<COLOR16>(GetBValue(to) * 255);
    // The indices of the upper-left and lower-right vertices in the array above.
    GRADIENT_RECT gradient{0, 1};
    m_pfnGradientFill(dc->GetSafeHdc(), vertices, 2, &gradient, 1,
                      vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

// Draws one line per pixel row or column, each in its own colour. LineTo leaves out its end point,
// which matches the exclusive right and bottom edges of the rectangle.
void COXSkin2003::DrawGradientByLines(CDC* dc, CRect rect, COLORREF from, COLORREF to, BOOL vertical)
{
    const int n = vertical ? rect.Height() : rect.Width();
    // An empty or reversed rectangle has nothing to draw, and a length of 0 would also be a
    // divisor below.
    if (n <= 0)
        return;
    const int r0 = GetRValue(from);
    const int g0 = GetGValue(from);
    const int b0 = GetBValue(from);
    const int dr = GetRValue(to) - r0;
    const int dg = GetGValue(to) - g0;
    const int db = GetBValue(to) - b0;
    for (int i = 0; i < n; ++i) {
        // Multiplies before dividing to keep the fraction. From 0 to 100 over 4 lines the channel
        // takes 0, 25, 50 and 75, so the end colour itself is never reached. A falling channel
        // works too: 200 to 100 gives 200, 175, 150 and 125.
        const COLORREF colour = RGB((r0 + i * dr / n) & 0xFF, (g0 + i * dg / n) & 0xFF, (b0 + i * db / n) & 0xFF);
        CPen pen(PS_SOLID, 1, colour);
        CPen* old = dc->SelectObject(&pen);
        if (vertical) {
            dc->MoveTo(rect.left, rect.top + i);
            dc->LineTo(rect.right, rect.top + i);
        } else {
            dc->MoveTo(rect.left + i, rect.top);
            dc->LineTo(rect.left + i, rect.bottom);
        }
        // The pen is destroyed at the end of each pass, so it must be deselected first.
        dc->SelectObject(old);
    }
}

// Approximates a corner gradient along the shorter side: a rectangle narrower than high blends
// towards the top right colour, others, including squares, towards the bottom left one. The
// remaining corner has no influence.
void COXSkin2003::DrawCornerGradientByLines(CDC* dc, CRect rect, COLORREF topLeft, COLORREF topRight,
                                            COLORREF bottomLeft)
{
    if (rect.Width() < rect.Height())
        DrawGradientByLines(dc, rect, topLeft, topRight, FALSE);
    else
        DrawGradientByLines(dc, rect, topLeft, bottomLeft, TRUE);
}

void COXSkin2003::FillFourColorGradient(CDC* dc, CRect rect, COLORREF topLeft, COLORREF topRight, COLORREF bottomLeft,
                                        COLORREF bottomRight)
{
    if (m_pfnGradientFill == nullptr) {
        DrawCornerGradientByLines(dc, rect, topLeft, topRight, bottomLeft);
        return;
    }
    auto vertex = [](int x, int y, COLORREF c) {
        TRIVERTEX v{};
        v.x = x;
        v.y = y;
        v.Red = static_cast<COLOR16>(GetRValue(c) * 255);
        v.Green = static_cast<COLOR16>(GetGValue(c) * 255);
        v.Blue = static_cast<COLOR16>(GetBValue(c) * 255);
        return v;
    };
    // The rectangle is split along the diagonal from top right to bottom left. Those two corners
    // appear in both triangles with equal colours, so the halves meet without a seam.
    TRIVERTEX vertices[6] = {vertex(rect.left, rect.top, topLeft),       vertex(rect.right, rect.top, topRight),
                             vertex(rect.left, rect.bottom, bottomLeft), vertex(rect.right, rect.top, topRight),
                             vertex(rect.left, rect.bottom, bottomLeft), vertex(rect.right, rect.bottom, bottomRight)};
    GRADIENT_TRIANGLE triangles[2] = {{0, 1, 2}, {3, 4, 5}};
    m_pfnGradientFill(dc->GetSafeHdc(), vertices, 6, triangles, 2, GRADIENT_FILL_TRIANGLE);
}

// Only the left half is a gradient; the right half is filled with its end colour. For a rectangle
// from 0 to 1280 the blend ends at 640.
void COXSkin2003::DrawDockGradient(CDC* dc, const CRect& x)
{
    const int middle = (x.left + x.right) / 2;
    DrawGradient(dc, CRect(x.left, x.top, middle, x.bottom), GetDockStartColor(), GetDockEndColor(), FALSE);
    FillColour(dc, CRect(middle, x.top, x.right, x.bottom), GetDockEndColor());
}

// Paints the part of the parent's background that lies behind the button. The memory bitmap starts
// at the button's corner, so the full gradient is drawn shifted and the bitmap clips it. FALSE
// leaves the fill to the caller.
BOOL COXSkin2003::DrawCaptionButtonBackground(CDC* memory, const CRect& rect, CWnd* window)
{
    if (window == nullptr)
        return FALSE;
    if (window->IsKindOf(RUNTIME_CLASS(COXMenuBar))) {
        CWnd* frame = window->GetParentFrame();
        if (frame == nullptr)
            return FALSE;
        CRect f;
        frame->GetWindowRect(f);
        // The gradient is at least as wide as the primary screen, so its colours do not move while
        // a narrower frame is resized.
        const int span = std::max<int>(::GetSystemMetrics(SM_CXSCREEN), f.Width());
        CRect r = rect;
        window->ClientToScreen(r);
        // Distance from the button back to the frame's left edge, usually negative. With the frame
        // at 100 and the button at 900 it is -800, so the bitmap shows the gradient from its 800th
        // pixel on.
        const int left = f.left - r.left;
        DrawDockGradient(memory, CRect(left, 0, left + span, rect.Height()));
        return TRUE;
    }
    if (COXDockbarSkinState* bar = dynamic_cast<COXDockbarSkinState*>(window)) {
        // A copy, because it is moved below and the bar's own rectangle must stay as it is.
        CRect gripper = bar->m_rectGripper;
        CRect windowRect;
        window->GetWindowRect(windowRect);
        CRect client;
        window->GetClientRect(client);
        window->ClientToScreen(client);
        // The button rectangle is in window coordinates, the gripper in client ones.
        gripper.OffsetRect(client.left - windowRect.left, client.top - windowRect.top);
        CControlBar* controlBar = dynamic_cast<CControlBar*>(window);
        // A horizontal bar blends across its gripper and others from top to bottom. A window that
        // is no control bar counts as not horizontal. Subtracting the button's corner moves the
        // gripper into bitmap coordinates.
        const BOOL horizontal = controlBar != nullptr && (controlBar->GetBarStyle() & CBRS_ORIENT_HORZ);
        if (horizontal)
            DrawGradient(memory, CRect(gripper.left - rect.left, 0, gripper.right - rect.left, rect.Height()),
                         GetGripperLightColor(), GetGripperDarkColor(), FALSE);
        else
            DrawGradient(memory, CRect(0, gripper.top - rect.top, rect.Width(), gripper.bottom - rect.top),
                         GetGripperLightColor(), GetGripperDarkColor(), TRUE);
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// The skinned application

IMPLEMENT_DYNCREATE(COXSkinnedApp, CWinApp)

COXSkinnedApp::COXSkinnedApp() : CWinApp(nullptr)
{
    // The application takes ownership of each skin and files it under its own name, so the name
    // selected below must match one of these exactly.
    AddSkin(new COXSkinClassic);
    AddSkin(new COXSkinXP);
    AddSkin(new COXSkin2003);
    SetCurrentSkin(L"Office XP");
}

COXSkinnedApp::~COXSkinnedApp()
{
    POSITION pos = m_mapSkins.GetStartPosition();
    while (pos != nullptr) {
        CString name;
        void* skin = nullptr;
        m_mapSkins.GetNextAssoc(pos, name, skin);
        // The map stores untyped pointers; without the cast back no destructor would run and the
        // helpers would leak.
        delete static_cast<COXSkin*>(skin);
    }
    m_mapSkins.RemoveAll();
    m_pCurrentSkin = nullptr;
}

// Takes ownership of the skin. Null is ignored, and adding the same object again under its name
// does not delete it.
void COXSkinnedApp::AddSkin(COXSkin* skin)
{
    if (skin == nullptr)
        return;
    void* previous = nullptr;
    const CString name = skin->GetName();
    // The application owns its skins: a replaced one is deleted, not leaked.
    if (m_mapSkins.Lookup(name, previous) && previous != skin) {
        // Has to happen before the delete, or the current skin would point to freed memory.
        if (m_pCurrentSkin == previous)
            m_pCurrentSkin = skin;
        delete static_cast<COXSkin*>(previous);
    }
    m_mapSkins.SetAt(name, skin);
}

COXSkin* COXSkinnedApp::FindSkin(LPCWSTR name) const
{
    void* skin = nullptr;
    if (name == nullptr || !m_mapSkins.Lookup(name, skin))
        return nullptr;
    return static_cast<COXSkin*>(skin);
}

// An unknown or null name leaves the application without a current skin and returns FALSE, with no
// repaint. On success the new skin is stored before the windows are refreshed, because they paint
// at once and need to find it.
BOOL COXSkinnedApp::SetCurrentSkin(LPCWSTR name)
{
    COXSkin* skin = FindSkin(name);
    if (skin == nullptr) {
        m_pCurrentSkin = nullptr;
        return FALSE;
    }
    m_pCurrentSkin = skin;
    m_nCurrentSkinType = skin->GetType();
    CWinThread* thread = AfxGetThread();
    CWnd* main = thread != nullptr ? thread->GetMainWnd() : nullptr;
    // Lets the method run before the main window exists, as in the constructor; then only the
    // choice is stored.
    if (main != nullptr && ::IsWindow(main->GetSafeHwnd())) {
        ApplySkinToMiniFrames(main);
        ApplySkinToWindow(main);
    }
    return TRUE;
}

// Floating frames are top-level windows owned by the main window and not its children, so the
// child walk in ApplySkinToWindow does not reach them. This goes through the top-level windows
// instead.
void COXSkinnedApp::ApplySkinToMiniFrames(CWnd* mainWnd)
{
    if (g_pOXMiniFrameClass == nullptr)
        return;
    for (HWND hwnd = ::GetWindow(::GetDesktopWindow(), GW_CHILD); hwnd != nullptr;
         hwnd = ::GetWindow(hwnd, GW_HWNDNEXT)) {
        // Gives null for a window without a permanent MFC object, which leaves out the windows of
        // other programs.
        CWnd* window = CWnd::FromHandlePermanent(hwnd);
        if (window == nullptr || window == mainWnd)
            continue;
        bool descendant = false;
        // Follows the whole chain of owners, so a frame owned by a dialog that the main window
        // owns is found as well.
        for (HWND up = ::GetWindow(hwnd, GW_OWNER); up != nullptr; up = ::GetWindow(up, GW_OWNER))
            if (up == mainWnd->GetSafeHwnd()) {
                descendant = true;
                break;
            }
        if (descendant && window->IsKindOf(g_pOXMiniFrameClass))
            ApplySkinToWindow(window);
    }
}

// Makes a window and, by recursion, all its descendants recompute their layout, frame and content,
// parents before children. The handle must be valid; the only callers pass checked or enumerated
// windows.
void COXSkinnedApp::ApplySkinToWindow(CWnd* window)
{
    HWND hwnd = window->GetSafeHwnd();
    CRect client;
    ::GetClientRect(hwnd, client);
    // The size has not changed, so the message is sent by hand to force a new layout. A maximized
    // window is left out because SIZE_RESTORED would be a wrong state for it.
    if (!(::GetWindowLongW(hwnd, GWL_STYLE) & WS_MAXIMIZE))
        ::SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        ApplySkinToWindow(CWnd::FromHandle(child));
}

// Fills the shape of an image with one colour by using its mask as a stencil. Does nothing for a
// null list or when the list gives no usable image size.
void OXDrawImageShadow(CDC* dc, HIMAGELIST list, int index, int x, int y, COLORREF colour)
{
    int w = 0;
    int h = 0;
    if (list == nullptr || !::ImageList_GetIconSize(list, &w, &h) || w <= 0 || h <= 0)
        return;
    CDC mask;
    mask.CreateCompatibleDC(dc);
    CBitmap maskBitmap;
    // Monochrome, so that each pixel only says whether the image covers it.
    maskBitmap.Attach(::CreateBitmap(w, h, 1, 1, nullptr));
    CBitmap* oldMask = mask.SelectObject(&maskBitmap);
    // White where the image is transparent, black where it has pixels.
    ::PatBlt(mask.GetSafeHdc(), 0, 0, w, h, WHITENESS);
    ::ImageList_Draw(list, index, mask.GetSafeHdc(), 0, 0, ILD_MASK);
    CBrush brush(colour);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // These two colours decide how the monochrome mask is expanded: 1 bits to white and 0 bits to
    // black, as the raster operation below expects.
    const COLORREF back = dc->SetBkColor(RGB(255, 255, 255));
    const COLORREF text = dc->SetTextColor(RGB(0, 0, 0));
    // Pattern where the mask is black, the destination where it is white.
    dc->BitBlt(x, y, w, h, &mask, 0, 0, 0xB8074A);
    dc->SetTextColor(text);
    dc->SetBkColor(back);
    // The brush is a local object and must be out of the caller's context before it is destroyed.
    dc->SelectObject(oldBrush);
    mask.SelectObject(oldMask);
}

// Returns null when there is no application object, when it is of another class, or when no skin
// is selected. The application keeps ownership, and AddSkin can delete a replaced skin, so fetch
// the pointer when needed and do not store it.
COXSkin* OXGetCurrentSkin()
{
    CWinApp* app = FwGetApp();
    if (app == nullptr)
        return nullptr;
    COXSkinnedApp* skinned = DYNAMIC_DOWNCAST(COXSkinnedApp, app);
    return skinned != nullptr ? skinned->GetCurrentSkin() : nullptr;
}
