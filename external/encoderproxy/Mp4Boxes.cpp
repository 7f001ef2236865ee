/*
 * Reads MP4 box headers, top-level ones from the file and child ones from memory. The top-level
 * boxes, taken in file order, then show where further recordings begin. No state is kept between
 * calls.
 */
#include "external/encoderproxy/Mp4Boxes.h"

#include <algorithm>
#include <cstring>

bool IsMp4(const AVFormatContext* ctx)
{
    return std::strcmp(ctx->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
}

bool TopBoxAt(SourceFile& file, int64_t at, int64_t size, const std::vector<BytePatch>* patches, Mp4Box* box)
{
    uint8_t h[16] = {};
    if (at < 0 || at + 8 > size)
        return false;
    const int got = file.ReadAt(at, h, int(std::min<int64_t>(16, size - at)));
    if (got < 8)
        return false;
    // The header as the demuxer reads it: through the mends of its lengths.
    if (patches)
        LayPatches(*patches, at, h, got);
    box->at = at;
    box->length = Be32(h);
    box->type = MKTAG(h[4], h[5], h[6], h[7]);
    // Length 1 puts a 64-bit length after the type, so all 16 bytes are needed; 0 runs to the end:
    // at 100 of 260 it becomes 160.
    if (box->length == 1) {
        if (got < 16)
            return false;
        box->length = Be64(h + 8);
    } else if (box->length == 0) {
        box->length = uint64_t(size - at);
    }
    // A smaller length could not cover even the box's own header.
    return box->length >= 8;
}

int64_t ChildOfType(const uint8_t* p, int64_t from, int64_t to, uint32_t type)
{
    int64_t found = -1;
    EachChildBox(p, from, to, [&](const Mp4Box& box) {
        if (box.type == type)
            found = box.at;
        return found < 0;
    });
    return found;
}

std::vector<int64_t> Mp4Stretches(const std::vector<Mp4Box>& boxes)
{
    std::vector<int64_t> starts;
    bool media = false, movie = false;
    for (const Mp4Box& box : boxes) {
        const uint32_t type = box.type;
        if (type == MKTAG('m', 'd', 'a', 't') || type == MKTAG('m', 'o', 'o', 'f')) {
            media = true;
        } else if ((type == MKTAG('f', 't', 'y', 'p') && (media || movie)) ||
                   (type == MKTAG('m', 'o', 'o', 'v') && movie && media)) {
            starts.push_back(box.at);
            media = false;
            // A split at ftyp clears this, so its own moov does not split again: ftyp moov mdat
            // ftyp moov mdat gives one start, the second ftyp.
            movie = type == MKTAG('m', 'o', 'o', 'v');
        } else if (type == MKTAG('m', 'o', 'o', 'v')) {
            movie = true;
        }
    }
    return starts;
}
