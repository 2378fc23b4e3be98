// The live-preview poll with nothing waiting: RECEIVE_FILE_UPDATES on a
// connected editor channel (a socket pair) against one poll(2) with a zero
// time-out on the same socket, the least an empty poll costs: at most 2x.
// Exits with status 1 when the limit is missed.
#include "benchutil.h"
#include "game/livepreview.h"
#include "os/ipc.h"
#include "state/gameglobals.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int player_fd = -1;  // the player's end, owned by master_channel

void BM_Poll(benchutil::State& state) {
  for (auto _ : state) {
    pollfd p{player_fd, POLLIN, 0};
    benchmark::DoNotOptimize(poll(&p, 1, 0));
    benchmark::ClobberMemory();
  }
}

void BM_ReceiveFileUpdates(benchutil::State& state) {
  for (auto _ : state) {
    RECEIVE_FILE_UPDATES();
    benchmark::ClobberMemory();
  }
  if (!state_run.master_channel || !state_game.changed_lumps.empty()) state.SkipWithError("the channel went or got lines");
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    std::fprintf(stderr, "bench_livepreview: set-up failed\n");
    return 2;
  }
  player_fd = fds[0];
  state_run.master_channel = channel_from_fd(fds[0]);
  state_run.spawned_by_editor = true;
  bench.add("BM_Poll", BM_Poll);
  bench.add("BM_ReceiveFileUpdates", BM_ReceiveFileUpdates);
  bench.ratio("empty RECEIVE_FILE_UPDATES / poll(2)", "BM_ReceiveFileUpdates", "BM_Poll", 2.0);
  const bool met = bench.run();
  CHANNEL_CLOSE(state_run.master_channel);
  ::close(fds[1]);
  return met ? 0 : 1;
}
