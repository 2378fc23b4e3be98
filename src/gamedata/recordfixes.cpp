#include "gamedata/recordfixes.h"

#include "os/debug.h"

#include <string>

// The record rewriting of these fixes is not built yet: each call says so in
// the log and leaves the lumps as they are.

namespace {

void not_rewritten(const std::string& what) {
  DEBUGINFO(what + ": records left in their old form (not converted by this engine yet)");
}

}  // namespace

void fix_attack_ammunition() { not_rewritten("attack ammunition data (fix 0)"); }
void fix_hero_hand_points() { not_rewritten("hero hand points (fix 1)"); }
void attack_record_pass(bool, bool, bool) { not_rewritten("attack pass (fixes 2, 21, 17)"); }
void enemy_record_pass() { not_rewritten("enemy pass (fixes 4, 18)"); }
void fix_blank_door_links() { not_rewritten("blank door links (fix 7)"); }
void fix_extended_npc_data() { not_rewritten("extended NPC data (fix 9)"); }
void hero_record_pass(bool, bool) { not_rewritten("hero pass (fixes 10, 15)"); }
void fix_textbox_portraits() { not_rewritten("text box portraits (fix 11)"); }
void fix_item_elementals() { not_rewritten("item elementals (fix 19)"); }
void fix_non_elemental_spawning(RELOAD::Node*, int32_t) { not_rewritten("non-elemental spawning (fix 27)"); }
