// The program's own help window, for a system where the HTML engine that the
// help viewer needs cannot be loaded (a Wine prefix without it): the topics of
// the help folder's contents file at the left, the chosen page as text at the
// right (headings, paragraphs, list items; the program's own words in
// quotation marks and bold; links to other pages, which open them when
// clicked). One window per process, opened centred on the window that asked;
// asking again brings it to the front on the page asked for.
#pragma once

#include "common/HelpPage.h"
#include "framework/framework.h"

#include <string>
#include <vector>

class CHelpWindow : public CWnd {
public:
    // Opens (or raises) the window on `page`, a file of `folder` (the help
    // folder, with its trailing backslash). A new window is centred on `from`
    // (the window that asked; none: the screen's work area). FALSE when no
    // window could be made.
    static BOOL Show(const CString& folder, const CString& page, HWND from = NULL);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnTopicChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnTextMouse(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnFollowLink(WPARAM, LPARAM);
    void PostNcDestroy() override;
    // Escape closes the window; Tab moves between the topics and the page.
    BOOL PreTranslateMessage(MSG* msg) override;
    DECLARE_MESSAGE_MAP()

private:
    CHelpWindow() = default;

    // Makes the page view, a rich edit control or a plain edit one. False
    // when it cannot be made.
    bool MakeTextView(bool rich);
    // Places the label, the topics and the page view in a client area of cx by cy.
    void Layout(int cx, int cy);
    void FillTopics();
    void ShowPage(const std::wstring& page);
    // Puts the blocks into the text view, each kind in its own look; `note`
    // (a message of the program) follows them in italics.
    void ShowBlocks(const std::vector<HelpBlock>& blocks, const CString& note);

    int LinkAt(POINT point);

    // A link of the page in view: its characters in the text view, its page.
    struct Link {
        LONG start;
        LONG end;
        std::wstring page;
    };

    static CHelpWindow* s_open;

    CString m_folder;
    std::vector<std::wstring> m_pages;  // the page of each topic, by the tree item's data
    std::wstring m_current;
    std::vector<Link> m_links;  // in the order of their places
    int m_pressedLink = -1;     // the link the left button went down on
    std::wstring m_followed;    // the page of the link clicked last
    CStatic m_label;
    CTreeCtrl m_topics;
    CWnd m_text;  // a rich edit control, or a plain edit one where that is missing
    bool m_rich = false;
    bool m_filling = false;
    bool m_owned = false;  // made by Show: deletes itself when its window ends
};
