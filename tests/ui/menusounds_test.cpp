/*
 * Checks which menu sounds are started, by reading the log of calls that a fake sound layer
 * records. The log is shared, so tests that play several sounds clear it between steps.
 */
#include "ui/menusounds.h"

#include "gamedata/gen.h"
#include "support/fakesound.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fakesound::calls;

class MenuSoundsTest : public uitest::UiTest {
 protected:
  fakesound::FakeSoundRig sound_;
};

TEST_F(MenuSoundsTest, ASoundValueRestartsItsEffectOnceAndZeroIsSilent) {
  MENUSOUND(0);
  MENUSOUND(-3);
  EXPECT_TRUE(calls.empty());
  // A sound value is the effect number plus one, which leaves 0 free to mean no sound: 8 stops and
  // then plays effect 7. The stop comes first so that an effect still playing starts over.
  MENUSOUND(8);
  EXPECT_EQ(calls, (std::vector<std::string>{"stop 7", "play 7"}));
}

TEST_F(MenuSoundsTest, NavigationKeysPlayTheCursorSound) {
  gamedata_game.gen[genCursorSound] = 5;
  const struct {
    const char* name;
    int32_t scancode;
    bool sound;
  } cases[] = {
      {"up (the default decrement key)", SC_UP, true},
      {"down", SC_DOWN, true},
      {"page up", SC_PAGE_UP, true},
      {"page down", SC_PAGE_DOWN, true},
      {"home", SC_HOME, true},
      {"end", SC_END, true},
      {"left is not a menu key here", SC_LEFT, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    press_now({c.scancode});
    USEMENUSOUNDS();
    EXPECT_EQ(fakesound::FakeSoundRig::played_values(), c.sound ? std::vector<int32_t>{5} : std::vector<int32_t>{});
  }
  // Other keys given stand for up and down; one sound for several keys.
  calls.clear();
  // Left counts here because it is passed as a replacement key, and Home counts as before, yet the
  // two together start one sound.
  press_now({SC_LEFT, SC_HOME});
  USEMENUSOUNDS(CC_LEFT, CC_RIGHT);
  EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{5});
  // Held, not newly pressed: silent.
  calls.clear();
  SETKEYS(false);
  USEMENUSOUNDS();
  EXPECT_TRUE(calls.empty());
}

}  // namespace
