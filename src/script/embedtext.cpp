/*
 * Replaces "${...}" codes in text with names and values, and fills the sprintf command's format
 * string. EMBED_TEXT_CODES does the scanning: it cuts out a code, parses its number and asks
 * STANDARD_EMBED_CODES or, for a save slot, SAVESLOT_EMBED_CODES for the replacement. EMBEDTEXT
 * and EMBEDSLICETREE apply it to one string and to a tree of text slices. Save data is reached
 * through the embed_slot_hooks table, which starts as a copy of the defaults, so a save module has
 * to fill it before slot codes give saved values. SCRIPT_SPRINTF stands apart and reads its
 * arguments from script_game.retvals.
 */
#include "script/embedtext.h"

#include "gamedata/general.h"
#include "gamedata/names.h"
#include "gamedata/texthelpers.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "state/gamestate.h"
#include "state/heroranks.h"
#include "state/party.h"
#include "state/plotstr.h"
#include "ui/gamemenus.h"
#include "ui/planks.h"

#include <algorithm>
#include <charconv>
#include <type_traits>
#include <vector>

static_assert(std::is_same_v<EmbedCodeFn, PlankEmbedFn>, "plank texts pass their callback straight through");

namespace {

// With this null root SAVESLOT_EMBED_CODES returns before it calls the other defaults; they keep
// every pointer of the table callable.
RELOAD::Node* no_slot_root(int32_t) { return nullptr; }
int32_t no_slot_number(RELOAD::Node*, int32_t) { return -1; }
std::string no_slot_text(RELOAD::Node*, int32_t) { return ""; }

constexpr int32_t kLastPartySlot = kPartySlots - 1;  // 40

// The number is printed afresh, so a code with leading zeros changes: "${Q007}" comes back as
// "${Q7}". The letter keeps its case.
std::string rebuilt_code(char letter, int32_t n) {
  std::string code = "${";
  code += letter;
  code += std::to_string(n);
  code += '}';
  return code;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The slot isn't checked here: callers pass 0 to kLastPartySlot. A negative hero id marks an empty
// slot, which gives "" whatever its name field holds.
std::string party_name(int32_t slot) {
  const HeroState& hero = GAMESTATE.party[slot];
  return hero.id >= 0 ? hero.name : std::string();
}

// The number of a code: false when the text is not an optional '-' and digits
// that fit 32 bits (the code then goes to the callback only).
bool parse_code_number(std::string_view digits, int32_t& n) {
  n = 0;
  if (digits.empty()) return true;  // unreachable: a code has at least one character after its letter
  const char* first = digits.data();
  const char* last = first + digits.size();
  auto [ptr, ec] = std::from_chars(first, last, n);
  // Both tests are needed: "12x" parses as 12 but stops before the end, and 2147483648 sets the
  // range error. A leading '+' fails too, since from_chars doesn't accept it.
  if (ec != std::errc() || ptr != last) {
    n = 0;
    return false;
  }
  return true;
}

bool all_zeros(std::string_view digits) { return digits.find_first_not_of('0') == std::string_view::npos; }

// v's 32 bits in base 2^shift (2, 8 or 16), no leading zeros ("0" for 0).
std::string in_power_of_two_base(uint32_t v, int32_t shift) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char buf[32];
  int32_t len = 0;
  const uint32_t mask = (1u << shift) - 1;
  // Digits come out lowest first and are turned round below: 10 in base 2 fills buf with 0, 1, 0,
  // 1 and gives "1010". Base 2 needs at most 32 digits, which is the size of buf. The do loop
  // makes one digit even for 0.
  do {
    buf[len++] = kDigits[v & mask];
    v >>= shift;
  } while (v != 0);
  std::string out(static_cast<size_t>(len), '0');
  for (int32_t i = 0; i < len; i++) out[static_cast<size_t>(i)] = buf[len - 1 - i];
  return out;
}

// Binary digits in groups: a first group of (count mod 8) digits, then a blank
// and eight digits for each further group.
std::string grouped_binary(uint32_t v) {
  const std::string digits = in_power_of_two_base(v, 1);
  // 300 is 100101100, nine digits, so head is 1 and the result "1 00101100". With a multiple of
  // eight digits the first group is empty and the text starts with the blank.
  const size_t head = digits.size() % 8;
  std::string out = digits.substr(0, head);
  for (size_t i = head; i < digits.size(); i += 8) {
    out += ' ';
    out.append(digits, i, 8);
  }
  return out;
}

}  // namespace

const EmbedSaveSlotHooks default_embed_slot_hooks = {
    .SAVESLOT_QUICK_ROOT_NODE = &no_slot_root,
    .SAVESLOT_FINDHERO = &no_slot_number,
    .SAVESLOT_HERO_NAME_BY_SLOT = &no_slot_text,
    .SAVESLOT_RANK_TO_PARTY_SLOT = &no_slot_number,
    .SAVESLOT_GLOBAL = [](RELOAD::Node*, int32_t) -> int32_t { return 0; },
    .SAVESLOT_PLOTSTR = &no_slot_text,
};
EmbedSaveSlotHooks embed_slot_hooks = default_embed_slot_hooks;

void reset_embed_hooks() { embed_slot_hooks = default_embed_slot_hooks; }

std::string STANDARD_EMBED_CODES(char letter, int32_t n) {
  switch (upper(letter)) {
    case 'H': {
      // A hero in the party is named from the party record; GETHERONAME answers when FINDHERO
      // finds no slot.
      const int32_t slot = FINDHERO(n, 1, 0);
      if (slot >= 0) return GAMESTATE.party[slot].name;
      return GETHERONAME(n, true);
    }
    case 'P':
      if (n < 0 || n > kLastPartySlot) return rebuilt_code(letter, n);
      return party_name(n);
    case 'C': {
      // A rank without a slot in 0..3 gives empty text, unlike P, whose bad numbers give the code
      // back.
      const int32_t slot = RANK_TO_PARTY_SLOT(n);
      return slot >= 0 && slot <= 3 ? party_name(slot) : std::string();
    }
    // max_global_id is itself a valid id, while kPlotStrings below is a count, hence <= here and <
    // there. Ids out of range give empty text.
    case 'V': return n >= 0 && n <= max_global_id ? std::to_string(script_play.script_globals[n]) : std::string();
    case 'S': return n >= 0 && n < kPlotStrings ? state_play.plotstr[n].str : std::string();
    default: return rebuilt_code(letter, n);
  }
}

std::string SAVESLOT_EMBED_CODES(int32_t slot, char letter, int32_t n) {
  // The root is fetched anew for each code because the hook's pointer is good until its next call.
  RELOAD::Node* root = embed_slot_hooks.SAVESLOT_QUICK_ROOT_NODE(slot);
  if (!root) return rebuilt_code(letter, n);
  switch (upper(letter)) {
    case 'H': {
      const int32_t party_slot = embed_slot_hooks.SAVESLOT_FINDHERO(root, n);
      if (party_slot >= 0) return embed_slot_hooks.SAVESLOT_HERO_NAME_BY_SLOT(root, party_slot);
      return GETHERONAME(n, true);
    }
    case 'P':
      if (n < 0 || n > kLastPartySlot) return rebuilt_code(letter, n);
      return embed_slot_hooks.SAVESLOT_HERO_NAME_BY_SLOT(root, n);
    case 'C': {
      if (n < 0 || n > 3) return "";
      const int32_t party_slot = embed_slot_hooks.SAVESLOT_RANK_TO_PARTY_SLOT(root, n);
      return party_slot >= 0 && party_slot <= 3 ? embed_slot_hooks.SAVESLOT_HERO_NAME_BY_SLOT(root, party_slot)
                                                : std::string();
    }
    case 'V':
      return n >= 0 && n <= max_global_id ? std::to_string(embed_slot_hooks.SAVESLOT_GLOBAL(root, n)) : std::string();
    case 'S': return n >= 0 && n < kPlotStrings ? embed_slot_hooks.SAVESLOT_PLOTSTR(root, n) : std::string();
    default: return rebuilt_code(letter, n);
  }
}

std::string EMBED_TEXT_CODES(const std::string& text, int32_t saveslot, EmbedCodeFn callback, void* arg0,
                             void* arg1, void* arg2) {
  // One pass that copies into out: what a replacement inserts is behind the
  // read position, so it is never scanned again.
  std::string out;
  size_t pos = 0;
  while (pos + 1 < text.size()) {
    const size_t start = text.find("${", pos);
    if (start == std::string::npos) break;
    // Starting 4 past the '$' demands a letter and at least one more character, so code[0] and
    // digits are there to read. "${H}" is no code by itself: in "${H} ${P1}" the brace found is
    // the last one, the code is "H} ${P1", its number fails to parse and the whole stretch stays
    // as written.
    const size_t end = text.find('}', start + 4);
    if (end == std::string::npos) break;
    const std::string_view code(text.data() + start + 2, end - start - 2);
    const char letter = code[0];
    const std::string_view digits = code.substr(1);
    int32_t n = 0;
    const bool parsed = parse_code_number(digits, n);
    std::string replacement;
    // n is 0 both for a real zero and for a failed parse, so a zero counts when the digits are all
    // zeros. "${V00}" is global 0, "${V-0}" and "${Vx}" stay as written, and so does "${V-1}" for
    // its negative number.
    if ((n == 0 && !(parsed && all_zeros(digits))) || n < 0) {
      replacement.assign(text, start, end + 1 - start);
    } else {
      replacement = saveslot >= 0 ? SAVESLOT_EMBED_CODES(saveslot, letter, n) : STANDARD_EMBED_CODES(letter, n);
      // Neither expander knows B and both give the code rebuilt; the button name replaces that
      // here, for the running game and save slots alike.
      if (letter == 'B' || letter == 'b') replacement = GET_BUTTONNAME_CODE(n);
    }
    // Runs ahead of the length test, so the bound also covers whatever the callback put into the
    // replacement.
    if (callback) callback(std::string(code), replacement, arg0, arg1, arg2);
    // Codes can insert long strings many times over: past the bound the text
    // stays as written.
    if (!SCRIPT_STRING_FITS(static_cast<int64_t>(out.size() + (start - pos) + replacement.size() +
                                                 (text.size() - end - 1))))
      return text;
    if (out.empty()) out.reserve(text.size() + 32);
    out.append(text, pos, start - pos);
    out += replacement;
    pos = end + 1;
  }
  // Handling a code moves pos to 5 or more, so 0 means none was found.
  if (pos == 0) return text;
  out.append(text, pos, std::string::npos);
  return out;
}

void EMBEDTEXT(std::string& text, int32_t limit, int32_t saveslot) {
  text = EMBED_TEXT_CODES(text, saveslot);
  if (limit > 0 && text.size() > static_cast<size_t>(limit)) text.resize(static_cast<size_t>(limit));
}

void EMBEDSLICETREE(Slice* sl, int32_t saveslot) {
  // Pre-order, first child to last, with a stack of our own: script-made trees
  // have no depth limit.
  std::vector<Slice*> todo;
  if (sl) todo.push_back(sl);
  while (!todo.empty()) {
    Slice* cur = todo.back();
    todo.pop_back();
    // SliceData is cast by the slice's type, so the type has to be tested first.
    if (cur->SliceType == slText && cur->SliceData) {
      const auto* dat = static_cast<const TextSliceData*>(cur->SliceData);
      CHANGETEXTSLICE(cur, EMBED_TEXT_CODES(dat->s, saveslot));
    }
    // Children are pushed in order and then reversed: A, B, C leave A on top, and A's own children
    // are handled before B. Siblings of sl itself aren't visited.
    const size_t first = todo.size();
    for (Slice* ch = cur->FirstChild; ch; ch = ch->NextSibling) todo.push_back(ch);
    std::reverse(todo.begin() + static_cast<std::ptrdiff_t>(first), todo.end());
  }
}

std::string SCRIPT_SPRINTF() {
  const int32_t argc = script_command_argc();
  const int32_t fmt_id = script_game.retvals[1];
  // The command checked the id; a direct call with a bad one formats nothing.
  const std::string fmt = fmt_id >= 0 && fmt_id < kPlotStrings ? state_play.plotstr[fmt_id].str : std::string();
  std::string result;
  // next is both the index into retvals and the count used so far, starting past the format id in
  // retvals[1]. With "%d-%d" and argc 4 it goes from 2 to 4 and matches argc at the end.
  int32_t next = 2;
  size_t pos = 0;
  while (pos < fmt.size()) {
    const size_t pct = fmt.find('%', pos);
    if (pct == std::string::npos) break;
    result.append(fmt, pos, pct - pos);
    // pos is put on the '%' so that leaving the loop on an error appends the rest of the format,
    // this '%' included, unformatted.
    pos = pct;
    if (pct + 1 >= fmt.size()) {
      SCRIPTERR(INTERPRETER_CONTEXT_NAME() + "Found lone % at end of format string:\n" + fmt, 5);
      break;
    }
    const char c = fmt[pct + 1];
    // Handled before the argument count is tested, since "%%" uses no argument.
    if (c == '%') {
      result += '%';
      pos = pct + 2;
      continue;
    }
    if (argc <= next) {
      SCRIPTERR(INTERPRETER_CONTEXT_NAME() + "There are only " + std::to_string(argc) +
                    " formatting arguments, but format string has more codes than that:\n" + fmt,
                5);
      break;
    }
    // The array's own bound is tested apart from argc; past it a code formats 0.
    const int32_t v = next < max_script_args ? script_game.retvals[next] : 0;
    switch (c) {
      case 's':
        if (VALID_PLOTSTR(v, 5)) result += state_play.plotstr[v].str;
        break;
      case 'd': result += std::to_string(v); break;
      // The cast shows negative numbers as their 32 bits: -1 gives "ffffffff" here and "-1" with
      // %d.
      case 'x': result += in_power_of_two_base(static_cast<uint32_t>(v), 4); break;
      case 'o': result += in_power_of_two_base(static_cast<uint32_t>(v), 3); break;
      case 'b': result += grouped_binary(static_cast<uint32_t>(v)); break;
      case 'c':
        if (BOUND_ARG(v, 0, 255, "%c character code", nullptr, 5)) result += static_cast<char>(v);
        break;
      // An unknown letter, like a refused %s or %c value, inserts nothing but still uses up its
      // argument.
      default: break;
    }
    next++;
    pos = pct + 2;
  }
  result.append(fmt, pos, std::string::npos);
  if (argc != next) {
    SCRIPTERR(INTERPRETER_CONTEXT_NAME() + "There were more arguments (" + std::to_string(argc) +
                  ") than were needed (only " + std::to_string(next) + "):\n" + fmt,
              5);
  }
  return result;
}

void INSTALL_EMBED_HOOKS() {
  plank_hooks.EMBED_TEXT_CODES = &EMBED_TEXT_CODES;
  // A function pointer carries no default arguments, so the lambda supplies them for a hook that
  // passes just the text.
  game_menu_hooks.EMBEDTEXT = [](const std::string& text) { return EMBED_TEXT_CODES(text); };
}
