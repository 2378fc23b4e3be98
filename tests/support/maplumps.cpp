/*
 * Produces lump bytes by letting the game-data writers save to a scratch file and reading that
 * file back through written. Two kinds are made in memory instead: zone documents given as specs
 * are built as a tree for reload_lump, and NPC definitions are packed as records behind a header.
 */
#include "support/maplumps.h"

#include "os/filelayer.h"
#include "util/report.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <unistd.h>

namespace {

// The bytes that write(path) leaves in a fresh scratch file.
std::string written(const std::function<void(const std::string&)>& write) {
  // An empty TMPDIR counts as unset.
  const char* base = std::getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/twmaplump.XXXXXX";
  // mkstemp fills in the X's inside path itself, so the string holds the real name afterwards.
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    report_error(errError, nullptr, 0, "maplumps: can't make a scratch file");
    return "";
  }
  close(fd);
  // Only the name is wanted: the writer starts with no file there rather than an empty one.
  unlink(path.c_str());
  write(path);
  // The writers' file may still be open with bytes unwritten, so it has to be closed before it is
  // read.
  close_lazily_closed_files();
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(path.c_str());
  return bytes;
}

}  // namespace

Tree zonemap_tree(int64_t wide, int64_t high, const std::vector<ZoneSpec>& zones, const std::vector<ZoneRow>& rows) {
  Tree zone_list{"zones"};
  for (const ZoneSpec& z : zones) {
    Tree node{"zone", z.id};
    if (!z.name.empty()) node.children.push_back(Tree{"name", z.name});
    for (const auto& [k, v] : z.extras) node.children.push_back(Tree{"extra", k, {Tree{"int", v}}});
    zone_list.children.push_back(node);
  }
  Tree row_list{"rows"};
  for (const ZoneRow& r : rows) {
    Tree row{"y", r.y};
    // Each span entry nests as zone id, then spans, under its row's y node.
    for (const auto& [id, spans] : r.spans) row.children.push_back(Tree{"zone", id, {Tree{"spans", spans}}});
    row_list.children.push_back(row);
  }
  return Tree{"zonemap", {Tree{"w", wide}, Tree{"h", high}, zone_list, row_list}};
}

std::string zonemap_lump(int64_t wide, int64_t high, const std::vector<ZoneSpec>& zones,
                         const std::vector<ZoneRow>& rows) {
  return reload_lump(zonemap_tree(wide, high, zones, rows));
}

std::string zonemap_lump(ZoneMap& zmap) {
  return written([&](const std::string& path) { SAVEZONEMAP(zmap, path); });
}

std::string doors_lump(const std::vector<std::vector<DoorRecord>>& maps) {
  return written([&](const std::string& path) {
    // Every call writes to the same path, each adding its own map number's doors to the one file.
    for (size_t m = 0; m < maps.size(); ++m) SERDOORS(path, maps[m], static_cast<int32_t>(m));
  });
}

std::string door_links_lump(const std::vector<DoorLink>& links) {
  return written([&](const std::string& path) { SERDOORLINKS(path, links); });
}

std::string npcd_lump(const std::vector<NpcDefinition>& defs) {
  std::vector<std::vector<int16_t>> records;
  for (const NpcDefinition& def : defs) {
    records.emplace_back();
    // Field 3 is the speed, the one field not simply taken from GETNPCD.
    for (int32_t f = 0; f < kNpcDefFields; ++f)
      records.back().push_back(static_cast<int16_t>(f == 3 && def.speed == 10 ? 3 : GETNPCD(def, f)));
  }
  return std::string(kNpcLumpHeader, '\0') + record_lump(kNpcDefFields, records);
}

std::string npcl_lump(const std::vector<NpcInstance>& npcs) {
  return written([&](const std::string& path) { SAVENPCL(path, npcs); });
}
