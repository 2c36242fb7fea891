#pragma once
// Numbers shown in an edit that is read back into the same float or double: as
// many decimals as the value needs, so an unchanged edit gives back the stored value.
#include <QString>

// "%.Nf" with N from minDecimals up to the first N whose text reads back as
// `value` (at most 9 for a float, 17 for a double); a value that needs more
// (a tiny one) in the shortest text that reads back, with an exponent.
QString RoundTripNumber(float value, int minDecimals);
QString RoundTripNumber(double value, int minDecimals);
