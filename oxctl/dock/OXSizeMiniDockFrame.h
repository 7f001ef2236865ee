// COXSizableMiniDockFrameWnd: the floating frame of sizeable bars. It always
// has a sizing border; holding one sizeable bar it trims its system menu,
// keeps the bar's floating size equal to its client size, drags its caption
// the own way when the main window asks for it, paints its non-client area
// through the mini frame skin and adds an MDI view bar's dock command to
// its system menu.
#pragma once

#include "framework/framework.h"
#include "oxctl/skin/OXMiniFrameSkin.h"
#include "oxctl/skin/OXSkinTargets.h"

class COXSizableMiniDockFrameWnd : public CMiniDockFrameWnd, public COXMiniFrameSkinState {
    DECLARE_DYNCREATE(COXSizableMiniDockFrameWnd)
public:
    COXSizableMiniDockFrameWnd() = default;
    ~COXSizableMiniDockFrameWnd() override;

    enum { ModeUndecided = 0, ModeOrdinary = 1, ModeSizeable = 2 };
    BOOL m_bClosing = FALSE;
    int m_nFrameMode = ModeUndecided;

    int InitFrameMode();
    COXMiniFrameSkin* GetSkin();
    CControlBar* GetFrameBar() const;
    BOOL IsMultiFrame() const { return (m_wndDockBar.m_dwStyle & CBRS_FLOAT_MULTI) != 0; }
    static void AdjustForBorders(CRect& rect, DWORD barStyle);

    BOOL HoldsInactiveViewBar() const override;
    BOOL HoldsViewBar() const override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnNcLButtonDownFrame(UINT hitTest, CPoint point);
    void OnCloseFrame();
    void OnSizeFrame(int cx, int cy);
    void OnInitMenuPopupFrame(HMENU menu, BOOL systemMenu);
    BOOL OnSysCommandFrame(UINT id);
    void TrackSystemMenu(CPoint at, LPCRECT exclude);

    COXMiniFrameSkin* m_pOwnSkin = nullptr;
    BOOL m_bHooked = FALSE;
};
