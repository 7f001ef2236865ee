// The shapes of file people really have (make_shape_clips.py lists them),
// converted by the real program and its encoder process with the handheld
// console's profile, the DVD profile and the MP3 profile, and the pictures of
// three pixel shapes with a square-pixel MP4 profile. Each run writes what its
// rows ended as and where their outputs are; check_shape_outputs.py reads the
// outputs with ffprobe and lsdvd afterwards and prints the table of results.
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const int kStart = 1031;
const int kInformationColumn = 2;

struct Shape {
    std::wstring name;
    double seconds;
};

std::wstring ShapesFolder()
{
    return WinePath(E2E_SHAPES_DIR) + L"\\";
}

// The files make_shape_clips.py made, from its list.
std::vector<Shape> ReadShapes()
{
    std::vector<Shape> shapes;
    std::ifstream in(E2E_SHAPES_DIR "/shapes.txt");
    std::string line;
    while (std::getline(in, line)) {
        size_t bar = line.find('|'), second = line.find('|', bar + 1);
        if (bar == std::string::npos || second == std::string::npos)
            continue;
        shapes.push_back({std::wstring(line.begin(), line.begin() + bar),
                          std::atof(line.substr(bar + 1, second - bar - 1).c_str())});
    }
    return shapes;
}

class Shapes : public ProgramTest {
protected:
    // Converts the files with the profile, in a program folder of that name,
    // and lists each row's end for check_shape_outputs.py: "<profile>|<file>|
    // <status>|<output path>|<seconds>", and the DVD folder for a DVD run.
    void Convert(const wchar_t* run, int profileId, const std::vector<Shape>& shapes)
    {
        ASSERT_NO_FATAL_FAILURE(
            StartProgram(run, L"MultiTask=2\r\nProfiles Index=" + std::to_wstring(profileId) + L"\r\n"));
        std::vector<std::wstring> paths;
        for (const Shape& shape : shapes)
            paths.push_back(ShapesFolder() + shape.name);
        ASSERT_NO_FATAL_FAILURE(DropAndWait(paths));
        information.clear();
        for (int row = 0; row < static_cast<int>(shapes.size()); ++row)
            information.push_back(CellText(main, kInformationColumn, row));
        std::vector<std::wstring> outputs;
        for (int row = 0; row < static_cast<int>(shapes.size()); ++row)
            outputs.push_back(output + CellText(main, 3, row));

        PostCommand(main, kStart);
        std::wstring box = AnswerEndOfRun();
        EndFolderWindows(app.Id(), 3000);
        EXPECT_NE(box, L"") << "the run did not end";

        std::wstring list;
        for (size_t row = 0; row < shapes.size(); ++row) {
            list += std::wstring(run) + L"|" + shapes[row].name + L"|" + StatusOf(main, static_cast<int>(row)) + L"|" +
                    outputs[row] + L"|" + std::to_wstring(shapes[row].seconds) + L"\n";
        }
        if (profileId == kDvdProfile)
            list += std::wstring(run) + L"|DVD|folder|" + output + L"DVD\\|0\n";
        EXPECT_TRUE(WriteTextFile(folder + L"shape_outputs.txt", list, false));
        ASSERT_NO_FATAL_FAILURE(CloseProgram());
    }

    int RowOf(const std::vector<Shape>& shapes, const wchar_t* name)
    {
        for (size_t i = 0; i < shapes.size(); ++i)
            if (shapes[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    static const int kConsoleProfile = 0;
    static const int kDvdProfile = 10;
    static const int kSquareMp4Profile = 32;
    static const int kMp3Profile = 302;
    std::vector<std::wstring> information;
};

}  // namespace

TEST_F(Shapes, EveryShapeConvertsWithTheConsoleProfile)
{
    std::vector<Shape> shapes = ReadShapes();
    ASSERT_FALSE(shapes.empty()) << "no list of shapes";
    Convert(L"shapes_console", kConsoleProfile, shapes);
    // The list shows a portrait clip as it is shown: taller than wide.
    int portrait = RowOf(shapes, L"phone_portrait.mp4");
    ASSERT_GE(portrait, 0);
    EXPECT_NE(information[portrait].find(L"360x640"), std::wstring::npos) << Narrow(information[portrait]);
}

TEST_F(Shapes, EveryShapeWithAPictureConvertsWithTheDvdProfile)
{
    std::vector<Shape> shapes = ReadShapes();
    ASSERT_FALSE(shapes.empty()) << "no list of shapes";
    Convert(L"shapes_dvd", kDvdProfile, shapes);
}

TEST_F(Shapes, EveryShapeWithSoundConvertsWithTheMp3ProfileAndASilentVideoIsRefusedWithAReason)
{
    std::vector<Shape> shapes = ReadShapes();
    ASSERT_FALSE(shapes.empty()) << "no list of shapes";
    Convert(L"shapes_mp3", kMp3Profile, shapes);
    // Its row fails (check_shape_outputs.py reads the rows) with the reason in the log.
    EXPECT_NE(LogText().find("silent.mp4 has no sound track"), std::string::npos) << "no reason in the log";
}

TEST_F(Shapes, PicturesOfEveryPixelShapeKeepTheirShapeWithASquarePixelProfile)
{
    std::vector<Shape> shapes;
    for (const Shape& shape : ReadShapes())
        if (shape.name.rfind(L"square_", 0) == 0)
            shapes.push_back(shape);
    ASSERT_EQ(shapes.size(), 3u);
    Convert(L"shapes_mp4", kSquareMp4Profile, shapes);
}
