/*
 * Keeps general.reld open as one node tree that settings, button names, version stamps and the
 * title text are read from and written to. GET_GENERAL_RELD opens or creates the tree on first
 * use, and changes stay in memory until WRITE_GENERAL_RELD. Boolean and integer reads go through a
 * cache of path look-ups, so code that changes the tree has to call general_reld_changed
 * afterwards; string reads walk the tree each time. A second, scratch document holds loose nodes
 * for callers and reports those still there at cleanup.
 */
#include "gamedata/general.h"

#include "formats/reloadext.h"
#include "gamedata/gamedatarecords.h"
#include "os/buildinfo.h"
#include "os/debug.h"
#include "os/paths.h"
#include "os/workingdir.h"

#include <array>
#include <climits>
#include <string_view>
#include <unordered_map>

using namespace RELOAD;

namespace {

// Looks a path up once and remembers the outcome, including that there is no node. The reference
// points into the cache and dies when the cache is cleared, so use it before anything changes the
// document.
const CachedSetting& cached_setting(const std::string& path) {
  auto it = gamedata_game.setting_cache.find(path);
  if (it != gamedata_game.setting_cache.end()) return it->second;
  // This may open the document, which clears the cache, so the new entry is added after it.
  Node* node = EXT::NODEBYPATH(GET_GENERAL_RELD(), path);
  const CachedSetting setting{node != nullptr, node ? GETINTEGER(node) : 0};
  return gamedata_game.setting_cache.emplace(path, setting).first->second;
}

constexpr const char* kMaxPathLength = "/mouse/move_hero/max_path_length";

struct BoolDefault {
  const char* path;
  bool value;
};
// The array size has to match the rows: a row short would leave a null path for DEFAULT_GEN_BOOL
// to compare with.
constexpr std::array<BoolDefault, 12> kBoolDefaults = {{
    {"/mouse/move_hero", false},
    {"/mouse/move_hero/display_dest", false},
    {"/mouse/move_hero/cancel_on_battle", true},
    {"/mouse/move_hero/cancel_on_textbox", true},
    {"/mouse/move_hero/cancel_on_menu", true},
    {"/mouse/menu_right_click", false},
    {"/mouse/mouse_menus", false},
    {"/mouse/mouse_battles", false},
    {"/mouse/click_textboxes", false},
    {"/mouse/click_keys", false},
    {"/mouse/show_cursor", false},
    {"/mobile_options/touch_textboxes/enabled", true},
}};

std::string general_reld_path() { return workingdir + SLASH + "general.reld"; }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Makes the node if the path has none. That can turn a cached "not found" stale, so the setters
// clear the cache after using it.
Node* created_setting_node(const std::string& path) {
  return EXT::NODEBYPATH(GET_GENERAL_RELD(), path, true);
}

}  // namespace

// ---- The document ------------------------------------------------------------------

Node* GET_GENERAL_RELD() {
  if (!gamedata_game.general_doc) {
    // Values cached from an earlier document must not answer for the one about to be opened.
    general_reld_changed();
    std::string path = general_reld_path();
    if (ISFILE(path)) gamedata_game.general_doc = LOADDOCUMENT(path, 0);
    if (!gamedata_game.general_doc) {
      DEBUGINFO("general.reld not present, creating");
      gamedata_game.general_doc = CREATEDOCUMENT();
      if (!gamedata_game.general_doc) return nullptr;
    }
  }
  Doc* doc = gamedata_game.general_doc;
  // A newly created document has no root yet, and callers need one to look up paths or add
  // children.
  if (!DOCUMENTROOT(doc)) SETROOTNODE(doc, CREATENODE(doc, "general_data"));
  return DOCUMENTROOT(doc);
}

// Frees the tree without saving it: changes since the last WRITE_GENERAL_RELD are lost, and node
// pointers taken from it become invalid. The next GET_GENERAL_RELD reads the file again.
void CLOSE_GENERAL_RELD() {
  general_reld_changed();
  if (!gamedata_game.general_doc) return;
  FREEDOCUMENT(gamedata_game.general_doc);
  gamedata_game.general_doc = nullptr;
}

void WRITE_GENERAL_RELD() {
  if (gamedata_game.general_doc) SERIALIZEBIN(general_reld_path(), gamedata_game.general_doc);
}

// Drops every entry, not just the changed path, because creating a deep node can create its
// parents too: setting /mouse/move_hero/max_path_length can make a cached "no node" for
// /mouse/move_hero wrong.
void general_reld_changed() { gamedata_game.setting_cache.clear(); }

// ---- Settings by node path ------------------------------------------------------------

bool DEFAULT_GEN_BOOL(const std::string& path) {
  for (const BoolDefault& d : kBoolDefaults)
    if (path == d.path) return d.value;
  DEBUGINFO("default_gen_bool: no default for nodepath " + quoted(path) + " falling back to NO");
  return false;
}

int32_t DEFAULT_GEN_INT(const std::string& path) {
  if (path == kMaxPathLength) return 0;
  DEBUGINFO("default_gen_int: no default for nodepath " + quoted(path) + " falling back to 0");
  return 0;
}

// Gives the lowest value in x and the highest in y, both allowed. A path without limits gets the
// full 32-bit range, so clamping to it changes nothing.
XYPair GEN_INT_LIMITS(const std::string& path, bool warn) {
  if (path == kMaxPathLength) return {0, 100000};
  if (warn) DEBUG("gen_int_limits: no limits for " + quoted(path));
  return {INT32_MIN, INT32_MAX};
}

int32_t ENFORCE_GEN_INT_LIMITS(const std::string& path, int32_t value) {
  // No warning here, as this runs on each GET_GEN_INT that finds a node and would fill the log for
  // paths without limits.
  XYPair limits = GEN_INT_LIMITS(path, false);
  if (value < limits.x) {
    DEBUG(path + " " + std::to_string(value) + " is less than " + std::to_string(limits.x) +
          " (correcting)");
    return limits.x;
  }
  if (value > limits.y) {
    DEBUG(path + " " + std::to_string(value) + " is greater than " + std::to_string(limits.y) +
          " (correcting)");
    return limits.y;
  }
  return value;
}

bool GET_GEN_BOOL(const std::string& path, std::optional<bool> default_value) {
  const CachedSetting& setting = cached_setting(path);
  // A node holding 0 counts as set, so the default is used just when the path has no node.
  if (setting.found) return setting.value != 0;
  return default_value ? *default_value : DEFAULT_GEN_BOOL(path);
}

int32_t GET_GEN_INT(const std::string& path, std::optional<int32_t> default_value) {
  const CachedSetting& setting = cached_setting(path);
  // Clamps what is returned and leaves the node alone: a stored max_path_length of 150000 reads as
  // 100000, and -5 reads as 0. A default passed by the caller is not clamped.
  if (setting.found) return ENFORCE_GEN_INT_LIMITS(path, static_cast<int32_t>(setting.value));
  return default_value ? *default_value : DEFAULT_GEN_INT(path);
}

std::string GET_GEN_STR(const std::string& path, const std::string& default_value) {
  if (Node* node = EXT::NODEBYPATH(GET_GENERAL_RELD(), path)) return GETSTRING(node);
  return default_value;
}

void SET_GEN_BOOL(const std::string& path, bool value) {
  SETCONTENT(created_setting_node(path), int64_t{value ? 1 : 0});
  general_reld_changed();
}

void SET_GEN_INT(const std::string& path, int32_t value) {
  SETCONTENT(created_setting_node(path), int64_t{ENFORCE_GEN_INT_LIMITS(path, value)});
  general_reld_changed();
}

// A setting without a node flips from its default: cancel_on_battle defaults to true, so the first
// toggle stores 0.
void TOGGLE_GEN_BOOL(const std::string& path) { SET_GEN_BOOL(path, !GET_GEN_BOOL(path)); }

double IDEAL_TICKS_PER_SECOND() { return 18.3; }

// ---- Button names --------------------------------------------------------------------

void GENERAL_RELD_INIT_BUTTONNAMES(Node* root) {
  Node* names = GETORCREATECHILD(root, "buttonnames");
  // Appends without looking for existing codes, so a second call would double them;
  // UPDATE_GENERAL_DATA calls this only when "buttonnames" is absent.
  for (int64_t code = 0; code <= 2; ++code) APPENDCHILDNODE(names, "code", code);
  general_reld_changed();
}

std::string DEFAULT_BUTTON_NAME_FOR_PLATFORM(const std::string& key, int32_t code) {
  // Guards the index into the three names of a row.
  if (code < 0 || code > 2) return "";
  struct Row {
    const char* key;
    std::array<const char*, 3> names;
  };
  static constexpr std::array<Row, 4> kRows = {{
      {"keyboard", {"Arrow Keys", "ENTER", "ESC"}},
      {"touchscreen", {"D-Pad", "(A)", "(B)"}},
      {"ouya", {"D-Pad", "(O)", "(A)"}},
      {"console", {"D-Pad", "(A)", "(B)"}},
  }};
  for (const Row& row : kRows)
    if (key == row.key) return row.names[code];
  DEBUGINFO("default_button_name_for_platform: Unknown platform key " + key + " " +
            std::to_string(code));
  return "";
}

std::string GET_BUTTONNAME_CODE(int32_t code) {
  // This system never runs on a console or a touch screen.
  const std::string key = "keyboard";
  Node* names = GETCHILDBYNAME(GET_GENERAL_RELD(), "buttonnames");
  for (Node* child = FIRSTCHILD(names); child; child = NEXTSIBLING(child)) {
    if (NODENAME(child) != "code") {
      DEBUG("in get_buttonname_code: unexpected node root_node:/buttonnames/" + NODENAME(child));
      continue;
    }
    if (GETINTEGER(child) != code) continue;
    // The first node with this code decides. Without a name for the platform key it falls back to
    // the built-in one, so code 1 gives "ENTER".
    if (Node* name = GETCHILDBYNAME(child, key.c_str())) return GETSTRING(name);
    return DEFAULT_BUTTON_NAME_FOR_PLATFORM(key, code);
  }
  // Only codes 0 to 2 are created at the start, so a higher code without a node is no surprise and
  // isn't logged.
  if (code <= 2)
    DEBUG("get_buttonname_code: no code node exists for ${B" + std::to_string(code) + "}");
  return "";
}

// ---- Engine version stamps ---------------------------------------------------------------

BuildStamp BuildStamp::this_build() {
  // A development build: no release branch, so no branch revision.
  return BuildStamp{::long_version, version_branch, version_date, version_revision, 0};
}

void WRITE_ENGINE_VERSION_NODE(Node* parent, const char* name, const BuildStamp& build) {
  Node* node = SETCHILDNODE(parent, name, std::string("TARNWICK"));
  if (!node) return;
  // A build from a release branch doesn't overwrite the stamp of a newer one: with 5 in the node,
  // a build of branch revision 4 returns here. On equal branch revisions the plain revision
  // decides. A build with branch revision 0 skips the test and stamps regardless.
  if (build.branch_revision != 0) {
    int64_t branch_revision = GETCHILDNODEINT(node, "branch_revision");
    if (branch_revision > build.branch_revision) return;
    if (branch_revision == build.branch_revision && GETCHILDNODEINT(node, "revision") > build.revision)
      return;
  }
  SETCHILDNODE(node, "long_version", build.long_version);
  SETCHILDNODE(node, "branch_name", build.branch_name);
  SETCHILDNODE(node, "build_date", int64_t{build.build_date});
  if (build.revision != 0) SETCHILDNODE(node, "revision", int64_t{build.revision});
  if (build.branch_revision != 0) SETCHILDNODE(node, "branch_revision", int64_t{build.branch_revision});
  general_reld_changed();
}

EngineVersion READ_ENGINE_VERSION_NODE(Node* node) {
  EngineVersion v;
  if (!node) return v;
  v.known = true;
  v.name = GETSTRING(node);
  v.long_version = GETCHILDNODESTR(node, "long_version");
  v.branch_name = GETCHILDNODESTR(node, "branch_name");
  v.revision = static_cast<int32_t>(GETCHILDNODEINT(node, "revision"));
  v.branch_revision = static_cast<int32_t>(GETCHILDNODEINT(node, "branch_revision"));
  return v;
}

EngineVersion READ_LAST_EDITOR_VERSION() {
  return READ_ENGINE_VERSION_NODE(GETCHILDBYNAME(GET_GENERAL_RELD(), "editor_version"));
}

// Makes both changes in memory first and then writes the file once.
void UPDATE_GENERAL_DATA() {
  Node* root = GET_GENERAL_RELD();
  WRITE_ENGINE_VERSION_NODE(root, "automatic_upgrader_version");
  if (!GETCHILDBYNAME(root, "buttonnames")) GENERAL_RELD_INIT_BUTTONNAMES(root);
  WRITE_GENERAL_RELD();
}

// ---- Title text -----------------------------------------------------------------------

std::string LOAD_TITLETEXT() {
  // Creates the node when it is missing, so even this read can change the tree and has to clear
  // the cache.
  Node* node = EXT::NODEBYPATH(GET_GENERAL_RELD(), "/title_options/titletext", true);
  general_reld_changed();
  return GETSTRING(node);
}

// ---- The scratch document -----------------------------------------------------------------

Doc* scratch_reload_doc() {
  if (!gamedata_game.scratch_doc) {
    gamedata_game.scratch_doc = CREATEDOCUMENT();
    if (gamedata_game.scratch_doc) SETROOTNODE(gamedata_game.scratch_doc, CREATENODE(gamedata_game.scratch_doc, ""));
  }
  return gamedata_game.scratch_doc;
}

// The copy belongs to the scratch document, so it doesn't depend on the source tree staying open.
// Hanging it under the root is what lets CLEANUP_GLOBAL_RELOAD_DOC find it if the caller never
// frees it.
Node* GET_RELOAD_COPY(Node* node) {
  Doc* doc = scratch_reload_doc();
  Node* copy = CLONENODETREE(node, doc);
  if (copy) ADDCHILD(DOCUMENTROOT(doc), copy);
  return copy;
}

Node* GET_RELOAD_EMPTY(const std::string& name) {
  Doc* doc = scratch_reload_doc();
  Node* node = CREATENODE(doc, name.c_str());
  if (node) ADDCHILD(DOCUMENTROOT(doc), node);
  return node;
}

void CLEANUP_GLOBAL_RELOAD_DOC() {
  Node* root = DOCUMENTROOT(scratch_reload_doc());
  int32_t n = NUMCHILDREN(root);
  if (n > 0) {
    DEBUG("===WARNING: Leaked " + std::to_string(n) + " global reload nodes===");
    for (Node* child = FIRSTCHILD(root); child; child = NEXTSIBLING(child))
      DEBUG("node: " + quoted(NODENAME(child)) + " " + GETSTRING(child));
  }
  // Frees the leftover nodes, so pointers to them become invalid, but keeps the document, which
  // reset_gamedata_game frees right after this call.
  FREECHILDREN(root);
}
