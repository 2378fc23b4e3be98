#include "formats/reloadxml.h"

#include "os/filelayer.h"
#include "util/array.h"

#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace RELOAD;
using testing::HasSubstr;

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n";
const std::string kNs = std::string(" xmlns:r=\"") + kXmlNamespace + "\"";

std::string dump(Doc* doc, bool mark = false, bool abbreviate = false) {
  {
    OpenFile out("dump.xml", FOR_BINARY | ACCESS_WRITE);
    SERIALIZEXML(doc, out.fnum, mark, abbreviate);
  }
  close_lazily_closed_files();
  return read_file_bytes("dump.xml");
}

std::string dump(Node* node, int32_t level, bool mark = false, bool abbreviate = false) {
  {
    OpenFile out("dump.xml", FOR_BINARY | ACCESS_WRITE);
    SERIALIZEXML(node, out.fnum, mark, abbreviate, level);
  }
  close_lazily_closed_files();
  return read_file_bytes("dump.xml");
}

TEST(ReloadXmlTest, DocumentIsOneElementPerNode) {
  DocumentPtr doc = make_document(Tree{"game", {Tree{"level", 3}, Tree{"flag"}}});
  EXPECT_EQ(dump(doc.get()), kDeclaration + "<game" + kNs + ">\r\n" +
                                 "\t<level>3</level>\r\n"
                                 "\t<flag />\r\n"
                                 "</game>\r\n");

  // Values with children, empty names, floats, deeper levels; a subtree
  // written at level 2 has no namespace declaration.
  DocumentPtr nested = make_document(
      Tree{"", 1, {Tree{"a", 2.5, {Tree{"b", "x", {Tree{"c"}}}}}, Tree{"", "y"}, Tree{"n", {Tree{"m", 0}}}}});
  EXPECT_EQ(dump(nested.get()), kDeclaration + "<r:_" + kNs + ">1\r\n" +
                                    "\t<a>2.5\r\n"
                                    "\t\t<b>x\r\n"
                                    "\t\t\t<c />\r\n"
                                    "\t\t</b>\r\n"
                                    "\t</a>\r\n"
                                    "\t<r:_>y</r:_>\r\n"
                                    "\t<n>\r\n"
                                    "\t\t<m>0</m>\r\n"
                                    "\t</n>\r\n"
                                    "</r:_>\r\n");
  EXPECT_EQ(dump(FIRSTCHILD(DOCUMENTROOT(nested.get()), "a"), 2),
            "\t\t<a>2.5\r\n\t\t\t<b>x\r\n\t\t\t\t<c />\r\n\t\t\t</b>\r\n\t\t</a>\r\n");
  EXPECT_EQ(dump(static_cast<Doc*>(nullptr)), "");
  EXPECT_EQ(dump(static_cast<Node*>(nullptr), 0), "");
}

TEST(ReloadXmlTest, ValuesAreMarkedWhereTheirTextWouldMislead) {
  const std::string long_text(301, 'L');
  std::string long_control(301, 'c');
  long_control[5] = 7;
  struct Case {
    const char* what;
    Tree::Value value;
    bool mark, abbreviate;
    XmlEncoding encoding;
    std::string element;  // the line of the node "s" at level 1
  };
  auto hash = [](const std::string& s) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", hash_bytes(s.data(), static_cast<int>(s.size())));
    return std::string(hex);
  };
  const Case cases[] = {
      {"plain", std::string("abc"), true, true, xmlPlain, "<s>abc</s>"},
      {"escaped", std::string("a&b<c>\"d'"), false, false, xmlPlain, "<s>a&amp;b&lt;c>\"d'</s>"},
      {"leading space", std::string(" a"), false, false, xmlSpaced, "<s><r:ws> a</r:ws></s>"},
      {"trailing LF", std::string("a\n"), false, false, xmlSpaced, "<s><r:ws>a\n</r:ws></s>"},
      {"TAB and CR inside", std::string("a\tb\rc"), false, false, xmlPlain, "<s>a\tb\rc</s>"},
      {"control byte", std::string("\x07"), false, false, xmlBase64, "<s r:encoding=\"base64\">Bw==</s>"},
      {"zero bytes and a space", std::string("\0 a", 3), true, false, xmlBase64,
       "<s r:encoding=\"base64\">ACBh</s>"},
      {"number, marked", std::string("42"), true, false, xmlSpaced, "<s><r:ws>42</r:ws></s>"},
      {"number, unmarked", std::string("42"), false, false, xmlPlain, "<s>42</s>"},
      {"empty, marked", std::string(""), true, false, xmlSpaced, "<s><r:ws></r:ws></s>"},
      {"empty, unmarked", std::string(""), false, false, xmlPlain, "<s></s>"},
      {"integer", int64_t{42}, true, true, xmlPlain, "<s>42</s>"},
      {"float", 0.5, true, true, xmlPlain, "<s>0.5</s>"},
      {"300 bytes", std::string(300, 'L'), false, true, xmlPlain, "<s>" + std::string(300, 'L') + "</s>"},
      {"301 bytes", long_text, false, true, xmlAbbreviated,
       "<s>(## ZSTRING length 301 hash " + hash(long_text) + " ##)</s>"},
      {"301 bytes in full", long_text, false, false, xmlPlain, "<s>" + long_text + "</s>"},
      {"301 bytes with a control byte", long_control, false, true, xmlAbbreviated,
       "<s>(## ZSTRING length 301 hash " + hash(long_control) + " ##)</s>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree s{"s"};
    s.value = c.value;
    DocumentPtr doc = make_document(Tree{"root", {s}});
    Node* node = FIRSTCHILD(DOCUMENTROOT(doc.get()), "s");
    EXPECT_EQ(NODENEEDSENCODING(node, c.mark, c.abbreviate), c.encoding);
    EXPECT_EQ(dump(doc.get(), c.mark, c.abbreviate),
              kDeclaration + "<root" + kNs + ">\r\n\t" + c.element + "\r\n</root>\r\n");
  }
  EXPECT_EQ(NODENEEDSENCODING(nullptr, true, true), xmlPlain);
  EXPECT_EQ(GETBASE64ENCODEDSTRING(nullptr), "");
}

TEST(ReloadXmlTest, AtSignChildrenAreAttributes) {
  DocumentPtr doc = make_document(Tree{
      "item",
      {Tree{"@id", 7}, Tree{"name", "sword"}, Tree{"@note", "a\"b&c"}, Tree{"@empty"},
       Tree{"bits", "\x01", {Tree{"@k", 1}}}, Tree{"box", {Tree{"@w", 2}}}}});
  EXPECT_EQ(dump(doc.get()),
            kDeclaration + "<item id=\"7\" note=\"a&quot;b&amp;c\" empty=\"\"" + kNs + ">\r\n" +
                "\t<name>sword</name>\r\n"
                "\t<bits k=\"1\" r:encoding=\"base64\">AQ==\r\n"
                "\t</bits>\r\n"
                "\t<box w=\"2\">\r\n"
                "\t</box>\r\n"
                "</item>\r\n");
}

TEST(ReloadXmlTest, LazyDocumentIsLoadedForTheDump) {
  const Tree tree{"root", {Tree{"a", 1, {Tree{"b", "deep", {Tree{"c", 2}}}}}, Tree{"d", " x"}}};
  write_file_bytes("doc.reld", reload_lump(tree));
  Doc* lazy = LOADDOCUMENT("doc.reld", 0);
  ASSERT_NE(lazy, nullptr);
  DocumentPtr eager = make_document(tree);
  EXPECT_EQ(dump(lazy), dump(eager.get()));
  EXPECT_THAT(dump(lazy), HasSubstr("\t\t\t<c>2</c>\r\n"));
  FREEDOCUMENT(lazy);
}

}  // namespace
