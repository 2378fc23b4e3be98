// The zone map's slot words, its run-skipping writer and its reader, beside a
// plain set of (x, y, id) tiles and a plain walk of the lump's span strings.
#include "gamedata/zonemap.h"

#include "formats/reload.h"
#include "gamedatatest.h"
#include "util/array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <tuple>

namespace {

using Tiles = std::set<std::tuple<int32_t, int32_t, int32_t>>;  // x, y, id

int record_notice(const std::string&, int) { return 0; }

// The tiles a zone lump names: for each "zone" of each "y", from x = 0, each
// (skip, run) pair skips tiles and then puts run tiles into the zone.
Tiles lump_tiles(const std::string& file, int64_t& w, int64_t& h) {
  DocumentPtr doc(RELOAD::LOADDOCUMENT(file, RELOAD::kLoadAll));
  RELOAD::Node* root = RELOAD::DOCUMENTROOT(doc.get());
  w = RELOAD::GETCHILDNODEINT(root, "w");
  h = RELOAD::GETCHILDNODEINT(root, "h");
  Tiles tiles;
  for (RELOAD::Node* y = RELOAD::FIRSTCHILD(RELOAD::GETCHILDBYNAME(root, "rows")); y; y = RELOAD::NEXTSIBLING(y))
    for (RELOAD::Node* z = RELOAD::FIRSTCHILD(y); z; z = RELOAD::NEXTSIBLING(z)) {
      const std::string spans = RELOAD::GETCHILDNODESTR(z, "spans");
      int64_t x = 0;
      for (size_t p = 0; p + 1 < spans.size(); p += 2) {
        x += static_cast<uint8_t>(spans[p]);
        for (int32_t k = 0; k < static_cast<uint8_t>(spans[p + 1]); ++k, ++x)
          tiles.insert({static_cast<int32_t>(x), static_cast<int32_t>(RELOAD::GETINTEGER(y)),
                        static_cast<int32_t>(RELOAD::GETINTEGER(z))});
      }
    }
  return tiles;
}

std::vector<int32_t> ids_at(const Tiles& ref, int32_t x, int32_t y, int32_t maxid) {
  std::vector<int32_t> ids;
  for (auto it = ref.lower_bound({x, y, INT32_MIN}); it != ref.end() && std::get<0>(*it) == x && std::get<1>(*it) == y;
       ++it)
    if (std::get<2>(*it) <= maxid) ids.push_back(std::get<2>(*it));
  return ids;
}

// Every tile of the map and a ring around it answers as the plain set does.
void expect_same_tiles(const ZoneMap& zmap, const Tiles& ref, const std::vector<int32_t>& ids, const std::string& at) {
  for (int32_t y = -2; y < zmap.high + 2; ++y)
    for (int32_t x = -2; x < zmap.wide + 2; ++x) {
      int32_t* got = GETZONESATTILE(zmap, x, y, kMaxZoneID);
      ASSERT_EQ(std::vector<int32_t>(got, got + array_length(got)), ids_at(ref, x, y, kMaxZoneID)) << x << "," << y << at;
      array_free(&got);
      for (int32_t maxid : {0, 7, kMaxZoneID - 1}) {
        std::vector<int32_t> listed;
        GETZONESATTILE(zmap, listed, x, y, maxid);
        std::sort(listed.begin(), listed.end());
        ASSERT_EQ(listed, ids_at(ref, x, y, maxid)) << x << "," << y << " below " << maxid << at;
      }
      for (int32_t id : ids) ASSERT_EQ(CHECKZONEATTILE(zmap, id, x, y), ref.count({x, y, id}) == 1) << id << at;
    }
  for (const ZoneInfo& info : zmap.zoneinfo) {
    int32_t n = 0;
    for (const auto& t : ref) n += std::get<2>(t) == info.id;
    ASSERT_EQ(info.numtiles, n) << "zone " << info.id << at;
  }
}

class ZoneMapCompareTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    debug_hooks.NOTIFICATION = record_notice;
  }
};

TEST_F(ZoneMapCompareTest, TilesSavedAndLoadedMatchAPlainSetOnRandomMaps) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const std::vector<int32_t> odd_ids = {0, -1, kMaxZoneID, kMaxZoneID + 1, 65536, INT32_MIN, INT32_MAX};
  const std::vector<std::pair<int32_t, int32_t>> sizes = {{1, 1}, {5, 3}, {9, 7}, {300, 2}, {4, 4}, {2, 9}};
  for (int round = 0; round < 60; ++round) {
    const auto [wide, high] = sizes[static_cast<size_t>(round) % sizes.size()];
    const std::string at = " round " + std::to_string(round);
    ZoneMap zmap;
    CLEANZONEMAP(zmap, wide, high);
    Tiles ref;
    // Few ids on small maps crowd the 15 slots of a tile and of a segment.
    const int32_t nids = pick(1, 40);
    std::vector<int32_t> ids = odd_ids;
    for (int32_t i = 1; i <= nids; ++i) ids.push_back(i == nids ? kMaxZoneID - 1 : i);
    auto any_id = [&] { return pick(0, 9) ? pick(1, nids) : ids[static_cast<size_t>(pick(0, static_cast<int32_t>(ids.size()) - 1))]; };
    auto coord = [&](int32_t size) { return pick(0, 30) ? pick(-2, size + 1) : (pick(0, 1) ? INT32_MIN : INT32_MAX); };
    const int32_t steps = pick(0, 1) ? pick(0, 3) : pick(50, 1500);
    for (int32_t step = 0; step < steps; ++step) {
      int32_t id = any_id();
      if (id == nids) id = kMaxZoneID - 1;
      // Runs along a row, so the writer meets long equal stretches.
      const int32_t x0 = coord(wide), y = coord(high), len = pick(0, 3) ? 1 : pick(1, wide);
      const bool set = pick(0, 2) != 0;
      for (int32_t k = 0; k < len && (k == 0 || x0 < wide + 2); ++k) {
        const int32_t x = x0 + (x0 < wide + 2 ? k : 0);
        const bool in_map = x >= 0 && x < wide && y >= 0 && y < high && id >= 1 && id <= kMaxZoneID;
        if (set) {
          const bool expect = in_map && (ref.count({x, y, id}) || ids_at(ref, x, y, INT32_MAX).size() < 15);
          ASSERT_EQ(WRITEZONETILE(zmap, id, x, y, true), expect) << x << "," << y << " id " << id << at;
          if (expect) ref.insert({x, y, id});
        } else {
          UNSETZONETILE(zmap, id, x, y);
          ref.erase({x, y, id});
        }
      }
    }
    expect_same_tiles(zmap, ref, ids, at);

    // Saved whole or a rectangle of it (reaching past any edge, or empty),
    // the lump names the same tiles moved to the rectangle's corner.
    RectType rect{0, 0, wide, high};
    if (pick(0, 2)) rect = {pick(-3, wide), pick(-3, high), pick(0, wide + 4), pick(0, high + 4)};
    ASSERT_TRUE(SAVEZONEMAP(zmap, "z.reld", rect)) << at;
    close_lazily_closed_files();
    Tiles moved;
    for (const auto& [x, y, id] : ref)
      if (x >= rect.x && x < rect.x + rect.wide && y >= rect.y && y < rect.y + rect.high)
        moved.insert({x - rect.x, y - rect.y, id});
    int64_t w = 0, h = 0;
    ASSERT_EQ(lump_tiles("z.reld", w, h), moved) << at;
    EXPECT_EQ(w, rect.wide);
    EXPECT_EQ(h, rect.high);
    if (rect.wide < 1 || rect.high < 1) continue;
    ZoneMap loaded;
    LOADZONEMAP(loaded, "z.reld");
    ASSERT_EQ(loaded.wide, rect.wide) << at;
    expect_same_tiles(loaded, moved, ids, at + " loaded");
  }
}

}  // namespace
