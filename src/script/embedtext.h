// Embed codes in game text: "${" + letter + decimal number + "}" replaced by hero
// names, party members, globals, script strings and button names, for the running
// game or a save slot; and the script-string formatter behind the sprintf command.
#pragma once

#include <cstdint>
#include <string>

struct Slice;
namespace RELOAD {
struct Node;
}

// Called once per code found: code is the text between "${" and "}", result its
// replacement so far, which the callback may change. Same shape as the planks'
// PlankEmbedFn, so that one can be passed straight through.
using EmbedCodeFn = void (*)(const std::string& code, std::string& result, void* arg0, void* arg1, void* arg2);

// Every code of text expanded, left to right; inserted text is not scanned
// again. saveslot -1 answers from the running game, >= 0 from that save slot.
// A code whose number is not a non-negative decimal stays as written (the
// callback still sees it); an unknown letter is rebuilt with its number.
std::string EMBED_TEXT_CODES(const std::string& text, int32_t saveslot = -1, EmbedCodeFn callback = nullptr,
                             void* arg0 = nullptr, void* arg1 = nullptr, void* arg2 = nullptr);
// text := EMBED_TEXT_CODES(text, saveslot), then cut to its first limit bytes
// when limit > 0.
void EMBEDTEXT(std::string& text, int32_t limit = 0, int32_t saveslot = -1);
// The same for the text of every text slice of the tree under sl (sl included),
// keeping colours, outline, wrap and background. A null sl does nothing.
void EMBEDSLICETREE(Slice* sl, int32_t saveslot = -1);

// H hero by id, P party slot 0..40, C caterpillar rank, V global, S script
// string; letters matched without regard to case. Anything else, and P past 40,
// gives the code rebuilt ("${" + letter + n + "}").
std::string STANDARD_EMBED_CODES(char letter, int32_t n);
// The same letters answered from save slot slot's data; the code rebuilt when
// the slot holds no save.
std::string SAVESLOT_EMBED_CODES(int32_t slot, char letter, int32_t n);

// The running command's format (script string script_game.retvals[1]) filled from
// script_game.retvals[2..]: %s %d %x %o %b %c and %%. Errors go to SCRIPTERR at
// level 5 with the command's name; the text made so far is returned. The format
// is read by hand, never handed to a printf-family function.
std::string SCRIPT_SPRINTF();

// ---- Save-slot queries (the save-game module installs them) -----------------------
// Defaults: no slot holds data, so SAVESLOT_EMBED_CODES keeps codes as written.
struct EmbedSaveSlotHooks {
  // The root of the slot's saved document, or null for an empty slot. Owned by
  // the save module; valid until the next call.
  RELOAD::Node* (*SAVESLOT_QUICK_ROOT_NODE)(int32_t slot);
  int32_t (*SAVESLOT_FINDHERO)(RELOAD::Node* root, int32_t hero_id);  // party slot, or -1
  std::string (*SAVESLOT_HERO_NAME_BY_SLOT)(RELOAD::Node* root, int32_t party_slot);
  int32_t (*SAVESLOT_RANK_TO_PARTY_SLOT)(RELOAD::Node* root, int32_t rank);  // or -1
  int32_t (*SAVESLOT_GLOBAL)(RELOAD::Node* root, int32_t id);
  std::string (*SAVESLOT_PLOTSTR)(RELOAD::Node* root, int32_t id);
};
extern EmbedSaveSlotHooks embed_slot_hooks;
extern const EmbedSaveSlotHooks default_embed_slot_hooks;

// Points the expanders of the layers below (plank texts, menu captions) at
// EMBED_TEXT_CODES; INSTALL_SCRIPT_HOOKS calls it.
void INSTALL_EMBED_HOOKS();
// embed_slot_hooks back to the defaults.
void reset_embed_hooks();
