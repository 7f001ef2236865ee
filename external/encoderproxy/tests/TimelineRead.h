// A file's time line as the encoder reads it (ReadTimeline), opened here for
// it alone: what the tests of its readings hold their files to.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>

#include "external/encoderproxy/Mp4Boxes.h"
#include "external/encoderproxy/PatchedFile.h"
#include "external/encoderproxy/SourceReader.h"
#include "external/encoderproxy/SourceTimeline.h"

// `scanBytes`: the size up to which files of packets are read whole. *read:
// the bytes its reading took.
inline SourceTimeline ReadSourceTimeline(const std::string& path, int64_t scanBytes, int64_t* read = nullptr)
{
    AVFormatContext* ctx = nullptr;
    SourceTimeline tl;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return tl;
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        const int64_t opened = ctx->pb->bytes_read, before = BytesRead();
        const int64_t bytes = avio_size(ctx->pb);
        tl = ReadTimeline(path, ctx, KindOfMp4(path, ctx), bytes, scanBytes, FindStretches(path, ctx, bytes));
        if (read)
            *read = ctx->pb->bytes_read - opened + BytesRead() - before;
    }
    avformat_close_input(&ctx);
    return tl;
}
