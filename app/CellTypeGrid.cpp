/*
 * Writes source records into grid cells, keeps the current row coloured and turns clicks, keys and
 * menu choices into messages to the parent window. Setup registers the cell types first, because
 * the row-filling code stores their ids in the cells. Rows then enter through AddSourceRow, which
 * can hold back drawing during a batch, and are later rewritten whole or by status alone.
 * Colouring remembers the row count and current row it last handled, so that an append can
 * recolour just what changed. Each recolouring also posts the current row to the parent.
 */
#include "app/CellTypeGrid.h"

#include "core/LanguageFile.h"
#include "core/OwnMessages.h"

namespace {

const short kAlignCentred = 36;  // centred horizontally (4) and vertically (32)
const long kCheckOptions = 0x1800;
const long kCaptionOptions = 2;
const int kColumnWidths[CCellTypeGrid::kColumns] = {35, 140, 180, 135, 160};

struct Heading {
    int key;
    const wchar_t* english;
};
// Indexed by column, so the order must match kColumnWidths and the columns that FillRow and
// FillStatus write.
const Heading kHeadings[CCellTypeGrid::kColumns] = {{kMainIndexHeading, L"Index"},
                                                    {kMainInputFileHeading, L"Input File"},
                                                    {kMainMediaInfoHeading, L"Media Information"},
                                                    {kMainOutputFileHeading, L"Output File"},
                                                    {kMainStatusHeading, L"Status"}};

}  // namespace

CCellTypeGrid::CCellTypeGrid() = default;

CCellTypeGrid::~CCellTypeGrid() = default;

void CCellTypeGrid::OnInitialSetup()
{
    // The check keeps an existing font if setup runs again, instead of creating one over a live
    // handle.
    if (m_font.GetSafeHandle() == NULL)
        m_font.CreateFont(14, 0, 0, 0, 500, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
    SetDefaultFont(&m_font);
    // The types are registered by address and are members, so they last as long as the grid
    // object. Their ids are -1 until this point.
    m_nProgressType = RegisterCellType(&m_progressType);
    m_nNoteType = RegisterCellType(&m_noteType);
    EnablePopupMenu(1);
}

void CCellTypeGrid::OnSetupComplete()
{
    SetWholeRowSelection(1, 1);
    SetGridLines(1);
    SetSideHdgWidth(5);
    SetColCount(kColumns);
    SetRowCount(0);
    for (int col = 0; col < kColumns; ++col)
        SetColWidth(col, kColumnWidths[col]);
    SetColumnHeadings();
    SetDoubleBuffering(1);
    SetUserSizing(2);
    // The default heading is read, changed and written back, so its other properties stay as they
    // were.
    CUGCell heading;
    GetHeadingDefault(&heading);
    heading.SetFont(&m_font);
    SetHeadingDefault(&heading);
    SetVScrollThumbMode(1);
}

void CCellTypeGrid::SetColumnHeadings()
{
    // Row -1 is the heading row. Nothing else is touched, so the headings can be rewritten while
    // the list holds rows.
    for (int col = 0; col < kColumns; ++col)
        SetTextAt(col, -1, GetLanguageSectionString(L"MainDialog", kHeadings[col].key, kHeadings[col].english));
}

void CCellTypeGrid::FillStatus(long row, const SourceRowRecord& record)
{
    CUGCell cell;
    // Starting from the stored cell keeps what is not set here, such as the background given by
    // ColourRow.
    GetCellRaw(4, row, &cell);
    CString percent;
    // Clamped to 0..100: -5 becomes 0 and 130 becomes 100. The number goes in as the cell's text,
    // while the status wording is its label.
    int value = record.percent < 0 ? 0 : (record.percent > 100 ? 100 : record.percent);
    percent.Format(L"%d", value);
    cell.SetCellType(m_nProgressType);
    cell.SetText(percent);
    cell.SetLabelText(record.status);
    cell.SetAlignment(kAlignCentred);
    cell.SetCellTypeOptions(kCaptionOptions);
    SetCell(4, row, &cell);
    SetRowHeight(row, kRowHeight);
}

void CCellTypeGrid::FillRow(long row, const SourceRowRecord& record)
{
    SetRowHeight(row, kRowHeight);
    SetCellTypeAt(0, row, UGCT_CHECKBOX);
    SetCellTypeOptionsAt(0, row, kCheckOptions);
    SetAlignmentAt(0, row, kAlignCentred);
    SetTextAt(0, row, record.checked ? L"1" : L"0");

    const CString* texts[3] = {&record.inputFile, &record.mediaInfo, &record.outputFile};
    // Labels run parallel to the texts. Only the media column differs: column 2 takes element 1 of
    // each array, the one-line information as text and the multi-line note as label.
    const CString* labels[3] = {&record.inputFile, &record.mediaInfoNote, &record.outputFile};
    for (int col = 1; col <= 3; ++col) {
        CUGCell cell;
        GetCellRaw(col, row, &cell);
        cell.SetCellType(m_nNoteType);
        cell.SetText(*texts[col - 1]);
        cell.SetLabelText(*labels[col - 1]);
        cell.SetAlignment(kAlignCentred);
        cell.SetCellTypeOptions(kCaptionOptions);
        if (col == 1) {
            cell.SetHighlightBackColor(0x80FFFF);
            cell.SetHighlightTextColor(0);
        }
        SetCell(col, row, &cell);
    }
    // Column 4 has its own method so that SetRowStatus can update progress without rewriting the
    // other cells.
    FillStatus(row, record);
}

void CCellTypeGrid::AddSourceRow(const SourceRowRecord& record, bool drawNow)
{
    // Saved so that a caller who had already turned redrawing off gets it back off, not on.
    const BOOL redraw = m_redrawEnabled;
    if (!drawNow)
        m_redrawEnabled = FALSE;
    AppendRow();
    FillRow(GetRowCount() - 1, record);
    RedrawAll();
    // The row must be filled before this, since colouring reads its cells back and changes only
    // their background.
    HighlightAfterAppend();
    RedrawAll();
    if (drawNow) {
        m_appendedUndrawn = false;
        return;
    }
    m_redrawEnabled = redraw;
    if (!redraw || !GetSafeHwnd())
        return;
    m_appendedUndrawn = true;
    // The unsigned difference stays right when the tick count wraps. After a draw at tick 1000, a
    // row added at 1150 waits and one at 1200 draws. Rows still waiting when a batch ends need a
    // call to DrawAppendedRows.
    if (GetTickCount() - m_lastBatchDraw >= kBatchDrawMs)
        DrawAppendedRows();
}

void CCellTypeGrid::DrawAppendedRows()
{
    if (!m_appendedUndrawn || !GetSafeHwnd())
        return;
    // Cleared before drawing, so a further call returns at once until another row is held back.
    m_appendedUndrawn = false;
    m_lastBatchDraw = GetTickCount();
    // Scroll ranges now; pixels when the window thread is idle.
    m_vScroll->Moved();
    m_hScroll->Moved();
    m_grid->Invalidate(TRUE);
    m_sideHdg->Invalidate(TRUE);
    m_topHdg->Invalidate(TRUE);
    m_cnrBtn->Invalidate(TRUE);
}

void CCellTypeGrid::SetSourceRow(long row, const SourceRowRecord& record)
{
    // Rows outside the list are ignored, so a record for a row that has since been removed from
    // the end does no harm.
    if (row < 0 || row >= GetRowCount())
        return;
    FillRow(row, record);
    RedrawRow(row);
}

void CCellTypeGrid::SetRowStatus(long row, const SourceRowRecord& record)
{
    if (row < 0 || row >= GetRowCount())
        return;
    FillStatus(row, record);
}

void CCellTypeGrid::SetCheckColumn(BOOL readOnly)
{
    long rows = GetRowCount();
    // Applies to the rows present at the time of the call; FillRow does not set the read-only
    // state.
    for (long row = 0; row < rows; ++row) {
        CUGCell cell;
        GetCellRaw(0, row, &cell);
        cell.SetReadOnly(readOnly);
        SetCell(0, row, &cell);
    }
    RedrawAll();
}

int CCellTypeGrid::SelectRowAbove(long row)
{
    // Row 0 has nothing above it, so the selection stays and the result is 0.
    if (row > 0 && row < GetRowCount() && m_sheet != nullptr) {
        m_sheet->m_currentRow = row - 1;
        Rehighlight();
        return 1;
    }
    return 0;
}

int CCellTypeGrid::SelectRowBelow(long row)
{
    // The last row has nothing below it: in a list of three, rows 0 and 1 move on and row 2 stays.
    if (row >= 0 && row < GetRowCount() - 1 && m_sheet != nullptr) {
        m_sheet->m_currentRow = row + 1;
        Rehighlight();
    }
    return 0;
}

void CCellTypeGrid::RemoveRow(long row)
{
    DeleteRow(row);
    // Recolours the whole list because the rows below the removed one have moved up, and records
    // the new length for the next append.
    Rehighlight();
}

long CCellTypeGrid::GetCurrentItemRow()
{
    int col = -1;
    long row = -1;
    if (GetFirstSelected(&col, &row) != UG_SUCCESS)
        return -1;
    // A selection that no longer lies inside the list counts as none.
    return (row >= 0 && row < GetRowCount()) ? row : -1;
}

void CCellTypeGrid::HighlightCurrentRow()
{
    int col = -1;
    long current = -1;
    if (GetFirstSelected(&col, &current) != UG_SUCCESS) {
        col = -1;
        current = -1;
    }
    long rows = GetRowCount();
    // With no selection current is -1, which matches no row, so all rows get the plain colour.
    for (long row = 0; row < rows; ++row)
        ColourRow(row, row == current);
    // HighlightAfterAppend relies on these two values, so they must be updated whenever the whole
    // list is coloured.
    m_nColouredRows = rows;
    m_nColouredCurrent = current;
    // Without a selection, -1 travels as an unsigned WPARAM, so the receiver has to cast it back
    // to a signed type.
    PostToParent(WM_FILL_AUDIO_COMBO, static_cast<WPARAM>(current), 0);
}

void CCellTypeGrid::ColourRow(long row, bool current)
{
    for (int c = 0; c < kColumns; ++c) {
        CUGCell cell;
        GetCellRaw(c, row, &cell);
        cell.SetBackColor(current ? kCurrentRowColor : kRowColor);
        SetCell(c, row, &cell);
    }
}

void CCellTypeGrid::HighlightAfterAppend()
{
    const long rows = GetRowCount();
    // The short path needs exactly one row more than last coloured: 5 coloured and 6 present
    // qualifies. The initial -1 never does, so the first append colours the full list.
    if (m_nColouredRows != rows - 1) {
        HighlightCurrentRow();
        return;
    }
    // Colouring every row made each added file cost more than the one
    // before; the rows before the new one keep their colours unless the
    // current row moved.
    int col = -1;
    long current = -1;
    if (GetFirstSelected(&col, &current) != UG_SUCCESS)
        current = -1;
    // The new row has not been coloured yet, so it is set whether or not the current row moved.
    ColourRow(rows - 1, rows - 1 == current);
    // If the current row moves from 2 to 5 in a list of six, row 2 turns plain here and row 5 was
    // coloured above. The bounds below leave out that new row for this reason.
    if (current != m_nColouredCurrent) {
        if (m_nColouredCurrent >= 0 && m_nColouredCurrent < rows - 1)
            ColourRow(m_nColouredCurrent, false);
        if (current >= 0 && current < rows - 1)
            ColourRow(current, true);
    }
    m_nColouredRows = rows;
    m_nColouredCurrent = current;
    PostToParent(WM_FILL_AUDIO_COMBO, static_cast<WPARAM>(current), 0);
}

void CCellTypeGrid::Rehighlight()
{
    RedrawAll();
    HighlightCurrentRow();
    RedrawAll();
}

void CCellTypeGrid::PostToParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND parent = ::GetParent(m_hWnd);
    if (parent != NULL)
        ::PostMessageW(parent, message, wParam, lParam);
}

void CCellTypeGrid::PostRequestToParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND parent = ::GetParent(m_hWnd);
    if (parent != NULL)
        OwnMessages::PostRequest(parent, message, wParam, lParam);
}

void CCellTypeGrid::ShowRowMenu(long row)
{
    ClearPopupMenu();
    HWND parent = ::GetParent(m_hWnd);
    // Sent, not posted, because the count is needed before the menu can be built. Without a parent
    // the menu holds only the media details entry.
    int streams = parent != NULL ? static_cast<int>(::SendMessageW(parent, WM_GET_AUDIO_COUNT, row, 0)) : 0;
    if (streams < 0)
        streams = 0;
    // Limits the audio entries to ids 5001 to 5256.
    if (streams > 256)
        streams = 256;
    AddPopupMenuItem(kMenuMediaInfo, GetLanguageSectionString(L"MainDialog", kMainMediaDetailMenu, L"Media details"));
    const CString select = GetLanguageSectionString(L"MainDialog", kMainSelectAudioMenu, L"Select audio stream");
    for (int i = 0; i < streams; ++i) {
        CString text;
        text.Format(L"%s %d", (const wchar_t*)select, i);
        // The id carries the stream number, which OnMenuCommand recovers by subtracting
        // kMenuFirstAudio.
        AddPopupMenuItem(kMenuFirstAudio + i, text);
    }
}

void CCellTypeGrid::OnCellLClicked(int, long, int, RECT*, POINT*, BOOL)
{
    Rehighlight();
}

void CCellTypeGrid::OnGridKeyUp(UINT*, BOOL)
{
    Rehighlight();
}

void CCellTypeGrid::OnCellDClicked(int, long row, RECT*, POINT*, BOOL)
{
    Rehighlight();
    PostRequestToParent(WM_SHOW_MEDIA_INFO, static_cast<WPARAM>(row), 0);
}

void CCellTypeGrid::OnCellRClicked(int, long row, int, RECT*, POINT*, BOOL)
{
    Rehighlight();
    // The menu is rebuilt on each right click, as the number of streams depends on the row.
    ShowRowMenu(row);
}

int CCellTypeGrid::OnEditContinue(int, long, int*, long*)
{
    return 0;
}

int CCellTypeGrid::OnCellTypeEvent(int, int col, long row, long msg, LPARAM param)
{
    if (col == 0 && msg == UGCT_CHECKBOX_CHANGED) {
        HWND parent = ::GetParent(m_hWnd);
        // Any nonzero param is passed on as 1, so the parent sees just 0 or 1.
        if (parent != NULL)
            OwnMessages::SendRequest(parent, WM_ROW_CHECKED, static_cast<WPARAM>(row), param != 0 ? 1 : 0);
    }
    return 1;
}

void CCellTypeGrid::OnMenuCommand(int, long row, int, int item)
{
    // Every other id is taken as an audio entry: 5003 gives stream 2. A new menu item therefore
    // needs its own branch before the last one.
    if (item == kMenuMediaInfo)
        PostRequestToParent(WM_SHOW_MEDIA_INFO, static_cast<WPARAM>(row), 0);
    else
        PostRequestToParent(WM_SELECT_AUDIO, static_cast<WPARAM>(row), item - kMenuFirstAudio);
}

void CCellTypeGrid::OnDrawFocusRect(CDC* dc, RECT* rect)
{
    // The thick rectangle is used only while grid lines are on; without them or without a sheet
    // the base class draws its own.
    if (m_sheet != nullptr && m_sheet->m_gridLines)
        DrawThickFocusRect(dc, rect);
    else
        CUGCtrl::OnDrawFocusRect(dc, rect);
}
