/*
 * Builds game data as byte strings and writes named lumps to a folder or an archive. GameBuilder
 * keeps its lumps in order and works out their bytes on demand; the archive form first writes the
 * folder form to a scratch folder and lumps that. The record, BSAVE and RELOAD makers also go
 * through a scratch file, because the project's writers take paths, and read the result back. Key
 * recordings and palettes are put together directly from little-endian fields. Misuse by a test is
 * reported through fixture_bug(), after which the makers return cut, unchanged or empty data.
 */
#include "support/gamebuilder.h"

#include "formats/lumpfile.h"
#include "formats/recordfile.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <type_traits>
#include <utility>

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxLumpName = 50;

void fixture_bug(const std::string& msg) { report_error(errBug, nullptr, 0, "gamebuilder: %s", msg.c_str()); }

// Folds only A to Z, whatever the locale, so other bytes must match exactly. The size test comes
// first because std::equal reads as many characters from b as a has.
bool same_name(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// What both the folder and the archive can hold, so one builder writes both.
bool valid_lump_name(const std::string& name) {
  // With slashes not among the allowed characters and "." and ".." refused, a name always means
  // one file directly in the target folder.
  if (name.empty() || name.size() > kMaxLumpName || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

// Plain bytes go through the standard library, not the file-open layer, so a
// filter that a test installs never sees the builder's own copying.
bool write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check, because buffered bytes may reach the disk only here and a full disk
  // would otherwise go unnoticed.
  out.close();
  return !out.fail();
}

// A file that can't be opened is reported and gives "", the same value as an empty file.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    report_error(errError, nullptr, 0, "gamebuilder: can't read back %s", path.c_str());
    return "";
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A private folder (mode 0700) under $TMPDIR or /tmp for the writers that
// only write to paths; removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/twfixture.XXXXXX";
    // mkdtemp fills in the X's inside pattern itself. On failure path_ stays empty, which ok() and
    // the destructor go by.
    if (mkdtemp(pattern.data()))
      path_ = pattern;
    else
      report_error(errError, nullptr, 0, "gamebuilder: can't make a scratch folder %s", pattern.c_str());
  }
  ~ScratchFolder() {
    if (path_.empty()) return;
    // Writers that close lazily keep their files open underneath.
    close_lazily_closed_files();
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Check this before using folder() or file(): without a scratch folder, folder() is just "/".
  bool ok() const { return !path_.empty(); }
  // Ends in "/".
  std::string folder() const { return path_ + "/"; }
  std::string file(const std::string& name) const { return folder() + name; }

 private:
  std::string path_;
};

}  // namespace

// ---- Games ------------------------------------------------------------------

const GameBuilder::Lump* GameBuilder::find(const std::string& name) const {
  // At most one lump can match, since put() replaces a lump of the same name. The pointer holds
  // only until lumps_ next changes.
  auto it = std::find_if(lumps_.begin(), lumps_.end(), [&](const Lump& l) { return same_name(l.name, name); });
  return it == lumps_.end() ? nullptr : &*it;
}

GameBuilder& GameBuilder::put(const std::string& name, std::variant<std::string, Generator> content) {
  if (const Lump* old = find(name)) {
    // find() gives a const pointer, so its distance from the start of lumps_ serves as the index
    // of the lump to change. The new spelling replaces the old: after "A.lmp" and "b.lmp", adding
    // "a.LMP" leaves "a.LMP", "b.lmp".
    Lump& lump = lumps_[static_cast<size_t>(old - lumps_.data())];
    lump.name = name;
    lump.content = std::move(content);
  } else {
    lumps_.push_back({name, std::move(content)});
  }
  return *this;
}

GameBuilder& GameBuilder::add_lump(const std::string& name, std::string bytes) {
  return put(name, std::move(bytes));
}

GameBuilder& GameBuilder::add_lump(const std::string& name, Generator generator) {
  return put(name, std::move(generator));
}

bool GameBuilder::has_lump(const std::string& name) const { return find(name) != nullptr; }

std::vector<std::string> GameBuilder::lump_names() const {
  std::vector<std::string> names;
  for (const Lump& lump : lumps_) names.push_back(lump.name);
  return names;
}

std::string GameBuilder::content_of(const Lump& lump) {
  if (const auto* bytes = std::get_if<std::string>(&lump.content)) return *bytes;
  const Generator& generator = std::get<Generator>(lump.content);
  // An empty std::function would throw when called, so it counts as an empty lump.
  return generator ? generator() : "";
}

std::string GameBuilder::lump_bytes(const std::string& name) const {
  const Lump* lump = find(name);
  return lump ? content_of(*lump) : "";
}

std::string GameBuilder::write_rpgdir(const std::string& folder) const {
  for (const Lump& lump : lumps_)
    if (!valid_lump_name(lump.name)) return "bad lump name '" + lump.name + "'";
  // Existing folders are no error here; is_directory then catches a path that is there but isn't a
  // folder. Files written before a later failure stay behind.
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) return "can't make the folder " + folder;
  for (const Lump& lump : lumps_) {
    const std::string path = (fs::path(folder) / lump.name).string();
    if (!write_bytes(path, content_of(lump))) return "can't write " + path;
  }
  return "";
}

std::string GameBuilder::write_rpg(const std::string& archive) const {
  // Lives until LUMPFILES has returned, since the archive is made from the files in it.
  ScratchFolder scratch;
  if (!scratch.ok()) return "can't make a scratch folder";
  std::string failed = write_rpgdir(scratch.folder());
  if (!failed.empty()) return failed;
  return LUMPFILES(lump_names(), archive, scratch.folder());
}

// ---- Record files and BSAVE files ---------------------------------------------

std::string record_lump(int32_t record_length, const std::vector<std::vector<int16_t>>& records) {
  if (record_length < 1) {
    fixture_bug("record_lump: record length " + std::to_string(record_length));
    return "";
  }
  // Without records STORERECORD would never run, and there would be no file to read back.
  if (records.empty()) return "";
  ScratchFolder scratch;
  if (!scratch.ok()) return "";
  const std::string path = scratch.file("records.bin");
  for (size_t r = 0; r < records.size(); ++r) {
    const std::vector<int16_t>& values = records[r];
    if (values.size() > static_cast<size_t>(record_length))
      fixture_bug("record_lump: record " + std::to_string(r) + " has " + std::to_string(values.size()) +
                  " values, more than " + std::to_string(record_length));
    // Padded here: STORERECORD logs a short array as a bug before writing its zeros.
    std::vector<int32_t> array(values.begin(),
                               values.begin() + std::min(values.size(), static_cast<size_t>(record_length)));
    // Fills up with zeros: with record_length 4, {5} becomes 5, 0, 0, 0, and two such records make
    // 16 bytes.
    array.resize(static_cast<size_t>(record_length));
    STORERECORD(array, path, record_length, static_cast<int32_t>(r));
  }
  // The record file may still be open for writing, so it is closed before its bytes are read back.
  close_lazily_closed_files();
  return read_bytes(path);
}

std::string bsave_lump(const std::vector<int16_t>& words) {
  return bsave_lump(words, static_cast<int32_t>(words.size() * 2));
}

std::string bsave_lump(const std::vector<int16_t>& words, int32_t bytecount) {
  ScratchFolder scratch;
  if (!scratch.ok()) return "";
  const std::string path = scratch.file("bsave.bin");
  // Widens each word to the int32_t elements that XBSAVE takes, keeping its sign.
  const std::vector<int32_t> array(words.begin(), words.end());
  XBSAVE(path, array, bytecount);
  return read_bytes(path);
}

// ---- RELOAD documents ----------------------------------------------------------

RELOAD::Node* make_node(RELOAD::Doc* doc, const Tree& tree) {
  RELOAD::Node* node = RELOAD::CREATENODE(doc, tree.name.c_str());
  if (!node) return nullptr;
  std::visit(
      [node](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        // A Tree without a value holds std::monostate, for which SETCONTENT isn't called. The
        // decay strips const and the reference so that the type comparison works.
        if constexpr (!std::is_same_v<V, std::monostate>) RELOAD::SETCONTENT(node, v);
      },
      tree.value);
  // Builds the tree depth first: a child has its own children before it is attached. A child whose
  // node can't be made is left out, along with everything below it.
  for (const Tree& child : tree.children)
    if (RELOAD::Node* made = make_node(doc, child)) RELOAD::ADDCHILD(node, made);
  return node;
}

DocumentPtr make_document(const Tree& tree) {
  DocumentPtr doc(RELOAD::CREATEDOCUMENT());
  // Nodes are made with the same document they become part of; DocumentPtr then frees it.
  if (doc) RELOAD::SETROOTNODE(doc.get(), make_node(doc.get(), tree));
  return doc;
}

std::string reload_lump(const Tree& tree) {
  DocumentPtr doc = make_document(tree);
  ScratchFolder scratch;
  if (!doc || !scratch.ok()) return "";
  const std::string path = scratch.file("tree.reld");
  if (!RELOAD::SERIALIZEBIN(path, doc.get())) return "";
  return read_bytes(path);
}

// ---- Recorded input (.twkkeys) ------------------------------------------------

std::string twkkeys_lump(const std::vector<TwkkeysTick>& ticks, double seed) {
  constexpr size_t kMaxCount = 255;  // one count byte each
  // The seed is stored as the bits of the double, low half first: 1.0 is 0x3FF0000000000000, so
  // four 0 bytes come before 00 00 F0 3F.
  const uint64_t seed_bits = std::bit_cast<uint64_t>(seed);
  std::string out = "TARNWICKkeys" + le32(4) + le32(static_cast<uint32_t>(seed_bits)) +
                    le32(static_cast<uint32_t>(seed_bits >> 32));
  for (const TwkkeysTick& t : ticks) {
    const std::string at = "twkkeys_lump: tick " + std::to_string(t.tick) + " has ";
    if (t.keys.size() > kMaxCount) fixture_bug(at + std::to_string(t.keys.size()) + " changed keys");
    if (t.text.size() > kMaxCount) fixture_bug(at + std::to_string(t.text.size()) + " bytes of text");
    // The count byte has to match the data after it. An uncut 300 would be stored as 44, and a
    // reader would take the rest for the following fields.
    const size_t nkeys = std::min(t.keys.size(), kMaxCount);
    const size_t textlen = std::min(t.text.size(), kMaxCount);
    // A record takes 7 bytes plus two for each key and one for each byte of text: 2 keys and 3
    // bytes of text make 14.
    out += le32(static_cast<uint32_t>(t.tick));
    out += static_cast<char>(t.ms);
    out += static_cast<char>(nkeys);
    for (size_t k = 0; k < nkeys; ++k) {
      out += static_cast<char>(t.keys[k].first);
      out += static_cast<char>(t.keys[k].second);
    }
    out += static_cast<char>(textlen);
    out.append(t.text, 0, textlen);
  }
  return out;
}

// ---- 16-colour palettes (.pal) --------------------------------------------------

namespace {

// Reads the first count palettes, so count must not exceed palettes.size().
std::string pal_records(const std::vector<PalRecord>& palettes, size_t count) {
  std::string out;
  for (size_t n = 0; n < count; ++n) out.append(palettes[n].begin(), palettes[n].end());
  return out;
}

}  // namespace

std::string pal_lump(const std::vector<PalRecord>& palettes) {
  constexpr size_t kMaxPalettes = 32768;  // the last number is a signed 16-bit field
  if (palettes.size() > kMaxPalettes)
    fixture_bug("pal_lump: " + std::to_string(palettes.size()) + " palettes, more than " +
                std::to_string(kMaxPalettes));
  const size_t count = std::min(palettes.size(), kMaxPalettes);
  // The header holds the last palette's number, not the count. Three palettes store 2 and make 16
  // + 48 = 64 bytes.
  return le16(4444) + le16(static_cast<uint16_t>(count - 1)) + std::string(12, '\0') +
         pal_records(palettes, count);
}

std::string old_pal_lump(const std::vector<PalRecord>& palettes) {
  return std::string(7, '\0') + pal_records(palettes, palettes.size());
}

// ---- Raw fields ------------------------------------------------------------------

std::string le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// The first cast keeps the low 16 bits and the shift brings down the high ones, so 0x12345678
// becomes 78 56 34 12.
std::string le32(uint32_t v) { return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16)); }

namespace {

std::string patched(std::string bytes, size_t offset, const std::string& field) {
  // Subtracting after the offset test avoids offset + field.size(), which could wrap round. In 10
  // bytes at offset 8, a 2-byte field fits and a 4-byte one is refused.
  if (offset > bytes.size() || bytes.size() - offset < field.size()) {
    fixture_bug("patched: a field of " + std::to_string(field.size()) + " bytes at " + std::to_string(offset) +
                " is past the end of " + std::to_string(bytes.size()) + " bytes");
    return bytes;
  }
  return bytes.replace(offset, field.size(), field);
}

}  // namespace

std::string patched_le16(std::string bytes, size_t offset, uint16_t v) {
  return patched(std::move(bytes), offset, le16(v));
}

std::string patched_le32(std::string bytes, size_t offset, uint32_t v) {
  return patched(std::move(bytes), offset, le32(v));
}

// ---- Damaged copies ---------------------------------------------------------------

std::string truncated(std::string bytes, size_t n) {
  // Compared before subtracting, as the unsigned difference would wrap to a huge size when n is
  // larger.
  bytes.resize(n < bytes.size() ? bytes.size() - n : 0);
  return bytes;
}

std::string flipped(std::string bytes, size_t offset, uint8_t mask) {
  if (offset >= bytes.size()) {
    fixture_bug("flipped: offset " + std::to_string(offset) + " past the end of " +
                std::to_string(bytes.size()) + " bytes");
    return bytes;
  }
  // The uint8_t cast keeps a negative char from being sign-extended. With mask 0xFF, 0x41 becomes
  // 0xBE, and a second call with the same mask restores it.
  bytes[offset] = static_cast<char>(static_cast<uint8_t>(bytes[offset]) ^ mask);
  return bytes;
}
