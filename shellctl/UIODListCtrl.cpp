// Rows, columns, typed texts and the profile of the owner-drawn list.
#include "shellctl/UIODListCtrl.h"

#include "shellctl/LocaleInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <numeric>
#include <vector>

// Ties the class to CArchive under schema 0; the order in which Serialize writes its fields is the
// format that goes with it.
IMPLEMENT_SERIAL(CUIODListCtrl, CListCtrl, 0)
IMPLEMENT_DYNAMIC(CUIODListCtrlSortInfo, CObject)

namespace {

const UINT kEmptyTextId = 42816;
// Ends in a backslash so that the name nests below it: a profile called Files uses the section
// UIODListControl\Files.
const wchar_t kProfilePrefix[] = L"UIODListControl\\";

}  // namespace

CUIODListCtrl::CUIODListCtrl(bool dragDrop)
    : m_bkColor(::GetSysColor(COLOR_WINDOW)), m_textBkColor(::GetSysColor(COLOR_WINDOW)),
      m_textColor(::GetSysColor(COLOR_WINDOWTEXT)), m_dragDrop(dragDrop ? 1 : 0)
{
    WCHAR text[512] = {};
    if (::LoadStringW(FwGetResourceHandle(), kEmptyTextId, text, 512) > 0)
        m_emptyText = text;
}

CUIODListCtrl::~CUIODListCtrl()
{
    m_records.DeleteAll();
}

// ---------------------------------------------------------------------------
// Windows and messages

void CUIODListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    EnableToolTips(m_cellTips);
    // The header may not exist yet at this point. SubclassHeader then does nothing, and
    // InitColumns calls it again once there are columns.
    SubclassHeader();
}

void CUIODListCtrl::SubclassHeader()
{
    // Makes repeated calls harmless: a header that is already attached must not be subclassed
    // twice.
    if (m_header.m_hWnd != nullptr || m_hWnd == nullptr)
        return;
    // The header is normally the list's child with control id 0; the message is the second way to
    // find it.
    HWND header = ::GetDlgItem(m_hWnd, 0);
    if (header == nullptr)
        header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    if (header != nullptr)
        m_header.SubclassWindow(header);
}

int CUIODListCtrl::OnCreate(LPCREATESTRUCTW cs)
{
    if (CListCtrl::OnCreate(cs) == -1)
        return -1;
    if (m_dragDrop) {
        m_dropTarget.Register(this);
        if (m_acceptFiles)
            DragAcceptFiles(TRUE);
    }
    return 0;
}

// Mirrors into members what passes through the window procedure, before the control acts on it.
// Changes made by a plain SendMessage are caught as well as those made through the class, so other
// methods can use the counts and colours without asking the control.
void CUIODListCtrl::WatchMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LVM_DELETEITEM: m_rowCount = std::max(0, m_rowCount - 1); break;
    case LVM_DELETECOLUMN: m_columnCount = std::max(0, m_columnCount - 1); break;
    case LVM_SETIMAGELIST:
        if (wParam == LVSIL_STATE) {
            int cx = 0, cy = 0;
            // Falls to 0 when the state image list is removed or its icon size can't be read.
            m_stateImageWidth =
                lParam != 0 && ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(lParam), &cx, &cy) ? cx : 0;
        }
        break;
    case LVM_SETTEXTCOLOR: m_textColor = static_cast<COLORREF>(lParam); break;
    case LVM_SETTEXTBKCOLOR: m_textBkColor = static_cast<COLORREF>(lParam); break;
    case LVM_SETBKCOLOR: m_bkColor = static_cast<COLORREF>(lParam); break;
    case WM_SIZE: m_clientWidth = LOWORD(lParam); break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (::GetFocus() != m_hWnd)
            SetFocus();
        break;
    default: break;
    }
}

LRESULT CUIODListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    WatchMessage(message, wParam, lParam);
    switch (message) {
    case LVM_DELETEALLITEMS: {
        // The control drops its rows first, because their lParam values point at the records
        // deleted below. The answer is TRUE whatever the control returned.
        CListCtrl::WindowProc(message, wParam, lParam);
        m_rowCount = 0;
        m_hasImages = 0;
        m_restoreFont = nullptr;
        FreeItemData();
        m_records.DeleteAll();
        return TRUE;
    }
    case LVM_SETCOLUMNWIDTH: CListCtrl::WindowProc(message, wParam, lParam); return TRUE;
    // Rows are inserted with callback text, so the text is taken from the row's record. A request
    // without a usable buffer, or for a row that can't be read, goes on to the control's own
    // handling.
    case LVM_GETITEMTEXTW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        if (item == nullptr || item->pszText == nullptr || item->cchTextMax <= 0)
            break;
        LVITEMW query = {};
        query.mask = LVIF_PARAM;
        query.iItem = static_cast<int>(wParam);
        // Asks the base procedure directly, so this lookup does not pass through WatchMessage and
        // this switch again.
        if (!CListCtrl::WindowProc(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)))
            break;
        auto* record = reinterpret_cast<CUIListCtrlData*>(query.lParam);
        auto* strings = DYNAMIC_DOWNCAST(CUIStrListCtrlData, record);
        if (strings != nullptr) {
            // The length as the platform answers it: without the terminator.
            const CString text = strings->GetText(item->iSubItem);
            // Leaves room for the terminator: a text of 10 characters read into a buffer of 8
            // copies 7, ends it with a null and answers 7.
            const int copied = std::min(text.GetLength(), item->cchTextMax - 1);
            wmemcpy(item->pszText, text, static_cast<size_t>(copied));
            item->pszText[copied] = L'\0';
            return copied;
        }
        if (record != nullptr) {
            // A record without texts of its own gets its text by notification. The request starts
            // as a copy of the caller's item, so whoever answers may write straight into the
            // caller's buffer.
            NMLVDISPINFOW info = {};
            info.hdr.hwndFrom = m_hWnd;
            info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
            info.hdr.code = LVN_GETDISPINFOW;
            info.item = *item;
            info.item.iItem = static_cast<int>(wParam);
            info.item.mask = LVIF_TEXT;
            info.item.lParam = query.lParam;
            SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
            // Copying is needed just when the answer is a pointer to other storage. A handler that
            // filled the caller's buffer left the pointer unchanged, and the callback marker is
            // not a readable string.
            if (info.item.pszText != nullptr && info.item.pszText != item->pszText &&
                info.item.pszText != LPSTR_TEXTCALLBACKW)
                lstrcpynW(item->pszText, info.item.pszText, item->cchTextMax);
            return static_cast<LRESULT>(wcslen(item->pszText));
        }
        break;
    }
    default: break;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Row records

CUIListCtrlData* CUIODListCtrl::GetRecord(int row) const
{
    // Null for a negative row, a list without a window or a row the control doesn't have, and
    // callers rely on that test. The lParam is cast unchecked, so rows must be inserted with a
    // record or with 0 there.
    if (row < 0 || m_hWnd == nullptr)
        return nullptr;
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!GetItem(&item))
        return nullptr;
    return reinterpret_cast<CUIListCtrlData*>(item.lParam);
}

CUIListCtrlData* CUIODListCtrl::NewItemData(DWORD_PTR userData)
{
    // Sized for the columns present now. Background colours set for a column added later are
    // dropped by the record, while text colours and fonts have spare slots.
    auto* record = new CUIListCtrlData(m_columnCount);
    record->m_userData = userData;
    return record;
}

// Appends at m_rowCount and raises the count after the control has accepted the row. On FALSE the
// record still belongs to the caller.
BOOL CUIODListCtrl::InsertRow(LPCWSTR text, CUIListCtrlData* record, int image)
{
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    item.iItem = m_rowCount;
    item.pszText = const_cast<LPWSTR>(text);
    item.cchTextMax = MAX_PATH;
    item.iImage = image;
    item.lParam = reinterpret_cast<LPARAM>(record);
    if (InsertItem(&item) == -1)
        return FALSE;
    ++m_rowCount;
    // Image 0 does not count as having images, so a list whose rows all use index 0 leaves
    // m_hasImages as it was.
    if (image != 0)
        m_hasImages = 1;
    return TRUE;
}

int CUIODListCtrl::AddRow(DWORD_PTR userData, int image)
{
    // A row needs a column to be seen; none is a failure, not row 0.
    if (m_columnCount == 0)
        return -1;
    CUIListCtrlData* record = NewItemData(userData);
    // The callback marker makes the control ask for the text whenever it needs it instead of
    // keeping a copy.
    if (!InsertRow(LPSTR_TEXTCALLBACKW, record, image)) {
        // The record has not reached m_records yet, so nobody else would free it.
        delete record;
        return -1;
    }
    m_records.AddTail(record);
    return m_rowCount - 1;
}

int CUIODListCtrl::AddTextRow(int image)
{
    auto* record = new CUIStrListCtrlData(m_columnCount);
    // The texts live in the record; the control gets them through OnGetDispInfo, so changing a
    // cell takes a SetText and a redraw, not a call to set the item's text.
    if (!InsertRow(LPSTR_TEXTCALLBACKW, record, image)) {
        delete record;
        return -1;
    }
    m_records.AddTail(record);
    return m_rowCount - 1;
}

// With owns set, the value must be a CObject pointer, because CUIObjList::DeleteAll deletes it as
// one together with the record.
BOOL CUIODListCtrl::SetRowUserData(int row, DWORD_PTR value, BOOL owns)
{
    CUIListCtrlData* record = GetRecord(row);
    if (record == nullptr)
        return FALSE;
    record->m_userData = value;
    record->m_ownsUserData = owns ? 1 : 0;
    return TRUE;
}

DWORD_PTR CUIODListCtrl::GetRowUserData(int row) const
{
    CUIListCtrlData* record = GetRecord(row);
    return record != nullptr ? record->m_userData : 0;
}

void CUIODListCtrl::SetCellTextColor(int row, int column, COLORREF colour)
{
    CUIListCtrlData* record = GetRecord(row);
    if (record == nullptr)
        return;
    // Column -1 means the whole row. The loop also covers the spare slots, so with 3 columns it
    // sets 50 entries and columns added later show the same colour. Nothing is redrawn here.
    if (column == -1) {
        for (int i = 0; i < record->m_textColors.GetSize(); ++i)
            record->SetTextColor(i, colour);
    } else {
        record->SetTextColor(column, colour);
    }
}

void CUIODListCtrl::SetCellDefaultTextColor(int row, int column)
{
    // Goes back to the system colour a new record starts with, not to the list's m_textColor.
    SetCellTextColor(row, column, ::GetSysColor(COLOR_WINDOWTEXT));
}

void CUIODListCtrl::SetCellBkColor(int row, int column, COLORREF colour)
{
    CUIListCtrlData* record = GetRecord(row);
    if (record == nullptr)
        return;
    // Unlike text colours, the background array has no spare slots, so -1 reaches just the columns
    // the row was made with.
    if (column == -1) {
        for (int i = 0; i < record->m_bkColors.GetSize(); ++i)
            record->SetBkColor(i, colour);
    } else {
        record->SetBkColor(column, colour);
    }
}

void CUIODListCtrl::SetRowFont(int row, CFont* font)
{
    CUIListCtrlData* record = GetRecord(row);
    LOGFONTW logFont;
    if (record == nullptr || font == nullptr || !font->GetLogFont(&logFont))
        return;
    // The record builds a separate font from the LOGFONT for every slot, so the caller keeps its
    // CFont and may delete it.
    for (int i = 0; i < record->GetFontCount(); ++i)
        record->SetFont(i, logFont);
}

namespace {

bool ListFont(HWND list, LOGFONTW& logFont)
{
    // WM_GETFONT answers null while a control draws in the system font, hence the stock font as a
    // substitute.
    auto font = reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0));
    if (font == nullptr)
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    return ::GetObjectW(font, sizeof logFont, &logFont) == sizeof logFont;
}

}  // namespace

void CUIODListCtrl::SetRowBold(int row, BOOL bold)
{
    CUIListCtrlData* record = GetRecord(row);
    if (record == nullptr)
        return;
    LOGFONTW logFont;
    // The font of column 0 is the pattern for the whole row: the other columns take its face and
    // size too, not just the weight. Without one, the list's font is used.
    CFont* first = record->GetFont(0);
    if (first == nullptr || !first->GetLogFont(&logFont)) {
        if (!ListFont(m_hWnd, logFont))
            return;
    }
    // Turning bold off sets FW_NORMAL; an earlier weight such as semibold does not come back.
    logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    for (int i = 0; i < record->GetFontCount(); ++i)
        record->SetFont(i, logFont);
    RedrawRow(row);
    UpdateWindow();
}

void CUIODListCtrl::SetCellFont(int row, int column, CFont* font)
{
    CUIListCtrlData* record = GetRecord(row);
    LOGFONTW logFont;
    if (record != nullptr && font != nullptr && font->GetLogFont(&logFont))
        record->SetFont(column, logFont);
}

void CUIODListCtrl::SetCellBold(int row, int column, BOOL bold)
{
    CUIListCtrlData* record = GetRecord(row);
    if (record == nullptr)
        return;
    LOGFONTW logFont;
    // Starts from the cell's own font, so its face and size survive and the neighbouring cells are
    // untouched, in contrast to SetRowBold.
    CFont* font = record->GetFont(column);
    if (font == nullptr || !font->GetLogFont(&logFont)) {
        if (!ListFont(m_hWnd, logFont))
            return;
    }
    logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    record->SetFont(column, logFont);
    RedrawRow(row);
    UpdateWindow();
}

void CUIODListCtrl::SetColumnFormat(int column, int format)
{
    LVCOLUMNW col = {};
    col.mask = LVCF_FMT;
    col.fmt = format;
    SetColumn(column, &col);
}

void CUIODListCtrl::RedrawRow(int row)
{
    CRect rect;
    // Doubles as the check that the row exists. UpdateWindow then paints at once instead of
    // waiting for the next WM_PAINT.
    if (GetItemRect(row, &rect, LVIR_BOUNDS)) {
        RedrawItems(row, row);
        UpdateWindow();
    }
}

void CUIODListCtrl::SetRowNote(int row, LPCWSTR text)
{
    // The downcast gives null for a missing row and for a record without texts, so the note is
    // ignored there.
    if (auto* strings = DYNAMIC_DOWNCAST(CUIStrListCtrlData, GetRecord(row)))
        strings->m_note = text != nullptr ? text : L"";
}

void CUIODListCtrl::SetCellValue(int row, int column, int value)
{
    CUIListCtrlData* record = GetRecord(row);
    // The value lives in the cell's object, so a cell without one ignores the call and is not
    // redrawn.
    ListCellObject* object = record != nullptr ? record->GetCellObject(column) : nullptr;
    if (object == nullptr)
        return;
    object->m_value = value;
    RedrawRow(row);
}

int CUIODListCtrl::SelectRow(int row)
{
    if (GetItemCount() == 0)
        return -1;
    // Answers 1 for success and -1 for failure, not the index of the row. Other selected rows are
    // not cleared here.
    return SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED) ? 1 : -1;
}

void CUIODListCtrl::SetExtendedStyleBit(DWORD bits, BOOL on)
{
    if (SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, bits, on ? bits : 0) != 0)
        SaveProfile();
}

BOOL CUIODListCtrl::SetViewType(DWORD type, UINT flags)
{
    const DWORD before = GetStyle();
    const BOOL changed = ModifyStyle(LVS_TYPEMASK, type & 3, flags);
    // Compared by style bits, so choosing the view that is already set writes nothing to the
    // profile.
    if (GetStyle() != before)
        SaveProfile();
    return changed;
}

// ---------------------------------------------------------------------------
// Columns

int CUIODListCtrl::InitColumns(LPCWSTR headings, LPCWSTR profileName)
{
    // Icon lists end with a zero id, so this one is empty.
    static const UINT none[] = {0};
    return InitColumns(none, headings, profileName);
}

int CUIODListCtrl::InitColumns(UINT iconId, LPCWSTR headings, LPCWSTR profileName)
{
    const UINT icons[] = {iconId, 0};
    return InitColumns(icons, headings, profileName);
}

// The rows must be gone from the control before this runs, since their lParam values point at the
// records deleted here. The headings and the column count are left to the caller.
void CUIODListCtrl::ResetColumns()
{
    m_records.DeleteAll();
    m_widths.RemoveAll();
    m_order.RemoveAll();
    m_types.RemoveAll();
    m_hasWidths = m_hasOrder = m_hasTypes = FALSE;
}

void CUIODListCtrl::HoldCurrentWidths()
{
    m_widths.SetSize(m_columnCount);
    for (int i = 0; i < m_columnCount; ++i)
        m_widths[i] = GetColumnWidth(i);
    m_hasWidths = TRUE;
}

void CUIODListCtrl::EnsureColumnArrays()
{
    // Types set earlier survive when columns are added; on first use the columns all start at type
    // 0.
    if (m_hasTypes && m_types.GetSize() < m_columnCount)
        m_types.SetSize(m_columnCount);
    if (!m_hasTypes) {
        m_types.SetSize(m_columnCount);
        for (int i = 0; i < m_columnCount; ++i)
            m_types[i] = 0;
        m_hasTypes = TRUE;
    }
}

// Builds the columns from headings separated by bars and returns how many there are. The profile
// is read first, then icons and columns are made, and stored order and widths are applied last
// because they need existing columns.
int CUIODListCtrl::InitColumns(const UINT* iconIds, LPCWSTR headings, LPCWSTR profileName)
{
    const CString given = headings != nullptr ? headings : L"";
    // Comes before the old columns are removed, because SetProfileName first saves the present
    // layout under the previous name.
    if (profileName != nullptr)
        SetProfileName(profileName);
    if (m_columnCount > 0) {
        // The same headings mean the columns stand already: rows, widths and order stay as they
        // are.
        if (m_headings == given)
            return m_columnCount;
        DeleteAllItems();
        // Counts down a copy, because WatchMessage lowers m_columnCount with every
        // LVM_DELETECOLUMN and a loop on the member would stop halfway.
        for (int i = m_columnCount; i > 0; --i)
            DeleteColumn(0);
        m_columnCount = 0;
        ResetColumns();
    }
    const bool useProfile = profileName != nullptr || !m_profileSection.IsEmpty();
    if (useProfile) {
        LoadProfile();
        // The profile was stored for other headings, and the given ones win. There are no columns
        // at this point, so SaveProfile writes the headings and general settings but no per-column
        // keys.
        if (!m_headings.IsEmpty() && m_headings != given) {
            m_headings = given;
            SaveProfile();
        }
    }
    // A mask of 0 makes the message replace all extended styles. When none are held, the window
    // keeps those it has.
    if (m_extendedStyle != 0)
        SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, m_extendedStyle);
    for (const UINT* id = iconIds; id != nullptr && *id != 0; ++id) {
        HICON icon = ::LoadIconW(FwGetResourceHandle(), MAKEINTRESOURCEW(*id));
        if (icon != nullptr)
            AddIcon(icon, *id);
    }

    WCHAR buffer[512];
    // The split writes into its text, so it works on a copy, which holds at most 511 characters of
    // the headings.
    lstrcpynW(buffer, given, 512);
    int count = 0;
    WCHAR* start = buffer;
    // Every bar becomes a terminator, so each heading is a string in place: "Name|Size|Date"
    // inserts columns 0, 1 and 2. Empty headings skip the loop, as otherwise they would yield one
    // nameless column.
    for (WCHAR* at = buffer; !given.IsEmpty(); ++at) {
        if (*at != L'|' && *at != L'\0')
            continue;
        // Must be read before the character is overwritten, or a bar could no longer be told from
        // the end of the text.
        const bool last = *at == L'\0';
        *at = L'\0';
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = 100;
        column.pszText = start;
        column.iSubItem = count;
        // Counts successes, so a refused column leaves no gap in the indexes.
        if (InsertColumn(count, &column) != -1)
            ++count;
        if (last)
            break;
        start = at + 1;
    }
    // Set before saving, since SaveProfile writes as many per-column keys as m_columnCount says.
    m_columnCount = count;
    m_headings = given;
    if (useProfile) {
        SaveProfile();
        LoadProfile();
    }
    // The control reads m_columnCount entries from the array, so a shorter stored order must not
    // be passed.
    if (m_hasOrder && m_order.GetSize() >= m_columnCount && m_columnCount > 0)
        SetColumnOrderArray(m_columnCount, m_order.GetData());
    if (m_hasWidths) {
        for (int i = 0; i < m_columnCount && i < m_widths.GetSize(); ++i) {
            // Width 0 stands for none stored; such a column keeps the 100 it was inserted with.
            if (m_widths[i] != 0)
                SetColumnWidth(i, LOWORD(m_widths[i]));
        }
    } else {
        HoldCurrentWidths();
    }
    EnsureColumnArrays();
    SubclassHeader();
    return m_columnCount;
}

// Finds the column by counting the bars before the first place where the name occurs, ignoring
// case. For "size" in "Name|Size|Date" the match is at index 5 with one bar passed, so the answer
// is 1. An empty name gives -1.
int CUIODListCtrl::FindColumn(LPCWSTR name) const
{
    if (name == nullptr || *name == L'\0')
        return -1;
    const int length = static_cast<int>(wcslen(name));
    int bars = 0;
    for (int i = 0; i < m_headings.GetLength(); ++i) {
        if (_wcsnicmp(static_cast<LPCWSTR>(m_headings) + i, name, static_cast<size_t>(length)) == 0)
            return bars;
        if (m_headings[i] == L'|')
            ++bars;
    }
    return -1;
}

int CUIODListCtrl::AddColumn(LPCWSTR name)
{
    const int found = FindColumn(name);
    // Adding a name that is already there is no error: the caller gets the existing column.
    if (found != -1)
        return found;
    if (InsertColumn(m_columnCount, name, LVCFMT_LEFT, -1, -1) == -1)
        return -1;
    // The headings must grow together with the control, because FindColumn derives column indexes
    // from this string.
    if (!m_headings.IsEmpty())
        m_headings += L"|";
    m_headings += name;
    ++m_columnCount;
    m_widths.SetSize(m_columnCount);
    m_order.SetSize(m_columnCount);
    m_types.SetSize(m_columnCount);
    m_widths[m_columnCount - 1] = 0;
    m_order[m_columnCount - 1] = 0;
    m_types[m_columnCount - 1] = 0;
    m_hasWidths = m_hasOrder = m_hasTypes = TRUE;
    // With a profile, saving asks the control for the real column order and loading puts it into
    // m_order, replacing the 0 set above. Without one, both calls return at once.
    SaveProfile();
    LoadProfile();
    return m_columnCount - 1;
}

int CUIODListCtrl::GetColumnType(int column) const
{
    return column >= 0 && column < m_types.GetSize() ? m_types[column] : 0;
}

int CUIODListCtrl::GetHeldWidth(int column) const
{
    return column >= 0 && column < m_widths.GetSize() ? m_widths[column] : 0;
}

int CUIODListCtrl::AddIcon(HICON icon, UINT resourceId)
{
    // The lists are made on first use, so a list without icons has none.
    if (m_smallImages.GetSafeHandle() == nullptr)
        CreateImageLists();
    // Index -1 appends. One image index serves both the small and the large view, so the lists
    // have to be filled in step. The image lists copy the icon, and its handle stays with the
    // caller.
    const int small = ImageList_ReplaceIcon(m_smallImages.GetSafeHandle(), -1, icon);
    const int large = ImageList_ReplaceIcon(m_largeImages.GetSafeHandle(), -1, icon);
    if (small == -1 || large == -1)
        return -1;
    if (resourceId != 0)
        m_iconMap.SetAt(resourceId, small);
    return small;
}

void CUIODListCtrl::CreateImageLists()
{
    m_cxSmallIcon = ::GetSystemMetrics(SM_CXSMICON);
    m_cySmallIcon = ::GetSystemMetrics(SM_CYSMICON);
    m_cxIcon = ::GetSystemMetrics(SM_CXICON);
    m_cyIcon = ::GetSystemMetrics(SM_CYICON);
    m_smallImages.DeleteImageList();
    m_largeImages.DeleteImageList();
    // Starts with room for one image and grows by one, so every icon added later enlarges the
    // list.
    m_smallImages.Create(m_cxSmallIcon, m_cySmallIcon, ILC_MASK | ILC_COLOR16, 1, 1);
    m_largeImages.Create(m_cxIcon, m_cyIcon, ILC_MASK | ILC_COLOR16, 1, 1);
    SetImageList(&m_smallImages, LVSIL_SMALL);
    SetImageList(&m_largeImages, LVSIL_NORMAL);
}

void CUIODListCtrl::GetImageLists(CImageList*& small, CImageList*& large)
{
    small = GetImageList(LVSIL_SMALL);
    // Testing the small list is enough to decide, because CreateImageLists sets both.
    if (small == nullptr) {
        CreateImageLists();
        small = GetImageList(LVSIL_SMALL);
    }
    large = GetImageList(LVSIL_NORMAL);
}

// ---------------------------------------------------------------------------
// Texts of cells

BOOL CUIODListCtrl::SetCellText(int row, int column, const COleDateTime& date, int type)
{
    return SetCellText(row, column, static_cast<LPCWSTR>(date.Format(0, LANG_USER_DEFAULT)), type);
}

BOOL CUIODListCtrl::SetCellText(int row, int column, double value, int type)
{
    // Room for 32 digits with sign, point and exponent. The result is plain ASCII, so widening it
    // character by character is enough.
    char digits[64] = {};
    _gcvt(value, 32, digits);
    CString text;
    for (const char* c = digits; *c != '\0'; ++c)
        text += static_cast<wchar_t>(*c);
    return SetCellText(row, column, static_cast<LPCWSTR>(text), type);
}

BOOL CUIODListCtrl::SetCellText(int row, int column, int value, int type)
{
    CString text;
    text.Format(L"%d", value);
    return SetCellText(row, column, static_cast<LPCWSTR>(text), type);
}

// The other overloads turn their value into text and end here. The answer tells whether the cell
// held text before, not whether the call worked: the first text set in an empty cell gives FALSE.
BOOL CUIODListCtrl::SetCellText(int row, int column, LPCWSTR text, int type)
{
    if (m_rowCount == 0 || column >= m_columnCount || column < 0)
        return FALSE;
    EnsureColumnArrays();
    // The type belongs to the column, not the cell, so the latest call decides it for all rows.
    m_types[column] = type;
    CString value = text != nullptr ? text : L"";
    // The formatted text is what gets stored, so GetCellText returns "1,234" and not "1234" where
    // the locale groups with commas.
    if (type == UI_TYPE_NUMBER || type == UI_TYPE_NUMBER2)
        FormatNumber(value);
    else if (type == UI_TYPE_DURATION || type == UI_TYPE_DURATION2)
        FormatDuration(value);
    auto* strings = DYNAMIC_DOWNCAST(CUIStrListCtrlData, GetRecord(row));
    if (strings == nullptr)
        return FALSE;
    BOOL hadText = FALSE;
    strings->SetText(column, value, &hadText);
    RedrawItems(row, row);
    return hadText;
}

CString CUIODListCtrl::GetCellText(int row, int column) const
{
    if (auto* strings = DYNAMIC_DOWNCAST(CUIStrListCtrlData, GetRecord(row)))
        return strings->GetText(column);
    // For a row without texts this reaches the LVM_GETITEMTEXTW branch of WindowProc, which asks
    // by notification.
    return GetItemText(row, column);
}

BOOL CUIODListCtrl::OnGetDispInfo(NMLVDISPINFOW* info)
{
    auto* strings = DYNAMIC_DOWNCAST(CUIStrListCtrlData, reinterpret_cast<CUIListCtrlData*>(info->item.lParam));
    // The notification may come without a usable lParam, so the row index is the second way to the
    // record.
    if (strings == nullptr)
        strings = DYNAMIC_DOWNCAST(CUIStrListCtrlData, GetRecord(info->item.iItem));
    if (strings == nullptr || (info->item.mask & LVIF_TEXT) == 0)
        return FALSE;
    LPCWSTR text = strings->GetTextPointer(info->item.iSubItem);
    // Lends the record's own buffer instead of copying. It must stay unchanged until the control
    // has used it, and the control must not write to it.
    info->item.pszText = const_cast<LPWSTR>(text != nullptr ? text : L"");
    return TRUE;
}

// Turns a number of seconds into minutes and seconds: 150 gives 150 / 60 = 2 and 150 % 60 = 30, so
// "2:30". Hours are not split off, so 3750 becomes "62:30". A fraction is dropped.
void CUIODListCtrl::FormatDuration(CString& text)
{
    LPCWSTR decimal = CLocaleInfo::Instance().Get(CLocaleInfo::DecimalSeparator);
    double seconds = 0;
    if (decimal != nullptr && *decimal != L'\0' && text.Find(decimal) != -1)
        seconds = wcstod(text, nullptr);
    else
        seconds = _wtoi(text);
    const long long s = static_cast<long long>(seconds);
    // Text that is not a number also reads as 0, so it is kept as given, as is a plain "0".
    if (s == 0)
        return;
    text.Format(L"%u:%u", static_cast<unsigned>(s / 60), static_cast<unsigned>(s % 60));
}

// Groups the integer digits in threes. With "." and "," as separators, "-1234567.89" splits into
// "-", "1234567" and ".89" and ends as "-1,234,567.89". The digits must come ungrouped, since
// separators already there would be counted as digits.
void CUIODListCtrl::FormatNumber(CString& text)
{
    const CLocaleInfo& locale = CLocaleInfo::Instance();
    const CString decimal =
        locale.Get(CLocaleInfo::DecimalSeparator) ? locale.Get(CLocaleInfo::DecimalSeparator) : L".";
    const CString negative = locale.Get(CLocaleInfo::NegativeSign) ? locale.Get(CLocaleInfo::NegativeSign) : L"-";
    const CString thousands =
        locale.Get(CLocaleInfo::ThousandSeparator) ? locale.Get(CLocaleInfo::ThousandSeparator) : L",";
    CString sign, integer, fraction;
    const int at = decimal.IsEmpty() ? -1 : text.Find(decimal);
    if (at != -1) {
        integer = text.Left(at);
        // The fraction keeps its separator, so joining the parts needs no second one.
        fraction = text.Mid(at);
    } else {
        integer = text;
    }
    if (!negative.IsEmpty() && integer.Left(negative.GetLength()) == negative) {
        sign = negative;
        integer = integer.Mid(negative.GetLength());
    }
    // Measured without the sign, so "-123" stays as it is. Up to three digits need no separator,
    // and more than 128 are left unformatted.
    if (integer.GetLength() < 4 || integer.GetLength() > 128)
        return;
    CString grouped;
    const int length = integer.GetLength();
    for (int i = 0; i < length; ++i) {
        // Looks at the digits still to come: of 7 digits, 6 remain at i = 1 and 3 at i = 4, so
        // separators go before those two. The test on i prevents a leading one when the length is
        // a multiple of 3.
        if (i > 0 && (length - i) % 3 == 0)
            grouped += thousands;
        grouped += integer[i];
    }
    text = sign + grouped + fraction;
}

// ---------------------------------------------------------------------------
// Profile

BOOL CUIODListCtrl::HasProfile() const
{
    // Gates both SaveProfile and LoadProfile, so without a name or an application object they
    // quietly do nothing.
    return !m_profileSection.IsEmpty() && FwGetApp() != nullptr;
}

void CUIODListCtrl::SetProfileName(LPCWSTR name)
{
    // The layout so far goes to the old section before the name changes. A null name then turns
    // the profile off.
    SaveProfile();
    if (name == nullptr)
        m_profileSection.Empty();
    else
        m_profileSection = CString(kProfilePrefix) + name;
}

void CUIODListCtrl::SaveProfile()
{
    if (!HasProfile())
        return;
    CWinApp* app = FwGetApp();
    const CString section = m_profileSection;
    app->WriteProfileString(section, L"Headings", m_headings);
    // With a window the live style counts; without one the held value is written back, so saving
    // before creation does not lose what was loaded.
    app->WriteProfileInt(section, L"Style",
                         m_hWnd != nullptr ? static_cast<int>(GetExtendedStyle()) : static_cast<int>(m_extendedStyle));
    app->WriteProfileInt(section, L"RowSelection", m_rowSelection);
    app->WriteProfileInt(
        section, L"ViewType",
        m_hWnd != nullptr ? static_cast<int>(GetStyle() & LVS_TYPEMASK) : static_cast<int>(m_viewType));
    app->WriteProfileInt(section, L"ColumnSizing", m_columnSizing);
    app->WriteProfileInt(section, L"Columns", m_columnCount);
    app->WriteProfileInt(section, L"SortColumn", m_sortColumn);
    if (m_columnCount == 0)
        return;
    std::vector<int> order(static_cast<size_t>(m_columnCount), 0);
    if (m_hWnd != nullptr)
        GetColumnOrderArray(order.data(), m_columnCount);
    for (int i = 0; i < m_columnCount; ++i) {
        CString key;
        key.Format(L"%s%d", L"ColumnOrder", i + 1);
        app->WriteProfileInt(section, key, order[static_cast<size_t>(i)]);
        // Widths come from m_widths and not from the control, so a new width is saved only after
        // it has been put there. Keys count from 1: column 0 is stored as ColumnWidths1.
        if (m_hasWidths && i < m_widths.GetSize()) {
            key.Format(L"%s%d", L"ColumnWidths", i + 1);
            app->WriteProfileInt(section, key, m_widths[i]);
        }
    }
}

void CUIODListCtrl::LoadProfile()
{
    if (!HasProfile())
        return;
    CWinApp* app = FwGetApp();
    const CString section = m_profileSection;
    // Defaults to empty, unlike the settings below, which keep their present value. A section
    // without headings therefore clears m_headings, and InitColumns sets them again afterwards.
    m_headings = app->GetProfileString(section, L"Headings", L"");
    m_extendedStyle = app->GetProfileInt(section, L"Style", static_cast<int>(m_extendedStyle));
    m_rowSelection = static_cast<int>(app->GetProfileInt(section, L"RowSelection", m_rowSelection));
    m_viewType = app->GetProfileInt(section, L"ViewType", static_cast<int>(m_viewType));
    m_columnSizing = static_cast<int>(app->GetProfileInt(section, L"ColumnSizing", m_columnSizing));
    m_sortColumn = static_cast<int>(app->GetProfileInt(section, L"SortColumn", m_sortColumn));
    const int columns = static_cast<int>(app->GetProfileInt(section, L"Columns", 0));
    // The stored count sizes the arrays, so it is bounded first. Outside 1 to 1024 the order and
    // widths held so far stay.
    if (columns <= 0 || columns > 1024)
        return;
    m_order.SetSize(columns);
    m_widths.SetSize(columns);
    for (int i = 0; i < columns; ++i) {
        CString key;
        key.Format(L"%s%d", L"ColumnOrder", i + 1);
        m_order[i] = static_cast<int>(app->GetProfileInt(section, key, 0));
        key.Format(L"%s%d", L"ColumnWidths", i + 1);
        m_widths[i] = static_cast<int>(app->GetProfileInt(section, key, 0));
    }
    m_hasOrder = m_hasWidths = TRUE;
}

void CUIODListCtrl::GetCreateStyle(DWORD& style)
{
    // The view type must be loaded before the window exists to become part of its creation style.
    LoadProfile();
    style |= m_viewType | LVS_SHOWSELALWAYS;
}

void CUIODListCtrl::InitializeOnce() {}

LRESULT CUIODListCtrl::NotifyParent(WPARAM wParam, LPARAM lParam)
{
    CWnd* parent = GetParent();
    return parent != nullptr ? parent->SendMessage(WM_UI_LIST_NOTIFY, wParam, lParam) : 0;
}

// Both directions must handle the same fields in the same order: headings, column count, a pair of
// order and width per column, then extended style, row selection, view type and column sizing.
void CUIODListCtrl::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_headings;
        ar << m_columnCount;
        // Without a window the columns stand in their own order: what is
        // stored must be a permutation to load again.
        std::vector<int> order(static_cast<size_t>(std::max(m_columnCount, 1)), 0);
        std::iota(order.begin(), order.end(), 0);
        if (m_hWnd != nullptr && m_columnCount > 0)
            GetColumnOrderArray(order.data(), m_columnCount);
        for (int i = 0; i < m_columnCount; ++i) {
            ar << order[static_cast<size_t>(i)];
            ar << (m_hWnd != nullptr ? GetColumnWidth(i) : GetHeldWidth(i));
        }
        ar << static_cast<DWORD>(m_hWnd != nullptr ? GetExtendedStyle() : m_extendedStyle);
        ar << m_rowSelection;
        // Masked to the view bits, because loading refuses a value with others set.
        ar << static_cast<DWORD>((m_hWnd != nullptr ? GetStyle() : m_viewType) & LVS_TYPEMASK);
        ar << m_columnSizing;
        return;
    }
    // Read whole and checked before anything is kept: a refused load leaves
    // the layout as it was.
    CString headings;
    int columns = 0;
    ar >> headings;
    ar >> columns;
    // Checked before the vectors are sized, so a damaged count can't ask for a huge or negative
    // size.
    if (columns < 0 || columns > 1024)
        AfxThrowArchiveException(CArchiveException::badIndex);
    std::vector<int> order(static_cast<size_t>(columns)), widths(static_cast<size_t>(columns));
    std::vector<bool> seen(static_cast<size_t>(columns), false);
    for (int i = 0; i < columns; ++i) {
        ar >> order[static_cast<size_t>(i)] >> widths[static_cast<size_t>(i)];
        // The header takes the order as a permutation of the columns.
        const int column = order[static_cast<size_t>(i)];
        // For 3 columns the order 2, 0, 1 passes, while 0, 2, 2 is refused at its third entry
        // because column 2 was already seen. The range test comes first, as it guards the index
        // into seen.
        if (column < 0 || column >= columns || seen[static_cast<size_t>(column)])
            AfxThrowArchiveException(CArchiveException::badIndex);
        seen[static_cast<size_t>(column)] = true;
    }
    DWORD extendedStyle = 0, viewType = 0;
    int rowSelection = 0, columnSizing = 0;
    ar >> extendedStyle >> rowSelection >> viewType >> columnSizing;
    // The view type becomes part of the window's style.
    if ((viewType & ~static_cast<DWORD>(LVS_TYPEMASK)) != 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // Takes over the layout without creating columns, and m_columnCount stays as it is.
    // InitColumns applies the order and widths if no columns stand yet and no profile replaces
    // them, so load before building the columns.
    m_headings = headings;
    m_order.SetSize(columns);
    m_widths.SetSize(columns);
    for (int i = 0; i < columns; ++i) {
        m_order[i] = order[static_cast<size_t>(i)];
        m_widths[i] = widths[static_cast<size_t>(i)];
    }
    m_hasOrder = m_hasWidths = TRUE;
    m_extendedStyle = extendedStyle;
    m_rowSelection = rowSelection;
    m_viewType = viewType;
    m_columnSizing = columnSizing;
}

// Called on LVM_DELETEALLITEMS after the control has dropped its rows but while the records still
// exist.
void CUIODListCtrl::FreeItemData() {}
