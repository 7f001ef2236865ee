/*
 * Judges from a media file's own bytes whether its container was closed properly and, where it can
 * tell, how long it plays. CheckOutputFile passes the bytes to CheckFile, which picks one
 * container check by the leading bytes. That check reads through the shared Reader and ends in
 * Result's Fail, Whole, Counted or Stamped, so the caller gets a reason or a length with a note of
 * how it was found. Raw sound streams go through WalkFrames with a frame parser such as Mp3Frame,
 * and program streams go through WalkPacks. The functions after CheckOutputFile compare the
 * lengths found with the lengths expected.
 */
#include "core/OutputCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "external/wire/SoundDataRule.h"
#include "core/OutputCheckParts.h"

using namespace outputcheck;

namespace {

// Reads eight bytes as a big-endian IEEE double. The bits are moved with memcpy because reading
// them through a cast pointer would break the aliasing rules.
double BeDouble(const uint8_t* p)
{
    const uint64_t bits = Be64(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Formats like printf into 256 bytes; vsnprintf cuts longer text and still terminates it.
// Arguments pass through varargs, so strings must be given as c_str() and 64-bit numbers as text
// from U.
std::string Say(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A count as text: the C runtimes the program meets differ on "%s".
std::string U(uint64_t value)
{
    return std::to_string(value);
}

// Adds helpers but no fields, so returning it as a plain OutputCheckResult copies all it holds.
// The helpers return *this, which lets a check finish in a single return expression.
struct Result : OutputCheckResult {
    explicit Result(const char* name) { format = name; }
    Result& Fail(const std::string& reason)
    {
        whole = false;
        why = reason;
        return *this;
    }
    // Accepts the structure. A length of -1 means the file is whole but its playing time is not
    // known. The counted flag is not set here, so a length that a header merely states is told
    // apart from one that was measured.
    Result& Whole(double length)
    {
        whole = true;
        seconds = length;
        return *this;
    }
    // A length counted from the content itself.
    Result& Counted(double length)
    {
        // An unknown length, passed as a negative number, must not be marked as counted.
        counted = length >= 0;
        return Whole(length);
    }
    // A length from the time stamps of the ends of a stream.
    Result& Stamped(int64_t first, int64_t last, bool piece)
    {
        // The stamps tick at 90 kHz: 90000 and 990000 become 1.0 and 11.0, a span of 10 s. Both
        // ends are kept for a piece too, since PiecesSeconds joins the pieces by them.
        if (first >= 0 && last >= first) {
            firstTime = first / 90000.0;
            lastTime = last / 90000.0;
        }
        // A piece's own span is not the stream's length.
        return piece ? Whole(-1) : Counted(lastTime >= 0 ? lastTime - firstTime : -1);
    }
};

// Turns a big-endian tag into text, highest byte first, so 0x6D6F6F76 gives "moov". Bytes outside
// printable ASCII become '?', which keeps damaged tags from putting control characters into a
// reason.
std::string TagText(uint32_t tag)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(tag >> shift);
        text += c >= 0x20 && c < 0x7f ? c : '?';
    }
    return text;
}

// ---------------------------------------------------------------- MP4/MOV/3GP

// Timescale and duration of an mvhd or mdhd box body.
bool ReadTimes(const std::vector<uint8_t>& data, size_t begin, size_t end, double* seconds)
{
    // The subtraction is unsigned, so end must not lie before begin. The body starts with a
    // version byte and three flag bytes.
    if (end - begin < 4)
        return false;
    const int version = data[begin];
    uint64_t timescale, duration;
    // Version 1 stores its two dates and the duration in 64 bits, which puts the timescale at 4 +
    // 16 = 20 and the duration at 24. Version 0 uses 32 bits throughout, which gives 12 and 16.
    if (version == 1) {
        if (end - begin < 32)
            return false;
        timescale = Be32(&data[begin + 20]);
        duration = Be64(&data[begin + 24]);
    } else {
        if (end - begin < 20)
            return false;
        timescale = Be32(&data[begin + 12]);
        duration = Be32(&data[begin + 16]);
    }
    // Guards the division below. The output is left untouched on failure, and CheckIsoMedia relies
    // on that to see that no movie time was read.
    if (timescale == 0)
        return false;
    *seconds = static_cast<double>(duration) / static_cast<double>(timescale);
    return true;
}

// Works in two passes: the top-level boxes are stepped over by their sizes to find the movie box
// and the media data spans, then the movie box is loaded and its tracks' chunk offsets are tested
// against those spans.
OutputCheckResult CheckIsoMedia(Reader& r)
{
    Result result("MP4");
    const uint64_t size = r.Size();
    struct Span {
        uint64_t begin, end;
    };
    std::vector<Span> mdats;
    uint64_t moovAt = 0, moovSize = 0, moovHeader = 0;
    bool moov = false;
    uint64_t at = 0;
    for (int boxes = 0; at < size; ++boxes) {
        // Bounds the time spent on a file made of tiny boxes, since each one costs a read.
        if (boxes > 100000)
            return result.Fail("it holds too many boxes to be a file the encoder wrote");
        uint8_t h[16];
        if (!r.Read(at, h, 8))
            return result.Fail(Say("it is cut inside a box header at byte %s", U(at).c_str()));
        // A 32-bit size of 1 means that the real size follows the type as 64 bits, making the
        // header 16 bytes long. A size of 0 means that the box runs to the end of the file.
        uint64_t boxSize = Be32(h);
        uint64_t header = 8;
        if (boxSize == 1) {
            if (!r.Read(at, h, 16))
                return result.Fail(Say("it is cut inside a box header at byte %s", U(at).c_str()));
            boxSize = Be64(h + 8);
            header = 16;
        } else if (boxSize == 0) {
            boxSize = size - at;
        }
        // A size smaller than the header would make the walk stand still or step back into the
        // same box. A 64-bit size of 0 is caught here as well.
        if (boxSize < header)
            return result.Fail(Say("its box at byte %s has a size of %s", U(at).c_str(), U(boxSize).c_str()));
        // Compares with what is left instead of adding at and boxSize, because a 64-bit size could
        // wrap the sum around.
        if (boxSize > size - at)
            return result.Fail(Say("its '%s' box at byte %s runs past the end of the file (%s bytes from %s)",
                                   TagText(Be32(h + 4)).c_str(), U(at).c_str(), U(boxSize).c_str(),
                                   U(size - at).c_str()));
        const uint32_t type = Be32(h + 4);
        // The first movie box counts; a later one is stepped over like any other box.
        if (type == kMoov && !moov) {
            moov = true;
            moovAt = at;
            moovSize = boxSize;
            moovHeader = header;
        } else if (type == kMdat) {
            // The span leaves out the box header, so a chunk offset that points at the header is
            // refused.
            mdats.push_back({at + header, at + boxSize});
        }
        at += boxSize;
    }
    if (!moov)
        return result.Fail("it has no movie box (moov): the file was not finished");
    // The box is about to be held in memory whole, so its size is limited to 64 MiB first.
    if (moovSize > (64u << 20))
        return result.Fail(Say("its movie box is %s bytes", U(moovSize).c_str()));
    std::vector<uint8_t> box = r.Block(moovAt, moovSize);
    if (box.size() != moovSize)
        return result.Fail("its movie box cannot be read");
    double movie = -1;
    // Later held against the movie's length with an allowance of one second or a twentieth,
    // whichever is larger: a 10 s movie lets a track reach 11 s, a 100 s movie 105 s.
    double longestTrack = 0;
    int tracks = 0;
    std::string trouble;
    // Chunk offsets count from the start of the file, not from the media data box, so they compare
    // directly with these half-open spans.
    auto inMdat = [&mdats](uint64_t offset) {
        for (const Span& span : mdats)
            if (offset >= span.begin && offset < span.end)
                return true;
        return false;
    };
    // The visitors are defined from the innermost box outward because each captures the next one
    // by reference. Returning false stops the walk at all levels, and trouble then carries the
    // reason out.
    auto visitStbl = [&](uint32_t type, size_t b, size_t e) {
        if ((type == kStco || type == kCo64) && e - b >= 8) {
            const uint32_t count = Be32(&box[b + 4]);
            const size_t entry = type == kStco ? 4 : 8;
            // After four bytes of version and flags and a four-byte count come the entries.
            // Dividing the room by the entry size avoids an overflowing product: a 24-byte stco
            // body has room for (24 - 8) / 4 = 4 entries.
            if (count > (e - b - 8) / entry) {
                trouble = "a chunk table of a track is cut";
                return false;
            }
            for (uint32_t i = 0; i < count; ++i) {
                // This tests where a chunk begins; the table holds no chunk lengths.
                const uint8_t* p = &box[b + 8 + i * entry];
                const uint64_t offset = type == kStco ? Be32(p) : Be64(p);
                if (!inMdat(offset)) {
                    trouble = Say("a track's chunk at byte %s lies outside its media data", U(offset).c_str());
                    return false;
                }
            }
        }
        return true;
    };
    auto visitMinf = [&](uint32_t type, size_t b, size_t e) {
        return type != kStbl || ForEachBox(box, b, e, visitStbl);
    };
    auto visitMdia = [&](uint32_t type, size_t b, size_t e) {
        if (type == kMdhd) {
            double seconds = 0;
            // A media header that cannot be read adds nothing to the longest track and does not
            // fail the file.
            if (ReadTimes(box, b, e, &seconds))
                longestTrack = std::max(longestTrack, seconds);
            return true;
        }
        return type != kMinf || ForEachBox(box, b, e, visitMinf);
    };
    auto visitTrak = [&](uint32_t type, size_t b, size_t e) {
        return type != kMdia || ForEachBox(box, b, e, visitMdia);
    };
    // Starts behind the movie box's own header, which is 8 or 16 bytes long depending on the form
    // of its size.
    const bool parsed =
        ForEachBox(box, static_cast<size_t>(moovHeader), box.size(), [&](uint32_t type, size_t b, size_t e) {
            if (type == kMvhd) {
                // The result can be ignored: on failure movie keeps its -1, which the test after
                // the walk refuses.
                ReadTimes(box, b, e, &movie);
                return true;
            }
            if (type == kTrak) {
                ++tracks;
                return ForEachBox(box, b, e, visitTrak);
            }
            return true;
        });
    // An empty trouble means that the box structure itself did not parse; otherwise a visitor has
    // named a more exact cause.
    if (!parsed)
        return result.Fail(trouble.empty() ? "its movie box is damaged" : trouble);
    if (movie < 0 || tracks == 0)
        return result.Fail("its movie box has no movie header or no track");
    // A track longer than its movie is no file a muxer closed.
    if (longestTrack > movie + std::max(1.0, movie * 0.05))
        return result.Fail(Say("a track plays %.1f s in a movie of %.1f s", longestTrack, movie));
    // A movie header with a duration of zero falls back to the longest track's own time.
    return result.Whole(movie > 0 ? movie : longestTrack);
}

// ---------------------------------------------------------------- RIFF: AVI and WAV

OutputCheckResult CheckRiff(Reader& r, bool avi)
{
    // First walks the file's RIFF chunks to prove that their sizes fit the file, then walks the
    // chunks inside the first one for index, headers and samples. The second pass relies on
    // firstEnd from the first.
    Result result(avi ? "AVI" : "WAV");
    const uint64_t size = r.Size();
    // The file is a row of RIFF chunks (an OpenDML AVI adds "AVIX" ones);
    // each has the size its muxer wrote when it closed it.
    uint64_t at = 0;
    // Where the first RIFF chunk's content ends, without the pad byte that may follow it.
    uint64_t firstEnd = 0;
    // A WAV whose sizes fall short of its samples has them here, which its
    // data chunk tells (SoundDataRule.h).
    uint64_t afterRiff = 0;
    for (int chunks = 0; at < size; ++chunks) {
        uint8_t h[12];
        if (chunks > 4096 || !r.Read(at, h, 12) || !Tag(h, "RIFF")) {
            // An AVI must consist of RIFF chunks up to its end. A WAV may have other bytes after
            // the first one, but whether they are samples is known only after the data chunk has
            // been looked at, so the verdict waits.
            if (!avi && chunks > 0) {
                afterRiff = at;
                break;
            }
            return result.Fail(Say("no RIFF chunk starts at byte %s", U(at).c_str()));
        }
        const uint64_t chunkSize = Le32(h + 4);
        // RIFF chunks are padded to an even length: a chunk of 5 bytes takes 8 + 5 + 1 = 14.
        const uint64_t end = at + 8 + chunkSize + (chunkSize & 1);
        if (at + 8 + chunkSize > size)
            return result.Fail(Say("its RIFF chunk at byte %s says %s bytes, %s follow", U(at).c_str(),
                                   U(chunkSize).c_str(), U(size - at - 8).c_str()));
        if (chunks == 0)
            firstEnd = at + 8 + chunkSize;
        // The pad byte of an odd last chunk may be absent, which would otherwise leave the
        // position past the end of the file.
        at = std::min(end, size);
    }
    // The first RIFF chunk's own chunks.
    bool index = false, odmlIndex = false, sawData = false, ranOn = false;
    double seconds = -1, audioSeconds = -1;
    uint32_t byteRate = 0, frameBytes = 0;
    uint64_t dataBytes = 0;
    uint64_t total = 0;  // the OpenDML frame count
    uint64_t usPerFrame = 0;
    std::string trouble;
    // Skips "RIFF", the size and the four-byte form type.
    at = 12;
    for (int chunks = 0; at + 8 <= firstEnd; ++chunks) {
        uint8_t h[12];
        if (chunks > 100000 || !r.Read(at, h, 8))
            return result.Fail(Say("its chunk at byte %s cannot be read", U(at).c_str()));
        const uint64_t chunkSize = Le32(h + 4);
        if (!avi && Tag(h, "data")) {
            sawData = true;
            dataBytes = chunkSize;
            // Samples that run on past its stated end (and its RIFF chunk's)
            // to the file's end are the file's last: the encoder reads them.
            const uint64_t statedEnd = at + 8 + chunkSize + (chunkSize & 1);
            // Up to eight bytes from just behind the stated end let SampleBytesHeld judge what
            // follows the samples. At the end of the file nextBytes is 0 and no read is made.
            uint8_t next[8] = {};
            const size_t nextBytes =
                statedEnd < size ? static_cast<size_t>(std::min<uint64_t>(8, size - statedEnd)) : 0;
            if (nextBytes == 0 || r.Read(statedEnd, next, nextBytes)) {
                // frameBytes comes from the format chunk and is still 0 if the data chunk comes
                // first.
                dataBytes = SampleBytesHeld(at + 8, chunkSize, size, frameBytes, next, nextBytes, false);
                ranOn = dataBytes > chunkSize;
            }
            // What follows the stated end is sound, so going on would read samples as chunk
            // headers.
            if (ranOn)
                break;
        }
        if (at + 8 + chunkSize > firstEnd)
            return result.Fail(Say("its '%.4s' chunk at byte %s runs past its RIFF chunk", h, U(at).c_str()));
        // An idx1 entry takes 16 bytes, so a shorter index holds no entry and does not count as
        // one.
        if (avi && Tag(h, "idx1") && chunkSize >= 16) {
            // The list type is read into the last four bytes of h, which is why h has 12 bytes
            // although a chunk header has 8.
            index = true;
        } else if (avi && Tag(h, "LIST") && chunkSize >= 4 && r.Read(at + 8, h + 8, 4) && Tag(h + 8, "hdrl")) {
            if (chunkSize > (1u << 20))
                return result.Fail("its header list is too long");
            // The list type is left out, so the block begins with the first chunk of the list.
            const std::vector<uint8_t> list = r.Block(at + 12, chunkSize - 4);
            // hdrl: avih, strl lists (strh, strf, indx), odml (dmlh).
            const bool walked = ForEachRiffChunk(list, [&](const uint8_t* c, size_t n) {
                const uint8_t* d = c + 8;
                if (Tag(c, "avih") && n >= 20) {
                    usPerFrame = Le32(d);
                } else if (Tag(c, "strh") && n >= 36) {
                    // A stream lasts length × scale / rate: 750 frames with scale 1001 and rate
                    // 30000 last 25.025 s. A rate of zero leaves the length unknown.
                    const uint32_t scale = Le32(d + 20), rate = Le32(d + 24), length = Le32(d + 32);
                    const double stream = rate != 0 ? static_cast<double>(length) * scale / rate : -1;
                    // The first picture stream and the first sound stream with a usable length
                    // decide; later ones do not change them.
                    if (Tag(d, "vids") && seconds < 0)
                        seconds = stream;
                    else if (Tag(d, "auds") && audioSeconds < 0)
                        audioSeconds = stream;
                } else if (Tag(c, "indx") && n >= 24) {
                    const uint32_t entries = Le32(d + 4);
                    // The index has 24 bytes of header and 16 per entry, so n = 56 leaves room for
                    // two entries. Dividing keeps a huge count from overflowing.
                    if (entries == 0 || entries > (n - 24) / 16) {
                        trouble = "its OpenDML index is empty or cut";
                    } else {
                        odmlIndex = true;
                        for (uint32_t i = 0; i < entries; ++i) {
                            const uint8_t* entry = d + 24 + i * 16;
                            // An entry holds a 64-bit file position followed by a 32-bit size.
                            if (Le64(entry) + Le32(entry + 8) > size)
                                trouble = "its OpenDML index points past the end of the file";
                        }
                    }
                } else if (Tag(c, "dmlh") && n >= 4) {
                    total = Le32(d);
                }
            });
            if (!walked)
                return result.Fail("its header list is damaged");
        } else if (!avi && Tag(h, "fmt ") && chunkSize >= 16) {
            uint8_t f[26] = {};
            // The 16 basic bytes are always present here. With 26 the read also reaches the start
            // of the extensible format's subformat; for shorter chunks those bytes stay zero.
            if (!r.Read(at + 8, f, chunkSize >= 26 ? 26 : 16))
                return result.Fail("its format chunk cannot be read");
            // The average number of bytes per second, which turns the amount of data into a length
            // below.
            byteRate = Le32(f + 8);
            frameBytes = WaveSampleFrameBytes(f, chunkSize);
        }
        at += 8 + chunkSize + (chunkSize & 1);
    }
    if (avi) {
        if (!trouble.empty())
            return result.Fail(trouble);
        if (!index && !odmlIndex)
            return result.Fail("it has no index (idx1 or OpenDML): the file was not finished");
        // The fallback when no picture stream gave a length: 250 frames of 40000 microseconds make
        // 10 s.
        if (seconds < 0 && total > 0 && usPerFrame > 0)
            seconds = static_cast<double>(total) * usPerFrame / 1e6;
        // The sound may run on past the last picture.
        return result.Whole(std::max(seconds, audioSeconds));
    }
    // Bytes after the RIFF chunk are accepted only where the data chunk showed that the samples
    // run on into them.
    if (afterRiff > 0 && !ranOn)
        return result.Fail(Say("no RIFF chunk starts at byte %s", U(afterRiff).c_str()));
    if (!sawData || byteRate == 0)
        return result.Fail("it has no format or no data chunk");
    // dataBytes is what SampleBytesHeld reported, or the stated size if the bytes behind it could
    // not be read. For 1764000 bytes at 176400 per second the length is 10 s.
    return result.Counted(static_cast<double>(dataBytes) / byteRate);
}

// ---------------------------------------------------------------- Matroska/WebM

OutputCheckResult CheckMatroska(Reader& r)
{
    // Steps over the elements before the segment, then over the segment's own children by their
    // sizes without loading them; only the information element is read whole. The segment must end
    // exactly where the file does.
    Result result("Matroska");
    const uint64_t size = r.Size();
    uint64_t at = 0;
    bool segment = false, cues = false, info = false;
    double seconds = -1;
    while (at < size) {
        uint8_t h[12] = {};
        // Twelve bytes hold the longest header, a 4-byte id and an 8-byte size. Near the end fewer
        // are left, and got keeps the decoder within them.
        const size_t got = static_cast<size_t>(std::min<uint64_t>(12, size - at));
        if (!r.Read(at, h, got))
            return result.Fail(Say("it cannot be read at byte %s", U(at).c_str()));
        uint64_t id = 0, length = 0;
        bool unknown = false;
        // The id keeps its length marker bits, as the constants it is compared with do; the size
        // is decoded without them.
        const int idLength = EbmlNumber(h, got, true, &id, nullptr);
        // An id that cannot be decoded also yields a size length of 0, so the one test below
        // covers both.
        const int sizeLength = idLength > 0 ? EbmlNumber(h + idLength, got - idLength, false, &length, &unknown) : 0;
        if (sizeLength == 0)
            return result.Fail(Say("it holds no element at byte %s", U(at).c_str()));
        const uint64_t body = at + idLength + sizeLength;
        if (id == 0x18538067) {
            if (unknown)
                return result.Fail("its segment size was never written: the file was not finished");
            if (length != size - body)
                return result.Fail(
                    Say("its segment says %s bytes, %s follow", U(length).c_str(), U(size - body).c_str()));
            segment = true;
            // The segment's own elements: Info, Tracks, Clusters, Cues...
            uint64_t child = body;
            for (int elements = 0; child < size; ++elements) {
                const size_t room = static_cast<size_t>(std::min<uint64_t>(12, size - child));
                if (elements > 1000000 || !r.Read(child, h, room))
                    return result.Fail(Say("it cannot be read at byte %s", U(child).c_str()));
                const int cid = EbmlNumber(h, room, true, &id, nullptr);
                const int csize = cid > 0 ? EbmlNumber(h + cid, room - cid, false, &length, &unknown) : 0;
                // Children of unknown size are refused, because without a size the walk cannot
                // find the next one.
                if (csize == 0 || unknown)
                    return result.Fail(Say("its element at byte %s has no size", U(child).c_str()));
                const uint64_t start = child + cid + csize;
                if (length > size - start)
                    return result.Fail(Say("its element at byte %s runs past the end of the file", U(child).c_str()));
                if (id == 0x1C53BB6B) {
                    // The presence of the cues is what counts here; their entries are not read.
                    cues = true;
                } else if (id == 0x1549A966 && length <= 65536) {
                    // An information element above 64 KiB is not loaded and so counts as missing
                    // in the test at the end.
                    info = true;
                    const std::vector<uint8_t> block = r.Block(start, length);
                    // The number of nanoseconds per tick, one million unless the file says
                    // otherwise: a duration of 12500 then means 12.5 s.
                    uint64_t scale = 1000000;
                    double duration = -1;
                    size_t i = 0;
                    while (i < block.size()) {
                        uint64_t eid = 0, elength = 0;
                        const int a = EbmlNumber(&block[i], block.size() - i, true, &eid, nullptr);
                        const int b =
                            a > 0 ? EbmlNumber(&block[i + a], block.size() - i - a, false, &elength, nullptr) : 0;
                        // Ends the reading of this element without failing the file; values found
                        // before this point still count.
                        if (b == 0 || elength > block.size() - i - a - b)
                            break;
                        const uint8_t* v = &block[i + a + b];
                        if (eid == 0x2AD7B1 && elength >= 1 && elength <= 8) {
                            // A big-endian integer of one to eight bytes: 0F 42 40 builds up to
                            // 1000000.
                            scale = 0;
                            for (uint64_t k = 0; k < elength; ++k)
                                scale = scale << 8 | v[k];
                        } else if (eid == 0x4489 && elength == 8) {
                            // The duration may be stored as an 8-byte or a 4-byte float.
                            duration = BeDouble(v);
                        } else if (eid == 0x4489 && elength == 4) {
                            const uint32_t bits = Be32(v);
                            float f;
                            std::memcpy(&f, &bits, sizeof f);
                            duration = f;
                        }
                        i += a + b + static_cast<size_t>(elength);
                    }
                    // A negative, infinite or NaN duration leaves the length unknown; NaN fails
                    // the first comparison.
                    if (duration >= 0 && std::isfinite(duration))
                        seconds = duration * static_cast<double>(scale) / 1e9;
                }
                child = start + length;
            }
            // The segment was required to reach the end of the file, so nothing can follow it.
            break;
        }
        if (length > size - body || unknown)
            return result.Fail(Say("its element at byte %s runs past the end of the file", U(at).c_str()));
        at = body + length;
    }
    if (!segment)
        return result.Fail("it has no segment");
    if (!info)
        return result.Fail("its segment has no information element");
    if (!cues)
        return result.Fail("it has no cues: the file was not finished");
    // The length is the one the header states, so it is not marked as counted.
    return result.Whole(seconds);
}

// ---------------------------------------------------------------- ASF/WMV/WMA

const uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kAsfFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                        0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kAsfData[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                              0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// Loads the header object to compare its stated file size with the real one, then steps over the
// top-level objects, which must fill the file to its last byte and include a data object.
OutputCheckResult CheckAsf(Reader& r)
{
    Result result("ASF");
    const uint64_t size = r.Size();
    uint8_t h[30];
    if (!r.Read(0, h, 30))
        return result.Fail("its header object is cut");
    // An object starts with a 16-byte identifier and a 64-bit little-endian size that includes
    // these 24 bytes. The header object has six more bytes before its first child, hence the 30.
    const uint64_t headerSize = Le64(h + 16);
    // The upper limit of 16 MiB matters because the header object is loaded whole.
    if (headerSize < 30 || headerSize > size || headerSize > (16u << 20))
        return result.Fail(Say("its header object says %s bytes", U(headerSize).c_str()));
    const std::vector<uint8_t> header = r.Block(0, headerSize);
    if (header.size() != headerSize)
        return result.Fail("its header object cannot be read");
    double seconds = -1;
    bool properties = false;
    for (size_t at = 30; at + 24 <= header.size();) {
        const uint64_t n = Le64(&header[at + 16]);
        // A size below 24 could keep the loop from moving on; one beyond the rest would take it
        // out of the buffer.
        if (n < 24 || n > header.size() - at)
            return result.Fail("its header object is damaged");
        // The fields read below end at byte 92, within the 104 asked for here.
        if (std::memcmp(&header[at], kAsfFileProperties, 16) == 0 && n >= 104) {
            const uint8_t* p = &header[at];
            const uint64_t fileSize = Le64(p + 40);
            const uint64_t play = Le64(p + 64);
            const uint64_t preroll = Le64(p + 80);
            const uint32_t flags = Le32(p + 88);
            if (flags & 1)
                return result.Fail("it is marked as a broadcast: its sizes were never written");
            if (fileSize != size)
                return result.Fail(
                    Say("its header says %s bytes, the file holds %s", U(fileSize).c_str(), U(size).c_str()));
            properties = true;
            // The play time counts units of 100 ns and includes the preroll, which is in
            // milliseconds: 130000000 and 3000 give 13 - 3 = 10 s. A preroll longer than the play
            // time gives 0.
            seconds = std::max(0.0, play / 1e7 - preroll / 1e3);
        }
        at += static_cast<size_t>(n);
    }
    if (!properties)
        return result.Fail("it has no file properties");
    // The data object and the index objects after it fill the rest.
    uint64_t at = headerSize;
    bool data = false;
    for (int objects = 0; at < size; ++objects) {
        uint8_t o[24];
        if (objects > 4096 || !r.Read(at, o, 24))
            return result.Fail(Say("it is cut inside an object header at byte %s", U(at).c_str()));
        const uint64_t n = Le64(o + 16);
        if (n < 24 || n > size - at)
            return result.Fail(Say("its object at byte %s runs past the end of the file", U(at).c_str()));
        // Once the data object has been seen the flag stays set while the index objects are
        // walked.
        data = data || std::memcmp(o, kAsfData, 16) == 0;
        at += n;
    }
    if (!data)
        return result.Fail("it has no data object");
    return result.Whole(seconds);
}

// ---------------------------------------------------------------- FLV

// The number that follows an AMF key in the script tag, or -1.
double AmfNumber(const std::vector<uint8_t>& data, const char* key)
{
    // Searches byte by byte instead of parsing the script. A match needs the key's 16-bit length
    // before it and a type byte of 0, which marks a number, after it; the big-endian double
    // follows.
    const size_t length = std::strlen(key);
    // The nine bytes beyond the key are the type and the double. For "duration" that takes at
    // least 2 + 8 + 9 = 19 bytes of data.
    for (size_t i = 2; i + length + 9 <= data.size(); ++i) {
        if (Be16(&data[i - 2]) == length && std::memcmp(&data[i], key, length) == 0 && data[i + length] == 0)
            return BeDouble(&data[i + length + 1]);
    }
    return -1;
}

// Finds the last tag from the end of the file, so a long file needs few reads, then compares the
// file size in the script tag, if there is one, with the real size.
OutputCheckResult CheckFlv(Reader& r)
{
    Result result("FLV");
    const uint64_t size = r.Size();
    uint8_t h[16];
    if (!r.Read(0, h, 9))
        return result.Fail("its header is cut");
    // The header states its own length. Four bytes for the size of a previous tag come next, so
    // with a length of 9 the first tag starts at byte 13.
    const uint64_t first = Be32(h + 5);
    if (first < 9 || first + 4 > size)
        return result.Fail("its header is damaged");
    // The last tag: the file ends with its size, which leads back to its start.
    if (!r.Read(size - 4, h, 4))
        return result.Fail("it cannot be read");
    const uint64_t last = Be32(h);
    // The tag, whose own header takes 11 bytes, must fit between the start of the tags and the
    // closing size field. This also keeps the subtraction below from wrapping.
    if (last < 11 || last + 4 > size - first - 4)
        return result.Fail("its last tag is cut");
    // In a file of 1000 bytes whose last size is 111, the last tag starts at 1000 - 4 - 111 = 885.
    const uint64_t lastAt = size - 4 - last;
    if (!r.Read(lastAt, h, 11))
        return result.Fail("its last tag cannot be read");
    const int type = h[0] & 0x1F;
    // The types are sound, picture and script. The tag's data size plus its 11-byte header must
    // agree with the size written behind it, which shows that the jump back landed on a real tag.
    if ((type != 8 && type != 9 && type != 18) || Be24(h + 1) + 11 != last)
        return result.Fail("its last tag is cut");
    // The time is in milliseconds, with its top eight bits stored after the lower 24.
    const double lastTime = (Be24(h + 4) | static_cast<uint32_t>(h[7]) << 24) / 1000.0;
    // The script tag at the start holds the length and the file size, which
    // the muxer writes when it closes the file.
    double seconds = lastTime;
    // The script's data begins 11 bytes after the tag, at first + 15; at most 64 KiB of it is
    // searched.
    if (r.Read(first + 4, h, 11) && (h[0] & 0x1F) == 18) {
        const std::vector<uint8_t> script = r.Block(first + 15, std::min<uint32_t>(Be24(h + 1), 65536));
        // A missing entry gives -1 and is accepted; a size that is present must match exactly.
        const double fileSize = AmfNumber(script, "filesize");
        if (fileSize >= 0 && fileSize != static_cast<double>(size))
            return result.Fail(Say("its header says %.0f bytes, the file holds %s", fileSize, U(size).c_str()));
        const double duration = AmfNumber(script, "duration");
        if (duration >= 0 && std::isfinite(duration))
            seconds = duration;
    }
    return result.Whole(seconds);
}

// ---------------------------------------------------------------- MPEG program and transport streams

// The PTS of a PES packet of a stream with time stamps, or -1.
int64_t PesPts(const uint8_t* p, size_t length)
{
    int64_t pts = -1, dts = -1;
    size_t payload = 0;
    return PesStamps(p, length, &pts, &dts, &payload) ? pts : -1;
}

// Reads a block at the start and, in a longer file, one at the end, leaving the middle unread. A
// byte piece is checked the same way but gets its two times without a length.
OutputCheckResult CheckProgramStream(Reader& r, bool bytePiece)
{
    Result result("MPEG-PS");
    const uint64_t size = r.Size();
    // The start: packs from the first byte on (a piece starts on a pack).
    const std::vector<uint8_t> head = r.Block(0, kEdgeBytes);
    int64_t first = -1, last = -1;
    // Every stream's stamps count: the sound may run on past the picture.
    const auto widen = [](int64_t* from, int64_t* to) {
        return [from, to](const uint8_t* pes, size_t length) {
            const int64_t pts = PesPts(pes, length);
            if (pts >= 0) {
                *from = *from < 0 ? pts : std::min(*from, pts);
                *to = std::max(*to, pts);
            }
        };
    };
    bool endCode = false;
    size_t stop = 0;
    // A file that fits in the head block must walk to its exact end; in a longer one a packet cut
    // by the block's edge is no damage.
    const bool all = head.size() == size;
    if (!WalkPacks(head, 0, !all, &endCode, &stop, widen(&first, &last)))
        return result.Fail(all ? "its packs do not run to its end" : "its packs are damaged at its start");
    if (!all) {
        // The end: from a pack start in the last block, packs must run to the
        // file's last byte.
        const uint64_t tailAt = size - std::min(size, kEdgeBytes);
        const std::vector<uint8_t> tail = r.Block(tailAt, kEdgeBytes);
        bool walkedToEnd = false;
        // The tail begins at an arbitrary byte, and a pack start may turn up inside other data by
        // chance. Each candidate is therefore tried until one leads to the last byte.
        for (size_t at = 0; at + 4 <= tail.size() && !walkedToEnd; ++at) {
            if (tail[at] != 0 || tail[at + 1] != 0 || tail[at + 2] != 1 || tail[at + 3] != 0xBA)
                continue;
            // Fresh times for each try keep stamps from a failed walk out of the result.
            int64_t f = -1, l = -1;
            if (WalkPacks(tail, at, false, &endCode, &stop, widen(&f, &l))) {
                walkedToEnd = true;
                last = std::max(last, l);
            }
        }
        if (!walkedToEnd)
            return result.Fail("its last pack is cut");
    }
    // The muxer writes no end code: packs that run to the last byte, and the
    // length, are what is known of the end.
    return result.Stamped(first, last, bytePiece);
}

// Checks the sync byte of the packets in a block at each end of the file and collects the time
// stamps found there. The packet size is 188 or 192.
OutputCheckResult CheckTransportStream(Reader& r, size_t packet)
{
    Result result("MPEG-TS");
    const uint64_t size = r.Size();
    const size_t sync = packet - 188;  // a 4-byte time code leads each M2TS packet
    if (size % packet != 0)
        return result.Fail(Say("it is not a whole number of %u-byte packets", static_cast<unsigned>(packet)));
    // Every stream's stamps count: the sound may run on past the picture.
    int64_t first = -1, last = -1;
    for (int edge = 0; edge < 2; ++edge) {
        // Rounding down keeps the block on a packet boundary: with 188-byte packets an offset of
        // 1000 becomes 940. In a small file both blocks cover the same bytes, which does not alter
        // the smallest and largest times.
        const uint64_t from = edge == 0 ? 0 : (size - std::min<uint64_t>(size, kEdgeBytes)) / packet * packet;
        const std::vector<uint8_t> block = r.Block(from, kEdgeBytes / packet * packet);
        for (size_t at = 0; at + packet <= block.size(); at += packet) {
            const uint8_t* p = &block[at + sync];
            if (p[0] != 0x47)
                return result.Fail(Say("its packet at byte %s has lost its sync", U(from + at).c_str()));
            // Goes on only with packets that carry a payload in which a new unit starts, since
            // time stamps sit at the head of a unit.
            if (!(p[1] & 0x40) || !(p[3] & 0x10))
                continue;
            size_t payload = 4;
            // An adaptation field comes before the payload, one length byte and then that many
            // bytes: a length of 7 puts the payload at 4 + 1 + 7 = 12.
            if (p[3] & 0x20)
                payload += 1 + p[4];
            // The length byte can point past the packet, so the bounds test must come before the
            // start code is read. Fourteen bytes hold a header with its first time stamp.
            if (payload + 14 > 188 || p[payload] != 0 || p[payload + 1] != 0 || p[payload + 2] != 1)
                continue;
            const int64_t pts = PesPts(p + payload, 188 - payload);
            if (pts < 0)
                continue;
            first = first < 0 ? pts : std::min(first, pts);
            last = std::max(last, pts);
        }
    }
    return result.Stamped(first, last, false);
}

// ---------------------------------------------------------------- frame streams: MP3, ADTS, AC-3

// Frames all of one size (a stream of a constant bit rate, as the AC-3
// encoders write) are counted from their size at any length: places spread
// over the stream, its first and last frame among them, must each hold a
// frame of the first one's size, rate and samples, and the frames must fill
// the stream exactly. False where they are not so.
bool CountEvenFrames(Reader& r, uint64_t from, uint64_t end, FrameParser parse, double* seconds)
{
    // The number of steps over the stream. A longer stream gets wider steps, not more reads.
    const int kPlaces = 1024;
    uint8_t p[8];
    FrameInfo first;
    // The tests for a positive rate and a nonzero size come before the divisions that need them.
    if (!r.Read(from, p, 8) || !parse(p, &first) || first.rate <= 0 || first.bytes == 0 ||
        (end - from) % first.bytes != 0)
        return false;
    const uint64_t frames = (end - from) / first.bytes;
    for (int i = 0; i <= kPlaces; ++i) {
        // Place 0 is the first frame and place 1024 the last: with 10241 frames every tenth one is
        // tested. In a short stream some frames are tested more than once.
        const uint64_t n = (frames - 1) * static_cast<uint64_t>(i) / kPlaces;
        FrameInfo frame;
        if (!r.Read(from + n * first.bytes, p, 8) || !parse(p, &frame) || frame.bytes != first.bytes ||
            frame.rate != first.rate || frame.samples != first.samples)
            return false;
    }
    *seconds = static_cast<double>(frames) * first.samples / first.rate;
    return true;
}

// Walks frames from `from` to `end`: true when they fill it exactly.
// Within the budget the whole stream is walked and its length counted.
// Past it, frames of one size are counted from their size; others are
// walked whole where `measureAll` (an output, whose length must be known),
// else only the start and a stretch that reaches the end are.
bool WalkFrames(Reader& r, uint64_t from, uint64_t end, FrameParser parse, double* seconds, std::string* why,
                bool measureAll)
{
    // Frames are small, so they are parsed from blocks of 1 MiB instead of being read one at a
    // time.
    const size_t kBlock = 1 << 20;
    std::vector<uint8_t> block;
    uint64_t blockAt = 0;
    // Returns a pointer into the cached block, loading a new one if the range is not inside it.
    // The pointer holds until the next call, which may replace the block; null means that fewer
    // than count bytes could be had.
    auto bytesAt = [&](uint64_t at, size_t count) -> const uint8_t* {
        if (at < blockAt || at + count > blockAt + block.size()) {
            blockAt = at;
            block = r.Block(at, std::max<uint64_t>(kBlock, count));
            if (block.size() < count)
                return nullptr;
        }
        return &block[static_cast<size_t>(at - blockAt)];
    };
    // Follows the frames by their sizes, adding up their samples. The rate handed back is that of
    // the last frame seen.
    auto walk = [&](uint64_t at, uint64_t stop, double* samples, int* rate) {
        while (at < stop) {
            FrameInfo frame;
            // Eight bytes are fetched for the parser, so a remainder shorter than that counts as
            // no frame.
            const uint8_t* p = stop - at >= 8 ? bytesAt(at, 8) : nullptr;
            if (p == nullptr || !parse(p, &frame)) {
                *why = Say("no frame starts at byte %s", U(at).c_str());
                return false;
            }
            if (frame.bytes > stop - at) {
                *why = Say("its last frame, at byte %s, is cut", U(at).c_str());
                return false;
            }
            *samples += frame.samples;
            *rate = frame.rate;
            // The loop ends because the parsers accept only frames of nonzero size; a new parser
            // must keep to that.
            at += frame.bytes;
        }
        return true;
    };
    double samples = 0;
    int rate = 0;
    // A refusal here is no error: the frames are just not all alike, as in 128 kbit/s MP3 at 44.1
    // kHz, where 417 and 418 bytes take turns. The full walk then decides.
    if (measureAll && end - from > kOutputWalkBudget && CountEvenFrames(r, from, end, parse, seconds))
        return true;
    if (end - from <= kOutputWalkBudget || measureAll) {
        if (!walk(from, end, &samples, &rate))
            return false;
        *seconds = rate > 0 ? samples / rate : -1;
        return true;
    }
    // A long stream: frames from its start for a block, and from the first
    // frame found near its end on to its last byte.
    double ignored = 0;
    FrameInfo frame;
    const uint8_t* p = bytesAt(from, 8);
    if (p == nullptr || !parse(p, &frame))
        return (*why = "no frame starts where its stream does", false);
    const std::vector<uint8_t> tail = r.Block(end - kEdgeBytes, kEdgeBytes);
    int tries = 0;
    // Sound data can look like a frame header by chance, so up to 64 candidates are tried. One is
    // accepted when frames follow it without a gap to the last byte; the length then stays
    // unknown.
    for (size_t at = 0; at + 8 <= tail.size() && tries < 64; ++at) {
        if (!parse(&tail[at], &frame))
            continue;
        ++tries;
        if (walk(end - kEdgeBytes + at, end, &ignored, &rate)) {
            *seconds = -1;
            return true;
        }
    }
    *why = "its last frame is cut";
    return false;
}

// The length of an ID3v2 tag at the start, 0 without one.
uint64_t Id3Length(Reader& r)
{
    // The size field uses seven bits of each byte: 00 00 02 01 means 2 × 128 + 1 = 257, and with
    // the 10-byte header 267. The flag tested at the end announces a footer of 10 more bytes.
    uint8_t h[10];
    if (!r.Read(0, h, 10) || std::memcmp(h, "ID3", 3) != 0)
        return 0;
    const uint64_t length =
        10 + (static_cast<uint64_t>(h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F));
    return length + ((h[5] & 0x10) ? 10 : 0);
}

// Leaves out a closing ID3v1 tag, then holds a Xing or Info header, if present, against the bytes
// and frames in the file. Without such a header the frames alone decide.
OutputCheckResult CheckMp3(Reader& r, uint64_t start, bool measureAll)
{
    Result result("MP3");
    const uint64_t size = r.Size();
    uint64_t end = size;
    // An ID3v1 tag takes the last 128 bytes and begins with "TAG". It is not sound, so the walk
    // must stop before it.
    uint8_t tag[3];
    if (size >= start + 128 && r.Read(size - 128, tag, 3) && std::memcmp(tag, "TAG", 3) == 0)
        end -= 128;
    // The first frame's Xing or Info header holds the frame and byte counts
    // the muxer wrote when it closed the file.
    std::vector<uint8_t> first = r.Block(start, 2048);
    FrameInfo frame;
    if (first.size() < 8 || !Mp3Frame(first.data(), &frame))
        return result.Fail("no frame starts where its sound does");
    const bool mpeg1 = ((first[1] >> 3) & 3) == 3;
    const bool mono = (first[3] >> 6) == 3;
    // The Xing header sits behind the four-byte frame header and the side information, whose size
    // depends on version and channels: at byte 36 for MPEG-1 stereo, 21 for MPEG-1 mono or MPEG-2
    // stereo, 13 for MPEG-2 mono.
    const size_t side = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (side + 16 <= first.size() &&
        (std::memcmp(&first[side], "Xing", 4) == 0 || std::memcmp(&first[side], "Info", 4) == 0)) {
        const uint32_t flags = Be32(&first[side + 4]);
        size_t at = side + 8;
        uint32_t frames = 0, bytes = 0;
        // A field is present only if its flag is set, so the byte count moves up by four when the
        // frame count is missing.
        if (flags & 1) {
            frames = Be32(&first[at]);
            at += 4;
        }
        if (flags & 2)
            bytes = Be32(&first[at]);
        if (!(flags & 1) || frames == 0)
            return result.Fail("its frame count was never written: the file was not finished");
        // The byte count covers the sound from its first frame on, that header frame included, but
        // not the tags around it.
        if ((flags & 2) && bytes != end - start)
            return result.Fail(
                Say("its header says %u bytes of sound, the file holds %s", bytes, U(end - start).c_str()));
        // The last frame must end where the file does, and the frames held
        // (the header's own frame aside) are the ones the header counts.
        double walked = -1;
        std::string why;
        // Past the budget the length rests on the header's frame count, so it is returned through
        // Whole and not marked as counted.
        if (end - start > kOutputWalkBudget)
            return result.Whole(static_cast<double>(frames) * frame.samples / frame.rate);
        if (!WalkFrames(r, start, end, &Mp3Frame, &walked, &why, measureAll))
            return result.Fail(why);
        // The walk also counted the frame that carries the header, which holds no sound.
        const double held = walked - static_cast<double>(frame.samples) / frame.rate;
        const double counted = static_cast<double>(frames) * frame.samples / frame.rate;
        // Half a frame, about 13 ms for 1152 samples at 44.1 kHz, absorbs floating-point rounding,
        // while a difference of one whole frame still fails.
        if (std::fabs(held - counted) > 0.5 * frame.samples / frame.rate)
            return result.Fail(
                Say("its header counts %u frames, the file holds %.0f", frames, held * frame.rate / frame.samples));
        return result.Counted(held);
    }
    double seconds = -1;
    std::string why;
    if (!WalkFrames(r, start, end, &Mp3Frame, &seconds, &why, measureAll))
        return result.Fail(why);
    return result.Counted(seconds);
}

// For streams without a header of their own: the frames must run from start to the last byte of
// the file.
OutputCheckResult CheckFrames(Reader& r, const char* name, uint64_t start, FrameParser parse, bool measureAll)
{
    Result result(name);
    double seconds = -1;
    std::string why;
    if (!WalkFrames(r, start, r.Size(), parse, &seconds, &why, measureAll))
        return result.Fail(why);
    return result.Counted(seconds);
}

// ---------------------------------------------------------------- Ogg

OutputCheckResult CheckOgg(Reader& r)
{
    // Learns the sound stream's serial number and rate from the pages at the start, then takes the
    // stream's last position from the pages at the end. The last page must close both the file and
    // its stream.
    Result result("Ogg");
    const uint64_t size = r.Size();
    // The streams' first pages lead the file: the sound stream's rate.
    uint32_t soundSerial = 0;
    double rate = 0;
    bool sound = false;
    uint64_t at = 0;
    for (int pages = 0; pages < 16; ++pages) {
        // Room for the largest page header, 27 fixed bytes and up to 255 segment sizes.
        uint8_t h[27 + 255];
        if (!r.Read(at, h, 27) || std::memcmp(h, "OggS", 4) != 0)
            return result.Fail(Say("no page starts at byte %s", U(at).c_str()));
        // This flag marks the first page of a stream. Those pages stand together at the start, so
        // the first page without the flag ends the search.
        if (!(h[5] & 2))
            break;
        const int segments = h[26];
        if (!r.Read(at + 27, h + 27, segments))
            return result.Fail("its first pages are cut");
        // The page's body is as long as its segment sizes add up to.
        uint64_t body = 0;
        for (int i = 0; i < segments; ++i)
            body += h[27 + i];
        const std::vector<uint8_t> packet = r.Block(at + 27 + segments, std::min<uint64_t>(body, 64));
        if (!sound && packet.size() >= 16 && std::memcmp(packet.data(), "\x01vorbis", 7) == 0) {
            sound = true;
            // The rate follows the seven-byte packet mark, a four-byte version and one byte for
            // the channels.
            rate = Le32(&packet[12]);
            soundSerial = Le32(h + 14);
        } else if (!sound && packet.size() >= 16 && std::memcmp(packet.data(), "OpusHead", 8) == 0) {
            sound = true;
            // Opus positions count at 48 kHz whatever the rate of the original sound.
            rate = 48000;
            soundSerial = Le32(h + 14);
        }
        at += 27 + segments + body;
    }
    // The last page ends the file and ends its stream.
    const uint64_t tailAt = size - std::min(size, kEdgeBytes);
    const std::vector<uint8_t> tail = r.Block(tailAt, kEdgeBytes);
    bool ended = false;
    int64_t granule = -1;
    // The tail starts at an arbitrary byte, so the search goes on byte by byte. The version byte 0
    // and a length that fits weed out chance matches.
    for (size_t i = 0; i + 27 <= tail.size(); ++i) {
        if (std::memcmp(&tail[i], "OggS", 4) != 0 || tail[i + 4] != 0)
            continue;
        const int segments = tail[i + 26];
        if (i + 27 + segments > tail.size())
            continue;
        size_t length = 27 + segments;
        for (int s = 0; s < segments; ++s)
            length += tail[i + 27 + s];
        if (length > tail.size() - i)
            continue;
        // Pages of other streams count in other units and are left out. A page on which no packet
        // ends carries a position of -1, which the maximum ignores.
        if (sound && Le32(&tail[i + 14]) == soundSerial)
            granule = std::max<int64_t>(granule, static_cast<int64_t>(Le64(&tail[i + 6])));
        // The end-of-stream flag matters only on the page that finishes at the file's last byte.
        if (i + length == tail.size())
            ended = (tail[i + 5] & 4) != 0;
    }
    if (!ended)
        return result.Fail("its last page is cut or does not end its stream");
    // A position of 480000 at 48000 per second gives 10 s. Without a known sound stream the file
    // can still be whole, with its length unknown.
    return result.Counted(sound && rate > 0 && granule >= 0 ? granule / rate : -1);
}

}  // namespace

// Asks for full measuring, so a long stream of raw frames gets a counted length instead of a look
// at its two ends.
OutputCheckResult CheckOutputFile(OutputBytes& bytes, bool bytePiece)
{
    return CheckFile(bytes, bytePiece, true);
}

// Allows a shortfall of one second or a twentieth, whichever is larger: a listed 10 s needs 9 s, a
// listed 60 s needs 57 s. An unknown length, being negative, does not pass.
bool OutputLengthCovers(double found, double listed)
{
    return found >= 0 && found >= listed - std::max(1.0, listed * 0.05);
}

// Stricter than OutputLengthCovers: the shortfall may be one picture plus one sound frame at most.
// A negative picture length counts as zero.
bool OutputCoversReading(double found, double read, double pictureSeconds)
{
    return found >= 0 && found >= read - (std::max(0.0, pictureSeconds) + kSoundFrameSeconds);
}

// Joins pieces by their time stamps, in whatever order they come: 1.0 to 5.0 and 5.0 to 11.0 give
// 10 s. Pieces without stamps are skipped, and if none has any the result is -1.
double PiecesSeconds(const OutputCheckResult* pieces, size_t count)
{
    double first = -1, last = -1;
    for (size_t i = 0; i < count; ++i) {
        if (pieces[i].firstTime < 0)
            continue;
        first = first < 0 ? pieces[i].firstTime : std::min(first, pieces[i].firstTime);
        last = std::max(last, pieces[i].lastTime);
    }
    return first >= 0 ? last - first : -1;
}

namespace outputcheck {

namespace {

// A 33-bit time stamp of 5 bytes in the PES layout.
int64_t PesTime(const uint8_t* p)
{
    // The 33 bits lie in groups of 3, 8, 7, 8 and 7 with marker bits between them, which the masks
    // and the last shift drop. The bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000, one
    // second.
    return static_cast<int64_t>(p[0] & 0x0E) << 29 | static_cast<int64_t>(p[1]) << 22 |
           static_cast<int64_t>(p[2] & 0xFE) << 14 | static_cast<int64_t>(p[3]) << 7 | p[4] >> 1;
}

}  // namespace

// Reads the time stamps and the payload's offset from a packet header in the MPEG-2 or MPEG-1
// layout. The stream id is read before length is tested, so p must have at least four bytes. False
// means a stream without stamps or a header too short; true with both at -1 means a header that
// carries none.
bool PesStamps(const uint8_t* p, size_t length, int64_t* pts, int64_t* dts, size_t* payload)
{
    *pts = *dts = -1;
    const uint8_t id = p[3];
    // These ids cover the sound and picture streams and private stream 1, which carries AC-3 among
    // others.
    if (!((id >= 0xC0 && id <= 0xEF) || id == 0xBD) || length < 9)
        return false;
    if ((p[6] & 0xC0) == 0x80) {  // MPEG-2
        // Two flag bits: 2 announces a presentation time, 3 a decoding time after it. The payload
        // follows as many header bytes as the ninth byte states, so its offset may exceed length.
        const int flags = p[7] >> 6;
        if (flags >= 2 && length >= 14)
            *pts = PesTime(p + 9);
        if (flags == 3 && length >= 19)
            *dts = PesTime(p + 14);
        *payload = 9 + static_cast<size_t>(p[8]);
        return true;
    }
    size_t i = 6;  // MPEG-1: stuffing, buffer size, then the stamps
    while (i < length && p[i] == 0xFF && i < 6 + 16)
        ++i;
    // The optional buffer size takes two bytes and is known by its top bits 01.
    if (i + 2 <= length && (p[i] & 0xC0) == 0x40)
        i += 2;
    // A high nibble of 2 announces one stamp of five bytes, a 3 two of them.
    if (i + 5 <= length && ((p[i] & 0xF0) == 0x20 || (p[i] & 0xF0) == 0x30)) {
        *pts = PesTime(p + i);
        if ((p[i] & 0xF0) == 0x30 && i + 10 <= length)
            *dts = PesTime(p + i + 5);
        i += (p[i] & 0xF0) == 0x30 ? 10 : 5;
    } else {
        ++i;  // 0x0F: no stamps
    }
    *payload = i;
    return true;
}

// Steps from pack to pack and hands each packet to visit. With openEnd the block is cut from a
// longer stream, so an item that its end cuts off counts as success and stop tells where that item
// begins. Without it the items must end exactly at the block's end.
bool WalkPacks(const std::vector<uint8_t>& block, size_t at, bool openEnd, bool* endCode, size_t* stop,
               const std::function<void(const uint8_t*, size_t)>& visit)
{
    *endCode = false;
    const size_t n = block.size();
    *stop = n;
    while (at < n) {
        // A video CD's audio packs are followed by 20 zeros.
        size_t zeros = 0;
        // Counts zeros only up to the next start code, whose own two leading zeros must not be
        // taken for padding.
        while (at + zeros < n && block[at + zeros] == 0 &&
               !(n - at - zeros >= 3 && block[at + zeros + 1] == 0 && block[at + zeros + 2] == 1))
            ++zeros;
        if (zeros > 0) {
            // Zeros that reach an open end may be cut padding or the beginning of a start code, so
            // no verdict is possible yet.
            if (openEnd && at + zeros == n)
                return (*stop = at, true);
            if (zeros != 20)
                return false;
            at += zeros;
            if (at == n)
                break;
        }
        // An MPEG-2 pack header takes 14 bytes; with fewer left in an open block the next item
        // cannot be judged.
        if (n - at < 14 && openEnd)
            return (*stop = at, true);
        if (n - at < 4 || block[at] != 0 || block[at + 1] != 0 || block[at + 2] != 1)
            return false;
        const uint8_t code = block[at + 3];
        if (code == 0xB9) {
            *endCode = true;
            // An end code is accepted only as the last four bytes of the block.
            return at + 4 == n;
        }
        size_t next;
        if (code == 0xBA) {
            if (n - at < 12)
                return false;
            // An MPEG-2 pack header is 14 bytes plus up to 7 stuffing bytes, counted in the low
            // bits of the last one. The MPEG-1 form has a fixed 12.
            if ((block[at + 4] & 0xC0) == 0x40) {
                if (n - at < 14)
                    return false;
                next = at + 14 + (block[at + 13] & 7);
            } else if ((block[at + 4] & 0xF0) == 0x20) {
                next = at + 12;
            } else {
                return false;
            }
        } else {
            if (code < 0xBB || n - at < 6)
                return false;
            const size_t length = Be16(&block[at + 4]);
            if (length > n - at - 6)
                return (*stop = at, openEnd);
            // The visitor gets the packet with its six leading bytes, as PesStamps expects it.
            visit(&block[at], 6 + length);
            next = at + 6 + length;
        }
        // Stuffing after a pack header can reach past the block even though the header itself
        // fits.
        if (next > n)
            return (*stop = at, openEnd);
        at = next;
    }
    return at == n;
}

// Works out a frame's size, rate and samples from the first three bytes of its header. It can
// match by chance inside other data, so callers confirm it by finding the next frames where the
// size says.
bool Mp3Frame(const uint8_t* p, FrameInfo* frame)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // Refuses reserved values, the free format (index 0), which states no bit rate, and the
    // invalid index 15. The table lookups below rely on this to stay in range.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static const int kRates[3] = {44100, 48000, 32000};
    // In kbit/s, by version group (MPEG-1, then MPEG-2 and 2.5), layer and header index.
    static const int kBitrates[2][3][15] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                             {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                             {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
                                            {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                             {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                             {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    const bool mpeg1 = version == 3;
    const int layerIndex = 3 - layer;  // 0: I, 1: II, 2: III
    const int bitrate = kBitrates[mpeg1 ? 0 : 1][layerIndex][bitrateIndex] * 1000;
    int rate = kRates[rateIndex];
    // MPEG-2 runs at half the MPEG-1 rates and MPEG-2.5 at a quarter: 44100 becomes 22050 or
    // 11025.
    if (version == 2)
        rate /= 2;
    else if (version == 0)
        rate /= 4;
    const int padding = (p[2] >> 1) & 1;
    frame->rate = rate;
    if (layerIndex == 0) {
        frame->samples = 384;
        frame->bytes = static_cast<size_t>((12 * bitrate / rate + padding) * 4);
    } else if (layerIndex == 1 || mpeg1) {
        frame->samples = 1152;
        // The division must round down: 128 kbit/s at 44100 Hz gives 417 bytes, or 418 with
        // padding.
        frame->bytes = static_cast<size_t>(144 * bitrate / rate + padding);
    } else {
        // Layer III of MPEG-2 and 2.5 holds half the samples, hence half the factor: 64 kbit/s at
        // 22050 Hz gives 208 bytes.
        frame->samples = 576;
        frame->bytes = static_cast<size_t>(72 * bitrate / rate + padding);
    }
    return frame->bytes >= 4;
}

bool AdtsFrame(const uint8_t* p, FrameInfo* frame)
{
    // Needs twelve sync bits and a layer field of 0; the version bit and the checksum bit may have
    // either value. Mp3Frame refuses layer 0, so no header satisfies both parsers.
    if (p[0] != 0xFF || (p[1] & 0xF6) != 0xF0)
        return false;
    static const int kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
    const int rateIndex = (p[2] >> 2) & 0xF;
    if (rateIndex > 12)
        return false;
    frame->rate = kRates[rateIndex];
    // A 13-bit length spread over three bytes, header included: with the low bits of p[3] at 0, 2E
    // 60 gives 368 + 3 = 371.
    frame->bytes = static_cast<size_t>((p[3] & 3) << 11 | p[4] << 3 | p[5] >> 5);
    // The field holds the number of blocks less one, each block being 1024 samples.
    frame->samples = 1024 * ((p[6] & 3) + 1);
    return frame->bytes >= 7;
}

bool Ac3Frame(const uint8_t* p, FrameInfo* frame)
{
    if (p[0] != 0x0B || p[1] != 0x77)
        return false;
    // The version field lies at the same place in both formats and decides which layout the bytes
    // before it have.
    const int bsid = p[5] >> 3;
    if (bsid > 10) {  // E-AC-3
        static const int kBlocks[4] = {1, 2, 3, 6};
        const int fscod = p[4] >> 6;
        // The 11-bit field counts 16-bit words less one: 0x2FF means 768 words, 1536 bytes.
        frame->bytes = static_cast<size_t>((((p[2] & 7) << 8) | p[3]) + 1) * 2;
        // A rate code of 3 means a halved rate. The next two bits then choose that rate instead of
        // the number of blocks, which is fixed at six.
        frame->samples = 256 * (fscod == 3 ? 6 : kBlocks[(p[4] >> 4) & 3]);
        static const int kRates[4] = {48000, 44100, 32000, 0};
        frame->rate = fscod == 3 ? (kRates[(p[4] >> 4) & 3] / 2) : kRates[fscod];
        // The reserved combination yields a rate of 0 and is refused, which keeps later divisions
        // by the rate valid.
        return frame->rate > 0;
    }
    // Frame sizes in 16-bit words. Two neighbouring size codes share a row; the columns are for
    // 48, 44.1 and 32 kHz.
    static const int kWords[19][3] = {{64, 69, 96},       {80, 87, 120},      {96, 104, 144},    {112, 121, 168},
                                      {128, 139, 192},    {160, 174, 240},    {192, 208, 288},   {224, 243, 336},
                                      {256, 278, 384},    {320, 348, 480},    {384, 417, 576},   {448, 487, 672},
                                      {512, 557, 768},    {640, 696, 960},    {768, 835, 1152},  {896, 975, 1344},
                                      {1024, 1114, 1536}, {1152, 1253, 1728}, {1280, 1393, 1920}};
    static const int kRates[3] = {48000, 44100, 32000};
    const int fscod = p[4] >> 6;
    const int code = p[4] & 0x3F;
    // Keeps both lookups in range: 19 rows of two codes each allow 0 to 37.
    if (fscod == 3 || code >= 38)
        return false;
    frame->rate = kRates[fscod];
    frame->samples = 1536;
    // At 44.1 kHz an odd code means one word more: code 28 gives 835 words or 1670 bytes, code 29
    // gives 836 or 1672.
    frame->bytes = static_cast<size_t>(kWords[code / 2][fscod] + (fscod == 1 ? (code & 1) : 0)) * 2;
    return true;
}

// Recognises the format and passes the file on to its check. Formats with distinct signatures are
// tried first and raw sound frames last, since a short frame sync matches by chance more easily.
// An unrecognised file gets a reason but no format name from here.
OutputCheckResult CheckFile(OutputBytes& bytes, bool bytePiece, bool measureAll)
{
    Reader r(bytes);
    // Large enough to reach byte 196, where the second sync of a stream of 192-byte packets lies.
    // In a shorter file the rest stays zero.
    uint8_t h[200] = {};
    const size_t got = static_cast<size_t>(std::min<uint64_t>(sizeof h, r.Size()));
    OutputCheckResult unknown;
    if (got < 12 || !r.Read(0, h, got)) {
        unknown.why = Say("it holds %s bytes", U(r.Size()).c_str());
        return unknown;
    }
    // A piece cut by bytes is accepted only as a program stream, which can be read from any pack
    // start.
    if (bytePiece) {
        if (Be32(h) == 0x000001BA)
            return CheckProgramStream(r, true);
        unknown.why = "the piece does not start with a pack";
        return unknown;
    }
    // The box type follows its 32-bit size, and any of several boxes may lead the file.
    if (Tag(h + 4, "ftyp") || Tag(h + 4, "moov") || Tag(h + 4, "mdat") || Tag(h + 4, "free") || Tag(h + 4, "wide") ||
        Tag(h + 4, "skip"))
        return CheckIsoMedia(r);
    if (Tag(h, "RIFF") && Tag(h + 8, "AVI "))
        return CheckRiff(r, true);
    if (Tag(h, "RIFF") && Tag(h + 8, "WAVE"))
        return CheckRiff(r, false);
    if (Be32(h) == 0x1A45DFA3)
        return CheckMatroska(r);
    if (std::memcmp(h, kAsfHeader, 16) == 0)
        return CheckAsf(r);
    if (std::memcmp(h, "FLV", 3) == 0)
        return CheckFlv(r);
    if (Be32(h) == 0x000001BA)
        return CheckProgramStream(r, false);
    // One byte proves little, so the sync of the second packet is required as well if the file is
    // long enough to have it.
    if (h[0] == 0x47 && (got < 189 || h[188] == 0x47))
        return CheckTransportStream(r, 188);
    if (got >= 197 && h[4] == 0x47 && h[196] == 0x47)
        return CheckTransportStream(r, 192);
    if (Tag(h, "OggS"))
        return CheckOgg(r);
    // Without a tag this is 0 and the frames are looked for at the very start; a tag that claims
    // to pass the end of the file makes the read below fail.
    const uint64_t start = Id3Length(r);
    uint8_t f[8];
    FrameInfo frame;
    if (r.Read(start, f, 8)) {
        if (AdtsFrame(f, &frame))
            return CheckFrames(r, "AAC", start, &AdtsFrame, measureAll);
        if (Mp3Frame(f, &frame))
            return CheckMp3(r, start, measureAll);
        if (Ac3Frame(f, &frame))
            return CheckFrames(r, "AC-3", start, &Ac3Frame, measureAll);
    }
    unknown.why = "it is in no format the program writes";
    return unknown;
}

}  // namespace outputcheck
