// The slice commands' fixture: the game's slice tree (root, map layers,
// script layer) on a 320x200 screen, commands run as the interpreter runs
// them, and helpers that make slices on the script layer and name them.
#pragma once

#include "commands/commandtest.h"
#include "map/mapslicetest.h"
#include "slices/plotslices.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "state/gameslices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace slicecmdtest {

using commandtest::Report;
using commandtest::reports;
using commandtest::run_command;

// Command ids.
constexpr int32_t kSpritelayer = 360, kFreeslice = 361, kFirstchild = 362, kNextsibling = 363,
                  kCreatecontainer = 364, kSetparent = 365, kCheckparentage = 366, kSlicetofront = 402,
                  kSlicetoback = 403, kLastchild = 404, kYsortchildren = 405, kSetsortorder = 406,
                  kSortchildren = 407, kPrevioussibling = 408, kGetsortorder = 409, kGetsliceextra = 410,
                  kSetsliceextra = 411, kParentslice = 435, kChildcount = 436, kLookupslice = 437,
                  kMoveslicebelow = 446, kMovesliceabove = 447, kSlicechild = 448, kLoadslicecollection = 461,
                  kGetslicelookup = 464, kSetslicelookup = 465, kFocuscameraonslice = 569,
                  kSlicesiblingindex = 587, kCloneslice = 652, kSliceismaplayer = 655, kSlicenpcreference = 656,
                  kSlicecaterpillarrank = 657, kSlicetype = 658, kSliceisline = 661, kSliceheroslot = 694,
                  kGetautosort = 721, kSetautosort = 722;
constexpr int32_t kSetspritevisible = 325, kSlicex = 348, kSlicey = 349, kSetslicex = 350, kSetslicey = 351,
                  kSlicewidth = 352, kSliceheight = 353, kSethorizalign = 354, kSetvertalign = 355,
                  kSethorizanchor = 356, kSetvertanchor = 357, kSlicescreenx = 367, kSlicescreeny = 368,
                  kSetslicewidth = 372, kSetsliceheight = 373, kSettoppadding = 392, kGettoppadding = 393,
                  kSetleftpadding = 394, kGetleftpadding = 395, kSetbottompadding = 396, kGetbottompadding = 397,
                  kSetrightpadding = 398, kGetrightpadding = 399, kFillparent = 400, kIsfillingparent = 401,
                  kSetslicevisible = 417, kGetslicevisible = 418, kSliceedgex = 419, kSliceedgey = 420,
                  kSetsliceclipping = 451, kGetsliceclipping = 452, kSetsliceedgex = 462, kSetsliceedgey = 463,
                  kGetvertalign = 579, kGethorizalign = 580, kGetvertanchor = 581, kGethorizanchor = 582;
constexpr int32_t kSlicecollidepoint = 384, kSlicecollide = 385, kSlicecontains = 386, kClampslice = 387,
                  kSliceatpixel = 433, kFindcollidingslice = 434, kSetslicevelocityx = 500,
                  kSetslicevelocityy = 501, kGetslicevelocityx = 502, kGetslicevelocityy = 503,
                  kSetslicevelocity = 504, kStopslice = 505, kMoveslicetoposition = 506, kMoveslicebyoffset = 507,
                  kWaitforslice = 508, kSliceismoving = 509, kGetopacity = 695, kSetopacity = 696,
                  kGetblending = 697, kSetblending = 698, kGetblendmode = 699, kSetblendmode = 700;

// "<the command's name>: " + text, as the dispatcher names the running command
// (ids from 438 have only the names the game's commands.bin gives them).
inline std::string named(int32_t id, const std::string& text) { return COMMANDNAME(id) + ": " + text; }

// The slice a handle names (null for a free entry).
inline Slice* slice_of(int32_t handle) { return plotslices_entry(handle); }
// The handle of a slice, made on the spot when it has none.
inline int32_t handle_of(Slice* sl) { return FIND_PLOTSLICE_HANDLE(sl); }

// Lookup codes of the children, first to last.
inline std::vector<int32_t> child_lookups(Slice* parent) {
  std::vector<int32_t> out;
  for (Slice* ch = parent->FirstChild; ch; ch = ch->NextSibling) out.push_back(ch->Lookup);
  return out;
}

class SliceCommandTest : public commandtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    set_up_map_mode_slices();
    state_game.SliceTable.Root->Width = 320;
    state_game.SliceTable.Root->Height = 200;
  }
  void TearDown() override {
    CLEANUP_GAME_SLICES();
    CommandTest::TearDown();
  }

  // A container made by createcontainer, with a lookup code to name it by.
  int32_t container(int32_t lookup = 0, int32_t w = 10, int32_t h = 10) {
    const int32_t handle = run_command(kCreatecontainer, {w, h});
    slice_of(handle)->Lookup = lookup;
    return handle;
  }
  // A container made as the last child of the slice of parent.
  int32_t child_of(int32_t parent, int32_t lookup, int32_t w = 10, int32_t h = 10) {
    const int32_t handle = container(lookup, w, h);
    SETSLICEPARENT(slice_of(handle), slice_of(parent));
    return handle;
  }
  // A slice of another type on the script layer, with its new handle.
  static int32_t typed(int32_t type) { return CREATE_PLOTSLICE_HANDLE(NEWSLICEOFTYPE(type, state_game.SliceTable.ScriptLayer)); }
};

}  // namespace slicecmdtest
