// The HTML tooltip as dialogs use it: a record with a header, a body of
// lines, an optional footer, images and rules becomes the markup of a card,
// registered as the tip of one control. Every card has the same look: a
// vertical shade, small rounded corners, no anchor, a grey border and a soft
// shadow, just below its control.
#pragma once

#include "widgets/tooltip/PPToolTip.h"

struct SuperTooltipInfo {
    int m_tag = 1;
    CWnd* m_window = nullptr;  // the control that gets the card
    int m_spare = 0;
    UINT m_id = 0;  // the tool's id (the control's)
    int m_spare2[4] = {};
    UINT m_behaviour = TIP_SHOW_AGAIN | TIP_STAY_IN_TOOL | TIP_STAY_OVER_TIP;
    int m_width = 0;                        // wrapping width in pixels; 0 is 212
    CString m_header;                       // plain text, bold on the first line
    CString m_body = L"must not be empty";  // plain text, lines separated by line feeds
    // Markup on the last line, bold (it may hold a link). Plain text put into
    // it goes through CXSuperTooltip::EscapeText.
    CString m_footer;
    BOOL m_headerRule = FALSE;  // a rule under the header
    BOOL m_footerRule = FALSE;  // a rule above the footer
    UINT m_bodyImage = 0;       // bitmap resource left of the body
    UINT m_footerImage = 0;     // image strip whose first 16 x 16 cell goes left of the footer
    UINT m_helpKey = 0;
    UINT m_helpValue = 0;
    COLORREF m_beginColor = 0xFFFFFF;
    COLORREF m_midColor = 0xF6F2F2;
    COLORREF m_endColor = 0xE0D4D4;
    COLORREF m_textColor = 0;
};

class CXSuperTooltip : public CPPToolTip {
public:
    CXSuperTooltip() = default;
    ~CXSuperTooltip() override = default;

    BOOL Create(CWnd* parent, BOOL balloon = TRUE) override;
    // The look of every card, applied again by each AddTool.
    void SetDefaults();
    // Registers the card of the record's control; answers its markup, empty
    // when no tool was added (no window, or an empty body).
    CString AddTool(const SuperTooltipInfo& info);
    using CPPToolTip::AddTool;

    // The body's lines as card markup (the texts are escaped).
    static CString BuildCardBody(const SuperTooltipInfo& info);
    // Text that shows as itself in markup: "<" and "&" lose their meaning.
    static CString EscapeText(const CString& text);

    int m_mode = 0;  // 0 cards; 1 plain tips of the header alone
};
