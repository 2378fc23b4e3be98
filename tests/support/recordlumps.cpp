/*
 * Makes lump bytes mostly by letting the game's own savers write into a scratch folder and reading
 * the files back. One helper points the global paths there, runs a callback that saves the records
 * by index, then restores the globals, so these makers must not run at the same time as other code
 * using those globals. Shop and stuff records are instead laid out word by word in memory and
 * packed by record_lump. The two functions at the end only fill buffers, to be passed to the item
 * and attack makers.
 */
#include "support/recordlumps.h"

#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "support/gamebuilder.h"
#include "util/report.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace {

// Runs write() with workingdir, tmpdir and lumpprefix (folder + "/x") in a
// scratch folder and binsize entry `entry` set to `size` (entry -1: none),
// then answers the bytes of the named files it left there ("" when missing).
std::map<std::string, std::string> written(const std::vector<std::string>& names, int32_t entry, int32_t size,
                                           const std::function<void()>& write) {
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/twrecords.XXXXXX";
  std::map<std::string, std::string> out;
  // mkdtemp replaces the six X characters in place, so folder holds the real name afterwards. On
  // failure no global has been changed yet, so returning needs no restore, and callers find "" for
  // each name.
  if (!mkdtemp(folder.data())) {
    report_error(errError, nullptr, 0, "recordlumps: can't make a scratch folder");
    return out;
  }
  const auto saved_gen = gamedata_game.gen;
  const std::string saved_workingdir = workingdir, saved_prefix = lumpprefix, saved_tmpdir = tmpdir;
  // Files still held open are closed before the paths change, and again after write(), so that the
  // streams below read finished files.
  close_lazily_closed_files();
  workingdir = folder;
  // Savers that append an extension to lumpprefix produce "x.itm" and the like, hence the names
  // the makers ask for. tmpdir carries its own trailing slash, while workingdir has none.
  lumpprefix = folder + "/x";
  tmpdir = folder + "/";
  // The caches may hold values of the game that was loaded before. They are cleared before
  // SETBINSIZE, since clearing afterwards could drop the size just set.
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  if (entry >= 0) SETBINSIZE(entry, size);
  write();
  close_lazily_closed_files();
  for (const std::string& name : names) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    // A file that was not written fails to open, and the iterators then yield an empty string.
    out[name] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  workingdir = saved_workingdir;
  lumpprefix = saved_prefix;
  tmpdir = saved_tmpdir;
  gamedata_game.gen = saved_gen;
  // Cleared a second time so that sizes and bits cached for the scratch folder don't carry over to
  // the restored game.
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  // With an error code, remove_all reports a failed cleanup there instead of throwing, and the
  // bytes already read are still returned.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return out;
}

std::string written_one(const std::string& name, int32_t entry, int32_t size, const std::function<void()>& write) {
  return written({name}, entry, size, write)[name];
}

}  // namespace

AttackLumps attack_lumps(const std::vector<std::vector<int32_t>>& buffers, int32_t record_bytes) {
  auto files = written({"x.dt6", "attack.bin"}, binATTACK, record_bytes, [&] {
    for (size_t k = 0; k < buffers.size(); ++k) SAVEATTACKDATA(buffers[k], static_cast<int32_t>(k));
  });
  return {files["x.dt6"], files["attack.bin"]};
}

// The enemies are taken by value, so whatever the saver does to its argument stays in this copy.
std::string dt1_lump(std::vector<EnemyDefinition> enemies, int32_t record_bytes, int32_t elements) {
  return written_one("x.dt1", binDT1, record_bytes, [&] {
    // Set inside the callback, after written() has saved gen, so the element count is undone with
    // the rest.
    gamedata_game.gen[genNumElements] = elements;
    for (size_t k = 0; k < enemies.size(); ++k) SAVEENEMYDATA(enemies[k], static_cast<int32_t>(k), false);
  });
}

std::string formation_lump(const std::vector<BattleFormation>& formations) {
  // This saver's output is looked for under tmpdir's name, without the "x" prefix, and entry -1
  // leaves the binsize table alone.
  return written_one("for.tmp", -1, 0, [&] {
    for (size_t k = 0; k < formations.size(); ++k) SAVEFORMATION(formations[k], static_cast<int32_t>(k));
  });
}

std::string formation_set_lump(const std::vector<FormationSet>& sets) {
  return written_one("x.efs", -1, 0, [&] {
    for (size_t k = 0; k < sets.size(); ++k) SAVEFORMATIONSET(sets[k], static_cast<int32_t>(k) + 1);
  });
}

std::string item_lump(std::vector<std::vector<int32_t>> buffers, int32_t record_bytes) {
  return written_one("x.itm", binITM, record_bytes, [&] {
    for (size_t k = 0; k < buffers.size(); ++k) SAVEITEMDATA(buffers[k], static_cast<int32_t>(k));
  });
}

std::string vehicle_lump(const std::vector<VehicleDefinition>& vehicles) {
  return written_one("x.veh", -1, 0, [&] {
    for (size_t k = 0; k < vehicles.size(); ++k) SAVEVEHICLE(lumpprefix + ".veh", vehicles[k], static_cast<int32_t>(k));
  });
}

std::string shop_lump(const std::vector<ShopRecord>& shops) {
  std::vector<std::vector<int16_t>> records;
  for (const ShopRecord& shop : shops) {
    std::vector<int32_t> w(20, 0);
    WRITEBADBINSTRING(shop.name, w, 0, 15, 0);
    // Has to follow the name, whose writer fills word 0 with the real length. Since -1 means "keep
    // it", a damaged length of -1 can't be asked for, but 0 can.
    if (shop.name_length != -1) w[0] = shop.name_length;
    w[16] = shop.last_stuff;
    w[17] = shop.services;
    w[18] = shop.inn_price;
    w[19] = shop.inn_script;
    records.emplace_back(w.begin(), w.end());
  }
  return record_lump(20, records);
}

std::string shop_lump(const std::vector<int16_t>& last_stuff) {
  std::vector<ShopRecord> shops;
  for (int16_t last : last_stuff) {
    ShopRecord shop;
    shop.last_stuff = last;
    shops.push_back(shop);
  }
  return shop_lump(shops);
}

std::string shop_lump(std::initializer_list<int16_t> last_stuff) {
  return shop_lump(std::vector<int16_t>(last_stuff));
}

std::string stuff_lump(const std::vector<std::vector<StuffRecord>>& shops, int32_t record_bytes) {
  const int32_t words = record_bytes / 2;
  std::vector<std::vector<int16_t>> records;
  for (size_t n = 0; n < shops.size(); ++n) {
    // Every shop takes a block of 50 records, even an empty one. Three stuffs in shop 1 fill
    // records 50 to 52, and 53 to 99 stay zero; entries past the fiftieth are left out.
    records.resize(n * 50 + 50, std::vector<int16_t>(static_cast<size_t>(words), 0));
    for (size_t i = 0; i < shops[n].size() && i < 50; ++i) {
      const StuffRecord& s = shops[n][i];
      // At least 38 words, so the assignments up to word 37 stay in bounds when the record is
      // shorter. The copy at the end then cuts to the record's size: at 64 bytes only words 0 to
      // 31 are kept.
      std::vector<int32_t> w(std::max<size_t>(static_cast<size_t>(words), 38), 0);
      WRITEBADBINSTRING(s.name, w, 0, 16, 0);
      w[17] = s.type;
      w[18] = s.id;
      w[19] = s.stock;
      w[20] = s.buy_tag;
      w[21] = s.sell_tag;
      w[22] = s.buy_set_tag;
      w[23] = s.sell_set_tag;
      w[24] = s.price;
      w[25] = s.trade[0];
      w[30] = s.trade[1];
      // trade[2] lands in word 31 and trade[7] in word 36. The first two are set apart because
      // words 26 to 29 hold the selling fields.
      for (int32_t k = 2; k < 8; ++k) w[static_cast<size_t>(29 + k)] = s.trade[static_cast<size_t>(k)];
      w[26] = s.sell_type_or_level;
      w[27] = s.sell_price;
      w[28] = s.sell_trade_item;
      w[29] = s.sell_trade_count;
      w[37] = s.stockidx;
      std::vector<int16_t>& r = records[n * 50 + i];
      for (size_t k = 0; k < r.size(); ++k) r[k] = static_cast<int16_t>(w[k]);
    }
  }
  return record_lump(words, records);
}

std::vector<int32_t> equip_item_buffer(const EquipItem& item) {
  std::vector<int32_t> buf(240, 0);
  // Normal damage from every element, as a new item has it: a zero here
  // would make its wearer immune.
  for (int32_t e = 0; e < maxElements; ++e) SERSINGLE(buf, 82 + 2 * e, 1.0f);
  // A length word plus 8 characters fill words 0 to 8, so the description's length word comes at
  // 9.
  WRITEBADBINSTRING(item.name, buf, 0, 8, 0);
  WRITEBADBINSTRING(item.description, buf, 9, 36, 0);
  for (size_t i = 0; i < item.bonus.size(); ++i) buf[54 + i] = item.bonus[i];
  for (int32_t hero : item.heroes) ITEM_WRITE_EQUIPBIT(buf, hero, true);
  buf[73] = item.sell_rule;
  // Only the five slot bits are taken, and the cast gives the signed value of a 16-bit word: slots
  // 3 makes 0x8003, held as -32765.
  buf[239] = static_cast<int16_t>(0x8000 | (item.slots & 0x1F));
  return buf;
}

std::vector<int32_t> spell_attack_buffer(const std::string& name, const std::string& description, int32_t mp_cost,
                                         bool outside_battle, int32_t extra_damage) {
  AttackDefinition atk;
  atk.name = name;
  atk.description = description;
  atk.targ_class = 3;
  atk.damage_math = 5;
  atk.extra_damage = extra_damage;
  atk.mp_cost = mp_cost;
  atk.useable_outside_battle = outside_battle;
  std::vector<int32_t> buf(attack_buffer_size(), 0);
  // The defaults go in first so that pack_attack_data can write the spell's fields over them; the
  // other order could wipe the spell.
  INITATTACKDATA(buf);
  pack_attack_data(atk, buf);
  return buf;
}
