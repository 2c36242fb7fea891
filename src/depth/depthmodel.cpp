/*
 * Turns raw sensor readings into engineering values: hook load by linear interpolation over the
 * calibration points, and block travel by laying the drum's turns onto the winch's rope layers.
 * Both give no value rather than a non-finite number.
 */
#include "depth/depthmodel.h"
#include "store/calibrationrecords.h"

#include <cmath>

namespace DepthModel {

std::optional<double> HookLoad(std::span<const GouazaiData> points, double raw)
{
    const std::size_t n = points.size();
    if (n < 2)
        return std::nullopt;
    // The last segment is the default, so the loop only tests segments 0..n-3. With sample values
    // 0, 100 and 200 and raw 150, segment 0 fails and i stays 1.
    std::size_t i = n - 2;
    for (std::size_t k = 0; k + 2 < n; ++k) {
        if (points[k].SampleValue <= raw && raw < points[k + 1].SampleValue) {
            i = k;
            break;
        }
    }
    const double r0 = points[i].SampleValue;
    const double r1 = points[i + 1].SampleValue;
    const double l0 = points[i].HookLoad;
    const double l1 = points[i + 1].HookLoad;
    if (r1 == r0)
        return std::nullopt;
    // Continuing the example with loads 0, 50 and 120: 50 + (150-100)*(120-50)/(200-100) = 85.
    const double load = l0 + (raw - r0) * (l1 - l0) / (r1 - r0);
    if (!std::isfinite(load))
        return std::nullopt;
    return load;
}

double DrumTurns(std::int32_t count)
{
    // For example, count 10480 gives 480/48 = 10 turns. Counts below 10000 give negative turns.
    return (static_cast<double>(count) - 10000.0) / 48.0;
}

std::optional<double> Travel(const JCCSBDF& winch, float compensation, std::int32_t count)
{
    const double turns = DrumTurns(count);
    const double a = winch.FirstLayerTurns;
    const double perLayer = winch.TurnsPerLayer;
    const double l1 = winch.Circumference;
    const double c = compensation;
    if (winch.Lines == 0.0f)
        return std::nullopt;
    double length = 0.0;
    // Negative turns also land here and give a negative length.
    if (turns <= a) {
        length = turns * l1 * c;
    } else {
        if (perLayer == 0.0)
            return std::nullopt;
        const double layers = (turns - a) / perLayer;
        // The layer the rope ends on, 1 for the first after the first layer (the
        // whole part, as an int cast takes it); anything past 100 is far beyond the ninth.
        const int layer = layers > -1.0 && layers < 100.0 ? static_cast<int>(layers) + 1 : 0;
        // Example: with a=20, perLayer=18 and turns 47, layers is 1.5 and layer is 2. Length is
        // 20*L1*c + 18*LayerCircumference[1] + 9*LayerCircumference[2]. A layer outside 1..9
        // leaves length 0, so travel is 0, not none.
        if (layer >= 1 && layer <= 9) {
            double below = 0.0;
            for (int k = 1; k < layer; ++k)
                below += winch.LayerCircumference[static_cast<std::size_t>(k)];
            length = a * l1 * c + perLayer * below
                + (turns - a - (layer - 1) * perLayer) * winch.LayerCircumference[static_cast<std::size_t>(layer)];
        }
    }
    const double travel = length / winch.Lines / 1000.0;
    // Lines is already known to be non-zero here, so this check catches NaN or infinite values
    // coming from the calibration.
    if (!std::isfinite(travel))
        return std::nullopt;
    return travel;
}

} // namespace DepthModel
