// PROXY_CMD_GRAB_IMAGE: the picture at a position of a file, as a BMP.
#pragma once

#include <windows.h>

#include <string>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

class MediaInput;

// Reading a file from its start toward `target` (a time stamp on the packet's
// stream clock), as a file whose clock jumps is read for a still or a seek:
// whether the packet lies so far before the target that only its key
// pictures are decoded. A still needs the pictures from the last key picture
// before it; ten seconds before it covers the longest usual group.
bool FarBeforeTarget(const AVPacket* packet, AVRational timeBase, int64_t target);

// Decodes the picture shown at `seconds` from the file's origin (the last one
// when the position lies beyond the end) into `frame`.
bool DecodePictureAt(MediaInput& input, double seconds, AVFrame* frame, std::string* error);

// Writes the picture at `seconds` of `mediaFile` into `pictureFile`, in the
// video's own size.
bool GrabStill(const WCHAR* mediaFile, const WCHAR* pictureFile, double seconds, std::string* error);
