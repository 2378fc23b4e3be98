#include "state/tags.h"

#include "gamedata/tagnames.h"
#include "state/menustack.h"
#include "util/strings.h"

#include <algorithm>
#include <cstdlib>

namespace {

void do_nothing() {}

}  // namespace

std::array<int32_t, kTagElements> tags{};
std::array<int32_t, kTagElements> onetime{};

const TagHooks default_tag_hooks = {.VISNPC = do_nothing};
TagHooks tag_hooks = default_tag_hooks;

void reset_tag_hooks() { tag_hooks = default_tag_hooks; }

void settag_overflow(std::span<int32_t> bits, int64_t bit, bool on) {
  SETBIT(bits.data(), static_cast<int32_t>(bits.size()), 0, static_cast<int32_t>(std::min<int64_t>(bit, INT32_MAX)),
         on ? 1 : 0);
}

void TAG_UPDATES(bool npcs) {
  if (npcs) tag_hooks.VISNPC();
  UPDATE_MENU_ITEMS();
}

void reset_tags() {
  tags.fill(0);
  onetime.fill(0);
}
