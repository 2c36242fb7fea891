#pragma once
// The rows the decoded-data pane's survey panel writes for the latest
// real-time survey: which rows, their labels and texts by the packet type, and
// where each value goes. Azimuth and toolfaces are corrected in the record
// itself first, as the panel is the record's last reader.
#include "base/records.h"
#include "decode/surveyrecord.h"
#include "link/gammaapi.h"

#include <QString>
#include <vector>

struct SurveyPanelRow {
    QString label;
    QString value;
    int x = 160; // where the value starts; 150 for a dip or axis value not above 0
};

inline constexpr int kSurveyPanelRowHeight = 20;

// The rows of packet type 1 to 6; none for any other type (the panel stays white).
std::vector<SurveyPanelRow> SurveyPanelRows(int type, SurveyRecord& record, const SystemSettings& settings,
                                            const GammaScale& gamma, int language);
