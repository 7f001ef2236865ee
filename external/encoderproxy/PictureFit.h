// Where a converted picture goes inside the output frame. Portable: no Win32
// and no FFmpeg, so the native tree tests it directly.
#pragma once

struct PictureSize {
    int width = 0, height = 0;
};

// The largest picture of display shape `pictureAspect` (width over height as
// shown) inside a frame of frameWidth x frameHeight pixels whose pixels are
// `frameSampleAspect` wide for each unit of height; in frame pixels, even.
PictureSize FitPicture(double pictureAspect, int frameWidth, int frameHeight, double frameSampleAspect);

// Whether two sizes differ by no more than the program's rounding (its sides
// are cut and rounded up to multiples of 4) and a probe's aspect error.
bool SizesNear(PictureSize a, PictureSize b);

// The picture size to scale to. `asked` is the command's picture size (0 when
// it names none): the program works it out as if the frame's pixels were
// square, which holds for most profiles, and for a stated aspect ("16:9",
// "4:3") it already fits the frame as shown. For a frame of non-square pixels
// whose profile keeps the source's shape, the square-pixel fit would squeeze
// the picture, so the fit is made again in the frame's display shape; a size
// the program chose otherwise (a zoom to the whole frame) stays as asked.
PictureSize ChoosePictureSize(PictureSize asked, bool keepShape, double pictureAspect, int frameWidth, int frameHeight,
                              double frameSampleAspect);

// The size to ask for a picture of another shape later in the same source (a
// 16:9 film after a 4:3 programme in one recording), from `asked` for its
// first shape `firstAspect`: a fit of the first shape (in square pixels or as
// shown) asks for none, so that the new shape gets a fit of its own; any
// other size (a zoom to the whole frame) stays as asked.
PictureSize AskedForLaterShape(PictureSize asked, double firstAspect, int frameWidth, int frameHeight,
                               double frameSampleAspect);
