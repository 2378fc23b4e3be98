// What the slice editor's tree view and detail editor share: the display
// settings kept in the configuration file, the settings/tools menu (F8), the
// function keys that work alike in both views, and the instance's clipboard.
#pragma once

#include "ui/modularmenu.h"

#include <cstdint>
#include <string>

struct Slice;
struct MenuState;
struct SliceEditorSession;
struct XYFields;

// The three "sliceedit.*" keys; an instance working in place leaves
// "sliceedit.show_root2" alone.
void SLICE_EDITOR_LOAD_SETTINGS(SliceEditorSession& ses);
void SLICE_EDITOR_SAVE_SETTINGS(SliceEditorSession& ses);

// Ids of the settings menu's items.
enum SliceEditSettingsId : int32_t {
  settingsClose = 0,
  settingsVisible = 1,
  settingsHideChildren = 2,
  settingsReset = 3,
  settingsFocus = 4,
  settingsShowPositions = 7,
  settingsShowSizes = 8,
  settingsExport = 10,
  settingsHideLevel = 11,
  settingsShowRoot = 12,
  settingsShiftView = 13,
  settingsShowAnts = 14,
  settingsColourMode = 17,
  settingsBlendAlgo = 18,
};

class SLICEEDITSETTINGSMENU : public MODULARMENU {
 public:
  SliceEditorSession* editor = nullptr;  // not owned
  Slice* edited_root = nullptr;
  bool in_detail_editor = false;

  void UPDATE() override;
  // Acts on the cursor item; true for Close, Reset and Focus.
  bool EACH_TICK() override;
};

// Runs the menu over the screen; edited receives the menu's edited_root and
// the settings are saved.
void SLICE_EDITOR_SETTINGS_MENU(SliceEditorSession& ses, Slice*& edited, bool in_detail_editor);
// The shared keys of one tick (F, R, V, F4, F6, F7, F8, Ctrl+F3, Ctrl+F4);
// state.need_update is set after each change that needs the view rebuilt.
void SLICE_EDITOR_COMMON_FUNCTION_KEYS(SliceEditorSession& ses, Slice* edited, MenuState& state,
                                       bool in_detail_editor);

// The clipboard becomes a copy of sl's subtree (special slices kept only with
// full access or when nothing forbidden is in it), or of the whole edited
// root when sl is null.
void SLICE_EDITOR_COPY(SliceEditorSession& ses, Slice* sl, Slice* edited);
// Copies of the clipboard's children, in order, just before sl, or at the end
// of edited when sl is null or edited; the clipboard is unchanged.
void SLICE_EDITOR_PASTE(SliceEditorSession& ses, Slice* sl, Slice* edited);

// Test seam: the position editor F6 and "Shift viewport" open; the real one by default.
struct EditorToolsSeam {
  void (*SLICE_EDITOR_XY)(XYFields pos, XYFields size, Slice* sl, Slice* draw_sl, bool& show_ants,
                          const std::string& extra_text);
};
extern EditorToolsSeam editor_tools_seam;
extern const EditorToolsSeam default_editor_tools_seam;
