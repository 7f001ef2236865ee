// The case table: the shapes of file that make_case_clips.py makes (the ones
// the everyday-shapes runs leave out) converted by the real program with the
// handheld console's profile, the DVD profile and the MP3 profile, and its
// pictures of non-square pixels and HDR, and its files whose streams change
// or jump midway, with the "Original" size MP4 and WMV profiles. It takes
// some minutes, so it runs only when asked, after its clips are made:
//   cmake --build build/mingw --target e2e_case_clips
//   MOVALTO_CASE_TABLE=1 scripts/test -R e2e_cases_tests
// and the table is then printed by
//   tests/e2e/check_shape_outputs.py build/mingw/tests/e2e/cases/shapes.txt
//       build/mingw/tests/e2e/cases_{console,dvd,mp3,mp4,wmv,mp4_changes,wmv_changes}/shape_outputs.txt
// A DVD run leaves the sound-only items out, as the console's does (their
// rows say "Sound profiles only"). A run that converts the download cut short must say in its
// log that the file ended early, and the list shows the cases whose header
// misleads about their length (joined recordings, a header claiming 2^31
// frames, a live recording) as long as their frames reach.
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const int kStart = 1031;
// What the log of a run holds when the run converts the case.
const struct {
    const wchar_t* file;
    const char* line;
} kLogged[] = {{L"cut_download.mp4", "cut_download.mp4 ends early"}};
// What the list shows of a case whose header misleads about its length:
// the length its frames reach.
const struct {
    const wchar_t* file;
    const wchar_t* information;
} kListed[] = {
    {L"joined_restart.ts", L"Total: 00:00:08;"},   {L"joined_hour.ts", L"Total: 00:00:08;"},
    {L"joined_restart.mpg", L"Total: 00:00:08;"},  {L"huge_header.avi", L"Total: 00:00:01;"},
    {L"live_recording.webm", L"Total: 00:00:06;"},
};

struct Shape {
    std::wstring name;
    std::wstring seconds;
};

std::vector<Shape> ReadCases()
{
    std::vector<Shape> shapes;
    std::ifstream in(E2E_CASES_DIR "/shapes.txt");
    std::string line;
    while (std::getline(in, line)) {
        size_t bar = line.find('|'), second = line.find('|', bar + 1);
        if (bar == std::string::npos || second == std::string::npos)
            continue;
        const std::string seconds = line.substr(bar + 1, second - bar - 1);
        shapes.push_back(
            {std::wstring(line.begin(), line.begin() + bar), std::wstring(seconds.begin(), seconds.end())});
    }
    return shapes;
}

class Cases : public ProgramTest {
protected:
    void SetUp() override
    {
        if (std::getenv("MOVALTO_CASE_TABLE") == nullptr)
            GTEST_SKIP() << "the case table runs with MOVALTO_CASE_TABLE=1";
    }

    // Converts every case (or those named in `only`) with the profile in the
    // program folder `run`, and lists each row's end as check_shape_outputs.py
    // reads it, under the run name `listedAs`.
    void Convert(const wchar_t* run, const wchar_t* listedAs, int profileId,
                 const std::vector<std::wstring>& only = std::vector<std::wstring>())
    {
        std::vector<Shape> shapes;
        for (const Shape& shape : ReadCases())
            if (only.empty() || std::find(only.begin(), only.end(), shape.name) != only.end())
                shapes.push_back(shape);
        ASSERT_FALSE(shapes.empty()) << "no list of cases";
        ASSERT_TRUE(only.empty() || shapes.size() == only.size()) << "a case named is not in the list";
        const std::wstring cases = WinePath(E2E_CASES_DIR) + L"\\";
        std::vector<std::wstring> outputs(shapes.size()), statuses(shapes.size());
        ASSERT_NO_FATAL_FAILURE(
            StartProgram(run, L"MultiTask=2\r\nProfiles Index=" + std::to_wstring(profileId) + L"\r\n"));
        std::vector<std::wstring> paths;
        for (const Shape& shape : shapes) {
            // The list names folders with "/".
            std::wstring name = shape.name;
            std::replace(name.begin(), name.end(), L'/', L'\\');
            paths.push_back(cases + name);
        }
        ASSERT_NO_FATAL_FAILURE(DropAndWait(paths));
        for (size_t row = 0; row < shapes.size(); ++row) {
            outputs[row] = output + CellText(main, 3, static_cast<int>(row));
            const std::wstring shown = CellText(main, 2, static_cast<int>(row));
            for (const auto& listed : kListed) {
                if (shapes[row].name == listed.file) {
                    EXPECT_EQ(0u, shown.rfind(listed.information, 0)) << Narrow(listed.file) << ": " << Narrow(shown);
                }
            }
        }
        PostCommand(main, kStart);
        const std::wstring box = AnswerEndOfRun();
        EndFolderWindows(app.Id(), 3000);
        EXPECT_NE(box, L"") << "the run did not end";
        for (size_t row = 0; row < shapes.size(); ++row)
            statuses[row] = StatusOf(main, static_cast<int>(row));

        std::wstring list;
        for (size_t i = 0; i < shapes.size(); ++i)
            list += std::wstring(listedAs) + L"|" + shapes[i].name + L"|" + statuses[i] + L"|" + outputs[i] + L"|" +
                    shapes[i].seconds + L"\n";
        if (profileId == kDvdProfile)
            list += std::wstring(listedAs) + L"|DVD|folder|" + output + L"DVD\\|0\n";
        EXPECT_TRUE(WriteTextFile(folder + L"shape_outputs.txt", list, false));
        ASSERT_NO_FATAL_FAILURE(CloseProgram());
        const std::string log = LogText();
        for (const auto& logged : kLogged) {
            bool converted = false;
            for (const Shape& shape : shapes)
                converted = converted || shape.name == logged.file;
            if (converted) {
                EXPECT_NE(log.find(logged.line), std::string::npos) << "the log does not say \"" << logged.line << "\"";
            }
        }
    }

    static const int kConsoleProfile = 0;
    static const int kDvdProfile = 10;
    static const int kMp3Profile = 302;
    static const int kMp4OriginalProfile = 30;
    static const int kWmvOriginalProfile = 50;
};

// The pictures of non-square pixels, and HDR.
const std::vector<std::wstring> kWidePixels = {L"hdv_1440x1080.mp4", L"dvd_16x9.vob"};
const std::vector<std::wstring> kHdr = {L"hdr_pq.mp4", L"hdr_hlg.mp4"};
// Sound layouts, picture shapes and interlacing that change midway, pieces
// joined, a screen recorder's fragmented MP4.
const std::vector<std::wstring> kStreamChanges = {L"sound_stereo_to_51.ts",
                                                  L"sound_51_to_stereo.ts",
                                                  L"joined_pieces.ts",
                                                  L"screen_recording.mp4",
                                                  L"screen_recording_cut.mp4",
                                                  L"picture_4x3_to_16x9.ts",
                                                  L"picture_progressive_to_interlaced.ts"};

}  // namespace

TEST_F(Cases, WithTheConsoleProfile)
{
    Convert(L"cases_console", L"shapes_console", kConsoleProfile);
}

TEST_F(Cases, WithTheDvdProfile)
{
    Convert(L"cases_dvd", L"shapes_dvd", kDvdProfile);
}

TEST_F(Cases, WithTheMp3Profile)
{
    Convert(L"cases_mp3", L"shapes_mp3", kMp3Profile);
}

TEST_F(Cases, WidePixelsAndHdrWithTheOriginalSizeMp4Profile)
{
    std::vector<std::wstring> names = kWidePixels;
    names.insert(names.end(), kHdr.begin(), kHdr.end());
    Convert(L"cases_mp4", L"shapes_mp4_original", kMp4OriginalProfile, names);
}

TEST_F(Cases, WidePixelsWithTheOriginalSizeWmvProfile)
{
    Convert(L"cases_wmv", L"shapes_wmv_original", kWmvOriginalProfile, kWidePixels);
}

TEST_F(Cases, StreamsThatChangeMidwayWithTheOriginalSizeMp4Profile)
{
    Convert(L"cases_mp4_changes", L"shapes_mp4_original", kMp4OriginalProfile, kStreamChanges);
}

TEST_F(Cases, StreamsThatChangeMidwayWithTheOriginalSizeWmvProfile)
{
    Convert(L"cases_wmv_changes", L"shapes_wmv_original", kWmvOriginalProfile, kStreamChanges);
}
