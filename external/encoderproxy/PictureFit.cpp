/*
 * Fits a picture's display shape into a frame whose pixels may not be square, by arithmetic alone
 * with no shared state. FitPicture computes the fit. The two choosers compare an asked size with
 * such fits through SizesNear: a match may be replaced, any other size is kept.
 */
#include "external/encoderproxy/PictureFit.h"

#include <cmath>
#include <cstdlib>

namespace {

int EvenDown(double v)
{
    // Rounds to nearest, then down to even: 405.4 gives 404, 405.6 gives 406.
    int n = int(v + 0.5);
    return n < 2 ? 2 : n & ~1;
}

}  // namespace

bool SizesNear(PictureSize a, PictureSize b)
{
    // The tolerance grows with the larger side: 15 pixels at 720.
    auto close = [](int x, int y) { return std::abs(x - y) <= 4 + (x > y ? x : y) / 64; };
    return close(a.width, b.width) && close(a.height, b.height);
}

PictureSize FitPicture(double pictureAspect, int frameWidth, int frameHeight, double frameSampleAspect)
{
    PictureSize fit{frameWidth, frameHeight};
    if (pictureAspect <= 0 || frameWidth <= 0 || frameHeight <= 0 || frameSampleAspect <= 0)
        return fit;
    const double frameAspect = frameWidth * frameSampleAspect / frameHeight;
    // A 16:9 picture in 720x576 with 16:15 pixels (shown 4:3) is limited by width: 768 / 1.778
    // gives 432 rows.
    if (pictureAspect > frameAspect)
        fit.height = EvenDown(frameWidth * frameSampleAspect / pictureAspect);
    else
        fit.width = EvenDown(frameHeight * pictureAspect / frameSampleAspect);
    fit.width = fit.width > frameWidth ? frameWidth & ~1 : fit.width;
    fit.height = fit.height > frameHeight ? frameHeight & ~1 : fit.height;
    return fit;
}

PictureSize ChoosePictureSize(PictureSize asked, bool keepShape, double pictureAspect, int frameWidth, int frameHeight,
                              double frameSampleAspect)
{
    const PictureSize display = FitPicture(pictureAspect, frameWidth, frameHeight, frameSampleAspect);
    if (asked.width <= 0 || asked.height <= 0)
        return display;
    const bool square = std::fabs(frameSampleAspect - 1.0) < 0.005;
    // With those pixels, a 4:3 picture asked as 720x540 matches the square fit and becomes
    // 720x576.
    if (!square && keepShape && SizesNear(asked, FitPicture(pictureAspect, frameWidth, frameHeight, 1.0)))
        return display;
    return asked;
}

PictureSize AskedForLaterShape(PictureSize asked, double firstAspect, int frameWidth, int frameHeight,
                               double frameSampleAspect)
{
    // The 0x0 returned makes ChoosePictureSize fit afresh.
    if (asked.width <= 0 || asked.height <= 0 ||
        SizesNear(asked, FitPicture(firstAspect, frameWidth, frameHeight, 1.0)) ||
        SizesNear(asked, FitPicture(firstAspect, frameWidth, frameHeight, frameSampleAspect)))
        return PictureSize();
    return asked;
}
