// Palette commands: fades, loading, editing, greying and showing the game
// palette (gamemasterpal, which scripts edit; the screen shows it only after
// updatepalette or a fade), single colours on the six-bit scale and as colour
// words, the nearest palette colour, the UI colours and the box styles.
#include "commands/commands.h"

#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "gfx/quantize.h"
#include "script/fadequeue.h"
#include "script/fibres.h"
#include "script/profiler.h"
#include "script/scriptcommands.h"
#include "script/scriptmisc.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/gamestate.h"
#include "util/util.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int32_t kFadeMs = 500;
constexpr uint32_t kAlphaMask = 0xFF000000u;

// The old 0..63 channel scale: v is stored as 4v + 3 (0 as 0) and read back
// rounded (halves to even), so 254 and 255 read 64.
constexpr int32_t six_bit_to_byte(int32_t v) { return v == 0 ? 0 : 4 * v + 3; }
int32_t byte_to_six_bit(uint8_t c) { return static_cast<int32_t>(std::nearbyint(c / 4.0)); }

bool valid_index(int32_t index) { return index >= 0 && index <= 255; }

// Channel 0 red, 1 green, 2 blue of a palette entry; null for others.
uint8_t* channel(RGBcolor& c, int32_t component) {
  switch (component) {
    case 0: return &c.r;
    case 1: return &c.g;
    case 2: return &c.b;
    default: return nullptr;
  }
}

// The fade runs outside the script's timing.
template <typename Fade>
void untimed(Fade fade) {
  UntimedScope untimed;
  fade();
}

// ---- Fades and whole-palette operations ----

void fadescreenout(int32_t) {
  for (int32_t i = 0; i < 3; ++i) {
    const int64_t v = script_game.retvals[i] == 0 ? 0 : 4 * int64_t{script_game.retvals[i]} + 3;
    script_game.retvals[i] = static_cast<int32_t>(BOUND(v, int64_t{0}, int64_t{255}));
  }
  untimed([] { FADEOUT(script_game.retvals[0], script_game.retvals[1], script_game.retvals[2], kFadeMs); });
  // A fade-in queued by a load, say, gives way to the script's fade.
  if (GAMESTATE.fade_in_queued && GAMESTATE.fade_in_script_arg) GAMESTATE.fade_in_queued = 0;
}

void fadescreenin(int32_t) {
  if (VPAGES_ARE_32BIT() && MASTERPAL_HAS_CHANGED(gamedata_run.gamemasterpal)) {
    // The game loop cross-fades to the next page it shows, then the script goes on.
    QUEUE_FADE_IN(0, 0);
    GAMESTATE.fade_in_by_page = -1;
    SCRIPT_START_WAITING(0, 0);
    return;
  }
  untimed([] { FADEIN(kFadeMs); });
  if (GAMESTATE.fade_in_queued && GAMESTATE.fade_in_delay <= 0) GAMESTATE.fade_in_queued = 0;
}

void load_palette(int32_t palette) {
  GAMESTATE.current_master_palette = palette;
  LOAD_MASTER_AND_UICOL(palette);
}
void resetpalette(int32_t) { load_palette(gamedata_game.gen[genMasterPalette]); }
void loadpalette(int32_t) {
  if (script_game.retvals[0] >= 0 && script_game.retvals[0] <= gamedata_game.gen[genHighestMasterPalette])
    load_palette(script_game.retvals[0]);
}
void updatepalette(int32_t) { SETPAL(gamedata_run.gamemasterpal); }

void tweakpalette(int32_t) {
  const int32_t first = script_game.retvals[3], last = script_game.retvals[4];
  if (!BOUND_ARG(first, 0, 255, "start pal index", nullptr, 4)) return;
  if (!BOUND_ARG(last, 0, 255, "end pal index", nullptr, 4)) return;
  TWEAKPALETTE(script_game.retvals[0], script_game.retvals[1], script_game.retvals[2], first, last);
}

void greyscalepalette(int32_t) { GREYSCALEPAL(); }

// ---- Single colours ----

void readcolor(int32_t) {
  if (!valid_index(script_game.retvals[0])) return;
  if (const uint8_t* c = channel(gamedata_run.gamemasterpal[script_game.retvals[0]], script_game.retvals[1]))
    script_game.script_return_value = byte_to_six_bit(*c);
}

void writecolor(int32_t) {
  if (!valid_index(script_game.retvals[0])) return;
  if (uint8_t* c = channel(gamedata_run.gamemasterpal[script_game.retvals[0]], script_game.retvals[1])) {
    *c = static_cast<uint8_t>(six_bit_to_byte(BOUND(script_game.retvals[2], 0, 63)));
  }
}

void getcolor(int32_t) {
  if (valid_index(script_game.retvals[0]))
    script_game.script_return_value = static_cast<int32_t>(gamedata_run.gamemasterpal[script_game.retvals[0]].col);
}

void setcolor(int32_t) {
  if (valid_index(script_game.retvals[0]))
    gamedata_run.gamemasterpal[script_game.retvals[0]].col = static_cast<uint32_t>(script_game.retvals[1]) | kAlphaMask;
}

void rgb(int32_t) {
  const auto r = static_cast<uint32_t>(BOUND(script_game.retvals[0], 0, 255));
  const auto g = static_cast<uint32_t>(BOUND(script_game.retvals[1], 0, 255));
  const auto b = static_cast<uint32_t>(BOUND(script_game.retvals[2], 0, 255));
  script_game.script_return_value = static_cast<int32_t>(kAlphaMask | r << 16 | g << 8 | b);
}

void extractcolor(int32_t) {
  static constexpr int32_t kShift[4] = {16, 8, 0, 24};
  const int32_t component = script_game.retvals[1];
  if (component < 0 || component > 3) return;
  script_game.script_return_value =
      static_cast<int32_t>((static_cast<uint32_t>(script_game.retvals[0]) >> kShift[component]) & 0xFF);
}

// A negative first index searches the whole palette. The wanted colour is
// clamped to what a palette entry can hold, so a far-off colour still finds
// its nearest entry from the first index on.
void nearestcolor(int32_t) {
  const int32_t first = LARGE(script_game.retvals[3], 0);
  if (first > 255) return;
  const int32_t r = BOUND(script_game.retvals[0], 0, 255), g = BOUND(script_game.retvals[1], 0, 255),
                b = BOUND(script_game.retvals[2], 0, 255);
  script_game.script_return_value = NEARCOLOR(gamedata_run.gamemasterpal, r, g, b, first, -1, -1);
}

// ---- UI colours and box styles ----

void resolvecolor(int32_t) {
  if (!VALID_COLOR(script_game.retvals[0])) return;
  script_game.script_return_value = COLORINDEX(script_game.retvals[0], script_game.retvals[1] != 0);
}

void setuicolor(int32_t) {
  const int32_t role = -1 - script_game.retvals[0];  // never overflows
  if (!BOUND_ARG(role, 0, kUiColors - 1, "UI color constant", nullptr, 5)) return;
  if (!VALID_COLOR(script_game.retvals[1])) return;
  gamedata_run.uilook[role] = COLORINDEX(script_game.retvals[1], false);
}

void boxstylebgcolor(int32_t) {
  if (VALID_BOX_STYLE(script_game.retvals[0]))
    script_game.script_return_value = gamedata_run.boxlook[script_game.retvals[0]].bgcol;
}
void boxstyleedgecolor(int32_t) {
  if (VALID_BOX_STYLE(script_game.retvals[0]))
    script_game.script_return_value = gamedata_run.boxlook[script_game.retvals[0]].edgecol;
}
void boxstyleborder(int32_t) {
  if (VALID_BOX_STYLE(script_game.retvals[0]))
    script_game.script_return_value = gamedata_run.boxlook[script_game.retvals[0]].border - 1;
}

}  // namespace

void install_palette_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {75, &fadescreenout},
      {76, &fadescreenin},
      {103, &resetpalette},
      {104, &tweakpalette},
      {105, &readcolor},
      {106, &writecolor},
      {107, &updatepalette},
      {109, &greyscalepalette},
      {263, &getcolor},
      {264, &setcolor},
      {265, &rgb},
      {266, &extractcolor},
      {268, &loadpalette},
      {682, &nearestcolor},
      {716, &resolvecolor},
      {717, &setuicolor},
      {718, &boxstyleedgecolor},
      {719, &boxstylebgcolor},
      {720, &boxstyleborder},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
