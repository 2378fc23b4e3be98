// append_child_by_name_index inline, for writers that build a large document
// node by node (a saved game's state is tens of thousands of nodes): the
// node comes straight from the document's heap. A null parent, an index
// outside the table or a parent not loaded yet take the out-of-line form.
#pragma once

#include "formats/reload.h"
#include "formats/reloadheap.h"

namespace RELOAD {

inline Node* append_child_inline(Node* parent, int32_t index) {
  if (!parent || index < -1 || index >= node_doc(parent)->nameCount || (parent->flags & nfNotLoaded)) [[unlikely]]
    return append_child_by_name_index(parent, index);
  return append_new_child(parent, index);
}

inline Node* append_child_inline(Node* parent, int32_t index, int64_t value) {
  Node* child = append_child_inline(parent, index);
  if (child) {
    child->type = ntInteger;
    child->ival = value;
  }
  return child;
}

}  // namespace RELOAD
