/*
 * Puts a hero's elemental multipliers into words for the player. GET_ELEMENTAL_INFO_TEXT gathers
 * the multipliers for a slot and has HERO_ELEMENTAL_RESIST_MSG phrase each one; an empty answer
 * marks a neutral element and is left out. When nothing remains, a single text replaces both
 * header and list.
 */
#include "menus/elementtexts.h"

#include "gamedata/attack.h"
#include "gamedata/names.h"
#include "state/elementals.h"
#include "ui/grabbers.h"
#include "util/strings.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

// Global strings: index, default, maximum length.
struct GlobalText {
  int32_t id;
  const char* fallback;
  int32_t maxlen;
};
constexpr GlobalText kHeader{302, "Elemental Effects:", 30};
constexpr GlobalText kNoEffects{130, "No Elemental Effects", 30};
constexpr GlobalText kImmune{168, "Immune to $E", 30};
constexpr GlobalText kAbsorb{171, "Absorb $E", 30};
constexpr GlobalText kStrong{165, "Strong to $E", 30};
constexpr GlobalText kWeak{162, "Weak to $E", 30};

std::string read(const GlobalText& t) { return READGLOBALSTRING(t.id, t.fallback, t.maxlen); }

}  // namespace

std::string HERO_ELEMENTAL_RESIST_MSG(const std::string& element_name, float multiplier) {
  const float m = multiplier;
  std::string text;
  // Tested before the sign, so a rounding remainder such as -0.000001 reads as immune and not as
  // absorbing.
  if (std::fabs(static_cast<double>(m)) < 0.000005)
    text = read(kImmune);
  else if (m < 0)
    text = read(kAbsorb);
  else if (m < 1)
    text = read(kStrong);
  else if (m > 1)
    text = read(kWeak);
  else
    return std::string();
  // Every placeholder is filled whichever text was chosen, since the game's own strings may use
  // more than $E. A multiplier of 0.25 gives $X -0.75, $R 0.75 and $A -0.25, each formatted as a
  // percentage.
  const float absorbed = -m;
  const double extra = static_cast<double>(m) - 1.0;
  const double resisted = 1.0 - static_cast<double>(m);
  REPLACESTR(text, "$E", element_name);
  REPLACESTR(text, "$D", FORMAT_PERCENT(m, 3));
  REPLACESTR(text, "$X", FORMAT_PERCENT(extra, 3));
  REPLACESTR(text, "$R", FORMAT_PERCENT(resisted, 3));
  REPLACESTR(text, "$A", FORMAT_PERCENT(absorbed, 3));
  return text;
}

std::string GET_ELEMENTAL_INFO_TEXT(int32_t slot) {
  std::vector<std::string> names;
  GETELEMENTNAMES(names);
  std::array<float, maxElements> multipliers;
  // Starts at 1, the neutral value that produces no line.
  multipliers.fill(1.0f);
  CALC_HERO_ELEMENTALS(multipliers, slot);

  std::string summary = read(kHeader);
  if (!summary.empty()) summary += '\n';
  bool any = false;
  const int32_t count = element_count();
  for (int32_t e = 0; e < count; ++e) {
    const std::string name = static_cast<size_t>(e) < names.size() ? names[static_cast<size_t>(e)] : std::string();
    const std::string line = HERO_ELEMENTAL_RESIST_MSG(name, multipliers[static_cast<size_t>(e)]);
    if (line.empty()) continue;
    summary += line + '\n';
    any = true;
  }
  return any ? summary : read(kNoEffects);
}
