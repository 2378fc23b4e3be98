// The rig of the shop menu and inn prompt tests: the UI test rig (keys by
// recorded input, a mouse the test moves by tick, pages of solid-block text in
// small UI colours), a game folder with ".sho" records, party heroes set by
// hand and the menu sounds noted.
#pragma once

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "input/replay.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "support/fakesound.h"
#include "support/gamebuilder.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace shoptest {

inline constexpr int32_t kAccept = 21, kCancel = 22, kCursor = 23;  // the sound slots' values

// Pointer position (in the 320x200 view) and the buttons held from a loop
// tick on; the screens read the keys once before their first tick, so loop
// tick k is SETKEYS call k + 1.
struct MouseStep {
  int32_t x, y;
  int32_t buttons;
};
inline std::map<int32_t, MouseStep> mouse_plan;
inline XYPair view_offset{0, 0};  // where the view sits in the page
inline void mouse_tick(int32_t setkeys_count) {
  auto it = mouse_plan.find(setkeys_count);
  if (it == mouse_plan.end()) return;
  uitest::mouse.x = it->second.x + view_offset.x;
  uitest::mouse.y = it->second.y + view_offset.y;
  // Only buttons not held before are new clicks: a held button drags.
  const int32_t held = uitest::mouse.buttons;
  uitest::mouse_up(3);
  if (it->second.buttons) uitest::mouse_down(it->second.buttons);
  uitest::mouse.clicks &= ~held;
}

class ShopTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/quest";
    std::filesystem::create_directories(workingdir);
    CLOSE_GENERAL_RELD();
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genCursorSound] = kCursor;
    for (HeroState& h : GAMESTATE.party) h = HeroState{};
    fakesound::calls.clear();
    mouse_plan.clear();
    view_offset = {0, 0};
    uitest::on_tick = &mouse_tick;
  }
  void write_shops(const std::vector<ShopRecord>& shops) {
    close_lazily_closed_files();
    write_file_bytes(lumpprefix + ".sho", shop_lump(shops));
  }
  // Party slot holds a hero named name with hp of max_hp.
  static HeroState& hero(int32_t slot, const std::string& name, int32_t hp, int32_t max_hp) {
    HeroState& h = GAMESTATE.party[static_cast<size_t>(slot)];
    h.id = slot;
    h.name = name;
    h.cur[0] = hp;
    h.base[0] = h.max[0] = max_hp;
    return h;
  }
  // Replays the taps (and a last tick at last_tick) from the next SETKEYS on.
  void keys(const std::vector<uitest::Tap>& taps, int32_t last_tick = 40) {
    std::vector<TwkkeysTick> ticks = uitest::taps(taps);
    ticks.push_back({last_tick, 55});
    uitest::ticks_seen = 0;
    play(ticks);
  }
  static void stop_keys() { STOP_REPLAYING_INPUT("", 0); }
  // The menu sounds played, as general-data values.
  static std::vector<int32_t> played() { return fakesound::FakeSoundRig::played_values(); }
  // A larger window: the view sits in its middle.
  void use_resolution(int32_t w, int32_t h) {
    fake_.supports_variable_resolution = [] { return int32_t{-1}; };
    load_fake_backend(fake_);
    io_mousebits = &uitest::fake_mousebits;
    SET_RESOLUTION(w, h);
    view_offset = {(w - 320) / 2, (h - 200) / 2};
  }

  fakesound::FakeSoundRig sound_;
};

}  // namespace shoptest
