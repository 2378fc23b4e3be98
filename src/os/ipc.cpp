#include "os/ipc.h"

#include "os/debug.h"
#include "util/util.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

struct IPCChannel {
  int fd = -1;         // the connected socket, owned; -1 while a server end waits for its client
  std::string buffer;  // bytes read from the socket and not yet handed out
  std::string out;     // bytes written that the socket hasn't taken yet
  double out_since = 0;  // TIMER() when the socket last took bytes, or when out began to fill

  // Server end only
  int listen_fd = -1;      // the listening socket until a client is taken
  bool connected = false;  // a client has been taken
  std::string path;        // the socket file this end created
  dev_t path_dev = 0;      // its identity, so that only our own file is removed
  ino_t path_ino = 0;
};

namespace {

// Longest line handed out at once; the peer is not trusted to end its lines.
constexpr size_t kMaxLineBytes = 1 << 20;

// Sends what the socket takes of text now, without waiting; taken gets the
// count. 0 when it took all or was full, else an errno value.
int send_without_waiting(int fd, std::string_view text, size_t& taken) {
  taken = 0;
  while (taken < text.size()) {
    ssize_t n = ::send(fd, text.data() + taken, text.size() - taken, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (n <= 0) return n < 0 ? errno : EIO;
    taken += static_cast<size_t>(n);
  }
  return 0;
}

void write_failed(IPCChannel*& channel, size_t written, size_t length, const std::string& why) {
  DEBUGINFO("channel_write error (closing) (wrote " + std::to_string(written) + " of " + std::to_string(length) +
            "): " + why);
  CHANNEL_CLOSE(channel);
}

// What still waits (a reply before a close, "Q " among them) gets up to
// kChannelCloseDrainMs to go out; whatever the peer hasn't taken by then is
// dropped and logged.
void drain_before_close(IPCChannel& channel) {
  const auto start = std::chrono::steady_clock::now();
  std::string_view rest = channel.out;
  while (!rest.empty()) {
    size_t taken = 0;
    const int err = send_without_waiting(channel.fd, rest, taken);
    rest.remove_prefix(taken);
    if (err != 0 || rest.empty()) break;
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (spent >= kChannelCloseDrainMs) break;
    pollfd p{channel.fd, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(kChannelCloseDrainMs - spent)) < 0 && errno != EINTR) break;
  }
  if (!rest.empty())
    DEBUG("channel closed with " + std::to_string(rest.size()) + " of " + std::to_string(channel.out.size()) +
          " waiting bytes not taken by the other end");
  channel.out.clear();
}

std::string error_text(int err) {
  char buf[256];
  return strerror_r(err, buf, sizeof buf);
}

// Fills addr for the socket path name; ENAMETOOLONG when it doesn't fit
// (with its terminating NUL) and ENOENT for "".
int socket_address(const std::string& name, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (name.empty()) return ENOENT;
  if (name.size() >= sizeof addr.sun_path || name.find('\0') != std::string::npos) return ENAMETOOLONG;
  std::memcpy(addr.sun_path, name.data(), name.size());
  return 0;
}

// Takes a client that has connected to a server end, without waiting. 0 when
// one was taken (or the end is already connected), EAGAIN when none is waiting,
// else an errno value.
int accept_client(IPCChannel* channel) {
  if (channel->fd >= 0) return 0;
  if (channel->listen_fd < 0) return ENOTCONN;
  int fd;
  do {
    fd = accept4(channel->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EWOULDBLOCK ? EAGAIN : errno;
  channel->fd = fd;
  channel->connected = true;
  // One client only: later ones are refused.
  ::close(channel->listen_fd);
  channel->listen_fd = -1;
  return 0;
}

}  // namespace

IPCChannel* channel_from_fd(int fd) {
  if (fd < 0) return nullptr;
  auto* channel = new IPCChannel;
  channel->fd = fd;
  return channel;
}

bool CHANNEL_OPEN_CLIENT(IPCChannel*& channel, const std::string& name) {
  if (channel) {
    DEBUG("channel_open_client: forgot to close");
    CHANNEL_CLOSE(channel);
  }
  sockaddr_un addr;
  int err = socket_address(name, addr);
  int fd = -1;
  if (err == 0) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      err = errno;
    } else if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      err = errno;
      ::close(fd);
    }
  }
  if (err != 0) {
    DEBUG("channel_open_client: could not open: " + error_text(err));
    return false;
  }
  channel = channel_from_fd(fd);
  return true;
}

bool CHANNEL_OPEN_SERVER(IPCChannel*& channel, const std::string& name) {
  if (channel) {
    DEBUG("channel_open_server: forgot to close");
    CHANNEL_CLOSE(channel);
  }
  sockaddr_un addr;
  int err = socket_address(name, addr);
  int fd = -1;
  struct stat st {};
  bool bound = false;
  if (err == 0) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) err = errno;
  }
  if (err == 0) {
    // bind never replaces an existing file (EADDRINUSE).
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) err = errno;
    else bound = true;
  }
  // Owner-only before anyone can connect (connecting needs write permission).
  if (err == 0 && (chmod(name.c_str(), 0600) != 0 || lstat(name.c_str(), &st) != 0)) err = errno;
  if (err == 0 && listen(fd, 1) != 0) err = errno;
  if (err != 0) {
    DEBUG("Could not open IPC channel: " + error_text(err));
    if (bound) unlink(name.c_str());
    if (fd >= 0) ::close(fd);
    return false;
  }
  auto* record = new IPCChannel;
  record->listen_fd = fd;
  record->path = name;
  record->path_dev = st.st_dev;
  record->path_ino = st.st_ino;
  err = accept_client(record);
  if (err != 0 && err != EAGAIN) {
    DEBUG("ConnectNamedPipe error: " + error_text(err));
    CHANNEL_DELETE(record);
    return false;
  }
  channel = record;
  return true;
}

bool CHANNEL_WAIT_FOR_CLIENT_CONNECTION(IPCChannel*& channel, int32_t wait_ms) {
  if (!channel) return false;
  auto start = std::chrono::steady_clock::now();
  if (channel->connected) return true;
  if (channel->listen_fd < 0) {
    DEBUG("error waiting for channel connection: " + error_text(ENOTCONN));
    return false;
  }
  int err;
  while (true) {
    err = accept_client(channel);
    if (err != EAGAIN) break;
    int left = -1;
    if (wait_ms >= 0) {
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      if (spent.count() >= wait_ms) break;
      left = static_cast<int>(wait_ms - spent.count());
    }
    pollfd p{channel->listen_fd, POLLIN, 0};
    if (poll(&p, 1, left) < 0 && errno != EINTR) {
      err = errno;
      break;
    }
  }
  if (err == EAGAIN) {
    DEBUG("timeout while waiting for channel connection");
    return false;
  }
  if (err != 0) {
    DEBUG("error waiting for channel connection: " + error_text(err));
    return false;
  }
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  DEBUGINFO("Channel connection received (after " + std::to_string(std::lround(took.count())) + "ms)");
  return true;
}

bool CHANNEL_FLUSH(IPCChannel*& channel) {
  if (!channel) return false;
  if (channel->out.empty()) return true;
  size_t taken = 0;
  const size_t waiting = channel->out.size();
  const int err = send_without_waiting(channel->fd, channel->out, taken);
  if (taken > 0) {
    channel->out.erase(0, taken);
    channel->out_since = TIMER();
  }
  if (err != 0) {
    write_failed(channel, taken, waiting, error_text(err));
    return false;
  }
  if (!channel->out.empty() && TIMER() - channel->out_since >= kChannelStallSeconds) {
    DEBUG("channel_write error (closing): the other end has read nothing for " +
          std::to_string(std::lround(kChannelStallSeconds)) + " s (" + std::to_string(channel->out.size()) +
          " bytes waiting)");
    CHANNEL_CLOSE(channel);
    return false;
  }
  return true;
}

bool CHANNEL_WRITE(IPCChannel*& channel, std::string_view text) {
  if (!channel) return false;
  int err = accept_client(channel);
  if (err == EAGAIN) err = ENOTCONN;
  if (err != 0) {
    write_failed(channel, 0, text.size(), error_text(err));
    return false;
  }
  // Bytes that wait go first.
  if (!CHANNEL_FLUSH(channel)) return false;
  size_t written = 0;
  if (channel->out.empty()) {
    err = send_without_waiting(channel->fd, text, written);
    if (err != 0) {
      write_failed(channel, written, text.size(), error_text(err));
      return false;
    }
  }
  if (written == text.size()) return true;
  const size_t rest = text.size() - written;
  if (channel->out.size() + rest > kChannelMaxWaitingBytes) {
    DEBUG("channel_write error (closing) (wrote " + std::to_string(written) + " of " + std::to_string(text.size()) +
          "): the other end is not reading (" + std::to_string(channel->out.size() + rest) +
          " bytes would wait)");
    CHANNEL_CLOSE(channel);
    return false;
  }
  if (channel->out.empty()) channel->out_since = TIMER();
  channel->out.append(text.substr(written));
  return true;
}

size_t channel_waiting_bytes(const IPCChannel* channel) { return channel ? channel->out.size() : 0; }

bool CHANNEL_WRITE_LINE(IPCChannel*& channel, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line += '\n';
  return CHANNEL_WRITE(channel, line);
}

int CHANNEL_INPUT_LINE(IPCChannel*& channel, std::string& line) {
  line.clear();
  if (!channel) return 0;
  if (!channel->out.empty() && !CHANNEL_FLUSH(channel)) return 0;
  if (channel->fd < 0) {
    // A server end whose client hasn't been taken yet.
    int err = accept_client(channel);
    if (err == EAGAIN) return 0;
    if (err != 0) {
      DEBUGINFO("PeekNamedPipe error (closing) : " + error_text(err));
      CHANNEL_CLOSE(channel);
      return 0;
    }
  }
  if (channel->buffer.empty()) {
    // Nothing begun: answer at once unless the socket has something (data,
    // or the news that the peer has gone, which the read below finds out).
    pollfd p{channel->fd, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno != EINTR) {
      DEBUGINFO("PeekNamedPipe error (closing) : " + error_text(errno));
      CHANNEL_CLOSE(channel);
      return 0;
    }
    if (ready <= 0) return 0;
  }
  std::string& buffer = channel->buffer;
  char chunk[4096];
  size_t scanned = 0;  // bytes of buffer known to hold no LF
  while (true) {
    size_t lf = buffer.find('\n', scanned);
    if (lf != std::string::npos && lf <= kMaxLineBytes) {
      line.assign(buffer, 0, lf);
      buffer.erase(0, lf + 1);
      return 1;
    }
    if (buffer.size() >= kMaxLineBytes) {
      line.assign(buffer, 0, kMaxLineBytes);
      buffer.erase(0, kMaxLineBytes);
      return 1;
    }
    scanned = buffer.size();
    ssize_t n = ::recv(channel->fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    // A line has begun: the rest is handed out once it has come.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (n <= 0) {
      DEBUGINFO(std::string("pipe read error (closing): ") +
                (n < 0 ? error_text(errno) : "the other end closed the channel"));
      CHANNEL_CLOSE(channel);
      return 0;
    }
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

bool channel_peer_uid(const IPCChannel* channel, uint32_t& uid) {
  if (!channel || channel->fd < 0) return false;
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(channel->fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  uid = cred.uid;
  return true;
}

void CHANNEL_CLOSE(IPCChannel*& channel) {
  if (!channel) return;
  CHANNEL_DELETE(channel);
  channel = nullptr;
}

void CHANNEL_DELETE(IPCChannel* channel) {
  if (!channel) return;
  if (channel->fd >= 0 && !channel->out.empty()) drain_before_close(*channel);
  if (channel->fd >= 0) ::close(channel->fd);
  if (channel->listen_fd >= 0) ::close(channel->listen_fd);
  if (!channel->path.empty()) {
    // Only the socket this end made: the name may have been taken over since.
    struct stat st;
    if (lstat(channel->path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == channel->path_dev &&
        st.st_ino == channel->path_ino)
      unlink(channel->path.c_str());
  }
  delete channel;
}

std::FILE* FILE_HANDLE_TO_READABLE_FILE(int fd, const std::string& description) {
  std::FILE* stream = fd >= 0 ? fdopen(fd, "r") : nullptr;
  if (!stream) {
    DEBUG(description + ": _fdopen failed");
    if (fd >= 0) ::close(fd);
  }
  return stream;
}

bool CHANNEL_WAIT_FOR_MSG(IPCChannel*& channel, const std::string& prefix, std::string& line,
                          int32_t timeout_ms) {
  double deadline = TIMER() + timeout_ms / 1000.0;
  while (true) {
    while (CHANNEL_INPUT_LINE(channel, line) == 0) {
      if (!channel) {
        DEBUG("channel_wait_for_msg: channel closed");
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (TIMER() > deadline) {
        DEBUGINFO("channel_wait_for_msg timed out");
        return false;
      }
    }
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
    DEBUG("warning: channel_wait_for_msg discarding message: " + line);
  }
}
