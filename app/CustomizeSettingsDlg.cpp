/*
 * Fills a modal dialog from the profile at m_nProfileIndex and from g_AppSettings, and holds the
 * user's choices until OK. OnInitDialog records the template geometry, then FillProfileControls
 * lays the window out for the profile's kind and loads each value list into a combo, with its
 * selected index in a member. The selection handlers keep those members in step with the combos.
 * OnOK passes the members to the manager's current profile, and stores the DVD or tag choices when
 * the profile is of that kind. Closing the window also ends the link to the burner, which may
 * still have a message queued here.
 */
#include "app/CustomizeSettingsDlg.h"

#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/OwnMessages.h"
#include "dvd/burn/FoxBurner.h"
#include "external/skinlib/SkinMagicApi.h"

namespace {

const wchar_t kProfileSection[] = L"PROFILE CUSTOM";
const wchar_t kBurnSection[] = L"Burn DVD Disc";

// The controls LayoutControls hides for every profile before it shows the
// ones the profile's kind needs. The write-speed row and the note are among
// them: left shown below a shorter window, Tab would still reach them.
const int kDvdControls[] = {1130, 1109, 1018, 1110, 1019, 1129, 1111, 1125,
                            1112, 1126, 1131, 1133, 1132, 1113, 1020, 1251};
// The labels and fields of the audio tags. LayoutControls hides all of them first and shows them
// again only for kind 302.
const int kMetadataControls[] = {1171, 1172, 1173, 1174, 1175, 1176, 1177, 1178, 1179, 1180, 1181, 1182};

}  // namespace

// CBN_SELCHANGE comes only from the user's choice, not from SetCurSel, so code that selects an
// entry must also update the matching member. The EN_CHANGE range relies on the ids 1178 to 1182
// being consecutive: author, album, year, comment and track. The genre combo, 1175, lies outside
// it and has its own entry.
BEGIN_MESSAGE_MAP(CCustomizeSettingsDlg, CDialog)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_VCODEC, &CCustomizeSettingsDlg::OnSelchangeVideoCodec)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_SAMPLERATE, &CCustomizeSettingsDlg::OnSelchangeSampleRate)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_FRAMERATE, &CCustomizeSettingsDlg::OnSelchangeFrameRate)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_SPEED, &CCustomizeSettingsDlg::OnSelchangeWriteSpeed)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_ACODEC, &CCustomizeSettingsDlg::OnSelchangeAudioCodec)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_CHANNEL, &CCustomizeSettingsDlg::OnSelchangeChannel)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_VSIZE, &CCustomizeSettingsDlg::OnSelchangeVideoSize)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_ASPECT, &CCustomizeSettingsDlg::OnSelchangeAspect)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_TVMODE, &CCustomizeSettingsDlg::OnSelchangeTVMode)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_OUTPUT_FORMAT, &CCustomizeSettingsDlg::OnSelchangeOutputFormat)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_VQUALITY, &CCustomizeSettingsDlg::OnSelchangeVideoQuality)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_AQUALITY, &CCustomizeSettingsDlg::OnSelchangeAudioQuality)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_QUICK, &CCustomizeSettingsDlg::OnSelchangeQuickSetting)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_ENGINE, &CCustomizeSettingsDlg::OnSelchangeBurnEngine)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_WRITER, &CCustomizeSettingsDlg::OnSelchangeWriter)
    ON_CBN_SELCHANGE(CCustomizeSettingsDlg::IDC_GENRE, &CCustomizeSettingsDlg::OnSelchangeGenre)
    ON_NOTIFY(NM_RELEASEDCAPTURE, CCustomizeSettingsDlg::IDC_VOLUME, &CCustomizeSettingsDlg::OnVolumeReleased)
    ON_CONTROL_RANGE(EN_CHANGE, CCustomizeSettingsDlg::IDC_AUTHOR, CCustomizeSettingsDlg::IDC_TRACK,
                     &CCustomizeSettingsDlg::OnChangeMetadata)
    ON_BN_CLICKED(CCustomizeSettingsDlg::IDC_REFRESH, &CCustomizeSettingsDlg::OnRefresh)
    ON_BN_CLICKED(CCustomizeSettingsDlg::IDC_BROWSE, &CCustomizeSettingsDlg::OnBrowseDvdFolder)
    ON_BN_CLICKED(CCustomizeSettingsDlg::IDC_DETAIL_INFO, &CCustomizeSettingsDlg::OnDetailInfo)
    ON_BN_CLICKED(CCustomizeSettingsDlg::IDC_DISC_SIZE, &CCustomizeSettingsDlg::OnToggleDiscSize)
    ON_MESSAGE(WM_BURNER_DEVICE_LIST, &CCustomizeSettingsDlg::OnBurnerDeviceList)
    ON_MESSAGE(WM_REFRESH_WRITERS, &CCustomizeSettingsDlg::OnRefreshWriters)
    ON_MESSAGE(WM_REFRESH_DISC_INFO, &CCustomizeSettingsDlg::OnRefreshDiscInfo)
    ON_BN_CLICKED(CCustomizeSettingsDlg::IDC_DEFAULT, &CCustomizeSettingsDlg::OnDefault)
END_MESSAGE_MAP()

CCustomizeSettingsDlg::CCustomizeSettingsDlg(int discSize, double dvdSizeMB, CWnd* parent)
    : CDialog(IDD, parent), m_nDiscSize(discSize), m_dDvdSizeMB(dvdSizeMB), m_nWriteSpeed(g_AppSettings.nBurnSpeed)
{}

CCustomizeSettingsDlg::~CCustomizeSettingsDlg() = default;

// Only attaches the control objects; no values are exchanged here. The selections are copied by
// hand, and the check box, the edit fields and the labels are reached by id.
void CCustomizeSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_OUTPUT_FORMAT, m_comboOutputFormat);
    DDX_Control(dx, IDC_QUICK, m_comboQuick);
    DDX_Control(dx, IDC_VCODEC, m_comboVideoCodec);
    DDX_Control(dx, IDC_VQUALITY, m_comboVideoQuality);
    DDX_Control(dx, IDC_VSIZE, m_comboVideoSize);
    DDX_Control(dx, IDC_FRAMERATE, m_comboFrameRate);
    DDX_Control(dx, IDC_ASPECT, m_comboAspect);
    DDX_Control(dx, IDC_TVMODE, m_comboTVMode);
    DDX_Control(dx, IDC_ACODEC, m_comboAudioCodec);
    DDX_Control(dx, IDC_AQUALITY, m_comboAudioQuality);
    DDX_Control(dx, IDC_SAMPLERATE, m_comboSampleRate);
    DDX_Control(dx, IDC_CHANNEL, m_comboChannel);
    DDX_Control(dx, IDC_GENRE, m_comboGenre);
    DDX_Control(dx, IDC_ENGINE, m_comboEngine);
    DDX_Control(dx, IDC_WRITER, m_comboWriter);
    DDX_Control(dx, IDC_SPEED, m_comboSpeed);
    DDX_Control(dx, IDC_VOLUME, m_sliderVolume);
    DDX_Control(dx, IDC_METER, m_meter);
    DDX_Control(dx, IDC_DISC_SIZE, m_buttonDiscSize);
}

// The index is -1 until OnInitDialog sets it, and callers test the result for null.
// ApplyProfileSettings and OnOK use the manager's current profile instead; the two agree as long
// as the format combo, which LayoutControls hides, is not changed.
AVOutputProfile* CCustomizeSettingsDlg::ShownProfile() const
{
    return g_ProfileManager.GetProfileAt(m_nProfileIndex);
}

BOOL CCustomizeSettingsDlg::OnInitDialog()
{
    // Must come first: the base class runs DoDataExchange, and before that the combos and the
    // slider have no window to work on.
    CDialog::OnInitDialog();
    // Every layout starts from the template's positions.
    CRect window;
    // Measured before FillProfileControls resizes the window. LayoutControls changes only the
    // height and reuses this width.
    GetWindowRect(&window);
    m_nTemplateWidth = window.Width();
    // Walks the direct children in their window order and records each one before any of them is
    // moved. Place does nothing for a control that is not recorded here.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != NULL; child = ::GetWindow(child, GW_HWNDNEXT)) {
        TemplateRect entry;
        entry.id = ::GetDlgCtrlID(child);
        // GetWindowRect answers in screen coordinates; mapping the rectangle's two corners gives
        // client coordinates, which is what SetWindowPos expects for a child.
        RECT rc;
        ::GetWindowRect(child, &rc);
        ::MapWindowPoints(NULL, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
        entry.rc = rc;
        m_templateRects.push_back(entry);
    }

    LocalizeControls();
    // Sets the slider's range before FillProfileControls sets the profile's volume. A slider
    // clamps its position to its range, so a volume of 150 would otherwise stop at the default
    // maximum of 100.
    ResetVolume();
    m_comboOutputFormat.ResetContent();
    // Entries are added in index order because the combo's selection is used directly as a profile
    // index.
    for (int i = 0; i < g_ProfileManager.GetProfileCount(); ++i)
        m_comboOutputFormat.AddString(g_ProfileManager.GetProfileAt(i)->desc_l);
    m_nProfileIndex = g_ProfileManager.GetCurrentIndex();
    // Runs for every profile, not just kind 302, so the tag members always hold the stored texts.
    InitMetadata();
    FillProfileControls();
    AVOutputProfile* profile = ShownProfile();
    // Kind 10 is the one whose layout shows the burning group. For other kinds no writers are
    // searched and no disc is read.
    if (profile != nullptr && profile->list_index == 10)
        InitDvdControls();
    return TRUE;
}

void CCustomizeSettingsDlg::LocalizeControls()
{
    // One row of the table: the control, where its text is looked up, and the English text handed
    // over with the key.
    struct Text {
        int id;
        const wchar_t* section;  // nullptr: the string table
        int key;
        const wchar_t* text;
    };
    static const Text texts[] = {
        {IDC_GROUP_OUTPUT, kProfileSection, kProfileOutputSettings, L"Output Settings"},
        {IDC_GROUP_BURN, kProfileSection, kProfileBurningSettings, L"Burning Settings"},
        {IDC_QUICK_LABEL, kProfileSection, kProfileProfileSettings, L"Profile Settings:"},
        {IDC_VCODEC_LABEL, kProfileSection, kProfileVideoCodec, L"Video Codec:"},
        {IDC_VQUALITY_LABEL, kProfileSection, kProfileVideoQuality, L"Video Quality:"},
        {IDC_VSIZE_LABEL, kProfileSection, kProfileVideoSize, L"Video Size:"},
        {IDC_FRAMERATE_LABEL, kProfileSection, kProfileFrameRate, L"Frame Rate:"},
        {IDC_ACODEC_LABEL, kProfileSection, kProfileAudioCodec, L"Audio Codec:"},
        {IDC_AQUALITY_LABEL, kProfileSection, kProfileAudioQuality, L"Audio Quality:"},
        {IDC_SAMPLERATE_LABEL, kProfileSection, kProfileFrequency, L"Frequency:"},
        {IDC_CHANNEL_LABEL, kProfileSection, kProfileChannel, L"Channel:"},
        {IDC_ASPECT_LABEL, kProfileSection, kProfileAspect, L"Aspect:"},
        {IDC_TVMODE_LABEL, kProfileSection, kProfileTVMode, L"TV Mode:"},
        {IDC_VOLUME_LABEL, kProfileSection, kProfileVolume, L"Volume:"},
        {IDC_USED_SPACE, kProfileSection, kProfileUsedSpace, L"Used Space:"},
        {IDC_BURN_CHECK, kProfileSection, kProfileBurnAfterConverting, L"Burn to DVD after converting"},
        {IDC_ENGINE_LABEL, kBurnSection, kBurnEngine, L"Burn Engine:"},
        {IDC_WRITER_LABEL, kBurnSection, kBurnWriter, L"DVD Writer:"},
        {IDC_DETAIL_INFO, kBurnSection, kBurnDetailInfo, L"Details"},
        {IDC_REFRESH, kBurnSection, kBurnRefresh, L"Refresh"},
        {IDC_SPEED_LABEL, kBurnSection, kBurnWriteSpeed, L"Write Speed:"},
        {IDC_LABEL_LABEL, kBurnSection, kBurnDiscLabel, L"DVD Disc Label:"},
        {IDC_FOLDER_LABEL, kProfileSection, kProfileDvdOutputPath, L"DVD Output Path:"},
        {IDC_NOTE, kProfileSection, kProfileSpeedNote,
         L"Insert a blank DVD to choose a speed; otherwise the highest speed is used."},
        {IDC_BROWSE, kBurnSection, kBurnBrowse, L"Browse"},
        {IDC_DEFAULT, kProfileSection, kProfileDefault, L"Default"},
        {IDOK, nullptr, kStrOk, L"OK"},
        {IDCANCEL, nullptr, kStrCancel, L"Cancel"},
        {IDC_AUTHOR_LABEL, kProfileSection, kProfileAuthor, L"Author:"},
        {IDC_ALBUM_LABEL, kProfileSection, kProfileAlbum, L"Album:"},
        {IDC_GENRE_LABEL, kProfileSection, kProfileGenre, L"Genre:"},
        {IDC_YEAR_LABEL, kProfileSection, kProfileYear, L"Year:"},
        {IDC_COMMENT_LABEL, kProfileSection, kProfileComment, L"Comment:"},
        {IDC_TRACK_LABEL, kProfileSection, kProfileTrack, L"Track:"},
    };
    // The row's section picks the lookup: OK and Cancel have none and go through
    // GetLanguageString, the others through their section. A new label needs just a new row.
    for (const Text& t : texts)
        SetDlgItemText(t.id, t.section != nullptr ? GetLanguageSectionString(t.section, t.key, t.text)
                                                  : GetLanguageString(t.key, t.text));
    SetWindowText(GetLanguageSectionString(L"PROFILE CUSTOM", kProfileTitle, L"Settings"));
}

// The doubled percent sign prints one: 100 becomes "100%".
void CCustomizeSettingsDlg::SetVolumeLabel(int percent)
{
    CString text;
    text.Format(L"%d%%", percent);
    SetDlgItemText(IDC_VOLUME_VALUE, text);
}

// Keeps the slider, m_fVolume and the label together at 100 percent. Besides the start, it runs
// after a quick setting or another output format is chosen.
void CCustomizeSettingsDlg::ResetVolume()
{
    // The range goes first, since SetPos is clamped to it. The dialog therefore offers 10 to 200
    // percent.
    m_sliderVolume.SetRange(10, 200, FALSE);
    m_sliderVolume.SetPageSize(10);
    m_sliderVolume.SetPos(100);
    m_fVolume = 100.0f;
    SetVolumeLabel(100);
}

namespace {

// A combo of one value list: its items, its selection, its enabled state by
// the list's style. Returns the selection stored in the member.
int FillValueCombo(CComboBox& combo, const struValueList& list, const wchar_t* suffix)
{
    // Clears the old entries and the selection, so that filling the combo again does not append a
    // second set.
    combo.ResetContent();
    // Profiles give their values in English; a value that is words (not a
    // number or a codec) is shown in the current language, and a number with
    // a fraction (a frame rate) with the language's decimal separator. The
    // selection is read by index, never from the shown text.
    for (int i = 0; i < list.GetCount(); ++i)
        combo.AddString(
            ShownDecimal(GetLanguageValue(L"Profile Values", list.GetItem(i)->value, list.GetItem(i)->value)) + suffix);
    // Style 1 locks the combo and style 5 unlocks it; with another style it keeps the state it
    // had.
    combo.SetCurSel(list.current.list_index);
    if (list.style == 1)
        combo.EnableWindow(FALSE);
    else if (list.style == 5)
        combo.EnableWindow(TRUE);
    // Read back from the combo instead of returning list_index, because SetCurSel refuses an index
    // outside the list. With three items and a list_index of 7 the combo has no selection and the
    // result is -1.
    return combo.GetCurSel();
}

}  // namespace

// Loads everything the shown profile offers, at the start and after a change of format. Without a
// profile it returns before the layout and leaves the controls and members as they were.
void CCustomizeSettingsDlg::FillProfileControls()
{
    m_comboOutputFormat.SetCurSel(m_nProfileIndex);
    AVOutputProfile* profile = ShownProfile();
    if (profile == nullptr)
        return;
    LayoutControls();
    m_comboQuick.SetExtendedUI(TRUE);
    // The list may drop down wider than the combo itself, 290 pixels, to make room for the names.
    m_comboQuick.SetDroppedWidth(290);
    m_comboQuick.ResetContent();
    for (int i = 0; i < profile->quicksettings.GetCount(); ++i)
        m_comboQuick.AddString(GetQuickSettingName(profile->quicksettings.GetItem(i)->name));
    // The current setting's id is used as its position in the list. A profile without quick
    // settings ends up with no selection, which ApplyProfileSettings checks for.
    m_comboQuick.SetCurSel(profile->quicksettings.current.id);
    if (profile->quicksettings.style == 1)
        m_comboQuick.EnableWindow(FALSE);
    else if (profile->quicksettings.style == 5)
        m_comboQuick.EnableWindow(TRUE);

    // The members take positions in the lists, not the values, whatever their names say. If the
    // third entry shows "1500 KBPS", m_nVideoBitrate is 2. The suffix is for display and never
    // needs to be parsed back.
    m_nVideoBitrate = FillValueCombo(m_comboVideoQuality, profile->video_bitrate, L" KBPS");
    m_nAudioBitrate = FillValueCombo(m_comboAudioQuality, profile->audio_bitrate, L" KBPS");
    m_nSampleRate = FillValueCombo(m_comboSampleRate, profile->samplerate, L" HZ");
    m_nChannel = FillValueCombo(m_comboChannel, profile->channel, L"");
    m_nVideoSize = FillValueCombo(m_comboVideoSize, profile->video_size, L"");
    m_nFrameRate = FillValueCombo(m_comboFrameRate, profile->framerate, L"");
    m_nAspect = FillValueCombo(m_comboAspect, profile->aspectrate, L"");
    m_nVideoCodec = FillValueCombo(m_comboVideoCodec, profile->video_codec, L"");
    m_nAudioCodec = FillValueCombo(m_comboAudioCodec, profile->audio_codec, L"");
    m_nTVMode = FillValueCombo(m_comboTVMode, profile->tvmode, L"");

    // The member keeps the profile's exact value, while the slider and the label show it with the
    // fraction cut off: 99.6 appears as 99. The fraction is lost only when the slider is used or
    // the volume is reset.
    m_fVolume = profile->volume;
    m_sliderVolume.SetPos(static_cast<int>(m_fVolume));
    SetVolumeLabel(static_cast<int>(m_fVolume));
}

// Changes visibility alone: the zero position and size are ignored because of the flags. An id
// without a control is skipped.
void CCustomizeSettingsDlg::ShowControl(int id, bool show)
{
    CWnd* control = GetDlgItem(id);
    if (control != nullptr)
        control->SetWindowPos(nullptr, 0, 0, 0, 0,
                              SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void CCustomizeSettingsDlg::Place(int id, int y, bool show, int dx, int dw)
{
    CWnd* control = GetDlgItem(id);
    if (control == nullptr)
        return;
    // Looks up the template rectangle and uses the first entry with this id. x is always computed
    // from it, so repeated calls do not add up their shifts. With dw at 0 the control's size is
    // not touched.
    for (const TemplateRect& entry : m_templateRects) {
        if (entry.id != id)
            continue;
        // A combo's window rectangle is its closed height: sizing it would cut its drop-down list.
        control->SetWindowPos(nullptr, entry.rc.left + dx, y, entry.rc.Width() + dw, entry.rc.Height(),
                              SWP_NOZORDER | (dw == 0 ? SWP_NOSIZE : 0) | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        return;
    }
}

// Arranges the dialog by the profile's list_index. Below 300 the video and audio rows are shown,
// with extra rows for kind 10 and a shared row for kind 6. From 300 up only the audio rows remain,
// with the tag fields added for 302. It can be called repeatedly, as FillProfileControls and
// OnDefault do.
void CCustomizeSettingsDlg::LayoutControls()
{
    ShowControl(IDC_OUTPUT_FORMAT_LABEL, false);
    ShowControl(IDC_OUTPUT_FORMAT, false);
    Place(IDC_QUICK_LABEL, 40);
    Place(IDC_QUICK, 36);
    ShowControl(IDC_USED_SPACE, false);
    ShowControl(IDC_METER, false);
    AVOutputProfile* profile = ShownProfile();
    if (profile == nullptr)
        return;
    // Both optional groups are hidden before the kind is known, so a branch below only has to show
    // what it needs.
    for (int id : kDvdControls)
        ShowControl(id, false);
    for (int id : kMetadataControls)
        ShowControl(id, false);

    // A negative kind stops here, with the optional groups hidden and the window's size unchanged.
    const int kind = profile->list_index;
    if (kind < 0)
        return;
    // Sets the heights of the window and of the output group box, keeping their positions and
    // template widths. A group height of 0 leaves the box as it is, which kind 10 uses.
    auto setHeights = [&](int windowHeight, int groupHeight) {
        SetWindowPos(nullptr, 0, 0, m_nTemplateWidth, windowHeight, SWP_NOMOVE | SWP_NOZORDER);
        if (groupHeight > 0) {
            for (const TemplateRect& entry : m_templateRects)
                if (entry.id == IDC_GROUP_OUTPUT)
                    GetDlgItem(IDC_GROUP_OUTPUT)
                        ->SetWindowPos(nullptr, 0, 0, entry.rc.Width(), groupHeight, SWP_NOMOVE | SWP_NOZORDER);
        }
    };
    // The exact kinds are tested before the ranges, because 10 is also below 300 and 302 is also
    // above it.
    if (kind == 302)
        setHeights(380, 275);
    else if (kind == 10)
        setHeights(600, 0);
    else if (kind < 300)
        setHeights(320, 240);
    else
        setHeights(259, 170);
    ShowControl(IDC_GROUP_OUTPUT, true);
    ShowControl(IDC_GROUP_BURN, kind == 10);

    // Puts a row's labels and fields at the same y; each keeps its template x, so the columns stay
    // aligned.
    auto row = [&](std::initializer_list<int> ids, int y, bool show = true) {
        for (int id : ids)
            Place(id, y, show);
    };
    // The rows follow in order: video codec and quality, size and frame rate, audio codec and
    // quality, frequency and channel.
    if (kind < 300) {
        row({1098, 1015, 1102, 1033}, 72);
        row({1099, 1034, 1103, 1017}, 108);
        row({1100, 1022, 1104, 1035}, 143);
        row({1101, 1016, 1106, 1027}, 179);
        // The tallest layout: aspect and TV mode get a row, the volume another, and the burning
        // group follows below. The y values must stay within the window height of 600 set above;
        // the buttons are at 537.
        if (kind == 10) {
            row({1108, 1037, 1107, 1030}, 215);
            row({1105, 1041}, 251);
            Place(1083, 253);
            row({3, 1, 2}, 537);
            Place(1133, 324);
            row({1166, 1142}, 327);
            Place(1130, 356);
            // The writer's name takes the whole row: its buttons go up beside
            // the engine, which is short.
            row({1109, 1018, 1132, 1129}, 374);
            row({1110, 1019}, 403);
            row({1113, 1020}, 432);
            row({1111, 1125}, 461);
            row({1112, 1126, 1131}, 494);
            // The note has no y of its own here and appears where the template puts it.
            ShowControl(1251, true);
        } else if (kind == 6) {
            // This kind shows the aspect but no TV mode, so the volume takes the free right half
            // of the same row.
            row({1108, 1037}, 215);
            ShowControl(1107, false);
            ShowControl(1030, false);
            Place(1105, 215, true, 245);
            Place(1041, 215, true, 25);
            // The slider moves 200 pixels right of its template place and loses 160 of its width,
            // so that it fits beside the aspect.
            Place(1083, 217, true, 200, -160);
            row({3, 1, 2}, 261);
        } else {
            // The remaining video kinds have neither aspect nor TV mode, and the volume row moves
            // up to where they would be.
            for (int id : {1108, 1037, 1107, 1030})
                ShowControl(id, false);
            row({1105, 1041}, 215);
            Place(1083, 217);
            row({3, 1, 2}, 261);
        }
        return;
    }
    // Kinds from 300 up have no picture: everything that describes video is hidden, and the audio
    // rows move up to start at 72, where the video codec would be.
    for (int id : {1098, 1015, 1102, 1033, 1108, 1037, 1099, 1034, 1103, 1017, 1107, 1030})
        ShowControl(id, false);
    row({1100, 1022, 1104, 1035}, 72);
    row({1101, 1016, 1106, 1027}, 108);
    // Three rows of tag fields go between the audio rows and the volume, which moves from 143 down
    // to 251.
    if (kind == 302) {
        row({1171, 1178, 1172, 1179}, 143);
        row({1173, 1175, 1174, 1180}, 179);
        row({1176, 1181, 1177, 1182}, 215);
        row({1105, 1041}, 251);
        Place(1083, 253);
        row({3, 1, 2}, 312);
    } else {
        row({1105, 1041}, 143);
        Place(1083, 145);
        row({3, 1, 2}, 199);
    }
}

// -- selection changes ---------------------------------------------------------

void CCustomizeSettingsDlg::OnSelchangeVideoCodec()
{
    // Here and in the handlers below, the member takes the combo's index, or -1 when nothing is
    // selected. Nothing reaches the profile before OK.
    m_nVideoCodec = m_comboVideoCodec.GetCurSel();
}
void CCustomizeSettingsDlg::OnSelchangeSampleRate()
{
    m_nSampleRate = m_comboSampleRate.GetCurSel();
}
void CCustomizeSettingsDlg::OnSelchangeFrameRate()
{
    m_nFrameRate = m_comboFrameRate.GetCurSel();
}
void CCustomizeSettingsDlg::OnSelchangeAudioCodec()
{
    m_nAudioCodec = m_comboAudioCodec.GetCurSel();
}
void CCustomizeSettingsDlg::OnSelchangeChannel()
{
    m_nChannel = m_comboChannel.GetCurSel();
}
void CCustomizeSettingsDlg::OnSelchangeVideoSize()
{
    m_nVideoSize = m_comboVideoSize.GetCurSel();
}
void CCustomizeSettingsDlg::OnSelchangeAspect()
{
    m_nAspect = m_comboAspect.GetCurSel();
}
void CCustomizeSettingsDlg::OnSelchangeWriteSpeed()
{
    m_nWriteSpeed = m_comboSpeed.GetCurSel();
}

void CCustomizeSettingsDlg::OnSelchangeVideoQuality()
{
    // The member and the meter both follow the new rate. UpdateDvdMeter returns at once for a
    // profile that is not of kind 10.
    m_nVideoBitrate = m_comboVideoQuality.GetCurSel();
    UpdateDvdMeter();
}

void CCustomizeSettingsDlg::OnSelchangeAudioQuality()
{
    m_nAudioBitrate = m_comboAudioQuality.GetCurSel();
    UpdateDvdMeter();
}

// The TV standard also decides the frame rate and the picture size. NTSC selects rate entry 1 and
// size entry 0, PAL rate entry 0 and size entry 1, so this depends on the order of the profile's
// lists.
void CCustomizeSettingsDlg::OnSelchangeTVMode()
{
    m_nTVMode = m_comboTVMode.GetCurSel();
    CString text;
    // Without a selection the text stays empty and neither branch below applies.
    if (m_nTVMode >= 0)
        m_comboTVMode.GetLBText(m_nTVMode, text);
    // The text is compared as shown, so it must read exactly "NTSC" or "PAL"; another entry leaves
    // rate and size alone. The members are set here because SetCurSel does not trigger their
    // handlers.
    if (text == L"NTSC") {
        m_comboFrameRate.SetCurSel(1);
        m_comboVideoSize.SetCurSel(0);
        m_nFrameRate = 1;
        m_nVideoSize = 0;
    } else if (text == L"PAL") {
        m_comboFrameRate.SetCurSel(0);
        m_comboVideoSize.SetCurSel(1);
        m_nFrameRate = 0;
        m_nVideoSize = 1;
    }
}

// Previews a preset: its vb and ab are positions in the two bitrate lists, and only those two
// combos change here. The preset itself is applied by ApplyProfileSettings on OK.
void CCustomizeSettingsDlg::OnSelchangeQuickSetting()
{
    AVOutputProfile* profile = ShownProfile();
    const struQuickSettingItem* item =
        profile != nullptr ? profile->quicksettings.GetItem(m_comboQuick.GetCurSel()) : nullptr;
    if (item != nullptr) {
        m_comboVideoQuality.SetCurSel(item->vb);
        m_comboAudioQuality.SetCurSel(item->ab);
        m_nVideoBitrate = m_comboVideoQuality.GetCurSel();
        m_nAudioBitrate = m_comboAudioQuality.GetCurSel();
    }
    // Done even when no preset was found: the volume returns to 100 percent and the meter is
    // computed from whatever the combos now show.
    ResetVolume();
    UpdateDvdMeter();
}

// The notification comes when the slider lets go of the mouse, so the label and the member change
// at the end of a drag, not during it.
void CCustomizeSettingsDlg::OnVolumeReleased(NMHDR*, LRESULT* result)
{
    const int position = m_sliderVolume.GetPos();
    m_fVolume = static_cast<float>(position);
    SetVolumeLabel(position);
    *result = 0;
}

void CCustomizeSettingsDlg::OnSelchangeOutputFormat()
{
    int selection = m_comboOutputFormat.GetCurSel();
    // No selection (-1) or an index past the last profile falls back to the first profile.
    m_nProfileIndex = selection > 0 && selection < g_ProfileManager.GetProfileCount() ? selection : 0;
    FillProfileControls();
    // Comes after the fill, so the volume shown for the new format is 100 rather than the
    // profile's stored one.
    ResetVolume();
}

// -- the buttons ---------------------------------------------------------------

void CCustomizeSettingsDlg::OnDefault()
{
    // Shows the defaults in the controls and copies them to the members; the profile and the
    // settings are written only by OK.
    AVOutputProfile* profile = ShownProfile();
    if (profile == nullptr)
        return;
    LayoutControls();
    m_comboQuick.SetCurSel(profile->quicksettings.defaultItem.id);
    // Ties a combo to the list it shows and to the member that holds its index, so one loop can
    // reset them all. A new value list needs a row here as well as a line in FillProfileControls.
    struct Entry {
        CComboBox* combo;
        const struValueList* list;
        int* member;
    };
    const Entry entries[] = {
        {&m_comboVideoQuality, &profile->video_bitrate, &m_nVideoBitrate},
        {&m_comboAudioQuality, &profile->audio_bitrate, &m_nAudioBitrate},
        {&m_comboSampleRate, &profile->samplerate, &m_nSampleRate},
        {&m_comboChannel, &profile->channel, &m_nChannel},
        {&m_comboVideoSize, &profile->video_size, &m_nVideoSize},
        {&m_comboFrameRate, &profile->framerate, &m_nFrameRate},
        {&m_comboAspect, &profile->aspectrate, &m_nAspect},
        {&m_comboVideoCodec, &profile->video_codec, &m_nVideoCodec},
        {&m_comboAudioCodec, &profile->audio_codec, &m_nAudioCodec},
        {&m_comboTVMode, &profile->tvmode, &m_nTVMode},
    };
    // As in FillValueCombo, the index is read back, so a default outside the list gives -1.
    for (const Entry& e : entries) {
        e.combo->SetCurSel(e.list->defaultItem.list_index);
        *e.member = e.combo->GetCurSel();
    }
    m_fVolume = 100.0f;
    m_sliderVolume.SetPos(100);
    SetVolumeLabel(100);
    DefaultMetadata();
}

void CCustomizeSettingsDlg::ApplyProfileSettings()
{
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (profile == nullptr)
        return;
    // The tag texts go to the settings only for the kind that shows their fields.
    if (profile->list_index == 302)
        ApplyMetadata();
    // All arguments but the volume are int indices, so two swapped ones would still compile. Keep
    // their order in step with SetSelections.
    profile->SetSelections(m_nVideoCodec, m_nVideoSize, m_nVideoBitrate, m_nFrameRate, m_nAudioBitrate, m_nAudioCodec,
                           m_nSampleRate, m_nChannel, m_nAspect, m_fVolume, m_nTVMode);
    // A profile without quick settings leaves the combo without a selection:
    // there is no preset to apply then.
    const int quick = m_comboQuick.GetCurSel();
    if (quick >= 0)
        g_ProfileManager.ApplyQuickSetting(quick);
}

// Does not call the base class; it stores the choices and ends the dialog itself. ApplyDvdSettings
// reads the check box and edit fields, so it has to run while the window still exists.
void CCustomizeSettingsDlg::OnOK()
{
    ApplyProfileSettings();
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (profile != nullptr && profile->list_index == 10)
        ApplyDvdSettings();
    EndDialog(IDOK);
}

BOOL CCustomizeSettingsDlg::DestroyWindow()
{
    // A writer list the burner posted after the dialog's last look is the
    // receiver's to free, and the burner must not post to a closed window.
    g_FoxBurner.ReleaseOwner(this);
    // The owner is released first, so no further list arrives after this loop. The loop must run
    // before the base call: destroying the window drops its queued messages, and the lists they
    // point to would never be freed. The filter takes only this one message, and Take decides
    // whether its pointer may be deleted.
    if (::IsWindow(m_hWnd)) {
        MSG msg;
        while (::PeekMessageW(&msg, m_hWnd, WM_BURNER_DEVICE_LIST, WM_BURNER_DEVICE_LIST, PM_REMOVE))
            if (OwnMessages::Take(reinterpret_cast<CStringList*>(msg.wParam), WM_BURNER_DEVICE_LIST))
                delete reinterpret_cast<CStringList*>(msg.wParam);
    }
    return CDialog::DestroyWindow();
}
