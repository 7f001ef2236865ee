// Time lines kept from one process to the next: the probe reads a source's
// time line when it is added, and the process that converts it takes the same
// one. Kept in a folder of the temporary folder (MOVALTO_TIMELINE_CACHE names
// another, or "none"), one file per source, named by a hash of its path,
// size, time and content (its first and last blocks, read through the
// source's one opening), so that a file replaced by another of the same size
// and time is read again.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "external/encoderproxy/SourceFile.h"
#include "external/encoderproxy/SourceTimeline.h"

class TimelineCache {
public:
    // The most text a kept time line may hold: a longer one is not kept.
    static constexpr size_t kMostText = size_t(1) << 20;
    // The blocks at each end of a source that its key is hashed from.
    static constexpr int64_t kKeyBlock = int64_t(64) << 10;
    // The folder keeps the most recently written this many files, and at
    // most this many bytes of them.
    static constexpr size_t kKeep = 4000;
    static constexpr int64_t kKeepBytes = int64_t(64) << 20;

    // The source's, opened as `file` (open while this is made: the key
    // reads its first and last blocks). `scanBytes`: the size read whole,
    // which changes what is read.
    TimelineCache(SourceFile& file, int64_t scanBytes);

    // The source's size; -1 when it could not be looked at.
    int64_t Bytes() const { return m_bytes; }
    // The kept time line, refused when its text is damaged or holds what
    // the file cannot (FitsFile); *deep: whether it was read with the longer
    // look for late streams.
    bool Load(SourceTimeline* timeline, bool* deep) const;
    void Save(const SourceTimeline& timeline, bool deep) const;

    // Whether a time line's values can be those of a file of `bytes`:
    // places within it, and streams that last no longer than its stated
    // length or its bytes allow.
    static bool FitsFile(const SourceTimeline& timeline, int64_t bytes);
    // Keeps the `keep` most recently written time lines of `folder`, at
    // most `keepBytes` of them, and never `except` (a full path); removes
    // parts of writes left over by a process that ended meanwhile.
    static void Prune(const std::wstring& folder, size_t keep, int64_t keepBytes, const std::wstring& except);

private:
    std::string Head(bool deep) const;

    std::string m_path;
    int64_t m_bytes = -1;
    int64_t m_written = 0;
    int64_t m_scanBytes = 0;
    uint64_t m_content = 0;
    std::wstring m_folder;
    std::wstring m_file;
};
