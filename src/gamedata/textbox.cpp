/*
 * Converts text box records between their stored words and TextBoxDefinition, and derives
 * previews, heights and joined text from a box's lines. Loading unpacks the words into bytes,
 * because many fields start at odd offsets, then fills the members through the field and flag
 * tables. Saving walks the same tables the other way and packs the bytes into words again.
 * Clamping happens on loading only, against the limits held in gen, so gen must be filled first.
 */
#include "gamedata/textbox.h"

#include "formats/recordfile.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/tagnames.h"
#include "gamedata/texthelpers.h"
#include "os/debug.h"
#include "os/workingdir.h"
#include "util/report.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>

namespace {

constexpr int32_t kLines = 8;
constexpr int32_t kLineBytes = 38;
constexpr int32_t kCaptionBytes = 15;
constexpr int32_t kFlagsByte = 348;
// Caption 0 takes bytes 349-363 and its tag 364-365; caption 1 takes 367-381 and its tag 382-383,
// just before the fields that start at 384.
constexpr int32_t kFirstCaptionByte = 349;  // caption i at 349 + 18 i, its tag at 364 + 18 i

// How a loaded value is clamped.
enum Limit { limNone, limTag, limBox, limFormation, limShop, limHero, limGold, limDoor, limItem, limMenu,
             limErase, limSave, limLoad };

// One row ties a stored offset to a member and its limit. Loading and saving both run over the
// rows, so a new 16-bit field needs only a row here.
struct Field {
  int32_t byte;  // of the 16-bit value
  int32_t TextBoxDefinition::*member;
  Limit limit;
};

using B = TextBoxDefinition;
// Byte 305 is the high byte of word 152, so its value straddles words 152 and 153 and can't be
// read by word index.
constexpr Field kFields[] = {
    // 21 values from byte 305, off the word boundary
    {305, &B::replace_cond, limTag},      {307, &B::replace_with, limBox},
    {309, &B::tagset_cond, limTag},       {311, &B::tagset_a, limTag},
    {313, &B::tagset_b, limTag},          {315, &B::fight_cond, limTag},
    {317, &B::fight_formation, limFormation}, {319, &B::shop_cond, limTag},
    {321, &B::shop_or_inn, limShop},      {323, &B::party_cond, limTag},
    {325, &B::party_add_remove, limHero}, {327, &B::next_cond, limTag},
    {329, &B::next_box, limBox},          {331, &B::gold_cond, limTag},
    {333, &B::gold_change, limGold},      {335, &B::door_cond, limTag},
    {337, &B::door_id, limDoor},          {339, &B::item_cond, limTag},
    {341, &B::item_change, limItem},      {343, &B::party_swap, limHero},
    {345, &B::party_lock, limHero},
    // Words from byte 384
    {384, &B::menu_cond, limTag},         {386, &B::box_y, limNone},
    {388, &B::box_shrink, limNone},       {390, &B::text_colour, limNone},
    {392, &B::box_style, limNone},        {394, &B::backdrop_id, limNone},
    {396, &B::song, limNone},             {398, &B::menu_id, limMenu},
    {400, &B::portrait_kind, limNone},    {402, &B::portrait_ref, limNone},
    {404, &B::portrait_palette, limNone}, {406, &B::portrait_x, limNone},
    {408, &B::portrait_y, limNone},       {410, &B::sfx, limNone},
    {412, &B::letter_sound, limNone},     {414, &B::savegame_cond, limTag},
    {416, &B::erase_slot, limErase},      {418, &B::save_slot, limSave},
    {420, &B::load_slot, limLoad},
};

// Bits 0-6 of byte 348.
constexpr bool TextBoxDefinition::*kFlags[] = {
    &B::has_choices, &B::hide_box, &B::solid_box, &B::resume_music,
    &B::portrait_frame, &B::stop_sfx_on_close, &B::backdrop_transparent,
};

// Hero and item limits reach one past the highest id on both sides, because these fields hold a
// signed id + 1: with highest hero 9 the range is -10 to 10. The tag range follows MAX_TAG, so it
// depends on the game's preference bit.
int32_t clamp_field(int32_t value, Limit limit) {
  const int32_t tags = MAX_TAG();
  switch (limit) {
    case limNone: return value;
    case limTag: return BOUND(value, -tags, tags);
    case limBox: return BOUND(value, -32767, gamedata_game.gen[genHighestTextbox]);
    case limFormation: return BOUND(value, 0, gamedata_game.gen[genHighestFormation]);
    case limShop: return BOUND(value, -32000, gamedata_game.gen[genHighestShop] + 1);
    case limHero: return BOUND(value, -(gamedata_game.gen[genHighestHero] + 1), gamedata_game.gen[genHighestHero] + 1);
    case limGold: return BOUND(value, -32000, 32000);
    case limDoor: return BOUND(value, 0, 99);
    case limItem: return BOUND(value, -(gamedata_game.gen[genHighestItem] + 1), gamedata_game.gen[genHighestItem] + 1);
    case limMenu: return BOUND(value, 0, gamedata_game.gen[genHighestMenu]);
    case limErase: return BOUND(value, -1, 1000);
    case limSave: return BOUND(value, -2, 1000);
    case limLoad: return BOUND(value, -3, 1000);
  }
  return value;
}

// The record as bytes: two a word, low byte first.
struct RecordBytes {
  std::vector<uint8_t> bytes;

  explicit RecordBytes(size_t size) : bytes(size, 0) {}
  explicit RecordBytes(const std::vector<int32_t>& words) : bytes(words.size() * 2, 0) {
    for (size_t w = 0; w < words.size(); ++w) {
      bytes[2 * w] = static_cast<uint8_t>(words[w] & 0xFF);
      bytes[2 * w + 1] = static_cast<uint8_t>((words[w] >> 8) & 0xFF);
    }
  }
  std::vector<int32_t> words() const {
    std::vector<int32_t> out(bytes.size() / 2);
    // The cast through int16_t restores the sign: bytes FF FF become -1, not 65535.
    for (size_t w = 0; w < out.size(); ++w) out[w] = static_cast<int16_t>(bytes[2 * w] | bytes[2 * w + 1] << 8);
    return out;
  }
  int32_t get16(int32_t at) const {
    // Both bytes must lie inside the record. With only 400 bytes, the fields from byte 400 on read
    // as 0.
    if (at < 0 || static_cast<size_t>(at) + 2 > bytes.size()) return 0;
    return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
  }
  void put16(int32_t at, int32_t value) {
    // A value that doesn't fit whole is dropped, so a smaller buffer never gets half of one.
    if (at < 0 || static_cast<size_t>(at) + 2 > bytes.size()) return;
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  }
  // The n bytes at `at` without their trailing NUL bytes.
  std::string text(int32_t at, int32_t n) const {
    // Only NUL bytes at the end go; one between other characters stays in the text.
    std::string out;
    for (int32_t k = at; k < at + n && static_cast<size_t>(k) < bytes.size(); ++k) out += static_cast<char>(bytes[k]);
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
  }
  // text cut to n bytes and padded with NUL bytes.
  void put_text(int32_t at, int32_t n, std::string_view value) {
    // Writes NUL over the rest of the field, so a shorter text leaves nothing of the old one
    // behind.
    for (int32_t k = 0; k < n && static_cast<size_t>(at + k) < bytes.size(); ++k) {
      bytes[at + k] = k < static_cast<int32_t>(value.size()) ? static_cast<uint8_t>(value[k]) : 0;
    }
  }
};

bool valid_record(int32_t record) { return record >= 0 && record <= gamedata_game.gen[genHighestTextbox]; }

std::string say_lump() { return lumpprefix + ".say"; }

std::string trim_spaces(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  // The early return above guarantees a non-space character, so the second search always finds
  // one.
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace

void LOADTEXTBOX(TextBoxDefinition& box, int32_t record) {
  if (!valid_record(record)) {
    DEBUG("LoadTextBox: invalid record: " + std::to_string(record));
    // The test for 0 ends the recursion: when gen's highest box is negative even record 0 is
    // invalid, and box is left as it was.
    if (record != 0) LOADTEXTBOX(box, 0);
    return;
  }
  std::vector<int32_t> words;
  load_binsized_record(words, say_lump(), binSAY, record);
  const RecordBytes rec(words);

  // Gives exactly eight lines whatever the box held before, with empty strings for blank ones.
  box.lines.assign(kLines, "");
  for (int32_t i = 0; i < kLines; ++i) box.lines[i] = rec.text(i * kLineBytes, kLineBytes);
  for (const Field& f : kFields) box.*f.member = clamp_field(rec.get16(f.byte), f.limit);
  const uint8_t flags = kFlagsByte < static_cast<int32_t>(rec.bytes.size()) ? rec.bytes[kFlagsByte] : 0;
  // Bit n of the byte goes to entry n of the table, so reordering the table would change the
  // meaning of stored boxes. A byte of 5 sets entries 0 and 2, has_choices and solid_box.
  for (size_t bit = 0; bit < std::size(kFlags); ++bit) box.*kFlags[bit] = (flags >> bit) & 1;
  for (int32_t i = 0; i < 2; ++i) {
    box.choice_caption[i] = rec.text(kFirstCaptionByte + 18 * i, kCaptionBytes);
    box.choice_set_tag[i] = rec.get16(kFirstCaptionByte + 15 + 18 * i);
  }
}

void SAVETEXTBOX(const TextBoxDefinition& box, int32_t record) {
  if (!valid_record(record)) {
    DEBUG("SaveTextBox: invalid record: " + std::to_string(record));
    return;
  }
  const int32_t words = GETBINSIZE(binSAY) / 2;
  // Without at least one whole word there is no record to write.
  if (words < 1) {
    debugc(errError, "SaveTextBox: the game's text box record size is " + std::to_string(GETBINSIZE(binSAY)));
    return;
  }
  // Extra lines are reported but don't stop the save; the loop below stores the first eight.
  if (box.lines.size() > kLines) showbug("Can't save all textbox lines");
  RecordBytes rec(static_cast<size_t>(DIMBINSIZE(binSAY) + 1) * 2);
  for (int32_t i = 0; i < kLines && i < static_cast<int32_t>(box.lines.size()); ++i) {
    rec.put_text(i * kLineBytes, kLineBytes, box.lines[i]);
  }
  for (const Field& f : kFields) rec.put16(f.byte, box.*f.member);
  // Built from zero, so bit 7, which has no member, is stored as 0.
  uint8_t flags = 0;
  for (size_t bit = 0; bit < std::size(kFlags); ++bit) {
    if (box.*kFlags[bit]) flags |= static_cast<uint8_t>(1 << bit);
  }
  rec.bytes[kFlagsByte] = flags;
  for (int32_t i = 0; i < 2; ++i) {
    rec.put_text(kFirstCaptionByte + 18 * i, kCaptionBytes, box.choice_caption[i]);
    rec.put16(kFirstCaptionByte + 15 + 18 * i, box.choice_set_tag[i]);
  }
  STORERECORD(rec.words(), say_lump(), words, record);
}

// Back to the member defaults: no lines at all, and -1 for box_shrink and portrait_palette.
void CLEARTEXTBOX(TextBoxDefinition& box) { box = TextBoxDefinition(); }

std::string TEXTBOX_PREVIEW_LINE(const TextBoxDefinition& box, int32_t width) {
  std::string preview;
  for (const std::string& line : box.lines) {
    if (!preview.empty()) preview += ' ';
    preview += trim_spaces(line);
    // Counts 8 pixels a character to stop joining early: at width 80, ten characters are enough.
    // TEXT_LEFT then makes the actual cut.
    if (static_cast<int64_t>(preview.size()) * 8 >= width) break;
  }
  while (!preview.empty() && preview.back() == ' ') preview.pop_back();
  return TEXT_LEFT(preview, width);
}

std::string TEXTBOX_PREVIEW_LINE(int32_t record, int32_t width) {
  // Record 0 can be loaded but gets no preview.
  if (record < 1 || record > gamedata_game.gen[genHighestTextbox]) return "";
  TextBoxDefinition box;
  LOADTEXTBOX(box, record);
  return TEXTBOX_PREVIEW_LINE(box, width);
}

int32_t TEXT_BOX_LAST_LINE(const std::vector<std::string>& lines) {
  for (int32_t i = static_cast<int32_t>(lines.size()) - 1; i >= 0; --i) {
    if (!lines[i].empty()) return i;
  }
  return -1;
}

int32_t GET_TEXT_BOX_HEIGHT(const TextBoxDefinition& box) {
  // A shrink of 3 gives 88 - 12 = 76 pixels, whatever the text.
  if (box.box_shrink >= 0) return 88 - 4 * box.box_shrink;
  const int32_t last = TEXT_BOX_LAST_LINE(box.lines);
  if (last < 0) return 88;
  // Ten pixels a line plus 20, with the smallest sizes adjusted: last index 0 gives 20 and becomes
  // 16, index 1 gives 30 and becomes 32, index 2 stays 40 and index 7 gives 90. A box without text
  // gets the full 88 above.
  int32_t h = 10 * last + 20;
  if (h >= 25 && h <= 31) h = 32;
  if (h <= 24) h = 16;
  return h;
}

std::string TEXTBOX_LINES_TO_STRING(const TextBoxDefinition& box, std::string_view separator) {
  std::string text;
  const int32_t last = TEXT_BOX_LAST_LINE(box.lines);
  // Blank lines in the middle keep their separator, so line positions survive; only those after
  // the last text are left out.
  for (int32_t i = 0; i <= last; ++i) {
    if (i > 0) text += separator;
    text += box.lines[i];
  }
  return text;
}

void TEXTBOX_TRANSLATION_TO_LINES(TextBoxDefinition& box, std::string_view text) {
  std::vector<std::string> lines;
  // The width equals the 38 bytes a stored line can hold. The result can have more or fewer than
  // eight lines, so code that uses the box afterwards must go by the size of lines.
  SPLIT(WORDWRAP(text, 38), lines);
  box.lines = std::move(lines);
}
