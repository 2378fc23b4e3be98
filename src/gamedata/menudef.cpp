/*
 * Loads, edits and saves menu definitions. A menu owns its items through the linked list
 * item_list, kept in saved order, while the items array is a second view of the same pointers with
 * the visible ones first. After the list or an item's visibility changes, SORTMENUITEMS has to
 * rebuild that array, or slots point at the wrong items. Loading picks out the item records whose
 * owner word matches the menu and links them by their order word. Saving writes the menu record,
 * frees the menu's old item records, then fills free records before adding new ones at the end.
 */
#include "gamedata/menudef.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "util/report.h"
#include "util/strings.h"

#include <algorithm>
#include <cmath>
#include <utility>

MenuSet game_menu_paths() { return MenuSet{workingdir + "/menus.bin", workingdir + "/menuitem.bin"}; }

// The paths keep the workingdir of the moment of the call and don't follow later changes to it.
void INIT_GAME_MENU_SET() { gamedata_game.game_menu_set = game_menu_paths(); }

MenuDefItem::MenuDefItem(const MenuDefItem& other) : BasicMenuItem(other) { *this = other; }

// Copying goes through here too, so a member added to MenuDefItem has to be added to this list or
// neither copying nor assigning carries it over.
MenuDefItem& MenuDefItem::operator=(const MenuDefItem& other) {
  if (this == &other) return *this;
  // link ties this item to its own neighbours. Taking over other's link would leave two items
  // claiming one place in a list, so it is kept aside and put back at the end.
  const DListLink keep = link;
  BasicMenuItem::operator=(other);
  handle = other.handle;
  caption = other.caption;
  type = other.type;
  subtype = other.subtype;
  tag1 = other.tag1;
  tag2 = other.tag2;
  set_tag = other.set_tag;
  toggle_tag = other.toggle_tag;
  extra = other.extra;
  hide_when_disabled = other.hide_when_disabled;
  always_visible = other.always_visible;
  close_menu_on_use = other.close_menu_on_use;
  skip_close_script = other.skip_close_script;
  data = other.data;
  link = keep;
  return *this;
}

namespace {

// The distance in bytes from an item's start to its link, which each menu's list is constructed
// with. It is measured on one static item, built on the first call.
int32_t item_link_offset() {
  static const MenuDefItem probe;
  return static_cast<int32_t>(reinterpret_cast<const char*>(&probe.link) - reinterpret_cast<const char*>(&probe));
}

}  // namespace

MenuDef::MenuDef() { DLIST_CONSTRUCT(item_list, item_link_offset()); }

// Items die with their menu, so pointers taken from items or from the list must not outlive it.
MenuDef::~MenuDef() { DELETEMENUITEMS(*this); }

// Follows the list, so hidden items come at their saved place and not at the end as in items. item
// must not be null; the last item gives null.
MenuDefItem* next_menu_item(const MenuDef& menu, const MenuDefItem* item) {
  (void)menu;
  return static_cast<MenuDefItem*>(item->link.next);
}

int32_t menu_item_count(const MenuDef& menu) { return menu.item_list.numitems; }

// ---- Lumps ------------------------------------------------------------------------

namespace {

// One record's bytes; reads past its end give 0 and writes there are dropped,
// so a game with shorter records keeps its layout.
struct Record {
  // Points at the string and not at its characters, so a Record stays usable after the string is
  // resized. The string must outlive it.
  std::string* bytes;
  int64_t start;
  int32_t size;

  int32_t get16(int32_t at) const {
    if (at < 0 || at + 2 > size) return 0;
    const int64_t p = start + at;
    // The file may end in the middle of its last record, so the string's end is tested as well as
    // the record's.
    if (p + 2 > static_cast<int64_t>(bytes->size())) return 0;
    return static_cast<int16_t>(static_cast<uint8_t>((*bytes)[p]) | static_cast<uint8_t>((*bytes)[p + 1]) << 8);
  }
  // Tests only the record's size: the string must already reach the record's end, which writable
  // sees to.
  void put16(int32_t at, int32_t value) {
    if (at < 0 || at + 2 > size) return;
    (*bytes)[start + at] = static_cast<char>(value & 0xFF);
    (*bytes)[start + at + 1] = static_cast<char>((value >> 8) & 0xFF);
  }
  // length at `at`, text of field bytes after it; the length is clamped to the field.
  std::string get_text(int32_t at, int32_t field) const {
    const int32_t len = std::clamp(get16(at), 0, field);
    std::string out;
    for (int32_t k = 0; k < len; ++k) {
      const int64_t p = start + at + 2 + k;
      if (at + 2 + k >= size || p >= static_cast<int64_t>(bytes->size())) break;
      out += (*bytes)[p];
    }
    return out;
  }
  // Text longer than the field is cut, so a name of 25 characters is stored as 20. The rest of the
  // field is zeroed, so nothing of a longer old text remains.
  void put_text(int32_t at, int32_t field, const std::string& text) {
    const int32_t len = std::min<int32_t>(static_cast<int32_t>(text.size()), field);
    put16(at, len);
    for (int32_t k = 0; k < field; ++k) {
      if (at + 2 + k >= size) break;
      (*bytes)[start + at + 2 + k] = k < len ? text[k] : '\0';
    }
  }
};

// A record to write: the file grows with zeros to hold it whole.
Record writable(std::string& bytes, int64_t index, int32_t size) {
  // With 56-byte records, record 3 starts at byte 168 and needs 224 bytes in all.
  const int64_t end = (index + 1) * size;
  if (static_cast<int64_t>(bytes.size()) < end) bytes.resize(end, '\0');
  return Record{&bytes, index * size, size};
}

// A missing file counts as empty: loading then reads zeros, and saving builds the file from
// nothing.
std::string file_bytes(const std::string& path) { return ISFILE(path) ? READ_FILE(path) : std::string(); }

bool save_bytes(const std::string& path, const std::string& bytes, const char* who) {
  if (SAVE_THROUGH_TEMP(path, bytes) != Saved::ok) {
    debugc(errError, std::string(who) + ": couldn't write " + path);
    return false;
  }
  return true;
}

// Flag b of the table is bit b of the word, so the order of a flag table is part of the file
// format: moving an entry changes what existing files mean.
template <class T, size_t N>
void bits_from(T& rec, bool T::*const (&flags)[N], const std::vector<int32_t>& bits) {
  for (size_t b = 0; b < N; ++b) rec.*flags[b] = XREADBIT(bits, static_cast<int32_t>(b), 0) != 0;
}
template <class T, size_t N>
void bits_to(const T& rec, bool T::*const (&flags)[N], std::vector<int32_t>& bits) {
  if (bits.empty()) bits.resize(1, 0);
  // Cleared first, so bits beyond the table's flags are saved as 0. Callers read bits[0] straight
  // away, which is why an empty vector gets one element above.
  bits[0] = 0;
  for (size_t b = 0; b < N; ++b) SETBIT(bits, 0, static_cast<int32_t>(b), rec.*flags[b] ? 1 : 0);
}

// ---- The record layouts: one table each for the reader and the writer ----------------
// Byte offsets of 16-bit values; this engine's records are 56 and 68 bytes.

template <class T>
struct Field {
  int32_t byte;
  int32_t T::*member;
  int32_t bias = 0;  // the field holds the stored value plus this
};

// With bias 1, stored values -1, 0 and 1 are held as 0, 1 and 2; write_fields takes the 1 off
// again.
template <class T, size_t N>
void read_fields(const Record& r, const Field<T> (&fields)[N], T& rec) {
  for (const Field<T>& f : fields) rec.*f.member = r.get16(f.byte) + f.bias;
}
template <class T, size_t N>
void write_fields(Record& r, const Field<T> (&fields)[N], const T& rec) {
  for (const Field<T>& f : fields) r.put16(f.byte, rec.*f.member - f.bias);
}

// menus.bin
using M = MenuDef;
constexpr int32_t kMenuNameByte = 0;  // length word, then 20 bytes
constexpr int32_t kNameBytes = 20;
constexpr int32_t kMenuFlagsByte = 28;
constexpr int32_t kMenuOffsetByte = 30;  // x, then y
constexpr int32_t kMenuUnusedByte = 50;  // written as 0
// Bytes 28, 30, 32 and 50 are absent because the flags, the offset pair and the unused word are
// handled on their own.
constexpr Field<M> kMenuFields[] = {
    {22, &M::box_style},       {24, &M::text_color},    {26, &M::max_rows},
    {34, &M::anchor_horiz, 1}, {36, &M::anchor_vert, 1}, {38, &M::text_align, 1},
    {40, &M::min_chars},       {42, &M::max_chars},     {44, &M::border},
    {46, &M::on_close_script}, {48, &M::esc_menu},      {52, &M::item_spacing},
    {54, &M::disabled_text_color},
};
// Bits 0-10 of the flag word.
constexpr bool M::*kMenuFlags[] = {
    &M::fuzzy_box,       &M::hide_scrollbar,  &M::allow_gameplay,
    &M::block_player,    &M::hide_box,        &M::cannot_close,
    &M::ignore_controls, &M::block_main_menu, &M::advance_text_box_on_close,
    &M::highlight_cursor_row, &M::remember_cursor,
};

// menuitem.bin
using I = MenuDefItem;
constexpr int32_t kItemOwnerByte = 0;    // menu record + 1; 0 a free record
constexpr int32_t kItemCaptionByte = 2;  // length word, then 38 bytes
constexpr int32_t kCaptionBytes = 38;
constexpr int32_t kItemOrderByte = 42;   // place in the menu's item list
constexpr int32_t kItemFlagsByte = 56;
constexpr int32_t kItemExtraByte = 58;   // the three script arguments
// The table jumps from 54 to 64 because the flag word is at 56 and the three script arguments fill
// 58 to 63.
constexpr Field<I> kItemFields[] = {
    {44, &I::type},    {46, &I::subtype}, {48, &I::tag1},        {50, &I::tag2},
    {52, &I::set_tag}, {54, &I::toggle_tag}, {64, &I::col}, {66, &I::disabled_col},
};
// Bits 0-2 of the flag word.
constexpr bool I::*kItemFlags[] = {&I::hide_when_disabled, &I::close_menu_on_use, &I::skip_close_script};

// Leaves out the owner and order words, which an item doesn't hold; LOADMENUITEMS reads those
// itself.
void read_item(const Record& r, MenuDefItem& item) {
  item.caption = r.get_text(kItemCaptionByte, kCaptionBytes);
  read_fields(r, kItemFields, item);
  MENUITEMBITSFROMARRAY(item, {r.get16(kItemFlagsByte)});
  for (int32_t k = 0; k < 3; ++k) item.extra[k] = r.get16(kItemExtraByte + 2 * k);
}

// The Record is a copy, but its writes reach the string it points at. handle, data and
// always_visible have no place in the record and aren't saved.
void write_item(Record r, const MenuDefItem& item, int32_t owner, int32_t sort_order) {
  r.put16(kItemOwnerByte, owner);
  r.put_text(kItemCaptionByte, kCaptionBytes, item.caption);
  r.put16(kItemOrderByte, sort_order);
  write_fields(r, kItemFields, item);
  std::vector<int32_t> bits;
  MENUITEMBITSTOARRAY(item, bits);
  r.put16(kItemFlagsByte, bits[0]);
  for (int32_t k = 0; k < 3; ++k) r.put16(kItemExtraByte + 2 * k, item.extra[k]);
}

}  // namespace

void LOADMENUDATA(const MenuSet& set, MenuDef& menu, int32_t record, bool ignore_items) {
  // Comes before the range test, so a bad record number leaves an empty menu with default values
  // and not the previous contents.
  CLEARMENUDATA(menu);
  if (record < 0 || record > gamedata_game.gen[genHighestMenu]) return;
  const int32_t size = GETBINSIZE(binMENUS);
  std::string bytes = file_bytes(set.menu_file);
  // A size of 0 or less makes each read give 0. So does a record past the end of the file, which
  // loads with an empty name and with the biased fields at 1.
  const Record r{&bytes, static_cast<int64_t>(record) * std::max(size, 0), std::max(size, 0)};
  menu.record = record;
  menu.name = r.get_text(kMenuNameByte, kNameBytes);
  menu.draw_count = 0;
  read_fields(r, kMenuFields, menu);
  MENUBITSFROMARRAY(menu, {r.get16(kMenuFlagsByte)});
  menu.offset = XYPair{r.get16(kMenuOffsetByte), r.get16(kMenuOffsetByte + 2)};
  // These two aren't in the record, so each load sets them afresh.
  menu.align_horiz = 1;
  menu.align_vert = 1;
  if (!ignore_items) LOADMENUITEMS(set, menu, record);
}

// Adds to the list without clearing it, so the menu should have no items yet; LOADMENUDATA clears
// it first.
void LOADMENUITEMS(const MenuSet& set, MenuDef& menu, int32_t record) {
  const int32_t size = GETBINSIZE(binMENUITEM);
  std::string bytes = file_bytes(set.item_file);
  // Rounds to the nearest whole record: at 68 bytes each, a file of 180 bytes counts as 3, and the
  // missing tail of the third reads as zeros.
  const int64_t count =
      size > 0 ? static_cast<int64_t>(std::nearbyint(static_cast<double>(bytes.size()) / size)) : 0;
  if (gamedata_game.gen[genHighestMenuItem] != count - 1) {
    DEBUG("menuitem.bin record count sanity check failed " + std::to_string(gamedata_game.gen[genHighestMenuItem]) +
          "->" + std::to_string(count - 1));
    // The file's count wins, because SAVEMENUITEMS takes its last record from this value. An empty
    // file gives -1.
    gamedata_game.gen[genHighestMenuItem] = static_cast<int32_t>(count - 1);
  }
  std::vector<MenuDefItem*> slots(1, nullptr);
  bool bad_order_logged = false;
  for (int64_t i = 0; i < count; ++i) {
    const Record r{&bytes, i * size, size};
    if (r.get16(kItemOwnerByte) != record + 1) continue;
    const int32_t order = r.get16(kItemOrderByte);
    // Bounding the order by the record count also bounds the slots array, so one stray word can't
    // make it grow far beyond the file's contents.
    if (order < 0 || order > count) {
      if (!bad_order_logged) {
        DEBUG("menu " + std::to_string(record) + " item record " + std::to_string(i) + " has bad sort order " +
              std::to_string(order) + " in " + set.item_file);
        bad_order_logged = true;
      }
      continue;
    }
    auto* item = new MenuDefItem;
    read_item(r, *item);
    if (static_cast<size_t>(order) >= slots.size()) slots.resize(order + 1, nullptr);
    // When two records share an order, the later one in the file replaces the earlier. Deleting an
    // empty slot does nothing.
    delete slots[order];
    slots[order] = item;
  }
  // Appending slot by slot puts the list in saved order and closes gaps: orders 0 and 2 become the
  // first and second items.
  for (size_t s = 0; s < slots.size(); ++s) {
    if (slots[s]) {
      DLIST_INSERTAT(menu.item_list, nullptr, slots[s]);
    } else if (slots.size() > 1) {
      // A single empty slot just means a menu without items, so gaps are logged only once the
      // array has grown.
      DEBUG("menu " + std::to_string(record) + " item " + std::to_string(s) + " could not be found in " +
            set.item_file);
    }
  }
  SORTMENUITEMS(menu);
}

void SAVEMENUDATA(const MenuSet& set, const MenuDef& menu, int32_t record) {
  const int32_t size = GETBINSIZE(binMENUS);
  if (record < 0 || size < 2) {
    debugc(errError, "SaveMenuData: can't write menu " + std::to_string(record) + " with record size " +
                         std::to_string(size));
    return;
  }
  // Starting from the whole file keeps the other menus, and any bytes of this record that lie
  // beyond the known fields.
  std::string bytes = file_bytes(set.menu_file);
  Record r = writable(bytes, record, size);
  r.put_text(kMenuNameByte, kNameBytes, menu.name);
  write_fields(r, kMenuFields, menu);
  std::vector<int32_t> bits;
  MENUBITSTOARRAY(menu, bits);
  r.put16(kMenuFlagsByte, bits[0]);
  r.put16(kMenuOffsetByte, menu.offset.x);
  r.put16(kMenuOffsetByte + 2, menu.offset.y);
  r.put16(kMenuUnusedByte, 0);
  // The items are written only once the menu file is saved, so a failure there leaves the item
  // file as it was.
  if (save_bytes(set.menu_file, bytes, "SaveMenuData")) SAVEMENUITEMS(set, menu, record);
}

void SAVEMENUITEMS(const MenuSet& set, const MenuDef& menu, int32_t record) {
  const int32_t size = GETBINSIZE(binMENUITEM);
  if (record < 0 || size < 2) {
    debugc(errError, "SaveMenuItems: can't write the items of menu " + std::to_string(record) +
                         " with record size " + std::to_string(size));
    return;
  }
  std::string bytes = file_bytes(set.item_file);
  const MenuDefItem blank;
  const int32_t owner = record + 1;
  int32_t last = gamedata_game.gen[genHighestMenuItem];
  // Looks at the bytes as they are now, so records freed by the first loop count as free in the
  // second.
  auto owner_of = [&](int32_t i) {
    return Record{&bytes, static_cast<int64_t>(i) * size, size}.get16(kItemOwnerByte);
  };
  // With owner words 1, 2, 1, 0 and menu 0 saving four items, this loop leaves 0, 2, 0, 0. The
  // items then go to records 0, 2 and 3, and the fourth is added as record 4.
  for (int32_t i = 0; i <= last; ++i) {
    if (owner_of(i) == owner) write_item(writable(bytes, i, size), blank, 0, 0);
  }
  auto* item = static_cast<const MenuDefItem*>(menu.item_list.first);
  int32_t order = 0;
  for (int32_t i = 0; i <= last && item; ++i) {
    if (owner_of(i) != 0) continue;
    write_item(writable(bytes, i, size), *item, owner, order++);
    item = static_cast<const MenuDefItem*>(item->link.next);
  }
  for (; item; item = static_cast<const MenuDefItem*>(item->link.next)) {
    ++last;
    write_item(writable(bytes, last, size), *item, owner, order++);
  }
  // Raised only when the file was written, so the two stay in step. It doesn't shrink: records
  // left free wait for a later save.
  if (save_bytes(set.item_file, bytes, "SaveMenuItems")) gamedata_game.gen[genHighestMenuItem] = last;
}

void MENUBITSFROMARRAY(MenuDef& menu, const std::vector<int32_t>& bits) { bits_from(menu, kMenuFlags, bits); }
void MENUBITSTOARRAY(const MenuDef& menu, std::vector<int32_t>& bits) { bits_to(menu, kMenuFlags, bits); }
void MENUITEMBITSFROMARRAY(MenuDefItem& item, const std::vector<int32_t>& bits) {
  bits_from(item, kItemFlags, bits);
}
void MENUITEMBITSTOARRAY(const MenuDefItem& item, std::vector<int32_t>& bits) { bits_to(item, kItemFlags, bits); }

// ---- The item list ----------------------------------------------------------------

bool VISIBLE(const MenuDefItem& item) {
  // An enabled item is visible whatever the other two fields say. For a disabled one that hides,
  // only exactly -1 in always_visible brings it back.
  return !item.disabled || !item.hide_when_disabled || item.always_visible == -1;
}

// Counts in the items array, so that has to be up to date with the list.
int32_t COUNT_VISIBLE_MENU_ITEMS(const MenuDef& menu) {
  return static_cast<int32_t>(
      std::count_if(menu.items.begin(), menu.items.end(), [](const MenuDefItem* it) { return VISIBLE(*it); }));
}

void SORTMENUITEMS(MenuDef& menu) {
  menu.items.clear();
  // The first pass takes the visible items and the second the hidden ones, each in list order: A,
  // hidden b, C becomes A, C, b.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto* it = static_cast<MenuDefItem*>(menu.item_list.first); it;
         it = static_cast<MenuDefItem*>(it->link.next)) {
      if (VISIBLE(*it) == (pass == 0)) menu.items.push_back(it);
    }
  }
  if (menu.items.empty()) menu.items.shrink_to_fit();
}

// Slots index the items array, which differs from list order when items are hidden.
void SWAP_MENU_ITEMS(MenuDef& menu1, int32_t slot1, MenuDef& menu2, int32_t slot2) {
  auto valid = [](const MenuDef& m, int32_t s) { return s >= 0 && s < static_cast<int32_t>(m.items.size()); };
  if (!valid(menu1, slot1) || !valid(menu2, slot2)) {
    showbug("swap_menu_items: slot " + std::to_string(slot1) + " or " + std::to_string(slot2) + " out of range");
    return;
  }
  DLIST_SWAP(menu1.item_list, menu1.items[slot1], menu2.item_list, menu2.items[slot2]);
  // Each array still points at the item it gave away, so both are rebuilt.
  SORTMENUITEMS(menu1);
  SORTMENUITEMS(menu2);
}

// item must be in this menu's list; it is deleted here, so the caller's pointer is dead
// afterwards.
void REMOVE_MENU_ITEM(MenuDef& menu, MenuDefItem* item) {
  if (!item) return;
  DLIST_REMOVE(menu.item_list, item);
  delete item;
  // The array still holds the deleted pointer at this point. SORTMENUITEMS empties it before
  // looking at any item, then refills it from the list.
  SORTMENUITEMS(menu);
}

void REMOVE_MENU_ITEM(MenuDef& menu, int32_t slot) {
  if (slot < 0 || slot >= static_cast<int32_t>(menu.items.size())) {
    showbug("remove_menu_item: slot " + std::to_string(slot) + " out of range");
    return;
  }
  REMOVE_MENU_ITEM(menu, menu.items[slot]);
}

void DELETEMENUITEMS(MenuDef& menu) {
  // Items the array misses (a sort left out) are still owned through the list.
  while (menu.item_list.first) {
    auto* it = static_cast<MenuDefItem*>(menu.item_list.first);
    // Unlinked before it is deleted, since the list is joined up through the item's own link.
    DLIST_REMOVE(menu.item_list, it);
    delete it;
  }
  menu.items.clear();
  menu.items.shrink_to_fit();
}

void CLEARMENUDATA(MenuDef& menu) {
  DELETEMENUITEMS(menu);
  // Destroying the menu and building a new one in the same place gives each member its default,
  // including any added later. Pointers to the menu stay good; pointers to its items don't.
  menu.~MenuDef();
  new (&menu) MenuDef();
}

// The new item is in the list but not yet in items, so the caller has to place it there or sort.
MenuDefItem* link_new_menu_item(MenuDef& menu) {
  auto* item = new MenuDefItem;
  DLIST_INSERTAT(menu.item_list, nullptr, item);
  return item;
}

MenuDefItem* APPEND_MENU_ITEM(MenuDef& menu, const std::string& caption, int32_t type, int32_t subtype,
                              int32_t data) {
  MenuDefItem* item = link_new_menu_item(menu);
  item->caption = caption;
  item->type = type;
  item->subtype = subtype;
  item->data = data;
  // After the last visible item, before the trailing hidden ones.
  auto& items = menu.items;
  // The new item starts in an extra slot at the end, and the hidden ones move up past it: A, B,
  // h1, h2 becomes A, B, new, h1, h2. The order of the hidden items is kept.
  items.push_back(nullptr);
  size_t slot = items.size() - 1;
  while (slot > 0 && !VISIBLE(*items[slot - 1])) {
    items[slot] = items[slot - 1];
    --slot;
  }
  items[slot] = item;
  return item;
}

MenuDefItem* ADD_ITEM_TO_(MenuDef& menu, int32_t code, bool hide_when_disabled) {
  MenuDefItem* item = APPEND_MENU_ITEM(menu, "", 1, code, 0);
  item->hide_when_disabled = hide_when_disabled;
  return item;
}

// Adds to what the menu already holds and doesn't clear it.
void CREATE_DEFAULT_MENU(MenuDef& menu, bool separate_volume_items) {
  constexpr std::pair<int32_t, bool> kFirst[] = {{0, false}, {1, false}, {2, false}, {3, false}, {6, false},
                                                 {7, true},  {8, true},  {16, true}, {17, true}};
  for (auto [code, hide] : kFirst) ADD_ITEM_TO_(menu, code, hide);
  if (separate_volume_items) {
    ADD_ITEM_TO_(menu, 18, false);
    ADD_ITEM_TO_(menu, 19, false);
  } else {
    // One item covers both volumes here: code 18 gets its own caption and code 19 is left out. The
    // other items keep an empty caption.
    ADD_ITEM_TO_(menu, 18, false)->caption = READGLOBALSTRING(69, "Volume", 10);
  }
  ADD_ITEM_TO_(menu, 10, false);
  menu.fuzzy_box = true;
  menu.min_chars = 14;
}
