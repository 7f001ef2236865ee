// The output settings dialog's DVD burning group (disc meter, writer, speed,
// label, folder) and its audio-tag group (author, album, genre, year,
// comment, track).
#include "app/CustomizeSettingsDlg.h"

#include <shlobj.h>

#include "common/LoadingDlg.h"
#include "app/MovaltoDlg.h"
#include "common/SourceInfo.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/FolderBrowser.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/OwnMessages.h"
#include "core/SkinBox.h"
#include "dvd/burn/DialogDVDInfo.h"
#include "dvd/burn/FoxBurner.h"

// A genre's position is its number: the combo's index, nID3GenreIndex in the settings and this
// table must agree, so inserting or sorting entries would change the meaning of stored choices.
// The size is fixed at 148; with fewer entries the rest would be null pointers, which InitMetadata
// would pass to the combo.
const wchar_t* const g_strID3Genres[148] = {
    L"Blues",
    L"Classic Rock",
    L"Country",
    L"Dance",
    L"Disco",
    L"Funk",
    L"Grunge",
    L"Hip-Hop",
    L"Jazz",
    L"Metal",
    L"New Age",
    L"Oldies",
    L"Other",
    L"Pop",
    L"R&B",
    L"Rap",
    L"Reggae",
    L"Rock",
    L"Techno",
    L"Industrial",
    L"Alternative",
    L"Ska",
    L"Death Metal",
    L"Pranks",
    L"Soundtrack",
    L"Euro-Techno",
    L"Ambient",
    L"Trip-Hop",
    L"Vocal",
    L"Jazz+Funk",
    L"Fusion",
    L"Trance",
    L"Classical",
    L"Instrumental",
    L"Acid",
    L"House",
    L"Game",
    L"Sound Clip",
    L"Gospel",
    L"Noise",
    L"AlternRock",
    L"Bass",
    L"Soul",
    L"Punk",
    L"Space",
    L"Meditative",
    L"Instrumental Pop",
    L"Instrumental Rock",
    L"Ethnic",
    L"Gothic",
    L"Darkwave",
    L"Techno-Industrial",
    L"Electronic",
    L"Pop-Folk",
    L"Eurodance",
    L"Dream",
    L"Southern Rock",
    L"Comedy",
    L"Cult",
    L"Gangsta",
    L"Top 40",
    L"Christian Rap",
    L"Pop/Funk",
    L"Jungle",
    L"Native American",
    L"Cabaret",
    L"New Wave",
    L"Psychadelic",
    L"Rave",
    L"Showtunes",
    L"Trailer",
    L"Lo-Fi",
    L"Tribal",
    L"Acid Punk",
    L"Acid Jazz",
    L"Polka",
    L"Retro",
    L"Musical",
    L"Rock & Roll",
    L"Hard Rock",
    L"Folk",
    L"Folk-Rock",
    L"National Folk",
    L"Swing",
    L"Fast Fusion",
    L"Bebob",
    L"Latin",
    L"Revival",
    L"Celtic",
    L"Bluegrass",
    L"Avantgarde",
    L"Gothic Rock",
    L"Progressive Rock",
    L"Psychedelic Rock",
    L"Symphonic Rock",
    L"Slow Rock",
    L"Big Band",
    L"Chorus",
    L"Easy Listening",
    L"Acoustic",
    L"Humour",
    L"Speech",
    L"Chanson",
    L"Opera",
    L"Chamber Music",
    L"Sonata",
    L"Symphony",
    L"Booty Bass",
    L"Primus",
    L"Porn Groove",
    L"Satire",
    L"Slow Jam",
    L"Club",
    L"Tango",
    L"Samba",
    L"Folklore",
    L"Ballad",
    L"Power Ballad",
    L"Rhythmic Soul",
    L"Freestyle",
    L"Duet",
    L"Punk Rock",
    L"Drum Solo",
    L"A capella",
    L"Euro-House",
    L"Dance Hall",
    L"Goa",
    L"Drum & Bass",
    L"Club-House",
    L"Hardcore",
    L"Terror",
    L"Indie",
    L"BritPop",
    L"Afro-Punk",
    L"Polsk Punk",
    L"Beat",
    L"Christian Gangsta Rap",
    L"Heavy Metal",
    L"Black Metal",
    L"Crossover",
    L"Contemporary Christian",
    L"Christian Rock",
    L"Merengue",
    L"Salsa",
    L"Thrash Metal",
    L"Anime",
    L"JPop",
    L"Synthpop",
};

namespace {

// The settings fields hold 259 characters and the terminator.
void CopyField(wchar_t* field, const CString& text)
{
    // The field must have room for MAX_PATH characters, as all of it is cleared first and nothing
    // of a longer old text remains. The copy then takes at most 259 characters and always ends
    // with a terminator, so a longer text is cut.
    wmemset(field, 0, MAX_PATH);
    lstrcpynW(field, text, MAX_PATH);
}

// The speeds the disc offers: the burner's "not available" mark alone is none.
int RealSpeedCount(const CStringList& speeds)
{
    // An empty list counts as 0 as well. "N/A" is special only when it is the sole entry.
    int count = static_cast<int>(speeds.GetCount());
    if (count == 1 && speeds.GetHead() == L"N/A")
        return 0;
    return count;
}

// The disc's kind and nominal size, "DVD-D5/4.7G": a size like any other
// number, in the language's form.
CString DiscSizeLabel(const wchar_t* kind, double gigabytes)
{
    CString label;
    // The casts give the variable argument list plain string pointers, which is what %s reads.
    label.Format(L"%s/%sG", kind, (const wchar_t*)FormatDecimal(gigabytes, 1));
    return label;
}

}  // namespace

// -- the disc meter ------------------------------------------------------------

void CCustomizeSettingsDlg::UpdateDvdMeter()
{
    // Estimates the finished DVD from the chosen bitrates and the length of the main window's
    // items. It replaces the estimate the caller gave the constructor, and applies only to kind
    // 10.
    AVOutputProfile* profile = ShownProfile();
    if (profile == nullptr || profile->list_index != 10)
        return;
    m_dDvdSizeMB = 0;
    CMovaltoDlg* main = dynamic_cast<CMovaltoDlg*>(GetParent());
    // If the parent is not the main window there are no items to add up, and the size stays 0.
    if (main != nullptr) {
        // The profile's own values: the combos show them in the language's
        // number form.
        const struValueListItem* videoRate = profile->video_bitrate.GetItem(m_comboVideoQuality.GetCurSel());
        const struValueListItem* audioRate = profile->audio_bitrate.GetItem(m_comboAudioQuality.GetCurSel());
        // A missing selection counts as a rate of 0 instead of stopping the estimate.
        const double vb = videoRate != nullptr ? _wtof(videoRate->value) : 0.0;
        const double ab = audioRate != nullptr ? _wtof(audioRate->value) : 0.0;
        // Kilobits per second times the length gives kilobits; 0.125 turns bits into bytes and
        // 0.0009765625 is 1/1024, from KB to MB. With 6000 and 192 KBPS and a length of 3600, that
        // is 6192 * 3600 / 1024 / 8, about 2721 MB. Items that are null are skipped.
        for (int i = 0; i < main->GetItemCount(); ++i) {
            struCSourceInfo* item = main->GetItem(i);
            if (item != nullptr)
                m_dDvdSizeMB += (vb + ab) * item->dDecodeLength * 0.0009765625 * 0.125;
        }
    }
    DrawDvdMeter(true);
}

// Shows m_dDvdSizeMB against the chosen disc's limit. About 2721 MB fills 64.03% of a DVD-5 and
// 33.59% of a DVD-9. For a disc type other than 0 or 1 the bar stays as it is and the label says
// 0%.
void CCustomizeSettingsDlg::DrawDvdMeter(bool meterFromUpdate)
{
    double ratio = 0;
    if (m_nDiscSize == 0) {
        ratio = m_dDvdSizeMB / kDiscDvd5MB;
        m_buttonDiscSize.SetWindowText(DiscSizeLabel(L"DVD-D5", 4.7));
        m_meter.SetRange(0, 4249);
        // A size over the limit is given as 4250, one past the range, which the control clamps to
        // a full bar.
        m_meter.SetPos(m_dDvdSizeMB > kDiscDvd5MB ? 4250 : static_cast<int>(m_dDvdSizeMB));
        // Exactly full is still accepted. The message box appears at every redraw while the size
        // is too large, and the label below changes only after it is closed.
        if (ratio > 1)
            SkinMessageBox(GetLanguageString(kStrOverDvd5Target, L"The DVD movie is larger than a DVD-5 holds."),
                           MB_OK | MB_ICONINFORMATION);
    } else if (m_nDiscSize == 1) {
        ratio = m_dDvdSizeMB / kDiscDvd9MB;
        m_buttonDiscSize.SetWindowText(DiscSizeLabel(L"DVD-D9", 8.5));
        m_meter.SetRange(0, 8100);
        m_meter.SetPos(static_cast<int>(m_dDvdSizeMB));
        if (ratio > 1)
            SkinMessageBox(GetLanguageString(
                               kStrOverDvd9Target,
                               L"The DVD movie is larger than a DVD-9 holds. Please remove some items from the list."),
                           MB_OK | MB_ICONINFORMATION);
    }
    CString label;
    const CString used = GetLanguageSectionString(L"PROFILE CUSTOM", kProfileUsedSpace, L"Used Space:");
    label.Format(L"%s %s%%", (const wchar_t*)used, (const wchar_t*)FormatDecimal(ratio * 100, 2));
    // The tooltip depends on the disc type alone, which a new bitrate does not change, so a call
    // from UpdateDvdMeter leaves it.
    if (!meterFromUpdate) {
        m_buttonDiscSize.SetTooltipText(
            m_nDiscSize == 0 ? GetLanguageString(kStrSwitchToDvd9, L"Click to switch to a dual-layer DVD (DVD-9)")
                             : GetLanguageString(kStrSwitchToDvd5, L"Click to switch to a single-layer DVD (DVD-5)"),
            TRUE);
    }
    SetDlgItemText(IDC_USED_SPACE, label);
}

// Switches between 0 and 1 and leaves another value alone. The content's size is not computed
// again, only compared with the other disc's limit.
void CCustomizeSettingsDlg::OnToggleDiscSize()
{
    if (m_nDiscSize == 0)
        m_nDiscSize = 1;
    else if (m_nDiscSize == 1)
        m_nDiscSize = 0;
    DrawDvdMeter(false);
}

// -- writers and disc -----------------------------------------------------------

void CCustomizeSettingsDlg::InitDvdControls()
{
    // Loads the burning choices from the settings into the members and controls. The meter shows
    // the caller's estimate until a bitrate or a quick setting is chosen.
    m_bBurnToDVD = g_AppSettings.bBurnToDVD;
    m_strDVDFolder = g_AppSettings.szDVDFolder;
    m_strBurnLabel = g_AppSettings.szBurnLabel;
    m_nBurnEngine = g_AppSettings.nBurnEngine;
    m_nWriterIndex = g_AppSettings.nWriterIndex;
    m_nWriteSpeed = g_AppSettings.nBurnSpeed;
    CheckDlgButton(IDC_BURN_CHECK, m_bBurnToDVD ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_DVD_FOLDER, m_strDVDFolder);
    SetDlgItemText(IDC_DISC_LABEL, m_strBurnLabel);
    // Keeps typed labels to 259 characters, the most CopyField can store.
    SendDlgItemMessage(IDC_DISC_LABEL, EM_LIMITTEXT, MAX_PATH - 1, 0);
    DrawDvdMeter(false);
    FillBurnEngine();
    // Posted, not called, so that OnInitDialog can finish first. The disc is then read from the
    // message loop, after FillBurnEngine has started the search for writers.
    PostMessage(WM_REFRESH_DISC_INFO, 0, 0);
}

// Rebuilds the engine list and, if the built-in engine is selected, starts a search for writers.
// The result arrives later in OnBurnerDeviceList.
void CCustomizeSettingsDlg::FillBurnEngine()
{
    m_comboEngine.ResetContent();
    m_comboEngine.AddString(GetLanguageSectionString(L"Burn DVD Disc", kBurnBuiltIn, L"Built-in"));
    // The list has one entry, so a stored index other than 0 leaves no selection and no search is
    // started.
    m_comboEngine.SetCurSel(m_nBurnEngine);
    if (m_comboEngine.GetCurSel() == 0) {
        // The owner is set before the search because it is the window that receives the list of
        // writers.
        g_FoxBurner.SetOwner(this);
        g_FoxBurner.SearchDevice();
    }
}

void CCustomizeSettingsDlg::OnSelchangeBurnEngine()
{
    // Must be read before FillBurnEngine, which empties the combo and selects from this member
    // again.
    m_nBurnEngine = m_comboEngine.GetCurSel();
    FillBurnEngine();
}

LRESULT CCustomizeSettingsDlg::OnRefreshWriters(WPARAM, LPARAM)
{
    m_nBurnEngine = m_comboEngine.GetCurSel();
    FillBurnEngine();
    return 0;
}

LRESULT CCustomizeSettingsDlg::OnRefreshDiscInfo(WPARAM, LPARAM)
{
    RefreshDiscInfo();
    return 0;
}

void CCustomizeSettingsDlg::OnRefresh()
{
    // Both messages are sent, not posted, so the handlers run one after the other before this
    // returns: writers first, then the disc.
    SendMessage(WM_REFRESH_WRITERS, 0, 0);
    SendMessage(WM_REFRESH_DISC_INFO, 0, 0);
}

// Only remembers the writer. The disc in it is not read here; the Refresh button does that.
void CCustomizeSettingsDlg::OnSelchangeWriter()
{
    m_nWriterIndex = m_comboWriter.GetCurSel();
}

LRESULT CCustomizeSettingsDlg::OnBurnerDeviceList(WPARAM wParam, LPARAM)
{
    // Only the burner's own list is read (and freed): any program can send this.
    CStringList* list = reinterpret_cast<CStringList*>(wParam);
    if (!OwnMessages::Take(list, WM_BURNER_DEVICE_LIST))
        return 0;
    m_comboWriter.ResetContent();
    for (POSITION pos = list->GetHeadPosition(); pos != nullptr;)
        m_comboWriter.AddString(list->GetNext(pos));
    // Without a writer, burning is unticked and locked, so ApplyDvdSettings stores it as off.
    const int count = m_comboWriter.GetCount();
    if (count <= 0) {
        m_comboWriter.EnableWindow(FALSE);
        CheckDlgButton(IDC_BURN_CHECK, BST_UNCHECKED);
        GetDlgItem(IDC_BURN_CHECK)->EnableWindow(FALSE);
    } else {
        // The stored index may come from a time with more drives: an index of 2 with one writer
        // present becomes 0.
        if (m_nWriterIndex < 0 || m_nWriterIndex >= count)
            m_nWriterIndex = 0;
        m_comboWriter.SetCurSel(m_nWriterIndex);
        m_comboWriter.EnableWindow(TRUE);
        GetDlgItem(IDC_BURN_CHECK)->EnableWindow(TRUE);
    }
    // The message hands the list over, so it is freed here once its names have been copied into
    // the combo.
    delete list;
    return 0;
}

// Returns nonzero with info filled in, or 0 on failure. Both failures, no engine selected and a
// burner that gives no answer, end at the log line at the bottom; only the first one tells the
// user.
int CCustomizeSettingsDlg::QueryDeviceInfo(struDeviceDiscInfo& info)
{
    Log(0, L"DVD Device Info Dialog Begin to Get Device info burn core:%d, writer:%d\n", m_comboEngine.GetCurSel(),
        m_nWriterIndex);
    if (m_comboEngine.GetCurSel() != 0) {
        SkinMessageBox(GetLanguageString(kStrNoDvdWriter, L"No DVD writer was found, so no DVD can be burned."),
                       MB_OK | MB_ICONINFORMATION);
    } else {
        // Selects the drive first, since the query itself takes no writer.
        g_FoxBurner.SetCurrentDevice(m_nWriterIndex);
        int result = g_FoxBurner.GetDeviceDiscInfo(&info);
        if (result) {
            LogDeviceDiscInfo(info);
            return result;
        }
    }
    Log(0, L"DVD Device Info Dialog Get Device info failed\n");
    return 0;
}

// Reads the disc in the chosen writer and offers its speeds, with a waiting window up meanwhile.
// If the query fails, the speed list and m_nWriteSpeed stay as they were.
void CCustomizeSettingsDlg::RefreshDiscInfo()
{
    CLoadingDlg* loading = new CLoadingDlg(nullptr);
    loading->Show(GetLanguageString(kStrRefreshingDisc, L"Reading the disc..."));
    struDeviceDiscInfo info;
    if (QueryDeviceInfo(info)) {
        // An earlier choice is kept only if a real speed list was already shown; otherwise the
        // first entry is the starting point.
        int index = m_bSpeedListed ? m_nWriteSpeed : 0;
        m_comboSpeed.ResetContent();
        // Speeds are offered only when the list is real, a disc is in the drive and CanSupport is
        // set. If one of these is missing, "N/A" is shown.
        if (RealSpeedCount(info.WriteSpeed) > 0 && info.DiscIsInserted && info.CanSupport) {
            for (POSITION pos = info.WriteSpeed.GetHeadPosition(); pos != nullptr;)
                m_comboSpeed.AddString(info.WriteSpeed.GetNext(pos));
            // A new disc may offer fewer speeds: index 5 with three entries becomes 2, the last
            // one.
            if (index < 0 || index >= m_comboSpeed.GetCount())
                index = m_comboSpeed.GetCount() - 1;
            m_comboSpeed.SetCurSel(index);
            m_nWriteSpeed = index;
            m_bSpeedListed = 1;
        } else {
            // Marks the combo's only entry as no speed, so that ApplyDvdSettings stores -1 and the
            // next read does not take it for a choice.
            m_bSpeedListed = 0;
            m_comboSpeed.AddString(L"N/A");
            m_comboSpeed.SetCurSel(0);
            m_nWriteSpeed = -1;
        }
    }
    loading->Close();
    delete loading;
}

void CCustomizeSettingsDlg::OnBrowseDvdFolder()
{
    CString title =
        GetLanguageSectionString(L"PROFILE CUSTOM", kProfileSelectDvdFolder, L"Select DVD-video output folder");
    // Starts with the folder now in the field and receives the chosen one.
    wchar_t path[MAX_PATH] = L"";
    GetDlgItemText(IDC_DVD_FOLDER, path, MAX_PATH);
    if (BrowseForFolder(m_hWnd, title, BIF_NEWDIALOGSTYLE, path)) {
        CString folder = path;
        // The folder always ends in one backslash: "D:\Movies" gets one, while a drive root such
        // as "D:\" already has it. Just the field changes; the settings follow on OK.
        if (folder.Right(1) != L"\\")
            folder += L"\\";
        SetDlgItemText(IDC_DVD_FOLDER, folder);
    }
}

void CCustomizeSettingsDlg::OnDetailInfo()
{
    CDialogDVDInfo info(m_nBurnEngine, m_nWriterIndex, this);
    info.DoModal();
}

// Takes the check box, folder and label straight from the controls, as no handler tracks them;
// engine, writer and speed come from their members. The public members are filled too, for the
// caller to read.
void CCustomizeSettingsDlg::ApplyDvdSettings()
{
    m_bBurnToDVD = IsDlgButtonChecked(IDC_BURN_CHECK) == BST_CHECKED ? 1 : 0;
    GetDlgItemText(IDC_DVD_FOLDER, m_strDVDFolder);
    GetDlgItemText(IDC_DISC_LABEL, m_strBurnLabel);
    g_AppSettings.bBurnToDVD = m_bBurnToDVD;
    CopyField(g_AppSettings.szDVDFolder, m_strDVDFolder);
    CopyField(g_AppSettings.szBurnLabel, m_strBurnLabel);
    g_AppSettings.nBurnEngine = m_nBurnEngine;
    g_AppSettings.nWriterIndex = m_nWriterIndex;
    // A speed index means something only together with a list that was shown; without one, -1 is
    // stored.
    g_AppSettings.nBurnSpeed = m_bSpeedListed ? m_nWriteSpeed : -1;
}

// -- audio tags ------------------------------------------------------------------

void CCustomizeSettingsDlg::InitMetadata()
{
    // A stored index outside 0 to 147 is replaced by 13 in the settings themselves, as soon as the
    // dialog opens.
    if (g_AppSettings.nID3GenreIndex < 0 || g_AppSettings.nID3GenreIndex >= kID3GenreCount)
        g_AppSettings.nID3GenreIndex = kID3DefaultGenre;
    m_strID3Author = g_AppSettings.szID3Author;
    m_strID3Album = g_AppSettings.szID3Album;
    m_strID3Genre = g_AppSettings.szID3Genre;
    m_nID3GenreIndex = g_AppSettings.nID3GenreIndex;
    m_strID3Year = g_AppSettings.szID3Year;
    m_strID3Comment = g_AppSettings.szID3Comment;
    m_strID3Track = g_AppSettings.szID3Track;
    // The members are loaded before the fields: setting a field's text can raise EN_CHANGE, and
    // OnChangeMetadata then copies the same text back into its member.
    SetDlgItemText(IDC_AUTHOR, m_strID3Author);
    SetDlgItemText(IDC_ALBUM, m_strID3Album);
    SetDlgItemText(IDC_YEAR, m_strID3Year);
    SetDlgItemText(IDC_COMMENT, m_strID3Comment);
    SetDlgItemText(IDC_TRACK, m_strID3Track);
    // The settings fields hold 259 characters: longer texts are refused as typed, never cut later.
    for (int id : {IDC_AUTHOR, IDC_ALBUM, IDC_YEAR, IDC_COMMENT, IDC_TRACK})
        SendDlgItemMessage(id, EM_LIMITTEXT, MAX_PATH - 1, 0);
    m_comboGenre.ResetContent();
    // Reserves memory once for all entries, 148 at 128 bytes each, which makes 18944. It is no
    // limit, just fewer allocations while filling.
    m_comboGenre.InitStorage(kID3GenreCount, 18944);
    for (const wchar_t* genre : g_strID3Genres)
        m_comboGenre.AddString(genre);
    m_comboGenre.SetCurSel(m_nID3GenreIndex);
}

void CCustomizeSettingsDlg::OnSelchangeGenre()
{
    m_nID3GenreIndex = m_comboGenre.GetCurSel();
    // The check keeps -1, no selection, from indexing the table; the genre's text then stays the
    // previous one.
    if (m_nID3GenreIndex >= 0 && m_nID3GenreIndex < kID3GenreCount)
        m_strID3Genre = g_strID3Genres[m_nID3GenreIndex];
}

// Serves all five tag fields; the id from the message map's range tells which member takes the
// text.
void CCustomizeSettingsDlg::OnChangeMetadata(UINT id)
{
    CString text;
    GetDlgItemText(id, text);
    switch (id) {
    case IDC_AUTHOR: m_strID3Author = text; break;
    case IDC_ALBUM: m_strID3Album = text; break;
    case IDC_YEAR: m_strID3Year = text; break;
    case IDC_COMMENT: m_strID3Comment = text; break;
    case IDC_TRACK: m_strID3Track = text; break;
    default: break;
    }
}

void CCustomizeSettingsDlg::DefaultMetadata()
{
    // The settings store's own defaults.
    m_strID3Author = L"Velm Inc.";
    m_strID3Album = L"www.velm.example";
    m_strID3Genre = L"Pop";
    // Index and text are set together and must match: entry 13 of the table is "Pop". The settings
    // are not touched until ApplyMetadata.
    m_nID3GenreIndex = kID3DefaultGenre;
    m_strID3Year = L"2012";
    m_strID3Comment = L"Made with Movalto, www.velm.example";
    m_strID3Track = L"8";
    m_comboGenre.SetCurSel(kID3DefaultGenre);
    SetDlgItemText(IDC_AUTHOR, m_strID3Author);
    SetDlgItemText(IDC_ALBUM, m_strID3Album);
    SetDlgItemText(IDC_YEAR, m_strID3Year);
    SetDlgItemText(IDC_COMMENT, m_strID3Comment);
    SetDlgItemText(IDC_TRACK, m_strID3Track);
}

// Stores the members, which OnChangeMetadata and OnSelchangeGenre have kept current, without
// reading the fields again. The genre is stored both as index and as text.
void CCustomizeSettingsDlg::ApplyMetadata()
{
    CopyField(g_AppSettings.szID3Author, m_strID3Author);
    CopyField(g_AppSettings.szID3Album, m_strID3Album);
    CopyField(g_AppSettings.szID3Year, m_strID3Year);
    CopyField(g_AppSettings.szID3Comment, m_strID3Comment);
    CopyField(g_AppSettings.szID3Track, m_strID3Track);
    g_AppSettings.nID3GenreIndex = m_nID3GenreIndex;
    CopyField(g_AppSettings.szID3Genre, m_strID3Genre);
}
