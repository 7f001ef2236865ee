// CUGEditBase: what the two in-place editors share: the keys that end an
// edit or move it on, the per-key verification hooks, and handing the text
// back to the control when the editor loses the focus.
#pragma once

#include "framework/ctrl.h"

class CUGCtrl;

class CUGEditBase : public CEdit {
public:
    CUGEditBase();
    ~CUGEditBase() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_newCol = 0;
    long m_newRow = 0;
    int m_cancel = 0;
    int m_continueFlag = 0;
    UINT m_lastKey = 0;
    CBrush m_brush;             // the stock hollow brush while visual styles are in use
    CUGCtrl* m_ctrl = nullptr;  // set by the control that builds the editor

protected:
    // Ends the edit by sending the focus to the control; the focus loss
    // hands the text over.
    void EndWithMove(int col, long row);
    void EndCancelled();
    // The column and row being edited, as the control keeps them.
    int EditCol() const;
    long EditRow() const;
    // Offers a key to the data source and to the control; false when either
    // rejects it. Either may change it.
    bool VerifyKey(UINT* key);

    // Whether the editor paints itself over the cell's visual style.
    bool Themed() const;
    HBRUSH CtlColor(CDC* dc, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    void TakeControl();
    // The text over the themed cell background, the selection in blue.
    void PaintThemed();
    LRESULT OnKeyDownMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnCharMessage(WPARAM wParam, LPARAM lParam);
    void OnFocusLost(HWND newFocus);

    // A refused text takes the focus back through a posted message, so an
    // application box shown from the refusal cannot start a focus fight.
    int m_inFocusLoss = 0;
};
