/*
 * Keeps a display record (font, colours, indent, image, tooltip) for list box items and draws,
 * measures and tips the rows from it. Records live in a map keyed by item index and are owned
 * here, so each insertion or deletion must shift the keys to stay in step with the list. The first
 * rows, 0 to m_nLastInMRU, form a most-recently-used group closed by a separator band; -1 means no
 * group. Layout results are stored in the records, and drawing and tooltips read them later, so a
 * change of font, indent or group end has to be followed by a recalculation and a tooltip refresh.
 */
#include "oxctl/edit/OXListBoxEx.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// One brush for every empty list box; made anew on each call, freed at exit.
struct SharedBrush {
    HBRUSH brush = nullptr;
    ~SharedBrush()
    {
        if (brush != nullptr)
            ::DeleteObject(brush);
    }
    // The previous brush is deleted first, so a handle returned earlier is valid only until the
    // next call, from whichever list box that comes.
    HBRUSH Make(COLORREF colour)
    {
        if (brush != nullptr)
            ::DeleteObject(brush);
        brush = ::CreateSolidBrush(colour);
        return brush;
    }
};
SharedBrush g_emptyListBrush;

// Copies only the fields named in the mask; the others keep their values. The MRU position and the
// layout rectangles are not touched, so callers that move an item must set nMRUPos themselves.
void FillRecord(OXLISTBOXITEM& record, CFont* font, COLORREF clrText, COLORREF clrBackground, LPCWSTR tooltipText,
                int imageIndex, int indent, COLORREF clrHighlightText, COLORREF clrHighlightBackground, UINT mask)
{
    if ((mask & OXLBI_FONT) != 0)
        record.pFont = font;
    if ((mask & OXLBI_TEXTCOLOR) != 0)
        record.clrText = clrText;
    if ((mask & OXLBI_BKCOLOR) != 0)
        record.clrBackground = clrBackground;
    if ((mask & OXLBI_TOOLTIP) != 0)
        record.sTooltipText = tooltipText;
    if ((mask & OXLBI_IMAGE) != 0)
        record.nImageIndex = imageIndex;
    if ((mask & OXLBI_INDENT) != 0)
        record.nIndent = indent;
    if ((mask & OXLBI_HIGHLIGHTTEXTCOLOR) != 0)
        record.clrHighlightText = clrHighlightText;
    if ((mask & OXLBI_HIGHLIGHTBKCOLOR) != 0)
        record.clrHighlightBackground = clrHighlightBackground;
}

}  // namespace

IMPLEMENT_DYNAMIC(COXListBoxEx, CListBox)

BEGIN_MESSAGE_MAP(COXListBoxEx, CListBox)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_WM_SHOWWINDOW()
    ON_WM_DESTROY()
    ON_WM_MOUSEWHEEL()
    ON_WM_CTLCOLOR_REFLECT()
    ON_MESSAGE(LB_DELETESTRING, &COXListBoxEx::OnDeleteStringMessage)
    ON_MESSAGE(LB_RESETCONTENT, &COXListBoxEx::OnResetContentMessage)
END_MESSAGE_MAP()

COXListBoxEx::COXListBoxEx() : m_clrBackground(::GetSysColor(COLOR_WINDOW)) {}

// Frees records still in the map. After OnDestroy the map is already empty and this does nothing;
// it touches no window, so it also works without one.
COXListBoxEx::~COXListBoxEx()
{
    FreeAllRecords();
}

// ---------------------------------------------------------------------------
// Records

OXLISTBOXITEM* COXListBoxEx::GetItemRecord(int index) const
{
    OXLISTBOXITEM* record = nullptr;
    return m_mapItems.Lookup(index, record) ? record : nullptr;
}

CFont* COXListBoxEx::GetItemFont(int index) const
{
    const OXLISTBOXITEM* record = GetItemRecord(index);
    return record != nullptr ? record->pFont : nullptr;
}

// Deletes the records and then empties the map, so no stale pointer remains and a second call
// finds nothing to free.
void COXListBoxEx::FreeAllRecords()
{
    POSITION pos = m_mapItems.GetStartPosition();
    while (pos != nullptr) {
        int key = 0;
        OXLISTBOXITEM* record = nullptr;
        m_mapItems.GetNextAssoc(pos, key, record);
        delete record;
    }
    m_mapItems.RemoveAll();
}

// Renumbers the records at `from` and above after an insertion (+1) or a deletion (-1). All the
// old keys are removed before the new ones are set, so neighbours cannot overwrite each other:
// with from 2 and delta -1, keys 2, 3, 5 become 1, 2, 4. When shifting down, the record at from -
// 1 must already be gone, or its pointer would be overwritten and leaked.
void COXListBoxEx::ShiftRecords(int from, int delta)
{
    // Collect first: the keys change while the map is walked otherwise.
    std::vector<std::pair<int, OXLISTBOXITEM*>> moved;
    POSITION pos = m_mapItems.GetStartPosition();
    while (pos != nullptr) {
        int key = 0;
        OXLISTBOXITEM* record = nullptr;
        m_mapItems.GetNextAssoc(pos, key, record);
        if (key >= from)
            moved.emplace_back(key, record);
    }
    for (const auto& entry : moved)
        m_mapItems.RemoveKey(entry.first);
    std::sort(moved.begin(), moved.end());
    for (const auto& entry : moved)
        m_mapItems.SetAt(entry.first + delta, entry.second);
}

CString COXListBoxEx::ItemText(int index) const
{
    CString text;
    // Without LBS_HASSTRINGS the list holds only item data, which is not text, so the result stays
    // empty.
    if ((GetStyle() & LBS_HASSTRINGS) != 0)
        GetText(index, text);
    return text;
}

BOOL COXListBoxEx::SetItemInfo(int index, UINT mask, CFont* font, COLORREF clrText, COLORREF clrBackground,
                               LPCWSTR tooltipText, int imageIndex, int indent, COLORREF clrHighlightText,
                               COLORREF clrHighlightBackground)
{
    // Index -1 applies the same values to each item in turn and returns TRUE even for an empty
    // list.
    if (index == -1) {
        for (int i = 0; i < GetCount(); ++i)
            SetItemInfo(i, mask, font, clrText, clrBackground, tooltipText, imageIndex, indent, clrHighlightText,
                        clrHighlightBackground);
        return TRUE;
    }
    if (index < 0 || index >= GetCount())
        return FALSE;
    OXLISTBOXITEM* record = GetItemRecord(index);
    if (record != nullptr) {
        FillRecord(*record, font, clrText, clrBackground, tooltipText, imageIndex, indent, clrHighlightText,
                   clrHighlightBackground, mask);
        // Only the font and the indent change the measured size. The image index does not, because
        // GetItemImageSize takes one size for all images.
        if ((mask & (OXLBI_FONT | OXLBI_INDENT)) != 0)
            RecalcItemHeights(index);
        if ((mask & (OXLBI_FONT | OXLBI_INDENT | OXLBI_TOOLTIP)) != 0)
            UpdateItemToolTips();
    } else {
        // An item without a record gets one with all values filled in, whatever the mask says, so
        // no field depends on what the caller left out. AddString and InsertString end up here,
        // since they clear the index before calling.
        record = new OXLISTBOXITEM;
        FillRecord(*record, font, clrText, clrBackground, tooltipText, imageIndex, indent, clrHighlightText,
                   clrHighlightBackground, OXLBI_ALL);
        m_mapItems.SetAt(index, record);
        RecalcItemHeights(index);
        UpdateItemToolTips();
    }
    CRect item;
    CRect client;
    GetClientRect(&client);
    // Repaints at once, but only when the item is at least partly inside the client area.
    if (GetItemRect(index, &item) != LB_ERR && CRect().IntersectRect(&item, &client))
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return TRUE;
}

int COXListBoxEx::AddString(LPCWSTR text, UINT mask, CFont* font, COLORREF clrText, COLORREF clrBackground,
                            LPCWSTR tooltipText, int imageIndex, int indent, COLORREF clrHighlightText,
                            COLORREF clrHighlightBackground)
{
    const int index = CListBox::AddString(text);
    if (index < 0)
        return index;
    // A sorted list may put the text in the middle. The records from there on must move up before
    // SetItemInfo runs, or it would find and overwrite the record of the item that was pushed
    // down. An item added at the end has no records after it.
    if (index != GetCount() - 1)
        ShiftRecords(index, 1);
    SetItemInfo(index, mask, font, clrText, clrBackground, tooltipText, imageIndex, indent, clrHighlightText,
                clrHighlightBackground);
    return index;
}

int COXListBoxEx::AddString(LPCWSTR text, UINT mask, const OXLISTBOXITEM* record)
{
    // A null record stands for the default values of a new one. Fields are passed one by one, so
    // the MRU position and the rectangles of the given record do not carry over.
    OXLISTBOXITEM empty;
    if (record == nullptr)
        record = &empty;
    return AddString(text, mask, record->pFont, record->clrText, record->clrBackground, record->sTooltipText,
                     record->nImageIndex, record->nIndent, record->clrHighlightText, record->clrHighlightBackground);
}

int COXListBoxEx::InsertString(int index, LPCWSTR text, UINT mask, CFont* font, COLORREF clrText,
                               COLORREF clrBackground, LPCWSTR tooltipText, int imageIndex, int indent,
                               COLORREF clrHighlightText, COLORREF clrHighlightBackground)
{
    // -1 means append, or the sorted place in a sorted list, so AddString takes over together with
    // its own shifting of records.
    if (index == -1)
        return AddString(text, mask, font, clrText, clrBackground, tooltipText, imageIndex, indent, clrHighlightText,
                         clrHighlightBackground);
    const int inserted = CListBox::InsertString(index, text);
    if (inserted < 0)
        return inserted;
    if (inserted == index)
        ShiftRecords(index, 1);
    SetItemInfo(inserted, mask, font, clrText, clrBackground, tooltipText, imageIndex, indent, clrHighlightText,
                clrHighlightBackground);
    return inserted;
}

int COXListBoxEx::InsertString(int index, LPCWSTR text, UINT mask, const OXLISTBOXITEM* record)
{
    OXLISTBOXITEM empty;
    if (record == nullptr)
        record = &empty;
    return InsertString(index, text, mask, record->pFont, record->clrText, record->clrBackground, record->sTooltipText,
                        record->nImageIndex, record->nIndent, record->clrHighlightText, record->clrHighlightBackground);
}

int COXListBoxEx::DeleteString(UINT index)
{
    // Only sends LB_DELETESTRING; the record is removed in OnDeleteStringMessage. Deletions sent
    // as plain messages thus get the same bookkeeping.
    return CListBox::DeleteString(index);
}

void COXListBoxEx::ResetContent()
{
    CListBox::ResetContent();
}

LRESULT COXListBoxEx::OnDeleteStringMessage(WPARAM wParam, LPARAM)
{
    // The list deletes first and the records follow only on success, so a bad index leaves the map
    // unchanged.
    const LRESULT result = Default();
    if (result != LB_ERR)
        OnItemDeleted(static_cast<int>(wParam));
    return result;
}

LRESULT COXListBoxEx::OnResetContentMessage(WPARAM, LPARAM)
{
    // Returns all state that refers to item indexes to its empty value along with the records. The
    // top index of -1 makes PreTranslateMessage notice the next real top row as a change.
    const LRESULT result = Default();
    FreeAllRecords();
    m_nLastInMRU = -1;
    m_nWidestItem = -1;
    m_nTopIndex = -1;
    UpdateItemToolTips();
    return result;
}

// Brings the records, the MRU group and the widest index in line with a list that has already lost
// the item. Group membership is worked out first, because m_nLastInMRU changes below.
void COXListBoxEx::OnItemDeleted(int index)
{
    OXLISTBOXITEM* record = GetItemRecord(index);
    const BOOL inGroup = index <= m_nLastInMRU;
    if (record != nullptr) {
        m_mapItems.RemoveKey(index);
        delete record;
    }
    ShiftRecords(index + 1, -1);
    if (inGroup) {
        // The followers have already moved down one index. With a group 0 to 3 and item 1 deleted,
        // they now stand at 1 and 2, their positions 2 and 3 become 1 and 2, and m_nLastInMRU
        // drops to 2.
        for (int i = index; i < m_nLastInMRU; ++i)
            if (OXLISTBOXITEM* following = GetItemRecord(i))
                if (following->nMRUPos > 0)
                    --following->nMRUPos;
        --m_nLastInMRU;
    }
    const BOOL wasWidest = index == m_nWidestItem;
    if (wasWidest)
        m_nWidestItem = -1;
    else if (index < m_nWidestItem)
        --m_nWidestItem;
    // Losing a group item can make another row the last of the group, and that row then needs the
    // extra height of the separator band.
    if (inGroup || wasWidest)
        RecalcItemHeights(-1);
    UpdateItemToolTips();
}

// ---------------------------------------------------------------------------
// The most-recently-used group

int COXListBoxEx::RemoveItemFromMRU(int index)
{
    if (index < 0 || index > m_nLastInMRU)
        return -1;
    // Record, text, data and selection are copied first, because DeleteString frees the record and
    // forgets the rest. The deletion also shrinks the group by one through OnItemDeleted.
    OXLISTBOXITEM copy;
    if (const OXLISTBOXITEM* record = GetItemRecord(index))
        copy = *record;
    const CString text = ItemText(index);
    const DWORD_PTR data = GetItemData(index);
    const BOOL multiple = (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
    const BOOL selected = multiple ? GetSel(index) > 0 : GetCurSel() == index;
    const BOOL caret = multiple && GetCaretIndex() == index;

    DeleteString(static_cast<UINT>(index));
    copy.nMRUPos = -1;
    const int added = AddItem(text, OXLBI_ALL, &copy);
    if (added < 0)
        return -1;
    // The new record was filled without an MRU position, so it is marked here as being outside the
    // group.
    if (OXLISTBOXITEM* record = GetItemRecord(added))
        record->nMRUPos = -1;
    SetItemData(added, data);
    if (multiple) {
        SetSel(added, selected);
        if (caret)
            SetCaretIndex(added);
    } else if (selected) {
        SetCurSel(added);
    }
    return added;
}

int COXListBoxEx::MoveItemToMRU(int index, int position, BOOL allowDrop)
{
    // A position equal to the group's size is allowed and means its end; anything beyond would
    // leave a gap.
    if (index < 0 || index >= GetCount() || position < 0 || position > GetMRUCount() ||
        (m_nMaxMRU != -1 && position > m_nMaxMRU))
        return -1;
    // Taken before an item is dropped, since the drop changes both m_nLastInMRU and possibly
    // `index`.
    BOOL inGroup = index <= m_nLastInMRU;
    if (m_nMaxMRU != -1 && GetMRUCount() >= m_nMaxMRU && !inGroup) {
        if (!allowDrop)
            return -1;
        const int added = RemoveItemFromMRU(m_nLastInMRU);
        if (added < 0)
            return -1;
        // The dropped item left the group (above `index`) and came back among
        // the others: below `index` it leaves it in place, else one lower.
        if (added >= index)
            --index;
        // The drop made the group one shorter, so its end moved. With a maximum of 3, a requested
        // position 3 becomes 2.
        if (position > GetMRUCount())
            position = GetMRUCount();
    }
    // An item of the group moves within the group's current extent.
    if (inGroup && position > m_nLastInMRU)
        position = m_nLastInMRU;

    if (position != index) {
        OXLISTBOXITEM copy;
        if (const OXLISTBOXITEM* record = GetItemRecord(index))
            copy = *record;
        const CString text = ItemText(index);
        const DWORD_PTR data = GetItemData(index);
        const BOOL multiple = (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
        const BOOL selected = multiple ? GetSel(index) > 0 : GetCurSel() == index;
        const BOOL caret = multiple && GetCaretIndex() == index;

        DeleteString(static_cast<UINT>(index));
        // Makes room in the numbering before the insertion shifts the records. Moving item 5 to
        // position 0 of a group 0 to 2 renumbers those items 1 to 3, and m_nLastInMRU becomes 3.
        // For an item already in the group, the deletion had lowered m_nLastInMRU, so the
        // increment below only restores it.
        for (int i = position; i <= m_nLastInMRU; ++i)
            if (OXLISTBOXITEM* record = GetItemRecord(i))
                ++record->nMRUPos;
        ++m_nLastInMRU;
        const int inserted = InsertString(position, text, OXLBI_ALL, &copy);
        if (OXLISTBOXITEM* record = GetItemRecord(inserted))
            record->nMRUPos = position;
        SetItemData(inserted, data);
        if (multiple) {
            SetSel(inserted, selected);
            if (caret)
                SetCaretIndex(inserted);
        } else if (selected) {
            SetCurSel(inserted);
        }
        RecalcItemHeights(-1);
        UpdateItemToolTips();
    } else if (!inGroup) {
        // Here the item stands directly after the group, so it joins without moving: only its
        // position and the end of the group change.
        if (OXLISTBOXITEM* record = GetItemRecord(index))
            record->nMRUPos = position;
        ++m_nLastInMRU;
        RecalcItemHeights(-1);
        UpdateItemToolTips();
    }
    return position;
}

void COXListBoxEx::SetMaxMRU(int maximum)
{
    m_nMaxMRU = maximum;
    if (maximum == -1 || GetMRUCount() <= maximum)
        return;
    // Works from the end so that the remaining positions stay put. With a maximum of 2 and a group
    // 0 to 4, items 4, 3 and 2 go back among the others and m_nLastInMRU ends at 1. A maximum of
    // -1 means no limit and never gets here.
    for (int position = m_nLastInMRU; position >= maximum; --position)
        RemoveItemFromMRU(position);
    m_nLastInMRU = maximum - 1;
    if (m_hWnd != nullptr) {
        RecalcItemHeights(-1);
        UpdateItemToolTips();
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

BOOL COXListBoxEx::SaveMRU(LPCWSTR section)
{
    CWinApp* app = FwGetApp();
    if (app == nullptr)
        return TRUE;
    app->WriteProfileInt(section, L"MRU_MaxNumber", m_nMaxMRU);
    app->WriteProfileInt(section, L"MRU_Count", GetMRUCount());
    // The group is stored as texts in order, not as indexes, so it can be found again in a list
    // filled differently.
    for (int i = 0; i <= m_nLastInMRU; ++i) {
        CString entry;
        entry.Format(L"MRU_Entry_%d", i);
        app->WriteProfileString(section, entry, ItemText(i));
    }
    return TRUE;
}

BOOL COXListBoxEx::LoadMRU(LPCWSTR section)
{
    CWinApp* app = FwGetApp();
    if (app == nullptr)
        return TRUE;
    const int maximum = static_cast<int>(app->GetProfileInt(section, L"MRU_MaxNumber", m_nMaxMRU));
    // The limit is set before the entries are read, because MoveItemToMRU checks against it.
    // Without a stored count the maximum serves as the count; if that is -1, nothing is loaded.
    SetMaxMRU(maximum);
    const int count = static_cast<int>(app->GetProfileInt(section, L"MRU_Count", maximum));
    // Empties the present group so that the stored order starts at position 0. The break prevents
    // an endless loop when an item cannot be put back.
    while (m_nLastInMRU >= 0)
        if (RemoveItemFromMRU(m_nLastInMRU) < 0)
            break;
    for (int i = 0; i < count; ++i) {
        CString entry;
        entry.Format(L"MRU_Entry_%d", i);
        const CString text = app->GetProfileString(section, entry, L"");
        if (text.IsEmpty())
            break;
        // The list must be filled before loading, since entries are only looked up, never added. A
        // missing text is skipped and the next one takes its place: stored b, x, a without x in
        // the list gives the group b, a.
        const int found = FindStringExact(-1, text);
        if (found >= 0)
            MoveItemToMRU(found, GetMRUCount(), FALSE);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Layout and tools

void COXListBoxEx::GetItemImageSize(int, int& width, int& height)
{
    width = 0;
    height = 0;
    // All images of an image list have the same size, so the first one answers for every item. A
    // row therefore reserves image space even if it shows no image.
    if (m_pImageList != nullptr && m_pImageList->GetSafeHandle() != nullptr && m_pImageList->GetImageCount() > 0) {
        IMAGEINFO info{};
        if (m_pImageList->GetImageInfo(0, &info)) {
            width = info.rcImage.right - info.rcImage.left;
            height = info.rcImage.bottom - info.rcImage.top;
        }
    }
}

void COXListBoxEx::GetItemTextSize(int index, int& width, int& height)
{
    width = 0;
    height = 0;
    if ((GetStyle() & LBS_HASSTRINGS) == 0 || m_hWnd == nullptr)
        return;
    const CString text = ItemText(index);
    CClientDC dc(this);
    CFont* font = GetItemFont(index);
    // An item without its own font is measured in the window's font; if that is null too, the
    // device context keeps its default font.
    HGDIOBJ fontHandle = font != nullptr ? font->GetSafeHandle() : reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    HGDIOBJ old = fontHandle != nullptr ? dc.SelectObject(fontHandle) : nullptr;
    CRect rect(0, 0, 0, 0);
    dc.DrawText(text, &rect, DT_CALCRECT | DT_SINGLELINE);
    if (old != nullptr)
        dc.SelectObject(old);
    width = rect.Width();
    height = rect.Height();
}

// Lays out one row relative to its own top-left corner and stores the result in the record, if
// there is one. With indent 10, a 16x16 image and text of 50x13, the row is 10+2+16+50+4 = 82 wide
// and max(17, 20) = 20 high, the image is at (12,2)-(28,18) and the text at (30,3)-(80,16). The
// last row of the group becomes 24 high, but image and text stay centred in the upper 20.
void COXListBoxEx::CalcItemRects(int index, CRect& item, CRect& visible, CRect& image, CRect& text)
{
    OXLISTBOXITEM* record = GetItemRecord(index);
    const int indent = record != nullptr ? record->nIndent : 0;
    int iw = 0;
    int ih = 0;
    int tw = 0;
    int th = 0;
    GetItemImageSize(index, iw, ih);
    GetItemTextSize(index, tw, th);
    const int gap = iw > 0 ? 2 : 0;
    const int itemHeight = std::max(th + 4, ih + 4);
    item.SetRect(0, 0, indent + gap + iw + tw + 4, itemHeight);
    if (index == m_nLastInMRU)
        item.bottom += 4;  // the separator band
    image.SetRectEmpty();
    if (iw > 0) {
        const int top = (itemHeight - ih) / 2;
        image.SetRect(indent + 2, top, indent + 2 + iw, top + ih);
    }
    const int textLeft = iw + indent + gap + 2;
    const int textTop = (itemHeight - th) / 2;
    text.SetRect(textLeft, textTop, textLeft + tw, textTop + th);
    visible = item;
    if (m_hWnd != nullptr) {
        CRect client;
        GetClientRect(&client);
        visible.right = std::min(visible.right, visible.left + client.Width());
    }
    if (record != nullptr) {
        record->rectItem = item;
        record->rectImage = image;
        record->rectText = text;
    }
}

// Measures one item, or with -1 those that have a record. The horizontal extent is raised to fit a
// wider row and is never lowered here.
void COXListBoxEx::RecalcItemHeights(int index)
{
    if (m_hWnd == nullptr)
        return;
    if (index == -1) {
        for (int i = 0; i < GetCount(); ++i)
            if (GetItemRecord(i) != nullptr)
                RecalcItemHeights(i);
        return;
    }
    CRect item, visible, image, text;
    CalcItemRects(index, item, visible, image, text);
    SetItemHeight(index, static_cast<UINT>(item.Height()));
    if (item.Width() > GetHorizontalExtent()) {
        m_nWidestItem = index;
        SetHorizontalExtent(item.Width());
    }
}

void COXListBoxEx::UpdateItemToolTips()
{
    if (m_ToolTip.GetSafeHwnd() == nullptr)
        return;
    // Row tools are numbered from 1 without gaps and the list-wide tool makes one more, so a count
    // of 4 means rows 1 to 3. The count is taken once, because it falls as tools are deleted.
    const int tools = m_ToolTip.GetToolCount();
    for (int id = 1; id < tools; ++id)
        m_ToolTip.DelTool(this, static_cast<UINT_PTR>(id));
    const int top = GetTopIndex();
    if (top < 0)
        return;
    CRect client;
    GetClientRect(&client);
    CRect row(client.left, client.top, client.right, client.top + GetItemHeight(top));
    UINT_PTR id = 1;
    // Walks down from the top row by adding up item heights, as rows can differ, and stops once
    // the client area is filled. Only rows with a tooltip text use up an id.
    for (int item = top; item < GetCount(); ++item) {
        const OXLISTBOXITEM* record = GetItemRecord(item);
        if (record != nullptr && !record->sTooltipText.IsEmpty()) {
            CRect tool = row;
            // When only the text is highlighted, the tip area shrinks as well, from the image (or
            // the text if there is no image) to the end of the text.
            if (m_bHighlightOnlyText) {
                const int start = !record->rectImage.IsRectEmpty() ? record->rectImage.left : record->rectText.left;
                if (tool.left < start)
                    tool.left = start;
                tool.right = std::min(tool.right, static_cast<LONG>(record->rectText.right));
            }
            m_ToolTip.AddTool(this, record->sTooltipText, &tool, id++);
        }
        if (row.bottom >= client.bottom)
            break;
        row.top = row.bottom;
        row.bottom = row.top + GetItemHeight(item + 1);
    }
}

BOOL COXListBoxEx::InitListBox()
{
    const BOOL topmost = (GetExStyle() & WS_EX_TOPMOST) != 0;
    if (m_ToolTip.GetSafeHwnd() == nullptr && !m_ToolTip.Create(this, topmost ? TTS_ALWAYSTIP : 0))
        return FALSE;
    if (topmost)
        m_ToolTip.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    CRect client;
    GetClientRect(&client);
    client.right = std::max(client.right, client.left + 1);
    client.bottom = std::max(client.bottom, client.top + 1);
    // The list-wide tool has to exist before UpdateItemToolTips runs, whose delete loop reckons
    // with one tool besides the rows. Its rectangle is kept at least one pixel wide and high.
    m_ToolTip.AddTool(this, GetToolTipText(), &client, OXLISTBOXEX_LISTTOOL);
    UpdateItemToolTips();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Drawing

void COXListBoxEx::DrawSeparator(CDC* dc, const CRect& band, const OXLISTBOXITEM* record)
{
    dc->FillSolidRect(&band, record != nullptr ? record->clrBackground : m_clrBackground);
    // The shadow line fills the middle two of the band's four pixel rows: a band from 40 to 44
    // gets it from 41 to 43.
    CRect strip(band.left, band.top + 1, band.right, band.top + 3);
    ::FillRect(dc->GetSafeHdc(), &strip, ::GetSysColorBrush(COLOR_BTNSHADOW));
}

void COXListBoxEx::DrawItemImage(CDC* dc, const CRect& rect, UINT flags, const OXLISTBOXITEM* record)
{
    if (m_pImageList == nullptr || record == nullptr)
        return;
    ::ImageList_Draw(m_pImageList->GetSafeHandle(), record->nImageIndex, dc->GetSafeHdc(), rect.left, rect.top, flags);
}

void COXListBoxEx::DrawItemText(CDC* dc, const CString& text, const CRect& rect, COLORREF colour, CFont* font)
{
    // Saving and restoring the device context undoes the mode, colour and font together, so
    // nothing leaks into later drawing and the font is no longer selected.
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(colour);
    if (font != nullptr && font->GetSafeHandle() != nullptr)
        dc->SelectObject(font);
    CRect area = rect;
    dc->DrawText(text, &area, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    dc->RestoreDC(saved);
}

void COXListBoxEx::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // An empty list can still be asked to draw, for instance to show the focus; there is no row to
    // paint then.
    if (GetCount() == 0)
        return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const int index = static_cast<int>(dis->itemID);
    OXLISTBOXITEM fallback;
    const OXLISTBOXITEM* record = index >= 0 ? GetItemRecord(index) : nullptr;
    if (record == nullptr) {
        const BOOL selected = (dis->itemState & ODS_SELECTED) != 0;
        fallback.clrText = ::GetSysColor(COLOR_WINDOWTEXT);
        fallback.clrBackground = ::GetSysColor(COLOR_WINDOW);
        fallback.clrHighlightText = ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        fallback.clrHighlightBackground = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        record = &fallback;
    }

    CRect itemRect(dis->rcItem);
    // The band belongs to the row's rectangle but not to its content. Cutting off its 4 pixels
    // keeps the highlight and the focus rectangle from covering it, and it needs painting only
    // when the whole row is drawn.
    if (index >= 0 && index == m_nLastInMRU) {
        if ((dis->itemAction & ODA_DRAWENTIRE) != 0)
            DrawSeparator(dc, CRect(itemRect.left, itemRect.bottom - 4, itemRect.right, itemRect.bottom), record);
        itemRect.bottom -= 4;
    }
    CRect imageRect = record->rectImage;
    CRect textRect = record->rectText;
    // Stored rectangles are relative to the row, so they are moved to where it stands now: text at
    // 3 to 16 in a row starting at 40 is drawn at 43 to 56.
    imageRect.OffsetRect(itemRect.left, itemRect.top);
    textRect.OffsetRect(itemRect.left, itemRect.top);

    const BOOL selected = (dis->itemState & ODS_SELECTED) != 0;
    const COLORREF background = selected ? record->clrHighlightBackground : record->clrBackground;
    const CRect fillRect = m_bHighlightOnlyText ? textRect : itemRect;
    if ((dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0) {
        dc->FillSolidRect(&fillRect, background);
    } else if ((dis->itemAction & ODA_FOCUS) != 0 && (dis->itemState & ODS_FOCUS) == 0) {
        // When only the focus is lost, painting the frame in the background colour removes the
        // focus rectangle without redrawing image and text.
        CBrush brush(background);
        dc->FrameRect(&fillRect, &brush);
    }
    if ((dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0) {
        if (!imageRect.IsRectEmpty() && record->nImageIndex != -1) {
            UINT flags = ILD_TRANSPARENT;
            // The highlight does not reach the image in this mode, so the image itself is tinted
            // to show the selection.
            if (selected && m_bHighlightOnlyText)
                flags |= ILD_SELECTED;
            DrawItemImage(dc, imageRect, flags, record);
        }
        if ((GetStyle() & LBS_HASSTRINGS) != 0) {
            const CString text = index >= 0 ? ItemText(index) : CString();
            DrawItemText(dc, text, textRect, selected ? record->clrHighlightText : record->clrText, record->pFont);
        }
    }
    if ((dis->itemAction & (ODA_DRAWENTIRE | ODA_FOCUS)) != 0 && (dis->itemState & ODS_FOCUS) != 0)
        dc->DrawFocusRect(&fillRect);
}

// Does nothing: row heights are set by RecalcItemHeights once an item has its record.
void COXListBoxEx::MeasureItem(LPMEASUREITEMSTRUCT) {}

// Puts group items first, in order of their positions, and treats all others as equal: 0 comes
// before 2, 2 comes before -1, and -1 against -1 gives 0.
int COXListBoxEx::CompareItem(LPCOMPAREITEMSTRUCT cis)
{
    const OXLISTBOXITEM* first = GetItemRecord(static_cast<int>(cis->itemID1));
    const OXLISTBOXITEM* second = GetItemRecord(static_cast<int>(cis->itemID2));
    const int a = first != nullptr ? first->nMRUPos : -1;
    const int b = second != nullptr ? second->nMRUPos : -1;
    if (a == b)
        return 0;
    if (a == -1)
        return 1;
    if (b == -1)
        return -1;
    return a < b ? -1 : 1;
}

BOOL COXListBoxEx::PreTranslateMessage(MSG* msg)
{
    if (m_hWnd != nullptr) {
        // Compares the top row on each message, which also catches scrolling by keyboard, wheel or
        // code. The row tools are rebuilt only when it changed, and before the message is relayed,
        // so the tip matches the row under the mouse.
        const int top = GetTopIndex();
        if (top != m_nTopIndex) {
            m_nTopIndex = top;
            UpdateItemToolTips();
        }
    }
    if (m_ToolTip.GetSafeHwnd() != nullptr) {
        m_ToolTip.Activate(TRUE);
        m_ToolTip.RelayEvent(msg);
    }
    return CListBox::PreTranslateMessage(msg);
}

BOOL COXListBoxEx::PreCreateWindow(CREATESTRUCTW& cs)
{
    // Rows differ in height, so the fixed owner-draw style is replaced by the variable one. An
    // existing control that is subclassed does not pass through here and must have the style from
    // its creation.
    cs.style &= ~static_cast<DWORD>(LBS_OWNERDRAWFIXED);
    cs.style |= LBS_OWNERDRAWVARIABLE;
    return CListBox::PreCreateWindow(cs);
}

void COXListBoxEx::PreSubclassWindow()
{
    CListBox::PreSubclassWindow();
    // A window being created is set up in OnCreate instead, after the list box has handled its own
    // creation message; only an existing control is ready at this point.
    if (!IsCreatingThisWindow())
        InitListBox();
}

int COXListBoxEx::AddItem(LPCWSTR text, UINT mask, const OXLISTBOXITEM* record)
{
    return AddString(text, mask, record);
}

// ---------------------------------------------------------------------------
// Messages

int COXListBoxEx::OnCreate(LPCREATESTRUCTW)
{
    if (Default() == -1)
        return -1;
    // If the tooltip window cannot be made, -1 makes the creation of the list box fail too.
    return InitListBox() ? 0 : -1;
}

BOOL COXListBoxEx::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const int count = GetCount();
    // With highlight on the text only, DrawItem fills just the text area, so the whole background
    // has to be erased here. Otherwise rows paint themselves and only the space below the last one
    // is filled: with rows ending at 60 in a client area of 100, that is 60 to 100.
    if (m_bHighlightOnlyText || count == 0) {
        dc->FillSolidRect(&client, m_clrBackground);
        return TRUE;
    }
    CRect last;
    if (GetItemRect(count - 1, &last) != LB_ERR && last.bottom < client.bottom) {
        client.top = std::max(client.top, last.bottom);
        dc->FillSolidRect(&client, m_clrBackground);
    }
    return TRUE;
}

void COXListBoxEx::OnSize(UINT, int, int)
{
    Default();
    if (m_ToolTip.GetSafeHwnd() != nullptr) {
        TOOLINFOW info{};
        // The list-wide tool keeps the rectangle it was given, so it must be fitted to the new
        // client area; the row tools are rebuilt afterwards.
        if (m_ToolTip.GetToolInfo(info, this, OXLISTBOXEX_LISTTOOL)) {
            CRect client;
            GetClientRect(&client);
            client.right = std::max(client.right, client.left + 1);
            client.bottom = std::max(client.bottom, client.top + 1);
            info.rect = client;
            m_ToolTip.SetToolInfo(&info);
        }
    }
    UpdateItemToolTips();
}

void COXListBoxEx::OnVScroll(UINT code, UINT, CScrollBar*)
{
    Default();
    // The row tools are rebuilt once at the end of a scroll, not at each step of a drag.
    if (code == SB_ENDSCROLL)
        UpdateItemToolTips();
}

void COXListBoxEx::OnShowWindow(BOOL, UINT)
{
    Default();
    if ((GetExStyle() & WS_EX_TOPMOST) != 0 && m_ToolTip.GetSafeHwnd() != nullptr)
        m_ToolTip.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UpdateItemToolTips();
}

void COXListBoxEx::OnDestroy()
{
    // The group must be saved before ResetContent, which clears both the items and m_nLastInMRU.
    // The list window still exists here, so the texts can be read.
    if (m_bSaveLoadMRU)
        SaveMRU(OXLISTBOXEX_MRU_SECTION);
    ResetContent();
    if (m_ToolTip.GetSafeHwnd() != nullptr)
        m_ToolTip.DestroyWindow();
    Default();
}

BOOL COXListBoxEx::OnMouseWheel(UINT, short delta, CPoint)
{
    const int top = GetTopIndex();
    // Each wheel message scrolls one row whatever the size of `delta`, and never above row 0.
    SetTopIndex(delta <= 0 ? top + 1 : std::max(0, top - 1));
    return TRUE;
}

HBRUSH COXListBoxEx::CtlColor(CDC*, UINT)
{
    // With items present no brush is supplied, and the rows and OnEraseBkgnd paint the background.
    // Only an empty list gets the shared brush in its own colour.
    if (GetCount() > 0)
        return nullptr;
    return g_emptyListBrush.Make(m_clrBackground);
}
