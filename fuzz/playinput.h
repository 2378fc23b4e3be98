// The input forms of the targets that act on the demo game in play and of the
// file targets around them, shared with the seed maker. "quest." names stand
// for the game's own archinym.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// fuzz_lumpreload: byte 0 options (bits 0-1 the map lumps' reload mode + -1,
// bit 2 the scripts reloaded at once), then chunks (upgradeinput.h) of these
// lumps, each written over the working copy and queued as changed.
inline constexpr std::array<const char*, 40> kReloadLumps = {
    "quest.gen",     "general.reld",   "quest.fnt",      "palettes.bin", "uicolors.bin", "heroes.reld",
    "quest.itm",     "quest.stt",      "quest.veh",      "quest.wrp",    "scrnames.lst", "lookup1.bin",
    "menus.bin",     "defpal0.bin",    "defpal4.bin",    "quest.pt0",    "quest.pt4",    "quest.til",
    "quest.mxs",     "walkabouts.rgfx", "enemies.rgfx",  "tilesets.rgfx", "song0.ogg",   "quest.0",
    "sfx0.wav",      "quest.map",      "quest.t00",      "quest.p00",    "quest.e00",    "quest.z00",
    "quest.l00",     "quest.n00",      "quest.d00",      "quest.dox",    "quest.tap",    "quest.dt1",
    "quest.for",     "quest.dt0",      "browse.txt",     "quest.pal",
};
inline constexpr uint8_t kReloadScriptsAtOnce = 4;

// fuzz_shops: byte 0 the shop (% 3), byte 1 the number of key bytes that
// follow (at most 96, demoplay.h), then chunks of these lumps.
inline constexpr std::array<const char*, 6> kShopLumps = {
    "quest.sho", "quest.stf", "binsize.bin", "quest.itm", "quest.stt", "quest.dt0",
};

// fuzz_browse: byte 0 the browser's kind (bits 0-6 % 13: the kinds of
// ui/browse.h, 12 the string editor's text import; bit 7 the import on a
// text), byte 1 the number of key bytes that follow (at most 64,
// demoplay.h), then chunks of these files in the folder it starts in.
inline constexpr std::array<const char*, 24> kBrowseFiles = {
    "a.rpg",    "b.rpgdir/browse.txt", "c.bmp",    "d.png",     "e.jpg",     "f.gif",
    "g.mas",    "h.reld",              "i.slice",  "slicetree_j", "k.rsav",  "l.txt",
    "m.wrs",    "n.wr",                "o.tilemap", "p.wav",    "q.ogg",     "r.mp3",
    "s.mid",    "t.bam",               "u.it",     "v.flac",    "w.lmp",     "x.bmp",
};

// fuzz_loadslot: byte 0 how the slot is used (% 5: loaded as the main loop
// loads it, loaded as the quick load, its globals 0..(byte 1) * 64 read as
// the script command does, previewed by the load screen, the old save file
// loaded), byte 1 a number for it, then the file's bytes.
enum LoadSlotMode : uint8_t { slotLoad, slotQuickLoad, slotGlobals, slotPreview, slotOldFile, kLoadSlotModes };

// fuzz_slicefiles: byte 0 options, byte 1 the number of key bytes that
// follow (at most 64, demoplay.h), then chunks of these files: the open
// collection, the one the file row imports, the working folder's lookup names.
inline constexpr std::array<const char*, 3> kSliceFiles = {"open.slice", "import.slice", "slicelookup.txt"};
// Options: the open file changes on disk to the imported one's bytes as the
// import is chosen; the save questions answer Yes; the import browser is
// cancelled; the collection group is 0 (else -1).
inline constexpr uint8_t kSliceFileChanges = 1, kSliceSaveYes = 2, kSliceImportCancelled = 4, kSliceGroup0 = 8;

// fuzz_teleport: byte 0 the number of key bytes that follow (at most 96,
// demoplay.h), then chunks of these lumps: the other maps' records, layers,
// walls and tilesets the teleport tool's minimap reads. The record sizes stay
// the game's (binsize.bin is not among them): the map record the game holds
// was sized when the game loaded.
inline constexpr std::array<const char*, 7> kTeleportLumps = {
    "quest.map", "quest.t01", "quest.p01", "quest.t02", "quest.p02", "quest.til", "tilesets.rgfx",
};
