/*
 * Loads compiled scripts from files and keeps them in a bucketed cache whose entries are counted
 * by reference. LOAD_WRP unpacks the archive, after which LOADSCRIPT can find its scripts: it
 * tries the cache, then reads the header, adds the entry, and reads the code words only when
 * asked. Totals in script_game of cached and idle words (idle meaning no references) are adjusted
 * as entries are added, filled, referenced, released and deleted, and trimming is decided from
 * them. RELOAD_SCRIPTS marks a changed script that is still in use by negating its id, so that the
 * next lookup loads the new file beside it.
 */
#include "script/scriptdata.h"

#include "formats/lumpfile.h"
#include "formats/lumpindex.h"
#include "gamedata/scripttables.h"
#include "image/overlays.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "script/profiler.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "state/lumpreload.h"
#include "ui/dialogs.h"
#include "util/report.h"
#include "util/util.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

// When set, it answers in place of the dialog in RELOAD_SCRIPTS; returning 1 means the same as
// choosing "Don't tell me again".
int32_t (*reload_scripts_question_seam)(const std::string& message) = nullptr;

namespace {

// The remainder takes the sign of id in C++, so id -1 gives -1, which is moved up to the last
// bucket and not used as a negative index.
int32_t bucket_of(int32_t id) {
  int32_t b = id % kScriptCacheBuckets;
  return b < 0 ? b + kScriptCacheBuckets : b;
}

// The header sets size before any code is read, so size alone would count words that aren't in
// memory. The totals take 0 until the code is there.
int32_t code_words_of(const ScriptData& script) { return script.code ? script.size : 0; }

// The cast to int16_t extends the sign: bytes FF FF give -1, not 65535.
int32_t le16_at(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
int32_t le32_at(const uint8_t* p) {
  // Each byte is made unsigned before shifting, since a top byte of 128 or more shifted by 24
  // would overflow an int.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// "<digits>.wrz" or "<digits>.wrx" (names as unpacked: lower case).
bool is_script_lump_name(const std::string& name) {
  // The shortest name is one digit and a four-letter extension. Without this test substr could
  // throw, and ".wrz" would pass, as all_of is true for an empty stem.
  if (name.size() < 5) return false;
  const std::string ext = name.substr(name.size() - 4);
  if (ext != ".wrz" && ext != ".wrx") return false;
  const std::string stem = name.substr(0, name.size() - 4);
  return std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_wanted_lump(const std::string& name) {
  return name == "wr" || name == "commands.bin" || is_script_lump_name(name);
}

std::string id_text(int32_t id) { return std::to_string(id); }

}  // namespace

// ---- Loading

void LOAD_WRP() {
  WrpHeader header;
  header.defs_version = "";
  const std::string archive = lumpprefix + ".wrp";
  if (ISFILE(archive)) {
    // Only the lumps the script engine reads are unpacked: the run's folder
    // also holds the keep-alive, lock and map-state files.
    LumpIndexPtr index = INDEXLUMPFILE(archive, false);
    std::vector<std::string> wanted;
    if (index) {
      for (Lump* lump = static_cast<Lump*>(index->lump_list.first); lump;
           lump = DLIST_WALK(index->lump_list, lump, 1)) {
        if (is_wanted_lump(lump->name)) {
          // A lump name that appears twice in the archive is unpacked once.
          if (std::find(wanted.begin(), wanted.end(), lump->name) == wanted.end()) wanted.push_back(lump->name);
        } else {
          DEBUG("load_wrp: skipped lump " + lump->name + " of " + archive);
        }
      }
    }
    std::string destination = tmpdir;
    for (const std::string& name : wanted) UNLUMPFILE(archive, name, destination, false, false);
    LOAD_WRP_HEADER(tmpdir + "wr", header);
  }
  DEBUGINFO("scrdefs.wrd version: " + header.defs_version);
  // Compared byte by byte: "3T " sorts below "3U " and gives false, while "3U " itself and "3V "
  // give true. With no archive the version stays empty and the flag is false.
  script_game.definitions_3u_or_later =
      !header.defs_version.empty() && std::strcmp(header.defs_version.c_str(), "3U ") >= 0;
}

// Returns an open file that the caller must close, or 0 when no candidate could be opened. The
// unpacked files come before a loose .wrx in the working folder, and a file that exists but fails
// to open just moves the search on.
int32_t LOADSCRIPT_OPEN_SCRIPT(int32_t id, bool complain) {
  const std::string paths[] = {
      tmpdir + id_text(id) + ".wrz",
      tmpdir + id_text(id) + ".wrx",
      workingdir + SLASH + id_text(id) + ".wrx",
  };
  for (const std::string& path : paths) {
    int32_t fnum = 0;
    if (REAL_ISFILE(path) && OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) == 0) return fnum;
  }
  if (complain) {
    SCRIPTERR("script " + id_text(id) + " " + SCRIPTNAME(id) +
                  " does not exist. (Maybe it was renamed, and the script trigger needs to be updated?)",
              7);
  }
  return 0;
}

// Reads only the header and works out the sizes; code stays null until LOADSCRIPT_READ_DATA. The
// file is left open for the caller on success and failure alike.
std::unique_ptr<ScriptData> LOADSCRIPT_READ_HEADER(int32_t fnum, int32_t id) {
  auto script = std::make_unique<ScriptData>();
  script->id = id;
  script->hash = 0;

  const int64_t length = FILE_LOF(fnum);
  if (length < kScriptMinFileLength) {
    SCRIPTERR("script " + id_text(id) + " corrupt (too short: " + std::to_string(length) + " bytes)", 7);
    return nullptr;
  }
  // The longest header has 18 bytes; fields past the file's end read as 0.
  std::array<uint8_t, 18> buf{};
  // The file position is 1-based. The buffer starts zeroed, so a file shorter than 18 bytes leaves
  // the remaining fields at 0.
  FILE_GET(fnum, 1, buf.data(), static_cast<int32_t>(buf.size()));
  const int32_t headerlen = le16_at(&buf[0]);
  script->headerlen = headerlen;
  // The two fields every header has, its length and the variable count, take 4 bytes.
  if (headerlen < 4) {
    SCRIPTERR("script " + id_text(id) + " is corrupt (header length " + std::to_string(headerlen) + ")", 7);
    return nullptr;
  }
  script->vars = std::clamp(le16_at(&buf[2]), 0, kScriptMaxVars);
  // Must follow the line for vars, which is the upper limit here: a header claiming 5 arguments
  // and 3 variables is cut to 3. Headers under 6 bytes have no argument count.
  script->args = headerlen >= 6 ? std::clamp(le16_at(&buf[4]), 0, script->vars) : kScriptArgsUnknown;
  script->version = headerlen >= 8 ? le16_at(&buf[6]) : 0;
  int64_t strtable_bytes = 0;
  // The offset is 32 bits wide in headers of 12 bytes or more, but a 10-byte header has room for
  // 16 bits only.
  if (headerlen >= 12) {
    strtable_bytes = le32_at(&buf[8]);
  } else if (headerlen == 10) {
    strtable_bytes = le16_at(&buf[8]);
  }
  script->parent = headerlen >= 14 ? le16_at(&buf[12]) : 0;
  script->nestdepth = headerlen >= 16 ? le16_at(&buf[14]) : 0;
  script->nonlocals = headerlen >= 18 ? le16_at(&buf[16]) : 0;

  if (script->version > kScriptMaxVersion) {
    SCRIPTERR("script " + id_text(id) + " is in an unsupported format", 7);
    return nullptr;
  }
  const int32_t word_size = script->version == 0 ? 2 : 4;
  // Turns a byte offset from the start of the file into a word index from the start of the code.
  // With a 12-byte header, offset 92 becomes (92 - 12) / 4 = 20, or 40 for the 2-byte words of
  // version 0. An offset of 0 means there is no table.
  const int64_t strtable = strtable_bytes != 0 ? (strtable_bytes - headerlen) / word_size : 0;

  if (script->nestdepth > max_nestdepth) {
    // A state record has frames for four enclosing scripts only.
    SCRIPTERR("Corrupt or unsupported script data with nestdepth=" + std::to_string(script->nestdepth) +
                  "; should be impossible",
              8);
    return nullptr;
  }
  // Division drops an incomplete last word. A header reaching a whole word or more past the end of
  // the file makes size negative, and the test below then rejects it, as even strtable 0 is
  // larger.
  const int64_t size = (length - headerlen) / word_size;
  if (strtable < 0 || strtable > size || size > INT32_MAX) {
    SCRIPTERR("Script " + id_text(id) + " corrupt; bad string table offset", 7);
    return nullptr;
  }
  script->size = static_cast<int32_t>(size);
  script->strtable = static_cast<int32_t>(strtable);
  return script;
}

bool LOADSCRIPT_READ_DATA(ScriptData& script, int32_t fnum) {
  // Covers the file as it was when the code was read; RELOAD_SCRIPTS compares it with the file on
  // disk to tell whether the script has changed.
  script.hash = FILE_HASH64(fnum);
  const int32_t size = std::max(script.size, 0);
  const int32_t word_size = script.version == 0 ? 2 : 4;
  // Read in one go, so at most 2 GB.
  std::unique_ptr<int32_t[]> code;
  // The limit is tested in 64 bits before allocating, so size * 4 and size * 2 below can't
  // overflow. The extra element means that even size 0 allocates something, and nothrow turns a
  // lack of memory into a reported error.
  if (int64_t{size} * word_size <= INT32_MAX) code.reset(new (std::nothrow) int32_t[static_cast<size_t>(size) + 1]);
  if (!code) {
    SCRIPTERR("Could not allocate memory to load script", 7);
    return false;
  }
  const int64_t start = int64_t{script.headerlen} + 1;  // 1-based file position
  int32_t nread = 0;
  if (script.version != 0) {
    FILE_GET(fnum, start, code.get(), size * 4, &nread);
    // If the file gives fewer bytes than expected, the rest reads as 0 and not as uninitialised
    // memory.
    std::memset(reinterpret_cast<uint8_t*>(code.get()) + nread, 0, static_cast<size_t>(size) * 4 - nread);
    if constexpr (std::endian::native != std::endian::little) {
      for (int32_t i = 0; i < size; ++i) {
        code[i] = le32_at(reinterpret_cast<const uint8_t*>(&code[i]));
      }
    }
  } else {
    std::vector<uint8_t> bytes(static_cast<size_t>(size) * 2);
    FILE_GET(fnum, start, bytes.data(), size * 2, &nread);
    std::fill(bytes.begin() + nread, bytes.end(), 0);
    // Version 0 words are widened with their sign, so the code is 32 bits a word in memory
    // whatever the version.
    for (int32_t i = 0; i < size; ++i) code[i] = le16_at(&bytes[static_cast<size_t>(i) * 2]);
  }
  // The root must be a do block whose arguments lie inside the code.
  if (size < 3 || code[0] != 2 || code[1] != 0 || code[2] < 0 || int64_t{code[2]} + 3 > size) {
    SCRIPTERR("Script " + id_text(script.id) + " corrupt; does not start with do()", 7);
    return false;
  }
  // Handed over only after every check, so after a failure script.code is still null and a later
  // LOADSCRIPT tries to read it again.
  script.code = std::move(code);
  return true;
}

// Returns a pointer owned by the cache and takes no reference, so a caller that keeps it needs
// script_add_reference. Without loaddata the entry may hold only the header. If reading the code
// fails the result is null, though the header entry stays cached.
ScriptData* LOADSCRIPT(int32_t id, bool loaddata) {
  ScriptData* script = SCRIPTCACHE_FIND(id);
  int32_t fnum = 0;
  if (!script) {
    fnum = LOADSCRIPT_OPEN_SCRIPT(id, true);
    if (fnum == 0) return nullptr;
    std::unique_ptr<ScriptData> loaded = LOADSCRIPT_READ_HEADER(fnum, id);
    if (!loaded) {
      lazyclose(fnum);
      return nullptr;
    }
    // Taken before the move; the object itself stays where it is, so the pointer remains good once
    // the cache owns it.
    script = loaded.get();
    SCRIPTCACHE_ADD(id, std::move(loaded));
  }
  if (loaddata && !script->code) {
    // A header cached by an earlier call has no open file, so it is opened again. An entry made
    // just now goes on with the same fnum.
    if (fnum == 0) {
      fnum = LOADSCRIPT_OPEN_SCRIPT(id, true);
      if (fnum == 0) return nullptr;
    }
    if (!LOADSCRIPT_READ_DATA(*script, fnum)) {
      lazyclose(fnum);
      return nullptr;
    }
    // SCRIPTCACHE_ADD counted 0 words for this entry, as its code wasn't there yet, so they are
    // added now.
    script_game.cached_code_words += script->size;
    if (script->refcount == 0) script_game.idle_code_words += script->size;
  }
  // Translated once, when first wanted: as the walker first runs one of its
  // loops or makes a call from it, or at a compiled caller's first call
  // (straight code is walked faster, from its start); for the tests'
  // everywhere, here.
  if (loaddata && script->code && compiled_form_seam.enabled && !script->translated && !script->translate_on_call) {
    if (compiled_form_seam.everywhere) translate_loaded_script(*script);
    else script->translate_on_call = true;
  }
  if (fnum != 0) lazyclose(fnum);
  return script;
}

std::string SCRIPT_STRING_CONSTANT(int32_t slot, int32_t offset) {
  const ScriptData* script = slot >= 0 && slot <= script_records ? script_play.script_calls[slot].scr : nullptr;
  if (!script) {
    SCRIPTERR("script data corrupt: illegal string offset", 7);
    return "";
  }
  return SCRIPT_STRING_CONSTANT(*script, offset);
}

std::string SCRIPT_STRING_CONSTANT(const ScriptData& script, int32_t offset) {
  // The sum is made in 64 bits, so a large offset can't wrap round to a valid index.
  const int64_t i = int64_t{script.strtable} + offset;
  // A negative offset is fine while the string lies inside the code words.
  bool valid = script.code && i >= 0 && i < script.size && script.code[i] >= 0;
  int32_t length = 0;
  if (valid) {
    length = script.code[i];
    // The length word is followed by the characters, four to a word. A length of 5 takes (5 + 3) /
    // 4 = 2 words, so i + 2 must still be below size.
    valid = i + (int64_t{length} + 3) / 4 < script.size;
  }
  if (!valid) {
    SCRIPTERR("script data corrupt: illegal string offset", 7);
    return "";
  }
  std::string text(static_cast<size_t>(length), '\0');
  const int32_t* words = &script.code[i + 1];
  for (int32_t k = 0; k < length; ++k) {
    // The lowest byte comes first: character 5 is in words[1], shifted right by 8.
    text[k] = static_cast<char>(static_cast<uint32_t>(words[k / 4]) >> (8 * (k % 4)));
  }
  return text;
}

// ---- The cache

ScriptData* SCRIPTCACHE_FIND(int32_t id) {
  // Ids must match exactly, so a stale copy with a negated id is passed over even though it stays
  // in the bucket of its positive id.
  for (ScriptData* s = script_game.script_cache[bucket_of(id)]; s; s = s->next) {
    if (s->id == id) return s;
  }
  return nullptr;
}

// Takes ownership and puts the entry at the head of its bucket. It doesn't look for an entry with
// the same id; LOADSCRIPT searches first.
void SCRIPTCACHE_ADD(int32_t id, std::unique_ptr<ScriptData> script) {
  ScriptData* s = script.release();
  ++script_run.script_cache_generation;
  ScriptData*& head = script_game.script_cache[bucket_of(id)];
  s->next = head;
  if (head) head->backptr = &s->next;
  // backptr holds the address of whichever pointer leads to this entry, the bucket head or the
  // previous entry's next. That lets DELETE_SCRIPTDATA unlink it without walking the chain.
  s->backptr = &head;
  head = s;
  ++script_game.loaded_script_count;
  script_game.cached_code_words += code_words_of(*s);
  script_game.cached_compiled_words += s->compiled_words;
  if (s->refcount == 0) {
    script_game.idle_code_words += code_words_of(*s);
    script_game.idle_compiled_words += s->compiled_words;
  }
}

void translate_loaded_script(ScriptData& script) {
  // Set even if translate_script yields nothing, so LOADSCRIPT doesn't mark the script for
  // translation again.
  script.translated = true;
  script.compiled = translate_script(script);
  if (script.compiled) script_compiled_form_grew(script, compiled_form_words(*script.compiled));
}

void script_compiled_form_grew(ScriptData& script, int64_t words) {
  script.compiled_words += words;
  if (!script.backptr) return;  // not cached yet: SCRIPTCACHE_ADD counts it
  script_game.cached_compiled_words += words;
  if (script.refcount == 0) script_game.idle_compiled_words += words;
}

void script_add_reference(ScriptData& script) {
  // Only the step from 0 to 1 takes the script's words out of the idle totals; further references
  // change nothing there.
  if (++script.refcount == 1) {
    script_game.idle_code_words -= code_words_of(script);
    script_game.idle_compiled_words -= script.compiled_words;
  }
}

// Releasing the last reference can free the script at once through trim_idle_scripts, so the
// caller must not use the pointer afterwards.
void DEREF_SCRIPT(ScriptData* script) {
  if (!script) return;
  if (--script->refcount == 0) {
    script_game.idle_code_words += code_words_of(*script);
    script_game.idle_compiled_words += script->compiled_words;
    trim_idle_scripts();
  }
}

void trim_idle_scripts() {
  // Scripts stay while profiling, since their time counters are fields of ScriptData and would be
  // lost with them.
  if (script_game.idle_code_words > kIdleCodeWords && !script_run.script_profiling) FREESCRIPTS(49152);
  // Aims a quarter below the limit, so that one more small idle form doesn't set off another pass
  // straight away.
  if (script_game.idle_compiled_words > kIdleCompiledWords) drop_idle_compiled_forms(kIdleCompiledWords / 4 * 3);
}

void DELETE_SCRIPTDATA(ScriptData* script) {
  if (!script) return;
  // A referenced script is reported and kept, as its users still hold the pointer. The name lookup
  // needs the positive id, because stale entries carry a negated one.
  if (script->refcount != 0) {
    showbug("DELETE_SCRIPTDATA: nonzero refcount=" + std::to_string(script->refcount) + " for " +
            SCRIPTNAME(script->id < 0 ? -script->id : script->id));
    return;
  }
  ++script_run.script_cache_generation;
  script_game.cached_code_words -= code_words_of(*script);
  // The refcount is 0 here, so the script's words are in the idle totals as well as the cached
  // ones and must leave both.
  script_game.idle_code_words -= code_words_of(*script);
  script_game.cached_compiled_words -= script->compiled_words;
  script_game.idle_compiled_words -= script->compiled_words;
  --script_game.loaded_script_count;
  if (script->next) script->next->backptr = script->backptr;
  if (script->backptr) *script->backptr = script->next;
  delete script;
}

double FREESCRIPTS_SCRIPT_SCORER(const ScriptData& script) {
  if (script.id < 0) return -1000000000.0;
  if (script.refcount != 0) return 1000000000.0;
  int32_t age = script.lastuse - script_game.script_use_counter;
  if (age > 0) return -1000000000.0;
  // Age is 0 or negative, further below zero the longer ago the last use, and stops at -400. Each
  // 64 code words count like one more step: 6400 words last used 100 steps ago score -100 - 100 =
  // -200.
  age = std::max(age, -400);
  return age - code_words_of(script) / 64;
}

// Returns a separate list, lowest score first, so callers may delete entries while going through
// it. Equal scores keep their cache order.
std::vector<std::pair<ScriptData*, double>> SORT_SCRIPTS(double (*scorer)(const ScriptData&),
                                                         bool only_triggered) {
  std::vector<std::pair<ScriptData*, double>> list;
  for (ScriptData* head : script_game.script_cache) {
    for (ScriptData* s = head; s; s = s->next) {
      if (only_triggered && s->trigger_type.empty()) continue;
      list.emplace_back(s, scorer(*s));
    }
  }
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return list;
}

void drop_idle_compiled_forms(int64_t target) {
  for (const auto& [script, score] : SORT_SCRIPTS(&FREESCRIPTS_SCRIPT_SCORER, false)) {
    if (script_game.idle_compiled_words <= target || script->refcount != 0) break;
    if (!script->compiled) continue;
    // Call sites holding it find their callee again.
    ++script_run.script_cache_generation;
    script_game.cached_compiled_words -= script->compiled_words;
    script_game.idle_compiled_words -= script->compiled_words;
    // The old figure must come off both totals before it is cleared here.
    script->compiled_words = 0;
    script->compiled.reset();
    // With both flags cleared, LOADSCRIPT can mark the script for translation again; its code
    // words stay loaded.
    script->translated = false;
    script->translate_on_call = false;
  }
}

// A target of 0 or less goes through the whole list, leaving it to DELETE_SCRIPTDATA to refuse
// scripts that are still referenced.
void FREESCRIPTS(int32_t target) {
  const auto list = SORT_SCRIPTS(&FREESCRIPTS_SCRIPT_SCORER, false);
  for (const auto& [script, score] : list) {
    if (target > 0 && (script->refcount != 0 || script_game.idle_code_words <= target)) break;
    DELETE_SCRIPTDATA(script);
  }
}

// ---- Reloading

void RELOAD_SCRIPTS(bool always_ask) {
  LOAD_WRP();
  std::string modified_now, modified_earlier;
  int32_t not_reloaded = 0;
  for (ScriptData* head : script_game.script_cache) {
    for (ScriptData* s = head, *next = nullptr; s; s = next) {
      // Saved first, because the entry may be deleted below.
      next = s->next;
      // An unused script needs no comparison: it is dropped, and the next LOADSCRIPT reads the
      // file afresh.
      if (s->refcount == 0) {
        DELETE_SCRIPTDATA(s);
        continue;
      }
      const int32_t id = s->id < 0 ? -s->id : s->id;
      const std::string name = SCRIPTNAME(id);
      const int32_t fnum = LOADSCRIPT_OPEN_SCRIPT(id, false);
      if (fnum == 0) {
        DEBUG("reload_scripts: " + name + " no longer exists!");
        continue;
      }
      const int64_t hash = FILE_HASH64(fnum);
      lazyclose(fnum);
      ++script_run.script_cache_generation;
      if (hash == s->hash) {
        s->id = id;  // changed back: current again
        continue;
      }
      ++not_reloaded;
      (s->id < 0 ? modified_earlier : modified_now) += name + " ";
      DEBUG("not reloading script " + name + " because it's in use: refcount=" + std::to_string(s->refcount));
      // Comes after the choice of list above, which reads the old sign to tell a new change from
      // an earlier one. Running scripts keep this copy, while lookups by the positive id now miss
      // it.
      s->id = -id;
    }
  }

  std::string message;
  if (!modified_now.empty())
    message = "These scripts were modified but are in use and can't be reloaded yet:\n" + modified_now;
  if (!modified_earlier.empty()) {
    if (!message.empty()) message += "\n";
    message += "These scripts modified earlier still can't be reloaded:\n" + modified_earlier;
  }
  if (message.empty()) {
    state_run.lump_reloading.scripts.changed = 0;  // no changed script is left waiting
    SHOW_OVERLAY_MESSAGE("Scripts successfully reloaded", 2.5);
  } else if (!always_ask && script_run.dont_tell_about_stale_scripts) {
    SHOW_OVERLAY_MESSAGE(std::to_string(not_reloaded) + " scripts not reloaded (see F5 menu)", 2.5);
  } else {
    const int32_t choice = reload_scripts_question_seam ? reload_scripts_question_seam(message)
                                                        : TWOCHOICE(message, "OK", "Don't tell me again", 0, 0);
    // Any answer other than 1 turns the question back on, which can happen when always_ask shows
    // it despite an earlier "Don't tell me again".
    script_run.dont_tell_about_stale_scripts = choice == 1;
  }
  game_data_cache_key = std::to_string(RANDINT(2147483647));
}

// Deletes every entry whatever its refcount and leaves the totals alone, so no pointer to a cached
// script may be used afterwards and the caller has to reset the counts, as reset_scriptdata_state
// does.
void release_script_cache() {
  ++script_run.script_cache_generation;
  for (ScriptData*& head : script_game.script_cache) {
    while (head) {
      ScriptData* s = head;
      // The head moves on before the delete, as next is read from the entry being freed.
      head = s->next;
      delete s;
    }
  }
}

void reset_scriptdata_state() {
  release_script_cache();
  script_game.loaded_script_count = 0;
  script_game.definitions_3u_or_later = false;
  script_game.cached_code_words = 0;
  script_game.idle_code_words = 0;
  script_game.cached_compiled_words = 0;
  script_game.idle_compiled_words = 0;
}
