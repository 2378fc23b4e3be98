/*
 * Encodes song commands as bytes and joins them behind the "CBMF" signature. Commands with a
 * channel or label hold it in the low four bits, under the command's number.
 */
#include "support/bamfiles.h"

namespace bam {

namespace {

Command bytes_of(std::initializer_list<int> values) {
  Command c;
  for (int v : values) c.bytes += static_cast<char>(v & 0xFF);
  return c;
}

}  // namespace

Command note_on(int channel, int note) { return bytes_of({0x10 + (channel & 15), note}); }
Command note_off(int channel) { return bytes_of({0x20 + (channel & 15)}); }
Command instrument(int channel, const std::array<uint8_t, 11>& definition) {
  Command c = bytes_of({0x30 + (channel & 15)});
  // The explicit size keeps zero bytes inside the definition, which would end a plain C string.
  c.bytes.append(reinterpret_cast<const char*>(definition.data()), definition.size());
  return c;
}
// Units are clamped to 1-128, so the byte stays within 128-255: 8 gives 135, and 300 gives 255.
Command delay(int units) { return bytes_of({127 + (units < 1 ? 1 : units > 128 ? 128 : units)}); }
Command label(int channel) { return bytes_of({0x50 + (channel & 15)}); }
Command jump(int label, int count) { return bytes_of({0x60 + (label & 15), count}); }
Command return_from_loop() { return bytes_of({0x70}); }
Command raw(uint8_t byte) { return bytes_of({byte}); }

}  // namespace bam

std::string bam_lump(const std::vector<bam::Command>& commands) {
  std::string out = "CBMF";
  for (const bam::Command& c : commands) out += c.bytes;
  out += '\0';
  return out;
}
