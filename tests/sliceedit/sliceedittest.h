// The slice editor tests' rig: the UI rig (fake backend, recorded keys,
// small UI colours) with the slice types installed, a tree holding Grid,
// Panel and Select nesting, a protected slice and a special code, and
// recordings of chords.
#pragma once

#include "../ui/uitest.h"
#include "os/config.h"
#include "sliceedit/sliceedit.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace sliceedittest {

using namespace uitest;

// The keys of one chord go down at tick and up at the next.
struct Chord {
  int32_t tick;
  std::vector<int32_t> keys;
};
inline std::vector<TwkkeysTick> chords(const std::vector<Chord>& list) {
  std::vector<TwkkeysTick> ticks;
  for (const Chord& c : list) {
    TwkkeysTick::Keys downs, ups;
    for (int32_t k : c.keys) {
      downs.push_back({static_cast<uint8_t>(k), 7});
      ups.push_back({static_cast<uint8_t>(k), 0});
    }
    ticks.push_back({c.tick, 55, downs});
    ticks.push_back({c.tick + 1, 55, ups});
  }
  return ticks;
}
// Chords three ticks apart, in order, from tick 2: tick 0 goes to the
// SETKEYS of PUSH_AND_RESET_GFXIO_STATE as the editor opens, and its first
// tick (1) only builds the rows. Every dialog opened takes one tick as it
// opens and one as it closes.
inline std::vector<TwkkeysTick> sequence(const std::vector<std::vector<int32_t>>& steps) {
  std::vector<Chord> list;
  int32_t tick = 2;
  for (const auto& keys : steps) {
    list.push_back({tick, keys});
    tick += 3;
  }
  return chords(list);
}

// root (Container)
//   a (Rectangle 10,20 50x30)
//   grid (Grid 2x1, lines shown) > g1 (Rectangle)
//   panel (Panel) > p1 (Container)
//   sel (Select) > s0 (Container), s1 (Container) > deep (Rectangle)
//   prot (Container, protected)
//   special (Rectangle, lookup plank holder)
struct TestTree {
  Slice* root;
  Slice *a, *grid, *g1, *panel, *p1, *sel, *s0, *s1, *deep, *prot, *special;
  TestTree() {
    root = NEWSLICEOFTYPE(slContainer, nullptr);
    root->Width = 200;
    root->Height = 150;
    a = NEWRECTANGLESLICE(root);
    a->X = 10;
    a->Y = 20;
    a->Width = 50;
    a->Height = 30;
    grid = NEWGRIDSLICE(root);
    CHANGEGRIDSLICE(grid, 1, 2, -1);
    g1 = NEWRECTANGLESLICE(grid);
    panel = NEWPANELSLICE(root);
    p1 = NEWSLICEOFTYPE(slContainer, panel);
    sel = NEWSELECTSLICE(root);
    s0 = NEWSLICEOFTYPE(slContainer, sel);
    s1 = NEWSLICEOFTYPE(slContainer, sel);
    deep = NEWRECTANGLESLICE(s1);
    prot = NEWSLICEOFTYPE(slContainer, root);
    prot->Protect = -1;
    special = NEWRECTANGLESLICE(root);
    special->Lookup = SL_PLANK_HOLDER;
  }
  ~TestTree() {
    if (root) DELETESLICE(root);
  }
  TestTree(const TestTree&) = delete;
  TestTree& operator=(const TestTree&) = delete;
};

class SliceEditTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    global_config_file = "tarnwick_config.ini";  // the editor saves its settings
  }
};

}  // namespace sliceedittest
