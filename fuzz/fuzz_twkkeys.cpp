// A .twkkeys recording replayed tick by tick for two passes, as the input
// layer would ask for it, up to a fixed number of ticks.
#include "fuzzsupport.h"

#include "input/keys.h"
#include "input/replay.h"

#include <cstdint>

namespace {

// Long gaps between tick numbers are idle ticks; the replay is cut off here.
constexpr int32_t kMaxTicks = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_input("input.twkkeys", data, size);
  reset_replay_state();
  START_REPLAYING_INPUT(path, 2);
  for (int32_t t = 0; t < kMaxTicks && replay_state.active; ++t) {
    REPLAY_INPUT_TICK();
    if (replay_input.elapsed_ms < 0 || replay_input.elapsed_ms > 255)
      fuzz::finding("replayed tick of " + std::to_string(replay_input.elapsed_ms) + " ms");
    if (replay_input.kb.inputtext.size() > 255)
      fuzz::finding("replayed text of " + std::to_string(replay_input.kb.inputtext.size()) + " bytes");
  }
  STOP_REPLAYING_INPUT("", 1);
  return 0;
}
