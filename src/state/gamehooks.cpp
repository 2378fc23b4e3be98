/*
 * Supplies the default up-calls and the default file browser, and puts both back on reset.
 * Defaults other than TRIGGER_SCRIPT_ARG report themselves through missing, which keeps its record
 * of logged lines in state_run.
 */
#include "state/gamehooks.h"

#include "os/debug.h"
#include "state/gamestate.h"
#include "state/staterecords.h"
#include "ui/browse.h"

#include <string>

namespace {

// Logs line the first time it is given in this run.
void missing(const char* line) {
  // insert tells whether the line was new, so repeated calls of the same default log once.
  if (state_run.missing_hooks_logged.insert(line).second) DEBUGINFO(line);
}

// The name is turned into a string and joined with its neighbours at compile time, so missing gets
// one plain literal.
#define TW_MAP(name) "" #name ": map mode's hook was never installed"
#define TW_MISSING(name, what) "" #name ": " what "'s hook was never installed"

}  // namespace

const GameHooks default_game_hooks = {
    // Map mode
    .SETUPMAPSLICES = [](int32_t) { missing(TW_MAP(SETUPMAPSLICES)); },
    .CREATE_HERO_SLICES = [](int32_t) -> Slice* {
      missing(TW_MAP(CREATE_HERO_SLICES));
      return nullptr;
    },
    .VISHERO = [] { missing(TW_MAP(VISHERO)); },
    // Scripts
    .TRIGGER_SCRIPT = [](int32_t, int32_t, bool, const std::string&, const std::string&,
                         int32_t) { missing(TW_MISSING(TRIGGER_SCRIPT, "the script engine")); },
    .TRIGGER_SCRIPT_ARG = [](int32_t, int32_t, const char*) {},  // nothing was queued
    // Saves
    .PICKLOAD = [](bool, bool) -> int32_t {
      missing(TW_MISSING(PICKLOAD, "the slot picker") " (a new game starts)");
      return -1;
    },
    .PICKSAVE = []() -> int32_t {
      missing(TW_MISSING(PICKSAVE, "the slot picker") " (nothing is saved)");
      return -2;
    },
};

// Has to stay below default_game_hooks, because it is initialised as a copy of it.
GameHooks game_hooks = default_game_hooks;

namespace {

std::string browse_files(int32_t kind, const std::string& start, const std::string& mask, const std::string& helpkey,
                         bool needf) {
  // start is const, so BROWSE is given a local copy as its path.
  std::string path = start;
  return BROWSE(kind, path, mask, helpkey, needf);
}

}  // namespace

GameBrowseFn game_browse_seam = &browse_files;

void reset_game_hooks() {
  game_hooks = default_game_hooks;
  game_browse_seam = &browse_files;
}
