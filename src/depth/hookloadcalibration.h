#pragma once
// The hook-load calibration dialog's work on the current calibration
// m_hookLoadCalib: the repair on opening, Save to the history, Apply to the job
// file, Clear and Close. The dialog hands over what its edits, date control and
// grid hold; messages go through the application's messenger.
//
// A point set in which two points share a sample value is refused by Save and
// Apply: the depth engine would divide by zero between them. More points than
// the job file's section holds are refused by both with the section's message,
// so that a calibration saved to the history can always be applied. Loads,
// range and limits are hook loads a rig can carry (TypedEntries::HookLoad), sample
// values what the 16-bit sensor reads.
#include "base/bilingualtext.h"
#include "base/datetime.h"

#include <QString>
#include <array>
#include <optional>
#include <span>
#include <vector>

class CKoraApp;
struct GouazaiData;

namespace HookLoadCalibration {

// What opening gives an empty text or a zero number.
inline const QString kEmptyText = QStringLiteral("0");
constexpr float kDefaultRange = 900.0f;     // kN
constexpr float kDefaultUnderload = 180.0f; // kN
constexpr float kDefaultOverload = 720.0f;  // kN

// Edits 1128 to 1132 as the engineer left them.
struct Entries {
    QString TeamNo;
    QString WellNo;
    std::array<QString, 3> NumberTexts; // range, underload, overload
};
// The grid's rows: column 1 load, column 2 sample value.
using Cells = std::span<const std::array<QString, 2>>;

// The grid rows as points; nothing, with `refusal` naming the cell, when a cell holds no number.
std::optional<std::vector<GouazaiData>> PointsFromCells(Cells rows, BilingualText* refusal);

// Two points with one sample value, which the engine cannot interpolate between.
bool SharesSampleValue(std::span<const GouazaiData> points);

class Edit {
public:
    explicit Edit(CKoraApp& app) : m_app(app) {}

    // Loads the job file's calibration (points cleared first) and repairs empty
    // texts and zero numbers in place.
    void Open();
    // Checks the entries in their order (empty, then no number, then the grid's
    // cells), sets team, well, date (now), range and limits and the points, and
    // appends the calibration to the history. With fewer than two points the values
    // are kept in memory and nothing is appended. True only when the history record
    // was written; a refusal changes nothing.
    bool Save(const Entries& entries, Cells rows, const KoraDateTime& now);
    // Date, range, limits and points (not team and well) into the calibration and
    // the job file; every number checked first, a refusal changes nothing.
    bool Apply(const KoraDateTime& date, const std::array<QString, 3>& numberTexts, Cells rows);
    void Clear();
    // Writes the calibration to the job file as it stands.
    bool Close();

private:
    // The message for points no store may take, shown; false when they are refused.
    bool Acceptable(const std::vector<GouazaiData>& points) const;
    // Range, underload and overload as typed; nothing, with the refusal shown, when one is no number.
    std::optional<std::vector<float>> Limits(const std::array<QString, 3>& numberTexts) const;
    // The grid's points; nothing, with the refusal shown, when a cell is no number.
    std::optional<std::vector<GouazaiData>> Points(Cells rows) const;

    CKoraApp& m_app;
};

} // namespace HookLoadCalibration
