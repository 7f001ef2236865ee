// Tab skins: a skinned tab control and the spin it shows when its tabs do not
// fit. Classic leaves the painting to the control; XP and 2003 paint it all.
#pragma once

#include "oxctl/skin/OXSkin.h"

class COXTabSkin;

// The spin of a skinned tab control: its painting goes to the skin.
class COXTabSpinWnd : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A tab control that hands its painting to its tab skin.
class COXSkinnedTabCtrl : public CTabCtrl {
    DECLARE_DYNAMIC(COXSkinnedTabCtrl)
public:
    COXSkinnedTabCtrl() = default;
    ~COXSkinnedTabCtrl() override;

    CWnd* GetSpinCtrl() { return &m_spin; }
    // The current skin's tab skin, else the control's own classic one.
    COXTabSkin* GetTabSkin();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    COXTabSpinWnd m_spin;
    COXTabSkin* m_pOwnSkin = nullptr;
};

// A tab container with a page rectangle of its own.
class COX3DTabViewContainer : public COXSkinnedTabCtrl {
    DECLARE_DYNAMIC(COX3DTabViewContainer)
public:
    CRect m_rectPage;
};

class COXTabSkin {
public:
    virtual ~COXTabSkin() = default;
    virtual void OnPaint(CTabCtrl* tab) = 0;
    virtual void OnPaintSpin(CWnd* spin) = 0;
    virtual void DrawBorder(CDC* dc, CRect rect) = 0;
    virtual void OnNcPaint(CTabCtrl* tab) = 0;
    virtual void InflatePageRect(CRect& rect, int amount, CTabCtrl* tab) = 0;
};

class COXTabSkinClassic : public COXTabSkin {
public:
    void OnPaint(CTabCtrl* tab) override;
    void OnPaintSpin(CWnd* spin) override { spin->Default(); }
    void DrawBorder(CDC* dc, CRect rect) override;
    void OnNcPaint(CTabCtrl* tab) override { tab->Default(); }
    void InflatePageRect(CRect&, int, CTabCtrl*) override {}
    static BOOL IsXPThemeActive();
};

class COXTabSkinXP : public COXTabSkin {
public:
    explicit COXTabSkinXP(COXSkinXP* skin);
    void OnPaint(CTabCtrl* tab) override;
    void OnPaintSpin(CWnd* spin) override;
    void DrawBorder(CDC* dc, CRect rect) override;
    void OnNcPaint(CTabCtrl* tab) override;
    void InflatePageRect(CRect& rect, int amount, CTabCtrl* tab) override;
    virtual void DrawItem(LPDRAWITEMSTRUCT dis, CTabCtrl* tab);
    virtual void FillBackground(CDC* dc, CRect rect, CTabCtrl* tab);
    virtual void DrawItemEdges(LPDRAWITEMSTRUCT dis, CTabCtrl* tab);

    // FALSE when the tab is hidden under the spin or scrolled away; a tab that
    // reaches under the spin is cut at its left edge.
    static BOOL ClipItemToSpin(CRect& item, CTabCtrl* tab, CWnd* spin);

protected:
    virtual void FillStrip(CDC* dc, CRect rect, BOOL bottom);
    virtual void FillTab(CDC* dc, CRect rect, BOOL selected, BOOL bottom);
    virtual void FillSpinBackground(CDC* dc, CRect client, CWnd* spin);
    virtual void DrawTabSeparator(CDC* dc, const CRect& item);
    static BOOL IsNextItemPressed(CTabCtrl* tab, int index);
    void DrawLeftArrow(CDC* dc, CRect half, BOOL filled);
    void DrawRightArrow(CDC* dc, CRect half, BOOL filled);
    void DrawSpinButtonFrame(CDC* dc, CRect half);
    virtual BOOL TransparentText() const { return FALSE; }

    COXSkinXP* m_pSkin;
    CPen m_penSeparator;
    CFont m_font;
    CBrush m_brushArrow;
    CPen m_penArrow;
};

class COXTabSkin2003 : public COXTabSkinXP {
public:
    explicit COXTabSkin2003(COXSkin2003* skin) : COXTabSkinXP(skin), m_pSkin2003(skin) {}
    void FillBackground(CDC* dc, CRect rect, CTabCtrl* tab) override;

protected:
    void FillStrip(CDC* dc, CRect rect, BOOL bottom) override;
    void FillTab(CDC* dc, CRect rect, BOOL selected, BOOL bottom) override;
    void FillSpinBackground(CDC* dc, CRect client, CWnd* spin) override;
    void DrawTabSeparator(CDC* dc, const CRect& item) override;
    BOOL TransparentText() const override { return TRUE; }

private:
    COXSkin2003* m_pSkin2003;
};
