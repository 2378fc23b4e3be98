// The program's one time source: monotonic seconds for deadlines, pacing and
// timing, and the wall clock for dates. Tests set it; the program never does.
#pragma once

#include <chrono>
#include <ctime>

struct ClockSource {
  double (*monotonic)();                             // seconds; only differences mean anything
  std::chrono::system_clock::time_point (*wall)();  // now, as the system clock tells it
};
extern ClockSource clock_source;
extern const ClockSource default_clock_source;
void reset_clock_source();

// Monotonic seconds, sub-millisecond resolution.
inline double TIMER() { return clock_source.monotonic(); }
// Whether TIMER() reads past t now. With the default clock a coarse reading of
// the same clock (a third of the cost) answers while t is more than its
// resolution ahead; only near t is the precise clock read.
bool TIMER_PAST(double t);
// The wall clock now, and as local calendar time.
inline std::chrono::system_clock::time_point WALL_NOW() { return clock_source.wall(); }
std::tm LOCAL_TIME();
