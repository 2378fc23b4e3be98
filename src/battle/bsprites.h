// Position, size, height and frame of a battle sprite, read from and written to
// its slices. A sprite's position and size are those of its container `sl`;
// its height z is minus the y of `sprite_slice` inside the container, so a
// positive z draws the picture higher. A sprite without slices reads as 0 and
// ignores writes.
#pragma once

#include "battle/battlerecords.h"
#include "slices/slices.h"
#include "util/util.h"

#include <cstdint>

int32_t X(const BattleSprite& s);
void X(BattleSprite& s, int32_t value);
int32_t Y(const BattleSprite& s);
void Y(BattleSprite& s, int32_t value);
int32_t W(const BattleSprite& s);
void W(BattleSprite& s, int32_t value);
int32_t H(const BattleSprite& s);
void H(BattleSprite& s, int32_t value);
int32_t Z(const BattleSprite& s);
void Z(BattleSprite& s, int32_t value);

// A writable view of two int32 fields of a slice (x and y, or width and
// height). Without a slice it refers to one shared spare pair that belongs to
// no sprite.
struct SlicePairRef {
  Placed<int32_t>* x;  // the slice's two fields, or null
  Placed<int32_t>* y;
  XYPair* spare;  // without a slice: the spare pair
  operator XYPair() const { return spare ? *spare : XYPair{*x, *y}; }
  SlicePairRef& operator=(XYPair v) {
    if (spare) {
      *spare = v;
    } else {
      *x = v.x;
      *y = v.y;
    }
    return *this;
  }
  SlicePairRef& operator+=(XYPair v) { return *this = XYPair{XYPair(*this).x + v.x, XYPair(*this).y + v.y}; }
};

SlicePairRef POS(BattleSprite& s);
XYPair POS(const BattleSprite& s);
SlicePairRef SIZE(BattleSprite& s);
XYPair SIZE(const BattleSprite& s);

// The frame of sprite_slice when it is a Sprite slice, else 0.
int32_t FRAME(const BattleSprite& s);
// Changes only the frame (a negative frame changes nothing); nothing without
// a Sprite slice.
void FRAME(BattleSprite& s, int32_t frame);

// Length in ticks of the sprite's appear or death dissolve: its own when 1 or
// more, else the style's default for the sprite's larger side.
int32_t APPEARTIME(const BattleSprite& s);
int32_t DEATHTIME(const BattleSprite& s);
