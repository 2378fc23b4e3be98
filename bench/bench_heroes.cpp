// LOAD_SPECIAL_TAG_CACHES for a game of 300 heroes against one LOADDOCUMENT
// of its heroes.reld (limit 3x), and ISTAG/SETTAG against a plain bit test and
// bit write on an std::vector<int32_t> over the same tag numbers (limit 3x).
#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/tagnames.h"
#include "os/workingdir.h"
#include "state/tags.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kCacheLimit = 3.0;
constexpr double kTagLimit = 3.0;
constexpr int32_t kHeroes = 300;

// Tag numbers 2..999 of both signs in a scattered order.
std::vector<int32_t> tag_numbers() {
  // The index times 7919, modulo 998, steps through all 998 numbers before repeating, since the
  // two share no factor; the 4096 entries go round about four times. Every third entry is negated:
  // i = 0 gives -2, i = 1 gives 935, i = 3 gives -805.
  std::vector<int32_t> out;
  for (int32_t i = 0; i < 4096; ++i) {
    const int32_t n = 2 + (i * 7919) % 998;
    out.push_back(i % 3 == 0 ? -n : n);
  }
  return out;
}
const std::vector<int32_t> kTagNumbers = tag_numbers();

// A hero as the editor fills one: names, stats, spells, tags and counters.
HeroDefinition sample_hero(int32_t id) {
  HeroDefinition h(id);
  h.name = "Hero number " + std::to_string(id);
  for (int32_t i = 0; i < kHeroStats; ++i) {
    h.stats_at_zero[i] = 10 + i + id;
    h.stats_at_max[i] = 500 + i;
  }
  for (int32_t l = 0; l < kSpellLists; ++l) {
    h.list_names[l] = "List " + std::to_string(l);
    for (int32_t s = 0; s < 12; ++s) h.spells[l][s] = {1 + s + l, s % 3};
  }
  for (int32_t e = 0; e < 8; ++e) h.elementals[e] = 0.5f + 0.25f * e;
  // Distinct tags per hero let main recognise a hero's cache entry by value: hero 299 has 100 +
  // 299 = 399.
  h.have_hero_tag = 100 + id;
  h.is_alive_tag = 400 + id;
  h.checks = {{1, 700 + id, 1, 20}};
  h.stat_counterattacks[0] = 3;
  return h;
}

// The yardstick for the cache load. Freeing the document is inside the timed loop, so its cost
// counts too and no documents pile up between iterations.
void BM_LoadDocument(benchutil::State& state) {
  const std::string path = workingdir + "/heroes.reld";
  for (auto _ : state) {
    RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(path, RELOAD::kLoadAll | RELOAD::kLoadQuiet);
    benchmark::DoNotOptimize(doc);
    RELOAD::FREEDOCUMENT(doc);
  }
}

void BM_LoadSpecialTagCaches(benchutil::State& state) {
  for (auto _ : state) {
    LOAD_SPECIAL_TAG_CACHES();
    benchmark::DoNotOptimize(gamedata_game.herotags.data());
  }
}

void BM_PlainBitTest(benchutil::State& state) {
  // The same bit pattern as BM_IsTag uses, half ones and half zeros, so both loops sum over equal
  // data.
  std::vector<int32_t> bits(kTagElements, 0x5A5A);
  for (auto _ : state) {
    int32_t sum = 0;
    for (int32_t n : kTagNumbers) {
      // The sign is dropped here, then the tag is split into a word of 16 bits and a bit: 935 is
      // word 58, bit 7. The largest tag, 999, needs word 62 to exist.
      const int32_t b = n < 0 ? -n : n;
      sum += (bits[b >> 4] >> (b & 15)) & 1;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_IsTag(benchutil::State& state) {
  state_play.tags.fill(0x5A5A);
  for (auto _ : state) {
    int32_t sum = 0;
    for (int32_t n : kTagNumbers) sum += ISTAG(n, 0);
    benchmark::DoNotOptimize(sum);
  }
}

void BM_PlainBitSet(benchutil::State& state) {
  std::vector<int32_t> bits(kTagElements, 0);
  for (auto _ : state) {
    for (int32_t n : kTagNumbers) {
      const int32_t b = n < 0 ? -n : n;
      // Clears the tag's bit, then ors in 1 for a positive number or 0 for a negative one: 935
      // sets bit 7 of word 58, -805 clears bit 5 of word 50.
      bits[b >> 4] = (bits[b >> 4] & ~(1 << (b & 15))) | (n > 0) << (b & 15);
    }
    benchmark::DoNotOptimize(bits.data());
  }
}

void BM_SetTag(benchutil::State& state) {
  for (auto _ : state) {
    for (int32_t n : kTagNumbers) SETTAG(n, kTagSetBySign);
    benchmark::DoNotOptimize(state_play.tags.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder;
  // Status 2 means the set-up failed; 1 is kept for a failed bench run.
  if (folder.path().empty()) return 2;
  // Must be set before the hero file is written, as BM_LoadDocument builds its path from it.
  workingdir = folder.path();
  archinym = "bench";
  lumpprefix = workingdir + "/bench";
  // The highest ID, not a count: heroes run from 0 to 299.
  gamedata_game.gen[genHighestHero] = kHeroes - 1;
  gamedata_game.gen[genHighestItem] = 0;
  gamedata_game.gen[genNumElements] = 8;

  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::SETROOTNODE(doc, RELOAD::CREATENODE(doc, "heroes"));
  for (int32_t id = 0; id < kHeroes; ++id)
    SAVE_HERO_AS_RELOAD(sample_hero(id), RELOAD::EXT::NODEBYPATH(doc, "/hero[" + std::to_string(id) + "]", true));
  const bool written = RELOAD::SERIALIZEBIN(workingdir + "/heroes.reld", doc);
  // Freed before the result is checked, so a failed write doesn't leak the document.
  RELOAD::FREEDOCUMENT(doc);
  if (!written) return 2;
  LOAD_SPECIAL_TAG_CACHES();
  // Proves the caches hold what sample_hero wrote before anything is timed; an empty or partial
  // load would otherwise look fast.
  if (gamedata_game.herotags.size() != kHeroes || gamedata_game.herotags[299].have_hero != 399 || gamedata_game.herotags[5].checks.size() != 1) return 2;

  bench.add("BM_LoadDocument", BM_LoadDocument);
  bench.add("BM_LoadSpecialTagCaches", BM_LoadSpecialTagCaches);
  bench.add("BM_PlainBitTest", BM_PlainBitTest);
  bench.add("BM_IsTag", BM_IsTag);
  bench.add("BM_PlainBitSet", BM_PlainBitSet);
  bench.add("BM_SetTag", BM_SetTag);
  bench.ratio("LOAD_SPECIAL_TAG_CACHES (300 heroes) / LOADDOCUMENT", "BM_LoadSpecialTagCaches",
              "BM_LoadDocument", kCacheLimit);
  bench.ratio("ISTAG / plain bit test", "BM_IsTag", "BM_PlainBitTest", kTagLimit);
  bench.ratio("SETTAG / plain bit write", "BM_SetTag", "BM_PlainBitSet", kTagLimit);
  bool ok = bench.run();
  reset_special_tag_caches();
  workingdir.clear();
  lumpprefix.clear();
  archinym.clear();
  return ok ? 0 : 1;
}
