#include "os/networkutil.h"

#include "os/debug.h"
#include "os/folders.h"

#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Listens on 127.0.0.1 at an ephemeral port and serves one connection on its
// own thread: reads the request until the client ends its side, sends reply
// (none: it hangs up) and closes. Gives up by itself after 5 s without a
// client or data.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::string reply) : reply_(std::move(reply)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the kernel picks a free one, and getsockname is what tells which.
    // The socket listens before the thread starts, so a client may connect as soon as the
    // constructor returns.
    socklen_t len = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &len) != 0) {
      ADD_FAILURE() << "can't listen on 127.0.0.1";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    // The thread uses the listener, so it must have ended before the descriptor is closed. With no
    // client this takes up to the 5 s poll limit.
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  int port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // What the client sent; waits for the connection to end.
  const std::string& request() {
    // request_ is written by the server thread without a lock; joining first is what makes reading
    // it here sound. A second call finds nothing to join and returns the same text.
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  static bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A peer that has closed counts as readable too; recv then returns 0 and ends the loop in
    // serve. A timeout gives 0 and an error -1, and both read as false.
    return poll(&p, 1, 5000) == 1;
  }
  void serve() {
    if (!readable(listener_)) return;
    int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    char buf[4096];
    // Reading goes on until the client shuts down its sending side. A client that keeps it open
    // gets its reply only after 5 s without data.
    while (readable(fd)) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      request_.append(buf, static_cast<size_t>(n));
    }
    for (size_t at = 0; at < reply_.size();) {
      ssize_t n = send(fd, reply_.data() + at, reply_.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      // send may take only a part, so the loop goes on from where it stopped. An empty reply skips
      // the loop, and the client sees a bare hang-up.
      at += static_cast<size_t>(n);
    }
    close(fd);
  }

  std::string reply_;
  int listener_ = -1;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

// A request record that is always cleaned up.
struct Request {
  HttpRequest req;
  Request() { http_request_init(&req); }
  ~Request() { http_request_cleanup(&req); }
  // Built from the recorded length and not up to the first null byte, so a binary body stays
  // whole. A record without a body gives an empty string.
  std::string body() const { return req.body ? std::string(req.body, static_cast<size_t>(req.length)) : ""; }
};

// A port on 127.0.0.1 that nothing listens on (just released).
int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // The kernel's choice of port has to be read before the close, since the number goes with the
  // socket. As listen was never called, a connect to it is refused.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len);
  close(fd);
  return ntohs(address.sin_port);
}

// Stops after the User-Agent line without the blank line that ends a head, so a caller can add
// content lines first. A plain GET adds just "\r\n".
std::string head_for(const std::string& method, const std::string& path, int port) {
  return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUser-Agent: TARNWICK\r\n";
}

TEST(NetworkutilTest, GetSendsTheHeadAndReadsStatusAndBody) {
  struct Case {
    std::string url_path;  // after 127.0.0.1:<port>, or with a scheme before
    bool scheme;
    std::string path;
  } cases[] = {
      {"/some/path?q=1", true, "/some/path?q=1"},
      {"", false, "/"},  // no scheme, no path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nhello");
    std::string url = (c.scheme ? "http://" : "") + std::string("127.0.0.1:") + std::to_string(server.port()) +
                      c.url_path;
    ReportCapture capture;
    Request r;
    EXPECT_EQ(http_request(&r.req, url.c_str(), "GET", nullptr, nullptr, 0), 1);
    EXPECT_EQ(r.req.failed, 0);
    EXPECT_EQ(r.req.error, nullptr);
    EXPECT_EQ(r.req.status, 200);
    EXPECT_STREQ(r.req.status_text, "OK");
    EXPECT_EQ(r.body(), "hello");
    // Without data and content type the head has neither line.
    EXPECT_EQ(server.request(), head_for("GET", c.path, server.port()) + "\r\n");
    ASSERT_FALSE(capture.empty());
    // The first report shows how the URL was split. For the case without scheme and path it must
    // name the path "/", the same one the request line carries.
    EXPECT_EQ(capture.reports()[0].message,
              "server 127.0.0.1 port " + std::to_string(server.port()) + " path " + c.path);
  }
}

TEST(NetworkutilTest, MultipartBodyAndPost) {
  const std::string& b = multipart_boundary();
  EXPECT_TRUE(std::regex_match(b, std::regex("0(\\.[0-9]+)?(e-[0-9]+)?"))) << b;
  // The same object each time: the parts, the final part and the request's header must all carry
  // one boundary, or the body could not be split again.
  EXPECT_EQ(&b, &multipart_boundary());

  std::string text_only;
  POST_ADD_TEXT_PART(text_only, "name", "value");
  POST_ADD_FINAL_PART(text_only);
  EXPECT_EQ(text_only, "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nvalue\r\n--" + b +
                           "--\r\n");

  // The length of 9 is given because the data contains a null byte, which would otherwise cut it
  // to 6. It shows that file contents pass through unchanged.
  std::string data("\x89PNG\r\n\0\x1a\n", 9);
  std::string body;
  POST_ADD_TEXT_PART(body, "game", "demo");
  POST_ADD_FILE_PART(body, "shot", "screen.png", "image/png", data);
  POST_ADD_FINAL_PART(body);
  EXPECT_EQ(body, "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"game\"\r\n\r\ndemo" + "\r\n--" + b +
                      "\r\nContent-Disposition: form-data; name=\"shot\"; filename=\"screen.png\"\r\n"
                      "Content-Type: image/png\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
                      data + "\r\n--" + b + "--\r\n");

  LoopbackServer server("HTTP/1.0 201 Created\r\n\r\n");
  Request r;
  EXPECT_EQ(MULTIPART_POST_REQUEST(&r.req, server.url("/upload"), body), 1);
  EXPECT_EQ(r.req.failed, 0);
  EXPECT_EQ(r.req.status, 201);
  EXPECT_STREQ(r.req.status_text, "Created");
  EXPECT_EQ(r.req.length, 0);
  // Content-Length counts the whole body as built, including the line break before the first
  // boundary and the closing one.
  EXPECT_EQ(server.request(), head_for("POST", "/upload", server.port()) +
                                  "Content-Type: multipart/form-data; boundary=\"" + b + "\"\r\n" +
                                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

TEST(NetworkutilTest, RedirectsAndErrorStatusesAreAnsweredNotFollowed) {
  struct Case {
    std::string reply;
    int status;
    const char* text;
    std::string body;
  } cases[] = {
      {"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\n\r\nmoved", 302, "Found", "moved"},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 404, "Not Found", "gone"},
      {"HTTP/1.1 500 Internal Server Error\r\n\r\n", 500, "Internal Server Error", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LoopbackServer server(c.reply);
    Request r;
    EXPECT_EQ(http_request(&r.req, server.url().c_str(), "GET", nullptr, nullptr, 0), 1);
    EXPECT_EQ(r.req.failed, 0);
    EXPECT_EQ(r.req.status, c.status);
    EXPECT_STREQ(r.req.status_text, c.text);
    EXPECT_EQ(r.body(), c.body);
    // Waits for the server thread, so that the exchange is over before the next case starts.
    server.request();
  }
}

TEST(NetworkutilTest, BadResponsesAreRecordedAfterTheExchange) {
  struct Case {
    const char* name;
    std::string reply;
    int status;
    std::string error_start;
  } cases[] = {
      {"server hangs up", "", 0, "Couldn't parse HTTP header line: "},
      {"not HTTP", "hello", 0, "Couldn't parse HTTP header line: "},
      {"no blank line after the head", "HTTP/1.1 200 OK\r\nX-Thing: y\r\n", 200,
       "Couldn't find end of HTTP header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(c.reply);
    ReportCapture capture;
    Request r;
    // Returns 1 although the response is unusable: the exchange itself took place, and the fault
    // is told by failed, error and the last report.
    EXPECT_EQ(http_request(&r.req, server.url().c_str(), "GET", nullptr, nullptr, 0), 1);
    EXPECT_EQ(r.req.failed, 1);
    EXPECT_EQ(r.req.status, c.status);
    ASSERT_NE(r.req.error, nullptr);
    EXPECT_THAT(r.req.error, StartsWith(c.error_start));
    EXPECT_EQ(capture.reports().back().level, errError);
    EXPECT_EQ(capture.reports().back().message, r.req.error);
    server.request();
  }
}

TEST(NetworkutilTest, LargeResponseArrivesWhole) {
  std::string big;
  // Counting numbers instead of one repeated letter, so that a lost, doubled or swapped block
  // changes the text. The last number may pass the mark, hence the cut to exactly 20000.
  for (int i = 0; big.size() < 20000; i++) big += std::to_string(i) + ",";
  big.resize(20000);
  LoopbackServer server("HTTP/1.1 200 OK\r\n\r\n" + big);
  Request r;
  EXPECT_EQ(http_request(&r.req, server.url().c_str(), "GET", nullptr, nullptr, 0), 1);
  EXPECT_EQ(r.req.failed, 0);
  EXPECT_EQ(r.req.length, 20000);
  EXPECT_EQ(r.body(), big);
  // The head "HTTP/1.1 200 OK" with two line ends is 15 + 4 = 19 bytes, so this is the byte right
  // after the body. It must be a terminator that length doesn't count.
  EXPECT_EQ(r.req.response[19 + 20000], '\0');
}

// The listener's queue is full, so the client's first SYN is dropped and its
// connect waits about a second for the retry; signals whose handler doesn't
// restart calls arrive meanwhile (as a fuzzer's or a game's timer does). The
// connection goes on and the exchange completes.
TEST(NetworkutilTest, SignalsDuringConnectDoNotEndTheExchange) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof address;
  ASSERT_GE(listener, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 0), 0);  // room for one waiting connection
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &len), 0);
  int filler = socket(AF_INET, SOCK_STREAM, 0);
  // Takes the one place in the queue and is not accepted yet, which is what keeps the client's
  // connect waiting.
  ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct sigaction no_restart{}, old{};
  no_restart.sa_handler = [](int) {};
  sigemptyset(&no_restart.sa_mask);
  // Without SA_RESTART a blocked call that is hit by the signal returns EINTR, which is the case
  // the client has to cope with.
  no_restart.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &no_restart, &old), 0);
  // http_request runs on this thread, and the signals must hit it and not the server thread, so
  // its id is taken before that thread starts.
  const pthread_t client = pthread_self();
  std::string request;
  std::thread server([&] {
    // 15 signals 20 ms apart cover about 300 ms, well inside the second or so before the SYN is
    // sent again, so they arrive while connect is waiting.
    for (int i = 0; i < 15; i++) {
      pthread_kill(client, SIGUSR1);
      usleep(20 * 1000);
    }
    close(accept(listener, nullptr, nullptr));  // the filler: the retried SYN gets in
    close(filler);
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return;
    int fd = accept(listener, nullptr, nullptr);
    char buf[4096];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) request.append(buf, static_cast<size_t>(n));
    const std::string reply = "HTTP/1.1 200 OK\r\n\r\nhello";
    send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    close(fd);
  });
  Request r;
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  const int32_t exchanged = http_request(&r.req, url.c_str(), "GET", nullptr, nullptr, 0);
  // Joined before anything is checked: request is filled by the server thread, and the old signal
  // handler may come back only when no more signals are on their way.
  server.join();
  sigaction(SIGUSR1, &old, nullptr);
  close(listener);
  EXPECT_EQ(exchanged, 1);
  EXPECT_EQ(r.req.error, nullptr) << r.req.error;
  EXPECT_EQ(r.req.status, 200);
  EXPECT_EQ(r.body(), "hello");
  EXPECT_EQ(request, head_for("GET", "/", ntohs(address.sin_port)) + "\r\n");
}

TEST(NetworkutilTest, NoExchangeWhenTheRequestCannotBeMade) {
  std::string long_path = "/" + std::string(600, 'p');
  // Gives the overlong path a real server to aim at, so that the refusal comes from the head's
  // length and not from a failed connect.
  LoopbackServer listening("HTTP/1.1 200 OK\r\n\r\n");
  struct Case {
    std::string url;
    std::string error_start;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(closed_port()) + "/", "connect(127.0.0.1) error: "},
      {"http://127.0.0.1:http/", "Bad port number \"http\""},
      {"http://127.0.0.1:70000/", "Bad port number \"70000\""},
      {"http:///nohost", "getaddrinfo() failed: "},
      {listening.url(long_path), "HTTP request header too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 40));
    ReportCapture capture;
    Request r;
    // 0 here, against 1 for a bad response: nothing was exchanged, so response stays null as well.
    EXPECT_EQ(http_request(&r.req, c.url.c_str(), "GET", nullptr, nullptr, 0), 0);
    EXPECT_EQ(r.req.failed, 1);
    ASSERT_NE(r.req.error, nullptr);
    EXPECT_THAT(r.req.error, StartsWith(c.error_start));
    EXPECT_EQ(r.req.response, nullptr);
    EXPECT_EQ(capture.reports().back().level, errError);
  }
  // The refused head never reached the server.
  EXPECT_EQ(listening.request(), "");
}

// ---- DOWNLOAD_FILE with stand-in downloaders that log their arguments

std::vector<std::string> notices;
// Takes the place of the notification hook, so a message is recorded and the test doesn't stop for
// a key. The hook is a plain function pointer, which is why the list is a global that SetUp
// clears.
int32_t record_notice(const std::string& msg, int32_t) {
  notices.push_back(msg);
  return 0;
}

class DownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    here_ = fs::current_path().string();
    saved_app_dir_ = app_dir;
    fs::create_directories("app");
    fs::create_directories("bin");
    app_dir = here_ + "/app/";
    debug_hooks.NOTIFICATION = &record_notice;
    notices.clear();
  }
  // Only app_dir is put back by hand; the guard members undo the hook and PATH when the fixture is
  // destroyed.
  void TearDown() override { app_dir = saved_app_dir_; }
  // A downloader on PATH that logs "name[arg][arg]..." and exits with code.
  void make_downloader(const std::string& name, int code) {
    std::string path = "bin/" + name;
    // The shell repeats the '[%s]' format for each argument, so -P and "/dl dir" are logged as
    // [-P][/dl dir], and the brackets prove that a name with a space stayed one argument. The
    // log's path is absolute, so it doesn't depend on the folder the script is run in. printf and
    // echo are built into the shell, which matters because PATH holds nothing but bin.
    write_file_bytes(path, "#!/bin/sh\nprintf '" + name + "' >> " + here_ + "/calls.txt\nprintf '[%s]' \"$@\" >> " +
                               here_ + "/calls.txt\necho >> " + here_ + "/calls.txt\nexit " + std::to_string(code) +
                               "\n");
    fs::permissions(path, fs::perms::owner_all);
  }
  std::string calls() { return read_file_bytes("calls.txt"); }

  CaseFolder folder_;
  DebugHooksGuard hooks_;
  std::string here_, saved_app_dir_;
  // Must stay below folder_: members are built in order of declaration, and current_path is the
  // test's own folder only once folder_ exists. As bin is the whole PATH, a wget or curl installed
  // on the machine can't be found.
  EnvGuard path_{"PATH", (fs::current_path() / "bin").c_str()};
};

const char kUrl[] = "http://127.0.0.1:1/files/tool.zip";

TEST_F(DownloadTest, WgetFetchesToTheNamedFileOrIntoTheFolder) {
  make_downloader("wget", 0);
  make_downloader("curl", 0);
  EXPECT_TRUE(DOWNLOAD_FILE(kUrl, "/dl dir", "saved.zip"));
  EXPECT_TRUE(DOWNLOAD_FILE(kUrl, "/dl dir", ""));
  // Both calls appear as wget and none as curl: curl is there, but it isn't tried after a success.
  // With a file name the full target path is passed, without one only the folder.
  EXPECT_EQ(calls(), std::string("wget[-O][/dl dir/saved.zip][") + kUrl + "]\n" + "wget[-N][-P][/dl dir][" + kUrl +
                         "]\n");
  EXPECT_TRUE(notices.empty());
}

TEST_F(DownloadTest, CurlAfterAFailedOrMissingWget) {
  struct Case {
    const char* name;
    int wget;  // exit code; -1 missing
    int curl;
    bool result;
    std::string calls;
    std::vector<std::string> shown;
  } cases[] = {
      {"wget fails, curl fetches", 3, 0, true,
       std::string("wget[-O][/d/x.zip][") + kUrl + "]\ncurl[-L][-o][/d/x.zip][" + kUrl + "]\n",
       {"ERROR: wget download failed: wget reported failure, errorcode 3"}},
      {"no wget, curl names the file after the URL", -1, 0, true,
       std::string("curl[-L][-o][/d/tool.zip][") + kUrl + "]\n", {}},
      {"both fail", 3, 22, false,
       std::string("wget[-O][/d/x.zip][") + kUrl + "]\ncurl[-L][-o][/d/x.zip][" + kUrl + "]\n",
       {"ERROR: wget download failed: wget reported failure, errorcode 3",
        "ERROR: curl download failed: curl reported failure, errorcode 22",
        "Download failed (tried both wget and curl)"}},
      {"neither", -1, -1, false, "", {"Download failed (tried both wget and curl)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so scripts and log from the case before must go. Removing a file
    // that isn't there is no error.
    fs::remove("bin/wget");
    fs::remove("bin/curl");
    fs::remove("calls.txt");
    notices.clear();
    if (c.wget >= 0) make_downloader("wget", c.wget);
    if (c.curl >= 0) make_downloader("curl", c.curl);
    // The label decides the input: the case with "URL" in its name passes an empty file name and
    // expects tool.zip, the end of the URL. Rewording that label would change what is tested.
    bool named = std::string(c.name).find("URL") == std::string::npos;
    EXPECT_EQ(DOWNLOAD_FILE(kUrl, "/d", named ? "x.zip" : ""), c.result);
    EXPECT_EQ(calls(), c.calls);
    // An ASSERT, because the loop below indexes both lists by the length of notices.
    ASSERT_EQ(notices.size(), c.shown.size());
    for (size_t i = 0; i < notices.size(); i++) EXPECT_EQ(notices[i], c.shown[i] + "\nPress any key...");
  }
}

}  // namespace
