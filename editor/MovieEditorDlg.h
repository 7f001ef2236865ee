// The movie editor: the modal dialog in which one source item is trimmed,
// cropped and given captions and watermark pictures, with a preview of the
// video played by the editor's own encoder processes. It works on copies;
// only OK writes the edits back into the item.
#pragma once

#include "common/BGImageWindow.h"
#include "common/EditorReplyRoute.h"
#include "core/CommonImageData.h"
#include "core/CommonTextData.h"
#include "core/EncoderProxyPool.h"
#include "editor/BitmapTab.h"
#include "editor/EditorPages.h"
#include "editor/MenuEditPanel.h"
#include "editor/MovieEditSlider.h"
#include "framework/framework.h"
#include "oxctl/edit/OXMaskedEdit.h"
#include "widgets/ButtonST.h"

#include <functional>

struct struCSourceInfo;

// Where the still of an item of `durationMs` is grabbed, in seconds: 5.0,
// or half the length for items of five seconds or less.
double StillGrabPosition(int durationMs);
// The subtitle sample's opacity for a subtitle transparency of 0..180, and
// back: the round trip gives the value it started from.
float SubtitleSampleAlpha(int transparency);
int SubtitleTransparency(float alpha);

class CMovieEditorDlg : public CDialog {
public:
    enum { IDD = 172 };
    CMovieEditorDlg(struCSourceInfo* item, CWnd* parent);
    ~CMovieEditorDlg() override;

    // Called with the route once the window exists, before any encoder process
    // starts: the owner sends the encoder replies to this editor's pool.
    void SetReplyRouteSink(std::function<void(const EditorReplyRoute*)> sink) { m_routeSink = std::move(sink); }

    BOOL DestroyWindow() override;

    // Whether the still-grab thread is still running (the object must then
    // not be deleted: the thread uses its pool).
    bool IsGrabRunning() const;
    // Whether the still grab has come back (with a still or without).
    bool IsStillGrabDone() const { return m_bStillGrabDone; }

    // Moves one edge of the crop rectangle by a step (k 0..7) or resets it (8).
    void NudgeCrop(int k);
    CRect GetCropRect() const { return CRect(m_nCropX, m_nCropY, m_nCropX + m_nCropWidth, m_nCropY + m_nCropHeight); }
    float GetScaleX() const { return m_fScaleX; }
    float GetScaleY() const { return m_fScaleY; }
    double GetStartMark() const { return m_dStart; }
    double GetEndMark() const { return m_dEnd; }
    double GetPosition() const { return m_dPosition; }
    bool IsDraggingSlider() const { return m_bDragging != 0; }
    EncoderProxyPool& GetPool() { return m_pool; }
    CMenuEditPanel& GetPanel() { return m_panel; }
    CBGImageWindowEX& GetPreview() { return m_preview; }
    CMovieEditSlider& GetSlider() { return m_slider; }
    const CString& GetShownStill() const { return m_strShownStill; }
    const CCommonTextDataList& GetTextList() const { return m_textList; }
    const CCommonImageDataList& GetImageList() const { return m_imageList; }
    CDialogStartEndTimeSetting& GetTrimPage() { return m_trimPage; }
    CDialogCropSetting& GetCropPage() { return m_cropPage; }
    CDialogWatermarkSetting& GetWatermarkPage() { return m_watermarkPage; }
    const CCommonTextDataList& GetSubtitleSample() const { return m_subtitleSample; }

    volatile int m_bClosing = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Enter and Escape do nothing: the editor ends only by OK, Cancel and its close box.
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnApplyEdits();
    afx_msg void OnCancelButton();
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnTabClicked();
    afx_msg LRESULT OnCropNudge(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeleteOverlay(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddImage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImageTransparency(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImageSize(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImageSelected(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOverlayFrameSize(WPARAM wParam, LPARAM lParam);
    // Preview and playback (MovieEditorPlayback.cpp).
    afx_msg void OnPlayPause();
    afx_msg void OnStop();
    afx_msg void OnCaptureImage();
    afx_msg void OnMarkIn();
    afx_msg void OnMarkOut();
    afx_msg LRESULT OnRangeChanging(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRangeChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnResetTrim(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPlayerStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPlayFailed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGrabStill(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStillGrabbed(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // Picks the file of an added picture; a seam for tests. Empty: cancelled.
    virtual CString ChooseImageFile();
    // Whether a picture file can be loaded.
    static bool IsImageFileLoadable(const CString& path);

    bool CreatePages();
    // The two-line box that says no encoder process could be started.
    static void ShowEncoderSetupError();
    void InitTexts();
    void InitButtons();
    void ApplyEdits();
    void ShowOverlayPage();
    void ShowPreviewControls(int show);
    void ShowCropFrame();
    void ShowCropAspect();

    void TogglePause();
    int CaptureFrame();
    void SetPlayLook(bool pauseLook);
    void ShowTime();
    void ShowTimeRange(int first, int second);
    void ResetSliderRange();
    void SendMarkTimes(bool start, bool end);
    void ShowStoppedStill();
    void StopPreview();
    void EnableDuringGrab(BOOL enable);
    // The still of the frame at a place (seconds), grabbed as the opening still is.
    void GrabStillAt(double seconds);
    void StartPendingGrab();
    void StartGrab(double seconds);
    static unsigned __stdcall GrabStillThread(void* editor);
    void EndGrabThread();

    EncoderProxyPool m_pool;
    double m_dMinimum = 0.0;
    double m_dDuration = 0.0;
    double m_dStart = 0.0;
    double m_dEnd = 0.0;
    double m_dPosition = 0.0;
    struCSourceInfo* m_pItem;
    CCommonTextDataList m_textList;
    CCommonImageDataList m_imageList;
    CCommonTextDataList m_subtitleSample;
    CString m_strStillFile;
    CBGImageWindowEX m_preview;
    COXMaskedEdit m_time;
    CMovieEditSlider m_slider;
    CString m_strShownStill;
    CButtonST m_play;
    CButtonST m_stop;
    CButtonST m_markIn;
    CButtonST m_markOut;
    CButton m_ok;
    CButton m_cancel;
    CButtonST m_capture;
    CBitmapTab m_tabs;
    CDialogStartEndTimeSetting m_trimPage;
    CDialogCropSetting m_cropPage;
    CDialogWatermarkSetting m_watermarkPage;
    CMenuEditPanel m_panel;
    int m_bDragging = 0;
    bool m_bThumbMoved = false;  // in the drag under way
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    int m_nCropX = 0;
    int m_nCropY = 0;
    int m_nCropWidth = 0;
    int m_nCropHeight = 0;
    // The size of the still the overlays are placed on, once the watermark
    // page has loaded one; written into the item on OK.
    bool m_bOverlaySizeSet = false;
    int m_nOverlayWidth = 0;
    int m_nOverlayHeight = 0;

    std::function<void(const EditorReplyRoute*)> m_routeSink;
    // The still grab: its thread, what it grabs (copied on the UI thread so
    // that the thread never reads the item) and the flag that tells it the
    // editor is going.
    HANDLE m_hGrabThread = nullptr;
    CString m_strGrabSource;
    double m_dGrabPosition = 0.0;
    double m_dPendingGrab = -1.0;  // a place to grab after the running grab (seconds)
    volatile LONG m_bAbandonGrab = 0;
    bool m_bJoiningGrab = false;
    bool m_bStillGrabDone = false;
    bool m_bCapturing = false;
};
