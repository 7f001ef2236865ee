#include "external/encoderproxy/Downmix.h"

#include <cstdio>

extern "C" {
#include <libavutil/mathematics.h>
}

std::string DownmixOptions(const AVChannelLayout& target)
{
    char layout[128] = {0};
    av_channel_layout_describe(&target, layout, sizeof layout);
    // The resampler scales the mix down on its own only when it mixes into
    // integer samples; floating point is asked for and the limit set, so that
    // every encoder, whatever samples it takes, gets the same mix.
    char options[256];
    std::snprintf(options, sizeof options, "ochl=%s:osf=fltp:clev=%.6f:slev=%.6f:lfe_mix_level=0:rematrix_maxval=1",
                  layout, M_SQRT1_2, M_SQRT1_2);
    return options;
}
