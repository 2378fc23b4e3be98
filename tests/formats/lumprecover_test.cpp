/*
 * Feeds sound and deliberately damaged archives to RECOVER_LUMPED_FILE and compares the extracted
 * files, the log and standard output. archive_of builds a sound archive, with_length and the
 * support helpers damage it at offsets worked out from the entry layout, and recover runs one
 * salvage into an emptied "out" folder. Lumps found and bytes skipped are reported in the log,
 * while the list of expected lumps that were not seen goes to standard output.
 * CHECK_EXPECTED_LUMPS, which makes that list, is also called directly with made-up names.
 */
#include "formats/lumprecover.h"

#include "os/filelayer.h"

#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using Names = std::vector<std::string>;

// Bytes without 0s or runs of name characters, so no header hides in them.
std::string data_bytes(size_t n, int seed) {
  // Values stay between 0x80 and 0xFE. The expected skip counts and file lists rely on this,
  // because a stray name followed by a 0 could be taken for an entry.
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(0x80 + (i * 5 + seed) % 0x7F);
  return s;
}

// In the archive these entries start at offsets 0, 26 and 57. The damage cases below are computed
// from these sizes, so changing a name or a length here shifts the literal numbers they expect.
const std::vector<std::pair<std::string, std::string>> kLumps = {
    {"archinym.lmp", data_bytes(9, 1)}, {"bb.txt", data_bytes(20, 2)}, {"tarnwick.gen", data_bytes(33, 3)}};
// Offsets in the archive: each entry is the upper-cased name, a 0, 4 length bytes, the data.
constexpr size_t kEntry0 = 0, kEntry1 = 12 + 1 + 4 + 9, kEntry2 = kEntry1 + 6 + 1 + 4 + 20;

std::string archive_of(const std::vector<std::pair<std::string, std::string>>& lumps) {
  GameBuilder game;
  for (const auto& [name, data] : lumps) game.add_lump(name, data);
  EXPECT_EQ(game.write_rpg("built.rpg"), "");
  std::string archive = read_file_bytes("built.rpg");
  fs::remove("built.rpg");
  return archive;
}

// The length field at offset set to n (high 16-bit word first).
std::string with_length(std::string bytes, size_t offset, uint32_t n) {
  // patched_le32 writes the low byte first, so the two halves are swapped beforehand: n = 40
  // becomes 40 << 16 and is stored as the bytes 0, 0, 40, 0.
  return patched_le32(std::move(bytes), offset, n << 16 | n >> 16);
}

Names listing(const std::string& folder) {
  Names names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory iteration has no set order, so names are sorted and the expected lists must be
  // alphabetical.
  std::sort(names.begin(), names.end());
  return names;
}

struct Recovered {
  std::string log;
  std::string out;  // standard output
};

Recovered recover(const std::string& bytes, const std::string& destination = "out/") {
  write_file_bytes("damaged.rpg", bytes);
  // The damaged file is rewritten under the same name for each run, so handles kept on it are
  // closed first. The folder is emptied too, or files from the run before would turn up in
  // listing.
  close_lazily_closed_files();
  fs::remove_all("out");
  fs::create_directory("out");
  LogWatch log;
  testing::internal::CaptureStdout();
  RECOVER_LUMPED_FILE("damaged.rpg", destination);
  Recovered r;
  r.out = testing::internal::GetCapturedStdout();
  r.log = log.text();
  close_lazily_closed_files();
  return r;
}

class LumpRecoverTest : public testing::Test {
 protected:
  CaseFolder folder_{"case_"};
};

TEST_F(LumpRecoverTest, SoundArchiveIsSalvagedWhole) {
  const Recovered r = recover(archive_of(kLumps), "out");  // the separator is added
  EXPECT_EQ(listing("out"), (Names{"archinym.lmp", "bb.txt", "tarnwick.gen"}));
  for (const auto& [name, data] : kLumps) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_file_bytes("out/" + name), data);
  }
  EXPECT_THAT(r.log, Not(HasSubstr("unclaimed")));
  // The number after @ is the data's position counted from 1: 12 name bytes, the 0 and 4 length
  // bytes come first, so it is 18.
  EXPECT_THAT(r.log, HasSubstr("possible lump 'ARCHINYM.LMP' length 9 @ 18"));
  EXPECT_THAT(r.log, HasSubstr("possible lump 'BB.TXT' length 20 @ " + std::to_string(kEntry1 + 12)));
  EXPECT_THAT(r.out, HasSubstr("lastmap = 0\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Didn't see archinym.lmp")));
  EXPECT_THAT(r.out, Not(HasSubstr("Didn't see tarnwick.gen")));
  EXPECT_THAT(r.out, HasSubstr("Didn't see attack.bin\n"));
}

TEST_F(LumpRecoverTest, DamageAtTheNameTheLengthAndTheTail) {
  const std::string sound = archive_of(kLumps);
  const std::string& a = kLumps[0].second;
  const std::string entry1 = sound.substr(kEntry1, kEntry2 - kEntry1);
  const std::string& c = kLumps[2].second;
  struct Case {
    const char* what;
    std::string bytes;
    Names files;
    std::string archinym;  // out/archinym.lmp
    std::vector<std::string> logged;
    std::string last;  // out/tarnwick.gen; "" to skip
  };
  const std::string garbage = data_bytes(7, 9);
  // Offset kEntry1 + 2 is the dot of "BB.TXT". Flipping its top bit turns 0x2E into 0xAE, which is
  // not a name character.
  const std::string misnamed = flipped(sound, kEntry1 + 2, 0x80);
  // A lump's file runs up to the next entry recognised, whatever its length field says: with
  // length 4 instead of 9 the 5 bytes left over are logged as skipped but still land in
  // archinym.lmp. The search goes on after the claimed length, so 9 + 31 = 40 swallows the BB.TXT
  // entry whole. A negative skip at the end means the last lump is that many bytes short.
  const Case cases[] = {
      {"garbage in front", garbage + sound, {"archinym.lmp", "bb.txt", "tarnwick.gen"}, a,
       {"   ...skipping 7 unclaimed bytes\r\n", "possible lump 'ARCHINYM.LMP' length 9 @ 25"}, c},
      // "BB.TXT" with its dot damaged leaves "TXT", too short to be a name: the
      // entry stays inside the lump before it.
      {"name damaged", misnamed, {"archinym.lmp", "tarnwick.gen"}, a + misnamed.substr(kEntry1, entry1.size()),
       {"   ...skipping " + std::to_string(entry1.size()) + " unclaimed bytes"}, c},
      {"length too large", with_length(sound, kEntry0 + 13, 9 + static_cast<uint32_t>(entry1.size())),
       {"archinym.lmp", "tarnwick.gen"}, a + entry1, {"possible lump 'ARCHINYM.LMP' length 40 @ 18"}, c},
      {"length too small", with_length(sound, kEntry0 + 13, 4), {"archinym.lmp", "bb.txt", "tarnwick.gen"}, a,
       {"   ...skipping 5 unclaimed bytes"}, c},
      {"tail cut short", truncated(sound, 10), {"archinym.lmp", "bb.txt", "tarnwick.gen"}, a,
       {"   ...skipping -10 unclaimed bytes at end of file"}, c.substr(0, c.size() - 10)},
      {"tail grown", sound + garbage, {"archinym.lmp", "bb.txt", "tarnwick.gen"}, a,
       {"   ...skipping 7 unclaimed bytes at end of file"}, c + garbage},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Recovered r = recover(k.bytes);
    EXPECT_EQ(listing("out"), k.files);
    EXPECT_EQ(read_file_bytes("out/archinym.lmp"), k.archinym);
    for (const std::string& line : k.logged) EXPECT_THAT(r.log, HasSubstr(line));
    EXPECT_EQ(read_file_bytes("out/tarnwick.gen"), k.last);
  }
  // The skip comes before the first lump it precedes.
  const Recovered r = recover(garbage + sound);
  EXPECT_LT(r.log.find("...skipping 7"), r.log.find("possible lump"));
}

TEST_F(LumpRecoverTest, NamesAreJudgedByTheirLast26Characters) {
  // Only the last 26 of the 30 characters are taken as the name, so "ABCD" counts as 4 skipped
  // bytes. The data position doesn't change: 30 + 1 + 4 + 1 = 36.
  const std::string name = "abcdefghijklmnopqrstuvwxyz.txt";  // 30
  const Recovered r = recover(archive_of({{name, data_bytes(12, 4)}, {"abc", data_bytes(6, 5)}}));
  // "ABC" has no dot and three letters: never a lump of its own.
  EXPECT_EQ(listing("out"), Names{"efghijklmnopqrstuvwxyz.txt"});
  // The whole "ABC" entry, header included, is appended to the lump before it.
  EXPECT_EQ(read_file_bytes("out/efghijklmnopqrstuvwxyz.txt"),
            data_bytes(12, 4) + archive_of({{"abc", data_bytes(6, 5)}}));
  EXPECT_THAT(r.log, HasSubstr("   ...skipping 4 unclaimed bytes"));
  EXPECT_THAT(r.log, HasSubstr("possible lump 'EFGHIJKLMNOPQRSTUVWXYZ.TXT' length 12 @ 36"));
}

TEST_F(LumpRecoverTest, NothingRecognisableAndFilesThatCantBeWritten) {
  const std::string noise = data_bytes(50, 6);
  Recovered r = recover(noise);
  EXPECT_TRUE(listing("out").empty());
  EXPECT_THAT(r.log, HasSubstr("   ...skipping 50 unclaimed bytes at end of file"));
  EXPECT_THAT(r.out, HasSubstr("Didn't see archinym.lmp\n"));
  EXPECT_THAT(r.out, HasSubstr("Didn't see defpal8.bin\n"));

  // A folder in the way of one lump: that lump is logged, the rest extracted.
  write_file_bytes("damaged.rpg", archive_of(kLumps));
  close_lazily_closed_files();
  // The steps are done by hand because recover() would wipe the folder placed in the way.
  fs::remove_all("out");
  fs::create_directories("out/bb.txt");
  LogWatch log;
  testing::internal::CaptureStdout();
  RECOVER_LUMPED_FILE("damaged.rpg", "out/");
  testing::internal::GetCapturedStdout();
  EXPECT_THAT(log.text(), HasSubstr("unlumpfile(damaged.rpg): out/bb.txt not writable, skipping"));
  EXPECT_EQ(read_file_bytes("out/tarnwick.gen"), kLumps[2].second);

  LogWatch missing;
  RECOVER_LUMPED_FILE("missing.rpg", "out/");
  EXPECT_THAT(missing.text(), HasSubstr("recover_lumped_file: Could not open file missing.rpg"));
}

TEST_F(LumpRecoverTest, ExpectedLumpsFollowTheHighestMapNumber) {
  testing::internal::CaptureStdout();
  // The highest map number, 3 from "tarnwick.t03", sets how far the per-map names are expected:
  // t01 is reported as missing, t04 is not. The numbers of the pt and defpal names run to 8
  // regardless.
  CHECK_EXPECTED_LUMPS({"tarnwick.t00", "tarnwick.t03", "tarnwick.pt0", "heroes.reld"});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, testing::StartsWith("lastmap = 3\nDidn't see archinym.lmp\n"));
  for (const char* seen : {"tarnwick.t00", "tarnwick.t03", "tarnwick.pt0", "heroes.reld", "tarnwick.t04"})
    EXPECT_THAT(out, Not(HasSubstr(std::string("Didn't see ") + seen + "\n"))) << seen;
  for (const char* missing : {"tarnwick.p00", "tarnwick.z03", "tarnwick.t01", "tarnwick.pt1", "defpal0.bin",
                              "tarnwick.veh", "heroform.reld"})
    EXPECT_THAT(out, HasSubstr(std::string("Didn't see ") + missing + "\n")) << missing;
  // Lists end with the palettes, k by k.
  EXPECT_THAT(out, testing::EndsWith("Didn't see tarnwick.pt8\nDidn't see defpal8.bin\n"));

  testing::internal::CaptureStdout();
  // A three-digit number counts towards lastmap, but the report does not spell the names above 99
  // as "t100".
  CHECK_EXPECTED_LUMPS({"tarnwick.e250"});
  const std::string many = testing::internal::GetCapturedStdout();
  EXPECT_THAT(many, HasSubstr("lastmap = 250\n"));
  EXPECT_THAT(many, HasSubstr("Didn't see tarnwick.z99\n"));
  EXPECT_THAT(many, Not(HasSubstr("tarnwick.t100")));
}

}  // namespace
