/*
 * Drives the script commands for sprite slices through run_command and compares three things after
 * a call: the number it returns, the reports it raised and the state of the slice behind the
 * handle. run_command starts a call with an empty report list, so an expected list covers the last
 * command alone. Many tests walk a table of cases over one sprite that keeps its state from row to
 * row, so the order of the rows is part of the test. WaitForDissolveTest runs a real script
 * instead, because a wait spans several steps, and draws the sprite before each step to move the
 * dissolve on.
 */
#include "commands/slicetypestest.h"

#include "script/fibrerig.h"
#include "script/slicehandles.h"
#include "slices/slicecount.h"
#include "script/triggers.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace slicetypestest;
using namespace scriptasm;

// These numbers pick the command in run_command and, through name(), the command name in an
// expected message, so a wrong number here fails as a different command.
constexpr int32_t kLoadherosprite = 322, kFreesprite = 323, kPlacesprite = 324, kSetspritepalette = 326,
                  kReplaceherosprite = 327, kSetspriteframe = 328, kLoadwalkaboutsprite = 329,
                  kReplacewalkaboutsprite = 330, kClonesprite = 345, kGetspriteframe = 346,
                  kSpriteframecount = 347, kSliceissprite = 359, kCreaterect = 370, kHorizflipsprite = 388,
                  kVertflipsprite = 389, kSpriteishorizflipped = 390, kSpriteisvertflipped = 391,
                  kGetspritetype = 412, kGetspritesetnumber = 413, kGetspritepalette = 414, kCreatetext = 421,
                  kSetspriteposition = 444, kLoadbackdropsprite = 493, kReplacebackdropsprite = 494,
                  kGetspritetrans = 495, kSetspritetrans = 496, kSetspritesetnumber = 558,
                  kGetspritedefaultpalette = 559, kDissolvesprite = 572, kCanceldissolve = 573,
                  kSpriteisdissolving = 574, kWaitfordissolve = 575;

// Gives the prefix of those messages that carry the name from the command table. Messages with a
// spelled-out prefix, such as "free sprite: ", are written by hand in the tests because they don't
// use that form.
std::string name(int32_t id) { return COMMANDNAME(id); }

// Reads the handle table directly and dereferences the result without a check, so the handle must
// belong to a live sprite slice. Tests therefore assert on a doubtful handle first. It is called
// anew for each expectation and so shows the state after the latest command.
SpriteSliceData& sprite(int32_t handle) { return *GETSPRITESLICEDATA(slices_run.plotslices[handle]); }

using SpriteSliceCommandsTest = SliceTypeTest;

// The arguments are a set number and, for the paletted types, a palette. The expected pal is the
// stored value, where -1 stands for the default palette and isn't replaced by that palette's
// number.
TEST_F(SpriteSliceCommandsTest, LoadCommandsPutASpriteOfTheirTypeLastOnTheScriptLayer) {
  const struct {
    int32_t cmd;
    std::vector<int32_t> args;
    int32_t type, record, pal, w, h;
    bool paletted;
  } cases[] = {
      {kLoadherosprite, {0, -1}, 0, 0, -1, 3, 2, true},
      {kLoadherosprite, {1, 3}, 0, 1, 3, 10, 10, true},
      {kLoadherosprite, {1, -7}, 0, 1, -1, 10, 10, true},  // below -1: the new slice's -1
      {kLoadwalkaboutsprite, {1, 2}, 4, 1, 2, 3, 2, true},
      {kLoadbackdropsprite, {0, 3}, 9, 0, -1, 5, 4, false},  // no palette argument
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(name(c.cmd) + " " + std::to_string(c.args[0]) + "," + std::to_string(c.args[1]));
    const int32_t handle = run_command(c.cmd, c.args);
    // 0 is the answer of a failed load. Stopping here keeps the lookups below from using it as a
    // handle.
    ASSERT_GT(handle, 0);
    EXPECT_EQ(reports, std::vector<Report>{});
    Slice* made = sl(handle);
    EXPECT_EQ(made->Parent, state_game.SliceTable.ScriptLayer);
    // Sprites of earlier cases stay on the layer, so from the second case on this also shows that
    // a new one goes behind its elder siblings.
    EXPECT_EQ(state_game.SliceTable.ScriptLayer->LastChild, made);
    EXPECT_EQ(made->Lookup, 0);
    EXPECT_EQ(sprite(handle).spritetype, c.type);
    EXPECT_EQ(sprite(handle).record, c.record);
    EXPECT_EQ(sprite(handle).pal, c.pal);
    EXPECT_EQ(sprite(handle).paletted != 0, c.paletted);
    EXPECT_EQ(made->Width, c.w);
    EXPECT_EQ(made->Height, c.h);
  }
}

// Fills the count of live slices exactly to kMaxLiveSlices, so that a single further slice is one
// too many. The load must then answer 0, report at level 6 and leave the count as it was.
TEST_F(SpriteSliceCommandsTest, NoSpriteSlicePastTheBoundOnLiveSlices) {
  Slice* filler = NEWSLICE(state_game.SliceTable.ScriptLayer);
  while (LIVE_SLICE_COUNT() < kMaxLiveSlices) NEWSLICE(filler);
  EXPECT_EQ(run_command(kLoadherosprite, {0, -1}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{6, name(kLoadherosprite) + ": scripts may keep at most 200000 slices; "
                                                                      "200000 exist and 1 more were asked for"}}));
  EXPECT_EQ(LIVE_SLICE_COUNT(), kMaxLiveSlices);
  // The slices under filler go with it, so the whole filling is removed by one call.
  DELETESLICE(filler);
}

// Covers both ends of the range: one past the last hero set, a negative number, and numbers too
// high for the backdrops and walkabouts of the test data.
TEST_F(SpriteSliceCommandsTest, ASetNumberOutOfRangeMakesNothing) {
  const struct {
    int32_t cmd, set;
  } cases[] = {{kLoadherosprite, kLastHeroSet + 1}, {kLoadherosprite, -1}, {kLoadbackdropsprite, 1},
               {kLoadwalkaboutsprite, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(name(c.cmd) + " " + std::to_string(c.set));
    EXPECT_EQ(run_command(c.cmd, {c.set, -1}), 0);
    EXPECT_EQ(reports, (std::vector<Report>{{5, name(c.cmd) + ": invalid spriteset number " + std::to_string(c.set)}}));
    // The layer starts empty and no case may add to it, so a slice left behind by a refused load
    // shows up in the case that made it.
    EXPECT_EQ(script_layer_children(), 0);
  }
}

// One sprite goes through a chain of replacements, and each block relies on what the previous one
// left. It starts as hero set 0 with palette 2, then gets frame 7, a horizontal flip and no
// transparency, all different from a new sprite's values, so a reset during replacing can't pass
// unnoticed.
TEST_F(SpriteSliceCommandsTest, ReplacingKeepsFrameFlipsAndTransparencyAndLowersAFrameTheNewSetLacks) {
  const int32_t handle = run_command(kLoadherosprite, {0, 2});
  run_command(kSetspriteframe, {handle, 7});
  run_command(kHorizflipsprite, {handle, 1});
  run_command(kSetspritetrans, {handle, 0});
  run_command(kReplacewalkaboutsprite, {handle, 0, -2});  // 8 frames: frame 7 stays
  EXPECT_EQ(reports, std::vector<Report>{});
  EXPECT_EQ(sprite(handle).spritetype, 4);
  EXPECT_EQ(sprite(handle).pal, 2);  // below -1 keeps the palette
  EXPECT_EQ(run_command(kGetspriteframe, {handle}), 7);
  EXPECT_EQ(run_command(kSpriteishorizflipped, {handle}), 1);
  EXPECT_EQ(run_command(kGetspritetrans, {handle}), 0);
  run_command(kReplacewalkaboutsprite, {handle, 1, 1});  // 3 frames: the last one
  // Frames count from 0, so the last of 3 frames is 2, and the old frame 7 is lowered to it
  // instead of going back to 0.
  EXPECT_EQ(run_command(kGetspriteframe, {handle}), 2);
  EXPECT_EQ(run_command(kSpriteframecount, {handle}), 3);
  EXPECT_EQ(sprite(handle).pal, 1);
  // A bad set number changes nothing.
  EXPECT_EQ(run_command(kReplaceherosprite, {handle, 5, 0}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, name(kReplaceherosprite) + ": invalid spriteset number 5"}}));
  // Still walkabout set 1 from the last good replacement: the set number is checked before type or
  // record are changed.
  EXPECT_EQ(sprite(handle).spritetype, 4);
  EXPECT_EQ(sprite(handle).record, 1);
  // The backdrop pair never touches the palette; a backdrop can't take one.
  run_command(kReplacebackdropsprite, {handle, 0});
  EXPECT_EQ(reports, std::vector<Report>{});
  EXPECT_EQ(run_command(kGetspritetype, {handle}), 9);
  run_command(kSetspritepalette, {handle, 3});
  EXPECT_EQ(reports, (std::vector<Report>{{5, name(kSetspritepalette) +
                                                   ": Attempt to set a palette (3) on an unpaletted Backdrop sprite slice"}}));
  // An unpaletted sprite answers 0 with a level 2 warning. It doesn't answer -1, which for a
  // paletted sprite means that the default palette is in use.
  EXPECT_EQ(run_command(kGetspritepalette, {handle}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{2, "get sprite palette: this sprite is unpaletted"}}));
  EXPECT_EQ(run_command(kGetspritedefaultpalette, {handle}), -1);
  // Replace on another slice type is refused by the sprite check.
  const int32_t rect = run_command(kCreaterect, {5, 5, -1});
  run_command(kReplaceherosprite, {rect, 0, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{5, name(kReplaceherosprite) + ": slice handle " + h(rect) + " is not a sprite"}}));
}

// The cases run in order on shared slices: the sprite is freed in the third, and the two after it
// need that to have happened. A handle freed earlier gets a different warning from one that was
// never given out.
TEST_F(SpriteSliceCommandsTest, FreespriteDeletesOnlySpriteSlices) {
  // A bystander on the same layer. The last expectation checks that freeing the sprite leaves it
  // in place.
  const int32_t holder = container();
  const int32_t sprite_handle = run_command(kLoadherosprite, {0, -1});
  const int32_t text = run_command(kCreatetext, {});
  ASSERT_GT(text, 0);
  // A child of the sprite goes with it.
  Slice* child = NEWSLICEOFTYPE(slContainer, sl(sprite_handle));
  // The child was made directly and not by a command, so it needs a handle of its own before a
  // script could name it.
  const int32_t child_handle = CREATE_PLOTSLICE_HANDLE(child);
  const struct {
    const char* what;
    int32_t handle;
    std::vector<Report> reports;
  } cases[] = {
      {"handle 0 is silent", 0, {}},
      {"a text slice survives", text, {{5, "free sprite: slice " + h(text) + " is a Text"}}},
      {"the sprite goes", sprite_handle, {}},
      {"freed before: a warning", sprite_handle,
       {{2, name(kFreesprite) + ": slice handle " + h(sprite_handle) + " has already been deleted"}}},
      {"its child went too", child_handle,
       {{2, name(kFreesprite) + ": slice handle " + h(child_handle) + " has already been deleted"}}},
      {"never given", 999, {{2, name(kFreesprite) + ": invalid slice handle 999"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The answer is 0 whether the sprite was freed or refused, so only the reports and the handle
    // table tell the cases apart.
    EXPECT_EQ(run_command(kFreesprite, {c.handle}), 0);
    EXPECT_EQ(reports, c.reports);
  }
  EXPECT_NE(plotslices_entry(text), nullptr);
  EXPECT_EQ(plotslices_entry(sprite_handle), nullptr);
  EXPECT_NE(plotslices_entry(holder), nullptr);
}

// Two kinds of refusal are told apart here: commands that check the handle for a sprite first,
// with "is not a sprite", and setters that accept a slice of another type and let the access to
// its sprite data complain.
TEST_F(SpriteSliceCommandsTest, SettersThatTakeAnySliceLeaveTheTypeCheckToTheSpriteSlice) {
  const int32_t handle = run_command(kLoadherosprite, {0, -1});
  const int32_t rect = run_command(kCreaterect, {5, 5, -1});
  // placesprite moves any slice; setspriteposition only sprites.
  run_command(kPlacesprite, {rect, 7, -3});
  EXPECT_EQ(sl(rect)->X, 7);
  EXPECT_EQ(sl(rect)->Y, -3);
  run_command(kSetspriteposition, {rect, 1, 1});
  EXPECT_EQ(reports, (std::vector<Report>{{5, name(kSetspriteposition) + ": slice handle " + h(rect) + " is not a sprite"}}));
  // The refused call asked for 1, so the 7 from placesprite shows that nothing was moved.
  EXPECT_EQ(sl(rect)->X, 7);
  run_command(kSetspriteposition, {handle, 4, 5});
  EXPECT_EQ(sl(handle)->X, 4);
  EXPECT_EQ(sl(handle)->Y, 5);

  for (int32_t cmd : {kSetspritepalette, kSetspriteframe, kSetspritesetnumber}) {
    SCOPED_TRACE(name(cmd));
    run_command(cmd, {rect, 1});
    // An assertion, because reports[0] is read next and an empty list has no such element.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, 5);
    EXPECT_TRUE(reports[0].message.starts_with(name(cmd) + ": Attempt to treat slice Rectangle slice"))
        << reports[0].message;
    // Only the start and the end of the message are fixed; the text between them may vary.
    EXPECT_TRUE(reports[0].message.ends_with(" as a Sprite")) << reports[0].message;
    // Values that mean "nothing" don't reach the type check.
    run_command(cmd, {rect, -2});
    EXPECT_EQ(reports, std::vector<Report>{});
  }
  // Each row gives the whole expected state after its command, and the state carries over. Frame 5
  // survives the -1 that follows it. For the palette -1 is a real value: it turns 2 back into the
  // default, while -2 changes nothing. Choosing set 1 brings frame 5 down to 0, and a set number
  // of -1 then leaves record 1 alone.
  const struct {
    int32_t cmd, value, frame, pal, record;
  } sets[] = {
      {kSetspriteframe, 5, 5, -1, 0},    {kSetspriteframe, -1, 5, -1, 0}, {kSetspritepalette, 2, 5, 2, 0},
      {kSetspritepalette, -1, 5, -1, 0}, {kSetspritepalette, -2, 5, -1, 0}, {kSetspritesetnumber, 1, 0, -1, 1},
      {kSetspritesetnumber, -1, 0, -1, 1},
  };
  for (const auto& s : sets) {
    SCOPED_TRACE(name(s.cmd) + " " + std::to_string(s.value));
    run_command(s.cmd, {handle, s.value});
    EXPECT_EQ(reports, std::vector<Report>{});
    EXPECT_EQ(sprite(handle).frame, s.frame);
    EXPECT_EQ(sprite(handle).pal, s.pal);
    EXPECT_EQ(run_command(kGetspritesetnumber, {handle}), s.record);
    EXPECT_EQ(sprite(handle).spritetype, 0);
  }
}

// The boundary lies between -1 and -2: -1 counts as true, anything lower keeps the present
// setting. That is why -2 appears twice for the horizontal flip, once over 0 and once over 1, and
// must answer a different number each time. Values such as 5 and 9 read back as 1.
TEST_F(SpriteSliceCommandsTest, TruthSettersKeepBelowMinusOneAndAnswerOneOrZero) {
  const int32_t handle = run_command(kLoadherosprite, {0, -1});
  const struct {
    int32_t set, get, value, expected;
  } cases[] = {
      {kHorizflipsprite, kSpriteishorizflipped, -2, 0}, {kHorizflipsprite, kSpriteishorizflipped, 5, 1},
      {kHorizflipsprite, kSpriteishorizflipped, -2, 1}, {kHorizflipsprite, kSpriteishorizflipped, -1, 1},
      {kHorizflipsprite, kSpriteishorizflipped, 0, 0},  {kVertflipsprite, kSpriteisvertflipped, -1, 1},
      {kVertflipsprite, kSpriteisvertflipped, -5, 1},   {kSetspritetrans, kGetspritetrans, 0, 0},
      {kSetspritetrans, kGetspritetrans, -3, 0},        {kSetspritetrans, kGetspritetrans, 9, 1},
  };
  EXPECT_EQ(run_command(kGetspritetrans, {handle}), 1);  // a new sprite is transparent
  for (const auto& c : cases) {
    SCOPED_TRACE(name(c.set) + " " + std::to_string(c.value));
    run_command(c.set, {handle, c.value});
    EXPECT_EQ(run_command(c.get, {handle}), c.expected);
  }
}

// Several answers share a number. -1 is the type of a container and also of a sprite made from a
// frame, the palette of a sprite using its default, and the default palette where there is none.
// An invalid handle answers 0, the same as a hero's type, so only the report tells them apart.
TEST_F(SpriteSliceCommandsTest, TypeAndPaletteQuestions) {
  const int32_t hero = run_command(kLoadherosprite, {0, -1});
  const int32_t walkabout = run_command(kLoadwalkaboutsprite, {1, 3});
  const int32_t box = container();
  // A sprite showing a frame made in code, in palette 1: type -1, paletted.
  Slice* framed = NEWSLICEOFTYPE(slSprite, state_game.SliceTable.ScriptLayer);
  SETSPRITETOFRAME(framed, FRAME_NEW(2, 2), nullptr, 1);
  const int32_t frame_sprite = CREATE_PLOTSLICE_HANDLE(framed);
  const struct {
    const char* what;
    int32_t cmd, handle, result;
    std::vector<Report> reports;
  } cases[] = {
      {"a hero", kGetspritetype, hero, 0, {}},
      {"a walkabout", kGetspritetype, walkabout, 4, {}},
      {"a container", kGetspritetype, box, -1, {}},
      {"an invalid handle", kGetspritetype, 77, 0, {{5, name(kGetspritetype) + ": invalid slice handle 77"}}},
      {"a container is no sprite", kSliceissprite, box, 0, {}},
      {"a sprite", kSliceissprite, hero, 1, {}},
      {"default palette", kGetspritepalette, hero, -1, {}},
      {"palette 3", kGetspritepalette, walkabout, 3, {}},
      {"hero 0's default", kGetspritedefaultpalette, hero, 2, {}},
      {"walkabout 1's default", kGetspritedefaultpalette, walkabout, 1, {}},
      {"frames", kSpriteframecount, hero, 8, {}},
      {"a frame sprite's type", kGetspritetype, frame_sprite, -1, {}},
      {"its palette", kGetspritepalette, frame_sprite, 1, {}},
      {"no default palette for type -1", kGetspritedefaultpalette, frame_sprite, -1, {}},
      {"not a sprite", kGetspritesetnumber, box, 0,
       {{5, name(kGetspritesetnumber) + ": slice handle " + h(box) + " is not a sprite"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(c.cmd, {c.handle}), c.result);
    EXPECT_EQ(reports, c.reports);
  }
}

// Pixels are read back from the page. 99 is the cleared background showing through a transparent
// pixel, and a dot is that same pixel once colour 0 is drawn too. Flips and transparency carry
// over: "both" sets only the horizontal flip because the vertical one is still on, and the last
// row ends in a dot because transparency was turned off one case before.
TEST_F(SpriteSliceCommandsTest, FlipsTransparencyAndPalettesDrawAsTheyShould) {
  const int32_t handle = run_command(kLoadherosprite, {0, 1});  // palette 1: colour i -> i + 10
  const struct {
    const char* what;
    std::vector<std::vector<int32_t>> commands;
    std::string row0, row1;
  } cases[] = {
      {"plain", {}, "11 12 13", "14 15 99"},
      {"mirrored", {{kHorizflipsprite, handle, 1}}, "13 12 11", "99 15 14"},
      {"upside down", {{kHorizflipsprite, handle, 0}, {kVertflipsprite, handle, 1}}, "14 15 99", "11 12 13"},
      {"both", {{kHorizflipsprite, handle, 1}}, "99 15 14", "13 12 11"},
      {"opaque colour 0", {{kSetspritetrans, handle, 0}}, ". 15 14", "13 12 11"},
      {"frame 2, palette 3, unflipped", {{kHorizflipsprite, handle, 0}, {kVertflipsprite, handle, 0},
                                         {kSetspriteframe, handle, 2}, {kSetspritepalette, handle, 3}},
       "33 34 35", "36 37 ."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An entry is command, handle, value, and all three must be there because they are read by
    // index.
    for (const auto& command : c.commands) run_command(command[0], {command[1], command[2]});
    EXPECT_EQ(reports, std::vector<Report>{});
    // Needed before each drawing, since a transparent pixel would otherwise keep what the previous
    // case put there.
    FRAME_CLEAR(VPAGE_FRAME(page), 99);
    DRAWSLICEAT(sl(handle), 0, 0, 320, 200, page, true);
    EXPECT_EQ(row(0, 3), c.row0);
    EXPECT_EQ(row(1, 3), c.row1);
  }
}

// A dissolve that advances takes time - tick + 1 draws: time 5 from tick 0 takes 6, time 2 from
// tick -1 takes 4. The start is held between -1 and time + 1, and a start past the end still needs
// one draw to finish. With time -1 the upper limit is -1 + 1 = 0, so a start of 3 becomes 0, and
// the default time 2 then gives 3 draws. At INT32_MAX, time + 1 doesn't fit an int32_t, yet starts
// 5 and INT32_MAX must be kept.
TEST_F(SpriteSliceCommandsTest, DissolveArgumentsAreClampedAndTheSizeGivesTheDefaultTime) {
  const int32_t small = run_command(kLoadherosprite, {0, -1});  // 3 x 2: default time 0
  const int32_t big = run_command(kLoadherosprite, {1, -1});    // 10 x 10: default time 2
  const struct {
    const char* what;
    int32_t handle;
    std::vector<int32_t> args;  // type, time, start tick, backwards, auto
    int32_t type, time, tick;
    int32_t draws_while_dissolving;  // -1: still dissolving after 10 draws
  } cases[] = {
      {"type 40 is 17", big, {40, -1, 0, 0, 1}, 17, -1, 0, 3},
      {"type -3 is 0", big, {-3, 5, 0, 0, 1}, 0, 5, 0, 6},
      {"start 9 of 5 is 6", big, {1, 5, 9, 0, 1}, 1, 5, 6, 1},
      {"start -4 is -1", big, {1, 2, -4, 0, 1}, 1, 2, -1, 4},
      {"default time from 0 to 0", big, {1, -1, 3, 0, 1}, 1, -1, 0, 3},
      {"no auto-advance", big, {1, 3, 1, 0, 0}, 1, 3, 1, -1},
      {"a size giving time 0 never advances", small, {1, -1, 0, 0, 1}, 1, -1, 0, -1},
      {"the largest time keeps the start", big, {1, INT32_MAX, 5, 0, 1}, 1, INT32_MAX, 5, -1},
      {"the largest tick of the largest time ends", big, {1, INT32_MAX, INT32_MAX, 0, 1}, 1, INT32_MAX, INT32_MAX, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run_command(kDissolvesprite, {c.handle, c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]});
    EXPECT_EQ(reports, std::vector<Report>{});
    // The three fields are read before anything is drawn, because a draw advances d_tick. d_time
    // stays -1 for the default; the size is taken into account later.
    EXPECT_EQ(sprite(c.handle).d_type, c.type);
    EXPECT_EQ(sprite(c.handle).d_time, c.time);
    EXPECT_EQ(sprite(c.handle).d_tick, c.tick);
    int32_t draws = 0;
    // The question comes before the draw, so draws counts those made while still dissolving. The
    // cap of 10 ends the cases that never finish; a finite case added to the table must stay below
    // it, or it would be counted as endless.
    while (run_command(kSpriteisdissolving, {c.handle}) == 1 && draws < 10) {
      draw(c.handle);
      draws++;
    }
    EXPECT_EQ(draws == 10 ? -1 : draws, c.draws_while_dissolving);
    // Leaves the sprite without a dissolve for the next case. For the rows that ended by
    // themselves it also shows that cancelling again does no harm.
    run_command(kCanceldissolve, {c.handle});
    EXPECT_EQ(run_command(kSpriteisdissolving, {c.handle}), 0);
  }
}

// Takes only column 0 of the page, top to bottom, as one string per draw. At 4 rows over 4 ticks a
// quarter is exactly one row, so each step differs from the last by one character.
TEST_F(SpriteSliceCommandsTest, ADissolveDrawsItsStepsThenThePlainSprite) {
  // Backdrop 0: 5 x 4 of master index 6, unpaletted; "Sink into Ground" over
  // 4 ticks pushes it down a quarter of its height a tick.
  const int32_t handle = run_command(kLoadbackdropsprite, {0});
  run_command(kDissolvesprite, {handle, 3, 4, 0, 0, 1});
  std::vector<std::string> columns;  // column 0 read downwards, a tick a string
  // Six draws: ticks 0 to 4 give the five steps, the last of them empty, and the sixth shows the
  // whole sprite because the dissolve is over.
  for (int32_t tick = 0; tick < 6; tick++) {
    draw(handle);
    std::string col;
    for (int32_t y = 0; y < 4; y++) col += READPIXEL(VPAGE_FRAME(page), 0, y) == 6 ? '6' : '.';
    columns.push_back(col);
  }
  EXPECT_EQ(columns, (std::vector<std::string>{"6666", ".666", "..66", "...6", "....", "6666"}));
  EXPECT_EQ(run_command(kSpriteisdissolving, {handle}), 0);
  // Backwards shows the same steps in reverse.
  run_command(kDissolvesprite, {handle, 3, 4, 0, 1, 1});
  columns.clear();
  // Five draws are enough here, as the reversed dissolve itself ends on the whole sprite. Its tick
  // 0 shows what tick 4 shows forwards.
  for (int32_t tick = 0; tick < 5; tick++) {
    draw(handle);
    std::string col;
    for (int32_t y = 0; y < 4; y++) col += READPIXEL(VPAGE_FRAME(page), 0, y) == 6 ? '6' : '.';
    columns.push_back(col);
  }
  EXPECT_EQ(columns, (std::vector<std::string>{"....", "...6", "..66", ".666", "6666"}));
  // Backwards from before the start of the longest dissolve: past its end, nothing shows.
  run_command(kDissolvesprite, {handle, 3, INT32_MAX, -1, 1, 0});
  draw(handle);
  std::string col;
  for (int32_t y = 0; y < 4; y++) col += READPIXEL(VPAGE_FRAME(page), 0, y) == 6 ? '6' : '.';
  EXPECT_EQ(col, "....");
}

// Type, set, palette, frame, flip and dissolve must come across; position, lookup code and parent
// must not. The source gets a distinct value for each of these, so a copied or forgotten one can't
// look right by chance.
TEST_F(SpriteSliceCommandsTest, ClonespriteCopiesTheSpriteSettingsOntoTheScriptLayer) {
  const int32_t holder = container();
  const int32_t source = run_command(kLoadwalkaboutsprite, {1, 2});
  // Moves the source off the script layer, so the copy's place there can't come from its source.
  SETSLICEPARENT(sl(source), sl(holder));
  sl(source)->X = 5;
  sl(source)->Y = 6;
  sl(source)->Lookup = 44;
  run_command(kSetspriteframe, {source, 1});
  run_command(kHorizflipsprite, {source, 1});
  run_command(kDissolvesprite, {source, 4, 8, 2, 0, 1});
  const int32_t copy = run_command(kClonesprite, {source});
  ASSERT_GT(copy, 0);
  ASSERT_NE(copy, source);
  EXPECT_EQ(sl(copy)->Parent, state_game.SliceTable.ScriptLayer);
  EXPECT_EQ(state_game.SliceTable.ScriptLayer->LastChild, sl(copy));
  EXPECT_EQ(sl(copy)->X, 0);
  EXPECT_EQ(sl(copy)->Y, 0);
  EXPECT_EQ(sl(copy)->Lookup, 0);
  EXPECT_EQ(run_command(kGetspritetype, {copy}), 4);
  EXPECT_EQ(run_command(kGetspritesetnumber, {copy}), 1);
  EXPECT_EQ(run_command(kGetspritepalette, {copy}), 2);
  EXPECT_EQ(run_command(kGetspriteframe, {copy}), 1);
  EXPECT_EQ(run_command(kSpriteishorizflipped, {copy}), 1);
  EXPECT_EQ(run_command(kSpriteisdissolving, {copy}), 1);
  // The dissolve began at tick 2 and nothing has been drawn since, so 2 means the progress was
  // copied and not restarted at 0.
  EXPECT_EQ(sprite(copy).d_tick, 2);
  EXPECT_EQ(run_command(kClonesprite, {holder}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, name(kClonesprite) + ": slice handle " + h(holder) + " is not a sprite"}}));
}

// waitfordissolve in a running script; each step draws the sprite first, as
// the game's frame would.
class WaitForDissolveTest : public SliceTypeTest {
 protected:
  void SetUp() override {
    SliceTypeTest::SetUp();
    fibrerig::install_rig();
    INSTALL_SCRIPT_COMMANDS();
    // Errors raised while a script runs land in the same list that run_command fills. The seam
    // passes message and then level, while a Report holds the level first.
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
    reports.clear();
  }
  // Queues a script that consists of one waitfordissolve and runs one step. After it nowscript is
  // at least 0 if the command began a wait and negative if the script has already ended. Each
  // script gets a fresh id, so one test can start several.
  void start_wait(int32_t handle) {
    Script s;
    s.id = next_id_++;
    s.root = do_(cmd(kWaitfordissolve, handle));
    fibrerig::add_script(s);
    TRIGGER_SCRIPT(s.id, 0, false, "test", "", script_play.script_queue, 0);
    fibrerig::run_step();
  }
  // Steps (drawing first while the sprite lives) until the script ends; the
  // steps taken, or limit.
  int32_t steps_to_end(int32_t handle, int32_t limit = 12) {
    int32_t n = 0;
    while (script_play.nowscript >= 0 && n < limit) {
      // A freed sprite has no table entry and can't be drawn. The step still runs, as the script
      // has to notice the loss itself.
      if (plotslices_entry(handle)) draw(handle);
      fibrerig::run_step();
      n++;
    }
    return n;
  }
  int32_t next_id_ = 100;
};

// The same sprite serves all rows, so "no dissolve" must come first. The wait is tested from the
// step after the one that started it, which is why even a sprite with nothing to wait for takes 1
// step.
TEST_F(WaitForDissolveTest, WaitsWhileAnAutomaticDissolveRuns) {
  const int32_t handle = run_command(kLoadherosprite, {1, -1});
  const struct {
    const char* what;
    std::vector<int32_t> dissolve;  // type, time, start, backwards, auto; empty: none
    int32_t steps;
  } cases[] = {
      {"no dissolve", {}, 1},
      {"not automatic", {2, 5, 0, 0, 0}, 1},
      {"four ticks", {2, 3, 0, 0, 1}, 4},  // drawn at ticks 0..3, over at the fourth test
      {"started near its end", {2, 3, 3, 0, 1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.dissolve.empty())
      run_command(kDissolvesprite, {handle, c.dissolve[0], c.dissolve[1], c.dissolve[2], c.dissolve[3], c.dissolve[4]});
    start_wait(handle);
    ASSERT_GE(script_play.nowscript, 0);
    EXPECT_EQ(steps_to_end(handle), c.steps);
    EXPECT_EQ(reports, std::vector<Report>{});
  }
}

// Hiding the sprite leaves the wait running without end; freeing it ends the wait with a warning.
TEST_F(WaitForDissolveTest, AHiddenOrFreedSpriteStopsTheDissolveOrTheWait) {
  const int32_t handle = run_command(kLoadherosprite, {1, -1});
  run_command(kDissolvesprite, {handle, 2, 3, 0, 0, 1});
  sl(handle)->Visible = 0;  // not drawn: the dissolve doesn't advance
  start_wait(handle);
  // Reaching the limit of 8 means the script was still waiting when the loop gave up. Visible, the
  // same dissolve would be over after 4 draws.
  EXPECT_EQ(steps_to_end(handle, 8), 8);
  EXPECT_EQ(run_command(kSpriteisdissolving, {handle}), 1);
  Slice* gone = sl(handle);
  DELETESLICE(gone);
  // run_step doesn't empty the list as run_command does, so this is done by hand to see only what
  // the next step reports.
  reports.clear();
  fibrerig::run_step();
  EXPECT_LT(script_play.nowscript, 0);
  EXPECT_EQ(reports, (std::vector<Report>{{2, name(kWaitfordissolve) + ": slice handle " + h(handle) +
                                                  " has already been deleted"}}));
  // A handle that isn't a sprite starts no wait.
  const int32_t text = run_command(kCreatetext, {});
  start_wait(text);
  // The refused command lets the script run to its end inside start_wait, in contrast to the valid
  // sprites above, which need at least one more step.
  EXPECT_LT(script_play.nowscript, 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, name(kWaitfordissolve) + ": slice handle " + h(text) + " is not a sprite"}}));
}

}  // namespace
