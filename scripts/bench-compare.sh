#!/usr/bin/env bash
# Side-by-side benchmark run of a base commit and the working tree.
#
#   scripts/bench-compare.sh BASE [PROGRAM...]      (make bench-compare BASE=<commit>)
#
# Builds the named benchmark programs (default: interp, i.e. bench_interp) of
# BASE in a worktree of its own under build/bench-compare/<commit>/ and of the
# working tree in build/bench (Release, tests off, benchmarks on, as `make
# bench`), then runs each program of both builds in alternation (the base
# first in odd rounds, the working tree first in even ones), ROUNDS rounds,
# pinned to CORES. Prints every benchmark time and ratio line of both builds:
# the spread (min-max) over the rounds, and new/old of the medians with the
# min-max of the rounds' own new/old.
#
# Environment: ROUNDS (3), CORES (12-14), JOBS (6), ARGS (given to every
# program, e.g. "--filter=Fib|Calls --seconds=8"), OUT (the runs' output
# folder; build/bench-compare/runs).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || [ -z "$1" ]; then
  echo "usage: $0 BASE [PROGRAM...]   (ROUNDS, CORES, JOBS, ARGS, OUT from the environment)" >&2
  exit 2
fi
base=$(git rev-parse --verify --short=10 "$1^{commit}")
shift
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(interp)
rounds=${ROUNDS:-3}
cores=${CORES:-12-14}
jobs=${JOBS:-6}
args=${ARGS:-}
root=$PWD
scratch=$root/build/bench-compare
out=${OUT:-$scratch/runs}

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/work} CCACHE_NOHASHDIR=1
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# build SOURCE BUILDDIR: the benchmark programs of one tree.
build() {
  local src=$1 dir=$2 targets=()
  for p in "${programs[@]}"; do targets+=(--target "bench_$p"); done
  cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_TESTS=OFF \
    -DTW_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

base_src=$scratch/$base/src
if [ ! -d "$base_src" ]; then
  mkdir -p "$scratch/$base"
  git worktree add --detach "$base_src" "$base" >/dev/null
fi
echo "== building base $base"
build "$base_src" "$scratch/$base/build"
echo "== building the working tree ($(git rev-parse --short=10 HEAD)$(git diff --quiet HEAD || echo ', with changes'))"
build "$root" "$root/build/bench"

mkdir -p "$out"
rm -f "$out"/*.txt
for ((r = 1; r <= rounds; ++r)); do
  for p in "${programs[@]}"; do
    sides=(old new)
    [ $((r % 2)) -eq 0 ] && sides=(new old)
    for side in "${sides[@]}"; do
      if [ "$side" = old ]; then exe=$scratch/$base/build/bench/bench_$p; else exe=$root/build/bench/bench/bench_$p; fi
      echo "== round $r: bench_$p ($side) on cores $cores"
      # A missed limit exits 1; the figures are still wanted.
      # shellcheck disable=SC2086
      taskset -c "$cores" "$exe" $args >"$out/$p.$side.$r.txt" 2>&1 || true
    done
  done
done

python3 - "$out" "$base" "$rounds" "${programs[@]}" <<'EOF'
import re, statistics, sys
out, base, rounds, programs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
units = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
time_re = re.compile(r"^(\S+)\s+([\d.]+) (ns|us|ms|s)\s+([\d.]+) (ns|us|ms|s)\s+\d+\s+\d+\s*$")
ratio_re = re.compile(r"^(.+?)\s+([\d.]+)\s+(?:\(limit [^)]*\)\s+(?:ok|TOO SLOW)\s+)?\[[\d.]+-[\d.]+\]\s*$")

def parse(path):
    figs = {}
    try:
        text = open(path).read().splitlines()
    except OSError:
        return figs
    for line in text:
        m = time_re.match(line)
        if m:
            figs[("time", m.group(1))] = float(m.group(2)) * units[m.group(3)] * 1e3
            continue
        m = ratio_re.match(line)
        if m:
            figs[("ratio", m.group(1).strip())] = float(m.group(2))
    return figs

def spread(v, fmt):
    return (fmt % min(v)) + "-" + (fmt % max(v)) if v else "-"

for p in programs:
    runs = {s: [parse(f"{out}/{p}.{s}.{r}.txt") for r in range(1, rounds + 1)] for s in ("old", "new")}
    keys = []
    for f in runs["old"] + runs["new"]:
        for k in f:
            if k not in keys:
                keys.append(k)
    print(f"\nbench_{p}: base {base} (old) / working tree (new), {rounds} rounds; times in ms (fastest batches)")
    print(f"{'figure':<52} {'old':>17} {'new':>17} {'new/old':>7} {'rounds':>13}")
    for kind in ("time", "ratio"):
        for k in (k for k in keys if k[0] == kind):
            old = [f[k] for f in runs["old"] if k in f]
            new = [f[k] for f in runs["new"] if k in f]
            fmt = "%.3f" if kind == "ratio" else ("%.2f" if max(old + new) < 100 else "%.1f")
            if old and new:
                each = [n / o for o, n in zip((f.get(k) for f in runs["old"]), (f.get(k) for f in runs["new"]))
                        if o and n]
                rel = f"{statistics.median(new) / statistics.median(old):7.3f} {spread(each, '%.3f'):>13}"
            else:
                rel = f"{'-':>7} {'-':>13}"
            print(f"{k[1][:52]:<52} {spread(old, fmt):>17} {spread(new, fmt):>17} {rel}")
    missing = [f"{p}.{s}.{r + 1}" for s in runs for r, f in enumerate(runs[s]) if not f]
    if missing:
        print("no figures in: " + ", ".join(missing) + f" (see {out})")
EOF
