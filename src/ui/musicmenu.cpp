/*
 * Wraps a MODPLUGSETTINGSMENU in a MODULARMENU screen: the settings object supplies the rows and
 * reacts to input, while the screen supplies the loop, the cursor and the value editors. The
 * object is held by reference and must outlive the screen.
 */
#include "ui/musicmenu.h"

#include "backends/music_sdl.h"
#include "ui/grabbers.h"
#include "ui/menus.h"
#include "ui/modularmenu.h"

#include <cstdint>

namespace {

class SettingsScreen : public MODULARMENU {
 public:
  explicit SettingsScreen(MODPLUGSETTINGSMENU& rows) : rows_(rows) {
    title = rows.title;
    floating = rows.drawn_over_screen;
  }
  void UPDATE() override {
    if (rows_.needs_update) rows_.UPDATE();
    for (int32_t i = 0; i < static_cast<int32_t>(rows_.rows.size()); ++i) ADD_ITEM(0, i, rows_.rows[i]);
  }
  bool EACH_TICK() override {
    // The editors are plain function pointers, so this goes along as the context from which they
    // reach the screen's state.
    const SettingsMenuInput input{state.pt, &enter_space_click, &bitgrabber, &intgrabber, this};
    const bool close = rows_.EACH_TICK(input);
    if (rows_.needs_update) state.need_update = -1;
    return close;
  }

 private:
  static MenuState& state_of(void* ctx) { return static_cast<SettingsScreen*>(ctx)->state; }
  static bool enter_space_click(void* ctx) { return ENTER_SPACE_CLICK(state_of(ctx)); }
  static bool bitgrabber(int32_t& value, int32_t mask, void* ctx) { return BITGRABBER(value, mask, state_of(ctx)); }
  static bool intgrabber(int32_t& value, int32_t min, int32_t max, void*) { return INTGRABBER(value, min, max); }

  MODPLUGSETTINGSMENU& rows_;
};

}  // namespace

void RUN_MODPLUG_SETTINGS_MENU(MODPLUGSETTINGSMENU& menu) {
  SettingsScreen screen(menu);
  screen.RUN();
}
