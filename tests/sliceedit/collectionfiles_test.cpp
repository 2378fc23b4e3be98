/*
 * Checks how the slice editor opens, saves, exports and imports collection files, and what it
 * hands back to its caller. The dialogs are replaced through collection_file_seam by fakes that
 * take their answers from the global asked and record there what they were given, so a test sets
 * the answers, runs the editor code and then reads the record. The fixture writes a small tree to
 * tree.slice and sets up a session that matches it. Whether a file was written is mostly judged by
 * comparing it with the tree through SLICE_COLLECTION_HAS_CHANGED.
 */
#include "sliceedit/collectionfiles.h"

#include "gfx/backendtable.h"
#include "os/paths.h"
#include "sliceedit/sliceedit.h"
#include "sliceedittest.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "util/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace sliceedittest;

// The save question's fake: what it was asked, the quit flag while it was
// open, and the scripted answer.
struct Asked {
  std::vector<std::string> questions;
  std::vector<bool> quit_during;
  // For the save question 0 is Yes, 1 is No and -1 is cancelled.
  int32_t answer = 0;
  bool yes = false;
  std::string filename;  // INPUTFILENAME's answer
  std::vector<std::string> browsed;  // BROWSE answers, first first
  std::vector<std::string> input_args;  // question, extension, folder, helpkey
  std::string browse_args;
};
// The fakes are free functions with no object to keep state in, so the record is a global, made
// new in SetUp.
Asked asked;

int32_t fake_twochoice(const std::string& q, const std::string& a, const std::string& b, int32_t def, int32_t cancel,
                       const std::string&) {
  // The whole call becomes one string, so a single comparison covers the wording, the button
  // order, the default and the cancel value.
  asked.questions.push_back(q + "|" + a + "|" + b + "|" + std::to_string(def) + "|" + std::to_string(cancel));
  asked.quit_during.push_back(GETQUITFLAG());
  return asked.answer;
}
bool fake_yesno(const std::string& q, bool default_yes, bool cancel_means_yes) {
  // The two flags are written as digits: "|00" means that neither the default nor cancelling
  // counts as yes.
  asked.questions.push_back(q + "|" + std::to_string(default_yes) + std::to_string(cancel_means_yes));
  return asked.yes;
}
std::string fake_inputfilename(const std::string& q, const std::string& ext, std::string& folder,
                               const std::string& helpkey, const std::string&, bool allow_overwrite) {
  asked.input_args = {q, ext, folder, helpkey, allow_overwrite ? "overwrite" : "ask"};
  return asked.filename;
}
std::string fake_browse(int32_t, std::string& start, const std::string& mask, const std::string& helpkey, bool) {
  asked.browse_args = start + "|" + mask + "|" + helpkey;
  // With the answers used up the fake returns an empty name, which is how a browser closed without
  // a choice looks.
  if (asked.browsed.empty()) return "";
  std::string next = asked.browsed.front();
  asked.browsed.erase(asked.browsed.begin());
  return next;
}

// A root with two rectangles, saved as "tree.slice".
Slice* small_tree() {
  // The root has no parent, so the caller owns the tree and has to delete it.
  Slice* root = NEWSLICEOFTYPE(slContainer, nullptr);
  Slice* a = NEWRECTANGLESLICE(root);
  a->X = 5;
  NEWRECTANGLESLICE(root)->Y = 7;
  return root;
}

class CollectionFilesTest : public SliceEditTest {
 protected:
  void SetUp() override {
    SliceEditTest::SetUp();
    asked = Asked{};
    collection_file_seam = {.BROWSE = &fake_browse,
                            .INPUTFILENAME = &fake_inputfilename,
                            .YESNO = &fake_yesno,
                            .TWOCHOICE = &fake_twochoice};
    tree = small_tree();
    // The file is written from this very tree, which makes matched_file_at_start true below.
    SLICESAVETOFILE(tree, "tree.slice");
    ses.collection_file = "tree.slice";
    ses.editing_existing = true;
    ses.matched_file_at_start = true;
  }
  void TearDown() override {
    if (tree) DELETESLICE(tree);
    // The quit flag is global, and one left set would reach the next test.
    SETQUITFLAG(false);
    SliceEditTest::TearDown();
  }
  Slice* tree = nullptr;
  SliceEditorSession ses;
};

// A file that is missing or can't be read as a collection counts as changed, so the question to
// save is not skipped because of it.
TEST_F(CollectionFilesTest, HasChangedComparesTheSavedTreeWithTheFile) {
  EXPECT_FALSE(SLICE_COLLECTION_HAS_CHANGED(tree, "tree.slice"));
  tree->FirstChild->X = 6;
  EXPECT_TRUE(SLICE_COLLECTION_HAS_CHANGED(tree, "tree.slice"));
  EXPECT_TRUE(SLICE_COLLECTION_HAS_CHANGED(tree, "missing.slice"));
  write_file_bytes("junk.slice", "nope");
  EXPECT_TRUE(SLICE_COLLECTION_HAS_CHANGED(tree, "junk.slice"));
}

// The question is asked only if there is a file name, the tree matched its file when opened, it
// differs now and its root has children. Cancelling returns false, which keeps the editor open,
// unless a quit is pending.
TEST_F(CollectionFilesTest, SaveQuestionOnLeaving) {
  const std::string question =
      "Slice collection modified.\nSave before leaving, overwriting tree.slice?|Yes|No|0|-1";
  struct Case {
    const char* name;
    std::string file;
    bool matched;
    bool change;
    bool childless;
    int32_t answer;
    bool quit_pending;
    bool result;
    bool asks;
    bool saved;  // the file holds the edited tree afterwards
  };
  const std::vector<Case> cases = {
      {"no file", "", true, true, false, 0, false, true, false, false},
      {"opened on a tree that didn't match its file", "tree.slice", false, true, false, 0, false, true, false, false},
      {"unchanged", "tree.slice", true, false, false, 0, false, true, false, true},
      {"changed but childless root", "tree.slice", true, true, true, 0, false, true, false, false},
      {"changed, Yes", "tree.slice", true, true, false, 0, false, true, true, true},
      {"changed, No", "tree.slice", true, true, false, 1, false, true, true, false},
      {"changed, cancelled", "tree.slice", true, true, false, -1, false, false, true, false},
      {"cancelled while a quit is pending", "tree.slice", true, true, false, -1, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the original back, because the row answered Yes leaves a file whose root has X 99.
    SLICESAVETOFILE(tree, "tree.slice");
    asked = Asked{};
    asked.answer = c.answer;
    ses.collection_file = c.file;
    ses.matched_file_at_start = c.matched;
    Slice* edited = c.childless ? NEWSLICEOFTYPE(slContainer, nullptr) : CLONESLICETREE(tree);
    if (c.change) edited->X = 99;
    SETQUITFLAG(c.quit_pending);
    EXPECT_EQ(SLICE_EDITOR_SAVE_WHEN_LEAVING(ses, edited), c.result);
    // The flag is clear while the question is open, as quit_during shows, and must be back at its
    // old value afterwards.
    EXPECT_EQ(GETQUITFLAG(), c.quit_pending);
    if (c.asks) {
      ASSERT_EQ(asked.questions, std::vector<std::string>{question});
      EXPECT_FALSE(asked.quit_during[0]);
    } else {
      EXPECT_TRUE(asked.questions.empty());
    }
    // An unchanged tree counts as saved without any writing, since the file already equals it.
    EXPECT_EQ(!SLICE_COLLECTION_HAS_CHANGED(edited, "tree.slice"), c.saved);
    DELETESLICE(edited);
  }
}

TEST_F(CollectionFilesTest, ExportPromptAndCtrlOverwrite) {
  // Without Ctrl: the file name prompt; an empty name exports nothing.
  ses.collection_file = "sub/tree.slice";
  // An empty answer must stop the export before the extension is added; otherwise a file named
  // just ".slice" would appear.
  asked.filename = "";
  press_now({});
  SLICE_EDITOR_EXPORT_PROMPT(ses, tree);
  EXPECT_EQ(asked.input_args,
            (std::vector<std::string>{"Export slice collection", ".slice", "sub", "input_filename_export_slices",
                                      "overwrite"}));
  EXPECT_FALSE(ISFILE(".slice"));

  asked.filename = "out";
  SLICE_EDITOR_EXPORT_PROMPT(ses, tree);
  // The answer was "out": the extension is added by the editor code, not by the prompt.
  EXPECT_FALSE(SLICE_COLLECTION_HAS_CHANGED(tree, "out.slice"));
  // Exporting writes a copy and doesn't make it the session's file.
  EXPECT_EQ(ses.collection_file, "sub/tree.slice");

  // Ctrl without a collection file gives the prompt too.
  ses.collection_file = "";
  asked = Asked{};
  asked.filename = "again";
  press_now({SC_CTRL});
  SLICE_EDITOR_EXPORT_PROMPT(ses, tree);
  EXPECT_TRUE(asked.questions.empty());
  EXPECT_TRUE(ISFILE("again.slice"));

  // Ctrl with one: the overwrite question, No by default and on cancel.
  ses.collection_file = "tree.slice";
  // Makes the tree differ from tree.slice, so that the comparison below shows whether the file was
  // overwritten.
  tree->X = 42;
  asked = Asked{};
  asked.yes = false;
  press_now({SC_CTRL});
  SLICE_EDITOR_EXPORT_PROMPT(ses, tree);
  EXPECT_EQ(asked.questions, std::vector<std::string>{"Save, overwriting tree.slice?|00"});
  EXPECT_TRUE(asked.input_args.empty());
  EXPECT_TRUE(SLICE_COLLECTION_HAS_CHANGED(tree, "tree.slice"));
  asked.yes = true;
  press_now({SC_CTRL});
  SLICE_EDITOR_EXPORT_PROMPT(ses, tree);
  EXPECT_FALSE(SLICE_COLLECTION_HAS_CHANGED(tree, "tree.slice"));
}

TEST_F(CollectionFilesTest, ImportingAMissingFileGivesABlankCollection) {
  ses.collection_file = "folder/tree.slice";
  ses.draw_root = NEWRECTANGLESLICE(nullptr);
  SETSLICEPARENT(tree, ses.draw_root);
  // Kept here because the import puts another draw root into the session.
  Slice* given_draw_root = ses.draw_root;
  Slice* edited = tree;
  asked.browsed = {"missing.slice"};
  asked.answer = 1;  // the file doesn't exist: the tree counts as changed; not saved
  SLICE_EDITOR_IMPORT_FILE(ses, edited);
  EXPECT_EQ(asked.browse_args, "folder|*.slice|browse_import_slices");
  // The import changes the caller's pointer to a new tree and leaves the old one alive.
  ASSERT_NE(edited, tree);
  EXPECT_EQ(edited->SliceType, slContainer);
  EXPECT_NE(edited->Fill, 0);
  EXPECT_EQ(edited->NumChildren, 0);
  auto* context = dynamic_cast<SliceCollectionContext*>(edited->Context);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->id, 0);
  EXPECT_EQ(context->name, "");
  EXPECT_EQ(ses.collection_file, "missing.slice");
  EXPECT_FALSE(ses.editing_existing);
  // The import makes a draw root of its own and notes it in opened_draw_root, apart from the one
  // the caller gave.
  EXPECT_EQ(ses.draw_root, ses.opened_draw_root);
  EXPECT_EQ(edited->Parent, ses.draw_root);
  // The given tree and its draw root are untouched.
  EXPECT_EQ(tree->Parent, given_draw_root);
  EXPECT_EQ(tree->NumChildren, 2);

  // Nothing chosen: nothing changes.
  SLICE_EDITOR_IMPORT_FILE(ses, edited);
  // The only browse answer was used up by the first import, so this call got an empty name.
  EXPECT_EQ(ses.collection_file, "missing.slice");
  DELETESLICE(ses.opened_draw_root);
  // The tree has to leave the given draw root first: deleting that root would take the tree along,
  // and TearDown would then delete it a second time.
  ORPHANSLICE(tree);
  DELETESLICE(given_draw_root);
}

TEST_F(CollectionFilesTest, TheGivenTreeIsHandedBackAfterOtherFilesWereOpened) {
  Slice* other = NEWSLICEOFTYPE(slContainer, nullptr);
  // Three children against the given tree's two, so a mix-up shows in NumChildren.
  NEWRECTANGLESLICE(other);
  NEWRECTANGLESLICE(other);
  NEWRECTANGLESLICE(other);
  SLICESAVETOFILE(other, "other.slice");
  DELETESLICE(other);
  // Rows: 0 Exit, 1 the file row, 2 Name, 3 Settings, then the slices.
  asked.browsed = {"other.slice", "tree.slice"};
  asked.answer = 1;  // a question would be answered No
  // Down goes to the file row, the two Enters open other.slice and then tree.slice, and Esc
  // leaves.
  play(sequence({{SC_DOWN}, {SC_ENTER}, {SC_ENTER}, {SC_ESC}}));
  Slice* sl = tree->FirstChild;  // a nested tree: the caller's top stays the caller's
  SLICE_EDITOR(sl, 0, "tree.slice", false, false);
  // The caller's pointer must be the slice it passed in, not the root of the file opened last.
  EXPECT_EQ(sl, tree->FirstChild);
  EXPECT_EQ(tree->Parent, nullptr);
  EXPECT_EQ(tree->NumChildren, 2);
  EXPECT_EQ(tree->FirstChild->X, 5);
  // Both answers are used, so both Enters did reach the browser.
  EXPECT_TRUE(asked.browsed.empty());
  EXPECT_TRUE(asked.questions.empty());
}

}  // namespace

namespace {

std::vector<std::string> errors;
void record_error(errorlevel, const char* msg) { errors.push_back(msg); }

TEST_F(CollectionFilesTest, AFileThatCantBeWrittenIsReportedAndLeavingGoesOn) {
  // "data" is a file, so nothing can be written under it.
  write_file_bytes("data", "not a folder");
  ses.collection_file = "data/thingbrowser.slice";
  ses.editing_existing = false;
  asked.answer = 0;  // Yes
  // Globals outlive a test, so the list is emptied before recording begins.
  errors.clear();
  set_error_callback(&record_error);
  // The save fails, but leaving is still allowed: an unwritable file must not lock the user in the
  // editor.
  EXPECT_TRUE(SLICE_EDITOR_SAVE_WHEN_LEAVING(ses, tree));
  // Taken out right after the call, so that later messages no longer end up in this list.
  set_error_callback(nullptr);
  EXPECT_EQ(asked.questions.size(), 1u);
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(read_file_bytes("data"), "not a folder");
}

}  // namespace
