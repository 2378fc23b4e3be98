// Slice tree links, creation, deletion, the type table, contexts, handle
// slots, debugging aids and class slices.
#include "slices/slices.h"

#include "formats/reload.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "slices/plotslices.h"
#include "slices/slicearrange.h"
#include "slices/slicecount.h"
#include "slices/sliceellipse.h"
#include "slices/slicemap.h"
#include "slices/slicerect.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// ---------------------------------------------------------------------------
// The type table

namespace {

// Guards the lookups in type_table: codes run from 1 to kLastSliceType inclusive, so 0 and
// negative codes are refused.
bool valid_type(int32_t code) { return code >= 1 && code <= kLastSliceType; }

std::string ptr_decimal(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

std::string SLICETYPENAME(int32_t code) {
  return valid_type(code) ? slices_process.type_table[code].name : "Unknown";
}

std::string SLICETYPENAME(Slice* sl) {
  if (!sl) {
    DEBUG("SliceTypeName null ptr");
    return "<null ptr>";
  }
  return SLICETYPENAME(sl->SliceType);
}

// "Root" is answered ahead of the table search. An unknown name gives -1, which valid_type
// refuses, so NEWSLICEOFTYPE would answer it with a plain slice.
int32_t SLICETYPEBYNAME(const std::string& name) {
  if (name == "Root") return slSpecial;
  for (int32_t code = 1; code <= kLastSliceType; ++code)
    if (name == slices_process.type_table[code].name) return code;
  DEBUGERROR("Unrecognized slice name \"" + name + "\"");
  return -1;
}

// sl must not be null: SLICEPATH reads its links to build the message.
void REPORT_SLICE_TYPE_ERR(Slice* sl, int32_t wanted_type) {
  REPORTERR("Attempt to treat slice " + SLICETYPENAME(sl) + " slice (" + SLICEPATH(sl) + ") " +
                ptr_decimal(sl) + " as a " + SLICETYPENAME(wanted_type),
            5);
}

// ---------------------------------------------------------------------------
// Element-type tables

namespace {

// The element is the pointer itself, so copying or deleting an element never copies or frees the
// slice or context it points to.
void ptr_copyconstr(void* dest, const void* src) { std::memcpy(dest, src, sizeof(void*)); }

void* ptr_copy(const void* elem) {
  void* block = std::malloc(sizeof(void*));
  if (block) std::memcpy(block, elem, sizeof(void*));
  return block;
}

void ptr_delete(void* block) { std::free(block); }

// Compares the stored bytes, so 0 means the same pointer, but on a little-endian machine the order
// is not that of the addresses. The result is brought down to -1, 0 or 1.
int ptr_compare(const void* a, const void* b) {
  const int c = std::memcmp(a, b, sizeof(void*));
  return (c > 0) - (c < 0);
}

}  // namespace

void SLICE_PTR_COPYCONSTR_FUNC(void* dest, const void* src) { ptr_copyconstr(dest, src); }
void* SLICE_PTR_COPY(const void* elem) { return ptr_copy(elem); }
void SLICE_PTR_DELETE(void* block) { ptr_delete(block); }
int SLICE_PTR_COMPARE_FUNC(const void* a, const void* b) { return ptr_compare(a, b); }
void SLICECONTEXT_PTR_COPYCONSTR_FUNC(void* dest, const void* src) { ptr_copyconstr(dest, src); }
void* SLICECONTEXT_PTR_COPY(const void* elem) { return ptr_copy(elem); }
void SLICECONTEXT_PTR_DELETE(void* block) { ptr_delete(block); }
int SLICECONTEXT_PTR_COMPARE_FUNC(const void* a, const void* b) { return ptr_compare(a, b); }

const TypeTable type_table_slice_ptr = {sizeof(Slice*),    0,
                                        nullptr,           &SLICE_PTR_COPYCONSTR_FUNC,
                                        nullptr,           &SLICE_PTR_COPY,
                                        &SLICE_PTR_DELETE, &SLICE_PTR_COMPARE_FUNC,
                                        nullptr,           nullptr,
                                        nullptr,           "Slice ptr"};
const TypeTable type_table_slicecontext_ptr = {sizeof(SliceContext*),
                                               0,
                                               nullptr,
                                               &SLICECONTEXT_PTR_COPYCONSTR_FUNC,
                                               nullptr,
                                               &SLICECONTEXT_PTR_COPY,
                                               &SLICECONTEXT_PTR_DELETE,
                                               &SLICECONTEXT_PTR_COMPARE_FUNC,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               "SliceContext ptr"};

// ---------------------------------------------------------------------------
// Start-up

namespace {
void update_screen_slice_hook(bool clear) { UPDATESCREENSLICE(clear); }
}  // namespace

void init_slices() {
  // A repeated call keeps the existing screen slice and its children, and only resets its position
  // and size and fills the type table again.
  if (!slices_run.screen_slice) {
    slices_run.screen_slice = NEWSLICE(nullptr);
    SLICEDEBUGFORGET(slices_run.screen_slice);
  }
  const XYPair res = GET_RESOLUTION();
  Slice* screen = slices_run.screen_slice;
  screen->X = screen->Y = screen->ScreenX = screen->ScreenY = 0;
  screen->Width = res.x;
  screen->Height = res.y;
  slices_run.screen_resize_pending = false;
  install_panel_slices();
  install_layout_slices();
  install_grid_slices();
  install_scroll_slices();
  install_select_slices();
  install_rectangle_slices();
  install_text_slices();
  install_ellipse_and_line_slices();
  install_sprite_slices();
  install_map_slices();
  modex_hooks.UPDATESCREENSLICE = &update_screen_slice_hook;
}

// ---------------------------------------------------------------------------
// Tree links

bool VERIFYSLICELINEAGE(Slice* sl, Slice* parent) {
  // Walks up from the intended parent; meeting sl on the way means the link would close a loop. If
  // B is a child of A, putting A under B finds A one step up and is refused. A null parent passes,
  // since it only makes sl a root.
  if (!sl) return false;
  for (Slice* p = parent; p; p = p->Parent)
    if (p == sl) return false;
  return true;
}

bool ISANCESTOR(Slice* sl, Slice* ancestor) {
  if (!sl) {
    DEBUG("IsAncestor null slice");
    return false;
  }
  // The walk starts at the parent, so a slice does not count as its own ancestor.
  for (Slice* p = sl->Parent; p; p = p->Parent)
    if (p == ancestor) return true;
  return false;
}

Slice* FINDROOTSLICE(Slice* sl) {
  if (!sl) return nullptr;
  while (sl->Parent) sl = sl->Parent;
  return sl;
}

void ORPHANSLICE(Slice* sl) {
  if (!sl) {
    DEBUG("OrphanSlice null ptr");
    return;
  }
  // Reported while sl->Parent still tells whose child list is about to change; for a root this
  // passes null.
  slice_links_changed(sl->Parent);
  if (sl->NextSibling) sl->NextSibling->PrevSibling = sl->PrevSibling;
  if (sl->PrevSibling) sl->PrevSibling->NextSibling = sl->NextSibling;
  if (Slice* parent = sl->Parent) {
    // sl's own links are still intact here, as they give the parent its new first or last child.
    // They are cleared at the end, and sl's children stay attached to it throughout.
    if (parent->FirstChild == sl) parent->FirstChild = sl->NextSibling;
    if (parent->LastChild == sl) parent->LastChild = sl->PrevSibling;
    parent->NumChildren--;
  }
  sl->NextSibling = sl->PrevSibling = sl->Parent = nullptr;
}

void SETSLICEPARENT(Slice* sl, Slice* parent) {
  if (!sl) {
    DEBUG("SetSliceParent null ptr");
    return;
  }
  // Checked before anything is unlinked, so a refused move leaves the tree as it was.
  if (!VERIFYSLICELINEAGE(sl, parent)) {
    REPORTERR("Attempted to parent a slice to itself or descendents!", 5);
    return;
  }
  // Unlinking first also covers a slice already under this parent: it moves to the end of the list
  // and the count comes out the same.
  ORPHANSLICE(sl);
  if (!parent) return;
  slice_links_changed(parent);
  if (!parent->FirstChild) parent->FirstChild = sl;
  if (parent->LastChild) {
    parent->LastChild->NextSibling = sl;
    sl->PrevSibling = parent->LastChild;
  }
  parent->LastChild = sl;
  parent->NumChildren++;
  sl->Parent = parent;
}

void INSERTSLICEBEFORE(Slice* sl, Slice* newsl) {
  if (!sl) {
    DEBUG("InsertSliceBefore: null sl");
    return;
  }
  if (!newsl) {
    DEBUG("InsertSliceBefore: null newsl");
    return;
  }
  // newsl is already in place, or is sl itself, which would end up linked to itself.
  if (sl == newsl || sl->PrevSibling == newsl) return;
  Slice* parent = sl->Parent;
  if (!parent) {
    REPORTERR("InsertSliceBefore: Root shouldn't have siblings", 5);
    return;
  }
  if (!VERIFYSLICELINEAGE(newsl, parent)) {
    REPORTERR("InsertSliceBefore: attempted to parent a slice to itself or descendents", 5);
    return;
  }
  // Needed for a move within one parent too. With children A, B, C and C put before B, this leaves
  // A, B and a count of 2; the steps below then give A, C, B and a count of 3. LastChild needs no
  // step here, because newsl is followed by sl.
  if (newsl->Parent) ORPHANSLICE(newsl);
  slice_links_changed(parent);
  newsl->Parent = parent;
  if (parent->FirstChild == sl) parent->FirstChild = newsl;
  // sl->PrevSibling is read here and in the next step, so it may be overwritten only after both.
  if (sl->PrevSibling) sl->PrevSibling->NextSibling = newsl;
  newsl->PrevSibling = sl->PrevSibling;
  newsl->NextSibling = sl;
  sl->PrevSibling = newsl;
  parent->NumChildren++;
}

void INSERTSLICEAFTER(Slice* sl, Slice* newsl) {
  if (!sl) {
    DEBUG("InsertSliceAfter: null sl");
    return;
  }
  if (!newsl) {
    DEBUG("InsertSliceAfter: null newsl");
    return;
  }
  if (sl == newsl || sl->NextSibling == newsl) return;
  if (!sl->Parent) {
    REPORTERR("InsertSliceAfter: Root shouldn't have siblings", 5);
    return;
  }
  // Going after sl is going before its next sibling. If sl is last, appending to the parent gives
  // the same place, and either call does the lineage check.
  if (sl->NextSibling)
    INSERTSLICEBEFORE(sl->NextSibling, newsl);
  else
    SETSLICEPARENT(newsl, sl->Parent);
}

void UNLINKCHILDREN(Slice* parent, std::vector<Slice*>& list) {
  if (!parent) {
    DEBUG("UnlinkChildren: null ptr");
    return;
  }
  // The caller sizes list to NumChildren beforehand, because its size decides how many children
  // are handed back. Entries beyond the last child are set to null.
  slice_links_changed(parent);
  Slice* child = parent->FirstChild;
  parent->FirstChild = parent->LastChild = nullptr;
  parent->NumChildren = 0;
  for (Slice*& entry : list) {
    entry = child;
    if (!child) continue;
    // The step to the next sibling has to come before the entry's links are cleared.
    child = child->NextSibling;
    entry->PrevSibling = entry->NextSibling = entry->Parent = nullptr;
  }
  // Children beyond the list (a wrongly sized list) become roots too, so no
  // slice keeps links into a parent that no longer lists it.
  while (child) {
    Slice* next = child->NextSibling;
    child->PrevSibling = child->NextSibling = child->Parent = nullptr;
    child = next;
  }
}

void RELINKCHILDREN(Slice* parent, const std::vector<Slice*>& list) {
  if (!parent) {
    debugc(errShowBug, "RELINKCHILDREN: null ptr");
    return;
  }
  // Linking over existing children would leave them pointing at a parent that no longer lists
  // them.
  if (parent->NumChildren > 0 || parent->FirstChild) {
    debugc(errShowBug, "RELINKCHILDREN: Already has children");
    return;
  }
  if (list.empty()) return;
  slice_links_changed(parent);
  parent->FirstChild = list.front();
  parent->LastChild = list.back();
  parent->NumChildren = static_cast<int32_t>(list.size());
  // The entries must be non-null and already unlinked, as UNLINKCHILDREN leaves them: the first
  // one's PrevSibling and the last one's NextSibling are not written here and have to be null
  // already.
  list[0]->Parent = parent;
  for (size_t i = 1; i < list.size(); ++i) {
    list[i - 1]->NextSibling = list[i];
    list[i]->PrevSibling = list[i - 1];
    list[i]->Parent = parent;
  }
}

void SWAPSIBLINGSLICES(Slice* first, Slice* second) {
  if (!first || !second || first == second) return;
  if (first->Parent != second->Parent || !first->Parent) {
    REPORTERR("SwapSiblingSlices: slices are not siblings", 5);
    return;
  }
  Slice* parent = first->Parent;
  // Swapping in a list and linking it again treats neighbours like any other pair, at a cost that
  // grows with the number of siblings. For A, B, C with A and B swapped, the list B, A, C is
  // linked from scratch.
  std::vector<Slice*> list(parent->NumChildren);
  UNLINKCHILDREN(parent, list);
  for (Slice*& entry : list) {
    if (entry == first)
      entry = second;
    else if (entry == second)
      entry = first;
  }
  RELINKCHILDREN(parent, list);
}

// Steps through a tree in drawing-list order, parent before children, without a stack. For a root
// R with children A and B, where A has a child A1, the calls give A, A1, B and then null. The
// climb stops at root, so root's own siblings are not visited; a null root lets the walk run to
// the end of the whole tree.
Slice* NEXTDESCENDENT(Slice* sl, Slice* root) {
  if (!sl) return nullptr;
  if (sl->FirstChild) return sl->FirstChild;
  if (sl == root) return nullptr;
  for (Slice* s = sl; s && s != root; s = s->Parent)
    if (s->NextSibling) return s->NextSibling;
  return nullptr;
}

Slice* SLICECHILDBYINDEX(Slice* parent, int32_t n) {
  if (!parent) {
    DEBUG("SliceChildByIndex null ptr");
    return nullptr;
  }
  // An index out of range is an ordinary null result and is not logged. Each call walks from the
  // first child, so a loop over all indexes costs quadratic time; following NextSibling does not.
  if (n < 0 || n >= parent->NumChildren) return nullptr;
  Slice* child = parent->FirstChild;
  for (int32_t i = 0; i < n && child; ++i) child = child->NextSibling;
  return child;
}

int32_t SLICEINDEXAMONGSIBLINGS(Slice* sl) {
  // 0 is also the answer for a null slice, for a root and for a broken child list, so it does not
  // prove that sl is a first child.
  if (!sl || !sl->Parent) return 0;
  Slice* child = sl->Parent->FirstChild;
  for (int32_t i = 0; i < sl->Parent->NumChildren && child; ++i, child = child->NextSibling)
    if (child == sl) return i;
  showbug("slice not a child of its parent");
  return 0;
}

// ---------------------------------------------------------------------------
// Creation and deletion

void DISPOSENULLSLICE(Slice*) {}
void CLONENULLSLICE(Slice*, Slice*) {}
void SAVENULLSLICE(Slice*, RELOAD::Node*) {}
void LOADNULLSLICE(Slice*, RELOAD::Node*) {}

namespace {

// Appends to a doubly linked list that runs through the slices themselves. The conditional picks
// the place to store into: the last slice's LiveNext, or live_first when the list is empty.
void remember_live(Slice* sl) {
  sl->LivePrev = slices_process.live_last;
  sl->LiveNext = nullptr;
  (slices_process.live_last ? slices_process.live_last->LiveNext : slices_process.live_first) = sl;
  slices_process.live_last = sl;
  ++slices_process.live_count;
}

// Works at either end without a search. Removing the only slice sets both live_first and live_last
// to null.
void forget_live(Slice* sl) {
  // Both links read before either store, so neither is read again after one.
  Slice* prev = sl->LivePrev;
  Slice* next = sl->LiveNext;
  (prev ? prev->LiveNext : slices_process.live_first) = next;
  (next ? next->LivePrev : slices_process.live_last) = prev;
  --slices_process.live_count;
}
}  // namespace

int64_t LIVE_SLICE_COUNT() { return slices_process.live_count; }

void release_detached_slice_trees() {
  // The roots are collected first because each deletion takes slices out of the list being walked.
  // The screen slice has no parent either, but it stays.
  std::vector<Slice*> roots;
  for (Slice* sl = slices_process.live_first; sl; sl = sl->LiveNext)
    if (!sl->Parent && sl != slices_run.screen_slice) roots.push_back(sl);
  // Roots are of disjoint trees: deleting one frees none of the others.
  for (Slice* root : roots) DELETESLICE(root);
}

Slice* NEWSLICE(Slice* parent) {
  auto* sl = static_cast<Slice*>(std::aligned_alloc(alignof(Slice), sizeof(Slice)));
  if (!sl) return nullptr;
  // No constructor runs, so zeroing is what gives the fields their start values. It has to precede
  // SETSLICEPARENT, which reads the links through ORPHANSLICE.
  std::memset(static_cast<void*>(sl), 0, sizeof(Slice));
  remember_live(sl);
  SETSLICEPARENT(sl, parent);
  sl->SliceType = slSpecial;
  sl->Visible = -1;
  sl->Attached = nullptr;
  sl->Attach = 0;
  // 1 means unclamped, which zeroed memory would not give: with 0, a slice at X -5 in a support
  // starting at 0 would be placed at 0 instead of -5.
  sl->ClampHoriz = 1;
  sl->ClampVert = 1;
  sl->Draw = nullptr;
  // Empty handlers instead of null ones, so a type that supplies none still has something to call.
  // Draw stays null.
  sl->Dispose = &DISPOSENULLSLICE;
  sl->Clone = &CLONENULLSLICE;
  sl->Save = &SAVENULLSLICE;
  sl->Load = &LOADNULLSLICE;
  sl->ChildRefresh = &DEFAULTCHILDREFRESH;
  sl->ChildrenRefresh = nullptr;
  sl->ChildDraw = slices_run.default_child_draw;
  SLICEDEBUGREMEMBER(sl);
  return sl;
}

Slice* NEWSLICEOFTYPE(int32_t type, Slice* parent, int32_t lookup) {
  // A bad type is reported, but the caller still gets a plain slice with its lookup code set.
  if (!valid_type(type)) {
    showbug("NewSliceByType: type " + std::to_string(type) + " is invalid");
    Slice* sl = NEWSLICE(parent);
    if (sl) sl->Lookup = lookup;
    return sl;
  }
  const SliceTypeEntry& entry = slices_process.type_table[type];
  Slice* sl = NEWSLICE(parent);
  if (!sl) return nullptr;
  sl->SliceType = type;
  // Null entries in the table keep the defaults from NEWSLICE. The data is made first and init
  // runs last, so init finds the slice complete with its handlers, data and lookup code.
  if (entry.make_data) sl->SliceData = entry.make_data();
  if (entry.Draw) sl->Draw = entry.Draw;
  if (entry.Dispose) sl->Dispose = entry.Dispose;
  if (entry.Clone) sl->Clone = entry.Clone;
  if (entry.Save) sl->Save = entry.Save;
  if (entry.Load) sl->Load = entry.Load;
  if (entry.ChildRefresh) sl->ChildRefresh = entry.ChildRefresh;
  if (entry.ChildrenRefresh) sl->ChildrenRefresh = entry.ChildrenRefresh;
  if (entry.ChildDraw) sl->ChildDraw = entry.ChildDraw;
  if (entry.protect) sl->Protect = -1;
  sl->Lookup = lookup;
  if (entry.init) entry.init(sl);
  return sl;
}

namespace {

// Steps of DELETESLICE before the children go.
void delete_slice_enter(Slice* sl, int32_t depth) {
  // Depth 0 deletes silently. From 1 on, each slice is logged with depth - 1 spaces before it.
  if (depth >= 1)
    DEBUG(std::string(depth - 1, ' ') + SLICETYPENAME(sl) + " " +
          SLICELOOKUPCODENAME(sl->Lookup, true));
  // The handle slot is given up only if it really holds this slice, otherwise another slice's
  // handle would be freed. This and Dispose run before the unlinking, while the parent can still
  // be reached.
  if (CHECKTABLESLOTOK(sl)) plotslices_free(sl->TableSlot);
  if (sl->Dispose) sl->Dispose(sl);
  ORPHANSLICE(sl);
}

// Steps after the children went.
void delete_slice_leave(Slice* sl) {
  SLICEDEBUGFORGET(sl);
  slice_hit_order_forget(sl);
  // The slice's memory goes back with free, which runs no destructor, so the context it owns has
  // to be deleted separately.
  delete sl->Context;
  sl->Context = nullptr;
  forget_live(sl);
  std::free(sl);
}

// Deletes sl's children in list order, each with its own subtree first, the
// order of recursive deletion but on a heap stack of its own, so no tree is
// too deep to delete.
void delete_children(Slice* top, int32_t depth) {
  struct Level {
    Slice* sl;
    int32_t depth;
  };
  // A pass takes the first child of the top level. delete_slice_enter unlinks that child, so a
  // later pass finds its next sibling in the same place. Dispose thus runs on a parent before its
  // children, while memory is freed children first.
  std::vector<Level> stack;
  stack.push_back({top, depth});
  while (!stack.empty()) {
    Level& level = stack.back();
    Slice* child = level.sl->FirstChild;
    if (!child) {
      Slice* done = level.sl;
      stack.pop_back();
      // top belongs to the caller: DELETESLICE finishes it itself, and DELETESLICECHILDREN keeps
      // it.
      if (done != top) delete_slice_leave(done);
      continue;
    }
    // Worked out before the push, which may move the stack's storage and leave the reference level
    // dangling.
    const int32_t child_depth = level.depth >= 1 ? level.depth + 1 : 0;
    delete_slice_enter(child, level.depth);
    stack.push_back({child, child_depth});
  }
}

}  // namespace

void DELETESLICE(Slice*& sl, int32_t debugdepth) {
  if (!sl) return;
  if (debugdepth == -1) debugdepth = 1;
  // Unlinking can change the caller's pointer if it is a tree link, so the work goes through a
  // copy. Pass a separate variable rather than parent->FirstChild: that link moves on to the next
  // sibling, and the closing store would then clear it.
  Slice* doomed = sl;
  delete_slice_enter(doomed, debugdepth);
  delete_children(doomed, debugdepth >= 1 ? debugdepth + 1 : 0);
  delete_slice_leave(doomed);
  sl = nullptr;
}

void DELETESLICECHILDREN(Slice* sl, int32_t debugdepth) {
  if (!sl) {
    DEBUG("DeleteSliceChildren null ptr");
    return;
  }
  // Unlike in DELETESLICE, -1 is not turned into 1 here, so any depth below 1 logs nothing.
  delete_children(sl, debugdepth);
}

void REPLACESLICETYPE(Slice* sl, Slice*& newsl) {
  if (!sl) {
    DEBUG("ReplaceSliceType null ptr");
    return;
  }
  if (!newsl) {
    DEBUG("ReplaceSliceType newsl null ptr");
    return;
  }
  if (newsl->Parent) {
    DEBUG("ReplaceSliceType: Only works with orphaned slices");
    return;
  }
  // The old data has to go through the old Dispose, before both are overwritten. sl keeps its
  // place in the tree, its children, position, size and lookup code; only type, handlers and data
  // are taken from newsl.
  if (sl->SliceData && sl->Dispose) sl->Dispose(sl);
  sl->SliceType = newsl->SliceType;
  sl->Draw = newsl->Draw;
  sl->Dispose = newsl->Dispose;
  sl->Clone = newsl->Clone;
  sl->Save = newsl->Save;
  sl->Load = newsl->Load;
  sl->ChildRefresh = newsl->ChildRefresh;
  sl->ChildrenRefresh = newsl->ChildrenRefresh;
  sl->ChildDraw = newsl->ChildDraw;
  sl->SliceData = newsl->SliceData;
  // The data now belongs to sl. Left in place, it would be disposed of when newsl is deleted,
  // along with any children newsl has.
  newsl->SliceData = nullptr;
  DELETESLICE(newsl);
}

// ---------------------------------------------------------------------------
// Contexts

std::string SliceCollectionContext::DESCRIPTION() {
  std::string text = "Collection";
  // A negative id is left out: id 3 and name "menu" give "Collection 3 menu", id -1 gives
  // "Collection menu".
  if (id >= 0) text += " " + std::to_string(id);
  if (!name.empty()) text += " " + name;
  return text;
}

// The id is not written, and loading leaves it as it is.
void SliceCollectionContext::SAVE(RELOAD::Node* node) { SAVEPROP(node, "collection_name", name); }

void SliceCollectionContext::LOAD(RELOAD::Node* node) {
  name = LOADPROPSTR(node, "collection_name", "");
}

// ---------------------------------------------------------------------------
// Handle slots and debugging

bool CHECKTABLESLOTOK(Slice* sl) {
  // A slot of 0 or less means the slice has no handle, an ordinary case that gives false without a
  // report.
  if (!sl || sl->TableSlot <= 0) return false;
  // The upper bound is tested before the slot is used to look up an entry.
  if (sl->TableSlot > plotslices_last()) {
    REPORTERR("TableSlot for " + SLICEPATH(sl) + " is invalid: " + std::to_string(sl->TableSlot),
              8);
    return false;
  }
  Slice* held = plotslices_entry(sl->TableSlot);
  if (held == sl) return true;
  REPORTERR("TableSlot mismatch! Slice " + SLICEPATH(sl) + " slot is " +
                std::to_string(sl->TableSlot) + " which has " + (held ? SLICEPATH(held) : "no slice"),
            8);
  return false;
}

std::string SLICEPATH(Slice* sl) {
  std::string path;
  // Builds the path from the root down by recursion through the parents. A slice that is its
  // root's third child gets the root's path, then [2], then a slash and its type name.
  if (sl->Parent)
    path = SLICEPATH(sl->Parent) + "[" + std::to_string(SLICEINDEXAMONGSIBLINGS(sl)) + "]";
  path += "/" + SLICETYPENAME(sl);
  if (sl->Lookup != 0) path += "(" + SLICELOOKUPCODENAME(sl->Lookup, true) + ")";
  return path;
}

void SLICEDEBUGDUMPTREE(Slice* sl, int32_t indent) {
  // Siblings iteratively; children one level deeper each.
  for (; sl; sl = sl->NextSibling) {
    CHECKTABLESLOTOK(sl);
    std::string line = std::string(indent, ' ') + SLICETYPENAME(sl);
    if (sl->Protect) line += " (P)";
    line += " lookup:" + SLICELOOKUPCODENAME(sl->Lookup, true);
    line += " handle:" + std::to_string(sl->TableSlot);
    line += " pos:" + std::to_string(sl->X) + "," + std::to_string(sl->Y);
    line += " size:" + std::to_string(sl->Width) + "*" + std::to_string(sl->Height);
    if (!sl->Visible) line += " visible:false";
    for (int i = 0; i < 3; ++i)
      if (sl->Extra[i]) line += " extra" + std::to_string(i) + ":" + std::to_string(sl->Extra[i]);
    DEBUG(line);
    // Stops the recursion at a fixed indent and prints dots for what lies deeper. The indent
    // counts as the depth, so starting with a larger one shows fewer levels.
    if (indent < kMaxSliceDepth)
      SLICEDEBUGDUMPTREE(sl->FirstChild, indent + 1);
    else if (sl->FirstChild)
      DEBUG(std::string(indent + 1, ' ') + "...");
  }
}

void SLICEDEBUGREMEMBER(Slice*) {}
void SLICEDEBUGFORGET(Slice*) {}
void SLICEDEBUGDUMP(bool) {}

bool SLICEDEBUGCHECK(Slice*) {
  DEBUG("SliceDebugCheck not enabled");
  return false;
}

// ---------------------------------------------------------------------------
// Class slices

void ClassSlice::CLONE(Slice*, Slice*) {
  // The copy is left as it is, so a class whose slices are to be cloned needs its own CLONE.
  // Saving and loading follow the same rule.
  showerror("This ClassSlice can't be cloned", false, false);
}
void ClassSlice::SAVE(Slice*, RELOAD::Node*) {
  showerror("This ClassSlice can't be saved", false, false);
}
void ClassSlice::LOAD(Slice*, RELOAD::Node*) {
  showerror("This ClassSlice can't be loaded", false, false);
}

void ClassSlice::CHILDREFRESH(Slice* parent, Slice* child, int32_t index, bool visible_only) {
  DEFAULTCHILDREFRESH(parent, child, index, visible_only);
}

void ClassSlice::CHILDDRAW(Slice* sl, int32_t page) {
  DEFAULTCHILDDRAW(sl, page);
}

namespace {
// The cast is unchecked, and SliceType cannot help, since plain slices are slSpecial too. Use it
// only on slices whose SliceData is a ClassSlice or null.
ClassSlice* class_of(Slice* sl) { return sl ? static_cast<ClassSlice*>(sl->SliceData) : nullptr; }
}  // namespace

// The slice takes over obj and DISPOSECLASSSLICE deletes it later. If no slice can be made, obj is
// not touched and stays with the caller.
Slice* NEWCLASSSLICE(Slice* parent, ClassSlice* obj) {
  Slice* sl = NEWSLICE(parent);
  if (!sl) return nullptr;
  sl->SliceType = slSpecial;
  sl->SliceData = obj;
  INITCLASSSLICEPTRS(sl);
  // Runs after the handlers are set, so INITIALIZE may replace them or add children to the slice.
  if (obj) obj->INITIALIZE(sl);
  return sl;
}

void INITCLASSSLICEPTRS(Slice* sl) {
  sl->Draw = &DRAWCLASSSLICE;
  sl->Dispose = &DISPOSECLASSSLICE;
  sl->Clone = &CLONECLASSSLICE;
  sl->Save = &SAVECLASSSLICE;
  sl->Load = &LOADCLASSSLICE;
  sl->ChildRefresh = &CLASSCHILDREFRESH;
  sl->ChildrenRefresh = &CLASSCHILDRENREFRESH;
  sl->ChildDraw = &CLASSCHILDDRAW;
}

bool INITCLASSSLICEBYNAME(Slice*, const std::string&) { return false; }

void DRAWCLASSSLICE(Slice* sl, int32_t page) {
  if (ClassSlice* obj = class_of(sl))
    obj->DRAW(sl, page);
  else
    DEBUG("DrawClassSlice null ptr");
}

void CLONECLASSSLICE(Slice* source, Slice* copy) {
  if (ClassSlice* obj = class_of(source))
    obj->CLONE(source, copy);
  else
    DEBUG("CloneClassSlice null ptr");
}

void SAVECLASSSLICE(Slice* sl, RELOAD::Node* node) {
  ClassSlice* obj = class_of(sl);
  if (obj && node)
    obj->SAVE(sl, node);
  else
    DEBUG("SaveClassSlice null ptr");
}

void LOADCLASSSLICE(Slice* sl, RELOAD::Node* node) {
  ClassSlice* obj = class_of(sl);
  if (obj && node)
    obj->LOAD(sl, node);
  else
    DEBUG("LoadClassSlice null ptr");
}

void CLASSCHILDREFRESH(Slice* parent, Slice* child, int32_t index, bool visible_only) {
  // The object asked is the parent's, since a parent decides where its children go; the child may
  // be of any type.
  if (ClassSlice* obj = class_of(parent))
    obj->CHILDREFRESH(parent, child, index, visible_only);
  else
    DEBUG("ClassSliceChildRefresh null ptr");
}

void CLASSCHILDRENREFRESH(Slice* parent) {
  if (ClassSlice* obj = class_of(parent))
    obj->CHILDRENREFRESH(parent);
  else
    DEBUG("ClassSliceChildrenRefresh null ptr");
}

void CLASSCHILDDRAW(Slice* sl, int32_t page) {
  if (ClassSlice* obj = class_of(sl))
    obj->CHILDDRAW(sl, page);
  else
    DEBUG("ClassSliceChildDraw null ptr");
}

void DISPOSECLASSSLICE(Slice* sl) {
  ClassSlice* obj = class_of(sl);
  // Not logged, unlike in the other handlers: a slice without an object simply has nothing to
  // delete.
  if (!obj) return;
  delete obj;
  // Cleared so that a second Dispose finds no object and does not delete it twice.
  sl->SliceData = nullptr;
}
