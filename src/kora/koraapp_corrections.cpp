// Keeping the pump-off survey values and debouncing the pump state.
#include "kora/koraapp.h"
#include "base/paramcodes.h"

#include <cmath>

namespace {

// value + shift, wrapped into a turn the way the dial expects: each step is
// rounded to float, and a value still negative after +3600 keeps its sign.
float WrapAngle(float value, double shift)
{
    float v = static_cast<float>(static_cast<double>(value) + shift);
    v = static_cast<float>(static_cast<double>(v) + 3600.0);
    return std::fmod(v, 360.0f);
}

} // namespace

void CKoraApp::ApplyValueCorrections(int layout, int code, float value, float resolution)
{
    if (layout != m_decodeSettings.SequenceOff + 1 || code == 0)
        return;

    constexpr int kFull = 18;
    int slot = m_nSurveyTableCount;
    const bool wasFull = m_nSurveyTableCount >= kFull;
    if (wasFull) {
        for (int i = 0; i + 1 < kFull; ++i)
            m_surveyTable[static_cast<std::size_t>(i)] = m_surveyTable[static_cast<std::size_t>(i + 1)];
        slot = kFull - 1;
    }
    SurveyTableEntry& e = m_surveyTable[static_cast<std::size_t>(slot)];
    e.Name = GetParamNameCn(code);

    float v = value;
    switch (ParamFamilyOf(code)) {
    case ParamFamily::ToolfaceOrHighSide:
        if (m_systemSettings.CompensateToolface == 1)
            v = WrapAngle(value, -(m_systemSettings.ProbeOffset + m_systemSettings.ToolOffset));
        break;
    case ParamFamily::Azimuth:
        if (m_systemSettings.CompensateAzimuth == 1)
            v = WrapAngle(value, m_systemSettings.Declination);
        m_fSurveyAzimuth = v;
        break;
    case ParamFamily::Inclination:
        m_fSurveyInclination = value;
        break;
    case ParamFamily::Other:
        break;
    }
    e.Value = v;
    e.Resolution = resolution;
    e.PulseError = m_bValuePulseError == 1 ? 1 : 0;
    m_bValuePulseError = 0;

    if (!wasFull) {
        ++m_nSurveyTableCount;
        if (m_nSurveyTableCount == kFull)
            m_bSurveyTableShowAll = 1;
    }
}

int CKoraApp::UpdatePumpState()
{
    // The state settles on a side after PumpStableTime + 1 consecutive readings
    // there; a single reading on the other side does not flip it.
    // A NaN pressure compares as below the threshold, as "not comparable" should.
    const bool above = m_dPumpPressureKPa >= m_systemSettings.PumpThreshold;
    int& toward = above ? m_nPumpAboveCount : m_nPumpBelowCount;
    int& away = above ? m_nPumpBelowCount : m_nPumpAboveCount;
    away = 0;
    if ((m_bPumpSettledOn == 1) == above) {
        toward = 0;
        return m_bPumpSettledOn;
    }
    ++toward;
    if (static_cast<double>(toward) > m_systemSettings.PumpStableTime) {
        m_bPumpSettledOn = above ? 1 : 0;
        toward = 0;
    }
    return m_bPumpSettledOn;
}
