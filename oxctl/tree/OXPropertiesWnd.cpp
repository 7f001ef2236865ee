/*
 * Builds a child frame around a two-column property tree and lays caller-supplied edit windows
 * over the value cells. Selecting a row in the tree raises a list notification; the frame then
 * fills the description pane and sends itself WM_PROPERTY_SELECTED, which opens or ends an edit.
 * The tree passes scrolling, clicks, Enter, Escape, Tab and the editor's focus loss back to the
 * frame as calls to EndEdit. Three maps keyed by row handle hold categories, descriptions and
 * editors, so they outlast a switch between the two views, which moves the property rows and
 * rebuilds the category rows. The children are made during WM_CREATE and placed by Layout, so rows
 * can be added once Create has succeeded.
 */
#include "oxctl/tree/OXPropertiesWnd.h"

#include "oxctl/edit/OXEdit.h"
#include "oxctl/edit/OXMaskedEdit.h"

#include <windowsx.h>

IMPLEMENT_DYNAMIC(COXPropertyTree, COXTreeCtrl)
IMPLEMENT_DYNAMIC(COXPropertiesWnd, CFrameWnd)

namespace {

// The tree's extended style: header, full-row selection, both grid lines
// across the whole width, a header that does not sort, columns fitted to the
// width and no focus rectangle.
const DWORD kPropertyTreeExStyle = TVOXS_COLUMNHDR | TVOXS_ROWSEL | TVOXS_HGRID | TVOXS_VGRID | TVOXS_FLGRID |
                                   TVOXS_NOSORTHEADER | TVOXS_KEEPCOLUMNSIZE | TVOXS_NOFOCUSRECT;

// Bar styles of the view toolbar: borders left, top and bottom, tooltips,
// fly-by prompts, dynamic size.
const DWORD kToolBarStyle =
    CBRS_BORDER_LEFT | CBRS_BORDER_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;

// Edit mode of the tree's cells that never opens the tree's own editors.
const int kNoEditing = 3;

}  // namespace

// ---------------------------------------------------------------------------
// COXPropertyTree

LRESULT COXPropertyTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The editor lies at a fixed place over its cell and would stay behind when the rows scroll,
    // so the edit is committed before the base class scrolls.
    case WM_VSCROLL: m_pPropertiesWnd->EndEdit(TRUE); break;
    case WM_LBUTTONDOWN: {
        // The base class goes first so that the click's own selection change is done before the
        // test. That handling can run other code, hence the check that the window still exists. A
        // negative hit means the click fell beside the rows.
        const LRESULT result = COXTreeCtrl::WindowProc(message, wParam, lParam);
        if (m_hWnd != nullptr && HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) < 0)
            m_pPropertiesWnd->EndEdit(TRUE);
        return result;
    }
    case WM_COMMAND:
        // BeginEdit creates editors as children of the tree with this id, so their focus loss
        // arrives here. When EndEdit itself hides the editor, this call returns at once, because
        // the edit is already marked as ended.
        if (HIWORD(wParam) == EN_KILLFOCUS && LOWORD(wParam) == COXPropertiesWnd::IDC_PROPERTY_EDITOR) {
            m_pPropertiesWnd->EndEdit(TRUE);
            return 0;
        }
        break;
    default: break;
    }
    return COXTreeCtrl::WindowProc(message, wParam, lParam);
}

BOOL COXPropertyTree::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN) {
        CWnd* editor = m_pPropertiesWnd->GetCurrentEditor();
        // The current editor must itself have the focus; an editor that is open while the focus is
        // elsewhere does not count as editing, and Enter and Escape are then swallowed without
        // effect.
        const bool editing = editor != nullptr && editor->GetSafeHwnd() != nullptr && ::GetFocus() == editor->m_hWnd;
        switch (msg->wParam) {
        case VK_RETURN:
            if (editing)
                m_pPropertiesWnd->EndEdit(TRUE);
            return TRUE;  // kept from the dialog around the window
        case VK_ESCAPE:
            if (editing)
                m_pPropertiesWnd->EndEdit(FALSE);
            return TRUE;
        case VK_TAB: {
            if (!editing)
                break;
            // Tab commits and then plays an arrow key to the tree, so moving to the next row uses
            // the tree's own navigation; with Shift held it goes up. The step has to come after
            // EndEdit, which clears the selection and would undo it.
            const WPARAM step = (::GetKeyState(VK_SHIFT) < 0) ? VK_UP : VK_DOWN;
            m_pPropertiesWnd->EndEdit(TRUE);
            SendMessage(WM_KEYDOWN, step, 0);
            HTREEITEM next = m_pPropertiesWnd->GetSelectedProperty();
            if (next != nullptr)
                m_pPropertiesWnd->BeginEdit(next);
            // BeginEdit leaves the focus alone, so it is set here. If the step reached a row
            // without an editor, such as a category row, a second step moves past it, and any edit
            // there starts from the selection notification.
            CWnd* now = m_pPropertiesWnd->GetCurrentEditor();
            if (now != nullptr && now->GetSafeHwnd() != nullptr) {
                now->SetFocus();
                ::ShowCaret(now->m_hWnd);
            } else {
                SendMessage(WM_KEYDOWN, step, 0);
            }
            return TRUE;
        }
        default: break;
        }
    }
    return COXTreeCtrl::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------------------
// COXPropertyDescriptionPane

COXPropertyDescriptionPane::COXPropertyDescriptionPane()
{
    // The title in bold Tahoma: a face name with a weight, not a face name
    // spelled with its style.
    LOGFONTW title{};
    // CreatePointFontIndirect reads the height in tenths of a point, so 85 is 8.5 points, the same
    // size as the description font.
    title.lfHeight = 85;
    title.lfWeight = FW_BOLD;
    title.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(title.lfFaceName, L"Tahoma");
    m_titleFont.CreatePointFontIndirect(&title);
    m_textFont.CreatePointFont(85, L"Tahoma");
}

BOOL COXPropertyDescriptionPane::Create(CWnd* parent, UINT id)
{
    // The class gets no background brush, because OnPaint covers the whole client area itself.
    LPCWSTR className = AfxRegisterWndClass(0, ::LoadCursorW(nullptr, IDC_ARROW));
    return CWnd::CreateEx(0, className, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, id);
}

void COXPropertyDescriptionPane::SetTexts(LPCWSTR title, LPCWSTR description)
{
    m_title = title != nullptr ? title : L"";
    m_description = description != nullptr ? description : L"";
    if (m_hWnd != nullptr)
        Invalidate();
}

LRESULT COXPropertyDescriptionPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        OnPaint();
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return TRUE;  // the paint fills it all
    return CWnd::WindowProc(message, wParam, lParam);
}

void COXPropertyDescriptionPane::OnPaint()
{
    CPaintDC dc(this);
    // Under a parent that is not a COXPropertiesWnd, the pane paints with a local default skin,
    // which lives until this function returns.
    auto* owner = DYNAMIC_DOWNCAST(COXPropertiesWnd, GetParent());
    COXFrameSkinClassic fallback;
    COXFrameSkin* skin = owner != nullptr ? owner->GetFrameSkin() : &fallback;
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, skin->GetBackgroundColor());

    // The brush has the background colour, so the rectangle shows just its outline. The old
    // objects are selected back before the brush and pen go out of scope, since a GDI object
    // should not be deleted while a device context holds it.
    CBrush brush(skin->GetBackgroundColor());
    CPen pen(PS_SOLID, 1, skin->GetBorderColor());
    CBrush* oldBrush = dc.SelectObject(&brush);
    CPen* oldPen = dc.SelectObject(&pen);
    CRect box = client;
    // With the usual height of 50, the box runs from 4 to 50 and the text area from 7 to 47. The
    // title starts at 7 and the description, 25 lower, at 32.
    box.top += 4;
    dc.Rectangle(&box);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);

    CRect text = box;
    text.DeflateRect(5, 3);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    CFont* oldFont = dc.SelectObject(&m_titleFont);
    dc.DrawText(m_title, &text, DT_SINGLELINE);
    text.top += 25;
    dc.SelectObject(&m_textFont);
    dc.DrawText(m_description, &text, DT_SINGLELINE);
    dc.SelectObject(oldFont);
}

// ---------------------------------------------------------------------------
// COXPropertiesWnd

COXPropertiesWnd::COXPropertiesWnd() : m_tree(this) {}

COXPropertiesWnd::~COXPropertiesWnd()
{
    // The window is destroyed while the members and this class's overrides still exist, because
    // its messages use both. The skin is owned here and is deleted afterwards, as painting may ask
    // for it until the window is gone.
    if (m_hWnd != nullptr)
        DestroyWindow();
    delete m_pFrameSkin;
}

BOOL COXPropertiesWnd::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style)
{
    // WS_CLIPCHILDREN keeps the frame's full background fill from painting over the children. A
    // failure in OnCreate makes WM_CREATE return -1, so this call fails as well.
    if (!CWnd::CreateEx(0, nullptr, L"", style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    Layout();
    return TRUE;
}

BOOL COXPropertiesWnd::PreCreateWindow(CREATESTRUCTW& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // Cleared after the base class has filled in the structure, so that an edge added there is
    // removed too.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return TRUE;
}

void COXPropertiesWnd::PostNcDestroy()
{
    // Held by its owner as a member: nothing to delete.
}

// Makes the children in WM_CREATE; returning -1 at any step cancels the creation of the whole
// window. Their rectangles are provisional, since Layout sets the real ones.
int COXPropertiesWnd::OnCreate()
{
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);

    if (!m_combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 0, 300), this, IDC_PROPERTY_COMBO))
        return -1;

    if (!m_toolbar.Create(this, WS_CHILD | WS_VISIBLE | kToolBarStyle, IDR_OXPROPERTIES_TOOLBAR) ||
        !m_toolbar.LoadToolBar(IDR_OXPROPERTIES_TOOLBAR))
        return -1;
    // Toolbar commands and button updates go to the owner, which brings them to OnCmdMsg here.
    m_toolbar.SetOwner(this);

    if (!m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, CRect(0, 0, 0, 0),
                       this, IDC_PROPERTY_TREE, kPropertyTreeExStyle))
        return -1;
    if (!m_pane.Create(this, IDC_PROPERTY_PANE))
        return -1;

    m_tree.SetHorzGridColor(::GetSysColor(COLOR_BTNFACE));
    m_tree.SetVertGridColor(::GetSysColor(COLOR_BTNFACE));
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    column.cx = 200;
    column.pszText = const_cast<LPWSTR>(L"Property");
    if (!m_tree.SetColumn(0, &column))
        return -1;
    // The tree starts with one column; the value column is added here.
    column.pszText = const_cast<LPWSTR>(L"Value");
    // InsertColumn reports failure with a negative index and SetColumn with FALSE, so the two
    // branches are tested differently.
    if (m_tree.GetColumnCount() < 2 ? m_tree.InsertColumn(1, &column) < 0 : !m_tree.SetColumn(1, &column))
        return -1;
    m_tree.GetTextEditor().SetAutoSize(FALSE);
    return 0;
}

// Changes just the style bit, the same one Layout reads, so the space is shared out anew the next
// time Layout runs, for example on WM_SIZE. Before the child's window exists the call does
// nothing.
void COXPropertiesWnd::ShowChild(CWnd& child, BOOL show)
{
    if (child.GetSafeHwnd() == nullptr)
        return;
    if (show)
        child.ModifyStyle(0, WS_VISIBLE);
    else
        child.ModifyStyle(WS_VISIBLE, 0);
}

void COXPropertiesWnd::ComputeLayout(const CRect& client, int comboHeight, BOOL toolbarShown, BOOL paneShown,
                                     CRect& toolbar, CRect& pane, CRect& tree)
{
    // For a 200 by 300 client, a combo height of 22 and both bars shown, the toolbar spans 22 to
    // 47, the pane 250 to 300 and the tree 47 to 250, which becomes 48 to 249 after the one-pixel
    // inset. With the toolbar hidden the tree's span starts at 22 instead. The inset leaves room
    // for the border that OnPaint draws.
    toolbar = CRect(client.left, client.top + comboHeight, client.right, client.top + comboHeight + TOOLBAR_HEIGHT);
    const int treeTop = toolbarShown ? toolbar.bottom : toolbar.top;
    pane = CRect(client.left, client.bottom - PANE_HEIGHT, client.right, client.bottom);
    const int treeBottom = paneShown ? pane.top : client.bottom;
    tree = CRect(client.left, treeTop, client.right, treeBottom);
    tree.DeflateRect(1, 1);
}

void COXPropertiesWnd::Layout()
{
    // A WM_SIZE may arrive before OnCreate has made the tree, and then there is nothing to place.
    if (m_tree.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    int comboHeight = 0;
    if (m_combo.GetSafeHwnd() != nullptr) {
        // A drop-down combo's window height covers its opened list, so it can be handed the whole
        // client area; the closed box's height is then read back from its client rectangle.
        m_combo.MoveWindow(&client);
        if (m_combo.GetStyle() & WS_VISIBLE) {
            CRect comboClient;
            m_combo.GetClientRect(&comboClient);
            comboHeight = comboClient.Height();
        }
    }
    // The style bit is tested rather than IsWindowVisible, which would also be false while a
    // parent is hidden and would give the bars no room.
    const BOOL toolbarShown = m_toolbar.GetSafeHwnd() != nullptr && (m_toolbar.GetStyle() & WS_VISIBLE) != 0;
    const BOOL paneShown = m_pane.GetSafeHwnd() != nullptr && (m_pane.GetStyle() & WS_VISIBLE) != 0;
    CRect toolbar, pane, tree;
    ComputeLayout(client, comboHeight, toolbarShown, paneShown, toolbar, pane, tree);
    if (m_toolbar.GetSafeHwnd() != nullptr)
        m_toolbar.MoveWindow(&toolbar);
    if (m_pane.GetSafeHwnd() != nullptr)
        m_pane.MoveWindow(&pane);
    m_tree.MoveWindow(&tree);
    // Comes after the tree has moved, because the value cell's rectangle depends on the tree's new
    // size.
    MoveEditor();
}

void COXPropertiesWnd::OnPaint()
{
    CPaintDC dc(this);
    COXFrameSkin* skin = GetFrameSkin();
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, skin->GetBackgroundColor());
    CBrush face(::GetSysColor(COLOR_BTNFACE));
    dc.FrameRect(&client, &face);
    if (m_tree.GetSafeHwnd() != nullptr) {
        CRect tree;
        m_tree.GetWindowRect(&tree);
        ScreenToClient(&tree);
        // Undoes the one-pixel inset from ComputeLayout, so the border lies just outside the
        // tree's window.
        tree.InflateRect(1, 1);
        CBrush border(skin->GetBorderColor());
        dc.FrameRect(&tree, &border);
    }
}

COXFrameSkin* COXPropertiesWnd::GetFrameSkin()
{
    return OXGetFrameSkin(m_pFrameSkin);
}

LRESULT COXPropertiesWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // The frame's own creation comes first, and the children are added only if it succeeded.
        const LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
        if (result == -1)
            return -1;
        return OnCreate();
    }
    case WM_SIZE: {
        const LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
        Layout();
        return result;
    }
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return TRUE;  // the paint fills it all
    case WM_TREE_ISPROPERTYWND: return 1;
    // The value cell's edges shift with the column widths, so an open editor is laid over it
    // again.
    case WM_TREE_FITCOLUMNS: MoveEditor(); return 0;
    case WM_PROPERTY_SELECTED:
        // While an editor is open, the message commits that edit and does not open the new row;
        // EndEdit clears the selection as well. With none open, the row in lParam is edited.
        if (m_pCurrentEditor != nullptr)
            EndEdit(TRUE);
        else
            BeginEdit(reinterpret_cast<HTREEITEM>(lParam));
        return 0;
    default: break;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

BOOL COXPropertiesWnd::OnCmdMsg(UINT id, int code, void* extra, FwHandlerInfo* handlerInfo)
{
    if (id == ID_OXPROPERTIES_CATEGORIZED || id == ID_OXPROPERTIES_ALPHABETIC) {
        if (code == CN_UPDATE_COMMAND_UI && extra != nullptr) {
            auto* ui = static_cast<CCmdUI*>(extra);
            ui->Enable(TRUE);
            const BOOL categorized = id == ID_OXPROPERTIES_CATEGORIZED;
            // Both sides are exactly TRUE or FALSE. In the categorized view that button compares 1
            // with 1 and is checked, while the alphabetic one compares 0 with 1 and is not.
            ui->SetCheck(categorized == m_bCategorized ? 1 : 0);
            return TRUE;
        }
        if (code == CN_COMMAND) {
            // A non-null handlerInfo merely asks whether the command has a handler, so TRUE is
            // returned without switching the view.
            if (handlerInfo == nullptr) {
                if (id == ID_OXPROPERTIES_CATEGORIZED)
                    ShowCategorized();
                else
                    ShowAlphabetic();
            }
            return TRUE;
        }
    }
    return CFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL COXPropertiesWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const BOOL handled = CFrameWnd::OnNotify(wParam, lParam, pResult);
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr->code == LVN_ITEMCHANGED && hdr->hwndFrom == m_tree.m_hWnd && m_tree.m_hWnd != nullptr) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // Only a change of a row's selection: focus and other state changes
        // of the same click would end the edit the selection began.
        if ((change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED)) {
            HTREEITEM row = GetSelectedProperty();
            if (row != nullptr) {
                CString description;
                m_descriptions.Lookup(row, description);
                // The pane is filled before the message is sent, because handling it may end an
                // edit and clear the selection; the notification from that empties the pane, and
                // filling it later would bring back the text of a row no longer selected.
                m_pane.SetTexts(m_tree.GetItemText(row, 0), description);
                SendMessage(WM_PROPERTY_SELECTED, 0, reinterpret_cast<LPARAM>(row));
            } else {
                m_pane.SetTexts(L"", L"");
            }
        }
    }
    return handled;
}

// AddPropertyRow enters each property row in m_rowCategories, with an empty string if it has no
// category, and category rows are not entered. Being in the map is therefore what marks a row as a
// property.
BOOL COXPropertiesWnd::IsPropertyRow(HTREEITEM row) const
{
    CString category;
    return row != nullptr && m_rowCategories.Lookup(row, category);
}

// The name is not added to m_categories here, because ShowCategorized calls this while walking
// that list. AddPropertyRow records it instead.
HTREEITEM COXPropertiesWnd::AddCategoryRow(LPCWSTR name)
{
    HTREEITEM row = m_tree.InsertItem(name, TVI_ROOT, TVI_LAST);
    if (row == nullptr)
        return nullptr;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    m_tree.SetItemBackColor(row, face, 0);
    m_tree.SetSubItem(row, 1, COXTreeItem::SUB_BACK_COLOR, nullptr, 0, nullptr, 0, face);
    const CStringArray none;
    m_tree.SetEditList(row, kNoEditing, none, 0);
    m_tree.SetEditList(row, kNoEditing, none, 1);
    m_tree.ExpandItem(row, TVE_EXPAND);
    return row;
}

HTREEITEM COXPropertiesWnd::FindCategory(LPCWSTR name)
{
    if (name == nullptr || m_tree.GetSafeHwnd() == nullptr)
        return nullptr;
    // Compares root rows alone, by exact, case-sensitive text in the first column.
    for (HTREEITEM row = m_tree.GetChildItem(TVI_ROOT); row != nullptr; row = m_tree.GetNextSiblingItem(row))
        if (m_tree.GetItemText(row, 0) == name)
            return row;
    return nullptr;
}

HTREEITEM COXPropertiesWnd::AddPropertyRow(LPCWSTR name, LPCWSTR value, LPCWSTR description, LPCWSTR category,
                                           CWnd* editor)
{
    if (m_tree.GetSafeHwnd() == nullptr)
        return nullptr;
    HTREEITEM parent = TVI_ROOT;
    if (category != nullptr) {
        parent = FindCategory(category);
        if (parent == nullptr) {
            parent = AddCategoryRow(category);
            if (parent == nullptr)
                return nullptr;
            m_categories.AddTail(CString(category));
        }
    }
    HTREEITEM row = m_tree.InsertItem(name != nullptr ? name : L"", parent, TVI_LAST);
    if (row == nullptr)
        return nullptr;
    m_tree.SetSubItem(row, 1, 0, nullptr);
    const CStringArray none;
    m_tree.SetEditList(row, kNoEditing, none, 0);
    m_tree.SetEditList(row, kNoEditing, none, 1);
    if (category == nullptr) {
        // Unsorted rows without a category go to the very top, so adding A and then B shows B
        // above A. Otherwise the whole root level is sorted again.
        if (!m_bSortProperties)
            m_tree.MoveItem(row, TVI_ROOT, TVI_FIRST);
        else
            m_tree.SortChildren(TVI_ROOT, 0, TRUE);
    }
    // The handle is the key in all three maps, so the code counts on MoveItem keeping a row's
    // handle when the view changes.
    m_rowCategories.SetAt(row, parent == TVI_ROOT ? CString() : m_tree.GetItemText(parent, 0));
    m_descriptions.SetAt(row, description != nullptr ? description : L"");
    if (editor != nullptr)
        m_editors.SetAt(row, editor);
    if (value != nullptr)
        SetPropertyValue(row, value);
    return row;
}

// Stores the text directly; OnPropertyChanged is asked in EndEdit, not here.
BOOL COXPropertiesWnd::SetPropertyValue(HTREEITEM row, LPCWSTR text)
{
    return m_tree.SetItemText(row, text, 1);
}

CString COXPropertiesWnd::GetPropertyValue(HTREEITEM row)
{
    return m_tree.GetItemText(row, 1);
}

HTREEITEM COXPropertiesWnd::GetSelectedProperty()
{
    if (m_tree.GetSafeHwnd() == nullptr)
        return nullptr;
    HTREEITEM row = m_tree.GetNextItem(TVI_ROOT, TVGN_OXFIRSTSELECTED);
    // A selected category row counts as no selection, so it neither fills the pane nor starts an
    // edit.
    return IsPropertyRow(row) ? row : nullptr;
}

void COXPropertiesWnd::ShowCategorized()
{
    if (m_bCategorized)
        return;
    m_bCategorized = TRUE;
    m_tree.ModifyTreeStyle(0, TVS_LINESATROOT);
    // Category rows are made first, in order of first use, so that order stands when sorting is
    // off.
    for (POSITION pos = m_categories.GetHeadPosition(); pos != nullptr;)
        AddCategoryRow(m_categories.GetNext(pos));
    for (POSITION pos = m_rowCategories.GetStartPosition(); pos != nullptr;) {
        HTREEITEM row = nullptr;
        CString category;
        m_rowCategories.GetNextAssoc(pos, row, category);
        // Properties without a category stay at the root.
        if (category.IsEmpty())
            continue;
        HTREEITEM parent = FindCategory(category);
        if (parent == nullptr)
            parent = AddCategoryRow(category);
        if (parent == nullptr)
            continue;
        m_tree.MoveItem(row, parent, TVI_LAST);
        // The map is walked in no useful order, so the children are sorted after each move,
        // whatever m_bSortProperties says.
        m_tree.SortChildren(parent, 0, TRUE);
    }
    if (m_bSortProperties)
        m_tree.SortChildren(TVI_ROOT, 0, TRUE);
}

void COXPropertiesWnd::ShowAlphabetic()
{
    if (!m_bCategorized)
        return;
    m_bCategorized = FALSE;
    m_tree.ModifyTreeStyle(TVS_LINESATROOT, 0);
    HTREEITEM row = m_tree.GetChildItem(TVI_ROOT);
    while (row != nullptr) {
        // The next sibling is fetched first, since this row may be deleted below. Children moved
        // to the end of the root may be visited later in the loop, where they pass as property
        // rows.
        HTREEITEM next = m_tree.GetNextSiblingItem(row);
        if (!IsPropertyRow(row)) {
            // Each move takes the first child away, so asking again for the first child gives the
            // next one. A failed move leaves it in place, and without the break the loop would not
            // end.
            for (HTREEITEM child = m_tree.GetChildItem(row); child != nullptr; child = m_tree.GetChildItem(row))
                if (!m_tree.MoveItem(child, TVI_ROOT, TVI_LAST))
                    break;
            // Deleting the row loses nothing needed later: the names remain in m_categories and
            // m_rowCategories, from which ShowCategorized builds the rows again.
            m_tree.DeleteItem(row);
        }
        row = next;
    }
    m_tree.SortChildren(TVI_ROOT, 0, TRUE);
}

CRect COXPropertiesWnd::GetValueCellRect(HTREEITEM row)
{
    CRect cell(0, 0, 0, 0);
    const int index = m_tree.FindRow(m_tree.GetItemFromHandle(row));
    if (index < 0)
        return cell;
    // LVM_GETSUBITEMRECT takes its input in the rectangle itself: the column index in top and the
    // wanted part in left. The result is trimmed by a pixel, so a cell of 200, 20, 400, 40 comes
    // back as 200, 20, 399, 39.
    cell.top = 1;
    cell.left = LVIR_LABEL;
    if (!m_tree.SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell)))
        return CRect(0, 0, 0, 0);
    cell.right -= 1;
    cell.bottom -= 1;
    return cell;
}

void COXPropertiesWnd::MoveEditor()
{
    if (m_pCurrentEditor == nullptr || m_pCurrentEditor->GetSafeHwnd() == nullptr || m_hCurrentProperty == nullptr)
        return;
    if (!m_pCurrentEditor->IsWindowVisible())
        return;
    const CRect cell = GetValueCellRect(m_hCurrentProperty);
    m_pCurrentEditor->MoveWindow(&cell);
}

void COXPropertiesWnd::BeginEdit(HTREEITEM row)
{
    CWnd* editor = nullptr;
    if (row == nullptr || !m_editors.Lookup(row, editor) || editor == nullptr)
        return;
    m_pCurrentEditor = editor;
    const CRect cell = GetValueCellRect(row);
    // The editor's window is made at its first use and afterwards just moved and shown, as EndEdit
    // hides it without destroying it. If creation fails, m_pCurrentEditor is reset so that no edit
    // seems open.
    if (editor->GetSafeHwnd() != nullptr) {
        editor->MoveWindow(&cell);
        editor->ShowWindow(SW_SHOW);
    } else if (auto* edit = DYNAMIC_DOWNCAST(CEdit, editor)) {
        if (!edit->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, cell, &m_tree, IDC_PROPERTY_EDITOR)) {
            m_pCurrentEditor = nullptr;
            return;
        }
    } else if (!editor->CreateEx(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, cell, &m_tree,
                                 IDC_PROPERTY_EDITOR)) {
        m_pCurrentEditor = nullptr;
        return;
    }
    editor->SetOwner(&m_tree);
    editor->SetFont(m_tree.GetFont());
    const CString value = GetPropertyValue(row);
    // A masked editor has its own call for the value, matched by GetEditText in EndEdit; a COXEdit
    // is emptied before its new text goes in.
    if (auto* masked = DYNAMIC_DOWNCAST(COXMaskedEdit, editor)) {
        masked->SetEditText(value);
    } else if (auto* oxEdit = DYNAMIC_DOWNCAST(COXEdit, editor)) {
        oxEdit->EmptyData(FALSE);
        oxEdit->SetInputText(value, 0);
    } else {
        editor->SetWindowText(value);
    }
    // Set last, so that for a newly opened edit a focus loss or layout during the setup finds no
    // current property, and EndEdit and MoveEditor return at once.
    m_hCurrentProperty = row;
}

void COXPropertiesWnd::EndEdit(BOOL commit)
{
    if (m_hCurrentProperty == nullptr || m_bEnding)
        return;
    // The edit is over before the editor is hidden: hiding moves the focus,
    // and the editor's focus loss would end it again, committing.
    m_bEnding = TRUE;
    HTREEITEM row = m_hCurrentProperty;
    CWnd* editor = m_pCurrentEditor;
    m_hCurrentProperty = nullptr;
    m_pCurrentEditor = nullptr;
    if (commit && editor != nullptr && editor->GetSafeHwnd() != nullptr) {
        CString text;
        if (auto* masked = DYNAMIC_DOWNCAST(COXMaskedEdit, editor))
            text = masked->GetEditText();
        else
            editor->GetWindowText(text);
        // The old value is read from the tree, which still holds it. The hook is asked even when
        // the text is unchanged, and a refusal leaves the old value in the cell.
        const CString old = GetPropertyValue(row);
        if (OnPropertyChanged(row, old, text))
            SetPropertyValue(row, text);
    }
    if (editor != nullptr && editor->GetSafeHwnd() != nullptr)
        editor->ShowWindow(SW_HIDE);
    // Clearing the selection lets a later click on the same row count as a selection change and
    // open the editor again. m_bEnding stays set until this is done, so nested calls do nothing.
    m_tree.SelectItem(nullptr);
    m_bEnding = FALSE;
}

// By default every edited value is accepted; an override returning FALSE rejects it. By then the
// edit is already closed in the members, so GetCurrentEditor and GetCurrentProperty return null
// inside the hook.
BOOL COXPropertiesWnd::OnPropertyChanged(HTREEITEM /*row*/, LPCWSTR /*oldValue*/, LPCWSTR /*newValue*/)
{
    return TRUE;
}

BOOL COXPropertiesWnd::OnPropertyAccepted(HTREEITEM /*row*/)
{
    return TRUE;
}
