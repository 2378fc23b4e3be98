#include "state/tags.h"

#include "gamedata/tagnames.h"
#include "state/menustack.h"
#include "util/report.h"

#include <cstdlib>
#include <string>

namespace {

void do_nothing() {}

}  // namespace

const TagHooks default_tag_hooks = {.VISNPC = do_nothing};
TagHooks tag_hooks = default_tag_hooks;

void reset_tag_hooks() { tag_hooks = default_tag_hooks; }

// Tag numbers come from game data, saves and scripts, so a bit beyond the
// table is their error, not the engine's: logged as one, nothing written.
void settag_overflow(std::span<int32_t> bits, int64_t bit, bool on) {
  debugc(errError, "setbit overflow: ub " + std::to_string(bits.size() - 1) + ", wordnum 0, bitnum " +
                       std::to_string(bit) + ", v " + (on ? "1" : "0"));
}

void TAG_UPDATES(bool npcs) {
  if (npcs) tag_hooks.VISNPC();
  UPDATE_MENU_ITEMS();
}

void reset_tags() {
  state_play.tags.fill(0);
  state_play.onetime.fill(0);
}
