#include "battle/battlehooks.h"

#include "os/debug.h"

#include <set>

namespace {

// Logs line the first time it is given in this run.
void missing(const char* line) {
  static std::set<const char*> logged;
  if (logged.insert(line).second) DEBUGINFO(line);
}

#define TW_SCREEN(name) "" #name ": the battle screen isn't built yet"

}  // namespace

const BattleHooks default_battle_hooks = {
    // Display and slices
    .UPDATE_BATTLE_MENU =
        [](BattleState& bat, BattleSprites& bslot) {
          BattleSprite& h = bslot[bat.hero_turn];
          INIT_MENU_STATE(h.menust, h.menu);
        },
    .TAGDISPLAY = [](int32_t) {},
    // Menus and targeting
    .POPULATE_BATTLE_MENU_MENUDEF = [](BattleSprite&, const HeroDefinition&) {},
    .HEROMENU = [](BattleState&, BattleSprites&, BattleHeroDefinitions&) { missing(TW_SCREEN(HEROMENU)); },
    .SPELLMENU = [](BattleState&, BattleSprites&, BattleHeroDefinitions&) { missing(TW_SCREEN(SPELLMENU)); },
    .ITEMMENU = [](BattleState&, BattleSprites&) { missing(TW_SCREEN(ITEMMENU)); },
    .BATTLE_TARGETTING = [](BattleState&, BattleSprites&) { missing(TW_SCREEN(BATTLE_TARGETTING)); },
    .RESET_TARGETTING = [](BattleState& bat) { bat.targ.hit_dead = 0; },
    .CHECKITEMUSABILITY = [](std::array<int32_t, 38>&, BattleSprites&, int32_t) {},
    // Up-calls
    .QUEUE_FADE_IN = [](int32_t, int32_t) {},
    .CHECK_FOR_QUEUED_FADE_IN = [] {},
    .TRY_RELOAD_LUMPS_ANYWHERE = [] {},
};

BattleHooks battle_hooks = default_battle_hooks;

void reset_battle_hooks() { battle_hooks = default_battle_hooks; }
