#pragma once
// Depths of the multi-point set: the checks of the two depth entries and the
// depths of a trip out of the hole.
#include "base/bilingualtext.h"
#include "base/fixedtable.h"
#include "base/records.h"

constexpr double kAutoDepthStart = 2000.0;
constexpr double kAutoDepthSegment = 30.0;

// Empty when the entry is accepted; else the message, and the entry stays open.
BilingualText CheckPointDepth(double depth);
BilingualText CheckAutoDepth(double startDepth, double segment);

// The earliest marked record gets the start depth whatever the order shown,
// each later one a segment less, never below 0. False when the entries are refused.
bool AssignTripDepths(FixedTable<HistoRecord>& points, int count, bool normalOrder, double startDepth,
                      double segment);
// False (nothing changes) when the depth is refused or point a is not a marked point.
bool SetPointDepth(FixedTable<HistoRecord>& points, int a, double depth);
