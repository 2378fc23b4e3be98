// The modal text prompts: one line of text in a box (PROMPT_FOR_STRING) and a
// file name with its output folder (INPUTFILENAME), and the hooks through
// which the editors reach the file browser and the slice editor.
#pragma once

#include <cstdint>
#include <string>

struct Slice;

// Filled by the slice editor (above ui, INSTALL_SLICE_EDITOR_HOOKS); the
// default opens nothing.
struct EditorHooks {
  // Edits the dialog's own tree: collection group (-1 an engine collection,
  // 0 none), the built-in file it came from ("" none), in place, full access.
  void (*SLICE_EDITOR)(Slice*& root, int32_t group, const std::string& file, bool in_place, bool full_access);
};
extern EditorHooks editor_hooks;
extern const EditorHooks default_editor_hooks;

// Edits s (at most maxlen characters) under caption; Enter confirms (true and
// s changed), cancel leaves s alone (false).
bool PROMPT_FOR_STRING(std::string& s, const std::string& caption, int32_t maxlen);
// Asks for a file name (40 characters, cleaned of characters files can't
// hold) in folder, which Tab or the folder row lets the user change in the
// browser. Folder "" is the current folder; a folder naming a file becomes
// that file's folder. The result is folder + "/" + name without extension,
// or "" when cancelled; an existing file needs allow_overwrite and a Yes.
std::string INPUTFILENAME(const std::string& question, const std::string& extension, std::string& folder,
                          const std::string& helpkey, const std::string& default_name, bool allow_overwrite);

// Back to the default hooks; for tests.
void reset_prompts_state();
