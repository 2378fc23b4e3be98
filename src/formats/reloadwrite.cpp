// The RELOAD file's writer: a whole document through a temporary file, or
// one node at a buffered file's position.
#include "formats/reload.h"

#include "formats/reloadfile.h"
#include "formats/reloadsync.h"

#include "formats/bufferedfile.h"
#include "os/debug.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "util/util.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace RELOAD {

using namespace binary;

namespace {

// Reports with a fixed text; the bridge cuts messages at 255 bytes, so longer
// ones (they carry paths) go to debugc whole.
void report(errorlevel level, const std::string& msg) {
  if (msg.size() < 200) report_error(level, nullptr, 0, "%s", msg.c_str());
  else debugc(level, msg);
}


// fsync of a file or folder by path; false when it can't be opened or synced.
bool sync_path(const std::string& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// vli_encode, with the one-byte case (names, counts, short strings) inline.
size_t encode_vli(int64_t value, uint8_t* out) {
  if (value >= 0 && value < 64) {
    *out = static_cast<uint8_t>(value);
    return 1;
  }
  return static_cast<size_t>(vli_encode(value, out));
}

int vli_size(int64_t value) {
  if (value >= 0 && value < 64) return 1;
  uint8_t bytes[kMaxVLIBytes];
  return vli_encode(value, bytes);
}

void store_le(uint8_t* out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The narrowest fixed width that holds an integer: its file type code.
int integer_code(int64_t v) {
  if (v > INT32_MAX || v < INT32_MIN) return ftInt64;
  if (v > INT16_MAX || v < INT16_MIN) return ftInt32;
  if (v > INT8_MAX || v < INT8_MIN) return ftInt16;
  return ftInt8;
}

// The buffers of the last writer on this thread, kept for the next one: a
// fresh pair per file made the allocator return and fault in a few hundred
// kilobytes at every save.
struct WriterBuffers {
  std::vector<int32_t> sizes;
  std::unique_ptr<uint8_t[]> stage;
};
thread_local WriterBuffers spare_buffers;
constexpr size_t kKeptSizes = size_t{1} << 18;  // entries; a larger table is freed

// Writes a tree in two passes: the first loads what a lazy document still has
// in its file, drops provisional nodes (for a whole document), checks every
// node and works out the sizes; the second encodes the nodes in order into
// 64 KB pieces for the buffered file. So no size field needs patching
// afterwards, and a tree that can't be written is known before a byte is.
class Writer {
 public:
  explicit Writer(Doc* doc)
      : doc_(doc), sizes_(std::move(spare_buffers.sizes)), stage_(std::move(spare_buffers.stage)) {
    sizes_.clear();
  }
  ~Writer() {
    if (sizes_.capacity() <= kKeptSizes) spare_buffers.sizes = std::move(sizes_);
    if (stage_) spare_buffers.stage = std::move(stage_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // False when the tree can't be written (reported). With prune, provisional
  // nodes below root are dropped on the way, as REMOVEPROVISIONALNODES does.
  bool measure(Node* root, bool prune) {
    prune_ = prune;
    return measure_node(root, 0) >= 0;
  }
  // Bytes of the measured tree, its root's size field included.
  int64_t tree_bytes() const { return 4 + sizes_[0]; }

  void begin(BufferedFile* file) {
    file_ = file;
    if (!stage_) stage_ = std::make_unique_for_overwrite<uint8_t[]>(kBufferedFileBufferSize);
    staged_ = 0;
    next_ = 0;
  }
  void emit_tree(Node* root) { emit_node(root); }
  void put(const void* bytes, size_t n) {
    if (n < kBufferedFileBufferSize - staged_) {
      std::memcpy(stage_.get() + staged_, bytes, n);
      staged_ += n;
    } else {
      put_slow(bytes, n);
    }
  }
  void put_le(uint64_t v, int n) {
    uint8_t bytes[8];
    store_le(bytes, v, n);
    put(bytes, static_cast<size_t>(n));
  }
  void put_vli(int64_t v) {
    uint8_t bytes[kMaxVLIBytes];
    put(bytes, encode_vli(v, bytes));
  }
  void flush() {
    if (staged_) BUFFERED_WRITE(file_, stage_.get(), static_cast<int32_t>(staged_));
    staged_ = 0;
  }

 private:
  int64_t measure_node(Node* node, int32_t depth);
  void emit_node(Node* node);
  void put_slow(const void* bytes, size_t n);

  Doc* doc_;
  bool prune_ = false;
  std::vector<int32_t> sizes_;  // per node in pre-order: bytes after its size field
  size_t next_ = 0;
  BufferedFile* file_ = nullptr;
  std::unique_ptr<uint8_t[]> stage_;
  size_t staged_ = 0;
};

// Bytes after the node's size field, children included; -1 when it can't be written.
int64_t Writer::measure_node(Node* node, int32_t depth) {
  if (!node) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: null node ptr");
    return -1;
  }
  if ((node->flags & nfNotLoaded) && !LOADNODE(node, true)) {
    report(errShowError, "RELOAD.SERIALIZEBIN: could not read the rest of the document from its file");
    return -1;
  }
  if (node->nameIndex < 0 || node->nameIndex >= doc_->nameCount) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: node without valid name index");
    return -1;
  }
  if (depth > kMaxNodeDepth) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: nodes nested more than " + str(kMaxNodeDepth) + " levels deep");
    return -1;
  }
  const size_t slot = sizes_.size();
  sizes_.push_back(0);
  int64_t bytes = vli_size(node->nameIndex) + 1;
  switch (node->type) {
    case ntInteger: {
      static constexpr int kWidth[] = {0, 1, 2, 4, 8};
      bytes += kWidth[integer_code(node->ival)];
      break;
    }
    case ntFloat: bytes += 8; break;
    case ntString: bytes += vli_size(node->strLength) + node->strLength; break;
    default: break;
  }
  int32_t children = 0;
  Node* ch = node->firstChild;
  while (ch) {
    Node* next = ch->nextSibling;  // ch may be freed
    if (prune_ && (ch->flags & nfProvisional)) {
      // As REMOVEPROVISIONALNODES: a childless provisional node goes, another
      // one loses the mark (before its own children are looked at).
      if (ch->childCount == 0) {
        FREENODE(ch);
        ch = next;
        continue;
      }
      ch->flags &= static_cast<uint8_t>(~nfProvisional);
    }
    int64_t child = measure_node(ch, depth + 1);
    if (child < 0) return -1;
    bytes += 4 + child;
    ++children;
    if (bytes > kMaxFileBytes) break;
    ch = next;
  }
  if (children != node->childCount && bytes <= kMaxFileBytes) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: " + str(node->childCount) + " children counted, " + str(children) +
                           " linked");
    return -1;
  }
  bytes += vli_size(children);
  if (bytes > kMaxFileBytes - kHeaderSize - 4) {
    report(errShowError, "RELOAD.SERIALIZEBIN: the document is too large for a RELOAD file");
    return -1;
  }
  sizes_[slot] = static_cast<int32_t>(bytes);
  return bytes;
}

void Writer::emit_node(Node* node) {
  // The head up to the value goes in one piece: size, name, type, value (or a
  // string's length).
  uint8_t head[4 + kMaxVLIBytes + 1 + kMaxVLIBytes];
  size_t n = 4;
  store_le(head, static_cast<uint32_t>(sizes_[next_++]), 4);
  n += encode_vli(node->nameIndex, head + n);
  switch (node->type) {
    case ntInteger: {
      static constexpr int kWidth[] = {0, 1, 2, 4, 8};
      const int code = integer_code(node->ival);
      head[n++] = static_cast<uint8_t>(code);
      store_le(head + n, static_cast<uint64_t>(node->ival), kWidth[code]);
      n += static_cast<size_t>(kWidth[code]);
      break;
    }
    case ntFloat:
      head[n++] = ftDouble;
      store_le(head + n, std::bit_cast<uint64_t>(node->fval), 8);
      n += 8;
      break;
    case ntString:
      head[n++] = ftString;
      n += encode_vli(node->strLength, head + n);
      break;
    default: head[n++] = ftNull; break;
  }
  put(head, n);
  if (node->type == ntString) put(node->sval, static_cast<size_t>(node->strLength));
  put_vli(node->childCount);  // the list's length (measure_node made sure)
  for (Node* ch = node->firstChild; ch; ch = ch->nextSibling) emit_node(ch);
}

void Writer::put_slow(const void* bytes, size_t n) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (n) {
    if (staged_ == 0 && n >= kBufferedFileBufferSize) {
      // A long string: straight through, in whole buffer-sized pieces.
      size_t piece = n - n % kBufferedFileBufferSize;
      if (piece > (1u << 30)) piece = 1u << 30;
      BUFFERED_WRITE(file_, p, static_cast<int32_t>(piece));
      p += piece;
      n -= piece;
      continue;
    }
    size_t room = kBufferedFileBufferSize - staged_;
    size_t take = n < room ? n : room;
    std::memcpy(stage_.get() + staged_, p, take);
    staged_ += take;
    p += take;
    n -= take;
    if (staged_ == kBufferedFileBufferSize) flush();
  }
}

}  // namespace

bool SERIALIZEBIN(Node* node, BufferedFile* file, Doc* doc) {
  if (!node) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: null node ptr");
    return false;
  }
  if (!file) return false;
  Writer writer(doc ? doc : node_doc(node));
  if (!writer.measure(node, false)) return false;
  writer.begin(file);
  writer.emit_tree(node);
  writer.flush();
  return true;
}

bool SERIALIZEBIN(const std::string& path, Doc* doc, bool sync) { return SERIALIZEBIN(path, doc, sync, path + ".tmp"); }

bool SERIALIZEBIN(const std::string& path, Doc* doc, bool sync, const std::string& tmp) {
  const double start = TIMER();
  if (!doc) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: null doc");
    return false;
  }
  // Provisional nodes go first (below the root while the tree is measured); a
  // provisional root without children leaves nothing to write.
  Node* root = doc->root;
  if (root && (root->flags & nfProvisional)) {
    if (root->childCount == 0) FREENODE(root);
    else root->flags &= static_cast<uint8_t>(~nfProvisional);
  }
  if (!doc->root) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: null root");
    return false;
  }
  // Everything that can go wrong with the tree shows before the old file is touched.
  Writer writer(doc);
  if (!writer.measure(doc->root, true)) {
    REMOVEPROVISIONALNODES(doc->root);  // the rest of them, as if it had got that far
    return false;
  }

  SAFEKILL(tmp);
  BufferedFile* file = BUFFERED_OPEN(tmp);
  if (!file) {
    report(errShowError, "RELOAD.SERIALIZEBIN: Unable to open " + tmp);
    return false;
  }
  writer.begin(file);
  writer.put(kMagic, 4);
  writer.put_le(kVersion, 1);
  writer.put_le(kHeaderSize, 4);
  writer.put_le(static_cast<uint64_t>(kHeaderSize + writer.tree_bytes()), 4);  // the name table follows the tree
  writer.emit_tree(doc->root);
  // Every name, used or not, so indices are the same in memory and in the file.
  writer.put_vli(doc->nameCount - 1);
  for (int32_t i = 1; i < doc->nameCount; ++i) {
    const char* name = doc->names[i] ? doc->names[i] : "";
    const size_t length = std::strlen(name);
    writer.put_vli(static_cast<int64_t>(length));
    writer.put(name, length);
  }
  writer.flush();
  if (!BUFFERED_CLOSE(file)) {
    SAFEKILL(tmp);
    report(errShowError, "RELOAD.SERIALIZEBIN: could not write " + tmp + "; " + path + " is unchanged");
    return false;
  }
  // Every node was loaded above: the lazy file has done its work.
  if (doc->lazyFile) {
    std::fclose(doc->lazyFile);
    doc->lazyFile = nullptr;
  }
  if (sync && !sync_path(tmp, false)) {
    SAFEKILL(tmp);
    report(errShowError, "RELOAD.SERIALIZEBIN: could not sync " + tmp + "; " + path + " is unchanged");
    return false;
  }
  // rename replaces the old file in one step, so it is never missing.
  if (!renamefile(tmp, path)) {
    SAFEKILL(tmp);
    report(errShowError, "SerializeBin: could not rename " + tmp + " to " + path);
    return false;
  }
  if (sync) {
    const std::string folder = TRIMFILENAME(path);
    if (!sync_path(folder.empty() ? "." : folder, true))
      DEBUG("RELOAD.SERIALIZEBIN: could not sync the folder of " + path);
  }
  const double elapsed = TIMER() - start;
  if (elapsed > 0.1)
    DEBUGINFO("RELOAD.SERIALIZEBIN(" + path + ") took " + str(std::lrint(elapsed * 1000)) + "ms");
  return true;
}

bool SERIALIZEBIN(const std::string& path, Doc* doc) { return SERIALIZEBIN(path, doc, false); }

}  // namespace RELOAD
