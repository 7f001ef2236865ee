// OutputStreams: whether a converted file holds a picture and a sound, as
// the program finds it itself from the file's own declarations of its
// streams and, where they are cheap to read, their counts of frames.
//
// A conversion whose source lost its picture on the way (a damaged header
// that made its frames unreadable, all of them dropped as stamped past the
// end) still writes a whole file that plays as long as the task read: only
// what streams it holds tells that it is no conversion of the source. Like
// OutputCheck, it reads headers and a few blocks of the file, never its
// frames; portable C++, tested in the native tree on files the host ffmpeg
// writes.
#pragma once

#include "core/OutputCheck.h"

enum class StreamPresence {
    Unknown,  // the format does not tell
    Lacks,    // it declares no such stream, or one with no frame
    Holds,
};

struct OutputStreams {
    StreamPresence picture = StreamPresence::Unknown;
    StreamPresence sound = StreamPresence::Unknown;
};

// What a file that CheckOutputFile found whole holds:
// - an MP4: its tracks of pictures and of sound with samples in their tables
//   (a fragmented one's tracks, whose samples lie in its fragments);
// - an AVI: its streams of pictures and of sound with a length of frames;
// - Matroska, ASF, FLV, Ogg: the streams their headers declare;
// - a program or transport stream (or a piece of one cut by bytes): the
//   streams its packets carry in the blocks at its start and its end;
// - WAV and the frame streams (MP3, ADTS, AC-3): sound, and no picture.
OutputStreams ReadOutputStreams(OutputBytes& bytes);
