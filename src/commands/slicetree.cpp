// Slice handles, the tree and lifecycle: creating containers, loading the
// game's slice collections, cloning and freeing slices, walking the tree,
// reparenting and reordering under the protect rules, sorting, lookup codes
// and extra words, and what a slice stands for on the map.
#include "commands/commands.h"
#include "commands/slicecommon.h"

#include "gamedata/gen.h"
#include "gamedata/texthelpers.h"
#include "map/walkabouts.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/slicehandles.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "state/gameslices.h"
#include "state/heroranks.h"
#include "state/herowalkers.h"

#include <string>

namespace {

// Each command here is a function that reads its arguments from script_game.retvals and leaves its
// answer, if it has one, in script_game.script_return_value. A slice handle is first resolved to a
// Slice pointer, and one that doesn't resolve ends the command with the return value untouched.
// Commands that change the tree run their checks before they alter a link, except for collection
// loading, which has to build the slices before they can be counted. install_slice_tree_commands
// at the end ties the functions to command ids; a few functions serve two ids and branch on the id
// they receive.
std::string str(int32_t n) { return std::to_string(n); }

// The pointer is passed on without a null test, so handle_for alone decides what a script gets
// when a link leads nowhere, such as the parent of the root.
void result_slice(Slice* sl) { script_game.script_return_value = handle_for(sl); }

// ---- Creating, loading, copying and freeing ----

void createcontainer(int32_t) {
  Slice* sl = nullptr;
  const int32_t handle = create_script_layer_slice(slContainer, &sl);
  // sl keeps its initial null when no slice was made, and the handle is then not returned.
  if (!sl) return;
  sl->Width = script_game.retvals[0];
  sl->Height = script_game.retvals[1];
  script_game.script_return_value = handle;
}

// The game's collection file of id in the working folder.
std::string collection_path(int32_t id) {
  // The separator is added only where it is missing, and an empty workingdir gives a bare relative
  // name. With workingdir "game" and id 3 the path is "game/slicetree_0_3.reld", the same as with
  // "game/".
  const std::string folder = workingdir.empty() || workingdir.back() == '/' ? workingdir : workingdir + "/";
  return folder + "slicetree_0_" + str(id) + ".reld";
}

void loadslicecollection(int32_t) {
  const int32_t id = script_game.retvals[0];
  const std::string path = collection_path(id);
  // The file is tested before a container is made, so a wrong id leaves nothing to clean up.
  if (!ISFILE(path)) {
    SCRIPTERR(CURRENT_COMMAND_NAME() + ": invalid slice collection id " + str(id), 5);
    return;
  }
  Slice* sl = new_script_layer_slice(slContainer);
  if (!sl) return;
  SLICELOADFROMFILE(sl, path, false, id);
  // The file's tree is only known once loaded.
  if (!SCRIPT_SLICES_FIT(0)) {
    // The slice is deleted before any handle has been created for it, so the script never holds
    // one to a rejected collection.
    DELETESLICE(sl);
    return;
  }
  script_game.script_return_value = CREATE_PLOTSLICE_HANDLE(sl);
}

void cloneslice(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  const bool recurse = script_game.retvals[1] != 0;
  // The count starts at 1 for the slice itself. A slice with two children, one of which has a
  // child of its own, gives 1 + 3 = 4 when recursing. The walk is skipped for a slice without a
  // parent, because that one is refused below anyway.
  int64_t copies = 1;
  if (recurse && sl->Parent)
    for (Slice* d = NEXTDESCENDENT(sl, sl); d; d = NEXTDESCENDENT(d, sl)) copies++;
  // The limit is tested before the copy exists, so a refusal has nothing to undo.
  if (!SCRIPT_SLICES_FIT(copies)) return;
  // A slice without a parent never reaches CLONESLICETREE. It ends in the same null, and so the
  // same error, as a copy that could not be made.
  Slice* copy = sl->Parent ? CLONESLICETREE(sl, recurse, false) : nullptr;
  if (!copy) {
    SCRIPTERR("cloneslice: Can't copy a Map layer slice or the Root slice", 5);
    return;
  }
  // The copy becomes the sibling just before the original. The original is known to have a parent
  // here, as copy would otherwise be null.
  INSERTSLICEBEFORE(sl, copy);
  script_game.script_return_value = CREATE_PLOTSLICE_HANDLE(copy);
}

void freeslice(int32_t) {
  const int32_t handle = script_game.retvals[0];
  Slice* sl = script_slice(handle, 2);
  // The null test has to stay first: refuse_protected is then called only with a slice that
  // resolved.
  if (!sl || refuse_protected(sl, handle, "free slice", "free")) return;
  DELETESLICE(sl);
}

// ---- Navigation and queries ----

void spritelayer(int32_t) { result_slice(state_game.SliceTable.ScriptLayer); }

// The commands that answer one tree link of a slice.
template <Slice* Slice::*Link>
void tree_link(int32_t) {
  // One body serves the parent, child and sibling commands. The link is a template argument, so
  // each row of kRows picks its own instance at compile time.
  if (Slice* sl = script_slice(script_game.retvals[0])) result_slice(sl->*Link);
}

void childcount(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) script_game.script_return_value = sl->NumChildren;
}

void slicechild(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) result_slice(SLICECHILDBYINDEX(sl, script_game.retvals[1]));
}

void slicesiblingindex(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) script_game.script_return_value = SLICEINDEXAMONGSIBLINGS(sl);
}

void checkparentage(int32_t) {
  Slice *sl = nullptr, *ancestor = nullptr;
  if (script_slices_both(script_game.retvals[0], script_game.retvals[1], sl, ancestor))
    script_game.script_return_value = script_truth(ISANCESTOR(sl, ancestor));
}

void lookupslice(int32_t) {
  const int32_t code = script_game.retvals[0], start = script_game.retvals[1];
  Slice* root = state_game.SliceTable.Root;
  // A start of 0 searches from Root. Any other value is taken as a handle and replaces root, and
  // one that doesn't resolve ends the command instead of falling back to the whole tree.
  if (start != 0 && !(root = script_slice(start))) return;
  result_slice(LOOKUPSLICE(code, root));
}

// ---- Reparenting and drawing order ----

void setparent(int32_t) {
  Slice *sl = nullptr, *parent = nullptr;
  if (!script_slices_both(script_game.retvals[0], script_game.retvals[1], sl, parent)) return;
  // Protection is tested before depth, and either refusal leaves the slice where it was.
  if (refuse_protected(sl, script_game.retvals[0], "set parent", "reparent") ||
      refuse_too_deep(sl, parent, "set parent"))
    return;
  SETSLICEPARENT(sl, parent);
}

void slicetofront(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  // Setting the parent the slice already has attaches it anew, which changes its order but not its
  // depth, so the protect and depth checks of setparent aren't needed. A root slice is ignored
  // here without an error, unlike in slicetoback.
  if (sl && sl->Parent) SETSLICEPARENT(sl, sl->Parent);
}

void slicetoback(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  if (!sl->Parent) {
    SCRIPTERR("slice to back: invalid on root slice", 5);
    return;
  }
  // FirstChild can't be null here, since sl is itself a child of that parent.
  INSERTSLICEBEFORE(sl->Parent->FirstChild, sl);
}

// moveslicebelow (446) and movesliceabove (447).
void move_beside(int32_t cmdid) {
  // Below means earlier in the sibling list and above means later: 446 inserts sl just before ref,
  // 447 just after it.
  const bool below = cmdid == 446;
  const std::string name = below ? "moveslicebelow: " : "movesliceabove: ";
  Slice *sl = nullptr, *ref = nullptr;
  if (!script_slices_in_turn(script_game.retvals[0], script_game.retvals[1], sl, ref)) return;
  if (sl == ref) {
    SCRIPTERR(name + (below ? "tried to move a slice below itself" : "tried to move a slice above itself"),
              5);
    return;
  }
  // A protected slice may still be reordered among its own siblings; only a move to another parent
  // is refused.
  if (sl->Protect && sl->Parent != ref->Parent) {
    SCRIPTERR(name + "tried to change the parent of a protected slice", 5);
    return;
  }
  // This must precede the depth check and the insertion, which both rely on ref having a parent.
  if (!ref->Parent) {
    SCRIPTERR(name + "Root can't have siblings", 5);
    return;
  }
  // A move among siblings keeps the depth, so the check runs only when the parent changes.
  if (ref->Parent != sl->Parent && refuse_too_deep(sl, ref->Parent, below ? "moveslicebelow" : "movesliceabove"))
    return;
  if (below)
    INSERTSLICEBEFORE(ref, sl);
  else
    INSERTSLICEAFTER(ref, sl);
}

// ---- Sorting ----

void ysortchildren(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) YSORTCHILDSLICES(sl);
}

void setsortorder(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) sl->Sorter = script_game.retvals[1];
}

void getsortorder(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) script_game.script_return_value = sl->Sorter;
}

void sortchildren(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) CUSTOMSORTCHILDSLICES(sl, script_game.retvals[1] != 0);
}

void getautosort(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) script_game.script_return_value = sl->AutoSort;
}

void setautosort(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  const int32_t mode = script_game.retvals[1];
  // The mode is checked only once the slice has resolved, and a refused mode leaves the old
  // setting in place.
  if (sl && BOUND_ARG(mode, 0, 5, "autosort:... constant", nullptr, 5)) sl->AutoSort = mode;
}

// ---- Lookup codes and extra words ----

void getslicelookup(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) script_game.script_return_value = sl->Lookup;
}

void setslicelookup(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  const int32_t code = script_game.retvals[1];
  if (code < 0) {
    SCRIPTERR(CURRENT_COMMAND_NAME() + ": negative lookup codes are reserved, they can't be set.", 5);
    return;
  }
  // The slice's present code is checked as well as the new one, so a script can't strip a negative
  // code that lookupslice may be asked to find. Codes of 0 and above can be replaced freely.
  if (sl->Lookup < 0) {
    SCRIPTERR(CURRENT_COMMAND_NAME() + ": can't modify the lookup code of a special slice.", 5);
    return;
  }
  sl->Lookup = code;
}

// The Extra index must be 0, 1 or 2. Any other index is ignored without an error: the getter
// leaves the return value alone and the setter writes nothing.
bool extra_word(int32_t n) { return n >= 0 && n <= 2; }

void getsliceextra(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (sl && extra_word(script_game.retvals[1])) script_game.script_return_value = sl->Extra[script_game.retvals[1]];
}

void setsliceextra(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (sl && extra_word(script_game.retvals[1])) sl->Extra[script_game.retvals[1]] = script_game.retvals[2];
}

// ---- What a slice stands for ----

void slicetype(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) script_game.script_return_value = sl->SliceType;
}

// sliceismaplayer (655) and sliceisline (661).
void slice_is_type(int32_t cmdid) {
  if (Slice* sl = script_slice(script_game.retvals[0]))
    script_game.script_return_value = script_truth(sl->SliceType == (cmdid == 655 ? slMap : slLine));
}

void slicenpcreference(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  // The cast gives null for a missing context or one of another kind, and the return value then
  // stays as it was. The complement makes a non-negative index negative: index 0 returns -1 and
  // index 7 returns -8.
  if (const auto* npc = dynamic_cast<NPCSLICECONTEXT*>(sl->Context)) script_game.script_return_value = ~npc->npc_index;
}

// sliceheroslot (694) and slicecaterpillarrank (657): -1 unless the slice is
// a hero's walkabout.
void hero_of_slice(int32_t cmdid) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  // The default is set only after the handle resolved, so -1 means a real slice that is no hero,
  // while a bad handle leaves the return value untouched.
  script_game.script_return_value = -1;
  const auto* hero = dynamic_cast<HEROSLICECONTEXT*>(sl->Context);
  if (!hero) return;
  script_game.script_return_value = cmdid == 694 ? hero->party_slot : PARTY_SLOT_TO_RANK(hero->party_slot);
}

constexpr int32_t kCameraFollowsSlice = 4;

void focuscameraonslice(int32_t) {
  const int32_t handle = script_game.retvals[0];
  // The slice is looked up only to prove the handle good; the pointer isn't kept.
  if (!script_slice(handle)) return;
  gamedata_game.gen[genCameraMode] = kCameraFollowsSlice;
  // The handle is stored rather than a pointer, so code that reads it later has to resolve it
  // again, and the slice may have been freed by then.
  gamedata_game.gen[genCameraArg1] = handle;
}

}  // namespace

void install_slice_tree_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  // move_beside, slice_is_type and hero_of_slice each appear under two ids and compare the id in
  // their bodies, so changing one of those ids here means changing it there too.
  static constexpr Row kRows[] = {
      {360, &spritelayer},
      {361, &freeslice},
      {362, &tree_link<&Slice::FirstChild>},
      {363, &tree_link<&Slice::NextSibling>},
      {364, &createcontainer},
      {365, &setparent},
      {366, &checkparentage},
      {402, &slicetofront},
      {403, &slicetoback},
      {404, &tree_link<&Slice::LastChild>},
      {405, &ysortchildren},
      {406, &setsortorder},
      {407, &sortchildren},
      {408, &tree_link<&Slice::PrevSibling>},
      {409, &getsortorder},
      {410, &getsliceextra},
      {411, &setsliceextra},
      {435, &tree_link<&Slice::Parent>},
      {436, &childcount},
      {437, &lookupslice},
      {446, &move_beside},
      {447, &move_beside},
      {448, &slicechild},
      {461, &loadslicecollection},
      {464, &getslicelookup},
      {465, &setslicelookup},
      {569, &focuscameraonslice},
      {587, &slicesiblingindex},
      {652, &cloneslice},
      {655, &slice_is_type},
      {656, &slicenpcreference},
      {657, &hero_of_slice},
      {658, &slicetype},
      {661, &slice_is_type},
      {694, &hero_of_slice},
      {721, &getautosort},
      {722, &setautosort},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
