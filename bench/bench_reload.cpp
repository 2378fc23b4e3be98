// RELOAD binary files: loading a 5 MB document of 200k nodes whole and lazily,
// and writing it, each against plain stdio on the same bytes in the same run.
//   whole load    <= 5x   fread of the file into memory
//   lazy open, 3 nodes touched   <= 1% of the whole load
//   SERIALIZEBIN  <= 3x   one fwrite of the file's bytes
// The document is laid out as a save game: a short summary first (what a load
// menu shows of a slot), then the state. The lazy open reads the summary, as
// a load menu does; a lazy look deep into the state (a record's id) is shown
// too: it reads every sibling head on the way, 185 of them here.
#include "formats/reload.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace RELOAD;

namespace {

std::string doc_path;    // the document, written once
std::string out_path;    // what the write benchmarks replace
std::vector<char> file_bytes;
Doc* doc = nullptr;      // the document in memory, for the writer
int64_t node_count = 0;

// A summary of 6 values, then a state of 20 sections of 100 records of 100
// nodes: numbers, texts of 28-68 bytes and a nested list, as a save game or a
// game data lump holds them.
Doc* build_document() {
  Doc* d = CREATEDOCUMENT();
  Node* root = CREATENODE(d, "save");
  SETROOTNODE(d, root);
  Node* summary = APPENDCHILDNODE(root, "summary");
  APPENDCHILDNODE(summary, "name", std::string("Slot one"));
  APPENDCHILDNODE(summary, "playtime", 123456);
  APPENDCHILDNODE(summary, "map", 12);
  APPENDCHILDNODE(summary, "x", 33);
  APPENDCHILDNODE(summary, "y", 44);
  APPENDCHILDNODE(summary, "gold", 5000);
  Node* state = APPENDCHILDNODE(root, "state");
  node_count = 9;
  for (int s = 0; s < 20; ++s) {
    Node* section = APPENDCHILDNODE(state, "section", s);
    ++node_count;
    for (int r = 0; r < 100; ++r) {
      Node* record = APPENDCHILDNODE(section, "record");
      APPENDCHILDNODE(record, "id", s * 1000 + r);
      APPENDCHILDNODE(record, "name", "Record number " + std::to_string(r) + " of section " + std::to_string(s));
      node_count += 3;
      for (int f = 0; f < 30; ++f) {
        APPENDCHILDNODE(record, "field", f * 37 + r);
        APPENDCHILDNODE(record, "text", std::string(28 + (f * 7 + r) % 41, static_cast<char>('a' + f % 26)));
      }
      Node* list = APPENDCHILDNODE(record, "list");
      node_count += 61;
      for (int i = 0; i < 18; ++i) {
        Node* item = APPENDCHILDNODE(list, "item", i * 100000);
        APPENDCHILDNODE(item, "w", 0.5 * i);
        node_count += 2;
      }
    }
  }
  return d;
}

// Writes the document into folder (empty: it could not be made).
bool setup(const std::string& folder) {
  if (folder.empty()) return false;
  doc_path = folder + "/doc.reld";
  out_path = folder + "/out.reld";
  doc = build_document();
  if (!SERIALIZEBIN(doc_path, doc)) return false;
  FILE* f = std::fopen(doc_path.c_str(), "rb");
  if (!f) return false;
  struct stat st;
  fstat(fileno(f), &st);
  file_bytes.resize(static_cast<size_t>(st.st_size));
  const bool read = std::fread(file_bytes.data(), 1, file_bytes.size(), f) == file_bytes.size();
  std::fclose(f);
  std::printf("document: %lld nodes, %zu bytes\n", static_cast<long long>(node_count), file_bytes.size());
  return read;
}

// ---- Baselines

// What any reader must do: open, size, allocate, read all, close.
void BM_FreadFile(benchmark::State& state) {
  for (auto _ : state) {
    FILE* f = std::fopen(doc_path.c_str(), "rb");
    struct stat st;
    fstat(fileno(f), &st);
    auto bytes = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(st.st_size));
    size_t got = std::fread(bytes.get(), 1, static_cast<size_t>(st.st_size), f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(bytes.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_bytes.size()));
}

void BM_FwriteFile(benchmark::State& state) {
  for (auto _ : state) {
    FILE* f = std::fopen(out_path.c_str(), "wb");
    size_t put = std::fwrite(file_bytes.data(), 1, file_bytes.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(put);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_bytes.size()));
}

// ---- The RELOAD file

void BM_LoadWhole(benchmark::State& state) {
  for (auto _ : state) {
    Doc* d = LOADDOCUMENT(doc_path, kLoadAll);
    if (!d) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(d);
    FREEDOCUMENT(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_bytes.size()));
}

// Open lazily and read the summary's name and playtime, as a load menu does.
void BM_LoadLazyTouch3(benchmark::State& state) {
  for (auto _ : state) {
    Doc* d = LOADDOCUMENT(doc_path, 0);
    Node* summary = GETCHILDBYNAME(DOCUMENTROOT(d), "summary");
    const int64_t playtime = GETCHILDNODEINT(summary, "playtime", -1);
    const std::string name = GETCHILDNODESTR(summary, "name");
    if (playtime != 123456 || name != "Slot one") state.SkipWithError("wrong node");
    benchmark::DoNotOptimize(name.data());
    FREEDOCUMENT(d);
  }
}

// Open lazily and read one record's id: the state, a section, a record, the id.
void BM_LoadLazyDeep3(benchmark::State& state) {
  for (auto _ : state) {
    Doc* d = LOADDOCUMENT(doc_path, 0);
    Node* state_node = GETCHILDBYNAME(DOCUMENTROOT(d), "state");
    Node* section = GETCHILDBYCONTENT(state_node, 13, "section");
    Node* record = CHILDBYINDEX(section, 57);
    int64_t id = GETCHILDNODEINT(record, "id", -1);
    if (id != 13057) state.SkipWithError("wrong node");
    benchmark::DoNotOptimize(id);
    FREEDOCUMENT(d);
  }
}

void BM_SerializeBin(benchmark::State& state) {
  for (auto _ : state) {
    if (!SERIALIZEBIN(out_path, doc)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_bytes.size()));
}

}  // namespace

BENCHMARK(BM_FreadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadLazyTouch3)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadLazyDeep3)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FwriteFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SerializeBin)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchutil::TempFolder folder;  // the run's files, removed at the end
  const bool ready = setup(folder.path());
  if (!ready) {
    std::fprintf(stderr, "bench_reload: could not write the test document\n");
    FREEDOCUMENT(doc);
    return 1;
  }
  benchutil::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Ratios of the real time per iteration (benchmarks left out by a filter are skipped),
  // to four decimals: the lazy open's target is 0.01.
  bool met = true;
  auto ratio = [&](const char* what, const char* measured, const char* baseline, double limit) {
    met = benchutil::print_ratio(reporter, what, measured, baseline, limit, 44, 4) && met;
  };
  std::printf("\nratios\n");
  ratio("LOADDOCUMENT whole / fread", "BM_LoadWhole", "BM_FreadFile", 5.0);
  ratio("lazy open reading the summary / whole load", "BM_LoadLazyTouch3", "BM_LoadWhole", 0.01);
  ratio("  a record's id, deep in the state / whole", "BM_LoadLazyDeep3", "BM_LoadWhole", 0);
  ratio("SERIALIZEBIN / fwrite", "BM_SerializeBin", "BM_FwriteFile", 3.0);

  FREEDOCUMENT(doc);
  benchmark::Shutdown();
  return met ? 0 : 1;
}
