/*
 * Reads and writes lists of strings as lines of text with backslash escapes, then looks up
 * translated text. string_list_lump() makes the bytes that LOAD_STRING_LIST() turns back into the
 * same list, except that an empty list comes back with one entry. TRANSLATE() returns the caller's
 * text where GET_TRANSLATION() finds none.
 */
#include "gamedata/stringlist.h"

#include "gamedatatest.h"
#include "util/vector.h"

#include <gtest/gtest.h>

namespace {

class StringListTest : public GameDataTest {};

using Lines = std::vector<std::string>;

TEST_F(StringListTest, LoadLines) {
  struct Case {
    const char* name;
    std::string file;
    Lines want;
  } cases[] = {
      {"three lines, the middle empty", "a\n\nc\n", {"a", "", "c"}},
      {"no line end at the end, CR LF", "a\r\nb", {"a", "b"}},
      {"escape codes", "x\\065\\\\y\n", {"xA\\y"}},
      {"empty file", "", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_game(GameBuilder().add_lump("list.txt", c.file));
    // Starts filled, so the load has to replace the list and not add to it. In the escape case
    // \065 is a decimal code, 65 for 'A'; read as octal it would be '5'.
    Lines list = {"old"};
    LOAD_STRING_LIST(list, game_file("list.txt"));
    EXPECT_EQ(list, c.want);
  }
  Lines list = {"old", "older"};
  LOAD_STRING_LIST(list, game_file("missing.txt"));
  EXPECT_EQ(list, Lines{""});
}

TEST_F(StringListTest, SaveWritesEscapedLfLines) {
  EXPECT_EQ(string_list_lump({"one", "two"}), "one\ntwo\n");
  EXPECT_EQ(string_list_lump({}), "");
  // A backslash is doubled, a tab becomes \t and byte 7 becomes the three-digit \007.
  EXPECT_EQ(string_list_lump({"a\\b", "tab\there", "bell\x07"}), "a\\\\b\ntab\\there\nbell\\007\n");

  // Write, read, write gives the same bytes; an empty list reads back as one empty string.
  const Lines lines = {"first", "", "x\ny", "\xFF\x01", "last"};
  const std::string saved = string_list_lump(lines);
  write_game(GameBuilder().add_lump("list.txt", saved));
  Lines loaded;
  LOAD_STRING_LIST(loaded, game_file("list.txt"));
  EXPECT_EQ(loaded, lines);
  EXPECT_EQ(string_list_lump(loaded), saved);

  write_game(GameBuilder().add_lump("list.txt", string_list_lump({})));
  LOAD_STRING_LIST(loaded, game_file("list.txt"));
  EXPECT_EQ(loaded, Lines{""});

  // Saving over an existing list replaces it whole.
  SAVE_STRING_LIST({"short"}, game_file("list.txt"));
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(game_file("list.txt")), "short\n");
}

TEST_F(StringListTest, Translations) {
  // The player's table is never made: every look-up gives the text back.
  EXPECT_FALSE(gamedata_game.translations.CONSTRUCTED());
  EXPECT_EQ(GET_TRANSLATION("tb5"), nullptr);
  EXPECT_EQ(TRANSLATE("Hello", "tb5"), "Hello");
  EXPECT_EQ(TRANSLATE("Yes", "tb5c0"), "Yes");

  // A made table answers its non-empty records.
  gamedata_game.translations.CONSTRUCT(16, type_table_integer, false);
  // The table holds the records as plain integers, so it needs this function to free what new
  // makes below.
  gamedata_game.translations.value_delete = &TRANSLATIONSTRING_DELETE;
  gamedata_game.translations.SET("tb5", reinterpret_cast<intptr_t>(new TranslationString{"Bonjour"}));
  gamedata_game.translations.SET("tb6", reinterpret_cast<intptr_t>(new TranslationString{""}));
  EXPECT_EQ(TRANSLATE("Hello", "tb5"), "Bonjour");
  // A record with no text counts as no translation, the same as an id that was not set.
  EXPECT_EQ(GET_TRANSLATION("tb6"), nullptr);
  EXPECT_EQ(TRANSLATE("Hi", "tb6"), "Hi");
  EXPECT_EQ(TRANSLATE("Hi", "tb7"), "Hi");
  gamedata_game.translations.DESTRUCT();
  TRANSLATIONSTRING_DELETE(nullptr);
}

}  // namespace
