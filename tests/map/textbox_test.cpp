/*
 * Follows text boxes from loading to closing. LOADSAY reads a box from the game's lump and builds
 * its slices, UPDATE_TEXTBOX reveals it line by line, and TEXT_BOX_CONTROLS or ADVANCE_TEXT_BOX
 * ends it and runs its after-box actions. Results are read from state_play.text_box_display, the
 * slice tree and the script queue. Sounds, shops, inns and save pickers are replaced by fakes that
 * append to the shared notes list, so the order of events can be compared as text. Tests of single
 * after-box actions put a definition straight into the display and skip the loading.
 */
#include "map/textbox.h"

#include "../ui/uitest.h"
#include "audio/musicbackend.h"
#include "battle/battlehooks.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/stringlist.h"
#include "gamedata/textbox.h"
#include "map/menustack.h"
#include "mapslicetest.h"
#include "menus/inn.h"
#include "menus/shop.h"
#include "os/debug.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "script/scriptmisc.h"
#include "script/triggers.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/inventory.h"
#include "state/menustack.h"
#include "state/npcinstances.h"
#include "state/party.h"
#include "state/partyupdates.h"
#include "state/tags.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/mapbuilder.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// What the audio backend, the shell's hooks and the battle were asked to do,
// in order.
std::vector<std::string> notes;
void note(const std::string& what) { notes.push_back(what); }

// A fake audio backend: every sound effect loads into the slot of its own
// number; plays, stops and music stops are noted.
std::set<int32_t> loaded_sfx;
// Answers -1 until fake_sound_load has recorded the number. From then on slot and sound number are
// the same, so a note such as "sfx 3" names the sound itself.
int32_t fake_slot_with_id(int32_t num) { return loaded_sfx.count(num) ? num : -1; }
int32_t fake_sound_load(const std::string&, int32_t num) {
  loaded_sfx.insert(num);
  return num;
}
void fake_sound_play(int32_t slot, int32_t, float) { note("sfx " + std::to_string(slot)); }
void fake_sound_stop(int32_t slot) { note("stop sfx " + std::to_string(slot)); }
void fake_music_stop() { note("music stop"); }

// A box's sfx and letter_sound are stored as number plus one too: sfx 10 in a definition shows up
// in the notes as "sfx 9".
constexpr int32_t kAcceptSound = 3;   // gen(173) holds sound + 1
constexpr int32_t kCursorSound = 4;   // gen(175)
constexpr int32_t kLineSound = 6;     // gen(176)

// A box of these lines (8 as loaded), every condition 0 (never).
TextBoxDefinition box_with_lines(std::vector<std::string> lines) {
  TextBoxDefinition b;
  // Fills up with empty strings, so tests need to give only the lines they care about.
  lines.resize(8);
  b.lines = lines;
  return b;
}

// Sets up a game on disk, the slice tree of map mode and the fakes. Tests write their boxes with
// write_boxes, open one with LOADSAY and clear notes just before the step they want to observe.
class MapTextBoxTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    record_error_screens();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/" + archinym;
    std::filesystem::create_directories(workingdir);
    std::filesystem::create_directories("tmp");
    tmpdir = std::filesystem::absolute("tmp").string() + "/";

    notes.clear();
    loaded_sfx.clear();
    // The backend table is a global shared with other tests; the copy lets TearDown put the real
    // functions back.
    saved_backend_ = music_backend;
    music_backend.SOUND_SLOT_WITH_ID = &fake_slot_with_id;
    music_backend.SOUND_LOAD = &fake_sound_load;
    music_backend.SOUND_PLAY = &fake_sound_play;
    music_backend.SOUND_STOP = &fake_sound_stop;
    music_backend.MUSIC_STOP = &fake_music_stop;

    // The snapshot is taken when the shop opens, so the note also proves which gold, item and tag
    // actions had already run.
    shop_menu_seam = [](int32_t shop) { note("shop " + std::to_string(shop) + snapshot()); };
    inn_prompt_seam = [](int32_t price, int32_t) {
      note("inn " + std::to_string(price));
      return inn_accepted;
    };
    game_hooks.PICKSAVE = [] {
      note("pick save");
      return picked;
    };
    game_hooks.PICKLOAD = [](bool, bool) {
      note("pick load");
      return picked;
    };
    std::filesystem::create_directories("saves");
    save_run.savedir = std::filesystem::absolute("saves").string();
    write_file_bytes(lumpprefix + ".gen", gen_lump({}));  // saving checks caps against it
    inn_accepted = false;
    // -2 is the pickers' answer for a cancelled choice, while 0 and up are slots.
    picked = -2;
    save_game.lastsaveslot = 0;

    gamedata_game.gen[genAcceptSound] = kAcceptSound + 1;
    gamedata_game.gen[genCursorSound] = kCursorSound + 1;
    gamedata_game.gen[genTextboxLineSound] = kLineSound + 1;
    gamedata_game.gen[genHighestTextbox] = 20;
    gamedata_game.gen[genHighestFormation] = 5;
    gamedata_game.gen[genHighestShop] = 5;
    gamedata_game.gen[genHighestHero] = 5;
    gamedata_game.gen[genHighestItem] = 20;
    gamedata_game.gen[genHighestMenu] = 5;
    set_up_map_mode_slices();
    // The word holds the highest portrait record less a fixed offset, so the offset is taken off
    // here to make 40 the highest.
    gamedata_game.gen[sprite_sizes[8].last_record_word] = 40 - sprite_sizes[8].last_record_offset;  // portraits up to 40
  }
  void TearDown() override {
    // The box's slices hang below the game's slice tree, so they go first; otherwise root_slice
    // would point into a tree that was already taken down.
    CLEANUP_TEXT_BOX();
    CLEANUP_GAME_SLICES();
    music_backend = saved_backend_;
    UiTest::TearDown();
  }

  // Gold and how many of item 2 the party holds, for the notes that show
  // which actions ran before them.
  static std::string snapshot() {
    return " (gold " + std::to_string(state_play.gold) + ", item 2 x" + std::to_string(inventory_count(2)) + ", tag 9 " +
           std::to_string(ISTAG(9, 0) ? 1 : 0) + ")";
  }
  static int32_t inventory_count(int32_t item) {
    // An item may be spread over several slots, so the amounts are added up.
    int32_t n = 0;
    for (const InventorySlot& s : state_play.inventory)
      if (s.used && s.id == item) n += s.num;
    return n;
  }

  // Boxes 0.. into the game's .say lump at record_size bytes a record, and
  // the maps' lumps.
  void write_boxes(const std::vector<TextBoxDefinition>& boxes, int32_t record_size = 422,
                   const std::vector<MapBuilder>& maps = {}) {
    // Starts from the current record sizes and changes the one for text boxes alone, so the other
    // lumps keep their layout.
    std::vector<int32_t> sizes;
    for (int32_t e = 0; e < kBinsizeEntries; e++) sizes.push_back(CURBINSIZE(e));
    sizes[binSAY] = record_size;
    // Lumps of an earlier call may still be open, and they are about to be written again.
    close_lazily_closed_files();
    GameBuilder game;
    game.add_lump("binsize.bin", binsize_lump(sizes)).add_lump("quest.say", say_lump(boxes, record_size));
    if (!maps.empty()) add_maps(game, archinym, maps);
    ASSERT_EQ(game.write_rpgdir(workingdir), "");
    // A test may call this again with another record size, and the cached one would then cut the
    // records at the wrong places.
    CLEAR_BINSIZE_CACHE();
  }
  static Slice* find(int32_t code) {
    // Without a box on show there is no root to search, and the answer is null as for a slice that
    // isn't there.
    return state_play.text_box_display.root_slice ? LOOKUPSLICE(code, state_play.text_box_display.root_slice) : nullptr;
  }

  static inline bool inn_accepted = false;
  static inline int32_t picked = -2;
  // The saves folder holds exactly these slots, each a saved game.
  static void put_used_slots(const std::set<int32_t>& slots) {
    // Slots written by an earlier case would otherwise be taken for saves of the current one.
    std::filesystem::remove_all(save_run.savedir);
    std::filesystem::create_directories(save_run.savedir);
    for (int32_t slot : slots) write_file_bytes(SAVE_SLOT_FILE(slot), placeholder_save());
  }
  // A small save with a marker node. A slot whose bytes still equal this one has not been saved
  // to, which is how note_save_folder tells used slots from rewritten ones.
  static std::string placeholder_save() { return reload_lump(Tree{"rsav", {Tree{"ver", 6}, Tree{"placeholder"}}}); }
  // "erase N" for each slot of before that is gone; "save N" for each slot
  // file written since put_used_slots, with the state the file holds.
  static void note_save_folder(const std::set<int32_t>& before) {
    // Read from the folder after the fact, so erases are noted before saves whatever order they
    // happened in, and saves appear in slot order.
    for (int32_t slot : before)
      if (!std::filesystem::exists(SAVE_SLOT_FILE(slot))) note("erase " + std::to_string(slot));
    // Goes up to 1001, two past the last valid slot 999, to catch a write to a slot that is out of
    // range.
    for (int32_t slot = 0; slot <= 1001; ++slot) {
      if (!std::filesystem::exists(SAVE_SLOT_FILE(slot))) continue;
      if (before.count(slot) && read_file_bytes(SAVE_SLOT_FILE(slot)) == placeholder_save()) continue;
      note("save " + std::to_string(slot) + saved_snapshot(slot));
    }
  }
  // snapshot() of the game as the slot holds it; the running state is kept.
  static std::string saved_snapshot(int32_t slot) {
    // Loading a save overwrites the running game, so the three values that snapshot() shows are
    // put aside and restored. The rest of what the load changes stays changed, so tests do this
    // last.
    const int32_t old_gold = state_play.gold;
    const auto old_inventory = state_play.inventory;
    const auto old_tags = state_play.tags;
    // Gold, items and tags are emptied before the load, so what the snapshot shows must have come
    // from the save.
    state_play.gold = 0;
    CLEANINVENTORY(state_play.inventory);
    std::fill(state_play.tags.begin(), state_play.tags.end(), 0);
    const std::string error = NEW_LOADGAME(slot, "");
    // The text has to be built before the old values go back. A failed load puts its error message
    // into the note, where the comparison will show it.
    const std::string text = error.empty() ? snapshot() : " (" + error + ")";
    state_play.gold = old_gold;
    state_play.inventory = old_inventory;
    state_play.tags = old_tags;
    return text;
  }
  MusicBackendTable saved_backend_;
};

// ---- Loading -----------------------------------------------------------------------

TEST_F(MapTextBoxTest, ReplacementBoxesAreFollowedByTheirConditions) {
  auto replaced = [](int32_t cond, int32_t with) {
    // Conditions are tag numbers: 0 does not hold, a positive number holds while that tag is on,
    // and -1 holds throughout these tests. A negative replace_with names a script instead of a
    // box.
    TextBoxDefinition b = box_with_lines({"x"});
    b.replace_cond = cond;
    b.replace_with = with;
    return b;
  };
  SETTAG(7, -1);
  const struct {
    const char* what;
    std::vector<TextBoxDefinition> boxes;  // boxes 1..
    int32_t shown;                         // -1: a script instead
  } cases[] = {
      {"tag 0 never holds", {replaced(0, 2), replaced(0, 0)}, 1},
      {"a tag that is off", {replaced(8, 2), replaced(0, 0)}, 1},
      {"a chain whose tags hold", {replaced(-1, 2), replaced(7, 3), replaced(0, 0)}, 3},
      {"a box replaced by itself", {replaced(-1, 1)}, 1},
      {"a script replaces the box reached", {replaced(-1, 2), replaced(7, -5)}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Box 0 is a filler, so that the position in the list is the box number. In the third case box
    // 1 leads to 2 by -1, 2 leads to 3 by tag 7, and box 3 has no replacement.
    std::vector<TextBoxDefinition> boxes = {TextBoxDefinition{}};
    boxes.insert(boxes.end(), c.boxes.begin(), c.boxes.end());
    write_boxes(boxes);
    CLEANUP_TEXT_BOX();
    DEQUEUE_SCRIPTS();
    // A speaker set beforehand shows that an opened box keeps it, while a script in place of the
    // box clears it.
    state_play.text_box_display.speaker_npc = 4;
    LOADSAY(1);
    EXPECT_EQ(error_context, "");
    if (c.shown > 0) {
      EXPECT_EQ(state_play.text_box_display.box_id, c.shown);
      EXPECT_TRUE(TEXTBOX_SHOWING());
      EXPECT_TRUE(script_play.script_queue.empty());
      EXPECT_EQ(state_play.text_box_display.speaker_npc, 4);
      continue;
    }
    EXPECT_FALSE(TEXTBOX_SHOWING());
    EXPECT_EQ(state_play.text_box_display.root_slice, nullptr);
    EXPECT_EQ(state_play.text_box_display.speaker_npc, -1);
    ASSERT_EQ(script_play.script_queue.size(), 1u);
    EXPECT_EQ(script_play.script_queue[0]->script_id, 5);
    EXPECT_EQ(script_play.script_queue[0]->trigger_type, "textbox instead");
    // The trigger names the box whose replacement was the script, not box 1, which was asked for.
    EXPECT_EQ(script_play.script_queue[0]->trigger_loc, "box 2");
    EXPECT_EQ(script_play.script_queue[0]->argc, 0);
    EXPECT_NE(script_play.script_queue[0]->double_trigger_check, 0);
  }
}

// Two boxes that replace each other would go on for ever. The limit ends the search with a log
// message, and the box reached by then is still shown.
TEST_F(MapTextBoxTest, ACycleOfReplacementBoxesStopsWithAReportedError) {
  TextBoxDefinition a = box_with_lines({"A"}), b = box_with_lines({"B"});
  a.replace_cond = b.replace_cond = -1;
  a.replace_with = 2;
  b.replace_with = 1;
  write_boxes({TextBoxDefinition{}, a, b});
  LogWatch log;
  LOADSAY(1);
  EXPECT_TRUE(TEXTBOX_SHOWING());
  EXPECT_EQ(state_play.text_box_display.box_id, 1);  // 100 replacements from box 1 lead back to it
  EXPECT_TRUE(log.has("Textbox 1: replacement boxes go on past 100")) << log.text();
}

TEST_F(MapTextBoxTest, OpeningActions) {
  TextBoxDefinition b = box_with_lines({"Hello"});
  b.tagset_cond = -1;
  // A positive number switches its tag on and a negative one switches it off, so tag 6 is switched
  // on beforehand to make the change visible.
  b.tagset_a = 5;
  b.tagset_b = -6;
  b.has_choices = true;
  b.choice_caption = {"Yes", "No"};
  b.backdrop_id = 3;
  b.sfx = 10;
  b.song = -1;
  TextBoxDefinition silent = box_with_lines({"Quiet"});
  silent.tagset_a = 8;  // condition 0: never
  write_boxes({TextBoxDefinition{}, b, silent});
  SETTAG(6, -1);
  script_run.current_song = 4;
  LOADSAY(1);
  EXPECT_EQ(ISTAG(5, 0), -1);
  EXPECT_EQ(ISTAG(6, 0), 0);
  EXPECT_EQ(gamedata_game.gen[genTextboxBackdrop], 3);
  // The song playing when the box opened is remembered before the box's own music of -1 stops it,
  // so that closing can bring it back.
  EXPECT_EQ(state_play.text_box_display.music_before, 4);
  EXPECT_EQ(script_run.current_song, -1);
  EXPECT_EQ(notes, (std::vector<std::string>{"sfx 3", "music stop", "sfx 9"}));
  EXPECT_EQ(state_play.text_box_display.choice_cursor.pt, 0);
  EXPECT_EQ(state_play.text_box_display.choice_cursor.last, 1);
  // No line is out yet; the first UPDATE_TEXTBOX makes this 0, the index of the first line.
  EXPECT_EQ(state_play.text_box_display.lines_shown, -1);
  EXPECT_EQ(state_play.text_box_display.all_lines_shown, 0);

  // Music 0 leaves the song and music_before alone; nothing else opens.
  notes.clear();
  script_run.current_song = 2;
  LOADSAY(2);
  EXPECT_EQ(script_run.current_song, 2);
  EXPECT_EQ(state_play.text_box_display.music_before, 4);
  EXPECT_EQ(ISTAG(8, 0), 0);
  // Unlike the song, a backdrop of 0 is written through, which takes the first box's backdrop off
  // the screen.
  EXPECT_EQ(gamedata_game.gen[genTextboxBackdrop], 0);
  EXPECT_TRUE(notes.empty()) << testing::PrintToString(notes);
}

TEST_F(MapTextBoxTest, AMenuOpensOnlyWhenItsConditionHolds) {
  for (int32_t cond : {0, -1}) {
    SCOPED_TRACE(cond);
    TextBoxDefinition b = box_with_lines({"Menu"});
    b.menu_cond = cond;
    b.menu_id = 2;
    write_boxes({TextBoxDefinition{}, b});
    // The menu stack has to be empty at the start of both passes: top_menu is then -1, and 0 means
    // that one menu was opened.
    CLOSE_ALL_MENUS();
    LOADSAY(1);
    EXPECT_EQ(state_play.top_menu, cond ? 0 : -1);
  }
}

TEST_F(MapTextBoxTest, LinesGetTheirEmbedCodesAndAreCutTo38Characters) {
  GAMESTATE.party[0].id = 0;
  GAMESTATE.party[0].name = "Wrenwrenwren";
  write_boxes({TextBoxDefinition{}, box_with_lines({std::string(30, 'x') + "${P0}", "", "Hi ${P0}"})});
  LOADSAY(1);
  const std::vector<std::string>& lines = state_play.text_box_display.definition.lines;
  // The cut comes after the code is replaced: 30 letters and a name of 12 make 42, and 8 letters
  // of the name fit into 38. The stored line itself, 35 characters long, was within the limit.
  EXPECT_EQ(lines[0], std::string(30, 'x') + "Wrenwren");
  EXPECT_EQ(lines[2], "Hi Wrenwrenwren");
  // Every line ends in a line feed, empty ones too.
  Slice* text = find(SL_TEXTBOX_TEXT);
  ASSERT_NE(text, nullptr);
  // Eight line feeds for eight lines: two before the greeting, one that ends it and five for the
  // empty lines after it.
  EXPECT_EQ(GETTEXTSLICEDATA(text)->s, lines[0] + "\n\nHi Wrenwrenwren\n\n\n\n\n\n");
}

// ---- Slices ------------------------------------------------------------------------

TEST_F(MapTextBoxTest, TheSliceTreeOfABoxWithAPortraitAndAChoice) {
  TextBoxDefinition b = box_with_lines({"one", "two"});
  b.box_y = 5;
  b.box_style = 2;
  b.text_colour = 40;
  b.portrait_kind = 1;
  b.portrait_ref = 7;
  b.portrait_palette = 3;
  b.portrait_x = 20;
  b.portrait_y = 10;
  b.portrait_frame = true;
  b.has_choices = true;
  b.choice_caption = {"Yes", "Not now"};
  write_boxes({TextBoxDefinition{}, b});
  LOADSAY(1);
  Slice* root = state_play.text_box_display.root_slice;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Parent, state_game.SliceTable.TextBox);
  EXPECT_EQ(root->Lookup, SL_TEXTBOX_ROOT);
  EXPECT_EQ(root->Fill, 0);
  EXPECT_EQ(root->Height, state_game.SliceTable.TextBox->Height);

  Slice* box = find(SL_TEXTBOX_BOX);
  ASSERT_NE(box, nullptr);
  // box_y counts in steps of 4 pixels from a margin of 4: 5 * 4 + 4 = 24.
  EXPECT_EQ(box->Y, 24);
  EXPECT_EQ(box->Width, 312);
  EXPECT_EQ(box->Height, GET_TEXT_BOX_HEIGHT(b));
  EXPECT_EQ(GETRECTANGLESLICEDATA(box)->style, 2);
  EXPECT_EQ(GETRECTANGLESLICEDATA(box)->translucent, 1);  // dithered without solid_back

  Slice* text = find(SL_TEXTBOX_TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(GETTEXTSLICEDATA(text)->col, 40);
  EXPECT_TRUE(GETTEXTSLICEDATA(text)->outline);
  // A limit of 0 lines keeps the text hidden until UPDATE_TEXTBOX starts to reveal it.
  EXPECT_EQ(GETTEXTSLICEDATA(text)->line_limit, 0);

  Slice* frame = find(SL_TEXTBOX_PORTRAIT_BOX);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Parent, box);
  // The frame sits 4 pixels left of and 3 above the portrait position in the definition: 20 - 4 =
  // 16 and 10 - 3 = 7.
  EXPECT_EQ((XYPair{frame->X, frame->Y}), (XYPair{16, 7}));
  EXPECT_EQ((XYPair{frame->Width, frame->Height}), (XYPair{50, 50}));
  EXPECT_EQ(GETRECTANGLESLICEDATA(frame)->style, 2);
  Slice* sprite = find(SL_TEXTBOX_PORTRAIT);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(GETSPRITESLICEDATA(sprite)->spritetype, 8);
  EXPECT_EQ(GETSPRITESLICEDATA(sprite)->record, 7);
  EXPECT_EQ(GETSPRITESLICEDATA(sprite)->pal, 3);

  Slice* choices = find(SL_TEXTBOX_CHOICE_BOX);
  ASSERT_NE(choices, nullptr);
  EXPECT_EQ(choices->Parent, root);
  // The longer caption, "Not now", sets the width: 7 letters of 8 pixels and 10 pixels of margin
  // make 66.
  EXPECT_EQ(choices->Width, 8 * 7 + 10);
  EXPECT_EQ(choices->Height, 24);
  EXPECT_EQ(choices->Y, box->Y + box->Height + 12);
  for (int32_t i = 0; i < 2; ++i) {
    Slice* caption = find(i == 0 ? SL_TEXTBOX_CHOICE0 : SL_TEXTBOX_CHOICE1);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->Parent, choices);
    EXPECT_EQ(caption->Y, 10 * i + 2);
    EXPECT_EQ(GETTEXTSLICEDATA(caption)->s, b.choice_caption[i]);
  }

  // Near the bottom the choice box moves up to y 32; a box without a frame
  // draws nothing behind its text.
  b.box_y = 38;
  b.hide_box = true;
  write_boxes({TextBoxDefinition{}, b});
  LOADSAY(1);
  EXPECT_EQ(find(SL_TEXTBOX_CHOICE_BOX)->Y, 32);
  EXPECT_EQ(GETRECTANGLESLICEDATA(find(SL_TEXTBOX_BOX))->translucent, 2);
  EXPECT_EQ(GETRECTANGLESLICEDATA(find(SL_TEXTBOX_BOX))->border, -2);
}

TEST_F(MapTextBoxTest, PortraitsOfEveryKind) {
  HeroDefinition absent(0);
  absent.portrait_sprite = 12;
  absent.portrait_palette = 4;
  write_file_bytes(workingdir + "/heroes.reld", heroes_reld_lump({{0, HeroDefinition(0)}, {1, HeroDefinition(1)},
                                                                   {2, HeroDefinition(2)}, {3, absent}}));
  GAMESTATE.party[1].id = 2;
  GAMESTATE.party[1].portrait_pic = 30;
  GAMESTATE.party[1].portrait_pal = 5;
  // Party slot 0 is empty, so the hero in slot 1 walks first, at rank 0. The party was edited
  // directly, and this call brings the walking order up to date before a portrait is looked up by
  // rank.
  UPDATE_HEROW_ON_PARTY_CHANGE();
  const struct {
    const char* what;
    int32_t kind, ref;
    int32_t record, pal;  // record -1: no portrait
  } cases[] = {
      {"none", 0, 3, -1, 0},
      {"a picture", 1, 9, 9, 6},
      {"the hero at caterpillar rank 0", 2, 0, 30, 5},
      {"an empty rank", 2, 3, -1, 0},
      {"the hero in party slot 1", 3, 1, 30, 5},
      {"an empty party slot", 3, 0, -1, 0},
      {"a party slot out of range", 3, 41, -1, 0},
      {"hero 2, in the party", 4, 2, 30, 5},
      {"hero 3, not in the party: its definition's", 4, 3, 12, 4},
      {"an unknown kind", 5, 1, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextBoxDefinition b = box_with_lines({"face"});
    b.portrait_kind = c.kind;
    b.portrait_ref = c.ref;
    // Palette 6 is used for the plain picture alone; hero portraits bring their own, 5 from the
    // party or 4 from the definition.
    b.portrait_palette = 6;
    write_boxes({TextBoxDefinition{}, b});
    LOADSAY(1);
    Slice* sprite = find(SL_TEXTBOX_PORTRAIT);
    if (c.record < 0) {
      EXPECT_EQ(sprite, nullptr);
      // Without a portrait its frame isn't built either, so neither lookup finds a slice.
      EXPECT_EQ(find(SL_TEXTBOX_PORTRAIT_BOX), nullptr);
      continue;
    }
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(GETSPRITESLICEDATA(sprite)->record, c.record);
    EXPECT_EQ(GETSPRITESLICEDATA(sprite)->pal, c.pal);
  }
}

TEST_F(MapTextBoxTest, TranslationsReplaceTheTextAndMayFreeTheHeight) {
  gamedata_game.translations.CONSTRUCT(16, type_table_integer, false);
  // Set before the entries go in: the table holds the strings made with new below, and DESTRUCT at
  // the end of the test frees them through this function.
  gamedata_game.translations.value_delete = &TRANSLATIONSTRING_DELETE;
  gamedata_game.translations.SET("tb1", reinterpret_cast<intptr_t>(new TranslationString{"Bonjour tout le monde"}));
  // Keys are made of the box number and, for captions, the choice number. Choice 0 has no entry
  // and keeps its "Yes".
  gamedata_game.translations.SET("tb1c1", reinterpret_cast<intptr_t>(new TranslationString{"Non"}));
  const struct {
    const char* what;
    int32_t shrink, lines;
    int32_t shrink_after;
  } cases[] = {
      // Two lines fit in 10 * 1 + 20 = 30 pixels: 88 - 4 * 14 = 32 is within 9.
      {"a stored height near the text's", 14, 2, -1},
      // 88 - 4 * 5 = 68 pixels is 38 away: hand-set, kept.
      {"a hand-set height", 5, 2, 5},
      {"automatic already", -1, 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextBoxDefinition b = box_with_lines({"Hello", "world"});
    b.box_shrink = c.shrink;
    // Far too low at 60 * 4 + 4 = 244 pixels, so loading has to move the box up until its bottom
    // edge is on the screen.
    b.box_y = 60;
    b.has_choices = true;
    b.choice_caption = {"Yes", "No"};
    write_boxes({TextBoxDefinition{}, b});
    LOADSAY(1);
    const TextBoxDefinition& shown = state_play.text_box_display.definition;
    EXPECT_EQ(shown.box_shrink, c.shrink_after);
    EXPECT_EQ(shown.lines[0], "Bonjour tout le monde");
    EXPECT_EQ(shown.choice_caption[0], "Yes");
    EXPECT_EQ(shown.choice_caption[1], "Non");
    // Kept on the 200-line screen.
    EXPECT_EQ(shown.box_y, (200 - 4 - GET_TEXT_BOX_HEIGHT(shown)) / 4);
  }
  gamedata_game.translations.DESTRUCT();
}

// ---- The reveal and the controls ---------------------------------------------------

TEST_F(MapTextBoxTest, LinesAppearOneAFrameWithTheirSound) {
  const struct {
    const char* what;
    // 0 takes the game's line sound, a positive number is the box's own sound plus one, and -1
    // keeps the box silent.
    int32_t letter_sound;
    std::vector<std::string> sounds;  // per frame, "" silent
  } cases[] = {
      {"the game's line sound", 0, {"sfx 6", "", "sfx 6", "sfx 6", "", "", "", ""}},
      {"the box's own", 2, {"sfx 1", "", "sfx 1", "sfx 1", "", "", "", ""}},
      {"none", -1, {"", "", "", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextBoxDefinition b = box_with_lines({"one", "   ", "three", "four"});
    b.letter_sound = c.letter_sound;
    write_boxes({TextBoxDefinition{}, b});
    LOADSAY(1);
    Slice* text = find(SL_TEXTBOX_TEXT);
    ASSERT_NE(text, nullptr);
    std::vector<std::string> sounds;
    std::vector<int32_t> limits;
    // A box has eight lines, empty ones included, so it takes eight frames to appear. The line
    // made of spaces and the four empty ones at the end use up their frame without a sound.
    for (int32_t frame = 0; frame < 8; ++frame) {
      EXPECT_FALSE(state_play.text_box_display.all_lines_shown);
      notes.clear();
      UPDATE_TEXTBOX();
      sounds.push_back(notes.empty() ? "" : notes.back());  // a sound is stopped before it plays again
      limits.push_back(GETTEXTSLICEDATA(text)->line_limit);
    }
    EXPECT_EQ(sounds, c.sounds);
    // The last step sets -1, no limit, instead of 8; all_lines_shown turns true in that same
    // frame.
    EXPECT_EQ(limits, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, -1}));
    EXPECT_TRUE(state_play.text_box_display.all_lines_shown);
    notes.clear();
    UPDATE_TEXTBOX();  // nothing more to reveal
    EXPECT_TRUE(notes.empty());
    // lines_shown stops at 7, the index of the last line, however many frames follow.
    EXPECT_EQ(state_play.text_box_display.lines_shown, 7);
  }
}

TEST_F(MapTextBoxTest, TheUseKeyOrAClickAdvancesAFullyShownBox) {
  TextBoxDefinition plain = box_with_lines({"plain"}), choice = box_with_lines({"choose"});
  choice.has_choices = true;
  choice.choice_caption = {"Yes", "No"};
  write_boxes({TextBoxDefinition{}, plain, choice});
  const struct {
    const char* what;
    int32_t box;
    // inside matters for the choice box alone, and revealed decides whether the eight frames of
    // line reveal are played before the input.
    bool clicks_advance, click, inside, use_key, suspended, revealed;
    bool advances;
  } cases[] = {
      {"the use key", 1, false, false, false, true, false, true, true},
      {"nothing pressed", 1, false, false, false, false, false, true, false},
      {"a click without click_textboxes", 1, false, true, false, false, false, true, false},
      {"a click anywhere", 1, true, true, false, false, false, true, true},
      {"a click outside the choice box", 2, true, true, false, false, false, true, false},
      {"a click inside the choice box", 2, true, true, true, false, false, true, true},
      {"box advancing suspended", 1, false, false, false, true, true, true, false},
      {"lines still appearing", 1, false, false, false, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RELOAD::Node* mouse = RELOAD::GETORCREATECHILD(GET_GENERAL_RELD(), "mouse");
    RELOAD::SETCHILDNODE(mouse, "click_textboxes", int64_t{c.clicks_advance ? 1 : 0});
    general_reld_changed();
    // Suspend bit 7 holds a box open: the use key is read but does not advance it.
    gamedata_game.gen[genSuspendBits] = c.suspended ? 1 << 7 : 0;
    LOADSAY(c.box);
    for (int32_t frame = 0; c.revealed && frame < 8; ++frame) UPDATE_TEXTBOX();
    DRAWSLICE(state_game.SliceTable.Root, vpage);  // places the slices the click is tested against
    if (Slice* choices = LOOKUPSLICE(SL_TEXTBOX_CHOICE_BOX, state_game.SliceTable.Root)) {
      // Five pixels to the right of the choice box's left edge or five to the left of it, at the
      // same height, so the two cases differ only in being inside.
      uitest::mouse.x = choices->ScreenX + (c.inside ? 5 : -5);
      uitest::mouse.y = choices->ScreenY + 5;
    }
    // The click goes down in one tick and comes up in the next.
    if (c.click) {
      uitest::mouse_down(1);
      SETKEYS(false);
      uitest::mouse_up(1);
    }
    if (c.use_key) press_now({SC_ENTER, SC_ANY_ENTER});
    else SETKEYS(false);
    TEXT_BOX_CONTROLS();
    EXPECT_EQ(!TEXTBOX_SHOWING(), c.advances);
    // Closes the boxes that the input left open, so the next case starts without one.
    CLEANUP_TEXT_BOX();
  }
}

TEST_F(MapTextBoxTest, TheChoiceCursorMovesByKeysAndByAPressOnACaption) {
  TextBoxDefinition b = box_with_lines({"Pick"});
  b.has_choices = true;
  b.choice_caption = {"Yes", "No"};
  write_boxes({TextBoxDefinition{}, b});
  LOADSAY(1);
  for (int32_t frame = 0; frame < 8; ++frame) UPDATE_TEXTBOX();
  notes.clear();
  press_now({SC_DOWN});
  TEXT_BOX_CONTROLS();
  // With a choice on show, Down moves the cursor from 0 to 1 and leaves the box open.
  EXPECT_EQ(state_play.text_box_display.choice_cursor.pt, 1);
  EXPECT_EQ(notes, (std::vector<std::string>{"sfx 4"}));  // the cursor sound

  // With mouse menus, hovering only colours a caption; pressing moves the cursor.
  RELOAD::SETCHILDNODE(RELOAD::GETORCREATECHILD(GET_GENERAL_RELD(), "mouse"), "mouse_menus", int64_t{1});
  general_reld_changed();
  DRAWSLICE(state_game.SliceTable.Root, vpage);
  Slice* yes = LOOKUPSLICE(SL_TEXTBOX_CHOICE0, state_game.SliceTable.Root);
  uitest::mouse.x = yes->ScreenX + 1;
  uitest::mouse.y = yes->ScreenY + 1;
  SETKEYS(false);
  CHOICEBOX_CONTROLS();
  EXPECT_EQ(state_play.text_box_display.choice_cursor.pt, 1);
  // Hover and cursor are kept apart: the pointer lies on caption 0 while caption 1 remains the
  // answer that advancing would take.
  EXPECT_EQ(state_play.text_box_display.choice_cursor.hover, 0);
  UPDATE_TEXTBOX();
  // Colours from the UI colour list are stored as -1 less their index, which keeps them apart from
  // plain palette colours of 0 and up.
  EXPECT_EQ(GETTEXTSLICEDATA(yes)->col, -1 - 37);  // "Mouse hover"
  const int32_t cursor_col = GETTEXTSLICEDATA(LOOKUPSLICE(SL_TEXTBOX_CHOICE1, state_game.SliceTable.Root))->col;
  // The selected caption flashes between UI colours 3 and 4, and which of them is up depends on
  // the frame, so both are accepted.
  EXPECT_TRUE(cursor_col == -1 - 3 || cursor_col == -1 - 4) << cursor_col;
  uitest::mouse_down(1);
  SETKEYS(false);
  // The cursor moves as soon as the button is down; no release has been sent yet.
  CHOICEBOX_CONTROLS();
  EXPECT_EQ(state_play.text_box_display.choice_cursor.pt, 0);

  // Suspend bit 12 stops the choice controls.
  gamedata_game.gen[genSuspendBits] = 1 << 12;
  press_now({SC_DOWN});
  TEXT_BOX_CONTROLS();
  EXPECT_EQ(state_play.text_box_display.choice_cursor.pt, 0);
}

// ---- Advancing ---------------------------------------------------------------------

// Every after-box action of one box, all conditions holding: the notes show
// their order, and what each saw of the actions before it.
TEST_F(MapTextBoxTest, AfterBoxActionsRunInTheirOrder) {
  // Runs once with full records and once with the older, shorter ones, whose missing fields have
  // to read as no action.
  for (int32_t record_size : {422, 400}) {
    SCOPED_TRACE(record_size);
    TextBoxDefinition b = box_with_lines({"Everything"});
    b.has_choices = true;
    b.choice_caption = {"A", "B"};
    // The entry at the cursor is applied on closing. The cursor is set to choice 1 below, so tag 9
    // is switched on, and the notes show "tag 9 1" from the battle onwards.
    b.choice_set_tag = {-9, 9};
    b.resume_music = true;
    b.sfx = 8;
    b.stop_sfx_on_close = true;
    b.gold_cond = -1;
    b.gold_change = 150;
    b.fight_cond = -1;
    b.fight_formation = 2;
    b.item_cond = -1;
    b.item_change = 3;
    b.shop_cond = -1;
    // Several of these words are stored as number plus one: item 3 gives item 2, shop 4 opens shop
    // 3, party 2 adds hero 1 and save_slot 6 writes slot 5. The formation and the door are not
    // shifted in this way.
    b.shop_or_inn = 4;
    b.party_cond = -1;
    b.party_add_remove = 2;
    b.savegame_cond = -1;
    b.save_slot = 6;
    b.door_cond = -1;
    b.door_id = 0;
    b.next_cond = -1;
    // A negative next box runs a script, here number 12, in place of another box.
    b.next_box = -12;
    // Door 0 of map 0 leads to its door 1 on tile (3, 2).
    MapBuilder map(std::vector<std::string>(10, std::string(16, '.')));
    map.door(1, 1).door(3, 2);
    DoorLink link;
    link.source_door = 0;
    link.dest_door = 1;
    map.door_link(link);
    write_boxes({TextBoxDefinition{}, b}, record_size, {map});
    GAMESTATE.map.current_map = 0;
    GAMESTATE.map.last_map = -1;
    state_game.gmap.assign(static_cast<size_t>(DIMBINSIZE(binMAP)) + 1, 0);
    PREPARE_MAP(false, false);
    // Pixel (20, 20) is tile (1, 1), where door 0 stands.
    SET_HEROPOS(0, {20, 20});
    CLEANUP_TEXT_BOX();
    reset_battle_hooks();
    // No real battle is played; the fade it asks for serves as the sign that it was started, with
    // the state at that moment.
    battle_hooks.QUEUE_FADE_IN = [](int32_t, int32_t) { note("battle" + snapshot()); };
    state_play.tags.fill(0);
    state_play.gold = 10;
    CLEANINVENTORY(state_play.inventory);
    GAMESTATE.party[0].id = 0;
    DEQUEUE_SCRIPTS();
    LOADSAY(1);
    state_play.text_box_display.choice_cursor.pt = 1;
    // Something other than 0, so that the check after closing shows the backdrop was really
    // cleared.
    gamedata_game.gen[genTextboxBackdrop] = 5;
    put_used_slots({});
    notes.clear();
    ADVANCE_TEXT_BOX();
    EXPECT_EQ(gamedata_game.gen[genTextboxBackdrop], 0);
    // The accept sound starts again; the map entered after the battle is
    // silent. Old 400-byte records hold no sound effect and no save actions.
    std::vector<std::string> want = {"stop sfx 3", "sfx 3", "music stop"};
    if (record_size == 422) want.push_back("stop sfx 7");
    // The gold, 10 + 150 = 160, is paid before the fight, and the item is handed over after it:
    // the battle sees none of item 2, the shop sees one.
    want.insert(want.end(), {"battle (gold 160, item 2 x0, tag 9 1)", "music stop",
                             "shop 3 (gold 160, item 2 x1, tag 9 1)"});
    if (record_size == 422) want.push_back("save 5 (gold 160, item 2 x1, tag 9 1)");
    EXPECT_GE(FINDHERO(1, 1, 0), 0);  // hero 1 joined
    EXPECT_EQ(HEROPOS(0), (XYPair{60, 40}));  // through the door
    ASSERT_EQ(script_play.script_queue.size(), 1u);
    EXPECT_EQ(script_play.script_queue[0]->script_id, 12);
    EXPECT_EQ(script_play.script_queue[0]->trigger_type, "textbox");
    EXPECT_EQ(script_play.script_queue[0]->trigger_loc, "box 1");
    EXPECT_FALSE(TEXTBOX_SHOWING());
    // Last, as reading the save back replaces the running game.
    note_save_folder({});
    EXPECT_EQ(notes, want);
  }
}

TEST_F(MapTextBoxTest, ABoxWithNoConditionsOnlyClosesAndAdvancingWithoutABoxIsHarmless) {
  TextBoxDefinition b = box_with_lines({"Bye"});
  b.gold_change = 500;  // condition 0: never
  b.item_change = 3;
  b.next_box = 2;
  write_boxes({TextBoxDefinition{}, b, box_with_lines({"second"})});
  state_play.gold = 10;
  // The second pass advances with no box open, and expects the same quiet result as closing a box
  // whose conditions are all 0.
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    if (shown) LOADSAY(1);
    gamedata_game.gen[genTextboxBackdrop] = 4;
    notes.clear();
    ADVANCE_TEXT_BOX();
    EXPECT_EQ(gamedata_game.gen[genTextboxBackdrop], 0);
    EXPECT_FALSE(TEXTBOX_SHOWING());
    EXPECT_EQ(state_play.gold, 10);
    EXPECT_EQ(inventory_count(2), 0);
    EXPECT_TRUE(notes.empty()) << testing::PrintToString(notes);
    EXPECT_EQ(error_context, "");
  }
}

TEST_F(MapTextBoxTest, MoneyStaysBetweenZeroAndTwoBillion) {
  const struct {
    int32_t before, change, after;
  } cases[] = {
      {100, -500, 0},
      {100, 250, 350},
      {1999999990, 32000, 2000000000},
      // A sum past the 32-bit range (a game saved with more gold than the cap).
      {2147480000, 32000, 2000000000},
      {-20, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    // The definition is put in place directly; ADVANCE_TEXT_BOX reads nothing else for this
    // action, so no lump is needed.
    state_play.text_box_display.definition = box_with_lines({"Gold"});
    state_play.text_box_display.definition.gold_cond = -1;
    state_play.text_box_display.definition.gold_change = c.change;
    state_play.gold = c.before;
    ADVANCE_TEXT_BOX();
    EXPECT_EQ(state_play.gold, c.after);
  }
}

TEST_F(MapTextBoxTest, ItemsShopsAndInns) {
  const struct {
    const char* what;
    // A positive item_change gives item n - 1, and a negative one takes the item of that number:
    // -3 takes item 2 and -1 takes item 0. A positive shop_or_inn opens shop n - 1, a negative one
    // is the price of an inn, and 0 restores the party for nothing.
    int32_t item_change, shop_or_inn;
    bool accept_inn;
    std::vector<std::string> notes;
    int32_t items_after, hp_after;
  } cases[] = {
      {"an item given", 3, 0, false, {}, 3, 10},
      {"item 2 taken", -3, 0, false, {}, 1, 10},
      {"item 0 taken by -1", -1, 0, false, {}, 2, 10},
      {"a shop", 0, 2, false, {"shop 1 (gold 0, item 2 x2, tag 9 0)"}, 2, 10},
      {"an inn declined", 0, -25, false, {"inn 25"}, 2, 10},
      {"an inn accepted", 0, -25, true, {"inn 25"}, 2, 50},
      {"a free restore", 0, 0, false, {}, 2, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CLEANINVENTORY(state_play.inventory);
    GETITEM(2, 2);
    GETITEM(0, 1);
    GAMESTATE.party[0].id = 0;
    // 10 of 50 points left, so a restored hero shows as 50 and an untouched one as 10.
    GAMESTATE.party[0].cur[0] = 10;
    GAMESTATE.party[0].max[0] = 50;
    GAMESTATE.fade_in_queued = 0;
    state_play.gold = 0;
    inn_accepted = c.accept_inn;
    TextBoxDefinition& b = state_play.text_box_display.definition = box_with_lines({"Shop"});
    b.item_cond = c.item_change ? -1 : 0;
    b.item_change = c.item_change;
    // Just one of the two actions is enabled in a case. Otherwise a shop_or_inn of 0 in the item
    // cases would restore the party as well.
    b.shop_cond = c.item_change ? 0 : -1;
    b.shop_or_inn = c.shop_or_inn;
    notes.clear();
    ADVANCE_TEXT_BOX();
    EXPECT_EQ(notes, c.notes);
    EXPECT_EQ(inventory_count(2), c.items_after);
    EXPECT_EQ(inventory_count(0), c.item_change == -1 ? 0 : 1);
    EXPECT_EQ(GAMESTATE.party[0].cur[0], c.hp_after);
    // Only a paid stay fades.
    EXPECT_EQ(GAMESTATE.fade_in_queued != 0, c.accept_inn);
  }
}

TEST_F(MapTextBoxTest, SaveActions) {
  const struct {
    const char* what;
    // Slots count from 1 in the definition and from 0 on disk, so 5 means slot 4. -1 stands for
    // the last slot used, and -2 lets the player pick. The load word -3 ends the game.
    int32_t erase, save, load;
    // Also slot plus one: 3 is slot 2, and 0 means that no slot has been used yet, which turns the
    // action into nothing.
    int32_t last;      // lastsaveslot
    int32_t picked;    // the pickers' answer
    std::vector<std::string> notes;
    // The request is slot plus one as well: a picked slot 4 asks for 5. A cancelled picker leaves
    // -1, and 0 means no request.
    int32_t load_request;
    bool gameover, error;
  } cases[] = {
      {"erase the last slot", -1, 0, 0, 3, -2, {"erase 2"}, 0, false, false},
      {"erase the last slot, none", -1, 0, 0, 0, -2, {}, 0, false, false},
      {"erase slot 4", 5, 0, 0, 0, -2, {"erase 4"}, 0, false, false},
      {"erase an empty slot", 2, 0, 0, 0, -2, {}, 0, false, false},
      {"erase a slot past 1000", 1001, 0, 0, 0, -2, {}, 0, false, true},
      {"save where the player picks", 0, -2, 0, 0, 7, {"pick save", "save 7 (gold 0, item 2 x0, tag 9 0)"}, 0,
       false, false},
      {"save, picker cancelled", 0, -2, 0, 0, -2, {"pick save"}, 0, false, false},
      {"save to the last slot", 0, -1, 0, 3, -2, {"save 2 (gold 0, item 2 x0, tag 9 0)"}, 0, false, false},
      {"save to slot 1000", 0, 1000, 0, 0, -2, {"save 999 (gold 0, item 2 x0, tag 9 0)"}, 0, false, false},
      {"save to slot 1001", 0, 1001, 0, 0, -2, {}, 0, false, true},
      {"game over", 0, 0, -3, 0, -2, {}, 0, true, false},
      {"load what the player picks", 0, 0, -2, 0, 4, {"pick load"}, 5, false, false},
      {"load picker cancelled", 0, 0, -2, 0, -2, {"pick load"}, -1, false, false},
      {"load the last slot", 0, 0, -1, 5, -2, {}, 5, false, false},
      {"load slot 5", 0, 0, 5, 0, -2, {}, 5, false, false},
      {"load an empty slot", 0, 0, 2, 0, -2, {}, 0, false, false},
      {"load a slot past 1000", 0, 0, 1002, 0, -2, {}, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The slots 1000 and 1001 exist as files, so an erase or a load that let a number past the
    // limit through would find something to act on and show up here.
    const std::set<int32_t> used_slots = {2, 4, 1000, 1001};  // slots 3 and 5, and the two past the last counted from 1
    put_used_slots(used_slots);
    save_game.lastsaveslot = c.last;
    picked = c.picked;
    GAMESTATE.want.loadgame = 0;
    GAMESTATE.gameover = 0;
    TextBoxDefinition b;
    b.erase_slot = c.erase;
    b.save_slot = c.save;
    b.load_slot = c.load;
    notes.clear();
    LogWatch log;
    DELETE_SAVE_LOAD_GAME(b);
    note_save_folder(used_slots);
    EXPECT_EQ(notes, c.notes);
    EXPECT_EQ(GAMESTATE.want.loadgame, c.load_request);
    EXPECT_EQ(GAMESTATE.gameover != 0, c.gameover);
    // The text ends in "10" on purpose: it is the common beginning of the numbers that the
    // out-of-range cases report.
    EXPECT_EQ(log.has("invalid save slot 10"), c.error) << log.text();
  }
}

TEST_F(MapTextBoxTest, MusicIsPutBackFromTheMapOrFromBeforeTheBox) {
  const struct {
    const char* what;
    int32_t map_music, music_before;
    int32_t song_after;  // -1 stopped
  } cases[] = {
      {"the map's song", 4, 9, 3},
      {"a silent map", 0, 9, -1},
      {"a map without music of its own: the song before the box", -1, 9, 9},
      {"no song before the box", -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    state_game.gmap.assign(400, 0);
    // gmap word 1 is the map's music: song plus one, 0 for silence, or -1 to leave the choice to
    // whatever was playing before the box.
    state_game.gmap[1] = c.map_music;
    // Song 12 is none of the expected results, so a song left unchanged would be noticed.
    script_run.current_song = 12;
    state_play.text_box_display.definition = box_with_lines({"Tune"});
    state_play.text_box_display.definition.resume_music = true;
    state_play.text_box_display.music_before = c.music_before;
    ADVANCE_TEXT_BOX();
    EXPECT_EQ(script_run.current_song, c.song_after);
  }
}

TEST_F(MapTextBoxTest, AChainKeepsItsSpeakerTurnedUntilItEnds) {
  TextBoxDefinition first = box_with_lines({"First"});
  first.next_cond = -1;
  first.next_box = 2;
  write_boxes({TextBoxDefinition{}, first, box_with_lines({"Second"})});
  const struct {
    const char* what;
    int32_t facing;
    bool still_there;
    // The direction the speaker had before the talk, or -1 if it did not turn. The NPC is placed
    // facing 0, as if already turned to the leader.
    int32_t old_dir;
    int32_t dir_after;
  } cases[] = {
      {"turns back", 1, true, 3, 3},
      {"facing 0 stays turned", 0, true, 3, 0},
      {"it did not turn", 1, true, -1, 0},
      {"gone meanwhile", 1, false, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NpcDefinition def;
    def.facing = c.facing;
    MapBuilder(std::vector<std::string>(5, ".....")).npc_def(def).npc(0, {2, 2}, 0).install();
    state_play.text_box_display.speaker_npc = 0;
    state_play.text_box_display.speaker_old_dir = c.old_dir;
    LOADSAY(1);
    ADVANCE_TEXT_BOX();
    // The second box shows; the speaker still faces the leader.
    EXPECT_EQ(state_play.text_box_display.box_id, 2);
    EXPECT_EQ(state_play.npc[0].dir, 0);
    EXPECT_EQ(state_play.text_box_display.speaker_npc, 0);
    // An id of 0 empties the slot, so there is no longer an NPC there to turn back when the chain
    // ends.
    if (!c.still_there) state_play.npc[0].id = 0;
    ADVANCE_TEXT_BOX();
    EXPECT_FALSE(TEXTBOX_SHOWING());
    EXPECT_EQ(state_play.npc[0].dir, c.dir_after);
    // The speaker is given up at the end of the chain, not between its boxes, even when the NPC
    // itself was not turned.
    EXPECT_EQ(state_play.text_box_display.speaker_npc, -1);
    CLEANNPCL(state_play.npc);
  }
}

TEST_F(MapTextBoxTest, ANextBoxReplacedByAScriptEndsTheChain) {
  TextBoxDefinition first = box_with_lines({"First"}), second = box_with_lines({"Second"});
  first.next_cond = -1;
  first.next_box = 2;
  first.gold_cond = -1;
  first.gold_change = 5;
  second.replace_cond = -1;
  second.replace_with = -8;
  write_boxes({TextBoxDefinition{}, first, second});
  state_play.gold = 0;
  LOADSAY(1);
  ADVANCE_TEXT_BOX();
  EXPECT_FALSE(TEXTBOX_SHOWING());
  EXPECT_EQ(state_play.text_box_display.root_slice, nullptr);
  ASSERT_EQ(script_play.script_queue.size(), 1u);
  // The script comes from the second box: the first names it as the next, and its replacement is
  // followed before anything is shown.
  EXPECT_EQ(script_play.script_queue[0]->trigger_loc, "box 2");
  // Nothing is left to advance a second time.
  ADVANCE_TEXT_BOX();
  // Still 5 and not 10: the first box's gold action must not be paid out again once its chain has
  // ended in a script.
  EXPECT_EQ(state_play.gold, 5);
}

}  // namespace
