#include "external/encoderproxy/MatroskaTail.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Where a Matroska cluster begins in `bytes` (read from `at`): its ID, a size,
// then its time, which a cluster holds first (after a checksum, if it has
// one). The first one, or with `last` the last one; -1: none.
int64_t FindCluster(const std::vector<uint8_t>& bytes, int64_t at, bool last = false)
{
    int64_t found = -1;
    for (size_t i = 0; i + 12 <= bytes.size(); ++i) {
        if (bytes[i] != 0x1F || bytes[i + 1] != 0x43 || bytes[i + 2] != 0xB6 || bytes[i + 3] != 0x75 || !bytes[i + 4])
            continue;
        size_t child = i + 5;
        while (!(bytes[i + 4] & (0x80 >> (child - i - 5))))
            ++child;
        if (child + 6 < bytes.size() && bytes[child] == 0xBF && bytes[child + 1] == 0x84)
            child += 6;
        if (child < bytes.size() && bytes[child] == 0xE7) {
            found = at + int64_t(i);
            if (!last)
                break;
        }
    }
    return found;
}

bool ReadAt(SourceFile& file, int64_t at, int64_t count, std::vector<uint8_t>* bytes)
{
    bytes->resize(size_t(count));
    return count > 0 && file.ReadExactly(at, bytes->data(), int(count));
}

}  // namespace

bool IsMatroska(const AVFormatContext* ctx)
{
    return std::strcmp(ctx->iformat->name, "matroska,webm") == 0;
}

bool MatroskaTailSkip(SourceFile& file, int64_t fileBytes, int64_t headBytes, BytePatch* skip)
{
    const int64_t chunk = int64_t(1) << 20, mostBack = int64_t(64) << 20;
    if (fileBytes <= headBytes || !file.IsOpen())
        return false;
    std::vector<uint8_t> bytes;
    int64_t first = -1, last = -1;
    // The head is short but for attachments (fonts).
    for (int64_t head : {int64_t(256) << 10, headBytes})
        if (first < 0 && ReadAt(file, 0, head, &bytes))
            first = FindCluster(bytes, 0);
    // Back from the end a MiB at a time (each overlapping the next by a
    // cluster's first bytes), to the last cluster that leaves a MiB after it.
    for (int64_t end = fileBytes - chunk; first >= 0 && last < 0 && end > first && end > fileBytes - mostBack;
         end -= chunk) {
        const int64_t from = std::max(first + 1, end - chunk);
        if (!ReadAt(file, from, std::min(fileBytes, end + 12) - from, &bytes))
            break;
        last = FindCluster(bytes, from, true);
    }
    const int64_t voidBytes = 9;
    if (first < 0 || last < first + voidBytes)
        return false;
    *skip = BytePatch{first, {0xEC, 0x01}};
    for (int shift = 48; shift >= 0; shift -= 8)
        skip->bytes.push_back(uint8_t((last - first - voidBytes) >> shift));
    return true;
}
