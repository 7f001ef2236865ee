/*
 * Lets the user choose a DVD folder, a writer, a speed and a label, checks that folder and disc
 * fit together, and burns through the shared g_FoxBurner. A writer search is started by
 * RefreshWriters, and its result comes back as a message whose list OnBurnerDeviceList takes over
 * and frees; the disc is then read separately to fill the speed list and the disc text. OnBurn
 * checks the folder first and the disc second, and only then opens the progress window and starts
 * the burner. Messages keep being dispatched during the burn, so handlers that would disturb it
 * test m_bBurning through Busy() and give up. A cancel from the progress window arrives as a
 * message too and leaves two flags that OnBurn reads once the burner has returned.
 */
#include "dvd/burn/BurnDVDMovieDlg.h"

#include <shlobj.h>

#include "common/HelpTopic.h"
#include "common/LoadingDlg.h"
#include "common/ProgressDlg.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "core/Constants.h"
#include "core/FolderBrowser.h"
#include "core/Log.h"
#include "core/OwnMessages.h"
#include "core/SkinBox.h"
#include "dvd/burn/DialogDVDInfo.h"
#include "dvd/burn/FoxBurner.h"
#include "dvd/flow/DvdFlow.h"

namespace {

// Private messages that run a refresh through the message map: OnInitDialog posts the first to
// delay it, OnRefreshButton sends both to have them run in order.
const UINT WM_REFRESH_WRITERS_MSG = WM_APP + 0x96;
const UINT WM_REFRESH_DISC_INFO_MSG = WM_APP + 0x97;
// Disabled while a burn runs.
const int kBusyButtons[] = {CBurnDVDMovieDlg::IDC_BURN, CBurnDVDMovieDlg::IDC_BROWSE, CBurnDVDMovieDlg::IDC_REFRESH,
                            CBurnDVDMovieDlg::IDC_INFO, IDCANCEL};

// OnBurn shows this same text while it checks the folder.
CString RefreshWritersText()
{
    return GetLanguageString(kStrRefreshingWriters, L"Looking for DVD drives...");
}

// The speeds the disc offers: the burner's "not available" mark alone is none.
int RealSpeedCount(const CStringList& speeds)
{
    int count = static_cast<int>(speeds.GetCount());
    // A list that holds just "N/A" counts as 0; two entries count as 2, whatever they say.
    if (count == 1 && speeds.GetHead() == L"N/A")
        return 0;
    return count;
}

// A loading box that closes and goes away with its scope.
class LoadingBox {
public:
    // The box is on screen from construction on, so declaring a LoadingBox is enough to show it
    // for the rest of the scope.
    explicit LoadingBox(const wchar_t* text) : m_box(new CLoadingDlg(nullptr)) { m_box->Show(text); }
    ~LoadingBox() { Close(); }
    // May be called early, before a message box is shown, for example; clearing m_box makes the
    // destructor's second call do nothing.
    void Close()
    {
        if (m_box != nullptr) {
            m_box->Close();
            delete m_box;
            m_box = nullptr;
        }
    }

private:
    CLoadingDlg* m_box;
};

// The disc line under the writer. The labels and the words yes and no come
// from the language file one by one, so that no format of a translator's
// reaches Format.
CString DiscLine(const struDeviceDiscInfo& info)
{
    // Without a disc the other fields are not looked at.
    if (!info.DiscIsInserted)
        return GetLanguageSectionString(L"Burn DVD Disc", kBurnNoDisc, L"No disc inserted");
    const CString yes = GetLanguageSectionString(L"Burn DVD Disc", kBurnYes, L"yes");
    const CString no = GetLanguageSectionString(L"Burn DVD Disc", kBurnNo, L"no");
    // The burner's medium names end in a blank, which would stand before the ";".
    CString type = info.type;
    type.Trim();
    CString text;
    // Gives three lines, for example "Type: DVD+RW;  Size: 4.3 GB;", then "Supported: yes;", then
    // "Blank: no;  Erasable: yes". The casts hand Format plain string pointers, as its variable
    // arguments need.
    text.Format(L"%s %s;  %s %s;\n%s %s;\n%s %s;  %s %s",
                (LPCWSTR)GetLanguageSectionString(L"Burn DVD Disc", kBurnDiscType, L"Type:"), (LPCWSTR)type,
                (LPCWSTR)GetLanguageSectionString(L"Burn DVD Disc", kBurnDiscSize, L"Size:"), (LPCWSTR)info.totleSpace,
                (LPCWSTR)GetLanguageSectionString(L"Burn DVD Disc", kBurnDiscSupport, L"Supported:"),
                (LPCWSTR)(info.CanSupport ? yes : no),
                (LPCWSTR)GetLanguageSectionString(L"Burn DVD Disc", kBurnDiscIsEmpty, L"Blank:"),
                (LPCWSTR)(info.isEmpty ? yes : no),
                (LPCWSTR)GetLanguageSectionString(L"Burn DVD Disc", kBurnDiscCanErase, L"Erasable:"),
                (LPCWSTR)(info.CanErase ? yes : no));
    return text;
}

// The six support flags are printed as one run of digits in the order R, RW, R DL, +R, +RW, +R DL:
// 110110 stands for a drive that supports the four single-layer kinds and neither dual-layer one.
void LogDiscInfo(const wchar_t* prefix, const struDeviceDiscInfo& info)
{
    Log(0,
        L"%s \n        DeviceInfo: typename: %s, ReadSpeed:%s, WriteSpeed number:%d, \n        "
        L"support:%d%d%d%d%d%d\n        DiscInfo: type:%s, totleSpace:%s, m_bD9:%d, \n        DiscIsInserted:%d, "
        L"CanSupport:%d, CanErase:%d, isEmpty:%d\n",
        prefix, (const wchar_t*)info.typeName, (const wchar_t*)info.ReadSpeed,
        static_cast<int>(info.WriteSpeed.GetCount()), info.SupportDVDR ? 1 : 0, info.SupportDVDRW ? 1 : 0,
        info.SupportDVDRDL ? 1 : 0, info.SupportDVDPlusR ? 1 : 0, info.SupportDVDPlusRW ? 1 : 0,
        info.SupportDVDPlusRDL ? 1 : 0, (const wchar_t*)info.type, (const wchar_t*)info.totleSpace, info.m_bD9 ? 1 : 0,
        info.DiscIsInserted ? 1 : 0, info.CanSupport ? 1 : 0, info.CanErase ? 1 : 0, info.isEmpty ? 1 : 0);
}

}  // namespace

// The translated pieces are passed as arguments to a fixed format, so a percent sign in a
// translation stays plain text. With 4000 and 4300 the English first line reads "The disc in the
// drive holds 4000 MB, less than the DVD files need: 4300 MB."
CString DiscTooSmallText(int capacityMB, int neededMB)
{
    CString text;
    text.Format(L"%s %d MB, %s %d MB.\n%s",
                (const wchar_t*)GetLanguageString(kStrDiscVolume, L"The disc in the drive holds"), capacityMB,
                (const wchar_t*)GetLanguageString(kStrLowerThanDvdFiles, L"less than the DVD files need:"), neededMB,
                (const wchar_t*)GetLanguageString(
                    kStrRemoveSomeDvdFiles, L"So the DVD cannot be burned. Please remove some files from the DVD."));
    return text;
}

// Besides the controls, the map routes the burner's messages and the two private refresh messages.
// The Refresh entry also serves the WM_COMMAND that OnInfo and OnDiscInserted post, so these go
// through the same Busy test as a real click.
BEGIN_MESSAGE_MAP(CBurnDVDMovieDlg, CDialog)
    ON_WM_DEVICECHANGE()
    ON_WM_CLOSE()
    ON_WM_ACTIVATE()
    ON_WM_PAINT()
    ON_BN_CLICKED(CBurnDVDMovieDlg::IDC_BROWSE, &CBurnDVDMovieDlg::OnBrowse)
    ON_BN_CLICKED(CBurnDVDMovieDlg::IDC_BURN, &CBurnDVDMovieDlg::OnBurn)
    ON_BN_CLICKED(CBurnDVDMovieDlg::IDC_REFRESH, &CBurnDVDMovieDlg::OnRefreshButton)
    ON_BN_CLICKED(CBurnDVDMovieDlg::IDC_INFO, &CBurnDVDMovieDlg::OnInfo)
    ON_BN_CLICKED(IDCANCEL, &CBurnDVDMovieDlg::OnCancelButton)
    ON_EN_CHANGE(CBurnDVDMovieDlg::IDC_LABEL, &CBurnDVDMovieDlg::OnChangeLabel)
    ON_EN_CHANGE(CBurnDVDMovieDlg::IDC_FOLDER, &CBurnDVDMovieDlg::OnChangeFolder)
    ON_CBN_SELCHANGE(CBurnDVDMovieDlg::IDC_ENGINE, &CBurnDVDMovieDlg::OnSelchangeEngine)
    ON_CBN_SELCHANGE(CBurnDVDMovieDlg::IDC_WRITER, &CBurnDVDMovieDlg::OnSelchangeWriter)
    ON_CBN_SELCHANGE(CBurnDVDMovieDlg::IDC_SPEED, &CBurnDVDMovieDlg::OnSelchangeSpeed)
    ON_MESSAGE(WM_BURNER_DEVICE_LIST, &CBurnDVDMovieDlg::OnBurnerDeviceList)
    ON_MESSAGE(WM_BURNER_STATUS, &CBurnDVDMovieDlg::OnBurnerStatus)
    ON_MESSAGE(WM_TOOLTIP_HELP_LINK, &CBurnDVDMovieDlg::OnHelpLink)
    ON_MESSAGE(WM_DISC_INSERTED, &CBurnDVDMovieDlg::OnDiscInserted)
    ON_MESSAGE(WM_REFRESH_WRITERS_MSG, &CBurnDVDMovieDlg::OnRefreshWriters)
    ON_MESSAGE(WM_REFRESH_DISC_INFO_MSG, &CBurnDVDMovieDlg::OnRefreshDiscInfo)
    ON_MESSAGE(WM_BURNER_ABORT, &CBurnDVDMovieDlg::OnBurnerAbort)
END_MESSAGE_MAP()

CBurnDVDMovieDlg::CBurnDVDMovieDlg(int engineIndex, int writerIndex, CWnd* parent)
    : CDialog(IDD, parent), m_strLabel(g_AppSettings.szBurnLabel), m_nEngineIndex(engineIndex),
      m_nWriterIndex(writerIndex)
{}

// The tooltip has a window only after SetupHelpTooltip has run, so a dialog that was never shown
// skips this.
CBurnDVDMovieDlg::~CBurnDVDMovieDlg()
{
    if (m_tooltip.GetSafeHwnd() != nullptr)
        m_tooltip.RemoveAllTools();
}

// Binds the members to their controls and moves no values: texts and selections are read in the
// change handlers. CDialog::OnInitDialog calls this, so the members cannot be used before that.
void CBurnDVDMovieDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ENGINE, m_comboEngine);
    DDX_Control(dx, IDCANCEL, m_buttonCancel);
    DDX_Control(dx, IDC_BURN, m_buttonBurn);
    DDX_Control(dx, IDC_LABEL, m_editLabel);
    DDX_Control(dx, IDC_BROWSE, m_buttonBrowse);
    DDX_Control(dx, IDC_WRITER, m_comboWriter);
    DDX_Control(dx, IDC_FOLDER, m_editFolder);
    DDX_Control(dx, IDC_INFO, m_buttonInfo);
    DDX_Control(dx, IDC_REFRESH, m_buttonRefresh);
    DDX_Control(dx, IDC_SPEED_LABEL, m_speedLabel);
    DDX_Control(dx, IDC_SPEED, m_comboSpeed);
    DDX_Control(dx, IDC_DISC_LABEL, m_discLabel);
    DDX_Control(dx, IDC_DISC_INFO, m_discInfo);
    DDX_Control(dx, IDC_ATTENTION, m_attention);
}

// The tooltip sees each message first, and one it reports as handled goes no further. The window
// test covers messages that arrive before the tooltip is created.
BOOL CBurnDVDMovieDlg::PreTranslateMessage(MSG* msg)
{
    if (m_tooltip.GetSafeHwnd() != nullptr && m_tooltip.RelayEvent(msg))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CBurnDVDMovieDlg::OnInitDialog()
{
    // Must come first: it binds the control members that all the steps below use.
    CDialog::OnInitDialog();
    RefreshWriters();
    m_editLabel.SetWindowText(m_strLabel);
    // The limit governs what the user types or pastes, not text set from code.
    m_editLabel.SetLimitText(127);
    struct Icon {
        CButtonST* button;
        UINT icon;
    } icons[] = {{&m_buttonBrowse, 182},
                 {&m_buttonCancel, 181},
                 {&m_buttonBurn, 180},
                 {&m_buttonInfo, 895},
                 {&m_buttonRefresh, 896}};
    for (const Icon& i : icons) {
        i.button->SetIconResources(i.icon);
        i.button->SetTransparentBackground(TRUE);
        i.button->SetCursorResource(133, TRUE);
    }
    // Until a disc has been read there is no speed to choose, and OnBurn passes -1 instead of an
    // index.
    m_bSpeedsValid = 0;
    const CString pressRefresh = GetLanguageString(kStrPressRefresh, L"After inserting a DVD, please click 'Refresh'.");
    m_comboWriter.SetTooltipText(pressRefresh);
    m_comboSpeed.SetTooltipText(pressRefresh);
    m_buttonBurn.SetTooltipText(pressRefresh);
    m_buttonRefresh.SetTooltipText(GetLanguageString(kStrRefreshWriterDevice, L"Look for DVD writers again"));
    SetupHelpTooltip();
    LocalizeControls();
    CenterWindow();
    // Posted rather than called, so the second writer search starts only after this handler has
    // returned.
    PostMessage(WM_REFRESH_WRITERS_MSG, 0, 0);
    // TRUE leaves it to the system to set the initial focus.
    return TRUE;
}

// Needs the bound controls, since the speed label and the note are written through their members
// and not by ID.
void CBurnDVDMovieDlg::LocalizeControls()
{
    SetWindowText(GetLanguageValue(L"Burn DVD Disc", L"Caption", L"Burn DVD Disc"));
    SetDlgItemText(IDC_BURN, GetLanguageSectionString(L"Burn DVD Disc", kBurnBurn, L"Burn"));
    SetDlgItemText(IDCANCEL, GetLanguageString(kStrCancel, L"Cancel"));
    SetDlgItemText(IDC_SOURCE_LABEL, GetLanguageSectionString(L"Burn DVD Disc", kBurnSelectSource,
                                                              L"Select a DVD movie on the hard disk"));
    SetDlgItemText(IDC_BROWSE, GetLanguageSectionString(L"Burn DVD Disc", kBurnBrowse, L"Browse"));
    SetDlgItemText(IDC_WRITER_LABEL, GetLanguageSectionString(L"Burn DVD Disc", kBurnWriter, L"DVD Writer:"));
    SetDlgItemText(IDC_LABEL_LABEL, GetLanguageSectionString(L"Burn DVD Disc", kBurnDiscLabel, L"DVD Disc Label:"));
    SetDlgItemText(IDC_ENGINE_LABEL, GetLanguageSectionString(L"Burn DVD Disc", kBurnEngine, L"Burn Engine:"));
    m_speedLabel.SetWindowText(GetLanguageString(kStrSpeedLabel, L"Speed:"));
    m_attention.SetWindowText(GetLanguageString(kStrRefreshBeforeBurning,
                                                L"Note:\n    After inserting a new disc, please click 'Refresh'\n"
                                                L"    to read it before burning."));
    SetDlgItemText(IDC_DISC_LABEL, GetLanguageSectionString(L"Burn DVD Disc", kBurnDiscInfo, L"Disc info:"));
}

void CBurnDVDMovieDlg::SetupHelpTooltip()
{
    // The tooltip must have its window before any tool is added; PreTranslateMessage starts
    // relaying messages from here on.
    m_tooltip.Create(this, TRUE);
    m_tooltip.RemoveAllTools();
    m_tooltip.SetDefaultSizes(TRUE);
    m_tooltip.SetSize(3, m_tooltip.GetSize(3) / 2);
    m_tooltip.SetBorder(RGB(0x69, 0x69, 0x6B), 1, 1);
    m_tooltip.SetNotify(TRUE);
    // In milliseconds: the card may stay up for one minute, which leaves time to read it and click
    // its link.
    m_tooltip.SetDelayTime(TTDT_AUTOPOP, 60000);
    m_tooltip.SetSize(4, 20);
    m_tooltip.SetSize(5, 20);
    m_tooltip.SetTooltipShadow(6, 5, 50, TRUE, 7, 7);
    m_tooltip.SetBackgroundColor(GetSysColor(COLOR_INFOBK));

    SuperTooltipInfo browse;
    browse.m_window = &m_buttonBrowse;
    browse.m_id = IDC_BROWSE;
    browse.m_width = 212;
    browse.m_header = GetLanguageSectionString(L"Burn DVD Disc", kBurnHelpHeader, L"How to select a valid DVD folder");
    browse.m_body = GetLanguageSectionString(L"Burn DVD Disc", kBurnHelpBody,
                                             L"A DVD folder holds two folders, 'VIDEO_TS' and 'AUDIO_TS'. Please "
                                             L"select the folder 'VIDEO_TS'.");
    CString footer;
    // The footer is markup, so the translated text is escaped first: a "<" in a translation would
    // otherwise be read as the start of a tag.
    footer.Format(L"<a msg='F1'>%s</a>", (const wchar_t*)CXSuperTooltip::EscapeText(GetLanguageSectionString(
                                             L"Burn DVD Disc", kBurnMoreHelp, L"Click here to get more help")));
    browse.m_footer = footer;
    browse.m_footerImage = 187;
    browse.m_helpKey = VK_F1;
    browse.m_helpValue = IDC_BROWSE;
    browse.m_headerRule = TRUE;
    browse.m_footerRule = TRUE;
    browse.m_beginColor = 0xFFFFFF;
    browse.m_midColor = 0xFBF6F2;
    browse.m_endColor = 0xEFDACA;
    browse.m_textColor = 0x4C4C4C;
    m_tooltip.m_mode = 0;
    // A click on the footer link comes back to this window as WM_TOOLTIP_HELP_LINK, and OnHelpLink
    // opens the help topic.
    m_tooltip.SetHyperlinkCallback(m_hWnd, WM_TOOLTIP_HELP_LINK, 0);
    m_tooltip.AddTool(browse);

    // Starts as a copy of the finished browse card and changes only the control, the help value
    // and the footer, which it drops. A setting meant for both cards has to be made before this
    // copy.
    SuperTooltipInfo folder = browse;
    folder.m_window = &m_editFolder;
    folder.m_id = IDC_FOLDER;
    folder.m_footer.Empty();
    folder.m_footerImage = 0;
    folder.m_footerRule = FALSE;
    folder.m_helpValue = IDC_FOLDER;
    m_tooltip.AddTool(folder);
}

// Sets again what OnInitDialog has set, on activation and on the first paint.
void CBurnDVDMovieDlg::SetTransparentButtons()
{
    for (CButtonST* button : {&m_buttonBrowse, &m_buttonCancel, &m_buttonBurn, &m_buttonInfo, &m_buttonRefresh})
        button->SetTransparentBackground(TRUE);
}

// Accepts the change without searching or reading anything: a new disc is picked up through
// Refresh, as the note in the dialog tells the user.
BOOL CBurnDVDMovieDlg::OnDeviceChange(UINT, DWORD_PTR)
{
    return TRUE;
}

void CBurnDVDMovieDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    SetTransparentButtons();
}

void CBurnDVDMovieDlg::OnPaint()
{
    if (!m_bButtonsPainted) {
        // Set before the call, so that a repaint caused by the buttons does not run this block
        // again.
        m_bButtonsPainted = 1;
        SetTransparentButtons();
    }
    CDialog::OnPaint();
}

// Goes through OnCancel for its Busy test, so the title bar cannot close the dialog during a burn.
void CBurnDVDMovieDlg::OnClose()
{
    OnCancel();
}

// The close box, the Cancel button and the Esc key all end up here, so one test covers them.
void CBurnDVDMovieDlg::OnCancel()
{
    // Closing while a burn waits would pull the dialog from under it.
    if (Busy())
        return;
    CDialog::OnCancel();
}

void CBurnDVDMovieDlg::OnCancelButton()
{
    OnCancel();
}

// A device list that is still queued belongs to the message that carries it, so it would leak once
// the window is gone. The burner is made to let go of the dialog before the queue is emptied; in
// the other order a list could be posted in between.
BOOL CBurnDVDMovieDlg::DestroyWindow()
{
    g_FoxBurner.ReleaseOwner(this);
    if (::IsWindow(m_hWnd)) {
        MSG msg;
        // Equal lower and upper bounds fetch nothing but device lists for this window. Take
        // confirms that the address is one the burner handed out before it is deleted.
        while (::PeekMessageW(&msg, m_hWnd, WM_BURNER_DEVICE_LIST, WM_BURNER_DEVICE_LIST, PM_REMOVE))
            if (OwnMessages::Take(reinterpret_cast<CStringList*>(msg.wParam), WM_BURNER_DEVICE_LIST))
                delete reinterpret_cast<CStringList*>(msg.wParam);
    }
    return CDialog::DestroyWindow();
}

// -- writers, disc, speeds ---------------------------------------------------------

void CBurnDVDMovieDlg::RefreshWriters()
{
    LoadingBox loading(RefreshWritersText());
    // Emptying the combo drops its selection, so the index is kept in m_nEngineIndex and set again
    // below.
    m_comboEngine.ResetContent();
    m_comboEngine.AddString(GetLanguageSectionString(L"Burn DVD Disc", kBurnBuiltIn, L"Built-in"));
    m_comboEngine.SetCurSel(m_nEngineIndex);
    // Index 0 is the one entry added above; for any other index no search is started.
    if (m_nEngineIndex == 0) {
        // The owner is set before the search because the list of writers is delivered to this
        // window.
        g_FoxBurner.SetOwner(this);
        g_FoxBurner.SearchDevice();
    }
}

LRESULT CBurnDVDMovieDlg::OnRefreshWriters(WPARAM, LPARAM)
{
    if (Busy())
        return 0;
    // Taken from the combo now, because RefreshWriters empties it and selects by this member.
    m_nEngineIndex = m_comboEngine.GetCurSel();
    RefreshWriters();
    return 0;
}

LRESULT CBurnDVDMovieDlg::OnBurnerDeviceList(WPARAM wParam, LPARAM)
{
    // Only the burner's own list is read (and freed): any program can send this.
    CStringList* list = reinterpret_cast<CStringList*>(wParam);
    // Once Take has accepted the address, this handler owns the list and has to delete it on its
    // way out.
    if (!OwnMessages::Take(list, WM_BURNER_DEVICE_LIST))
        return 0;
    LoadingBox loading(RefreshWritersText());
    m_comboWriter.ResetContent();
    CString names;
    for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
        const CString& name = list->GetNext(pos);
        m_comboWriter.AddString(name);
        names += name + L"; ";
    }
    const int count = m_comboWriter.GetCount();
    if (count <= 0) {
        // Closed by hand so that the loading box is gone before the message box waits for the
        // user.
        loading.Close();
        // Stays disabled until a later list brings at least one writer.
        m_buttonBurn.EnableWindow(FALSE);
        Log(0, L"Burn DVD Movie Dialog no Detected dvd writer!\n");
        // The dialog lists the writers twice as it opens: a writer that is
        // still missing is said once, not once per list.
        if (!m_bNoWriterSaid) {
            m_bNoWriterSaid = true;
            SkinMessageBox(GetLanguageString(kStrNoDvdWriter, L"No DVD writer was found, so no DVD can be burned."),
                           MB_OK | MB_ICONINFORMATION);
        }
    } else {
        m_bNoWriterSaid = false;
        // The index comes from the caller or from an earlier list and may no longer fit: index 2
        // with two writers left falls back to 0.
        if (m_nWriterIndex < 0 || m_nWriterIndex >= count)
            m_nWriterIndex = 0;
        m_comboWriter.SetCurSel(m_nWriterIndex);
        // A list can arrive while a burn dispatches messages, and it must not enable Burn again
        // then.
        m_buttonBurn.EnableWindow(!Busy());
        Log(0, L"Burn DVD Movie Dialog Detected dvd writer Number: %d! name is: %s\n", count, (const wchar_t*)names);
        // SetCurSel from code sends no selection message, so OnSelchangeWriter does not run and
        // the burner has to be told here.
        if (m_comboEngine.GetCurSel() == 0)
            g_FoxBurner.SetCurrentDevice(m_nWriterIndex);
    }
    list->RemoveAll();
    delete list;
    return 0;
}

// The writer is selected before the query, which concerns the burner's current device. What was
// read is logged whether or not the query succeeded; the return value tells the caller if it may
// be used.
BOOL CBurnDVDMovieDlg::ReadDiscInfo(struDeviceDiscInfo& info)
{
    Log(0, L"Burn DVD Movie Dialog Get Device info burn core:%d, writer:%d\n", m_nEngineIndex, m_nWriterIndex);
    if (m_nEngineIndex != 0) {
        SkinMessageBox(GetLanguageString(kStrNoDvdWriter, L"No DVD writer was found, so no DVD can be burned."),
                       MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    g_FoxBurner.SetCurrentDevice(m_nWriterIndex);
    int result = g_FoxBurner.GetDeviceDiscInfo(&info);
    LogDiscInfo(L"Burn DVD Movie Dialog Get Device info", info);
    return result ? TRUE : FALSE;
}

LRESULT CBurnDVDMovieDlg::OnRefreshDiscInfo(WPARAM, LPARAM)
{
    if (Busy())
        return 0;
    LoadingBox loading(GetLanguageString(kStrRefreshingDisc, L"Reading the disc..."));
    struDeviceDiscInfo info;
    // When reading fails, the speeds and the disc text on screen stay as they were.
    if (ReadDiscInfo(info))
        FillSpeedsAndDiscText(info);
    return 0;
}

void CBurnDVDMovieDlg::FillSpeedsAndDiscText(const struDeviceDiscInfo& info)
{
    // Remembers the user's speed before the list is emptied, provided the last list was a real
    // one; -1 stands for no choice to keep.
    int wanted = m_bSpeedsValid == 1 ? m_nSpeedIndex : -1;
    m_comboSpeed.ResetContent();
    // Speeds are offered only for an inserted, supported disc with at least one real speed.
    if (RealSpeedCount(info.WriteSpeed) > 0 && info.DiscIsInserted == 1 && info.CanSupport == 1) {
        for (POSITION pos = info.WriteSpeed.GetHeadPosition(); pos != nullptr;)
            m_comboSpeed.AddString(info.WriteSpeed.GetNext(pos));
        // A remembered index the new list lacks falls back to the first entry: index 3 with two
        // speeds becomes 0.
        if (wanted < 0 || wanted >= m_comboSpeed.GetCount())
            wanted = 0;
        m_comboSpeed.SetCurSel(wanted);
        m_nSpeedIndex = wanted;
        m_bSpeedsValid = 1;
    } else {
        // The combo still shows one entry, "N/A", so this flag, not the selection, tells OnBurn
        // that no speed can be chosen.
        m_bSpeedsValid = 0;
        m_comboSpeed.AddString(L"N/A");
        m_comboSpeed.SetCurSel(0);
    }
    m_discInfo.SetWindowText(DiscLine(info));
}

void CBurnDVDMovieDlg::OnRefreshButton()
{
    if (Busy())
        return;
    // The user asked: a writer still missing is said again.
    m_bNoWriterSaid = false;
    // SendMessage returns when the handler has finished, so the writer search has been started
    // before the disc is read.
    SendMessage(WM_REFRESH_WRITERS_MSG, 0, 0);
    SendMessage(WM_REFRESH_DISC_INFO_MSG, 0, 0);
}

void CBurnDVDMovieDlg::OnInfo()
{
    if (Busy())
        return;
    CDialogDVDInfo info(m_comboEngine.GetCurSel(), m_comboWriter.GetCurSel(), this);
    info.DoModal();
    // Posted as a click on Refresh, so the writers and the disc are read again after this handler
    // has returned.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_REFRESH, BN_CLICKED), 0);
}

// The drive index is only logged: the refresh reads the disc of the selected writer, whichever
// drive was announced.
LRESULT CBurnDVDMovieDlg::OnDiscInserted(WPARAM wParam, LPARAM)
{
    Log(0, L"Got disk insert msg, driver index:%d\n", static_cast<int>(wParam));
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_REFRESH, BN_CLICKED), 0);
    return 0;
}

// Keeps the member in step with the edit on each change, including the SetWindowText in
// OnInitDialog.
void CBurnDVDMovieDlg::OnChangeLabel()
{
    m_editLabel.GetWindowText(m_strLabel);
}

// The read-only edit shows the source folder: what it shows is what is burned.
void CBurnDVDMovieDlg::OnChangeFolder()
{
    m_editFolder.GetWindowText(m_strSourceFolder);
}

void CBurnDVDMovieDlg::OnSelchangeEngine()
{
    m_nEngineIndex = m_comboEngine.GetCurSel();
    RefreshWriters();
}

void CBurnDVDMovieDlg::OnSelchangeWriter()
{
    m_nWriterIndex = m_comboWriter.GetCurSel();
    // During a burn only the index is stored, and the burner's current device is left alone.
    if (m_comboEngine.GetCurSel() == 0 && !Busy())
        g_FoxBurner.SetCurrentDevice(m_nWriterIndex);
}

void CBurnDVDMovieDlg::OnSelchangeSpeed()
{
    // With "N/A" as the only entry this stores 0, but m_bSpeedsValid keeps OnBurn from using it.
    m_nSpeedIndex = m_comboSpeed.GetCurSel();
}

// lParam carries the progress value. A status that comes when no progress window is open is
// dropped.
LRESULT CBurnDVDMovieDlg::OnBurnerStatus(WPARAM, LPARAM lParam)
{
    // The posted address is the burner's buffer: the text is read through its lock.
    if (g_pProgressDlg != nullptr && g_pProgressDlg->IsOpen())
        g_pProgressDlg->SetProgress(static_cast<int>(lParam), g_FoxBurner.GetStatusText());
    return 0;
}

LRESULT CBurnDVDMovieDlg::OnHelpLink(WPARAM wParam, LPARAM)
{
    if (wParam != 0)
        ShowHelpTopic(m_hWnd);
    return 1;
}

LRESULT CBurnDVDMovieDlg::OnBurnerAbort(WPARAM, LPARAM lParam)
{
    // Only the progress window's own Cancel stops the burn.
    if (!OwnMessages::Take(reinterpret_cast<const void*>(lParam), WM_BURNER_ABORT) || m_bUserStop == 1)
        return 0;
    Log(0, L"Burn DVD Movie Dialog User stop burn!\n");
    // Marks the request so that a second Cancel does nothing. Whether the burner still took it is
    // kept apart in m_bAbortAccepted, since only both together count as a cancelled burn.
    m_bUserStop = 1;
    if (m_comboEngine.GetCurSel() == 0)
        m_bAbortAccepted = g_FoxBurner.Abort() != 0;
    return 0;
}

// -- Browse and Burn ---------------------------------------------------------------

void CBurnDVDMovieDlg::OnBrowse()
{
    if (Busy())
        return;
    CString title =
        GetLanguageSectionString(L"Burn DVD Disc", kBurnSelectFolderTitle, L"Select the folder of the DVD movie");
    // Serves both ways: it hands the current folder to the browser and receives the chosen one.
    wchar_t path[MAX_PATH] = L"";
    m_editFolder.GetWindowText(path, MAX_PATH);
    if (!BrowseForFolder(m_hWnd, title, BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS, path))
        return;
    CString folder = path;
    // "D:\Movie" becomes "D:\Movie\", while a drive root such as "D:\" already ends in a backslash
    // and is left alone.
    if (folder.Right(1) != L"\\")
        folder += L"\\";
    m_editFolder.SetWindowText(folder);
    m_strSourceFolder = folder;
}

// Reads the disc again just before the burn, because it may have been changed since the last
// refresh. Returns 1 when the burn may start, and 0 after the user has been told why not or has
// declined; the caller shows nothing more.
int CBurnDVDMovieDlg::CheckWriterReady(bool needDvd9, int sizeMB)
{
    if (m_comboEngine.GetCurSel() != 0) {
        SkinMessageBox(GetLanguageString(kStrNoDvdWriter, L"No DVD writer was found, so no DVD can be burned."),
                       MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    g_FoxBurner.SetOwner(this);
    g_FoxBurner.SetCurrentDevice(m_nWriterIndex);
    struDeviceDiscInfo info;
    int result = g_FoxBurner.GetDeviceDiscInfo(&info);
    Log(0, L"Burn DVD Movie Dialog Check Writer ready resault:%d\n", result);
    LogDiscInfo(L"Burn DVD Movie Dialog Check Writer ready", info);
    FillSpeedsAndDiscText(info);
    // Returns 0 itself, so that a check can show its reason and leave in one statement.
    auto refuse = [](const CString& text) {
        SkinMessageBox(text, MB_OK | MB_ICONINFORMATION);
        return 0;
    };
    if (!info.DiscIsInserted)
        return refuse(GetLanguageString(kStrNoDisc, L"There is no disc in the drive. Please insert a writable DVD."));
    // A write-once disc that holds data is refused for that reason (the
    // burner counts it as unsupported, which would hide why).
    const bool writtenOnce = !info.CanSupport && !info.CanErase && _wtof(info.usedSpace) > 0.0;
    // A written DVD-R, for example, is neither supported nor erasable and has used space above 0.
    // It passes this test and is refused just below as neither blank nor erasable, which tells the
    // user more.
    if (!info.CanSupport && !writtenOnce)
        return refuse(GetLanguageString(kStrDiscNotWritable,
                                        L"The disc in the drive cannot be used. Please insert a writable DVD."));
    if (!info.isEmpty) {
        if (!info.CanErase)
            return refuse(
                GetLanguageString(kStrDiscNotBlankNotErasable,
                                  L"The disc in the drive is writable, but it is neither blank nor erasable."));
        // Answering No is the user's own decision, so it ends the check without a further message.
        if (SkinMessageBox(GetLanguageString(kStrRewritableDiscNotBlank,
                                             L"The disc in the drive is rewritable, but it is not blank."),
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
    }
    // Tested before the capacity, so that a single-layer disc is refused by naming the kind of
    // disc that is needed.
    if (needDvd9 && !info.m_bD9)
        return refuse(GetLanguageString(
            kStrNeedDvd9Disc, L"A writable dual-layer DVD (DVD-9) is needed, and the disc in the drive is not one."));
    // Equal sizes pass: 4300 MB of files are accepted on a disc of 4300 MB.
    if (info.nCapacityMB < sizeMB) {
        const CString text = DiscTooSmallText(info.nCapacityMB, sizeMB);
        Log(0, L"The disc holds %d MB, less than the DVD files need: %d MB\n", info.nCapacityMB, sizeMB);
        return refuse(text);
    }
    return 1;
}

void CBurnDVDMovieDlg::OnBurn()
{
    // The burn dispatches messages while it waits: Burn again does nothing.
    if (Busy())
        return;
    ResetProgressShowState();
    // Both flags are cleared for each burn; left over from an earlier one, they would report this
    // burn as cancelled.
    m_bUserStop = 0;
    m_bAbortAccepted = false;
    // A copy, because the check below rewrites the string; m_strSourceFolder keeps the folder the
    // user picked.
    CString folder = m_strSourceFolder;
    GetDlgItemText(IDC_LABEL, m_strLabel);
    // The burn uses this copy, so typing in the label edit while it runs does not change the
    // disc's label.
    CString label = m_strLabel;
    LoadingBox loading(RefreshWritersText());
    // Closes the loading box before each refusal, so that it does not stay up behind the message.
    auto refuse = [&](const CString& text) {
        loading.Close();
        SkinMessageBox(text, MB_OK | MB_ICONINFORMATION);
    };
    if (folder.IsEmpty()) {
        Log(0, L"User select a empty folder\n");
        refuse(GetLanguageString(kStrFolderEmpty, L"The folder is empty. Please select a valid folder."));
        return;
    }
    // The check turns the folder into its VIDEO_TS: a refusal names the one chosen.
    const CString chosen = folder;
    if (!IsDvdVideoFolder(folder)) {
        Log(0, L"Check DVD Folder '%s' failed\n", (const wchar_t*)folder);
        refuse(chosen + L" " +
               GetLanguageString(kStrFolderInvalid, L"is not a valid folder. Please select another one."));
        return;
    }
    Log(0, L"Check DVD Folder '%s' successful\n", (const wchar_t*)folder);
    // The size in whole megabytes is rounded up for the limits above; a folder
    // under one megabyte holds no playable title.
    const double sizeMB = GetFolderSizeMB(folder);
    // Compares exact bytes: 1,048,575 is refused and 1,048,576 passes.
    if (GetFolderSizeBytes(folder) < 1024ull * 1024ull) {
        refuse(GetLanguageString(kStrDvdFolderTooSmall,
                                 L"The selected DVD folder is too small. Please check it and try again."));
        return;
    }
    if (sizeMB > kDvd9LimitMB) {
        Log(0, L"DVD Folder space:%f is over %d\n", sizeMB, 8100);
        refuse(GetLanguageString(kStrDvdOverDvd9,
                                 L"The selected DVD files are larger than a DVD-9 holds, so they cannot be burned."));
        return;
    }
    // Exactly 8,100.0 MB fits only a dual-layer disc, like every size above 4,250.0 MB.
    const bool needDvd9 = sizeMB > kDvd5LimitMB;
    Log(0, L"Burn DVD Movie Dialog Get DVD Folder Volume:%0.1f, dvd_type:%d\n", sizeMB, needDvd9 ? 1 : 0);
    // CheckWriterReady may show message boxes of its own, so the loading box has to go first.
    loading.Close();
    if (!CheckWriterReady(needDvd9, static_cast<int>(sizeMB)))
        return;

    Log(0, L"Burn DVD Movie Dialog burn core:%d, writer:%d, speed:%d, folder:%s, label:%s\n", m_comboEngine.GetCurSel(),
        m_nWriterIndex, m_nSpeedIndex, (const wchar_t*)folder, (const wchar_t*)label);
    // Set before the progress window opens, since from then on messages can reach the handlers
    // that ask Busy().
    m_bBurning = true;
    for (int id : kBusyButtons)
        GetDlgItem(id)->EnableWindow(FALSE);
    // The dialog is passed along as the receiver of the window's Cancel, which arrives in
    // OnBurnerAbort.
    OpenProgressWindow(GetLanguageString(kStrBurningDisc, L"Burning the disc..."), CProgressDlg::MODE_BURNING, this);
    int burned = 0;
    if (m_comboEngine.GetCurSel() == 0) {
        g_FoxBurner.SetOwner(this);
        // When the folder is not accepted, nothing is burned, burned stays 0 and the failure text
        // is shown at the end.
        if (g_FoxBurner.AddFolder(folder)) {
            g_FoxBurner.SetPathField(L"VIDEO_TS");
            g_FoxBurner.SetVolumeLabel(label);
            // -1 means that no speed was chosen, as when the combo shows only "N/A".
            g_FoxBurner.SetCurSelWriteSpeed(m_bSpeedsValid ? m_nSpeedIndex : -1);
            // Returns only when the burn is over; status and cancel messages are handled in the
            // meantime. Folder, label and speed must therefore be set before this call.
            burned = g_FoxBurner.Burn();
        }
    }
    CloseProgressWindow();
    m_bBurning = false;
    // The buttons come back as they were except for Burn, which needs at least one writer in the
    // list: a device list that arrived during the burn may have emptied it.
    for (int id : kBusyButtons)
        GetDlgItem(id)->EnableWindow(id != IDC_BURN || m_comboWriter.GetCount() > 0);
    Log(0, L"Burn DVD Movie Dialog Burnning Complete!\n");
    // A cancel the burner no longer accepted (the data was written) leaves
    // the burn's own result: the disc it made is reported as it is.
    const bool cancelled = m_bUserStop && m_bAbortAccepted;
    // An accepted cancel is reported first, whatever Burn returned. If Cancel came too late and
    // burned is 1, the user reads "Burn successful".
    if (cancelled)
        SkinMessageBox(GetLanguageString(kStrBurnCancelled, L"Burn cancelled"), MB_OK | MB_ICONINFORMATION);
    else if (burned)
        SkinMessageBox(GetLanguageString(kStrBurnSuccessful, L"Burn successful"), MB_OK | MB_ICONINFORMATION);
    else
        SkinMessageBox(g_FoxBurner.BurnFailedText(), MB_OK | MB_ICONINFORMATION);
}
