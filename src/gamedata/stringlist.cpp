/*
 * Loads and saves lists of strings as escaped text lines, and looks up translated texts by code
 * with the caller's own text as the fallback. The two halves share no state.
 */
#include "gamedata/stringlist.h"

#include "gamedata/texthelpers.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/fileio.h"
#include "os/paths.h"

void LOAD_STRING_LIST(std::vector<std::string>& list, const std::string& filename) {
  list.clear();
  int32_t fnum = 0;
  if (ISFILE(filename) && OPENFILE(filename, FOR_INPUT, fnum) == 0) {
    const std::string context = TRIMPATH(filename);
    bool show_warnings = true;
    std::string line;
    while (FILE_LINE_INPUT(fnum, line) == fileOK) {
      list.push_back(DECODE_BACKSLASH_CODES(line, context, show_warnings));
    }
    lazyclose(fnum);
  }
  // Callers can count on at least one entry, whether the file was missing, unopened or empty.
  if (list.empty()) list.emplace_back();
}

void SAVE_STRING_LIST(const std::vector<std::string>& list, const std::string& filename) {
  std::string content;
  // The LF is added after escaping, so it stays a real line end.
  for (const std::string& entry : list) content += ESCAPE_NONPRINTABLE_ASCII(entry) + "\n";
  WRITE_FILE(filename, content);
}

const TranslationString* GET_TRANSLATION(std::string_view code) {
  if (!gamedata_game.translations.CONSTRUCTED()) return nullptr;
  const auto* record = reinterpret_cast<const TranslationString*>(gamedata_game.translations.GET(code, 0));
  return record && !record->text.empty() ? record : nullptr;
}

std::string TRANSLATE(std::string_view text, std::string_view code) {
  const TranslationString* record = GET_TRANSLATION(code);
  return record ? record->text : std::string(text);
}

// The cast matters: deleting through void* would not run the string's destructor.
void TRANSLATIONSTRING_DELETE(void* record) { delete static_cast<TranslationString*>(record); }
