// Status bar skins and the pane status bar they paint: panes with images,
// fonts of their own and progress controls.
#pragma once

#include "oxctl/skin/OXSkin.h"

#define SBPS_PROGRESS 0x02000000  // the pane holds a progress control

// An image shown in a pane; pixels of the transparent colour are not drawn.
struct COXPaneImage {
    CBitmap bitmap;
    int width = 0;
    int height = 0;
    int mode = 2;  // 1 stretched, 2-4 left/centre/right squeezed, 5-7 cropped
    COLORREF transparent = RGB(255, 0, 255);
};

struct COXPaneProgress {
    CProgressCtrl control;
    CRect rect;
    BOOL bShowPercent = FALSE;
    BOOL bCreated = FALSE;
};

class COXStatusbarSkin;

class COXPaneStatusBar : public CStatusBar {
    DECLARE_DYNAMIC(COXPaneStatusBar)
public:
    COXPaneStatusBar() = default;
    ~COXPaneStatusBar() override;

    // The bar takes the bitmap (a DDB or DIB section).
    BOOL SetPaneImage(int index, HBITMAP bitmap, int mode, COLORREF transparent);
    BOOL SetPaneProgress(int index, BOOL showPercent);
    CProgressCtrl* GetPaneProgress(int index);
    // The bar does not own the font.
    void SetPaneFont(int index, CFont* font);

    BOOL GetPaneInnerRect(int index, CRect& rect, BOOL shrinkBottom) const;
    void DrawPaneImage(CDC* dc, int index, UINT style);
    static void DrawTransparentImage(CDC* dc, COXPaneImage* image, CRect destination, CSize source);
    BOOL CreatePaneProgress(int index, COXPaneProgress* progress);
    void UpdateAllPanes(BOOL updateRects, BOOL updateTexts);
    COXPaneImage* GetPaneImageRecord(int index) const;
    // The pane's own font, or null (the bar's font then applies).
    CFont* GetPaneFont(int index) const;

    COXStatusbarSkin* GetStatusbarSkin();
    // Text panes of a skin that paints the whole bar: the text in the pane's font.
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // Where a mode puts an image of `size` in the pane's inner rectangle R:
    // the destination rectangle and the source size.
    static void PlaceImage(const CRect& inner, CSize size, int mode, CRect& destination, CSize& source);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int PercentWidth(int index);
    std::vector<COXPaneImage*> m_images;
    std::vector<COXPaneProgress*> m_progress;
    std::vector<CFont*> m_fonts;
    COXStatusbarSkin* m_pOwnSkin = nullptr;
};

class COXStatusbarSkin {
public:
    virtual ~COXStatusbarSkin() = default;
    virtual void OnPaint(COXPaneStatusBar* bar) = 0;
    virtual void DrawPanes(CDC* dc, COXPaneStatusBar* bar) = 0;
    virtual void DrawPaneBorders(CDC* dc, COXPaneStatusBar* bar) = 0;
    virtual void DrawSizeGrip(CDC* dc, COXPaneStatusBar* bar) = 0;

protected:
    static void DrawImages(CDC* dc, COXPaneStatusBar* bar);
};

class COXStatusbarSkinClassic : public COXStatusbarSkin {
public:
    void OnPaint(COXPaneStatusBar* bar) override;
    void DrawPanes(CDC*, COXPaneStatusBar*) override {}
    void DrawPaneBorders(CDC*, COXPaneStatusBar*) override {}
    void DrawSizeGrip(CDC*, COXPaneStatusBar*) override {}
};

class COXStatusbarSkinXP : public COXStatusbarSkin {
public:
    explicit COXStatusbarSkinXP(COXSkinXP* skin) : m_pSkin(skin) {}
    void OnPaint(COXPaneStatusBar* bar) override;
    void DrawPanes(CDC* dc, COXPaneStatusBar* bar) override;
    void DrawPaneBorders(CDC* dc, COXPaneStatusBar* bar) override;
    void DrawSizeGrip(CDC* dc, COXPaneStatusBar* bar) override;
    void DrawIndicatorText(CDC* dc, CRect rect, COXPaneStatusBar* bar, int index, BOOL on);

    // Whether the grip shows: not in a frame without a sizing border or maximised.
    static BOOL ShowsGrip(COXPaneStatusBar* bar);
    // The grip's side for a client height: the height made even.
    static int GripSize(int height) { return height - (height & 1); }

protected:
    virtual void DrawBackground(CDC* dc, CRect rect);
    // The pane rectangle as painted: the last pane only as wide as its text.
    static CRect PaneRect(COXPaneStatusBar* bar, int index);
    COXSkinXP* m_pSkin;
};

class COXStatusbarSkin2003 : public COXStatusbarSkinXP {
public:
    explicit COXStatusbarSkin2003(COXSkin2003* skin) : COXStatusbarSkinXP(skin), m_pSkin2003(skin) {}
    void DrawPaneBorders(CDC* dc, COXPaneStatusBar* bar) override;
    void DrawSizeGrip(CDC* dc, COXPaneStatusBar* bar) override;
    void DrawBackground(CDC* dc, CRect rect) override;

private:
    COXSkin2003* m_pSkin2003;
};
