// The pixel shape a source is shown in, and the frame an original-size output
// of a source of non-square pixels gets.
#include <gtest/gtest.h>

#include "external/encoderproxy/PixelShape.h"

namespace {

TEST(PixelShape, TheStreamsShapeCountsWhereTheContainerNamesNoneOrSquare)
{
    const struct {
        const char* name;
        AVRational container, stream, expected;
    } cases[] = {
        {"phone H.263: 3GP says 1:1, the stream 12:11", {1, 1}, {12, 11}, {12, 11}},
        {"raw stream, nothing from the container", {0, 1}, {12, 11}, {12, 11}},
        {"container's own shape over the stream's", {4, 3}, {1, 1}, {4, 3}},
        {"container's own shape over another", {4, 3}, {12, 11}, {4, 3}},
        {"neither names one", {0, 1}, {0, 1}, {1, 1}},
        {"square, stream silent", {1, 1}, {0, 0}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AVRational got = ShownSampleAspect(c.container, c.stream);
        EXPECT_EQ(0, av_cmp_q(c.expected, got)) << got.num << ":" << got.den;
    }
}

TEST(PixelShape, WhichEncodersCarryAPixelShape)
{
    const AVRational hdv = {4, 3}, dvdWide = {32, 27}, dv = {10, 11}, square = {1, 1};
    EXPECT_TRUE(CarriesSampleAspect("libx264", 1440, 1080, hdv));
    EXPECT_TRUE(CarriesSampleAspect("wmv2", 720, 480, dvdWide));
    EXPECT_FALSE(CarriesSampleAspect("flv", 720, 480, dvdWide));
    EXPECT_TRUE(CarriesSampleAspect("flv", 640, 480, square));
    EXPECT_FALSE(CarriesSampleAspect("mpeg1video", 720, 480, dvdWide));
    // MPEG-2 names display shapes, not pixel shapes: 16:9 is one, DV's 1.36 is not.
    EXPECT_TRUE(CarriesSampleAspect("mpeg2video", 720, 480, dvdWide));
    EXPECT_FALSE(CarriesSampleAspect("mpeg2video", 720, 480, dv));
}

// The program's query for a source of `sar` pixels whose own size is the
// frame's (an "Original" size) unless another is given.
SourceFrameQuery Query(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight, AVRational sar,
                       bool carries, int sourceWidth = 0, int sourceHeight = 0)
{
    SourceFrameQuery q;
    q.frameWidth = frameWidth;
    q.frameHeight = frameHeight;
    q.pictureWidth = pictureWidth;
    q.pictureHeight = pictureHeight;
    q.keepShape = true;
    q.sourceWidth = sourceWidth > 0 ? sourceWidth : frameWidth;
    q.sourceHeight = sourceHeight > 0 ? sourceHeight : frameHeight;
    q.sourceSar = sar;
    q.carries = carries;
    return q;
}

TEST(PixelShape, AnOriginalSizeFrameOfWidePixelsKeepsTheSourcesShapeWithoutBars)
{
    // The program's picture is its square-pixel fit of the shown shape,
    // rounded up to multiples of 4 (1440x1080 at 16:9: 1440x812).
    const AVRational hdv = {4, 3}, dvdWide = {32, 27}, dv = {10, 11}, square = {1, 1};
    const struct {
        const char* name;
        SourceFrameQuery query;
        int width, height;
        AVRational sar;
        int placedY, placedHeight;  // where the program put the picture
    } cases[] = {
        {"16:9 camcorder", Query(1440, 1080, 1440, 812, hdv, true), 1440, 1080, hdv, 134, 812},
        {"16:9 camcorder, no shape carried", Query(1440, 1080, 1440, 812, hdv, false), 1920, 1080, square, 134, 812},
        {"16:9 DVD", Query(720, 480, 720, 408, dvdWide, true), 720, 480, dvdWide, 36, 408},
        {"16:9 DVD, no shape carried", Query(720, 480, 720, 408, dvdWide, false), 854, 480, square, 36, 408},
        // Tall pixels: the program fits 654x480 (656 after rounding) between side bars.
        {"4:3 NTSC DV", Query(720, 480, 656, 480, dv, true), 720, 480, dv, 0, 480},
        {"4:3 NTSC DV, no shape carried", Query(720, 480, 656, 480, dv, false), 720, 528, square, 0, 480},
        {"no picture named", Query(720, 480, 0, 0, dvdWide, true), 720, 480, dvdWide, 0, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SourceFrame f = KeepSourceFrame(c.query);
        ASSERT_TRUE(f.kept);
        EXPECT_EQ(c.width, f.width);
        EXPECT_EQ(c.height, f.height);
        EXPECT_EQ(0, av_cmp_q(c.sar, f.sampleAspect)) << f.sampleAspect.num << ":" << f.sampleAspect.den;
        // The frame shows as the source does.
        const SourceFrameQuery& q = c.query;
        const double shown = q.sourceWidth * av_q2d(q.sourceSar) / q.sourceHeight;
        EXPECT_NEAR(shown, f.width * av_q2d(f.sampleAspect) / f.height, shown * 0.005);
        // Where the program drew the overlay: the placed picture, centred.
        EXPECT_EQ(c.placedY, f.placedY);
        EXPECT_EQ(c.placedHeight, f.placedHeight);
        EXPECT_EQ((q.frameWidth - f.placedWidth) / 2 & ~1, f.placedX);
    }

    // The program's frame stands.
    SourceFrameQuery stated = Query(1440, 1080, 1440, 812, hdv, true);
    stated.keepShape = false;  // a stated aspect, or a crop
    const struct {
        const char* name;
        SourceFrameQuery query;
    } standing[] = {
        {"square pixels", Query(640, 480, 640, 480, square, true)},
        {"a frame of the profile's size", Query(1280, 720, 1280, 720, hdv, true, 1440, 1080)},
        {"a zoom to the whole frame", Query(1440, 1080, 1440, 1080, hdv, true)},
        {"a stated aspect or a crop", stated},
    };
    for (const auto& c : standing) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(KeepSourceFrame(c.query).kept);
    }
}

}  // namespace
