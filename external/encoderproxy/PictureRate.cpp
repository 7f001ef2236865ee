#include "external/encoderproxy/PictureRate.h"

#include "external/encoderproxy/Bytes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A step between two frames this many times the usual one is no spacing of
// theirs: the clock jumps there, or the picture pauses.
const int64_t kLongStep = 16;
// An average within this share of the spacing is the demuxer's own, kept as
// it names it (30000/1001, not a fraction rounded from the spacing).
const double kAgreeing = 0.01;
// The largest numerator and denominator of a rate told from the spacing.
const int kMostRateTerm = 1 << 16;

// The rate of the frames an index lists, from their spacing; 0/1 where the
// index does not list the stream's frames one for one (a Matroska file's
// cues list key frames, a damaged AVI's index lists some twice).
AVRational SpacedRate(AVStream* st)
{
    const AVRational none = {0, 1};
    const int count = avformat_index_get_entries_count(st);
    if (st->nb_frames <= 1 || count != st->nb_frames || st->time_base.num <= 0 || st->time_base.den <= 0)
        return none;
    std::vector<int64_t> steps;
    steps.reserve(size_t(count));
    int64_t last = AV_NOPTS_VALUE;
    for (int n = 0; n < count; ++n) {
        const AVIndexEntry* e = avformat_index_get_entry(st, n);
        if (!e || (e->flags & AVINDEX_DISCARD_FRAME))
            continue;
        if (last != AV_NOPTS_VALUE && e->timestamp > last)
            steps.push_back(e->timestamp - last);
        last = e->timestamp;
    }
    if (steps.empty())
        return none;
    const int64_t usual = Median(steps);
    int64_t frames = 0, span = 0;
    for (int64_t step : steps)
        if (step <= kLongStep * usual) {
            ++frames;
            span += step;
        }
    AVRational rate = none;
    if (span > 0 && frames <= INT64_MAX / st->time_base.den && span <= INT64_MAX / st->time_base.num)
        av_reduce(&rate.num, &rate.den, frames * st->time_base.den, span * st->time_base.num, kMostRateTerm);
    return rate.num > 0 && rate.den > 0 ? rate : none;
}

bool Valid(AVRational rate)
{
    return rate.num > 0 && rate.den > 0;
}

}  // namespace

AVRational PictureRate(AVStream* st)
{
    const AVRational average = Valid(st->avg_frame_rate) ? st->avg_frame_rate : st->r_frame_rate;
    const AVRational spaced = SpacedRate(st);
    if (!Valid(spaced))
        return Valid(average) ? average : AVRational{0, 1};
    if (Valid(average) && std::fabs(av_q2d(average) / av_q2d(spaced) - 1.0) <= kAgreeing)
        return average;
    return spaced;
}
