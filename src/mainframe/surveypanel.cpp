/*
 * Builds the survey panel's label, value and position rows for one real-time survey, chosen by
 * packet type. Types 3 and 4 list only a few raw values and return before Correct runs. Every
 * other type from 1 to 6 first reduces and compensates the record's azimuth and toolfaces in place
 * through Correct, then lists the full set, adding near-bit and gamma rows depending on the type.
 */
#include "mainframe/surveypanel.h"

#include <cmath>

namespace {

QString Fixed(const char* format, double v)
{
    // The format is printf-style: "%1.2f" gives at least one character and two decimals.
    return QString::asprintf(format, v);
}

// Corrections of the full surveys, in place.
void Correct(SurveyRecord& r, const SystemSettings& s)
{
    r.Azimuth = std::fmod(r.Azimuth, 360.0);
    if (s.CompensateAzimuth == 1) {
        double a = r.Azimuth + s.Declination;
        // The 3600 wraps a sum made negative by the declination back into 0..360 after fmod.
        if (a < 0)
            a += 3600.0;
        r.Azimuth = std::fmod(a, 360.0);
    }
    for (double* toolface : {&r.GravityToolface, &r.MagneticToolface}) {
        *toolface = std::fmod(*toolface, 360.0);
        if (s.CompensateToolface == 1) {
            double t = *toolface - (s.ProbeOffset + s.ToolOffset);
            // This uses the same wrap for a toolface pulled below 0 by the probe and tool offsets.
            if (t < 0)
                t += 3600.0;
            *toolface = std::fmod(t, 360.0);
        }
    }
}

} // namespace

std::vector<SurveyPanelRow> SurveyPanelRows(int type, SurveyRecord& r, const SystemSettings& settings,
                                            const GammaScale& gamma, int language)
{
    // Any type outside 1..6 gets no rows.
    if (type < 1 || type > 6)
        return {};
    const bool zh = language == 0;
    auto label = [zh](const char* c, const char* e) { return QString::fromUtf8(zh ? c : e); };
    std::vector<SurveyPanelRow> rows;
    auto add = [&rows](QString l, QString v, int x = 160) { rows.push_back({std::move(l), std::move(v), x}); };
    // Room for the minus sign of a value that may be negative.
    auto signedX = [](double v) { return v > 0 ? 160 : 150; };
    const double api = GammaApi(r.GammaCount, gamma);
    static const char* const kAxes[] = {"Gx：", "Gy：", "Gz：", "Mx：", "My：", "Mz："};

    // Types 3 and 4 return before Correct, so their record's azimuth and toolfaces are left
    // untouched.
    if (type == 3) {
        add(label("井斜(近)：", "Tilt(near)："), Fixed("%1.2f", r.Inclination));
        add(label("温度：", "Temperature："), Fixed("%1.1f", r.Temperature * 0.1));
        // Only the first three axes (Gx, Gy, Gz) are listed for type 3.
        for (std::size_t i = 0; i < 3; ++i)
            add(QString::fromUtf8(kAxes[i]), Fixed("%1.4f", r.Axes[i]), signedX(r.Axes[i]));
        add(QStringLiteral("Gt："), Fixed("%1.4f", r.Gt));
        return rows;
    }
    if (type == 4) {
        add(label("Gamma计数：", "Gamma counter："), Fixed("%.1f", r.GammaCount));
        add(QStringLiteral("Gamma API"), Fixed("%.1f", api));
        add(label("温度：", "Temperature："), Fixed("%1.1f", r.Temperature * 0.1));
        return rows;
    }

    Correct(r, settings);
    add(label("井斜：", "Tilt："), Fixed("%1.2f", r.Inclination));
    if (type == 1 || type == 5) {
        // -888 is the probe's mark for no near-bit value.
        const bool missing = std::fabs(r.NearBitInclination + 888.0) <= 0.0001;
        add(label("井斜(近):", "Tilt(near):"), missing ? QStringLiteral("N/A") : Fixed("%1.2f", r.NearBitInclination));
    }
    add(label("方位：", "Azimuth："), Fixed("%1.1f", r.Azimuth));
    add(label("重力工具面：", "GTF："), Fixed("%1.1f", r.GravityToolface));
    add(label("磁性工具面：", "MTF："), Fixed("%1.1f", r.MagneticToolface));
    add(label("地磁倾角：", "DIP："), Fixed("%1.1f", r.Dip), signedX(r.Dip));
    add(label("电压：", "Voltage："), Fixed("%.1f", r.Voltage * 0.2));
    add(label("温度：", "Temperature："), Fixed("%1.1f", r.Temperature * 0.1));
    for (std::size_t i = 0; i < 6; ++i)
        add(QString::fromUtf8(kAxes[i]), Fixed("%1.4f", r.Axes[i]), signedX(r.Axes[i]));
    add(QStringLiteral("Gt："), Fixed("%1.4f", r.Gt));
    add(QStringLiteral("Mt："), Fixed("%1.4f", r.Mt));
    // Types 5 and 6 add the gamma rows; their labels differ only in the capitalisation of the
    // English text.
    if (type >= 5) {
        add(type == 5 ? label("Gamma计数：", "Gamma Counter：") : label("Gamma计数：", "Gamma counter："),
            Fixed("%.1f", r.GammaCount));
        add(QStringLiteral("Gamma API"), Fixed("%.1f", api));
    }
    return rows;
}
