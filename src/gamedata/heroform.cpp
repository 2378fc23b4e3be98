/*
 * Starts from the built-in diagonal and lays the matching "form" nodes of heroform.reld over it,
 * so whatever the file leaves out keeps its default. LOAD_HERO_FORMATION holds the document from
 * load to free and hands each matching node to read_form, which fills the caller's slots in place.
 * Nodes are told apart by ids from kFormNames, so that table has to be built before the walk.
 * Unexpected nodes and bad numbers are logged and passed over without ending the load.
 */
#include "gamedata/heroform.h"

#include "formats/reload.h"
#include "formats/reloadext.h"
#include "os/debug.h"
#include "os/paths.h"
#include "os/workingdir.h"

#include <string>

using namespace RELOAD;

namespace {

enum FormName : int32_t { fnForm = 1, fnSlot, fnStance };
constexpr NameListEntry kFormNames[] = {
    {fnForm, HASHZSTRING("form"), "form"},
    {fnSlot, HASHZSTRING("slot"), "slot"},
    {fnStance, HASHZSTRING("stance"), "stance"},
};
constexpr uint32_t kFormNamesOwner = HASHZSTRING("heroform.reld reader");

void unexpected(const char* level, Node* child) {
  const char* name = node_name(child);
  DEBUG(std::string("in load_hero_formation: unexpected node ") + level + ":/" + (name ? name : ""));
}

void read_form(HeroFormation& form, Node* node, int32_t n) {
  for (Node* slot = FIRSTCHILD(node); slot; slot = NEXTSIBLING(slot)) {
    if (name_id_of(slot) != fnSlot) {
      unexpected("form", slot);
      continue;
    }
    const int64_t s = GETINTEGER(slot);
    // s indexes the four slots below, so anything outside 0..3 has to be dropped first.
    if (s < 0 || s > 3) {
      DEBUG("form " + std::to_string(n) + " slot " + std::to_string(s) + " is invalid");
      continue;
    }
    HeroFormationSlot& target = form.slots[s];
    for (Node* stance = FIRSTCHILD(slot); stance; stance = NEXTSIBLING(stance)) {
      if (name_id_of(stance) != fnStance) {
        unexpected("slot", stance);
        continue;
      }
      const int64_t value = GETINTEGER(stance);
      if (value != 0) {
        DEBUG("form " + std::to_string(n) + " slot " + std::to_string(s) + " nonzero stance is not allowed (" +
              std::to_string(value) + ")");
        continue;
      }
      target.id = -1;
      // Each coordinate is optional: slot 2 defaults to (32, 80), so a stance with only x = 50
      // gives (50, 80).
      if (Node* x = GETCHILDBYNAME(stance, "x")) target.pos.x = static_cast<int32_t>(GETINTEGER(x));
      if (Node* y = GETCHILDBYNAME(stance, "y")) target.pos.y = static_cast<int32_t>(GETINTEGER(y));
    }
  }
}

}  // namespace

void DEFAULT_HERO_FORMATION(HeroFormation& form) {
  for (int32_t i = 0; i < 4; ++i) form.slots[i] = {i, {16 + 8 * i, 40 + 20 * i}};
}

void LOAD_HERO_FORMATION(HeroFormation& form, int32_t n) {
  DEFAULT_HERO_FORMATION(form);
  const std::string path = workingdir + SLASH + "heroform.reld";
  if (!ISFILE(path)) return;
  Doc* doc = LOADDOCUMENT(path, kLoadAll);
  if (!doc) {
    DEBUGINFO("heroform.reld could not be openend, return defaults");
    return;
  }
  if (!DOCUMENTROOT(doc)) SETROOTNODE(doc, CREATENODE(doc, "heroforms"));
  Node* root = DOCUMENTROOT(doc);
  BUILDNAMEINDEXTABLE(doc, kFormNames, 0, 1, kFormNamesOwner, 4);
  for (Node* node = FIRSTCHILD(root); node; node = NEXTSIBLING(node)) {
    if (name_id_of(node) != fnForm) {
      unexpected("heroforms", node);
      continue;
    }
    // The walk goes on after a match: with several nodes of value n, later coordinates replace
    // earlier ones.
    if (GETINTEGER(node) == n) read_form(form, node, n);
  }
  FREEDOCUMENT(doc);
}
