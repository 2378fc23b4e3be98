// Slot queries by document path, and their installation under the embed codes.
#include "save/saveslotquery.h"

#include "formats/reloadext.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "save/savegame.h"
#include "save/saverecords.h"
#include "save/savesections.h"
#include "script/embedtext.h"

using namespace RELOAD;

namespace {

// Each query's null-root handling rests on this check: a failed load gives a null root, and the
// hero queries then see an empty slot.
Node* party_node(Node* root, int32_t party_slot, const char* child) {
  if (!root) return nullptr;
  return EXT::NODEBYPATH(root, "/party/slot[" + std::to_string(party_slot) + "]/" + child);
}

// The document stays owned by save_game.embed, so whoever gets this root must not free it, unlike
// the root from SAVESLOT_QUICK_ROOT_NODE.
Node* embed_quick_root(int32_t slot) {
  const std::string path = slot >= 0 && slot <= 999 ? SAVE_SLOT_FILE(slot, "") : std::string();
  // Taken before the load: if the file changes in between, the kept state is the older one and the
  // next call reads again.
  const KeptFile now = path.empty() ? KeptFile{} : kept_file_now(path);
  if (save_game.embed.doc && save_game.embed.file.holds(now)) return DOCUMENTROOT(save_game.embed.doc);
  // Roots handed out earlier are dead from here on, even when the new load fails.
  forget_embed_document();
  Node* root = SAVESLOT_QUICK_ROOT_NODE(slot);
  if (root) save_game.embed = EmbedDocument{GETDOCUMENT(root), now};
  return root;
}

}  // namespace

void forget_embed_document() {
  if (save_game.embed.doc) FREEDOCUMENT(save_game.embed.doc);
  // Clearing the pointer with the file state lets a second call free nothing.
  save_game.embed = EmbedDocument{};
}

Node* SAVESLOT_QUICK_ROOT_NODE(int32_t slot) {
  if (slot < 0 || slot > 999) {
    DEBUGINFO("saveslot_quick_load_node: called on invalid save slot " + std::to_string(slot));
    return nullptr;
  }
  // One open, not a readability probe and then the load: the picker asks
  // this of every slot.
  const std::string path = SAVE_SLOT_FILE(slot, "");
  if (GET_FILE_TYPE(path) != FT_FILE) return nullptr;
  Doc* doc = LOADDOCUMENT(path, kLoadAll | kLoadQuiet);
  if (!doc) return nullptr;
  Node* root = DOCUMENTROOT(doc);
  // The caller frees through the root, so a document without one must be freed here.
  if (!root) FREEDOCUMENT(doc);
  return root;
}

// -1 means an empty slot; 0 is a hero id like another.
int32_t SAVESLOT_HERO_ID_BY_SLOT(Node* root, int32_t party_slot) {
  Node* id = party_node(root, party_slot, "id");
  return id ? static_cast<int32_t>(GETINTEGER(id)) : -1;
}

int32_t SAVESLOT_FINDHERO(Node* root, int32_t hero_id) {
  // Slots 0 to 40 inclusive; the lowest match wins when a hero is there twice.
  for (int32_t slot = 0; slot <= 40; ++slot)
    if (Node* id = party_node(root, slot, "id"); id && GETINTEGER(id) == hero_id) return slot;
  return -1;
}

std::string SAVESLOT_HERO_NAME_BY_SLOT(Node* root, int32_t party_slot) {
  if (SAVESLOT_HERO_ID_BY_SLOT(root, party_slot) == -1) return "";
  return savedoc::string_of(party_node(root, party_slot, "name"), "hero name");
}

int32_t SAVESLOT_RANK_TO_PARTY_SLOT(Node* root, int32_t rank) {
  int32_t count = -1;
  for (int32_t slot = 0; slot <= 3; ++slot) {
    // Empty slots don't advance the count: with heroes in slots 0 and 2, rank 1 gives slot 2.
    if (SAVESLOT_HERO_ID_BY_SLOT(root, slot) >= 0) ++count;
    if (count == rank) return slot;
  }
  return -1;
}

// A global absent from the save reads as 0, just like a stored 0.
int32_t SAVESLOT_GLOBAL(Node* root, int32_t id) {
  if (!root) return 0;
  Node* node = EXT::NODEBYPATH(root, "/script/globals/global[" + std::to_string(id) + "]/int");
  return node ? static_cast<int32_t>(GETINTEGER(node)) : 0;
}

std::string SAVESLOT_PLOTSTR(Node* root, int32_t id) {
  if (!root) return "";
  return savedoc::string_of(EXT::NODEBYPATH(root, "/script/strings/string[" + std::to_string(id) + "]/str"),
                            "plot string");
}

void INSTALL_SAVE_SLOT_QUERIES() {
  embed_slot_hooks = EmbedSaveSlotHooks{
      .SAVESLOT_QUICK_ROOT_NODE = embed_quick_root,
      .SAVESLOT_FINDHERO = SAVESLOT_FINDHERO,
      .SAVESLOT_HERO_NAME_BY_SLOT = SAVESLOT_HERO_NAME_BY_SLOT,
      .SAVESLOT_RANK_TO_PARTY_SLOT = SAVESLOT_RANK_TO_PARTY_SLOT,
      .SAVESLOT_GLOBAL = SAVESLOT_GLOBAL,
      .SAVESLOT_PLOTSTR = SAVESLOT_PLOTSTR,
  };
}
