// The start under the editor: the "slave" option given the editor's socket
// (in a folder only this user may enter, unless byte 0 bit 0 opens it to
// others; byte 0 bit 1 gives the option no channel), then the editor's lines
// from the rest of the input (whole lines, up to a running "Q"), the
// handshake and the running messages that follow. A handshake that returns has taken the
// game and working folder its lines named, the working folder exists, and
// files in it are no longer opened for writing. With byte 0 bit 2 the input's
// first line is the version line, the game and working folder lines name a
// small game the editor keeps, and the game is then loaded as the program
// loads it after the handshake (checking the editor's version against its
// own), before the running messages; nothing is written into that folder.
// Fatal errors and the program's exit (a refused channel) end the input.
#include "demoplay.h"
#include "fuzzsupport.h"
#include "gamerig.h"

#include "game/game.h"
#include "game/gameoptions.h"
#include "game/livepreview.h"
#include "game/shellrecords.h"
#include "os/filehelpers.h"
#include "os/paths.h"
#include "os/filelayer.h"
#include "os/ipc.h"
#include "os/workingdir.h"
#include "sliceedit/sliceeditrecords.h"
#include "state/gamestate.h"
#include "support/demogame.h"
#include "state/gameglobals.h"
#include "util/clock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMaxInput = 16 * 1024;
constexpr uint8_t kFolderOpen = 1, kNoChannel = 2, kLoadGame = 4;

std::string channel_folder;
std::string channel_path;
int listener = -1;

void listen_once() {
  channel_folder = fuzz::folder() + "chan";
  channel_path = channel_folder + "/editor.sock";
  if (mkdir(channel_folder.c_str(), 0700) != 0 && errno != EEXIST) fuzz::finding("can't make " + channel_folder);
  listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, channel_path.c_str(), sizeof addr.sun_path - 1);
  unlink(channel_path.c_str());
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 4) != 0)
    fuzz::finding("can't listen at " + channel_path + ": " + std::strerror(errno));
}

// The editor's end of the connection the option made; -1 when none came.
int accept_editor() {
  timeval none{};
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(listener, &ready);
  if (select(listener + 1, &ready, nullptr, nullptr, &none) <= 0) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

std::string line_rest(const std::string& text, size_t line, size_t from) {
  size_t at = 0;
  for (size_t i = 0; i < line; ++i) at = text.find('\n', at) + 1;
  const size_t lf = text.find('\n', at);
  const std::string l = text.substr(at, lf == std::string::npos ? std::string::npos : lf - at);
  return l.size() > from ? l.substr(from) : "";
}

// The editor's lines as sent: whole lines, none from a running "Q" on (it
// ends the program, which the rig can't stop here).
std::string sent_lines(std::string text) {
  if (!text.empty() && text.back() != '\n') text += '\n';
  size_t at = 0;
  for (int handshake = 0; handshake < 3 && at < text.size(); ++handshake) at = text.find('\n', at) + 1;
  for (; at < text.size(); at = text.find('\n', at) + 1)
    if (text[at] == 'Q' && (text[at + 1] == '\n' || text[at + 1] == ' ')) return text.substr(0, at);
  return text;
}

// The editor's game, its working folder as the editor keeps it: the demo's
// base, written once.
const std::string& editor_game() {
  static const std::string path = [] {
    const std::string game = fuzz::folder() + "editor.rpgdir";
    const std::string failed = demo_game().write_rpgdir(game);
    if (!failed.empty()) fuzz::finding("the editor's game can't be written: " + failed);
    return game;
  }();
  return path;
}

// The input's first line, then the editor's game and working folder, then
// the input's other lines.
std::string with_editor_game(const std::string& input) {
  const size_t lf = input.find('\n');
  const std::string first = input.substr(0, lf);
  const std::string rest = lf == std::string::npos ? "" : input.substr(lf + 1);
  return first + "\nG " + editor_game() + "\nW " + editor_game() + "\n" + rest;
}

// The handshake and the load that follows it, then the running messages.
void load_from_editor() {
  const fuzz::demo::Listing before = fuzz::demo::listing(editor_game());
  tmpdir = fuzz::folder() + "run.tmp/";  // a run folder, as KILLDIR wants it
  settings_dir = fuzz::folder() + "settings";
  std::filesystem::create_directories(tmpdir);
  std::filesystem::create_directories(settings_dir);
  fuzz::feed_keys(nullptr, 0);  // Esc answers the version warning
  try {
    SELECT_AND_LOAD_GAME({});
    if (sliceedit_run.own_working_copy) fuzz::finding("the editor's working folder was left writable");
    RECEIVE_FILE_UPDATES();
  } catch (const fuzz::Stop&) {
  }
  fuzz::feeding = false;
  clear_openfile_hook();
  fuzz::end_game_input();
  if (fuzz::demo::listing(editor_game()) != before) fuzz::finding("the load wrote into the editor's working folder");
}

void start(uint8_t options, const std::string& input) {
  const std::string lines = sent_lines(options & kLoadGame ? with_editor_game(input) : input);
  chmod(channel_folder.c_str(), options & kFolderOpen ? 0755 : 0700);
  GAME_SETOPTION("slave", options & kNoChannel ? "" : channel_path);
  const int editor = accept_editor();
  if (!state_run.spawned_by_editor) {
    if (editor >= 0) ::close(editor);
    if (state_run.master_channel) fuzz::finding("a refused channel was kept open");
    return;
  }
  if (editor < 0) fuzz::finding("the option attached without connecting");
  for (size_t at = 0; at < lines.size();) {
    const ssize_t n = send(editor, lines.data() + at, lines.size() - at, MSG_NOSIGNAL);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  if (options & kLoadGame) {
    load_from_editor();
    ::close(editor);
    return;
  }
  try {
    HANDSHAKE_WITH_MASTER();
    // The handshake takes whole lines: the game is line 1's text from byte 2
    // on, the working folder line 2's.
    if (source_game != line_rest(lines, 1, 2)) fuzz::finding("the handshake took game " + source_game);
    if (workingdir != line_rest(lines, 2, 2)) fuzz::finding("the handshake took working folder " + workingdir);
    if (!ISDIR(workingdir)) fuzz::finding("the handshake took a working folder that doesn't exist");
    if (sliceedit_run.own_working_copy) fuzz::finding("the editor's working folder was left writable");
    RECEIVE_FILE_UPDATES();
  } catch (const fuzz::Stop&) {
  }
  ::close(editor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  fuzz::game_rig();
  static const bool ready = (listen_once(), true);
  (void)ready;
  shell_run.handshake_wait_ms = 0;  // every line is sent before the handshake reads
  // The channel's waits sleep for real and read the clock: each reading moves
  // it on, so a wait for a line that never comes ends.
  clock_source.monotonic = [] { return fuzz::headless_now += 0.05; };
  state_game.changed_lumps.clear();
  try {
    start(data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  } catch (const fuzz::Stop&) {
  }
  reset_gameoptions_state();
  clear_openfile_hook();
  sliceedit_run.own_working_copy = true;
  workingdir.clear();
  source_game.clear();
  state_game.changed_lumps.clear();
  return 0;
}
