/*
 * Carries old game data forward to newer layouts. upgrade_historic_formats settles the element
 * count, then tries steps 0 to 5 in order; a step runs only when genVersion equals its number and
 * leaves it one higher, which lets the next one run. The steps rewrite lumps and words of
 * gamedata_game.gen, the state they share. A false result means a needed BSAVE file was unusable,
 * and it ends the sequence. UPGRADE_1997, upgrade_password_storage and wipe_upper_general_words
 * stand outside that sequence.
 */
#include "gamedata/historicformats.h"

#include "formats/recordfile.h"
#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/mapbytes.h"
#include "gamedata/maplumps.h"
#include "gamedata/passwords.h"
#include "gamedata/textbox.h"
#include "gamedata/tileanims.h"
#include "gamedata/tilemaps.h"
#include "gamedata/upgrademessages.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/fontdata.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "sprites/tilemapdraw.h"
#include "util/strings.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

namespace {

std::string s(int64_t n) { return std::to_string(n); }

constexpr int32_t kFixElementCount = 20;
constexpr int32_t kFixWipeUpperGen = 24;
constexpr int32_t kFirstUpperWord = 199;

// ---- Old NPC placement lumps: 7 header bytes, six blocks of 300 words --------------
constexpr size_t kNpcHeader = 7;
constexpr int32_t kNpcSlots = 300;
constexpr int32_t kNpcBlocks = 6;
constexpr int32_t kNpcDirBlock = 3;

// Every instance of the lump faces down; a lump shorter than six blocks is
// completed with zeros, as its reader sees it. A missing lump is logged and
// left missing.
void face_npcs_down(const std::string& path) {
  std::string bytes;
  if (!read_lump_bytes(path, bytes)) {
    DEBUG("UPGRADE_1997: no NPC placements in " + path);
    return;
  }
  // Growing the buffer first keeps the writes below in range: six blocks need 7 + 6 * 300 * 2 =
  // 3607 bytes. Because of the max, a longer lump keeps its tail.
  bytes.resize(std::max(bytes.size(), kNpcHeader + size_t{kNpcBlocks} * kNpcSlots * 2), '\0');
  for (int32_t i = 0; i < kNpcSlots; ++i) {
    // The direction block starts at 7 + 3 * 300 * 2 = 1807, so instance 0 is at byte 1807 and
    // instance 299 at 2405. The two bytes make one little-endian word of value 2.
    const size_t at = kNpcHeader + (size_t{kNpcDirBlock} * kNpcSlots + i) * 2;
    bytes[at] = 2;
    bytes[at + 1] = 0;
  }
  save_lump_bytes(path, bytes);
}

// The words of a ".map" record, and a buffer that holds the largest one.
int32_t map_record_words() { return GETBINSIZE(binMAP) / 2; }
std::vector<int32_t> map_record_buffer() {
  return std::vector<int32_t>(static_cast<size_t>(DIMBINSIZE(binMAP) + 1), 0);
}

// A BSAVE file the upgrade can't go on without: a missing or unreadable one
// shows errmsg, one whose first byte isn't 0xFD errmsg + " (bad header)",
// both fatal. True when it may be loaded.
bool bsave_file_usable(const std::string& path, const std::string& errmsg) {
  std::string bytes;
  if (!read_lump_bytes(path, bytes)) {
    FATALERROR(errmsg);
    return false;
  }
  // The cast matters where char is signed: the byte 0xFD would compare as -3 and no file would
  // pass. An empty file counts as a bad header too.
  if (bytes.empty() || static_cast<unsigned char>(bytes[0]) != 0xFD) {
    FATALERROR(errmsg + " (bad header)");
    return false;
  }
  return true;
}

// ---- Format steps ---------------------------------------------------------------------

// Choices, conditions and appearance fields that old text boxes kept other
// data in.
void format_1_text_boxes() {
  UPGRADE_MESSAGE("Ancient Pre-1999 format (1)");
  gamedata_game.gen[genVersion] = 1;
  UPGRADE_MESSAGE("Flushing New Text Data...");
  TextBoxDefinition box;
  for (int32_t b = 0; b <= gamedata_game.gen[genHighestTextbox]; ++b) {
    LOADTEXTBOX(box, b);
    box.choice_caption = {"", ""};
    box.choice_set_tag = {0, 0};
    // Words 192-199
    for (int32_t TextBoxDefinition::*field :
         {&TextBoxDefinition::menu_cond, &TextBoxDefinition::box_y, &TextBoxDefinition::box_shrink,
          &TextBoxDefinition::text_colour, &TextBoxDefinition::box_style, &TextBoxDefinition::backdrop_id,
          &TextBoxDefinition::song, &TextBoxDefinition::menu_id,
          // Words 207-210
          &TextBoxDefinition::savegame_cond, &TextBoxDefinition::erase_slot, &TextBoxDefinition::save_slot,
          &TextBoxDefinition::load_slot,
          // Bytes 331-342
          &TextBoxDefinition::gold_cond, &TextBoxDefinition::gold_change, &TextBoxDefinition::door_cond,
          &TextBoxDefinition::door_id, &TextBoxDefinition::item_cond, &TextBoxDefinition::item_change})
      box.*field = 0;
    // Bits 0-3 of word 174
    box.has_choices = box.hide_box = box.solid_box = box.resume_music = false;
    SAVETEXTBOX(box, b);
  }
}

constexpr int32_t kOldDoorWords = 6000;

bool format_2_doors_font_tiles() {
  UPGRADE_MESSAGE("June 18 1999 format (2)");
  gamedata_game.gen[genVersion] = 2;

  UPGRADE_MESSAGE("Updating Door Format...");
  std::vector<int32_t> doors(kOldDoorWords + 1, 0);
  const std::string dor = lumpprefix + ".dor";
  // A missing .dor is allowed and leaves a record of 6000 zero words; only one that is present but
  // unusable ends the step.
  if (ISFILE(dor)) {
    if (!bsave_file_usable(dor, "No doors")) return false;
    XBLOAD(dor, doors, "No doors");
  }
  STORERECORD(std::span<const int32_t>(doors).first(kOldDoorWords), lumpprefix + ".dox", kOldDoorWords, 0);

  UPGRADE_MESSAGE("Enforcing default font");
  std::vector<int32_t> font;
  GETDEFAULTFONT(font);
  XBSAVE(lumpprefix + ".fnt", font, 2 * kFontArrayLength);

  UPGRADE_MESSAGE("rpgfix: Upgrading to customisable tile animations");
  std::array<int32_t, kTileAnimRecordWords> anims{};
  // Both halves, at words 0 and 20, get the same values and the other words stay zero. The highest
  // index written is 20 + 14 = 34, so the record must be longer than that.
  for (int32_t p = 0; p < 2; ++p) {
    int32_t* w = anims.data() + 20 * p;
    w[0] = 112, w[1] = 0, w[2] = 5, w[3] = 3, w[4] = 5, w[5] = 4;
    w[11] = 3, w[12] = 1, w[13] = 3, w[14] = 1;
  }
  for (int32_t t = 0; t <= gamedata_game.gen[genHighestTileset]; ++t) SAVE_TILE_ANIMS(t, anims);

  TileMap tmap;
  for (int32_t m = 0; m <= gamedata_game.gen[genHighestMap]; ++m) {
    UPGRADE_MESSAGE(" map " + s(m));
    const std::string path = MAPLUMPNAME(m, "t");
    LOADTILEMAP(tmap, path);
    // Tile 158 of the old default tileset moved to 206; a layer without one
    // is left as it was.
    bool changed = false;
    for (uint8_t& tile : tmap.data) {
      if (tile != 158) continue;
      tile = 206;
      changed = true;
    }
    if (changed) SAVETILEMAP(tmap, path);
  }
  UNLOADTILEMAP(tmap);
  return true;
}

void format_3_map_garbage_and_pw1() {
  UPGRADE_MESSAGE("July 8 1999 format (3)");
  UPGRADE_MESSAGE("Zero-out un-used data in .MAP records");
  // Has to run before genVersion becomes 3, because the function refuses to work from version 3
  // on.
  ZERO_OUT_PRE_JULY_8_1999_GENERAL_MAP_DATA_GARBAGE();
  gamedata_game.gen[genVersion] = 3;
  std::string password = READ_PW1_PASSWORD();
  WRITEPASSWORD(password);
}

void format_4_attack_bits() {
  UPGRADE_MESSAGE("Sept 15 2000 format (4)");
  gamedata_game.gen[genVersion] = 4;
  UPGRADE_MESSAGE("Clearing New Attack Bitsets...");
  constexpr int32_t kBits = 20;  // first word of the bit set
  std::array<int32_t, 40> buf{};
  for (int32_t a = 0; a <= gamedata_game.gen[genHighestAttack]; ++a) {
    buf.fill(0);
    LOADOLDATTACKDATA(buf, a);
    // Bit 60 is copied to word 18 before the loop below clears bits 60 to 63; in the other order
    // word 18 would end up 0 for every attack.
    buf[18] = READBIT(buf.data(), 40, kBits, 60);
    SETBIT(buf.data(), 40, kBits, 2, 0);
    // Bit 59 falls between the two loops and keeps its value, as do bits 0, 1 and 3 to 20.
    for (int32_t bit = 21; bit <= 58; ++bit) SETBIT(buf.data(), 40, kBits, bit, 0);
    for (int32_t bit = 60; bit <= 63; ++bit) SETBIT(buf.data(), 40, kBits, bit, 0);
    SAVEOLDATTACKDATA(buf, a);
  }
  SETPREFBIT(6, false);
  SETPREFBIT(7, false);
}

constexpr int32_t kOldPalBufferWords = 16385;
constexpr int32_t kPalWords = 8;
constexpr int32_t kPalHeaderMark = 4444;

// The old BSAVE palettes become a record file with a header record; the
// last palette is the last one holding any colour.
bool format_5_palettes() {
  UPGRADE_MESSAGE("March 31 2001 format (5)");
  gamedata_game.gen[genVersion] = 5;
  UPGRADE_MESSAGE("Upgrading 16-color Palette Format...");
  const std::string path = lumpprefix + ".pal";
  const std::string errmsg = "16-color palettes missing from " + source_game;
  if (!bsave_file_usable(path, errmsg)) return false;
  std::vector<int32_t> buffer(kOldPalBufferWords, 0);
  XBLOAD(path, buffer, errmsg);

  // Words of palette i; palettes past the buffer read as zeros.
  auto word = [&](int64_t i, int32_t k) {
    // Word 2 of palette 3 is at 3 * 8 + 2 = 26. The bound lets a genHighestPalette beyond the
    // buffer be scanned without reading outside it.
    const int64_t at = i * kPalWords + k;
    return at < kOldPalBufferWords ? buffer[static_cast<size_t>(at)] : 0;
  };
  // The scan runs downward, so the first palette with a nonzero word is the last one used: with
  // genHighestPalette 9 and colour only in 0 to 4, last becomes 4. If all are blank, last keeps
  // the old genHighestPalette.
  int32_t last = gamedata_game.gen[genHighestPalette];
  for (int32_t i = gamedata_game.gen[genHighestPalette]; i >= 0; --i) {
    bool any = false;
    for (int32_t k = 0; k < kPalWords && !any; ++k) any = word(i, k) != 0;
    if (any) {
      last = i;
      break;
    }
  }
  UPGRADE_MESSAGE("Last used palette is " + s(last));
  gamedata_game.gen[genHighestPalette] = last;

  // Written whole through a temporary file, so the old lump is replaced only
  // when the new one is complete.
  std::string bytes;
  // The header fills one palette-sized record: the mark, last, then six zeros. Palette i therefore
  // lands in record i + 1, and last = 4 gives 6 records of 8 words.
  for (int32_t k = 0; k < kPalWords; ++k) append_word(bytes, k == 0 ? kPalHeaderMark : k == 1 ? last : 0);
  for (int32_t i = 0; i <= last; ++i)
    for (int32_t k = 0; k < kPalWords; ++k) append_word(bytes, word(i, k));
  // This replaces the lump the palettes came from, which works because they were all read into
  // buffer beforehand.
  save_lump_bytes(path, bytes);
  SETPREFBIT(28, true);
  return true;
}

void format_6_formations() {
  UPGRADE_MESSAGE("Formation format (6)");
  const std::string path = lumpprefix + ".for";
  std::array<int32_t, 40> rec{};
  for (int32_t f = 0; f <= gamedata_game.gen[genHighestFormation]; ++f) {
    // The array is reused, so it is cleared to keep one formation's words from showing up in the
    // next.
    rec.fill(0);
    LOADRECORD(rec, path, 40, f, true, true);
    rec[34] = 0;
    rec[35] = 0;
    STORERECORD(rec, path, 40, f);
  }
  gamedata_game.gen[genVersion] = 6;
}

}  // namespace

// Gives each map a .map record whose word 0 comes from gen[1 + m] and whose other words are zero,
// then turns its NPCs to face down. For map 3, gen[4] moves to rec[0] and becomes 0.
void UPGRADE_1997() {
  const std::string map_lump = lumpprefix + ".map";
  const int32_t words = map_record_words();
  if (words < 1)
    DEBUG("UPGRADE_1997: the game's .map record size is " + s(GETBINSIZE(binMAP)) + "; no records written");
  std::vector<int32_t> rec = map_record_buffer();
  bool logged_wordless = false;
  for (int32_t m = 0; m <= gamedata_game.gen[genHighestMap]; ++m) {
    std::fill(rec.begin(), rec.end(), 0);
    // genHighestMap can reach past the end of gen; such maps get 0 in word 0, and a single log
    // line covers them all.
    if (1 + m < kGenSize) {
      rec[0] = gamedata_game.gen[1 + m];
      gamedata_game.gen[1 + m] = 0;
    } else if (!logged_wordless) {
      DEBUG("UPGRADE_1997: maps from " + s(m) + " on have no general data word; their .map word 0 is 0");
      logged_wordless = true;
    }
    if (words >= 1) STORERECORD(rec, map_lump, words, m);
    face_npcs_down(MAPLUMPNAME(m, "l"));
  }
  SETPREFBIT(11, true);
}

void ZERO_OUT_PRE_JULY_8_1999_GENERAL_MAP_DATA_GARBAGE() {
  // Words 4 to 19 count as garbage only before version 3, so a newer game is turned away with its
  // records untouched.
  if (gamedata_game.gen[genVersion] >= 3) {
    DEBUG("Sanity test: zero_out_pre_july_8_1999_general_map_data_garbage() is unsafe on games newer than July 8 1999");
    return;
  }
  const std::string path = lumpprefix + ".map";
  const int32_t words = map_record_words();
  if (words < 1) return;
  std::vector<int32_t> rec = map_record_buffer();
  // Words 0 to 3 are kept. The min holds the loop inside rec should the buffer have fewer than 20
  // words.
  const int32_t last_word = std::min<int32_t>(19, static_cast<int32_t>(rec.size()) - 1);
  for (int32_t m = 0; m <= gamedata_game.gen[genHighestMap]; ++m) {
    std::fill(rec.begin(), rec.end(), 0);
    LOADRECORD(rec, path, words, m, true, true);
    bool garbage = false;
    for (int32_t w = 4; w <= last_word; ++w) {
      if (rec[w] != 0) garbage = true;
      rec[w] = 0;
    }
    // A record that was already zero in these words isn't written back.
    if (!garbage) continue;
    DEBUG("general map data garbage found and cleared for map " + s(m));
    STORERECORD(rec, path, words, m);
  }
}

void upgrade_element_count() {
  // The fix bit makes 16 a one-time starting value. A game that already has the bit keeps its
  // stored count, unless that is below 1, which the next check turns into 64.
  if (!GETFIXBIT(kFixElementCount)) {
    SETFIXBIT(kFixElementCount, true);
    gamedata_game.gen[genNumElements] = 16;
  }
  if (gamedata_game.gen[genNumElements] < 1) {
    VISIBLE_DEBUG("genNumElements was invalid: " + s(gamedata_game.gen[genNumElements]) + ". Resetting to 64");
    gamedata_game.gen[genNumElements] = 64;
  }
}

bool upgrade_format_step(int32_t from) {
  // True here means there was nothing to do, so the caller walks on until it meets the game's own
  // version. A game at 3 passes 0, 1 and 2 untouched and starts with format_4_attack_bits.
  if (gamedata_game.gen[genVersion] != from) return true;
  switch (from) {
    case 0: format_1_text_boxes(); return true;
    case 1: return format_2_doors_font_tiles();
    case 2: format_3_map_garbage_and_pw1(); return true;
    case 3: format_4_attack_bits(); return true;
    case 4: return format_5_palettes();
    case 5: format_6_formations(); return true;
    default: return true;
  }
}

bool upgrade_historic_formats() {
  upgrade_element_count();
  for (int32_t from = 0; from <= 5; ++from)
    if (!upgrade_format_step(from)) return false;
  // The number is only ever raised; a game at or above kCurrentGenVersion keeps its own.
  if (gamedata_game.gen[genVersion] < kCurrentGenVersion) {
    UPGRADE_MESSAGE("Bumping RPG format version number from " + s(gamedata_game.gen[genVersion]) + " to " +
                    s(kCurrentGenVersion));
    gamedata_game.gen[genVersion] = kCurrentGenVersion;
  }
  return true;
}

void upgrade_password_storage() {
  std::string password;
  // gen[genPassword0] tells which form is stored: below kPw3Form it is read as PW2, equal to it as
  // PW3, and above it nothing is rewritten.
  if (gamedata_game.gen[genPassword0] < kPw3Form) {
    UPGRADE_MESSAGE("Updating PW2 password storage format");
    password = READ_PW2_PASSWORD();
  } else if (gamedata_game.gen[genPassword0] == kPw3Form) {
    UPGRADE_MESSAGE("Updating PW3 password storage format");
    password = READ_PW3_PASSWORD();
  } else {
    return;
  }
  WRITEPASSWORD(password);
}

void wipe_upper_general_words() {
  // The fix bit limits the wipe to one run; without it, whatever was stored from word 199 on since
  // then would be lost at the next call.
  if (GETFIXBIT(kFixWipeUpperGen)) return;
  UPGRADE_MESSAGE("Wiping gen(199...)");
  SETFIXBIT(kFixWipeUpperGen, true);
  std::fill(gamedata_game.gen.begin() + kFirstUpperWord, gamedata_game.gen.end(), 0);
}
