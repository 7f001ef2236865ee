// The movie editor on an item, with the main window routing the encoder's
// replies and a stand-in encoder process that records the commands it gets:
// the still's position, closing during the still grab, the crop nudges with
// the preview's red frame, and what OK and Cancel write.
#include <gtest/gtest.h>

#include <process.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/SourceInfo.h"
#include "app/tests/AppTestSupport.h"
#include "app/tests/MainDialogFixture.h"
#include "core/AppSettings.h"
#include "core/InstanceChecker.h"
#include "editor/EditorMessages.h"
#include "editor/EditorResource.h"
#include "editor/MovieEditorDlg.h"
#include "editor/tests/EditorTestFiles.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot.h"

// The program's single-instance check lives in its start-up file; the main
// window uses it.
CInstanceChecker g_instanceChecker;

namespace {

std::wstring WinePath(const char* unixPath)
{
    std::wstring path = L"Z:";
    for (const char* p = unixPath; *p; ++p)
        path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return path + L"\\";
}

const std::wstring& EncoderFolder()
{
    static const std::wstring folder = WinePath(EDITOR_RECORDING_ENCODER_DIR);
    return folder;
}

// The commands the stand-in got that begin with `prefix`, as it wrote them
// ("grab 5.0000 <path>", "control 25").
std::vector<std::string> CommandLines(const char* prefix)
{
    std::vector<std::string> lines;
    HANDLE file = ::CreateFileW((EncoderFolder() + L"commands.txt").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lines;
    std::string text(::GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    if (!text.empty())
        ::ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
    ::CloseHandle(file);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> GrabLines()
{
    return CommandLines("grab ");
}

// What the editor may write into an item, to compare before and after.
std::string ItemEdits(const struCSourceInfo& item)
{
    std::ostringstream out;
    out << item.dStartTime << ' ' << item.dEndTime << ' ' << item.dDecodeLength << ' ' << item.rcCrop.left << ' '
        << item.rcCrop.top << ' ' << item.rcCrop.right << ' ' << item.rcCrop.bottom << ' ' << item.isCroped << ' '
        << item.arrTextData.GetSize() << ' ' << item.arrImageData.GetSize() << ' ' << item.nSubTransparency << ' '
        << item.bEnableCut << ' ' << item.bEnableCrop << ' ' << item.bWatermark << ' ' << item.nOverlayWidth << ' '
        << item.nOverlayHeight;
    return out.str();
}

// Makes the stand-in's next starts fail as a broken install would: with no
// program to start, or with a program that ends without its window.
enum class BrokenStart { kNoProgram, kNoWindow };

class EditorTest : public apptest::MainDialogFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(UseProgramFolder(L"movalto_editor"));
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        EncoderProxyPool::SetProgramFolder(EncoderFolder().c_str());
        ::DeleteFileW((EncoderFolder() + L"commands.txt").c_str());
        RemoveFlags();
        boxes.shown.clear();
    }
    void TearDown() override
    {
        CloseEditor();
        RemoveFlags();
        EncoderProxyPool::SetProgramFolder(nullptr);
        MainDialogFixture::TearDown();
    }

    // A file beside the stand-in that changes what it does (see RecordingEncoder.cpp).
    static void SetFlag(const wchar_t* name)
    {
        ::CloseHandle(
            ::CreateFileW((EncoderFolder() + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    static void RemoveFlags()
    {
        for (const wchar_t* name : {L"hold_grab", L"no_window", L"play_on"})
            ::DeleteFileW((EncoderFolder() + name).c_str());
    }

    void BreakStarts(BrokenStart how)
    {
        if (how == BrokenStart::kNoWindow) {
            SetFlag(L"no_window");
        } else {
            const std::wstring empty = folder + L"\\no encoder";
            ::CreateDirectoryW(empty.c_str(), nullptr);
            EncoderProxyPool::SetProgramFolder(empty.c_str());
        }
    }
    void MendStarts()
    {
        RemoveFlags();
        EncoderProxyPool::SetProgramFolder(EncoderFolder().c_str());
    }

    // The boxes that speak of the encoder's setup.
    std::vector<std::wstring> SetupBoxes() const
    {
        std::vector<std::wstring> found;
        for (const std::wstring& text : boxes.shown) {
            if (text.find(L"encoder process could not be started") != std::wstring::npos)
                found.push_back(text);
        }
        return found;
    }

    struCSourceInfo* AddItem(int durationMs, int width = 720, int height = 480)
    {
        auto* item = new struCSourceInfo();
        item->strSourceFile = L"C:\\clips\\clip.mp4";
        item->strOutputFile = L"C:\\out\\clip.avi";
        item->dDuration = durationMs / 1000.0;
        item->dEndTime = item->dDuration;
        item->dDecodeLength = item->dDuration;
        item->mediaInfo.nDurationMs = durationMs;
        item->nWidth = width;
        item->nHeight = height;
        item->rcCrop = RECT{0, 0, width, height};
        item->nSubTransparency = 20;
        item->strStatus = L"Ready";
        dialog->AppendItem(item);
        return item;
    }

    // Opens the editor (modeless here, so the test can act while it is up)
    // and, unless told not to, waits for its still.
    void OpenEditor(struCSourceInfo* item, bool waitForStill = true)
    {
        editor.reset(new CMovieEditorDlg(item, dialog.get()));
        editor->SetReplyRouteSink([this](const EditorReplyRoute* route) {
            if (route != nullptr)
                dialog->SetEditorReplyRoute(*route);
        });
        ASSERT_TRUE(editor->Create(IDD_MOVIE_EDITOR, dialog.get()));
        editor->ShowWindow(SW_SHOW);
        ewnd = editor->GetSafeHwnd();
        if (waitForStill) {
            ASSERT_TRUE(testsupport::PumpUntil([&] { return StillShown(); }, 60000)) << "no still";
        }
    }

    bool StillShown() { return editor->IsStillGrabDone() && ::IsWindowEnabled(::GetDlgItem(ewnd, IDC_ME_OK)); }

    void CloseEditor()
    {
        if (!editor)
            return;
        if (::IsWindow(editor->GetSafeHwnd()))
            editor->DestroyWindow();
        editor.reset();
        dialog->ClearEditorReplyRoute();
    }

    std::unique_ptr<CMovieEditorDlg> editor;
    HWND ewnd = nullptr;
};

}  // namespace

TEST(StillPosition, FiveSecondsOrHalfAShortItem)
{
    EXPECT_DOUBLE_EQ(StillGrabPosition(4000), 2.0);
    EXPECT_DOUBLE_EQ(StillGrabPosition(5999), 2.9995);
    EXPECT_DOUBLE_EQ(StillGrabPosition(6000), 5.0);
    EXPECT_DOUBLE_EQ(StillGrabPosition(0), 0.0);
    for (int transparency = 0; transparency <= 180; ++transparency)
        EXPECT_EQ(SubtitleTransparency(SubtitleSampleAlpha(transparency)), transparency);
}

TEST_F(EditorTest, TheStillIsAskedAtFiveSecondsOrHalfTheLength)
{
    const struct {
        int durationMs;
        const char* position;
    } cases[] = {{4000, "grab 2.0000 "}, {5999, "grab 2.9995 "}, {6000, "grab 5.0000 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.durationMs);
        ::DeleteFileW((EncoderFolder() + L"commands.txt").c_str());
        ASSERT_NO_FATAL_FAILURE(OpenEditor(AddItem(c.durationMs)));
        const std::vector<std::string> grabs = GrabLines();
        ASSERT_EQ(grabs.size(), 1u);
        EXPECT_EQ(grabs[0].rfind(c.position, 0), 0u) << grabs[0];
        EXPECT_NE(grabs[0].find("clip.mp4"), std::string::npos);
        CloseEditor();
    }
    EXPECT_TRUE(boxes.shown.empty() || boxes.shown[0].find(L"Load Image") != std::wstring::npos);
}

TEST_F(EditorTest, ThumbDragsWhileNothingPlaysGrabTheStillOfTheirPlaceTheLastOneAfterARunningGrab)
{
    ASSERT_NO_FATAL_FAILURE(OpenEditor(AddItem(10000)));
    ::DeleteFileW((EncoderFolder() + L"commands.txt").c_str());
    HANDLE hold =
        ::CreateFileW((EncoderFolder() + L"hold_grab").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::CloseHandle(hold);
    // A press that moves nothing and a mark dragged without the thumb grab
    // nothing; a moved thumb does, and while that grab runs the later drags
    // leave only their last place.
    editor->SendMessage(WM_RANGE_CHANGING, SLIDER_THUMB);
    editor->SendMessage(WM_RANGE_CHANGED, SLIDER_THUMB);
    editor->GetSlider().m_dStart = 10.0;
    editor->SendMessage(WM_RANGE_CHANGING, SLIDER_START);
    editor->SendMessage(WM_RANGE_CHANGED, SLIDER_START);
    for (double tenths : {20.0, 40.0}) {
        editor->GetSlider().m_dPos = tenths;
        editor->SendMessage(WM_RANGE_CHANGING, SLIDER_THUMB);
        editor->SendMessage(WM_RANGE_CHANGED, SLIDER_THUMB);
        EXPECT_DOUBLE_EQ(editor->GetPosition(), tenths);
    }
    // The end mark dragged to 7 s takes the thumb along.
    editor->GetSlider().m_dEnd = editor->GetSlider().m_dPos = 70.0;
    editor->SendMessage(WM_RANGE_CHANGING, SLIDER_END | SLIDER_THUMB);
    editor->SendMessage(WM_RANGE_CHANGED, SLIDER_END);
    EXPECT_DOUBLE_EQ(editor->GetPosition(), 70.0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return GrabLines().size() == 1; }, 60000)) << "no grab";
    EXPECT_EQ(GrabLines()[0].rfind("grab 2.0000 ", 0), 0u) << GrabLines()[0];
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(ewnd, IDC_ME_PLAY)));
    ::DeleteFileW((EncoderFolder() + L"hold_grab").c_str());
    ASSERT_TRUE(testsupport::PumpUntil([&] { return GrabLines().size() == 2 && StillShown(); }, 60000))
        << "no second grab";
    testsupport::PumpPending();
    EXPECT_EQ(GrabLines()[1].rfind("grab 7.0000 ", 0), 0u) << GrabLines()[1];
    EXPECT_EQ(GrabLines().size(), 2u);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(ewnd, IDC_ME_PLAY)));
    // The trim page's Reset takes the thumb, and the still, to the start.
    editor->SendMessage(WM_SELECTED_LENGTH);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return GrabLines().size() == 3 && StillShown(); }, 60000))
        << "no grab at the start";
    EXPECT_EQ(GrabLines()[2].rfind("grab 0.0000 ", 0), 0u) << GrabLines()[2];
}

TEST_F(EditorTest, CancelOrCloseDuringTheStillGrabEndsItsThreadAndLeavesTheItem)
{
    for (int how : {0, 1}) {
        SCOPED_TRACE(how == 0 ? "Cancel" : "close");
        struCSourceInfo* item = AddItem(10000);
        const std::string before = ItemEdits(*item);
        HANDLE hold = ::CreateFileW((EncoderFolder() + L"hold_grab").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    0, nullptr);
        ::CloseHandle(hold);
        ::DeleteFileW((EncoderFolder() + L"commands.txt").c_str());
        ASSERT_NO_FATAL_FAILURE(OpenEditor(item, false));
        ASSERT_TRUE(testsupport::PumpUntil([&] { return GrabLines().size() == 1; }, 60000)) << "no grab";
        EXPECT_TRUE(editor->IsGrabRunning());
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(ewnd, IDC_ME_OK)));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(ewnd, IDC_ME_CANCEL)));
        if (how == 0)
            apptest::ClickButton(ewnd, IDC_ME_CANCEL);
        else
            editor->SendMessage(WM_CLOSE);
        EXPECT_EQ(editor->m_bClosing, 1);
        EXPECT_FALSE(::IsWindowVisible(ewnd));
        // The window goes while the grab still waits: its thread is ended
        // and joined, its process ended.
        editor->DestroyWindow();
        EXPECT_FALSE(editor->IsGrabRunning());
        EXPECT_EQ(editor->GetPool().GetCount(), 0);
        EXPECT_EQ(ItemEdits(*item), before);
        editor.reset();
        dialog->ClearEditorReplyRoute();
        ::DeleteFileW((EncoderFolder() + L"hold_grab").c_str());
    }
}

TEST_F(EditorTest, CropNudgesMoveOneEdgeByFourPixelsWithinTheFrameAndTheRedFrameFollows)
{
    ASSERT_NO_FATAL_FAILURE(OpenEditor(AddItem(10000)));
    editor->NudgeCrop(8);
    struct Step {
        int k;
        CRect expected;
    };
    const Step steps[] = {
        {0, CRect(0, 0, 720, 480)},                              // left edge out at 0: refused
        {1, CRect(4, 0, 720, 480)},                              // left edge in
        {0, CRect(0, 0, 720, 480)},                              // and out again
        {3, CRect(0, 0, 720, 480)},                              // right edge out at the frame: refused
        {2, CRect(0, 0, 716, 480)},                              // right edge in
        {3, CRect(0, 0, 720, 480)}, {4, CRect(0, 0, 720, 480)},  // top edge up at 0: refused
        {5, CRect(0, 4, 720, 480)},                              // top edge down
        {6, CRect(0, 4, 720, 476)},                              // bottom edge up
        {7, CRect(0, 4, 720, 480)},                              // bottom edge down
        {7, CRect(0, 4, 720, 480)},                              // at the frame: refused
        {9, CRect(0, 4, 720, 480)},                              // no such edge
        {8, CRect(0, 0, 720, 480)},                              // reset
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.k);
        editor->SendMessage(WM_CROP_NUDGE, static_cast<WPARAM>(s.k));
        EXPECT_EQ(editor->GetCropRect(), s.expected);
        // The aspect line follows every change of the crop.
        CString aspect, expected;
        editor->GetCropPage().GetDlgItemText(IDC_CROP_ASPECT, aspect);
        expected.Format(L"Aspect ratio after cropping: %.2f",
                        static_cast<double>(s.expected.Width()) / static_cast<double>(s.expected.Height()));
        EXPECT_EQ(std::wstring(aspect), std::wstring(expected));
    }
    // A rectangle four pixels wide refuses the last step inwards from either side.
    for (int i = 0; i < 179; ++i)
        editor->NudgeCrop(2);
    EXPECT_EQ(editor->GetCropRect(), CRect(0, 0, 4, 480));
    editor->NudgeCrop(1);
    editor->NudgeCrop(2);
    EXPECT_EQ(editor->GetCropRect(), CRect(0, 0, 4, 480));

    // The top-left quadrant: the preview draws the red frame there.
    editor->NudgeCrop(8);
    for (int i = 0; i < 90; ++i)
        editor->NudgeCrop(2);
    for (int i = 0; i < 60; ++i)
        editor->NudgeCrop(6);
    ASSERT_EQ(editor->GetCropRect(), CRect(0, 0, 360, 240));
    HWND preview = ::GetDlgItem(ewnd, IDC_ME_PREVIEW);
    ::UpdateWindow(preview);
    testsupport::PumpPending();
    RECT client;
    ::GetClientRect(preview, &client);
    const int right = static_cast<int>(360 * editor->GetScaleX());
    const int bottom = static_cast<int>(240 * editor->GetScaleY());
    ASSERT_GT(right, 20);
    HDC dc = ::GetDC(preview);
    auto isRed = [&](int x, int y) {
        const COLORREF c = ::GetPixel(dc, x, y);
        return GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80;
    };
    EXPECT_TRUE(isRed(right, bottom / 2)) << "the frame's right edge";
    EXPECT_TRUE(isRed(right / 2, bottom)) << "the frame's bottom edge";
    EXPECT_FALSE(isRed(right + 6, bottom / 2)) << "outside the frame";
    EXPECT_FALSE(isRed(right / 2, bottom / 2)) << "inside the frame";
    EXPECT_FALSE(isRed(client.right - 3, bottom / 2)) << "where the whole frame's edge was";
    ::ReleaseDC(preview, dc);
    testsupport::SaveWindowPng(ewnd, L"editor_crop_quadrant");
}

TEST_F(EditorTest, OkWithStartEqualToEndIsRefusedAndTheEditorKeepsItsEncoder)
{
    struCSourceInfo* item = AddItem(10000);
    ASSERT_NO_FATAL_FAILURE(OpenEditor(item));
    CMovieEditSlider& slider = editor->GetSlider();
    slider.m_dStart = 30;
    slider.m_dEnd = 30;
    editor->SendMessage(WM_RANGE_CHANGED, SLIDER_START | SLIDER_END);
    EXPECT_EQ(apptest::ItemText(editor->GetTrimPage().GetSafeHwnd(), IDC_TRIM_LENGTH), L"00:00:00");
    apptest::ClickButton(ewnd, IDC_ME_OK);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back(), L"The start time equals the end time: nothing would be left.");
    EXPECT_EQ(editor->m_bClosing, 0) << "replies still reach the editor";
    EXPECT_EQ(editor->GetPool().GetCount(), 1) << "its process was not ended";
    EXPECT_TRUE(::IsWindowVisible(ewnd));
    EXPECT_EQ(item->dEndTime, 10.0);

    slider.m_dEnd = 60;
    editor->SendMessage(WM_RANGE_CHANGED, SLIDER_END);
    apptest::ClickButton(ewnd, IDC_ME_OK);
    EXPECT_EQ(editor->m_bClosing, 1);
    EXPECT_DOUBLE_EQ(item->dStartTime, 3.0);
    EXPECT_DOUBLE_EQ(item->dEndTime, 6.0);
    EXPECT_DOUBLE_EQ(item->dDecodeLength, 3.0);
    EXPECT_EQ(item->bEnableCut, 1) << "moving the marks switched trimming on";
    EXPECT_EQ(item->isCroped, 0) << "the whole frame is no crop";
    EXPECT_EQ(item->nSubTransparency, 20);
}

TEST_F(EditorTest, OkUntouchedWritesTheWholeLengthAndCancelWritesNothing)
{
    struCSourceInfo* item = AddItem(10000);
    item->dDecodeLength = 2.5;
    // A subtitle font whose names cannot be read still gives the sample a face.
    wcscpy(item->szSubtitleFont, L"C:\\no such folder\\font.ttf");
    ASSERT_NO_FATAL_FAILURE(OpenEditor(item));
    ASSERT_EQ(editor->GetSubtitleSample().GetSize(), 1);
    EXPECT_EQ(editor->GetSubtitleSample().GetAt(0)->strFace, L"Arial");
    EXPECT_NEAR(editor->GetSubtitleSample().GetAt(0)->fAlpha, 1.0f - 20.0f / 180.0f, 1e-6);
    apptest::ClickButton(ewnd, IDC_ME_OK);
    EXPECT_DOUBLE_EQ(item->dStartTime, 0.0);
    EXPECT_DOUBLE_EQ(item->dEndTime, 10.0);
    EXPECT_DOUBLE_EQ(item->dDecodeLength, 10.0);
    EXPECT_EQ(item->bEnableCut, 0);
    EXPECT_EQ(item->nOverlayWidth, 0) << "the watermark page was never shown";
    CloseEditor();

    // Every kind of edit, the watermark page's still included, then Cancel:
    // the item stays as it was.
    const std::string before = ItemEdits(*item);
    ASSERT_NO_FATAL_FAILURE(OpenEditor(item));
    editor->NudgeCrop(1);
    CMovieEditSlider& slider = editor->GetSlider();
    slider.m_dStart = 20;
    editor->SendMessage(WM_RANGE_CHANGED, SLIDER_START);
    ::SendDlgItemMessageW(editor->GetCropPage().GetSafeHwnd(), IDC_CROP_ENABLE, BM_CLICK, 0, 0);
    CBitmapTab* tabs = dynamic_cast<CBitmapTab*>(CWnd::FromHandlePermanent(::GetDlgItem(ewnd, IDC_ME_TABS)));
    ASSERT_NE(tabs, nullptr);
    tabs->SetCurSel(2);
    apptest::ClickButton(ewnd, IDC_ME_TABS);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(ewnd, IDC_ME_PANEL)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(ewnd, IDC_ME_PREVIEW)));
    editor->SendMessage(WM_ADD_TEXT);
    EXPECT_EQ(editor->GetTextList().GetSize(), 1);
    apptest::ClickButton(ewnd, IDC_ME_CANCEL);
    EXPECT_EQ(editor->m_bClosing, 1);
    EXPECT_EQ(ItemEdits(*item), before);
    CloseEditor();

    // OK writes the size of the still the overlays were placed on with them.
    ASSERT_NO_FATAL_FAILURE(OpenEditor(item));
    tabs = dynamic_cast<CBitmapTab*>(CWnd::FromHandlePermanent(::GetDlgItem(ewnd, IDC_ME_TABS)));
    ASSERT_NE(tabs, nullptr);
    tabs->SetCurSel(2);
    apptest::ClickButton(ewnd, IDC_ME_TABS);
    editor->SendMessage(WM_ADD_TEXT);
    apptest::ClickButton(ewnd, IDC_ME_OK);
    EXPECT_EQ(item->arrTextData.GetSize(), 1);
    EXPECT_EQ(item->nOverlayWidth, 64) << "the stand-in's still is 64 x 48";
    EXPECT_EQ(item->nOverlayHeight, 48);
}

TEST_F(EditorTest, TheTabsWaitForTheStillGrabWhichFirstDeletesAnOlderStill)
{
    // An earlier item's still: while this item's is grabbed it must neither
    // be shown nor reach the watermark page.
    const std::wstring still = folder + L"\\grabimage.bmp";
    ASSERT_TRUE(editortest::WriteBmp(still, 100, 50, RGB(0, 200, 0)));
    struCSourceInfo* item = AddItem(10000);
    SetFlag(L"hold_grab");
    ASSERT_NO_FATAL_FAILURE(OpenEditor(item, false));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return GrabLines().size() == 1; }, 60000)) << "no grab";
    EXPECT_EQ(::GetFileAttributesW(still.c_str()), INVALID_FILE_ATTRIBUTES) << "the older still is still there";
    HWND tabs = ::GetDlgItem(ewnd, IDC_ME_TABS);
    EXPECT_FALSE(::IsWindowEnabled(tabs)) << "a tab could stop the grab";
    EXPECT_TRUE(editor->IsGrabRunning());

    ::DeleteFileW((EncoderFolder() + L"hold_grab").c_str());
    ASSERT_TRUE(testsupport::PumpUntil([&] { return StillShown(); }, 60000)) << "no still";
    EXPECT_TRUE(::IsWindowEnabled(tabs));
    EXPECT_EQ(editor->GetPool().GetCount(), 1) << "the grab's process was left to the end of the grab";
}

TEST_F(EditorTest, EveryFailedEncoderStartShowsOneSetupBox)
{
    const std::wstring setupBox =
        L"The encoder process could not be started.\nPlease reinstall the software, or contact support.";
    enum Where { kOpening, kStillGrab, kPlay };
    for (Where where : {kOpening, kStillGrab, kPlay}) {
        for (BrokenStart how : {BrokenStart::kNoProgram, BrokenStart::kNoWindow}) {
            SCOPED_TRACE(std::string(where == kOpening     ? "opening"
                                     : where == kStillGrab ? "still grab"
                                                           : "Play") +
                         (how == BrokenStart::kNoProgram ? ", no program" : ", no window"));
            boxes.shown.clear();
            struCSourceInfo* item = AddItem(10000);
            if (where == kOpening)
                BreakStarts(how);
            ASSERT_NO_FATAL_FAILURE(OpenEditor(item, false));
            // The still is grabbed once the editor's messages are handled.
            if (where == kStillGrab)
                BreakStarts(how);
            if (where != kOpening) {
                ASSERT_TRUE(testsupport::PumpUntil([&] { return editor->IsStillGrabDone(); }, 60000)) << "no grab";
            }
            if (where == kPlay) {
                EXPECT_TRUE(SetupBoxes().empty());
                BreakStarts(how);
                apptest::ClickButton(ewnd, IDC_ME_PLAY);
                EXPECT_EQ(editor->GetPool().GetPreviewState(), PROXY_STATE_NONE);
            }
            testsupport::PumpPending();
            EXPECT_EQ(SetupBoxes(), std::vector<std::wstring>{setupBox});
            EXPECT_EQ(editor->GetPool().GetCount(), 0);
            CloseEditor();
            MendStarts();
        }
    }
}

TEST_F(EditorTest, StopsCaptureWaitCannotBeEnteredAgainAndClosingEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenEditor(AddItem(10000)));
    apptest::ClickButton(ewnd, IDC_ME_PLAY);
    ASSERT_EQ(editor->GetPool().GetPreviewState(), PROXY_STATE_PLAYING);
    // The stand-in never answers a capture: Stop waits for it, dispatching
    // what comes meanwhile: a second Stop, a Capture, and then the close box.
    editor->PostMessage(WM_COMMAND, MAKEWPARAM(IDC_ME_STOP, BN_CLICKED),
                        reinterpret_cast<LPARAM>(::GetDlgItem(ewnd, IDC_ME_STOP)));
    editor->PostMessage(WM_COMMAND, MAKEWPARAM(IDC_ME_CAPTURE, BN_CLICKED),
                        reinterpret_cast<LPARAM>(::GetDlgItem(ewnd, IDC_ME_CAPTURE)));
    editor->PostMessage(WM_CLOSE);
    apptest::ClickButton(ewnd, IDC_ME_STOP);
    EXPECT_EQ(CommandLines("control 25").size(), 1u) << "one capture, not one per press";
    EXPECT_EQ(editor->m_bClosing, 1);
    EXPECT_EQ(editor->GetPool().GetCount(), 0) << "closing ended the process the capture waited on";
    EXPECT_EQ(editor->GetPool().GetPreviewState(), PROXY_STATE_NONE);
}

// A drag of the thumb while playing seeks; what the player told before it
// took the seek (a place near the end, the end) leaves the time, the thumb
// and the playing alone, and what it tells after the seek is followed.
TEST_F(EditorTest, ADragWhilePlayingIsNotUndoneByThePlayersNewsFromBeforeTheSeek)
{
    struCSourceInfo* item = AddItem(10000);
    item->nPreviewFlag = 1;  // the player can seek in it
    ASSERT_NO_FATAL_FAILURE(OpenEditor(item));
    apptest::ClickButton(ewnd, IDC_ME_PLAY);
    ASSERT_EQ(editor->GetPool().GetPreviewState(), PROXY_STATE_PLAYING);
    for (int seek : {1, 2}) {
        SCOPED_TRACE(seek);
        const double tenths = 20.0 * seek;
        editor->GetSlider().m_dPos = tenths;
        editor->SendMessage(WM_RANGE_CHANGING, SLIDER_THUMB);
        editor->SendMessage(WM_RANGE_CHANGED, SLIDER_THUMB);
        const std::string before = "news before seek " + std::to_string(seek);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return CommandLines(before.c_str()).size() == 1; }, 60000))
            << "the stand-in told nothing";
        EXPECT_DOUBLE_EQ(editor->GetPosition(), tenths);
        EXPECT_DOUBLE_EQ(editor->GetSlider().m_dPos, tenths);
        EXPECT_EQ(editor->GetPool().GetPreviewState(), PROXY_STATE_PLAYING);
        SetFlag(L"play_on");
        EXPECT_TRUE(testsupport::PumpUntil([&] { return editor->GetPosition() == tenths + 5.0; }, 60000))
            << "the news after the seek is not followed: " << editor->GetPosition();
        EXPECT_DOUBLE_EQ(editor->GetSlider().m_dPos, tenths + 5.0);
        RemoveFlags();
    }
}

namespace {

// What the file dialog offered, read on a thread of its own while the editor's
// thread runs the dialog; then it cancels the dialog.
struct FileDialogWatch {
    DWORD thread = 0;
    std::vector<std::wstring> types;
    bool cancelled = false;
};

BOOL CALLBACK FindFileDialog(HWND window, LPARAM found)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    if (::lstrcmpW(name, L"#32770") == 0 && ::IsWindowVisible(window) && ::GetDlgItem(window, 0x470) != nullptr) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

unsigned __stdcall WatchFileDialog(void* argument)
{
    auto* watch = static_cast<FileDialogWatch*>(argument);
    for (int i = 0; i < 600 && !watch->cancelled; ++i) {
        HWND dialog = nullptr;
        ::EnumThreadWindows(watch->thread, &FindFileDialog, reinterpret_cast<LPARAM>(&dialog));
        if (dialog != nullptr) {
            const HWND types = ::GetDlgItem(dialog, 0x470);
            const int count = static_cast<int>(::SendMessageW(types, CB_GETCOUNT, 0, 0));
            for (int t = 0; t < count; ++t) {
                wchar_t text[256] = {};
                if (::SendMessageW(types, CB_GETLBTEXTLEN, t, 0) < 256)
                    ::SendMessageW(types, CB_GETLBTEXT, t, reinterpret_cast<LPARAM>(text));
                watch->types.emplace_back(text);
            }
            ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            watch->cancelled = true;
        }
        ::Sleep(50);
    }
    return 0;
}

}  // namespace

// Add Image's file dialog lists the pictures first; every file stays one
// choice away.
TEST_F(EditorTest, AddImageOffersPicturesFirst)
{
    ASSERT_NO_FATAL_FAILURE(OpenEditor(AddItem(10000)));
    FileDialogWatch watch;
    watch.thread = ::GetCurrentThreadId();
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WatchFileDialog, &watch, 0, nullptr));
    ASSERT_NE(thread, nullptr);
    editor->PostMessage(WM_ADD_IMAGE);
    EXPECT_TRUE(testsupport::WaitPumping(thread, 60000)) << "the watcher did not end";
    ::CloseHandle(thread);
    ASSERT_TRUE(watch.cancelled) << "no file dialog";
    ASSERT_EQ(watch.types.size(), 2u);
    EXPECT_EQ(watch.types[0], L"Pictures (*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff)");
    EXPECT_EQ(watch.types[1], L"All Files (*.*)");
}
