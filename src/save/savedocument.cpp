// The frame of a save document: the root, its version, and the sections in the
// order they are written; the reader walks the file's order and fills in what
// is missing.
#include <string>

#include "formats/reloadext.h"
#include "gamedata/fades.h"
#include "gamedata/general.h"
#include "save/savegame.h"
#include "ui/dialogs.h"

using namespace RELOAD;

namespace {

constexpr int64_t kSaveFormatVersion = 6;

enum SectionId : int32_t {
  snVer = 1, snGameClient, snState, snScript, snMaps, snTags, snOnetime, snParty, snInventory, snShops,
  snVehicle, snSlices,
};

#define SN(id, text) NameListEntry{id, HASHZSTRING(text), text}
constexpr NameListEntry kSectionNames[] = {
    SN(snVer, "ver"),       SN(snGameClient, "game_client"), SN(snState, "state"),
    SN(snScript, "script"), SN(snMaps, "maps"),              SN(snTags, "tags"),
    SN(snOnetime, "onetime"), SN(snParty, "party"),          SN(snInventory, "inventory"),
    SN(snShops, "shops"),   SN(snVehicle, "vehicle"),        SN(snSlices, "slices"),
};
#undef SN
constexpr uint32_t kSectionNamesOwner = HASHZSTRING("gamestate_from_reload");

struct Section {
  SectionId id;
  const char* name;
  void (*read)(Node*);
  bool warn_when_missing;
};
// The order missing sections are handled in.
constexpr Section kSections[] = {
    {snState, "state", GAMESTATE_STATE_FROM_RELOAD, true},
    {snScript, "script", GAMESTATE_SCRIPT_FROM_RELOAD, true},
    {snMaps, "maps", GAMESTATE_MAPS_FROM_RELOAD, true},
    {snTags, "tags", GAMESTATE_TAGS_FROM_RELOAD, true},
    {snOnetime, "onetime", GAMESTATE_ONETIME_FROM_RELOAD, true},
    {snParty, "party", GAMESTATE_PARTY_FROM_RELOAD, true},
    {snInventory, "inventory", GAMESTATE_INVENTORY_FROM_RELOAD, true},
    {snShops, "shops", GAMESTATE_SHOPS_FROM_RELOAD, true},
    {snVehicle, "vehicle", GAMESTATE_VEHICLE_FROM_RELOAD, true},
    {snSlices, "slices", GAMESTATE_SLICES_FROM_RELOAD, false},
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
  SETCHILDNODE(root, "ver", kSaveFormatVersion);
  WRITE_ENGINE_VERSION_NODE(root, "game_client");
  GAMESTATE_STATE_TO_RELOAD(root);
  GAMESTATE_SCRIPT_TO_RELOAD(root);
  GAMESTATE_SLICES_TO_RELOAD(root);
  GAMESTATE_MAPS_TO_RELOAD(root);
  GAMESTATE_TAGS_TO_RELOAD(root);
  GAMESTATE_ONETIME_TO_RELOAD(root);
  GAMESTATE_PARTY_TO_RELOAD(root);
  GAMESTATE_INVENTORY_TO_RELOAD(root);
  GAMESTATE_SHOPS_TO_RELOAD(root);
  GAMESTATE_VEHICLE_TO_RELOAD(root);
}

void GAMESTATE_FROM_RELOAD(Node* root) {
  if (!root) return;
  if (NODENAME(root) != "rsav") RSAV_WARN("root node is not rsav");
  Node* ver = GETCHILDBYNAME(root, "ver");
  if ((ver ? GETINTEGER(ver) : 0) > kSaveFormatVersion) warn_newer_version();

  BUILDNAMEINDEXTABLE(GETDOCUMENT(root), kSectionNames, 0, 2, kSectionNamesOwner, 4);
  LOADNODE(root, false);

  bool seen[snSlices + 1] = {};
  for (Node* child = FIRSTCHILD(root); child; child = NEXTSIBLING(child)) {
    const int32_t id = name_id_of(child);
    if (id == snVer || id == snGameClient) continue;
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
      RSAV_WARN(std::string("in gamestate_from_reload: Did not see expected node node:/") + s.name);
    s.read(nullptr);
  }
}
