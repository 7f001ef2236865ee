// Mini frame skins: the border, caption and close button of the floating
// frame that holds an undocked bar, and its answer to WM_NCACTIVATE.
#pragma once

#include "oxctl/skin/OXSkin.h"
#include "oxctl/skin/OXSkinTargets.h"

class COXMiniFrameSkin {
public:
    virtual ~COXMiniFrameSkin() = default;
    virtual void OnNcPaint(CWnd* frame) = 0;
    virtual BOOL OnNcActivate(BOOL active, CWnd* frame) = 0;
    virtual void DrawCaption(CWnd* frame) = 0;
    virtual BOOL DrawCloseButton(CWnd* frame) = 0;
};

class COXMiniFrameSkinClassic : public COXMiniFrameSkin {
public:
    void OnNcPaint(CWnd* frame) override { frame->Default(); }
    BOOL OnNcActivate(BOOL active, CWnd* frame) override;
    void DrawCaption(CWnd*) override {}
    BOOL DrawCloseButton(CWnd*) override { return 0; }
};

class COXMiniFrameSkinXP : public COXMiniFrameSkin {
public:
    explicit COXMiniFrameSkinXP(COXSkinXP* skin);
    void OnNcPaint(CWnd* frame) override;
    BOOL OnNcActivate(BOOL, CWnd*) override { return TRUE; }
    void DrawCaption(CWnd* frame) override;
    BOOL DrawCloseButton(CWnd* frame) override;

    // The caption strip in window coordinates: inside the 2-pixel border,
    // ending 2 pixels above the client area.
    static CRect GetCaptionRect(CWnd* frame);
    // The close button's square and whether the cursor is over it, measured
    // through the frame's window rectangle.
    static CRect GetCloseButtonRect(CWnd* frame, BOOL* hot);

private:
    COXSkinXP* m_pSkin;
    CFont m_fontCaption;
};

// The floating size of a bar from its frame's client size: the double system
// border added on each side that the bar style has a border bit for.
void OXAdjustForBorders(CRect& rect, DWORD barStyle);

COXMiniFrameSkin* OXGetMiniFrameSkin(COXMiniFrameSkin*& own);
