/*
 * Turns DVD program streams into the VOBU, picture and packet records that the tables are built
 * from. FileSectorSource delivers whole 2,048-byte sectors. VobScanner needs BeginSource, then
 * ProcessSector for each sector in stream order, then EndSource, which works out the times once
 * all packets are known. A navigation pack closes one VOBU and opens the next, and the packets
 * between feed the newest one. Sectors are edited in place: time stamps are moved so that the
 * first navigation pack stands at zero, and aspect codes are made to match the set. Coding,
 * picture size and the first video source outlive a single source, so sources that do not fit
 * together are refused.
 */
#include "dvd/author/VobScanner.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dvd/author/DvdLayout.h"
#include "dvd/author/DvdTables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace author {

namespace {

// MPEG clocks count 33 bits of 90 kHz ticks. Masking after a subtraction keeps the result inside
// that range when it wraps.
constexpr uint64_t kMask33 = (1ull << 33) - 1;
// MPEG-1 Layer II bit rates in kbit/s by index (0 and 15 are no valid frame).
const uint16_t kMpegAudioKbps[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};

// p is the start of the pack. The marker bits between the pieces are skipped and the 27 MHz
// extension after the base is left out, so the result is in 90 kHz ticks.
uint64_t ReadScr33(const uint8_t* p)
{
    return (static_cast<uint64_t>((p[4] >> 3) & 7) << 30) | (static_cast<uint64_t>(p[4] & 3) << 28) |
           (static_cast<uint64_t>(p[5]) << 20) | (static_cast<uint64_t>((p[6] >> 3) & 0x1F) << 15) |
           (static_cast<uint64_t>(p[6] & 3) << 13) | (static_cast<uint64_t>(p[7]) << 5) |
           (static_cast<uint64_t>(p[8]) >> 3);
}

// Inverse of ReadScr33. The 0x44 and 0x04 put back the MPEG-2 prefix and the marker bits, and the
// low three bits of byte 8 are kept because they hold a marker and the top of the 27 MHz
// extension. For 90000, bytes 4 to 7 become 44 00 16 FC.
void WriteScr33(uint8_t* p, uint64_t scr)
{
    p[4] = static_cast<uint8_t>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 3));
    p[5] = static_cast<uint8_t>(scr >> 20);
    p[6] = static_cast<uint8_t>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 3));
    p[7] = static_cast<uint8_t>(scr >> 5);
    p[8] = static_cast<uint8_t>(((scr << 3) & 0xF8) | (p[8] & 7));
}

// p is the first byte of the stamp itself, not of the packet, so the same code serves PTS and DTS.
uint64_t ReadPts33(const uint8_t* p)
{
    return (static_cast<uint64_t>((p[0] >> 1) & 7) << 30) | (static_cast<uint64_t>(p[1]) << 22) |
           (static_cast<uint64_t>(p[2] >> 1) << 15) | (static_cast<uint64_t>(p[3]) << 7) |
           (static_cast<uint64_t>(p[4]) >> 1);
}

// The high nibble of byte 0 tells a PTS from a DTS and is kept, so this must be written over an
// existing stamp. The low bit of bytes 0, 2 and 4 is a marker that has to be 1.
void WritePts33(uint8_t* p, uint64_t pts)
{
    p[0] = static_cast<uint8_t>((p[0] & 0xF0) | ((pts >> 29) & 0x0E) | 1);
    p[1] = static_cast<uint8_t>(pts >> 22);
    p[2] = static_cast<uint8_t>(((pts >> 14) & 0xFE) | 1);
    p[3] = static_cast<uint8_t>(pts >> 7);
    p[4] = static_cast<uint8_t>(((pts << 1) & 0xFE) | 1);
}

// A navigation pack has a system header and two private stream 2 packets at fixed offsets. All
// three are compared, since a system header alone can also stand in an ordinary pack.
bool IsNavPack(const uint8_t* s)
{
    static const uint8_t sys[4] = {0, 0, 1, 0xBB};
    static const uint8_t priv2[4] = {0, 0, 1, 0xBF};
    return std::memcmp(s + offsetof(NavPack, systemHeader), sys, 4) == 0 &&
           std::memcmp(s + offsetof(NavPack, pciHeader), priv2, 4) == 0 &&
           std::memcmp(s + offsetof(NavPack, dsiHeader), priv2, 4) == 0;
}

// Rounds up for a positive b. Integer division cuts toward zero, which is already upward for a
// negative a: 7 by 3 gives 3, and -7 by 3 gives -2.
int64_t CeilDiv(int64_t a, int64_t b)
{
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Tables keep time stamps as 32-bit values.
int64_t Ticks32(uint64_t v)
{
    // Bit 32 is dropped, so values repeat after about 13.25 hours. The signed 64-bit result leaves
    // room for negative marks such as "no time yet".
    return static_cast<int64_t>(v & 0xFFFFFFFFull);
}

// Calls f for every start code (00 00 01 xx) at a position j of p with
// j + 8 <= n, in order, until f returns false. Video payload is most of a
// DVD, so the search looks for the rare pair of zero bytes 16 positions at a time.
template <typename F>
void ForEachStartCode(const uint8_t* p, size_t n, F f)
{
    // Without this test n - 8 would wrap to a huge unsigned number and the search would run off
    // the buffer.
    if (n < 8)
        return;
    const size_t last = n - 8;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The furthest hit in a block is i + 15, and i + 15 <= last means that even its eight bytes
    // end within n. The second load, one byte on, stays inside for the same reason.
    for (; i + 15 <= last; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        // Bit k is set when bytes i + k and i + k + 1 are both zero. Comparing two loads one byte
        // apart also finds a pair that straddles the block's end.
        unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero))));
        while (mask) {
            const uint8_t* c = p + i + static_cast<unsigned>(__builtin_ctz(mask));
            if (c[2] == 1 && !f(c))
                return;
            // Clears the lowest set bit, so hits are visited in rising order.
            mask &= mask - 1;
        }
    }
#endif
    // Takes the positions left over from the blocks, or all of them where SSE2 is not available.
    for (; i <= last; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && !f(p + i))
            return;
    }
}

}  // namespace

// Cut to 32 bits like the other table times. On a header kept by StartVobu the clock is already
// counted from the first navigation pack.
uint32_t PackScr(const uint8_t* pPack)
{
    return static_cast<uint32_t>(ReadScr33(pPack));
}

// Kind 2 takes base as the complete name. Kind 1 has the fixed number 0 whatever nPart says, and
// other kinds use nPart: base VTS_01 with part 3 gives VTS_01_3.VOB.
std::string VobPartName(const std::string& base, int nKind, int nPart)
{
    if (nKind == 2)
        return base;
    return Format("%s_%d.VOB", base.c_str(), nKind == 1 ? 0 : nPart);
}

// ---------------------------------------------------------------------------
// Source files

FileSectorSource::FileSectorSource(const std::string& path, bool bSplit) : m_path(path), m_bSplit(bSplit) {}

// Each file is rounded down to whole sectors by itself, and one that is empty or has no size adds
// nothing.
uint64_t FileSectorSource::CountSectors(const std::string& path, bool bSplit)
{
    uint64_t total = 0;
    int64_t size = AuthorFileSize(path);
    if (size > 0)
        total += static_cast<uint64_t>(size) / kSectorSize;
    if (bSplit) {
        for (const char* pszSuffix : {".part1", ".part2"}) {
            size = AuthorFileSize(path + pszSuffix);
            if (size > 0)
                total += static_cast<uint64_t>(size) / kSectorSize;
        }
    }
    return total;
}

// Moves to the next file of the source. After the increment, part 0 is the path itself and parts 1
// and 2 are its continuations. A false return also sets m_bDone, so later reads end at once.
bool FileSectorSource::OpenNext()
{
    m_file.Close(nullptr);
    ++m_nPart;
    if (m_nPart > 0) {
        // A continuation that is missing ends the source; there are at most two.
        if (!m_bSplit || m_nPart > 2) {
            m_bDone = true;
            return false;
        }
        std::string next = Format("%s.part%d", m_path.c_str(), m_nPart);
        // The size is asked first so that an absent continuation ends the source quietly, while
        // one that exists but cannot be opened is an error.
        if (AuthorFileSize(next) < 0) {
            m_bDone = true;
            return false;
        }
        m_current = next;
    } else {
        m_current = m_path;
    }
    std::string error;
    if (!m_file.Open(m_current, AuthorFile::kRead, &error))
        Fail("Error opening %s: %s", m_current.c_str(), error.c_str());
    return true;
}

// Returns the number of sectors read, which can be below nMax at the end of a file because one
// call does not join two files. pDst must have room for nMax sectors. Zero tells the caller that
// the source is finished.
size_t FileSectorSource::ReadSectors(uint8_t* pDst, size_t nMax)
{
    while (!m_bDone) {
        if (!m_file.IsOpen() && !OpenNext())
            break;
        std::string error;
        int64_t got = m_file.Read(pDst, nMax * kSectorSize, &error);
        if (got < 0)
            Fail("Error reading %s: %s", m_current.c_str(), error.c_str());
        // With 5,000 bytes left, 904 remain after two sectors and the read is refused. The two
        // messages tell a badly cut split file from a truncated one.
        if (got % static_cast<int64_t>(kSectorSize)) {
            // A sector cut in two would shift every following pack; refuse rather than guess.
            bool continued =
                m_bSplit && m_nPart < 2 && AuthorFileSize(Format("%s.part%d", m_path.c_str(), m_nPart + 1)) >= 0;
            if (continued)
                Fail("%s is not cut on a 2,048-byte sector boundary; its continuation cannot be joined",
                     m_current.c_str());
            Fail("%s ends inside a 2,048-byte sector: the file is truncated or not a DVD program stream",
                 m_current.c_str());
        }
        if (got > 0)
            return static_cast<size_t>(got) / kSectorSize;
        // A read of zero bytes is the end of this file. Closing it makes the next turn of the loop
        // call OpenNext.
        m_file.Close(nullptr);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The scan

VobScanner::VobScanner(AuthorContext& ctx, AuthorVobSet& set) : m_ctx(ctx), m_set(set)
{
    // 0xFF cannot be part of a 00 00 01 prefix, so an empty carry cannot form a start code with
    // the first packet.
    std::memset(m_carry, 0xFF, sizeof m_carry);
}

// Resets what belongs to one source. The carry needs no reset because FinishVobu has already
// blanked it. The picture size and m_videoSource are left as they are so that this source can be
// compared with earlier ones.
void VobScanner::BeginSource(AuthorVob& vob)
{
    m_pVob = &vob;
    m_nSectorsSeen = 0;
    m_bHaveScr = false;
    m_bSeenNav = false;
    m_nLastScr = 0;
    m_nShift = 0;
    m_bSourceVideo = false;
    m_bRefOpen = false;
    m_nFirstGop = 0;
    m_nFirstTempRef = -1;
    m_bBeforeFirst = false;
    m_nLastVideoSector = 0;
    for (MpegAudioWalk& w : m_mpegAudio)
        w = MpegAudioWalk();
}

// Returns false for a sector ahead of the first navigation pack, which belongs to no VOBU, and
// true for one that was taken in. nSector is the position recorded for VOBUs and packets; the
// count kept here serves messages.
bool VobScanner::ProcessSector(uint8_t* s, uint32_t nSector, uint32_t nFileSector, int nFileNumber)
{
    const uint64_t index = m_nSectorsSeen++;
    // Besides the pack start code this tests the 01 prefix and the first marker bit of the clock.
    // An MPEG-1 pack has another prefix and fails here.
    if (s[0] != 0 || s[1] != 0 || s[2] != 1 || s[3] != 0xBA || (s[4] & 0xC4) != 0x44)
        Fail("Sector %llu of %s is not an MPEG-2 pack: the file is not a DVD program stream",
             static_cast<unsigned long long>(index), m_pVob->strFile.c_str());

    const uint64_t scr = ReadScr33(s);
    // Equal clocks are accepted. A source whose 33-bit clock wraps round to zero is refused as
    // well.
    if (m_bHaveScr && scr < m_nLastScr)
        Fail("SCR moves backwards in %s at sector %llu; remultiplex the input", m_pVob->strFile.c_str(),
             static_cast<unsigned long long>(index));
    m_bHaveScr = true;
    m_nLastScr = scr;

    const bool nav = IsNavPack(s);
    if (!m_bSeenNav) {
        // Follows the clock until the first navigation pack, whose own SCR then stays as the
        // shift. If that is 45000, a later pack at 48600 is rewritten to 3600.
        m_nShift = scr;
        if (!nav)
            return false;
        m_bSeenNav = true;
        m_ctx.Message(kInfo, "INFO: %llu sectors before the first navigation pack of %s skipped",
                      static_cast<unsigned long long>(index), m_pVob->strFile.c_str());
    }
    // Must come before StartVobu, which copies the header: SetTimes later reads the shifted clock
    // from that copy.
    WriteScr33(s, (scr - m_nShift) & kMask33);

    if (nav) {
        // The bytes in the carry and an open reference picture belong to the VOBU that ends here,
        // so it is finished before a new one is appended.
        FinishVobu();
        StartVobu(s, nSector, nFileSector, nFileNumber);
        return true;
    }
    if (m_pVob->vobus.empty())
        return true;
    // Pushed on by each pack, so it ends on the last sector before the next navigation pack.
    Vobu().nLastSector = nSector;

    // The packets of a pack fill it exactly; anything else is damage, and a
    // packet the scan passed over would leave its pictures out of the times.
    size_t off = 14 + (s[13] & 7);
    size_t paddingAt = 0;
    bool afterPadding = false;
    while (off < kSectorSize) {
        // Four bytes are needed before the start code can be read at all, so the bound is tested
        // first.
        if (off + 4 > kSectorSize || s[off] != 0 || s[off + 1] != 0 || s[off + 2] != 1)
            RefuseDamage(index, off, "no packet starts there");
        const uint8_t id = s[off + 3];
        if (id == 0xB9) {
            // A program end code inside the stream would stop a player; it
            // becomes part of the padding before it.
            if (afterPadding) {
                // The four bytes are cleared and the padding packet's length grows by four to
                // cover them, say from 100 to 104, which keeps the pack exactly filled. An end
                // code that does not follow padding is left in place.
                std::memset(s + off, 0, 4);
                Put16(s + paddingAt + 4, Get16(s + paddingAt + 4) + 4);
            }
            break;
        }
        // Ids below 0xBB are pack headers and video start codes, which are not packets with a
        // length field.
        if (id < 0xBB)
            RefuseDamage(index, off, "no packet starts there");
        if (off + 6 > kSectorSize)
            RefuseDamage(index, off, "the packet header is cut off by the end of the pack");
        const size_t length = Get16(s + off + 4);
        // The length counts from after the six bytes of start code and length, hence the 6 here
        // and in the step to the next packet.
        if (off + 6 + length > kSectorSize)
            RefuseDamage(index, off, "the packet runs past the end of the pack");
        // True just for the packet directly before the one being looked at, since an end code can
        // be merged only into padding it touches. Other ids not handed to HandlePes are stepped
        // over by their length.
        afterPadding = id == 0xBE;
        if (afterPadding)
            paddingAt = off;
        else if (id == 0xBD || (id >= 0xC0 && id <= 0xEF))
            HandlePes(s + off, length, nSector, index, off);
        off += 6 + length;
    }
    return true;
}

// Appending can move the vector's storage, so no reference to an earlier VOBU may be held across
// this call.
void VobScanner::StartVobu(const uint8_t* s, uint32_t nSector, uint32_t nFileSector, int nFileNumber)
{
    m_pVob->vobus.emplace_back();
    AuthorVobu& v = m_pVob->vobus.back();
    v.nSector = nSector;
    v.nLastSector = nSector;
    v.nFileSector = nFileSector;
    v.nFileNumber = nFileNumber;
    // ProcessSector has already counted this sector, so its index is one less. Place turns that
    // index into a file position for error messages.
    v.nSourceSector = m_nSectorsSeen - 1;
    std::memcpy(v.header, s, sizeof v.header);
    // State 1 waits for the VOBU's first group of pictures, 2 is inside that group, and 0 is past
    // it. The fields shown before the first coded picture are counted in state 2.
    m_nFirstGop = 1;
    // 512 sectors of 2,048 bytes make one megabyte. A report on every sixteenth VOBU is enough to
    // show progress.
    if (m_pVob->vobus.size() % 16 == 0)
        m_ctx.Message(kStat, "STAT: VOBU %zu at %u MB", m_pVob->vobus.size(), static_cast<unsigned>(nSector / 512));
}

void VobScanner::FinishVobu()
{
    // The first navigation pack has no VOBU before it to finish.
    if (m_pVob->vobus.empty())
        return;
    // The kept bytes may still hold a start code, typically a sequence end.
    for (size_t i = 0; i + 4 <= sizeof m_carry; ++i) {
        // ScanVideo leaves codes with fewer than eight bytes behind them in the carry. The true
        // number of bytes left is passed, so HandleStartCode drops those whose fields are cut off,
        // yet a four-byte sequence end still counts. The null pointer says that the aspect byte is
        // out of reach.
        if (m_carry[i] == 0 && m_carry[i + 1] == 0 && m_carry[i + 2] == 1)
            HandleStartCode(m_carry + i, sizeof m_carry - i, m_nCarrySector, nullptr);
    }
    // No later start code marks the end of this picture, so it ends in the last sector that held
    // video.
    if (m_bRefOpen)
        CloseReference(m_nLastVideoSector);
    // Otherwise these bytes would be joined to the next VOBU's first packet and their codes
    // counted again there.
    std::memset(m_carry, 0xFF, sizeof m_carry);
}

// p is the packet's start code and nLength its length field, already known to fit the pack. nIndex
// and nAt serve error messages. Stamps are shifted for each packet that comes here, even for
// streams that are not examined further.
void VobScanner::HandlePes(uint8_t* p, size_t nLength, uint32_t nSector, uint64_t nIndex, size_t nAt)
{
    const uint8_t id = p[3];
    // DVD packets carry the MPEG-2 header, whose flags must fit its length.
    if (nLength < 3 || (p[6] & 0xC0) != 0x80)
        RefuseDamage(nIndex, nAt, "the packet has no MPEG-2 header");
    const size_t headerLength = p[8];
    if (9 + headerLength > 6 + nLength)
        RefuseDamage(nIndex, nAt, "the packet header is longer than the packet");
    const int timeFlags = p[7] >> 6;
    // Value 1 is forbidden by the standard. A PTS alone takes five header bytes, a PTS with a DTS
    // ten, and without this test the stamps would be read out of the payload.
    if (timeFlags == 1 || (timeFlags == 2 && headerLength < 5) || (timeFlags == 3 && headerLength < 10))
        RefuseDamage(nIndex, nAt, "the packet's time stamps do not fit its header");
    const bool hasPts = timeFlags >= 2;
    int64_t pts = 0;
    if (hasPts) {
        // The same shift as the SCR, so pictures and sound keep their distance from the pack
        // clock.
        uint64_t v = (ReadPts33(p + 9) - m_nShift) & kMask33;
        WritePts33(p + 9, v);
        pts = Ticks32(v);
        if (timeFlags == 3)
            WritePts33(p + 14, (ReadPts33(p + 14) - m_nShift) & kMask33);
    }
    uint8_t* payload = p + 9 + headerLength;
    // A length of 2028 with 5 optional header bytes leaves 2020 bytes of payload. The test above
    // keeps this subtraction from going below zero.
    const size_t n = 6 + nLength - 9 - headerLength;
    AuthorVobu& v = Vobu();
    if (id == 0xE0) {
        v.bHasVideo = true;
        // Only the first stamp of a VOBU is kept. SetTimes counts back from it to the VOBU's
        // start.
        if (hasPts && v.nFirstVideoPts < 0)
            v.nFirstVideoPts = pts;
        ScanVideo(payload, n, nSector);
        m_nLastVideoSector = nSector;
    } else if (id >= 0xC0 && id <= 0xC7) {
        // Called with or without a PTS, because frames in an unstamped packet still lengthen the
        // one recorded before. Private streams are passed on only when stamped.
        MpegAudio(id & 7, payload, n, hasPts, pts, nSector);
    } else if (id == 0xBD && hasPts) {
        PrivateStream(payload, n, pts, nSector);
    }
}

// ---------------------------------------------------------------------------
// Video

bool VobScanner::WindowHasExtension(const uint8_t* p, size_t n) const
{
    // The same positions the scan below examines, so the version is decided
    // by exactly the start codes this packet is credited with.
    uint8_t head[14];
    // Seven kept bytes and up to seven new ones are enough: a code at position 6, the last one
    // tried, ends at byte 13.
    std::memcpy(head, m_carry, 7);
    std::memcpy(head + 7, p, std::min<size_t>(n, 7));
    const size_t window = 7 + n;
    for (size_t i = 0; i < 7 && i + 8 <= window; ++i) {
        if (head[i] == 0 && head[i + 1] == 0 && head[i + 2] == 1 && head[i + 3] == 0xB5)
            return true;
    }
    bool found = false;
    // Returning false stops the search at the first extension found.
    ForEachStartCode(p, n, [&](const uint8_t* c) {
        found |= c[3] == 0xB5;
        return !found;
    });
    return found;
}

void VobScanner::ScanVideo(uint8_t* p, size_t n, uint32_t nSector)
{
    // The version must be known before any code is handled, as field counting and the meaning of
    // the aspect codes depend on it.
    if (!m_bSourceVideo) {
        // Each source's coding is decided as the set's was, at its first video packet.
        m_bSourceVideo = true;
        // An extension start code exists only in MPEG-2, so a first packet without one is taken as
        // MPEG-1.
        const int version = WindowHasExtension(p, n) ? kMpeg2 : kMpeg1;
        if (m_set.mpeg.nValue == 0) {
            UpdateAttribute(m_ctx, m_set.mpeg, kVocMpeg, version);
            m_videoSource = m_pVob->strFile;
        } else if (version != m_set.mpeg.nValue) {
            RefuseMix("video coding", Word(kVocMpeg, m_set.mpeg.nValue), Word(kVocMpeg, version));
        }
    }

    // Start codes that begin in the kept bytes of the previous packet. A code
    // at window position i needs the 8 bytes i..i+7; its byte 7 (the aspect
    // nibble of a sequence header) is always in this packet.
    uint8_t head[14];
    std::memcpy(head, m_carry, 7);
    std::memcpy(head + 7, p, std::min<size_t>(n, 7));
    const size_t window = 7 + n;
    for (size_t i = 0; i < 7 && i + 8 <= window; ++i) {
        // Window byte i + 7 is p[i], so an aspect change lands in the real packet and not in the
        // copy. The sector passed is the one where the code began.
        if (head[i] == 0 && head[i + 1] == 0 && head[i + 2] == 1)
            HandleStartCode(head + i, 8, m_nCarrySector, p + i);
    }
    // Start codes inside the packet whose 8 bytes lie in it; the last 7 bytes
    // wait for the next packet.
    ForEachStartCode(p, n, [&](const uint8_t* c) {
        // The search hands out a const pointer; this gets the writable one to the same byte.
        uint8_t* code = p + (c - p);
        HandleStartCode(code, 8, nSector, code + 7);
        return true;
    });
    if (n >= 7) {
        std::memcpy(m_carry, p + n - 7, 7);
    } else {
        // A packet shorter than seven bytes pushes out only that many old ones. With n = 3 the
        // last four kept bytes move to the front and the three new ones follow.
        std::memmove(m_carry, m_carry + n, 7 - n);
        std::memcpy(m_carry + 7 - n, p, n);
    }
    m_nCarrySector = nSector;
}

void VobScanner::CloseReference(uint32_t nSector)
{
    if (!m_bRefOpen)
        return;
    AuthorVobu& v = Vobu();
    if (v.nRefCount < 3)
        v.aRefSectors[v.nRefCount++] = nSector;
    m_bRefOpen = false;
}

// c may point into a copy, so nothing is written through it, and pAspect is the one way back into
// the stream. Each case checks nAvail before it reads its fields.
void VobScanner::HandleStartCode(const uint8_t* c, size_t nAvail, uint32_t nBegin, uint8_t* pAspect)
{
    AuthorVobu& v = Vobu();
    const bool mpeg1 = m_set.mpeg.nValue == kMpeg1;
    switch (c[3]) {
    case 0x00: {  // picture
        if (nAvail < 6)
            return;
        // The previous picture ends here, so it has to be closed before this one can open a
        // reference of its own.
        CloseReference(nBegin);
        const int type = (c[5] >> 3) & 7;
        const int tref = c[4] * 4 + (c[5] >> 6);
        // The first coded picture of the first group sets the mark. If it has reference 2, the B
        // pictures 0 and 1 that follow it in the stream are shown earlier and count as before it.
        if (m_nFirstGop == 2 && m_nFirstTempRef < 0)
            m_nFirstTempRef = tref;
        m_bBeforeFirst = tref < m_nFirstTempRef;
        if (type == 1 || type == 2)
            m_bRefOpen = true;
        if (mpeg1) {
            // MPEG-1 has no field pictures or repeated fields, so each picture is two fields.
            // MPEG-2 pictures are counted from their coding extension instead.
            v.nFieldCount += 2;
            if (m_bBeforeFirst && m_nFirstGop == 2)
                v.nFieldsBefore += 2;
        }
        break;
    }
    case 0xB3:  // sequence header
        if (nAvail < 8)
            return;
        CloseReference(nBegin);
        SequenceHeader(c, pAspect);
        break;
    case 0xB5: {  // extension
        if (nAvail < 5)
            return;
        UpdateAttribute(m_ctx, m_set.mpeg, kVocMpeg, kMpeg2);
        const int id = c[4] >> 4;
        // Id 1 is the sequence extension, 2 the sequence display extension with the TV system, and
        // 8 the picture coding extension.
        if (id == 1) {
            CloseReference(nBegin);
        } else if (id == 2) {
            const int format = (c[4] >> 1) & 7;
            if (format == 1)
                UpdateAttribute(m_ctx, m_set.tvSystem, kVocTvSystem, kPal);
            else if (format == 2)
                UpdateAttribute(m_ctx, m_set.tvSystem, kVocTvSystem, kNtsc);
        } else if (id == 8) {
            if (nAvail < 8)
                return;
            // A field picture counts one field and a frame two, plus one when the first field is
            // repeated, so film pulldown frames give three.
            int fields = 1;
            if ((c[6] & 3) == 3)
                ++fields;
            if (c[7] & 2)
                ++fields;
            v.nFieldCount += fields;
            // m_bBeforeFirst was set by the picture header, which precedes its extension in the
            // stream.
            if (m_bBeforeFirst && m_nFirstGop == 2)
                v.nFieldsBefore += fields;
        }
        break;
    }
    case 0xB7:  // sequence end
        v.bHasSeqEnd = true;
        break;
    case 0xB8:  // group of pictures
        CloseReference(nBegin);
        // A second group in the same VOBU ends the count of leading fields, because its temporal
        // references start again from zero.
        if (m_nFirstGop == 1) {
            m_nFirstGop = 2;
            m_nFirstTempRef = -1;
            m_bBeforeFirst = false;
        } else if (m_nFirstGop == 2) {
            m_nFirstGop = 0;
        }
        break;
    default: break;
    }
}

// Width and height are 12 bits each: bytes 2D 02 40 give 720 by 576. pAspect may be null, in which
// case the attributes are still taken but the stream is left unchanged.
void VobScanner::SequenceHeader(const uint8_t* c, uint8_t* pAspect)
{
    const int width = (c[4] << 4) | (c[5] >> 4);
    const int height = ((c[5] & 15) << 8) | c[6];
    const int aspect = c[7] >> 4;
    const int rate = c[7] & 15;

    // One title set has one clock and one picture size: the time stamps, time
    // codes and attributes of the set are reckoned with them.
    if (rate >= 1 && rate <= 8) {
        // Compared before the rate is stored; zero means that no rate is known yet.
        if (m_set.frameRate.nValue && rate != m_set.frameRate.nValue)
            RefuseMix("frame rate", FrameRateName(m_set.frameRate.nValue), FrameRateName(rate));
        SetFrameRate(m_ctx, m_set, rate);
    } else {
        m_ctx.Warn("unknown frame rate code %d in %s", rate, m_pVob->strFile.c_str());
    }
    if (!m_nWidth) {
        m_nWidth = width;
        m_nHeight = height;
    } else if (width != m_nWidth || height != m_nHeight) {
        RefuseMix("picture size", Format("%dx%d", m_nWidth, m_nHeight), Format("%dx%d", width, height));
    }
    // Codes 1, 4 and 7 are 23.976, 29.97 and 59.94 frames a second, codes 3 and 6 are 25 and 50.
    if (rate == 1 || rate == 4 || rate == 7)
        UpdateAttribute(m_ctx, m_set.tvSystem, kVocTvSystem, kNtsc);
    else if (rate == 3 || rate == 6)
        UpdateAttribute(m_ctx, m_set.tvSystem, kVocTvSystem, kPal);
    else
        m_ctx.Warn("frame rate code %d tells no TV system", rate);

    // The limits are ranges, not exact sizes. A width of 720 is full, 704 has its own value, and
    // 352 is split by height: 288 lines are half, 576 are full.
    int resolution = width >= 705  ? kRes720Full
                     : width < 353 ? (height < 384 ? kRes352Half : kRes352Full)
                                   : kRes704Full;
    UpdateAttribute(m_ctx, m_set.resolution, kVocResolution, resolution);
    // Used when the frame rate told nothing. 480 and 240 divide by 5, while 576 and 288 do not but
    // divide by 9.
    if (!m_set.tvSystem.nValue) {
        if (height % 5 == 0)
            UpdateAttribute(m_ctx, m_set.tvSystem, kVocTvSystem, kNtsc);
        else if (height % 9 == 0)
            UpdateAttribute(m_ctx, m_set.tvSystem, kVocTvSystem, kPal);
    }

    int dvdAspect = 0;
    // MPEG-1 codes describe the shape of a pixel, so each one also tells the TV system. MPEG-2
    // codes name the picture's shape directly.
    if (m_set.mpeg.nValue == kMpeg1) {
        switch (aspect) {
        case 3:
            dvdAspect = kAspect169;
            UpdateAttribute(m_ctx, m_set.tvSystem, kVocTvSystem, kPal);
            break;
        case 6:
            dvdAspect = kAspect169;
            UpdateAttribute(m_ctx, m_set.tvSystem, kVocTvSystem, kNtsc);
            break;
        case 8:
            dvdAspect = kAspect43;
            UpdateAttribute(m_ctx, m_set.tvSystem, kVocTvSystem, kPal);
            break;
        case 12:
            dvdAspect = kAspect43;
            UpdateAttribute(m_ctx, m_set.tvSystem, kVocTvSystem, kNtsc);
            break;
        default: m_ctx.Warn("MPEG-1 aspect code %d is not a DVD aspect", aspect); break;
        }
    } else {
        if (aspect == 2)
            dvdAspect = kAspect43;
        else if (aspect == 3)
            dvdAspect = kAspect169;
        else
            m_ctx.Warn("MPEG-2 aspect code %d is not a DVD aspect", aspect);
    }
    if (dvdAspect) {
        // A picture drawn for one aspect would be stretched under the other.
        if (m_set.aspect.nValue && dvdAspect != m_set.aspect.nValue)
            RefuseMix("aspect ratio", Word(kVocAspect, m_set.aspect.nValue), Word(kVocAspect, dvdAspect));
        UpdateAttribute(m_ctx, m_set.aspect, kVocAspect, dvdAspect);
    }
    // A header without a DVD aspect would leave stream and IFO disagreeing:
    // the set settles on 4:3 here, as it would at the end.
    if (!m_set.aspect.nValue) {
        m_ctx.Warn("no aspect ratio known at the first sequence header; using 4:3");
        m_set.aspect.nValue = kAspect43;
    }
    if (!pAspect)
        return;
    // Zero means that no code fits, which happens for MPEG-1 without a known TV system, and the
    // byte then stays as it was.
    int code = 0;
    if (m_set.mpeg.nValue == kMpeg1) {
        if (m_set.tvSystem.nValue == kPal)
            code = m_set.aspect.nValue == kAspect169 ? 3 : 8;
        else if (m_set.tvSystem.nValue == kNtsc)
            code = m_set.aspect.nValue == kAspect169 ? 6 : 12;
    } else {
        code = m_set.aspect.nValue == kAspect169 ? 3 : 2;
    }
    // The low nibble is the frame rate code and must survive. For 16:9 MPEG-2 at rate code 3 the
    // byte becomes 0x33.
    if (code)
        *pAspect = static_cast<uint8_t>((code << 4) | (*pAspect & 15));
}

// Turns a sector index of the source into a byte of the file that holds it. If the first of two
// files has 1,000 sectors, byte 20 of sector 1500 is byte 1,024,020 of .part1. This is exact
// because ReadSectors refuses files not cut on a sector boundary.
std::string VobScanner::Place(uint64_t nIndex, size_t nByte) const
{
    const std::string& path = m_pVob->strFile;
    uint64_t offset = nIndex * kSectorSize + nByte;
    // In split mode the stream runs on in the continuation files.
    for (int part = 0; m_ctx.bSplit && part < 2; ++part) {
        const std::string name = part ? Format("%s.part%d", path.c_str(), part) : path;
        const int64_t size = AuthorFileSize(name);
        const std::string next = Format("%s.part%d", path.c_str(), part + 1);
        // The search stops at the file that contains the offset, and also where a size is unknown
        // or no continuation follows.
        if (size < 0 || offset < static_cast<uint64_t>(size) || AuthorFileSize(next) < 0)
            return Format("byte %llu of %s", static_cast<unsigned long long>(offset), name.c_str());
        offset -= static_cast<uint64_t>(size);
        if (part == 1)
            return Format("byte %llu of %s", static_cast<unsigned long long>(offset), next.c_str());
    }
    return Format("byte %llu of %s", static_cast<unsigned long long>(offset), path.c_str());
}

// Callers go straight on to use the fields they tested, so they count on Fail not returning.
void VobScanner::RefuseDamage(uint64_t nIndex, size_t nByte, const char* pszWhat) const
{
    Fail("The packet at %s cannot be read (%s): the stream is damaged", Place(nIndex, nByte).c_str(), pszWhat);
}

void VobScanner::RefuseMix(const char* pszWhat, const std::string& was, const std::string& now) const
{
    // m_videoSource is the source that first set the video coding. If it is the current one, the
    // change lies within a single file and its position is given; otherwise both files are named.
    if (m_videoSource == m_pVob->strFile)
        Fail("%s changes its %s from %s to %s at %s: a title set holds video of one %s", m_pVob->strFile.c_str(),
             pszWhat, was.c_str(), now.c_str(), Place(m_nSectorsSeen - 1, 0).c_str(), pszWhat);
    Fail(
        "%s has the %s %s, but %s, earlier in the title set, has %s: a title set holds video of one %s; put the "
        "title in a title set of its own",
        m_pVob->strFile.c_str(), pszWhat, now.c_str(), m_videoSource.c_str(), was.c_str(), pszWhat);
}

// ---------------------------------------------------------------------------
// Audio and subpictures

void VobScanner::MpegAudio(int nId, const uint8_t* p, size_t n, bool bPts, int64_t nPts, uint32_t nSector)
{
    // Stream numbers are shared out by format: AC-3 has 0 to 7, MPEG audio 8 to 15, LPCM 16 to 23,
    // DTS 24 to 31, and subpictures start at 32.
    const int stream = 8 + nId;
    AuthorAudioStream& st = m_pVob->streams[stream];
    UpdateAttribute(m_ctx, st.format, kVocAudioFormat, kAudioMpeg);
    UpdateAttribute(m_ctx, st.sampleRate, kVocSampleRate, kRate48);

    MpegAudioWalk& w = m_mpegAudio[nId];
    // Negative positions reach into the three bytes kept from the previous packet, so a header
    // split between two packets reads as one piece.
    auto at = [&](long i) -> uint8_t { return i < 0 ? w.kept[3 + i] : p[i]; };
    const long len = static_cast<long>(n);
    long pos = w.nNext;
    int before = 0;  // frames whose header began in the previous packet
    int inside = 0;
    while (pos <= len - 4) {
        const uint8_t b0 = at(pos), b1 = at(pos + 1), b2 = at(pos + 2), b3 = at(pos + 3);
        const int rateIndex = b2 >> 4;
        // Accepts MPEG-1 Layer II with or without a checksum, at 48 kHz. Requiring 48 kHz is what
        // makes the frame size and the frame duration below constant.
        const bool valid = b0 == 0xFF && (b1 == 0xFC || b1 == 0xFD) && rateIndex != 0 && rateIndex != 15 &&
                           ((b2 >> 2) & 3) == 1 && (b3 & 3) != 2;
        if (!valid) {
            // Not a header: move on one byte until the frames are found again.
            ++pos;
            continue;
        }
        if (pos < 0)
            ++before;
        else
            ++inside;
        // A frame holds 1,152 samples, which at 48 kHz is 144 * 1000 / 48000 = 3 bytes per kbit/s.
        // At 192 kbit/s that is 576 bytes, plus one if the padding bit is set.
        pos += 3 * kMpegAudioKbps[rateIndex] + ((b2 >> 1) & 1);
    }
    // Where the next frame begins, counted from the start of the next packet. The loop ends with
    // pos at least len - 3, so this is not below -3 and stays within the kept bytes.
    w.nNext = static_cast<int>(pos - len);
    // Keep the last 3 bytes of the stream so far for a header cut by the packet end.
    uint8_t last[3];
    // Built aside first, because a packet shorter than three bytes still reads the old kept bytes
    // here.
    for (int i = 0; i < 3; ++i)
        last[i] = at(len - 3 + i);
    std::memcpy(w.kept, last, 3);

    if (bPts) {
        // A frame lasts 24 ms, or 2160 ticks. The PTS belongs to the first frame that starts
        // inside this packet, so frames whose header began earlier are added to the previous
        // packet.
        Record(stream, nPts, nPts + 2160LL * inside, nSector, 2160LL * before);
    } else if (!st.packets.empty()) {
        st.packets.back().nEnd += 2160LL * (before + inside);
    }
}

// p[0] is the substream number and, for AC-3 and LPCM, p[1] is the number of frames that start in
// the packet, from which the end time is reckoned.
void VobScanner::PrivateStream(const uint8_t* p, size_t n, int64_t nPts, uint32_t nSector)
{
    if (n < 1)
        return;
    const uint8_t sub = p[0];
    if (sub >= 0x80 && sub <= 0x87) {  // AC-3
        if (n < 4)
            return;
        const int stream = sub & 7;
        AuthorAudioStream& st = m_pVob->streams[stream];
        UpdateAttribute(m_ctx, st.format, kVocAudioFormat, kAudioAc3);
        // The pointer counts from its own last byte, so a value of 1 means p[4], right after the
        // four-byte header. Zero means that no frame starts here.
        const size_t first = 3 + Get16(p + 2);
        if (Get16(p + 2) != 0 && first + 8 <= n && p[first] == 0x0B && p[first + 1] == 0x77) {
            const uint8_t* h = p + first;
            UpdateAttribute(m_ctx, st.sampleRate, kVocSampleRate, kRate48);
            if (h[4] >> 6)
                m_ctx.Warn("AC-3 sampling rate code %d is not 48 kHz", h[4] >> 6);
            const int bsid = h[5] >> 3;
            // Other versions may arrange the following fields differently, so channels are read
            // just for these two.
            if (bsid == 8 || bsid == 6) {
                const int acmod = h[6] >> 5;
                static const int kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
                // The fields after acmod depend on it; lfeon follows them.
                int bit = 3;  // bits of h[6] used so far
                auto take = [&](int count) {
                    int v = 0;
                    for (int i = 0; i < count; ++i, ++bit)
                        v = (v << 1) | ((h[6 + bit / 8] >> (7 - bit % 8)) & 1);
                    return v;
                };
                // Three front channels bring two bits of centre mix level, and surround channels
                // two bits of surround mix level. Both must be stepped over to reach lfeon: h[6] =
                // 0xE1 gives mode 7 with lfeon set, so 5 + 1 = 6 channels.
                if ((acmod & 1) && acmod != 1)
                    take(2);
                if (acmod & 4)
                    take(2);
                int dsurmod = acmod == 2 ? take(2) : 0;
                int lfe = take(1);
                UpdateAttribute(m_ctx, st.channels, kVocChannels, kChannels[acmod] + lfe);
                if (acmod == 2 && dsurmod == 2)
                    UpdateAttribute(m_ctx, st.surround, kVocSurround, kSurround);
            }
        }
        // An AC-3 frame has 1,536 samples, 32 ms at 48 kHz, which is 2880 ticks.
        Record(stream, nPts, nPts + 2880LL * p[1], nSector, 0);
    } else if (sub >= 0x88 && sub <= 0x8F) {  // DTS
        const int stream = 24 + (sub & 7);
        UpdateAttribute(m_ctx, m_pVob->streams[stream].format, kVocAudioFormat, kAudioDts);
        // The duration is not read from the stream, so the packet is entered with no length and
        // Record ends it where the next one starts.
        Record(stream, nPts, nPts, nSector, 0);
    } else if (sub >= 0xA0 && sub <= 0xA7) {  // LPCM
        if (n < 7)
            return;
        const int stream = 16 + (sub & 7);
        AuthorAudioStream& st = m_pVob->streams[stream];
        UpdateAttribute(m_ctx, st.format, kVocAudioFormat, kAudioPcm);
        // The top two bits give the sample size, bit 4 the rate and the low three bits the
        // channels less one. 0x41 is the second sample size at 48 kHz in stereo. Adding quant to
        // kQuant16 needs those constants to be consecutive.
        const uint8_t h = p[5];
        const int quant = h >> 6;
        if (quant <= 2)
            UpdateAttribute(m_ctx, st.quant, kVocQuant, kQuant16 + quant);
        UpdateAttribute(m_ctx, st.sampleRate, kVocSampleRate, (h & 0x10) ? kRate96 : kRate48);
        UpdateAttribute(m_ctx, st.channels, kVocChannels, (h & 7) + 1);
        // An LPCM frame lasts 150 ticks, a six-hundredth of a second.
        Record(stream, nPts, nPts + 150LL * p[1], nSector, 0);
    } else if (sub >= 0x20 && sub <= 0x3F) {  // subpicture
        // Substreams 0x20 to 0x3F are 32 to 63, which are already the stream numbers.
        Record(sub, nPts, nPts, nSector, 0);
    } else {
        m_ctx.Warn("Invalid audio channel 0x%02X in %s", sub, m_pVob->strFile.c_str());
    }
}

// Appends a packet and settles the end of the one before. Packets arrive in sector order, which
// the binary search in SetTimes relies on. For example, three MPEG frames from time 0 end at 6480;
// one more frame reported by the next packet makes 8640, which matches that packet's PTS.
void VobScanner::Record(int nStream, int64_t nPts, int64_t nEnd, uint32_t nSector, int64_t nPrevExtra)
{
    std::vector<AuthorPacket>& packets = m_pVob->streams[nStream].packets;
    const bool subpicture = nStream >= kFirstSubpStream;
    const bool dts = nStream >= 24 && nStream < 32;
    if (!packets.empty()) {
        AuthorPacket& prev = packets.back();
        if (dts)
            prev.nEnd = nPts;
        else
            prev.nEnd += nPrevExtra;
        // A hole in the sound is closed by stretching the earlier packet. Subpictures are exempt,
        // since pauses between them are normal. An overlap is cut back for all streams.
        if (!subpicture && prev.nEnd < nPts) {
            m_ctx.Warn("Discontinuity in audio channel %d in %s", nStream, m_pVob->strFile.c_str());
            prev.nEnd = nPts;
        } else if (prev.nEnd > nPts) {
            m_ctx.Warn("Audio pts for channel %d moves backwards in %s", nStream, m_pVob->strFile.c_str());
            prev.nEnd = nPts;
        }
    }
    packets.push_back(AuthorPacket{nPts, nEnd, nSector});
}

// ---------------------------------------------------------------------------
// End of a source

void VobScanner::EndSource()
{
    if (m_pVob->vobus.empty())
        Fail("%s holds no DVD navigation packs: it is not a DVD program stream (mux it for DVD)",
             m_pVob->strFile.c_str());
    // The last VOBU has no navigation pack after it, so it is finished here, before SetTimes uses
    // its field counts. CheckTimes then works on the times SetTimes has set.
    FinishVobu();
    SetTimes();
    CheckTimes();
    m_ctx.Message(kStat, "STAT: %s: %zu VOBUs", m_pVob->strFile.c_str(), m_pVob->vobus.size());
}

// Works in two passes: VOBUs with stamped video are timed from their pictures first, then the rest
// are fitted between them using sound or the pack clock.
void VobScanner::SetTimes()
{
    std::vector<AuthorVobu>& vobus = m_pVob->vobus;
    const int64_t f = FrameDuration(m_set.frameRate.nValue);
    auto timed = [](const AuthorVobu& v) { return v.bHasVideo && v.nFirstVideoPts >= 0; };
    for (AuthorVobu& v : vobus) {
        if (!timed(v))
            continue;
        // The PTS belongs to the first coded picture, so the fields shown before it are taken off.
        // At 3600 ticks a frame, a PTS of 10800 with four earlier fields gives a start of 7200
        // less, 3600. Multiplying before halving keeps odd field counts exact to the tick.
        v.nStart = v.nFirstVideoPts - (f * v.nFieldsBefore) / 2;
        v.nEnd = v.nStart + (f * v.nFieldCount) / 2;
        v.nVideoStart = v.nStart;
        v.nVideoEnd = v.nEnd;
    }
    for (size_t i = 0; i < vobus.size(); ++i) {
        AuthorVobu& v = vobus[i];
        if (timed(v))
            continue;
        // There is no earlier VOBU to count from, so the start cannot be placed on the frame grid.
        if (i == 0)
            Fail("Cannot infer the start time of the first VOBU of %s: it holds no video", m_pVob->strFile.c_str());
        int64_t ref = -1;
        for (int s = 0; s < kFirstSubpStream; ++s) {
            const std::vector<AuthorPacket>& packets = m_pVob->streams[s].packets;
            // Finds each audio stream's first packet at or after this VOBU's first sector; the
            // earliest start among the streams becomes the reference.
            auto it = std::lower_bound(packets.begin(), packets.end(), v.nSector,
                                       [](const AuthorPacket& p, uint32_t sector) { return p.nSector < sector; });
            if (it != packets.end() && (ref < 0 || it->nStart < ref))
                ref = it->nStart;
        }
        // No sound follows either, so the VOBU's own pack clock is the last resort.
        if (ref < 0)
            ref = static_cast<int64_t>(PackScr(v.header)) + 588;
        AuthorVobu& prev = vobus[i - 1];
        // On the frame grid from the previous VOBU's end, and never before it.
        v.nStart = prev.nEnd + std::max<int64_t>(0, CeilDiv(ref - prev.nEnd, f)) * f;
        // The earlier VOBU stays on screen until this one starts, so no gap is left between them.
        // With an end of 36000, a reference of 40000 and frames of 3600, both times become 43200.
        prev.nEnd = v.nStart;
        if (i + 1 == vobus.size()) {
            // Nothing follows the last VOBU, so it runs to the end of the longest sound, or for
            // one frame if the sound is already over.
            int64_t last = -1;
            for (int s = 0; s < kFirstSubpStream; ++s) {
                for (const AuthorPacket& p : m_pVob->streams[s].packets)
                    last = std::max(last, p.nEnd);
            }
            v.nEnd = last > v.nStart ? last : v.nStart + f;
        } else if (timed(vobus[i + 1])) {
            v.nEnd = vobus[i + 1].nStart;
        }
    }
}

void VobScanner::CheckTimes()
{
    // Damage the pack checks cannot see shows in the times: every VOBU must
    // start after the one before it, where that one ends. A gap or overlap of
    // less than a second (a picture lost or added by a broken start code) is
    // closed by moving the earlier VOBU's end; anything more is refused.
    constexpr int64_t kLargestMend = 90000;
    std::vector<AuthorVobu>& vobus = m_pVob->vobus;
    const char* file = m_pVob->strFile.c_str();
    int mended = 0;
    int64_t largest = 0;
    size_t largestAt = 0;
    for (size_t i = 1; i < vobus.size(); ++i) {
        AuthorVobu& prev = vobus[i - 1];
        const AuthorVobu& v = vobus[i];
        // Equal starts are refused too, as a VOBU without duration cannot be told from its
        // neighbour by time.
        if (v.nStart <= prev.nStart)
            Fail("The time stamps of %s go backwards at %s: the stream is damaged", file,
                 Place(v.nSourceSector, 0).c_str());
        // Positive is a hole, negative an overlap.
        const int64_t gap = v.nStart - prev.nEnd;
        if (gap == 0)
            continue;
        if (gap > kLargestMend || gap < -kLargestMend)
            Fail("The time stamps of %s jump by %.3f s at %s: the stream is damaged", file,
                 static_cast<double>(gap) / 90000, Place(v.nSourceSector, 0).c_str());
        // Compared by size, but stored with its sign so that the warning shows the direction.
        if (std::abs(gap) > std::abs(largest)) {
            largest = gap;
            largestAt = i;
        }
        ++mended;
        prev.nEnd = v.nStart;
        // The video end is only drawn back to the new end. When a hole is closed it stays, as no
        // more pictures are shown.
        prev.nVideoEnd = std::min(prev.nVideoEnd, prev.nEnd);
    }
    // The loop mends each VOBU from its successor, which the last one does not have, so its length
    // is checked separately. It must be positive before the range test below uses its end.
    AuthorVobu& last = vobus.back();
    if (last.nEnd <= last.nStart) {
        last.nEnd = last.nStart + FrameDuration(m_set.frameRate.nValue);
        m_ctx.Warn("The last VOBU of %s shows no picture; it is given one frame", file);
    }
    if (mended)
        m_ctx.Warn("%d gaps between VOBU times in %s closed up; the largest, %lld ticks, at %s", mended, file,
                   static_cast<long long>(largest), Place(vobus[largestAt].nSourceSector, 0).c_str());
    // The tables keep times as 32-bit values from the start of the source.
    if (vobus.front().nStart < 0 || last.nEnd > 0xFFFFFFFFll)
        Fail("The time stamps of %s lie outside the 13 hours a DVD title can count", file);
}

}  // namespace author
