/*
 * Adds helpers on top of the node API: a per-document table from name index to a module's own name
 * ids, look-up and creation of nodes by path, tree comparison, flag sets kept in string nodes, and
 * integer key/value pairs. The name-id table lives in the document's heap and belongs to one owner
 * key at a time, each name list being merged into it once. The rest keeps no state of its own and
 * reaches children through FIRSTCHILD, so lazily loaded nodes are read as they are visited. Bitset
 * nodes must be made strings before flags are set or loaded, since other node types are ignored.
 */
#include "formats/reloadext.h"

#include "os/debug.h"
#include "util/strings.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace RELOAD {

namespace {

// The message goes through "%s", so a percent sign in it is printed and not taken as a format.
void report(errorlevel level, const char* msg) { report_error(level, nullptr, 0, "%s", msg); }

// Grows the name-id table to at least length entries (new ones 0).
bool size_name_table(Doc* doc, int32_t length) {
  // On failure the old table and its length stay valid, because both fields change only after the
  // reallocation succeeded.
  if (length <= doc->nameIndexLength && doc->nameIndexTable) return true;
  if (length < 1) length = 1;
  void* table = RREALLOCATE(doc->nameIndexTable, doc, sizeof(int16_t) * static_cast<size_t>(length));
  if (!table) return false;
  doc->nameIndexTable = static_cast<int16_t*>(table);
  doc->nameIndexLength = length;
  return true;
}

}  // namespace

// ===========================================================================
// Name-id tables

void BUILDNAMEINDEXTABLE(Doc* doc, std::span<const NameListEntry> list, int32_t tableNumber,
                         int32_t bitsetSize, uint32_t ownerKey, int32_t reserve) {
  // Each list has a number, and its bit in nameIndexDone makes a second call with the same number
  // return early. Bit 10, for example, needs 10 / 8 + 1 = 2 bytes and is mask 4 in byte 1.
  if (!doc || tableNumber < 0) return;
  if (reserve < 0) reserve = 0;
  // The done-bitset must reach bit tableNumber whatever size the module gave.
  int32_t needBytes = tableNumber / 8 + 1;
  if (bitsetSize < needBytes) bitsetSize = needBytes;

  bool fresh = false;
  // A table built for another owner holds that owner's ids, so both blocks are dropped and started
  // anew. The done bits come back zero-filled, which makes every list of the new owner count as
  // unmerged.
  if (doc->nameIndexOwner != ownerKey || !doc->nameIndexTable || !doc->nameIndexDone) {
    doc->nameIndexOwner = ownerKey;
    RDEALLOCATE(doc->nameIndexTable, doc);
    RDEALLOCATE(doc->nameIndexDone, doc);
    doc->nameIndexTable = nullptr;
    doc->nameIndexLength = 0;
    doc->nameIndexDone = static_cast<uint8_t*>(RCALLOCATE(static_cast<size_t>(bitsetSize), doc));
    doc->nameIndexDoneSize = doc->nameIndexDone ? bitsetSize : 0;
    if (!doc->nameIndexDone || !size_name_table(doc, doc->nameCount + reserve)) return;
    fresh = true;
  } else if (doc->nameIndexDoneSize < needBytes) {
    void* grown = RREALLOCATE(doc->nameIndexDone, doc, static_cast<size_t>(needBytes));
    if (!grown) return;
    doc->nameIndexDone = static_cast<uint8_t*>(grown);
    doc->nameIndexDoneSize = needBytes;
  }

  uint8_t mask = static_cast<uint8_t>(1u << (tableNumber % 8));
  uint8_t& done = doc->nameIndexDone[tableNumber / 8];
  if (done & mask) return;
  done |= mask;

  // A fresh table was already sized above. reserve leaves room for names the list itself will add,
  // so that the loop below seldom has to grow the table.
  if (!fresh) {
    // Names added since the last build need entries (the table never shrinks
    // below entries it holds: those all lie below the name count).
    int32_t length = doc->nameCount + reserve;
    if (length > doc->nameIndexLength && !size_name_table(doc, length)) return;
  }

  HashTable* hash = doc->nameHash;
  for (const NameListEntry& entry : list) {
    if (!entry.name) continue;
    int32_t index = -1;
    // The stored hash picks the bucket without hashing the name again. It has to come from the
    // same function as the table's own hash to hit.
    for (HashItem* item = hash->buckets[entry.hash % hash->bucketCount]; item; item = item->next) {
      if (std::strcmp(item->key, entry.name) == 0) {
        index = item->value;
        break;
      }
    }
    // A wrong stored hash misses above; ADDSTRINGTOTABLE then finds the index.
    if (index < 0) index = ADDSTRINGTOTABLE(entry.name, doc);
    if (index < 0) continue;
    // Names added by this loop can pass the reserved room; the table then grows just far enough
    // for the new index.
    if (index >= doc->nameIndexLength && !size_name_table(doc, index + 1)) continue;
    // Several lists share one table, so a name that appears again takes the id written last.
    doc->nameIndexTable[index] = static_cast<int16_t>(entry.id);
  }
}

namespace EXT {

// ===========================================================================
// Paths

namespace {

struct PathStep {
  std::string name;
  bool has_index = false;
  int32_t index = 0;
};

// Splits the first segment off rest (which starts with "/"); rest keeps what
// follows, from its "/". False, logged, for a malformed index.
bool take_segment(std::string_view& rest, PathStep& step) {
  // For "/a[5]/b" the step becomes name "a" with index 5, and rest becomes "/b". The last segment
  // leaves rest empty, which is how callers see the end.
  rest.remove_prefix(1);
  size_t slash = rest.find('/');
  std::string_view segment = rest.substr(0, slash);
  rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  size_t open = segment.find('[');
  step.name.assign(segment.substr(0, open));
  // Callers reuse one step for all segments, so this flag is written every time. Without brackets
  // index keeps its earlier value and must not be read.
  step.has_index = open != std::string_view::npos;
  if (!step.has_index) return true;
  size_t close = segment.find(']');
  // The first "]" must also be the last character, so "a[5]x" is refused. A missing "]" gives
  // npos, which fails the same test.
  if (close != segment.size() - 1 ||
      !PARSE_INT(segment.substr(open + 1, close - open - 1), &step.index, false)) {
    DEBUG("malformed path index " + std::string(segment));
    return false;
  }
  return true;
}

}  // namespace

// The first segment names a child of node, not node itself. A segment with an index matches the
// first child of that name whose integer content equals it, so the number is a value and not a
// position.
Node* NODEBYPATH(Node* node, std::string_view path, bool create) {
  if (!node || path.empty()) return nullptr;
  if (path[0] != '/') {
    DEBUG("malformed path segment " + std::string(path));
    return nullptr;
  }
  PathStep step;
  if (create) {
    // Nothing is created for a path that turns out malformed further on.
    std::string_view check = path;
    while (!check.empty())
      if (!take_segment(check, step)) return nullptr;
  }
  std::string_view rest = path;
  while (true) {
    if (!take_segment(rest, step)) return nullptr;
    const char* name = step.name.c_str();
    Node* found = nullptr;
    if (step.has_index && name[0]) {
      // A node holds the first index of its name: one look-up of the name
      // serves every child (none has a name the table lacks).
      Node* ch = FIRSTCHILD(node);
      const int32_t index = FINDSTRINGINTABLE(name, node_doc(node));
      // The test for index > 0 keeps out -1, the result for an unknown name, which would otherwise
      // match children whose own nameIndex is -1.
      for (; index > 0 && ch; ch = ch->nextSibling) {
        if (ch->nameIndex == index && GETINTEGER(ch) == step.index) {
          found = ch;
          break;
        }
      }
    } else if (step.has_index) {
      // A segment such as "[5]" has an empty name. Its table index is 0, which the loop above
      // would refuse, so it is searched by name here.
      for (Node* ch = FIRSTCHILD(node, name); ch; ch = NEXTSIBLING(ch, name)) {
        if (GETINTEGER(ch) == step.index) {
          found = ch;
          break;
        }
      }
    } else {
      found = GETCHILDBYNAME(node, name);
    }
    if (!found) {
      if (!create) return nullptr;
      found = APPENDCHILDNODE(node, name);
      if (!found) return nullptr;
      // The index becomes the new node's content, so the same path finds this node next time
      // instead of appending another.
      if (step.has_index) SETCONTENT(found, int64_t{step.index});
    }
    if (rest.empty()) return found;
    node = found;
  }
}

Node* NODEBYPATH(Doc* doc, std::string_view path, bool create) {
  return NODEBYPATH(DOCUMENTROOT(doc), path, create);
}

std::string GETNODEPATH(Node* node) {
  if (!node) return "/";
  std::vector<const Node*> chain;
  // Parents are gathered from the node upwards and then written in reverse. The root's own name is
  // therefore the first segment, whereas NODEBYPATH starts with the root's children.
  for (const Node* n = node; n; n = n->parent) chain.push_back(n);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path += '/';
    if (const char* name = node_name(*it)) path += name;
  }
  return path;
}

// ===========================================================================
// Comparison

bool COMPARENODES(Node* a, Node* b, bool strict, bool report) {
  // Inside this function report is the bool parameter, which hides the helper of the same name.
  auto say = [report](const std::string& msg) {
    if (report) DEBUG(msg);
  };
  // Names are compared as text because name indices belong to one document, and the two nodes may
  // come from different ones.
  if (NODENAME(a) != NODENAME(b)) {
    say("Names of nodes differ! '" + GETNODEPATH(a) + "' vs '" + GETNODEPATH(b) + "'");
    return false;
  }
  auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  // Strict mode wants equal types before equal values. Otherwise only the text counts, so an
  // integer 5 equals a string "5".
  if (strict) {
    NodeType ta = NODETYPE(a), tb = NODETYPE(b);
    if (ta != tb) {
      say("Types of node " + GETNODEPATH(a) + " differ! " + std::to_string(ta) + " vs " + std::to_string(tb));
      return false;
    }
    bool same = true;
    std::string va, vb;
    switch (ta) {
      case ntInteger:
        same = GETINTEGER(a) == GETINTEGER(b);
        va = GETSTRING(a), vb = GETSTRING(b);
        break;
      case ntFloat:
        // By the bits: NaN is the same as itself, -0 differs from 0 (as in text).
        same = std::bit_cast<uint64_t>(GETFLOAT(a)) == std::bit_cast<uint64_t>(GETFLOAT(b));
        va = GETSTRING(a), vb = GETSTRING(b);
        break;
      case ntString:
        va = GETSTRING(a), vb = GETSTRING(b);
        same = va == vb;
        va = quoted(va), vb = quoted(vb);
        break;
      // Null nodes hold no value, so equal types are enough.
      default:
        break;
    }
    if (!same) {
      say("Value of node " + GETNODEPATH(a) + " differ! " + va + " vs " + vb);
      return false;
    }
  } else {
    std::string va = GETSTRING(a), vb = GETSTRING(b);
    if (va != vb) {
      say("Value of node " + GETNODEPATH(a) + " differ! " + quoted(va) + " vs " + quoted(vb));
      return false;
    }
  }
  if (NUMCHILDREN(a) != NUMCHILDREN(b)) {
    say("Number of children on node " + GETNODEPATH(a) + " differ! " + std::to_string(NUMCHILDREN(a)) + " vs " +
        std::to_string(NUMCHILDREN(b)));
    return false;
  }
  bool equal = true;
  Node* ca = FIRSTCHILD(a);
  Node* cb = FIRSTCHILD(b);
  while (ca && cb) {
    // A difference doesn't end the loop, so every differing pair of children gets its own message.
    if (!COMPARENODES(ca, cb, strict, report)) equal = false;
    ca = NEXTSIBLING(ca);
    cb = NEXTSIBLING(cb);
  }
  // Lists that disagree with their counts (a failed lazy load) are not equal.
  if (ca || cb) equal = false;
  return equal;
}

// ===========================================================================
// Bitsets

void CREATEBITSET(Node* node) {
  // The empty string gives the node the string type, which RESIZEZSTRING requires.
  if (node) SETCONTENT(node, std::string());
}

// Each element takes two bytes, low byte first: 300 is stored as 44 and 1. Flag 16 of GETBITSET is
// thus bit 0 of element 1. Elements beyond the end of array are written as 0.
void SAVEBITSETARRAY(Node* node, std::span<const int32_t> array, int32_t n) {
  if (!node) return;
  CREATEBITSET(node);
  if (n < 0) n = 0;
  if (n > 0x3FFFFFFF) n = 0x3FFFFFFF;  // 2n bytes must fit a string
  auto* bytes = reinterpret_cast<uint8_t*>(RESIZEZSTRING(node, 2 * n));
  if (!bytes) return;
  for (int32_t i = 0; i < n; ++i) {
    int32_t element = static_cast<size_t>(i) < array.size() ? array[static_cast<size_t>(i)] : 0;
    bytes[2 * i] = static_cast<uint8_t>(element & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>((element / 256) & 0xFF);
  }
}

void LOADBITSETARRAY(Node* node, std::span<int32_t> array, int32_t n) {
  if (!node || node->type != ntString) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(node->sval);
  int64_t length = node->strLength;
  for (int64_t i = 0; i <= n && static_cast<uint64_t>(i) < array.size(); ++i) {
    int32_t element = 0;
    // Elements past the stored bytes become 0, which clears old values in array. With an odd
    // length the last element has only its low byte: 3 bytes give element 1 from byte 2 alone.
    if (2 * i < length) {
      element = bytes[2 * i];
      if (2 * i + 1 < length) element |= bytes[2 * i + 1] << 8;
    }
    array[static_cast<size_t>(i)] = element;
  }
}

// Flag 10 is bit 2 of byte 1. Flags past the end read as false, so a short string stands for
// trailing zeros.
bool GETBITSET(Node* node, int32_t flag) {
  if (!node || node->type != ntString || flag < 0) return false;
  int32_t byte = flag / 8;
  if (byte >= node->strLength) return false;
  return (static_cast<uint8_t>(node->sval[byte]) >> (flag % 8)) & 1;
}

void SETBITSET(Node* node, int32_t flag, bool value) {
  if (!node || node->type != ntString || flag < 0) return;
  int32_t byte = flag / 8;
  // The string grows to the flag's byte, with zeros between. sval is read only after this, since
  // resizing may replace the block. Clearing a flag past the end lengthens the string too.
  if (byte >= node->strLength && !RESIZEZSTRING(node, byte + 1)) return;
  auto mask = static_cast<char>(1 << (flag % 8));
  if (value) node->sval[byte] |= mask;
  else node->sval[byte] &= static_cast<char>(~mask);
}

// ===========================================================================
// Key/value nodes

namespace {
// With duplicate keys the first one wins, for reading and for writing alike.
Node* find_key_node(Node* node, const char* keyName, int32_t key) {
  for (Node* ch = FIRSTCHILD(node, keyName); ch; ch = NEXTSIBLING(ch, keyName))
    if (GETINTEGER(ch) == key) return ch;
  return nullptr;
}
}  // namespace

Node* SETKEYVALUENODE(Node* node, const char* keyName, int32_t key, int32_t value, const char* valueName) {
  if (!node) {
    report(errShowBug, "RELOAD.EXT.SETKEYVALUENODE: NULL node ptr");
    return nullptr;
  }
  Node* keyNode = find_key_node(node, keyName, key);
  // An existing key node is emptied and keeps its place among its siblings, so it ends up with
  // just the new value child.
  if (keyNode) FREECHILDREN(keyNode);
  else keyNode = APPENDCHILDNODE(node, keyName, int64_t{key});
  return APPENDCHILDNODE(keyNode, valueName, int64_t{value});
}

Node* GETKEYVALUENODE(Node* node, const char* keyName, int32_t key, const char* valueName) {
  if (!node) {
    report(errShowBug, "RELOAD.EXT.GETKEYVALUENODE: NULL node ptr");
    return nullptr;
  }
  Node* keyNode = find_key_node(node, keyName, key);
  // An absent key is an ordinary result and stays silent; a key node without the value child is
  // logged below.
  if (!keyNode) return nullptr;
  Node* valueNode = GETCHILDBYNAME(keyNode, valueName);
  if (!valueNode)
    DEBUG("GetKeyValueNode(" + NODENAME(node) + ", " + (keyName ? keyName : "") + ", " + std::to_string(key) +
          "): no '" + (valueName ? valueName : "") + "' child!");
  return valueNode;
}

int32_t READKEYVALUENODE(Node* node, const char* keyName, int32_t key, int32_t defaultValue,
                         const char* valueName) {
  Node* valueNode = GETKEYVALUENODE(node, keyName, key, valueName);
  // The default covers a missing key, a missing value child and a null node, the last of which has
  // already been reported. Wider stored integers are cut to their low 32 bits.
  return valueNode ? static_cast<int32_t>(GETINTEGER(valueNode)) : defaultValue;
}

}  // namespace EXT
}  // namespace RELOAD
