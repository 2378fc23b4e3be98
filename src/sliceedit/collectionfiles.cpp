/*
 * Loads slice collections into the slice editor, exports them, and offers to save changes before
 * the edited tree is given up. Dialogs are called through collection_file_seam, a replaceable
 * table of function pointers. An import first settles what happens to the present tree, then
 * SLICE_EDITOR_LOAD swaps in the new tree together with a new draw root. Changes are found by
 * writing the tree to a document in memory and comparing that with the file.
 */
#include "sliceedit/collectionfiles.h"

#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gfx/backendtable.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/paths.h"
#include "sliceedit/sliceedit.h"
#include "slices/slices.h"
#include "ui/browse.h"
#include "ui/dialogs.h"
#include "ui/prompts.h"

const CollectionFileSeam default_collection_file_seam = {
    .BROWSE = &BROWSE,
    .INPUTFILENAME = &INPUTFILENAME,
    .YESNO = &YESNO,
    .TWOCHOICE = &TWOCHOICE,
};
// The functions below call through this copy, so an entry can be replaced at run time; assigning
// the default table restores the usual dialogs.
CollectionFileSeam collection_file_seam = default_collection_file_seam;

void SLICE_EDITOR_IMPORT_FILE(SliceEditorSession& ses, Slice*& edited) {
  std::string folder = TRIMFILENAME(ses.collection_file);
  const std::string chosen =
      collection_file_seam.BROWSE(browseAny, folder, "*.slice", "browse_import_slices", false);
  if (chosen.empty()) return;
  // Must run while collection_file still names the old file, as that is the one it compares with
  // and overwrites. False means the user stays, and nothing has been changed yet.
  if (!SLICE_EDITOR_SAVE_WHEN_LEAVING(ses, edited)) return;
  ses.collection_file = chosen;
  // From here on SLICE_EDITOR_SAVE_WHEN_LEAVING treats the session as a file's collection and does
  // not skip the question for an existing tree.
  ses.editing_existing = false;
  SLICE_EDITOR_LOAD(ses, edited, chosen);
  ses.menu_state.need_update = -1;
  INIT_SLICE_EDITOR_FOR_COLLECTION_GROUP(ses, ses.collection_group);
}

void SLICE_EDITOR_LOAD(SliceEditorSession& ses, Slice*& edited, const std::string& file) {
  Slice* collection = nullptr;
  if (ISFILE(file)) {
    collection = NEWSLICE(nullptr);
    SLICELOADFROMFILE(collection, file, false, 0);
  } else {
    // A missing file is no error: editing starts on an empty container.
    collection = CREATE_BLANK_COLLECTION(ses);
  }
  if (ses.draw_root) {
    // The position is read before the draw root may be deleted below.
    sliceedit_run.draw_root_pos = {ses.draw_root->X, ses.draw_root->Y};
    // Only a draw root this instance made for an opened file goes with its
    // collection; the given tree (and the draw root holding it) stays as it is.
    if (ses.draw_root == ses.opened_draw_root) {
      DELETESLICE(ses.opened_draw_root);
      ses.opened_draw_root = nullptr;
    }
  }
  ses.menu_rows.clear();
  edited = collection;
  ses.draw_root = CREATE_DRAW_ROOT(ses);
  // Marks the new draw root as this session's own, which lets the next load delete it.
  ses.opened_draw_root = ses.draw_root;
  SETSLICEPARENT(collection, ses.draw_root);
}

void SLICE_EDITOR_EXPORT_PROMPT(SliceEditorSession& ses, Slice*& edited) {
  std::string target;
  bool asked = false;
  if (KEYVAL(SC_CTRL) != 0 && !ses.collection_file.empty()) {
    // Set even when the answer is no, so refusing to overwrite ends the export and does not lead
    // on to the file name prompt.
    asked = true;
    const std::string shown = SIMPLIFY_PATH_FURTHER(ses.collection_file, "");
    if (collection_file_seam.YESNO("Save, overwriting " + shown + "?", false, false)) target = ses.collection_file;
  }
  if (!asked) {
    std::string folder = TRIMFILENAME(ses.collection_file);
    const std::string name = collection_file_seam.INPUTFILENAME("Export slice collection", ".slice", folder,
                                                                 "input_filename_export_slices", "", true);
    if (!name.empty()) target = name + ".slice";
  }
  if (!target.empty()) SLICESAVETOFILE(edited, target);
}

bool SLICE_EDITOR_SAVE_WHEN_LEAVING(SliceEditorSession& ses, Slice* edited) {
  const std::string& file = ses.collection_file;
  if (file.empty()) return true;
  // An existing tree that already differed from the file at the start is left alone, since saving
  // would replace contents it never matched.
  if (ses.editing_existing && !ses.matched_file_at_start) return true;
  if (!SLICE_COLLECTION_HAS_CHANGED(edited, file)) return true;
  // An empty tree is not offered, so it cannot overwrite a filled file from here.
  if (!edited || edited->NumChildren == 0) return true;
  const bool quitting = GETQUITFLAG();
  // The quit flag is lowered while the question is shown and raised again afterwards, so a pending
  // quit still goes through.
  SETQUITFLAG(false);
  const int32_t choice = collection_file_seam.TWOCHOICE(
      "Slice collection modified.\nSave before leaving, overwriting " + SIMPLIFY_PATH_FURTHER(file, "") + "?",
      "Yes", "No", 0, -1, "");
  // Choice -1 keeps the user in the editor, except during a quit, where it means leaving without
  // saving. No flag needs restoring on this return, because it was not set.
  if (choice == -1 && !quitting) return false;
  if (choice == 0) SLICESAVETOFILE(edited, file);
  if (quitting) SETQUITFLAG(true);
  return true;
}

Slice* CREATE_BLANK_COLLECTION(SliceEditorSession&) {
  Slice* sl = NEWSLICEOFTYPE(slContainer, nullptr);
  sl->Fill = -1;
  auto* context = new SliceCollectionContext;
  context->id = 0;
  sl->Context = context;
  return sl;
}

bool SLICE_COLLECTION_HAS_CHANGED(Slice* sl, const std::string& file) {
  // Whatever cannot be compared counts as changed, so the doubt leads to a question and not to
  // silent loss.
  if (!sl || !ISFILE(file)) return true;
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(file, 0);
  if (!doc) return true;
  RELOAD::Doc* saved = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* node = RELOAD::CREATENODE(saved, "");
  RELOAD::SETROOTNODE(saved, node);
  SLICESAVETONODE(sl, node);
  // COMPARENODES answers true for equal trees, hence the negation. The result is taken before both
  // documents, and the nodes in them, are freed.
  const bool changed = !RELOAD::EXT::COMPARENODES(node, RELOAD::DOCUMENTROOT(doc), false, false);
  RELOAD::FREEDOCUMENT(saved);
  RELOAD::FREEDOCUMENT(doc);
  return changed;
}
