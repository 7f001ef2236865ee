// The movie editor in the real program, with the real encoder process, on a
// clip of four coloured quadrants: the still at 5 s, playing, pausing,
// seeking and stopping, the trim marks, a crop to the top-left quadrant, a
// half-transparent picture and a caption dragged into place, and the edited
// item converted to a fixed size. What the run wrote is read back by
// check_editor_outputs.py with ffprobe and a decoded frame.
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const DWORD kPlayLimitMs = 60000;
// A repaint after a posted input or a frame from the encoder: generous, as a
// loaded machine can hold the program's thread for seconds.
const DWORD kRepaintLimitMs = 30000;
const int kMp4Of1280x720 = 32;  // MP4 H.264 720p: a fixed frame of 1280 x 720

// Editor controls.
const int kPreview = 1082, kSlider = 1089, kPlay = 1161, kStop = 1165, kMarkIn = 1162, kMarkOut = 1163;
const int kTime = 1164, kTabs = 1236, kPanel = 1247, kOk = 1086, kCancel = 1075;
// Controls of the pages.
const int kTrimStart = 1092, kTrimEnd = 1093, kTrimLength = 1165;
const int kCropEnable = 1243, kCropRightIn = 1191, kCropBottomUp = 1186, kCropLeftIn = 1188, kCropAspect = 1195;
const int kWatermarkEnable = 1245, kAddText = 1236, kAddImage = 1237, kWatermarkOpacity = 1040, kWatermarkSize = 1041;

// The quadrants' colours (red, green, blue as drawn by make_e2e_clips.py).
struct Rgb {
    int r, g, b;
};
const Rgb kTopLeft = {200, 50, 50}, kTopRight = {50, 180, 50}, kBottomLeft = {50, 80, 200},
          kBottomRight = {210, 200, 60};

Rgb ToRgb(DWORD pixel)
{
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

bool Near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::vector<DWORD> WindowPixels(HWND window, int* width = nullptr)
{
    RECT rc;
    GetWindowRect(window, &rc);
    if (width != nullptr)
        *width = rc.right - rc.left;
    return CaptureScreenPixels(rc);
}

Rgb PixelAt(HWND window, int x, int y)
{
    int width = 0;
    std::vector<DWORD> pixels = WindowPixels(window, &width);
    const size_t at = static_cast<size_t>(y) * width + x;
    return at < pixels.size() ? ToRgb(pixels[at]) : Rgb{-1, -1, -1};
}

// The thumb's anchor x: the middle of its light grey body in the slider's row 6.
int ThumbX(HWND slider)
{
    int width = 0;
    std::vector<DWORD> pixels = WindowPixels(slider, &width);
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x) {
        const Rgb p = ToRgb(pixels[static_cast<size_t>(6 * width + x)]);
        if (Near(p, {0xD3, 0xD3, 0xD3}, 6) || Near(p, {0x80, 0x80, 0x80}, 6)) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? -1 : (first + last + 1) / 2;
}

// The thumb's x once it is painted within 3 pixels of x (a loaded machine
// paints late); -1 when it is not within the limit.
int ThumbNear(HWND slider, int x)
{
    int thumb = -1;
    return WaitFor(
               [&] {
                   thumb = ThumbX(slider);
                   return std::abs(thumb - x) <= 3;
               },
               10000, 50)
               ? thumb
               : -1;
}

// A press on the slider at (fromX, y), a move to toX and the release, as the
// mouse gives them.
void DragSlider(HWND slider, int fromX, int y, int toX)
{
    PostMessageW(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, y));
    PostMessageW(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, y));
    PostMessageW(slider, WM_LBUTTONUP, 0, MAKELPARAM(toX, y));
}

std::wstring PageText(HWND editor, int id)
{
    HWND page = PageWith(editor, id);
    return page != nullptr ? WindowText(GetDlgItem(page, id)) : L"";
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A picture of one colour (straight alpha where the format keeps it), written
// through GDI+ in the format of `mimeType`.
bool WritePicture(const std::wstring& path, int width, int height, Gdiplus::ARGB colour,
                  const wchar_t* mimeType = L"image/png")
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return false;
    bool saved = false;
    {
        Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap.SetPixel(x, y, Gdiplus::Color(colour));
        UINT count = 0, size = 0;
        Gdiplus::GetImageEncodersSize(&count, &size);
        std::vector<BYTE> buffer(size);
        auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
        Gdiplus::GetImageEncoders(count, size, encoders);
        for (UINT i = 0; i < count; ++i) {
            if (wcscmp(encoders[i].MimeType, mimeType) == 0)
                saved = bitmap.Save(path.c_str(), &encoders[i].Clsid, nullptr) == Gdiplus::Ok;
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return saved;
}

// The mean colour of the middle half (in each direction) of 32-bit pixels.
Rgb MiddleMean(const std::vector<DWORD>& pixels, int width)
{
    const int height = width > 0 ? static_cast<int>(pixels.size()) / width : 0;
    long long r = 0, g = 0, b = 0, n = 0;
    for (int y = height / 4; y < height * 3 / 4; ++y) {
        for (int x = width / 4; x < width * 3 / 4; ++x) {
            const Rgb p = ToRgb(pixels[static_cast<size_t>(y) * width + x]);
            r += p.r;
            g += p.g;
            b += p.b;
            ++n;
        }
    }
    return n == 0 ? Rgb{-1, -1, -1} : Rgb{static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

// The same of a picture file, decoded by GDI+; {-1, -1, -1} when it cannot be read.
Rgb PictureMiddleMean(const std::wstring& path)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return {-1, -1, -1};
    Rgb mean = {-1, -1, -1};
    {
        Gdiplus::Bitmap picture(path.c_str());
        if (picture.GetLastStatus() == Gdiplus::Ok && picture.GetWidth() > 0) {
            const int width = static_cast<int>(picture.GetWidth());
            const int height = static_cast<int>(picture.GetHeight());
            std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    Gdiplus::Color c;
                    picture.GetPixel(x, y, &c);
                    pixels[static_cast<size_t>(y) * width + x] = c.GetValue();
                }
            }
            mean = MiddleMean(pixels, width);
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return mean;
}

// Where a picture of the display shape `aspect` shows in the window's client
// area: centred between bars, rounded as the program rounds it.
RECT PictureIn(HWND window, double aspect)
{
    RECT rc;
    GetClientRect(window, &rc);
    const int cw = rc.right, ch = rc.bottom;
    int w = cw, h = static_cast<int>(cw / aspect + 0.5);
    if (h > ch) {
        h = ch;
        w = static_cast<int>(ch * aspect + 0.5);
    }
    const int x = (cw - w) / 2, y = (ch - h) / 2;
    return RECT{x, y, x + w, y + h};
}

class Editor : public ProgramTest {
protected:
    void Open(const wchar_t* name)
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram(name, L"Profiles Index=" + std::to_wstring(kMp4Of1280x720) + L"\r\n"));
        ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + L"quadrants.mp4"}));
        ClickRow(main, 0);
        information = CellText(main, 2, 0);
    }

    // Opens the editor on the first row; waitForStill waits until its still
    // is shown and the buttons that wait for it are enabled.
    void OpenEditor(bool waitForStill = true)
    {
        DeleteFileW((folder + L"grabimage.bmp").c_str());
        PostCommand(main, 1005);
        editor = WaitWindow([&] { return FindDialogWith(app.Id(), main, kSlider); }, kStartLimitMs);
        ASSERT_NE(editor, nullptr) << "no editor";
        if (waitForStill) {
            ASSERT_TRUE(WaitFor([&] { return StillShown(); }, kPlayLimitMs, 50)) << "no still";
        }
    }

    bool StillShown()
    {
        return FileExists(folder + L"grabimage.bmp") && IsWindowEnabled(GetDlgItem(editor, kOk)) &&
               IsWindowEnabled(GetDlgItem(editor, kPlay));
    }

    bool EditorGone()
    {
        return WaitFor([&] { return !IsWindow(editor); }, kStartLimitMs);
    }

    std::wstring TimeText() { return WindowText(GetDlgItem(editor, kTime)); }
    HWND Slider() { return GetDlgItem(editor, kSlider); }
    HWND Preview() { return GetDlgItem(editor, kPreview); }

    // The preview's quadrant centres show the clip's four colours (once the
    // picture has been painted).
    void ExpectQuadrants(const char* when)
    {
        SCOPED_TRACE(when);
        RECT rc;
        GetClientRect(Preview(), &rc);
        const int w = rc.right, h = rc.bottom;
        auto shown = [&] {
            return Near(PixelAt(Preview(), w / 4, h / 4), kTopLeft, 40) &&
                   Near(PixelAt(Preview(), 3 * w / 4, h / 8), kTopRight, 40) &&
                   Near(PixelAt(Preview(), w / 4, 3 * h / 4), kBottomLeft, 40) &&
                   Near(PixelAt(Preview(), 3 * w / 4 + w / 10, 7 * h / 8), kBottomRight, 40);
        };
        EXPECT_TRUE(WaitFor(shown, kRepaintLimitMs, 50)) << "the quadrants are not in view";
    }

    // Clicks tab n of the strip with the mouse (the strip reads the pointer).
    // Clicks tab n until its page is shown: the tabs wait for a still grab
    // (one a drag started may begin just after the last check), and a click
    // on them meanwhile is not taken.
    void ShowTab(int n, const std::function<bool()>& shown)
    {
        ASSERT_TRUE(ClickTabUntil(editor, GetDlgItem(editor, kTabs), n, 3, shown, kPlayLimitMs))
            << "tab " << n << " shows no page; " << ProgramState();
    }

    void ShowCropTab()
    {
        ShowTab(1, [&] {
            HWND crop = PageWith(editor, kCropEnable);
            return crop != nullptr && IsWindowVisible(crop);
        });
    }

    std::wstring information;
    HWND editor = nullptr;
};

}  // namespace

TEST_F(Editor, EditsTheQuadrantClipAndTheConversionCarriesTheEdits)
{
    ASSERT_NO_FATAL_FAILURE(Open(L"editor_convert"));
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    // The still at 5 s, at the clip's own size, in the preview.
    ASSERT_TRUE(CopyFileW((folder + L"grabimage.bmp").c_str(), (output + L"still_5s.bmp").c_str(), FALSE));
    ExpectQuadrants("the still");
    EXPECT_EQ(TimeText(), L"00:00:00//00:00:10");
    EXPECT_EQ(PageText(editor, kTrimEnd), L"00:00:10");
    const int idleThumb = ThumbX(Slider());
    EXPECT_EQ(idleThumb, 15) << "the thumb starts at the track's start";
    std::vector<DWORD> stillShown = WindowPixels(Preview());

    // Play moves the time and the thumb.
    SendCommand(editor, kPlay);
    ASSERT_TRUE(WaitFor([&] { return TimeText() >= L"00:00:02//00:00:10"; }, kPlayLimitMs, 50)) << Narrow(TimeText());
    EXPECT_GT(ThumbX(Slider()), idleThumb);
    SaveScreenshot(editor, ShotFolder() + L"editor_trim_playing.png");
    // Pause holds, Play resumes.
    SendCommand(editor, kPlay);
    // Paused once the time holds still: on a loaded machine the pause takes a
    // while to reach the player.
    std::wstring held;
    WaitFor(
        [&] {
            const std::wstring before = TimeText();
            Sleep(700);
            held = TimeText();
            return held == before;
        },
        kRepaintLimitMs, 0);
    const int heldThumb = ThumbX(Slider());
    WaitFor([] { return false; }, 1500, 50);
    EXPECT_EQ(TimeText(), held) << "the time moved while paused";
    EXPECT_EQ(ThumbX(Slider()), heldThumb);
    SendCommand(editor, kPlay);
    EXPECT_TRUE(WaitFor([&] { return TimeText() > held; }, kPlayLimitMs, 50)) << "resume did not play on";
    // A thumb drag seeks to 7 s and plays on from there. The thumb is pressed
    // while paused: a moving thumb may have left the pressed place by the
    // time a loaded machine delivers the press.
    SendCommand(editor, kPlay);
    int thumb = -1;
    WaitFor(
        [&] {
            const int before = ThumbX(Slider());
            Sleep(300);
            thumb = ThumbX(Slider());
            return thumb == before;
        },
        10000, 0);
    RECT sliderRect;
    GetClientRect(Slider(), &sliderRect);
    const int track = sliderRect.right - 30;
    ASSERT_LT(TimeText(), L"00:00:07//00:00:10") << "paused too late to see a seek";
    DragSlider(Slider(), thumb, 6, 15 + track * 7 / 10);
    EXPECT_TRUE(WaitFor([&] { return TimeText() >= L"00:00:07//00:00:10"; }, kPlayLimitMs, 50))
        << "the drag did not seek: " << Narrow(TimeText());
    // Stop: the frame in view becomes the still (its counter is not the 5 s
    // one), and the thumb and the time stay at its place.
    SendCommand(editor, kStop);
    EXPECT_GE(TimeText(), L"00:00:07//00:00:10");
    WaitFor([] { return false; }, 500, 50);
    ExpectQuadrants("the stopped frame");
    EXPECT_NE(WindowPixels(Preview()), stillShown) << "the stopped frame is not the still";
    EXPECT_GT(ThumbX(Slider()), 15 + track * 7 / 10 - 2);
    const int stopped = ThumbX(Slider());

    // Mark-in at 2 s and Mark-out at 6 s, the thumb placed by dragging (each
    // drag grabs the still of its place).
    const int at2 = 15 + static_cast<int>(std::ceil(track * 20 / 100.0));
    DragSlider(Slider(), stopped, 6, at2);
    ASSERT_TRUE(WaitFor([&] { return TimeText() == L"00:00:02//00:00:10"; }, 10000, 50)) << Narrow(TimeText());
    SendCommand(editor, kMarkIn);
    EXPECT_EQ(PageText(editor, kTrimStart), L"00:00:02");
    // Four seconds past the first place (the marks are whole pixels apart).
    const int at6 = at2 + static_cast<int>(std::ceil(track * 40 / 100.0));
    DragSlider(Slider(), ThumbNear(Slider(), at2), 6, at6);
    ASSERT_TRUE(WaitFor([&] { return TimeText() == L"00:00:06//00:00:10"; }, 10000, 50)) << Narrow(TimeText());
    SendCommand(editor, kMarkOut);
    EXPECT_EQ(PageText(editor, kTrimEnd), L"00:00:06");
    EXPECT_EQ(PageText(editor, kTrimLength), L"00:00:04");
    ASSERT_TRUE(WaitFor([&] { return StillShown(); }, kPlayLimitMs, 50)) << "no still at 6 s";

    // The crop page: the top-left quadrant by the arrows (4 source pixels a step).
    ASSERT_NO_FATAL_FAILURE(ShowCropTab());
    HWND crop = PageWith(editor, kCropEnable);
    SendMessageW(GetDlgItem(crop, kCropEnable), BM_CLICK, 0, 0);
    for (int i = 0; i < 80; ++i)
        SendCommand(crop, kCropRightIn);
    for (int i = 0; i < 60; ++i)
        SendCommand(crop, kCropBottomUp);
    RECT previewRect;
    GetClientRect(Preview(), &previewRect);
    const Rgb red = {255, 0, 0};
    EXPECT_TRUE(
        WaitFor([&] { return Near(PixelAt(Preview(), previewRect.right / 2, previewRect.bottom / 4), red, 60); },
                kRepaintLimitMs, 50))
        << "the red frame's right edge";
    EXPECT_FALSE(Near(PixelAt(Preview(), previewRect.right - 2, previewRect.bottom / 4), red, 60))
        << "the frame left the preview's edge";
    SaveScreenshot(editor, ShotFolder() + L"editor_crop.png");

    // The watermark page: a half-transparent white picture and a caption,
    // each dragged into the top-left quadrant on the panel.
    HWND panel = GetDlgItem(editor, kPanel);
    // The editor shows the panel and then hides the preview: seen from here,
    // the two can be a moment apart on a loaded machine.
    ASSERT_NO_FATAL_FAILURE(ShowTab(2, [&] { return IsWindowVisible(panel) && !IsWindowVisible(Preview()); }));
    HWND watermark = PageWith(editor, kWatermarkEnable);
    ASSERT_NE(watermark, nullptr);
    SendMessageW(GetDlgItem(watermark, kWatermarkEnable), BM_CLICK, 0, 0);
    const std::wstring png = output + L"half_white.png";
    ASSERT_TRUE(WritePicture(png, 80, 60, 0x80FFFFFF));
    PostCommand(watermark, kAddImage);
    HWND open = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (open = FindDialogWith(app.Id(), main, 0x47C)) != nullptr; }, kStartLimitMs))
        << "no open dialog";
    SetDlgItemTextW(open, 0x47C, png.c_str());
    PostMessageW(open, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(open); }, kStartLimitMs));
    // The 4:3 still is shown in its shape inside the panel, between bars;
    // the overlays are placed on that picture.
    const RECT shown = PictureIn(panel, 640.0 / 480.0);
    const int ox = shown.left, oy = shown.top;
    const float zoomX = static_cast<float>(shown.right - shown.left) / 640.0f;
    const float zoomY = static_cast<float>(shown.bottom - shown.top) / 480.0f;
    // Model (still) pixels from panel pixels, truncated as the overlay objects do.
    auto modelX = [&](int panelX) { return static_cast<int>(static_cast<float>(panelX - ox) / zoomX); };
    auto modelY = [&](int panelY) { return static_cast<int>(static_cast<float>(panelY - oy) / zoomY); };
    WaitFor([] { return false; }, 500, 50);
    const int pictureDx = static_cast<int>(std::lround(40 * zoomX));
    const int pictureDy = static_cast<int>(std::lround(40 * zoomY));
    PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ox + 5, oy + 5));
    PostMessageW(panel, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ox + 5 + pictureDx, oy + 5 + pictureDy));
    PostMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(ox + 5 + pictureDx, oy + 5 + pictureDy));
    // The picture has left the corner and lies where it was dropped before
    // the caption comes: a command sent now would overtake the posted drag.
    const Rgb blended = {228, 153, 153};
    auto panelAt = [&](int mx, int my) {
        return PixelAt(panel, ox + static_cast<int>(static_cast<float>(mx) * zoomX),
                       oy + static_cast<int>(static_cast<float>(my) * zoomY));
    };
    EXPECT_TRUE(WaitFor([&] { return Near(panelAt(100, 85), blended, 40) && Near(panelAt(12, 12), kTopLeft, 40); },
                        kRepaintLimitMs, 50))
        << "the picture was not dropped in place";
    SendCommand(watermark, kAddText);
    // A new caption comes in the middle of the picture: taken there, it is
    // dropped with its middle a quarter of the way across and a third down,
    // below the picture.
    const int pictureWidth = shown.right - shown.left, pictureHeight = shown.bottom - shown.top;
    const POINT middle = {ox + pictureWidth / 2, oy + pictureHeight / 2};
    const POINT drop = {ox + pictureWidth / 4, oy + pictureHeight / 3};
    PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(middle.x, middle.y));
    PostMessageW(panel, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(drop.x, drop.y));
    PostMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(drop.x, drop.y));
    // The caption stays selected: the panel frames its rectangle in yellow,
    // once dropped away from the middle where it came.
    int frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    auto findFrame = [&] {
        int width = 0;
        std::vector<DWORD> pixels = WindowPixels(panel, &width);
        const int height = width > 0 ? static_cast<int>(pixels.size()) / width : 0;
        frameLeft = frameTop = 100000;
        frameRight = frameBottom = -1;
        for (int y = 0; y < height / 2; ++y) {
            for (int x = 0; x < width / 2; ++x) {
                const Rgb p = ToRgb(pixels[static_cast<size_t>(y * width + x)]);
                if (p.r > 230 && p.g > 230 && p.b < 60) {
                    frameLeft = std::min(frameLeft, x);
                    frameTop = std::min(frameTop, y);
                    frameRight = std::max(frameRight, x + 1);
                    frameBottom = std::max(frameBottom, y + 1);
                }
            }
        }
        return frameRight > frameLeft && frameLeft < drop.x && drop.x < frameRight && frameTop < drop.y &&
               drop.y < frameBottom;
    };
    ASSERT_TRUE(WaitFor(findFrame, kRepaintLimitMs, 50)) << "no selected caption dropped on the panel";
    SaveScreenshot(editor, ShotFolder() + L"editor_watermark.png");

    SendCommand(editor, kOk);
    ASSERT_TRUE(EditorGone());
    EXPECT_NE(CellText(main, 2, 0), information) << "the item's information did not take the trim";

    PostCommand(main, 1031);
    EXPECT_EQ(AnswerEndOfRun(), L"Mission accomplished!");
    EndFolderWindows(app.Id());
    const std::wstring converted = output + CellText(main, 3, 0);
    EXPECT_TRUE(FileExists(converted)) << Narrow(converted);
    // What check_editor_outputs.py reads: the output, the still and its
    // reference, the trim, the crop, and where the picture and the caption
    // were dropped, in the still's pixels.
    std::wstring facts;
    facts += L"output=" + converted + L"\n";
    facts += L"still=" + output + L"still_5s.bmp\n";
    facts += L"reference=" + ClipsFolder() + L"quadrants_5s.bmp\n";
    facts += L"trim=2,6\n";
    facts += L"crop=0,0,320,240\n";
    facts += L"frame=1280,720\n";
    // The picture's width goes through the panel and back, truncated each
    // way; the zoom it gives sizes the picture in the overlay, both ways.
    const int modelWidth = static_cast<int>(static_cast<float>(static_cast<int>(80.0f * zoomX)) / zoomX);
    const float pictureZoom = static_cast<float>(modelWidth) / 80.0f;
    facts += L"picture=" + std::to_wstring(modelX(ox + pictureDx)) + L"," + std::to_wstring(modelY(oy + pictureDy)) +
             L"," + std::to_wstring(static_cast<int>(pictureZoom * 80.0f)) + L"," +
             std::to_wstring(static_cast<int>(pictureZoom * 60.0f)) + L"\n";
    facts += L"caption=" + std::to_wstring(modelX(frameLeft)) + L"," + std::to_wstring(modelY(frameTop)) + L"," +
             std::to_wstring(modelX(frameRight) + 1) + L"," + std::to_wstring(modelY(frameBottom) + 1) + L"\n";
    EXPECT_TRUE(WriteTextFile(folder + L"editor_outputs.txt", facts, false));
    CloseProgram();
}

TEST_F(Editor, CancelAndCloseLeaveTheItemAlsoDuringTheStillGrab)
{
    ASSERT_NO_FATAL_FAILURE(Open(L"editor_cancel"));
    for (int how : {0, 1}) {
        SCOPED_TRACE(how == 0 ? "Cancel" : "close");
        ASSERT_NO_FATAL_FAILURE(OpenEditor(false));
        // While the still is grabbed OK waits; Cancel and closing do not.
        WaitFor([&] { return !IsWindowEnabled(GetDlgItem(editor, kOk)); }, 10000, 10);
        if (how == 0)
            SendCommand(editor, kCancel);
        else
            PostMessageW(editor, WM_CLOSE, 0, 0);
        ASSERT_TRUE(EditorGone()) << "the editor did not end";
        EXPECT_EQ(CellText(main, 2, 0), information);
    }
    // After edits too: marks, then Cancel.
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    DragSlider(Slider(), 15, 6, 100);
    ASSERT_TRUE(WaitFor([&] { return TimeText() != L"00:00:00//00:00:10"; }, 10000, 50));
    SendCommand(editor, kMarkIn);
    EXPECT_NE(PageText(editor, kTrimStart), L"00:00:00");
    SendCommand(editor, kCancel);
    ASSERT_TRUE(EditorGone());
    EXPECT_EQ(CellText(main, 2, 0), information);
    // Only the main window's own process, if any, is left.
    EXPECT_LE(ChildProcesses(app.Id(), L"EncoderProxy.exe").size(), 1u);
    CloseProgram();
}

TEST_F(Editor, OkWithStartEqualToEndIsRefusedAndPlayingStillWorksAfterwards)
{
    ASSERT_NO_FATAL_FAILURE(Open(L"editor_refuse"));
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    // The start mark dragged onto the end mark.
    DragSlider(Slider(), 12, 30, 1000);
    ASSERT_TRUE(WaitFor([&] { return PageText(editor, kTrimStart) == L"00:00:10"; }, 10000, 50))
        << Narrow(PageText(editor, kTrimStart));
    PostCommand(editor, kOk);
    EXPECT_EQ(AnswerMessageBox(app.Id(), kStartLimitMs), L"The start time equals the end time: nothing would be left.");
    EXPECT_TRUE(IsWindow(editor));
    SendCommand(editor, kPlay);
    EXPECT_TRUE(WaitFor([&] { return TimeText() >= L"00:00:01//00:00:10"; }, kPlayLimitMs, 50))
        << "a preview after the refusal does not play: " << Narrow(TimeText());
    SendCommand(editor, kCancel);
    ASSERT_TRUE(EditorGone());
    EXPECT_EQ(CellText(main, 2, 0), information);
    CloseProgram();
}

TEST_F(Editor, APortraitClipPlayedToItsEndLeavesItsLastPictureToStopAndToCrop)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"editor_end"));
    ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + L"portrait_3s.mp4"}));
    ClickRow(main, 0);
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    HWND play = GetDlgItem(editor, kPlay), cancel = GetDlgItem(editor, kCancel);
    RECT rc;
    GetClientRect(Slider(), &rc);
    const int sliderWidth = rc.right;
    GetClientRect(Preview(), &rc);
    const int cw = rc.right, ch = rc.bottom;
    // The clip's shape (240 x 432) between black bars, as it plays.
    const int pictureWidth = static_cast<int>(ch * 240.0 / 432.0 + 0.5), left = (cw - pictureWidth) / 2;
    const Rgb black = {0, 0, 0}, red = {255, 0, 0};
    auto inItsShape = [&](Rgb top) {
        return Near(PixelAt(Preview(), cw / 2, ch / 4), top, 40) &&
               Near(PixelAt(Preview(), cw / 2, 3 * ch / 4), kBottomLeft, 40) &&
               Near(PixelAt(Preview(), 3, ch / 2), black, 8) && Near(PixelAt(Preview(), left - 4, ch / 2), black, 8);
    };
    EXPECT_TRUE(WaitFor([&] { return inItsShape(kTopRight); }, kRepaintLimitMs, 50)) << "the still at 1.5 s";

    // Played to its end: the time stops at the end, Play is offered again,
    // and Cancel stays usable all along.
    SendCommand(editor, kPlay);
    bool cancelLocked = false;
    auto atTheEnd = [&] {
        cancelLocked = cancelLocked || !IsWindowEnabled(cancel);
        return TimeText() == L"00:00:03//00:00:03";
    };
    ASSERT_TRUE(WaitFor(atTheEnd, kPlayLimitMs, 50)) << Narrow(TimeText());
    EXPECT_TRUE(WaitFor([&] { return TooltipText(app.Id(), play) == L"Play"; }, kRepaintLimitMs, 100))
        << Narrow(TooltipText(app.Id(), play));
    // A drag back from the end plays on from there, to the end again.
    DragSlider(Slider(), ThumbNear(Slider(), sliderWidth - 15), 6, 20);
    EXPECT_TRUE(WaitFor([&] { return TimeText() != L"00:00:03//00:00:03"; }, 10000, 20));
    EXPECT_TRUE(WaitFor(atTheEnd, kPlayLimitMs, 50)) << "no end after the drag: " << Narrow(TimeText());
    EXPECT_FALSE(cancelLocked) << "Cancel was disabled while playing";

    // Stop answers at once: the controls are back, and the last picture is
    // the still, in its shape, at the thumb's place.
    const ULONGLONG stopAt = GetTickCount64();
    SendCommand(editor, kStop);
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(cancel) && IsWindowEnabled(GetDlgItem(editor, kOk)); }, 10000))
        << "the controls stay disabled after Stop";
    // Told, not checked: how long the controls took to come back.
    RecordProperty("stop_ms", static_cast<int>(GetTickCount64() - stopAt));
    EXPECT_EQ(TimeText(), L"00:00:03//00:00:03");
    EXPECT_TRUE(WaitFor([&] { return inItsShape(kTopLeft); }, kRepaintLimitMs, 50)) << "the last picture is not shown";
    SaveScreenshot(editor, ShotFolder() + L"editor_portrait_stopped.png");
    // The thumb dragged while nothing plays: the still follows it.
    DragSlider(Slider(), ThumbNear(Slider(), sliderWidth - 15), 6, 15 + (sliderWidth - 30) / 6);
    EXPECT_TRUE(WaitFor([&] { return StillShown() && inItsShape(kTopRight); }, kPlayLimitMs, 50))
        << "the still is not the frame at 0.5 s: " << Narrow(TimeText());
    EXPECT_EQ(TimeText(), L"00:00:00//00:00:03");

    // Cropping away the left half, the preview paused: the frame is drawn
    // over the picture, which stays in view, and the aspect line follows.
    SendCommand(editor, kPlay);
    ASSERT_TRUE(WaitFor([&] { return TimeText() >= L"00:00:01//00:00:03"; }, kPlayLimitMs, 50)) << Narrow(TimeText());
    SendCommand(editor, kPlay);
    ASSERT_NO_FATAL_FAILURE(ShowCropTab());
    HWND crop = PageWith(editor, kCropEnable);
    EXPECT_EQ(PageText(editor, kCropAspect), L"Aspect ratio after cropping: 0.56");
    SendMessageW(GetDlgItem(crop, kCropEnable), BM_CLICK, 0, 0);
    for (int i = 0; i < 30; ++i)
        SendCommand(crop, kCropLeftIn);
    EXPECT_EQ(PageText(editor, kCropAspect), L"Aspect ratio after cropping: 0.28");
    auto redNear = [&](int x, int y) {
        for (int dx = -2; dx <= 2; ++dx)
            if (Near(PixelAt(Preview(), x + dx, y), red, 60))
                return true;
        return false;
    };
    EXPECT_TRUE(WaitFor([&] { return redNear(left + pictureWidth / 2, ch / 2); }, kRepaintLimitMs, 50))
        << "the frame's left edge is not in the picture's middle";
    EXPECT_TRUE(redNear(left + pictureWidth - 1, ch / 2)) << "the frame's right edge is not the picture's";
    EXPECT_TRUE(Near(PixelAt(Preview(), left + pictureWidth / 4, 3 * ch / 4), kBottomLeft, 40))
        << "the picture is not in view under the frame";
    EXPECT_TRUE(Near(PixelAt(Preview(), cw - 3, ch / 2), black, 8)) << "the bar beside the picture";
    SaveScreenshot(editor, ShotFolder() + L"editor_portrait_crop.png");
    SendCommand(editor, kCancel);
    ASSERT_TRUE(EditorGone());
    CloseProgram();
}

// A play that fails leaves the thumb and the time at the editor's position,
// which Mark-in takes: the start is marked where the user sees it.
TEST_F(Editor, AfterAFailedPlayTheThumbAndTheTimeShowThePlaceThatMarkInTakes)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"editor_play_failed"));
    const std::wstring clip = output + L"failing.mp4";
    ASSERT_TRUE(CopyFileW((ClipsFolder() + L"quadrants.mp4").c_str(), clip.c_str(), FALSE));
    ASSERT_NO_FATAL_FAILURE(DropAndWait({clip}));
    ClickRow(main, 0);
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    // The thumb dragged to 2 s while nothing plays: the still of that place.
    RECT sliderRect;
    GetClientRect(Slider(), &sliderRect);
    const int at2 = 15 + static_cast<int>(std::ceil((sliderRect.right - 30) * 20 / 100.0));
    DragSlider(Slider(), ThumbX(Slider()), 6, at2);
    ASSERT_TRUE(WaitFor([&] { return TimeText() == L"00:00:02//00:00:10"; }, 10000, 50)) << Narrow(TimeText());
    ASSERT_TRUE(WaitFor([&] { return StillShown(); }, kPlayLimitMs, 50)) << "no still at 2 s";

    // The file is gone by the time Play asks for it.
    ASSERT_TRUE(WaitFor([&] { return DeleteFileW(clip.c_str()) != FALSE; }, kStartLimitMs)) << "the clip stays in use";
    PostCommand(editor, kPlay);
    EXPECT_EQ(AnswerMessageBox(app.Id(), kPlayLimitMs), L"This file cannot be played.") << ProgramState();
    EXPECT_TRUE(WaitFor([&] { return TimeText() == L"00:00:02//00:00:10"; }, kRepaintLimitMs, 50))
        << "the time shows " << Narrow(TimeText());
    EXPECT_NE(ThumbNear(Slider(), at2), -1) << "the thumb is at " << ThumbX(Slider());
    SendCommand(editor, kMarkIn);
    EXPECT_EQ(PageText(editor, kTrimStart), L"00:00:02");
    SendCommand(editor, kCancel);
    ASSERT_TRUE(EditorGone());
    CloseProgram();
}

// The watermark page shows the still in the video's shape too, a picture
// added there lies at the picture's corner, not on the bar beside it, the
// page's two sliders set that picture's opacity and size, and a new caption
// shows readably in the middle of the picture.
TEST_F(Editor, TheWatermarkPageShowsAPortraitClipInItsShapeItsSlidersReachThePictureAndANewCaptionReads)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"editor_watermark_shape"));
    ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + L"portrait_3s.mp4"}));
    ClickRow(main, 0);
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    HWND panel = GetDlgItem(editor, kPanel);
    ASSERT_NO_FATAL_FAILURE(ShowTab(2, [&] { return IsWindowVisible(panel) && !IsWindowVisible(Preview()); }));
    HWND watermark = PageWith(editor, kWatermarkEnable);
    ASSERT_NE(watermark, nullptr);
    const RECT shown = PictureIn(panel, 240.0 / 432.0);
    const int ox = shown.left, width = shown.right - shown.left, height = shown.bottom;
    ASSERT_GT(ox, 20) << "the panel is not wider than a portrait picture";
    const Rgb black = {0, 0, 0};
    // The still at 1.5 s: the top right quadrant's colour above, the bottom
    // left one's below, and black bars at both sides.
    EXPECT_TRUE(WaitFor(
        [&] {
            return Near(PixelAt(panel, ox + width / 2, height / 4), kTopRight, 40) &&
                   Near(PixelAt(panel, ox + width / 2, 3 * height / 4), kBottomLeft, 40) &&
                   Near(PixelAt(panel, 3, height / 2), black, 8) &&
                   Near(PixelAt(panel, ox - 4, height / 2), black, 8) &&
                   Near(PixelAt(panel, shown.right + 4, height / 2), black, 8);
        },
        kRepaintLimitMs, 50))
        << "the still is not shown in its shape";

    SendMessageW(GetDlgItem(watermark, kWatermarkEnable), BM_CLICK, 0, 0);
    const std::wstring png = output + L"white.png";
    ASSERT_TRUE(WritePicture(png, 80, 60, 0xFFFFFFFF));
    PostCommand(watermark, kAddImage);
    HWND open = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (open = FindDialogWith(app.Id(), main, 0x47C)) != nullptr; }, kStartLimitMs))
        << "no open dialog";
    SetDlgItemTextW(open, 0x47C, png.c_str());
    PostMessageW(open, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(open); }, kStartLimitMs));
    // 80 x 60 still pixels at the picture's scale, from its top-left corner.
    const int pictureWidth = 80 * width / 240, pictureHeight = 60 * height / 432;
    const Rgb white = {255, 255, 255};
    EXPECT_TRUE(WaitFor([&] { return Near(PixelAt(panel, ox + pictureWidth / 2, pictureHeight / 2), white, 30); },
                        kRepaintLimitMs, 50))
        << "the picture is not at the picture's corner";
    // Read once the repaint that followed the picture's arrival is over: the
    // panel draws its bars and picture in turn, not in one stroke.
    Rgb corner = {};
    EXPECT_TRUE(WaitFor([&] { return Near(corner = PixelAt(panel, 3, 3), black, 8); }, kRepaintLimitMs, 50))
        << "the picture lies on the bar: " << corner.r << "," << corner.g << "," << corner.b;
    SaveScreenshot(editor, ShotFolder() + L"editor_watermark_portrait.png");

    // A press selects the picture: the page's sliders show its opacity and
    // size. Each slider, moved as the control tells its page, reaches it.
    HWND opacity = GetDlgItem(watermark, kWatermarkOpacity), size = GetDlgItem(watermark, kWatermarkSize);
    SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ox + 4, 4));
    SendMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(ox + 4, 4));
    EXPECT_EQ(SendMessageW(opacity, TBM_GETPOS, 0, 0), 100);
    EXPECT_EQ(SendMessageW(size, TBM_GETPOS, 0, 0), 100);
    auto moveSlider = [&](HWND slider, int position) {
        SendMessageW(slider, TBM_SETPOS, TRUE, position);
        SendMessageW(watermark, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(slider));
        SendMessageW(watermark, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
    };
    moveSlider(opacity, 50);
    const Rgb halfWhite = {(255 + kTopRight.r) / 2, (255 + kTopRight.g) / 2, (255 + kTopRight.b) / 2};
    EXPECT_TRUE(WaitFor([&] { return Near(PixelAt(panel, ox + pictureWidth / 2, pictureHeight / 2), halfWhite, 30); },
                        kRepaintLimitMs, 50))
        << "the opacity did not reach the picture";
    moveSlider(size, 50);
    EXPECT_TRUE(WaitFor(
        [&] {
            return Near(PixelAt(panel, ox + pictureWidth / 4, pictureHeight / 4), halfWhite, 30) &&
                   Near(PixelAt(panel, ox + 3 * pictureWidth / 4, 3 * pictureHeight / 4), kTopRight, 40);
        },
        kRepaintLimitMs, 50))
        << "the size did not reach the picture";
    SaveScreenshot(editor, ShotFolder() + L"editor_watermark_sliders.png");

    // A new caption on the portrait clip: a word of some pixels in the middle
    // of the picture, not a speck in its corner.
    SendCommand(watermark, kAddText);
    int inkTop = -1, inkBottom = -1;
    auto findInk = [&] {
        int panelWidth = 0;
        const std::vector<DWORD> pixels = WindowPixels(panel, &panelWidth);
        inkTop = inkBottom = -1;
        for (int y = height / 3; y < 2 * height / 3; ++y) {
            for (int x = ox + width / 8; x < ox + 7 * width / 8 && x < panelWidth; ++x) {
                const Rgb p = ToRgb(pixels[static_cast<size_t>(y * panelWidth + x)]);
                if (p.r > 225 && p.g > 225 && p.b > 225) {
                    inkTop = inkTop < 0 ? y : inkTop;
                    inkBottom = y;
                    break;
                }
            }
        }
        return inkTop >= 0 && inkBottom - inkTop >= height / 30;
    };
    EXPECT_TRUE(WaitFor(findInk, kRepaintLimitMs, 50))
        << "the new caption's ink spans rows " << inkTop << " to " << inkBottom << " of " << height;
    SaveScreenshot(editor, ShotFolder() + L"editor_watermark_portrait_caption.png");
    SendCommand(editor, kCancel);
    ASSERT_TRUE(EditorGone());
    CloseProgram();
}

TEST_F(Editor, WithoutAStillOfItsVideoThePlacementPanelShowsTheShippedBackdrop)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"editor_backdrop"));
    // A clip that is gone by the time the editor grabs its still.
    const std::wstring clip = output + L"vanishing.mp4";
    ASSERT_TRUE(CopyFileW((ClipsFolder() + L"quadrants.mp4").c_str(), clip.c_str(), FALSE));
    ASSERT_NO_FATAL_FAILURE(DropAndWait({clip}));
    ClickRow(main, 0);
    ASSERT_TRUE(WaitFor([&] { return DeleteFileW(clip.c_str()) != FALSE; }, kStartLimitMs)) << "the clip stays in use";
    // An earlier item's still, which must not stand in for this one's.
    const std::wstring still = folder + L"grabimage.bmp";
    ASSERT_TRUE(WritePicture(still, 100, 50, 0xFF00C800, L"image/bmp"));
    const std::wstring backdrop = folder + L"template\\81Soccer\\basic_bk.jpg";
    const Rgb expected = PictureMiddleMean(backdrop);
    ASSERT_NE(expected.r, -1) << "no backdrop in the program folder: " << Narrow(backdrop);

    PostCommand(main, 1005);
    editor = WaitWindow([&] { return FindDialogWith(app.Id(), main, kSlider); }, kStartLimitMs);
    ASSERT_NE(editor, nullptr) << "no editor";
    // The grab takes the older still away first, and has failed once OK and
    // Play are back.
    ASSERT_TRUE(WaitFor(
        [&] {
            return !FileExists(still) && IsWindowEnabled(GetDlgItem(editor, kOk)) &&
                   IsWindowEnabled(GetDlgItem(editor, kPlay));
        },
        kPlayLimitMs, 50))
        << "the grab did not end; " << ProgramState();
    HWND panel = GetDlgItem(editor, kPanel);
    ASSERT_NO_FATAL_FAILURE(ShowTab(2, [&] { return IsWindowVisible(panel); }));
    Rgb shown = {-1, -1, -1};
    EXPECT_TRUE(WaitFor(
        [&] {
            int width = 0;
            const std::vector<DWORD> pixels = WindowPixels(panel, &width);
            shown = MiddleMean(pixels, width);
            return Near(shown, expected, 12);
        },
        kRepaintLimitMs, 50))
        << "the panel shows " << shown.r << "," << shown.g << "," << shown.b << ", the backdrop is " << expected.r
        << "," << expected.g << "," << expected.b;
    SaveScreenshot(editor, ShotFolder() + L"editor_backdrop.png");
    SendCommand(editor, kCancel);
    ASSERT_TRUE(EditorGone());
    CloseProgram();
}
