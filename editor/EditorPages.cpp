/*
 * Runs three child pages that show values and pass the user's actions on by message. Messages sent
 * to the pages fill the time fields and the aspect label; Reset, the arrows, the add and delete
 * buttons and the sliders go to the parent through SendMessage, so the parent has finished its
 * work when the handler continues. Whether a page is on is held only in its check box, and the
 * Set...Enabled methods change the box and the dependent controls together. They need the page's
 * window to exist, because they work on live controls.
 */
#include "editor/EditorPages.h"

#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/TimeFormat.h"
#include "editor/EditorMessages.h"
#include "editor/EditorResource.h"
#include "external/skinlib/SkinMagicApi.h"

namespace {

const wchar_t kSection[] = L"Movie Editor";

CString EditorText(int key, const wchar_t* defaultText)
{
    return GetLanguageSectionString(kSection, key, defaultText);
}

// Moves a control to x (and y, when given) in its dialog's client
// coordinates, keeping the rest of its template rectangle, and shows it.
void PlaceControl(CWnd& control, int x, int y = -1, int width = -1, int height = -1)
{
    if (control.m_hWnd == nullptr)
        return;
    CRect rc;
    // GetWindowRect answers in screen coordinates, while SetWindowPos takes a child's position in
    // its parent's client coordinates, hence the conversion.
    control.GetWindowRect(&rc);
    control.GetParent()->ScreenToClient(&rc);
    // A negative y, width or height means "keep", and 0 is a real value. PlaceControl(m_aspect,
    // 30) changes only x, while PlaceControl(m_enable, 10, 10, 150, 24) replaces the whole
    // rectangle.
    control.SetWindowPos(nullptr, x, y >= 0 ? y : rc.top, width >= 0 ? width : rc.Width(),
                         height >= 0 ? height : rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Gives 0 for a box that has no window yet, and also for the indeterminate state, so callers see
// plain on or off.
int CheckState(CButton& box)
{
    return box.m_hWnd != nullptr && box.SendMessage(BM_GETCHECK) == BST_CHECKED ? 1 : 0;
}

void SetCheckState(CButton& box, int on)
{
    // BM_SETCHECK raises no BN_CLICKED, so setting the box from code does not run the click
    // handlers again.
    if (box.m_hWnd != nullptr)
        box.SendMessage(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace

// ---------------------------------------------------------------- trim page

BEGIN_MESSAGE_MAP(CDialogStartEndTimeSetting, CDialog)
    ON_MESSAGE(WM_SET_START_TIME, &CDialogStartEndTimeSetting::OnSetStartTime)
    ON_MESSAGE(WM_SET_END_TIME, &CDialogStartEndTimeSetting::OnSetEndTime)
    ON_MESSAGE(WM_SELECTED_LENGTH, &CDialogStartEndTimeSetting::OnSelectedLength)
    ON_BN_CLICKED(IDC_TRIM_RESET, &CDialogStartEndTimeSetting::OnReset)
    ON_BN_CLICKED(IDC_TRIM_ENABLE, &CDialogStartEndTimeSetting::OnEnableClicked)
END_MESSAGE_MAP()

CDialogStartEndTimeSetting::CDialogStartEndTimeSetting(CWnd* parent) : CDialog(IDD, parent) {}

void CDialogStartEndTimeSetting::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TRIM_START, m_start);
    DDX_Control(dx, IDC_TRIM_END, m_end);
    DDX_Control(dx, IDC_TRIM_LENGTH, m_length);
    DDX_Control(dx, IDC_TRIM_START_LABEL, m_startLabel);
    DDX_Control(dx, IDC_TRIM_END_LABEL, m_endLabel);
    DDX_Control(dx, IDC_TRIM_LENGTH_LABEL, m_lengthLabel);
    DDX_Control(dx, IDC_TRIM_ENABLE, m_enable);
    DDX_Control(dx, IDC_TRIM_RESET, m_reset);
}

BOOL CDialogStartEndTimeSetting::OnInitDialog()
{
    // The base call runs data exchange, which attaches the controls; the layout and text steps
    // below need them attached.
    CDialog::OnInitDialog();
    LayoutControls();
    InitTexts();
    Log(0, L"Dialog Start end time init Complete!\n");
    return TRUE;
}

void CDialogStartEndTimeSetting::LayoutControls()
{
    // The mask has to be in place before ShowSeconds fills a field. With 0 as the prompt
    // character, an unfilled position shows as 0, so an empty field looks like a zero time.
    for (COXMaskedEdit* field : {&m_start, &m_end, &m_length}) {
        field->BuildMaskElements(L"##:##:##");
        field->ChangePromptChar(L'0');
    }
    PlaceControl(m_enable, 10, 10, 150, 24);
    // The casts give the braced list a single element type; with the controls' own mixed pointer
    // types the loop could not deduce one.
    for (CWnd* label :
         {static_cast<CWnd*>(&m_startLabel), static_cast<CWnd*>(&m_endLabel), static_cast<CWnd*>(&m_lengthLabel)})
        PlaceControl(*label, 30);
    for (CWnd* control : {static_cast<CWnd*>(&m_start), static_cast<CWnd*>(&m_end), static_cast<CWnd*>(&m_length),
                          static_cast<CWnd*>(&m_reset)})
        PlaceControl(*control, 50);
}

void CDialogStartEndTimeSetting::InitTexts()
{
    m_enable.SetWindowText(EditorText(10019, L"Enable Trim"));
    m_startLabel.SetWindowText(EditorText(10000, L"Start Time:"));
    m_endLabel.SetWindowText(EditorText(10001, L"End Time:"));
    m_lengthLabel.SetWindowText(EditorText(10002, L"Selected Length:"));
    m_reset.SetWindowText(EditorText(10003, L"Reset"));
}

// The three labels are left out on purpose of the list below: they stay enabled whether trimming
// is on or off.
void CDialogStartEndTimeSetting::SetTrimEnabled(int on)
{
    SetCheckState(m_enable, on);
    for (CWnd* control : {static_cast<CWnd*>(&m_start), static_cast<CWnd*>(&m_end), static_cast<CWnd*>(&m_length),
                          static_cast<CWnd*>(&m_reset)})
        control->EnableWindow(on ? TRUE : FALSE);
}

int CDialogStartEndTimeSetting::IsTrimEnabled()
{
    return CheckState(m_enable);
}

// The text from FormatTimeCode has to fit the ##:##:## mask, as it is laid into the field's input
// positions from position 0.
void CDialogStartEndTimeSetting::ShowSeconds(COXMaskedEdit& field, WPARAM seconds)
{
    const CString text = FormatTimeCode(static_cast<int>(seconds));
    field.FillInputPositions(text, 0, TRUE);
}

LRESULT CDialogStartEndTimeSetting::OnSetStartTime(WPARAM wParam, LPARAM)
{
    ShowSeconds(m_start, wParam);
    return 0;
}

LRESULT CDialogStartEndTimeSetting::OnSetEndTime(WPARAM wParam, LPARAM)
{
    ShowSeconds(m_end, wParam);
    return 0;
}

LRESULT CDialogStartEndTimeSetting::OnSelectedLength(WPARAM wParam, LPARAM)
{
    ShowSeconds(m_length, wParam);
    // Any change of the marks switches trimming on.
    SetCheckState(m_enable, 1);
    // Runs the shared path so that the fields and Reset become usable along with the box. A length
    // of 0 does this as well, which is why OnReset has to switch trimming off afterwards.
    SetTrimEnabled(IsTrimEnabled());
    return 0;
}

void CDialogStartEndTimeSetting::OnReset()
{
    CWnd* editor = GetParent();
    // This must come before the box is cleared. SendMessage returns when the parent's handler is
    // done, so a length message sent back to this page during the call ticks the box first and the
    // lines below then untick it. In the opposite order such an answer would leave trimming on
    // after a reset.
    if (editor != nullptr)
        editor->SendMessage(WM_SELECTED_LENGTH, 0, 0);
    SetCheckState(m_enable, 0);
    SetTrimEnabled(IsTrimEnabled());
}

void CDialogStartEndTimeSetting::OnEnableClicked()
{
    // Reads the state the click has left in the box and brings the other controls into line with
    // it.
    SetTrimEnabled(IsTrimEnabled());
}

// ---------------------------------------------------------------- crop page

const CDialogCropSetting::Arrow CDialogCropSetting::kArrows[8] = {
    {IDC_CROP_TOP_OUT, IDI_CROP_UP, 10010, L"Move the top crop line up", 4},
    {IDC_CROP_TOP_IN, IDI_CROP_DOWN, 10011, L"Move the top crop line down", 5},
    {IDC_CROP_BOTTOM_IN, IDI_CROP_UP, 10012, L"Move the bottom crop line up", 6},
    {IDC_CROP_BOTTOM_OUT, IDI_CROP_DOWN, 10013, L"Move the bottom crop line down", 7},
    {IDC_CROP_LEFT_OUT, IDI_CROP_LEFT, 10014, L"Move the left crop line left", 0},
    {IDC_CROP_LEFT_IN, IDI_CROP_RIGHT, 10015, L"Move the left crop line right", 1},
    {IDC_CROP_RIGHT_IN, IDI_CROP_LEFT, 10016, L"Move the right crop line left", 2},
    {IDC_CROP_RIGHT_OUT, IDI_CROP_RIGHT, 10017, L"Move the right crop line right", 3},
};

// The buttons have no entries here: OnCommand resolves their clicks through kArrows, so a new
// arrow needs a table row and not a map line.
BEGIN_MESSAGE_MAP(CDialogCropSetting, CDialog)
    ON_MESSAGE(WM_CROP_ASPECT, &CDialogCropSetting::OnCropAspect)
END_MESSAGE_MAP()

CDialogCropSetting::CDialogCropSetting(CWnd* parent) : CDialog(IDD, parent) {}

void CDialogCropSetting::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CROP_ENABLE, m_enable);
    DDX_Control(dx, IDC_CROP_RESET, m_reset);
    // Button i belongs to row i of kArrows, here and in InitButtons. The row number is not the
    // nudge code: row 0 carries nudge 4.
    for (int i = 0; i < 8; ++i)
        DDX_Control(dx, kArrows[i].id, m_arrows[i]);
    DDX_Control(dx, IDC_CROP_ASPECT, m_aspect);
}

BOOL CDialogCropSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    InitButtons();
    InitTexts();
    Log(0, L"Dialog Crop Setting init Complete!\n");
    return TRUE;
}

void CDialogCropSetting::InitButtons()
{
    for (int i = 0; i < 8; ++i) {
        m_arrows[i].SetIconResources(kArrows[i].icon);
        m_arrows[i].SetTooltipText(EditorText(kArrows[i].tooltipKey, kArrows[i].tooltip));
        m_arrows[i].SetTransparentBackground(FALSE);
        SkinWindow(m_arrows[i].m_hWnd);
    }
    PlaceControl(m_enable, 10, 10, 150, 24);
    // Only x changes; the row and size come from the dialog template.
    PlaceControl(m_aspect, 30);
}

void CDialogCropSetting::InitTexts()
{
    m_enable.SetWindowText(EditorText(10020, L"Enable Crop"));
    // Shares key 10003 with the trim page, so both Reset buttons carry the same text.
    m_reset.SetWindowText(EditorText(10003, L"Reset"));
}

void CDialogCropSetting::SetCropEnabled(int on)
{
    SetCheckState(m_enable, on);
    for (CButtonST& arrow : m_arrows)
        arrow.EnableWindow(on ? TRUE : FALSE);
    m_reset.EnableWindow(on ? TRUE : FALSE);
}

int CDialogCropSetting::IsCropEnabled()
{
    return CheckState(m_enable);
}

// Splits wParam into the control id (low word) and the notification code (high word), then turns a
// click into a nudge code for the parent. TRUE marks the command as handled and keeps it from the
// base class.
BOOL CDialogCropSetting::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id == IDC_CROP_ENABLE) {
            SetCropEnabled(IsCropEnabled());
            return TRUE;
        }
        // -1 stands for "not one of ours". Reset starts with 8 and matches no arrow row, so the
        // loop leaves it alone.
        int nudge = id == IDC_CROP_RESET ? 8 : -1;
        for (const Arrow& arrow : kArrows) {
            if (arrow.id == id)
                nudge = arrow.nudge;
        }
        // The test has to admit 0, which is a real code: IDC_CROP_LEFT_OUT sends nudge 0.
        if (nudge >= 0) {
            CWnd* editor = GetParent();
            if (editor != nullptr)
                editor->SendMessage(WM_CROP_NUDGE, static_cast<WPARAM>(nudge), 0);
            return TRUE;
        }
    }
    // IDOK and IDCANCEL pass through here to the empty OnOK and OnCancel overrides, so Enter or
    // Esc does not close the page inside its parent.
    return CDialog::OnCommand(wParam, lParam);
}

// The division is done in double because integers would drop the fraction: 1920 by 1080 gives
// 1.777..., not 1. A zero height shows a ratio of 0 instead of dividing by it.
LRESULT CDialogCropSetting::OnCropAspect(WPARAM wParam, LPARAM lParam)
{
    CString text;
    // A crop of no height has no ratio to show.
    const double ratio = lParam != 0 ? static_cast<double>(wParam) / static_cast<double>(lParam) : 0.0;
    // Format takes variable arguments, so the CString results are cast to the plain pointers that
    // %s expects.
    text.Format(L"%s %s", static_cast<LPCWSTR>(EditorText(10018, L"Aspect ratio after cropping:")),
                static_cast<LPCWSTR>(FormatDecimal(ratio, 2)));
    m_aspect.SetWindowText(text);
    return 0;
}

// ---------------------------------------------------------------- watermark page

BEGIN_MESSAGE_MAP(CDialogWatermarkSetting, CDialog)
    ON_BN_CLICKED(IDC_WM_ENABLE, &CDialogWatermarkSetting::OnEnableClicked)
    ON_BN_CLICKED(IDC_WM_ADD_TEXT, &CDialogWatermarkSetting::OnAddText)
    ON_BN_CLICKED(IDC_WM_DEL_TEXT, &CDialogWatermarkSetting::OnDelText)
    ON_BN_CLICKED(IDC_WM_ADD_IMAGE, &CDialogWatermarkSetting::OnAddImage)
    ON_BN_CLICKED(IDC_WM_DEL_IMAGE, &CDialogWatermarkSetting::OnDelImage)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CDialogWatermarkSetting::CDialogWatermarkSetting(CWnd* parent) : CDialog(IDD, parent) {}

void CDialogWatermarkSetting::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_WM_ENABLE, m_enable);
    DDX_Control(dx, IDC_WM_ADD_TEXT, m_addText);
    DDX_Control(dx, IDC_WM_DEL_TEXT, m_delText);
    DDX_Control(dx, IDC_WM_ADD_IMAGE, m_addImage);
    DDX_Control(dx, IDC_WM_DEL_IMAGE, m_delImage);
    DDX_Control(dx, IDC_WM_ALPHA_LABEL, m_alphaLabel);
    DDX_Control(dx, IDC_WM_ALPHA, m_alpha);
    DDX_Control(dx, IDC_WM_SIZE_LABEL, m_sizeLabel);
    DDX_Control(dx, IDC_WM_SIZE, m_size);
    DDX_Control(dx, IDC_WM_HINT, m_hint);
}

BOOL CDialogWatermarkSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Slider positions are sent to the parent unscaled, so these ranges also fix the values it
    // receives: 0 to 100 for both.
    m_alpha.SetRange(0, 100);
    m_size.SetRange(0, 100);
    PlaceControl(m_enable, 10, 10, 180, 24);
    for (CWnd* control : {static_cast<CWnd*>(&m_addText), static_cast<CWnd*>(&m_addImage), static_cast<CWnd*>(&m_alpha),
                          static_cast<CWnd*>(&m_size)})
        PlaceControl(*control, 30);
    // The delete buttons keep their template row and move to x 100, while the add buttons start at
    // x 30.
    PlaceControl(m_delText, 100);
    PlaceControl(m_delImage, 100);
    PlaceControl(m_alphaLabel, 10);
    PlaceControl(m_sizeLabel, 10);
    PlaceControl(m_hint, 10);
    m_enable.SetWindowText(EditorText(10029, L"Enable Watermark"));
    m_addText.SetWindowText(EditorText(10030, L"Add Text"));
    m_delText.SetWindowText(EditorText(10031, L"Delete Text"));
    m_addImage.SetWindowText(EditorText(10032, L"Add Image"));
    m_delImage.SetWindowText(EditorText(10033, L"Delete Image"));
    m_alphaLabel.SetWindowText(EditorText(10034, L"Image transparency:"));
    m_sizeLabel.SetWindowText(EditorText(10035, L"Image Size:"));
    m_hint.SetWindowText(EditorText(10036, L"Double-click a caption in the picture to edit its text, font and color."));
    return TRUE;
}

void CDialogWatermarkSetting::SetWatermarkEnabled(BOOL on)
{
    SetCheckState(m_enable, on);
    // The two slider labels and the hint are not listed and keep their state when the watermark is
    // switched off.
    for (CWnd* control :
         {static_cast<CWnd*>(&m_addText), static_cast<CWnd*>(&m_delText), static_cast<CWnd*>(&m_addImage),
          static_cast<CWnd*>(&m_delImage), static_cast<CWnd*>(&m_alpha), static_cast<CWnd*>(&m_size)})
        control->EnableWindow(on ? TRUE : FALSE);
}

BOOL CDialogWatermarkSetting::IsWatermarkEnabled()
{
    return CheckState(m_enable);
}

// Setting a position from code sends no WM_HSCROLL, so these values are not echoed to the parent.
// The first number is the one OnHScroll later sends as WM_IMAGE_TRANSPARENCY, with no inversion in
// either direction.
void CDialogWatermarkSetting::SetSliderPositions(int opacity, int size)
{
    m_alpha.SetPos(opacity);
    m_size.SetPos(size);
}

void CDialogWatermarkSetting::OnEnableClicked()
{
    SetWatermarkEnabled(IsWatermarkEnabled());
}

// Like the three handlers below, this only forwards the request with both parameters 0; the page
// keeps no count of captions or images.
void CDialogWatermarkSetting::OnAddText()
{
    GetParent()->SendMessage(WM_ADD_TEXT);
}

void CDialogWatermarkSetting::OnDelText()
{
    GetParent()->SendMessage(WM_DEL_TEXT);
}

void CDialogWatermarkSetting::OnAddImage()
{
    GetParent()->SendMessage(WM_ADD_IMAGE);
}

void CDialogWatermarkSetting::OnDelImage()
{
    GetParent()->SendMessage(WM_DEL_IMAGE);
}

// Both sliders report here, and the bar's window handle tells them apart. Positions are read from
// the slider itself, because the position argument is filled in only for thumb codes.
void CDialogWatermarkSetting::OnHScroll(UINT code, UINT, CScrollBar* bar)
{
    const HWND slider = bar != nullptr ? bar->GetSafeHwnd() : nullptr;
    // Transparency goes out on every scroll notification, so it follows the drag. Size waits for
    // SB_ENDSCROLL, so one drag sends a single WM_IMAGE_SIZE with the final position.
    if (slider == m_alpha.m_hWnd)
        GetParent()->SendMessage(WM_IMAGE_TRANSPARENCY, static_cast<WPARAM>(m_alpha.GetPos()));
    else if (slider == m_size.m_hWnd && code == SB_ENDSCROLL)
        GetParent()->SendMessage(WM_IMAGE_SIZE, static_cast<WPARAM>(m_size.GetPos()));
}
