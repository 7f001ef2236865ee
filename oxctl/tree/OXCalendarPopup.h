// COXCalendarPopup: the month grid a date field drops below itself. It runs
// its own modal loop with the mouse captured, so Pick returns only when a
// day, None, or a cancel was chosen. Days outside the range can't be chosen.
#pragma once

#include "framework/framework.h"

// Posted by the popup to itself: wParam 1 a choice, 0 a cancel.
#define WM_CALENDAR_PICKED (WM_USER + 10)

// The locale's abbreviated day names (Monday first) and full month names,
// shared by every date field and popup.
void LoadCalendarNames();
const CStringArray& CalendarDayNames();
const CStringArray& CalendarMonthNames();
// 0 Monday ... 6 Sunday, from the system locale.
int GetLocaleFirstDayOfWeek();

class COXCalendarPopup : public CWnd {
    DECLARE_DYNAMIC(COXCalendarPopup)
public:
    COXCalendarPopup();
    ~COXCalendarPopup() override;

    BOOL Create(CWnd* calendar);
    // TRUE when a day or None was chosen; `date` then holds it (null for None).
    BOOL Pick(COleDateTime* date, const COleDateTime* minimum, const COleDateTime* maximum, const RECT& field);

    // For tests: the grid cell of a day shown, in client coordinates.
    CRect GetDayRect(const COleDateTime& day) const;
    const COleDateTime& GetDisplayed() const { return m_displayed; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CalcLayout();
    void PlaceButtons();
    CRect GetCellRect(int cell) const;
    int CellFromPoint(CPoint point) const;
    COleDateTime CellDate(int cell) const;
    int HitTestArrows(CPoint point) const;
    void ScrollMonth(int direction);
    void OnPaint();
    void OnLButtonDown(CPoint point);
    void OnLButtonUp(CPoint point);
    void OnMouseMove(CPoint point);

    int m_pressed = 0;
    CButton m_title;
    CString m_noneText;
    CButton m_none;
    CRect m_grid;
    CString m_todayText;
    CButton m_today;
    CSize m_size;
    CSize m_cell;
    CFont m_font;
    CRect m_nextArrow;
    CRect m_prevArrow;
    COleDateTime m_result;
    COleDateTime m_todayDate;
    int m_firstDayOfWeek = 0;
    COleDateTime m_selected;
    COleDateTime m_maximum;
    COleDateTime m_minimum;
    COleDateTime m_displayed;
    int m_scrollDirection = 0;
};
