/*
 * Makes the bytes of game-data lumps, mostly by running the game-data modules' own writers in a
 * scratch folder and reading back the file they leave. The helper written does that work; the
 * makers differ in the writer they call and in the global state they must set up first. Several
 * writers depend on gamedata_game.gen, workingdir, lumpprefix or the binsize and fixbits caches,
 * so the makers put those values back or clear those caches afterwards. Lumps with a simple layout
 * are assembled directly through record_lump, bsave_lump, reload_lump or plain string work.
 */
#include "support/gamedatalumps.h"

#include "os/workingdir.h"
#include "gamedata/archinym.h"
#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/binstring.h"
#include "gamedata/smalllumps.h"
#include "gamedata/defpal.h"
#include "gamedata/masterpal.h"
#include "gamedata/stringlist.h"
#include "gamedata/uicolors.h"
#include "os/debug.h"
#include "os/filelayer.h"
#include "support/testutil.h"
#include "util/strings.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

// Runs write(folder) in a private scratch folder and answers the bytes it
// left in folder/name. With as_workingdir, workingdir points there meanwhile
// (for the writers that write only there).
std::string written(const std::string& name, const std::function<void(const std::string&)>& write,
                    bool as_workingdir = false) {
  // An unset TMPDIR and an empty one both fall back to /tmp.
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/twgamedata.XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so folder holds the real path from here on. If it fails,
  // write doesn't run and the answer is empty.
  if (!mkdtemp(folder.data())) {
    report_error(errError, nullptr, 0, "gamedatalumps: can't make a scratch folder");
    return "";
  }
  // Saved and restored even when as_workingdir is false, so a writer that moves workingdir itself
  // doesn't affect the caller.
  const std::string saved_workingdir = workingdir;
  if (as_workingdir) workingdir = folder;
  write(folder);
  workingdir = saved_workingdir;
  // Has to come before the read: a file the writer closed lazily may still be open, with bytes not
  // yet on disk. The read in turn has to come before the folder is removed.
  close_lazily_closed_files();
  std::string bytes = read_file_bytes(folder + "/" + name);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return bytes;
}

}  // namespace

std::string gen_lump(const std::vector<std::pair<int32_t, int32_t>>& settings) {
  // SAVEGEN takes its values from the global gen array, so the array is borrowed: copied, reset,
  // filled with the settings, written and put back. Indexes are bounds-checked by at(), and if one
  // appears twice the later value wins.
  const auto saved = gamedata_game.gen;
  reset_gen();
  for (const auto& [index, value] : settings) gamedata_game.gen.at(static_cast<size_t>(index)) = value;
  std::string bytes = written("x.gen", [](const std::string& folder) { SAVEGEN(folder + "/x.gen"); });
  gamedata_game.gen = saved;
  return bytes;
}

std::string general_reld_lump(const std::vector<Tree>& children) {
  return reload_lump(Tree{"general_data", children});
}

std::string binsize_lump(const std::vector<int32_t>& sizes) {
  // SETBINSIZE takes no path and writes into workingdir, hence the true at the end of the call.
  std::string bytes = written("binsize.bin", [&](const std::string&) {
    for (size_t k = 0; k < sizes.size(); ++k) SETBINSIZE(static_cast<int32_t>(k), sizes[k]);
  }, true);
  // The cache may now hold sizes from the scratch file, which is gone; a later lookup has to read
  // the real game's sizes again.
  CLEAR_BINSIZE_CACHE();
  return bytes;
}

std::string fixbits_lump(const std::vector<int32_t>& bits) {
  // Bits are set one at a time in the file, so their order doesn't matter and a repeated bit
  // changes nothing.
  std::string bytes = written("fixbits.bin", [&](const std::string&) {
    for (int32_t bit : bits) SETFIXBIT(bit, true);
  }, true);
  // As with binsize, cached bits from the deleted scratch file mustn't be taken for the current
  // game's.
  CLEAR_FIXBITS_CACHE();
  return bytes;
}

std::string archinym_lump(const std::string& name, const std::string& version) {
  return written("archinym.lmp", [&](const std::string& folder) { WRITE_ARCHINYM(folder, name, version); });
}

std::string browse_lump(const std::string& name, const std::string& about) {
  return written("browse.txt", [&](const std::string& folder) { SAVE_BROWSE_RECORDS(folder + "/browse.txt", name, about); });
}

std::string wrp_header_lump(const WrpHeader& header) {
  return written("wr", [&](const std::string& folder) { SAVE_WRP_HEADER(folder + "/wr", header); });
}

std::string wrp_lump(const WrpHeader& header) {
  GameBuilder archive;
  // The header lump is finished, and its scratch folder removed, before the archive's own folder
  // is made, so the two runs of written don't overlap.
  archive.add_lump("wr", wrp_header_lump(header));
  return written("x.wrp", [&](const std::string& folder) {
    std::string failure = archive.write_rpg(folder + "/x.wrp");
    // write_rpg answers a message on failure and an empty string on success. The message is
    // reported here because the caller gets nothing but bytes.
    if (!failure.empty()) report_error(errError, nullptr, 0, "gamedatalumps: %s", failure.c_str());
  });
}

std::string script_table_lump(const std::vector<IdNamePair>& entries) {
  return written("table.bin", [&](const std::string& folder) { SAVE_SCRIPT_TABLE_LUMP(folder + "/table.bin", entries); });
}

std::string distrib_lump(const DistribState& distinfo) {
  return written("distrib.reld", [&](const std::string& folder) { SAVE_DISTRIB_STATE(distinfo, folder + "/distrib.reld"); });
}

std::string say_lump(const std::vector<TextBoxDefinition>& boxes, int32_t record_size) {
  // SAVETEXTBOX relies on three pieces of global state: gen, lumpprefix and the record size kept
  // in binsize. The first two are restored from copies, the last by clearing its cache.
  const auto saved_gen = gamedata_game.gen;
  const std::string saved_prefix = lumpprefix;
  std::string bytes = written("x.say", [&](const std::string& folder) {
    // lumpprefix is a path without the extension, so the boxes land in x.say, the file read back
    // afterwards.
    lumpprefix = folder + "/x";
    // Forgets the sizes of the game in use, then records record_size in the scratch folder's own
    // binsize.bin. That file is thrown away with the folder.
    CLEAR_BINSIZE_CACHE();
    SETBINSIZE(binSAY, record_size);
    // gen holds the highest box number, not the count: three boxes give 2.
    gamedata_game.gen[genHighestTextbox] = static_cast<int32_t>(boxes.size()) - 1;
    for (size_t k = 0; k < boxes.size(); ++k) SAVETEXTBOX(boxes[k], static_cast<int32_t>(k));
  }, true);
  CLEAR_BINSIZE_CACHE();
  lumpprefix = saved_prefix;
  gamedata_game.gen = saved_gen;
  return bytes;
}

std::string stt_lump(const std::vector<std::pair<int32_t, std::string>>& entries) {
  std::string bytes;
  for (const auto& [id, text] : entries) {
    // Entries start 11 bytes apart, a length byte and 10 of text. For id 2 and "Hi", at is 22, the
    // string grows to 25 bytes, byte 22 becomes 2 and the text fills 23 and 24. Ids may come in
    // any order but mustn't be negative. Text over 10 bytes runs into the next id's place, where
    // the entry written later wins.
    const size_t at = static_cast<size_t>(id) * 11;
    // The length is stored in one byte, so 255 is the most it can express.
    const std::string stored = text.substr(0, 255);
    if (bytes.size() < at + 1 + stored.size()) bytes.resize(at + 1 + stored.size(), '\0');
    bytes[at] = static_cast<char>(stored.size());
    bytes.replace(at + 1, stored.size(), stored);
  }
  return bytes;
}

std::string string_list_lump(const std::vector<std::string>& lines) {
  return written("list.txt", [&](const std::string& folder) { SAVE_STRING_LIST(lines, folder + "/list.txt"); });
}

namespace {

// Makes record k from names[k]: encode fills a zeroed buffer of record_words words, which is then
// narrowed to 16 bits. Words that encode leaves alone stay 0 in the lump.
std::string name_records(int32_t record_words, const std::vector<std::string>& names,
                         const std::function<void(const std::string&, std::vector<int32_t>&)>& encode) {
  std::vector<std::vector<int16_t>> records;
  for (const std::string& name : names) {
    std::vector<int32_t> words(static_cast<size_t>(record_words), 0);
    encode(name, words);
    records.emplace_back(words.begin(), words.end());
  }
  return record_lump(record_words, records);
}

}  // namespace

std::string one_per_word_name_lump(int32_t record_words, int32_t offset, int32_t maxlen,
                                   const std::vector<std::string>& names) {
  return name_records(record_words, names, [&](const std::string& name, std::vector<int32_t>& words) {
    WRITEBADBINSTRING(name, words, offset, maxlen, 0);
  });
}

std::string packed_name_lump(int32_t record_words, int32_t maxlen, const std::vector<std::string>& names) {
  return name_records(record_words, names, [&](const std::string& name, std::vector<int32_t>& words) {
    WRITEBINSTRING(name, words, 0, maxlen);
  });
}

std::string map_names_lump(const std::vector<std::string>& names) {
  // 40 words are 80 bytes, which leaves 79 for the name after its length byte. "Town" is stored as
  // the byte 4 and then the four letters.
  return name_records(40, names, [](const std::string& name, std::vector<int32_t>& words) {
    STR2ARRAY(std::string(1, static_cast<char>(name.size())) + name, words, 0);
  });
}

std::string palettes_bin_lump(const std::vector<std::array<RGBcolor, 256>>& palettes) {
  const int32_t saved_default = gamedata_game.gen[genMasterPalette];
  // Palette numbers start at 0, so none can equal the default while it is -1.
  gamedata_game.gen[genMasterPalette] = -1;  // no ".mas" follows
  std::string bytes = written("palettes.bin", [&](const std::string&) {
    for (size_t k = 0; k < palettes.size(); ++k) SAVEPALETTE(palettes[k].data(), static_cast<int32_t>(k));
  }, true);
  gamedata_game.gen[genMasterPalette] = saved_default;
  return bytes;
}

std::string mas_lump(const std::array<RGBcolor, 256>& palette) {
  std::vector<int16_t> words;
  for (const RGBcolor& c : palette) {
    // Dropping the low 2 bits turns 0..255 into 0..63, for example 255 into 63 and 7 into 1. The
    // lump carries 256 * 3 = 768 words, red, green, blue for each color.
    words.push_back(static_cast<int16_t>(c.r >> 2));
    words.push_back(static_cast<int16_t>(c.g >> 2));
    words.push_back(static_cast<int16_t>(c.b >> 2));
  }
  return bsave_lump(words);
}

std::vector<int16_t> uicolors_record(const UiColorTable& colors, const BoxStyleTable& boxes) {
  std::vector<int16_t> words;
  for (int32_t r = 0; r < kOldUiColors; ++r) words.push_back(static_cast<int16_t>(colors[r]));
  // Borders come after all the color pairs, not beside them. Two boxes would give bgcol, edgecol,
  // bgcol, edgecol, border, border, so merging the two loops would change the layout.
  for (const BoxLookEntry& b : boxes) {
    words.push_back(static_cast<int16_t>(b.bgcol));
    words.push_back(static_cast<int16_t>(b.edgecol));
  }
  for (const BoxLookEntry& b : boxes) words.push_back(static_cast<int16_t>(b.border));
  return words;
}

std::string uicolors_bin_lump(const std::vector<std::vector<int16_t>>& records) {
  // record_lump fills a record that is too short with zeros, and cuts and reports one that is too
  // long.
  return record_lump(kUiColorsRecordWords, records);
}

std::string defpal_lump(const std::vector<int32_t>& entries) {
  return written("defpal0.bin", [&](const std::string&) {
    // The last argument is the highest index, so five entries pass 4. The 0 has to match the digit
    // in the file name above.
    SAVEDEFAULTPALS(0, entries, static_cast<int32_t>(entries.size()) - 1);
  }, true);
}

std::string lump_written_in_scratch(const std::string& name, const std::function<void(const std::string&)>& write,
                                    bool as_workingdir) {
  return written(name, write, as_workingdir);
}
