#pragma once
// A gamma record as the link builds it from the probe's memory.
#include "base/records.h"

namespace gammafixture {

// `seconds` after 2010-01-01 00:00, the probe's count, API count / 2.
inline GammaData FromProbe(int seconds, float count)
{
    GammaData g;
    g.Validate = 1;
    g.Time = KoraDateTime::FromParts(2010, 1, 1, 0, 0, 0);
    g.Time.m_dt += seconds / 86400.0;
    g.State = 3;
    g.Cnt = count;
    g.API = count / 2;
    g.Sample = 16;
    return g;
}

} // namespace gammafixture
