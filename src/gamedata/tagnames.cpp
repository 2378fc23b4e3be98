/*
 * Names and describes tags, and keeps the caches that tell which tags the engine sets by itself.
 * The caches are sized from the highest hero and item ids in gen, so gen must be filled before
 * they are loaded, and they need loading again when those ids or the definitions change. The
 * look-up for automatic tags reads only the caches, never the files.
 */
#include "gamedata/tagnames.h"

#include "formats/reloadext.h"
#include "gamedata/binsize.h"
#include "gamedata/item.h"
#include "gamedata/names.h"
#include "gamedata/texthelpers.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "text/text.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace {

ItemTagsCache default_item_tags(int32_t item) {
  std::vector<int32_t> buf;
  LOADITEMDATA(buf, item);
  ItemTags tags;
  ITEM_TAGS_FROM_BUF(tags, buf);
  // Filled by position, so the order must match the members of ItemTagsCache.
  return {tags.have_tag, tags.in_inventory_tag, tags.is_equipped_tag, tags.is_actively_equipped_tag};
}

// Count for ids 0..highest; none for a negative highest.
size_t id_count(int32_t highest) { return highest < 0 ? 0 : static_cast<size_t>(highest) + 1; }

}  // namespace

ItemTagsFn item_tags_seam = &default_item_tags;

void reset_item_tags_seam() { item_tags_seam = &default_item_tags; }

std::string LOAD_TAG_NAME(int32_t tag) {
  if (tag == 0) return "";
  if (tag == 1) return "Never";
  if (tag == -1) return "Always";
  if (tag > gamedata_game.gen[genHighestTagName]) return "";
  // Widened before taking the absolute value, because the lowest 32-bit number has no positive
  // counterpart in 32 bits. Its result, 2147483648, is turned away by the next test.
  const int64_t n = std::llabs(int64_t{tag});
  if (n > INT32_MAX) return "";
  return READBADGENERICNAME(static_cast<int32_t>(n), lumpprefix + ".tmn", 42, 0, 20, 0, false);
}

std::string DESCRIBE_TAG_CONDITION(int32_t tag, const std::string& zero_caption, int32_t max_width) {
  if (tag == 0) return zero_caption;
  if (tag == 1) return "NEVER";
  if (tag == -1) return "ALWAYS";
  const int64_t n = std::llabs(int64_t{tag});
  // Tag -5 named Door gives IF TAG 5=OFF (Door). The sign shows only in the ON or OFF part, and
  // the name is looked up by the positive number.
  std::string text = "IF TAG " + std::to_string(n) + "=" + ONOROFF(tag) + " (" +
                     (n <= INT32_MAX ? LOAD_TAG_NAME(static_cast<int32_t>(n)) : std::string());
  // The width of the closing bracket is set aside first, so cutting a long name never loses the
  // bracket.
  text = TEXT_LEFT(text, max_width - TEXTWIDTH(")", 0, false, false), false, false, 0);
  return text + ")";
}

bool TAG_IS_AUTOSET(int32_t tag) {
  const int64_t wanted = std::llabs(int64_t{tag});
  // Leaving here for 0 also matters for the scan, since unused cache fields hold 0 and would
  // otherwise match.
  if (wanted <= 1) return false;
  // The engine turns on |cached| whatever the sign stored.
  auto is = [wanted](int32_t cached) { return std::llabs(int64_t{cached}) == wanted; };
  // Bounded by both gen and the cache's real size, as gen may have changed since the caches were
  // built. An empty cache gives -1 and the loop doesn't run, which needs the signed type.
  const int64_t heroes =
      std::min<int64_t>(gamedata_game.gen[genHighestHero], static_cast<int64_t>(gamedata_game.herotags.size()) - 1);
  for (int64_t id = 0; id <= heroes; ++id) {
    const HeroTagsCache& h = gamedata_game.herotags[static_cast<size_t>(id)];
    if (is(h.have_hero) || is(h.is_alive) || is(h.is_leader) || is(h.is_active)) return true;
    for (const TagRangeCheck& check : h.checks)
      if (is(check.tag)) return true;
  }
  const int64_t items =
      std::min<int64_t>(gamedata_game.gen[genHighestItem], static_cast<int64_t>(gamedata_game.itemtags.size()) - 1);
  for (int64_t id = 0; id <= items; ++id) {
    const ItemTagsCache& i = gamedata_game.itemtags[static_cast<size_t>(id)];
    if (is(i.have_tag) || is(i.in_inventory) || is(i.is_equipped) || is(i.is_actively_equipped)) return true;
  }
  return false;
}

void reset_special_tag_caches() {
  gamedata_game.herotags.clear();
  gamedata_game.itemtags.clear();
}

void LOAD_SPECIAL_TAG_CACHES() {
  gamedata_game.herotags.assign(id_count(gamedata_game.gen[genHighestHero]), HeroTagsCache());
  // One read of heroes.reld for every hero: the first "hero" node of each id,
  // as LOADHERODATA's path look-up finds it.
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(workingdir + SLASH + "heroes.reld", RELOAD::kLoadAll | RELOAD::kLoadQuiet);
  // Points into doc, so doc must outlive it. emplace leaves an id that is already present alone,
  // which is what keeps the first node when an id repeats.
  std::unordered_map<int64_t, RELOAD::Node*> nodes;
  if (doc) {
    for (RELOAD::Node* node = RELOAD::FIRSTCHILD(RELOAD::DOCUMENTROOT(doc), "hero"); node;
         node = RELOAD::NEXTSIBLING(node, "hero"))
      nodes.emplace(RELOAD::GETINTEGER(node), node);
  }
  HeroDefinition old;
  HeroDefinitionFields from_reld;
  for (size_t id = 0; id < gamedata_game.herotags.size(); ++id) {
    // The node tree of a definition plays no part in its tags.
    auto found = nodes.find(static_cast<int64_t>(id));
    // Points at whichever of the two reused buffers was filled for this hero, so the tags are
    // copied out below before the next round overwrites it.
    const HeroDefinitionFields* loaded = &from_reld;
    if (found != nodes.end()) {
      read_hero_fields(from_reld, found->second);
    } else {
      LOAD_HERO_FROM_OLD_DT0(lumpprefix + ".dt0", old, static_cast<int32_t>(id));
      loaded = &old;
    }
    const HeroDefinitionFields& hero = *loaded;
    HeroTagsCache& entry = gamedata_game.herotags[id];
    entry.have_hero = hero.have_hero_tag;
    entry.is_alive = hero.is_alive_tag;
    entry.is_leader = hero.is_leader_tag;
    entry.is_active = hero.is_active_tag;
    entry.checks = hero.checks;
  }
  // Freed only after the loop, which still reads hero nodes through the map.
  if (doc) RELOAD::FREEDOCUMENT(doc);

  std::vector<ItemTagsCache>& itemtags = gamedata_game.itemtags;
  itemtags.assign(id_count(gamedata_game.gen[genHighestItem]), ItemTagsCache());
  // Goes through the replaceable function, so a swapped-in reader supplies every item's tags.
  for (size_t id = 0; id < itemtags.size(); ++id) itemtags[id] = item_tags_seam(static_cast<int32_t>(id));
}
