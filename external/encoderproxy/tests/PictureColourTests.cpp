// The colours an output is made in, and the filters that take a source's
// pictures there: HDR is tone mapped into BT.709, the matrix follows the
// output's frame size, the range its pixel format. (The encoder's output tests
// compare the pictures themselves with ffmpeg's own conversion.)
#include <gtest/gtest.h>

#include <string>

#include "external/encoderproxy/PictureColour.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// Arguments run in the order primaries, transfer, matrix, range, and the rows below read in that
// order. Each is a separate enum type, so two swapped by mistake fail to compile.
PictureColours Tags(AVColorPrimaries p, AVColorTransferCharacteristic t, AVColorSpace m, AVColorRange r)
{
    PictureColours c;
    c.primaries = p;
    c.transfer = t;
    c.matrix = m;
    c.range = r;
    return c;
}

const PictureColours kUntagged;

// Runs each row through the stages in order: SourceColours fills in what the tags lack,
// OutputColours chooses the target from that, and ColourFilters and ScalerColourArgs then say how
// to get from one to the other. The two share the work: where the filter chain converts the
// colours, the scaler gets no colour options, so nothing is converted twice.
TEST(PictureColour, EachSourceBecomesAnSdrOutputTaggedWithWhatItHolds)
{
    const struct {
        const char* name;
        PictureColours tagged;
        // Size matters for untagged sources, whose colours are guessed from it.
        int sourceWidth, sourceHeight;
        // A full-range format outweighs the range tag: the phone picture is tagged
        // AVCOL_RANGE_MPEG, yet as YUVJ420P it is read with in_range=pc.
        AVPixelFormat sourceFormat;
        int width, height;
        // Decides the output's range and whether it has a YUV matrix: YUVJ420P gives
        // AVCOL_RANGE_JPEG, and BGRA or BGR24 gives AVCOL_SPC_RGB in full range.
        AVPixelFormat format;
        // Primaries and transfer of an SDR source carry over while the matrix follows the frame
        // size. Untagged HD made 320x240 keeps BT.709 for both but takes the SMPTE 170M matrix.
        PictureColours expected;
        // A bare "format" stands for a lone format filter naming the row's output pixel format;
        // other rows spell out the whole chain. The numbers in a chain are FFmpeg's enum values:
        // tin=16 is PQ, 18 HLG, 14 BT.2020 10-bit, and min=9 the BT.2020 matrix. The HLG row tags
        // no primaries or matrix and still expects min=9:pin=9, so a lone HDR transfer implies
        // BT.2020. The SDR BT.2020 row has the same steps without tonemap.
        const char* filters;     // the filters after the scaler
        // Starts with a colon because it is appended to the scale filter's own arguments. It is
        // empty where matrix and range already agree, as for SMPTE 170M to BT.470BG, whose
        // coefficients are the same. An RGB side gets no matrix option: BGRA output names just
        // in_color_matrix, a BGRA source just out_color_matrix.
        const char* scalerArgs;  // its colour options
    } cases[] = {
        {"untagged HD kept HD", kUntagged, 1920, 1080, AV_PIX_FMT_YUV420P, 1920, 1080, AV_PIX_FMT_YUV420P,
         Tags(AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG), "format", ""},
        {"untagged HD made SD: the SD matrix", kUntagged, 1920, 1080, AV_PIX_FMT_YUV420P, 320, 240, AV_PIX_FMT_YUV420P,
         Tags(AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG), "format",
         ":in_color_matrix=bt709:out_color_matrix=smpte170m:in_range=tv:out_range=tv"},
        {"untagged PAL to a PAL DVD", kUntagged, 720, 576, AV_PIX_FMT_YUV420P, 720, 576, AV_PIX_FMT_YUV420P,
         Tags(AVCOL_PRI_BT470BG, AVCOL_TRC_SMPTE170M, AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG), "format", ""},
        {"tagged SMPTE 170M to a PAL frame: one matrix",
         Tags(AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG), 720, 480,
         AV_PIX_FMT_YUV420P, 720, 576, AV_PIX_FMT_YUV420P,
         Tags(AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG), "format", ""},
        {"full-range phone picture to HD", Tags(AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG),
         1280, 720, AV_PIX_FMT_YUVJ420P, 1280, 720, AV_PIX_FMT_YUV420P,
         Tags(AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG), "format",
         ":in_color_matrix=bt709:out_color_matrix=bt709:in_range=pc:out_range=tv"},
        {"PQ, tone mapped", Tags(AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG), 3840,
         2160, AV_PIX_FMT_YUV420P10, 1280, 720, AV_PIX_FMT_YUV420P,
         Tags(AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG),
         "zscale=tin=16:min=9:pin=9:rin=limited:t=linear:npl=100,format=pix_fmts=gbrpf32le,zscale=p=1,"
         "tonemap=tonemap=hable:desat=0,zscale=t=1:m=1:r=limited,format=pix_fmts=yuv420p",
         ""},
        {"HLG naming only its transfer, to an SD JPEG",
         Tags(AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_ARIB_STD_B67, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED), 1920,
         1080, AV_PIX_FMT_YUV420P10, 640, 480, AV_PIX_FMT_YUVJ420P,
         Tags(AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_JPEG),
         "zscale=tin=18:min=9:pin=9:rin=limited:t=linear:npl=100,format=pix_fmts=gbrpf32le,zscale=p=1,"
         "tonemap=tonemap=hable:desat=0,zscale=t=1:m=6:r=full,format=pix_fmts=yuvj420p",
         ""},
        {"BT.2020 in SDR: primaries only",
         Tags(AVCOL_PRI_BT2020, AVCOL_TRC_BT2020_10, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG), 1920, 1080,
         AV_PIX_FMT_YUV420P10, 1920, 1080, AV_PIX_FMT_YUV420P,
         Tags(AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG),
         "zscale=tin=14:min=9:pin=9:rin=limited:t=linear:npl=100,format=pix_fmts=gbrpf32le,zscale=p=1,"
         "zscale=t=1:m=1:r=limited,format=pix_fmts=yuv420p",
         ""},
        // Shown on screen or saved as a bitmap: RGB, read by the source's matrix.
        {"full-range HD phone picture on screen", kUntagged, 1280, 720, AV_PIX_FMT_YUVJ420P, 320, 180, AV_PIX_FMT_BGRA,
         Tags(AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_RGB, AVCOL_RANGE_JPEG), "format",
         ":in_color_matrix=bt709:in_range=pc:out_range=pc"},
        {"PQ on screen", Tags(AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG), 640, 360,
         AV_PIX_FMT_YUV420P10, 640, 360, AV_PIX_FMT_BGR24,
         Tags(AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_RGB, AVCOL_RANGE_JPEG),
         "zscale=tin=16:min=9:pin=9:rin=limited:t=linear:npl=100,format=pix_fmts=gbrpf32le,zscale=p=1,"
         "tonemap=tonemap=hable:desat=0,zscale=t=1:m=0:r=full,format=pix_fmts=bgr24",
         ""},
        // The overlay the program draws: RGB made YUV by the output's matrix.
        {"RGB overlay to a full-range HD JPEG", kUntagged, 1280, 720, AV_PIX_FMT_BGRA, 1280, 720, AV_PIX_FMT_YUVJ420P,
         Tags(AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG), "format",
         ":out_color_matrix=bt709:in_range=pc:out_range=pc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tags must be resolved first: the output's colours and both conversions are worked
        // out from this result, not from the raw tags.
        const PictureColours source = SourceColours(c.tagged, c.sourceWidth, c.sourceHeight, c.sourceFormat);
        const PictureColours out = OutputColours(source, c.width, c.height, c.format);
        EXPECT_EQ(c.expected.primaries, out.primaries);
        EXPECT_EQ(c.expected.transfer, out.transfer);
        EXPECT_EQ(c.expected.matrix, out.matrix);
        EXPECT_EQ(c.expected.range, out.range);
        // Holds for the PQ and HLG rows too: whatever comes in, the output is tagged SDR.
        EXPECT_FALSE(IsHdr(out));
        std::string filters;
        // Joined as a filter graph string, name=args with commas between, so the order of the
        // filters is checked along with their arguments.
        for (const ColourFilter& f : ColourFilters(source, out, c.format))
            filters += (filters.empty() ? "" : ",") + std::string(f.name) + "=" + f.args;
        // Wrapped in std::string so that the text is compared, not two pointers.
        if (std::string(c.filters) == "format")
            EXPECT_EQ(std::string("format=pix_fmts=") + av_get_pix_fmt_name(c.format), filters);
        else
            EXPECT_EQ(c.filters, filters);
        EXPECT_EQ(c.scalerArgs, ScalerColourArgs(source, out));
    }
}

// The scaler: where the matrix changes between two YUV ones, the scale filter
// then the colorspace filter on the scaled planes, or zscale in its one pass
// for what the colorspace filter does not take (the scale filter would go
// through RGB at full size); the scale filter with its colour options
// otherwise, and for pictures neither takes.
TEST(PictureColour, TheScalerChangesTheYuvMatrixInItsOwnPass)
{
    // The same colours an untagged 1920x1080 source resolves to, stated outright. hdLog differs
    // from it in the transfer alone, so the move to zscale in its row comes from that transfer.
    const PictureColours hd709 = Tags(AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG);
    const PictureColours hdLog = Tags(AVCOL_PRI_BT709, AVCOL_TRC_LOG, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG);
    // Primaries and transfer are the same on both sides, so the matrix is all that changes, from 1
    // (BT.709) to 6 (SMPTE 170M).
    const std::string hdToSd = "colorspace=ispace=1:space=6:irange=tv:range=tv:iprimaries=1:primaries=1:itrc=1:trc=1";
    const struct {
        const char* name;
        PictureColours tagged;
        // Picks the route along with the colours: full-range YUVJ420P made SD goes to zscale, and
        // odd-sized NV12 falls back to the scale filter's colour options.
        AVPixelFormat sourceFormat;
        int sourceWidth, sourceHeight;
        // An odd output width rules out the colorspace filter, as 853x480 shows. An odd source
        // does not: 1917x1079 is scaled to 854x480 first, and the colorspace filter sees just the
        // scaled planes.
        int width, height;
        AVPixelFormat format;
        // A std::string, not a const char* as in the table above, so that rows can append hdToSd.
        std::string expected;
    } cases[] = {
        {"HD made SD", kUntagged, AV_PIX_FMT_YUV420P, 1920, 1080, 854, 480, AV_PIX_FMT_YUV420P,
         "scale=w=854:h=480:flags=bicubic," + hdToSd},
        {"HD made a PAL DVD", hd709, AV_PIX_FMT_YUV420P, 1920, 1080, 720, 576, AV_PIX_FMT_YUV420P,
         "scale=w=720:h=576:flags=bicubic,"
         "colorspace=ispace=1:space=5:irange=tv:range=tv:iprimaries=1:primaries=1:itrc=1:trc=1"},
        {"SD made HD", kUntagged, AV_PIX_FMT_YUV420P, 720, 480, 1920, 1080, AV_PIX_FMT_YUV420P,
         "scale=w=1920:h=1080:flags=bicubic,"
         "colorspace=ispace=6:space=1:irange=tv:range=tv:iprimaries=6:primaries=6:itrc=6:trc=6"},
        {"HD cropped to odd sides made SD", kUntagged, AV_PIX_FMT_YUV420P, 1917, 1079, 854, 480, AV_PIX_FMT_YUV420P,
         "scale=w=854:h=480:flags=bicubic," + hdToSd},
        {"HD 4:2:2 with an odd width made SD", kUntagged, AV_PIX_FMT_YUV422P10, 1281, 720, 640, 360, AV_PIX_FMT_YUV420P,
         "scale=w=640:h=360:flags=bicubic," + hdToSd},
        {"full-range HD phone picture made an SD JPEG", hd709, AV_PIX_FMT_YUVJ420P, 1920, 1080, 640, 480,
         AV_PIX_FMT_YUVJ420P, "zscale=w=640:h=480:filter=bicubic:param_a=0:param_b=0.6:min=1:m=6:rin=full:r=full"},
        {"HD with a transfer the colorspace filter does not know made SD", hdLog, AV_PIX_FMT_YUV420P, 1920, 1080, 854,
         480, AV_PIX_FMT_YUV420P,
         "zscale=w=854:h=480:filter=bicubic:param_a=0:param_b=0.6:min=1:m=6:rin=limited:r=limited"},
        {"HD made SD of an odd width", kUntagged, AV_PIX_FMT_YUV420P, 1920, 1080, 853, 480, AV_PIX_FMT_YUV420P,
         "zscale=w=853:h=480:filter=bicubic:param_a=0:param_b=0.6:min=1:m=6:rin=limited:r=limited"},
        {"odd-sized NV12 made SD", kUntagged, AV_PIX_FMT_NV12, 1281, 721, 640, 360, AV_PIX_FMT_YUV420P,
         "scale=w=640:h=360:flags=bicubic:in_color_matrix=bt709:out_color_matrix=smpte170m:in_range=tv:out_range=tv"},
        {"HD kept HD", kUntagged, AV_PIX_FMT_YUV420P, 1920, 1080, 1280, 720, AV_PIX_FMT_YUV420P,
         "scale=w=1280:h=720:flags=bicubic"},
        {"full-range HD phone picture kept HD", hd709, AV_PIX_FMT_YUVJ420P, 1920, 1080, 1280, 720, AV_PIX_FMT_YUV420P,
         "scale=w=1280:h=720:flags=bicubic:in_color_matrix=bt709:out_color_matrix=bt709:in_range=pc:out_range=tv"},
        {"HD on screen", kUntagged, AV_PIX_FMT_YUV420P, 1920, 1080, 320, 180, AV_PIX_FMT_BGRA,
         "scale=w=320:h=180:flags=bicubic:in_color_matrix=bt709:in_range=tv:out_range=pc"},
        {"PQ made SD: the colour filters convert",
         Tags(AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG), AV_PIX_FMT_YUV420P10,
         1920, 1080, 640, 360, AV_PIX_FMT_YUV420P, "scale=w=640:h=360:flags=bicubic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureColours source = SourceColours(c.tagged, c.sourceWidth, c.sourceHeight, c.sourceFormat);
        const PictureColours out = OutputColours(source, c.width, c.height, c.format);
        std::string filters;
        // Holds the scaling step alone. For PQ made SD that is a plain scale, because the
        // conversion is left to the chain from ColourFilters.
        for (const ColourFilter& f :
             ScalerFilters(source, c.sourceFormat, c.sourceWidth, c.sourceHeight, out, c.width, c.height))
            filters += (filters.empty() ? "" : ",") + std::string(f.name) + "=" + f.args;
        EXPECT_EQ(c.expected, filters);
    }
}

// A decoded picture's own tags win; the stream's fill those it lacks.
TEST(PictureColour, ThePicturesTagsComeBeforeTheStreams)
{
    AVCodecParameters stream = {};
    stream.color_primaries = AVCOL_PRI_BT2020;
    stream.color_trc = AVCOL_TRC_SMPTE2084;
    stream.color_space = AVCOL_SPC_BT2020_NCL;
    stream.color_range = AVCOL_RANGE_MPEG;
    AVFrame* frame = av_frame_alloc();  // every tag unspecified
    // Ends the test here if the allocation failed, before the frame is written to.
    ASSERT_NE(nullptr, frame);
    // The one tag the frame carries, and a different HDR transfer from the stream's PQ, so the
    // result shows which of the two was used.
    frame->color_trc = AVCOL_TRC_ARIB_STD_B67;
    const PictureColours c = TaggedColours(frame, &stream);
    // Can go before the checks, since the result holds its own values and does not point into the
    // frame.
    av_frame_free(&frame);
    EXPECT_EQ(AVCOL_TRC_ARIB_STD_B67, c.transfer);
    EXPECT_EQ(AVCOL_PRI_BT2020, c.primaries);
    EXPECT_EQ(AVCOL_SPC_BT2020_NCL, c.matrix);
    // With no frame at all, the stream's tags stand alone, so the transfer is PQ again.
    EXPECT_EQ(AVCOL_TRC_SMPTE2084, TaggedColours(nullptr, &stream).transfer);
}

}  // namespace
