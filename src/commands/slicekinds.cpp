// Slices of the drawing and arranging kinds from scripts: type tests,
// rectangles (box styles, colours, borders, raw borders, transparency and
// fuzziness), text slices (text, colours, wrap, outline), grids, ellipses,
// lines, select, scroll and panel slices.
#include "commands/commands.h"
#include "commands/slicecommon.h"

#include "gamedata/gen.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/slicehandles.h"
#include "script/validators.h"
#include "slices/plotslices.h"
#include "slices/slicearrange.h"
#include "slices/sliceellipse.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "state/plotstr.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Indexes the handle table without a check, so callers must first pass the handle through one of
// the VALID_PLOT tests.
Slice* slice_of(int32_t handle) { return slices_run.plotslices[handle]; }

// A new slice of type on the script layer; its handle is the result.
Slice* new_script_slice(int32_t type) {
  // Stays null when no slice could be made. The script's result is then 0, and the creating
  // commands stop before they touch the slice.
  Slice* sl = nullptr;
  script_game.script_return_value = create_script_layer_slice(type, &sl);
  return sl;
}

// Width and height from arguments 0 and 1, as given.
void size_from_args(Slice* sl) {
  sl->Width = script_game.retvals[0];
  sl->Height = script_game.retvals[1];
}

// ---- Type tests ----

int32_t tested_type(int32_t cmdid) {
  // These ids repeat the type test rows of the command table. A new type test needs a case here as
  // well as a row, or it would test for panels.
  switch (cmdid) {
    case 369: return slContainer;
    case 371: return slRectangle;
    case 427: return slText;
    case 454: return slGrid;
    case 511: return slEllipse;
    case 589: return slScroll;
    case 586: return slSelect;
    default: return slPanel;  // 607
  }
}

// A bad handle leaves the result as it was; a valid one of another type answers false.
void sliceistype(int32_t cmdid) {
  if (VALID_PLOTSLICE(script_game.retvals[0], 5))
    script_game.script_return_value = script_truth(slice_of(script_game.retvals[0])->SliceType == tested_type(cmdid));
}

// ---- Rectangles ----

constexpr int32_t kNoStyle = -1, kLastStyle = kBoxStyles - 1;
// CHANGERECTANGLESLICE's "leave it" values.
constexpr int32_t kKeepStyle = -2, kKeepColor = -999, kKeepBorder = -3, kKeepTrans = -1, kKeepFuzz = 0;
constexpr int32_t kRawBorderInForce = -99;
// setrecttrans accepts the range from kSolid to kBlend, so these values must stay consecutive,
// with those two at the ends.
enum : int32_t { kSolid = 0, kFuzzy = 1, kHollow = 2, kBlend = 3 };

// For slices already known to be rectangles, since the data pointer is dereferenced without a
// test.
RectangleSliceData& rect_of(Slice* sl) { return *GETRECTANGLESLICEDATA(sl); }

void createrect(int32_t) {
  Slice* sl = new_script_slice(slRectangle);
  if (!sl) return;
  size_from_args(sl);
  // The handle is already the result by now, so a refused style still leaves the script with a
  // rectangle of the requested size.
  if (BOUND_ARG(script_game.retvals[2], kNoStyle, kLastStyle, "style", nullptr, 4))
    CHANGERECTANGLESLICE(sl, script_game.retvals[2]);
}

void getrectstyle(int32_t) {
  if (Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0])) script_game.script_return_value = rect_of(sl).style;
}

void setrectstyle(int32_t) {
  Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0]);
  if (sl && BOUND_ARG(script_game.retvals[1], kNoStyle, kLastStyle, "style", nullptr, 4))
    CHANGERECTANGLESLICE(sl, script_game.retvals[1]);
}

// A style set but not yet copied into the colours is copied on the next
// draw; the getters read what that draw would use.
const RectangleSliceData& styled_rect(Slice* sl) {
  RectangleSliceData& d = rect_of(sl);
  // Without this, a script that sets a style and reads a colour before the next draw would get the
  // colours from before the change. It means that a getter can write to the slice's data; style -1
  // has nothing to load and is skipped.
  if (d.style >= 0 && !d.style_loaded) UPDATERECTANGLESLICESTYLE(d);
  return d;
}

void getrectfgcol(int32_t) {
  if (Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0])) script_game.script_return_value = styled_rect(sl).fgcol;
}

void getrectbgcol(int32_t) {
  if (Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0])) script_game.script_return_value = styled_rect(sl).bgcol;
}

void setrectfgcol(int32_t) {
  Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0]);
  // CHANGERECTANGLESLICE takes the background before the foreground, so the first kKeepColor holds
  // the background's place.
  if (sl && VALID_COLOR(script_game.retvals[1]))
    CHANGERECTANGLESLICE(sl, kKeepStyle, kKeepColor, script_game.retvals[1]);
}

void setrectbgcol(int32_t) {
  Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0]);
  if (sl && VALID_COLOR(script_game.retvals[1])) CHANGERECTANGLESLICE(sl, kKeepStyle, script_game.retvals[1]);
}

void getrectborder(int32_t) {
  Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0]);
  if (!sl) return;
  const RectangleSliceData& d = styled_rect(sl);
  // A raw border takes precedence over the border field, so the field's value is not reported
  // while one is in force.
  script_game.script_return_value = d.use_raw_box_border ? kRawBorderInForce : d.border;
}

void setrectborder(int32_t) {
  Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0]);
  // Both -2 and -1 are valid borders here, which is why kKeepBorder has to be -3: a script's -2
  // must reach the slice as a real setting.
  if (sl && BOUND_ARG(script_game.retvals[1], -2, kLastStyle, "border", nullptr, 4))
    CHANGERECTANGLESLICE(sl, kKeepStyle, kKeepColor, kKeepColor, script_game.retvals[1]);
}

void getrecttrans(int32_t) {
  if (Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0])) script_game.script_return_value = rect_of(sl).translucent;
}

void setrecttrans(int32_t) {
  Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0]);
  // The accepted range starts at 0, so a script can't pass kKeepTrans by accident.
  if (sl && BOUND_ARG(script_game.retvals[1], kSolid, kBlend, "trans:... transparency setting", nullptr, 4))
    CHANGERECTANGLESLICE(sl, kKeepStyle, kKeepColor, kKeepColor, kKeepBorder, script_game.retvals[1]);
}

// getrectfuzziness and getrectopacity.
void getrectpercent(int32_t) {
  Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0]);
  if (!sl) return;
  const RectangleSliceData& d = rect_of(sl);
  // The mode is looked at before fuzzfactor because setrectpercent stores 50 there for solid and
  // hollow alike. A rectangle set to 0 percent is hollow with factor 50, and must read back as 0.
  switch (d.translucent) {
    case kSolid: script_game.script_return_value = 100; break;
    case kHollow: script_game.script_return_value = 0; break;
    default: script_game.script_return_value = d.fuzzfactor;
  }
}

// setrectfuzziness (528) and setrectopacity (702): 0 is hollow, 100 solid,
// anything between fuzzy or blended at that percentage.
void setrectpercent(int32_t cmdid) {
  Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0]);
  if (!sl) return;
  // Values out of range are limited without an error: 150 becomes 100 and so solid, and -5 becomes
  // 0 and so hollow.
  const int32_t percent = std::clamp(script_game.retvals[1], 0, 100);
  RectangleSliceData& d = rect_of(sl);
  if (percent == 0 || percent == 100) {
    d.translucent = percent == 0 ? kHollow : kSolid;
    // At the two ends the mode alone carries the setting, and the factor goes back to 50 whatever
    // it was before.
    d.fuzzfactor = 50;
  } else {
    // The same percentage gives a different mode for each command: 30 through 528 is fuzzy at 30,
    // and through 702 it is blended at 30.
    d.translucent = cmdid == 528 ? kFuzzy : kBlend;
    d.fuzzfactor = percent;
  }
}

void setrectrawborder(int32_t) {
  Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0]);
  // The upper limit comes from the loaded game's data, so the accepted raw borders differ from
  // game to game.
  if (sl && BOUND_ARG(script_game.retvals[1], -2, gamedata_game.gen[genHighestBoxBorder], "raw border", nullptr, 4))
    CHANGERECTANGLESLICE(sl, kKeepStyle, kKeepColor, kKeepColor, kKeepBorder, kKeepTrans, kKeepFuzz,
                         script_game.retvals[1]);
}

void getrectrawborder(int32_t) {
  Slice* sl = VALID_PLOTRECT_PTR(script_game.retvals[0]);
  if (!sl) return;
  const RectangleSliceData& d = styled_rect(sl);
  // Answers with a raw border number whichever way the border was set. A box style's border is
  // stored one higher than its raw number, so a stored 5 answers 4 and a stored 0 answers -1.
  // Negative border values pass through unchanged.
  if (d.use_raw_box_border) script_game.script_return_value = d.raw_box_border;
  else if (d.border >= 0 && d.border < kBoxStyles)
    script_game.script_return_value = gamedata_run.boxlook[d.border].border - 1;
  else script_game.script_return_value = d.border;
}

// ---- Text ----

// CHANGETEXTSLICE's "leave it" values.
const std::string kKeepText = "\x01\xff";
// stored_truth yields just -1 or 0, so -2 is free to mean that a flag is kept.
constexpr int32_t kKeepFlag = -2;

// The handle must already have passed VALID_PLOTTEXTSLICE.
TextSliceData& text_of(int32_t handle) { return *GETTEXTSLICEDATA(slice_of(handle)); }

// Reads no arguments: the text, colours, wrap and outline are left to later commands.
void createtext(int32_t) { new_script_slice(slText); }

void setslicetext(int32_t) {
  // The slice is checked first, and a bad one stops the command before the string id is looked at.
  if (!VALID_PLOTTEXTSLICE(script_game.retvals[0]) || !VALID_PLOTSTR(script_game.retvals[1], 4)) return;
  CHANGETEXTSLICE(slice_of(script_game.retvals[0]),
                  state_play.plotstr[static_cast<size_t>(script_game.retvals[1])].str);
}

void getslicetext(int32_t) {
  // The arguments run the other way round from setslicetext: the string id comes first, then the
  // slice. The string's previous text is replaced.
  if (!VALID_PLOTSTR(script_game.retvals[0], 5) || !VALID_PLOTTEXTSLICE(script_game.retvals[1])) return;
  state_play.plotstr[static_cast<size_t>(script_game.retvals[0])].str = text_of(script_game.retvals[1]).s;
}

void gettextcolor(int32_t) {
  if (VALID_PLOTTEXTSLICE(script_game.retvals[0]))
    script_game.script_return_value = text_of(script_game.retvals[0]).col;
}

void settextcolor(int32_t) {
  // kKeepText fills the text's place so that the colour can change without touching the words.
  if (VALID_PLOTTEXTSLICE(script_game.retvals[0]) && VALID_COLOR(script_game.retvals[1]))
    CHANGETEXTSLICE(slice_of(script_game.retvals[0]), kKeepText, script_game.retvals[1]);
}

void gettextbg(int32_t) {
  if (VALID_PLOTTEXTSLICE(script_game.retvals[0]))
    script_game.script_return_value = text_of(script_game.retvals[0]).bgcol;
}

void settextbg(int32_t) {
  // CHANGETEXTSLICE takes text, colour, outline, wrap and background in that order, so everything
  // before the background needs its own keep value.
  if (VALID_PLOTTEXTSLICE(script_game.retvals[0]) && VALID_COLOR(script_game.retvals[1]))
    CHANGETEXTSLICE(slice_of(script_game.retvals[0]), kKeepText, kKeepColor, kKeepFlag, kKeepFlag,
                    script_game.retvals[1]);
}

void getwrap(int32_t) {
  if (VALID_PLOTTEXTSLICE(script_game.retvals[0]))
    script_game.script_return_value = script_truth(text_of(script_game.retvals[0]).wrap);
}

void setwrap(int32_t) {
  // The argument goes through stored_truth because a raw -2 from a script would be taken as
  // kKeepFlag and change nothing.
  if (VALID_PLOTTEXTSLICE(script_game.retvals[0]))
    CHANGETEXTSLICE(slice_of(script_game.retvals[0]), kKeepText, kKeepColor, kKeepFlag,
                    stored_truth(script_game.retvals[1]));
}

void getoutline(int32_t) {
  if (VALID_PLOTTEXTSLICE(script_game.retvals[0]))
    script_game.script_return_value = script_truth(text_of(script_game.retvals[0]).outline);
}

void setoutline(int32_t) {
  // Outline comes before wrap in the call, so the wrap needs no placeholder here.
  if (VALID_PLOTTEXTSLICE(script_game.retvals[0]))
    CHANGETEXTSLICE(slice_of(script_game.retvals[0]), kKeepText, kKeepColor, stored_truth(script_game.retvals[1]));
}

// ---- Grids ----

GridSliceData& grid_of(int32_t handle) { return *GETGRIDSLICEDATA(slice_of(handle)); }

void creategrid(int32_t) {
  Slice* sl = new_script_slice(slGrid);
  if (!sl) return;
  size_from_args(sl);
  // Argument 2 is the number of rows and argument 3 the number of columns, the same order that
  // CHANGEGRIDSLICE takes.
  CHANGEGRIDSLICE(sl, script_game.retvals[2], script_game.retvals[3]);
}

// Counts of 0 or less keep the field.
void setgridcolumns(int32_t) {
  // The 0 stands in the rows' place and leaves them alone.
  if (VALID_PLOTGRIDSLICE(script_game.retvals[0]))
    CHANGEGRIDSLICE(slice_of(script_game.retvals[0]), 0, script_game.retvals[1]);
}

void getgridcolumns(int32_t) {
  if (VALID_PLOTGRIDSLICE(script_game.retvals[0]))
    script_game.script_return_value = grid_of(script_game.retvals[0]).cols;
}

void setgridrows(int32_t) {
  // Rows come first in the call, and the 0 after them keeps the columns.
  if (VALID_PLOTGRIDSLICE(script_game.retvals[0]))
    CHANGEGRIDSLICE(slice_of(script_game.retvals[0]), script_game.retvals[1], 0);
}

void getgridrows(int32_t) {
  if (VALID_PLOTGRIDSLICE(script_game.retvals[0]))
    script_game.script_return_value = grid_of(script_game.retvals[0]).rows;
}

void setgridshowlines(int32_t) {
  // Both counts are passed as 0 to keep the grid's shape while its lines are switched on or off.
  if (VALID_PLOTGRIDSLICE(script_game.retvals[0]))
    CHANGEGRIDSLICE(slice_of(script_game.retvals[0]), 0, 0, stored_truth(script_game.retvals[1]));
}

void getgridshowlines(int32_t) {
  if (VALID_PLOTGRIDSLICE(script_game.retvals[0]))
    script_game.script_return_value = script_truth(grid_of(script_game.retvals[0]).show != 0);
}

// ---- Ellipses and lines ----

EllipseSliceData& ellipse_of(int32_t handle) { return *static_cast<EllipseSliceData*>(slice_of(handle)->SliceData); }

void createellipse(int32_t) {
  Slice* sl = new_script_slice(slEllipse);
  if (!sl) return;
  size_from_args(sl);
  const int32_t border = script_game.retvals[2], fill = script_game.retvals[3];
  // For either colour, -1 means that the new slice keeps the one it was made with. The two are
  // checked separately, so a refused border colour doesn't stop the fill from being set, and the
  // ellipse remains in both cases.
  if (border != -1 && BOUND_ARG(border, 0, 255, "bordercol", nullptr, 4)) CHANGEELLIPSESLICE(sl, border);
  if (fill != -1 && BOUND_ARG(fill, 0, 255, "fillcol", nullptr, 4)) CHANGEELLIPSESLICE(sl, kKeepColor, fill);
}

void setellipsecol(int32_t cmdid) {
  if (!VALID_PLOTELLIPSE(script_game.retvals[0]) || !VALID_COLOR(script_game.retvals[1])) return;
  // Command 512 sets the border colour and 513 the fill. The fill is second in CHANGEELLIPSESLICE,
  // so the border's place gets kKeepColor.
  if (cmdid == 512) CHANGEELLIPSESLICE(slice_of(script_game.retvals[0]), script_game.retvals[1]);
  else CHANGEELLIPSESLICE(slice_of(script_game.retvals[0]), kKeepColor, script_game.retvals[1]);
}

void getellipsebordercol(int32_t) {
  if (VALID_PLOTELLIPSE(script_game.retvals[0]))
    script_game.script_return_value = ellipse_of(script_game.retvals[0]).bordercol;
}

void getellipsefillcol(int32_t) {
  if (VALID_PLOTELLIPSE(script_game.retvals[0]))
    script_game.script_return_value = ellipse_of(script_game.retvals[0]).fillcol;
}

void createline(int32_t) {
  // Checked before anything is made, so a bad colour leaves no line behind. createrect and
  // createellipse instead make the slice first and check their style or colours afterwards.
  if (!VALID_COLOR(script_game.retvals[2])) return;
  Slice* sl = new_script_slice(slLine);
  if (!sl) return;
  size_from_args(sl);
  GETLINESLICEDATA(sl)->SETCOLOR(script_game.retvals[2]);
}

void getlinecolor(int32_t) {
  if (VALID_PLOTLINESLICE(script_game.retvals[0]))
    script_game.script_return_value = GETLINESLICEDATA(slice_of(script_game.retvals[0]))->col;
}

void setlinecolor(int32_t) {
  if (VALID_PLOTLINESLICE(script_game.retvals[0]) && VALID_COLOR(script_game.retvals[1]))
    GETLINESLICEDATA(slice_of(script_game.retvals[0]))->SETCOLOR(script_game.retvals[1]);
}

// ---- Select, scroll and panel slices ----

void createsized(int32_t cmdid) {
  // Command 585 makes a select slice and 588 a scroll slice; the remaining id in the table, 606,
  // falls through to a panel. Another id sharing this body would need a test of its own.
  const int32_t type = cmdid == 585 ? slSelect : cmdid == 588 ? slScroll : slPanel;
  if (Slice* sl = new_script_slice(type)) size_from_args(sl);
}

void setselectsliceindex(int32_t) {
  // The index is stored as given, with no comparison against the number of children, and
  // getselectsliceindex reads the same field back.
  if (VALID_PLOTSELECTSLICE(script_game.retvals[0]))
    GETSELECTSLICEDATA(slice_of(script_game.retvals[0]))->index = script_game.retvals[1];
}

void getselectsliceindex(int32_t) {
  if (VALID_PLOTSELECTSLICE(script_game.retvals[0]))
    script_game.script_return_value = GETSELECTSLICEDATA(slice_of(script_game.retvals[0]))->index;
}

void setscrollbarstyle(int32_t) {
  // The box style is checked only after the handle has passed, so a bad handle is the one problem
  // looked at.
  if (VALID_PLOTSCROLLSLICE(script_game.retvals[0]) && VALID_BOX_STYLE(script_game.retvals[1]))
    CHANGESCROLLSLICE(slice_of(script_game.retvals[0]), script_game.retvals[1]);
}

void getscrollbarstyle(int32_t) {
  if (VALID_PLOTSCROLLSLICE(script_game.retvals[0]))
    script_game.script_return_value = GETSCROLLSLICEDATA(slice_of(script_game.retvals[0]))->style;
}

// A negative depth keeps the field.
void setscrollcheckdepth(int32_t) {
  // The -1 fills the scrollbar style's place, so just the check depth can change.
  if (VALID_PLOTSCROLLSLICE(script_game.retvals[0]))
    CHANGESCROLLSLICE(slice_of(script_game.retvals[0]), -1, script_game.retvals[1]);
}

void getscrollcheckdepth(int32_t) {
  if (VALID_PLOTSCROLLSLICE(script_game.retvals[0]))
    script_game.script_return_value = GETSCROLLSLICEDATA(slice_of(script_game.retvals[0]))->check_depth;
}

void scrolltoslice(int32_t) {
  // These checks accept slices of any type. Whether the first scrolls and holds the second is left
  // to SCROLLTOCHILD.
  if (!VALID_PLOTSLICE(script_game.retvals[0], 5) || !VALID_PLOTSLICE(script_game.retvals[1], 5)) return;
  SCROLLTOCHILD(slice_of(script_game.retvals[0]), slice_of(script_game.retvals[1]), GET_OPTIONAL_ARG(2, 0) != 0);
}

// For handles that VALID_PLOTPANELSLICE has already accepted.
PanelSliceData& panel_of(int32_t handle) { return *GETPANELSLICEDATA(slice_of(handle)); }

void getpanelisvertical(int32_t) {
  if (VALID_PLOTPANELSLICE(script_game.retvals[0]))
    script_game.script_return_value = script_truth(panel_of(script_game.retvals[0]).vertical != 0);
}

void setpanelisvertical(int32_t) {
  // The orientation is stored as -1 for vertical and 0 for horizontal. The other panel setters
  // pass -2 in this place, a value stored_truth can't produce, to leave it alone.
  if (VALID_PLOTPANELSLICE(script_game.retvals[0]))
    CHANGEPANELSLICE(slice_of(script_game.retvals[0]), stored_truth(script_game.retvals[1]));
}

void getpanelprimaryindex(int32_t) {
  if (VALID_PLOTPANELSLICE(script_game.retvals[0]))
    script_game.script_return_value = panel_of(script_game.retvals[0]).primary;
}

void setpanelprimaryindex(int32_t) {
  // The index picks which of two children, 0 or 1, is the primary one. The lower limit also keeps
  // a script from passing -1, the value other setters use to keep this field.
  if (VALID_PLOTPANELSLICE(script_game.retvals[0]) &&
      BOUND_ARG(script_game.retvals[1], 0, 1, "panel child index", nullptr, 4))
    CHANGEPANELSLICE(slice_of(script_game.retvals[0]), -2, script_game.retvals[1]);
}

void getpanelpercent(int32_t) {
  // The panel holds a fraction, so the product has to be rounded, not cut off: 29 is stored as
  // 0.29, and 0.29 times 100 comes out just below 29, which a plain cast would turn into 28.
  if (VALID_PLOTPANELSLICE(script_game.retvals[0]))
    script_game.script_return_value =
        static_cast<int32_t>(std::lrint(panel_of(script_game.retvals[0]).percent * 100.0));
}

void setpanelpercent(int32_t) {
  // Dividing by 100.0 turns 35 into 0.35; an integer 100 would give 0 for everything below 100.
  // The call takes orientation, primary index, pixels and then the fraction, so the first three
  // places hold keep values.
  if (VALID_PLOTPANELSLICE(script_game.retvals[0]) && BOUND_ARG(script_game.retvals[1], 0, 100, "percent", nullptr, 4))
    CHANGEPANELSLICE(slice_of(script_game.retvals[0]), -2, -1, -1, script_game.retvals[1] / 100.0);
}

void getpanelpixels(int32_t) {
  if (VALID_PLOTPANELSLICE(script_game.retvals[0]))
    script_game.script_return_value = panel_of(script_game.retvals[0]).pixels;
}

// Negative pixels and padding keep the field.
void setpanelpixels(int32_t) {
  // Pixels come before the percentage in the call, so just the orientation and the primary index
  // need placeholders.
  if (VALID_PLOTPANELSLICE(script_game.retvals[0]))
    CHANGEPANELSLICE(slice_of(script_game.retvals[0]), -2, -1, script_game.retvals[1]);
}

void getpanelpadding(int32_t) {
  if (VALID_PLOTPANELSLICE(script_game.retvals[0]))
    script_game.script_return_value = panel_of(script_game.retvals[0]).padding;
}

void setpanelpadding(int32_t) {
  // Padding is last in the call, so all four settings before it are passed as keep values, with
  // -1.0 for the fraction.
  if (VALID_PLOTPANELSLICE(script_game.retvals[0]))
    CHANGEPANELSLICE(slice_of(script_game.retvals[0]), -2, -1, -1, -1.0, script_game.retvals[1]);
}

}  // namespace

void install_slice_kind_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  // Several ids share one body. tested_type, setrectpercent, setellipsecol and createsized tell
  // them apart by number, so an id changed here must be changed there too. getrectpercent ignores
  // its id and answers 527 and 701 alike.
  static constexpr Row kRows[] = {
      // type tests
      {369, &sliceistype}, {371, &sliceistype}, {427, &sliceistype}, {454, &sliceistype},
      {511, &sliceistype}, {586, &sliceistype}, {589, &sliceistype}, {607, &sliceistype},
      // rectangles
      {370, &createrect}, {374, &getrectstyle}, {375, &setrectstyle}, {376, &getrectfgcol},
      {377, &setrectfgcol}, {378, &getrectbgcol}, {379, &setrectbgcol}, {380, &getrectborder},
      {381, &setrectborder}, {382, &getrecttrans}, {383, &setrecttrans}, {527, &getrectpercent},
      {528, &setrectpercent}, {701, &getrectpercent}, {702, &setrectpercent}, {650, &setrectrawborder},
      {651, &getrectrawborder},
      // text
      {421, &createtext}, {422, &setslicetext}, {530, &getslicetext}, {423, &gettextcolor},
      {424, &settextcolor}, {428, &gettextbg}, {429, &settextbg}, {425, &getwrap}, {426, &setwrap},
      {430, &getoutline}, {431, &setoutline},
      // grids, ellipses and lines
      {453, &creategrid}, {455, &setgridcolumns}, {456, &getgridcolumns}, {457, &setgridrows},
      {458, &getgridrows}, {459, &setgridshowlines}, {460, &getgridshowlines}, {510, &createellipse},
      {512, &setellipsecol}, {513, &setellipsecol}, {514, &getellipsebordercol}, {515, &getellipsefillcol},
      {662, &createline}, {663, &getlinecolor}, {664, &setlinecolor},
      // select, scroll and panel slices
      {585, &createsized}, {583, &setselectsliceindex}, {584, &getselectsliceindex}, {588, &createsized},
      {590, &setscrollbarstyle}, {591, &getscrollbarstyle}, {592, &setscrollcheckdepth},
      {593, &getscrollcheckdepth}, {594, &scrolltoslice}, {606, &createsized}, {608, &getpanelisvertical},
      {609, &setpanelisvertical}, {610, &getpanelprimaryindex}, {611, &setpanelprimaryindex},
      {612, &getpanelpercent}, {613, &setpanelpercent}, {614, &getpanelpixels}, {615, &setpanelpixels},
      {616, &getpanelpadding}, {617, &setpanelpadding},
  };
  // Each body is called with its command id, which is what lets the shared ones choose their case.
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
