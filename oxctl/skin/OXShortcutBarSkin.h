// Shortcut bar skins: the list colours, the frame of a hot or pressed list
// item, the backgrounds and each group header of a shortcut bar.
#pragma once

#include "oxctl/skin/OXSkin.h"
#include "oxctl/skin/OXSkinTargets.h"

// The base supplies a background fill and a group header, which the classic and XP skins inherit
// and the 2003 skin overrides. A concrete skin must at least provide the two list colours and the
// item frame.
class COXShortcutBarSkin {
public:
    COXShortcutBarSkin() = default;
    virtual ~COXShortcutBarSkin() = default;
    virtual COLORREF GetListBackColor(CWnd* bar) = 0;
    virtual COLORREF GetListTextColor(CWnd* bar) = 0;
    virtual void DrawItemFrame(CDC* dc, CRect rect, BOOL hot, BOOL pressed, CWnd* list) = 0;
    virtual void FillBackground(CDC* dc, CRect rect, CWnd* window, BOOL useColour, COLORREF colour);
    virtual void DrawGroupHeader(LPDRAWITEMSTRUCT dis, CWnd* bar);
    virtual void DoNothing(void*) {}
    virtual int GetSkinType() { return 3; }
    virtual void DrawTitleBand(CWnd*, CDC*) {}

    int DrawGroupImage(ShortcutGroupHandle group, CWnd* bar, CDC* dc, int x, int y);
    void DrawGroupText(ShortcutGroupHandle group, CWnd* bar, CDC* dc, CRect rect, UINT format, BOOL bold);
    void DrawDropArrows(ShortcutGroupHandle group, CWnd* bar, CDC* dc, LPDRAWITEMSTRUCT dis);

    // 0: the 2003 layout (a title band, no animated expansion).
    int m_nLayout = 0;

    // Cross-cast from the window to the state class. It gives null for a null bar and for a window
    // that does not also derive from that state, so test the result before use.
    static COXShortcutBarSkinState* StateOf(CWnd* bar) { return dynamic_cast<COXShortcutBarSkinState*>(bar); }
};

class COXShortcutBarSkinClassic : public COXShortcutBarSkin {
public:
    COXShortcutBarSkinClassic() { m_nLayout = 1; }
    COLORREF GetListBackColor(CWnd*) override { return ::GetSysColor(COLOR_BTNSHADOW); }
    COLORREF GetListTextColor(CWnd*) override { return ::GetSysColor(COLOR_CAPTIONTEXT); }
    void DrawItemFrame(CDC* dc, CRect rect, BOOL hot, BOOL pressed, CWnd* list) override;
    int GetSkinType() override { return 0; }
};

class COXShortcutBarSkinXP : public COXShortcutBarSkin {
public:
    // COXSkinXP passes itself in while it is still being constructed, so the pointer may be stored
    // here but not called through.
    explicit COXShortcutBarSkinXP(COXSkinXP* skin) : m_pSkin(skin) { m_nLayout = 1; }
    COLORREF GetListBackColor(CWnd*) override { return m_pSkin->GetToolbarColor(); }
    COLORREF GetListTextColor(CWnd*) override { return ::GetSysColor(COLOR_WINDOWTEXT); }
    void DrawItemFrame(CDC* dc, CRect rect, BOOL hot, BOOL pressed, CWnd* list) override;
    int GetSkinType() override { return 1; }

protected:
    // Not owned: the skin deletes this object from its own destructor, never the other way round.
    COXSkinXP* m_pSkin;
};

class COXShortcutBarSkin2003 : public COXShortcutBarSkinXP {
public:
    explicit COXShortcutBarSkin2003(COXSkin2003* skin) : COXShortcutBarSkinXP(skin), m_pSkin2003(skin)
    {
        // The XP base constructor has already set 1, so the value has to be put back to 0 here.
        m_nLayout = 0;
    }
    void FillBackground(CDC* dc, CRect rect, CWnd* window, BOOL useColour, COLORREF colour) override;
    void DrawGroupHeader(LPDRAWITEMSTRUCT dis, CWnd* bar) override;
    int GetSkinType() override { return 2; }
    void DrawTitleBand(CWnd* bar, CDC* dc) override;

private:
    // The same object as m_pSkin, kept under its full type so that 2003-only members can be
    // reached without a cast.
    COXSkin2003* m_pSkin2003;
};

COXShortcutBarSkin* OXGetShortcutBarSkin(COXShortcutBarSkin*& own);
