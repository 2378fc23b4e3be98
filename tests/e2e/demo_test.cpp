// The demo game end to end: the title screen, a new game and thirty ticks of
// play, with the checkpoint screenshots of play compared pixel for pixel with
// the golden images in tests/e2e/golden, and what the run logged.
//
// TW_UPDATE_GOLDEN=1 writes the images of this run as the new goldens into
// the source tree (look at them before committing). On a mismatch the image
// of the run is written to TW_E2E_ACTUAL_DIR, named as its golden.
#include "e2e/e2eutil.h"
#include "gfx/surface.h"
#include "image/bmp.h"
#include "input/keys.h"
#include "support/demogame.h"
#include "support/gamebuilder.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An image as 8-bit RGBA rows, top first; error says why it couldn't be read.
struct Picture {
  unsigned w = 0, h = 0;
  std::vector<unsigned char> rgba;
  std::string error;
};

Picture read_png(const fs::path& path) {
  Picture pic;
  if (unsigned e = lodepng::decode(pic.rgba, pic.w, pic.h, path.string()))
    pic.error = path.string() + ": " + lodepng_error_text(e);
  return pic;
}

// BMPs through the engine's own reader, as 32-bit colour whatever was stored.
Picture read_bmp(const fs::path& path) {
  Picture pic;
  Surface* surf = SURFACE_IMPORT_BMP(path.string(), true);
  if (!surf) {
    pic.error = path.string() + ": not a readable BMP";
    return pic;
  }
  pic.w = static_cast<unsigned>(surf->width);
  pic.h = static_cast<unsigned>(surf->height);
  for (int32_t y = 0; y < surf->height; y++)
    for (int32_t x = 0; x < surf->width; x++) {
      const RGBcolor c = surf->pixels32[static_cast<size_t>(y) * surf->pitch + x];
      pic.rgba.insert(pic.rgba.end(), {c.r, c.g, c.b, 255});
    }
  surfaceDestroy_SW(&surf);
  return pic;
}

Picture read_picture(const fs::path& path) { return path.extension() == ".bmp" ? read_bmp(path) : read_png(path); }

// "" when the pictures are the same size and every pixel's colour matches,
// else what differs (the first differing pixel and how many differ).
std::string difference(const Picture& actual, const Picture& golden) {
  if (actual.w != golden.w || actual.h != golden.h)
    return "size " + std::to_string(actual.w) + "x" + std::to_string(actual.h) + ", golden " +
           std::to_string(golden.w) + "x" + std::to_string(golden.h);
  size_t differing = 0, first = 0;
  for (size_t p = 0; p < size_t{actual.w} * actual.h; p++) {
    bool same = true;
    for (size_t c = 0; c < 3; c++) same = same && actual.rgba[4 * p + c] == golden.rgba[4 * p + c];
    if (!same && differing++ == 0) first = p;
  }
  if (differing == 0) return "";
  return std::to_string(differing) + " pixels differ, the first at (" + std::to_string(first % actual.w) + ", " +
         std::to_string(first / actual.w) + ")";
}

// Compares the image file the run wrote with golden/<golden_name> (a PNG), or
// with TW_UPDATE_GOLDEN set, makes it the golden.
void expect_matches_golden(const fs::path& written, const std::string& golden_name) {
  SCOPED_TRACE(golden_name);
  const Picture actual = read_picture(written);
  ASSERT_EQ(actual.error, "");
  const fs::path golden_file = fs::path(TW_GOLDEN_DIR) / golden_name;
  const char* update = std::getenv("TW_UPDATE_GOLDEN");
  if (update && *update && std::string(update) != "0") {
    fs::create_directories(golden_file.parent_path());
    ASSERT_EQ(lodepng::encode(golden_file.string(), actual.rgba, actual.w, actual.h), 0u) << golden_file;
    std::fprintf(stderr, "golden written: %s\n", golden_file.c_str());
    return;
  }
  const Picture golden = read_png(golden_file);
  ASSERT_EQ(golden.error, "") << "no golden image; TW_UPDATE_GOLDEN=1 makes it";
  const std::string diff = difference(actual, golden);
  if (diff.empty()) return;
  const fs::path out = fs::path(TW_E2E_ACTUAL_DIR) / golden_name;
  fs::create_directories(out.parent_path());
  lodepng::encode(out.string(), actual.rgba, actual.w, actual.h);
  ADD_FAILURE() << written << " differs from the golden " << golden_file << ": " << diff
                << "; this run's image is " << out;
}

// The lines of the log (which ends them with CR LF) holding part.
std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

class DemoGameRunTest : public e2e::TarnwickRunTest {};

TEST_F(DemoGameRunTest, TitleScreenThenNewGameMatchTheGoldensAndTheLog) {
  const fs::path game = folder_ / "demo.rpg";
  ASSERT_EQ(write_demo_game(game.string()), "");
  // Ten ticks of the title, Enter for a new game, then thirty ticks of play
  // with a checkpoint every ten.
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < 40; ++t) ticks.push_back({t, 55});
  ticks[10].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};
  ticks[11].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
  write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));

  const e2e::RunResult result =
      run({"-autotest", "-autosnap", "10", "-replayinput", "keys.twkkeys", game.string()},
          [&] { return replay_ended(); });
  const std::string text = log();
  if (std::getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
  EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
  const std::vector<std::string> expected = {
      "----Starting TARNWICK Game----", "----Loading " + game.string() + "----", "Name: Tarnwick Demo",
      "! Autosnap mode enabled every 10 ticks", "PICKLOAD: the save system isn't built yet (a new game starts)",
      "The end of the playback file was reached.", "Cleaning up and terminating 0", "End."};
  for (const std::string& line : expected)
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
  // Error lines ("! ") are only the options' notes; nothing of the game is missing or short.
  for (const std::string& line : lines_with(text, "  ! "))
    EXPECT_TRUE(line.ends_with("! Autotesting mode enabled!") ||
                line.ends_with("! Autosnap mode enabled every 10 ticks"))
        << line;
  EXPECT_EQ(lines_with(text, "not found"), std::vector<std::string>{});
  EXPECT_EQ(lines_with(text, "failed"), std::vector<std::string>{});
  EXPECT_TRUE(run_folders().empty()) << "the run folder was left behind";

  // A checkpoint every ten ticks of play.
  std::vector<std::string> checkpoints;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().filename().string().starts_with("checkpoint")) checkpoints.push_back(entry.path().filename());
  std::sort(checkpoints.begin(), checkpoints.end());
  ASSERT_EQ(checkpoints,
            (std::vector<std::string>{"checkpoint00000.bmp", "checkpoint00001.bmp", "checkpoint00002.bmp"}));
  for (const std::string& name : checkpoints)
    expect_matches_golden(folder_ / name, "demo_" + fs::path(name).replace_extension(".png").string());
}

}  // namespace
