/*
 * Checks and stores the hook-load calibration that the dialog edits, working directly on the
 * application's m_hookLoadCalib. Open reloads it and replaces empty texts and zero numbers with
 * defaults. Save and Apply share one path: Limits parses the three number edits against the
 * hook-load range, and Points parses each grid row through PointsFromCells. Acceptable then
 * refuses duplicate sample values, or more points than the job-file section holds. Save appends
 * the result to the history, while Apply and Close write the job file. Each refusal shows a
 * message and returns false.
 */
#include "depth/hookloadcalibration.h"

#include "depth/typedentries.h"
#include "kora/koraapp.h"

#include <algorithm>

namespace HookLoadCalibration {
namespace {
// The messages are indexed in step with the texts Save checks: team, well, range, underload,
// overload. Reordering one list without the other shows the wrong message.
const BilingualText kEmptyMessages[] = {
    {QStringLiteral("传感器编号不能为空!"), QStringLiteral("Sensor number can not be empty!")},
    {QStringLiteral("操作人员不能为空!"), QStringLiteral("Operator can not be empty!")},
    {QStringLiteral("量程不能为空!"), QStringLiteral("Range can not be empty!")},
    {QStringLiteral("欠载门限不能为空!"), QStringLiteral("Underload threshold can not be empty!")},
    {QStringLiteral("过载门限不能为空!"), QStringLiteral("Overload threshold can not be empty!")},
};
const BilingualText kTooFewPoints{QStringLiteral("至少需要2个采样点!"),
                                  QStringLiteral("At least two sampling points!")};
const BilingualText kSaved{QStringLiteral("保存成功!"), QStringLiteral("Save success!")};
// The number edits and the grid's columns as a refusal names them.
const BilingualText kLimitFields[] = {
    {QStringLiteral("量程"), QStringLiteral("Range")},
    {QStringLiteral("欠载门限"), QStringLiteral("Underload threshold")},
    {QStringLiteral("过载门限"), QStringLiteral("Overload threshold")},
};
const BilingualText kCellFields[] = {
    {QStringLiteral("钩载(千牛)"), QStringLiteral("Hook(KN)")},
    {QStringLiteral("采样值"), QStringLiteral("Sampling value")},
};
const BilingualText kSharedSample{
    QStringLiteral("有两个采样点的采样值相同，无法计算钩载!"),
    QStringLiteral("Two sampling points have the same sampling value, the hook load can not be computed!")};
} // namespace

std::optional<std::vector<GouazaiData>> PointsFromCells(Cells rows, BilingualText* refusal)
{
    std::vector<GouazaiData> points;
    points.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r);
        // Loads are checked against the hook-load range and samples against 0..65535, and the
        // first bad cell stops the loop. The refusal names the column and the 0-based row, so a
        // bad sample in the second row reads "Sampling value (No. 1)".
        const auto v = TypedEntries::Floats({{TypedEntries::CellField(kCellFields[0], row), rows[r][0]},
                                             {TypedEntries::CellField(kCellFields[1], row), rows[r][1]}},
                                            {TypedEntries::HookLoad(), TypedEntries::HookLoadSensorValue()},
                                            refusal);
        if (!v)
            return std::nullopt;
        points.push_back({(*v)[0], (*v)[1]});
    }
    return points;
}

bool SharesSampleValue(std::span<const GouazaiData> points)
{
    std::vector<float> samples;
    samples.reserve(points.size());
    for (const GouazaiData& p : points)
        samples.push_back(p.SampleValue);
    // Sorting puts equal values side by side, so adjacent_find finds any duplicate; samples 300,
    // 100, 300 sort to 100, 300, 300 and give true.
    std::sort(samples.begin(), samples.end());
    return std::adjacent_find(samples.begin(), samples.end()) != samples.end();
}

void Edit::Open()
{
    HookLoadBiaoDing& c = m_app.m_hookLoadCalib;
    // Clearing first means any points present after Open come from the load.
    c.Points.clear();
    m_app.LoadHookLoadCalibration();
    if (c.TeamNo.isEmpty())
        c.TeamNo = kEmptyText;
    if (c.WellNo.isEmpty())
        c.WellNo = kEmptyText;
    // Only an exact zero is replaced; a negative or very small loaded value is kept.
    if (c.Range == 0.0f)
        c.Range = kDefaultRange;
    if (c.UnderloadLimit == 0.0f)
        c.UnderloadLimit = kDefaultUnderload;
    if (c.OverloadLimit == 0.0f)
        c.OverloadLimit = kDefaultOverload;
}

bool Edit::Acceptable(const std::vector<GouazaiData>& points) const
{
    if (SharesSampleValue(points)) {
        m_app.ShowMessage(kSharedSample);
        return false;
    }
    if (points.size() > static_cast<std::size_t>(CalibrationRecords::kMaxSectionPoints)) {
        // The section's own refusal, which comes before any write.
        HookLoadBiaoDing probe;
        // A throwaway calibration holding only these points is given to the section writer so that
        // its own status message is reported; m_hookLoadCalib is untouched.
        probe.Points = points;
        m_app.ReportStoreStatus(CalibrationRecords::SaveHookLoadSection(m_app.m_strDataFilePath, probe));
        return false;
    }
    return true;
}

std::optional<std::vector<float>> Edit::Limits(const std::array<QString, 3>& numberTexts) const
{
    std::vector<TypedField> fields;
    for (std::size_t i = 0; i < numberTexts.size(); ++i)
        fields.push_back({kLimitFields[i], numberTexts[i]});
    BilingualText refusal;
    // All three limits use the hook-load range, so a range typed as 25000 is refused with "is not
    // from 0 to 20000 kN".
    auto numbers = TypedEntries::Floats(fields, std::vector<TypedEntries::Range>(fields.size(), TypedEntries::HookLoad()),
                                        &refusal);
    if (!numbers)
        m_app.ShowMessage(refusal);
    return numbers;
}

std::optional<std::vector<GouazaiData>> Edit::Points(Cells rows) const
{
    BilingualText refusal;
    auto points = PointsFromCells(rows, &refusal);
    if (!points)
        m_app.ShowMessage(refusal);
    return points;
}

bool Edit::Save(const Entries& e, Cells rows, const KoraDateTime& now)
{
    const QString* texts[] = {&e.TeamNo, &e.WellNo, &e.NumberTexts[0], &e.NumberTexts[1], &e.NumberTexts[2]};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        if (texts[i]->isEmpty()) {
            m_app.ShowMessage(kEmptyMessages[i]);
            return false;
        }
    }
    const auto limits = Limits(e.NumberTexts);
    if (!limits)
        return false;
    auto points = Points(rows);
    // Acceptable is asked only with two or more points. A shorter list therefore reaches the
    // kTooFewPoints check below only after the entries have been stored in memory.
    if (!points || (points->size() >= 2 && !Acceptable(*points)))
        return false;
    HookLoadBiaoDing& c = m_app.m_hookLoadCalib;
    c.TeamNo = e.TeamNo;
    c.Date = now;
    c.WellNo = e.WellNo;
    c.Range = (*limits)[0];
    c.UnderloadLimit = (*limits)[1];
    c.OverloadLimit = (*limits)[2];
    c.Points = std::move(*points);
    if (c.Points.size() < 2) {
        m_app.ShowMessage(kTooFewPoints);
        return false;
    }
    // Success is said only for a record that reached the history.
    if (!m_app.AppendHookLoadCalibration(c))
        return false;
    m_app.ShowMessage(kSaved);
    return true;
}

bool Edit::Apply(const KoraDateTime& date, const std::array<QString, 3>& numberTexts, Cells rows)
{
    const auto limits = Limits(numberTexts);
    if (!limits)
        return false;
    auto points = Points(rows);
    // Unlike Save, Apply runs Acceptable for any point count and enforces no two-point minimum.
    if (!points || !Acceptable(*points))
        return false;
    HookLoadBiaoDing& c = m_app.m_hookLoadCalib;
    c.Date = date;
    c.Range = (*limits)[0];
    c.UnderloadLimit = (*limits)[1];
    c.OverloadLimit = (*limits)[2];
    c.Points = std::move(*points);
    return m_app.SaveHookLoadCalibration();
}

void Edit::Clear()
{
    // Only the in-memory points are emptied; nothing is written until Apply or Close.
    m_app.m_hookLoadCalib.Points.clear();
}

bool Edit::Close()
{
    return m_app.SaveHookLoadCalibration();
}

} // namespace HookLoadCalibration
