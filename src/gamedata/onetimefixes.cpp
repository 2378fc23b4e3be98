#include "gamedata/onetimefixes.h"

#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/recordfixes.h"
#include "gamedata/sanity.h"
#include "gamedata/upgrademessages.h"

#include <string>

namespace {

// Editors from this branch revision on store the crop-map wrapping choice.
constexpr int32_t kCropWrapRevision = 6473;

bool clear(int32_t bit) { return !GETFIXBIT(bit); }

// Runs while bit is clear (and, for full_only, in a full upgrade): shows the
// message (none when empty) and records the bit. True when it ran.
bool start_fix(int32_t bit, const char* text, bool full_only = false) {
  if (!clear(bit) || (full_only && !gamedata_run.full_upgrade)) return false;
  if (*text) UPGRADE_MESSAGE(text);
  SETFIXBIT(bit, true);
  return true;
}

void raise_if_below(int32_t index, int32_t below, int32_t value) {
  if (gamedata_game.gen[index] < below) gamedata_game.gen[index] = value;
}

}  // namespace

void RUN_ONE_TIME_FIXES(const OneTimeFixContext& context) {
  std::array<int32_t, kGenSize>& gen = gamedata_game.gen;
  if (start_fix(0, "Zero new ammunition data...")) fix_attack_ammunition();
  if (start_fix(1, "Reset hero hand points...")) fix_hero_hand_points();

  const bool stun = start_fix(2, "Target disabling old stun attacks...");
  const bool damage_mp = start_fix(21, "Remove obsolete 'Damage MP' bit...", true);
  const bool element_fails = start_fix(17, "Init attack elemental failure conditions...", true);
  if (stun || damage_mp || element_fails) attack_record_pass(stun, damage_mp, element_fails);

  if (gen[genCounterattackRule] == 0) gen[genCounterattackRule] = 1;

  if (start_fix(3, "Initializing default enemy fade...")) gen[genEnemyDeathFade] = 0;

  // The enemy pass records its two bits only once it is done.
  if (gamedata_run.full_upgrade && (clear(4) || clear(18))) {
    if (clear(4)) UPGRADE_MESSAGE("Initializing default enemy fade (per enemy)...");
    if (clear(18)) UPGRADE_MESSAGE("Initialising enemy elemental resists...");
    enemy_record_pass();
    SETFIXBIT(4, true);
    SETFIXBIT(18, true);
  }

  if (start_fix(5, "Enabling 'Simulate pushable NPC bug' bitset...")) SETPREFBIT(16, true);
  start_fix(6, "");
  if (start_fix(7, "Disable redundant blank door links...")) fix_blank_door_links();
  if (start_fix(8, "Set default soundeffects...")) {
    gen[genTargetChosenSound] = gen[genAcceptSound];
    gen[genTargetCancelSound] = gen[genCancelSound];
    gen[genBuySound] = gen[genAcceptSound];
    gen[genHireSound] = gen[genAcceptSound];
    gen[genSellSound] = gen[genAcceptSound];
    gen[genCantBuySound] = gen[genCancelSound];
    gen[genCantSellSound] = gen[genCancelSound];
  }
  if (start_fix(9, "Initialize extended NPC data...")) fix_extended_npc_data();

  const bool portraits = clear(10);
  const bool resists = clear(15);
  if (portraits || resists) {
    SETFIXBIT(10, true);
    SETFIXBIT(15, true);
    UPGRADE_MESSAGE(std::string("Initialize hero ") + (portraits ? "portraits" : "") +
                    (portraits && resists ? " and " : "") + (resists ? "elemental resists" : ""));
    hero_record_pass(portraits, resists);
  }

  if (start_fix(11, "Initialize text box portrait data...", true)) fix_textbox_portraits();
  if (start_fix(13, "Initialize damage display time/distance data...")) {
    gen[genDamageShowTicks] = 7;
    gen[genDamageRise] = 14;
  }
  if (start_fix(14, "Set level cap to 99...")) gen[genLevelCap] = 99;
  if (start_fix(22, "Set max level to 99...")) gen[genMaxLevel] = 99;

  raise_if_below(genScreenWidth, 10, 320);
  raise_if_below(genScreenHeight, 10, 200);
  raise_if_below(genWindowSize, 1, 8);
  raise_if_below(genPreviewWindowSize, 1, 5);

  if (start_fix(25, "Enabling 'Old attack positioning at bottom-left of target' bit")) SETPREFBIT(36, true);
  // Only games last saved by an editor that predates the setting wrapped.
  if (start_fix(26, "") && context.editor_branch_revision < kCropWrapRevision) {
    UPGRADE_MESSAGE("Enabling 'Wrap map layers over edge of Crop maps' bit");
    SETPREFBIT(37, true);
  }
  if (start_fix(16, "Enabling 'Simulate old fail vs. element resist bit' bitset")) SETPREFBIT(25, true);

  if (gen[genItemStackSize] <= 0 || gen[genItemStackSize] > 99) gen[genItemStackSize] = 99;
  if (gen[genTickMilliseconds] == 0) gen[genTickMilliseconds] = 55;

  if (start_fix(28, "Initialising default volumes ...")) {
    gen[genMusicVolume] = 50;
    gen[genSoundVolume] = 75;
  }
  if (start_fix(19, "Initialising equipment elemental resists...", true)) fix_item_elementals();
  if (start_fix(27, "Initializing elementals for non-elemental spawning..."))
    fix_non_elemental_spawning(context.general_root, context.start_version);

  if (gen[genStartHero] < 0 || gen[genStartHero] > gen[genHighestHero]) {
    UPGRADE_MESSAGE("genStartHero invalid: " + std::to_string(gen[genStartHero]));
    gen[genStartHero] = 0;
  }
  if (gen[genStartTextbox] < 0 || gen[genStartTextbox] > gen[genHighestTextbox]) {
    UPGRADE_MESSAGE("genStartTextbox invalid: " + std::to_string(gen[genStartTextbox]));
    gen[genStartTextbox] = 0;
  }
}
