/*
 * Builds slice trees, writes them into RELOAD documents or files, loads them back and checks what
 * survives; cloning is checked the same way. Most tests describe a document as a Tree literal,
 * load it into a root slice, then compare single fields or compare the saved document with an
 * expected one node for node. Loaded and cloned roots are added to the fixture's roots_ list.
 * Several tests also watch the log, because refused input is reported there while the call itself
 * returns normally.
 */
#include "slices/slices.h"

#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gfx/frame.h"
#include "os/workingdir.h"
#include "slices/slicelookup.h"
#include "slices/slicetest.h"
#include "slices/slicetext.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RELOAD::Node;

class SliceSaveTest : public SliceTest {
 protected:
  // A fresh document whose root receives sl.
  DocumentPtr saved(Slice* sl, bool handles = false) {
    // SLICESAVETONODE fills a node that already exists, so the document needs its unnamed root
    // before the call.
    DocumentPtr doc(RELOAD::CREATEDOCUMENT());
    RELOAD::SETROOTNODE(doc.get(), RELOAD::CREATENODE(doc.get(), ""));
    SLICESAVETONODE(sl, RELOAD::DOCUMENTROOT(doc.get()), handles);
    return doc;
  }
  static Node* top(const DocumentPtr& doc) { return RELOAD::DOCUMENTROOT(doc.get()); }
  // A new root slice loaded from the tree.
  Slice* loaded(const Tree& tree, bool handles = false) {
    // The document lives only until this method returns, so tests look at the loaded slice and
    // never at its nodes.
    DocumentPtr doc = make_document(tree);
    roots_.push_back(NEWSLICE(nullptr));  // as the loader makes children: unprotected
    SLICELOADFROMNODE(roots_.back(), top(doc), handles);
    return roots_.back();
  }
  static bool same(Node* a, Node* b) { return RELOAD::EXT::COMPARENODES(a, b, true, true); }
};

// Every generic property with a value other than its default, in the
// writer's order.
Tree every_generic_property(std::vector<Tree> more = {}) {
  // The order matters because the saved result is compared node for node. Flags are written as -1,
  // the form the loader gives them: a clip of 5 would load as -1 and then no longer match. clamph
  // is 0 because an absent clamp loads as 1.
  std::vector<Tree> props = {
      Tree{"lookup", 12},
      Tree{"x", -3},
      Tree{"y", 4},
      Tree{"w", 30},
      Tree{"h", 40},
      Tree{"vis", -1},
      Tree{"editorhidechildren", -1},
      Tree{"paused", -1},
      Tree{"clip", -1},
      Tree{"vx", 2},
      Tree{"vy", -2},
      Tree{"vtickx", 5},
      Tree{"vticky", -1},
      Tree{"tx", 100},
      Tree{"ty", -100},
      Tree{"ttick", 9},
      Tree{"alignh", 1},
      Tree{"alignv", 2},
      Tree{"anchorh", 2},
      Tree{"anchorv", 1},
      Tree{"clamph", 0},
      Tree{"clampv", 2},
      Tree{"padt", 1},
      Tree{"padl", 2},
      Tree{"padr", 3},
      Tree{"padb", 4},
      Tree{"cover", 3},
      Tree{"fill", -1},
      Tree{"fillmode", 2},
      Tree{"sort", 77},
      Tree{"autosort", 5},
      Tree{"extra0", 10},
      Tree{"extra1", -11},
      Tree{"extra2", 12},
      Tree{"type", "Container"},
  };
  // Further properties land after "type". The vector was taken by value, so moving out of it
  // leaves the caller's copy alone.
  for (Tree& t : more) props.push_back(std::move(t));
  return Tree{"", props};
}

TEST_F(SliceSaveTest, GenericPropertiesLoadAndSaveNodeForNode) {
  // Two checks in one: single fields show that each name reaches the right member, and the round
  // trip shows that nothing is lost, added or reordered.
  const Tree tree = every_generic_property();
  Slice* sl = loaded(tree);
  EXPECT_EQ(sl->Lookup, 12);
  EXPECT_EQ(sl->X, -3);
  EXPECT_EQ(sl->Height, 40);
  EXPECT_EQ(sl->EditorHideChildren, -1);
  EXPECT_EQ(sl->VelTicksY, -1);
  EXPECT_EQ(sl->TargY, -100);
  EXPECT_EQ(sl->TargTicks, 9);
  EXPECT_EQ(sl->AnchorHoriz, 2);
  EXPECT_EQ(sl->ClampHoriz, 0);
  EXPECT_EQ(sl->ClampVert, 2);
  EXPECT_EQ(sl->PaddingBottom, 4);
  EXPECT_EQ(sl->CoverChildren, 3);
  EXPECT_EQ(sl->FillMode, 2);
  EXPECT_EQ(sl->Sorter, 77);
  EXPECT_EQ(sl->AutoSort, 5);
  EXPECT_EQ(sl->Extra[1], -11);
  EXPECT_EQ(sl->SliceType, slContainer);
  EXPECT_EQ(sl->Protect, 0);
  DocumentPtr again = saved(sl);
  // The expected document is built afresh from the same Tree, so nothing that loading did to its
  // own document can hide a difference.
  DocumentPtr want = make_document(tree);
  EXPECT_TRUE(same(top(again), top(want)));
}

// Width, height, visibility and type are written even at their defaults; every other property of a
// plain container must be missing from the node.
TEST_F(SliceSaveTest, DefaultsAreLeftOutExceptTheAlwaysWritten) {
  Slice* sl = root();
  // A target without ticks left is not a running move, so this 50 must not appear as "tx".
  sl->TargX = 50;  // no move running
  DocumentPtr doc = saved(sl);
  DocumentPtr want = make_document(
      Tree{"", {Tree{"w", 0}, Tree{"h", 0}, Tree{"vis", -1}, Tree{"type", "Container"}}});
  EXPECT_TRUE(same(top(doc), top(want)));
}

// Each block loads one unusual node. The blocks have their own LogWatch, so a message from one
// case cannot satisfy the next.
TEST_F(SliceSaveTest, OddNodes) {
  {
    SCOPED_TRACE("no vis loads invisible; clamps absent are 1; booleans read as -1");
    // Only type and clip are given, so the other fields show what loading puts in place of missing
    // properties. This differs from a new slice: root() saves with vis -1, while a node without
    // vis loads as 0.
    Slice* sl = loaded(Tree{"", {Tree{"type", "Root"}, Tree{"clip", 5}}});
    EXPECT_EQ(sl->Visible, 0);
    EXPECT_EQ(sl->Clip, -1);
    EXPECT_EQ(sl->ClampHoriz, 1);
    EXPECT_EQ(sl->SliceType, slSpecial);
    EXPECT_EQ(sl->Protect, 0);  // never stored
  }
  // A bad type stops the load part way: the generic properties are already in place, so X is 6,
  // but the children are not read and the slice stays slSpecial.
  for (const char* type : {"Blob", ""}) {
    SCOPED_TRACE(std::string("type \"") + type + "\"");
    LogWatch log;
    Slice* sl = loaded(Tree{"",
                            {Tree{"x", 6}, Tree{"type", type},
                             Tree{"children", {Tree{"", {Tree{"type", "Container"}}}}}}});
    EXPECT_TRUE(log.has(std::string("Could not load slice: invalid type ") + type + "\r\n"));
    EXPECT_EQ(sl->X, 6);
    EXPECT_EQ(sl->NumChildren, 0);
    EXPECT_EQ(sl->SliceType, slSpecial);
  }
  {
    SCOPED_TRACE("missing type");
    LogWatch log;
    // A missing type reads as the empty string, so the message ends with nothing after "type ",
    // just as for the empty type above.
    Slice* sl = loaded(Tree{"", {Tree{"w", 3}}});
    EXPECT_TRUE(log.has("Could not load slice: invalid type \r\n"));
    EXPECT_EQ(sl->Width, 3);
  }
  {
    SCOPED_TRACE("class slices are never known");
    LogWatch log;
    // The class name is what gets reported here, and as with a bad type the children are skipped.
    Slice* sl = loaded(Tree{"",
                            {Tree{"type", "Special"}, Tree{"class", "Widget"},
                             Tree{"children", {Tree{"", {Tree{"type", "Container"}}}}}}});
    EXPECT_TRUE(log.has("Could not load slice: invalid class Widget"));
    EXPECT_EQ(sl->NumChildren, 0);
  }
  {
    SCOPED_TRACE("a bad child stops only itself");
    LogWatch log;
    // The unusable child still takes its place as an slSpecial slice, so the count is 2 and its
    // sibling keeps its position. Child nodes are recognised by being under "children", whatever
    // their own name.
    Slice* sl = loaded(Tree{
        "",
        {Tree{"type", "Container"}, Tree{"children",
                                         {Tree{"", {Tree{"type", "Nope"}}},
                                          Tree{"ignored name", {Tree{"type", "Rectangle"}}}}}}});
    ASSERT_EQ(sl->NumChildren, 2);
    EXPECT_EQ(sl->FirstChild->SliceType, slSpecial);
    EXPECT_EQ(sl->LastChild->SliceType, slRectangle);
  }
  {
    SCOPED_TRACE("integers keep their low 32 bits; strings read as numbers");
    // 2^32 + 7 is 4294967303; dropping everything above bit 31 leaves 7.
    Slice* sl = loaded(
        Tree{"", {Tree{"type", "Container"}, Tree{"x", (int64_t{1} << 32) + 7}, Tree{"y", "-9"}}});
    EXPECT_EQ(sl->X, 7);
    EXPECT_EQ(sl->Y, -9);
  }
}

TEST_F(SliceSaveTest, DrawOptions) {
  // The loader brings values into range: blend_mode into 0..2, so 5 becomes 2 and -3 becomes 0,
  // and opacity into 0..1, so 1.7 becomes 1.0 and -0.5 becomes 0.0.
  struct Case {
    const char* name;
    Tree node;
    int32_t blend, mode;
    float opacity;
  } cases[] = {
      {"absent", Tree{""}, 0, 0, 1.0f},
      {"opacity 1.7, blend mode 5",
       Tree{"", {Tree{"blend", 1}, Tree{"blend_mode", 5}, Tree{"opacity", 1.7}}}, 1, 2, 1.0f},
      {"negative", Tree{"", {Tree{"blend_mode", -3}, Tree{"opacity", -0.5}}}, 0, 0, 0.0f},
      {"in range", Tree{"", {Tree{"blend_mode", 1}, Tree{"opacity", 0.5}}}, 0, 1, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentPtr doc = make_document(c.node);
    DrawOptions opts;
    // A leftover value that no case expects: it shows that a missing "blend" is set to 0 rather
    // than left as it was.
    opts.blend = 9;
    LOADDRAWOPTS(opts, top(doc));
    EXPECT_EQ(opts.blend, c.blend);
    EXPECT_EQ(opts.blend_mode, c.mode);
    // Exact comparison works because 0.0, 0.5 and 1.0 have exact float forms.
    EXPECT_EQ(opts.opacity, c.opacity);
  }
  DrawOptions opts;
  DocumentPtr plain = make_document(Tree{""});
  SAVEDRAWOPTS(opts, top(plain));
  EXPECT_EQ(RELOAD::NUMCHILDREN(top(plain)), 0);  // opacity 1.0 is not written
  // Only the two changed options may appear in the node; the untouched blend is left out like the
  // opacity of 1.0 before.
  opts.opacity = 0.5f;
  opts.blend_mode = 2;
  DocumentPtr half = make_document(Tree{""});
  SAVEDRAWOPTS(opts, top(half));
  DocumentPtr want = make_document(Tree{"", {Tree{"blend_mode", 2}, Tree{"opacity", 0.5}}});
  EXPECT_TRUE(same(top(half), top(want)));
}

TEST_F(SliceSaveTest, AssetPathsStayInsideTheDataFolder) {
  // What counts is ".." as a whole path component: "..hidden.png" and "a/b..c" merely contain two
  // dots and pass. Backslashes separate components too, and absolute paths and drive letters are
  // refused. None of these files is created, so the decision rests on the text of the path.
  const struct {
    const char* path;
    bool ok;
  } cases[] = {
      {"sprites/hero.png", true}, {"..hidden.png", true},   {"a/b..c", true},
      {"/etc/passwd", false},     {"../secret.png", false}, {"a/../../x.png", false},
      {"a\\..\\x.png", false},    {"C:\\x.png", false},     {"..", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    DocumentPtr doc = make_document(Tree{"", {Tree{"asset", c.path}}});
    LogWatch log;
    // A refused path comes back as an empty string, and the log line must appear for exactly those
    // cases.
    EXPECT_EQ(load_asset_prop(top(doc), "asset"), c.ok ? c.path : "");
    EXPECT_EQ(log.has("Ignored asset path outside the data folder"), !c.ok);
  }
}

TEST_F(SliceSaveTest, HandlesAreSavedAndRestoredOnlyWhenAsked) {
  Slice* r = root();
  Slice* a = NEWSLICE(r);
  NEWSLICE(r);
  // Only the first child gets a handle. Its sibling and the root have none, so the property must
  // be missing from their nodes even when handles are asked for.
  SET_PLOTSLICE_HANDLE(a, 7);
  DocumentPtr with = saved(r, true);
  DocumentPtr without = saved(r, false);
  Node* first = RELOAD::FIRSTCHILD(RELOAD::GETCHILDBYNAME(top(with), "children"));
  EXPECT_EQ(RELOAD::GETCHILDNODEINT(first, "tableslot_handle", 0), 7);
  EXPECT_FALSE(RELOAD::GETCHILDNODEEXISTS(RELOAD::NEXTSIBLING(first), "tableslot_handle"));
  EXPECT_FALSE(RELOAD::GETCHILDNODEEXISTS(top(with), "tableslot_handle"));
  EXPECT_FALSE(RELOAD::GETCHILDNODEEXISTS(
      RELOAD::FIRSTCHILD(RELOAD::GETCHILDBYNAME(top(without), "children")), "tableslot_handle"));

  // Without this reset, slot 7 would still belong to the slice that was saved, and the check on
  // plotslices[7] would not start from an empty table.
  init_plotslices();  // a's handle 7 forgotten, as in a fresh run
  Slice* back = root(slSpecial);
  SLICELOADFROMNODE(back, top(with), true);
  EXPECT_EQ(back->FirstChild->TableSlot, 7);
  EXPECT_EQ(slices_run.plotslices[7], back->FirstChild);
  // The same document, which does hold the handle, is loaded without asking for handles: the
  // property must then be ignored.
  Slice* plain = root(slSpecial);
  SLICELOADFROMNODE(plain, top(with), false);
  EXPECT_EQ(plain->FirstChild->TableSlot, 0);
}

TEST_F(SliceSaveTest, HandlesFromAFileAreBounded) {
  // One value below the range, one just past its upper end and one far beyond it.
  for (int64_t handle : {int64_t{-4}, int64_t{kMaxSavedSliceHandle} + 1, int64_t{2000000000}}) {
    SCOPED_TRACE(handle);
    // The table starts afresh for each value, so the size check below sees only the effect of this
    // load.
    init_plotslices();
    LogWatch log;
    Slice* sl =
        loaded(Tree{"", {Tree{"type", "Container"}, Tree{"tableslot_handle", handle}}}, true);
    EXPECT_TRUE(
        log.has("SliceLoadFromNode: ignored invalid tableslot_handle " + std::to_string(handle)));
    EXPECT_EQ(sl->TableSlot, 0);
    // The table is still at 64 entries: an out-of-range handle is turned down before the table
    // grows to hold it.
    EXPECT_EQ(plotslices_last(), 64);
  }
  // The limit itself is still allowed, and here the table must reach far enough to hold the slice
  // at that index.
  Slice* sl = loaded(
      Tree{"", {Tree{"type", "Container"}, Tree{"tableslot_handle", kMaxSavedSliceHandle}}}, true);
  EXPECT_EQ(sl->TableSlot, kMaxSavedSliceHandle);
  EXPECT_EQ(slices_run.plotslices[kMaxSavedSliceHandle], sl);
}

// A chain of n nested slice nodes.
DocumentPtr nested_document(int n) {
  DocumentPtr doc(RELOAD::CREATEDOCUMENT());
  Node* node = RELOAD::CREATENODE(doc.get(), "");
  RELOAD::SETROOTNODE(doc.get(), node);
  // Each pass types the current node and hangs one unnamed slice node under its "children", so n
  // counts the levels below the root. With n = 2 there are three slice nodes, the last typed after
  // the loop. Building in a loop keeps the helper itself free of deep recursion.
  for (int i = 0; i < n; ++i) {
    RELOAD::SETCHILDNODE(node, "type", std::string("Container"));
    node = RELOAD::APPENDCHILDNODE(RELOAD::APPENDCHILDNODE(node, "children"), "");
  }
  RELOAD::SETCHILDNODE(node, "type", std::string("Container"));
  return doc;
}

// Follows first children only, which is enough for the single chains used here; a slice without
// children gives 0.
int32_t depth_below(Slice* sl) {
  int32_t d = 0;
  while (sl->FirstChild) {
    sl = sl->FirstChild;
    ++d;
  }
  return d;
}

TEST_F(SliceSaveTest, NestingDepthIsCapped) {
  // A hundred levels too many, so the load has to cut the chain instead of merely reaching its
  // end.
  DocumentPtr doc = nested_document(kMaxSliceDepth + 100);
  Slice* sl = root(slSpecial);
  LogWatch log;
  SLICELOADFROMNODE(sl, top(doc));
  EXPECT_TRUE(log.has("SliceLoadFromNode: slice tree nested deeper than 1000 levels"));
  EXPECT_EQ(depth_below(sl), kMaxSliceDepth);

  // A deeper chain built in memory: clone and save stop at the cap too.
  Slice* leaf = sl;
  while (leaf->FirstChild) leaf = leaf->FirstChild;
  // The loaded chain is exactly at the cap, so these 50 slices bring it to kMaxSliceDepth + 50.
  // The same LogWatch serves all three operations because each message starts with its own
  // routine's name.
  for (int i = 0; i < 50; ++i) leaf = NEWSLICE(leaf);
  Slice* copy = CLONESLICETREE(sl);
  EXPECT_TRUE(log.has("CloneSliceTree: slice tree nested deeper"));
  EXPECT_EQ(depth_below(copy), kMaxSliceDepth);
  // This copy was never put into roots_, so it is deleted by hand.
  DELETESLICE(copy);
  DocumentPtr out = saved(sl);
  EXPECT_TRUE(log.has("SliceSaveToNode: slice tree nested deeper"));
}

// A tree with something of everything: placement, motion, children of
// several types, a context.
Slice* sample_tree(Slice* r) {
  // Other tests rely on this shape: r has two children, the rectangle first and the hidden layout
  // last, and the text is the rectangle's first child.
  r->Width = 320;
  r->Height = 200;
  r->Lookup = SL_ROOT;
  // r holds the only pointer to the context, and a test that drops it has to delete it first.
  auto* ctx = new SliceCollectionContext;
  ctx->name = "menu";
  r->Context = ctx;
  Slice* a = NEWSLICEOFTYPE(slRectangle, r, 3);
  a->X = 5;
  a->ClampHoriz = 0;
  a->Fill = -1;
  a->FillMode = 1;
  a->PaddingLeft = 2;
  Slice* b = NEWSLICEOFTYPE(slText, a);
  UPDATETEXTSLICE(b);  // sized to its text, as loading sizes it
  b->VelX = 1;
  b->VelTicksX = -1;
  // Gives the container a move in progress, so that target properties are part of the saved tree.
  SETSLICETARG(NEWSLICEOFTYPE(slContainer, a), 9, 8, 3);
  Slice* c = NEWSLICEOFTYPE(slLayout, r);
  c->Visible = 0;
  c->Extra[0] = 42;
  c->CoverChildren = 2;
  NEWSLICEOFTYPE(slLine, c);
  return r;
}

// Saving, loading and saving again must give the same bytes. The id 4 passed to the loader ends up
// in the context but makes no difference to the second file.
TEST_F(SliceSaveTest, CollectionFilesRoundTripByteForByte) {
  FreshFolder folder;
  Slice* original = sample_tree(root());
  SLICESAVETOFILE(original, "one.reld");
  Slice* back = root(slSpecial);
  SLICELOADFROMFILE(back, "one.reld", false, 4);
  ASSERT_NE(back->Context, nullptr);
  auto* ctx = dynamic_cast<SliceCollectionContext*>(back->Context);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->name, "menu");
  EXPECT_EQ(ctx->id, 4);
  EXPECT_EQ(back->SliceType, slContainer);
  EXPECT_EQ(back->LastChild->Visible, 0);
  EXPECT_EQ(back->FirstChild->FirstChild->SliceType, slText);
  SLICESAVETOFILE(back, "two.reld");
  const std::string one = read_file_bytes("one.reld");
  // Two unreadable or empty files would also compare equal, so the first must be shown to hold
  // something.
  EXPECT_FALSE(one.empty());
  EXPECT_EQ(read_file_bytes("two.reld"), one);
}

TEST_F(SliceSaveTest, LoadingFromFileRefusals) {
  FreshFolder folder;
  Slice* sl = root();
  LogWatch log;
  // A file that cannot be read leaves the slice as it was, without a context.
  SLICELOADFROMFILE(sl, "missing.reld");
  EXPECT_TRUE(log.has("SliceLoadFromFile: couldn't read missing.reld"));
  EXPECT_EQ(sl->Context, nullptr);

  SLICESAVETOFILE(sample_tree(root()), "menu.reld");
  // A slice that already has a context is not loaded over; the file is present and valid, so the
  // context alone causes the refusal.
  sl->Context = new SliceCollectionContext;
  SLICELOADFROMFILE(sl, "menu.reld");
  EXPECT_TRUE(log.has("SLICELOADFROMFILE: sl has Context"));
  EXPECT_EQ(sl->NumChildren, 0);
}

TEST_F(SliceSaveTest, CollectionsByKind) {
  FreshFolder folder;
  // Collections are looked up by file name under workingdir, here the fresh folder. The variable
  // is global, so it is cleared at the end; the checks are all EXPECTs, which carry on after a
  // failure and so reach that line.
  workingdir = ".";
  Slice* status = root(slSpecial);
  // No file exists yet for kind 3, so the built-in default fills the slice.
  LOAD_SLICE_COLLECTION(status, 3, 0);
  EXPECT_EQ(status->SliceType, slContainer);
  EXPECT_NE(LOOKUPSLICE(SL_STATUS_PAGE_SELECT, status), nullptr) << "the built-in status screen";

  LogWatch log;
  Slice* none = root(slSpecial);
  // Kind 8 has neither a file nor a default: the slice keeps its type and a warning is logged.
  LOAD_SLICE_COLLECTION(none, 8, 0);
  EXPECT_TRUE(log.has("WARNING: no default slice collection for collection kind 8"));
  EXPECT_EQ(none->SliceType, slSpecial);

  // The names are made of kind and id, negative ids included.
  SLICESAVETOFILE(sample_tree(root()), "slicetree_0_5.reld");
  SLICESAVETOFILE(sample_tree(root()), "slicetree_3_-2.reld");
  Slice* scripted = root(slSpecial);
  LOAD_SLICE_COLLECTION(scripted, 0, 5);
  EXPECT_EQ(static_cast<SliceCollectionContext*>(scripted->Context)->id, 5);
  Slice* styled = root(slSpecial);
  LOAD_SLICE_COLLECTION(styled, 3, -2);
  // The id in the file name and the one in the context can differ: asking for -2 reads
  // slicetree_3_-2.reld but leaves -1 in the context.
  EXPECT_EQ(static_cast<SliceCollectionContext*>(styled->Context)->id, -1);
  EXPECT_EQ(styled->NumChildren, 2);  // the file stood in for the default
  workingdir.clear();
}

TEST_F(SliceSaveTest, CloneCopiesAllButClampsContextAndHandle) {
  Slice* original = sample_tree(root());
  // sample_tree sets this clamp to 0, and the clone would come out with 1.
  original->FirstChild->ClampHoriz = 1;  // clamps are not cloned; keep them out of the comparison
  SET_PLOTSLICE_HANDLE(original->LastChild, 4);
  Slice* copy = CLONESLICETREE(original, true, true);
  // The clone has no parent and the fixture does not know it, so it is added to the list by hand.
  roots_.push_back(copy);
  EXPECT_EQ(copy->Parent, nullptr);
  EXPECT_EQ(copy->Context, nullptr);
  EXPECT_EQ(copy->LastChild->TableSlot, 0);
  // The context's name is saved with a tree and the clone has no context, so the original must
  // lose its own before the two documents can match.
  delete original->Context;
  original->Context = nullptr;
  // The temporary documents live until the end of the full expression, so both root pointers stay
  // valid during the comparison.
  EXPECT_TRUE(same(top(saved(copy)), top(saved(original))));

  Slice* clamped = root();
  clamped->ClampHoriz = clamped->ClampVert = 0;
  Slice* unclamped = CLONESLICETREE(clamped);
  roots_.push_back(unclamped);
  EXPECT_EQ(unclamped->ClampHoriz, 1);
  EXPECT_EQ(unclamped->ClampVert, 1);
}

TEST_F(SliceSaveTest, CloneWithoutSpecialsAndWithMaps) {
  Slice* special = NEWSLICEOFTYPE(slSpecial, nullptr, SL_PLANK_HOLDER);
  roots_.push_back(special);
  Slice* map = NEWSLICEOFTYPE(slMap, special);
  NEWSLICE(map);
  NEWSLICEOFTYPE(slText, special);
  // Going by the results, the second argument chooses whether children are copied and the third
  // whether special slices stay special. Here the special root turns into an ordinary container,
  // losing its lookup code and protection.
  Slice* plain = CLONESLICETREE(special, true, false);
  roots_.push_back(plain);
  EXPECT_EQ(plain->SliceType, slContainer);
  EXPECT_EQ(plain->Lookup, 0);
  EXPECT_EQ(plain->Protect, 0);
  ASSERT_EQ(plain->NumChildren, 1);  // the map and its child left out
  EXPECT_EQ(plain->FirstChild->SliceType, slText);
  // The opposite choice: type, lookup and protection are kept, and no children are copied.
  Slice* exact = CLONESLICETREE(special, false, true);
  roots_.push_back(exact);
  EXPECT_EQ(exact->SliceType, slSpecial);
  EXPECT_EQ(exact->Lookup, SL_PLANK_HOLDER);
  EXPECT_NE(exact->Protect, 0);
  EXPECT_EQ(exact->NumChildren, 0);
  // A map as the root of the clone gives no slice at all, so callers have to expect a null result.
  EXPECT_EQ(CLONESLICETREE(map), nullptr);
  EXPECT_EQ(CLONESLICETREE(nullptr), nullptr);

  // A map survives saving only as a map with nothing of its data.
  Slice* back = root(slSpecial);
  SLICELOADFROMNODE(back, top(saved(map)));
  EXPECT_EQ(back->SliceType, slMap);
}

TEST_F(SliceSaveTest, NullArgumentsAreLogged) {
  LogWatch log;
  DocumentPtr doc = make_document(Tree{""});
  SLICESAVETONODE(nullptr, top(doc));
  SLICESAVETONODE(root(), nullptr);
  SLICELOADFROMNODE(nullptr, top(doc));
  // With no node to read, the caller's default comes back.
  EXPECT_EQ(LOADPROP(nullptr, "x", 4), 4);
  SAVEPROP(nullptr, "x", 1);
  for (const char* m :
       {"SliceSaveToNode null slice ptr", "SliceSaveToNode null node ptr",
        "SliceLoadFromNode null slice ptr", "LoadProp null node ptr", "SaveProp null node ptr"})
    EXPECT_TRUE(log.has(m)) << m;
  // The calls with a null slice were given a real node, and it must still be empty.
  EXPECT_EQ(RELOAD::NUMCHILDREN(top(doc)), 0);
}

}  // namespace
