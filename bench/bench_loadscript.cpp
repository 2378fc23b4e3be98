// LOADSCRIPT of a compiled script of 65535 32-bit code words (a while loop
// over a do block of 16380 numbers, 256 KB: a script the compiled form runs,
// translated as its loop is first entered, here after the load), header and
// code read and checked, and the translation, against an fread
// of the same file plus its FILE_HASH64, in a memory file system (/dev/shm
// when there is one); exits with status 1 above 1.5. Each load starts from
// an empty cache, so the record is made, read and freed every time.
// Shown beside it: LOADSCRIPT against the fread alone, the fread plus the
// hash against the fread alone (the hash's share of the baseline), and
// LOADSCRIPT against LOADSCRIPT without the translation into the compiled
// form (the translation's share).
#include "benchutil.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "script/scriptdata.h"
#include "script/scriptrecords.h"
#include "script/scripterr.h"
#include "support/scriptasm.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kId = 5;
std::string script_path;
int64_t file_size = 0;
int reports = 0;

void count_report(const std::string&, int32_t) { ++reports; }

bool make_fixture(const std::string& root) {
  if (root.empty()) return false;
  using namespace scriptasm;
  std::vector<Node> numbers;
  for (int32_t i = 0; i < 16380; ++i) numbers.push_back(num(i));
  const Script script{.id = kId, .root = do_(while_(0, flow(flowDo, numbers)))};
  const std::string bytes = assemble(script);
  tmpdir = root + "/";
  script_path = tmpdir + std::to_string(kId) + ".wrz";
  std::ofstream(script_path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file_size = static_cast<int64_t>(bytes.size());
  scripterr_dialog_seam = &count_report;
  ScriptData* loaded = LOADSCRIPT(kId, true);
  const bool ok = loaded && loaded->size == 65535 && reports == 0;
  reset_scriptdata_state();
  return ok;
}

template <bool kTranslate>
void BM_Loadscript(benchutil::State& state) {
  compiled_form_seam.enabled = kTranslate;
  for (auto _ : state) {
    ScriptData* script = LOADSCRIPT(kId, true);
    if (kTranslate && script) translate_loaded_script(*script);
    benchmark::DoNotOptimize(script);
    if (!script || !script->code || (script->compiled != nullptr) != kTranslate)
      state.SkipWithError("LOADSCRIPT failed");
    reset_scriptdata_state();
  }
  compiled_form_seam.enabled = true;
}

// The script file read whole into buffer with fopen and fread.
bool fread_script(std::vector<char>& buffer) {
  std::FILE* f = std::fopen(script_path.c_str(), "rb");
  const size_t got = f ? std::fread(buffer.data(), 1, buffer.size(), f) : 0;
  if (f) std::fclose(f);
  benchmark::DoNotOptimize(buffer.data());
  return got == buffer.size();
}

void BM_Fread(benchutil::State& state) {
  std::vector<char> buffer(static_cast<size_t>(file_size));
  for (auto _ : state)
    if (!fread_script(buffer)) state.SkipWithError("fread failed");
}

void BM_FreadHash(benchutil::State& state) {
  std::vector<char> buffer(static_cast<size_t>(file_size));
  for (auto _ : state) {
    const bool read = fread_script(buffer);
    const int64_t hash = FILE_HASH64(script_path);
    benchmark::DoNotOptimize(hash);
    if (!read) state.SkipWithError("fread failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder root(benchutil::TempFolder::kInMemory);
  if (!make_fixture(root.path())) {
    std::fprintf(stderr, "bench_loadscript: could not make the script\n");
    return 2;
  }
  bench.add("BM_Fread", BM_Fread);
  bench.add("BM_FreadHash", BM_FreadHash);
  bench.add("BM_Loadscript", BM_Loadscript<true>);
  bench.add("BM_LoadscriptUntranslated", BM_Loadscript<false>);
  bench.ratio("LOADSCRIPT / fread + FILE_HASH64", "BM_Loadscript", "BM_FreadHash", 1.5);
  bench.ratio("LOADSCRIPT / fread alone", "BM_Loadscript", "BM_Fread");
  bench.ratio("fread + FILE_HASH64 / fread alone (the hash's share)", "BM_FreadHash", "BM_Fread");
  bench.ratio("LOADSCRIPT / LOADSCRIPT untranslated (the translation's share)", "BM_Loadscript",
              "BM_LoadscriptUntranslated");
  const bool ok = bench.run();
  close_lazily_closed_files();
  return ok ? 0 : 1;
}
