// The editor's end of the live-preview link, for tests: a Unix-domain socket
// in a private folder that the player connects to with "-slave <socket>", the
// lines sent to it and what it answers. The player may be this process or a
// child; nothing here waits longer than the time it is given.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class FakeEditor {
 public:
  struct Options {
    uint32_t folder_mode = 0700;  // the socket folder's permissions
    int64_t folder_owner = -1;    // >= 0: the folder is given to this user id (needs root)
    int64_t listener_uid = -1;    // >= 0: listen() runs in a child of this user id (needs root)
  };

  // Makes a new folder "editor.XXXXXX" below base (the current folder when
  // "") and listens on its file "channel". ok() tells whether all of it worked.
  explicit FakeEditor(const std::string& base = "");
  FakeEditor(const std::string& base, const Options& options);
  ~FakeEditor();
  FakeEditor(const FakeEditor&) = delete;
  FakeEditor& operator=(const FakeEditor&) = delete;

  bool ok() const { return listen_fd_ >= 0; }
  // The failure of the set-up, for the test's message.
  const std::string& error() const { return error_; }
  const std::string& folder() const { return folder_; }
  const std::string& socket_path() const { return socket_path_; }

  // Takes the player's connection, waiting up to seconds for it.
  bool accept_player(double seconds = 5.0);
  bool connected() const { return fd_ >= 0; }
  // For a player in another process, which reads its handshake without
  // waiting: a thread takes the connection (up to seconds) and sends the
  // lines at once. Nothing else may be called until finish_serving, which
  // waits for the thread and answers whether the lines went out.
  void start_serving(std::vector<std::string> lines, double seconds = 20.0);
  bool finish_serving();

  // Writes line + LF (false, and the test fails, when it can't).
  bool send_line(const std::string& line);
  // The three handshake lines: "V TARNWICK,<protocol>,0,<version>" (version ""
  // is this build's short_version), "G <game>", "W <workingdir>".
  static std::vector<std::string> handshake(const std::string& game, const std::string& workingdir,
                                            const std::string& protocol = "4", const std::string& version = "");

  // Everything the player has written so far, read without waiting.
  std::string received();
  // Reads until what the player wrote holds text, up to seconds; the whole
  // text received so far either way.
  std::string wait_for(const std::string& text, double seconds = 5.0);
  // Waits up to seconds until the player has closed its end.
  bool wait_for_hang_up(double seconds = 5.0);
  // Closes the editor's end of the connection.
  void hang_up();

 private:
  void set_up(const std::string& base, const Options& options);
  // Reads what is waiting, up to wait_ms for the first byte; false once the
  // player has closed its end.
  bool read_some(int wait_ms);

  std::string folder_, socket_path_, error_;
  int listen_fd_ = -1;
  int fd_ = -1;
  bool peer_closed_ = false;
  std::string received_;
  std::thread server_;
  bool served_ = false;
};
