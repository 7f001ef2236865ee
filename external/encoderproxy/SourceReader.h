// Reads a source's packets, stretch after stretch. Files copied one after the
// other into one (a transport stream of MPEG-2 followed by one of H.264, two
// MP4 recordings) hold stretches that FFmpeg's demuxers cannot read as one:
// a transport stream's new table of streams with the same version goes
// unnoticed, and an MP4's second header is skipped. Each stretch is opened as
// a file of its own (a range of the file's bytes), and its packets come out as
// packets of the first stretch's streams (the n-th picture or sound stream of
// each maps to the first's n-th), their stamps in that stream's time base and
// their byte positions the file's. The clock that joins the stretches is the
// one of every source (SourceClock). Where they begin, and the mends a file
// is read through, are each container's: Mp4Stretches and TsStretches,
// FindAviRepairs, FindMp4Repairs and FindSoundRepairs; the reading through mends is PatchedFile's.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "external/encoderproxy/Mp4Boxes.h"
#include "external/encoderproxy/PatchedFile.h"

// Where stretches of a file begin, after its first (which begins at 0): none
// for a file that is one whole. `ctx`: the file opened as a whole.
std::vector<int64_t> FindStretches(const std::string& path, const AVFormatContext* ctx, int64_t fileBytes);

// The mends a file is read through, as its container has them: an AVI's
// (FindAviRepairs), a fragmented MP4's (FindMp4Repairs; `mp4`: KindOfMp4's,
// found once per opening), a WAV's or AIFF's (FindSoundRepairs); none for a
// file of another kind, or whose numbers agree. `interrupt` (if given) is asked
// as the mends read: Stop ends them.
std::vector<BytePatch> FindRepairs(const std::string& path, int64_t fileBytes, Mp4Kind mp4,
                                   const AVIOInterruptCB* interrupt = nullptr);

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
    // Stretch `n` opened on its own (its own streams, time bases and byte
    // positions, from `*start` of the file's bytes), to read what its demuxer
    // learnt at the opening (its index); `*toMain`: the main stream of each
    // of its own that is read. False where it cannot be opened.
    bool OpenedStretch(size_t n, AVFormatContext** ctx, int64_t* start, const std::map<int, int>** toMain);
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
