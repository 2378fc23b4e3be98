// The slice tree: the Slice record and its tree links, creation and deletion
// through the type table, contexts and script handle slots, placement, motion,
// and saving, loading and cloning trees as RELOAD nodes.
#pragma once

#include "util/array.h"
#include "util/util.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace RELOAD {
struct Node;
}
struct DrawOptions;  // gfx/frame.h

struct Slice;

// ---------------------------------------------------------------------------
// Type codes and hooks

enum SliceType : int32_t {
  slSpecial = 1,
  slContainer = 2,
  slRectangle = 3,
  slSprite = 4,
  slText = 5,
  slMap = 6,
  slGrid = 7,
  slEllipse = 8,
  slScroll = 9,
  slSelect = 10,
  slPanel = 11,
  slLayout = 12,
  slLine = 13,
};
constexpr int32_t kLastSliceType = slLine;

using SliceDrawFn = void (*)(Slice* sl, int32_t page);
using SliceDisposeFn = void (*)(Slice* sl);
using SliceCloneFn = void (*)(Slice* source, Slice* copy);
using SliceSaveFn = void (*)(Slice* sl, RELOAD::Node* node);
using SliceLoadFn = void (*)(Slice* sl, RELOAD::Node* node);
// (attach parent, child, child index or -1, visible only)
using SliceChildRefreshFn = void (*)(Slice* parent, Slice* child, int32_t index, bool visible_only);
using SliceChildrenRefreshFn = void (*)(Slice* parent);

// ---------------------------------------------------------------------------
// Contexts: objects a slice owns that say what it stands for

class SliceContext {
 public:
  virtual ~SliceContext() = default;
  // A short text naming the context, for display.
  virtual std::string DESCRIPTION() = 0;
  // Writes the context's own properties into the owning slice's node.
  virtual void SAVE(RELOAD::Node* /*node*/) {}
  virtual void LOAD(RELOAD::Node* /*node*/) {}
};

// On the root slice of a collection loaded from a file.
class SliceCollectionContext : public SliceContext {
 public:
  std::string name;  // saved as "collection_name"
  int32_t id = -1;   // given by whoever loaded it; never saved
  std::string DESCRIPTION() override;
  void SAVE(RELOAD::Node* node) override;
  void LOAD(RELOAD::Node* node) override;
};

// ---------------------------------------------------------------------------
// Fields the placement and the hit tests read

// Set by every change of value of a Placed field of any slice; whoever
// clears it learns, while it stays clear, that no slice moved, resized,
// changed its placement rule or its visibility or clipping since. Only the
// hit tests' kept rectangles clear it (slicesrecords.cpp).
extern bool slice_placement_changed;

// After a store through Placed::word().
inline void placed_words_written() { slice_placement_changed = true; }

// A field of the record that sets slice_placement_changed when it takes a
// new value. Reads convert to T; every store goes through assignment, so no
// write can pass it by. (A flag, not a count: a store of a constant leaves no
// chain of dependent increments through a loop that moves many slices.)
template <class T>
struct Placed {
  T v;
  Placed() = default;
  Placed(const Placed&) = default;
  constexpr operator T() const { return v; }
  // The stored word, for editors that write through plain pointers: each
  // write through it must be followed by placed_words_written().
  T* word() { return &v; }
  Placed& operator=(T n) {
    if (v != n) {
      v = n;
      slice_placement_changed = true;
    }
    return *this;
  }
  Placed& operator=(const Placed& o) { return *this = o.v; }
  // A step changes the value exactly when it is not 0.
  Placed& operator+=(T d) {
    if (d != T{0}) {
      v = static_cast<T>(v + d);
      slice_placement_changed = true;
    }
    return *this;
  }
  Placed& operator-=(T d) {
    if (d != T{0}) {
      v = static_cast<T>(v - d);
      slice_placement_changed = true;
    }
    return *this;
  }
  Placed& operator++() { return *this = static_cast<T>(v + 1); }
  Placed& operator--() { return *this = static_cast<T>(v - 1); }
  T operator++(int) {
    const T old = v;
    *this = static_cast<T>(v + 1);
    return old;
  }
  T operator--(int) {
    const T old = v;
    *this = static_cast<T>(v - 1);
    return old;
  }
};

// ---------------------------------------------------------------------------
// The record. Booleans are 32-bit words: -1 written for true, non-zero reads true.
// The fields the placement and hit-test walks read for every child fill the
// first 64 bytes, one cache line of the line-aligned record; the downward
// links follow in the next, with what the motion walk reads of every slice.

struct alignas(64) Slice {
  // Position relative to the support point, computed screen position, size (pixels)
  Placed<int32_t> X;
  Placed<int32_t> Y;
  Placed<int32_t> ScreenX;
  Placed<int32_t> ScreenY;
  Placed<int32_t> Width;
  Placed<int32_t> Height;

  Placed<int32_t> Visible;  // false hides the whole subtree
  Placed<int32_t> Clip;     // clip the children to the rectangle less padding

  // Placement: edge codes 0 left/top, 1 centre, 2 right/bottom
  Placed<int32_t> AlignHoriz;
  Placed<int32_t> AlignVert;
  Placed<int32_t> AnchorHoriz;
  Placed<int32_t> AnchorVert;
  Placed<int32_t> ClampHoriz;  // 0 keep the left edge inside, 2 the right, 1 (or other) none
  Placed<int32_t> ClampVert;
  Placed<int32_t> Fill;

  int32_t SliceType;  // a SliceType code

  // Tree links walked downwards; a slice owns its children
  Slice* FirstChild;
  Slice* NextSibling;

  // Read by the placement and drawing walks for every slice: its rule for its
  // children, who places it, whether it covers its children
  Placed<SliceChildRefreshFn> ChildRefresh;
  Slice* Attached;        // placed by this slice instead of the parent; not owned
  int32_t Attach;         // non-zero: placed by ScreenSlice
  int32_t CoverChildren;  // bit 1 horizontally, bit 2 vertically

  // Motion, beside the links that its walk follows: velocity for VelTicks
  // ticks (0 none, negative forever); timed move for TargTicks ticks (0 none)
  int32_t Paused;  // true stops motion of the whole subtree
  int32_t VelTicksX;
  int32_t VelTicksY;
  int32_t TargTicks;
  int32_t VelX;
  int32_t VelY;

  // The other tree links
  Slice* Parent;
  Slice* LastChild;
  Slice* PrevSibling;
  int32_t NumChildren;

  // Paddings, read once per parent by the placement walks; FillMode, only for
  // a filling slice
  Placed<int32_t> PaddingTop;
  Placed<int32_t> PaddingLeft;
  Placed<int32_t> PaddingRight;
  Placed<int32_t> PaddingBottom;
  Placed<int32_t> FillMode;  // 0 both, 1 horizontal, 2 vertical

  int32_t TargX;
  int32_t TargY;
  double TargResidueX;  // fraction of a pixel carried between ticks
  double TargResidueY;

  SliceContext* Context;  // owned; null when none
  int32_t TableSlot;      // index in the script handle table; 0 none
  int32_t Lookup;         // 0 none, > 0 the game's codes, < 0 the engine's
  int32_t EditorColor;         // the slice editor's row colour, a master-palette index; never saved
  int32_t EditorHideChildren;  // the slice editor lists no descendants; saved
  int32_t AutoSort;  // 0 never, 1 by Sorter, 2 by Y, 3 top, 4 centre, 5 bottom edge
  int32_t Sorter;
  int32_t Extra[3];

  // Hooks of the type (ChildRefresh is above)
  SliceDrawFn Draw;
  SliceDisposeFn Dispose;
  SliceCloneFn Clone;
  SliceSaveFn Save;
  SliceLoadFn Load;
  SliceChildrenRefreshFn ChildrenRefresh;
  SliceDrawFn ChildDraw;

  void* SliceData;  // the type's record, owned, freed by Dispose
  int32_t Protect;  // belongs to the engine (scripts and the editor refuse it)

  // The list of every live slice (NEWSLICE to DELETESLICE), for
  // release_detached_slice_trees; the slice module's own
  Slice* LivePrev;
  Slice* LiveNext;
};
static_assert(offsetof(Slice, SliceType) + sizeof(int32_t) <= 64);
static_assert(offsetof(Slice, FirstChild) == 64 && offsetof(Slice, VelY) + sizeof(int32_t) <= 128);

// ---------------------------------------------------------------------------
// The type table: the one place a slice type plugs in. NEWSLICEOFTYPE makes a
// slice of a code with NEWSLICE, sets SliceType, gives it a data record from
// make_data and installs every hook the entry sets (null ones keep NEWSLICE's
// defaults). Type modules fill their entry at start-up.

struct SliceTypeEntry {
  const char* name = nullptr;      // SLICETYPENAME
  bool protect = false;            // NEWSLICEOFTYPE protects the slices it makes
  void* (*make_data)() = nullptr;  // a new record with the type's defaults; null: no record
  SliceDrawFn Draw = nullptr;
  SliceDisposeFn Dispose = nullptr;
  SliceCloneFn Clone = nullptr;
  SliceSaveFn Save = nullptr;
  SliceLoadFn Load = nullptr;
  SliceChildRefreshFn ChildRefresh = nullptr;
  SliceChildrenRefreshFn ChildrenRefresh = nullptr;
  SliceDrawFn ChildDraw = nullptr;
  // SLICEPOSSIBLYRESIZABLE for types whose answer is in their record (Text:
  // wrap, Sprite: scaled); null gives the code's fixed answer (false for
  // Text, Sprite and Map).
  bool (*resizable)(Slice* sl) = nullptr;
  // Runs last on every slice NEWSLICEOFTYPE makes (Scroll turns clipping on).
  void (*init)(Slice* sl) = nullptr;
  // The text a Text slice shows, for FINDTEXTSLICESTRINGRECURSIVELY; null
  // (or a null answer): the slice has no text to search.
  const std::string* (*text)(Slice* sl) = nullptr;
};
// The table itself is slice_type_table (slices/slicesrecords.h), indexed by
// type code.

// ---------------------------------------------------------------------------
// Start-up (the module's state is in slices/slicesrecords.h)

// Box styles are numbered 0 to this.
constexpr int32_t kLastBoxStyle = 14;

// Starts the slice module once, before any other slice operation: makes
// ScreenSlice at the current resolution, fills the type table's entries of
// the types built here and installs the graphics core's UPDATESCREENSLICE hook.
void init_slices();

// Element-type tables "Slice ptr" and "SliceContext ptr": one borrowed pointer.
extern const TypeTable type_table_slice_ptr;
extern const TypeTable type_table_slicecontext_ptr;
template <> struct VectorType<Slice*> : VectorTypeIs<&type_table_slice_ptr> {};
template <> struct VectorType<SliceContext*> : VectorTypeIs<&type_table_slicecontext_ptr> {};
void SLICE_PTR_COPYCONSTR_FUNC(void* dest, const void* src);
void* SLICE_PTR_COPY(const void* elem);
void SLICE_PTR_DELETE(void* block);
int SLICE_PTR_COMPARE_FUNC(const void* a, const void* b);
void SLICECONTEXT_PTR_COPYCONSTR_FUNC(void* dest, const void* src);
void* SLICECONTEXT_PTR_COPY(const void* elem);
void SLICECONTEXT_PTR_DELETE(void* block);
int SLICECONTEXT_PTR_COMPARE_FUNC(const void* a, const void* b);

// ---------------------------------------------------------------------------
// Tree links

void SETSLICEPARENT(Slice* sl, Slice* parent);
void ORPHANSLICE(Slice* sl);
void INSERTSLICEBEFORE(Slice* sl, Slice* newsl);
void INSERTSLICEAFTER(Slice* sl, Slice* newsl);
// list must hold exactly the parent's NumChildren entries.
void UNLINKCHILDREN(Slice* parent, std::vector<Slice*>& list);
void RELINKCHILDREN(Slice* parent, const std::vector<Slice*>& list);
// Two parentless slices are refused as not siblings.
void SWAPSIBLINGSLICES(Slice* first, Slice* second);
bool ISANCESTOR(Slice* sl, Slice* ancestor);
bool VERIFYSLICELINEAGE(Slice* sl, Slice* parent);
Slice* FINDROOTSLICE(Slice* sl);
// Pre-order successor of sl within the subtree of root (null root: whole tree).
Slice* NEXTDESCENDENT(Slice* sl, Slice* root);
Slice* SLICECHILDBYINDEX(Slice* parent, int32_t n);
int32_t SLICEINDEXAMONGSIBLINGS(Slice* sl);

// Accessors: the slice must not be null; setters store only.
inline Slice* SLICEGETPARENT(Slice* sl) { return sl->Parent; }
inline Slice* SLICEGETFIRSTCHILD(Slice* sl) { return sl->FirstChild; }
inline Slice* SLICEGETLASTCHILD(Slice* sl) { return sl->LastChild; }
inline Slice* SLICEGETNEXTSIBLING(Slice* sl) { return sl->NextSibling; }
inline Slice* SLICEGETPREVSIBLING(Slice* sl) { return sl->PrevSibling; }
inline int32_t SLICEGETNUMCHILDREN(Slice* sl) { return sl->NumChildren; }
inline int32_t SLICEGETX(Slice* sl) { return sl->X; }
inline int32_t SLICEGETY(Slice* sl) { return sl->Y; }
inline int32_t SLICEGETSCREENX(Slice* sl) { return sl->ScreenX; }
inline int32_t SLICEGETSCREENY(Slice* sl) { return sl->ScreenY; }
inline int32_t SLICEGETWIDTH(Slice* sl) { return sl->Width; }
inline int32_t SLICEGETHEIGHT(Slice* sl) { return sl->Height; }
inline bool SLICEISVISIBLE(Slice* sl) { return sl->Visible != 0; }
inline bool SLICEISPAUSED(Slice* sl) { return sl->Paused != 0; }
inline bool SLICEISCLIPPING(Slice* sl) { return sl->Clip != 0; }
inline void SLICESETX(Slice* sl, int32_t v) { sl->X = v; }
inline void SLICESETY(Slice* sl, int32_t v) { sl->Y = v; }
inline void SLICESETWIDTH(Slice* sl, int32_t v) { sl->Width = v; }
inline void SLICESETHEIGHT(Slice* sl, int32_t v) { sl->Height = v; }
inline void SLICESETVISIBILITY(Slice* sl, int32_t v) { sl->Visible = v; }
inline void SLICESETPAUSED(Slice* sl, int32_t v) { sl->Paused = v; }
inline void SLICESETCLIPPING(Slice* sl, int32_t v) { sl->Clip = v; }

// ---------------------------------------------------------------------------
// Creation, deletion and types

Slice* NEWSLICE(Slice* parent);
Slice* NEWSLICEOFTYPE(int32_t type, Slice* parent, int32_t lookup = 0);
// Deletes the slice with its context, data and subtree; sl becomes null.
// debugdepth >= 1 logs the deletion (-1 counts as 1).
void DELETESLICE(Slice*& sl, int32_t debugdepth = 0);
void DELETESLICECHILDREN(Slice* sl, int32_t debugdepth = 0);
// Deletes every tree without a parent but the screen slice: what screens the
// program exits from inside still hold, and the sprites those trees keep.
void release_detached_slice_trees();
// Gives sl the type, hooks and data of the parentless newsl, then deletes newsl.
void REPLACESLICETYPE(Slice* sl, Slice*& newsl);
void REPORT_SLICE_TYPE_ERR(Slice* sl, int32_t wanted_type);
std::string SLICETYPENAME(int32_t code);
std::string SLICETYPENAME(Slice* sl);
int32_t SLICETYPEBYNAME(const std::string& name);

// The empty hooks of Special and Container slices.
void DISPOSENULLSLICE(Slice* sl);
void CLONENULLSLICE(Slice* source, Slice* copy);
void SAVENULLSLICE(Slice* sl, RELOAD::Node* node);
void LOADNULLSLICE(Slice* sl, RELOAD::Node* node);

// ---------------------------------------------------------------------------
// Handle slots and debugging

bool CHECKTABLESLOTOK(Slice* sl);
// "/Type(lookup)" per level with "[index]" after each parent; sl not null.
std::string SLICEPATH(Slice* sl);
// Logs the slice, its subtree and its following siblings, one line each.
void SLICEDEBUGDUMPTREE(Slice* sl, int32_t indent = 0);
// The debug list of live slices is not kept: these do nothing.
void SLICEDEBUGREMEMBER(Slice* sl);
void SLICEDEBUGFORGET(Slice* sl);
void SLICEDEBUGDUMP(bool flag);
bool SLICEDEBUGCHECK(Slice* sl);

// ---------------------------------------------------------------------------
// Lookup codes (the special codes are in slices/slicelookup.h)

Slice* LOOKUPSLICE(int32_t lookup, Slice* root, int32_t slicetype = -1, Slice* start = nullptr);
// As LOOKUPSLICE; a missing slice is logged and made as root's last child.
Slice* LOOKUPSLICESAFE(int32_t lookup, Slice* root, int32_t slicetype = -1);
std::string SLICELOOKUPCODENAME(int32_t code, bool numbered = true);
std::string SLICELOOKUPCODENAME(Slice* sl, bool numbered = true);
std::string SLICELOOKUPCODENAME(int32_t code, const std::vector<std::string>& names,
                                bool numbered = true);

// ---------------------------------------------------------------------------
// Placement

void DEFAULTCHILDREFRESH(Slice* parent, Slice* child, int32_t index, bool visible_only);
void NULLCHILDREFRESH(Slice* parent, Slice* child, int32_t index, bool visible_only);
void REFRESHCHILD(Slice* child, const RectType& support);
Slice* GETSLICEREFRESHATTACHPARENT(Slice* sl);
void REFRESHSLICESCREENPOS(Slice* sl);
void REFRESHSLICETREESCREENPOS(Slice* sl);
void SLICEREFRESHRECURSE(Slice* sl);
int32_t SLICEXALIGN(Slice* sl, int32_t support_w);
int32_t SLICEYALIGN(Slice* sl, int32_t support_h);
int32_t SLICEXANCHOR(Slice* sl);
int32_t SLICEYANCHOR(Slice* sl);
int32_t SLICEEDGEX(Slice* sl, int32_t edge);
int32_t SLICEEDGEY(Slice* sl, int32_t edge);
int32_t SLICEEXTENT(int32_t offset, int32_t size, int32_t align);
void UPDATECOVERSIZE(Slice* sl);
int32_t SLICELEGALCOVERMODES(Slice* sl);
bool SLICEPOSSIBLYRESIZABLE(Slice* sl);
// -1 keeps a field.
void REALIGNSLICE(Slice* sl, int32_t halign = -1, int32_t valign = -1, int32_t hanchor = -1,
                  int32_t vanchor = -1);
void CENTERSLICE(Slice* sl);
void SLICECLAMP(Slice* container, Slice* moved);
// depthlimit 0: no limit.
void CALCSLICECONTENTSSIZE(Slice* sl, XYPair& topleft, XYPair& bottomright, int32_t depthlimit,
                           int32_t depth = 0);
inline bool FILLHORIZ(const Slice* sl) { return sl->Fill && sl->FillMode != 2; }
inline bool FILLVERT(const Slice* sl) { return sl->Fill && sl->FillMode != 1; }
bool UPDATEROOTSLICESIZE(Slice* sl, int32_t page);
bool UPDATESCREENSLICE(bool clear = true);

// ---------------------------------------------------------------------------
// Motion

void ADVANCESLICE(Slice* sl);
void SEEKSLICETARG(Slice* sl);
void APPLYSLICEVELOCITY(Slice* sl);
void SETSLICETARG(Slice* sl, int32_t x, int32_t y, int32_t ticks);

// ---------------------------------------------------------------------------
// Saving, loading and cloning

// Slice trees nest at most this many levels below the slice saved, loaded or
// cloned; deeper levels are reported and left out.
constexpr int32_t kMaxSliceDepth = 1000;
// Largest script handle a saved tree may restore.
constexpr int32_t kMaxSavedSliceHandle = 300000;

void SAVEPROPALWAYS(RELOAD::Node* node, const char* name, int32_t value);
void SAVEPROPALWAYS(RELOAD::Node* node, const char* name, double value);
void SAVEPROPALWAYS(RELOAD::Node* node, const char* name, const std::string& value);
void SAVEPROP(RELOAD::Node* node, const char* name, int32_t value);
void SAVEPROP(RELOAD::Node* node, const char* name, double value);
void SAVEPROP(RELOAD::Node* node, const char* name, const std::string& value);
int32_t LOADPROP(RELOAD::Node* node, const char* name, int32_t defaultval = 0);
int32_t LOADPROPBOOL(RELOAD::Node* node, const char* name, int32_t defaultval = 0);
double LOADPROPFLOAT(RELOAD::Node* node, const char* name, double defaultval = 0.0);
std::string LOADPROPSTR(RELOAD::Node* node, const char* name, const std::string& defaultval = "");
// A data-folder file name property: a relative path without "..". Anything
// else is reported and read as "".
std::string load_asset_prop(RELOAD::Node* node, const char* name);
void SAVEDRAWOPTS(const DrawOptions& opts, RELOAD::Node* node);
void LOADDRAWOPTS(DrawOptions& opts, RELOAD::Node* node);

void SLICESAVETONODE(Slice* sl, RELOAD::Node* node, bool save_handles = false);
void SLICELOADFROMNODE(Slice* sl, RELOAD::Node* node, bool load_handles = false);
void SLICESAVETOFILE(Slice* sl, const std::string& filename, bool save_handles = false);
void SLICELOADFROMFILE(Slice* sl, const std::string& filename, bool load_handles = false,
                       int32_t collection_id = -1);
void LOAD_SLICE_COLLECTION(Slice* root, int32_t kind, int32_t id = 0);
// The game's own file that LOAD_SLICE_COLLECTION reads for kind and id (in
// the working folder; it may not exist).
std::string slice_collection_file(int32_t kind, int32_t id = 0);
Slice* CLONESLICETREE(Slice* sl, bool recurse = true, bool copy_special = true);

// ---------------------------------------------------------------------------
// Class slices: Special slices whose hooks forward to a ClassSlice object

class ClassSlice {
 public:
  virtual void INITIALIZE(Slice* /*sl*/) {}
  virtual ~ClassSlice() = default;
  virtual void DRAW(Slice* /*sl*/, int32_t /*page*/) {}
  virtual void CLONE(Slice* sl, Slice* copy);
  virtual void SAVE(Slice* sl, RELOAD::Node* node);
  virtual void LOAD(Slice* sl, RELOAD::Node* node);
  virtual void CHILDREFRESH(Slice* parent, Slice* child, int32_t index, bool visible_only);
  virtual void CHILDRENREFRESH(Slice* /*parent*/) {}
  // DEFAULTCHILDDRAW.
  virtual void CHILDDRAW(Slice* sl, int32_t page);
};

// The slice owns obj.
Slice* NEWCLASSSLICE(Slice* parent, ClassSlice* obj);
void INITCLASSSLICEPTRS(Slice* sl);
// No class names are known: always false, the slice unchanged.
bool INITCLASSSLICEBYNAME(Slice* sl, const std::string& classname);
void DRAWCLASSSLICE(Slice* sl, int32_t page);
void DISPOSECLASSSLICE(Slice* sl);
void CLONECLASSSLICE(Slice* source, Slice* copy);
void SAVECLASSSLICE(Slice* sl, RELOAD::Node* node);
void LOADCLASSSLICE(Slice* sl, RELOAD::Node* node);
void CLASSCHILDREFRESH(Slice* parent, Slice* child, int32_t index, bool visible_only);
void CLASSCHILDRENREFRESH(Slice* parent);
void CLASSCHILDDRAW(Slice* sl, int32_t page);

// ---------------------------------------------------------------------------
// Drawing and sorting

// Draws the slice and its subtree onto the page. May be called from a Draw or
// ChildDraw hook: the outer walk's ContextStack is kept and put back.
void DRAWSLICE(Slice* sl, int32_t page);
// index: the slice's child index, -1 when unknown.
void DRAWSLICERECURSE(Slice* sl, int32_t page, int32_t index);
void DEFAULTCHILDDRAW(Slice* sl, int32_t page);
// Draws sl as the only child of a visible container at (x, y, w, h), placed
// in ScreenSlice; sl keeps its place among its siblings afterwards.
void DRAWSLICEAT(Slice* sl, int32_t x, int32_t y, int32_t w, int32_t h, int32_t page,
                 bool zero_position = false);
// A new vector of the contexts of sl and its ancestors, outermost first; the
// caller frees it (array_free). Null slice: an empty vector.
SliceContext** CALCCONTEXTSTACK(Slice* sl);
void AUTOSORTCHILDREN(Slice* sl);
// Stable sorts of the children, re-linked in the new order.
void CUSTOMSORTCHILDSLICES(Slice* sl, bool reset_keys);
void YSORTCHILDSLICES(Slice* sl);
// edge: 0 top, 1 centre, 2 bottom.
void EDGEYSORTCHILDSLICES(Slice* sl, int32_t edge);
bool SLICEISINVISIBLE(Slice* sl);
// Callers refresh screen positions first.
bool SLICEISINVISIBLEORCLIPPED(Slice* sl);

// ---------------------------------------------------------------------------
// Hit tests and searches. Screen rectangles, padding ignored; only
// SLICECONTAINS and the two searches refresh positions.

bool SLICECOLLIDEPOINT(Slice* sl, const XYPair& point);
bool SLICECOLLIDE(Slice* a, Slice* b);
bool SLICECONTAINS(Slice* outer, Slice* inner);
// The counter-th match (from 0) in drawing order below parent. Each match
// passed over decreases counter, so a search started at -1 returns null with
// -1 minus the number of matches in counter.
Slice* FINDSLICEATPOINT(Slice* parent, const XYPair& point, int32_t& counter, bool descend = true,
                        bool visible_only = false);
// Every match FINDSLICEATPOINT would pass over, in the same order (empty for
// a null parent).
void FINDSLICESATPOINT(Slice* parent, const XYPair& point, std::vector<Slice*>& matches, bool visible_only);
Slice* FINDSLICECOLLISION(Slice* parent, Slice* sl, int32_t& counter, bool descend = true,
                          bool visible_only = false);
// The first Text slice of the subtree whose text holds query, ignoring ASCII
// case; null for an empty query.
Slice* FINDTEXTSLICESTRINGRECURSIVELY(Slice* sl, const std::string& query);

#include "slices/slicesrecords.h"
