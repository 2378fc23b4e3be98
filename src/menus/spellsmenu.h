// The spells menu outside battle: one hero's spell lists in the order of the
// hero's battle menu, the 24 spells of the chosen list in a grid of 8 rows and
// 3 columns, casting through the attack target picker. It draws boxes and text
// straight into a 320x200 view of the screen, not through a slice tree.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int32_t kSpellsMenuLists = 4;   // list records before EXIT
inline constexpr int32_t kSpellsMenuCells = 24;  // cell 24 is the cancel button

struct SpellsMenuList {
  std::string name;   // padded with blanks to 10 characters
  int32_t list = -1;  // the hero's spell list 0..3; -1 EXIT
  int32_t type = -1;  // 0 paid with MP, 1 with level MP; -1 EXIT
};

struct SpellsMenuSpell {
  int32_t attack = -1;  // -1 an empty cell
  std::string name;     // padded to 10; 10 blanks for an empty cell
  std::string desc;
  std::string cost;
  bool can_use = false;
};

struct OLDSPELLSMENU_STATE {
  int32_t hero = 0;         // party slot
  int32_t list_cursor = 0;  // 0..count
  int32_t count = 0;        // lists shown; also the EXIT record's index
  std::array<SpellsMenuList, kSpellsMenuLists + 1> lists{};
  std::array<SpellsMenuSpell, kSpellsMenuCells + 1> spells{};
  bool quit = false;
  int32_t cursor = 0;  // 0..23 a cell (row = cursor / 3), 24 the cancel button
  int32_t mode = 0;    // 0 choosing a list, 1 choosing a spell
  int32_t repeat = 0;  // -1 right after a successful cast: cast the same spell again
  int32_t page = -1;   // the 320x200 view drawn on
  int32_t holdscreen = -1;  // the screen underneath, redrawn each tick
  int32_t tog = 0;          // flipped every tick
  std::string cancel_text;
  std::string no_spells_text;
};

// Runs the menu for party slot `slot` until the player leaves it.
void OLD_SPELLS_MENU(int32_t slot);

// The list records for the state's hero (then the spell records).
void SPELLS_MENU_REFRESH_HERO(OLDSPELLSMENU_STATE& st);
// The 24 spell records of the selected list; nothing changes on EXIT.
void SPELLS_MENU_REFRESH_LIST(OLDSPELLSMENU_STATE& st);

// One tick of input (after SETKEYS).
void SPELLS_MENU_CONTROL(OLDSPELLSMENU_STATE& st);
void SPELLS_MENU_CONTROL_WHICH_LIST(OLDSPELLSMENU_STATE& st);
void SPELLS_MENU_CONTROL_PICK_SPELL(OLDSPELLSMENU_STATE& st);
// The cell 0..23 under the pointer, else 24 over the cancel button, else -1.
int32_t SPELLS_MENU_CONTROL_HOVER();
// Draws the menu on st.page (over the background the caller restored).
void SPELLS_MENU_PAINT(OLDSPELLSMENU_STATE& st);

// OLD_SPELLS_MENU a step at a time (for it, tests and the benchmark). OPEN
// makes the state, the lists and the pages, plays the accept sound and reads
// the keys; TICK (after SETKEYS) flips the toggle, counts play time, handles
// the input and, unless the menu is to close (true), redraws the page; CLOSE
// plays the cancel sound, frees the pages and brings tags up to date.
void SPELLS_MENU_OPEN(OLDSPELLSMENU_STATE& st, int32_t slot);
bool SPELLS_MENU_TICK(OLDSPELLSMENU_STATE& st);
void SPELLS_MENU_CLOSE(OLDSPELLSMENU_STATE& st);

// Test seams: OLD_SPELLS_MENU hands the slot to spells_menu_seam instead of
// running when it is set; casting opens spells_menu_picker_seam
// (MENU_ATTACK_TARG_PICKER by default).
extern void (*spells_menu_seam)(int32_t slot);
using SpellsMenuPickerFn = bool (*)(int32_t attack, int32_t learn_attack, int32_t user, const std::string& caption,
                                    int32_t x_offset, bool apply);
extern SpellsMenuPickerFn spells_menu_picker_seam;
void reset_spellsmenu_state();
