// COXEdit: an edit control that keeps its own model of the text. The text is
// a fixed text before, the input characters and a fixed text after; only the
// input can be reached by the caret, typed over or deleted. Every change goes
// through the model and the whole window text is then rebuilt from it.
//
// Window positions count characters of the window text: with B the length of
// the fixed text before and N the number of input characters, position p is
// an input position when B <= p < B + N and an insert position when
// B <= p <= B + N.
#pragma once

#include "framework/framework.h"

class COXEdit : public CEdit {
    DECLARE_DYNCREATE(COXEdit)
public:
    COXEdit();
    ~COXEdit() override;

    // -- the input model (a subclass overrides these to change it) ----------
    virtual CString GetInputText() const;
    // Puts `text` into the input from input index `index` (inserting or
    // overwriting by the insert mode). FALSE when the index is outside 0..N.
    virtual BOOL SetInputText(LPCWSTR text, int index);
    // TRUE: the input only; FALSE: EmptyAll. The caret goes to the first
    // insert position.
    virtual void EmptyData(BOOL inputOnly);
    // A refused key.
    virtual void NotifyBadInput();
    virtual BOOL UpdateSettings();
    virtual BOOL InitControl();
    // Run at the start of every length check; how far the caret must move.
    virtual int ReformatInput();
    virtual void EmptyAll();
    virtual BOOL IsInputPosition(int position) const;
    virtual BOOL IsInsertPosition(int position) const;
    // Deletes the input characters between two window positions (a
    // carriage-return/line-feed pair goes as one); how many went.
    virtual int DeleteRange(int& start, int& end);
    // The window position of the inserted character plus the caret shift.
    virtual int InsertChar(int position, wchar_t ch);
    // As InsertChar; -1 when there is no character to overwrite.
    virtual int ReplaceChar(int position, wchar_t ch);
    virtual int NextInsertPosition(int position) const;
    virtual int PrevInsertPosition(int position) const;

    // "##" is a literal "#"; the first single "#" marks the input. A mask
    // without a single "#" is refused.
    BOOL SetMask(LPCWSTR mask);
    CString GetMask() const { return m_sMask; }
    BOOL GetInsertMode() const { return m_bInsertMode; }
    void SetInsertMode(BOOL insert) { m_bInsertMode = insert; }
    void ChangeTextColor(COLORREF colour, BOOL redraw = TRUE);
    void ChangeBackColor(COLORREF colour, BOOL redraw = TRUE);
    COLORREF GetTextColor() const { return m_clrText; }
    COLORREF GetBkColor() const { return m_clrBack; }
    // Rebuilds the window text; caret -1 leaves the caret alone.
    void UpdateWindowText(int caret);
    int CheckTextLimit();
    BOOL CopyWindowFont();

    CString GetLeftLiterals() const;
    CString GetRightLiterals() const;
    BOOL IsInitialized() const { return m_bInitialized; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Places the caret at `position` and scrolls it into view.
    void PlaceCaret(int position);
    void NotifyParent(UINT code);
    int FixedBefore() const { return static_cast<int>(m_arrLeftLiterals.GetSize()); }
    int InputCount() const { return static_cast<int>(m_arrInputData.GetSize()); }

    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnCut(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCopy(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnClear(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnOwnChange();
    DECLARE_MESSAGE_MAP()

    COLORREF m_clrText;
    COLORREF m_clrBack;
    CFont m_font;
    CString m_sMask;
    CArray<WCHAR, WCHAR> m_arrLeftLiterals;
    CArray<WCHAR, WCHAR> m_arrRightLiterals;
    CArray<WCHAR, WCHAR> m_arrInputData;
    BOOL m_bInsertMode = TRUE;
    CString m_sToolTipText;
    CToolTipCtrl m_ToolTip;
    int m_nSetTextSemaphor = 0;
    BOOL m_bNotifyParent = TRUE;
    BOOL m_bSettingFont = FALSE;
    BOOL m_bInitialized = FALSE;
    COLORREF m_clrReadOnlyBack;
    COLORREF m_clrReadOnlyText;
    CString m_sLastAcceptedInput;

private:
    // Applies a mask with "#" in it; whether a single "#" was found.
    BOOL ApplyMask(LPCWSTR mask);
    // TRUE while the edit's own WM_SETTEXT processing runs: its EN_UPDATE and
    // EN_CHANGE are swallowed, so the parent hears only ours.
    BOOL m_bDefaultSetText = FALSE;
};
