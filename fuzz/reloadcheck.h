// Checks shared by the RELOAD targets: a walk over a loaded tree that reads
// every node through the node API and checks its links, and tree comparison.
#pragma once

#include "formats/reload.h"

#include <cstddef>
#include <string>

namespace fuzz {

struct WalkResult {
  size_t nodes = 0;
  bool all_loaded = true;  // every LOADNODE of the walk succeeded
};

// Visits node and everything below it: name, type, content, and the links of
// each child (parent, siblings, lastChild, childCount). With load_each, every
// node is first loaded with LOADNODE(node, false). A broken link, or more
// nodes than budget (a node takes at least 7 bytes of its file), is a finding.
WalkResult walk_tree(RELOAD::Node* node, bool load_each, size_t budget);

// "" when the two trees have the same names, types, values and shapes, else
// where they first differ. Floats compare by their bits.
std::string tree_difference(RELOAD::Node* a, RELOAD::Node* b);

// The document saved with SERIALIZEBIN to path and loaded back whole must be
// the tree it was; a save that fails is no finding (nothing is compared then).
void check_save_round_trip(RELOAD::Doc* doc, const std::string& path);

}  // namespace fuzz
