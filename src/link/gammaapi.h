#pragma once
// A gamma count as API units, by the scale of the job file: every place that
// turns counts into API (the decoded road, the survey panel, the gamma tools)
// goes through here, so that a job file with a divisor of 0 gives 0.0 and not
// inf or NaN in a list, in memory or in table Gamma.
#include "link/linkmodel.h"

#include <cmath>

struct GammaScale {
    int base = 0;
    float div = 1.0f;
    float mul = 1.0f;
};

inline GammaScale GammaScaleOf(const LinkModel& model)
{
    return GammaScale{model.m_nGammaBase, model.m_fGammaScaleDiv, model.m_fGammaScaleMul};
}

// (count - base) / div * mul in single precision; 0.0 when the divisor is 0
// or the result is not finite.
inline float GammaApi(float count, const GammaScale& scale)
{
    if (scale.div == 0.0f || !std::isfinite(scale.div))
        return 0.0f;
    const float api = (count - static_cast<float>(scale.base)) / scale.div * scale.mul;
    return std::isfinite(api) ? api : 0.0f;
}
