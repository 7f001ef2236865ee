// A file's time line as the encoder reads it (ReadTimeline), opened here for
// it alone (OpenedSource): what the tests of its readings hold their files to.
#pragma once

#include <cstdint>
#include <string>

#include "external/encoderproxy/SourceTimeline.h"
#include "external/encoderproxy/tests/OpenedSource.h"

// `scanBytes`: the size up to which files of packets are read whole. *read:
// the bytes its reading took.
inline SourceTimeline ReadSourceTimeline(const std::string& path, int64_t scanBytes, int64_t* read = nullptr)
{
    OpenedSource source(path);
    SourceTimeline tl;
    if (!source.ctx)
        return tl;
    const int64_t opened = source.Read();
    tl = ReadTimeline(source.layout, source.ctx, source.Bytes(), scanBytes);
    if (read)
        *read = source.Read() - opened;
    return tl;
}
