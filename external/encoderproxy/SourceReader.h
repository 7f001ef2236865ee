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
// is read through, are each container's, found by one walk of it: an MP4's
// boxes (Mp4Walk, with FindMp4Repairs), an AVI's chunks (FindAviRepairs), a
// WAV's or AIFF's (FindSoundRepairs), a transport stream's tables
// (TsStretches). Every stretch is read through the source's one opening
// (SourceFile), with its mends (PatchedFile).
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
#include "external/encoderproxy/Mp4Walk.h"
#include "external/encoderproxy/PatchedFile.h"
#include "external/encoderproxy/SoundRepairs.h"
#include "external/encoderproxy/SourceFile.h"

// How a source's bytes lie, as the one walk of its container found them:
// which MP4 it is and its boxes as walked, where its stretches begin, and the
// mends it is read through.
struct SourceLayout {
    SourceFile* file = nullptr;  // the source's one opening
    Mp4Kind mp4 = Mp4Kind::None;
    // The container the walk took the file for by its first bytes.
    enum class Container { Other, Mp4, Avi, Sound } container = Container::Other;
    Mp4Walk walk;                    // an MP4's boxes (its fragments' headers kept where they may be listed)
    SoundPastHeader sound;           // a WAV's or AIFF's samples past its header's end
    std::vector<int64_t> stretches;  // where stretches after the first begin (at 0): none for a file of one
    std::vector<BytePatch> patches;  // the mends (Find...Repairs); none where its numbers agree
};

// Walks a source's container before any demuxer reads it, for the mends it
// is read through: an AVI's, a WAV's or an AIFF's chunks, or an MP4's first
// boxes and, where they show fragments, all of its boxes (a fragmented MP4
// is mended before its demuxer reads it: one damaged count of a run's frames
// makes the demuxer take gigabytes at once). A transport stream, told by its
// first bytes, is not walked here. `interrupt` (if given) ends the mends' scans past damaged
// boxes.
SourceLayout LookAtSource(SourceFile& file, const AVIOInterruptCB* interrupt = nullptr);
// Whether the mends found are of the container the demuxer took the file as:
// where they are not, it is read as it is.
bool MendsFit(const SourceLayout& layout, const AVFormatContext* ctx);
// Which MP4 the file opened as `ctx` is, and where its stretches begin: a
// plain MP4's walk walked on, a transport stream's tables walked; none for
// another file.
void FindStretches(SourceLayout* layout, const AVFormatContext* ctx);

class SourceReader {
public:
    SourceReader();
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // Takes the context opened on the whole file (it and `file`, the
    // source's one opening, stay the caller's) and where its later stretches
    // begin.
    void Start(SourceFile* file, AVFormatContext* whole, const std::vector<int64_t>& starts, int64_t fileBytes,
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

    SourceFile* m_file = nullptr;
    AVFormatContext* m_whole = nullptr;
    std::vector<BytePatch> m_patches;
    std::vector<std::unique_ptr<Stretch>> m_stretches;
    size_t m_current = 0;
};
