// COXTreeHeader: the tree's column header. It marks the sorted column, sorts
// the tree when a column is clicked and fits a column when its divider is
// double-clicked. Hot items are repainted through a thread mouse hook that
// lives while any header does.
#pragma once

#include "framework/framework.h"
#include "oxctl/edit/OXUxTheme.h"

class COXTreeCtrl;

class COXTreeHeader : public CHeaderCtrl {
    DECLARE_DYNAMIC(COXTreeHeader)
public:
    COXTreeHeader() = default;
    ~COXTreeHeader() override;

    // Column -1 clears the mark. Always TRUE.
    BOOL SetSortIndicator(int column, int direction);
    int GetSortColumn() const { return m_sortColumn; }
    int GetSortDirection() const { return m_sortDirection; }

    // How many headers hold the mouse hook (for checks).
    static int HookUsers();

    // Only the sorted column is owner-drawn; the tree hands its items here.
    // With a visual style the item is drawn through it, else the classic way.
    void DrawItem(LPDRAWITEMSTRUCT dis);

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    COXTreeCtrl* Tree() const;
    void ReleaseHook();
    void DrawThemedItem(LPDRAWITEMSTRUCT dis, HTHEME theme);
    void DrawClassicItem(LPDRAWITEMSTRUCT dis);
    // The item's text (at most 255 characters) and format.
    int GetItemTextAndFormat(int index, WCHAR (&text)[256]);

    int m_sortColumn = -1;
    int m_sortDirection = 0;
    BOOL m_pressed = FALSE;
    COXUxTheme m_visualStyle;
    BOOL m_holdsHook = FALSE;
};
