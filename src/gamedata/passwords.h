// The game's edit-lock password in gen: the three old storage forms, their
// readers, and the current hash form. The player never asks for or checks
// the password; the upgrade only moves an old form to the hash form. The
// lock is an edit deterrent, not access control: nothing here logs or shows
// a password.
//
// Forms, told apart by genVersion and gen(5):
//   PW1 (genVersion < 3): gen(99) characters at gen(5 + i), key gen(98).
//   PW2 (gen(5) < 256): gen(94) + 1 bits, bit i stored at the bit position
//       gen(200 + i) counted from the first bit of gen(199); key gen(93).
//   PW3 (gen(5) = 256): 17 bytes at byte offset 14 of gen, key gen(6),
//       padded with bytes below 32.
//   hash (gen(5) = 257): gen(92) = PASSWORDHASH, gen(6) = 0, 17 filler bytes.
// The scrambles below are the ones those forms use; the readers invert them.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t kPasswordHashForm = 257;
inline constexpr int32_t kPw3Form = 256;
inline constexpr int32_t kPw3FirstByte = 14;   // byte offset in gen
inline constexpr int32_t kPw3Bytes = 17;
inline constexpr int32_t kPw2MaxBits = 160;    // 20 bytes
inline constexpr int32_t kPw2FirstPositionWord = 200;
inline constexpr int32_t kPw2BitBaseWord = 199;

// ---- Scrambles (element index i of the character or byte, key as stored) ----------
// Each maps 0..255 onto 0..255 one to one for a given key and index.
int32_t pw1_scramble(int32_t ch, int32_t key, int32_t index);
int32_t pw1_unscramble(int32_t stored, int32_t key, int32_t index);
int32_t pw2_scramble(int32_t byte, int32_t key, int32_t index);
int32_t pw2_unscramble(int32_t stored, int32_t key, int32_t index);
int32_t pw3_scramble(int32_t byte, int32_t key, int32_t index);
int32_t pw3_unscramble(int32_t stored, int32_t key, int32_t index);

// ---- Readers (they do not look at gen(5); the caller picks the form) ----------------
std::string READ_PW1_PASSWORD();
// At most kPw2MaxBits bits are gathered; a position outside gen(199..499)
// reads as a clear bit.
std::string READ_PW2_PASSWORD();
std::string READ_PW3_PASSWORD();

// 0 for the empty password, 1..65535 for any other.
uint16_t PASSWORDHASH(const std::string& password);
// Stores password in the hash form (gen in memory only) and clears the
// string's bytes before it returns.
void WRITEPASSWORD(std::string& password);
// gen(92) as the unsigned 16-bit hash it holds (".gen" words reload
// sign-extended).
uint16_t STORED_PASSWORD_HASH();
