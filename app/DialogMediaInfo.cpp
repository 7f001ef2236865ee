#include "app/DialogMediaInfo.h"

#include "app/SourceInfo.h"

#include <algorithm>

namespace {

// Texts of the probe's detail block may come without a terminator.
template <size_t N>
CString Detail(const WireChar (&text)[N])
{
    size_t n = 0;
    while (n < N && text[n] != 0)
        ++n;
    return CString(reinterpret_cast<const wchar_t*>(text), static_cast<int>(n));
}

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
    add(L" 1.Path", Detail(info.szPath), general);
    add(L" 2.Type", Detail(info.szType), general);
    add(L" 3.Size", Detail(info.szSize), general);
    add(L" 4.Length", Detail(info.szLength), general);
    add(L" 5.Bitrate", Detail(info.szBitRate), general);

    const int videos = std::min(std::max(info.nVideoEntries, 0), static_cast<int>(PROXY_DETAIL_VIDEO_ENTRIES));
    for (int i = 0; i < videos; ++i) {
        const ProxyVideoDetail& video = info.video[i];
        CString category;
        category.Format(L"%s%d", L"Video Stream #", i);
        add(L" 1.Index", Detail(video.szIndex), category);
        add(L" 2.ID", Detail(video.szId), category);
        add(L" 3.Format", Detail(video.szFormat), category);
        add(L" 4.Profile", Detail(video.szProfile), category);
        add(L" 5.Bitrate", Detail(video.szBitRate), category);
        add(L" 6.Width", Detail(video.szWidth), category);
        add(L" 7.Height", Detail(video.szHeight), category);
        add(L" 8.Aspect", Detail(video.szAspect), category);
        add(L" 9.Framerate", Detail(video.szFrameRate), category);
        add(L"10.Scan type", Detail(video.szScanType), category);
        add(L"11.Scan order", Detail(video.szScanOrder), category);
    }

    const int audios = std::min(std::max(info.nAudioEntries, 0), static_cast<int>(PROXY_DETAIL_AUDIO_ENTRIES));
    for (int i = 0; i < audios; ++i) {
        const ProxyAudioDetail& audio = info.audio[i];
        CString category;
        category.Format(L"%s%d", L"Audio Stream #", i);
        add(L" 1.Index", Detail(audio.szIndex), category);
        add(L" 2.ID", Detail(audio.szId), category);
        add(L" 3.Format", Detail(audio.szFormat), category);
        add(L" 4.Format Info", Detail(audio.szFormatInfo), category);
        add(L" 5.Channel", Detail(audio.szChannels), category);
        add(L" 6.Channel Position", Detail(audio.szChannelPositions), category);
        add(L" 7.Sample Rate", Detail(audio.szSampleRate), category);
        add(L" 8.Bitrate", Detail(audio.szBitRate), category);
        add(L" 9.Delay", Detail(audio.szDelay), category);
        add(L"10.Language", Detail(audio.szLanguage), category);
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
