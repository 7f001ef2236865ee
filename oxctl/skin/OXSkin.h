// Skins: a named set of painters, one per widget kind, that gives every
// widget of an application one look (classic, Office XP or Office 2003), and
// the application class that owns the skins and the current one.
#pragma once

#include "framework/framework.h"
#include "oxctl/edit/OXUxTheme.h"
#include "oxctl/skin/OXSkinColor.h"

class COXToolbarSkin;
class COXMenuSkin;
class COXDockbarSkin;
class COXTabSkin;
class COXShortcutBarSkin;
class COXMiniFrameSkin;
class COXStatusbarSkin;
class COXFrameSkin;

enum { OXSkinClassic = 0, OXSkinXP = 1, OXSkinBase = 3 };

class COXSkin {
public:
    COXSkin();
    virtual ~COXSkin();
    COXSkin(const COXSkin&) = delete;
    COXSkin& operator=(const COXSkin&) = delete;

    virtual int GetType() { return OXSkinBase; }

    CString GetName() const { return m_strName; }
    COXToolbarSkin* GetToolbarSkin() const { return m_pToolbarSkin; }
    COXMenuSkin* GetMenuSkin() const { return m_pMenuSkin; }
    COXToolbarSkin* GetSecondToolbarSkin() const { return m_pToolbarSkin2; }
    COXDockbarSkin* GetDockbarSkin() const { return m_pDockbarSkin; }
    COXTabSkin* GetTabSkin() const { return m_pTabSkin; }
    COXShortcutBarSkin* GetShortcutBarSkin() const { return m_pShortcutBarSkin; }
    COXMiniFrameSkin* GetMiniFrameSkin() const { return m_pMiniFrameSkin; }
    COXStatusbarSkin* GetStatusbarSkin() const { return m_pStatusbarSkin; }
    COXFrameSkin* GetFrameSkin() const { return m_pFrameSkin; }

protected:
    CString m_strName;
    COXToolbarSkin* m_pToolbarSkin = nullptr;
    COXMenuSkin* m_pMenuSkin = nullptr;
    COXToolbarSkin* m_pToolbarSkin2 = nullptr;
    COXDockbarSkin* m_pDockbarSkin = nullptr;
    COXTabSkin* m_pTabSkin = nullptr;
    COXShortcutBarSkin* m_pShortcutBarSkin = nullptr;
    COXMiniFrameSkin* m_pMiniFrameSkin = nullptr;
    COXStatusbarSkin* m_pStatusbarSkin = nullptr;
    COXFrameSkin* m_pFrameSkin = nullptr;
    CMapStringToString m_mapProperties{10};
};

class COXSkinClassic : public COXSkin {
public:
    COXSkinClassic();
    int GetType() override { return OXSkinClassic; }
};

class COXSkinXP : public virtual COXSkin {
public:
    COXSkinXP();
    int GetType() override { return OXSkinXP; }

    virtual COLORREF GetHotColor();
    virtual COLORREF GetCheckedColor();
    virtual COLORREF GetPressedColor();
    virtual COLORREF GetHotBorderColor();
    virtual COLORREF GetMenuColor();
    virtual COLORREF GetMenuBorderColor();
    virtual COLORREF GetToolbarColor();
    virtual COLORREF GetFaceColor();
    virtual COLORREF GetTabTextColor();
    virtual COLORREF GetSeparatorColor();
    virtual COLORREF GetBorderColor();
    virtual COLORREF GetGripperColor();
    virtual COLORREF GetMiniFrameCaptionColor();
    virtual COLORREF GetMiniFrameCaptionTextColor();
    virtual COLORREF GetMiniFrameBorderColor();
    virtual COLORREF GetMiniFrameBackgroundColor();
    virtual COLORREF GetDisabledTextColor();
    virtual COLORREF GetDisabledMenuTextColor();
    // Glyph: DFCS_CAPTIONCLOSE, MIN, MAX or RESTORE. rect is in dc's
    // coordinates, which are window's window coordinates.
    virtual void DrawCaptionButton(CDC* dc, CRect rect, UINT glyph, BOOL inactive, BOOL invert, COLORREF background,
                                   CWnd* window);

    // Colours of the XP look that no 2003 getter overrides.
    COLORREF GetDarkFaceColor();
    COLORREF GetTabBackColor();
    COLORREF GetStatusPaneBorderColor();

    static COLORREF MixColors(COLORREF c1, COLORREF c2, COLORREF c3, float w1, float w2, float w3)
    {
        return ::MixColors(c1, c2, c3, w1, w2, w3);
    }
    static COLORREF AddToColor(COLORREF colour, int red, int green, int blue)
    {
        return ::AddToColor(colour, red, green, blue);
    }
    // Copies bitmap to dc at (x, y), leaving dc's pixels where the bitmap has
    // the transparent colour.
    static void DrawTransparentBitmap(CBitmap* bitmap, CDC* dc, int x, int y, int width, int height,
                                      COLORREF transparent);
    // 2 x 2 marks every 4 pixels along R: a column when `column`, else a row.
    void DrawGripperDots(CDC* dc, CRect rect, BOOL column);

protected:
    // For a derived look that builds its own sub-skins.
    explicit COXSkinXP(int);
    // The background of a caption button other than a plain fill (the 2003
    // look lays gradients for menu bars and docking bars); FALSE: fill.
    virtual BOOL DrawCaptionButtonBackground(CDC* memory, const CRect& rect, CWnd* window);
};

class COXSkin2003 : public COXSkinXP {
public:
    COXSkin2003();
    // Loads another visual-style library (tests use a missing one).
    explicit COXSkin2003(LPCWSTR themeLibrary);
    ~COXSkin2003() override;

    COLORREF GetHotColor() override;
    COLORREF GetCheckedColor() override;
    COLORREF GetPressedColor() override;
    COLORREF GetHotBorderColor() override;
    COLORREF GetMenuColor() override;
    COLORREF GetMenuBorderColor() override;
    COLORREF GetToolbarColor() override;
    COLORREF GetFaceColor() override;
    COLORREF GetTabTextColor() override;
    COLORREF GetSeparatorColor() override;
    COLORREF GetBorderColor() override;
    COLORREF GetGripperColor() override;
    COLORREF GetMiniFrameCaptionColor() override;
    COLORREF GetMiniFrameCaptionTextColor() override;
    COLORREF GetMiniFrameBorderColor() override;
    COLORREF GetMiniFrameBackgroundColor() override;
    COLORREF GetDisabledTextColor() override;
    COLORREF GetDisabledMenuTextColor() override;

    COLORREF GetToolbarLightColor();
    COLORREF GetToolbarDarkColor();
    COLORREF GetMenuLightColor();
    COLORREF GetMenuDarkColor();
    COLORREF GetMenuBarItemDarkColor();
    COLORREF GetGripperLightColor();
    COLORREF GetGripperDarkColor();
    COLORREF GetDockStartColor();
    COLORREF GetDockEndColor();
    COLORREF GetStatusBarTopColor();
    COLORREF GetStatusBarMiddleColor();
    COLORREF GetStatusBarBottomColor();
    COLORREF GetHotStartColor();
    COLORREF GetHotEndColor();
    COLORREF GetCheckedStartColor();
    COLORREF GetCheckedEndColor();
    COLORREF GetPressedStartColor();
    COLORREF GetPressedEndColor();
    COLORREF GetSplitterLineColor();
    COLORREF GetHalfHighlightColor();

    // GradientFill when Msimg32 is there, else line by line.
    void DrawGradient(CDC* dc, CRect rect, COLORREF from, COLORREF to, BOOL vertical);
    static void DrawGradientByLines(CDC* dc, CRect rect, COLORREF from, COLORREF to, BOOL vertical);
    static void DrawCornerGradientByLines(CDC* dc, CRect rect, COLORREF topLeft, COLORREF topRight,
                                          COLORREF bottomLeft);
    void FillFourColorGradient(CDC* dc, CRect rect, COLORREF topLeft, COLORREF topRight, COLORREF bottomLeft,
                               COLORREF bottomRight);
    // The dock-area gradient of `frame` laid behind a window whose window
    // rectangle is `behind`: X = {frame.left - behind.left + shift, 0, +span, height}.
    void DrawDockGradient(CDC* dc, const CRect& x);

    BOOL HasGradientFill() const { return m_pfnGradientFill != nullptr; }
    // Tests: drop Msimg32 so the line-by-line path runs.
    void FwForgetGradientFill() { m_pfnGradientFill = nullptr; }

protected:
    // The visual-style test: TRUE with the style's highlight (index 13) and
    // active caption (index 2) colours when a "button" theme opens.
    virtual BOOL GetStyleColors(COLORREF* highlight, COLORREF* activeCaption);
    BOOL DrawCaptionButtonBackground(CDC* memory, const CRect& rect, CWnd* window) override;

    COXUxTheme m_uxTheme;
    void Build();

private:
    typedef BOOL(WINAPI* GradientFillProc)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
    HMODULE m_hMsimg32 = nullptr;
    GradientFillProc m_pfnGradientFill = nullptr;
};

// The application object that owns the three skins.
class COXSkinnedApp : public CWinApp {
    DECLARE_DYNCREATE(COXSkinnedApp)
public:
    COXSkinnedApp();
    ~COXSkinnedApp() override;

    void AddSkin(COXSkin* skin);
    // Case-sensitive; a missing name leaves no current skin and answers FALSE.
    BOOL SetCurrentSkin(LPCWSTR name);
    COXSkin* GetCurrentSkin() const { return m_pCurrentSkin; }
    int GetCurrentSkinType() const { return m_nCurrentSkinType; }
    int GetSkinCount() const { return static_cast<int>(m_mapSkins.GetCount()); }
    COXSkin* FindSkin(LPCWSTR name) const;

    void ApplySkinToMiniFrames(CWnd* mainWnd);
    void ApplySkinToWindow(CWnd* window);

private:
    int m_nCurrentSkinType = OXSkinXP;
    CMapStringToPtr m_mapSkins{10};
    COXSkin* m_pCurrentSkin = nullptr;
};

// The shape of image `index` of `list` in one colour at (x, y): the shadow
// under a raised image. Built from the list's mask, so it needs no
// ILD_ROP support from the image list.
void OXDrawImageShadow(CDC* dc, HIMAGELIST list, int index, int x, int y, COLORREF colour);

// The rule every widget uses: the current skin of a skinned application, or
// null (the widget then uses its own classic sub-skin).
COXSkin* OXGetCurrentSkin();

// The run-time class a floating frame must have for ApplySkinToMiniFrames;
// set by the docking layer when it is linked.
extern CRuntimeClass* g_pOXMiniFrameClass;
