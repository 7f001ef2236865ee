// Reads a source's packets, stretch after stretch. Files copied one after the
// other into one (a transport stream of MPEG-2 followed by one of H.264, two
// MP4 recordings) hold stretches that FFmpeg's demuxers cannot read as one:
// a transport stream's new table of streams with the same version goes
// unnoticed, and an MP4's second header is skipped. Each stretch is opened as
// a file of its own (a range of the file's bytes), and its packets come out as
// packets of the first stretch's streams (the n-th picture or sound stream of
// each maps to the first's n-th), their stamps in that stream's time base and
// their byte positions the file's. The clock that joins the stretches is the
// one of every source (SourceClock).
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The bytes this process has read from files through FFmpeg's IO contexts,
// added as each is closed (CountRead): what reading its sources cost.
void CountRead(const AVIOContext* pb);
int64_t BytesRead();

// Where stretches of a file begin, after its first (which begins at 0): none
// for a file that is one whole. `ctx`: the file opened as a whole.
std::vector<int64_t> FindStretches(const std::string& path, const AVFormatContext* ctx, int64_t fileBytes);

// Whether an MP4 is written in fragments (its index grows as it is read),
// from its first top-level boxes.
bool IsFragmentedMp4(const std::string& path);

// A mend of a file's bytes as it is read: the bytes at `pos` read as `bytes`.
struct BytePatch {
    int64_t pos;
    std::vector<uint8_t> bytes;
};

// The mends that make a fragmented MP4's fragments agree where one byte of a
// fragment's header is damaged: each track's fragments follow on, so a
// fragment whose frames' lengths (its header's default one, or one of its
// list) or whose start time breaks with the fragments around it is read as
// they have it. A demuxer handed the damage would stamp a fragment's frames
// hours apart and mark the frames after them as not to be shown. An AVI's
// are its own (FindAviRepairs). None for a file of another kind, or whose
// numbers agree.
std::vector<BytePatch> FindRepairs(const std::string& path, int64_t fileBytes);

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

// Opens a demuxer on a file through `file` (null: FFmpeg's own reading),
// as `format` (null: found from the bytes), and reads its streams. *opened
// (if given) tells whether the demuxer took the file, when its streams
// could not be read. `interrupt` (if given) becomes the context's own, asked
// by its reads from the start.
int OpenDemuxer(AVFormatContext** ctx, const std::string& path, PatchedFile* file,
                const std::vector<BytePatch>& patches, int64_t start, int64_t end, const AVInputFormat* format,
                const AVDictionary* options, bool* opened = nullptr, const AVIOInterruptCB* interrupt = nullptr);

class SourceReader {
public:
    SourceReader();
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // Takes the context opened on the whole file (it stays the caller's) and
    // where its later stretches begin.
    void Start(const std::string& path, AVFormatContext* whole, const std::vector<int64_t>& starts, int64_t fileBytes,
               const std::vector<BytePatch>& patches = std::vector<BytePatch>());
    size_t Stretches() const { return m_stretches.size(); }
    size_t Current() const { return m_current; }
    // The stream the packets come as; it stays the first stretch's.
    AVFormatContext* Main() const;
    // The shape of a main stream in the stretch being read (a later
    // stretch's may differ: another codec, another size); null when that
    // stretch has no such stream.
    const AVCodecParameters* Parameters(int stream) const;
    // The next packet: 0, or FFmpeg's error at the end (AVERROR_EOF) or where
    // the file cannot be read on.
    int Read(AVPacket* pkt);
    // Places the reading at a byte of the file, in the stretch it lies in;
    // in a stretch of a format that cannot be placed by bytes (MP4), at
    // `rawUs` on that stretch's own clock instead.
    int SeekPlace(int64_t pos, int64_t rawUs);
    // Places the reading by time (one stretch only: `stream` -1 for any).
    int SeekTime(int stream, int64_t us);

private:
    struct Stretch;
    bool OpenStretch(size_t n);

    std::string m_path;
    AVFormatContext* m_whole = nullptr;
    std::vector<BytePatch> m_patches;
    std::vector<std::unique_ptr<Stretch>> m_stretches;
    size_t m_current = 0;
};
