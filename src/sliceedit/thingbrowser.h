// Thing browsers: a modal full-screen picker of one kind of game thing shown
// as a list of planks (keyboard, wheel, clicks, type-to-select and a text
// filter), drawn from the engine collection "thingbrowser.slice" over a
// frozen copy of the screen. THINGBROWSER is the machinery; subclasses say
// what the things are and how a plank looks.
#pragma once

#include "ui/planks.h"
#include "util/util.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

struct Slice;

class THINGBROWSER {
 public:
  THINGBROWSER() = default;
  THINGBROWSER(const THINGBROWSER&) = delete;
  THINGBROWSER& operator=(const THINGBROWSER&) = delete;
  virtual ~THINGBROWSER();

  // The picked id, or start_id (lowered to HIGHEST_ID when it was above it)
  // when the user leaves with cancel or the back plank.
  int32_t BROWSE(int32_t& start_id);
  // Rebuilds the planks of thing_list from LOWEST_ID to HIGHEST_ID under the filter.
  virtual void BUILD_THING_LIST();
  // filter_text empty, or some Text of the plank contains it (any case).
  bool CHECK_PLANK_FILTER(Slice* plank);

  virtual std::string THING_KIND_NAME() { return "Things"; }
  virtual std::string THING_KIND_NAME_SINGULAR();
  virtual std::string INIT_HELPKEY() { return ""; }
  virtual int32_t LOWEST_ID() { return 0; }
  virtual int32_t HIGHEST_ID() { return -1; }
  virtual int32_t HIGHEST_POSSIBLE_ID() { return 32767; }
  virtual int32_t NONE_ID() { return std::numeric_limits<int32_t>::min(); }
  virtual void ENTER_BROWSER() {}
  virtual void LEAVE_BROWSER() {}
  // An unparented plank for id; the base one is a text plank.
  virtual Slice* CREATE_THING_PLANK(int32_t id);
  virtual void ON_CURSOR_MOVED(int32_t /*id*/, Slice* /*plank*/) {}
  virtual void EACH_TICK_EACH_PLANK(Slice* /*plank*/) {}
  virtual void EACH_TICK_SELECTED_PLANK(Slice* /*plank*/) {}
  virtual bool CONFIRM_PLANK_CLICK(Slice* plank);
  virtual void SET_UP_SUB_BUTTONS() { plank_button_codes.assign(1, 0); }
  virtual bool ON_SUB_BUTTON_CLICK(int32_t /*button*/, int32_t /*id*/, Slice* /*plank*/) { return false; }
  virtual std::string THING_TEXT_FOR_ID(int32_t id) { return std::to_string(id); }
  virtual void HANDLE_CROPAFTER(int32_t id);

  Slice* root = nullptr;       // owned during BROWSE
  Slice* thing_list = nullptr;  // the -200 slice of root
  XYPair plank_size{0, 0};
  std::string help_key;
  std::string filter_text;
  std::vector<int32_t> plank_button_codes;

 private:
  struct Run;
  // Looks the coded slices up again (after a load or the F6 editor); a tree
  // without a thing list is replaced by the built-in one.
  void find_slices(Run& run);
  void rebuild_keeping_selection(Run& run);
  int32_t leave(Run& run, int32_t result);
};

// The parts every browser plank is built of: a plank holder under parent
// (null: none) with its hidden selection Rectangle, and a caption of menu-item
// colour, outlined, with the given lookup code.
Slice* new_plank_holder(Slice* parent);
Slice* new_plank_text(Slice* parent, const std::string& text, int32_t lookup);

// Builds the browser's built-in tree under root (a Container): the one the
// program's "thingbrowser.slice" holds.
void BUILD_DEFAULT_THINGBROWSER(Slice* root);
// The program's own data folder copy: app_dir + "data/thingbrowser.slice";
// "" when the program's folder is unknown. Never the current folder.
std::string thingbrowser_file();

// Test seam: the modal screens a browser opens; the real ones by default.
struct ThingBrowserSeam {
  void (*SLICE_EDITOR)(Slice*& sl, int32_t group, const std::string& file, bool in_place, bool full_access);
  bool (*PROMPT_FOR_STRING)(std::string& s, const std::string& caption, int32_t maxlen);
};
extern ThingBrowserSeam thingbrowser_seam;
extern const ThingBrowserSeam default_thingbrowser_seam;
