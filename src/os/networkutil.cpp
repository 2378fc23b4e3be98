#include "os/networkutil.h"

#include "os/debug.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "os/process.h"
#include "util/report.h"
#include "util/util.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHeadBytes = 512;        // the request head must fit, its 0 included
constexpr size_t kInitialResponse = 8192;  // bytes; doubled while fewer than kMinFree are free
constexpr size_t kMinFree = 4096;

char* copy_text(const char* text) {
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

void close_socket(int fd) {
  if (fd >= 0) close(fd);
}

// Sends every byte; false on an error. A peer that hung up gives an error, not SIGPIPE.
bool send_all(int fd, const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = send(fd, data, len, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

// A blocking connect that a signal interrupts (a handler without SA_RESTART
// gives EINTR) goes on in the background: wait for it to end and take its
// outcome. false with errno set on a failure.
bool connect_to(int fd, const sockaddr_in& address) {
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno != EINTR) return false;
  pollfd p{fd, POLLOUT, 0};
  int ready;
  do ready = poll(&p, 1, -1);
  while (ready < 0 && errno == EINTR);
  if (ready < 0) return false;
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return false;
  errno = error;
  return error == 0;
}

bool valid_port(const std::string& port) {
  if (port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  int value = std::atoi(port.c_str());
  return value >= 1 && value <= 65535;
}

// The helper's outcome: true when it fetched the file. label is "wget" or "curl".
bool run_downloader(const std::string& program, const std::vector<std::string>& args, const char* label) {
  std::string error = SPAWN_AND_WAIT(program, args, true);
  if (error.empty()) return true;
  VISIBLE_DEBUG(std::string("ERROR: ") + label + " download failed: " + error);
  return false;
}

}  // namespace

bool DOWNLOAD_FILE(const std::string& url, const std::string& folder, const std::string& file_name) {
  std::string wget = FIND_HELPER_APP("wget");
  if (!wget.empty()) {
    std::vector<std::string> args;
    if (!file_name.empty())
      args = {"-O", folder + SLASH + file_name};
    else
      args = {"-N", "-P", folder};
    args.push_back(url);
    if (run_downloader(wget, args, "wget")) return true;
  }
  std::string curl = FIND_HELPER_APP("curl");
  if (!curl.empty()) {
    std::string name = file_name.empty() ? TRIMPATH(url) : file_name;
    if (run_downloader(curl, {"-L", "-o", folder + SLASH + name, url}, "curl")) return true;
  }
  VISIBLE_DEBUG("Download failed (tried both wget and curl)");
  return false;
}

void http_request_init(HttpRequest* req) { *req = HttpRequest{}; }

void http_fail(HttpRequest* req, const char* format, ...) {
  char message[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  report_error(errError, nullptr, 0, "%s", message);
  req->failed = 1;
  std::free(req->error);
  req->error = copy_text(message);
}

int32_t http_request(HttpRequest* req, const char* url, const char* method, const char* content_type,
                     const char* data, int32_t length) {
  http_request_init(req);
  req->network_started = 1;  // no socket library to start on this system

  // [scheme://]host[:port][/path]
  std::string rest = url ? url : "";
  std::string scheme;
  bool has_scheme = false;
  if (size_t at = rest.find("://"); at != std::string::npos) {
    scheme = rest.substr(0, at);
    rest = rest.substr(at + 3);
    has_scheme = true;
  }
  size_t slash = rest.find('/');
  std::string host = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
  std::string port = "80";
  if (size_t colon = host.find(':'); colon != std::string::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  } else if (has_scheme) {
    if (servent* service = getservbyname(scheme.c_str(), "tcp"))
      port = std::to_string(ntohs(static_cast<uint16_t>(service->s_port)));
    else
      report_error(errError, nullptr, 0, "getservbyname(%s) failed: %s", scheme.c_str(),
                   "no such service");
  }
  report_error(errInfo, nullptr, 0, "server %s port %s path %s", host.c_str(), port.c_str(), path.c_str());
  if (!valid_port(port)) {
    http_fail(req, "Bad port number \"%s\" in URL %s", port.c_str(), url ? url : "");
    return 0;
  }

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int gai = host.empty() ? EAI_NONAME : getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (gai != 0 || !found) {
    http_fail(req, "getaddrinfo(%s) failed: %s", host.c_str(), gai_strerror(gai != 0 ? gai : EAI_NONAME));
    return 0;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::atoi(port.c_str())));
  address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);

  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    http_fail(req, "socket(%s) error: %s", host.c_str(), win_error_str(-1));
    return 0;
  }
  if (!connect_to(fd, address)) {
    http_fail(req, "connect(%s) error: %s", host.c_str(), win_error_str(-1));
    close_socket(fd);
    return 0;
  }

  char head[kHeadBytes];
  size_t used = 0;
  bool fits = true;
  auto add = [&](const char* format, auto... args) {
    if (!fits) return;
    int n = std::snprintf(head + used, sizeof head - used, format, args...);
    if (n < 0 || static_cast<size_t>(n) >= sizeof head - used)
      fits = false;
    else
      used += static_cast<size_t>(n);
  };
  add("%s %s HTTP/1.1\r\nHost: %s:%s\r\nUser-Agent: TARNWICK\r\n", method ? method : "GET", path.c_str(),
      host.c_str(), port.c_str());
  if (content_type) add("Content-Type: %s\r\n", content_type);
  if (data) add("Content-Length: %d\r\n", length);
  add("%s", "\r\n");
  if (!fits) {
    http_fail(req, "HTTP request header too long (more than %d bytes) for %s", static_cast<int>(kHeadBytes - 1),
              host.c_str());
    close_socket(fd);
    return 0;
  }
  report_error(errInfo, nullptr, 0, "<header>%s</header>", head);

  if (!send_all(fd, head, used) ||
      (data && length > 0 && !send_all(fd, data, static_cast<size_t>(length)))) {
    http_fail(req, "send(%s) error: %s", host.c_str(), win_error_str(-1));
    close_socket(fd);
    return 0;
  }
  shutdown(fd, SHUT_WR);  // the request is complete

  size_t capacity = kInitialResponse, received = 0;
  char* buffer = static_cast<char*>(std::malloc(capacity));
  while (buffer) {
    if (capacity - received < kMinFree) {
      if (capacity > INT32_MAX / 2) {
        http_fail(req, "recv(%s) error: %s", host.c_str(), "response too long");
        break;
      }
      char* bigger = static_cast<char*>(std::realloc(buffer, capacity * 2));
      if (!bigger) {
        http_fail(req, "recv(%s) error: %s", host.c_str(), "out of memory");
        break;
      }
      buffer = bigger;
      capacity *= 2;
    }
    ssize_t n = recv(fd, buffer + received, capacity - received - 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      http_fail(req, "recv(%s) error: %s", host.c_str(), win_error_str(-1));
      break;
    }
    if (n == 0) break;
    received += static_cast<size_t>(n);
  }
  close_socket(fd);
  if (!buffer) {
    http_fail(req, "recv(%s) error: %s", host.c_str(), "out of memory");
    return 1;
  }
  buffer[received] = '\0';
  req->response = buffer;
  req->length = static_cast<int32_t>(received);
  debugc(errInfo, buffer);

  int status = 0;
  char phrase[64] = {};
  if (std::sscanf(buffer, "HTTP/%*d.%*d %d %63[^\r]\r\n", &status, phrase) == 2) {
    req->status = status;
    req->status_text = copy_text(phrase);
    const char* end = static_cast<const char*>(memmem(buffer, received, "\r\n\r\n", 4));
    if (end) {
      req->body = const_cast<char*>(end) + 4;
      req->length -= static_cast<int32_t>(end - buffer) + 4;
    } else {
      http_fail(req, "Couldn't find end of HTTP header");
    }
  } else {
    http_fail(req, "Couldn't parse HTTP header line: %50s", buffer);
  }
  return 1;
}

void http_request_cleanup(HttpRequest* req) {
  if (!req->network_started) return;
  std::free(req->error);
  std::free(req->response);
  std::free(req->status_text);
  http_request_init(req);
}

const std::string& multipart_boundary() {
  static const std::string boundary = [] {
    char text[40];
    std::snprintf(text, sizeof text, "%.16g", RANDO());
    return std::string(text);
  }();
  return boundary;
}

void POST_ADD_TEXT_PART(std::string& body, const std::string& name, const std::string& value) {
  body += "\r\n--" + multipart_boundary() + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
          value;
}

void POST_ADD_FILE_PART(std::string& body, const std::string& name, const std::string& file_name,
                        const std::string& content_type, const std::string& data) {
  body += "\r\n--" + multipart_boundary() + "\r\nContent-Disposition: form-data; name=\"" + name +
          "\"; filename=\"" + file_name + "\"\r\nContent-Type: " + content_type +
          "\r\nContent-Transfer-Encoding: binary\r\n\r\n";
  body += data;
}

void POST_ADD_FINAL_PART(std::string& body) { body += "\r\n--" + multipart_boundary() + "--\r\n"; }

int32_t MULTIPART_POST_REQUEST(HttpRequest* req, const std::string& url, const std::string& body) {
  std::string content_type = "multipart/form-data; boundary=\"" + multipart_boundary() + "\"";
  return http_request(req, url.c_str(), "POST", content_type.c_str(), body.data(),
                      static_cast<int32_t>(body.size()));
}
