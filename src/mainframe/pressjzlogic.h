#pragma once
// The pressure-sensor calibration: converting a pressure sample through it,
// and the rules of its dialog (PressJz) without the dialog.
#include "base/bilingualtext.h"
#include "kora/koraapp.h"

#include <QString>
#include <optional>

// The pump pressure in MPa of a block's first sample (kPa; null when the block
// has none, which gives 0). Uncalibrated: the sample / 1000, not limited.
// Calibrated: the sample as a 0..5 V reading (40000 = 5 V) over the working
// voltage range, times the pressure range, limited to 0..40 MPa; a reading
// below the lower voltage is 0. An empty voltage range, or any sample that
// gives no finite number, is 0 in both modes.
double PumpPressureMpa(const PressureCalibration& calibration, const float* sample);

// The zero correction (MPa) as a shift of both working voltage ends (V),
// rounded to 1 mV: offset x (VH - VL) / (PH - PL). Empty when the pressure
// range is empty.
std::optional<double> PressureVoltageShift(float offset, int voltageHigh, int voltageLow, int pressureHigh,
                                           int pressureLow);

// The dialog's edit texts: 1165 correction, 1168 upper and 1171 lower
// pressure, 1170 upper and 1172 lower voltage.
struct PressJzFields {
    QString correction;
    QString pressureHigh;
    QString pressureLow;
    QString voltageHigh;
    QString voltageLow;
    friend bool operator==(const PressJzFields&, const PressJzFields&) = default;
};

class PressJzLogic
{
  public:
    explicit PressJzLogic(CKoraApp& app) : m_app(app) {}

    // Fills the edits from the stored calibration (the correction with the
    // decimals it needs to read back as stored) and sets the working range:
    // empty ends take 40 MPa, 5 V and 1 V, and the correction shifts the
    // voltages (left as they are when the stored pressure range is empty).
    PressJzFields OnInitDialog();
    // Checks the edits in order, first that each holds a number (naming the
    // edit that does not), then the ranges; the first failing check's message
    // comes back and nothing changes. Otherwise stores the calibration, marks it used,
    // saves section 0x1C00 of the job file and returns nothing (close with OK).
    std::optional<BilingualText> OnOK(const PressJzFields& fields);

  private:
    CKoraApp& m_app;
};
