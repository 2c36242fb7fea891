#pragma once
// What the gamma records are handed on as: the text report of a read-out and
// the print sets of the history manager and of the gamma list.
#include "base/records.h"
#include "store/siderecords.h"

#include <QByteArray>
#include <QString>
#include <span>
#include <vector>

// The text report: the file's own path and the title on the first line, an empty
// line, the column line, a ruler of 86 "=", then "%d   %s   %.1f  %d" per record;
// GBK, lines ended by CR LF.
QByteArray GammaTextReport(const QString& path, std::span<const GammaData> records, int language);

// The print set of the manager: every valid record (code 1) of `shown`, with its
// MD, TVD, count and API.
std::vector<GammaData> GammaPrintSetOfValid(std::span<const GammaData> shown);

// One row of the gamma list handed to print: the numbers its cells show and the
// validity of its own record.
struct GammaPrintRow {
    float depth = 0.0f;
    float cnt = 0.0f;
    float api = 0.0f;
    int validate = 0;
};
// The print set of the list: TVD along the stations at depth - sensorOffset (the
// stations sorted here); TVD = depth without stations.
std::vector<GammaData> GammaPrintSetOfRows(std::span<const GammaPrintRow> rows,
                                           std::vector<CalcVeticalDepth> stations, float sensorOffset);
