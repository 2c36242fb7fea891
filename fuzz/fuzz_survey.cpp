// A compensation block file and raw counts through the survey computation, over
// arbitrary bytes: the block is the file's first 1024 bytes, then a temperature
// and six counts. Whatever the coefficients hold (NaN, infinities, zeros), a
// survey is either valid with finite values in their ranges, or invalid with
// its computed fields 0.
#include "decode/compensationblock.h"
#include "decode/surveycomputation.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t blockSize = CompensationBlock::kSize;
    CompensationBlock block;
    if (!block.Assign(std::span<const std::uint8_t>(data, std::min(size, blockSize))))
        return 0;
    SurveyRawSample raw;
    if (size >= blockSize + 14) {
        std::uint16_t t = 0;
        std::memcpy(&t, data + blockSize, 2);
        raw.Temperature = t;
        std::memcpy(raw.Counts.data(), data + blockSize + 2, 12);
    }
    SurveyRecord r;
    ComputeSurvey(raw, r, block);
    const double computed[] = {r.Inclination, r.Azimuth, r.GravityToolface, r.MagneticToolface, r.Dip, r.Gt, r.Mt};
    for (double v : computed)
        if (!std::isfinite(v) || (!r.Valid && v != 0.0))
            std::abort();
    for (double v : r.Axes)
        if (!std::isfinite(v))
            std::abort();
    if (r.Valid && (r.Inclination < 0.0 || r.Inclination > 180.0 || r.Azimuth < 0.0 || r.Azimuth >= 360.0 ||
                    r.GravityToolface < 0.0 || r.GravityToolface > 360.0 || r.MagneticToolface < 0.0 ||
                    r.MagneticToolface > 360.0 || r.Dip < -90.0 || r.Dip > 90.0 || r.Gt < 0.0 || r.Mt < 0.0))
        std::abort();
    return 0;
}
