// Start-up of the whole tarnwick process to the first shown title page of the
// demo game, against a spawn of `tarnwick -version` (which starts and exits
// without a game) in the same run. The limit is on the absolute time: under
// 100 ms.
//
// "First title page shown" is the log line "...Quit the game.": the recorded
// input (-replayinput, unpaced with -autotest) holds Esc from its first tick;
// the title screen, entered with a fade-in queued, looks at keys only from its
// second round, after its first page was shown and faded in, and the line is
// logged as its loop ends, before any clean-up. The bench polls the log for it
// (a log written late only makes the figure worse). The whole process, with
// the exit after the title (closing the audio device takes most of it), is
// reported for information.
//
// Shown beside it: the same start paced, as a player starts the game (no
// -autotest; the same recorded keys end it). Its time holds the game's own
// waits: the loading screen's 500 ms fade-out, the title page's 500 ms
// fade-in and the tick after it, before the line is logged.
#include "input/keys.h"
#include "support/demogame.h"
#include "support/gamebuilder.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

std::string folder;  // the run's start folder: the demo game, the keys, the log

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Clock = std::chrono::steady_clock;

// Starts tarnwick with args in folder, its output thrown away: its pid, or -1.
pid_t spawn_tarnwick(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(TARNWICK_BINARY)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, TARNWICK_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// Its exit status; -1 when it did not exit by itself.
int wait_for(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

const std::vector<std::string> kPlayArgs = {"-autotest", "-replayinput", "keys.twkkeys", "demo.rpg"};
// A start as a player's: paced, the same keys.
const std::vector<std::string> kPacedArgs = {"-replayinput", "keys.twkkeys", "demo.rpg"};
constexpr const char* kTitleEnded = "...Quit the game.";
// The logs of the last runs, read before a run of -version can remove them:
// the one timed to its title page as it stood when the line was seen, and the
// whole run's after its exit.
std::string title_run_log, whole_run_log;

void BM_SpawnVersion(benchutil::State& st) {
  for (auto _ : st) {
    const auto t0 = Clock::now();
    const pid_t pid = spawn_tarnwick({"-version"});
    if (pid < 0 || wait_for(pid) != 0) {
      st.SkipWithError("tarnwick -version failed");
      break;
    }
    st.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}

void start_to_first_title_page(benchutil::State& st, const std::vector<std::string>& args) {
  const std::string log = folder + "/g_debug.txt";
  for (auto _ : st) {
    std::remove(log.c_str());
    const auto t0 = Clock::now();
    const pid_t pid = spawn_tarnwick(args);
    if (pid < 0) {
      st.SkipWithError("tarnwick could not start");
      break;
    }
    double seen = 0;
    for (int status = 0; seen == 0;) {
      std::string text = read_text(log);
      if (text.find(kTitleEnded) != std::string::npos) {
        seen = std::chrono::duration<double>(Clock::now() - t0).count();
        title_run_log = std::move(text);
      } else if (waitpid(pid, &status, WNOHANG) == pid) {
        break;
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    if (wait_for(pid) != 0 && seen == 0) {
      st.SkipWithError("tarnwick ended without leaving the title screen");
      break;
    }
    st.SetIterationTime(seen);
  }
}

void BM_StartToFirstTitlePage(benchutil::State& st) { start_to_first_title_page(st, kPlayArgs); }
void BM_PacedStartToFirstTitlePage(benchutil::State& st) { start_to_first_title_page(st, kPacedArgs); }

void BM_WholeRunToExitAfterTitlePage(benchutil::State& st) {
  for (auto _ : st) {
    const auto t0 = Clock::now();
    const pid_t pid = spawn_tarnwick(kPlayArgs);
    if (pid < 0 || wait_for(pid) != 0) {
      st.SkipWithError("tarnwick failed");
      break;
    }
    st.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    whole_run_log = read_text(folder + "/g_debug.txt");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder temp;
  if (temp.path().empty()) return 2;
  folder = temp.path();
  // The player's temporary, settings and audio places, private to this run.
  setenv("TMPDIR", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string failure = write_demo_game(folder + "/demo.rpg");
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 2;
  }
  // Esc down from the first tick. Tick 0 goes to the start of the title
  // screen, 1 to its first round, 2 to the second, which quits; the last
  // tick of a replay is never played.
  std::vector<TwkkeysTick> ticks{{0, 55}, {1, 55}, {2, 55}, {3, 55}};
  ticks[0].keys = {{SC_ESC, 7}};
  {
    std::ofstream out(folder + "/keys.twkkeys", std::ios::binary);
    out << twkkeys_lump(ticks);
  }

  bench.add("BM_SpawnVersion", BM_SpawnVersion);
  bench.add("BM_StartToFirstTitlePage", BM_StartToFirstTitlePage);
  bench.add("BM_PacedStartToFirstTitlePage", BM_PacedStartToFirstTitlePage);
  bench.add("BM_WholeRunToExitAfterTitlePage", BM_WholeRunToExitAfterTitlePage);
  bench.ratio("start to first title page / tarnwick -version", "BM_StartToFirstTitlePage",
              "BM_SpawnVersion");
  bench.ratio("paced start to first title page / tarnwick -version", "BM_PacedStartToFirstTitlePage",
              "BM_SpawnVersion");
  bench.ratio("whole run to exit after it / tarnwick -version", "BM_WholeRunToExitAfterTitlePage",
              "BM_SpawnVersion");
  bench.below("start to first title page of the demo game", "BM_StartToFirstTitlePage", 0.100);
  bool ok = bench.run();
  const double startup = bench.seconds("BM_StartToFirstTitlePage");
  const std::string& log = whole_run_log.empty() ? title_run_log : whole_run_log;
  const bool quit_on_title = log.find("Name: Tarnwick Demo") != std::string::npos &&
                             log.find(kTitleEnded) != std::string::npos &&
                             log.find("Play begins on map ") == std::string::npos;  // map mode never ticked
  if (startup > 0 && !quit_on_title)
    std::printf("the run did not end on the title screen; its log:\n%s\n", log.c_str());

  ok &= startup > 0 && quit_on_title;
  return ok ? 0 : 1;
}
