// Local wall-clock time as a count of days since 1899-12-30 (the date-time the
// receive statistics and the parser's history store).
#pragma once

#include <chrono>

using TDateTime = double;

TDateTime NowLocal();
TDateTime ToDateTime(std::chrono::system_clock::time_point t);
// The wall clock read cheaply, to the system tick (a few milliseconds): for stamps
// taken on every frame of a stream that nobody needs to the millisecond.
std::chrono::system_clock::time_point AhoraGrueso();
