// Repair of a game's record counts and record lengths: every record lump and
// sprite-set store is measured and its gen count word rewritten to match, and
// lumps whose record size this engine lengthened are rewritten record by
// record at the new size. Messages go through UPGRADE_MESSAGE (logged as
// "rpgfix:" lines); lumps are in workingdir, named lumpprefix + extension.
#pragma once

#include "formats/reload.h"
#include "util/report.h"

#include <cstdint>
#include <string>

// A count word: the number of records it describes is count + offset + 1
// (offset 0: the last record's index; -1: the number of records, backdrops).
// Stored counts are 16-bit words, so a measured count whose word would pass
// 32767 is stored as 32767 and logged.

// Sets count to describe n records (at least 1: none is logged and stored as
// one), with the "Adjusting record count" message when that changes it.
void ADJUST_RECORD_COUNT(int32_t& count, int64_t n, const std::string& path, const std::string& label,
                         int32_t offset);
// Measures a lump of header bytes then records of record_size bytes, pads a
// short last record with zeros (mismatch and expansion reported at level)
// and sets count from it. A missing file counts as one record; a size of 0 or
// less is shown as a corrupt game and leaves count alone. False only when the
// padding could not be written (the upgrade has ended with a fatal error).
bool FIX_RECORD_COUNT(int32_t& count, int32_t record_size, const std::string& path, const std::string& label,
                      int32_t header, int32_t offset, errorlevel level);
// Creates a missing lump, and grows one without records to header +
// record_size zero bytes.
void FIX_RECORDLESS_LUMP(const std::string& path, int32_t record_size, int32_t header);
// Sprite types 0..8 without their ".rgfx": counts lumpprefix + ".pt" + type
// (created with one zero record when missing). False as FIX_RECORD_COUNT.
bool FIX_PT_RECORD_COUNT(int32_t sprtype);
// ADJUST_RECORD_COUNT on the sprite type's count word, file and label.
void ADJUST_SPRITESET_RECORD_COUNT(int32_t sprtype, int64_t n);
// Counts the sprite sets of one type in an open ".rgfx" document.
void FIX_RGFX_RECORD_COUNT(RELOAD::Doc* doc, int32_t sprtype);
// Counts one sprite type (0..12) from its ".rgfx", else from its old lump.
// False as FIX_RECORD_COUNT.
bool FIX_SPRITE_RECORD_COUNT(int32_t sprtype);
// Lengthens every record of path (after header bytes kept as they are) from
// the game's record size of binsize entry kind to this engine's, then records
// the new size unless keep_size. Nothing at all when the game's size is not
// smaller. Record i of the old lump is read at byte header + i * old size (a
// damaged odd size shifts nothing); a size below 1 rewrites nothing. Every
// read and write is checked: on a failure the partial lump is removed, the
// old one moved back and the upgrade ends with "Impossible to upgrade game:
// ..." (a fatal error); false then.
bool UPDATERECORDLENGTH(const std::string& path, int32_t kind, int32_t header, bool keep_size);

// ---- The passes as the upgrade runs them ----------------------------------------
// Each answers false when the upgrade has ended with a fatal error (in the
// game the program is gone by then; where fatal errors return, the caller
// stops the upgrade).

// The count pass: sprite types 0..12, the record lumps, and the attack count
// raised to the records of ".dt6".
bool fix_all_record_counts();
// The resize pass up to the menus: "attack.bin", ".stf", "songdata.bin",
// "sfxdata.bin", ".map", "menus.bin", "menuitem.bin".
bool lengthen_records_through_menus();
// The rest: ".say", ".dt0", ".dt1", ".itm", the NPC definitions of maps 0 to
// gen(0) (their shared size entry written once after the last map),
// "uicolors.bin".
bool lengthen_records_after_menus();
