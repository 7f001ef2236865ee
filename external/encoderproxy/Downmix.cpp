#include "external/encoderproxy/Downmix.h"

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

int SetDownmix(SwrContext* resampler)
{
    // The resampler scales a mix down on its own only when it mixes into
    // integer samples; the limit is set, so that every encoder, whatever
    // samples it takes, gets the same mix.
    int ret = av_opt_set_double(resampler, "clev", M_SQRT1_2, 0);
    if (ret >= 0)
        ret = av_opt_set_double(resampler, "slev", M_SQRT1_2, 0);
    if (ret >= 0)
        ret = av_opt_set_double(resampler, "lfe_mix_level", 0, 0);
    if (ret >= 0)
        ret = av_opt_set_double(resampler, "rematrix_maxval", 1, 0);
    return ret;
}
