/*
 * Checks sprite slices from loading to drawing: choosing a sprite by type and record, showing a
 * Frame or an image asset, flipping, rotating, scaling, dissolving, saving and cloning. The
 * fixture writes a small sprite file into a fresh folder, and tests then draw onto a page and read
 * rows back as text, one character per pixel, with "." where nothing was drawn. Many checks read
 * the slice's data record directly, because whether an image is loaded, shared or replaced does
 * not show in the picture alone.
 */
#include "slices/slicesprite.h"

#include "formats/reload.h"
#include "gfx/palette16.h"
#include "gfx/surface.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "slices/slicetest.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"
#include "support/imagefiles.h"
#include "support/spritefiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Slices drawn onto page 0, with walkabouts.rgfx in the current folder:
// records 0..2 of 3 frames of 3 x 2 pixels (record 2: 2 frames, 4 x 3).
class SpriteSliceTest : public SliceDrawTest {
 protected:
  // The path globals and sprite hooks are set before the base fixture starts, and the sprite file
  // is written after it.
  void SetUp() override {
    lumpprefix = "./game";
    workingdir = ".";
    INSTALL_SPRITE_HOOKS();
    SliceDrawTest::SetUp();
    // Each frame gets its own pattern number, so no two frames are built from the same one. Record
    // 2 differs in size and frame count, which lets tests see that a change of record took effect.
    std::vector<std::pair<int32_t, Frame*>> sets = {
        {0, frames_from_pixels(3, 2, {pattern_pixels(3, 2, 1), pattern_pixels(3, 2, 2),
                                      pattern_pixels(3, 2, 3)})},
        {1, frames_from_pixels(3, 2, {pattern_pixels(3, 2, 4), pattern_pixels(3, 2, 5),
                                      pattern_pixels(3, 2, 6)})},
        {2, frames_from_pixels(4, 3, {pattern_pixels(4, 3, 7), pattern_pixels(4, 3, 8)})}};
    // Sprite type 4 in the tests below is read from this file.
    write_rgfx_file("walkabouts.rgfx", 4, sets);
    // The list holds plain pointers, so the frames have to be released once they are written.
    for (auto& s : sets) FRAME_UNLOAD(&s.second);
    // CHANGESPRITESLICE lowers any greater record to this number: asking for 9 gives 2.
    sprite_hooks.gen_word(30) = 2;  // last walkabout record
  }
  // The base fixture finishes before the sprite cache shuts down, and the files are closed last.
  // folder_ is a member, so it is destroyed after all of this.
  void TearDown() override {
    SliceDrawTest::TearDown();
    SPRITE_CACHE_QUIT();
    close_lazily_closed_files();
  }
  // A Frame sprite of 3 x 2 pixels 1 2 3 / 4 5 0 through an identity palette.
  Slice* frame_sprite() {
    Slice* sl = root(slSprite);
    Frame* fr = FRAME_NEW(3, 2);
    const uint8_t px[] = {1, 2, 3, 4, 5, 0};
    for (int i = 0; i < 6; i++) fr->image[i] = px[i];
    // From here the slice holds the only reference to the frame and the palette; the template test
    // counts on that when it expects exactly 2 after one copy.
    SETSPRITETOFRAME(sl, fr, PALETTE16_NEW_IDENTITY(16), 0);
    return sl;
  }
  // A Frame sprite of w x h pixels in colours 1..9, through an identity palette.
  Slice* sized_frame_sprite(int32_t w, int32_t h) {
    Slice* sl = root(slSprite);
    Frame* fr = FRAME_NEW(w, h);
    // The colours run from 1 to 9 and avoid 0, which would draw as a gap: x = 3, y = 2 gives 1 + 7
    // % 9 = 8. Any gap in a drawn picture therefore comes from the dissolve.
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++) fr->image[y * fr->pitch + x] = 1 + (x + 2 * y) % 9;
    SETSPRITETOFRAME(sl, fr, PALETTE16_NEW_IDENTITY(16), 0);
    return sl;
  }
  // Rows 0..h-1, columns 0..w-1 of the page.
  std::string picture(int32_t w, int32_t h) const {
    std::string out;
    // Each row ends in a newline, so whole pictures can be compared as strings and a failure
    // prints them readably.
    for (int32_t y = 0; y < h; y++) out += row(y, 0, w) + "\n";
    return out;
  }
  // Built before SetUp runs, so everything SetUp writes goes into this folder.
  FreshFolder folder_;
};

TEST_F(SpriteSliceTest, ChangingTypeAndRecordLoadsTheSpriteAndItsSize) {
  Slice* sl = root(slSprite);
  SpriteSliceData* d = GETSPRITESLICEDATA(sl);
  EXPECT_EQ(d->pal, -1);
  EXPECT_TRUE(d->trans);
  EXPECT_EQ(d->zoom, 1.0f);
  CHANGESPRITESLICE(sl, 4, 1);
  ASSERT_NE(d->img, nullptr);
  EXPECT_EQ(sl->Width, 3);
  EXPECT_EQ(sl->Height, 2);
  EXPECT_EQ(SPRITESLICENUMFRAMES(sl), 3);
  // A frame change keeps the loaded image.
  Frame* img = d->img.get();
  // The arguments are type, record, palette and frame. -2 keeps the type and the palette, for
  // which -1 is a real value, while -1 keeps the record and the frame. Only the frame changes
  // here.
  CHANGESPRITESLICE(sl, -2, -1, -2, 2);
  EXPECT_EQ(d->img, img);
  EXPECT_EQ(d->frame, 2);
  // Record above the last one and a frame above the sprite's last frame are lowered.
  CHANGESPRITESLICE(sl, -2, 9);
  EXPECT_EQ(d->record, 2);
  EXPECT_EQ(d->frame, 1);
  EXPECT_EQ(sl->Width, 4);
}

TEST_F(SpriteSliceTest, BadTypesAndPalettesAreRefused) {
  Slice* sl = root(slSprite);
  CHANGESPRITESLICE(sl, 4, 0);
  // -3 lies just below -2, the "keep" value. A refused type refuses the whole call, so the record
  // stays 0 although 1 was asked for.
  for (int32_t bad : {-3, 11, 12, 99}) {
    SCOPED_TRACE(bad);
    LogWatch log;
    CHANGESPRITESLICE(sl, bad, 1);
    EXPECT_TRUE(log.has("Invalid sprite type " + std::to_string(bad)));
    EXPECT_EQ(GETSPRITESLICEDATA(sl)->spritetype, 4);
    EXPECT_EQ(GETSPRITESLICEDATA(sl)->record, 0);
  }
  CHANGESPRITESLICE(sl, 9, 0);
  {
    LogWatch log;
    // Type 9 has no palette of its own, so the palette number is turned down and stays -1.
    CHANGESPRITESLICE(sl, -2, -1, 3);
    EXPECT_TRUE(log.has("Attempt to set a palette (3) on an unpaletted Backdrop sprite slice"));
    EXPECT_EQ(GETSPRITESLICEDATA(sl)->pal, -1);
  }
  // Loading a type out of range reports it and reads no table entry.
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* node = RELOAD::CREATENODE(doc, "slice");
  RELOAD::SETROOTNODE(doc, node);
  // Writing the property directly gets a type into the document that CHANGESPRITESLICE would not
  // have accepted.
  SAVEPROPALWAYS(node, "sprtype", 40);
  Slice* loaded = root(slSprite);
  {
    LogWatch log;
    LOADSPRITESLICE(loaded, node);
    EXPECT_TRUE(log.has("LoadSpriteSlice: Unknown type 40"));
  }
  EXPECT_EQ(GETSPRITESLICEDATA(loaded)->img, nullptr);
  // The document is held by a plain pointer here, so each test that makes one frees it at the end.
  RELOAD::FREEDOCUMENT(doc);
}

TEST_F(SpriteSliceTest, FlipsDrawMirroredWithoutTouchingTheImage) {
  Slice* sl = frame_sprite();
  sl->X = 1;
  sl->Y = 1;
  // The source rows are 1 2 3 and 4 5 0, and colour 0 is not drawn. A horizontal flip turns the
  // second row into 0 5 4, so its gap moves to the left and the row reads "..54.".
  struct Case {
    int32_t fliph, flipv;
    std::string row1, row2;
  } cases[] = {{0, 0, ".123.", ".45.."}, {1, 0, ".321.", "..54."}, {0, 1, ".45..", ".123."},
               {1, 1, "..54.", ".321."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fliph << c.flipv);
    // Undrawn pixels leave the page as it was, so the previous case's picture has to be wiped
    // first.
    FRAME_CLEAR(VPAGE_FRAME(page));
    CHANGESPRITESLICE(sl, -2, -1, -2, -1, c.fliph, c.flipv);
    DRAWSLICE(sl, page);
    EXPECT_EQ(row(1, 0, 5), c.row1);
    EXPECT_EQ(row(2, 0, 5), c.row2);
  }
  // The first pixel of the loaded image is still 1, so the last flip was applied while drawing and
  // not stored.
  EXPECT_EQ(GETSPRITESLICEDATA(sl)->img->image[0], 1);
}

TEST_F(SpriteSliceTest, RotationTurnsClockwise) {
  Slice* sl = frame_sprite();
  sl->X = 2;
  sl->Y = 2;
  // The angle is in degrees and is set straight in the data; drawing picks it up.
  GETSPRITESLICEDATA(sl)->rotate = 90;
  DRAWSLICE(sl, page);
  // A quarter turn clockwise into 2 x 2 (half sizes are width div 2): output
  // (x, y) shows source (y, 2 - x), so the bottom row 4 5 becomes the right
  // column read downwards and the rest falls outside.
  EXPECT_EQ(row(1, 0, 6), "......");
  // Output (1, 0) reads source (0, 1), which is 4, and output (1, 1) reads source (1, 1), which is
  // 5. Output column 0 reads source row 2, below the image, and stays empty.
  EXPECT_EQ(row(2, 0, 6), "...4..");
  EXPECT_EQ(row(3, 0, 6), "...5..");
  EXPECT_EQ(row(4, 0, 6), "......");
  // The loaded image is unchanged.
  EXPECT_EQ(GETSPRITESLICEDATA(sl)->img->w, 3);
}

TEST_F(SpriteSliceTest, AutomaticDissolveRunsItsTicksThenDrawsNormally) {
  Slice* sl = frame_sprite();
  // The arguments are type, length, starting tick, backward and automatic.
  DISSOLVESPRITESLICE(sl, 2, 10, 0, false, true);
  EXPECT_TRUE(SPRITESLICEISDISSOLVING(sl, true));
  int32_t dissolved_draws = 0;
  while (SPRITESLICEISDISSOLVING(sl)) {
    DRAWSLICE(sl, page);
    dissolved_draws++;
    // Stops the test if the dissolve never ends, instead of looping for ever.
    ASSERT_LT(dissolved_draws, 50);
  }
  // Ticks 0 to 10 are drawn, one per draw, so a length of 10 takes 11 draws.
  EXPECT_EQ(dissolved_draws, 11);
  FRAME_CLEAR(VPAGE_FRAME(page));
  DRAWSLICE(sl, page);
  EXPECT_EQ(row(0, 0, 3), "123");
  // A manual dissolve is not automatic; d_time -1 takes (w + h) / 10 rounded.
  DISSOLVESPRITESLICE(sl, 99, 5, 3, false, false);
  EXPECT_FALSE(SPRITESLICEISDISSOLVING(sl, true));
  EXPECT_TRUE(SPRITESLICEISDISSOLVING(sl, false));
  EXPECT_EQ(GETSPRITESLICEDATA(sl)->d_type, 17);
  CANCELSPRITESLICEDISSOLVE(sl);
  EXPECT_FALSE(SPRITESLICEISDISSOLVING(sl));
}

TEST_F(SpriteSliceTest, SavedPropertiesLoadBackAndFrameSpritesAreRefused) {
  Slice* sl = root(slSprite);
  // In order: type 4, record 1, palette 2, frame 1, flipped horizontally, not vertically, not
  // transparent. The values differ from a new slice's where it matters, so a property that failed
  // to load would show.
  CHANGESPRITESLICE(sl, 4, 1, 2, 1, 1, 0, 0);
  DISSOLVESPRITESLICE(sl, 5, 12, 3, true, false);
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* node = RELOAD::CREATENODE(doc, "slice");
  RELOAD::SETROOTNODE(doc, node);
  SAVESPRITESLICE(sl, node);
  Slice* back = root(slSprite);
  LOADSPRITESLICE(back, node);
  const SpriteSliceData& a = *GETSPRITESLICEDATA(sl);
  const SpriteSliceData& b = *GETSPRITESLICEDATA(back);
  EXPECT_EQ(b.spritetype, 4);
  EXPECT_EQ(b.record, 1);
  EXPECT_EQ(b.pal, 2);
  EXPECT_EQ(b.frame, 1);
  // Flags are compared as zero or non-zero, since a true flag may be stored as 1 or as -1.
  EXPECT_EQ(b.flipHoriz != 0, true);
  EXPECT_EQ(b.trans, 0);
  EXPECT_EQ(b.dissolving != 0, a.dissolving != 0);
  EXPECT_EQ(b.d_type, 5);
  EXPECT_EQ(b.d_time, 12);
  EXPECT_EQ(b.d_tick, 3);
  EXPECT_NE(b.d_back, 0);
  EXPECT_EQ(b.d_auto, 0);
  RELOAD::FREEDOCUMENT(doc);

  doc = RELOAD::CREATEDOCUMENT();
  node = RELOAD::CREATENODE(doc, "slice");
  RELOAD::SETROOTNODE(doc, node);
  LogWatch log;
  SAVESPRITESLICE(frame_sprite(), node);
  EXPECT_TRUE(log.has("SaveSpriteSlice: tried to save Frame sprite"));
  // A refused save still leaves one child on the node, so callers cannot take an untouched node as
  // the sign of refusal.
  EXPECT_EQ(RELOAD::NUMCHILDREN(node), 1);
  RELOAD::FREEDOCUMENT(doc);
}

// The hook is given a plain function, which cannot capture anything, so messages collect in this
// shared list. A test clears it before counting.
std::vector<std::string> notifications;
int record_notification(const std::string& msg, int) {
  notifications.push_back(msg);
  return 0;
}

// A 4 x 3 RGB picture.
void write_picture(const std::string& path) {
  // The folder has to exist before the file can be written, so path needs a parent folder, such as
  // "data/" here.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  write_file_bytes(path, png_file(4, 3, std::vector<uint8_t>(4 * 3 * 3, 200), 2));
}

TEST_F(SpriteSliceTest, MissingOrCorruptAssetsShowACrossedPlaceholderOfTheSliceSize) {
  write_picture("data/pic.png");
  write_file_bytes("data/bad.png", "not a picture");
  // Role 3 gives colour 7 and every other role gives 1, so the 7s in the picture prove which role
  // the placeholder uses.
  drawing_hooks.uilook = [](int32_t role) { return role == 3 ? 7 : 1; };
  DebugHooksGuard guard;
  debug_hooks.NOTIFICATION = &record_notification;
  const std::string tail =
      "\nThe TARNWICK apparently isn't installed properly. Try reinstalling, or report this "
      "error.\nPress any key...";
  // A notice appears only if a warning is wanted and a path was given: a missing file without the
  // warning and an empty path both stay silent, yet all four cases show the placeholder.
  struct Case {
    std::string path;
    bool warn;
    std::string message;  // empty: none shown
  } cases[] = {{"gone.png", true, "Data file missing:\ndata/gone.png" + tail},
               {"bad.png", true, "Data file corrupt:\ndata/bad.png" + tail},
               {"gone.png", false, ""},
               {"", true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.warn ? " warn" : ""));
    notifications.clear();
    Slice* sl = root(slSprite);
    // Starts from an ordinary sprite with a record, palette and frame, so the checks below show
    // that failing to load an asset resets each of them.
    CHANGESPRITESLICE(sl, 4, 1, 2, 1);
    sl->Width = 6;
    sl->Height = 4;
    // The slice was 6 x 4 just before; with no image to take a size from, it must keep that.
    SETSPRITETOASSET(sl, c.path, c.warn);
    if (c.message.empty()) {
      EXPECT_TRUE(notifications.empty());
    } else {
      ASSERT_EQ(notifications.size(), 1u);
      EXPECT_EQ(notifications[0], c.message);
    }
    const SpriteSliceData& d = *GETSPRITESLICEDATA(sl);
    EXPECT_EQ(d.spritetype, -1);
    EXPECT_EQ(d.record, 0);
    EXPECT_EQ(d.pal, -1);
    EXPECT_EQ(d.frame, 0);
    EXPECT_EQ(d.paletted, 0);
    // Two corner-to-corner lines in UI colour 3; the slice keeps its size.
    FRAME_CLEAR(VPAGE_FRAME(page));
    DRAWSLICE(sl, page);
    // The area read is one column and one row larger than the slice, so drawing past its edge
    // would show. From corner to corner a line drops 3 rows over 5 columns, and the two lines
    // together fill columns 1 to 4 of both middle rows.
    EXPECT_EQ(picture(7, 5),
              "7....7.\n"
              ".7777..\n"
              ".7777..\n"
              "7....7.\n"
              ".......\n");
    EXPECT_EQ(sl->Width, 6);
    EXPECT_EQ(sl->Height, 4);
    // A found asset then sets the slice to its own size.
    SETSPRITETOASSET(sl, "pic.png", c.warn);
    EXPECT_EQ(sl->Width, 4);
    EXPECT_EQ(sl->Height, 3);
  }
  // Loading a slice from a file warns about its missing asset.
  notifications.clear();
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* node = RELOAD::CREATENODE(doc, "slice");
  RELOAD::SETROOTNODE(doc, node);
  // Type -1 stands for an image asset, whose path is stored beside it.
  SAVEPROPALWAYS(node, "sprtype", -1);
  SAVEPROPALWAYS(node, "asset", std::string("gone.png"));
  // Exactly one notice must appear although the caller passes no warning flag: loading from a node
  // warns by itself.
  LOADSPRITESLICE(root(slSprite), node);
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0], "Data file missing:\ndata/gone.png" + tail);
  RELOAD::FREEDOCUMENT(doc);
}

TEST_F(SpriteSliceTest, ThirtyTwoBitOrScaledAssetsDropFlipsTransparencyAndDissolve) {
  write_picture("data/pic.png");
  struct Case {
    const char* name;
    bool as32, scaled;
  } cases[] = {{"8-bit", false, false}, {"32-bit", true, false}, {"scaled", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* sl = root(slSprite);
    SETSPRITETOASSET(sl, "pic.png");
    SpriteSliceData& d = *GETSPRITESLICEDATA(sl);
    ASSERT_NE(d.img, nullptr);
    EXPECT_NE(d.img->image, nullptr);
    // The asset is already loaded as 8-bit when these flags are set, so the update below has to
    // replace the image.
    d.load_asset_as_32bit = c.as32 ? -1 : 0;
    d.scaled = c.scaled ? -1 : 0;
    // A size other than the asset's 4 x 3: only a scaled slice may keep it, the others return to
    // the image's size.
    sl->Width = 8;
    sl->Height = 6;
    // The flips, transparency and dissolve are asked for first; SPRITESLICEUPDATE then drops them
    // if the image is 32-bit or scaled.
    CHANGESPRITESLICE(sl, -2, -1, -2, -1, 1, 1, 1);
    DISSOLVESPRITESLICE(sl, 3, 10, 0, false, false);
    SPRITESLICEUPDATE(sl);
    const bool plain = !c.as32 && !c.scaled;
    ASSERT_NE(d.img, nullptr);
    // An 8-bit image has its pixels in image, a 32-bit one in surface, so one of the two checks
    // tells which kind was loaded.
    EXPECT_EQ(d.img->image != nullptr, plain);
    EXPECT_EQ(d.img->surface != nullptr && d.img->surface->format == SF_32bit, !plain);
    EXPECT_EQ(sl->Width, c.scaled ? 8 : 4);
    EXPECT_EQ(sl->Height, c.scaled ? 6 : 3);
    EXPECT_EQ(d.flipHoriz != 0, plain);
    EXPECT_EQ(d.flipVert != 0, plain);
    EXPECT_EQ(d.trans != 0, plain);
    EXPECT_EQ(d.dissolving != 0, plain);
  }
  // "32bit_asset" is saved only when set, and loads the asset as 32-bit again.
  for (bool as32 : {false, true}) {
    SCOPED_TRACE(as32);
    Slice* sl = root(slSprite);
    // Set before the asset is chosen, so the first load already uses the wanted format.
    GETSPRITESLICEDATA(sl)->load_asset_as_32bit = as32 ? -1 : 0;
    SETSPRITETOASSET(sl, "pic.png");
    RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
    RELOAD::Node* node = RELOAD::CREATENODE(doc, "slice");
    RELOAD::SETROOTNODE(doc, node);
    SAVESPRITESLICE(sl, node);
    EXPECT_EQ(RELOAD::GETCHILDBYNAME(node, "32bit_asset") != nullptr, as32);
    Slice* back = root(slSprite);
    LOADSPRITESLICE(back, node);
    const SpriteSliceData& b = *GETSPRITESLICEDATA(back);
    EXPECT_EQ(b.load_asset_as_32bit != 0, as32);
    ASSERT_NE(b.img, nullptr);
    EXPECT_EQ(b.img->image == nullptr, as32);
    EXPECT_EQ(back->Width, 4);
    RELOAD::FREEDOCUMENT(doc);
  }
}

TEST_F(SpriteSliceTest, ScaledSpritesFollowTheSliceSizeAndRescaleWhenResized) {
  RGBcolor saved[256];
  // The master palette is shared by everything that draws, so it is saved here and put back
  // further down, each time followed by MASTERPAL_CHANGED.
  std::memcpy(saved, masterpal, sizeof saved);
  // Gives every index a colour of its own, so a wrong pixel cannot pass by chance: index 2 becomes
  // 0xff020406. The multiplier is odd, so the low 24 bits stay distinct even where the product
  // runs past them.
  for (int i = 0; i < 256; i++) masterpal[i].col = 0xff000000u | (uint32_t)(i * 0x010203);
  MASTERPAL_CHANGED();
  Slice* sl = root(slSprite);
  CHANGESPRITESLICE(sl, 4, 0);
  SpriteSliceData& d = *GETSPRITESLICEDATA(sl);
  ASSERT_NE(d.img, nullptr);
  // Colours of the 3 x 2 source frame as the master palette shows them.
  uint32_t source[2][3];
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) {
      const uint8_t px = d.img->image[y * d.img->pitch + x];
      // With a palette, the pixel first selects a palette entry, and that entry selects the master
      // colour.
      source[y][x] = masterpal[d.img_pal ? d.img_pal->col[px] : px].col;
    }
  // Scaling by a whole factor repeats each source pixel in a block: at factor 2, output (5, 3)
  // must show source (2, 1).
  auto expect_scaled = [&](int32_t factor) {
    ASSERT_NE(d.img, nullptr);
    ASSERT_EQ(d.img->w, 3 * factor);
    ASSERT_EQ(d.img->h, 2 * factor);
    ASSERT_NE(d.img->surface, nullptr);
    ASSERT_EQ(d.img->surface->format, SF_32bit);
    EXPECT_EQ(d.img_pal, nullptr);
    EXPECT_EQ(sl->Width, 3 * factor);
    EXPECT_EQ(sl->Height, 2 * factor);
    const Surface& s = *d.img->surface;
    for (int y = 0; y < s.height; y++)
      for (int x = 0; x < s.width; x++)
        EXPECT_EQ(s.pixels32[y * s.pitch + x].col, source[y / factor][x / factor])
            << x << "," << y;
  };
  SCALESPRITESLICE(sl, {6, 4});
  {
    SCOPED_TRACE("scaled to 6 x 4");
    expect_scaled(2);
  }
  // The next draw notices the new size and scales again from the sprite.
  sl->Width = 9;
  sl->Height = 6;
  DRAWSLICE(sl, page);
  {
    SCOPED_TRACE("resized to 9 x 6");
    expect_scaled(3);
  }
  // With the size unchanged, a further draw must keep the same frame rather than scale again.
  Frame* img = d.img.get();
  DRAWSLICE(sl, page);
  EXPECT_EQ(d.img, img);
  std::memcpy(masterpal, saved, sizeof saved);
  MASTERPAL_CHANGED();

  // Unscaled, the slice snaps back to the image's size except along filled axes.
  struct Case {
    int32_t fill, fillmode, w, h;
  } cases[] = {{0, 0, 3, 2}, {1, 0, 20, 15}, {1, 1, 20, 2}, {1, 2, 3, 15}};
  Slice* plain = root(slSprite);
  CHANGESPRITESLICE(plain, 4, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fill " << c.fill << " mode " << c.fillmode);
    plain->Fill = c.fill;
    plain->FillMode = c.fillmode;
    // Reset for each case, because the previous load may have shrunk either side.
    plain->Width = 20;
    plain->Height = 15;
    LOADSPRITESLICEIMAGE(plain);
    EXPECT_EQ(plain->Width, c.w);
    EXPECT_EQ(plain->Height, c.h);
  }
}

TEST_F(SpriteSliceTest, SizeBasedDissolveLengthRoundsHalvesToEven) {
  // The length is (w + h) / 10, and a half goes to the even neighbour: 75 gives 7.5 and so 8,
  // while 85 gives 8.5 and also 8. 76 and 74 lie on either side of a half and round normally.
  struct Case {
    int32_t w, h, length;
  } cases[] = {{40, 35, 8}, {40, 45, 8}, {40, 36, 8}, {40, 34, 7},
               {20, 25, 4}, {20, 15, 4}, {10, 5, 2},  {10, 15, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    Slice* sl = sized_frame_sprite(c.w, c.h);
    DISSOLVESPRITESLICE(sl, 3, -1, 0, false, true);
    int32_t draws = 0;
    // The limit of 50 draws ends the loop if the dissolve does not; the count below then fails.
    while (SPRITESLICEISDISSOLVING(sl) && draws < 50) {
      DRAWSLICE(sl, page);
      draws++;
    }
    // One more than the length, because tick 0 is drawn as well.
    EXPECT_EQ(draws, c.length + 1);
  }
}

TEST_F(SpriteSliceTest, BackwardDissolveShowsTheForwardTicksInReverse) {
  Slice* fwd = sized_frame_sprite(40, 35);
  DRAWSLICE(fwd, page);
  const std::string whole = picture(40, 35);
  Slice* back = sized_frame_sprite(40, 35);
  // The automatic length for 40 x 35 is 8, which is why the forward slice below is given 8
  // outright.
  DISSOLVESPRITESLICE(back, 3, -1, 0, true, true);
  std::vector<std::string> seen;
  for (int32_t k = 0; k <= 8; k++) {
    SCOPED_TRACE(k);
    FRAME_CLEAR(VPAGE_FRAME(page));
    DRAWSLICE(back, page);
    seen.push_back(picture(40, 35));
    // Sets the forward dissolve by hand to the matching tick: when the backward one is at draw 0
    // this is tick 8, and at draw 8 it is tick 0. It is not automatic, and it is set anew on every
    // pass.
    DISSOLVESPRITESLICE(fwd, 3, 8, 8 - k, false, false);
    FRAME_CLEAR(VPAGE_FRAME(page));
    DRAWSLICE(fwd, page);
    EXPECT_EQ(seen.back(), picture(40, 35));
  }
  EXPECT_FALSE(SPRITESLICEISDISSOLVING(back));
  // It appears: from gone to the whole sprite.
  EXPECT_NE(seen.front(), seen[4]);
  EXPECT_NE(seen[4], seen.back());
  // The last backward draw matches forward tick 0, where nothing has dissolved yet.
  EXPECT_EQ(seen.back(), whole);
}

// A record used as a template: the new slice holds references and a path of
// its own, so it outlives the source and each is freed once.
TEST_F(SpriteSliceTest, ASliceMadeFromATemplateHoldsItsOwnImageAndPath) {
  Slice* source = frame_sprite();
  // The position is kept because the slice is deleted through its entry in the list, not through
  // source.
  const size_t source_at = roots_.size() - 1;
  Frame* fr = GETSPRITESLICEDATA(source)->img.get();
  Palette16* pal = GETSPRITESLICEDATA(source)->img_pal.get();
  Slice* copy = NEWSPRITESLICE(nullptr, *GETSPRITESLICEDATA(source));
  roots_.push_back(copy);
  EXPECT_EQ(GETSPRITESLICEDATA(copy)->img, fr);
  // Slice and copy share one frame and one palette, each counting two holders.
  EXPECT_EQ(fr->refcount, 2);
  EXPECT_EQ(pal->refcount, 2);
  DELETESLICE(roots_[source_at]);
  // The plain pointers taken above are still valid only because the copy holds the last reference.
  EXPECT_EQ(fr->refcount, 1);
  EXPECT_EQ(pal->refcount, 1);
  copy->X = 1;
  copy->Y = 1;
  DRAWSLICE(copy, page);
  EXPECT_EQ(row(1, 0, 5), ".123.");

  write_picture("data/pic.png");
  Slice* asset = root(slSprite);
  const size_t asset_at = roots_.size() - 1;
  SETSPRITETOASSET(asset, "pic.png");
  Slice* asset_copy = NEWSPRITESLICE(nullptr, *GETSPRITESLICEDATA(asset));
  roots_.push_back(asset_copy);
  DELETESLICE(roots_[asset_at]);
  ASSERT_TRUE(GETSPRITESLICEDATA(asset_copy)->assetfile);
  // Read after the slice it was copied from is gone, so the copy must have a string of its own.
  EXPECT_EQ(*GETSPRITESLICEDATA(asset_copy)->assetfile, "pic.png");
}

TEST_F(SpriteSliceTest, CloneCopiesTheSettingsButLoadsItsOwnImage) {
  Slice* sl = root(slSprite);
  CHANGESPRITESLICE(sl, 4, 1, 2, 1, 1, 1, 0);
  DISSOLVESPRITESLICE(sl, 5, 12, 3, true, true);
  SpriteSliceData& s = *GETSPRITESLICEDATA(sl);
  // These are written straight into the data, without a reload, so the clone is taken from exactly
  // these values.
  s.rotate = 90;
  s.zoom = 2.0f;
  s.smooth = 1;
  s.drawopts.blend = 1;
  s.drawopts.opacity = 0.5f;
  s.scaled = -1;
  Slice* copy = CLONESLICETREE(sl);
  roots_.push_back(copy);
  SpriteSliceData& c = *GETSPRITESLICEDATA(copy);
  EXPECT_EQ(c.spritetype, 4);
  EXPECT_EQ(c.record, 1);
  EXPECT_EQ(c.pal, 2);
  EXPECT_EQ(c.frame, 1);
  EXPECT_EQ(c.paletted, s.paletted);
  EXPECT_EQ(c.flipHoriz, s.flipHoriz);
  EXPECT_EQ(c.flipVert, s.flipVert);
  EXPECT_EQ(c.scaled, s.scaled);
  EXPECT_EQ(c.trans, 0);
  EXPECT_EQ(c.dissolving, s.dissolving);
  EXPECT_EQ(c.d_type, 5);
  EXPECT_EQ(c.d_time, 12);
  EXPECT_EQ(c.d_tick, 3);
  EXPECT_EQ(c.d_back, s.d_back);
  EXPECT_EQ(c.d_auto, s.d_auto);
  EXPECT_EQ(c.drawopts.blend, 1);
  EXPECT_EQ(c.drawopts.opacity, 0.5f);
  // Not copied: the image, the load state and the rotation and zoom.
  EXPECT_EQ(c.loaded, 0);
  EXPECT_EQ(c.img, nullptr);
  EXPECT_EQ(c.img_pal, nullptr);
  EXPECT_EQ(c.rotate, 0);
  EXPECT_EQ(c.zoom, 1.0f);
  EXPECT_EQ(c.smooth, 0);
  // Asking for the number of frames is enough to make the clone load its image.
  EXPECT_EQ(SPRITESLICENUMFRAMES(copy), 3);
  EXPECT_NE(c.img, nullptr);

  // An asset path and its 32-bit flag go into a string of the clone's own.
  write_picture("data/pic.png");
  s.load_asset_as_32bit = -1;
  // Scaling is switched off so that the clone's width ends up as the asset's 4.
  s.scaled = 0;
  SETSPRITETOASSET(sl, "pic.png");
  Slice* asset_copy = CLONESLICETREE(sl);
  roots_.push_back(asset_copy);
  SpriteSliceData& a = *GETSPRITESLICEDATA(asset_copy);
  ASSERT_TRUE(a.assetfile);
  EXPECT_NE(a.load_asset_as_32bit, 0);
  // Changing the source's path after cloning must not reach the clone.
  SETSPRITETOASSET(sl, "other.png");
  EXPECT_EQ(*a.assetfile, "pic.png");
  LOADSPRITESLICEIMAGE(asset_copy);
  ASSERT_NE(a.img, nullptr);
  // Each slice has its own frame; the clone's is 32-bit, since the flag came with the path, and so
  // has no indexed pixels.
  EXPECT_NE(a.img, s.img);
  EXPECT_EQ(a.img->image, nullptr);
  EXPECT_EQ(asset_copy->Width, 4);
}

}  // namespace
