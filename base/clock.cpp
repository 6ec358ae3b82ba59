/*
 * Turns a system clock instant into one number in local time: whole days in the integer part, the
 * time of day in the fraction.
 */
#include "clock.h"

#include <ctime>

TDateTime ToDateTime(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const std::time_t secs = system_clock::to_time_t(t);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &secs);
#else
    localtime_r(&secs, &local);
#endif
    const year_month_day ymd{year{local.tm_year + 1900}, month{unsigned(local.tm_mon + 1)},
                             day{unsigned(local.tm_mday)}};
    constexpr sys_days epoch = sys_days{year{1899} / December / 30};
    // Both operands are plain calendar dates, so daylight-saving shifts cannot disturb the count;
    // 1970-01-01 gives 25569.
    const double days = static_cast<double>((sys_days{ymd} - epoch).count());
    // The tm fields stop at whole seconds, so the microseconds come from the instant itself.
    const auto frac = duration_cast<microseconds>(t.time_since_epoch()) % seconds{1};
    const double secOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                            static_cast<double>(frac.count()) / 1e6;
    return days + secOfDay / 86400.0;
}

TDateTime NowLocal() { return ToDateTime(std::chrono::system_clock::now()); }
