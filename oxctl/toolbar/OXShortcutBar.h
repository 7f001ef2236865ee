// The shortcut bar: group headers stacked in a pane, one group expanded at a
// time showing its window (a self-drawn item list the bar makes, or any
// child the caller gives); the in-place edit that renames headers and items;
// item drag and drop between lists and to other programs.
#pragma once

#include "framework/framework.h"
#include "oxctl/skin/OXShortcutBarSkin.h"
#include "oxctl/toolbar/OXSHBDropTarget.h"
#include "oxctl/toolbar/OXShortcutBarData.h"

#include <map>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// The in-place edit. Re-created for every edit from its description; keeps
// the mouse while open; reports SCBN_EDIT_END to its parent when closed.
class COXSHBEdit : public CEdit {
    DECLARE_DYNAMIC(COXSHBEdit)
public:
    COXSHBEdit();
    ~COXSHBEdit() override;

    virtual BOOL StartEdit(const SCBEditInfo* info);
    virtual void FinishEdit(BOOL accept);
    BOOL IsValidEditInfo(const SCBEditInfo* info);
    BOOL IsOpen() const { return m_bOpen; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void AutoSize();
    // A mouse message outside the edit, handed to the window under the
    // pointer; TRUE when the edit should not process it further.
    BOOL ForwardMouse(UINT message, WPARAM wParam, LPARAM lParam);

    SCBEditInfo* m_pEditInfo = nullptr;
    CFont m_font;
    CBrush m_brush;
    BOOL m_bOpen = FALSE;
};

class COXShortcutBar;

// ---------------------------------------------------------------------------
// A group's list: one row per item, large or small icons, own scroll buttons
// and pixel scrolling. Its colours, fonts, view and style come from its bar.
class COXSHBListCtrl : public CListCtrl, public COXShortcutListSkinState {
    DECLARE_DYNAMIC(COXSHBListCtrl)
public:
    COXSHBListCtrl();
    ~COXSHBListCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    virtual int SetPressedItem(int item);
    virtual void DrawScrollButtons(CDC* dc);
    virtual void DrawInsertMark(CDC* dc);
    virtual BOOL CreateEditWindow();
    virtual void RecalcLayout();
    virtual void RecalcScrollButtons();
    virtual COleDropSource* GetDropSource();
    virtual COleDropTarget* GetDropTarget();
    virtual void RunDrag(int item, COleDataSource* source);
    // The end of a drag this list started: the moved item goes, the drag
    // state clears and the owner hears of the effect.
    void FinishDrag(int item, DROPEFFECT effect);
    virtual LRESULT OnDragEnter(OleDropTargetInfo* info);
    virtual LRESULT OnDragOver(OleDropTargetInfo* info);
    virtual LRESULT OnDragLeave(OleDropTargetInfo* info);
    virtual LRESULT OnDrop(OleDropTargetInfo* info);

    COXShortcutBar* GetBar() const { return m_pShortcutBar; }
    ShortcutGroupHandle GetGroup() const { return m_hGroup; }
    DWORD GetBarStyle() const;
    int GetView() const;
    COLORREF GetListBkColor() const;
    COLORREF GetListTextColor() const;

    int HitTest(CPoint point, UINT* code, BOOL skipButtons = FALSE) const;
    BOOL GetItemRect(int item, LPRECT rect, int code) const;
    BOOL GetViewRect(LPRECT rect, BOOL visibleOnly) const;
    BOOL GetScrollExtent(LPRECT rect, int firstItem = -1) const;
    BOOL ScrollBy(int dx, int dy);
    BOOL EnsureVisible(int item, BOOL partialOK);
    int GetTopIndex() const;
    int FindItem(int start, const LVFINDINFOW* find) const;
    int SetHotItem(int item);
    int SetSelectedItem(int item);
    // Moves one of the item marks (pressed, hot, selected) to item unless the
    // parent refuses the change; answers the mark's item before the call.
    int MoveItemMark(int& mark, int item, UINT changing);
    int GetHotItem() const { return m_nHotItem; }
    int GetPrevHotItem() const { return m_nPrevHotItem; }
    int GetPressedItem() const { return m_nPressedItem; }
    int GetSelectedItem() const { return m_nSelectedItem; }
    int GetEditedItem() const { return m_nEditItem; }
    int GetDraggedItem() const { return m_nDragItem; }
    int GetDragCandidate() const { return m_nDragCandidate; }
    int GetInsertMark() const { return m_nInsertMark; }
    CPoint GetOrigin() const { return m_ptOrigin; }
    CRect GetUpButtonRect() const { return m_rectUp; }
    CRect GetDownButtonRect() const { return m_rectDown; }
    BOOL IsScrolling() const { return m_nScrollTimer != 0; }
    BOOL RedrawItem(int item);
    int GetItemImage(int item) const;
    CRect CalcLabelRect(const CString& text, CRect& imageRect, int width);
    void PressScrollButton(BOOL up);
    void StopScrolling();
    // `keys` holds the mouse message's key state; -1 reads the buttons.
    BOOL TrackMouse(CPoint screen, DWORD keys = static_cast<DWORD>(-1));
    void UpdateHotItem(CPoint screen, DWORD keys = static_cast<DWORD>(-1));
    LRESULT Notify(UINT code, int item, LPARAM value);
    COXSHBEdit* EditLabel(int item);
    COXSHBEdit* GetEdit() { return &m_edit; }
    int BeginItemDrag(int item);
    CImageList* CreateDragImage(int item);
    CRect GetInsertMarkRect(int mark) const;
    CRect GetInsertMarkDrawRect(int mark) const;
    void SetInsertMark(int mark) { m_nInsertMark = mark; }

    // An icon as the bytes of a one-picture image list, and back into `list`
    // (made at the icon's size when it does not exist yet); -1 on failure.
    static std::vector<BYTE> SaveItemIcon(HIMAGELIST list, int image);
    static int LoadItemIcon(CImageList& own, HIMAGELIST& list, const BYTE* bytes, size_t size);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const override;
    BOOL Initialise();
    // Draws the item whole into `memory` at its origin, `size` large.
    void DrawItemInto(CDC& memory, int item, const CSize& size);
    void OnPaint();
    void OnLButtonDown(CPoint point);
    void OnLButtonUp(CPoint point);
    void OnTimer(UINT_PTR id);
    LRESULT OnEditEnd(const SCBEditEnd* end);
    LRESULT OnFillMenu(SCBMenuInfo* info);
    // Every stored index after an item was inserted at `index` (+1) or
    // deleted from it (-1).
    void ShiftIndices(int index, int delta);
    void ScrollRowTo(int item, BOOL top);
    void FillBack(CDC* dc, const CRect& rect, BOOL memory);
    CFont* ListFont(CFont& own);
    HIMAGELIST ViewImageList() const;
    void RepaintAll();

    int m_nPressedItem = -1;
    int m_nHotItem = -1;
    int m_nPrevHotItem = -1;
    int m_nSelectedItem = -1;
    int m_nSpare = -1;
    int m_nDragItem = -1;
    int m_nEditItem = -1;
    COXSHBEdit m_edit;
    std::map<int, CRect> m_rows;
    std::map<int, CRect> m_images;
    std::map<int, CRect> m_labels;
    CRect m_rectUp;
    CRect m_rectDown;
    CPoint m_ptOrigin;
    COXSHBDropSource m_dropSource;
    COXSHBDropTarget m_dropTarget;
    CImageList m_ilNormal;
    CImageList m_ilSmall;
    BOOL m_bMouseInside = FALSE;
    BOOL m_bUpPressed = FALSE;
    BOOL m_bDownPressed = FALSE;
    BOOL m_bAutoScroll = FALSE;
    BOOL m_bDrawingDragImage = FALSE;
    CImageList* m_pDragImage = nullptr;
    CPoint m_ptDragOffset;
    CPoint m_ptPress;
    int m_nDragCandidate = -1;
    BOOL m_bDragSource = FALSE;
    BOOL m_bDraggingOver = FALSE;
    UINT_PTR m_nScrollTimer = 0;
    UINT_PTR m_nHoverTimer = 0;
    int m_nInsertMark = -1;
    COXShortcutBar* m_pShortcutBar = nullptr;
    LPARAM m_lastNotifyValue = 0;  // the value field of the last notice's reply
    CStringA m_tipText;            // the ANSI copy of the last tip text
};

// ---------------------------------------------------------------------------
class COXShortcutBar : public CWnd, public COXShortcutBarSkinState {
    DECLARE_DYNAMIC(COXShortcutBar)
    DECLARE_MESSAGE_MAP()
public:
    COXShortcutBar();
    ~COXShortcutBar() override;

    // A child bar with the given bar style, initialised as a subclassed one is.
    BOOL Create(CWnd* parent, const RECT& rect, DWORD barStyle = SCBS_SUBCLASSED_DEFAULT, UINT id = 0xE900,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);

    // -- groups -----------------------------------------------------------
    ShortcutGroupHandle InsertGroup(const SHB_GROUPINFO* info);
    BOOL DeleteGroup(ShortcutGroupHandle group);
    BOOL DeleteAllGroups();
    BOOL SetGroupInfo(ShortcutGroupHandle group, const SHB_GROUPINFO* info, BOOL replace = FALSE);
    BOOL SetGroupText(ShortcutGroupHandle group, LPCWSTR text);
    BOOL SetGroupOrder(ShortcutGroupHandle group, int order);
    BOOL SetGroupView(ShortcutGroupHandle group, int view);
    BOOL SetGroupDescriptor(ShortcutGroupHandle group, const SHB_DESCRIPTOR* descriptor);
    BOOL SetGroupListBkColor(ShortcutGroupHandle group, COLORREF colour);
    BOOL SetGroupListTextColor(ShortcutGroupHandle group, COLORREF colour);
    typedef int(CALLBACK* GroupCompare)(ShortcutGroupHandle a, ShortcutGroupHandle b, LPARAM user);
    BOOL SortGroups(GroupCompare compare, LPARAM user, int direction);
    BOOL SortGroupsByText(int direction);
    ShortcutGroupHandle FindGroup(const SHB_GROUPINFO* search) const;
    ShortcutGroupHandle FindGroupByOrder(int order) const;
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    BOOL IsValidGroupInfo(const SHB_GROUPINFO* info, BOOL inserting) const;
    // FALSE when the record owns no text.
    static BOOL FreeInfoText(SHB_GROUPINFO* info);

    CString GetGroupText(ShortcutGroupHandle group) const override;
    int GetGroupImage(ShortcutGroupHandle group) const override;
    int GetGroupExpandedImage(ShortcutGroupHandle group) const override;
    int GetGroupOrder(ShortcutGroupHandle group) const override;
    int GetGroupView(ShortcutGroupHandle group) const;
    DWORD GetGroupData(ShortcutGroupHandle group) const;
    HWND GetGroupChildWindow(ShortcutGroupHandle group) const;
    COXSHBListCtrl* GetGroupList(ShortcutGroupHandle group) const;
    CWnd* GetGroupWindow(ShortcutGroupHandle group) const;

    COLORREF GetGroupListBkColor(ShortcutGroupHandle group) const override;
    BOOL HasGroupListBkColor(ShortcutGroupHandle group) const;
    COLORREF GetGroupListTextColor(ShortcutGroupHandle group) const;
    COLORREF GetGroupHeaderBkColor(ShortcutGroupHandle group) const override;
    COLORREF GetGroupHeaderTextColor(ShortcutGroupHandle group) const override;
    UINT GetGroupHeaderTextFormat(ShortcutGroupHandle group) const override;
    const LOGFONTW* GetGroupHeaderFont(ShortcutGroupHandle group) const;
    BOOL GetGroupHeaderFont(ShortcutGroupHandle group, LOGFONTW* font) const override;
    int GetGroupHeaderHeight(ShortcutGroupHandle group) const;
    const LOGFONTW* GetGroupListFont(ShortcutGroupHandle group) const;

    COXShortcutBarSkin* GetSkin() const;
    LRESULT Notify(SCBNotifyInfo* info) const;
    LRESULT Notify(UINT code, ShortcutGroupHandle group, int item, LPARAM value) const;

    // -- the usual accessors ---------------------------------------------
    DWORD GetBarStyle() const { return m_dwBarStyle; }
    void SetBarStyle(DWORD style);
    void SetImageList(CImageList* list) { m_pHeaderImageList = list; }
    CImageList* GetImageList() const { return m_pHeaderImageList; }
    CSize GetScrollButtonSize() const { return m_sizeScrollButton; }
    UINT GetScrollingDelay() const { return m_nScrollingDelay; }
    UINT GetAutoScrollingDelay() const { return m_nAutoScrollingDelay; }
    UINT GetAutoExpandDelay() const { return m_nAutoExpandDelay; }
    ShortcutGroupHandle GetExpandedGroup() const { return m_hExpandedGroup; }
    ShortcutGroupHandle GetHotGroup() const { return m_hHotGroup; }
    ShortcutGroupHandle GetEditGroup() const { return m_hEditGroup; }
    ShortcutGroupHandle GetMenuGroup() const { return m_hMenuGroup; }
    ShortcutGroupHandle GetDropGroup() const { return m_hDropGroup; }
    ShortcutGroupHandle GetDraggedGroup() const { return m_hDragGroup; }
    ShortcutGroupHandle GetHoverGroup() const { return m_hHoverGroup; }
    BOOL IsHeaderDragTimerRunning() const { return m_nPressTimer != 0; }
    CRect GetChildRect() const { return m_rectChild; }
    COXSHBEdit* GetEdit() { return &m_edit; }
    // The pixel steps of the last animated expansion.
    const std::vector<int>& GetLastAnimation() const { return m_animationSteps; }

    // -- window -------------------------------------------------------------
    ShortcutGroupHandle ExpandGroup(ShortcutGroupHandle group);
    ShortcutGroupHandle HitTest(int x, int y, int* code) const;
    BOOL GetGroupHeaderRect(ShortcutGroupHandle group, LPRECT rect) const;
    ShortcutGroupHandle SetHotGroup(ShortcutGroupHandle group);
    void RedrawGroupHeader(ShortcutGroupHandle group);
    ShortcutGroupHandle SetDraggedGroup(ShortcutGroupHandle group);
    ShortcutGroupHandle SetDropGroup(ShortcutGroupHandle group);
    void ShowGroupWindow(ShortcutGroupHandle group, BOOL repaint);
    void HideGroupWindow(ShortcutGroupHandle group);
    COXSHBEdit* EditGroupHeader(ShortcutGroupHandle group);
    // The context menu the bar offers at a screen point (its group stored as
    // the menu group); the caller owns the menu.
    void BuildContextMenu(CPoint screen, CMenu& menu, SCBMenuInfo& info);
    BOOL IsEditingHeader() const { return m_hEditGroup != nullptr && m_edit.IsOpen(); }

    virtual CImageList* CreateHeaderDragImage(ShortcutGroupHandle group);
    virtual BOOL DrawGroupHeader(LPDRAWITEMSTRUCT dis);
    // Draws the group's header whole into `memory` at its origin, `size` large.
    void DrawGroupHeaderInto(CDC& memory, ShortcutGroupHandle group, const CSize& size);
    virtual void DrawBackground(CDC* dc);
    virtual BOOL CreateEditWindow();
    virtual BOOL CreateGroupList(ShortcutGroupHandle group);
    virtual COXSHBListCtrl* NewGroupList();
    virtual void RecalcLayout();
    virtual ShortcutGroupHandle NewGroupHandle();
    virtual BOOL CompareGroupInfo(const SHB_GROUPINFO* search, const SHB_GROUPINFO* group) const;
    virtual COleDropTarget* GetDropTarget();
    virtual LRESULT OnDragOverBar(OleDropTargetInfo* info);
    virtual LRESULT OnDragLeaveBar(OleDropTargetInfo* info);

    BOOL OnCmdMsg(UINT id, int code, void* extra, FwHandlerInfo* handlerInfo) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const override;
    void InitBar();
    // The bar's timers, set and handled by the files of its concerns.
    enum : UINT_PTR { TimerPress = 2, TimerHover = 3, TimerHot = 4 };

    SHB_GROUPINFO* Group(ShortcutGroupHandle group) const;
    // DeleteGroup without asking the owner: the undoing of a failed insert,
    // which must not leave half a group behind.
    BOOL EraseGroup(ShortcutGroupHandle group);
    BOOL ApplyGroupInfo(SHB_GROUPINFO* target, const SHB_GROUPINFO* source, UINT flags);
    void ApplyDescriptor(SHB_DESCRIPTOR* target, const SHB_DESCRIPTOR* source);
    BOOL IsValidImage(int image) const;
    BOOL IsValidChild(HWND child) const;
    void OffsetHeadersBelow(int threshold, int offset);
    void OnPaint();
    void OnLButtonDown(CPoint point);
    void OnMouseMove(UINT keys, CPoint point);
    void OnLButtonUp(UINT keys, CPoint point);
    void OnTimer(UINT_PTR id);
    void OnContextMenu(CPoint screen);
    LRESULT OnEditEnd(const SCBEditEnd* end);
    void OnLargeIcons();
    void OnSmallIcons();
    void OnAddNewGroup();
    void OnRemoveGroup();
    void OnRenameGroup();
    void OnRemoveItem();
    void OnRenameItem();
    void OnUpdateLargeIcons(CCmdUI* ui);
    void OnUpdateSmallIcons(CCmdUI* ui);
    void SetExpandedView(int view);
    void ActOnHotItem(BOOL remove);
    void StopHoverTimer();
    void RepaintBar();
    static int CALLBACK CompareGroupText(ShortcutGroupHandle a, ShortcutGroupHandle b, LPARAM bar);

    ShortcutGroupHandle m_hEditGroup = nullptr;
    ShortcutGroupHandle m_hMenuGroup = nullptr;
    int m_nSortDirection = 0;
    COXSHBEdit m_edit;
    std::map<ShortcutGroupHandle, SHB_GROUPINFO*> m_groups;
    std::map<SHB_DESCRIPTOR*, int> m_descriptors;
    std::map<ShortcutGroupHandle, COXSHBListCtrl*> m_lists;
    std::map<ShortcutGroupHandle, CRect> m_headers;
    CRect m_rectChild;
    int m_nHeaderSpacing = 0;
    CRect m_rectChildMargins{5, 5, 5, 5};
    CSize m_sizeScrollButton{16, 16};
    UINT m_nScrollingDelay = 200;
    UINT m_nAutoScrollingDelay = 400;
    UINT m_nAutoExpandDelay = 800;
    COXSHBDropTarget m_dropTarget;
    UINT_PTR m_nGroupCounter = 0;
    CFont m_font;
    CImageList* m_pHeaderDragImage = nullptr;
    CPoint m_ptDragOffset;
    UINT_PTR m_nPressTimer = 0;
    ShortcutGroupHandle m_hDragCandidate = nullptr;
    UINT_PTR m_nHoverTimer = 0;
    ShortcutGroupHandle m_hHoverGroup = nullptr;
    UINT_PTR m_nHotTimer = 0;
    mutable COXShortcutBarSkin* m_pClassicSkin = nullptr;
    std::vector<int> m_animationSteps;
    CStringA m_tipText;  // the ANSI copy of the last tip text
};
