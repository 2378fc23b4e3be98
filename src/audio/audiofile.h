// Audio formats: telling a file's format from its name, checking its
// signature, and finding the files of numbered songs and sound effects among
// the game's unpacked lumps. Keeps no state.
#pragma once

#include <cstdint>
#include <string>

// One bit per format, so that sets of formats are masks. 0 is no known format.
enum MusicFormat : int32_t {
  FORMAT_BAM = 1,     // "bam" or a decimal-number extension; converted to MIDI to play
  FORMAT_MIDI = 2,    // "mid", "bmd"
  FORMAT_MOD = 4,     // "mod"
  FORMAT_OGG = 8,     // "ogg"
  FORMAT_MP3 = 16,    // "mp3"
  FORMAT_XM = 32,     // "xm"
  FORMAT_IT = 64,     // "it"
  FORMAT_S3M = 128,   // "s3m"
  FORMAT_WAV = 256,   // "wav"
  FORMAT_FLAC = 512,  // no extension gives it: only a decoder capability
};

// Masks of MusicFormat bits.
inline constexpr int32_t kTrackerFormats = FORMAT_MOD | FORMAT_XM | FORMAT_IT | FORMAT_S3M;  // 228
inline constexpr int32_t kMidiFormats = FORMAT_BAM | FORMAT_MIDI;                             // 3

// The format given by path's extension (case ignored); 0 when the file is not
// an existing regular file, and 0 with an "unknown format: " log line when the
// extension is none of ours.
MusicFormat GETMUSICTYPE(const std::string& path);
// False only when the file's format has a signature (BAM, MIDI, XM) and the
// file's first bytes are not it (also when the file can't be read or is
// shorter than the signature).
bool VALID_AUDIO_FILE(const std::string& path);

// The file of song n in the working folder ("song<n>.mp3", ".ogg", ".mod",
// ".xm", ".s3m", ".it", ".mid", ".bam" in that order, then the numbered lump
// lumpprefix + "." + n), or "" when there is none or no game is loaded.
std::string FIND_MUSIC_LUMP(int32_t n);
// The file of sound effect n ("sfx<n>.ogg", ".mp3", ".wav" in that order), or "".
std::string FIND_SFX_LUMP(int32_t n);
