// The RELOAD file's readers: the whole load (from the file's bytes in memory),
// the lazy load (from the open file) and the finishing load of a not-loaded
// node. One node reader, Loader, serves all three.
#include "formats/reload.h"

#include "formats/reloadfile.h"
#include "formats/reloadheap.h"

#include "os/debug.h"
#include "os/recentfiles.h"
#include "util/util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace RELOAD {

using namespace binary;

namespace {

// The smallest node: size field, one-byte name index, type byte, one-byte count.
constexpr int64_t kMinNodeBytes = 7;
// Stored names besides the empty one; name indices are signed 16-bit.
constexpr int64_t kMaxStoredNames = 32767;
// What a lazy reader fetches at a time. A read costs about as much as copying
// 15 KB more, so while the heads of a node's children lie less than kFarGap
// apart (going by the last gap) the rest of them come in reads of kNearBlock
// to kTreeBlock bytes; heads further apart come one by one (kFarBlock). Whole
// subtrees and the name table go in kTreeBlock pieces.
constexpr size_t kFarBlock = 512;
constexpr size_t kNearBlock = 4096;
constexpr size_t kTreeBlock = 65536;
constexpr int64_t kFarGap = 8192;

long long ll(int64_t n) { return static_cast<long long>(n); }

// A debug log line of the node reader, kept out of its hot path.
[[gnu::cold, gnu::noinline, gnu::format(printf, 1, 2)]] void log_line(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  DEBUG(text);
}

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Bytes in the file; -1 when it isn't a regular file (or can't be asked).
int64_t regular_file_size(FILE* file) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Up to n bytes at offset of the file fd into out; the number read (short at
// the end of the file or on a read error).
size_t read_at(int fd, void* out, size_t n, int64_t offset) {
  size_t got = 0;
  while (got < n) {
    const off_t at = static_cast<off_t>(offset) + static_cast<off_t>(got);
    const ssize_t r = pread(fd, static_cast<uint8_t*>(out) + got, n - got, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// The message of a node whose children don't end where its size says.
[[gnu::cold]] void log_size_mismatch(int64_t read, int32_t size) {
  log_line("GOSH-diddly-DARN-it! Why did we read %lld bytes instead of %d!?", ll(read), size);
}

// Appends child at the end of parent's list; the count is the one from the file.
void link_loaded_child(Node* parent, Node* child) {
  child->parent = parent;
  child->prevSibling = parent->lastChild;
  if (parent->lastChild) parent->lastChild->nextSibling = child;
  else parent->firstChild = child;
  parent->lastChild = child;
}

}  // namespace

struct LazyExtents {
  struct Extent {
    int64_t start;  // the position after the node's size field
    int32_t size;   // the size field
  };
  std::unordered_map<const Node*, Extent> of;
};

namespace {

// Notes where a node read in the lazy form ends; false when out of memory.
bool remember_extent(Doc* doc, const Node* node, int64_t start, int32_t size) {
  try {
    if (!doc->lazyExtents) doc->lazyExtents = new LazyExtents;
    doc->lazyExtents->of.insert_or_assign(node, LazyExtents::Extent{start, size});
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

const LazyExtents::Extent* find_extent(const Doc* doc, const Node* node) {
  if (!doc->lazyExtents) return nullptr;
  auto it = doc->lazyExtents->of.find(node);
  return it != doc->lazyExtents->of.end() ? &it->second : nullptr;
}

// ===========================================================================
// Reading

// The bytes of a RELOAD file, read the way a C file reads: past the end a byte
// reads as end of file (-1), a fixed-width field keeps zeros for what it
// didn't get and the position stays at the end. Two sources share this
// interface: MemoryIn (a whole file in memory) and FileIn (a window over an
// open file, refilled on demand, for lazy documents).

// Little-endian n-byte field at p (n up to 8).
inline uint64_t load_le(const uint8_t* p, size_t n) __attribute__((always_inline));
inline uint64_t load_le(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, n);
  } else {
    for (size_t i = n; i-- > 0;) v = v << 8 | p[i];
  }
  return v;
}

// A VLI's first byte when it is its only one.
inline int64_t single_byte_vli(uint8_t b) {
  const int64_t magnitude = b & 0x3F;
  return magnitude ^ -static_cast<int64_t>((b >> 6) & 1);  // bit 6: the one's complement
}

// Zero bytes after a whole file in memory: room for the 0 after a string at
// its end, and for reading a node's size field before checking it.
constexpr size_t kBytesAfter = 8;

// The whole file in memory, in a block of the document's heap with
// kBytesAfter more after it. String values stay where they are in it
// (take_in_place).
class MemoryIn {
 public:
  // origin: the file position of bytes[0] (a piece of the file from there to
  // its end, or to where the nodes read from it end).
  MemoryIn(uint8_t* bytes, int64_t size, int64_t origin = 0)
      : bytes_(bytes), p_(bytes), end_(bytes + size), origin_(origin) {}

  int64_t pos() const { return p_ - bytes_ + origin_; }
  int64_t size() const { return end_ - bytes_ + origin_; }
  // Positions outside the bytes go to their end.
  void seek(int64_t p) { p_ = p < origin_ || p > size() ? end_ : bytes_ + (p - origin_); }

  // The next n bytes where they lie (n not past the end); the byte after them
  // may be overwritten once it has been read.
  uint8_t* take_in_place(size_t n) {
    uint8_t* at = p_;
    p_ += n;
    return at;
  }

  int get() { return p_ < end_ ? *p_++ : -1; }

  void read(void* out, size_t n) {
    size_t got = static_cast<size_t>(end_ - p_) < n ? static_cast<size_t>(end_ - p_) : n;
    if (got) std::memcpy(out, p_, got);
    if (got < n) std::memset(static_cast<uint8_t*>(out) + got, 0, n - got);
    p_ += got;
  }

  template <size_t n>
  uint64_t read_le() {
    if (static_cast<size_t>(end_ - p_) >= n) {
      uint64_t v = load_le(p_, n);
      p_ += n;
      return v;
    }
    uint8_t bytes[8];
    read(bytes, n);
    return load_le(bytes, n);
  }

  int64_t read_vli() {
    if (p_ < end_ && !(*p_ & 0x80)) return single_byte_vli(*p_++);
    int64_t v;
    size_t used = vli_decode(p_, static_cast<size_t>(end_ - p_), &v);
    if (used) {
      p_ += used;
      return v;
    }
    p_ = end_;  // it ran into the end of the file, which reads as 0
    return 0;
  }

 private:
  uint8_t* bytes_;
  uint8_t* p_;
  uint8_t* end_;
  int64_t origin_;
};

// A window over an open file, read with pread so that the stream's own
// position and buffer don't matter; a failed read counts as the end of the file.
class FileIn {
 public:
  // size: the file's length; block: bytes to fetch at a time.
  FileIn(FILE* file, int64_t size, size_t block) : fd_(fileno(file)), size_(size), block_(block) {}

  int64_t pos() const { return pos_; }
  int64_t size() const { return size_; }
  void seek(int64_t p) { pos_ = p < 0 || p > size_ ? size_ : p; }
  // heads more node heads follow, the last gap bytes apart: the next reads
  // take as much as will likely be wanted of them.
  void expect(int64_t heads, int64_t gap) {
    const int64_t span = heads * gap + 64;
    block_ = gap > kFarGap                              ? kFarBlock
             : span < static_cast<int64_t>(kNearBlock) ? kNearBlock
             : span > static_cast<int64_t>(kTreeBlock) ? kTreeBlock
                                                       : static_cast<size_t>(span);
  }

  int get() {
    size_t got;
    const uint8_t* p = view(1, &got);
    if (!got) return -1;
    ++pos_;
    return *p;
  }

  void read(void* out, size_t n) {
    size_t got;
    if (n > kTreeBlock && !in_window(n)) {
      // A long string goes straight to where it belongs.
      const int64_t left = size_ - pos_;
      got = read_at(fd_, out, static_cast<int64_t>(n) < left ? n : static_cast<size_t>(left), pos_);
    } else {
      const uint8_t* p = view(n, &got);
      if (got) std::memcpy(out, p, got);
    }
    if (got < n) std::memset(static_cast<uint8_t*>(out) + got, 0, n - got);
    pos_ += static_cast<int64_t>(got);
  }

  template <size_t n>
  uint64_t read_le() {
    uint8_t bytes[8];
    read(bytes, n);
    return load_le(bytes, n);
  }

  int64_t read_vli() {
    size_t got;
    const uint8_t* p = view(kMaxVLIBytes, &got);
    int64_t v;
    size_t used = vli_decode(p, got, &v);
    if (used) {
      pos_ += static_cast<int64_t>(used);
      return v;
    }
    // Longer than 10 bytes, or cut short.
    return read_vli_bytewise([this](int* b) { return (*b = get()) >= 0; });
  }

 private:
  bool in_window(size_t n) const {
    return pos_ >= base_ && pos_ - base_ + static_cast<int64_t>(n) <= static_cast<int64_t>(avail_);
  }

  // Bytes from pos in memory: n of them, fewer only at the end of the file.
  const uint8_t* view(size_t n, size_t* got) {
    const int64_t left = size_ - pos_;
    const size_t want = static_cast<int64_t>(n) < left ? n : static_cast<size_t>(left > 0 ? left : 0);
    if (!in_window(want)) refill(want);
    if (!in_window(0)) {
      *got = 0;
      return window_.data();
    }
    const size_t have = avail_ - static_cast<size_t>(pos_ - base_);
    *got = want < have ? want : have;
    return window_.data() + (pos_ - base_);
  }

  void refill(size_t want) {
    size_t block = want > block_ ? want : block_;
    const int64_t left = size_ - pos_;
    if (static_cast<int64_t>(block) > left) block = static_cast<size_t>(left);
    if (window_.size() < block) window_.resize(block);
    const size_t got = read_at(fd_, window_.data(), block, pos_);
    base_ = pos_;
    avail_ = got;
    if (got < block) size_ = pos_ + static_cast<int64_t>(got);  // shorter than it was: that's its end
  }


  std::vector<uint8_t> window_;  // file positions base_ .. base_ + avail_ - 1
  int fd_;
  int64_t base_ = 0;
  size_t avail_ = 0;
  int64_t pos_ = 0;
  int64_t size_;
  size_t block_;
};

// Reads the name table at src's position into doc. Names beyond the end of the
// file are empty. False, with the table left alone, when the stored count
// can't be right (*count then holds it).
template <class In>
bool read_name_table(In& src, Doc* doc, int64_t* count) {
  const int64_t n = src.read_vli();
  *count = n;
  if (n == 0) return true;  // only the empty name
  if (n < 0 || n > kMaxStoredNames) return false;
  const size_t entries = static_cast<size_t>(n) + 1;
  // The names held so far go, with their hash items.
  char* empty = doc->names[0];
  for (int32_t i = 1; i < doc->nameCount; ++i) {
    char* old = doc->names[i];
    if (old && old != empty) {
      REMOVEKEY(doc->nameHash, old, -1);
      RDEALLOCATE(old, doc);
    }
  }
  doc->nameCount = 1;
  forget_cached_names(doc);
  RDEALLOCATE(doc->nameRemap, doc);
  doc->nameRemap = nullptr;
  doc->nameRemapLength = 0;
  auto* names = static_cast<char**>(RREALLOCATE(doc->names, doc, sizeof(char*) * entries));
  if (!names) return false;
  doc->names = names;
  doc->nameCount = doc->nameCapacity = static_cast<int32_t>(entries);

  // remap[i]: the first index of name i. The empty name is index 0 wherever it
  // is stored, and names past the end of the file are empty.
  std::vector<int16_t> remap(entries);
  bool duplicates = false;
  std::vector<char> bytes;
  for (size_t i = 1; i < entries; ++i) {
    int64_t length = src.read_vli();
    int64_t left = src.size() - src.pos();
    size_t take = length <= 0 ? 0 : static_cast<size_t>(length < left ? length : left);
    bytes.resize(take + 1);
    src.read(bytes.data(), take);
    bytes[take] = 0;
    size_t used = std::strlen(bytes.data());  // a name ends at its first 0 byte
    char* name = used ? static_cast<char*>(RCALLOCATE(used + 1, doc)) : nullptr;
    int32_t first = 0;
    if (name) {
      std::memcpy(name, bytes.data(), used);
      first = FINDSTRINGINTABLE(name, doc);
      ADDITEM(doc->nameHash, name, static_cast<int32_t>(i));
      if (first < 0) first = static_cast<int32_t>(i);
    }
    names[i] = name ? name : empty;
    remap[i] = static_cast<int16_t>(first);
    if (first != static_cast<int32_t>(i)) duplicates = true;
  }
  if (duplicates) {
    doc->nameRemap = static_cast<int16_t*>(RCALLOCATE(sizeof(int16_t) * entries, doc));
    if (!doc->nameRemap) return false;
    std::memcpy(doc->nameRemap, remap.data(), sizeof(int16_t) * entries);
    doc->nameRemapLength = static_cast<int32_t>(entries);
  }
  return true;
}

// Reads nodes of one document from a source.
template <class In>
class Loader {
 public:
  // quiet: no log lines (a try whose failure is read again by a logging reader).
  Loader(In& src, Doc* doc, bool quiet = false) : src_(src), doc_(doc), quiet_(quiet) {}

  // The node at the source's position, depth levels below the root; with its
  // subtree unless the document is lazy and force is false. Null (logged) for
  // a damaged node, with everything it had read freed.
  Node* node(bool force, int32_t depth);

 private:
  [[gnu::cold]] Node* fail(Node* node) {
    FREENODE(node);
    return nullptr;
  }
  template <class... Args>
  [[gnu::cold]] void log(const char* format, Args... args) {
    if (!quiet_) log_line(format, args...);
  }
  In& src_;
  Doc* doc_;
  bool quiet_;
};

template <class In>
Node* Loader<In>::node(bool force, int32_t depth) {
  const auto size = static_cast<int32_t>(static_cast<uint32_t>(src_.template read_le<4>()));
  const int64_t p = src_.pos();
  if (size < 0 || size > src_.size() - p) [[unlikely]] {
    log("LoadNode: node @%lld claims %d bytes, the file has %lld after it", ll(p), size, ll(src_.size() - p));
    return nullptr;
  }
  if (depth > kMaxNodeDepth) [[unlikely]] {
    log("LoadNode: node @%lld is nested more than %d levels deep", ll(p), kMaxNodeDepth);
    return nullptr;
  }
  const int64_t end = p + size;

  // Node name indices are 16 bits: a larger stored one counts by its low 16
  // (signed), as every node of the document holds it.
  int64_t index = static_cast<int16_t>(static_cast<uint16_t>(src_.read_vli()));
  if (index < 0 || index >= doc_->nameCount) [[unlikely]] {
    if (quiet_) return nullptr;  // a quiet try leaves the warning to the reader after it
    log("Node has invalid name: #%lld", ll(index));
    index = 0;
  } else if (index < doc_->nameRemapLength) [[unlikely]] {
    index = doc_->nameRemap[index];
  }
  Node* node = new_loaded_node(doc_, static_cast<int16_t>(index));
  if (!node) [[unlikely]] {
    log("LoadNode: node @%lld: out of memory", ll(p));
    return nullptr;
  }

  // A string left in a file block in memory gets its 0 byte once the byte after
  // it (the child count's first) has been read.
  uint8_t* string_end = nullptr;
  const int type = src_.get();
  switch (type) {
    case ftNull: break;
    case ftInt8:
      node->type = ntInteger;
      node->ival = static_cast<int8_t>(src_.template read_le<1>());
      break;
    case ftInt16:
      node->type = ntInteger;
      node->ival = static_cast<int16_t>(src_.template read_le<2>());
      break;
    case ftInt32:
      node->type = ntInteger;
      node->ival = static_cast<int32_t>(src_.template read_le<4>());
      break;
    case ftInt64:
      node->type = ntInteger;
      node->ival = static_cast<int64_t>(src_.template read_le<8>());
      break;
    case ftDouble:
      node->type = ntFloat;
      node->fval = std::bit_cast<double>(src_.template read_le<8>());
      break;
    case ftString: {
      const int64_t length = src_.read_vli();
      if (length < 0 || length > end - src_.pos()) [[unlikely]] {
        log("LoadNode: node @%lld has a string of %lld bytes in %d", ll(p), ll(length), size);
        return fail(node);
      }
      node->type = ntString;
      node->strLength = static_cast<int32_t>(length);
      if constexpr (std::is_same_v<In, MemoryIn>) {
        node->sval = reinterpret_cast<char*>(src_.take_in_place(static_cast<size_t>(length)));
        node->flags |= nfSharedBytes;
        string_end = reinterpret_cast<uint8_t*>(node->sval) + length;
      } else {
        auto* bytes = static_cast<char*>(RCALLOCATE(static_cast<size_t>(length) + 1, doc_));
        if (!bytes) [[unlikely]] {
          node->type = ntNull;
          log("LoadNode: node @%lld: out of memory", ll(p));
          return fail(node);
        }
        src_.read(bytes, static_cast<size_t>(length));
        node->sval = bytes;
      }
      break;
    }
    default:
      log("unknown node type %d", type < 0 ? 255 : type);  // the end of the file reads as 255
      return fail(node);
  }

  // Every child takes kMinNodeBytes at least, which bounds what a damaged
  // count can make us allocate.
  const int64_t count = src_.read_vli();
  if (string_end) *string_end = 0;
  const int64_t room = end - src_.pos();  // below 2^31, so count * 7 can't overflow
  if (count < 0 || count > room || count * kMinNodeBytes > room) [[unlikely]] {
    log("LoadNode: node @%lld claims %lld children in %d bytes", ll(p), ll(count), size);
    return fail(node);
  }
  node->childCount = static_cast<int32_t>(count);

  if (doc_->lazy && !force) {
    // The size check of a whole load: here for a node without children, in
    // the finishing load for the others.
    if (count == 0 && src_.pos() != end) [[unlikely]] {
      if (!quiet_) log_size_mismatch(src_.pos() - p, size);
      return fail(node);
    }
    if (count > 0 && !remember_extent(doc_, node, p, size)) [[unlikely]] {
      log("LoadNode: node @%lld: out of memory", ll(p));
      return fail(node);
    }
    node->filePosition = static_cast<int32_t>(src_.pos());
    node->flags |= nfNotLoaded;
    src_.seek(end);
    return node;
  }
  for (int32_t i = 0; i < node->childCount; ++i) {
    Node* child = this->node(force, depth + 1);
    if (!child) [[unlikely]] {
      log("LoadNode: node @%lld child %d node load failed", ll(p), i);
      return fail(node);
    }
    link_loaded_child(node, child);
  }
  if (src_.pos() != end) [[unlikely]] {
    if (!quiet_) log_size_mismatch(src_.pos() - p, size);
    return fail(node);
  }
  return node;
}

constexpr int64_t kLargeFile = 1 << 20;

// The name table at table_offset, then the root; false (logged) when either fails.
template <class In>
bool read_tree(In& src, Doc* doc, int32_t table_offset, const std::string& path) {
  src.seek(table_offset);
  int64_t name_count;
  if (!read_name_table(src, doc, &name_count)) {
    DEBUG("Failed to load " + path + ": name table of " + str(name_count) + " names");
    return false;
  }
  src.seek(kHeaderSize);
  if constexpr (std::is_same_v<In, MemoryIn>) {
    // A large file's nodes go straight into full-size slabs, kept between
    // documents, instead of fresh small ones first.
    if (src.size() >= kLargeFile) doc->heap->next_slab = Heap::kMaxSlab;
  } else {
    src.expect(1, 0);
  }
  Node* root = Loader<In>(src, doc).node(false, 0);
  if (!root) return false;
  SETROOTNODE(doc, root);
  return true;
}

}  // namespace

Doc* LOADDOCUMENT(const std::string& path, int32_t options) {
  const double start = TIMER();
  LOG_OPENFILE(path.c_str());
  FILE* file = std::fopen(path.c_str(), "rb");
  const int64_t size = file ? regular_file_size(file) : -1;
  if (file && size < 0) {  // a folder or a device: nothing a document can be read from
    std::fclose(file);
    file = nullptr;
  }
  if (!file) {
    if (!(options & kLoadQuiet)) DEBUG("failed to open file " + path);
    return nullptr;
  }
  auto refuse = [&](const std::string& why) -> Doc* {
    std::fclose(file);
    DEBUG("Failed to load " + path + ": " + why);
    return nullptr;
  };

  // The header, read as a C file reads it: what isn't there is end of file
  // (the version byte) or zeros (a short 32-bit field reads as 0).
  uint8_t header[kHeaderSize] = {};
  const size_t got = read_at(fileno(file), header, sizeof header, 0);
  if (got < 4 || std::memcmp(header, kMagic, 4) != 0) return refuse("No magic RELD signature");
  const int version = got > 4 ? header[4] : 255;
  if (version != kVersion) return refuse("Reload version " + str(version) + " not supported");
  const auto header_size = got >= 9 ? static_cast<int32_t>(le32(header + 5)) : 0;
  if (header_size != kHeaderSize) return refuse("Reload header is " + str(header_size) + "instead of 13");
  const auto table_offset = got >= 13 ? static_cast<int32_t>(le32(header + 9)) : 0;
  if (size > kMaxFileBytes) return refuse(str(size) + " bytes is more than a RELOAD file can hold");

  const bool whole = options & kLoadAll;
  Doc* doc = CREATEDOCUMENT();
  if (!doc) return refuse("out of memory");
  bool loaded;
  if (whole) {
    // One read of the whole file into the document's heap; the tree is decoded
    // from memory and its strings stay there.
    uint8_t* bytes = new_loaded_bytes(doc, static_cast<size_t>(size) + kBytesAfter);
    if (!bytes) {
      FREEDOCUMENT(doc);
      return refuse("out of memory");
    }
    const size_t read = read_at(fileno(file), bytes, static_cast<size_t>(size), 0);
    std::memset(bytes + read, 0, kBytesAfter);
    std::fclose(file);
    MemoryIn src(bytes, static_cast<int64_t>(read));
    loaded = read_tree(src, doc, table_offset, path);
  } else {
    doc->lazy = true;
    doc->lazyFile = file;
    FileIn src(file, size, kTreeBlock);
    loaded = read_tree(src, doc, table_offset, path);
  }
  if (!loaded) {
    FREEDOCUMENT(doc);  // closes a lazy document's file
    return nullptr;
  }

  const double elapsed = TIMER() - start;
  if (elapsed > 0.1)
    DEBUGINFO("RELOAD.LOADDOCUMENT(" + path + ") took " + str(std::lrint(elapsed * 1000)) + "ms");
  return doc;
}

void LOADSTRINGTABLE(FILE* file, Doc* doc) {
  if (!file || !doc) return;
  const int64_t size = regular_file_size(file);
  const off_t here = ftello(file);
  if (size < 0 || here < 0) return;
  FileIn src(file, size, kTreeBlock);
  src.seek(here);
  int64_t count;
  if (!read_name_table(src, doc, &count)) DEBUG("LoadStringTable: name table of " + str(count) + " names");
  fseeko(file, static_cast<off_t>(src.pos()), SEEK_SET);
}

Node* LOADNODE(FILE* file, Doc* doc, bool force) {
  if (!file || !doc) return nullptr;
  const int64_t size = regular_file_size(file);
  const off_t here = ftello(file);
  if (size < 0 || here < 0) return nullptr;
  FileIn src(file, size, force || !doc->lazy ? kTreeBlock : kNearBlock);
  src.seek(here);
  Node* node = Loader<FileIn>(src, doc).node(force, 0);
  fseeko(file, static_cast<off_t>(src.pos()), SEEK_SET);
  return node;
}

namespace {

// The finishing recursive load of node from the bytes of its children, read
// in one piece: true when done. False, with nothing of it kept, when the piece
// can't be read or a node in it is damaged; the file reader then reads it again
// and reports what it meets. The piece reaches a few bytes past its end, so a
// read that a whole file would take past it, and that would meet the bytes of
// the following node there, is not read as the end of the file instead: it
// ends past the children's end and fails.
bool load_children_in_one_piece(Node* node, Doc* doc, const LazyExtents::Extent& extent, int32_t depth) {
  constexpr size_t kPastEnd = 16;
  const int64_t from = node->filePosition;
  const int64_t to = extent.start + extent.size;
  if (from < extent.start || from > to) return false;
  const auto length = static_cast<size_t>(to - from);
  // The bytes start at the same offset within a cache line as in the file:
  // the kernel's copy from the file's pages runs several times slower
  // between differently aligned addresses.
  constexpr size_t kLine = 64;
  uint8_t* block = new_loaded_bytes(doc, length + kPastEnd + kBytesAfter + kLine);
  if (!block) return false;
  uint8_t* bytes = block + (static_cast<uintptr_t>(from) - reinterpret_cast<uintptr_t>(block)) % kLine;
  const size_t got = read_at(fileno(doc->lazyFile), bytes, length + kPastEnd, from);
  std::memset(bytes + got, 0, length + kPastEnd + kBytesAfter - got);
  const int32_t count = node->childCount;
  bool ok = got >= length;
  if (ok) {
    MemoryIn src(bytes, static_cast<int64_t>(got), from);
    Loader<MemoryIn> loader(src, doc, true);
    for (int32_t i = 0; ok && i < count; ++i) {
      Node* child = loader.node(true, depth + 1);
      if (child) link_loaded_child(node, child);
      else ok = false;
    }
    ok = ok && src.pos() == to;
  }
  if (!ok) {
    while (node->firstChild) FREENODE(node->firstChild);
    node->childCount = count;
    RDEALLOCATE(block, doc);
  }
  return ok;
}

}  // namespace

bool LOADNODE(Node* node, bool recursive) {
  if (!node) return false;
  if (!(node->flags & nfNotLoaded)) return true;
  Doc* doc = node_doc(node);
  const int64_t size = doc->lazyFile ? regular_file_size(doc->lazyFile) : -1;
  if (size < 0) {
    DEBUG("LoadNode: node @" + str(node->filePosition) + ": the document's file is not open");
    return false;
  }
  // A failed earlier attempt left the children it had read: start again.
  const int32_t count = node->childCount;
  while (node->firstChild) FREENODE(node->firstChild);
  node->childCount = count;

  int32_t depth = 0;
  for (const Node* up = node->parent; up; up = up->parent) ++depth;
  if (recursive) {
    const LazyExtents::Extent* extent = find_extent(doc, node);
    if (extent && load_children_in_one_piece(node, doc, *extent, depth)) {
      forget_lazy_extent(node);
      node->flags &= static_cast<uint8_t>(~nfNotLoaded);
      return true;
    }
  }
  FileIn src(doc->lazyFile, size, recursive ? kTreeBlock : kNearBlock);
  src.seek(node->filePosition);
  Loader<FileIn> loader(src, doc);
  for (int32_t i = 0; i < count; ++i) {
    const int64_t at = src.pos();
    Node* child = loader.node(recursive, depth + 1);
    if (!recursive) src.expect(count - 1 - i, src.pos() - at);
    if (!child) {
      DEBUG("LoadNode: node @" + str(node->filePosition) + " child " + str(i) + " node load failed");
      return false;
    }
    link_loaded_child(node, child);
  }
  if (const LazyExtents::Extent* extent = find_extent(doc, node)) {
    if (src.pos() != extent->start + extent->size) {
      log_size_mismatch(src.pos() - extent->start, extent->size);
      return false;
    }
    forget_lazy_extent(node);
  }
  node->flags &= static_cast<uint8_t>(~nfNotLoaded);
  return true;
}

void forget_lazy_extent(const Node* node) {
  Doc* doc = node_doc(node);
  if (doc->lazyExtents) doc->lazyExtents->of.erase(node);
}

void free_lazy_extents(Doc* doc) {
  delete doc->lazyExtents;
  doc->lazyExtents = nullptr;
}

}  // namespace RELOAD
