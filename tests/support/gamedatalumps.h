// Makers of the game-data lumps, written through the game-data modules' own
// writers, for GameBuilder::add_lump.
#pragma once

#include "gamedata/distrib.h"
#include "gamedata/gen.h"
#include "gamedata/scripttables.h"
#include "gamedata/textbox.h"
#include "gamedata/uilook.h"
#include "gfx/surface.h"
#include "support/gamebuilder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// ".gen": 500 words, 0 except the (index, value) pairs given.
std::string gen_lump(const std::vector<std::pair<int32_t, int32_t>>& settings);
// "general.reld": root "general_data" with these children.
std::string general_reld_lump(const std::vector<Tree>& children);
// "binsize.bin" holding entries 0..sizes.size() - 1.
std::string binsize_lump(const std::vector<int32_t>& sizes);
// "fixbits.bin" with these fix bits set (0..30), as long as the highest needs.
std::string fixbits_lump(const std::vector<int32_t>& bits);
// "archinym.lmp".
std::string archinym_lump(const std::string& name, const std::string& version);
// "browse.txt".
std::string browse_lump(const std::string& name, const std::string& about);
// The header lump "wr", and a ".wrp" archive holding only it.
std::string wrp_header_lump(const WrpHeader& header);
std::string wrp_lump(const WrpHeader& header);
// "lookup1.bin" or "scrnames.lst".
std::string script_table_lump(const std::vector<IdNamePair>& entries);
// "distrib.reld" (package and game names written unless they equal the
// defaults of the game being played).
std::string distrib_lump(const DistribState& distinfo);

// ".say": the boxes as records 0.. at record_size bytes a record (422 in games
// of this engine, 400 in older ones), written by SAVETEXTBOX.
std::string say_lump(const std::vector<TextBoxDefinition>& boxes, int32_t record_size = 422);
// ".stt": each (id, text) as a length byte at 11 * id and the text after it;
// bytes between entries are 0.
std::string stt_lump(const std::vector<std::pair<int32_t, std::string>>& entries);
// A string-list file written by SAVE_STRING_LIST.
std::string string_list_lump(const std::vector<std::string>& lines);
// Records of record_words words, name k in record k at word offset: one per
// word (".itm", ".sho") or packed ("songdata.bin", "sfxdata.bin").
std::string one_per_word_name_lump(int32_t record_words, int32_t offset, int32_t maxlen,
                                   const std::vector<std::string>& names);
std::string packed_name_lump(int32_t record_words, int32_t maxlen, const std::vector<std::string>& names);
// ".mn": 40-word records, a length byte then the name's bytes.
std::string map_names_lump(const std::vector<std::string>& names);

// ---- Graphics resources ----------------------------------------------------------

// "palettes.bin" written by SAVEPALETTE: palette k is palettes[k] (alpha unused).
std::string palettes_bin_lump(const std::vector<std::array<RGBcolor, 256>>& palettes);
// The ".mas" lump of one palette: each channel's top 6 bits.
std::string mas_lump(const std::array<RGBcolor, 256>& palette);
// One "uicolors.bin" record (63 words) of the tables, and the file of such records.
std::vector<int16_t> uicolors_record(const UiColorTable& colors, const BoxStyleTable& boxes);
std::string uicolors_bin_lump(const std::vector<std::vector<int16_t>>& records);
// "defpal<t>.bin" holding the entries, written by SAVEDEFAULTPALS.
std::string defpal_lump(const std::vector<int32_t>& entries);
// Runs write(folder) in a private scratch folder (workingdir pointing there
// meanwhile when as_workingdir) and answers the bytes it left in folder/name.
std::string lump_written_in_scratch(const std::string& name, const std::function<void(const std::string&)>& write,
                                    bool as_workingdir = false);
