// The editor's channel for the targets that play under the editor: the
// player's end of a socket pair as master_channel, the editor's end kept here.
#pragma once

#include "fuzzsupport.h"

#include "os/ipc.h"
#include "state/gameglobals.h"

#include <cerrno>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzz {

inline int editor_fd = -1;

// A new pair; the last one closed.
inline void connect_editor_channel() {
  if (state_run.master_channel) CHANNEL_CLOSE(state_run.master_channel);
  if (editor_fd >= 0) ::close(editor_fd);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) finding("socketpair failed");
  state_run.master_channel = channel_from_fd(fds[0]);
  editor_fd = fds[1];
}

// What the player sent the editor since the last call.
inline std::string editor_received() {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = recv(editor_fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

// Sends the lines as the editor does; a player that has closed its end
// (as it may on a line it refuses), or whose end is full because it reads
// nothing now, gets nothing more.
inline void editor_send(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const ssize_t n = send(editor_fd, text.data() + at, text.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) finding("the editor's end can't send");
    at += static_cast<size_t>(n);
  }
}

}  // namespace fuzz
