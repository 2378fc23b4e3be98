/*
 * Turns text codes into a hero's current values for the status screens. Both expanders find the
 * hero through hero_at and share stat_value for the suffixes; the whole-screen one also knows
 * fixed codes and level MP, and leaves out hidden stats. The result string is written only when a
 * code is recognised, so an unknown code keeps whatever text the caller put there.
 */
#include "menus/herotexts.h"

#include "gamedata/names.h"
#include "formats/reload.h"
#include "gamedata/texthelpers.h"
#include "menus/elementtexts.h"
#include "os/debug.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "util/strings.h"

#include <array>
#include <optional>
#include <string_view>

namespace {

// Indexed by stat number, so the order must match the stat order of cur, max and base.
constexpr std::array<std::string_view, kHeroStats> kStatCodes = {"HP",    "MP",   "ATK",   "AIM", "DEF",   "DODGE",
                                                                 "MAGIC", "WILL", "SPEED", "CTR", "FOCUS", "HITX"};

// The hero in party slot *arg, or null (no pointer, a slot outside 0..40, no hero).
const HeroState* hero_at(void* arg) {
  if (!arg) return nullptr;
  const int32_t slot = *static_cast<const int32_t*>(arg);
  if (slot < 0 || slot >= kPartySlots) return nullptr;
  const HeroState& h = GAMESTATE.party[static_cast<size_t>(slot)];
  return h.id >= 0 ? &h : nullptr;
}

std::string stat_name(int32_t stat) {
  const std::vector<std::string>& names = gamedata_game.statnames;
  return static_cast<size_t>(stat) < names.size() ? names[static_cast<size_t>(stat)] : std::string();
}

// The value of one stat's code suffix ("LABEL", "CUR", "MAX", "BASE", any
// letter case); false for another suffix.
bool stat_value(const HeroState& h, int32_t stat, std::string_view suffix, std::string& result) {
  const size_t s = static_cast<size_t>(stat);
  if (EQUALS_IN_UPPER_CASE(suffix, "LABEL"))
    result = stat_name(stat);
  else if (EQUALS_IN_UPPER_CASE(suffix, "CUR"))
    result = std::to_string(h.cur[s]);
  else if (EQUALS_IN_UPPER_CASE(suffix, "MAX"))
    result = std::to_string(h.max[s]);
  else if (EQUALS_IN_UPPER_CASE(suffix, "BASE"))
    result = std::to_string(h.base[s]);
  else
    return false;
  return true;
}

// Compares the whole code, so "LEV" and "LEVLABEL" can't be confused whatever their order. On
// false, result is untouched.
bool fixed_code(const HeroState& h, int32_t slot, const std::string& code, std::string& result) {
  if (EQUALS_IN_UPPER_CASE(code, "HERONAME"))
    result = h.name;
  else if (EQUALS_IN_UPPER_CASE(code, "LEVLABEL"))
    result = READGLOBALSTRING(43, "Level", 10);
  else if (EQUALS_IN_UPPER_CASE(code, "LEV"))
    result = std::to_string(h.lev);
  else if (EQUALS_IN_UPPER_CASE(code, "EXPLABEL"))
    result = READGLOBALSTRING(33, "Experience", 10);
  else if (EQUALS_IN_UPPER_CASE(code, "EXPCUR"))
    result = std::to_string(h.exp);
  else if (EQUALS_IN_UPPER_CASE(code, "EXPNEXT"))
    result = std::to_string(h.exp_next);
  else if (EQUALS_IN_UPPER_CASE(code, "EXPNEED"))
    result = std::to_string(h.exp_next - h.exp);
  else if (EQUALS_IN_UPPER_CASE(code, "FORNEXT"))
    result = READGLOBALSTRING(47, "for next", 10);
  else if (EQUALS_IN_UPPER_CASE(code, "LEVMPLABEL"))
    result = READGLOBALSTRING(160, "Level MP", 20);
  else if (EQUALS_IN_UPPER_CASE(code, "ELEMENTS"))
    result = GET_ELEMENTAL_INFO_TEXT(slot);
  else if (EQUALS_IN_UPPER_CASE(code, "MONEY"))
    result = PRICE_STRING(state_play.gold);
  else
    return false;
  return true;
}

}  // namespace

// SHOULD_HIDE_HERO_STAT of every stat in one walk of "stat_options": the
// first "stat" child of each number decides, as its path look-up finds.
HeroCodeContext::HeroCodeContext(const HeroDefinition& def) {
  std::array<bool, kHeroStats> seen{};
  RELOAD::Node* options = RELOAD::GETCHILDBYNAME(def.reld, "stat_options");
  for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(options, "stat"); ch; ch = RELOAD::NEXTSIBLING(ch, "stat")) {
    const int64_t stat = RELOAD::GETINTEGER(ch);
    // A number outside the stats or one already met is skipped, so with two entries for stat 3 the
    // second has no effect, even if only it has a "hide" child.
    if (stat < 0 || stat >= kHeroStats || seen[static_cast<size_t>(stat)]) continue;
    seen[static_cast<size_t>(stat)] = true;
    // The mere presence of the "hide" child counts; its value isn't read. Stats without an entry
    // stay visible.
    hidden[static_cast<size_t>(stat)] = RELOAD::GETCHILDBYNAME(ch, "hide") != nullptr;
  }
}

std::string STATCODENAME(int32_t stat) {
  if (stat >= 0 && stat < kHeroStats) return std::string(kStatCodes[static_cast<size_t>(stat)]);
  DEBUG("StatCodeName: invalid stat number " + std::to_string(stat));
  return "???";
}

void EXPANDTEXTHEROSLOT(const std::string& code, std::string& result, void* arg0, void* arg1, void*) {
  const HeroState* h = hero_at(arg0);
  if (!h) return;
  const int32_t slot = *static_cast<const int32_t*>(arg0);
  // The answer isn't needed: a fixed code matches no stat code with a known suffix, so the steps
  // below leave its result alone.
  fixed_code(*h, slot, code, result);

  // Owns the context loaded here, declared outside the if so that ctx stays valid through the
  // loop.
  std::optional<HeroCodeContext> loaded;
  const HeroCodeContext* ctx = static_cast<const HeroCodeContext*>(arg1);
  if (!ctx) {
    HeroDefinition def;
    LOADHERODATA(def, h->id);
    ctx = &loaded.emplace(def);
  }
  for (int32_t stat = 0; stat < kHeroStats; ++stat) {
    const std::string_view stat_code = kStatCodes[static_cast<size_t>(stat)];
    const std::string_view text(code);
    // A stat code needs a suffix after it, so "HP" alone is no match. "MPMAX" passes for "MP" and
    // leaves "MAX" for stat_value.
    if (text.size() <= stat_code.size() || !EQUALS_IN_UPPER_CASE(text.substr(0, stat_code.size()), stat_code))
      continue;
    // A hidden stat's code isn't replaced, so it stays as written.
    if (ctx->hidden[static_cast<size_t>(stat)]) continue;
    std::string value;
    if (stat_value(*h, stat, text.substr(stat_code.size()), value)) result = value;
  }

  if (code.compare(0, 3, "LMP") == 0) {
    // The levels count from 1 and the array from 0: "LMP3" reads level_mp[2], while "LMP9" is out
    // of range and changes nothing.
    const int32_t n = STR2INT(std::string_view(code).substr(3), 0);
    if (n >= 1 && n <= 8) result = std::to_string(h->level_mp[static_cast<size_t>(n - 1)]);
  }
}

// Here code is just the suffix, such as "CUR", as arg1 already names the stat. Hidden stats aren't
// checked, so that choice is left to the caller.
void EXPANDTEXTHEROSLOTSTAT(const std::string& code, std::string& result, void* arg0, void* arg1, void*) {
  const HeroState* h = hero_at(arg0);
  if (!h || !arg1) return;
  const int32_t stat = *static_cast<const int32_t*>(arg1);
  if (stat < 0 || stat >= kHeroStats) return;
  std::string value;
  if (stat_value(*h, stat, code, value)) result = value;
}
