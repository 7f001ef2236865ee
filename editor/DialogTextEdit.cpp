/*
 * Edits one caption through a working copy: the constructor copies the caption's font, colour and
 * text, and the preview is drawn from that copy. Each font control's handler changes one part of
 * m_logFont and calls UpdatePreviewFont; the colour handler recomputes the inverse and calls
 * UpdatePreviewColors. OnInitDialog has to fill the size and style lists before it can select the
 * caption's current values in them. OnOK hands the copy back, while cancelling drops it.
 */
#include "editor/DialogTextEdit.h"

#include "core/LanguageFile.h"
#include "editor/EditorResource.h"
#include "external/skinlib/SkinMagicApi.h"

#include <cstdlib>

CString g_strFontStyleNames[4] = {L"Regular", L"Italic", L"Bold", L"Bold Italic"};

namespace {

const wchar_t kSection[] = L"Text Editor";
const int kSmallestSize = 8;
const int kLargestSize = 42;

}  // namespace

BEGIN_MESSAGE_MAP(CDialogTextEdit, CDialog)
    ON_CBN_SELCHANGE(IDC_TE_FONT, &CDialogTextEdit::OnFontChanged)
    ON_CBN_SELCHANGE(IDC_TE_STYLE, &CDialogTextEdit::OnStyleChanged)
    ON_CBN_SELCHANGE(IDC_TE_SIZE, &CDialogTextEdit::OnSizeChanged)
    ON_BN_CLICKED(IDC_TE_STRIKE, &CDialogTextEdit::OnStrikeClicked)
    ON_BN_CLICKED(IDC_TE_UNDERLINE, &CDialogTextEdit::OnUnderlineClicked)
    ON_BN_CLICKED(IDC_TE_COLOR, &CDialogTextEdit::OnColorChanged)
    ON_EN_CHANGE(IDC_TE_PREVIEW, &CDialogTextEdit::OnTextChanged)
END_MESSAGE_MAP()

CDialogTextEdit::CDialogTextEdit(CGDIText* caption, CWnd* parent)
    : CDialog(IDD, parent), m_pCaption(caption), m_logFont(), m_crColor(0), m_crInverse(0xFFFFFF)
{
    if (caption != nullptr) {
        m_logFont = caption->m_logFont;
        m_crColor = caption->m_crColor & 0xFFFFFF;
        m_strText = caption->m_strText;
    }
    // The inverse is the preview's background, so the text stands out: 0x0000FF gives 0xFFFF00.
    // The mask keeps the top byte of the COLORREF zero, which the complement would otherwise set
    // to 0xFF.
    m_crInverse = ~m_crColor & 0xFFFFFF;
}

CDialogTextEdit::~CDialogTextEdit() = default;

// Bold means a weight of exactly FW_BOLD (700): 700 with italic gives 3, while 600 without italic
// gives 0.
int CDialogTextEdit::StyleIndex(LONG weight, BYTE italic)
{
    if (weight == FW_BOLD)
        return italic ? 3 : 2;
    return italic ? 1 : 0;
}

// An index outside 0..3 leaves the font alone, which covers the -1 that GetCurSel returns when
// nothing is selected.
void CDialogTextEdit::ApplyStyle(int index, LOGFONTW& font)
{
    if (index < 0 || index > 3)
        return;
    font.lfWeight = index >= 2 ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (index == 1 || index == 3) ? TRUE : FALSE;
}

void CDialogTextEdit::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TE_PREVIEW, m_preview);
    DDX_Control(dx, IDC_TE_FONT, m_font);
    DDX_Control(dx, IDC_TE_STYLE, m_style);
    DDX_Control(dx, IDC_TE_SIZE, m_size);
    DDX_Control(dx, IDC_TE_COLOR, m_color);
    DDX_Control(dx, IDC_TE_STRIKE, m_strike);
    DDX_Control(dx, IDC_TE_UNDERLINE, m_underline);
    DDX_Control(dx, IDC_TE_PREVIEW_GROUP, m_previewGroup);
    DDX_Control(dx, IDC_TE_FONT_GROUP, m_fontGroup);
    DDX_Control(dx, IDC_TE_FONT_LABEL, m_fontLabel);
    DDX_Control(dx, IDC_TE_STYLE_LABEL, m_styleLabel);
    DDX_Control(dx, IDC_TE_SIZE_LABEL, m_sizeLabel);
}

BOOL CDialogTextEdit::OnInitDialog()
{
    m_font.SetMRUPersistent(TRUE);
    CDialog::OnInitDialog();

    m_font.SelectFontByFace(&m_logFont);

    for (int size = kSmallestSize; size <= kLargestSize; ++size) {
        CString text;
        text.Format(L"%d", size);
        const int index = m_size.AddString(text);
        // The number travels as item data, so neither the selection below nor OnSizeChanged
        // depends on the order in which the combo keeps its entries.
        m_size.SetItemData(index, static_cast<DWORD_PTR>(size));
    }
    // lfHeight can be negative, so its magnitude is matched: -24 selects 24. A height outside
    // 8..42, such as 60, leaves nothing selected and stays in m_logFont until a size is picked.
    const int height = std::abs(static_cast<int>(m_logFont.lfHeight));
    m_size.SetCurSel(-1);
    for (int i = 0; i < m_size.GetCount(); ++i) {
        if (static_cast<int>(m_size.GetItemData(i)) == height)
            m_size.SetCurSel(i);
    }

    const wchar_t* defaults[4] = {L"Regular", L"Italic", L"Bold", L"Bold Italic"};
    for (int i = 0; i < 4; ++i) {
        // The four language keys must be consecutive and in this order, and the combo must not
        // sort, because the list position serves directly as the style index in StyleIndex and
        // ApplyStyle.
        g_strFontStyleNames[i] = GetLanguageSectionString(kSection, kTextRegular + i, defaults[i]);
        m_style.AddString(g_strFontStyleNames[i]);
    }
    m_style.SetCurSel(StyleIndex(m_logFont.lfWeight, m_logFont.lfItalic));

    m_underline.SetCheck(m_logFont.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
    m_strike.SetCheck(m_logFont.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);

    m_preview.SetWindowText(m_strText);
    // Until this is set OnTextChanged ignores the edit; otherwise the emptying during data
    // exchange would wipe m_strText before the line above could show it.
    m_textShown = true;
    UpdatePreviewFont();
    UpdatePreviewColors();
    m_color.SetColor(m_crColor);

    SkinDialogWindow(m_hWnd, "Dialog");
    SkinWindow(m_preview.m_hWnd);
    SkinWindow(m_color.m_hWnd);

    SetWindowText(GetLanguageValue(kSection, L"Caption", L"Text Editor"));
    m_previewGroup.SetWindowText(GetLanguageSectionString(kSection, kTextPreview, L"Preview:"));
    // A group box takes "&" as a mnemonic mark: the text's own ampersands are doubled.
    CString fontGroup = GetLanguageSectionString(kSection, kTextFontAndEffect, L"Font and effects:");
    fontGroup.Replace(L"&", L"&&");
    m_fontGroup.SetWindowText(fontGroup);
    m_fontLabel.SetWindowText(GetLanguageSectionString(kSection, kTextFont, L"Font:"));
    m_styleLabel.SetWindowText(GetLanguageSectionString(kSection, kTextStyle, L"Style:"));
    m_sizeLabel.SetWindowText(GetLanguageSectionString(kSection, kTextSize, L"Size:"));
    m_strike.SetWindowText(GetLanguageSectionString(kSection, kTextStrike, L"Strikeout"));
    m_underline.SetWindowText(GetLanguageSectionString(kSection, kTextUnderline, L"Underline"));
    SetDlgItemText(IDOK, GetLanguageString(kStrOk, L"OK"));
    SetDlgItemText(IDCANCEL, GetLanguageString(kStrCancel, L"Cancel"));
    return TRUE;
}

void CDialogTextEdit::UpdatePreviewFont()
{
    // A CFont owns one handle, so the old font must go before CreateFontIndirect can attach a new
    // one.
    m_previewFont.DeleteObject();
    if (m_previewFont.CreateFontIndirect(&m_logFont))
        m_preview.SetFont(&m_previewFont, TRUE);
}

void CDialogTextEdit::UpdatePreviewColors()
{
    m_preview.ChangeTextColor(m_crColor, FALSE);
    m_preview.ChangeBackColor(m_crInverse, TRUE);
}

void CDialogTextEdit::OnFontChanged()
{
    const int index = m_font.GetCurSel();
    if (index < 0)
        return;
    CString face;
    m_font.GetLBText(index, face);
    // Cuts a longer face name to 31 characters plus the terminator, as lfFaceName holds
    // LF_FACESIZE (32).
    lstrcpynW(m_logFont.lfFaceName, face, LF_FACESIZE);
    UpdatePreviewFont();
}

void CDialogTextEdit::OnStyleChanged()
{
    ApplyStyle(m_style.GetCurSel(), m_logFont);
    UpdatePreviewFont();
}

void CDialogTextEdit::OnSizeChanged()
{
    const int index = m_size.GetCurSel();
    if (index < 0)
        return;
    m_logFont.lfHeight = static_cast<LONG>(m_size.GetItemData(index));
    UpdatePreviewFont();
}

void CDialogTextEdit::OnStrikeClicked()
{
    m_logFont.lfStrikeOut = m_strike.GetCheck() == BST_CHECKED ? TRUE : FALSE;
    UpdatePreviewFont();
}

void CDialogTextEdit::OnUnderlineClicked()
{
    m_logFont.lfUnderline = m_underline.GetCheck() == BST_CHECKED ? TRUE : FALSE;
    UpdatePreviewFont();
}

void CDialogTextEdit::OnColorChanged()
{
    m_crColor = m_color.GetColor();
    m_crInverse = ~m_crColor & 0xFFFFFF;
    UpdatePreviewColors();
}

void CDialogTextEdit::OnTextChanged()
{
    // The edit empties itself once as data exchange takes it over, before
    // it shows the caption's text: that is no change of the user's.
    if (!m_textShown)
        return;
    m_preview.GetWindowText(m_strText);
}

// The handlers update the members on each change, so no data exchange is needed here. Without a
// caption the dialog still closes with IDOK and writes nothing.
void CDialogTextEdit::OnOK()
{
    if (m_pCaption != nullptr) {
        m_pCaption->SetColor(m_crColor);
        m_pCaption->SetLogFont(m_logFont);
        m_pCaption->SetText(m_strText);
    }
    EndDialog(IDOK);
}
