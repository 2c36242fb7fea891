#pragma once
// Numbers shown in an edit that is read back into the same float: as many
// decimals as the value needs, so an unchanged edit gives back the stored value.
#include <QString>

// "%.Nf" with N from minDecimals up to the first N whose text reads back as
// `value` (at most 9, which any float needs).
QString RoundTripNumber(float value, int minDecimals);
