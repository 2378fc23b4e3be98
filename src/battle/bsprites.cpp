/*
 * Gives battle sprites position, size, height and frame by reading and writing their slices
 * directly, so no second copy has to be kept in step. Without the slice, reads give 0 and writes
 * do nothing or land in a shared spare pair.
 */
#include "battle/bsprites.h"

#include "gfx/dissolve.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"

#include <algorithm>

namespace {

// Lets callers assign through POS or SIZE without a slice; the values are shared by all such
// sprites and mean nothing.
SlicePairRef spare() { return SlicePairRef{nullptr, nullptr, &battle_run.spare_pair}; }

// The type is checked first, since SliceData is cast to sprite data.
const SpriteSliceData* sprite_data(const BattleSprite& s) {
  if (!s.sprite_slice || s.sprite_slice->SliceType != slSprite) return nullptr;
  return static_cast<const SpriteSliceData*>(s.sprite_slice->SliceData);
}

// A set time of 1 or more wins; otherwise the longer side counts, so 32 by 40 uses 40.
int32_t dissolve_time(const BattleSprite& s, int32_t ticks, int32_t style) {
  if (ticks >= 1) return ticks;
  return DEFAULT_DISSOLVE_TIME(style, std::max(W(s), H(s)));
}

}  // namespace

int32_t X(const BattleSprite& s) { return s.sl ? s.sl->X : 0; }
void X(BattleSprite& s, int32_t value) {
  if (s.sl) s.sl->X = value;
}
int32_t Y(const BattleSprite& s) { return s.sl ? s.sl->Y : 0; }
void Y(BattleSprite& s, int32_t value) {
  if (s.sl) s.sl->Y = value;
}
int32_t W(const BattleSprite& s) { return s.sl ? s.sl->Width : 0; }
void W(BattleSprite& s, int32_t value) {
  if (s.sl) s.sl->Width = value;
}
int32_t H(const BattleSprite& s) { return s.sl ? s.sl->Height : 0; }
void H(BattleSprite& s, int32_t value) {
  if (s.sl) s.sl->Height = value;
}
// Height above the ground is the inner slice's negated Y: Z 10 is stored as -10.
int32_t Z(const BattleSprite& s) { return s.sprite_slice ? -s.sprite_slice->Y : 0; }
void Z(BattleSprite& s, int32_t value) {
  if (s.sprite_slice) s.sprite_slice->Y = -value;
}

// Points into the slice, so it must not be kept beyond the slice's life; the const form returns a
// copy.
SlicePairRef POS(BattleSprite& s) { return s.sl ? SlicePairRef{&s.sl->X, &s.sl->Y, nullptr} : spare(); }
XYPair POS(const BattleSprite& s) { return XYPair{X(s), Y(s)}; }
SlicePairRef SIZE(BattleSprite& s) { return s.sl ? SlicePairRef{&s.sl->Width, &s.sl->Height, nullptr} : spare(); }
XYPair SIZE(const BattleSprite& s) { return XYPair{W(s), H(s)}; }

int32_t FRAME(const BattleSprite& s) {
  const SpriteSliceData* d = sprite_data(s);
  return d ? d->frame : 0;
}
void FRAME(BattleSprite& s, int32_t frame) {
  // A negative frame is ignored, leaving the present one.
  if (frame < 0 || !sprite_data(s)) return;
  SHOW_LAYOUT_FRAME(s.sprite_slice, frame);
}

int32_t APPEARTIME(const BattleSprite& s) { return dissolve_time(s, s.appear_ticks, s.appear_style); }
int32_t DEATHTIME(const BattleSprite& s) { return dissolve_time(s, s.death_ticks, s.death_style); }
