// The private heap of RELOAD documents, shared by the node API (reload.cpp),
// the file reader and the inline appends (reloadappend.h), which take their
// nodes from it inline. Internal to the formats module: other modules reach
// it through reloadappend.h alone.
#pragma once

#include "formats/reload.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// Under AddressSanitizer freed heap blocks are poisoned, so a use after
// FREENODE is caught although the memory stays in the document's chunks.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define RELOAD_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define RELOAD_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define RELOAD_POISON(p, n) ((void)(p), (void)(n))
#define RELOAD_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// ===========================================================================
// The private heap
//
// Small blocks (up to kSmallMax bytes) are carved from chunks and recycled
// through one free list per 8-byte size class; larger ones are malloc'd one by
// one and kept on a list. Every block has an 8-byte tag in front, except nodes,
// which come from slabs of their own: 16 KB pages, each headed by the
// document's pointer, so that a node finds its document by its address; slabs
// double from one page to 2 MB (a huge page where the system gives them).
// Blocks are zeroed when handed out, while they are about to be written
// anyway. Destroying the heap frees the chunks, the slabs and the large
// blocks, so a document is released without walking its nodes.

namespace RELOAD {

struct Heap {
  struct Chunk {
    Chunk* next;
    size_t size;  // bytes after this header
  };
  struct BlockTag {
    uint32_t size;   // bytes asked for
    uint32_t klass;  // size class (capacity klass * 8); 0 for a large block
  };
  // The head of a node slab, in its first page; the other pages start with
  // the doc pointer alone. Nodes follow, one cache line each.
  struct alignas(64) NodeSlab {
    Doc* doc;  // first: node_doc reads it
    NodeSlab* next;
    size_t size;  // bytes, a power of 2 from kNodePageBytes to kMaxSlab
  };
  struct LargeBlock {
    LargeBlock* prev;
    LargeBlock* next;
    size_t capacity;
    BlockTag tag;  // directly before the block's bytes
  };

  static constexpr size_t kAlign = 8;
  static constexpr size_t kSmallMax = 1024;
  static constexpr size_t kClasses = kSmallMax / kAlign + 1;
  static constexpr size_t kFirstChunk = 4096;
  static constexpr size_t kMaxChunk = 1 << 20;
  static constexpr size_t kMaxBlock = 0x7FFFFFF0;  // bytes; sizes are 32-bit
  static constexpr size_t kMaxSlab = 2u << 20;

  explicit Heap(Doc* owner) : doc(owner) {}

  Doc* doc;
  Chunk* chunks = nullptr;
  char* bump = nullptr;
  char* bump_end = nullptr;
  size_t next_chunk = kFirstChunk;
  void* free_lists[kClasses] = {};
  void* free_nodes = nullptr;
  NodeSlab* slabs = nullptr;
  size_t next_slab = kNodePageBytes;
  char* node_bump = nullptr;  // the rest of the current page
  char* node_end = nullptr;   // its end: the next page
  char* slab_end = nullptr;   // the end of the newest slab
  LargeBlock* large = nullptr;
  int64_t in_use = 0;  // bytes asked for by the blocks in use

  static BlockTag* tag_of(void* p) { return static_cast<BlockTag*>(p) - 1; }
  static LargeBlock* large_of(void* p) {
    return reinterpret_cast<LargeBlock*>(reinterpret_cast<char*>(tag_of(p)) - offsetof(LargeBlock, tag));
  }
  size_t capacity(void* p) {
    BlockTag* tag = tag_of(p);
    return tag->klass ? tag->klass * kAlign : large_of(p)->capacity;
  }

  void* allocate(size_t bytes) {
    if (bytes > kMaxBlock) return nullptr;
    void* p;
    if (bytes <= kSmallMax) {
      size_t klass = bytes ? (bytes + kAlign - 1) / kAlign : 1;
      size_t cap = klass * kAlign;
      if (free_lists[klass]) {
        p = free_lists[klass];
        RELOAD_UNPOISON(p, cap);
        free_lists[klass] = *static_cast<void**>(p);
      } else {
        char* block = carve(sizeof(BlockTag) + cap);
        if (!block) return nullptr;
        p = block + sizeof(BlockTag);
      }
      std::memset(p, 0, cap);
      *tag_of(p) = {static_cast<uint32_t>(bytes), static_cast<uint32_t>(klass)};
    } else {
      auto* block = static_cast<LargeBlock*>(std::calloc(1, sizeof(LargeBlock) + bytes));
      if (!block) return nullptr;
      block->capacity = bytes;
      block->tag = {static_cast<uint32_t>(bytes), 0};
      link_large(block);
      p = block + 1;
    }
    in_use += static_cast<int64_t>(bytes);
    return p;
  }

  void* reallocate(void* p, size_t bytes) {
    if (!p) return allocate(bytes);
    if (bytes > kMaxBlock) return nullptr;
    BlockTag* tag = tag_of(p);
    size_t old = tag->size;
    if (bytes <= capacity(p)) {
      // Bytes between the old and the new end may hold what a shrink left.
      if (bytes > old) std::memset(static_cast<char*>(p) + old, 0, bytes - old);
      tag->size = static_cast<uint32_t>(bytes);
      in_use += static_cast<int64_t>(bytes) - static_cast<int64_t>(old);
      return p;
    }
    if (!tag->klass && bytes > kSmallMax) {
      LargeBlock* block = large_of(p);
      unlink_large(block);
      auto* grown = static_cast<LargeBlock*>(std::realloc(block, sizeof(LargeBlock) + bytes));
      if (!grown) {
        link_large(block);
        return nullptr;
      }
      char* data = reinterpret_cast<char*>(grown + 1);
      std::memset(data + old, 0, bytes - old);
      grown->capacity = bytes;
      grown->tag.size = static_cast<uint32_t>(bytes);
      link_large(grown);
      in_use += static_cast<int64_t>(bytes) - static_cast<int64_t>(old);
      return data;
    }
    void* q = allocate(bytes);
    if (!q) return nullptr;
    std::memcpy(q, p, old < bytes ? old : bytes);
    release(p);
    return q;
  }

  void release(void* p) {
    if (!p) return;
    BlockTag* tag = tag_of(p);
    in_use -= tag->size;
    if (tag->klass) {
      *static_cast<void**>(p) = free_lists[tag->klass];
      free_lists[tag->klass] = p;
      RELOAD_POISON(p, tag->klass * kAlign);
    } else {
      LargeBlock* block = large_of(p);
      unlink_large(block);
      std::free(block);
    }
  }

  // size bytes of a large block, not cleared (the caller fills them).
  void* allocate_uncleared(size_t bytes) {
    if (bytes > kMaxBlock) return nullptr;
    auto* block = static_cast<LargeBlock*>(std::malloc(sizeof(LargeBlock) + bytes));
    if (!block) return nullptr;
    block->capacity = bytes;
    block->tag = {static_cast<uint32_t>(bytes), 0};
    link_large(block);
    in_use += static_cast<int64_t>(bytes);
    return block + 1;
  }

  // Raw memory for one Node (the caller constructs it).
  void* allocate_node() {
    void* p = free_nodes;
    if (p) {
      RELOAD_UNPOISON(p, sizeof(Node));
      free_nodes = *static_cast<void**>(p);
    } else {
      if (node_bump == node_end && !next_page()) return nullptr;
      p = node_bump;
      node_bump += sizeof(Node);
    }
    in_use += static_cast<int64_t>(sizeof(Node));
    return p;
  }

  void release_node(Node* node) {
    *reinterpret_cast<void**>(node) = free_nodes;
    free_nodes = node;
    RELOAD_POISON(node, sizeof(Node));
    in_use -= static_cast<int64_t>(sizeof(Node));
  }

  void destroy_all();

 private:
  // size bytes (a multiple of kAlign) from the current chunk or a new one.
  char* carve(size_t size) {
    if (static_cast<size_t>(bump_end - bump) < size && !new_chunk(size)) return nullptr;
    char* p = bump;
    bump += size;
    return p;
  }
  bool new_chunk(size_t need);
  bool next_page();
  void link_large(LargeBlock* block) {
    block->prev = nullptr;
    block->next = large;
    if (large) large->prev = block;
    large = block;
  }
  void unlink_large(LargeBlock* block) {
    if (block->prev) block->prev->next = block->next;
    else large = block->next;
    if (block->next) block->next->prev = block->prev;
  }
};

static_assert(sizeof(Heap::Chunk) % Heap::kAlign == 0);
static_assert(sizeof(Heap::LargeBlock) % Heap::kAlign == 0);
static_assert(sizeof(Node) == 64 && alignof(Heap::NodeSlab) == 64);
static_assert((kNodePageBytes - sizeof(Heap::NodeSlab)) % sizeof(Node) == 0);

// Appends child at the end of parent's list; the caller keeps childCount.
inline void link_last_child(Node* parent, Node* child) {
  child->parent = parent;
  child->nextSibling = nullptr;
  child->prevSibling = parent->lastChild;
  if (parent->lastChild) parent->lastChild->nextSibling = child;
  else parent->firstChild = child;
  parent->lastChild = child;
}

// A new node named by the name table's entry index (-1: none, not checked),
// appended to parent; a new node can't be parent's ancestor nor the root, so
// ADDCHILD's checks are left out. Null when out of memory.
inline Node* append_new_child(Node* parent, int32_t index) {
  void* mem = node_doc(parent)->heap->allocate_node();
  if (!mem) [[unlikely]] return nullptr;
  Node* child = new (mem) Node();  // value-initialised: all zero
  child->nameIndex = static_cast<int16_t>(index);
  link_last_child(parent, child);
  parent->childCount++;
  return child;
}

// For the reader: a new detached node of the document taking name index
// nameIndex (0 .. nameCount - 1, not checked), all else zero. Null when out of memory.
inline Node* new_loaded_node(Doc* doc, int16_t nameIndex) {
  void* mem = doc->heap->allocate_node();
  if (!mem) [[unlikely]] return nullptr;
  Node* node = new (mem) Node();  // value-initialised: all zero
  node->nameIndex = nameIndex;
  return node;
}

// For the reader: size bytes from the document's heap, not cleared (the reader
// fills them); released with the document. Null when out of memory.
inline uint8_t* new_loaded_bytes(Doc* doc, size_t size) {
  return static_cast<uint8_t*>(doc->heap->allocate_uncleared(size));
}

}  // namespace RELOAD
