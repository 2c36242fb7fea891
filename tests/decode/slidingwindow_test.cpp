/*
 * Checks that SlidingWindow, after each Slide(n) hands back room for n new values, holds the
 * latest N values oldest first. A deque that pops one and pushes one per value is the model, and
 * fill must overwrite every slot.
 */
#include "decode/slidingwindow.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

TEST(SlidingWindow, KeepsTheLatestValuesInOrderAcrossItsMovesBack)
{
    // Blocks of varied sizes, many times around the buffer: always the same as a plain queue.
    constexpr std::size_t N = 64;
    SlidingWindow<int, N> window(-1);
    std::deque<int> model(N, -1);
    int next = 0;
    for (int round = 0; round < 500; ++round) {
        // Block sizes cycle through 1 to N, for example round 10 gives 1 + 70 % 64 = 7.
        const std::size_t n = 1 + static_cast<std::size_t>(round * 7) % N;
        int* place = window.Slide(n);
        for (std::size_t k = 0; k < n; ++k) {
            place[k] = next;
            model.pop_front();
            model.push_back(next++);
        }
        ASSERT_TRUE(std::equal(model.begin(), model.end(), window.View().begin())) << "round " << round;
        ASSERT_EQ(window[N - 1], next - 1);
    }
    window.fill(5);
    EXPECT_TRUE(std::ranges::all_of(window.View(), [](int v) { return v == 5; }));
}
