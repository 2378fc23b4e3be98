// Finding slices by lookup code, and the names of the codes.
#include "slices/slicelookup.h"

#include "slices/slices.h"

#include "gamedata/stringlist.h"
#include "os/debug.h"
#include "os/workingdir.h"

#include <string>
#include <vector>

// The bound must match the declaration in the header. Extra entries do not compile, but missing
// ones leave entries with code 0 and a null name at the end. Names are found by scanning, so the
// order has no effect on the result.
const SpecialLookupCode special_lookup_codes[94] = {
    {SL_EDITOR_SPLASH_MENU, "editor splash menu"},
    {SL_EDITOR_THINGBROWSER_THINGLIST, "editor thingbrowser thinglist"},
    {SL_EDITOR_THINGBROWSER_PLANK_SPRITE, "editor thingbrowser plank sprite"},
    {SL_EDITOR_THINGBROWSER_BACK_HOLDER, "editor thingbrowser back holder"},
    {SL_EDITOR_THINGBROWSER_MODE_INDICATOR, "editor thingbrowser mode indicator"},
    {SL_EDITOR_THINGBROWSER_NEW_HOLDER, "editor thingbrowser new holder"},
    {SL_EDITOR_THINGBROWSER_NOSCROLL_AREA, "editor thingbrowser noscroll area"},
    {SL_EDITOR_THINGBROWSER_FILTER_HOLDER, "editor thingbrowser filter holder"},
    {SL_EDITOR_THINGBROWSER_TYPE_QUERY, "editor thingbrowser type query"},
    {SL_EDITOR_THINGBROWSER_FILTER_TEXT, "editor thingbrowser filter text"},
    {SL_EDITOR_PROMPT_FOR_STRING_TEXT, "editor prompt for string text"},
    {SL_EDITOR_PROMPT_FOR_STRING_CAPTION, "editor prompt for string caption"},
    {SL_EDITOR_SSED_LIST, "editor ssed list"},
    {SL_EDITOR_SSED_SET_TEMPL, "editor ssed set templ"},
    {SL_EDITOR_SSED_FRAME_HOLDER, "editor ssed frame holder"},
    {SL_EDITOR_SSED_FRAME_TEMPL, "editor ssed frame templ"},
    {SL_EDITOR_SSED_FRAME_SPRITE, "editor ssed frame sprite"},
    {SL_EDITOR_SSED_INFO_TEXT, "editor ssed info text"},
    {SL_EDITOR_SSED_PALETTE_GRID, "editor ssed palette grid"},
    {SL_EDITOR_SSED_PALETTE_TEXT, "editor ssed palette text"},
    {SL_EDITOR_SSED_SET_INFO, "editor ssed set info"},
    {SL_EDITOR_SSED_SET, "editor ssed set"},
    {SL_EDITOR_SSED_PALETTE_ROOT, "editor ssed palette root"},
    {SL_EDITOR_SSED_INFO_TEXT_RIGHT, "editor ssed info text right"},
    {SL_EDITOR_SSED_CAPTION_TEXT, "editor ssed caption text"},
    {SL_EDITOR_ENEMY_SPRITE, "editor enemy sprite"},
    {SL_ROOT, "root"},
    {SL_TEXTBOX_TEXT, "textbox text"},
    {SL_TEXTBOX_PORTRAIT, "textbox portrait"},
    {SL_TEXTBOX_CHOICE0, "textbox choice0"},
    {SL_TEXTBOX_CHOICE1, "textbox choice1"},
    {SL_SCRIPT_LAYER, "script layer"},
    {SL_TEXTBOX_LAYER, "textbox layer"},
    {SL_STRING_LAYER, "string layer"},
    {SL_MAPROOT, "maproot"},
    {SL_OBSOLETE_OVERHEAD, "obsolete overhead"},
    {SL_WALKABOUT_LAYER, "walkabout layer"},
    {SL_HERO_LAYER, "hero layer"},
    {SL_NPC_LAYER, "npc layer"},
    {SL_WALKABOUT_SPRITE, "walkabout sprite"},
    {SL_WALKABOUT_SHADOW, "walkabout shadow"},
    {SL_BACKDROP, "backdrop"},
    {SL_TEXTBOX_BOX, "textbox box"},
    {SL_TEXTBOX_PORTRAIT_BOX, "textbox portrait box"},
    {SL_TEXTBOX_CHOICE_BOX, "textbox choice box"},
    {SL_TEXTBOX_ROOT, "textbox root"},
    {SL_MAP_OVERLAY, "map overlay"},
    {SL_RESERVE, "reserve"},
    {SL_MAP_LAYER0, "map layer0"},
    {SL_MAP_LAYER1, "map layer1"},
    {SL_MAP_LAYER2, "map layer2"},
    {SL_MAP_LAYER3, "map layer3"},
    {SL_MAP_LAYER4, "map layer4"},
    {SL_MAP_LAYER5, "map layer5"},
    {SL_MAP_LAYER6, "map layer6"},
    {SL_MAP_LAYER7, "map layer7"},
    {SL_MAP_LAYER8, "map layer8"},
    {SL_MAP_LAYER9, "map layer9"},
    {SL_MAP_LAYER10, "map layer10"},
    {SL_MAP_LAYER11, "map layer11"},
    {SL_MAP_LAYER12, "map layer12"},
    {SL_MAP_LAYER13, "map layer13"},
    {SL_MAP_LAYER14, "map layer14"},
    {SL_MAP_LAYER15, "map layer15"},
    {SL_STATUS_PORTRAIT, "status portrait"},
    {SL_STATUS_WALKABOUT, "status walkabout"},
    {SL_STATUS_BATTLESPRITE, "status battlesprite"},
    {SL_STATUS_PAGE_SELECT, "status page select"},
    {SL_STATUS_STATLIST, "status statlist"},
    {SL_STATUS_HIDE_IF_NO_MP, "status hide if no mp"},
    {SL_STATUS_HIDE_IF_NO_LMP, "status hide if no lmp"},
    {SL_STATUS_HIDE_IF_MAX_LEV, "status hide if max lev"},
    {SL_PLANK_HOLDER, "plank holder"},
    {SL_STATUS_HIDE_IF_NO_PORTRAIT, "status hide if no portrait"},
    {SL_ITEM_ITEMLIST, "item itemlist"},
    {SL_ITEM_EXITBUTTON, "item exitbutton"},
    {SL_ITEM_SORTBUTTON, "item sortbutton"},
    {SL_ITEM_TRASHBUTTON, "item trashbutton"},
    {SL_PLANK_MENU_SELECTABLE, "plank menu selectable"},
    {SL_SPELL_LISTLIST, "spell listlist"},
    {SL_SPELL_SPELLLIST, "spell spelllist"},
    {SL_SPELL_HIDE_IF_NO_LIST, "spell hide if no list"},
    {SL_SPELL_CANCELBUTTON, "spell cancelbutton"},
    {SL_VIRTUAL_KEYBOARD_BUTTON, "virtual keyboard button"},
    {SL_VIRTUAL_KEYBOARD_BUTTONTEXT, "virtual keyboard buttontext"},
    {SL_VIRTUAL_KEYBOARD_SHIFT, "virtual keyboard shift"},
    {SL_VIRTUAL_KEYBOARD_SYMBOLS, "virtual keyboard symbols"},
    {SL_VIRTUAL_KEYBOARD_SELECT, "virtual keyboard select"},
    {SL_VIRTUAL_KEYBOARD_ENTRYTEXT, "virtual keyboard entrytext"},
    {SL_VIRTUAL_KEYBOARD_DEL, "virtual keyboard del"},
    {SL_VIRTUAL_KEYBOARD_ENTER, "virtual keyboard enter"},
    {SL_SHOP_BUY_INFO_PANEL, "shop buy info panel"},
    {SL_STATUS_HIDE_IF_NO_HP, "status hide if no hp"},
    {SL_PATHFIND_DEST_DISPLAY, "pathfind dest display"},
};

namespace {

// Scans the table from the front and returns the first match, or null for a code that has no
// entry. The name is a string literal, so the caller may keep the pointer and must not free it.
const char* special_code_name(int32_t code) {
  for (const SpecialLookupCode& entry : special_lookup_codes)
    if (entry.code == code) return entry.name;
  return nullptr;
}

// An empty text counts as blank too, since the search then finds no character at all.
bool blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// The code is the index into the list, so entry 5 names code 5. The list is loaded anew on every
// call; to name many codes, load it once and use the overload that takes the names. The code must
// not be negative, which SLICELOOKUPCODENAME sees to.
std::string game_code_name(int32_t code) {
  std::vector<std::string> names;
  // Adds a slash only where one is needed; with an empty workingdir the file name stays relative.
  const std::string folder =
      workingdir.empty() || workingdir.back() == '/' ? workingdir : workingdir + "/";
  LOAD_STRING_LIST(names, folder + "slicelookup.txt");
  // The size is cast to a signed type so that both sides compare as signed numbers. A blank entry
  // counts as no name, and the caller falls back to the numbered form.
  if (code < static_cast<int64_t>(names.size()) && !blank(names[code])) return names[code];
  return "";
}

}  // namespace

// Returns the first slice at or below root with this code, and of this type unless slicetype is
// -1. With start given, the search begins after it, so passing the last hit as start finds the
// next match; without it, root itself is tested first.
Slice* LOOKUPSLICE(int32_t lookup, Slice* root, int32_t slicetype, Slice* start) {
  if (!root) {
    DEBUG("LookupSlice null root slice");
    return nullptr;
  }
  // 0 stands for no code, so it must not match the slices that carry none.
  if (lookup == 0) return nullptr;
  for (Slice* sl = start ? NEXTDESCENDENT(start, root) : root; sl; sl = NEXTDESCENDENT(sl, root))
    if (sl->Lookup == lookup && (slicetype == -1 || sl->SliceType == slicetype)) return sl;
  return nullptr;
}

// Makes the slice if the search fails, so a screen can go on without one of its parts. The new
// slice hangs under root with the code wanted, and a later lookup of that code and type finds it.
// It comes with no content or settings from here.
Slice* LOOKUPSLICESAFE(int32_t lookup, Slice* root, int32_t slicetype) {
  Slice* found = LOOKUPSLICE(lookup, root, slicetype);
  // Without a root there is nothing to attach a new slice to, and LOOKUPSLICE has already logged
  // it.
  if (found || !root) return found;
  DEBUG("Builtin slice collection missing " +
        (slicetype == -1 ? std::string("any") : SLICETYPENAME(slicetype)) +
        " slice with lookup code " + std::to_string(lookup));
  // -1 asks for any type and is no type itself, so a container is made in that case.
  return NEWSLICEOFTYPE(slicetype == -1 ? slContainer : slicetype, root, lookup);
}

// Negative codes are looked up in the engine's table, positive ones in the game's list, and 0
// gives an empty text. A code without a name gives an empty text too, unless numbered is set: then
// 12 becomes "Lookup12" and -5 becomes "Lookup-5".
std::string SLICELOOKUPCODENAME(int32_t code, bool numbered) {
  if (code == 0) return "";
  if (code < 0) {
    if (const char* name = special_code_name(code)) return name;
  } else if (std::string name = game_code_name(code); !name.empty()) {
    return name;
  }
  return numbered ? "Lookup" + std::to_string(code) : "";
}

// A null slice gives a visible marker, which tells it apart from a slice without a code.
std::string SLICELOOKUPCODENAME(Slice* sl, bool numbered) {
  if (!sl) return "[nullptr]";
  return SLICELOOKUPCODENAME(sl->Lookup, numbered);
}

// Takes names from a list the caller has loaded, which spares reading the file for every code
// found there. Codes that are out of range, negative or blank in the list go on to the overload
// above, which may still read the file.
std::string SLICELOOKUPCODENAME(int32_t code, const std::vector<std::string>& names,
                                bool numbered) {
  // Starts at 1 because code 0 has no name; the test also keeps negative codes from being used as
  // an index.
  if (code >= 1 && code < static_cast<int64_t>(names.size()) && !blank(names[code]))
    return names[code];
  return SLICELOOKUPCODENAME(code, numbered);
}
