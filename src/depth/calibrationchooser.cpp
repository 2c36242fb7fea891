#include "depth/calibrationchooser.h"

#include "kora/koraapp.h"

#include <algorithm>

namespace {
// String 138: asked before OK goes on without a record (Yes/No in both languages).
const BilingualText kNoRecordSelected{QStringLiteral("尚未选择任何记录，是否继续？"),
                                      QStringLiteral("No record has been selected, continue?")};
// Delete without a selection: string 138 in Chinese, a notice in English.
const BilingualText kNothingToDelete{kNoRecordSelected.zh, QStringLiteral("No data selected!")};
// String 139 in Chinese; the English box has its own text.
const BilingualText kConfirmDelete{QStringLiteral("确定要删除选中的数据吗?"),
                                   QStringLiteral("Do you want to delete the selected data")};

const char kDateFormat[] = "%Y-%m-%d %H:%M:%S";

template <class R> CalibrationChooser::Row RowOf(int number, const R& record)
{
    return {QString::asprintf("%d", number), record.TeamNo, record.Date.Format(kDateFormat)};
}
} // namespace

int CalibrationChooser::Count() const
{
    return static_cast<int>(m_rows.size());
}

void CalibrationChooser::Open()
{
    m_hookLoads.clear();
    m_winches.clear();
    m_rows.clear();
    if (m_mode == kHookLoad) {
        m_app.LoadHookLoadCalibrationList(&m_hookLoads);
        for (std::size_t i = 0; i < m_hookLoads.size(); ++i)
            m_rows.push_back(RowOf(static_cast<int>(i), m_hookLoads[i]));
    } else if (m_mode == kWinch) {
        m_app.LoadWinchCalibrationList(&m_winches);
        for (std::size_t i = 0; i < m_winches.size(); ++i)
            m_rows.push_back(RowOf(static_cast<int>(i), m_winches[i]));
    }
}

bool CalibrationChooser::Ok(std::optional<int> selected)
{
    if (!selected || *selected < 0 || *selected >= Count())
        return m_app.Ask(kNoRecordSelected, MessageKind::YesNoDefaultNo);
    const auto row = static_cast<std::size_t>(*selected);
    if (m_mode == kHookLoad)
        m_app.m_hookLoadCalib = m_hookLoads[row];
    else if (m_mode == kWinch)
        m_app.m_winchCalib = m_winches[row];
    return true;
}

bool CalibrationChooser::Delete(std::optional<int> selected)
{
    if (!selected || *selected < 0 || *selected >= Count()) {
        // Only a notice: the answer changes nothing.
        if (m_app.m_nLanguage == 0)
            m_app.Ask(kNothingToDelete, MessageKind::YesNo);
        else
            m_app.ShowMessage(kNothingToDelete);
        return false;
    }
    if (!m_app.Ask(kConfirmDelete, MessageKind::YesNoDefaultNo))
        return false;
    Remove(*selected);
    return true;
}

bool CalibrationChooser::Remove(int row)
{
    if (row < 0 || row >= Count())
        return false;
    // The current calibration is the job's, not the history's: a record that goes
    // leaves it as it is (a team text such as a fresh job's "0" matches many records).
    m_rows.erase(m_rows.begin() + row);
    if (m_mode == kHookLoad) {
        m_hookLoads.erase(m_hookLoads.begin() + row);
        return m_app.RewriteHookLoadCalibrationList(m_hookLoads);
    }
    m_winches.erase(m_winches.begin() + row);
    return m_app.RewriteWinchCalibrationList(m_winches);
}
