// The party fixture of the party and hero command tests: a game folder with
// heroes.reld (spell lists learned from items and by level, hand positions,
// pictures, palettes, element factors, automatic tags), items with stat
// bonuses, equip bits and equip slots, two attacks, map mode's walkabout
// slices, and the command rig of commandtest.h over the headless UI rig (for
// the picker and the naming screen).
#pragma once

#include "../map/mapslicetest.h"
#include "../ui/uitest.h"
#include "commands/commandtest.h"
#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/item.h"
#include "gamedata/tagnames.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "state/roster.h"
#include "state/tags.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/recordlumps.h"
#include "support/scriptasm.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace partytest {

using commandtest::Report;
using commandtest::reports;
using commandtest::run_command;
using commandtest::run_cases;
using Case = commandtest::CommandCase;

// Heroes 0-3 and 64 (the first id whose equip bit lies in item word 211).
enum HeroId : int32_t { kWren = 0, kAsh = 1, kBrin = 2, kCole = 3, kFar = 64 };
// Items: 0 Sword (weapon, ATK +10, heroes 0, 1), 1 Club (weapon, ATK +2, the
// usual default weapon, everyone), 2 Helm (equip slots 1 and 3, DEF +5, ice 50%,
// heroes 0 and 64), 3 Staff (weapon, ATK +1, everyone), 4 Ring (stack 5).
enum ItemId : int32_t { kSword = 0, kClub = 1, kHelm = 2, kStaff = 3, kRing = 4 };
// Attacks (stored in spell lists as id + 1): 0 a cure on a living ally, 1 on
// the dead only; the definitions name attacks 4-9 in their spell lists.
inline constexpr int32_t kCure = 0, kRaise = 1;
// Attack entries as spell lists store them.
inline constexpr int32_t kFire = 5, kIce = 6, kBolt = 7, kQuake = 8, kHeal = 9;

inline constexpr int32_t kElements = 4;
inline constexpr int32_t kItemElementalsFix = 19;
inline constexpr int32_t kWrenAliveTag = 20, kAshAliveTag = 21;

// Wren: Fire from an item in list 0 entries 0 and 3, Ice at level 0 (list 2
// entry 0), Bolt at level 2 (list 1 entry 2), Quake at level 2 (list 3
// entry 5); hands (3, 4) and (5, 6); pictures 2, 4, 6 with palettes 3, 5, 7;
// fire (element 0) 50%, ice 200%. Ash: Heal only by level 1 (list 0 entry 0).
inline std::vector<std::pair<int32_t, HeroDefinition>> party_heroes() {
  HeroDefinition wren;
  wren.name = "Wren";
  wren.default_weapon = kClub;
  wren.stats_at_zero = {40, 10, 10, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  wren.stats_at_max = {1030, 1000, 1000, 500, 500, 500, 500, 500, 500, 500, 500, 500};
  wren.spells[0][0] = {.attack = kFire, .learned = 0};
  wren.spells[0][3] = {.attack = kFire, .learned = 0};
  wren.spells[2][0] = {.attack = kIce, .learned = 1};
  wren.spells[1][2] = {.attack = kBolt, .learned = 3};
  wren.spells[3][5] = {.attack = kQuake, .learned = 3};
  wren.hand_a = {3, 4};
  wren.hand_b = {5, 6};
  wren.battle_sprite = 2, wren.battle_palette = 3;
  wren.walkabout_sprite = 4, wren.walkabout_palette = 5;
  wren.portrait_sprite = 6, wren.portrait_palette = 7;
  wren.elementals[0] = 0.5f;
  wren.elementals[1] = 2.0f;
  wren.is_alive_tag = kWrenAliveTag;

  HeroDefinition ash;
  ash.name = "Ash";
  ash.default_weapon = kClub;
  ash.stats_at_zero = {30, 8, 8, 4, 4, 4, 4, 4, 4, 4, 4, 4};
  ash.stats_at_max = {930, 800, 800, 400, 400, 400, 400, 400, 400, 400, 400, 400};
  ash.spells[0][0] = {.attack = kHeal, .learned = 2};
  ash.walkabout_sprite = 1;
  ash.is_alive_tag = kAshAliveTag;

  HeroDefinition brin, cole, far;
  brin.name = "Brin", cole.name = "Cole", far.name = "Far";
  brin.default_weapon = cole.default_weapon = far.default_weapon = kClub;
  brin.walkabout_sprite = 2, cole.walkabout_sprite = 3;
  return {{kWren, wren}, {kAsh, ash}, {kBrin, brin}, {kCole, cole}, {kFar, far}};
}

// Stat bonus words 54 (HP) .. 65; element factors as floats from word 82 (fix
// bit 19); equip bits of heroes 0-63 in words 66-69, 64 and up in 211; the
// equip slots in word 239's bits 0-4 (15 "valid").
inline std::vector<std::vector<int32_t>> party_items() {
  struct Item {
    const char* name;
    int32_t stack, slots;
    std::vector<int32_t> heroes;
    std::vector<std::pair<int32_t, int32_t>> bonus;
    float ice = 1.0f;  // element 1's factor; the others 1.0
  };
  const std::vector<int32_t> everyone = {kWren, kAsh, kBrin, kCole, kFar};
  const Item items[] = {
      {"Sword", 1, 1 << 0, {kWren, kAsh}, {{56, 10}}},
      {"Club", 1, 1 << 0, everyone, {{56, 2}}},
      {"Helm", 1, (1 << 1) | (1 << 3), {kWren, kFar}, {{58, 5}}, 0.5f},
      {"Staff", 1, 1 << 0, everyone, {{56, 1}}},
      {"Ring", 5, 0, everyone, {}},
  };
  std::vector<std::vector<int32_t>> buffers;
  for (const Item& item : items) {
    std::vector<int32_t> buf(240, 0);
    WRITEBADBINSTRING(item.name, buf, 0, 8, 0);
    buf[210] = item.stack;
    buf[239] = item.slots | (1 << 15);
    for (int32_t h : item.heroes) ITEM_WRITE_EQUIPBIT(buf, h, true);
    for (const auto& [word, value] : item.bonus) buf[word] = value;
    for (int32_t e = 0; e < kElements; ++e) SERSINGLE(buf, 82 + 2 * e, e == 1 ? item.ice : 1.0f);
    buffers.push_back(buf);
  }
  return buffers;
}

// The game's names of the commands past the built-in names (messages carry them).
inline std::map<int32_t, std::string> party_command_names() {
  return {{445, "learnspellsforlevel"}, {449, "resetheropicture"},     {450, "resetheropalette"},
          {467, "outsidebattlecureatk"}, {469, "spellslearntatk"},      {497, "setheroelementdamage"},
          {498, "getheroelementdamage"}, {499, "getherototalelementdamage"}, {534, "setherohandx"},
          {535, "setherohandy"},         {536, "getherohandx"},         {537, "getherohandy"},
          {538, "defaultherohandx"},     {539, "defaultherohandy"},     {545, "getherostatcap"},
          {546, "setherostatcap"},       {693, "getheroslicebyslot"},   {715, "deleteherobyslot"}};
}

// A cure (target class 3, HP) and a raise (the dead only, class 10).
inline std::vector<std::vector<int32_t>> party_attacks() {
  std::vector<std::vector<int32_t>> buffers;
  for (int32_t targ_class : {3, 10}) {
    AttackDefinition a;
    a.targ_class = targ_class;
    a.transmog_enemy = -1;
    std::vector<int32_t> buf(attack_buffer_size(), 0);
    INITATTACKDATA(buf);
    pack_attack_data(a, buf);
    buffers.push_back(buf);
  }
  return buffers;
}

class PartyCommandTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    record_error_screens();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/" + archinym;
    std::filesystem::create_directories(workingdir);
    std::filesystem::create_directories("tmp");
    tmpdir = std::filesystem::absolute("tmp").string() + "/";
    write_file_bytes(tmpdir + "commands.bin", scriptasm::commands_bin_lump(party_command_names()));
    set_up_map_mode_slices();
    gamedata_game.gen[genHighestHero] = kFar;
    gamedata_game.gen[genHighestItem] = kRing;
    gamedata_game.gen[genHighestAttack] = 9;
    gamedata_game.gen[genNumElements] = kElements;
    gamedata_game.gen[genHighestHeroSprite] = 9;
    gamedata_game.gen[genHighestWalkabout] = 9;
    gamedata_game.gen[genHighestPortrait] = 9;
    gamedata_game.gen[genLevelCap] = gamedata_game.gen[genMaxLevel] = 99;
    const AttackLumps attacks = attack_lumps(party_attacks());
    write_game(GameBuilder()
                   .add_lump("binsize.bin", current_binsize_lump())
                   .add_lump("fixbits.bin", fixbits_lump({kItemElementalsFix}))
                   .add_lump("heroes.reld", heroes_reld_lump(party_heroes()))
                   .add_lump("quest.itm", item_lump(party_items(), 480))
                   .add_lump("quest.dt6", attacks.dt6)
                   .add_lump("attack.bin", attacks.attack_bin));
    LOAD_SPECIAL_TAG_CACHES();
    INSTALL_SCRIPT_HOOKS();
    INSTALL_SCRIPT_COMMANDS();
    gamedata_game.gen[genDebugMode] = 1;
    reports.clear();
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
  }
  void TearDown() override {
    scripterr_dialog_seam = nullptr;
    CLEANUP_GAME_SLICES();
    UiTest::TearDown();
  }

  void write_game(const GameBuilder& game) {
    close_lazily_closed_files();
    ASSERT_EQ(game.write_rpgdir(workingdir), "");
    CLOSE_GENERAL_RELD();
    CLEAR_BINSIZE_CACHE();
    CLEAR_FIXBITS_CACHE();
  }

  static HeroState& slot(int32_t s) { return GAMESTATE.party[static_cast<size_t>(s)]; }
  // The ids of slots 0..40 ("-" for an empty slot, "." between them).
  static std::string ids() {
    std::string out;
    for (int32_t s = 0; s < kPartySlots; ++s) {
      if (s) out += '.';
      out += slot(s).id < 0 ? "-" : std::to_string(slot(s).id);
    }
    return out;
  }
  // Adds hero id to party slot s through the roster, at level lev.
  static HeroState& add(int32_t s, int32_t id, int32_t lev = 0) {
    ADDHERO(id, s, lev, false, false);
    return slot(s);
  }
  // The walkabout sprite's (picture, palette) of party slot s.
  static std::pair<int32_t, int32_t> walkabout_sprite(int32_t s) {
    Slice* sprite = LOOKUPSLICE(SL_WALKABOUT_SPRITE, slot(s).walkabout_slice);
    if (!sprite) return {-99, -99};
    const SpriteSliceData* data = GETSPRITESLICEDATA(sprite);
    return {data->record, data->pal};
  }
  static bool tag_on(int32_t tag) { return ISTAG(tag, 0) != 0; }
  // Empties the inventory, then holds count of item in slot k for each (item, count).
  static void hold(const std::vector<std::pair<int32_t, int32_t>>& items) {
    for (InventorySlot& s : state_play.inventory) s = InventorySlot{false, 0, 0, "           ", 0};
    int32_t k = 0;
    for (const auto& [item, count] : items) state_play.inventory[k++] = InventorySlot{true, item, count, "", 0};
  }
  // How many pieces of item the inventory holds.
  static int32_t held(int32_t item) {
    int32_t n = 0;
    for (int32_t i = 0; i <= inventoryMax; ++i)
      if (state_play.inventory[i].used && state_play.inventory[i].id == item) n += state_play.inventory[i].num;
    return n;
  }
};

}  // namespace partytest
