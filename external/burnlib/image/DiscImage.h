// Portable builder of ISO 9660 images with a UDF 1.02 bridge.
//
// Both file systems describe the same file data: every file is stored once, in
// one run of sectors, and the ISO 9660 directory records and the UDF file
// entries point at it. A root VIDEO_TS folder is laid out in DVD-Video order
// (VIDEO_TS.IFO, .VOB, .BUP, then per title set IFO, menu VOB, title VOBs,
// BUP) at the start of the data area, because players and the IFO tables
// address title sets by sector relative to VIDEO_TS.IFO.
//
// No platform calls here: the caller scans its folders into a SourceNode tree
// and supplies the byte streams (SourceReader, ImageSink, ImageSource).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace burnimage {

constexpr uint32_t kSectorSize = 2048;

// A failure the user can act on: names the file or the limit.
class ImageError : public std::runtime_error {
public:
    explicit ImageError(const std::string& what) : std::runtime_error(what) {}
};

// Thrown out of write/verify when the observer asks to stop.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// One file or folder of the tree to burn, as the caller scanned it.
struct SourceNode {
    std::string name;  // UTF-8; empty for the root
    bool isDir = false;
    uint64_t size = 0;   // files only
    int64_t mtime = 0;   // seconds since 1970-01-01 UTC
    std::string source;  // what SourceReader::open receives (files only)
    std::vector<SourceNode> children;
};

struct VolumeOptions {
    std::string label;      // UTF-8; ISO 9660 gets it upper-cased and cut to 32
    std::string volumeSet;  // optional ISO 9660 texts
    std::string publisher;
    std::string preparer;
    std::string application;
    int64_t recordingTime = 0;  // seconds since 1970-01-01 UTC
    // A root VIDEO_TS folder gets DVD-Video order and an empty AUDIO_TS beside it.
    bool dvdVideo = true;
};

// A file's place in the image, in data order.
struct PlacedFile {
    std::string discPath;  // "/VIDEO_TS/VTS_01_1.VOB" (UDF names)
    std::string isoPath;   // "/VIDEO_TS/VTS_01_1.VOB;1"
    std::string source;
    uint64_t size = 0;
    uint32_t sector = 0;  // first sector of its data
};

class SourceStream {
public:
    virtual ~SourceStream() = default;
    // Reads up to n bytes; 0 means the end. Throws ImageError on a read error.
    virtual size_t read(uint8_t* buf, size_t n) = 0;
    // A stream that holds the data in memory of its own can lend it instead:
    // takes up to n bytes and points data at them, valid until the stream's
    // next call; 0 means the end. Only called where lends() is true.
    virtual bool lends() const { return false; }
    virtual size_t borrow(const uint8_t** /*data*/, size_t /*n*/) { return 0; }
};

class SourceReader {
public:
    virtual ~SourceReader() = default;
    virtual std::unique_ptr<SourceStream> open(const std::string& source) = 0;
};

// Where the image goes, written front to back once.
class ImageSink {
public:
    virtual ~ImageSink() = default;
    virtual void write(const uint8_t* buf, size_t n) = 0;
};

// A written image read back for verification.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    // Reads up to n bytes at offset; fewer only at the end.
    virtual size_t readAt(uint64_t offset, uint8_t* buf, size_t n) = 0;
};

class WriteObserver {
public:
    virtual ~WriteObserver() = default;
    virtual void fileStarted(const PlacedFile&) {}
    virtual void progress(uint64_t /*bytesDone*/, uint64_t /*bytesTotal*/) {}
    virtual bool cancelled() { return false; }
};

class VerifyObserver {
public:
    virtual ~VerifyObserver() = default;
    virtual void fileStarted(const PlacedFile&) {}
    virtual void fileFailed(const PlacedFile&, const std::string& /*why*/) {}
    virtual void progress(uint64_t /*bytesDone*/, uint64_t /*bytesTotal*/) {}
    virtual bool cancelled() { return false; }
};

struct ImageItem;  // internal

class ImagePlan {
public:
    // Lays out the tree. Throws ImageError for names or sizes the formats cannot hold.
    static ImagePlan make(const SourceNode& root, const VolumeOptions& options);

    ImagePlan();
    ImagePlan(ImagePlan&&) noexcept;
    ImagePlan& operator=(ImagePlan&&) noexcept;
    ~ImagePlan();

    uint32_t sectorCount() const;
    uint64_t byteSize() const { return uint64_t(sectorCount()) * kSectorSize; }
    const std::vector<PlacedFile>& files() const;
    size_t directoryCount() const;
    std::string isoLabel() const;

    // Streams the whole image into sink. Memory stays bounded by bufferBytes
    // plus the largest single directory. Throws ImageError or Cancelled. The
    // default buffer keeps each piece of data in the processor's first-level
    // cache between its read and its write.
    void write(SourceReader& sources, ImageSink& sink, WriteObserver& observer, size_t bufferBytes = 32 << 10) const;

    // Re-reads every file's data from the image and compares it with the
    // sources. Returns the number of files that differ or cannot be read.
    int verify(ImageSource& image, SourceReader& sources, VerifyObserver& observer, size_t bufferBytes = 1 << 20) const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// Helpers exposed for tests.
std::string isoFileIdentifier(const std::string& name, bool isDir);  // "README.TXT;1"
int dvdVideoRank(const std::string& name);                           // order inside VIDEO_TS; large for others
uint16_t udfCrc(const uint8_t* data, size_t n);

}  // namespace burnimage
