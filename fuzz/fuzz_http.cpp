// The HTTP client's replies: a peer on 127.0.0.1 (ephemeral ports, nothing
// else) takes one request and answers with the input, then closes; the client
// reads it as a response. The peer gives up after a few seconds.
//
// Each exchange leaves its connection in TIME_WAIT for a minute, and both
// ends are on this host: thousands of exchanges a second to one port would
// use up the client's ports. So the peer listens on a pool of ports in turn.
#include "fuzzsupport.h"

#include "os/networkutil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int kPeerWaitMs = 5000;
constexpr size_t kListeners = 64;

struct Listener {
  int fd = -1;
  uint16_t port = 0;
};
Listener listeners[kListeners];
size_t next_listener = 0;

Listener open_listener() {
  Listener made;
  made.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (made.fd < 0) fuzz::finding("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(made.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(made.fd, 4) != 0 ||
      getsockname(made.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    fuzz::finding(std::string("can't listen on 127.0.0.1: ") + std::strerror(errno));
  made.port = ntohs(address.sin_port);
  return made;
}

// A signal (the fuzzer's timer) doesn't end the wait early.
bool wait_readable(int fd) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeerWaitMs);
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    const int ready = poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (ready >= 0 || errno != EINTR) return ready == 1;
  }
}

// One exchange: the request read to its end (the client shuts its side), the
// reply written, the connection closed.
void serve(int listener, const uint8_t* data, size_t size) {
  if (!wait_readable(listener)) return;
  int peer;
  do peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  while (peer < 0 && errno == EINTR);
  if (peer < 0) return;
  char buffer[4096];
  while (wait_readable(peer)) {
    ssize_t n = recv(peer, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  while (size > 0) {
    ssize_t n = send(peer, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data += n;
    size -= static_cast<size_t>(n);
  }
  close(peer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Listener& listener = listeners[next_listener];
  next_listener = (next_listener + 1) % kListeners;
  if (listener.fd < 0) listener = open_listener();
  std::thread peer(serve, listener.fd, data, size);
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port) + "/fuzz";
  HttpRequest req;
  http_request_init(&req);
  const int32_t connected = http_request(&req, url.c_str(), "POST", "text/plain", "hello", 5);
  peer.join();
  if (!connected) fuzz::finding(std::string("no exchange with the local peer: ") + (req.error ? req.error : ""));
  if (req.length < 0 || static_cast<size_t>(req.length) > size) fuzz::finding("a body longer than the reply");
  if (req.body && (req.body < req.response || req.body + req.length != req.response + size))
    fuzz::finding("the body doesn't end where the reply does");
  // Without a body, length counts the bytes received: a short response is compared no further.
  if (req.response && !req.body && static_cast<size_t>(req.length) != size)
    fuzz::finding("the response isn't the whole reply");
  if (req.response && std::memcmp(req.response, data, size) != 0) fuzz::finding("the response isn't the reply");
  if (req.status_text && std::strlen(req.status_text) > 63) fuzz::finding("a status text of more than 63 bytes");
  http_request_cleanup(&req);
  return 0;
}
