#include "formats/reload.h"

#include "formats/bufferedfile.h"
#include "formats/reloadext.h"
#include "formats/reloadxml.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/recentfiles.h"
#include "support/filesizelimit.h"
#include "support/gamebuilder.h"
#include "support/reloadcheck.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace RELOAD;

namespace {

// ---- Raw file bytes, for files the writer would never make

std::string vli(int64_t v) {
  uint8_t bytes[kMaxVLIBytes];
  int n = vli_encode(v, bytes);
  return std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
}

const std::string kNullValue(1, '\0');
std::string int8_value(int v) { return std::string{'\x01', static_cast<char>(v)}; }

constexpr int64_t kRealCount = std::numeric_limits<int64_t>::min();

// A node: size, name index, the type byte and value bytes, the child count
// (the real number unless given) and the children.
std::string raw_node(int64_t name, const std::string& value, const std::vector<std::string>& children = {},
                     int64_t count = kRealCount) {
  std::string body = vli(name) + value + vli(count == kRealCount ? static_cast<int64_t>(children.size()) : count);
  for (const std::string& ch : children) body += ch;
  return le32(static_cast<uint32_t>(body.size())) + body;
}

std::string raw_file(const std::string& root, const std::vector<std::string>& names) {
  std::string table = vli(static_cast<int64_t>(names.size()));
  for (const std::string& n : names) table += vli(static_cast<int64_t>(n.size())) + n;
  return "RELD\x01" + le32(13) + le32(static_cast<uint32_t>(13 + root.size())) + root + table;
}

// The example file: root 'doc' (null) holding 'n' = 5, with 'doc' named first.
const std::string kExampleFile(
    "RELD\x01\x0D\0\0\0\x1C\0\0\0"
    "\x0B\0\0\0\x01\x00\x01"
    "\x04\0\0\0\x02\x01\x05\x00"
    "\x02\x03"
    "doc\x01n",
    35);
const Tree kExampleTree{"doc", {Tree{"n", 5}}};

// Every kind of value, nesting, repeated and empty names, a parent past the
// by-index search threshold and a string longer than the writer's buffer.
Tree rich_tree() {
  Tree list{"list"};
  for (int i = 0; i < 12; ++i)
    list.children.push_back(Tree{i % 2 ? "odd" : "even", i * 1000, {Tree{"deep", {Tree{"deeper", "leaf"}}}}});
  return Tree{"root",
              {Tree{"int", -1}, Tree{"big", int64_t{1} << 40}, Tree{"min", std::numeric_limits<int64_t>::min()},
               Tree{"pi", 3.14159265358979}, Tree{"negzero", -0.0}, Tree{"text", std::string("a\0b\xff", 4)},
               Tree{"empty", ""}, Tree{"long", std::string(100000, 'x') + "end"}, Tree{""}, list}};
}

// Loads every not-loaded node of a lazy document, level by level as the node
// API does; false when one fails.
bool load_every_node(Node* node) {
  if (!LOADNODE(node, false)) return false;
  for (Node* ch = node->firstChild; ch; ch = ch->nextSibling)
    if (!load_every_node(ch)) return false;
  return true;
}

// A damaged file and what loading it gives.
struct Damage {
  const char* what;
  std::string file;
  bool loads;       // with kLoadAll, and lazily once every node is loaded
  bool lazy_loads;  // the lazy open: damage below the root shows only when its children are read
  const char* logged;  // part of a log line (of the whole load)
};

class ReloadFileTest : public testing::Test {
 protected:
  std::vector<Doc*> docs;
  LogWatch log_;

  void SetUp() override { log_ = LogWatch(); }
  void TearDown() override {
    for (Doc* d : docs) FREEDOCUMENT(d);
  }

  // What this test added to the debug log.
  std::string debug_log() const { return log_.text(); }

  Doc* keep(Doc* doc) {
    if (doc) docs.push_back(doc);
    return doc;
  }
  Doc* new_doc(const char* root_name) {
    Doc* doc = keep(CREATEDOCUMENT());
    SETROOTNODE(doc, CREATENODE(doc, root_name));
    return doc;
  }
  Doc* doc_of(const Tree& tree) { return keep(make_document(tree).release()); }
  // A loaded document, its tree checked.
  Doc* load(const std::string& path, int32_t options) {
    Doc* doc = keep(LOADDOCUMENT(path, options));
    if (doc) {
      EXPECT_TRUE(tree_links_agree(doc)) << path;
    }
    return doc;
  }
  Doc* load_bytes(const std::string& bytes, int32_t options) {
    write_file_bytes("in.reld", bytes);
    return load("in.reld", options);
  }

  Doc* example_doc() { return doc_of(kExampleTree); }
  Doc* rich_doc() { return doc_of(rich_tree()); }

  // Strict comparison, which finishes lazy loads; then both trees are checked.
  bool same_tree(Doc* a, Doc* b) {
    const bool same = EXT::COMPARENODES(DOCUMENTROOT(a), DOCUMENTROOT(b), true, true);
    EXPECT_TRUE(tree_links_agree(a));
    EXPECT_TRUE(tree_links_agree(b));
    return same;
  }

  void check_damage(const std::vector<Damage>& cases) {
    for (const Damage& c : cases) {
      SCOPED_TRACE(c.what);
      size_t before = debug_log().size();
      Doc* doc = load_bytes(c.file, kLoadAll);
      EXPECT_EQ(doc != nullptr, c.loads);
      EXPECT_NE(debug_log().find(c.logged, before), std::string::npos) << debug_log().substr(before);
      Doc* lazy = load_bytes(c.file, 0);
      EXPECT_EQ(lazy != nullptr, c.lazy_loads);
      if (lazy) {
        EXPECT_EQ(load_every_node(lazy->root), c.loads);
        if (doc) {
          EXPECT_TRUE(same_tree(doc, lazy));
        }
      }
    }
  }
};

// ---------------------------------------------------------------------------
// VLIs

struct VliCase {
  int64_t value;
  std::string bytes;
};
const std::vector<VliCase> kVliCases = {
    {0, std::string(1, '\0')},
    {1, "\x01"},
    {63, "\x3F"},
    {64, "\x80\x01"},
    {300, "\xAC\x04"},
    {8191, "\xBF\x7F"},
    {8192, "\x80\x80\x01"},
    {-1, "\x40"},
    {-64, "\x7F"},
    {-65, "\xC0\x01"},
    {2147483647, "\xBF\xFF\xFF\xFF\x0F"},
    {std::numeric_limits<int64_t>::min(), "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"},
    {std::numeric_limits<int64_t>::max(), "\xBF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"},
};

TEST_F(ReloadFileTest, VliOnFilesMatchesTheExamples) {
  std::string all;
  BufferedFile* out = BUFFERED_OPEN("vli.bin");
  ASSERT_NE(out, nullptr);
  for (const VliCase& c : kVliCases) {
    WRITEVLI(out, c.value);
    all += c.bytes;
  }
  ASSERT_TRUE(BUFFERED_CLOSE(out));
  EXPECT_EQ(read_file_bytes("vli.bin"), all);

  FILE* in = std::fopen("vli.bin", "rb");
  ASSERT_NE(in, nullptr);
  for (const VliCase& c : kVliCases) EXPECT_EQ(READVLI(in), c.value) << c.value;
  EXPECT_EQ(READVLI(in), 0);  // at the end
  std::fclose(in);

  // By file number: the same bytes, and back.
  int32_t fnum = 0;
  ASSERT_EQ(OPENFILE("num.bin", FOR_BINARY | ACCESS_READ_WRITE, fnum), 0);
  for (const VliCase& c : kVliCases) WRITEVLI(fnum, c.value);
  ASSERT_EQ(FILE_SEEK(fnum, 1), fileOK);
  for (const VliCase& c : kVliCases) EXPECT_EQ(READVLI(fnum), c.value) << c.value;
  EXPECT_EQ(READVLI(fnum), 0);
  lazyclose(fnum);
  EXPECT_EQ(read_file_bytes("num.bin"), all);
}

TEST_F(ReloadFileTest, VliCutShortReadsAsZero) {
  write_file_bytes("cut.bin", "\x80\x80");
  FILE* in = std::fopen("cut.bin", "rb");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(READVLI(in), 0);
  std::fclose(in);
  int32_t fnum = 0;
  ASSERT_EQ(OPENFILE("cut.bin", FOR_BINARY | ACCESS_READ, fnum), 0);
  EXPECT_EQ(READVLI(fnum), 0);
  lazyclose(fnum);
}

TEST_F(ReloadFileTest, VliWriteToAReadOnlyNumberIsARuntimeError) {
  write_file_bytes("ro.bin", "data");
  EXPECT_EXIT(
      {
        int32_t fnum;
        OPENFILE("ro.bin", FOR_BINARY | ACCESS_READ, fnum);
        WRITEVLI(fnum, 300);
      },
      testing::ExitedWithCode(1), "reloadfile::WRITEVLI\\(\\)");
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(ReloadFileTest, ExampleDocumentIsWrittenByteForByteAndLoadsBack) {
  Doc* doc = example_doc();
  ASSERT_TRUE(SERIALIZEBIN("ex.reld", doc));
  EXPECT_EQ(read_file_bytes("ex.reld"), kExampleFile);
  EXPECT_FALSE(std::ifstream("ex.reld.tmp").good());

  Doc* back = load("ex.reld", kLoadAll);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(same_tree(doc, back));
  EXPECT_EQ(back->nameCount, 3);
  EXPECT_EQ(GETCHILDNODEINT(back->root, "n"), 5);
  EXPECT_EQ(back->lazyFile, nullptr);
  // The open is in the recent-files list.
  bool listed = false;
  for (int32_t i = 0; i < 6; ++i) {
    const char* recent = nullptr;
    double when = 0;
    if (READ_RECENT_FILES_LIST(i, &recent, &when) && std::string(recent) == "ex.reld") listed = true;
  }
  EXPECT_TRUE(listed);
}

TEST_F(ReloadFileTest, IntegersTakeTheNarrowestWidth) {
  const struct {
    int64_t value;
    int code;
  } cases[] = {
      {0, 1},
      {127, 1},
      {-128, 1},
      {128, 2},
      {-129, 2},
      {32767, 2},
      {-32768, 2},
      {32768, 3},
      {-32769, 3},
      {2147483647, 3},
      {-2147483648LL, 3},
      {2147483648LL, 4},
      {-2147483649LL, 4},
      {std::numeric_limits<int64_t>::min(), 4},
  };
  for (const auto& c : cases) {
    Doc* doc = doc_of(Tree{"v", c.value});
    ASSERT_TRUE(SERIALIZEBIN("w.reld", doc));
    std::string file = read_file_bytes("w.reld");
    ASSERT_GT(file.size(), 18u);
    EXPECT_EQ(file[18], c.code) << c.value;  // after the header, the size and the name index
    Doc* back = load("w.reld", kLoadAll);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(NODETYPE(back->root), ntInteger);
    EXPECT_EQ(GETINTEGER(back->root), c.value);
  }
}

TEST_F(ReloadFileTest, RoundTripWholeAndLazy) {
  Doc* doc = rich_doc();
  ASSERT_TRUE(SERIALIZEBIN("rich.reld", doc));
  const std::string written = read_file_bytes("rich.reld");

  Doc* whole = load("rich.reld", kLoadAll);
  ASSERT_NE(whole, nullptr);
  EXPECT_TRUE(same_tree(doc, whole));
  EXPECT_EQ(GETZSTRINGSIZE(GETCHILDBYNAME(whole->root, "text")), 4);
  EXPECT_TRUE(std::signbit(GETCHILDNODEFLOAT(whole->root, "negzero")));

  Doc* lazy = load("rich.reld", 0);
  ASSERT_NE(lazy, nullptr);
  EXPECT_TRUE(lazy->lazy);
  EXPECT_NE(lazy->lazyFile, nullptr);
  // The root's count is known before any child is read.
  EXPECT_TRUE(lazy->root->flags & nfNotLoaded);
  EXPECT_EQ(NUMCHILDREN(lazy->root), 10);
  EXPECT_EQ(lazy->root->firstChild, nullptr);
  Node* list = GETCHILDBYNAME(lazy->root, "list");
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(lazy->root->flags & nfNotLoaded);
  EXPECT_TRUE(list->flags & nfNotLoaded);
  EXPECT_EQ(NUMCHILDREN(list), 12);
  EXPECT_TRUE(same_tree(doc, lazy));

  // Writing again gives the same bytes; a lazy document is loaded whole and
  // its file closed.
  Doc* lazy2 = load("rich.reld", 0);
  ASSERT_NE(lazy2, nullptr);
  ASSERT_TRUE(SERIALIZEBIN("again.reld", lazy2));
  EXPECT_EQ(lazy2->lazyFile, nullptr);
  EXPECT_EQ(read_file_bytes("again.reld"), written);
  EXPECT_TRUE(same_tree(doc, lazy2));
}

TEST_F(ReloadFileTest, LazyDocumentCanBeWrittenOverItsOwnFile) {
  ASSERT_TRUE(SERIALIZEBIN("own.reld", rich_doc()));
  const std::string before = read_file_bytes("own.reld");
  Doc* lazy = load("own.reld", 0);
  ASSERT_NE(lazy, nullptr);
  SETCHILDNODE(lazy->root, "added", 7);
  ASSERT_TRUE(SERIALIZEBIN("own.reld", lazy));
  Doc* back = load("own.reld", kLoadAll);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(GETCHILDNODEINT(back->root, "added"), 7);
  EXPECT_EQ(GETCHILDNODESTR(back->root, "long").size(), 100003u);
  EXPECT_NE(read_file_bytes("own.reld"), before);
}

TEST_F(ReloadFileTest, ProvisionalLeafIsNotWrittenAndWritingTwiceIsStable) {
  Doc* doc = example_doc();
  MARKPROVISIONAL(APPENDCHILDNODE(doc->root, "maybe"));
  Node* kept = APPENDCHILDNODE(doc->root, "kept");
  MARKPROVISIONAL(kept);
  APPENDCHILDNODE(kept, "inside", 1);
  ASSERT_TRUE(SERIALIZEBIN("p.reld", doc));
  const std::string first = read_file_bytes("p.reld");
  ASSERT_TRUE(SERIALIZEBIN("p.reld", doc));
  EXPECT_EQ(read_file_bytes("p.reld"), first);
  Doc* back = load("p.reld", kLoadAll);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(GETCHILDBYNAME(back->root, "maybe"), nullptr);
  EXPECT_NE(GETCHILDBYNAME(back->root, "kept"), nullptr);
  EXPECT_EQ(NUMCHILDREN(back->root), 2);
  // The name stays in the table, used or not.
  EXPECT_GE(FINDSTRINGINTABLE("maybe", back), 1);
}

TEST_F(ReloadFileTest, OnlyEmptyNamesGiveAnEmptyNameTable) {
  Doc* doc = doc_of(Tree{"", {Tree{"", 3}}});
  ASSERT_TRUE(SERIALIZEBIN("e.reld", doc));
  std::string file = read_file_bytes("e.reld");
  EXPECT_EQ(file.back(), '\0');  // count 0
  Doc* back = load("e.reld", kLoadAll);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nameCount, 1);
  EXPECT_EQ(GETCHILDNODEINT(back->root, "", -1), 3);
}

// ---------------------------------------------------------------------------
// Writing: failures keep the old file

// The writer against the format written out plainly: random trees (every
// value kind at the edges of its encodings, strings around the VLI and buffer
// sizes, long child lists, provisional nodes anywhere below the root) give
// the bytes of the tree with its provisional nodes removed first, through
// both the file and the buffered-file writer.
std::string plain_value(const Node* n) {
  switch (n->type) {
    case ntInteger: {
      const int64_t v = n->ival;
      const int width = v >= INT8_MIN && v <= INT8_MAX ? 1 : v >= INT16_MIN && v <= INT16_MAX ? 2
                        : v >= INT32_MIN && v <= INT32_MAX ? 4 : 8;
      std::string out(1, static_cast<char>(width == 1 ? 1 : width == 2 ? 2 : width == 4 ? 3 : 4));
      for (int i = 0; i < width; ++i) out += static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
      return out;
    }
    case ntFloat: {
      uint64_t bits;
      std::memcpy(&bits, &n->fval, 8);
      std::string out(1, '\x05');
      for (int i = 0; i < 8; ++i) out += static_cast<char>(bits >> (8 * i));
      return out;
    }
    case ntString: return '\x06' + vli(n->strLength) + std::string(n->sval, static_cast<size_t>(n->strLength));
    default: return kNullValue;
  }
}
std::string plain_node(const Node* n) {
  std::vector<std::string> children;
  for (const Node* ch = n->firstChild; ch; ch = ch->nextSibling) children.push_back(plain_node(ch));
  return raw_node(n->nameIndex, plain_value(n), children);
}

// The same random tree whenever seed is the same.
void grow_random(Doc* doc, Node* parent, std::mt19937& rng, int depth) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const int64_t kInts[] = {0, 1, -1, 63, 64, -64, -65, 127, 128, -128, -129, 32767, 32768, -32768,
                                  -32769, INT32_MAX, int64_t{INT32_MAX} + 1, INT32_MIN, int64_t{INT32_MIN} - 1,
                                  INT64_MAX, INT64_MIN};
  static const size_t kLengths[] = {0, 1, 63, 64, 127, 128, 8191, 8192, 65535, 65536, 70000};
  const int count = depth == 0 ? 70 : pick(0, 3) == 0 ? pick(0, 12) : 0;
  for (int i = 0; i < count; ++i) {
    const std::string name = "n" + std::to_string(pick(0, 30));
    Node* n = nullptr;
    switch (pick(0, 3)) {
      case 0: n = APPENDCHILDNODE(parent, name.c_str()); break;
      case 1: n = APPENDCHILDNODE(parent, name.c_str(), kInts[pick(0, static_cast<int>(std::size(kInts)) - 1)]); break;
      case 2: n = APPENDCHILDNODE(parent, name.c_str(), 0.25 * pick(-1000, 1000)); break;
      default: {
        const size_t length = pick(0, 4) ? static_cast<size_t>(pick(0, 40)) : kLengths[pick(0, static_cast<int>(std::size(kLengths)) - 1)];
        n = APPENDCHILDNODE(parent, name.c_str(), std::string(length, static_cast<char>('a' + pick(0, 25))));
      }
    }
    if (depth < 6) grow_random(doc, n, rng, depth + 1);
    if (pick(0, 4) == 0) MARKPROVISIONAL(n);
  }
}

TEST_F(ReloadFileTest, RandomTreesAreWrittenAsTheFormatSpellsThem) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    Doc* doc = new_doc("root");
    Doc* plain = new_doc("root");
    std::mt19937 a(seed), b(seed);
    grow_random(doc, doc->root, a, 0);
    grow_random(plain, plain->root, b, 0);
    REMOVEPROVISIONALNODES(plain->root);
    std::vector<std::string> names;
    for (int32_t i = 1; i < plain->nameCount; ++i) names.push_back(plain->names[i]);
    const std::string expected = raw_file(plain_node(plain->root), names);
    ASSERT_TRUE(SERIALIZEBIN("r.reld", doc));
    ASSERT_EQ(read_file_bytes("r.reld"), expected);
    // The node writer, at a buffered file's position after some bytes.
    BufferedFile* file = BUFFERED_OPEN("n.bin");
    ASSERT_NE(file, nullptr);
    BUFFERED_WRITE(file, "xyz", 3);
    EXPECT_TRUE(SERIALIZEBIN(plain->root, file, plain));
    ASSERT_TRUE(BUFFERED_CLOSE(file));
    EXPECT_EQ(read_file_bytes("n.bin"), "xyz" + plain_node(plain->root));
  }
}

class ReloadFileSaveTest : public ReloadFileTest {
 protected:
  // The file to replace, named after the test.
  std::string target;
  void SetUp() override {
    ReloadFileTest::SetUp();
    target = std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".reld";
    write_file_bytes(target, "old contents");
  }
  void expect_old_file_kept() {
    EXPECT_EQ(read_file_bytes(target), "old contents");
    struct stat st;
    EXPECT_FALSE(stat((target + ".tmp").c_str(), &st) == 0 && S_ISREG(st.st_mode)) << "the .tmp file is left";
  }
};

TEST_F(ReloadFileSaveTest, NullDocumentOrRootWritesNothing) {
  ReportCapture capture;
  EXPECT_FALSE(SERIALIZEBIN(target, nullptr));
  Doc* doc = keep(CREATEDOCUMENT());
  EXPECT_FALSE(SERIALIZEBIN(target, doc));
  // A provisional root with nothing below it is removed: nothing to write.
  Doc* gone = new_doc("maybe");
  MARKPROVISIONAL(gone->root);
  EXPECT_FALSE(SERIALIZEBIN(target, gone));
  ASSERT_EQ(capture.reports().size(), 3u);
  EXPECT_EQ(capture.reports()[0].message, "RELOAD.SERIALIZEBIN: null doc");
  EXPECT_EQ(capture.reports()[1].message, "RELOAD.SERIALIZEBIN: null root");
  EXPECT_EQ(capture.reports()[2].message, "RELOAD.SERIALIZEBIN: null root");
  EXPECT_EQ(capture.reports()[0].level, errShowBug);
  expect_old_file_kept();
}

TEST_F(ReloadFileSaveTest, TemporaryFileThatCannotBeCreated) {
  ASSERT_EQ(mkdir((target + ".tmp").c_str(), 0755), 0);  // the .tmp name is taken by a folder
  ReportCapture capture;
  EXPECT_FALSE(SERIALIZEBIN(target, example_doc()));
  EXPECT_EQ(capture.only(), "RELOAD.SERIALIZEBIN: Unable to open " + target + ".tmp");
  EXPECT_EQ(capture.reports()[0].level, errShowError);
  EXPECT_EQ(read_file_bytes(target), "old contents");
  struct stat st;
  EXPECT_TRUE(stat((target + ".tmp").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

TEST_F(ReloadFileSaveTest, ReadOnlyFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores read-only folders";
  ASSERT_EQ(mkdir("ro", 0755), 0);
  write_file_bytes("ro/save.reld", "old contents");
  ASSERT_EQ(chmod("ro", 0555), 0);
  ReportCapture capture;
  EXPECT_FALSE(SERIALIZEBIN("ro/save.reld", example_doc()));
  chmod("ro", 0755);
  EXPECT_EQ(capture.only(), "RELOAD.SERIALIZEBIN: Unable to open ro/save.reld.tmp");
  EXPECT_EQ(read_file_bytes("ro/save.reld"), "old contents");
}

// A write that fails part way (the file-size limit stands in for a full disk).
TEST_F(ReloadFileSaveTest, WriteFailingPartWay) {
  // The limit leaves the debug log room to grow; the document goes past it.
  ReportCapture capture;
  Doc* doc = rich_doc();
  bool saved;
  {
    const FileSizeLimit limit(1000000);
    for (int64_t bytes = 0; bytes < limit.limit() + 500000; bytes += 50000)
      APPENDCHILDNODE(doc->root, "filler", std::string(50000, 'f'));
    saved = SERIALIZEBIN(target, doc);
  }
  EXPECT_FALSE(saved);
  ASSERT_FALSE(capture.empty());
  EXPECT_EQ(capture.reports().back().message,
            "RELOAD.SERIALIZEBIN: could not write " + target + ".tmp; " + target + " is unchanged");
  expect_old_file_kept();
  // With room again the same document is written.
  EXPECT_TRUE(SERIALIZEBIN(target, doc));
  Doc* back = load(target, kLoadAll);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(same_tree(doc, back));
}

TEST_F(ReloadFileSaveTest, RenameFailureKeepsTheTarget) {
  ASSERT_EQ(mkdir("dir.reld", 0755), 0);  // rename can't put a file over a folder that isn't empty
  write_file_bytes("dir.reld/inside", "x");
  ReportCapture capture;
  EXPECT_FALSE(SERIALIZEBIN("dir.reld", example_doc()));
  ASSERT_FALSE(capture.empty());
  EXPECT_EQ(capture.reports().back().message, "SerializeBin: could not rename dir.reld.tmp to dir.reld");
  EXPECT_EQ(read_file_bytes("dir.reld/inside"), "x");
  struct stat st;
  EXPECT_NE(stat("dir.reld.tmp", &st), 0);
}

TEST_F(ReloadFileSaveTest, NodeWithoutValidNameIndexRefusesTheWrite) {
  Doc* doc = example_doc();
  doc->root->firstChild->nameIndex = -1;  // what a node gets when the name table can't grow
  ReportCapture capture;
  EXPECT_FALSE(SERIALIZEBIN(target, doc));
  EXPECT_EQ(capture.only(), "RELOAD.SERIALIZEBIN: node without valid name index");
  expect_old_file_kept();
}

TEST_F(ReloadFileSaveTest, TreeDeeperThanTheLoaderTakesIsNotWritten) {
  Doc* doc = new_doc("top");
  Node* n = doc->root;
  for (int i = 0; i < kMaxNodeDepth; ++i) n = APPENDCHILDNODE(n, "d");
  ASSERT_TRUE(SERIALIZEBIN("deep.reld", doc));  // exactly the limit
  Doc* back = load("deep.reld", kLoadAll);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(same_tree(doc, back));
  APPENDCHILDNODE(n, "d");
  ReportCapture capture;
  EXPECT_FALSE(SERIALIZEBIN(target, doc));
  EXPECT_EQ(capture.only(), "RELOAD.SERIALIZEBIN: nodes nested more than 1000 levels deep");
  expect_old_file_kept();
}

// ---------------------------------------------------------------------------
// Reading: opening and the header

TEST_F(ReloadFileTest, MissingFile) {
  EXPECT_EQ(load("absent.reld", kLoadAll | kLoadQuiet), nullptr);
  EXPECT_EQ(load("absent.reld", kLoadQuiet), nullptr);
  EXPECT_EQ(debug_log(), "");
  EXPECT_EQ(load("absent.reld", kLoadAll), nullptr);
  EXPECT_NE(debug_log().find("failed to open file absent.reld"), std::string::npos);
  ASSERT_EQ(mkdir("folder.reld", 0755), 0);
  EXPECT_EQ(load("folder.reld", kLoadAll), nullptr);
  EXPECT_NE(debug_log().find("failed to open file folder.reld"), std::string::npos);
}

std::string with_byte(std::string s, size_t at, char b) {
  s[at] = b;
  return s;
}

// Damage made by cutting or changing bytes of the example file (root @13, its
// child @20, the name table @28).
TEST_F(ReloadFileTest, DamagedFiles) {
  const std::string& ex = kExampleFile;
  const std::vector<Damage> cases = {
      {"magic", with_byte(ex, 0, 'X'), false, false, "Failed to load in.reld: No magic RELD signature"},
      {"short magic", "REL", false, false, "No magic RELD signature"},
      {"empty", "", false, false, "No magic RELD signature"},
      {"version 2", with_byte(ex, 4, 2), false, false, "Failed to load in.reld: Reload version 2 not supported"},
      {"no version", "RELD", false, false, "Reload version 255 not supported"},
      {"header 14", patched_le32(ex, 5, 14), false, false, "Failed to load in.reld: Reload header is 14instead of 13"},
      {"short header", ex.substr(0, 7), false, false, "Reload header is 0instead of 13"},
      {"header only", ex.substr(0, 13), false, false, "unknown node type 255"},
      {"type 7", with_byte(ex, 25, 7), false, true, "unknown node type 7"},
      {"cut in the tree", ex.substr(0, 24), false, false, "LoadNode: node @17 claims 11 bytes"},
      {"cut in the child", ex.substr(0, 27), false, false, "LoadNode: node @17 claims 11 bytes"},
      {"child too long", patched_le32(ex, 20, 5), false, true,
       "GOSH-diddly-DARN-it! Why did we read 4 bytes instead of 5!?"},
      {"root too short", patched_le32(ex, 13, 10), false, true,
       "GOSH-diddly-DARN-it! Why did we read 11 bytes instead of 10!?"},
      {"child count 0", with_byte(ex, 19, 0), false, false, "Why did we read 3 bytes instead of 11!?"},
      {"childless root claiming a byte more", patched_le32(reload_lump(Tree{""}), 13, 4), false, false,
       "Why did we read 3 bytes instead of 4!?"},
      {"empty document cut before its names", truncated(reload_lump(Tree{""}), 1), true, true, ""},
      {"negative size", patched_le32(ex, 13, 0xFFFFFFF0u), false, false, "LoadNode: node @17 claims -16 bytes"},
      {"name table past the end", patched_le32(ex, 9, 1000), true, true, "Node has invalid name: #1"},
  };
  check_damage(cases);
  // A failed child makes its parent fail too.
  EXPECT_NE(debug_log().find("LoadNode: node @17 child 0 node load failed"), std::string::npos);
}

// Whole loads keep string values in the file's bytes, ending each in place of
// the child count's first byte once that is read; a load that has to start
// over on the careful path puts those bytes back first.
TEST_F(ReloadFileTest, WholeLoadStringsStayInTheFileBytes) {
  Tree tree{"root"};
  for (int i = 0; i < 100; ++i)  // names past 63 take two-byte indices
    tree.children.push_back(Tree{"s" + std::to_string(i), "value " + std::to_string(i), {Tree{"n", i}}});
  Doc* doc = doc_of(tree);
  const std::string file = reload_lump(tree);

  Doc* back = load_bytes(file, kLoadAll);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(same_tree(doc, back));
  Node* first = back->root->firstChild;
  Node* second = first->nextSibling;
  EXPECT_STREQ(GETZSTRING(first), "value 0");  // ends with its 0 byte
  // A string of the file's bytes can grow, shrink and be replaced without
  // touching its neighbours.
  char* grown = RESIZEZSTRING(first, 20);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(std::string(grown, 20), std::string("value 0") + std::string(13, '\0'));
  EXPECT_EQ(GETSTRING(second), "value 1");
  SETCONTENT(second, std::string("other"));
  EXPECT_EQ(GETSTRING(second), "other");
  EXPECT_EQ(GETSTRING(second->nextSibling), "value 2");
  FREENODE(second->nextSibling);
  EXPECT_EQ(GETSTRING(first->nextSibling->nextSibling), "value 3");

  // The last child's name index made invalid: the fast decoding gives up at
  // the end, and the careful one still reads every string and count.
  // s99's head: size, name index, type 6, length 8, "value 99".
  const std::string index = vli(FINDSTRINGINTABLE("s99", doc));
  const size_t at = file.find("value 99") - 2 - index.size();
  ASSERT_EQ(file.substr(at, index.size()), index);
  Doc* damaged = load_bytes(file.substr(0, at) + vli(5000) + file.substr(at + index.size()), kLoadAll);
  ASSERT_NE(damaged, nullptr);
  EXPECT_NE(debug_log().find("Node has invalid name: #5000"), std::string::npos);
  int i = 0;
  for (Node* ch = damaged->root->firstChild; ch; ch = ch->nextSibling, ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GETSTRING(ch), "value " + std::to_string(i));
    EXPECT_EQ(GETCHILDNODEINT(ch, "n", -1), i);
  }
  EXPECT_EQ(i, 100);
  EXPECT_EQ(NODENAME(damaged->root->lastChild), "");
}

// A stored name index counts by its low 16 bits, signed: 65537 is name 1,
// 65576 is 40 and 40000 is -25536.
TEST_F(ReloadFileTest, NameIndexKeepsItsLow16BitsAndAnInvalidOneLoadsWithTheEmptyName) {
  const std::vector<std::string> names = {"r", "c", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10"};
  const struct {
    int64_t stored, kept;
    bool valid;
  } cases[] = {
      {40, 40, false},         {11, 11, false},         {65537, 1, true},
      {65576, 40, false},      {40000, -25536, false},  {-1, -1, false},
      {int64_t{1} << 40, 0, true}, {(int64_t{1} << 40) + 3, 3, true},
  };
  for (const auto& c : cases) {
    const std::string file =
        raw_file(raw_node(1, kNullValue, {raw_node(c.stored, int8_value(7)), raw_node(2, int8_value(8))}), names);
    for (int32_t options : {kLoadAll, 0}) {
      SCOPED_TRACE(std::to_string(c.stored) + (options ? " whole" : " lazy"));
      const size_t before = debug_log().size();
      Doc* doc = load_bytes(file, options);
      ASSERT_NE(doc, nullptr);
      EXPECT_EQ(doc->nameCount, 11);
      Node* first = FIRSTCHILD(doc->root);
      EXPECT_EQ(first->nameIndex, c.valid ? c.kept : 0);
      EXPECT_EQ(GETINTEGER(first), 7);
      EXPECT_EQ(NODENAME(first->nextSibling), "c");
      EXPECT_EQ(debug_log().find("Node has invalid name: #" + std::to_string(c.kept), before) != std::string::npos,
                !c.valid);
    }
  }
}

// The root of the example file stored with name index 65537 is "doc"; written
// again it stores index 1, and its dump names it "doc".
TEST_F(ReloadFileTest, WideNameIndexLoadsWritesAndDumpsAsItsLow16Bits) {
  const std::string wide = raw_file(raw_node(65537, kNullValue, {raw_node(2, int8_value(5))}), {"doc", "n"});
  for (int32_t options : {kLoadAll, 0}) {
    SCOPED_TRACE(options);
    const size_t before = debug_log().size();
    Doc* doc = load_bytes(wide, options);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(NODENAME(doc->root), "doc");
    EXPECT_EQ(debug_log().find("Node has invalid name", before), std::string::npos);
    EXPECT_TRUE(same_tree(doc, example_doc()));
    ASSERT_TRUE(SERIALIZEBIN("wide.reld", doc));
    EXPECT_EQ(read_file_bytes("wide.reld"), kExampleFile);
    {
      OpenFile out("wide.xml", FOR_BINARY | ACCESS_WRITE);
      SERIALIZEXML(doc, out.fnum, false, false);
    }
    close_lazily_closed_files();
    const std::string xml = read_file_bytes("wide.xml");
    EXPECT_NE(xml.find("<doc xmlns:r="), std::string::npos) << xml;
    EXPECT_NE(xml.find("\t<n>5</n>"), std::string::npos) << xml;
  }
}

// A document loaded whole or lazily takes new children anywhere and is saved
// with them.
TEST_F(ReloadFileTest, LoadedDocumentTakesNewChildrenAndSavesThem) {
  write_file_bytes("edit.reld", reload_lump(Tree{"root", {Tree{"a", 1}, Tree{"b", {Tree{"c", 2}}}}}));
  const Tree edited{"root", {Tree{"a", 1}, Tree{"b", {Tree{"c", 2}, Tree{"e", 4}}}, Tree{"d", 3}}};
  for (int32_t options : {kLoadAll, 0}) {
    SCOPED_TRACE(options);
    Doc* doc = load("edit.reld", options);
    ASSERT_NE(doc, nullptr);
    APPENDCHILDNODE(doc->root, "d", 3);
    APPENDCHILDNODE(GETCHILDBYNAME(doc->root, "b"), "e", 4);
    ASSERT_TRUE(SERIALIZEBIN("saved.reld", doc));
    Doc* back = load("saved.reld", kLoadAll);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(same_tree(back, doc_of(edited)));
  }
}

TEST_F(ReloadFileTest, NameTableCutShortLoadsWithShortenedNames) {
  // Cut inside the last name ('n'), then inside 'doc'.
  Doc* doc = load_bytes(kExampleFile.substr(0, 34), kLoadAll);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->nameCount, 3);
  EXPECT_EQ(NODENAME(doc->root), "doc");
  EXPECT_EQ(NODENAME(doc->root->firstChild), "");
  EXPECT_EQ(doc->root->firstChild->nameIndex, 0);  // an empty stored name is the empty name
  EXPECT_EQ(GETINTEGER(doc->root->firstChild), 5);

  doc = load_bytes(kExampleFile.substr(0, 32), kLoadAll);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(NODENAME(doc->root), "do");
  EXPECT_EQ(NODENAME(doc->root->firstChild), "");

  // Name count 0 in a file whose nodes use names: they load with the empty name.
  doc = load_bytes(with_byte(kExampleFile, 28, 0), kLoadAll);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->nameCount, 1);
  EXPECT_EQ(NODENAME(doc->root), "");
  EXPECT_NE(debug_log().find("Node has invalid name: #2"), std::string::npos);
}

// Counts and lengths that the bytes present can't hold are refused before
// anything is allocated for them.
TEST_F(ReloadFileTest, ImpossibleCountsAndLengths) {
  const std::vector<Damage> cases = {
      {"a billion children", raw_file(raw_node(1, kNullValue, {}, 1000000000), {"r"}), false, false,
       "LoadNode: node @17 claims 1000000000 children in 7 bytes"},
      {"2^62 children", raw_file(raw_node(1, kNullValue, {}, int64_t{1} << 62), {"r"}), false, false,
       "children in"},
      {"negative children", raw_file(raw_node(1, kNullValue, {}, -1), {"r"}), false, false, "claims -1 children"},
      {"far too negative children", raw_file(raw_node(1, kNullValue, {}, -(int64_t{1} << 40)), {"r"}), false, false,
       "claims -1099511627776 children"},
      {"more children than room", raw_file(raw_node(1, kNullValue, {raw_node(0, kNullValue)}, 2), {"r"}), false,
       false, "claims 2 children in 10 bytes"},
      {"huge string", raw_file(raw_node(1, "\x06" + vli(int64_t{1} << 50) + "abc"), {"r"}), false, false,
       "has a string of 1125899906842624 bytes"},
      {"negative string", raw_file(raw_node(1, "\x06" + vli(-5)), {"r"}), false, false, "has a string of -5 bytes"},
      {"huge name count", "RELD\x01" + le32(13) + le32(13 + 7) + raw_node(0, kNullValue) + vli(int64_t{1} << 40),
       false, false, "Failed to load in.reld: name table of 1099511627776 names"},
      {"negative name count", "RELD\x01" + le32(13) + le32(13 + 7) + raw_node(0, kNullValue) + vli(-3), false,
       false, "name table of -3 names"},
      {"huge name length", "RELD\x01" + le32(13) + le32(13 + 7) + raw_node(1, kNullValue) + vli(1) +
                               vli(int64_t{1} << 45) + "nm",
       true, true, ""},
  };
  check_damage(cases);
  Doc* doc = load_bytes(cases.back().file, kLoadAll);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(NODENAME(doc->root), "nm");
}

TEST_F(ReloadFileTest, NestingBeyondTheLimit) {
  // A chain of null nodes named 'd', levels below the root; written head by
  // head (a node of height h holds 7 h + 3 bytes after its size field).
  auto nested = [](int levels) {
    std::string tree;
    for (int h = levels; h >= 0; --h)
      tree += le32(static_cast<uint32_t>(7 * h + 3)) + std::string("\x01\x00", 2) + vli(h ? 1 : 0);
    return raw_file(tree, {"d"});
  };
  Doc* doc = load_bytes(nested(kMaxNodeDepth), kLoadAll);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(load_bytes(nested(kMaxNodeDepth + 1), kLoadAll), nullptr);
  EXPECT_NE(debug_log().find("is nested more than 1000 levels deep"), std::string::npos);
  // Far deeper: refused as well, without running out of stack.
  EXPECT_EQ(load_bytes(nested(200000), kLoadAll), nullptr);

  // Lazily, the limit holds where the children are read.
  doc = load_bytes(nested(kMaxNodeDepth + 1), 0);
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(LOADNODE(doc->root, true));
  EXPECT_EQ(FINDDESCENDENTBYNAME(doc->root, "x"), nullptr);
}

// A subtree's finishing load reads its bytes in one piece first and, when that
// meets anything to report, reads them again from the file: what is logged is
// the file reader's, once. Root 'r' holds 's' (three 'v' children, the middle
// one damaged) and a last 'v'.
TEST_F(ReloadFileTest, SubtreeLoadReportsWhatTheFileReaderMeets) {
  auto count_of = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  std::string grown = raw_node(3, int8_value(2));
  grown[0] = static_cast<char>(grown[0] + 2);  // runs 2 bytes into the node after 's'
  const struct {
    const char* what;
    std::string middle;
    bool loads;
    const char* logged;
  } cases[] = {
      {"a name index past the table", raw_node(9, int8_value(2)), true, "Node has invalid name: #9"},
      {"a size past its parent's end", grown, false, "Why did we read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string s = raw_node(2, kNullValue, {raw_node(3, int8_value(1)), c.middle, raw_node(3, int8_value(3))});
    Doc* doc = load_bytes(raw_file(raw_node(1, kNullValue, {s, raw_node(3, int8_value(4))}), {"r", "s", "v"}), 0);
    ASSERT_NE(doc, nullptr);
    Node* section = GETCHILDBYNAME(doc->root, "s");
    ASSERT_NE(section, nullptr);
    const size_t before = debug_log().size();
    EXPECT_EQ(LOADNODE(section, true), c.loads);
    EXPECT_EQ(count_of(debug_log().substr(before), c.logged), 1) << debug_log().substr(before);
    if (c.loads) {
      EXPECT_EQ(NUMCHILDREN(section), 3);
      EXPECT_EQ(GETINTEGER(CHILDBYINDEX(section, 2)), 3);
      EXPECT_TRUE(tree_links_agree(doc));
    }
  }
}

// ---------------------------------------------------------------------------
// Duplicate names in a file's name table

TEST_F(ReloadFileTest, DuplicateNamesMapToTheFirstIndex) {
  // Names: 1 'r', 2 'a', 3 'b', 4 'a' again. The first child uses index 4.
  for (int children : {9, 10, 12}) {
    SCOPED_TRACE(children);
    std::vector<std::string> kids = {raw_node(4, int8_value(1))};
    for (int i = 1; i < children; ++i) kids.push_back(raw_node(i % 2 ? 3 : 2, int8_value(i + 1)));
    const std::string file = raw_file(raw_node(1, kNullValue, kids), {"r", "a", "b", "a"});
    for (int32_t options : {kLoadAll, 0}) {
      Doc* doc = load_bytes(file, options);
      ASSERT_NE(doc, nullptr);
      EXPECT_EQ(doc->nameCount, 5);  // both entries stay in the table
      Node* a = GETCHILDBYNAME(doc->root, "a");
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(GETINTEGER(a), 1);
      EXPECT_EQ(a->nameIndex, 2);
      EXPECT_EQ(FINDSTRINGINTABLE("a", doc), 2);
      EXPECT_EQ(COUNTCHILDREN(doc->root, "a"), 1 + (children - 1) / 2);
    }
  }
}

// ---------------------------------------------------------------------------
// The readers against each other

// Damaged copies of two documents (every value type, NaN among them,
// nesting, a string with a two-byte length; 64 one-letter names, so some
// indices take two bytes and flipping a name's low bit makes a duplicate):
// cut at every length, and every byte flipped, by turns in its low bit, its
// high bit or all bits. The whole load (the node reader on the file's bytes in
// memory) must accept the same files as the lazy load with every subtree then
// read whole (the node reader on the open file) and as the lazy load finished
// level by level, and all three give the same tree.
TEST_F(ReloadFileTest, WholeAndLazyLoadsAgreeOnDamagedFiles) {
  Tree names{"r"};
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"))
    names.children.push_back(Tree{std::string(1, c)});
  const Tree fixtures[] = {
      Tree{"save",
           {Tree{"i8", -5}, Tree{"i16", 300}, Tree{"i32", -70000}, Tree{"i64", int64_t{1} << 40}, Tree{"f", 2.5},
            Tree{"nan", std::nan("")}, Tree{"s", "text"}, Tree{"z", std::string("a\0b", 3)}, Tree{"e", ""},
            Tree{"long", std::string(64, 'x')}, Tree{""},
            Tree{"a", {Tree{"b", 1, {Tree{"c", {Tree{"d", "x"}}}, Tree{"v", 1}}}, Tree{"w", 0.5}}}}},
      names,
  };
  using DocPtr = std::unique_ptr<Doc, decltype(&FREEDOCUMENT)>;
  auto open = [](int32_t options) { return DocPtr(LOADDOCUMENT("damaged.reld", options), &FREEDOCUMENT); };
  int accepted = 0;
  int refused = 0;
  for (const Tree& fixture : fixtures) {
    const std::string lump = reload_lump(fixture);
    std::vector<std::pair<std::string, std::string>> cases;  // what was done, the bytes
    for (size_t n = 0; n < lump.size(); ++n) cases.emplace_back("cut " + std::to_string(n), truncated(lump, n));
    const uint8_t masks[] = {0x01, 0x80, 0xFF};
    for (size_t at = 0; at < lump.size(); ++at) {
      const uint8_t mask = masks[at % 3];
      cases.emplace_back("flip " + std::to_string(mask) + " @" + std::to_string(at), flipped(lump, at, mask));
    }

    for (const auto& [what, file] : cases) {
      SCOPED_TRACE(fixture.name + ": " + what);
      write_file_bytes("damaged.reld", file);
      DocPtr whole = open(kLoadAll);
      DocPtr subtrees = open(0);
      const bool subtrees_ok = subtrees && LOADNODE(subtrees->root, true);
      DocPtr levels = open(0);
      const bool levels_ok = levels && load_every_node(levels->root);
      EXPECT_EQ(subtrees_ok, whole != nullptr);
      EXPECT_EQ(levels_ok, whole != nullptr);
      if (whole && subtrees_ok && levels_ok) {
        EXPECT_TRUE(tree_links_agree(whole.get()));
        EXPECT_TRUE(tree_links_agree(subtrees.get()));
        EXPECT_TRUE(tree_links_agree(levels.get()));
        EXPECT_TRUE(EXT::COMPARENODES(whole->root, subtrees->root, true, true));
        EXPECT_TRUE(EXT::COMPARENODES(whole->root, levels->root, true, true));
      }
      ++(whole ? accepted : refused);
      if (HasFailure()) return;  // the first case that disagrees says enough
    }
  }
  // Both outcomes were met.
  EXPECT_GT(accepted, 50);
  EXPECT_GT(refused, 50);
}

// ---------------------------------------------------------------------------
// Lazy loading

TEST_F(ReloadFileTest, LazyDamageShowsWhereChildrenAreRead) {
  // root -> ok (5), bad -> [ type 7 ]
  const std::string bad_node = raw_node(3, kNullValue, {raw_node(2, int8_value(1)), raw_node(2, "\x07")});
  const std::string file =
      raw_file(raw_node(1, kNullValue, {raw_node(2, int8_value(5)), bad_node}), {"root", "ok", "bad"});
  EXPECT_EQ(load_bytes(file, kLoadAll), nullptr);

  Doc* doc = load_bytes(file, 0);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(GETCHILDNODEINT(doc->root, "ok"), 5);
  Node* bad = GETCHILDBYNAME(doc->root, "bad");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(NUMCHILDREN(bad), 2);
  size_t before = debug_log().size();
  EXPECT_FALSE(LOADNODE(bad, false));
  EXPECT_NE(debug_log().find("unknown node type 7", before), std::string::npos);
  const std::string failed = "LoadNode: node @" + std::to_string(bad->filePosition) + " child 1 node load failed";
  EXPECT_NE(debug_log().find(failed, before), std::string::npos);
  EXPECT_TRUE(bad->flags & nfNotLoaded);
  // A second attempt starts again instead of adding to what the first one read.
  EXPECT_FALSE(LOADNODE(bad, false));
  int attached = 0;
  for (Node* ch = bad->firstChild; ch; ch = ch->nextSibling) ++attached;
  EXPECT_EQ(attached, 1);
  EXPECT_EQ(NUMCHILDREN(bad), 2);
  // Writing needs every node: it fails and leaves nothing behind.
  ReportCapture capture;
  EXPECT_FALSE(SERIALIZEBIN("out.reld", doc));
  EXPECT_EQ(capture.only(), "RELOAD.SERIALIZEBIN: could not read the rest of the document from its file");
  EXPECT_FALSE(std::ifstream("out.reld").good());
  EXPECT_FALSE(std::ifstream("out.reld.tmp").good());
}

TEST_F(ReloadFileTest, FinishingLoadWithoutTheFileFails) {
  ASSERT_TRUE(SERIALIZEBIN("ex.reld", example_doc()));
  Doc* doc = load("ex.reld", 0);
  ASSERT_NE(doc, nullptr);
  std::fclose(doc->lazyFile);
  doc->lazyFile = nullptr;
  EXPECT_FALSE(LOADNODE(doc->root, false));
  EXPECT_EQ(GETCHILDBYNAME(doc->root, "n"), nullptr);
  EXPECT_FALSE(LOADNODE(nullptr, true));
}

// The file of a lazy document replaced by a shorter one in place: what is
// still to be read fails cleanly.
TEST_F(ReloadFileTest, LazyFileCutShortUnderneath) {
  ASSERT_TRUE(SERIALIZEBIN("rich.reld", rich_doc()));
  Doc* doc = load("rich.reld", 0);
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(GETCHILDBYNAME(doc->root, "list"), nullptr);
  ASSERT_EQ(truncate("rich.reld", 100), 0);
  EXPECT_FALSE(LOADNODE(GETCHILDBYNAME(doc->root, "list"), true));
  // Values came with the heads already read.
  EXPECT_EQ(GETZSTRINGSIZE(GETCHILDBYNAME(doc->root, "long")), 100003);
  EXPECT_FALSE(SERIALIZEBIN("copy.reld", doc));
}

// The pieces of the reader and the writer on open files.
TEST_F(ReloadFileTest, ReadingPiecesFromAnOpenFile) {
  write_file_bytes("ex.reld", kExampleFile);
  FILE* file = std::fopen("ex.reld", "rb");
  ASSERT_NE(file, nullptr);
  Doc* doc = keep(CREATEDOCUMENT());
  std::fseek(file, 28, SEEK_SET);
  LOADSTRINGTABLE(file, doc);
  EXPECT_EQ(doc->nameCount, 3);
  EXPECT_EQ(std::ftell(file), 35);
  std::fseek(file, 13, SEEK_SET);
  Node* root = LOADNODE(file, doc, true);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(std::ftell(file), 28);
  SETROOTNODE(doc, root);
  EXPECT_TRUE(same_tree(doc, example_doc()));
  std::fclose(file);
}

TEST_F(ReloadFileTest, NodeWriterWritesAtTheFilesPosition) {
  Doc* doc = example_doc();
  BufferedFile* out = BUFFERED_OPEN("node.bin");
  ASSERT_NE(out, nullptr);
  BUFFERED_WRITE(out, "xyz", 3);
  EXPECT_TRUE(SERIALIZEBIN(doc->root->firstChild, out, doc));
  {
    ReportCapture capture;
    EXPECT_FALSE(SERIALIZEBIN(static_cast<Node*>(nullptr), out, doc));
    EXPECT_EQ(capture.only(), "RELOAD.SERIALIZEBIN: null node ptr");
  }
  ASSERT_TRUE(BUFFERED_CLOSE(out));
  EXPECT_EQ(read_file_bytes("node.bin"), "xyz" + kExampleFile.substr(20, 8));
}

// GETCHILDBYNAME (which compares name indices from 10 children on) beside a
// scan of the children's names as text: documents built by the node API and
// loaded from files, whole and lazily, some of whose name tables hold a name
// twice.
TEST_F(ReloadFileTest, ChildByNameMatchesAScanOfTheNamesOnRandomDocuments) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const char* pool[] = {"n1", "n2", "n3", "ab", "a", "", "A", "n11"};
  const char* asked[] = {"n1", "n2", "n3", "ab", "a", "", "A", "n11", "zz", "n", "parent"};
  for (int32_t round = 0; round < 200; ++round) {
    Doc* built = new_doc("root");
    Node* root = DOCUMENTROOT(built);
    for (int32_t p = pick(1, 6); p > 0; --p) {
      Node* parent = APPENDCHILDNODE(root, "parent", int64_t{p});
      for (int32_t n = pick(0, 3) ? pick(0, 12) : pick(13, 40); n > 0; --n)
        APPENDCHILDNODE(parent, pool[pick(0, 7)], int64_t{n});
    }
    Doc* doc = built;
    if (pick(0, 2)) {
      const std::string path = "names.reld";
      ASSERT_TRUE(SERIALIZEBIN(path, built));
      std::string bytes = read_file_bytes(path);
      if (pick(0, 1)) {
        // "n2" stored as a second "n1" in the name table at the end.
        uint32_t table = 0;
        std::memcpy(&table, bytes.data() + 9, 4);
        const size_t at = bytes.find("n2", table);
        if (at != std::string::npos) bytes[at + 1] = '1';
        write_file_bytes(path, bytes);
      }
      doc = load(path, pick(0, 1) ? kLoadAll : 0);
      ASSERT_NE(doc, nullptr);
    }
    for (Node* parent = FIRSTCHILD(DOCUMENTROOT(doc)); parent; parent = NEXTSIBLING(parent))
      for (const char* name : asked) {
        Node* first = nullptr;
        for (Node* ch = FIRSTCHILD(parent); ch && !first; ch = NEXTSIBLING(ch))
          if (NODENAME(ch) == name) first = ch;
        ASSERT_EQ(GETCHILDBYNAME(parent, name), first)
            << "round " << round << " name '" << name << "' among " << NUMCHILDREN(parent);
      }
  }
}

}  // namespace
