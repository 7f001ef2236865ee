// Mends of a fragmented MP4's headers where one damaged byte makes the file
// contradict itself: a demuxer handed the damage would stamp a fragment's
// frames hours apart, make room for billions of frames, or stop at a box
// whose length leads nowhere.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "external/encoderproxy/PatchedFile.h"

// The mends of a fragmented MP4 where it contradicts itself: a box that
// cannot hold what it says (a run counting more frames than it lists or its
// media box holds, a run's flags that do not lay out its box, a table
// counting more entries than it holds, a box length that leads to no box),
// an id no track has (a fragment's, a trex's), a name a box must have, a
// sound's frames timed against the samples they hold, or decode times that
// run back by more than a frame. Each mend is read from the fragments
// beside it; none where the numbers agree. A recording that pauses, stops
// one track early, starts one late or holds a frame agrees with itself and
// is read as it is: nothing is judged by one track or one frame differing
// from the others. Each fragment is read once (again only where a mend
// changes it), the whole reads at most a few times the file's size, and
// `interrupt` (if given) is asked as it scans past a damaged box for where
// it ends: once it answers, the scan finds nothing, and the walk ends at
// that box as the demuxer's does. The walk over the headers themselves
// (a read a box) is not stopped: a source opened unjudged could have its
// demuxer make room for billions of frames, and Stop is honoured by the
// reading after.
// Asked only of a fragmented MP4 (KindOfMp4): a plain one's movie box is
// not read again.
std::vector<BytePatch> FindMp4Repairs(const std::string& path, int64_t fileBytes,
                                      const AVIOInterruptCB* interrupt = nullptr);
