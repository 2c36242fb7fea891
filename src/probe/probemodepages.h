#pragma once
// The probe mode dialog's values without its windows: the directional and
// survey pages, the settings they show and collect, the fixed layouts and
// the rows of the sequence grids in both languages.
#include "base/bilingualtext.h"
#include "base/defaulttables.h"
#include "base/records.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The directional page (dialog 172). The number edits are read-only and take
// their up-down's position, so every value is held as a number. The toolface
// edits show whole degrees; the values behind them keep their fractions.
struct DirectionalPage {
    int Performance = 0;
    int PulseWidth = 0;
    int PumpOnWait = 7;  // 7..200
    int PumpOffWait = 7; // 7..200
    int RatioA = 1;      // 1..16
    int RatioB = 1;      // 1..16
    int SequenceA = 0;   // 0..5: 序列#1..#6
    int SequenceB = 0;
    int SequenceOff = 0;
    float ToolfaceThreshold = 0.0f;
    float ToolfaceHysteresis = 0.0f;
    bool FlowSwitchChecked = false;
    bool GyroChecked = false;
    bool GyroEnabled = false;
    // What collecting takes for FlowSwitch and RotatingGyro.
    std::uint8_t FlowSwitchState = 0;
    std::uint8_t GyroState = 0;

    void SetDefaults(); // the check boxes are not touched
    void ClickFlowSwitch(bool checked);
    void ClickGyro(bool checked);
};

// The survey page (dialog 173).
struct SurveyPage {
    int Performance = 0;
    int PulseWidth = 0;
    int PumpOnWait = 7;
    int PumpOffWait = 7;
    int SequenceOff = 0;

    void SetDefaults();
};

struct ProbeModePages {
    // The tab control's selection: 0 directional, 1 survey. The survey tab is
    // removed right after insertion, so only 0 can be selected.
    int TabSelection = 0;
    bool SurveyTabPresent = false;
    bool UserMode = true; // 用户模式 checked, 默认模式 not
    DirectionalPage Directional;
    SurveyPage Survey;
};

void ShowSettings(ProbeModePages& pages, const DecodeSettings& settings);
// The settings the pages hold; `current` gives the fields no page sets.
DecodeSettings CollectSettings(const ProbeModePages& pages, const DecodeSettings& current);
// The toolface edits show whole degrees, truncated. While the engineer leaves
// an edit at what it showed, the value it was shown from is written back (6.5
// stays 6.5, not 6); an edit stepped to another number gives that number.
int ToolfaceDegreesShown(float value);
float ToolfaceValueOf(float shownFrom, int shown, int now);

// The probe mode byte: the tab selection for a preset, else 2.
int ActiveLayoutOf(int tabSelection, const DecodeSettings& settings, const SequenceTables& working,
                   const SequenceTables& saved);

// One row of either grid, cells 参数名称, 精度, 重复次数, 校验 as shown
// (序号 is the row's index).
struct SequenceGridRow {
    QString Name;
    QString Digits;
    QString Repeat;
    QString Check;

    bool operator==(const SequenceGridRow&) const = default;
};

constexpr int kFixedLayoutCount = 3;
constexpr int kGridRowsMax = kSequenceEntries;

// Rows of fixed layout 0..2 (序列#1..#3); empty for any other index.
std::vector<SequenceGridRow> FixedLayoutRows(int layout, int language);
// The row of one table entry: the name by code in English (code 7 "TF"); the
// check column always reads "否" / "None".
SequenceGridRow SequenceRowOf(const SequenceEntry& entry, int language);
std::vector<SequenceGridRow> SequenceRowsOf(const SequenceTable& table, int language);
SequenceGridRow DefaultSequenceRow(int language); // 井斜 3 1
// The refusal of the first row whose 精度 or 重复次数 is no whole number; empty
// when every row holds numbers.
BilingualText RefusedGridRow(const std::vector<SequenceGridRow>& rows);
// The grid rows into the table's first entries; entries beyond keep their
// contents and the count is the caller's. A cell that is no whole number
// leaves its field as it was.
void ReadVariableGrid(const std::vector<SequenceGridRow>& rows, SequenceTable& table, int language);

// Drop-down lists of the variable grid and the column headings of both grids.
QStringList ParamNameChoices(int language);
QStringList DigitChoices();
QStringList RepeatChoices();
struct GridColumn {
    QString Heading;
    int Width = 0;
};
std::vector<GridColumn> GridColumns(int language);
// "序列#%d" (English "serial#%d") for 1..6 from first on.
QStringList SequenceChoices(int first, int count, int language);

// Insert in the variable grid: a default row at `selected` (-1: appended);
// refused (false, rows unchanged) when the grid holds a table's 20 entries.
bool InsertSequenceRow(std::vector<SequenceGridRow>& rows, int selected, int language);
BilingualText TooManyRowsMessage();
