#include "clock.h"

#include <windows.h>

std::chrono::system_clock::time_point AhoraGrueso() {
    // The last tick's time, kept by the system where reading it costs no call into
    // the clock hardware (the precise call does).
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    const long long desde1601 =
        (static_cast<long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; // 100 ns units
    constexpr long long k1601a1970 = 116444736000000000LL;
    using namespace std::chrono;
    using TCentenas = duration<long long, std::ratio<1, 10000000>>;
    return system_clock::time_point(
        duration_cast<system_clock::duration>(TCentenas{desde1601 - k1601a1970}));
}
