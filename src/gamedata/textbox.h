// Text boxes: the TextBoxDefinition record and its ".say" lump (one record per
// box, 422 bytes in games of this engine, 400 in older ones), and the helpers
// over a box's lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Tag conditions (*_cond) hold tag numbers tested with a default of false;
// "tag to set" fields a signed tag number applied on opening. "n - 1" fields
// hold an id + 1 (0 none).
struct TextBoxDefinition {
  std::vector<std::string> lines;  // lines 0..7 after loading, 38 bytes at most
  // Conditions and actions (bytes 305-346, then 384 and 414-421)
  int32_t replace_cond = 0;
  int32_t replace_with = 0;      // > 0 box n instead; < 0 script -n instead
  int32_t tagset_cond = 0;
  int32_t tagset_a = 0;
  int32_t tagset_b = 0;
  int32_t fight_cond = 0;
  int32_t fight_formation = 0;
  int32_t shop_cond = 0;
  int32_t shop_or_inn = 0;       // > 0 shop n - 1; < 0 an inn costing -n; 0 free restore
  int32_t party_cond = 0;
  int32_t party_add_remove = 0;  // > 0 add hero n - 1; < 0 remove hero -n - 1
  int32_t party_swap = 0;        // > 0 swap hero n - 1 in; < 0 hero -n - 1 out
  int32_t party_lock = 0;        // > 0 unlock hero n - 1; < 0 lock hero -n - 1
  int32_t savegame_cond = 0;
  int32_t erase_slot = 0;        // -1 last used slot; n > 0 slot n - 1
  int32_t save_slot = 0;         // -2 pick a slot; -1 last used; n > 0 slot n - 1
  int32_t load_slot = 0;         // -3 game over; -2 pick; -1 last used; n > 0 slot n - 1
  int32_t next_cond = 0;
  int32_t next_box = 0;          // > 0 box n next; < 0 script -n
  int32_t gold_cond = 0;
  int32_t gold_change = 0;
  int32_t door_cond = 0;
  int32_t door_id = 0;
  int32_t item_cond = 0;
  int32_t item_change = 0;       // > 0 add one of item n - 1; < 0 remove one of item -n - 1
  int32_t menu_cond = 0;
  int32_t menu_id = 0;
  // Choices
  bool has_choices = false;
  std::array<std::string, 2> choice_caption;  // 15 bytes at most
  std::array<int32_t, 2> choice_set_tag = {0, 0};
  // Appearance
  bool hide_box = false;
  bool solid_box = false;
  int32_t box_y = 0;             // top at box_y * 4 + 4 pixels
  int32_t box_shrink = -1;       // -1 height from the text; n >= 0: 88 - 4n pixels
  int32_t text_colour = 0;       // 0 or below: the UI text colour
  int32_t box_style = 0;
  int32_t backdrop_id = 0;       // backdrop n - 1
  bool backdrop_transparent = false;
  bool portrait_frame = false;
  int32_t portrait_kind = 0;     // 0 none, 1 picture, 2 hero at rank, 3 hero in slot, 4 hero by id
  int32_t portrait_ref = 0;
  int32_t portrait_palette = -1;  // -1 the picture's default palette
  int32_t portrait_x = 0;
  int32_t portrait_y = 0;
  // Sound
  bool resume_music = false;
  int32_t song = 0;              // > 0 song n - 1; < 0 stop the music
  int32_t sfx = 0;               // sound effect n - 1
  bool stop_sfx_on_close = false;
  int32_t letter_sound = 0;      // 0 the game's default; n > 0 sound effect n - 1; < 0 none

  bool operator==(const TextBoxDefinition&) const = default;
};

// Record `record` of lumpprefix + ".say". An invalid number (below 0 or above
// gen's highest text box) is logged and loads record 0 instead, or nothing
// when it was 0. Stored values are clamped to what the game holds.
void LOADTEXTBOX(TextBoxDefinition& box, int32_t record);
// Writes the box as that record at the game's record size (fields past it are
// not stored); an invalid number is logged and nothing written.
void SAVETEXTBOX(const TextBoxDefinition& box, int32_t record);
void CLEARTEXTBOX(TextBoxDefinition& box);

// The lines trimmed and joined by spaces, cut to width pixels.
std::string TEXTBOX_PREVIEW_LINE(const TextBoxDefinition& box, int32_t width);
// The same for record `record`; "" below 1 or past the last box.
std::string TEXTBOX_PREVIEW_LINE(int32_t record, int32_t width);

// The index of the last non-empty line, -1 when there is none.
int32_t TEXT_BOX_LAST_LINE(const std::vector<std::string>& lines);
// Pixels: 88 - 4 * box_shrink, or from the last non-empty line.
int32_t GET_TEXT_BOX_HEIGHT(const TextBoxDefinition& box);
// Lines 0 to the last non-empty one joined by separator.
std::string TEXTBOX_LINES_TO_STRING(const TextBoxDefinition& box, std::string_view separator);
// The box's lines become text wrapped at 38 characters.
void TEXTBOX_TRANSLATION_TO_LINES(TextBoxDefinition& box, std::string_view text);
