/*
 * Moves the settings array between memory and its lump, and maps preference bit numbers onto three
 * separate runs of its words. SETPREFBIT and PREFBIT both go through prefbit_place, so a bit is
 * read from where it was written. INSTALL_GEN_HOOKS passes read access to lower layers as function
 * pointers, so those layers need not know the array.
 */
#include "gamedata/gen.h"

#include "input/input.h"
#include "os/filehelpers.h"
#include "text/markup.h"
#include "util/strings.h"

#include <array>

void reset_gen() { gamedata_game.gen.fill(0); }

void LOADGEN(const std::string& path) {
  XBLOAD(path, gamedata_game.gen, "general game data (" + path + ") missing");
}

// The size is in bytes: 500 words of 2 bytes make 1000.
void SAVEGEN(const std::string& path) { XBSAVE(path, gamedata_game.gen, kGenSize * 2); }

namespace {

// The word and the bit within it that hold preference bit `bit`.
void prefbit_place(int32_t bit, int32_t& word, int32_t& bitnum) {
  if (bit < 16) {
    word = genPrefBits1;
    bitnum = bit;
  } else if (bit < 48) {
    // bitnum may exceed 15 and then runs on into the following words: bit 40 gives word 177 and
    // bitnum 24, which is bit 8 of word 178.
    word = genPrefBits2;
    bitnum = bit - 16;
  } else {
    word = genPrefBits3;
    bitnum = bit - 48;
  }
}

// Indexed by bit number, so the order matters and the empty caption keeps bit 45's place. Raising
// kMaxCaptionedPrefBit without adding a row would leave a null pointer, which prefbit_caption
// can't turn into a string.
constexpr std::array<const char*, kMaxCaptionedPrefBit + 1> kPrefBitCaptions = {
    "Pause on Spells & Items menus",
    "Enable caterpillar party",
    "!Restore HP on levelup",
    "!Restore MP on levelup",
    "!Inns revive dead heroes",
    "Hero swapping always available",
    "!Show ready-meter",
    "!Show health meter",
    "!Enable debugging keys",
    "Simulate old levelup bonus-accretion bug",
    "Permit double-triggering of scripts",
    "Skip title screen",
    "Skip load screen",
    "Pause on all battle menus & targeting",
    "Disable hero cursor",
    "Default passability disabled by default",
    "Simulate pushable NPC obstruction bug",
    "!Hold ESC key to run from battle",
    "!Save gameover/loadgame script IDs",
    "Dead heroes gain share of experience",
    "Locked heroes can't be re-ordered",
    "Attack captions pause ready meters",
    "!Randomize initial ready meters",
    "Battle menus wait for attack animations",
    "!Disable better scancodes for scripts",
    "Simulate old fail vs element resist bit",
    "0 damage when immune to attack elements",
    "!Don't recreate map slices when changing maps",
    "!Harm tiles ignore non-caterpillar heroes",
    "Ignore extra Hits stat",
    "!Divide experience between heroes",
    "Don't reset max stats after OOB attack",
    "!Limit maximum tags to 999",
    "Simulate old script wait skips",
    "!showtextbox is delayed",
    "Pause when targeting attacks",
    "Old attack positioning at bottom-left of target",
    "Wrap map layers over edge of Crop maps",
    "Never show script timers during battles",
    "Draw Backdrop slice above Script Layer",
    "!Stop music before starting/loading game",
    "Keep caterpillar length the same when speed changes",
    "Heroes use Walk in Place animation while idle",
    "Cap minimum stats at zero",
    "Hide empty save slots at the bottom of the save/load menus",
    "",
    "!Negative-damage harmtiles can cure above max HP",
    "!Map joystick controls to keyboard keys for scripts",
    "!Press ESC to cancel/change a hero's attack",
    "Show MP meter",
    "!Non-turn attack delays can also cause turn delays",
    "Don't break Speed ties randomly",
    "Ignore MP~ stat",
    "!Map joystick (left) stick to dpad",
};

}  // namespace

void SETPREFBIT(int32_t bit, bool value) {
  int32_t word, bitnum;
  prefbit_place(bit, word, bitnum);
  SETBIT(gamedata_game.gen.data(), kGenSize, word, bitnum, value ? 1 : 0);
}

bool PREFBIT(int32_t bit) {
  int32_t word, bitnum;
  prefbit_place(bit, word, bitnum);
  // XREADBIT takes the bit before the word, the reverse of SETBIT's order.
  return XREADBIT(gamedata_game.gen.data(), kGenSize, bitnum, word) != 0;
}

void INSTALL_GEN_HOOKS() {
  input_hooks.PREFBIT = &PREFBIT;
  // Reads gen at each call, so the answer follows whichever game is loaded later.
  markup_hooks.last_palette_number = [] { return gamedata_game.gen[genHighestPalette]; };
}

std::string prefbit_caption(int32_t bit, bool mouse_battles) {
  if (bit < 0 || bit > kMaxCaptionedPrefBit) return "";
  if (bit == 17 && mouse_battles) return "!Hold ESC key or right-click to run from battle";
  return kPrefBitCaptions[bit];
}
