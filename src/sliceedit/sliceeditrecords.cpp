/*
 * Holds the slice editor's run-wide record and, on reset, replaces it with a fresh one and points
 * the test seams at their default functions, except slice_edit_detail_seam, which becomes null.
 */
#include "sliceedit/sliceeditrecords.h"

#include "sliceedit/collectionfiles.h"
#include "sliceedit/detaileditor.h"
#include "sliceedit/detailrules.h"
#include "sliceedit/editortools.h"
#include "sliceedit/sliceedit.h"
#include "sliceedit/thingbrowser.h"

SliceeditRun sliceedit_run;

void reset_sliceedit_run() {
  sliceedit_run = SliceeditRun{};
  slice_editor_keys_seam = &SLICE_EDITOR_COMMON_FUNCTION_KEYS;
  slice_edit_detail_seam = nullptr;
  collection_file_seam = default_collection_file_seam;
  detail_editor_seam = default_detail_editor_seam;
  editor_tools_seam = default_editor_tools_seam;
  thingbrowser_seam = default_thingbrowser_seam;
}
