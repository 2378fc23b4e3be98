/*
 * Checks the three old password forms and the hash form that replaces them, all of which live in
 * gen. Helpers such as pw1_words scramble a password into words, put_gen_words places them in gen,
 * and the READ functions must give the text back. WRITEPASSWORD then has to leave a hash and no
 * trace of the text. Since gen is shared, each test starts from reset_gen.
 */
#include "gamedata/passwords.h"

#include "gamedata/gen.h"
#include "gamedatatest.h"
#include "support/oldformats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// gen's bytes as the forms address them (two per element, low byte first).
std::string gen_bytes() {
  std::string bytes;
  // Only the low 16 bits of each element are taken, so -1 gives two bytes of 0xFF.
  for (int32_t w : gamedata_game.gen) {
    bytes.push_back(static_cast<char>(w & 0xFF));
    bytes.push_back(static_cast<char>((w >> 8) & 0xFF));
  }
  return bytes;
}

class PasswordTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    reset_gen();
  }
};

struct FormCase {
  const char* form;
  GenWords (*write)(const std::string&, int32_t);
  std::string (*read)();
  // The most characters the form can hold. A longer password reads back cut to this length: of the
  // 40-character one below, PW2 returns the first 20 and PW3 the first 17.
  size_t longest;
};

TEST_F(PasswordTest, EachOldFormReadsBackWhatItsScrambleStored) {
  const FormCase forms[] = {{"PW1", pw1_words, READ_PW1_PASSWORD, 40},
                            {"PW2", pw2_words, READ_PW2_PASSWORD, 20},
                            {"PW3", pw3_words, READ_PW3_PASSWORD, 17}};
  const std::vector<std::string> passwords = {"", "a", "Secret 1", "~~~~", "abcdefghijklmnopqrstuvwxyz0123456789ABCD"};
  for (const FormCase& f : forms) {
    for (const std::string& password : passwords) {
      for (int32_t key : {0, 9, 255, 1000, -7}) {
        // Clears the words of the previous password, which may have been longer or in another
        // form.
        reset_gen();
        put_gen_words(f.write(password, key));
        EXPECT_EQ(f.read(), password.substr(0, f.longest)) << f.form << " key " << key;
      }
    }
  }
}

TEST_F(PasswordTest, OldFormsThatHoldNothingReadAsEmpty) {
  // PW1 without characters, even with character words present.
  put_gen_words(pw1_words("abc", 3));
  gamedata_game.gen[genPassword6] = 0;
  EXPECT_EQ(READ_PW1_PASSWORD(), "");
  gamedata_game.gen[genPassword6] = -4;
  EXPECT_EQ(READ_PW1_PASSWORD(), "");
  // PW3 whose 17 bytes all unscramble below 32.
  reset_gen();
  put_gen_words(pw3_words("", 77));
  EXPECT_EQ(READ_PW3_PASSWORD(), "");
  // PW2 with fewer than 8 bits.
  reset_gen();
  put_gen_words(pw2_words("abc", 5));
  gamedata_game.gen[genPassword4] = 6;
  EXPECT_EQ(READ_PW2_PASSWORD(), "");
}

TEST_F(PasswordTest, Pw1SkipsCharacterWordsOutsideAByte) {
  put_gen_words(pw1_words("abcd", 4));
  // Character i is in gen word 5 + i, so these two spoil the "b" and the "c". They are left out,
  // not cut to a byte, and reading goes on to the "d".
  gamedata_game.gen[5 + 1] = 300;
  gamedata_game.gen[5 + 2] = -1;
  EXPECT_EQ(READ_PW1_PASSWORD(), "ad");
}

TEST_F(PasswordTest, Pw2GathersAtMostTwentyBytesAndNoBitPastTheGeneralData) {
  put_gen_words(pw2_words("abcdefghijklmnopqrst", 11));
  gamedata_game.gen[genPassword4] = 32767;  // claims 4096 bytes
  EXPECT_EQ(READ_PW2_PASSWORD(), "abcdefghijklmnopqrst");
  // Positions before gen(199) or past gen(499) read as clear bits.
  for (int32_t i = 0; i < 8; ++i) gamedata_game.gen[kPw2FirstPositionWord + i] = i % 2 ? -5 : 4816;
  const std::string read = READ_PW2_PASSWORD();
  ASSERT_EQ(read.size(), 20u);
  EXPECT_EQ(read[0], static_cast<char>(pw2_unscramble(0, 11, 0)));
  EXPECT_EQ(read.substr(1), "bcdefghijklmnopqrst");
}

TEST_F(PasswordTest, WritingTheEmptyPasswordLeavesZeros) {
  put_gen_words(pw3_words("hidden", 40));
  std::string password;
  WRITEPASSWORD(password);
  EXPECT_EQ(gamedata_game.gen[genPassword0], kPasswordHashForm);
  EXPECT_EQ(gamedata_game.gen[genPassword2], 0);
  EXPECT_EQ(gamedata_game.gen[genPassword1], 0);
  EXPECT_EQ(gen_bytes().substr(kPw3FirstByte, kPw3Bytes), std::string(kPw3Bytes, '\0'));
}

TEST_F(PasswordTest, WritingAPasswordKeepsOnlyItsHashAndClearsTheText) {
  put_gen_words(pw3_words("hidden", 40));
  for (const std::string plain : {"hidden", "Open Sesame", "x"}) {
    // WRITEPASSWORD empties the string it is given, so it works on a copy and plain stays
    // available for the checks.
    std::string password = plain;
    WRITEPASSWORD(password);
    EXPECT_EQ(password, "");
    EXPECT_EQ(gamedata_game.gen[genPassword0], kPasswordHashForm);
    EXPECT_EQ(gamedata_game.gen[genPassword1], 0);
    EXPECT_NE(STORED_PASSWORD_HASH(), 0);
    EXPECT_EQ(STORED_PASSWORD_HASH(), PASSWORDHASH(plain));
    const std::string bytes = gen_bytes();
    EXPECT_EQ(bytes.find(plain), std::string::npos) << plain;
    for (int32_t j = 0; j < kPw3Bytes; ++j) EXPECT_LE(static_cast<uint8_t>(bytes[kPw3FirstByte + j]), 253);
  }
}

TEST_F(PasswordTest, TheHashIsZeroOnlyForTheEmptyPasswordAndSurvivesTheGenLump) {
  EXPECT_EQ(PASSWORDHASH(""), 0);
  std::string high;
  for (int32_t n = 0; n < 20000; ++n) {
    const std::string p = "p" + std::to_string(n);
    ASSERT_NE(PASSWORDHASH(p), 0) << p;
    // Keeps the first password whose hash needs the sixteenth bit, for the sign test below.
    if (high.empty() && PASSWORDHASH(p) > 32767) high = p;
  }
  EXPECT_NE(PASSWORDHASH(std::string(1, '\0')), 0);
  // A hash above 32767 reloads sign-extended from ".gen" and still compares equal.
  ASSERT_FALSE(high.empty());
  std::string password = high;
  WRITEPASSWORD(password);
  // Held as the signed 16-bit word the upgrade saves without capping.
  EXPECT_GE(gamedata_game.gen[genPassword2], -32768);
  EXPECT_LE(gamedata_game.gen[genPassword2], 32767);
  SAVEGEN(lumpprefix + ".gen");
  // Wiped in between, so that the hash can only come from the file. A hash of 40000, for example,
  // would be held as 40000 - 65536 = -25536 and must still read as 40000.
  reset_gen();
  LOADGEN(lumpprefix + ".gen");
  EXPECT_LT(gamedata_game.gen[genPassword2], 0);
  EXPECT_EQ(STORED_PASSWORD_HASH(), PASSWORDHASH(high));
}

}  // namespace
