// Used slots answered through one listing of the save folder, beside a look
// at each slot's file: on folders of random slot files, names in other cases,
// folders and files that aren't saves, and non-ASCII names.
#include "save/savegame.h"

#include "formats/reload.h"
#include "gamedata/gen.h"
#include "save/saverecords.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// The slot's file is a file whose document's root has "ver".
bool plain_slot_used(int32_t slot, const std::string& prefix) {
  const std::string path = SAVE_SLOT_FILE(slot, prefix);
  // A missing path and a folder with the slot's name both stop here, so the loader is handed only
  // regular files.
  if (!fs::is_regular_file(path)) return false;
  DocumentPtr doc(RELOAD::LOADDOCUMENT(path, RELOAD::kLoadAll));
  return doc && RELOAD::DOCUMENTROOT(doc.get()) && RELOAD::GETCHILDBYNAME(RELOAD::DOCUMENTROOT(doc.get()), "ver");
}

class SlotListingCompareTest : public testing::Test {
 protected:
  // gamedata_game is global, so a value left by another test would otherwise carry over into this
  // one.
  void SetUp() override { gamedata_game.gen[genSaveSlots] = 0; }
  FreshFolder folder_;
};

TEST_F(SlotListingCompareTest, UsedSlotsMatchALookAtEachFile) {
  // The fixed seed repeats the same sequence of draws, so the round number in a failure message is
  // enough to find the folder again.
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const std::string save = reload_lump(Tree{"rsav", {Tree{"ver", 3}}});
  for (int32_t round = 0; round < 40; ++round) {
    const std::string at = " round " + std::to_string(round);
    const std::string folder = fs::absolute("saves" + std::to_string(round)).string();
    fs::create_directory(folder);
    save_run.savedir = folder;
    // Half the rounds make up to 12 attempts and the other half at most one, so empty and
    // single-entry folders come up often.
    for (int32_t n = pick(0, 1) ? pick(0, 12) : pick(0, 1); n > 0; --n) {
      const int32_t slot = pick(0, 3) ? pick(0, 6) : (pick(0, 1) ? 999 : 1000);
      const std::string prefix = pick(0, 3) ? "" : "quick";
      std::string name = prefix + std::to_string(slot) + (pick(0, 4) ? ".rsav" : ".RSav");
      const int32_t kind = pick(0, 9);
      // A repeated name keeps what was made first. Where the file system ignores case, a name
      // differing only in case counts as a repeat too.
      if (fs::exists(folder + "/" + name)) continue;
      if (kind == 0)
        fs::create_directory(folder + "/" + name);
      else
        write_file_bytes(folder + "/" + name, kind == 1 ? "not a save" : save);
      // The name ends like slot N's file, so matching only the tail of a name would wrongly report
      // that slot as used.
      if (pick(0, 9) == 0) write_file_bytes(folder + "/caf\xC3\xA9" + std::to_string(slot) + ".rsav", save);
    }
    std::vector<std::pair<int32_t, std::string>> asks;
    // Slots -1, 7 and 1001 are asked for but never written. Slot 1000 can be written but is
    // checked only by the count below.
    for (int32_t k = 0; k < 12; ++k)
      asks.push_back({pick(0, 3) ? pick(-1, 7) : (pick(0, 1) ? 999 : 1001), pick(0, 3) ? "" : "quick"});
    std::vector<bool> plain;
    // These answers must be taken before the listing exists and while savedir is still this
    // round's folder.
    for (const auto& [slot, prefix] : asks) plain.push_back(plain_slot_used(slot, prefix));
    {
      const SaveFolderListing listing;
      for (size_t k = 0; k < asks.size(); ++k)
        ASSERT_EQ(NEW_SAVE_SLOT_USED(asks[k].first, asks[k].second), plain[k])
            << "slot " << asks[k].first << " " << asks[k].second << at;
      // A listing of another folder, inside, leaves this one's answers alone.
      save_run.savedir = fs::absolute(".").string();
      {
        // The inner listing is made for the working directory. Then savedir goes back while it is
        // still alive, so the questions below are about the outer listing's folder.
        const SaveFolderListing inner;
        save_run.savedir = folder;
        for (size_t k = 0; k < asks.size(); ++k)
          ASSERT_EQ(NEW_SAVE_SLOT_USED(asks[k].first, asks[k].second), plain[k]) << "nested" << at;
      }
    }
    int32_t count = 0;
    // Both listings are gone by now. Slot 1000 is inside the expected range, while "quick" files
    // and folders named like slots add nothing.
    for (int32_t slot = 0; slot <= 1000; ++slot) count += plain_slot_used(slot, "");
    ASSERT_EQ(NEW_COUNT_USED_SAVE_SLOTS(), count) << at;
  }
}

}  // namespace
