// COXMaskedEdit: a single-line edit whose text is laid out by a mask. Each
// mask element is an input position accepting one character of a class, or
// a fixed character (a literal or a locale separator). Empty input positions
// show the prompt character. Typing, deleting, pasting and setting the text
// all work on the element list; the window text is rebuilt from it. On focus
// loss the control asks its parent (WM_NOTIFY MaskedEditValidate) whether the
// content is valid, and takes the focus back when it is not.
//
// A window position equals an element index.
#pragma once

#include "framework/framework.h"

// The notification code of the validation record.
#define MaskedEditValidate 0x808C

struct MaskedEditValidateInfo {
    NMHDR hdr;
    int bValid;              // the parent clears it to declare the content invalid
    int bDefaultValidation;  // the parent clears it to skip OnValidate
    int nPosition;           // element index for the caret when invalid
};

// One mask element.
class CMaskData : public CObject {
    DECLARE_DYNAMIC(CMaskData)
public:
    enum {
        MaskDataTypeDECIMALSEPARATOR = 0,
        MaskDataTypeTHOUSANDSSEPARATOR = 1,
        MaskDataTypeTIMESEPARATOR = 2,
        MaskDataTypeDATESEPARATOR = 3,
        MaskDataTypeDIGIT = 4,
        MaskDataTypeALPHANUMERIC = 5,
        MaskDataTypeALPHABETIC = 6,
        MaskDataTypeALPHAETICUPPER = 7,
        MaskDataTypeALPHAETICLOWER = 8,
        MaskDataTypeCHARACTER = 9,
        MaskDataTypeLITERALESCAPE = 10,
        MaskDataTypeLITERAL = 11,
    };

    int m_eType = MaskDataTypeLITERAL;
    WCHAR m_chValue = 0;

    BOOL IsInputData() const { return m_eType >= MaskDataTypeDIGIT && m_eType <= MaskDataTypeCHARACTER; }
    // Whether the element's class takes the character (the prompt rule is the caller's).
    BOOL IsValidInput(WCHAR ch) const;
    // The character as the element stores it (upper or lower case for ">" and "<").
    WCHAR PreProcessChar(WCHAR ch) const;
};

class COXMaskedEdit : public CEdit {
    DECLARE_DYNAMIC(COXMaskedEdit)
public:
    explicit COXMaskedEdit(LPCWSTR mask = L"");
    ~COXMaskedEdit() override;

    virtual CString GetEditText() const;
    virtual void SetEditText(LPCWSTR text);
    virtual void NotifyBadInput();
    // The control's own check on focus loss.
    virtual BOOL OnValidate();

    void BuildMaskElements(LPCWSTR mask);
    void ChangePromptChar(WCHAR ch);
    WCHAR GetPromptChar() const { return m_chPromptSymbol; }
    // Pours `text` into the input elements from input `start` on. Positional:
    // the prompt character in the text stands for an empty position; else
    // prompt characters are dropped. TRUE when every character was accepted.
    BOOL FillInputPositions(LPCWSTR text, int start, BOOL positional);
    BOOL GetInsertMode() const { return m_bInsertMode; }
    void SetInsertMode(BOOL insert) { m_bInsertMode = insert; }
    BOOL GetAutoTab() const { return m_bAutoTab; }
    void SetAutoTab(BOOL autoTab) { m_bAutoTab = autoTab; }

    // The characters of the input elements (prompts included).
    CString GetInputData() const;
    CString GetDisplayText() const;
    int GetElementCount() const { return static_cast<int>(m_listData.GetCount()); }
    CMaskData* GetElement(int index) const;

    int NextInputPosition(int position) const;
    int PrevInputPosition(int position) const;
    BOOL IsInputElement(int position) const;
    int FirstEmptyPosition(int position) const;
    BOOL IsInputEmpty() const;
    // Input elements in [start, end) are removed; the later characters move
    // left across fixed elements and the tail fills with prompts.
    int DeleteRange(int start, int end);
    // Insert mode: the element index that takes `ch`, or -1 (refused).
    int InsertInputChar(int position, WCHAR ch);
    // Overwrite mode.
    int SetInputChar(int position, WCHAR ch);
    // `text` less the runs of fixed characters that stand where the mask has them.
    CString StripLiterals(const CString& text) const;
    void UpdateWindowText(int caret);

protected:
    void PreSubclassWindow() override;

    // Places the caret at NextInputPosition(position); with auto-tab, a
    // position past the last input moves the focus to the next control.
    void PlaceCaretNext(int position);
    void PlaceCaret(int position);
    BOOL HasMask() const { return !m_listData.IsEmpty(); }
    BOOL IsReadOnly() const { return (GetStyle() & ES_READONLY) != 0; }
    // Whether the prompt character is one an input element would take as
    // input (a digit prompt in a digit mask).
    BOOL IsPromptAcceptedInput() const;
    void DeleteElements();

    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg BOOL OnKillFocus();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnCut(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCopy(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnClear(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CTypedPtrList<CObList, CMaskData*> m_listData{10};
    BOOL m_bInsertMode = TRUE;
    WCHAR m_chPromptSymbol = L' ';
    WCHAR m_chIntlDecimal = L'.';
    WCHAR m_chIntlThousands = L',';
    WCHAR m_chIntlTime = L':';
    WCHAR m_chIntlDate = L'/';
    BOOL m_bAutoTab = FALSE;
    int m_nSetTextSemaphor = 0;
};
