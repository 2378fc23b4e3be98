// Slice handles, the tree and lifecycle from scripts: creation, collections,
// clones and frees, navigation, reparenting and reordering under the protect
// rules, sorting, lookup codes, extra words and what a slice stands for.
#include "commands/slicecmdtest.h"

#include "gamedata/gen.h"
#include "map/camera.h"
#include "map/textbox.h"
#include "map/walkabouts.h"
#include "os/workingdir.h"
#include "script/slicehandles.h"
#include "slices/slicecount.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/textboxstate.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace slicecmdtest;

std::string s(int32_t n) { return std::to_string(n); }

// Adds nothing to its base; it gives the tests their suite name and serves as the base of the
// collection fixture further down.
class SliceTreeCommandsTest : public SliceCommandTest {};

// The width of -5 must be stored unchanged: the command doesn't clamp sizes. The second container
// shows that new slices go to the end of the layer, right behind the first.
TEST_F(SliceTreeCommandsTest, CreatecontainerAppendsToTheScriptLayerWithSizeAsGiven) {
  const int32_t first = run_command(kCreatecontainer, {-5, 10});
  const int32_t second = run_command(kCreatecontainer, {3, 4});
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_NE(first, second);
  Slice* a = slice_of(first);
  EXPECT_EQ(a->SliceType, slContainer);
  EXPECT_EQ(a->Width, -5);
  EXPECT_EQ(a->Height, 10);
  EXPECT_EQ(a->Lookup, 0);
  EXPECT_EQ(a->Protect, 0);
  EXPECT_EQ(state_game.SliceTable.ScriptLayer->LastChild, slice_of(second));
  EXPECT_EQ(a->NextSibling, slice_of(second));
  EXPECT_EQ(a->Parent, state_game.SliceTable.ScriptLayer);
  EXPECT_TRUE(reports.empty());
}

// Near the bound on live slices a clone is counted whole before it is made;
// past the bound nothing is made and the script gets a limit error.
TEST_F(SliceTreeCommandsTest, ScriptsKeepABoundedNumberOfSlices) {
  // The argument of container and the second one of child_of are lookup codes. The box and its
  // child make a tree of 2 slices.
  const int32_t box = container(7);
  child_of(box, 8);
  // The filling stops one short of the bound, at 199999. A clone of the whole tree would give
  // 199999 + 2 = 200001 and is refused, while the box alone gives exactly 200000 and fits. After
  // that even one container is too many.
  Slice* filler = NEWSLICE(state_game.SliceTable.ScriptLayer);
  while (LIVE_SLICE_COUNT() < kMaxLiveSlices - 1) NEWSLICE(filler);
  const std::string bound = "scripts may keep at most 200000 slices; ";
  EXPECT_EQ(run_command(kCloneslice, {box, 1}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{6, named(kCloneslice, bound + "199999 exist and 2 more were asked for")}}))
      << "the box alone fits, its tree not";
  EXPECT_NE(run_command(kCloneslice, {box, 0}), 0);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(run_command(kCreatecontainer, {1, 1}), 0);
  EXPECT_EQ(reports,
            (std::vector<Report>{{6, named(kCreatecontainer, bound + "200000 exist and 1 more were asked for")}}));
  // Neither refusal left anything behind, and the one clone that was allowed brought the count
  // exactly to the bound.
  EXPECT_EQ(LIVE_SLICE_COUNT(), kMaxLiveSlices);
  DELETESLICE(filler);
  // Deleting the filler makes room again, so the bound applies to slices alive now and not to all
  // that were ever made.
  EXPECT_NE(run_command(kCreatecontainer, {1, 1}), 0);
}

// The rows share slices and must run in this order: the box is freed in the third, and the next
// two use the dead handles of the box and its child. Refusals for protection are level 5 errors,
// while a dead or zero handle is only a level 2 warning.
TEST_F(SliceTreeCommandsTest, FreesliceRefusesProtectedSlicesAndWarnsOnDeletedHandles) {
  const int32_t layer = run_command(kSpritelayer, {});
  const int32_t map_layer = handle_of(state_game.SliceTable.MapLayer[0]);
  const int32_t box = container(7);
  const int32_t inner = child_of(box, 8);
  struct Case {
    const char* what;
    int32_t handle;
    std::vector<Report> reports;
  };
  const Case cases[] = {
      {"the script layer", layer, {{5, "free slice: cannot free protected Special slice " + s(layer)}}},
      {"a map layer", map_layer, {{5, "free slice: cannot free protected Map slice " + s(map_layer)}}},
      {"a container with a child", box, {}},
      {"the container again", box, {{2, "freeslice: slice handle " + s(box) + " has already been deleted"}}},
      {"its child went with it", inner, {{2, "freeslice: slice handle " + s(inner) + " has already been deleted"}}},
      {"handle 0", 0, {{2, "freeslice: invalid slice handle 0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(kFreeslice, {c.handle}), 0);
    EXPECT_EQ(reports, c.reports);
  }
  // The handles of the refused slices must still lead to the very same slices, which a deletion
  // followed by a new slice wouldn't give.
  EXPECT_EQ(slice_of(layer), state_game.SliceTable.ScriptLayer);
  EXPECT_EQ(slice_of(map_layer), state_game.SliceTable.MapLayer[0]);
  EXPECT_EQ(slice_of(box), nullptr);
  EXPECT_EQ(state_game.SliceTable.ScriptLayer->NumChildren, 0);
}

TEST_F(SliceTreeCommandsTest, TheShownTextBoxsRootCanNeitherBeFreedNorMoved) {
  // The text box holds its root slice: a script freeing it, or moving it
  // somewhere it could free it from, would leave the box a freed slice.
  INIT_TEXT_BOX_SLICES(state_play.text_box_display);
  Slice* root = state_play.text_box_display.root_slice;
  // The lookup hands a script a usable handle for a slice the engine made, and this is how a
  // script could get hold of the root at all.
  const int32_t h = run_command(kLookupslice, {SL_TEXTBOX_ROOT, 0});
  ASSERT_EQ(slice_of(h), root);
  const int32_t box = container(1);
  run_command(kFreeslice, {h});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "free slice: cannot free protected Container slice " + s(h)}}));
  run_command(kSetparent, {h, box});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "set parent: cannot reparent protected Container slice " + s(h)}}));
  // Moving beside a slice with another parent would change the root's parent as well, so this
  // command has to refuse just as setparent does, though with its own message.
  run_command(kMoveslicebelow, {h, box});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "moveslicebelow: tried to change the parent of a protected slice"}}));
  EXPECT_EQ(slice_of(h), root);
  EXPECT_EQ(root->Parent, state_game.SliceTable.TextBox);
  // Its parts are looked up by code each time, so a script may free them.
  run_command(kFreeslice, {run_command(kLookupslice, {SL_TEXTBOX_BOX, 0})});
  EXPECT_TRUE(reports.empty());
  // Nothing is checked after this call. It has to run to its end with the slice of code
  // SL_TEXTBOX_BOX gone.
  UPDATE_TEXTBOX();
}

// Reads a small fixed tree, a container with the children a, b and c, from different sides. No row
// changes it, so the rows don't depend on each other. 0 stands for "no such slice", as for the
// parent of the root, a sibling past either end, or a child index below 0 or equal to the child
// count.
TEST_F(SliceTreeCommandsTest, NavigationHandsOutHandlesForEngineSlices) {
  const int32_t parent = container(1);
  const int32_t a = child_of(parent, 2), b = child_of(parent, 3), c = child_of(parent, 4);
  // A start handle of 0 searches from the root of the whole slice tree.
  const int32_t root = run_command(kLookupslice, {SL_ROOT, 0});
  ASSERT_NE(root, 0);
  EXPECT_EQ(slice_of(root), state_game.SliceTable.Root);
  const int32_t layer = run_command(kSpritelayer, {});
  struct Case {
    const char* what;
    int32_t cmd;
    std::vector<int32_t> args;
    int32_t result;
  };
  // Child and sibling indexes count from 0, so the last of three children answers 2.
  // checkparentage takes the slice first and the possible ancestor second, and looks further than
  // the direct parent: a sits two levels below the script layer and still answers 1.
  const Case cases[] = {
      {"parent", kParentslice, {a}, parent},
      {"parent of the container is the script layer", kParentslice, {parent}, layer},
      {"root has no parent", kParentslice, {root}, 0},
      {"first child", kFirstchild, {parent}, a},
      {"last child", kLastchild, {parent}, c},
      {"no children", kFirstchild, {a}, 0},
      {"next", kNextsibling, {a}, b},
      {"no next", kNextsibling, {c}, 0},
      {"previous", kPrevioussibling, {b}, a},
      {"no previous", kPrevioussibling, {a}, 0},
      {"child count", kChildcount, {parent}, 3},
      {"child 1", kSlicechild, {parent, 1}, b},
      {"child at childcount", kSlicechild, {parent, 3}, 0},
      {"negative child", kSlicechild, {parent, -1}, 0},
      {"sibling index of the last", kSlicesiblingindex, {c}, 2},
      {"sibling index of the root", kSlicesiblingindex, {root}, 0},
      {"ancestor", kCheckparentage, {a, layer}, 1},
      {"not its own ancestor", kCheckparentage, {a, a}, 0},
      {"a child is no ancestor", kCheckparentage, {parent, a}, 0},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    EXPECT_EQ(run_command(cs.cmd, cs.args), cs.result);
  }
  EXPECT_TRUE(reports.empty());
  // An engine slice keeps the handle it was given.
  EXPECT_EQ(run_command(kParentslice, {parent}), layer);
}

// checkparentage and setparent look at both handles and may report twice. The two move commands
// stop at the first bad one, so their second handle is only reported when the first is valid,
// which is what the call with a and 999 is for.
TEST_F(SliceTreeCommandsTest, TwoHandleChecksReportBothOrOnlyTheFirst) {
  const int32_t a = container(1);
  EXPECT_EQ(run_command(kCheckparentage, {0, 999}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, "checkparentage: invalid slice handle 0"},
                                          {5, "checkparentage: invalid slice handle 999"}}));
  run_command(kSetparent, {-1, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "setparent: invalid slice handle -1"},
                                          {5, "setparent: invalid slice handle 0"}}));
  run_command(kMoveslicebelow, {0, 999});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kMoveslicebelow, "invalid slice handle 0")}}));
  run_command(kMovesliceabove, {a, 999});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kMovesliceabove, "invalid slice handle 999")}}));
  run_command(kLookupslice, {5, 999});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "lookupslice: invalid slice handle 999"}}));
}

// Code 40 is used twice, on the outer slice and on its grandchild. From the root or from outer
// itself the outer one is met first; from inner only the grandchild is left to find.
TEST_F(SliceTreeCommandsTest, LookupsliceSearchesPreOrderFromTheStartSliceItself) {
  const int32_t outer = container(40);
  const int32_t inner = child_of(outer, 41);
  const int32_t deeper = child_of(inner, 40);
  EXPECT_EQ(run_command(kLookupslice, {SL_SCRIPT_LAYER, 0}), run_command(kSpritelayer, {}));
  // Code 0 is what a slice without a lookup code has, so asking for it finds nothing.
  EXPECT_EQ(run_command(kLookupslice, {0, 0}), 0);
  EXPECT_EQ(run_command(kLookupslice, {40, 0}), outer);
  EXPECT_EQ(run_command(kLookupslice, {40, outer}), outer);
  EXPECT_EQ(run_command(kLookupslice, {40, inner}), deeper);
  // inner carries code 41 but is the parent of the start slice: the search goes down from the
  // start and never up.
  EXPECT_EQ(run_command(kLookupslice, {41, deeper}), 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(SliceTreeCommandsTest, SetparentUnderTheProtectRules) {
  const int32_t a = container(1), b = container(2);
  const int32_t a_child = child_of(a, 3);
  const int32_t layer = run_command(kSpritelayer, {});

  run_command(kSetparent, {a, b});
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(slice_of(a)->Parent, slice_of(b));

  // a_child lies under a, so this would close a loop and cut both off from the tree. The parents
  // are checked afterwards to show that the refusal came before any link was changed.
  run_command(kSetparent, {a, a_child});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "setparent: Attempted to parent a slice to itself or descendents!"}}));
  EXPECT_EQ(slice_of(a)->Parent, slice_of(b));
  EXPECT_EQ(slice_of(a_child)->Parent, slice_of(a));

  run_command(kSetparent, {layer, b});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "set parent: cannot reparent protected Special slice " + s(layer)}}));
  // The script layer is protected and must still hang directly from the root.
  EXPECT_EQ(state_game.SliceTable.ScriptLayer->Parent, state_game.SliceTable.Root);
}

// Scripts can't build trees deeper than the walks over them can take: a
// slice may end at most kMaxSliceDepth levels below the root.
TEST_F(SliceTreeCommandsTest, SetparentAndTheMovesNestAtMostTheDepthBound) {
  Slice* leaf = slice_of(container(1));
  int32_t depth = 0;
  // Counts the ancestors of the first container: the script layer and the root, so its level is 2.
  for (const Slice* p = leaf->Parent; p; p = p->Parent) depth++;
  // Extends the chain until leaf is at level kMaxSliceDepth - 1, that is 999. One slice below it
  // still fits at level 1000, but one with a child of its own doesn't.
  for (; depth < kMaxSliceDepth - 1; depth++) leaf = NEWSLICE(leaf);
  const int32_t deep = handle_of(leaf);
  // single and other have no children and need one level; pair has a child and needs two. The
  // check must therefore count the depth of the moved tree and not just the place where its top
  // lands.
  const int32_t single = container(2), pair = container(3), other = container(5);
  child_of(pair, 4);
  const std::string bound = ": can't nest slices more than 1000 levels deep";

  run_command(kSetparent, {pair, deep});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "set parent" + bound}}));
  EXPECT_EQ(slice_of(pair)->Parent, state_game.SliceTable.ScriptLayer);
  run_command(kSetparent, {single, deep});  // lands on the last level
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(slice_of(single)->Parent, leaf);

  // single is now at level 1000, so as its sibling pair would be at 1000 too and its child at
  // 1001. The moves have to apply the same bound as setparent, each under its own name.
  for (const int32_t cmd : {kMoveslicebelow, kMovesliceabove}) {
    run_command(cmd, {pair, single});
    const std::string name = cmd == kMoveslicebelow ? "moveslicebelow" : "movesliceabove";
    EXPECT_EQ(reports, (std::vector<Report>{{5, name + bound}}));
    EXPECT_EQ(slice_of(pair)->Parent, state_game.SliceTable.ScriptLayer);
  }
  // Without children, other may stand at the last level, so the refusals above came from pair's
  // child and not from the place itself.
  run_command(kMovesliceabove, {other, single});
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(slice_of(single)->NextSibling, slice_of(other));
}

// The front is the end of the child list and the back its beginning. The order carries over from
// row to row: 2 3 4 becomes 3 4 2 when 2 goes to the front, returns to 2 3 4, and becomes 3 2 4
// when 3 goes to the back.
TEST_F(SliceTreeCommandsTest, FrontAndBack) {
  const int32_t parent = container(1);
  const int32_t a = child_of(parent, 2), b = child_of(parent, 3), c = child_of(parent, 4);
  Slice* p = slice_of(parent);
  const int32_t root = run_command(kLookupslice, {SL_ROOT, 0});
  struct Case {
    const char* what;
    int32_t cmd, handle;
    std::vector<int32_t> order;
  };
  const Case cases[] = {
      {"last to front stays", kSlicetofront, c, {2, 3, 4}},
      {"first to back stays", kSlicetoback, a, {2, 3, 4}},
      {"first to front", kSlicetofront, a, {3, 4, 2}},
      {"last to back", kSlicetoback, a, {2, 3, 4}},
      {"middle to back", kSlicetoback, b, {3, 2, 4}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    run_command(cs.cmd, {cs.handle});
    EXPECT_EQ(child_lookups(p), cs.order);
    // The count must not change when a slice is unlinked and linked again under the same parent.
    EXPECT_EQ(p->NumChildren, 3);
  }
  EXPECT_TRUE(reports.empty());
  // The root has no siblings to pass. To the front that is accepted without a word, to the back it
  // is an error.
  run_command(kSlicetofront, {root});
  EXPECT_TRUE(reports.empty());
  run_command(kSlicetoback, {root});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "slice to back: invalid on root slice"}}));
}

TEST_F(SliceTreeCommandsTest, MovesliceBelowAndAboveInTheirCheckOrder) {
  // Under the script layer: parent 1 with children 2, 3, 4; a second parent 5
  // with child 6. Slice 2 is protected.
  const int32_t parent = container(1);
  const int32_t a = child_of(parent, 2), b = child_of(parent, 3), c = child_of(parent, 4);
  const int32_t other = container(5);
  const int32_t d = child_of(other, 6);
  // Protects an ordinary container by hand. Such a slice may still change places among its
  // siblings, but may not get another parent.
  slice_of(a)->Protect = -1;
  const int32_t root = run_command(kLookupslice, {SL_ROOT, 0});
  struct Case {
    const char* what;
    int32_t cmd, sl, ref;
    std::vector<Report> reports;
    std::vector<int32_t> parent_order, other_order;
  };
  // Below means just before the reference slice in the child list, above means just after it. The
  // trees carry over: moving 3 above 6 gives 2 4 and 6 3, then moving 6 below 4 gives 2 6 4 and 3.
  // The row with the protected slice beside the root fixes the order of the checks, as it breaks
  // two rules and must report the protection.
  const Case cases[] = {
      {"below itself", kMoveslicebelow, a, a, {{5, "moveslicebelow: tried to move a slice below itself"}}, {2, 3, 4}, {6}},
      {"above itself", kMovesliceabove, b, b, {{5, "movesliceabove: tried to move a slice above itself"}}, {2, 3, 4}, {6}},
      {"protected slice among its siblings", kMovesliceabove, a, c, {}, {3, 4, 2}, {6}},
      {"protected slice back below", kMoveslicebelow, a, b, {}, {2, 3, 4}, {6}},
      {"protected slice to another parent", kMoveslicebelow, a, d,
       {{5, "moveslicebelow: tried to change the parent of a protected slice"}}, {2, 3, 4}, {6}},
      {"protected slice beside the root", kMovesliceabove, a, root,
       {{5, "movesliceabove: tried to change the parent of a protected slice"}}, {2, 3, 4}, {6}},
      {"beside the root", kMoveslicebelow, b, root, {{5, "moveslicebelow: Root can't have siblings"}}, {2, 3, 4}, {6}},
      {"above the last child of another parent", kMovesliceabove, b, d, {}, {2, 4}, {6, 3}},
      {"below a slice of another parent", kMoveslicebelow, d, c, {}, {2, 6, 4}, {3}},
      {"already just below", kMoveslicebelow, d, c, {}, {2, 6, 4}, {3}},
      {"under its own descendant", kMoveslicebelow, parent, c,
       {{5, named(kMoveslicebelow, "InsertSliceBefore: attempted to parent a slice to itself or descendents")}}, {2, 6, 4}, {3}},
      {"above its own last descendant", kMovesliceabove, parent, c,
       {{5, named(kMovesliceabove, "Attempted to parent a slice to itself or descendents!")}}, {2, 6, 4}, {3}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    // The answer is 0 for a done move as well as for a refused one, so the reports and the two
    // child orders have to tell them apart.
    EXPECT_EQ(run_command(cs.cmd, {cs.sl, cs.ref}), 0);
    EXPECT_EQ(reports, cs.reports);
    EXPECT_EQ(child_lookups(slice_of(parent)), cs.parent_order);
    EXPECT_EQ(child_lookups(slice_of(other)), cs.other_order);
  }
  // Each parent gave one child away and received one, so both counts end where they started, at 3
  // and 1.
  EXPECT_EQ(slice_of(parent)->NumChildren, 3);
  EXPECT_EQ(slice_of(other)->NumChildren, 1);
}

// The children 10 to 13 get the sort keys 3, 1, 3, 0 and the Y positions 40, 30, 20, 10. Two equal
// keys are there on purpose, to show that sorting keeps the order of equal children.
TEST_F(SliceTreeCommandsTest, SortingOnceAndAutoSort) {
  const int32_t parent = container(1);
  const int32_t keys[] = {3, 1, 3, 0};
  for (int32_t i = 0; i < 4; i++) {
    const int32_t child = child_of(parent, 10 + i);
    run_command(kSetsortorder, {child, keys[i]});
    slice_of(child)->Y = 40 - 10 * i;
  }
  Slice* p = slice_of(parent);
  run_command(kSortchildren, {parent, 0});
  // By key this gives 13, 11, and then 10 before 12: both have key 3 and stay in the order they
  // were in.
  EXPECT_EQ(child_lookups(p), (std::vector<int32_t>{13, 11, 10, 12}));
  // With 0 as second argument the keys survive the sort, and the next sort by key needs them.
  EXPECT_EQ(run_command(kGetsortorder, {handle_of(p->LastChild)}), 3);
  run_command(kYsortchildren, {parent});
  // Sorting by Y turns the order of 10 and 12 around, so the next sort by key starts from another
  // order and must put 12 before 10.
  EXPECT_EQ(child_lookups(p), (std::vector<int32_t>{13, 12, 11, 10}));
  run_command(kSortchildren, {parent, 1});  // keys 0, 3, 1, 3 in this order
  EXPECT_EQ(child_lookups(p), (std::vector<int32_t>{13, 11, 12, 10}));
  // A second argument of 1 clears the keys, but only after they were used: the order just checked
  // depends on them.
  for (Slice* ch = p->FirstChild; ch; ch = ch->NextSibling) EXPECT_EQ(ch->Sorter, 0);
  EXPECT_TRUE(reports.empty());

  run_command(kSetautosort, {parent, 5});
  EXPECT_EQ(run_command(kGetautosort, {parent}), 5);
  // 6 is one past the highest accepted value, and a refused call must leave the earlier 5 in
  // place.
  run_command(kSetautosort, {parent, 6});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kSetautosort, "invalid autosort:... constant 6")}}));
  EXPECT_EQ(run_command(kGetautosort, {parent}), 5);
  // Both arguments are bad, but only the handle is reported, so it is checked first.
  run_command(kSetautosort, {0, 9});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kSetautosort, "invalid slice handle 0")}}));
}

// The code of the box carries over between rows: the refused -5 leaves 77, and 0 then clears it.
// The script layer keeps its own code whatever is asked for, as SL_SCRIPT_LAYER is how it is
// found.
TEST_F(SliceTreeCommandsTest, LookupCodesAndExtraWords) {
  const int32_t box = container(0);
  const int32_t layer = run_command(kSpritelayer, {});
  struct Case {
    const char* what;
    int32_t handle, code;
    std::vector<Report> reports;
    int32_t after;
  };
  const Case cases[] = {
      {"set", box, 77, {}, 77},
      {"negative", box, -5, {{5, named(kSetslicelookup, "negative lookup codes are reserved, they can't be set.")}}, 77},
      {"cleared", box, 0, {}, 0},
      {"special slice", layer, 3, {{5, named(kSetslicelookup, "can't modify the lookup code of a special slice.")}}, SL_SCRIPT_LAYER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run_command(kSetslicelookup, {c.handle, c.code});
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(run_command(kGetslicelookup, {c.handle}), c.after);
  }

  for (int32_t word = 0; word < 3; word++) run_command(kSetsliceextra, {box, word, 100 + word});
  // A word outside 0 to 2 is ignored on writing and reads as 0. The 7 written there must not turn
  // up in any of the words that are read back.
  run_command(kSetsliceextra, {box, -1, 7});
  run_command(kSetsliceextra, {box, 3, 7});
  EXPECT_EQ(run_command(kGetsliceextra, {box, 0}), 100);
  EXPECT_EQ(run_command(kGetsliceextra, {box, 2}), 102);
  EXPECT_EQ(run_command(kGetsliceextra, {box, 3}), 0);
  EXPECT_EQ(run_command(kGetsliceextra, {box, -1}), 0);
  EXPECT_EQ(slice_of(box)->Extra[1], 101);
  EXPECT_TRUE(reports.empty());
}

// Rank and slot differ because rank counts only the filled slots: with heroes in slots 0 and 2,
// slot 2 has rank 1.
TEST_F(SliceTreeCommandsTest, WhatASliceStandsFor) {
  // Party slots 0 and 2 hold heroes: slot 2 is caterpillar rank 1.
  GAMESTATE.party[0].id = 0;
  GAMESTATE.party[2].id = 1;
  const int32_t hero = container();
  // The lambda is called on the spot. It fills in party_slot while the pointer still has its own
  // type, before the slice holds it as a general context.
  slice_of(hero)->Context = [] {
    auto* ctx = new HEROSLICECONTEXT;
    ctx->party_slot = 2;
    return ctx;
  }();
  const int32_t npc_walkabout = container();
  slice_of(npc_walkabout)->Context = [] {
    auto* ctx = new NPCSLICECONTEXT;
    ctx->npc_index = 4;
    return ctx;
  }();
  const int32_t plain = container();
  const int32_t line = typed(slLine);
  const int32_t map_layer = handle_of(state_game.SliceTable.MapLayer[0]);
  struct Case {
    const char* what;
    int32_t cmd, handle, result;
  };
  // An NPC reference is negative and shifted by one: instance 4 gives -(4 + 1) = -5, so 0 stays
  // free to mean "no NPC". For heroes -1 means that a valid slice has none, while an invalid
  // handle leaves the answer at 0. That 0 is also a real slot and rank, so it alone doesn't prove
  // that there is a hero.
  const Case cases[] = {
      {"type of a container", kSlicetype, plain, slContainer},
      {"type of a map layer", kSlicetype, map_layer, slMap},
      {"map layer", kSliceismaplayer, map_layer, 1},
      {"container is no map layer", kSliceismaplayer, plain, 0},
      {"line", kSliceisline, line, 1},
      {"map layer is no line", kSliceisline, map_layer, 0},
      {"npc reference of instance 4", kSlicenpcreference, npc_walkabout, -5},
      {"no npc", kSlicenpcreference, hero, 0},
      {"hero slot", kSliceheroslot, hero, 2},
      {"hero rank", kSlicecaterpillarrank, hero, 1},
      {"no hero slot", kSliceheroslot, npc_walkabout, -1},
      {"no hero rank", kSlicecaterpillarrank, plain, -1},
      {"invalid handle: rank stays 0", kSlicecaterpillarrank, 999, 0},
      {"invalid handle: slot stays 0", kSliceheroslot, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(c.cmd, {c.handle}), c.result);
  }
}

// A clone made for a script must be something the script can fully handle: the special slice
// becomes a plain container without protection, and its negative code is dropped. Ordinary
// settings such as X are kept, and so are the children's positive codes.
TEST_F(SliceTreeCommandsTest, ClonesliceCopiesBeforeTheSourceInScriptMode) {
  // A protected Special slice with a negative code and two children.
  Slice* special = NEWSLICEOFTYPE(slSpecial, state_game.SliceTable.ScriptLayer, -77);
  const int32_t source = handle_of(special);
  special->X = 12;
  const int32_t kid = child_of(source, 5);
  child_of(source, 6);
  // Stands behind the source so that the place of the copy can be seen: the order must be copy,
  // source, after.
  const int32_t after = container(9);
  ASSERT_NE(special->Protect, 0);

  const int32_t copy = run_command(kCloneslice, {source, 1});
  ASSERT_NE(copy, 0);
  Slice* c = slice_of(copy);
  EXPECT_EQ(c->SliceType, slContainer);
  EXPECT_EQ(c->Protect, 0);
  EXPECT_EQ(c->Lookup, 0);
  EXPECT_EQ(c->X, 12);
  EXPECT_EQ(child_lookups(c), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(c->NextSibling, special);
  EXPECT_EQ(c->FirstChild->TableSlot, 0);  // handles come when asked for
  EXPECT_EQ(special->NextSibling, slice_of(after));

  const int32_t flat = run_command(kCloneslice, {kid, 0});
  EXPECT_EQ(slice_of(flat)->NextSibling, slice_of(kid));
  // The positive code 5 is kept on the copied slice itself too, so only the source's reserved code
  // was dropped above.
  EXPECT_EQ(slice_of(flat)->Lookup, 5);
  // The two children made by hand plus the flat copy, which was put next to its source under the
  // same parent.
  EXPECT_EQ(special->NumChildren, 3);
  EXPECT_TRUE(reports.empty());

  const int32_t root = run_command(kLookupslice, {SL_ROOT, 0});
  const int32_t map_layer = handle_of(state_game.SliceTable.MapLayer[0]);
  for (const int32_t h : {root, map_layer}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(run_command(kCloneslice, {h, 1}), 0);
    EXPECT_EQ(reports, (std::vector<Report>{{5, "cloneslice: Can't copy a Map layer slice or the Root slice"}}));
  }
}

// Points the global workingdir at a folder of its own, so that collection files are written and
// found there and not among other data.
class SliceCollectionCommandTest : public SliceTreeCommandsTest {
 protected:
  void SetUp() override {
    SliceTreeCommandsTest::SetUp();
    // Saved after the base has set up, and put back before the base tears down, so the base sees
    // the same value in both.
    saved_workingdir_ = workingdir;
    workingdir = dir_.path().string();
  }
  void TearDown() override {
    workingdir = saved_workingdir_;
    SliceTreeCommandsTest::TearDown();
  }
  CaseFolder dir_{"slicecoll_"};
  std::string saved_workingdir_;
};

TEST_F(SliceCollectionCommandTest, LoadsliceCollectionLoadsTheFileOfItsIdOrReports) {
  // A collection: a 30x20 rectangle holding a text slice coded 12.
  Slice* top = NEWSLICEOFTYPE(slRectangle, nullptr);
  top->Width = 30;
  top->Height = 20;
  NEWSLICEOFTYPE(slText, top, 12);
  // The last number in the file name is the collection's id, here 3, and has to agree with the id
  // loaded below.
  SLICESAVETOFILE(top, workingdir + "/slicetree_0_3.reld");
  // The originals are gone before the load, so what is found later can only come from the file.
  DELETESLICE(top);

  const int32_t before = state_game.SliceTable.ScriptLayer->NumChildren;
  // There is no file for id 7. The command must answer 0 and leave no half-made slice on the
  // layer.
  EXPECT_EQ(run_command(kLoadslicecollection, {7}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kLoadslicecollection, "invalid slice collection id 7")}}));
  EXPECT_EQ(state_game.SliceTable.ScriptLayer->NumChildren, before);

  const int32_t handle = run_command(kLoadslicecollection, {3});
  EXPECT_TRUE(reports.empty());
  ASSERT_NE(handle, 0);
  Slice* loaded = slice_of(handle);
  EXPECT_EQ(loaded, state_game.SliceTable.ScriptLayer->LastChild);
  EXPECT_EQ(loaded->SliceType, slRectangle);
  EXPECT_EQ(loaded->Width, 30);
  EXPECT_EQ(loaded->Lookup, 0);
  EXPECT_EQ(child_lookups(loaded), (std::vector<int32_t>{12}));
  // The loaded top slice remembers which collection it came from. The cast gives null for any
  // other kind of context, hence the assertion before id is read.
  auto* context = dynamic_cast<SliceCollectionContext*>(loaded->Context);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->id, 3);
}

// The camera stores the slice's handle and not a pointer, so a slice that has been freed can still
// be recognised as gone.
TEST_F(SliceTreeCommandsTest, FocuscameraonsliceFollowsUntilTheSliceIsFreed) {
  const int32_t box = container();
  // A start value that differs from the 4 a successful call sets, so the invalid handle 999 can be
  // seen to change nothing.
  gamedata_game.gen[genCameraMode] = -1;
  run_command(kFocuscameraonslice, {999});
  EXPECT_EQ(gamedata_game.gen[genCameraMode], -1);
  run_command(kFocuscameraonslice, {box});
  EXPECT_EQ(gamedata_game.gen[genCameraMode], 4);
  EXPECT_EQ(gamedata_game.gen[genCameraArg1], box);
  run_command(kFreeslice, {box});
  // The camera is brought up to date here, after the slice was freed. By the end of this call the
  // mode must have gone from 4 back to -1.
  SETMAPXY();
  EXPECT_EQ(gamedata_game.gen[genCameraMode], -1);
}

}  // namespace
