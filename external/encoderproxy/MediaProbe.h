// The answer to PROXY_CMD_CHECK_MEDIA: what FFmpeg reports about a file, in
// the fields of reply 9.
//
// File-format codes (nFileFormat) of this encoder: 0 other, 1 AVI, 2 MPEG
// program stream, 3 MPEG transport stream, 4 MP4/MOV/3GP, 5 FLV, 6 Matroska or
// WebM, 7 Ogg, 8 RealMedia, 9 MP3, 10 WAV, 11 raw MPEG video, 12 raw H.264,
// 13 DV, 14 NSV, 29 ASF/WMV. fProbeExtra is the file's start time in seconds.
#pragma once

#include <windows.h>

#include <string>

#include "external/wire/ProxyCommand.h"

// Fills `info` (cleared first). False with a reason when the file cannot be
// read as media: the reply then says "not supported", and bNeedsDecoder tells
// media that only lacks a decoder from files that are no media at all. The
// reason says what the file is where that can be told (empty, text, no media,
// a damaged file of a known format, a codec by name); FFmpeg's own words for
// what stopped it then go to `ffmpegSaid` for the log, which is left empty
// where the reason is FFmpeg's.
bool ProbeMedia(const WCHAR* path, ProxyMediaInfoBody* info, std::string* reason, std::string* ffmpegSaid);

// The file-format code of an FFmpeg demuxer name.
int FileFormatCode(const char* demuxerName);
