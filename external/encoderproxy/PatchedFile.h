// A file's bytes read through mends laid over them, and a range of them read
// as a file of its own: a damaged header is read as mended without the
// user's file being written, and a stretch of a file copied after another
// opens as a file of its own (SourceReader). Which bytes to mend is each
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

// A range of a file's bytes, with mends laid over, read as a file of its own.
class PatchedFile {
public:
    PatchedFile();
    ~PatchedFile();
    PatchedFile(const PatchedFile&) = delete;
    PatchedFile& operator=(const PatchedFile&) = delete;
    // The IO context to open a demuxer on (AVFMT_FLAG_CUSTOM_IO); null when
    // the file cannot be opened. Close it after the demuxer.
    AVIOContext* Open(const std::string& path, int64_t start, int64_t end, const std::vector<BytePatch>& patches);
    void Close();

    struct Range;

private:
    std::unique_ptr<Range> m_range;
    AVIOContext* m_pb = nullptr;
};

// Reads `bytes` bytes at `at` of a file; false where they are not all there.
bool ReadBytesAt(AVIOContext* pb, int64_t at, uint8_t* to, int bytes);

// Opens a demuxer on a file through `file` (null: FFmpeg's own reading),
// as `format` (null: found from the bytes), and reads its streams. *opened
// (if given) tells whether the demuxer took the file, when its streams
// could not be read. `interrupt` (if given) becomes the context's own, asked
// by its reads from the start.
int OpenDemuxer(AVFormatContext** ctx, const std::string& path, PatchedFile* file,
                const std::vector<BytePatch>& patches, int64_t start, int64_t end, const AVInputFormat* format,
                const AVDictionary* options, bool* opened = nullptr, const AVIOInterruptCB* interrupt = nullptr);

// The bytes this process has read from files through FFmpeg's IO contexts,
// added as each is closed (CountRead): what reading its sources cost.
void CountRead(const AVIOContext* pb);
// The same for bytes read another way (the kept results' key).
void CountRead(int64_t bytes);
int64_t BytesRead();
// The openings this process has made that learn a file's streams
// (OpenDemuxer): each reads up to megabytes and decodes frames to do so.
int64_t OpeningsMade();
