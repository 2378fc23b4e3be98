/*
 * Pays out a won battle's rewards and shows them as a small state machine kept in bat.vic.
 * TRIGGER_VICTORY hands out gold and experience and sets state 1; SHOW_VICTORY then draws the
 * current page each tick, going through gold and experience (1), level-ups (2), learned attacks
 * (3) and found items (4) to -1 at the end. A page with nothing to show passes on without waiting
 * for SHOULD_VICTORY_ADVANCE. RESET_VICTORY_STATE has to run beforehand, because the pages print
 * the captions it loads. State 0 means no victory yet, which ENFORCE_WEAK_PICTURE relies on.
 */
#include "battle/victory.h"
#include "battle/battleslices.h"

#include "audio/music.h"
#include "battle/battleheroes.h"
#include "battle/battlehooks.h"
#include "battle/targets.h"
#include "gamedata/attack.h"
#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "script/scriptmisc.h"
#include "input/input.h"
#include "input/keys.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herolevels.h"
#include "state/inventory.h"
#include "text/text.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t kWeakFrame = 6;
constexpr int32_t kLastPartySlot = kPartySlots - 1;
// Taken from the array's own size, so the bounds test in found_items follows any change to it.
constexpr int32_t kLastFoundItem = static_cast<int32_t>(std::tuple_size_v<decltype(RewardsState::found)>) - 1;

void standard_box(int32_t page) { CENTERFUZ(160, 30, 280, 50, 1, page); }

void centred_line(const std::string& text, int32_t y, int32_t page) {
  const Frame* fr = page >= 0 && page < static_cast<int32_t>(vpages.size()) ? vpages[page] : nullptr;
  // A page number outside vpages falls back to a width of 320. There, a text 100 wide starts at
  // 160 - 50 = 110.
  const int32_t width = fr ? fr->w : 320;
  EDGEPRINT(text, width / 2 - TEXTWIDTH(text, 1) / 2, y, gamedata_run.uilook[uiText], page);
}

void gold_and_experience(BattleState& bat, int32_t page) {
  const RewardsState& r = bat.rewards;
  if (r.gold >= 1 || r.exper >= 1) {
    // The flag outlives this page: SHOW_VICTORY keeps drawing the standard box on later ticks
    // until something clears it.
    bat.vic.box = -1;
    standard_box(page);
  }
  if (r.gold >= 1) centred_line(bat.vic.gold_caption + " " + PRICE_STRING(r.gold) + "!", 16, page);
  if (r.exper >= 1)
    centred_line(bat.vic.exp_caption + " " + std::to_string(r.exper) + " " + bat.vic.exp_name + "!", 28, page);
  if ((r.gold < 1 && r.exper < 1) || SHOULD_VICTORY_ADVANCE(bat)) bat.vic.state = 2;
}

void level_ups(BattleState& bat, int32_t page) {
  VictoryState& vic = bat.vic;
  int32_t n = 0;
  for (const HeroState& hero : GAMESTATE.party) n += hero.lev_gain != 0;
  if (n > 0) {
    // With at least 4 rows the box never gets smaller than the standard one: n = 4 gives centre 30
    // and height 50, n = 6 gives 40 and 70.
    n = std::max(n, 4);
    CENTERFUZ(160, 5 * n + 10, 280, 10 * (n + 1), 1, page);
    vic.box = -1;
  }
  int32_t lines = 0;
  for (const HeroState& hero : GAMESTATE.party) {
    if (hero.lev_gain < 1) continue;
    const std::string text = hero.lev_gain == 1
                                 ? vic.level_up_caption + " " + hero.name
                                 : std::to_string(hero.lev_gain) + " " + vic.levels_up_caption + " " + hero.name;
    centred_line(text, 12 + 10 * lines, page);
    ++lines;
  }
  if (lines == 0 || SHOULD_VICTORY_ADVANCE(bat)) {
    vic.state = 3;
    vic.showing = 0;
    vic.hero = 0;
    vic.list = 0;
    // learned_attacks steps forward before it looks, so starting at -1 makes spell slot 0 the
    // first one tested.
    vic.spell = -1;
  }
}

void learned_attacks(BattleState& bat, int32_t page) {
  VictoryState& vic = bat.vic;
  if (!vic.showing) {
    // Works like an odometer: spell runs fastest, then list, then hero. The position stays in vic
    // between ticks, so each search resumes just after the attack shown last.
    for (;;) {
      vic.spell += 1;
      if (vic.spell >= kSpellSlots) {
        vic.spell = 0;
        vic.list += 1;
      }
      if (vic.list >= kSpellLists) {
        vic.list = 0;
        vic.hero += 1;
      }
      if (vic.hero > kLastPartySlot) {
        vic.state = 4;
        vic.ticks = 0;
        // found_items takes an empty text as the sign that an item is still to be handed over, so
        // the last attack's line must not remain.
        vic.text.clear();
        vic.item = 0;
        vic.box = 0;
        return;
      }
      const HeroState& hero = GAMESTATE.party[vic.hero];
      if (!learnmask_bit(hero.learnmask, vic.list, vic.spell)) continue;
      // Spell slots store the attack number plus one: a stored 5 is attack 4.
      const int32_t attack = hero.spells[vic.list][vic.spell] - 1;
      vic.text = hero.name + vic.learned_caption + READATTACKNAME(attack);
      vic.showing = -1;
      vic.box = -1;
      AttackDefinition def;
      LOADATTACKDATA(def, attack);
      if (def.learn_sound_effect >= 1) PLAYSFX(def.learn_sound_effect - 1, 0, 1.0f);
      // Nothing is printed on this tick. The box flag was only just set, and this page leaves the
      // box to SHOW_VICTORY, so box and text appear together on the next tick.
      return;
    }
  }
  // The old line is still drawn on this tick; the next one searches for another attack.
  if (SHOULD_VICTORY_ADVANCE(bat)) vic.showing = 0;
  centred_line(vic.text, 22, page);
}

void found_items(BattleState& bat, int32_t page) {
  VictoryState& vic = bat.vic;
  const RewardItem& found = bat.rewards.found[vic.item];
  // The text doubles as the mark that this item was given, so GETITEM is not repeated while its
  // line stays on screen.
  if (vic.text.empty()) {
    // The first entry with a count of 0 ends the list, so found items must be packed from the
    // front.
    if (found.num == 0) {
      vic.state = -1;
      vic.ticks = 0;
      return;
    }
    vic.text = READITEMNAME(found.id);
    GETITEM(found.id, found.num);
  }
  const std::string line = found.num != 1
                               ? vic.item_many_caption + " " + std::to_string(found.num) + " " + vic.text
                               : vic.item_one_caption + " " + vic.text;
  standard_box(page);
  centred_line(line, 22, page);
  if (SHOULD_VICTORY_ADVANCE(bat)) {
    vic.item += 1;
    vic.text.clear();
    // Leaving state 4 here keeps the next tick from indexing past the end of found.
    if (vic.item > kLastFoundItem) vic.state = -1;
  }
}

}  // namespace

int32_t add_gold(int32_t money, int32_t amount) {
  const int64_t sum = int64_t{money} + amount;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, kMaxGold));
}

void TRIGGER_VICTORY(BattleState& bat, BattleSprites& bslot) {
  // The setting holds the song number plus one, and 0 leaves the music as it is.
  if (gamedata_game.gen[genVictoryMusic] >= 1) WRAPPEDSONG(gamedata_game.gen[genVictoryMusic] - 1);
  state_play.gold = add_gold(state_play.gold, bat.rewards.gold);
  EXPORT_BATTLE_HERO_STATS(bslot);
  // The returned amount replaces the total, so it is what the first page prints.
  bat.rewards.exper = DISTRIBUTE_PARTY_EXPERIENCE(bat.rewards.exper);
  IMPORT_BATTLE_HERO_STATS(bslot);
  bat.vic.state = 1;
  bat.vic.ticks = 0;
}

bool SHOULD_VICTORY_ADVANCE(BattleState& bat) {
  if (KEYVAL(CC_USE) > 1 || KEYVAL(CC_CANCEL) > 1 || (READMOUSE().release & 1)) return true;
  // A setting of 0 turns the timer off. With 30, the page moves on when ticks reaches 31. A key or
  // click returns earlier and leaves ticks running.
  if (gamedata_game.gen[genVictoryTicks] >= 1 && bat.vic.ticks > gamedata_game.gen[genVictoryTicks]) {
    bat.vic.ticks = 0;
    return true;
  }
  return false;
}

void SHOW_VICTORY(BattleState& bat, BattleSprites&, int32_t page) {
  // Drawn before the page so that the text lies on top of it.
  if (bat.vic.box) standard_box(page);
  bat.vic.ticks += 1;
  switch (bat.vic.state) {
    case 1: gold_and_experience(bat, page); break;
    case 2: level_ups(bat, page); break;
    case 3: learned_attacks(bat, page); break;
    case 4: found_items(bat, page); break;
    default: break;
  }
}

void RESET_VICTORY_STATE(VictoryState& vic) {
  vic.state = 0;
  vic.box = 0;
  vic.showing = 0;
  vic.hero = 0;
  vic.list = 0;
  vic.spell = -1;
  vic.text.clear();
  vic.item = 0;
  vic.ticks = 0;
  vic.gold_caption = READGLOBALSTRING(125, "Found", 10);
  vic.exp_caption = READGLOBALSTRING(126, "Gained", 10);
  vic.item_one_caption = READGLOBALSTRING(139, "Found a", 20);
  vic.item_many_caption = READGLOBALSTRING(141, "Found", 20);
  vic.exp_name = READGLOBALSTRING(33, "Experience", 10);
  vic.level_up_caption = READGLOBALSTRING(149, "Level up for", 20);
  vic.levels_up_caption = READGLOBALSTRING(151, "levels for", 20);
  // The spaces belong to the caption because learned_attacks joins hero, caption and attack name
  // without adding its own.
  vic.learned_caption = " " + READGLOBALSTRING(124, "learned", 10) + " ";
}

void RESET_REWARDS_STATE(RewardsState& rewards) {
  rewards.gold = 0;
  rewards.exper = 0;
  rewards.found.fill(RewardItem{});
}

void ENFORCE_WEAK_PICTURE(int32_t slot, BattleSprites& bslot, BattleState& bat) {
  if (!IS_HERO(slot)) return;
  BattleSprite& s = bslot[slot];
  // The tiny subtraction keeps rounding from making a hero exactly on the limit look weak: with a
  // maximum of 200 and 20 percent, 40 HP is not weak and 39 is.
  const double threshold = double{1.0} * s.stat.max[0] * gamedata_game.gen[genWeakPictureThreshold] * 0.01 - 0.00000001;
  // This only sets the weak frame; a hero back above the limit is not given another frame here.
  if (s.stat.cur[0] < threshold && bat.vic.state == 0) SET_SPRITE_FRAME(s, kWeakFrame);
}
