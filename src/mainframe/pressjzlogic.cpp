/*
 * Converts raw pump-pressure samples to MPa through the stored calibration and holds the
 * calibration dialog's rules apart from the dialog. OnInitDialog fills the edit texts from the
 * application's integer ends and fills in defaults for any empty float end. It then re-derives the
 * float working voltages from the correction. OnOK validates the edit texts in a fixed order and,
 * only if all checks pass, writes both the float and integer copies, marks the calibration as used
 * and saves it. PressureVoltageShift is the shared step that turns the MPa correction into a
 * voltage shift.
 */
#include "mainframe/pressjzlogic.h"

#include "base/numbertext.h"
#include "base/typednumber.h"
#include "decode/decodemath.h"

#include <cmath>
#include <iterator>

double PumpPressureMpa(const PressureCalibration& c, const float* sample)
{
    if (!sample)
        return 0.0;
    const float r = *sample;
    double mpa = 0.0;
    if (c.m_bPressureCalibrated == 0) {
        // Uncalibrated, the sample is taken as kPa: 12500 gives 12.5 MPa.
        mpa = r / 1000.0;
    } else {
        // Example: ends 1..5 V and 0..40 MPa, sample 20000 gives 2.5 V, (2.5 - 1) / 4 * 40000 =
        // 15000 kPa, so 15 MPa.
        const float volts = r / 40000.0f * 5.0f;
        // A negative lower voltage is treated as a zero point of 0 V, while the span still uses
        // the stored lower voltage.
        const float zero = c.m_fVoltageLow < 0.0f ? 0.0f : c.m_fVoltageLow;
        const float span = c.m_fVoltageHigh - c.m_fVoltageLow;
        // An empty voltage range (a wave header or job file can hold one) gives 0.
        if (zero > volts || span == 0.0f)
            return 0.0;
        const float kpa = (volts - zero) / span * ((c.m_fPressureHigh - c.m_fPressureLow) * 1000.0f);
        mpa = kpa / 1000.0;
        if (mpa < 0.0)
            mpa = 0.0;
        if (mpa > 40.0)
            mpa = 40.0;
    }
    // NaN or infinite results, e.g. from a non-finite sample, come back as 0.
    return std::isfinite(mpa) ? mpa : 0.0;
}

std::optional<double> PressureVoltageShift(float offset, int voltageHigh, int voltageLow, int pressureHigh,
                                           int pressureLow)
{
    if (pressureHigh == pressureLow)
        return std::nullopt;
    // Example: offset 0.5 MPa, voltages 5..1, pressures 40..0 gives 0.5 * 4 / 40 * 1000 = 50, so a
    // shift of 0.05 V.
    const float volts = offset * static_cast<float>(voltageHigh - voltageLow) /
                        static_cast<float>(pressureHigh - pressureLow) * 1000.0f;
    return RoundToInt(volts) / 1000.0;
}

PressJzFields PressJzLogic::OnInitDialog()
{
    CKoraApp& a = m_app;
    PressJzFields f;
    // As many decimals as the stored correction needs: an untouched OK stores it back as it was.
    f.correction = RoundTripNumber(a.m_fPressureOffset, 3);
    // The defaults fill only the float working ends; the edit texts always come from the integer
    // ends.
    if (a.m_fPressureHigh == 0.0f)
        a.m_fPressureHigh = 40.0f;
    f.pressureHigh = QString::number(a.m_nPressureHigh);
    f.pressureLow = QString::number(a.m_nPressureLow);
    if (a.m_fVoltageHigh == 0.0f)
        a.m_fVoltageHigh = 5.0f;
    f.voltageHigh = QString::number(a.m_nVoltageHigh);
    if (a.m_fVoltageLow == 0.0f)
        a.m_fVoltageLow = 1.0f;
    f.voltageLow = QString::number(a.m_nVoltageLow);

    // The shifted ends start from the integer ends, so opening the dialog again recomputes the
    // shift and does not add it a second time.
    if (const auto shift = PressureVoltageShift(a.m_fPressureOffset, a.m_nVoltageHigh, a.m_nVoltageLow,
                                                a.m_nPressureHigh, a.m_nPressureLow)) {
        a.m_fVoltageHigh = static_cast<float>(a.m_nVoltageHigh + *shift);
        a.m_fVoltageLow = static_cast<float>(a.m_nVoltageLow + *shift);
    }
    return f;
}

std::optional<BilingualText> PressJzLogic::OnOK(const PressJzFields& fields)
{
    // Every edit must hold a number before any range is checked: text that is
    // no number is named as such, never read as 0 or as out of range.
    const TypedField correction{{QStringLiteral("泵压校正值"), QStringLiteral("Pump pressure correction")},
                                fields.correction};
    const TypedField ranges[] = {
        {{QStringLiteral("泵压上限"), QStringLiteral("Upper pump pressure")}, fields.pressureHigh},
        {{QStringLiteral("泵压下限"), QStringLiteral("Lower pump pressure")}, fields.pressureLow},
        {{QStringLiteral("电压上限"), QStringLiteral("Upper voltage")}, fields.voltageHigh},
        {{QStringLiteral("电压下限"), QStringLiteral("Lower voltage")}, fields.voltageLow},
    };
    const std::optional<double> typed = correction.Number();
    if (!typed)
        return correction.NotANumber();
    // Holds the whole numbers in the order of ranges: upper pressure, lower pressure, upper
    // voltage, lower voltage.
    int whole[std::size(ranges)] = {};
    for (std::size_t i = 0; i < std::size(ranges); ++i) {
        const std::optional<int> v = ranges[i].Integer();
        if (!v)
            return ranges[i].Number() ? ranges[i].NotAWholeNumber() : ranges[i].NotANumber();
        whole[i] = *v;
    }
    const double c = *typed;
    const int ph = whole[0];
    const int pl = whole[1];
    const int vh = whole[2];
    const int vl = whole[3];

    if (c < -10.0 || c > 40.0)
        return BilingualText{QStringLiteral("所输入校正值，已经超出范围，请重新输入！"),
                             QStringLiteral("The input correction beyond the range, please re-enter!")};
    // Each range needs a width of at least 1. With equal ends, e.g. 40 and 40, the method stops
    // here, before the lower-bound checks.
    if (ph - pl < 1 || vh - vl < 1)
        return BilingualText{
            QStringLiteral("泵压，电压幅值过小，请重新输入！"),
            QStringLiteral("Pump pressure and voltage amplitude are too small, please re-enter!")};
    if (pl < 0 || vl < 1)
        return BilingualText{
            QStringLiteral("泵压下限不能小于0，电压下限不能小于1，请重新输入！"),
            QStringLiteral("Pump pressure cannot under 0, voltage cannot under 1, please re-enter!")};
    if (ph >= 400)
        return BilingualText{
            QStringLiteral("泵压上限不能大于400，请重新输入！"),
            QStringLiteral("Maximum pump pressure is not greater than 400, please re-enter!")};

    CKoraApp& a = m_app;
    a.m_fPressureOffset = static_cast<float>(c);
    a.m_fPressureHigh = static_cast<float>(ph);
    a.m_fPressureLow = static_cast<float>(pl);
    // The float voltages are set to the plain ends first and shifted below, so the stored values
    // come out as the integer ends plus the correction's shift.
    a.m_fVoltageHigh = static_cast<float>(vh);
    a.m_fVoltageLow = static_cast<float>(vl);
    a.m_nPressureHigh = ph;
    a.m_nPressureLow = pl;
    a.m_nVoltageHigh = vh;
    a.m_nVoltageLow = vl;
    // ph - pl >= 1 here, so the shift exists.
    const double shift = PressureVoltageShift(a.m_fPressureOffset, vh, vl, ph, pl).value_or(0.0);
    a.m_fVoltageHigh = static_cast<float>(a.m_fVoltageHigh + shift);
    a.m_fVoltageLow = static_cast<float>(a.m_fVoltageLow + shift);
    // Once this flag is set, PumpPressureMpa uses the voltage path instead of dividing the sample
    // by 1000.
    a.m_bPressureCalibrated = 1;
    a.SavePressureParams();
    return std::nullopt;
}
