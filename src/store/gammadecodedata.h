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
    float Sample = 0.0f;       // sampling interval, whole seconds
    QString State;             // drilling-state text
    std::int32_t Validate = 0; // 1 valid, 0 invalid
    qint64 RowId = 0;          // the row of table Gamma it was read from; 0: none (not in the scratch files)

    // The drilling texts of both languages ("钻进", "Drilling", "Drill in") read as drilling;
    // every other text as not drilling.
    bool IsDrilling() const;

    friend bool operator==(const GammaDecodeData&, const GammaDecodeData&) = default;
};
