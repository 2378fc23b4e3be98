// RELOAD binary files: loading a 5 MB document of 200k nodes whole and lazily,
// and writing it, against baselines measured in the same run:
//   whole load    <= 1.0x  simdjson's DOM parse of the same tree as JSON
//                 <= 0.5x  RapidJSON's Document::Parse of that JSON
//   lazy open, 3 nodes touched   <= 1% of the whole load
//   SERIALIZEBIN  <= 3x    one fwrite of the file's bytes to a temporary file
//                          renamed over the old one
// The files are in a memory file system (/dev/shm when there is one), so the
// writes don't wait on the disk's writeback of other programs' files.
// The whole load opens and reads the file (from the page cache) and frees the
// document; the JSON parsers get the text already in memory (no file read).
// An fread of the file is shown for information.
// The JSON is what a user would write for this tree: compact, every node an
// object {"name":..,"value":..,"children":[..]} without "value" or "children"
// when the node has none, floats in the shortest form that reads back exactly.
// The document is laid out as a save game: a short summary first (what a load
// menu shows of a slot), then the state. The lazy open reads the summary, as
// a load menu does; a lazy look deep into the state (a record's id) is shown
// too: it reads every sibling head on the way, 185 of them here.
#include "formats/reload.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <simdjson.h>

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace RELOAD;

namespace {

std::string doc_path;    // the document, written once
std::string out_path;    // what the write benchmarks replace
std::vector<char> file_bytes;
Doc* doc = nullptr;      // the document in memory, for the writer
int64_t node_count = 0;
std::string json_text;   // the same tree as JSON, 0-terminated for RapidJSON
simdjson::padded_string json_padded;  // and with the padding simdjson reads past the end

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

// ---- The same tree as JSON

// The document's texts are ASCII: only quotes, backslashes and control bytes
// need escapes.
void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string_view name_of(const Node* node) {
  const char* name = node_name(node);
  return name ? name : "";
}

void append_json(std::string& out, const Node* node) {
  out += "{\"name\":";
  append_json_string(out, name_of(node));
  char number[32];
  char* end = number;
  switch (node->type) {
    case ntNull: break;
    case ntInteger: end = std::to_chars(number, number + sizeof number, node->ival).ptr; break;
    case ntFloat:
      end = std::to_chars(number, number + sizeof number, node->fval).ptr;
      // "2" would read back as an integer
      if (std::string_view(number, end - number).find_first_of(".e") == std::string_view::npos) {
        *end++ = '.';
        *end++ = '0';
      }
      break;
    case ntString:
      out += ",\"value\":";
      append_json_string(out, std::string_view(node->sval, node->strLength));
      break;
  }
  if (end != number) {
    out += ",\"value\":";
    out.append(number, end);
  }
  if (node->firstChild) {
    out += ",\"children\":[";
    for (const Node* child = node->firstChild; child; child = child->nextSibling) {
      append_json(out, child);
      if (child->nextSibling) out += ',';
    }
    out += ']';
  }
  out += '}';
}

// A JSON node as either parser's DOM gives it.
struct JsonNode {
  bool object = false;
  size_t members = 0;
  bool has_name = false;
  std::string_view name;
  NodeType type = ntNull;  // of the value, ntNull when absent
  bool value_ok = true;    // false: a value of another JSON type
  int64_t ival = 0;
  double fval = 0;
  std::string_view sval;
  bool has_children = false;
};

// The node's name and value, and no member besides "name", "value" and "children".
bool same_node(const Node* node, const JsonNode& j) {
  if (!j.object || !j.has_name || !j.value_ok) return false;
  if (j.name != name_of(node) || j.type != node->type) return false;
  if (j.members != size_t{1} + (j.type != ntNull) + j.has_children) return false;
  if (j.has_children != (node->firstChild != nullptr)) return false;
  switch (node->type) {
    case ntNull: return true;
    case ntInteger: return j.ival == node->ival;
    case ntFloat: return j.fval == node->fval;
    case ntString: return j.sval == std::string_view(node->sval, node->strLength);
  }
  return false;
}

// True when the tree at `e` holds node's tree: names, values and children in
// order; counts the JSON nodes met into `count`.
bool same_tree(const Node* node, simdjson::dom::element e, int64_t& count);
bool same_tree(const Node* node, const rapidjson::Value& e, int64_t& count);

// The children of node against a JSON array of either parser.
template <class Array>
bool same_children(const Node* node, const Array& children, int64_t& count) {
  const Node* child = node->firstChild;
  for (const auto& c : children) {
    if (!child || !same_tree(child, c, count)) return false;
    child = child->nextSibling;
  }
  return !child;
}

bool same_tree(const Node* node, simdjson::dom::element e, int64_t& count) {
  using simdjson::dom::element_type;
  JsonNode j;
  simdjson::dom::object object;
  simdjson::dom::array children;
  j.object = !e.get_object().get(object);
  if (j.object) {
    j.members = object.size();
    j.has_name = !object["name"].get_string().get(j.name);
    simdjson::dom::element value;
    if (!object["value"].get(value)) {
      switch (value.type()) {
        case element_type::INT64: j.type = ntInteger; j.ival = value.get_int64().value_unsafe(); break;
        case element_type::DOUBLE: j.type = ntFloat; j.fval = value.get_double().value_unsafe(); break;
        case element_type::STRING: j.type = ntString; j.sval = value.get_string().value_unsafe(); break;
        default: j.value_ok = false;
      }
    }
    j.has_children = !object["children"].get_array().get(children);
  }
  ++count;
  return same_node(node, j) && (!j.has_children || same_children(node, children, count));
}

bool same_tree(const Node* node, const rapidjson::Value& e, int64_t& count) {
  JsonNode j;
  j.object = e.IsObject();
  const rapidjson::Value* children = nullptr;
  if (j.object) {
    j.members = e.MemberCount();
    auto name = e.FindMember("name");
    j.has_name = name != e.MemberEnd() && name->value.IsString();
    if (j.has_name) j.name = std::string_view(name->value.GetString(), name->value.GetStringLength());
    auto value = e.FindMember("value");
    if (value != e.MemberEnd()) {
      const rapidjson::Value& v = value->value;
      if (v.IsInt64()) {
        j.type = ntInteger;
        j.ival = v.GetInt64();
      } else if (v.IsDouble()) {
        j.type = ntFloat;
        j.fval = v.GetDouble();
      } else if (v.IsString()) {
        j.type = ntString;
        j.sval = std::string_view(v.GetString(), v.GetStringLength());
      } else {
        j.value_ok = false;
      }
    }
    auto list = e.FindMember("children");
    j.has_children = list != e.MemberEnd() && list->value.IsArray();
    if (j.has_children) children = &list->value;
  }
  ++count;
  return same_node(node, j) && (!j.has_children || same_children(node, children->GetArray(), count));
}

// Parses the JSON once with each parser as the benchmarks do and checks that
// both DOMs hold the tree that LOADDOCUMENT reads from the file.
bool json_matches_file() {
  Doc* loaded = LOADDOCUMENT(doc_path, kLoadAll);
  if (!loaded) return false;
  bool ok = true;
  auto check = [&](const char* parser, bool parsed, bool same, int64_t count) {
    const bool good = parsed && same && count == node_count;
    std::printf("%s DOM: %lld nodes, %s\n", parser, static_cast<long long>(count),
                good ? "same tree as the RELOAD load" : parsed ? "DIFFERENT TREE" : "parse failed");
    ok = ok && good;
  };
  simdjson::dom::parser sj_parser;
  simdjson::dom::element sj_root;
  int64_t count = 0;
  const bool sj_parsed = !sj_parser.parse(json_padded).get(sj_root);
  const bool sj_same = sj_parsed && same_tree(DOCUMENTROOT(loaded), sj_root, count);
  check("simdjson", sj_parsed, sj_same, count);
  rapidjson::Document rj_doc;
  rj_doc.Parse(json_text.c_str());
  count = 0;
  const bool rj_parsed = !rj_doc.HasParseError();
  const bool rj_same = rj_parsed && same_tree(DOCUMENTROOT(loaded), rj_doc, count);
  check("RapidJSON", rj_parsed, rj_same, count);
  FREEDOCUMENT(loaded);
  return ok;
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
  if (!read) return false;
  append_json(json_text, DOCUMENTROOT(doc));
  json_padded = simdjson::padded_string(json_text);
  std::printf("document: %lld nodes, %zu bytes; as JSON %zu bytes; simdjson runs its %s code\n",
              static_cast<long long>(node_count), file_bytes.size(), json_text.size(),
              simdjson::get_active_implementation()->name().c_str());
  return json_matches_file();
}

// ---- Baselines

// What any reader must do: open, size, allocate, read all, close.
void BM_FreadFile(benchutil::State& state) {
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
}

// The file's bytes as a save must put them: through a temporary file renamed
// over the old one, as SERIALIZEBIN does (and any writer that keeps the old
// file until the new one is whole), so both free the old file's pages in the
// rename and make the same system calls for the same bytes.
void BM_FwriteFile(benchutil::State& state) {
  const std::string tmp = out_path + ".tmp";
  for (auto _ : state) {
    FILE* f = std::fopen(tmp.c_str(), "wb");
    size_t put = std::fwrite(file_bytes.data(), 1, file_bytes.size(), f);
    const bool closed = std::fclose(f) == 0;
    if (put != file_bytes.size() || !closed || std::rename(tmp.c_str(), out_path.c_str()) != 0)
      state.SkipWithError("write failed");
  }
}

// simdjson's DOM of the tree; one parser for every parse, as simdjson's
// users are told to keep it (it holds the DOM and its buffers), kept across
// batches so that no timed parse allocates them.
simdjson::dom::parser parser;

void BM_SimdjsonDom(benchutil::State& state) {
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(json_padded).get(root)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
}

// RapidJSON's Document of the tree: a new document each parse, freed after it,
// as LOADDOCUMENT makes and frees one. Parse, not ParseInsitu: the text stays.
void BM_RapidjsonDom(benchutil::State& state) {
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(json_text.c_str());
    if (d.HasParseError()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(&d);
  }
}

// ---- The RELOAD file

void BM_LoadWhole(benchutil::State& state) {
  for (auto _ : state) {
    Doc* d = LOADDOCUMENT(doc_path, kLoadAll);
    if (!d) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(d);
    FREEDOCUMENT(d);
  }
}

// Open lazily and read the summary's name and playtime, as a load menu does.
void BM_LoadLazyTouch3(benchutil::State& state) {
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
void BM_LoadLazyDeep3(benchutil::State& state) {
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

void BM_SerializeBin(benchutil::State& state) {
  for (auto _ : state) {
    if (!SERIALIZEBIN(out_path, doc)) state.SkipWithError("write failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder(benchutil::TempFolder::kInMemory);  // the run's files
  const bool ready = setup(folder.path());
  if (!ready) {
    std::fprintf(stderr, "bench_reload: could not write the test document or its JSON\n");
    FREEDOCUMENT(doc);
    return 1;
  }
  bench.add("BM_FreadFile", BM_FreadFile);
  bench.add("BM_SimdjsonDom", BM_SimdjsonDom);
  bench.add("BM_RapidjsonDom", BM_RapidjsonDom);
  bench.add("BM_LoadWhole", BM_LoadWhole);
  bench.add("BM_LoadLazyTouch3", BM_LoadLazyTouch3);
  bench.add("BM_LoadLazyDeep3", BM_LoadLazyDeep3);
  bench.add("BM_FwriteFile", BM_FwriteFile);
  bench.add("BM_SerializeBin", BM_SerializeBin);
  // To four decimals: the lazy open's target is 0.01.
  bench.ratio("LOADDOCUMENT whole / simdjson DOM parse", "BM_LoadWhole", "BM_SimdjsonDom", 1.0, 4);
  bench.ratio("LOADDOCUMENT whole / RapidJSON Parse", "BM_LoadWhole", "BM_RapidjsonDom", 0.5, 4);
  bench.ratio("LOADDOCUMENT whole / fread", "BM_LoadWhole", "BM_FreadFile", 0, 4);
  bench.ratio("lazy open reading the summary / whole load", "BM_LoadLazyTouch3", "BM_LoadWhole",
              0.01, 4);
  bench.ratio("  a record's id, deep in the state / whole", "BM_LoadLazyDeep3", "BM_LoadWhole", 0,
              4);
  bench.ratio("SERIALIZEBIN / fwrite", "BM_SerializeBin", "BM_FwriteFile", 3.0, 4);
  bool ok = bench.run();

  FREEDOCUMENT(doc);
  return ok ? 0 : 1;
}
