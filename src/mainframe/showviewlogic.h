#pragma once
// The values the orientation dial shows, and how real-time surveys, decoded
// values and the reset change them. The survey view owns one: it copies the
// application's mirrors in when built and out when destroyed, and redraws
// after every handler. UI thread only.
#include "base/decodedparam.h"
#include "decode/surveyrecord.h"
#include "kora/koraapp.h"

#include <array>

class ShowViewLogic
{
  public:
    // Everything cleared; the kinds too (CopyIn gives them their values).
    ShowViewLogic() = default;

    // The application's mirrors (m_dToolfaceHistory, m_nToolfaceKind,
    // m_dInclination, m_dAzimuth, m_dDialPressure) into the members, and back.
    void CopyIn(const CKoraApp& app);
    void CopyOut(CKoraApp& app) const;

    // A new reading at index 0; the others move on, the oldest falls out.
    void Push(double toolface, int kind);

    // A full real-time survey. Reduces the record's azimuth and toolfaces
    // modulo 360 in place (the decoded-data pane sees them so), then takes the
    // magnetic toolface below threshold - hysteresis, the gravity toolface
    // above threshold + hysteresis, and in between the newest reading's kind.
    // The pressure stays as it is.
    void OnSurveyRecord(CKoraApp& app, SurveyRecord& record);
    // A decoded value with the block's pressure samples (kPa; null for none):
    // publishes the pressure, then takes inclination, azimuth or a toolface
    // by the value's Chinese name. Code 0 carries the pressure alone.
    void OnDecodedValue(CKoraApp& app, const DecodedParam& param, const float* samples);
    // Back to the no-data picture; the mirrors are cleared too.
    void OnResetDisplays(CKoraApp& app);

    std::array<double, 5> m_toolfaces{}; // degrees, newest first
    double m_inclination = 0.0;          // degrees
    double m_azimuth = 0.0;              // degrees
    double m_pressure = 0.0;             // MPa
    std::array<int, 5> m_kinds{};        // 1 gravity, 0 magnetic; same index as m_toolfaces
};
