/*
 * Checks the table of sprite types and the helpers built on it: finding the last record of a type,
 * loading a sprite together with its palette, writing pic and pal nodes, and saving a 16-colour
 * palette into a lump. The fixture supplies the game words, the sprite cache and a fresh folder,
 * so each test sets only the values and files it needs.
 */
#include "sprites/spritetypes.h"

#include "formats/reloadext.h"
#include "image/image.h"
#include "sprites/spritetest.h"
#include "support/gamebuilder.h"

namespace {

using SpriteTypesTest = SpriteTest;
using namespace RELOAD;

TEST_F(SpriteTypesTest, TableSizesAndLastRecords) {
  struct Row { int type; int w, h, frames; bool paletted; } rows[] = {
      {-1, 16, 16, 1, true}, {0, 32, 40, 8, true},  {1, 34, 34, 1, true},  {2, 50, 50, 1, true},
      {3, 80, 80, 1, true},  {4, 20, 20, 8, true},  {5, 24, 24, 2, true},  {6, 50, 50, 3, true},
      {7, 16, 16, 16, true}, {8, 50, 50, 1, true},  {9, 320, 200, 1, false}, {10, 50, 50, 1, true},
      {11, 320, 200, 1, false}, {12, 20, 3200, 1, false}};
  // The table is indexed by the type number itself, which starts at -1, not by position.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    const SpriteTypeInfo& info = sprite_sizes[r.type];
    EXPECT_EQ(info.size.x, r.w);
    EXPECT_EQ(info.size.y, r.h);
    EXPECT_EQ(info.frames, r.frames);
    EXPECT_EQ(info.paletted, r.paletted);
  }
  EXPECT_EQ(sprite_sizes[12].caption, "Tileset (tilestrip)");
  // Both words hold 7, yet the answers differ by type: type 9 counts its records, so the last is
  // 6, while type 4 gets 7 as the last record directly.
  gen(100) = 7;
  gen(30) = 7;
  EXPECT_EQ(LASTREC(9), 6);
  EXPECT_EQ(LASTREC(4), 7);
  EXPECT_EQ(LASTREC(-1), -1);
}

TEST_F(SpriteTypesTest, SpriteAndPalettePairs) {
  SpritePalettePair pair;
  // Type -1 has a row in the table but is refused here, just like 13, which is one past the end.
  for (int type : {-1, 13}) {
    LogWatch log;
    LOAD_SPRITE_AND_PAL(pair, type, 2, 1);
    EXPECT_TRUE(log.has("load_sprite_and_pal: bad spritetype " + std::to_string(type) +
                        " (index 2 pal 1)"));
    EXPECT_EQ(pair.sprite, nullptr);
  }
  LogWatch log;
  // Type 9 has no 16-colour palettes, so asking for palette 3 is logged and ignored while the
  // sprite still loads. A palette of -1 adds no message, and the count stays at one.
  LOAD_SPRITE_AND_PAL(pair, 9, 0, 3);
  EXPECT_TRUE(log.has("load_sprite_and_pal: spritetype 9 with pal 3"));
  EXPECT_NE(pair.sprite, nullptr);
  EXPECT_EQ(pair.pal, nullptr);
  LOAD_SPRITE_AND_PAL(pair, 9, 0, -1);
  EXPECT_EQ(log_count("with pal"), 1);
  LOAD_SPRITE_AND_PAL(pair, 4, 0, -1);
  EXPECT_NE(pair.sprite, nullptr);
  EXPECT_NE(pair.pal, nullptr);
  UNLOAD_SPRITE_AND_PAL(pair);
  EXPECT_EQ(pair.sprite, nullptr);
  EXPECT_EQ(pair.pal, nullptr);
}

TEST_F(SpriteTypesTest, PicPalNodes) {
  DocumentPtr doc = make_document(Tree{"hero"});
  Node* root = DOCUMENTROOT(doc.get());
  // A palette of -1 is stored by leaving out the pal node. Writing again under the same name
  // updates the one child and adds no second.
  WRITEPICPALNODE(root, "walkabout", 3, -1);
  EXPECT_EQ(GETCHILDNODEINT(FIRSTCHILD(root, "walkabout"), "pic"), 3);
  EXPECT_FALSE(GETCHILDNODEEXISTS(FIRSTCHILD(root, "walkabout"), "pal"));
  WRITEPICPALNODE(root, "walkabout", 4, 2);
  EXPECT_EQ(COUNTCHILDREN(root, "walkabout"), 1);
  EXPECT_EQ(GETCHILDNODEINT(FIRSTCHILD(root, "walkabout"), "pic"), 4);
  EXPECT_EQ(GETCHILDNODEINT(FIRSTCHILD(root, "walkabout"), "pal"), 2);
}

TEST_F(SpriteTypesTest, SavingAPaletteExtendsTheLump) {
  std::vector<PalRecord> pals(3);
  for (int n = 0; n < 3; n++) pals[n].fill(static_cast<uint8_t>(n + 1));
  put("game.pal", pal_lump(pals));
  Palette16* pal = PALETTE16_NEW(16);
  for (int i = 0; i < 16; i++) pal->col[i] = static_cast<uint8_t>(100 + i);
  PALETTE16_SAVE_TO_PAL(pal, "game.pal", 5);
  close_lazily_closed_files();
  std::vector<PalRecord> want = pals;
  // The lump ends after record 2 and the palette goes to record 5, so records 3 and 4 are filled
  // with zeros.
  want.push_back({});
  want.push_back({});
  PalRecord five;
  for (int i = 0; i < 16; i++) five[i] = static_cast<uint8_t>(100 + i);
  want.push_back(five);
  EXPECT_EQ(read_file_bytes("game.pal"), pal_lump(want));

  // These bytes do not form a usable palette lump, so the save must log the problem and leave the
  // file untouched.
  put("bad.pal", std::string(16, '\0'));
  LogWatch log;
  PALETTE16_SAVE_TO_PAL(pal, "bad.pal", 0);
  EXPECT_TRUE(log.has("Did not save 16-color palette: pal file appears corrupt"));
  EXPECT_EQ(read_file_bytes("bad.pal"), std::string(16, '\0'));
  PALETTE16_UNLOAD(&pal);
}

}  // namespace
