// Where the converted picture goes in the output frame: in display shape for
// frames of non-square pixels (a DVD's), as the program asked otherwise.
#include <gtest/gtest.h>

#include "external/encoderproxy/PictureFit.h"

namespace {

const double k43 = 4.0 / 3.0, k169 = 16.0 / 9.0;
const double kNtsc43 = 8.0 / 9.0, kPal43 = 16.0 / 15.0, kNtsc169 = 32.0 / 27.0, kSvcd43 = 4.0 / 3.0;

TEST(PictureFit, TheShownShapeOfThePictureIsKeptInTheFramesShownShape)
{
    const struct {
        const char* name;
        PictureSize asked;
        bool keepShape;
        double pictureAspect;
        int frameWidth, frameHeight;
        double frameSar;
        PictureSize expected;
    } cases[] = {
        // The program's square-pixel fits for a DVD frame are made again in its 4:3 shape.
        {"4:3 on NTSC DVD", {640, 480}, true, k43, 720, 480, kNtsc43, {720, 480}},
        {"16:9 on NTSC DVD", {720, 408}, true, k169, 720, 480, kNtsc43, {720, 360}},
        {"4:3 on PAL DVD", {720, 540}, true, k43, 720, 576, kPal43, {720, 576}},
        {"16:9 on PAL DVD", {720, 408}, true, k169, 720, 576, kPal43, {720, 432}},
        {"4:3 on 16:9 DVD", {640, 480}, true, k43, 720, 480, kNtsc169, {540, 480}},
        {"2.39:1 on NTSC DVD", {720, 304}, true, 2.39, 720, 480, kNtsc43, {720, 268}},
        {"portrait on NTSC DVD", {272, 480}, true, 9.0 / 16.0, 720, 480, kNtsc43, {304, 480}},
        {"4:3 on SVCD", {480, 360}, true, k43, 480, 480, kSvcd43, {480, 480}},
        // A zoom to the whole frame, and a stated aspect, are the program's choice.
        {"zoom on DVD", {720, 480}, true, k169, 720, 480, kNtsc43, {720, 480}},
        {"stated 16:9", {540, 480}, false, k43, 720, 480, kNtsc169, {540, 480}},
        // Square pixels: the program's fit stands.
        {"square frame", {960, 720}, true, k43, 1280, 720, 1.0, {960, 720}},
        // No size asked: the fit in display shape.
        {"nothing asked, square", {0, 0}, true, k169, 640, 480, 1.0, {640, 360}},
        {"nothing asked, DVD", {0, 0}, true, k43, 720, 576, kPal43, {720, 576}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureSize got =
            ChoosePictureSize(c.asked, c.keepShape, c.pictureAspect, c.frameWidth, c.frameHeight, c.frameSar);
        EXPECT_EQ(c.expected.width, got.width);
        EXPECT_EQ(c.expected.height, got.height);
        // What matters to the eye: the picture shows in its own shape.
        if (c.keepShape && !(c.asked.width == c.frameWidth && c.asked.height == c.frameHeight)) {
            EXPECT_NEAR(c.pictureAspect, got.width * c.frameSar / got.height, c.pictureAspect * 0.02);
        }
    }
}

TEST(PictureFit, APictureOfAnotherShapeLaterInTheSourceGetsAFitOfItsOwn)
{
    const struct {
        const char* name;
        PictureSize asked;
        double firstAspect;
        int frameWidth, frameHeight;
        double frameSar;
        PictureSize expected;  // 0x0: none asked, the new shape's fit
    } cases[] = {
        {"square-pixel fit of 4:3 on a 4:3 frame", {320, 240}, k43, 320, 240, 1.0, {0, 0}},
        {"square-pixel fit of 4:3 on NTSC DVD", {640, 480}, k43, 720, 480, kNtsc43, {0, 0}},
        {"shown fit of 4:3 on NTSC DVD", {720, 480}, k43, 720, 480, kNtsc43, {0, 0}},
        {"shown fit of 16:9 on PAL DVD", {720, 432}, k169, 720, 576, kPal43, {0, 0}},
        {"a stated 16:9 frame", {540, 480}, k43, 720, 480, kNtsc169, {0, 0}},
        {"nothing asked", {0, 0}, k43, 720, 576, kPal43, {0, 0}},
        // The program's own choice of size stays.
        {"zoom of 16:9 to the whole DVD frame", {720, 480}, k169, 720, 480, kNtsc43, {720, 480}},
        {"a size of its own", {200, 100}, k43, 320, 240, 1.0, {200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureSize got = AskedForLaterShape(c.asked, c.firstAspect, c.frameWidth, c.frameHeight, c.frameSar);
        EXPECT_EQ(c.expected.width, got.width);
        EXPECT_EQ(c.expected.height, got.height);
    }
}

}  // namespace
