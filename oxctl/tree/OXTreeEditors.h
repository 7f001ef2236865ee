// The tree's in-place editors: COXTreeEdit takes over the list view's own
// label edit and places it over the cell; COXTreeCombo offers the cell's
// choices. Each ends exactly once with LVN_ENDLABELEDITW sent to the tree's
// parent, which hands it back to the tree; a cancel carries row -1.
#pragma once

#include "framework/framework.h"
#include "oxctl/tree/OXCalendar.h"

class COXTreeItem;

class COXTreeEdit : public CEdit {
    DECLARE_DYNAMIC(COXTreeEdit)
public:
    void Reset();
    void SetPosition(int x, int y, int alignment);
    void SetClientBounds(int width, int height);
    void SetCellBounds(int right, int bottom);
    void SetAutoSize(BOOL autoSize) { m_autoSize = autoSize; }

    // Where the edit goes for a proposed window position and its text size.
    void Place(WINDOWPOS& pos, SIZE text) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_marginY = 6;
    int m_marginX = 14;
    BOOL m_autoSize = TRUE;
    int m_limitX = 0;
    int m_limitY = 0;
    BOOL m_clientBound = FALSE;
    BOOL m_cellBound = FALSE;
    int m_alignment = ES_LEFT;
    int m_anchorX = 0;
    int m_anchorY = 0;
    BOOL m_positioned = FALSE;
};

class COXTreeCombo : public CComboBox {
    DECLARE_DYNAMIC(COXTreeCombo)
public:
    void Init(COXTreeItem* item, int row, int column);
    // Sends the end of the edit once and destroys the window once.
    void EndEdit(BOOL commit);
    BOOL HasEnded() const { return m_ended; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BOOL m_ended = FALSE;
    int m_column = 0;
    int m_row = 0;
};

// The date editor: a date field over the cell. A cell's choice list gives the
// range (entry 0 the minimum, entry 1 the maximum).
class COXTreeCal : public COXCalendar {
    DECLARE_DYNAMIC(COXTreeCal)
public:
    void Init(COXTreeItem* item, int row, int column);
    // Sends the end of the edit once and destroys the window once: a cancel
    // never turns into a commit through the focus change it causes.
    void EndEdit(BOOL commit);
    BOOL HasEnded() const { return m_ended; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnEditKillFocus() override;

    BOOL m_ended = FALSE;
    int m_column = 0;
    int m_row = 0;
};
