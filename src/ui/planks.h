// Plank menus: menus whose rows ("planks") are slice subtrees cloned from a
// template. Finding and building planks, filling their texts, showing their
// state, and the geometric cursor with paging, scrolling, wheel and drag.
#pragma once

#include "util/util.h"

#include <cstdint>
#include <string>
#include <vector>

struct Slice;

// Plank state codes of SET_PLANK_STATE (6-8 are free for a screen's own callback).
enum PlankStateCode : int32_t {
  plankNormal = 0,
  plankSel = 1,
  plankDisabled = 2,
  plankSelDisabled = 3,
  plankSpecial = 4,
  plankSelSpecial = 5,
  plankMouseHover = 9,
};

using PlankIsPlankFn = bool (*)(Slice* sl);
using PlankStateFn = void (*)(Slice* sl, int32_t state);
// An embed code the standard set doesn't know: code is the text between "${"
// and "}"; result comes in holding the code as written and is what replaces it.
using PlankEmbedFn = void (*)(const std::string& code, std::string& result, void* arg0, void* arg1, void* arg2);

// The state of one plank menu. Plain pointers into the slice tree, none owned.
struct PlankState {
  Slice* m = nullptr;      // planks are looked for among its descendants
  Slice* cur = nullptr;    // under the cursor
  Slice* hover = nullptr;  // under the mouse
  PlankIsPlankFn is_plank = nullptr;        // null: DEFAULT_IS_PLANK
  PlankStateFn state_callback = nullptr;    // null: SET_PLANK_STATE_DEFAULT_CALLBACK
  bool selection_saved = false;
  int32_t saved_x = 0;  // screen centre of the remembered cursor plank
  int32_t saved_y = 0;
};

// The record one cursor move builds from the cursor plank; XYPairs are in the
// move's frame (x forward = coordinate along the axis times sign, y side).
struct PlankViewpoint {
  PlankViewpoint(Slice* start, int32_t axis, int32_t sign);
  Slice* start;
  int32_t axis;  // 0 horizontal, 1 vertical
  int32_t sign;  // +1 right or down, -1 left or up
  XYPair centre;
  XYPair front;  // front edge minus centre
  int32_t side_size;
};

// The text expander planks use; the script layer installs the game's
// EMBED_TEXT_CODES. The default hands every "${code}" to the callback (or
// keeps it when there is none).
struct PlankHooks {
  std::string (*EMBED_TEXT_CODES)(const std::string& text, int32_t saveslot, PlankEmbedFn callback, void* arg0,
                                  void* arg1, void* arg2);
};
extern PlankHooks plank_hooks;
extern const PlankHooks default_plank_hooks;
void reset_plank_hooks();

// ---- Planks: finding, building, state ---------------------------------------------

bool DEFAULT_IS_PLANK(Slice* sl);
// Pre-order descendants of root (not root) that are planks; a null root logs
// and leaves planks untouched.
void FIND_ALL_PLANKS(const PlankState& ps, Slice* root, std::vector<Slice*>& planks);
// Screen positions as the last refresh left them. A null root is ps.m here and below.
Slice* FIND_PLANK_AT_SCREEN_POS(const PlankState& ps, int32_t x, int32_t y, Slice* root = nullptr);
Slice* FIND_PLANK_BY_EXTRA_ID(const PlankState& ps, int32_t extra_idx, int32_t id, Slice* root = nullptr);
Slice* FIND_PLANK_NEAREST_SCREEN_POS(const PlankState& ps, int32_t x, int32_t y, Slice* root = nullptr);
// The first Scroll slice of sl's subtree, sl first.
Slice* FIND_PLANK_SCROLL(Slice* sl);
Slice* PLANK_MENU_APPEND(Slice* sl, int32_t lookup, Slice* collection, PlankEmbedFn callback = nullptr,
                         void* arg0 = nullptr, void* arg1 = nullptr, void* arg2 = nullptr);
// PLANK_MENU_APPEND under a menu slice already looked up (a list of many planks
// looks it up once).
Slice* plank_menu_append_under(Slice* menu, Slice* collection, PlankEmbedFn callback = nullptr,
                               void* arg0 = nullptr, void* arg1 = nullptr, void* arg2 = nullptr);
// From slice collection kind/0 (the built-in default when the game lacks it).
Slice* PLANK_MENU_APPEND(Slice* sl, int32_t lookup, int32_t collection_kind, PlankEmbedFn callback = nullptr,
                         void* arg0 = nullptr, void* arg1 = nullptr, void* arg2 = nullptr);
// An unparented copy of the file's first plank holder, or null (shown).
Slice* LOAD_PLANK_FROM_FILE(const std::string& filename);
void PLANK_MENU_CLEAR(Slice* sl, int32_t lookup);
void EXPAND_SLICE_TEXT_INSERT_CODES(Slice* sl, PlankEmbedFn callback = nullptr, void* arg0 = nullptr,
                                    void* arg1 = nullptr, void* arg2 = nullptr);
void SET_PLANK_STATE(const PlankState& ps, Slice* sl, int32_t state);
void SET_PLANK_STATE_DEFAULT_CALLBACK(Slice* sl, int32_t state);
void HIDE_SLICES_BY_LOOKUP_CODE(Slice* sl, int32_t lookup, bool hide);
void SET_SPRITES_BY_LOOKUP_CODE(Slice* sl, int32_t lookup, int32_t sprtype, int32_t picnum, int32_t palnum);

// ---- Cursor movement and scrolling ---------------------------------------------------

XYPair SLICE_FORWARD_CENTER(Slice* sl, int32_t axis, int32_t sign);
void SLICE_FORWARD_EDGE(Slice* sl, int32_t axis, int32_t sign, bool back, XYPair& edge, int32_t& side_size);
bool PLANK_EFFECTIVE_POS(const PlankViewpoint& vp, XYPair& pos, Slice* candidate);
bool PLANK_MENU_MOVE_CURSOR(PlankState& ps, int32_t axis, int32_t sign, Slice* root = nullptr);
bool PLANK_MENU_ARROWS(PlankState& ps, Slice* root = nullptr, bool prev_next = false);
bool PLANK_MENU_SELECT_PREV_NEXT(PlankState& ps, int32_t offset);
Slice* TOP_LEFT_PLANK(const PlankState& ps, Slice* root = nullptr);
Slice* BOTTOM_RIGHT_PLANK(const PlankState& ps, Slice* root = nullptr);
bool PLANK_MENU_HOME(PlankState& ps);
bool PLANK_MENU_END(PlankState& ps);
double PLANKSCROLL_DIST(Slice* sl, const XYPair& point);
void PLANK_MENU_SCROLL_PAGE(PlankState& ps, int32_t sign, Slice* root = nullptr);
bool PLANK_MENU_SCROLL(PlankState& ps, int32_t distance, bool only_under_mouse);
bool PLANK_MENU_DRAG_SCROLL(PlankState& ps, int32_t button_mask = 1, int32_t threshold = 10);
bool PLANK_MENU_MOUSE_WHEEL(PlankState& ps, int32_t pixels_per_notch = 30);
bool PLANK_MENU_UPDATE_HOVER(PlankState& ps);
void UPDATE_PLANK_SCROLLING(PlankState& ps);
bool FOCUS_PLANK_BY_EXTRA_ID(PlankState& ps, int32_t extra_idx, int32_t id, Slice* root = nullptr);
void SAVE_PLANK_SELECTION(PlankState& ps);
void RESTORE_PLANK_SELECTION(PlankState& ps);
bool PLANK_SELECT_BY_STRING(PlankState& ps, const std::string& query);
