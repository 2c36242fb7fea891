#pragma once
// One row of the gamma table, also the record of the gamma scratch files.
#include "base/datetime.h"

#include <QString>
#include <cstdint>

struct GammaDecodeData {
    KoraDateTime Time;
    float Depth = 0.0f;        // measured depth, m
    float Cnt = 0.0f;          // count, CPS
    float API = 0.0f;
    double Sample = 0.0;       // sampling interval, whole seconds (a float in the scratch files;
                               // a double here, so that every int the table holds comes back)
    QString State;             // drilling-state text
    std::int32_t Validate = 0; // 1 valid, 0 invalid
    qint64 RowId = 0;          // the row of table Gamma it was read from; 0: none (not in the scratch files)

    // The drilling texts of both languages ("钻进", "Drilling", "Drill in") read as drilling;
    // every other text as not drilling.
    bool IsDrilling() const;
    // The interval's integer part; 0 where no int holds it (a damaged row can hold any number).
    std::int32_t WholeSample() const;

    friend bool operator==(const GammaDecodeData&, const GammaDecodeData&) = default;
};

// A new depth for one row of table Gamma: the row by its rowid and its time (a row
// that took a deleted one's rowid is another row), and the depth.
struct GammaDepthStamp {
    qint64 RowId = 0;
    KoraDateTime Time;
    float Depth = 0.0f;
    friend bool operator==(const GammaDepthStamp&, const GammaDepthStamp&) = default;
};
