/*
 * Looks for data in a loaded game that this engine can't handle. Sizes, fix bits and an element
 * count beyond its limits lead to FUTURE_RPG_WARNING, which limits itself through fields of
 * gamedata_run, while script problems go to the pop-up hook. A warning lets the game go on; an odd
 * record size or a game without maps ends in a fatal error. CHECK_MAP_COUNT recounts the maps from
 * their lumps and corrects gen, and COMMON_SETOPTION only sets run flags.
 */
#include "gamedata/sanity.h"

#include "formats/lumpfile.h"
#include "gamedata/gamedatarecords.h"
#include "os/workingdir.h"
#include "gamedata/binsize.h"
#include "gamedata/fades.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "gamedata/scripttables.h"
#include "gamedata/texthelpers.h"
#include "gamedata/upgrademessages.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "input/input.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/paths.h"

#include <array>
#include <filesystem>

namespace {

// Where players get a newer engine.
constexpr const char* kProjectAddress = "https://tarnwick.example.org/";

constexpr int32_t kPosCentred = 40400000;  // relative position code: centred on the page

// Page 0 cleared to the background colour, the text boxed in the menu-item
// colour in the middle, faded in; then a key.
void future_warning_screen(const std::string& text) {
  CLEARPAGE(0);
  BASIC_TEXTBOX(text, drawing_hooks.uilook(1), 0, kPosCentred);
  SETVISPAGE(0, false);
  FADEIN(500);
  WAITFORANYKEY(false, 4);
}
void log_warning(const std::string& text) { DEBUG(text); }

int64_t file_length(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

std::string s(int64_t n) { return std::to_string(n); }

}  // namespace

const SanityHooks default_sanity_hooks = {.show_future_warning = future_warning_screen,
                                          .POP_WARNING = log_warning};
SanityHooks sanity_hooks = default_sanity_hooks;

void reset_sanity_hooks() { sanity_hooks = default_sanity_hooks; }

void FUTURE_RPG_WARNING() {
  // Both tests are needed: warned_game alone could match before any warning was given. The game is
  // recorded before the screen is shown, so a call made meanwhile returns at once.
  if (gamedata_run.warned_once && source_game == gamedata_run.warned_game) return;
  gamedata_run.warned_game = source_game;
  gamedata_run.warned_once = true;
  DEBUG("Unsupported RPG file!");
  std::string text = HILITE("Unsupported RPG File", drawing_hooks.uilook(13)) +
                     "\n\n"
                     "This game has features that are not supported in this version of the TARNWICK. "
                     "Download the latest version at " +
                     std::string(kProjectAddress) + "\n" +
                     "Press any key to continue, but be aware that some things might not work right...";
  sanity_hooks.show_future_warning(text);
}

void RPG_SANITY_CHECKS() {
  // Record sizes
  const int64_t binsize_length = file_length(workingdir + SLASH + "binsize.bin");
  // An entry takes two bytes, so a longer lump lists sizes this engine has no entry for; the size
  // comparison below is then skipped.
  if (binsize_length > kBinsizeEntries * 2) {
    DEBUG("binsize.bin length " + s(binsize_length));
    FUTURE_RPG_WARNING();
  } else if (binsize_length == 0 && gamedata_game.gen[genVersion] >= 6) {
    showerror("This game is corrupt: binsize.bin lump is missing. Contact the TARNWICK developers for help",
              false, false);
  } else {
    for (int32_t e = 0; e < kBinsizeEntries; ++e) {
      // Records are made of 16-bit words, so an odd size in this engine's own table is a
      // programming error. The return matters where FATALBUG comes back.
      if (CURBINSIZE(e) % 2 != 0) {
        FATALBUG("Oh noes! curbinsize(" + s(e) + ")=" + s(CURBINSIZE(e)));
        return;
      }
      // A larger record in the game means fields this engine doesn't know. Smaller ones pass here,
      // as UPDATERECORDLENGTH deals with them.
      if (GETBINSIZE(e) > CURBINSIZE(e)) {
        DEBUG("getbinsize(" + s(e) + ") = " + s(GETBINSIZE(e)) + ", but curbinsize = " + s(CURBINSIZE(e)));
        FUTURE_RPG_WARNING();
      }
    }
  }

  // Fix bits
  const int64_t fixbits_bits = file_length(workingdir + SLASH + "fixbits.bin") * 8;
  // Four bytes hold bits 0 to 31. Each unknown bit that is set gets its own log line, though the
  // screen appears once.
  for (int64_t n = sizefixbits + 1; n < fixbits_bits; ++n) {
    if (GETFIXBIT(static_cast<int32_t>(n))) {
      DEBUG("Unknown fixbit " + s(n) + " set");
      FUTURE_RPG_WARNING();
    }
  }

  // Elements
  if (gamedata_game.gen[genNumElements] > kMaxElements) {
    FUTURE_RPG_WARNING();
    gamedata_game.gen[genNumElements] = kMaxElements;
  }

  // Compiled scripts
  if (ISFILE(lumpprefix + ".wrp")) {
    std::string destination = tmpdir;
    UNLUMPFILE(lumpprefix + ".wrp", "wr", destination, false, false);
    WrpHeader header;
    LOAD_WRP_HEADER(tmpdir + "wr", header);
    // An old-form header leaves both format numbers and max_function at 0, so it passes these
    // limits. The pop-ups here aren't held to one per game.
    if (!header.valid) {
      sanity_hooks.POP_WARNING("The scripts in this game appear to be corrupt.");
    } else if (header.wrp_format > kSupportedWrpFormat || header.wrz_format > kSupportedWrzFormat ||
               header.max_function > kMaxScriptFunction) {
      DEBUG("Future WR format: wrenc ver='" + header.wrenc_version + "' defs ver='" + header.defs_version +
            "' wrp ver=" + s(header.wrp_format) + " (supported=" + s(kSupportedWrpFormat) +
            ") wrz ver=" + s(header.wrz_format) + " (supported=" + s(kSupportedWrzFormat) +
            ") max func=" + s(header.max_function) + " (supported=" + s(kMaxScriptFunction) + ")");
      sanity_hooks.POP_WARNING(
          "This game has scripts that are not supported in this version of the TARNWICK. "
          "Download the latest version at " +
          std::string(kProjectAddress));
    }
  }
}

void CHECK_MAP_COUNT() {
  struct MapLump {
    const char* letter;
    const char* caption;
  };
  static constexpr std::array<MapLump, 6> kLumps = {{
      {"t", "tilemap"},
      {"p", "passmap"},
      {"e", "foemap"},
      {"l", "NPC instances"},
      {"n", "NPC definitions"},
      {"d", "door links"},
  }};
  const int32_t old_value = gamedata_game.gen[genHighestMap];
  // One lump is enough for a map to count, and the first number with none ends the search: with
  // maps 0 to 4 and 6 present the last map becomes 4, and 6 is not counted.
  int32_t map = 0;
  // Maps are numbered with 16-bit values in gen.
  for (; map <= 32767; ++map) {
    std::array<bool, kLumps.size()> present{};
    int32_t count = 0;
    for (size_t k = 0; k < kLumps.size(); ++k)
      if ((present[k] = ISFILE(MAPLUMPNAME(map, kLumps[k].letter)))) ++count;
    if (count == 0) break;
    if (count < static_cast<int32_t>(kLumps.size()))
      for (size_t k = 0; k < kLumps.size(); ++k)
        if (!present[k])
          showerror(("map " + s(map) + " " + kLumps[k].caption + " is missing!").c_str(), false, false);
  }
  // Here map is the number of maps, so a game with none gives -1. The message shows counts: an old
  // value of 7 and a new one of 4 read "from 8 to 5".
  gamedata_game.gen[genHighestMap] = map - 1;
  if (gamedata_game.gen[genHighestMap] < 0) {
    FATALERROR("Game has no maps!");
    return;
  }
  if (gamedata_game.gen[genHighestMap] != old_value)
    UPGRADE_MESSAGE("Fixed number of maps from " + s(old_value + 1) + " to " + s(gamedata_game.gen[genHighestMap] + 1));
}

int32_t COMMON_SETOPTION(const std::string& option, const std::string&) {
  if (option == "time-upgrade") {
    gamedata_run.time_upgrade = true;
    return 1;
  }
  if (option == "full-upgrade") {
    gamedata_run.full_upgrade = true;
    return 1;
  }
  return 0;
}
