// The BAM song converter: a BAM file (magic "CBMF", then note, instrument,
// delay, label and jump commands for 16 channels) written as a format-0
// standard MIDI file at 37 ticks per quarter note and 120 beats per minute.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// What one conversion may cost: a song whose commands loop for ever, or run
// longer than this, is cut off there with an error in the log.
inline constexpr int64_t kMaxBamFileBytes = int64_t{16} << 20;
inline constexpr int64_t kMaxBamCommands = int64_t{1} << 24;  // commands handled, jumps included
inline constexpr int64_t kMaxBamTrackBytes = int64_t{4} << 20;  // of the MIDI track

// The scratch buffers the helpers below fill, most significant byte first.
extern thread_local std::array<uint8_t, 4> bam_scratch4;
extern thread_local std::array<uint8_t, 2> bam_scratch2;

// bam_scratch4 := value, big-endian.
void SETBIGVAL(int32_t value);
// bam_scratch2 := the low 16 bits of value, big-endian.
void SETSMALLVAL(int32_t value);
// bam_scratch4 := the MIDI variable-length quantity of value (7 bits a byte,
// most significant group first, bit 7 on all but the last); its byte count.
// 0 (nothing written) for a value below 0 or from 2^28 on.
int32_t SETVARVAL(int32_t value);

// The General MIDI program 0-127 of an 11-byte instrument definition, by the
// built-in instrument banks; 0 (acoustic grand piano) when unknown.
int32_t GETVOICE(const uint8_t (&definition)[11]);

// Converts the BAM file bamfile into the MIDI file midifile (bamfile + ".mid"
// when ""), which is deleted first. True when midifile was written. A missing
// input or an output that can't be created gives false without a message; a
// file without the magic is logged and leaves midifile alone.
bool BAM2MID(const std::string& bamfile, const std::string& midifile);
