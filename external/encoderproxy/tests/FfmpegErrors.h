// The error codes FFmpeg's calls return here: its own and the C runtime's.
// The HTTP codes are left out: this FFmpeg reads files only.
#pragma once

extern "C" {
#include <libavutil/error.h>
}

#include <set>

// Gathers FFmpeg's own error codes and the negated errno numbers into one set, so that the tests
// can run each through the refusal functions and compare the words told for it.
inline std::set<int> EveryFfmpegError()
{
    // FFmpeg's own codes are large negative numbers far outside the errno loop's range, so each is
    // named here; one not listed goes untested.
    std::set<int> codes = {AVERROR_BSF_NOT_FOUND,
                           AVERROR_BUG,
                           AVERROR_BUFFER_TOO_SMALL,
                           AVERROR_DECODER_NOT_FOUND,
                           AVERROR_DEMUXER_NOT_FOUND,
                           AVERROR_ENCODER_NOT_FOUND,
                           AVERROR_EOF,
                           AVERROR_EXIT,
                           AVERROR_EXTERNAL,
                           AVERROR_FILTER_NOT_FOUND,
                           AVERROR_INVALIDDATA,
                           AVERROR_MUXER_NOT_FOUND,
                           AVERROR_OPTION_NOT_FOUND,
                           AVERROR_PATCHWELCOME,
                           AVERROR_PROTOCOL_NOT_FOUND,
                           AVERROR_STREAM_NOT_FOUND,
                           AVERROR_BUG2,
                           AVERROR_UNKNOWN,
                           AVERROR_EXPERIMENTAL,
                           AVERROR_INPUT_CHANGED,
                           AVERROR_OUTPUT_CHANGED};
    // Starts at 1 because AVERROR(0) is 0, which means success. Numbers the platform assigns to no
    // error go in too, so the caller needs words for an unknown code as well.
    for (int e = 1; e < 200; ++e)
        codes.insert(AVERROR(e));
    return codes;
}
