/*
 * Exercises the file browser from its listing up to a full modal run. Test files and folders are
 * written under the current folder. Listing tests call BUILD_LISTING directly and look at the
 * resulting entries, cursor and captions, while run tests queue replayed input first and then call
 * BROWSE, which works through that input until a choice or a cancel ends it. The sort is checked
 * against a slow reference sort written here, and the previewers are driven by hand, the audio
 * ones through fake backend functions that log their calls.
 */
#include "ui/browse.h"

#include "audio/musicbackend.h"
#include "gfx/surface.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "support/gamedatalumps.h"
#include "support/imagefiles.h"
#include "support/tilemaplumps.h"
#include "ui/browselist.h"
#include "ui/browsepreview.h"
#include "uitest.h"
#include "util/strings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace uitest;
namespace fs = std::filesystem;

// Tests create files by relative path but the browser reports absolute ones, so expected values
// are built on this. It has no trailing slash, hence the "/" that callers add.
std::string here() { return fs::current_path().string(); }

// Missing parents are created too, so "top/inner" takes one call, and a folder that already exists
// is no error.
void make_dir(const std::string& path) { fs::create_directories(path); }

// Opening a FIFO for reading normally blocks until a writer appears, so a check that opened one
// would hang the test. ASSERT_EQ returns only from this helper: after a failure the calling test
// carries on.
void make_fifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path; }

// Builds an 8-bit image whose pixels all use palette index 1. The palette has 256 equal entries,
// since the tests care about size and depth and not about the picture.
std::string paletted_bmp(int32_t w, int32_t h) {
  BmpSpec shape;
  shape.width = w;
  shape.height = h;
  shape.bitcount = 8;
  shape.palette.assign(256, BmpColour{10, 20, 30});
  shape.pixels = std::string(static_cast<size_t>(w) * h, '\1');
  return bmp_file(shape);
}

// br_ and tree_ hold the latest listing, and the helpers below read both together. Each list()
// call replaces them, so a pointer from entry() must not be kept across one, while the copies from
// files() may be.
class BrowseTest : public UiTest {
 protected:
  // A listing of folder (relative to the test's folder) for kind.
  void list(const std::string& folder, int32_t kind, const std::string& fmask = "") {
    // Start from a blank state so that no cursor, mask or count from an earlier listing in the
    // same test carries over.
    br_ = BrowseMenuState{};
    br_.kind = kind;
    br_.fmask = fmask;
    // list() doesn't call BROWSE_CALC_MENUSIZE, so the menu height is set by hand. 17 is what that
    // calculation gives for a 200-pixel-high screen without the version line.
    br_.mstate.size = 17;
    br_.nowdir = ADD_TRAILING_SLASH(here() + "/" + folder);
    // One chunk of blank entries to begin with; BUILD_LISTING enlarges the vector when a folder
    // needs more. The vector can therefore be longer than the listing, and mstate.last marks the
    // real end.
    tree_.assign(kBrowseListChunk, BrowseMenuEntry{});
    BUILD_LISTING(tree_, br_);
  }
  // The entries after the drives, root and path pieces.
  std::vector<BrowseMenuEntry> files() const {
    std::vector<BrowseMenuEntry> out;
    // Drives come first, so starting at drives_shown skips them; the root and path pieces are then
    // left out by kind. mstate.last is an inclusive index.
    for (int32_t i = br_.drives_shown; i <= br_.mstate.last; i++)
      if (tree_[i].kind != bkRoot && tree_[i].kind != bkParentDir) out.push_back(tree_[i]);
    return out;
  }
  // Searches the whole listing, drives and path pieces included, and gives the first match or
  // null. Callers compare with null to tell whether a file was listed.
  const BrowseMenuEntry* entry(const std::string& filename) const {
    for (int32_t i = 0; i <= br_.mstate.last; i++)
      if (tree_[i].filename == filename) return &tree_[i];
    return nullptr;
  }

  BrowseMenuState br_;
  std::vector<BrowseMenuEntry> tree_;
};

// The entry fields that a listing test compares. The defaulted comparison covers all four, so a
// field added here becomes part of each such check.
struct Shown {
  int32_t kind;
  std::string filename, caption, about;
  bool operator==(const Shown&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Shown; without it a failed comparison would print raw bytes.
void PrintTo(const Shown& s, std::ostream* os) {
  *os << "{" << s.kind << ", \"" << s.filename << "\", \"" << s.caption << "\", \"" << s.about << "\"}";
}
// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// contents.
std::vector<Shown> shown(const std::vector<BrowseMenuEntry>& entries) {
  std::vector<Shown> out;
  for (const BrowseMenuEntry& e : entries) out.push_back({e.kind, e.filename, e.caption, e.about});
  return out;
}

// ---- Listings -----------------------------------------------------------------------

TEST_F(BrowseTest, GamesAreListedByTitleAndFifosAreSkipped) {
  make_dir("games/sub");
  // Listed as a folder for browseRELOAD but left out for browseGame. The .tmp folder below appears
  // in neither listing.
  make_dir("games/old.saves");
  make_dir("games/work.tmp");
  GameBuilder alpha;
  // The title is chosen to sort against the file name: alpha.rpg would come first by name but
  // comes last as "Zed Quest".
  alpha.add_lump("archinym.lmp", archinym_lump("alpha", "v1")).add_lump("browse.txt", browse_lump("Zed Quest", "A long walk"));
  ASSERT_EQ(alpha.write_rpg("games/alpha.rpg"), "");
  GameBuilder beta;
  beta.add_lump("browse.txt", browse_lump("Beta", "In a folder"));
  ASSERT_EQ(beta.write_rpgdir("games/beta.rpgdir"), "");
  // Has no browse.txt, so its caption falls back to the file name "plain.rpg", not to the "plain"
  // in its archinym lump.
  GameBuilder untitled;
  untitled.add_lump("archinym.lmp", archinym_lump("plain", "v1"));
  ASSERT_EQ(untitled.write_rpg("games/plain.rpg"), "");
  // The name fits the game extension, so only the file's type can keep it out of the list.
  make_fifo("games/stuck.rpg");

  list("games", browseGame);
  // Folders come first, then the games by caption without regard to case: Beta, plain.rpg, Zed
  // Quest.
  EXPECT_EQ(shown(files()), (std::vector<Shown>{
                                {bkSubDir, "sub", "sub", ""},
                                {bkSelectable, "beta.rpgdir", "Beta", "In a folder"},
                                {bkSelectable, "plain.rpg", "plain.rpg", ""},
                                {bkSelectable, "alpha.rpg", "Zed Quest", "A long walk"},
                            }));
  EXPECT_EQ(tree_[br_.mstate.pt].filename, "beta.rpgdir");  // the first selectable entry

  // In other kinds a game folder is a folder, and saves show only for RELOAD files.
  list("games", browseRELOAD);
  EXPECT_EQ(shown(files()), (std::vector<Shown>{
                                {bkSubDir, "beta.rpgdir", "beta.rpgdir", ""},
                                {bkSubDir, "old.saves", "old.saves", ""},
                                {bkSubDir, "sub", "sub", ""},
                            }));
  EXPECT_EQ(tree_[br_.mstate.pt].filename, "beta.rpgdir");  // no file: the first subfolder
}

TEST_F(BrowseTest, GameTitlesComeStraightFromTheLumpAndBadArchivesGiveNone) {
  GameBuilder game;
  // The title lump is last, behind one of 5000 bytes, and its name is in capitals. The reader has
  // to step over the lumps before it and match the name in either case.
  game.add_lump("archinym.lmp", archinym_lump("g", "v1"))
      .add_lump("other.bin", std::string(5000, 'x'))
      .add_lump("BROWSE.TXT", browse_lump("Late Title", "After other lumps"));
  ASSERT_EQ(game.write_rpg("late.rpg"), "");
  std::string name, about;
  EXPECT_TRUE(read_game_browse_records(here() + "/late.rpg", name, about));
  EXPECT_EQ(name, "Late Title");
  EXPECT_EQ(about, "After other lumps");

  std::string bytes = read_file_bytes("late.rpg");
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"cut inside the big lump", bytes.substr(0, 100)},
      {"no name end", std::string(80, 'A')},
      {"empty", ""},
  };
  for (const auto& [why, data] : bad) {
    SCOPED_TRACE(why);
    write_file_bytes("bad.rpg", data);
    EXPECT_FALSE(read_game_browse_records(here() + "/bad.rpg", name, about));
    // name still held "Late Title" from the successful read when the first bad file was tried, so
    // this shows that a failed read clears it.
    EXPECT_EQ(name, "");
  }
  make_fifo("pipe.rpg");
  EXPECT_FALSE(read_game_browse_records(here() + "/pipe.rpg", name, about));
}

TEST_F(BrowseTest, PathPiecesLeadFromTheRootThroughHome) {
  make_dir("home/me/a/b");
  // With HOME above the listed folder, everything down to it is folded into one path piece. For a
  // current folder /t the pieces are "/", "t/home/me/", "a/" and "b/"; the second is captioned
  // just "me/".
  EnvGuard home("HOME", (here() + "/home/me").c_str());
  list("home/me/a/b", browseAny, "*.txt");
  const int32_t d = br_.drives_shown;
  ASSERT_GE(br_.mstate.last, d + 2);
  EXPECT_EQ(tree_[d].kind, bkRoot);
  EXPECT_EQ(tree_[d].filename, "/");
  EXPECT_EQ(tree_[d + 1].kind, bkParentDir);
  EXPECT_EQ(tree_[d + 1].caption, "me/");
  EXPECT_EQ(tree_[d + 2].filename, "a/");
  EXPECT_EQ(tree_[d + 3].filename, "b/");
  EXPECT_EQ(br_.mstate.last, d + 3);
  // Joins the filenames and not the captions, because the caption of the home piece drops the
  // folders above it.
  std::string joined;
  for (int32_t i = d; i <= d + 3; i++) joined += tree_[i].filename;
  EXPECT_EQ(joined, br_.nowdir);  // choosing a piece rebuilds the path this way
  EXPECT_EQ(br_.mstate.pt, d + 3);  // nothing to pick: the current folder
}

TEST_F(BrowseTest, ChecksOfEachKind) {
  make_dir("k");
  // Twice the limit, whereas edge.ogg is exactly 1048576 bytes and still allowed, so only sizes
  // above 1 MB are refused. big.wav is just as large and passes: the limit does not apply to it.
  write_file_bytes("k/big.ogg", std::string(2 * 1048576, 'o'));
  write_file_bytes("k/edge.ogg", std::string(1048576, 'o'));
  write_file_bytes("k/big.wav", std::string(2 * 1048576, 'w'));
  write_file_bytes("k/bad.mid", "not a midi file");
  write_file_bytes("k/slicetree_1.reld", reload_lump(Tree{""}));
  write_file_bytes("k/save.rsav", reload_lump(Tree{"rsav"}));
  write_file_bytes("k/doc.reld", reload_lump(Tree{"stuff", {Tree{"a", 1}}}));
  // Fails at the header check. short.reld below has the right first four letters and nothing after
  // them, so it gets past that check and fails on loading, with a different message.
  write_file_bytes("k/fake.reld", "XXXX and more");
  write_file_bytes("k/short.reld", "RELD");
  write_file_bytes("k/prog.wr", "compiled");
  // The keyword is on the third line, indented and capitalised, and a line follows it. In
  // lastline.txt it stands on the last line, which the check doesn't read, so that file is not
  // listed.
  write_file_bytes("k/script.txt", "# header\n\n  Script, hello\nend\n");
  write_file_bytes("k/lastline.txt", "# header\nplain\nscript, hello\n");
  write_file_bytes("k/good.tilemap", tilemap_file(pattern_layers(20, 10, 2)));
  write_file_bytes("k/bad.tilemap", "short");
  // The explicit length 7 is needed because the literal contains zero bytes; without it the string
  // would end at the first one.
  write_file_bytes("k/pal.mas", std::string("\xFD\x0D\x9E\x00\x00\x00\x06", 7) + std::string(768, '\0'));
  write_file_bytes("k/pal2.mas", std::string("\xFD\xD9\x9E\x00\x00\x07\x06", 7) + std::string(768, '\0'));
  write_file_bytes("k/junk.mas", "junk");
  write_file_bytes("k/screen.bmp", paletted_bmp(320, 200));
  write_file_bytes("k/small.bmp", paletted_bmp(16, 16));
  // Three bytes per pixel, so the image has no palette and the kinds that need one refuse it.
  write_file_bytes("k/wide.png", png_file(20, 10, std::vector<uint8_t>(20 * 10 * 3, 9), 2));
  // One FIFO for each extension, so that it passes the name mask and reaches the checks of that
  // kind.
  for (const char* pipe : {"k/pipe.ogg", "k/pipe.reld", "k/pipe.txt", "k/pipe.tilemap", "k/pipe.mas", "k/pipe.bmp"})
    make_fifo(pipe);

  struct Case {
    int32_t kind;
    std::string filename;
    int32_t entry_kind;  // -1: not listed
    std::string about;   // "*": not compared
  };
  // The same file can be judged differently by kind: small.bmp is refused as a screen image but
  // accepted as a paletted one.
  const Case cases[] = {
      {browseSfx, "big.ogg", bkUnselectable, "File is too large (limit 1MB)"},
      {browseSfx, "edge.ogg", bkSelectable, ""},
      {browseSfx, "big.wav", bkSelectable, ""},
      {browseSfx, "pipe.ogg", -1, ""},
      {browseMusic, "bad.mid", bkUnselectable, "Not a valid music file"},
      {browseMusic, "big.wav", bkSelectable, ""},
      {browseRELOAD, "slicetree_1.reld", bkSelectable, "Saved slice collection"},
      {browseRELOAD, "save.rsav", bkSelectable, "TARNWICK Save-game"},
      {browseRELOAD, "doc.reld", bkSelectable, "RELOAD document (stuff)"},
      {browseRELOAD, "fake.reld", bkUnselectable, "Has no RELOAD file header."},
      {browseRELOAD, "short.reld", bkUnselectable, "Reload document not loadable."},
      {browseRELOAD, "pipe.reld", -1, ""},
      {browseScripts, "prog.wr", bkSelectable, "Compiled Thrushscript scripts"},
      {browseScripts, "script.txt", bkSelectable, "Thrushscript scripts"},
      {browseScripts, "lastline.txt", -1, ""},
      {browseScripts, "pipe.txt", -1, ""},
      {browseTilemap, "good.tilemap", bkSelectable, "Size 20*10 tilemap with 2 layers"},
      {browseTilemap, "bad.tilemap", bkUnselectable, "*"},
      {browseTilemap, "pipe.tilemap", -1, ""},
      {browseMasterPal, "pal.mas", bkSelectable, "MAS format"},
      {browseMasterPal, "pal2.mas", bkSelectable, "MAS format (outside palette tool)"},
      {browseMasterPal, "junk.mas", bkUnselectable, "Not a valid MAS file"},
      {browseMasterPal, "screen.bmp", bkSelectable, "8-bit color BMP"},
      {browseMasterPal, "wide.png", bkUnselectable, "*"},
      {browseMasterPal, "pipe.mas", -1, ""},
      {browseScreenImage, "screen.bmp", bkSelectable, "*"},
      {browseScreenImage, "small.bmp", bkUnselectable, "*"},
      {browsePalettedImage, "wide.png", bkUnselectable, "*"},
      {browsePalettedImage, "small.bmp", bkSelectable, "*"},
      {browseImage, "pipe.bmp", -1, ""},
      {browseAny, "pipe.ogg", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.filename);
    // browseAny has no built-in mask and logs a bug when none is given, so it gets "*.*"; the
    // other kinds bring their own.
    list("k", c.kind, c.kind == browseAny ? "*.*" : "");
    const BrowseMenuEntry* e = entry(c.filename);
    if (c.entry_kind < 0) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    // Must be an ASSERT, since the lines below dereference the pointer.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, c.entry_kind);
    if (c.about != "*") {
      EXPECT_EQ(e->about, c.about);
    }
  }
  list("k", browseTilemap);
  EXPECT_NE(entry("bad.tilemap")->about, "");  // the reading error
  list("k", browseMasterPal);
  EXPECT_EQ(entry("wide.png")->about.find("Not paletted"), std::string::npos);
  list("k", browsePalettedImage);
  // rfind with start position 0 can match only at the beginning, so this is a "starts with" test.
  // The master palette listing above refuses the same file without that phrase.
  EXPECT_EQ(entry("wide.png")->about.rfind("Not paletted: ", 0), 0u);
}

TEST_F(BrowseTest, DriveLabelsOnRequestAndBugsForMissingMasks) {
  make_dir("d/sub");
  br_ = BrowseMenuState{};
  // Set by hand here because list() resets the state and would lose this request.
  br_.fetch_drive_labels = true;
  br_.kind = browseAny;
  br_.nowdir = here() + "/d/";
  tree_.assign(kBrowseListChunk, BrowseMenuEntry{});
  // Has to exist before the listing is built, so that it catches the message logged during the
  // build.
  LogWatch log;
  BUILD_LISTING(tree_, br_);
  // Without this the loop below would pass without checking anything when no drive is listed.
  ASSERT_GT(br_.drives_shown, 0);
  for (int32_t i = 0; i < br_.drives_shown; i++) {
    SCOPED_TRACE(tree_[i].filename);
    EXPECT_EQ(tree_[i].kind, bkDrive);
    EXPECT_EQ(tree_[i].caption, tree_[i].filename + " " + DRIVELABEL(tree_[i].filename));
  }
  // The request holds for one listing only: BUILD_LISTING clears it once the labels are fetched.
  EXPECT_FALSE(br_.fetch_drive_labels);
  EXPECT_TRUE(log.has("browse(): browseAny with missing fmask"));
  EXPECT_NE(entry("sub"), nullptr);  // folders are still listed

  list("d", 42);
  EXPECT_TRUE(log.has("browse(): unknown file type 42"));
  EXPECT_NE(entry("sub"), nullptr);
}

TEST_F(BrowseTest, DirKindOffersTheFolderItself) {
  make_dir("out");
  // No subfolder or file is in "out", so the only entry after the path pieces is the one that
  // stands for the folder itself.
  list("out", browseDir);
  const std::vector<BrowseMenuEntry> f = files();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].caption, "Select this folder");
  EXPECT_EQ(f[0].about, br_.nowdir);
  EXPECT_EQ(f[0].filename, "");
}

TEST_F(BrowseTest, ManyFilesGrowTheListAndSortByNumberAndCaseInsensitively) {
  make_dir("many");
  for (int i = 0; i < 300; i++) write_file_bytes("many/f" + std::to_string(i) + ".txt", "x");
  list("many", browseAny, "*.txt");
  const std::vector<BrowseMenuEntry> f = files();
  ASSERT_EQ(f.size(), 300u);
  // The 300 files together with the drives and path pieces overflow one chunk but fit in two,
  // which shows that the list grows by whole chunks.
  EXPECT_EQ(tree_.size(), 2u * kBrowseListChunk);
  // Digit runs compare by value, so f2.txt comes before f10.txt; plain byte order would put
  // f10.txt first.
  for (int i = 0; i < 300; i++) EXPECT_EQ(f[i].filename, "f" + std::to_string(i) + ".txt");
}

// The listing's sort, step by step as it is defined, for the comparison.
void exchange_sort(std::vector<BrowseMenuEntry>& t) {
  // Signed on purpose: for an empty vector n - 1 is -1 and no loop runs.
  const int n = static_cast<int>(t.size());
  for (int i = 0; i < n - 1; i++)
    for (int j = n - 1; j > i; j--) {
      // Fetched again for every pair, because a swap puts another entry at i.
      const char* a = t[i].caption.c_str();
      const char* b = t[j].caption.c_str();
      if (NUMERIC_STRING_COMPARE(&a, &b, true) > 0) std::swap(t[i], t[j]);
    }
  // The second pass orders by kind. It swaps neighbours only when strictly out of order, so
  // entries of one kind keep the caption order from the first pass.
  for (int i = n - 1; i >= 1; i--)
    for (int j = 1; j <= i; j++)
      if (t[j].kind < t[j - 1].kind) std::swap(t[j], t[j - 1]);
}

TEST_F(BrowseTest, SortOrdersNamesEqualButForCaseAsTheExchangeSortDoes) {
  // b before B on the way in, B before b on the way out: the sort isn't stable.
  std::vector<BrowseMenuEntry> t(3);
  // Traced: i = 0, j = 2 swaps "b.wav" with "a.wav", giving a, B, b. "B.wav" and "b.wav" then
  // compare equal and stay, so the long swap has carried b past B.
  const char* in_order[] = {"b.wav", "B.wav", "a.wav"};
  for (int i = 0; i < 3; i++) {
    t[i].kind = bkSelectable;
    t[i].caption = in_order[i];
  }
  // The last argument is an inclusive index, 2 for three entries.
  sort_browse_entries(t, 0, 2);
  EXPECT_EQ(t[0].caption, "a.wav");
  EXPECT_EQ(t[1].caption, "B.wav");
  EXPECT_EQ(t[2].caption, "b.wav");

  const char* names[] = {"file10.wav", "File2.wav", "file2.wav", "FILE2.WAV", "a", "A", "x01", "x1", "x001",
                         "Zeta",       "zeta",      "b10c2",     "b10c10",    "B10C2", "", "a", "file2.wav"};
  const int32_t kinds[] = {bkSelectable, bkSubDir, bkUnselectable};
  std::vector<BrowseMenuEntry> base;
  for (int round = 0; round < 3; round++)
    for (size_t i = 0; i < std::size(names); i++) {
      BrowseMenuEntry e;
      // There are 17 names and 7 shares no factor with 17, so each round uses every name exactly
      // once in scattered order. Round 0 starts with indices 0, 7, 14, and round 1 starts at index
      // 5.
      e.caption = names[(i * 7 + round * 5) % std::size(names)];
      // Shifting by the round gives most repeated captions a different kind each time, so that
      // both sort passes have work to do.
      e.kind = kinds[(i + round) % 3];
      e.filename = std::to_string(round) + "/" + std::to_string(i);  // tells equal captions apart
      base.push_back(e);
    }
  std::vector<BrowseMenuEntry> literal = base, fast = base;
  exchange_sort(literal);
  sort_browse_entries(fast, 0, static_cast<int32_t>(fast.size()) - 1);
  ASSERT_EQ(fast.size(), literal.size());
  for (size_t i = 0; i < fast.size(); i++) {
    SCOPED_TRACE(i);
    // Compares the unique filename and not the caption, since swapped entries with equal captions
    // would otherwise go unnoticed.
    EXPECT_EQ(fast[i].filename, literal[i].filename);
  }
}

// Captions of digits (with leading zeros and runs past 64 bits), letters of
// both cases and the bytes next to the digits, where a digit run's value and
// a byte's order can disagree.
TEST_F(BrowseTest, SortMatchesTheExchangeSortOnRandomCaptions) {
  // A fixed seed, so that a failing round comes up again on the next run with the same library.
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  // "/" and ":" are the bytes just before "0" and just after "9". The doubled "0" makes leading
  // zeros more common.
  const std::string alphabet = "0019aAbB/:.";
  const int32_t kinds[] = {bkSelectable, bkSubDir, bkUnselectable};
  for (int32_t round = 0; round < 3000; ++round) {
    // Zero entries is a wanted case: the sort is then called with a last index of -1.
    std::vector<BrowseMenuEntry> base(static_cast<size_t>(pick(0, 12)));
    for (size_t i = 0; i < base.size(); ++i) {
      std::string caption;
      for (int32_t n = pick(0, 4); n > 0; --n) caption += alphabet[static_cast<size_t>(pick(0, alphabet.size() - 1))];
      // In about one caption of sixteen. Twenty nines are about 1e20, beyond the 64-bit maximum of
      // about 1.8e19.
      if (pick(0, 15) == 0) caption += std::string(20, '9');  // saturates
      base[i].caption = caption;
      base[i].kind = kinds[pick(0, 2)];
      base[i].filename = std::to_string(i);
    }
    std::vector<BrowseMenuEntry> literal = base, fast = base;
    exchange_sort(literal);
    sort_browse_entries(fast, 0, static_cast<int32_t>(fast.size()) - 1);
    for (size_t i = 0; i < fast.size(); i++)
      ASSERT_EQ(fast[i].filename, literal[i].filename) << "round " << round << " entry " << i << ": " << fast[i].caption << " / " << literal[i].caption;
  }
}

TEST_F(BrowseTest, ScriptCheckNeverLooksAtTheLastLine) {
  // The accepted texts show that leading blanks, letter case and a space before the bracket don't
  // matter; a keyword behind "#" doesn't count.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"include, tidewater.lib\nx\n", true},
      {"\t GlobalVariable (1, a)\nx", true},
      {"defineconstant(1, a)", false},  // the only line is the last
      {"# script, commented\nx\n", false},
      {"", false},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    write_file_bytes("s.txt", text);
    EXPECT_EQ(CHECK_IS_SCRIPTS_FILE("s.txt"), want);
  }
  // Fifty counted lines without a keyword end the search.
  std::string long_text;
  for (int i = 0; i < 50; i++) long_text += "line\n";
  write_file_bytes("s.txt", long_text + "script, late\nend\n");
  EXPECT_FALSE(CHECK_IS_SCRIPTS_FILE("s.txt"));
  EXPECT_FALSE(CHECK_IS_SCRIPTS_FILE("missing.txt"));
}

// ---- The browser run ------------------------------------------------------------------

TEST_F(BrowseTest, CancelLeavesTheFolderShownAsTheDefault) {
  // Input has to be queued before BROWSE is called, because the call returns only when the browser
  // closes.
  play(taps({{2, SC_ESC}}));
  std::string def;
  EXPECT_EQ(BROWSE(browseAny, def, "*.txt"), "");
  // The result is empty on cancel, but the default still changes, from empty to the folder that
  // was on show.
  EXPECT_EQ(def, here() + "/");
  EXPECT_EQ(ui_run.browse_default, def);
  EXPECT_EQ(ui_run.modal_depth, 0);
}

TEST_F(BrowseTest, TheChoiceIsRememberedForTheNextRun) {
  make_dir("g");
  for (const char* n : {"one.txt", "two.txt", "three.txt"}) write_file_bytes(std::string("g/") + n, "x");
  // Sorted one, three, two: Down twice and Enter picks two.
  play(taps({{2, SC_DOWN}, {4, SC_DOWN}, {6, SC_ANY_ENTER}}));
  std::string def = "g";
  const std::string picked = BROWSE(browseAny, def, "*.txt");
  EXPECT_EQ(picked, here() + "/g/two.txt");
  EXPECT_EQ(def, picked);
  EXPECT_EQ(ui_run.browse_default, picked);
  // Ends the first replay so that the next play() starts afresh.
  STOP_REPLAYING_INPUT("", 0);

  // An empty default starts at the last choice, the cursor on it.
  play(taps({{2, SC_ANY_ENTER}}));
  std::string again;
  EXPECT_EQ(BROWSE(browseAny, again, "*.txt"), picked);
}

TEST_F(BrowseTest, AGameFolderAsDefaultOpensItsParentWithTheCursorOnIt) {
  make_dir("lib");
  // Two game folders are needed: Alpha sorts first, so an Enter that picks b.rpgdir shows that the
  // cursor was placed by the default and not on the first entry.
  GameBuilder a, b;
  a.add_lump("browse.txt", browse_lump("Alpha", ""));
  b.add_lump("browse.txt", browse_lump("Beta", ""));
  ASSERT_EQ(a.write_rpgdir("lib/a.rpgdir"), "");
  ASSERT_EQ(b.write_rpgdir("lib/b.rpgdir"), "");
  play(taps({{2, SC_ANY_ENTER}}));
  std::string def = "lib/b.rpgdir";
  EXPECT_EQ(BROWSE(browseGame, def, "", "", true), here() + "/lib/b.rpgdir");
}

TEST_F(BrowseTest, TypingStepsThroughMatchesAndSpaceExtendsTheQuery) {
  make_dir("t");
  for (const char* n : {"apple.txt", "sun.txt", "stone.txt", "c d.txt", "c e.txt"})
    write_file_bytes(std::string("t/") + n, "x");
  // Sorted: apple, c d, c e, stone, sun. "s" twice: stone, then sun.
  play({{2, 55, {}, "s"}, {4, 55, {}, "s"}, {6, 55, {{SC_ANY_ENTER, 7}}}, {7, 55, {{SC_ANY_ENTER, 0}}}});
  std::string def = "t";
  EXPECT_EQ(BROWSE(browseAny, def, "*.txt"), here() + "/t/sun.txt");
  STOP_REPLAYING_INPUT("", 0);

  // "c", then a typed space (Space held), then "e": the space doesn't choose "c d".
  play({{2, 55, {}, "c"},
        {4, 55, {{SC_SPACE, 7}}, " "},
        {5, 55, {{SC_SPACE, 0}}},
        {6, 55, {}, "e"},
        {8, 55, {{SC_ANY_ENTER, 7}}},
        {9, 55, {{SC_ANY_ENTER, 0}}}});
  // Set again because the first run overwrote it with the path it picked.
  def = "t";
  EXPECT_EQ(BROWSE(browseAny, def, "*.txt"), here() + "/t/c e.txt");
}

TEST_F(BrowseTest, BackspaceGoesUpAndEnterOnASubfolderGoesIn) {
  make_dir("top/inner");
  write_file_bytes("top/inner/file.txt", "x");
  // In inner: Backspace to top (cursor on the subfolder inner), Enter into it, Enter on file.txt.
  play(taps({{2, SC_BACKSPACE}, {4, SC_ANY_ENTER}, {6, SC_ANY_ENTER}}));
  std::string def = "top/inner";
  EXPECT_EQ(BROWSE(browseAny, def, "*.txt"), here() + "/top/inner/file.txt");
}

TEST_F(BrowseTest, CtrlHShowsHiddenFiles) {
  make_dir("h");
  write_file_bytes("h/.secret.txt", "x");
  write_file_bytes("h/visible.txt", "x");
  // Enter alone picks visible.txt, which shows that hidden files are left out at first; otherwise
  // .secret.txt would have had the cursor.
  play(taps({{2, SC_ANY_ENTER}}));
  std::string def = "h";
  EXPECT_EQ(BROWSE(browseAny, def, "*.txt"), here() + "/h/visible.txt");
  STOP_REPLAYING_INPUT("", 0);

  // With hidden files shown, ".secret.txt" sorts first and takes the cursor.
  play({{2, 55, {{SC_CTRL, 7}}},
        {3, 55, {{SC_H, 7}}},
        {4, 55, {{SC_H, 0}, {SC_CTRL, 0}}},
        {6, 55, {{SC_ANY_ENTER, 7}}},
        {7, 55, {{SC_ANY_ENTER, 0}}}});
  def = "h";
  EXPECT_EQ(BROWSE(browseAny, def, "*.txt"), here() + "/h/.secret.txt");
}

TEST_F(BrowseTest, MenuSizeFollowsTheScreenAndTheVersionLine) {
  BrowseMenuState br;
  BROWSE_CALC_MENUSIZE(br);
  const XYPair res = GET_RESOLUTION();
  // Rows are 9 pixels high. At a screen height of 200 this is 163 / 9 = 18, less 1, so 17 rows;
  // the version line takes 10 more pixels and leaves 153 / 9 = 17, less 1, so 16.
  EXPECT_EQ(br.mstate.size, (res.y - 37) / 9 - 1);
  br.show_version = true;
  BROWSE_CALC_MENUSIZE(br);
  EXPECT_EQ(br.mstate.size, (res.y - 47) / 9 - 1);
  EXPECT_EQ(br.preview_area.x, res.x - 322);
}

// ---- Previewers -------------------------------------------------------------------------

TEST_F(BrowseTest, ImagePreviewsShrinkToTheAreaAndNeverGrow) {
  write_file_bytes("big.png", png_file(636, 396, gradient_rgb(636, 396), 2));
  write_file_bytes("huge.png", png_file(1000, 1000, gradient_rgb(1000, 1000), 2));
  write_file_bytes("small.png", png_file(40, 30, gradient_rgb(40, 30), 2));
  struct Case {
    const char* file;
    int32_t w, h;
    const char* info;
  };
  // The smaller of the two ratios sets the scale, capped at 1. big.png is halved both ways;
  // huge.png is bound by its height, 198 / 1000, shown rounded as 20%; small.png would fit
  // enlarged but keeps its size.
  const Case cases[] = {
      {"big.png", 318, 198, "50% scale"}, {"huge.png", 198, 198, "20% scale"}, {"small.png", 40, 30, "100% scale"}};
  BrowseMenuState br;
  br.preview_area = {318, 198};  // a 640 by 200 window
  // One previewer serves all the loads, so each load also has to replace or clear what the one
  // before left.
  IMAGEPREVIEWER pv;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    pv.LOAD_PREVIEW(c.file, br);
    ASSERT_NE(pv.preview, nullptr);
    EXPECT_EQ(pv.preview->w, c.w);
    EXPECT_EQ(pv.preview->h, c.h);
    EXPECT_EQ(pv.info, c.info);
  }
  pv.TOGGLE_REMAPPING();
  pv.LOAD_PREVIEW("big.png", br);
  ASSERT_NE(pv.preview, nullptr);
  EXPECT_EQ(pv.preview->w, 636);  // 8-bit previews are not scaled
  EXPECT_EQ(pv.info, "100% scale");

  pv.LOAD_PREVIEW("missing.png", br);
  // A preview was on show before this load, so null means that a failed load drops the old
  // picture.
  EXPECT_EQ(pv.preview, nullptr);
  br.preview_area = {-2, 198};  // a 320-pixel window
  pv.LOAD_PREVIEW("small.png", br);
  // The area's width is the screen width less 322, which is negative at 320 pixels. The previewer
  // must then give no picture and not try to scale to that size.
  EXPECT_EQ(pv.preview, nullptr);
}

// The backend hooks are plain functions with no object to write to, so the log is static. It
// outlives a test and has to be cleared before use.
struct AudioLog {
  static inline std::vector<std::string> calls;
};
int32_t fake_sound_load(const std::string& path, int32_t num) {
  AudioLog::calls.push_back("load " + TRIMPATH(path) + " " + std::to_string(num));
  // The slot number that later play and stop calls must carry. Freeing goes by the num passed to
  // load instead, so the expected log has "stop 4" but "free -1".
  return 4;
}
void fake_sound_play(int32_t slot, int32_t loops, float) {
  AudioLog::calls.push_back("play " + std::to_string(slot) + " " + std::to_string(loops));
}
void fake_sound_stop(int32_t slot) { AudioLog::calls.push_back("stop " + std::to_string(slot)); }
void fake_sound_free(int32_t num) { AudioLog::calls.push_back("free " + std::to_string(num)); }
void fake_music_play(const std::string& path, MusicFormat) { AudioLog::calls.push_back("song " + TRIMPATH(path)); }
void fake_music_stop() { AudioLog::calls.push_back("song stop"); }

TEST_F(BrowseTest, SoundAndMusicPreviewsPlayAndStop) {
  AudioLog::calls.clear();
  // MP3 is left out of the sound formats on purpose, which makes b.mp3 a file that can't be
  // previewed.
  music_backend.SOUND_SUPPORTED_FORMATS = [] { return int32_t{FORMAT_WAV | FORMAT_OGG}; };
  music_backend.MUSIC_SUPPORTED_FORMATS = [] { return int32_t{FORMAT_OGG}; };
  music_backend.SOUND_LOAD = &fake_sound_load;
  music_backend.SOUND_PLAY = &fake_sound_play;
  music_backend.SOUND_STOP = &fake_sound_stop;
  music_backend.SOUND_FREE = &fake_sound_free;
  music_backend.MUSIC_PLAY = &fake_music_play;
  music_backend.MUSIC_STOP = &fake_music_stop;
  write_file_bytes("a.ogg", "ogg");
  write_file_bytes("b.mp3", "mp3");
  BrowseMenuState br;
  {
    // The inner scope destroys the previewer before the log is compared; the last "stop 4" and
    // "free -1" come from that. The b.mp3 load logs no load or play, but it does stop and free the
    // sound before it.
    SFXPREVIEWER sfx;
    sfx.LOAD_PREVIEW("a.ogg", br);
    sfx.LOAD_PREVIEW("b.mp3", br);
    EXPECT_EQ(br.alert, "Cannot preview this file type");
    sfx.LOAD_PREVIEW("a.ogg", br);
  }
  {
    // Each load stops the song first, even when none is playing, and destruction stops it once
    // more: two loads give three "song stop" entries.
    MUSICPREVIEWER music;
    music.LOAD_PREVIEW("a.ogg", br);
    music.LOAD_PREVIEW("a.ogg", br);
  }
  EXPECT_EQ(AudioLog::calls, (std::vector<std::string>{"load a.ogg -1", "play 4 0", "stop 4", "free -1",
                                                        "load a.ogg -1", "play 4 0", "stop 4", "free -1",
                                                        "song stop", "song a.ogg", "song stop", "song a.ogg",
                                                        "song stop"}));
  // music_backend is shared by all tests, so the fakes must not stay installed. The checks above
  // are EXPECTs, which don't return early, so a failed one still gets here.
  reset_music_backend();
}

}  // namespace
