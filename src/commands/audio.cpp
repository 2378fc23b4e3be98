// Music and sound effects: songs (playing, queued, names, the volume as
// 0..255) and sound effects by number, with the old sound-slot numbering for
// playing and asking.
#include "commands/commands.h"

#include "audio/music.h"
#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "script/scriptcommands.h"
#include "script/scriptmisc.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/gamestate.h"
#include "state/plotstr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int32_t kFullVolume = 255;

bool valid_sfx(int32_t n) { return n >= 0 && n <= gamedata_game.gen[genHighestSound]; }

void playsong(int32_t) { WRAPPEDSONG(script_game.retvals[0]); }

void stopsong(int32_t) { STOPSONG(); }

// A change the map queued wins over the song still playing.
void currentsong(int32_t) {
  script_game.script_return_value =
      GAMESTATE.music_change_delay > 0 ? GAMESTATE.music_change_song : script_run.current_song;
}

// Rounded to nearest, halves to even (the default rounding mode).
void getmusicvolume(int32_t) {
  const double scaled = static_cast<double>(GET_MUSIC_VOLUME()) * kFullVolume;
  script_game.script_return_value =
      static_cast<int32_t>(std::clamp(std::nearbyint(scaled), -2147483648.0, 2147483647.0));
}

void setmusicvolume(int32_t) {
  const int32_t volume = std::clamp(script_game.retvals[0], 0, kFullVolume);
  SET_MUSIC_VOLUME(static_cast<float>(static_cast<double>(volume) / kFullVolume));
}

// A negative song number is ignored without a message.
void getsongname(int32_t) {
  const int32_t id = script_game.retvals[0], song = script_game.retvals[1];
  if (VALID_PLOTSTR(id, 4) && song >= 0) state_play.plotstr[id].str = GETSONGNAME(song, false);
}

void playsound(int32_t) {
  const int32_t sfx = BACKCOMPAT_SOUND_ID(script_game.retvals[0]);
  if (!valid_sfx(sfx)) return;
  if (script_game.retvals[2] != 0) STOPSFX(sfx);
  PLAYSFX(sfx, script_game.retvals[1] != 0 ? -1 : 0, 1.0f);
  script_game.script_return_value = -1;
}

// Pausing and stopping take the effect's own number, never an old slot.
void pausesound(int32_t) {
  if (!valid_sfx(script_game.retvals[0])) return;
  PAUSESFX(script_game.retvals[0]);
  script_game.script_return_value = -1;
}

void stopsound(int32_t) {
  if (!valid_sfx(script_game.retvals[0])) return;
  STOPSFX(script_game.retvals[0]);
  script_game.script_return_value = -1;
}

void soundisplaying(int32_t) {
  const int32_t sfx = BACKCOMPAT_SOUND_ID(script_game.retvals[0]);
  if (valid_sfx(sfx) && SFXISPLAYING(sfx)) script_game.script_return_value = -1;
}

}  // namespace

void install_audio_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {28, &playsong},        {29, &stopsong},        {203, &currentsong}, {187, &getmusicvolume},
      {188, &setmusicvolume}, {233, &getsongname},    {197, &playsound},   {198, &pausesound},
      {199, &stopsound},      {236, &soundisplaying},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
