#include "core/SourceReading.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/OutputCheckParts.h"
#include "external/wire/StampClock.h"

using namespace outputcheck;

namespace {

using Kind = StampClock::Kind;
// What a picture stream's coding is known to be, where a program map says.
enum class PictureCoding { Unknown, Mpeg, Other };
using Packet = StampClock::Packet;
const int64_t kNone = StampClock::kNone;
const int64_t kSecondUs = 1000000;
const uint64_t kBlockBytes = 1 << 20;

// Reads `count` bytes at `offset` (fewer at the file's end) into `block`,
// whose memory serves block after block; false when none can be read.
bool ReadBlock(Reader& r, uint64_t offset, uint64_t count, std::vector<uint8_t>* block)
{
    if (offset >= r.Size())
        return false;
    block->resize(static_cast<size_t>(std::min(count, r.Size() - offset)));
    return r.Read(offset, block->data(), block->size());
}

// Ticks of a clock of `rate` a second as microseconds, without overflow.
int64_t TicksUs(int64_t ticks, uint64_t rate)
{
    const int64_t r = static_cast<int64_t>(rate);
    return ticks / r * kSecondUs + ticks % r * kSecondUs / r;
}

// A 90 kHz stamp of a PES header (-1: none) in microseconds.
int64_t PesUs(int64_t ticks)
{
    return ticks < 0 ? kNone : TicksUs(ticks, 90000);
}

// Hands a source's packets to the clock in the order they are read, as the
// encoder's demuxer hands them out. A packet whose length the file does not
// tell (a picture's, a sound's whose frames this reading does not know)
// lasts until the next of its stream, and the last as long as the one
// before: each waits for the next.
class Feed {
public:
    void Frame(const Packet& packet) { Push(packet); }
    void Stamped(Packet packet)
    {
        // A frame shown as it is decoded carries its shown stamp alone.
        if (packet.dts == kNone)
            packet.dts = packet.pts;
        auto waiting = m_waiting.find(packet.stream);
        if (waiting == m_waiting.end()) {
            m_waiting[packet.stream] = packet;
            return;
        }
        Packet before = waiting->second;
        const int64_t apart = packet.dts - before.dts;
        if (apart > 0)
            m_usual[packet.stream] = apart;
        before.duration = m_usual[packet.stream];
        waiting->second = packet;
        Push(before);
    }
    void End()
    {
        for (auto& waiting : m_waiting) {
            waiting.second.duration = m_usual[waiting.first];
            Push(waiting.second);
        }
        m_waiting.clear();
        m_clock.End();
        Drain();
    }
    // From the earliest frame of any picture or sound stream to where the
    // latest one ends; below 0 when none came.
    double Reach() const
    {
        int64_t first = kNone, end = kNone;
        for (int stream : m_streams) {
            const StampClock::Span* span = m_clock.SpanOf(stream);
            if (span == nullptr)
                continue;
            first = first == kNone ? span->first : std::min(first, span->first);
            end = end == kNone ? span->end : std::max(end, span->end);
        }
        return first == kNone ? -1 : static_cast<double>(end - first) / kSecondUs;
    }
    const StampClock& Clock() const { return m_clock; }

private:
    void Push(const Packet& packet)
    {
        m_streams.insert(packet.stream);
        m_clock.Push(packet);
        Drain();
    }
    void Drain()
    {
        StampClock::Verdict verdict;
        while (m_clock.Pop(&verdict)) {}
    }

    StampClock m_clock;
    std::set<int> m_streams;
    std::map<int, Packet> m_waiting;
    std::map<int, int64_t> m_usual;
};

// A picture or sound stream of a program or transport stream, given its PES
// packets' payloads in the order they are read.
class Elementary {
public:
    virtual ~Elementary() = default;
    // A PES packet's payload (`starts`: its start, with `pts` and `dts`,
    // kNone where it has none), or, in a transport stream, the rest of it.
    virtual void Add(const uint8_t* bytes, size_t count, bool starts, int64_t pts, int64_t dts, int64_t pos,
                     Feed& feed) = 0;
    virtual void End(Feed& feed) = 0;

protected:
    // Where a PES packet with stamps starts among the stream's bytes: its
    // stamps belong to the first frame that starts in it, or after it.
    struct Mark {
        uint64_t at;
        int64_t pts, dts, pos;
    };
    // The stamps of a frame that starts at `at`; false when none.
    bool TakeMark(uint64_t at, Mark* mark)
    {
        bool found = false;
        while (!m_marks.empty() && m_marks.front().at <= at) {
            *mark = m_marks.front();
            m_marks.pop_front();
            found = true;
        }
        return found;
    }
    // A stream read by its stamped PES packets: each is a packet, lasting
    // until the next.
    void MarksAsPackets(int stream, Kind kind, Feed& feed)
    {
        for (const Mark& mark : m_marks)
            feed.Stamped(Packet{stream, kind, mark.dts, mark.pts, 0, mark.pos});
        m_marks.clear();
    }

    std::deque<Mark> m_marks;
};

// A sound stream read as its frames, as a demuxer's parser hands them out:
// each frame starts where the one before ended and takes the stamps of the
// PES packet it is the first frame to start in; one that starts in none
// follows on from the one before. A stream of frames this reading does not
// know (PCM, DTS) is read by its stamped PES packets instead.
class SoundFrames : public Elementary {
public:
    explicit SoundFrames(int stream) : m_stream(stream) {}

    void Add(const uint8_t* bytes, size_t count, bool starts, int64_t pts, int64_t dts, int64_t pos,
             Feed& feed) override
    {
        if (starts && pts != kNone) {
            if (m_byPes) {
                feed.Stamped(Packet{m_stream, Kind::Sound, dts, pts, 0, pos});
                return;
            }
            m_marks.push_back(Mark{m_taken + m_bytes.size(), pts, dts, pos});
        }
        if (m_byPes)
            return;
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        Split(feed, false);
    }
    void End(Feed& feed) override { Split(feed, true); }

private:
    // Bytes looked through for two frames in a row before the stream is
    // taken for one of frames this reading does not know.
    static const size_t kLookBytes = 64 * 1024;

    // Which frames the stream holds: two whole ones in a row of one kind.
    bool FindFrames()
    {
        for (FrameParser parse : {&AdtsFrame, &Mp3Frame, &Ac3Frame}) {
            for (size_t at = 0; at + 8 <= m_bytes.size() && at < kLookBytes; ++at) {
                FrameInfo frame, next;
                if (!parse(&m_bytes[at], &frame) || frame.rate <= 0 || frame.samples <= 0 ||
                    frame.bytes + 8 > m_bytes.size() - at || !parse(&m_bytes[at + frame.bytes], &next) ||
                    next.rate != frame.rate)
                    continue;
                m_parse = parse;
                return true;
            }
        }
        return false;
    }

    void Split(Feed& feed, bool ending)
    {
        if (m_parse == nullptr && !FindFrames()) {
            if (m_bytes.size() < kLookBytes && !ending)
                return;
            // No frames it knows: its PES packets are its packets.
            m_byPes = true;
            MarksAsPackets(m_stream, Kind::Sound, feed);
            m_bytes.clear();
            return;
        }
        size_t at = 0;
        while (m_bytes.size() - at >= 8) {
            FrameInfo frame;
            if (!m_parse(&m_bytes[at], &frame) || frame.rate <= 0 || frame.samples <= 0) {
                ++at;  // no frame starts here: the next that does
                continue;
            }
            if (frame.bytes > m_bytes.size() - at)
                break;  // the rest of it comes with the next payload
            Mark mark = {};
            const bool stamped = TakeMark(m_taken + at, &mark);
            if (stamped)
                m_pos = mark.pos;
            const int64_t pts = stamped ? mark.pts : m_next;
            const int64_t duration = static_cast<int64_t>(frame.samples) * kSecondUs / frame.rate;
            if (pts != kNone) {
                const int64_t dts = stamped && mark.dts != kNone ? mark.dts : pts;
                feed.Frame(Packet{m_stream, Kind::Sound, dts, pts, duration, m_pos});
                m_next = pts + duration;
            }
            at += frame.bytes;
        }
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(at));
        m_taken += at;
    }

    int m_stream;
    FrameParser m_parse = nullptr;
    bool m_byPes = false;
    std::vector<uint8_t> m_bytes;  // not yet split
    uint64_t m_taken = 0;          // the stream's bytes before m_bytes
    int64_t m_next = kNone;        // where the next frame starts when it has no stamps of its own
    int64_t m_pos = -1;
};

// A picture stream. MPEG-1 and MPEG-2 video is read as its pictures, as a
// demuxer's parser hands them out: a muxer stamps only some of them (a DVD's
// I and P pictures), and a picture without stamps is decoded a frame after
// the one before, at the rate its sequence header states (a field picture
// half a frame, one that repeats a field half a frame more). Other picture
// streams are muxed a picture a PES packet, each stamped: they are read by
// their stamped PES packets.
class PictureFrames : public Elementary {
public:
    PictureFrames(int stream, PictureCoding coding)
        : m_stream(stream), m_mode(coding == PictureCoding::Mpeg    ? Mode::Pictures
                                   : coding == PictureCoding::Other ? Mode::ByPes
                                                                    : Mode::Unknown)
    {}

    void Add(const uint8_t* bytes, size_t count, bool starts, int64_t pts, int64_t dts, int64_t pos,
             Feed& feed) override
    {
        if (starts && pts != kNone) {
            // A stream whose second stamped packet came with no sequence
            // header before it is no MPEG-1 or MPEG-2 video.
            if (m_mode == Mode::Unknown && !m_marks.empty()) {
                m_mode = Mode::ByPes;
                MarksAsPackets(m_stream, Kind::Picture, feed);
            }
            if (m_mode == Mode::ByPes) {
                feed.Stamped(Packet{m_stream, Kind::Picture, dts, pts, 0, pos});
                return;
            }
            m_marks.push_back(Mark{m_taken + m_carry.size(), pts, dts, pos});
        }
        if (m_mode == Mode::ByPes)
            return;
        std::vector<uint8_t> bytesNow = std::move(m_carry);
        bytesNow.insert(bytesNow.end(), bytes, bytes + count);
        Scan(bytesNow, feed);
    }
    void End(Feed& feed) override
    {
        if (m_mode == Mode::Pictures)
            EmitPending(feed);
        else
            MarksAsPackets(m_stream, Kind::Picture, feed);
    }

private:
    enum class Mode { Unknown, Pictures, ByPes };
    // Bytes kept from one payload to the next: a start code and the fields
    // after it that are read.
    static const size_t kKeep = 8;

    struct Picture {
        int64_t dts, pts, pos;
        int64_t duration;
    };

    // Looks through `bytes` (the bytes kept, then a payload's) for start
    // codes: each picture's start ends the one before.
    void Scan(std::vector<uint8_t>& bytes, Feed& feed)
    {
        const uint64_t base = m_taken;  // where `bytes` start among the stream's
        size_t at = 0;
        for (; at + kKeep <= bytes.size(); ++at) {
            const uint8_t* p = &bytes[at];
            if (p[0] != 0 || p[1] != 0 || p[2] != 1)
                continue;
            if (p[3] == 0xB3) {
                static const int kRates[9][2] = {{0, 1},  {24000, 1001}, {24, 1},       {25, 1}, {30000, 1001},
                                                 {30, 1}, {50, 1},       {60000, 1001}, {60, 1}};
                const int code = p[7] & 0x0F;
                if (code >= 1 && code <= 8)
                    m_frameUs = kSecondUs * kRates[code][1] / kRates[code][0];
                if (m_mode == Mode::Unknown)
                    m_mode = Mode::Pictures;
            } else if (p[3] == 0x00 && m_mode == Mode::Pictures) {
                EmitPending(feed);
                StartPicture(base + at);
            } else if (p[3] == 0xB5 && (p[4] >> 4) == 8 && m_pending && m_frameUs > 0) {
                // The picture coding extension: a field picture, a repeated field.
                const int structure = p[6] & 3;
                const bool repeat = (p[7] & 0x02) != 0;
                m_picture.duration = structure != 3 ? m_frameUs / 2 : repeat ? m_frameUs * 3 / 2 : m_frameUs;
            }
        }
        m_taken = base + at;
        m_carry.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    }

    void StartPicture(uint64_t at)
    {
        Mark mark = {};
        if (TakeMark(at, &mark)) {
            m_picture = Picture{mark.dts != kNone ? mark.dts : mark.pts, mark.pts, mark.pos, m_frameUs};
        } else if (m_next != kNone) {
            m_picture = Picture{m_next, kNone, m_pos, m_frameUs};
        } else {
            m_pending = false;  // before any stamp: no time to place it at
            return;
        }
        m_pos = m_picture.pos;
        m_pending = true;
    }

    void EmitPending(Feed& feed)
    {
        if (!m_pending)
            return;
        m_pending = false;
        feed.Frame(Packet{m_stream, Kind::Picture, m_picture.dts, m_picture.pts, m_picture.duration, m_picture.pos});
        m_next = m_picture.dts + m_picture.duration;
    }

    int m_stream;
    Mode m_mode;
    std::vector<uint8_t> m_carry;  // the last bytes, not yet looked through
    uint64_t m_taken = 0;          // the stream's bytes before m_carry
    int64_t m_frameUs = 0;         // a frame's length by the sequence header
    bool m_pending = false;        // m_picture started, its end not yet found
    Picture m_picture = {};
    int64_t m_next = kNone;  // where the next picture is decoded when it has no stamps of its own
    int64_t m_pos = -1;
};

// The readings of a file's streams by their number (a transport stream's
// 13-bit packet id, a program stream's stream id or private sub-stream):
// looked up for every packet.
using Streams = std::vector<std::unique_ptr<Elementary>>;
const size_t kStreamNumbers = 0x2000;

// One PES packet's start: its stamps and payload to its stream's reading.
void TakePes(int stream, Kind kind, const uint8_t* pes, size_t length, size_t skip, int64_t pos, Streams& streams,
             Feed& feed, PictureCoding coding = PictureCoding::Unknown)
{
    int64_t pts = -1, dts = -1;
    size_t payload = 0;
    if ((kind != Kind::Picture && kind != Kind::Sound) || !PesStamps(pes, length, &pts, &dts, &payload) ||
        payload + skip > length)
        return;
    std::unique_ptr<Elementary>& reading = streams[static_cast<size_t>(stream)];
    if (!reading) {
        if (kind == Kind::Picture)
            reading.reset(new PictureFrames(stream, coding));
        else
            reading.reset(new SoundFrames(stream));
    }
    reading->Add(pes + payload + skip, length - payload - skip, true, PesUs(pts), PesUs(dts), pos, feed);
}

void EndStreams(Streams& streams, Feed& feed)
{
    for (std::unique_ptr<Elementary>& reading : streams)
        if (reading)
            reading->End(feed);
    feed.End();
}

// ---------------------------------------------------------------- program streams

// A program stream's streams: by their stream id, and in private stream 1
// (a DVD's AC-3, DTS and PCM sound, its subpictures) by the sub-stream id
// its payload starts with, which is followed by a header of its own.
bool ReadProgramStream(Reader& r, Feed& feed)
{
    Streams streams(kStreamNumbers);
    const uint64_t size = r.Size();
    uint64_t at = 0;
    std::vector<uint8_t> block;
    while (at < size) {
        if (!ReadBlock(r, at, kBlockBytes, &block))
            return false;
        const bool openEnd = at + block.size() < size;
        bool endCode = false;
        size_t stop = 0;
        const auto visit = [&](const uint8_t* pes, size_t length) {
            const int id = pes[3];
            const int64_t pos = static_cast<int64_t>(at + static_cast<uint64_t>(pes - block.data()));
            if (id >= 0xE0 && id <= 0xEF) {
                TakePes(id, Kind::Picture, pes, length, 0, pos, streams, feed);
            } else if (id >= 0xC0 && id <= 0xDF) {
                TakePes(id, Kind::Sound, pes, length, 0, pos, streams, feed);
            } else if (id == 0xBD) {
                int64_t pts = -1, dts = -1;
                size_t payload = 0;
                if (!PesStamps(pes, length, &pts, &dts, &payload) || payload >= length)
                    return;
                const int sub = pes[payload];
                if (sub >= 0x80 && sub <= 0xCF)
                    TakePes(0x100 | sub, Kind::Sound, pes, length, sub >= 0xA0 && sub <= 0xAF ? 7 : 4, pos, streams,
                            feed);
            }
        };
        if (!WalkPacks(block, 0, openEnd, &endCode, &stop, visit))
            return false;
        if (!openEnd || endCode)
            break;
        if (stop == 0)
            return false;
        at += stop;
    }
    EndStreams(streams, feed);
    return true;
}

// ---------------------------------------------------------------- transport streams

// A stream's kind by its type in the program map, and for private data by
// its descriptors (AC-3, E-AC-3, DTS, AAC, or a registration naming them);
// Unknown where the type does not say.
Kind KindOfStreamType(uint8_t type, const uint8_t* descriptors, size_t length)
{
    static const uint8_t kPictures[] = {0x01, 0x02, 0x10, 0x1B, 0x1F, 0x20, 0x24, 0x42, 0xD1, 0xEA};
    static const uint8_t kSounds[] = {0x03, 0x04, 0x0F, 0x11, 0x1C, 0x80, 0x81, 0x82,
                                      0x83, 0x84, 0x85, 0x86, 0x87, 0xA1, 0xA2};
    if (std::find(std::begin(kPictures), std::end(kPictures), type) != std::end(kPictures))
        return Kind::Picture;
    if (std::find(std::begin(kSounds), std::end(kSounds), type) != std::end(kSounds))
        return Kind::Sound;
    if (type != 0x06)
        return Kind::Unknown;
    for (size_t at = 0; at + 2 <= length && descriptors[at + 1] <= length - at - 2; at += 2 + descriptors[at + 1]) {
        const uint8_t tag = descriptors[at];
        if (tag == 0x6A || tag == 0x7A || tag == 0x7B || tag == 0x7C)
            return Kind::Sound;
        if (tag == 0x05 && descriptors[at + 1] >= 4) {
            const uint32_t name = Be32(&descriptors[at + 2]);
            for (uint32_t sound : {0x41432D33u, 0x45414333u, 0x44545331u, 0x44545332u, 0x44545333u, 0x4F707573u})
                if (name == sound)  // "AC-3", "EAC3", "DTS1".."DTS3", "Opus"
                    return Kind::Sound;
        }
    }
    return Kind::Other;  // subtitles, teletext, data
}

// Where a stream's kind is not in a program map: its PES stream id.
Kind KindOfStreamId(int id)
{
    return id >= 0xE0 && id <= 0xEF ? Kind::Picture : id >= 0xC0 && id <= 0xDF ? Kind::Sound : Kind::Other;
}

class TransportStream {
public:
    TransportStream(Reader& r, size_t packetBytes, Feed& feed) : m_r(r), m_packetBytes(packetBytes), m_feed(feed) {}

    bool Read()
    {
        const uint64_t size = m_r.Size();
        const size_t lead = m_packetBytes - 188;  // an M2TS packet's time code
        std::vector<uint8_t> block;
        for (uint64_t blockAt = 0; blockAt < size;) {
            if (!ReadBlock(m_r, blockAt, kBlockBytes / m_packetBytes * m_packetBytes, &block) ||
                block.size() % m_packetBytes != 0)
                return false;
            for (size_t at = 0; at < block.size(); at += m_packetBytes) {
                if (block[at + lead] != 0x47)
                    return false;
                Take(&block[at + lead], static_cast<int64_t>(blockAt + at));
            }
            blockAt += block.size();
        }
        EndStreams(m_streams, m_feed);
        return true;
    }

private:
    void Take(const uint8_t* p, int64_t pos)
    {
        // Packets marked damaged, scrambled or without payload tell nothing.
        if ((p[1] & 0x80) || (p[3] & 0xC0) || !(p[3] & 0x10))
            return;
        const bool starts = (p[1] & 0x40) != 0;
        const int pid = (p[1] & 0x1F) << 8 | p[2];
        size_t at = 4;
        if (p[3] & 0x20)
            at += 1 + p[4];
        if (at >= 188)
            return;
        const uint8_t* payload = p + at;
        const size_t length = 188 - at;
        if (pid == 0 || m_mapPids[static_cast<size_t>(pid)]) {
            TakeSection(pid, starts, payload, length);
            return;
        }
        if (starts && length >= 9 && payload[0] == 0 && payload[1] == 0 && payload[2] == 1) {
            const auto mapped = m_kinds.find(pid);
            Kind kind = mapped != m_kinds.end() ? mapped->second : Kind::Unknown;
            if (kind == Kind::Unknown)
                kind = KindOfStreamId(payload[3]);
            const auto coding = m_codings.find(pid);
            TakePes(pid, kind, payload, length, 0, pos, m_streams, m_feed,
                    coding != m_codings.end() ? coding->second : PictureCoding::Unknown);
            return;
        }
        Elementary* reading = m_streams[static_cast<size_t>(pid)].get();
        if (!starts && reading != nullptr)
            reading->Add(payload, length, false, kNone, kNone, pos, m_feed);
    }

    // The program association and program map sections, gathered over the
    // packets they span.
    void TakeSection(int pid, bool starts, const uint8_t* payload, size_t length)
    {
        std::vector<uint8_t>& section = m_sections[pid];
        if (starts) {
            const size_t pointer = payload[0];
            section.clear();
            if (1 + pointer >= length)
                return;
            section.assign(payload + 1 + pointer, payload + length);
        } else if (!section.empty()) {
            section.insert(section.end(), payload, payload + length);
        }
        if (section.size() < 3)
            return;
        const size_t total = 3 + ((section[1] & 0x0F) << 8 | section[2]);
        if (section.size() < total || total < 12)
            return;
        const uint8_t* s = section.data();
        if (pid == 0 && s[0] == 0x00) {
            for (size_t at = 8; at + 4 <= total - 4; at += 4)
                if (Be16(s + at) != 0)  // program 0 names the network table
                    m_mapPids[static_cast<size_t>((s[at + 2] & 0x1F) << 8 | s[at + 3])] = true;
        } else if (s[0] == 0x02) {
            size_t at = 12 + ((s[10] & 0x0F) << 8 | s[11]);
            while (at + 5 <= total - 4) {
                const size_t info = (s[at + 3] & 0x0F) << 8 | s[at + 4];
                if (at + 5 + info > total - 4)
                    break;
                const int pid = (s[at + 1] & 0x1F) << 8 | s[at + 2];
                // A stream whose coding changes (recordings joined) is read
                // afresh from here, as its demuxer's parser starts anew.
                const auto type = m_types.find(pid);
                if (type != m_types.end() && type->second != s[at]) {
                    std::unique_ptr<Elementary>& reading = m_streams[static_cast<size_t>(pid)];
                    if (reading) {
                        reading->End(m_feed);
                        reading.reset();
                    }
                }
                m_types[pid] = s[at];
                m_kinds[pid] = KindOfStreamType(s[at], s + at + 5, info);
                m_codings[pid] = s[at] == 0x01 || s[at] == 0x02 ? PictureCoding::Mpeg : PictureCoding::Other;
                at += 5 + info;
            }
        }
        section.clear();
    }

    Reader& m_r;
    size_t m_packetBytes;
    Feed& m_feed;
    std::vector<bool> m_mapPids = std::vector<bool>(kStreamNumbers);  // the program maps' packet ids
    std::map<int, std::vector<uint8_t>> m_sections;
    std::map<int, uint8_t> m_types;  // by the program map
    std::map<int, Kind> m_kinds;
    std::map<int, PictureCoding> m_codings;
    Streams m_streams = Streams(kStreamNumbers);
};

// The length a program or transport stream's stamps reach, its jumps taken
// out; below 0 where its packets cannot all be walked.
double StampedSeconds(Reader& r, const std::string& format)
{
    Feed feed;
    bool read = false;
    if (format == "MPEG-PS") {
        read = ReadProgramStream(r, feed);
    } else {
        // As the container check tells them apart: 192-byte packets lead
        // with a time code.
        uint8_t h[189] = {};
        const size_t packetBytes = r.Read(0, h, sizeof h) && h[0] == 0x47 && h[188] == 0x47 ? 188 : 192;
        TransportStream ts(r, packetBytes, feed);
        read = ts.Read();
    }
    return read ? feed.Reach() : -1;
}

// ---------------------------------------------------------------- MP4

const uint32_t kStts = 0x73747473, kCtts = 0x63747473, kEdts = 0x65647473, kElst = 0x656c7374;

// A picture or sound track as its sample tables list its samples: each
// one's length and the offset it is shown at, in the track's timescale, the
// first one its edits play (where the first one that is not empty starts),
// and how long the empty edits before that delay it.
struct Track {
    using Runs = std::vector<std::pair<uint32_t, int64_t>>;  // sample count, value
    uint32_t handler = 0;
    uint64_t timescale = 0;
    Runs lengths;
    Runs shown;
    uint64_t samples = 0;  // in the track's timescale
    bool edited = false;
    uint64_t played = 0;  // by its edits, in the movie's timescale
    int64_t skipped = 0;  // where its first played edit starts, in its timescale
    uint64_t delay = 0;   // its empty edits before that, in the movie's timescale
    bool playing = false;

    // Walks a table of runs sample by sample.
    struct Cursor {
        size_t run = 0;
        uint32_t in = 0;
        // The value of the current sample; 0 past the table's end.
        int64_t At(const Runs& runs)
        {
            while (run < runs.size() && in >= runs[run].first) {
                ++run;
                in = 0;
            }
            return run < runs.size() ? runs[run].second : 0;
        }
        bool Done(const Runs& runs) { return At(runs), run >= runs.size(); }
    };
    Cursor length, offset;
    int64_t ticks = 0;

    // The next sample as a packet on the common clock (`index` its stream,
    // its track's start delayed by `delayUs`); false after the last.
    bool Peek(int index, int64_t delayUs, Packet* packet)
    {
        if (length.Done(lengths))
            return false;
        const Kind kind = handler == kVide ? Kind::Picture : Kind::Sound;
        const int64_t dts = TicksUs(ticks - skipped, timescale) + delayUs;
        const int64_t pts = TicksUs(ticks + offset.At(shown) - skipped, timescale) + delayUs;
        *packet = Packet{index, kind, dts, pts, TicksUs(length.At(lengths), timescale), -1};
        return true;
    }
    void Next()
    {
        ticks += length.At(lengths);
        ++length.in;
        offset.At(shown);
        ++offset.in;
    }
};

// What an MP4's picture and sound tracks hold by their sample tables, the
// shortest of them: a task that converts any of them reads at least as much.
// Their samples go through the clock in the order of their times, as the
// encoder reads them by its index; each track plays what its samples show
// within what its edits play. Below 0 for a file whose tables do not hold
// its samples (fragments) or cannot be read. The file passed the container
// check: its chunks lie within its media data.
double IsoMediaSampleSeconds(Reader& r)
{
    std::vector<uint8_t> box;
    size_t moovHeader = 0;
    if (!ReadMovieBox(r, &box, &moovHeader))
        return -1;
    uint64_t movieTimescale = 0;
    std::vector<Track> tracks;
    auto visitElst = [&](uint32_t type, size_t b, size_t e) {
        if (type != kElst || e - b < 8)
            return true;
        Track& track = tracks.back();
        const bool wide = box[b] == 1;
        const size_t entry = wide ? 20 : 12;
        const uint32_t count = Be32(&box[b + 4]);
        if (count > (e - b - 8) / entry)
            return false;
        track.edited = true;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = &box[b + 8 + i * entry];
            const uint64_t duration = wide ? Be64(p) : Be32(p);
            const int64_t mediaTime = wide ? static_cast<int64_t>(Be64(p + 8)) : static_cast<int32_t>(Be32(p + 4));
            if (mediaTime < 0) {
                // An empty edit: a delay, no samples.
                if (!track.playing)
                    track.delay += duration;
                continue;
            }
            track.played += duration;
            if (!track.playing)
                track.skipped = mediaTime;
            track.playing = true;
        }
        return true;
    };
    auto visitStbl = [&](uint32_t type, size_t b, size_t e) {
        if ((type != kStts && type != kCtts) || e - b < 8)
            return true;
        const uint32_t count = Be32(&box[b + 4]);
        if (count > (e - b - 8) / 8)
            return false;
        Track& track = tracks.back();
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t samples = Be32(&box[b + 8 + i * 8]), value = Be32(&box[b + 12 + i * 8]);
            if (type == kStts) {
                track.lengths.emplace_back(samples, value);
                // Held short of overflowing: past kMostSeconds below it is refused.
                track.samples = std::min(track.samples + static_cast<uint64_t>(samples) * value, uint64_t(1) << 62);
            } else {
                // Version 1 offsets are signed.
                track.shown.emplace_back(samples, box[b] == 1 ? static_cast<int32_t>(value) : int64_t(value));
            }
        }
        return true;
    };
    auto visitMdia = [&](uint32_t type, size_t b, size_t e) {
        if (type == kMdhd && e - b >= 20)
            tracks.back().timescale = box[b] == 1 && e - b >= 32 ? Be32(&box[b + 20]) : Be32(&box[b + 12]);
        else if (type == kHdlr && e - b >= 12)
            tracks.back().handler = Be32(&box[b + 8]);
        else if (type == kMinf)
            return ForEachBox(box, b, e, [&](uint32_t t, size_t tb, size_t te) {
                return t != kStbl || ForEachBox(box, tb, te, visitStbl);
            });
        return true;
    };
    const bool parsed =
        ForEachBox(box, static_cast<size_t>(moovHeader), box.size(), [&](uint32_t type, size_t b, size_t e) {
            if (type == kMvhd && e - b >= 20)
                movieTimescale = box[b] == 1 && e - b >= 32 ? Be32(&box[b + 20]) : Be32(&box[b + 12]);
            if (type != kTrak)
                return true;
            tracks.emplace_back();
            return ForEachBox(box, b, e, [&](uint32_t t, size_t tb, size_t te) {
                if (t == kEdts)
                    return ForEachBox(box, tb, te, visitElst);
                return t != kMdia || ForEachBox(box, tb, te, visitMdia);
            });
        });
    if (!parsed || movieTimescale == 0)
        return -1;
    tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                [&](const Track& t) { return t.handler != kVide && t.handler != kSoun; }),
                 tracks.end());
    if (tracks.empty())
        return -1;
    // Lengths past any a file holds are damage, and would overflow the sums.
    const uint64_t kMostSeconds = 1000000000;
    std::vector<int64_t> delays;
    for (const Track& track : tracks) {
        if (track.timescale == 0 || track.samples == 0 || track.samples / track.timescale > kMostSeconds ||
            track.skipped > static_cast<int64_t>(track.samples) || track.delay / movieTimescale > kMostSeconds ||
            track.played / movieTimescale > kMostSeconds)
            return -1;
        delays.push_back(TicksUs(static_cast<int64_t>(track.delay), movieTimescale));
    }
    // The tracks' samples in the order of their times.
    Feed feed;
    for (;;) {
        int next = -1;
        Packet first, packet;
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].Peek(static_cast<int>(i), delays[i], &packet) && (next < 0 || packet.dts < first.dts)) {
                next = static_cast<int>(i);
                first = packet;
            }
        if (next < 0)
            break;
        feed.Frame(first);
        tracks[static_cast<size_t>(next)].Next();
    }
    feed.End();
    // Each track from where it starts playing to where it stops, its jumps
    // taken out; the shortest of them from where the first one starts.
    std::vector<int64_t> starts, ends;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const StampClock::Span* span = feed.Clock().SpanOf(static_cast<int>(i));
        if (span == nullptr)
            return -1;
        int64_t start = span->first, end = span->end;
        if (tracks[i].edited) {
            start = std::max(start, delays[i]);
            end = std::min(end, delays[i] + TicksUs(static_cast<int64_t>(tracks[i].played), movieTimescale));
        }
        starts.push_back(start);
        ends.push_back(end);
    }
    const int64_t origin = *std::min_element(starts.begin(), starts.end());
    return std::max<int64_t>(0, *std::min_element(ends.begin(), ends.end()) - origin) / static_cast<double>(kSecondUs);
}

}  // namespace

double SourceContentSeconds(OutputBytes& bytes)
{
    // The output's check, held to what it counted: a header's length is
    // only a claim about a source, which may have been cut after it. An
    // MP4's sample tables name each sample the file holds, so the check
    // having found them within its media data, they count. A program or
    // transport stream is read for every stamp, whose clock may jump.
    const OutputCheckResult check = CheckFile(bytes, false, false);
    if (!check.whole)
        return -1;
    Reader r(bytes);
    if (check.format == "MPEG-PS" || check.format == "MPEG-TS")
        return r.Size() <= kOutputWalkBudget ? StampedSeconds(r, check.format) : -1;
    if (check.counted)
        return check.seconds;
    if (check.format == "MP4")
        return IsoMediaSampleSeconds(r);
    return -1;
}
