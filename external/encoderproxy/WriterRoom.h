// How far the task's thread may run ahead of the encoders: the frames handed
// to the writer thread and not yet written.
// Portable: no Win32, so the native tree tests it directly.
#pragma once

#include <cstddef>

// Enough frames to keep the writer busy while the next one is decoded, few
// enough to keep memory small.
constexpr size_t kWriterDepth = 8;
// The same in bytes. A 4K picture is 12 MiB in 8 bits, and the encoder copies
// each one it takes into frames of its own: what waits for it beyond one more
// picture only adds to the process's peak, never to its speed.
constexpr size_t kWriterBytes = size_t(16) << 20;

// Whether a frame of `next` bytes may join `frames` frames of `bytes` that
// wait for the writer. An empty queue takes any frame, however large, or
// the task would wait for a writer that has nothing to write.
inline bool WriterTakes(size_t frames, size_t bytes, size_t next, size_t depth = kWriterDepth,
                        size_t limit = kWriterBytes)
{
    return frames == 0 || (frames < depth && bytes + next <= limit);
}
