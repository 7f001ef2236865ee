/*
 * Tells whether a media file holds picture and sound, judging from its bytes alone.
 * ReadOutputStreams matches the first bytes against container signatures and hands a bounded
 * Reader to the matching format's function, which walks headers, or packets near both ends of the
 * file. What is seen gathers in a Found, whose flags are only ever raised, and Found::As turns it
 * into the answer. Where a structure cannot be walked, the functions return a default
 * OutputStreams, so a failed reading is kept apart from a stream found to be lacking.
 */
#include "core/OutputStreams.h"

#include <vector>

#include "core/OutputCheckParts.h"

using namespace outputcheck;

namespace {

// What a header declares or a count shows of each kind.
struct Found {
    bool picture = false, sound = false;
    // With `told` false both fields keep their defaults. Pass true only when the reading went far
    // enough for an unseen kind to count as Lacks.
    OutputStreams As(bool told) const
    {
        OutputStreams streams;
        if (told) {
            streams.picture = picture ? StreamPresence::Holds : StreamPresence::Lacks;
            streams.sound = sound ? StreamPresence::Holds : StreamPresence::Lacks;
        }
        return streams;
    }
};

// ---------------------------------------------------------------- MP4/MOV/3GP

OutputStreams IsoMediaStreams(Reader& r)
{
    const uint32_t kStsz = 0x7374737a, kStz2 = 0x73747a32, kMvex = 0x6d766578;
    std::vector<uint8_t> box;
    size_t header = 0;
    if (!ReadMovieBox(r, &box, &header))
        return OutputStreams();
    struct Track {
        uint32_t handler = 0;
        uint64_t samples = 0;
    };
    std::vector<Track> tracks;
    bool fragmented = false;
    // Both size tables put their sample count 8 bytes into the body, after the version and flags
    // and one more 4-byte field, hence the 12-byte minimum. `tracks.back()` is the track whose
    // boxes are being walked.
    auto visitStbl = [&](uint32_t type, size_t b, size_t e) {
        if ((type == kStsz || type == kStz2) && e - b >= 12)
            tracks.back().samples = Be32(&box[b + 8]);
        return true;
    };
    // The handler type also lies 8 bytes into its box. Only a handler directly under the media box
    // is taken: QuickTime files carry another inside the media information box, which the walk
    // below passes over.
    auto visitMdia = [&](uint32_t type, size_t b, size_t e) {
        if (type == kHdlr && e - b >= 12)
            tracks.back().handler = Be32(&box[b + 8]);
        else if (type == kMinf)
            return ForEachBox(box, b, e, [&](uint32_t t, size_t tb, size_t te) {
                return t != kStbl || ForEachBox(box, tb, te, visitStbl);
            });
        return true;
    };
    // The walk starts past the movie box's own header. A visitor's false passes up through each
    // nested ForEachBox, so one malformed box on the path to the sample tables makes the whole
    // reading fail.
    const bool parsed = ForEachBox(box, header, box.size(), [&](uint32_t type, size_t b, size_t e) {
        fragmented = fragmented || type == kMvex;
        if (type != kTrak)
            return true;
        // Added before the track's children are visited, since the visitors write to
        // `tracks.back()`.
        tracks.emplace_back();
        return ForEachBox(box, b, e, [&](uint32_t t, size_t tb, size_t te) {
            return t != kMdia || ForEachBox(box, tb, te, visitMdia);
        });
    });
    if (!parsed)
        return OutputStreams();
    // A fragmented file's samples lie in its fragments, not its tables.
    Found found;
    for (const Track& track : tracks) {
        // A track that is declared but has no samples does not count as held, unless the file is
        // fragmented.
        const bool any = track.samples > 0 || fragmented;
        found.picture = found.picture || (track.handler == kVide && any);
        found.sound = found.sound || (track.handler == kSoun && any);
    }
    return found.As(true);
}

// ---------------------------------------------------------------- AVI

OutputStreams AviStreams(Reader& r)
{
    // The header list, first in the first RIFF chunk: each stream's header
    // states its type and its length in frames, written as the file closed.
    uint8_t h[12];
    // The 12-byte RIFF header comes first, then the list's id, size and type. The size counts the
    // 4 type bytes, so the chunks start at 24 and take 4 bytes less.
    if (!r.Read(12, h, 12) || !Tag(h, "LIST") || !Tag(h + 8, "hdrl") || Le32(h + 4) < 4 || Le32(h + 4) > (1u << 20))
        return OutputStreams();
    const std::vector<uint8_t> list = r.Block(24, Le32(h + 4) - 4);
    Found found;
    const bool walked = ForEachRiffChunk(list, [&found](const uint8_t* c, size_t n) {
        // The stream's length is the 4 bytes at 32 in the header's body, so a body under 36 bytes
        // cannot hold it. A stream of length 0 is not counted.
        if (!Tag(c, "strh") || n < 36)
            return;
        const bool frames = Le32(c + 8 + 32) > 0;
        found.picture = found.picture || (Tag(c + 8, "vids") && frames);
        found.sound = found.sound || (Tag(c + 8, "auds") && frames);
    });
    if (!walked)
        return OutputStreams();
    return found.As(true);
}

// ---------------------------------------------------------------- Matroska/WebM

OutputStreams MatroskaStreams(Reader& r)
{
    // Element IDs are written with their length bits, as EbmlNumber returns them when `id` is
    // true.
    const uint64_t kSegment = 0x18538067, kTracks = 0x1654AE6B, kTrackEntry = 0xAE, kTrackType = 0x83;
    // The segment's elements up to its tracks, each passed by its size.
    uint64_t at = 0, end = r.Size();
    for (int elements = 0; at < end && elements < 100000; ++elements) {
        // Room for the longest ID (4 bytes) and the longest size (8 bytes).
        uint8_t h[12] = {};
        const size_t room = static_cast<size_t>(std::min<uint64_t>(12, end - at));
        uint64_t id = 0, length = 0;
        bool unknown = false;
        const int a = r.Read(at, h, room) ? EbmlNumber(h, room, true, &id, nullptr) : 0;
        const int b = a > 0 ? EbmlNumber(h + a, room - a, false, &length, &unknown) : 0;
        // An element of unknown size cannot be stepped over, and one that claims to pass the end
        // of its parent cannot be trusted for the next position; either ends the reading without
        // an answer.
        if (b == 0 || unknown || length > end - at - a - b)
            return OutputStreams();
        const uint64_t body = at + a + b;
        // The segment is entered rather than skipped, and `end` shrinks to its own end, so the
        // elements inside are bounded by it.
        if (id == kSegment) {
            at = body;
            end = body + length;
            continue;
        }
        if (id != kTracks) {
            at = body + length;
            continue;
        }
        if (length > (1u << 20))
            return OutputStreams();
        const std::vector<uint8_t> tracks = r.Block(body, length);
        Found found;
        // Each track entry's type: 1 a picture, 2 a sound.
        for (size_t i = 0; i < tracks.size();) {
            uint64_t eid = 0, elength = 0;
            const int ea = EbmlNumber(&tracks[i], tracks.size() - i, true, &eid, nullptr);
            const int eb = ea > 0 ? EbmlNumber(&tracks[i + ea], tracks.size() - i - ea, false, &elength, nullptr) : 0;
            if (eb == 0 || elength > tracks.size() - i - ea - eb)
                return OutputStreams();
            const size_t entry = i + ea + eb;
            // Other elements among the tracks fail the ID test at once and are stepped over whole
            // by the outer loop.
            for (size_t j = entry; eid == kTrackEntry && j < entry + elength;) {
                uint64_t tid = 0, tlength = 0;
                const int ta = EbmlNumber(&tracks[j], entry + elength - j, true, &tid, nullptr);
                const int tb =
                    ta > 0 ? EbmlNumber(&tracks[j + ta], entry + elength - j - ta, false, &tlength, nullptr) : 0;
                if (tb == 0 || tlength > entry + elength - j - ta - tb)
                    return OutputStreams();
                // For example, the bytes 83 81 01 read as ID 0x83, size 1 and value 1, a picture;
                // `j` then moves on by 1 + 1 + 1 = 3.
                if (tid == kTrackType && tlength == 1) {
                    found.picture = found.picture || tracks[j + ta + tb] == 1;
                    found.sound = found.sound || tracks[j + ta + tb] == 2;
                }
                j += ta + tb + static_cast<size_t>(tlength);
            }
            i = entry + static_cast<size_t>(elength);
        }
        return found.As(true);
    }
    return OutputStreams();
}

// ---------------------------------------------------------------- ASF/WMV/WMA

OutputStreams AsfStreams(Reader& r)
{
    // These identifiers are held in the order their bytes have in the file, so memcmp needs no
    // conversion.
    const uint8_t kStreamProperties[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                           0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    const uint8_t kAudioMedia[16] = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                                     0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
    const uint8_t kVideoMedia[16] = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                                     0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
    uint8_t h[30];
    if (!r.Read(0, h, 30))
        return OutputStreams();
    const uint64_t headerSize = Le64(h + 16);
    if (headerSize < 30 || headerSize > r.Size() || headerSize > (16u << 20))
        return OutputStreams();
    const std::vector<uint8_t> header = r.Block(0, headerSize);
    Found found;
    // The header object's fixed part takes 30 bytes: a 16-byte identifier, an 8-byte size, a
    // 4-byte count and 2 more bytes. Its child objects follow.
    for (size_t at = 30; at + 24 <= header.size();) {
        // An object's size includes its own 24-byte head. Refusing less than that also keeps a
        // size of 0 from looping forever.
        const uint64_t n = Le64(&header[at + 16]);
        if (n < 24 || n > header.size() - at)
            return OutputStreams();
        // The stream's type is the 16 bytes right after the object's head, so 24 + 16 = 40 bytes
        // are needed.
        if (std::memcmp(&header[at], kStreamProperties, 16) == 0 && n >= 40) {
            found.picture = found.picture || std::memcmp(&header[at + 24], kVideoMedia, 16) == 0;
            found.sound = found.sound || std::memcmp(&header[at + 24], kAudioMedia, 16) == 0;
        }
        at += static_cast<size_t>(n);
    }
    return found.As(true);
}

// ---------------------------------------------------------------- MPEG program and transport streams

// A PES stream id's kind: MPEG video; MPEG audio, or private stream 1 (AC-3
// and LPCM, on a DVD).
void NoteStreamId(uint8_t id, Found* found)
{
    // Ids such as padding (0xBE) raise neither flag, so callers may pass any id here.
    found->picture = found->picture || (id >= 0xE0 && id <= 0xEF);
    found->sound = found->sound || (id >= 0xC0 && id <= 0xDF) || id == 0xBD;
}

OutputStreams ProgramStreamStreams(Reader& r)
{
    // The packets of the packs at its start and its end. (A DVD's system
    // header lists the streams a DVD may hold, not those it holds.)
    const uint64_t size = r.Size();
    Found found;
    // In a file shorter than two blocks the stretches overlap; packets seen twice do no harm, as
    // the flags are only raised.
    for (int edge = 0; edge < 2; ++edge) {
        const uint64_t from = edge == 0 ? 0 : size - std::min(size, kEdgeBytes);
        const std::vector<uint8_t> block = r.Block(from, kEdgeBytes);
        bool packs = false;
        for (size_t at = 0; at + 6 <= block.size();) {
            // Until a pack header is found, other start codes are ignored, because the block at
            // the file's end may begin in the middle of a packet.
            if (block[at] != 0 || block[at + 1] != 0 || block[at + 2] != 1 || (!packs && block[at + 3] != 0xBA)) {
                ++at;  // the way to the first pack, or a video CD's zeros after its sound packs
                continue;
            }
            const uint8_t code = block[at + 3];
            if (code == 0xBA) {
                if (at + 14 > block.size())
                    break;
                packs = true;
                // The top bits 01 mark an MPEG-2 pack header: 14 bytes plus the stuffing counted
                // in the low 3 bits of its last byte. MPEG-1's takes 12. A fifth byte of 0x44
                // gives 0x40, so MPEG-2; 0x21 gives 0, so MPEG-1.
                at += (block[at + 4] & 0xC0) == 0x40 ? 14 + (block[at + 13] & 7) : 12;
                continue;
            }
            if (code < 0xBB)
                break;
            NoteStreamId(code, &found);
            // The length field counts what follows the 6 bytes read so far. A packet that runs
            // past the block ends the loop.
            at += 6 + Be16(&block[at + 4]);
        }
    }
    return found.As(found.picture || found.sound);
}

OutputStreams TransportStreamStreams(Reader& r, size_t packet)
{
    const uint64_t size = r.Size();
    // 0 for plain packets, 4 for 192-byte ones, which carry 4 bytes before the sync byte.
    const size_t sync = packet - 188;
    Found found;
    bool any = false;
    for (int edge = 0; edge < 2; ++edge) {
        // Rounded down to a whole packet counted from the file's start, or the sync bytes would
        // not line up. With 1,000,000 bytes and 188-byte packets, 737,856 becomes 3924 * 188 =
        // 737,712.
        const uint64_t from = edge == 0 ? 0 : (size - std::min<uint64_t>(size, kEdgeBytes)) / packet * packet;
        const std::vector<uint8_t> block = r.Block(from, kEdgeBytes / packet * packet);
        for (size_t at = 0; at + packet <= block.size(); at += packet) {
            const uint8_t* p = &block[at + sync];
            // Only packets that have a payload and start a new unit in it can show a PES header.
            if (p[0] != 0x47 || !(p[1] & 0x40) || !(p[3] & 0x10))
                continue;
            // An adaptation field sits before the payload: its length byte plus that many bytes. A
            // length of 7 puts the payload at 4 + 1 + 7 = 12.
            size_t payload = 4;
            if (p[3] & 0x20)
                payload += 1 + p[4];
            if (payload + 4 > 188 || p[payload] != 0 || p[payload + 1] != 0 || p[payload + 2] != 1)
                continue;
            any = true;
            NoteStreamId(p[payload + 3], &found);
        }
    }
    return found.As(any);
}

// ---------------------------------------------------------------- Ogg

OutputStreams OggStreams(Reader& r)
{
    // Each stream's first page leads the file, its first packet naming its codec.
    Found found;
    bool any = false;
    uint64_t at = 0;
    for (int pages = 0; pages < 16; ++pages) {
        uint8_t h[27 + 255];
        // Flag 2 marks the first page of a stream. These pages all precede the others, so the
        // first page without it ends the search.
        if (!r.Read(at, h, 27) || std::memcmp(h, "OggS", 4) != 0 || !(h[5] & 2))
            break;
        const int segments = h[26];
        if (!r.Read(at + 27, h + 27, segments))
            break;
        uint64_t body = 0;
        for (int i = 0; i < segments; ++i)
            body += h[27 + i];
        // 16 bytes are enough for the longest signature compared below, which has 8.
        const std::vector<uint8_t> packet = r.Block(at + 27 + segments, std::min<uint64_t>(body, 16));
        auto starts = [&packet](const char* text, size_t length) {
            return packet.size() >= length && std::memcmp(packet.data(), text, length) == 0;
        };
        any = true;
        found.picture = found.picture || starts("\x80theora", 7);
        // The FLAC text is split in two because F is a hex digit and would otherwise be read as
        // part of the \x7f escape.
        found.sound = found.sound || starts("\x01vorbis", 7) || starts("OpusHead", 8) || starts("Speex   ", 8) ||
                      starts(
                          "\x7f"
                          "FLAC",
                          5);
        // A page is its 27-byte head, its segment table and the sum of that table: one segment of
        // 30 bytes puts the next page 27 + 1 + 30 = 58 bytes on.
        at += 27 + segments + body;
    }
    return found.As(any);
}

}  // namespace

OutputStreams ReadOutputStreams(OutputBytes& bytes)
{
    Reader r(bytes);
    uint8_t h[200] = {};
    const size_t got = static_cast<size_t>(std::min<uint64_t>(sizeof h, r.Size()));
    // The signature tests reach byte 11, so a shorter file gets no answer.
    if (got < 12 || !r.Read(0, h, got))
        return OutputStreams();
    // The first 4 bytes are the box's size, so its type is at 4. Several types are accepted
    // because not every such file opens with `ftyp`.
    if (Tag(h + 4, "ftyp") || Tag(h + 4, "moov") || Tag(h + 4, "mdat") || Tag(h + 4, "free") || Tag(h + 4, "wide") ||
        Tag(h + 4, "skip"))
        return IsoMediaStreams(r);
    if (Tag(h, "RIFF") && Tag(h + 8, "AVI "))
        return AviStreams(r);
    if (Be32(h) == 0x1A45DFA3)
        return MatroskaStreams(r);
    if (Be32(h) == 0x3026B275)
        return AsfStreams(r);
    if (std::memcmp(h, "FLV", 3) == 0) {
        // The header's flags: 4 sound, 1 picture, as the muxer declared them.
        Found found;
        found.picture = (h[4] & 1) != 0;
        found.sound = (h[4] & 4) != 0;
        return found.As(true);
    }
    if (Be32(h) == 0x000001BA)
        return ProgramStreamStreams(r);
    // One 0x47 could be chance, so the next packet's sync byte must agree where enough bytes were
    // read to see it.
    if (h[0] == 0x47 && (got < 189 || h[188] == 0x47))
        return TransportStreamStreams(r, 188);
    // With 4 bytes before each packet, the sync bytes fall at 4 and 4 + 192 = 196.
    if (got >= 197 && h[4] == 0x47 && h[196] == 0x47)
        return TransportStreamStreams(r, 192);
    if (Tag(h, "OggS"))
        return OggStreams(r);
    // A wave file and the frame streams (MP3, ADTS, AC-3) are sound alone.
    Found found;
    // Whatever matched no signature above ends here, so the test for a newly supported container
    // has to come before this point.
    found.sound = true;
    return found.As(true);
}
