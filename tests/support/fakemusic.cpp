/*
 * Swaps the play and stop entries of music_backend for lambdas that note each request, and keeps
 * the whole old table in saved until the guard goes.
 */
#include "support/fakemusic.h"

#include "audio/musicbackend.h"

namespace fakemusic {
namespace {

MusicBackendTable saved;

// Takes what follows the last slash: "songs/a.ogg" gives "a.ogg".
std::string file_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FakeMusic::FakeMusic() {
  saved = music_backend;
  calls.clear();
  music_backend.MUSIC_PLAY = [](const std::string& path, MusicFormat) { calls.push_back("play " + file_name(path)); };
  music_backend.MUSIC_STOP = [] { calls.push_back("stop"); };
}

FakeMusic::~FakeMusic() {
  music_backend = saved;
  calls.clear();
}

}  // namespace fakemusic
