/*
 * Writes a RELOAD tree, or one node of it, as indented XML text to a numbered file. A recursive
 * walk loads each node's children on demand, turns those whose names start with '@' into
 * attributes of the parent's tag and nests the others as elements. An encoding is chosen per node
 * before its tag is opened, because the tag may have to announce it and the value's text depends
 * on it. Output gathers in a buffer that is flushed when it grows large and again when the
 * serializing call ends.
 */
#include "formats/reloadxml.h"

#include "os/debug.h"
#include "os/fileio.h"
#include "util/array.h"
#include "util/encodings.h"
#include "util/startup.h"

#include <cstdio>

namespace RELOAD {

namespace {

constexpr int32_t kAbbreviateOver = 300;
constexpr size_t kFlushAt = 65536;

// The dump's text, written to the file in large pieces.
class XmlOut {
 public:
  explicit XmlOut(int32_t fnum) : fnum_(fnum) {}
  ~XmlOut() { flush(); }
  XmlOut(const XmlOut&) = delete;
  XmlOut& operator=(const XmlOut&) = delete;

  // The size is tested after appending, so a piece is never split and a write can exceed kFlushAt
  // by the length of the last one.
  void put(const std::string& text) {
    text_ += text;
    if (text_.size() >= kFlushAt) flush();
  }
  // A negative level counts as 0; cast to size_t it would ask for an enormous run of tabs.
  void tabs(int32_t level) { text_.append(static_cast<size_t>(level > 0 ? level : 0), '\t'); }
  void end_line() { put("\r\n"); }

  void flush() {
    if (text_.empty()) return;
    const int32_t result = FILE_PUT(fnum_, kCurrentPos, text_);
    // Emptied before the result is checked, so a later flush, such as the destructor's, doesn't
    // write the same text again after a failure.
    text_.clear();
    if (result != fileOK) raise_runtime_error(result, __LINE__, "reloadxml", "SERIALIZEXML");
  }

 private:
  int32_t fnum_;
  std::string text_;
};

bool is_attribute(Node* node) {
  const char* name = node_name(node);
  return name && name[0] == '@';
}

// Only for nodes that passed is_attribute, which guarantees a name with a first character to skip:
// "@id" gives "id".
std::string name_of_attribute(Node* node) { return node_name(node) + 1; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Copies by strLength, so zero bytes inside the string survive and NODENEEDSENCODING gets to see
// them.
std::string string_bytes(Node* node) {
  if (!node->sval || node->strLength <= 0) return "";
  return std::string(node->sval, static_cast<size_t>(node->strLength));
}

std::string value_text(Node* node, XmlEncoding encoding) {
  switch (encoding) {
    case xmlAbbreviated: {
      char hash[16];
      std::snprintf(hash, sizeof hash, "%X", hash_bytes(node->sval, node->strLength));
      return "(## ZSTRING length " + std::to_string(node->strLength) + " hash " + hash + " ##)";
    }
    case xmlBase64:
      return GETBASE64ENCODEDSTRING(node);
    case xmlSpaced:
      return "<r:ws>" + ESCAPEXMLSTRING(GETSTRING(node)) + "</r:ws>";
    case xmlPlain:
      break;
  }
  return ESCAPEXMLSTRING(GETSTRING(node));
}

// Quotes are replaced after the general escaping; the other way round, the ampersand of each quote
// entity would be escaped again.
std::string attribute_value(Node* node) {
  std::string out;
  for (char c : ESCAPEXMLSTRING(GETSTRING(node))) {
    if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

void write_node(XmlOut& out, Node* node, bool mark, bool abbreviate, int32_t level) {
  if (!node) return;
  // A failed load is only logged, and the node is still written with whatever children are linked.
  if ((node->flags & nfNotLoaded) && !LOADNODE(node, true)) {
    DEBUG("XML serialization: could not load the children of " + NODENAME(node));
  }
  const XmlEncoding encoding = NODENEEDSENCODING(node, mark, abbreviate);
  const std::string name = NODENAME(node);
  const std::string tag = name.empty() ? "r:_" : name;
  const bool has_children = node->firstChild != nullptr;

  out.tabs(level);
  if (node->type == ntNull && !has_children) {
    out.put("<" + tag + " />");
    out.end_line();
    return;
  }
  std::string open = "<" + tag;
  for (Node* child = node->firstChild; child; child = child->nextSibling)
    if (is_attribute(child)) open += " " + name_of_attribute(child) + "=\"" + attribute_value(child) + "\"";
  // Declared once on the outermost element; the r: names further down inherit it.
  if (level == 0) open += std::string(" xmlns:r=\"") + kXmlNamespace + "\"";
  if (encoding == xmlBase64) open += " r:encoding=\"base64\"";
  open += ">";
  out.put(open);
  if (node->type != ntNull) out.put(value_text(node, encoding));
  if (has_children) out.end_line();
  for (Node* child = node->firstChild; child; child = child->nextSibling)
    if (!is_attribute(child)) write_node(out, child, mark, abbreviate, level + 1);
  if (has_children) out.tabs(level);
  out.put("</" + tag + ">");
  out.end_line();
}

}  // namespace

void SERIALIZEXML(Doc* doc, int32_t fnum, bool mark_ambiguous, bool abbreviate) {
  if (!doc) return;
  XmlOut out(fnum);
  out.put("<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>");
  out.end_line();
  write_node(out, doc->root, mark_ambiguous, abbreviate, 0);
}

void SERIALIZEXML(Node* node, int32_t fnum, bool mark_ambiguous, bool abbreviate, int32_t level) {
  if (!node) return;
  XmlOut out(fnum);
  write_node(out, node, mark_ambiguous, abbreviate, level);
}

XmlEncoding NODENEEDSENCODING(Node* node, bool mark_ambiguous, bool abbreviate) {
  if (!node || node->type != ntString) return xmlPlain;
  // Tested before the content, so a long string is cut to its length and hash even if it holds
  // binary bytes. One of exactly 300 bytes is still written whole.
  if (abbreviate && node->strLength > kAbbreviateOver) return xmlAbbreviated;
  const std::string text = string_bytes(node);
  for (char c : text) {
    // Unsigned, so that bytes from 128 up aren't taken for negative values and sent to base64.
    const auto b = static_cast<uint8_t>(c);
    if (b < 32 && b != 9 && b != 10 && b != 13) return xmlBase64;
  }
  if (!text.empty() && (is_space(text.front()) || is_space(text.back()))) return xmlSpaced;
  if (mark_ambiguous && (text.empty() || NODECOMPRESSIBLE(node))) return xmlSpaced;
  return xmlPlain;
}

std::string ESCAPEXMLSTRING(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else
      out += c;
  }
  return out;
}

std::string GETBASE64ENCODEDSTRING(Node* node) {
  if (!node || node->type != ntString) return "";
  std::optional<std::string> encoded = base64_encode_alloc(node->sval, static_cast<size_t>(node->strLength));
  if (!encoded) {
    DEBUG("XML serialization: base64 encoding failure!");
    return "";
  }
  return *encoded;
}

}  // namespace RELOAD
