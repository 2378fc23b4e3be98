// Save slots: the save folder, slot files, saving and loading slots, the slot
// queries of the load and save screens and the globals-only saves.
#include "save/savegame.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "formats/reloadext.h"
#include "formats/reloadsync.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "os/debug.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "save/oldsave.h"
#include "save/savesections.h"
#include "save/saveslotquery.h"
#include "script/scriptstate.h"
#include "state/gameglobals.h"
#include "state/inventory.h"
#include "state/playtimer.h"
#include "util/report.h"
#include "util/strings.h"

using namespace RELOAD;

namespace {

struct DocumentContext {
  DocumentContext(int32_t slot, const std::string& prefix) {
    save_game.context_slot = slot;
    save_game.context_prefix = prefix;
  }
  ~DocumentContext() {
    save_game.context_slot = -1;
    save_game.context_prefix.clear();
  }
  DocumentContext(const DocumentContext&) = delete;
  DocumentContext& operator=(const DocumentContext&) = delete;
};

struct DocDeleter {
  void operator()(Doc* doc) const { FREEDOCUMENT(doc); }
};
using DocPtr = std::unique_ptr<Doc, DocDeleter>;

// A save name that names a folder beside its parent ("..", ". .") is no name:
// blanks and dots alone count as empty, and leading dots go.
std::string tidy_save_name(const std::string& raw) {
  std::string name = FIXFILENAME(raw);
  if (name.find_first_not_of(". ") == std::string::npos) return "";
  name.erase(0, name.find_first_not_of('.'));
  return name;
}

// Each save writes a temporary file of its own beside the slot's,
// "<slot file>.<process id>.<n>.tmp", so two players sharing the folder never
// write, rename or remove each other's; n keeps one process's names apart.
std::string save_temporary_file(const std::string& path) {
  return path + "." + std::to_string(::getpid()) + "." + std::to_string(save_run.temporary_count++) + ".tmp";
}

bool all_digits(std::string_view text, size_t most) {
  return !text.empty() && text.size() <= most &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whose unfinished save a name in the save folder is: the writer's process id
// for "<prefix><slot>.rsav.<pid>.<n>.tmp"; 0 for the fixed names older saves
// used, "<prefix><slot>.rsav.tmp" and ".rsav.tmp.tmp"; -1 for any other name.
int64_t save_temporary_writer(std::string_view name) {
  const size_t rsav = name.rfind(".rsav.");
  if (rsav == std::string_view::npos || rsav == 0) return -1;
  const std::string_view stem = name.substr(0, rsav);  // the slot number ends it
  if (stem.back() < '0' || stem.back() > '9') return -1;
  const std::string_view tail = name.substr(rsav + 6);
  if (tail == "tmp" || tail == "tmp.tmp") return 0;
  if (!tail.ends_with(".tmp")) return -1;
  const std::string_view middle = tail.substr(0, tail.size() - 4);
  const size_t dot = middle.find('.');
  if (dot == std::string_view::npos) return -1;
  const std::string_view pid = middle.substr(0, dot), count = middle.substr(dot + 1);
  if (!all_digits(pid, 10) || !all_digits(count, 20)) return -1;
  int64_t value = 0;
  std::from_chars(pid.data(), pid.data() + pid.size(), value);
  return value >= 1 && value <= INT32_MAX ? value : -1;
}

// A writer still running may be about to rename its file. This process
// writes none while its save folder opens, so its own id counts as gone.
bool writer_alive(int64_t pid) {
  if (pid == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes what saves killed mid-write left in savedir: regular files of the
// temporary forms whose writer is gone. A link, in the folder or as the
// folder itself, is left alone and never followed.
void clear_save_temporaries() {
  const int folder = ::open(save_run.savedir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;  // not made yet, or a link
  DIR* dir = ::fdopendir(folder);
  if (!dir) {
    ::close(folder);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const int64_t writer = save_temporary_writer(name);
    if (writer < 0) continue;
    struct stat st{};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (writer > 0 && writer_alive(writer)) continue;
    stale.push_back(name);
  }
  for (const std::string& name : stale) {
    if (::unlinkat(folder, name.c_str(), 0) == 0)
      DEBUGINFO("Removed the unfinished save file " + name);
    else if (errno != ENOENT)
      DEBUG("Couldn't remove the unfinished save file " + save_run.savedir + SLASH + name + ": " +
            std::strerror(errno));
  }
  ::closedir(dir);  // closes folder too
}

// The document to the slot's file through a temporary file of this save's
// own, synced before it replaces the file; on any failure the old file stays
// (reported, naming the slot). The save folder is made by the first save.
bool write_save_file(int32_t slot, const std::string& prefix, Doc* doc) {
  const std::string path = SAVE_SLOT_FILE(slot, prefix);
  forget_embed_document();
  if (!ISDIR(save_run.savedir)) MAKEDIR(save_run.savedir);
  if (SERIALIZEBIN(path, doc, true, save_temporary_file(path))) return true;
  debugc(errError, "Couldn't save slot " + prefix + std::to_string(slot) + "; " + path + " is unchanged");
  return false;
}

bool is_normal_slot(int32_t slot, const std::string& prefix, int32_t upper) {
  return prefix.empty() && slot >= 0 && slot <= LAST_SAVE_SLOT() && slot <= upper;
}

void normal_slot_bookkeeping(const char* what, int32_t slot, const std::string& prefix, int32_t upper) {
  if (is_normal_slot(slot, prefix, upper)) {
    DEBUGINFO(std::string(what) + ": " + std::to_string(slot) + " is a valid normal slot, updating lastsaveslot");
    save_game.lastsaveslot = slot + 1;
  } else {
    DEBUGINFO(std::string(what) + ": " + std::to_string(slot) +
              " is special non-normal slot, skipping update of lastsaveslot");
  }
}

std::string slot_label(int32_t slot, const std::string& prefix) { return prefix + std::to_string(slot); }

int32_t child_int(Node* node, const char* path) {
  Node* found = EXT::NODEBYPATH(node, path);
  return found ? static_cast<int32_t>(GETINTEGER(found)) : 0;
}

// ISFILE of the slot's file, answered "no" by the live listing when it can.
bool slot_file_readable(int32_t slot, const std::string& prefix) {
  const std::string path = SAVE_SLOT_FILE(slot, prefix);
  const SaveFolderListing* listing = save_game.listing;
  if (listing && !listing->may_hold(save_run.savedir, prefix + std::to_string(slot) + ".rsav")) return false;
  return ISFILE(path);
}

// A whole document whose root has "ver", else null.
DocPtr load_used_slot(int32_t slot, const std::string& prefix) {
  if (!slot_file_readable(slot, prefix)) return nullptr;
  const std::string path = SAVE_SLOT_FILE(slot, prefix);
  DocPtr doc(LOADDOCUMENT(path, kLoadAll));
  if (!doc || !DOCUMENTROOT(doc.get()) || !GETCHILDBYNAME(DOCUMENTROOT(doc.get()), "ver")) return nullptr;
  return doc;
}

}  // namespace

SaveFolderListing::SaveFolderListing() : folder_(save_run.savedir), outer_(save_game.listing) {
  save_game.listing = this;
  DIR* dir = folder_.empty() ? nullptr : ::opendir(folder_.c_str());
  if (!dir) return;
  bool ascii = true;
  for (;;) {
    errno = 0;  // readdir's end and its failure differ only by errno
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      listed_ = errno == 0 && ascii;
      break;
    }
    const std::string name = entry->d_name;
    // A case-folding file system could match a non-ASCII name to a slot's.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      ascii = false;
    lower_.insert(lower_copy(name));
  }
  ::closedir(dir);
  if (!listed_) lower_.clear();
}

SaveFolderListing::~SaveFolderListing() { save_game.listing = outer_; }

bool SaveFolderListing::may_hold(const std::string& folder, const std::string& name) const {
  if (!listed_ || folder != folder_) return outer_ ? outer_->may_hold(folder, name) : true;
  return lower_.contains(lower_copy(name));
}

int32_t LAST_SAVE_SLOT() {
  const int32_t count = gamedata_game.gen[genSaveSlots];
  return count == 0 ? 3 : count - 1;
}

void SET_LAST_SAVE_SLOT(int32_t value) { save_game.lastsaveslot = value; }

std::string SAVE_SLOT_FILE(int32_t slot, const std::string& prefix) {
  return save_run.savedir + SLASH + prefix + std::to_string(slot) + ".rsav";
}

bool SAVE_PREFIX_OK(const std::string& prefix) { return TRIMPATH(prefix) == prefix; }

std::string FALLBACK_SAVE_LOCATION(const std::string& save_name) {
  if (save_name.empty()) return state_game.game_settings_dir + SLASH;
  const std::string folder = FIND_FILE_ANYCASE(settings_dir + SLASH + save_name, FT_DIRECTORY);
  if (!ISDIR(folder)) MAKEDIR(folder);
  return folder + SLASH;
}

void INIT_SAVE_SYSTEM() {
  std::string game_folder = TRIMFILENAME(source_game);
  if (!game_folder.empty() && game_folder.back() != '/') game_folder += SLASH;

  std::string save_name;
  if (Node* general = GET_GENERAL_RELD())
    save_name = tidy_save_name(GETSTRING(GETCHILDBYNAME(GETCHILDBYNAME(general, "saved_games"), "savename")));
  if (save_name.empty()) save_name = TRIMEXTENSION(TRIMPATH(source_game));

  save_run.old_savefile = game_folder + save_name + ".sav";
  if (DIRISWRITEABLE(game_folder.empty() ? "." : game_folder))
    save_run.savedir = FIND_FILE_ANYCASE(game_folder + save_name + ".saves", FT_DIRECTORY);
  else
    save_run.savedir = FALLBACK_SAVE_LOCATION(save_name) + "saves";
  DEBUGINFO("savedir: " + save_run.savedir);
  clear_save_temporaries();
  INSTALL_SAVE_SLOT_QUERIES();
}

bool SAVEGAME(int32_t slot, const std::string& prefix) {
  if (!SAVE_PREFIX_OK(prefix)) {
    debugc(errShowBug, "SAVEGAME: Not allowed to include path in save prefix!");
    return false;
  }
  normal_slot_bookkeeping("savegame", slot, prefix, 999);
  DEBUGINFO("Saving in slot " + slot_label(slot, prefix));
  DocumentContext context(slot, prefix);
  DocPtr doc(CREATEDOCUMENT());
  Node* root = CREATENODE(doc.get(), "rsav");
  SETROOTNODE(doc.get(), root);
  GAMESTATE_TO_RELOAD(root);
  return write_save_file(slot, prefix, doc.get());
}

std::string NEW_LOADGAME(int32_t slot, const std::string& prefix) {
  if (!SAVE_PREFIX_OK(prefix)) return "loadgame: save slot prefix is not allowed to include path";
  const std::string path = SAVE_SLOT_FILE(slot, prefix);
  DocPtr doc(LOADDOCUMENT(path, 0));
  if (!doc || !DOCUMENTROOT(doc.get())) return "Save file couldn't be opened or is corrupt: " + path;
  DocumentContext context(slot, prefix);
  GAMESTATE_FROM_RELOAD(DOCUMENTROOT(doc.get()));
  return "";
}

void LOADGAME(int32_t slot, const std::string& prefix) {
  DEBUGINFO("Loading save slot " + slot_label(slot, prefix));
  normal_slot_bookkeeping("loadgame", slot, prefix, 1000);
  std::string error = "Save slot empty";
  if (!SAVE_PREFIX_OK(prefix) || ISFILE(SAVE_SLOT_FILE(slot, prefix)))
    error = NEW_LOADGAME(slot, prefix);
  else if (prefix.empty() && ISFILE(save_run.old_savefile))
    error = OLD_LOADGAME(slot);
  if (!error.empty()) FATALERROR("Couldn't load save slot " + slot_label(slot, prefix) + ": " + error);
}

bool NEW_SAVE_SLOT_USED(int32_t slot, const std::string& prefix) {
  if (!SAVE_PREFIX_OK(prefix)) {
    VISIBLE_DEBUG("save_slot_used: save slot prefix may not include path");
    return false;
  }
  return load_used_slot(slot, prefix) != nullptr;
}

bool SAVE_SLOT_USED(int32_t slot, const std::string& prefix) {
  if (NEW_SAVE_SLOT_USED(slot, prefix)) return true;
  return prefix.empty() && OLD_SAVE_SLOT_USED(slot);
}

void ERASE_SAVE_SLOT(int32_t slot) {
  const std::string path = SAVE_SLOT_FILE(slot, "");
  forget_embed_document();
  if (ISFILE(path)) SAFEKILL(path);
  OLD_ERASE_SAVE_SLOT(slot);
}

int32_t NEW_COUNT_USED_SAVE_SLOTS() {
  const SaveFolderListing listing;
  int32_t count = 0;
  for (int32_t slot = 0; slot <= 1000; ++slot)
    if (NEW_SAVE_SLOT_USED(slot, "")) ++count;
  return count;
}

// One .rsav slot hides the whole old file from the count.
int32_t COUNT_USED_SAVE_SLOTS() {
  const int32_t count = NEW_COUNT_USED_SAVE_SLOTS();
  return count >= 1 ? count : OLD_COUNT_USED_SAVE_SLOTS();
}

namespace {

// The preview of a used slot's document.
void preview_from_document(Node* root, SlotPreview& preview) {
  preview.valid = true;
  if (Node* map = EXT::NODEBYPATH(root, "/state/current_map")) {
    preview.current_map = static_cast<int32_t>(GETINTEGER(map));
  } else {
    RSAV_WARN("in new_get_save_slot_preview: Expected node parent:/state/current_map missing");
    preview.current_map = 0;
  }
  bool have_leader = false;
  for (int32_t i = 0; i < 4; ++i) {
    preview.hero_id[i] = 0;
    Node* node = EXT::NODEBYPATH(root, "/party/slot[" + std::to_string(i) + "]");
    if (!node || !GETCHILDBYNAME(node, "id")) continue;
    preview.hero_id[i] = static_cast<int32_t>(GETCHILDNODEINT(node, "id")) + 1;
    if (!have_leader) {
      have_leader = true;
      preview.leader_name = savedoc::string_of(GETCHILDBYNAME(node, "name"), "hero name");
      preview.leader_lev = static_cast<int32_t>(GETCHILDNODEINT(node, "lev"));
    }
    HeroState& hero = preview.hero[i];
    hero.lev = static_cast<int32_t>(GETCHILDNODEINT(node, "lev"));
    for (int32_t s = 0; s < kHeroStats; ++s) {
      if (Node* stat = EXT::NODEBYPATH(node, "/stats/stat[" + std::to_string(s) + "]")) {
        hero.cur[s] = static_cast<int32_t>(GETCHILDNODEINT(stat, "cur"));
        hero.max[s] = static_cast<int32_t>(GETCHILDNODEINT(stat, "max"));
      }
    }
    hero.def_wep = static_cast<int32_t>(GETCHILDNODEINT(node, "def_wep"));
    hero.battle_pic = savedoc::picture_of(EXT::NODEBYPATH(node, "/in_battle/pic"), "in_battle", 0);
    hero.battle_pal = child_int(node, "/in_battle/pal");
    hero.walk_pic = savedoc::picture_of(EXT::NODEBYPATH(node, "/walkabout/pic"), "walkabout", 0);
    hero.walk_pal = child_int(node, "/walkabout/pal");
  }
  preview.playtime = PLAYTIME(child_int(root, "/state/playtime/days"), child_int(root, "/state/playtime/hours"),
                              child_int(root, "/state/playtime/minutes"));
}

// Loads slot's document once; false (preview untouched) when the slot isn't used.
bool read_new_preview(int32_t slot, SlotPreview& preview) {
  DocumentContext context(slot, "");
  DocPtr doc = load_used_slot(slot, "");
  if (!doc) return false;
  preview_from_document(DOCUMENTROOT(doc.get()), preview);
  return true;
}

}  // namespace

void NEW_GET_SAVE_SLOT_PREVIEW(int32_t slot, SlotPreview& preview) {
  if (!read_new_preview(slot, preview)) preview.valid = false;
}

// The slot's own document answers both "used" and the preview.
void GET_SAVE_SLOT_PREVIEW(int32_t slot, SlotPreview& preview) {
  if (!read_new_preview(slot, preview)) OLD_GET_SAVE_SLOT_PREVIEW(slot, preview);
}

void SAVEGLOBALVARS(int32_t slot, int32_t first, int32_t last) {
  DocumentContext context(slot, "");
  const std::string path = SAVE_SLOT_FILE(slot, "");
  DocPtr doc;
  Node* script = nullptr;
  if (ISFILE(path)) {
    doc.reset(LOADDOCUMENT(path, 0));
    if (!doc || !DOCUMENTROOT(doc.get())) return;  // unreadable: left untouched (reported by the reader)
    script = GETCHILDBYNAME(DOCUMENTROOT(doc.get()), "script");
  } else {
    DEBUGINFO("Save file missing: " + path);
    DEBUGINFO("generating a globals-only file");
    doc.reset(CREATEDOCUMENT());
    Node* root = CREATENODE(doc.get(), "rsav");
    SETROOTNODE(doc.get(), root);
    script = SETCHILDNODE(root, "script");
    SETCHILDNODE(script, "globals");
  }
  if (script) GAMESTATE_GLOBALS_TO_RELOAD(script, first, last);
  write_save_file(slot, "", doc.get());
}

void NEW_LOADGLOBALVARS(int32_t slot, int32_t first, int32_t last) {
  const std::string path = SAVE_SLOT_FILE(slot, "");
  if (!ISFILE(path)) return;
  DocPtr doc(LOADDOCUMENT(path, kLoadAll));
  if (!doc || !DOCUMENTROOT(doc.get())) return;
  DocumentContext context(slot, "");
  GAMESTATE_GLOBALS_FROM_RELOAD(GETCHILDBYNAME(DOCUMENTROOT(doc.get()), "script"), first, last);
}

void LOADGLOBALVARS(int32_t slot, int32_t first, int32_t last) {
  const int32_t lo = std::max(first, 0);
  const int32_t hi = std::min(last, max_global_id);
  if (lo <= hi) std::fill(&script_play.script_globals[lo], &script_play.script_globals[hi] + 1, 0);
  if (ISFILE(SAVE_SLOT_FILE(slot, "")))
    NEW_LOADGLOBALVARS(slot, first, last);
  else
    OLD_LOADGLOBALVARS(slot, first, last);
}

void RSAV_WARN(const std::string& message) {
  DEBUG("Save slot " + save_game.context_prefix + std::to_string(save_game.context_slot) + ": " + message);
}

void REBUILD_INVENTORY_CAPTIONS() {
  ItemNames names;  // each item's record read once, not once per slot holding it
  for (int32_t slot = 0; slot <= inventoryMax; ++slot) UPDATE_INVENTORY_CAPTION(slot, names);
}
