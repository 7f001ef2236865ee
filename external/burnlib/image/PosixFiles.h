// POSIX file access for the image builder (native tree: tests, benchmark driver).
#pragma once

#include "DiscImage.h"

namespace burnimage {

// Scans a folder into a node named after the folder (its contents below it).
SourceNode scanPosixTree(const std::string& path);

class PosixReader : public SourceReader {
public:
    std::unique_ptr<SourceStream> open(const std::string& source) override;
};

// Writes the image to a new file. With sparse, runs of zero sectors become holes
// (tests use it to make multi-gigabyte images cheap).
class PosixFileSink : public ImageSink {
public:
    PosixFileSink(const std::string& path, bool sparse);
    ~PosixFileSink() override;
    void write(const uint8_t* buf, size_t n) override;
    void close();

private:
    std::string m_path;
    int m_fd = -1;
    bool m_sparse;
    uint64_t m_pos = 0;
};

class PosixImageSource : public ImageSource {
public:
    explicit PosixImageSource(const std::string& path);
    ~PosixImageSource() override;
    size_t readAt(uint64_t offset, uint8_t* buf, size_t n) override;

private:
    int m_fd = -1;
};

}  // namespace burnimage
