/*
 * Tests the zone map by setting and clearing tiles and by loading and saving lumps, looking both
 * at the answers and at the stored words. Each 4x4 segment of tiles shares a list of 15 zone
 * slots; once that list is full, a tile that needs another zone gets a list of its own and 0x8000
 * is set in its bitmap word. The fixture keeps one map, which load() fills from a lump, and
 * collects notices apart from the log, so a test can tell a logged error from one that is also
 * announced.
 */
#include "gamedata/zonemap.h"

#include "formats/reload.h"
#include "gamedatatest.h"
#include "support/maplumps.h"
#include "util/array.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <set>
#include <tuple>

namespace {

std::vector<std::string> notices;
int record_notice(const std::string& msg, int) {
  notices.push_back(msg);
  return 0;
}

class ZoneMapTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    // The list outlives a single test, so it is emptied before the hook can add to it.
    notices.clear();
    debug_hooks.NOTIFICATION = record_notice;
  }
  // Writes the lump to z.reld and loads it over the fixture's map. A document refused early leaves
  // the previous map in zmap, which BadDocumentsAreRefused relies on.
  void load(const std::string& bytes) {
    write_file_bytes("z.reld", bytes);
    close_lazily_closed_files();
    LOADZONEMAP(zmap, "z.reld");
  }
  // The ids come in slot order, not sorted, so compare the result directly only where a tile has
  // at most one zone.
  std::vector<int32_t> zones_at(int32_t x, int32_t y) {
    std::vector<int32_t> ids;
    GETZONESATTILE(zmap, ids, x, y, kMaxZoneID);
    return ids;
  }
  // The span strings of each "zone" of each "y" of a saved map's "rows".
  std::vector<std::vector<std::pair<int64_t, std::string>>> saved_rows() {
    write_file_bytes("out.reld", zonemap_lump(zmap));
    DocumentPtr doc(RELOAD::LOADDOCUMENT("out.reld", RELOAD::kLoadAll));
    std::vector<std::vector<std::pair<int64_t, std::string>>> rows;
    RELOAD::Node* node = RELOAD::GETCHILDBYNAME(RELOAD::DOCUMENTROOT(doc.get()), "rows");
    for (RELOAD::Node* y = RELOAD::FIRSTCHILD(node); y; y = RELOAD::NEXTSIBLING(y)) {
      // Added before the zones are read, so a row without zones still has an entry and later rows
      // keep their index.
      rows.emplace_back();
      for (RELOAD::Node* z = RELOAD::FIRSTCHILD(y); z; z = RELOAD::NEXTSIBLING(z))
        rows.back().emplace_back(RELOAD::GETINTEGER(z), RELOAD::GETCHILDNODESTR(z, "spans"));
    }
    return rows;
  }
  ZoneMap zmap;
};

TEST_F(ZoneMapTest, CrowdedSegmentsMatchAPlainSetInRandomOrder) {
  // 8x6 map (the last segment row cut), 40 zones, so tiles crowd often.
  CLEANZONEMAP(zmap, 8, 6);
  std::set<std::tuple<int32_t, int32_t, int32_t>> ref;
  std::mt19937 rng(1234);
  for (int step = 0; step < 20000; ++step) {
    // x runs from -1 to 8 and y from 0 to 6, so x = -1, x = 8 and y = 6 lie just outside the map
    // and have to be refused.
    const int32_t x = rng() % 9 - (rng() % 20 == 0), y = rng() % 7, id = 1 + rng() % 40;
    const bool in_map = x >= 0 && x < 8 && y < 6;
    if (rng() % 3) {
      int32_t count = 0;
      for (int32_t z = 1; z <= 40; ++z) count += ref.count({x, y, z});
      const bool ok = SETZONETILE(zmap, id, x, y);
      // Setting a zone that is already on the tile succeeds even when the tile is full; a new one
      // needs fewer than 15 there.
      const bool expect = in_map && (ref.count({x, y, id}) || count < 15);
      ASSERT_EQ(ok, expect) << "step " << step;
      if (ok) ref.insert({x, y, id});
    } else {
      UNSETZONETILE(zmap, id, x, y);
      ref.erase({x, y, id});
    }
    // The full comparison visits 48 tiles with 40 zones each, so it runs on every 97th step only,
    // 207 times in all.
    if (step % 97 == 0) {
      for (int32_t ty = 0; ty < 6; ++ty)
        for (int32_t tx = 0; tx < 8; ++tx) {
          std::vector<int32_t> want;
          for (int32_t z = 1; z <= 40; ++z)
            if (ref.count({tx, ty, z})) want.push_back(z);
          // This form gives the ids in ascending order, the order in which want is built, and the
          // caller frees the array.
          int32_t* got = GETZONESATTILE(zmap, tx, ty, kMaxZoneID);
          ASSERT_EQ(std::vector<int32_t>(got, got + array_length(got)), want) << tx << "," << ty << " step " << step;
          array_free(&got);
          // The list form (slot order) without the ids above 20.
          std::vector<int32_t> listed;
          GETZONESATTILE(zmap, listed, tx, ty, 20);
          std::sort(listed.begin(), listed.end());
          std::erase_if(want, [](int32_t z) { return z > 20; });
          ASSERT_EQ(listed, want) << tx << "," << ty << " step " << step;
          for (int32_t z = 1; z <= 40; ++z) ASSERT_EQ(CHECKZONEATTILE(zmap, z, tx, ty), ref.count({tx, ty, z}) == 1);
        }
      for (const ZoneInfo& info : zmap.zoneinfo) {
        int32_t n = 0;
        for (const auto& t : ref) n += std::get<2>(t) == info.id;
        ASSERT_EQ(info.numtiles, n) << "zone " << info.id;
      }
    }
  }
  // Emptied again, the map keeps no private lists and no ids in shared slots.
  for (const auto& [x, y, id] : std::set(ref)) UNSETZONETILE(zmap, id, x, y);
  EXPECT_EQ(zmap.extraids.numitems, 0);
  // An unused slot holds 0 if no zone ever took it and the freed mark if one did. An id left
  // behind would use up one of the segment's 15 places.
  for (const ZoneSlotList& list : zmap.blockids)
    for (uint16_t slot : list) EXPECT_TRUE(slot == 0 || slot == kZoneSlotFreed);
}

TEST_F(ZoneMapTest, CrowdingFreesTheSharedSlotsNoTileUses) {
  CLEANZONEMAP(zmap, 4, 4);
  // Tiles (0,0) to (2,3) get one zone each, zone i + 1 in tile i, which takes all 15 shared slots.
  for (int32_t i = 0; i < 15; ++i) ASSERT_TRUE(SETZONETILE(zmap, i + 1, i % 4, i / 4));
  // The shared list is full: tile (0,0) takes a list of its own, and zone 1's
  // shared slot, used by no other tile, is freed for the next one.
  ASSERT_TRUE(SETZONETILE(zmap, 16, 0, 0));
  EXPECT_EQ(zmap.bitmap[0] & 0x8000, 0x8000);
  EXPECT_EQ(zmap.blockids[0][0], kZoneSlotFreed);
  ASSERT_TRUE(SETZONETILE(zmap, 17, 1, 0));
  // Zone 17 went into the slot that zone 1 gave up, so tile (1,0) still uses the shared list and
  // only one private list exists.
  EXPECT_EQ(zmap.bitmap[1] & 0x8000, 0);
  EXPECT_EQ(zmap.extraids.numitems, 1);
  // Emptied, the crowded tile goes back to the shared list.
  UNSETZONETILE(zmap, 1, 0, 0);
  UNSETZONETILE(zmap, 16, 0, 0);
  // The whole word has to be zero, the 0x8000 mark included, or the tile would go on looking for a
  // private list that is gone.
  EXPECT_EQ(zmap.bitmap[0], 0);
  EXPECT_EQ(zmap.extraids.numitems, 0);
  EXPECT_TRUE(SETZONETILE(zmap, 1, 0, 0));
  EXPECT_EQ(zones_at(0, 0), std::vector<int32_t>{1});
}

TEST_F(ZoneMapTest, LimitsOfATileAndASegment) {
  CLEANZONEMAP(zmap, 5, 5);
  // Tile (4,4) is the only tile of its segment on a 5x5 map, so filling it leaves the first
  // segment empty for the sixteen zones below.
  for (int32_t id = 1; id <= 15; ++id) ASSERT_TRUE(SETZONETILE(zmap, id, 4, 4));
  {
    LogWatch log;
    EXPECT_FALSE(SETZONETILE(zmap, 16, 4, 4));
    EXPECT_TRUE(log.has("SetZoneTile: tile too full"));
  }
  EXPECT_EQ(zones_at(4, 4).size(), 15u);
  EXPECT_TRUE(SETZONETILE(zmap, 3, 4, 4));  // already there
  EXPECT_EQ(GETZONEINFO(zmap, 3)->numtiles, 1);
  // Slots are 16 bits wide: 70000 cut to that size would be 4464, another zone's id, so the range
  // has to be checked before an id is stored.
  for (int32_t id : {0, -1, 65535, 70000}) EXPECT_FALSE(SETZONETILE(zmap, id, 0, 0)) << id;
  EXPECT_FALSE(SETZONETILE(zmap, 1, 5, 0));
  EXPECT_FALSE(CHECKZONEATTILE(zmap, 1, -1, 4));
  EXPECT_FALSE(CHECKZONEATTILE(zmap, 1, 4, 5));
  EXPECT_TRUE(zones_at(-1, 0).empty());

  // Sixteen zones, one a tile, in one segment: the sixteenth tile crowds with
  // just its own zone.
  for (int32_t i = 0; i < 16; ++i) ASSERT_TRUE(SETZONETILE(zmap, 100 + i, i % 4, i / 4));
  // Words are stored row by row, so tile (3,3) of a map 5 wide is word 3 + 3 * 5 = 18.
  EXPECT_EQ(zmap.bitmap[3 + 3 * 5], 0x8001);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(zones_at(i % 4, i / 4), std::vector<int32_t>{100 + i}) << i;
}

TEST_F(ZoneMapTest, UnsetFreesAndReusesSlots) {
  CLEANZONEMAP(zmap, 4, 4);
  SETZONETILE(zmap, 1, 0, 0);
  SETZONETILE(zmap, 2, 1, 0);
  SETZONETILE(zmap, 2, 2, 0);
  UNSETZONETILE(zmap, 3, 0, 0);  // not there: nothing changes
  // Zone 2 is in the segment's list but not on tile (0,0), so neither its slot nor its count of 2
  // may change.
  UNSETZONETILE(zmap, 2, 0, 0);
  EXPECT_EQ(GETZONEINFO(zmap, 2)->numtiles, 2);
  UNSETZONETILE(zmap, 2, 1, 0);  // still used by (2,0)
  EXPECT_EQ(zmap.blockids[0][1], 2);
  UNSETZONETILE(zmap, 1, 0, 0);  // the only user
  EXPECT_EQ(zmap.blockids[0][0], kZoneSlotFreed);
  EXPECT_EQ(GETZONEINFO(zmap, 1)->numtiles, 0);
  // A never-used slot comes first; the freed one only once the list is full.
  SETZONETILE(zmap, 5, 3, 3);
  EXPECT_EQ(zmap.blockids[0][2], 5);
  // Zones 6 to 17 fill slots 3 to 14. With zone 5 the tile now has 13 zones, so zone 18 still fits
  // and has only the freed slot 0 left to take.
  for (int32_t id = 6; id < 18; ++id) SETZONETILE(zmap, id, 3, 3);
  EXPECT_EQ(zmap.blockids[0][0], kZoneSlotFreed);
  EXPECT_TRUE(WRITEZONETILE(zmap, 18, 3, 3, true));
  EXPECT_EQ(zmap.blockids[0][0], 18);
  EXPECT_TRUE(WRITEZONETILE(zmap, 18, 3, 3, false));
  EXPECT_FALSE(CHECKZONEATTILE(zmap, 18, 3, 3));
}

TEST_F(ZoneMapTest, LoadsSpansAndZoneRecords) {
  // Zone 5's bytes 3,2,1,1 skip three tiles, set x = 3 and 4, skip one and set x = 6. In row 3,
  // 255,0,45,2 skips 255 + 45 = 300 tiles through an empty run and then sets x = 300 and 301.
  load(zonemap_lump(400, 4, {{5, "Town", {{0, 7}, {2, -3}, {3, 9}}}, {6, "", {}}},
                    {{2, {{5, bytes({3, 2, 1, 1})}}},
                     {1, {{6, bytes({0, 1, 1})}}},
                     {3, {{6, bytes({255, 0, 45, 2})}, {0, bytes({0, 1})}}}}));
  EXPECT_EQ(zmap.wide, 400);
  EXPECT_EQ(zmap.wideblocks, 100);
  ASSERT_EQ(zmap.numzoneinfo, 2);
  EXPECT_EQ(zmap.zoneinfo[0].name, "Town");
  EXPECT_EQ(zmap.zoneinfo[0].extra, (std::array<int32_t, 3>{7, 0, -3}));
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(CHECKZONEATTILE(zmap, 5, x, 2), x == 3 || x == 4 || x == 6) << x;
  EXPECT_EQ(zmap.zoneinfo[0].numtiles, 3);
  EXPECT_TRUE(CHECKZONEATTILE(zmap, 6, 0, 1));  // the odd last byte is ignored
  EXPECT_FALSE(CHECKZONEATTILE(zmap, 6, 1, 1));
  EXPECT_TRUE(CHECKZONEATTILE(zmap, 6, 300, 3));
  EXPECT_TRUE(CHECKZONEATTILE(zmap, 6, 301, 3));
  EXPECT_FALSE(CHECKZONEATTILE(zmap, 6, 299, 3));
  EXPECT_TRUE(notices.empty());
}

TEST_F(ZoneMapTest, BadDocumentsAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* log;
    int32_t wide;  // after the load; 2 = the map from before
  };
  // A wrong root, a bad size or a missing "zones" node is found before the old map is touched. The
  // other errors are logged after the new map has its size, so wide is then the lump's own.
  const std::vector<Case> cases = {
      {"root", reload_lump(Tree{"zonemapx", {Tree{"w", 3}, Tree{"h", 3}, Tree{"zones"}}}),
       "does not appear to be a zonemap: root is named zonemapx", 2},
      {"size", zonemap_lump(0, 5, {}, {}), "LoadZoneMap: z.reld - bad size 0*5", 2},
      {"huge", zonemap_lump(32679, 5, {}, {}), "bad size 32679*5", 2},
      {"huge area", zonemap_lump(32000, 32000, {}, {}), "bad size 32000*32000", 2},
      {"no zones", reload_lump(Tree{"zonemap", {Tree{"w", 3}, Tree{"h", 3}}}), "LoadZoneMap: 'zones' missing", 2},
      {"zone 0", zonemap_lump(7, 3, {{4, "a", {}}, {0, "", {}}}, {{0, {{4, bytes({0, 1})}}}}),
       "LoadZoneMap: z.reld - bad zone id", 7},
      {"zone 65535", zonemap_lump(7, 3, {{65535, "", {}}}, {}), "LoadZoneMap: z.reld - bad zone id", 7},
      {"no rows", reload_lump(Tree{"zonemap", {Tree{"w", 3}, Tree{"h", 3}, Tree{"zones"}}}),
       "DeserializeZoneTiles: No 'rows' node!", 3},
      {"row zone", zonemap_lump(3, 3, {}, {{0, {{0, bytes({0, 1})}, {65535, bytes({0, 1})}}}}),
       "DeserializeZoneTiles: bad zone id 65535", 3},
      {"extra 3", zonemap_lump(3, 3, {{1, "", {{3, 5}}}}, {}), "LoadZoneMap: z.reld - unprocessed extra num 3", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLEANZONEMAP(zmap, 2, 2);
    SETZONETILE(zmap, 9, 1, 1);
    LogWatch log;
    load(c.bytes);
    EXPECT_TRUE(log.has(c.log)) << log.text();
    EXPECT_EQ(zmap.wide, c.wide);
    if (c.wide == 2) {
      EXPECT_TRUE(CHECKZONEATTILE(zmap, 9, 1, 1));
    }
    // The bad record ends the load before the rows are read, so zone 4 gets no tile although its
    // own record is good.
    if (std::string(c.name) == "zone 0") {
      ASSERT_EQ(zmap.numzoneinfo, 2);  // the bad record is kept, no tile is set
      EXPECT_FALSE(CHECKZONEATTILE(zmap, 4, 0, 0));
    }
  }
  EXPECT_TRUE(notices.empty());
}

TEST_F(ZoneMapTest, TilesThatCantBeSetAreReportedOnce) {
  // Three different failures: the run 2,2 reaches x = 3 on a map 3 wide, row 9 is below a map 2
  // high, and tile (0,1) is given sixteen zones. Each is logged, yet they share one notice.
  std::vector<ZoneRow> rows = {{0, {{1, bytes({2, 2})}}}, {9, {{1, bytes({0, 1})}}}};
  for (int32_t id = 1; id <= 16; ++id) rows.push_back({1, {{id, bytes({0, 1})}}});
  LogWatch log;
  load(zonemap_lump(3, 2, {}, rows));
  EXPECT_TRUE(log.has("DeserializeZoneTiles: Couldn't set zone 1 at 3,0"));
  EXPECT_TRUE(log.has("DeserializeZoneTiles: Couldn't set zone 1 at 0,9"));
  EXPECT_TRUE(log.has("DeserializeZoneTiles: Couldn't set zone 16 at 0,1"));
  EXPECT_TRUE(CHECKZONEATTILE(zmap, 1, 2, 0));
  EXPECT_EQ(notices, std::vector<std::string>{
                         "Zone data seems corrupt, there was an error loading it (see error log with Ctrl-F8)"});
}

TEST_F(ZoneMapTest, SavesSpanStrings) {
  std::string spans;
  int32_t pos = 0;
  // A length above 255 is split by an empty span: 300 becomes 255,0,45. Exactly 255 still fits one
  // byte, so pos, which counts the bytes, ends at 3 + 1 + 1 = 5.
  APPENDSPAN(spans, pos, 300);
  APPENDSPAN(spans, pos, 255);
  APPENDSPAN(spans, pos, 2);
  EXPECT_EQ(spans, bytes({255, 0, 45, 255, 2}));
  EXPECT_EQ(pos, 5);

  CLEANZONEMAP(zmap, 305, 3);
  for (int32_t x = 0; x < 3; ++x) SETZONETILE(zmap, 1, x, 0);
  SETZONETILE(zmap, 2, 4, 0);
  SETZONETILE(zmap, 2, 6, 0);
  for (int32_t x = 0; x < 300; ++x) SETZONETILE(zmap, 3, x, 2);
  SETZONETILE(zmap, 1, 304, 2);
  const auto rows = saved_rows();
  ASSERT_EQ(rows.size(), 3u);  // the empty row 1 too
  EXPECT_EQ(rows[0], (std::vector<std::pair<int64_t, std::string>>{{1, bytes({0, 3})}, {2, bytes({4, 1, 1, 1})}}));
  EXPECT_TRUE(rows[1].empty());
  // Zone 3 starts at x = 0 and comes before zone 1 at x = 304, so the ids of a row need not be in
  // ascending order. The skip of 304 is written as 255,0,49.
  EXPECT_EQ(rows[2], (std::vector<std::pair<int64_t, std::string>>{{3, bytes({0, 255, 0, 45})}, {1, bytes({255, 0, 49, 1})}}));
}

TEST_F(ZoneMapTest, SaveDropsUnusedUnnamedZonesAndRoundTrips) {
  CLEANZONEMAP(zmap, 9, 7);
  SETZONETILE(zmap, 4, 8, 6);
  GETZONEINFO(zmap, 7)->name = "Keep";
  GETZONEINFO(zmap, 8)->extra[1] = 12;
  GETZONEINFO(zmap, 9);  // no tiles, name or extras: dropped
  for (int32_t i = 0; i < 20; ++i) SETZONETILE(zmap, 10 + i % 17, i % 9, i % 7);
  const std::string first = zonemap_lump(zmap);
  load(first);
  std::vector<int32_t> ids;
  // The records are read directly because GETZONEINFO makes a record for an id it doesn't find,
  // and asking it for zone 9 would create the very record that should be gone.
  for (const ZoneInfo& info : zmap.zoneinfo) ids.push_back(info.id);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 9), 0);
  EXPECT_EQ(GETZONEINFO(zmap, 7)->name, "Keep");
  EXPECT_EQ(GETZONEINFO(zmap, 8)->extra[1], 12);
  // Saving the loaded map gives the same bytes again, so the order of zones and rows has to
  // survive a load.
  EXPECT_EQ(zonemap_lump(zmap), first);
}

TEST_F(ZoneMapTest, SavesARectangleMovedToTheOrigin) {
  CLEANZONEMAP(zmap, 10, 10);
  SETZONETILE(zmap, 1, 5, 5);
  SETZONETILE(zmap, 1, 0, 0);
  // The rectangle is x, y, width, height. Tile (5,5) moves to (5 - 4, 5 - 4) = (1,1), and (0,0)
  // lies outside and is dropped, which leaves zone 1 with one tile.
  ASSERT_TRUE(SAVEZONEMAP(zmap, "part.reld", RectType{4, 4, 3, 2}));
  close_lazily_closed_files();
  LOADZONEMAP(zmap, "part.reld");
  EXPECT_EQ(zmap.wide, 3);
  EXPECT_EQ(zmap.high, 2);
  EXPECT_TRUE(CHECKZONEATTILE(zmap, 1, 1, 1));
  EXPECT_EQ(GETZONEINFO(zmap, 1)->numtiles, 1);
}

}  // namespace
