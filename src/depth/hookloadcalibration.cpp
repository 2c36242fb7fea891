#include "depth/hookloadcalibration.h"

#include "depth/depthengine.h"
#include "kora/koraapp.h"

#include <algorithm>

namespace HookLoadCalibration {
namespace {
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
const BilingualText kSharedSample{
    QStringLiteral("有两个采样点的采样值相同，无法计算钩载!"),
    QStringLiteral("Two sampling points have the same sampling value, the hook load can not be computed!")};
} // namespace

std::vector<GouazaiData> PointsFromCells(std::span<const std::array<QString, 2>> rows)
{
    std::vector<GouazaiData> points;
    points.reserve(rows.size());
    for (const auto& row : rows)
        points.push_back({static_cast<float>(DepthEngine::EditNumber(row[0])),
                          static_cast<float>(DepthEngine::EditNumber(row[1]))});
    return points;
}

bool SharesSampleValue(std::span<const GouazaiData> points)
{
    std::vector<float> samples;
    samples.reserve(points.size());
    for (const GouazaiData& p : points)
        samples.push_back(p.SampleValue);
    std::sort(samples.begin(), samples.end());
    return std::adjacent_find(samples.begin(), samples.end()) != samples.end();
}

void Edit::Open()
{
    HookLoadBiaoDing& c = m_app.m_hookLoadCalib;
    c.Points.clear();
    m_app.LoadHookLoadCalibration();
    if (c.TeamNo.isEmpty())
        c.TeamNo = kEmptyText;
    if (c.WellNo.isEmpty())
        c.WellNo = kEmptyText;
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
        probe.Points = points;
        m_app.ReportStoreStatus(CalibrationRecords::SaveHookLoadSection(m_app.m_strDataFilePath, probe));
        return false;
    }
    return true;
}

bool Edit::Save(const Entries& e, std::vector<GouazaiData> points, const KoraDateTime& now)
{
    const QString* texts[] = {&e.TeamNo, &e.WellNo, &e.NumberTexts[0], &e.NumberTexts[1], &e.NumberTexts[2]};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        if (texts[i]->isEmpty()) {
            m_app.ShowMessage(kEmptyMessages[i]);
            return false;
        }
    }
    if (points.size() >= 2 && !Acceptable(points))
        return false;
    HookLoadBiaoDing& c = m_app.m_hookLoadCalib;
    c.TeamNo = e.TeamNo;
    c.Date = now;
    c.WellNo = e.WellNo;
    c.Range = e.Range;
    c.UnderloadLimit = e.UnderloadLimit;
    c.OverloadLimit = e.OverloadLimit;
    c.Points = std::move(points);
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

bool Edit::Apply(const KoraDateTime& date, float range, float underload, float overload,
                 std::vector<GouazaiData> points)
{
    if (!Acceptable(points))
        return false;
    HookLoadBiaoDing& c = m_app.m_hookLoadCalib;
    c.Date = date;
    c.Range = range;
    c.UnderloadLimit = underload;
    c.OverloadLimit = overload;
    c.Points = std::move(points);
    return m_app.SaveHookLoadCalibration();
}

void Edit::Clear()
{
    m_app.m_hookLoadCalib.Points.clear();
}

bool Edit::Close()
{
    return m_app.SaveHookLoadCalibration();
}

} // namespace HookLoadCalibration
