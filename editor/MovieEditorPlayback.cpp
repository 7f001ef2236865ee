// The movie editor's preview: play, pause, seek with the trim slider, mark
// the trim, capture frames, and the still grabbed when the editor opens.
// Times are tenths of a second; the trim page and the time field show whole
// seconds.
#include "editor/MovieEditorDlg.h"

#include "common/SourceInfo.h"
#include "core/AppSettings.h"
#include "core/EncoderProxyNotices.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/OwnMessages.h"
#include "core/SkinBox.h"
#include "core/TimeFormat.h"
#include "core/Utility.h"
#include "editor/EditorMessages.h"
#include "editor/EditorResource.h"
#include "resources/resource.h"

#include <process.h>

#include <algorithm>
#include <cmath>

namespace {

const COLORREF kMagenta = 0xFF00FF;
// A change of a time counts above this many tenths.
const double kTimeThreshold = 0.05;

// Whole seconds of a time in tenths: trunc(tenths) / 10.
int WholeSeconds(double tenths)
{
    if (!(tenths > 0.0))
        return 0;
    if (tenths > 2147483647.0)
        return 214748364;
    return static_cast<int>(tenths) / 10;
}

}  // namespace

void CMovieEditorDlg::SetPlayLook(bool pauseLook)
{
    if (pauseLook) {
        m_play.SetBitmapResources(IDB_ME_PAUSE_OVER, kMagenta, IDB_PREVIEW_PAUSE, kMagenta, IDB_ME_PAUSE_PRESSED,
                                  kMagenta);
        m_play.SetTooltipText(GetLanguageSectionString(L"Movie Editor", kEditorPause, L"Pause"));
    } else {
        m_play.SetBitmapResources(IDB_ME_PLAY_OVER, kMagenta, IDB_PREVIEW_PLAY, kMagenta, IDB_ME_PLAY_PRESSED,
                                  kMagenta);
        m_play.SetTooltipText(GetLanguageSectionString(L"Movie Editor", kEditorPlay, L"Play"));
    }
}

void CMovieEditorDlg::ShowTimeRange(int first, int second)
{
    const CString digits = FormatTimeRange(first, second);
    if (m_time.GetElementCount() > 0)
        m_time.FillInputPositions(digits, 0, TRUE);
}

void CMovieEditorDlg::ShowTime()
{
    ShowTimeRange(WholeSeconds(m_dPosition), WholeSeconds(m_dDuration));
}

void CMovieEditorDlg::ResetSliderRange()
{
    m_slider.SetRange(m_dMinimum, m_dDuration);
    m_slider.SetSelection(m_dStart, m_dEnd);
}

void CMovieEditorDlg::SendMarkTimes(bool start, bool end)
{
    if (m_trimPage.m_hWnd == nullptr)
        return;
    if (start)
        m_trimPage.SendMessage(WM_SET_START_TIME, static_cast<WPARAM>(WholeSeconds(m_dStart)));
    if (end)
        m_trimPage.SendMessage(WM_SET_END_TIME, static_cast<WPARAM>(WholeSeconds(m_dEnd)));
    m_trimPage.SendMessage(WM_SELECTED_LENGTH, static_cast<WPARAM>(WholeSeconds(m_dEnd - m_dStart)));
}

void CMovieEditorDlg::OnPlayPause()
{
    if (m_pItem == nullptr || m_bCapturing)
        return;
    if (m_pool.GetPreviewState() != PROXY_STATE_NONE) {
        TogglePause();
        return;
    }
    if (!m_pool.RestartEncoderProxy()) {
        ShowEncoderSetupError();
        return;
    }
    const struCSourceInfo& item = *m_pItem;
    int audioTrack = -1;
    const int selected = item.nSelectedStream;
    if (selected != item.nDefaultStream && selected >= 0 && selected < item.nAudioStreams &&
        selected < static_cast<int>(sizeof(item.arrAudioStreamId) / sizeof(item.arrAudioStreamId[0])))
        audioTrack = item.arrAudioStreamId[selected];
    if (!m_pool.PlayPreview(0, item.strSourceFile, m_preview.GetSafeHwnd(), g_AppSettings.strTempFolder,
                            item.nPreviewFlag, item.nFileFMT, item.szVideoCodec, audioTrack)) {
        // A command the process did not take comes back as a failed play.
        Log(1, L"Editor preview of %s not started\n", static_cast<LPCWSTR>(item.strSourceFile));
        return;
    }
    ResetSliderRange();
    m_slider.SetPos(0.0);
    SetPlayLook(true);
    m_preview.ShowBackgroundCarvan(1);
    m_preview.Invalidate(FALSE);
    Invalidate();
}

void CMovieEditorDlg::TogglePause()
{
    const int state = m_pool.GetPreviewState();
    if (state == PROXY_STATE_PLAYING)
        SetPlayLook(false);
    else if (state == PROXY_STATE_PLAY_PAUSED)
        SetPlayLook(true);
    else
        return;
    m_pool.SendPlaybackControl(PLAY_PAUSE_TOGGLE, 0.0f);
}

int CMovieEditorDlg::CaptureFrame()
{
    // The capture waits for the process while dispatching messages: nothing
    // that starts another capture, or ends the preview, may run meanwhile.
    if (m_bCapturing)
        return 0;
    m_bCapturing = true;
    // Cancel and the close box stay: closing ends the process, which ends the wait.
    CWnd* busy[] = {&m_ok, &m_play, &m_stop, &m_capture, &m_markIn, &m_markOut, &m_tabs};
    for (CWnd* control : busy)
        control->EnableWindow(FALSE);
    int result = 1;
    if (m_pool.GetPreviewState() != PROXY_STATE_NONE) {
        CString path;
        result = m_pool.CaptureScreenShot(path) ? 1 : 0;
        // A capture that failed saved nothing: the still shown before stays,
        // rather than an older capture or none at all.
        if (result != 0 && !path.IsEmpty())
            m_strShownStill = path;
    }
    for (CWnd* control : busy)
        control->EnableWindow(TRUE);
    m_bCapturing = false;
    return result;
}

void CMovieEditorDlg::OnCaptureImage()
{
    CaptureFrame();
}

void CMovieEditorDlg::ShowStoppedStill()
{
    SetPlayLook(false);
    // The thumb and the time stay at the editor's position (after Stop, the
    // frame the still shows).
    ShowTime();
    ResetSliderRange();
    m_slider.SetPos(m_dPosition);
    m_preview.SetBackImage(m_strShownStill);
    m_preview.ShowBackgroundCarvan(0);
    m_preview.Invalidate(FALSE);
    Invalidate();
}

void CMovieEditorDlg::OnStop()
{
    if (m_pItem == nullptr || m_bCapturing)
        return;
    if (m_pool.GetPreviewState() != PROXY_STATE_NONE) {
        CaptureFrame();
        m_pool.SendPlaybackControl(PLAY_STOP, 0.0f);
    }
    m_pool.StopAllEncoderProxies();
    ShowStoppedStill();
}

void CMovieEditorDlg::OnMarkIn()
{
    if (m_dEnd <= m_dPosition)
        return;
    m_dStart = m_dPosition;
    m_slider.m_dStart = m_dPosition;
    m_slider.Invalidate(FALSE);
    SendMarkTimes(true, false);
}

void CMovieEditorDlg::OnMarkOut()
{
    if (m_dStart >= m_dPosition)
        return;
    m_dEnd = m_dPosition;
    m_slider.m_dEnd = m_dPosition;
    m_slider.Invalidate(FALSE);
    SendMarkTimes(false, true);
}

LRESULT CMovieEditorDlg::OnRangeChanging(WPARAM wParam, LPARAM)
{
    if ((wParam & SLIDER_START) && std::fabs(m_slider.m_dStart - m_dStart) > kTimeThreshold) {
        m_dStart = m_slider.m_dStart;
        SendMarkTimes(true, false);
    }
    if ((wParam & SLIDER_END) && std::fabs(m_slider.m_dEnd - m_dEnd) > kTimeThreshold) {
        m_dEnd = m_slider.m_dEnd;
        SendMarkTimes(false, true);
    }
    if ((wParam & SLIDER_THUMB) && std::fabs(m_slider.m_dPos - m_dPosition) > kTimeThreshold) {
        m_dPosition = m_slider.m_dPos;
        ShowTime();
        m_bThumbMoved = true;  // a dragged mark takes the thumb along too
    }
    m_bDragging = 1;
    return 0;
}

LRESULT CMovieEditorDlg::OnRangeChanged(WPARAM wParam, LPARAM)
{
    if (wParam & SLIDER_START) {
        m_dStart = m_slider.m_dStart;
        SendMarkTimes(true, false);
    }
    if (wParam & SLIDER_END) {
        m_dEnd = m_slider.m_dEnd;
        SendMarkTimes(false, true);
    }
    if (m_pool.GetPreviewContext() != 0) {
        if (m_pool.GetPreviewState() == PROXY_STATE_PLAY_PAUSED)
            SetPlayLook(true);  // the seek resumes playback
        m_dPosition = m_slider.m_dPos;
        m_pool.SendPlaybackControl(PLAY_SEEK, static_cast<float>(m_dPosition / 10.0));
        ShowTime();
    } else if (m_bThumbMoved && m_pool.GetPreviewState() == PROXY_STATE_NONE) {
        // Nothing plays: the still is taken at the thumb's new place.
        m_dPosition = m_slider.m_dPos;
        ShowTime();
        GrabStillAt(m_dPosition / 10.0);
    }
    m_bThumbMoved = false;
    m_bDragging = 0;
    return 0;
}

LRESULT CMovieEditorDlg::OnResetTrim(WPARAM, LPARAM)
{
    TogglePause();
    const bool thumbMoved = std::fabs(m_dPosition - m_dMinimum) > kTimeThreshold;
    m_dPosition = m_dStart = m_dMinimum;
    m_dEnd = m_dDuration;
    m_slider.SetSelection(m_dMinimum, m_dDuration);
    m_slider.SetPos(0.0);
    ShowTime();
    SendMarkTimes(true, true);
    // Nothing plays: the still follows the thumb to the start.
    if (thumbMoved && m_pool.GetPreviewState() == PROXY_STATE_NONE)
        GrabStillAt(m_dMinimum / 10.0);
    return 0;
}

LRESULT CMovieEditorDlg::OnPlayerStatus(WPARAM wParam, LPARAM)
{
    // Read only when it is the editor pool's own notice: any program can send this.
    const ProxyScreenShotNotice* notice = reinterpret_cast<const ProxyScreenShotNotice*>(wParam);
    if (!OwnMessages::Take(notice, WM_PLAYER_STATUS))
        return 0;
    const int status = notice->nStatus;
    if (status == PROXY_PLAYER_ENDED) {
        Log(0, L"MovieEditor, got capture image resault.\n");
        // The player holds the last picture as a pause does: Play starts
        // over, Stop and Capture image take the picture in view.
        SetPlayLook(false);
    }
    // A saved picture tells where its frame is: the still that Stop shows.
    const bool placed =
        status == PROXY_PLAYER_POSITION || status == PROXY_PLAYER_PICTURE_SAVED || status == PROXY_PLAYER_ENDED;
    if (placed && m_bDragging == 0) {
        double position = notice->dPosition * 10.0;
        if (m_dDuration > 0.0)
            position = std::min(position, m_dDuration);
        if (std::fabs(position - m_dPosition) > kTimeThreshold) {
            m_dPosition = position;
            ShowTime();
            m_slider.SetPos(m_dPosition);
        }
    }
    return 0;
}

LRESULT CMovieEditorDlg::OnPlayFailed(WPARAM, LPARAM lParam)
{
    // Only the pool's own word stops the playback: any program can send this.
    if (!TakePlayFailed(lParam))
        return 0;
    m_pool.StopAllEncoderProxies();
    // The thumb and the time show the editor's own position, which Mark-in
    // and Mark-out take: at 0 they would mark a place the user cannot see.
    ShowStoppedStill();
    PlainMessageBox(GetLanguageString(kStrPlayFailed, L"This file cannot be played."), MB_OK);
    return 0;
}

// ---------------------------------------------------------------- the still grab

bool CMovieEditorDlg::IsGrabRunning() const
{
    return m_hGrabThread != nullptr && ::WaitForSingleObject(m_hGrabThread, 0) == WAIT_TIMEOUT;
}

LRESULT CMovieEditorDlg::OnGrabStill(WPARAM, LPARAM)
{
    if (m_pItem == nullptr || m_hGrabThread != nullptr || m_bClosing)
        return 0;
    StartGrab(StillGrabPosition(m_pItem->mediaInfo.nDurationMs));
    return 0;
}

void CMovieEditorDlg::GrabStillAt(double seconds)
{
    if (m_pItem == nullptr || m_bClosing)
        return;
    // One grab at a time: the last place asked for is grabbed after the
    // running one.
    m_dPendingGrab = seconds;
    if (m_hGrabThread == nullptr)
        StartPendingGrab();
}

void CMovieEditorDlg::StartPendingGrab()
{
    const double seconds = m_dPendingGrab;
    m_dPendingGrab = -1.0;
    if (seconds < 0.0 || m_pItem == nullptr || m_bClosing)
        return;
    m_strShownStill = m_strStillFile;
    StartGrab(seconds);
}

void CMovieEditorDlg::StartGrab(double seconds)
{
    m_strGrabSource = m_pItem->strSourceFile;
    m_dGrabPosition = seconds;
    m_bAbandonGrab = 0;
    // A still left by an earlier item must not stand in for this item's when
    // the grab writes none.
    if (!::DeleteFileW(m_strShownStill)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            Log(1, L"[error] Cannot delete the old still %s, error %lu\n", static_cast<LPCWSTR>(m_strShownStill),
                error);
    }
    EnableDuringGrab(FALSE);
    m_hGrabThread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CMovieEditorDlg::GrabStillThread, this, 0, nullptr));
    if (m_hGrabThread == nullptr) {
        Log(1, L"[error] The still-grab thread could not start.\n");
        PostMessage(WM_STILL_GRABBED, 0, 0);
    }
}

unsigned __stdcall CMovieEditorDlg::GrabStillThread(void* editor)
{
    CMovieEditorDlg* self = static_cast<CMovieEditorDlg*>(editor);
    if (self == nullptr)
        return 0;
    bool grabbed = false;
    bool started = true;
    if (!self->m_bAbandonGrab)
        grabbed =
            self->m_pool.GrabMediaImage(self->m_strGrabSource, self->m_strShownStill, self->m_dGrabPosition, &started);
    // The editor's pool leaves the box to the editor, which shows it on the
    // thread whose start failed.
    if (!started && !self->m_bAbandonGrab)
        ShowEncoderSetupError();
    // The UI thread shows the still: the preview's canvases are its own.
    if (!self->m_bAbandonGrab)
        ::PostMessageW(self->m_hWnd, WM_STILL_GRABBED, grabbed ? 1 : 0, started ? 1 : 0);
    return 0;
}

LRESULT CMovieEditorDlg::OnStillGrabbed(WPARAM, LPARAM started)
{
    EndGrabThread();
    m_bStillGrabDone = true;
    // Without a process there is no still to show: the preview keeps its background.
    if (!m_bClosing && started) {
        // The still is in view before the buttons that waited for it come back.
        m_preview.SetBackImage(m_strShownStill);
        m_preview.Invalidate(FALSE);
        m_preview.UpdateWindow();
        SetForegroundWindow();
    }
    EnableDuringGrab(TRUE);
    StartPendingGrab();
    return 0;
}

void CMovieEditorDlg::EnableDuringGrab(BOOL enable)
{
    // OK waits for the still; so do the playback buttons and the tabs, whose
    // watermark page stops the preview: either would take the pool from under
    // the grab. Cancel and the close box stay: closing ends the grab's process
    // and waits for its thread.
    for (CWnd* control : {static_cast<CWnd*>(&m_ok), static_cast<CWnd*>(&m_play), static_cast<CWnd*>(&m_stop),
                          static_cast<CWnd*>(&m_capture), static_cast<CWnd*>(&m_tabs)})
        control->EnableWindow(enable);
}

void CMovieEditorDlg::EndGrabThread()
{
    // The wait dispatches messages: the still's own notice may arrive in it.
    if (m_hGrabThread == nullptr || m_bJoiningGrab)
        return;
    m_bJoiningGrab = true;
    ::InterlockedExchange(&m_bAbandonGrab, 1);
    // The grab waits on its process: ending the editor's processes ends the
    // wait. A process the grab is still starting joins the pool a moment
    // later, so they are ended again on every slice until the thread is done.
    const EncoderProxyLimits& limits = EncoderProxyClient::GetLimits();
    const DWORD limitMs = limits.initMs + limits.grabMs + 10000;
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (::WaitForSingleObject(m_hGrabThread, 0) == WAIT_OBJECT_0)
            break;
        if (::GetTickCount() - start >= limitMs) {
            Log(1, L"[error] The still-grab thread did not end within %lu ms.\n", limitMs);
            m_bJoiningGrab = false;
            return;  // the handle stays: IsGrabRunning keeps the object alive
        }
        if (m_bClosing || m_pItem == nullptr)
            m_pool.StopAllEncoderProxies();
        ::MsgWaitForMultipleObjects(1, &m_hGrabThread, FALSE, 50, QS_ALLINPUT);
        PumpMessages();
    }
    ::CloseHandle(m_hGrabThread);
    m_hGrabThread = nullptr;
    m_bJoiningGrab = false;
}
