/*
 * Sends a save slot to the game's author and reads the logged mail line to see which files, texts
 * and address were used. The address comes from the distribution lump and the game's name from the
 * browse lump, both written by SetUp into the working folder. Log files go along only when the
 * slot has a save file.
 */
#include "save/feedbackmail.h"

#include "gamedata/distrib.h"
#include "os/debug.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "support/gamedatalumps.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The mail service logs what it would send: the attachments in order (an
// absent one as an empty word), the recipient, then subject and body.
class FeedbackMailTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("wd");
    workingdir = fs::absolute("wd").string();
    source_game = fs::absolute("quest.rpg").string();
    fs::create_directory("saves");
    save_run.savedir = fs::absolute("saves").string();
    DistribState distinfo;
    distinfo.email = "author@example.org";
    write_file_bytes(workingdir + "/distrib.reld", distrib_lump(distinfo));
    // The name "Quest" is what the default subject, "Quest feedback", is built from.
    write_file_bytes(workingdir + "/browse.txt", browse_lump("Quest", ""));
  }
  FreshFolder folder_;
};

TEST_F(FeedbackMailTest, ASavedSlotGoesWithTheLogsAndTheArchiveWhenPresent) {
  write_file_bytes(save_run.savedir + "/2.rsav", "saved");
  const std::string log = log_dir + "g_debug.txt";
  {
    // The block ends this watch before the second mail goes out, so each check looks at its own
    // mail.
    LogWatch mail;
    EMAIL_SAVE_TO_DEVELOPER(2, "", "Stuck", "On the bridge");
    // The two spaces before "to" enclose the empty word of the archive, which does not exist yet.
    EXPECT_TRUE(mail.has("Emailing " + save_run.savedir + "/2.rsav " + log + "  to author@example.org")) << mail.text();
    EXPECT_TRUE(mail.has(" subject: 'Stuck' body: 'On the bridge'")) << mail.text();
  }
  write_file_bytes(log_dir + "g_debug_archive.txt", "old log");
  LogWatch mail;
  EMAIL_SAVE_TO_DEVELOPER(2, "", "Stuck", "On the bridge");
  EXPECT_TRUE(mail.has("Emailing " + save_run.savedir + "/2.rsav " + log + " " + log_dir +
                       "g_debug_archive.txt to author@example.org"))
      << mail.text();
}

// No save file (an empty slot, or no slot at all) sends no logs either, but
// the default subject and message still go to the author.
TEST_F(FeedbackMailTest, WithoutASaveNothingIsAttachedAndTheDefaultTextsAreFilledIn) {
  write_file_bytes(log_dir + "g_debug_archive.txt", "old log");
  // Slot 3 is a possible slot without a file, while -1 is no slot; both must give the same mail.
  for (int32_t slot : {3, -1}) {
    SCOPED_TRACE(slot);
    LogWatch mail;
    EMAIL_SAVE_TO_DEVELOPER(slot, "", "", "");
    // Three empty words leave four spaces between "Emailing" and "to". The archive written above
    // exists, so its absence here comes from the missing save.
    EXPECT_TRUE(mail.has("Emailing    to author@example.org")) << mail.text();
    EXPECT_TRUE(mail.has(" subject: 'Quest feedback' body: "
                         "'(Please include a helpful description of the problem here)'"))
        << mail.text();
  }
}

TEST_F(FeedbackMailTest, APrefixWithAFolderIsABugAndSendsNothing) {
  // Recording the screens lets the test count the bug report and read its text.
  record_error_screens();
  // This file serves the second call, where prefix "quick" and slot 0 make "quick0.rsav"; it shows
  // that a prefix is accepted as long as it holds no folder.
  write_file_bytes(save_run.savedir + "/quick0.rsav", "saved");
  LogWatch mail;
  EMAIL_SAVE_TO_DEVELOPER(0, "../quick", "", "");
  EXPECT_FALSE(mail.has("Emailing")) << mail.text();
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_NE(error_screens[0].find("EMAIL_SAVE_TO_DEVELOPER: save slot prefix may not include path"),
            std::string::npos)
      << error_screens[0];
  LogWatch quick;
  EMAIL_SAVE_TO_DEVELOPER(0, "quick", "", "");
  EXPECT_TRUE(quick.has("Emailing " + save_run.savedir + "/quick0.rsav ")) << quick.text();
}

}  // namespace
