// CUGNoteTypeEWnd: the note window of the note cell type, an edit control
// with a pale-yellow background and its own font that fits itself to its
// text when shown and when the text changes.
#pragma once

#include "framework/ctrl.h"

class CUGNoteTypeEWnd : public CEdit {
public:
    CUGNoteTypeEWnd();
    ~CUGNoteTypeEWnd() override;

    CBrush m_brush;
    CFont m_font;

protected:
    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    afx_msg void OnShowWindow(BOOL show, UINT status);
    HBRUSH CtlColor(CDC* dc, UINT kind);
    void OnUpdate();
    DECLARE_MESSAGE_MAP()

private:
    // Grows or shrinks the window around its text.
    void FitToText();
};
