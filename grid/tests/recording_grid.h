// A grid that records its notifications, with a data source and a cell type
// that record theirs into the same log, for checking notification order.
#pragma once

#include <string>
#include <vector>

#include "grid/UGCtrl.h"

class RecordingLog {
public:
    void Add(const std::string& entry) { entries.push_back(entry); }
    void Clear() { entries.clear(); }
    std::vector<std::string> entries;
};

inline std::string Args(long a, long b)
{
    return "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}

inline std::string Args(long a, long b, long c, long d)
{
    return "(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
           std::to_string(d) + ")";
}

class RecordingSource : public CUGMem {
public:
    explicit RecordingSource(RecordingLog* log) : m_log(log) {}
    void OnRowChange(long oldRow, long newRow) override { m_log->Add("DS::OnRowChange" + Args(oldRow, newRow)); }
    void OnColChange(int oldCol, int newCol) override { m_log->Add("DS::OnColChange" + Args(oldCol, newCol)); }
    int OnCanMove(int oldCol, long oldRow, int newCol, long newRow) override
    {
        (void)oldCol;
        (void)oldRow;
        (void)newCol;
        (void)newRow;
        return m_allowMoves ? 1 : 0;
    }
    int RequestMoreRows(long firstNewRow, long rowsWanted, int* rowsAdded) override
    {
        m_log->Add("DS::RequestMoreRows" + Args(firstNewRow, rowsWanted));
        if (m_supplyRows > 0) {
            *rowsAdded = m_supplyRows;
            return UG_SUCCESS;
        }
        return UG_NOT_SUPPORTED;
    }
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
    RecordingGrid() : m_source(&m_log), m_type(&m_log)
    {
        m_source.m_ctrl = this;
    }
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
        m_sheet->m_dataSource = &m_source;
        for (UGColumnInfo& info : m_sheet->m_cols)
            info.dataSource = &m_source;
        const int id = RegisterCellType(&m_type);
        for (UGColumnInfo& info : m_sheet->m_cols)
            info.defaultCell->SetCellType(id);
        m_sheet->m_colDefaultCell->SetCellType(id);
    }

    void OnColChange(int oldCol, int newCol) override { m_log.Add("OnColChange" + Args(oldCol, newCol)); }
    void OnRowChange(long oldRow, long newRow) override { m_log.Add("OnRowChange" + Args(oldRow, newRow)); }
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
        m_log.Add("OnEditFinish" + Args(col, row) + (cancelled ? "cancelled" : ""));
        return m_allowFinish ? 1 : 0;
    }
    int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow) override
    {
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

    // Entries that start with `prefix`, in order.
    std::vector<std::string> Only(const std::vector<std::string>& prefixes) const
    {
        std::vector<std::string> out;
        for (const std::string& e : m_log.entries)
            for (const std::string& p : prefixes)
                if (e.compare(0, p.size(), p) == 0) {
                    out.push_back(e);
                    break;
                }
        return out;
    }

    RecordingLog m_log;
    RecordingSource m_source;
    RecordingType m_type;
    bool m_allowCellMoves = true;
    bool m_allowViewMoves = true;
    bool m_allowEdits = true;
    bool m_allowFinish = true;
    bool m_allowContinue = true;
};
