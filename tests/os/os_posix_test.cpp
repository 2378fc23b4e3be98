/*
 * Exercises the POSIX side of the operating-system layer against the real kernel: files, locks,
 * thread keys, drives, environment lookups, text conversion and the backend hooks. The tests
 * create files under relative names and compare whole listings of the current folder and the whole
 * log, so each relies on starting in an empty folder with an empty log. Behaviour that needs a
 * second process, such as lock conflicts or a debugger stop, is produced with fork, and the child
 * reports back through its exit status. Cases that depend on permissions, ptrace or a second file
 * system skip themselves where the machine can't produce them.
 */
#include "os/os_posix.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <langinfo.h>
#include <set>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Counts overlapping matches, since each search resumes one character after the last hit: "aa"
// occurs twice in "aaa". The retry test relies on this for exact numbers of log messages.
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Follows links and keeps the permission bits plus setuid, setgid and sticky. A result of 0 means
// either that stat failed or that no bit is set, so compare it with a non-zero mode.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Whole seconds only; -1 stands for a path that can't be examined.
int64_t mtime_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

// Runs body in a child process; its result (0..255) is the child's exit code.
int in_child(int (*body)(const std::string&), const std::string& arg) {
  // Flushes before forking, because the child gets a copy of unwritten stdio buffers and the same
  // text could otherwise come out twice.
  fflush(nullptr);
  pid_t pid = fork();
  // _exit ends the child without running exit handlers or returning into the test runner, which
  // would otherwise carry on in two processes. Only the low 8 bits of the result reach the parent.
  if (pid == 0) _exit(body(arg));
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal yields 255, which has every bit set and so can't match the bit
  // masks the lock test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// The effective user is what permission checks look at. Root passes them, so tests that expect a
// refusal must be skipped for it.
bool root() { return geteuid() == 0; }

// Leaves out every name with a leading dot, which covers "." and ".." but also hidden files. The
// order is whatever readdir gives, so sort before comparing more than one name. A folder that
// can't be opened gives an empty list.
std::vector<std::string> entries_of(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

}  // namespace

// ---- Start-up and errors ----------------------------------------------------

TEST(OsPosixTest, MainThreadIsTheOneThatRanInit) {
  // The thread calling OS_INIT here is the one later recognised as the main thread, so the check
  // below must run on the same thread.
  OS_INIT();
  EXPECT_TRUE(ON_MAIN_THREAD());
  // Starts out true so that the final check passes only if the second thread really stored false.
  // The join makes that store visible here.
  bool other = true;
  std::thread([&] { other = ON_MAIN_THREAD(); }).join();
  EXPECT_FALSE(other);
}

// Covers the three ways of naming an error: an explicit number, -1, and no argument, where the
// last two read errno. The unknown number 123456 appears in hex as 0x1e240, and the 0x16 after it
// is 22, EINVAL on Linux, from the failed lookup.
TEST(OsPosixTest, ErrorTexts) {
  EXPECT_STREQ(win_error_str(ENOENT), "No such file or directory");
  errno = EACCES;
  EXPECT_STREQ(win_error_str(-1), "Permission denied");
  // Set again because the call above may have changed errno, and this one reads it too.
  errno = EACCES;
  EXPECT_STREQ(win_error_str(), "Permission denied");
  // A number the system has no text for names itself and the failure.
  EXPECT_STREQ(win_error_str(123456), "error 0x1e240; strerror_r failed: error 0x16");
  // Goes through codes 1 to 139. The emptiness check has to be fatal, since back() on an empty
  // string is undefined.
  for (int code = 1; code < 140; code++) {
    std::string text = win_error_str(code);
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_NE(text.back(), '\n') << code;
    EXPECT_NE(text.back(), '\r') << code;
  }
}

TEST(OsPosixTest, ProcessId) { EXPECT_EQ(GET_PROCESS_ID(), static_cast<int32_t>(getpid())); }

// The statement runs in a child process of its own, so the abort doesn't end the test run. The
// empty pattern accepts whatever is written to stderr.
TEST(OsPosixTest, InterruptSelfWithoutDebuggerAborts) {
  EXPECT_EXIT(INTERRUPT_SELF(), testing::KilledBySignal(SIGABRT), "");
}

// The parent plays the debugger and expects three events in this order: the child's own SIGSTOP,
// the SIGTRAP from INTERRUPT_SELF, and a normal exit with 0. The last shows that execution
// continues after the trap once a debugger resumes it.
TEST(OsPosixTest, InterruptSelfStopsInAttachedDebugger) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // 77 is a private exit code by which the child says that tracing was refused; the parent turns
    // it into a skip instead of a failure.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(77);
    raise(SIGSTOP);  // lets the tracer see that tracing is in place
    INTERRUPT_SELF();
    _exit(0);
  }
  int status = 0;
  // A traced child's stops are reported by waitpid without the WUNTRACED flag, so the first return
  // is either the stop or the early exit with 77.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "ptrace is not permitted here";
  ASSERT_TRUE(WIFSTOPPED(status));
  ASSERT_EQ(WSTOPSIG(status), SIGSTOP);
  // The null last argument resumes the child without delivering the SIGSTOP to it, otherwise it
  // would stop again instead of reaching INTERRUPT_SELF.
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WSTOPSIG(status), SIGTRAP);
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);  // the debugger swallows the trap
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- Moves and copies -------------------------------------------------------

TEST(OsPosixTest, RenameReplacesExistingFile) {
  // The target exists beforehand, so the move must overwrite it. The log has to stay empty: a move
  // that works the first time reports nothing.
  write_file_bytes("a", "new");
  write_file_bytes("b", "old");
  EXPECT_TRUE(OS_RENAME("a", "b"));
  EXPECT_FALSE(exists("a"));
  EXPECT_EQ(read_file_bytes("b"), "new");
  EXPECT_EQ(log_text(), "");
}

// POSIX rename() succeeds without doing anything when both names are hard links to one file. The
// source would then remain, so OS_RENAME has to remove it itself to keep the promise of a move.
TEST(OsPosixTest, RenameOntoAnotherLinkOfTheSameFileRemovesTheSource) {
  write_file_bytes("a", "data");
  ASSERT_EQ(link("a", "b"), 0);
  EXPECT_TRUE(OS_RENAME("a", "b"));
  EXPECT_FALSE(exists("a"));
  EXPECT_EQ(read_file_bytes("b"), "data");
  // The same entry under two spellings is left alone.
  ASSERT_EQ(mkdir("d", 0755), 0);
  // After the first move "b" is the only name left for the data, and both spellings lead to that
  // one entry. Removing the "source" here would destroy the file.
  EXPECT_TRUE(OS_RENAME("b", "d/../b"));
  EXPECT_EQ(read_file_bytes("b"), "data");
}

TEST(OsPosixTest, RenameAcrossFileSystems) {
  struct stat here, shm;
  // Differing device numbers mean that a plain rename() can't do the move, which forces the
  // copying path. If both folders share a device there is nothing to test.
  if (stat(".", &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  // A writable array, because mkstemp replaces the X characters in place with the name it chose.
  char source[] = "/dev/shm/os_posix_test_XXXXXX";
  int fd = mkstemp(source);
  if (fd < 0) GTEST_SKIP() << "/dev/shm is not writeable";
  ASSERT_EQ(write(fd, "moved", 5), 5);
  close(fd);
  // mkstemp creates files with 0600, so 0640 shows that the mode is carried over from the source
  // at the time of the move.
  ASSERT_EQ(chmod(source, 0640), 0);
  write_file_bytes("dest", "old contents");

  EXPECT_TRUE(OS_RENAME(source, "dest"));
  EXPECT_FALSE(exists(source));
  EXPECT_EQ(read_file_bytes("dest"), "moved");
  EXPECT_EQ(mode_of("dest"), 0640u);
  // The listing must hold the destination alone, so a visible temporary file left by the copy
  // would fail the test.
  EXPECT_EQ(entries_of("."), std::vector<std::string>{"dest"});
  EXPECT_EQ(log_text(), "");  // a move across file systems is not a failure
  // The source lies outside the test's folder, so it is removed here in case the move left it
  // behind.
  unlink(source);
}

// With the source missing, both the rename and the copy fallback fail in each of four attempts,
// giving four log lines of each kind. Between four attempts lie three pauses, hence three "trying
// again" lines. The destination must survive all of it.
TEST(OsPosixTest, RenameThatKeepsFailingRetriesFourTimes) {
  write_file_bytes("dest", "kept");
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(OS_RENAME("missing", "dest"));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // The pauses grow as 50 times the square of the attempt: 50, 200 and 450, so at least 700 ms in
  // total. Only a lower bound is checked, since a busy machine may take longer.
  EXPECT_GE(ms.count(), 50 + 200 + 450);
  std::string log = log_text();
  EXPECT_EQ(count_of(log, "! Error: rename(missing, dest) failed: No such file or directory"), 4);
  EXPECT_EQ(count_of(log, "! Error: copy_file_replacing(missing,dest) failed: No such file or directory"), 4);
  EXPECT_EQ(count_of(log, " ...trying again"), 3);
  EXPECT_EQ(read_file_bytes("dest"), "kept");
}

TEST(OsPosixTest, RenameFallsBackToCopyWhenTheMoveIsRefused) {
  // For root the rename would simply succeed, and the fallback would not be reached.
  if (root()) GTEST_SKIP() << "root ignores folder permissions";
  ASSERT_EQ(mkdir("locked", 0755), 0);
  write_file_bytes("locked/a", "data");
  ASSERT_EQ(chmod("locked", 0555), 0);  // its entries can be neither moved nor removed
  // Success here means that the destination has the contents. The source stays because its folder
  // can't be changed, and that is only logged, so callers can't take true as proof that the old
  // name is gone.
  EXPECT_TRUE(OS_RENAME("locked/a", "b"));
  EXPECT_EQ(read_file_bytes("b"), "data");
  std::string log = log_text();
  EXPECT_NE(log.find("rename(locked/a, b) failed: Permission denied"), std::string::npos);
  EXPECT_NE(log.find(" ...copied file instead"), std::string::npos);
  EXPECT_NE(log.find(" ...but unlink(locked/a) failed: Permission denied"), std::string::npos);
  // Write permission is given back so that the folder's contents can be deleted afterwards.
  chmod("locked", 0755);
}

TEST(OsPosixTest, CopyReplacesExistingFileAndKeepsModeAndTime) {
  // 200003 bytes with a distinct tail: a copy that works in blocks must also get the last, partly
  // filled one right.
  write_file_bytes("src", std::string(200000, 'x') + "end");
  ASSERT_EQ(chmod("src", 0604), 0);
  // The first entry is the access time, the second the modification time. Both lie far in the
  // past, so a copy stamped with the current time can't match.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "src", times, 0), 0);
  write_file_bytes("dst", "old");

  EXPECT_TRUE(COPY_FILE_REPLACING("src", "dst"));
  EXPECT_EQ(read_file_bytes("dst"), read_file_bytes("src"));
  EXPECT_EQ(mode_of("dst"), 0604u);
  EXPECT_EQ(mtime_of("dst"), 1000000000);
  EXPECT_EQ(read_file_bytes("src").size(), 200003u);  // the source is untouched
  // Sorted because folder order is unspecified.
  std::vector<std::string> names = entries_of(".");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dst", "src"}));  // no temporary file left
}

// Three different failures: the source is missing, the source is a folder, and the destination's
// folder is missing. Each must return false, log its own reason and leave the old contents of dst
// in place, so nothing may be truncated before the copy is known to work.
TEST(OsPosixTest, FailedCopyKeepsTheDestination) {
  write_file_bytes("dst", "old");
  ASSERT_EQ(mkdir("folder", 0755), 0);
  EXPECT_FALSE(COPY_FILE_REPLACING("missing", "dst"));
  EXPECT_FALSE(COPY_FILE_REPLACING("folder", "dst"));
  EXPECT_FALSE(COPY_FILE_REPLACING("dst", "nofolder/dst"));
  EXPECT_EQ(read_file_bytes("dst"), "old");
  std::string log = log_text();
  EXPECT_NE(log.find("! Error: copy_file_replacing(missing,dst) failed: No such file or directory"),
            std::string::npos);
  EXPECT_NE(log.find("copy_file_replacing(folder,dst) failed: Is a directory"), std::string::npos);
  EXPECT_NE(log.find("copy_file_replacing(dst,nofolder/dst) failed: No such file or directory"),
            std::string::npos);
}

// ---- The read-only bit ------------------------------------------------------

TEST(OsPosixTest, SetWriteableChangesTheWriteBits) {
  // Setting read-only clears all three write bits: 0664 becomes 0444. Setting writeable again
  // gives 0644 here, so the group's write bit doesn't come back and the pair of calls is not an
  // exact undo.
  write_file_bytes("f", "x");
  ASSERT_EQ(chmod("f", 0664), 0);
  EXPECT_TRUE(SETWRITEABLE("f", false));
  EXPECT_EQ(mode_of("f"), 0444u);
  EXPECT_TRUE(SETWRITEABLE("f", true));
  EXPECT_EQ(mode_of("f"), 0644u);
  EXPECT_EQ(log_text(), "");
}

TEST(OsPosixTest, SetWriteableOnMissingFileFails) {
  EXPECT_FALSE(SETWRITEABLE("missing", false));
  EXPECT_NE(log_text().find("! stat(missing) failed: No such file or directory"), std::string::npos);
}

// The folder itself is writable, so by POSIX rules a rename onto f would be allowed despite f's
// mode. The refusal therefore has to come from a check of f's own write permission. Once the bit
// is back, the same copy must succeed.
TEST(OsPosixTest, ReadOnlyFileRefusesWritesAndReplacement) {
  if (root()) GTEST_SKIP() << "root ignores the read-only bit";
  write_file_bytes("f", "original");
  write_file_bytes("other", "replacement");
  ASSERT_TRUE(SETWRITEABLE("f", false));
  EXPECT_LT(open("f", O_WRONLY), 0);
  EXPECT_FALSE(COPY_FILE_REPLACING("other", "f"));
  EXPECT_EQ(read_file_bytes("f"), "original");
  EXPECT_NE(log_text().find("copy_file_replacing(other,f) failed: Permission denied"), std::string::npos);
  ASSERT_TRUE(SETWRITEABLE("f", true));
  EXPECT_TRUE(COPY_FILE_REPLACING("other", "f"));
  EXPECT_EQ(read_file_bytes("f"), "replacement");
}

// ---- File types -------------------------------------------------------------

TEST(OsPosixTest, FileTypes) {
  // Links are judged by their target, so a dangling one counts as nonexistent. The empty path
  // counts as a folder. "file/x", which goes through a plain file, is also nonexistent and not an
  // error, and none of the cases may write to the log.
  write_file_bytes("file", "x");
  ASSERT_EQ(mkdir("folder", 0755), 0);
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  ASSERT_EQ(symlink("file", "link"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  const struct {
    const char* path;
    FileTypeCode type;
  } cases[] = {
      {"", FT_DIRECTORY},          {"file", FT_FILE},          {"folder", FT_DIRECTORY},
      {"folder/", FT_DIRECTORY},   {"fifo", FT_SPECIAL},       {"/dev/null", FT_SPECIAL},
      {"link", FT_FILE},           {"dangling", FT_NONEXISTENT}, {"missing", FT_NONEXISTENT},
      {"missing/x", FT_NONEXISTENT}, {"file/x", FT_NONEXISTENT},
  };
  for (const auto& c : cases) EXPECT_EQ(GET_FILE_TYPE(c.path), c.type) << c.path;
  EXPECT_EQ(log_text(), "");
}

TEST(OsPosixTest, UnreadableFileTypeIsLogged) {
  // A link to itself can't be resolved by any user, so unlike a permission case this works for
  // root too. The 40 in the expected message is ELOOP on Linux.
  ASSERT_EQ(symlink("loop", "loop"), 0);
  EXPECT_EQ(GET_FILE_TYPE("loop"), FT_UNREADABLE);
  EXPECT_NE(log_text().find("! get_file_type(loop): 40 Too many levels of symbolic links"), std::string::npos);
}

TEST(OsPosixTest, FileHandleAndSize) {
  write_file_bytes("f", "12345");
  FILE* f = fopen("f", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GET_FILE_HANDLE(f), fileno(f));
  fclose(f);
  // A null stream is a permitted argument and gives -1, the same value that os_file_size uses
  // below for a missing file and for a folder.
  EXPECT_EQ(GET_FILE_HANDLE(nullptr), -1);
  EXPECT_EQ(os_file_size("f"), 5);
  EXPECT_EQ(os_file_size("missing"), -1);
  ASSERT_EQ(mkdir("d", 0755), 0);
  EXPECT_EQ(os_file_size("d"), -1);
}

// Appends or starts from empty; a link in the file's place is replaced, one
// on the way to it (a linked folder) is followed.
TEST(OsPosixTest, OwnFileIsNeverWrittenThroughALinkInItsPlace) {
  // The lambda returns nothing, which ASSERT_GE requires. A failed assertion leaves only the
  // lambda, not the whole test.
  auto write_own = [](const char* path, bool append, const std::string& text) {
    int fd = open_own_file(path, append);
    ASSERT_GE(fd, 0) << path << ": " << strerror(errno);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  };
  write_own("log", false, "one");
  write_own("log", true, "two");
  EXPECT_EQ(read_file_bytes("log"), "onetwo");
  write_own("log", false, "three");
  EXPECT_EQ(read_file_bytes("log"), "three");

  ASSERT_EQ(mkdir("outside", 0755), 0);
  write_file_bytes("outside/kept", "kept");
  ASSERT_EQ(symlink("outside/kept", "linked"), 0);
  ASSERT_EQ(symlink("outside/absent", "dangling"), 0);
  // Appending through the link would have produced "keptown" in outside/kept. Instead the link is
  // replaced by a new file that starts empty, so "linked" holds just "own".
  write_own("linked", true, "own");
  // An ordinary creating open would follow the dangling link and make outside/absent; the check
  // below shows that this name still doesn't exist.
  write_own("dangling", false, "own too");
  EXPECT_EQ(read_file_bytes("outside/kept"), "kept");
  EXPECT_EQ(GET_FILE_TYPE("outside/absent"), FT_NONEXISTENT);
  EXPECT_EQ(read_file_bytes("linked"), "own");
  EXPECT_EQ(read_file_bytes("dangling"), "own too");

  ASSERT_EQ(symlink("outside", "folder"), 0);
  // Only the last part of the path is protected from links. A linked folder on the way is
  // followed, so the new file appears in outside.
  write_own("folder/new", false, "inside");
  EXPECT_EQ(read_file_bytes("outside/new"), "inside");

  EXPECT_EQ(open_own_file("outside", false), -1);  // a folder isn't opened
  EXPECT_EQ(errno, EISDIR);
}

// ---- Locks ------------------------------------------------------------------

namespace {

// Exit-code bits of the lock checks made by another process.
int other_process_locks(const std::string& path) {
  // Bit 1 means a read lock was granted, 2 a write lock, 4 that TEST_LOCKED reports a lock for
  // mode 0 and 8 for mode 2. 64 marks attempts that took too long, 128 a file that couldn't be
  // opened.
  int result = 0;
  // Opened afresh in the child, because a flock() lock belongs to the open file description. A
  // stream inherited through fork would share the parent's lock and never conflict with it.
  FILE* f = fopen(path.c_str(), "r+b");
  if (!f) return 128;
  auto start = std::chrono::steady_clock::now();
  if (LOCK_FILE_FOR_READ(f, path, 1000)) result |= 1;
  // Released before the next attempt, so that the child's own read lock affects neither the write
  // lock nor the TEST_LOCKED probes that follow.
  UNLOCK_FILE(f);
  if (LOCK_FILE_FOR_WRITE(f, path, 1000)) result |= 2;
  UNLOCK_FILE(f);
  // Both attempts together must finish within 500 ms although 1000 is passed to each: a refused
  // lock is reported at once, not waited for.
  if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500)) result |= 64;
  if (TEST_LOCKED(path, 0)) result |= 4;
  if (TEST_LOCKED(path, 2)) result |= 8;
  fclose(f);
  return result;
}

}  // namespace

TEST(OsPosixTest, LocksBetweenProcesses) {
  // The expected masks show what the two modes ask. Under a read lock the child gets 1 and 8: it
  // can read, and only mode 2 reports a conflict. Under a write lock it gets 4 and 8: neither lock
  // is granted and both modes report one.
  write_file_bytes("data", "contents");
  FILE* f = fopen("data", "r+b");
  ASSERT_NE(f, nullptr);

  // Nothing held: the other process gets both locks.
  EXPECT_EQ(in_child(other_process_locks, "data"), 1 | 2);
  EXPECT_FALSE(TEST_LOCKED("data", 0));
  EXPECT_FALSE(TEST_LOCKED("data", 2));

  // A read lock is shared, and refuses writers.
  ASSERT_TRUE(LOCK_FILE_FOR_READ(f, "data", 1000));
  EXPECT_EQ(in_child(other_process_locks, "data"), 1 | 8);

  // A write lock refuses everyone else, at once.
  UNLOCK_FILE(f);
  ASSERT_TRUE(LOCK_FILE_FOR_WRITE(f, "data", 1000));
  EXPECT_EQ(in_child(other_process_locks, "data"), 4 | 8);

  UNLOCK_FILE(f);
  EXPECT_EQ(in_child(other_process_locks, "data"), 1 | 2);
  fclose(f);
  // A file that doesn't exist counts as not locked.
  EXPECT_FALSE(TEST_LOCKED("missing", 2));
}

TEST(OsPosixTest, RefusedLockIsLogged) {
  write_file_bytes("data", "contents");
  // Two separate opens give two open file descriptions, and flock() treats those as rivals even
  // inside one process, so no child is needed. Read-only streams suffice, since flock() ignores
  // the open mode.
  FILE* mine = fopen("data", "rb");
  FILE* other = fopen("data", "rb");
  ASSERT_TRUE(mine && other);
  ASSERT_TRUE(LOCK_FILE_FOR_WRITE(mine, "data", 1000));
  EXPECT_FALSE(LOCK_FILE_FOR_WRITE(other, "data", 1000));
  EXPECT_FALSE(LOCK_FILE_FOR_READ(other, "data", 1000));
  std::string log = log_text();
  EXPECT_NE(log.find("! lock_file_for_write(data): flock() failed: Resource temporarily unavailable"),
            std::string::npos);
  EXPECT_NE(log.find("! lock_file_for_read(data): flock() failed: Resource temporarily unavailable"),
            std::string::npos);
  fclose(mine);  // closing the file drops its lock
  EXPECT_TRUE(LOCK_FILE_FOR_WRITE(other, "data", 1000));
  fclose(other);
  // A null stream is refused with false.
  EXPECT_FALSE(LOCK_FILE_FOR_READ(nullptr, "none", 0));
}

// ---- Thread-local storage ---------------------------------------------------

TEST(OsPosixTest, ThreadLocalKeys) {
  TlsKey key = TLS_ALLOC_KEY();
  ASSERT_NE(key, TLS_OUT_OF_INDEXES);
  int a = 1, b = 2;
  EXPECT_EQ(TLS_GET(key), nullptr);
  TLS_SET(key, &a);
  EXPECT_EQ(TLS_GET(key), &a);
  // Preset to a non-null value, so that the null found afterwards must have been read by the other
  // thread.
  void* seen = &b;
  std::thread([&] {
    seen = TLS_GET(key);
    TLS_SET(key, &b);
  }).join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(TLS_GET(key), &a);

  // A key allocated again starts out null for every thread.
  TLS_FREE_KEY(key);
  EXPECT_EQ(TLS_GET(key), nullptr);
  // Had this store been kept, it would show up as soon as the same key is handed out again below.
  TLS_SET(key, &b);  // ignored: not allocated
  TlsKey again = TLS_ALLOC_KEY();
  // The next check means something only if the freed key itself comes back, so this must hold
  // first.
  ASSERT_EQ(again, key);
  EXPECT_EQ(TLS_GET(again), nullptr);
  TLS_FREE_KEY(again);
  EXPECT_EQ(TLS_GET(TLS_OUT_OF_INDEXES), nullptr);
}

TEST(OsPosixTest, ThreadLocalKeysRunOut) {
  std::vector<TlsKey> keys;
  for (;;) {
    TlsKey key = TLS_ALLOC_KEY();
    if (key == TLS_OUT_OF_INDEXES) break;
    keys.push_back(key);
    // Bounds the loop in case the allocator never reports that it is exhausted.
    ASSERT_LT(keys.size(), 100000u);
  }
  EXPECT_GE(keys.size(), 64u);
  EXPECT_EQ(std::set<TlsKey>(keys.begin(), keys.end()).size(), keys.size());
  EXPECT_NE(log_text().find("! Error: TlsAlloc failed: Resource temporarily unavailable"), std::string::npos);
  // With every key taken, the one freed here is the only one that can be handed out next, which
  // makes the expected value certain. It is then allocated again, so the final loop frees each key
  // exactly once.
  TLS_FREE_KEY(keys[3]);
  EXPECT_EQ(TLS_ALLOC_KEY(), keys[3]);
  for (TlsKey key : keys) TLS_FREE_KEY(key);  // for the tests after this one
}

// ---- Drives -----------------------------------------------------------------

TEST(OsPosixTest, DriveListResizesTheCallersVector) {
  // The returned count and the vector's size must agree, the root comes first and no drive is
  // listed twice. Every entry ends in a slash and is a folder that can be used right away.
  std::vector<std::string> drives;
  int32_t n = DRIVELIST(drives);
  ASSERT_GE(n, 1);
  ASSERT_EQ(drives.size(), static_cast<size_t>(n));
  EXPECT_EQ(drives[0], "/");
  EXPECT_EQ(std::set<std::string>(drives.begin(), drives.end()).size(), drives.size());
  for (const std::string& d : drives) {
    EXPECT_EQ(d.back(), '/') << d;
    EXPECT_EQ(GET_FILE_TYPE(d), FT_DIRECTORY) << d;
    EXPECT_EQ(HASMEDIA(d), 1) << d;
    EXPECT_FALSE(d.starts_with("/proc/") || d.starts_with("/sys/")) << d;
  }
  // Starting with 40 entries shows that the vector is cut down to the result, not just overwritten
  // at the front.
  std::vector<std::string> big(40, "stale");
  EXPECT_EQ(DRIVELIST(big), n);
  EXPECT_EQ(big, drives);
}

TEST(OsPosixTest, DriveQueries) {
  // An unknown drive gives plain answers, not errors: no media, the label "<not ready>" and not
  // removable. /proc/ exists but isn't removable either.
  EXPECT_EQ(HASMEDIA("/no/such/drive/"), 0);
  EXPECT_EQ(HASMEDIA(""), 0);
  EXPECT_EQ(DRIVELABEL("/no/such/drive/"), "<not ready>");
  EXPECT_NE(DRIVELABEL("/"), "<not ready>");
  EXPECT_FALSE(ISREMOVABLE("/no/such/drive/"));
  EXPECT_FALSE(ISREMOVABLE("/proc/"));
}

TEST(OsPosixTest, ListsAreNewEmptyTemporaryVectors) {
  for (StringDesc* list : {LIST_FILES(), LIST_SUBDIRS()}) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(array_length(list), 0);
    EXPECT_TRUE(array_is_temp(list));
    EXPECT_EQ(array_type(list), &type_table_string);
    // array_free takes the address of the array variable, so a separate one of the type it expects
    // is passed.
    array_t v = list;
    array_free(&v);
  }
}

// ---- System information -----------------------------------------------------

TEST(OsPosixTest, VersionTexts) {
  // The expected text is built from uname itself, so the test doesn't depend on the machine. The
  // runtime information must begin with the same version text and end with the character set of
  // the current locale.
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  std::string version = GET_WINDOWS_VERSION();
  EXPECT_EQ(version, std::string(u.sysname) + " " + u.release + " (" + u.machine + ")");
  EXPECT_EQ(GET_WINDOWS_RUNTIME_INFO(), version + ", ANSI codepage: " + nl_langinfo(CODESET));
  EXPECT_FALSE(IS_WINDOWS_9X());
}

TEST(OsPosixTest, MemoryUsage) {
  int64_t usage = MEMORY_USAGE();
  // More than 1048576 is expected, a low bar for a running process if the value is in bytes.
  EXPECT_GT(usage, 1 << 20);
  std::string text = MEMORY_USAGE_STRING();
  unsigned long long ws, pws, commit, pcommit, nonpaged;
  // All five numbers must be parsed before they are compared, since they have no starting values.
  // A peak can't be below the current figure, which the comparisons further down check for both
  // pairs.
  ASSERT_EQ(sscanf(text.c_str(), "workingset=%llu peak workingset=%llu commit=%llu peak commit=%llu nonpaged=%llu",
                   &ws, &pws, &commit, &pcommit, &nonpaged),
            5)
      << text;
  EXPECT_GT(ws, 0u);
  EXPECT_GE(pws, ws);
  EXPECT_GE(pcommit, commit);
  EXPECT_EQ(log_text(), "");
}

// ---- Documents folder -------------------------------------------------------

TEST(OsPosixTest, DocumentsFolder) {
  // Goes down the order of choice: XDG_DOCUMENTS_DIR if that folder exists, then Documents inside
  // HOME, then HOME itself, and finally "/". The folder home/Documents is created only after HOME
  // alone has been tested.
  std::string here = std::filesystem::current_path().string();
  ASSERT_EQ(mkdir("xdgdocs", 0755), 0);
  ASSERT_EQ(mkdir("home", 0755), 0);
  setenv("HOME", (here + "/home").c_str(), 1);

  setenv("XDG_DOCUMENTS_DIR", (here + "/xdgdocs").c_str(), 1);
  EXPECT_EQ(OS_GET_DOCUMENTS_DIR(), here + "/xdgdocs");

  // A missing XDG folder is logged; $HOME stands in while it has no Documents.
  setenv("XDG_DOCUMENTS_DIR", (here + "/gone").c_str(), 1);
  EXPECT_EQ(OS_GET_DOCUMENTS_DIR(), here + "/home");
  EXPECT_NE(log_text().find("! XDG_DOCUMENTS_DIR directory doesn't exist: " + here + "/gone"), std::string::npos);

  unsetenv("XDG_DOCUMENTS_DIR");
  ASSERT_EQ(mkdir("home/Documents", 0755), 0);
  EXPECT_EQ(OS_GET_DOCUMENTS_DIR(), here + "/home/Documents");
  // A trailing slash in HOME must not lead to a double slash in the result.
  setenv("HOME", (here + "/home/").c_str(), 1);
  EXPECT_EQ(OS_GET_DOCUMENTS_DIR(), here + "/home/Documents");

  // A HOME that points nowhere is treated like one that isn't set.
  setenv("HOME", (here + "/nohome").c_str(), 1);
  EXPECT_EQ(OS_GET_DOCUMENTS_DIR(), "/");
  unsetenv("HOME");
  EXPECT_EQ(OS_GET_DOCUMENTS_DIR(), "/");
}

// ---- Hooks to the backend -----------------------------------------------------

TEST(OsPosixTest, ScreenAndClipboardWithoutABackend) {
  ReportCapture capture;
  // Preset to 7 so that the zeros below prove that both values were written.
  int32_t w = 7, h = 7;
  get_screen_size(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_TRUE(capture.empty());

  // The text is never null for the caller, even without a clipboard, and it must be released with
  // free().
  char* text = os_get_clipboard_text(nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  free(text);
  EXPECT_EQ(os_clipboard_has_text(nullptr), 0);
  EXPECT_EQ(os_set_clipboard_text(nullptr, "x"), -1);
  // One report for all calls so far: reading and probing the clipboard are silent, and only the
  // attempt to set it is reported.
  ASSERT_EQ(capture.reports().size(), 1u);
  EXPECT_EQ(capture.reports()[0].level, errInfo);
  EXPECT_EQ(capture.reports()[0].message, "Couldn't open clipboard: no clipboard available");
}

namespace {

// The state of the fakes, kept outside them because the hooks are plain functions. It outlives a
// single test, so the test resets it before use.
std::string fake_clipboard;
bool fake_usable_ok = true;

bool fake_screen(int32_t& w, int32_t& h) {
  w = 1920, h = 1080;
  return true;
}
// The work area is 40 pixels lower than the full screen, so the tests can tell by the height which
// of the two was used. On failure the sizes are left alone and the reason goes into why.
bool fake_usable(int32_t& w, int32_t& h, std::string& why) {
  if (!fake_usable_ok) {
    why = "no work area";
    return false;
  }
  w = 1920, h = 1040;
  return true;
}
// Returns a strdup copy because the text is later released with free(), or null when nothing is
// stored, which must read as "no text".
char* fake_get(void*) { return fake_clipboard.empty() ? nullptr : strdup(fake_clipboard.c_str()); }
// The word "refuse" selects the failing path; anything else is stored.
bool fake_set(void*, const char* text, std::string& why) {
  if (std::string(text) == "refuse") {
    why = "refused";
    return false;
  }
  fake_clipboard = text;
  return true;
}

}  // namespace

TEST(OsPosixTest, ScreenAndClipboardThroughBackendHooks) {
  os_hooks = {fake_screen, fake_usable, fake_get, fake_set};
  fake_usable_ok = true;  // a repeated run starts from the fakes' first state
  fake_clipboard.clear();
  ReportCapture capture;
  int32_t w, h;
  // The caller gets the work area, 1920x1040, while the full size is only reported as information.
  get_screen_size(w, h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1040);
  ASSERT_EQ(capture.reports().size(), 1u);
  EXPECT_EQ(capture.reports()[0].level, errInfo);
  EXPECT_EQ(capture.reports()[0].message, "get_screen_size: true screen size 1920x1080");

  capture.clear();
  fake_usable_ok = false;
  get_screen_size(w, h);
  EXPECT_EQ(h, 1080);  // the whole screen when the work area is unknown
  // The first report is again the true screen size and the second is the error, so the failure
  // doesn't keep the full size from being used.
  ASSERT_EQ(capture.reports().size(), 2u);
  EXPECT_EQ(capture.reports()[1].level, errError);
  EXPECT_EQ(capture.reports()[1].message, "get_screen_size failed: no work area");

  capture.clear();
  EXPECT_EQ(os_clipboard_has_text(nullptr), 0);
  EXPECT_EQ(os_set_clipboard_text(nullptr, "one\ntwo\r\n\xc3\xa9"), 0);
  EXPECT_EQ(fake_clipboard, "one\ntwo\r\n\xc3\xa9");  // line ends kept as given
  char* text = os_get_clipboard_text(nullptr);
  EXPECT_STREQ(text, "one\ntwo\r\n\xc3\xa9");
  free(text);
  EXPECT_EQ(os_clipboard_has_text(nullptr), 1);
  EXPECT_EQ(os_set_clipboard_text(nullptr, "refuse"), -1);
  EXPECT_EQ(capture.only(), "Couldn't set clipboard data: refused");
  // The hooks are global; without this, later tests would go on calling the fakes.
  os_hooks = default_os_hooks;
}

// ---- Text conversion --------------------------------------------------------

TEST(OsPosixTest, TextConversion) {
  // Each invalid UTF-8 byte becomes its own U+FFFD, so the overlong pair gives two and the encoded
  // surrogate three, and each comes back as three bytes. In code page 1252 the unassigned byte
  // 0x81 maps to U+0081 and survives the round trip. An unsupported code page such as 437 gives
  // empty text, not null.
  const struct {
    const char* bytes;
    int32_t codepage;
    std::u16string wide;
    const char* back;  // bytes after the round trip
  } cases[] = {
      {"", CP_UTF8, u"", ""},
      {"a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", CP_UTF8, u"a\u00e9\u20ac\U0001F600",
       "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"x\xffy\xc3", CP_UTF8, u"x\uFFFDy\uFFFD", "x\xef\xbf\xbdy\xef\xbf\xbd"},
      {"\xc0\xaf", CP_UTF8, u"\uFFFD\uFFFD", "\xef\xbf\xbd\xef\xbf\xbd"},  // overlong
      {"\xed\xa0\x80", CP_UTF8, u"\uFFFD\uFFFD\uFFFD", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"A\x80\x9f\xe9\x81", CP_WINDOWS_1252, u"A\u20ac\u0178\u00e9\u0081", "A\x80\x9f\xe9\x81"},
      {"abc", 437, u"", ""},
  };
  for (const auto& c : cases) {
    // Both directions return newly allocated text that the caller frees.
    char16_t* wide = mbs_to_wide(c.bytes, c.codepage);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), c.wide) << c.bytes;
    char* back = wide_to_mbs(wide, c.codepage);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, c.back);
    free(wide);
    free(back);
  }
  // Spelled out as numbers because these are surrogate halves without a partner, which is not
  // valid text. Each must turn into one U+FFFD.
  const char16_t unpaired[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  char* text = wide_to_mbs(unpaired, CP_UTF8);
  // The literal is split because a hex escape takes as many hex digits as follow: without the
  // break, the letter b would be read as part of \xbd.
  EXPECT_STREQ(text, "a\xef\xbf\xbd" "b\xef\xbf\xbd");
  free(text);
  // U+4E00 has no place in code page 1252 and becomes a question mark, while U+00FF maps to the
  // single byte 0xFF.
  text = wide_to_mbs(u"\u4e00\u00ff", CP_WINDOWS_1252);
  EXPECT_STREQ(text, "?\xff");
  free(text);
}

// ---- 64-bit time functions --------------------------------------------------

TEST(OsPosixTest, TimeFunctionsUseSixtyFourBits) {
  int64_t stored = 0;
  int64_t now = _TIME64(&stored);
  EXPECT_EQ(stored, now);
  // Two seconds of tolerance, since the clock may move on between the two readings.
  EXPECT_LE(std::abs(now - static_cast<int64_t>(time(nullptr))), 2);
  EXPECT_EQ(_TIME64(nullptr) >= now, true);

  // The local time is compared with a date in UTC, so the zone must be fixed first, and tzset
  // makes the C library take it over.
  setenv("TZ", "UTC", 1);
  tzset();
  const int64_t year_2100 = 4102444800;  // 2100-01-01 00:00:00 UTC, past 32-bit time
  std::tm* tm = _LOCALTIME64(&year_2100);
  ASSERT_NE(tm, nullptr);
  // tm_year counts from 1900, so 2100 is 200, and tm_mon counts from 0, so January is 0.
  EXPECT_EQ(tm->tm_year, 200);
  EXPECT_EQ(tm->tm_mon, 0);
  EXPECT_EQ(tm->tm_mday, 1);

  write_file_bytes("f", "12345");
  // The same date as a file time: 4102444800 is above 2147483647, the largest signed 32-bit value,
  // so a narrowed field would not compare equal.
  struct timespec times[2] = {{year_2100, 0}, {year_2100, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "f", times, 0), 0);
  Stat64Record record{};
  ASSERT_EQ(_STAT64("f", &record), 0);
  EXPECT_EQ(record.size, 5);
  EXPECT_EQ(record.mtime, year_2100);
  EXPECT_TRUE(S_ISREG(record.mode));
  EXPECT_EQ(_STAT64("missing", &record), -1);
}

// ---- Log hooks --------------------------------------------------------------

TEST(OsPosixTest, LogHooksDoNothing) {
  // None of the three calls may create anything, not even the named log file, so the folder has to
  // look as empty as it did at the start.
  EXTERNAL_LOG("x");
  OS_OPEN_LOGFILE("g_debug.txt");
  OS_CLOSE_LOGFILE();
  EXPECT_TRUE(entries_of(".").empty());
}
