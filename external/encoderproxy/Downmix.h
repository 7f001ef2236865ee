// How the sound of more channels than the output has is mixed down: one rule
// for every encoder, so that a film sounds alike in every profile.
#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <string>

// The options of FFmpeg's aresample filter that mix into `target`: the
// standard coefficients (centre and surrounds at -3 dB, no LFE), mixed in
// floating point and scaled down together so that the loudest output channel
// gets at most the sum of unit gains: the same sound in every input channel
// comes out at that channel's level, and no mix of full-scale channels can
// pass full scale (an integer encoder would clip it, AAC and AC-3 would
// decode above it). A layout with fewer channels is spread unscaled.
std::string DownmixOptions(const AVChannelLayout& target);
