#include "external/encoderproxy/Mp4Boxes.h"

#include <cstring>

namespace {

// Top-level boxes of an MP4 looked at to tell a fragmented one.
const int kBoxesLooked = 64;

}  // namespace

bool IsMp4(const AVFormatContext* ctx)
{
    return std::strcmp(ctx->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
}

bool BoxAt(AVIOContext* pb, int64_t at, int64_t size, uint64_t* length, uint32_t* type)
{
    if (at + 8 > size || avio_seek(pb, at, SEEK_SET) < 0)
        return false;
    *length = avio_rb32(pb);
    *type = avio_rl32(pb);
    if (*length == 1)
        *length = avio_rb64(pb);
    else if (*length == 0)
        *length = uint64_t(size - at);
    return *length >= 8 && !pb->eof_reached;
}

std::vector<int64_t> Mp4Stretches(AVIOContext* pb, int64_t size)
{
    std::vector<int64_t> starts;
    bool media = false, movie = false;
    int64_t at = 0;
    uint64_t length = 0;
    uint32_t type = 0;
    for (int n = 0; n < kMostBoxes && BoxAt(pb, at, size, &length, &type); ++n) {
        if (type == MKTAG('m', 'd', 'a', 't') || type == MKTAG('m', 'o', 'o', 'f')) {
            media = true;
        } else if ((type == MKTAG('f', 't', 'y', 'p') && (media || movie)) ||
                   (type == MKTAG('m', 'o', 'o', 'v') && movie && media)) {
            starts.push_back(at);
            media = false;
            movie = type == MKTAG('m', 'o', 'o', 'v');
        } else if (type == MKTAG('m', 'o', 'o', 'v')) {
            movie = true;
        }
        at += int64_t(length);
    }
    return starts;
}

bool IsFragmentedMp4(const std::string& path)
{
    AVIOContext* pb = nullptr;
    if (avio_open(&pb, path.c_str(), AVIO_FLAG_READ) < 0)
        return false;
    bool fragmented = false;
    int64_t at = 0;
    const int64_t size = avio_size(pb);
    uint64_t length = 0;
    uint32_t type = 0;
    for (int n = 0; n < kBoxesLooked && !fragmented && BoxAt(pb, at, size, &length, &type); ++n) {
        fragmented = type == MKTAG('m', 'o', 'o', 'f') || type == MKTAG('m', 'f', 'r', 'a');
        at += int64_t(length);
    }
    avio_closep(&pb);
    return fragmented;
}
