// Games built in code for tests and the demo game: named lumps written as a
// lumped archive (.rpg) or a folder of loose lumps (.rpgdir), makers of
// record-file, BSAVE and RELOAD lumps that go through the project's own writers,
// and of recorded-input files and 16-colour palette lumps built field by field.
#pragma once

#include "formats/reload.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// ---- Games ------------------------------------------------------------------

// Lumps by name, in the order added. A lump holds bytes or a generator that
// makes them each time the lump is written or asked for.
//
//   GameBuilder game;
//   game.add_lump("archinym.lmp", "mygame\n")
//       .add_lump("mygame.dt0", record_lump(4, {{1, 2, 3}, {4}}));
//   ASSERT_EQ(game.write_rpg("mygame.rpg"), "");
//
// Lump names are file names: 1 to 50 of letters, digits, "_", "-" and "."
// (what the archive can hold), not "." or "..". The folder form writes them as
// given; the archive stores them upper-cased and unpacking gives them lower
// case. Names compare ignoring ASCII case, as they do inside an archive.
class GameBuilder {
 public:
  using Generator = std::function<std::string()>;

  // A lump of the same name (in any case) is replaced in its place.
  GameBuilder& add_lump(const std::string& name, std::string bytes);
  GameBuilder& add_lump(const std::string& name, Generator generator);

  bool has_lump(const std::string& name) const;
  std::vector<std::string> lump_names() const;
  // The lump's bytes, a generator's run now; "" for a name not added.
  std::string lump_bytes(const std::string& name) const;

  // Writes every lump as a file in folder (made with its parents when
  // missing; other files in it are left alone). "" on success, else what
  // failed; a bad lump name fails before anything is written.
  std::string write_rpgdir(const std::string& folder) const;
  // Writes the lumps, in order, as a lumped archive with LUMPFILES. "" on
  // success, else what failed.
  std::string write_rpg(const std::string& archive) const;

 private:
  struct Lump {
    std::string name;
    std::variant<std::string, Generator> content;
  };
  const Lump* find(const std::string& name) const;
  static std::string content_of(const Lump& lump);
  GameBuilder& put(const std::string& name, std::variant<std::string, Generator> content);

  std::vector<Lump> lumps_;
};

// ---- Record files and BSAVE files ---------------------------------------------

// A fixed-record file written by STORERECORD: record r of record_length values
// at byte r * record_length * 2. Shorter records are padded with zeros; a
// longer one is a fixture bug (reported, cut to record_length). Make a short
// last record with truncated().
std::string record_lump(int32_t record_length, const std::vector<std::vector<int16_t>>& records);

// A BSAVE file written by XBSAVE holding every word, or bytecount bytes of
// them (an odd count ends with the low byte of the next word; see XBSAVE).
std::string bsave_lump(const std::vector<int16_t>& words);
std::string bsave_lump(const std::vector<int16_t>& words, int32_t bytecount);

// ---- RELOAD documents ----------------------------------------------------------

// A RELOAD node in nested initializer form: a name, a value (none, integer,
// float or byte string) and children.
//
//   Tree{"root", {Tree{"a", 1}, Tree{"b", "text"}, Tree{"c", 2.5, {Tree{"d"}}}}}
struct Tree {
  using Value = std::variant<std::monostate, int64_t, double, std::string>;

  std::string name;
  Value value;
  std::vector<Tree> children;

  Tree(std::string name, std::vector<Tree> children = {})
      : name(std::move(name)), children(std::move(children)) {}
  template <std::integral T>
  Tree(std::string name, T v, std::vector<Tree> children = {})
      : name(std::move(name)), value(static_cast<int64_t>(v)), children(std::move(children)) {}
  template <std::floating_point T>
  Tree(std::string name, T v, std::vector<Tree> children = {})
      : name(std::move(name)), value(static_cast<double>(v)), children(std::move(children)) {}
  // All bytes of a std::string count, 0 bytes included.
  Tree(std::string name, std::string v, std::vector<Tree> children = {})
      : name(std::move(name)), value(std::move(v)), children(std::move(children)) {}
  Tree(std::string name, const char* v, std::vector<Tree> children = {})
      : Tree(std::move(name), std::string(v), std::move(children)) {}
};

struct DocumentDeleter {
  void operator()(RELOAD::Doc* doc) const { RELOAD::FREEDOCUMENT(doc); }
};
using DocumentPtr = std::unique_ptr<RELOAD::Doc, DocumentDeleter>;

// The tree as a detached node of doc, built with the node API.
RELOAD::Node* make_node(RELOAD::Doc* doc, const Tree& tree);
// A new document with the tree as its root.
DocumentPtr make_document(const Tree& tree);
// The tree as a RELOAD file written by SERIALIZEBIN.
std::string reload_lump(const Tree& tree);

// ---- Recorded input (.twkkeys) ------------------------------------------------

// One tick record: the tick number, the tick's milliseconds, the scancodes whose
// key bits changed with their new bits (written in the order given; the
// recorder writes them in ascending order), and the text typed in the tick.
struct TwkkeysTick {
  using Keys = std::vector<std::pair<uint8_t, uint8_t>>;  // scancode, new key bits

  int32_t tick;
  uint8_t ms;
  Keys keys = {};
  std::string text = {};
};

// A recorded-input file: the 24-byte header (magic, version 4, seed) and the
// records as given, unchecked, so tick order and counts up to 255 can be any.
// More than 255 changed keys or 255 bytes of text is a fixture bug (reported,
// cut). Another version is patched_le32(lump, 12, version).
std::string twkkeys_lump(const std::vector<TwkkeysTick>& ticks, double seed = 0.0);

// ---- 16-colour palettes (.pal) --------------------------------------------------

// One palette of a .pal lump: byte i is the master-palette index of colour i.
using PalRecord = std::array<uint8_t, 16>;

// A .pal lump in the current layout: magic 4444, the last palette number, 12
// unread bytes (zeros), then the palettes. More than 32768 palettes is a
// fixture bug (reported, cut).
std::string pal_lump(const std::vector<PalRecord>& palettes);
// A .pal lump in the old layout: 7 unread bytes (zeros), then the palettes.
// Its reader counts 100 palettes whatever the length.
std::string old_pal_lump(const std::vector<PalRecord>& palettes);

// ---- Raw fields ------------------------------------------------------------------

// v as 2 or 4 little-endian bytes, for fields of files built by hand.
std::string le16(uint16_t v);
std::string le32(uint32_t v);
// bytes with the 2 or 4 bytes at offset replaced by v, little-endian. A field
// past the end is a fixture bug (reported, nothing changed).
std::string patched_le16(std::string bytes, size_t offset, uint16_t v);
std::string patched_le32(std::string bytes, size_t offset, uint32_t v);

// ---- Damaged copies ---------------------------------------------------------------

// bytes without their last n bytes ("" when n is not less than their size).
std::string truncated(std::string bytes, size_t n);
// bytes with the byte at offset (from 0) XORed with mask. An offset past the
// end is a fixture bug (reported, nothing changed).
std::string flipped(std::string bytes, size_t offset, uint8_t mask = 0xFF);
