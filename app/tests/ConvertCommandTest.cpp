// The convert command: what one task tells the encoder process.
#include "app/ConvertCommand.h"
#include "common/SourceInfo.h"
#include "core/AVOutputProfile.h"
#include "core/AppSettings.h"
#include "core/tests/LogCapture.h"
#include "core/tests/ProfileFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Cuts each wide character to one byte, which is enough for ASCII paths and failure messages.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// A profile file written once for the whole suite (a profile is only made
// from a file); each test changes the current choices in memory.
std::wstring ProfilePath()
{
    // The first call writes the file and later calls return the same path. An empty path means
    // "not written yet".
    static std::wstring path;
    if (path.empty()) {
        wchar_t folder[MAX_PATH];
        ::GetTempPathW(MAX_PATH, folder);
        // The process id keeps test programs running at the same time from writing to one
        // another's file.
        path = std::wstring(folder) + L"convert_command_profile_" + std::to_wstring(::GetCurrentProcessId()) + L".xml";
        const std::wstring text = coretest::ProfileXml(4, L"MP4");
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        // Byte order mark: stored as FF FE, it marks the text that follows as little-endian
        // UTF-16.
        const WORD mark = 0xFEFF;
        ::WriteFile(file, &mark, sizeof mark, &written, nullptr);
        ::WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
        ::CloseHandle(file);
    }
    return path;
}

// The arguments of one call to the overlay renderer, kept so that a test can check them after the
// fill.
struct RenderCall {
    int width;
    int height;
    BOOL applyCrop;
    RECT picture;
};

// Holds the inputs of FillConvertCommand and what comes back: the record, the error text and the
// render calls. SetUp builds a plain task that fills successfully; each test changes what it is
// about, calls Fill and reads the result through C().
class ConvertCommand : public ::testing::Test {
public:  // the table cases below change the fixture through a reference
    static void TearDownTestSuite() { ::DeleteFileW(ProfilePath().c_str()); }

    // Some table tests call this again for each case, so it builds profile, settings and item
    // anew. The combine list, the recorded calls and the render result are left alone, and a test
    // that depends on them resets them itself.
    void SetUp() override
    {
        m_profile = std::make_unique<AVOutputProfile>(ProfilePath().c_str());
        m_settings = std::make_unique<AppSettings>();
        m_item = std::make_unique<struCSourceInfo>();
        // Replaces the number from the file; the tests expect it back as nProfileId.
        m_profile->list_index = 34;
        Choose(L"Original", L"Keep original aspect rate");
        m_settings->nVideoAspect = 0;
        m_settings->nMultiThread = 2;
        wcscpy(m_settings->szOutputFolder, L"C:\\Out\\");
        m_item->strSourceFile = L"C:\\Clips\\holiday.avi";
        m_item->strOutputFile = L"C:\\Out\\holiday.mp4";
        m_item->nWidth = 720;
        m_item->nHeight = 480;
        // 720 / 480, so the default picture has square pixels and needs no stretching.
        m_item->fAspect = 1.5f;
        // Takes the place of the real overlay renderer. It records the call first, so failed
        // attempts count too, and looks at m_renderSucceeds when called, which lets a test change
        // the outcome after SetUp.
        m_render = [this](struCSourceInfo& item, int width, int height, BOOL applyCrop, const RECT& picture) {
            m_calls.push_back({width, height, applyCrop, picture});
            if (!m_renderSucceeds)
                return FALSE;
            // The renderer reports its file through the item, and the tests expect this name in
            // the command.
            item.strWatermarkFile = L"C:\\Out\\Temp_image_0.Data";
            return TRUE;
        };
    }

    // Sets the values that the size modes read; they are compared as text, so they must be spelled
    // as in a profile.
    void Choose(const wchar_t* size, const wchar_t* aspect)
    {
        m_profile->video_size.current.value = size;
        m_profile->aspectrate.current.value = aspect;
    }
    void Crop(int left, int top, int right, int bottom)
    {
        m_item->isCroped = 1;
        m_item->rcCrop = {left, top, right, bottom};
    }
    // The record is not cleared here between calls, so a value left over from an earlier fill
    // would show up in the checks after the next one.
    bool Fill()
    {
        return FillConvertCommand(m_record, *m_item, m_combine, *m_profile, *m_settings, m_render, &m_error);
    }
    const ProxyConvertBody& C() const { return m_record.convert; }
    // Goes through raw bytes, so it covers every field and the padding between them.
    bool RecordIsClear() const
    {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&m_record);
        for (size_t i = 0; i < sizeof m_record; ++i) {
            if (bytes[i] != 0)
                return false;
        }
        return true;
    }

    coretest::LogCapture m_log;
    std::unique_ptr<AVOutputProfile> m_profile;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<struCSourceInfo> m_item;
    std::vector<CString> m_combine;
    OverlayRenderFn m_render;
    std::vector<RenderCall> m_calls;
    bool m_renderSucceeds = true;
    ProxyCommand m_record;
    CString m_error;
};

// Copies a text field up to its NUL, so that comparisons look at the content and not at the
// address.
std::wstring W(const WireChar* text)
{
    return std::wstring(text);
}

// The six size modes and their edges: what the picture, the frame, the output
// and the crop become, and that the overlay is rendered at the output size and
// cut exactly when the video is.
TEST_F(ConvertCommand, SizeModesDecidePictureFrameOutputAndCrop)
{
    const RECT none = {0, 0, 0, 0};
    // Inputs first, then expectations. videoAspect, profileId, size and aspect pick the mode; the
    // number at the start of each name tells which mode is meant.
    struct Case {
        const char* name;
        int videoAspect;
        int profileId;
        const wchar_t* size;
        const wchar_t* aspect;
        int width, height;
        float sourceAspect;
        // An empty rectangle means no crop, because isCroped is derived from right > left.
        RECT crop;
        // The picture is the scaled image, and the frame is what holds it. With a source aspect of
        // 1.7777778, a width of 720 gives a height of 405, rounded up to a multiple of four as
        // 408, inside a frame of 720x480.
        const wchar_t* picture;
        const wchar_t* frame;
        int outWidth, outHeight;
        // Width, height, left and top: the rectangle {8, 10, 712, 470} gives "704:460:8:10". Empty
        // means that no crop is sent.
        const wchar_t* cropText;
    };
    // In mode 1, a height of 480 at 1.7777778 gives a width of 853, and a width of 720 at 1.25
    // gives a height of 576. In mode 2, the crop of 704x460 is widened by 1.7777778 / 1.5 to about
    // 834.4, then rounded up to a multiple of four, 836. In the capped case, 718 would round up to
    // 720, more than the source has, and stays 718.
    const Case cases[] = {
        {"1: wider aspect stretches the width", 1, 34, L"Original", L"16:9", 720, 480, 1.7777778f, none, L"853x480",
         L"853x480", 853, 480, L""},
        {"1: narrower aspect stretches the height", 1, 34, L"Original", L"16:9", 720, 480, 1.25f, none, L"720x576",
         L"720x576", 720, 576, L""},
        {"1: aspect within 0.01 keeps the frame", 1, 34, L"Original", L"16:9", 720, 480, 1.505f, none, L"720x480",
         L"720x480", 720, 480, L""},
        {"1: a crop outside the frame is ignored",
         1,
         34,
         L"Original",
         L"16:9",
         720,
         480,
         1.5f,
         {700, 0, 800, 480},
         L"720x480",
         L"720x480",
         720,
         480,
         L""},
        {"2: cropped, shown at its aspect, ceil4",
         1,
         34,
         L"Original",
         L"16:9",
         720,
         480,
         1.7777778f,
         {8, 10, 712, 470},
         L"836x460",
         L"836x460",
         836,
         460,
         L"704:460:8:10"},
        {"3: fixed size keeps the crop",
         1,
         34,
         L"320x240",
         L"4:3",
         720,
         480,
         1.7777778f,
         {8, 10, 712, 470},
         L"320x240",
         L"320x240",
         320,
         240,
         L"704:460:8:10"},
        {"4: sound profile ignores size and crop",
         0,
         300,
         L"",
         L"",
         720,
         480,
         1.7777778f,
         {8, 10, 712, 470},
         L"720x480",
         L"Original",
         720,
         480,
         L""},
        {"5: letterboxed inside the source frame", 0, 34, L"Original", L"Keep original aspect rate", 720, 480,
         1.7777778f, none, L"720x408", L"720x480", 720, 480, L""},
        {"5: ceil4 capped at the source size", 0, 34, L"Original", L"Keep original aspect rate", 718, 480, 1.4958f,
         none, L"718x480", L"718x480", 718, 480, L""},
        {"6: fitted into a fixed size", 0, 34, L"320x240", L"Keep original aspect rate", 720, 480, 1.7777778f, none,
         L"320x180", L"320x240", 320, 240, L""},
        {"6: forced 16:9", 0, 34, L"720x480", L"16:9", 720, 480, 1.5f, none, L"608x480", L"720x480", 720, 480, L""},
        {"6: forced 4:3", 0, 34, L"720x480", L"4:3", 1280, 720, 1.7777778f, none, L"720x360", L"720x480", 720, 480,
         L""},
        {"6: original size of a crop",
         0,
         34,
         L"Original",
         L"Keep original aspect rate",
         720,
         480,
         1.5f,
         {0, 60, 720, 420},
         L"720x360",
         L"720x360",
         720,
         360,
         L"720:360:0:60"},
        {"6: an aspect naming no ratio keeps the shape", 0, 34, L"320x240", L"", 720, 480, 1.7777778f, none, L"320x180",
         L"320x240", 320, 240, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs by hand for each case, so nothing set by one case reaches the next. The recorded
        // calls are not part of SetUp and are cleared separately.
        SetUp();
        m_calls.clear();
        m_settings->nVideoAspect = c.videoAspect;
        m_profile->list_index = c.profileId;
        Choose(c.size, c.aspect);
        m_item->nWidth = c.width;
        m_item->nHeight = c.height;
        m_item->fAspect = c.sourceAspect;
        m_item->isCroped = c.crop.right > c.crop.left ? 1 : 0;
        m_item->rcCrop = c.crop;
        // With the watermark off the renderer would not be called, and there would be no overlay
        // size to check.
        m_item->bWatermark = 1;
        ASSERT_TRUE(Fill()) << Narrow(std::wstring(m_error));
        EXPECT_EQ(c.picture, W(C().szPictureSize));
        EXPECT_EQ(c.frame, W(C().szFrameSize));
        EXPECT_EQ(c.cropText, W(C().szCrop));
        EXPECT_EQ(c.outWidth, C().nOutputWidth);
        EXPECT_EQ(c.outHeight, C().nOutputHeight);
        // The output size is also stored in the item, and both places must agree.
        EXPECT_EQ(c.outWidth, m_item->nOutputWidth);
        EXPECT_EQ(c.outHeight, m_item->nOutputHeight);
        ASSERT_EQ(1u, m_calls.size());
        EXPECT_EQ(c.outWidth, m_calls[0].width);
        EXPECT_EQ(c.outHeight, m_calls[0].height);
        EXPECT_EQ(c.cropText[0] != 0, m_calls[0].applyCrop != FALSE);
        // The overlay lies over the picture, centred in the frame as the encoder pads it.
        const RECT& p = m_calls[0].picture;
        const wchar_t* x = wcschr(c.picture, L'x');
        // _wtoi stops at the first character that is no digit, so "853x480" gives 853 here and 480
        // from behind the x.
        int pw = _wtoi(c.picture);
        int ph = x != nullptr ? _wtoi(x + 1) : 0;
        // Rounded down to even and kept within the output: 853 becomes 852.
        pw = std::min(pw & ~1, c.outWidth);
        ph = std::min(ph & ~1, c.outHeight);
        EXPECT_EQ(p.right - p.left, pw);
        EXPECT_EQ(p.bottom - p.top, ph);
        // Offsets are even too. A picture of 608 in a frame of 720 starts at 56; one of 408 in 480
        // starts at 36 from the top.
        EXPECT_EQ(p.left, ((c.outWidth - pw) / 2) & ~1);
        EXPECT_EQ(p.top, ((c.outHeight - ph) / 2) & ~1);
    }
}

// Start and length have to move together, so that the end of the clip stays where the user set it.
TEST_F(ConvertCommand, TrimmedStartsGainALeadInOfThreeTenths)
{
    struct Case {
        int cut;
        double start, end;
        double sentStart, sentEnd, sentLength;
    };
    // Without a cut, start and end go out as 0 and the length is still end minus start. With one,
    // 10 to 20 starts at 9.7 and lasts 10.3. A start of 0.2 is too early for the lead-in and
    // stays. The expectation uses 0.3f because, widened to double, it differs from 0.3 by more
    // than EXPECT_DOUBLE_EQ allows.
    const Case cases[] = {
        {0, 10.0, 20.0, 0.0, 0.0, 10.0},
        {1, 10.0, 20.0, 10.0 - 0.3f, 20.0, 20.0 - 10.0 + 0.3f},
        {1, 0.2, 5.0, 0.2, 5.0, 4.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cut << " " << c.start << "-" << c.end);
        // The three fields set here are the ones that vary, so this table needs no new SetUp.
        m_item->bEnableCut = c.cut;
        m_item->dStartTime = c.start;
        m_item->dEndTime = c.end;
        ASSERT_TRUE(Fill());
        EXPECT_DOUBLE_EQ(c.sentStart, C().dStart);
        EXPECT_DOUBLE_EQ(c.sentEnd, C().dEnd);
        EXPECT_DOUBLE_EQ(c.sentLength, C().dLength);
    }
}

// Gives the fields distinct values where it can, so that two swapped ones would show. Expectations
// not set in this test, such as the codecs and bit rates, come from the profile file or from
// SetUp.
TEST_F(ConvertCommand, CarriesProfileSettingsAndItemValues)
{
    m_profile->volume = 150.0f;
    m_profile->tvmode.current.list_index = 1;
    wcscpy(m_settings->szID3Author, L"Ann");
    // Far longer than the field in the command, which takes 127 characters and a NUL. A tag that
    // is too long is shortened, while a path or profile value that is too long refuses the whole
    // task.
    wcscpy(m_settings->szID3Comment, std::wstring(300, L'c').c_str());
    m_settings->bSplitVob = 1;
    m_settings->bDeinterlace = 1;
    m_item->nFileFMT = 35;
    m_item->fProbeExtra = 0.25f;
    m_item->fFps = 29.97f;
    strcpy(m_item->szVideoCodec, "mpeg4");
    strcpy(m_item->szAudioCodec, "mp3");
    ASSERT_TRUE(Fill());

    EXPECT_EQ(PROXY_CMD_CONVERT, m_record.nEventType);
    EXPECT_STREQ("C:\\Clips\\holiday.avi", C().szSourceFiles[0]);
    // An empty slot ends the list of sources.
    EXPECT_STREQ("", C().szSourceFiles[1]);
    EXPECT_EQ(L"C:\\Out\\holiday.mp4", W(C().szOutputFile));
    EXPECT_EQ(L"mp4", W(C().szFormat));
    EXPECT_EQ(L"H.264", W(C().szVideoCodec));
    EXPECT_EQ(L"512", W(C().szVideoBitrate));
    EXPECT_EQ(L"Keep original aspect rate", W(C().szAspect));
    EXPECT_EQ(L"25", W(C().szFrameRate));
    EXPECT_EQ(L"AAC", W(C().szAudioCodec));
    EXPECT_EQ(L"128", W(C().szAudioBitrate));
    EXPECT_EQ(L"44100", W(C().szSampleRate));
    EXPECT_EQ(L"Stereo", W(C().szChannels));
    EXPECT_EQ(L"Velm", W(C().szMaker));
    EXPECT_EQ(L"Ann", W(C().szId3Author));
    EXPECT_EQ(std::wstring(127, L'c'), W(C().szId3Comment)) << "tags are cut to their field";
    EXPECT_EQ(1, C().nTvMode);
    EXPECT_FLOAT_EQ(150.0f, C().fVolume);
    EXPECT_EQ(L"C:\\Out\\", W(C().szOutputFolder));
    EXPECT_EQ(1, C().nConstantOne);
    EXPECT_EQ(34, C().nProfileId);
    // The item's one format number goes into two fields of the command.
    EXPECT_EQ(35, C().nFileFormat);
    EXPECT_EQ(35, C().nFileFormat2);
    EXPECT_FLOAT_EQ(0.25f, C().fProbeExtra);
    EXPECT_EQ(1, C().bSplitVob);
    EXPECT_EQ(1, C().bDeinterlace);
    EXPECT_EQ(2, C().nThreads);
    EXPECT_FLOAT_EQ(29.97f, C().fFps);
    EXPECT_STREQ("mpeg4", C().szSrcVideoCodec);
    EXPECT_STREQ("mp3", C().szSrcAudioCodec);
    // Subtitles and overlay are off by default, and their fields must then be empty.
    EXPECT_EQ(L"", W(C().szSubtitleFile));
    EXPECT_EQ(L"", W(C().szOverlayFile));
    EXPECT_EQ(0, C().nOverlayHeight);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&m_record);
    // The record is larger than the convert body. This start offset is tied to the layout of that
    // body and has to change along with it.
    for (size_t i = 18592; i < sizeof m_record; ++i)
        ASSERT_EQ(0, bytes[i]) << "byte " << i << " behind the convert body";
}

TEST_F(ConvertCommand, SplitOptionsAudioTracksAndSubtitles)
{
    // Options 1 to 3 stand for 600, 1200 and 2400 seconds. 7 is an unknown option and must behave
    // like 0, with no splitting.
    const struct {
        int option;
        int on;
        int seconds;
    } splits[] = {{0, 0, 0}, {1, 1, 600}, {2, 1, 1200}, {3, 1, 2400}, {7, 0, 0}};
    for (const auto& s : splits) {
        m_settings->nSplitOption = s.option;
        ASSERT_TRUE(Fill());
        EXPECT_EQ(s.on, C().bSplit) << "option " << s.option;
        EXPECT_EQ(s.seconds, C().nSplitSeconds) << "option " << s.option;
    }

    // The default track is -1 even when the probe gave it an id; a track that
    // does not exist falls back to the default.
    m_item->nAudioStreams = 3;
    m_item->nDefaultStream = 1;
    m_item->arrAudioStreamId[0] = 10;
    m_item->arrAudioStreamId[1] = 11;
    m_item->arrAudioStreamId[2] = 12;
    // Three tracks exist, so 0 to 2 are valid. Track 1 is the default and gives -1 although its id
    // is 11; track 2 gives its id 12; -1 and 3 lie outside the range.
    const struct {
        int selected;
        int id;
    } tracks[] = {{1, -1}, {2, 12}, {0, 10}, {-1, -1}, {3, -1}};
    for (const auto& t : tracks) {
        m_item->nSelectedStream = t.selected;
        ASSERT_TRUE(Fill());
        EXPECT_EQ(t.id, C().nAudioStreamId) << "track " << t.selected;
    }

    m_item->bSubtitle = 1;
    wcscpy(m_item->szSubtitleFile, L"C:\\Clips\\holiday.srt");
    wcscpy(m_item->szSubtitleFont, L"C:\\Fonts\\sans.ttf");
    m_item->nSubTransparency = 90;
    // Expected as 24 in the command, which is 18 times 4/3.
    m_item->nSubSize = 18;
    // A COLORREF keeps red in its lowest byte and blue in the third, while the command's text
    // starts with red and ends with an extra "00": blue becomes "0000ff00".
    m_item->crSubColor = 0xFF0000;  // blue
    ASSERT_TRUE(Fill());
    EXPECT_EQ(L"C:\\Clips\\holiday.srt", W(C().szSubtitleFile));
    EXPECT_EQ(L"C:\\Fonts\\sans.ttf", W(C().szSubtitleFont));
    EXPECT_EQ(L"90", W(C().szSubTransparency));
    EXPECT_EQ(L"24", W(C().szSubSize));
    EXPECT_EQ(L"0000ff00", W(C().szSubColor));
    // Three different bytes, so that any mix-up of their order shows; pure blue would not reveal
    // red and green being swapped.
    m_item->crSubColor = RGB(0x12, 0xAB, 0x05);
    ASSERT_TRUE(Fill());
    EXPECT_EQ(L"12ab0500", W(C().szSubColor));

    // The item keeps its file, font, size and colour, and the record still holds them from the
    // last fill. The switch alone must empty the five fields.
    m_item->bSubtitle = 0;
    ASSERT_TRUE(Fill());
    for (const WireChar* field :
         {C().szSubtitleFile, C().szSubtitleFont, C().szSubTransparency, C().szSubSize, C().szSubColor})
        EXPECT_EQ(L"", W(field));
}

TEST_F(ConvertCommand, CombineSendsEveryCheckedPathInOrder)
{
    // The item's own path is not in this list, so the first slot shows which of the two sources
    // was used.
    m_combine = {L"C:\\Clips\\a.avi", L"C:\\Clips\\b.mpg", L"C:\\Clips\\c.mov"};
    ASSERT_TRUE(Fill());
    EXPECT_STREQ("C:\\Clips\\holiday.avi", C().szSourceFiles[0]) << "not combining: the item's own path";
    EXPECT_STREQ("", C().szSourceFiles[1]);

    // The list counts only with this setting on; the fill before it had the same list and ignored
    // it.
    m_settings->bCombine = 1;
    ASSERT_TRUE(Fill());
    EXPECT_STREQ("C:\\Clips\\a.avi", C().szSourceFiles[0]);
    EXPECT_STREQ("C:\\Clips\\b.mpg", C().szSourceFiles[1]);
    EXPECT_STREQ("C:\\Clips\\c.mov", C().szSourceFiles[2]);
    EXPECT_STREQ("", C().szSourceFiles[3]);

    // Exactly as many paths as there are slots still fits, and the last slot is used.
    m_combine.assign(PROXY_SOURCE_SLOTS, L"C:\\Clips\\a.avi");
    ASSERT_TRUE(Fill());
    EXPECT_STREQ("C:\\Clips\\a.avi", C().szSourceFiles[PROXY_SOURCE_SLOTS - 1]);
    // One count on either side of the allowed range. The record was filled by the successful call
    // before, so finding it clear shows that a refusal wipes it.
    for (size_t count : {size_t(0), size_t(PROXY_SOURCE_SLOTS + 1)}) {
        m_combine.assign(count, L"C:\\Clips\\a.avi");
        EXPECT_FALSE(Fill()) << count << " paths";
        EXPECT_TRUE(RecordIsClear());
    }
}

// A source the encoder cannot open by its own name goes out under the alias
// given for it; the item keeps its name, and the output keeps its own.
TEST_F(ConvertCommand, AnAliasOfTheSourceIsSentInItsPlace)
{
    // Source paths go out as narrow text and these characters may have no place in the code page;
    // the output path is a wide field and can carry them.
    m_item->strSourceFile = L"C:\\Clips\\\u4e2d\u6587.avi";
    m_item->strOutputFile = L"C:\\Out\\\u4e2d\u6587.mp4";
    const CString alias = L"C:\\temp\\encoder_input_1_1.avi";
    ASSERT_TRUE(FillConvertCommand(m_record, *m_item, m_combine, *m_profile, *m_settings, m_render, &m_error, &alias))
        << Narrow(static_cast<const wchar_t*>(m_error));
    EXPECT_STREQ("C:\\temp\\encoder_input_1_1.avi", C().szSourceFiles[0]);
    EXPECT_EQ(L"C:\\Out\\\u4e2d\u6587.mp4", W(C().szOutputFile));
    // The alias is for the command alone; the item must still name the user's file afterwards.
    EXPECT_STREQ(L"C:\\Clips\\\u4e2d\u6587.avi", m_item->strSourceFile);
}

// What the encoder could not open, or would open as another file, is refused
// before anything is rendered, and the cleared record cannot be sent.
TEST_F(ConvertCommand, RefusesTasksTheEncoderCannotBeTold)
{
    // 3 + 250 + 6 characters. With the closing NUL this makes 260, the limit of MAX_PATH, so one
    // more character has to be refused.
    const std::wstring longPath = L"C:\\" + std::wstring(250, L'd') + L"\\v.avi";  // 259 characters
    ASSERT_EQ(259u, longPath.size());
    m_item->strSourceFile = longPath.c_str();
    m_item->bWatermark = 1;
    // Shows first that the longest allowed path works, so the refusals below are due to the one
    // extra character.
    ASSERT_TRUE(Fill()) << "259 characters fit";
    EXPECT_STREQ(Narrow(longPath).c_str(), C().szSourceFiles[0]);

    // Each change spoils one thing in an otherwise valid task. The fixture is passed in because
    // SetUp replaces its objects before every case.
    const struct {
        const char* name;
        std::function<void(ConvertCommand&)> change;
    } cases[] = {
        {"empty source", [](ConvertCommand& t) { t.m_item->strSourceFile = L""; }},
        {"source of 260 characters", [&](ConvertCommand& t) { t.m_item->strSourceFile = (longPath + L"x").c_str(); }},
        {"source outside the code page",
         [](ConvertCommand& t) { t.m_item->strSourceFile = L"C:\\Clips\\\u4e2d\u6587.avi"; }},
        {"output of 260 characters", [&](ConvertCommand& t) { t.m_item->strOutputFile = (longPath + L"x").c_str(); }},
        {"subtitle file too long",
         [&](ConvertCommand& t) {
             // The path is looked at only for a task with subtitles, so the switch has to be on as
             // well.
             t.m_item->bSubtitle = 1;
             wcscpy(t.m_item->szSubtitleFile, (longPath + L"x").c_str());
         }},
        {"profile value too long",
         [](ConvertCommand& t) { t.m_profile->video_codec.current.value = std::wstring(30, L'v').c_str(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With UTF-8 as the code page these characters can be converted, and the source would
        // rightly be accepted.
        if (std::string(c.name) == "source outside the code page" && ::GetACP() == CP_UTF8)
            continue;
        SetUp();
        // With the overlay on, an empty list of calls means that the refusal came before
        // rendering; with it off, the list would be empty anyway.
        m_item->bWatermark = 1;
        m_calls.clear();
        c.change(*this);
        EXPECT_FALSE(Fill());
        EXPECT_FALSE(m_error.IsEmpty());
        EXPECT_TRUE(RecordIsClear());
        EXPECT_TRUE(m_calls.empty()) << "nothing rendered for a refused task";
        EXPECT_TRUE(m_log.Contains(L"No convert command")) << m_log.Dump();
    }
}

// An overlay that cannot be rendered does not stop the conversion: the fill succeeds and the
// command names no overlay file.
TEST_F(ConvertCommand, OverlayIsRenderedOnlyWhenOnAndAFailureNamesNone)
{
    // The height of 480 is that of the output, which keeps the source's size here. It goes out
    // with a rendered file and is 0 without one.
    const struct {
        int watermark;
        bool succeeds;
        size_t calls;
        const wchar_t* file;
        int height;
    } cases[] = {
        {0, true, 0, L"", 0},
        {1, true, 1, L"C:\\Out\\Temp_image_0.Data", 480},
        {1, false, 1, L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "watermark " << c.watermark << ", render " << c.succeeds);
        m_calls.clear();
        m_renderSucceeds = c.succeeds;
        m_item->bWatermark = c.watermark;
        // Must be gone after the fill unless this task rendered a new one, or the encoder would be
        // given another task's picture.
        m_item->strWatermarkFile = L"C:\\Out\\Temp_image_7.Data";  // left from an earlier task
        ASSERT_TRUE(Fill());
        EXPECT_EQ(c.calls, m_calls.size());
        EXPECT_EQ(c.file, W(C().szOverlayFile));
        EXPECT_EQ(c.height, C().nOverlayHeight);
        // The item and the command must agree on the file, including when there is none.
        EXPECT_EQ(c.file, std::wstring(m_item->strWatermarkFile));
    }
}

}  // namespace
