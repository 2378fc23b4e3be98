#include "sliceedit/detailrules.h"

#include "slices/slices.h"
#include "ui/dialogs.h"

#include <string>

void DISABLE_HORIZ_FILL(Slice* sl) {
  if (!sl->Fill) return;
  if (sl->FillMode == 1) {
    sl->Fill = 0;
    sl->X = 0;
  } else if (sl->FillMode == 0) {
    sl->FillMode = 2;
    sl->X = 0;
  }
}

void DISABLE_VERT_FILL(Slice* sl) {
  if (!sl->Fill) return;
  if (sl->FillMode == 2) {
    sl->Fill = 0;
    sl->Y = 0;
  } else if (sl->FillMode == 0) {
    sl->FillMode = 1;
    sl->Y = 0;
  }
}

void SLICE_EDIT_UPDATES(Slice* sl, const void* field) {
  if (!sl) return;
  if (field == &sl->Width) {
    DISABLE_HORIZ_FILL(sl);
    sl->CoverChildren &= ~1;
  } else if (field == &sl->Height) {
    DISABLE_VERT_FILL(sl);
    sl->CoverChildren &= ~2;
  } else if (field == &sl->Fill || field == &sl->FillMode) {
    sl->CoverChildren &= SLICELEGALCOVERMODES(sl);
  } else if (field == &sl->CoverChildren) {
    if (sl->CoverChildren & 1) DISABLE_HORIZ_FILL(sl);
    if (sl->CoverChildren & 2) DISABLE_VERT_FILL(sl);
    sl->CoverChildren &= SLICELEGALCOVERMODES(sl);
  } else if (field == &sl->SliceType) {
    sl->CoverChildren &= SLICELEGALCOVERMODES(sl);
  }
}

bool SLICE_EDIT_DETAIL_BROWSE_SLICETYPE(int32_t& type, const std::vector<int32_t>& allowed) {
  if (allowed.empty()) return false;
  std::vector<std::string> captions;
  int32_t default_index = 0;
  for (size_t i = 0; i < allowed.size(); ++i) {
    captions.push_back(SLICETYPENAME(allowed[i]));
    if (allowed[i] == type && default_index == 0) default_index = static_cast<int32_t>(i);
  }
  const int32_t choice = MULTICHOICE("What type of slice?", captions, default_index, -1, "sliceedit_browse_slicetype");
  if (choice < 0 || choice >= static_cast<int32_t>(allowed.size())) return false;
  type = allowed[choice];
  return true;
}
