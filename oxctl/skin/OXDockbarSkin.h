// Dock bar skins: the gripper or caption strip of a sizable docking bar with
// its title and buttons, its non-client background, the splitters between
// docked bars and the dock bars' own background; and the caption geometry.
#pragma once

#include "oxctl/skin/OXSkin.h"
#include "oxctl/skin/OXSkinTargets.h"

// A splitter between docked bars, in the coordinates of the dc it comes with.
struct OXSplitterRecord {
    CRect rect;
    WORD orientation;  // 1 vertical (bars side by side), 2 horizontal (rows)
};

class COXDockbarSkin {
public:
    virtual ~COXDockbarSkin() = default;
    virtual void DrawGripper(CDC* dc, CControlBar* bar) = 0;
    virtual void DrawCloseButton(CDC* dc, CControlBar* bar) = 0;
    virtual void DrawExpandButton(CDC* dc, CControlBar* bar) = 0;
    virtual int* GetButtonGap() = 0;
    virtual void DrawNonClientBackground(CDC* dc, CRect rect, CControlBar* bar) = 0;
    virtual void DrawSplitter(CDC* dc, const OXSplitterRecord* splitter, CWnd* dockBar) = 0;
    virtual void DrawDockBarNonClient(CWnd* dockBar) = 0;
    virtual void DrawDockBarBackground(CDC* dc, CWnd* window) = 0;
    virtual void CalcClientRect(BOOL calcValid, CRect& rect, CControlBar* bar);
    virtual void LayoutCaption(CControlBar* bar);
    virtual COLORREF GetClientFrameColor() = 0;

    // The bar's record; a bar without one is painted as one with no options.
    static COXDockbarSkinState* StateOf(CWnd* bar);
    // The whole non-client painting of a bar in the order the bar uses.
    void DrawNonClient(CControlBar* bar);

protected:
    // Where the title goes and how it is drawn; returns the text rectangle
    // (empty when no title was drawn).
    CRect DrawTitle(CDC* dc, CControlBar* bar, const CRect& g, CRect t0, CFont* font, COLORREF colour,
                    BOOL transparent);
    // Bar client rectangle in window coordinates offset.
    static CPoint ClientOffset(CWnd* bar);
    virtual int StripWidth() const { return 16; }
};

class COXDockbarSkinClassic : public COXDockbarSkin {
public:
    COXDockbarSkinClassic();
    void DrawGripper(CDC* dc, CControlBar* bar) override;
    void DrawCloseButton(CDC* dc, CControlBar* bar) override;
    void DrawExpandButton(CDC* dc, CControlBar* bar) override;
    int* GetButtonGap() override { return &m_nButtonGap; }
    void DrawNonClientBackground(CDC* dc, CRect rect, CControlBar* bar) override;
    void DrawSplitter(CDC* dc, const OXSplitterRecord* splitter, CWnd* dockBar) override;
    void DrawDockBarNonClient(CWnd* dockBar) override;
    void DrawDockBarBackground(CDC* dc, CWnd* window) override;
    COLORREF GetClientFrameColor() override { return ::GetSysColor(COLOR_WINDOWFRAME); }

private:
    void DrawFrameButton(CDC* dc, CControlBar* bar, CRect rect, UINT state);
    CFont m_fontTitle;
    CFont m_fontCaption;
    int m_nButtonGap = 2;
};

class COXDockbarSkinXP : public COXDockbarSkin {
public:
    explicit COXDockbarSkinXP(COXSkinXP* skin);
    void DrawGripper(CDC* dc, CControlBar* bar) override;
    void DrawCloseButton(CDC* dc, CControlBar* bar) override;
    void DrawExpandButton(CDC* dc, CControlBar* bar) override;
    int* GetButtonGap() override { return &m_nButtonGap; }
    void DrawNonClientBackground(CDC* dc, CRect rect, CControlBar* bar) override;
    void DrawSplitter(CDC* dc, const OXSplitterRecord* splitter, CWnd* dockBar) override;
    void DrawDockBarNonClient(CWnd* dockBar) override;
    void DrawDockBarBackground(CDC* dc, CWnd* window) override;
    COLORREF GetClientFrameColor() override { return m_pSkin->GetBorderColor(); }

protected:
    virtual void DrawCaptionButton(CDC* dc, CControlBar* bar, CRect rect, UINT glyph, BOOL inactive);
    virtual COLORREF SplitterFill() { return ::GetSysColor(COLOR_BTNFACE); }
    virtual COLORREF SplitterLine() { return m_pSkin->GetSeparatorColor(); }
    COXSkinXP* m_pSkin;
    CFont m_fontTitle;
    int m_nButtonGap = 3;
};

class COXDockbarSkin2003 : public COXDockbarSkinXP {
public:
    explicit COXDockbarSkin2003(COXSkin2003* skin) : COXDockbarSkinXP(skin), m_pSkin2003(skin) {}
    void DrawGripper(CDC* dc, CControlBar* bar) override;
    void DrawNonClientBackground(CDC* dc, CRect rect, CControlBar* bar) override;
    void DrawDockBarNonClient(CWnd* dockBar) override;
    void DrawDockBarBackground(CDC* dc, CWnd* window) override;
    void LayoutCaption(CControlBar* bar) override;

protected:
    void DrawCaptionButton(CDC* dc, CControlBar* bar, CRect rect, UINT glyph, BOOL inactive) override;
    COLORREF SplitterFill() override { return m_pSkin2003->GetFaceColor(); }
    COLORREF SplitterLine() override { return m_pSkin2003->GetSplitterLineColor(); }
    int StripWidth() const override { return 24; }

private:
    COXSkin2003* m_pSkin2003;
};

COXDockbarSkin* OXGetDockbarSkin(COXDockbarSkin*& own);
