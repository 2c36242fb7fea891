/*
 * Moves the probe mode dialog's values between its pages and DecodeSettings, and builds its
 * sequence grids. ShowSettings fills the chosen tab's page from the settings, and CollectSettings
 * reads that page back over the current settings. On the directional page, the flow switch governs
 * the gyro box. The grid helpers render layouts and user tables as text rows, check typed cells
 * and read them back, and supply choices and headers in the chosen language: 0 for Chinese,
 * anything else for English.
 */
#include "probe/probemodepages.h"

#include "base/paramcodes.h"
#include "base/typednumber.h"
#include "decode/pwmdecode.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kToolfaceCode = 7;

QString Text(int language, const char* zh, const char* en)
{
    return language == 0 ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}

QString NoCheck(int language) { return Text(language, "否", "None"); }

constexpr int kTiltCode = 1;
constexpr int kAzimuthCode = 3;

// Names of the fixed layouts' codes as their grid writes them.
QString FixedName(int code, int language)
{
    // In Chinese every code takes its sequence name. In English the toolface and azimuth codes get
    // short forms, and every other code gets its parameter name.
    if (language == 0)
        return SequenceNameCn(code);
    if (code == kToolfaceCode)
        return QStringLiteral("TF");
    if (code == kAzimuthCode)
        return QStringLiteral("azimuth");
    return GetParamNameEn(code);
}

} // namespace

void DirectionalPage::SetDefaults()
{
    Performance = 0;
    PulseWidth = 1;
    PumpOnWait = 30;
    PumpOffWait = 30;
    RatioA = 1;
    RatioB = 1;
    SequenceA = 3;
    SequenceB = 4;
    SequenceOff = 5;
    ToolfaceThreshold = 5.0f;
    ToolfaceHysteresis = 1.0f;
}

void DirectionalPage::ClickFlowSwitch(bool checked)
{
    // Checking the flow switch checks and enables the gyro with both states 1; unchecking it
    // clears and disables the gyro with both states 0.
    FlowSwitchChecked = checked;
    GyroChecked = checked;
    GyroEnabled = checked;
    FlowSwitchState = checked ? 1 : 0;
    GyroState = FlowSwitchState;
}

void DirectionalPage::ClickGyro(bool checked)
{
    GyroChecked = checked;
    // GyroEnabled follows the flow switch here and in ShowSettings, so the flow switch state is
    // set to 1 whatever the gyro does.
    FlowSwitchState = 1;
    GyroState = checked ? 1 : 0;
}

void SurveyPage::SetDefaults()
{
    Performance = 0;
    PulseWidth = 1;
    PumpOnWait = 40;
    PumpOffWait = 30;
    SequenceOff = 5;
}

void ShowSettings(ProbeModePages& pages, const DecodeSettings& s)
{
    // Tab 1 is accepted only when the survey tab exists. A ProbeMode out of range keeps the tab
    // already selected, and that tab's page is the one filled.
    const int maxTab = pages.SurveyTabPresent ? 1 : 0;
    if (s.ProbeMode >= 0 && s.ProbeMode <= maxTab)
        pages.TabSelection = s.ProbeMode;
    pages.UserMode = true;
    if (pages.TabSelection == 1) {
        SurveyPage& p = pages.Survey;
        p.PulseWidth = s.PulseWidth;
        p.PumpOnWait = s.PumpOnWait;
        p.PumpOffWait = s.PumpOffWait;
        p.SequenceOff = s.SequenceOff;
        return;
    }
    DirectionalPage& p = pages.Directional;
    p.Performance = s.Performance;
    p.PulseWidth = s.PulseWidth;
    p.SequenceA = s.SequenceA;
    p.SequenceB = s.SequenceB;
    p.SequenceOff = s.SequenceOff;
    p.PumpOnWait = s.PumpOnWait;
    p.PumpOffWait = s.PumpOffWait;
    p.RatioA = s.RatioA;
    p.RatioB = s.RatioB;
    p.ToolfaceThreshold = s.ToolfaceThreshold;
    p.ToolfaceHysteresis = s.ToolfaceHysteresis;
    p.GyroChecked = s.RotatingGyro != 0;
    p.FlowSwitchChecked = s.FlowSwitch != 0;
    p.GyroEnabled = p.FlowSwitchChecked;
    p.GyroState = s.RotatingGyro;
    p.FlowSwitchState = s.FlowSwitch;
}

DecodeSettings CollectSettings(const ProbeModePages& pages, const DecodeSettings& current)
{
    // Starting from the current settings keeps the fields that no page holds.
    DecodeSettings s = current;
    if (pages.TabSelection == 1) {
        const SurveyPage& p = pages.Survey;
        s.Performance = p.Performance;
        s.PulseWidth = p.PulseWidth;
        s.PumpOnWait = p.PumpOnWait;
        s.PumpOffWait = p.PumpOffWait;
        s.SequenceOff = p.SequenceOff;
        // The survey tab zeroes the ratios, sequences A and B and the toolface limits, and turns
        // the flow switch and gyro on.
        s.RatioA = s.RatioB = s.SequenceA = s.SequenceB = 0;
        s.ToolfaceThreshold = s.ToolfaceHysteresis = 0.0f;
        s.FlowSwitch = 1;
        s.RotatingGyro = 1;
    } else {
        const DirectionalPage& p = pages.Directional;
        s.Performance = p.Performance;
        s.PulseWidth = p.PulseWidth;
        s.SequenceA = p.SequenceA;
        s.SequenceB = p.SequenceB;
        s.SequenceOff = p.SequenceOff;
        s.PumpOnWait = p.PumpOnWait;
        s.PumpOffWait = p.PumpOffWait;
        s.RatioA = p.RatioA;
        s.RatioB = p.RatioB;
        s.ToolfaceThreshold = p.ToolfaceThreshold;
        s.ToolfaceHysteresis = p.ToolfaceHysteresis;
        s.FlowSwitch = p.FlowSwitchState;
        s.RotatingGyro = p.GyroState;
    }
    // Any tab other than 1 is read from the directional page, and the tab index is stored as the
    // probe mode.
    s.ConfigSet = 1;
    s.ProbeMode = pages.TabSelection;
    return s;
}

int ToolfaceDegreesShown(float value)
{
    // The job loader refuses values that are no number; the edits hold 0..180.
    if (!std::isfinite(value))
        return 0;
    // The clamp keeps the cast within int range. The cast truncates toward zero, so 5.7 shows as
    // 5.
    return static_cast<int>(std::clamp(value, -1.0e9f, 1.0e9f));
}

float ToolfaceValueOf(float shownFrom, int shown, int now)
{
    // An edit still showing the integer it was given keeps the original float, so 5.5 shown as 5
    // and left alone stays 5.5; any change takes the new integer.
    return now == shown ? shownFrom : static_cast<float>(now);
}

int ActiveLayoutOf(int tabSelection, const DecodeSettings& settings, const SequenceTables& working,
                   const SequenceTables& saved)
{
    return IsPresetDecodeConfig(settings, working, saved) ? tabSelection : 2;
}

std::vector<SequenceGridRow> FixedLayoutRows(int layout, int language)
{
    std::vector<SequenceGridRow> rows;
    // Layouts count from 0 here but from 1 in FrameLayoutOf; an index outside
    // 0..kFixedLayoutCount-1 gives no rows.
    if (layout < 0 || layout >= kFixedLayoutCount)
        return rows;
    FrameLayout items;
    const int n = pwmDecode::FrameLayoutOf(layout + 1, SequenceTables{}, items);
    for (int i = 0; i < n; ++i) {
        const FrameItem& item = items[static_cast<std::size_t>(i)];
        rows.push_back({FixedName(item.Code, language), QString::number(item.Digits), QString::number(item.Repeat),
                        NoCheck(language)});
    }
    return rows;
}

SequenceGridRow SequenceRowOf(const SequenceEntry& e, int language)
{
    QString name = e.Name;
    if (language != 0)
        name = e.Code == kToolfaceCode ? QStringLiteral("TF") : GetParamNameEn(e.Code);
    return {name, QString::number(e.Digits), QString::number(e.Repeat), NoCheck(language)};
}

std::vector<SequenceGridRow> SequenceRowsOf(const SequenceTable& table, int language)
{
    std::vector<SequenceGridRow> rows;
    // A negative count shows no rows, and a count above kSequenceEntries is cut to it.
    const int n = std::clamp(table.Count, 0, kSequenceEntries);
    for (int i = 0; i < n; ++i)
        rows.push_back(SequenceRowOf(table.Entries[static_cast<std::size_t>(i)], language));
    return rows;
}

SequenceGridRow DefaultSequenceRow(int language)
{
    return {FixedName(kTiltCode, language), QStringLiteral("3"), QStringLiteral("1"), NoCheck(language)};
}

BilingualText RefusedGridRow(const std::vector<SequenceGridRow>& rows)
{
    // Rows are checked in order, digits before the repeat count, and the first cell that is not a
    // whole number gives the message, with the row's 0-based index. An empty result means every
    // cell passed.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TypedField digits{
            {QStringLiteral("序号%1的精度").arg(i), QStringLiteral("Precision of No. %1").arg(i)},
            rows[i].Digits};
        const TypedField repeat{
            {QStringLiteral("序号%1的重复次数").arg(i), QStringLiteral("Repeat count of No. %1").arg(i)},
            rows[i].Repeat};
        for (const TypedField* f : {&digits, &repeat})
            if (!f->Integer())
                return f->NotAWholeNumber();
    }
    return {};
}

void ReadVariableGrid(const std::vector<SequenceGridRow>& rows, SequenceTable& table, int language)
{
    // Rows beyond the table's capacity are dropped; entries past the last row, and the table's
    // count, are left as they were.
    const std::size_t n = std::min(rows.size(), table.Entries.size());
    for (std::size_t i = 0; i < n; ++i) {
        const SequenceGridRow& r = rows[i];
        SequenceEntry& e = table.Entries[i];
        if (language == 0) {
            e.Name = r.Name;
            e.Code = GetParamCodeCn(r.Name);
        } else {
            // The table's own Chinese name: the decoded-value name of code 2
            // ("温度") is no sequence item and would drop out of the frame.
            e.Code = GetParamCodeEn(r.Name);
            e.Name = SequenceNameCn(e.Code);
        }
        // A cell that TypedInteger cannot read keeps the entry's previous digits or repeat count.
        if (const std::optional<int> digits = TypedInteger(r.Digits))
            e.Digits = *digits;
        if (const std::optional<int> repeat = TypedInteger(r.Repeat))
            e.Repeat = *repeat;
        e.Verify = r.Check;
    }
}

QStringList ParamNameChoices(int language)
{
    // Both lists hold the same 18 names in the same order, so a choice has the same index in
    // either language.
    if (language == 0)
        return {QStringLiteral("井斜"), QStringLiteral("方位"), QStringLiteral("工具面"), QStringLiteral("重力高边"),
                QStringLiteral("磁性高边"), QStringLiteral("地磁倾角"), QStringLiteral("探管温度"),
                QStringLiteral("电池电压"), QStringLiteral("Gx"), QStringLiteral("Gy"), QStringLiteral("Gz"),
                QStringLiteral("Mx"), QStringLiteral("My"), QStringLiteral("Mz"), QStringLiteral("Gt"),
                QStringLiteral("Mt"), QStringLiteral("井斜(近)"), QStringLiteral("Gamma")};
    return {QStringLiteral("Tilt"), QStringLiteral("Azimuth"), QStringLiteral("TF"), QStringLiteral("GHS"),
            QStringLiteral("MHS"), QStringLiteral("DIP"), QStringLiteral("Temperature"), QStringLiteral("Voltage"),
            QStringLiteral("Gx"), QStringLiteral("Gy"), QStringLiteral("Gz"), QStringLiteral("Mx"),
            QStringLiteral("My"), QStringLiteral("Mz"), QStringLiteral("Gt"), QStringLiteral("Mt"),
            QStringLiteral("Tilt(near)"), QStringLiteral("Gamma")};
}

QStringList DigitChoices() { return {"1", "2", "3", "4"}; }

QStringList RepeatChoices()
{
    QStringList list;
    for (int i = 1; i <= 16; ++i)
        list << QString::number(i);
    return list;
}

std::vector<GridColumn> GridColumns(int language)
{
    if (language == 0)
        return {{QStringLiteral("序号"), 50}, {QStringLiteral("参数名称"), 100}, {QStringLiteral("精度"), 50},
                {QStringLiteral("重复次数"), 100}, {QStringLiteral("校验"), 60}};
    return {{QStringLiteral("No."), 50}, {QStringLiteral("parameter Name"), 130}, {QStringLiteral("precision"), 100},
            {QStringLiteral("repeat count"), 100}, {QStringLiteral("verify"), 80}};
}

QStringList SequenceChoices(int first, int count, int language)
{
    QStringList list;
    // Labels run from first to first + count - 1: first 4 with count 3 gives #4, #5, #6.
    for (int i = first; i < first + count; ++i)
        list << (language == 0 ? QStringLiteral("序列#%1") : QStringLiteral("serial#%1")).arg(i);
    return list;
}

bool InsertSequenceRow(std::vector<SequenceGridRow>& rows, int selected, int language)
{
    // A grid already holding kGridRowsMax rows takes no more, and the caller gets false.
    if (rows.size() >= static_cast<std::size_t>(kGridRowsMax))
        return false;
    const SequenceGridRow def = DefaultSequenceRow(language);
    rows.push_back(def);
    // With no selection, or one past the old last row, the new row stays at the end.
    if (selected < 0 || static_cast<std::size_t>(selected) >= rows.size() - 1)
        return true;
    // The rows from the selected one down each move one place. Example: A, B, C with B selected
    // become A, B', B, C, where B' has the default name, digits and repeat count.
    for (std::size_t i = rows.size() - 1; i > static_cast<std::size_t>(selected); --i)
        rows[i] = rows[i - 1];
    SequenceGridRow& r = rows[static_cast<std::size_t>(selected)];
    r.Name = def.Name;
    r.Digits = def.Digits;
    r.Repeat = def.Repeat; // its check cell keeps its text
    return true;
}

BilingualText TooManyRowsMessage()
{
    return {QStringLiteral("一个可变序列最多%1行！").arg(kGridRowsMax),
            QStringLiteral("A variable sequence holds at most %1 lines!").arg(kGridRowsMax)};
}
