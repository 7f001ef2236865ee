/*
 * Finds where a WAV or AIFF holds more samples than its header states, and returns the header
 * bytes to patch with both lengths in seconds. The first 12 bytes tell the form, then one walk
 * goes from chunk to chunk until it meets the samples. The format chunk has to come before them,
 * since its sample frame size is needed to count what is held. A failed read or an unsupported
 * layout ends the walk with no patches, and the patches are returned, not applied here.
 */
#include "external/encoderproxy/SoundRepairs.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "external/encoderproxy/Bytes.h"
#include "external/wire/SoundDataRule.h"

namespace {

// Chunks looked at before the data chunk: a format, a fact, tags, markers.
const int kMostChunks = 64;
// The size a WAV's data chunk states for "to the file's end".
const uint32_t kToTheEnd = 0xFFFFFFFFu;

enum class Form { None, Wave, Aiff, Aifc };

// Reads bytes 0 to 3 and 8 to 11, so `head` must hold 12 bytes; the size between them is not
// looked at.
Form FormOf(const uint8_t* head)
{
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return Form::Wave;
    if (std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "AIFF", 4) == 0)
        return Form::Aiff;
    if (std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "AIFC", 4) == 0)
        return Form::Aifc;
    return Form::None;
}

// The samples the data chunk at `start` holds, by the rule both programs
// keep; `stated` where the header holds.
uint64_t HeldBytes(AVIOContext* pb, int64_t fileBytes, uint64_t start, uint64_t stated, uint32_t frameBytes,
                   bool bigEndian)
{
    // A chunk of odd size is followed by one pad byte: 5 bytes stated from 44 put the next chunk
    // at 44 + 5 + 1 = 50.
    const uint64_t end = start + stated + (stated & 1);
    uint8_t next[8] = {};
    size_t nextBytes = 0;
    if (end < uint64_t(fileBytes)) {
        nextBytes = size_t(std::min<uint64_t>(8, uint64_t(fileBytes) - end));
        // A failed read counts as a header that holds: the callers patch only where more than
        // `stated` comes back.
        if (!ReadBytesAt(pb, int64_t(end), next, int(nextBytes)))
            return stated;
    }
    return SampleBytesHeld(start, stated, uint64_t(fileBytes), frameBytes, next, nextBytes, bigEndian);
}

void FindWaveRepairs(AVIOContext* pb, int64_t fileBytes, SoundPastHeader* found)
{
    uint32_t frameBytes = 0, rate = 0;
    int64_t at = 12;
    for (int n = 0; n < kMostChunks && at + 8 <= fileBytes; ++n) {
        uint8_t head[8];
        if (!ReadBytesAt(pb, at, head, 8))
            return;
        const uint32_t size = Le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
            uint8_t f[26] = {};
            // 26 bytes reach the first two of an extensible format's subformat; a shorter chunk
            // leaves the rest of `f` zero.
            const int want = size >= 26 ? 26 : 16;
            if (!ReadBytesAt(pb, at + 8, f, want))
                return;
            frameBytes = WaveSampleFrameBytes(f, size);
            rate = Le32(f + 4);
        } else if (std::memcmp(head, "data", 4) == 0) {
            // Samples before any usable format cannot be counted, and the division below needs
            // both values above zero.
            if (frameBytes == 0 || rate == 0)
                return;
            const uint64_t start = uint64_t(at) + 8;
            const uint64_t held = HeldBytes(pb, fileBytes, start, size, frameBytes, false);
            if (held <= size)
                return;
            // Stereo of 16 bits at 48000 Hz has 4 bytes a frame, 192000 a second: a stated size of
            // 0 with 1920000 bytes held gives 0 and 10 seconds.
            const double bytesPerSecond = double(frameBytes) * rate;
            found->statedSeconds = size / bytesPerSecond;
            found->heldSeconds = double(held) / bytesPerSecond;
            found->patches.push_back({at + 4, LeBytes(held <= kToTheEnd ? uint32_t(held) : kToTheEnd)});
            return;
        }
        // Added in 64 bits, so that a size near 4 GiB moves past the file's end and stops the loop
        // instead of wrapping back.
        at += 8 + int64_t(size) + (size & 1);
    }
}

// An 80-bit extended number (an AIFF's sample rate); 0 where it is none.
double Extended(const uint8_t* p)
{
    // The exponent is biased by 16383 and the mantissa has 63 bits below its leading one. For
    // 44100 the exponent field is 16398, which leaves -48, and the mantissa 0xAC44 shifted up by
    // 48 bits comes back as 44100.
    const int exponent = ((p[0] & 0x7F) << 8 | p[1]) - 16383 - 63;
    const double value = std::ldexp(double(Be64(p + 2)), exponent);
    return (p[0] & 0x80) || !(value > 0 && value < 1e7) ? 0 : value;
}

// The compressions of an AIFF-C that store each sample in its bytes.
bool Uncompressed(const uint8_t* type)
{
    for (const char* kind : {"NONE", "twos", "sowt", "raw ", "in24", "in32", "fl32", "FL32", "fl64", "FL64"})
        if (std::memcmp(type, kind, 4) == 0)
            return true;
    return false;
}

void FindAiffRepairs(AVIOContext* pb, int64_t fileBytes, bool aifc, SoundPastHeader* found)
{
    uint32_t frameBytes = 0;
    double rate = 0;
    // Where the COMM chunk's body starts, kept for patching its frame count later; -1 until one is
    // met.
    int64_t comm = -1;
    int64_t at = 12;
    for (int n = 0; n < kMostChunks && at + 8 <= fileBytes; ++n) {
        uint8_t head[8];
        if (!ReadBytesAt(pb, at, head, 8))
            return;
        const uint32_t size = Be32(head + 4);
        if (std::memcmp(head, "COMM", 4) == 0 && size >= 18) {
            uint8_t c[22] = {};
            if (!ReadBytesAt(pb, at + 8, c, aifc && size >= 22 ? 22 : 18))
                return;
            // An AIFF-C names its compression at byte 18; a compressed one has no fixed bytes per
            // sample to count by.
            if (aifc && (size < 22 || !Uncompressed(c + 18)))
                return;
            const uint32_t channels = Be16(c), bits = Be16(c + 6);
            // Samples take whole bytes: 20 bits take 3, so a stereo frame takes 6. A bit count out
            // of range gives 0, which ends the search at SSND.
            frameBytes = bits > 0 && bits <= 64 ? channels * ((bits + 7) / 8) : 0;
            rate = Extended(c + 8);
            comm = at + 8;
        } else if (std::memcmp(head, "SSND", 4) == 0 && size >= 8) {
            uint8_t s[4];
            if (comm < 0 || frameBytes == 0 || rate <= 0 || !ReadBytesAt(pb, at + 8, s, 4))
                return;
            const uint32_t offset = Be32(s);
            // `size` is at least 8 here, so only an offset past the chunk's end could make
            // `stated` wrap below zero.
            if (offset > size - 8)
                return;
            // The samples begin past the chunk's offset and block size fields
            // and the offset they give, and end where the chunk does.
            const uint64_t start = uint64_t(at) + 16 + offset, stated = size - 8 - offset;
            const uint64_t held = HeldBytes(pb, fileBytes, start, stated, frameBytes, true);
            const uint64_t frames = held / frameBytes;
            // Both fields have 32 bits, so a count or size that does not fit leaves the header
            // unpatched rather than cut short.
            if (held <= stated || 8 + offset + held > 0xFFFFFFFFu || frames > 0xFFFFFFFFu)
                return;
            const double bytesPerSecond = frameBytes * rate;
            found->statedSeconds = stated / bytesPerSecond;
            found->heldSeconds = double(held) / bytesPerSecond;
            // The frame count lies 2 bytes into COMM. The SSND size also counts its two 4-byte
            // fields and the offset, so these are added back to the bytes held.
            found->patches.push_back({comm + 2, BeBytes(uint32_t(frames))});
            found->patches.push_back({at + 4, BeBytes(uint32_t(8 + offset + held))});
            return;
        }
        at += 8 + int64_t(size) + (size & 1);
    }
}

}  // namespace

bool IsWaveOrAiffHead(const uint8_t* head, int bytes)
{
    // The length is tested first, since FormOf reads up to the twelfth byte.
    return bytes >= 12 && FormOf(head) != Form::None;
}

SoundPastHeader FindSoundRepairs(SourceFile& file)
{
    SoundPastHeader found;
    const int64_t fileBytes = file.Bytes();
    uint8_t head[12];
    if (fileBytes <= 12 || !file.ReadExactly(0, head, 12))
        return found;
    const Form form = FormOf(head);
    if (form == Form::None)
        return found;
    CountWalk();
    if (form == Form::Wave)
        FindWaveRepairs(file.Io(), fileBytes, &found);
    else
        FindAiffRepairs(file.Io(), fileBytes, form == Form::Aifc, &found);
    return found;
}
