#pragma once
// The print-job record the report launcher, the preview window and the page
// painters hand each other by value: 72 signed 32-bit words.
#include <array>
#include <cstdint>

struct PrintJob {
    std::int32_t nCount = 0;     // list mode: records; gamma mode: depth span in whole metres
    std::int32_t nPageCount = 0; // printed beside the page number
    std::int32_t nCurPage = 0;   // 1-based
    std::int32_t bPrinting = 0;  // 0: one page on screen; 1: the whole document
    std::int32_t hWndOwner = 0;  // owner of the painter's message boxes; no window here
    std::int32_t hWndList = 0;   // handed through unchanged
    std::array<std::int32_t, 66> reserved{};
};
static_assert(sizeof(PrintJob) == 72 * sizeof(std::int32_t));
