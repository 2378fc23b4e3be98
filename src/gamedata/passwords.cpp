#include "gamedata/passwords.h"

#include "gamedata/gen.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

int32_t byte_of(int64_t v) { return static_cast<int32_t>(((v % 256) + 256) % 256); }

// Overwrites the string's bytes through a volatile pointer, so the store
// isn't dropped as dead, then empties it.
void wipe(std::string& text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

template <size_t N>
void wipe(std::array<int32_t, N>& words) {
  volatile int32_t* p = words.data();
  for (size_t i = 0; i < N; ++i) p[i] = 0;
}

constexpr int32_t kPw1FirstChar = 5;
constexpr int32_t kPw2BitPositions = (kGenSize - kPw2BitBaseWord) * 16;  // gen(199..499)

}  // namespace

// PW1: a rolling add of the key and 7 per character.
int32_t pw1_scramble(int32_t ch, int32_t key, int32_t index) {
  return byte_of(int64_t{ch} + key + int64_t{7} * index);
}
int32_t pw1_unscramble(int32_t stored, int32_t key, int32_t index) {
  return byte_of(int64_t{stored} - key - int64_t{7} * index);
}

// PW2: exclusive-or with a byte of key * 31 + index * 17.
int32_t pw2_scramble(int32_t byte, int32_t key, int32_t index) {
  return byte_of(byte) ^ byte_of(int64_t{key} * 31 + int64_t{index} * 17);
}
int32_t pw2_unscramble(int32_t stored, int32_t key, int32_t index) { return pw2_scramble(stored, key, index); }

// PW3: exclusive-or with 0x5A, then a rolling add of the key and 3 per byte.
int32_t pw3_scramble(int32_t byte, int32_t key, int32_t index) {
  return byte_of(int64_t{byte_of(byte) ^ 0x5A} + key + int64_t{3} * index);
}
int32_t pw3_unscramble(int32_t stored, int32_t key, int32_t index) {
  return byte_of(int64_t{stored} - key - int64_t{3} * index) ^ 0x5A;
}

std::string READ_PW1_PASSWORD() {
  const int32_t count = std::min(gamedata_game.gen[genPassword6], kGenSize - kPw1FirstChar);
  const int32_t key = gamedata_game.gen[genPassword5];
  std::string password;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t stored = gamedata_game.gen[kPw1FirstChar + i];
    if (stored < 0 || stored > 255) continue;
    password += static_cast<char>(pw1_unscramble(stored, key, i));
  }
  return password;
}

std::string READ_PW2_PASSWORD() {
  const auto bits = static_cast<int32_t>(std::min<int64_t>(int64_t{gamedata_game.gen[genPassword4]} + 1, kPw2MaxBits));
  if (bits < 8) return "";
  std::array<int32_t, kPw2MaxBits / 16> buffer{};
  for (int32_t i = 0; i < bits; ++i) {
    const int32_t position = gamedata_game.gen[kPw2FirstPositionWord + i];
    if (position < 0 || position >= kPw2BitPositions) continue;
    if (READBIT(gamedata_game.gen.data(), kGenSize, kPw2BitBaseWord, position))
      buffer[i / 16] |= 1 << (i % 16);
  }
  std::string password(static_cast<size_t>(bits / 8), '\0');
  for (int32_t j = 0; j < bits / 8; ++j) {
    const int32_t byte = (buffer[j / 2] >> (8 * (j % 2))) & 0xFF;
    password[j] = static_cast<char>(pw2_unscramble(byte, gamedata_game.gen[genPassword3], j));
  }
  wipe(buffer);
  return password;
}

std::string READ_PW3_PASSWORD() {
  std::string stored(kPw3Bytes, '\0');
  ARRAY2STR(gamedata_game.gen.data(), kGenSize, kPw3FirstByte, stored);
  std::string password;
  for (int32_t j = 0; j < kPw3Bytes; ++j) {
    const int32_t byte = pw3_unscramble(static_cast<unsigned char>(stored[j]), gamedata_game.gen[genPassword1], j);
    if (byte >= 32) password += static_cast<char>(byte);
  }
  wipe(stored);
  return password;
}

// FNV-1a over the bytes, folded to 16 bits; a fold of 0 becomes 1 so that
// only the empty password hashes to 0.
uint16_t PASSWORDHASH(const std::string& password) {
  if (password.empty()) return 0;
  uint32_t h = 2166136261u;
  for (unsigned char c : password) {
    h ^= c;
    h *= 16777619u;
  }
  const auto folded = static_cast<uint16_t>((h >> 16) ^ (h & 0xFFFF));
  return folded == 0 ? 1 : folded;
}

void WRITEPASSWORD(std::string& password) {
  gamedata_game.gen[genPassword0] = kPasswordHashForm;
  gamedata_game.gen[genPassword2] = static_cast<int16_t>(PASSWORDHASH(password));
  gamedata_game.gen[genPassword1] = 0;
  std::string filler(kPw3Bytes, '\0');
  if (!password.empty())
    for (char& c : filler) c = static_cast<char>(RANDINT(254));
  STR2ARRAY(filler, gamedata_game.gen.data(), kGenSize, kPw3FirstByte);
  wipe(password);
}

uint16_t STORED_PASSWORD_HASH() { return static_cast<uint16_t>(gamedata_game.gen[genPassword2] & 0xFFFF); }
