/*
 * Checks how text boxes pass between TextBoxDefinition and the fixed-size records of the .say
 * lump, and the helpers that wrap, measure and preview their lines. The load and save tests build
 * a lump with say_lump(), install it through write_say() and call LOADTEXTBOX() or SAVETEXTBOX()
 * on it. The record size comes from binsize.bin and several limits from gamedata_game.gen, so both
 * must be set before a load. Where a test compares the lump's bytes, it calls
 * close_lazily_closed_files() between the save and the read.
 */
#include "gamedata/textbox.h"

#include "blockfont.h"
#include "gamedatatest.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest calls this to print a box when a comparison fails. It finds the function by
// argument-dependent lookup, so it has to stay in the namespace of TextBoxDefinition and not move
// into the unnamed one below.
void PrintTo(const TextBoxDefinition& b, std::ostream* os) {
  *os << "{lines";
  for (const std::string& line : b.lines) *os << " \"" << line << "\"";
  *os << "; cond/act " << b.replace_cond << "," << b.replace_with << " " << b.tagset_cond << "," << b.tagset_a
      << "," << b.tagset_b << " " << b.fight_cond << "," << b.fight_formation << " " << b.shop_cond << ","
      << b.shop_or_inn << " " << b.party_cond << "," << b.party_add_remove << "," << b.party_swap << ","
      << b.party_lock << " " << b.savegame_cond << "," << b.erase_slot << "," << b.save_slot << "," << b.load_slot
      << " " << b.next_cond << "," << b.next_box << " " << b.gold_cond << "," << b.gold_change << " "
      << b.door_cond << "," << b.door_id << " " << b.item_cond << "," << b.item_change << " " << b.menu_cond
      << "," << b.menu_id << "; choices " << b.has_choices << " \"" << b.choice_caption[0] << "\","
      << b.choice_set_tag[0] << " \"" << b.choice_caption[1] << "\"," << b.choice_set_tag[1] << "; look "
      << b.hide_box << b.solid_box << " y" << b.box_y << " shrink" << b.box_shrink << " col" << b.text_colour
      << " style" << b.box_style << " backdrop" << b.backdrop_id << "," << b.backdrop_transparent << " portrait "
      << b.portrait_frame << "," << b.portrait_kind << "," << b.portrait_ref << "," << b.portrait_palette << ","
      << b.portrait_x << "," << b.portrait_y << "; sound " << b.resume_music << "," << b.song << "," << b.sfx
      << "," << b.stop_sfx_on_close << "," << b.letter_sound << "}";
}

namespace {

// Every field set, each value inside the limits the game below allows.
TextBoxDefinition full_box() {
  TextBoxDefinition b;
  // Eight lines, of which one has the full 38 characters, and below a caption of the full 15: the
  // most a record keeps. Anything longer would be cut on saving and the round trip would no longer
  // match.
  b.lines = {"Welcome to the shop!", "", std::string(38, 'L'), "", "", "", "", "last line"};
  b.replace_cond = 12;  b.replace_with = -3;
  b.tagset_cond = -13;  b.tagset_a = 14;  b.tagset_b = -15;
  b.fight_cond = 16;    b.fight_formation = 40;
  b.shop_cond = 17;     b.shop_or_inn = -250;
  b.party_cond = 18;    b.party_add_remove = 3;  b.party_swap = -4;  b.party_lock = 5;
  b.savegame_cond = 19; b.erase_slot = -1;  b.save_slot = -2;  b.load_slot = -3;
  b.next_cond = -20;    b.next_box = 4;
  b.gold_cond = 21;     b.gold_change = -500;
  b.door_cond = 22;     b.door_id = 7;
  b.item_cond = 23;     b.item_change = -9;
  b.menu_cond = 24;     b.menu_id = 2;
  b.has_choices = true;
  b.choice_caption = {"Buy  ", std::string(15, 'N')};
  b.choice_set_tag = {-30, 31};
  b.hide_box = true;    b.solid_box = true;
  b.box_y = 11;         b.box_shrink = 3;  b.text_colour = 200;  b.box_style = 4;
  b.backdrop_id = 6;    b.backdrop_transparent = true;
  b.portrait_frame = true;  b.portrait_kind = 4;  b.portrait_ref = 2;  b.portrait_palette = 8;
  b.portrait_x = -12;   b.portrait_y = 33;
  b.resume_music = true;  b.song = 5;  b.sfx = 9;  b.stop_sfx_on_close = true;  b.letter_sound = -1;
  return b;
}

class TextBoxTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    // LoadClampsStoredValues depends on these numbers: highest shop 10 allows shop_or_inn up to
    // 11, highest hero 20 allows party_swap down to -21, and highest item 100 allows item_change
    // up to 101.
    gamedata_game.gen[genHighestTextbox] = 5;
    gamedata_game.gen[genHighestFormation] = 50;
    gamedata_game.gen[genHighestShop] = 10;
    gamedata_game.gen[genHighestHero] = 20;
    gamedata_game.gen[genHighestItem] = 100;
    gamedata_game.gen[genHighestMenu] = 10;
  }
  // A game whose binsize.bin gives text boxes `size` bytes, with this .say lump.
  void write_say(const std::string& say, int32_t size = 422) {
    std::vector<int32_t> sizes(9, 0);
    sizes[binSAY] = size;
    write_game(GameBuilder().add_lump("binsize.bin", binsize_lump(sizes)).add_lump("quest.say", say));
  }
};

TEST_F(TextBoxTest, RoundTripOfEveryField) {
  const TextBoxDefinition box = full_box();
  const std::string say = say_lump({TextBoxDefinition(), box});
  ASSERT_EQ(say.size(), 844u);
  // The 21 values from byte 305 lie off the word boundary; byte 348 holds the flags.
  EXPECT_EQ(static_cast<uint8_t>(say[422 + 305]), 12);
  EXPECT_EQ(static_cast<uint8_t>(say[422 + 307]), 0xFD);  // replace_with -3, low byte
  EXPECT_EQ(static_cast<uint8_t>(say[422 + 308]), 0xFF);
  // full_box() turns on seven flags, one bit each, which makes 0x7F.
  EXPECT_EQ(static_cast<uint8_t>(say[422 + 348]), 0x7F);

  write_say(say);
  TextBoxDefinition loaded;
  LOADTEXTBOX(loaded, 1);
  EXPECT_EQ(loaded, box);
  SAVETEXTBOX(loaded, 1);
  close_lazily_closed_files();
  // The whole lump is compared, so saving box 1 must leave box 0 alone as well.
  EXPECT_EQ(read_file_bytes(lumpprefix + ".say"), say);

  LOADTEXTBOX(loaded, 0);
  TextBoxDefinition cleared;
  // A load gives eight lines even when they are all blank, unlike a new definition.
  cleared.lines.assign(8, "");
  EXPECT_EQ(loaded, cleared);
  CLEARTEXTBOX(loaded);
  EXPECT_EQ(loaded, TextBoxDefinition());
}

TEST_F(TextBoxTest, OldRecordsOf400Bytes) {
  const TextBoxDefinition box = full_box();
  const std::string say = say_lump({box, box}, 400);
  ASSERT_EQ(say.size(), 800u);
  write_say(say, 400);
  TextBoxDefinition loaded;
  LOADTEXTBOX(loaded, 1);
  // portrait_kind onward lies past a 400-byte record: zeros, not the defaults.
  TextBoxDefinition want = box;
  want.portrait_kind = want.portrait_ref = want.portrait_palette = want.portrait_x = want.portrait_y = 0;
  want.sfx = want.letter_sound = want.savegame_cond = want.erase_slot = want.save_slot = want.load_slot = 0;
  EXPECT_EQ(loaded, want);
  // box still has its values for the fields past byte 400; the save must leave them out, or the
  // lump would no longer be the same 800 bytes.
  SAVETEXTBOX(box, 1);
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(lumpprefix + ".say"), say);
}

TEST_F(TextBoxTest, LoadClampsStoredValues) {
  struct Case {
    const char* field;
    int32_t byte;
    int32_t stored;
    // The field to check; null stands for choice_set_tag[0], an array element that this kind of
    // pointer can't name.
    int32_t TextBoxDefinition::*member;
    int32_t want;
  } cases[] = {
      {"door_id", 337, 150, &TextBoxDefinition::door_id, 99},
      {"gold_change", 333, -32768, &TextBoxDefinition::gold_change, -32000},
      {"replace_cond above MAX_TAG", 305, 5000, &TextBoxDefinition::replace_cond, 999},
      {"next_box past the last box", 329, 9, &TextBoxDefinition::next_box, 5},
      {"next_box low", 329, -32768, &TextBoxDefinition::next_box, -32767},
      {"fight_formation", 317, -1, &TextBoxDefinition::fight_formation, 0},
      {"shop_or_inn", 321, 12, &TextBoxDefinition::shop_or_inn, 11},
      {"party_swap", 343, -30, &TextBoxDefinition::party_swap, -21},
      {"item_change", 341, 300, &TextBoxDefinition::item_change, 101},
      {"menu_id", 398, 11, &TextBoxDefinition::menu_id, 10},
      {"savegame_cond", 414, -1000, &TextBoxDefinition::savegame_cond, -999},
      {"load_slot", 420, -4, &TextBoxDefinition::load_slot, -3},
      {"save_slot", 418, 1001, &TextBoxDefinition::save_slot, 1000},
      {"box_y unclamped", 386, -32768, &TextBoxDefinition::box_y, -32768},
      {"choice tag unclamped", 364, 30000, nullptr, 30000},
  };
  const std::string say = say_lump({TextBoxDefinition()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // The cast keeps the low 16 bits, so -32768 is stored as 0x8000 and has to be read as a signed
    // word before the limits apply.
    write_say(patched_le16(say, static_cast<size_t>(c.byte), static_cast<uint16_t>(c.stored)));
    TextBoxDefinition box;
    LOADTEXTBOX(box, 0);
    EXPECT_EQ(c.member ? box.*c.member : box.choice_set_tag[0], c.want);
  }
  // With preference bit 32 tags go up to 15999.
  SETPREFBIT(32, true);
  write_say(patched_le16(say, 305, 16000));
  TextBoxDefinition box;
  LOADTEXTBOX(box, 0);
  EXPECT_EQ(box.replace_cond, 15999);
}

TEST_F(TextBoxTest, InvalidRecordsAndShortLumps) {
  write_say(say_lump({full_box()}));
  TextBoxDefinition box;
  LogWatch log;
  LOADTEXTBOX(box, 9);
  EXPECT_TRUE(log.has("LoadTextBox: invalid record: 9"));
  EXPECT_EQ(box, full_box());  // record 0 instead

  // With no valid record at all, record 0 logs and leaves the box as it was.
  gamedata_game.gen[genHighestTextbox] = -1;
  box.box_y = 77;
  // Record 0 is the fallback for other invalid records, so it has nothing left to fall back to;
  // box_y 77 shows that the box was not touched.
  LOADTEXTBOX(box, 0);
  EXPECT_TRUE(log.has("LoadTextBox: invalid record: 0"));
  EXPECT_EQ(box.box_y, 77);
  SAVETEXTBOX(box, 0);
  EXPECT_TRUE(log.has("SaveTextBox: invalid record: 0"));
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(lumpprefix + ".say"), say_lump({full_box()}));

  // A record past the lump's end, or cut short, reads as zeros.
  gamedata_game.gen[genHighestTextbox] = 5;
  // truncated() takes 90 bytes off the end, which leaves bytes 0 to 331. A value that loses just
  // its high byte keeps the low one, so gold_cond is still 21.
  write_say(truncated(say_lump({full_box()}), 422 - 332));
  LOADTEXTBOX(box, 0);
  EXPECT_EQ(box.lines[7], "last line");
  EXPECT_EQ(box.gold_cond, 21);   // bytes 331-332: the low byte is the lump's last
  EXPECT_EQ(box.gold_change, 0);  // bytes 333-334 missing
  EXPECT_EQ(box.box_shrink, 0);
  LOADTEXTBOX(box, 3);
  TextBoxDefinition zero;
  zero.lines.assign(8, "");
  zero.box_shrink = zero.portrait_palette = 0;
  EXPECT_EQ(box, zero);
}

TEST_F(TextBoxTest, LinesAndCaptionsOnSave) {
  TextBoxDefinition box;
  box.lines = {std::string(40, 'a') + "", "two", "", "", "", "", "", "", "ninth"};
  box.choice_caption = {std::string(20, 'c'), "No \xFF"};
  write_say(say_lump({TextBoxDefinition()}));
  SAVETEXTBOX(box, 0);
  // The ninth line has no room in the record and brings up one error screen, yet the save goes on:
  // the first eight lines are kept, 40 characters are cut to 38 and the caption of 20 to 15.
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_NE(error_screens[0].find("Can't save all textbox lines"), std::string::npos);
  TextBoxDefinition loaded;
  LOADTEXTBOX(loaded, 0);
  EXPECT_EQ(loaded.lines, (std::vector<std::string>{std::string(38, 'a'), "two", "", "", "", "", "", ""}));
  EXPECT_EQ(loaded.choice_caption[0], std::string(15, 'c'));
  EXPECT_EQ(loaded.choice_caption[1], "No \xFF");
}

TEST_F(TextBoxTest, LineHelpers) {
  TextBoxDefinition box;
  box.lines = {"x", "", "y", "", ""};
  // The result is an index: 2 is the line "y", and -1 means that no line has text.
  EXPECT_EQ(TEXT_BOX_LAST_LINE(box.lines), 2);
  EXPECT_EQ(TEXT_BOX_LAST_LINE({"", ""}), -1);
  box.lines = {"Hello", "", "world", "", ""};
  // Blank lines between texts stay, those at the end are dropped.
  EXPECT_EQ(TEXTBOX_LINES_TO_STRING(box, "\n"), "Hello\n\nworld");
  box.lines = {"", ""};
  EXPECT_EQ(TEXTBOX_LINES_TO_STRING(box, "\n"), "");

  // Text breaks at spaces to stay within 38 characters, and at the line feed. The first line has
  // 34 characters, and " lazy" would make it 39.
  TEXTBOX_TRANSLATION_TO_LINES(box, "The quick brown fox jumps over the lazy dog and runs away\nfast");
  EXPECT_EQ(box.lines, (std::vector<std::string>{"The quick brown fox jumps over the", "lazy dog and runs away", "fast"}));

  struct Height {
    int32_t shrink;
    int32_t lines;  // non-empty lines from the top
    int32_t want;
  } heights[] = {{5, 8, 68}, {0, 1, 88}, {-1, 0, 88}, {-1, 1, 16}, {-1, 2, 32}, {-1, 3, 40}, {-1, 8, 90}};
  // A shrink of 0 or more takes 4 pixels a step from 88, so 5 gives 88 - 20 = 68. With -1 the
  // height follows the lines: 3 and 8 lines give 10 pixels a line plus 10, so 40 and 90, while 0,
  // 1 and 2 lines have heights outside that rule.
  for (const Height& h : heights) {
    SCOPED_TRACE(std::to_string(h.shrink) + "/" + std::to_string(h.lines));
    TextBoxDefinition b;
    b.box_shrink = h.shrink;
    b.lines.assign(8, "");
    for (int32_t i = 0; i < h.lines; ++i) b.lines[i] = "text";
    EXPECT_EQ(GET_TEXT_BOX_HEIGHT(b), h.want);
  }
}

TEST_F(TextBoxTest, PreviewLine) {
  use_block_font();
  TextBoxDefinition box;
  box.lines = {"  Hello  ", "", "  brave new  ", "world", "", "", "", ""};
  // Each line is trimmed and joined to the next with a space; the blank second line brings its own
  // space, hence the two after "Hello".
  EXPECT_EQ(TEXTBOX_PREVIEW_LINE(box, 800), "Hello  brave new world");
  // Stops adding lines once the width is reached, then cuts at it (8 pixels a character).
  EXPECT_EQ(TEXTBOX_PREVIEW_LINE(box, 48), "Hello");
  // 30 pixels hold 3 whole characters of 8 pixels, and the codes follow the cut text.
  EXPECT_EQ(TEXTBOX_PREVIEW_LINE(box, 30), "Hel${K-1}${KB-1}${F-1}");

  write_say(say_lump({TextBoxDefinition(), box}));
  EXPECT_EQ(TEXTBOX_PREVIEW_LINE(1, 800), "Hello  brave new world");
  EXPECT_EQ(TEXTBOX_PREVIEW_LINE(0, 800), "");
  // Box 6 is past the highest, 5, and gives the same blank text as box 0.
  EXPECT_EQ(TEXTBOX_PREVIEW_LINE(6, 800), "");
  reset_text_state();
}

}  // namespace
