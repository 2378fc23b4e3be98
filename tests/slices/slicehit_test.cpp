#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "slices/slicearrange.h"
#include "slices/slices.h"
#include "slices/slicetest.h"
#include "slices/slicetext.h"

namespace {

using SliceHitTest = SliceDrawTest;

Slice* placed(Slice* parent, int32_t x, int32_t y, int32_t w, int32_t h) {
  Slice* sl = NEWSLICEOFTYPE(slContainer, parent);
  sl->X = x;
  sl->Y = y;
  sl->Width = w;
  sl->Height = h;
  return sl;
}

TEST_F(SliceHitTest, PointsAndOverlapsOnOneAxis) {
  struct Case {
    const char* name;
    int32_t ax, aw, bx, bw;
    bool collide;
  };
  const Case cases[] = {
      {"touching edges", 0, 10, 10, 10, false},
      {"one pixel shared", 0, 10, 9, 10, true},
      {"zero size strictly inside", 5, 0, 0, 10, true},
      {"zero size on the edge", 0, 0, 0, 10, false},
      // 2^31 apart: doubled in 32 bits both would wrap to the same centre.
      {"far apart positions don't wrap into a hit", 1073741824, 600, -1073741824, 600, false},
  };
  Slice* a = root();
  Slice* b = root();
  for (const Case& c : cases) {
    for (bool vertical : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (vertical ? " (y)" : " (x)"));
      (vertical ? a->ScreenY : a->ScreenX) = c.ax;
      (vertical ? a->Height : a->Width) = c.aw;
      (vertical ? b->ScreenY : b->ScreenX) = c.bx;
      (vertical ? b->Height : b->Width) = c.bw;
      (vertical ? a->ScreenX : a->ScreenY) = (vertical ? b->ScreenX : b->ScreenY) = 0;
      (vertical ? a->Width : a->Height) = (vertical ? b->Width : b->Height) = 5;
      EXPECT_EQ(SLICECOLLIDE(a, b), c.collide);
      EXPECT_EQ(SLICECOLLIDE(b, a), c.collide);
    }
  }
  EXPECT_FALSE(SLICECOLLIDE(a, nullptr));

  Slice* sl = root();
  sl->ScreenX = 10, sl->ScreenY = 20, sl->Width = 5, sl->Height = 4;
  EXPECT_TRUE(SLICECOLLIDEPOINT(sl, {10, 20}));
  EXPECT_TRUE(SLICECOLLIDEPOINT(sl, {14, 23}));
  EXPECT_FALSE(SLICECOLLIDEPOINT(sl, {15, 20}));
  EXPECT_FALSE(SLICECOLLIDEPOINT(sl, {10, 24}));
  EXPECT_FALSE(SLICECOLLIDEPOINT(nullptr, {0, 0}));
  sl->Width = 0;
  EXPECT_FALSE(SLICECOLLIDEPOINT(sl, {10, 20}));
}

TEST_F(SliceHitTest, ContainsRefreshesBothSlices) {
  Slice* outer = placed(root(), 10, 10, 20, 20);
  Slice* inner = placed(outer, 5, 5, 15, 15);
  EXPECT_TRUE(SLICECONTAINS(outer, inner));
  EXPECT_TRUE(SLICECONTAINS(outer, outer));
  inner->X = 6;
  EXPECT_FALSE(SLICECONTAINS(outer, inner));
  outer->Width = 0;
  EXPECT_FALSE(SLICECONTAINS(outer, outer));
  EXPECT_FALSE(SLICECONTAINS(nullptr, outer));
}

TEST_F(SliceHitTest, PointSearchCountsMatchesInDrawingOrder) {
  Slice* top = placed(root(), 0, 0, 100, 100);
  Slice* outer = placed(top, 10, 10, 30, 30);
  Slice* inner = placed(outer, 5, 5, 10, 10);
  Slice* later = placed(top, 12, 12, 5, 5);
  const XYPair p{16, 16};
  struct Case {
    int32_t counter;
    Slice* want;
    int32_t counter_after;
  };
  for (const Case& c : {Case{0, outer, 0}, Case{1, inner, 0}, Case{2, later, 0},
                        Case{5, nullptr, 2}, Case{-1, nullptr, -4}}) {
    SCOPED_TRACE(c.counter);
    int32_t counter = c.counter;
    EXPECT_EQ(FINDSLICEATPOINT(top, p, counter), c.want);
    EXPECT_EQ(counter, c.counter_after);
  }
  int32_t counter = 1;
  EXPECT_EQ(FINDSLICEATPOINT(top, p, counter, false), later);  // direct children only
  EXPECT_EQ(FINDSLICEATPOINT(nullptr, p, counter), nullptr);
}

TEST_F(SliceHitTest, ClippingInvisibleAndSpecialSlicesInThePointSearch) {
  Slice* top = placed(root(), 0, 0, 100, 100);
  Slice* holder = placed(top, 0, 0, 10, 10);
  Slice* poking = placed(holder, 50, 50, 10, 10);  // outside its parent
  const XYPair p{55, 55};
  int32_t counter = 0;
  EXPECT_EQ(FINDSLICEATPOINT(top, p, counter), poking);
  holder->Clip = -1;
  counter = 0;
  EXPECT_EQ(FINDSLICEATPOINT(top, p, counter), nullptr);

  holder->Clip = 0;
  poking->Visible = 0;
  counter = 0;
  EXPECT_EQ(FINDSLICEATPOINT(top, p, counter, true, false), poking);
  counter = 0;
  EXPECT_EQ(FINDSLICEATPOINT(top, p, counter, true, true), nullptr);

  poking->Visible = -1;
  holder->SliceType = slSpecial;  // not returned, but searched
  holder->X = holder->Y = 50;
  poking->X = poking->Y = 0;
  counter = 0;
  EXPECT_EQ(FINDSLICEATPOINT(top, p, counter), poking);
  holder->SliceType = slContainer;
}

TEST_F(SliceHitTest, PointSearchPlacesEachChildByItsParentsRules) {
  Slice* top = placed(root(), 0, 0, 100, 100);
  top->PaddingLeft = 10;
  top->PaddingTop = 20;
  top->PaddingRight = top->PaddingBottom = 5;  // children placed in 10,20 85x75
  Slice* corner = placed(top, 0, 0, 10, 10);
  Slice* aligned = placed(top, 0, 0, 10, 10);
  aligned->AlignHoriz = aligned->AnchorHoriz = 2;
  aligned->AlignVert = aligned->AnchorVert = 1;
  Slice* clamped_left = placed(top, -50, 60, 10, 10);
  clamped_left->ClampHoriz = 0;
  Slice* clamped_bottom = placed(top, 40, 200, 10, 10);
  clamped_bottom->ClampVert = 2;
  Slice* filling = placed(top, 70, 30, 3, 5);
  filling->Fill = -1;
  filling->FillMode = 1;  // across only
  Slice* clipping = placed(top, 30, 60, 20, 10);
  clipping->Clip = -1;
  Slice* inside = placed(clipping, 2, 2, 4, 4);
  struct Case {
    const char* name;
    XYPair probe;
    int32_t counter;
    Slice* want;
    RectType screen;  // of want, after the search
  };
  const Case cases[] = {
      {"padding", {12, 22}, 0, corner, {10, 20, 10, 10}},
      {"right-aligned, centred", {90, 57}, 0, aligned, {85, 52, 10, 10}},
      {"clamped to the left edge", {12, 85}, 0, clamped_left, {10, 80, 10, 10}},
      {"clamped to the bottom edge", {55, 90}, 0, clamped_bottom, {50, 85, 10, 10}},
      {"filling across", {40, 52}, 0, filling, {10, 50, 85, 5}},
      {"a clipping slice that is hit is searched", {43, 83}, 1, inside, {42, 82, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t counter = c.counter;
    EXPECT_EQ(FINDSLICEATPOINT(top, c.probe, counter), c.want);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ((RectType{c.want->ScreenX, c.want->ScreenY, c.want->Width, c.want->Height}), c.screen);
  }
}

TEST_F(SliceHitTest, PointSearchThroughAScrolledClippingParent) {
  Slice* top = placed(root(), 0, 0, 320, 200);
  Slice* view = NEWSCROLLSLICE(top);
  view->X = view->Y = 10;
  view->Width = view->Height = 50;
  Slice* page_sl = placed(view, 0, 0, 50, 100);
  Slice* item = placed(page_sl, 0, 70, 50, 10);
  int32_t counter = -1;
  FINDSLICEATPOINT(top, {15, 85}, counter);
  EXPECT_EQ(counter, -1);  // below the view, which clips: nothing inside counts

  SCROLLALLCHILDREN(view, 0, -40);
  counter = 2;  // the view, its page, then the item
  EXPECT_EQ(FINDSLICEATPOINT(top, {15, 45}, counter), item);
}

TEST_F(SliceHitTest, InsideALayoutTheSearchSeesThePlacesOfTheLastDraw) {
  Slice* layout = NEWLAYOUTSLICE(root());
  layout->Width = 100;
  layout->Height = 50;
  placed(layout, 0, 0, 30, 10);
  Slice* second = placed(layout, 0, 0, 30, 10);
  int32_t counter = 0;
  EXPECT_EQ(FINDSLICEATPOINT(layout, {35, 5}, counter), nullptr);  // never flowed yet
  DRAWSLICE(layout, page);
  counter = 0;
  EXPECT_EQ(FINDSLICEATPOINT(layout, {35, 5}, counter), second);
  second->X = 100;  // the layout's refresh hook doesn't move children
  counter = 0;
  EXPECT_EQ(FINDSLICEATPOINT(layout, {35, 5}, counter), second);
}

// Every match at p in drawing order, by searching for the 0th, 1st, ... one.
std::vector<Slice*> matches_at(Slice* top, XYPair p) {
  std::vector<Slice*> found;
  for (int32_t n = 0;; ++n) {
    int32_t counter = n;
    Slice* sl = FINDSLICEATPOINT(top, p, counter);
    if (!sl) break;
    found.push_back(sl);
  }
  return found;
}

TEST_F(SliceHitTest, RepeatedSearchesFollowEveryChangeOfTheTree) {
  Slice* top = placed(root(), 0, 0, 100, 100);
  Slice* a = placed(top, 10, 10, 30, 30);
  Slice* a1 = placed(a, 5, 5, 10, 10);
  Slice* b = placed(top, 0, 0, 50, 50);
  const XYPair p{20, 20};
  // Each step searches the same tree many times over, before and after the
  // change, so no search may answer from the tree as it was.
  auto expect_matches = [&](const std::vector<Slice*>& want) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      EXPECT_EQ(matches_at(top, p), want);
      int32_t counter = -1;
      EXPECT_EQ(FINDSLICEATPOINT(top, p, counter), nullptr);
      EXPECT_EQ(-1 - counter, static_cast<int32_t>(want.size()));
    }
  };
  expect_matches({a, a1, b});
  SWAPSIBLINGSLICES(a, b);
  expect_matches({b, a, a1});
  Slice* c = placed(a1, 0, 0, 10, 10);
  expect_matches({b, a, a1, c});
  DELETESLICE(a1);  // and c with it
  expect_matches({b, a});
  SETSLICEPARENT(b, a);  // now placed inside a, still over p
  expect_matches({a, b});
  Slice* d = NEWSLICEOFTYPE(slContainer, nullptr);
  d->Width = d->Height = 25;
  INSERTSLICEBEFORE(a, d);
  expect_matches({d, a, b});
  b->X = 40;  // moved off p: a field, not a link
  expect_matches({d, a});

  int32_t counter = 0;
  Slice* probe = placed(nullptr, 30, 30, 5, 5);  // a root, until it joins top below
  REFRESHSLICESCREENPOS(probe);
  for (int round = 0; round < 2; ++round) {
    counter = 0;
    EXPECT_EQ(FINDSLICECOLLISION(top, probe, counter), a);
  }
  SETSLICEPARENT(probe, top);  // now met in the walk: left out with its subtree
  placed(probe, 0, 0, 5, 5);
  REFRESHSLICESCREENPOS(probe);
  for (int round = 0; round < 2; ++round) {
    counter = -1;
    EXPECT_EQ(FINDSLICECOLLISION(top, probe, counter), nullptr);
    EXPECT_EQ(counter, -2);  // a alone
  }
}

// The searches keep a list of the tree they walked; only a change of a child
// list inside that tree, at any depth, may make them walk it afresh.
TEST_F(SliceHitTest, RepeatedSearchesFollowChangesDeepInsideTheTree) {
  Slice* top = placed(root(), 0, 0, 100, 100);
  Slice* g = placed(top, 0, 0, 50, 50);
  Slice* p = placed(g, 0, 0, 10, 10);
  Slice* q = placed(g, 0, 0, 10, 10);
  Slice* elsewhere = placed(root(), 0, 0, 10, 10);  // another tree
  auto expect_matches = [&](const std::vector<Slice*>& want) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      EXPECT_EQ(matches_at(top, {5, 5}), want);
    }
  };
  expect_matches({g, p, q});
  placed(elsewhere, 0, 0, 5, 5);
  expect_matches({g, p, q});
  p->Sorter = 1;
  CUSTOMSORTCHILDSLICES(g, false);  // relinks g's children: q before p
  expect_matches({g, q, p});
  SETSLICEPARENT(q, elsewhere);  // out of the tree
  expect_matches({g, p});
  SETSLICEPARENT(q, p);  // back, two levels below the search root
  expect_matches({g, p, q});
  Slice* r = placed(nullptr, 0, 0, 10, 10);
  SETSLICEPARENT(r, q);  // three levels below
  expect_matches({g, p, q, r});
  DELETESLICE(r);
  expect_matches({g, p, q});
}

// The ordinary placement, 7 pixels to the right.
void shifted_refresh(Slice* parent, Slice* child, int32_t index, bool visible_only) {
  DEFAULTCHILDREFRESH(parent, child, index, visible_only);
  child->ScreenX += 7;
}

// Searches of a tree that stays put answer from kept rectangles; every change
// of a field that places, shows or clips a slice must reach them. Random trees
// and random changes between searches, each answer checked against a search
// of the same tree by the links (a search of another root first drops the
// kept data), with the screen rectangles both leave behind.
TEST_F(SliceHitTest, KeptRectanglesAnswerAsAFreshSearchThroughRandomChanges) {
  std::mt19937 rng(78);
  auto pick = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  Slice* other = placed(root(), 0, 0, 10, 10);
  for (int tree = 0; tree < 40; ++tree) {
    SCOPED_TRACE(tree);
    Slice* top = placed(root(), pick(0, 20), pick(0, 20), 100, 80);
    std::vector<Slice*> all{top};
    for (int i = 0; i < 30; ++i) {
      Slice* parent = all[pick(0, static_cast<int32_t>(all.size()) - 1)];
      all.push_back(placed(parent, pick(-20, 80), pick(-20, 60), pick(-2, 40), pick(-2, 30)));
    }
    Slice* elsewhere = placed(nullptr, 5, 5, 30, 30);  // an attach parent outside the tree
    auto screens = [&] {
      std::vector<RectType> out;
      for (Slice* sl : all) out.push_back({sl->ScreenX, sl->ScreenY, sl->Width, sl->Height});
      return out;
    };
    // One random change of what places, shows or clips a slice (or of a
    // screen position another walk stores).
    auto change = [&] {
      Slice* sl = all[pick(1, static_cast<int32_t>(all.size()) - 1)];
      Slice* parent = sl->Parent;
      switch (pick(0, 23)) {
        case 0: sl->X = pick(-20, 80); break;
        case 1: sl->Y = pick(-20, 60); break;
        case 2: sl->Width = pick(-2, 40); break;
        case 3: sl->Height = pick(-2, 30); break;
        case 4: sl->Visible = sl->Visible ? 0 : -1; break;
        case 5: sl->Clip = sl->Clip ? 0 : -1; break;
        case 6: sl->AlignHoriz = pick(0, 3); break;
        case 7: sl->AlignVert = pick(0, 3); break;
        case 8: sl->AnchorHoriz = pick(0, 3); break;
        case 9: sl->AnchorVert = pick(0, 3); break;
        case 10: sl->ClampHoriz = pick(0, 2); break;
        case 11: sl->ClampVert = pick(0, 2); break;
        case 12: sl->Fill = sl->Fill ? 0 : -1; break;
        case 13: sl->FillMode = pick(0, 2); break;
        case 14: parent->PaddingLeft = pick(-5, 10); break;
        case 15: parent->PaddingTop = pick(-5, 10); break;
        case 16: parent->PaddingRight = pick(-5, 10); break;
        case 17: parent->PaddingBottom = pick(-5, 10); break;
        case 18: sl->SliceType = sl->SliceType == slSpecial ? slContainer : slSpecial; break;
        case 19:
          parent->ChildRefresh = parent->ChildRefresh == &DEFAULTCHILDREFRESH ? &shifted_refresh : &DEFAULTCHILDREFRESH;
          break;
        case 20: sl->ScreenX += pick(-30, 30); break;
        case 21:
          top->X = pick(0, 20);
          REFRESHSLICESCREENPOS(top);
          break;
        case 22:  // placed once by another parent
          sl->Attached = elsewhere;
          REFRESHSLICESCREENPOS(sl);
          sl->Attached = nullptr;
          break;
        default: DRAWSLICE(top, page); break;
      }
    };
    struct Probe {
      XYPair p;
      int32_t n;
      bool descend, visible_only;
      Slice* found;
      int32_t counter;
    };
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE(step);
      // Settle the kept data on the tree as it is, then change it.
      int32_t unused = -1;
      for (int i = 0; i < 3; ++i) FINDSLICEATPOINT(top, {0, 0}, unused);
      change();
      std::vector<Probe> probes;
      for (int i = 0; i < 8; ++i) {
        Probe pr{{pick(0, 120), pick(0, 100)}, pick(-1, 3), pick(0, 3) != 0, pick(0, 1) != 0, nullptr, 0};
        pr.counter = pr.n;
        pr.found = FINDSLICEATPOINT(top, pr.p, pr.counter, pr.descend, pr.visible_only);
        probes.push_back(pr);
      }
      const std::vector<RectType> kept_screens = screens();
      for (const Probe& pr : probes) {
        FINDSLICEATPOINT(other, pr.p, unused);
        int32_t counter = pr.n;
        EXPECT_EQ(FINDSLICEATPOINT(top, pr.p, counter, pr.descend, pr.visible_only), pr.found);
        EXPECT_EQ(counter, pr.counter);
      }
      EXPECT_EQ(screens(), kept_screens);
      const XYPair p = probes[0].p;
      const bool visible_only = probes[0].visible_only;
      std::vector<Slice*> every;
      FINDSLICESATPOINT(top, p, every, visible_only);  // the list walk
      std::vector<Slice*> every_kept;
      FINDSLICESATPOINT(top, p, every_kept, visible_only);  // the kept rectangles
      EXPECT_EQ(every_kept, every);
    }
    DELETESLICE(elsewhere);
  }
}

TEST_F(SliceHitTest, CollisionSearchSkipsTheSliceItself) {
  Slice* top = placed(root(), 0, 0, 100, 100);
  Slice* probe = placed(top, 10, 10, 10, 10);
  placed(probe, 0, 0, 5, 5);  // its own child doesn't count
  Slice* other = placed(top, 15, 15, 10, 10);
  REFRESHSLICESCREENPOS(probe);
  int32_t counter = -1;
  EXPECT_EQ(FINDSLICECOLLISION(top, probe, counter), nullptr);
  EXPECT_EQ(counter, -2);
  counter = 0;
  EXPECT_EQ(FINDSLICECOLLISION(top, probe, counter), other);
  EXPECT_EQ(FINDSLICECOLLISION(top, nullptr, counter), nullptr);
}

TEST_F(SliceHitTest, TextSearchIgnoresCaseAndVisibility) {
  Slice* top = root();
  Slice* t0 = NEWTEXTSLICE(top);
  Slice* t1 = NEWTEXTSLICE(top);
  Slice* t2 = NEWTEXTSLICE(t1);  // below a Text slice that doesn't match
  GETTEXTSLICEDATA(t0)->s = "";
  GETTEXTSLICEDATA(t1)->s = "nothing here";
  GETTEXTSLICEDATA(t2)->s = "xxabcxx";
  t2->Visible = 0;
  EXPECT_EQ(FINDTEXTSLICESTRINGRECURSIVELY(top, "ABC"), t2);
  EXPECT_EQ(FINDTEXTSLICESTRINGRECURSIVELY(top, "HERE"), t1);
  EXPECT_EQ(FINDTEXTSLICESTRINGRECURSIVELY(top, ""), nullptr);
  EXPECT_EQ(FINDTEXTSLICESTRINGRECURSIVELY(top, "zzz"), nullptr);
}

}  // namespace
