// The one reader of a source's bytes: the file opened once when the source is
// looked at, and handed to each reader of it in turn (the key of its kept time
// line, the walk of its boxes or chunks, the mends, the demuxers of the whole
// and of its stretches), each placing the reading where it reads. A file
// opened again for each of them cost an opening, and its first blocks read
// again, each time a file was added.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

#include <cstdint>
#include <string>

class SourceFile {
public:
    SourceFile() = default;
    ~SourceFile() { Close(); }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Opens the file (an FFmpeg path): 0, or FFmpeg's error.
    int Open(const std::string& path);
    // Counts what was read (CountRead) and closes it.
    void Close();
    bool IsOpen() const { return m_pb != nullptr; }
    const std::string& Path() const { return m_path; }
    // The file's size as it is now (a recording may still grow); -1 unknown.
    int64_t Bytes() const;
    // Up to `count` bytes from `at`: how many were read (fewer at the end),
    // or FFmpeg's error. A read of less than a block takes the block from
    // `at` on, and the reads within it after it take nothing more: a walk
    // reads a box header, the box, and the header after it.
    int ReadAt(int64_t at, uint8_t* to, int count);
    // Exactly `count` bytes from `at`; false where they are not all there.
    bool ReadExactly(int64_t at, uint8_t* to, int count) { return count >= 0 && ReadAt(at, to, count) == count; }
    // The reading itself, for a reader that reads by FFmpeg's calls (a
    // demuxer's view of the file keeps a buffer of its own): it places the
    // reading before it reads, since others read it too. Each read takes
    // what it asks for, without a block read ahead.
    AVIOContext* Io() const { return m_pb; }

    // What a small read takes: a box header and a fragment's small boxes.
    static constexpr int kBlock = 4096;

private:
    std::string m_path;
    AVIOContext* m_pb = nullptr;
    uint8_t m_block[kBlock];
    int64_t m_blockAt = -1;  // where the block read last begins; -1: none
    int m_blockBytes = 0;
};

// The bytes this process has read from files through FFmpeg's IO contexts,
// added as each is closed (CountRead): what reading its sources cost.
void CountRead(const AVIOContext* pb);
// The same for bytes read another way.
void CountRead(int64_t bytes);
int64_t BytesRead();
// The openings of source files this process has made (SourceFile::Open).
int64_t SourceOpenings();
// The walks of a source's container this process has made: of an MP4's
// boxes, an AVI's chunks, a transport stream's tables. Each reader of a walk
// counts it where it starts.
void CountWalk();
int64_t SourceWalks();
