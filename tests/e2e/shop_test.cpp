// A shop end to end: Wren walks to the trader and talks; the text box opens
// shop 0. In the shop: the Gem bought twice (its stock line, then the entry
// gone), the Herb sold, Ash hired, a night at the inn paid (the fade, then
// full HP), and the game saved into slot 1 from the save picker; leaving, Ash
// follows Wren. A second run loads slot 1 after the title, talks to the
// trader again and saves into slot 2: gold, the party, the inventory and the
// stock counters with their origins are as the first run left them. The
// checkpoints and the first slot's shop counters are compared with goldens.
//
// TW_UPDATE_GOLDEN=1 writes this run's images and texts as the new goldens.
#include "e2e/e2eutil.h"

#include "formats/reload.h"
#include "formats/reloadext.h"
#include "input/keys.h"
#include "support/shopgame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::blank_ticks;
using e2e::lines_with;
using e2e::tap;

void hold(std::vector<TwkkeysTick>& ticks, uint8_t scancode, int32_t from, int32_t to) {
  ticks[static_cast<size_t>(from)].keys.push_back({scancode, 7});
  for (int32_t t = from + 1; t <= to; ++t) ticks[static_cast<size_t>(t)].keys.push_back({scancode, 1});
  ticks[static_cast<size_t>(to) + 1].keys.push_back({scancode, 0});
}

void title_enter(std::vector<TwkkeysTick>& ticks) {
  tap(ticks, 10, SC_ENTER);
  ticks[10].keys.push_back({SC_ANY_ENTER, 7});
  ticks[11].keys.push_back({SC_ANY_ENTER, 0});
}

// The first run's keys by tick.
constexpr struct {
  int32_t tick;
  uint8_t scancode;
} kShopTaps[] = {
    {40, SC_RIGHT},                                 // one tile east, facing the trader
    {50, SC_SPACE},                                 // talk
    {65, SC_SPACE},                                 // the box goes: the shop
    {70, SC_ENTER},                                 // Buy
    {78, SC_ENTER}, {84, SC_ENTER},                 // the Gem twice
    {92, SC_ESC},                                   // back to the shop
    {96, SC_DOWN},  {99, SC_ENTER},                 // Sell
    {104, SC_ENTER}, {109, SC_ESC},                 // the Herb sold
    {113, SC_DOWN}, {116, SC_ENTER},                // Hire
    {122, SC_ENTER}, {128, SC_ESC},                 // Ash hired
    {132, SC_DOWN}, {135, SC_ENTER},                // the Inn
    {140, SC_ENTER},                                // paid
    {145, SC_ENTER}, {150, SC_ESC},                 // the Inn again: full HP; declined
    {156, SC_DOWN}, {159, SC_DOWN}, {162, SC_ENTER},  // past Equip to Save: the picker
    {168, SC_DOWN}, {171, SC_ENTER},                // from CANCEL to slot 1
    {178, SC_ESC},                                  // leave the shop
};
constexpr int32_t kShopRunTicks = 210;

std::vector<TwkkeysTick> shop_run_ticks() {
  std::vector<TwkkeysTick> ticks = blank_ticks(kShopRunTicks);
  title_enter(ticks);
  for (const auto& [tick, scancode] : kShopTaps) tap(ticks, tick, scancode);
  hold(ticks, SC_UP, 185, 194);  // Ash follows Wren north
  return ticks;
}

// The second run: slot 1 from the picker (the party by the trader, as
// saved), talk to the trader again and Save into slot 2 (the picker's cursor
// starts on the slot loaded).
std::vector<TwkkeysTick> load_run_ticks() {
  std::vector<TwkkeysTick> ticks = blank_ticks(100);
  title_enter(ticks);
  tap(ticks, 16, SC_ENTER);  // slot 1
  tap(ticks, 25, SC_RIGHT);  // face the trader
  tap(ticks, 32, SC_SPACE);  // talk
  tap(ticks, 47, SC_SPACE);  // the shop
  for (int32_t t : {52, 55, 58, 61, 64}) tap(ticks, t, SC_DOWN);  // Sell, Hire, Inn, Equip, Save
  tap(ticks, 67, SC_ENTER);
  tap(ticks, 73, SC_DOWN);  // slot 2
  tap(ticks, 76, SC_ENTER);
  tap(ticks, 82, SC_ESC);
  return ticks;
}

// The named section of a slot's tree as text, one node a line.
void dump(RELOAD::Node* node, int32_t depth, std::string& out) {
  out += std::string(2 * static_cast<size_t>(depth), ' ') + RELOAD::NODENAME(node);
  if (node->type == RELOAD::ntInteger) out += " = " + std::to_string(node->ival);
  if (node->type == RELOAD::ntFloat) out += " = " + std::to_string(node->fval);
  if (node->type == RELOAD::ntString) out += " = \"" + std::string(node->sval, static_cast<size_t>(node->strLength)) + "\"";
  out += '\n';
  for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(node); ch; ch = RELOAD::NEXTSIBLING(ch)) dump(ch, depth + 1, out);
}
std::string section(const fs::path& file, const std::string& path) {
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(file.string(), RELOAD::kLoadAll);
  if (!doc) return "(unreadable)";
  std::string out;
  if (RELOAD::Node* node = RELOAD::EXT::NODEBYPATH(RELOAD::DOCUMENTROOT(doc), path)) dump(node, 0, out);
  else out = "(no " + path + ")";
  RELOAD::FREEDOCUMENT(doc);
  return out;
}

void expect_text_golden(const std::string& text, const std::string& golden_name) {
  const fs::path golden_file = fs::path(TW_GOLDEN_DIR) / golden_name;
  const char* update = std::getenv("TW_UPDATE_GOLDEN");
  if (update && *update && std::string(update) != "0") {
    std::ofstream(golden_file, std::ios::binary) << text;
    std::fprintf(stderr, "golden written: %s\n", golden_file.c_str());
    return;
  }
  ASSERT_TRUE(fs::exists(golden_file)) << "no golden " << golden_file << "; TW_UPDATE_GOLDEN=1 makes it";
  EXPECT_EQ(text, e2e::read_text(golden_file)) << "differs from " << golden_file;
}

// The integer at path in a slot; -99999 when missing.
int64_t integer_at(const fs::path& file, const std::string& path) {
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(file.string(), RELOAD::kLoadAll);
  if (!doc) return -99999;
  RELOAD::Node* node = RELOAD::EXT::NODEBYPATH(RELOAD::DOCUMENTROOT(doc), path);
  const int64_t value = node && node->type == RELOAD::ntInteger ? node->ival : -99999;
  RELOAD::FREEDOCUMENT(doc);
  return value;
}

int32_t count_of(const std::string& text, const std::string& part) {
  int32_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Checkpoints of the first run (one each play-timer tick, the shop's and
// its screens' too) and what each shows.
constexpr std::pair<int32_t, const char*> kShopGoldens[] = {
    {65, "shop_menu"},           // the trader's box, the shop's name and its six services over it
    {70, "shop_buy_stock2"},     // the Gem: "2 in stock", $100
    {75, "shop_buy_stock1"},     // bought: "1 in stock", "You own 1", $90
    {80, "shop_buy_soldout"},    // bought again: the entry gone, "The shop is empty"
    {98, "shop_sold"},           // the Herb sold: $84
    {114, "shop_hired"},         // "Ash Joined!", $64
    {128, "shop_inn"},           // the inn: Wren 20/50, Ash 50/50, $64
    {136, "shop_inn_restored"},  // the inn again after the paid night: Wren 50/50, $59
    {160, "shop_savepicker"},    // the save picker, the cursor moved to slot 1
    {186, "shop_caterpillar"},   // out of the shop, Ash following Wren north
};

class ShopRunTest : public e2e::TarnwickRunTest {
 protected:
  e2e::RunResult play_ticks(const fs::path& game, const std::vector<TwkkeysTick>& ticks) {
    for (const auto& entry : fs::directory_iterator(folder_))
      if (entry.path().filename().string().starts_with("checkpoint")) fs::remove(entry.path());
    fs::remove(folder_ / "g_debug.txt");  // the last run's end must not stop this one
    write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));
    const e2e::RunResult result = run({"-autotest", "-autosnap", "1", "-scriptlog", "-replayinput", "keys.twkkeys",
                                       game.string()},
                                      [&] { return replay_ended(); });
    if (std::getenv("TW_SHOW_LOG")) std::fputs(log().c_str(), stderr);
    return result;
  }
};

TEST_F(ShopRunTest, BuySellHireInnAndSaveThenTheSlotLoads) {
  const fs::path game = folder_ / "shop.rpg";
  ASSERT_EQ(shop_game().write_rpg(game.string()), "");
  const fs::path saves = folder_ / "shop.saves";

  const e2e::RunResult first = play_ticks(game, shop_run_ticks());
  EXPECT_EQ(first.status, 0) << first.err << "\n" << log();
  EXPECT_EQ(lines_with(log(), "(BUG)"), std::vector<std::string>{});
  for (const auto& [n, golden] : kShopGoldens) {
    SCOPED_TRACE(golden);
    expect_golden(n, std::string(golden) + ".png");
  }
  // Two fade-ins begin play; the third follows the paid night.
  EXPECT_EQ(count_of(e2e::read_text(folder_ / "script_log.txt"), "Fading in the screen"), 3);
  ASSERT_TRUE(fs::exists(saves / "0.rsav"));
  // 100 - 2 Gems at 10 + the Herb's half of 8 - Ash's 20 - the inn's 5.
  EXPECT_EQ(integer_at(saves / "0.rsav", "/state/gold"), 59);
  EXPECT_EQ(integer_at(saves / "0.rsav", "/party/slot[0]/stats/stat[0]/cur"), 50) << "Wren restored";
  EXPECT_EQ(integer_at(saves / "0.rsav", "/party/slot[1]/id"), 1) << "Ash hired";

  const e2e::RunResult second = play_ticks(game, load_run_ticks());
  EXPECT_EQ(second.status, 0) << second.err << "\n" << log();
  ASSERT_TRUE(fs::exists(saves / "1.rsav"));
  for (const char* path : {"/state/gold", "/party", "/inventory", "/shops"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(section(saves / "1.rsav", path), section(saves / "0.rsav", path));
  }
  expect_text_golden(section(saves / "0.rsav", "/shops"), "shop_slot_shops.txt");
}

}  // namespace
