#pragma once
// One decoded telemetry value: the payload of WM_DECODED_VALUE and the record
// handed to the value log and the value corrections.
#include <cstdint>

struct DecodedParam {
    std::int32_t ParamId = 0;  // parameter code 1..19; 0 = no value in this block
    float Value = 0.0f;        // in the parameter's unit
    float Resolution = 0.0f;   // one least-significant digit of the value
    std::int32_t Reserved = 0; // always 0
};
