// Frame skins: a frame window's border and its background and pane-border colours.
#pragma once

#include "oxctl/skin/OXSkin.h"

class COXFrameSkin {
public:
    virtual ~COXFrameSkin() = default;
    virtual void DrawBorder(CWnd* frame) = 0;
    virtual CRect& ExpandRect(CRect& rect, BOOL unused = FALSE) = 0;
    virtual COLORREF GetBackgroundColor() = 0;
    virtual COLORREF GetBorderColor() = 0;
};

class COXFrameSkinClassic : public COXFrameSkin {
public:
    void DrawBorder(CWnd*) override {}
    CRect& ExpandRect(CRect& rect, BOOL) override { return rect; }
    COLORREF GetBackgroundColor() override { return ::GetSysColor(COLOR_BTNFACE); }
    COLORREF GetBorderColor() override { return ::GetSysColor(COLOR_BTNSHADOW); }
};

class COXFrameSkinXP : public COXFrameSkin {
public:
    explicit COXFrameSkinXP(COXSkinXP* skin) : m_pSkin(skin) {}
    void DrawBorder(CWnd* frame) override;
    CRect& ExpandRect(CRect& rect, BOOL) override;
    COLORREF GetBackgroundColor() override { return ::GetSysColor(COLOR_BTNFACE); }
    COLORREF GetBorderColor() override { return ::GetSysColor(COLOR_BTNSHADOW); }

protected:
    COXSkinXP* m_pSkin;
};

class COXFrameSkin2003 : public COXFrameSkinXP {
public:
    explicit COXFrameSkin2003(COXSkin2003* skin) : COXFrameSkinXP(skin) {}
    COLORREF GetBackgroundColor() override { return m_pSkin->GetFaceColor(); }
    COLORREF GetBorderColor() override { return m_pSkin->GetBorderColor(); }
};

// The frame skin a widget paints with: the current skin's, else the widget's
// own classic one, made on first use in `own` (the widget deletes it).
COXFrameSkin* OXGetFrameSkin(COXFrameSkin*& own);
