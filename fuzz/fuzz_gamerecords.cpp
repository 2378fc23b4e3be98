// The record lumps of attacks, enemies, items (and the two old inventory
// layouts), formations and formation sets, vehicles and shop stuff. Byte 0
// picks the lump (its value / 8 gives the fix bits and the element count),
// bytes 1-2 the record size where the game states one (a signed 16-bit value,
// as binsize.bin holds it); the rest is the lump. Every record must load within
// its limits, and what our writers write must read back and write again the
// same.
#include "fuzzsupport.h"

#include "formats/reload.h"
#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/enemy.h"
#include "gamedata/fixbits.h"
#include "gamedata/formation.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "gamedata/shop.h"
#include "gamedata/vehicle.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

constexpr int32_t kRecords = 4;

void check(bool ok, const std::string& what, int32_t record) {
  if (!ok) fuzz::finding("record " + std::to_string(record) + ": " + what);
}

void attacks() {
  for (int32_t id = 0; id < kRecords; ++id) {
    AttackDefinition a;
    LOADATTACKDATA(a, id);
    check(a.name.size() <= 10 && a.caption.size() <= 38 && a.description.size() <= 38, "a long text", id);
    std::vector<int32_t> first(static_cast<size_t>(attack_buffer_size()), 0);
    LOADATTACKDATA(first, id);
    // attack.bin's record alone reads as the buffer's second half.
    std::vector<int32_t> part(first.size() - kOldAttackWords, 0);
    LOADNEWATTACKDATA(part, id);
    check(std::equal(part.begin(), part.end(), first.begin() + kOldAttackWords), "attack.bin reads otherwise alone",
          id);
    SAVEATTACKDATA(first, id);
    std::vector<int32_t> second(first.size(), 0);
    LOADATTACKDATA(second, id);
    check(second == first, "the buffer changed by a save and a load", id);
  }
}

// Our writer stores the current form, so only with fixes 4 and 18 set does
// a saved record read back as it was saved.
void enemies(bool current_form) {
  for (int32_t id = 0; id < kRecords; ++id) {
    EnemyDefinition e;
    LOADENEMYDATA(e, id, false);
    check(e.name.size() <= 16, "a long name", id);
    SAVEENEMYDATA(e, id, false);
    std::vector<int32_t> first(static_cast<size_t>(enemy_buffer_size()), 0);
    LOADENEMYDATA(first, id, false);
    EnemyDefinition again;
    LOADENEMYDATA(again, id, false);
    SAVEENEMYDATA(again, id, false);
    std::vector<int32_t> second(first.size(), 0);
    LOADENEMYDATA(second, id, false);
    if (current_form) check(second == first, "the record changed by a load and a save", id);
  }
  std::array<int32_t, maxElements> non_elemental{};
  LOAD_NON_ELEMENTAL_ELEMENTS(non_elemental);
}

void items(const uint8_t* data, size_t size) {
  gamedata_game.gen[genHighestItem] = kRecords - 1;
  for (int32_t id = 0; id < kRecords; ++id) {
    std::vector<int32_t> first;
    LOADITEMDATA(first, id);
    check(first.size() == static_cast<size_t>(item_buffer_size()), "a buffer of another size", id);
    ItemDefinition item;
    LOADITEMDATA(item, id);
    check(item.name.size() <= 8 && item.description.size() <= 36, "a long text", id);
    std::vector<float> resist;
    LOADITEMELEMENTALS(id, resist);
    check(resist.size() == static_cast<size_t>(element_count()), "elementals of another count", id);
    GET_ITEM_STACK_SIZE(id);
    for (int32_t hero = -1; hero < 520; hero += 37) ITEM_WRITE_EQUIPBIT(first, hero, ITEM_READ_EQUIPBIT(first, hero));
    // A record that couldn't be read loads as zeros without the slot repair,
    // so the check starts from what our writer wrote.
    SAVEITEMDATA(first, id);
    LOADITEMDATA(first, id);
    SAVEITEMDATA(first, id);
    std::vector<int32_t> second;
    LOADITEMDATA(second, id);
    check(second == first, "the buffer changed by a save and a load", id);
  }
  // The same bytes as a saved inventory, in both layouts.
  std::vector<int32_t> words(size / 2);
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8);
  std::vector<InventorySlot> inv(600);
  int32_t pos = 0;
  DESERINVENTORY8BIT(inv, pos, words);
  check(pos == 2639, "the 8-bit layout's length", 0);
  for (const InventorySlot& s : inv) check(s.num >= 0 && s.num <= 255 && s.id <= 254, "an 8-bit slot out of range", 0);
  pos = 0;
  LOADINVENTORY16BIT(inv, pos, words);
  std::vector<int32_t> out(1200, 0);
  int32_t out_pos = 0;
  SAVEINVENTORY16BIT(inv, out_pos, out);
  std::vector<InventorySlot> back(600);
  pos = 0;
  LOADINVENTORY16BIT(back, pos, out);
  for (size_t i = 0; i < inv.size(); ++i)
    check(back[i].used == inv[i].used && (!inv[i].used || (back[i].id == inv[i].id && back[i].num == inv[i].num)),
          "a 16-bit slot changed", static_cast<int32_t>(i));
  LAST_INV_SLOT();
}

void formations() {
  for (int32_t id = 0; id < kRecords; ++id) {
    BattleFormation f;
    LOADFORMATION(f, id);
    check(f.background_frames >= 1, "no background frames", id);
    SAVEFORMATION(f, id);
    BattleFormation g;
    LOADFORMATION(g, id);
    check(g == f, "changed by a save and a load", id);

    FormationSet s, t;
    LOADFORMATIONSET(s, id + 1);
    SAVEFORMATIONSET(s, id + 1);
    LOADFORMATIONSET(t, id + 1);
    check(t == s, "a set changed by a save and a load", id);
  }
}

void vehicles() {
  const std::string file = lumpprefix + ".veh";
  for (int32_t id = 0; id < kRecords; ++id) {
    VehicleDefinition v;
    LOADVEHICLE(file, v, id);
    check(v.name.size() <= 15, "a long name", id);
    SAVEVEHICLE(file, v, id);
    VehicleDefinition w;
    LOADVEHICLE(file, w, id);
    check(w == v, "changed by a save and a load", id);
  }
}

void shops() {
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* list = RELOAD::CREATENODE(doc, "stuff_list");
  RELOAD::SETROOTNODE(doc, list);
  for (int32_t shop = 0; shop < kRecords; ++shop) {
    RELOAD::FREECHILDREN(list);
    LOAD_SHOP_STUFF(shop, list);
    check(RELOAD::NUMCHILDREN(list) <= kShopStuffSlots, "too many stuff slots", shop);
  }
  RELOAD::FREEDOCUMENT(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  workingdir = fuzz::folder() + "game";
  lumpprefix = workingdir + "/x";
  tmpdir = workingdir + "/";
  fuzz::remove_tree(workingdir);
  std::filesystem::create_directory(workingdir);
  const uint8_t kind = data[0] % 8;
  const int32_t options = data[0] / 8;
  const int16_t record_size = static_cast<int16_t>(data[1] | data[2] << 8);
  const uint8_t* lump = data + 3;
  const size_t lump_size = size - 3;

  reset_gen();
  gamedata_game.gen[genNumElements] = (options & 3) == 3 ? 70 : (options & 3) * 24;
  gamedata_game.gen[genNumBackdrops] = 10;
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  for (int32_t fix : {4, 17, 18, 19, 29}) SETFIXBIT(fix, options & 4);

  switch (kind) {
    case 0:
    case 1:
      SETBINSIZE(binATTACK, record_size);
      fuzz::write_input("game/x.dt6", lump, lump_size);
      fuzz::write_input("game/attack.bin", lump, lump_size);
      attacks();
      break;
    case 2:
      SETBINSIZE(binDT1, record_size);
      fuzz::write_input("game/x.dt1", lump, lump_size);
      enemies(options & 4);
      break;
    case 3:
    case 4:
      SETBINSIZE(binITM, record_size);
      fuzz::write_input("game/x.itm", lump, lump_size);
      items(lump, lump_size);
      break;
    case 5:
      fuzz::write_input("game/for.tmp", lump, lump_size);
      fuzz::write_input("game/x.efs", lump, lump_size);
      formations();
      break;
    case 6:
      fuzz::write_input("game/x.veh", lump, lump_size);
      vehicles();
      break;
    default:
      SETBINSIZE(binSTF, record_size);
      fuzz::write_input("game/x.sho", lump, lump_size);
      fuzz::write_input("game/x.stf", lump, lump_size);
      shops();
      break;
  }
  close_lazily_closed_files();
  return 0;
}
