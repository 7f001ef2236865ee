#include "dvd/burn/DialogDVDInfo.h"

#include "common/LoadingDlg.h"
#include "common/ProgressDlg.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/SkinBox.h"
#include "dvd/burn/FoxBurner.h"

namespace {

const wchar_t kSection[] = L"DVD Driver Info";
const int kSupportBoxes[] = {CDialogDVDInfo::IDC_DVDR,      CDialogDVDInfo::IDC_DVDRW,
                             CDialogDVDInfo::IDC_DVDRDL,    CDialogDVDInfo::IDC_DVDPLUSR,
                             CDialogDVDInfo::IDC_DVDPLUSRW, CDialogDVDInfo::IDC_DVDPLUSRDL};

}  // namespace

BEGIN_MESSAGE_MAP(CDialogDVDInfo, CDialog)
    ON_BN_CLICKED(IDOK, &CDialogDVDInfo::OnOKButton)
    ON_BN_CLICKED(CDialogDVDInfo::IDC_ERASE, &CDialogDVDInfo::OnEraseDisc)
    ON_MESSAGE(WM_BURNER_STATUS, &CDialogDVDInfo::OnBurnerStatus)
    ON_MESSAGE(CDialogDVDInfo::kRefreshDiscInfo, &CDialogDVDInfo::OnRefreshDiscInfo)
END_MESSAGE_MAP()

CDialogDVDInfo::CDialogDVDInfo(int engineIndex, int writerIndex, CWnd* parent)
    : CDialog(IDD, parent), m_nEngineIndex(engineIndex), m_nWriterIndex(writerIndex)
{}

BOOL CDialogDVDInfo::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int id : kSupportBoxes)
        GetDlgItem(id)->EnableWindow(FALSE);
    GetDlgItem(IDC_ERASE)->EnableWindow(FALSE);
    SetWindowText(GetLanguageValue(L"DVD Driver Info", L"Caption", L"DVD Drive Info"));
    SetDlgItemText(IDOK, GetLanguageString(kStrOk, L"OK"));
    struct Text {
        int id;
        int key;
        const wchar_t* text;
    };
    static const Text texts[] = {
        {IDC_ERASE, kInfoErase, L"Erase Disc"},          {IDC_GROUP_DEVICE, kInfoDeviceGroup, L"Device Info"},
        {IDC_GROUP_DISC, kInfoDiscGroup, L"Disc Info"},  {IDC_LABEL_TYPE, kInfoType, L"Type"},
        {IDC_LABEL_DISC_TYPE, kInfoType, L"Type"},       {IDC_LABEL_READ, kInfoMaxRead, L"Max. read"},
        {IDC_LABEL_WRITE, kInfoMaxWrite, L"Max. write"}, {IDC_LABEL_SUPPORT, kInfoSupport, L"Supported discs:"},
        {IDC_LABEL_FREE, kInfoFreeSize, L"Free"},        {IDC_LABEL_USED, kInfoUsedSize, L"Used"},
    };
    for (const Text& t : texts)
        SetDlgItemText(t.id, GetLanguageSectionString(kSection, t.key, t.text));
    CenterWindow();
    PostMessage(kRefreshDiscInfo, 0, 0);
    return TRUE;
}

// Enter is not OK while an erase runs; the OK button itself ends the dialog.
void CDialogDVDInfo::OnOK() {}

void CDialogDVDInfo::OnOKButton()
{
    OnCancel();
}

void CDialogDVDInfo::OnCancel()
{
    if (!m_bErasing)
        CDialog::OnCancel();
}

BOOL CDialogDVDInfo::DestroyWindow()
{
    g_FoxBurner.ReleaseOwner(this);
    return CDialog::DestroyWindow();
}

BOOL CDialogDVDInfo::ReadInfo(struDeviceDiscInfo& info)
{
    CLoadingDlg* loading = new CLoadingDlg(nullptr);
    loading->Show(GetLanguageString(kStrRefreshingDisc, L"Reading the disc..."));
    Log(0, L"DVD Device Info Dialog Begin to Get Device info burn core:%d, writer:%d\n", m_nEngineIndex,
        m_nWriterIndex);
    BOOL ok = FALSE;
    if (m_nEngineIndex != 0) {
        SkinMessageBox(GetLanguageString(kStrNoDvdWriter, L"No DVD writer was found, so no DVD can be burned."),
                       MB_OK | MB_ICONINFORMATION);
        Log(0, L"DVD Device Info Dialog Get Device info failed\n");
    } else {
        ok = g_FoxBurner.GetDeviceDiscInfo(&info) ? TRUE : FALSE;
        if (ok)
            LogDeviceDiscInfo(info);
        else
            Log(0, L"DVD Device Info Dialog Get Device info failed\n");
    }
    loading->Close();
    delete loading;
    return ok;
}

LRESULT CDialogDVDInfo::OnRefreshDiscInfo(WPARAM, LPARAM)
{
    if (m_bErasing)
        return 0;
    g_FoxBurner.SetOwner(this);
    struDeviceDiscInfo info;
    if (!ReadInfo(info))
        return 0;
    SetDlgItemText(IDC_DRIVE, info.typeName);
    SetDlgItemText(IDC_READ_SPEED, info.ReadSpeed);
    SetDlgItemText(IDC_WRITE_SPEED, info.WriteSpeed.IsEmpty() ? CString(L"N/A") : info.WriteSpeed.GetHead());
    const int flags[] = {info.SupportDVDR,     info.SupportDVDRW,     info.SupportDVDRDL,
                         info.SupportDVDPlusR, info.SupportDVDPlusRW, info.SupportDVDPlusRDL};
    for (int i = 0; i < 6; ++i)
        CheckDlgButton(kSupportBoxes[i], flags[i] ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_DISC_TYPE, info.type);
    SetDlgItemText(IDC_FREE_SIZE, info.totleSpace);
    SetDlgItemText(IDC_USED_SIZE, info.usedSpace);
    if (info.CanErase && !info.isEmpty && info.DiscIsInserted)
        GetDlgItem(IDC_ERASE)->EnableWindow(TRUE);
    return 0;
}

LRESULT CDialogDVDInfo::OnBurnerStatus(WPARAM, LPARAM lParam)
{
    // The text is the burner's to keep: it is read through its lock.
    if (g_pProgressDlg != nullptr && g_pProgressDlg->IsOpen())
        g_pProgressDlg->SetProgress(static_cast<int>(lParam), g_FoxBurner.GetStatusText());
    return 0;
}

void CDialogDVDInfo::OnEraseDisc()
{
    // The erase dispatches messages while it waits: a second click meanwhile does nothing.
    if (m_bErasing)
        return;
    ResetProgressShowState();
    struDeviceDiscInfo info;
    BOOL ok = ReadInfo(info);
    if (!ok || !info.CanSupport || !info.CanErase || !info.DiscIsInserted || info.isEmpty) {
        SkinMessageBox(GetLanguageString(kStrDiscCannotBeErased, L"The disc in the drive cannot be erased."),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Erasing cannot be undone: the disc's data go only once the user agrees.
    CString question;
    question.Format(
        L"%s\n%s",
        (const wchar_t*)GetLanguageString(kStrRewritableDiscNotBlank,
                                          L"The disc in the drive is rewritable, but it is not blank."),
        (const wchar_t*)GetLanguageString(kStrEraseDataLostQuestion,
                                          L"Erasing the disc deletes all data on it. Do you want to erase it now?"));
    if (SkinMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_bErasing = true;
    GetDlgItem(IDC_ERASE)->EnableWindow(FALSE);
    OpenProgressWindow(GetLanguageString(kStrErasingDisc, L"Erasing the disc..."), CProgressDlg::MODE_ERASING, this);
    int erased = 0;
    if (m_nEngineIndex == 0) {
        g_FoxBurner.SetOwner(this);
        erased = g_FoxBurner.EraseDisc();
    }
    CloseProgressWindow();
    m_bErasing = false;
    if (erased) {
        SkinMessageBox(GetLanguageString(kStrEraseAccomplished, L"The disc was erased."), MB_OK | MB_ICONINFORMATION);
        // The blank disc has room again: its sizes are read afresh, as after a burn.
        OnRefreshDiscInfo(0, 0);
        SetDlgItemText(IDC_USED_SIZE, L"0");
        GetDlgItem(IDC_ERASE)->EnableWindow(FALSE);
    } else {
        // A failed erase is said as such; the disc may still hold its data.
        Log(1, L"DVD Device Info Dialog erase failed: %s\n", (const wchar_t*)g_FoxBurner.GetStatusText());
        SkinMessageBox(GetLanguageString(kStrEraseFailed, L"The disc could not be erased."), MB_OK | MB_ICONWARNING);
        PostMessage(kRefreshDiscInfo, 0, 0);
    }
}
