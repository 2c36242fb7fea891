#pragma once
// The gamma probe settings: the checks of the settings dialog's OK and of its
// two write buttons, each in its fixed order (the first failure is said, and
// nothing is taken unless every field passed), and the texts of the probe's clock.
#include "base/bilingualtext.h"

#include <QString>
#include <optional>

class CKoraApp;
struct ClockFields;

// The texts of edits 1128 to 1133.
struct GammaSetupFields {
    QString base;           // 1128 mud extra count
    QString scaleDiv;       // 1129 environment compensation coefficient
    QString sensorOffset;   // 1130 distance from the sensor to the bit, m
    QString delayMinutes;   // 1131
    QString storeInterval;  // 1132
    QString sampleInterval; // 1133
};

// The members of the application shown in the edits.
GammaSetupFields GammaSetupFieldsOf(const CKoraApp& app);

// OK: mud count, coefficient, distance, sampling interval and delay, all checked,
// then all taken into the application. Empty when all passed (the caller saves);
// otherwise the first refusal, and the application is as it was.
BilingualText ApplyGammaSetup(CKoraApp& app, const GammaSetupFields& fields);

// The timing write: delay and storage interval both checked before either is
// taken. Empty when both were taken and the write may go out.
BilingualText ApplyGammaRecordTiming(CKoraApp& app, const QString& delayMinutes, const QString& storeInterval);

struct GammaSampleIntervalCheck {
    BilingualText message; // empty when taken
    float seconds = 0;     // what the write sends (the link truncates it to a byte)
};
// The sampling interval write: the whole seconds must lie in 12 to 60.
GammaSampleIntervalCheck ApplyGammaSampleInterval(CKoraApp& app, const QString& text);

// A typed gamma probe number: a whole number from 0 to 65535, what the probe's
// calibration information carries, so that the probe and the job file's integer
// never differ; nothing otherwise, with the refusal naming `field`.
std::optional<int> TypedGammaProbeNumber(const BilingualText& field, const QString& text, BilingualText& refusal);

// The calibration's write of edit 1128: an empty edit or a refused number leaves
// the application as it was and returns why; otherwise the number is taken and
// the write may go out (empty returned).
BilingualText ApplyGammaCalibrationProbeNumber(CKoraApp& app, const QString& text);
// After a read of the probe's calibration information, which shows the probe's own
// number text: when that is no whole number from 0 to 65535 (or empty) the job
// keeps its own, and this says so.
std::optional<BilingualText> ReadGammaProbeNumberNotKept(const CKoraApp& app);

// The probe's clock answer counts its year from 2000.
QString GammaProbeDateText(const ClockFields& probe);
QString GammaProbeTimeText(const ClockFields& probe);
