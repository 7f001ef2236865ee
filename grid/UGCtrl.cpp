// CUGCtrl: construction, creation, sheets, layout and the control's own
// window messages.
#include "grid/UGCtrl.h"

#include <new>

namespace {

// "commdlg_FindReplace", registered at start-up.
UINT g_findReplaceMessage = RegisterWindowMessageW(FINDMSGSTRINGW);

}  // namespace

BEGIN_MESSAGE_MAP(CUGCtrl, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_GETDLGCODE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_DESTROY()
    ON_MESSAGE(UG_CELLTYPE_MESSAGE, &CUGCtrl::OnCellTypeMessage)
    ON_REGISTERED_MESSAGE(g_findReplaceMessage, &CUGCtrl::OnFindReplace)
END_MESSAGE_MAP()

CUGCtrl::CUGCtrl()
{
    // Taken by reference so each allocation lands in the array itself. List 2 is the cell-type
    // registry; the destructor deletes the objects in lists 0 and 1 but not the types held there.
    for (CUGPtrList*& list : m_ptrLists) {
        list = new (std::nothrow) CUGPtrList;
        if (!list) {
            m_createFailed = 1;
            return;
        }
    }
    m_menu = new (std::nothrow) CMenu;
    m_grid = new (std::nothrow) CUGGrid;
    m_topHdg = new (std::nothrow) CUGTopHdg;
    m_sideHdg = new (std::nothrow) CUGSideHdg;
    m_vScroll = new (std::nothrow) CUGVScroll;
    m_hScroll = new (std::nothrow) CUGHScroll;
    m_cnrBtn = new (std::nothrow) CUGCnrBtn;
    m_tab = new (std::nothrow) CUGTab;
    m_hint = new (std::nothrow) CUGHint;
    m_printSettings = new (std::nothrow) CUGPrintSettings;
    if (!m_menu || !m_grid || !m_topHdg || !m_sideHdg || !m_vScroll || !m_hScroll || !m_cnrBtn || !m_tab || !m_hint ||
        !m_printSettings) {
        m_createFailed = 1;
        return;
    }

    m_trackingWnd = nullptr;
    m_highlightPen.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    m_shadowPen.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    m_menu->CreatePopupMenu();

    // SetSheetCount ends by putting back the sheet that was current before the call, so the new
    // sheet 0 has to be made current by hand here and the children pointed at it.
    SetSheetCount(1);
    m_currentSheet = 0;
    m_sheet = m_sheets[0];
    PointChildrenAt(m_sheet);
    m_hint->m_ctrl = this;
    m_dropTarget.m_ctrl = this;
    m_editCtrl.m_ctrl = this;
    m_maskedEditCtrl.m_ctrl = this;
    m_editInProgress = 0;

    // Registration order fixes the ids: the normal type must come first to get id 0, and the
    // destructor counts on these four holding ids 0 to 3.
    RegisterCellType(&m_normalType);
    RegisterCellType(&m_dropListType);
    RegisterCellType(&m_checkBoxType);
    RegisterCellType(&m_arrowType);

    m_redrawEnabled = 1;
    m_findDialogRunning = 0;
    m_findDialogStarted = 0;
    m_findInAllCols = 0;
    m_findDialog = nullptr;
    m_tabSizing = 0;
}

CUGCtrl::~CUGCtrl()
{
    // Types that the application registered belong to it and are usually
    // members of the derived class, which are gone by now: forget them before
    // the windows go, so nothing reaches them while the windows are destroyed.
    if (CUGPtrList* registry = m_ptrLists[2]) {
        // Only the slots are emptied; the built-in types below 4 are members of this object and
        // still exist here.
        for (int id = 4; id < registry->GetCapacity(); id++)
            registry->DeletePointer(id);
    }
    for (CUGGridInfo* sheet : m_sheets)
        sheet->m_paintingEnabled = 0;
    if (GetSafeHwnd())
        DestroyWindow();

    free(m_reservedBlock);
    m_reservedBlock = nullptr;
    // Lists 0 and 1 own their objects, which must derive from CObject for this delete to work. The
    // registry in list 2 is left out because its types are not owned.
    for (int i = 0; i < 2; i++) {
        if (!m_ptrLists[i])
            continue;
        for (int k = 0; k < m_ptrLists[i]->GetCapacity(); k++)
            delete static_cast<CObject*>(m_ptrLists[i]->GetPointer(k));
    }
    for (CUGPtrList*& list : m_ptrLists) {
        delete list;
        list = nullptr;
    }
    delete m_menu;
    delete m_grid;
    delete m_topHdg;
    delete m_sideHdg;
    delete m_vScroll;
    delete m_hScroll;
    delete m_cnrBtn;
    delete m_hint;
    delete m_printSettings;
    delete m_tab;
    for (CUGGridInfo* sheet : m_sheets)
        delete sheet;
    m_sheets.clear();
    m_sheet = nullptr;
}

// The children keep their own copy of the current sheet pointer, so this must follow each change
// of m_sheet; otherwise a window would go on working with the old sheet. A null sheet is passed on
// as it is, and children that do not exist are skipped.
void CUGCtrl::PointChildrenAt(CUGGridInfo* sheet)
{
    if (m_grid) {
        m_grid->m_ctrl = this;
        m_grid->m_sheet = sheet;
    }
    if (m_topHdg) {
        m_topHdg->m_ctrl = this;
        m_topHdg->m_sheet = sheet;
    }
    if (m_sideHdg) {
        m_sideHdg->m_ctrl = this;
        m_sideHdg->m_sheet = sheet;
    }
    if (m_cnrBtn) {
        m_cnrBtn->m_ctrl = this;
        m_cnrBtn->m_sheet = sheet;
    }
    if (m_vScroll) {
        m_vScroll->m_ctrl = this;
        m_vScroll->m_sheet = sheet;
    }
    if (m_hScroll) {
        m_hScroll->m_ctrl = this;
        m_hScroll->m_sheet = sheet;
    }
    if (m_tab) {
        m_tab->m_ctrl = this;
        m_tab->m_sheet = sheet;
    }
    if (m_printSettings) {
        m_printSettings->m_ctrl = this;
        m_printSettings->m_sheet = sheet;
    }
}

// --- creation ----------------------------------------------------------------

BOOL CUGCtrl::CreateGrid(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Create sends WM_CREATE before it returns, so OnCreate has made the child windows by the time
    // the setup hooks run. Sheet 0 has painting off until the hooks are done, so it is not drawn
    // half set up.
    const BOOL created = Create(nullptr, L"", style, rect, parent, id);
    if (created) {
        OnInitialSetup();
        OnSetupComplete();
        OnSheetInit(0);
        if (m_backupEnabled) {
            SaveInitialSizes();
            BackupAllCells();
        }
    }
    // Sheets added before the window existed were held back with sheet 0;
    // later ones are drawable as soon as they are made.
    for (CUGGridInfo* sheet : m_sheets)
        sheet->m_paintingEnabled = 1;
    // Layout moves the child windows only while m_paintingEnabled is set, so it has to follow the
    // loop. If creation failed it returns at once for want of a window.
    LayoutComponents();
    // What was held back while painting was off is painted now.
    if (GetSafeHwnd())
        Invalidate();
    return created;
}

BOOL CUGCtrl::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.style |= WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

int CUGCtrl::OnCreate(LPCREATESTRUCTW cs)
{
    // Returning -1 makes Windows destroy the window and Create fail, so one missing child fails
    // the whole control.
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    return CreateChildWindows() == UG_SUCCESS ? 0 : -1;
}

int CUGCtrl::CreateChildWindows()
{
    const RECT empty = {0, 0, 0, 0};
    const DWORD visibleChild = WS_CHILD | WS_VISIBLE;
    if (!m_grid->Create(nullptr, L"", visibleChild, empty, this, UG_GRID_ID) ||
        !m_topHdg->Create(nullptr, L"", visibleChild, empty, this, UG_TOPHDG_ID) ||
        !m_sideHdg->Create(nullptr, L"", visibleChild, empty, this, UG_SIDEHDG_ID) ||
        !m_cnrBtn->Create(nullptr, L"", visibleChild, empty, this, UG_CNRBTN_ID) ||
        !m_tab->Create(nullptr, L"", visibleChild, empty, this, UG_TAB_ID) ||
        !m_vScroll->Create(visibleChild | SBS_VERT, empty, this, UG_VSCROLL_ID) ||
        !m_hScroll->Create(visibleChild, empty, this, UG_HSCROLL_ID))
        return UG_ERROR;
    // The hint, a top-level window of its own, is made when a scroll first
    // shows one (see CUGScrollBar::ShowTrackHint).
    if (!m_editCtrl.Create(WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL, empty, this, UG_EDIT_ID) ||
        !m_maskedEditCtrl.Create(WS_CHILD | ES_AUTOHSCROLL, empty, this, UG_MASKEDEDIT_ID))
        return UG_ERROR;
    return UG_SUCCESS;
}

// --- cell types ----------------------------------------------------------------

int CUGCtrl::RegisterCellType(CUGCellType* type)
{
    if (!type || !m_ptrLists[2])
        return -1;
    // The registry only borrows the pointer, so the type must outlive its use by the grid. The
    // value returned becomes the id that cells store, and m_ctrl is set only once a slot has been
    // found.
    const int id = m_ptrLists[2]->AddPointer(type);
    if (id < 0)
        return -1;
    type->m_ctrl = this;
    type->SetID(id);
    return id;
}

// Never returns null: 0, a negative id and an empty slot fall back to the normal type, so callers
// can use the result unchecked.
CUGCellType* CUGCtrl::GetCellTypeByIndex(int id)
{
    if (id <= 0 || !m_ptrLists[2])
        return &m_normalType;
    CUGCellType* type = static_cast<CUGCellType*>(m_ptrLists[2]->GetPointer(id));
    return type ? type : &m_normalType;
}

CUGCellType* CUGCtrl::GetCellTypeOf(int col, long row)
{
    CUGCell cell;
    GetCell(col, row, &cell);
    return GetCellTypeByIndex(cell.GetCellType());
}

// --- sheets --------------------------------------------------------------------

int CUGCtrl::SetSheetCount(int count)
{
    if (count < 1 || count > UG_MAX_SHEETS)
        return UG_ERROR;
    // A current sheet that is about to go is replaced by a surviving one
    // first, so no window is ever left pointing at a deleted sheet.
    if (count < m_numberSheets && m_currentSheet >= count)
        SelectSheet(count - 1, 1);

    // The new vector is filled on the side and swapped in at the end. Going from 3 sheets to 5,
    // entries 0 to 2 are carried over and 3 and 4 are made; going from 5 to 2, entries 0 and 1 are
    // kept and 2 to 4 are deleted.
    std::vector<CUGGridInfo*> sheets((size_t)count, nullptr);
    for (int i = 0; i < m_numberSheets; i++) {
        if (i < count)
            sheets[(size_t)i] = m_sheets[(size_t)i];
        else
            delete m_sheets[(size_t)i];
    }
    CUGGridInfo* previous = m_sheet;
    for (int i = m_numberSheets; i < count; i++) {
        CUGGridInfo* sheet = new CUGGridInfo;
        sheet->m_multiSelect->m_ctrl = this;
        sheet->m_multiSelect->m_sheet = sheet;
        sheet->m_store->m_ctrl = this;
        sheet->m_editCtrl = &m_editCtrl;
        sheet->m_maskedEditCtrl = &m_maskedEditCtrl;
        sheets[(size_t)i] = sheet;
        // The new sheet is made current for the length of OnSheetInit, so setup calls that act on
        // m_sheet, such as SetGridLines, reach it. m_numberSheets still has the old count then, so
        // SelectSheet refuses the new index.
        m_sheet = sheet;
        PointChildrenAt(sheet);
        OnSheetInit(i);
        // Without a window the sheet waits for CreateGrid, which sets up
        // every sheet there is; sheets added later are drawable at once.
        if (GetSafeHwnd())
            sheet->m_paintingEnabled = 1;
    }
    m_sheet = previous;
    PointChildrenAt(previous);
    m_sheets.swap(sheets);
    const int oldCount = m_numberSheets;
    m_numberSheets = count;
    if (oldCount > 0 && m_currentSheet >= count)
        SelectSheet(count - 1, 1);
    return UG_SUCCESS;
}

int CUGCtrl::SelectSheet(int index, int redraw)
{
    if (index < 0 || index >= m_numberSheets)
        return UG_ERROR;
    // With redraw 0 the layout below can still move the windows but skips RefreshChildren; the old
    // flag is put back afterwards.
    const BOOL redrawWas = m_redrawEnabled;
    if (!redraw)
        m_redrawEnabled = 0;
    if (m_grid && m_grid->GetSafeHwnd())
        m_grid->SetFocus();
    CUGGridInfo* sheet = m_sheets[(size_t)index];
    if (m_sheet)
        sheet->m_tabWidth = m_sheet->m_tabWidth;
    m_sheet = sheet;
    PointChildrenAt(sheet);
    m_currentSheet = index;
    // -1 matches no row or column, so during the layout the sheet counts as having no earlier
    // position.
    sheet->m_previousTopRow = -1;
    sheet->m_previousLeftCol = -1;
    LayoutComponents();
    if (!redraw)
        m_redrawEnabled = redrawWas;
    return UG_SUCCESS;
}

// --- layout --------------------------------------------------------------------

void CUGCtrl::LayoutComponents()
{
    // Without a window there is no client area to lay out; the sheet keeps
    // the cell-area size it has.
    if (!GetSafeHwnd() || !m_sheet)
        return;
    // A layout can lay out again (a scroll bar comes or goes); two levels
    // settle every case.
    if (m_layoutDepth > 2)
        return;
    // Paired with the decrement at the end; no return may come between them, or later layouts
    // would be blocked.
    m_layoutDepth++;

    CUGGridInfo* s = m_sheet;
    CRect client;
    GetClientRect(&client);
    UGLayout l;
    l.width = client.Width();
    l.height = client.Height();
    l.sideHdgWidth = s->m_sideHdgWidth;
    l.topHdgHeight = s->m_topHdgHeight;
    l.vScrollWidth = s->m_vScrollWidth;
    l.hScrollHeight = s->m_hScrollHeight;
    l.tabWidth = s->m_tabWidth;
    const int w = l.width - l.sideHdgWidth;
    const int h = l.height - l.topHdgHeight;
    // The sums only have to show whether the cells fit, so they stop once past the space. With 500
    // pixels free and columns of 100, five reach 500, which is not over, and the sixth ends the
    // loop at 600. This keeps a sheet with very many rows from being measured in full.
    for (int c = 0; c < s->m_numberCols && l.colTotal <= w; c++)
        l.colTotal += s->m_cols[(size_t)c].width;
    for (long r = 0; r < s->m_numberRows && l.rowTotal <= h; r++)
        l.rowTotal += GetRowHeight(r);
    UGComputeLayout(l);

    // The hook gets the rectangles by address and may change them before they are stored and
    // applied.
    OnLayoutComponents(&l.grid, &l.topHdg, &l.sideHdg, &l.corner, &l.vScroll, &l.hScroll, &l.tab);
    s->m_gridRect = l.grid;
    s->m_topHdgRect = l.topHdg;
    s->m_sideHdgRect = l.sideHdg;
    s->m_cornerRect = l.corner;
    s->m_vScrollRect = l.vScroll;
    s->m_hScrollRect = l.hScroll;
    s->m_tabRect = l.tab;
    s->m_gridWidth = l.grid.right - l.grid.left;
    s->m_gridHeight = l.grid.bottom - l.grid.top;

    if (s->m_paintingEnabled) {
        // While the tab is being sized only the horizontal bar and the tab move. ValidateRect then
        // drops the control's own pending paint, which would lay out everything again.
        if (m_tabSizing) {
            m_hScroll->MoveWindow(&l.hScroll, TRUE);
            m_tab->MoveWindow(&l.tab, TRUE);
            m_tab->Redraw();
            m_hScroll->Moved();
            ValidateRect(nullptr);
        } else {
            m_grid->MoveWindow(&l.grid, TRUE);
            m_topHdg->MoveWindow(&l.topHdg, TRUE);
            m_sideHdg->MoveWindow(&l.sideHdg, TRUE);
            m_cnrBtn->MoveWindow(&l.corner, TRUE);
            m_vScroll->MoveWindow(&l.vScroll, TRUE);
            m_hScroll->MoveWindow(&l.hScroll, TRUE);
            m_tab->MoveWindow(&l.tab, TRUE);
            CalcMaxTopRow();
            CalcMaxLeftCol();
            if (m_redrawEnabled)
                RefreshChildren();
        }
    }
    s->m_previousTopRow = s->m_topRow;
    s->m_previousLeftCol = s->m_leftCol;
    m_layoutDepth--;
}

void CUGCtrl::RefreshChildren()
{
    if (!GetSafeHwnd())
        return;
    m_grid->Redraw();
    m_cnrBtn->Invalidate();
    m_cnrBtn->UpdateWindow();
    m_vScroll->Moved();
    m_hScroll->Moved();
    m_tab->Redraw();
    m_topHdg->Update();
    m_sideHdg->Update();
}

int CUGCtrl::RedrawAll()
{
    if (m_redrawEnabled)
        RefreshChildren();
    return UG_SUCCESS;
}

// --- options -------------------------------------------------------------------

int CUGCtrl::SetGridLines(int on)
{
    m_sheet->m_gridLines = on ? 1 : 0;
    return UG_SUCCESS;
}

// Row and cell selection exclude each other, so one bit is set while the other is cleared, and
// further bits of the mode stay. fullWidthFocus is stored only when switching on.
int CUGCtrl::SetWholeRowSelection(int on, int fullWidthFocus)
{
    CUGGridInfo* s = m_sheet;
    if (on) {
        s->m_wholeRowSelection = 1;
        s->m_multiSelect->SetSelectMode((s->m_multiSelect->GetSelectMode() | UG_MULTISEL_ROWS) & ~UG_MULTISEL_CELLS);
        s->m_fullWidthRowFocus = fullWidthFocus;
    } else {
        s->m_wholeRowSelection = 0;
        s->m_multiSelect->SetSelectMode((s->m_multiSelect->GetSelectMode() & ~UG_MULTISEL_ROWS) | UG_MULTISEL_CELLS);
    }
    return UG_SUCCESS;
}

int CUGCtrl::SetVScrollThumbMode(int mode)
{
    m_sheet->m_vScrollThumbMode = mode;
    m_vScroll->Moved();
    return UG_SUCCESS;
}

int CUGCtrl::SetDoubleBuffering(int mode)
{
    m_grid->SetDoubleBufferMode(mode);
    return UG_SUCCESS;
}

// Values of 0 or less switch off edge sizing in the corner button.
int CUGCtrl::SetUserSizing(int mode)
{
    m_sheet->m_userSizingMode = mode;
    return UG_SUCCESS;
}

// Only the pointer is kept, for the current sheet, so the font must stay alive as long as that
// sheet uses it. Null is refused.
int CUGCtrl::SetDefaultFont(CFont* font)
{
    if (!font)
        return UG_ERROR;
    m_sheet->m_defaultFont = font;
    return UG_SUCCESS;
}

int CUGCtrl::EnablePopupMenu(int on)
{
    m_sheet->m_popupMenuEnabled = on ? 1 : 0;
    return UG_SUCCESS;
}

// --- the control's own messages ----------------------------------------------

void CUGCtrl::OnSize(UINT type, int cx, int cy)
{
    (void)type;
    (void)cx;
    (void)cy;
    // The layout here only places the children, as redraw is off. The invalidation brings a
    // WM_PAINT, and OnPaint lays out again with redraw on, which refreshes them.
    Invalidate();
    m_redrawEnabled = 0;
    LayoutComponents();
    m_redrawEnabled = 1;
}

void CUGCtrl::OnPaint()
{
    // Validated in every case: a window left invalid would be sent WM_PAINT
    // again and again while painting is off.
    CPaintDC dc(this);
    if (!m_sheet || !m_sheet->m_paintingEnabled)
        return;
    CRect client;
    GetClientRect(&client);
    // The bottom right square, as wide as the vertical bar and as high as the horizontal one: in a
    // client area of 400 by 300 with bars of 17 it runs from (383, 283) to (400, 300).
    const RECT corner = {client.right - m_sheet->m_vScrollWidth, client.bottom - m_sheet->m_hScrollHeight, client.right,
                         client.bottom};
    // The square between the two bars is a heading's face; with visual
    // styles it is drawn as a heading of the style.
    if (!(CUGThemeHelper::IsThemeAvailable() &&
          CUGThemeHelper::DrawThemeBg(dc.GetSafeHdc(), UGTH_HEADING, UGTH_STATE_NORMAL, &corner, nullptr))) {
        CBrush face(GetSysColor(COLOR_BTNFACE));
        dc.FillRect(&corner, &face);
    }
    LayoutComponents();
}

BOOL CUGCtrl::OnEraseBkgnd(CDC* dc)
{
    (void)dc;
    // TRUE claims the background is already erased, which keeps Windows from clearing it before a
    // paint and so avoids flicker.
    return TRUE;
}

void CUGCtrl::OnSetFocus(CWnd* oldWnd)
{
    (void)oldWnd;
    if (m_grid && m_grid->GetSafeHwnd()) {
        m_grid->SetFocus();
        m_grid->Invalidate(FALSE);
    }
}

void CUGCtrl::OnSysColorChange()
{
    Default();
    if (CUGPtrList* registry = m_ptrLists[2]) {
        for (int id = 0; id < registry->GetCapacity(); id++) {
            if (CUGCellType* type = static_cast<CUGCellType*>(registry->GetPointer(id)))
                type->OnSysColorChange();
        }
    }
    for (CUGGridInfo* sheet : m_sheets)
        sheet->m_hdgDefaultCell->SetBackColor(GetSysColor(COLOR_BTNFACE));
    // A pen keeps the colour it was made with, so both are made again.
    m_highlightPen.DeleteObject();
    m_shadowPen.DeleteObject();
    m_highlightPen.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    m_shadowPen.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
}

UINT CUGCtrl::OnGetDlgCode()
{
    // Inside a dialog these keys would otherwise be used for moving between controls or for the
    // default buttons.
    return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

void CUGCtrl::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    (void)bar;
    m_hScroll->OnScroll(code, pos);
}

void CUGCtrl::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    (void)bar;
    m_vScroll->OnScroll(code, pos);
}

void CUGCtrl::OnDestroy()
{
    Default();
    // The hint is a top-level window, not a child, so it does not go with the children. It may
    // never have been made, hence the handle check.
    if (m_hint && m_hint->GetSafeHwnd())
        m_hint->DestroyWindow();
}

CScrollBar* CUGCtrl::GetScrollBarCtrl(int bar) const
{
    // SB_VERT is 1 and SB_HORZ is 0, so nonzero asks for the vertical bar.
    if (bar)
        return m_vScroll;
    return m_hScroll;
}
