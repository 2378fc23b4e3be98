// Live preview's general and map passes over the changed-lump queue on a
// built game: which lumps each pass takes and what it does with them (cache
// keys, songs, sound effects, general data, sprite sets, working copies).
#include "game/lumpreload.h"

#include "../gamedata/gamedatatest.h"
#include "audio/musicbackend.h"
#include "game/gameoptions.h"
#include "game/gfxhooks.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gfx/frame.h"
#include "gamedata/masterpal.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "util/report.h"
#include "script/scriptmisc.h"
#include "sprites/rgfx.h"
#include "sprites/spritecache.h"
#include "sprites/spriteload.h"
#include "sprites/spritetypes.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/lumpreload.h"
#include "state/menustack.h"
#include "support/fakeeditor.h"
#include "support/fakemusic.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/shellgames.h"
#include "support/spritefiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// While alive, error screens (fatal ones too) are recorded and return, so a
// test sees what a fatal error leaves behind.
class ShownErrors {
 public:
  ShownErrors() : saved_(report_hooks) {
    shown_ = &errors_;
    report_hooks.SHOWERROR_INTERNAL = [](CallSite, const char* msg, bool isfatal, bool isbug) {
      shown_->push_back(std::string(isfatal ? "fatal: " : isbug ? "bug: " : "") + msg);
    };
  }
  ~ShownErrors() {
    report_hooks = saved_;
    shown_ = nullptr;
  }
  ShownErrors(const ShownErrors&) = delete;
  ShownErrors& operator=(const ShownErrors&) = delete;
  const Names& errors() const { return errors_; }

 private:
  static inline Names* shown_ = nullptr;
  ReportHooks saved_;
  Names errors_;
};

// Three master palettes, palette n all of grey 10 * (n + 1).
std::array<RGBcolor, 256> grey_palette(int32_t n) {
  std::array<RGBcolor, 256> pal{};
  const uint8_t v = static_cast<uint8_t>(10 * (n + 1));
  for (RGBcolor& c : pal) c.r = c.g = c.b = v;
  return pal;
}

class LumpReloadTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    fs::create_directories("tmp");
    tmpdir = fs::absolute("tmp").string() + "/";
    GameBuilder game = shell_test_game(archinym);
    game.add_lump("palettes.bin", palettes_bin_lump({grey_palette(0), grey_palette(1), grey_palette(2)}))
        .add_lump(archinym + ".dt1", std::string("enemy records"))
        .add_lump("song7.ogg", std::string())
        .add_lump(archinym + ".gen", gen_lump(gen_settings_));
    write_game(game);
    XBLOAD(lumpprefix + ".gen", gamedata_game.gen, "no gen");
    GAMESTATE.current_master_palette = gamedata_game.gen[genMasterPalette];
    LOAD_MASTER_AND_UICOL(gamedata_game.gen[genMasterPalette]);
  }

  // The editor wrote the game's general data with these settings.
  void write_gen(std::vector<std::pair<int32_t, int32_t>> changes) {
    std::vector<std::pair<int32_t, int32_t>> settings = gen_settings_;
    settings.insert(settings.end(), changes.begin(), changes.end());
    write_game(GameBuilder().add_lump(archinym + ".gen", gen_lump(settings)));
  }

  std::vector<std::pair<int32_t, int32_t>> gen_settings_ = {{95, 21}, {genNumElements, 64}, {genTickMilliseconds, 55},
                                                            {genHighestMenu, 2}};
};

// The rows of both passes: what the general pass takes off the queue, and
// what the map pass then logs as not reloaded.
TEST_F(LumpReloadTest, EachPassTakesItsLumpsAndTheMapPassDropsTheRest) {
  struct Case {
    const char* lump;
    bool general;  // taken by the general pass
    bool logged;   // else logged by the map pass as not reloaded
  };
  const Case cases[] = {
      {"menus.bin", false, true},         // a new cache key, but queued
      {"120.t", false, false},            // map 120's tiles: a per-map lump
      {"quest.d05", false, true},         // map 5's door links: no rule
      {"105.d", true, false},             // map 105's door links: ignored extension
      {"quest.mn", true, false},          {"quest.pal", true, false},
      {"uicolors.bin", true, false},      {"browse.txt", true, false},
      {"quest.dt0", true, false},         {"quest.pt4", true, false},
      {"quest.ptx", false, true},         // "pt" without a number
      {"walkabouts.rgfx", true, false},   {"nonsense.rgfx", false, true},
      {"quest.til", true, false},         {"song3.ogg", true, false},
      {"quest.12", true, false},          {"sfxab.wav", true, false},
      {"quest.dt1", false, false},        // the enemies' working copy, made again
      {"general.reld", true, false},      {"palettes.bin", true, false},
      {"quest.itm", true, false},         {"quest.stt", true, false},
      {"quest.veh", true, false},         {"quest.wrp", true, false},
      {"scrnames.lst", true, false},      {"lookup1.bin", true, false},
      {"quest.xyz", false, true},
  };
  for (const Case& c : cases) state_game.changed_lumps.push_back(c.lump);
  write_file_bytes(tmpdir + "dt1.tmp", "changed by a script");
  TRY_RELOAD_LUMPS_ANYWHERE();
  Names left;
  for (const Case& c : cases)
    if (!c.general) left.push_back(c.lump);
  EXPECT_EQ(state_game.changed_lumps, left);

  LogWatch log;
  TRY_TO_RELOAD_LUMPS_ONMAP();
  EXPECT_TRUE(state_game.changed_lumps.empty());
  for (const Case& c : cases)
    EXPECT_EQ(log.has("did not reload " + std::string(c.lump)), c.logged) << c.lump;
  EXPECT_EQ(read_file_bytes(tmpdir + "dt1.tmp"), "enemy records");
}

TEST_F(LumpReloadTest, MenusBinRenewsTheCacheKeyOnEveryPassUntilTheMapPass) {
  state_game.changed_lumps = {"menus.bin"};
  std::string key = game_data_cache_key;
  for (int32_t pass = 0; pass < 3; ++pass) {
    TRY_RELOAD_LUMPS_ANYWHERE();
    EXPECT_NE(game_data_cache_key, key);
    key = game_data_cache_key;
    EXPECT_EQ(state_game.changed_lumps, Names{"menus.bin"});
  }
}

TEST_F(LumpReloadTest, TheSongPlayingRestartsOnItsNewData) {
  fakemusic::FakeMusic music;
  for (const char* lump : {"quest.7", "song7.mid"}) {
    SCOPED_TRACE(lump);
    script_run.current_song = 7;
    fakemusic::calls.clear();
    state_game.changed_lumps = {lump};
    TRY_RELOAD_LUMPS_ANYWHERE();
    EXPECT_EQ(fakemusic::calls, (Names{"stop", "play song7.ogg"}));
    EXPECT_EQ(script_run.current_song, 7);  // still known as the song playing
    EXPECT_TRUE(state_game.changed_lumps.empty());

    script_run.current_song = 2;
    fakemusic::calls.clear();
    state_game.changed_lumps = {lump};
    TRY_RELOAD_LUMPS_ANYWHERE();
    EXPECT_TRUE(fakemusic::calls.empty());
    EXPECT_TRUE(state_game.changed_lumps.empty());
  }
}

Names freed;
void note_free(int32_t num) {
  freed.push_back(std::to_string(num) + (state_game.changed_lumps.empty() ? "" : " before " + state_game.changed_lumps.back()));
  // A screen the reload shows runs the input update, which may start the pass again.
  TRY_RELOAD_LUMPS_ANYWHERE();
}

TEST_F(LumpReloadTest, SoundEffectsAreUnloadedAndANestedPassReturnsAtOnce) {
  MusicBackendTable saved = music_backend;
  freed.clear();
  music_backend.SOUND_FREE = &note_free;
  state_game.changed_lumps = {"sfxab.wav", "sfx12.ogg", "browse.txt"};
  TRY_RELOAD_LUMPS_ANYWHERE();
  music_backend = saved;
  // Letters name effect 0; the nested passes left the queue alone.
  EXPECT_EQ(freed, (Names{"0 before browse.txt", "12 before browse.txt"}));
  EXPECT_TRUE(state_game.changed_lumps.empty());
}

TEST_F(LumpReloadTest, GeneralDataTakesTheEditorsValuesButNotTheRunsOwn) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> changes;
    int32_t script_palette;  // -1: the game's own palette in use
    int32_t palette_after, shown_after;
  };
  const Case cases[] = {
      {"a new master palette", {{genMasterPalette, 1}}, -1, 1, 1},
      {"a new master palette while a script switched", {{genMasterPalette, 1}}, 2, 2, 2},
      {"the play time and the camera only", {{51, 5}, {45, 3}}, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XBLOAD(lumpprefix + ".gen", gamedata_game.gen, "no gen");
    gamedata_game.gen[51] = 777;  // play time of the run
    GAMESTATE.current_master_palette = c.script_palette >= 0 ? c.script_palette : gamedata_game.gen[genMasterPalette];
    LOAD_MASTER_AND_UICOL(GAMESTATE.current_master_palette);
    const std::array<int32_t, kGenSize> before = gamedata_game.gen;
    write_gen(c.changes);
    state_game.changed_lumps = {archinym + ".gen"};
    TRY_RELOAD_LUMPS_ANYWHERE();
    EXPECT_TRUE(state_game.changed_lumps.empty());
    std::array<int32_t, kGenSize> expected = before;
    for (const auto& [index, value] : c.changes)
      if (index != 51 && index != 45) expected[index] = value;
    EXPECT_EQ(gamedata_game.gen, expected);
    EXPECT_EQ(GAMESTATE.current_master_palette, c.palette_after);
    EXPECT_EQ(gamedata_run.gamemasterpal[0].r, 10 * (c.shown_after + 1));
    write_gen({});
  }
}

TEST_F(LumpReloadTest, GeneralDataSetsTheTickAndKeepsRememberedMenuCursors) {
  state_game.menu_cursor_memory = {4, 5, 6};
  write_gen({{genTickMilliseconds, 33}, {genHighestMenu, 4}});
  state_game.changed_lumps = {archinym + ".gen"};
  TRY_RELOAD_LUMPS_ANYWHERE();
  EXPECT_NEAR(state_game.tick_length_ms, 33.333, 0.01);
  EXPECT_EQ(state_game.menu_cursor_memory, (std::vector<int32_t>{4, 5, 6, 0, 0}));
}

// A changed palettes.bin reloads the master palette in use, which a script
// may have switched away from the game's own (gen 78).
TEST_F(LumpReloadTest, ChangedPalettesReloadThePaletteInUse) {
  GAMESTATE.current_master_palette = 2;
  write_game(GameBuilder().add_lump("palettes.bin",
                                    palettes_bin_lump({grey_palette(3), grey_palette(4), grey_palette(5)})));
  state_game.changed_lumps = {"palettes.bin"};
  TRY_RELOAD_LUMPS_ANYWHERE();
  EXPECT_TRUE(state_game.changed_lumps.empty());
  EXPECT_EQ(gamedata_run.gamemasterpal[0].r, 60);  // palette 2 of the new file
}

TEST_F(LumpReloadTest, RecordSizeTablesAreInternalErrors) {
  ShownErrors shown;
  state_game.changed_lumps = {"binsize.bin", "fixbits.bin"};
  TRY_RELOAD_LUMPS_ANYWHERE();
  EXPECT_TRUE(state_game.changed_lumps.empty());
  EXPECT_EQ(shown.errors(), (Names{"bug: Received binsize.bin modification, should not happen!",
                                   "bug: Received fixbits.bin modification, should not happen!"}));
}

TEST_F(LumpReloadTest, UnreadableGeneralDataOrFontsAreFatal) {
  struct Case {
    const char* lump;
    std::string bytes;  // "" removes the lump
    const char* error;
  };
  const Case cases[] = {
      {"quest.gen", "", "fatal: reload lumps: .gen unreadable"},
      {"quest.gen", "not a bsave", "fatal: reload lumps: .gen unreadable (bad header)"},
      {"quest.fnt", "", "fatal: Font not loaded"},
      {"quest.fnt", "not a bsave", "fatal: Font not loaded (bad header)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lump) + " " + c.bytes);
    close_lazily_closed_files();
    if (c.bytes.empty()) fs::remove(game_file(c.lump));
    else write_file_bytes(game_file(c.lump), c.bytes);
    const std::array<int32_t, kGenSize> before = gamedata_game.gen;
    ShownErrors shown;
    state_game.changed_lumps = {c.lump};
    TRY_RELOAD_LUMPS_ANYWHERE();
    EXPECT_EQ(shown.errors(), Names{c.error});
    EXPECT_EQ(gamedata_game.gen, before);
  }
}

// Enemy pictures of all three sizes in enemies.rgfx and a walkabout in
// walkabouts.rgfx, every pixel of colour `colour`.
void write_sprite_files(uint8_t colour) {
  close_lazily_closed_files();
  RELOAD::Doc* doc = RGFX_CREATE_DOC();
  for (int32_t sprtype = 1; sprtype <= 3; ++sprtype) {
    Frame* fr = frames_from_pixels(10, 10, {FramePixels(100, colour)});
    RGFX_SAVE_SPRITESET(doc, fr, sprtype, 0, -1);
    FRAME_UNLOAD(&fr);
  }
  EXPECT_TRUE(RELOAD::SERIALIZEBIN(workingdir + "/enemies.rgfx", doc));
  RELOAD::FREEDOCUMENT(doc);
  Frame* walker = frames_from_pixels(20, 20, {FramePixels(400, colour)});
  write_rgfx_file(workingdir + "/walkabouts.rgfx", 4, {{0, walker}});
  FRAME_UNLOAD(&walker);
}

TEST_F(LumpReloadTest, SpriteSetFilesRefreshTheCachedSpritesOfTheirTypes) {
  INSTALL_GAME_GRAPHICS_HOOKS();
  write_sprite_files(1);
  std::vector<Frame*> held;
  for (int32_t sprtype : {1, 2, 3, 4}) {
    held.push_back(FRAME_LOAD(sprtype, 0));
    ASSERT_NE(held.back(), nullptr) << sprtype;
  }
  write_sprite_files(2);
  state_game.changed_lumps = {"enemies.rgfx"};
  TRY_RELOAD_LUMPS_ANYWHERE();
  EXPECT_TRUE(state_game.changed_lumps.empty());
  for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i]->image[0], i < 3 ? 2 : 1) << "type " << i + 1;
  // A "pt" number that names no sprite type refreshes nothing (4298 million
  // would wrap in 32 bits onto the walkabouts' cache keys).
  state_game.changed_lumps = {"quest.pt4298"};
  TRY_RELOAD_LUMPS_ANYWHERE();
  EXPECT_TRUE(state_game.changed_lumps.empty());
  EXPECT_EQ(held[3]->image[0], 1);
  state_game.changed_lumps = {"walkabouts.rgfx"};
  TRY_RELOAD_LUMPS_ANYWHERE();
  EXPECT_EQ(held[3]->image[0], 2);
  for (Frame*& fr : held) FRAME_UNLOAD(&fr);
  SPRITE_EMPTY_CACHE();
}

TEST_F(LumpReloadTest, TheInputHookReceivesAndReloadsOnlyForAGameUnderTheEditor) {
  FakeEditor editor;
  ASSERT_TRUE(editor.ok()) << editor.error();
  ASSERT_EQ(GAME_SETOPTION("slave", editor.socket_path()), 2);
  ASSERT_TRUE(editor.accept_player());
  editor.send_line("M menus.bin");
  editor.send_line("M browse.txt");
  GAMESTATE.game_running = 0;  // before play begins: nothing is read
  GLOBAL_SETKEYS_HOOK();
  EXPECT_TRUE(state_game.changed_lumps.empty());
  GAMESTATE.game_running = -1;
  GLOBAL_SETKEYS_HOOK();
  EXPECT_EQ(state_game.changed_lumps, Names{"menus.bin"});  // browse.txt handled at once
  state_run.spawned_by_editor = false;
  editor.send_line("M quest.xyz");
  GLOBAL_SETKEYS_HOOK();
  EXPECT_EQ(state_game.changed_lumps, Names{"menus.bin"});
  reset_gameoptions_state();
}

TEST_F(LumpReloadTest, HeroesInThePartyTakeTheirNewDefinitions) {
  HeroDefinition wren;
  wren.hand_a = {3, 4};
  write_game(GameBuilder().add_lump("heroes.reld", heroes_reld_lump({{0, wren}})));
  GAMESTATE.party[0].id = 0;
  GAMESTATE.party[2].id = 0;
  GAMESTATE.party[2].hand_set = -1;  // set for this hero by a script: kept
  GAMESTATE.party[5].id = 9;         // not in the file
  state_game.changed_lumps = {"heroes.reld"};
  LogWatch log;
  TRY_RELOAD_LUMPS_ANYWHERE();
  EXPECT_TRUE(state_game.changed_lumps.empty());
  EXPECT_EQ(GAMESTATE.party[0].hand[0], (XYPair{3, 4}));
  EXPECT_EQ(GAMESTATE.party[2].hand[0], (XYPair{0, 0}));
  EXPECT_TRUE(log.has("reload_heroes_reld: missing hero ID 9"));
}

TEST_F(LumpReloadTest, TheScriptArchiveIsMarkedAndReloadedOnlyUnderAlways) {
  const std::string key = game_data_cache_key;
  state_run.lump_reloading.scripts.mode = reloadNever;
  state_game.changed_lumps = {archinym + ".wrp"};
  TRY_RELOAD_LUMPS_ANYWHERE();
  EXPECT_TRUE(state_game.changed_lumps.empty());
  EXPECT_EQ(state_run.lump_reloading.scripts.changed, -1);
  EXPECT_EQ(game_data_cache_key, key);  // no reload ran

  // Under "Always" the scripts reload; with none left waiting the mark goes.
  state_run.lump_reloading.scripts.mode = reloadAlways;
  state_game.changed_lumps = {archinym + ".wrp"};
  TRY_RELOAD_LUMPS_ANYWHERE();
  EXPECT_EQ(state_run.lump_reloading.scripts.changed, 0);
  EXPECT_NE(game_data_cache_key, key);
}

}  // namespace
