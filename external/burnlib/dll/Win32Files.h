// Win32 file access for the image builder: scanning the added folders,
// reading sources, writing and re-reading the image.
#pragma once

#include <windows.h>

#include <string>

#include "external/burnlib/image/DiscImage.h"

namespace burnlib {

std::string toUtf8(const std::wstring& w);
std::wstring fromUtf8(const std::string& s);
std::string win32Message(DWORD code);  // "the system's text (code)"

// One folder given to AddDir.
struct AddedDir {
    std::wstring source;       // without a trailing backslash
    std::wstring destination;  // "\" or "\A\B"
    std::wstring mask;
    int32_t attributeMask = 0x3F;
    bool recursive = true;
    int32_t mode = 2;
};

// Scans the folder into parent (at its destination). Throws burnimage::ImageError.
void addToTree(burnimage::SourceNode& root, const AddedDir& dir);

// '*' and '?' wildcards, case-insensitive.
bool matchMask(const std::wstring& mask, const std::wstring& name);

class Win32Reader : public burnimage::SourceReader {
public:
    std::unique_ptr<burnimage::SourceStream> open(const std::string& source) override;
};

class Win32FileSink : public burnimage::ImageSink {
public:
    explicit Win32FileSink(const std::wstring& path);  // a new file in its place; throws ImageError
    ~Win32FileSink() override;
    void write(const uint8_t* buf, size_t n) override;
    void close();

private:
    std::wstring m_path;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

class Win32ImageSource : public burnimage::ImageSource {
public:
    explicit Win32ImageSource(const std::wstring& path);  // throws ImageError
    ~Win32ImageSource() override;
    size_t readAt(uint64_t offset, uint8_t* buf, size_t n) override;

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

}  // namespace burnlib
