// The main window's preview player: the selected item plays in the preview
// window through an encoder process of the main pool, which draws into the
// window itself and reports the position; Play/Pause, Stop, the trackbar and
// Snapshot steer it.
//
// The pool also probes added files and runs conversions, and stopping the
// preview empties it. So the player refuses to start while the pool is busy
// with something else, and a stop during such work ends only the preview's
// own process.
#include "app/MovaltoDlg.h"

#include "common/SourceInfo.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/OwnMessages.h"
#include "core/SkinBox.h"
#include "core/TimeFormat.h"
#include "oxctl/edit/OXMaskedEdit.h"
#include "resources/resource.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

int g_bFollowPlayerPosition = 1;

namespace {

// Characters of the snapshot path buffer posted to the dialog.
const size_t kSnapshotPathChars = 260;

// "hhmmss//hhmmss" as the field shows it without a mask: "hh:mm:ss//hh:mm:ss".
CString WithTimeSeparators(const CString& digits)
{
    if (digits.GetLength() != 14)
        return digits;
    CString text;
    text.Format(L"%s:%s:%s//%s:%s:%s", (LPCWSTR)digits.Mid(0, 2), (LPCWSTR)digits.Mid(2, 2), (LPCWSTR)digits.Mid(4, 2),
                (LPCWSTR)digits.Mid(8, 2), (LPCWSTR)digits.Mid(10, 2), (LPCWSTR)digits.Mid(12, 2));
    return text;
}

// Whole seconds of a position in seconds, kept within what the trackbar holds.
int WholeSeconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    if (seconds > 21474836.0)
        return 21474836;
    return static_cast<int>(std::trunc(seconds));
}

}  // namespace

int CMovaltoDlg::GetPreviewTrackbarPos()
{
    return static_cast<int>(SendDlgItemMessage(IDC_PREVIEW_SLIDER, TBM_GETPOS, 0, 0));
}

void CMovaltoDlg::ShowPreviewTime(int position, int duration)
{
    const CString digits = FormatTimeRange(position, duration);
    HWND field = ::GetDlgItem(m_hWnd, IDC_PREVIEW_TIME);
    if (field == NULL)
        return;
    // The field is a masked edit once the window's look is set up; the digits
    // are then poured into its input positions.
    COXMaskedEdit* masked = dynamic_cast<COXMaskedEdit*>(CWnd::FromHandlePermanent(field));
    if (masked != nullptr && masked->GetElementCount() > 0)
        masked->FillInputPositions(digits, 0, TRUE);
    else
        ::SetWindowTextW(field, WithTimeSeparators(digits));
}

void CMovaltoDlg::OnPreviewPlay()
{
    if (m_encoderPool.GetPreviewState() != PROXY_STATE_NONE) {
        TogglePreviewPause();
        return;
    }
    // Restarting the pool would end the encoders of a run or of the adding.
    if (g_AppSettings.bConverting || IsAddingFiles()) {
        Log(0, L"Preview refused: the encoder pool is busy\n");
        return;
    }
    const long row = CurrentRow();
    if (row < 0 || row >= GetItemCount())
        return;
    if (!RestartEncodersOrSayWhy())
        return;
    struCSourceInfo* item = GetItem(static_cast<int>(row));
    if (item == nullptr)
        return;
    // The item's default track plays as the file's own choice; a choice
    // outside the item's streams does too.
    int audioTrack = -1;
    const int selected = item->nSelectedStream;
    if (selected != item->nDefaultStream && selected >= 0 && selected < item->nAudioStreams &&
        selected < static_cast<int>(sizeof(item->arrAudioStreamId) / sizeof(item->arrAudioStreamId[0])))
        audioTrack = item->arrAudioStreamId[selected];
    if (!m_encoderPool.PlayPreview(static_cast<int>(row), item->strSourceFile, m_previewWindow.GetSafeHwnd(),
                                   g_AppSettings.szOutputFolder, item->nPreviewFlag, item->nFileFMT, item->szVideoCodec,
                                   audioTrack)) {
        // A command the process did not take is reported as a failed play
        // (WM_PLAY_FAILED, already posted), which stops the preview.
        Log(1, L"Preview of %s not started\n", (LPCWSTR)item->strSourceFile);
        return;
    }

    m_nPreviewDuration = item->mediaInfo.nDurationMs > 0 ? item->mediaInfo.nDurationMs / 100 : 0;
    SendDlgItemMessage(IDC_PREVIEW_SLIDER, TBM_SETRANGEMIN, FALSE, 0);
    SendDlgItemMessage(IDC_PREVIEW_SLIDER, TBM_SETRANGEMAX, FALSE, m_nPreviewDuration);
    SendDlgItemMessage(IDC_PREVIEW_SLIDER, TBM_SETPOS, FALSE, 0);

    SetPreviewPlayLook(true);
    m_previewWindow.ShowBackgroundCarvan(1);
    m_previewWindow.Invalidate();
    Invalidate();
}

void CMovaltoDlg::TogglePreviewPause()
{
    const int state = m_encoderPool.GetPreviewState();
    if (state == PROXY_STATE_PLAYING)
        SetPreviewPlayLook(false);
    else if (state == PROXY_STATE_PLAY_PAUSED)
        SetPreviewPlayLook(true);
    else
        return;
    m_encoderPool.SendPlaybackControl(PLAY_PAUSE_TOGGLE, 0.0f);
}

void CMovaltoDlg::OnPreviewStop()
{
    if (m_encoderPool.GetPreviewState() != PROXY_STATE_NONE)
        m_encoderPool.SendPlaybackControl(PLAY_STOP, 0.0f);
    if (g_AppSettings.bConverting || IsAddingFiles()) {
        // Only the preview's own process goes: the others are the run's or
        // the adding's.
        m_encoderPool.RemovePreviewProxy();
    } else {
        m_encoderPool.StopAllEncoderProxies();
    }
    m_previewWindow.ShowBackgroundCarvan(0);
    m_previewWindow.Invalidate();
    ShowPreviewTime(0, 0);
    SendDlgItemMessage(IDC_PREVIEW_SLIDER, TBM_SETPOS, TRUE, 0);
    g_bFollowPlayerPosition = 1;
    SetPreviewPlayLook(false);
    Invalidate();
}

void CMovaltoDlg::OnPreviewSeek(UINT code)
{
    if (m_encoderPool.GetPreviewState() == PROXY_STATE_NONE)
        return;
    const int position = GetPreviewTrackbarPos();
    g_bFollowPlayerPosition = 0;
    ShowPreviewTime(position / 10, m_nPreviewDuration / 10);
    if (code != SB_ENDSCROLL)
        return;
    g_bFollowPlayerPosition = 1;
    if (m_encoderPool.GetPreviewContext() == 0)
        return;
    if (m_encoderPool.GetPreviewState() == PROXY_STATE_PLAY_PAUSED)
        SetPreviewPlayLook(true);  // the seek resumes playback
    m_encoderPool.SendPlaybackControl(PLAY_SEEK, static_cast<float>(position) / 10.0f);
}

LRESULT CMovaltoDlg::OnPlayerStatus(WPARAM wParam, LPARAM)
{
    // Read only when it is the program's own notice: any program can send this.
    const ProxyScreenShotNotice* notice = reinterpret_cast<const ProxyScreenShotNotice*>(wParam);
    if (!OwnMessages::Take(notice, WM_PLAYER_STATUS))
        return 0;
    switch (notice->nStatus) {
    case PROXY_PLAYER_POSITION:
        if (g_bFollowPlayerPosition == 1) {
            const int seconds = WholeSeconds(notice->dPosition);
            SendDlgItemMessage(IDC_PREVIEW_SLIDER, TBM_SETPOS, TRUE, seconds * 10);
            ShowPreviewTime(seconds, m_nPreviewDuration / 10);
        }
        break;
    case PROXY_PLAYER_ENDED:
        m_encoderPool.RemoveEncoderProxy(0);
        // The Stop command runs after this notice is handled.
        PostMessage(WM_COMMAND, MAKEWPARAM(IDC_PREVIEW_STOP, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
        break;
    default: break;
    }
    return 0;
}

void CMovaltoDlg::OnPreviewSnapshot()
{
    const int state = m_encoderPool.GetPreviewState();
    if (state == PROXY_STATE_NONE)
        return;
    if (state == PROXY_STATE_PLAY_PAUSED)
        SetPreviewPlayLook(true);  // the capture resumes playback
    CString path;
    if (!m_encoderPool.CaptureScreenShot(path)) {
        // Whatever path the client still holds is an earlier picture's.
        Log(1, L"Snapshot of the preview failed\n");
        PlainMessageBox(GetLanguageString(kStrCaptureFailed, L"Capture failed, no picture was saved."), MB_OK);
        return;
    }
    const size_t chars = std::max(kSnapshotPathChars, static_cast<size_t>(path.GetLength()) + 1);
    wchar_t* buffer = new wchar_t[chars]();
    wcsncpy(buffer, path, chars - 1);
    if (!OwnMessages::Post(m_hWnd, WM_SNAPSHOT_SAVED, buffer, reinterpret_cast<WPARAM>(buffer), 0))
        delete[] buffer;
}

LRESULT CMovaltoDlg::OnSnapshotSaved(WPARAM wParam, LPARAM)
{
    // Read and freed only when it is the copy the snapshot made.
    wchar_t* path = reinterpret_cast<wchar_t*>(wParam);
    if (!OwnMessages::Take(path, WM_SNAPSHOT_SAVED))
        return 0;
    CString text = GetLanguageString(kStrCaptureSaved, L"Capture complete, saved as");
    text += L" ";
    text += path;
    delete[] path;
    PlainMessageBox(text, MB_OK);
    return 0;
}

LRESULT CMovaltoDlg::OnPlayFailed(WPARAM, LPARAM lParam)
{
    // Only the pool's own word stops the preview: any program can send this.
    if (!TakePlayFailed(lParam))
        return 0;
    OnPreviewStop();
    PlainMessageBox(GetLanguageString(kStrPlayFailed, L"This file cannot be played."), MB_OK);
    return 0;
}
