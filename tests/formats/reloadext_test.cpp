/*
 * Checks path lookup, tree comparison, bitset strings, key/value children and name-id tables
 * against small in-memory documents. The fixture gives each test a fresh document with a root
 * named "root"; the test hangs nodes below it, calls the functions and checks results, tree shape
 * and the text added to the debug log. Log checks depend on the order of calls, because text from
 * earlier steps stays in the watched log, so some tests take a line count first and compare
 * afterwards. The name-id tests likewise build on the table state left by their earlier builds.
 */
#include "formats/reloadext.h"

#include "support/reloadcheck.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace RELOAD;
using namespace RELOAD::EXT;

namespace {

class ReloadExtTest : public testing::Test {
 protected:
  Doc* doc = nullptr;
  Node* root = nullptr;
  // Replaced at the end of SetUp, so what is logged while the document is being made stays out of
  // a test's line counts.
  LogWatch log_;
  void SetUp() override {
    doc = CREATEDOCUMENT();
    ASSERT_NE(doc, nullptr);
    root = CREATENODE(doc, "root");
    SETROOTNODE(doc, root);
    log_ = LogWatch();
  }
  // Whatever a test did to the tree (paths create nodes), its links still agree.
  void TearDown() override {
    // Has to come before the free, as it walks the live tree. A failed EXPECT does not return, so
    // the document is still freed.
    EXPECT_TRUE(tree_links_agree(doc));
    FREEDOCUMENT(doc);
  }

  // What this test added to the debug log, and where a line is.
  std::string debug_log() const { return log_.text(); }
  // The "\r\n" pins the end of the line: a search for "malformed path index slot[3" is not
  // satisfied by the line about "slot[3]x".
  bool logged(const std::string& line) const { return debug_log().find("! " + line + "\r\n") != std::string::npos; }
  int log_lines() const {
    std::string log = debug_log();
    int n = 0;
    for (char c : log) n += c == '\n';
    return n;
  }
};

// Gives a std::string, so zero bytes inside a bitset count in comparisons instead of ending the
// text.
std::string bytes_of(Node* node) { return GETSTRING(node); }

// ---------------------------------------------------------------------------
// Paths

TEST_F(ReloadExtTest, NodeByPathFollowsNamesAndIndices) {
  Node* party = APPENDCHILDNODE(root, "party");
  // The slots hold 1, 3 and 3. A path index is matched against a child's integer value, not its
  // position.
  APPENDCHILDNODE(party, "slot", 1);
  Node* other3 = APPENDCHILDNODE(party, "other", 3);  // an index matches only its own name
  Node* slot3 = APPENDCHILDNODE(party, "slot", 3);
  Node* id = APPENDCHILDNODE(slot3, "id", 77);
  // A second slot 3, without an "id": the lookup has to settle on the earlier of the two.
  APPENDCHILDNODE(party, "slot", 3);
  EXPECT_EQ(NODEBYPATH(root, "/party/slot[3]/id"), id);
  EXPECT_EQ(NODEBYPATH(doc, "/party/slot[3]/id"), id);
  EXPECT_EQ(NODEBYPATH(root, "/party/slot[ 3]"), slot3);  // lenient integer
  EXPECT_EQ(NODEBYPATH(root, "/party/slot"), FIRSTCHILD(party));
  // Null although there are three slots, since none of them holds the value 2.
  EXPECT_EQ(NODEBYPATH(root, "/party/slot[2]"), nullptr);
  EXPECT_EQ(NODEBYPATH(root, "/party/other[3]"), other3);
  EXPECT_EQ(NODEBYPATH(root, "/party/unnamed[3]"), nullptr);  // a name the table lacks
  EXPECT_EQ(NODEBYPATH(root, "/party/missing/id"), nullptr);
  EXPECT_EQ(NODEBYPATH(root, "/party/slot[3]/id/deeper"), nullptr);
  EXPECT_EQ(NODEBYPATH(root, ""), nullptr);
  // The casts pick an overload; a bare nullptr would be ambiguous between Node* and Doc*.
  EXPECT_EQ(NODEBYPATH(static_cast<Node*>(nullptr), "/party"), nullptr);
  EXPECT_EQ(NODEBYPATH(static_cast<Doc*>(nullptr), "/party"), nullptr);
  EXPECT_EQ(log_lines(), 0);  // missing steps are not logged
}

TEST_F(ReloadExtTest, MalformedPathsAreLoggedAndCreateNothing) {
  struct Case {
    const char* path;
    const char* line;
  };
  const Case cases[] = {
      {"title_options", "malformed path segment title_options"},
      {"/slot[3", "malformed path index slot[3"},
      {"/slot[3]x", "malformed path index slot[3]x"},
      {"/slot[]", "malformed path index slot[]"},
      {"/slot[x]", "malformed path index slot[x]"},
      {"/slot[3[4]", "malformed path index slot[3[4]"},
      {"/a/b[-]", "malformed path index b[-]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Creation is switched on, so the child count of 0 after the loop means something: "/a/b[-]"
    // starts with a well-formed step, yet no "a" may be left behind.
    EXPECT_EQ(NODEBYPATH(root, c.path, true), nullptr);
    EXPECT_TRUE(logged(c.line));
  }
  EXPECT_EQ(NUMCHILDREN(root), 0);
  // A minus sign with digits is a valid index, and the created node takes it as its value; "[-]"
  // above has no digits and is refused.
  EXPECT_EQ(NODEBYPATH(root, "/slot[-2]", true)->ival, -2);
}

TEST_F(ReloadExtTest, NodeByPathCreatesMissingSteps) {
  Node* b = NODEBYPATH(root, "/a/b", true);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(NODENAME(b), "b");
  EXPECT_EQ(NODENAME(NODEPARENT(b)), "a");
  EXPECT_EQ(NODEPARENT(NODEPARENT(b)), root);
  // Asking again with creation on returns the existing node; the two counts below would show a
  // duplicate at either level.
  EXPECT_EQ(NODEBYPATH(root, "/a/b", true), b);
  EXPECT_EQ(NUMCHILDREN(root), 1);
  EXPECT_EQ(NUMCHILDREN(NODEPARENT(b)), 1);

  APPENDCHILDNODE(root, "slot", 1);
  APPENDCHILDNODE(root, "slot", 3);
  // The created step takes its value from the index, here 2, and goes after slot 3: children are
  // appended, not sorted by value.
  Node* slot2 = NODEBYPATH(root, "/slot[2]", true);
  ASSERT_NE(slot2, nullptr);
  EXPECT_EQ(GETINTEGER(slot2), 2);
  EXPECT_EQ(COUNTCHILDREN(root, "slot"), 3);
  EXPECT_EQ(root->lastChild, slot2);

  Node* empty = NODEBYPATH(root, "/a/", true);  // a trailing slash names the empty name
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(NODENAME(empty), "");
  EXPECT_EQ(NODEPARENT(empty), NODEPARENT(b));
}

TEST_F(ReloadExtTest, DocumentPathsStartBelowTheRoot) {
  RENAMENODE(root, "x");
  // The root itself is not a step of a document path, so "/x" finds nothing until the root has a
  // child of that name.
  EXPECT_EQ(NODEBYPATH(doc, "/x"), nullptr);
  Node* inner = APPENDCHILDNODE(root, "x");
  EXPECT_EQ(NODEBYPATH(doc, "/x"), inner);
  EXPECT_EQ(GETNODEPATH(root), "/x");
  // Node paths do include the root's name, so this text is not what finds the node from the
  // document: "/x" does that above.
  EXPECT_EQ(GETNODEPATH(inner), "/x/x");
  EXPECT_EQ(GETNODEPATH(nullptr), "/");
  Node* loose = CREATENODE(doc, "b");
  Node* leaf = APPENDCHILDNODE(loose, "c");
  EXPECT_EQ(GETNODEPATH(leaf), "/b/c");  // a detached tree starts at its top node
  EXPECT_EQ(GETNODEPATH(APPENDCHILDNODE(leaf, "")), "/b/c/");
}

// ---------------------------------------------------------------------------
// Comparison

TEST_F(ReloadExtTest, CompareNodesStrictAndLoose) {
  Node* a = APPENDCHILDNODE(root, "v", 5);
  // A second document has its own name table, so equal names have to be recognised across tables.
  Doc* other = CREATEDOCUMENT();
  Node* b = CREATENODE(other, "v");
  SETCONTENT(b, std::string("5"));
  // Strict comparison looks at the types first: integer 5 and string "5" differ, and the log gives
  // the two type codes. The loose one below compares both as text.
  EXPECT_FALSE(COMPARENODES(a, b, true, true));
  EXPECT_TRUE(logged("Types of node /root/v differ! 1 vs 3"));
  EXPECT_TRUE(COMPARENODES(a, b, false, true));

  SETCONTENT(b, std::string("6"));
  EXPECT_FALSE(COMPARENODES(a, b, false, true));
  EXPECT_TRUE(logged("Value of node /root/v differ! \"5\" vs \"6\""));
  SETCONTENT(b, 6);
  EXPECT_FALSE(COMPARENODES(a, b, true, true));
  // Two integers compared strictly are logged bare, whereas the loose comparison above logged them
  // as quoted strings.
  EXPECT_TRUE(logged("Value of node /root/v differ! 5 vs 6"));
  SETCONTENT(a, 0.5);
  SETCONTENT(b, 0.25);
  EXPECT_FALSE(COMPARENODES(a, b, true, true));
  EXPECT_TRUE(logged("Value of node /root/v differ! 0.5 vs 0.25"));
  SETCONTENT(a, std::string("x"));
  SETCONTENT(b, std::string("y"));
  EXPECT_FALSE(COMPARENODES(a, b, true, true));
  EXPECT_TRUE(logged("Value of node /root/v differ! \"x\" vs \"y\""));

  // Floats compare by their bits: NaN is itself, -0 is not 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  SETCONTENT(a, nan);
  SETCONTENT(b, nan);
  EXPECT_TRUE(COMPARENODES(a, b, true, true));
  SETCONTENT(a, -0.0);
  SETCONTENT(b, 0.0);
  // The two are equal under ==, so this fails if the comparison goes back to comparing floats by
  // value.
  EXPECT_FALSE(COMPARENODES(a, b, true, true));
  EXPECT_TRUE(logged("Value of node /root/v differ! -0 vs 0"));
  SETCONTENT(a, std::string("x"));
  SETCONTENT(b, std::string("y"));

  RENAMENODE(b, "w");
  EXPECT_FALSE(COMPARENODES(a, b, false, true));
  // Each side is logged with its own path. The second node hangs under no root, so its path is
  // just "/w".
  EXPECT_TRUE(logged("Names of nodes differ! '/root/v' vs '/w'"));
  SETCONTENT(a);
  SETCONTENT(b);
  RENAMENODE(b, "v");
  // With content cleared and names equal again the nodes match, so the extra child added next is
  // the one difference left.
  EXPECT_TRUE(COMPARENODES(a, b, true, true));
  APPENDCHILDNODE(b, "extra");
  EXPECT_FALSE(COMPARENODES(a, b, true, true));
  EXPECT_TRUE(logged("Number of children on node /root/v differ! 0 vs 1"));

  int lines = log_lines();
  EXPECT_FALSE(COMPARENODES(a, b, true, false));  // without report nothing is logged
  EXPECT_EQ(log_lines(), lines);
  // The fixture frees just its own document.
  FREEDOCUMENT(other);
}

TEST_F(ReloadExtTest, CompareNodesReportsEveryDifference) {
  Node* t = APPENDCHILDNODE(root, "t");
  APPENDCHILDNODE(t, "p", 1);
  APPENDCHILDNODE(APPENDCHILDNODE(t, "q"), "r", 2);
  APPENDCHILDNODE(t, "s", std::string("same"));
  Node* copy = CLONENODETREE(t);
  EXPECT_TRUE(COMPARENODES(t, copy, true, true));
  // Two changes at different depths: the comparison must go on after the first mismatch, or the
  // line for "r" would be missing from the log.
  SETCONTENT(FIRSTCHILD(copy, "p"), 10);
  SETCONTENT(FIRSTCHILD(FIRSTCHILD(copy, "q")), 20);
  EXPECT_FALSE(COMPARENODES(t, copy, true, true));
  EXPECT_TRUE(logged("Value of node /root/t/p differ! 1 vs 10"));
  EXPECT_TRUE(logged("Value of node /root/t/q/r differ! 2 vs 20"));
}

// ---------------------------------------------------------------------------
// Bitsets

TEST_F(ReloadExtTest, BitsetArraysRoundTrip) {
  Node* bits = APPENDCHILDNODE(root, "bits");
  // Each element holds 16 flags and is stored as two bytes, low byte first: 0x0201 becomes 01 02.
  const std::array<int32_t, 3> saved = {0x0201, 0x0403, 0};
  SAVEBITSETARRAY(bits, saved, 2);
  EXPECT_EQ(bytes_of(bits), std::string("\x01\x02\x03\x04", 4));
  // Filled with -1 so that an untouched element would show. The third has no bytes in the string
  // and must come back as 0.
  std::array<int32_t, 3> loaded = {-1, -1, -1};
  LOADBITSETARRAY(bits, loaded, 2);
  EXPECT_EQ(loaded, (std::array<int32_t, 3>{0x0201, 0x0403, 0}));

  SETCONTENT(bits, std::string("\x01\x02\x03", 3));
  loaded = {-1, -1, -1};
  LOADBITSETARRAY(bits, loaded, 2);
  // With three bytes the second element gets its low byte alone, 0x03; the missing high byte reads
  // as 0.
  EXPECT_EQ(loaded, (std::array<int32_t, 3>{0x0201, 0x0003, 0}));

  // High flags survive: 0xFFFF is all 16 flags of an element.
  const std::array<int32_t, 2> full = {0xFFFF, 0x8001};
  SAVEBITSETARRAY(bits, full, 2);
  EXPECT_EQ(bytes_of(bits), std::string("\xff\xff\x01\x80", 4));
  // Bit 31 is bit 15 of the second element (16 + 15), the top bit of 0x8001.
  EXPECT_TRUE(GETBITSET(bits, 31));
  EXPECT_FALSE(GETBITSET(bits, 30));
  std::array<int32_t, 1> small = {-1};
  LOADBITSETARRAY(bits, small, 5);  // n beyond the array: stops at its end
  EXPECT_EQ(small[0], 0xFFFF);

  Node* number = APPENDCHILDNODE(root, "n", 5);
  loaded = {7, 7, 7};
  LOADBITSETARRAY(number, loaded, 2);
  // A node that is not a string leaves the array as it was, unlike a short string, which fills up
  // with zeros.
  EXPECT_EQ(loaded, (std::array<int32_t, 3>{7, 7, 7}));
}

TEST_F(ReloadExtTest, SingleBitsGrowTheString) {
  Node* bits = APPENDCHILDNODE(root, "bits");
  CREATEBITSET(bits);
  EXPECT_EQ(NODETYPE(bits), ntString);
  EXPECT_EQ(GETZSTRINGSIZE(bits), 0);
  SETBITSET(bits, 20, true);
  // Bit 20 lies in byte 20 / 8 = 2 at position 20 % 8 = 4, so the string grows to three bytes and
  // the last is 0x10.
  EXPECT_EQ(bytes_of(bits), std::string("\0\0\x10", 3));
  EXPECT_TRUE(GETBITSET(bits, 20));
  EXPECT_FALSE(GETBITSET(bits, 19));
  EXPECT_FALSE(GETBITSET(bits, 100));
  EXPECT_FALSE(GETBITSET(bits, -1));
  SETBITSET(bits, 7, true);
  SETBITSET(bits, 20, false);
  // Clearing the highest set bit does not shorten the string.
  EXPECT_EQ(bytes_of(bits), std::string("\x80\0\0", 3));
  SETBITSET(bits, 30, false);  // clearing also lengthens
  EXPECT_EQ(GETZSTRINGSIZE(bits), 4);

  Node* number = APPENDCHILDNODE(root, "n", 0);
  SETBITSET(number, 3, true);
  // Setting a bit does not turn an integer node into a string; the call has no effect on its type.
  EXPECT_EQ(NODETYPE(number), ntInteger);
  EXPECT_FALSE(GETBITSET(number, 0));
  EXPECT_FALSE(GETBITSET(nullptr, 0));
  // The null calls from here on have no result to check; the test passes if they return.
  SETBITSET(nullptr, 0, true);
  CREATEBITSET(nullptr);
  SAVEBITSETARRAY(nullptr, std::array<int32_t, 1>{1}, 1);
}

// ---------------------------------------------------------------------------
// Key/value nodes

TEST_F(ReloadExtTest, KeyValueNodesKeepOneValuePerKey) {
  Node* levels = APPENDCHILDNODE(root, "levels");
  Node* v = SETKEYVALUENODE(levels, "lev", 3, 17, "val");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(NODENAME(v), "val");
  // The layout is levels > lev (holding the key 3) > val (holding 17), so the returned node's
  // parent carries the key.
  EXPECT_EQ(GETINTEGER(NODEPARENT(v)), 3);
  SETKEYVALUENODE(levels, "lev", 4, 40, "val");
  // Storing under an existing key reuses its "lev" node and "val" child: there are still two keys,
  // and 3 now reads 18.
  Node* again = SETKEYVALUENODE(levels, "lev", 3, 18, "val");
  EXPECT_EQ(COUNTCHILDREN(levels, "lev"), 2);
  EXPECT_EQ(NUMCHILDREN(NODEPARENT(again)), 1);
  EXPECT_EQ(READKEYVALUENODE(levels, "lev", 3, -1, "val"), 18);
  EXPECT_EQ(READKEYVALUENODE(levels, "lev", 4, -1, "val"), 40);
  EXPECT_EQ(GETKEYVALUENODE(levels, "lev", 4, "val"), NODEBYPATH(levels, "/lev[4]/val"));

  int lines = log_lines();
  EXPECT_EQ(READKEYVALUENODE(levels, "lev", 5, -1, "val"), -1);
  EXPECT_EQ(log_lines(), lines);  // an absent key is no message

  APPENDCHILDNODE(levels, "lev", 6);
  // A key node without its value child also gives the default, but unlike an absent key it is
  // logged.
  EXPECT_EQ(READKEYVALUENODE(levels, "lev", 6, -2, "val"), -2);
  EXPECT_TRUE(logged("GetKeyValueNode(levels, lev, 6): no 'val' child!"));

  ReportCapture capture;
  EXPECT_EQ(SETKEYVALUENODE(nullptr, "lev", 1, 1, "val"), nullptr);
  EXPECT_EQ(READKEYVALUENODE(nullptr, "lev", 1, 9, "val"), 9);
  ASSERT_EQ(capture.reports().size(), 2u);
  EXPECT_EQ(capture.reports()[0].message, "RELOAD.EXT.SETKEYVALUENODE: NULL node ptr");
  // The read reports under the name GETKEYVALUENODE because it looks the node up through that
  // function.
  EXPECT_EQ(capture.reports()[1].message, "RELOAD.EXT.GETKEYVALUENODE: NULL node ptr");
  EXPECT_EQ(capture.reports()[1].level, errShowBug);
}

// ---------------------------------------------------------------------------
// Name-id tables

enum : int32_t { idForm = 1, idSlot = 2, idName = 3 };
const NameListEntry list_a[] = {
    {idForm, HASHZSTRING("form"), "form"},
    {idSlot, HASHZSTRING("slot"), "slot"},
};
const NameListEntry list_b[] = {
    {idName, HASHZSTRING("name"), "name"},
    {idSlot, 12345, "slot"},  // a wrong stored hash still finds the name
};
// Gives "name" the id 7 where list_b gives it 3, so a lookup shows which module's table is in
// force.
const NameListEntry list_other[] = {
    {7, HASHZSTRING("name"), "name"},
};
constexpr uint32_t kModuleA = 0x1111;
constexpr uint32_t kModuleB = 0x2222;

TEST_F(ReloadExtTest, NameIdTableMapsNamesOfMergedLists) {
  Node* form = APPENDCHILDNODE(root, "form");
  Node* odd = APPENDCHILDNODE(root, "odd");
  Node* empty = APPENDCHILDNODE(root, "");
  int32_t before = doc->nameCount;
  BUILDNAMEINDEXTABLE(doc, list_a, 0, 8, kModuleA, 3);
  // "form" is in the name table already, thanks to the node made above.
  EXPECT_EQ(doc->nameCount, before + 1);  // "slot" was added
  EXPECT_GE(FINDSTRINGINTABLE("slot", doc), 1);
  EXPECT_EQ(name_id_of(form), idForm);
  EXPECT_EQ(name_id_of(odd), 0);
  EXPECT_EQ(name_id_of(empty), 0);
  EXPECT_EQ(GETCHILDBYNAMEINDEX(root, idForm), form);
  EXPECT_EQ(GETCHILDBYNAMEINDEX(root, idSlot), nullptr);
  Node* slot = APPENDCHILDNODE(root, "slot");
  // The build put "slot" in the name table, so a child appended later has its id without another
  // build.
  EXPECT_EQ(GETCHILDBYNAMEINDEX(root, idSlot), slot);

  // The same list again changes nothing.
  doc->nameIndexTable[form->nameIndex] = 99;
  // The 99 planted above is a marker: merging the list again would overwrite it with idForm, so
  // its survival shows the list was skipped.
  BUILDNAMEINDEXTABLE(doc, list_a, 0, 8, kModuleA, 3);
  EXPECT_EQ(name_id_of(form), 99);
  doc->nameIndexTable[form->nameIndex] = idForm;

  // A second list of the module merges into the same table.
  BUILDNAMEINDEXTABLE(doc, list_b, 1, 8, kModuleA, 3);
  Node* name = APPENDCHILDNODE(root, "name");
  EXPECT_EQ(name_id_of(name), idName);
  EXPECT_EQ(name_id_of(form), idForm);
  EXPECT_EQ(name_id_of(slot), idSlot);

  // Another module starts afresh; then the first one does too.
  BUILDNAMEINDEXTABLE(doc, list_other, 0, 8, kModuleB, 1);
  EXPECT_EQ(name_id_of(name), 7);
  EXPECT_EQ(name_id_of(form), 0);
  EXPECT_EQ(GETCHILDBYNAMEINDEX(root, idForm), nullptr);
  BUILDNAMEINDEXTABLE(doc, list_a, 0, 8, kModuleA, 3);
  EXPECT_EQ(name_id_of(form), idForm);
  // Going back to the first module also forgets that list_b was merged, so "name" has no id until
  // that list is built again.
  EXPECT_EQ(name_id_of(name), 0);
}

TEST_F(ReloadExtTest, NamesAddedAfterTheBuildAreUnknown) {
  BUILDNAMEINDEXTABLE(doc, list_a, 0, 8, kModuleA, 0);
  int32_t length = doc->nameIndexLength;
  Node* fresh = APPENDCHILDNODE(root, "fresh");
  // The id table covers the names known at the build; this index lies past its end and must not be
  // used to read it.
  EXPECT_GE(fresh->nameIndex, length);
  EXPECT_EQ(name_id_of(fresh), kNameIdBeyondTable);
  // The marker is not an id to search for, even though "fresh" would report that very value.
  EXPECT_EQ(GETCHILDBYNAMEINDEX(root, kNameIdBeyondTable), nullptr);
  EXPECT_EQ(name_id_of(nullptr), 0);
  EXPECT_EQ(GETCHILDBYNAMEINDEX(nullptr, idForm), nullptr);

  // A later list of the same module makes room for names added since.
  BUILDNAMEINDEXTABLE(doc, list_b, 1, 8, kModuleA, 0);
  // The name is now inside the table, but no list holds it, so it gets 0 rather than the marker.
  EXPECT_EQ(name_id_of(fresh), 0);
  EXPECT_EQ(name_id_of(APPENDCHILDNODE(root, "name")), idName);
}

TEST_F(ReloadExtTest, NameIdTableToleratesSmallSizes) {
  // A reserve too small for the names the build adds, and a done-bitset too
  // small for the table number: both grow instead of writing past their end.
  const NameListEntry many[] = {
      {1, HASHZSTRING("n1"), "n1"}, {2, HASHZSTRING("n2"), "n2"}, {3, HASHZSTRING("n3"), "n3"},
      {4, HASHZSTRING("n4"), "n4"}, {5, HASHZSTRING("n5"), "n5"},
  };
  BUILDNAMEINDEXTABLE(doc, many, 0, 1, kModuleA, 1);
  BUILDNAMEINDEXTABLE(doc, list_b, 20, 1, kModuleA, 0);
  // Table number 20 has its done bit in byte 20 / 8 = 2, so at least three bytes are needed.
  EXPECT_GE(doc->nameIndexDoneSize, 3);
  EXPECT_EQ(name_id_of(APPENDCHILDNODE(root, "n5")), 5);
  EXPECT_EQ(name_id_of(APPENDCHILDNODE(root, "name")), idName);
  BUILDNAMEINDEXTABLE(doc, list_b, 20, 1, kModuleA, 0);  // already merged
  BUILDNAMEINDEXTABLE(nullptr, list_a, 0, 8, kModuleA, 0);
}

}  // namespace
