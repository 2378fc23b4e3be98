/*
 * Checks the settings kept as a tree of nodes in general.reld, along with button names, version
 * stamps and the scratch document for loose nodes. A read opens the document when needed, or
 * starts a new one in memory, looks the node up by path and falls back to a default if there is
 * none. Setters change only the document in memory, so WRITE_GENERAL_RELD has to come before
 * CLOSE_GENERAL_RELD for a change to last. Reads are cached per path, so code that edits nodes
 * directly must call general_reld_changed before the next read.
 */
#include "gamedata/general.h"

#include "formats/reloadext.h"
#include "gamedatatest.h"

#include <gtest/gtest.h>

namespace {

using namespace RELOAD;

class GeneralTest : public GameDataTest {
 protected:
  // Replaces the whole file. write_game also closes the open document, so the next read sees the
  // new content.
  void write_general(const std::vector<Tree>& children) {
    write_game(GameBuilder().add_lump("general.reld", general_reld_lump(children)));
  }
};

TEST_F(GeneralTest, BuiltInDefaultsWithoutGeneralReld) {
  LogWatch log;
  struct Case {
    const char* path;
    bool value;
  };
  const Case bools[] = {
      {"/mouse/move_hero", false},
      {"/mouse/move_hero/display_dest", false},
      {"/mouse/move_hero/cancel_on_battle", true},
      {"/mouse/move_hero/cancel_on_textbox", true},
      {"/mouse/move_hero/cancel_on_menu", true},
      {"/mouse/menu_right_click", false},
      {"/mouse/mouse_menus", false},
      {"/mouse/mouse_battles", false},
      {"/mouse/click_textboxes", false},
      {"/mouse/click_keys", false},
      {"/mouse/show_cursor", false},
      {"/mobile_options/touch_textboxes/enabled", true},
  };
  for (const Case& c : bools) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GET_GEN_BOOL(c.path), c.value);
    EXPECT_EQ(GET_GEN_BOOL(c.path, !c.value), !c.value);  // the caller's default wins
  }
  EXPECT_EQ(GET_GEN_INT("/mouse/move_hero/max_path_length"), 0);
  EXPECT_TRUE(log.has("general.reld not present, creating"));
  // This has to come before the unknown paths below, which do log that they have no default.
  EXPECT_FALSE(log.has("no default"));

  EXPECT_FALSE(GET_GEN_BOOL("/no/such"));
  EXPECT_TRUE(log.has("default_gen_bool: no default for nodepath \"/no/such\" falling back to NO"));
  EXPECT_EQ(GET_GEN_INT("/no/int"), 0);
  EXPECT_TRUE(log.has("default_gen_int: no default for nodepath \"/no/int\" falling back to 0"));
  // Strings have no built-in default here; the caller supplies it.
  EXPECT_EQ(GET_GEN_STR("/no/str", "dflt"), "dflt");
}

TEST_F(GeneralTest, LimitsOfIntegerSettings) {
  struct Case {
    const char* path;
    int32_t value, expected;
    const char* logged;  // "" for none
  };
  // The path length is held between 0 and 100000, both ends included, while a path without limits
  // accepts the full 32-bit range.
  const Case cases[] = {
      {"/mouse/move_hero/max_path_length", -5, 0, "/mouse/move_hero/max_path_length -5 is less than 0 (correcting)"},
      {"/mouse/move_hero/max_path_length", 200000, 100000,
       "/mouse/move_hero/max_path_length 200000 is greater than 100000 (correcting)"},
      {"/mouse/move_hero/max_path_length", 100000, 100000, ""},
      {"/mouse/move_hero/max_path_length", 0, 0, ""},
      {"/other/int", INT32_MIN, INT32_MIN, ""},
      {"/other/int", INT32_MAX, INT32_MAX, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.value));
    LogWatch log;
    SET_GEN_INT(c.path, c.value);
    // Looks at the node itself, because GET_GEN_INT corrects values too and would hide an
    // uncorrected one.
    EXPECT_EQ(GETINTEGER(EXT::NODEBYPATH(GET_GENERAL_RELD(), c.path)), c.expected);
    if (*c.logged) EXPECT_TRUE(log.has(c.logged));
    else EXPECT_FALSE(log.has("correcting"));
  }
  LogWatch log;
  EXPECT_EQ(GEN_INT_LIMITS("/other/int", true).x, INT32_MIN);
  EXPECT_TRUE(log.has("gen_int_limits: no limits for \"/other/int\""));
}

TEST_F(GeneralTest, StoredValuesAreReadAndCorrected) {
  // These values reach the file without passing the setters, so the 200000 is still there and must
  // be corrected on reading.
  write_general({Tree{"mouse", {Tree{"move_hero", 1, {Tree{"max_path_length", 200000}, Tree{"cancel_on_menu", 0}}},
                                Tree{"mouse_menus", 7}}},
                 Tree{"title_options", {Tree{"titletext", "Press a key"}}}});
  LogWatch log;
  EXPECT_TRUE(GET_GEN_BOOL("/mouse/move_hero"));
  EXPECT_TRUE(GET_GEN_BOOL("/mouse/mouse_menus"));  // 7 counts as YES
  EXPECT_FALSE(GET_GEN_BOOL("/mouse/move_hero/cancel_on_menu"));  // stored NO beats default YES
  EXPECT_EQ(GET_GEN_INT("/mouse/move_hero/max_path_length"), 100000);
  EXPECT_TRUE(log.has(" is greater than 100000 (correcting)"));
  EXPECT_EQ(GET_GEN_STR("/title_options/titletext", ""), "Press a key");
  EXPECT_EQ(LOAD_TITLETEXT(), "Press a key");

  // The new file must displace both the open document and the cached answer, or the next read
  // would still give 100000.
  write_general({Tree{"mouse", {Tree{"move_hero", 0, {Tree{"max_path_length", -5}}}}}});
  EXPECT_EQ(GET_GEN_INT("/mouse/move_hero/max_path_length"), 0);
  EXPECT_TRUE(log.has("/mouse/move_hero/max_path_length -5 is less than 0 (correcting)"));
}

TEST_F(GeneralTest, SettersStoreAndWriteBack) {
  // The 7 becomes true on its way in and is stored as 1.
  SET_GEN_BOOL("/mouse/mouse_menus", 7);
  SET_GEN_INT("/mouse/move_hero/max_path_length", 40);
  TOGGLE_GEN_BOOL("/mouse/move_hero/cancel_on_menu");  // missing: default YES becomes NO
  Node* root = GET_GENERAL_RELD();
  EXPECT_EQ(GETINTEGER(EXT::NODEBYPATH(root, "/mouse/mouse_menus")), 1);
  EXPECT_TRUE(GET_GEN_BOOL("/mouse/mouse_menus"));
  EXPECT_FALSE(GET_GEN_BOOL("/mouse/move_hero/cancel_on_menu"));

  // A node changed by hand is seen once the change is announced.
  SETCONTENT(EXT::NODEBYPATH(root, "/mouse/mouse_menus"), int64_t{0});
  general_reld_changed();
  EXPECT_FALSE(GET_GEN_BOOL("/mouse/mouse_menus"));
  // Set back to YES so that the value written below differs from its default of NO.
  SET_GEN_BOOL("/mouse/mouse_menus", true);

  // Nothing reaches the file until it is written.
  EXPECT_FALSE(std::filesystem::exists(game_file("general.reld")));
  WRITE_GENERAL_RELD();
  CLOSE_GENERAL_RELD();
  // The next three values differ from their defaults of NO, 0 and YES, so they can only come from
  // the file.
  EXPECT_TRUE(GET_GEN_BOOL("/mouse/mouse_menus"));
  EXPECT_EQ(GET_GEN_INT("/mouse/move_hero/max_path_length"), 40);
  EXPECT_FALSE(GET_GEN_BOOL("/mouse/move_hero/cancel_on_menu"));
  EXPECT_FALSE(GET_GEN_BOOL("/mouse/move_hero"));  // the parent got no value

  // The reads above opened the document again, so it has to be closed before the check that a
  // closed one isn't written.
  CLOSE_GENERAL_RELD();
  std::filesystem::remove(game_file("general.reld"));
  WRITE_GENERAL_RELD();  // closed: writes nothing
  EXPECT_FALSE(std::filesystem::exists(game_file("general.reld")));
}

TEST_F(GeneralTest, TitleTextCreatesItsNodes) {
  EXPECT_EQ(LOAD_TITLETEXT(), "");
  // Loading the title text adds its missing nodes. The new node has no content, which reads as an
  // empty string.
  Node* node = EXT::NODEBYPATH(GET_GENERAL_RELD(), "/title_options/titletext");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(NODETYPE(node), ntNull);
}

TEST_F(GeneralTest, ButtonNames) {
  EXPECT_EQ(DEFAULT_BUTTON_NAME_FOR_PLATFORM("ouya", 1), "(O)");
  EXPECT_EQ(DEFAULT_BUTTON_NAME_FOR_PLATFORM("keyboard", 0), "Arrow Keys");
  // A known platform gives an empty name for a button it has none for; an unknown platform also
  // logs an error.
  EXPECT_EQ(DEFAULT_BUTTON_NAME_FOR_PLATFORM("keyboard", 3), "");
  EXPECT_EQ(DEFAULT_BUTTON_NAME_FOR_PLATFORM("touchscreen", 2), "(B)");
  {
    LogWatch log;
    EXPECT_EQ(DEFAULT_BUTTON_NAME_FOR_PLATFORM("toaster", 1), "");
    EXPECT_TRUE(log.has("default_button_name_for_platform: Unknown platform key toaster 1"));
  }
  {
    LogWatch log;  // no buttonnames at all
    EXPECT_EQ(GET_BUTTONNAME_CODE(1), "");
    EXPECT_TRUE(log.has("get_buttonname_code: no code node exists for ${B1}"));
    // Code 5 gives an empty name as well, but without the message that code 1 causes.
    EXPECT_EQ(GET_BUTTONNAME_CODE(5), "");
    EXPECT_FALSE(log.has("${B5}"));
  }
  // Code 1 has a node without a keyboard name and falls back to ENTER, while code 2 has its own
  // name, which beats the default ESC. Code 0 has no node at all and stays empty instead of using
  // its default. The odd node is logged and skipped.
  write_general({Tree{"buttonnames", {Tree{"odd"}, Tree{"code", 1}, Tree{"code", 2, {Tree{"keyboard", "Bksp"}}}}}});
  LogWatch log;
  EXPECT_EQ(GET_BUTTONNAME_CODE(1), "ENTER");
  EXPECT_TRUE(log.has("in get_buttonname_code: unexpected node root_node:/buttonnames/odd"));
  EXPECT_EQ(GET_BUTTONNAME_CODE(2), "Bksp");
  EXPECT_EQ(GET_BUTTONNAME_CODE(0), "");
}

TEST_F(GeneralTest, UpdateStampsTheUpgraderAndAddsButtonNames) {
  UPDATE_GENERAL_DATA();
  // Closing straight after the update shows that the update wrote the file itself.
  CLOSE_GENERAL_RELD();
  ASSERT_TRUE(std::filesystem::exists(game_file("general.reld")));
  Node* root = GET_GENERAL_RELD();
  EngineVersion v = READ_ENGINE_VERSION_NODE(GETCHILDBYNAME(root, "automatic_upgrader_version"));
  BuildStamp build = BuildStamp::this_build();
  EXPECT_TRUE(v.known);
  EXPECT_EQ(v.name, "TARNWICK");
  EXPECT_EQ(v.long_version, build.long_version);
  EXPECT_EQ(v.branch_name, build.branch_name);
  EXPECT_EQ(v.revision, build.revision);
  EXPECT_EQ(GETCHILDNODEINT(GETCHILDBYNAME(root, "automatic_upgrader_version"), "build_date"), build.build_date);
  EXPECT_EQ(GET_BUTTONNAME_CODE(0), "Arrow Keys");
  EXPECT_EQ(GET_BUTTONNAME_CODE(1), "ENTER");
  EXPECT_EQ(GET_BUTTONNAME_CODE(2), "ESC");

  // A second update keeps the one buttonnames node.
  UPDATE_GENERAL_DATA();
  // root was fetched before the second update, so this relies on the document staying open through
  // it.
  EXPECT_EQ(COUNTCHILDREN(root, "buttonnames"), 1);
  EXPECT_EQ(COUNTCHILDREN(GETCHILDBYNAME(root, "buttonnames"), "code"), 3);
}

TEST_F(GeneralTest, VersionStamps) {
  DocumentPtr doc = make_document(Tree{"general_data", {Tree{"editor_version", "X", {Tree{"branch_revision", 9},
                                                                                       Tree{"revision", 3},
                                                                                       Tree{"long_version", "old"}}}}});
  Node* root = DOCUMENTROOT(doc.get());
  // The fields are long version, branch name, build date, revision and branch revision. The branch
  // revision 7 is below the node's 9, so this stamp doesn't replace it, although its revision 5 is
  // above the node's 3.
  const BuildStamp older{"mine", "stable", 20240101, 5, 7};
  WRITE_ENGINE_VERSION_NODE(root, "editor_version", older);
  Node* stamp = GETCHILDBYNAME(root, "editor_version");
  // The node's own string changes from X even though its children are kept.
  EXPECT_EQ(GETSTRING(stamp), "TARNWICK");
  EXPECT_EQ(GETCHILDNODESTR(stamp, "long_version"), "old");  // the newer stamp stays

  // Same branch, lower revision in the node: replaced.
  const BuildStamp same_branch{"mine", "stable", 20240101, 5, 9};
  WRITE_ENGINE_VERSION_NODE(root, "editor_version", same_branch);
  EngineVersion v = READ_ENGINE_VERSION_NODE(stamp);
  EXPECT_EQ(v.long_version, "mine");
  EXPECT_EQ(v.branch_name, "stable");
  EXPECT_EQ(v.revision, 5);
  EXPECT_EQ(v.branch_revision, 9);

  // A build without revisions writes neither child.
  const BuildStamp bare{"bare", "wip", 20240202, 0, 0};
  WRITE_ENGINE_VERSION_NODE(root, "fresh", bare);
  Node* fresh = GETCHILDBYNAME(root, "fresh");
  EXPECT_EQ(GETCHILDBYNAME(fresh, "revision"), nullptr);
  EXPECT_EQ(GETCHILDBYNAME(fresh, "branch_revision"), nullptr);
  EXPECT_EQ(GETCHILDNODEINT(fresh, "build_date"), 20240202);

  // A null node is allowed and gives a version that isn't known, with empty and zero fields.
  EngineVersion missing = READ_ENGINE_VERSION_NODE(nullptr);
  EXPECT_FALSE(missing.known);
  EXPECT_EQ(missing.name, "");
  EXPECT_EQ(missing.revision, 0);
}

TEST_F(GeneralTest, LastEditorVersionFromTheGame) {
  write_general({Tree{"editor_version", "TARNWICK", {Tree{"long_version", "ed 1"}, Tree{"revision", 77}}}});
  EngineVersion v = READ_LAST_EDITOR_VERSION();
  EXPECT_TRUE(v.known);
  EXPECT_EQ(v.long_version, "ed 1");
  EXPECT_EQ(v.revision, 77);
  // The stored stamp has no branch name, which reads as empty while the version still counts as
  // known.
  EXPECT_EQ(v.branch_name, "");
}

TEST_F(GeneralTest, ScratchDocumentReportsLeakedNodes) {
  Node* a = GET_RELOAD_EMPTY("hero");
  DocumentPtr doc = make_document(Tree{"menu", "main", {Tree{"item", 3}}});
  Node* b = GET_RELOAD_COPY(DOCUMENTROOT(doc.get()));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The copy belongs to the scratch document and not to doc, its source.
  EXPECT_EQ(GETDOCUMENT(b), scratch_reload_doc());
  EXPECT_EQ(GETCHILDNODEINT(b, "item"), 3);

  LogWatch log;
  // Nodes still under the scratch root count as leaked, here the two made above. The cleanup logs
  // and removes them, so neither pointer may be used afterwards.
  CLEANUP_GLOBAL_RELOAD_DOC();
  EXPECT_TRUE(log.has("===WARNING: Leaked 2 global reload nodes==="));
  EXPECT_TRUE(log.has("node: \"hero\" "));
  EXPECT_TRUE(log.has("node: \"menu\" main"));
  EXPECT_EQ(NUMCHILDREN(DOCUMENTROOT(scratch_reload_doc())), 0);

  // With the root empty, a second cleanup has nothing to report.
  LogWatch quiet;
  CLEANUP_GLOBAL_RELOAD_DOC();
  EXPECT_FALSE(quiet.has("Leaked"));
}

}  // namespace
