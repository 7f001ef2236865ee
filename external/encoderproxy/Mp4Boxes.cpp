#include "external/encoderproxy/Mp4Boxes.h"

#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/PatchedFile.h"

#include <algorithm>

#include <cstring>

namespace {

// Top-level boxes of an MP4 looked at to tell a fragmented one.
const int kBoxesLooked = 64;
// What one read of a walk takes: a box header and a fragment's small boxes.
const int kWalkBlock = 4096;

}  // namespace

bool IsMp4(const AVFormatContext* ctx)
{
    return std::strcmp(ctx->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
}

namespace {

// The header of the top-level box at `at` of a file of `size` bytes: its
// length and type; false where no whole box header lies there.
bool BoxAt(AVIOContext* pb, int64_t at, int64_t size, uint64_t* length, uint32_t* type,
           const std::vector<BytePatch>* patches)
{
    uint8_t h[16] = {};
    if (at + 8 > size || avio_seek(pb, at, SEEK_SET) < 0)
        return false;
    const int got = avio_read(pb, h, int(std::min<int64_t>(16, size - at)));
    if (got < 8)
        return false;
    // The header as the demuxer reads it: through the mends of its lengths.
    static const std::vector<BytePatch> kNone;
    for (const BytePatch& patch : patches ? *patches : kNone)
        for (size_t i = 0; i < patch.bytes.size(); ++i)
            if (patch.pos + int64_t(i) >= at && patch.pos + int64_t(i) < at + got)
                h[patch.pos + int64_t(i) - at] = patch.bytes[i];
    *length = Be32(h);
    *type = MKTAG(h[4], h[5], h[6], h[7]);
    if (*length == 1) {
        if (got < 16)
            return false;
        *length = Be64(h + 8);
    } else if (*length == 0) {
        *length = uint64_t(size - at);
    }
    return *length >= 8;
}

}  // namespace

void WalkBoxes(AVIOContext* pb, int64_t size, int most,
               const std::function<bool(int64_t at, uint64_t length, uint32_t type)>& take, int64_t from,
               const std::vector<BytePatch>* patches)
{
    int64_t at = from;
    uint64_t length = 0;
    uint32_t type = 0;
    for (int n = 0; n < most && BoxAt(pb, at, size, &length, &type, patches); ++n) {
        if (!take(at, length, type))
            return;
        // A box that reaches the file's end is its last: a 64-bit length
        // that wraps would lead the walk back over the boxes before it.
        if (length >= uint64_t(size - at))
            return;
        at += int64_t(length);
    }
}

std::vector<int64_t> Mp4Stretches(AVIOContext* pb, int64_t size)
{
    std::vector<int64_t> starts;
    bool media = false, movie = false;
    WalkBoxes(pb, size, kMostBoxes, [&](int64_t at, uint64_t, uint32_t type) {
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
        return true;
    });
    return starts;
}

int OpenForWalk(AVIOContext** pb, const std::string& path)
{
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "blocksize", kWalkBlock, 0);
    const int ret = avio_open2(pb, path.c_str(), AVIO_FLAG_READ, nullptr, &options);
    av_dict_free(&options);
    return ret;
}

bool IsFragmentedMp4(const std::string& path)
{
    AVIOContext* pb = nullptr;
    if (OpenForWalk(&pb, path) < 0)
        return false;
    bool fragmented = false;
    WalkBoxes(pb, avio_size(pb), kBoxesLooked, [&](int64_t, uint64_t, uint32_t type) {
        fragmented = type == MKTAG('m', 'o', 'o', 'f') || type == MKTAG('m', 'f', 'r', 'a');
        return !fragmented;
    });
    CountRead(pb);
    avio_closep(&pb);
    return fragmented;
}

Mp4Kind KindOfMp4(const std::string& path, const AVFormatContext* ctx)
{
    if (!IsMp4(ctx))
        return Mp4Kind::None;
    return IsFragmentedMp4(path) ? Mp4Kind::Fragmented : Mp4Kind::Plain;
}
