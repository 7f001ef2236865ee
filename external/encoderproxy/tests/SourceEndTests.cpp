// A source that stops short of its stated length ends its output where its
// last decoded frame ends; a whole one is left alone.
#include <gtest/gtest.h>

#include "external/encoderproxy/SourceEnd.h"

namespace {

TEST(SourceEnd, ASourceCutShortEndsWhereItsLongestStreamEnds)
{
    const struct {
        const char* name;
        std::vector<double> ends;
        // A stated length of 0 means unknown, and a trimEnd of 0 means no trim at the end. With
        // both 0 there is nothing to fall short of, so an end at 2.92 is not early.
        double stated, trimStart, trimEnd;
        bool early;
        // Counted from trimStart, not from the source's start: 2.92 trimmed from 1.0 gives 1.92.
        double cut;
    } cases[] = {
        {"whole", {6.0, 5.98}, 6.0, 0, 0, false, 0},
        {"sound a little short of the picture", {6.0, 5.6}, 6.0, 0, 0, false, 0},
        {"half downloaded", {2.92, 2.86}, 6.0, 0, 0, true, 2.92},
        {"sound alone, half downloaded", {2.86}, 6.0, 0, 0, true, 2.86},
        {"nothing decoded", {}, 6.0, 0, 0, true, 0},
        {"trimmed before the cut", {2.92, 2.86}, 6.0, 0.5, 2.0, false, 0},
        {"trimmed across the cut", {2.92, 2.86}, 6.0, 1.0, 5.0, true, 1.92},
        {"trim end past the stated length", {5.9}, 6.0, 1.0, 9.0, false, 0},
        {"length unknown", {2.92}, 0, 0, 0, false, 0},
        {"length unknown, trimmed across the cut", {2.92}, 0, 1.0, 5.0, true, 1.92},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const SourceEnd end = FindSourceEnd(k.ends, k.stated, k.trimStart, k.trimEnd);
        EXPECT_EQ(end.early, k.early);
        // Rows that are not early hold 0 only as filler, so their cut goes unchecked. The
        // tolerance absorbs the rounding of 2.92 - 1.0.
        if (k.early) {
            EXPECT_NEAR(end.cut, k.cut, 1e-9);
        }
    }
}

}  // namespace
