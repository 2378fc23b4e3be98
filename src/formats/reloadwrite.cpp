// The RELOAD file's writer: a whole document through a temporary file, or
// one node at a buffered file's position.
#include "formats/reload.h"

#include "formats/reloadfile.h"
#include "formats/reloadsync.h"

#include "formats/bufferedfile.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "util/util.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

// The most bytes of a node besides its string's bytes: size, name, type,
// value or string length, child count.
constexpr size_t kMaxNodeHead = 4 + kMaxVLIBytes + 1 + kMaxVLIBytes + kMaxVLIBytes;

// The output buffer of the last writer on this thread, kept for the next one:
// a save of the same document again needs no allocation (and no page faults).
thread_local std::unique_ptr<uint8_t[]> spare_buffer;
thread_local size_t spare_capacity = 0;
constexpr size_t kKeptBytes = size_t{32} << 20;  // a larger buffer is freed

// Encodes a tree in one pre-order walk into one buffer in memory, each node's
// size field filled in once its children are in. So the file gets the whole
// document in one write, and a tree that can't be written (reported) is known
// before a byte reaches the file.
class Writer {
 public:
  explicit Writer(Doc* doc) : doc_(doc), buf_(std::move(spare_buffer)), cap_(spare_capacity) {
    if (!buf_) cap_ = 0;
    spare_capacity = 0;
  }
  ~Writer() {
    if (buf_ && cap_ <= kKeptBytes) {
      spare_buffer = std::move(buf_);
      spare_capacity = cap_;
    }
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Appends the tree at root; false when it can't be written (reported). With
  // prune, provisional nodes below root are dropped on the way, as
  // REMOVEPROVISIONALNODES does.
  bool emit_tree(Node* root, bool prune) {
    prune_ = prune && doc_->provisionalMarked;
    return emit_node(root, 0);
  }
  void put(const void* bytes, size_t n) {
    room(n);
    std::memcpy(buf_.get() + len_, bytes, n);
    len_ += n;
  }
  void put_le(uint64_t v, int n) {
    room(8);
    store_le(buf_.get() + len_, v, n);
    len_ += static_cast<size_t>(n);
  }
  void put_vli(int64_t v) {
    room(kMaxVLIBytes);
    len_ += encode_vli(v, buf_.get() + len_);
  }
  // Overwrites 4 bytes at offset at.
  void patch_le32(size_t at, uint32_t v) { store_le(buf_.get() + at, v, 4); }
  const uint8_t* data() const { return buf_.get(); }
  size_t size() const { return len_; }

 private:
  bool emit_node(Node* node, int32_t depth);
  // Makes room for n more bytes.
  void room(size_t n) {
    if (cap_ - len_ < n) grow(n);
  }
  void grow(size_t n);

  Doc* doc_;
  bool prune_ = false;
  std::unique_ptr<uint8_t[]> buf_;
  size_t cap_ = 0;
  size_t len_ = 0;
};

void Writer::grow(size_t n) {
  const size_t want = std::max({cap_ * 2, len_ + n, size_t{1} << 16});
  auto bigger = std::make_unique_for_overwrite<uint8_t[]>(want);
  if (len_) std::memcpy(bigger.get(), buf_.get(), len_);
  buf_ = std::move(bigger);
  cap_ = want;
}

bool Writer::emit_node(Node* node, int32_t depth) {
  if (!node) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: null node ptr");
    return false;
  }
  if ((node->flags & nfNotLoaded) && !LOADNODE(node, true)) {
    report(errShowError, "RELOAD.SERIALIZEBIN: could not read the rest of the document from its file");
    return false;
  }
  if (node->nameIndex < 0 || node->nameIndex >= doc_->nameCount) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: node without valid name index");
    return false;
  }
  if (depth > kMaxNodeDepth) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: nodes nested more than " + str(kMaxNodeDepth) + " levels deep");
    return false;
  }
  if (prune_) {
    // As REMOVEPROVISIONALNODES: a childless provisional child goes, another
    // one loses the mark (before its own children are looked at), so the
    // count written below is the one that stays.
    for (Node* ch = node->firstChild; ch;) {
      Node* next = ch->nextSibling;
      if (ch->flags & nfProvisional) {
        if (ch->childCount == 0) FREENODE(ch);
        else ch->flags &= static_cast<uint8_t>(~nfProvisional);
      }
      ch = next;
    }
  }
  const size_t string_bytes = node->type == ntString ? static_cast<size_t>(std::max(node->strLength, 0)) : 0;
  room(kMaxNodeHead + string_bytes);
  const size_t start = len_;
  uint8_t* out = buf_.get() + start + 4;  // the size field is filled in last
  out += encode_vli(node->nameIndex, out);
  switch (node->type) {
    case ntInteger: {
      static constexpr int kWidth[] = {0, 1, 2, 4, 8};
      const int code = integer_code(node->ival);
      *out++ = static_cast<uint8_t>(code);
      store_le(out, static_cast<uint64_t>(node->ival), kWidth[code]);
      out += kWidth[code];
      break;
    }
    case ntFloat:
      *out++ = ftDouble;
      store_le(out, std::bit_cast<uint64_t>(node->fval), 8);
      out += 8;
      break;
    case ntString:
      *out++ = ftString;
      out += encode_vli(static_cast<int64_t>(string_bytes), out);
      if (string_bytes) std::memcpy(out, node->sval, string_bytes);
      out += string_bytes;
      break;
    default: *out++ = ftNull; break;
  }
  out += encode_vli(node->childCount, out);  // checked against the linked children below
  len_ = static_cast<size_t>(out - buf_.get());
  int32_t children = 0;
  for (Node* ch = node->firstChild; ch; ch = ch->nextSibling) {
    if (!emit_node(ch, depth + 1)) return false;
    ++children;
    if (len_ - start > static_cast<size_t>(kMaxFileBytes)) break;
  }
  const size_t bytes = len_ - start - 4;
  if (children != node->childCount && bytes <= static_cast<size_t>(kMaxFileBytes)) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: " + str(node->childCount) + " children counted, " + str(children) +
                           " linked");
    return false;
  }
  if (bytes > static_cast<size_t>(kMaxFileBytes - kHeaderSize - 4)) {
    report(errShowError, "RELOAD.SERIALIZEBIN: the document is too large for a RELOAD file");
    return false;
  }
  patch_le32(start, static_cast<uint32_t>(bytes));
  return true;
}

// The most bytes one write call is given.
constexpr size_t kMostBytesAWrite = size_t{1} << 30;

}  // namespace

bool SERIALIZEBIN(Node* node, BufferedFile* file, Doc* doc) {
  if (!node) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: null node ptr");
    return false;
  }
  if (!file) return false;
  Writer writer(doc ? doc : node_doc(node));
  if (!writer.emit_tree(node, false)) return false;
  for (size_t at = 0; at < writer.size(); at += kMostBytesAWrite)
    BUFFERED_WRITE(file, writer.data() + at, static_cast<int32_t>(std::min(writer.size() - at, kMostBytesAWrite)));
  return true;
}

bool SERIALIZEBIN(const std::string& path, Doc* doc, bool sync) { return SERIALIZEBIN(path, doc, sync, path + ".tmp"); }

bool SERIALIZEBIN(const std::string& path, Doc* doc, bool sync, const std::string& tmp) {
  const double start = TIMER();
  if (!doc) {
    report(errShowBug, "RELOAD.SERIALIZEBIN: null doc");
    return false;
  }
  // Provisional nodes go first (below the root while the tree is encoded); a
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
  // The whole file in memory first: everything that can go wrong with the
  // tree shows before the old file is touched.
  Writer writer(doc);
  writer.put(kMagic, 4);
  writer.put_le(kVersion, 1);
  writer.put_le(kHeaderSize, 4);
  writer.put_le(0, 4);  // where the name table starts, once the tree is in
  if (!writer.emit_tree(doc->root, true)) {
    REMOVEPROVISIONALNODES(doc->root);  // the rest of them, as if it had got that far
    return false;
  }
  writer.patch_le32(9, static_cast<uint32_t>(writer.size()));
  // Every name, used or not, so indices are the same in memory and in the file.
  writer.put_vli(doc->nameCount - 1);
  for (int32_t i = 1; i < doc->nameCount; ++i) {
    const char* name = doc->names[i] ? doc->names[i] : "";
    const size_t length = std::strlen(name);
    writer.put_vli(static_cast<int64_t>(length));
    writer.put(name, length);
  }

  SAFEKILL(tmp);
  int32_t fnum = 0;
  if (OPENFILE(tmp, FOR_OUTPUT, fnum) != fileOK) {
    report(errShowError, "RELOAD.SERIALIZEBIN: Unable to open " + tmp);
    return false;
  }
  // One write for the file (the stream passes a large one straight through).
  bool written = true;
  for (size_t at = 0; at < writer.size() && written; at += kMostBytesAWrite) {
    const size_t n = std::min(writer.size() - at, kMostBytesAWrite);
    written = FILE_PUT(fnum, kCurrentPos, writer.data() + at, static_cast<int32_t>(n)) == fileOK;
  }
  if (FILE_CLOSE(fnum) != fileOK) written = false;
  if (!written) {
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
