// The caption editor: one caption's text, font face, style, size,
// strike-out, underline and colour, with a live preview. Nothing changes
// until OK, which writes colour, font and text into the caption (and through
// it into its record).
#pragma once

#include "core/GDIText.h"
#include "editor/ColorPicker.h"
#include "framework/framework.h"
#include "oxctl/edit/OXCoolButton.h"
#include "oxctl/edit/OXCoolCtrl.h"
#include "oxctl/edit/OXEdit.h"
#include "oxctl/edit/OXFontComboBox.h"

// The style names of the style list, in index order (Regular, Italic, Bold,
// Bold Italic); refreshed from the language file whenever the editor opens.
extern CString g_strFontStyleNames[4];

class CDialogTextEdit : public CDialog {
public:
    enum { IDD = 211 };
    CDialogTextEdit(CGDIText* caption, CWnd* parent = nullptr);
    ~CDialogTextEdit() override;

    // The style index of a weight and italic flag, and back.
    static int StyleIndex(LONG weight, BYTE italic);
    static void ApplyStyle(int index, LOGFONTW& font);

    const LOGFONTW& GetWorkingFont() const { return m_logFont; }
    COLORREF GetWorkingColor() const { return m_crColor; }
    COLORREF GetPreviewBackColor() const { return m_crInverse; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnFontChanged();
    afx_msg void OnStyleChanged();
    afx_msg void OnSizeChanged();
    afx_msg void OnStrikeClicked();
    afx_msg void OnUnderlineClicked();
    afx_msg void OnColorChanged();
    afx_msg void OnTextChanged();
    DECLARE_MESSAGE_MAP()

    void UpdatePreviewFont();
    void UpdatePreviewColors();

    CGDIText* m_pCaption;
    LOGFONTW m_logFont;
    COLORREF m_crColor;
    COLORREF m_crInverse;
    CString m_strText;
    bool m_textShown = false;  // the preview shows m_strText: its changes are the user's
    CFont m_previewFont;

    COXCoolCtrl<COXEdit> m_preview;
    COXCoolCtrl<COXFontComboBox> m_font;
    COXCoolComboBox m_style;
    COXCoolComboBox m_size;
    CColorPicker m_color;
    COXCoolCtrl<CButton> m_strike;
    COXCoolCtrl<CButton> m_underline;
    CStatic m_previewGroup;
    CStatic m_fontGroup;
    CStatic m_fontLabel;
    CStatic m_styleLabel;
    CStatic m_sizeLabel;
};
