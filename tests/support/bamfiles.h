// BAM songs built command by command for the converter's tests and fuzz seeds.
//
//   bam_lump({bam::label(0), bam::note_on(0, 60), bam::delay(8), bam::note_off(0)})
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bam {

// The bytes of one command. Channels and labels are 0-15 (other values are
// taken modulo 16).
struct Command {
  std::string bytes;
};

Command note_on(int channel, int note);
Command note_off(int channel);
Command instrument(int channel, const std::array<uint8_t, 11>& definition);
// units 1-128: the song waits 4 * units MIDI ticks.
Command delay(int units);
Command label(int channel);
// count 0-253 repeats, 254 ends the song, 255 loops once more.
Command jump(int label, int count);
Command return_from_loop();
// Any byte as a command of its own (0x00-0x0F and 0x40-0x7F have no parameters).
Command raw(uint8_t byte);

}  // namespace bam

// "CBMF", the commands in order, and one no-effect byte after them: the
// converter never handles a song's last byte. truncated(..., 1) drops it.
std::string bam_lump(const std::vector<bam::Command>& commands);
