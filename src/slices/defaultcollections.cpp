#include "slices/defaultcollections.h"

#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "util/report.h"

#include <array>
#include <vector>

namespace {

using R = DefaultSliceRecord;

// The item screen: a style-0 box of buttons above a three-column list, and a
// style-1 description strip along the bottom.
constexpr std::array<R, 17> item_screen = {{
    // 1
    {.parent = 0, .type = slContainer, .padt = 5, .padl = 8, .padr = 8, .padb = 16, .fill = 1},
    // 2
    {.parent = 1, .type = slRectangle, .padt = 6, .padl = 6, .padr = 6, .padb = 5, .fill = 1, .rect_style = 0},
    // 3
    {.parent = 2, .type = slScroll, .clip = 1, .fill = 1},
    // 4: the button row
    {.parent = 3, .type = slGrid, .h = 8, .fill = 1, .fillmode = 1, .cols = 3},
    // 5-7
    {.parent = 4, .type = slContainer, .lookup = SL_ITEM_EXITBUTTON, .padl = 4, .padr = 4, .fill = 1},
    {.parent = 5, .type = slRectangle, .lookup = SL_PLANK_MENU_SELECTABLE, .fill = 1, .fg = 20, .border = -2},
    {.parent = 5, .type = slText, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 56, .h = 10, .s = "${EXIT}", .col = -2},
    // 8-10
    {.parent = 4, .type = slContainer, .lookup = SL_ITEM_SORTBUTTON, .padl = 4, .padr = 4, .fill = 1},
    {.parent = 8, .type = slRectangle, .lookup = SL_PLANK_MENU_SELECTABLE, .fill = 1, .fg = 20, .border = -2},
    {.parent = 8, .type = slText, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 56, .h = 10, .s = "${SORT}", .col = -2},
    // 11-13
    {.parent = 4, .type = slContainer, .lookup = SL_ITEM_TRASHBUTTON, .padl = 4, .padr = 4, .fill = 1},
    {.parent = 11, .type = slRectangle, .lookup = SL_PLANK_MENU_SELECTABLE, .fill = 1, .fg = 20, .border = -2},
    {.parent = 11, .type = slText, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 64, .h = 10, .s = "${TRASH}", .col = -2},
    // 14: the item list
    {.parent = 3, .type = slGrid, .lookup = SL_ITEM_ITEMLIST, .y = 8, .h = 8, .fill = 1, .fillmode = 1, .cols = 3},
    // 15-17: the description strip
    {.parent = 0,
     .type = slContainer,
     .h = 16,
     .alignh = 2,
     .alignv = 2,
     .anchorh = 1,
     .anchorv = 2,
     .padl = 2,
     .padr = 2,
     .fill = 1,
     .fillmode = 1},
    {.parent = 15, .type = slRectangle, .fill = 1, .rect_style = 1},
    {.parent = 16,
     .type = slText,
     .w = 56,
     .h = 10,
     .alignh = 1,
     .alignv = 1,
     .anchorh = 1,
     .anchorv = 1,
     .s = "${DESC}",
     .col = -14,
     .outline = 1},
}};

// One item row: a highlight rectangle, the name at the left, the count at the right.
constexpr std::array<R, 4> item_plank = {{
    {.parent = 0, .type = slContainer, .lookup = SL_PLANK_HOLDER, .x = 140, .y = 70, .w = 117, .h = 8, .padl = 4,
     .padr = 4},
    {.parent = 1, .type = slRectangle, .lookup = SL_PLANK_MENU_SELECTABLE, .fill = 1, .fg = 19, .border = -2},
    {.parent = 1, .type = slText, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 56, .h = 10, .s = "${ITEM}"},
    {.parent = 1, .type = slText, .lookup = SL_PLANK_MENU_SELECTABLE, .w = 48, .h = 10, .alignh = 2, .anchorh = 2,
     .s = "${NUM}"},
}};

Slice* make_slice(const DefaultSliceRecord& r) {
  Slice* sl = NEWSLICEOFTYPE(r.type, nullptr, 0);
  if (!sl) return nullptr;
  sl->Lookup = r.lookup;
  sl->X = r.x;
  sl->Y = r.y;
  sl->Width = r.w;
  sl->Height = r.h;
  if (r.clip != -1) sl->Clip = r.clip != 0 ? -1 : 0;
  sl->AlignHoriz = r.alignh;
  sl->AlignVert = r.alignv;
  sl->AnchorHoriz = r.anchorh;
  sl->AnchorVert = r.anchorv;
  sl->PaddingTop = r.padt;
  sl->PaddingLeft = r.padl;
  sl->PaddingRight = r.padr;
  sl->PaddingBottom = r.padb;
  sl->Fill = r.fill != 0 ? -1 : 0;
  sl->FillMode = r.fillmode;
  switch (r.type) {
    case slRectangle:
      CHANGERECTANGLESLICE(sl, r.rect_style, r.bg, r.fg, r.border, r.trans, r.fuzzfactor, -3);
      break;
    case slText:
      CHANGETEXTSLICE(sl, r.s, r.col, r.outline, r.wrap, r.bgcol);
      break;
    case slGrid:
      CHANGEGRIDSLICE(sl, r.rows, r.cols, r.show);
      break;
    case slScroll:
      CHANGESCROLLSLICE(sl, r.scroll_style, r.check_depth);
      break;
    case slSelect:
      CHANGESELECTSLICE(sl, r.index, -2);
      break;
    case slPanel:
      CHANGEPANELSLICE(sl, r.vertical, r.primary, r.pixels, r.percent, r.padding);
      break;
    case slSprite:
      CHANGESPRITESLICE(sl, r.sprtype, r.rec, r.pal, r.frame, -2, -2, -2);
      break;
    default:
      break;
  }
  return sl;
}

// Attaches record i's children to it (each after its own children), then i to parent.
void attach_subtree(std::span<const DefaultSliceRecord> records, std::vector<Slice*>& made, size_t i,
                    Slice* parent) {
  for (size_t c = i + 1; c < records.size(); ++c)
    if (records[c].parent == static_cast<int32_t>(i) + 1) attach_subtree(records, made, c, made[i]);
  if (made[i]) SETSLICEPARENT(made[i], parent);
}

}  // namespace

void BUILD_DEFAULT_COLLECTION(Slice* root, std::span<const DefaultSliceRecord> records) {
  if (!root) {
    debugc(errBug, "BUILD_DEFAULT_COLLECTION: null root");
    return;
  }
  Slice* container = NEWSLICEOFTYPE(slContainer, nullptr);
  REPLACESLICETYPE(root, container);
  root->Fill = -1;

  std::vector<Slice*> made;
  made.reserve(records.size());
  for (const DefaultSliceRecord& r : records) made.push_back(make_slice(r));
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].parent == 0) attach_subtree(records, made, i, root);
}

void DEFAULT_ITEM_SCREEN(Slice* root) { BUILD_DEFAULT_COLLECTION(root, item_screen); }

void DEFAULT_ITEM_PLANK(Slice* root) { BUILD_DEFAULT_COLLECTION(root, item_plank); }
