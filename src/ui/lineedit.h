// Text entry: the copy, paste, find and crop chords, the clipboard, and the
// per-tick line editor STREDIT (one line, or word-wrapped lines) with its
// deletion keys. Call once per tick after SETKEYS with text input on.
#pragma once

#include "ui/uirecords.h"

#include <cstdint>
#include <string>

// stredit_clipboard (ui/uirecords.h): the text last copied or pasted by STREDIT.

bool COPY_KEYCHORD();
bool PASTE_KEYCHORD();
bool CROPAFTER_KEYCOMBO(bool allow_delete_key);
// 1 find next, -1 find previous, 0 nothing.
int32_t FIND_NEXT_OR_PREV_KEYCHORD();

// Copy puts text into clipboard and the system clipboard (as UTF-8); paste
// replaces text with the system clipboard (8-bit), or with clipboard when the
// system one is empty.
void HANDLE_TEXT_COPY_PASTE(std::string& text, std::string& clipboard);
// Backspace and Delete on the text before and after the cursor; with Ctrl or
// Alt they remove a word.
void STREDIT_DELETE_KEYS(std::string& before, std::string& after);
// cursor: character offset 0..length, below 0 for the end. shown_lines 2 or
// more is multi-line mode, wrapping at wrap_width characters; the result is
// then the cursor's line, else 0.
int32_t STREDIT(std::string& s, int32_t& cursor, int32_t maxlen, int32_t shown_lines = 1, int32_t wrap_width = 0);
