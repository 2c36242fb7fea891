/*
 * Holds and updates the values the orientation dial shows: the five newest toolfaces with their
 * kinds, plus inclination, azimuth and pressure. CopyIn and CopyOut move these values to and from
 * the application's mirrors. Survey records and decoded values both feed Push, so each stream
 * shifts the same history. OnResetDisplays clears both the members and the mirrors.
 */
#include "mainframe/showviewlogic.h"

#include "base/paramcodes.h"
#include "mainframe/pressjzlogic.h"

#include <cmath>

void ShowViewLogic::CopyIn(const CKoraApp& app)
{
    m_toolfaces = app.m_dToolfaceHistory;
    m_azimuth = app.m_dAzimuth;
    m_inclination = app.m_dInclination;
    m_pressure = app.m_dDialPressure;
    m_kinds = app.m_nToolfaceKind;
}

void ShowViewLogic::CopyOut(CKoraApp& app) const
{
    app.m_dToolfaceHistory = m_toolfaces;
    app.m_dInclination = m_inclination;
    app.m_dAzimuth = m_azimuth;
    app.m_dDialPressure = m_pressure;
    app.m_nToolfaceKind = m_kinds;
}

void ShowViewLogic::Push(double toolface, int kind)
{
    // Shifts from the oldest end, so each slot takes its newer neighbour before that neighbour is
    // overwritten.
    for (int i = 4; i > 0; --i) {
        m_toolfaces[i] = m_toolfaces[i - 1];
        m_kinds[i] = m_kinds[i - 1];
    }
    m_toolfaces[0] = toolface;
    m_kinds[0] = kind;
}

void ShowViewLogic::OnSurveyRecord(CKoraApp& app, SurveyRecord& record)
{
    app.m_bSurveyDataValid = 1;
    SystemSettings s;
    app.GetSystemSettings(&s);

    record.Azimuth = std::fmod(record.Azimuth, 360.0);
    record.GravityToolface = std::fmod(record.GravityToolface, 360.0);
    record.MagneticToolface = std::fmod(record.MagneticToolface, 360.0);

    const double threshold = app.m_decodeSettings.ToolfaceThreshold;
    const double hysteresis = app.m_decodeSettings.ToolfaceHysteresis;
    const double inclination = record.Inclination;
    int kind;
    // Example with threshold 5 and hysteresis 1: 3.9 picks magnetic, 6.2 picks gravity, and 5.5
    // keeps m_kinds[0].
    if (inclination < threshold - hysteresis)
        kind = 0;
    else if (inclination > threshold + hysteresis)
        kind = 1;
    else
        kind = m_kinds[0]; // inside the band: stay with the newest reading's kind
    const double toolface = kind == 0 ? record.MagneticToolface : record.GravityToolface;

    // Adding 3600 keeps the fmod result non-negative when the offsets exceed the toolface: 10 - 30
    // + 3600 = 3580, which gives 340.
    const double value = s.CompensateToolface == 1
                             ? std::fmod(toolface - (s.ProbeOffset + s.ToolOffset) + 3600.0, 360.0)
                             : std::fmod(toolface, 360.0);
    Push(value, kind);

    double azimuth;
    if (s.CompensateAzimuth == 1) {
        azimuth = std::fmod(record.Azimuth + s.Declination, 360.0);
        // A negative declination can push the sum below 0, and fmod keeps that sign, so the value
        // is wrapped back into 0..360.
        if (azimuth < 0.0)
            azimuth = std::fmod(azimuth + 3600.0, 360.0);
    } else {
        azimuth = std::fmod(record.Azimuth, 360.0);
    }
    m_azimuth = azimuth;
    m_inclination = record.Inclination;
}

void ShowViewLogic::OnDecodedValue(CKoraApp& app, const DecodedParam& param, const float* samples)
{
    app.m_bSurveyDataValid = 1;
    SystemSettings s;
    app.GetSystemSettings(&s);

    // The pressure is published before the ParamId test, so code 0 still updates it.
    m_pressure = PumpPressureMpa(app, samples);
    app.m_dPumpPressureMPa = m_pressure;
    app.m_dPumpPressureKPa = m_pressure * 1000.0;
    if (param.ParamId == 0)
        return;

    // Toolfaces and azimuth in single precision, as the decoded values are.
    const float v = param.Value;
    const auto toolface = [&] {
        return s.CompensateToolface == 1
                   ? std::fmod(v - static_cast<float>(s.ProbeOffset + s.ToolOffset) + 3600.0f, 360.0f)
                   : std::fmod(v, 360.0f);
    };
    // Matching on the Chinese name makes the choice independent of the display language.
    const QString name = GetParamNameCn(param.ParamId);
    if (name == QStringLiteral("井斜")) {
        m_inclination = v;
        app.m_nLastDialItem = 2;
    } else if (name == QStringLiteral("方位")) {
        const float a = s.CompensateAzimuth == 1
                            ? std::fmod(v + static_cast<float>(s.Declination) + 3600.0f, 360.0f)
                            : std::fmod(v + 3600.0f, 360.0f);
        m_azimuth = a;
        app.m_nLastDialItem = 3;
    } else if (name == QStringLiteral("重力工具面")) {
        Push(toolface(), 1);
        app.m_nLastDialItem = 1;
    } else if (name == QStringLiteral("磁性工具面")) {
        Push(toolface(), 0);
        app.m_nLastDialItem = 1;
    }
}

void ShowViewLogic::OnResetDisplays(CKoraApp& app)
{
    m_toolfaces = {};
    m_inclination = 0.0;
    m_azimuth = 0.0;
    m_pressure = 0.0;
    app.m_bSurveyDataValid = 0;
    // Kinds reset to gravity, so a first survey inside the hysteresis band takes the gravity
    // toolface.
    m_kinds = {1, 1, 1, 1, 1};
    // The view redraws here, then the mirrors are cleared.
    app.m_dInclination = 0.0;
    app.m_dDialPressure = 0.0;
    app.m_dAzimuth = 0.0;
    app.m_dToolfaceHistory = {};
    app.m_nToolfaceKind = {1, 1, 1, 1, 1};
}
