// COXCoolToolBar: the flat toolbar of the widget set. It keeps the common
// toolbar control and draws its frame, gripper, separators and buttons
// through a toolbar skin; adds drop-down arrows, button texts from command
// strings or menus, per-state colours, customisation by the user with a
// popup menu, and its state saved in the application profile.
#pragma once

#include "oxctl/skin/OXToolbarSkin.h"
#include "oxctl/toolbar/base/MFCToolBar.h"
#include "oxctl/toolbar/OXCoolToolBarData.h"
#include "oxctl/toolbar/OXCoolToolBarResource.h"
#include "oxctl/toolbar/OXSHBDropTarget.h"

#include <map>

// Sent (WM_NOTIFY) to the notify window before each customise command and,
// with ID_OXCUSTOMIZE_SELECTION, after the selected button changed. A nonzero
// answer means the owner did the command.
#define NOTIFY_COOLTOOLBAR_COMMAND 0x8083
struct NMCOOLTOOLBARCOMMAND {
    NMHDR hdr;
    int nCommand;
    int nValue;
};

class COXCoolToolBar;

// Asked of the main window when a bar is pressed on an empty part: nonzero
// lets the bar move itself into dock bars rather than run the framework's
// drag.
#ifndef WM_SIZEDOCK_QUERYOWNDRAG
#define WM_SIZEDOCK_QUERYOWNDRAG (WM_USER + 0x5C)
#endif

// How the bar's own drag finds a dock bar under the cursor and docks into
// it. The sizeable docking layer builds on this library and installs both;
// without them the bar only floats.
using OXFindDockBarFn = CDockBar* (*)(int x, int y, CControlBar* bar);
using OXDockIntoFn = void (*)(CDockBar* dock, CControlBar* bar, LPCRECT rect);
void OXSetCoolToolBarDocking(OXFindDockBarFn find, OXDockIntoFn dock);

// Registered at start-up for popup bars; no window of this program sends them.
extern const UINT g_nPopupBarOk;
extern const UINT g_nPopupBarCancel;
extern const UINT g_nPopupBarCustomButtonPicked;
extern const UINT g_nPopupBarTearOff;

// What a window hosted in a toolbar button must offer the toolbar; the window
// class derives from its CWnd class and from this.
class COXCustomButtonWnd {
public:
    virtual ~COXCustomButtonWnd() = default;
    virtual CWnd* CBGetWindow() = 0;
    virtual BOOL CBCreate(int id, COXCoolToolBar* parent, DWORD style, DWORD value, LPCWSTR className,
                          LPCWSTR text) = 0;
    // A new object with its window on another toolbar; null on failure.
    virtual COXCustomButtonWnd* CBClone(COXCoolToolBar* parent) = 0;
    // The button was deleted from its toolbar.
    virtual void CBDelete() = 0;
    virtual void CBSetCustomizing(BOOL customizing) { m_bCustomizing = customizing; }
    // Nonzero: not kept when the toolbar reloads its state.
    virtual BOOL CBIsTemporary() { return FALSE; }
    virtual void CBSaveState(OXByteWriter&) {}
    virtual bool CBLoadState(OXByteReader&) { return true; }
    BOOL m_bCustomizing = FALSE;
};

struct _tagOXCUSTOMBUTTONDESCRIPTOR {
    COXCustomButtonWnd* m_pCBTemplate = nullptr;
    int m_nID = 0;
    int m_nWidth = -1;
    int m_nHeight = -1;
    int m_nFlags = 7;  // 1 docked vertically, 2 docked horizontally, 4 floating
    int m_nImageIndex = -1;

    // Width, height, visibility and image as four 32-bit values; the window
    // object and the id are not part of the record.
    void Save(OXByteWriter& writer) const;
    // False, the record unchanged, when the four values are not all there.
    bool Load(OXByteReader& reader);
};
typedef _tagOXCUSTOMBUTTONDESCRIPTOR OXCUSTOMBUTTONDESCRIPTOR;

// The process-wide kinds of custom buttons: key (command id) to descriptor,
// and the list of keys whose positions name the kinds.
void OXRegisterCustomButton(const OXCUSTOMBUTTONDESCRIPTOR& descriptor);
void OXClearCustomButtonRegistry();

// Command updating of a cool toolbar's buttons, hosted ones included: the
// state byte is written only when it changes.
class COXCoolToolBarCmdUI : public CCmdUI {
public:
    void Enable(BOOL on = TRUE) override;
    void SetCheck(int check = 1) override;

private:
    void Update(BYTE clear, BYTE set);
};

class COXCoolToolBar : public CMFCToolBar, public COXToolbarSkinState {
    DECLARE_DYNCREATE(COXCoolToolBar)
public:
    COXCoolToolBar();
    ~COXCoolToolBar() override;

    // With comctl32 4.71 or later flat, transparent (not in an MDI child),
    // borderless and with drop-down arrows; older: flat only.
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    static HRESULT GetComCtlVersion(int* major, int* minor) { return OXQueryComCtlVersion(major, minor); }

    BOOL IsDropDownArrows() const;
    void SetDropDownArrows(BOOL arrows);
    BOOL SetButtonsMinMaxWidth(int minWidth, int maxWidth);
    void UpdateSizes();
    // 0 the string up to its line feed, 1 after it, 2 the main menu's text,
    // 3 leave texts alone, 4 (or anything else) no text.
    void SetButtonTextType(UINT firstId, UINT lastId, UINT type);
    UINT GetTextType() const { return m_nTextType; }
    COXToolbarSkin* GetToolbarSkin();
    void RedrawToolBar(BOOL recalculate = TRUE, BOOL frame = TRUE);
    void RedrawButton(int index);

    // Customisation.
    virtual BOOL IsCustomizable(BOOL stored = TRUE) const;
    void SetCustomizable(BOOL customizable = TRUE, BOOL own = TRUE);
    void SetCustomizeMode(BOOL on) { m_bCustomizing = on; }
    BOOL IsInCustomizeMode() const { return m_bCustomizing; }
    void SetCustomizableCommands(const UINT* commands, int count);
    int SetSelectedButton(int index);
    int GetSelectedButton() const { return m_nSelectedButton; }
    LRESULT NotifyCustomizeCommand(int command, int value);
    void SetNotifyWindow(HWND window) { m_hwndNotify = window; }
    virtual BOOL DisplayCustomizeMenu(int index, int x, int y);
    // The popup the customise menu shows for a button (the caller destroys it).
    HMENU BuildCustomizeMenu(int index);
    // Runs a customise command on the selected button; FALSE when not one.
    BOOL DoCustomizeCommand(UINT command);
    CString GetButtonText(UINT command) const;
    using CToolBar::GetButtonText;

    // State in the application profile.
    virtual BOOL SaveBarState(LPCWSTR section, LPCWSTR name, BOOL properties = TRUE);
    virtual BOOL LoadBarState(LPCWSTR section, LPCWSTR name, BOOL properties = TRUE);
    // Forget that the once-per-process registry block was saved or loaded.
    static void ResetProcessState();

    // Layout.
    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    CSize CalcDynamicLayout(int length, DWORD mode) override;
    virtual CSize CalcLayout(DWORD mode, int length = -1);
    virtual CSize CalcSize(TBBUTTON* buttons, int count);
    virtual int WrapToolBar(TBBUTTON* buttons, int count, int width);
    virtual void SizeToolBar(TBBUTTON* buttons, int count, int length, BOOL vertical = FALSE);
    virtual void GetExtraBorders(CRect* /*rect*/, int /*orientation*/) {}
    virtual void CalcInsideRectEx(CRect& rect, BOOL horizontal);
    // Takes the icon's room and the extra borders off an inside rectangle.
    void TrimIconAndExtraBorders(CRect& rect, BOOL horizontal);
    OXToolBarMetrics GetMetrics() const;

    void DrawBorders(CDC* dc, CRect& rect) override;
    void OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler) override;
    virtual void DrawGripper(CDC* dc, CRect& rect);
    virtual void DrawIcon(CDC* dc, CRect& rect);
    // Draws the borders (none with the cool flag) and erases the rest of the
    // non-client area through WM_ERASEBKGND.
    virtual void EraseNonClient();
    // Called last in the non-client paint with the window rectangle less
    // the gripper and the icon; draws nothing here.
    virtual void DrawExtraNonClient(CDC* /*dc*/, CRect& /*rect*/) {}
    void SetIcon(HICON icon) { m_hIcon = icon; }

    // The bar's own drag with the mouse. The offset is that of a client
    // point from the window's top-left corner; BeginBarDrag stores it, notes
    // where the bar is (Escape puts it back there), takes the capture and
    // the keyboard. A floating frame starts the drag from its caption so.
    void SetDragOffset(int x, int y);
    CPoint GetDragOffset() const { return m_ptDragOffset; }
    void BeginBarDrag(CPoint client);
    void EndBarDrag(BOOL cancel);
    BOOL IsDraggingBar() const { return m_bDraggingBar; }
    virtual void OnFloatingChanged(BOOL) {}
    virtual void OnAlignmentChanged(DWORD) {}

    // Button drag and drop.
    virtual COXSHBDropSource* GetDropSource();
    virtual COXSHBDropTarget* GetDropTarget() { return &m_dropTarget; }
    // A data source offering the button (and its menu) as command-button
    // records; the caller deletes it.
    COleDataSource* MakeButtonDataSource(LPCWSTR text, int image, int command, BYTE style, HMENU menu);
    DROPEFFECT DoButtonDragDrop(COleDataSource* data, COleDropSource* source);
    virtual BOOL OnDragEnter(OleDropTargetInfo* info);
    virtual BOOL OnDragOver(OleDropTargetInfo* info);
    virtual BOOL OnDragLeave(OleDropTargetInfo* info);
    virtual BOOL OnDrop(OleDropTargetInfo* info);
    virtual BOOL DeleteButton(int index);
    BOOL MoveButton(int from, int to);
    // After a drag of an own button: a move onto a toolbar, or a release over
    // no toolbar at all, takes the button away; a drop some toolbar refused
    // keeps it.
    static BOOL ShouldDeleteDraggedButton(DROPEFFECT effect, BOOL released, BOOL dragEntered, HWND underCursor);

    // Windows hosted in buttons.
    static int FindCustomButtonType(int id);
    // The window class a hosted window made by a drop or a profile gets.
    static LPCWSTR HostedWindowClass();
    BOOL MakeCustomButton(int position, OXCUSTOMBUTTONDESCRIPTOR& descriptor, DWORD style, DWORD value,
                          LPCWSTR className, LPCWSTR text);
    BOOL InsertCustomButton(int index, int position, DWORD style = WS_CHILD | WS_VISIBLE, DWORD value = 0,
                            LPCWSTR className = nullptr, LPCWSTR text = nullptr);
    BOOL PlaceCustomButton(int index);
    void PlaceCustomButtons(int first = 0, int last = -1);
    CWnd* GetCustomButtonWindow(int index) const;
    int CustomButtonIndexFromId(int id) const;
    BOOL IsCustomButtonId(int id) const { return CustomButtonIndexFromId(id) >= 0; }
    BOOL IsCustomButton(int index) const override { return m_customButtons.count(index) != 0; }
    // The button under a client point: a plain button, a hosted window's
    // button, or -1.
    int ButtonAtPoint(POINT point) const;
    int GetArrowWidth() const override { return m_nArrowWidth; }

    int m_nIndent = 0;
    int m_nMRUWidth = 32767;  // the floating width last used
    BOOL m_bEmptyAreaClicks = TRUE;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnNcPaintCool();
    CString CommandString(UINT command) const;

    UINT m_nTextType = 3;
    int m_nArrowWidth = 12;
    int m_nMinWidth = -1;
    int m_nMaxWidth = -1;
    HICON m_hIcon = nullptr;
    CRect m_rectIcon;
    BOOL m_bCustomizable = FALSE;
    BOOL m_bCustomizing = FALSE;
    HWND m_hwndNotify = nullptr;
    std::vector<UINT> m_customizableCommands;
    std::map<UINT, CString> m_hiddenTexts;
    BOOL m_bUpdating = FALSE;
    COXToolbarSkin* m_pOwnSkin = nullptr;
    std::map<int, OXCUSTOMBUTTONDESCRIPTOR> m_customButtons;
    COXSHBDropSource m_dropSource;
    COXSHBDropTarget m_dropTarget;
    BOOL m_bOwnDrag = FALSE;
    BOOL m_bDragEntered = FALSE;
    int m_nDraggedButton = -1;

    // 1 with the records, 0 without the format, -1 for malformed data.
    static int ReadDragData(COleDataObject* data, OXCommandButtonData& button);
    BOOL IsPlainSeparator(int index) const;
    LRESULT OnBeginDrag(NMTOOLBARW* info);
    int m_nLastFloating = 3;  // 3: no state seen yet
    DWORD m_dwLastAlignment = static_cast<DWORD>(-1);
    DWORD m_dwPending = 0;  // 1 full recalculation, 2 placing hosted windows

    void BarDragMove(UINT flags, CPoint screen);
    void CommitPlacedLayout(const WINDOWPOS* pos);
    BOOL m_bCommittingLayout = FALSE;
    DWORD m_dwCommittedMode = 0;
    BOOL m_bDraggingBar = FALSE;
    BOOL m_bMovingBar = FALSE;  // inside a move: re-parenting may drop the capture
    CPoint m_ptDragOffset;
    CDockBar* m_pDragStartDock = nullptr;
    CRect m_rectDragStart;
    BOOL m_bDragStartFloating = FALSE;
    DWORD m_dwDragStartStyle = 0;
    CPoint m_ptDragStartFloat;
    HWND m_hwndFocusBeforeDrag = nullptr;
};
