/*
 * Checks how UI colour roles and box styles are guessed from a palette, loaded from disk, saved
 * back, captioned and shifted for mouse hover. The store tests write whole games, where a matching
 * node in general.reld is used first, uicolors.bin next and plain defaults last. Much of the state
 * is program-wide: the tables in gamedata_run are output and also input, since role 0 there
 * decides which colour a guess avoids. Tests that compare file bytes call
 * close_lazily_closed_files first, so that pending writes are on disk.
 */
#include "gamedata/uicolors.h"

#include "formats/reloadext.h"
#include "gfx/quantize.h"
#include "gfxresourcetest.h"

#include <gtest/gtest.h>

namespace {

using namespace RELOAD;

// Indexed by role. The guess is compared with entries 0 to 16 alone; role 17 has an expectation of
// its own, because a guess gives 241 there while the full defaults give 0.
constexpr std::array<int32_t, 18> kBuiltInRoles = {0, 144, 80, 110, 240, 102, 144, 244, 215,
                                                   242, 67, 212, 215, 240, 0, 220, 110, 0};
// Two numbers a style, bgcol then edgecol, so style s sits at 2 * s and 2 * s + 1. Style 14 is
// entries 28 and 29, which are 48 and 160.
constexpr std::array<int32_t, 30> kBuiltInBoxes = {242, 40, 211, 221, 83, 90, 182, 173, 100, 159,
                                                   115, 60, 132, 156, 98, 105, 195, 204, 70, 66,
                                                   217, 210, 87, 82, 108, 232, 54, 116, 48, 160};

// A "forpalette" tree: roles (role, colour) and styles (style, bg, edge, border).
Tree forpalette(int32_t palnum, const std::vector<std::pair<int32_t, int32_t>>& roles,
                const std::vector<std::array<int32_t, 4>>& styles) {
  std::vector<Tree> children;
  // Role nodes go in before style nodes, in the caller's order. Repeats aren't merged and colours
  // aren't checked, so a bad value such as 4369 reaches the loader as given.
  for (auto [role, col] : roles) children.push_back(Tree{"uilook", role, {Tree{"col", col}}});
  for (auto s : styles)
    children.push_back(Tree{"boxlook", s[0], {Tree{"bgcol", s[1]}, Tree{"edgecol", s[2]}, Tree{"border", s[3]}}});
  return Tree{"forpalette", palnum, children};
}

// The last role is included: roles_upto(17, 10) makes 18 pairs, from (0, 10) to (17, 27). The
// colours all differ, so a test can tell which role a filled one was copied from.
std::vector<std::pair<int32_t, int32_t>> roles_upto(int32_t last, int32_t base) {
  std::vector<std::pair<int32_t, int32_t>> v;
  for (int32_t r = 0; r <= last; ++r) v.push_back({r, base + r});
  return v;
}

// The edge lies 20 above the background, past the range of the 15 backgrounds, so swapped fields
// would show. With base 100, style 7 is {7, 107, 127, 1}.
std::vector<std::array<int32_t, 4>> all_styles(int32_t base) {
  std::vector<std::array<int32_t, 4>> v;
  for (int32_t s = 0; s < kBoxStyles; ++s) v.push_back({s, base + s, base + 20 + s, s % 3});
  return v;
}

class UiColorsTest : public GfxResourceTest {};

TEST_F(UiColorsTest, GuessOnTheBuiltInPaletteFindsTheBuiltInDefaults) {
  const Palette pal = builtin_palette();
  GUESSDEFAULTUICOLORS(pal.data(), gamedata_run.uilook);
  for (int32_t r = 0; r <= 16; ++r) EXPECT_EQ(gamedata_run.uilook[r], kBuiltInRoles[r]) << "role " << r;
  EXPECT_EQ(gamedata_run.uilook[17], 241);  // never index 0: the second black entry
  BoxStyleTable boxes{};
  // A border set beforehand shows what the last argument does: true leaves it at 9, false resets
  // it to 0.
  boxes[4].border = 9;
  GUESSDEFAULTBOXSTYLES(pal.data(), boxes, true);
  for (int32_t s = 0; s < kBoxStyles; ++s) {
    EXPECT_EQ(boxes[s].bgcol, kBuiltInBoxes[2 * s]) << "style " << s;
    EXPECT_EQ(boxes[s].edgecol, kBuiltInBoxes[2 * s + 1]) << "style " << s;
  }
  EXPECT_EQ(boxes[4].border, 9);
  GUESSDEFAULTBOXSTYLES(pal.data(), boxes, false);
  EXPECT_EQ(boxes[4].border, 0);
}

TEST_F(UiColorsTest, DefaultsSetOldRolesAndStylesAndGuessTheRest) {
  const Palette pal = builtin_palette();
  UiColorTable guessed{};
  // This guess runs while uilook still has its starting values. The comparison below starts at
  // role 18, clear of the menu roles 1 to 8, whose result depends on the program-wide background
  // at the time of the call.
  GUESSDEFAULTUICOLORS(pal.data(), guessed);
  BoxStyleTable boxes{};
  boxes[2].border = 4;
  DEFAULTUICOLORS(pal.data(), gamedata_run.uilook, boxes);
  EXPECT_EQ(gamedata_run.uilook[17], 0);
  for (int32_t r = 18; r < kUiColors; ++r) EXPECT_EQ(gamedata_run.uilook[r], guessed[r]) << "role " << r;
  EXPECT_EQ(boxes[2].border, 0);
  EXPECT_EQ(boxes[14].bgcol, 48);
  EXPECT_EQ(boxes[14].edgecol, 160);

  UiColorTable old{};
  OLDDEFAULTUICOLORS(pal.data(), old, boxes);
  const std::array<int32_t, 18> old_roles = {0, 7, 8, 14, 15, 6, 7, 1, 2, 18, 21, 35, 37, 15, 240, 10, 14, 240};
  for (int32_t r = 0; r < 18; ++r) EXPECT_EQ(old[r], old_roles[r]) << "role " << r;
  for (int32_t s = 0; s < kBoxStyles; ++s) {
    // For the highest style, 14, these give 18 + 224 = 242 and 28 + 224 = 252, still inside the
    // 256 palette entries.
    EXPECT_EQ(boxes[s].bgcol, 18 + 16 * s);
    EXPECT_EQ(boxes[s].edgecol, 28 + 16 * s);
  }
}

// Every entry white except two of the same colour near "Menu item", which are
// also the palette's darkest: the background takes the first, and the menu
// item colours (roles 1..8) skip both.
TEST_F(UiColorsTest, GuessSkipsEveryEntryOfTheBackgroundsColour) {
  Palette pal;
  pal.fill(rgba(255, 255, 255));
  pal[2] = pal[6] = rgba(150, 150, 170);
  // Role 0 has to be stored before roles 1 to 8 are chosen: the table passed is the program-wide
  // one, and the background to avoid is read from it. Entries 2 and 6 tie for role 0 and the lower
  // index wins.
  GUESSDEFAULTUICOLORS(pal.data(), gamedata_run.uilook);
  EXPECT_EQ(gamedata_run.uilook[0], 2);
  // With 2 and 6 both ruled out, white is all that is left, and the tie goes to index 0.
  EXPECT_EQ(gamedata_run.uilook[1], 0);
  EXPECT_EQ(gamedata_run.uilook[2], 0);
  EXPECT_EQ(gamedata_run.uilook[9], 2);   // not a menu colour: nothing avoided
  EXPECT_EQ(gamedata_run.uilook[17], 2);  // from index 1

  // The whole word counts: an entry differing in alpha only is not skipped.
  pal[6].a = 0;
  // Clears the results of the first guess. Entry 2 is again the background, but 6 now differs from
  // it as a 32-bit word and so becomes the best menu colour.
  reset_uilook();
  GUESSDEFAULTUICOLORS(pal.data(), gamedata_run.uilook);
  EXPECT_EQ(gamedata_run.uilook[1], 6);

  // Into another table, the background avoided is the program-wide one.
  pal[6].a = 255;
  // The scratch table gets 2 as its own role 0, yet 6 is the index consulted. Entry 2 has the same
  // colour again, so both are avoided and role 1 ends at 0. With background 0, further down, white
  // is avoided instead and role 1 becomes 2.
  gamedata_run.uilook[0] = 6;
  UiColorTable scratch{};
  GUESSDEFAULTUICOLORS(pal.data(), scratch);
  EXPECT_EQ(scratch[0], 2);
  EXPECT_EQ(scratch[1], 0);
  gamedata_run.uilook[0] = 0;
  GUESSDEFAULTUICOLORS(pal.data(), scratch);
  EXPECT_EQ(scratch[1], 2);
  // A background index out of range is taken by its low byte, as drawing does.
  gamedata_run.uilook[0] = 256 + 2;
  GUESSDEFAULTUICOLORS(pal.data(), scratch);
  EXPECT_EQ(scratch[1], 0);
}

TEST_F(UiColorsTest, NodeWithOnlyOldRolesFillsCopiesAndGuesses) {
  const Palette pal = builtin_palette();
  // Roles 0 to 17 hold 10 to 27, which makes role 5 equal 15 and role 3 equal 13. The roles from
  // 18 up are absent and have to be filled in.
  DocumentPtr doc = make_document(forpalette(0, roles_upto(17, 10), all_styles(100)));
  LogWatch log;
  LOADUICOLORSNODE(DOCUMENTROOT(doc.get()), gamedata_run.uilook, gamedata_run.boxlook, pal.data());
  // Filling a role above 17 is normal for data with only the old roles, so it must leave no log
  // line; a missing role among the first 18 does leave one.
  EXPECT_FALSE(log.has("FillMissingUIColor"));
  EXPECT_EQ(gamedata_run.uilook[18], gamedata_run.uilook[5]);
  EXPECT_EQ(gamedata_run.uilook[26], gamedata_run.uilook[5]);  // copies role 18, filled just before
  EXPECT_EQ(gamedata_run.uilook[31], gamedata_run.uilook[3]);  // copies role 19, a copy of role 3
  EXPECT_EQ(gamedata_run.uilook[20], 14);
  EXPECT_EQ(gamedata_run.uilook[37], NEARCOLOR(pal.data(), 140, 140, 140));
  EXPECT_EQ(gamedata_run.uilook[45], NEARCOLOR(pal.data(), 255, 0, 0));
  EXPECT_EQ(gamedata_run.boxlook[7].bgcol, 107);
  EXPECT_EQ(gamedata_run.boxlook[7].edgecol, 127);
  EXPECT_EQ(gamedata_run.boxlook[7].border, 1);
}

TEST_F(UiColorsTest, NodeWithoutRolesGuessesAndLogsTheOldOnes) {
  Palette pal;
  pal.fill(rgba(255, 255, 255));
  pal[2] = pal[6] = rgba(150, 150, 170);
  gamedata_run.boxlook[5].bgcol = 77;
  DocumentPtr doc = make_document(forpalette(0, {}, {{3, 1, 2, 3}}));
  LogWatch log;
  LOADUICOLORSNODE(DOCUMENTROOT(doc.get()), gamedata_run.uilook, gamedata_run.boxlook, pal.data());
  // The line end is part of the search text: without it, "color 1" would also be found in the
  // lines for roles 10 to 17.
  for (int32_t r = 0; r < 18; ++r)
    EXPECT_TRUE(log.has("FillMissingUIColor was called for old ui color " + std::to_string(r) + "\r\n")) << r;
  EXPECT_EQ(gamedata_run.uilook[0], 2);
  // Compares colours, not indices: entry 6 looks just like the background in entry 2, so a menu
  // role set to 6 would pass an index check and still be wrong.
  for (int32_t r = 1; r <= 8; ++r) EXPECT_NE(pal[gamedata_run.uilook[r]].col, pal[2].col) << "role " << r;
  EXPECT_EQ(gamedata_run.boxlook[3].bgcol, 1);
  EXPECT_EQ(gamedata_run.boxlook[3].edgecol, 2);
  EXPECT_EQ(gamedata_run.boxlook[3].border, 3);
  EXPECT_EQ(gamedata_run.boxlook[5].bgcol, 77);  // not mentioned: kept
}

TEST_F(UiColorsTest, NodeLogsWhatItSkips) {
  const Palette pal = builtin_palette();
  // 54 and 15 are the first numbers past the role and style tables, and -1 tests the lower end.
  // Each must be logged and skipped without stopping the nodes after it.
  DocumentPtr doc = make_document(Tree{"forpalette", 0,
                                       {Tree{"uilook", 54, {Tree{"col", 9}}}, Tree{"uilook", -1, {Tree{"col", 9}}},
                                        Tree{"boxlook", 15}, Tree{"stray"}, Tree{"uilook", 3}}});
  LogWatch log;
  LOADUICOLORSNODE(DOCUMENTROOT(doc.get()), gamedata_run.uilook, gamedata_run.boxlook, pal.data());
  EXPECT_TRUE(log.has("uilook out of range (54)"));
  EXPECT_TRUE(log.has("uilook out of range (-1)"));
  EXPECT_TRUE(log.has("boxlook out of range (15)"));
  EXPECT_TRUE(log.has("in LoadUIColorsNode: unexpected node node:/stray"));
  // A missing "col" child reads as 0, but the role still counts as present, so it is neither
  // guessed nor logged as missing.
  EXPECT_EQ(gamedata_run.uilook[3], 0);  // seen, without "col"
  EXPECT_FALSE(log.has("old ui color 3\r\n"));
}

class UiColorsStoreTest : public UiColorsTest {
 protected:
  // An empty uicolors_bin leaves that lump out of the game. The highest palette is the last number
  // that loading and saving accept, so the default of 3 allows palettes 0 to 3.
  void write(const std::vector<Tree>& general, const std::string& uicolors_bin = "", int32_t highest_palette = 3) {
    GameBuilder game;
    game.add_lump("binsize.bin", kBinsize);
    game.add_lump("general.reld", general_reld_lump(general));
    if (!uicolors_bin.empty()) game.add_lump("uicolors.bin", uicolors_bin);
    write_game(game);
    gamedata_game.gen[genHighestMasterPalette] = highest_palette;
  }
  Palette pal = builtin_palette();
  // Record sizes up to uicolors.bin's (126 bytes).
  const std::string kBinsize = binsize_lump({616, 84, 32, 34, 760, 56, 68, 126});
};

TEST_F(UiColorsStoreTest, LoadTakesTheFirstMatchingNode) {
  // Taking the first "forpalette" node whatever its number would give 1, and taking the last match
  // would give 6; 5 proves the first match for palette 2.
  write({Tree{"uicolors", {Tree{"other"}, forpalette(1, {{0, 1}}, {}), forpalette(2, {{0, 5}}, {}),
                           forpalette(2, {{0, 6}}, {})}}});
  LogWatch log;
  LOADUICOLORS(gamedata_run.uilook, gamedata_run.boxlook, 2, pal.data());
  EXPECT_EQ(gamedata_run.uilook[0], 5);
  EXPECT_TRUE(log.has("in LoadUIColors: unexpected node uic:/other"));
}

TEST_F(UiColorsStoreTest, LoadFallsBackToTheOldFileThenToDefaults) {
  UiColorTable colors{};
  BoxStyleTable boxes{};
  for (int32_t r = 0; r < 18; ++r) colors[r] = 200 + r;
  for (int32_t s = 0; s < kBoxStyles; ++s) boxes[s] = {.edgecol = 30 + s, .bgcol = 10 + s, .border = s};
  UiColorTable other{};
  // The node belongs to palette 0 and record 0 is all zeros, so using the wrong node or record for
  // palette 1 can't produce the expected 200 and up.
  write({Tree{"uicolors", {forpalette(0, {{0, 1}}, {})}}},
        uicolors_bin_lump({uicolors_record(other, {}), uicolors_record(colors, boxes)}));

  LOADUICOLORS(gamedata_run.uilook, gamedata_run.boxlook, 1, pal.data());
  for (int32_t r = 0; r < 18; ++r) EXPECT_EQ(gamedata_run.uilook[r], 200 + r);
  EXPECT_EQ(gamedata_run.boxlook[6].bgcol, 16);
  EXPECT_EQ(gamedata_run.boxlook[6].edgecol, 36);
  EXPECT_EQ(gamedata_run.boxlook[6].border, 6);
  // Roles 18 and 26 aren't in the old record. Both trace back to role 5, which was stored as 205.
  EXPECT_EQ(gamedata_run.uilook[18], 205);
  EXPECT_EQ(gamedata_run.uilook[26], 205);
  EXPECT_EQ(gamedata_run.uilook[52], NEARCOLOR(pal.data(), 0, 224, 224));

  struct Case {
    int32_t palnum;
    const char* what;
  };
  for (Case c : {Case{-1, "negative"}, Case{4, "above gen(79)"}}) {
    SCOPED_TRACE(c.what);
    // Puts a known wrong value in each role, so that numbers left by the previous load can't pass
    // for defaults.
    gamedata_run.uilook.fill(7);
    LOADUICOLORS(gamedata_run.uilook, gamedata_run.boxlook, c.palnum, pal.data());
    EXPECT_EQ(gamedata_run.uilook[1], 144);
    EXPECT_EQ(gamedata_run.boxlook[0].bgcol, 242);
  }
  // Palette 2 is past the file's end: every stored word reads 0.
  gamedata_run.uilook.fill(7);
  LOADUICOLORS(gamedata_run.uilook, gamedata_run.boxlook, 2, pal.data());
  EXPECT_EQ(gamedata_run.uilook[1], 0);
  EXPECT_EQ(gamedata_run.boxlook[14].edgecol, 0);
}

// A stored colour that isn't a palette index (a damaged word, here 0x1111)
// is logged and filled as a missing role, in both stores: drawing and fading
// take only indices 0 to 255.
TEST_F(UiColorsStoreTest, StoredColoursOutsideThePaletteAreFilledAsMissing) {
  UiColorTable colors{};
  for (int32_t r = 0; r < 18; ++r) colors[r] = 200 + r;
  colors[0] = 4369;
  colors[13] = -2;
  // Both stores hold 4369 and -2. The node also has 256, the first number past the palette, and
  // 30, which is valid.
  write({Tree{"uicolors", {forpalette(0, {{0, 4369}, {13, -2}, {5, 256}, {3, 30}}, {})}}},
        uicolors_bin_lump({uicolors_record(colors, {}), uicolors_record(colors, {})}));
  // Palette 0 has a node and is read from general.reld; palette 1 has none and falls back to
  // record 1 of uicolors.bin.
  for (int32_t palnum : {0, 1}) {
    SCOPED_TRACE(palnum == 0 ? "general.reld" : "uicolors.bin");
    gamedata_run.uilook.fill(7);
    LogWatch log;
    LOADUICOLORS(gamedata_run.uilook, gamedata_run.boxlook, palnum, pal.data());
    EXPECT_TRUE(log.has("uilook 0 colour 4369 is not a palette index"));
    EXPECT_TRUE(log.has("uilook 13 colour -2 is not a palette index"));
    EXPECT_TRUE(log.has("FillMissingUIColor was called for old ui color 0\r\n"));
    EXPECT_EQ(gamedata_run.uilook[0], NEARCOLOR(pal.data(), 0, 0, 0));
    EXPECT_EQ(gamedata_run.uilook[13], NEARCOLOR(pal.data(), 255, 255, 255));
    EXPECT_EQ(gamedata_run.uilook[21], gamedata_run.uilook[13]);  // a copy of the filled role
    for (int32_t r = 0; r < kUiColors; ++r) {
      EXPECT_GE(gamedata_run.uilook[r], 0) << r;
      EXPECT_LE(gamedata_run.uilook[r], 255) << r;
    }
  }
  // The table still holds the last pass, palette 1 from uicolors.bin, so role 3 is 200 + 3 and not
  // the node's 30.
  EXPECT_EQ(gamedata_run.uilook[3], 203);  // the file's roles in range stay
}

TEST_F(UiColorsStoreTest, ShortRecordsReadZerosNotTheNextRecord) {
  // A game whose records are 20 words: the fields past them read 0.
  GameBuilder game;
  // 40 bytes are 20 words: 18 roles, then style 0's bgcol and edgecol in words 18 and 19. Style 1
  // would start at word 20, where the next record begins; that record is filled with 5 so a read
  // across the boundary would show.
  game.add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 40}));
  game.add_lump("uicolors.bin", record_lump(20, {std::vector<int16_t>(20, 9), std::vector<int16_t>(20, 5)}));
  write_game(game);
  gamedata_game.gen[genHighestMasterPalette] = 1;
  LOADUICOLORS(gamedata_run.uilook, gamedata_run.boxlook, 0, pal.data());
  EXPECT_EQ(gamedata_run.uilook[17], 9);
  EXPECT_EQ(gamedata_run.boxlook[0].bgcol, 9);
  EXPECT_EQ(gamedata_run.boxlook[0].edgecol, 9);
  EXPECT_EQ(gamedata_run.boxlook[1].bgcol, 0);  // word 20: record 1's first word
  EXPECT_EQ(gamedata_run.boxlook[0].border, 0);
  // Saving writes only what fits, leaving record 1 alone.
  gamedata_run.uilook[3] = 4;
  SAVEUICOLORS(gamedata_run.uilook, gamedata_run.boxlook, 0);
  close_lazily_closed_files();
  std::vector<int16_t> saved(20, 9);
  saved[3] = 4;
  EXPECT_EQ(read_file_bytes(game_file("uicolors.bin")), record_lump(20, {saved, std::vector<int16_t>(20, 5)}));
}

TEST_F(UiColorsStoreTest, SaveRoundTripsBothStores) {
  write({Tree{"uicolors", {forpalette(1, {{0, 1}}, {}), forpalette(1, {{0, 2}}, {})}}});
  UiColorTable colors{};
  BoxStyleTable boxes{};
  // 37 and 256 share no factor, so the 54 roles get 54 different values within the palette. Role
  // 53 is 1961 % 256 = 169.
  for (int32_t r = 0; r < kUiColors; ++r) colors[r] = (r * 37) % 256;
  for (int32_t s = 0; s < kBoxStyles; ++s) boxes[s] = {.edgecol = 3 * s, .bgcol = 5 * s, .border = s % 4};
  SAVEUICOLORS(colors, boxes, 1);
  SAVEUICOLORS(colors, boxes, 3);

  // Both matching nodes rewritten; palette 3 appended.
  Node* uic = GETCHILDBYNAME(GET_GENERAL_RELD(), "uicolors");
  ASSERT_EQ(COUNTCHILDREN(uic, "forpalette"), 3);
  for (Node* fp = FIRSTCHILD(uic); fp; fp = NEXTSIBLING(fp)) {
    // Roles are written first and styles after them: child 53 is the last role, and child 54 + 14
    // = 68 the last style.
    EXPECT_EQ(NUMCHILDREN(fp), kUiColors + kBoxStyles);
    EXPECT_EQ(GETCHILDNODEINT(CHILDBYINDEX(fp, 53), "col"), colors[53]);
    EXPECT_EQ(GETCHILDNODEINT(CHILDBYINDEX(fp, 54 + 14), "border"), boxes[14].border);
  }
  close_lazily_closed_files();
  const std::string reld = read_file_bytes(game_file("general.reld"));
  const std::string bin = read_file_bytes(game_file("uicolors.bin"));
  // Saving palette 3 makes the file reach record 3, hence four records or 504 bytes, although two
  // palettes were saved. Palette 1's record starts at byte 126.
  EXPECT_EQ(bin.size(), 4u * 126);
  EXPECT_EQ(bin.substr(126, 126), uicolors_bin_lump({uicolors_record(colors, boxes)}));

  // Read back (the node and then the old file), write again: the same bytes.
  for (bool from_node : {true, false}) {
    SCOPED_TRACE(from_node ? "from general.reld" : "from uicolors.bin");
    GameBuilder game;
    game.add_lump("binsize.bin", kBinsize);
    // A general.reld without a node for palette 1 forces the load to fall back to uicolors.bin.
    game.add_lump("general.reld", from_node ? reld : general_reld_lump({}));
    game.add_lump("uicolors.bin", bin);
    write_game(game);
    gamedata_game.gen[genHighestMasterPalette] = 3;
    UiColorTable c2{};
    BoxStyleTable b2{};
    LOADUICOLORS(c2, b2, 1, pal.data());
    // Full equality holds for the node alone, as it stores all the roles. The old record keeps 18,
    // so the other pass compares just those.
    if (from_node) {
      EXPECT_EQ(c2, colors);
    }
    for (int32_t r = 0; r < 18; ++r) EXPECT_EQ(c2[r], colors[r]);
    SAVEUICOLORS(c2, b2, 1);
    close_lazily_closed_files();
    EXPECT_EQ(read_file_bytes(game_file("uicolors.bin")), bin);
    if (from_node) {
      SAVEUICOLORS(c2, b2, 3);
      close_lazily_closed_files();
      EXPECT_EQ(read_file_bytes(game_file("general.reld")), reld);
    }
  }
}

TEST_F(UiColorsStoreTest, SaveForAMissingPaletteIsRefused) {
  write({});
  // Pending writes from building the game must reach the disk before the bytes are taken as the
  // baseline.
  close_lazily_closed_files();
  const std::string reld = read_file_bytes(game_file("general.reld"));
  for (int32_t palnum : {-1, 4}) {
    SCOPED_TRACE(palnum);
    // Emptied on each pass, so that each refused palette has to raise exactly one error of its
    // own.
    error_screens.clear();
    SAVEUICOLORS(gamedata_run.uilook, gamedata_run.boxlook, palnum);
    ASSERT_EQ(error_screens.size(), 1u);
    EXPECT_NE(error_screens[0].find("SAVEUICOLORS: attempt to save UIcols for nonexistent palette " +
                                    std::to_string(palnum)),
              std::string::npos);
  }
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(game_file("general.reld")), reld);
  EXPECT_FALSE(std::filesystem::exists(game_file("uicolors.bin")));
}

TEST_F(UiColorsTest, Captions) {
  // 53 is the last role with a caption; 54 and -1 lie just outside and get their number with a
  // mark instead.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "Background"}, {6, "Selected disabled (Flash)"}, {37, "Mouse hover over menu item"},
      {53, "MP bar overfull"}, {54, "54(!?)"}, {-1, "-1(!?)"}};
  for (auto [role, caption] : cases) EXPECT_EQ(UICOLORCAPTION(role), caption) << role;
}

TEST_F(UiColorsTest, HoverTint) {
  Palette pal;
  // In a grey ramp an entry's index equals its brightness, so a colour shift can be read as index
  // arithmetic. The palette is copied into gamedata_run, so later edits to pal need another copy
  // to take effect.
  for (int32_t i = 0; i < 256; ++i) pal[i] = rgba(i, i, i);
  pal[200] = rgba(10, 200, 10);
  pal[210] = rgba(30, 200, 10);
  std::memcpy(gamedata_run.gamemasterpal, pal.data(), sizeof gamedata_run.gamemasterpal);
  gamedata_run.uilook[0] = 0;
  gamedata_run.uilook[1] = 100;
  gamedata_run.uilook[37] = 120;
  // Index -1 gives role 37's colour directly, and so does role 1's own colour, 100.
  EXPECT_EQ(MOUSE_HOVER_TINTED_COLOR(-1), 120);
  EXPECT_EQ(MOUSE_HOVER_TINTED_COLOR(100), 120);
  EXPECT_EQ(MOUSE_HOVER_TINTED_COLOR(50), 70);    // 50 + 120 - 100
  EXPECT_EQ(MOUSE_HOVER_TINTED_COLOR(200), 210);  // (30, 220, 30): nearest
  // A target matching only the entry itself takes its nearest other colour.
  gamedata_run.uilook[37] = 100;
  pal[51] = pal[50];
  std::memcpy(gamedata_run.gamemasterpal, pal.data(), sizeof gamedata_run.gamemasterpal);
  EXPECT_EQ(MOUSE_HOVER_TINTED_COLOR(50), 49);
  // The background is never the answer.
  gamedata_run.uilook[1] = 100;
  gamedata_run.uilook[37] = 90;
  gamedata_run.uilook[0] = 0;
  // 10 + 90 - 100 is 0, the background's entry. The answer is then role 37's own 90, not the
  // neighbouring entry 1.
  EXPECT_EQ(MOUSE_HOVER_TINTED_COLOR(10), 90);
}

}  // namespace
