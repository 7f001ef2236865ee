/*
 * Builds the editor's window, moves values between the source item and the dialog's own copies,
 * and handles the tabs, the crop frame and the overlays. The constructor copies times, crop and
 * overlays out of the item, the handlers change the copies, and ApplyEdits writes them back before
 * it ends the dialog. Times are held here in tenths of a second while the item holds seconds, and
 * the crop is held in video pixels and scaled only for display. Each way out raises m_bClosing
 * before it stops the encoder processes, and DestroyWindow then joins the still-grab thread.
 */
#include "editor/MovieEditorDlg.h"

#include "common/SourceInfo.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/SkinBox.h"
#include "core/Utility.h"
#include "editor/EditorMessages.h"
#include "editor/EditorResource.h"
#include "editor/FontFileNames.h"
#include "resources/resource.h"

#include <cmath>
#include <memory>

namespace {

const wchar_t kSection[] = L"Movie Editor";
// Counted in video pixels, not screen pixels: with a scale of 0.25 one nudge moves the drawn frame
// by a single pixel.
const int kCropStep = 4;
const COLORREF kMagenta = 0xFF00FF;
const wchar_t kSubtitleSampleText[] = L"Subtitle test string, you can modify font, color, horizontal position.";
// A subtitle font whose names cannot be read still gets a face GDI+ knows.
const wchar_t kFallbackSubtitleFace[] = L"Arial";

// Drops the fraction towards zero: 3.9 gives 3 and -3.9 gives -3.
int Truncate(float value)
{
    // Converting a float outside int's range is undefined, so such values give 0. The test is
    // written as a negated range so that NaN, for which every comparison is false, is caught as
    // well.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int>(value);
}

}  // namespace

// The OK and Cancel buttons have handlers of their own, because OnOK and OnCancel are left empty
// for Enter and Escape. The two range messages get their numbers at run time and so need
// ON_REGISTERED_MESSAGE. Both delete messages share one handler.
BEGIN_MESSAGE_MAP(CMovieEditorDlg, CDialog)
    ON_BN_CLICKED(IDC_ME_OK, &CMovieEditorDlg::OnApplyEdits)
    ON_BN_CLICKED(IDC_ME_CANCEL, &CMovieEditorDlg::OnCancelButton)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_ME_TABS, &CMovieEditorDlg::OnTabClicked)
    ON_MESSAGE(WM_CROP_NUDGE, &CMovieEditorDlg::OnCropNudge)
    ON_MESSAGE(WM_ADD_TEXT, &CMovieEditorDlg::OnAddText)
    ON_MESSAGE(WM_DEL_TEXT, &CMovieEditorDlg::OnDeleteOverlay)
    ON_MESSAGE(WM_DEL_IMAGE, &CMovieEditorDlg::OnDeleteOverlay)
    ON_MESSAGE(WM_ADD_IMAGE, &CMovieEditorDlg::OnAddImage)
    ON_MESSAGE(WM_IMAGE_TRANSPARENCY, &CMovieEditorDlg::OnImageTransparency)
    ON_MESSAGE(WM_IMAGE_SIZE, &CMovieEditorDlg::OnImageSize)
    ON_MESSAGE(WM_IMAGE_SELECTED, &CMovieEditorDlg::OnImageSelected)
    ON_MESSAGE(WM_OVERLAY_FRAME_SIZE, &CMovieEditorDlg::OnOverlayFrameSize)
    ON_BN_CLICKED(IDC_ME_PLAY, &CMovieEditorDlg::OnPlayPause)
    ON_BN_CLICKED(IDC_ME_STOP, &CMovieEditorDlg::OnStop)
    ON_BN_CLICKED(IDC_ME_CAPTURE, &CMovieEditorDlg::OnCaptureImage)
    ON_BN_CLICKED(IDC_ME_MARK_IN, &CMovieEditorDlg::OnMarkIn)
    ON_BN_CLICKED(IDC_ME_MARK_OUT, &CMovieEditorDlg::OnMarkOut)
    ON_REGISTERED_MESSAGE(WM_RANGE_CHANGING, &CMovieEditorDlg::OnRangeChanging)
    ON_REGISTERED_MESSAGE(WM_RANGE_CHANGED, &CMovieEditorDlg::OnRangeChanged)
    ON_MESSAGE(WM_SELECTED_LENGTH, &CMovieEditorDlg::OnResetTrim)
    ON_MESSAGE(WM_PLAYER_STATUS, &CMovieEditorDlg::OnPlayerStatus)
    ON_MESSAGE(WM_PLAY_FAILED, &CMovieEditorDlg::OnPlayFailed)
    ON_MESSAGE(WM_GRAB_STILL, &CMovieEditorDlg::OnGrabStill)
    ON_MESSAGE(WM_STILL_GRABBED, &CMovieEditorDlg::OnStillGrabbed)
END_MESSAGE_MAP()

CMovieEditorDlg::CMovieEditorDlg(struCSourceInfo* item, CWnd* parent)
    : CDialog(IDD, parent), m_pool(this), m_pItem(item), m_trimPage(this), m_cropPage(this), m_watermarkPage(this)
{
    // Every start that fails here is told by the editor's own box (opening,
    // Play, the still grab), whether the process could not be created or
    // showed no window.
    m_pool.SetOwnerReportsSetupError(true);
    wchar_t folder[MAX_PATH] = L"";
    GetExeFolder(folder);
    // Folder and name are joined without a separator, so the folder must end in a backslash. The
    // name is the same for every item, which is why StartGrab deletes the old file first.
    m_strStillFile.Format(L"%s%s", folder, L"grabimage.bmp");
    // Names the picture in view: the grabbed still at first, later the file of the last successful
    // capture, and the grabbed still again when a new place is grabbed.
    m_strShownStill = m_strStillFile;
    // Without an item the times, crop and frame size keep their zeros from the header, and the
    // methods that need the item test m_pItem first.
    if (item == nullptr)
        return;
    // Seconds become tenths: 12.5 is kept as 125.0. ApplyEdits divides by 10 on the way back.
    m_dDuration = item->dDuration * 10.0;
    m_dStart = item->dStartTime * 10.0;
    m_dEnd = item->dEndTime * 10.0;
    m_textList = item->arrTextData;
    m_imageList = item->arrImageData;
    // The item keeps the crop as edges, the editor as origin and size: left 100 and right 740
    // become x 100 and width 640. ApplyEdits adds them up again.
    m_nCropX = static_cast<int>(item->rcCrop.left);
    m_nCropY = static_cast<int>(item->rcCrop.top);
    m_nCropWidth = static_cast<int>(item->rcCrop.right - item->rcCrop.left);
    m_nCropHeight = static_cast<int>(item->rcCrop.bottom - item->rcCrop.top);
    m_nFrameWidth = item->nWidth;
    m_nFrameHeight = item->nHeight;
}

CMovieEditorDlg::~CMovieEditorDlg()
{
    // The thread works on this object and its pool, so it must be joined before the members are
    // destroyed. This returns at once when DestroyWindow has already joined it.
    EndGrabThread();
    Log(0, L"MovieEdit exit\n");
}

void CMovieEditorDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ME_PREVIEW, m_preview);
    DDX_Control(dx, IDC_ME_TIME, m_time);
    DDX_Control(dx, IDC_ME_SLIDER, m_slider);
    DDX_Control(dx, IDC_ME_MARK_IN, m_markIn);
    DDX_Control(dx, IDC_ME_MARK_OUT, m_markOut);
    DDX_Control(dx, IDC_ME_PLAY, m_play);
    DDX_Control(dx, IDC_ME_STOP, m_stop);
    DDX_Control(dx, IDC_ME_CAPTURE, m_capture);
    DDX_Control(dx, IDC_ME_TABS, m_tabs);
    DDX_Control(dx, IDC_ME_PANEL, m_panel);
    DDX_Control(dx, IDC_ME_OK, m_ok);
    DDX_Control(dx, IDC_ME_CANCEL, m_cancel);
}

// The test divides whole numbers, so the switch comes at six full seconds: 5999 ms counts as 5 and
// gives 2.9995, while 6000 ms gives 5.0. A zero or negative length gives 0.0, the first frame.
double StillGrabPosition(int durationMs)
{
    if (durationMs / 1000 > 5)
        return 5.0;
    return durationMs > 0 ? durationMs / 1000.0 * 0.5 : 0.0;
}

// Transparency 0 gives 1.0 (opaque), 45 gives 0.75 and 180 gives 0.0. Nothing is clamped, so a
// value above 180 would come out negative.
float SubtitleSampleAlpha(int transparency)
{
    return 1.0f - static_cast<float>(transparency) / 180.0f;
}

int SubtitleTransparency(float alpha)
{
    // Rounded, not truncated: an alpha made from 60 comes back a hair off 60 because of float
    // precision, and cutting the fraction could lose a whole step.
    return static_cast<int>(std::lround(180.0 - 180.0 * static_cast<double>(alpha)));
}

// Static and free of members because GrabStillThread calls it too, on its own thread, where the
// editor's controls must not be touched.
void CMovieEditorDlg::ShowEncoderSetupError()
{
    CString text;
    text.Format(
        L"%s\n%s",
        static_cast<LPCWSTR>(GetLanguageString(kStrEncoderSetupError, L"The encoder process could not be started.")),
        static_cast<LPCWSTR>(
            GetLanguageString(kStrReinstallOrContactSupport, L"Please reinstall the software, or contact support.")));
    SkinMessageBox(text, MB_OK);
}

bool CMovieEditorDlg::CreatePages()
{
    m_tabs.SetWindowPos(nullptr, 10, 7, 288, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    m_tabs.SetTabBitmaps(IDB_ME_TABS_FIRST, kMagenta, IDB_ME_TABS_FIRST, kMagenta, IDB_ME_TABS_FIRST, kMagenta, 3);
    m_tabs.SetTabNames({GetLanguageSectionString(kSection, kEditorTrimTab, L"Trim"),
                        GetLanguageSectionString(kSection, kEditorCropTab, L"Crop"),
                        GetLanguageSectionString(kSection, kEditorWatermarkTab, L"Watermark")});
    m_tabs.SetCursorResource(IDR_HAND_CURSOR, TRUE);
    m_tabs.SetDrawBorder(FALSE, TRUE);
    struct Page {
        CDialog* dialog;
        UINT id;
    };
    // The order fixes the tab numbers: 0 trim, 1 crop, 2 watermark. It must match the names given
    // above and the numbers OnTabClicked tests.
    const Page pages[] = {
        {&m_trimPage, IDD_TRIM_PAGE}, {&m_cropPage, IDD_CROP_PAGE}, {&m_watermarkPage, IDD_WATERMARK_PAGE}};
    for (const Page& page : pages) {
        if (!page.dialog->Create(page.id, this))
            return false;
        m_tabs.AddPage(page.dialog);
    }
    m_tabs.SetPagesRect(CRect(10, 40, 300, 400));
    m_tabs.SetCurSel(0);
    return true;
}

BOOL CMovieEditorDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the control members to their windows.
    // Nothing below may use a control before it.
    CDialog::OnInitDialog();
    m_bClosing = 0;
    if (m_routeSink) {
        // The route itself lives on the stack, so the receiver must copy it during the call and
        // not keep the pointer. The addresses inside it point into this editor and hold only as
        // long as the editor does.
        const EditorReplyRoute route = {m_hWnd, &m_pool, &m_bClosing};
        m_routeSink(&route);
    }
    if (!CreatePages()) {
        Log(1, L"Movie edit dialog init table window fail.\n");
        return FALSE;
    }
    if (!m_pool.RestartEncoderProxy()) {
        ShowEncoderSetupError();
        return FALSE;
    }

    wchar_t folder[MAX_PATH] = L"";
    GetExeFolder(folder);
    m_preview.ResetSelectRect();
    // The still, the crop frame and the watermark page's picture take the
    // shape the video plays in.
    if (m_pItem != nullptr) {
        m_preview.SetPictureAspect(m_pItem->fAspect);
        m_panel.SetPictureAspect(m_pItem->fAspect);
    }
    m_preview.SetBackImage(CString(folder) + L"ScreenBackground.bmp");
    // Gives the scale from video to preview pixels, separately across and down: a frame 1920 wide
    // in a client area 480 wide gives 0.25, so a crop at x 100 is drawn at 25.
    CRect client;
    m_preview.GetClientRect(&client);
    // An item whose frame size is unknown gets no crop frame (no scale to
    // draw it with) rather than a division by zero.
    m_fScaleX = m_nFrameWidth > 0 ? static_cast<float>(client.Width()) / static_cast<float>(m_nFrameWidth) : 0.0f;
    m_fScaleY = m_nFrameHeight > 0 ? static_cast<float>(client.Height()) / static_cast<float>(m_nFrameHeight) : 0.0f;
    ShowCropFrame();

    if (m_pItem != nullptr)
        Log(0, L"MovieEdit Begin fileName:%s;\n    starttime:%0.1f endtime:%0.1f duration:%0.1f;\n",
            static_cast<LPCWSTR>(m_pItem->strSourceFile), m_pItem->dStartTime, m_pItem->dEndTime, m_pItem->dDuration);

    ResetSliderRange();
    m_slider.SetPos(0.0);
    // The mask has to exist before the first ShowTimeRange, which writes nothing while the field
    // has no elements.
    m_time.BuildMaskElements(L"##:##:##//##:##:##");
    m_time.ChangePromptChar(L'0');
    ShowTimeRange(static_cast<int>(m_dMinimum / 10), static_cast<int>(m_dDuration / 10));
    // Needs the trim page's window, made by CreatePages; without it the call would return without
    // a word.
    SendMarkTimes(true, true);

    InitButtons();

    // The overlay panel is laid exactly over the preview, since the two take turns in the same
    // place. GetWindowRect answers in screen coordinates, while a child is placed in its parent's
    // client coordinates.
    CRect previewRect;
    m_preview.GetWindowRect(&previewRect);
    ScreenToClient(&previewRect);
    m_panel.ShowWindow(SW_HIDE);
    m_panel.SetWindowPos(nullptr, previewRect.left, previewRect.top, previewRect.Width(), previewRect.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
    m_panel.InitPanel();

    // The list is emptied first so that it holds one sample at most; ApplyEdits reads entry 0.
    m_subtitleSample.RemoveAll();
    if (m_pItem != nullptr) {
        wchar_t names[FONT_NAME_SLOTS][FONT_NAME_SLOT_CHARS];
        ReadFontFileNames(m_pItem->szSubtitleFont, names);
        CString face = names[FONT_NAME_FACE];
        Log(0, L"Subtitle font file:%s, face name:%s\n", m_pItem->szSubtitleFont, static_cast<LPCWSTR>(face));
        if (face.IsEmpty())
            face = kFallbackSubtitleFace;
        CCommonTextData* sample = new CCommonTextData();
        sample->strText = kSubtitleSampleText;
        sample->strFace = face;
        sample->nX = 0;
        sample->nY = 100;
        sample->nWidth = 300;
        sample->nHeight = 20;
        sample->fAlpha = SubtitleSampleAlpha(m_pItem->nSubTransparency);
        sample->nSize = m_pItem->nSubSize;
        sample->crColor = m_pItem->crSubColor;
        m_subtitleSample.Add(sample);

        // Comes after CreatePages because the aspect line goes to the crop page as a message and
        // is skipped while that page has no window.
        ShowCropAspect();
        m_trimPage.SetTrimEnabled(m_pItem->bEnableCut);
        m_cropPage.SetCropEnabled(m_pItem->bEnableCrop);
        m_watermarkPage.SetWatermarkEnabled(m_pItem->bWatermark);
    }
    InitTexts();

    CenterWindow();
    SetForegroundWindow();
    // Posted, not called, so that the grab starts from the message loop once this method has
    // finished the window. OnGrabStill disables the OK, playback and tab controls until the still
    // is back.
    PostMessage(WM_GRAB_STILL);
    Log(0, L"MovieEdit init Complete!\n");
    return TRUE;
}

void CMovieEditorDlg::InitButtons()
{
    struct Look {
        CButtonST* button;
        UINT over, normal, pressed;
        int key;
        const wchar_t* tooltip;
    };
    // The bitmaps stand in the order over, normal, pressed. Play starts with its play look;
    // SetPlayLook later swaps its bitmaps and tooltip for the pause ones and back.
    const Look looks[] = {
        {&m_play, IDB_ME_PLAY_OVER, IDB_PREVIEW_PLAY, IDB_ME_PLAY_PRESSED, 10004, L"Play"},
        {&m_stop, IDB_PREVIEW_STOP, IDB_PREVIEW_STOP, IDB_PREVIEW_STOP, 10006, L"Stop"},
        {&m_markIn, IDB_ME_MARK_IN_OVER, IDB_ME_MARK_IN_NORMAL, IDB_ME_MARK_IN_PRESSED, 10007, L"Mark-in"},
        {&m_markOut, IDB_ME_MARK_OUT_OVER, IDB_ME_MARK_OUT_NORMAL, IDB_ME_MARK_OUT_PRESSED, 10008, L"Mark-out"},
        {&m_capture, IDB_ME_CAPTURE_OVER, IDB_SNAPSHOT, IDB_SNAPSHOT, 10009, L"Capture image"},
    };
    for (const Look& look : looks) {
        look.button->SetBitmapResources(look.over, kMagenta, look.normal, kMagenta, look.pressed, kMagenta);
        look.button->SetTooltipText(GetLanguageSectionString(kSection, look.key, look.tooltip));
    }
    for (CButtonST* button : {&m_play, &m_stop}) {
        button->SetTransparentBackground(TRUE);
        button->SetCursorResource(IDR_HAND_CURSOR, TRUE);
    }
}

void CMovieEditorDlg::InitTexts()
{
    SetWindowText(GetLanguageValue(kSection, L"Caption", L"Movie Editor"));
    m_ok.SetWindowText(GetLanguageString(kStrOk, L"OK"));
    m_cancel.SetWindowText(GetLanguageString(kStrCancel, L"Cancel"));
}

// Position and size are cut separately, so a drawn edge can fall a pixel short: x 10 and width 10
// at scale 0.25 end at 2 + 2 = 4, not 5. The error does not build up, because the crop itself
// stays in video pixels. A scale of 0 gives an empty frame.
void CMovieEditorDlg::ShowCropFrame()
{
    m_preview.SetSelectRect(Truncate(m_nCropX * m_fScaleX), Truncate(m_nCropY * m_fScaleY),
                            Truncate(m_nCropWidth * m_fScaleX), Truncate(m_nCropHeight * m_fScaleY));
    m_preview.Invalidate(FALSE);
}

// DoModal calls this after EndDialog, so it runs after OK as well as after Cancel; the edits must
// be in the item by then.
BOOL CMovieEditorDlg::DestroyWindow()
{
    // Cleared first because EndGrabThread dispatches messages while it waits: a handler that runs
    // then finds no item and cannot start another grab or preview.
    m_pItem = nullptr;
    m_bClosing = 1;
    // The thread must be done before the window goes, as it posts its result there. With
    // m_bClosing set, the wait also ends the encoder processes the grab depends on.
    EndGrabThread();
    // Needed even after the wait: EndGrabThread returns at once when no grab was running, leaving
    // the processes alive.
    m_pool.StopAllEncoderProxies();
    Log(0, L"MovieEdit exit without save\n");
    return CDialog::DestroyWindow();
}

// ---------------------------------------------------------------- ending

void CMovieEditorDlg::OnApplyEdits()
{
    ApplyEdits();
}

// Stops the preview, writes the copies into the item and ends the dialog with IDOK. Without an
// item it does nothing and the dialog stays open.
void CMovieEditorDlg::ApplyEdits()
{
    if (m_pItem == nullptr)
        return;
    // Refused before anything stops: a preview started afterwards must
    // still get its replies.
    if (m_dEnd == m_dStart) {
        SkinMessageBox(
            GetLanguageString(kStrStartEqualsEnd, L"The start time equals the end time: nothing would be left."),
            MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_bClosing = 1;
    if (m_pool.GetPreviewState() != PROXY_STATE_NONE)
        m_pool.SendPlaybackControl(PLAY_STOP, 0.0f);
    m_pool.StopAllEncoderProxies();

    struCSourceInfo& item = *m_pItem;
    // Marks of 100 and 400 tenths give start 10.0, end 40.0 and decode length 30.0. When both
    // marks stand at the ends of the item, the times are rebuilt from its own duration instead of
    // from the tenths.
    if (m_dStart != m_dMinimum || m_dEnd != m_dDuration) {
        item.dStartTime = m_dStart / 10.0;
        item.dEndTime = m_dEnd / 10.0;
        item.dDecodeLength = (m_dEnd - m_dStart) / 10.0;
    } else {
        item.dStartTime = 0.0;
        item.dEndTime = item.dStartTime + item.dDuration;
        item.dDecodeLength = item.dEndTime - item.dStartTime;
    }
    item.rcCrop = RECT{m_nCropX, m_nCropY, m_nCropX + m_nCropWidth, m_nCropY + m_nCropHeight};
    // Tells whether the rectangle differs from the full frame: 0, 0, 1920, 1080 on a 1920 x 1080
    // item gives 0, and moving any edge gives 1. The crop page's switch is stored apart from it,
    // in bEnableCrop.
    item.isCroped = (item.rcCrop.left != 0 || item.rcCrop.top != 0 || item.nWidth != item.rcCrop.right ||
                     item.nHeight != item.rcCrop.bottom)
                        ? 1
                        : 0;
    item.arrTextData = m_textList;
    item.arrImageData = m_imageList;
    if (m_bOverlaySizeSet) {
        item.nOverlayWidth = m_nOverlayWidth;
        item.nOverlayHeight = m_nOverlayHeight;
    }
    // The sample exists only if OnInitDialog had an item; otherwise the item's transparency stays
    // as it was.
    if (m_subtitleSample.GetSize() > 0)
        item.nSubTransparency = SubtitleTransparency(m_subtitleSample.GetAt(0)->fAlpha);
    item.bEnableCut = m_trimPage.IsTrimEnabled();
    item.bEnableCrop = m_cropPage.IsCropEnabled();
    item.bWatermark = m_watermarkPage.IsWatermarkEnabled();
    Log(0,
        L"MovieEdit Complete edit starttime:%0.1f endtime:%0.1f decode length:%0.1f;\n    Trimed left:%d, top:%d, "
        L"right:%d, bottom:%d, isCroped:%d; \n    Font size:%d;\n    Enale effect:%d,%d,%d, %d;\n",
        item.dStartTime, item.dEndTime, item.dDecodeLength, static_cast<int>(item.rcCrop.left),
        static_cast<int>(item.rcCrop.top), static_cast<int>(item.rcCrop.right), static_cast<int>(item.rcCrop.bottom),
        item.isCroped ? 1 : 0, item.nSubSize, item.bEnableCut, item.bEnableCrop, item.bSubtitle, item.bWatermark);
    // Comes last: once the modal loop ends, DestroyWindow clears m_pItem.
    EndDialog(IDOK);
}

void CMovieEditorDlg::OnCancelButton()
{
    m_bClosing = 1;
    if (m_pool.GetPreviewState() != PROXY_STATE_NONE)
        m_pool.SendPlaybackControl(PLAY_STOP, 0.0f);
    m_pool.StopAllEncoderProxies();
    EndDialog(IDCANCEL);
}

// By default the close box would end up in OnCancel, which is empty here, so the dialog needs this
// handler to close at all.
void CMovieEditorDlg::OnClose()
{
    m_bClosing = 1;
    // A capture or grab waiting on a process ends at once rather than at its
    // limit: the replies it waits for are dropped from now on.
    m_pool.StopAllEncoderProxies();
    EndDialog(IDCANCEL);
}

void CMovieEditorDlg::OnPaint()
{
    // Validates the client area (the background is erased as usual): the
    // editor draws nothing itself, its controls do.
    CPaintDC dc(this);
}

// ---------------------------------------------------------------- pages and crop

void CMovieEditorDlg::OnTabClicked()
{
    // A negative index means that no tab is selected.
    const int tab = m_tabs.GetCurSel();
    if (tab < 0)
        return;
    // Trim and crop share the preview, so both put the overlay panel away. The text and image
    // lists remain members of the editor, and ShowOverlayPage hands them to the panel again at the
    // next visit.
    if (tab == 0 || tab == 1) {
        m_panel.ShowWindow(SW_HIDE);
        m_panel.Deactivate();
        m_panel.ClearObjects();
        ShowPreviewControls(SW_SHOW);
    } else if (tab == 2) {
        ShowOverlayPage();
    }
}

void CMovieEditorDlg::ShowPreviewControls(int show)
{
    // The casts give the list a single element type, without which the loop would not compile. The
    // panel is left out, because it is shown when these are hidden.
    for (CWnd* control : {static_cast<CWnd*>(&m_preview), static_cast<CWnd*>(&m_play), static_cast<CWnd*>(&m_stop),
                          static_cast<CWnd*>(&m_markIn), static_cast<CWnd*>(&m_markOut), static_cast<CWnd*>(&m_capture),
                          static_cast<CWnd*>(&m_slider), static_cast<CWnd*>(&m_time)})
        control->ShowWindow(show);
}

void CMovieEditorDlg::ShowOverlayPage()
{
    // Must come before SetContent: stopping a running preview captures the frame in view and puts
    // its file into m_strShownStill, the picture the overlays are then placed on.
    OnStop();
    // The lists go by address, so the panel works on the editor's own copies. The crop is given in
    // preview pixels, which fit because the panel has the preview's size.
    m_panel.SetContent(m_strShownStill, &m_textList, &m_imageList, Truncate(m_nCropX * m_fScaleX),
                       Truncate(m_nCropY * m_fScaleY), Truncate(m_nCropWidth * m_fScaleX),
                       Truncate(m_nCropHeight * m_fScaleY));
    m_panel.ShowWindow(SW_SHOW);
    ShowPreviewControls(SW_HIDE);
}

void CMovieEditorDlg::NudgeCrop(int k)
{
    // The step is tried on locals and taken over only if it is allowed. A step that goes too far
    // is refused whole, not shortened: at x 2 a move left would give -2, so x stays 2.
    int x = m_nCropX, y = m_nCropY, w = m_nCropWidth, h = m_nCropHeight;
    bool refused = false;
    switch (k) {
    // Cases 0 and 1 move the left edge and 4 and 5 the top one. Origin and size change by opposite
    // amounts so that the far edge stays put: x 100, width 200 becomes x 96, width 204, with the
    // right edge still at 300.
    case 0:
        x -= kCropStep;
        w += kCropStep;
        refused = x < 0;
        break;
    case 1:
        x += kCropStep;
        w -= kCropStep;
        refused = w <= 0;
        break;
    // Cases 2 and 3 move the right edge and 6 and 7 the bottom one, leaving the origin alone.
    // Inward steps must leave at least one pixel: width 5 may shrink to 1, width 4 may not shrink.
    case 2:
        w -= kCropStep;
        refused = w <= 0;
        break;
    case 3:
        w += kCropStep;
        refused = x + w > m_nFrameWidth;
        break;
    case 4:
        y -= kCropStep;
        h += kCropStep;
        refused = y < 0;
        break;
    case 5:
        y += kCropStep;
        h -= kCropStep;
        refused = h <= 0;
        break;
    case 6:
        h -= kCropStep;
        refused = h <= 0;
        break;
    case 7:
        h += kCropStep;
        refused = y + h > m_nFrameHeight;
        break;
    case 8:
        x = 0;
        y = 0;
        w = m_nFrameWidth;
        h = m_nFrameHeight;
        break;
    // The number comes straight from a message's wParam, so an unknown one changes nothing.
    default: refused = true; break;
    }
    if (!refused) {
        m_nCropX = x;
        m_nCropY = y;
        m_nCropWidth = w;
        m_nCropHeight = h;
    }
    ShowCropFrame();
    ShowCropAspect();
}

// Sends width and height in video pixels. Nothing is sent before the crop page has a window, since
// NudgeCrop is public and could be called that early.
void CMovieEditorDlg::ShowCropAspect()
{
    // The line tells the shape of what the crop keeps, so it follows every change.
    if (m_cropPage.m_hWnd != nullptr)
        m_cropPage.SendMessage(WM_CROP_ASPECT, static_cast<WPARAM>(m_nCropWidth), static_cast<LPARAM>(m_nCropHeight));
}

LRESULT CMovieEditorDlg::OnCropNudge(WPARAM wParam, LPARAM)
{
    // The frame is drawn over the still: a video in the window would cover
    // it, and a paused one is lost at the frame's repaint. The preview is
    // stopped as Stop does, so the frame in view becomes the still.
    if (m_pool.GetPreviewState() != PROXY_STATE_NONE)
        OnStop();
    NudgeCrop(static_cast<int>(wParam));
    return 0;
}

// ---------------------------------------------------------------- overlays

LRESULT CMovieEditorDlg::OnAddText(WPARAM, LPARAM)
{
    m_panel.AddText();
    return 0;
}

// Serves the delete messages for texts and pictures alike, as the panel removes whatever is
// selected.
LRESULT CMovieEditorDlg::OnDeleteOverlay(WPARAM, LPARAM)
{
    m_panel.DeleteSelected();
    return 0;
}

CString CMovieEditorDlg::ChooseImageFile()
{
    // The picture types the overlay can load come first; every file stays one
    // choice away, and IsImageFileLoadable judges it.
    const CString pictures = GetLanguageSectionString(L"Movie Editor", kEditorPictureFiles, L"Pictures");
    const CString all = GetLanguageSectionString(L"Movie Editor", kEditorAllFiles, L"All Files");
    CString filter;
    // The filter is made of pairs of label and pattern, each part closed by a bar, with a second
    // bar to end the list. The casts are needed because Format takes variable arguments and cannot
    // convert a CString itself.
    filter.Format(
        L"%s (*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff)|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff|"
        L"%s (*.*)|*.*||",
        (LPCWSTR)pictures, (LPCWSTR)all);
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ENABLESIZING, filter, this);
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.GetPathName();
}

bool CMovieEditorDlg::IsImageFileLoadable(const CString& path)
{
    // Loaded only as a trial and dropped on return; the panel is later given the path, not this
    // picture.
    CGDIPlusImage probe;
    return probe.LoadImage(path) != FALSE;
}

LRESULT CMovieEditorDlg::OnAddImage(WPARAM, LPARAM)
{
    const CString path = ChooseImageFile();
    if (path.IsEmpty())
        return 0;
    // Loading the picture must not disturb the placement zoom factors.
    const float zoomX = g_fZoomX;
    const float zoomY = g_fZoomY;
    g_fZoomX = g_fZoomY = 1.0f;
    const bool loadable = IsImageFileLoadable(path);
    // Restored before the result is looked at, so a failed load leaves the zoom factors untouched
    // too.
    g_fZoomX = zoomX;
    g_fZoomY = zoomY;
    if (!loadable) {
        Log(0, L"Load image file error when add user image to watermark\n");
        return 0;
    }
    m_panel.AddImage(path);
    return 0;
}

LRESULT CMovieEditorDlg::OnImageTransparency(WPARAM wParam, LPARAM)
{
    // The value is a percentage of opacity, whatever the message's name suggests: 100 gives alpha
    // 1.0, fully opaque, and 25 gives 0.25.
    m_panel.SetSelectedAlpha(static_cast<float>(wParam) / 100.0f);
    return 0;
}

LRESULT CMovieEditorDlg::OnImageSize(WPARAM wParam, LPARAM)
{
    // A percentage as well: 150 gives a zoom of 1.5.
    m_panel.SetSelectedZoom(static_cast<float>(wParam) / 100.0f);
    return 0;
}

LRESULT CMovieEditorDlg::OnImageSelected(WPARAM wParam, LPARAM lParam)
{
    // The way back from the panel to the page: selecting a picture moves the watermark page's
    // sliders to the two values sent.
    m_watermarkPage.SetSliderPositions(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CMovieEditorDlg::OnOverlayFrameSize(WPARAM wParam, LPARAM lParam)
{
    // Kept with the other edits until OK: the overlays are placed in this
    // still's pixels, and a cancelled editor leaves the item's overlays, and
    // the size they were placed at, as they were.
    if (m_pItem != nullptr) {
        // Lets ApplyEdits tell a reported size from the initial zeros, so an item whose watermark
        // page was never opened keeps its stored size.
        m_bOverlaySizeSet = true;
        m_nOverlayWidth = static_cast<int>(wParam);
        m_nOverlayHeight = static_cast<int>(lParam);
    }
    return 0;
}
