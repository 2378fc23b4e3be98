// SERIALIZEBIN keeps its size table and staging buffer from one file to the
// next: a document written after any other gives the bytes it gives written
// after itself, and reads back as the tree it was made from.
#include "formats/reload.h"

#include "formats/reloadext.h"
#include "os/filelayer.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace {

using namespace RELOAD;

Tree random_tree(std::mt19937& rng, int32_t depth) {
  auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
  static const char* const names[] = {"a", "b", "zone", "", "a_rather_longer_name_than_most"};
  const std::string name = names[pick(0, 4)];
  std::vector<Tree> children;
  if (depth > 0)
    for (int64_t n = pick(0, 1) ? pick(0, 4) : pick(0, depth == 3 ? 300 : 4); n > 0; --n)
      children.push_back(random_tree(rng, depth - 1));
  const int64_t edges[] = {0, -1, 127, 128, -32769, std::numeric_limits<int64_t>::min(),
                           std::numeric_limits<int64_t>::max()};
  switch (pick(0, 4)) {
    case 0: return Tree{name, children};
    case 1: return Tree{name, pick(0, 1) ? edges[pick(0, 6)] : pick(-1000, 1000), children};
    case 2: return Tree{name, static_cast<double>(pick(-99, 99)) / 8, children};
    default: {
      // Now and then a string longer than any staging buffer would be.
      std::string s(static_cast<size_t>(pick(0, 199) ? pick(0, 20) : pick(60000, 300000)), 'x');
      for (char& c : s) c = static_cast<char>(pick(0, 255));
      return Tree{name, s, children};
    }
  }
}

TEST(ReloadWriteCompareTest, AFileWrittenAfterAnyOtherMatchesItWrittenAfterItself) {
  std::mt19937 rng(91);
  std::vector<DocumentPtr> docs;
  for (int32_t i = 0; i < 40; ++i) docs.push_back(make_document(random_tree(rng, 1 + static_cast<int32_t>(rng() % 5))));
  for (int32_t round = 0; round < 80; ++round) {
    Doc* before = docs[rng() % docs.size()].get();
    Doc* doc = docs[rng() % docs.size()].get();
    ASSERT_TRUE(SERIALIZEBIN("before.reld", before));
    ASSERT_TRUE(SERIALIZEBIN("after_other.reld", doc));
    ASSERT_TRUE(SERIALIZEBIN("after_itself.reld", doc));
    close_lazily_closed_files();
    ASSERT_EQ(read_file_bytes("after_other.reld"), read_file_bytes("after_itself.reld")) << "round " << round;
    DocumentPtr back(LOADDOCUMENT("after_other.reld", kLoadAll));
    ASSERT_NE(back, nullptr) << "round " << round;
    ASSERT_TRUE(EXT::COMPARENODES(DOCUMENTROOT(back.get()), DOCUMENTROOT(doc), true, false)) << "round " << round;
  }
}

}  // namespace
