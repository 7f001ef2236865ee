// The edit box a list opens over a cell or a column caption. It reports the
// edited text to the list's parent as a list view end-of-edit notification
// (null text when the edit was cancelled), then destroys itself.
#pragma once

#include "framework/ctrl.h"

class CInPlaceEdit : public CEdit {
    DECLARE_DYNAMIC(CInPlaceEdit)
public:
    // Row -1 edits a column caption. Made with new; the object deletes
    // itself when its window goes.
    CInPlaceEdit(int row, int column, LPCWSTR text);

    BOOL PreTranslateMessage(MSG* msg) override;

    int GetRow() const { return m_row; }
    int GetColumn() const { return m_column; }
    BOOL IsCancelled() const { return m_cancelled != 0; }

protected:
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKillFocus(CWnd* newWnd);
    DECLARE_MESSAGE_MAP()

public:
    ~CInPlaceEdit() override = default;

private:
    // Widens the box to its text, up to the parent's right edge.
    void FitToText();

    int m_row;
    int m_column;
    CString m_initialText;
    int m_cancelled = 0;
    BOOL m_reported = FALSE;
};
