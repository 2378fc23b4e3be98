/*
 * Exercises the RELOAD document tree through its public calls: name table, hash table, integer
 * codec, linking, searching, content conversion, cloning and heap accounting. Googletest builds a
 * new fixture for each test, so a test starts with its own empty document and cannot see nodes
 * from another. Most tests build a small tree, change it, then compare the child names in order,
 * and teardown walks the links once more before the document is freed. Calls that refuse bad input
 * are checked by capturing their reports and confirming that the tree did not move. Nodes left
 * detached need no cleanup because they live on the document's heap, but a test that creates a
 * second document frees it itself.
 */
#include "formats/reload.h"

#include "formats/reloadext.h"
#include "support/reloadcheck.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace RELOAD;

namespace {

// Owns one document for the test; the heap goes with it.
class ReloadTest : public testing::Test {
 protected:
  Doc* doc = nullptr;
  LogWatch log_;
  void SetUp() override {
    doc = CREATEDOCUMENT();
    // A fatal assertion, so the test body is skipped when there is no document to work on.
    ASSERT_NE(doc, nullptr);
    log_ = LogWatch();
  }
  // Whatever a test did to the tree, its links still agree.
  void TearDown() override {
    // Must run before the document is freed, since the walk reads nodes that live on its heap. It
    // covers the tree hanging from the document, not nodes a test left detached.
    EXPECT_TRUE(tree_links_agree(doc));
    FREEDOCUMENT(doc);
  }

  // What this test added to the debug log in the current folder.
  std::string debug_log() const { return log_.text(); }

  // Installs the new node as the document's root. A root that was already set is freed with its
  // children, so pointers into the old tree die here.
  Node* root_named(const char* name) {
    Node* root = CREATENODE(doc, name);
    SETROOTNODE(doc, root);
    return root;
  }
};

// Names of the children in order, after checking the links below parent.
std::vector<std::string> children_of(Node* parent) {
  std::vector<std::string> names;
  const testing::AssertionResult linked = tree_links_agree(parent);
  EXPECT_TRUE(linked);
  // Returning early keeps the loop below from following links already known to be wrong, where it
  // could run forever or leave the tree. The caller then usually fails a second time on the empty
  // list.
  if (!linked) return names;
  for (Node* ch = parent->firstChild; ch; ch = ch->nextSibling) names.push_back(NODENAME(ch));
  return names;
}

using Names = std::vector<std::string>;

// The node has no parent and is not the root, so it is released only with the document. That lets
// the table tests create one per case without cleaning up.
Node* string_node(Doc* doc, const std::string& text) {
  Node* node = CREATENODE(doc, "s");
  SETCONTENT(node, text);
  return node;
}

// ---------------------------------------------------------------------------
// Names, the name hash and the VLI codec

TEST_F(ReloadTest, NewDocumentHoldsOnlyTheEmptyName) {
  EXPECT_EQ(doc->nameCount, 1);
  EXPECT_EQ(doc->nameCapacity, 1);
  EXPECT_STREQ(doc->names[0], "");
  EXPECT_EQ(DOCUMENTROOT(doc), nullptr);
  EXPECT_FALSE(doc->lazy);
  EXPECT_EQ(doc->nameIndexTable, nullptr);
  EXPECT_EQ(FINDSTRINGINTABLE("", doc), 0);
  EXPECT_EQ(FINDSTRINGINTABLE("nowhere", doc), -1);

  // Adding returns the name's index, and a name already present gives its old index back instead
  // of a second entry. The capacity doubles when full: 1, then 2 for "a", then 4 for "b". The two
  // repeats below add nothing, so the count stops at 3.
  EXPECT_EQ(ADDSTRINGTOTABLE("a", doc), 1);
  EXPECT_EQ(doc->nameCapacity, 2);
  EXPECT_EQ(ADDSTRINGTOTABLE("b", doc), 2);
  EXPECT_EQ(doc->nameCapacity, 4);
  EXPECT_EQ(ADDSTRINGTOTABLE("a", doc), 1);
  EXPECT_EQ(ADDSTRINGTOTABLE("", doc), 0);
  EXPECT_EQ(doc->nameCount, 3);
  EXPECT_EQ(FINDSTRINGINTABLE("b", doc), 2);
  EXPECT_STREQ(doc->names[2], "b");
}

TEST_F(ReloadTest, NameHashMatchesStoredValues) {
  static_assert(HASHZSTRING("form") == 0x37B3DCD8u);  // usable in static name lists
  struct Case {
    const char* name;
    uint32_t hash;
  };
  // The values fit a hash that takes the bytes in pairs, low byte first, and computes hash * 32769
  // + word. "ab" is the single word 0x6261, and "abc" goes on to 0x6261 * 32769 + 0x63 =
  // 0x3130E2C4. An odd last byte stands alone as its own word.
  const Case cases[] = {
      {"", 0},
      {"a", 97},
      {"ab", 0x6261},
      {"form", 0x37B3DCD8},
      {"slot", 0x363A60E2},
      {"abc", 0x3130E2C4},
      {"\x01\xff", 0xFFFFFF01},  // the word is signed: 0xFF01 adds -255
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HASHZSTRING(c.name), c.hash);
  }
}

TEST_F(ReloadTest, HashTableChainsKeepArrivalOrder) {
  // One bucket, so every item shares a chain.
  HashTable* table = CREATEHASHTABLE(doc, [](const char*) { return 7u; }, 1);
  ADDITEM(table, "x", 1);
  ADDITEM(table, "y", 2);
  ADDITEM(table, "x", 3);
  ADDITEM(table, "x", 4);
  // The last argument counts matches of the key from 1, skipping other keys in the same chain: the
  // second "x" holds 3 although "y" was added between. Not found is 0, so a stored value of 0
  // would look the same as a missing key.
  EXPECT_EQ(FINDITEM(table, "x", 1), 1);
  EXPECT_EQ(FINDITEM(table, "x", 2), 3);
  EXPECT_EQ(FINDITEM(table, "x", 4), 0);
  EXPECT_EQ(FINDITEM(table, "y", 1), 2);
  EXPECT_EQ(FINDITEM(table, nullptr, 1), 0);

  REMOVEKEY(table, "x", 1);  // the bucket's first item
  EXPECT_EQ(FINDITEM(table, "x", 1), 3);
  EXPECT_EQ(FINDITEM(table, "y", 1), 2);
  // Occurrences are counted afresh after each removal. With the first "x" gone the chain is y=2,
  // x=3, x=4, so the second "x" is now the one holding 4.
  REMOVEKEY(table, "x", 2);
  EXPECT_EQ(FINDITEM(table, "x", 1), 3);
  EXPECT_EQ(FINDITEM(table, "x", 2), 0);
  ADDITEM(table, "x", 5);
  // An occurrence of -1 removes every item with that key, here 3 and 5, and must leave the "y" in
  // the same bucket alone.
  REMOVEKEY(table, "x", -1);
  EXPECT_EQ(FINDITEM(table, "x", 1), 0);
  EXPECT_EQ(FINDITEM(table, "y", 1), 2);
  // The table's memory is charged to the document, so destroying it has to lower the usage figure.
  int64_t before = DOCUMENTMEMORYUSAGE(doc);
  DESTROYHASHTABLE(table);
  EXPECT_LT(DOCUMENTMEMORYUSAGE(doc), before);
  DESTROYHASHTABLE(nullptr);
}

// The first byte holds a continuation bit (0x80), a sign bit (0x40) and the low 6 bits; later
// bytes hold 7 bits each, low part first. For 300 the low 6 bits are 44, giving 0x2C | 0x80 =
// 0xAC, and 300 >> 6 = 4 follows. A negative number is stored as its bitwise complement with the
// sign bit set, so -1 is 0x40 and -65 becomes 64 with the sign: 0xC0, 0x01. That is how INT64_MIN
// fits without overflow.
TEST_F(ReloadTest, VLIExamplesEncodeAndDecode) {
  struct Case {
    int64_t value;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {0, {0x00}},
      {1, {0x01}},
      {63, {0x3F}},
      {64, {0x80, 0x01}},
      {300, {0xAC, 0x04}},
      {8191, {0xBF, 0x7F}},
      {8192, {0x80, 0x80, 0x01}},
      {-1, {0x40}},
      {-64, {0x7F}},
      {-65, {0xC0, 0x01}},
      {2147483647, {0xBF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {INT64_MIN, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {INT64_MAX, {0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    uint8_t out[kMaxVLIBytes];
    int n = vli_encode(c.value, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes);
    // Starts at a value that no case uses, so a decoder that left the output untouched would fail.
    int64_t back = 12345;
    EXPECT_EQ(vli_decode(c.bytes.data(), c.bytes.size(), &back), c.bytes.size());
    EXPECT_EQ(back, c.value);
  }
}

TEST_F(ReloadTest, VLIEndingEarlyReadsZero) {
  const uint8_t cut[] = {0x80, 0x80};
  int64_t value = 99;
  // Both bytes announce another one that never comes. The decoder reports 0 bytes used and
  // overwrites the 99 with 0, so a caller can tell a cut value from a real zero by the returned
  // length.
  EXPECT_EQ(vli_decode(cut, sizeof cut, &value), 0u);
  EXPECT_EQ(value, 0);
  // Over-long continuation runs drop the bits past 64 instead of shifting them in.
  const uint8_t longer[] = {0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF, 0x00};
  // The eleventh byte, 0xFF, would land at bit 6 + 9 * 7 = 69 and is dropped. The length still
  // counts all 12 bytes, so the reader stays in step with the data that follows.
  EXPECT_EQ(vli_decode(longer, sizeof longer, &value), sizeof longer);
  EXPECT_EQ(value, 1);
}

TEST_F(ReloadTest, NameTableStopsAtSixteenBitIndices) {
  char name[16];
  // Index 0 is taken by the empty name, so the loop fills 1 to 32767, the largest index a signed
  // 16-bit field can hold.
  for (int i = 1; i < 32768; ++i) {
    std::snprintf(name, sizeof name, "n%d", i);
    ASSERT_EQ(ADDSTRINGTOTABLE(name, doc), i);
  }
  EXPECT_EQ(doc->nameCount, 32768);
  EXPECT_EQ(ADDSTRINGTOTABLE("one too many", doc), -1);
  EXPECT_NE(debug_log().find("Error resizing string table"), std::string::npos);
  // A full table still finds names it already has; only new ones are refused.
  EXPECT_EQ(ADDSTRINGTOTABLE("n32767", doc), 32767);

  // Creating a node does not fail when its name cannot be stored. The node gets index -1 and reads
  // back as an empty name.
  Node* node = CREATENODE(doc, "another");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->nameIndex, -1);
  EXPECT_EQ(NODENAME(node), "");
  // A nameless node matches no name, not even the empty one.
  Node* parent = CREATENODE(doc, "");
  ADDCHILD(parent, node);
  EXPECT_EQ(GETCHILDBYNAME(parent, ""), nullptr);
  EXPECT_EQ(GETCHILDBYNAME(parent, "another"), nullptr);
}

// ---------------------------------------------------------------------------
// Linking

TEST_F(ReloadTest, AddChildMovesNodesBetweenParents) {
  Node* root = root_named("root");
  Node* p1 = APPENDCHILDNODE(root, "p1");
  Node* p2 = APPENDCHILDNODE(root, "p2");
  Node* a = APPENDCHILDNODE(p1, "a");
  APPENDCHILDNODE(p1, "b");
  // Adding a node that already has a parent moves it: it is unlinked from the old list first, so
  // it never appears under both parents. The next case does the same with a node that was only
  // just appended elsewhere.
  ADDCHILD(p2, a);
  EXPECT_EQ(children_of(p1), (Names{"b"}));
  EXPECT_EQ(children_of(p2), (Names{"a"}));
  ADDCHILD(p2, APPENDCHILDNODE(p1, "c"));
  EXPECT_EQ(children_of(p1), (Names{"b"}));
  EXPECT_EQ(children_of(p2), (Names{"a", "c"}));
  REMOVEPARENT(a);
  EXPECT_EQ(children_of(p2), (Names{"c"}));
  EXPECT_EQ(NODEPARENT(a), nullptr);
  REMOVEPARENT(a);  // already detached
  EXPECT_EQ(children_of(p2), (Names{"c"}));
}

TEST_F(ReloadTest, LinkingRefusesLoopsAndTheRoot) {
  Node* root = root_named("root");
  Node* parent = APPENDCHILDNODE(root, "parent");
  Node* child = APPENDCHILDNODE(parent, "child");
  Node* loose = CREATENODE(doc, "loose");
  struct Case {
    void (*op)(Node*, Node*);
    Node* first;
    Node* second;
    const char* message;
  };
  // The arguments are the parent or sibling first and the node to be linked second. The loop check
  // comes before the root check: moving the root beside "child" is reported as a loop because the
  // root is an ancestor of "child". For ADDCHILD the root message needs a parent outside the tree,
  // which is why "loose" is used.
  const Case cases[] = {
      {ADDCHILD, nullptr, child, "RELOAD.ADDCHILD: null parent"},
      {ADDCHILD, parent, nullptr, "RELOAD.ADDCHILD: null node"},
      {ADDCHILD, parent, parent, "RELOAD.ADDCHILD: creating a loop!"},
      {ADDCHILD, child, parent, "RELOAD.ADDCHILD: creating a loop!"},
      {ADDCHILD, loose, root, "RELOAD.ADDCHILD: can't reparent the root"},
      {ADDSIBLINGAFTER, nullptr, loose, "RELOAD.ADDSIBLINGAFTER: null sib"},
      {ADDSIBLINGAFTER, child, nullptr, "RELOAD.ADDSIBLINGAFTER: null node"},
      {ADDSIBLINGAFTER, child, parent, "RELOAD.ADDSIBLINGAFTER: creating a loop!"},
      {ADDSIBLINGAFTER, child, child, "RELOAD.ADDSIBLINGAFTER: creating a loop!"},
      {ADDSIBLINGAFTER, child, root, "RELOAD.ADDSIBLINGAFTER: creating a loop!"},
      {ADDSIBLINGAFTER, loose, child, "RELOAD.ADDSIBLINGAFTER: sib has no parent"},
      {ADDSIBLINGBEFORE, nullptr, loose, "RELOAD.ADDSIBLINGBEFORE: null sib"},
      {ADDSIBLINGBEFORE, child, nullptr, "RELOAD.ADDSIBLINGBEFORE: null node"},
      {ADDSIBLINGBEFORE, child, parent, "RELOAD.ADDSIBLINGBEFORE: creating a loop!"},
      {ADDSIBLINGBEFORE, loose, child, "RELOAD.ADDSIBLINGBEFORE: sib has no parent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ReportCapture capture;
    c.op(c.first, c.second);
    // Fatal, because the lines below index the first report and would read past the end if there
    // were none.
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_EQ(capture.reports()[0].level, errShowBug);
    EXPECT_EQ(capture.reports()[0].message, c.message);
  }
  // Each refused call must have returned before unlinking anything, so the tree still looks as it
  // was built.
  EXPECT_EQ(children_of(root), (Names{"parent"}));
  EXPECT_EQ(children_of(parent), (Names{"child"}));
  EXPECT_EQ(children_of(child), Names{});

  // The root check, reached with a sibling that is not an ancestor of the root.
  Node* outsider = CREATENODE(doc, "outsider");
  Node* holder = CREATENODE(doc, "holder");
  ADDCHILD(holder, outsider);
  ReportCapture capture;
  ADDSIBLINGAFTER(outsider, root);
  EXPECT_EQ(capture.only(), "RELOAD.ADDSIBLINGAFTER: can't reparent the root");
  capture.clear();
  ADDSIBLINGBEFORE(outsider, root);
  EXPECT_EQ(capture.only(), "RELOAD.ADDSIBLINGBEFORE: can't reparent the root");
}

TEST_F(ReloadTest, SiblingInsertionsPlaceNodesBesideTheSibling) {
  Node* root = root_named("root");
  Node* b = APPENDCHILDNODE(root, "b");
  ADDSIBLINGBEFORE(b, CREATENODE(doc, "a"));
  // The node goes directly after the sibling, not at the end of the list. "d" lands after "b",
  // then "c" is put between them, which gives a, b, c, d.
  ADDSIBLINGAFTER(b, CREATENODE(doc, "d"));
  ADDSIBLINGAFTER(b, CREATENODE(doc, "c"));
  EXPECT_EQ(children_of(root), (Names{"a", "b", "c", "d"}));
  // Moving an existing sibling: detached first, counted once.
  ADDSIBLINGBEFORE(FIRSTCHILD(root, "a"), FIRSTCHILD(root, "d"));
  EXPECT_EQ(children_of(root), (Names{"d", "a", "b", "c"}));
  // Here the moved node is the first child, so the parent's first-child link has to move on to "a"
  // as well.
  ADDSIBLINGAFTER(FIRSTCHILD(root, "c"), FIRSTCHILD(root, "d"));
  EXPECT_EQ(children_of(root), (Names{"a", "b", "c", "d"}));
}

TEST_F(ReloadTest, SwapSiblingsRelinksTheWholeList) {
  Node* root = root_named("root");
  Node* a = APPENDCHILDNODE(root, "a");
  Node* b = APPENDCHILDNODE(root, "b");
  Node* c = APPENDCHILDNODE(root, "c");
  // Swaps the two ends with a node between them, so the parent's first and last links change along
  // with the links of "b". The next two calls swap direct neighbours, where each node's link
  // points at the other and a plain exchange of links would make a node point to itself.
  SWAPSIBLINGNODES(a, c);
  EXPECT_EQ(children_of(root), (Names{"c", "b", "a"}));
  SWAPSIBLINGNODES(b, a);
  EXPECT_EQ(children_of(root), (Names{"c", "a", "b"}));
  SWAPSIBLINGNODES(a, b);
  EXPECT_EQ(children_of(root), (Names{"c", "b", "a"}));
  SWAPNODENEXT(c);
  EXPECT_EQ(children_of(root), (Names{"b", "c", "a"}));
  SWAPNODEPREV(a);
  EXPECT_EQ(children_of(root), (Names{"b", "a", "c"}));
  // At this point "c" is last and "b" is first, so neither has a neighbour on the side asked for.
  SWAPNODENEXT(c);  // no next sibling: nothing
  SWAPNODEPREV(b);
  SWAPNODENEXT(nullptr);
  EXPECT_EQ(children_of(root), (Names{"b", "a", "c"}));

  Node* elsewhere = APPENDCHILDNODE(a, "x");
  Node* loose1 = CREATENODE(doc, "l1");
  Node* loose2 = CREATENODE(doc, "l2");
  ReportCapture capture;
  SWAPSIBLINGNODES(nullptr, a);
  SWAPSIBLINGNODES(a, a);
  SWAPSIBLINGNODES(a, elsewhere);
  SWAPSIBLINGNODES(loose1, loose2);
  std::vector<std::string> messages;
  for (const auto& r : capture.reports()) messages.push_back(r.message);
  EXPECT_EQ(messages, (Names{"RELOAD.SWAPSIBLINGNODES: null node", "RELOAD.SWAPSIBLINGNODES: don't swap with self",
                             "RELOAD.SWAPSIBLINGNODES: can't swap non-siblings",
                             "RELOAD.SWAPSIBLINGNODES: null parent"}));
  // The four refused swaps must leave the order untouched.
  EXPECT_EQ(children_of(root), (Names{"b", "a", "c"}));
}

TEST_F(ReloadTest, SetRootNodeChecksAndReplaces) {
  Doc* other = CREATEDOCUMENT();
  Node* foreign = CREATENODE(other, "foreign");
  Node* first = root_named("first");
  APPENDCHILDNODE(first, "child");
  Node* child = FIRSTCHILD(first);
  {
    ReportCapture capture;
    SETROOTNODE(nullptr, first);
    SETROOTNODE(doc, nullptr);
    // A root cannot have a parent, so a node still linked into a tree is refused rather than
    // detached.
    SETROOTNODE(doc, child);
    SETROOTNODE(doc, foreign);
    SETROOTNODE(doc, first);  // the current root again: nothing
    std::vector<std::string> messages;
    for (const auto& r : capture.reports()) messages.push_back(r.message);
    EXPECT_EQ(messages, (Names{"RELOAD.SETROOTNODE: null doc", "RELOAD.SETROOTNODE: null node",
                               "RELOAD.SETROOTNODE: has parent",
                               "RELOAD.SETROOTNODE: node was created in the context of another RELOAD doc"}));
  }
  EXPECT_EQ(DOCUMENTROOT(doc), first);
  // Measured while the old root and its child are still allocated. The new root is added before
  // the next reading, so the drop shows that more was freed than was added.
  int64_t with_first = DOCUMENTMEMORYUSAGE(doc);
  Node* second = CREATENODE(doc, "second");
  SETROOTNODE(doc, second);
  EXPECT_EQ(DOCUMENTROOT(doc), second);
  EXPECT_LT(DOCUMENTMEMORYUSAGE(doc), with_first);  // the old root went with its child
  // Freeing the root also clears the document's pointer to it; otherwise teardown would walk freed
  // memory.
  FREENODE(second);
  EXPECT_EQ(DOCUMENTROOT(doc), nullptr);
  FREEDOCUMENT(other);
}

// ---------------------------------------------------------------------------
// Children by name, index and content

// 9 children search by string, 10 and more by name index; the answers must agree.
TEST_F(ReloadTest, GetChildByNameFindsTheFirstOfThatName) {
  Node* root = root_named("root");
  ADDSTRINGTOTABLE("unused", doc);
  // Both "dup" and the empty name occur twice, so a search that returned a later match would be
  // noticed. "v" at index 8 is the very last child in the run with 9 children.
  const char* names[] = {"x", "", "dup", "y", "dup", "z", "", "w", "v", "u", "t"};
  for (int count : {9, 10, 11}) {
    SCOPED_TRACE(std::to_string(count) + " children");
    Node* parent = APPENDCHILDNODE(root, "parent");
    std::vector<Node*> kids;
    for (int i = 0; i < count; ++i) kids.push_back(APPENDCHILDNODE(parent, names[i]));
    EXPECT_EQ(GETCHILDBYNAME(parent, "x"), kids[0]);
    EXPECT_EQ(GETCHILDBYNAME(parent, "dup"), kids[2]);
    EXPECT_EQ(GETCHILDBYNAME(parent, ""), kids[1]);
    EXPECT_EQ(GETCHILDBYNAME(parent, "v"), kids[8]);
    EXPECT_EQ(GETCHILDBYNAME(parent, "parent"), nullptr);  // a name only the parent has
    EXPECT_EQ(GETCHILDBYNAME(parent, "unused"), nullptr);  // in the table, on no node
    EXPECT_EQ(GETCHILDBYNAME(parent, "nowhere"), nullptr);
    EXPECT_EQ(GETCHILDBYNAME(parent, "DUP"), nullptr);     // case matters
    EXPECT_EQ(COUNTCHILDREN(parent, "dup"), 2);
    // The index starts at 0 and counts only children with the given name, so 1 is the second
    // "dup", child 4. Without a name it counts all children.
    EXPECT_EQ(CHILDBYINDEX(parent, 1, "dup"), kids[4]);
    EXPECT_EQ(CHILDBYINDEX(parent, 2, "dup"), nullptr);
    EXPECT_EQ(CHILDBYINDEX(parent, 3), kids[3]);
  }
}

TEST_F(ReloadTest, SiblingAndContentSearches) {
  Node* root = root_named("root");
  Node* a1 = APPENDCHILDNODE(root, "a", 5);
  Node* b1 = APPENDCHILDNODE(root, "b", 5);
  Node* a2 = APPENDCHILDNODE(root, "a", std::string("5"));
  Node* a3 = APPENDCHILDNODE(root, "a", 7);
  EXPECT_EQ(NEXTSIBLING(a1, "a"), a2);
  EXPECT_EQ(NEXTSIBLING(a1), b1);
  EXPECT_EQ(PREVSIBLING(a3, "b"), b1);
  EXPECT_EQ(PREVSIBLING(a1), nullptr);
  // Two children hold the integer 5. The default search returns the earlier one, and passing true
  // as the last argument returns the later one.
  EXPECT_EQ(GETCHILDBYCONTENT(root, 5), a1);
  EXPECT_EQ(GETCHILDBYCONTENT(root, 5, nullptr, true), b1);  // the string "5" is not an integer
  EXPECT_EQ(GETCHILDBYCONTENT(root, 5, "b"), b1);
  EXPECT_EQ(GETCHILDBYCONTENT(root, 7, "b"), nullptr);
  EXPECT_EQ(FIRSTCHILD(root, "b"), b1);
  EXPECT_EQ(NUMCHILDREN(root), 4);
}

TEST_F(ReloadTest, FindDescendentSearchesDepthFirstPreOrder) {
  Node* root = root_named("t");
  Node* a = APPENDCHILDNODE(root, "a");
  Node* deep = APPENDCHILDNODE(APPENDCHILDNODE(a, "b"), "t");
  APPENDCHILDNODE(root, "t");
  // The starting node is tested too, so searching for "t" from a root named "t" gives the root
  // itself and not a child.
  EXPECT_EQ(FINDDESCENDENTBYNAME(root, "t"), root);
  EXPECT_EQ(FINDDESCENDENTBYNAME(a, "t"), deep);
  // The parent of "deep" is the "b" node, which was created inline and has no variable of its own.
  EXPECT_EQ(FINDDESCENDENTBYNAME(root, "b"), deep->parent);
  EXPECT_EQ(FINDDESCENDENTBYNAME(root, "none"), nullptr);
  EXPECT_TRUE(NODEHASANCESTOR(deep, root));
  // A node counts as its own ancestor. The linking calls' loop cases include linking a node to
  // itself.
  EXPECT_TRUE(NODEHASANCESTOR(deep, deep));
  EXPECT_FALSE(NODEHASANCESTOR(root, deep));
  EXPECT_FALSE(NODEHASANCESTOR(deep, nullptr));
}

TEST_F(ReloadTest, SetChildNodeReusesAppendChildNodeAdds) {
  Node* root = root_named("root");
  Node* first = SETCHILDNODE(root, "v", 1);
  // The second call finds the child by name and replaces its content, so the pointer stays the
  // same even though the type changes from integer to string.
  EXPECT_EQ(SETCHILDNODE(root, "v", std::string("two")), first);
  EXPECT_EQ(children_of(root), (Names{"v"}));
  EXPECT_EQ(GETSTRING(first), "two");
  // Without a value, the existing child is reset to a null node instead of being left as it was.
  SETCHILDNODE(root, "v");
  EXPECT_EQ(NODETYPE(first), ntNull);
  APPENDCHILDNODE(root, "w", 2.5);
  APPENDCHILDNODE(root, "w", 3.5);
  EXPECT_EQ(children_of(root), (Names{"v", "w", "w"}));
  EXPECT_EQ(GETORCREATECHILD(root, "w"), FIRSTCHILD(root, "w"));
  EXPECT_EQ(GETCHILDNODEFLOAT(root, "w"), 2.5);
  Node* made = GETORCREATECHILD(root, "z");
  EXPECT_EQ(NODETYPE(made), ntNull);
  // Removes only the first child of that name, so the later "w" with 3.5 becomes the one that
  // lookups find.
  FREECHILDNODE(root, "w");
  EXPECT_EQ(children_of(root), (Names{"v", "w", "z"}));
  EXPECT_EQ(GETCHILDNODEFLOAT(root, "w"), 3.5);
  EXPECT_EQ(APPENDCHILDNODE(nullptr, "x"), nullptr);
  EXPECT_EQ(SETCHILDNODE(nullptr, "x", 1), nullptr);
}

TEST_F(ReloadTest, ChildValueGettersFallBackToDefaults) {
  Node* root = root_named("root");
  SETCHILDNODE(root, "i", int64_t{-7});
  SETCHILDNODE(root, "s", std::string("text"));
  SETCHILDNODE(root, "zero", 0);
  EXPECT_EQ(GETCHILDNODEINT(root, "i", 3), -7);
  EXPECT_EQ(GETCHILDNODEINT(root, "missing", 3), 3);
  EXPECT_EQ(GETCHILDNODESTR(root, "s", "d"), "text");
  EXPECT_EQ(GETCHILDNODESTR(root, "missing", "d"), "d");
  EXPECT_EQ(GETCHILDNODEFLOAT(root, "missing", 1.5), 1.5);
  EXPECT_TRUE(GETCHILDNODEBOOL(root, "i"));
  // The default applies only when the child is missing. A child that exists and holds 0 is false
  // even though the default is true.
  EXPECT_FALSE(GETCHILDNODEBOOL(root, "zero", true));
  EXPECT_TRUE(GETCHILDNODEBOOL(root, "missing", true));
  EXPECT_TRUE(GETCHILDNODEEXISTS(root, "zero"));
  EXPECT_FALSE(GETCHILDNODEEXISTS(root, "missing"));
  EXPECT_EQ(GETCHILDNODEINT(nullptr, "i", 9), 9);
}

TEST_F(ReloadTest, NullNodesGiveDefaults) {
  EXPECT_EQ(GETINTEGER(nullptr), 0);
  EXPECT_EQ(GETFLOAT(nullptr), 0.0);
  EXPECT_EQ(GETSTRING(nullptr), "");
  EXPECT_EQ(GETZSTRING(nullptr), nullptr);
  EXPECT_EQ(GETZSTRINGSIZE(nullptr), 0);
  EXPECT_EQ(NODENAME(nullptr), "");
  EXPECT_EQ(NODETYPE(nullptr), ntNull);
  EXPECT_EQ(NUMCHILDREN(nullptr), 0);
  EXPECT_EQ(COUNTCHILDREN(nullptr, "a"), 0);
  EXPECT_EQ(GETDOCUMENT(nullptr), nullptr);
  EXPECT_EQ(NODEPARENT(nullptr), nullptr);
  EXPECT_EQ(FIRSTCHILD(nullptr), nullptr);
  EXPECT_EQ(DOCUMENTROOT(nullptr), nullptr);
  EXPECT_FALSE(NODECOMPRESSIBLE(nullptr));
  SETCONTENT(nullptr, 5);
  TOGGLECHILDNODE(nullptr, "a");
  FREEDOCUMENT(nullptr);

  // The calls from here on return or do nothing on null but also report it, and the messages are
  // compared in call order.
  ReportCapture capture;
  FREENODE(nullptr);
  FREECHILDREN(nullptr);
  MARKPROVISIONAL(nullptr);
  EXPECT_EQ(CLONENODETREE(nullptr), nullptr);
  EXPECT_EQ(CREATENODE(static_cast<Doc*>(nullptr), "a"), nullptr);
  std::vector<std::string> messages;
  for (const auto& r : capture.reports()) messages.push_back(r.message);
  EXPECT_EQ(messages, (Names{"RELOAD.FREENODE: ptr already null", "RELOAD.FREECHILDREN: ptr already null",
                             "RELOAD.MARKPROVISIONAL: null node ptr", "RELOAD.CLONENODETREE: null node ptr",
                             "RELOAD.CREATENODE: no doc"}));
}

// ---------------------------------------------------------------------------
// Content

TEST_F(ReloadTest, StringsReadAsIntegers) {
  struct Case {
    const char* text;
    int64_t value;
  };
  // Leading blanks and one sign are accepted, then digits up to the first character that does not
  // fit. A blank after the sign ends the number, so "- 5" is 0. Decimals wrap at 32 bits and are
  // then sign-extended: 4294967297 is 2^32 + 1 and gives 1, and -2147483649 wraps round to
  // 2147483647. A base prefix must come before any sign, so "-&H10" reads as 0.
  const Case cases[] = {
      {"", 0},
      {"42", 42},
      {"  -12abc", -12},
      {"+7", 7},
      {"\t\n 9", 9},
      {"abc", 0},
      {"-", 0},
      {"- 5", 0},
      {"12.9", 12},
      {"1e3", 1},
      {"&H1F", 31},
      {"&hff", 255},
      {"&HFFFFFFFF", -1},      // 32 bits, sign-extended
      {"&H100000001", 1},      // wraps in 32 bits
      {"&O17", 15},
      {"&o8", 0},
      {"&B101", 5},
      {"&b2", 0},
      {"&17", 15},             // ampersand and digits: octal
      {"&", 0},
      {" &H10", 16},
      {"-&H10", 0},
      {"2147483647", 2147483647},
      {"2147483648", -2147483648LL},  // wraps in 32 bits
      {"4294967297", 1},
      {"-2147483649", 2147483647},
      {"0x1F", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(GETINTEGER(string_node(doc, c.text)), c.value);
  }
  // Reading stops at an embedded 0 byte.
  EXPECT_EQ(GETINTEGER(string_node(doc, std::string("12\0" "3", 4))), 12);
}

TEST_F(ReloadTest, StringsReadAsFloats) {
  struct Case {
    const char* text;
    double value;
  };
  // An exponent without digits is ignored, so "2e+" is 2. Forms that the C library's strtod would
  // accept, such as "0x1F", "inf" and "nan", give 0 here, while the ampersand prefixes still work.
  // Overflow gives a signed infinity and underflow gives 0. Long decimals do not wrap as they do
  // when read as integers.
  const Case cases[] = {
      {"", 0.0},
      {"1.5", 1.5},
      {"  -2.25xyz", -2.25},
      {"+.5", 0.5},
      {"3.", 3.0},
      {"1e3", 1000.0},
      {"1.5E-2", 0.015},
      {"2e", 2.0},
      {"2e+", 2.0},
      {".", 0.0},
      {"-", 0.0},
      {"abc", 0.0},
      {"0x1F", 0.0},
      {"inf", 0.0},
      {"nan", 0.0},
      {"&H1F", 31.0},
      {"&B11", 3.0},
      {"12345678901234567890", 12345678901234567890.0},
      {"1e999", HUGE_VAL},
      {"-1e999", -HUGE_VAL},
      {"1e-999", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    // Exact equality is intended: the parsed value must be the same double the compiler makes from
    // the literal, for instance for 0.015.
    EXPECT_EQ(GETFLOAT(string_node(doc, c.text)), c.value);
  }
}

TEST_F(ReloadTest, NumbersConvertBetweenTypes) {
  Node* n = CREATENODE(doc, "n");
  struct Round {
    double value;
    int64_t rounded;
  };
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Values outside
  // the 64-bit range and NaN all give INT64_MIN.
  for (Round r : {Round{2.5, 2}, Round{3.5, 4}, Round{-2.5, -2}, Round{-3.7, -4}, Round{1e18, 1000000000000000000},
                  Round{1e300, INT64_MIN}, Round{std::nan(""), INT64_MIN}}) {
    SCOPED_TRACE(r.value);
    SETCONTENT(n, r.value);
    EXPECT_EQ(GETINTEGER(n), r.rounded);
  }
  struct Text {
    double value;
    const char* text;
  };
  // Doubles are written with just enough digits to read back as the same value, so 0.1 does not
  // grow a tail of digits and a whole number has no decimal point.
  for (Text t : {Text{2.0, "2"}, Text{0.1, "0.1"}, Text{-1.5, "-1.5"}, Text{1e16, "1e+16"},
                 Text{1.0 / 3.0, "0.3333333333333333"}, Text{123456789.125, "123456789.125"}}) {
    SCOPED_TRACE(t.text);
    SETCONTENT(n, t.value);
    EXPECT_EQ(GETSTRING(n), t.text);
  }
  SETCONTENT(n, int64_t{-5});
  EXPECT_EQ(GETSTRING(n), "-5");
  EXPECT_EQ(GETFLOAT(n), -5.0);
  SETCONTENT(n, INT64_MIN);
  EXPECT_EQ(GETSTRING(n), "-9223372036854775808");
  // Setting no content makes the node null again: it reads as an empty string or 0, and has no
  // string buffer at all.
  SETCONTENT(n);
  EXPECT_EQ(GETSTRING(n), "");
  EXPECT_EQ(GETINTEGER(n), 0);
  EXPECT_EQ(GETZSTRING(n), nullptr);
}

TEST_F(ReloadTest, StringValuesKeepEveryByte) {
  // The length is given because building from the literal alone would stop at the first zero byte.
  const std::string bytes("a\0b\0\0c", 6);
  Node* root = root_named("root");
  Node* s = APPENDCHILDNODE(root, "s", bytes);
  EXPECT_EQ(GETZSTRINGSIZE(s), 6);
  EXPECT_EQ(GETSTRING(s), bytes);
  // One terminator is kept past the counted size, so the buffer also works as a C string without
  // the size including it.
  EXPECT_EQ(GETZSTRING(s)[6], '\0');
  Doc* other = CREATEDOCUMENT();
  Node* copy = CLONENODETREE(root, other);
  EXPECT_EQ(GETSTRING(FIRSTCHILD(copy, "s")), bytes);
  FREEDOCUMENT(other);

  // The buffer form: zeros to fill in place, or a copy (also of the node's own bytes).
  SETCONTENT(s, nullptr, 4);
  EXPECT_EQ(GETSTRING(s), std::string(4, '\0'));
  std::memcpy(GETZSTRING(s), "wxyz", 4);
  SETCONTENT(s, GETZSTRING(s) + 1, 2);
  EXPECT_EQ(GETSTRING(s), "xy");
  // Size 0 ignores the pointer's bytes and leaves an empty string, which is still a string node
  // and not a null one.
  SETCONTENT(s, "ignored", 0);
  EXPECT_EQ(NODETYPE(s), ntString);
  EXPECT_EQ(GETSTRING(s), "");
}

TEST_F(ReloadTest, ResizeZStringZeroFillsAndTerminates) {
  Node* s = string_node(doc, "abc");
  char* bytes = RESIZEZSTRING(s, 6);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(GETSTRING(s), std::string("abc\0\0\0", 6));
  EXPECT_EQ(bytes[6], '\0');
  // Fills all six bytes so that the shrink to 2 and the later growth to 5 would show "cde" if the
  // cut bytes were not cleared.
  std::memcpy(bytes, "abcdef", 6);
  bytes = RESIZEZSTRING(s, 2);
  EXPECT_EQ(GETSTRING(s), "ab");
  EXPECT_EQ(bytes[2], '\0');
  bytes = RESIZEZSTRING(s, 5);  // the bytes a shrink cut off come back as zeros
  EXPECT_EQ(GETSTRING(s), std::string("ab\0\0\0", 5));
  bytes = RESIZEZSTRING(s, 3000);  // to a large block and back
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes, 3), std::string("ab\0", 3));
  EXPECT_EQ(bytes[2999], '\0');
  // Only string nodes can be resized. This one never got any content, and a negative size is
  // refused even on a string.
  EXPECT_EQ(RESIZEZSTRING(CREATENODE(doc, "int"), 4), nullptr);
  EXPECT_EQ(RESIZEZSTRING(s, -1), nullptr);
}

TEST_F(ReloadTest, NodeCompressibleWhenTextReadsBackAsNumber) {
  struct Case {
    const char* text;
    bool compressible;
  };
  // Text that would lose something as a number is refused: "00" would come back as "0", and "12 "
  // would lose its blank although it reads as 12. The match is not purely on spelling, since "1e5"
  // is accepted.
  const Case cases[] = {
      {"12", true},   {"0", true},     {"00", false},  {"abc", false}, {"1.5", true}, {"-5", true},
      {"12abc", false}, {"", false},   {"12 ", false}, {"1e5", true},  {"0.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(NODECOMPRESSIBLE(string_node(doc, c.text)), c.compressible);
  }
  Node* n = CREATENODE(doc, "n");
  SETCONTENT(n, 7);
  EXPECT_TRUE(NODECOMPRESSIBLE(n));
}

TEST_F(ReloadTest, ToggleChildNodeRemovesDuplicatesWithBugLines) {
  Node* root = root_named("root");
  Node* flags = APPENDCHILDNODE(root, "flags");
  for (int i = 0; i < 3; ++i) APPENDCHILDNODE(flags, "f", i);
  APPENDCHILDNODE(flags, "other");
  {
    ReportCapture capture;
    TOGGLECHILDNODE(flags, "f");
    // Three nodes share the name, and only the two beyond the first are reported. All three are
    // removed, and "other" stays.
    ASSERT_EQ(capture.reports().size(), 2u);
    for (const auto& r : capture.reports()) {
      EXPECT_EQ(r.level, errBug);
      EXPECT_EQ(r.message, "ToggleChildNode: unexpected duplicate node: /root/flags/f");
    }
  }
  EXPECT_EQ(children_of(flags), (Names{"other"}));
  // Nothing of that name is left, so this toggle adds a null child at the end of the list.
  TOGGLECHILDNODE(flags, "f");
  EXPECT_EQ(children_of(flags), (Names{"other", "f"}));
  EXPECT_EQ(NODETYPE(FIRSTCHILD(flags, "f")), ntNull);
  TOGGLECHILDNODE(flags, "f");
  EXPECT_EQ(children_of(flags), (Names{"other"}));
}

TEST_F(ReloadTest, ToggleBoolChildNodeCycles) {
  Node* root = root_named("root");
  TOGGLEBOOLCHILDNODE(root, "b");
  // A missing child counts as false, so the first toggle creates it as true, stored as -1. Later
  // toggles switch the same node between 0 and -1.
  EXPECT_EQ(GETCHILDNODEINT(root, "b"), -1);
  TOGGLEBOOLCHILDNODE(root, "b");
  EXPECT_EQ(GETCHILDNODEINT(root, "b"), 0);
  TOGGLEBOOLCHILDNODE(root, "b");
  EXPECT_EQ(GETCHILDNODEINT(root, "b"), -1);
  EXPECT_EQ(COUNTCHILDREN(root, "b"), 1);
}

TEST_F(ReloadTest, RemoveProvisionalNodes) {
  Node* root = root_named("root");
  Node* leaf = APPENDCHILDNODE(root, "leaf");
  Node* holder = APPENDCHILDNODE(root, "holder");
  Node* inner = APPENDCHILDNODE(holder, "inner");
  Node* emptied = APPENDCHILDNODE(root, "emptied");
  Node* emptied_leaf = APPENDCHILDNODE(emptied, "gone");
  APPENDCHILDNODE(root, "plain");
  // Marks are set while "inner" is still childless. What decides is whether a node has children
  // when the removal reaches it, not when it was marked.
  for (Node* n : {leaf, holder, inner, emptied, emptied_leaf}) MARKPROVISIONAL(n);
  APPENDCHILDNODE(inner, "keep");  // inner has a child now
  // A marked node with children loses its mark and stays, and a marked one without children is
  // freed. "leaf" goes, "holder" stays because of "inner", and "inner" stays because of "keep". A
  // node is tested before its children are visited, which is why "emptied" survives the loss of
  // "gone".
  REMOVEPROVISIONALNODES(root);
  EXPECT_EQ(children_of(root), (Names{"holder", "emptied", "plain"}));
  EXPECT_FALSE(holder->flags & nfProvisional);
  EXPECT_FALSE(inner->flags & nfProvisional);
  // Tested before its only child went: it stays, unmarked, and childless.
  EXPECT_FALSE(emptied->flags & nfProvisional);
  EXPECT_EQ(children_of(emptied), Names{});
  // With its children gone, the marked root is itself removed, and the document ends up with no
  // root.
  MARKPROVISIONAL(root);
  FREECHILDREN(root);
  REMOVEPROVISIONALNODES(root);
  EXPECT_EQ(DOCUMENTROOT(doc), nullptr);
}

TEST_F(ReloadTest, CloneIntoAnotherDocument) {
  Node* root = root_named("root");
  APPENDCHILDNODE(root, "i", 42);
  APPENDCHILDNODE(root, "f", 0.25);
  Node* sub = APPENDCHILDNODE(root, "sub");
  APPENDCHILDNODE(sub, "only_here", std::string("txt"));
  APPENDCHILDNODE(sub, "");
  MARKPROVISIONAL(sub);
  Doc* other = CREATEDOCUMENT();
  Node* copy = CLONENODETREE(root, other);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GETDOCUMENT(copy), other);
  EXPECT_EQ(NODEPARENT(copy), nullptr);
  // Node names are indices into their own document's table, so cloning has to add each name to the
  // target. A result of -1 would mean missing, and 0 is the empty name.
  EXPECT_GE(FINDSTRINGINTABLE("only_here", other), 1);
  EXPECT_TRUE(EXT::COMPARENODES(root, copy, true, false));
  Node* sub_copy = FIRSTCHILD(copy, "sub");
  // The provisional mark set on the source is not carried over, so a clone is not removed by a
  // later cleanup.
  EXPECT_EQ(sub_copy->flags, 0);
  EXPECT_EQ(GETDOCUMENT(FIRSTCHILD(sub_copy)), other);
  EXPECT_EQ(NODETYPE(FIRSTCHILD(copy, "f")), ntFloat);
  FREEDOCUMENT(other);

  // Without a target the clone is made in the node's own document. It is not attached anywhere, so
  // the children of the root stay as they were.
  Node* same = CLONENODETREE(sub);  // into its own document, detached
  EXPECT_EQ(GETDOCUMENT(same), doc);
  EXPECT_EQ(children_of(same), (Names{"only_here", ""}));
  EXPECT_EQ(children_of(root), (Names{"i", "f", "sub"}));
}

TEST_F(ReloadTest, RenameNodeSharesTheTableString) {
  Node* a = CREATENODE(doc, "a");
  Node* b = CREATENODE(doc, "b");
  RENAMENODE(b, "a");
  EXPECT_EQ(b->nameIndex, a->nameIndex);
  EXPECT_EQ(node_name(b), node_name(a));
  RENAMENODE(a, "new");
  EXPECT_EQ(NODENAME(a), "new");
  // "b" keeps index 2 although no node uses it any more. Indices must stay fixed because nodes
  // store the index and not the text.
  EXPECT_EQ(FINDSTRINGINTABLE("b", doc), 2);  // the table only grows
  RENAMENODE(nullptr, "x");
}

// A node whose children are still in the file only forgets them.
TEST_F(ReloadTest, FreeChildrenOfNotLoadedNodeReadsNothing) {
  write_file_bytes("lazy.bin", std::string(64, '\x07'));
  doc->lazy = true;
  doc->lazyFile = std::fopen("lazy.bin", "rb");
  ASSERT_NE(doc->lazyFile, nullptr);
  Node* root = root_named("root");
  // Sets by hand the state of a node whose children were not read yet: a count and a file position
  // but no child nodes.
  root->flags |= nfNotLoaded;
  root->childCount = 5;
  root->filePosition = 13;
  EXPECT_EQ(NUMCHILDREN(root), 5);
  FREECHILDREN(root);
  EXPECT_EQ(NUMCHILDREN(root), 0);
  EXPECT_FALSE(root->flags & nfNotLoaded);
  // The file position is still at the start and not at 13 or beyond, so the children were not read
  // in just to be freed. The flag must be cleared as well, or the lookup below would try to load
  // them.
  EXPECT_EQ(std::ftell(doc->lazyFile), 0);
  EXPECT_EQ(FIRSTCHILD(root), nullptr);
}

// ---------------------------------------------------------------------------
// Memory

TEST_F(ReloadTest, HeapBlocksAreZeroedAndCounted) {
  EXPECT_GT(DOCUMENTMEMORYUSAGE(doc), 0);
  int64_t base = DOCUMENTMEMORYUSAGE(doc);
  auto* small = static_cast<unsigned char*>(RCALLOCATE(24, doc));
  auto* large = static_cast<unsigned char*>(RCALLOCATE(5000, doc));
  ASSERT_TRUE(small && large);
  // Usage counts the bytes asked for, with no rounding or block overhead, so the sum is exact for
  // both a small and a large block.
  EXPECT_EQ(DOCUMENTMEMORYUSAGE(doc), base + 24 + 5000);
  // Dirties the block before freeing it, so the zero check after reuse can catch stale bytes.
  std::memset(small, 0xAB, 24);
  RDEALLOCATE(small, doc);
  auto* again = static_cast<unsigned char*>(RCALLOCATE(20, doc));  // reuses the freed block
  for (int i = 0; i < 20; ++i) ASSERT_EQ(again[i], 0) << i;
  std::memset(again, 0xCD, 20);
  // Growing keeps the old 20 bytes and clears the rest. The result replaces the old pointer, which
  // must not be used afterwards. The larger block goes through the same check from 5000 to 9000
  // bytes.
  again = static_cast<unsigned char*>(RREALLOCATE(again, doc, 400));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again[19], 0xCD);
  for (int i = 20; i < 400; ++i) ASSERT_EQ(again[i], 0) << i;
  std::memset(large, 0xEE, 5000);
  large = static_cast<unsigned char*>(RREALLOCATE(large, doc, 9000));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large[4999], 0xEE);
  EXPECT_EQ(large[5000], 0);
  EXPECT_EQ(large[8999], 0);
  RDEALLOCATE(large, doc);
  RDEALLOCATE(again, doc);
  RDEALLOCATE(nullptr, doc);
  // The reallocated sizes must have been charged and refunded in full, or the total would not
  // return exactly to where it started.
  EXPECT_EQ(DOCUMENTMEMORYUSAGE(doc), base);
  EXPECT_EQ(RCALLOCATE(8, nullptr), nullptr);
}

TEST_F(ReloadTest, FreeingNodesReturnsTheirMemory) {
  Node* root = root_named("root");
  int64_t base = DOCUMENTMEMORYUSAGE(doc);
  Node* sub = APPENDCHILDNODE(root, "sub");
  for (int i = 0; i < 100; ++i) APPENDCHILDNODE(sub, "k", std::string(100, 'x'));
  EXPECT_GT(DOCUMENTMEMORYUSAGE(doc), base + 100 * 100);
  FREENODE(sub);
  // Only the names "sub" and "k" remain (names stay in the table).
  EXPECT_LT(DOCUMENTMEMORYUSAGE(doc), base + 200);
  EXPECT_EQ(children_of(root), Names{});
}

TEST_F(ReloadTest, ManyNodesAreFreedWithTheDocument) {
  Doc* big = CREATEDOCUMENT();
  Node* root = CREATENODE(big, "root");
  SETROOTNODE(big, root);
  char name[16];
  for (int i = 0; i < 2000; ++i) {
    // Only 50 group names repeat over 2000 groups, so the name table stays tiny and the load falls
    // on the nodes and strings.
    std::snprintf(name, sizeof name, "g%d", i % 50);
    Node* group = APPENDCHILDNODE(root, name, i);
    for (int j = 0; j < 100; ++j) {
      if (j % 3 == 0) APPENDCHILDNODE(group, "s", std::string(static_cast<size_t>(j), 's'));
      else APPENDCHILDNODE(group, "v", j);
    }
  }
  EXPECT_EQ(NUMCHILDREN(root), 2000);
  // Child 98 is the last integer one: 98 % 3 is 2, so it holds its own index, while 99 is
  // divisible by 3 and holds a string.
  EXPECT_EQ(GETINTEGER(CHILDBYINDEX(CHILDBYINDEX(root, 1999), 98)), 98);
  // Counts only the 200,000 inner nodes, so the groups, strings and names on top make the usage
  // strictly larger.
  EXPECT_GT(DOCUMENTMEMORYUSAGE(big), int64_t{2000} * 100 * static_cast<int64_t>(sizeof(Node)));
  FREEDOCUMENT(big);  // one heap release; the sanitizer build checks nothing leaks
}

}  // namespace
