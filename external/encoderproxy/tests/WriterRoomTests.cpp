// How many frames wait for the writer thread: a bound of frames for small
// pictures, of bytes for large ones, and never a wait on an empty queue.
#include <gtest/gtest.h>

#include "external/encoderproxy/WriterRoom.h"

namespace {

// The bytes of one 8-bit 4:2:0 picture.
size_t Picture(size_t width, size_t height)
{
    return width * height * 3 / 2;
}

TEST(WriterRoom, LargePicturesWaitByTheirBytesAndAnyPictureGoesToAnIdleWriter)
{
    const size_t sd = Picture(640, 360), uhd = Picture(3840, 2160), sound = 8192;
    const struct {
        const char* name;
        size_t frames, bytes, next;
        bool taken;
    } cases[] = {
        {"SD pictures up to the depth", kWriterDepth - 1, (kWriterDepth - 1) * sd, sd, true},
        {"SD pictures past the depth", kWriterDepth, kWriterDepth * sd, sd, false},
        {"a 4K picture to an idle writer", 0, 0, uhd, true},
        {"a 4K picture behind another", 1, uhd, uhd, false},
        {"sound behind a 4K picture", 1, uhd, sound, true},
        {"an 8K picture larger than the bound, to an idle writer", 0, 0, Picture(7680, 4320), true},
        {"sound past the depth", kWriterDepth, kWriterDepth * sound, sound, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WriterTakes(c.frames, c.bytes, c.next), c.taken) << c.name;
}

}  // namespace
