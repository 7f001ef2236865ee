// Renders an item's captions and watermark pictures, as placed in the movie
// editor, into the raw pixel file that the encoder process blends over every
// output frame.
#pragma once

#include <windows.h>

struct struCSourceInfo;

// Writes "<output folder>Temp_image_<n>.Data": outputWidth × outputHeight
// pixels, 4 bytes each (blue, green, red, straight alpha), rows from the top,
// no header. With applyCrop and a cropped item only the crop's part of the
// overlay is used. The overlay is stretched over the picture: the part of the
// output frame that pPicture names (the whole frame when it is NULL or does
// not lie inside it), so bars around a letterboxed picture stay clear.
//
// TRUE: the file is complete and strWatermarkFile names it. FALSE: no file is
// left behind and strWatermarkFile is empty, so the task must name no
// overlay. An item whose overlays are switched off gets no file (FALSE).
// Sets the overlay zoom factors to 1.0 and leaves them there.
BOOL RenderOverlayImage(struCSourceInfo* pItem, int nOutputWidth, int nOutputHeight, BOOL bApplyCrop,
                        const RECT* pPicture = nullptr);
