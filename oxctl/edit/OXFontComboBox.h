// COXBaseSubclassedComboBox: a combo box that subclasses its own edit and
// drop-list windows into member objects (the edit at its first
// WM_CTLCOLOREDIT, the list at its first WM_CTLCOLORLISTBOX).
//
// COXFontComboBox: a font picker on it, whose drop list is a
// COXFontListBoxHelper. Until the drop list first shows, a hidden temporary
// list fills the combo's items, so indexes of the combo and of the list agree
// from the start. The combo must be owner-drawn (variable), with strings and
// without CBS_SORT.
#pragma once

#include "oxctl/edit/OXFontListBox.h"

template <class PARENTWND, class PARENTLISTBOX, class PARENTEDIT>
class COXBaseSubclassedComboBox : public PARENTWND {
public:
    COXBaseSubclassedComboBox() = default;
    ~COXBaseSubclassedComboBox() override = default;

    virtual PARENTEDIT* GetEditCtrl() { return &m_edit; }
    virtual PARENTLISTBOX* GetListBoxCtrl() { return &m_listBox; }
    virtual BOOL SubclassEditCtrl(CWnd* wnd) { return wnd != nullptr && m_edit.SubclassWindow(wnd->m_hWnd); }
    virtual BOOL IsEditSubclassed() const { return m_bEditSubclassed; }
    virtual BOOL SubclassListBoxCtrl(CWnd* wnd) { return wnd != nullptr && m_listBox.SubclassWindow(wnd->m_hWnd); }
    virtual BOOL IsListBoxSubclassed() const { return m_bListBoxSubclassed; }
    virtual BOOL InitCombo() { return TRUE; }

protected:
    void PreSubclassWindow() override
    {
        PARENTWND::PreSubclassWindow();
        if (!this->IsCreatingThisWindow())
            InitCombo();
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CREATE: {
            const LRESULT result = PARENTWND::WindowProc(message, wParam, lParam);
            if (result == -1)
                return result;
            return InitCombo() ? result : 0;
        }
        case WM_CTLCOLOREDIT: {
            const LRESULT result = PARENTWND::WindowProc(message, wParam, lParam);
            if (!m_bEditSubclassed) {
                m_bEditSubclassed = TRUE;
                SubclassEditCtrl(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));
            }
            return result;
        }
        case WM_CTLCOLORLISTBOX: {
            const LRESULT result = PARENTWND::WindowProc(message, wParam, lParam);
            if (!m_bListBoxSubclassed) {
                m_bListBoxSubclassed = TRUE;
                SubclassListBoxCtrl(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));
            }
            return result;
        }
        default: return PARENTWND::WindowProc(message, wParam, lParam);
        }
    }

    PARENTLISTBOX m_listBox;
    PARENTEDIT m_edit;
    BOOL m_bListBoxSubclassed = FALSE;
    BOOL m_bEditSubclassed = FALSE;
};

class COXFontComboBox : public COXBaseSubclassedComboBox<CComboBox, COXFontListBoxHelper, CEdit> {
    DECLARE_DYNAMIC(COXFontComboBox)
public:
    COXFontComboBox() = default;
    ~COXFontComboBox() override;

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    int CompareItem(LPCOMPAREITEMSTRUCT cis) override;
    BOOL SubclassListBoxCtrl(CWnd* wnd) override;
    BOOL InitCombo() override;
    // TRUE keeps the font in the list.
    virtual BOOL FilterFont(const OXLBFONTINFO& info);

    // The used fonts are loaded from and saved to the profile section
    // "OXLISTBOXEX_MRU". Call before the window is made or subclassed.
    void SetMRUPersistent(BOOL persistent);
    // The sample font of the selection; NULL without one.
    CFont* GetSelectedFont();
    // The item named exactly by the face first; only when there is none, the
    // first item that begins with it. An empty face clears the selection.
    int SelectFontByFace(const LOGFONTW* logFont);
    // An empty text clears the selection; else the first item, in list
    // order, that begins with the text (case-insensitive).
    int SelectString(LPCWSTR text);

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg BOOL OnCloseUp();
    afx_msg BOOL OnSelChange();
    afx_msg BOOL OnSelEndOk();
    DECLARE_MESSAGE_MAP()

    BOOL m_bClosedUp = FALSE;
};
