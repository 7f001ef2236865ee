// The main window's file list: one row per source item, five columns (check
// box, input file, media information, output file, status with progress).
// The grid holds no item data; the main dialog hands it a SourceRowRecord for
// each row it writes and learns of the user's actions through five private
// messages.
#pragma once

#include "framework/framework.h"
#include "grid/UGCtrl.h"

// Sent: wParam row, lParam 0; result the item's audio stream count.
const UINT WM_GET_AUDIO_COUNT = WM_APP + 0x89;
// Posted: wParam row, lParam the 0-based audio stream. Posted as one of the
// program's own requests (OwnMessages::PostRequest), as are the two below.
const UINT WM_SELECT_AUDIO = WM_APP + 0x8A;
// Posted: wParam row, lParam 0.
const UINT WM_SHOW_MEDIA_INFO = WM_APP + 0x8C;
// Posted: wParam the current row or -1, lParam 0.
const UINT WM_FILL_AUDIO_COMBO = WM_APP + 0x8D;
// Sent when the user ticks or unticks a row: wParam the row, lParam 1 ticked,
// 0 unticked. The item takes it at once, so that a refresh of the rows, which
// writes every row from its item, keeps what the user chose.
const UINT WM_ROW_CHECKED = WM_APP + 0x9C;

struct SourceRowRecord {
    int checked = 1;
    CString inputFile;      // the source's file name
    CString mediaInfo;      // the one-line information text
    CString mediaInfoNote;  // its multi-line note
    CString outputFile;     // the output's file name
    CString status;
    int percent = 0;  // 0..100
};

class CCellTypeGrid : public CUGCtrl {
public:
    enum { kColumns = 5, kRowHeight = 30 };
    static constexpr COLORREF kCurrentRowColor = 0x00FFFF;
    static constexpr COLORREF kRowColor = 0xFFFFFF;
    static constexpr int kMenuMediaInfo = 5000;
    static constexpr int kMenuFirstAudio = 5001;

    CCellTypeGrid();
    ~CCellTypeGrid() override;

    // drawNow false: more rows follow at once (a batch of added files); the
    // row is drawn with the grid's next paint instead of three times now, and
    // the scroll bars and pixels of a batch are brought up to date at most
    // every kBatchDrawMs (setting a scroll bar's range costs more under Wine
    // than adding the row). A row with drawNow, or DrawAppendedRows, draws
    // whatever is left.
    static const DWORD kBatchDrawMs = 200;
    void AddSourceRow(const SourceRowRecord& record, bool drawNow = true);
    void DrawAppendedRows();
    void SetSourceRow(long row, const SourceRowRecord& record);
    void SetRowStatus(long row, const SourceRowRecord& record);
    void SetCheckColumn(BOOL readOnly);
    void SetColumnHeadings();
    int SelectRowAbove(long row);
    int SelectRowBelow(long row);
    void RemoveRow(long row);
    void HighlightCurrentRow();
    void ShowRowMenu(long row);

    // The current row (the first selected cell's row), -1 when none.
    long GetCurrentItemRow();

    int GetProgressTypeId() const { return m_nProgressType; }
    int GetNoteTypeId() const { return m_nNoteType; }

    void OnInitialSetup() override;
    void OnSetupComplete() override;
    void OnCellLClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed) override;
    void OnCellRClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed) override;
    void OnCellDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed) override;
    void OnGridKeyUp(UINT* vkey, BOOL processed) override;
    int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow) override;
    int OnCellTypeEvent(int typeId, int col, long row, long msg, LPARAM param) override;
    void OnMenuCommand(int col, long row, int section, int item) override;
    void OnDrawFocusRect(CDC* dc, RECT* rect) override;

private:
    void FillRow(long row, const SourceRowRecord& record);
    void FillStatus(long row, const SourceRowRecord& record);
    void Rehighlight();
    // What HighlightCurrentRow gives after one row was appended to rows it
    // had coloured: only the new row and the rows whose colour changes are
    // set. Falls back to the whole list when the last colouring was of a
    // list of another length.
    void HighlightAfterAppend();
    void ColourRow(long row, bool current);
    void PostToParent(UINT message, WPARAM wParam, LPARAM lParam);
    // A request the parent acts on only when it comes from this grid.
    void PostRequestToParent(UINT message, WPARAM wParam, LPARAM lParam);

    CUGProgressType m_progressType;
    CUGNoteType m_noteType;
    int m_nProgressType = -1;
    int m_nNoteType = -1;
    CFont m_font;
    // The row count and the current row of the last colouring of every row.
    long m_nColouredRows = -1;
    long m_nColouredCurrent = -1;
    // Rows of a batch not drawn yet, and when a batch last drew.
    bool m_appendedUndrawn = false;
    DWORD m_lastBatchDraw = 0;
};
