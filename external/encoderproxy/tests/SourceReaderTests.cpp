// Where a transport stream's recordings copied one after the other begin,
// found from its tables of streams: at each packet stride (188, an M2TS's
// 192, 204), and where the packets lose their sync (a changed sync byte, a
// part of a packet where two files were cut and joined).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "external/encoderproxy/SourceReader.h"

namespace {

using Bytes = std::vector<uint8_t>;

const int kVideoPid = 0x100;
const int kTablePid = 0x1000;

// One 188-byte packet of `pid` whose payload (padded with 0xff) starts a
// section or a frame when `start`.
Bytes Packet(int pid, bool start, const Bytes& payload)
{
    Bytes p(188, 0xff);
    p[0] = 0x47;
    p[1] = uint8_t((start ? 0x40 : 0) | (pid >> 8));
    p[2] = uint8_t(pid & 0xff);
    p[3] = 0x10;  // payload only
    for (size_t i = 0; i < payload.size() && 4 + i < p.size(); ++i)
        p[4 + i] = payload[i];
    return p;
}

Bytes Pat()
{
    // pointer, table 0, length 13, stream id, version, section numbers,
    // program 1 on kTablePid, and a CRC the reader does not check.
    return Packet(0, true,
                  {0, 0x00, 0xb0, 13, 0, 1, 0xc1, 0, 0, 0, 1, uint8_t(0xe0 | (kTablePid >> 8)),
                   uint8_t(kTablePid & 0xff), 1, 2, 3, 4});
}

// The table of program 1: one picture stream of `type` on kVideoPid.
Bytes Pmt(int type)
{
    return Packet(kTablePid, true,
                  {0,
                   0x02,
                   0xb0,
                   18,
                   0,
                   1,
                   0xc1,
                   0,
                   0,
                   uint8_t(0xe0 | (kVideoPid >> 8)),
                   uint8_t(kVideoPid & 0xff),
                   0xf0,
                   0,
                   uint8_t(type),
                   uint8_t(0xe0 | (kVideoPid >> 8)),
                   uint8_t(kVideoPid & 0xff),
                   0xf0,
                   0,
                   1,
                   2,
                   3,
                   4});
}

// A recording of `repeats` times its tables and 20 packets of picture,
// packed at `stride` bytes a packet (an M2TS's arrival stamp before each,
// or 16 bytes of error correction after).
Bytes Recording(int type, int repeats, int stride)
{
    Bytes out;
    auto add = [&](const Bytes& packet) {
        if (stride == 192)
            out.insert(out.end(), {0x00, 0x12, 0x34, 0x56});
        out.insert(out.end(), packet.begin(), packet.end());
        if (stride == 204)
            out.insert(out.end(), 16, 0x00);
    };
    for (int r = 0; r < repeats; ++r) {
        add(Pat());
        add(Pmt(type));
        for (int n = 0; n < 20; ++n)
            add(Packet(kVideoPid, n == 0, Bytes(184, uint8_t(n))));
    }
    return out;
}

class TsFile {
public:
    explicit TsFile(const Bytes& data) : m_path("source_reader_" + std::to_string(++s_made) + ".ts")
    {
        FILE* f = std::fopen(m_path.c_str(), "wb");
        EXPECT_TRUE(f != nullptr);
        if (f) {
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
        m_ctx = avformat_alloc_context();
        m_ctx->iformat = av_find_input_format("mpegts");
        m_bytes = int64_t(data.size());
    }
    ~TsFile()
    {
        avformat_free_context(m_ctx);
        std::remove(m_path.c_str());
    }
    std::vector<int64_t> Stretches() const
    {
        SourceFile file;
        EXPECT_EQ(0, file.Open(m_path));
        EXPECT_EQ(m_bytes, file.Bytes());
        SourceLayout layout = LookAtSource(file);
        FindStretches(&layout, m_ctx);
        return layout.stretches;
    }

private:
    static int s_made;
    std::string m_path;
    AVFormatContext* m_ctx;
    int64_t m_bytes;
};

int TsFile::s_made = 0;

// MPEG-2 picture, then H.264: the second recording's first table.
const int kMpeg2 = 0x02;
const int kH264 = 0x1b;

TEST(FindStretches, ACodecChangeIsFoundAtEachPacketStride)
{
    for (int stride : {188, 192, 204}) {
        SCOPED_TRACE(stride);
        const Bytes first = Recording(kMpeg2, 4, stride);
        Bytes data = first;
        const Bytes second = Recording(kH264, 8, stride);
        data.insert(data.end(), second.begin(), second.end());
        EXPECT_EQ(TsFile(data).Stretches(), std::vector<int64_t>{int64_t(first.size())});
        EXPECT_TRUE(TsFile(first).Stretches().empty());
    }
    // Sync bytes at no stride, and a run of nothing but them: no packet, no table.
    Bytes noise(200000);
    uint32_t state = 12345;
    for (auto& b : noise) {
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 24);
    }
    EXPECT_TRUE(TsFile(noise).Stretches().empty());
    EXPECT_TRUE(TsFile(Bytes(70000, 0x47)).Stretches().empty());
}

TEST(FindStretches, PacketsThatLoseTheirSyncAreReadOnFromWhereItIsFoundAgain)
{
    for (int stride : {188, 192}) {
        SCOPED_TRACE(stride);
        const int sync = stride == 192 ? 4 : 0;
        const Bytes second = Recording(kH264, 8, stride);
        {
            // One packet's sync byte changed, well before the change.
            Bytes data = Recording(kMpeg2, 4, stride);
            const int64_t change = int64_t(data.size());
            data[size_t(30 * stride + sync)] = 0x07;
            data.insert(data.end(), second.begin(), second.end());
            EXPECT_EQ(TsFile(data).Stretches(), std::vector<int64_t>{change});
        }
        {
            // The first recording cut inside its last packet and the
            // second copied after it; and one cut inside a packet early on.
            Bytes data = Recording(kMpeg2, 4, stride);
            data.resize(data.size() - 100);
            data.erase(data.begin() + 10 * stride + 50, data.begin() + 10 * stride + 150);
            const int64_t change = int64_t(data.size());
            data.insert(data.end(), second.begin(), second.end());
            EXPECT_EQ(TsFile(data).Stretches(), std::vector<int64_t>{change});
        }
    }
}

}  // namespace
