// The editor channel's lines: the input written into one end of a connected
// Unix-domain socket pair and read back as lines through the channel's line
// reader on the other end, and through the wait for a message (its prefix
// taken from byte 0). The lines and what was left must add up to the input.
#include "fuzzsupport.h"

#include "os/ipc.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The whole input is written before it is read, so it must fit the socket's
// buffer; libFuzzer's inputs stay far below this.
constexpr size_t kMaxInput = 64 * 1024;

bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

IPCChannel* channel_with(const uint8_t* data, size_t size) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) fuzz::finding("socketpair failed");
  if (!write_all(fds[1], data, size)) fuzz::finding("can't write the input into the socket");
  ::close(fds[1]);  // the peer has gone once the input is read
  return channel_from_fd(fds[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

  IPCChannel* channel = channel_with(data + 1, size - 1);
  std::string line, read_back;
  size_t lines = 0;
  while (CHANNEL_INPUT_LINE(channel, line) == 1) {
    if (line.find('\n') != std::string::npos) fuzz::finding("a line holds its LF");
    read_back += line + "\n";
    if (++lines > input.size() + 1) fuzz::finding("more lines than bytes");
  }
  if (channel) fuzz::finding("the channel stayed open after its peer closed");
  // Whole lines come back with their LF; a last line without one is dropped.
  const size_t last_lf = input.rfind('\n');
  const std::string whole = last_lf == std::string::npos ? "" : input.substr(0, last_lf + 1);
  if (read_back != whole) fuzz::finding("the lines read don't make up the input");

  const std::string prefix = input.substr(0, std::min<size_t>(data[0] % 4, input.size()));
  channel = channel_with(data + 1, size - 1);
  const bool found = CHANNEL_WAIT_FOR_MSG(channel, prefix, line, 1000);
  if (found && line.compare(0, prefix.size(), prefix) != 0) fuzz::finding("a message without its prefix");
  CHANNEL_CLOSE(channel);
  return 0;
}
