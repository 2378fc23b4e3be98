// REPLACESTR, which builds its result in one pass, beside the plain loop of
// find, replace and search again after the inserted text.
#include "util/strings.h"

#include <gtest/gtest.h>

#include <random>

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The n-th replacement says which it was and what it replaced, so a call out
// of order or with another match shows.
struct Calls {
  int32_t n = 0;
  std::string with;
};
std::string numbered(std::string_view matched, void* arg) {
  Calls& calls = *static_cast<Calls*>(arg);
  return calls.with + std::to_string(calls.n++) + "<" + std::string(matched) + ">";
}

int32_t plain_replace(std::string& text, const std::string& search, Calls& calls, int32_t maxcount, bool nocase) {
  int32_t count = 0;
  size_t start = 0;
  while (maxcount < 0 || count < maxcount) {
    if (search.empty() || text.empty()) break;
    size_t at = std::string::npos;
    for (size_t i = start; i + search.size() <= text.size() && at == std::string::npos; ++i) {
      bool same = true;
      for (size_t k = 0; k < search.size() && same; ++k)
        same = nocase ? lower(text[i + k]) == lower(search[k]) : text[i + k] == search[k];
      if (same) at = i;
    }
    if (at == std::string::npos) break;
    const std::string replacement = numbered(std::string_view(text).substr(at, search.size()), &calls);
    text.replace(at, search.size(), replacement);
    start = at + replacement.size();
    ++count;
  }
  return count;
}

TEST(StringsCompareTest, ReplacestrMatchesThePlainFindAndReplaceLoop) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  // Few letters, so matches crowd, overlap and sit at both ends; a zero byte
  // and bytes above 127 are text like any other.
  const std::string alphabet = std::string("aAbB\xC4\xE4", 6) + std::string(1, '\0');
  auto word = [&](int32_t most) {
    std::string s(static_cast<size_t>(pick(0, most)), ' ');
    for (char& c : s) c = alphabet[static_cast<size_t>(pick(0, static_cast<int32_t>(alphabet.size()) - 1))];
    return s;
  };
  for (int32_t round = 0; round < 20000; ++round) {
    const std::string text = word(pick(0, 3) ? 12 : 200), search = word(pick(0, 4) ? 3 : 14);
    const int32_t maxcount = pick(0, 2) ? -1 : pick(-2, 4);
    const bool nocase = pick(0, 1);
    Calls mine{0, pick(0, 3) ? word(3) : search}, theirs = mine;
    std::string got = text, want = text;
    const int32_t count = REPLACESTR(got, search, numbered, &mine, maxcount, nocase);
    ASSERT_EQ(count, plain_replace(want, search, theirs, maxcount, nocase)) << round;
    ASSERT_EQ(got, want) << round;
    ASSERT_EQ(mine.n, theirs.n) << round;
    if (mine.with.empty()) {
      // The plain form with an empty replacement, and the count alone.
      std::string removed = text;
      ASSERT_EQ(REPLACESTR(removed, search, std::string_view(), maxcount, nocase), count) << round;
      ASSERT_EQ(COUNTSTR(text, search, maxcount, nocase), count) << round;
    }
  }
}

}  // namespace
