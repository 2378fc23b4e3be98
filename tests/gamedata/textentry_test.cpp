/*
 * Checks when a text entry can take another character: below a byte limit it can, at or beyond the
 * limit it can't, and without a limit it always can.
 */
#include "gamedata/textentry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEntryTest, KeyPressesStopAtTheLimit) {
  EXPECT_EQ(kTextEntryNoLimit, -1);
  struct Case { std::string text; int32_t limit; bool room; };
  // Only -1 means unlimited; -2 is an ordinary limit that even empty text has reached.
  const Case cases[] = {
      {"", kTextEntryNoLimit, true}, {std::string(5000, 'a'), kTextEntryNoLimit, true},
      {"", 0, false},                {"abcdefg", 8, true},
      {"abcdefgh", 8, false},        {"abcdefghi", 8, false},  // a longer start text adds nothing either
      {"", -2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text.size() << " bytes, limit " << c.limit);
    EXPECT_EQ(text_entry_has_room(c.text, c.limit), c.room);
  }
}

}  // namespace
