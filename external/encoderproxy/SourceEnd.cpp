/*
 * Compares the end of the longest decoded stream with the part's end, and tells where the output
 * stops if the source ran out early.
 */
#include "external/encoderproxy/SourceEnd.h"

#include <algorithm>

namespace {

const double kWholeMargin = 0.5;

}  // namespace

SourceEnd FindSourceEnd(const std::vector<double>& decodedEnds, double stated, double trimStart, double trimEnd)
{
    SourceEnd end;
    double partEnd = stated;
    if (trimEnd > 0)
        partEnd = stated > 0 ? std::min(stated, trimEnd) : trimEnd;
    if (partEnd <= 0)
        return end;  // no length to fall short of
    double last = 0;
    for (double e : decodedEnds)
        last = std::max(last, e);
    if (last >= partEnd - kWholeMargin)
        return end;
    end.early = true;
    end.sourceEnd = last;
    // With a trim from 10 to 60 and a source that ran out at 40, the output ends at 30; one that
    // ran out before the trim's start gives 0.
    end.cut = std::max(0.0, last - (trimEnd > 0 ? trimStart : 0.0));
    return end;
}
