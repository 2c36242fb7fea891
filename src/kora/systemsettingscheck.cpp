/*
 * Turns the system settings dialog's five texts into numbers and checks the values against their
 * ranges. Both functions go through the fields in the dialog's one fixed order, so the first
 * failing field is the one reported. Reading works on a copy and puts the values into the caller's
 * settings only when every text parses.
 */
#include "kora/systemsettingscheck.h"

#include "base/typednumber.h"

std::optional<BilingualText> ReadSystemSettingsTexts(const SystemSettingsTexts& texts, SystemSettings& s)
{
    // Pairs a field's label and text with the SystemSettings member it fills, so one loop serves
    // all five fields.
    struct Field {
        TypedField typed;
        double SystemSettings::*member;
    };
    // Named as the dialog's labels name them.
    const Field fields[] = {
        {{{QStringLiteral("开/关泵判断门限"), QStringLiteral("On/off pump threshold")}, texts.PumpThreshold},
         &SystemSettings::PumpThreshold},
        {{{QStringLiteral("开/关泵稳定时间"), QStringLiteral("On/off pump stable time")},
          texts.PumpStableTime},
         &SystemSettings::PumpStableTime},
        {{{QStringLiteral("系统误差(IMO)"), QStringLiteral("System error (IMO)")}, texts.ProbeOffset},
         &SystemSettings::ProbeOffset},
        {{{QStringLiteral("系统误差(DAO)"), QStringLiteral("System error (DAO)")}, texts.ToolOffset},
         &SystemSettings::ToolOffset},
        {{{QStringLiteral("东磁偏角"), QStringLiteral("East declination")}, texts.Declination},
         &SystemSettings::Declination},
    };
    // Works on a copy because a failing text must not leave earlier fields changed. For example,
    // with threshold "100" and stable time "abc", the copy gets 100, the loop returns at the
    // stable time, and s keeps its old threshold.
    SystemSettings read = s;
    for (const Field& f : fields) {
        const std::optional<double> v = f.typed.Number();
        if (!v)
            return f.typed.NotANumber();
        read.*f.member = *v;
    }
    // Reached only when all five texts parsed; this one assignment puts them in place together.
    s = read;
    return std::nullopt;
}

std::optional<BilingualText> SystemSettingsRangeProblem(const SystemSettings& s)
{
    struct Check {
        double value;
        double low;
        double high;
        BilingualText message;
    };
    // Ends are included: a threshold of 40000 passes and 40000.5 fails. A declination of 200 fails
    // its ±180 range, although 200 would pass the offsets' ±360.
    const Check checks[] = {
        {s.PumpThreshold, 0, 40000,
         {QStringLiteral("开/关泵判断门限设定超出范围，请重新设定！(0~40000)!"),
          QStringLiteral("The threshold of On/off pump is out of range, please re-enter!(0~40000)")}},
        {s.PumpStableTime, 0, 200,
         {QStringLiteral("开/关泵稳定时间设定超出范围，请重新设定！(0~200)!"),
          QStringLiteral("The time setting of On/off pump is out of range, please re-enter!(0~200)")}},
        {s.ProbeOffset, -360, 360,
         {QStringLiteral("探管内部偏差设定超出范围，请重新设定！(-360~360)!"),
          QStringLiteral("The deviation within Probe is out of range, please re-enter!(-360~360)")}},
        {s.ToolOffset, -360, 360,
         {QStringLiteral("钻具偏差设定超出范围，请重新设定！(-360~360)!"),
          QStringLiteral("The deviation of Drill  is out of range, please re-enter!(-360~360)")}},
        {s.Declination, -180, 180,
         {QStringLiteral("东磁偏角设定超出范围，请重新设定！(-180~180)!"),
          QStringLiteral("The east magnetic declination is out of range, please re-enter!(-180~180)")}},
    };
    // A value that is no number or not finite is outside every range.
    for (const Check& c : checks)
        if (!(c.low <= c.value && c.value <= c.high))
            return c.message;
    return std::nullopt;
}
