/*
 * Builds a game whose start script fills the screen with many kinds of slices. One group is made
 * here directly with the slice functions and saved as a collection lump, which the script loads by
 * id; everything else the script creates by command. It keeps the handles in its locals, starts a
 * move and a dissolve early, and waits for them only after the rest has been set up.
 */
#include "support/slicehudgame.h"

#include "gamedata/gen.h"
#include "slices/slicearrange.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "support/demogame.h"
#include "support/gamedatalumps.h"
#include "support/mapbuilder.h"
#include "support/scriptasm.h"

#include <string>
#include <vector>

namespace {

using namespace scriptasm;

// Command ids.
constexpr int32_t kWait = 1, kSetstringfromtable = 251, kLoadwalkaboutsprite = 329, kPlacesprite = 324,
                  kSetspriteframe = 328, kFreeslice = 361, kSetparent = 365, kCreaterect = 370,
                  kSetslicewidth = 372, kCreatetext = 421, kSetslicetext = 422, kSettextcolor = 424,
                  kSetwrap = 426, kCreategrid = 453, kSetgridshowlines = 459, kLoadslicecollection = 461,
                  kMoveslicetoposition = 506, kWaitforslice = 508, kCreateellipse = 510, kDissolvesprite = 572,
                  kFreesprite = 323, kWaitfordissolve = 575, kSetselectsliceindex = 583, kCreateselect = 585,
                  kCreatescroll = 588, kSetscrollbarstyle = 590, kScrolltoslice = 594, kCreatepanel = 606,
                  kSetpanelpercent = 613, kCreateline = 662, kSetrectbgcol = 379, kFillparent = 400;

// Master-palette indices of the demo palette.
constexpr int32_t kWhite = 1, kYellow = 7, kRed = 9, kGreen = 10, kCyan = 11, kOrange = 12;

// Used for the lump's name and for the load command, so both change together.
constexpr int32_t kCollectionId = 1;

// The collection: a rectangle of box style 1 holding a layout row of three
// squares and a label.
std::string hud_collection_lump() {
  // The same name is built again in slice_hud_game when the lump is added, and the two must stay
  // equal.
  const std::string name = "slicetree_0_" + std::to_string(kCollectionId) + ".reld";
  return lump_written_in_scratch(name, [&](const std::string& folder) {
    // The slice system has to be ready before the first slice is made.
    init_slices();
    // The root has no parent, so this function owns it. Every other slice is created under it,
    // directly or further down.
    Slice* root = NEWSLICEOFTYPE(slContainer, nullptr);
    root->X = 4;
    root->Y = 4;
    root->Width = 90;
    root->Height = 24;
    Slice* box = NEWSLICEOFTYPE(slRectangle, root);
    // Fill makes the box take the root's 90 x 24 size, so it needs no width or height of its own.
    box->Fill = -1;
    CHANGERECTANGLESLICE(box, 1);
    Slice* row = NEWSLICEOFTYPE(slLayout, box);
    row->Fill = -1;
    row->PaddingLeft = row->PaddingTop = 4;
    // Gap between neighbours in the row: with the left padding of 4 and squares 12 wide, the
    // squares start at 4, 19 and 34.
    GETLAYOUTSLICEDATA(row)->padding0 = 3;
    for (int32_t colour : {kRed, kGreen, kCyan}) {
      Slice* square = NEWSLICEOFTYPE(slRectangle, row);
      square->Width = square->Height = 12;
      // Unlike the box above, which uses style 1, each square gets colours of its own.
      CHANGERECTANGLESLICE(square, -2, colour, kWhite);
    }
    Slice* label = NEWSLICEOFTYPE(slText, row);
    CHANGETEXTSLICE(label, "HUD", kYellow);
    // Saving comes before deleting, as the file is written from the live tree.
    SLICESAVETOFILE(root, folder + "/" + name);
    // Deleting the root takes its children with it, so the box, row, squares and label need no
    // call of their own.
    DELETESLICE(root);
  });
}

// Locals of the script.
enum : int32_t {
  // The values count up from 0, so vVars, kept last, is the number of locals: 14. A new local goes
  // before it, or it would fall outside the space the script asks for.
  vCollection, vMover, vDissolver, vText, vScroll, vContent, vEllipse, vGrid, vLoop, vSprite, vSelect, vPanel,
  vPart, vLine, vVars
};

// Nothing waits until the kWaitfordissolve near the end, so the whole display is set up while the
// move and the dissolve are already under way. Freeing the dissolving sprite before that wait
// would cut its effect short. vSprite and vPart are reused: a handle is needed only until its
// slice has been given a parent and its settings, after which the parent holds it.
Node hud_script() {
  // Some sizes depend on each other. The grid of 96 x 48 has 2 rows and 4 columns, so each cell is
  // 24 x 24 and the loop from 0 to 7 fills all eight, alternating walkabouts 0 and 1. The scroll
  // shows 60 x 40 of a 120 x 90 rectangle, and the ellipse at (90, 70) lies outside that view
  // until it is scrolled to. Select index 1 counts from 0, so it shows the second rectangle
  // parented, the one of style 4.
  return do_(
      // The collection and the two sprites that change.
      setvar(local(vCollection), cmd(kLoadslicecollection, kCollectionId)),
      setvar(local(vMover), cmd(kLoadwalkaboutsprite, 0, -1)),
      cmd(kPlacesprite, local(vMover), kHudMoverStartX, kHudMoverY),
      cmd(kMoveslicetoposition, local(vMover), kHudMoverTargetX, kHudMoverY, kHudMoveTicks),
      setvar(local(vDissolver), cmd(kLoadwalkaboutsprite, 1, -1)), cmd(kPlacesprite, local(vDissolver), 290, 8),
      cmd(kDissolvesprite, local(vDissolver), 3, kHudDissolveTicks, 0, 0, 1),
      // A wrapping text slice.
      setvar(local(vText), cmd(kCreatetext)), cmd(kSetstringfromtable, 0, text(kHudText)),
      cmd(kSetslicetext, local(vText), 0), cmd(kSetwrap, local(vText), 1),
      cmd(kSetslicewidth, local(vText), 100), cmd(kSettextcolor, local(vText), kYellow),
      cmd(kPlacesprite, local(vText), 210, 40),
      // A scroll slice over a larger rectangle, scrolled to an ellipse.
      setvar(local(vScroll), cmd(kCreatescroll, 60, 40)), cmd(kPlacesprite, local(vScroll), 10, 60),
      cmd(kSetscrollbarstyle, local(vScroll), 2),
      setvar(local(vContent), cmd(kCreaterect, 120, 90, 3)), cmd(kSetparent, local(vContent), local(vScroll)),
      setvar(local(vEllipse), cmd(kCreateellipse, 20, 14, kWhite, kOrange)),
      cmd(kSetparent, local(vEllipse), local(vContent)), cmd(kPlacesprite, local(vEllipse), 90, 70),
      cmd(kScrolltoslice, local(vScroll), local(vEllipse)),
      // A grid of walkabouts in their eight frames.
      setvar(local(vGrid), cmd(kCreategrid, 96, 48, 2, 4)), cmd(kPlacesprite, local(vGrid), 100, 4),
      cmd(kSetgridshowlines, local(vGrid), 1),
      for_(local(vLoop), 0, 7, 1,
           do_(setvar(local(vSprite), cmd(kLoadwalkaboutsprite, mod(local(vLoop), 2), -1)),
               cmd(kSetspriteframe, local(vSprite), local(vLoop)), cmd(kSetparent, local(vSprite), local(vGrid)))),
      // A line, a select slice showing its second child, a panel of two parts.
      setvar(local(vLine), cmd(kCreateline, 150, 0, kWhite)), cmd(kPlacesprite, local(vLine), 10, 180),
      setvar(local(vSelect), cmd(kCreateselect, 20, 20)), cmd(kPlacesprite, local(vSelect), 90, 60),
      setvar(local(vPart), cmd(kCreaterect, 20, 20, -1)), cmd(kSetparent, local(vPart), local(vSelect)),
      setvar(local(vPart), cmd(kCreaterect, 20, 20, 4)), cmd(kSetparent, local(vPart), local(vSelect)),
      cmd(kSetselectsliceindex, local(vSelect), 1),
      setvar(local(vPanel), cmd(kCreatepanel, 100, 16)), cmd(kPlacesprite, local(vPanel), 210, 120),
      cmd(kSetpanelpercent, local(vPanel), 30),
      setvar(local(vPart), cmd(kCreaterect, 10, 10, 5)), cmd(kSetparent, local(vPart), local(vPanel)),
      cmd(kFillparent, local(vPart), 1),
      setvar(local(vPart), cmd(kCreaterect, 10, 10, -1)), cmd(kSetrectbgcol, local(vPart), kCyan),
      cmd(kSetparent, local(vPart), local(vPanel)), cmd(kFillparent, local(vPart), 1),
      // The dissolve ends, then its sprite goes; the move ends; a pause; the
      // grid and the scroll go.
      cmd(kWaitfordissolve, local(vDissolver)), cmd(kFreesprite, local(vDissolver)),
      cmd(kWaitforslice, local(vMover)), cmd(kWait, kHudPauseTicks), cmd(kFreeslice, local(vGrid)),
      cmd(kFreeslice, local(vScroll)));
}

}  // namespace

// The general data turns off the start text box, so no box covers the slices.
GameBuilder slice_hud_game() {
  MapBuilder field(std::vector<std::string>(10, std::string(16, '.')));
  field.name("Field");
  DemoVariant variant{{field},
                      {"Wren"},
                      {{genStartX, 2}, {genStartY, 2}, {genStartMap, 0}, {genStartTextbox, 0}, {genNewGameScript, 1},
                       {genDebugMode, 0}}};
  GameBuilder game = demo_game(variant);
  game.add_lump("slicetree_0_" + std::to_string(kCollectionId) + ".reld", hud_collection_lump());
  Script hud;
  hud.id = 1;
  hud.name = "hud";
  // Without this count the script would have no room for its handles.
  hud.vars = vVars;
  hud.root = hud_script();
  ScriptArchive archive;
  archive.scripts = {hud};
  add_scripts(game, kDemoArchinym, archive);
  return game;
}
