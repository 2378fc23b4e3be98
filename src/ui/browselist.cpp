/*
 * Fills the browser's list for the folder in nowdir. BUILD_LISTING appends the drives, the root,
 * the pieces of the path, the subfolders and then the files, sorts the last two groups and places
 * the cursor. BROWSE_ADD_FILES hands each file it appends to check_file, which looks into the file
 * to set its information line and may refuse or remove it; a caller's fmask skips that check. The
 * helpers work on the entry at mstate.last, and appending can reallocate the list, so a reference
 * to an entry holds only until the next append.
 */
#include "ui/browselist.h"

#include "audio/audiofile.h"
#include "formats/reload.h"
#include "gamedata/binstring.h"
#include "gamedata/smalllumps.h"
#include "gamedata/tilemaps.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "image/image.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "util/report.h"
#include "util/strings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <numeric>

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string lower_ext(const std::string& path) { return lower(JUSTEXTENSION(path)); }

// A descriptor of a regular file opened for reading without blocking, or -1.
int open_regular(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer. The type is then checked on the
  // descriptor, so it describes what was really opened, even if the path changes meanwhile.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// The "browse.txt" lump of an archive: its first n bytes, or false.
bool read_archive_lump_head(const std::string& archive, const std::string& lump, size_t n, std::string& bytes) {
  const int fd = open_regular(archive);
  if (fd < 0) return false;
  struct stat st;
  // If fstat fails the size is 0, the loop is skipped and the lump counts as not found.
  const int64_t size = fstat(fd, &st) == 0 ? st.st_size : 0;
  bool found = false;
  int64_t pos = 0;
  std::string head;
  while (pos < size) {
    // A name of 1 to 50 bytes, its 0, and the 4-byte PDP-endian length.
    if (!pread_some(fd, pos, 55, head)) break;
    const size_t zero = head.find('\0');
    // The walk stops at a header with no terminator, an empty or overlong name, or fewer than four
    // length bytes after the name, as can happen near the end of the file.
    if (zero == std::string::npos || zero == 0 || zero > 50 || head.size() < zero + 5) break;
    const auto b = [&](size_t i) { return uint32_t{static_cast<uint8_t>(head[zero + 1 + i])}; };
    // The high 16-bit word comes first, each word low byte first: a length of 70000 (0x11170) is
    // stored as 01 00 70 11.
    const uint32_t len = b(0) << 16 | b(1) << 24 | b(2) | b(3) << 8;
    const int64_t data = pos + static_cast<int64_t>(zero) + 5;
    // A length that runs past the end of the file stops the walk. Otherwise pos grows by at least
    // the header, so the loop ends.
    if (len & 0x80000000u || int64_t{len} > size - data) break;
    // Just the stored name is lowered, so lump must be given in lower case.
    if (lower(head.substr(0, zero)) == lump) {
      found = pread_some(fd, data, std::min<size_t>(n, len), bytes);
      break;
    }
    pos = data + len;
  }
  close(fd);
  return found;
}

std::string browse_record_text(const std::string& bytes, int32_t record) {
  std::array<int32_t, kBrowseRecordWords> words{};
  const size_t base = static_cast<size_t>(record) * kBrowseRecordWords * 2;
  // Words are little-endian pairs of bytes, and bytes beyond the end count as 0, so a lump cut
  // short still gives a full record of words.
  for (size_t k = 0; k < words.size(); k++) {
    const size_t i = base + 2 * k;
    const uint8_t lo = i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
    const uint8_t hi = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
    words[k] = static_cast<int16_t>(lo | hi << 8);
  }
  return READBINSTRING(words, 0, kBrowseTextMax);
}

int32_t box0_bg() { return gamedata_run.boxlook[0].bgcol; }
int32_t box0_edge() { return gamedata_run.boxlook[0].edgecol; }

BrowseMenuEntry& last_entry(BrowseMenuState& br, std::vector<BrowseMenuEntry>& tree) {
  return tree[br.mstate.last];
}

// Takes back the last entry (last - 1), leaving its element blank.
void drop_last(BrowseMenuState& br, std::vector<BrowseMenuEntry>& tree) {
  tree[br.mstate.last] = BrowseMenuEntry{};
  br.mstate.last--;
}

std::string to_text(int32_t v) { return std::to_string(v); }

// The kind's check of the file entry just appended.
void check_file(BrowseMenuState& br, std::vector<BrowseMenuEntry>& tree, const std::string& path) {
  // The entry arrives as bkSelectable; the checks below leave it so, turn it into bkUnselectable
  // with a reason where there is one, or drop it.
  BrowseMenuEntry& e = last_entry(br, tree);
  const std::string ext = lower_ext(e.filename);
  ImageInfo info;
  switch (br.kind) {
    case browseMusic:
      if (!LEGAL_AUDIO_FILE(path, 511)) {
        e.kind = bkUnselectable;
        e.about = "Not a valid music file";
      }
      break;
    case browseSfx:
      if (!LEGAL_AUDIO_FILE(path, 280)) {
        e.kind = bkUnselectable;
        e.about = "Not a valid sound file";
      } else if (ext != "wav") {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && st.st_size > 1048576) {
          e.kind = bkUnselectable;
          e.about = "File is too large (limit 1MB)";
        }
      }
      break;
    case browseScreenImage:
      // BROWSE_CHECK_IMAGE runs first and fills info, which the size tests need. An image of
      // another size is refused but keeps its description in about.
      if (!BROWSE_CHECK_IMAGE(br, tree, info) || info.size.x != 320 || info.size.y != 200) e.kind = bkUnselectable;
      break;
    case browsePalettedImage:
      // The prefix is added just to images that could be read; an unsupported one has already been
      // refused with its own text.
      if (BROWSE_CHECK_IMAGE(br, tree, info) && !info.paletted) {
        e.kind = bkUnselectable;
        e.about = "Not paletted: " + e.about;
      }
      break;
    case browseImage:
      // The result isn't needed, because the call itself refuses an unsupported image.
      BROWSE_CHECK_IMAGE(br, tree, info);
      break;
    case browseMasterPal:
      if (ext != "mas") {
        // A 16 by 16 image passes at any depth with its own description. Other sizes pass up to 8
        // bits per pixel: 320 by 200 at 8 bits is listed as "8-bit color", while at 24 bits it is
        // refused.
        if (BROWSE_CHECK_IMAGE(br, tree, info) && (info.size.x != 16 || info.size.y != 16)) {
          if (info.bpp >= 9)
            e.kind = bkUnselectable;
          else
            e.about = to_text(info.bpp) + "-bit color " + info.type_name;
        }
      } else {
        std::string head;
        read_file_head(path, 7, head);
        // The explicit length 7 matters because the signature contains zero bytes, at which a
        // plain C string would end. An unreadable file leaves head empty and so falls through to
        // the refusal.
        if (head == std::string("\xFD\x0D\x9E\x00\x00\x00\x06", 7)) {
          e.about = "MAS format";
        } else if (head == std::string("\xFD\xD9\x9E\x00\x00\x07\x06", 7)) {
          e.about = "MAS format (outside palette tool)";
        } else {
          e.about = "Not a valid MAS file";
          e.kind = bkUnselectable;
        }
      }
      break;
    case browseGame: {
      std::string name;
      // The result is ignored: without records both texts are empty, the game stays selectable,
      // and BUILD_LISTING uses the filename as its caption.
      read_game_browse_records(path, name, e.about);
      e.caption = name;
      break;
    }
    case browseRELOAD:
      if (!BROWSE_GET_RELOAD_INFO(path, e.about)) e.kind = bkUnselectable;
      break;
    case browseScripts:
      e.about = ext == "wr" ? "Compiled Thrushscript scripts" : "Thrushscript scripts";
      // A ".txt" file may be any text, so one without script keywords is taken off the list and
      // not merely refused. e refers to a blanked element after this.
      if (ext == "txt" && !CHECK_IS_SCRIPTS_FILE(path)) drop_last(br, tree);
      break;
    case browseTilemap: {
      TilemapInfo tinfo;
      if (!GETTILEMAPINFO(path, tinfo)) {
        e.kind = bkUnselectable;
        e.about = tinfo.err;
      } else {
        e.about = "Size " + to_text(tinfo.wide) + "*" + to_text(tinfo.high) + " tilemap with " +
                  to_text(tinfo.layers) + " layers";
      }
      break;
    }
    default:
      break;
  }
}

void add_files(const std::vector<const char*>& masks, int32_t filetype, BrowseMenuState& br,
               std::vector<BrowseMenuEntry>& tree) {
  for (const char* mask : masks) BROWSE_ADD_FILES(mask, filetype, br, tree);
}

}  // namespace

bool is_regular_file(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file counts as one.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool read_file_head(const std::string& path, size_t n, std::string& bytes) {
  // Cleared first, so bytes is empty when the file can't be opened.
  bytes.clear();
  const int fd = open_regular(path);
  if (fd < 0) return false;
  const bool ok = pread_some(fd, 0, n, bytes);
  close(fd);
  return ok;
}

bool read_game_browse_records(const std::string& game, std::string& name, std::string& about) {
  name.clear();
  about.clear();
  constexpr size_t kTwoRecords = 2 * kBrowseRecordWords * 2;
  std::string bytes;
  bool ok;
  // A game is either a folder holding "browse.txt" as a file or an archive holding it as a lump.
  // Both ways read the same two records, the name and then the description.
  if (ISDIR(game)) {
    const std::string file = FIND_FILE_ANYCASE(JOIN_PATH(game, "browse.txt"), FT_FILE);
    ok = read_file_head(file, kTwoRecords, bytes);
  } else {
    ok = read_archive_lump_head(game, "browse.txt", kTwoRecords, bytes);
  }
  if (!ok) return false;
  if (!bytes.empty()) name = browse_record_text(bytes, 0);
  // The second record is decoded only when bytes reach past the first; an empty lump still returns
  // true, with both texts empty.
  if (bytes.size() > kTwoRecords / 2) about = browse_record_text(bytes, 1);
  return true;
}

void APPEND_TREE_RECORD(BrowseMenuState& br, std::vector<BrowseMenuEntry>& tree) {
  br.mstate.last++;
  // Grows early enough to keep a spare element after last: with 10 elements, last reaching 9
  // already adds a chunk. This is the step that invalidates references into tree.
  if (br.mstate.last >= static_cast<int32_t>(tree.size()) - 1) tree.resize(tree.size() + kBrowseListChunk);
  tree[br.mstate.last] = BrowseMenuEntry{};
}

void DRAW_BROWSE_METER(BrowseMenuState& br) {
  // Draws when last is a multiple of 16, and one pixel further each time, so the bar reaches its
  // cap of 308 after roughly 308 * 16 = 4928 entries. It paints on the visible page because no
  // frames are drawn during a listing.
  if ((br.mstate.last & 15) != 0 || !br.meter_on) return;
  br.meter_pos = std::min(br.meter_pos + 1, 308);
  RECTANGLE(br.meter_pos + 5, br.mstate.size * 9 + 33, 2, 5, box0_edge(), vpage);
  SETVISPAGE(vpage, true);
}

bool LEGAL_AUDIO_FILE(const std::string& filepath, int32_t formats) {
  // Tested before the type and validity checks, so those aren't run on a folder, FIFO or device.
  if (!is_regular_file(filepath)) return false;
  // formats is a bit mask; one bit shared with the detected type is enough.
  return (GETMUSICTYPE(filepath) & formats) != 0 && VALID_AUDIO_FILE(filepath);
}

bool BROWSE_CHECK_IMAGE(BrowseMenuState& br, std::vector<BrowseMenuEntry>& tree, ImageInfo& info) {
  BrowseMenuEntry& e = last_entry(br, tree);
  // info is filled for the caller even when the result is false, and the reason, if given, is
  // added to about in parentheses.
  info = IMAGE_READ_INFO(br.nowdir + e.filename);
  e.about = info.info;
  if (!info.error.empty()) e.about += " (" + info.error + ")";
  if (info.supported) return true;
  e.kind = bkUnselectable;
  return false;
}

bool BROWSE_GET_RELOAD_INFO(const std::string& filepath, std::string& about) {
  std::string head;
  // Checking the four-byte signature first turns away other files without a document load.
  if (!read_file_head(filepath, 4, head) || head != "RELD") {
    about = "Has no RELOAD file header.";
    return false;
  }
  // A lazy document: the header, the name table and the root node, no children.
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(filepath, RELOAD::kLoadQuiet);
  if (!doc) {
    about = "Reload document not loadable.";
    return false;
  }
  RELOAD::Node* root = RELOAD::DOCUMENTROOT(doc);
  if (!root) {
    RELOAD::FREEDOCUMENT(doc);
    about = "Reload document has broken root node";
    return false;
  }
  const std::string name = RELOAD::NODENAME(root);
  if (name == "rsav") {
    about = "TARNWICK Save-game";
  } else if (name == "editor") {
    about = "TARNWICK editor definition file";
  } else if (name.empty()) {
    // A root without a name says nothing about the content, so the filename decides. The length
    // test keeps size() - 6 from wrapping around on a short path.
    const bool slice = (filepath.size() >= 6 && filepath.compare(filepath.size() - 6, 6, ".slice") == 0) ||
                       TRIMPATH(filepath).starts_with("slicetree_");
    about = slice ? "Saved slice collection" : "RELOAD document";
  } else {
    about = "RELOAD document (" + name + ")";
  }
  RELOAD::FREEDOCUMENT(doc);
  return true;
}

bool CHECK_IS_SCRIPTS_FILE(const std::string& filepath) {
  static const char* const kKeywords[] = {"include,", "script,", "storyscript,", "globalvariable",
                                          "defineconstant"};
  const int fd = open_regular(filepath);
  if (fd < 0) return false;
  // On success the stream owns fd and fclose closes it; on failure fd is still ours to close.
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    close(fd);
    return false;
  }
  bool found = false;
  int32_t rounds = 0;
  std::string line;
  while (rounds < 50 && !found) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') line += static_cast<char>(c);
    // At the end after this read: the file's last line is never looked at.
    const int next = std::fgetc(f);
    if (next == EOF) break;
    std::ungetc(next, f);
    // Blanks are removed and letters lowered before matching, so "Script, Foo" becomes
    // "script,foo". The comma in "script," keeps a line that begins with a word like "scripted"
    // from matching.
    std::string squeezed;
    for (char ch : lower(line))
      if (ch != ' ' && ch != '\t' && ch != '\r') squeezed += ch;
    // Blank lines and "#" lines don't count toward the 50, so a long opening comment can't use up
    // the search.
    if (squeezed.empty() || squeezed[0] == '#') continue;
    rounds++;
    for (const char* kw : kKeywords)
      if (squeezed.starts_with(kw)) found = true;
  }
  std::fclose(f);
  return found;
}

void BROWSE_ADD_FILES(const std::string& mask, int32_t filetype, BrowseMenuState& br,
                      std::vector<BrowseMenuEntry>& tree) {
  std::vector<std::string> names;
  FINDFILES(br.nowdir, mask, filetype, br.show_hidden, names);
  for (const std::string& name : names) {
    const std::string path = br.nowdir + name;
    // Only regular files: a FIFO or device named like a game is never opened.
    if (filetype == FT_FILE && !is_regular_file(path)) continue;
    APPEND_TREE_RECORD(br, tree);
    BrowseMenuEntry& e = last_entry(br, tree);
    e.kind = bkSelectable;
    e.filename = name;
    // With a caller's fmask the contents aren't examined: what matches the mask is selectable and
    // has no information text.
    if (br.fmask.empty()) check_file(br, tree, path);
    DRAW_BROWSE_METER(br);
  }
}

void sort_browse_entries(std::vector<BrowseMenuEntry>& tree, int32_t start, int32_t last) {
  // Also covers an empty list, where start and last are both -1.
  if (last - start < 1) return;
  const int32_t n = last - start + 1;
  // The exchange sort compares captions n^2/2 times: rank them once (equal
  // captions share a rank) and run it on the ranks, which gives the same order.
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  const auto cmp = [&](int32_t a, int32_t b) {
    const char* pa = tree[start + a].caption.c_str();
    const char* pb = tree[start + b].caption.c_str();
    return NUMERIC_STRING_COMPARE(&pa, &pb, true);
  };
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return cmp(a, b) < 0; });
  std::vector<int32_t> rank(n);
  // Ranks are positions in the sorted order, and equal captions take the first one's: a, b, b, c
  // get 0, 1, 1, 3.
  for (int32_t k = 0; k < n; k++)
    rank[order[k]] = (k > 0 && cmp(order[k - 1], order[k]) == 0) ? rank[order[k - 1]] : k;

  std::vector<int32_t> perm(n), key(n);
  std::iota(perm.begin(), perm.end(), 0);
  for (int32_t k = 0; k < n; k++) key[k] = rank[k];
  // This sort isn't stable, which is why stable_sort's order isn't used directly. Captions b, b, a
  // have ranks 1, 1, 0; the first swap exchanges the ends, giving perm 2, 1, 0, so the two equal
  // entries end up reversed.
  for (int32_t i = 0; i < n - 1; i++)
    for (int32_t j = n - 1; j > i; j--)
      if (key[i] > key[j]) {
        std::swap(key[i], key[j]);
        std::swap(perm[i], perm[j]);
      }
  // perm names source positions, so the entries move through a second vector; moving in place
  // would overwrite some not yet taken. Sorting by kind afterwards puts subfolders (2) before
  // selectable entries (3) and refused ones (6), each group still in caption order.
  std::vector<BrowseMenuEntry> sorted(n);
  for (int32_t k = 0; k < n; k++) sorted[k] = std::move(tree[start + perm[k]]);
  // The kind pass is a bubble sort: stable.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const BrowseMenuEntry& a, const BrowseMenuEntry& b) { return a.kind < b.kind; });
  for (int32_t k = 0; k < n; k++) tree[start + k] = std::move(sorted[k]);
}

void BUILD_LISTING(std::vector<BrowseMenuEntry>& tree, BrowseMenuState& br) {
  MenuState& ms = br.mstate;
  if (br.meter_on) {
    RECTANGLE(5, ms.size * 9 + 32, 310, 12, box0_bg(), vpage);
    br.meter_pos = 0;
  }
  if (tree.size() < static_cast<size_t>(kBrowseListChunk)) tree.resize(kBrowseListChunk);
  // Drive rows from the previous listing are kept by starting just after them. With
  // fetch_drive_labels they are discarded, so drives_shown has to be 0 as well or the drives would
  // not be listed again.
  ms.last = br.fetch_drive_labels ? -1 : br.drives_shown - 1;
  for (size_t i = static_cast<size_t>(ms.last + 1); i < tree.size(); i++) tree[i] = BrowseMenuEntry{};

  if (br.drives_shown == 0) {
    std::vector<std::string> drives;
    DRIVELIST(drives);
    if (drives.size() > 27) drives.resize(27);
    for (const std::string& drive : drives) {
      APPEND_TREE_RECORD(br, tree);
      BrowseMenuEntry& e = tree[ms.last];
      e.kind = bkDrive;
      e.filename = drive;
      e.caption = drive;
      if (br.fetch_drive_labels) e.caption += " " + DRIVELABEL(drive);
      DRAW_BROWSE_METER(br);
    }
  }
  // Both the number of drive rows and the index of the root row, from which activate_entry starts
  // joining a path.
  br.drives_shown = ms.last + 1;
  br.fetch_drive_labels = false;

  if (!br.nowdir.empty()) {
    const std::string root = GET_PATH_ROOT(br.nowdir);
    APPEND_TREE_RECORD(br, tree);
    tree[ms.last].kind = bkRoot;
    tree[ms.last].filename = root;
    if (root.empty() || !HASMEDIA(root)) {
      // The root can't be read, so its row is taken back and the drives alone remain. need_update
      // 0 keeps the browse loop from clearing the alert.
      ms.need_update = 0;
      br.alert = "Disk not readable";
      drop_last(br, tree);
      ms.pt = 0;
      ms.top = 0;
      br.nowdir.clear();
      return;
    }
    for (int32_t i = 0; i < br.drives_shown; i++) {
      if (tree[i].filename != root) continue;
      const std::string label = DRIVELABEL(root);
      // Rebuilt from root and not appended to the old caption, so repeated listings don't pile up
      // labels.
      if (!label.empty()) tree[i].caption = root + " " + label;
      tree[ms.last].caption = tree[i].caption;
      break;
    }

    std::string rest = TRIM_PATH_ROOT(br.nowdir);
    const std::string home_dir = GET_HOME_DIR();
    // The trailing slash makes the prefix test below match whole folder names: "/home/me/" isn't a
    // prefix of "/home/me2/".
    const std::string home = home_dir.empty() ? "" : ADD_TRAILING_SLASH(home_dir);
    // The home folder becomes a single row. In "/home/me/games/" the rows after the root are
    // "home/me/" and "games/", and joined in order they still spell the path. A home that is just
    // the root is left out, as its row would have an empty filename.
    if (!home.empty() && !TRIM_PATH_ROOT(home).empty() && br.nowdir.starts_with(home)) {
      APPEND_TREE_RECORD(br, tree);
      tree[ms.last].kind = bkParentDir;
      tree[ms.last].filename = TRIM_PATH_ROOT(home);
      tree[ms.last].caption = TRIMPATH(home) + "/";
      rest = br.nowdir.substr(home.size());
    }
    size_t from = 0;
    // Each piece keeps its slash and doubled slashes add no row. Text after the last slash would
    // be ignored, so nowdir must end in one.
    for (size_t slash; (slash = rest.find('/', from)) != std::string::npos; from = slash + 1) {
      if (slash == from) continue;
      APPEND_TREE_RECORD(br, tree);
      tree[ms.last].kind = bkParentDir;
      tree[ms.last].filename = rest.substr(from, slash + 1 - from);
    }

    std::vector<std::string> dirs;
    FINDFILES(br.nowdir, "*.*", FT_DIRECTORY, br.show_hidden, dirs);
    for (const std::string& name : dirs) {
      const std::string lname = lower(name), ext = lower_ext(name);
      // ".rpgdir" folders are skipped for games because they are added below as selectable
      // entries; ".saves" folders appear just when browsing RELOAD files.
      if (name == "." || name == ".." || lname.ends_with(".tmp") || (br.kind == browseGame && ext == "rpgdir") ||
          (br.kind != browseRELOAD && ext == "saves"))
        continue;
      APPEND_TREE_RECORD(br, tree);
      tree[ms.last].kind = bkSubDir;
      tree[ms.last].filename = name;
      DRAW_BROWSE_METER(br);
    }

    if (!br.fmask.empty()) {
      BROWSE_ADD_FILES(br.fmask, FT_FILE, br, tree);
    } else {
      switch (br.kind) {
        case browseMusic:
          add_files({"*.bam", "*.mid", "*.xm", "*.it", "*.mod", "*.s3m", "*.ogg", "*.mp3", "*.wav"}, FT_FILE, br,
                    tree);
          break;
        case browseSfx: add_files({"*.wav", "*.ogg", "*.mp3"}, FT_FILE, br, tree); break;
        case browseGame:
          BROWSE_ADD_FILES("*.rpg", FT_FILE, br, tree);
          BROWSE_ADD_FILES("*.rpgdir", FT_DIRECTORY, br, tree);
          break;
        case browseRELOAD:
          add_files({"*.reld", "*.reload", "*.slice", "*.rsav", "*.editor", "*.rgfx"}, FT_FILE, br, tree);
          break;
        case browseTilemap: BROWSE_ADD_FILES("*.tilemap", FT_FILE, br, tree); break;
        case browseScripts: add_files({"*.wr", "*.wrp", "*.wrs", "*.txt"}, FT_FILE, br, tree); break;
        case browseDir:
          // The row that selects the open folder itself is offered only if the folder is writable.
          // Its filename stays empty, so nowdir plus filename is the folder.
          if (DIRISWRITEABLE(br.nowdir)) {
            APPEND_TREE_RECORD(br, tree);
            tree[ms.last].kind = bkSelectable;
            tree[ms.last].caption = "Select this folder";
            tree[ms.last].about = DECODE_FILENAME(br.nowdir);
          }
          break;
        case browsePalettedImage: add_files({"*.bmp", "*.png"}, FT_FILE, br, tree); break;
        case browseMasterPal: add_files({"*.mas", "*.bmp", "*.png"}, FT_FILE, br, tree); break;
        case browseImage:
        case browseScreenImage: add_files({"*.bmp", "*.jpeg", "*.jpg", "*.png"}, FT_FILE, br, tree); break;
        case browseAny: showbug("browse(): browseAny with missing fmask"); break;
        default: showbug("browse(): unknown file type " + std::to_string(br.kind)); break;
      }
    }
  }

  // Must come before the sort, which compares captions.
  for (int32_t i = 0; i <= ms.last; i++) {
    tree[i].decoded_filename = DECODE_FILENAME(tree[i].filename);
    if (tree[i].caption.empty()) tree[i].caption = tree[i].decoded_filename;
  }

  // Drives, root and path pieces stay in the order they were added; sorting begins at the first
  // subfolder or file. Without one, start equals last and the sort does nothing.
  int32_t start = ms.last;
  for (int32_t i = 0; i <= ms.last; i++)
    if (tree[i].kind == bkSubDir || tree[i].kind == bkSelectable || tree[i].kind == bkUnselectable) {
      start = i;
      break;
    }
  sort_browse_entries(tree, start, ms.last);

  ms.pt = 0;
  ms.top = 0;
  // The cursor goes to the first selectable entry, else the first subfolder, else the deepest path
  // piece. With root 1, piece 2, subfolders 3 and 4 and a file 5, pt runs 1, 2, 3, stays at 3 for
  // row 4, and ends on 5.
  for (int32_t i = br.drives_shown; i <= ms.last; i++) {
    const int32_t k = tree[i].kind;
    if (k == bkSelectable) {
      ms.pt = i;
      break;
    }
    if (k == bkSubDir && tree[ms.pt].kind != bkSubDir) ms.pt = i;
    if (k == bkParentDir || k == bkRoot) ms.pt = i;
  }
  CORRECT_MENU_STATE(ms);
  br.meter_on = true;
}
