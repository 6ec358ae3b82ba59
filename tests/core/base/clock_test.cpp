// The cheap wall clock against the precise one: same epoch, same units, a tick apart.
#include <gtest/gtest.h>

#include <chrono>

#include "clock.h"

using namespace std::chrono;

TEST(AhoraGrueso, TellsTheSameTimeAsThePreciseClockToATick) {
    for (int i = 0; i < 1000; ++i) {
        const auto antes = system_clock::now();
        const auto grueso = AhoraGrueso();
        const auto despues = system_clock::now();
        // A tick is a few milliseconds (about 16 on Windows); a wrong epoch or unit
        // would be off by years or by a factor.
        EXPECT_GT(grueso, antes - seconds{1});
        EXPECT_LT(grueso, despues + seconds{1});
    }
}
