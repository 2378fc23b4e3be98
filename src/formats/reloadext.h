// Conveniences over RELOAD nodes: slash-separated node paths, tree comparison,
// flag arrays stored as byte strings, integer maps as key/value nodes, and the
// name-id tables that let readers switch on a child's name as a small integer.
#pragma once

#include "formats/reload.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace RELOAD {

// ---- Name-id tables for readers

// One name a reading site handles. Lists are static arrays; hash must be
// HASHZSTRING(name) (constexpr, so lists can store it precomputed).
struct NameListEntry {
  int32_t id;  // the module's id, from 1; 0 names nothing
  uint32_t hash;
  const char* name;
};

// Id of a name that the module's table doesn't cover (index beyond the table).
constexpr int32_t kNameIdBeyondTable = 999999;

// Makes sure the document's name-id table holds the ids of list number
// tableNumber (0-based) of the module ownerKey. A table of another module is
// discarded first. Names of the list missing from the document are added to its
// name table. bitsetSize: bytes of the done-bitset; reserve: room for the names
// a build adds (both grow when too small).
void BUILDNAMEINDEXTABLE(Doc* doc, std::span<const NameListEntry> list, int32_t tableNumber,
                         int32_t bitsetSize, uint32_t ownerKey, int32_t reserve);

// The reading loop's id of a child: its name-id table entry (0: a name the
// module doesn't know), kNameIdBeyondTable when its name index lies outside the
// table or there is none; 0 for a null node.
inline int32_t name_id_of(const Node* child) {
  if (!child) return 0;
  const Doc* doc = node_doc(child);
  if (child->nameIndex < 0 || child->nameIndex >= doc->nameIndexLength || !doc->nameIndexTable)
    return kNameIdBeyondTable;
  return doc->nameIndexTable[child->nameIndex];
}

namespace EXT {

// ---- Paths
// A path is "/" segment ("/" segment)*, a segment a child name optionally
// followed by "[n]": among the children of that name the first whose integer
// content is n. The path doesn't name the start node.

// The node at path below node; with create, missing steps are appended. Null when
// not found, on a malformed path (logged), for a null node or an empty path.
Node* NODEBYPATH(Node* node, std::string_view path, bool create = false);
// The same below the document's root.
Node* NODEBYPATH(Doc* doc, std::string_view path, bool create = false);
// "/" and the names from the top of the tree down to node, the top's own name
// included; no indices. "/" for a null node.
std::string GETNODEPATH(Node* node);

// True when both trees have the same names, child counts and values. strict
// also compares types (otherwise values compare as GETSTRING). With report each
// difference is logged; every child pair is compared.
bool COMPARENODES(Node* a, Node* b, bool strict, bool report);

// ---- Bitsets: flag k is bit k % 8 of byte k / 8 of a string node

void CREATEBITSET(Node* node);  // an empty string node
// Two bytes per element, low byte first, for elements 0..n-1 (n is the
// array's upper bound as callers pass it; elements past the span read as 0).
void SAVEBITSETARRAY(Node* node, std::span<const int32_t> array, int32_t n);
// Fills elements 0..n (n + 1 of them, within the span) from a string node's
// bytes; missing bytes give 0. Other nodes leave the array alone.
void LOADBITSETARRAY(Node* node, std::span<int32_t> array, int32_t n);
bool GETBITSET(Node* node, int32_t flag);
// String nodes only; a short string is lengthened with zero bytes first.
void SETBITSET(Node* node, int32_t flag, bool value);

// ---- Key/value nodes: a child keyName = key holding one child valueName = value

// Stores key -> value and returns the value node.
Node* SETKEYVALUENODE(Node* node, const char* keyName, int32_t key, int32_t value, const char* valueName);
Node* GETKEYVALUENODE(Node* node, const char* keyName, int32_t key, const char* valueName);
int32_t READKEYVALUENODE(Node* node, const char* keyName, int32_t key, int32_t defaultValue,
                         const char* valueName);

}  // namespace EXT
}  // namespace RELOAD
