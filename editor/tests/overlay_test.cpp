// The watermark page's placement panel and the caption editor: captions and
// pictures over a still, the zoom between the still and the panel, dragging,
// selection order, the caption editor's round trip and its Cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/tests/AppTestSupport.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "editor/DialogTextEdit.h"
#include "editor/EditorMessages.h"
#include "editor/EditorPages.h"
#include "editor/EditorResource.h"
#include "editor/MenuEditPanel.h"
#include "editor/tests/EditorTestFiles.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot.h"

namespace {

// A panel whose caption editor only counts its openings.
class CountingPanel : public CMenuEditPanel {
public:
    int edits = 0;

protected:
    void EditCaption(CGDIText*) override { ++edits; }
};

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        still = editortest::TempPath(L"editor_panel_still.bmp");
        picture = editortest::TempPath(L"editor_panel_picture.bmp");
        ASSERT_TRUE(editortest::WriteBmp(still, 720, 480, RGB(0, 60, 0)));
        ASSERT_TRUE(editortest::WriteBmp(picture, 100, 100, RGB(200, 0, 0)));
        host.reset(new apptest::RecordingHost({WM_OVERLAY_FRAME_SIZE, WM_IMAGE_SELECTED}, 60, 60, 400, 300));
        ASSERT_TRUE(
            panel.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 360, 240), host.get(), IDC_ME_PANEL));
        panel.InitPanel();
        CCommonTextData* caption = new CCommonTextData();
        caption->strText = L"Caption";
        caption->strFace = L"Arial";
        texts.Add(caption);
        images.Add(new CCommonImageData(CString(picture.c_str())));
    }
    void TearDown() override
    {
        panel.DestroyWindow();
        host.reset();
        g_fZoomX = g_fZoomY = 1.0f;
        ::DeleteFileW(still.c_str());
        ::DeleteFileW(picture.c_str());
    }

    void Drag(CPoint from, CPoint to)
    {
        panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        panel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        panel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    }

    std::wstring still, picture;
    std::unique_ptr<apptest::RecordingHost> host;
    CountingPanel panel;
    CCommonTextDataList texts;
    CCommonImageDataList images;
};

}  // namespace

TEST_F(PanelTest, AStillTwiceThePanelsSizeHalvesTheOverlaysAndDragsDoubleBack)
{
    panel.SetContent(CString(still.c_str()), &texts, &images, 10, 10, 100, 80);
    EXPECT_FLOAT_EQ(g_fZoomX, 0.5f);
    EXPECT_FLOAT_EQ(g_fZoomY, 0.5f);
    ASSERT_EQ(host->Count(WM_OVERLAY_FRAME_SIZE), 1u);
    EXPECT_EQ(host->Received(WM_OVERLAY_FRAME_SIZE)[0].wParam, 720u);
    EXPECT_EQ(host->Received(WM_OVERLAY_FRAME_SIZE)[0].lParam, 480);
    ASSERT_EQ(panel.GetTextCount(), 1);
    ASSERT_EQ(panel.GetImageCount(), 1);
    EXPECT_EQ(panel.GetImage(0)->m_nWidth, 50) << "a 100-pixel picture shows at half size";

    // The caption lies over the picture, which was added later: the caption wins.
    Drag(CPoint(5, 5), CPoint(105, 55));
    EXPECT_EQ(texts[0]->nX, 200);
    EXPECT_EQ(texts[0]->nY, 100);
    EXPECT_EQ(images[0]->nX, 0) << "the picture under it stays";
    EXPECT_EQ(host->Count(WM_IMAGE_SELECTED), 0u);

    // The picture alone: selecting it reports its opacity and size.
    Drag(CPoint(25, 25), CPoint(45, 35));
    EXPECT_EQ(images[0]->nX, 40);
    EXPECT_EQ(images[0]->nY, 20);
    ASSERT_EQ(host->Count(WM_IMAGE_SELECTED), 1u);
    EXPECT_EQ(host->Received(WM_IMAGE_SELECTED)[0].wParam, 100u);
    EXPECT_EQ(host->Received(WM_IMAGE_SELECTED)[0].lParam, 100);
    panel.SetSelectedAlpha(0.5f);
    EXPECT_FLOAT_EQ(images[0]->fAlpha, 0.5f);

    // Loading the still again measures it again and tells the size again.
    panel.SetContent(CString(still.c_str()), &texts, &images, 0, 0, 360, 240);
    EXPECT_FLOAT_EQ(g_fZoomX, 0.5f);
    EXPECT_EQ(host->Count(WM_OVERLAY_FRAME_SIZE), 2u);
}

TEST_F(PanelTest, AStillOfAnotherShapeIsShownInItBetweenBarsAndTheOverlaysMapOntoThePicture)
{
    // A 720 x 480 still of a 4:3 video (as a DVD stores one) on a 360 x 240
    // panel: a picture of 320 x 240 between two black bars of 20 pixels.
    panel.SetPictureAspect(4.0 / 3.0);
    panel.SetContent(CString(still.c_str()), &texts, &images, 0, 0, 360, 240);
    EXPECT_EQ(panel.GetPictureRect(), CRect(20, 0, 340, 240));
    const float zoomX = 320.0f / 720.0f;
    EXPECT_FLOAT_EQ(g_fZoomX, zoomX);
    EXPECT_FLOAT_EQ(g_fZoomY, 0.5f);
    ASSERT_EQ(host->Count(WM_OVERLAY_FRAME_SIZE), 1u);
    EXPECT_EQ(host->Received(WM_OVERLAY_FRAME_SIZE)[0].wParam, 720u);

    panel.UpdateWindow();
    testsupport::PumpPending();
    HDC dc = ::GetDC(panel.GetSafeHwnd());
    auto shows = [&](int x, int y, COLORREF want) {
        const COLORREF c = ::GetPixel(dc, x, y);
        return std::abs(GetRValue(c) - GetRValue(want)) < 40 && std::abs(GetGValue(c) - GetGValue(want)) < 40 &&
               std::abs(GetBValue(c) - GetBValue(want)) < 40;
    };
    const COLORREF black = RGB(0, 0, 0), red = RGB(255, 0, 0), green = RGB(0, 60, 0);
    EXPECT_TRUE(shows(8, 200, black)) << "the left bar";
    EXPECT_TRUE(shows(352, 200, black)) << "the right bar";
    EXPECT_TRUE(shows(180, 200, green)) << "the picture";
    // The crop frame (the whole picture here) runs along the picture's edges.
    EXPECT_TRUE(shows(20, 200, red)) << "the frame's left edge";
    EXPECT_TRUE(shows(339, 200, red)) << "the frame's right edge";
    ::ReleaseDC(panel.GetSafeHwnd(), dc);
    testsupport::SaveWindowPng(panel.GetSafeHwnd(), L"editor_panel_bars");

    // The caption lies at the picture's corner, not at the panel's.
    EXPECT_EQ(panel.SelectAt(CPoint(5, 5)), 0) << "a press on the bar";
    Drag(CPoint(25, 5), CPoint(125, 55));
    EXPECT_EQ(texts[0]->nX, static_cast<int>(100.0f / zoomX));
    EXPECT_EQ(texts[0]->nY, 100);
}

TEST_F(PanelTest, OnlyACaptionOfAnActivePanelOpensTheCaptionEditor)
{
    panel.SetContent(CString(still.c_str()), &texts, &images, 0, 0, 360, 240);
    panel.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(25, 40));
    EXPECT_EQ(panel.edits, 0) << "a picture";
    panel.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(panel.edits, 1);
    panel.Deactivate();
    panel.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(panel.edits, 1) << "an inactive panel";

    // Deleting with nothing selected changes nothing; with a selection, the
    // object and its record go.
    panel.SetContent(CString(still.c_str()), &texts, &images, 0, 0, 360, 240);
    panel.DeleteSelected();
    EXPECT_EQ(texts.GetSize(), 1);
    EXPECT_EQ(images.GetSize(), 1);
    panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 40));
    panel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(25, 40));
    panel.DeleteSelected();
    EXPECT_EQ(images.GetSize(), 0);
    EXPECT_EQ(panel.GetImageCount(), 0);
    EXPECT_EQ(texts.GetSize(), 1);
}

TEST_F(PanelTest, AStillThatCannotBeReadLeavesTheZoomAtOneAndTellsNoSize)
{
    panel.SetContent(L"C:\\no such folder\\still.bmp", &texts, &images, 0, 0, 360, 240);
    EXPECT_FLOAT_EQ(g_fZoomX, 1.0f);
    EXPECT_EQ(host->Count(WM_OVERLAY_FRAME_SIZE), 0u);
    EXPECT_EQ(panel.GetTextCount(), 1) << "the overlays are still placed";
}

// A new caption reads alike on the panel whatever the clip's size: an HD, a
// portrait, a DVD and a tiny still each give it the same share of the
// picture's height, and its record keeps that share of the video. It comes
// in the middle of the picture.
TEST_F(PanelTest, ANewCaptionShowsAtAReadableSizeWhateverTheClipsSize)
{
    const struct {
        const wchar_t* name;
        int width, height;
        double aspect;
    } cases[] = {
        {L"hd", 1920, 1080, 16.0 / 9.0},
        {L"portrait", 1080, 1920, 9.0 / 16.0},
        {L"dvd", 720, 480, 4.0 / 3.0},
        {L"tiny", 176, 144, 11.0 / 9.0},
    };
    const std::wstring sized = editortest::TempPath(L"editor_panel_sized.bmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(apptest::Utf8(c.name));
        ASSERT_TRUE(editortest::WriteBmp(sized, c.width, c.height, RGB(0, 60, 0)));
        CCommonTextDataList newTexts;
        CCommonImageDataList noImages;
        panel.SetPictureAspect(c.aspect);
        panel.SetContent(CString(sized.c_str()), &newTexts, &noImages, 0, 0, 360, 240);
        panel.AddText();
        ASSERT_EQ(newTexts.GetSize(), 1);
        CGDIText* caption = panel.GetText(0);
        const CRect picture = panel.GetPictureRect();
        // A word of some pixels in height, neither a speck nor a banner.
        EXPECT_GE(caption->m_logFont.lfHeight, picture.Height() / 14);
        EXPECT_LE(caption->m_logFont.lfHeight, picture.Height() / 10);
        EXPECT_GE(caption->m_logFont.lfHeight, 14);
        EXPECT_GE(caption->m_nHeight, caption->m_logFont.lfHeight);
        EXPECT_LE(caption->m_nWidth, picture.Width()) << "the word fits across the picture";
        // In the middle, off the corner where a logo comes.
        EXPECT_TRUE(caption->HitTest(picture.Width() / 2, picture.Height() / 2));
        EXPECT_FALSE(caption->HitTest(2, 2));
        EXPECT_NEAR(static_cast<double>(newTexts[0]->nSize) / c.height,
                    static_cast<double>(caption->m_logFont.lfHeight) / picture.Height(), 0.01)
            << "the video gets the share the panel shows";
        panel.UpdateWindow();
        testsupport::PumpPending();
        testsupport::SaveWindowPng(panel.GetSafeHwnd(), std::wstring(L"editor_panel_new_caption_") + c.name);
        panel.ClearObjects();
    }
    ::DeleteFileW(sized.c_str());
}

// How a caption is edited (a double click on it) is told on the watermark
// page itself, whole, in every shipped language.
TEST(WatermarkPage, SaysHowACaptionIsEditedInEveryShippedLanguage)
{
    apptest::ShippedDataFolder data;
    apptest::RecordingHost host({}, 60, 60, 320, 420);
    for (const std::wstring& language : apptest::ShippedLanguageFiles()) {
        SCOPED_TRACE(apptest::Utf8(language));
        ::lstrcpynW(g_szLanguageFile, language.c_str(), 512);
        CDialogWatermarkSetting page(&host);
        ASSERT_TRUE(page.Create(IDD_WATERMARK_PAGE, &host));
        page.ShowWindow(SW_SHOW);
        HWND hint = ::GetDlgItem(page.GetSafeHwnd(), IDC_WM_HINT);
        ASSERT_NE(hint, nullptr);
        EXPECT_TRUE(::IsWindowVisible(hint));
        wchar_t shown[512] = L"";
        ::GetWindowTextW(hint, shown, 512);
        const CString told = GetLanguageSectionString(L"Movie Editor", 10036, L"");
        EXPECT_FALSE(told.IsEmpty()) << "the language file has no text for it";
        EXPECT_STREQ(shown, static_cast<LPCWSTR>(told));
        testsupport::PumpPending();
        page.UpdateWindow();
        const std::string hintId = "control " + std::to_string(IDC_WM_HINT) + " ";
        for (const std::string& cut : apptest::TextsThatDoNotFit(page.GetSafeHwnd()))
            EXPECT_NE(0u, cut.rfind(hintId, 0)) << cut;
        testsupport::SaveWindowPng(page.GetSafeHwnd(), L"watermark_page_" + language.substr(0, language.rfind(L'.')));
        page.DestroyWindow();
    }
}

namespace {

class CaptionEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fZoomX = g_fZoomY = 1.0f;
        record.strText = L"Hello";
        record.strFace = L"Arial";
        record.nSize = 30;
        record.crColor = 0xFFFFFF;
        caption.reset(new CGDIText(&record));
    }

    // Runs the editor with the script; returns its result.
    INT_PTR Run(const std::function<void(HWND, CDialogTextEdit&)>& script)
    {
        CDialogTextEdit dialog(caption.get(), nullptr);
        apptest::ModalDriver driver(dialog,
                                    [&](CDialog& d) { script(d.GetSafeHwnd(), static_cast<CDialogTextEdit&>(d)); });
        const INT_PTR result = driver.Run();
        EXPECT_TRUE(driver.ScriptRan());
        EXPECT_FALSE(driver.TimedOut());
        return result;
    }

    // Every control changed: Bold Italic, size 20, red, strike, underline, text.
    static void ChangeEverything(HWND w)
    {
        apptest::SelectComboItem(w, IDC_TE_STYLE, 3);
        const int twenty = static_cast<int>(::SendDlgItemMessageW(
            w, IDC_TE_SIZE, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"20")));
        apptest::SelectComboItem(w, IDC_TE_SIZE, twenty);
        ::SendDlgItemMessageW(w, IDC_TE_STRIKE, BM_CLICK, 0, 0);
        ::SendDlgItemMessageW(w, IDC_TE_UNDERLINE, BM_CLICK, 0, 0);
        auto* picker = dynamic_cast<CColorPicker*>(CWnd::FromHandlePermanent(::GetDlgItem(w, IDC_TE_COLOR)));
        ASSERT_NE(picker, nullptr);
        picker->SetColor(RGB(255, 0, 0));
        // As typing replaces the text: the edit tells the dialog.
        ::SendDlgItemMessageW(w, IDC_TE_PREVIEW, EM_SETSEL, 0, -1);
        ::SendDlgItemMessageW(w, IDC_TE_PREVIEW, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"Changed"));
        testsupport::PumpPending();
    }

    apptest::ShippedDataFolder data;
    CCommonTextData record;
    std::unique_ptr<CGDIText> caption;
};

}  // namespace

TEST_F(CaptionEditorTest, OkWritesEveryChangeIntoTheCaptionsRecord)
{
    const INT_PTR result = Run([](HWND w, CDialogTextEdit& dialog) {
        EXPECT_EQ(dialog.GetPreviewBackColor(), 0u) << "a white caption shows on black";
        EXPECT_EQ(apptest::ItemText(w, IDC_TE_SIZE), L"30");
        EXPECT_EQ(apptest::ItemText(w, IDC_TE_STYLE), L"Regular");
        ChangeEverything(w);
        EXPECT_EQ(dialog.GetWorkingColor(), RGB(255, 0, 0));
        EXPECT_EQ(dialog.GetPreviewBackColor(), RGB(0, 255, 255));
        testsupport::SaveWindowPng(w, L"caption_editor");
        apptest::ClickButton(w, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(record.bBold, 1);
    EXPECT_EQ(record.bItalic, 1);
    EXPECT_EQ(record.nSize, 20);
    EXPECT_EQ(record.crColor & 0xFFFFFF, RGB(255, 0, 0));
    EXPECT_EQ(record.bStrikeOut, 1);
    EXPECT_EQ(record.bUnderline, 1);
    EXPECT_EQ(record.strText, L"Changed");

    Run([](HWND w, CDialogTextEdit&) {
        EXPECT_EQ(apptest::ItemText(w, IDC_TE_STYLE), L"Bold Italic");
        apptest::SelectComboItem(w, IDC_TE_STYLE, 0);
        apptest::ClickButton(w, IDOK);
    });
    EXPECT_EQ(record.bBold, 0);
    EXPECT_EQ(record.bItalic, 0);
    EXPECT_EQ(record.nSize, 20);
}

TEST_F(CaptionEditorTest, CancelAfterChangingEverythingLeavesTheCaptionAsItWas)
{
    record.nSize = 64;  // outside the list: nothing selected, and kept
    caption.reset(new CGDIText(&record));
    const INT_PTR result = Run([](HWND w, CDialogTextEdit&) {
        EXPECT_EQ(::SendDlgItemMessageW(w, IDC_TE_SIZE, CB_GETCURSEL, 0, 0), CB_ERR);
        ChangeEverything(w);
        apptest::ClickButton(w, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(record.bBold, 0);
    EXPECT_EQ(record.bItalic, 0);
    EXPECT_EQ(record.nSize, 64);
    EXPECT_EQ(record.crColor & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(record.bStrikeOut, 0);
    EXPECT_EQ(record.bUnderline, 0);
    EXPECT_EQ(record.strText, L"Hello");
    EXPECT_EQ(caption->m_strText, L"Hello");
}

TEST(TrimPage, ShowsWholeSecondsAndResetSwitchesTrimmingOff)
{
    apptest::ShippedDataFolder data;
    apptest::RecordingHost host({WM_SELECTED_LENGTH}, 80, 80, 300, 400);
    CDialogStartEndTimeSetting page(&host);
    ASSERT_TRUE(page.Create(IDD_TRIM_PAGE, &host));
    HWND w = page.GetSafeHwnd();
    page.SendMessage(WM_SET_START_TIME, 3725);
    EXPECT_EQ(apptest::ItemText(w, IDC_TRIM_START), L"01:02:05");
    page.SetTrimEnabled(0);
    page.SendMessage(WM_SELECTED_LENGTH, 42);
    EXPECT_EQ(apptest::ItemText(w, IDC_TRIM_LENGTH), L"00:00:42");
    EXPECT_EQ(page.IsTrimEnabled(), 1) << "a mark change switches trimming on";
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(w, IDC_TRIM_RESET)));
    apptest::ClickButton(w, IDC_TRIM_RESET);
    ASSERT_EQ(host.Count(WM_SELECTED_LENGTH), 1u) << "Reset asks the editor for the whole range";
    EXPECT_EQ(page.IsTrimEnabled(), 0);
    for (int id : {IDC_TRIM_START, IDC_TRIM_END, IDC_TRIM_LENGTH, IDC_TRIM_RESET})
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(w, id))) << id;
    page.DestroyWindow();
}

// The editor opens on the caption's own text, shown in its colour on the
// inverse whatever its face (one this computer lacks falls back), and OK
// with nothing changed keeps that text.
TEST_F(CaptionEditorTest, OpensShowingTheCaptionsTextAndOkKeepsIt)
{
    for (const wchar_t* face : {L"Arial", L"No Such Face Anywhere"}) {
        record.strFace = face;
        record.strText = L"Double";
        caption.reset(new CGDIText(&record));
        const INT_PTR result = Run([&](HWND w, CDialogTextEdit&) {
            testsupport::PumpPending();
            HWND preview = ::GetDlgItem(w, IDC_TE_PREVIEW);
            ::UpdateWindow(preview);
            EXPECT_EQ(apptest::ItemText(w, IDC_TE_PREVIEW), L"Double") << apptest::Utf8(face);
            // White text on black: count the white pixels inside the frame.
            RECT area{};
            ::GetWindowRect(preview, &area);
            HDC screen = ::GetDC(nullptr);
            int white = 0;
            for (LONG y = area.top + 2; y < area.bottom - 2; ++y)
                for (LONG x = area.left + 2; x < area.right - 2; ++x)
                    white += ::GetPixel(screen, x, y) == RGB(255, 255, 255) ? 1 : 0;
            ::ReleaseDC(nullptr, screen);
            EXPECT_GT(white, 50) << apptest::Utf8(face) << ": the preview shows no text";
            apptest::ClickButton(w, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(record.strText, L"Double") << apptest::Utf8(face);
    }
}
