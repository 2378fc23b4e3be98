// The sprite browsers: thing browsers of the sprite records of one sprite
// type, a plank per record showing the sprite and its number. One subclass a
// sprite type (animation and plank shape differ); SPRITEOFTYPEBROWSER picks it.
#pragma once

#include "sliceedit/thingbrowser.h"

#include <cstdint>
#include <string>

class SPRITEBROWSER : public THINGBROWSER {
 public:
  // Loads every sprite set of the type into the sprite cache first (10: types 1 to 3).
  explicit SPRITEBROWSER(int32_t type);

  std::string THING_KIND_NAME() override;
  int32_t HIGHEST_ID() override;
  Slice* CREATE_THING_PLANK(int32_t id) override;
  // The frame a new plank shows.
  virtual int32_t SPRITE_FRAME() { return 0; }

  int32_t sprite_type = 0;
};

// Steps the plank's -201 sprite: its extra1 counts 0..delay, and each time it
// wraps to 0 the frame steps within first..last. A plank without it is left alone.
void LOOP_SPRITE_HELPER(Slice* plank, int32_t first, int32_t last, int32_t delay);

class HEROSPRITEBROWSER : public SPRITEBROWSER {
 public:
  HEROSPRITEBROWSER() : SPRITEBROWSER(0) {}
  void EACH_TICK_SELECTED_PLANK(Slice* plank) override { LOOP_SPRITE_HELPER(plank, 0, 1, 1); }
};

class ENEMYSPRITEBROWSER : public SPRITEBROWSER {
 public:
  explicit ENEMYSPRITEBROWSER(int32_t type) : SPRITEBROWSER(type) {}
};

class WALKABOUTSPRITEBROWSER : public SPRITEBROWSER {
 public:
  WALKABOUTSPRITEBROWSER() : SPRITEBROWSER(4) {}
  int32_t SPRITE_FRAME() override { return 4; }
  void EACH_TICK_SELECTED_PLANK(Slice* plank) override { LOOP_SPRITE_HELPER(plank, 4, 5, 1); }
};

class WEAPONSPRITEBROWSER : public SPRITEBROWSER {
 public:
  WEAPONSPRITEBROWSER() : SPRITEBROWSER(5) {}
  void EACH_TICK_SELECTED_PLANK(Slice* plank) override { LOOP_SPRITE_HELPER(plank, 0, 1, 1); }
};

class ATTACKSPRITEBROWSER : public SPRITEBROWSER {
 public:
  ATTACKSPRITEBROWSER() : SPRITEBROWSER(6) {}
  void EACH_TICK_EACH_PLANK(Slice* plank) override { LOOP_SPRITE_HELPER(plank, 0, 2, 1); }
};

class BOXBORDERSPRITEBROWSER : public SPRITEBROWSER {
 public:
  BOXBORDERSPRITEBROWSER() : SPRITEBROWSER(7) {}
  // 50 by 50, a 34 by 34 Rectangle drawn with box border id, and the number.
  Slice* CREATE_THING_PLANK(int32_t id) override;
};

class PORTRAITSPRITEBROWSER : public SPRITEBROWSER {
 public:
  PORTRAITSPRITEBROWSER() : SPRITEBROWSER(8) {}
};

class BACKDROPSPRITEBROWSER : public SPRITEBROWSER {
 public:
  BACKDROPSPRITEBROWSER() : SPRITEBROWSER(9) {}
  std::string THING_KIND_NAME() override { return "Backdrops"; }
  // 32-bit video pages while the browser runs.
  void ENTER_BROWSER() override;
  void LEAVE_BROWSER() override;
  // 98 by 63; the backdrop shrunk to fit (never enlarged), on the bottom edge.
  Slice* CREATE_THING_PLANK(int32_t id) override;
};

struct SPRITEOFTYPEBROWSER {
  // The record picked in the browser of sprtype (record itself on cancel;
  // BROWSE may lower it). An unknown type is reported and record returned.
  int32_t BROWSE(int32_t& record, int32_t sprtype);
};
