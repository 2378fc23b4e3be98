/*
 * Builds small slice trees in memory and checks what the slice editor does with them: row
 * captions, the row list, cursor jumps, mouse picking, focusing, position keys and moves within
 * the tree. Instance supplies a session with its draw root and edited root; SLICE_EDITOR_REFRESH
 * turns that tree into ses.menu_rows, which the cursor and mouse calls then read. Rows hold plain
 * slice pointers, so a deletion has to be followed by a rebuild wherever rows may still name a
 * deleted slice. Table cases build a fresh tree each, and REFRESHSLICETREESCREENPOS brings ScreenX
 * and ScreenY up to date after X and Y were set by hand.
 */
#include "sliceedit/slicetree.h"

#include "sliceedittest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace sliceedittest;

// An instance's record over a draw root at (5, 7) holding root.
struct Instance {
  // Member order matters little here, but creation order does: root is made as a child of
  // draw_root, so the draw root has to exist first. The offset of 5, 7 makes screen positions
  // differ from positions within the draw root.
  SliceEditorSession ses;
  Slice* root;
  Instance() {
    ses.draw_root = NEWSLICEOFTYPE(slContainer, nullptr);
    ses.draw_root->X = 5;
    ses.draw_root->Y = 7;
    ses.draw_root->Width = 300;
    ses.draw_root->Height = 190;
    root = NEWSLICEOFTYPE(slContainer, ses.draw_root);
    root->Width = 200;
    root->Height = 150;
    // Codes 0 to 2 have a place in this list but no name. Code 7 in the cases lies beyond its end.
    ses.lookup_names = {"", "", ""};
  }
  // root and whatever a case added below it go with the draw root, so tests don't delete those
  // slices themselves.
  ~Instance() { DELETESLICE(ses.draw_root); }
  // Rebuilds the rows without a jump request and returns their captions in row order. Some tests
  // drop the result and call this just to fill ses.menu_rows.
  std::vector<std::string> captions() {
    Slice* jump = nullptr;
    SLICE_EDITOR_REFRESH(ses, root, jump);
    std::vector<std::string> out;
    for (const SliceEditorRow& row : ses.menu_rows) out.push_back(row.caption);
    return out;
  }
};

TEST_F(SliceEditTest, SliceCaptions) {
  // The two empty lines put "from file" at index 2. Code 2 is empty in the instance's own list, so
  // its caption has to come from this file.
  write_file_bytes("slicelookup.txt", "\n\nfrom file\n");
  struct Case {
    const char* name;
    std::function<Slice*(Instance&)> make;  // the slice to caption
    std::string caption;
  };
  const std::vector<Case> cases = {
      {"type name and the colour switch", [](Instance& in) { return NEWRECTANGLESLICE(in.root); }, "Rectangle${K13}"},
      {"positions from the draw root and sizes",
       [](Instance& in) {
         // The slice's screen position is 15,27 because the draw root sits at 5,7. The caption
         // must say 10,20, which is that position less the draw root's.
         in.ses.show_positions = in.ses.show_sizes = true;
         Slice* sl = NEWRECTANGLESLICE(in.root);
         sl->X = 10;
         sl->Y = 20;
         sl->Width = 50;
         sl->Height = 30;
         return sl;
       },
       "Rectangle 10,20(50*30)${K13}"},
      // The type's blank and the one before "[root]".
      {"the edited root", [](Instance& in) { return in.root; }, "Container  [root]${K13}"},
      {"the edited root coded SL_ROOT",
       [](Instance& in) {
         in.root->Lookup = SL_ROOT;
         return in.root;
       },
       "Container${K13} root"},
      {"a name of the instance",
       [](Instance& in) {
         // The index in lookup_names is the lookup code: entry 1 names the slice made with code 1
         // on the next line.
         in.ses.lookup_names[1] = "door";
         return NEWSLICEOFTYPE(slText, in.root, 1);
       },
       "Text${K13} door"},
      {"a name only in slicelookup.txt", [](Instance& in) { return NEWSLICEOFTYPE(slContainer, in.root, 2); },
       "Container${K13} from file"},
      {"an unnamed user code", [](Instance& in) { return NEWSLICEOFTYPE(slContainer, in.root, 7); },
       "Container${K13} Lookup7"},
      {"a special code", [](Instance& in) { return NEWSLICEOFTYPE(slContainer, in.root, SL_PLANK_HOLDER); },
       "Container${K13} plank holder"},
      {"an unknown negative code", [](Instance& in) { return NEWSLICEOFTYPE(slContainer, in.root, -5); },
       "Container${K13} Lookup-5"},
      {"a context, then the lookup name without a gap",
       [](Instance& in) {
         // Code 7 has no name, so its fallback "Lookup7" follows directly on the context's "menu".
         Slice* sl = NEWSLICEOFTYPE(slContainer, in.root, 7);
         auto* context = new SliceCollectionContext;
         context->name = "menu";
         sl->Context = context;
         return sl;
       },
       "Container${K13} Collection menuLookup7"},
      {"the edited root's collection context is left to the name row",
       [](Instance& in) {
         in.root->Context = new SliceCollectionContext;
         return in.root;
       },
       "Container  [root]${K13}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance in;
    Slice* sl = c.make(in);
    // make has set just X, Y and sizes. The screen positions have to follow before a caption can
    // give a place relative to the draw root.
    REFRESHSLICETREESCREENPOS(in.ses.draw_root);
    EXPECT_EQ(SLICE_CAPTION(in.ses, in.root, sl), c.caption);
  }
}

TEST_F(SliceEditTest, TreeMenuRows) {
  struct Case {
    const char* name;
    // Runs on the finished tree, where x is the Rectangle with three Text children, and before the
    // rows are built.
    std::function<void(Instance&, Slice* x)> setup;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"the root's row, its children one blank in", [](Instance&, Slice*) {},
       {"Exit Menu", "Settings/tools (F8)...", "Container  [root]${K13}", " Rectangle${K13}", "  Text${K13}",
        "  Text${K13}", "  Text${K13}", " Ellipse${K13}"}},
      {"without show_root the children are at indent 0", [](Instance& in, Slice*) { in.ses.show_root = false; },
       {"Exit Menu", "Settings/tools (F8)...", "Rectangle${K13}", " Text${K13}", " Text${K13}", " Text${K13}",
        "Ellipse${K13}"}},
      {"a collapsed slice shows its child count", [](Instance&, Slice* x) { x->EditorHideChildren = -1; },
       {"Exit Menu", "Settings/tools (F8)...", "Container  [root]${K13}", " ${K13}+[3]${K-1}Rectangle${K13}",
        " Ellipse${K13}"}},
      {"a file and the root's own collection name",
       [](Instance& in, Slice*) {
         // These two fields together give the "Editing instance of" row. The next case also sets
         // matched_file_at_start, and the same file then reads "Editing menus.slice".
         in.ses.collection_file = "menus.slice";
         in.ses.editing_existing = true;
         auto* context = new SliceCollectionContext;
         context->name = "Shop";
         in.root->Context = context;
         // Without the root's row, the name "Shop" is still shown, in the "Name:" row above the
         // settings.
         in.ses.show_root = false;
       },
       {"Exit Menu", "Editing instance of menus.slice", "Name: Shop", "Settings/tools (F8)...", "Rectangle${K13}",
        " Text${K13}", " Text${K13}", " Text${K13}", "Ellipse${K13}"}},
      {"a file matched at start; the context of an ancestor gives no name row",
       [](Instance& in, Slice*) {
         in.ses.collection_file = "menus.slice";
         in.ses.editing_existing = true;
         in.ses.matched_file_at_start = true;
         // The context sits on the draw root, above the edited root. The expected rows have no
         // "Name:" line, so just the edited root's own context counts.
         in.ses.draw_root->Context = new SliceCollectionContext;
         in.ses.show_root = false;
       },
       {"Exit Menu", "Editing menus.slice", "Settings/tools (F8)...", "Rectangle${K13}", " Text${K13}",
        " Text${K13}", " Text${K13}", "Ellipse${K13}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance in;
    Slice* x = NEWRECTANGLESLICE(in.root);
    // These three children are what the collapsed row reports as [3]; the Ellipse after them shows
    // that rows go on at the outer indent.
    for (int i = 0; i < 3; ++i) NEWSLICEOFTYPE(slText, x);
    NEWSLICEOFTYPE(slEllipse, in.root);
    c.setup(in, x);
    EXPECT_EQ(in.captions(), c.rows);
    // last is an index, not a count: the eight rows of the first case give 7.
    EXPECT_EQ(in.ses.menu_state.last, static_cast<int32_t>(c.rows.size()) - 1);
  }
}

TEST_F(SliceEditTest, JumpAndDeleteRows) {
  Instance in;
  Slice* x = NEWRECTANGLESLICE(in.root);
  Slice* hidden = NEWRECTANGLESLICE(x);
  Slice* last = NEWRECTANGLESLICE(in.root);
  // Collapsing x takes the row from hidden while the slice stays in the tree, which is what the
  // second jump below needs.
  x->EditorHideChildren = -1;
  Slice* jump = last;
  SLICE_EDITOR_REFRESH(in.ses, in.root, jump);
  // A jump that was carried out is cleared, so the next refresh doesn't repeat it.
  EXPECT_EQ(jump, nullptr);
  EXPECT_EQ(CURSLICE(in.ses), last);
  // A slice without a row leaves cursor and jump alone.
  jump = hidden;
  SLICE_EDITOR_REFRESH(in.ses, in.root, jump);
  EXPECT_EQ(jump, hidden);
  EXPECT_EQ(CURSLICE(in.ses), last);
  // Deleting the slice on the last row leaves the cursor on the new last row.
  SLICE_EDITOR_REFRESH_DELETE(in.ses.menu_state.pt, in.ses.menu_rows);
  // There were five rows: "Exit Menu", the settings, the root, x and last. The deletion took the
  // row and, as the next check shows, the slice too.
  EXPECT_EQ(in.ses.menu_rows.size(), 4u);
  EXPECT_EQ(in.root->LastChild, x);
  jump = nullptr;
  SLICE_EDITOR_REFRESH(in.ses, in.root, jump);
  // The cursor index was 4 and only rows 0 to 3 are left, so it has to end on row 3, which is x.
  EXPECT_EQ(CURSLICE(in.ses), x);
  in.ses.menu_state.pt = 0;
  EXPECT_EQ(CURSLICE(in.ses), nullptr);  // "Exit Menu"
}

// root (0,0 200x150) > cont (0,0 50x50) > rect (10,10 20x20); the draw root at (5,7).
TEST_F(SliceEditTest, MouseOverColoursHitsAndPicksTheTopDrawable) {
  struct Case {
    const char* name;
    XYPair point;  // relative to the draw root
    int32_t cont_type;
    const char* picked;  // "cont", "rect" or ""
    // Expected EditorColor values: 1 where the point misses the slice, 13 where it hits, 15 for
    // the slice that is picked.
    int32_t root_col, cont_col, rect_col;
  };
  for (const Case& c : {
           Case{"only Containers under the point", {40, 40}, slContainer, "", 13, 13, 1},
           Case{"a Rectangle on top is picked", {15, 15}, slContainer, "rect", 13, 13, 15},
           Case{"a Grid without lines isn't picked", {40, 40}, slGrid, "", 13, 13, 1},
           Case{"nothing under the point", {250, 170}, slContainer, "", 1, 1, 1},
       }) {
    SCOPED_TRACE(c.name);
    Instance in;
    Slice* cont = NEWSLICEOFTYPE(c.cont_type, in.root);
    cont->Width = cont->Height = 50;
    Slice* rect = NEWRECTANGLESLICE(cont);
    rect->X = rect->Y = 10;
    rect->Width = rect->Height = 20;
    Slice* special = NEWSLICEOFTYPE(slSpecial, in.root);  // covers everything, never counts
    special->Width = 200;
    special->Height = 150;
    // The mouse-over call below works on the rows, so they have to be built after the last slice
    // was added.
    in.captions();
    // The mouse is in screen coordinates, hence the draw root's 5, 7. Point 15,15 becomes 20,22,
    // inside rect, which starts at 15,17. Point 40,40 becomes 45,47, inside cont but past rect's
    // end at 35,37.
    mouse.x = 5 + c.point.x;
    mouse.y = 7 + c.point.y;
    SETKEYS(false);
    Slice* picked = SLICE_EDITOR_MOUSE_OVER(in.root, in.ses.menu_rows);
    const std::string name = picked == rect ? "rect" : picked == cont ? "cont" : picked ? "other" : "";
    EXPECT_EQ(name, c.picked);
    EXPECT_EQ(in.root->EditorColor, c.root_col);
    EXPECT_EQ(cont->EditorColor, c.cont_col);
    EXPECT_EQ(rect->EditorColor, c.rect_col);
    EXPECT_EQ(special->EditorColor, 1);
  }
}

// Random ticks of pointing, rebuilds, deletions, additions, colour scheme
// changes and a second list over the same tree: every slice keeps the colour
// that recolouring all rows and then the hits leaves.
TEST_F(SliceEditTest, MouseOverColoursMatchRecolouringEveryRow) {
  // The seed and the step are both in the trace of a failure, so a failing run can be repeated
  // exactly.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Plain modulo keeps the steps of a seed the same with every standard library; the results of
    // uniform_int_distribution are left to the implementation. n must not be 0.
    auto below = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    Instance in;
    Slice* draw_root = in.ses.draw_root;
    // As long as in.ses's list but without the root: an "Editing" row instead.
    SliceEditorSession other;
    other.draw_root = draw_root;
    other.lookup_names = in.ses.lookup_names;
    other.show_root = false;
    other.collection_file = "other.slice";
    // False while other's rows may name deleted slices. Each deletion clears it, and other is
    // rebuilt before it is next pointed at.
    bool other_built = false;
    // Keyed by address, so entries have to go when their slices are deleted: a new slice may get
    // the same address and starts with its own colour.
    std::map<Slice*, int32_t> expect;  // what the plain recolouring leaves
    for (Slice* s = draw_root; s; s = NEXTDESCENDENT(s, draw_root)) expect[s] = s->EditorColor;
    // Lists the edited root and its descendants in walking order. The root comes first, which
    // remove relies on when it drops the first entry.
    auto below_root = [&] {
      std::vector<Slice*> out;
      for (Slice* s = in.root; s; s = NEXTDESCENDENT(s, in.root)) out.push_back(s);
      return out;
    };
    auto add = [&] {
      const std::vector<Slice*> all = below_root();
      Slice* parent = all[below(all.size())];
      Slice* s = below(3) ? NEWRECTANGLESLICE(parent) : NEWSLICEOFTYPE(slContainer, parent);
      s->X = static_cast<int32_t>(below(60));
      s->Y = static_cast<int32_t>(below(60));
      s->Width = s->Height = static_cast<int32_t>(10 + below(60));
      // A new slice has no row yet, so until a rebuild or a hit reaches it the model expects the
      // colour it was created with.
      expect[s] = s->EditorColor;
    };
    // Leaves expect alone: building rows is not supposed to change a colour, only pointing is.
    auto rebuild = [&](SliceEditorSession& ses) {
      Slice* jump = nullptr;
      SLICE_EDITOR_REFRESH(ses, in.root, jump);
      if (&ses == &other) other_built = true;
    };
    // Deletes a slice below the root through its row when it has one; true
    // when the rows still only name live slices.
    auto remove = [&](bool leaf_only) {
      std::vector<Slice*> all = below_root();
      all.erase(all.begin());
      if (leaf_only) std::erase_if(all, [](Slice* s) { return s->NumChildren > 0; });
      if (all.empty()) return true;
      Slice* victim = all[below(all.size())];
      // Has to run before the deletion, because the walk needs the slices alive. It covers the
      // whole subtree, since the descendants go with the victim.
      for (Slice* s = victim; s; s = NEXTDESCENDENT(s, victim)) expect.erase(s);
      // Read now because victim can't be touched once it is deleted.
      const bool leaf = victim->NumChildren == 0;
      other_built = false;
      std::vector<SliceEditorRow>& rows = in.ses.menu_rows;
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].slice == victim) {
          SLICE_EDITOR_REFRESH_DELETE(static_cast<int32_t>(i), rows);
          // The call dropped the victim's own row. If the victim had children, their rows may
          // still be in the list, so the caller must rebuild.
          return leaf;
        }
      DELETESLICE(victim);
      return false;
    };
    // Returns an assertion result instead of asserting inside: a fatal assertion in a lambda would
    // leave just the lambda, while ASSERT_TRUE in the test body ends the test at the first wrong
    // colour.
    auto point = [&](SliceEditorSession& ses) {
      // x runs from 5 to 264 and y from 7 to 186, so about a third of the points miss the root's
      // 200 by 150 area, and hits from the tick before have to be undone.
      mouse.x = static_cast<int32_t>(5 + below(260));  // the root ends at 205, 157
      mouse.y = static_cast<int32_t>(7 + below(180));
      SETKEYS(false);
      Slice* picked = SLICE_EDITOR_MOUSE_OVER(in.root, ses.menu_rows);
      // The order of these three steps is the rule under test: the row colour first, the hit
      // colour over it, the picked colour last. A slice without a row is never reset here, so it
      // keeps the colour of an earlier hit.
      for (const SliceEditorRow& row : ses.menu_rows)
        if (row.slice) expect[row.slice] = gamedata_run.uilook[uiMenuItem];
      std::vector<Slice*> hits;
      SLICES_AT_POINT(draw_root, {mouse.x, mouse.y}, hits);
      for (Slice* hit : hits) expect[hit] = gamedata_run.uilook[uiText];
      if (picked) expect[picked] = gamedata_run.uilook[uiSpellDescription];
      // Checks the whole tree and not just the rows, so a wrong colour on a slice inside a
      // collapsed parent is found too.
      for (Slice* s = draw_root; s; s = NEXTDESCENDENT(s, draw_root))
        if (s->EditorColor != expect[s])
          return testing::AssertionFailure() << SLICEPATH(s) << " has " << s->EditorColor << ", not " << expect[s];
      return testing::AssertionSuccess();
    };
    for (int i = 0; i < 12; ++i) add();
    rebuild(in.ses);
    for (int step = 0; step < 150; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      // Seven numbers have a case of their own. The other four, 7 to 10, point at in.ses, so
      // pointing is the commonest step.
      switch (below(11)) {
        case 0: rebuild(in.ses); break;
        case 1: {
          std::vector<Slice*> all = below_root();
          Slice* s = all[below(all.size())];
          s->EditorHideChildren = !s->EditorHideChildren;
          rebuild(in.ses);
          break;
        }
        case 2:  // pointing may come before the rebuild
          add();
          if (below(2)) rebuild(in.ses);
          break;
        case 3: {  // a tree edit the rows don't see; the rebuild keeps the list's length
          add();
          std::vector<Slice*> all = below_root();
          // The edited root must survive, and a slice with children would take more than one row
          // with it. What remains can be deleted to balance the one just added.
          std::erase_if(all, [&](Slice* s) { return s == in.root || s->NumChildren > 0; });
          Slice* leaf = all[below(all.size())];  // the new slice at least
          expect.erase(leaf);
          DELETESLICE(leaf);
          other_built = false;
          // This can't wait for a later step: the leaf was deleted behind the rows' back, and one
          // of them may still point to it.
          rebuild(in.ses);
          break;
        }
        case 4:  // a slice made at once may take the deleted one's place
          // Half the time any slice below the root may go, otherwise just a leaf. False means that
          // rows may name deleted slices, so a rebuild must come before the next pointing.
          if (!remove(below(2) == 0))
            rebuild(in.ses);
          else if (below(2))
            add();
          break;
        // Changes the colour of rows that aren't hit to 1, 2 or 3. The next pointing has to
        // recolour every row, even one whose hit state stays the same.
        case 5: gamedata_run.uilook[uiMenuItem] = static_cast<int32_t>(1 + below(3)); break;
        case 6:
          // Built when needed, so other can be older than in.ses's rows and lack slices added
          // since, but it never names a deleted one.
          if (!other_built) rebuild(other);
          ASSERT_TRUE(point(other));
          break;
        default: ASSERT_TRUE(point(in.ses));
      }
    }
  }
}

// The one walk finds what FINDSLICEATPOINT finds for n = 0, 1, 2..., in order.
TEST_F(SliceEditTest, AllHitsInOneWalkMatchTheCountedSearch) {
  Slice* top = NEWSLICEOFTYPE(slContainer, nullptr);
  top->Width = top->Height = 100;
  Slice* clip = NEWSLICEOFTYPE(slContainer, top);
  clip->Width = clip->Height = 10;
  // clip covers x 0 to 9 and its child x 40 to 69. Point 45,5 lies in the child but outside the
  // clipping parent.
  clip->Clip = -1;
  Slice* outside = NEWRECTANGLESLICE(clip);  // beyond the clipped parent
  outside->X = 40;
  outside->Width = outside->Height = 30;
  Slice* grid = NEWGRIDSLICE(top);
  CHANGEGRIDSLICE(grid, 2, 2, -1);
  grid->Width = grid->Height = 80;
  for (int i = 0; i < 4; ++i) NEWRECTANGLESLICE(grid)->Width = 100;
  Slice* hidden = NEWRECTANGLESLICE(top);
  hidden->Width = hidden->Height = 100;
  hidden->Visible = 0;
  // The child of an invisible slice, like the one below the Special slice further down, tests
  // whether both searches treat such a subtree alike.
  NEWRECTANGLESLICE(hidden)->Width = 100;
  Slice* special = NEWSLICEOFTYPE(slSpecial, top);
  special->Width = special->Height = 100;
  NEWRECTANGLESLICE(special)->Width = 100;
  REFRESHSLICETREESCREENPOS(top);
  for (XYPair point : {XYPair{5, 5}, XYPair{45, 5}, XYPair{60, 60}, XYPair{99, 99}}) {
    SCOPED_TRACE(to_string(point));
    std::vector<Slice*> counted;
    for (int32_t n = 0;; ++n) {
      // The search takes the counter by variable and may change it, so it gets a fresh copy of n
      // each time.
      int32_t counter = n;
      Slice* hit = FINDSLICEATPOINT(top, point, counter, true, true);
      if (!hit) break;
      counted.push_back(hit);
    }
    std::vector<Slice*> walked;
    SLICES_AT_POINT(top, point, walked);
    // Compares the order as well as the slices, which matters to callers that take the topmost
    // hit.
    EXPECT_EQ(walked, counted);
  }
  DELETESLICE(top);
}

TEST_F(SliceEditTest, FocusCentresTheCurrentSliceRightOfTheMiddle) {
  Instance in;
  Slice* sl = NEWRECTANGLESLICE(in.root);
  sl->X = 30;
  sl->Y = 40;
  sl->Width = 21;
  sl->Height = 11;
  in.captions();
  for (const bool on_slice : {true, false}) {
    SCOPED_TRACE(on_slice ? "the current slice" : "\"Exit Menu\": the edited root");
    // Row 3 is sl, after "Exit Menu", the settings and the root. Row 0 has no slice, so the edited
    // root is centred instead.
    in.ses.menu_state.pt = on_slice ? 3 : 0;
    Slice* focused = on_slice ? sl : in.root;
    const XYPair root_pos{in.root->X, in.root->Y};
    SLICE_EDITOR_FOCUS_ON_SLICE(in.ses, in.root);
    REFRESHSLICETREESCREENPOS(in.ses.draw_root);
    // 160,100 is the middle of a 320 by 200 screen, and the target lies 70 to its right. Halves
    // round down: sl is 21 by 11, so it lands at 220,95; the root, 200 by 150, lands at 130,25.
    EXPECT_EQ(focused->ScreenX + focused->Width / 2, 160 + 70);
    EXPECT_EQ(focused->ScreenY + focused->Height / 2, 100);
    EXPECT_EQ(in.root->X, root_pos.x);  // only the top moves
    EXPECT_EQ(in.root->Y, root_pos.y);
  }
  // A script may put a slice near the int32 end: a move the top can't make in
  // full stops at the end instead of wrapping round.
  sl->X = INT32_MIN + 100;
  sl->Width = 0;
  in.ses.menu_state.pt = 3;
  Slice* top = FINDROOTSLICE(in.root);
  // The two rounds above moved the top, so it is put back to 0 to make the sum come out as
  // described.
  top->X = 0;
  SLICE_EDITOR_FOCUS_ON_SLICE(in.ses, in.root);
  EXPECT_EQ(top->X, INT32_MAX);
}

TEST_F(SliceEditTest, ForbiddenSearchNamesTheFirstOffenderInPreOrder) {
  // Decides which types are on offer; the Layout case depends on that type being left out.
  SET_EDITABLE_SLICE_TYPES(false);
  struct Case {
    const char* name;
    std::function<void(Slice* root)> build;
    std::string message;  // "" when allowed
  };
  const std::vector<Case> cases = {
      {"plain slices", [](Slice* root) { NEWRECTANGLESLICE(root); }, ""},
      {"a protected slice before its own code",
       [](Slice* root) {
         // The slice has a special code as well as the protection, and the message names the
         // protection.
         Slice* sl = NEWSLICEOFTYPE(slContainer, root, SL_PLANK_HOLDER);
         sl->Protect = -1;
       },
       "/Container[0]/Container(plank holder) is protected"},
      {"a special code the group doesn't allow",
       [](Slice* root) {
         NEWRECTANGLESLICE(root);
         // In the expected path the number in brackets is the index of the child taken next: [1]
         // is the root's second Rectangle, [0] that Rectangle's first child.
         NEWSLICEOFTYPE(slContainer, NEWRECTANGLESLICE(root), SL_TEXTBOX_TEXT);
       },
       "/Container[1]/Rectangle[0]/Container(textbox text) has forbidden lookup code 'textbox text'"},
      {"an allowed special code", [](Slice* root) { NEWSLICEOFTYPE(slText, root, SL_EDITOR_PROMPT_FOR_STRING_TEXT); },
       ""},
      {"a type that isn't offered, before a later protected slice",
       [](Slice* root) {
         NEWSLICEOFTYPE(slLayout, root);
         NEWSLICEOFTYPE(slContainer, root)->Protect = -1;
       },
       "/Container[0]/Layout is a disallowed slice type"},
  };
  SliceEditorSession ses;
  ses.collection_file = "prompt_for_string.slice";
  // Prepares special_code_table for the file named above, so it has to come before the searches.
  // All cases share it, as they differ just in their trees.
  INIT_SLICE_EDITOR_FOR_COLLECTION_GROUP(ses, -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* root = NEWSLICEOFTYPE(slContainer, nullptr);
    c.build(root);
    // A value no search produces, so that the check below can tell an untouched message from an
    // emptied one.
    std::string message = "unchanged";
    EXPECT_EQ(SLICE_EDITOR_FORBIDDEN_SEARCH(root, ses.special_code_table, message), !c.message.empty());
    EXPECT_EQ(message, c.message.empty() ? "unchanged" : c.message);
    DELETESLICE(root);
  }
}

// Keys held from tick 0 for the given number of ticks, then Enter.
std::vector<TwkkeysTick> hold(const std::vector<int32_t>& keys, int32_t ticks) {
  TwkkeysTick::Keys downs, ups;
  for (int32_t k : keys) {
    downs.push_back({static_cast<uint8_t>(k), 7});
    ups.push_back({static_cast<uint8_t>(k), 0});
  }
  // With 3 ticks the keys go down at tick 0 and come up at tick 3, and Enter at tick 4 ends the
  // editor. It thus sees the keys held for three ticks.
  std::vector<TwkkeysTick> list = {{0, 55, downs}, {ticks, 55, ups}};
  for (const TwkkeysTick& t : chords({{ticks + 1, {SC_ENTER}}})) list.push_back(t);
  return list;
}

TEST_F(SliceEditTest, PositionEditorSteps) {
  struct Case {
    const char* name;
    std::vector<int32_t> keys;
    bool with_size;
    bool fills;  // horizontally: a width change turns the fill off
    XYPair pos, size;  // after the 3 ticks, from start and 20*10
    // Last in the struct with a default, so that cases starting at 0,0 can leave it out.
    XYPair start{0, 0};
  };
  // The far-off case starts 15 away from both ends. The first step of 10 fits, the second would go
  // 5 too far and stops at the end, and the third must stay there.
  for (const Case& c : {
           Case{"Right moves 1 a tick", {SC_RIGHT}, true, false, {3, 0}, {20, 10}},
           Case{"Shift moves 10 a tick", {SC_SHIFT, SC_UP}, true, false, {0, -30}, {20, 10}},
           Case{"Ctrl, Shift and Right widen by 30", {SC_CTRL, SC_SHIFT, SC_RIGHT}, true, true, {0, 0}, {50, 10}},
           Case{"without a size Ctrl changes nothing", {SC_CTRL, SC_RIGHT}, false, false, {0, 0}, {20, 10}},
           Case{"a far-off position stops at the int32 ends", {SC_SHIFT, SC_RIGHT, SC_UP}, true, false,
                {INT32_MAX, INT32_MIN}, {20, 10}, {INT32_MAX - 15, INT32_MIN + 15}},
       }) {
    SCOPED_TRACE(c.name);
    Slice* sl = NEWRECTANGLESLICE(nullptr);
    sl->Width = 20;
    sl->Height = 10;
    sl->Fill = c.fills ? -1 : 0;
    sl->FillMode = 1;
    sl->X = c.start.x;
    sl->Y = c.start.y;
    bool ants = true;
    play(hold(c.keys, 3));
    SET_BASIC_KEY_MAPPINGS();  // as inside the editor: Ctrl is no "use" key
    // Null fields tell the editor that there is no size to change. The slice itself still has one,
    // and the checks below see that it stays 20 by 10.
    XYFields size = c.with_size ? XYFields{&sl->Width, &sl->Height} : XYFields{nullptr, nullptr};
    SLICE_EDITOR_XY({&sl->X, &sl->Y}, size, sl, sl, ants, "");
    // Ends this case's key script before the next one is played.
    STOP_REPLAYING_INPUT("", 0);
    EXPECT_EQ((XYPair{sl->X, sl->Y}), c.pos);
    EXPECT_EQ((XYPair{sl->Width, sl->Height}), c.size);
    // Only the widening case starts with the fill on, so it is the one that proves something here;
    // in the others the fill must simply stay off.
    EXPECT_EQ(sl->Fill, 0);
    DELETESLICE(sl);
  }
}

TEST_F(SliceEditTest, TreeEdits) {
  // holder (Container at 7,9) > first (Rectangle at 3,4), sister of the given type, moved (at 11,13)
  struct Case {
    const char* name;
    int32_t sister_type;
    // Edits may rely on fresh screen positions, and check gets them refreshed again. An edit that
    // sets X itself has to refresh before it moves a slice.
    std::function<void(Slice* first, Slice* sister, Slice* moved)> edit;
    std::function<void(Slice* holder, Slice* first, Slice* sister, Slice* moved)> check;
  };
  const std::vector<Case> cases = {
      {"deeper under a Container keeps the screen position", slContainer,
       [](Slice*, Slice*, Slice* moved) { SLICEADOPTSISTER(moved); },
       [](Slice*, Slice*, Slice* sister, Slice* moved) {
         EXPECT_EQ(moved->Parent, sister);
         EXPECT_EQ(sister->LastChild, moved);
         // 7,9 plus 11,13 is 18,22. Under the sister at 20,30 the same spot takes an X of -9 and a
         // Y of -17.
         EXPECT_EQ((XYPair{moved->ScreenX, moved->ScreenY}), (XYPair{18, 22}));
       }},
      {"deeper under a Panel goes to 0,0", slPanel, [](Slice*, Slice*, Slice* moved) { SLICEADOPTSISTER(moved); },
       [](Slice*, Slice*, Slice* sister, Slice* moved) {
         EXPECT_EQ(moved->Parent, sister);
         EXPECT_EQ((XYPair{moved->X, moved->Y}), (XYPair{0, 0}));
       }},
      {"deeper under a Grid goes to 0,0", slGrid, [](Slice*, Slice*, Slice* moved) { SLICEADOPTSISTER(moved); },
       [](Slice*, Slice*, Slice*, Slice* moved) { EXPECT_EQ((XYPair{moved->X, moved->Y}), (XYPair{0, 0})); }},
      {"deeper under a Layout goes to 0,0", slLayout, [](Slice*, Slice*, Slice* moved) { SLICEADOPTSISTER(moved); },
       [](Slice*, Slice*, Slice*, Slice* moved) { EXPECT_EQ((XYPair{moved->X, moved->Y}), (XYPair{0, 0})); }},
      {"deeper under a far-off sister stops at the int32 end", slContainer,
       [](Slice*, Slice* sister, Slice* moved) {
         // The sister's screen X becomes INT32_MIN + 17. Keeping moved at 18 would need an X of
         // INT32_MAX + 2, so it stops at the end.
         sister->X = INT32_MIN + 10;
         REFRESHSLICETREESCREENPOS(FINDROOTSLICE(sister));
         SLICEADOPTSISTER(moved);
       },
       [](Slice*, Slice*, Slice* sister, Slice* moved) {
         EXPECT_EQ(moved->Parent, sister);
         EXPECT_EQ(moved->X, INT32_MAX);
       }},
      {"a first child can't move deeper", slContainer, [](Slice* first, Slice*, Slice*) { SLICEADOPTSISTER(first); },
       [](Slice* holder, Slice* first, Slice*, Slice*) {
         EXPECT_EQ(first->Parent, holder);
         EXPECT_EQ(holder->FirstChild, first);
       }},
      {"up follows the old parent, before its later siblings", slContainer,
       [](Slice* first, Slice*, Slice*) {
         Slice* child = NEWRECTANGLESLICE(first);
         child->X = 2;
         REFRESHSLICETREESCREENPOS(FINDROOTSLICE(first));
         SLICEADOPTNIECE(child);
       },
       [](Slice* holder, Slice* first, Slice* sister, Slice*) {
         Slice* child = first->NextSibling;
         // If the child had stayed where it was, first's next sibling would still be the sister,
         // and the checks below would look at the wrong slice.
         ASSERT_NE(child, sister);
         EXPECT_EQ(child->Parent, holder);
         EXPECT_EQ(child->NextSibling, sister);
         EXPECT_EQ(first->NumChildren, 0);
         // holder at 7,9, first at 3,4 and the child at 2,0 add up to 12,13, which must survive
         // the change of parent.
         EXPECT_EQ((XYPair{child->ScreenX, child->ScreenY}), (XYPair{12, 13}));
       }},
      {"up without a grandparent does nothing", slContainer,
       [](Slice* first, Slice*, Slice*) { SLICEADOPTNIECE(first); },
       [](Slice* holder, Slice* first, Slice*, Slice*) { EXPECT_EQ(holder->FirstChild, first); }},
      {"reset turns fill off and puts the slice at 0,0 top left", slContainer,
       [](Slice*, Slice*, Slice* moved) {
         moved->Fill = -1;
         moved->AlignHoriz = moved->AnchorVert = 2;
         moved->AlignVert = moved->AnchorHoriz = 1;
         moved->CoverChildren = 3;
         SliceEditorSession ses;
         SLICE_EDITOR_RESET_SLICE(ses, moved);
       },
       [](Slice*, Slice*, Slice*, Slice* moved) {
         EXPECT_EQ(moved->Fill, 0);
         EXPECT_EQ((XYPair{moved->X, moved->Y}), (XYPair{0, 0}));
         // The bitwise or is 0 only if all four fields are 0.
         EXPECT_EQ(moved->AlignHoriz | moved->AlignVert | moved->AnchorHoriz | moved->AnchorVert, 0);
         EXPECT_EQ(moved->CoverChildren, 3);  // kept: legal once the fill is off
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* holder = NEWSLICEOFTYPE(slContainer, nullptr);
    holder->X = 7;
    holder->Y = 9;
    holder->Width = holder->Height = 100;
    Slice* first = NEWRECTANGLESLICE(holder);
    first->X = 3;
    first->Y = 4;
    // Sits between first and moved on purpose: it is the previous sibling that moved goes under,
    // while first has none.
    Slice* sister = NEWSLICEOFTYPE(c.sister_type, holder);
    sister->X = 20;
    sister->Y = 30;
    sister->Width = sister->Height = 40;
    Slice* moved = NEWRECTANGLESLICE(holder);
    moved->X = 11;
    moved->Y = 13;
    REFRESHSLICETREESCREENPOS(holder);
    c.edit(first, sister, moved);
    REFRESHSLICETREESCREENPOS(holder);
    c.check(holder, first, sister, moved);
    DELETESLICE(holder);
  }
}

}  // namespace
