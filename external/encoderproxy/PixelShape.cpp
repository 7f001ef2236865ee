#include "external/encoderproxy/PixelShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "external/encoderproxy/PictureFit.h"

namespace {

bool Valid(AVRational r)
{
    return r.num > 0 && r.den > 0;
}

bool Square(AVRational r)
{
    return std::fabs(av_q2d(r) - 1.0) < 0.005;
}

int EvenUp(double v)
{
    return (int(std::lround(v)) + 1) & ~1;
}

}  // namespace

AVRational ShownSampleAspect(AVRational container, AVRational stream)
{
    if (Valid(container) && !Square(container))
        return container;
    if (Valid(stream))
        return stream;
    return AVRational{1, 1};
}

bool CarriesSampleAspect(const char* encoder, int width, int height, AVRational sar)
{
    if (std::strcmp(encoder, "flv") == 0 || std::strcmp(encoder, "mpeg1video") == 0)
        return Square(sar);
    if (std::strcmp(encoder, "mpeg2video") == 0) {
        if (Square(sar))
            return true;
        const double shown = width * av_q2d(sar) / height;
        for (double shape : {4.0 / 3.0, 16.0 / 9.0, 2.21})
            if (std::fabs(shown / shape - 1.0) < 0.005)
                return true;
        return false;
    }
    return true;
}

SourceFrame KeepSourceFrame(const SourceFrameQuery& q)
{
    SourceFrame f;
    const int w = q.frameWidth, h = q.frameHeight;
    if (!q.keepShape || !Valid(q.sourceSar) || Square(q.sourceSar) || w <= 0 || h <= 0 || w != q.sourceWidth ||
        h != q.sourceHeight)
        return f;
    const double sar = av_q2d(q.sourceSar);
    PictureSize placed{w, h};
    if (q.pictureWidth > 0 && q.pictureHeight > 0) {
        placed = PictureSize{q.pictureWidth, q.pictureHeight};
        // The program's fit of the shown shape in square pixels; any other
        // picture (a zoom to the whole frame) is the program's choice.
        if (!SizesNear(placed, FitPicture(w * sar / h, w, h, 1.0)))
            return f;
    }
    f.kept = true;
    // Where the encoder put it, and the program drew the overlay: even, centred.
    f.placedWidth = std::min(placed.width & ~1, w);
    f.placedHeight = std::min(placed.height & ~1, h);
    f.placedX = (w - f.placedWidth) / 2 & ~1;
    f.placedY = (h - f.placedHeight) / 2 & ~1;
    if (q.carries) {
        f.width = w;
        f.height = h;
        av_reduce(&f.sampleAspect.num, &f.sampleAspect.den, q.sourceSar.num, q.sourceSar.den, 65535);
    } else if (sar > 1) {
        // Wide pixels widen the frame, tall ones heighten it: no pixel is lost.
        f.width = EvenUp(w * sar);
        f.height = h;
    } else {
        f.width = w;
        f.height = EvenUp(h / sar);
    }
    return f;
}
