// PROXY_CMD_GRAB_IMAGE: the picture at a position of a file, as a BMP.
#pragma once

#include <windows.h>

#include <string>

extern "C" {
#include <libavutil/frame.h>
}

class MediaInput;

// Decodes the picture shown at `seconds` from the file's origin (the last one
// when the position lies beyond the end) into `frame`.
bool DecodePictureAt(MediaInput& input, double seconds, AVFrame* frame, std::string* error);

// Writes the picture at `seconds` of `mediaFile` into `pictureFile`, in the
// video's own size.
bool GrabStill(const WCHAR* mediaFile, const WCHAR* pictureFile, double seconds, std::string* error);
