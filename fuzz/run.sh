#!/usr/bin/env bash
# Builds the fuzz targets with clang in build/fuzz, writes their seeds, replays
# the saved reproducers in fuzz/regressions/<target>/, then fuzzes every target
# for SECONDS seconds, JOBS targets at a time, and prints what each did.
#   fuzz/run.sh [--smoke] SECONDS JOBS [TARGET...]   (TW_WERROR=ON: warnings are errors)
# Named targets run alone; without names every target runs.
# --smoke (make test) starts from the seeds in a scratch corpus; otherwise each
# target keeps its corpus in build/fuzz/corpus/<target>. Inputs that crash,
# hang, leak or trip a sanitizer are saved in build/fuzz/findings/<target>/ and
# fail the run. One that fails only after the inputs its process ran before it
# fails the run too: the shortest run of those inputs that still fails is
# saved as a folder, findings/<target>/<finding>.after/, its files replayed in
# name order. A reproducer in fuzz/regressions/<target>/ is a file run alone
# or such a folder.
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
seconds=${1:-60}
jobs=${2:-1}
shift $(($# < 2 ? $# : 2))

root=$PWD
out=$root/build/fuzz
bin=$out/fuzz
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if command -v llvm-symbolizer >/dev/null; then export ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer); fi

cmake -S . -B "$out" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_BUILD_FUZZ=ON -DTW_BUILD_TESTS=OFF -DTW_BUILD_E2E=OFF \
  -DTW_WERROR="${TW_WERROR:-OFF}" >/dev/null
cmake --build "$out" -j "$jobs" --target fuzz_targets
rm -rf "$out/seeds"
"$bin/fuzz_make_seeds" "$out/seeds"
mapfile -t targets < "$bin/targets.txt"
if [ $# -gt 0 ]; then
  for name in "$@"; do
    grep -qx "$name" "$bin/targets.txt" || { echo "fuzz: no target $name" >&2; exit 2; }
  done
  targets=("$@")
fi

# The line that names a finding in a target's output.
finding_line() {
  grep -a -m1 -E '^FINDING: |^SUMMARY: |ERROR: libFuzzer: |runtime error: ' "$1" || echo "(no report; see $1)"
}

# Runs inputs in order in one process; answers "ok" or "failed: <what it printed>".
judge() {
  local target=$1 log=$2
  shift 2
  if timeout 120 "$bin/fuzz_$target" -timeout=20 "$@" >"$log" 2>&1; then echo ok; return; fi
  echo "failed: $(finding_line "$log")"
}

# The inputs kept in a process's history ring (see fuzz/fuzzsupport.cpp),
# oldest first, written as <folder>/01 ...; the last is the one it was running.
# Answers nothing when an input was too big to keep.
ring_slots=8 ring_slot_size=$((1 << 20)) ring_header=4096
unpack_ring() {
  local ring=$1 folder=$2 begun first i slot size
  begun=$(od -An -t u8 -N8 "$ring" | tr -d ' ')
  [ "${begun:-0}" -gt 0 ] || return 0
  first=$((begun > ring_slots ? begun - ring_slots : 0))
  mkdir -p "$folder"
  for ((i = first; i < begun; i++)); do
    slot=$((i % ring_slots))
    size=$(od -An -t u8 -j $((8 + 8 * slot)) -N8 "$ring" | tr -d ' ')
    [ "$size" -le $ring_slot_size ] 2>/dev/null || return 0
    tail -c +$((ring_header + slot * ring_slot_size + 1)) "$ring" | head -c "$size" >"$folder/$(printf '%02d' $((i - first + 1)))"
  done
}

# A finding that passed alone: its process's earlier inputs are replayed
# before it, then cut to the shortest run that still fails (one earlier input
# if one does, else each left out that isn't needed). Answers the folder of
# the saved run, or nothing.
after_others() {
  local target=$1 finding=$2 history=$3 work=$4 ring unpacked="" last
  for ring in "$history"/ring-*; do
    [ -f "$ring" ] || continue
    rm -rf "$work/unpacked"
    unpack_ring "$ring" "$work/unpacked"
    last=$(ls "$work/unpacked" 2>/dev/null | tail -1)
    if [ -n "$last" ] && cmp -s "$work/unpacked/$last" "$finding"; then unpacked=$work/unpacked; break; fi
  done
  [ -n "$unpacked" ] || return 0
  local -a before=() kept=()
  local f
  for f in "$unpacked"/*; do before+=("$f"); done
  unset 'before[-1]'
  [ ${#before[@]} -gt 0 ] || return 0
  local log=$work/sequence.log
  [ "$(judge "$target" "$log" "${before[@]}" "$finding")" != ok ] || return 0
  local i found=""
  for ((i = ${#before[@]} - 1; i >= 0; i--)); do
    if [ "$(judge "$target" "$log" "${before[i]}" "$finding")" != ok ]; then found=${before[i]}; break; fi
  done
  if [ -n "$found" ]; then
    kept=("$found")
  else
    kept=("${before[@]}")
    for ((i = 0; i < ${#kept[@]}; i++)); do
      local -a fewer=("${kept[@]:0:i}" "${kept[@]:i+1}")
      if [ "$(judge "$target" "$log" "${fewer[@]}" "$finding")" != ok ]; then kept=("${fewer[@]}"); i=$((i - 1)); fi
    done
  fi
  local saved=$finding.after n=0
  rm -rf "$saved"
  mkdir -p "$saved"
  for f in "${kept[@]}" "$finding"; do
    n=$((n + 1))
    cp "$f" "$saved/$(printf '%02d' $n)"
  done
  echo "$saved"
}

fuzz_one() {
  local target=$1 work=$out/runs/$target
  local corpus=$out/corpus/$target findings=$out/findings/$target
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings"
  # The targets' private folders, removed here even when a target crashed.
  local shm=/dev/shm
  [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
  local scratch; scratch=$(mktemp -d "$shm/twfuzz-$target.XXXXXX")
  export TW_FUZZ_TMPDIR=$scratch
  if [ $smoke = 1 ]; then corpus=$work/corpus; fi
  mkdir -p "$corpus"
  local bad=0 f verdict n=0

  for f in "$root"/fuzz/regressions/"$target"/*; do
    local -a inputs=()
    if [ -f "$f" ]; then inputs=("$f"); elif [ -d "$f" ]; then inputs=("$f"/*); else continue; fi
    n=$((n + 1))
    verdict=$(judge "$target" "$work/regression-$n.log" "${inputs[@]}")
    case "$verdict" in
      ok) ;;
      *) bad=1; echo "$target: reproducer $(basename "$f") fails: ${verdict#failed: }" >>"$work/notes" ;;
    esac
  done

  # Fork mode goes on after a finding, so one finding doesn't hide the next.
  local history=$scratch/history
  mkdir -p "$history"
  TW_FUZZ_HISTORY=$history "$bin/fuzz_$target" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$out/seeds/$target" >"$work/fuzz.log" 2>&1 || bad=1

  n=0
  local sequence
  for f in "$findings"/*; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    verdict=$(judge "$target" "$work/finding-$n.log" "$f")
    case "$verdict" in
      ok)
        sequence=$(after_others "$target" "$f" "$history" "$work")
        if [ -z "$sequence" ]; then
          echo "$target: $(basename "$f") doesn't fail when run alone or after the inputs before it" >>"$work/notes"
        else
          bad=1
          verdict=$(judge "$target" "$work/finding-$n.log" "$sequence"/*)
          echo "$target: $f fails only after $(($(ls "$sequence" | wc -l) - 1)) other input(s);" \
            "replay $sequence/* in order: ${verdict#failed: }" >>"$work/notes"
        fi
        ;;
      *) bad=1; echo "$target: $findings/$(basename "$f"): ${verdict#failed: }" >>"$work/notes" ;;
    esac
  done

  rm -rf "$scratch"

  # The last status line: "#<executions>: cov: <n> ft: <n> corp: ...".
  local status execs cov ft
  status=$(grep -E '^#[0-9]+: cov: ' "$work/fuzz.log" | tail -1 || true)
  execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$status")
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$status")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$status")
  local result=ok
  [ $bad = 0 ] || result=FINDING
  printf '%-12s executions %10s  cov %6s  ft %6s  corpus %6s  %s\n' "$target" "${execs:-?}" "${cov:-?}" \
    "${ft:-?}" "$(find "$corpus" -type f | wc -l)" "$result" >"$work/summary"
}

rm -rf "$out/runs"
running=0
for target in "${targets[@]}"; do
  if [ $running -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

status=0
echo "== fuzz: ${seconds}s per target"
for target in "${targets[@]}"; do
  if [ -f "$out/runs/$target/summary" ]; then
    cat "$out/runs/$target/summary"
    if grep -q ' FINDING$' "$out/runs/$target/summary"; then status=1; fi
  else
    echo "$target: the runner failed; see $out/runs/$target/"
    status=1
  fi
done
for target in "${targets[@]}"; do
  if [ -f "$out/runs/$target/notes" ]; then sed 's/^/  /' "$out/runs/$target/notes"; fi
done
[ $status = 0 ] || echo "fuzz: findings above; logs in $out/runs/<target>/" >&2
exit $status
