#include "clock.h"

#include <ctime>

std::chrono::system_clock::time_point AhoraGrueso() {
    timespec ts{};
#ifdef CLOCK_REALTIME_COARSE
    // The last tick's time, read without asking the clock source.
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
#else
    clock_gettime(CLOCK_REALTIME, &ts);
#endif
    using namespace std::chrono;
    return system_clock::time_point(
        duration_cast<system_clock::duration>(seconds{ts.tv_sec} + nanoseconds{ts.tv_nsec}));
}
