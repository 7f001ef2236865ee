// The colours of a source's pictures and of an output's, and the filters
// between them. No Win32, only FFmpeg's colour names, so the native tree tests
// it directly.
//
// Every output is standard dynamic range: an HDR source (PQ, or HLG as phones
// record it) is tone mapped, and wide BT.2020 colours are taken into BT.709,
// since the players of every profile show BT.709 or BT.601 pictures. Its
// matrix is the one players assume for its frame size (BT.709 from 720 lines
// or 1280 columns, BT.601 below), so that formats that cannot say which they
// hold still show true colours; every output that can is tagged with what it
// holds.
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct PictureColours {
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
};

// The tags of a decoded picture (null: of the stream), each taken from the
// stream where the picture names none (a file's colour box where the codec's
// header is silent).
PictureColours TaggedColours(const AVFrame* frame, const AVCodecParameters* stream);

// A source's colours: its tags, and where it names none what players take
// for pictures of its size; the range of a full-range ("J") pixel format is
// full whatever the tags say, and RGB pixels have no YUV matrix.
PictureColours SourceColours(const PictureColours& tagged, int width, int height, AVPixelFormat format);

// The colours an output of that frame size and pixel format is made in (an
// RGB format: the picture shown on screen or saved as a bitmap).
PictureColours OutputColours(const PictureColours& source, int width, int height, AVPixelFormat format);

// High dynamic range: a PQ or HLG transfer.
bool IsHdr(const PictureColours& colours);

struct ColourFilter {
    const char* name;
    std::string args;
};

// Options for the scale filter (":in_color_matrix=...") that convert the
// matrix and range on the way, where no other filter converts colours.
std::string ScalerColourArgs(const PictureColours& source, const PictureColours& output);

// The filters that scale a source's sourceWidth x sourceHeight pictures in
// sourceFormat to width x height (bicubic): the scale filter, converting the
// matrix and range where ScalerColourArgs says; where the matrix changes
// between two YUV ones, the scale filter then the colorspace filter, or
// zscale, which make the change for a fraction of the scale filter's cost.
std::vector<ColourFilter> ScalerFilters(const PictureColours& source, AVPixelFormat sourceFormat, int sourceWidth,
                                        int sourceHeight, const PictureColours& output, int width, int height);

// The filters, after the scaler, that take its pictures from the source's
// colours to the output's (none when the scaler's options do it): linear
// light, BT.709 primaries, tone mapping for HDR, then the output's transfer,
// matrix, range and pixel format.
std::vector<ColourFilter> ColourFilters(const PictureColours& source, const PictureColours& output,
                                        AVPixelFormat format);
