#include "external/encoderproxy/PictureColour.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// Where players change from the SD matrix to the HD one.
bool HighDefinition(int width, int height)
{
    return width >= 1280 || height >= 720;
}

// PAL's line counts; NTSC's and every other SD size take SMPTE 170M.
bool Pal(int height)
{
    return height == 576 || height == 288;
}

// RGB pictures hold no YUV matrix.
bool IsRgb(AVPixelFormat format)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc && (desc->flags & AV_PIX_FMT_FLAG_RGB);
}

// Pixel formats whose samples use the whole range: RGB, and the "J" YUV ones.
bool FullRangeFormat(AVPixelFormat format)
{
    if (IsRgb(format))
        return true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return false;
    }
}

// Primaries wider than BT.709's, which SDR players would show washed out.
bool WideGamut(AVColorPrimaries primaries)
{
    return primaries == AVCOL_PRI_BT2020 || primaries == AVCOL_PRI_SMPTE431 || primaries == AVCOL_PRI_SMPTE432;
}

// The scale filter's names of the YUV matrices it converts between.
const char* ScalerMatrix(AVColorSpace matrix)
{
    switch (matrix) {
    case AVCOL_SPC_BT709: return "bt709";
    case AVCOL_SPC_BT470BG: return "bt470";
    case AVCOL_SPC_SMPTE170M: return "smpte170m";
    case AVCOL_SPC_FCC: return "fcc";
    case AVCOL_SPC_SMPTE240M: return "smpte240m";
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return "bt2020";
    default: return nullptr;
    }
}

// BT.601's two names share one set of coefficients.
bool SameMatrix(AVColorSpace a, AVColorSpace b)
{
    auto family = [](AVColorSpace m) { return m == AVCOL_SPC_BT470BG ? AVCOL_SPC_SMPTE170M : m; };
    return family(a) == family(b);
}

// zscale's names of the ranges, and the scale and colorspace filters'.
const char* RangeName(AVColorRange range)
{
    return range == AVCOL_RANGE_JPEG ? "full" : "limited";
}

const char* ScalerRangeName(AVColorRange range)
{
    return range == AVCOL_RANGE_JPEG ? "pc" : "tv";
}

// A change of YUV matrix (and perhaps range) alone. The scale filter makes it
// through an RGB copy of every picture at full size, which costs as much
// again as the scaling; the colorspace filter makes it on the scaled planes
// in fixed point, and zscale in its scaling pass (in floating point).
bool MatrixChangedInScaler(const PictureColours& source, const PictureColours& output)
{
    return !IsHdr(source) && !WideGamut(source.primaries) && !SameMatrix(source.matrix, output.matrix) &&
           source.matrix != AVCOL_SPC_RGB && output.matrix != AVCOL_SPC_RGB && ScalerMatrix(source.matrix) &&
           ScalerMatrix(output.matrix);
}

// The colorspace filter changes the matrix straight from YUV to YUV when the
// primaries and transfer stay, but it still asks for both by a name it knows,
// and takes only the planar YUV formats below (any other would be converted
// on the way in).
bool ColourspaceTakes(const PictureColours& source, AVPixelFormat format)
{
    switch (source.primaries) {
    case AVCOL_PRI_BT709:
    case AVCOL_PRI_BT470M:
    case AVCOL_PRI_BT470BG:
    case AVCOL_PRI_SMPTE170M:
    case AVCOL_PRI_SMPTE240M:
    case AVCOL_PRI_FILM: break;
    default: return false;
    }
    switch (source.transfer) {
    case AVCOL_TRC_BT709:
    case AVCOL_TRC_GAMMA22:
    case AVCOL_TRC_GAMMA28:
    case AVCOL_TRC_SMPTE170M:
    case AVCOL_TRC_SMPTE240M:
    case AVCOL_TRC_IEC61966_2_1:
    case AVCOL_TRC_IEC61966_2_4: break;
    default: return false;
    }
    switch (source.matrix) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M: break;
    default: return false;
    }
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUV420P10:
    case AV_PIX_FMT_YUV422P10:
    case AV_PIX_FMT_YUV444P10:
    case AV_PIX_FMT_YUV420P12:
    case AV_PIX_FMT_YUV422P12:
    case AV_PIX_FMT_YUV444P12: return true;
    default: return false;
    }
}

// zscale takes planar YUV pictures whose sides its chroma planes divide (an
// odd-sized 4:2:0 picture, as a crop can make, it refuses).
bool ZscaleTakes(AVPixelFormat format, int width, int height)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (!d || d->nb_components < 3 || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) ||
        (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER |
                     AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    return width % (1 << d->log2_chroma_w) == 0 && height % (1 << d->log2_chroma_h) == 0;
}

}  // namespace

PictureColours TaggedColours(const AVFrame* frame, const AVCodecParameters* stream)
{
    PictureColours c;
    c.primaries = stream->color_primaries;
    c.transfer = stream->color_trc;
    c.matrix = stream->color_space;
    c.range = stream->color_range;
    if (!frame)
        return c;
    if (frame->color_primaries != AVCOL_PRI_UNSPECIFIED)
        c.primaries = frame->color_primaries;
    if (frame->color_trc != AVCOL_TRC_UNSPECIFIED)
        c.transfer = frame->color_trc;
    if (frame->colorspace != AVCOL_SPC_UNSPECIFIED)
        c.matrix = frame->colorspace;
    if (frame->color_range != AVCOL_RANGE_UNSPECIFIED)
        c.range = frame->color_range;
    return c;
}

PictureColours SourceColours(const PictureColours& tagged, int width, int height, AVPixelFormat format)
{
    PictureColours c = tagged;
    const bool hd = HighDefinition(width, height);
    // HDR and BT.2020 come together; a file that names one means the others.
    const bool wide = IsHdr(tagged) || WideGamut(tagged.primaries);
    if (c.primaries == AVCOL_PRI_UNSPECIFIED || c.primaries == AVCOL_PRI_RESERVED0 || c.primaries == AVCOL_PRI_RESERVED)
        c.primaries = wide          ? AVCOL_PRI_BT2020
                      : hd          ? AVCOL_PRI_BT709
                      : Pal(height) ? AVCOL_PRI_BT470BG
                                    : AVCOL_PRI_SMPTE170M;
    if (c.transfer == AVCOL_TRC_UNSPECIFIED || c.transfer == AVCOL_TRC_RESERVED0 || c.transfer == AVCOL_TRC_RESERVED)
        c.transfer = hd || wide ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    if (c.matrix == AVCOL_SPC_UNSPECIFIED || c.matrix == AVCOL_SPC_RESERVED)
        c.matrix = wide          ? AVCOL_SPC_BT2020_NCL
                   : hd          ? AVCOL_SPC_BT709
                   : Pal(height) ? AVCOL_SPC_BT470BG
                                 : AVCOL_SPC_SMPTE170M;
    if (IsRgb(format))
        c.matrix = AVCOL_SPC_RGB;
    if (FullRangeFormat(format))
        c.range = AVCOL_RANGE_JPEG;
    else if (c.range != AVCOL_RANGE_JPEG)
        c.range = AVCOL_RANGE_MPEG;
    return c;
}

PictureColours OutputColours(const PictureColours& source, int width, int height, AVPixelFormat format)
{
    PictureColours c;
    const bool converted = IsHdr(source) || WideGamut(source.primaries);
    c.primaries = converted ? AVCOL_PRI_BT709 : source.primaries;
    c.transfer = converted ? AVCOL_TRC_BT709 : source.transfer;
    c.matrix = IsRgb(format)                   ? AVCOL_SPC_RGB
               : HighDefinition(width, height) ? AVCOL_SPC_BT709
               : Pal(height)                   ? AVCOL_SPC_BT470BG
                                               : AVCOL_SPC_SMPTE170M;
    c.range = FullRangeFormat(format) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    return c;
}

bool IsHdr(const PictureColours& colours)
{
    return colours.transfer == AVCOL_TRC_SMPTE2084 || colours.transfer == AVCOL_TRC_ARIB_STD_B67;
}

std::string ScalerColourArgs(const PictureColours& source, const PictureColours& output)
{
    // Nothing to convert, or the colour filters convert after the scaler. An
    // option the scaler need not take keeps it from copying pictures it
    // would pass on as they are.
    if (IsHdr(source) || WideGamut(source.primaries) ||
        (SameMatrix(source.matrix, output.matrix) && source.range == output.range))
        return std::string();
    // RGB on either side has no matrix to name.
    std::string args;
    if (const char* in = ScalerMatrix(source.matrix))
        args += std::string(":in_color_matrix=") + in;
    if (const char* out = ScalerMatrix(output.matrix))
        args += std::string(":out_color_matrix=") + out;
    args += std::string(":in_range=") + ScalerRangeName(source.range);
    args += std::string(":out_range=") + ScalerRangeName(output.range);
    return args;
}

std::vector<ColourFilter> ScalerFilters(const PictureColours& source, AVPixelFormat sourceFormat, int sourceWidth,
                                        int sourceHeight, const PictureColours& output, int width, int height)
{
    const std::string size = "w=" + std::to_string(width) + ":h=" + std::to_string(height);
    if (MatrixChangedInScaler(source, output)) {
        // Scaled first, so the matrix is changed on the smaller picture of an
        // SD output; the sides asked for are even, which the subsampled
        // planes need.
        if (ColourspaceTakes(source, sourceFormat) && width % 2 == 0 && height % 2 == 0) {
            const std::string p = std::to_string(source.primaries), t = std::to_string(source.transfer);
            return {{"scale", size + ":flags=bicubic"},
                    {"colorspace",
                     "ispace=" + std::to_string(source.matrix) + ":space=" + std::to_string(output.matrix) +
                         ":irange=" + ScalerRangeName(source.range) + ":range=" + ScalerRangeName(output.range) +
                         ":iprimaries=" + p + ":primaries=" + p + ":itrc=" + t + ":trc=" + t}};
        }
        // The scale filter's bicubic curve (B 0, C 0.6): zimg's own is
        // softer, and an SD output would lose detail that the other outputs
        // keep.
        if (ZscaleTakes(sourceFormat, sourceWidth, sourceHeight))
            return {{"zscale", size + ":filter=bicubic:param_a=0:param_b=0.6:min=" + std::to_string(source.matrix) +
                                   ":m=" + std::to_string(output.matrix) + ":rin=" + RangeName(source.range) +
                                   ":r=" + RangeName(output.range)}};
    }
    return {{"scale", size + ":flags=bicubic" + ScalerColourArgs(source, output)}};
}

std::vector<ColourFilter> ColourFilters(const PictureColours& source, const PictureColours& output,
                                        AVPixelFormat format)
{
    std::vector<ColourFilter> filters;
    const char* pixels = av_get_pix_fmt_name(format);
    if (IsHdr(source) || WideGamut(source.primaries)) {
        // Light as it is, BT.709's primaries, then an SDR picture. zscale takes
        // FFmpeg's own numbers for the tags. 100 cd/m2 is SDR's white, and
        // Hable's curve keeps the highlights' detail.
        const auto n = [](int value) { return std::to_string(value); };
        filters.push_back({"zscale", "tin=" + n(source.transfer) + ":min=" + n(source.matrix) +
                                         ":pin=" + n(source.primaries) + ":rin=" + RangeName(source.range) +
                                         ":t=linear:npl=100"});
        filters.push_back({"format", "pix_fmts=gbrpf32le"});
        filters.push_back({"zscale", "p=" + n(output.primaries)});
        if (IsHdr(source))
            filters.push_back({"tonemap", "tonemap=hable:desat=0"});
        filters.push_back(
            {"zscale", "t=" + n(output.transfer) + ":m=" + n(output.matrix) + ":r=" + RangeName(output.range)});
    }
    // The pictures leave in the encoder's format, converted here, not by a
    // converter the graph would add with its own idea of the matrix.
    filters.push_back({"format", std::string("pix_fmts=") + (pixels ? pixels : "yuv420p")});
    return filters;
}
