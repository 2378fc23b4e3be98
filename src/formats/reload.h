// RELOAD documents: trees of named nodes holding an integer, a float or a byte
// string each, with a per-document name table and a private heap that is freed
// in one go. The node API is free functions over Node*; booleans are C++ bool.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct BufferedFile;  // formats/bufferedfile.h

namespace RELOAD {

struct Doc;
struct Node;
struct Heap;  // the document's private heap (reload.cpp)
struct LazyExtents;  // where not-loaded nodes end in the file (the reader's)

enum NodeType : uint8_t {
  ntNull = 0,
  ntInteger = 1,
  ntFloat = 2,
  ntString = 3,
};

// Node.flags
enum NodeFlags : uint8_t {
  nfNotLoaded = 1,    // lazy loading: children still in the file at filePosition
  nfProvisional = 2,  // dropped by REMOVEPROVISIONALNODES unless something ends up below it
  nfSharedBytes = 4,  // sval points into the loaded file's bytes, not a block of its own
};

// Maps a name to its name-table index; items and buckets live in the heap of
// `doc`. Items keep the key pointer they were given, never a copy.
struct HashItem {
  const char* key;
  int32_t value;
  HashItem* next;
};

struct HashTable {
  HashItem** buckets;
  uint32_t bucketCount;
  Doc* doc;
  uint32_t (*hash)(const char* key);
};

// One cache line a node. Nodes come from aligned pages of the document's heap,
// each headed by the document's pointer (node_doc); the name is the document's
// name-table entry nameIndex (node_name). A loaded document costs 64 bytes per
// node, and keeps the file's bytes, where its string values stay.
struct Node {
  union {
    int64_t ival;  // ntInteger
    double fval;   // ntFloat
    char* sval;    // ntString: strLength bytes and a 0 byte after them, in the heap
                   // (with nfSharedBytes, in the loaded file's bytes)
  };
  Node* firstChild;
  Node* lastChild;
  Node* parent;
  Node* nextSibling;
  Node* prevSibling;
  int32_t strLength;
  // Child count; for a not-loaded node the count stored in the file.
  int32_t childCount;
  int32_t filePosition;  // lazy loading: file offset of the first child while nfNotLoaded
  // Index of the name in the document's name table; -1 when the name could not
  // be added to the table. Always the first index of its name: a loader meeting
  // a name twice in a file's name table maps the later index to the first.
  int16_t nameIndex;
  NodeType type;
  uint8_t flags;  // NodeFlags
};

// Bytes (and alignment) of a page of nodes; its first 64 bytes hold the
// document's pointer.
constexpr uintptr_t kNodePageBytes = 16384;

// The document the node was created in; never changes.
inline Doc* node_doc(const Node* node) {
  return *reinterpret_cast<Doc* const*>(reinterpret_cast<uintptr_t>(node) & ~(kNodePageBytes - 1));
}

struct Doc {
  Node* root;

  // Name table: entry 0 is the empty name. Indices are 16-bit, so at most 32768
  // entries (32767 names besides the empty one).
  char** names;
  int32_t nameCount;
  int32_t nameCapacity;
  HashTable* nameHash;  // 65 buckets, HASHZSTRING

  Heap* heap;

  // Lazy loading (binary reader)
  bool lazy;
  FILE* lazyFile;  // the still open file of a lazily loaded document, else null
  // The first index of each file name index, when the file's name table holds
  // a name twice (null when it doesn't); in the heap.
  int16_t* nameRemap;
  int32_t nameRemapLength;  // entries of nameRemap
  // Where each not-loaded node with children ends, so that its finishing load
  // checks the node's size as a whole load does; null until a lazy read needs it.
  LazyExtents* lazyExtents;

  // Name-id table of one reading module (BUILDNAMEINDEXTABLE), in the heap
  uint32_t nameIndexOwner;   // 0 before a table is built
  int16_t* nameIndexTable;   // the module's name id per name index, 0 = none
  int32_t nameIndexLength;   // entries of nameIndexTable
  uint8_t* nameIndexDone;    // bit t set: the module's list t is merged
  int32_t nameIndexDoneSize; // bytes of nameIndexDone

  // Recent name look-ups, by the address of the name asked for (writers pass
  // the same literals over and over); an entry counts only while the name at
  // its index still equals the name asked for. Cleared when the table is
  // replaced.
  static constexpr int32_t kNameCacheSize = 64;
  const char* nameCacheKey[kNameCacheSize];
  int16_t nameCacheIndex[kNameCacheSize];

  // A node was marked provisional (MARKPROVISIONAL): the writer looks for
  // provisional nodes to drop only then.
  bool provisionalMarked;
};

// The node's name in its document's name table; null without a valid index.
inline const char* node_name(const Node* node) {
  return node->nameIndex >= 0 ? node_doc(node)->names[node->nameIndex] : nullptr;
}

// ---- Documents and memory

// A new empty document, or null when its heap can't be made.
Doc* CREATEDOCUMENT();
// Closes lazyFile and releases every node, value and name of the document at once.
void FREEDOCUMENT(Doc* doc);
Node* DOCUMENTROOT(Doc* doc);
// The node becomes the root; a different previous root is freed with its subtree.
void SETROOTNODE(Doc* doc, Node* node);
// Bytes of the blocks in use in the document's heap; 0 for a null document.
int64_t DOCUMENTMEMORYUSAGE(Doc* doc);

bool RHEAPINIT(Doc* doc);
// Zero-filled block from the document's heap; null on failure or for a null document.
void* RCALLOCATE(size_t bytes, Doc* doc);
// Resizes a block (null ptr: a new block); bytes added at the end are zero. Null
// on failure, the old block then stays valid.
void* RREALLOCATE(void* ptr, Doc* doc, size_t bytes);
void RDEALLOCATE(void* ptr, Doc* doc);
bool RHEAPDESTROY(Doc* doc);

// ---- Names

// The name hash: the name taken two bytes at a time as little-endian signed
// 16-bit words w, h = h * 32769 + w (32-bit, wrapping), until a 0 byte. Readers
// store these values precomputed, so it is constexpr.
constexpr uint32_t HASHZSTRING(const char* name) {
  uint32_t h = 0;
  if (!name) return h;
  for (const char* p = name;; p += 2) {
    if (p[0] == 0) return h;
    auto lo = static_cast<uint8_t>(p[0]);
    auto hi = static_cast<uint8_t>(p[1]);
    auto word = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    h = h * 32769u + static_cast<uint32_t>(static_cast<int32_t>(word));
    if (p[1] == 0) return h;
  }
}

HashTable* CREATEHASHTABLE(Doc* doc, uint32_t (*hash)(const char*), uint32_t bucketCount);
// Appends {key, value} at the end of the key's bucket chain.
void ADDITEM(HashTable* table, const char* key, int32_t value);
// Value of the n-th item (n from 1) with the key; 0 when none.
int32_t FINDITEM(HashTable* table, const char* key, int32_t n);
// Frees the n-th item with the key, or all of them for n = -1.
void REMOVEKEY(HashTable* table, const char* key, int32_t n);
void DESTROYHASHTABLE(HashTable* table);
// Index of the name in the document's name table; 0 for "", -1 when absent.
int32_t FINDSTRINGINTABLE(const char* name, Doc* doc);
// Index of the name, adding a copy when new; -1 when the table can't grow.
int32_t ADDSTRINGTOTABLE(const char* name, Doc* doc);

// ---- Creating, naming and linking nodes
// Name arguments are C strings; where a name is optional, null means any name.

Node* CREATENODE(Doc* doc, const char* name);
Node* CREATENODE(Node* node, const char* name);  // in the node's document
void RENAMENODE(Node* node, const char* name);
// Appends the child (taken from its old parent) as the parent's last child.
// Doesn't finish loading the parent.
void ADDCHILD(Node* parent, Node* child);
void ADDSIBLINGAFTER(Node* sibling, Node* node);
void ADDSIBLINGBEFORE(Node* sibling, Node* node);
void REMOVEPARENT(Node* node);
void SWAPSIBLINGNODES(Node* a, Node* b);
void SWAPNODENEXT(Node* node);
void SWAPNODEPREV(Node* node);

Node* APPENDCHILDNODE(Node* parent, const char* name);
Node* APPENDCHILDNODE(Node* parent, const char* name, int64_t value);
Node* APPENDCHILDNODE(Node* parent, const char* name, double value);
Node* APPENDCHILDNODE(Node* parent, const char* name, const std::string& value);
// The first child of that name (appended when absent) with the new content.
Node* SETCHILDNODE(Node* parent, const char* name);
Node* SETCHILDNODE(Node* parent, const char* name, int64_t value);
Node* SETCHILDNODE(Node* parent, const char* name, double value);
Node* SETCHILDNODE(Node* parent, const char* name, const std::string& value);
Node* GETORCREATECHILD(Node* parent, const char* name);
// Appends a child named by the document's name-table index (as ADDSTRINGTOTABLE
// gave it, -1 included), for writers that look each of their names up once;
// null for a null parent or an index outside the table.
Node* append_child_by_name_index(Node* parent, int32_t index);
// The same with an integer value.
Node* append_child_by_name_index(Node* parent, int32_t index, int64_t value);

void FREENODE(Node* node);
void FREECHILDREN(Node* node);
void FREECHILDNODE(Node* parent, const char* name);
// Deep copy into target (null: the node's own document); the copy is detached
// and carries no flags.
Node* CLONENODETREE(Node* node, Doc* target = nullptr);
void MARKPROVISIONAL(Node* node);
void REMOVEPROVISIONALNODES(Node* node);

// ---- Navigating (child positions count from 0)

Node* FIRSTCHILD(Node* node, const char* name = nullptr);
Node* NEXTSIBLING(Node* node, const char* name = nullptr);  // never loads
Node* PREVSIBLING(Node* node, const char* name = nullptr);  // never loads
Node* NODEPARENT(Node* node);
int32_t NUMCHILDREN(Node* node);
int32_t COUNTCHILDREN(Node* node, const char* name);
Node* CHILDBYINDEX(Node* node, int32_t index, const char* name = nullptr);
Node* GETCHILDBYNAME(Node* node, const char* name);
Node* GETCHILDBYCONTENT(Node* node, int64_t value, const char* name = nullptr, bool reverse = false);
Node* FINDDESCENDENTBYNAME(Node* node, const char* name);
// First child whose entry in the document's name-id table is id.
Node* GETCHILDBYNAMEINDEX(Node* node, int32_t id);
// True when ancestor is node itself or above it.
bool NODEHASANCESTOR(Node* node, Node* ancestor);
Doc* GETDOCUMENT(Node* node);
std::string NODENAME(Node* node);
NodeType NODETYPE(Node* node);

// ---- Content (a null node: nothing done, or the default)

void SETCONTENT(Node* node);
void SETCONTENT(Node* node, int64_t value);
void SETCONTENT(Node* node, double value);
void SETCONTENT(Node* node, const std::string& value);  // all bytes, 0 bytes included
// A string of length bytes, copied from bytes when not null, else zeros.
void SETCONTENT(Node* node, const char* bytes, int32_t length);

// Strings read as numbers: leading white space, an optional sign and decimal
// digits up to the first other character; "&H", "&O", "&B" (any case) read hex,
// octal, binary and "&" followed by digits octal. GETINTEGER reads 32 bits
// (wrapping) and sign-extends; floats round halves to even.
int64_t GETINTEGER(Node* node);
double GETFLOAT(Node* node);
// Integers in decimal, floats as "%.16g", strings as they are.
std::string GETSTRING(Node* node);
char* GETZSTRING(Node* node);  // the string's bytes, writable in place; null unless a string
int32_t GETZSTRINGSIZE(Node* node);
// String nodes only: new length, zero-filled growth, 0 byte kept after the end.
char* RESIZEZSTRING(Node* node, int32_t length);

int64_t GETCHILDNODEINT(Node* node, const char* name, int64_t defaultValue = 0);
std::string GETCHILDNODESTR(Node* node, const char* name, const std::string& defaultValue = "");
double GETCHILDNODEFLOAT(Node* node, const char* name, double defaultValue = 0.0);
bool GETCHILDNODEBOOL(Node* node, const char* name, bool defaultValue = false);
bool GETCHILDNODEEXISTS(Node* node, const char* name);
void TOGGLECHILDNODE(Node* node, const char* name);
void TOGGLEBOOLCHILDNODE(Node* node, const char* name);
// Whether GETSTRING of the node would be read back as the same number.
bool NODECOMPRESSIBLE(Node* node);

// Integer arguments of any width take the 64-bit integer forms (a plain int
// would otherwise be ambiguous between int64_t and double).
template <std::integral T>
inline void SETCONTENT(Node* node, T value) {
  SETCONTENT(node, static_cast<int64_t>(value));
}
template <std::integral T>
inline Node* APPENDCHILDNODE(Node* parent, const char* name, T value) {
  return APPENDCHILDNODE(parent, name, static_cast<int64_t>(value));
}
template <std::integral T>
inline Node* SETCHILDNODE(Node* parent, const char* name, T value) {
  return SETCHILDNODE(parent, name, static_cast<int64_t>(value));
}

// ---- Binary file format
// "RELD", version byte 1, the 32-bit header size 13 and the 32-bit offset of
// the name table; the root node from offset 13; then the name table. A node is
// a 32-bit size (the bytes after it, children included), a VLI name index, a
// type byte (0 null, 1..4 signed 8/16/32/64-bit, 5 double, 6 VLI length and
// bytes), a VLI child count and the children. Fixed-width fields little-endian.

// LOADDOCUMENT options
constexpr int32_t kLoadAll = 1;    // read the whole tree now and close the file; else lazily
constexpr int32_t kLoadQuiet = 2;  // no log line when the file can't be opened

// Files nest at most this many levels below the root; deeper ones don't load
// and aren't written.
constexpr int32_t kMaxNodeDepth = 1000;

// Reads a RELOAD file; null (logged) when it can't be opened or is damaged. A
// lazy document keeps the file open and reads children when first looked at;
// what it reads is checked as a whole load checks it, so once every node is
// loaded both have accepted the same files.
Doc* LOADDOCUMENT(const std::string& path, int32_t options);
// Reads the name table at the file's position into the document's table, in
// place of the names it held (logged and left alone for a count that can't be
// right). A name stored twice keeps both indices; nodes read later take the first.
void LOADSTRINGTABLE(FILE* file, Doc* doc);
// Reads one node at the file's position, its subtree too unless the document is
// lazy and force is false. Null (logged) for a damaged node.
Node* LOADNODE(FILE* file, Doc* doc, bool force);
// The finishing load of a not-loaded node: reads its children (recursive: their
// whole subtrees) from the document's open file. True when done or already
// loaded; false for a null node or a failure.
bool LOADNODE(Node* node, bool recursive);

// Writes the document to path + ".tmp" and renames that over path, so the old
// file survives any failure. Provisional nodes are dropped first; a lazy
// document is loaded whole and its file closed. False (reported, the .tmp file
// removed) when path wasn't replaced.
bool SERIALIZEBIN(const std::string& path, Doc* doc);
// Writes node and its subtree at the file's position, first loading what is
// still in a lazy document's file. False (reported, nothing written) for a null
// node, a node without a valid name index, a failed load, nesting deeper than
// kMaxNodeDepth or a subtree past 2 GiB.
bool SERIALIZEBIN(Node* node, BufferedFile* file, Doc* doc);

// Variable-length signed integer of the binary format: first byte bit 7 more
// follows, bit 6 negative (magnitude stored as the one's complement), bits 0-5
// the low magnitude bits; then 7 bits per byte, lowest group first.
constexpr int kMaxVLIBytes = 10;
// Writes 1 to 10 bytes to out; returns their number.
int vli_encode(int64_t value, uint8_t out[kMaxVLIBytes]);
// Reads one VLI from the size bytes at data into *value; returns the bytes
// taken, or 0 (and *value 0) when the data ends inside it. Magnitude bits past
// 64 are dropped.
size_t vli_decode(const uint8_t* data, size_t size, int64_t* value);

// One VLI from a C file; 0 when the file ends inside it.
int64_t READVLI(FILE* file);
void WRITEVLI(BufferedFile* file, int64_t value);
// The same on a file number of os/fileio.h at its position: a failed read
// gives 0, a failed write is a run-time error.
int64_t READVLI(int32_t fnum);
void WRITEVLI(int32_t fnum, int64_t value);

}  // namespace RELOAD
