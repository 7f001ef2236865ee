// A grid that records its notifications, with a data source and a cell type
// that record theirs into the same log, for checking notification order.
#pragma once

#include <string>
#include <vector>

#include "grid/UGCtrl.h"

// Turns the callbacks of a grid, its data source and its cell type into text entries in one shared
// list, so that a test can compare the order in which they arrive. The grid owns the log and hands
// its address to the two recorders at construction; UseRecorders then attaches those to the
// current sheet. A test clears the log, acts on the grid and reads the entries directly or through
// Only. Public flags on the grid and the source set the answers they give, so a test can refuse a
// move, an edit or a drop and see which notices still follow.
class RecordingLog {
public:
    void Add(const std::string& entry) { entries.push_back(entry); }
    void Clear() { entries.clear(); }
    std::vector<std::string> entries;
};

// Keeps the low byte of each wide character. ASCII text comes through unchanged, while a character
// above 0xFF loses its upper part and can no longer be told from another.
inline std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); i++)
        out += (char)text[i];
    return out;
}

// The layout has no spaces, so 2 and 3 give "(2,3)". Tests compare whole entries as strings, and a
// change here breaks what they expect.
inline std::string Args(long a, long b)
{
    return "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}

inline std::string Args(long a, long b, long c, long d)
{
    return "(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d) + ")";
}

// The "DS::" prefix keeps these entries apart from the grid's own: Only matches from the start of
// an entry, so asking for "OnRowChange" does not return "DS::OnRowChange".
class RecordingSource : public CUGMem {
public:
    explicit RecordingSource(RecordingLog* log) : m_log(log) {}
    void OnRowChange(long oldRow, long newRow) override { m_log->Add("DS::OnRowChange" + Args(oldRow, newRow)); }
    void OnColChange(int oldCol, int newCol) override { m_log->Add("DS::OnColChange" + Args(oldCol, newCol)); }
    // Answers without logging, unlike OnCanMoveCell on the grid. A refusal by the source has no
    // entry of its own.
    int OnCanMove(int oldCol, long oldRow, int newCol, long newRow) override
    {
        (void)oldCol;
        (void)oldRow;
        (void)newCol;
        (void)newRow;
        return m_allowMoves ? 1 : 0;
    }
    // Reports m_supplyRows whatever rowsWanted says, and creates no rows itself: with m_supplyRows
    // at 5, a request for 1 row still reports 5. At 0 the output is left untouched, so *rowsAdded
    // has a meaning only after UG_SUCCESS.
    int RequestMoreRows(long firstNewRow, long rowsWanted, int* rowsAdded) override
    {
        m_log->Add("DS::RequestMoreRows" + Args(firstNewRow, rowsWanted));
        if (m_supplyRows > 0) {
            *rowsAdded = m_supplyRows;
            return UG_SUCCESS;
        }
        return UG_NOT_SUPPORTED;
    }
    // Borrowed, not owned; the log has to outlive the source.
    RecordingLog* m_log;
    bool m_allowMoves = true;
    int m_supplyRows = 0;
};

class RecordingType : public CUGCellType {
public:
    explicit RecordingType(RecordingLog* log) : m_log(log) {}
    void OnSetFocus(int col, long row, CUGCell*) override { m_log->Add("Type::OnSetFocus" + Args(col, row)); }
    void OnKillFocus(int col, long row, CUGCell*) override { m_log->Add("Type::OnKillFocus" + Args(col, row)); }
    int OnViewChange(int col, long row, CUGCell*) override
    {
        m_log->Add("Type::OnViewChange" + Args(col, row));
        return 0;
    }
    RecordingLog* m_log;
};

class RecordingGrid : public CUGCtrl {
public:
    // The recorders only store the log's address here. Notices raised while the base class is
    // being constructed do not reach the overrides below, so they leave no entries.
    RecordingGrid() : m_source(&m_log), m_type(&m_log) { m_source.m_ctrl = this; }
    // This body runs before the members and the base class are destroyed, the last point at which
    // both the sheets and m_source still exist.
    ~RecordingGrid() override
    {
        // The sheet must not keep pointing at a source that is about to go.
        for (CUGGridInfo* sheet : m_sheets) {
            if (sheet->m_dataSource == &m_source)
                sheet->m_dataSource = sheet->m_store;
            for (UGColumnInfo& info : sheet->m_cols)
                if (info.dataSource == &m_source)
                    info.dataSource = nullptr;
        }
    }

    // Routes the current sheet's cells through the recording source and gives
    // every column the recording cell type.
    void UseRecorders()
    {
        // Covers only the current sheet and the columns it has now, so set the column count first
        // and call again after switching to another sheet.
        m_sheet->m_dataSource = &m_source;
        for (UGColumnInfo& info : m_sheet->m_cols)
            info.dataSource = &m_source;
        // The cells refer to the type by the id that registration returns, so this has to come
        // before the SetCellType calls.
        const int id = RegisterCellType(&m_type);
        for (UGColumnInfo& info : m_sheet->m_cols)
            info.defaultCell->SetCellType(id);
        m_sheet->m_colDefaultCell->SetCellType(id);
    }

    void OnColChange(int oldCol, int newCol) override { m_log.Add("OnColChange" + Args(oldCol, newCol)); }
    void OnRowChange(long oldRow, long newRow) override { m_log.Add("OnRowChange" + Args(oldRow, newRow)); }
    // Logs both columns first and then both rows, whereas OnCanMoveCell logs cell by cell. A move
    // from column 1, row 2 to column 3, row 4 reads "(1,3,2,4)" here and "(1,2,3,4)" there.
    void OnCellChange(int oldCol, int newCol, long oldRow, long newRow) override
    {
        m_log.Add("OnCellChange" + Args(oldCol, newCol, oldRow, newRow));
    }
    void OnLeftColChange(int oldCol, int newCol) override { m_log.Add("OnLeftColChange" + Args(oldCol, newCol)); }
    void OnTopRowChange(long oldRow, long newRow) override { m_log.Add("OnTopRowChange" + Args(oldRow, newRow)); }
    void OnScrolled(int section, long oldPos, long newPos) override
    {
        m_log.Add("OnScrolled(" + std::to_string(section) + "," + std::to_string(oldPos) + "->" +
                  std::to_string(newPos) + ")");
    }
    int OnCanMoveCell(int oldCol, long oldRow, int newCol, long newRow) override
    {
        // Logged before the answer is given, so a refused move leaves its entry too.
        m_log.Add("OnCanMoveCell" + Args(oldCol, oldRow, newCol, newRow));
        return m_allowCellMoves ? 1 : 0;
    }
    int OnCanViewMove(int oldCol, long oldRow, int newCol, long newRow) override
    {
        m_log.Add("OnCanViewMove" + Args(oldCol, oldRow, newCol, newRow));
        return m_allowViewMoves ? 1 : 0;
    }
    void OnRowsPastEnd(long rowCount, long rowsWanted, long rowsAdded) override
    {
        // The rows added follow the bracket with no separator: 40 rows, 2 wanted and 5 added read
        // "OnRowsPastEnd(40,2)5".
        m_log.Add("OnRowsPastEnd" + Args(rowCount, rowsWanted) + std::to_string(rowsAdded));
    }
    void OnInitialSetup() override { m_log.Add("OnInitialSetup"); }
    void OnSetupComplete() override { m_log.Add("OnSetupComplete"); }
    void OnSheetInit(int sheet) override { m_log.Add("OnSheetInit(" + std::to_string(sheet) + ")"); }
    int OnEditStart(int col, long row, CWnd** editor) override
    {
        (void)editor;
        m_log.Add("OnEditStart" + Args(col, row));
        return m_allowEdits ? 1 : 0;
    }
    int OnEditFinish(int col, long row, CWnd* editor, LPCWSTR text, BOOL cancelled) override
    {
        (void)editor;
        (void)text;
        // A cancelled edit in column 1, row 2 reads "OnEditFinish(1,2)cancelled"; a completed one
        // ends at the bracket.
        m_log.Add("OnEditFinish" + Args(col, row) + (cancelled ? "cancelled" : ""));
        m_lastEditText = text ? text : L"";
        return m_allowFinish ? 1 : 0;
    }
    int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow) override
    {
        // The proposed next cell is read but not changed, so a test steers the outcome only
        // through m_allowContinue. Both pointers must be valid.
        m_log.Add("OnEditContinue" + Args(oldCol, oldRow, *newCol, *newRow));
        return m_allowContinue ? 1 : 0;
    }
    void OnMenuCommand(int col, long row, int section, int item) override
    {
        m_log.Add("OnMenuCommand" + Args(col, row, section, item));
    }
    void OnSelectionChanged(int left, long top, int right, long bottom, int blocks) override
    {
        (void)blocks;
        m_log.Add("OnSelectionChanged" + Args(left, top, right, bottom));
    }
    int OnCellTypeEvent(int typeId, int col, long row, long msg, LPARAM param) override
    {
        // The type of param depends on msg: a CString for the two select messages, a CStringList
        // for the start message and a plain number otherwise. A new message that passes a pointer
        // needs its own branch, or the log shows an address that differs from run to run.
        std::string extra;
        if (msg == UGCT_DROPLIST_SELECT || msg == UGCT_DROPLIST_POSTSELECT)
            extra = ":" + Narrow(*reinterpret_cast<CString*>(param));
        else if (msg == UGCT_DROPLIST_START)
            extra = ":" + std::to_string(reinterpret_cast<CStringList*>(param)->GetCount());
        else
            extra = ":" + std::to_string((long)param);
        m_log.Add("OnCellTypeEvent" + Args(typeId, col, row, msg) + extra);
        return m_cellTypeAnswer;
    }
    void OnCellLClicked(int col, long row, int updn, RECT*, POINT*, BOOL processed) override
    {
        // The entry is added before the scroll below, so whatever the scroll logs comes after the
        // press that caused it.
        m_log.Add("OnCellLClicked" + Args(col, row, updn, processed));
        if (updn == 1 && m_scrollOnPress != 0)
            SetTopRow(GetTopRow() + m_scrollOnPress);
    }
    void OnCellRClicked(int col, long row, int updn, RECT*, POINT*, BOOL processed) override
    {
        m_log.Add("OnCellRClicked" + Args(col, row, updn, processed));
    }
    void OnCellDClicked(int col, long row, RECT*, POINT*, BOOL processed) override
    {
        m_log.Add("OnCellDClicked" + Args(col, row) + std::to_string(processed));
    }
    void OnGridKeyDown(UINT* key, BOOL processed) override
    {
        // The original key code is logged first, because swallowing it overwrites the caller's
        // value with 0. An m_swallowKey of 0 swallows nothing.
        m_log.Add("OnGridKeyDown(" + std::to_string(*key) + "," + std::to_string(processed) + ")");
        if (m_swallowKey && *key == m_swallowKey)
            *key = 0;
    }
    int OnGetHelpId(int, long, int) override { return m_helpId; }
    void OnGridChar(UINT* ch, BOOL processed) override
    {
        m_log.Add("OnGridChar(" + std::to_string(*ch) + "," + std::to_string(processed) + ")");
    }
    void OnTopHdgLClicked(int col, long row, int updn, RECT*, POINT*, BOOL processed) override
    {
        m_log.Add("OnTopHdgLClicked" + Args(col, row, updn, processed));
    }
    void OnColSized(int col, int* width) override { m_log.Add("OnColSized" + Args(col, *width)); }
    void OnColMoved(int fromCol, int toCol) override { m_log.Add("OnColMoved" + Args(fromCol, toCol)); }
    int OnCanMoveCol(int fromCol, int toCol) override
    {
        m_log.Add("OnCanMoveCol" + Args(fromCol, toCol));
        return 1;
    }
    void OnCornerLClicked(int updn, RECT*, POINT*, BOOL processed) override
    {
        m_log.Add("OnCornerLClicked" + Args(updn, processed));
    }
    int OnTopHdgSized(int* height) override
    {
        m_log.Add("OnTopHdgSized(" + std::to_string(*height) + ")");
        return 1;
    }
    int OnSideHdgSized(int* width) override
    {
        m_log.Add("OnSideHdgSized(" + std::to_string(*width) + ")");
        return 1;
    }
    void OnTabSelected(long tabId) override
    {
        m_log.Add("OnTabSelected(" + std::to_string(tabId) + ")");
        // Uses the tab id directly as the sheet number, so tests that set this flag must give
        // their tabs matching ids.
        if (m_tabsSelectSheets)
            SelectSheet((int)tabId);
    }
    void OnKillFocusTo(int section, CWnd* newFocus) override
    {
        (void)newFocus;
        m_log.Add("OnKillFocusTo(" + std::to_string(section) + ")");
    }
    DROPEFFECT OnDragEnter(COleDataObject* data) override
    {
        (void)data;
        m_log.Add("OnDragEnter");
        return DROPEFFECT_COPY;
    }
    DROPEFFECT OnDragOver(COleDataObject* data, int col, long row) override
    {
        (void)data;
        m_log.Add("OnDragOver" + Args(col, row));
        return DROPEFFECT_COPY;
    }
    DROPEFFECT OnDragDrop(COleDataObject* data, int col, long row) override
    {
        (void)data;
        m_log.Add("OnDragDrop" + Args(col, row));
        return m_dropEffect;
    }

    // Entries that start with `prefix`, in order.
    std::vector<std::string> Only(const std::vector<std::string>& prefixes) const
    {
        std::vector<std::string> out;
        // Entries come back in log order, whatever the order of the prefixes. An empty prefix
        // matches everything, and a short one can match several notices: "OnCanMove" finds both
        // OnCanMoveCell and OnCanMoveCol.
        for (const std::string& e : m_log.entries)
            for (const std::string& p : prefixes)
                if (e.compare(0, p.size(), p) == 0) {
                    out.push_back(e);
                    // Without this an entry that matches two prefixes would be returned twice.
                    break;
                }
        return out;
    }

    // Declared before the two recorders, so it is built before them and destroyed after them; both
    // keep its address.
    RecordingLog m_log;
    RecordingSource m_source;
    RecordingType m_type;
    bool m_allowCellMoves = true;
    bool m_allowViewMoves = true;
    bool m_allowEdits = true;
    bool m_allowFinish = true;
    bool m_allowContinue = true;
    int m_cellTypeAnswer = 1;
    int m_helpId = 0;
    CString m_lastEditText;
    UINT m_swallowKey = 0;
    long m_scrollOnPress = 0;  // rows the view scrolls in the press notice
    bool m_tabsSelectSheets = false;
    // Affects the drop alone; OnDragEnter and OnDragOver answer copy whatever this holds.
    DROPEFFECT m_dropEffect = DROPEFFECT_COPY;
};
