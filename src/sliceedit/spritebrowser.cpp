/*
 * Makes the planks that show sprite records, steps the animation of some of them, and opens the
 * browser that suits a sprite type number. THINGBROWSER's loop drives it: BUILD_THING_LIST asks
 * CREATE_THING_PLANK for a plank per id, and the tick hooks lead to LOOP_SPRITE_HELPER. Plank
 * maker and helper are tied by one lookup code, which the first puts on the sprite and the second
 * searches for.
 */
#include "sliceedit/spritebrowser.h"

#include "gfx/allmodex.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"
#include "util/report.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <memory>

SPRITEBROWSER::SPRITEBROWSER(int32_t type) {
  CACHE_ALL_SPRITESETS(type);
  sprite_type = type;
}

// The range check comes first because sprite_type indexes sprite_sizes.
std::string SPRITEBROWSER::THING_KIND_NAME() {
  if (sprite_type < kMinSpriteType || sprite_type > kMaxSpriteType) return "Sprites";
  return sprite_sizes[sprite_type].caption + " Sprites";
}

int32_t SPRITEBROWSER::HIGHEST_ID() { return LASTREC(sprite_type); }

// The plank takes the sprite's size, so the number lies over the sprite at the bottom edge and
// doesn't widen the plank.
Slice* SPRITEBROWSER::CREATE_THING_PLANK(int32_t id) {
  Slice* plank = new_plank_holder(nullptr);
  Slice* sprite = NEWSPRITESLICE(plank);
  CHANGESPRITESLICE(sprite, sprite_type, id, -1, SPRITE_FRAME());
  sprite->Lookup = SL_EDITOR_THINGBROWSER_PLANK_SPRITE;
  plank->Width = sprite->Width;
  plank->Height = sprite->Height;
  Slice* text = new_plank_text(plank, THING_TEXT_FOR_ID(id), SL_PLANK_MENU_SELECTABLE);
  text->AlignVert = text->AnchorVert = 2;
  return plank;
}

void LOOP_SPRITE_HELPER(Slice* plank, int32_t first, int32_t last, int32_t delay) {
  Slice* sprite = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_PLANK_SPRITE, plank);
  if (!sprite) return;
  LOOPVAR(sprite->Extra[1], 0, delay, 1);
  if (sprite->Extra[1] != 0) return;
  SpriteSliceData* dat = GETSPRITESLICEDATA(sprite);
  if (!dat) return;
  int32_t frame = dat->frame;
  LOOPVAR(frame, first, last, 1);
  CHANGESPRITESLICE(sprite, -2, -1, -2, frame);
}

// The id is itself the box border drawn, so no sprite slice is made. Centred, the 34-pixel box
// leaves 8 pixels on each side of the 50.
Slice* BOXBORDERSPRITEBROWSER::CREATE_THING_PLANK(int32_t id) {
  Slice* plank = new_plank_holder(nullptr);
  RectangleSliceData rect;
  rect.use_raw_box_border = true;
  rect.raw_box_border = id;
  Slice* border = NEWRECTANGLESLICE(plank, rect);
  border->Width = border->Height = 34;
  border->AlignHoriz = border->AnchorHoriz = border->AlignVert = border->AnchorVert = 1;
  Slice* text = new_plank_text(plank, THING_TEXT_FOR_ID(id), SL_PLANK_MENU_SELECTABLE);
  text->AlignHoriz = text->AnchorHoriz = text->AlignVert = text->AnchorVert = 1;
  plank->Width = plank->Height = 50;
  return plank;
}

void BACKDROPSPRITEBROWSER::ENTER_BROWSER() { SWITCH_TO_32BIT_VPAGES(); }
void BACKDROPSPRITEBROWSER::LEAVE_BROWSER() { SWITCH_TO_8BIT_VPAGES(); }

Slice* BACKDROPSPRITEBROWSER::CREATE_THING_PLANK(int32_t id) {
  Slice* plank = SPRITEBROWSER::CREATE_THING_PLANK(id);
  plank->Width = 98;
  plank->Height = 63;
  Slice* sprite = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_PLANK_SPRITE, plank);
  if (!sprite) return plank;
  sprite->AlignHoriz = sprite->AnchorHoriz = 1;
  sprite->AlignVert = sprite->AnchorVert = 2;
  sprite->Y = -1;
  // A size below 1 skips the scaling, which would divide by zero. A 320 by 200 backdrop has 96 by
  // 61 pixels of room, so the scale is min(1, 0.3, 0.305) = 0.3 and the result 96 by 60.
  if (sprite->Width >= 1 && sprite->Height >= 1) {
    const double room_w = plank->Width - 2, room_h = plank->Height - 2;
    const double scale = std::min({1.0, room_w / sprite->Width, room_h / sprite->Height});
    const XYPair size{static_cast<int32_t>(std::nearbyint(sprite->Width * scale)),
                      static_cast<int32_t>(std::nearbyint(sprite->Height * scale))};
    SCALESPRITESLICE(sprite, size);
  }
  return plank;
}

int32_t SPRITEOFTYPEBROWSER::BROWSE(int32_t& record, int32_t sprtype) {
  std::unique_ptr<SPRITEBROWSER> browser;
  switch (sprtype) {
    case 0: browser = std::make_unique<HEROSPRITEBROWSER>(); break;
    case 1:
    case 2:
    case 3:
    case 10: browser = std::make_unique<ENEMYSPRITEBROWSER>(sprtype); break;
    case 4: browser = std::make_unique<WALKABOUTSPRITEBROWSER>(); break;
    case 5: browser = std::make_unique<WEAPONSPRITEBROWSER>(); break;
    case 6: browser = std::make_unique<ATTACKSPRITEBROWSER>(); break;
    case 7: browser = std::make_unique<BOXBORDERSPRITEBROWSER>(); break;
    case 8: browser = std::make_unique<PORTRAITSPRITEBROWSER>(); break;
    case 9: browser = std::make_unique<BACKDROPSPRITEBROWSER>(); break;
    default:
      showbug("No sprite browser available for sprite type " + std::to_string(sprtype));
      return record;
  }
  return browser->BROWSE(record);
}
