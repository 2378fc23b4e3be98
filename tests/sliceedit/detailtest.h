// The detail editor tests' rig: the slice editor rig with an instance record,
// the screen's rows built on a slice, rows found by caption, one tick of
// editing with given keys, and the rows written out as "caption | rule" lines.
#pragma once

#include "sliceedit/detaileditor.h"
#include "sliceedit/detailrules.h"
#include "sliceedittest.h"
#include "ui/grabbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace detailtest {

using namespace sliceedittest;

inline const char* mode_name(int32_t mode) {
  static const char* const names[] = {"NONE", "INT", "ENUM", "STR", "TEXT", "TOG", "DOUBLE", "SINGLE", "LOOKUP"};
  return mode >= 0 && mode <= 8 ? names[mode] : "?";
}

// A header's caption as the rows show it.
inline std::string hdr(const std::string& caption) { return "${K13}" + caption + "${K-1}"; }

class DetailTest : public SliceEditTest {
 protected:
  void SetUp() override {
    SliceEditTest::SetUp();
    ses.lookup_names = {"", "hero"};
    ses.special_code_table.assign(1, SpecialCodeEntry{});
    SET_EDITABLE_SLICE_TYPES(false);
  }
  void open_all(bool open) {
    ses.dims_open = ses.type_settings_open = ses.visibility_open = ses.alignment_open = ses.padding_open =
        ses.extra_open = ses.sorting_open = open;
  }
  void refresh(Slice* sl) { SLICE_EDIT_DETAIL_REFRESH(ses, state, menu, options, sl, rules); }
  // The first row whose caption starts with prefix, or -1.
  int32_t row_of(const std::string& prefix) const {
    for (size_t i = 0; i < menu.size(); ++i)
      if (menu[i].rfind(prefix, 0) == 0) return static_cast<int32_t>(i);
    return -1;
  }
  // One tick of editing with these keys down (and text typed) on the cursor
  // row, followed by the rebuild it asked for.
  void tick(Slice* sl, const std::vector<int32_t>& keys, const std::string& text = "", bool moved = false) {
    press_now(keys, text);
    SLICE_EDIT_DETAIL_KEYS(ses, state, sl, rules, moved);
    if (state.need_update) {
      refresh(sl);
      state.need_update = 0;
    }
  }
  // Puts the cursor on the row starting with prefix; false when there is none.
  bool cursor_to(const std::string& prefix) {
    state.pt = row_of(prefix);
    return state.pt >= 0;
  }
  // "caption | MODE helpkey lower..upper gGROUP" for rows from..to-1.
  std::vector<std::string> dump(size_t from = 0, size_t to = SIZE_MAX) const {
    std::vector<std::string> lines;
    EXPECT_EQ(menu.size(), rules.size());
    for (size_t i = from; i < menu.size() && i < to && i < rules.size(); ++i) {
      const DetailRule& r = rules[i];
      lines.push_back(menu[i] + " | " + mode_name(r.mode) + " " + r.helpkey + " " + std::to_string(r.lower) + ".." +
                      std::to_string(r.upper) + " g" + std::to_string(r.group));
    }
    return lines;
  }
  // The rows of the type's own section: after its header, up to [Visibility].
  std::vector<std::string> type_rows() const {
    size_t start = 0, end = menu.size();
    for (size_t i = 0; i < menu.size(); ++i) {
      if (menu[i].find(" settings]") != std::string::npos) start = i + 1;
      if (menu[i] == hdr("[Visibility]")) end = i;
    }
    return dump(start, end);
  }

  SliceEditorSession ses;
  MenuState state;
  MenuOptions options;
  std::vector<std::string> menu;
  std::vector<DetailRule> rules;
};

}  // namespace detailtest
