/*
 * Loads and saves a game's publishing details as a RELOAD document. The overloads that take a path
 * open or create the document and hand its root to the Node overloads, which move the fields
 * through one table of names and members. Loading fills blank fields with defaults once all
 * children are read. Saving leaves out a pkgname or gamename equal to its computed default, so
 * that name is worked out afresh on the next load.
 */
#include "gamedata/distrib.h"

#include "os/workingdir.h"
#include "gamedata/sanity.h"
#include "gamedata/smalllumps.h"
#include "os/debug.h"
#include "os/paths.h"
#include "util/clock.h"
#include "util/strings.h"

#include <array>
#include <ctime>

using namespace RELOAD;

namespace {

struct Field {
  const char* name;
  std::string DistribState::*member;
};
// The order matters: SAVE_DISTRIB_STATE treats entries 0 and 1 separately and loops from 2, so
// pkgname and gamename must stay first.
constexpr std::array<Field, 9> kFields = {{
    {"pkgname", &DistribState::pkgname},
    {"gamename", &DistribState::gamename},
    {"author", &DistribState::author},
    {"email", &DistribState::email},
    {"website", &DistribState::website},
    {"description", &DistribState::description},
    {"more_description", &DistribState::more_description},
    {"license", &DistribState::license},
    {"copyright_year", &DistribState::copyright_year},
}};

std::string distrib_path() { return workingdir + SLASH + "distrib.reld"; }

std::string default_pkgname() { return TRIMEXTENSION(TRIMPATH(source_game)); }
std::string default_gamename() { return SPECIAL_CHAR_SANITIZE(LOAD_GAMENAME("")); }

// tm_year counts from 1900, so 124 gives "2024".
std::string current_year() { return std::to_string(LOCAL_TIME().tm_year + 1900); }

}  // namespace

void LOAD_DISTRIB_STATE(DistribState& distinfo) { LOAD_DISTRIB_STATE(distinfo, distrib_path()); }

void LOAD_DISTRIB_STATE(DistribState& distinfo, const std::string& file) {
  Doc* doc = nullptr;
  if (ISFILE(file)) doc = LOADDOCUMENT(file, 0);
  // A file that is absent or fails to load continues as an empty document, so the Node overload
  // still runs and sets the defaults. Nothing is written back here.
  if (!doc) {
    DEBUGINFO("distrib doc not found, create it");
    doc = CREATEDOCUMENT();
    if (!doc) return;
  }
  if (!DOCUMENTROOT(doc)) SETROOTNODE(doc, CREATENODE(doc, "distrib"));
  LOAD_DISTRIB_STATE(distinfo, DOCUMENTROOT(doc));
  FREEDOCUMENT(doc);
}

void LOAD_DISTRIB_STATE(DistribState& distinfo, Node* node) {
  if (NODENAME(node) != "distrib") DEBUG("root node is not distrib");
  LOADNODE(node, true);
  // Marks the fields that had a node. The others are cleared below, so a reused distinfo keeps no
  // values from an earlier load.
  std::array<bool, kFields.size()> seen{};
  for (Node* child = FIRSTCHILD(node); child; child = NEXTSIBLING(child)) {
    const std::string name = NODENAME(child);
    bool known = false;
    for (size_t k = 0; k < kFields.size(); ++k) {
      if (name != kFields[k].name) continue;
      // If a name occurs twice, the later child wins.
      distinfo.*kFields[k].member = GETSTRING(child);
      seen[k] = known = true;
    }
    if (!known) DEBUG("in load_distrib_state: unexpected node node:/" + name);
  }
  for (size_t k = 0; k < kFields.size(); ++k)
    if (!seen[k]) (distinfo.*kFields[k].member).clear();
  // pkgname must be settled before gamename, which falls back to it when the title is empty too.
  if (distinfo.pkgname.empty()) distinfo.pkgname = default_pkgname();
  if (distinfo.gamename.empty()) distinfo.gamename = default_gamename();
  if (distinfo.gamename.empty()) distinfo.gamename = distinfo.pkgname;
  if (distinfo.copyright_year.empty()) distinfo.copyright_year = current_year();
  if (distinfo.license.empty()) distinfo.license = "COPYRIGHT";
}

void SAVE_DISTRIB_STATE(const DistribState& distinfo) { SAVE_DISTRIB_STATE(distinfo, distrib_path()); }

void SAVE_DISTRIB_STATE(const DistribState& distinfo, const std::string& file) {
  Doc* doc = CREATEDOCUMENT();
  if (!doc) return;
  SETROOTNODE(doc, CREATENODE(doc, "distrib"));
  SAVE_DISTRIB_STATE(distinfo, DOCUMENTROOT(doc));
  SERIALIZEBIN(file, doc);
  FREEDOCUMENT(doc);
}

void SAVE_DISTRIB_STATE(const DistribState& distinfo, Node* node) {
  if (distinfo.pkgname != default_pkgname()) SETCHILDNODE(node, "pkgname", distinfo.pkgname);
  if (distinfo.gamename != default_gamename()) SETCHILDNODE(node, "gamename", distinfo.gamename);
  for (size_t k = 2; k < kFields.size(); ++k)
    SETCHILDNODE(node, kFields[k].name, distinfo.*kFields[k].member);
}
