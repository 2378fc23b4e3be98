// The general data document "general.reld" (settings by node path with
// built-in defaults and limits, button names, engine version stamps, the
// title text) and the program-wide scratch RELOAD document.
#pragma once

#include "formats/reload.h"
#include "util/util.h"

#include <cstdint>
#include <optional>
#include <string>

// ---- The document --------------------------------------------------------------
// workingdir + "/general.reld", root "general_data", opened lazily on first
// use and kept open until CLOSE_GENERAL_RELD; changes stay in memory until
// WRITE_GENERAL_RELD. Node handles stay valid until the document is closed.

// The root; a missing or unreadable file gives an empty document (logged).
RELOAD::Node* GET_GENERAL_RELD();
void CLOSE_GENERAL_RELD();
// Writes the open document to workingdir + "/general.reld"; nothing when closed.
void WRITE_GENERAL_RELD();

// ---- Settings by node path -----------------------------------------------------
// Paths as RELOAD::EXT::NODEBYPATH takes them, below the root. Without a
// default the built-in table applies (unknown paths: NO or 0, logged).
//
// Boolean and integer reads are cached by path until the document is opened,
// closed or changed through this module; code that changes the document's
// nodes itself (through GET_GENERAL_RELD's root) calls general_reld_changed().

bool GET_GEN_BOOL(const std::string& path, std::optional<bool> default_value = std::nullopt);
// The low 32 bits, clamped into the path's limits (logged each time).
int32_t GET_GEN_INT(const std::string& path, std::optional<int32_t> default_value = std::nullopt);
std::string GET_GEN_STR(const std::string& path, const std::string& default_value);
// Create the node (and missing parents); store 1/0, or the clamped value.
void SET_GEN_BOOL(const std::string& path, bool value);
void SET_GEN_INT(const std::string& path, int32_t value);
void TOGGLE_GEN_BOOL(const std::string& path);

bool DEFAULT_GEN_BOOL(const std::string& path);
int32_t DEFAULT_GEN_INT(const std::string& path);
// x = minimum, y = maximum; warn logs a path without limits of its own.
XYPair GEN_INT_LIMITS(const std::string& path, bool warn);
int32_t ENFORCE_GEN_INT_LIMITS(const std::string& path, int32_t value);

// Forgets the cached reads (after changing the document's nodes directly).
void general_reld_changed();

// The nominal tick rate some timings count against: 18.3.
double IDEAL_TICKS_PER_SECOND();

// ---- Button names ----------------------------------------------------------------
// "/buttonnames" holds "code" children (value 0, 1, 2) with one string child
// per platform key ("keyboard", "touchscreen", "console", "ouya").

// Gives root a "buttonnames" child and appends "code" nodes 0, 1 and 2.
void GENERAL_RELD_INIT_BUTTONNAMES(RELOAD::Node* root);
std::string DEFAULT_BUTTON_NAME_FOR_PLATFORM(const std::string& key, int32_t code);
// The name of a button code on this platform ("keyboard"); "" without a node.
std::string GET_BUTTONNAME_CODE(int32_t code);

// ---- Engine version stamps ----------------------------------------------------------

struct EngineVersion {
  bool known = false;  // the node existed
  std::string name;    // the node's own value, "TARNWICK"
  std::string long_version;
  std::string branch_name;
  int32_t revision = 0;
  int32_t branch_revision = 0;
};

// The values a stamp writes; this_build() is the running engine's.
struct BuildStamp {
  std::string long_version;
  std::string branch_name;
  int32_t build_date = 0;       // yyyymmdd
  int32_t revision = 0;         // 0: not written
  int32_t branch_revision = 0;  // 0: not written, and stamps are never compared
  static BuildStamp this_build();
};

// Sets child name of parent to "TARNWICK" (keeping its children) and fills in
// the build's fields, unless the node already holds a newer stamp.
void WRITE_ENGINE_VERSION_NODE(RELOAD::Node* parent, const char* name,
                               const BuildStamp& build = BuildStamp::this_build());
EngineVersion READ_ENGINE_VERSION_NODE(RELOAD::Node* node);
EngineVersion READ_LAST_EDITOR_VERSION();
// Stamps "automatic_upgrader_version", adds "buttonnames" when missing, writes.
void UPDATE_GENERAL_DATA();

// ---- Title text --------------------------------------------------------------------

// "/title_options/titletext" (created without a value when missing).
std::string LOAD_TITLETEXT();

// ---- The scratch document -------------------------------------------------------------
// Free-standing nodes that outlive a local live as children of its root (the
// empty name) until their user frees them.

RELOAD::Doc* scratch_reload_doc();
RELOAD::Node* GET_RELOAD_COPY(RELOAD::Node* node);
RELOAD::Node* GET_RELOAD_EMPTY(const std::string& name);
// Logs and frees every node still under the scratch root.
void CLEANUP_GLOBAL_RELOAD_DOC();
