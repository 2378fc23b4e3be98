// The detail editor's rules: the record paired with each row (which value the
// row edits, how, and which actions follow), the builders that append rules,
// the per-tick editing of the cursor row, the consistency rules after an edit
// (fill against the cover-children setting) and the slice-type chooser,
// which the tree view's "add a slice" uses too.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct Slice;
struct MenuState;
struct SliceEditorSession;
struct XYFields;

enum DetailRuleMode : int32_t {
  RULE_NONE = 0,    // a caption only
  RULE_INT = 1,     // int32_t, INTGRABBER within lower..upper
  RULE_ENUM = 2,    // int32_t, as RULE_INT; the caption names the value
  RULE_STR = 3,     // std::string, STRGRABBER of at most upper characters
  RULE_TEXT = 4,    // std::string, as RULE_STR; Enter opens the multi-line editor
  RULE_TOG = 5,     // a truth value: an int32_t word (0 or -1) or a bool
  RULE_DOUBLE = 6,  // double fraction, PERCENT_GRABBER within lower/100..upper/100
  RULE_SINGLE = 7,  // float fraction, likewise
  RULE_LOOKUP = 8,  // int32_t lookup code, LOOKUP_CODE_GRABBER within lower..upper
};

enum DetailRuleGroup : int32_t {
  GROUP_SLICE_TYPE = 1,
  GROUP_POSITION = 2,
  GROUP_SIZE = 4,
  GROUP_COLOR = 8,
  GROUP_SPRITE = 16,
  GROUP_RECT_STYLE_OFF = 32,
  GROUP_RECT_STYLE = 64,
  GROUP_LOOKUP = 128,
  GROUP_SELECT_INDEX = 256,
  GROUP_SPRITE_ASSET = 512,
  GROUP_SPRITE_RECORD = 1024,
  GROUP_BOX_BORDER = 2048,
  GROUP_LAYOUT_DIR2 = 4096,
};

// The value a row edits, typed: a rule can't edit a value as another type.
// monostate is no value.
using DetailRuleData = std::variant<std::monostate, int32_t*, bool*, std::string*, double*, float*>;

struct DetailRule {
  DetailRuleData data;
  int32_t mode = RULE_NONE;
  int32_t lower = 0;
  int32_t upper = 0;  // the maximum length of a string
  int32_t group = 0;  // DetailRuleGroup bits
  std::string helpkey;  // "" is the topic "detail"
};

// Whether data is a non-null pointer of the type that mode edits (monostate
// for RULE_NONE).
bool DETAIL_RULE_DATA_FITS(int32_t mode, const DetailRuleData& data);
// The edited value's address, or null.
const void* DETAIL_RULE_ADDRESS(const DetailRuleData& data);

// ---- Builders: each appends one rule --------------------------------------------------
// Data that doesn't fit the mode is reported as a bug and the rule becomes a
// RULE_NONE without data (its help key and group kept).
void SLICEED_RULE(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t mode, DetailRuleData data,
                  int32_t lower = 0, int32_t upper = 0, int32_t group = 0);
void SLICEED_RULE_NONE(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t group = 0);
void SLICEED_RULE_ENUM(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t* data, int32_t lower,
                       int32_t upper, int32_t group = 0);
// Bounds -1 and 0.
void SLICEED_RULE_TOG(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t* data, int32_t group = 0);
void SLICEED_RULE_TOG(std::vector<DetailRule>& rules, const std::string& helpkey, bool* data, int32_t group = 0);
// mode RULE_STR or RULE_TEXT; bounds 0 and maxlen.
void SLICEED_RULE_STR(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t mode, std::string* data,
                      int32_t maxlen, int32_t group = 0);
void SLICEED_RULE_DOUBLE(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t mode, double* data,
                         int32_t lower, int32_t upper, int32_t group = 0);
void SLICEED_RULE_SINGLE(std::vector<DetailRule>& rules, const std::string& helpkey, int32_t mode, float* data,
                         int32_t lower, int32_t upper, int32_t group = 0);
// Appends caption in UI colour 13 ("Text") to menu and a toggle rule on the
// section flag (a RULE_NONE rule when flag is null).
void SLICEED_HEADER(std::vector<std::string>& menu, std::vector<DetailRule>& rules, const std::string& caption,
                    bool* flag, const std::string& helpkey);

// ---- Editing --------------------------------------------------------------------------

// One tick of editing the cursor row of rules on sl: the mode's editing, then
// the group actions, then the updates after a change, then the end of a
// lookup name's typing. Sets state.need_update when anything changed; after
// a type change the rules point into a freed record until that rebuild.
void SLICE_EDIT_DETAIL_KEYS(SliceEditorSession& ses, MenuState& state, Slice* sl, std::vector<DetailRule>& rules,
                            bool cursor_moved);

// Seconds after the last typed key of a lookup name at which its typing ends.
constexpr double kLookupTypingSeconds = 2.5;

// The side effects of a change of one field of sl, named by the field's
// address (&sl->Width, &sl->Fill, &sl->SliceType...); other fields need nothing.
void SLICE_EDIT_UPDATES(Slice* sl, const void* field);
// Stops sl from filling its parent horizontally (X becomes 0); vertically for the other.
void DISABLE_HORIZ_FILL(Slice* sl);
void DISABLE_VERT_FILL(Slice* sl);
// Asks for one of allowed's types; true and type set when one was chosen.
bool SLICE_EDIT_DETAIL_BROWSE_SLICETYPE(int32_t& type, const std::vector<int32_t>& allowed);
// The types sl may be changed to: editable_slice_types within the kind limit
// of its lookup code (none for a protected slice without full access).
std::vector<int32_t> detail_allowed_slice_types(const SliceEditorSession& ses, Slice* sl);

// ---- Links ----------------------------------------------------------------------------

// Test seam: the modal screens the detail editor opens; the real ones by default.
struct DetailEditorSeam {
  void (*SLICE_EDITOR_XY)(XYFields pos, XYFields size, Slice* sl, Slice* draw_sl, bool& show_ants,
                          const std::string& extra_text);
  int32_t (*COLOR_BROWSER_256)(int32_t start_colour);
  int32_t (*EDIT_SLICE_LOOKUP_CODES)(SliceEditorSession& ses, std::vector<std::string>& names, int32_t code,
                                     int32_t slice_type);
  std::string (*BROWSE)(int32_t kind, std::string& default_path, const std::string& fmask,
                        const std::string& helpkey, bool needf);
  std::string (*MULTILINE_STRING_EDITOR)(const std::string& text, const std::string& helpkey, bool ask_to_keep);
  void (*SHOW_HELP)(const std::string& helpkey);
  // The Spriteset row's sprite browser and the raw box border row's browser:
  // the record picked, or start.
  int32_t (*SPRITEOFTYPEBROWSER_BROWSE)(int32_t sprtype, int32_t start);
  int32_t (*BOXBORDERSPRITEBROWSER)(int32_t start);
};
extern DetailEditorSeam detail_editor_seam;
extern const DetailEditorSeam default_detail_editor_seam;
