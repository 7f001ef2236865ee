// COXCalendar: a date field. An edit child takes the date text; while it has
// the focus a drop button at the right opens the month popup. The text is
// parsed from its first digit, kept inside the range and written back with
// the weekday's short name.
#pragma once

#include "framework/framework.h"
#include "oxctl/tree/OXCalendarPopup.h"

class COXCalendar : public CWnd {
    DECLARE_DYNAMIC(COXCalendar)
public:
    enum { ID_EDIT = 100 };

    COXCalendar();
    ~COXCalendar() override;

    BOOL CreateChildren();
    BOOL SetRange(const COleDateTime& minimum, const COleDateTime& maximum);
    void ClampDate();
    COleDateTime GetDate();
    virtual void FormatDate(CString* out);
    void ShowDropButton(BOOL show);
    BOOL IsDropButtonShown() const { return m_dropShown; }
    CEdit& GetEdit() { return m_edit; }
    COXCalendarPopup& GetPopup() { return m_popup; }
    const COleDateTime& GetMinimum() const { return m_minimum; }
    const COleDateTime& GetMaximum() const { return m_maximum; }
    void SetFormat(LPCWSTR format) { m_format = format; }

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PassToParent(UINT code);
    void OpenPopup();
    virtual void OnEditKillFocus();

    CEdit m_edit;
    CFont m_font;
    COleDateTime m_date;
    COleDateTime m_maximum;
    COleDateTime m_minimum;
    int m_firstDayOfWeek;
    COXCalendarPopup m_popup;
    HCURSOR m_cursor = nullptr;
    BOOL m_dropShown = FALSE;
    int m_dropWidth = 0;
    CString m_format;
};
