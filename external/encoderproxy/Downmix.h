// How the sound of more channels than the output has is mixed down: one rule
// for every encoder, so that a film sounds alike in every profile.
#pragma once

struct SwrContext;

// Sets a resampler, before it is set up, to mix with the standard
// coefficients (centre and surrounds at -3 dB, no LFE), scaled down together
// so that the loudest output channel gets at most the sum of unit gains: the
// same sound in every input channel comes out at that channel's level, and no
// mix of full-scale channels can pass full scale (an integer encoder would
// clip it, AAC and AC-3 would decode above it). A layout with fewer channels
// is spread unscaled. A negative FFmpeg error when an option is refused.
int SetDownmix(SwrContext* resampler);
