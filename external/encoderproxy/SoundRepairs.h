// Mends of a WAV's or AIFF's header where it says its samples end before the
// file does (SoundDataRule.h): a recorder that stopped before it wrote its
// sizes, a 32-bit data size that wrapped past 4 GiB. The demuxer reads a data
// chunk only up to its stated size and times the file by it, so the rest of
// the samples would be neither listed nor converted.
// Portable: FFmpeg only, no Win32, so the native tree tests it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "external/encoderproxy/PatchedFile.h"

struct SoundPastHeader {
    std::vector<BytePatch> patches;  // none where the header holds
    double statedSeconds = 0;        // what the header says its samples last
    double heldSeconds = 0;          // what the whole sample frames to the file's end last
};

// Whether the file is a WAV (RIFF of the WAVE form) or an AIFF (FORM of the
// AIFF or AIFC form).
bool IsWaveOrAiffFile(const std::string& path);

// The mends of a WAV or an AIFF of uncompressed samples of `fileBytes` bytes
// whose data chunk (a WAV's "data", an AIFF's "SSND") is its last and runs on
// past its stated end: its size, and an AIFF's count of sample frames, take
// what the file holds. A WAV data chunk past 4 GiB, whose size cannot be
// written, takes the size that tells the demuxer to read to the file's end.
SoundPastHeader FindSoundRepairs(const std::string& path, int64_t fileBytes);
