/*
 * Builds small MPEG program streams in memory for tests. The free functions return pieces of video
 * and audio, which callers join and hand to StreamBuilder; it wraps them into sectors of 2048
 * bytes and appends these to m_data. Nav and Packet each take one pack header, which moves the
 * clock nScr on by nScrStep, so sectors carry clock values in the order of the calls. Raw appends
 * bytes as they are and leaves the clock alone. ReadScr and ReadPts undo the bit packing of the
 * clock and the time stamps.
 */
#include "dvd/author/tests/SyntheticStream.h"

#include <stdexcept>

namespace synth {

namespace {

// Spreads 33 bits over five bytes as 3, 8, 7, 8 and 7 bits, with a marker bit at the end of the
// first, third and fifth. With prefix 2, 36000 becomes 21 00 03 19 41 in hex.
void PutPts(Bytes& b, int64_t pts, uint8_t prefix)
{
    const uint64_t v = static_cast<uint64_t>(pts);
    b.push_back(static_cast<uint8_t>((prefix << 4) | ((v >> 29) & 0x0E) | 1));
    b.push_back(static_cast<uint8_t>(v >> 22));
    b.push_back(static_cast<uint8_t>(((v >> 14) & 0xFE) | 1));
    b.push_back(static_cast<uint8_t>(v >> 7));
    b.push_back(static_cast<uint8_t>(((v << 1) & 0xFE) | 1));
}

}  // namespace

// Width and height take 12 bits each and share the middle byte: 720 by 576 gives 2D 02 40 in hex.
// Neither may exceed 4095.
Bytes SequenceHeader(int w, int h, int aspect, int rate)
{
    return {0,
            0,
            1,
            0xB3,
            static_cast<uint8_t>(w >> 4),
            static_cast<uint8_t>(((w & 15) << 4) | (h >> 8)),
            static_cast<uint8_t>(h),
            static_cast<uint8_t>((aspect << 4) | rate),
            0x12,
            0x34,
            0x20,
            0x00};
}

Bytes SequenceExtension()
{
    return {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00};
}

// format fills three bits; the bit below stays 0, which says that no colour description follows.
Bytes DisplayExtension(int format)
{
    return {0, 0, 1, 0xB5, static_cast<uint8_t>(0x20 | (format << 1)), 0x00, 0x00, 0x00};
}

Bytes Gop()
{
    return {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x00};
}

Bytes Picture(int tref, int type)
{
    return {0,    0,   1, 0x00, static_cast<uint8_t>(tref >> 2), static_cast<uint8_t>(((tref & 3) << 6) | (type << 3)),
            0xFF, 0xF8};
}

// structure is 1 for a top field, 2 for a bottom field and 3 for a frame. rff sets the
// repeat-first-field bit.
Bytes PictureCodingExtension(int structure, bool rff)
{
    return {
        0,   0, 1, 0xB5, 0x8F, 0xFF, static_cast<uint8_t>(0xF0 | structure), static_cast<uint8_t>(0x80 | (rff ? 2 : 0)),
        0x80};
}

Bytes SequenceEnd()
{
    return {0, 0, 1, 0xB7};
}

// n is the full size with the start code, and at least 4. The filler has no zero bytes, so it
// cannot form a start code by chance.
Bytes Slice(size_t n)
{
    Bytes b = {0, 0, 1, 0x01};
    b.resize(n < 4 ? 4 : n, 0x55);
    return b;
}

Bytes Join(const std::vector<Bytes>& parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// At 48 kHz a Layer II frame is 144 * bitrate / 48000 bytes, or 3 per kbit/s: index 10 is 192
// kbit/s and 576 bytes. Indices 0 and 15 yield an empty result, as the resize cuts off the header
// too.
Bytes Mp2Frame(int rateIndex)
{
    static const int kbps[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
    Bytes b = {0xFF, 0xFD, static_cast<uint8_t>((rateIndex << 4) | (1 << 2)), 0x44};
    b.resize(static_cast<size_t>(3 * kbps[rateIndex]), 0x11);
    return b;
}

// count is the number of bits in after, at most 13. Ac3Header(7, 1, 5) makes 111 00001, which
// moves to the top of the 16 bits and ends the header with E1 00.
Bytes Ac3Header(int acmod, int after, int count)
{
    // bits of byte 6 onwards: acmod(3) then the given bits, MSB first.
    uint32_t bits = (static_cast<uint32_t>(acmod) << count) | static_cast<uint32_t>(after);
    const int total = 3 + count;
    bits <<= (16 - total);
    return {0x0B,
            0x77,
            0x00,
            0x00,
            0x1C,
            static_cast<uint8_t>(8 << 3),
            static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits)};
}

// Call once per sector, since each call advances the clock. The 14 bytes hold the 33-bit clock
// between marker bits; 1200 is written as 44 00 04 25 84.
Bytes StreamBuilder::PackHeader()
{
    const uint64_t scr = nScr;
    nScr += nScrStep;
    Bytes b = {0, 0, 1, 0xBA};
    b.push_back(static_cast<uint8_t>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 3)));
    b.push_back(static_cast<uint8_t>(scr >> 20));
    b.push_back(static_cast<uint8_t>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 3)));
    b.push_back(static_cast<uint8_t>(scr >> 5));
    b.push_back(static_cast<uint8_t>(((scr << 3) & 0xF8) | 0x04));
    b.push_back(0x01);
    b.push_back(0x01);
    b.push_back(0x89);
    b.push_back(0xC3);
    b.push_back(0xF8);
    return b;
}

// The PCI packet starts at byte 38 and its length of 980 ends it at 1024, where the DSI packet
// starts and runs to 2048. The resizes must agree with those lengths.
void StreamBuilder::Nav()
{
    Bytes s = PackHeader();
    const Bytes sys = {0,    0,    1,    0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0x7F,
                       0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
    s.insert(s.end(), sys.begin(), sys.end());
    const Bytes pci = {0, 0, 1, 0xBF, 0x03, 0xD4, 0x00};
    s.insert(s.end(), pci.begin(), pci.end());
    s.resize(1024, 0);
    const Bytes dsi = {0, 0, 1, 0xBF, 0x03, 0xFA, 0x01};
    s.insert(s.end(), dsi.begin(), dsi.end());
    s.resize(2048, 0);
    m_data.insert(m_data.end(), s.begin(), s.end());
}

// Writes one sector with a single PES packet; a negative pts means no time stamp. before goes
// between the PES header and the payload and counts towards the room, which is 2020 bytes with a
// time stamp and 2025 without.
void StreamBuilder::Packet(uint8_t id, const Bytes& before, const Bytes& payload, int64_t pts)
{
    Bytes s = PackHeader();
    Bytes header;
    header.push_back(0x81);
    header.push_back(pts >= 0 ? 0x80 : 0x00);
    Bytes fields;
    if (pts >= 0)
        PutPts(fields, pts, 2);
    const size_t body = before.size() + payload.size();
    size_t used = 14 + 6 + 3 + fields.size() + body;
    if (used > 2048)
        throw std::runtime_error("packet does not fit a sector");
    size_t rest = 2048 - used;
    // A padding packet needs 6 bytes for its own header, so a smaller gap is filled here. With a
    // body of 2017 and a time stamp, 3 bytes are left and the header fields grow from 5 to 8.
    if (rest > 0 && rest < 6) {
        fields.insert(fields.end(), rest, 0xFF);  // stuffing in the PES header
        rest = 0;
    }
    // Pushed only now because the count includes the stuffing.
    header.push_back(static_cast<uint8_t>(fields.size()));
    const size_t length = 3 + fields.size() + body;
    s.insert(s.end(), {0, 0, 1, id, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    s.insert(s.end(), header.begin(), header.end());
    s.insert(s.end(), fields.begin(), fields.end());
    s.insert(s.end(), before.begin(), before.end());
    s.insert(s.end(), payload.begin(), payload.end());
    if (rest) {
        const size_t pad = rest - 6;
        s.insert(s.end(), {0, 0, 1, 0xBE, static_cast<uint8_t>(pad >> 8), static_cast<uint8_t>(pad)});
        s.resize(2048, 0xFF);
    }
    m_data.insert(m_data.end(), s.begin(), s.end());
}

void StreamBuilder::Video(const Bytes& es, int64_t pts)
{
    Packet(0xE0, {}, es, pts);
}

void StreamBuilder::Private(uint8_t sub, const Bytes& header, const Bytes& payload, int64_t pts)
{
    Bytes before = {sub};
    before.insert(before.end(), header.begin(), header.end());
    Packet(0xBD, before, payload, pts);
}

// stream must stay below 32, or the id runs into the video range at 0xE0.
void StreamBuilder::MpegAudio(int stream, const Bytes& payload, int64_t pts)
{
    Packet(static_cast<uint8_t>(0xC0 + stream), {}, payload, pts);
}

// The size is not checked; pass whole sectors to keep later ones aligned.
void StreamBuilder::Raw(const Bytes& sector)
{
    m_data.insert(m_data.end(), sector.begin(), sector.end());
}

// p points at the start code of the pack, so the clock begins at p[4]. The clock extension is
// ignored.
uint64_t ReadScr(const uint8_t* p)
{
    return (static_cast<uint64_t>((p[4] >> 3) & 7) << 30) | (static_cast<uint64_t>(p[4] & 3) << 28) |
           (static_cast<uint64_t>(p[5]) << 20) | (static_cast<uint64_t>((p[6] >> 3) & 0x1F) << 15) |
           (static_cast<uint64_t>(p[6] & 3) << 13) | (static_cast<uint64_t>(p[7]) << 5) |
           (static_cast<uint64_t>(p[8]) >> 3);
}

// p points at the first of the five time stamp bytes, not at the packet.
int64_t ReadPts(const uint8_t* p)
{
    return static_cast<int64_t>((static_cast<uint64_t>((p[0] >> 1) & 7) << 30) | (static_cast<uint64_t>(p[1]) << 22) |
                                (static_cast<uint64_t>(p[2] >> 1) << 15) | (static_cast<uint64_t>(p[3]) << 7) |
                                (static_cast<uint64_t>(p[4]) >> 1));
}

}  // namespace synth
