/*
 * Lets the editor steer a running game over state_run.master_channel. HANDSHAKE_WITH_MASTER first
 * reads three lines in a fixed order, version, game and working folder, and stops at the first one
 * that is wrong. After that RECEIVE_FILE_UPDATES drains the waiting lines and hands them one by
 * one to handle_master_message, which acts on some at once and queues changed lumps in
 * state_game.changed_lumps for later reloading. The folder and peer checks at the end are used
 * while the channel is being opened, before the handshake.
 */
#include "game/livepreview.h"

#include "audio/musicbackend.h"
#include "formats/lumpreader.h"
#include "game/game.h"
#include "game/shellrecords.h"
#include "gfx/palette16.h"
#include "image/recorder.h"
#include "os/buildinfo.h"
#include "os/debug.h"
#include "os/filelayer.h"
#include "os/ipc.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "script/scriptmisc.h"
#include "sliceedit/sliceedit.h"
#include "state/gameglobals.h"
#include "ui/dialogs.h"
#include "util/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The next handshake line; none within handshake_wait_ms is fatal.
std::string handshake_line() {
  std::string line;
  if (!CHANNEL_WAIT_FOR_MSG(state_run.master_channel, "", line, shell_run.handshake_wait_ms)) {
    DEBUGINFO("handshake_with_master: no message on channel");
    FATALERROR("Could not communicate with Scrivet");
    return line;  // only when a test's fatal-error hook returns
  }
  DEBUGINFO("Received message from Scrivet: " + line);
  return line;
}

// A line shorter than the prefix compares as unequal, so "G" alone does not pass for "G " and
// substr(2) is reached only on lines of two characters or more.
bool starts_with_two(const std::string& line, const char* prefix) { return line.compare(0, 2, prefix) == 0; }

// The text of line from 0-based position pos on; "" when it is shorter.
std::string rest_of(const std::string& line, size_t pos) { return line.size() > pos ? line.substr(pos) : ""; }

// Word 1 read as an integer; 0 when it is missing or not a number.
int32_t number_word(const std::vector<std::string>& words) {
  return words.size() > 1 ? STR2INT(words[1], 0) : 0;
}

void not_understood(const std::string& line) { DEBUG("Did not understand message from Scrivet: " + line); }

}  // namespace

// ---- Handshake ----------------------------------------------------------------------

void WRONG_SPAWNED_VERSION_FATAL_ERROR() {
  FATALERROR(
      "This version of TARNWICK differs from the version of Scrivet which spawned it and cannot be used for the "
      "\"Test Game\" option. Download and place matching versions in the same directory before trying again.\n"
      "TARNWICK is version " +
      short_version + "\nEditor is version " + shell_run.spawning_editor_version);
}

void HANDSHAKE_WITH_MASTER() {
  std::string line = handshake_line();
  std::vector<std::string> fields;
  SPLIT(line, fields, ",");
  // A first line "V TARNWICK,4,x,abc" splits into four fields: the greeting, the protocol number
  // 4, one that is not read here, and the editor's version "abc".
  if (fields[0] != "V TARNWICK") {
    FATALERROR("Could not communicate with Scrivet");
    return;
  }
  // Stored before the protocol test because WRONG_SPAWNED_VERSION_FATAL_ERROR quotes it. "V
  // TARNWICK,4" passes that test too and leaves "<unknown>" here.
  shell_run.spawning_editor_version = fields.size() >= 4 ? fields[3] : "<unknown>";
  if (fields.size() < 2 || fields[1] != "4") {
    WRONG_SPAWNED_VERSION_FATAL_ERROR();
    return;
  }

  line = handshake_line();
  if (!starts_with_two(line, "G ")) {
    FATALERROR("Unexpected command from Scrivet");
    return;
  }
  // The rest of the line is taken as it stands, so a path with spaces in it stays whole.
  source_game = line.substr(2);

  line = handshake_line();
  if (!starts_with_two(line, "W ")) {
    FATALERROR("Unexpected command from Scrivet");
    return;
  }
  workingdir = line.substr(2);
  // Checked before the write protection is set up, so play does not go on with a working folder
  // that isn't there.
  if (!ISDIR(workingdir)) {
    FATALERROR("Communication error with Scrivet:\n" + workingdir + "\ndoes not exist");
    return;
  }

  // The working folder is the editor's: nothing of ours is written into it.
  set_openfile_hook(&INWORKINGDIR, false, false, nullptr);
  sliceedit_run.own_working_copy = false;
}

void CHECK_GAME_SCRIVET_VERSIONS_MATCH() {
  // The two version texts must be equal to the letter. A differing protocol number was already
  // fatal in the handshake; what is left here is only worth a warning.
  if (short_version == shell_run.spawning_editor_version) return;
  POP_WARNING(
      "Warning: This version of TARNWICK is not exactly identical to the version of Scrivet that spawned it. "
      "There's no chance of corrupting your game, but something might go haywire.\nTARNWICK is version " +
      short_version + "\nScrivet is version " + shell_run.spawning_editor_version);
}

// ---- Running messages ---------------------------------------------------------------

bool handle_master_message(const std::string& line) {
  // Only the word split uses the trimmed copy. Names and targets are cut from the raw line, where
  // spaces can be part of the text.
  std::string trimmed = line;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  std::vector<std::string> words;
  SPLIT(trimmed, words, " ");
  const std::string& word0 = words[0];

  if (word0 == "M") {
    // From the raw line: "M  x" names " x".
    const std::string name = rest_of(line, 2);
    // The name comes from outside the process and later stands for a file in the working folder,
    // so anything but a bare name is dropped before it can be queued.
    if (!master_lump_name_valid(name)) {
      DEBUG("Ignored a lump name from Scrivet that is not a bare file name: " + line);
      return false;
    }
    // A lump saved several times before the next reload is queued once, at the place of its first
    // arrival.
    if (std::find(state_game.changed_lumps.begin(), state_game.changed_lumps.end(), name) == state_game.changed_lumps.end())
      state_game.changed_lumps.push_back(name);
  } else if (word0 == "CM") {
    // The music stops before the line is echoed, so by the time the editor gets its answer the
    // song is no longer playing. "CM 5" stops the music only while song 5 is current, but it is
    // echoed in either case.
    if (number_word(words) == script_run.current_song) music_backend.MUSIC_STOP();
    CHANNEL_WRITE_LINE(state_run.master_channel, line);
  } else if (word0 == "PAL") {
    const int32_t num = number_word(words);
    if (num < 0) {
      not_understood(line);
      return false;
    }
    PALETTE16_UPDATE_CACHE(num);
  } else if (word0 == "SCREEN") {
    // "SCREEN STOP" ends the recording; any other text from position 7, just past "SCREEN ", is
    // the target. "SCREEN" alone gives an empty target and is refused.
    if (words.size() > 1 && words[1] == "STOP") {
      STOP_RECORDING_VIDEO();
    } else {
      const std::string target = rest_of(line, 7);
      if (target.empty()) {
        not_understood(line);
        return false;
      }
      START_FORWARDING_SCREEN(target);
    }
  } else if (word0 == "P") {
    // keep-alive
  } else if (word0 == "Q") {
    music_backend.MUSIC_STOP();
    // The answer must go out before the close, as nothing can be written to the channel
    // afterwards.
    CHANNEL_WRITE_LINE(state_run.master_channel, "Q ");
    CHANNEL_CLOSE(state_run.master_channel);
    return true;
  } else {
    // An unknown message is logged and skipped, and the reading goes on with the next line.
    not_understood(line);
  }
  return false;
}

void RECEIVE_FILE_UPDATES() {
  if (shell_run.receiving_file_updates || !state_run.spawned_by_editor) return;
  // Held for the whole loop, so that code run by a message and polling again can't read the next
  // line before this one is finished.
  shell_run.receiving_file_updates = true;
  std::string line;
  while (CHANNEL_INPUT_LINE(state_run.master_channel, line) == 1) {
    DEBUGINFO("msg: " + line);
    if (handle_master_message(line)) break;  // lines after "Q" stay unread
  }
  // "Q", or the channel broke and the channel layer closed it.
  if (!state_run.master_channel) EXITPROGRAM(false, 0);
  shell_run.receiving_file_updates = false;
}

// ---- The editor's end ---------------------------------------------------------------

std::string master_channel_folder_problem(const std::string& path) {
  // A bare socket name has no folder part, so the current folder is examined instead.
  std::string folder = TRIMFILENAME(path);
  if (folder.empty()) folder = ".";
  struct stat st {};
  // lstat looks at a symbolic link itself, not at its target, so a link to a proper folder fails
  // the S_ISDIR test below.
  if (lstat(folder.c_str(), &st) != 0) return "can't examine its folder " + folder + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "its folder " + folder + " is not a folder";
  if (st.st_uid != geteuid()) return "its folder " + folder + " belongs to another user";
  // The mask also covers the set-id and sticky bits: 0750 is refused for its group access, and
  // 02700 for the extra bit alone.
  if ((st.st_mode & 07777) != 0700) return "its folder " + folder + " is open to other users (mode must be 0700)";
  return "";
}

std::string master_channel_peer_problem(const IPCChannel* channel) {
  uint32_t uid = 0;
  // A peer whose user can't be found out counts as a problem, just like a wrong user.
  if (!channel_peer_uid(channel, uid)) return "can't tell who is at the other end";
  if (uid != geteuid()) return "the other end runs as another user (uid " + std::to_string(uid) + ")";
  return "";
}

bool master_lump_name_valid(const std::string& name) { return lump_name_extractable(name); }

