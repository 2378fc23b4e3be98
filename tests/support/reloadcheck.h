// A check of a RELOAD tree's links, for tests of everything that builds,
// edits or loads documents.
#pragma once

#include "formats/reload.h"

#include <gtest/gtest.h>

// Every node from top down: each child's parent is the node it hangs under,
// its previous and next siblings point back at it, the first and last child
// are the ends of the list and the child count is the list's length (for a
// not-loaded node, the children attached so far are at most the count). Every
// node belongs to top's document and has a valid name index, and every string
// value is followed by a 0 byte. A failure names the node by its path, each
// step as name#position (children counted from 0).
//
//   EXPECT_TRUE(tree_links_agree(doc));
testing::AssertionResult tree_links_agree(const RELOAD::Node* top);
// The same from the document's root, which has no parent or siblings; a
// document without a root passes.
testing::AssertionResult tree_links_agree(const RELOAD::Doc* doc);
