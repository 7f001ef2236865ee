// Mends of a fragmented MP4's fragment headers where one damaged byte makes
// them break with each other: a demuxer handed the damage would stamp a
// fragment's frames hours apart and mark the frames after them as not to be
// shown.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "external/encoderproxy/PatchedFile.h"

// The mends that make a fragmented MP4's fragments agree where one byte of a
// fragment's header is damaged: each track's fragments follow on, so a
// fragment whose frames' lengths (its header's default one, or one of its
// list) or whose start time breaks with the fragments around it is read as
// they have it. The ids that tie a track to its fragments are read as the
// fragments, all agreeing, carry them; a run's flags that do not lay out its
// box as the track's other runs do, as theirs; a sound track's time scale
// that is not its sample rate while its frames last its codec's frame, as
// that rate; a fragment or media box's length that leads to no box, as
// where the box truly ends (within a bounded read), so that the fragments
// after it are read. None where the numbers agree. Asked only of a
// fragmented MP4 (KindOfMp4): a plain one's movie box is not read again.
std::vector<BytePatch> FindMp4Repairs(const std::string& path, int64_t fileBytes);
