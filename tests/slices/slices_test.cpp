/*
 * Tests the slice tree itself: linking and moving slices, walking them, creating and deleting each
 * type, handles, paths, dumps and slices backed by a class object. Tests build small trees with
 * root() and kids(), act on them, and compare children_of() with the expected order, so a broken
 * link in a child list shows up as a wrong list. Refused operations are checked twice, by the
 * logged message and by a tree that has not changed. The deletion tests also watch two kinds of
 * shared state: the list of live slices and the table of handles.
 */
#include "slices/slices.h"

#include "formats/reload.h"
#include "slices/slicecount.h"
#include "slices/slicelookup.h"
#include "slices/slicetest.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"
#include "util/vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using SliceTreeTest = SliceTest;
using V = std::vector<Slice*>;

TEST_F(SliceTreeTest, ParentingToSelfOrDescendantIsRefused) {
  Slice* a = root();
  Slice* b = NEWSLICE(a);
  Slice* c = NEWSLICE(b);
  // One target is a grandchild, the other the slice itself. Either link would close a loop in the
  // tree.
  for (Slice* target : {c, a}) {
    LogWatch log;
    SETSLICEPARENT(a, target);
    EXPECT_TRUE(log.has("Attempted to parent a slice to itself or descendents!"));
  }
  EXPECT_EQ(a->Parent, nullptr);
  EXPECT_EQ(children_of(a), V{b});
  EXPECT_EQ(children_of(b), V{c});
}

TEST_F(SliceTreeTest, ReparentingKeepsBothChildListsLinked) {
  Slice* p = root();
  V k = kids(p, 3);
  SETSLICEPARENT(k[1], nullptr);  // the middle one becomes a root
  EXPECT_EQ(children_of(p), (V{k[0], k[2]}));
  EXPECT_EQ(k[1]->Parent, nullptr);
  EXPECT_EQ(k[1]->NextSibling, nullptr);
  EXPECT_EQ(k[1]->PrevSibling, nullptr);
  SETSLICEPARENT(k[1], p);
  // Setting the parent a slice already has is not a no-op. The list goes from k0, k2, k1 to k2,
  // k1, k0.
  SETSLICEPARENT(k[0], p);  // the parent it has: to the end
  EXPECT_EQ(children_of(p), (V{k[2], k[1], k[0]}));

  Slice* q = root();
  SETSLICEPARENT(k[1], q);
  EXPECT_EQ(children_of(p), (V{k[2], k[0]}));
  EXPECT_EQ(children_of(q), V{k[1]});
}

TEST_F(SliceTreeTest, InsertBeforeAndAfter) {
  Slice* p = root();
  V k = kids(p, 2);
  // Made without root() because both end up as children of p, which then owns them.
  Slice* x = NEWSLICE(nullptr);
  Slice* y = NEWSLICE(nullptr);
  INSERTSLICEBEFORE(k[0], x);
  EXPECT_EQ(p->FirstChild, x);
  INSERTSLICEAFTER(k[1], y);
  EXPECT_EQ(p->LastChild, y);
  EXPECT_EQ(children_of(p), (V{x, k[0], k[1], y}));
  // Moving within the list: y before k[0]; x after k[1].
  INSERTSLICEBEFORE(k[0], y);
  INSERTSLICEAFTER(k[1], x);
  EXPECT_EQ(children_of(p), (V{y, k[0], k[1], x}));

  LogWatch quiet;
  // A slice placed next to itself, or where it already is, must not be unlinked and lost; the
  // order stays as it was.
  INSERTSLICEBEFORE(k[0], k[0]);
  INSERTSLICEAFTER(k[0], k[0]);
  INSERTSLICEBEFORE(k[0], y);  // already just before
  EXPECT_EQ(quiet.text(), "");
  EXPECT_EQ(children_of(p), (V{y, k[0], k[1], x}));
}

TEST_F(SliceTreeTest, InsertRefusals) {
  Slice* p = root();
  Slice* child = NEWSLICE(p);
  Slice* grandchild = NEWSLICE(child);
  Slice* loose = root();
  struct Case {
    Slice* sl;
    Slice* newsl;
    bool after;
    const char* message;
  } cases[] = {
      {p, loose, false, "InsertSliceBefore: Root shouldn't have siblings"},
      {p, loose, true, "InsertSliceAfter: Root shouldn't have siblings"},
      {grandchild, p, false,
       "InsertSliceBefore: attempted to parent a slice to itself or descendents"},
      {grandchild, p, true, "Attempted to parent a slice to itself or descendents!"},
      {nullptr, loose, false, "InsertSliceBefore: null sl"},
      {p, nullptr, true, "InsertSliceAfter: null newsl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    LogWatch log;
    (c.after ? INSERTSLICEAFTER : INSERTSLICEBEFORE)(c.sl, c.newsl);
    EXPECT_TRUE(log.has(c.message));
  }
  EXPECT_EQ(children_of(p), V{child});
  EXPECT_EQ(children_of(child), V{grandchild});
  EXPECT_EQ(loose->Parent, nullptr);
}

TEST_F(SliceTreeTest, SwapSiblings) {
  Slice* p = root();
  V k = kids(p, 3);
  // The two ends are swapped around a middle slice, so the parent's first and last pointers move
  // as well.
  SWAPSIBLINGSLICES(k[0], k[2]);
  EXPECT_EQ(children_of(p), (V{k[2], k[1], k[0]}));

  Slice* other = NEWSLICE(root());
  Slice* a = root();
  Slice* b = root();
  // The first pair has different parents. The second pair has none, and two roots do not count as
  // siblings though their parent pointers are equal.
  for (auto [x, y] : {std::pair{k[0], other}, std::pair{a, b}}) {
    LogWatch log;
    SWAPSIBLINGSLICES(x, y);
    EXPECT_TRUE(log.has("SwapSiblingSlices: slices are not siblings"));
  }
  EXPECT_EQ(children_of(p), (V{k[2], k[1], k[0]}));
}

TEST_F(SliceTreeTest, UnlinkAndRelinkChildren) {
  Slice* p = root();
  V k = kids(p, 3);
  // UNLINKCHILDREN fills a list that is already as long as the number of children.
  V list(3);
  UNLINKCHILDREN(p, list);
  EXPECT_EQ(list, k);
  EXPECT_EQ(children_of(p), V{});
  for (Slice* c : k) EXPECT_EQ(c->Parent, nullptr);
  // The children are relinked in list order, so reordering the list while they are detached
  // reorders the tree.
  std::swap(list[0], list[2]);
  RELINKCHILDREN(p, list);
  EXPECT_EQ(children_of(p), (V{k[2], k[1], k[0]}));

  Slice* extra = root();
  LogWatch log;
  // Refused while p has children, and the slice in the list stays a root.
  RELINKCHILDREN(p, V{extra});
  EXPECT_TRUE(log.has("RELINKCHILDREN: Already has children"));
  EXPECT_EQ(children_of(p), (V{k[2], k[1], k[0]}));
  EXPECT_EQ(extra->Parent, nullptr);
}

TEST_F(SliceTreeTest, WalksAndIndices) {
  // r: a(a1, a2(a21)), b(b1); a sibling s of r's parent chain must not be visited.
  Slice* top = root();
  Slice* r = NEWSLICE(top);
  Slice* s = NEWSLICE(top);
  Slice* a = NEWSLICE(r);
  Slice* a1 = NEWSLICE(a);
  Slice* a2 = NEWSLICE(a);
  Slice* a21 = NEWSLICE(a2);
  Slice* b = NEWSLICE(r);
  Slice* b1 = NEWSLICE(b);
  V walk;
  // Parents come before their children. Passing r as the root ends the walk after b1, where it
  // would otherwise climb to r's sibling s.
  for (Slice* sl = r; sl; sl = NEXTDESCENDENT(sl, r)) walk.push_back(sl);
  EXPECT_EQ(walk, (V{r, a, a1, a2, a21, b, b1}));
  EXPECT_EQ(NEXTDESCENDENT(b1, nullptr), s);  // no root: the rest of the whole tree

  EXPECT_EQ(FINDROOTSLICE(a21), top);
  EXPECT_TRUE(ISANCESTOR(a21, r));
  // A slice is not its own ancestor.
  EXPECT_FALSE(ISANCESTOR(r, r));
  EXPECT_FALSE(ISANCESTOR(a21, s));
  EXPECT_EQ(SLICECHILDBYINDEX(a, 1), a2);
  // An index past the end or below zero gives null, with no wrapping round.
  EXPECT_EQ(SLICECHILDBYINDEX(a, 2), nullptr);
  EXPECT_EQ(SLICECHILDBYINDEX(a, -1), nullptr);
  EXPECT_EQ(SLICEINDEXAMONGSIBLINGS(s), 1);
  LogWatch log;
  EXPECT_EQ(SLICEINDEXAMONGSIBLINGS(top), 0);
  EXPECT_EQ(log.text(), "");
}

// ---- Creation, deletion and types

TEST_F(SliceTreeTest, NewSliceDefaults) {
  Slice* p = root();
  Slice* first = NEWSLICE(p);
  Slice* sl = NEWSLICE(p);
  EXPECT_EQ(p->LastChild, sl);
  EXPECT_EQ(sl->PrevSibling, first);
  EXPECT_TRUE(sl->Visible);
  EXPECT_EQ(sl->ClampHoriz, 1);
  EXPECT_EQ(sl->ClampVert, 1);
  EXPECT_EQ(sl->Width, 0);
  EXPECT_EQ(sl->Height, 0);
  // A plain new slice is a Special without a Draw hook, and its clamp code 1 means no clamping.
  EXPECT_EQ(sl->SliceType, slSpecial);
  EXPECT_EQ(sl->ChildRefresh, &DEFAULTCHILDREFRESH);
  EXPECT_EQ(sl->Draw, nullptr);
}

TEST_F(SliceTreeTest, EveryTypeCodeCanBeMadeAndDeleted) {
  Slice* p = root();
  // Runs through the codes 1 to kLastSliceType, so a type added to that range is tested here
  // without further work.
  for (int32_t code = 1; code <= kLastSliceType; ++code) {
    SCOPED_TRACE(code);
    Slice* sl = NEWSLICEOFTYPE(code, p, 7);
    ASSERT_NE(sl, nullptr);
    EXPECT_EQ(sl->SliceType, code);
    EXPECT_EQ(sl->Lookup, 7);
    EXPECT_EQ(sl->Parent, p);
    EXPECT_EQ(sl->Protect != 0, code == slSpecial || code == slMap);
    // Name and code must convert both ways, which fails if two types share a name.
    EXPECT_EQ(SLICETYPEBYNAME(SLICETYPENAME(code)), code);
    NEWSLICE(sl);  // with a child
    DELETESLICE(sl);
    // DELETESLICE takes the variable by reference and sets it to null.
    EXPECT_EQ(sl, nullptr);
  }
  EXPECT_EQ(children_of(p), V{});
}

TEST_F(SliceTreeTest, BadTypeCodeGivesUnprotectedSpecial) {
  Slice* p = root();
  LogWatch log;
  Slice* sl = NEWSLICEOFTYPE(14, p, 7);
  EXPECT_TRUE(log.has("NewSliceByType: type 14 is invalid"));
  EXPECT_EQ(sl->SliceType, slSpecial);
  // Asking for slSpecial by its own code gives a protected slice; the fallback for a bad code does
  // not.
  EXPECT_EQ(sl->Protect, 0);
  EXPECT_EQ(sl->Lookup, 7);
  EXPECT_EQ(sl->Parent, p);
}

TEST_F(SliceTreeTest, TypeNames) {
  EXPECT_EQ(SLICETYPENAME(0), "Unknown");
  EXPECT_EQ(SLICETYPENAME(14), "Unknown");
  EXPECT_EQ(SLICETYPENAME(nullptr), "<null ptr>");
  // Two names lead to code 1, and the lookup is case-sensitive: "rectangle" is not recognised.
  EXPECT_EQ(SLICETYPEBYNAME("Root"), 1);
  EXPECT_EQ(SLICETYPEBYNAME("Special"), 1);
  LogWatch log;
  EXPECT_EQ(SLICETYPEBYNAME("rectangle"), -1);
  EXPECT_TRUE(log.has("Unrecognized slice name \"rectangle\""));
}

// Records the order of Dispose hooks and of the deletions they see.
std::vector<std::string> events;
void recording_dispose(Slice* sl) {
  // Notes the number of children and whether a parent is still set, to show how much of the tree
  // is intact when the hook runs.
  events.push_back("dispose " + std::to_string(sl->Extra[0]) + " children " +
                   std::to_string(sl->NumChildren) + (sl->Parent ? " parented" : ""));
}

TEST_F(SliceTreeTest, DeleteRunsDisposeFirstThenChildrenInOrder) {
  events.clear();
  Slice* p = root();
  Slice* sl = NEWSLICE(p);
  sl->Extra[0] = 9;
  sl->Dispose = &recording_dispose;
  for (int i = 1; i <= 3; ++i) {
    Slice* c = NEWSLICE(sl);
    c->Extra[0] = i;
    c->Dispose = &recording_dispose;
  }
  // The hook of the deleted slice runs while its 3 children and its parent are still linked. The
  // children follow from first to last, each still attached to its parent.
  DELETESLICE(sl);
  EXPECT_EQ(sl, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{
                        "dispose 9 children 3 parented", "dispose 1 children 0 parented",
                        "dispose 2 children 0 parented", "dispose 3 children 0 parented"}));
  EXPECT_EQ(children_of(p), V{});
  Slice* none = nullptr;
  DELETESLICE(none);
}

TEST_F(SliceTreeTest, DeleteWithDebugDepthLogsTheTree) {
  Slice* sl = NEWSLICEOFTYPE(slContainer, nullptr, SL_ROOT);
  NEWSLICEOFTYPE(slText, sl);
  LogWatch log;
  DELETESLICE(sl, 1);
  // The dump indents by one more space per level, so the child Text has two spaces after the mark.
  EXPECT_TRUE(log.has("! Container root\r\n"));
  EXPECT_TRUE(log.has("!  Text \r\n"));
}

TEST_F(SliceTreeTest, DeletingAVeryDeepChainNeedsNoRecursion) {
  // Built from the bottom up, so each link is one step.
  Slice* top = NEWSLICE(nullptr);
  for (int i = 0; i < 200000; ++i) {
    Slice* above = NEWSLICE(nullptr);
    SETSLICEPARENT(top, above);
    top = above;
  }
  // With 200000 levels, a deletion that called itself for each child could use up the stack.
  DELETESLICE(top);
  EXPECT_EQ(top, nullptr);
}

TEST_F(SliceTreeTest, ReleasingDetachedTreesLeavesTheScreensTree) {
  // Clears leftovers first, so that before counts slices the later releases will not take away.
  release_detached_slice_trees();
  const int64_t before = LIVE_SLICE_COUNT();
  Slice* shown = NEWSLICEOFTYPE(slContainer, slices_run.screen_slice);
  kids(shown, 2);
  kids(NEWSLICEOFTYPE(slContainer, nullptr), 3);
  Slice* gone = NEWSLICEOFTYPE(slContainer, nullptr);
  Slice* held = NEWSLICEOFTYPE(slContainer, nullptr);
  // Cut off from its parent, this slice can be found only through the list of live slices, not by
  // walking down from held.
  ORPHANSLICE(kids(held, 2)[0]);  // a root of its own now
  DELETESLICE(gone);  // made between the others: they stay listed
  // Three under the screen (shown and 2 children), four in the unnamed tree, and three from held
  // and its children, one of which is now separate. gone no longer counts.
  EXPECT_EQ(LIVE_SLICE_COUNT(), before + 3 + 4 + 3);
  release_detached_slice_trees();
  EXPECT_EQ(LIVE_SLICE_COUNT(), before + 3);
  EXPECT_EQ(children_of(shown).size(), 2u);
  DELETESLICE(shown);
  EXPECT_EQ(LIVE_SLICE_COUNT(), before);
  release_detached_slice_trees();  // nothing left to release
  EXPECT_EQ(LIVE_SLICE_COUNT(), before);
}

TEST_F(SliceTreeTest, TheModuleResetsKeepTheLiveListAndTheTypeTable) {
  // Slices made before the resets are still listed after them: deleting one
  // unlinks it and release_detached_slice_trees still finds the rest.
  reset_slices_run();  // the screen's tree goes
  release_detached_slice_trees();
  const int64_t before = LIVE_SLICE_COUNT();
  Slice* older = NEWSLICEOFTYPE(slContainer, nullptr);
  Slice* child = kids(older, 2)[0];
  NEWSLICEOFTYPE(slContainer, nullptr);
  reset_slices_game();
  reset_slices_run();
  // older, its 2 children and the single container make 4; neither reset may drop them from the
  // list.
  EXPECT_EQ(LIVE_SLICE_COUNT(), before + 4);
  EXPECT_NE(NEWSLICEOFTYPE(slText, nullptr)->Draw, nullptr) << "the type table is still filled";
  DELETESLICE(child);
  // Still 4: the Text slice made two lines up added one and this deletion took one away.
  EXPECT_EQ(LIVE_SLICE_COUNT(), before + 4);
  release_detached_slice_trees();
  EXPECT_EQ(LIVE_SLICE_COUNT(), before);
}

TEST_F(SliceTreeTest, DeleteClearsOnlyAMatchingHandle) {
  Slice* p = root();
  Slice* owned = NEWSLICE(p);
  Slice* liar = NEWSLICE(p);
  Slice* other = NEWSLICE(p);
  SET_PLOTSLICE_HANDLE(owned, 2);
  SET_PLOTSLICE_HANDLE(other, 3);
  // Raises the search position above entries 2 and 3, so that freeing entry 2 counts as a handle
  // freed below it.
  slices_game.next_handle_search = 10;
  liar->TableSlot = 3;  // entry 3 holds another slice
  {
    LogWatch log;
    DELETESLICE(liar);
    // The paths number children from 0: liar is the second child and other the third.
    EXPECT_TRUE(log.has("TableSlot mismatch! Slice /Container[1]/Special slot is 3 which has "
                        "/Container[2]/Special"));
  }
  EXPECT_EQ(slices_run.plotslices[3], other);
  // Deleting liar freed no handle, so the counter stays 0 and entry 3 still points at its real
  // holder.
  EXPECT_EQ(slices_game.handles_freed_below_search, 0);
  DELETESLICE(owned);
  EXPECT_EQ(slices_run.plotslices[2], nullptr);
  EXPECT_EQ(slices_game.handles_freed_below_search, 1);

  other->TableSlot = 500;  // beyond the table
  LogWatch log;
  EXPECT_FALSE(CHECKTABLESLOTOK(other));
  // By now the two slices before it are deleted, so other has become child 0 in the path.
  EXPECT_TRUE(log.has("TableSlot for /Container[0]/Special is invalid: 500"));
}

TEST_F(SliceTreeTest, ReplaceSliceType) {
  Slice* c = root();
  c->X = 4;
  c->Lookup = 12;
  V k = kids(c, 2);
  int marker = 0;
  Slice* rect = NEWSLICEOFTYPE(slRectangle, nullptr);
  rect->Dispose(rect);  // its own record goes; a stack value stands in
  rect->SliceData = &marker;
  rect->Dispose = nullptr;  // the record is a stack value here
  // Type, record and hooks move over to c while its position, lookup code and children stay its
  // own. The donor slice is used up and its pointer becomes null.
  REPLACESLICETYPE(c, rect);
  EXPECT_EQ(rect, nullptr);
  EXPECT_EQ(c->SliceType, slRectangle);
  EXPECT_EQ(c->SliceData, &marker);
  EXPECT_EQ(c->X, 4);
  EXPECT_EQ(c->Lookup, 12);
  EXPECT_EQ(children_of(c), k);
  // The record is a local variable, so the slice must let go of its address before the function
  // returns.
  c->SliceData = nullptr;

  Slice* parented = NEWSLICE(c);
  LogWatch log;
  REPLACESLICETYPE(c, parented);
  EXPECT_TRUE(log.has("ReplaceSliceType: Only works with orphaned slices"));
  // A refused replacement leaves the donor alive and its pointer unchanged.
  EXPECT_NE(parented, nullptr);
  EXPECT_EQ(c->SliceType, slRectangle);
}

TEST_F(SliceTreeTest, ReportSliceTypeError) {
  Slice* sl = root(slRectangle);
  LogWatch log;
  // The message names the actual type, the path, the address as a decimal number and the type that
  // was wanted.
  REPORT_SLICE_TYPE_ERR(sl, slText);
  EXPECT_TRUE(log.has("Attempt to treat slice Rectangle slice (/Rectangle) " +
                      std::to_string(reinterpret_cast<uintptr_t>(sl)) + " as a Text"));
}

// ---- Contexts, paths and the debug dump

TEST_F(SliceTreeTest, CollectionContextDescription) {
  SliceCollectionContext ctx;
  EXPECT_EQ(ctx.DESCRIPTION(), "Collection");
  ctx.id = 4;
  ctx.name = "menu";
  EXPECT_EQ(ctx.DESCRIPTION(), "Collection 4 menu");

  // The name is saved only when there is one; the id never.
  DocumentPtr doc = make_document(Tree{""});
  ctx.SAVE(RELOAD::DOCUMENTROOT(doc.get()));
  EXPECT_EQ(RELOAD::GETCHILDNODESTR(RELOAD::DOCUMENTROOT(doc.get()), "collection_name"), "menu");
  EXPECT_EQ(RELOAD::NUMCHILDREN(RELOAD::DOCUMENTROOT(doc.get())), 1);
  SliceCollectionContext empty;
  DocumentPtr none = make_document(Tree{""});
  empty.SAVE(RELOAD::DOCUMENTROOT(none.get()));
  EXPECT_EQ(RELOAD::NUMCHILDREN(RELOAD::DOCUMENTROOT(none.get())), 0);
  ctx.LOAD(RELOAD::DOCUMENTROOT(none.get()));
  EXPECT_EQ(ctx.name, "");
}

TEST_F(SliceTreeTest, SlicePaths) {
  Slice* r = NEWSLICEOFTYPE(slContainer, nullptr, SL_ROOT);
  roots_.push_back(r);
  NEWSLICE(r);
  Slice* text = NEWSLICEOFTYPE(slText, r);
  // The number in brackets is the child's index within the slice named before it. A lookup code
  // with a name shows that name; 12 has none and shows as Lookup12.
  EXPECT_EQ(SLICEPATH(text), "/Container(root)[1]/Text");
  Slice* rect = root(slRectangle);
  rect->Lookup = 12;
  EXPECT_EQ(SLICEPATH(rect), "/Rectangle(Lookup12)");
}

TEST_F(SliceTreeTest, DebugDumpIncludesFollowingSiblings) {
  Slice* p = root();
  Slice* a = NEWSLICEOFTYPE(slSpecial, p);
  Slice* b = NEWSLICEOFTYPE(slRectangle, p);
  NEWSLICEOFTYPE(slText, b);
  a->X = 3;
  a->Y = -1;
  a->Width = 10;
  a->Height = 5;
  a->Visible = 0;
  a->Extra[2] = 8;
  LogWatch log;
  // Starting at a, the dump goes on to its sibling b and b's child. The (P) marks a protected
  // slice, and visible and extra values are printed when they differ from the defaults, so b's
  // line has neither.
  SLICEDEBUGDUMPTREE(a, 2);
  EXPECT_TRUE(
      log.has("!   Special (P) lookup: handle:0 pos:3,-1 size:10*5 visible:false extra2:8\r\n"));
  EXPECT_TRUE(log.has("!   Rectangle lookup: handle:0 pos:0,0 size:0*0\r\n"));
  EXPECT_TRUE(log.has("!    Text lookup:"));
}

TEST_F(SliceTreeTest, ElementTypeTables) {
  Slice* a = root();
  Slice** v = nullptr;
  V_NEW(v, 0, 2);
  V_APPEND(v, a);
  V_APPEND(v, static_cast<Slice*>(nullptr));
  EXPECT_EQ(v[0], a);
  EXPECT_EQ(array_type(v)->name, std::string("Slice ptr"));
  EXPECT_EQ(SLICE_PTR_COMPARE_FUNC(&v[0], &v[0]), 0);
  EXPECT_NE(SLICE_PTR_COMPARE_FUNC(&v[0], &v[1]), 0);
  // The copy is a new cell holding the same pointer, not a new slice, so deleting the cell leaves
  // a alone.
  void* cell = SLICE_PTR_COPY(&v[0]);
  EXPECT_EQ(*static_cast<Slice**>(cell), a);
  SLICE_PTR_DELETE(cell);
  array_t av = v;
  // Frees the vector but not the slices its elements point to; a stays in the fixture's hands.
  array_free(&av);
  EXPECT_EQ(type_table_slicecontext_ptr.name, std::string("SliceContext ptr"));
}

// ---- Class slices

struct CountingClass : ClassSlice {
  static inline int live = 0;
  static inline int initialized = 0;
  CountingClass() { ++live; }
  ~CountingClass() override { --live; }
  void INITIALIZE(Slice*) override { ++initialized; }
};

TEST_F(SliceTreeTest, ClassSliceOwnsItsObject) {
  CountingClass::initialized = 0;  // a repeated run starts counting again
  Slice* p = root();
  // The slice takes ownership of the object here, and INITIALIZE has run once by the time the call
  // returns.
  Slice* sl = NEWCLASSSLICE(p, new CountingClass);
  EXPECT_EQ(CountingClass::initialized, 1);
  EXPECT_EQ(sl->SliceType, slSpecial);
  EXPECT_EQ(sl->ChildRefresh, &CLASSCHILDREFRESH);
  // The base class places children as the default hook does.
  sl->ScreenX = 10;
  Slice* child = NEWSLICE(sl);
  child->X = 5;
  sl->ChildRefresh(sl, child, -1, false);
  // 10 + 5 = 15, the same sum the default hook gives for a plain child.
  EXPECT_EQ(child->ScreenX, 15);
  LogWatch log;
  // The class has no clone support, so the attempt is logged. The result is still passed to
  // DELETESLICE, and the live count of 0 at the end covers it too.
  Slice* copy = CLONESLICETREE(sl, false, true);
  EXPECT_TRUE(log.has("This ClassSlice can't be cloned"));
  DELETESLICE(copy);
  DELETESLICE(sl);
  EXPECT_EQ(CountingClass::live, 0);
  EXPECT_FALSE(INITCLASSSLICEBYNAME(p, ""));
  // A class that exists in C++ but was not registered under its name cannot be created by that
  // name.
  EXPECT_FALSE(INITCLASSSLICEBYNAME(p, "CountingClass"));
}

}  // namespace
