/*
 * Builds the battle's slice tree and keeps it in step with the sprite records. SETUP_BATTLE_SLICES
 * has to run first, since sprite containers are made under its sprite_layer. Pictures are then set
 * per sprite, and UPDATE_BATTLE_SLICES turns each record's visibility, mirror and dissolve
 * counters into slice state.
 */
#include "battle/battleslices.h"

#include "gamedata/gen.h"
#include "gfx/dissolve.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"

#include <algorithm>

namespace {

bool is_enemy_slot(int32_t slot) { return slot >= kFirstEnemySlot && slot < kCombatants; }

// A length below 1 means the style's default time, taken from the larger side of the container, or
// 0 without one.
int32_t dissolve_length(const BattleSprite& s, int32_t ticks, int32_t style) {
  if (ticks >= 1) return ticks;
  const int32_t w = s.sl ? s.sl->Width : 0, h = s.sl ? s.sl->Height : 0;
  return DEFAULT_DISSOLVE_TIME(style, std::max(w, h));
}

}  // namespace

void SETUP_BATTLE_SLICES(BattleState& bat) {
  bat.root = NEWSLICEOFTYPE(slContainer, nullptr);
  bat.backdrop_slice = NEWSLICEOFTYPE(slSprite, bat.root);
  CENTERSLICE(bat.backdrop_slice);
  bat.sprite_layer = NEWSLICEOFTYPE(slContainer, bat.root);
  bat.sprite_layer->Fill = -1;
  bat.sprite_layer->AutoSort = 1;
}

void SETUP_BATTLESPRITE_SLICE(BattleSprite& s, BattleState& bat, int32_t sprtype, int32_t picture,
                              int32_t palette, bool keep) {
  if (!s.sl || !keep) {
    // Deleting the container also frees the old sprite_slice, so both pointers are replaced
    // together.
    if (s.sl) DELETESLICE(s.sl);
    s.sl = NEWSLICEOFTYPE(slContainer, bat.sprite_layer);
    s.sprite_slice = NEWSLICEOFTYPE(slSprite, s.sl);
  }
  CHANGESPRITESLICE(s.sprite_slice, sprtype, picture, palette);
  SPRITESLICEUPDATE(s.sprite_slice);
  s.sl->Width = s.sprite_slice->Width;
  s.sl->Height = s.sprite_slice->Height;
}

void SETUP_ENEMY_SLICE(BattleSprite& s, BattleState& bat, bool keep) {
  const int32_t size = std::clamp(s.enemy.size, 0, 2);
  SETUP_BATTLESPRITE_SLICE(s, bat, kSprTypeSmallEnemy + size, s.enemy.picture, s.enemy.pal, keep);
  if (enemy_slice_seam) enemy_slice_seam(s, keep);
}

void SHOW_BACKDROP(BattleState& bat) {
  if (!bat.backdrop_slice) return;
  const int32_t count = std::max(gamedata_game.gen[genNumBackdrops], 1);
  // The second modulo handles negative numbers: with 10 backdrops, -1 gives 9.
  const int32_t record = ((bat.backdrop % count) + count) % count;
  CHANGESPRITESLICE(bat.backdrop_slice, kSprTypeBackdrop, record);
}

void SET_SPRITE_FRAME(BattleSprite& s, int32_t frame) {
  if (s.sprite_slice) SHOW_LAYOUT_FRAME(s.sprite_slice, std::max(frame, 0));
}

int32_t GET_SPRITE_FRAME(const BattleSprite& s) {
  if (!s.sprite_slice) return 0;
  const SpriteSliceData* d = GETSPRITESLICEDATA(s.sprite_slice);
  return d ? d->frame : 0;
}

void UPDATE_BATTLE_SLICES(BattleSprites& bslot) {
  for (int32_t slot = 0; slot < kBattleSlots; ++slot) {
    BattleSprite& s = bslot[slot];
    if (!s.sl) continue;
    // A dissolve above 0 keeps a sprite with vis 0 on screen, including a dead hero, who holds 1.
    if (s.vis == 0 && s.dissolve <= 0) {
      s.sl->Visible = 0;
      continue;
    }
    s.sl->Visible = -1;
    if (s.sprite_slice) {
      CHANGESPRITESLICE(s.sprite_slice, -2, -1, -2, -1, s.mirror != 0 ? 1 : 0);
      const bool enemy = is_enemy_slot(slot);
      const int32_t appear_time = dissolve_length(s, s.appear_ticks, s.appear_style);
      const int32_t death_time = dissolve_length(s, s.death_ticks, s.death_style);
      // Appearing takes precedence over dying. With a length of 20, appear_tick 5 gives position
      // 15, so the dissolve runs in reverse as the tick rises; a death with 15 ticks left gives
      // position 5 and runs forwards.
      if (enemy && s.appear_style >= 0 && appear_time >= s.appear_tick) {
        DISSOLVESPRITESLICE(s.sprite_slice, s.appear_style, appear_time, appear_time - s.appear_tick, false,
                            false);
      } else if (enemy && s.dissolve > 0 && !s.fleeing) {
        DISSOLVESPRITESLICE(s.sprite_slice, s.death_style, death_time, death_time - s.dissolve, false, false);
      } else {
        CANCELSPRITESLICEDISSOLVE(s.sprite_slice);
      }
    }
    // Sprites lower on screen get larger keys, and the slot breaks ties: bottom edge 150 in slot 3
    // gives 150003.
    s.sl->Sorter = (s.sl->Y + s.sl->Height) * 1000 + slot;
  }
}
