// Sprite slices from scripts: loading a sprite of one of the game's sprite
// types onto the script layer, swapping its graphic, frame, palette, flips and
// colour-0 transparency, copying it, dissolving it (and waiting for the
// dissolve), and freeing it.
#include "commands/commands.h"
#include "commands/slicecommon.h"

#include "gamedata/defpal.h"
#include "script/fibres.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/slicehandles.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"

#include <string>

namespace {

// The sprite types of the load and replace pairs.
enum : int32_t {
  // These numbers are handed as they are to LOAD_SPRITE_PLOTSLICE and REPLACE_SPRITE_PLOTSLICE, so
  // they can't be renumbered or reordered here alone.
  kHeroSprite = 0,
  kSmallEnemySprite = 1,
  kMediumEnemySprite = 2,
  kLargeEnemySprite = 3,
  kWalkaboutSprite = 4,
  kWeaponSprite = 5,
  kAttackSprite = 6,
  kBorderSprite = 7,
  kPortraitSprite = 8,
  kBackdropSprite = 9,
};

// CHANGESPRITESLICE's "leave it" values.
constexpr int32_t kKeepType = -2, kKeepRecord = -1, kKeepPalette = -2, kKeepFrame = -1;

struct SpritePair {
  int32_t load_id, replace_id, sprite_type;
};
// The one table behind both installing and running these commands: install_sprite_slice_commands
// registers the ids, and sprite_type_of turns the id of a running command back into its type. A
// new pair needs only a row here.
constexpr SpritePair kSpritePairs[] = {
    {322, 327, kHeroSprite},         {329, 330, kWalkaboutSprite},    {331, 332, kWeaponSprite},
    {333, 334, kSmallEnemySprite},   {335, 336, kMediumEnemySprite},  {337, 338, kLargeEnemySprite},
    {339, 340, kAttackSprite},       {341, 342, kBorderSprite},       {343, 344, kPortraitSprite},
    {493, 494, kBackdropSprite},
};

int32_t sprite_type_of(int32_t cmdid) {
  for (const SpritePair& p : kSpritePairs)
    if (p.load_id == cmdid || p.replace_id == cmdid) return p.sprite_type;
  // Not reached for ids installed from kSpritePairs; it just gives the function a result on every
  // path.
  return kHeroSprite;
}

// The backdrop pair takes no palette and never sets one.
int32_t palette_arg(int32_t type, int32_t argno) {
  // For backdrops the argument isn't even read, as the command has none at that place. argno
  // differs between callers: 1 when loading, 2 when replacing, where the handle comes first.
  return type == kBackdropSprite ? kKeepPalette : script_game.retvals[argno];
}

// Does no check of its own: the handle must have passed VALID_PLOTSLICE or VALID_PLOTSPRITE before
// it is used as an index.
Slice* slice_of(int32_t handle) { return slices_run.plotslices[handle]; }
// Stricter than slice_of: the result is dereferenced, so the slice must be known to be a sprite
// with data.
SpriteSliceData& sprite_of(int32_t handle) { return *GETSPRITESLICEDATA(slices_run.plotslices[handle]); }

void load_sprite(int32_t cmdid) {
  const int32_t type = sprite_type_of(cmdid);
  // Arguments are record and palette; the result is handed to the script as the new slice's
  // handle.
  script_game.script_return_value = LOAD_SPRITE_PLOTSLICE(type, script_game.retvals[0], palette_arg(type, 1));
}

void replace_sprite(int32_t cmdid) {
  const int32_t type = sprite_type_of(cmdid);
  // Arguments are handle, record and palette. Nothing is returned, since the script goes on using
  // the handle it passed in.
  REPLACE_SPRITE_PLOTSLICE(script_game.retvals[0], type, script_game.retvals[1], palette_arg(type, 2));
}

void freesprite(int32_t) {
  const int32_t handle = script_game.retvals[0];
  // Handle 0 is passed over silently before the check, so a script may free a variable that never
  // got a sprite. Other bad handles go through VALID_PLOTSLICE.
  if (handle == 0 || !VALID_PLOTSLICE(handle, 2)) return;
  Slice* sl = slice_of(handle);
  // Only sprites are freed here; a valid handle to another type is reported and its slice kept.
  if (sl->SliceType != slSprite) {
    SCRIPTERR("free sprite: slice " + std::to_string(handle) + " is a " + SLICETYPENAME(sl), 5);
    return;
  }
  DELETESLICE(sl);
}

void placesprite(int32_t cmdid) {
  const int32_t handle = script_game.retvals[0];
  // Two commands share this body: 444 insists on a sprite, while 324 moves a slice of any type.
  const bool ok = cmdid == 444 ? VALID_PLOTSPRITE(handle) : VALID_PLOTSLICE(handle, 5);
  if (!ok) return;
  Slice* sl = slice_of(handle);
  SLICESETX(sl, script_game.retvals[1]);
  SLICESETY(sl, script_game.retvals[2]);
}

// Setters that take any slice: CHANGESPRITESLICE reports another type.
void setspritepalette(int32_t) {
  // Palettes below -1 are dropped without an error, since -2 would mean "leave it" to
  // CHANGESPRITESLICE. -1 is let through, unlike in the frame and record setters below.
  if (!VALID_PLOTSLICE(script_game.retvals[0], 5) || script_game.retvals[1] < -1) return;
  CHANGESPRITESLICE(slice_of(script_game.retvals[0]), kKeepType, kKeepRecord, script_game.retvals[1]);
}

void setspriteframe(int32_t) {
  // -1 is kKeepFrame, so negative frames never reach CHANGESPRITESLICE. The upper end isn't
  // checked here.
  if (!VALID_PLOTSLICE(script_game.retvals[0], 5) || script_game.retvals[1] < 0) return;
  CHANGESPRITESLICE(slice_of(script_game.retvals[0]), kKeepType, kKeepRecord, kKeepPalette, script_game.retvals[1]);
}

void setspritesetnumber(int32_t) {
  // The same guard for records, where -1 is kKeepRecord. Palette and frame aren't passed at all.
  if (!VALID_PLOTSLICE(script_game.retvals[0], 5) || script_game.retvals[1] < 0) return;
  CHANGESPRITESLICE(slice_of(script_game.retvals[0]), kKeepType, script_game.retvals[1]);
}

void clonesprite(int32_t) {
  // The source is checked before the new slice is made, so a bad handle leaves no empty slice
  // behind on the script layer.
  if (!VALID_PLOTSPRITE(script_game.retvals[0])) return;
  Slice* copy = nullptr;
  const int32_t handle = create_script_layer_slice(slSprite, &copy);
  // copy stays null if no slice could be created; the script then gets no handle.
  if (!copy) return;
  CLONESPRITESLICE(slice_of(script_game.retvals[0]), copy);
  script_game.script_return_value = handle;
}

void getspriteframe(int32_t) {
  if (VALID_PLOTSPRITE(script_game.retvals[0]))
    script_game.script_return_value = sprite_of(script_game.retvals[0]).frame;
}

void spriteframecount(int32_t) {
  if (VALID_PLOTSPRITE(script_game.retvals[0]))
    script_game.script_return_value = SPRITESLICENUMFRAMES(slice_of(script_game.retvals[0]));
}

void sliceissprite(int32_t) {
  if (VALID_PLOTSLICE(script_game.retvals[0], 5))
    script_game.script_return_value = script_truth(slice_of(script_game.retvals[0])->SliceType == slSprite);
}

void flipsprite(int32_t cmdid) {
  if (!VALID_PLOTSPRITE(script_game.retvals[0])) return;
  const int32_t truth = script_game.retvals[1];
  // 388 sets the horizontal flip and 389 the vertical one. In the second call -2 fills the
  // horizontal place and leaves that flip alone.
  if (cmdid == 388)
    CHANGESPRITESLICE(slice_of(script_game.retvals[0]), kKeepType, kKeepRecord, kKeepPalette, kKeepFrame, truth);
  else CHANGESPRITESLICE(slice_of(script_game.retvals[0]), kKeepType, kKeepRecord, kKeepPalette, kKeepFrame, -2, truth);
}

void spriteisflipped(int32_t cmdid) {
  if (!VALID_PLOTSPRITE(script_game.retvals[0])) return;
  const SpriteSliceData& d = sprite_of(script_game.retvals[0]);
  // 390 asks for the horizontal flip, 391 for the vertical one.
  script_game.script_return_value = script_truth((cmdid == 390 ? d.flipHoriz : d.flipVert) != 0);
}

void getspritetrans(int32_t) {
  if (VALID_PLOTSPRITE(script_game.retvals[0]))
    script_game.script_return_value = script_truth(sprite_of(script_game.retvals[0]).trans != 0);
}

void setspritetrans(int32_t) {
  if (!VALID_PLOTSPRITE(script_game.retvals[0])) return;
  // Transparency comes after both flips in the argument list, so each flip gets -2 to stay
  // unchanged.
  CHANGESPRITESLICE(slice_of(script_game.retvals[0]), kKeepType, kKeepRecord, kKeepPalette, kKeepFrame, -2, -2,
                    script_game.retvals[1]);
}

void getspritetype(int32_t) {
  if (!VALID_PLOTSLICE(script_game.retvals[0], 5)) return;
  Slice* sl = slice_of(script_game.retvals[0]);
  // Any slice may be asked. The type and data tests come first because sprite_of dereferences the
  // data; a slice that fails either gives -1, not an error.
  script_game.script_return_value =
      sl->SliceType == slSprite && sl->SliceData ? sprite_of(script_game.retvals[0]).spritetype : -1;
}

void getspritesetnumber(int32_t) {
  if (VALID_PLOTSPRITE(script_game.retvals[0]))
    script_game.script_return_value = sprite_of(script_game.retvals[0]).record;
}

void getspritepalette(int32_t) {
  if (!VALID_PLOTSPRITE(script_game.retvals[0])) return;
  const SpriteSliceData& d = sprite_of(script_game.retvals[0]);
  // pal means nothing for an unpaletted sprite, so the script gets an error and no return value is
  // set.
  if (!d.paletted) {
    SCRIPTERR("get sprite palette: this sprite is unpaletted", 2);
    return;
  }
  script_game.script_return_value = d.pal;
}

void getspritedefaultpalette(int32_t) {
  if (!VALID_PLOTSPRITE(script_game.retvals[0])) return;
  const SpriteSliceData& d = sprite_of(script_game.retvals[0]);
  // Unlike getspritepalette, this answers -1 for an unpaletted sprite without an error. Type -1 is
  // caught too, before it can be used for the lookup by type and record.
  script_game.script_return_value = !d.paletted || d.spritetype == -1 ? -1 : GETDEFAULTPAL(d.spritetype, d.record);
}

void dissolvesprite(int32_t) {
  if (!VALID_PLOTSPRITE(script_game.retvals[0])) return;
  // Arguments 1 to 3 are passed on unchecked; the last two are truth values, where any nonzero
  // number counts as true.
  DISSOLVESPRITESLICE(slice_of(script_game.retvals[0]), script_game.retvals[1], script_game.retvals[2],
                      script_game.retvals[3], script_game.retvals[4] != 0, script_game.retvals[5] != 0);
}

void canceldissolve(int32_t) {
  if (VALID_PLOTSPRITE(script_game.retvals[0])) CANCELSPRITESLICEDISSOLVE(slice_of(script_game.retvals[0]));
}

void spriteisdissolving(int32_t) {
  // Asks without the extra true that waitfordissolve_test passes, so the two can differ for a
  // dissolve that doesn't advance by itself.
  if (VALID_PLOTSPRITE(script_game.retvals[0]))
    script_game.script_return_value = script_truth(SPRITESLICEISDISSOLVING(slice_of(script_game.retvals[0])));
}

void waitfordissolve(int32_t) {
  // The handle is kept as the wait's argument, so a sprite freed during the wait is noticed by
  // waited_slice and not reached through an old pointer.
  if (VALID_PLOTSPRITE(script_game.retvals[0])) SCRIPT_START_WAITING(script_game.retvals[0], 0);
}

// Ends once the sprite is gone (reported, naming the waiting command) or no
// longer dissolves by itself; a dissolve advances only when its sprite is drawn.
void waitfordissolve_test(int32_t cmdid) {
  Slice* sl = waited_slice(cmdid, script_play.script_calls[script_play.nowscript].waitarg);
  // The null test must come first: it ends the wait for a lost sprite and keeps null out of
  // SPRITESLICEISDISSOLVING.
  if (!sl || !SPRITESLICEISDISSOLVING(sl, true)) SCRIPT_STOP_WAITING(0);
}

}  // namespace

void install_sprite_slice_commands() {
  for (const SpritePair& p : kSpritePairs) {
    // All load ids share one body and all replace ids another; the command id passed to them picks
    // the sprite type.
    INSTALL_SCRIPT_COMMAND(p.load_id, nullptr, &load_sprite);
    INSTALL_SCRIPT_COMMAND(p.replace_id, nullptr, &replace_sprite);
  }
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  // Ids that share a function, 324 with 444, 388 with 389 and 390 with 391, are told apart inside
  // it by cmdid, so changing one here means changing the comparison there.
  static constexpr Row kRows[] = {
      {323, &freesprite},          {324, &placesprite},        {326, &setspritepalette},
      {328, &setspriteframe},      {345, &clonesprite},        {346, &getspriteframe},
      {347, &spriteframecount},    {359, &sliceissprite},      {388, &flipsprite},
      {389, &flipsprite},          {390, &spriteisflipped},    {391, &spriteisflipped},
      {412, &getspritetype},       {413, &getspritesetnumber}, {414, &getspritepalette},
      {444, &placesprite},         {495, &getspritetrans},     {496, &setspritetrans},
      {558, &setspritesetnumber},  {559, &getspritedefaultpalette}, {572, &dissolvesprite},
      {573, &canceldissolve},      {574, &spriteisdissolving}, {575, &waitfordissolve},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
  // Must use the id of waitfordissolve in the table above, as the two halves of the wait belong to
  // one command.
  INSTALL_WAIT_CONDITION(575, &waitfordissolve_test);
}
