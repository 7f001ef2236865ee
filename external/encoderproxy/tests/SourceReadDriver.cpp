// Reads each file named on the command line as the encoder reads a source
// it is given: the mends of a fragmented MP4, the stretches, the time line,
// then every packet through the stretches and the one clock; and as the
// program reads a source itself (SourceContentSeconds). Built with the
// address checker (MOVALTO_ASAN_SOURCES), so that a read or write past a
// buffer on damaged input ends it with the checker's report; run over
// damaged files by mutate_sources.py. Prints one line a file: its length, or
// why it was refused.
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "core/SourceReading.h"
#include "core/tests/native/MemoryBytes.h"
#include "external/encoderproxy/SourceClock.h"
#include "external/encoderproxy/SourceReader.h"
#include "external/encoderproxy/SourceTimeline.h"

namespace {

// Packets read through at most, so that a file that reads in a loop ends.
const int kMostPackets = 2000000;

std::string Read(const std::string& path, std::string* error)
{
    AVFormatContext* ctx = nullptr;
    std::vector<BytePatch> patches;
    bool opened = false;
    int ret = OpenDemuxer(&ctx, path, nullptr, patches, 0, -1, nullptr, nullptr, &opened);
    if (ret < 0) {
        *error = opened ? "cannot read the stream information" : "cannot open";
        return std::string();
    }
    const int64_t bytes = ctx->pb ? avio_size(ctx->pb) : -1;
    PatchedFile file;
    const Mp4Kind mp4 = KindOfMp4(path, ctx);
    patches = FindRepairs(path, bytes, mp4);
    if (!patches.empty()) {
        avformat_close_input(&ctx);
        ret = OpenDemuxer(&ctx, path, &file, patches, 0, -1, nullptr, nullptr, &opened);
        if (ret < 0) {
            *error = "cannot read the mended stream information";
            return std::string();
        }
    }
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        ctx->streams[i]->discard = IsPictureOrSound(ctx->streams[i]) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const std::vector<int64_t> stretches = FindStretches(path, ctx, bytes);

    // The time line, on a context of its own as the encoder reads it.
    std::string text;
    {
        AVFormatContext* scan = nullptr;
        PatchedFile scanFile;
        if (OpenDemuxer(&scan, path, patches.empty() ? nullptr : &scanFile, patches, 0, -1, nullptr, nullptr) >= 0) {
            const SourceTimeline timeline = ReadTimeline(path, scan, mp4, bytes, int64_t(64) << 20, stretches, patches);
            text = timeline.Write();
            SourceTimeline back;
            if (!back.Parse(text))
                text = "(its text does not read back)";
            avformat_close_input(&scan);
        }
    }

    // Every packet, as a conversion reads them.
    SourceReader reader;
    reader.Start(path, ctx, stretches, bytes, patches);
    SourceClock clock(ctx);
    AVPacket* pkt = av_packet_alloc();
    int packets = 0;
    bool ended = false;
    while (packets < kMostPackets) {
        if (clock.Pop(pkt)) {
            ++packets;
            if (pkt->stream_index >= 0 && unsigned(pkt->stream_index) < ctx->nb_streams)
                reader.Parameters(pkt->stream_index);
            av_packet_unref(pkt);
            continue;
        }
        if (ended)
            break;
        if (reader.Read(pkt) < 0) {
            ended = true;
            clock.End();
            continue;
        }
        if (clock.Push(pkt) < 0)
            av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    reader.Start(std::string(), nullptr, {}, 0);
    avformat_close_input(&ctx);
    char summary[160];
    std::snprintf(summary, sizeof summary, "%zu stretches, %d packets, %d jumps, %d damaged", stretches.size(), packets,
                  clock.Jumps(), clock.Damaged());
    return summary + std::string(" | ") + text.substr(0, text.find('\n'));
}

}  // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_QUIET);
    for (int i = 1; i < argc; ++i) {
        std::string error;
        const std::string read = Read(argv[i], &error);
        MemoryBytes bytes = MemoryBytes::OfFile(argv[i]);
        const double program = SourceContentSeconds(bytes);
        if (read.empty())
            std::printf("%s: refused: %s | the program reads %.3f s\n", argv[i], error.c_str(), program);
        else
            std::printf("%s: %s | the program reads %.3f s\n", argv[i], read.c_str(), program);
        std::fflush(stdout);
    }
    return 0;
}
