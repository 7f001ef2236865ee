// A source opened as the encoder opens it (MediaInput), for the tests of its
// reading: its file opened once, its container walked before any demuxer
// reads it (LookAtSource), a demuxer on it through the mends found (opened
// again as it is where they were of another container), and its stretches.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>
#include <vector>

#include "external/encoderproxy/Mp4Repairs.h"
#include "external/encoderproxy/Mp4Walk.h"
#include "external/encoderproxy/PatchedFile.h"
#include "external/encoderproxy/SourceFile.h"
#include "external/encoderproxy/SourceReader.h"

class OpenedSource {
public:
    // `interrupt` (if given) is the demuxer's from its opening on, and ends
    // the mends' scans.
    explicit OpenedSource(const std::string& path, const AVIOInterruptCB* interrupt = nullptr)
    {
        if (file.Open(path) < 0)
            return;
        layout = LookAtSource(file, interrupt);
        if (!Demux(interrupt))
            return;
        if (!MendsFit(layout, ctx)) {
            layout.patches.clear();
            Close();
            if (!Demux(interrupt))
                return;
        }
        FindStretches(&layout, ctx);
    }
    ~OpenedSource() { Close(); }
    OpenedSource(const OpenedSource&) = delete;
    OpenedSource& operator=(const OpenedSource&) = delete;

    int64_t Bytes() const { return ctx && ctx->pb ? avio_size(ctx->pb) : file.Bytes(); }
    // What the file's one opening has read so far.
    int64_t Read() const { return file.IsOpen() ? file.Io()->bytes_read : 0; }

    SourceFile file;
    SourceLayout layout;
    PatchedFile view;
    AVFormatContext* ctx = nullptr;  // null where it could not be opened

private:
    bool Demux(const AVIOInterruptCB* interrupt)
    {
        if (OpenDemuxer(&ctx, file, &view, layout.patches, 0, -1, nullptr, nullptr, nullptr, interrupt) >= 0)
            return true;
        ctx = nullptr;
        return false;
    }
    void Close()
    {
        if (ctx)
            avformat_close_input(&ctx);
        view.Close();
    }
};

// The mends the walk of a source's container finds before any demuxer reads
// it (LookAtSource).
inline std::vector<BytePatch> MendsOf(const std::string& path, const AVIOInterruptCB* interrupt = nullptr)
{
    SourceFile file;
    return file.Open(path) < 0 ? std::vector<BytePatch>() : LookAtSource(file, interrupt).patches;
}

// The mends of a source read as a fragmented MP4, whatever its first boxes
// show (FindMp4Repairs, as WalkMp4 asks it of one).
inline std::vector<BytePatch> FragmentMendsOf(const std::string& path)
{
    SourceFile file;
    Mp4Walk walk;
    if (file.Open(path) >= 0)
        FindMp4Repairs(file, &walk);
    return walk.patches;
}
