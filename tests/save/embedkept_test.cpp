// Embed codes of a save slot read through the kept slot document, beside the
// same codes read from a document loaded afresh, while slot files are
// rewritten, replaced and erased between texts.
#include "save/saveslotquery.h"

#include "formats/reload.h"
#include "gamedata/gen.h"
#include "os/paths.h"
#include "save/savegame.h"
#include "save/saverecords.h"
#include "script/embedtext.h"
#include "state/gameglobals.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>

namespace fs = std::filesystem;

namespace {

// The embed code still reads the node after fresh_root returns, so the document can't be freed
// there; it is parked here until TearDown.
std::vector<RELOAD::Doc*> fresh_docs;
RELOAD::Node* fresh_root(int32_t slot) {
  RELOAD::Node* root = SAVESLOT_QUICK_ROOT_NODE(slot);
  if (root) fresh_docs.push_back(RELOAD::GETDOCUMENT(root));
  return root;
}

class EmbedKeptTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("saves");
    save_run.savedir = fs::absolute("saves").string();
    gamedata_game.gen[genSaveSlots] = 0;
    INSTALL_SAVE_SLOT_QUERIES();
  }
  // The kept document and the hooks outlive a test, so both are dropped here; otherwise the next
  // test could be answered from this one's slot files.
  void TearDown() override {
    for (RELOAD::Doc* doc : fresh_docs) RELOAD::FREEDOCUMENT(doc);
    fresh_docs.clear();
    forget_embed_document();
    reset_embed_hooks();
  }
  FreshFolder folder_;
};

TEST_F(EmbedKeptTest, KeptSlotDocumentsAnswerAsAFreshLoadAsFilesChange) {
  // A fixed seed makes a failing step come up again on the next run.
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  // Five hours is 18000 seconds, and op 2 adds at most one second for each of the 1500 steps, so
  // these stamps stay well in the past.
  const auto old_stamp = fs::file_time_type::clock::now() - std::chrono::hours(5);
  int32_t versions = 0;
  // Names of one length and one-digit globals: versions of one size.
  auto slot_tree = [&] {
    std::string name(5, 'a');
    for (char& c : name) c = static_cast<char>('a' + pick(0, 2));
    return reload_lump(Tree{"rsav", {Tree{"party", {Tree{"slot", 0, {Tree{"id", 5}, Tree{"name", name}}}}},
                                     Tree{"script", {Tree{"globals", {Tree{"global", 12, {Tree{"int", pick(1, 9)}}}}}}}}});
  };
  std::map<int32_t, bool> fresh;  // slot -> last written just now
  for (int32_t step = 0; step < 1500; ++step) {
    const int32_t slot = pick(0, 2);
    const std::string path = SAVE_SLOT_FILE(slot, "");
    const int32_t op = pick(0, 9);
    if (op == 0) {
      write_file_bytes(path, slot_tree());
      fresh[slot] = true;
    } else if (op == 1 && fresh[slot] && fs::exists(path)) {
      // Rewritten within one time stamp step: the same length and time.
      const auto stamp = fs::last_write_time(path);
      const auto size = fs::file_size(path);
      std::string bytes = slot_tree();
      // A different length would give the change away, so the step is dropped, its comparison
      // included.
      if (bytes.size() != size) continue;
      write_file_bytes(path, bytes);
      fs::last_write_time(path, stamp);
    } else if (op == 2) {
      write_file_bytes(path, slot_tree());
      // The counter gives each of these rewrites a time of its own, so here the time stamp does
      // show the change.
      fs::last_write_time(path, old_stamp + std::chrono::seconds(++versions));
      fresh[slot] = false;
    } else if (op == 3) {
      write_file_bytes(path + ".new", slot_tree());
      fs::rename(path + ".new", path);
      // Every replacement gets the same old time, so two in a row on a slot agree in time and
      // length although the file is another one.
      fs::last_write_time(path, old_stamp);
      fresh[slot] = false;
    } else if (op == 4 && pick(0, 3) == 0) {
      fs::remove(path);
      fresh[slot] = false;
    }
    // One time in ten the slot asked for is -1 or 1000, which has no file; otherwise it is one of
    // the three being changed, not necessarily the one just touched.
    const int32_t asked = pick(0, 9) ? pick(0, 2) : (pick(0, 1) ? -1 : 1000);
    const std::string text = "${P0} ${V12} ${C0}";
    // The expected text comes first, with the hook pointed at a loader that reads the file anew on
    // each call.
    embed_slot_hooks.SAVESLOT_QUICK_ROOT_NODE = fresh_root;
    const std::string want = EMBED_TEXT_CODES(text, asked);
    // Puts the kept-document query back in the hook; without this both texts would come from fresh
    // loads and the comparison would prove nothing.
    INSTALL_SAVE_SLOT_QUERIES();
    ASSERT_EQ(EMBED_TEXT_CODES(text, asked), want) << "slot " << asked << " step " << step;
  }
}

}  // namespace
