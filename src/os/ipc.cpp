#include "os/ipc.h"

#include "os/debug.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

struct IPCChannel {
  int fd = -1;         // the socket, owned
  std::string buffer;  // bytes read from the socket and not yet handed out
};

namespace {

// Longest line handed out at once; the peer is not trusted to end its lines.
constexpr size_t kMaxLineBytes = 1 << 20;

std::string error_text(int err) {
  char buf[256];
  return strerror_r(err, buf, sizeof buf);
}

void CHANNEL_DELETE(IPCChannel* channel) {
  if (channel->fd >= 0) ::close(channel->fd);
  delete channel;
}

}  // namespace

IPCChannel* channel_from_fd(int fd) {
  if (fd < 0) return nullptr;
  auto* channel = new IPCChannel;
  channel->fd = fd;
  return channel;
}

bool CHANNEL_WRITE(IPCChannel*& channel, std::string_view text) {
  if (!channel) return false;
  size_t written = 0;
  int err = 0;
  while (written < text.size()) {
    ssize_t n = ::send(channel->fd, text.data() + written, text.size() - written, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    written += static_cast<size_t>(n);
  }
  if (written < text.size()) {
    DEBUGINFO("channel_write error (closing) (wrote " + std::to_string(written) + " of " +
              std::to_string(text.size()) + "): " + error_text(err));
    CHANNEL_CLOSE(channel);
    return false;
  }
  return true;
}

int CHANNEL_INPUT_LINE(IPCChannel*& channel, std::string& line) {
  line.clear();
  if (!channel) return 0;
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
  while (true) {
    size_t lf = buffer.find('\n');
    if (lf != std::string::npos || buffer.size() >= kMaxLineBytes) {
      size_t len = lf != std::string::npos ? lf : kMaxLineBytes;
      line.assign(buffer, 0, len);
      buffer.erase(0, lf != std::string::npos ? len + 1 : len);
      return 1;
    }
    // A line has begun: wait for its end.
    ssize_t n = ::read(channel->fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      DEBUGINFO(std::string("pipe read error (closing): ") +
                (n < 0 ? error_text(errno) : "the other end closed the channel"));
      CHANNEL_CLOSE(channel);
      return 0;
    }
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

void CHANNEL_CLOSE(IPCChannel*& channel) {
  if (!channel) return;
  CHANNEL_DELETE(channel);
  channel = nullptr;
}
