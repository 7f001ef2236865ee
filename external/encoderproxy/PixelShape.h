// The shape of a source's pixels and of an output frame's. No Win32, only
// FFmpeg's rationals, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

// The pixel shape a player shows a stream in: the container's, unless it is
// unset or 1:1, then the video stream's own (a phone's H.263 says 12:11 in
// its stream while its file says 1:1); square when neither names one.
AVRational ShownSampleAspect(AVRational container, AVRational stream);

// Whether an output of this encoder shows pictures of `sar` as they are: the
// Sorenson (FLV1) and MPEG-1 encoders write no free pixel shape, and MPEG-2
// knows only the display shapes 4:3, 16:9 and 2.21:1.
bool CarriesSampleAspect(const char* encoder, int width, int height, AVRational sar);

// The frame of an output that keeps the source's own size: the program sizes
// it to the source's pixels and fits the picture into it as if they were
// square, which for a source of wide pixels (a 16:9 camcorder's 1440x1080, a
// 16:9 DVD's 720x480) leaves bars in a frame of the wrong shape. Such a frame
// keeps the source's pixel shape instead, or, where the output cannot carry
// it, becomes the source's display size in square pixels; the picture then
// fills it.
struct SourceFrame {
    bool kept = false;  // false: the program's frame and picture stand
    int width = 0, height = 0;
    AVRational sampleAspect = {1, 1};
    // Where the program placed the picture (and drew any overlay) in its frame.
    int placedX = 0, placedY = 0, placedWidth = 0, placedHeight = 0;
};

struct SourceFrameQuery {
    int frameWidth = 0, frameHeight = 0;      // the program's frame
    int pictureWidth = 0, pictureHeight = 0;  // its picture in it; 0 when none is named
    bool keepShape = false;                   // the source's aspect is kept and nothing is cropped
    int sourceWidth = 0, sourceHeight = 0;    // the source's pixels as shown (after a turn)
    AVRational sourceSar = {1, 1};
    bool carries = false;  // CarriesSampleAspect for the output's encoder
};

SourceFrame KeepSourceFrame(const SourceFrameQuery& q);
