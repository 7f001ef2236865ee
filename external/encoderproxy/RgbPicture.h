// RgbPicture: decoded pictures as the user sees them, in packed RGB for the
// preview window and the saved bitmaps. They take the conversion's colour
// path (PictureColour), so an HDR source is tone mapped as its converted file
// is, and each YUV matrix is read as what it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "external/encoderproxy/MediaInput.h"
#include "external/encoderproxy/PictureColour.h"

class RgbPicture {
public:
    // `format`: a packed RGB format (BGRA, BGR24); `scaling`: the scaler's
    // method ("bilinear", "bicubic").
    RgbPicture(AVPixelFormat format, const char* scaling) : m_format(format), m_scaling(scaling) {}

    // `frame` (its colours completed by its stream's tags) at width x height,
    // as tightly packed rows.
    bool Convert(const AVFrame* frame, const AVCodecParameters* stream, int width, int height,
                 std::vector<uint8_t>* pixels, std::string* error);

private:
    bool Build(const AVFrame* frame, const PictureColours& source, int width, int height, std::string* error);

    AVPixelFormat m_format;
    const char* m_scaling;
    FilterGraphPtr m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    // What the filters were built for: a picture of another kind, or another
    // size asked for, builds them again.
    int m_inWidth = 0, m_inHeight = 0, m_inFormat = -1, m_width = 0, m_height = 0;
    PictureColours m_colours;
};
