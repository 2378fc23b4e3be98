// Sound files made on the spot for the audio tests.
#pragma once

#include <string>

// A mono 16-bit PCM WAV file holding a sine tone.
std::string make_wav(int milliseconds, int rate = 22050, double hz = 440.0, int amplitude = 12000);
