// The slice editor's collection files: opening another ".slice" file in an
// instance, exporting the edited tree, the save question on leaving, the
// blank collection that stands in for a missing file, and the test whether a
// tree still matches its file.
#pragma once

#include <cstdint>
#include <string>

struct Slice;
struct SliceEditorSession;

// Lets the author pick a ".slice" file and switches the instance to it. The
// tree the instance was given is never touched: the opened file gets a draw
// root of its own (ses.opened_draw_root), freed when the instance ends.
void SLICE_EDITOR_IMPORT_FILE(SliceEditorSession& ses, Slice*& edited);
// The file's collection (a blank one when it doesn't exist) becomes edited,
// under a new draw root owned by the instance; a previously opened file's
// draw root is deleted, the given tree's is left alone.
void SLICE_EDITOR_LOAD(SliceEditorSession& ses, Slice*& edited, const std::string& file);
// Saves edited to a new ".slice" file, or with Ctrl held over collection_file
// (after a question whose default is No). collection_file never changes.
void SLICE_EDITOR_EXPORT_PROMPT(SliceEditorSession& ses, Slice*& edited);
// Saves or asks before the instance leaves or switches file; false when the
// author cancelled (never while a quit request is pending).
bool SLICE_EDITOR_SAVE_WHEN_LEAVING(SliceEditorSession& ses, Slice* edited);
// A new unparented fill Container with a collection context of id 0.
Slice* CREATE_BLANK_COLLECTION(SliceEditorSession& ses);
// True when file is missing, isn't a document, or differs from sl as saved.
bool SLICE_COLLECTION_HAS_CHANGED(Slice* sl, const std::string& file);

// Test seam: the modal dialogs these operations open; the real ones by default.
struct CollectionFileSeam {
  std::string (*BROWSE)(int32_t kind, std::string& default_path, const std::string& fmask,
                        const std::string& helpkey, bool needf);
  std::string (*INPUTFILENAME)(const std::string& question, const std::string& extension, std::string& folder,
                               const std::string& helpkey, const std::string& default_name, bool allow_overwrite);
  bool (*YESNO)(const std::string& question, bool default_yes, bool cancel_means_yes);
  int32_t (*TWOCHOICE)(const std::string& question, const std::string& choice0, const std::string& choice1,
                       int32_t default_index, int32_t cancel_value, const std::string& helpkey);
};
extern CollectionFileSeam collection_file_seam;
extern const CollectionFileSeam default_collection_file_seam;
