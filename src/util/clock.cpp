#include "util/clock.h"

namespace {

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::chrono::system_clock::time_point system_now() { return std::chrono::system_clock::now(); }

// How far the coarse monotonic clock may lag the precise one (a tick), twice
// over; negative when it can't be read.
double coarse_slack() {
  timespec res{};
  if (clock_getres(CLOCK_MONOTONIC_COARSE, &res) != 0) return -1;
  return 2 * (static_cast<double>(res.tv_sec) + static_cast<double>(res.tv_nsec) * 1e-9);
}

}  // namespace

const ClockSource default_clock_source = {.monotonic = &steady_seconds, .wall = &system_now};
ClockSource clock_source = default_clock_source;

void reset_clock_source() { clock_source = default_clock_source; }

bool TIMER_PAST(double t) {
  // steady_clock is CLOCK_MONOTONIC, whose coarse form never runs ahead of it.
  static const double slack = coarse_slack();
  timespec now{};
  if (clock_source.monotonic == &steady_seconds && slack >= 0 && clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0 &&
      static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 + slack < t)
    return false;
  return TIMER() > t;
}

std::tm LOCAL_TIME() {
  const std::time_t t = std::chrono::system_clock::to_time_t(WALL_NOW());
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
