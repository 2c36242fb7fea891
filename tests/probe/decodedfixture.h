/*
 * Builds one decoded-value record from literal fields: the time is read as Latin-1, the name as
 * UTF-8 so Chinese names pass straight in, and the pulse error defaults to zero.
 */
#pragma once
// One decoded-value log record for the viewer's tests.
#include "store/decodelog.h"

inline DecodeRecord Decoded(const char* time, const char* name, double value, double correction, double resolution,
                            double pulseError = 0.0)
{
    DecodeRecord d;
    d.TimeText = QString::fromLatin1(time);
    d.Name = QString::fromUtf8(name);
    d.Value = value;
    d.Correction = correction;
    d.Resolution = resolution;
    d.PulseError = pulseError;
    return d;
}
