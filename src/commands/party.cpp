// The party roster from scripts: adding, removing and moving heroes between
// the active party and the reserve, locks, finding heroes, the leader and
// ranks, the hero picker, the naming screen and a slot's walkabout slice.
#include "commands/commands.h"
#include "commands/partycommon.h"

#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "gamedata/texthelpers.h"
#include "script/interpreter.h"
#include "script/profiler.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "slices/plotslices.h"
#include "state/heroranks.h"
#include "state/partypicker.h"
#include "state/party.h"
#include "state/plotstr.h"
#include "state/rename.h"
#include "state/roster.h"
#include "util/util.h"

#include <string>

namespace {

// Slots 0..3 are the active party, and from this slot up to kLastSlot lies the reserve.
constexpr int32_t kFirstReserveSlot = 4;
constexpr int32_t kLastSlot = kPartySlots - 1;
constexpr int32_t kPickHeroCaption = 135;  // the game's global text for the picker

// Hero searches by these commands report a missing hero at level 2.
constexpr int32_t kMissingHeroLevel = 2;

// A modal screen's time isn't charged to the running script.
template <class Screen>
auto run_modal(Screen screen) {
  // Declared before the screen runs and destroyed on return, so it covers the whole time that the
  // screen is open.
  UntimedScope untimed;
  auto result = screen();
  delay_interpreter_checks();
  return result;
}

void leader(int32_t) { script_game.script_return_value = HEROBYRANK(0); }

void addhero(int32_t) {
  const int32_t id = script_game.retvals[0];
  // A refused id returns here with the script's result left as it was, which is different from the
  // negative slot that a full party gives.
  if (!BOUND_ARG(id, 0, gamedata_game.gen[genHighestHero], "hero ID", nullptr, 4)) return;
  const int32_t slot = FIRST_FREE_SLOT_IN_PARTY();
  if (slot >= 0) ADDHERO(id, slot, -1, true, false);
  script_game.script_return_value = slot;
}

void deletehero(int32_t) {
  const int32_t id = script_game.retvals[0];
  // Empty slots hold id -1, so a negative id names no hero. The size test keeps the last hero from
  // being deleted.
  if (PARTY_SIZE() <= 1 || id < 0) return;
  const int32_t slot = FINDHERO(id, 1, kMissingHeroLevel);
  if (slot >= 0) DELETEHERO(slot, false);
}

void swapouthero(int32_t) {
  const int32_t from = FINDHERO(script_game.retvals[0], 1, kMissingHeroLevel);
  if (from < 0) return;
  // Counts down from the last slot, so the hero lands in the highest-numbered empty reserve slot.
  // With no empty slot there, the loop ends and nobody moves.
  for (int32_t s = kLastSlot; s >= kFirstReserveSlot; --s) {
    if (party_hero(s).id != -1) continue;
    DOSWAP(from, s);
    // Swapping out the sole active hero leaves slots 0..3 empty, so the active party has to be
    // filled again before the script goes on.
    if (ACTIVE_PARTY_SIZE() == 0) FORCEPARTY();
    return;
  }
}

void swapinhero(int32_t) {
  const int32_t from = FINDHERO(script_game.retvals[0], -1, kMissingHeroLevel);
  if (from < 0) return;
  // Takes the lowest empty active slot. When all four are taken, the hero stays where it was.
  for (int32_t s = 0; s < kFirstReserveSlot; ++s) {
    if (party_hero(s).id != -1) continue;
    DOSWAP(from, s);
    return;
  }
}

void roominactiveparty(int32_t) { script_game.script_return_value = ACTIVE_PARTY_SLOTS() - ACTIVE_PARTY_SIZE(); }

void lockhero(int32_t cmdid) {
  const int32_t slot = FINDHERO(script_game.retvals[0], 1, kMissingHeroLevel);
  // Commands 71 and 72 share this body: 71 locks with -1, the stored form of true, and 72 unlocks
  // with 0.
  if (slot >= 0) party_hero(slot).locked = cmdid == 71 ? -1 : 0;
}

void swapbyposition(int32_t) {
  // Positions outside the party are pulled to its ends, so -3 acts as 0 and 50 as 40. Empty slots
  // are accepted, which lets a script move a hero into a free position.
  const int32_t b = clamp_party_slot(script_game.retvals[1]);
  const int32_t a = clamp_party_slot(script_game.retvals[0]);
  DOSWAP(a, b);
}

// Not finding the hero is an ordinary answer here, so the search runs at level 0 instead of
// kMissingHeroLevel.
void findhero(int32_t) { script_game.script_return_value = FINDHERO(script_game.retvals[0], 1, 0); }

void herobyslot(int32_t) {
  // An empty slot already holds -1, so a script gets the same answer for it as for a slot number
  // outside the party.
  script_game.script_return_value =
      VALID_HERO_PARTY(script_game.retvals[0]) ? party_hero(script_game.retvals[0]).id : -1;
}

void herobyrank(int32_t) { script_game.script_return_value = HEROBYRANK(script_game.retvals[0]); }

void pickhero(int32_t) {
  const int32_t reg = GET_OPTIONAL_ARG(0, -1);
  const bool quick = script_flag(GET_OPTIONAL_ARG(1, 0));
  // Set before the string check, so a bad string id answers -1 too.
  script_game.script_return_value = -1;
  if (reg != -1 && !VALID_PLOTSTR(reg, 5)) return;
  const std::string caption = reg == -1 ? READGLOBALSTRING(kPickHeroCaption, "Which Hero?", 20)
                                        : state_play.plotstr[static_cast<size_t>(reg)].str;
  script_game.script_return_value = run_modal([&] { return ONWHO(caption, quick); });
}

void renameherobyslot(int32_t) {
  const int32_t slot = script_game.retvals[0];
  if (!VALID_HERO_PARTY(slot) || party_hero(slot).id < 0) return;
  const bool confirmed = run_modal([&] { return RENAMEHERO(slot, true); });
  // The name is read after the screen closes, so a confirmed but empty name counts as false.
  script_game.script_return_value = script_truth(confirmed && !party_hero(slot).name.empty());
}

void getheroslicebyslot(int32_t) {
  if (VALID_HERO_PARTY(script_game.retvals[0]))
    script_game.script_return_value = FIND_PLOTSLICE_HANDLE(party_hero(script_game.retvals[0]).walkabout_slice);
}

// The last hero is refused, as deletehero refuses it: removing it would
// leave no party for FORCEPARTY to rebuild.
void deleteherobyslot(int32_t) {
  const int32_t slot = script_game.retvals[0];
  script_game.script_return_value = -1;
  // The range test must come first, since party_hero indexes the party without checking.
  if (!VALID_HERO_PARTY(slot) || party_hero(slot).id < 0) return;
  if (PARTY_SIZE() <= 1) {
    SCRIPTERR(INTERPRETER_CONTEXT_NAME() + "can't delete the last hero in the party", 5);
    return;
  }
  DELETEHERO(slot, false);
  // With heroes in slots 0 and 7, deleting slot 0 leaves a party of one but no active hero, and
  // the reserve hero has to be brought forward.
  if (ACTIVE_PARTY_SIZE() == 0) FORCEPARTY();
  script_game.script_return_value = 0;
}

}  // namespace

void install_party_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {19, &leader},           {66, &addhero},           {67, &deletehero},         {68, &swapouthero},
      {69, &swapinhero},       {70, &roominactiveparty}, {71, &lockhero},           {72, &lockhero},
      {89, &swapbyposition},   {90, &findhero},          {133, &herobyslot},        {134, &herobyrank},
      {145, &pickhero},        {146, &renameherobyslot}, {693, &getheroslicebyslot}, {715, &deleteherobyslot},
  };
  // The id reaches the body as its argument. Because lockhero compares it with 71, changing that
  // row's id means changing the body as well.
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
