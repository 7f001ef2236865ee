/*
 * Copies the options in g_AppSettings into the controls when the dialog opens, and OnSave alone
 * copies the controls back. A combo's item index stands for the stored number: the same number for
 * the aspect and the split, one less for the task and thread counts. OnInitDialog also renews the
 * shared option texts in the current language before it fills the lists. While the dialog is open,
 * OnCombineClicked and OnSplitChanged let the newer choice between combining and splitting undo
 * the older one.
 */
#include "app/DialogGeneralSetting.h"

#include <algorithm>

#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "core/Utility.h"
#include "external/skinlib/SkinMagicApi.h"

namespace {

// The main window's folder icon (IDI_OUTPUT_FOLDER): the resource header's
// control ids would clash with this dialog's own names.
const UINT kFolderIcon = 158;

// The lower bound is applied first, then the upper: Clamp(12, 1, 8) gives 8 and Clamp(0, 1, 8)
// gives 1. The caller must pass low no greater than high.
int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// The combo's item, or `fallback` when nothing is selected.
int SelectionOr(const CComboBox& combo, int fallback)
{
    // GetCurSel gives CB_ERR, which is -1, when no item is selected. Without the test OnSave would
    // store -1 as an aspect or split, and 0 as a count.
    const int selection = combo.GetCurSel();
    return selection >= 0 ? selection : fallback;
}

}  // namespace

// IDOK and IDCANCEL have handlers of their own because the virtual OnOK and OnCancel are empty in
// this class: without these two entries the Save and Cancel buttons would not end the dialog.
BEGIN_MESSAGE_MAP(CDialogGeneralSetting, CDialog)
    ON_BN_CLICKED(IDOK, &CDialogGeneralSetting::OnSave)
    ON_BN_CLICKED(IDCANCEL, &CDialogGeneralSetting::OnCancelButton)
    ON_BN_CLICKED(IDC_BROWSE, &CDialogGeneralSetting::OnBrowseButton)
    ON_MESSAGE(WM_OUTPUT_FOLDER_CHANGED, &CDialogGeneralSetting::OnOutputFolderChanged)
    ON_BN_CLICKED(IDC_COMBINE, &CDialogGeneralSetting::OnCombineClicked)
    ON_CBN_SELCHANGE(IDC_SPLIT, &CDialogGeneralSetting::OnSplitChanged)
END_MESSAGE_MAP()

CDialogGeneralSetting::CDialogGeneralSetting(CWnd* parent)
    : CDialog(IDD, parent), m_outputFolder(COXBrowseDirEditVelm::kCaptionId)
{}

// Only ties the member objects to the template's controls. No values pass here: OnInitDialog and
// OnSave move them by hand.
void CDialogGeneralSetting::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_FOLDER_LABEL, m_folderLabel);
    DDX_Control(dx, IDC_OUTPUT_FOLDER, m_outputFolder);
    DDX_Control(dx, IDC_BROWSE, m_browseButton);
    DDX_Control(dx, IDC_MULTI_TASK_LABEL, m_multiTaskLabel);
    DDX_Control(dx, IDC_MULTI_TASK, m_multiTask);
    DDX_Control(dx, IDC_MULTI_THREAD_LABEL, m_multiThreadLabel);
    DDX_Control(dx, IDC_MULTI_THREAD, m_multiThread);
    DDX_Control(dx, IDC_ASPECT_LABEL, m_aspectLabel);
    DDX_Control(dx, IDC_ASPECT, m_aspect);
    DDX_Control(dx, IDC_COMBINE, m_combine);
    DDX_Control(dx, IDC_SPLIT_LABEL, m_splitLabel);
    DDX_Control(dx, IDC_SPLIT, m_split);
    DDX_Control(dx, IDC_SHUTDOWN, m_shutdown);
}

BOOL CDialogGeneralSetting::OnInitDialog()
{
    // Must come first: the base call runs DoDataExchange, and before that the members have no
    // window to work on.
    CDialog::OnInitDialog();
    SkinSetDialogSkin("GenDialog");

    m_outputFolder.SetPath(g_AppSettings.szOutputFolder);
    m_shutdown.SetCheck(g_AppSettings.bShutdownComputer ? BST_CHECKED : BST_UNCHECKED);

    g_strVideoAspectTexts[0] = GetLanguageSectionString(L"MainDialog", kMainKeepAspect, L"Keep Original Aspect");
    g_strVideoAspectTexts[1] = GetLanguageSectionString(L"MainDialog", kMainZoomToFullScreen, L"Zoom To Full Screen");
    m_aspect.ResetContent();
    for (const CString& text : g_strVideoAspectTexts)
        m_aspect.AddString(text);
    // The item's index is the stored value: 0 keeps the aspect, 1 zooms. A stored 5 selects item
    // 1.
    m_aspect.SetCurSel(Clamp(g_AppSettings.nVideoAspect, 0, 1));

    // Counts outside the offered lists (a hand-edited settings file, a
    // processor count above 8) show and save as the nearest offered value,
    // never as "no selection", which Save would turn into 0.
    CString number;
    m_multiTask.ResetContent();
    for (int i = AppSettings::kMinTasks; i <= AppSettings::kMaxTasks; ++i) {
        number.Format(L"%d", i);
        m_multiTask.AddString(number);
    }
    // The list starts at kMinTasks but its indexes start at 0. Taking 1 off gives the right item
    // as long as kMinTasks is 1: a stored 3 selects item 2, which reads "3". The thread list below
    // works the same way, and OnSave adds the 1 again.
    m_multiTask.SetCurSel(Clamp(g_AppSettings.nMultiTask, AppSettings::kMinTasks, AppSettings::kMaxTasks) - 1);
    m_multiThread.ResetContent();
    for (int i = AppSettings::kMinThreads; i <= AppSettings::kMaxThreads; ++i) {
        number.Format(L"%d", i);
        m_multiThread.AddString(number);
    }
    m_multiThread.SetCurSel(Clamp(g_AppSettings.nMultiThread, AppSettings::kMinThreads, AppSettings::kMaxThreads) - 1);

    m_multiTaskLabel.SetWindowText(GetLanguageSectionString(L"MainDialog", kMainMaxTasks, L"Max tasks:"));
    m_multiThreadLabel.SetWindowText(GetLanguageSectionString(L"MainDialog", kMainMaxThreads, L"Threads per task:"));
    m_aspectLabel.SetWindowText(GetLanguageSectionString(L"PROFILE CUSTOM", kProfileAspect, L"Aspect:"));

    // Only entry 0 of the shared table is translated here; entries 1 to 3 are used as they stand.
    g_strSplitOptionTexts[0] = GetLanguageSectionString(L"MainDialog", kMainInfinite, L"Infinite");
    m_split.ResetContent();
    m_split.AddString(g_strSplitOptionTexts[0]);
    const CString custom = GetLanguageSectionString(L"MainDialog", kMainCustomTime, L"Custom time");
    // Items 1 to 3 are the translated words followed by the table's own text. They must stay in
    // table order, because the item's index is what is stored in nSplitOption.
    for (int i = 1; i < 4; ++i) {
        CString item;
        item.Format(L"%s %s", (LPCWSTR)custom, (LPCWSTR)g_strSplitOptionTexts[i]);
        m_split.AddString(item);
    }
    m_split.SetCurSel(Clamp(g_AppSettings.nSplitOption, 0, 3));

    m_combine.SetCheck(g_AppSettings.bCombine ? BST_CHECKED : BST_UNCHECKED);

    // The template's own texts follow the language too, so that no label of
    // the dialog stays English in another language.
    SetWindowText(GetLanguageSectionString(L"MainDialog", kMainGeneralSettingTitle, L"General Setting"));
    m_folderLabel.SetWindowText(GetLanguageSectionString(L"MainDialog", kMainOutputFolder, L"Output Folder:"));
    m_combine.SetWindowText(
        GetLanguageSectionString(L"MainDialog", kMainCombineOutput, L"Combine all into one output file"));
    m_splitLabel.SetWindowText(GetLanguageSectionString(L"MainDialog", kMainSplitVideo, L"Split Video:"));
    m_shutdown.SetWindowText(GetLanguageSectionString(L"MainDialog", kMainShutdownWhenDone,
                                                      L"Shut down the computer when converting is complete."));
    // The button beside the folder edit looks and reads as the main window's
    // one: a folder, with the same tooltip (drawn as text, its three dots
    // showed as two).
    m_browseButton.SetIconResources(kFolderIcon);
    // The template's caption is cleared, so that no text is drawn beside the icon.
    m_browseButton.SetWindowText(L"");
    m_browseButton.SetTooltipText(
        GetLanguageSectionString(L"MainDialog", kMainSelectOutputFolder, L"Select output folder"));
    SetDlgItemText(IDOK, GetLanguageSectionString(L"MainDialog", kMainSave, L"Save"));
    SetDlgItemText(IDCANCEL, GetLanguageString(kStrCancel, L"Cancel"));
    return TRUE;
}

void CDialogGeneralSetting::OnOK() {}

void CDialogGeneralSetting::OnCancel() {}

// Changes the settings in memory and ends the dialog with IDOK, by which the caller can tell a
// save from a cancel.
void CDialogGeneralSetting::OnSave()
{
    g_AppSettings.nVideoAspect = SelectionOr(m_aspect, Clamp(g_AppSettings.nVideoAspect, 0, 1));
    // Turns the index back into a count: item 2 is stored as 3. The fallback is lowered by 1 like
    // an index, so that the addition suits both: with nothing selected, a stored 3 stays 3.
    g_AppSettings.nMultiTask =
        SelectionOr(m_multiTask, Clamp(g_AppSettings.nMultiTask, AppSettings::kMinTasks, AppSettings::kMaxTasks) - 1) +
        1;
    g_AppSettings.nMultiThread =
        SelectionOr(m_multiThread,
                    Clamp(g_AppSettings.nMultiThread, AppSettings::kMinThreads, AppSettings::kMaxThreads) - 1) +
        1;
    const CString folder = TidyFolderPath(m_outputFolder.GetPath());
    // The whole buffer is cleared first, so that no tail of a longer old path stays behind the new
    // one. The copy takes at most MAX_PATH - 1 characters and ends the text itself; the buffer
    // must hold MAX_PATH characters.
    wmemset(g_AppSettings.szOutputFolder, 0, MAX_PATH);
    ::lstrcpynW(g_AppSettings.szOutputFolder, folder, MAX_PATH);
    g_AppSettings.bShutdownComputer = m_shutdown.GetCheck() == BST_CHECKED;
    g_AppSettings.nSplitOption = SelectionOr(m_split, Clamp(g_AppSettings.nSplitOption, 0, 3));
    g_AppSettings.bCombine = m_combine.GetCheck() == BST_CHECKED;
    // The class name is needed: a plain OnOK() would reach the empty override above and leave the
    // dialog open.
    CDialog::OnOK();
}

void CDialogGeneralSetting::OnCancelButton()
{
    CDialog::OnCancel();
}

// The button beside the folder edit does what the edit's own drop button does:
// a user reaches for the visible one.
void CDialogGeneralSetting::OnBrowseButton()
{
    m_outputFolder.OnDropButton();
}

// Nothing is stored at this message: OnSave reads the folder from the control itself.
LRESULT CDialogGeneralSetting::OnOutputFolderChanged(WPARAM, LPARAM)
{
    return 0;
}

// Ticking the box puts the split back to item 0, "Infinite"; clearing it leaves the split alone.
// Setting a selection or a check from code sends no change or click notice, so the two handlers do
// not set each other off.
void CDialogGeneralSetting::OnCombineClicked()
{
    if (m_combine.GetCheck() == BST_CHECKED)
        m_split.SetCurSel(0);
}

// The other half of the rule: choosing one of the items 1 to 3 clears the box. Going back to item
// 0 does not tick it again.
void CDialogGeneralSetting::OnSplitChanged()
{
    if (m_split.GetCurSel() != 0)
        m_combine.SetCheck(BST_UNCHECKED);
}
