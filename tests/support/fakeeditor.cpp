/*
 * Plays the listening side of a Unix-domain stream socket so that a test can talk to a player line
 * by line. The set-up makes a folder, binds and listens in it, and sets listen_fd_ last as the
 * mark of success; accept_player() then fills fd_, which sending and reading use. Replies pile up
 * in received_ and stay there, so a wait searches the whole text. With start_serving() a thread
 * does the accepting and sending, and has to be joined before other calls touch fd_.
 */
#include "support/fakeeditor.h"

#include "os/buildinfo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string why(const std::string& what) { return what + ": " + std::strerror(errno); }

// Never negative, because poll() takes a negative timeout as a wait without end.
int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::chrono::steady_clock::time_point after(double seconds) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

// listen() in a child of user id uid, so that the connection records that user.
bool listen_as(int fd, uid_t uid) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The group ids go first: once the user id is given up, the process may no longer change them.
    // _exit keeps the child from running the parent's exit handlers or flushing its copied stdio
    // buffers.
    if (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0) _exit(2);
    _exit(listen(fd, 4) == 0 ? 0 : 3);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

FakeEditor::FakeEditor(const std::string& base) { set_up(base, Options{}); }

FakeEditor::FakeEditor(const std::string& base, const Options& options) { set_up(base, options); }

void FakeEditor::set_up(const std::string& base, const Options& options) {
  std::string pattern = (base.empty() ? std::string(".") : base) + "/editor.XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkdtemp fills in the six X's in place, so it needs a writable, terminated copy.
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    error_ = why("mkdtemp " + pattern);
    return;
  }
  std::error_code ec;
  folder_ = std::filesystem::absolute(name.data(), ec).lexically_normal().string();
  socket_path_ = folder_ + "/channel";

  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The >= keeps a byte for the terminator, which the zeroed addr supplies: a 108-byte sun_path
  // takes 107 characters.
  if (socket_path_.size() >= sizeof addr.sun_path) {
    error_ = "socket path too long: " + socket_path_;
    return;
  }
  std::memcpy(addr.sun_path, socket_path_.data(), socket_path_.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error_ = why("socket");
    return;
  }
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    error_ = why("bind " + socket_path_);
    ::close(fd);
    return;
  }
  const bool listening =
      options.listener_uid >= 0 ? listen_as(fd, static_cast<uid_t>(options.listener_uid)) : listen(fd, 4) == 0;
  if (!listening) {
    error_ = why("listen");
    ::close(fd);
    return;
  }
  // Comes after bind, which has to create the socket file in the folder. The mode is set before
  // the owner, since changing the mode of a folder already given away needs privileges.
  if (chmod(folder_.c_str(), options.folder_mode) != 0 ||
      (options.folder_owner >= 0 && chown(folder_.c_str(), static_cast<uid_t>(options.folder_owner), -1) != 0)) {
    error_ = why("folder permissions of " + folder_);
    ::close(fd);
    return;
  }
  listen_fd_ = fd;
}

FakeEditor::~FakeEditor() {
  // The thread uses fd_ and listen_fd_, so it is joined before either is closed.
  finish_serving();
  hang_up();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

bool FakeEditor::accept_player(double seconds) {
  if (fd_ >= 0) return true;
  if (listen_fd_ < 0) return false;
  pollfd p{listen_fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
  fd_ = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  return fd_ >= 0;
}

void FakeEditor::start_serving(std::vector<std::string> lines, double seconds) {
  // Assigning over a std::thread that is still joinable would end the program.
  finish_serving();
  server_ = std::thread([this, lines = std::move(lines), seconds] {
    served_ = accept_player(seconds);
    for (const std::string& line : lines) served_ = served_ && send_line(line);
  });
}

bool FakeEditor::finish_serving() {
  if (server_.joinable()) server_.join();
  return served_;
}

bool FakeEditor::send_line(const std::string& line) {
  const std::string text = line + "\n";
  size_t sent = 0;
  while (fd_ >= 0 && sent < text.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE. send may
    // take only part of the text, so the loop goes on from sent.
    const ssize_t n = send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  EXPECT_EQ(sent, text.size()) << "the fake editor couldn't send " << line;
  return sent == text.size();
}

std::vector<std::string> FakeEditor::handshake(const std::string& game, const std::string& workingdir,
                                               const std::string& protocol, const std::string& version) {
  return {"V TARNWICK," + protocol + ",0," + (version.empty() ? short_version : version), "G " + game,
          "W " + workingdir};
}

bool FakeEditor::read_some(int wait_ms) {
  if (fd_ < 0 || peer_closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  // A timeout isn't a hang-up: true means that waiting may go on, and the caller's deadline ends
  // it.
  if (poll(&p, 1, wait_ms) <= 0) return true;
  char buf[4096];
  ssize_t n;
  while ((n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT)) > 0) received_.append(buf, static_cast<size_t>(n));
  // recv gives 0 at the end of the stream, while EAGAIN only means that nothing more is waiting.
  // Text read just before the close is already in received_.
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) peer_closed_ = true;
  return !peer_closed_;
}

std::string FakeEditor::received() {
  read_some(0);
  return received_;
}

std::string FakeEditor::wait_for(const std::string& text, double seconds) {
  const auto deadline = after(seconds);
  while (received_.find(text) == std::string::npos && read_some(remaining_ms(deadline)) &&
         remaining_ms(deadline) > 0) {
  }
  return received_;
}

bool FakeEditor::wait_for_hang_up(double seconds) {
  const auto deadline = after(seconds);
  while (read_some(remaining_ms(deadline)) && remaining_ms(deadline) > 0) {
  }
  return peer_closed_;
}

void FakeEditor::hang_up() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
