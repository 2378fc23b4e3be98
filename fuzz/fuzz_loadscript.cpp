// A compiled script lump loaded with its code: a record that loads must hold
// the header's fields within their limits and a root do block inside its
// code, and every string constant it is asked for must come from inside the
// code words. Reports go to the log; none may open the error dialog.
#include "fuzzsupport.h"

#include "os/filelayer.h"
#include "os/folders.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"

#include <cstdint>
#include <string>

namespace {

constexpr int32_t kId = 5;

void check(bool ok, const std::string& what) {
  if (!ok) fuzz::finding(what);
}

void no_dialog(const std::string&, int32_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string run = fuzz::fresh_work_folder({"run"}) + "run/";
  tmpdir = run;
  scripterr_dialog_seam = &no_dialog;
  reset_scriptdata_state();
  fuzz::write_input("work/run/" + std::to_string(kId) + ".wrz", data, size);

  ScriptData* script = LOADSCRIPT(kId, true);
  if (script) {
    check(script->code != nullptr, "loaded without code");
    check(script->size >= 3 && int64_t{size} >= script->headerlen, "size " + std::to_string(script->size));
    check(script->code[0] == 2 && script->code[1] == 0 && script->code[2] >= 0 &&
              int64_t{script->code[2]} + 3 <= script->size,
          "root is not a do block inside the code");
    check(script->vars >= 0 && script->vars <= kScriptMaxVars, "vars " + std::to_string(script->vars));
    check((script->args >= 0 && script->args <= script->vars) || script->args == kScriptArgsUnknown,
          "args " + std::to_string(script->args));
    check(script->version <= kScriptMaxVersion, "version " + std::to_string(script->version));
    check(script->nestdepth <= kScriptMaxNestDepth, "nestdepth " + std::to_string(script->nestdepth));
    check(script->strtable >= 0 && script->strtable <= script->size, "string table " + std::to_string(script->strtable));
    // Every offset a command could pass, from the node values in the code.
    for (int32_t i = 0; i < script->size && i < 4096; ++i) {
      const std::string s = SCRIPT_STRING_CONSTANT(*script, script->code[i]);
      check(int64_t{script->strtable} + script->code[i] + 1 + (int64_t{static_cast<int32_t>(s.size())} + 3) / 4 <=
                    script->size ||
                s.empty(),
            "string constant from outside the code");
    }
    check(LOADSCRIPT(kId, true) == script, "not cached");
  }
  reset_scriptdata_state();
  close_lazily_closed_files();
  return 0;
}
