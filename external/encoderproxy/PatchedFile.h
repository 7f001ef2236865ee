// A source's bytes read through mends laid over them, and a range of them read
// as a file of its own: a damaged header is read as mended without the
// user's file being written, and a stretch of a file copied after another
// opens as a file of its own (SourceReader). Each such view reads through the
// source's one opening (SourceFile), so that the demuxers of the whole and of
// its stretches open the file no more. Which bytes to mend is each
// container's own (FindAviRepairs, FindMp4Repairs).
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "external/encoderproxy/SourceFile.h"

// Whether Stop was asked through an interrupt callback (none given: never).
inline bool StopAsked(const AVIOInterruptCB* interrupt)
{
    return interrupt && interrupt->callback && interrupt->callback(interrupt->opaque) != 0;
}

// A mend of a file's bytes as it is read: the bytes at `pos` read as `bytes`.
struct BytePatch {
    int64_t pos;
    std::vector<uint8_t> bytes;
};

// Lays the mends over `count` bytes read from `at` of the file into `bytes`.
void LayPatches(const std::vector<BytePatch>& patches, int64_t at, uint8_t* bytes, int64_t count);

// A range of a source's bytes, with mends laid over, read as a file of its own.
class PatchedFile {
public:
    PatchedFile();
    ~PatchedFile();
    PatchedFile(const PatchedFile&) = delete;
    PatchedFile& operator=(const PatchedFile&) = delete;
    // The IO context to open a demuxer on (AVFMT_FLAG_CUSTOM_IO): bytes
    // `start` to `end` of `file` (-1: to its end, as far as it reaches when
    // read), with `patches` laid over; null where it cannot be made. Close
    // it after the demuxer; `file` stays open while it is read.
    AVIOContext* Open(SourceFile& file, int64_t start, int64_t end, const std::vector<BytePatch>& patches);
    void Close();

    struct Range;

private:
    std::unique_ptr<Range> m_range;
    AVIOContext* m_pb = nullptr;
};

// Reads `bytes` bytes at `at` of a file; false where they are not all there.
bool ReadBytesAt(AVIOContext* pb, int64_t at, uint8_t* to, int bytes);

// Opens a demuxer on a source through `view` (a range of its bytes, with its
// mends), as `format` (null: found from the bytes and the file's name), and
// reads its streams. *opened (if given) tells whether the demuxer took the
// file, when its streams could not be read. `interrupt` (if given) becomes
// the context's own, asked by its reads from the start.
int OpenDemuxer(AVFormatContext** ctx, SourceFile& file, PatchedFile* view, const std::vector<BytePatch>& patches,
                int64_t start, int64_t end, const AVInputFormat* format, const AVDictionary* options,
                bool* opened = nullptr, const AVIOInterruptCB* interrupt = nullptr);

// The openings this process has made that learn a file's streams
// (OpenDemuxer): each reads up to megabytes and decodes frames to do so.
int64_t OpeningsMade();
