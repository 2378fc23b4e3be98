// A check of a standard MIDI file before it is played looping: the MIDI
// decoder restarts a looped song that ends as soon as it starts, or that it
// can't read, over and over inside one buffer of the mixer's thread, so that
// thread never returns and the next stop of the music waits for it for good.
#pragma once

#include <string_view>

// True when the bytes are a standard MIDI file that the decoder reads whole
// and that lasts at least one tick: a header of length 6, format 0-2, 1-32767
// ticks per quarter note and at least one track; then that many "MTrk" chunks
// inside the file, each of well-formed events up to its end of track
// (delta times of at most 4 bytes, a running status that a status byte set,
// no "F7" or system common or real-time status, and end of track, tempo,
// SMPTE offset, time and key signature of their fixed lengths); and in some
// track an event the decoder keeps (a channel message, a system exclusive
// message, a text or lyric event or the end of track) at a tick above 0.
// False otherwise, so a song of doubtful form is played once, not looped.
bool midi_song_can_loop(std::string_view file);
