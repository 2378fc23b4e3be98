/*
 * Walks a document tree and reports the first place where its links, counts or values contradict
 * each other. The two tree_links_agree functions turn away null input and wrong roots, then hand a
 * start node to LinkCheck, which keeps a stack of nodes still to visit and a map from nodes seen
 * to their paths. check_node tests a node's own fields, then its child list, and puts the children
 * on the stack for their turn.
 */
#include "support/reloadcheck.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace RELOAD;

namespace {

class LinkCheck {
 public:
  explicit LinkCheck(const Node* top) : doc_(node_doc(top)) {}

  // Checks top and everything below it; "" when all agree, else what doesn't.
  std::string run(const Node* top) {
    std::vector<const Node*> todo{top};
    paths_[top] = "/" + name_of(top);
    while (!todo.empty()) {
      const Node* node = todo.back();
      todo.pop_back();
      std::string fault = check_node(node, todo);
      if (!fault.empty()) return paths_[node] + ": " + fault;
    }
    return "";
  }

 private:
  std::string describe(const Node* node) const {
    if (!node) return "null";
    auto it = paths_.find(node);
    return it != paths_.end() ? it->second : "a node outside the tree";
  }

  // Children are named before check_node has tested their index, so a bad index gives "?" here
  // instead of reading outside the names.
  std::string name_of(const Node* node) const {
    if (node->nameIndex < 0 || node->nameIndex >= doc_->nameCount) return "?";
    const char* name = doc_->names[node->nameIndex];
    return name ? name : "";
  }

  // The node's own fields and its child list; children go on todo.
  std::string check_node(const Node* node, std::vector<const Node*>& todo) {
    if (node_doc(node) != doc_) return "belongs to another document";
    if (node->nameIndex < 0 || node->nameIndex >= doc_->nameCount)
      return "name index " + std::to_string(node->nameIndex) + " outside the " + std::to_string(doc_->nameCount) +
             " names";
    if (node->type > ntString) return "type " + std::to_string(node->type);
    if (node->type == ntString) {
      const std::string length = std::to_string(node->strLength);
      if (node->strLength < 0) return "string of " + length + " bytes";
      if (!node->sval && node->strLength > 0) return "string of " + length + " bytes without bytes";
      if (node->sval && node->sval[node->strLength] != 0) return "string not followed by a 0 byte";
    }
    if (node->childCount < 0) return "child count " + std::to_string(node->childCount);

    const bool loaded = !(node->flags & nfNotLoaded);
    // The reference stays valid while children are added to the map, because a rehash of
    // unordered_map doesn't move its elements.
    const std::string& path = paths_[node];
    const Node* prev = nullptr;
    int32_t linked = 0;
    for (const Node* ch = node->firstChild; ch; ch = ch->nextSibling, ++linked) {
      // Tested before the child is counted: with a count of 2, a third link arrives with linked at
      // 2 and fails.
      if (linked >= node->childCount)
        return "more children linked than its count of " + std::to_string(node->childCount);
      // paths_ also serves as the set of nodes seen, so a loop in the links ends here rather than
      // running forever.
      if (paths_.count(ch)) return "child " + std::to_string(linked) + " is " + describe(ch) + " again";
      paths_[ch] = path + "/" + name_of(ch) + "#" + std::to_string(linked);
      if (ch->parent != node) return "child " + paths_[ch] + " has parent " + describe(ch->parent);
      if (ch->prevSibling != prev)
        return "child " + paths_[ch] + " has previous sibling " + describe(ch->prevSibling) + ", not " + describe(prev);
      todo.push_back(ch);
      prev = ch;
    }
    if (node->lastChild != prev) return "last child is " + describe(node->lastChild) + ", not " + describe(prev);
    // A not-loaded node may have fewer children than counted; too many were already caught in the
    // loop.
    if (loaded && linked != node->childCount)
      return std::to_string(linked) + " children linked, " + std::to_string(node->childCount) + " counted";
    return "";
  }

  const Doc* doc_;
  std::unordered_map<const Node*, std::string> paths_;
};

}  // namespace

testing::AssertionResult tree_links_agree(const Node* top) {
  if (!top) return testing::AssertionFailure() << "no tree (null node)";
  LinkCheck check(top);
  const std::string fault = check.run(top);
  if (!fault.empty()) return testing::AssertionFailure() << fault;
  return testing::AssertionSuccess();
}

testing::AssertionResult tree_links_agree(const Doc* doc) {
  if (!doc) return testing::AssertionFailure() << "no document";
  const Node* root = doc->root;
  if (!root) return testing::AssertionSuccess();
  // LinkCheck takes its document from the node, so a root of another document would go unnoticed
  // there.
  if (node_doc(root) != doc) return testing::AssertionFailure() << "the root belongs to another document";
  // The walk tests only the links of children, so the root's own are tested here.
  if (root->parent || root->prevSibling || root->nextSibling)
    return testing::AssertionFailure() << "the root has a parent or siblings";
  return tree_links_agree(root);
}
