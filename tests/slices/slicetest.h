// What the slice tests share: a started slice module with a fresh script
// handle table, and small tree builders.
#pragma once

#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "slices/plotslices.h"
#include "slices/slices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class SliceTest : public testing::Test {
 protected:
  void SetUp() override {
    init_slices();
    init_plotslices();
  }
  void TearDown() override {
    for (Slice*& sl : roots_) DELETESLICE(sl);
  }
  // A root the fixture deletes at the end.
  Slice* root(int32_t type = slContainer) {
    roots_.push_back(NEWSLICEOFTYPE(type, nullptr));
    return roots_.back();
  }
  // n Container children of parent.
  static std::vector<Slice*> kids(Slice* parent, int n) {
    std::vector<Slice*> out;
    for (int i = 0; i < n; ++i) out.push_back(NEWSLICEOFTYPE(slContainer, parent));
    return out;
  }
  // The parent's children walking forward, checked against the backward
  // links, the count and every child's Parent.
  static std::vector<Slice*> children_of(Slice* parent) {
    std::vector<Slice*> fwd, back;
    for (Slice* c = parent->FirstChild; c; c = c->NextSibling) {
      EXPECT_EQ(c->Parent, parent);
      fwd.push_back(c);
    }
    for (Slice* c = parent->LastChild; c; c = c->PrevSibling) back.insert(back.begin(), c);
    EXPECT_EQ(fwd, back);
    EXPECT_EQ(static_cast<int32_t>(fwd.size()), parent->NumChildren);
    if (!fwd.empty()) {
      EXPECT_EQ(fwd.front()->PrevSibling, nullptr);
      EXPECT_EQ(fwd.back()->NextSibling, nullptr);
    }
    return fwd;
  }

  std::vector<Slice*> roots_;
};

// Slice tests that draw: the start-up video pages (320x200, 8-bit, colour 0)
// and Container slices that fill their rectangle with colour Extra[0].
class SliceDrawTest : public SliceTest {
 protected:
  void SetUp() override {
    VPAGES_INIT();
    SliceTest::SetUp();
    GET_CLIPRECT(VPAGE_FRAME(page));
    SETCLIP();
  }
  void TearDown() override {
    SliceTest::TearDown();
    VPAGES_QUIT();
  }
  static void fill_draw(Slice* sl, int32_t pg) {
    RECTANGLE(VPAGE_FRAME(pg), sl->ScreenX, sl->ScreenY, sl->Width, sl->Height, sl->Extra[0]);
  }
  // A filling Container under parent (null: a root the fixture deletes).
  Slice* box(Slice* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) {
    Slice* sl = parent ? NEWSLICEOFTYPE(slContainer, parent) : root();
    sl->X = x;
    sl->Y = y;
    sl->Width = w;
    sl->Height = h;
    sl->Extra[0] = colour;
    sl->Draw = &fill_draw;
    return sl;
  }
  // n pixels of row y from x: a digit per colour 1-9, "." for 0, "#" above.
  std::string row(int32_t y, int32_t x = 0, int32_t n = 12) const {
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t c = READPIXEL(VPAGE_FRAME(page), x + i, y);
      out += c == 0 ? '.' : c >= 1 && c <= 9 ? static_cast<char>('0' + c) : '#';
    }
    return out;
  }
  const int32_t page = 1;
};
