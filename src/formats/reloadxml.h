// RELOAD documents and subtrees written as readable XML, for inspection only:
// one element per node, "@name" children as attributes of their parent, and
// markings where the plain text of a string wouldn't show what it holds.
#pragma once

#include "formats/reload.h"

#include <cstdint>
#include <string>

namespace RELOAD {

// The namespace of the "r:" names (r:_, r:ws, r:encoding) in a dump.
inline constexpr char kXmlNamespace[] = "https://tarnwick.example/ns/reload";

// How a node's value is written.
enum XmlEncoding : int32_t {
  xmlPlain = 0,   // escaped text
  xmlSpaced = 1,  // inside <r:ws>: white space at an end, or (marking ambiguous strings) "" or a number
  xmlBase64 = 2,  // a byte 0-31 other than TAB, LF, CR: base64, with r:encoding="base64"
  xmlAbbreviated = 3,  // (abbreviating) a string over 300 bytes: its length and hash only
};

// The XML declaration line, then the root at level 0; nothing for a null
// document. fnum is an open file of os/fileio.h; lines end in CR LF.
void SERIALIZEXML(Doc* doc, int32_t fnum, bool mark_ambiguous, bool abbreviate);
// The node and its subtree, its lines indented by level TABs (the namespace
// declaration at level 0); children still in a lazy document's file are
// loaded first. Nothing for a null node.
void SERIALIZEXML(Node* node, int32_t fnum, bool mark_ambiguous, bool abbreviate, int32_t level);
XmlEncoding NODENEEDSENCODING(Node* node, bool mark_ambiguous, bool abbreviate);
// "&" as "&amp;", "<" as "&lt;"; every other byte as it is.
std::string ESCAPEXMLSTRING(const std::string& text);
// The base64 text of a string node's bytes; "" for a null or other node.
std::string GETBASE64ENCODEDSTRING(Node* node);

}  // namespace RELOAD
