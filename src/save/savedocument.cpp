// The frame of a save document: the root, its version, and the sections in the
// order they are written; the reader walks the file's order and fills in what
// is missing.
#include <string>

#include "formats/reloadext.h"
#include "gamedata/fades.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "save/savegame.h"
#include "save/savesections.h"
#include "ui/dialogs.h"

using namespace RELOAD;

namespace {

constexpr int64_t kSaveFormatVersion = 6;

using namespace savedoc;

// The sections in the order they are written; a file's are read in its order,
// and the missing ones then in this order (the slices' reader does nothing
// without a node).
struct Section {
  int32_t id;  // SaveName
  void (*write)(Node*);
  void (*read)(Node*);
  bool warn_when_missing;
};
constexpr Section kSections[] = {
    {svState, GAMESTATE_STATE_TO_RELOAD, GAMESTATE_STATE_FROM_RELOAD, true},
    {svScript, GAMESTATE_SCRIPT_TO_RELOAD, GAMESTATE_SCRIPT_FROM_RELOAD, true},
    {svSlices, GAMESTATE_SLICES_TO_RELOAD, GAMESTATE_SLICES_FROM_RELOAD, false},
    {svMaps, GAMESTATE_MAPS_TO_RELOAD, GAMESTATE_MAPS_FROM_RELOAD, true},
    {svTags, GAMESTATE_TAGS_TO_RELOAD, GAMESTATE_TAGS_FROM_RELOAD, true},
    {svOnetime, GAMESTATE_ONETIME_TO_RELOAD, GAMESTATE_ONETIME_FROM_RELOAD, true},
    {svParty, GAMESTATE_PARTY_TO_RELOAD, GAMESTATE_PARTY_FROM_RELOAD, true},
    {svInventory, GAMESTATE_INVENTORY_TO_RELOAD, GAMESTATE_INVENTORY_FROM_RELOAD, true},
    {svShops, GAMESTATE_SHOPS_TO_RELOAD, GAMESTATE_SHOPS_FROM_RELOAD, true},
    {svVehicle, GAMESTATE_VEHICLE_TO_RELOAD, GAMESTATE_VEHICLE_FROM_RELOAD, true},
};

constexpr const char* kDownloadAddress = "https://tarnwick.example.org/download";

void warn_newer_version() {
  RSAV_WARN("new save file on old game player. Some data might get lost");
  FADEIN(500);
  POP_WARNING(
      "This save file was created with a more recent version of the TARNWICK, and some things will not load "
      "correctly. Download the latest version at " +
      std::string(kDownloadAddress));
  FADEOUT(0, 0, 0, 500);
}

}  // namespace

void GAMESTATE_TO_RELOAD(Node* root) {
  WriteNames names(root);
  HeroesReldPass heroes;  // the game's files stay as they are while it saves
  SETCHILDNODE(root, "ver", kSaveFormatVersion);
  WRITE_ENGINE_VERSION_NODE(root, "game_client");
  for (const Section& s : kSections) s.write(root);
}

void GAMESTATE_FROM_RELOAD(Node* root) {
  if (!root) return;
  // The whole tree in one read; a damaged one is read section by section.
  LOADNODE(root, true);
  if (NODENAME(root) != "rsav") RSAV_WARN("root node is not rsav");
  Node* ver = GETCHILDBYNAME(root, "ver");
  if ((ver ? GETINTEGER(ver) : 0) > kSaveFormatVersion) warn_newer_version();

  build_names(root);
  LOADNODE(root, false);
  // The game's files stay as they are while it loads.
  HeroesReldPass heroes;
  ItemLumpPass items;
  MapOffsetsPass offsets;

  bool seen[svSlices + 1] = {};
  for (Node* child = FIRSTCHILD(root); child; child = NEXTSIBLING(child)) {
    const int32_t id = name_id(child);
    if (id == svVer || id == svGameClient) continue;
    const Section* section = nullptr;
    for (const Section& s : kSections)
      if (s.id == id) section = &s;
    if (!section) {
      RSAV_WARN("in gamestate_from_reload: unexpected node node:/" + NODENAME(child));
      continue;
    }
    // Its reader visits every node of the section: read the whole subtree
    // now in a few block reads rather than node by node. A damaged one is
    // left to the reader's own visits, which meet the damage as before.
    LOADNODE(child, true);
    section->read(child);
    seen[id] = true;
  }
  for (const Section& s : kSections) {
    if (seen[s.id]) continue;
    if (s.warn_when_missing)
      RSAV_WARN(std::string("in gamestate_from_reload: Did not see expected node node:/") + save_name(s.id));
    s.read(nullptr);
  }
}
