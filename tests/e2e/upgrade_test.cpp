// The data upgrade end to end: the demo game written as an older engine left
// it (records at the old sizes, no archinym.lmp, attack.bin, songdata.bin,
// palettes.bin or menuitem.bin) is upgraded on every start, logs its
// "rpgfix:" lines in order, and shows the same title and new game as its
// current-format twin; "-time-upgrade" adds the timing lines; a second start
// upgrades its fresh working copy the same way; a folder game's own folder
// is left byte for byte as it was; and "-full-upgrade" turns old sprite and
// backdrop lumps into sprite-set files that look the same.
#include "e2e/e2eutil.h"
#include "gamedata/binsize.h"
#include "gamedata/masterpal.h"
#include "input/keys.h"
#include "support/demogame.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/olddata.h"
#include "support/oldformats.h"
#include "support/spritefiles.h"
#include "formats/reload.h"
#include "gfx/frame.h"
#include "sprites/rgfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string prefixed(const std::string& ext) { return std::string(kDemoArchinym) + "." + ext; }

// The record lumps of the demo game whose record size grew since older engines.
struct SizedLump {
  std::string name;
  int32_t kind;
  int32_t header;
};
std::vector<SizedLump> sized_lumps() {
  return {{prefixed("map"), binMAP, 0}, {prefixed("say"), binSAY, 0}, {prefixed("itm"), binITM, 0},
          {prefixed("n00"), binN, 7}};
}

// Each record of bytes (header, then records of `from` bytes) cut or
// zero-filled to `to` bytes.
std::string resized(const std::string& bytes, int32_t header, int32_t from, int32_t to) {
  std::string out = bytes.substr(0, header);
  for (size_t at = header; at < bytes.size(); at += from) {
    std::string record = bytes.substr(at, std::min<size_t>(from, to));
    record.resize(to, '\0');
    out += record;
  }
  return out;
}

// The lumps of the demo game as the upgrade leaves them, where they differ
// from the demo's own: the lengthened records end in zeros, and the master
// palette is the ".mas" one at its 6 bits a channel.
GameBuilder current_twin() {
  GameBuilder game = demo_game();
  for (const SizedLump& lump : sized_lumps()) {
    const int32_t old_size = DEFBINSIZE(lump.kind), size = CURBINSIZE(lump.kind);
    const std::string bytes = game.lump_bytes(lump.name);
    EXPECT_EQ((bytes.size() - lump.header) % size, 0u) << lump.name;
    game.add_lump(lump.name, resized(resized(bytes, lump.header, size, old_size), lump.header, old_size, size));
  }
  const std::string mas = game.lump_bytes(prefixed("mas"));
  std::vector<int32_t> words(768);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<uint8_t>(mas[7 + 2 * i]) | static_cast<uint8_t>(mas[8 + 2 * i]) << 8;
  std::array<RGBcolor, 256> pal{};
  CONVERTPALETTE(words.data(), pal.data());
  game.add_lump("palettes.bin", palettes_bin_lump({pal}));
  return game;
}

// The twin as an older engine wrote it.
GameBuilder old_twin() {
  const GameBuilder twin = current_twin();
  GameBuilder game;
  for (const std::string& name : twin.lump_names()) {
    if (name == "archinym.lmp" || name == "attack.bin" || name == "songdata.bin" || name == "palettes.bin" ||
        name == "menuitem.bin")
      continue;
    game.add_lump(name, twin.lump_bytes(name));
  }
  for (const SizedLump& lump : sized_lumps())
    game.add_lump(lump.name, resized(twin.lump_bytes(lump.name), lump.header, CURBINSIZE(lump.kind),
                                     DEFBINSIZE(lump.kind)));
  // The sizes it states: the old defaults, and the current ones of the menus
  // and UI colours it already has (an old engine stated those as it added them).
  std::vector<int32_t> sizes;
  for (int32_t kind = 0; kind < kBinsizeEntries; ++kind)
    sizes.push_back(kind == binMENUS || kind == binUICOLORS ? CURBINSIZE(kind) : DEFBINSIZE(kind));
  game.add_lump("binsize.bin", binsize_lump(sizes));
  return game;
}

std::map<std::string, std::string> folder_contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder)] = e2e::read_text(entry.path());
  return files;
}

class UpgradeRunTest : public e2e::TarnwickRunTest {
 protected:
  struct Run {
    std::string log;
    std::vector<std::string> checkpoints;  // the BMP files' bytes, in order
  };
  // The same checkpoints, byte for byte (a mismatch names the first, not the bytes).
  static bool same_pictures(const Run& a, const Run& b) {
    if (a.checkpoints.size() != b.checkpoints.size()) {
      ADD_FAILURE() << a.checkpoints.size() << " checkpoints against " << b.checkpoints.size();
      return false;
    }
    for (size_t i = 0; i < a.checkpoints.size(); ++i)
      if (a.checkpoints[i] != b.checkpoints[i]) {
        ADD_FAILURE() << "checkpoint " << i << " differs";
        return false;
      }
    return true;
  }

  // Ten ticks of the title, Enter for a new game, thirty ticks of play with a
  // checkpoint every ten.
  Run play(const std::string& game, const std::vector<std::string>& options = {}) {
    std::vector<TwkkeysTick> ticks;
    for (int32_t t = 0; t < 40; ++t) ticks.push_back({t, 55});
    ticks[10].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};
    ticks[11].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
    write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));
    std::vector<std::string> args = options;
    for (const char* a : {"-autotest", "-autosnap", "10", "-replayinput", "keys.twkkeys"}) args.push_back(a);
    args.push_back(game);
    fs::remove(folder_ / "g_debug.txt");  // the last run's, whose end would stop this one
    const e2e::RunResult result = run(args, [&] { return replay_ended(); });
    Run r;
    r.log = log();
    EXPECT_EQ(result.status, 0) << result.err << "\n" << r.log;
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(folder_))
      if (entry.path().filename().string().starts_with("checkpoint")) shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end());
    for (const fs::path& shot : shots) {
      r.checkpoints.push_back(e2e::read_text(shot));
      fs::remove(shot);
    }
    return r;
  }
};

TEST_F(UpgradeRunTest, AnOldGameIsUpgradedOnEveryStartAndPlaysAsItsCurrentTwin) {
  const fs::path current = folder_ / "current.rpg";
  const fs::path old = folder_ / "old.rpg";
  ASSERT_EQ(current_twin().write_rpg(current.string()), "");
  ASSERT_EQ(old_twin().write_rpg(old.string()), "");
  const std::string old_bytes = e2e::read_text(old);

  const Run twin = play(current.string());
  ASSERT_EQ(twin.checkpoints.size(), 4u) << twin.log;  // the title and three of play

  const Run first = play(old.string(), {"-time-upgrade"});
  EXPECT_TRUE(same_pictures(first, twin)) << "the old game looks different from its twin";
  // The lumps the upgrade adds, and the records it lengthens, in order.
  const std::vector<std::string> steps = {
      "Updating record counts",
      "generate default archinym.lmp",
      "Init extended attack data...",
      "Re-init recycled enemy data...",
      "Upgrading Song Name format...",
      "Upgrading Master Palette format...",
      "demo.map record size = 760",
      "menuitem.bin record size = 68",
      "Creating default menu file...",
      "demo.say record size = 422",
      "demo.itm record size = 480",
      "demo.n00 record size = 38",
      "Upgrades complete.",
  };
  const std::vector<std::string> lines = rpgfix_lines(first.log);
  std::vector<std::string> seen;
  for (const std::string& line : lines)
    if (std::find(steps.begin(), steps.end(), line) != steps.end()) seen.push_back(line);
  EXPECT_EQ(seen, steps) << first.log;
  EXPECT_NE(first.log.find("...done in "), std::string::npos) << first.log;
  EXPECT_NE(first.log.find("Total upgrade time = "), std::string::npos) << first.log;
  EXPECT_EQ(first.log.find("(BUG)"), std::string::npos) << first.log;
  EXPECT_EQ(e2e::read_text(old), old_bytes) << "the game file itself was changed";

  // The next start works on a new copy of the unchanged game: the same steps.
  const Run second = play(old.string());
  std::vector<std::string> untimed = lines;
  std::erase(untimed, std::string("Updating record counts"));
  std::erase(untimed, std::string("Upgrades complete."));
  EXPECT_EQ(rpgfix_lines(second.log), untimed) << second.log;
  EXPECT_EQ(second.log.find("Total upgrade time"), std::string::npos);
  EXPECT_TRUE(same_pictures(second, twin));
}

TEST_F(UpgradeRunTest, AFolderGameIsUpgradedInItsWorkingCopyAndItsOwnFolderIsLeftAlone) {
  const fs::path game = folder_ / "old.rpgdir";
  ASSERT_EQ(old_twin().write_rpgdir(game.string()), "");
  const auto before = folder_contents(game);
  const Run r = play(game.string());
  const std::vector<std::string> lines = rpgfix_lines(r.log);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Creating default menu file..."), lines.end()) << r.log;
  EXPECT_FALSE(r.checkpoints.empty()) << r.log;
  EXPECT_EQ(folder_contents(game), before) << "the upgrade wrote into the game's own folder";
}

// ---- A game of 1997 ------------------------------------------------------------------

// The bytes of a lump with every byte from `from` on that equals a turned into b.
std::string replaced_bytes(std::string bytes, size_t from, uint8_t a, uint8_t b) {
  for (size_t i = from; i < bytes.size(); ++i)
    if (static_cast<uint8_t>(bytes[i]) == a) bytes[i] = static_cast<char>(b);
  return bytes;
}

// The old twin's lumps as the historic steps leave them, and the same game as
// a version-0 game of 1997 left it: no ".map" (its one word in gen(1)),
// NPC placements facing anywhere, tile 158 where the twin has 206, text boxes
// with data where format 1 clears, ".dor", the BSAVE ".pal" and a PW1 password.
struct Pair1997 {
  GameBuilder current;
  GameBuilder old;
};
Pair1997 pair_1997() {
  const GameBuilder base = old_twin();
  Pair1997 pair;
  const std::string gen_name = prefixed("gen");
  std::vector<std::pair<int32_t, int32_t>> words;
  const std::string gen_bytes = base.lump_bytes(gen_name);
  for (int32_t i = 0; 8 + 2 * static_cast<size_t>(i) < gen_bytes.size() && i < kGenSize; ++i)
    words.push_back({i, static_cast<int16_t>(static_cast<uint8_t>(gen_bytes[7 + 2 * i]) |
                                             static_cast<uint8_t>(gen_bytes[8 + 2 * i]) << 8)});
  std::vector<std::pair<int32_t, int32_t>> old_words = words, current_words = words;
  const GenWords lock = pw1_words("Qzx7mn", 9), hashed = hash_words("Qzx7mn");
  old_words.insert(old_words.end(), lock.begin(), lock.end());
  old_words.push_back({genVersion, 0});
  current_words.insert(current_words.end(), hashed.begin(), hashed.end());
  // The preference bits the steps set: 11 (no title screen: games of 1997 had
  // none) and 28 (bit 12 of the second word); 6 and 7 cleared.
  int32_t prefs = 0, prefs2 = 0;
  for (const auto& [i, v] : words) {
    if (i == genPrefBits1) prefs = v;
    if (i == genPrefBits2) prefs2 = v;
  }
  current_words.push_back({genPrefBits1, static_cast<int16_t>((prefs | 1 << 11) & ~(3 << 6))});
  current_words.push_back({genPrefBits2, static_cast<int16_t>(prefs2 | 1 << 12)});

  // A corner of the first map holds the moved tile.
  std::string tiles = base.lump_bytes(prefixed("t00"));
  for (size_t i = 11; i < 11 + 3 && i < tiles.size(); ++i) tiles[i] = static_cast<char>(206);
  // Every NPC placement faces down after 1997.
  std::string placements = base.lump_bytes(prefixed("l00"));
  std::string facing_down = placements;
  facing_down.resize(std::max<size_t>(facing_down.size(), kOldNpcLumpBytes), '\0');
  for (int32_t i = 0; i < 300; ++i) {
    facing_down[7 + (900 + i) * 2] = 2;
    facing_down[8 + (900 + i) * 2] = 0;
  }
  // Text boxes: the twin's with format 1's positions cleared.
  const std::string say = base.lump_bytes(prefixed("say"));
  const int32_t say_bytes = DEFBINSIZE(binSAY);
  const std::vector<uint8_t> mask = format1_cleared_mask(say_bytes);
  std::string cleared_say = say;
  for (size_t b = 0; b < cleared_say.size(); ++b)
    cleared_say[b] = static_cast<char>(static_cast<uint8_t>(cleared_say[b]) & ~mask[b % say_bytes]);
  // Doors: the twin's ".dox" as one 6000-word record; the old ".dor" a BSAVE of them.
  std::string dox = base.lump_bytes(prefixed("dox"));
  dox.resize(12000, '\0');
  std::vector<int16_t> door_words;
  for (size_t i = 0; i + 1 < dox.size(); i += 2)
    door_words.push_back(static_cast<int16_t>(static_cast<uint8_t>(dox[i]) | static_cast<uint8_t>(dox[i + 1]) << 8));
  door_words.push_back(0);
  // Palettes: the old BSAVE form of the twin's records.
  const std::string pal = base.lump_bytes(prefixed("pal"));
  std::vector<OldPalette> palettes;
  for (size_t at = 16; at + 16 <= pal.size(); at += 16) {
    OldPalette p{};
    for (size_t k = 0; k < 8; ++k)
      p[k] = static_cast<int16_t>(static_cast<uint8_t>(pal[at + 2 * k]) | static_cast<uint8_t>(pal[at + 2 * k + 1]) << 8);
    palettes.push_back(p);
  }
  // Tile animations as format 2 writes them, for tileset 0.
  std::vector<int16_t> anims(40, 0);
  for (size_t p = 0; p < 2; ++p)
    for (const auto& [w, v] : std::vector<std::pair<size_t, int16_t>>{
             {0, 112}, {2, 5}, {3, 3}, {4, 5}, {5, 4}, {11, 3}, {12, 1}, {13, 3}, {14, 1}})
      anims[20 * p + w] = v;

  for (const std::string& name : base.lump_names()) {
    if (name == gen_name) continue;
    if (name != prefixed("map") && name != prefixed("dox") && name != prefixed("pal"))
      pair.old.add_lump(name, base.lump_bytes(name));
    pair.current.add_lump(name, base.lump_bytes(name));
  }
  pair.old.add_lump(gen_name, gen_lump(old_words))
      .add_lump(prefixed("t00"), replaced_bytes(tiles, 11, 206, 158))
      .add_lump(prefixed("l00"), placements)
      .add_lump(prefixed("say"), say)
      .add_lump(prefixed("dor"), bsave_lump(door_words))
      .add_lump(prefixed("pal"), old_bsave_pal_lump(palettes, 2));
  pair.current.add_lump(gen_name, gen_lump(current_words))
      .add_lump(prefixed("t00"), tiles)
      .add_lump(prefixed("l00"), facing_down)
      .add_lump(prefixed("say"), cleared_say)
      .add_lump(prefixed("dor"), bsave_lump(door_words))
      .add_lump(prefixed("dox"), dox)
      .add_lump(prefixed("tap"), record_lump(40, {anims}));
  return pair;
}

TEST_F(UpgradeRunTest, AGameOf1997PlaysAsItsCurrentTwin) {
  const Pair1997 pair = pair_1997();
  const fs::path current = folder_ / "current.rpg";
  const fs::path old = folder_ / "old1997.rpg";
  ASSERT_EQ(pair.current.write_rpg(current.string()), "");
  ASSERT_EQ(pair.old.write_rpg(old.string()), "");
  const Run twin = play(current.string());
  ASSERT_GE(twin.checkpoints.size(), 3u) << twin.log;  // a new game and the first map, no title
  const Run first = play(old.string());
  EXPECT_TRUE(same_pictures(first, twin)) << "the game of 1997 looks different from its twin\n" << first.log;
  const std::vector<std::string> steps = {
      "Wow! Upgrading .RPG file from 1997", "Ancient Pre-1999 format (1)", "June 18 1999 format (2)",
      "July 8 1999 format (3)",           "Sept 15 2000 format (4)",     "March 31 2001 format (5)",
      "Last used palette is 2",  // the demo's walkabout and battle palettes
      "Formation format (6)",
      "Bumping RPG format version number from 6 to 21"};
  std::vector<std::string> seen;
  for (const std::string& line : rpgfix_lines(first.log))
    if (std::find(steps.begin(), steps.end(), line) != steps.end()) seen.push_back(line);
  EXPECT_EQ(seen, steps) << first.log;
  EXPECT_EQ(first.log.find("(BUG)"), std::string::npos) << first.log;
  EXPECT_EQ(first.log.find("Qzx7mn"), std::string::npos) << "the password reached the log";
}

// ---- Old sprite lumps ------------------------------------------------------------------

// The sets of a sprite-set file's bytes as pixel lists (frames row by row).
std::vector<std::vector<FramePixels>> spriteset_pixels(const fs::path& scratch, const std::string& bytes,
                                                       int32_t sprtype, int32_t sets) {
  std::vector<std::vector<FramePixels>> out;
  {
    std::ofstream out(scratch, std::ios::binary);
    out << bytes;
  }
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(scratch.string(), RELOAD::kLoadAll);
  EXPECT_NE(doc, nullptr);
  if (!doc) return out;
  for (int32_t r = 0; r < sets; ++r) {
    Frame* frames = RGFX_LOAD_SPRITESET(doc, sprtype, r, false);
    EXPECT_NE(frames, nullptr) << "set " << r;
    if (!frames) break;
    out.emplace_back();
    for (int32_t f = 0; f < frames->arraylen; ++f) {
      FramePixels px;
      for (int32_t y = 0; y < frames[f].h; ++y)
        for (int32_t x = 0; x < frames[f].w; ++x) px.push_back(frames[f].image[y * frames[f].pitch + x]);
      out.back().push_back(px);
    }
    FRAME_UNLOAD(&frames);
  }
  RELOAD::FREEDOCUMENT(doc);
  fs::remove(scratch);
  return out;
}

// The current twin with its walkabouts in the old ".pt4" lump and its
// backdrops in ".mxs", as engines before sprite-set files kept them.
GameBuilder old_sprite_twin(const fs::path& scratch) {
  const GameBuilder twin = current_twin();
  const auto walkabouts = spriteset_pixels(scratch, twin.lump_bytes("walkabouts.rgfx"), 4, 2);
  const auto backdrops = spriteset_pixels(scratch, twin.lump_bytes("backdrops.rgfx"), 9, 1);
  GameBuilder game;
  for (const std::string& name : twin.lump_names())
    if (name != "walkabouts.rgfx" && name != "backdrops.rgfx") game.add_lump(name, twin.lump_bytes(name));
  EXPECT_EQ(walkabouts.size(), 2u);
  EXPECT_EQ(backdrops.size(), 1u);
  game.add_lump(prefixed("pt4"), pt_lump(20, 20, walkabouts));
  if (!backdrops.empty()) game.add_lump(prefixed("mxs"), mxs_lump({backdrops[0][0]}));
  return game;
}

// Sprite lumps of the old kinds in any working folder under the run's
// temporary folder, and whether a working folder (one holding the game's
// ".gen") was there at all.
struct OldLumpScan {
  bool saw_working_folder = false;
  std::vector<std::string> old_lumps;
};
OldLumpScan scan_working_folders(const fs::path& tmp) {
  OldLumpScan scan;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(tmp, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == prefixed("gen")) scan.saw_working_folder = true;
    const std::string ext = it->path().extension().string();
    if ((ext.size() == 4 && ext.starts_with(".pt")) || ext == ".mxs") scan.old_lumps.push_back(name);
  }
  return scan;
}

TEST_F(UpgradeRunTest, AFullUpgradeReplacesOldSpriteLumpsAndTheGameLooksTheSame) {
  const fs::path current = folder_ / "current.rpg";
  const fs::path old = folder_ / "oldsprites.rpg";
  ASSERT_EQ(current_twin().write_rpg(current.string()), "");
  ASSERT_EQ(old_sprite_twin(folder_ / "scratch.rgfx").write_rpg(old.string()), "");
  const Run twin = play(current.string());
  ASSERT_EQ(twin.checkpoints.size(), 4u) << twin.log;

  // A partial upgrade keeps the old lumps, and the sprite loaders read them.
  const Run partial = play(old.string());
  EXPECT_TRUE(same_pictures(partial, twin)) << "the old sprite lumps look different";

  // The working folder is looked at while the game still runs, once the
  // replay ended (the upgrade long done).
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < 40; ++t) ticks.push_back({t, 55});
  ticks[10].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};
  ticks[11].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
  write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));
  fs::remove(folder_ / "g_debug.txt");
  OldLumpScan scan;
  const e2e::RunResult result =
      run({"-full-upgrade", "-autotest", "-autosnap", "10", "-replayinput", "keys.twkkeys", old.string()}, [&] {
        if (!replay_ended()) return false;
        scan = scan_working_folders(folder_ / "tmp");
        return true;
      });
  const std::string full_log = log();
  EXPECT_EQ(result.status, 0) << result.err << "\n" << full_log;
  EXPECT_TRUE(scan.saw_working_folder) << "no working folder found under " << (folder_ / "tmp");
  EXPECT_EQ(scan.old_lumps, std::vector<std::string>{}) << full_log;
  const std::vector<std::string> lines = rpgfix_lines(full_log);
  for (const char* message : {"Converting sprites to walkabouts.rgfx", "Converting backdrops to backdrops.rgfx"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), message), lines.end()) << message << "\n" << full_log;
  EXPECT_EQ(full_log.find("(BUG)"), std::string::npos) << full_log;
  Run full;
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().filename().string().starts_with("checkpoint")) shots.push_back(entry.path());
  std::sort(shots.begin(), shots.end());
  for (const fs::path& shot : shots) full.checkpoints.push_back(e2e::read_text(shot));
  EXPECT_TRUE(same_pictures(full, twin)) << "the converted sprites look different";
}

}  // namespace
