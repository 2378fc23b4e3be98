#include "gfx/pacing.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "os/debug.h"
#include "util/util.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

namespace {


void sleep_for_ms(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string two_digits(int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// Enough of the duration format for this layer's own "%h:%M:%S".
std::string plain_seconds2str(int32_t seconds, const std::string& format) {
  std::string out;
  for (size_t i = 0; i < format.size(); i++) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    char code = format[++i];
    if (code == 'h')
      out += std::to_string(seconds / 3600);
    else if (code == 'M')
      out += two_digits(seconds / 60 % 60);
    else if (code == 'S')
      out += two_digits(seconds % 60);
    else if (code == '%')
      out += '%';
    else
      out += code;
  }
  return out;
}

}  // namespace

const PacingHooks default_pacing_hooks = {
    .sleep_ms = &sleep_for_ms,
    .SECONDS2STR = &plain_seconds2str,
};
PacingHooks pacing_hooks = default_pacing_hooks;

double waittime = 0;
double flagtime = 0;
bool speedcontrol = true;
double speed_multiplier = 1.0;
double requested_fps = 0;
int32_t tickcount = 0;
int32_t dowait_parity = 0;
int32_t animation_ms = 55;

void SETWAIT(double ms, double flagms) {
  if (!speedcontrol) ms = 0.001;
  ms /= speed_multiplier;
  requested_fps = 1000 / ms;
  double now = TIMER();
  // One tick after the previous deadline, but never less than half a tick nor
  // more than one and a half ticks from now: a stall is not caught up on with a
  // burst of short ticks, and a deadline left far ahead is pulled in.
  waittime = BOUND(waittime + ms / 1000, now + 0.5 * ms / 1000, now + 1.5 * ms / 1000);
  if (!(flagms > 0)) flagms = ms;
  // The flag deadline keeps its own rate: it only moves once it has passed.
  if (flagtime < now) flagtime = BOUND(flagtime + flagms / 1000, now + 0.0165, now + 1.5 * flagms / 1000);
}

bool DOWAIT() {
  tickcount++;
  dowait_parity ^= 1;
  double start = TIMER();
  // Short slices keep the backend's event handling alive; stopping half a
  // millisecond early absorbs the sleep's granularity.
  while (TIMER() <= waittime - 0.0005) {
    if (io_waitprocessing) io_waitprocessing();
    int32_t n = static_cast<int32_t>(std::lrint(BOUND((waittime - TIMER()) * 1000, -1e6, 1e6)));
    pacing_hooks.sleep_ms(BOUND(n, 1, 5));
  }
  double due = LARGE(start, waittime);
  double now = TIMER();
  if (logslow && now > due + 0.1)
    DEBUGINFO("DOWAIT() took " + std::to_string(std::lrint((now - due) * 1000)) + "ms");
  return TIMER() >= flagtime;
}

double SETWAIT_TIME_REMAINING() { return waittime - TIMER(); }

int32_t GET_TICKCOUNT() { return tickcount; }

void SET_ANIMATION_FRAMERATE(int32_t ms) { animation_ms = BOUND(ms, 16, 200); }

int32_t MS_TO_FRAMES(int32_t ms) {
  return LARGE(int32_t{1}, static_cast<int32_t>(std::floor(double(ms) / animation_ms)));
}

int32_t FRAMES_TO_MS(int32_t frames) { return frames * animation_ms; }

std::string MS_TO_STRING(int32_t ms) {
  return pacing_hooks.SECONDS2STR(static_cast<int32_t>(std::lrint(ms * 0.001)), "%h:%M:%S");
}

void reset_pacing_state() {
  pacing_hooks = default_pacing_hooks;
  waittime = 0;
  flagtime = 0;
  speedcontrol = true;
  speed_multiplier = 1.0;
  requested_fps = 0;
  tickcount = 0;
  dowait_parity = 0;
  animation_ms = 55;
}
