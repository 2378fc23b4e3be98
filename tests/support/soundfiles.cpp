#include "soundfiles.h"

#include <cmath>
#include <cstdint>

namespace {

// Appends the low `bytes` bytes of value, least significant first.
void put_le(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string make_wav(int milliseconds, int rate, double hz, int amplitude) {
  int samples = rate * milliseconds / 1000;
  std::string out = "RIFF";
  put_le(out, 36 + samples * 2, 4);
  out += "WAVEfmt ";
  put_le(out, 16, 4);
  put_le(out, 1, 2);  // PCM
  put_le(out, 1, 2);  // channels
  put_le(out, rate, 4);
  put_le(out, rate * 2, 4);
  put_le(out, 2, 2);
  put_le(out, 16, 2);
  out += "data";
  put_le(out, samples * 2, 4);
  for (int i = 0; i < samples; ++i) {
    auto v = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    put_le(out, static_cast<uint16_t>(v), 2);
  }
  return out;
}
