// The rows of each slice type's own section of the detail editor, the
// blending rows, and the caption helpers.
#include "sliceedit/detaileditor.h"

#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "slices/slicearrange.h"
#include "slices/sliceellipse.h"
#include "slices/slicemap.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "sprites/spritetypes.h"
#include "ui/dialogs.h"
#include "ui/grabbers.h"
#include "util/strings.h"

#include <charconv>
#include <string>

namespace {

// Indexed directly by the sprite's smooth value, so the order is fixed and the length must match
// the 0..2 bounds of the smoothing rule in sprite_rows.
const char* const smoothing_captions[3] = {"None", "Smooth", "Smoother (scale_surface)"};

std::string yes_no(int32_t value) { return YESORNO(value, "YES", "NO"); }
std::string num(int32_t n) { return std::to_string(n); }

// Taking the table as a reference to an array lets the compiler supply its length, so the lookup
// knows where the table ends. A table that has already decayed to a pointer won't compile here.
template <size_t N>
std::string caption_of(const char* const (&table)[N], int32_t value, const char* what) {
  return SAFE_CAPTIONZ(table, value, what);
}

// The range test has to come before the lookup, because the stored type is used directly as an
// index into sprite_sizes. An out-of-range type still gets a readable row, with its number in the
// text.
std::string sprite_type_caption(int32_t type) {
  if (type < kMinSpriteType || type > kMaxSpriteType) return "Invalid sprite type " + num(type);
  return sprite_sizes[type].caption;
}

// The shortest decimal text of x ("4.8", "5").
std::string shortest(double x) {
  char buf[64];
  // Without a format or precision, to_chars writes the fewest digits that read back as the same
  // double. It adds no terminating zero, so the string is built from the pointer range. The
  // longest such text is far below 64 characters, so the call can't run out of room.
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

// Like the other row functions, this pairs rows with rules by position: each caption pushed to
// menu is followed by exactly one rule, inside the same branch. Adding one without the other would
// shift all later rows onto the wrong values. The rules point straight into the slice's data
// record, so they are usable only while that record lives.
void rectangle_rows(std::vector<std::string>& menu, Slice* sl, std::vector<DetailRule>& rules) {
  RectangleSliceData& d = *GETRECTANGLESLICEDATA(sl);
  menu.push_back(" Style: " + (d.style == -1 ? std::string("None (custom)") : num(d.style)));
  SLICEED_RULE(rules, "rect_style", RULE_INT, &d.style, -1, kLastBoxStyle, GROUP_RECT_STYLE);
  menu.push_back("  Background color: " + SLICE_COLOR_CAPTION(d.bgcol, "0"));
  // The lower bound is negative, so the row reaches the UI colours as well as the palette indices
  // up to 255; SLICE_COLOR_CAPTION shows how the two ranges are told apart. Group values are bits,
  // and here 8 and 32 combine to 40.
  SLICEED_RULE(rules, "rect_bg", RULE_INT, &d.bgcol, LOWCOLORCODE(), 255, GROUP_COLOR | GROUP_RECT_STYLE_OFF);
  menu.push_back("  Foreground (line) color: " + SLICE_COLOR_CAPTION(d.fgcol, "0"));
  SLICEED_RULE(rules, "rect_fg", RULE_INT, &d.fgcol, LOWCOLORCODE(), 255, GROUP_COLOR | GROUP_RECT_STYLE_OFF);
  menu.push_back(std::string("  Border type: ") + (d.use_raw_box_border ? "Spriteset" : "Box Style/Line/None"));
  SLICEED_RULE_TOG(rules, "rect_use_raw_box_border", &d.use_raw_box_border, GROUP_RECT_STYLE_OFF);
  // The flag decides which of two separate fields is offered: raw_box_border or border. The field
  // that isn't shown keeps its value, so switching back brings the earlier choice up again.
  if (d.use_raw_box_border) {
    menu.push_back("   Raw Spriteset: " + num(d.raw_box_border));
    SLICEED_RULE(rules, "rect_raw_box_border", RULE_INT, &d.raw_box_border, 0, gamedata_game.gen[genHighestBoxBorder],
                 GROUP_BOX_BORDER);
  } else {
    // Only -2 and -1 have names, at table indices 0 and 1. From 0 up the value is a box style and
    // prints as its number, so a border of 3 reads "3" and never touches the table.
    const std::string border = (d.border == -2 || d.border == -1) ? border_captions[d.border + 2] : num(d.border);
    menu.push_back("   Border Style: " + border);
    SLICEED_RULE_ENUM(rules, "rect_border", &d.border, -2, kLastBoxStyle, GROUP_RECT_STYLE_OFF);
  }
  menu.push_back(" Translucency: " + caption_of(trans_captions, d.translucent, "translucency"));
  SLICEED_RULE_ENUM(rules, "rect_trans", &d.translucent, 0, 3);
  // Modes 1 and 3 edit the same fuzzfactor field under different captions. A fuzziness of 40
  // therefore turns up as an opacity of 40% when translucent goes from 1 to 3. Modes 0 and 2 add
  // no rows.
  if (d.translucent == 1) {
    menu.push_back("  Fuzziness: " + num(d.fuzzfactor) + "%");
    SLICEED_RULE(rules, "rect_fuzzfact", RULE_INT, &d.fuzzfactor, 0, 99);
    menu.push_back("  Fuzzy zoom: " + num(d.fuzz_zoom));
    SLICEED_RULE(rules, "rect_fuzzzoom", RULE_INT, &d.fuzz_zoom, 1, 10000);
    menu.push_back("  Stationary pattern: " + yes_no(d.fuzz_stationary));
    SLICEED_RULE_TOG(rules, "rect_fuzz_stationary", &d.fuzz_stationary);
  } else if (d.translucent == 3) {
    menu.push_back("  Opacity: " + num(d.fuzzfactor) + "%");
    SLICEED_RULE(rules, "rect_transfact", RULE_INT, &d.fuzzfactor, 0, 99);
  }
}

void text_rows(std::vector<std::string>& menu, Slice* sl, std::vector<DetailRule>& rules) {
  TextSliceData& d = *GETTEXTSLICEDATA(sl);
  menu.push_back(" Text: " + d.s);
  // The upper bound of a string rule is its maximum length in characters, not a value limit.
  SLICEED_RULE_STR(rules, "text_text", RULE_TEXT, &d.s, 128000);
  menu.push_back(" Color: " + SLICE_COLOR_CAPTION(d.col, "Default"));
  SLICEED_RULE(rules, "text_color", RULE_INT, &d.col, LOWCOLORCODE(), 255, GROUP_COLOR);
  // An outlined text has no background row, but bgcol isn't cleared, so the colour returns with
  // the row when the outline is turned off.
  if (!d.outline) {
    menu.push_back(" Background Color: " + SLICE_COLOR_CAPTION(d.bgcol, "Transparent"));
    SLICEED_RULE(rules, "text_bg", RULE_INT, &d.bgcol, LOWCOLORCODE(), 255, GROUP_COLOR);
  }
  menu.push_back(" Outline: " + yes_no(d.outline));
  SLICEED_RULE_TOG(rules, "text_outline", &d.outline);
  menu.push_back(" Wrap: " + yes_no(d.wrap));
  SLICEED_RULE_TOG(rules, "text_wrap", &d.wrap);
}

void sprite_rows(SliceEditorSession& ses, std::vector<std::string>& menu, Slice* sl,
                 std::vector<DetailRule>& rules) {
  SpriteSliceData& d = *GETSPRITESLICEDATA(sl);
  menu.push_back(" Type: " + sprite_type_caption(d.spritetype));
  // Type -1, a sprite from an asset file or raw frame, can be chosen only when collection_group is
  // -1; otherwise the lower bound is 0. A sprite that already has type -1 still gets its rows
  // below, since they depend on the type alone.
  SLICEED_RULE_ENUM(rules, "sprite_type", &d.spritetype, ses.collection_group == -1 ? -1 : 0, 10, GROUP_SPRITE);
  if (d.spritetype == -1) {
    // The test must precede the dereference: the rule stores the address of the string held inside
    // assetfile, and there is none when it is empty. The raw frame row has nothing to edit and
    // takes a rule without data, purely to keep the rows and rules in step.
    if (d.assetfile) {
      menu.push_back(" Asset file: " + *d.assetfile);
      SLICEED_RULE_STR(rules, "sprite_asset", RULE_STR, &*d.assetfile, 1024, GROUP_SPRITE_ASSET | GROUP_SPRITE);
    } else {
      menu.push_back(" Raw Frame: " + FRAME_DESCRIBE(d.img.get()));
      SLICEED_RULE_NONE(rules, "");
    }
    if (ses.full_access) {
      menu.push_back("  Load as 32bit Frame: " + yes_no(d.load_asset_as_32bit));
      SLICEED_RULE_TOG(rules, "sprite_32bit_asset", &d.load_asset_as_32bit, GROUP_SPRITE);
    }
  } else if (d.spritetype >= 0) {
    menu.push_back(" Spriteset: " + num(d.record));
    // The highest record depends on the sprite type, so this bound is right only for the type at
    // the time of the build. A change of type needs the rows rebuilt before the record is edited
    // again.
    SLICEED_RULE(rules, "sprite_rec", RULE_INT, &d.record, 0, LASTREC(d.spritetype),
                 GROUP_SPRITE_RECORD | GROUP_SPRITE);
    if (d.paletted) {
      // -1 stands for the default palette and is also the rule's lower bound, so it can be reached
      // from the row by going below palette 0.
      menu.push_back(" Palette: " + (d.pal == -1 ? std::string("default") : num(d.pal)));
      SLICEED_RULE(rules, "sprite_pal", RULE_INT, &d.pal, -1, gamedata_game.gen[genHighestPalette], GROUP_SPRITE);
    }
    const int32_t frames = SPRITESLICENUMFRAMES(sl);
    // With fewer than two frames there is nothing to choose, so the row is left out. Frames count
    // from 0: a set of 4 gives bounds 0..3.
    if (frames >= 2) {
      menu.push_back(" Frame: " + num(d.frame));
      SLICEED_RULE(rules, "sprite_frame", RULE_INT, &d.frame, 0, frames - 1);
    }
  }
  menu.push_back(" Transparent: " + yes_no(d.trans));
  SLICEED_RULE_TOG(rules, "sprite_trans", &d.trans, GROUP_SPRITE);
  SLICEED_ADD_BLEND_EDIT_RULES(menu, rules, d.drawopts);
  if (ses.full_access) {
    menu.push_back(" Rotation: " + num(d.rotate) + " degrees");
    SLICEED_RULE(rules, "sprite_rotate", RULE_INT, &d.rotate, 0, 359, GROUP_SPRITE);
    menu.push_back(" Zoom: " + FORMAT_PERCENT(d.zoom, 5));
    // The bounds are percentages while the field is a fraction, so -2000..2000 lets zoom run from
    // -20.0 to 20.0, and an unscaled sprite holds 1.0.
    SLICEED_RULE_SINGLE(rules, "sprite_zoom", RULE_SINGLE, &d.zoom, -2000, 2000, GROUP_SPRITE);
    // Smoothing is offered only when the sprite is turned or resized. Comparing with exactly 1.0f
    // is deliberate enough to rely on, as 1.0 has an exact float form; even a tiny deviation
    // brings the row back.
    if (d.rotate != 0 || d.zoom != 1.0f) {
      std::string smooth = "  Smoothing: " + SAFE_CAPTIONZ(smoothing_captions, d.smooth, "value");
      // The note only extends the caption. The value stays editable and stored on 8-bit pages,
      // ready for a switch to 32-bit.
      if (d.smooth != 0 && !VPAGES_ARE_32BIT()) smooth += " (ignored: Ctrl-3 to switch to 32bit)";
      menu.push_back(std::move(smooth));
      SLICEED_RULE(rules, "sprite_smooth_rotozoom", RULE_INT, &d.smooth, 0, 2, GROUP_SPRITE);
    }
  }
  menu.push_back(" Flip horiz.: " + yes_no(d.flipHoriz));
  SLICEED_RULE_TOG(rules, "sprite_flip", &d.flipHoriz);
  menu.push_back(" Flip vert.: " + yes_no(d.flipVert));
  SLICEED_RULE_TOG(rules, "sprite_flip", &d.flipVert);
  menu.push_back(" Dissolving: " + yes_no(d.dissolving));
  SLICEED_RULE_TOG(rules, "sprite_dissolve", &d.dissolving);
  if (d.dissolving) {
    menu.push_back("  Type: " + DISSOLVE_TYPE_CAPTION(d.d_type));
    SLICEED_RULE(rules, "sprite_d_type", RULE_INT, &d.d_type, 0, 17);
    // A d_time of -1 means the length follows the slice's size, and the caption works it out: 32
    // wide and 16 high gives 48 / 10, shown as 4.8. The cast comes before the addition, so the sum
    // can't overflow an int32_t and the division keeps its fraction.
    const std::string length = d.d_time == -1
                                   ? "Default (W+H)/10=" + shortest((static_cast<double>(sl->Width) + sl->Height) / 10)
                                   : num(d.d_time);
    menu.push_back("  Over Num. ticks: " + length);
    SLICEED_RULE(rules, "sprite_d_time", RULE_INT, &d.d_time, -1, 999999);
    menu.push_back("  Current tick: " + num(d.d_tick));
    SLICEED_RULE(rules, "sprite_d_tick", RULE_INT, &d.d_tick, 0, 999999);
    menu.push_back("  Backwards: " + yes_no(d.d_back));
    SLICEED_RULE_TOG(rules, "sprite_d_back", &d.d_back);
  }
  if (ses.full_access) {
    menu.push_back(" Scaled: " + yes_no(d.scaled));
    SLICEED_RULE_TOG(rules, "sprite_scaled", &d.scaled, GROUP_SPRITE);
  }
}

// The size of the primary child has two parts, a fraction of the panel and a number of pixels
// added to it, each with its own row. The caption says Height or Width by the orientation, but
// both edit the same percent field, so flipping the orientation keeps the number.
void panel_rows(std::vector<std::string>& menu, Slice* sl, std::vector<DetailRule>& rules) {
  PanelSliceData& d = *GETPANELSLICEDATA(sl);
  menu.push_back(std::string(" Orientation: ") + (d.vertical ? "Vertical" : "Horizontal"));
  SLICEED_RULE_TOG(rules, "panel_vertical", &d.vertical);
  menu.push_back(" Primary Child Is: " + num(d.primary));
  SLICEED_RULE(rules, "panel_primary", RULE_INT, &d.primary, 0, 1);
  menu.push_back(std::string("  ") + (d.vertical ? "Height" : "Width") + ": " + FORMAT_PERCENT(d.percent, 5) +
                 " of panel");
  // Bounds of 0..100 hold the stored double within 0.0..1.0.
  SLICEED_RULE_DOUBLE(rules, "panel_percent", RULE_DOUBLE, &d.percent, 0, 100);
  menu.push_back("  ...plus: " + num(d.pixels) + " pixels");
  SLICEED_RULE(rules, "panel_pixels", RULE_INT, &d.pixels, 0, 9999);
  menu.push_back(" Padding Between Children: " + num(d.padding));
  SLICEED_RULE(rules, "panel_padding", RULE_INT, &d.padding, 0, 9999);
}

void layout_rows(std::vector<std::string>& menu, Slice* sl, std::vector<DetailRule>& rules) {
  LayoutSliceData& d = *GETLAYOUTSLICEDATA(sl);
  menu.push_back(" Row grow direction: " + caption_of(dir_captions, d.dir0, "direction"));
  SLICEED_RULE(rules, "layout_primary_dir", RULE_INT, &d.dir0, 0, 3);
  menu.push_back(" Row-stacking direction: " + caption_of(dir_captions, d.dir1, "direction"));
  // This direction can't be typed over like the first one: the rule carries no data, and only its
  // group bit marks the row for an action. The caption still reads dir1, so it has to be rebuilt
  // after that value changes.
  SLICEED_RULE_NONE(rules, "layout_secondary_dir", GROUP_LAYOUT_DIR2);
  menu.push_back(" Justified: " + yes_no(d.justified));
  SLICEED_RULE_TOG(rules, "layout_justified", &d.justified);
  if (d.justified) {
    menu.push_back(" Justify last row: " + yes_no(d.last_row_justified));
    SLICEED_RULE_TOG(rules, "layout_last_row_justified", &d.last_row_justified);
  }
  // Each alignment is named along its own axis: row_align by dir0 and cell_align by dir1. With
  // dir0 = 1 and dir1 = 2, the first uses the horizontal captions and the second the vertical
  // ones, though both store the same 0..2.
  menu.push_back(" Row alignment: " + DIR_ALIGN_CAPTION(d.dir0, d.row_align));
  SLICEED_RULE_ENUM(rules, "layout_row_alignment", &d.row_align, 0, 2);
  menu.push_back(" Within-row alignment: " + DIR_ALIGN_CAPTION(d.dir1, d.cell_align));
  SLICEED_RULE_ENUM(rules, "layout_cell_alignment", &d.cell_align, 0, 2);
  // One field under two captions: in a justified layout padding0 is presented as a minimum,
  // otherwise as the padding itself. Both layout paddings accept negative values, unlike the
  // panel's, which stops at 0.
  menu.push_back(std::string(d.justified ? " Minimum within-row padding: " : " Within-row padding: ") +
                 num(d.padding0));
  SLICEED_RULE(rules, "layout_primary_padding", RULE_INT, &d.padding0, -9999, 9999);
  menu.push_back(" Between-row padding: " + num(d.padding1));
  SLICEED_RULE(rules, "layout_secondary_padding", RULE_INT, &d.padding1, -9999, 9999);
  menu.push_back(" Min row thickness: " + num(d.min_breadth));
  SLICEED_RULE(rules, "layout_min_row_breadth", RULE_INT, &d.min_breadth, 0, 9999);
  menu.push_back(" Skip hidden: " + yes_no(d.skip_hidden));
  SLICEED_RULE_TOG(rules, "layout_skip_hidden", &d.skip_hidden);
}

}  // namespace

// Appends the section that fits the slice's type and leaves earlier rows alone. The type must be
// settled before the call, because each case reads SliceData as the record of that type.
void SLICE_EDIT_DETAIL_TYPE_ROWS(SliceEditorSession& ses, std::vector<std::string>& menu, Slice* sl,
                                 std::vector<DetailRule>& rules) {
  // Every case below dereferences the record, so a slice without one gets no section at all.
  if (!sl->SliceData) return;
  switch (sl->SliceType) {
    case slRectangle: rectangle_rows(menu, sl, rules); break;
    case slLine: {
      LineSliceData& d = *GETLINESLICEDATA(sl);
      menu.push_back("  Color: " + SLICE_COLOR_CAPTION(d.col, "0"));
      SLICEED_RULE(rules, "line_col", RULE_INT, &d.col, LOWCOLORCODE(), 255, GROUP_COLOR);
      break;
    }
    case slText: text_rows(menu, sl, rules); break;
    case slSprite: sprite_rows(ses, menu, sl, rules); break;
    case slMap: SLICEED_ADD_BLEND_EDIT_RULES(menu, rules, GETMAPSLICEDATA(sl)->drawopts); break;
    case slGrid: {
      GridSliceData& d = *GETGRIDSLICEDATA(sl);
      menu.push_back(" Rows: " + num(d.rows));
      SLICEED_RULE(rules, "grid_rows", RULE_INT, &d.rows, 0, 99);
      menu.push_back(" Columns: " + num(d.cols));
      SLICEED_RULE(rules, "grid_cols", RULE_INT, &d.cols, 0, 99);
      menu.push_back(" Show Grid: " + yes_no(d.show));
      SLICEED_RULE_TOG(rules, "grid_show", &d.show);
      break;
    }
    case slEllipse: {
      // The cast is unchecked and relies on the case label: only an slEllipse slice carries this
      // record.
      EllipseSliceData& d = *static_cast<EllipseSliceData*>(sl->SliceData);
      menu.push_back(" Border Color: " + SLICE_COLOR_CAPTION(d.bordercol, "Transparent"));
      SLICEED_RULE(rules, "bordercol", RULE_INT, &d.bordercol, LOWCOLORCODE(), 255, GROUP_COLOR);
      menu.push_back(" Fill Color: " + SLICE_COLOR_CAPTION(d.fillcol, "Transparent"));
      SLICEED_RULE(rules, "fillcol", RULE_INT, &d.fillcol, LOWCOLORCODE(), 255, GROUP_COLOR);
      break;
    }
    case slScroll: {
      ScrollSliceData& d = *GETSCROLLSLICEDATA(sl);
      menu.push_back(" Style: " + num(d.style));
      SLICEED_RULE(rules, "scroll_style", RULE_INT, &d.style, 0, kLastBoxStyle);
      menu.push_back(" Check Depth: " + (d.check_depth == 0 ? std::string("No limit") : num(d.check_depth)));
      SLICEED_RULE(rules, "scroll_check_depth", RULE_INT, &d.check_depth, 0, 99);
      break;
    }
    case slSelect: {
      SelectSliceData& d = *GETSELECTSLICEDATA(sl);
      menu.push_back(" Selected Child: " + num(d.index));
      SLICEED_RULE(rules, "select_index", RULE_INT, &d.index, 0, 9999999, GROUP_SELECT_INDEX);
      break;
    }
    case slPanel: panel_rows(menu, sl, rules); break;
    case slLayout: layout_rows(menu, sl, rules); break;
    default: break;
  }
}

// Shared by sprites and maps, which pass the options embedded in their own data; the rules keep
// pointers into opts, so it must outlive them. With blending off only the toggle row appears, and
// opacity and blend_mode keep their values unseen.
void SLICEED_ADD_BLEND_EDIT_RULES(std::vector<std::string>& menu, std::vector<DetailRule>& rules, DrawOptions& opts) {
  menu.push_back(std::string(" Blending: ") + (opts.blend ? "Enabled" : "Disabled"));
  SLICEED_RULE_TOG(rules, "blending", &opts.blend);
  if (!opts.blend) return;
  menu.push_back("  Opacity: " + FORMAT_PERCENT(opts.opacity, 5));
  SLICEED_RULE_SINGLE(rules, "opacity", RULE_SINGLE, &opts.opacity, 0, 100);
  menu.push_back("  Blend mode: " + caption_of(blend_mode_captions, opts.blend_mode, "blend mode"));
  SLICEED_RULE(rules, "blend_mode", RULE_INT, &opts.blend_mode, 0, 2);
  // The rows below edit a value in the game's general data rather than in this slice, so a change
  // there reaches beyond it. They are added only while the pages aren't 32-bit.
  if (VPAGES_ARE_32BIT()) return;
  // The null flag makes this a plain caption. The helper appends both the caption and its rule, so
  // no separate rule call belongs here.
  SLICEED_HEADER(menu, rules, "  [Global]", nullptr, "");
  menu.push_back("   Algorithm: " + caption_of(blend_algo_captions, gamedata_game.gen[genBlendAlgorithm], "algorithm"));
  SLICEED_RULE(rules, "blend_algo", RULE_INT, &gamedata_game.gen[genBlendAlgorithm], 0, 2);
}

// ---- Captions ---------------------------------------------------------------------------

std::string ALIGN_CAPTION(int32_t align, bool vertical) {
  return vertical ? caption_of(vert_captions, align, "alignment") : caption_of(horiz_captions, align, "alignment");
}

// Directions 0 and 2 are the vertical ones. An align of 0 with dir 2 therefore takes the first
// vertical caption, and with dir 3 the first horizontal one.
std::string DIR_ALIGN_CAPTION(int32_t dir, int32_t align) { return ALIGN_CAPTION(align, dir == 0 || dir == 2); }

std::string CLAMP_CAPTION(int32_t clamp, bool vertical) {
  // Only the two outer alignments count as clamping. The middle value 1, like anything else, reads
  // "No".
  if (clamp != 0 && clamp != 2) return "No";
  return "to " + ALIGN_CAPTION(clamp, vertical);
}

// Zero is tested first because its meaning belongs to the caller: the same 0 reads "Default" for a
// text's colour and "Transparent" for its background.
std::string SLICE_COLOR_CAPTION(int32_t colour, const std::string& zero_caption) {
  if (colour == 0) return zero_caption;
  if (colour >= 1 && colour <= 255) return num(colour);
  // UI colours are stored as negative codes counting down from -1, while their captions count up
  // from 0: -1 asks for caption 0 and -5 for caption 4.
  if (colour >= LOWCOLORCODE() && colour <= -1) return UICOLORCAPTION(-1 - colour);
  // What is left lies above 255 or below the lowest UI code. It is shown, not corrected: 300 reads
  // "300(!?)".
  return num(colour) + "(!?)";
}
