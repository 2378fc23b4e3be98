/*
 * Walks a RELOAD tree through the node API, compares two trees, and combines that comparison with
 * a save and reload. The walk recurses depth first with one shared result, so its node count
 * covers the whole tree and not a single branch. Broken links and mismatched content go to
 * finding() with a path built from the parent links. The comparison returns its first difference
 * as text, which the round trip check turns into a finding.
 */
#include "reloadcheck.h"

#include "fuzzsupport.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace fuzz {

using namespace RELOAD;

namespace {

struct DocFree {
  void operator()(Doc* doc) const { FREEDOCUMENT(doc); }
};

std::string where(Node* node) {
  if (node && !node->parent && DOCUMENTROOT(GETDOCUMENT(node)) == node)
    return "the root (/" + NODENAME(node) + ")";
  // Built from the node upwards, each name put in front: c below b below root a gives "/a/b/c".
  std::string path;
  for (Node* n = node; n; n = n->parent) {
    const char* name = node_name(n);
    path = "/" + std::string(name ? name : "?") + path;
  }
  return path;
}

void walk(Node* node, bool load_each, size_t budget, WalkResult& result) {
  if (++result.nodes > budget) finding("more nodes than the file can hold, at " + where(node));
  // A failed load is only recorded here; the node's name, type and content are still read below.
  if (load_each && !LOADNODE(node, false)) result.all_loaded = false;

  // Everything a reader may ask of a node.
  (void)NODENAME(node);
  const NodeType type = NODETYPE(node);
  (void)GETINTEGER(node);
  (void)GETFLOAT(node);
  const std::string text = GETSTRING(node);
  if (type == ntString) {
    const char* z = GETZSTRING(node);
    const int32_t size = GETZSTRINGSIZE(node);
    // The sizes must agree before memcmp and z[size] run, since both rely on that length.
    // Comparing by length also covers bytes after an embedded zero.
    if (!z || size < 0 || static_cast<size_t>(size) != text.size() || std::memcmp(z, text.data(), text.size()) != 0 ||
        z[size] != 0)
      finding("string content disagrees with GETSTRING at " + where(node));
  }
  (void)NODECOMPRESSIBLE(node);

  if (node->flags & nfNotLoaded) return;  // its children are still in the file
  int32_t count = 0;
  Node* prev = nullptr;
  for (Node* child = FIRSTCHILD(node); child; child = NEXTSIBLING(child)) {
    if (NODEPARENT(child) != node) finding("child whose parent is another node, at " + where(child));
    if (child->prevSibling != prev) finding("broken prevSibling at " + where(child));
    if (GETDOCUMENT(child) != GETDOCUMENT(node)) finding("child of another document at " + where(child));
    ++count;
    if (static_cast<size_t>(count) > budget) finding("endless sibling list at " + where(node));
    walk(child, load_each, budget, result);
    prev = child;
  }
  // With no children prev is still null, so lastChild must be null too.
  if (node->lastChild != prev) finding("lastChild isn't the last child, at " + where(node));
  if (NUMCHILDREN(node) != count)
    finding("childCount " + std::to_string(NUMCHILDREN(node)) + " for " + std::to_string(count) +
            " children, at " + where(node));
}

}  // namespace

WalkResult walk_tree(Node* node, bool load_each, size_t budget) {
  WalkResult result;
  if (node) walk(node, load_each, budget, result);
  return result;
}

std::string tree_difference(Node* a, Node* b) {
  if (!a || !b) return a == b ? "" : "one tree is missing";
  if (NODENAME(a) != NODENAME(b)) return "names differ at " + where(a);
  if (NODETYPE(a) != NODETYPE(b)) return "types differ at " + where(a);
  switch (NODETYPE(a)) {
    case ntInteger:
      if (a->ival != b->ival) return "integers differ at " + where(a);
      break;
    case ntFloat:
      // By bits, a NaN equals the same NaN, while 0.0 and -0.0 differ.
      if (std::bit_cast<uint64_t>(a->fval) != std::bit_cast<uint64_t>(b->fval)) return "floats differ at " + where(a);
      break;
    case ntString:
      if (GETSTRING(a) != GETSTRING(b)) return "strings differ at " + where(a);
      break;
    default:
      break;
  }
  Node* ca = FIRSTCHILD(a);
  Node* cb = FIRSTCHILD(b);
  for (; ca && cb; ca = NEXTSIBLING(ca), cb = NEXTSIBLING(cb)) {
    std::string diff = tree_difference(ca, cb);
    if (!diff.empty()) return diff;
  }
  // The loop ends with the shorter list: with 3 children against 2, ca is left at the third and cb
  // is null.
  if (ca || cb) return "child counts differ at " + where(a);
  return "";
}

void check_save_round_trip(Doc* doc, const std::string& path) {
  if (!doc || !DOCUMENTROOT(doc)) return;
  if (!SERIALIZEBIN(path, doc)) return;
  // Only the reloaded copy is freed here, on return; doc stays with the caller.
  std::unique_ptr<Doc, DocFree> back(LOADDOCUMENT(path, kLoadAll));
  if (!back) finding("a saved document doesn't load back");
  const std::string diff = tree_difference(DOCUMENTROOT(doc), DOCUMENTROOT(back.get()));
  if (!diff.empty()) finding("a saved document loads back different: " + diff);
}

}  // namespace fuzz
