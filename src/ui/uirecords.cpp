/*
 * Replaces the run's UI record whole, then lets four modules reset their own state.
 */
#include "ui/uirecords.h"

#include "ui/gamemenus.h"
#include "ui/inputmenus.h"
#include "ui/planks.h"
#include "ui/prompts.h"

UiRun ui_run;

void reset_ui_run() {
  ui_run = UiRun{};
  reset_game_menus_state();
  reset_inputmenus_state();
  reset_plank_hooks();
  reset_prompts_state();
}
