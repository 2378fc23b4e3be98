/*
 * Drives both ends of the IPC channel over real Unix sockets and checks what the code under test
 * returns, sends and logs. EditorEnd plays the peer with a plain listening socket. IpcTest owns
 * one channel variable that the channel calls take by reference and set to null once the
 * connection is gone, so a null pointer is how the tests see a close. Client tests open the
 * channel first and accept second, on one thread. IpcStallTest adds a clock that moves only by
 * hand, so that a peer that stops reading can be aged exactly. The last group waits for lines with
 * a given prefix.
 */
#include "os/ipc.h"

#include "support/testutil.h"
#include "util/clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using testing::HasSubstr;
using testing::Not;

// The zeroed struct and the limit of one byte less than sun_path keep the name null-terminated. A
// longer path is cut, not refused: with the 108 bytes Linux has, at most 107 are copied.
sockaddr_un address_of(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), std::min(path.size(), sizeof addr.sun_path - 1));
  return addr;
}

// The editor's end: a socket listening at a path in the test's folder.
struct EditorEnd {
  std::string path = "editor.sock";
  int listen_fd = -1;
  int fd = -1;

  EditorEnd() {
    listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = address_of(path);
    EXPECT_EQ(bind(listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The backlog lets a client's connect finish before accept is called. Without it the tests
    // could not open the channel and then call take_client on the same thread.
    EXPECT_EQ(listen(listen_fd, 4), 0);
  }
  // The socket file outlives its descriptor, and a bind to an existing path fails, so the name is
  // removed as well.
  ~EditorEnd() {
    hang_up();
    if (listen_fd >= 0) close(listen_fd);
    unlink(path.c_str());
  }
  // Drops a client taken earlier, then blocks until one is waiting. A failed ASSERT leaves only
  // this function; the calling test runs on with fd at -1.
  void take_client() {
    hang_up();
    fd = accept(listen_fd, nullptr, nullptr);
    ASSERT_GE(fd, 0);
  }
  void send_text(const std::string& text) const {
    // A blocking send on a stream socket returns once the whole text is handed over, so it can
    // wait for the reader when the text is larger than the socket buffer. MSG_NOSIGNAL turns a
    // vanished reader into an error return instead of a SIGPIPE that would end the test program.
    ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }
  // Reads until want bytes have come or a second has passed.
  std::string receive(size_t want) const { return receive_on(fd, want); }
  // Static, so that a test holding just a descriptor can use it. The result can be shorter than
  // want (time up, peer closed) or longer, since each recv takes up to 4096 bytes; callers
  // therefore compare the whole text. A negative recv, such as nothing waiting yet, is retried
  // until the deadline.
  static std::string receive_on(int fd, size_t want) {
    std::string text;
    // Taken from the real steady clock, so the wait ends even in tests where
    // clock_source.monotonic stands still.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    char buf[4096];
    while (text.size() < want && std::chrono::steady_clock::now() < deadline) {
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) text.append(buf, n);
      else if (n == 0) break;
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return text;
  }
  void hang_up() {
    if (fd >= 0) close(fd);
    // Marks the descriptor as gone, which makes a second call, such as the one from the
    // destructor, do nothing.
    fd = -1;
  }
};

// CHANNEL_INPUT_LINE until it gives a line, the channel closes or a second passes.
int input_line_soon(IPCChannel*& channel, std::string& line) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // The pointer is a reference to the caller's variable, so a close inside CHANNEL_INPUT_LINE ends
  // the loop at once. A return of 0 can mean a close or a timeout; the caller tells them apart by
  // looking at channel.
  while (channel && std::chrono::steady_clock::now() < deadline) {
    if (CHANNEL_INPUT_LINE(channel, line)) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

class IpcTest : public testing::Test {
 protected:
  // Runs after the test body's locals are destroyed, so an EditorEnd has already hung up by now.
  // It is also reached with a null channel, after the tests in which the channel closed or never
  // opened.
  void TearDown() override { CHANNEL_CLOSE(channel); }
  IPCChannel* channel = nullptr;
};

TEST_F(IpcTest, ClientExchangesLinesWithTheEditor) {
  EditorEnd editor;
  ASSERT_TRUE(CHANNEL_OPEN_CLIENT(channel, editor.path));
  ASSERT_NE(channel, nullptr);
  editor.take_client();

  EXPECT_TRUE(CHANNEL_WRITE_LINE(channel, "hello"));
  EXPECT_TRUE(CHANNEL_WRITE_LINE(channel, ""));
  EXPECT_TRUE(CHANNEL_WRITE(channel, "M file.lmp\n"));
  // 18 bytes: "hello" and its newline are 6, the empty line is 1, and "M file.lmp" with the
  // newline from the test's own text is 11. CHANNEL_WRITE adds no newline, CHANNEL_WRITE_LINE
  // does.
  EXPECT_EQ(editor.receive(18), "hello\n\nM file.lmp\n");

  // Two lines arriving together, the second with CR LF; then nothing waiting.
  editor.send_text("first\nsecond\r\n");
  std::string line;
  ASSERT_EQ(input_line_soon(channel, line), 1);
  EXPECT_EQ(line, "first");
  // No waiting loop is needed, because both lines went out in one send. Only the LF is taken off;
  // the CR stays part of the line.
  EXPECT_EQ(CHANNEL_INPUT_LINE(channel, line), 1);
  EXPECT_EQ(line, "second\r");
  // A call that finds no line must still empty the output, so an old value is planted to show that
  // it does.
  line = "stale";
  EXPECT_EQ(CHANNEL_INPUT_LINE(channel, line), 0);
  EXPECT_EQ(line, "");
  EXPECT_NE(channel, nullptr);

  const std::string long_line(1200, 'q');
  editor.send_text(long_line + "\n");
  ASSERT_EQ(input_line_soon(channel, line), 1);
  EXPECT_EQ(line, long_line);
}

// A peer that stops half-way through a line doesn't hold the reader: the
// line is handed out whole once its end has come.
TEST_F(IpcTest, ALineThatHasBegunIsHandedOutWhenItsEndComes) {
  EditorEnd editor;
  ASSERT_TRUE(CHANNEL_OPEN_CLIENT(channel, editor.path));
  editor.take_client();
  editor.send_text("par");
  std::string line;
  // Takes the full second: "par" has no newline, so each try gives 0 and an empty line while the
  // channel keeps the three bytes.
  EXPECT_EQ(input_line_soon(channel, line), 0);
  EXPECT_EQ(line, "");
  ASSERT_NE(channel, nullptr);
  editor.send_text("tial\nnext");
  // The kept "par" and the new "tial" make one line. "next" stays behind as the start of another,
  // which the next call must not hand out before its newline arrives.
  EXPECT_EQ(input_line_soon(channel, line), 1);
  EXPECT_EQ(line, "partial");
  EXPECT_EQ(CHANNEL_INPUT_LINE(channel, line), 0);
  editor.send_text("\n");
  EXPECT_EQ(input_line_soon(channel, line), 1);
  EXPECT_EQ(line, "next");
}

TEST_F(IpcTest, AnOverlongLineComesInPieces) {
  EditorEnd editor;
  ASSERT_TRUE(CHANNEL_OPEN_CLIENT(channel, editor.path));
  editor.take_client();
  const size_t cap = 1 << 20;
  // Sent from its own thread because this send blocks once the socket buffer is full, and only the
  // reads below make room. On one thread the two would wait for each other.
  std::thread writer([&] { editor.send_text(std::string(cap + 5, 'x') + "\nnext\n"); });
  std::string line;
  ASSERT_EQ(input_line_soon(channel, line), 1);
  // The line is 1048581 bytes long. The first piece is cut at 1048576, the other 5 come as a line
  // of their own, and the newline after them ends that piece without producing an empty line.
  EXPECT_EQ(line.size(), cap);
  ASSERT_EQ(input_line_soon(channel, line), 1);
  EXPECT_EQ(line, "xxxxx");
  ASSERT_EQ(input_line_soon(channel, line), 1);
  EXPECT_EQ(line, "next");
  writer.join();
}

TEST_F(IpcTest, ThePeerClosingClosesTheChannel) {
  EditorEnd editor;
  ASSERT_TRUE(CHANNEL_OPEN_CLIENT(channel, editor.path));
  editor.take_client();
  editor.send_text("last\n");
  // Bytes sent before the hang-up stay readable, so the channel must give "last" first and notice
  // the end on the following call.
  editor.hang_up();

  std::string line;
  ASSERT_EQ(input_line_soon(channel, line), 1);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(CHANNEL_INPUT_LINE(channel, line), 0);
  EXPECT_EQ(channel, nullptr);
  EXPECT_THAT(log_text(), HasSubstr("pipe read error (closing): "));

  // Later use of the dead variable fails quietly.
  const std::string before = log_text();
  EXPECT_FALSE(CHANNEL_WRITE_LINE(channel, "anyone?"));
  EXPECT_EQ(CHANNEL_INPUT_LINE(channel, line), 0);
  EXPECT_EQ(log_text(), before);
}

TEST_F(IpcTest, WritingToAPeerThatHasGoneClosesTheChannel) {
  EditorEnd editor;
  ASSERT_TRUE(CHANNEL_OPEN_CLIENT(channel, editor.path));
  editor.take_client();
  editor.hang_up();
  // A Unix socket reports a closed peer on the first write, so a single call is enough. The 6 in
  // the log text is "hello" plus its newline.
  EXPECT_FALSE(CHANNEL_WRITE_LINE(channel, "hello"));
  EXPECT_EQ(channel, nullptr);
  EXPECT_THAT(log_text(), HasSubstr("channel_write error (closing) (wrote 0 of 6): "));
}

// ---- A peer that doesn't read

double fake_now = 0;
// A plain function reading a global, because clock_source.monotonic holds an ordinary function
// pointer and cannot carry a fixture's state.
double fake_clock() { return fake_now; }

// The monotonic clock stands still unless the test moves it.
class IpcStallTest : public IpcTest {
 protected:
  void SetUp() override {
    saved_ = clock_source.monotonic;
    fake_now = 1000;
    clock_source.monotonic = &fake_clock;
  }
  void TearDown() override {
    // The real clock comes back before the base class closes its channel, so that close does not
    // run on a clock that stands still.
    clock_source.monotonic = saved_;
    IpcTest::TearDown();
  }
  // Writes lines of 5000 bytes until more than least wait in the channel: the
  // socket is full.
  static void fill(IPCChannel*& channel, std::string& sent, size_t least = 0) {
    const std::string line(4999, 'w');
    // With least at 0 the loop stops at the first line that doesn't fit the socket whole. The
    // limit of 10000 lines, about 50 MB, ends the loop if writes never start to wait.
    for (int i = 0; i < 10000 && channel_waiting_bytes(channel) <= least; ++i) {
      // The number replaces the first characters and the length stays the same: for 12 it is "12"
      // and 4997 letters, 5000 bytes with the newline. Differing lines let a lost or swapped one
      // show up in the comparison.
      const std::string numbered = std::to_string(i) + line.substr(std::to_string(i).size());
      ASSERT_TRUE(CHANNEL_WRITE_LINE(channel, numbered));
      sent += numbered + "\n";
    }
    ASSERT_GT(channel_waiting_bytes(channel), least);
  }
  double (*saved_)() = nullptr;
};

TEST_F(IpcStallTest, WritesToAPeerThatReadsNothingReturnAndWaitInOrder) {
  EditorChannel editor;
  std::string sent;
  fill(editor.channel, sent);
  const std::string last = "after the socket filled";
  ASSERT_TRUE(CHANNEL_WRITE_LINE(editor.channel, last));
  sent += last + "\n";
  // Succeeds although the peer has read nothing: bytes still waiting are no failure as long as the
  // stall time has not passed, and the clock is standing still.
  EXPECT_TRUE(CHANNEL_FLUSH(editor.channel));

  // The peer reads; later flushes (here from reads) hand over the rest, in order.
  std::string got;
  std::string line;
  for (int i = 0; i < 10000 && got.size() < sent.size(); ++i) {
    // Each turn empties the socket from the peer's side; the input call after it then moves more
    // waiting bytes into the room just made. Neither step alone would bring everything across.
    got += EditorEnd::receive_on(editor.fd, sent.size() - got.size());
    CHANNEL_INPUT_LINE(editor.channel, line);
  }
  EXPECT_EQ(got.size(), sent.size());
  // Compared as a bool, so that a failure doesn't print both long texts.
  EXPECT_TRUE(got == sent);
  EXPECT_EQ(channel_waiting_bytes(editor.channel), 0u);
  EXPECT_NE(editor.channel, nullptr);
}

TEST_F(IpcStallTest, APeerThatReadsNothingForTheStallTimeIsGone) {
  EditorChannel editor;
  std::string sent;
  // Enough must wait that the one read of at most 65536 bytes further down makes room for a part
  // of it only. With an empty queue there would be no stall left to time.
  fill(editor.channel, sent, 200000);
  std::string line;
  // With the 5 s the log text names, the clock goes from 1000 to 1004.5, just short of the limit.
  // The read and the input call there restart the time, so 1009 is still within it, and 1009.5,
  // exactly 5 s after the restart, closes the channel.
  fake_now += kChannelStallSeconds - 0.5;
  EXPECT_TRUE(CHANNEL_FLUSH(editor.channel));

  // Reading a little makes room: the time starts again.
  char buf[65536];
  ASSERT_GT(recv(editor.fd, buf, sizeof buf, MSG_DONTWAIT), 0);
  EXPECT_EQ(CHANNEL_INPUT_LINE(editor.channel, line), 0);
  fake_now += kChannelStallSeconds - 0.5;
  EXPECT_EQ(CHANNEL_INPUT_LINE(editor.channel, line), 0);
  ASSERT_NE(editor.channel, nullptr);
  EXPECT_GT(channel_waiting_bytes(editor.channel), 0u);
  EXPECT_THAT(log_text(), Not(HasSubstr("has read nothing")));

  fake_now += 0.5;
  EXPECT_EQ(CHANNEL_INPUT_LINE(editor.channel, line), 0);
  EXPECT_EQ(editor.channel, nullptr);
  EXPECT_THAT(log_text(), HasSubstr("! channel_write error (closing): the other end has read nothing for 5 s ("));
  EXPECT_FALSE(CHANNEL_WRITE_LINE(editor.channel, "too late"));
}

TEST_F(IpcStallTest, WhatWaitsForAPeerThatReadsNothingIsBounded) {
  EditorChannel editor;
  std::string sent;
  fill(editor.channel, sent);
  const std::string line(4999, 'b');
  size_t most = 0;
  int writes = 0;
  while (editor.channel && writes < 100000) {
    const bool ok = CHANNEL_WRITE_LINE(editor.channel, line);
    ++writes;
    // Only accepted writes count: the refused one closes the channel and leaves nothing to
    // measure.
    if (ok) most = std::max(most, channel_waiting_bytes(editor.channel));
  }
  EXPECT_EQ(editor.channel, nullptr);
  EXPECT_LE(most, kChannelMaxWaitingBytes);
  // A line is refused only when it no longer fits. Had 5000 bytes or more been free, another line
  // would have gone in, so the highest level lies less than one line below the limit. The clock
  // stands still, so the stall time can't be what closed the channel.
  EXPECT_GT(most, kChannelMaxWaitingBytes - 5000);
  EXPECT_THAT(log_text(), HasSubstr("channel_write error (closing) (wrote 0 of 5000): the other end is not reading ("));
}

TEST_F(IpcStallTest, AClosePassesOnWhatWaitsAndLogsWhatThePeerNeverTakes) {
  {
    // The peer reads a moment after the close began: the reply queued last comes through.
    EditorChannel editor;
    std::string sent;
    fill(editor.channel, sent);
    ASSERT_TRUE(CHANNEL_WRITE_LINE(editor.channel, "Q "));
    sent += "Q \n";
    std::string got;
    const int fd = editor.fd;
    // The thread gets the descriptor and the length as copies, since CHANNEL_CLOSE works on editor
    // meanwhile. The 50 ms delay makes the close start with bytes still waiting, so it has to keep
    // sending while the reader catches up.
    std::thread reader([&got, fd, want = sent.size()] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      got = EditorEnd::receive_on(fd, want);
    });
    CHANNEL_CLOSE(editor.channel);
    // got belongs to the reader until this join; it may be compared only afterwards.
    reader.join();
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
    EXPECT_THAT(log_text(), Not(HasSubstr("waiting bytes not taken")));
  }
  {
    // A peer that never reads: the close gives up after its time and says so.
    EditorChannel editor;
    std::string sent;
    fill(editor.channel, sent);
    // Measured with the real clock. The fake one never moves here, and the close must end all the
    // same.
    const auto start = std::chrono::steady_clock::now();
    CHANNEL_CLOSE(editor.channel);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(kChannelCloseDrainMs));
    EXPECT_THAT(log_text(), HasSubstr("waiting bytes not taken by the other end"));
  }
}

TEST_F(IpcTest, FailedOpensLeaveTheVariableNull) {
  write_file_bytes("plain.txt", "not a socket");
  struct Case {
    const char* what;
    std::string name;
  } cases[] = {
      {"nothing there", "nobody.sock"},
      {"a regular file", "plain.txt"},
      {"a name too long for a socket", std::string(200, 'n')},
      {"an empty name", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Remembers where the log ended, so that each case has to produce its own message and can't
    // pass on one from an earlier case.
    const size_t before = log_text().size();
    EXPECT_FALSE(CHANNEL_OPEN_CLIENT(channel, c.name));
    EXPECT_EQ(channel, nullptr);
    EXPECT_THAT(log_text().substr(before), HasSubstr("channel_open_client: could not open: "));
  }
  EXPECT_EQ(read_file_bytes("plain.txt"), "not a socket");
}

TEST_F(IpcTest, OpeningIntoAHeldVariableClosesTheOldChannel) {
  EditorEnd editor;
  ASSERT_TRUE(CHANNEL_OPEN_CLIENT(channel, editor.path));
  editor.take_client();
  int first = editor.fd;
  // Takes the first connection out of EditorEnd's hands, so that only the channel's side can have
  // closed it when recv below reports the end.
  editor.fd = -1;
  // The listener's backlog completes this second connect; nobody accepts it, and the test needs
  // only the state of the first one.
  ASSERT_TRUE(CHANNEL_OPEN_CLIENT(channel, editor.path));
  EXPECT_THAT(log_text(), HasSubstr("channel_open_client: forgot to close"));
  char c;
  EXPECT_EQ(recv(first, &c, 1, 0), 0);  // the first connection was closed
  close(first);
}

TEST_F(IpcTest, ServerEndTakesOneClient) {
  const std::string path = "server.sock";
  ASSERT_TRUE(CHANNEL_OPEN_SERVER(channel, path));
  struct stat st;
  // lstat looks at the entry itself and would not follow a link, so the check is on the very name
  // the server created.
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A timeout is not a failure of the channel: it stays open, and a later wait can still take a
  // client.
  EXPECT_FALSE(CHANNEL_WAIT_FOR_CLIENT_CONNECTION(channel, 30));
  EXPECT_THAT(log_text(), HasSubstr("timeout while waiting for channel connection"));
  ASSERT_NE(channel, nullptr);

  IPCChannel* client = nullptr;
  // Connects before the server waits, which works because opening the server already listens. The
  // wait that follows finds the client queued.
  ASSERT_TRUE(CHANNEL_OPEN_CLIENT(client, path));
  EXPECT_TRUE(CHANNEL_WAIT_FOR_CLIENT_CONNECTION(channel, 1000));
  EXPECT_THAT(log_text(), HasSubstr("Channel connection received (after "));
  // With a client already taken, even a wait of 0 ms answers true.
  EXPECT_TRUE(CHANNEL_WAIT_FOR_CLIENT_CONNECTION(channel, 0));

  std::string line;
  EXPECT_TRUE(CHANNEL_WRITE_LINE(channel, "to client"));
  ASSERT_EQ(input_line_soon(client, line), 1);
  EXPECT_EQ(line, "to client");
  EXPECT_TRUE(CHANNEL_WRITE_LINE(client, "to server"));
  ASSERT_EQ(input_line_soon(channel, line), 1);
  EXPECT_EQ(line, "to server");

  // A second client is refused.
  IPCChannel* second = nullptr;
  EXPECT_FALSE(CHANNEL_OPEN_CLIENT(second, path));

  // Closing the server removes its socket; the client sees the end.
  CHANNEL_CLOSE(channel);
  EXPECT_NE(lstat(path.c_str(), &st), 0);
  EXPECT_EQ(CHANNEL_INPUT_LINE(client, line), 0);
  EXPECT_EQ(client, nullptr);
}

TEST_F(IpcTest, ServerEndBeforeAndWithoutWaiting) {
  const std::string path = "server.sock";
  ASSERT_TRUE(CHANNEL_OPEN_SERVER(channel, path));
  std::string line;
  EXPECT_EQ(CHANNEL_INPUT_LINE(channel, line), 0);  // no client yet: nothing has arrived
  ASSERT_NE(channel, nullptr);
  // A write, unlike a read, needs a client. With none connected it fails and closes the channel,
  // which also frees the path for the second open below.
  EXPECT_FALSE(CHANNEL_WRITE_LINE(channel, "into the void"));
  EXPECT_EQ(channel, nullptr);

  // A client that connected is taken by the first write.
  ASSERT_TRUE(CHANNEL_OPEN_SERVER(channel, path));
  IPCChannel* client = nullptr;
  ASSERT_TRUE(CHANNEL_OPEN_CLIENT(client, path));
  EXPECT_TRUE(CHANNEL_WRITE_LINE(channel, "hi"));
  EXPECT_EQ(input_line_soon(client, line), 1);
  EXPECT_EQ(line, "hi");
  CHANNEL_CLOSE(client);
}

TEST_F(IpcTest, ServerEndNeverReplacesAFile) {
  write_file_bytes("taken", "keep me");
  EXPECT_FALSE(CHANNEL_OPEN_SERVER(channel, "taken"));
  EXPECT_EQ(channel, nullptr);
  EXPECT_THAT(log_text(), HasSubstr("Could not open IPC channel: "));
  EXPECT_EQ(read_file_bytes("taken"), "keep me");

  IPCChannel* none = nullptr;
  EXPECT_FALSE(CHANNEL_WAIT_FOR_CLIENT_CONNECTION(none, 0));
  EditorEnd editor;
  ASSERT_TRUE(CHANNEL_OPEN_CLIENT(channel, editor.path));
  // This channel is a client's end, which has no connections to wait for, so the call fails with
  // an error and not with a timeout.
  EXPECT_FALSE(CHANNEL_WAIT_FOR_CLIENT_CONNECTION(channel, 0));
  EXPECT_THAT(log_text(), HasSubstr("error waiting for channel connection: "));
}

TEST_F(IpcTest, FileHandleToReadableFile) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "abc\r\ndef", 8), 8);
  // With the only write end closed, the stream would meet its end after the 8 bytes instead of
  // blocking.
  close(p[1]);
  std::FILE* stream = FILE_HANDLE_TO_READABLE_FILE(p[0], "test");
  ASSERT_NE(stream, nullptr);
  char buf[16];
  ASSERT_NE(std::fgets(buf, sizeof buf, stream), nullptr);
  // The CR is still there: the stream does no line-end translation.
  EXPECT_STREQ(buf, "abc\r\n");
  std::fclose(stream);

  EXPECT_EQ(FILE_HANDLE_TO_READABLE_FILE(-1, "test"), nullptr);
  EXPECT_THAT(log_text(), HasSubstr("test: _fdopen failed"));
}

// ---- Waiting for a message (CHANNEL_WAIT_FOR_MSG)

TEST_F(IpcTest, WaitForMsgSkipsAndLogsOtherLines) {
  EditorChannel editor;
  ASSERT_NE(editor.channel, nullptr);
  editor.send_text("X 1\nM a.bin\nM b.bin\r\n");
  std::string line;
  EXPECT_TRUE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 1000));
  EXPECT_EQ(line, "M a.bin");
  // Already in the stream's buffer: found without new data; the CR stays.
  EXPECT_TRUE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 1000));
  EXPECT_EQ(line, "M b.bin\r");
  EXPECT_THAT(read_file_bytes("g_debug.txt"),
              HasSubstr("! warning: channel_wait_for_msg discarding message: X 1\r\n"));
  // Nothing is left to read, so the 50 ms run out. That leaves the channel open and logs a line
  // without the leading "!" that the discard warning carries.
  EXPECT_FALSE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 50));
  EXPECT_NE(editor.channel, nullptr);
  std::string log = read_file_bytes("g_debug.txt");
  EXPECT_THAT(log, HasSubstr("channel_wait_for_msg timed out\r\n"));
  EXPECT_THAT(log, testing::Not(HasSubstr("! channel_wait_for_msg timed out")));
}

TEST_F(IpcTest, WaitForMsgTakesLinesThatArriveInPieces) {
  EditorChannel editor;
  const std::string big(1200, 'b');
  std::thread sender([&] {
    editor.send_text("M a");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    editor.send_text(big + "\nM with");
    // The length is given because the text starts with a null byte, at which a plain C string
    // would end. Together with "M with" it makes a line of 10 bytes, null included.
    editor.send_text(std::string("\0nul\n", 5));
  });
  std::string line;
  EXPECT_TRUE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 2000));
  // After the join everything has been sent, so the next wait finds its line complete.
  sender.join();
  EXPECT_EQ(line, "M a" + big);
  EXPECT_TRUE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 1000));
  EXPECT_EQ(line, std::string("M with\0nul", 10));
  EXPECT_FALSE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 30));
}

TEST_F(IpcTest, WaitForMsgEndsWhenTheChannelCloses) {
  EditorChannel editor;
  editor.send_text("X 1\n");
  close(editor.fd);
  editor.fd = -1;
  std::string line;
  // Ends well before its 5000 ms: "X 1" is skipped, then the end of the connection closes the
  // channel. The last call below shows that a null channel gives false as well.
  EXPECT_FALSE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 5000));
  EXPECT_EQ(editor.channel, nullptr);
  std::string log = read_file_bytes("g_debug.txt");
  EXPECT_THAT(log, HasSubstr("pipe read error (closing): "));
  EXPECT_THAT(log, HasSubstr("! channel_wait_for_msg: channel closed\r\n"));
  EXPECT_FALSE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 10));
}

}  // namespace
