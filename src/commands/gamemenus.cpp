// Game menus from scripts: opening and closing menus by handle, walking and
// reordering the open-menu stack, the items of a menu in their two orders
// (item list order, counted as true slots, and the shown-first slot order),
// word fields, captions through string registers, the cursor, and carrying
// out an item as the player would.
#include "commands/commands.h"
#include "commands/partycommon.h"

#include "gamedata/gen.h"
#include "gamedata/menudef.h"
#include "gamedata/texthelpers.h"
#include "map/menuactivate.h"
#include "map/menustack.h"
#include "script/menuhandles.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/menustack.h"
#include "state/plotstr.h"
#include "ui/gamemenus.h"
#include "ui/menus.h"

#include <cstdint>
#include <string>

namespace {

// Carries out the menu commands of scripts. A command reads its arguments from
// script_game.retvals, turns a menu or item handle into a stack slot or an ItemRef, works on the
// records in state_play and answers through script_game.script_return_value. After a failed check
// most commands return without writing that value, so whatever was there before stands. Slot 0 is
// the bottom of the stack and top_menu the highest slot in use, negative when no menu is open. The
// accessors here index without checking, so a slot must come from a lookup that succeeded.
MenuDef& menu_in(int32_t stack_slot) { return *state_play.open_menus[static_cast<size_t>(stack_slot)]; }
MenuState& state_of(int32_t stack_slot) { return state_play.open_menu_states[static_cast<size_t>(stack_slot)]; }
int32_t handle_in(int32_t stack_slot) { return menu_in(stack_slot).handle; }
// Sets a flag and does no work itself, so several edits in a row just set it again.
void needs_update(int32_t stack_slot) { state_of(stack_slot).need_update = 1; }

// An item handle named by a script: its record, its menu's stack slot and its slot.
struct ItemRef {
  // Points at the menu's own record, not a copy: edits through it change the menu, and it must not
  // be used once the item is deleted or its menu is closed.
  MenuDefItem* item = nullptr;
  int32_t stack_slot = -1;
  // Index into the menu's items array. The position in item_list, which the true slot commands
  // count, is a different number.
  int32_t slot = -1;
};
// Fills ref through output arguments, so its fields mean something only after this returns true.
bool valid_item(int32_t handle, ItemRef& ref) {
  return VALID_MENU_ITEM_HANDLE_PTR(handle, ref.item, ref.stack_slot, ref.slot);
}

// No range check here; callers put the id through VALID_PLOTSTR first.
PlotString& reg(int32_t id) { return state_play.plotstr[static_cast<size_t>(id)]; }

// ---- Opening, closing and the stack ----------------------------------------------------

bool valid_menu_id(int32_t id) { return BOUND_ARG(id, 0, gamedata_game.gen[genHighestMenu], "menu ID", nullptr, 4); }

// Bounds on the menus scripts open and the items they add, far above a real
// game's handful of menus and hundreds of items: every open menu is updated
// whenever one opens or a tag changes. Past one the script ends.
constexpr int32_t kMaxOpenMenus = 1000;
constexpr int32_t kMaxMenuItems = 100000;

// top_menu + 1 is the number of menus open. At top_menu 998 there are 999 open and one more fits;
// at 999 the limit is reached and the script error is raised from here, so callers only need to
// return.
bool room_for_menu() {
  if (state_play.top_menu + 1 < kMaxOpenMenus) return true;
  SCRIPT_LIMIT_ERROR("scripts may open at most " + std::to_string(kMaxOpenMenus) + " menus at once");
  return false;
}

void openmenu(int32_t) {
  const bool second_copy = script_flag(GET_OPTIONAL_ARG(1, 0));
  // A menu already open only comes forward, so it needs no room.
  if (!valid_menu_id(script_game.retvals[0])) return;
  // A second copy takes a new stack slot even if the menu is open, so it is tested whatever
  // FIND_MENU_ID says. room_for_menu stays last in the condition because it raises the error
  // itself and must not run when no room is needed.
  if ((second_copy || FIND_MENU_ID(script_game.retvals[0]) < 0) && !room_for_menu()) return;
  script_game.script_return_value = ADD_MENU(script_game.retvals[0], second_copy);
}

void createmenu(int32_t) {
  if (!room_for_menu()) return;
  // Menu IDs start at 0, so -1 names no stored record.
  script_game.script_return_value = ADD_MENU(-1);
  // The new menu is on top only once ADD_MENU has run; top_menu read any earlier would name the
  // menu beneath it.
  menu_in(state_play.top_menu).allow_gameplay = true;
}

void closemenu(int32_t) {
  int32_t slot;
  const bool run_on_close = script_flag(GET_OPTIONAL_ARG(1, 0));
  if (VALID_MENU_HANDLE(script_game.retvals[0], slot)) REMOVE_MENU(slot, run_on_close);
}

void bringmenuforward(int32_t) {
  int32_t slot;
  if (VALID_MENU_HANDLE(script_game.retvals[0], slot)) BRING_MENU_FORWARD(slot);
}

void topmenu(int32_t) {
  // With an empty stack top_menu is negative, and handle_in would turn it into a huge index.
  if (state_play.top_menu >= 0) script_game.script_return_value = handle_in(state_play.top_menu);
}

void bottommenu(int32_t) {
  if (state_play.top_menu >= 0) script_game.script_return_value = handle_in(0);
}

void previousmenu(int32_t) {
  int32_t slot;
  // The bottom menu has nothing beneath it, so the return value is left alone. nextmenu treats the
  // top menu the same way.
  if (VALID_MENU_HANDLE(script_game.retvals[0], slot) && slot > 0)
    script_game.script_return_value = handle_in(slot - 1);
}

void nextmenu(int32_t) {
  int32_t slot;
  if (VALID_MENU_HANDLE(script_game.retvals[0], slot) && slot < state_play.top_menu)
    script_game.script_return_value = handle_in(slot + 1);
}

void findmenuid(int32_t) {
  if (!valid_menu_id(script_game.retvals[0])) return;
  const int32_t slot = FIND_MENU_ID(script_game.retvals[0]);
  if (slot >= 0) script_game.script_return_value = handle_in(slot);
}

void menuisopen(int32_t) {
  // Uses the plain lookup because a closed menu's handle is an ordinary question here: a negative
  // slot becomes false, and an answer is written either way.
  script_game.script_return_value = script_truth(FIND_MENU_HANDLE(script_game.retvals[0]) >= 0);
}

void getmenuid(int32_t) {
  int32_t slot;
  if (VALID_MENU_HANDLE(script_game.retvals[0], slot)) script_game.script_return_value = menu_in(slot).record;
}

// ---- Fields and captions ------------------------------------------------------------------

void readmenuint(int32_t) {
  int32_t slot;
  if (VALID_MENU_HANDLE(script_game.retvals[0], slot))
    script_game.script_return_value = READ_MENU_INT(menu_in(slot), script_game.retvals[1]);
}

void writemenuint(int32_t) {
  int32_t slot;
  if (!VALID_MENU_HANDLE(script_game.retvals[0], slot)) return;
  WRITE_MENU_INT(menu_in(slot), script_game.retvals[1], script_game.retvals[2]);
  needs_update(slot);
}

void readmenuitemint(int32_t) {
  ItemRef ref;
  if (valid_item(script_game.retvals[0], ref))
    script_game.script_return_value = READ_MENU_ITEM_INT(*ref.item, script_game.retvals[1]);
}

void writemenuitemint(int32_t) {
  ItemRef ref;
  if (!valid_item(script_game.retvals[0], ref)) return;
  WRITE_MENU_ITEM_INT(*ref.item, script_game.retvals[1], script_game.retvals[2]);
  needs_update(ref.stack_slot);
}

void getmenuitemcaption(int32_t) {
  ItemRef ref;
  if (!valid_item(script_game.retvals[0], ref) || !VALID_PLOTSTR(script_game.retvals[1])) return;
  // The text comes from GET_MENU_ITEM_CAPTION, with the menu as context, and not straight from the
  // caption field that setmenuitemcaption writes. Don't count on a get after a set giving the same
  // string.
  reg(script_game.retvals[1]).str = GET_MENU_ITEM_CAPTION(*ref.item, menu_in(ref.stack_slot));
}

void setmenuitemcaption(int32_t) {
  ItemRef ref;
  if (!valid_item(script_game.retvals[0], ref) || !VALID_PLOTSTR(script_game.retvals[1])) return;
  ref.item->caption = reg(script_game.retvals[1]).str;
}

// ---- Items ----------------------------------------------------------------------------------

void addmenuitem(int32_t) {
  int32_t slot;
  if (!VALID_MENU_HANDLE(script_game.retvals[0], slot)) return;
  // Tested before appending: at 99999 items one more goes in, at 100000 none does.
  if (menu_in(slot).item_list.numitems >= kMaxMenuItems) {
    SCRIPT_LIMIT_ERROR("a menu may hold at most " + std::to_string(kMaxMenuItems) + " items");
    return;
  }
  MenuDefItem* item = APPEND_MENU_ITEM(menu_in(slot), "");
  // Later commands find the item by this handle, so it is assigned before the script gets control
  // back.
  script_game.script_return_value = ASSIGN_MENU_ITEM_HANDLE(*item);
  needs_update(slot);
}

void deletemenuitem(int32_t) {
  ItemRef ref;
  if (!valid_item(script_game.retvals[0], ref)) return;
  // ref.item must not be used after this call. The stack slot still holds, since the menu itself
  // stays open.
  REMOVE_MENU_ITEM(menu_in(ref.stack_slot), ref.slot);
  needs_update(ref.stack_slot);
}

void swapmenuitems(int32_t) {
  ItemRef a, b;
  // Both handles are resolved before anything moves, so a bad second handle leaves both menus
  // untouched.
  if (!valid_item(script_game.retvals[0], a) || !valid_item(script_game.retvals[1], b)) return;
  SWAP_MENU_ITEMS(menu_in(a.stack_slot), a.slot, menu_in(b.stack_slot), b.slot);
  needs_update(a.stack_slot);
  // The items may belong to different menus, so both are flagged. If they share one, this sets the
  // same flag again.
  needs_update(b.stack_slot);
}

void menuitembyslot(int32_t) {
  int32_t slot;
  if (VALID_MENU_HANDLE(script_game.retvals[0], slot))
    script_game.script_return_value =
        MENU_ITEM_HANDLE_BY_SLOT(slot, script_game.retvals[1], script_flag(script_game.retvals[2]));
}

// The item step slots away from the named one (the one slot only, hidden or not).
void neighbour_item(int32_t step) {
  ItemRef ref;
  if (valid_item(script_game.retvals[0], ref))
    script_game.script_return_value =
        MENU_ITEM_HANDLE_BY_SLOT(ref.stack_slot, ref.slot + step, script_flag(script_game.retvals[1]));
}
// From slot 0 this asks for slot -1, and nextmenuitem on the last item asks for one past the end,
// so MENU_ITEM_HANDLE_BY_SLOT has to cope with slots outside the menu.
void previousmenuitem(int32_t) { neighbour_item(-1); }
void nextmenuitem(int32_t) { neighbour_item(1); }

void menuitemslot(int32_t) {
  ItemRef ref;
  if (valid_item(script_game.retvals[0], ref)) script_game.script_return_value = ref.slot;
}

void parentmenu(int32_t) {
  ItemRef ref;
  if (valid_item(script_game.retvals[0], ref)) script_game.script_return_value = handle_in(ref.stack_slot);
}

void menuitembytrueslot(int32_t) {
  int32_t slot;
  if (!VALID_MENU_HANDLE(script_game.retvals[0], slot) || script_game.retvals[1] < 0) return;
  const MenuDef& menu = menu_in(slot);
  const MenuDefItem* item = static_cast<const MenuDefItem*>(menu.item_list.first);
  // Follows the list one link at a time: 2 takes two steps from the first item and lands on the
  // third. Running off the end makes item null, which stops the loop and leaves the return value
  // alone. A negative number is refused above because the loop would not run and the first item
  // would be returned.
  for (int32_t n = script_game.retvals[1]; item && n > 0; --n) item = next_menu_item(menu, item);
  if (item) script_game.script_return_value = item->handle;
}

void menuitemtrueslot(int32_t) {
  ItemRef ref;
  if (!valid_item(script_game.retvals[0], ref)) return;
  const MenuDef& menu = menu_in(ref.stack_slot);
  int32_t n = 0;
  for (auto* item = static_cast<const MenuDefItem*>(menu.item_list.first); item; item = next_menu_item(menu, item)) {
    // Comparing addresses works because valid_item hands back the menu's own record.
    if (item == ref.item) {
      script_game.script_return_value = n;
      return;
    }
    ++n;
  }
  // Reached only when the handle lookup found an item that its menu's item_list doesn't contain,
  // so the two disagree.
  SCRIPTERR("menuitemtrueslot: dlist corruption", 8);
  script_game.script_return_value = -1;
}

void menuitemcount(int32_t) {
  int32_t slot;
  if (VALID_MENU_HANDLE(script_game.retvals[0], slot)) script_game.script_return_value = menu_item_count(menu_in(slot));
}

void visiblemenuitemcount(int32_t) {
  int32_t slot;
  if (VALID_MENU_HANDLE(script_game.retvals[0], slot))
    script_game.script_return_value = COUNT_VISIBLE_MENU_ITEMS(menu_in(slot));
}

void findmenuitemcaption(int32_t) {
  const int32_t menu_handle = script_game.retvals[0], str = script_game.retvals[1], after = script_game.retvals[2];
  const bool shown_only = script_flag(script_game.retvals[3]);
  int32_t slot;
  if (!VALID_PLOTSTR(str) || !VALID_MENU_HANDLE(menu_handle, slot)) return;
  int32_t start = 0;
  // 0 means no starting item, and the search begins at slot 0.
  if (after != 0) {
    ItemRef ref;
    if (!valid_item(after, ref)) return;
    // A slot means something only within its own menu, so an item of another menu can't mark a
    // starting point.
    if (ref.stack_slot != slot) {
      SCRIPTERR("find menu item caption: 'search after' menu item doesn't belong to the same menu", 5);
      return;
    }
    // Starting one past the named item lets a script pass each result back in to get the next
    // match: after slot 4 the search resumes at 5.
    start = ref.slot + 1;
  }
  const int32_t found = FIND_MENU_ITEM_SLOT_BY_STRING(slot, reg(str).str, start, shown_only);
  if (found >= 0) script_game.script_return_value = menu_in(slot).items[static_cast<size_t>(found)]->handle;
}

void menuitematpixel(int32_t) {
  // Works from the top of the stack down, so where menus overlap the front one wins.
  for (int32_t slot = state_play.top_menu; slot >= 0; --slot) {
    const MenuState& state = state_of(slot);
    const int32_t row = FIND_MENU_ITEM_AT_POINT(state, script_game.retvals[0], script_game.retvals[1]);
    // A row before state.first counts as a miss, and the search goes on to the menu beneath.
    if (row < state.first) continue;
    script_game.script_return_value = MENU_ITEM_HANDLE_BY_SLOT(slot, row, true);
    return;
  }
}

// ---- Selection, use and state -------------------------------------------------------------

void selectedmenuitem(int32_t) {
  int32_t slot = state_play.top_menu;
  // -1 means the top menu, which slot already holds, so only an empty stack needs ruling out. Any
  // other value is taken as a menu handle.
  if (script_game.retvals[0] == -1) {
    if (state_play.top_menu < 0) return;
  } else if (!VALID_MENU_HANDLE(script_game.retvals[0], slot)) {
    return;
  }
  script_game.script_return_value = MENU_ITEM_HANDLE_BY_SLOT(slot, state_of(slot).pt, true);
}

void selectmenuitem(int32_t) {
  ItemRef ref;
  if (!valid_item(script_game.retvals[0], ref)) return;
  // Brings the item up to date before unselectable is read, so the decision doesn't rest on an old
  // state.
  UPDATE_MENU_ITEM(*ref.item);
  if (ref.item->unselectable) return;
  // The cursor counts in the same slot order as ref.slot, so no conversion is needed.
  state_of(ref.stack_slot).pt = ref.slot;
  needs_update(ref.stack_slot);
  script_game.script_return_value = 1;
}

void usemenuitem(int32_t) {
  ItemRef ref;
  if (!valid_item(script_game.retvals[0], ref)) return;
  // A copy: the item's menu may close while it is carried out.
  const MenuDefItem item = *ref.item;
  ACTIVATE_MENU_ITEM(item, ref.stack_slot);
}

void menuitemselectable(int32_t) {
  ItemRef ref;
  if (!valid_item(script_game.retvals[0], ref)) return;
  UPDATE_MENU_ITEM(*ref.item);
  // disabled isn't consulted here; menuitemdisabled answers that separately.
  script_game.script_return_value = script_truth(VISIBLE(*ref.item) && !ref.item->unselectable);
}

void menuitemdisabled(int32_t) {
  ItemRef ref;
  // Written before the check, so a handle that names no item counts as disabled.
  script_game.script_return_value = 1;
  if (!valid_item(script_game.retvals[0], ref)) return;
  UPDATE_MENU_ITEM(*ref.item);
  script_game.script_return_value = script_truth(ref.item->disabled);
}

void menuitemvisible(int32_t) {
  ItemRef ref;
  // A bad handle answers 1 here too, so a true result doesn't prove that the item exists.
  script_game.script_return_value = 1;
  if (!valid_item(script_game.retvals[0], ref)) return;
  UPDATE_MENU_ITEM(*ref.item);
  script_game.script_return_value = script_truth(VISIBLE(*ref.item));
}

}  // namespace

// Scripts reach a body by its number, so changing a number changes which command runs. Row order
// is free as long as no number appears twice.
void install_game_menu_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {274, &openmenu},           {279, &createmenu},          {280, &closemenu},
      {282, &bringmenuforward},   {281, &topmenu},             {289, &bottommenu},
      {290, &previousmenu},       {291, &nextmenu},            {301, &findmenuid},
      {302, &menuisopen},         {298, &getmenuid},           {275, &readmenuint},
      {276, &writemenuint},       {277, &readmenuitemint},     {278, &writemenuitemint},
      {285, &getmenuitemcaption}, {286, &setmenuitemcaption},  {283, &addmenuitem},
      {284, &deletemenuitem},     {299, &swapmenuitems},       {292, &menuitembyslot},
      {293, &previousmenuitem},   {294, &nextmenuitem},        {303, &menuitemslot},
      {297, &parentmenu},         {517, &menuitembytrueslot},  {518, &menuitemtrueslot},
      {688, &menuitemcount},      {689, &visiblemenuitemcount}, {300, &findmenuitemcaption},
      {619, &menuitematpixel},    {295, &selectedmenuitem},    {296, &selectmenuitem},
      {432, &usemenuitem},        {671, &menuitemselectable},  {672, &menuitemdisabled},
      {673, &menuitemvisible},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
