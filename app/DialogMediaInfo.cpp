/*
 * Shows the stored probe details of one item as numbered rows, grouped by stream, and lets the
 * user pick an audio track. OnInitDialog creates the properties window, has FillMediaProperties
 * add the rows and the combo's entries, and then sets the headings and the layout. The combo's
 * index is the track's number, so it passes unchanged between the item's nSelectedStream and the
 * control. OnOK alone writes to the item. The filling is static and gets its window and item as
 * arguments, so it needs no dialog.
 */
#include "app/DialogMediaInfo.h"

#include "app/ProbeTexts.h"
#include "common/SourceInfo.h"
#include "core/LanguageFile.h"

#include <algorithm>

namespace {

// The room the dialog's OK and Cancel buttons keep below the window, and
// the gap above it.
const int kTopGap = 5;
const int kButtonRoom = 30;
const wchar_t kSection[] = L"Media Info";

}  // namespace

// Only the pointer is kept. It may be null: the dialog then opens without its properties window,
// and OnOK stores nothing.
CDialogMediaInfo::CDialogMediaInfo(struCSourceInfo* item, CWnd* parent) : CDialog(IDD, parent), m_pItem(item) {}

// The window must already be created and still be empty: rows and combo entries are added without
// clearing anything first.
void CDialogMediaInfo::FillMediaProperties(COXPropertiesWnd& window, const struCSourceInfo& item)
{
    const ProxyMediaDetail& info = item.mediaInfo;
    // A property's number keeps the rows in their order whatever the names
    // read in the current language. The values are the encoder's, in its
    // English forms: their words are shown in the current language. The
    // number is right-aligned (" 9." over "10.") and a blank parts it from
    // the name.
    auto name = [](int number, int key, LPCWSTR english) {
        CString text;
        // Two places are enough for the numbers used below, which end at 11. Number 3 with the
        // name Size gives " 3. Size".
        text.Format(L"%2d. ", number);
        return text + GetLanguageSectionString(kSection, key, english);
    };
    // Rows added through here have their value translated. The path row calls AddPropertyRow
    // itself, so that a file name holding a known word is not changed.
    auto add = [&window, &name](int number, int key, LPCWSTR english, const CString& value, LPCWSTR category) {
        window.AddPropertyRow(name(number, key, english), ShownProbeText(value), nullptr, category, nullptr);
    };
    const CString general = GetLanguageSectionString(kSection, kMediaGeneral, L"General");
    // The file as the user added it: the encoder may have read it under a
    // shorter name (a path past MAX_PATH, a name outside the code page).
    // A name is shown as it is, whatever words it holds.
    window.AddPropertyRow(name(1, kMediaPath, L"Path"),
                          item.strSourceFile.IsEmpty() ? DetailText(info.szPath) : item.strSourceFile, nullptr, general,
                          nullptr);
    add(2, kMediaType, L"Type", DetailText(info.szType), general);
    add(3, kMediaSize, L"Size", DetailText(info.szSize), general);
    add(4, kMediaLength, L"Length", DetailText(info.szLength), general);
    add(5, kMediaBitrate, L"Bitrate", DetailText(info.szBitRate), general);

    const CString videoStream = GetLanguageSectionString(kSection, kMediaVideoStream, L"Video Stream #");
    // The count is held to the array's size: a negative count lists no stream, and one that is too
    // large stops at the array's end. Without this the loop would read outside info.video. The
    // cast gives std::min two arguments of the same type.
    const int videos = std::min(std::max(info.nVideoEntries, 0), static_cast<int>(PROXY_DETAIL_VIDEO_ENTRIES));
    for (int i = 0; i < videos; ++i) {
        const ProxyVideoDetail& video = info.video[i];
        CString category;
        // Streams 0 and 1 get the categories "Video Stream #0" and "Video Stream #1". The number
        // keeps them apart, for the rows of both have the same names.
        category.Format(L"%s%d", (LPCWSTR)videoStream, i);
        add(1, kMediaIndex, L"Index", DetailText(video.szIndex), category);
        add(2, kMediaId, L"ID", DetailText(video.szId), category);
        add(3, kMediaFormat, L"Format", DetailText(video.szFormat), category);
        add(4, kMediaProfile, L"Profile", DetailText(video.szProfile), category);
        add(5, kMediaBitrate, L"Bitrate", DetailText(video.szBitRate), category);
        add(6, kMediaWidth, L"Width", DetailText(video.szWidth), category);
        add(7, kMediaHeight, L"Height", DetailText(video.szHeight), category);
        add(8, kMediaAspect, L"Aspect", DetailText(video.szAspect), category);
        add(9, kMediaFrameRate, L"Frame rate", DetailText(video.szFrameRate), category);
        add(10, kMediaScanType, L"Scan type", DetailText(video.szScanType), category);
        add(11, kMediaScanOrder, L"Scan order", DetailText(video.szScanOrder), category);
    }

    const CString audioStream = GetLanguageSectionString(kSection, kMediaAudioStream, L"Audio Stream #");
    // Held to its array like the video count. The combo below uses the same number, so each track
    // with rows has an entry there too.
    const int audios = std::min(std::max(info.nAudioEntries, 0), static_cast<int>(PROXY_DETAIL_AUDIO_ENTRIES));
    for (int i = 0; i < audios; ++i) {
        const ProxyAudioDetail& audio = info.audio[i];
        CString category;
        category.Format(L"%s%d", (LPCWSTR)audioStream, i);
        add(1, kMediaIndex, L"Index", DetailText(audio.szIndex), category);
        add(2, kMediaId, L"ID", DetailText(audio.szId), category);
        add(3, kMediaFormat, L"Format", DetailText(audio.szFormat), category);
        add(4, kMediaFormatInfo, L"Format details", DetailText(audio.szFormatInfo), category);
        add(5, kMediaChannel, L"Channels", DetailText(audio.szChannels), category);
        add(6, kMediaChannelPosition, L"Channel layout", DetailText(audio.szChannelPositions), category);
        add(7, kMediaSampleRate, L"Sample Rate", DetailText(audio.szSampleRate), category);
        add(8, kMediaBitrate, L"Bitrate", DetailText(audio.szBitRate), category);
        add(9, kMediaDelay, L"Delay", DetailText(audio.szDelay), category);
        // A track whose tag names no language has no language row.
        const CString language = ShownLanguageCode(DetailText(audio.szLanguage));
        // The language has the last number, so leaving the row out makes no gap in the numbering.
        if (!language.IsEmpty())
            add(10, kMediaLanguage, L"Language", language, category);
    }

    const CString current = GetLanguageSectionString(kSection, kMediaCurrentAudio, L"Selected audio stream:");
    CComboBoxEx* combo = window.GetComboBox();
    for (int i = 0; i < audios; ++i) {
        CString entry;
        entry.Format(L"%s #%d", (LPCWSTR)current, i);
        COMBOBOXEXITEMW record{};
        record.mask = CBEIF_TEXT;
        // The position must be the track's number: OnOK stores the combo's index as the stream
        // without translating it.
        record.iItem = i;
        // The record wants a writable pointer. The control copies the text during InsertItem, so
        // the buffer can be released right after it.
        record.pszText = entry.GetBuffer();
        combo->InsertItem(&record);
        entry.ReleaseBuffer();
    }
    // A stored number outside the list, as with an item that has no audio track, leaves nothing
    // selected; OnOK then keeps the item's value.
    combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(item.nSelectedStream), 0);
}

BOOL CDialogMediaInfo::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(GetLanguageSectionString(kSection, kMediaTitle, L"Media Information"));
    SetDlgItemText(IDOK, GetLanguageString(kStrOk, L"OK"));
    SetDlgItemText(IDCANCEL, GetLanguageString(kStrCancel, L"Cancel"));
    // The item is tested first, so no window is created without one and the pointer is not
    // followed below. The empty rectangle is only a start: MoveWindow gives the real place at the
    // end.
    if (m_pItem == nullptr || !m_properties.Create(this, CRect(0, 0, 0, 0)))
        return TRUE;  // an empty dialog: OK and Cancel still close it
    FillMediaProperties(m_properties, *m_pItem);
    // In column order: the first heading goes to column 0, the names, and the second to column 1,
    // the values.
    const struct {
        int key;
        const wchar_t* english;
    } headings[] = {{kMediaPropertyHeading, L"Property"}, {kMediaValueHeading, L"Value"}};
    for (int column = 0; column < 2; ++column) {
        CString text = GetLanguageSectionString(kSection, headings[column].key, headings[column].english);
        LVCOLUMNW heading{};
        // Only the text is marked as set, so the columns keep their width and alignment.
        heading.mask = LVCF_TEXT;
        heading.pszText = text.GetBuffer();
        m_properties.GetTree()->SetColumn(column, &heading);
        text.ReleaseBuffer();
    }
    m_properties.ShowComboBox(TRUE);
    m_properties.ShowToolBar(FALSE);
    m_properties.ShowDescriptionPane(FALSE);
    m_properties.SetSortProperties(FALSE);
    CRect client;
    GetClientRect(&client);
    // Takes 5 off the top and 30 off the bottom: in a client area 400 high the window reaches from
    // 5 to 370, and the buttons keep the strip below it.
    client.top += kTopGap;
    client.bottom -= kButtonRoom;
    m_properties.MoveWindow(&client);
    return TRUE;
}

void CDialogMediaInfo::OnOK()
{
    // After the early return in OnInitDialog there is no item or no window, and so no combo to
    // ask.
    if (m_pItem != nullptr && m_properties.GetSafeHwnd() != nullptr) {
        const int chosen = static_cast<int>(m_properties.GetComboBox()->SendMessage(CB_GETCURSEL, 0, 0));
        // CB_ERR means that nothing is selected. Skipping it keeps -1 out of the item, and
        // GetChosenAudio goes on giving -1, its value for no choice.
        if (chosen != CB_ERR) {
            m_nChosenAudio = chosen;
            m_pItem->nSelectedStream = chosen;
        }
    }
    CDialog::OnOK();
}
