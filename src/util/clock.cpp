#include "util/clock.h"

namespace {

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::chrono::system_clock::time_point system_now() { return std::chrono::system_clock::now(); }

}  // namespace

const ClockSource default_clock_source = {.monotonic = &steady_seconds, .wall = &system_now};
ClockSource clock_source = default_clock_source;

void reset_clock_source() { clock_source = default_clock_source; }

std::tm LOCAL_TIME() {
  const std::time_t t = std::chrono::system_clock::to_time_t(WALL_NOW());
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
