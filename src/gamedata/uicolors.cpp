/*
 * Builds, loads and stores the table of UI colours and box styles that belongs to one master
 * palette. Loading tries the palette's node in general.reld first, then its record in
 * uicolors.bin, then the built-in defaults; saving writes to both stores. The binary record holds
 * just the first 18 roles, so the rest are filled from kRoles, either by copying an earlier role
 * or by matching a reference colour on the palette. Filling runs in ascending role order, because
 * a copy reads an entry that must already be final. Guesses for roles 1 to 8 also depend on the
 * program-wide uilook, not only on the arguments.
 */
#include "gamedata/uicolors.h"

#include "formats/recordfile.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/masterpal.h"
#include "gfx/quantize.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "os/workingdir.h"

#include <cstring>
#include <vector>

using namespace RELOAD;

namespace {

constexpr int32_t kGuess = -1;

// What is known about one role: its caption, the colour a guess aims for, and where a missing
// value comes from. The role's number is its position in kRoles.
struct Role {
  const char* caption;
  uint32_t reference;  // 0xRRGGBB
  int32_t copy_of;     // the role a missing one copies; kGuess: guessed
};

// Each copy_of names a lower role, which lets one ascending pass resolve chains: role 26 copies
// 18, which copies 5. A new or moved entry must keep this, and the numbers in the last column must
// follow any shift in position.
constexpr std::array<Role, kUiColors> kRoles = {{
    {"Background", 0x000000, kGuess},
    {"Menu item", 0xA19CB0, kGuess},
    {"Disabled menu item", 0x4F595A, kGuess},
    {"Selected", 0xFFFC62, kGuess},
    {"Selected (Flash)", 0xFFFFFF, kGuess},
    {"Selected disabled", 0x8E6B00, kGuess},
    {"Selected disabled (Flash)", 0xA19CB0, kGuess},
    {"Highlight A", 0x003B95, kGuess},
    {"Highlight B", 0x228B22, kGuess},
    {"Time bar", 0x001D48, kGuess},
    {"Time bar full", 0x153289, kGuess},
    {"Health bar", 0x154C15, kGuess},
    {"Health bar overfull", 0x228B22, kGuess},
    {"Text", 0xFFFFFF, kGuess},
    {"Text outline", 0x000000, kGuess},
    {"Spell description", 0x6BEB61, kGuess},
    {"Money", 0xFFFC62, kGuess},
    {"Vehicle shadow", 0x000000, kGuess},
    {"Special menu item", 0x8E6B00, 5},
    {"Selected special item", 0xFFFFFF, 3},
    {"Selected special item (Flash)", 0xFFFC62, 4},
    {"Items: swapping usable", 0xFFFFFF, 13},
    {"Items: swapping unusable", 0xA19CB0, 1},
    {"Items: swapping undroppable", 0xFFFC62, 16},
    {"Items: usable item", 0xA19CB0, 1},
    {"Items: unusable item", 0x4F595A, 2},
    {"Items: undroppable item", 0x8E6B00, 18},
    {"Items: selected item", 0xFFFFFF, 4},
    {"Items: selected item (Flash)", 0xFFFFFF, 4},
    {"Items: selected unusable", 0xA19CB0, 6},
    {"Items: selected unusable (Flash)", 0xA19CB0, 6},
    {"Items: selected undroppable", 0xFFFC62, 19},
    {"Items: selected undroppable (Flash)", 0xFFFC62, 19},
    {"Items: highlight selected", 0x228B22, 8},
    {"Items: highlight selected (Flash)", 0x228B22, 8},
    {"Items: highlight swapping", 0x003B95, 7},
    {"Items: highlight swapping (Flash)", 0x228B22, 8},
    {"Mouse hover over menu item", 0x8C8C8C, kGuess},
    {"Battle damage", 0xFFFFFF, 13},
    {"Battle healing", 0xFFFFFF, 13},
    {"Battle absorb (drain)", 0xFF5757, kGuess},
    {"Battle poison damage", 0xFFFFFF, 13},
    {"Battle regen healing", 0xFFFFFF, 13},
    {"Fadeout: new game", 0x000000, kGuess},
    {"Fadeout: load game", 0x000000, kGuess},
    {"Fadeout: on death", 0xFF0000, kGuess},
    {"Fadeout: quitting game", 0x000000, kGuess},
    {"Fadeout: door", 0x000000, kGuess},
    {"Fadeout: stay at inn", 0x000050, kGuess},
    {"Fadeout: enter battle", 0xF0F0F0, kGuess},
    {"Fadeout: won battle", 0x000000, kGuess},
    {"Fadeout: exit/flee battle", 0x000000, kGuess},
    {"MP bar", 0x00E0E0, kGuess},
    {"MP bar overfull", 0x80FFFF, kGuess},
}};

// Palette indices by role, not RGB values, so they give the intended colours only on the palette
// they were picked for.
constexpr std::array<int32_t, kOldUiColors> kBuiltInRoles = {0,   144, 80, 110, 240, 102, 144, 244, 215,
                                                             242, 67,  212, 215, 240, 0,   220, 110, 0};
constexpr std::array<int32_t, kOldUiColors> kOldRoles = {0,  7,  8,  14, 15, 6,   7,  1,  2,
                                                         18, 21, 35, 37, 15, 240, 10, 14, 240};

struct BoxReference {
  uint32_t bg;  // 0xRRGGBB
  uint32_t edge;
};
constexpr std::array<BoxReference, kBoxStyles> kBoxReferences = {{
    {0x001D48, 0x8084D0}, {0x123D12, 0x98FA90}, {0x500000, 0xFF7F7F}, {0x4F7A54, 0xD3F88E},
    {0x5E4600, 0xF1EA89}, {0x471747, 0xDF90FF}, {0x76352C, 0xD3A560}, {0x2D2200, 0xD7A100},
    {0x4D3836, 0xF6D2B6}, {0x2179D3, 0x0E2059}, {0x3CB23A, 0x0E300E}, {0xBF0000, 0x340000},
    {0xFFDD30, 0xCD8316}, {0x8236AC, 0x5F1F5F}, {0x2F342E, 0xBAABC1},
}};

// bgcol, edgecol of each style.
constexpr std::array<int32_t, 2 * kBoxStyles> kBuiltInBoxes = {242, 40,  211, 221, 83,  90,  182, 173, 100, 159,
                                                               115, 60,  132, 156, 98,  105, 195, 204, 70,  66,
                                                               217, 210, 87,  82,  108, 232, 54,  116, 48,  160};
// Each style takes its pair from its own block of 16 indices: style 0 gets 18 and 28, style 14
// gets 242 and 252.
constexpr std::array<int32_t, 2 * kBoxStyles> kOldBoxes = [] {
  std::array<int32_t, 2 * kBoxStyles> a{};
  for (int32_t s = 0; s < kBoxStyles; ++s) {
    a[2 * s] = 18 + 16 * s;
    a[2 * s + 1] = 28 + 16 * s;
  }
  return a;
}();

// Splits the packed colour into channels: 0xFFFC62 becomes 255, 252, 98. The defaults start at
// index 0 and avoid nothing.
int32_t nearest(const RGBcolor* pal, uint32_t rgb, int32_t first = 0, int32_t avoid = -1) {
  return NEARCOLOR(pal, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, first, -1, avoid);
}

// The guess of one role, as GUESSDEFAULTUICOLORS makes it at this moment.
int32_t guess_role(const RGBcolor* pal, int32_t role) {
  // Starting at 1 keeps index 0 out of reach for role 17.
  const int32_t first = role == 17 ? 1 : 0;
  // Drawing uses an index's low byte; so does the avoided index, which stored
  // data may hold out of range.
  const int32_t avoid = role >= 1 && role <= 8 ? gamedata_run.uilook[uiBackground] & 0xFF : -1;
  return nearest(pal, kRoles[role].reference, first, avoid);
}

std::string uicolors_bin_path() { return workingdir + SLASH + "uicolors.bin"; }

// The highest palette number is itself valid, so a value of 0 means one palette.
bool palette_exists(int32_t palnum) { return palnum >= 0 && palnum <= gamedata_game.gen[genHighestMasterPalette]; }

// A stored role colour must be a master-palette index: one that isn't is
// logged, and the role is filled as a missing one.
bool stored_colour_ok(int32_t role, int64_t colour) {
  if (colour >= 0 && colour <= 255) return true;
  DEBUG("uilook " + std::to_string(role) + " colour " + std::to_string(colour) + " is not a palette index");
  return false;
}

void load_uicolors_record(UiColorTable& colors, BoxStyleTable& boxes, int32_t palnum, const RGBcolor* pal) {
  // Words past the record or the file read as 0.
  std::vector<int32_t> record;
  load_binsized_record(record, uicolors_bin_path(), binUICOLORS, palnum);
  // Only ever lengthens the record, so the fixed positions below exist. A role beyond a short
  // record therefore reads as 0, which passes the colour check and is kept as index 0 instead of
  // being guessed.
  record.resize(std::max<size_t>(record.size(), kUiColorsRecordWords), 0);
  for (int32_t r = 0; r < kOldUiColors; ++r)
    colors[r] = stored_colour_ok(r, record[r]) ? record[r] : FILLMISSINGUICOLOR(r, colors, pal);
  for (int32_t s = 0; s < kBoxStyles; ++s) {
    // Colours come in pairs after the 18 roles, and the borders follow all the pairs. Style 2 has
    // its bgcol in word 22, its edgecol in word 23 and its border in word 50.
    boxes[s].bgcol = record[kOldUiColors + 2 * s];
    boxes[s].edgecol = record[kOldUiColors + 2 * s + 1];
    boxes[s].border = record[kOldUiColors + 2 * kBoxStyles + s];
  }
  // Must follow the loop over the old roles, since many of these copy one of them.
  for (int32_t r = kOldUiColors; r < kUiColors; ++r) colors[r] = FILLMISSINGUICOLOR(r, colors, pal);
}

void save_uicolors_record(const UiColorTable& colors, const BoxStyleTable& boxes, int32_t palnum) {
  std::array<uint8_t, 2 * kUiColorsRecordWords> bytes{};
  auto put = [&](int32_t word, int32_t value) {
    // Words are written low byte first, whatever the machine's own order: 300 is stored as 44, 1.
    // Bits above the low 16 are dropped.
    bytes[2 * word] = static_cast<uint8_t>(value & 0xFF);
    bytes[2 * word + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  };
  for (int32_t r = 0; r < kOldUiColors; ++r) put(r, colors[r]);
  for (int32_t s = 0; s < kBoxStyles; ++s) {
    put(kOldUiColors + 2 * s, boxes[s].bgcol);
    put(kOldUiColors + 2 * s + 1, boxes[s].edgecol);
    put(kOldUiColors + 2 * kBoxStyles + s, boxes[s].border);
  }
  // A game whose records are shorter than ours keeps only what fits, so the
  // next palette's record is never overwritten.
  const int32_t record_bytes = GETBINSIZE(binUICOLORS);
  // Clearing the lowest bit rounds an odd size down, so no word is cut in half: 51 bytes leave
  // room for 25 words. When records are longer than 126 bytes, the extra bytes are not written.
  const int32_t n = std::min<int32_t>(2 * kUiColorsRecordWords, record_bytes & ~1);
  if (n <= 0) {
    DEBUG("SAVEUICOLORS: uicolors.bin records have no room (record size " + std::to_string(record_bytes) + ")");
    return;
  }
  int32_t fnum;
  if (OPENFILE(uicolors_bin_path(), FOR_BINARY, fnum) != 0) return;
  // File positions count from 1: with records of 126 bytes, palette 2 starts at 253. The 64-bit
  // product keeps a large palette number from overflowing.
  FILE_PUT(fnum, int64_t{palnum} * record_bytes + 1, bytes.data(), n);
  lazyclose(fnum);
}

// Names of damaged documents may be missing.
bool named(Node* node, const char* name) {
  const char* n = node_name(node);
  return n && std::strcmp(n, name) == 0;
}
std::string name_of(Node* node) {
  const char* n = node_name(node);
  return n ? n : "";
}

// A missing child reads as 0.
int32_t child_int(Node* node, const char* name) { return static_cast<int32_t>(GETCHILDNODEINT(node, name, 0)); }

}  // namespace

// ---- Defaults and guesses -------------------------------------------------------------

void GUESSDEFAULTUICOLORS(const RGBcolor* pal, UiColorTable& colors) {
  // Ascending order matters when colors is uilook itself: role 0 has to be stored before roles
  // 1..8 read it as the index to avoid.
  for (int32_t r = 0; r < kUiColors; ++r) colors[r] = guess_role(pal, r);
}

void GUESSDEFAULTBOXSTYLES(const RGBcolor* pal, BoxStyleTable& boxes, bool keep_borders) {
  for (int32_t s = 0; s < kBoxStyles; ++s) {
    // The two colours are matched separately, so on a poor palette both can land on the same
    // index.
    boxes[s].bgcol = nearest(pal, kBoxReferences[s].bg);
    boxes[s].edgecol = nearest(pal, kBoxReferences[s].edge);
    if (!keep_borders) boxes[s].border = 0;
  }
}

void INTERNALDEFAULTUICOLORS(const RGBcolor* pal, UiColorTable& colors,
                             const std::array<int32_t, kOldUiColors>& role_defaults, BoxStyleTable& boxes,
                             const std::array<int32_t, 2 * kBoxStyles>& box_defaults) {
  // Runs first so that the given defaults replace the guesses for roles 0..17. Roles 18..53 keep
  // guesses from their own reference colours, which can differ from what FILLMISSINGUICOLOR would
  // copy: role 18 is matched to 0x8E6B00 here, not taken from role 5.
  GUESSDEFAULTUICOLORS(pal, colors);
  // The guessed styles are all overwritten below; only the borders' reset counts.
  for (int32_t r = 0; r < kOldUiColors; ++r) colors[r] = role_defaults[r];
  // Even positions hold bgcol and odd ones edgecol. The initialisers name edgecol first because
  // designated initialisers must follow the order in which the members are declared.
  for (int32_t s = 0; s < kBoxStyles; ++s)
    boxes[s] = BoxLookEntry{.edgecol = box_defaults[2 * s + 1], .bgcol = box_defaults[2 * s], .border = 0};
}

void DEFAULTUICOLORS(const RGBcolor* pal, UiColorTable& colors, BoxStyleTable& boxes) {
  INTERNALDEFAULTUICOLORS(pal, colors, kBuiltInRoles, boxes, kBuiltInBoxes);
}

void OLDDEFAULTUICOLORS(const RGBcolor* pal, UiColorTable& colors, BoxStyleTable& boxes) {
  INTERNALDEFAULTUICOLORS(pal, colors, kOldRoles, boxes, kOldBoxes);
}

int32_t FILLMISSINGUICOLOR(int32_t role, const UiColorTable& colors, const RGBcolor* pal) {
  if (role < 0 || role >= kUiColors) {
    showbug("FILLMISSINGUICOLOR: bad role " + std::to_string(role));
    return 0;
  }
  if (role < kOldUiColors) DEBUG("FillMissingUIColor was called for old ui color " + std::to_string(role));
  // Reads the caller's table as it stands, so the copied role must be filled already. Callers go
  // through the roles in ascending order for this reason.
  if (kRoles[role].copy_of != kGuess) return colors[kRoles[role].copy_of];
  // A whole guess table would give the same entry: a role's guess depends only
  // on pal and the program-wide uilook(0).
  return guess_role(pal, role);
}

// ---- The stores -------------------------------------------------------------------------

void LOADUICOLORSNODE(Node* node, UiColorTable& colors, BoxStyleTable& boxes, const RGBcolor* pal) {
  // Tracks which roles got a usable colour. If a role appears twice, the later valid entry wins,
  // and an invalid one does not undo an earlier valid one.
  std::array<bool, kUiColors> seen{};
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    if (named(ch, "uilook")) {
      const int64_t i = GETINTEGER(ch);
      if (i >= 0 && i < kUiColors) {
        // An entry without a "col" child reads as colour 0, which is valid, so the role counts as
        // seen.
        const int64_t col = GETCHILDNODEINT(ch, "col", 0);
        if (stored_colour_ok(static_cast<int32_t>(i), col)) {
          colors[i] = static_cast<int32_t>(col);
          seen[i] = true;
        }
      } else {
        DEBUG("uilook out of range (" + std::to_string(i) + ")");
      }
    } else if (named(ch, "boxlook")) {
      const int64_t i = GETINTEGER(ch);
      if (i >= 0 && i < kBoxStyles) {
        boxes[i].bgcol = child_int(ch, "bgcol");
        boxes[i].edgecol = child_int(ch, "edgecol");
        boxes[i].border = child_int(ch, "border");
      } else {
        DEBUG("boxlook out of range (" + std::to_string(i) + ")");
      }
    } else {
      DEBUG("in LoadUIColorsNode: unexpected node node:/" + name_of(ch));
    }
  }
  // Waits until all children are read, because they may come in any order: filling role 19 during
  // the scan could copy role 3 before its own entry was reached.
  for (int32_t r = 0; r < kUiColors; ++r)
    if (!seen[r]) colors[r] = FILLMISSINGUICOLOR(r, colors, pal);
}

void LOADUICOLORS(UiColorTable& colors, BoxStyleTable& boxes, int32_t palnum, const RGBcolor* pal) {
  Node* root = GET_GENERAL_RELD();
  if (Node* uic = root ? GETCHILDBYNAME(root, "uicolors") : nullptr) {
    for (Node* ch = FIRSTCHILD(uic); ch; ch = NEXTSIBLING(ch)) {
      if (named(ch, "forpalette")) {
        // The first matching node wins. This happens before the check that the palette exists, so
        // a node for a palette beyond the highest number is still used.
        if (GETINTEGER(ch) == palnum) {
          LOADUICOLORSNODE(ch, colors, boxes, pal);
          return;
        }
      } else {
        DEBUG("in LoadUIColors: unexpected node uic:/" + name_of(ch));
      }
    }
  }
  // Without the file check, an absent file would read as a record of zeros and turn the first 18
  // roles into index 0 instead of giving the defaults.
  if (!palette_exists(palnum) || !ISFILE(uicolors_bin_path())) {
    DEFAULTUICOLORS(pal, colors, boxes);
    return;
  }
  load_uicolors_record(colors, boxes, palnum, pal);
}

void SAVEUICOLORSNODE(Node* node, const UiColorTable& colors, const BoxStyleTable& boxes) {
  // Clearing first keeps repeated saves from piling up duplicate entries. It also removes children
  // of other kinds.
  FREECHILDREN(node);
  for (int32_t r = 0; r < kUiColors; ++r)
    APPENDCHILDNODE(APPENDCHILDNODE(node, "uilook", int64_t{r}), "col", int64_t{colors[r]});
  for (int32_t s = 0; s < kBoxStyles; ++s) {
    Node* box = APPENDCHILDNODE(node, "boxlook", int64_t{s});
    APPENDCHILDNODE(box, "bgcol", int64_t{boxes[s].bgcol});
    APPENDCHILDNODE(box, "edgecol", int64_t{boxes[s].edgecol});
    APPENDCHILDNODE(box, "border", int64_t{boxes[s].border});
  }
}

void SAVEUICOLORS(const UiColorTable& colors, const BoxStyleTable& boxes, int32_t palnum) {
  if (!palette_exists(palnum)) {
    debugc(errShowBug, "SAVEUICOLORS: attempt to save UIcols for nonexistent palette " + std::to_string(palnum));
    return;
  }
  Node* root = GET_GENERAL_RELD();
  // Without the document nothing is stored, not even the binary record.
  if (!root) return;
  Node* uic = GETORCREATECHILD(root, "uicolors");
  bool found = false;
  for (Node* ch = FIRSTCHILD(uic); ch; ch = NEXTSIBLING(ch)) {
    if (named(ch, "forpalette")) {
      if (GETINTEGER(ch) == palnum) {
        // No early exit: each matching node gets the same tables, so it makes no difference which
        // one a later load finds first.
        SAVEUICOLORSNODE(ch, colors, boxes);
        found = true;
      }
    } else {
      DEBUG("in SaveUIColors: unexpected node uic:/" + name_of(ch));
    }
  }
  if (!found) SAVEUICOLORSNODE(APPENDCHILDNODE(uic, "forpalette", int64_t{palnum}), colors, boxes);
  general_reld_changed();
  WRITE_GENERAL_RELD();
  // The binary record receives only roles 0..17 and the styles. If its file can't be opened, the
  // roles and styles are still in the general.reld document.
  save_uicolors_record(colors, boxes, palnum);
}

// ---- Captions and the hover tint ----------------------------------------------------------

std::string UICOLORCAPTION(int32_t role) {
  if (role >= 0 && role < kUiColors) return kRoles[role].caption;
  return std::to_string(role) + "(!?)";
}

int32_t MOUSE_HOVER_TINTED_COLOR(int32_t c) {
  // For the menu item colour the shift below would give exactly the hover colour, so its index is
  // returned without a search.
  if (c == -1 || c == gamedata_run.uilook[uiMenuItem]) return gamedata_run.uilook[uiMouseHover];
  // Only the low byte is used as an index, which keeps the reads within the 256 palette entries.
  const RGBcolor col = gamedata_run.gamemasterpal[c & 0xFF];
  const RGBcolor menu = gamedata_run.gamemasterpal[gamedata_run.uilook[uiMenuItem] & 0xFF];
  const RGBcolor hover = gamedata_run.gamemasterpal[gamedata_run.uilook[uiMouseHover] & 0xFF];
  // With white as c, 0xA19CB0 as the menu item and 0x8C8C8C as hover, the target is 234, 239, 219.
  // The sums are not clamped: black as c gives -21 for red.
  const int32_t r = col.r + hover.r - menu.r;
  const int32_t g = col.g + hover.g - menu.g;
  const int32_t b = col.b + hover.b - menu.b;
  // Passing c as the index to avoid keeps the hovered item from matching its own normal colour
  // when the shift is small.
  const int32_t result = NEARCOLOR(gamedata_run.gamemasterpal, r, g, b, 0, -1, c & 0xFF);
  // A match on the background would hide the item, so the plain hover colour takes its place.
  return result == gamedata_run.uilook[uiBackground] ? gamedata_run.uilook[uiMouseHover] : result;
}
