// Internal layout shared by the planner (DiscImage.cpp) and the writer
// (DiscWriter.cpp). Sector numbers are absolute unless named "Lbn", which are
// relative to the UDF partition start.
#pragma once

#include "DiscImage.h"

namespace burnimage {

// Fixed places of the volume structures. The UDF anchor must sit at sector
// 256; the partition (file set, file entries, ISO tables, file data) follows it.
constexpr uint32_t kPvdSector = 16;
constexpr uint32_t kTerminatorSector = 17;
constexpr uint32_t kVrsSector = 18;      // BEA01, NSR02, TEA01
constexpr uint32_t kMainVdsSector = 32;  // 16 sectors
constexpr uint32_t kReserveVdsSector = 48;
constexpr uint32_t kVdsSectors = 16;
constexpr uint32_t kLvidSector = 64;  // integrity descriptor + terminator
constexpr uint32_t kAnchorSector = 256;
constexpr uint32_t kPartitionStart = 257;

// ISO 9660 keeps 32-bit sizes: a larger file is split into extents of this size
// (the largest multiple of the sector below 4 GiB).
constexpr uint64_t kIsoMaxExtent = 0xFFFFF800ull;
// A UDF short allocation descriptor holds at most 2^30 - 1 bytes; keep whole sectors.
constexpr uint64_t kUdfMaxExtent = 0x3FFFF800ull;
constexpr size_t kFileEntryHeader = 176;
constexpr size_t kMaxShortAds = (kSectorSize - kFileEntryHeader) / 8;
// ISO 9660 holds at most 8 levels of folders, the root being the first. UDF
// keeps the real tree; on the ISO 9660 side a folder that would lie deeper is
// moved into a folder of this name at the root.
constexpr int kIsoMaxLevels = 8;
constexpr const char* kIsoRelocationFolder = "DEEPDIRS";

struct ImageItem {
    std::string name;     // UDF name, UTF-8
    std::string isoBase;  // ISO 9660 name part (d-characters)
    std::string isoExt;   // ISO 9660 extension (files)
    bool isDir = false;
    uint64_t size = 0;
    int64_t mtime = 0;
    std::string source;
    int parent = 0;  // the UDF tree (the real one)
    std::vector<int> children;
    int isoParent = 0;             // the ISO 9660 tree: the same but for relocated folders
    std::vector<int> isoChildren;  // in ISO 9660 order
    bool isoOnly = false;          // the relocation folder: no UDF entry
    uint64_t uniqueId = 0;
    uint32_t feLbn = 0;
    // Folders.
    uint32_t fidLbn = 0;
    uint32_t fidBytes = 0;
    uint32_t isoSector = 0;
    uint32_t isoBytes = 0;
    int pathNumber = 0;
    int subdirs = 0;
    // Files.
    uint32_t dataSector = 0;

    std::string isoIdentifier() const;  // with ";1" for files
};

struct ImagePlan::Impl {
    VolumeOptions options;
    std::vector<ImageItem> items;   // 0 is the root
    std::vector<int> dirOrder;      // UDF folders, breadth first
    std::vector<int> isoDirOrder;   // ISO 9660 folders in path-table order (breadth first)
    std::vector<int> dataOrder;     // file items in the order of their data
    std::vector<PlacedFile> files;  // parallel to dataOrder
    uint32_t pathTableBytes = 0;
    uint32_t pathTableL = 0;
    uint32_t pathTableM = 0;
    uint32_t dataStart = 0;
    uint32_t lastAnchor = 0;
    uint32_t total = 0;
    uint64_t nextUniqueId = 16;
    size_t fileCount = 0;
    size_t dirCount = 0;

    uint32_t partitionLength() const { return lastAnchor - kPartitionStart; }
    uint32_t fidBytesOf(const ImageItem& dir) const;
    uint32_t isoDirBytesOf(const ImageItem& dir) const;
};

// Byte helpers for the on-disc records.
inline void put8(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
}
inline void put16le(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put32le(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void put64le(uint8_t* p, uint64_t v)
{
    put32le(p, uint32_t(v));
    put32le(p + 4, uint32_t(v >> 32));
}
inline void put16be(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void put32be(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void putBoth16(uint8_t* p, uint32_t v)
{
    put16le(p, v);
    put16be(p + 2, v);
}
inline void putBoth32(uint8_t* p, uint32_t v)
{
    put32le(p, v);
    put32be(p + 4, v);
}

// Unicode code points of a UTF-8 text; bytes that are not UTF-8 count as Latin-1.
std::u32string decodeUtf8(const std::string& s);
// OSTA compressed Unicode (CS0): compression id 8 or 16, then the characters.
std::string encodeCs0(const std::u32string& cps, size_t maxBytes);

inline uint32_t sectorsFor(uint64_t bytes)
{
    return uint32_t((bytes + kSectorSize - 1) / kSectorSize);
}

}  // namespace burnimage
