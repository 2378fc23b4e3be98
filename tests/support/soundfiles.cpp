/*
 * Builds a whole RIFF/WAVE file in memory, a 44-byte header followed by two bytes per sample.
 */
#include "soundfiles.h"

#include "gamebuilder.h"

#include <cmath>
#include <cstdint>

std::string make_wav(int milliseconds, int rate, double hz, int amplitude) {
  int samples = rate * milliseconds / 1000;
  std::string out = "RIFF";
  // This size leaves out the eight bytes before it: 44 header bytes less 8 give 36.
  out += le32(36 + samples * 2);
  out += "WAVEfmt ";
  out += le32(16);
  out += le16(1);  // PCM
  out += le16(1);  // channels
  out += le32(rate);
  out += le32(rate * 2);
  out += le16(2);
  out += le16(16);
  out += "data";
  out += le32(samples * 2);
  for (int i = 0; i < samples; ++i) {
    auto v = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    out += le16(static_cast<uint16_t>(v));
  }
  return out;
}
