/*
 * Checks how menus and their items are loaded from and saved to two separate lumps, and how a
 * menu's items are ordered in memory. Fill functions describe menus, menu_lumps turns them into
 * bytes, and write_menus installs those bytes with matching record sizes and counters; tests then
 * load, often save, and compare fields or whole files. An item record carries its owner and its
 * sort order, so a menu's items are gathered from the shared item lump. In memory the same items
 * are reached by a linked list in stored order and by an array in display order, and the later
 * tests check that the two stay in step.
 */
#include "gamedata/menudef.h"

#include "gamedatatest.h"
#include "support/menulumps.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace {

int32_t count_of(const std::string& text, const std::string& part) {
  int32_t n = 0;
  // The search resumes one character after each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Display order, from the items array. After hidden items are sorted back this differs from
// list_captions, which follows the links in stored order.
std::vector<std::string> captions(const MenuDef& menu) {
  std::vector<std::string> out;
  for (const MenuDefItem* it : menu.items) out.push_back(it->caption);
  return out;
}

std::vector<std::string> list_captions(const MenuDef& menu) {
  std::vector<std::string> out;
  for (auto* it = static_cast<const MenuDefItem*>(menu.item_list.first); it;
       it = static_cast<const MenuDefItem*>(it->link.next)) {
    out.push_back(it->caption);
  }
  return out;
}

MenuFill items_named(const std::vector<std::string>& names) {
  // The names are captured by value because the fill runs later, when the caller's temporary
  // vector may be gone.
  return [names](MenuDef& m) {
    for (const std::string& n : names) APPEND_MENU_ITEM(m, n);
  };
}

// Every field away from its default.
void full_menu(MenuDef& m) {
  m.name = "Main Menu";
  m.box_style = 3;
  m.text_color = -5;
  m.disabled_text_color = 77;
  m.max_rows = 6;
  m.fuzzy_box = m.allow_gameplay = m.hide_box = m.ignore_controls = m.advance_text_box_on_close = true;
  m.remember_cursor = true;
  m.offset = {-20, 31};
  m.anchor_horiz = 0;
  m.anchor_vert = 2;
  m.text_align = 2;
  m.min_chars = 12;
  m.max_chars = 30;
  m.border = -2;
  m.item_spacing = 3;
  m.on_close_script = 401;
  m.esc_menu = 2;
  MenuDefItem* a = APPEND_MENU_ITEM(m, "Shop", 4, 12, 0);
  a->tag1 = -5;
  a->tag2 = 7;
  a->set_tag = 9;
  a->toggle_tag = 11;
  a->extra = {1, -2, 300};
  a->col = 15;
  a->disabled_col = -3;
  a->close_menu_on_use = a->skip_close_script = true;
  // 38 characters fill the caption field exactly: its length is at byte 2 of the item record, the
  // text takes bytes 4 to 41, and the sort order follows at 42.
  MenuDefItem* b = APPEND_MENU_ITEM(m, std::string(38, 'c'), 1, 8, 0);
  b->hide_when_disabled = true;
}

class MenuDefTest : public GameDataTest {
 protected:
  void write_menus(const MenuLumps& lumps, int32_t menu_size = 56, int32_t item_size = 68) {
    std::vector<int32_t> sizes(9, 0);
    sizes[binMENUS] = menu_size;
    sizes[binMENUITEM] = item_size;
    write_game(GameBuilder()
                   .add_lump("binsize.bin", binsize_lump(sizes))
                   .add_lump("menus.bin", lumps.menus)
                   .add_lump("menuitem.bin", lumps.items));
    // The counters hold the last record's number, not a count: two menus of 56 bytes give 112 / 56
    // - 1 = 1, and an empty lump gives -1. A partial record is dropped here, and a record size of
    // 0 skips the division.
    gamedata_game.gen[genHighestMenu] = menu_size > 0 ? static_cast<int32_t>(lumps.menus.size()) / menu_size - 1 : -1;
    gamedata_game.gen[genHighestMenuItem] = item_size > 0 ? static_cast<int32_t>(lumps.items.size()) / item_size - 1 : -1;
    INIT_GAME_MENU_SET();
  }
  // Neither reader closes pending files itself, so call close_lazily_closed_files() after a save
  // and before reading the bytes.
  std::string menus_file() { return read_file_bytes(game_file("menus.bin")); }
  std::string items_file() { return read_file_bytes(game_file("menuitem.bin")); }
};

TEST_F(MenuDefTest, EveryFieldRoundTripsAndSavesTheSameBytes) {
  // The menu under test is record 1 and its items follow another menu's, so the load has to pick
  // items by owner and the save has to put them back in the same item records.
  const MenuLumps lumps = menu_lumps({items_named({"x"}), full_menu});
  write_menus(lumps);
  MenuDef m;
  LOADMENUDATA(gamedata_game.game_menu_set, m, 1);
  EXPECT_EQ(m.record, 1);
  EXPECT_EQ(m.name, "Main Menu");
  EXPECT_EQ(m.box_style, 3);
  EXPECT_EQ(m.text_color, -5);
  EXPECT_EQ(m.disabled_text_color, 77);
  EXPECT_EQ(m.max_rows, 6);
  EXPECT_TRUE(m.fuzzy_box && m.allow_gameplay && m.hide_box && m.ignore_controls && m.advance_text_box_on_close &&
              m.remember_cursor);
  EXPECT_FALSE(m.hide_scrollbar || m.block_player || m.cannot_close || m.block_main_menu ||
               m.highlight_cursor_row);
  EXPECT_EQ(m.offset.x, -20);
  EXPECT_EQ(m.offset.y, 31);
  EXPECT_EQ(m.anchor_horiz, 0);
  EXPECT_EQ(m.anchor_vert, 2);
  EXPECT_EQ(m.align_horiz, 1);
  EXPECT_EQ(m.align_vert, 1);
  EXPECT_EQ(m.text_align, 2);
  EXPECT_EQ(m.min_chars, 12);
  EXPECT_EQ(m.max_chars, 30);
  EXPECT_EQ(m.border, -2);
  EXPECT_EQ(m.item_spacing, 3);
  EXPECT_EQ(m.on_close_script, 401);
  EXPECT_EQ(m.esc_menu, 2);
  ASSERT_EQ(captions(m), (std::vector<std::string>{"Shop", std::string(38, 'c')}));
  const MenuDefItem& a = *m.items[0];
  EXPECT_EQ(a.type, 4);
  EXPECT_EQ(a.subtype, 12);
  EXPECT_EQ(a.tag1, -5);
  EXPECT_EQ(a.tag2, 7);
  EXPECT_EQ(a.set_tag, 9);
  EXPECT_EQ(a.toggle_tag, 11);
  EXPECT_EQ(a.extra, (std::array<int32_t, 3>{1, -2, 300}));
  EXPECT_EQ(a.col, 15);
  EXPECT_EQ(a.disabled_col, -3);
  EXPECT_TRUE(a.close_menu_on_use && a.skip_close_script && !a.hide_when_disabled);
  EXPECT_TRUE(m.items[1]->hide_when_disabled);
  EXPECT_EQ(m.items[1]->subtype, 8);

  SAVEMENUDATA(gamedata_game.game_menu_set, m, 1);
  close_lazily_closed_files();
  EXPECT_EQ(menus_file(), lumps.menus);
  EXPECT_EQ(items_file(), lumps.items);
}

// Little-endian 16-bit words of random values, with a length-prefixed text
// field of random bytes (zeros past its length) at byte `text_at`.
std::string random_record(std::mt19937& rng, int32_t size, int32_t text_at, int32_t text_bytes) {
  std::string rec(static_cast<size_t>(size), '\0');
  for (char& c : rec) c = static_cast<char>(rng());
  // The length runs from 0 to text_bytes inclusive, so empty and completely full fields both
  // occur. Random bytes past the length would not be part of the loaded text, and the saved record
  // could not match.
  const int32_t length = static_cast<int32_t>(rng() % (text_bytes + 1));
  rec = patched_le16(rec, static_cast<size_t>(text_at), static_cast<uint16_t>(length));
  for (int32_t k = length; k < text_bytes; ++k) rec[static_cast<size_t>(text_at + 2 + k)] = '\0';
  return rec;
}

// Every byte a menu record and its item records own, random: the menu's
// unused word 50 and the flag bits past the defined ones are 0; the items
// belong to menu 0 in stored order.
MenuLumps random_menu_lumps(uint32_t seed, int32_t items) {
  std::mt19937 rng(seed);
  MenuLumps lumps;
  lumps.menus = random_record(rng, 56, 0, 20);
  // Eleven flag bits are kept. MENUBITSTOARRAY writes no others, so a stray higher bit would be
  // lost on saving and break the byte comparison.
  lumps.menus = patched_le16(lumps.menus, 28, static_cast<uint16_t>(rng() & 0x7FF));
  lumps.menus = patched_le16(lumps.menus, 50, 0);
  for (int32_t i = 0; i < items; ++i) {
    std::string item = random_record(rng, 68, 2, 38);
    // Word 0 is the owner's menu number plus one, so 1 means menu 0, and a zeroed record belongs
    // to nobody. Sort orders rising with the record number let the save put each item back where
    // it was.
    item = patched_le16(item, 0, 1);
    item = patched_le16(item, 42, static_cast<uint16_t>(i));
    item = patched_le16(item, 56, static_cast<uint16_t>(rng() & 7));
    lumps.items += item;
  }
  return lumps;
}

TEST_F(MenuDefTest, RandomRecordsLoadAndSaveBackTheSameBytes) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    const MenuLumps lumps = random_menu_lumps(seed, 3);
    write_menus(lumps);
    MenuDef m;
    LOADMENUDATA(gamedata_game.game_menu_set, m, 0);
    ASSERT_EQ(menu_item_count(m), 3);
    SAVEMENUDATA(gamedata_game.game_menu_set, m, 0);
    close_lazily_closed_files();
    EXPECT_EQ(menus_file(), lumps.menus);
    EXPECT_EQ(items_file(), lumps.items);
  }
}

TEST_F(MenuDefTest, AnchorsAreStoredMinusOneAndTheUnusedWordIsSavedAsZero) {
  MenuLumps lumps = menu_lumps({[](MenuDef& m) {
    m.anchor_horiz = 0;
    m.anchor_vert = 1;
    m.text_align = 2;
  }});
  // Bytes 34 to 39 hold the two anchors and the text alignment. The values 0, 1 and 2 are stored
  // as -1, 0 and 1, so the default of 1 is stored as zero and a zeroed field reads back as the
  // default.
  EXPECT_EQ(lumps.menus.substr(34, 6), le16(0xFFFF) + le16(0) + le16(1));
  const std::string clean = lumps.menus;
  // Only the copy taken before this change has a zero in word 50, so the final comparison passes
  // only if the save clears the word.
  lumps.menus = patched_le16(lumps.menus, 50, 1234);
  write_menus(lumps);
  MenuDef m;
  LOADMENUDATA(gamedata_game.game_menu_set, m, 0);
  EXPECT_EQ(m.anchor_horiz, 0);
  EXPECT_EQ(m.anchor_vert, 1);
  EXPECT_EQ(m.text_align, 2);
  SAVEMENUDATA(gamedata_game.game_menu_set, m, 0);
  close_lazily_closed_files();
  EXPECT_EQ(menus_file(), clean);
}

TEST_F(MenuDefTest, RecordOutOfRangeLeavesTheDefaultMenu) {
  write_menus(menu_lumps({full_menu}));
  // Only record 0 exists, so these are the nearest numbers on either side. The stale name shows
  // that a refused load still resets the menu instead of leaving it as it was.
  for (int32_t record : {-1, 1}) {
    SCOPED_TRACE(record);
    MenuDef m;
    m.name = "stale";
    LOADMENUDATA(gamedata_game.game_menu_set, m, record);
    EXPECT_EQ(m.record, -1);
    EXPECT_EQ(m.name, "");
    EXPECT_TRUE(m.items.empty());
    EXPECT_EQ(menu_item_count(m), 0);
    EXPECT_EQ(m.anchor_horiz, 1);
    EXPECT_EQ(m.anchor_vert, 1);
    EXPECT_EQ(m.text_align, 1);
    EXPECT_FALSE(m.fuzzy_box);
  }
}

TEST_F(MenuDefTest, MissingAndBadSortOrdersAreLoggedAndTheRestKeepTheirOrder) {
  MenuLumps lumps = menu_lumps({items_named({"a", "b", "c", "d"})});
  // Sort orders 0, 2, 3 and one far past the record count.
  lumps.items = patched_le16(lumps.items, 68 * 1 + 42, 2);
  lumps.items = patched_le16(lumps.items, 68 * 2 + 42, 3);
  lumps.items = patched_le16(lumps.items, 68 * 3 + 42, 30000);
  write_menus(lumps);
  LogWatch log;
  MenuDef m;
  LOADMENUDATA(gamedata_game.game_menu_set, m, 0);
  // The orders are now a 0, b 2, c 3 and d 30000. The gap at 1 is logged under that sort order, b
  // and c close up behind a, and d is left out with its own message.
  EXPECT_EQ(captions(m), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(count_of(log.text(), "could not be found in"), 1);
  EXPECT_TRUE(log.has("menu 0 item 1 could not be found in " + game_file("menuitem.bin")));
  EXPECT_EQ(count_of(log.text(), "bad sort order"), 1);
}

TEST_F(MenuDefTest, SavingReusesFreedItemRecordsBeforeGrowingTheLump) {
  write_menus(menu_lumps({items_named({"1", "2", "3", "4", "5"}), items_named({})}));
  MenuDef m;
  LOADMENUDATA(gamedata_game.game_menu_set, m, 0);
  // The last slot goes first because removing slot 0 moves the others down, after which slot 4
  // would no longer exist.
  REMOVE_MENU_ITEM(m, 4);
  REMOVE_MENU_ITEM(m, 0);
  SAVEMENUDATA(gamedata_game.game_menu_set, m, 0);
  close_lazily_closed_files();
  // Three items now fill records 0 to 2. Records 3 and 4 are zeroed, which frees them, but the
  // lump keeps its five records and the counter stays at 4.
  EXPECT_EQ(gamedata_game.gen[genHighestMenuItem], 4);
  const std::string after_shrink = items_file();
  ASSERT_EQ(after_shrink.size(), 5u * 68);
  EXPECT_EQ(after_shrink.substr(3 * 68), std::string(2 * 68, '\0'));

  MenuDef other;
  for (const char* c : {"w", "x", "y", "z"}) APPEND_MENU_ITEM(other, c);
  SAVEMENUDATA(gamedata_game.game_menu_set, other, 1);
  close_lazily_closed_files();
  // Four new items take the freed records 3 and 4, then add 5 and 6. The owner words checked below
  // are menu numbers plus one: 1 for menu 0 and 2 for menu 1.
  EXPECT_EQ(gamedata_game.gen[genHighestMenuItem], 6);
  const std::string items = items_file();
  ASSERT_EQ(items.size(), 7u * 68);
  const int32_t owners[] = {1, 1, 1, 2, 2, 2, 2};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(items.substr(68 * i, 2), le16(owners[i])) << "record " << i;

  MenuDef a, b;
  LOADMENUDATA(gamedata_game.game_menu_set, a, 0);
  LOADMENUDATA(gamedata_game.game_menu_set, b, 1);
  EXPECT_EQ(captions(a), (std::vector<std::string>{"2", "3", "4"}));
  EXPECT_EQ(captions(b), (std::vector<std::string>{"w", "x", "y", "z"}));
}

TEST_F(MenuDefTest, ItemRecordCountRoundsHalvesToEvenAndCorrectsTheCounter) {
  const MenuLumps lumps = menu_lumps({items_named({"a", "b", "c", "d"})});
  // bytes is the size left of the item lump. 238 bytes are 3.5 records, which round to 4, so the
  // last is number 3; 170 bytes are 2.5 records, which round to 2, so the last is number 1. In the
  // first case the cut record's sort order of 0 makes d take the place of a.
  struct Case {
    size_t bytes;
    int32_t want_last;
    std::vector<std::string> want;
  } cases[] = {
      // The half record keeps its owner and caption; its sort order reads 0.
      {68 * 7 / 2, 3, {"d", "b", "c"}},
      {68 * 5 / 2, 1, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    write_menus({lumps.menus, truncated(lumps.items, lumps.items.size() - c.bytes)});
    // A counter that is plainly wrong, set after write_menus has stored its own value, so the load
    // must both log the mismatch and correct it.
    gamedata_game.gen[genHighestMenuItem] = 9;
    LogWatch log;
    MenuDef m;
    LOADMENUDATA(gamedata_game.game_menu_set, m, 0);
    EXPECT_EQ(gamedata_game.gen[genHighestMenuItem], c.want_last);
    EXPECT_TRUE(log.has("menuitem.bin record count sanity check failed 9->" + std::to_string(c.want_last)));
    EXPECT_EQ(captions(m), c.want);
  }
}

TEST_F(MenuDefTest, ShorterRecordsReadAsZerosAndLongerOnesKeepTheirExtraBytes) {
  {
    SCOPED_TRACE("short records");
    // A 30-byte menu record ends just after the flag word at 28, and a 46-byte item record ends
    // soon after the sort order at 42. Fields beyond those ends read as zero, even though
    // full_menu set them: the offset was -20 and tag1 was -5.
    write_menus(menu_lumps({full_menu, items_named({"n"})}, 30, 46), 30, 46);
    MenuDef m;
    LOADMENUDATA(gamedata_game.game_menu_set, m, 0);
    EXPECT_EQ(m.name, "Main Menu");
    EXPECT_EQ(m.max_rows, 6);
    EXPECT_TRUE(m.fuzzy_box);
    EXPECT_EQ(m.offset.x, 0);
    EXPECT_EQ(m.anchor_horiz, 1);  // stored 0
    ASSERT_EQ(m.items.size(), 2u);
    EXPECT_EQ(m.items[0]->type, 4);
    EXPECT_EQ(m.items[0]->tag1, 0);
    MenuDef next;
    LOADMENUDATA(gamedata_game.game_menu_set, next, 1);
    EXPECT_EQ(captions(next), std::vector<std::string>{"n"});
    // Saving record 0 must not spill into record 1.
    SAVEMENUDATA(gamedata_game.game_menu_set, m, 0);
    // With records 30 bytes apart, writing all 56 bytes of menu 0 would run over menu 1, so its
    // empty name and single item are read again.
    LOADMENUDATA(gamedata_game.game_menu_set, next, 1);
    EXPECT_EQ(next.name, "");
    EXPECT_EQ(captions(next), std::vector<std::string>{"n"});
  }
  {
    SCOPED_TRACE("long records");
    MenuLumps lumps = menu_lumps({full_menu}, 60, 72);
    // The marks lie in the last word of each longer record, beyond the 56 and 68 bytes that hold
    // known fields. They survive only if a save keeps the record's existing tail instead of
    // writing zeros over it.
    lumps.menus = patched_le16(lumps.menus, 58, 0xBEEF);
    lumps.items = patched_le16(lumps.items, 70, 0xCAFE);
    write_menus(lumps, 60, 72);
    MenuDef m;
    LOADMENUDATA(gamedata_game.game_menu_set, m, 0);
    SAVEMENUDATA(gamedata_game.game_menu_set, m, 0);
    close_lazily_closed_files();
    EXPECT_EQ(menus_file(), lumps.menus);
    EXPECT_EQ(items_file().substr(70, 2), le16(0xCAFE));
  }
}

TEST_F(MenuDefTest, RecordSizeZeroLoadsNoItemsAndSavesNothing) {
  const MenuLumps lumps = menu_lumps({items_named({"a"})});
  write_menus(lumps, 0, 0);
  // write_menus sets this to -1 for a record size of 0. Raising it to 0 puts record 0 in range, so
  // the test reaches the handling of the record size and not the range check.
  gamedata_game.gen[genHighestMenu] = 0;
  MenuDef m;
  LOADMENUDATA(gamedata_game.game_menu_set, m, 0);
  EXPECT_TRUE(m.items.empty());
  LogWatch log;
  SAVEMENUDATA(gamedata_game.game_menu_set, m, 0);
  close_lazily_closed_files();
  EXPECT_TRUE(log.has("SaveMenuData: can't write menu 0 with record size 0"));
  EXPECT_EQ(menus_file(), lumps.menus);
  EXPECT_EQ(items_file(), lumps.items);
}

TEST_F(MenuDefTest, FlagWordsUnpackAndPack) {
  MenuDef m;
  // The word is 0xFFFF, so every defined flag and the five bits above them are set; packing must
  // give only 0x7FF. The array starts at -1 to show that the word is replaced, not merged.
  MENUBITSFROMARRAY(m, {0x7FF | 0xF800});
  EXPECT_TRUE(m.fuzzy_box && m.remember_cursor && m.highlight_cursor_row && m.cannot_close);
  std::vector<int32_t> bits{-1};
  MENUBITSTOARRAY(m, bits);
  EXPECT_EQ(bits[0], 0x7FF);
  // The second unpacking has to clear flags as well as set them: fuzzy_box was on from the first
  // word and must now be off.
  MENUBITSFROMARRAY(m, {1 << 3 | 1 << 9});
  MENUBITSTOARRAY(m, bits);
  EXPECT_EQ(bits[0], 1 << 3 | 1 << 9);
  EXPECT_TRUE(m.block_player && m.highlight_cursor_row && !m.fuzzy_box);
  MenuDefItem it;
  // 6 is bits 1 and 2, which leaves bit 0, hide_when_disabled, clear.
  MENUITEMBITSFROMARRAY(it, {6});
  EXPECT_TRUE(!it.hide_when_disabled && it.close_menu_on_use && it.skip_close_script);
  MENUITEMBITSTOARRAY(it, bits);
  EXPECT_EQ(bits[0], 6);
}

// ---- The item list ----------------------------------------------------------------

MenuDef& hidden(MenuDef& m, int32_t slot) {
  // Both flags are needed for an item to drop out of view. slot counts in display order, so after
  // SORTMENUITEMS the same number may mean another item.
  m.items[slot]->disabled = true;
  m.items[slot]->hide_when_disabled = true;
  return m;
}

TEST_F(MenuDefTest, HiddenItemsSortBehindAndAppendGoesBeforeThem) {
  MenuDef m;
  for (const char* c : {"a", "b", "c", "d"}) APPEND_MENU_ITEM(m, c);
  hidden(m, 1);
  hidden(m, 3);
  m.items[3]->always_visible = -1;  // d stays shown
  SORTMENUITEMS(m);
  // b moves behind the visible items, while d keeps its place because a nonzero always_visible
  // outweighs the two flags set by hidden().
  EXPECT_EQ(captions(m), (std::vector<std::string>{"a", "c", "d", "b"}));
  EXPECT_EQ(COUNT_VISIBLE_MENU_ITEMS(m), 3);
  APPEND_MENU_ITEM(m, "e");
  EXPECT_EQ(captions(m), (std::vector<std::string>{"a", "c", "d", "e", "b"}));
  // The new item goes before b on display but last in the list, so hiding an item never changes
  // the stored order.
  EXPECT_EQ(list_captions(m), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(MenuDefTest, SwapAcrossMenusAndRemoval) {
  MenuDef a, b;
  for (const char* s : {"a1", "a2"}) APPEND_MENU_ITEM(a, s);
  for (const char* s : {"b1", "b2", "b3"}) APPEND_MENU_ITEM(b, s);
  // Slots are exchanged between two menus, so both arrays must change: b3 comes into a, and a1
  // takes the last place in b. The next call swaps two neighbours within one menu, where both
  // slots share one list.
  SWAP_MENU_ITEMS(a, 0, b, 2);
  EXPECT_EQ(captions(a), (std::vector<std::string>{"b3", "a2"}));
  EXPECT_EQ(captions(b), (std::vector<std::string>{"b1", "b2", "a1"}));
  SWAP_MENU_ITEMS(b, 0, b, 1);
  EXPECT_EQ(captions(b), (std::vector<std::string>{"b2", "b1", "a1"}));
  REMOVE_MENU_ITEM(b, 1);
  EXPECT_EQ(list_captions(b), (std::vector<std::string>{"b2", "a1"}));
  EXPECT_EQ(menu_item_count(b), 2);
  DELETEMENUITEMS(b);
  EXPECT_TRUE(b.items.empty());
  EXPECT_EQ(menu_item_count(b), 0);
  // Deleting from a menu that is already empty must be harmless.
  DELETEMENUITEMS(b);
}

// (code, hide_when_disabled) of every item, in stored order; all special screens.
std::vector<std::pair<int32_t, bool>> specials(const MenuDef& menu) {
  std::vector<std::pair<int32_t, bool>> out;
  // Follows the list through next_menu_item, so the codes come out in stored order whatever the
  // display order is.
  for (const MenuDefItem* it = static_cast<const MenuDefItem*>(menu.item_list.first); it; it = next_menu_item(menu, it)) {
    EXPECT_EQ(it->type, 1);
    out.emplace_back(it->subtype, it->hide_when_disabled);
  }
  return out;
}

TEST_F(MenuDefTest, DefaultMainMenuHasTheVolumeItemsAsked) {
  using V = std::vector<std::pair<int32_t, bool>>;
  // Both forms begin with these nine items, four of which hide when disabled. Separate volumes
  // then add 18 and 19 before the closing 10, while the joined form has only 18.
  const V head = {{0, false}, {1, false}, {2, false}, {3, false}, {6, false},
                  {7, true},  {8, true},  {16, true}, {17, true}};
  MenuDef separate;
  CREATE_DEFAULT_MENU(separate, true);
  V want = head;
  want.insert(want.end(), {{18, false}, {19, false}, {10, false}});
  EXPECT_EQ(specials(separate), want);
  EXPECT_TRUE(separate.fuzzy_box);
  EXPECT_EQ(separate.min_chars, 14);

  MenuDef joined;
  CREATE_DEFAULT_MENU(joined, false);
  want = head;
  want.insert(want.end(), {{18, false}, {10, false}});
  EXPECT_EQ(specials(joined), want);
  // Slot 9 is the first one after the nine shared items, so it is the single volume entry with
  // code 18.
  EXPECT_EQ(joined.items[9]->caption, "Volume");
}

}  // namespace
