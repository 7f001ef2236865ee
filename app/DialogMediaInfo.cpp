#include "app/DialogMediaInfo.h"

#include "app/SourceInfo.h"

#include <algorithm>

namespace {

// The room the dialog's OK and Cancel buttons keep below the window, and
// the gap above it.
const int kTopGap = 5;
const int kButtonRoom = 30;

}  // namespace

CDialogMediaInfo::CDialogMediaInfo(struCSourceInfo* item, CWnd* parent) : CDialog(IDD, parent), m_pItem(item) {}

void CDialogMediaInfo::FillMediaProperties(COXPropertiesWnd& window, const struCSourceInfo& item)
{
    const ProxyMediaDetail& info = item.mediaInfo;
    auto add = [&window](LPCWSTR name, const CString& value, LPCWSTR category) {
        window.AddPropertyRow(name, value, nullptr, category, nullptr);
    };
    const wchar_t* general = L"General Info";
    // The file as the user added it: the encoder may have read it under a
    // shorter name (a path past MAX_PATH, a name outside the code page).
    add(L" 1.Path", item.strSourceFile.IsEmpty() ? DetailText(info.szPath) : item.strSourceFile, general);
    add(L" 2.Type", DetailText(info.szType), general);
    add(L" 3.Size", DetailText(info.szSize), general);
    add(L" 4.Length", DetailText(info.szLength), general);
    add(L" 5.Bitrate", DetailText(info.szBitRate), general);

    const int videos = std::min(std::max(info.nVideoEntries, 0), static_cast<int>(PROXY_DETAIL_VIDEO_ENTRIES));
    for (int i = 0; i < videos; ++i) {
        const ProxyVideoDetail& video = info.video[i];
        CString category;
        category.Format(L"%s%d", L"Video Stream #", i);
        add(L" 1.Index", DetailText(video.szIndex), category);
        add(L" 2.ID", DetailText(video.szId), category);
        add(L" 3.Format", DetailText(video.szFormat), category);
        add(L" 4.Profile", DetailText(video.szProfile), category);
        add(L" 5.Bitrate", DetailText(video.szBitRate), category);
        add(L" 6.Width", DetailText(video.szWidth), category);
        add(L" 7.Height", DetailText(video.szHeight), category);
        add(L" 8.Aspect", DetailText(video.szAspect), category);
        add(L" 9.Framerate", DetailText(video.szFrameRate), category);
        add(L"10.Scan type", DetailText(video.szScanType), category);
        add(L"11.Scan order", DetailText(video.szScanOrder), category);
    }

    const int audios = std::min(std::max(info.nAudioEntries, 0), static_cast<int>(PROXY_DETAIL_AUDIO_ENTRIES));
    for (int i = 0; i < audios; ++i) {
        const ProxyAudioDetail& audio = info.audio[i];
        CString category;
        category.Format(L"%s%d", L"Audio Stream #", i);
        add(L" 1.Index", DetailText(audio.szIndex), category);
        add(L" 2.ID", DetailText(audio.szId), category);
        add(L" 3.Format", DetailText(audio.szFormat), category);
        add(L" 4.Format Info", DetailText(audio.szFormatInfo), category);
        add(L" 5.Channel", DetailText(audio.szChannels), category);
        add(L" 6.Channel Position", DetailText(audio.szChannelPositions), category);
        add(L" 7.Sample Rate", DetailText(audio.szSampleRate), category);
        add(L" 8.Bitrate", DetailText(audio.szBitRate), category);
        add(L" 9.Delay", DetailText(audio.szDelay), category);
        add(L"10.Language", DetailText(audio.szLanguage), category);
    }

    CComboBoxEx* combo = window.GetComboBox();
    for (int i = 0; i < audios; ++i) {
        CString entry;
        entry.Format(L"Current Select Audio: #%d", i);
        COMBOBOXEXITEMW record{};
        record.mask = CBEIF_TEXT;
        record.iItem = i;
        record.pszText = entry.GetBuffer();
        combo->InsertItem(&record);
        entry.ReleaseBuffer();
    }
    combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(item.nSelectedStream), 0);
}

BOOL CDialogMediaInfo::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_pItem == nullptr || !m_properties.Create(this, CRect(0, 0, 0, 0)))
        return TRUE;  // an empty dialog: OK and Cancel still close it
    FillMediaProperties(m_properties, *m_pItem);
    m_properties.ShowComboBox(TRUE);
    m_properties.ShowToolBar(FALSE);
    m_properties.ShowDescriptionPane(FALSE);
    m_properties.SetSortProperties(FALSE);
    CRect client;
    GetClientRect(&client);
    client.top += kTopGap;
    client.bottom -= kButtonRoom;
    m_properties.MoveWindow(&client);
    return TRUE;
}

void CDialogMediaInfo::OnOK()
{
    if (m_pItem != nullptr && m_properties.GetSafeHwnd() != nullptr) {
        const int chosen = static_cast<int>(m_properties.GetComboBox()->SendMessage(CB_GETCURSEL, 0, 0));
        if (chosen != CB_ERR) {
            m_nChosenAudio = chosen;
            m_pItem->nSelectedStream = chosen;
        }
    }
    CDialog::OnOK();
}
