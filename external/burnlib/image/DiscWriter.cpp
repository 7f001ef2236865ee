// Writing the planned image: the volume structures of both file systems,
// generated one structure at a time, and the file data streamed through one
// bounded buffer. Verification reads the data back the same way.
#include "DiscImageImpl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace burnimage {

namespace {

// ---- time -------------------------------------------------------------------

struct Civil {
    int year, month, day, hour, minute, second;
};

// Splits the time into whole days and seconds of the day, then finds the date inside a 400-year
// cycle whose years begin on 1 March, so that a leap day falls at the end of its year. For t = 0,
// z is 719468, era 4, yoe 369, doy 306 and mp 10, which gives 1 January 1970.
Civil civilFromUnix(int64_t t)
{
    // Rounds down for times before 1970, where plain division would round towards zero. For t = -1
    // this gives day -1 and second 86399, which is 1969-12-31 23:59:59.
    int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    int64_t secs = t - days * 86400;
    // Days since 1970-01-01 to a proleptic Gregorian date.
    int64_t z = days + 719468;
    // 146097 is the number of days in 400 Gregorian years. The shift for negative z makes the
    // division round down, so doe stays in 0 to 146096.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // From March on, month lengths repeat in groups of five months with 153 days, so one linear
    // formula finds the month; mp 0 is March and mp 11 is February.
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    Civil c;
    // January and February close the March-based year, so they belong to the next calendar year.
    c.year = int(y + (m <= 2));
    c.month = int(m);
    c.day = int(d);
    c.hour = int(secs / 3600);
    c.minute = int(secs / 60 % 60);
    c.second = int(secs % 60);
    return c;
}

// Replaces the whole date at a bound, not just the year, so the result is the nearest moment the
// field can hold. With a minimum of 1900, a time in June 1850 becomes 1900-01-01 00:00:00.
Civil clampedCivil(int64_t t, int minYear, int maxYear)
{
    Civil c = civilFromUnix(t);
    if (c.year < minYear)
        c = Civil{minYear, 1, 1, 0, 0, 0};
    if (c.year > maxYear)
        c = Civil{maxYear, 12, 31, 23, 59, 59};
    return c;
}

// The year is one byte counted from 1900, hence the clamp to 1900 to 2155 before the subtraction.
void isoDate7(uint8_t* p, int64_t t)
{
    Civil c = clampedCivil(t, 1900, 2155);
    p[0] = uint8_t(c.year - 1900);
    p[1] = uint8_t(c.month);
    p[2] = uint8_t(c.day);
    p[3] = uint8_t(c.hour);
    p[4] = uint8_t(c.minute);
    p[5] = uint8_t(c.second);
    p[6] = 0;  // UTC
}

void isoDate17(uint8_t* p, int64_t t)
{
    Civil c = clampedCivil(t, 1, 9999);
    char buf[32];
    // The clamp to four-digit years makes this exactly 16 digits, the last two being hundredths of
    // a second. The copy below leaves out the terminating null; byte 16 is the binary time zone
    // offset.
    snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d00", c.year, c.month, c.day, c.hour, c.minute, c.second);
    memcpy(p, buf, 16);
    p[16] = 0;
}

void isoDateUnset(uint8_t* p)
{
    // An unspecified date is sixteen digit characters '0', not zero bytes, followed by a binary
    // zero offset.
    memset(p, '0', 16);
    p[16] = 0;
}

void udfTimestamp(uint8_t* p, int64_t t)
{
    Civil c = clampedCivil(t, 1, 9999);
    // The top four bits hold the type (1, local time) and the lower twelve the offset. The last
    // three bytes of the 12-byte stamp, the fractions of a second, are not written here, so the
    // caller's buffer must already be zero.
    put16le(p, 0x1000);  // local time, offset 0 minutes
    put16le(p + 2, uint32_t(c.year));
    p[4] = uint8_t(c.month);
    p[5] = uint8_t(c.day);
    p[6] = uint8_t(c.hour);
    p[7] = uint8_t(c.minute);
    p[8] = uint8_t(c.second);
}

// ---- ISO 9660 texts -----------------------------------------------------------

void isoText(uint8_t* p, size_t len, const std::string& s, bool dOnly)
{
    // The field is padded with spaces and has no terminator; text beyond len is cut. With dOnly
    // set, "My Disc" becomes "MY_DISC"; without it the space is kept.
    memset(p, ' ', len);
    size_t o = 0;
    for (size_t i = 0; i < s.size() && o < len; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            // Skips the continuation bytes so that a multi-byte character costs one underscore
            // rather than one per byte.
            while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80)
                ++i;
            p[o++] = '_';
            continue;
        }
        if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 'a' + 'A');
        bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!dOnly && !ok)
            ok = c == ' ' || strchr("!\"%&'()*+,-./:;<=>?", c) != nullptr;
        p[o++] = ok ? c : '_';
    }
}

// ---- UDF primitives -----------------------------------------------------------

void finishTag(uint8_t* d, uint16_t id, uint32_t location, size_t length)
{
    // Must run last on a descriptor, because the CRC covers the body already written behind the
    // 16-byte tag. The length includes the tag, so 512 gives a CRC over 496 bytes. The location is
    // the descriptor's own sector, absolute for volume descriptors and relative to the partition
    // for those inside it.
    put16le(d, id);
    put16le(d + 2, 2);  // descriptor version of NSR02
    put16le(d + 6, 1);  // serial number
    size_t crcLen = length - 16;
    put16le(d + 8, udfCrc(d + 16, crcLen));
    put16le(d + 10, uint32_t(crcLen));
    put32le(d + 12, location);
    uint8_t sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum = uint8_t(sum + d[i]);
    // The checksum covers the other fifteen tag bytes, CRC and location included, so it has to
    // follow them; byte 4 is left out because it holds the sum itself.
    d[4] = sum;
}

void charspec(uint8_t* p)
{
    p[0] = 0;  // CS0
    memcpy(p + 1, "OSTA Compressed Unicode", 23);
}

// A fixed-size string whose last byte records how many bytes are used, compression id included, so
// the text may take len - 1 at most. "DISC" with 8-bit characters in a 32-byte field uses 5 bytes
// and puts 5 in byte 31. An empty text leaves the whole field zero.
void dstring(uint8_t* p, size_t len, const std::string& utf8)
{
    memset(p, 0, len);
    std::u32string cps = decodeUtf8(utf8);
    if (cps.empty())
        return;
    std::string enc = encodeCs0(cps, len - 1);
    memcpy(p, enc.data(), enc.size());
    p[len - 1] = uint8_t(enc.size());
}

// Lays out a 32-byte entity identifier: a flags byte left at zero, up to 23 bytes of identifier,
// then up to 8 bytes of suffix.
void regid(uint8_t* p, const char* ident, const uint8_t* suffix, size_t suffixLen)
{
    memset(p, 0, 32);
    memcpy(p + 1, ident, std::min<size_t>(strlen(ident), 23));
    if (suffix)
        memcpy(p + 24, suffix, std::min<size_t>(suffixLen, 8));
}

// The revision is a little-endian 0x0102, so the low byte comes first. The domain identifier takes
// three of these bytes, the logical volume information all four.
const uint8_t kUdfSuffix[] = {0x02, 0x01, 0, 0};  // UDF revision 1.02, no OS class
void domainRegid(uint8_t* p)
{
    regid(p, "*OSTA UDF Compliant", kUdfSuffix, 3);
}
void implRegid(uint8_t* p)
{
    regid(p, "*Movalto", nullptr, 0);
}

// Fills all 16 bytes of a long allocation descriptor. The last six are for implementation use: two
// flag bytes stay zero and the unique id takes the other four, so it must be written after the
// memset.
void longAd(uint8_t* p, uint32_t length, uint32_t lbn, uint32_t uniqueId = 0)
{
    put32le(p, length);
    put32le(p + 4, lbn);
    put16le(p + 8, 0);  // partition reference
    memset(p + 10, 0, 6);
    put32le(p + 12, uniqueId);  // UDF unique id in the implementation use
}

}  // namespace

// CRC-16 with polynomial 0x1021, start value 0 and the high bit first, taken a byte at a time from
// a table. A single byte 0x01 gives table[1], which is 0x1021.
uint16_t udfCrc(const uint8_t* data, size_t n)
{
    static uint16_t table[256];
    // This static exists for its initializer, which fills the table on the first call; the
    // language runs it once even when several threads arrive together.
    static bool ready = [] {
        for (int i = 0; i < 256; ++i) {
            uint16_t c = uint16_t(i << 8);
            for (int k = 0; k < 8; ++k)
                c = uint16_t((c & 0x8000) ? (c << 1) ^ 0x1021 : (c << 1));
            table[i] = c;
        }
        return true;
    }();
    (void)ready;
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i)
        crc = uint16_t((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

namespace {

// One structure of the image: where it goes and how it is made.
struct Piece {
    enum Kind {
        IsoPvd,
        IsoTerminator,
        Vrs,
        MainVds,
        ReserveVds,
        Lvid,
        Anchor,
        FileSet,
        DirEntry,
        DirData,
        FileEntry,
        PathL,
        PathM,
        IsoDir,
        FileData
    } kind;
    // Absolute sector. Places the plan keeps relative to the UDF partition need kPartitionStart
    // added before they go in here.
    uint32_t start;
    uint32_t count;
    int item;  // ImageItem index where it applies
};

// Turns the finished plan into the bytes of one structure at a time. The methods set the fields
// that matter and leave the rest alone, so each needs a zero-filled buffer of the piece's full
// sector count. The plan is held by reference and must outlive the generator.
class Generator {
public:
    explicit Generator(const ImagePlan::Impl& m) : m_plan(m) {}

    void make(const Piece& pc, uint8_t* out) const
    {
        switch (pc.kind) {
        case Piece::IsoPvd: isoPvd(out); break;
        case Piece::IsoTerminator:
            out[0] = 255;
            memcpy(out + 1, "CD001", 5);
            out[6] = 1;
            break;
        case Piece::Vrs:
            for (int i = 0; i < 3; ++i) {
                uint8_t* s = out + i * kSectorSize;
                // Byte 0, the structure type, stays zero from the cleared buffer.
                memcpy(s + 1, i == 0 ? "BEA01" : i == 1 ? "NSR02" : "TEA01", 5);
                s[6] = 1;
            }
            break;
        // The main and reserve sequences carry the same descriptors; they differ in the base
        // sector, which goes into each tag and so changes the checksums.
        case Piece::MainVds: vds(out, kMainVdsSector); break;
        case Piece::ReserveVds: vds(out, kReserveVdsSector); break;
        case Piece::Lvid: lvid(out); break;
        case Piece::Anchor: anchor(out, pc.start); break;
        case Piece::FileSet: fileSet(out); break;
        case Piece::DirEntry:
        case Piece::FileEntry: fileEntry(out, m_plan.items[pc.item]); break;
        case Piece::DirData: fids(out, m_plan.items[pc.item]); break;
        case Piece::PathL: pathTable(out, false); break;
        case Piece::PathM: pathTable(out, true); break;
        case Piece::IsoDir: isoDir(out, m_plan.items[pc.item]); break;
        // File contents are streamed by ImagePlan::write and do not pass through here.
        case Piece::FileData: break;
        }
    }

private:
    const ImagePlan::Impl& m_plan;

    // The recording time comes from the options, not from the clock, so the stamps agree in all
    // volume structures of the image.
    int64_t now() const { return m_plan.options.recordingTime; }

    static size_t isoRecord(uint8_t* p, const std::string& id, uint32_t extent, uint32_t length, uint8_t flags,
                            int64_t mtime)
    {
        size_t len = isoRecordSize(id.size());
        memset(p, 0, len);
        // The record length is a single byte, so the identifier has to be short enough for the
        // padded record to stay within 255 bytes.
        p[0] = uint8_t(len);
        putBoth32(p + 2, extent);
        putBoth32(p + 10, length);
        isoDate7(p + 18, mtime);
        p[25] = flags;
        putBoth16(p + 28, 1);
        p[32] = uint8_t(id.size());
        memcpy(p + 33, id.data(), id.size());
        return len;
    }

    // Records have an even length: 33 fixed bytes, the identifier, and a pad byte when the
    // identifier's length is even. "README.TXT;1" has 12 characters and gives 46; the one-byte
    // identifiers of a folder and its parent give 34.
    static size_t isoRecordSize(size_t idLen) { return 33 + idLen + ((idLen % 2) == 0 ? 1 : 0); }

    // A folder's recorded length is whole sectors, not the bytes in use: 2100 bytes of records are
    // stated as 4096. Every record that points at a folder goes through this, so they agree.
    uint32_t dirDataLength(const ImageItem& d) const { return sectorsFor(d.isoBytes) * kSectorSize; }

    void isoPvd(uint8_t* p) const
    {
        p[0] = 1;
        memcpy(p + 1, "CD001", 5);
        p[6] = 1;
        isoText(p + 8, 32, "", false);
        isoText(p + 40, 32, m_plan.options.label, true);
        // Multi-byte numbers here are stored in both byte orders side by side, except the path
        // table locations below, where each table is named in its own byte order.
        putBoth32(p + 80, m_plan.total);
        putBoth16(p + 120, 1);
        putBoth16(p + 124, 1);
        putBoth16(p + 128, kSectorSize);
        putBoth32(p + 132, m_plan.pathTableBytes);
        put32le(p + 140, m_plan.pathTableL);
        put32be(p + 148, m_plan.pathTableM);
        const ImageItem& root = m_plan.items[0];
        // The root has no parent record to describe it, so its record is embedded here, with the
        // same extent and length as its own first entry. The identifier is one zero byte, built by
        // count because a "\0" literal would convert to an empty string.
        isoRecord(p + 156, std::string(1, '\0'), root.isoSector, dirDataLength(root), 0x02, now());
        isoText(p + 190, 128, m_plan.options.volumeSet, false);
        isoText(p + 318, 128, m_plan.options.publisher, false);
        isoText(p + 446, 128, m_plan.options.preparer, false);
        isoText(p + 574, 128, m_plan.options.application, false);
        isoText(p + 702, 37, "", true);
        isoText(p + 739, 37, "", true);
        isoText(p + 776, 37, "", true);
        isoDate17(p + 813, now());
        isoDate17(p + 830, now());
        isoDateUnset(p + 847);
        isoDateUnset(p + 864);
        p[881] = 1;
    }

    void isoDir(uint8_t* out, const ImageItem& d) const
    {
        uint32_t used = 0;
        // Places one record after the previous one. The records and the gaps between them must fit
        // the isoBytes of the plan, since the buffer is that figure rounded up to sectors.
        auto add = [&](const std::string& id, uint32_t extent, uint32_t length, uint8_t flags, int64_t mtime) {
            size_t rec = isoRecordSize(id.size());
            uint32_t inSector = used % kSectorSize;
            // A record may not cross a sector boundary. With 2030 bytes used in the sector and a
            // 46-byte record, the position moves to 2048; the 18 bytes passed over stay zero,
            // which tells a reader to go on to the next sector.
            if (inSector + rec > kSectorSize)
                used += kSectorSize - inSector;
            used += uint32_t(isoRecord(out + used, id, extent, length, flags, mtime));
        };
        // The parent comes from the ISO 9660 tree, so a relocated folder's parent entry leads to
        // the folder it was moved into.
        const ImageItem& parent = m_plan.items[d.isoParent];
        add(std::string(1, '\0'), d.isoSector, dirDataLength(d), 0x02, d.mtime);
        add(std::string(1, '\1'), parent.isoSector, dirDataLength(parent), 0x02, parent.mtime);
        for (int c : d.isoChildren) {
            const ImageItem& it = m_plan.items[c];
            if (it.isDir) {
                add(it.isoIdentifier(), it.isoSector, dirDataLength(it), 0x02, it.mtime);
                continue;
            }
            // Files over 4 GiB are several records with the multi-extent flag on all but the last.
            uint64_t left = it.size;
            uint32_t sector = it.dataSector;
            // The loop body runs at least once, so an empty file still gets a record, with length
            // 0. A file of 5 GiB gets two: 4294965248 bytes flagged 0x80, then 1073743872 bytes
            // starting 2097151 sectors further on.
            do {
                uint64_t part = std::min(left, kIsoMaxExtent);
                left -= part;
                add(it.isoIdentifier(), sector, uint32_t(part), left ? 0x80 : 0x00, it.mtime);
                sector += uint32_t(part / kSectorSize);
            } while (left);
        }
    }

    // Writes the same entries in the same order for both tables; only the byte order of the sector
    // and parent number changes. An entry is 8 bytes plus the name, padded to even: "SUB" takes 12
    // bytes and "VIDEO_TS" 16.
    void pathTable(uint8_t* out, bool bigEndian) const
    {
        size_t o = 0;
        for (int d : m_plan.isoDirOrder) {
            const ImageItem& it = m_plan.items[d];
            std::string id = d == 0 ? std::string(1, '\0') : it.isoBase;
            out[o] = uint8_t(id.size());
            out[o + 1] = 0;
            // Parents are named by their number in the table, not by sector. The field has 16
            // bits, so path numbers must not exceed 65535.
            int parentNumber = m_plan.items[it.isoParent].pathNumber;
            if (bigEndian) {
                put32be(out + o + 2, it.isoSector);
                put16be(out + o + 6, uint32_t(parentNumber));
            } else {
                put32le(out + o + 2, it.isoSector);
                put16le(out + o + 6, uint32_t(parentNumber));
            }
            memcpy(out + o + 8, id.data(), id.size());
            o += 8 + id.size() + (id.size() % 2);
        }
    }

    std::string volumeSetId() const
    {
        // The first 16 characters should be unique: the recording time and the size.
        char buf[40];
        // Each value fills exactly eight hex digits, so the 16 characters come first and a cut by
        // dstring shortens the label instead.
        snprintf(buf, sizeof buf, "%08X%08X", uint32_t(now()), m_plan.total);
        return std::string(buf) + " " + m_plan.options.label;
    }

    // Fills six descriptors in consecutive sectors from base, numbered 0 to 4 in sequence and
    // closed by a terminator. Each tag must carry the sector where that copy really lies.
    void vds(uint8_t* out, uint32_t base) const
    {
        // Primary volume descriptor.
        uint8_t* d = out;
        put32le(d + 16, 0);
        put32le(d + 20, 0);
        dstring(d + 24, 32, m_plan.options.label);
        put16le(d + 56, 1);
        put16le(d + 58, 1);
        put16le(d + 60, 2);
        put16le(d + 62, 2);
        put32le(d + 64, 1);
        put32le(d + 68, 1);
        dstring(d + 72, 128, volumeSetId());
        charspec(d + 200);
        charspec(d + 264);
        implRegid(d + 344);
        udfTimestamp(d + 376, now());
        implRegid(d + 388);
        finishTag(d, 1, base, 512);

        // Implementation use volume descriptor (logical volume information).
        d = out + kSectorSize;
        put32le(d + 16, 1);
        regid(d + 20, "*UDF LV Info", kUdfSuffix, 4);
        charspec(d + 52);
        dstring(d + 116, 128, m_plan.options.label);
        implRegid(d + 352);
        finishTag(d, 4, base + 1, 512);

        // Partition descriptor: one read-only partition from the anchor on.
        d = out + 2 * kSectorSize;
        put32le(d + 16, 2);
        // Marks the partition as allocated; the next field gives it number 0, which the partition
        // map of the logical volume descriptor repeats.
        put16le(d + 20, 1);
        put16le(d + 22, 0);
        regid(d + 24, "+NSR02", nullptr, 0);
        put32le(d + 184, 1);
        put32le(d + 188, kPartitionStart);
        // The partition ends just before the last anchor, so blocks are addressed from
        // kPartitionStart up to lastAnchor - 1.
        put32le(d + 192, m_plan.partitionLength());
        implRegid(d + 196);
        finishTag(d, 5, base + 2, 512);

        // Logical volume descriptor.
        d = out + 3 * kSectorSize;
        put32le(d + 16, 3);
        charspec(d + 20);
        dstring(d + 84, 128, m_plan.options.label);
        put32le(d + 212, kSectorSize);
        domainRegid(d + 216);
        // Block 0 of the partition is where piecesOf puts the file set, at kPartitionStart; moving
        // one means moving the other.
        longAd(d + 248, kSectorSize, 0);  // file set descriptor
        put32le(d + 264, 6);
        put32le(d + 268, 1);
        implRegid(d + 272);
        put32le(d + 432, 2 * kSectorSize);
        put32le(d + 436, kLvidSector);
        d[440] = 1;  // type 1 partition map
        d[441] = 6;
        put16le(d + 442, 1);
        put16le(d + 444, 0);
        // 440 fixed bytes plus the 6-byte partition map; a further map would need a larger table
        // length, map count and length here.
        finishTag(d, 6, base + 3, 446);

        // Unallocated space descriptor: nothing is free.
        d = out + 4 * kSectorSize;
        put32le(d + 16, 4);
        put32le(d + 20, 0);
        // 24 bytes is the descriptor with no allocation descriptors behind it.
        finishTag(d, 7, base + 4, 24);

        d = out + 5 * kSectorSize;
        // Tag 8 is the terminating descriptor, at which a reader stops; the rest of the 16-sector
        // extent is left as zeros.
        finishTag(d, 8, base + 5, 512);
    }

    void lvid(uint8_t* out) const
    {
        uint8_t* d = out;
        udfTimestamp(d + 16, now());
        put32le(d + 28, 1);  // closed
        // The first unique id not yet given out, so it has to be above those in the file entries.
        put64le(d + 40, m_plan.nextUniqueId);
        put32le(d + 72, 1);
        // The implementation use area runs from byte 88 to 133, 46 bytes, which is why the tag
        // length below is 134.
        put32le(d + 76, 46);
        put32le(d + 80, 0);  // free blocks
        put32le(d + 84, m_plan.partitionLength());
        implRegid(d + 88);
        put32le(d + 120, uint32_t(m_plan.fileCount));
        put32le(d + 124, uint32_t(m_plan.dirCount));
        put16le(d + 128, 0x0102);
        put16le(d + 130, 0x0102);
        put16le(d + 132, 0x0102);
        finishTag(d, 9, kLvidSector, 134);
        finishTag(out + kSectorSize, 8, kLvidSector + 1, 512);
    }

    void anchor(uint8_t* d, uint32_t sector) const
    {
        // States the full 16 sectors, 32768 bytes, although six are filled. Both anchors have the
        // same contents; only the sector in the tag differs.
        put32le(d + 16, kVdsSectors * kSectorSize);
        put32le(d + 20, kMainVdsSector);
        put32le(d + 24, kVdsSectors * kSectorSize);
        put32le(d + 28, kReserveVdsSector);
        finishTag(d, 2, sector, 512);
    }

    void fileSet(uint8_t* out) const
    {
        uint8_t* d = out;
        udfTimestamp(d + 16, now());
        put16le(d + 28, 3);
        put16le(d + 30, 3);
        put32le(d + 32, 1);
        put32le(d + 36, 1);
        charspec(d + 48);
        dstring(d + 112, 128, m_plan.options.label);
        charspec(d + 240);
        dstring(d + 304, 32, m_plan.options.label);
        longAd(d + 400, kSectorSize, m_plan.items[0].feLbn);
        domainRegid(d + 416);
        // Tag locations inside the partition count from its start, so the file set is at 0 and its
        // terminator at 1.
        finishTag(d, 256, 0, 512);
        finishTag(out + kSectorSize, 8, 1, 512);
    }

    void fileEntry(uint8_t* d, const ImageItem& it) const
    {
        // ICB tag: strategy 4, one entry, short allocation descriptors.
        put16le(d + 20, 4);
        put16le(d + 24, 1);
        // File type 4 is a directory and 5 a plain file. The zero flags below select short
        // allocation descriptors.
        d[27] = it.isDir ? 4 : 5;
        put16le(d + 34, 0);
        put32le(d + 36, 0xFFFFFFFF);  // no user id
        put32le(d + 40, 0xFFFFFFFF);  // no group id
        // Read (and search for folders) for owner, group and others.
        put32le(d + 44, it.isDir ? 0x14A5 : 0x1084);
        // A folder is linked once from its parent and once from the parent entry of each
        // subfolder, so three subfolders make 4.
        put16le(d + 48, it.isDir ? uint32_t(1 + it.subdirs) : 1);
        uint64_t length = it.isDir ? it.fidBytes : it.size;
        put64le(d + 56, length);
        put64le(d + 64, sectorsFor(length));
        udfTimestamp(d + 72, it.mtime);
        udfTimestamp(d + 84, it.mtime);
        udfTimestamp(d + 96, it.mtime);
        put32le(d + 108, 1);
        implRegid(d + 128);
        put64le(d + 160, it.uniqueId);
        put32le(d + 168, 0);
        size_t nAds = 0;
        uint8_t* ad = d + kFileEntryHeader;
        if (it.isDir) {
            put32le(ad, it.fidBytes);
            put32le(ad + 4, it.fidLbn);
            nAds = 1;
        } else {
            uint64_t left = it.size;
            uint32_t lbn = it.dataSector - kPartitionStart;
            // An empty file gets no descriptors. One of 5 GiB gets six: five of 1073739776 bytes,
            // each 524287 blocks long, and a last one of 10240 bytes. Together they must fit
            // behind the header in the one sector, at most kMaxShortAds.
            while (left) {
                uint64_t part = std::min(left, kUdfMaxExtent);
                put32le(ad + nAds * 8, uint32_t(part));
                put32le(ad + nAds * 8 + 4, lbn);
                lbn += uint32_t(part / kSectorSize);
                left -= part;
                ++nAds;
            }
        }
        put32le(d + 172, uint32_t(nAds * 8));
        finishTag(d, 261, it.feLbn, kFileEntryHeader + nAds * 8);
    }

    // Writes the folder's UDF entries back to back. Unlike the ISO 9660 records they may cross
    // sector boundaries, so there are no gaps, and each tag names the block in which its entry
    // begins.
    void fids(uint8_t* out, const ImageItem& dir) const
    {
        uint32_t o = 0;
        auto one = [&](const ImageItem* target, const std::string& name, uint8_t characteristics) {
            uint8_t* d = out + o;
            put16le(d + 16, 1);
            d[18] = characteristics;
            d[19] = uint8_t(name.size());
            longAd(d + 20, kSectorSize, target->feLbn, uint32_t(target->uniqueId));
            put16le(d + 36, 0);
            memcpy(d + 38, name.data(), name.size());
            // Entries are padded to a multiple of four: a 9-byte name gives 47, rounded to 48, and
            // the nameless parent entry takes 40. The tag's CRC covers the padding too.
            uint32_t len = uint32_t((38 + name.size() + 3) / 4 * 4);
            finishTag(d, 257, dir.fidLbn + o / kSectorSize, len);
            o += len;
        };
        // 0x0A combines the parent bit 0x08 with the directory bit 0x02; such an entry carries no
        // name.
        one(&m_plan.items[dir.parent], std::string(), 0x0A);  // parent, a folder
        for (int c : dir.children) {
            const ImageItem& it = m_plan.items[c];
            one(&it, encodeCs0(decodeUtf8(it.name), 255), it.isDir ? 0x02 : 0x00);
        }
    }
};

// Lists the structures by absolute start sector so that the image can be written front to back.
// Unused sectors between pieces are not listed; write fills them with zeros.
std::vector<Piece> piecesOf(const ImagePlan::Impl& m)
{
    std::vector<Piece> v;
    v.push_back({Piece::IsoPvd, kPvdSector, 1, 0});
    v.push_back({Piece::IsoTerminator, kTerminatorSector, 1, 0});
    v.push_back({Piece::Vrs, kVrsSector, 3, 0});
    v.push_back({Piece::MainVds, kMainVdsSector, 6, 0});
    v.push_back({Piece::ReserveVds, kReserveVdsSector, 6, 0});
    v.push_back({Piece::Lvid, kLvidSector, 2, 0});
    v.push_back({Piece::Anchor, kAnchorSector, 1, 0});
    v.push_back({Piece::FileSet, kPartitionStart, 2, 0});
    for (int d : m.dirOrder) {
        const ImageItem& it = m.items[d];
        v.push_back({Piece::DirEntry, kPartitionStart + it.feLbn, 1, d});
        v.push_back({Piece::DirData, kPartitionStart + it.fidLbn, sectorsFor(it.fidBytes), d});
    }
    for (int f : m.dataOrder)
        v.push_back({Piece::FileEntry, kPartitionStart + m.items[f].feLbn, 1, f});
    v.push_back({Piece::PathL, m.pathTableL, sectorsFor(m.pathTableBytes), 0});
    v.push_back({Piece::PathM, m.pathTableM, sectorsFor(m.pathTableBytes), 0});
    for (int d : m.isoDirOrder)
        v.push_back({Piece::IsoDir, m.items[d].isoSector, sectorsFor(m.items[d].isoBytes), d});
    for (int f : m.dataOrder)
        v.push_back({Piece::FileData, m.items[f].dataSector, sectorsFor(m.items[f].size), f});
    v.push_back({Piece::Anchor, m.lastAnchor, 1, 0});
    // The sort must be stable: an empty file has no sectors and can share its start with the next
    // file, and write pairs file data with PlacedFile entries by order alone.
    std::stable_sort(v.begin(), v.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
    return v;
}

// A page-aligned byte buffer: the kernel copies whole pages in and out of it.
class PageBuffer {
public:
    // The memory is uninitialised, and since it comes from the aligned operator new it must go
    // back through the matching aligned delete. Copying is disabled because two owners would free
    // it twice.
    explicit PageBuffer(size_t n) : m_data(static_cast<uint8_t*>(::operator new(n, std::align_val_t(4096)))), m_size(n)
    {}
    ~PageBuffer() { ::operator delete(m_data, std::align_val_t(4096)); }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    uint8_t* data() { return m_data; }
    size_t size() const { return m_size; }
    uint8_t& operator[](size_t i) { return m_data[i]; }

private:
    uint8_t* m_data;
    size_t m_size;
};

// The sink gets the image in writes of at most 32 KiB, split 4 KiB past each
// 32 KiB boundary. A file system that caches in large folios gives a write
// folios as large as its length and alignment allow; large ones come from
// high-order free memory, which a loaded machine must compact for and a
// virtual machine may have handed back to its host, and copying into them cost
// up to four times more. Starting on an odd page keeps every folio at 16 KiB or
// less, in few calls.
constexpr uint64_t kWriteChunk = 32 * 1024;
constexpr uint64_t kWriteSkew = 4 * 1024;

// Collects the image in one buffer and hands it to the sink when full.
class OutBuffer {
public:
    // The buffer size must not be zero: the loops below rely on there being room after every
    // flush.
    OutBuffer(ImageSink& sink, WriteObserver& obs, size_t bytes, uint64_t total)
        : m_sink(sink), m_obs(obs), m_buf(bytes), m_total(total)
    {}

    uint8_t* tail() { return m_buf.data() + m_len; }
    size_t room() const { return m_buf.size() - m_len; }
    // Call after placing n bytes at tail(), with n no greater than room(). A full buffer is
    // flushed at once, so room() is above zero again on return.
    void advance(size_t n)
    {
        m_len += n;
        if (m_len == m_buf.size())
            flush();
    }
    void append(const uint8_t* p, size_t n)
    {
        while (n) {
            size_t k = std::min(n, room());
            memcpy(tail(), p, k);
            p += k;
            n -= k;
            advance(k);
        }
    }
    void zeros(uint64_t n)
    {
        while (n) {
            size_t k = size_t(std::min<uint64_t>(n, room()));
            memset(tail(), 0, k);
            n -= k;
            advance(k);
        }
    }
    // Lent data is written from the lender's memory, without a copy, in
    // pieces that end 4 KiB past each 32 KiB boundary as the buffer's do (the
    // buffer also cuts at its own end); only what fills the buffer up to its
    // end or does not make a whole piece goes through it.
    void appendLent(const uint8_t* p, size_t n)
    {
        // Bytes already in the buffer come earlier in the image, so lent data first tops it up
        // until a flush empties it. Only then does m_done equal the current position and a direct
        // write land in the right place.
        while (n && m_len) {
            size_t k = std::min(n, room());
            memcpy(tail(), p, k);
            p += k;
            n -= k;
            advance(k);
        }
        while (n) {
            const uint64_t end = pieceEnd(m_done);
            const size_t piece = size_t(end - m_done);
            // A piece is at most 32 KiB and write makes the buffer at least that large, so this
            // rest fits.
            if (n < piece) {
                append(p, n);  // less than a piece: the buffer, empty, holds it
                return;
            }
            // Direct writes do not go through flush, so they check for cancellation and report
            // progress themselves.
            if (m_obs.cancelled())
                throw Cancelled();
            m_sink.write(p, piece);
            p += piece;
            n -= piece;
            m_done += piece;
            m_obs.progress(m_done, m_total);
        }
    }
    static uint64_t pieceEnd(uint64_t pos)
    {
        // Gives the first cut strictly after pos: 0 gives 4096, and 4096 gives 36864. A piece is
        // therefore between 1 byte and 32 KiB long, and the loops that use it make progress.
        return (pos + kWriteChunk - kWriteSkew) / kWriteChunk * kWriteChunk + kWriteSkew;
    }
    void flush()
    {
        if (m_obs.cancelled())
            throw Cancelled();
        // With a 32 KiB buffer starting at position 0 the writes are 4 KiB and then 28 KiB, and
        // each later full buffer splits the same way.
        for (size_t at = 0; at < m_len;) {
            const uint64_t pos = m_done + at;
            const size_t n = size_t(std::min<uint64_t>(pieceEnd(pos) - pos, m_len - at));
            m_sink.write(m_buf.data() + at, n);
            at += n;
        }
        m_done += m_len;
        m_len = 0;
        m_obs.progress(m_done, m_total);
    }
    uint64_t position() const { return m_done + m_len; }

private:
    ImageSink& m_sink;
    WriteObserver& m_obs;
    PageBuffer m_buf;
    size_t m_len = 0;
    uint64_t m_done = 0;
    uint64_t m_total;
};

// A stream may return fewer bytes than asked for before its end, so this repeats until n bytes are
// in; a short result means the end was reached.
size_t readFull(SourceStream& s, uint8_t* buf, size_t n)
{
    size_t got = 0;
    while (got < n) {
        size_t k = s.read(buf + got, n - got);
        if (k == 0)
            break;
        got += k;
    }
    return got;
}

}  // namespace

// Walks the pieces in sector order, filling gaps with zeros, generating the volume structures in
// memory and streaming file data. An exception leaves the sink with the part already written.
void ImagePlan::write(SourceReader& sources, ImageSink& sink, WriteObserver& observer, size_t bufferBytes) const
{
    const Impl& m = *m_impl;
    // Rounds down to whole sectors with a floor of 32 KiB, which appendLent depends on: 50000
    // becomes 49152 and 1000 becomes 32768.
    bufferBytes = std::max<size_t>(bufferBytes / kSectorSize * kSectorSize, 16 * kSectorSize);
    OutBuffer out(sink, observer, bufferBytes, byteSize());
    Generator gen(m);
    std::vector<uint8_t> meta;
    size_t fileIndex = 0;
    for (const Piece& pc : piecesOf(m)) {
        uint64_t at = uint64_t(pc.start) * kSectorSize;
        // Also protects the unsigned subtraction below, which would wrap to a huge count of zeros.
        if (out.position() > at)
            throw ImageError("internal layout error: overlapping structures");
        out.zeros(at - out.position());
        if (pc.kind != Piece::FileData) {
            // Clears the bytes left from the previous piece, as the generator expects zeros
            // wherever it writes nothing.
            meta.assign(size_t(pc.count) * kSectorSize, 0);
            gen.make(pc, meta.data());
            out.append(meta.data(), meta.size());
            continue;
        }
        // Relies on the FileData pieces arriving in dataOrder, to which files is parallel.
        const PlacedFile& pf = m.files[fileIndex++];
        observer.fileStarted(pf);
        std::unique_ptr<SourceStream> in = sources.open(pf.source);
        uint64_t left = pf.size;
        while (left && in->lends()) {
            const uint8_t* lent = nullptr;
            // Asks for at most 1 GiB at a time, so the count fits size_t on 32-bit platforms as
            // well.
            size_t got = in->borrow(&lent, size_t(std::min<uint64_t>(left, size_t(1) << 30)));
            if (got == 0)
                throw ImageError("\"" + pf.source + "\" is shorter than when it was added");
            left -= got;
            out.appendLent(lent, got);
        }
        while (left) {
            // Reads straight into the free part of the buffer, which saves a copy. room() is not
            // zero here because advance flushes a full buffer.
            size_t want = size_t(std::min<uint64_t>(left, out.room()));
            size_t got = readFull(*in, out.tail(), want);
            if (got == 0)
                throw ImageError("\"" + pf.source + "\" is shorter than when it was added");
            left -= got;
            out.advance(got);
        }
        // The planned size is already fixed in both file systems, so one more byte is requested to
        // detect a longer source. A lending stream must therefore answer read too, continuing
        // where borrow stopped.
        uint8_t extra;
        if (in->read(&extra, 1) != 0)
            throw ImageError("\"" + pf.source + "\" grew after it was added");
        // Pads to the sector end: 5000 bytes need 1144 zeros, while a size that is a multiple of
        // 2048, or zero, needs none.
        out.zeros((kSectorSize - pf.size % kSectorSize) % kSectorSize);
    }
    // Fills up to the planned total, then hands over whatever is still in the buffer, since a
    // partly filled one is not flushed by advance.
    out.zeros(byteSize() - out.position());
    out.flush();
}

// Compares file contents, not the volume structures. A file that fails is reported and counted,
// and the run goes on with the next; each file is left at its first faulty block.
int ImagePlan::verify(ImageSource& image, SourceReader& sources, VerifyObserver& observer, size_t bufferBytes) const
{
    const Impl& m = *m_impl;
    bufferBytes = std::max<size_t>(bufferBytes, 64 * 1024);
    PageBuffer a(bufferBytes), b(bufferBytes);
    uint64_t total = 0, done = 0;
    for (const PlacedFile& f : m.files)
        total += f.size;
    int failed = 0;
    for (const PlacedFile& f : m.files) {
        if (observer.cancelled())
            throw Cancelled();
        observer.fileStarted(f);
        std::string why;
        uint64_t off = 0;
        try {
            std::unique_ptr<SourceStream> in = sources.open(f.source);
            while (off < f.size && why.empty()) {
                if (observer.cancelled())
                    throw Cancelled();
                size_t n = size_t(std::min<uint64_t>(f.size - off, bufferBytes));
                size_t gotImage = image.readAt(uint64_t(f.sector) * kSectorSize + off, a.data(), n);
                size_t gotSource = readFull(*in, b.data(), n);
                if (gotImage != n) {
                    why = "the image ends inside the file";
                } else if (gotSource != n) {
                    why = "the source file is shorter than the recorded one";
                } else if (memcmp(a.data(), b.data(), n) != 0) {
                    size_t i = 0;
                    // Needs no bound, because memcmp has just found a difference within these n
                    // bytes.
                    while (a[i] == b[i])
                        ++i;
                    why = "differs from the source at byte " + std::to_string(off + i);
                }
                off += n;
                done += n;
                observer.progress(done, total);
            }
        } catch (const ImageError& e) {
            why = e.what();
        }
        if (!why.empty()) {
            // Counts the bytes that were skipped, so progress still reaches the total: a 10 MiB
            // file that fails in its first 1 MiB block adds the other 9 here, and one that could
            // not be opened adds its full size.
            done += f.size - std::min(off, f.size);
            ++failed;
            observer.fileFailed(f, why);
        }
    }
    return failed;
}

}  // namespace burnimage
