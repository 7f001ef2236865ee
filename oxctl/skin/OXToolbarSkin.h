// Toolbar skins: the gripper, non-client border, separators, customisation
// frame and (through NM_CUSTOMDRAW) the buttons of a toolbar, in the three looks.
#pragma once

#include "oxctl/skin/OXSkin.h"
#include "oxctl/skin/OXSkinTargets.h"

// Sent (WM_NOTIFY) before a skin's custom draw; a receiver that clears
// bDoDefault takes over the stage and its result is used.
#define ToolbarSkinCustomDraw 0x807B
struct ToolbarSkinCustomDrawInfo {
    NMHDR nmhdr;
    NMTBCUSTOMDRAW* pCustomDraw;
    LRESULT result;
    BOOL bDoDefault;
};

// The menu bar: a toolbar whose buttons open the menu's popups and which shows
// the system buttons of a maximised MDI child.
class COXMenuBar : public CToolBar, public COXToolbarSkinState {
    DECLARE_DYNAMIC(COXMenuBar)
public:
    CWnd* m_pMDIFrame = nullptr;
    CRect m_rectCloseButton;
    CRect m_rectRestoreButton;
    CRect m_rectMinimizeButton;
    int m_nPressedSysButton = 0;  // -4 close, -3 restore, -2 minimise
    HMENU m_hMenu = nullptr;
    CString GetMenuItemText(int position) const;
};

class COXToolbarSkin {
public:
    virtual ~COXToolbarSkin() = default;
    virtual void DrawGripper(CDC* dc, CRect rect, CToolBar* bar) = 0;
    virtual void DrawNonClientArea(CDC* dc, CRect rect, CToolBar* bar) = 0;
    virtual void DrawSeparator(CDC* dc, CRect rect, CToolBar* bar) = 0;
    virtual void DrawDragRect(CDC* dc, CRect rect, CToolBar* bar) = 0;
    virtual void OnCustomDraw(NMHDR* nmhdr, LRESULT* result, CToolBar* bar) = 0;
    virtual void DefaultPaint(CWnd* window) = 0;
    virtual void PaintControl(CWnd* /*window*/) {}
    virtual void DrawComboBox(CComboBox* combo) = 0;
    virtual void DrawEditFrame(CEdit* edit) = 0;
    virtual void DrawMenuBarSystemButtons(CDC* dc, COXMenuBar* menuBar) = 0;
    virtual BOOL EraseBackgroundNormally() = 0;

    // What the skins read of a bar; defaults for a bar without the record.
    static COXToolbarSkinState* StateOf(CWnd* bar);
    static BOOL IsHorizontal(CControlBar* bar) { return (bar->GetBarStyle() & CBRS_ORIENT_HORZ) != 0; }

protected:
    // The notice of a custom draw; TRUE when the receiver took the stage over.
    static BOOL SendCustomDrawNotice(NMHDR* nmhdr, LRESULT* result, CToolBar* bar);
};

class COXToolbarSkinClassic : public COXToolbarSkin {
public:
    void DrawGripper(CDC* dc, CRect rect, CToolBar* bar) override;
    void DrawNonClientArea(CDC* dc, CRect rect, CToolBar* bar) override;
    void DrawSeparator(CDC* dc, CRect rect, CToolBar* bar) override;
    void DrawDragRect(CDC* dc, CRect rect, CToolBar* bar) override;
    void OnCustomDraw(NMHDR* nmhdr, LRESULT* result, CToolBar* bar) override;
    void DefaultPaint(CWnd* window) override;
    void DrawComboBox(CComboBox*) override {}
    void DrawEditFrame(CEdit*) override {}
    void DrawMenuBarSystemButtons(CDC* dc, COXMenuBar* menuBar) override;
    BOOL EraseBackgroundNormally() override { return TRUE; }
};

class COXToolbarSkinXP : public COXToolbarSkin {
public:
    explicit COXToolbarSkinXP(COXSkinXP* skin) : m_pSkin(skin) {}
    void DrawGripper(CDC* dc, CRect rect, CToolBar* bar) override;
    void DrawNonClientArea(CDC* dc, CRect rect, CToolBar* bar) override;
    void DrawSeparator(CDC* dc, CRect rect, CToolBar* bar) override;
    void DrawDragRect(CDC* dc, CRect rect, CToolBar* bar) override;
    void OnCustomDraw(NMHDR* nmhdr, LRESULT* result, CToolBar* bar) override;
    void DefaultPaint(CWnd* window) override;
    void DrawComboBox(CComboBox* combo) override;
    void DrawEditFrame(CEdit* edit) override;
    void DrawMenuBarSystemButtons(CDC* dc, COXMenuBar* menuBar) override;
    BOOL EraseBackgroundNormally() override { return FALSE; }

    virtual void DrawBackground(CDC* dc, CToolBar* bar);
    virtual void DrawButton(CDC* dc, TBBUTTON* button, CRect rect, CToolBar* bar, BOOL drawBackground);
    virtual void FillBackground(CDC* dc, CRect rect);

    void DrawInsertMark(CDC* dc, CToolBar* bar);
    CRect GetDropDownArrowRect(CDC* dc, CRect rect);

protected:
    void DrawGripperLines(CDC* dc, CRect rect, CToolBar* bar);
    void DrawButtonBackground(CDC* dc, TBBUTTON* button, DWORD exStyle, CRect rect, COLORREF frame, COLORREF fill);
    void DrawGradientButtonBackground(CDC* dc, TBBUTTON* button, DWORD exStyle, CRect rect, COLORREF frame,
                                      COLORREF from, COLORREF to);
    void FrameButton(CDC* dc, TBBUTTON* button, DWORD exStyle, CRect rect, COLORREF frame);
    void DrawButtonImage(CDC* dc, TBBUTTON* button, DWORD exStyle, CRect rect, BOOL raised, BOOL hot, BOOL disabled,
                         CToolBar* bar);
    void DrawButtonText(CDC* dc, TBBUTTON* button, DWORD exStyle, CRect rect, COLORREF colour, CToolBar* bar);
    CSize GetButtonImageSize(TBBUTTON* button, CToolBar* bar);
    // The combo and edit backgrounds (the 2003 look lays the toolbar gradient).
    virtual void FillHostedBackground(CDC* dc, CRect rect, CWnd* control);

    COXSkinXP* m_pSkin;
};

class COXToolbarSkin2003 : public COXToolbarSkinXP {
public:
    explicit COXToolbarSkin2003(COXSkin2003* skin) : COXToolbarSkinXP(skin), m_pSkin2003(skin) {}
    void DrawGripper(CDC* dc, CRect rect, CToolBar* bar) override;
    void DrawNonClientArea(CDC* dc, CRect rect, CToolBar* bar) override;
    void DrawSeparator(CDC* dc, CRect rect, CToolBar* bar) override;
    void DrawBackground(CDC* dc, CToolBar* bar) override;
    void DrawButton(CDC* dc, TBBUTTON* button, CRect rect, CToolBar* bar, BOOL drawBackground) override;
    void FillBackground(CDC*, CRect) override {}

protected:
    void FillHostedBackground(CDC* dc, CRect rect, CWnd* control) override;

private:
    COXSkin2003* m_pSkin2003;
};

// The toolbar skin a bar paints with: the current skin's, else the bar's own
// classic one, made on first use in `own` (the bar deletes it).
COXToolbarSkin* OXGetToolbarSkin(COXToolbarSkin*& own);
